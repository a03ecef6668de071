// The one reading of a band's cells a check makes, against a plain count
// of the same cells made here from GDAL's own reading of the whole band, as
// the loader converts them: every band type GDAL writes, blocks cut at the
// map's edges, runs of equal cells and lone ones, reals with fractions,
// cells of no number or beyond 32 bits, and the band's own value.
#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "raster_io/band_scan.h"
#include "support/test_support.h"

namespace {

// One band type to write and read back: signed_bytes adds PIXELTYPE=SIGNEDBYTE to an 8-bit band,
// and declared, when present, is set as the band's no-data value before the cells are written.
struct TypeCase {
    const char* name;
    GDALDataType type;
    bool signed_bytes;
    std::optional<double> declared;
};

// The declared values cover the ends of a type's range (65535, -2147483648), values beyond 32 bits
// (1e10 on int64 and cint32), a fraction (-9999.5), NaN on float64, a plain small value, and no
// declared value at all.
const TypeCase kTypes[] = {
    {"byte", GDT_Byte, false, 0.0},          {"signed bytes", GDT_Byte, true, std::nullopt},
    {"uint16", GDT_UInt16, false, 65535.0},  {"int16", GDT_Int16, false, -12.0},
    {"uint32", GDT_UInt32, false, 4294967295.0}, {"int32", GDT_Int32, false, -2147483648.0},
    {"uint64", GDT_UInt64, false, std::nullopt}, {"int64", GDT_Int64, false, 1e10},
    {"float32", GDT_Float32, false, -9999.5}, {"float64", GDT_Float64, false, std::nan("")},
    {"cint16", GDT_CInt16, false, std::nullopt}, {"cint32", GDT_CInt32, false, 1e10},
    {"cfloat32", GDT_CFloat32, false, std::nullopt}, {"cfloat64", GDT_CFloat64, false, 3.0},
};

// The values the cells take, as far as the type holds them.
const double kValues[] = {12.0, -12.0, 1.0, 2.0, 3.0, 5.0, 7.0, 11.5, 12.4, 12.6, -11.6, 300.0, 70000.0,
                          4294967295.0, 1e10, -1e10, -9999.5, 2147483647.0, -2147483648.0};

// Tells whether v can be stored in the type unchanged. Integer types refuse fractions, and each
// bounded type refuses values outside its range. UInt64 has only a lower bound, and the remaining
// types are left unbounded here. For example, 300 fails for byte, and -12 passes for signed bytes,
// whose range is -128..127.
bool TypeHolds(GDALDataType type, bool signed_bytes, double v) {
    // NaN and the infinities fit only the types that are not integers.
    if (!std::isfinite(v)) return !GDALDataTypeIsInteger(type);
    double lowest = -std::numeric_limits<double>::max(), highest = std::numeric_limits<double>::max();
    switch (type) {
        case GDT_Byte: lowest = signed_bytes ? -128 : 0; highest = signed_bytes ? 127 : 255; break;
        case GDT_UInt16: lowest = 0; highest = 65535; break;
        case GDT_Int16: case GDT_CInt16: lowest = -32768; highest = 32767; break;
        case GDT_UInt32: lowest = 0; highest = 4294967295.0; break;
        case GDT_Int32: case GDT_CInt32: lowest = -2147483648.0; highest = 2147483647.0; break;
        case GDT_UInt64: lowest = 0; break;
        default: break;
    }
    // A fraction is refused before the range test, so 11.5 fails for int16 even though it lies
    // inside -32768..32767.
    if (GDALDataTypeIsInteger(type) && v != std::trunc(v)) return false;
    return v >= lowest && v <= highest;
}

// The plain reading: the whole band at once, each cell as the loader takes it.
struct Plain {
    // The number of kept cells whose 32-bit reading equals the counted value.
    uint64_t counted = 0;
    // Set once any kept cell's absolute value differs from the absolute no-data value.
    bool inside = false;
    // One flag per looked-for value. It is set when any cell, read as a double, equals that value;
    // NaN matches NaN, and cells that the count skips are included.
    std::vector<bool> found;
    // The absolute whole values of the kept cells, from which the test derives the free value.
    std::set<int64_t> held;
};

// Reads the whole band in one call, as doubles and again as GDAL's Int32 conversion. It first
// checks each cell against the looked-for values, then drops the cells that a wide type keeps
// apart, and counts the rest.
Plain PlainCount(GDALDatasetH ds, const TypeCase& t, int32_t value, int32_t nodata, const std::vector<double>& finds) {
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    std::vector<double> reals(static_cast<size_t>(w) * h);
    std::vector<int32_t> wholes(reals.size());
    // Doubles keep fractions, NaN and values beyond 32 bits, which the looked-for values and the
    // skip rule need.
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, w, h, reals.data(), w, h, GDT_Float64, 0, 0), CE_None);
    // The 32-bit whole values come from GDAL's own conversion, and the counted value and the held
    // values are compared against them.
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, w, h, wholes.data(), w, h, GDT_Int32, 0, 0), CE_None);
    // Wide types are those whose cells can fall outside the 32-bit range or hold no number; every
    // type wider than 4 bytes counts as wide through the size check.
    const bool wide = t.type == GDT_UInt32 || t.type == GDT_CInt32 || t.type == GDT_Float32 ||
                      t.type == GDT_Float64 || t.type == GDT_CFloat32 || t.type == GDT_CFloat64 ||
                      GDALGetDataTypeSizeBytes(t.type) > 4;
    // The declared value is kept apart only when it cannot match a 32-bit whole: NaN, a fraction,
    // or a magnitude above 2147483647. So float32's -9999.5, int64's 1e10 and uint32's 4294967295
    // are kept apart, while cfloat64's 3.0 is not.
    const bool apart_declared = t.declared && wide &&
                                (std::isnan(*t.declared) || std::trunc(*t.declared) != *t.declared ||
                                 std::fabs(*t.declared) > 2147483647.0);
    Plain plain;
    plain.found.assign(finds.size(), false);
    for (size_t i = 0; i < reals.size(); ++i) {
        const double given = reals[i];
        // The looked-for values are matched against the raw reading, before any cell is skipped or
        // reinterpreted.
        for (size_t k = 0; k < finds.size(); ++k)
            if (given == finds[k] || (std::isnan(given) && std::isnan(finds[k]))) plain.found[k] = true;
        double real = given;
        int32_t whole = wholes[i];
        // GDAL reads a signed-byte band as raw 0..255. Reinterpreting the raw byte as int8 gives
        // the value the loader sees, so raw 244 becomes -12 for both the real and the whole
        // reading.
        if (t.signed_bytes) real = whole = static_cast<int8_t>(static_cast<uint8_t>(given));
        // In wide types, a cell is skipped when it equals a separate declared value, holds no
        // finite number, or lies at or beyond ±2147483647.5, where it would round outside the
        // 32-bit range. For example, 4294967295 in uint32 is skipped, while 2147483647 is kept.
        if (wide && ((apart_declared && (real == *t.declared || (std::isnan(real) && std::isnan(*t.declared)))) ||
                     !std::isfinite(real) || real <= -2147483648.5 || real >= 2147483647.5))
            continue;
        plain.counted += whole == value;
        // The comparison uses absolute values, so with a no-data value of -12, a cell holding 12
        // does not make the band count as inside.
        plain.inside |= std::llabs(whole) != std::llabs(nodata);
        plain.held.insert(std::llabs(whole));
        // A fractional cell also holds both its truncated and its rounded whole: 12.6 adds 12 and
        // 13, and -11.6 adds 11 and 12.
        if (real != std::trunc(real)) {
            plain.held.insert(std::llabs(static_cast<int64_t>(std::trunc(real))));
            plain.held.insert(std::llabs(static_cast<int64_t>(std::round(real))));
        }
    }
    return plain;
}

