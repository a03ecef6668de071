#include "iodrv_gdal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gdal_pam.h>
#include <gdal_priv.h>
#include <gdal_vrt.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include "band_scan.h"
#include "iodrv_savethread.h"
#include "library_name.h"
#include "raster_format.h"
#include "vlm_core/census.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_geometry.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/parallel.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace vlm_io {

namespace {

// The PCRaster library keeps the maps open in the process in one list, which
// it changes and searches without a lock on every open and close and on most
// calls on a map: calls into it from two threads at once (writers reading a
// PCRaster map's georeference while another saves beside it) corrupt the
// heap. Each call that may reach it holds this lock.
class PCRasterCalls {
public:
    explicit PCRasterCalls(bool reaches) {
        if (reaches) m_Lock = std::unique_lock<std::recursive_mutex>(Mutex());
    }
    explicit PCRasterCalls(GDALDatasetH ds) : PCRasterCalls(IsPCRaster(ds)) {}

private:
    static bool IsPCRaster(GDALDatasetH ds) {
        GDALDriverH driver = ds ? GDALGetDatasetDriver(ds) : nullptr;
        const char* name = driver ? GDALGetDriverShortName(driver) : nullptr;
        return name != nullptr && std::string(name) == "PCRaster";
    }
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    std::unique_lock<std::recursive_mutex> m_Lock;
};


constexpr int32_t kOpenFileStyle = 17;
const wchar_t* const kLibraryGDAL = L"GDAL";

// The layer's no-data value when the band's own lies outside the 32-bit
// range: a UInt32 band holds no negative cell, and a real cell of this value
// is read as out of range, so no cell of the layer holds it.
constexpr int32_t kNoCellNoData = std::numeric_limits<int32_t>::min();

struct StringListFree {
    void operator()(char** list) const { CSLDestroy(list); }
};
using StringList = std::unique_ptr<char*, StringListFree>;

// GDAL works in UTF-8, both for file names and for its messages.
std::wstring LastGDALError() {
    const char* msg = CPLGetLastErrorMsg();
    return msg ? vlm::FromUtf8(msg) : std::wstring();
}

void LogGDALError(const std::wstring& fallback) {
    const std::wstring text = LastGDALError();
    vlm::LogAdd(vlm::lmtError, text.empty() ? fallback : text);
}

// The grid of a dataset as the run holds it to the check's: rows, columns,
// and the first band's cell type and no-data value. The georeference is
// asked for first, so that a format that reads its side files only when asked
// has read them all when they are noted.
vlm::InputIdentity GridIdentity(GDALDatasetH ds) {
    double transform[6];
    GDALGetGeoTransform(ds, transform);
    vlm::InputIdentity grid;
    grid.grid = true;
    grid.rows = GDALGetRasterYSize(ds);
    grid.cols = GDALGetRasterXSize(ds);
    if (GDALGetRasterCount(ds) > 0) {
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        grid.cell_type = static_cast<int32_t>(GDALGetRasterDataType(band));
        int has_nodata = 0;
        grid.nodata = GDALGetRasterNoDataValue(band, &has_nodata);
        grid.has_nodata = has_nodata != 0;
        if (!grid.has_nodata) grid.nodata = 0.0;
    }
    return grid;
}

// The formats whose cells may lie in a file the map's own header names (an
// Imagine map's spill file), which GDAL opens only at the first read of a
// cell.
const char* const kCellsInNamedFile[] = {"HFA"};

// Has GDAL open the files that hold the map's cells, by reading one cell,
// so that they are among the files noted as read with the map (and judged
// as side files) before the map is held to the check; any failure is left
// for the read of the cells to report.
void ReachCellFiles(GDALDatasetH ds) {
    GDALDriverH driver = GDALGetDatasetDriver(ds);
    const char* name = driver ? GDALGetDriverShortName(driver) : nullptr;
    if (name == nullptr || GDALGetRasterCount(ds) < 1 || GDALGetRasterXSize(ds) < 1 || GDALGetRasterYSize(ds) < 1)
        return;
    if (std::none_of(std::begin(kCellsInNamedFile), std::end(kCellsInNamedFile),
                     [name](const char* format) { return std::string(format) == name; }))
        return;
    const QuietGDALErrors quiet;
    double cell = 0.0;
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Float64, 0, 0) != CE_None)
        CPLErrorReset();
}

// The PCRaster library opens a map by a name of the system, beside which
// GDAL finds no side file; its format holds no coordinate system, which GDAL
// keeps in the map's ".aux.xml" and reads from there. That file is read
// here as GDAL's open reads it (by its exact name, the first element's "SRS",
// nothing it names opened), through the folder, so that it is judged and
// held to the check as every side file is. The dataset is given the
// coordinate system for this opening only: nothing is ever written back.
// A file that stands there but cannot be read whole refuses the map (the
// reason as a clause): GDAL would read its coordinate system, and the map
// would be taken for one in metres without it.
std::wstring TakePCRasterCoordinateSystem(const OpenDataset& opened) {
    const std::string& name = opened.file->Name();
    const std::string side = name.substr(name.rfind('/') + 1) + ".aux.xml";
    std::string text;
    std::wstring why;
    if (!opened.file->ReadBeside(side, vlm::kMaxTextFileBytes, text, &why)) {
        if (why.empty()) return std::wstring();
        return vlm::wfmt(L"GDAL reads its coordinate system from the file %s beside it, and %s",
                         vlm::EscapeControls(opened.file->BesideShown(side)), why);
    }
    const QuietGDALErrors quiet;
    CPLXMLNode* root = CPLParseXMLString(text.c_str());
    const char* definition = root ? CPLGetXMLValue(root, "SRS", "") : "";
    OGRSpatialReference srs;
    if (*definition &&
        srs.SetFromUserInput(definition, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) == OGRERR_NONE) {
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        GDALDataset* ds = GDALDataset::FromHandle(opened.get());
        ds->SetSpatialRef(&srs);
        if (auto* pam = dynamic_cast<GDALPamDataset*>(ds)) pam->SetPamFlags(pam->GetPamFlags() & ~GPF_DIRTY);
    }
    if (root) CPLDestroyXMLNode(root);
    CPLErrorReset();
    return std::wstring();
}

// Opens the file with the one GDAL format driver named, never with whichever
// driver recognises the bytes: a virtual-raster text would otherwise make
// GDAL read any file it names, or send requests to the addresses it holds.
// The file is the one the walk of its name found, and while a run runs the
// one its check saw.
OpenDataset OpenWithDrivers(const std::wstring& path, const char* const* allowed) {
    OpenDataset opened;
    CPLErrorReset();
    const LibraryNameCheck check = opened.file->Open(path);
    opened.kind = check.kind;
    if (check.kind != LibraryNameKind::kPlainFile) {
        opened.refusal = check.reason;
        return opened;
    }
    const bool pcraster = std::any_of(allowed, allowed + CSLCount(const_cast<char**>(allowed)),
                                      [](const char* name) { return std::string(name) == "PCRaster"; });
    const PCRasterCalls library(pcraster);
    opened.handle.reset(GDALOpenEx(opened.file->Name().c_str(),
                                   GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, allowed, nullptr,
                                   nullptr));
    // The PCRaster library opens its files itself, by a name of the system:
    // it is given the very file opened, and the coordinate system GDAL reads
    // beside it.
    const char* const native[] = {"PCRaster", nullptr};
    if (!opened.handle && pcraster) {
        opened.handle.reset(GDALOpenEx(opened.file->NativeName().c_str(),
                                       GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, native, nullptr,
                                       nullptr));
        if (opened.handle) {
            opened.refusal = TakePCRasterCoordinateSystem(opened);
            if (!opened.refusal.empty()) {
                opened.handle.reset();
                return opened;
            }
        }
    }
    if (!opened.handle) {
        opened.refusal = opened.file->SideRefused();
        return opened;
    }
    ReachCellFiles(opened.get());
    opened.refusal = opened.file->Changed(GridIdentity(opened.get()));
    if (!opened.refusal.empty()) opened.handle.reset();
    return opened;
}

// GDAL's last text, with the file's own folder named in place of the
// descriptor it was reached through.
std::wstring LastGDALError(const OpenDataset& ds) { return ds.file->Shown(LastGDALError()); }

// Why the dataset was not opened, as a line naming the file; empty when GDAL
// itself could not open it.
std::wstring RefusalLine(const OpenDataset& ds, const std::wstring& path) {
    return ds.refusal.empty() ? std::wstring() : vlm::FileNotReadText(path, ds.refusal);
}

}  // namespace

void DatasetCloser::operator()(void* handle) const {
    if (!handle) return;
    const PCRasterCalls library(static_cast<GDALDatasetH>(handle));
    GDALClose(static_cast<GDALDatasetH>(handle));
}

OpenDataset OpenReadOnly(const std::wstring& path, const std::string& format) {
    const char* const allowed[] = {format.c_str(), nullptr};
    return OpenWithDrivers(path, allowed);
}

