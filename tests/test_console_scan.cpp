// The console program's refusal of a map not in metres reads its cells at
// most once, and as the run reads them: the bytes read of the map stay about
// its size wherever the one cell that matters lies; a block that cannot be
// read is refused in the run's own words, with no advice built on it; a map
// of no-data alone is told so as the run tells it; the value its advice
// proposes keeps apart the layer's background as the census of the same
// cells in metres does.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// Places |ds| in degrees (cells of 0.0003 degrees) or in metres (30 m, a UTM zone).
void Georeference(GDALDatasetH ds, bool degrees) {
    double metres[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    double degree_cells[6] = {2.0, 0.0003, 0.0, 1.0, 0.0, -0.0003};
    GDALSetGeoTransform(ds, degrees ? degree_cells : metres);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OSRSetFromUserInput(srs, degrees ? "EPSG:4326" : "EPSG:32631"), OGRERR_NONE);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
}

// A map of |side| x |side| cells of |type|, in degrees or in metres, whose
// cells |cell(row, col)| gives; GDAL's creation |options|.
void WriteMap(const fs::path& path, GDALDataType type, int side, bool degrees, std::optional<double> declared,
              const std::function<double(int, int)>& cell, std::vector<const char*> options = {}) {
    GDALAllRegister();
    options.push_back(nullptr);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), side, side, 1, type,
                                 const_cast<char**>(options.data()));
    ASSERT_NE(ds, nullptr);
    Georeference(ds, degrees);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (declared) GDALSetRasterNoDataValue(band, *declared);
    std::vector<double> row(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = cell(y, x);
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Float64, 0, 0), CE_None);
    }
    GDALClose(ds);
}

// The offset in the file of the block |k| of a one-band map.
size_t BlockOffset(const fs::path& map, int k) {
    GDALDatasetH ds = GDALOpen(U8(map).c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr);
    if (!ds) return 0;
    const char* offset =
        GDALGetMetadataItem(GDALGetRasterBand(ds, 1), ("BLOCK_OFFSET_0_" + std::to_string(k)).c_str(), "TIFF");
    const size_t at = offset ? std::stoul(offset) : 0;
    GDALClose(ds);
    EXPECT_GT(at, 0u) << k;
    return at;
}

// The line of |out| that holds |text|, the map's folder put aside.
std::string LineWith(const std::string& out, const std::string& text, const fs::path& folder) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return std::string();
    const size_t bgn = out.rfind('\n', at);
    const size_t from = bgn == std::string::npos ? 0 : bgn + 1;
    std::string line = out.substr(from, out.find('\n', at) - from);
    for (size_t p; (p = line.find(U8(folder))) != std::string::npos;) line.replace(p, U8(folder).size(), "<folder>");
    return line;
}

class ConsoleScan : public vlmtest::ExampleSuite<ConsoleScan> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("scan", 20, 20, 6.0, 0.0), fs::path("out") / "scan");
    }

    // The example model run on one batch line, or on a model whose layer row
    // holds |model_nodata| in place of field 7; |prefix| (strace) before the program.
    vlmtest::ProgramRun Run(const std::string& name, const std::string& line, std::optional<int32_t> model_nodata,
                            const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> args;
        if (model_nodata) {
            const fs::path model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, [&](vlm::IModel_CAT& m) {
                auto info = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(
                    vlm::CBatchEntry(vlm::FromUtf8(line)));
                ASSERT_TRUE(info);
                info->set_NoDataValue(*model_nodata);
                m.get_InputBatch()->Clear();
                m.get_InputBatch()->Add(info);
            });
            args = {"-m", U8(model)};
        } else {
            const fs::path batch = m_Dir.path() / (name + ".vbl");
            vlmtest::WriteFileBytes(batch, line + "\n");
            const fs::path model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, [](vlm::IModel_CAT&) {});
            args = {"-m", U8(model), "-b", U8(batch)};
        }
        if (prefix.empty()) return vlmtest::RunProgram(VLM_CMD_PATH, args, m_Dir.path());
        std::vector<std::string> all(prefix.begin() + 1, prefix.end());
        all.push_back(VLM_CMD_PATH);
        all.insert(all.end(), args.begin(), args.end());
        return vlmtest::RunProgram(prefix.front(), all, m_Dir.path());
    }

    vlmtest::TempDir m_Dir;
};

