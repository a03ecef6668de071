// Identifying a raster file's format before a data type is trusted with it.

#include "raster_format.h"

#include <sys/resource.h>

#include <algorithm>
#include <new>
#include <fstream>
#include <mutex>

#include <cpl_error.h>
#include <gdal.h>

#include "iodrv_gdal.h"
#include "library_name.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/parallel.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

// The formats GDAL names for a file that a built-in type reads as its own:
// under a raw type, a headerless grid beside a header file of its own (the
// raw type reads those cells as well); under the ASCII type, a text of
// numbers, which GDAL takes for gridded XYZ points.
struct OwnFormats {
    const wchar_t* idf;
    std::vector<std::string> formats;
};
const OwnFormats kOwnFormats[] = {
    {L"IDF_ASCII", {"XYZ"}},
    {L"IDF_8BIT", {"EHdr", "ENVI"}},
    {L"IDF_16BIT", {"EHdr", "ENVI"}},
    {L"IDF_32BIT", {"EHdr", "ENVI"}},
};

bool IsOwnFormat(const IIODrv& chosen, const std::string& name) {
    const std::wstring idf = chosen.get_IDF();
    for (const OwnFormats& own : kOwnFormats)
        if (idf == own.idf) return std::find(own.formats.begin(), own.formats.end(), name) != own.formats.end();
    return false;
}

// Whether the file starts as the ASCII type's own grid: white-space separated
// integers only. GDAL's text formats that look at fixed columns could take
// such a grid for theirs.
bool StartsAsIntegerText(const std::wstring& path) {
    std::ifstream in(vlm::ToPath(path), std::ios::binary);
    char head[1024];
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    if (n <= 0) return false;
    return std::all_of(head, head + n, [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
               c == '\v' || c == '\f';
    });
}

// The library's block cache grows to a share of the machine's memory (5 %
// of it by default), which under a limit of the address space (ulimit -v)
// can be more than the whole limit: it is then held to a tenth of the limit.
// Blocks only ever come back from the file, so every value stays the same.
void CapBlockCache() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const GIntBig share = static_cast<GIntBig>(limit.rlim_cur / 10);
    if (share < GDALGetCacheMax64()) GDALSetCacheMax64(share);
}

}  // namespace

void RegisterFormatsToIdentify() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library ends the program where it finds no memory: without
        // room to set itself up the program ends first, with its memory
        // message (the once is tried again by a later call).
        if (!vlm::RoomForLibrarySetUp()) throw std::bad_alloc();
        CapBlockCache();
        GDALAllRegister();
    });
}

std::optional<RasterFormat> IdentifyRasterFormat(const std::wstring& path) {
    // The loader's gate: special names GDAL reads as instructions, and anything but a regular file.
    if (CheckLibraryName(path).kind != LibraryNameKind::kPlainFile) return std::nullopt;
    RegisterFormatsToIdentify();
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

std::wstring ConvertAdvice(const std::wstring& path) {
    const std::wstring file = vlm::EscapeControls(path);
    return vlm::wfmt(L"Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff \"%s\" \"%s.tif\") and choose the "
                     L"data type \"GeoTIFF grid (.tif)\" for the copy.",
                     file, file);
}

std::wstring FormatRefusalText(const IIODrv& chosen, const std::wstring& path,
                               const std::vector<spIODrv>& candidates) {
    const std::string reads = GDALFormatOf(chosen);
    const std::optional<RasterFormat> format = IdentifyRasterFormat(path);  // a plain file only
    if (!format) return std::wstring();
    if (chosen.get_IDF() == L"IDF_ASCII" && StartsAsIntegerText(path)) return std::wstring();
    if (reads.empty() ? IsOwnFormat(chosen, format->short_name) : reads == format->short_name) return std::wstring();
    std::wstring text = vlm::wfmt(L"The file %s is in the %s format (%s): the data type \"%s\" cannot read it.",
                                  vlm::EscapeControls(path), format->long_name, vlm::FromUtf8(format->short_name),
                                  chosen.get_Caption());
    for (const spIODrv& candidate : candidates)
        if (candidate && GDALFormatOf(*candidate) == format->short_name)
            return text + vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
    return text + L" " + ConvertAdvice(path);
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