namespace {

// The formats the GDAL types read, as a list GDAL takes.
const char* const kReadFormats[] = {"GTiff", "BT", "EHdr", "HFA", "PCRaster", "SAGA", nullptr};


// The map a save takes its georeference from, opened with the format of
// the map's own layer type, as its check and load opened it: a header of
// another format beside it (an ESRI .hdr beside a PCRaster map) would give
// another origin, and another grid than the check saw. A record of no GDAL
// type names no format: its file is tried with the formats the types read.
OpenDataset OpenGeoreferenceSource(const std::wstring& path, const std::wstring& type_id);

// Says why the file could not be opened with its format driver when another
// format driver would take it: the file is of another format than its type
// code names; for a format no type reads, a second line says how to convert
// it. Empty when no format GDAL knows takes the file.
std::wstring OtherFormatText(const std::wstring& path, const std::string& driver) {
    // Identifying looks at the file's first bytes only; nothing is opened.
    const std::optional<RasterFormat> found = IdentifyRasterFormat(path);
    if (!found || found->short_name == driver) return std::wstring();
    GDALDriverH expected = GDALGetDriverByName(driver.c_str());
    const char* expected_long = expected ? GDALGetDriverLongName(expected) : driver.c_str();
    std::wstring text = vlm::wfmt(L"The file is in %s, not in %s its layer type names; it was not read: %s",
                                  FormatPhrase(found->long_name, found->short_name),
                                  FormatPhrase(vlm::FromUtf8(expected_long), std::string()),
                                  vlm::EscapeControls(path));
    const bool read_by_a_type =
        std::any_of(std::begin(kReadFormats), std::end(kReadFormats) - 1,
                    [&found](const char* format) { return found->short_name == format; });
    // The advice stands on a line of its own, after the line that ends with the file's name.
    return read_by_a_type ? text : text + L"\n" + ConvertAdvice(path);
}

// Logs OtherFormatText line by line; false when it is empty.
bool LogOtherFormat(const std::wstring& path, const std::string& driver) {
    const std::wstring text = OtherFormatText(path, driver);
    if (text.empty()) return false;
    const size_t cut = text.find(L'\n');
    vlm::LogAdd(vlm::lmtError, text.substr(0, cut));
    if (cut != std::wstring::npos) vlm::LogAdd(vlm::lmtError, text.substr(cut + 1));
    return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The progress of a save: it goes on unless the calling thread's save was abandoned.
int CPL_STDCALL UnlessAbandoned(double, const char*, void*) { return CSaveOnThread::IsAbandoned() ? FALSE : TRUE; }

template <typename Layer, typename Value>
CPLErr PixelSource(void* data, int x_off, int y_off, int x_size, int y_size, void* dest) {
    try {
        const auto* layer = static_cast<const Layer*>(data);
        auto* out = static_cast<Value*>(dest);
        const int32_t cols = layer->get_ColEnd() - layer->get_ColBgn();
        std::vector<Value> row_values(static_cast<size_t>(std::max(cols, 0)));
        const int64_t row_first = static_cast<int64_t>(layer->get_RowBgn()) + y_off;
        const int64_t row_last = std::min<int64_t>(layer->get_RowEnd(), row_first + y_size);
        const int64_t col_last = std::min<int64_t>(cols, static_cast<int64_t>(x_off) + x_size);
        for (int64_t row = row_first; row < row_last; ++row) {
            layer->GetRow(static_cast<int32_t>(row), row_values.data());
            Value* line = out + (row - row_first) * x_size;
            for (int64_t c = x_off; c < col_last; ++c) line[c - x_off] = row_values[static_cast<size_t>(c)];
        }
        return CE_None;
    } catch (...) {
        return CE_Failure;
    }
}

// How the loader takes the rows of a band into a layer's store.
struct RowReader {
    vlm::ILayer_INT32* layer = nullptr;
    int32_t first_row = 0;  // the store row of the dataset's row 0
    int32_t cols = 0;
    int32_t block_rows = 1;     // rows of a block of the band
    int32_t block_columns = 1;  // blocks across the band
    bool signed_bytes = false;
    // The band holds values a 32-bit integer cannot hold (unsigned 32-bit and
    // wider integers, reals): its cells are read as reals as well and checked.
    bool wide_band = false;
    bool float_band = false;
    int32_t nodata = 0;
    // The band's own no-data value when it lies outside the 32-bit range (a
    // UInt32 band's 4294967295, a Float32 band's 3.4028235e38), or NaN.
    std::optional<double> wide_nodata;
    // The band declares no no-data value: the cells read as no-data because
    // they hold the layer's value are counted, for the log.
    bool count_nodata = false;
};

// What reading a run of rows gave: the first row that could not be read
// (-1 when none) with the library's text, and the cells that held no number.
struct RowsRead {
    int32_t failed_row = -1;
    std::wstring gdal_text;
    int64_t not_finite = 0;
    int64_t out_of_range = 0;  // beyond the 32-bit range, read as no-data
    int64_t fractional = 0;    // reals with a fraction, converted as GDAL converts them
    // Cells of the layer's no-data value, and of its negation, in a band
    // that declares none: both are read as no-data, and named by their sign.
    int64_t undeclared = 0;
    int64_t undeclared_twin = 0;
};

// Reads dataset rows [bgn, end) into the store as PutRow takes them (cells
// read as no-data hold the layer's no-data value). Stops at the first row that fails, or
// once past `first_failed` (the lowest row any reader found failing).
RowsRead ReadRows(GDALRasterBandH band, const RowReader& reader, int32_t bgn, int32_t end,
                  std::atomic<int32_t>* first_failed) {
    const PCRasterCalls library(GDALGetBandDataset(band));
    RowsRead read;
    const int32_t cols = reader.cols;
    std::vector<double> reals(reader.wide_band ? static_cast<size_t>(cols) : 0, 0.0);
    std::vector<signed char> bytes(reader.signed_bytes ? static_cast<size_t>(cols) : 0, 0);
    for (int32_t y = bgn; y < end; ++y) {
        if (first_failed && y > first_failed->load(std::memory_order_relaxed)) break;
        int32_t* values = reader.layer->get_CellPtr(reader.first_row + y, reader.layer->get_ColBgn());
        CPLErrorReset();
        CPLErr err;
        if (reader.signed_bytes) {
            err = GDALRasterIO(band, GF_Read, 0, y, cols, 1, bytes.data(), cols, 1, GDT_Byte, 0, 0);
            for (int32_t c = 0; c < cols; ++c) values[c] = bytes[static_cast<size_t>(c)];
        } else {
            err = GDALRasterIO(band, GF_Read, 0, y, cols, 1, values, cols, 1, GDT_Int32, 0, 0);
        }
        if (reader.wide_band && err == CE_None)
            err = GDALRasterIO(band, GF_Read, 0, y, cols, 1, reals.data(), cols, 1, GDT_Float64, 0, 0);
        if (err != CE_None) {
            read.failed_row = y;
            read.gdal_text = LastGDALError();
            if (first_failed) {
                int32_t known = first_failed->load();
                while (y < known && !first_failed->compare_exchange_weak(known, y)) {
                }
            }
            return read;
        }
        // GDAL's conversion to Int32 clamps what does not fit: such a cell
        // would become class 2147483647 or -2147483648.
        int64_t flagged = 0;  // cells of this row set to no-data for what the band holds
        for (size_t c = 0; c < reals.size(); ++c) {
            const double real = reals[c];
            if (reader.wide_nodata && (real == *reader.wide_nodata ||
                                       (std::isnan(real) && std::isnan(*reader.wide_nodata)))) {
                values[c] = reader.nodata;
                ++flagged;
            } else if (!std::isfinite(real)) {
                values[c] = reader.nodata;
                ++read.not_finite;
                ++flagged;
            } else if (!FitsInt32(real) || (reader.wide_nodata && reader.nodata == kNoCellNoData &&
                                            std::lround(real) == kNoCellNoData)) {
                values[c] = reader.nodata;
                ++read.out_of_range;
                ++flagged;
            } else if (reader.float_band && real != std::trunc(real)) {
                ++read.fractional;
            }
        }
        if (reader.count_nodata) {
            // The layer reads a cell as no-data when its value or the value's
            // negation is the no-data value.
            const int32_t nodata = reader.nodata;
            // Wrapping negation: 0 and -2147483648 are their own twins.
            const int32_t twin = static_cast<int32_t>(0u - static_cast<uint32_t>(nodata));
            int64_t held = 0;
            int64_t twins = 0;
            for (int32_t c = 0; c < cols; ++c) {
                held += values[c] == nodata;
                twins += twin != nodata && values[c] == twin;
            }
            read.undeclared += held - flagged;
            read.undeclared_twin += twins;
        }
        // A block row read is never read again: its blocks leave the cache,
        // whose memory then serves the next ones instead of growing by the file.
        if ((y + 1) % reader.block_rows == 0 || y + 1 == end) {
            GDALRasterBand* blocks = GDALRasterBand::FromHandle(band);
            for (int32_t x = 0; x < reader.block_columns; ++x) blocks->FlushBlock(x, y / reader.block_rows, FALSE);
        }
    }
    return read;
}

// Rows [bgn, end) of the dataset that one thread reads.
struct RowBand {
    int32_t bgn;
    int32_t end;
};

// Splits the rows into one band per thread, on block boundaries, when the
// dataset is a GeoTIFF (whose reader is safe with one dataset per thread) of
// one band or of bands stored apart, and each band holds enough cells to pay
// for opening the file again.
std::vector<RowBand> PlanBands(GDALDatasetH ds, GDALRasterBandH band, int32_t rows, int32_t cols) {
    constexpr int64_t kMinBandCells = 1 << 16;
    GDALDriverH driver = GDALGetDatasetDriver(ds);
    const char* name = driver ? GDALGetDriverShortName(driver) : nullptr;
    if (!name || std::string(name) != "GTiff") return {};
    // Blocks that interleave several bands would be read whole by every thread.
    const char* interleave = GDALGetMetadataItem(ds, "INTERLEAVE", "IMAGE_STRUCTURE");
    if (GDALGetRasterCount(ds) > 1 && !(interleave && std::string(interleave) == "BAND")) return {};
    int block_cols = 0;
    int block_rows = 0;
    GDALGetBlockSize(band, &block_cols, &block_rows);
    const int64_t block_height = std::max(block_rows, 1);
    const int64_t blocks = (rows + block_height - 1) / block_height;
    const int64_t count = std::min<int64_t>(
        {vlm::get_ThreadCount(), blocks, static_cast<int64_t>(rows) * cols / kMinBandCells});
    std::vector<RowBand> bands;
    if (count < 2) return bands;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t bgn = std::min<int64_t>(rows, blocks * k / count * block_height);
        const int64_t end = std::min<int64_t>(rows, blocks * (k + 1) / count * block_height);
        if (end > bgn) bands.push_back({static_cast<int32_t>(bgn), static_cast<int32_t>(end)});
    }
    return bands;
}

bool HasCoordinateSystem(GDALDatasetH ds) {
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    return srs != nullptr;
}

// Linear units by their size in metres, in the words a user knows; a unit
// not listed is named as the coordinate system names it, with its size.
struct UnitWords {
    double metres;
    const wchar_t* words;
};
const UnitWords kLinearUnits[] = {
    {0.3048, L"feet"},
    {1200.0 / 3937.0, L"US survey feet"},
    {1000.0, L"kilometres"},
};

std::wstring LinearUnitWords(double metres, const char* name) {
    for (const UnitWords& unit : kLinearUnits)
        if (std::fabs(metres - unit.metres) <= 1e-12 * unit.metres) return unit.words;
    return vlm::wfmt(L"units of %s (%s m)", vlm::FromUtf8(name && *name ? name : "unknown"),
                     vlm::FromUtf8(CPLSPrintf("%.10g", metres)));
}

// The whole values a band's cells hold, by GDAL's cell type, and the type a
// copy widens them to where none of its own is free: the next wider one of
// the same kind that holds every value and negative ones (a complex band
// stays complex, its real part being what the layer reads).
BandCellType CellTypeOf(GDALDataType type) {
    const char* name = GDALGetDataTypeName(type);
    const std::string known = name ? name : "";
    constexpr double kInt32Lowest = -2147483648.0;
    constexpr double kInt64Lowest = -9223372036854775808.0;
    constexpr double kReal = std::numeric_limits<double>::max();
    switch (type) {
        case GDT_Byte: return {known, 0.0, 255.0, "Int16", -32768.0};
        case GDT_UInt16: return {known, 0.0, 65535.0, "Int32", kInt32Lowest};
        case GDT_Int16: return {known, -32768.0, 32767.0, "Int32", kInt32Lowest};
        case GDT_UInt32: return {known, 0.0, 4294967295.0, "Int64", kInt64Lowest};
        case GDT_Int32: return {known, kInt32Lowest, 2147483647.0, "Int64", kInt64Lowest};
        case GDT_UInt64: return {known, 0.0, 18446744073709551615.0, "", 0.0};
        case GDT_Int64: return {known, kInt64Lowest, 9223372036854775807.0, "", 0.0};
        case GDT_CInt16: return {known, -32768.0, 32767.0, "CInt32", kInt32Lowest};
        case GDT_CInt32: return {known, kInt32Lowest, 2147483647.0, "CFloat64", -kReal};
        case GDT_Float32: return {known, -static_cast<double>(std::numeric_limits<float>::max()),
                                  static_cast<double>(std::numeric_limits<float>::max()), "", 0.0};
        case GDT_CFloat32: return {known, -static_cast<double>(std::numeric_limits<float>::max()),
                                   static_cast<double>(std::numeric_limits<float>::max()), "", 0.0};
        default: return {known, -kReal, kReal, "", 0.0};
    }
}

// A band's declared no-data value (|value|, as GDAL gives it as a double)
// as GDAL's tools take it back: a 64-bit integer band's as the integer
// itself, which a double holds only up to 2^53, any other as the digits
// that read back as the same double.
std::string NoDataValueText(GDALRasterBandH band, double value) {
    int ok = 0;
    if (GDALGetRasterDataType(band) == GDT_Int64) {
        const int64_t whole = GDALGetRasterNoDataValueAsInt64(band, &ok);
        if (ok) return std::to_string(whole);
    } else if (GDALGetRasterDataType(band) == GDT_UInt64) {
        const uint64_t whole = GDALGetRasterNoDataValueAsUInt64(band, &ok);
        if (ok) return std::to_string(whole);
    }
    return CPLSPrintf("%.17g", value);
}

// Whether gdalwarp writes |text| as a copy's no-data value exactly: it reads
// -dstnodata through a double and writes a 64-bit value beyond 2^53 as
// another (2^64 - 1 as 0, -2^63 as -9), though it matches source cells of
// such a -srcnodata value, compared as doubles, alike.
bool WarpWritesExactly(GDALRasterBandH band, const std::string& text) {
    const GDALDataType type = GDALGetRasterDataType(band);
    if (type != GDT_Int64 && type != GDT_UInt64) return true;
    // The text holds the integer itself: read back through a double, 2^53 + 1
    // would pass for 2^53.
    constexpr uint64_t kExactInDouble = uint64_t{1} << 53;
    if (type == GDT_UInt64) return std::strtoull(text.c_str(), nullptr, 10) <= kExactInDouble;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= -static_cast<long long>(kExactInDouble) && value <= static_cast<long long>(kExactInDouble);
}

// The no-data value for a copy of a band of |cells|' type, |free| being an
// absolute value that no cell holds nor the layer's background: its
// negation where the type holds it, itself in an unsigned type that holds
// it, else its negation in the wider type.
std::optional<CopyNoData> CopyNoDataFor(const BandCellType& cells, int64_t free) {
    if (free < 1 || free > INT32_MAX) return std::nullopt;
    const int32_t value = static_cast<int32_t>(free);
    if (cells.lowest < 0.0 && -static_cast<double>(free) >= cells.lowest) return CopyNoData{-value, std::string()};
    if (cells.lowest >= 0.0 && static_cast<double>(free) <= cells.highest) return CopyNoData{value, std::string()};
    if (!cells.wider.empty() && -static_cast<double>(free) >= cells.wider_lowest)
        return CopyNoData{-value, cells.wider};
    return std::nullopt;
}

// The no-data value for a copy of |band|, |free| being an absolute value no
// cell holds, in its cell type (or the one it widens to).
std::optional<CopyNoData> CopyNoDataOf(GDALRasterBandH band, int64_t free) {
    if (!HoldsSignedBytes(band)) return CopyNoDataFor(CellTypeOf(GDALGetRasterDataType(band)), free);
    // GDAL makes no copy of a wider type that keeps signed bytes' values.
    std::optional<CopyNoData> copy = CopyNoDataFor({"Byte", -128.0, 127.0, "", 0.0}, free);
    if (copy) copy->signed_bytes = true;
    return copy;
}

// What a reprojection of a map does with its no-data value: the cells the
// new grid adds outside the map, and the cells the layer reads as no-data,
// are marked with |value| (none where the cells could not be read or no
// type holds a free value).
struct ReprojectNoData {
    std::optional<double> declared;  // the layer's band's
    std::wstring declared_text;      // ... as GDAL's tools take it
    bool declared_warps = true;      // gdalwarp writes it exactly as a copy's no-data value
    int32_t layer = 0;               // the layer's own no-data value (-2147483648: one no cell holds)
    BandCellType type;
    bool signed_bytes = false;
    bool read = false;  // the cells were read
    bool own = false;   // |value| is the layer's own no-data value
    // The copy keeps the value the band declares, one no whole 32-bit number
    // is, which the layer reads as no-data whatever its own (|value|).
    bool keeps_declared = false;
    std::optional<CopyNoData> value;
    // The cells of the declared value, no class to keep apart in the copy,
    // and whether a value no cell holds must be read for (|value| is none
    // until it is).
    std::optional<double> skip;
    bool needs_free = false;
    // The cells were read and one holds the negative of the layer's own
    // value, which stays as it is in the copy.
    bool twin_met = false;
};

// Whether a cell of the type holds the value exactly (signed bytes by their
// signed value), as GDAL compares cells with a no-data value.
bool TypeHolds(const ReprojectNoData& nodata, double value) {
    const bool integer = GDALDataTypeIsInteger(GDALGetDataTypeByName(nodata.type.name.c_str())) != 0;
    if (std::isnan(value) || std::isinf(value)) return !integer;
    if (nodata.signed_bytes) return value == std::trunc(value) && value >= -128.0 && value <= 127.0;
    if (integer && value != std::trunc(value)) return false;
    // A 32-bit real holds whole numbers exactly only up to 2^24.
    const bool single = nodata.type.name == "Float32" || nodata.type.name == "CFloat32";
    if (single && static_cast<double>(static_cast<float>(value)) != value) return false;
    return value >= nodata.type.lowest && value <= nodata.type.highest;
}

// Whether the layer reads the cells of the value the band declares as
// no-data: a whole 32-bit value where it is its own (by the absolute value,
// as it takes every no-data value), any other always (the loader sets such
// cells apart, the layer's value being one no cell holds).
bool DeclaredIsNoData(const ReprojectNoData& nodata) {
    if (!nodata.declared) return false;
    const int32_t declared = LayerNoData(*nodata.declared);
    return declared == std::numeric_limits<int32_t>::min() || vlm::CensusAbs(declared) == vlm::CensusAbs(nodata.layer);
}

// The no-data of the dataset's reprojection for a layer whose own no-data
// value is |layer| (where none is given, what "x" gives: the band's own,
// else 0); its cells are read only where |scan| (for the advice printed, not
// for a mere test of the units) and the advice needs a value no cell holds,
// by the reading |scanned| where the check made one (of every band, the
// cells of the declared value |skip| left out). Where |planned| without
// |scan|, it is worked out up to that reading, which it then needs where
// |needs_free|, and none is made.
ReprojectNoData ReprojectNoDataOf(GDALDatasetH ds, bool scan, std::optional<int32_t> background,
                                  std::optional<int32_t> layer, BandScan* scanned = nullptr, bool planned = false,
                                  int band_no = 1) {
    ReprojectNoData nodata;
    if (GDALGetRasterCount(ds) < 1) return nodata;
    // The band the layer reads (the first where it names none the map holds).
    if (band_no < 1 || band_no > GDALGetRasterCount(ds)) band_no = 1;
    GDALRasterBandH band = GDALGetRasterBand(ds, band_no);
    int has_nodata = 0;
    const double declared = GDALGetRasterNoDataValue(band, &has_nodata);
    if (has_nodata) {
        nodata.declared = declared;
        const std::string text = NoDataValueText(band, declared);
        nodata.declared_text = vlm::FromUtf8(text);
        nodata.declared_warps = WarpWritesExactly(band, text);
    }
    nodata.layer = layer ? *layer : has_nodata ? LayerNoData(declared) : 0;
    nodata.type = CellTypeOf(GDALGetRasterDataType(band));
    nodata.signed_bytes = HoldsSignedBytes(band);
    // The check's reading counted the cells of the negative of the layer's value.
    nodata.twin_met = scanned && scanned->Counted() > 0;
    if (!scan && !planned) return nodata;
    // The layer's own value, where the copy's cells hold it and it is not the
    // background, marks the cells the new grid adds: the map's cells the layer
    // reads as no-data keep it (or its negative, which the layer takes alike),
    // so that the copy's are those of the layer, and no cell need be read.
    if (nodata.layer != std::numeric_limits<int32_t>::min() && TypeHolds(nodata, nodata.layer) &&
        (!background || vlm::CensusAbs(*background) != vlm::CensusAbs(nodata.layer))) {
        nodata.own = true;
        nodata.value = CopyNoData{nodata.layer, std::string(), nodata.signed_bytes};
        return nodata;
    }
    // A declared value no whole 32-bit number is (NaN, a real's lowest,
    // GDAL's usual value of Int32 bands) marks no-data cells to the layer
    // whatever its own, which no cell holds: where the copy's cells hold it,
    // it marks the cells the new grid adds as well, and the copy is read with
    // the layer's own value as the map is; no cell need be read either.
    if (nodata.layer == std::numeric_limits<int32_t>::min() && has_nodata && nodata.declared_warps &&
        LayerNoData(declared) == std::numeric_limits<int32_t>::min() && TypeHolds(nodata, declared)) {
        nodata.own = true;
        nodata.keeps_declared = true;
        nodata.value = CopyNoData{nodata.layer, std::string(), false};
        return nodata;
    }
    // Cells of the declared value become no-data in the copy, where the type
    // holds it (and GDAL is told it) and the layer reads them so: they are no
    // class to keep apart.
    if (DeclaredIsNoData(nodata) && TypeHolds(nodata, declared)) nodata.skip = declared;
    nodata.needs_free = true;
    if (!scan) return nodata;
    std::optional<BandScan> own_scan;
    if (!scanned) {
        BandQuestions asked;
        asked.held = true;
        asked.skip = nodata.skip;
        asked.every_band = true;
        own_scan.emplace(ds, band_no, asked);
        const PCRasterCalls library(ds);
        if (!own_scan->Read()) return nodata;
        scanned = &*own_scan;
    }
    std::vector<int64_t> also;
    if (background) also.push_back(std::llabs(static_cast<long long>(*background)));
    const std::optional<int64_t> free = scanned->FreeValue(also, true);
    nodata.read = free.has_value();
    if (free) nodata.value = CopyNoDataOf(band, *free);
    return nodata;
}

// The reprojection advice, from the quoted |source| to a copy of the map
// |path| in a folder of the user's: nearest-neighbour resampling and no
// vertical shift keep the classes. The corners the new grid adds outside the
// map, and the cells the layer reads as no-data, are marked with the layer's
// own no-data value where the copy's cells hold it, else with a value they
// hold whose absolute value no cell holds and that is not the background,
// given as the layer's no-data value: else they would be read as a class (0,
// or GDAL's own value clamped into the type, or -1 taking class 1 with it).
// GDAL is told the declared value where the type holds it and the layer reads
// it as no-data (signed bytes by their unsigned byte, as its tools take
// them), and told to leave it aside elsewhere: it would take it (clamped,
// onto a class) as no-data. A type without a free value is widened (-ot);
// signed bytes, which a wider type would take by their unsigned byte, stay
// signed bytes and are declared in a second step.
std::wstring ReprojectAdvice(const ReprojectNoData& nodata, const std::wstring& source, const std::wstring& path) {
    const std::wstring target = CopyOf(path, L"_metres");
    const std::wstring tail =
        L" the EPSG code must be that of a projection in metres made for the map's area (its UTM zone or national "
        L"grid), and the cell size, in metres, about the size of the map's cells on the ground (a code or a size made "
        L"for another area gives a distorted map or billions of cells)";
    const std::wstring warp = L"gdalwarp -t_srs EPSG:<code> -tr <size> <size> -r near -novshift";
    const std::wstring keeps = L"-r near keeps the classes (no new classes appear), -novshift keeps every value as "
                               L"it is where the coordinate system has a vertical part,";
    if (!nodata.value) {
        const std::wstring why =
            !nodata.read
                ? std::wstring(L" (the map's cells could not be read to choose the value that marks the cells the new "
                               L"grid adds outside the map)")
                : vlm::wfmt(L": no value is left to mark the cells the new grid adds outside the map, every value "
                            L"of the map's %s cells being a class%s",
                            nodata.signed_bytes ? std::wstring(L"signed byte") : vlm::FromUtf8(nodata.type.name),
                            nodata.signed_bytes ? L", and GDAL's tools take signed bytes by their unsigned byte, so "
                                                  L"that a copy of a wider type would change the classes"
                                                : L"");
        // The caller ends the sentence (with the map's name, or the rest of its own).
        return L"The map cannot be reprojected so as to keep its classes apart from the cells outside it" + why;
    }
    const CopyNoData& copy = *nodata.value;
    const int32_t value = copy.value;
    std::wstring source_option;
    std::wstring source_words;
    // The value GDAL is told for the copy's no-data cells.
    const std::wstring marked = nodata.keeps_declared
                                    ? nodata.declared_text
                                    : vlm::FromUtf8(CPLSPrintf("%d", value));
    if (nodata.keeps_declared) {
        source_option = L" -srcnodata " + marked;
        source_words = vlm::wfmt(L" -srcnodata %s marks the cells of the value the band declares, %s, which the layer "
                                 L"reads as no-data, as no-data;",
                                 marked, marked);
    } else if (nodata.own) {
        // GDAL's warp writes a cell of the -dstnodata value that is no
        // source no-data as a value next to it (9 as 8), onto a class: the
        // layer's cells of it are named as the source's no-data instead of
        // any value the band declares. Its negative stays as it is.
        const std::wstring said = vlm::FromUtf8(CPLSPrintf("%d", nodata.signed_bytes ? value & 0xFF : value));
        source_option = L" -srcnodata " + said;
        source_words = vlm::wfmt(L" -srcnodata %s marks the map's cells of %d, the layer's own no-data value%s, as "
                                 L"no-data%s;",
                                 said, value, nodata.signed_bytes ? L" (given as its unsigned byte)" : L"",
                                 nodata.declared && !(DeclaredIsNoData(nodata) && LayerNoData(*nodata.declared) == value)
                                     ? vlm::wfmt(L" in place of the value the band declares, %s",
                                                 nodata.declared_text)
                                     : std::wstring());
    } else if (nodata.declared && TypeHolds(nodata, *nodata.declared) && DeclaredIsNoData(nodata)) {
        const double declared = *nodata.declared;
        const std::wstring said = nodata.signed_bytes
                                      ? vlm::FromUtf8(CPLSPrintf("%d", static_cast<int>(declared) & 0xFF))
                                      : nodata.declared_text;
        source_option = L" -srcnodata " + said;
        source_words = vlm::wfmt(L" -srcnodata %s marks the cells of the value the band declares, %s%s, as no-data "
                                 L"too;",
                                 said, nodata.declared_text,
                                 nodata.signed_bytes ? L" (given as its unsigned byte)" : L"");
    } else if (nodata.declared && TypeHolds(nodata, *nodata.declared)) {
        source_option = L" -srcnodata None";
        source_words = vlm::wfmt(L" -srcnodata None keeps the cells of the value the band declares, %s, which the layer "
                                 L"reads as a class (its no-data value being %d), as they are;",
                                 nodata.declared_text, nodata.layer);
    } else if (nodata.declared) {
        source_option = L" -srcnodata None";
        source_words = vlm::wfmt(L" -srcnodata None leaves aside the value the band declares, %s, which its %s cells "
                                 L"cannot hold (GDAL would take it clamped into them, onto a class);",
                                 nodata.declared_text,
                                 nodata.signed_bytes ? std::wstring(L"signed byte") : vlm::FromUtf8(nodata.type.name));
    }
    const std::wstring wider = vlm::FromUtf8(copy.wider);
    const wchar_t* const band_cells =
        source_option == L" -srcnodata None" || source_option.empty() ? L"" : L" and the band's no-data cells";
    // The layer's cells of the negative of its own value, where the type
    // holds it, stay as they are, no-data to it in the copy as in the map.
    const std::wstring twin =
        value == 0 || nodata.keeps_declared || !nodata.twin_met || !TypeHolds(nodata, -static_cast<double>(value))
            ? std::wstring()
            : vlm::wfmt(L" (its cells of %lld, which the layer reads as no-data alike, stay as they are)",
                        -static_cast<long long>(value));
    const std::wstring marks =
        nodata.own
            ? vlm::wfmt(L"%s -dstnodata marks them and the cells the new grid adds outside the map with %s, a value "
                        L"the copy's cells hold and that is not the layer's background%s",
                        source_words, marked, twin)
            : vlm::wfmt(L"%s -dstnodata marks the cells the new grid adds outside the map%s with %d, a value the "
                        L"copy's cells hold%s, that no cell of the map holds, nor its negative (no-data values are "
                        L"taken by their absolute value), and that is not the layer's background",
                        source_words, band_cells, value,
                        copy.wider.empty() ? std::wstring()
                                           : vlm::wfmt(L" (-ot %s makes them of a type that holds every value of the "
                                                       L"map's cells and %d)",
                                                       wider, value));
    if (copy.signed_bytes) {
        // gdalwarp writes bytes without their sign, and takes -dstnodata by
        // its unsigned byte: the copy is told to keep them signed, and its
        // no-data value is declared as the layer reads it in a second step.
        const std::wstring warped = CopyOf(path, L"_metres_bytes");
        return vlm::wfmt(L"Reproject it with %s%s -dstnodata %d -co PIXELTYPE=SIGNEDBYTE %s %s, then gdal_translate "
                         L"-a_nodata %d %s %s: %s%s, given as %d, its unsigned byte, which GDAL's tools take for the "
                         L"map's signed bytes; -co PIXELTYPE=SIGNEDBYTE keeps the copy's bytes signed, and "
                         L"gdal_translate declares %d: give %d as the layer's no-data value (field 7 of its batch "
                         L"line),%s",
                         warp, source_option, value & 0xFF, source, warped, value, warped, target, keeps, marks,
                         value & 0xFF, value, value, tail);
    }
    const std::wstring option = copy.wider.empty() ? L" -dstnodata " + marked
                                                   : vlm::wfmt(L" -ot %s -dstnodata %d", wider, value);
    return vlm::wfmt(L"Reproject it with %s%s%s %s %s: %s%s: give %d as the layer's no-data value (field 7 of its "
                     L"batch line),%s",
                     warp, source_option, option, source, target, keeps, marks, value, tail);
}

// A map without a coordinate system whose corners lie within longitude and
// latitude and whose cells are a small fraction of one: degrees, most likely
// (a map in metres with cells this small would cover a few metres).
bool LooksLikeDegrees(GDALDatasetH ds, const double gt[6]) {
    if (HasCoordinateSystem(ds)) return false;
    const double size = std::fabs(gt[1]);
    if (!(size > 0.0) || !(size < 0.01)) return false;
    const double x0 = gt[0], y0 = gt[3];
    const double x1 = gt[0] + gt[1] * GDALGetRasterXSize(ds);
    const double y1 = gt[3] + gt[5] * GDALGetRasterYSize(ds);
    const auto lon = [](double x) { return std::isfinite(x) && x >= -180.0 && x <= 360.0; };
    const auto lat = [](double y) { return std::isfinite(y) && y >= -90.0 && y <= 90.0; };
    return lon(x0) && lon(x1) && lat(y0) && lat(y1);
}

std::wstring DegreesText(GDALDatasetH ds, const double gt[6], const std::wstring& path, bool scan,
                         std::optional<int32_t> background, std::optional<int32_t> nodata, BandScan* scanned,
                         int band_no) {
    const std::wstring declared = CopyOf(path, L"_degrees");
    return vlm::wfmt(L"The map declares no coordinate system, and its origin (%s, %s) and cells of %s look like "
                     L"degrees of longitude and latitude: areas, edges and distances need a map projected in metres. "
                     L"If they are degrees, declare them first (gdal_translate -a_srs EPSG:4326 %s %s); then %s. If "
                     L"they are metres (cells under 1 cm), declare the projection in metres they are in instead "
                     L"(gdal_translate -a_srs EPSG:<code> %s %s, the code of that projection, such as the map's UTM "
                     L"zone or national grid), and the map is read in metres: a map without a coordinate system whose "
                     L"cells are under 0.01 and whose corners lie within longitude and latitude is taken for degrees: "
                     L"%s",
                     vlm::FromUtf8(CPLSPrintf("%.15g", gt[0])), vlm::FromUtf8(CPLSPrintf("%.15g", gt[3])),
                     vlm::FromUtf8(CPLSPrintf("%.15g", std::fabs(gt[1]))), QuotedFile(path), declared,
                     [&] {
                         std::wstring advice =
                             ReprojectAdvice(ReprojectNoDataOf(ds, scan, background, nodata, scanned, false, band_no),
                                             declared, path);
                         advice[0] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(advice[0])));
                         return advice;
                     }(),
                     QuotedFile(path), CopyOf(path, L"_metres"), vlm::EscapeControls(path));
}

