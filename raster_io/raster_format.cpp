// Identifying a raster file's format before a data type is trusted with it.

#include "raster_format.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <new>

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_priv.h>

#include "iodrv_builtin.h"
#include "iodrv_gdal.h"
#include "iodrv_raw.h"
#include "library_name.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/parallel.h"
#include "vlm_core/textconv.h"

namespace vlm_io {

namespace {

// The formats GDAL names for a file that a built-in type reads as its own:
// under a raw type, a headerless grid beside a header file of its own (the
// raw type reads those cells as well); under the ASCII type, a text of
// numbers, which GDAL takes for gridded XYZ points.
// A header there states the cell type, whose width must be the raw type's.
struct OwnFormats {
    const wchar_t* idf;
    int cell_bytes;  // 0: the file's cells are text
    std::vector<std::string> formats;
};
const OwnFormats kOwnFormats[] = {
    {L"IDF_ASCII", 0, {"XYZ"}},
    {L"IDF_8BIT", 1, {"EHdr", "ENVI"}},
    {L"IDF_16BIT", 2, {"EHdr", "ENVI"}},
    {L"IDF_32BIT", 4, {"EHdr", "ENVI"}},
};

bool IsOwnFormat(const IIODrv& chosen, const std::string& name) {
    const std::wstring idf = chosen.get_IDF();
    for (const OwnFormats& own : kOwnFormats)
        if (idf == own.idf) return std::find(own.formats.begin(), own.formats.end(), name) != own.formats.end();
    return false;
}

// Bytes a cell of the type's files takes; 0 for text or a GDAL type.
int OwnCellBytes(const IIODrv& driver) {
    const std::wstring idf = driver.get_IDF();
    for (const OwnFormats& own : kOwnFormats)
        if (idf == own.idf) return own.cell_bytes;
    return 0;
}

// What the header beside a headerless grid states, as the format's own GDAL
// driver reads it: the cell type and where and how the cells lie.
struct HeaderStatement {
    GDALDataType type = GDT_Unknown;
    bool has_layout = false;
    GDALDataset::RawBinaryLayout layout;
    int cols = 0;
};

// None when the header does not open.
std::optional<HeaderStatement> ReadHeaderStatement(const std::wstring& path, const std::string& format) {
    const char* const allowed[] = {format.c_str(), nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(LibraryName(path).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, allowed, nullptr,
                                 nullptr);
    std::optional<HeaderStatement> statement;
    if (ds && GDALGetRasterCount(ds) >= 1) {
        statement.emplace();
        statement->type = GDALGetRasterDataType(GDALGetRasterBand(ds, 1));
        statement->cols = GDALGetRasterXSize(ds);
        statement->has_layout = GDALDataset::FromHandle(ds)->GetRawBinaryLayout(statement->layout);
    }
    if (ds) GDALClose(ds);
    CPLPopErrorHandler();
    CPLErrorReset();
    return statement;
}

// The header's statement that a raw type does not follow, in the header's own
// words; empty when the cells lie as the raw type reads them: from the file's
// first byte, row after row, least significant byte first.
std::wstring UnfollowedStatement(const HeaderStatement& header, const std::string& format, int width) {
    if (!header.has_layout) return std::wstring();
    const GDALDataset::RawBinaryLayout& layout = header.layout;
    const bool envi = format == "ENVI";
    if (width > 1 && !layout.bLittleEndianOrder) return envi ? L"byte order = 1" : L"BYTEORDER M";
    if (layout.nImageOffset != 0) {
        const unsigned long long skip = static_cast<unsigned long long>(layout.nImageOffset);
        return vlm::wfmt(envi ? L"header offset = %llu" : L"SKIPBYTES %llu", skip);
    }
    if (layout.nPixelOffset != width || layout.nLineOffset != static_cast<GIntBig>(width) * header.cols)
        return vlm::wfmt(L"rows of %lld bytes with %lld bytes a cell", static_cast<long long>(layout.nLineOffset),
                         static_cast<long long>(layout.nPixelOffset));
    return std::wstring();
}

// Why a raw type cannot read a grid whose header states cells of another
// width, or cells that lie otherwise than the raw type reads them: each cell
// would be read as other classes than the file holds. Empty when the header
// agrees with the raw type or states nothing.
std::wstring HeaderWidthRefusal(const IIODrv& chosen, const std::wstring& path, const std::string& format,
                                const std::vector<spIODrv>& candidates) {
    const int width = OwnCellBytes(chosen);
    if (width == 0) return std::wstring();
    const std::optional<HeaderStatement> header = ReadHeaderStatement(path, format);
    if (!header) return std::wstring();
    const GDALDataType type = header->type;
    const int stated = GDALGetDataTypeSizeBytes(type);
    if (stated == width) {
        const std::wstring statement = UnfollowedStatement(*header, format, width);
        if (statement.empty()) return std::wstring();
        return vlm::wfmt(L"The %s header beside the file %s states \"%s\", which the data type \"%s\" does not "
                         L"follow: it would read other classes than the file holds.",
                         vlm::FromUtf8(format), vlm::EscapeControls(path), statement, chosen.get_Caption()) +
               L" " + ConvertAdvice(path);
    }
    const char* type_name = GDALGetDataTypeName(type);
    std::wstring text = vlm::wfmt(
        L"The %s header beside the file %s states the cell type %s, of %d bytes a cell, but the data type \"%s\" "
        L"reads %d-byte cells: it would read other classes than the file holds.",
        vlm::FromUtf8(format), vlm::EscapeControls(path), vlm::FromUtf8(type_name ? type_name : "?"), stated,
        chosen.get_Caption(), width);
    if (!GDALDataTypeIsFloating(type) && !GDALDataTypeIsComplex(type))
        for (const spIODrv& candidate : candidates)
            if (candidate && OwnCellBytes(*candidate) == stated)
                return text + vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
    return text + L" " + ConvertAdvice(path);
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

std::wstring FormatPhrase(const std::wstring& long_name, const std::string& short_name) {
    static const std::wstring kWord = L"format";
    bool says_format = long_name.size() >= kWord.size();
    for (size_t i = 0; says_format && i < kWord.size(); ++i)
        says_format =
            static_cast<wchar_t>(std::towlower(long_name[long_name.size() - kWord.size() + i])) == kWord[i];
    says_format = says_format && (long_name.size() == kWord.size() ||
                                  long_name[long_name.size() - kWord.size() - 1] == L' ');
    const std::wstring shown = short_name.empty() ? std::wstring() : L" (" + vlm::FromUtf8(short_name) + L")";
    return L"the " + long_name + (says_format ? L"" : L" format") + shown;
}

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
    if (reads.empty() && IsOwnFormat(chosen, format->short_name))
        return HeaderWidthRefusal(chosen, path, format->short_name, candidates);
    if (!reads.empty() && reads == format->short_name) return std::wstring();
    std::wstring text = vlm::wfmt(L"The file %s is in %s: the data type \"%s\" cannot read it.",
                                  vlm::EscapeControls(path), FormatPhrase(format->long_name, format->short_name),
                                  chosen.get_Caption());
    for (const spIODrv& candidate : candidates)
        if (candidate && GDALFormatOf(*candidate) == format->short_name)
            return text + vlm::wfmt(L" Choose the data type \"%s\" for it.", candidate->get_Caption());
    return text + L" " + ConvertAdvice(path);
}

std::wstring ContentRefusalText(const IIODrv& chosen, const LayerInfoINT32& record) {
    const auto* builtin = dynamic_cast<const CIODrv_BuiltIn*>(&chosen);
    return builtin ? builtin->ContentRefusal(record) : std::wstring();
}

std::wstring GeometryRefusalText(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->GeometryRefusal(path) : std::wstring();
}

std::wstring CellSizeRefusalText(const IIODrv& chosen, const LayerInfoINT32& record) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->CellSizeRefusal(record) : std::wstring();
}

std::optional<int32_t> DeclaredNoDataValue(const IIODrv& chosen, const LayerInfoINT32& record) {
    const std::string format = GDALFormatOf(chosen);
    const std::wstring& path = record.get_NameExternal();
    if (format.empty() || CheckLibraryName(path).kind != LibraryNameKind::kPlainFile) return std::nullopt;
    const char* const allowed[] = {format.c_str(), nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(LibraryName(path).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, allowed, nullptr,
                                 nullptr);
    std::optional<int32_t> declared;
    const int band_no = record.get_Band();
    if (ds && band_no >= 1 && band_no <= GDALGetRasterCount(ds)) {
        int has_nodata = 0;
        const double nodata = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, band_no), &has_nodata);
        if (has_nodata) {
            const double whole = std::trunc(nodata);
            declared = std::isnan(nodata) || whole < -2147483648.0 || whole > 2147483647.0
                           ? std::numeric_limits<int32_t>::min()
                           : static_cast<int32_t>(whole);
        }
    }
    if (ds) GDALClose(ds);
    CPLPopErrorHandler();
    CPLErrorReset();
    return declared;
}

std::wstring UnitsRefusalText(const IIODrv& chosen, const std::wstring& path) {
    const auto* gdal = dynamic_cast<const CIODrv_GDAL*>(&chosen);
    return gdal ? gdal->UnitsRefusal(path) : std::wstring();
}

}  // namespace vlm_io