// Each type is written twice, in 3-row strips and in 16x16 tiles, over a 45x37 map. Both layouts
// leave partial blocks at the edges: 45 = 2*16+13, 37 = 2*16+5 and 37 = 12*3+1.
TEST(BandScan, AnswersAsAPlainCountOfTheBandAsTheLoaderReadsIt) {
    GDALAllRegister();
    vlmtest::TempDir dir;
    for (const TypeCase& t : kTypes) {
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (tiled ? " tiled" : " striped"));
            const std::string path = (dir.path() / (std::string(t.name) + (tiled ? "_t.tif" : "_s.tif"))).string();
            std::vector<const char*> options;
            // The striped layout's BLOCKYSIZE=3 gives strips of three rows, and the tiled layout
            // cuts tiles of 16 by 16.
            if (tiled) options = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"};
            else options = {"BLOCKYSIZE=3"};
            if (t.signed_bytes) options.push_back("PIXELTYPE=SIGNEDBYTE");
            // GDAL's option lists end with a null pointer.
            options.push_back(nullptr);
            const int w = 45, h = 37;
            GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), w, h, 1, t.type,
                                         const_cast<char**>(options.data()));
            ASSERT_NE(ds, nullptr);
            GDALRasterBandH band = GDALGetRasterBand(ds, 1);
            if (t.declared) GDALSetRasterNoDataValue(band, *t.declared);
            // The palette holds every test value the type can store, NaN for non-integer types,
            // and the declared value when the type holds it, so the band's own value appears in
            // its cells.
            std::vector<double> palette;
            for (const double v : kValues)
                if (TypeHolds(t.type, t.signed_bytes, v)) palette.push_back(v);
            if (!GDALDataTypeIsInteger(t.type)) palette.push_back(std::nan(""));
            if (t.declared && TypeHolds(t.type, t.signed_bytes, *t.declared)) palette.push_back(*t.declared);
            // Runs of a value, then lone cells of others, by a fixed sequence.
            std::vector<double> cells(static_cast<size_t>(w) * h);
            // A fixed seed makes the map the same on every run.
            uint32_t seed = 7;
            for (size_t i = 0; i < cells.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                // Picks range over the palette plus four more. A pick past the palette repeats the
                // previous cell, which builds runs of equal cells, and the first cell falls back
                // to 1.0.
                const size_t pick = (seed >> 16) % (palette.size() + 4);
                cells[i] = pick < palette.size() ? palette[pick] : (i > 0 ? cells[i - 1] : 1.0);
            }
            // Signed values are written as their raw byte, so -12 is stored as 244.
            if (t.signed_bytes)
                for (double& v : cells) v = static_cast<uint8_t>(static_cast<int8_t>(v));
            // The cells are written as doubles, and GDAL converts them to the band's type.
            ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, w, h, cells.data(), w, h, GDT_Float64, 0, 0), CE_None);
            // Closing and reopening read-only makes the scan read what is in the file.
            GDALClose(ds);
            ds = GDALOpen(path.c_str(), GA_ReadOnly);
            ASSERT_NE(ds, nullptr);
            // The counted value is the negated no-data value: 12, 3 and -1. Paired with the
            // absolute comparison, 12 against -12 exercises cells whose magnitude equals the
            // no-data value.
            for (const int32_t nodata : {-12, -3, 1}) {
                SCOPED_TRACE(nodata);
                // 244 can only match a raw signed-byte cell, and -12 only a value read with its
                // sign.
                const std::vector<double> finds = {12.0, -12.0, 244.0};
                vlm_io::BandQuestions asked;
                asked.count = -nodata;
                asked.layer_nodata = nodata;
                asked.find = finds;
                asked.held = true;
                vlm_io::BandScan scan(ds, 1, asked);
                ASSERT_TRUE(scan.Read());
                const Plain plain = PlainCount(ds, t, -nodata, nodata, finds);
                EXPECT_EQ(scan.Counted(), plain.counted);
                EXPECT_EQ(scan.Inside(), plain.inside);
                for (size_t k = 0; k < finds.size(); ++k) EXPECT_EQ(scan.Found(k), plain.found[k]) << finds[k];
                // The free value, kept apart from a background of 4.
                int64_t free = 1;
                while (plain.held.count(free) || free == 4) ++free;
                // This flag only labels a failure message for the single-precision types.
                const bool singles = t.type == GDT_Float32 || t.type == GDT_CFloat32;
                EXPECT_EQ(scan.FreeValue({4}, false), std::optional<int64_t>(free)) << singles;
                // Values looked for alone are compared otherwise: the same answers.
                vlm_io::BandQuestions looked;
                looked.find = finds;
                vlm_io::BandScan finding(ds, 1, looked);
                ASSERT_TRUE(finding.Read());
                for (size_t k = 0; k < finds.size(); ++k) EXPECT_EQ(finding.Found(k), plain.found[k]) << finds[k];
            }
            // A map of no cell of the layer's: every cell its no-data value.
            GDALClose(ds);
        }
    }
}