// Why the dataset's coordinate system cannot serve the metrics, naming the
// file and the unit; empty when it is in metres or there is none. Areas,
// edges and distances are computed from the cell size as metres. Class maps
// are reprojected with nearest-neighbour resampling (any other would blend
// neighbouring classes into classes the map never had) and without a
// vertical shift (a coordinate system with a vertical part would otherwise
// have every value shifted as a height). A projection or a cell size made
// for another area than the map's gives a distorted map or billions of cells.
// A map without one whose numbers look like degrees is told so. The
// advice's no-data value is worked out only where |scan|, for the layer
// whose own is |nodata| (what "x" gives where none), kept apart from its
// |background| where it is known, from the check's reading |scanned| where
// it made one; the layer reads the band |band_no|.
std::wstring UnitsProblem(GDALDatasetH ds, const std::wstring& path, bool scan = true,
                          std::optional<int32_t> background = std::nullopt,
                          std::optional<int32_t> nodata = std::nullopt, BandScan* scanned = nullptr,
                          int band_no = 1) {
    if (!HasCoordinateSystem(ds)) {
        double gt[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
        if (GDALGetGeoTransform(ds, gt) == CE_None && LooksLikeDegrees(ds, gt))
            return DegreesText(ds, gt, path, scan, background, nodata, scanned, band_no);
        return std::wstring();
    }
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    std::wstring unit;
    if (OSRIsGeographic(srs)) {
        char* name = nullptr;
        OSRGetAngularUnits(srs, &name);
        const std::string angular = name && *name ? name : "degree";
        // An ESRI .prj names its unit "Degree", EPSG's own "degree".
        unit = EQUALN(angular.c_str(), "degree", 6) ? std::wstring(L"degrees") : vlm::FromUtf8(angular);
    } else {
        char* name = nullptr;
        const double metres = OSRGetLinearUnits(srs, &name);
        if (std::fabs(metres - 1.0) < 1e-9) return std::wstring();
        unit = LinearUnitWords(metres, name);
    }
    return vlm::wfmt(L"The map is not in metres: its coordinate system is in %s. Areas, edges and distances need a "
                     L"map projected in metres. %s: %s",
                     unit,
                     ReprojectAdvice(ReprojectNoDataOf(ds, scan, background, nodata, scanned, false, band_no),
                                     QuotedFile(path), path),
                     vlm::EscapeControls(path));
}

// Where a map without a usable cell size gets one.
const wchar_t* const kGiveCellSize =
    L"Give the map the size of its cells in metres with GDAL (gdal_translate -a_ullr <left> <top> <right> <bottom> "
    L"<file> <new file>.tif, the corners in metres)";

// Rotation terms this much smaller than a cell are rounding left by the
// program that wrote the map, not a turn.
bool IsRotated(const double gt[6]) {
    const double tolerance = 1e-9 * std::max(std::fabs(gt[1]), std::fabs(gt[5]));
    return std::fabs(gt[2]) > tolerance || std::fabs(gt[4]) > tolerance;
}

// Why the cells of a dataset with this geotransform cannot be analysed:
// rotation terms (only the two diagonal terms would be read, as the size of
// cells that are turned and larger), no cell size (0, negative or no
// number), cells below the smallest size a run takes, or cells that are not
// square. Empty when the cells are square and north-up. A dataset without a
// geotransform takes its cell size from the layer record.
std::wstring GeometryProblem(const double gt[6], const std::wstring& path, bool in_metres = true) {
    const std::wstring file = vlm::EscapeControls(path);
    if (IsRotated(gt))
        return vlm::wfmt(L"The map is rotated: its geotransform has the rotation terms %s and %s, and Velmora reads "
                         L"north-up maps only. Make it north-up with nearest-neighbour resampling, so that no new "
                         L"classes appear (gdalwarp -r near <file> <north-up file>.tif): %s",
                         vlm::FromUtf8(CPLSPrintf("%.15g", gt[2])), vlm::FromUtf8(CPLSPrintf("%.15g", gt[4])), file);
    if (!std::isfinite(gt[1]) || !std::isfinite(gt[5]) || !(gt[1] > 0.0) || gt[5] == 0.0)
        return vlm::wfmt(L"The map declares no cell size: its geotransform gives cells of %s by %s. %s: %s",
                         vlm::FromUtf8(CPLSPrintf("%.15g", gt[1])), vlm::FromUtf8(CPLSPrintf("%.15g", gt[5])),
                         kGiveCellSize, file);
    if (!CIODrv_GDAL::IsSquareCell(gt[1], gt[5], 1000.0))
        return L"Velmora cannot process landscapes with non-square cells. " +
               vlm::wfmt(L"The cells of the map are %s by %s: %s", vlm::FromUtf8(CPLSPrintf("%.15g", std::fabs(gt[1]))),
                         vlm::FromUtf8(CPLSPrintf("%.15g", std::fabs(gt[5]))), file);
    // Cells in another unit are told by the units refusal, which says how to make them metres.
    if (in_metres && gt[1] < vlm::kSmallestCellSize)
        return vlm::wfmt(L"The map's cell size is too small: its geotransform gives cells of %s, and a run takes "
                         L"cells of at least %s metres. %s: %s",
                         vlm::FromUtf8(CPLSPrintf("%.15g", gt[1])),
                         vlm::FromUtf8(CPLSPrintf("%g", vlm::kSmallestCellSize)), kGiveCellSize, file);
    return std::wstring();
}

// The same for a dataset; the cells of a map not in metres (or whose numbers
// look like degrees) are left to the units refusal.
std::wstring GeometryProblem(GDALDatasetH ds, const std::wstring& path) {
    double gt[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (GDALGetGeoTransform(ds, gt) != CE_None) return std::wstring();
    return GeometryProblem(gt, path, UnitsProblem(ds, path, false).empty());
}

// Layers are local files: GDAL's network file systems are shut for the whole
// process, so that no name, and no file that names another, makes it send a
// request. Set once, before any driver reads a file.
void ShutNetworkAccess() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The network file systems open only this one name, which no name reaching GDAL can be.
        CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_FILENAME", "/vsicurl/no-network-access");
        CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", ".no-network-access");
        CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
        // Siblings of a file are looked for one by one, never by listing a folder.
        CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "TRUE");
    });
}

