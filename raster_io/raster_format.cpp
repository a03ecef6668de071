// Identifying a raster file's format before a data type is trusted with it.

#include "raster_format.h"

#include <algorithm>

#include <cpl_error.h>
#include <gdal.h>

#include "iodrv_gdal.h"
#include "library_name.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

// Formats whose cells are a plain headerless grid beside a header file of
// their own: the built-in raw types read those cells as well.
const char* const kPlainGridFormats[] = {"EHdr"};

bool IsPlainGridFormat(const std::string& name) {
    return std::any_of(std::begin(kPlainGridFormats), std::end(kPlainGridFormats),
                       [&name](const char* plain) { return name == plain; });
}

}  // namespace

std::optional<RasterFormat> IdentifyRasterFormat(const std::wstring& path) {
    // The loader's gate: special names GDAL reads as instructions, and anything but a regular file.
    if (CheckLibraryName(path).kind != LibraryNameKind::kPlainFile) return std::nullopt;
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDriverH found = GDALIdentifyDriverEx(LibraryName(path).c_str(), GDAL_OF_RASTER, nullptr, nullptr);
    CPLPopErrorHandler();
    CPLErrorReset();
    if (!found) return std::nullopt;
    const char* short_name = GDALGetDriverShortName(found);
    const char* long_name = GDALGetDriverLongName(found);
    if (!short_name) return std::nullopt;
    RasterFormat format;
    format.short_name = short_name;
    format.long_name = vlm::FromUtf8(long_name ? long_name : short_name);
    return format;
}

std::string GDALFormatOf(const IIODrv& driver) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&driver);
    return gdal ? gdal->get_GDALDriverName() : std::string();
}

std::wstring FormatRefusalText(const IIODrv& chosen, const std::wstring& path,
                               const std::vector<spIODrv>& candidates) {
    const std::optional<RasterFormat> format = IdentifyRasterFormat(path);
    if (!format) return std::wstring();
    const std::string reads = GDALFormatOf(chosen);
    if (reads.empty() ? IsPlainGridFormat(format->short_name) : reads == format->short_name) return std::wstring();
    std::wstring text = vlm::wfmt(L"The file %s is in the %s format (%s): the data type \"%s\" cannot read it.",
                                  vlm::EscapeControls(path), format->long_name, vlm::FromUtf8(format->short_name),
                                  chosen.get_Caption());
    for (const spIODrv& candidate : candidates)
        if (candidate && GDALFormatOf(*candidate) == format->short_name) {
            text += vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
            break;
        }
    return text;
}

std::wstring GeometryRefusalText(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->GeometryRefusal(path) : std::wstring();
}

std::wstring UnitsRefusalText(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->UnitsRefusal(path) : std::wstring();
}

}  // namespace vlm_io