// The bytes the program's threads read from |map|, from strace's logs
// (one per thread, each call whole) under |stem|.
long long BytesReadOf(const fs::path& stem, const fs::path& map) {
    long long total = 0;
    const std::string tag = "<" + U8(fs::canonical(map)) + ">";
    for (const fs::directory_entry& e : fs::directory_iterator(stem.parent_path())) {
        if (e.path().filename().string().rfind(stem.filename().string() + ".", 0) != 0) continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            if (line.find(tag) == std::string::npos) continue;
            if (line.rfind("read(", 0) != 0 && line.rfind("pread64(", 0) != 0) continue;
            const size_t eq = line.rfind(" = ");
            if (eq != std::string::npos) total += std::max(0LL, std::atoll(line.c_str() + eq + 3));
        }
    }
    return total;
}

// A refusal reads the map about once wherever the one cell that matters
// lies, by batch line and by model row, striped and tiled: the count of a
// class its no-data value takes, the value its advice proposes, the words
// of a map told to reproject, all from one reading.
TEST_F(ConsoleScan, ARefusalReadsTheMapOnceWhereverTheCellThatMattersLies) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    if (vlmtest::RunProgram("/usr/bin/strace", {"-qq", "-e", "trace=none", "/bin/true"}, m_Dir.path()).code != 0)
        GTEST_SKIP() << "strace cannot trace a program here";
    const struct Case {
        const char* name;
        GDALDataType type;
        double declared;
        bool tiled;
        std::optional<int32_t> model_nodata;
        const char* said;
    } cases[] = {
        {"int32 -12, its one cell of 12 last, batch line", GDT_Int32, -12.0, false, std::nullopt,
         "the 1 cell of class 12, inside the landscape, would be read as no-data"},
        {"int32 -12, its one cell of 12 last, model row", GDT_Int32, -12.0, false, -12,
         "the 1 cell of class 12, inside the landscape, would be read as no-data"},
        {"int32 -12, its one cell of 12 last, tiled", GDT_Int32, -12.0, true, std::nullopt,
         "the 1 cell of class 12, inside the landscape, would be read as no-data"},
        {"uint16 -1, no cell of 1", GDT_UInt16, -1.0, false, std::nullopt,
         "The map is not in metres: its coordinate system is in degrees."},
    };
    const int side = 2000;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path map = m_Dir.path() / ("once" + std::to_string(k++) + ".tif");
        const bool last_twelve = c.type == GDT_Int32;
        WriteMap(map, c.type, side, true, c.declared,
                 [&](int y, int x) {
                     if (last_twelve && y == side - 1 && x == side - 1) return 12.0;
                     return 2.0 + (y / 50 + x / 50) % 7 + (c.type == GDT_Int32 && (y / 50 + x / 50) % 7 >= 5 ? 10 : 0);
                 },
                 c.tiled ? std::vector<const char*>{"TILED=YES"} : std::vector<const char*>{});
        const long long size = static_cast<long long>(fs::file_size(map));
        const fs::path stem = m_Dir.path() / ("trace" + std::to_string(k));
        const std::string line = U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
        const vlmtest::ProgramRun r =
            Run("once" + std::to_string(k), line, c.model_nodata,
                {"/usr/bin/strace", "-qq", "-ff", "-y", "-s", "0", "-e", "trace=read,pread64", "-o", U8(stem)});
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has(c.said)) << r.out;
        const long long read = BytesReadOf(stem, map);
        EXPECT_GT(read, size / 2);
        EXPECT_LE(read, size + size / 10) << "read " << read << " bytes of a map of " << size;
    }
}