// GDAL keeps, for each thread that read through a virtual dataset (as every
// save does), a guard of such reads, to the thread's end. A layer's step
// makes it at once, low in the heap: made by the layer's first save, halfway
// through its analysis, it would keep the heap from shrinking below it when
// the layer is run again on one thread.
std::atomic<bool> g_VirtualDriverReady{false};

void ReadThroughVirtualDataset() {
    if (!g_VirtualDriverReady.load()) return;  // no raster library set up: nothing to read with
    const QuietGDALErrors quiet;
    DatasetHandle vrt(VRTCreate(1, 1));
    if (!vrt || GDALAddBand(vrt.get(), GDT_Byte, nullptr) != CE_None) return;
    unsigned char cell = 0;
    if (GDALRasterIO(GDALGetRasterBand(vrt.get(), 1), GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Byte, 0, 0) != CE_None)
        CPLErrorReset();
}

const vlm::CThreadKeep kKeptReadGuard(nullptr, &ReadThroughVirtualDataset);

// GDAL keeps, for each thread that set a setting of its own (a GeoTIFF's
// copy does, for the copy's length), the list of them, to the thread's end;
// a setting taken away leaves its room in the list. A layer's step makes it
// at once, with room for a few at a time, so that no save makes it, or grows
// it, high in the heap.
void MakeThreadSettingsList() {
    if (!g_VirtualDriverReady.load()) return;
    static const char* const kKeys[] = {"VLM_THREAD_SETTING_1", "VLM_THREAD_SETTING_2", "VLM_THREAD_SETTING_3",
                                        "VLM_THREAD_SETTING_4"};
    for (const char* key : kKeys) CPLSetThreadLocalConfigOption(key, "1");
    for (const char* key : kKeys) CPLSetThreadLocalConfigOption(key, nullptr);
}