// A block that cannot be read ends the reading, naming its first row.
TEST(BandScan, ABlockThatCannotBeReadIsNamedNeverCountedAsNone) {
    // A 32x32 Int32 map in 4-row strips, compressed with deflate, so a damaged strip fails to
    // decode rather than reading back as other numbers.
    GDALAllRegister();
    vlmtest::TempDir dir;
    const std::string path = (dir.path() / "cut.tif").string();
    const char* options[] = {"BLOCKYSIZE=4", "COMPRESS=DEFLATE", nullptr};
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 32, 32, 1, GDT_Int32, const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    std::vector<int32_t> cells(32 * 32);
    // The cells vary, so the strips carry real compressed data, and cell 0 holds 12 so that the
    // first strip has a cell to count.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<int32_t>(i * 7919 % 1000);
    cells[0] = 12;
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 32, 32, cells.data(), 32, 32, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
    ds = GDALOpen(path.c_str(), GA_ReadOnly);
    // The TIFF metadata gives the byte offset of block column 0, row 3, which is the strip
    // starting at row 12.
    const char* offset = GDALGetMetadataItem(GDALGetRasterBand(ds, 1), "BLOCK_OFFSET_0_3", "TIFF");
    ASSERT_NE(offset, nullptr);
    GDALClose(ds);
    std::string bytes = vlmtest::ReadFileBytes(path);
    const size_t at = std::stoul(offset);
    // Overwrites up to 38 bytes, starting two bytes past the strip's start, without changing the
    // file's length.
    for (size_t k = at + 2; k < at + 40 && k < bytes.size(); ++k) bytes[k] = static_cast<char>(0xA5);
    vlmtest::WriteFileBytes(path, bytes);
    ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    vlm_io::BandQuestions asked;
    asked.count = 12;
    asked.held = true;
    vlm_io::BandScan scan(ds, 1, asked);
    // GDAL's decode errors are silenced while reading and restored afterwards.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    EXPECT_FALSE(scan.Read());
    CPLPopErrorHandler();
    // The failed row is the damaged strip's first row: 3 strips of 4 rows each gives row 12.
    EXPECT_EQ(scan.FailedRow(), 12);
    EXPECT_FALSE(scan.FailureText().empty());
    GDALClose(ds);
}

}  // namespace