// A block that cannot be read refuses a map in degrees as the run refuses
// the same file in metres ("Cannot read row ..."), even where a cell of the
// twin of its no-data value came before it: no count, no advice.
TEST_F(ConsoleScan, AMapThatCannotBeReadIsRefusedAsTheRunRefusesItInMetres) {
    const struct Case {
        const char* name;
        std::function<void(std::string&, const fs::path&)> damage;
    } cases[] = {
        {"truncated after its header", [](std::string& bytes, const fs::path& map) { bytes.resize(BlockOffset(map, 0) + 3); }},
        {"truncated mid-way", [](std::string& bytes, const fs::path& map) { bytes.resize(BlockOffset(map, 20) + 5); }},
        {"one DEFLATE block garbled",
         [](std::string& bytes, const fs::path& map) {
             const size_t at = BlockOffset(map, 20);
             for (size_t p = at + 2; p < at + 60; ++p) bytes[p] = static_cast<char>(0xA5 ^ p);
         }},
    };
    int k = 0;
    // The band declaring -12 (its class 12 counted) or 12 (no count, no
    // free value needed: the cells are read all the same, as the run reads them).
    for (const Case& c : cases)
      for (const double declared : {-12.0, 12.0}) {
        SCOPED_TRACE(std::string(c.name) + (declared < 0 ? ", -12" : ", 12"));
        std::string first[2];
        for (const bool degrees : {false, true}) {
            const fs::path folder = m_Dir.path() / ("damaged" + std::to_string(k) + (degrees ? "d" : "m"));
            fs::create_directories(folder);
            const fs::path map = folder / "damaged.tif";
            // Class 12 in the first block, ahead of the damage.
            WriteMap(map, GDT_Int32, 64, degrees, declared,
                     [](int y, int x) { return y == 0 && x == 0 ? 12.0 : 1.0 + (x / 8 + y / 8) % 3; },
                     {"COMPRESS=DEFLATE", "BLOCKYSIZE=2"});
            std::string bytes = vlmtest::ReadFileBytes(map);
            c.damage(bytes, map);
            vlmtest::WriteFileBytes(map, bytes);
            const vlmtest::ProgramRun r =
                Run("damaged" + std::to_string(k) + (degrees ? "d" : "m"),
                    U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", std::nullopt);
            EXPECT_EQ(r.code, 5) << r.out;
            first[degrees] = LineWith(r.out, "Cannot read row ", folder);
            EXPECT_FALSE(first[degrees].empty()) << r.out;
            EXPECT_FALSE(r.Has("gdalwarp") || r.Has("gdal_translate")) << r.out;
            EXPECT_FALSE(r.Has("class 12")) << r.out;
            EXPECT_FALSE(r.Has("not in metres")) << r.out;
        }
        EXPECT_EQ(first[1], first[0]);
        ++k;
      }
}

// A map whose every cell the layer reads as no-data holds no landscape: in
// degrees it is told so in the words the run uses for the same cells in
// metres, not told to reproject.
TEST_F(ConsoleScan, AMapOfNoDataAloneIsToldItHoldsNoLandscapeInEveryUnit) {
    const std::string words = "This dataset does not contain a landscape, please review the file content.";
    const struct Case {
        const char* name;
        GDALDataType type;
        double declared;
        double cell;  // every cell's, but the first row's -3 (a border cell) where |border|
        bool border;
        const char* field7;
    } cases[] = {
        {"int32_minus12", GDT_Int32, -12.0, -12.0, false, "x"},
        {"int32_12", GDT_Int32, 12.0, 12.0, false, "x"},
        {"int32_12_given_minus12", GDT_Int32, 12.0, 12.0, false, "-12"},
        {"byte_0", GDT_Byte, 0.0, 0.0, false, "x"},
        {"int32_minus12_border", GDT_Int32, -12.0, -12.0, true, "x"},
    };
    for (const Case& c : cases)
        for (const bool degrees : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (degrees ? " degrees" : " metres"));
            const std::string name = std::string("void_") + c.name + (degrees ? "_d" : "_m");
            const fs::path map = m_Dir.path() / (name + ".tif");
            WriteMap(map, c.type, 20, degrees, c.declared,
                     [&c](int y, int) { return c.border && y == 0 ? -3.0 : c.cell; });
            const vlmtest::ProgramRun r =
                Run(name, U8(map) + ", x, 999, x, x, 1, " + c.field7 + ", IDF_GeoTIFF", std::nullopt);
            EXPECT_EQ(r.code, 5) << r.out;
            EXPECT_EQ(r.Count(words), 1) << r.out;
            EXPECT_FALSE(r.Has("not in metres")) << r.out;
            EXPECT_FALSE(r.Has("gdalwarp")) << r.out;
        }
}