const vlm::CThreadKeep kKeptSettingsList(nullptr, &MakeThreadSettingsList);

}  // namespace

CIODrv_GDAL::CIODrv_GDAL() {
    dbg_Checkpoint(301);
    ShutNetworkAccess();
    // Every format in GDAL's own order first: a file is then named as GDAL's
    // own open names it, whichever of the formats below would also take it.
    RegisterFormatsToIdentify();
    GDALRegister_GTiff();
    // Every save builds a virtual dataset; the first one would register the
    // virtual driver and its pixel functions, which is not safe while several
    // threads save at once (the moving window writes its rasters in parallel).
    GDALRegister_VRT();
    g_VirtualDriverReady = true;
    m_GDALDriverName = "GTiff";
}

bool CIODrv_GDAL::IsDataTypeValid(int32_t data_type) const {
    return data_type == dtcUnspecified || data_type == dtcINT32 || data_type == dtcFLT32;
}

bool CIODrv_GDAL::CanLoadDataType(int32_t data_type) const { return data_type == dtcINT32 || data_type == dtcFLT32; }

bool CIODrv_GDAL::CanSaveDataType(int32_t data_type) const { return data_type == dtcINT32 || data_type == dtcFLT32; }

bool CIODrv_GDAL::IsSquareCell(double width, double height, double divisor) {
    return std::fabs(std::fabs(width) - std::fabs(height)) < std::fabs(width / divisor);
}

namespace {

// Why a name may not be read as a layer's file, as the layer's messages.
vlm::MessageList NameMessages(const std::wstring& path, LibraryNameKind kind, const std::wstring& reason) {
    vlm::MessageList messages;
    if (kind == LibraryNameKind::kMissing)
        vlm::AddMessage(messages, vlm::lmtError, vlm::wfmt(L"File does not exist: %s", vlm::EscapeControls(path)),
                        true);
    else if (kind != LibraryNameKind::kPlainFile)
        vlm::AddMessage(messages, vlm::lmtError, vlm::FileNotReadText(path, reason), true);
    return messages;
}

}  // namespace

vlm::MessageList CIODrv_GDAL::ValidateLayerInfo(const spLayerInfoINT32& info) {
    const std::wstring& path = info->get_NameExternal();
    // A name GDAL would take for something else never reaches it; a named
    // pipe or a device would hold the library's reader up or never end, and a
    // folder is no raster of these formats.
    const LibraryNameCheck check = CheckLibraryName(path);
    return NameMessages(path, check.kind, check.reason);
}

std::wstring CIODrv_GDAL::PickOutputFile(std::shared_ptr<vlm::IUI> ui) {
    dbg_Checkpoint(303);
    if (!ui) return std::wstring();
    return ui->SelectFile(get_DialogTitle(), std::wstring(), std::wstring(), get_DialogFilter(),
                          get_DialogCancelText(), kOpenFileStyle);
}

spLayerInfoINT32 CIODrv_GDAL::PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) {
    dbg_Checkpoint(304);
    const std::wstring path = PickOutputFile(ui);
    if (path.empty() || !info) return info;
    info->set_NameExternal(path);
    info->set_FilePath(path);
    const vlm::MessageList messages = ValidateLayerInfo(info);
    if (!messages.empty()) {
        if (ui) ui->ShowMessage(L"Layer cannot be opened, see log window for more info. ", L"ERROR", 0);
        vlm::FlushMessages(messages);
    } else {
        CompleteLayerInfo(info);
    }
    return info;
}

spLayerInfoINT32 CIODrv_GDAL::CompleteLayerInfo(spLayerInfoINT32 info) {
    dbg_Checkpoint(310);
    if (!info) return info;
    info->set_FileExtension(get_Extension());

    QuietGDALErrors quiet;
    const std::wstring path = info->get_NameExternal();
    // Nothing but an existing regular file reaches GDAL; the opening that
    // finds it is the one read.
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    if (ds.kind == LibraryNameKind::kMissing) {
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"File does not exist: %s", vlm::EscapeControls(path)));
        return info;
    }
    if (ds.kind != LibraryNameKind::kPlainFile) {
        // The reason alone, once: it names the file.
        vlm::LogAdd(vlm::lmtError, vlm::FileNotReadText(path, ds.refusal));
        return info;
    }
    if (!ds) {
        if (!ds.refusal.empty()) {
            vlm::LogAdd(vlm::lmtError, RefusalLine(ds, path));
        } else if (!LogOtherFormat(path, m_GDALDriverName)) {
            const std::wstring text = LastGDALError(ds);
            vlm::LogAdd(vlm::lmtError, text.empty() ? L"Cannot open file: " + path : text);
        }
        return info;
    }
    double gt[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (GDALGetGeoTransform(ds.get(), gt) == CE_None) {
        const std::wstring geometry = GeometryProblem(ds.get(), path);
        if (!geometry.empty()) {
            vlm::LogAdd(vlm::lmtError, geometry);
            return info;
        }
        info->set_CellSize(gt[1]);
    }
    const int32_t rows = GDALGetRasterYSize(ds.get());
    const int32_t cols = GDALGetRasterXSize(ds.get());
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_BandCount(GDALGetRasterCount(ds.get()));

    const double cell_size = info->get_CellSize();
    info->set_XLL(gt[0]);
    info->set_XUR(gt[0] + cols * cell_size);
    // Origin y and the opposite edge; the lower of the two is the lower-left y.
    const double y_origin = gt[3];
    const double y_other = gt[3] + rows * gt[5];
    info->set_YLL(std::min(y_origin, y_other));
    info->set_YUR(std::max(y_origin, y_other));

    if (GDALGetRasterCount(ds.get()) < 1) {
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"The dataset holds no raster band: %s", vlm::EscapeControls(path)));
        return info;
    }
    // The no-data value of the band the layer reads, as the loader takes it
    // (band 1 where the record names none the map holds).
    const int band_no =
        info->get_Band() >= 1 && info->get_Band() <= GDALGetRasterCount(ds.get()) ? info->get_Band() : 1;
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), band_no);
    int has_nodata = 0;
    const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
    if (has_nodata) {
        const double whole = std::trunc(nodata);
        if (std::isnan(nodata) || whole != nodata || whole < -2147483648.0 || whole > 2147483647.0) {
            // The loader reads the cells that hold it as no-data. The layer's
            // own value must match no other cell: 0, or any class, would make
            // that class no-data too (a fraction cut to its whole part would
            // take the class of that part, which GDAL reads as a class).
            info->set_NoDataValue(kNoCellNoData);
            vlm::LogAdd(vlm::lmtWarning,
                        vlm::wfmt(L"The no-data value %s of the dataset is not a 32-bit integer: cells that hold it "
                                  L"are read as no-data, and the layer takes the no-data value %d, which no cell "
                                  L"holds: %s",
                                  vlm::FromUtf8(NoDataValueText(band, nodata)), kNoCellNoData,
                                  vlm::EscapeControls(path)));
        } else {
            info->set_NoDataValue(static_cast<int32_t>(whole));
        }
    }
    // A map not in metres is refused by the model's consistency check, once;
    // the record is filled all the same. Without a coordinate system only a
    // band unit of "m" speaks of metres; any other unit text describes the
    // cell values (heights in feet, class labels), not the coordinates.
    // A map whose numbers look like degrees is told so by the check instead.
    if (!HasCoordinateSystem(ds.get()) && !LooksLikeDegrees(ds.get(), gt)) {
        const char* unit = GDALGetRasterUnitType(band);
        if (!unit || std::string(unit) != "m") vlm::LogAdd(vlm::lmtWarning, L"Units not specified, meters assumed.");
    }
    return info;
}

std::wstring CIODrv_GDAL::GeometryRefusal(const std::wstring& path) const {
    QuietGDALErrors quiet;
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    return ds ? GeometryProblem(ds.get(), path) : RefusalLine(ds, path);
}

std::wstring CIODrv_GDAL::UnitsRefusal(const std::wstring& path, std::optional<int32_t> background,
                                      std::optional<int32_t> nodata) const {
    QuietGDALErrors quiet;
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    return ds ? UnitsProblem(ds.get(), path, true, background, nodata) : RefusalLine(ds, path);
}

bool CIODrv_GDAL::NotInMetres(const std::wstring& path) const {
    QuietGDALErrors quiet;
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    return ds && !UnitsProblem(ds.get(), path, false).empty();
}

std::wstring CIODrv_GDAL::CellSizeRefusal(const LayerInfoINT32& record) const {
    const std::wstring& path = record.get_NameExternal();
    if (vlm::IsValidLayerGeometry(record.get_RowCount(), record.get_ColCount(), record.get_CellSize()))
        return std::wstring();
    QuietGDALErrors quiet;
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    double gt[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (!ds) return ds.refusal.empty() ? L"Cannot open file: " + vlm::EscapeControls(path) : RefusalLine(ds, path);
    const bool georeferenced = GDALGetGeoTransform(ds.get(), gt) == CE_None;
    if (georeferenced) {
        // Cells the file states: what is wrong with them, or the record's own size.
        const std::wstring geometry = GeometryProblem(ds.get(), path);
        if (!geometry.empty()) return geometry;
        // Cells in another unit than metres, a fraction of a degree, are told
        // by the units refusal, which is asked after the layer's no-data value.
        if (record.get_RowCount() > 0 && record.get_ColCount() > 0 && record.get_CellSize() > 0.0 &&
            !UnitsProblem(ds.get(), path, false).empty())
            return std::wstring();
    } else if (record.get_RowCount() > 0 && record.get_ColCount() > 0) {
        return vlm::wfmt(L"The map declares no cell size: it has no geotransform, and the data type \"%s\" takes "
                         L"the cell size from the file. Give the size of its cells in metres in field 2 of the "
                         L"layer's batch line, or give the map a geotransform with GDAL (gdal_translate -a_ullr "
                         L"<left> <top> <right> <bottom> <file> <new file>.tif, the corners in metres): %s",
                         get_Caption(), vlm::EscapeControls(path));
    }
    if (record.get_RowCount() > 0 && record.get_ColCount() > 0 && record.get_CellSize() > 0.0)
        return vlm::wfmt(L"The layer's cell size is too small: %s, and a run takes cells of at least %s metres: %s",
                         vlm::FromUtf8(CPLSPrintf("%.15g", record.get_CellSize())),
                         vlm::FromUtf8(CPLSPrintf("%g", vlm::kSmallestCellSize)), vlm::EscapeControls(path));
    // The map opens and states its size; the layer's record holds none (a
    // model row saved before the map was read), and the run reads the
    // record's size, not the file's.
    const std::wstring cells =
        georeferenced ? vlm::wfmt(L" and cells of %s", vlm::FromUtf8(CPLSPrintf("%.15g", gt[1]))) : std::wstring();
    return vlm::wfmt(L"Invalid row count, column count or cell size for layer %s (rows %d, columns %d, cell size "
                     L"%s): the layer holds no whole size of its own (rows and columns of at least 1, cells of at least "
                     L"%s), while the map states %d rows, %d columns%s; add the map to the model again (or name it "
                     L"in a batch file, with x for its size) so that its size is read from it.",
                     vlm::EscapeControls(path), record.get_RowCount(), record.get_ColCount(),
                     vlm::FromUtf8(CPLSPrintf("%.15g", record.get_CellSize())),
                     vlm::FromUtf8(CPLSPrintf("%g", vlm::kSmallestCellSize)), GDALGetRasterYSize(ds.get()),
                     GDALGetRasterXSize(ds.get()), cells);
}

spLayerINT32 CIODrv_GDAL::LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> /*session*/) {
    dbg_Checkpoint(305);
    if (!info) return spLayerINT32();
    QuietGDALErrors quiet;
    const std::wstring path = info->get_NameExternal();
    // The opening that finds the name a file to read is the one read.
    OpenDataset ds = OpenReadOnly(path, m_GDALDriverName);
    const vlm::MessageList messages = NameMessages(path, ds.kind, ds.refusal);
    if (!messages.empty()) {
        vlm::FlushMessages(messages);
        return spLayerINT32();
    }
    // The record's cell size (the dataset's, or the one a batch line or model
    // gave) must be a number; -1 stands for "not set".
    const double cell_size = info->get_CellSize();
    if (!std::isfinite(cell_size) || (cell_size < 0.0 && cell_size != vlm::LAYER_INFO_UNSET_DOUBLE)) {
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"Invalid cell size: %.3f", cell_size));
        return spLayerINT32();
    }
    if (!ds && !ds.refusal.empty()) {
        // Not the file the check saw, or not a file to hand GDAL: the layer is refused, naming it.
        vlm::LogAdd(vlm::lmtError, RefusalLine(ds, path));
        return spLayerINT32();
    }
    if (!ds) {
        const std::wstring gdal_text = LastGDALError(ds);
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"Cannot open file: %s", vlm::EscapeControls(path)));
        if (!LogOtherFormat(path, m_GDALDriverName) && !gdal_text.empty()) vlm::LogAdd(vlm::lmtError, gdal_text);
        return spLayerINT32();
    }
    // A batch line or a model gives the cell size itself; the cells must
    // still be square and north-up for it to be their size.
    const std::wstring geometry = GeometryProblem(ds.get(), path);
    if (!geometry.empty()) {
        vlm::LogAdd(vlm::lmtError, geometry);
        return spLayerINT32();
    }
    const std::wstring units = UnitsProblem(ds.get(), path, true, info->get_BackgroundValue(), info->get_NoDataValue(),
                                            nullptr, info->get_Band());
    if (!units.empty()) {
        vlm::LogAdd(vlm::lmtError, units);
        return spLayerINT32();
    }
    const int32_t band_no = info->get_Band();
    if (band_no < 1 || band_no > GDALGetRasterCount(ds.get())) {
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"Band %d not found in file: %s", band_no, vlm::EscapeControls(path)));
        return spLayerINT32();
    }
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), band_no);
    if (!band) {
        vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"Band %d not found in file: %s", band_no, vlm::EscapeControls(path)));
        return spLayerINT32();
    }

    // The record must fit the dataset before anything is read.
    const int32_t rows = info->get_RowCount();
    const int32_t cols = info->get_ColCount();
    const int32_t ds_rows = GDALGetRasterYSize(ds.get());
    const int32_t ds_cols = GDALGetRasterXSize(ds.get());
    // The areas the metrics start from must be numbers (a cell size of 1e308 gives none).
    const double cell = info->get_CellSize();
    if (cell > 0.0 && !std::isfinite(cell * cell * static_cast<double>(std::max(rows, 1)) * std::max(cols, 1))) {
        vlm::LogAdd(vlm::lmtError,
                    vlm::wfmt(L"The cell size %g gives a cell or landscape area that is not a finite number: %s", cell,
                              vlm::EscapeControls(path)));
        return spLayerINT32();
    }
    if (rows < 1 || cols < 1 || rows > ds_rows || cols > ds_cols) {
        vlm::LogAdd(vlm::lmtError,
                    vlm::wfmt(L"Size mismatch, expecting %d rows and %d columns, the dataset holds %d rows and %d "
                              L"columns: %s",
                              rows, cols, ds_rows, ds_cols, vlm::EscapeControls(path)));
        return spLayerINT32();
    }

    const char* pixel_type = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    RowReader reader;
    reader.cols = cols;
    reader.signed_bytes = pixel_type != nullptr && std::string(pixel_type) == "SIGNEDBYTE";
    // Cells of a floating-point band that hold no number (NaN, +inf, -inf)
    // would convert to arbitrary classes: they are read as no-data instead.
    const GDALDataType band_type = GDALGetRasterDataType(band);
    reader.float_band = band_type == GDT_Float32 || band_type == GDT_Float64 || band_type == GDT_CFloat32 ||
                        band_type == GDT_CFloat64;
    reader.wide_band = reader.float_band || band_type == GDT_UInt32 || band_type == GDT_CInt32 ||
                       GDALGetDataTypeSizeBytes(band_type) > 4;
    int block_cols = 0;
    int block_rows = 0;
    GDALGetBlockSize(band, &block_cols, &block_rows);
    reader.block_rows = std::max(block_rows, 1);
    reader.block_columns = (ds_cols + std::max(block_cols, 1) - 1) / std::max(block_cols, 1);
    reader.nodata = info->get_NoDataValue();
    int has_nodata = 0;
    const double band_nodata = GDALGetRasterNoDataValue(band, &has_nodata);
    if (has_nodata && reader.wide_band &&
        (std::isnan(band_nodata) || !FitsInt32(std::trunc(band_nodata)) || std::trunc(band_nodata) != band_nodata))
        reader.wide_nodata = band_nodata;
    reader.count_nodata = !has_nodata;

    spLayerINT32 layer = vlm::create_Layer_INT32MEM(info);
    if (!layer) {
        vlm::LogAdd(vlm::lmtError, L"Cannot allocate memory for the input dataset.");
        return spLayerINT32();
    }
    reader.layer = layer.get();
    reader.first_row = layer->get_RowBgn();

    // A GeoTIFF is read in bands of whole blocks of rows, each through a
    // dataset of its own; other formats, and small rasters, row by row here.
    std::vector<RowBand> bands = PlanBands(ds.get(), band, rows, cols);
    RowsRead read;
    if (bands.size() < 2) {
        read = ReadRows(band, reader, 0, rows, nullptr);
    } else {
        std::vector<RowsRead> parts(bands.size());
        std::atomic<int32_t> first_failed{rows};
        vlm::ParallelBlocks(bands.size(), 1, [&](size_t bgn, size_t end) {
            QuietGDALErrors quiet_here;  // the library's error state is the thread's own
            for (size_t k = bgn; k < end; ++k) {
                OpenDataset own = OpenReadOnly(path, m_GDALDriverName);
                GDALRasterBandH own_band = own ? GDALGetRasterBand(own.get(), band_no) : nullptr;
                if (!own_band || GDALGetRasterYSize(own.get()) != ds_rows ||
                    GDALGetRasterXSize(own.get()) != ds_cols) {
                    parts[k].failed_row = bands[k].bgn;
                    parts[k].gdal_text = own.refusal.empty() ? LastGDALError(own) : RefusalLine(own, path);
                    continue;
                }
                parts[k] = ReadRows(own_band, reader, bands[k].bgn, bands[k].end, &first_failed);
                parts[k].gdal_text = own.file->Shown(parts[k].gdal_text);
            }
        });
        // The first row that failed is the one the row-by-row read stops at.
        for (RowsRead& part : parts) {
            if (read.failed_row < 0 && part.failed_row >= 0) {
                read.failed_row = part.failed_row;
                read.gdal_text = std::move(part.gdal_text);
            }
            read.not_finite += part.not_finite;
            read.out_of_range += part.out_of_range;
            read.fractional += part.fractional;
            read.undeclared += part.undeclared;
            read.undeclared_twin += part.undeclared_twin;
        }
    }
    if (read.failed_row >= 0) {
        vlm::LogAdd(vlm::lmtError,
                    vlm::wfmt(L"Cannot read row %d of file: %s", read.failed_row, vlm::EscapeControls(path)));
        if (!read.gdal_text.empty()) vlm::LogAdd(vlm::lmtError, ds.file->Shown(read.gdal_text));
        return spLayerINT32();
    }
    if (auto* store = dynamic_cast<vlm::CLayer_INT32MEM*>(layer.get())) {
        store->IndexRows(reader.first_row, reader.first_row + rows);
    } else {
        for (int32_t y = 0; y < rows; ++y)
            layer->PutRow(reader.first_row + y, layer->get_CellPtr(reader.first_row + y, layer->get_ColBgn()));
    }
    // Said also where no cell holds the value: a map whose outside holds
    // another value (255 sea) then learns that it is read as a class.
    if (reader.count_nodata) {
        const int32_t nodata = info->get_NoDataValue();
        std::wstring said;
        if (read.undeclared > 0 || read.undeclared_twin > 0) {
            const auto counted = [](int64_t n) { return vlm::wfmt(n == 1 ? L"%d cell" : L"%d cells", n); };
            std::wstring cells;
            if (read.undeclared > 0) cells = vlm::wfmt(L"%s of value %d", counted(read.undeclared), nodata);
            if (read.undeclared_twin > 0)
                cells += vlm::wfmt(L"%s%s of value %lld", cells.empty() ? L"" : L" and its ",
                                   counted(read.undeclared_twin), -static_cast<long long>(nodata));
            const bool one = read.undeclared + read.undeclared_twin == 1;
            said = vlm::wfmt(L"its %s %s read as no-data", cells, one ? L"is" : L"are");
        } else {
            said = nodata == 0 || nodata == kNoCellNoData
                       ? vlm::wfmt(L"no cell of value %d is read as no-data", nodata)
                       : vlm::wfmt(L"no cell of value %d or %lld is read as no-data", nodata,
                                   -static_cast<long long>(nodata));
        }
        vlm::LogAdd(vlm::lmtWarning, vlm::wfmt(L"The file declares no no-data value; %s: %s", said,
                                               vlm::EscapeControls(path)));
    }
    if (read.not_finite > 0)
        vlm::LogAdd(vlm::lmtWarning, vlm::wfmt(L"%d cells of the dataset hold no number (NaN or infinity) and were "
                                               L"read as no-data: %s",
                                               read.not_finite, vlm::EscapeControls(path)));
    if (read.out_of_range > 0)
        vlm::LogAdd(vlm::lmtWarning, vlm::wfmt(L"%d cells of the dataset hold a value no 32-bit integer can hold "
                                               L"and were read as no-data: %s",
                                               read.out_of_range, vlm::EscapeControls(path)));
    if (read.fractional > 0)
        vlm::LogAdd(vlm::lmtWarning, vlm::wfmt(L"%d cells of the dataset hold a value with a fraction and were "
                                               L"rounded to the nearest whole class: %s",
                                               read.fractional, vlm::EscapeControls(path)));
    return layer;
}