// A band the map does not hold is refused in the run's words, whatever the
// map's units: there is nothing to reproject.
TEST_F(ConsoleScan, ABandTheMapDoesNotHoldIsRefusedAsInMetres) {
    for (const bool degrees : {false, true}) {
        SCOPED_TRACE(degrees ? "degrees" : "metres");
        const std::string name = degrees ? "nobands_d" : "nobands_m";
        const fs::path map = m_Dir.path() / (name + ".tif");
        WriteMap(map, GDT_Int32, 8, degrees, -12.0, [](int y, int x) { return 1.0 + (x + y) % 3; });
        const vlmtest::ProgramRun r = Run(name, U8(map) + ", x, 999, x, x, 2, x, IDF_GeoTIFF", std::nullopt);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("Band 2 not found in file: " + U8(map))) << r.out;
        EXPECT_FALSE(r.Has("not in metres") || r.Has("gdalwarp")) << r.out;
    }
}

// The value the advice proposes for a map in degrees is the one the census
// of the same cells in metres finds: no cell's absolute value, nor the
// background's (a copy declaring it would be refused for sharing it).
TEST_F(ConsoleScan, TheFreeValueKeepsApartTheBackgroundAsInMetres) {
    // 20 x 20 Int16: a ring of -5, classes 1 to 4 and two cells of 5; the
    // background, 6, held by no cell; field 7 -5 takes class 5.
    const auto cell = [](int y, int x) {
        if (y == 0 || x == 0 || y == 19 || x == 19) return -5.0;
        if (y == 10 && (x == 4 || x == 5)) return 5.0;
        return 1.0 + (x / 5 + y / 5) % 4;
    };
    std::string refusal[2];
    for (const bool degrees : {false, true}) {
        SCOPED_TRACE(degrees ? "degrees" : "metres");
        const fs::path folder = m_Dir.path() / (degrees ? "ring_d" : "ring_m");
        fs::create_directories(folder);
        const fs::path map = folder / "ring.tif";
        WriteMap(map, GDT_Int16, 20, degrees, std::nullopt, cell);
        const vlmtest::ProgramRun r =
            Run(degrees ? "ring_d" : "ring_m", U8(map) + ", x, 6, x, x, 1, -5, IDF_GeoTIFF", std::nullopt);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("the 2 cells of class 5, inside the landscape")) << r.out;
        EXPECT_TRUE(r.Has("such as -7")) << r.out;
        refusal[degrees] = LineWith(r.out, "the 2 cells of class 5", folder);
    }
    EXPECT_EQ(refusal[1], refusal[0]);
}

// The units advice speaks of the layer's cells of the negative of its value,
// which stay as they are in the copy, only where a cell holds it.
TEST_F(ConsoleScan, TheUnitsAdviceSpeaksOnlyOfCellsTheMapHolds) {
    const fs::path map = m_Dir.path() / "twelve.tif";
    WriteMap(map, GDT_Int32, 20, true, 12.0, [](int y, int x) { return x == 0 ? 12.0 : 1.0 + (x + y) % 3; });
    const vlmtest::ProgramRun r = Run("twelve", U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", std::nullopt);
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("The map is not in metres")) << r.out;
    EXPECT_FALSE(r.Has("its cells of -12")) << r.out;
}

}  // namespace