namespace {

// The layer's values as the file's data type.
template <typename Value>
struct BlockTraits;
template <>
struct BlockTraits<int32_t> {
    static constexpr GDALDataType type = GDT_Int32;
};
template <>
struct BlockTraits<float> {
    static constexpr GDALDataType type = GDT_Float32;
};

// A GeoTIFF made with GDAL's own writer and its strips written straight from
// the layer's rows: the file a copy of the virtual dataset gives, byte for
// byte (the georeference and the no-data value go in before the first strip,
// as the copy puts them), without the copy's passes through its block cache.
// False, with GDAL's text logged and no file left, when the file cannot be
// made or written or the save is abandoned.
template <typename Layer, typename Value>
bool WriteGTiffByBlocks(GDALDriverH driver, const std::string& name, const Layer& layer, GDALDataset* source,
                        std::optional<double> nodata, char** options, const std::wstring& destination) {
    const int32_t cols = layer.get_ColEnd() - layer.get_ColBgn();
    const int32_t rows = layer.get_RowEnd() - layer.get_RowBgn();
    CPLErrorReset();
    DatasetHandle out(GDALCreate(driver, name.c_str(), cols, rows, 1, BlockTraits<Value>::type, options));
    if (!out) {
        LogGDALError(L"Cannot create file: " + destination);
        return false;
    }
    const auto fail = [&](const std::wstring& fallback) {
        LogGDALError(fallback);
        out.reset();
        GDALDeleteDataset(driver, name.c_str());
        return false;
    };
    GDALDataset* dataset = GDALDataset::FromHandle(out.get());
    const char* projection = source->GetProjectionRef();
    double gt[6];
    bool fine = true;
    if (source->GetGeoTransform(gt) == CE_None) fine = dataset->SetGeoTransform(gt) == CE_None;
    if (fine && projection && *projection) fine = dataset->SetProjection(projection) == CE_None;
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (fine && nodata) fine = band->SetNoDataValue(*nodata) == CE_None;
    int block_cols = 0;
    int block_rows = 0;
    band->GetBlockSize(&block_cols, &block_rows);
    if (!fine || block_cols != cols || block_rows < 1) return fail(L"Cannot create output band.");
    std::vector<Value> block(static_cast<size_t>(cols) * static_cast<size_t>(block_rows));
    for (int32_t first = 0, index = 0; first < rows; first += block_rows, ++index) {
        if (CSaveOnThread::IsAbandoned()) {
            CPLErrorReset();
            return fail(L"Cannot create file: " + destination);
        }
        try {
            for (int32_t r = first; r < std::min(rows, first + block_rows); ++r)
                layer.GetRow(layer.get_RowBgn() + r, block.data() + static_cast<size_t>(r - first) * cols);
        } catch (...) {
            CPLErrorReset();
            return fail(L"Cannot create file: " + destination);
        }
        if (band->WriteBlock(0, index, block.data()) != CE_None) return fail(L"Cannot create file: " + destination);
    }
    CPLErrorReset();
    GDALFlushCache(out.get());
    if (CPLGetLastErrorType() >= CE_Failure) return fail(L"Cannot create file: " + destination);
    out.reset();  // closes the file
    if (CPLGetLastErrorType() >= CE_Failure) {
        LogGDALError(L"Cannot create file: " + destination);
        return false;
    }
    return true;
}

// Whether WriteGTiffByBlocks makes the file a copy makes. Not with RPC or
// geolocation metadata, which a copy writes in its own way, nor with a no-data
// text of four characters or more: a copy stores that text ahead of the
// georeference, a file made by GDAL behind it (a shorter one sits in its
// directory entry, where the order is the tags').
bool WritesAsCopy(GDALDataset* source, std::optional<double> nodata) {
    for (const char* domain : {"RPC", "GEOLOCATION"})
        if (source->GetMetadata(domain)) return false;
    return !nodata || (*nodata == std::floor(*nodata) && *nodata >= -99.0 && *nodata <= 999.0);
}

}  // namespace

std::wstring CIODrv_GDAL::WrittenName(const std::wstring& name) const {
    return EndsWith(name, get_Extension()) ? name : name + get_Extension();
}

template <typename LayerPtr>
bool CIODrv_GDAL::SaveLayer(const LayerPtr& layer, const std::wstring& path, bool is_float,
                            std::optional<double> nodata) {
    if (!layer) return false;
    const auto& info = layer->get_LayerInfo();
    const std::wstring named = path.empty() ? info.get_NameExternal() : path;
    if (named.empty()) return false;
    const std::wstring destination = WrittenName(named);
    if (!LibraryTargetProblem(destination).empty()) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create file: " + destination);
        return false;
    }

    QuietGDALErrors quiet;
    OpenDataset source = OpenGeoreferenceSource(info.get_FilePath(), info.get_DriverID());
    if (!source) {
        const std::wstring text = source.refusal.empty() ? LastGDALError(source) : RefusalLine(source, info.get_FilePath());
        vlm::LogAdd(vlm::lmtError, text.empty() ? L"Cannot open file: " + info.get_FilePath() : text);
        return false;
    }
    // A float raster (a moving-window output) declares its fill value, so that
    // GIS programs do not take it for data; other rasters only when asked.
    if (!nodata && is_float) nodata = static_cast<double>(info.get_NoDataValue());
    StringList options(CSLSetNameValue(nullptr, "COMPRESS", "LZW"));
    // The GeoTIFF writer compresses its blocks on its own threads when asked,
    // and writes them in order: the same file.
    const int32_t threads = CSaveOnThread::get_Threads();
    if (threads > 1 && m_GDALDriverName == "GTiff")
        options.reset(CSLSetNameValue(options.release(), "NUM_THREADS", std::to_string(threads).c_str()));
    GDALDriverH driver = GDALGetDriverByName(m_GDALDriverName.c_str());
    if (!driver) {
        vlm::LogAdd(vlm::lmtError,
                    vlm::wfmt(L"GDAL format driver not found: %s", vlm::FromUtf8(m_GDALDriverName)));
        return false;
    }
    GDALDataset* source_dataset = GDALDataset::FromHandle(source.get());
    if (m_GDALDriverName == "GTiff" && WritesAsCopy(source_dataset, nodata) &&
        info.get_ColCount() == layer->get_ColEnd() - layer->get_ColBgn() &&
        info.get_RowCount() == layer->get_RowEnd() - layer->get_RowBgn()) {
        using Value = std::conditional_t<std::is_same_v<typename LayerPtr::element_type, vlm::ILayer_FLT32>, float,
                                         int32_t>;
        return WriteGTiffByBlocks<typename LayerPtr::element_type, Value>(
            driver, LibraryName(destination), *layer, source_dataset, nodata, options.get(), destination);
    }

    DatasetHandle vrt(VRTCreate(info.get_ColCount(), info.get_RowCount()));
    if (!vrt) {
        LogGDALError(L"Cannot create output band.");
        return false;
    }
    CopyDatasetInfo(GDALDataset::FromHandle(vrt.get()), source_dataset);
    if (GDALAddBand(vrt.get(), is_float ? GDT_Float32 : GDT_Int32, nullptr) != CE_None) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create output band.");
        return false;
    }
    VRTSourcedRasterBandH band = static_cast<VRTSourcedRasterBandH>(GDALGetRasterBand(vrt.get(), 1));
    VRTImageReadFunc func = is_float ? &CIODrv_GDAL::PixelSourceFLT32 : &CIODrv_GDAL::PixelSourceINT32;
    VRTAddFuncSource(band, func, layer.get(), static_cast<double>(info.get_NoDataValue()));
    if (nodata && GDALSetRasterNoDataValue(band, *nodata) != CE_None) {
        LogGDALError(L"Cannot create output band.");
        return false;
    }
    const PCRasterCalls library(m_GDALDriverName == "PCRaster");
    CPLErrorReset();
    DatasetHandle copy(GDALCreateCopy(driver, LibraryName(destination).c_str(), vrt.get(), TRUE,
                                      options.get(), UnlessAbandoned, nullptr));
    if (!copy) {
        LogGDALError(L"Cannot create file: " + destination);
        return false;
    }
    CPLErrorReset();
    GDALFlushCache(copy.get());
    copy.reset();  // closes the file
    if (CPLGetLastErrorType() >= CE_Failure) {
        LogGDALError(L"Cannot create file: " + destination);
        return false;
    }
    return true;
}

bool CIODrv_GDAL::SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t /*data_type*/) {
    dbg_Checkpoint(308);
    return SaveLayer(layer, path, false);
}

bool CIODrv_GDAL::SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t /*data_type*/) {
    dbg_Checkpoint(309);
    return SaveLayer(layer, path, true);
}

bool CIODrv_GDAL::SaveLayerINT32DeclaringNoData(spLayerINT32 layer, const std::wstring& path, double nodata) {
    dbg_Checkpoint(308);
    return SaveLayer(layer, path, false, nodata);
}

bool CIODrv_GDAL::SaveLayerFLT32DeclaringNoData(spLayerFLT32 layer, const std::wstring& path, double nodata) {
    dbg_Checkpoint(309);
    return SaveLayer(layer, path, true, nodata);
}

bool CIODrv_GDAL::SaveLayerINT32ToInfoPath(spLayerINT32 layer, int32_t data_type) {
    return SaveLayerINT32(layer, std::wstring(), data_type);
}

bool CIODrv_GDAL::SaveLayerFLT32ToInfoPath(spLayerFLT32 layer, int32_t data_type) {
    return SaveLayerFLT32(layer, std::wstring(), data_type);
}

CPLErr CIODrv_GDAL::PixelSourceINT32(void* layer, int x_off, int y_off, int x_size, int y_size, void* dest) {
    dbg_Checkpoint(306);
    return PixelSource<vlm::ILayer_INT32, int32_t>(layer, x_off, y_off, x_size, y_size, dest);
}

CPLErr CIODrv_GDAL::PixelSourceFLT32(void* layer, int x_off, int y_off, int x_size, int y_size, void* dest) {
    dbg_Checkpoint(307);
    return PixelSource<vlm::ILayer_FLT32, float>(layer, x_off, y_off, x_size, y_size, dest);
}

void CIODrv_GDAL::CopyDatasetInfo(GDALDataset* vrt, GDALDataset* source) {
    dbg_Checkpoint(311);
    if (!vrt || !source) return;
    const char* projection = source->GetProjectionRef();
    if (projection && *projection) vrt->SetProjection(projection);
    double gt[6];
    if (source->GetGeoTransform(gt) == CE_None) vrt->SetGeoTransform(gt);
    if (const char* interleave = source->GetMetadataItem("INTERLEAVE", "IMAGE_STRUCTURE"))
        vrt->SetMetadataItem("INTERLEAVE", interleave, "IMAGE_STRUCTURE");
    for (const char* domain : {"RPC", "GEOLOCATION"}) {
        if (char** md = source->GetMetadata(domain)) vrt->SetMetadata(md, domain);
    }
}

spLayerInfoINT32 CIODrv_GDAL::NewLayerInfoINT32() {
    auto info = vlm::create_LayerInfo_INT32(get_ID(), get_Caption(), vlm::LAYER_INFO_LIB_BUILTIN);
    info->set_FileExtension(get_Extension());
    info->set_DriverLib(kLibraryGDAL);
    return info;
}

spLayerInfoFLT32 CIODrv_GDAL::NewLayerInfoFLT32() {
    auto info = vlm::create_LayerInfo_FLT32(get_ID(), get_Caption(), vlm::LAYER_INFO_LIB_BUILTIN);
    info->set_FileExtension(get_Extension());
    info->set_DriverLib(kLibraryGDAL);
    return info;
}

spLayerInfoFLT32 CIODrv_GDAL::MakeLayerInfoFLT32From(const LayerInfoINT32& info) {
    return spLayerInfoFLT32(info.clone_FLT32());
}

spLayerInfoFLT32 CIODrv_GDAL::MakeLayerInfoFLT32FromShared(spLayerInfoINT32 info) {
    return MakeLayerInfoFLT32From(*info);
}

namespace {

OpenDataset OpenGeoreferenceSource(const std::wstring& path, const std::wstring& type_id) {
    const spIODrv type = vlm::DriverOfLayerType(type_id);
    const std::string format = type ? GDALFormatOf(*type) : std::string();
    if (!format.empty()) return OpenReadOnly(path, format);
    return OpenWithDrivers(path, kReadFormats);
}

}  // namespace

CIODrv_GDAL_GeoTIFF::CIODrv_GDAL_GeoTIFF() {
    GDALRegister_GTiff();
    m_GDALDriverName = "GTiff";
}

CIODrv_GDAL_BT::CIODrv_GDAL_BT() {
    GDALRegister_BT();
    m_GDALDriverName = "BT";
}

CIODrv_GDAL_EHDR::CIODrv_GDAL_EHDR() {
    GDALRegister_EHdr();
    m_GDALDriverName = "EHdr";
}

CIODrv_GDAL_EIMG::CIODrv_GDAL_EIMG() {
    GDALRegister_HFA();
    m_GDALDriverName = "HFA";
}

CIODrv_GDAL_PCRaster::CIODrv_GDAL_PCRaster() {
    GDALRegister_PCRaster();
    m_GDALDriverName = "PCRaster";
}

CIODrv_GDAL_SagaGIS::CIODrv_GDAL_SagaGIS() {
    GDALRegister_SAGA();
    m_GDALDriverName = "SAGA";
}

namespace {

// The record's band, the file opened into |ds| by the format of the record's
// type; null when the file cannot be read that way or holds no such band.
GDALRasterBandH RecordBand(const IIODrv& chosen, const LayerInfoINT32& record, OpenDataset& ds) {
    const std::string format = GDALFormatOf(chosen);
    if (format.empty()) return nullptr;
    ds = OpenReadOnly(record.get_NameExternal(), format);
    const int band_no = record.get_Band();
    if (!ds || band_no < 1 || band_no > GDALGetRasterCount(ds.get())) return nullptr;
    return GDALGetRasterBand(ds.get(), band_no);
}

}  // namespace

std::wstring QuotedFile(const std::wstring& path) {
    std::wstring quoted = L"'";
    for (const wchar_t c : vlm::EscapeControls(path)) quoted += c == L'\'' ? std::wstring(L"'\\''") : std::wstring(1, c);
    return quoted + L"'";
}

std::wstring CopyOf(const std::wstring& path, const std::wstring& suffix) {
    return QuotedFile(L"<folder of yours>/" + vlm::FromPath(vlm::ToPath(path).stem()) + suffix + L".tif");
}

std::optional<BandCellType> BandCellTypeOf(const IIODrv& chosen, const LayerInfoINT32& record) {
    const QuietGDALErrors quiet;
    OpenDataset ds;
    GDALRasterBandH band = RecordBand(chosen, record, ds);
    if (!band) return std::nullopt;
    return CellTypeOf(GDALGetRasterDataType(band));
}

std::optional<CopyNoData> ChooseCopyNoData(const BandCellType& cells, const std::function<bool(int64_t)>& held) {
    // The smallest absolute value from 1 up that nothing holds.
    int64_t free = 1;
    while (free < INT32_MAX && held(free)) ++free;
    return CopyNoDataFor(cells, free);
}

std::optional<BandFinds> BandFind(const IIODrv& chosen, const LayerInfoINT32& record,
                                  const std::vector<double>& values, bool copy) {
    const QuietGDALErrors quiet;
    OpenDataset ds;
    GDALRasterBandH band = RecordBand(chosen, record, ds);
    if (!band) return std::nullopt;
    BandQuestions asked;
    asked.find = values;
    int has_nodata = 0;
    const double declared = GDALGetRasterNoDataValue(band, &has_nodata);
    if (has_nodata) asked.find.push_back(declared);
    if (asked.find.size() > BandQuestions::kFinds) return std::nullopt;
    asked.held = copy;
    BandScan scan(ds.get(), record.get_Band(), asked);
    {
        const PCRasterCalls library(ds.get());
        if (!scan.Read()) return std::nullopt;
    }
    BandFinds finds;
    for (size_t k = 0; k < values.size(); ++k) finds.held.push_back(scan.Found(k));
    if (has_nodata) finds.declared = scan.Found(values.size());
    if (copy) {
        const std::optional<int64_t> free = scan.FreeValue({}, false);
        if (free) finds.copy = CopyNoDataOf(band, *free);
    }
    return finds;
}

std::optional<CopyNoData> BandCopyNoData(const IIODrv& chosen, const LayerInfoINT32& record) {
    const std::optional<BandFinds> finds = BandFind(chosen, record, {}, true);
    return finds ? finds->copy : std::nullopt;
}

std::wstring UnitsRefusalOfLayer(const IIODrv& chosen, const LayerInfoINT32& record, int32_t nodata, bool landscape,
                                 const std::function<std::wstring(const LayerCells&)>& first) {
    const QuietGDALErrors quiet;
    const std::wstring& path = record.get_NameExternal();
    OpenDataset ds;
    GDALRasterBandH band = RecordBand(chosen, record, ds);
    if (!ds) return RefusalLine(ds, path);
    // The run's words for a band the map does not hold.
    if (!band)
        return vlm::wfmt(L"Band %d not found in file: %s", record.get_Band(), vlm::EscapeControls(path));
    const std::optional<int32_t> background = record.get_BackgroundValue();
    // What the advice needs read, known without a read.
    const ReprojectNoData plan =
        ReprojectNoDataOf(ds.get(), false, background, nodata, nullptr, true, record.get_Band());
    // The negative of the layer's value: where the layer's is negative, its
    // positive twin may be a class the layer would lose; else the advice says
    // of the twin's cells only what the reading met. A value beyond what the
    // cells hold (70000 in a UInt16 band) is no cell's.
    const bool signed_bytes = band && HoldsSignedBytes(band);
    const BandCellType cells_type = CellTypeOf(band ? GDALGetRasterDataType(band) : GDT_Unknown);
    const double twin = -static_cast<double>(nodata);
    const bool twin_held = band && nodata != std::numeric_limits<int32_t>::min() && nodata != 0 &&
                           twin >= (signed_bytes ? -128.0 : cells_type.lowest) &&
                           twin <= (signed_bytes ? 127.0 : cells_type.highest);
    const bool takes_class = landscape && nodata < 0 && twin_held;
    LayerCells cells;
    std::optional<BandScan> scan;
    // A landscape layer's cells are read once whatever the advice needs: the
    // run reads them all, and a block it cannot read, or a map of no-data
    // alone, is refused as the run refuses it, never told to reproject.
    if (landscape || plan.needs_free) {
        BandQuestions asked;
        if (twin_held) asked.count = -nodata;
        asked.layer_nodata = nodata;
        // The values held, for a free value: the advice's, or the one a
        // refusal for the twin's class proposes.
        asked.held = plan.needs_free || takes_class;
        asked.skip = plan.skip;
        asked.every_band = plan.needs_free;
        scan.emplace(ds.get(), record.get_Band(), asked);
        {
            const PCRasterCalls library(ds.get());
            if (!scan->Read())
                return vlm::wfmt(L"Cannot read row %d of file: %s", scan->FailedRow(), vlm::EscapeControls(path));
        }
        cells.read = true;
        cells.inside = scan->Inside();
        if (takes_class) cells.twin = scan->Counted();
        if (cells.twin > 0) {
            // The value the census of the same map in metres would find: the
            // smallest absolute value no cell holds, nor the background, nor
            // the layer's no-data value.
            std::vector<int64_t> also{std::llabs(static_cast<long long>(*background)),
                                      std::llabs(static_cast<long long>(nodata))};
            if (plan.skip && scan->SkipHeld() && std::trunc(*plan.skip) == *plan.skip && FitsInt32(*plan.skip))
                also.push_back(std::llabs(static_cast<long long>(*plan.skip)));
            const std::optional<int64_t> free = scan->FreeValue(also, false);
            if (free) cells.twin_copy = CopyNoDataOf(band, *free);
        }
    }
    const std::wstring said = first(cells);
    if (!said.empty()) return said;
    return UnitsProblem(ds.get(), path, true, background, nodata, scan ? &*scan : nullptr, record.get_Band());
}

bool BandHoldsSignedBytes(const IIODrv& chosen, const LayerInfoINT32& record) {
    const QuietGDALErrors quiet;
    OpenDataset ds;
    GDALRasterBandH band = RecordBand(chosen, record, ds);
    if (!band) return false;
    const char* pixel_type = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    return GDALGetRasterDataType(band) == GDT_Byte && pixel_type != nullptr && std::string(pixel_type) == "SIGNEDBYTE";
}

}  // namespace vlm_io