namespace {

// A 64-bit band declaring the first whole number beyond 2^53 (or its
// negative) around classes 0 to 2: gdalwarp reads -dstnodata through a
// double and would write 2^53 in its place, so the advice never prints it as
// the value the copy's cells are marked with (the advice, followed, is run to
// its classes in the units tests).
TEST_F(ConsoleScan, AValueBeyondTwoToThe53IsNeverPrintedForGdalwarpToWrite) {
    const struct Case {
        GDALDataType type;
        const char* value;
    } cases[] = {{GDT_UInt64, "9007199254740993"}, {GDT_Int64, "-9007199254740993"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const fs::path map = m_Dir.path() / (std::string(GDALGetDataTypeName(c.type)) + "_wide.tif");
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), 5, 4, 1, c.type, nullptr);
        ASSERT_NE(ds, nullptr);
        Georeference(ds, true);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        const int inner[] = {1, 0, 2, 1, 2, 0};
        if (c.type == GDT_UInt64) {
            ASSERT_EQ(GDALSetRasterNoDataValueAsUInt64(band, std::stoull(c.value)), CE_None);
            std::vector<uint64_t> cells(20, std::stoull(c.value));
            for (int i = 0; i < 6; ++i) cells[static_cast<size_t>((1 + i / 3) * 5 + 1 + i % 3)] = inner[i];
            ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_UInt64, 0, 0), CE_None);
        } else {
            ASSERT_EQ(GDALSetRasterNoDataValueAsInt64(band, std::stoll(c.value)), CE_None);
            std::vector<int64_t> cells(20, std::stoll(c.value));
            for (int i = 0; i < 6; ++i) cells[static_cast<size_t>((1 + i / 3) * 5 + 1 + i % 3)] = inner[i];
            ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_Int64, 0, 0), CE_None);
        }
        GDALClose(ds);
        const vlmtest::ProgramRun r =
            Run(std::string("wide_") + GDALGetDataTypeName(c.type), U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF",
                std::nullopt);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("The map is not in metres")) << r.out;
        EXPECT_FALSE(r.Has(std::string("-dstnodata ") + c.value)) << r.out;
        EXPECT_FALSE(r.Has(std::string("with ") + c.value)) << r.out;
    }
}

}  // namespace

namespace {

// A map of two bands, each declaring its own no-data value (an Imagine map:
// band 1 5, band 2 7), in degrees: the layer of band 2 is told of band 2's
// value, from a batch line (x, -7) and from a model row (-7) alike.
TEST_F(ConsoleScan, TheAdviceOfABandIsOfThatBandsOwnNoDataValue) {
    const fs::path map = m_Dir.path() / "bands.img";
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("HFA"), U8(map).c_str(), 8, 8, 2, GDT_Int16, nullptr);
    ASSERT_NE(ds, nullptr);
    Georeference(ds, true);
    for (int b = 1; b <= 2; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        GDALSetRasterNoDataValue(band, b == 1 ? 5.0 : 7.0);
        std::vector<double> cells(64);
        for (int i = 0; i < 64; ++i) {
            const bool ring = i / 8 < 2 || i / 8 > 5 || i % 8 < 2 || i % 8 > 5;
            cells[static_cast<size_t>(i)] = ring ? (b == 1 ? 5.0 : 7.0) : 1.0 + i % 3;
        }
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 8, 8, cells.data(), 8, 8, GDT_Float64, 0, 0), CE_None);
    }
    GDALClose(ds);
    const struct Case {
        const char* field7;
        std::optional<int32_t> model_nodata;
    } cases[] = {{"x", std::nullopt}, {"-7", std::nullopt}, {"x", -7}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field7) + (c.model_nodata ? " (model row)" : ""));
        const vlmtest::ProgramRun r = Run("bands" + std::to_string(k++),
                                          U8(map) + ", x, 999, x, x, 2, " + c.field7 + ", IDF_EIMG", c.model_nodata);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("The map is not in metres")) << r.out;
        EXPECT_TRUE(r.Has("-srcnodata 7 -dstnodata 7")) << r.out;
        EXPECT_TRUE(r.Has("give 7 as the layer's no-data value")) << r.out;
        EXPECT_FALSE(r.Has("the band declares, 5")) << r.out;
    }
}

}  // namespace
