// What the console program refuses before a run, and how it ends when memory
// is short: everything the run would refuse for one layer or for a value the
// selection needs is said by the consistency check, once, naming the file;
// a limit on the address space ends the program with 0 or 10, never with an
// abort; a batch file of comments alone is said to list no layer; a thread
// count above the cores runs without a word of the threading library; a map
// in degrees is refused for what the same cells in metres are refused for,
// its cells counted a block at a time.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// A 4 x 4 GeoTIFF of classes 1 to 3 with the given geotransform terms; a
// declared no-data value only when |nodata| is set.
void WriteMap(const fs::path& path, double width, double height, const int32_t* nodata, double turn = 0.0) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, U8(path).c_str(), 4, 4, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, width, turn, 5200000.0, turn, -height};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (nodata) GDALSetRasterNoDataValue(band, *nodata);
    std::vector<int32_t> cells = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3, 1, 1};
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 4, 4, cells.data(), 4, 4, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

class ConsoleRefusals : public vlmtest::ExampleSuite<ConsoleRefusals> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("refusals", 60, 60, 6.0, 0.01), fs::path("out") / "refusals");
    }

    // The example model, results under |name|, edited by |change|.
    fs::path SaveVariant(const std::string& name, const std::function<void(vlm::IModel_CAT&)>& change) {
        return vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, change);
    }

    fs::path Batch(const std::string& name, const std::string& text) {
        const fs::path path = m_Dir.path() / name;
        vlmtest::WriteFileBytes(path, text);
        return path;
    }

    vlmtest::ProgramRun Run(const fs::path& model, const fs::path& batch = fs::path()) {
        std::vector<std::string> args = {"-m", U8(model)};
        if (!batch.empty()) args.insert(args.end(), {"-b", U8(batch)});
        return vlmtest::RunProgram(VLM_CMD_PATH, args, m_Dir.path());
    }

    // vlm_cmd under a limit of the address space (kB) and a thread count;
    // standard error goes to |err|.
    vlmtest::ProgramRun RunLimited(const fs::path& model, long kilobytes, int threads, const fs::path& err) {
        const std::string script = "ulimit -v " + std::to_string(kilobytes) + "; VLM_THREADS=" +
                                   std::to_string(threads) + " exec \"$0\" \"$@\" 2>" + vlmtest::Quote(U8(err));
        return vlmtest::RunProgram("/bin/sh", {"-c", script, VLM_CMD_PATH, "-m", U8(model)}, m_Dir.path());
    }

    vlmtest::TempDir m_Dir;
};

void NoEdit(vlm::IModel_CAT&) {}

// Each layer the run would refuse, and each value a selected metric needs but
// that is not set, is refused by the consistency check with the run's own
// words, once, before any layer is read.
TEST_F(ConsoleRefusals, TheCheckRefusesWhatTheRunWouldRefuseOnceAndBeforeTheRun) {
    const fs::path square = m_Dir.path() / "square.tif";
    const fs::path oblong = m_Dir.path() / "oblong.tif";
    const fs::path declared = m_Dir.path() / "declared.tif";
    const fs::path turned = m_Dir.path() / "turned.tif";
    WriteMap(square, 30.0, 30.0, nullptr);
    WriteMap(turned, 30.0, 30.0, nullptr, 5.0);
    WriteMap(oblong, 30.0, 20.0, nullptr);
    const int32_t nodata = 9999;
    WriteMap(declared, 30.0, 30.0, &nodata);
    const std::string missing = U8(m_Dir.path() / "missing.tif");
    const std::string prefixed = "GTIFF_DIR:1:" + U8(square);

    const struct Case {
        const char* label;
        std::string batch_line;  // empty: the example's own batch
        std::function<void(vlm::IModel_CAT&)> edit;
        std::string refusal;     // a part of the one line that refuses
        std::string file;        // the file that line names; empty: none
    } cases[] = {
        {"missing file", missing + ", x, 999, x, x, 1, x, IDF_GeoTIFF", NoEdit, "File does not exist", missing},
        {"device under a raw type", "/dev/zero, 30, 999, 4, 4, 1, 127, IDF_8BIT", NoEdit,
         "it is a device, not a regular file", "/dev/zero"},
        {"name the library reads as an instruction", prefixed + ", x, 999, x, x, 1, x, IDF_GeoTIFF", NoEdit,
         "driver or subdataset prefix", prefixed},
        {"GeoTIFF under a raw type", U8(square) + ", 30, 999, 4, 4, 1, 127, IDF_8BIT", NoEdit,
         "is in the GeoTIFF format (GTiff)", U8(square)},
        {"non-square cells", U8(oblong) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", NoEdit,
         "cannot process landscapes with non-square cells", U8(oblong)},
        {"rotated map", U8(turned) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", NoEdit, "The map is rotated", U8(turned)},
        {"background 0 where the map declares no no-data value", U8(square) + ", x, 0, x, x, 1, x, IDF_GeoTIFF",
         NoEdit, "declares no no-data value, so 0 was taken", U8(square)},
        {"background that is the declared no-data value", U8(declared) + ", x, 9999, x, x, 1, x, IDF_GeoTIFF", NoEdit,
         "Background value and NO_DATA cannot share the same value (+/-9999)", U8(declared)},
        {"fixed depth on without a value", "",
         [](vlm::IModel_CAT& m) {
             m.set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
             m.set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, -1.0);
         },
         "A fixed edge depth value is required but not set.", ""},
        {"PROX without a search radius", "",
         [](vlm::IModel_CAT& m) {
             m.set_MetricSelected(vlm::mid::pPROX, true);
             m.set_Numeric(vlm::pclSEARCH_RADIUS, -1.0);
         },
         "A search_radius is required but not set.", ""},
        {"SIMI without a search radius", "",
         [](vlm::IModel_CAT& m) {
             m.set_MetricSelected(vlm::mid::lSIMI_MN, true);
             m.set_Numeric(vlm::pclSEARCH_RADIUS, -1.0);
         },
         "A search_radius is required but not set.", ""},
        {"CONNECT without a threshold distance", "",
         [](vlm::IModel_CAT& m) {
             m.set_MetricSelected(vlm::mid::cCONNECT, true);
             m.set_Numeric(vlm::clTHRESHOLD_DISTANCE, -1.0);
         },
         "A threshold value is required but not set.", ""},
        {"RPR without a maximum number of classes", "",
         [](vlm::IModel_CAT& m) {
             m.set_MetricSelected(vlm::mid::lRPR, true);
             m.set_Numeric(vlm::lMAX_CLASS_NUMBER, -1.0);
         },
         "A maximum number of classes is required but not set.", ""},
    };
    for (const Case& c : cases) {
        const fs::path model = SaveVariant("refused", c.edit);
        const fs::path batch = c.batch_line.empty() ? fs::path() : Batch("refused.vbl", c.batch_line + "\n");
        const vlmtest::ProgramRun r = Run(model, batch);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Model consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Size mismatch")) << c.label << "\n" << r.out;
        // The refusal after the check's first line, once, naming the file.
        const size_t checking = r.out.find("Checking model consistency");
        ASSERT_NE(checking, std::string::npos) << c.label << "\n" << r.out;
        const std::string said = r.out.substr(checking);
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.Count(c.refusal), 1) << c.label << "\n" << r.out;
            EXPECT_NE(said.find(c.refusal), std::string::npos) << c.label << "\n" << r.out;
        }
        if (!c.file.empty()) {
            vlmtest::ProgramRun after_check;
            after_check.out = said;
            EXPECT_EQ(after_check.Count(c.file), 1) << c.label << "\n" << r.out;
            if (!c.refusal.empty()) {
                const size_t at = said.find(c.refusal);
                const size_t bol = said.rfind('\n', at) + 1;
                const std::string line = said.substr(bol, said.find('\n', at) - bol);
                EXPECT_NE(line.find(c.file), std::string::npos) << c.label << ": " << line;
            }
        }
    }
    // The same map with a background the census can tell from its no-data runs.
    const vlmtest::ProgramRun ok =
        Run(SaveVariant("runs", NoEdit), Batch("runs.vbl", U8(square) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n"));
    EXPECT_EQ(ok.code, 0) << ok.out;
    EXPECT_TRUE(ok.HasLine("Model consistency check: OK")) << ok.out;
}

// Every file and size a run reads beside its layers' cells, given wrong, is
// refused by the consistency check before any layer is analysed, once, with
// the line that names the file; what the run would have said later is not
// said again.
TEST_F(ConsoleRefusals, EveryFileAndSizeTheRunReadsIsRefusedBeforeTheRun) {
    const fs::path small = m_Dir.path() / "small.tif";
    const fs::path turned = m_Dir.path() / "turned_grid.tif";
    WriteMap(small, 30.0, 30.0, nullptr);
    WriteMap(turned, 30.0, 30.0, nullptr, 5.0);
    const std::string missing_grid = U8(m_Dir.path() / "no_grid.tif");
    const std::string missing_table = U8(m_Dir.path() / "no_table.vtb");
    const std::string missing_descriptors = U8(m_Dir.path() / "no_classes.vds");
    const std::string missing_points = U8(m_Dir.path() / "no_points.vpl");
    const std::string off_points = U8(m_Dir.path() / "off.vpl");
    vlmtest::WriteFileBytes(off_points, "VPL_TABLE\n[1 : -5 : -5] [2 : 1000 : 3] [3 : 2 : 900]\n");
    const std::string garbage = U8(m_Dir.path() / "garbage.tif");
    vlmtest::WriteFileBytes(garbage, std::string(4096, '\x5a'));
    const std::string short_raw = U8(m_Dir.path() / "short.raw");
    vlmtest::WriteFileBytes(short_raw, std::string(10, '\x01'));
    const std::string no_folder = U8(m_Dir.path() / "no_folder" / "res");
    const std::string folder_layer = U8(m_Dir.path() / "folder.tif");
    fs::create_directories(folder_layer);
    const std::string hello_table = U8(m_Dir.path() / "hello.vtb");
    const std::string hello_points = U8(m_Dir.path() / "hello.vpl");
    const std::string hello_descriptors = U8(m_Dir.path() / "hello.vds");
    const std::string empty_descriptors = U8(m_Dir.path() / "empty.vds");
    const std::string foreign_table = U8(m_Dir.path() / "foreign.vtb");
    for (const std::string& f : {hello_table, hello_points, hello_descriptors}) vlmtest::WriteFileBytes(f, "hello\n");
    vlmtest::WriteFileBytes(empty_descriptors, "");
    vlmtest::WriteFileBytes(foreign_table, "VTB_TABLE\nCLASS_LIST_NUMERIC(77, 78)\n0, 1\n1, 0\n");
    const std::string pipe = U8(m_Dir.path() / "points_pipe.tif");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string map = U8(s_Files.raster);
    const auto geotiff = [](const std::string& path) { return path + ", x, 999, x, x, 1, x, IDF_GeoTIFF"; };
    // The example's layer analysed by the sampling type, with every level of it on.
    const auto as_type = [](int32_t type, std::function<void(vlm::IModel_CAT&)> more) {
        return [type, more](vlm::IModel_CAT& m) {
            m.set_AnalysisType(type);
            for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                m.set_Option(id, true);
            more(m);
        };
    };
    const auto tiles = [&](const std::string& line) {
        return as_type(vlm::atXUPT, [line](vlm::IModel_CAT& m) { m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(line)); });
    };
    const auto points = [&](bool grid, const std::string& what) {
        return as_type(vlm::atPUPP, [grid, what](vlm::IModel_CAT& m) {
            m.set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
            m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 90);
            m.set_Option(vlm::PUPP_USE_GRID, grid);
            m.set_String(grid ? vlm::PUPP_GRID_INFO : vlm::PUPP_TABLE_PATH, vlm::FromUtf8(what));
        });
    };
    // The example is 60 x 60 cells of 30 m: 1800 m a side.
    const auto circle = [&](int32_t type, int32_t shape_id, int32_t radius_id) {
        return as_type(type, [shape_id, radius_id](vlm::IModel_CAT& m) {
            m.set_NumericInt(shape_id, vlm::ksCircle);
            m.set_NumericInt(radius_id, 1000);
        });
    };

    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        std::string batch_line;  // empty: the example's own batch
        std::string refusal;     // a part of the one line that refuses
        std::string file;        // the file that line names, once
    } cases[] = {
        {"class descriptor file missing",
         [&](vlm::IModel_CAT& m) {
             m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromUtf8(missing_descriptors));
         },
         "", "Cannot open class descriptor file", missing_descriptors},
        {"class descriptor file of other text",
         [&](vlm::IModel_CAT& m) {
             m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromUtf8(hello_descriptors));
         },
         "", "Invalid class descriptors header", hello_descriptors},
        {"class descriptor file empty",
         [&](vlm::IModel_CAT& m) {
             m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromUtf8(empty_descriptors));
         },
         "", "Invalid class descriptors header", empty_descriptors},
        {"edge contrast table without its signature",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromUtf8(hello_table)); }, "",
         "Table files require signature", hello_table},
        {"edge contrast table of none of the layer's classes",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromUtf8(foreign_table)); },
         "", "names none of the classes of the layer " + U8(s_Files.raster), foreign_table},
        {"point table without its signature", points(false, hello_points), "", "Table files require signature",
         hello_points},
        {"edge contrast table missing",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromUtf8(missing_table)); }, "",
         "Cannot open table file", missing_table},
        {"tile grid missing", tiles(geotiff(missing_grid)), "", "File does not exist", missing_grid},
        {"tile grid of another size", tiles(geotiff(U8(small))), "", "does not match the landscape", U8(small)},
        {"tile grid rotated", tiles(geotiff(U8(turned))), "", "The map is rotated", U8(turned)},
        {"tile grid in another format", tiles(U8(small) + ", 30, 999, 4, 4, 1, 127, IDF_8BIT"), "",
         "is in the GeoTIFF format (GTiff)", U8(small)},
        {"point grid of another size", points(true, geotiff(U8(small))), "", "does not match the landscape",
         U8(small)},
        {"point grid missing", points(true, geotiff(missing_grid)), "", "File does not exist", missing_grid},
        {"point table missing", points(false, missing_points), "", "Point table file cannot be opened",
         missing_points},
        {"point table with no point on the map", points(false, off_points), "",
         "does not contain any valid points", off_points},
        {"uniform tile larger than the map",
         as_type(vlm::atXUNI, [](vlm::IModel_CAT& m) { m.set_NumericInt(vlm::TILE_SIZE_XUNI, 3000); }), "",
         "is smaller than one tile", ""},
        {"random window larger than the map", circle(vlm::atRWOV, vlm::KERNEL_SHAPE_RWOV, vlm::KERNEL_CIRCLE_RADIUS_RWOV),
         "", "is smaller than one sample window", ""},
        {"moving window larger than the map", circle(vlm::atXMWA, vlm::KERNEL_SHAPE_XMWA, vlm::KERNEL_CIRCLE_RADIUS_XMWA),
         "", "is too small for the moving window", ""},
        {"band beyond the file's bands", NoEdit, map + ", x, 999, x, x, 2, x, IDF_GeoTIFF", "", map},
        {"garbage stated with its size", NoEdit, garbage + ", 30, 999, 4, 4, 1, x, IDF_GeoTIFF",
         "Cannot open file: " + garbage, ""},
        {"raw grid shorter than its line", NoEdit, short_raw + ", 30, 999, 4, 4, 1, 127, IDF_8BIT", "", short_raw},
        {"model row with a no-data value the band does not declare",
         [](vlm::IModel_CAT& m) {
             auto batch = m.get_InputBatch();
             batch->get_Layer(batch->get_IdxBegin())->set_NoDataValue(5);
         },
         "", "but the band declares the no-data value -9999", map},
        {"layer that is a folder", NoEdit, geotiff(folder_layer), "it is a folder", folder_layer},
        {"layer that is a folder, as ASCII", NoEdit, folder_layer + ", 30, 999, 4, 4, 1, x, IDF_ASCII",
         "it is a folder", folder_layer},
        {"tile grid that is a folder", tiles(geotiff(folder_layer)), "", "it is a folder", folder_layer},
        {"tile grid that is a folder, as 8-bit", tiles(folder_layer + ", 30, 999, 60, 60, 1, x, IDF_8BIT"), "",
         "it is a folder", folder_layer},
        {"point grid that is a named pipe", points(true, geotiff(pipe)), "", "it is a named pipe", pipe},
        {"tile grid in the library's memory", tiles(geotiff("/vsimem/tiles.tif")), "", "virtual file system",
         "/vsimem/tiles.tif"},
        {"result folder missing",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromUtf8(no_folder)); }, "", "",
         U8(m_Dir.path() / "no_folder")},
    };
    for (const Case& c : cases) {
        const fs::path model = SaveVariant("refused", c.edit);
        const fs::path batch = c.batch_line.empty() ? fs::path() : Batch("refused.vbl", c.batch_line + "\n");
        const vlmtest::ProgramRun r = Run(model, batch);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Run completed")) << c.label << "\n" << r.out;
        // A file that did not read is not followed by a refusal of another table.
        EXPECT_FALSE(r.Has("No classes in table match current landscape.")) << c.label << "\n" << r.out;
        const size_t checking = r.out.find("Checking model consistency");
        ASSERT_NE(checking, std::string::npos) << c.label << "\n" << r.out;
        vlmtest::ProgramRun said;
        said.out = r.out.substr(checking);
        if (!c.refusal.empty()) {
            EXPECT_EQ(said.Count(c.refusal), 1) << c.label << "\n" << r.out;
        }
        // Named on one line of the whole log: what loading the model and its batch found is not said again
        // (an advice on that line may name the file in its command).
        const auto lines_naming = [&c](const std::string& out) {
            int lines = 0;
            std::istringstream in(out);
            for (std::string line; std::getline(in, line);) lines += line.find(c.file) != std::string::npos;
            return lines;
        };
        if (!c.file.empty()) {
            EXPECT_EQ(lines_naming(r.out), 1) << c.label << "\n" << r.out;
            EXPECT_EQ(lines_naming(said.out), 1) << c.label << "\n" << r.out;
        }
    }
}

// A value the check refuses is named by the words its dialog shows, with
// bounds as they are typed; a window size with a fraction, as a model file
// may hold it, is refused in those words, not cut to whole meters.
TEST_F(ConsoleRefusals, WindowSizesAreToldInTheDialogsWordsAndWholeMeters) {
    const auto typed = [](int32_t type, std::vector<std::pair<int32_t, double>> numerics) {
        return [type, numerics](vlm::IModel_CAT& m) {
            m.set_AnalysisType(type);
            for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                m.set_Option(id, true);
            for (const auto& n : numerics) m.set_Numeric(n.first, n.second);
        };
    };
    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        int code;
        std::string said;      // once
        std::string internal;  // the model file's name of the value, never said
        std::string also = "";  // what the run then says, once
    } cases[] = {
        {"tile side 0", typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 0}}), 5,
         "The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not 0.",
         "TILE_SIZE_XUNI"},
        {"border of 123.456 %", typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 300}, {vlm::BORDER_PERCENT_XUNI, 123.456}}),
         5, "The border percentage of the uniform tiles must lie between 0 and 100, not 123.456.",
         "BORDER_PERCENT_XUNI"},
        {"round moving window of 45.5 m",
         typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_XMWA, 45.5}}), 5,
         "The circle radius of the moving window (meters) must be a whole number from 1 to 10000000, not 45.5.",
         "KERNEL_CIRCLE_RADIUS_XMWA"},
        {"square random window of 90.75 m",
         typed(vlm::atRWOV, {{vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_RWOV, 90.75}}), 5,
         "The square side size of the random points with overlap (meters) must be a whole number from 1 to "
         "10000000, not 90.75.",
         "KERNEL_SQUARE_SIDE_RWOV"},
        {"tile side of 600.5 m", typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 600.5}}), 5,
         "The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not 600.5.",
         "TILE_SIZE_XUNI"},
        // 60 x 60 cells of 30 m: tiles of 600 m make 3 x 3; the 100 m default would make 324.
        {"tile side of 600 m", typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 600}}), 0, "SUMMARY: 9 total number of tiles",
         "TILE_SIZE_XUNI"},
        {"neighbour rule of 4.5", typed(vlm::atNSTD, {{vlm::NEIGHBORHOOD_RULE, 4.5}}), 5,
         "The cell neighborhood rule must be 4 or 8 cells, not 4.5.", "NEIGHBORHOOD_RULE"},
    };
    for (const Case& c : cases) {
        const vlmtest::ProgramRun r = Run(SaveVariant("sizes", c.edit));
        if (!c.also.empty()) {
            EXPECT_EQ(r.Count(c.also), 1) << c.label << "\n" << r.out;
        }
        EXPECT_EQ(r.code, c.code) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.said), 1) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has(c.internal)) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Has("Run completed in"), c.code == 0) << c.label << "\n" << r.out;
    }
}

// Under a limit of the address space, with one or several threads, the run
// ends with 0, or with 10 and the memory message; never with an abort, a
// word of the threading library or an unexpected error.
TEST_F(ConsoleRefusals, AMemoryLimitEndsWithZeroOrTenAtEveryThreadCount) {
    const fs::path model = SaveVariant("limited", NoEdit);
    const fs::path err = m_Dir.path() / "stderr.txt";
    for (const long kilobytes : {180000L, 200000L, 220000L, 250000L}) {
        for (const int threads : {1, 3, 8}) {
            const std::string label = std::to_string(kilobytes) + " kB, " + std::to_string(threads) + " threads";
            const vlmtest::ProgramRun r = RunLimited(model, kilobytes, threads, err);
            EXPECT_TRUE(r.code == 0 || r.code == 10) << label << ": exit " << r.code << "\n" << r.out;
            EXPECT_FALSE(r.Has("Unexpected error")) << label << "\n" << r.out;
            EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << label;
            if (r.code == 10) {
                EXPECT_TRUE(r.Has("memory")) << label << "\n" << r.out;
            } else if (r.code == 0) {
                EXPECT_TRUE(r.Has("Run completed in")) << label << "\n" << r.out;
            }
        }
    }
}

// Points of a point table that lie off the map run without them, and the
// ids left out are said once.
TEST_F(ConsoleRefusals, PointsOffTheMapAreNamedWhenLeftOut) {
    const std::string table = U8(m_Dir.path() / "some_off.vpl");
    vlmtest::WriteFileBytes(table, "VPL_TABLE\n[1 : 30 : 30] [2 : -5 : -5] [3 : 1000 : 3] [4 : 20 : 40]\n");
    const vlmtest::ProgramRun r = Run(SaveVariant("points_off", [&](vlm::IModel_CAT& m) {
        m.set_AnalysisType(vlm::atPUPP);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            m.set_Option(id, true);
        m.set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 90);
        m.set_Option(vlm::PUPP_USE_GRID, false);
        m.set_String(vlm::PUPP_TABLE_PATH, vlm::FromUtf8(table));
    }));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.Count("2 points of the point table " + table + " lie outside the map"), 1) << r.out;
    EXPECT_EQ(r.Count("are not analysed: point ids 2, 3."), 1) << r.out;
}

// A batch file of comments and blank lines is read and lists no layer: it is
// said so, not that the file could not be loaded.
TEST_F(ConsoleRefusals, ABatchFileOfCommentsAloneIsSaidToListNoLayer) {
    const fs::path batch = Batch("comments.vbl", "# the maps of 2020\n\n   \n# none yet\n");
    const vlmtest::ProgramRun r = Run(s_Files.model, batch);
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_EQ(r.Count("lists no layer"), 1) << r.out;
    EXPECT_TRUE(r.Has(U8(batch))) << r.out;
    EXPECT_FALSE(r.Has("check for existence, format and permissions")) << r.out;
}

// More threads than cores run as asked, with the files of one thread and
// nothing on standard error.
TEST_F(ConsoleRefusals, MoreThreadsThanCoresRunQuietlyWithTheFilesOfOne) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const fs::path err = m_Dir.path() / "stderr.txt";
    std::string files[2];
    int i = 0;
    for (const unsigned threads : {1u, 4 * cores + 3}) {
        const std::string name = "threads" + std::to_string(threads);
        const fs::path model = SaveVariant(name, NoEdit);
        const std::string script =
            "VLM_THREADS=" + std::to_string(threads) + " exec \"$0\" \"$@\" 2>" + vlmtest::Quote(U8(err));
        const vlmtest::ProgramRun r = vlmtest::RunProgram("/bin/sh", {"-c", script, VLM_CMD_PATH, "-m", U8(model)},
                                                          m_Dir.path());
        EXPECT_EQ(r.code, 0) << threads << "\n" << r.out;
        EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << threads;
        files[i++] = vlmtest::ReadFileBytes(m_Dir.path() / name / "res.class") +
                     vlmtest::ReadFileBytes(m_Dir.path() / name / "res.land");
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[0], files[1]);
}

// A map in degrees is refused for what the same cells in metres are refused
// for, in the same words, before it is told to reproject: a negative no-data
// value whose positive twin is a class is told from the file with the count
// the census of the map in metres finds.
TEST_F(ConsoleRefusals, AMapInDegreesIsRefusedForWhatTheSameCellsInMetresAre) {
    const struct Case {
        const char* name;
        GDALDataType type;
        std::optional<double> declared;
        double five;                        // the two cells the layer reads as class 5
        const char* field7;                 // of the batch line
        std::optional<int32_t> model_nodata;  // the model row's own, in place of the batch line
        // The whole refusal is the same; else its first sentence (the free
        // value a real band's advice proposes is worked out otherwise).
        bool whole_line;
    } cases[] = {
        // A model row's -5 beside a band declaring nothing takes class 5 (a
        // band declaring +5 has its no-data cells there: no class is lost).
        {"model row -5 beside a band declaring none", GDT_Int32, std::nullopt, 5.0, "x", -5, true},
        // The layer reads a real as the whole number GDAL rounds it to.
        {"field 7 -5 beside reals of 4.6", GDT_Float32, std::nullopt, 4.6, "-5", std::nullopt, false},
    };
    const std::string said = "The no-data value -5 of the layer ";
    const std::string lost =
        " is taken by its absolute value, as no-data and background values are: the 2 cells of class 5, inside the "
        "landscape, would be read as no-data and the class lost.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string refusal[2];
        int k = 0;
        for (const char* units : {"metres", "degrees"}) {
            const bool degrees = std::string(units) == "degrees";
            const fs::path folder = m_Dir.path() / units;
            fs::create_directories(folder);
            const fs::path map = folder / "five.tif";
            GDALAllRegister();
            GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), 4, 4, 1, c.type, nullptr);
            ASSERT_NE(ds, nullptr);
            double metres[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
            double degree_cells[6] = {2.0, 0.0003, 0.0, 1.0, 0.0, -0.0003};
            GDALSetGeoTransform(ds, degrees ? degree_cells : metres);
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            ASSERT_EQ(OSRSetFromUserInput(srs, degrees ? "EPSG:4326" : "EPSG:32631"), OGRERR_NONE);
            GDALSetSpatialRef(ds, srs);
            OSRDestroySpatialReference(srs);
            GDALRasterBandH band = GDALGetRasterBand(ds, 1);
            if (c.declared) GDALSetRasterNoDataValue(band, *c.declared);
            std::vector<double> cells = {9, 9, 9, 9, 1, 1, 2, c.five, 1, 2, 2, c.five, 3, 3, 2, 1};
            EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 4, 4, cells.data(), 4, 4, GDT_Float64, 0, 0), CE_None);
            GDALClose(ds);
            const std::string line = U8(map) + ", x, 999, x, x, 1, " + c.field7 + ", IDF_GeoTIFF";
            const std::string name = std::string("five_") + units;
            vlmtest::ProgramRun r;
            if (c.model_nodata) {
                const fs::path model = SaveVariant(name, [&](vlm::IModel_CAT& m) {
                    auto info = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(
                        vlm::CBatchEntry(vlm::FromUtf8(line)));
                    ASSERT_TRUE(info);
                    info->set_NoDataValue(*c.model_nodata);
                    m.get_InputBatch()->Clear();
                    m.get_InputBatch()->Add(info);
                });
                r = Run(model);
            } else {
                r = Run(SaveVariant(name, NoEdit), Batch(name + ".vbl", line + "\n"));
            }
            EXPECT_EQ(r.code, 5) << units << "\n" << r.out;
            EXPECT_FALSE(r.Has("not in metres")) << units << "\n" << r.out;
            const size_t at = r.out.find(said + U8(map) + lost);
            ASSERT_NE(at, std::string::npos) << units << "\n" << r.out;
            refusal[k] = r.out.substr(at, r.out.find('\n', at) - at);
            for (size_t p; (p = refusal[k].find(U8(folder))) != std::string::npos;)
                refusal[k].replace(p, U8(folder).size(), "<folder>");
            ++k;
        }
        if (c.whole_line) {
            EXPECT_EQ(refusal[1], refusal[0]);
        }
    }
}

// What a run of vlm_cmd with |args| cost: the largest memory it held (kB)
// and the bytes it read; -1 where it did not end with 5.
struct RunCost {
    long kilobytes = -1;
    long long bytes_read = -1;
};

RunCost RefusalCost(const std::vector<std::string>& args) {
    std::vector<char*> argv = {const_cast<char*>(VLM_CMD_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VLM_CMD_PATH, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    RunCost cost;
    if (spawned != 0) return cost;
    // Its reads are counted while it is left unreaped.
    siginfo_t ended {};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0) return cost;
    long long read = -1;
    std::istringstream io(vlmtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/io"));
    for (std::string key; io >> key;)
        if (key == "rchar:") io >> read;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 5) return cost;
    cost.kilobytes = usage.ru_maxrss;
    cost.bytes_read = read;
    return cost;
}

// A refusal of a map in degrees is cheap: it reads the map once, a block at
// a time, whether it counts the cells a negative no-data value would take
// and finds the value its advice proposes (a refusal of its own) or counts
// none and tells the map to reproject (a value the cells cannot hold is not
// read for); a map of 64 MiB costs about the memory of a map of a few cells.
TEST_F(ConsoleRefusals, ARefusalOfAMapInDegreesReadsItOnceInMemoryThatDoesNotGrowWithIt) {
    // A child starts from this process's memory: the maps are written with
    // a small block cache, before any run.
    GDALAllRegister();
    const GIntBig cache = GDALGetCacheMax64();
    GDALSetCacheMax64(1 << 20);
    // Ids from 1 up, as Int32 and as UInt16 (which holds them up to 65535).
    std::map<std::pair<GDALDataType, int>, fs::path> maps;
    for (const GDALDataType type : {GDT_Int32, GDT_UInt16}) {
        for (const int side : {8, 4096}) {
            const fs::path map = m_Dir.path() / ("ids" + std::to_string(side) + GDALGetDataTypeName(type) + ".tif");
            GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), side, side, 1, type, nullptr);
            ASSERT_NE(ds, nullptr);
            double gt[6] = {2.0, 0.0003, 0.0, 1.0, 0.0, -0.0003};
            GDALSetGeoTransform(ds, gt);
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            ASSERT_EQ(OSRSetFromUserInput(srs, "EPSG:4326"), OGRERR_NONE);
            GDALSetSpatialRef(ds, srs);
            OSRDestroySpatialReference(srs);
            std::vector<int32_t> row(static_cast<size_t>(side));
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = y * side + x + 1;
                GDALRasterBandH band = GDALGetRasterBand(ds, 1);
                ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Int32, 0, 0), CE_None);
            }
            GDALClose(ds);
            maps[{type, side}] = map;
        }
    }
    GDALSetCacheMax64(cache);
    // 5 is a class; no cell holds 100000000, nor can a UInt16 cell hold 70000.
    const std::pair<GDALDataType, const char*> cases[] = {
        {GDT_Int32, "-5"}, {GDT_Int32, "-100000000"}, {GDT_UInt16, "-70000"}};
    for (const auto& [type, field7] : cases) {
        SCOPED_TRACE(field7);
        const long long size = static_cast<long long>(fs::file_size(maps[{type, 4096}]));
        RunCost cost[2];
        for (int m = 0; m < 2; ++m) {
            const fs::path& map = maps[{type, m == 0 ? 8 : 4096}];
            const std::string name = map.stem().string() + field7;
            const fs::path batch = Batch(name + ".vbl", U8(map) + ", x, 999, x, x, 1, " + field7 + ", IDF_GeoTIFF\n");
            const fs::path model = SaveVariant(name, NoEdit);
            cost[m] = RefusalCost({"-m", U8(model), "-b", U8(batch)});
            ASSERT_GT(cost[m].kilobytes, 0);
        }
        EXPECT_LT(cost[1].kilobytes - cost[0].kilobytes, 16 * 1024)
            << cost[0].kilobytes << " kB for 8 x 8 cells, " << cost[1].kilobytes << " kB for 4096 x 4096";
        EXPECT_LT(cost[1].bytes_read, size + size / 2) << "a map of " << size << " bytes";
    }
}

// A tile or point grid whose negative no-data value has a positive twin among
// its ids runs in metres (the run reads those cells as no-data, asking no
// question of the grid's classes): in degrees it is told to reproject, not
// refused for a class lost.
TEST_F(ConsoleRefusals, ASideGridInDegreesIsToldOnlyToReprojectWhereInMetresItRuns) {
    // The example's 60 x 60 cells, in four quarters of ids 1 to 4.
    const auto write_grid = [&](const fs::path& path, bool degrees) {
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), 60, 60, 1, GDT_Int16, nullptr);
        ASSERT_NE(ds, nullptr);
        // In metres it lies on the example's cells, as the example does without a coordinate system.
        double metres[6] = {0.0, 30.0, 0.0, 1800.0, 0.0, -30.0};
        double degree_cells[6] = {2.0, 0.0003, 0.0, 1.0, 0.0, -0.0003};
        GDALSetGeoTransform(ds, degrees ? degree_cells : metres);
        if (degrees) {
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            ASSERT_EQ(OSRSetFromUserInput(srs, "EPSG:4326"), OGRERR_NONE);
            GDALSetSpatialRef(ds, srs);
            OSRDestroySpatialReference(srs);
        }
        std::vector<int16_t> cells(3600);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<int16_t>(1 + (i / 60 >= 30) * 2 + (i % 60 >= 30));
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 60, 60, cells.data(), 60, 60, GDT_Int16, 0, 0),
                  CE_None);
        GDALClose(ds);
    };
    const struct Case {
        const char* what;
        int32_t type;
        int32_t grid_info;
    } cases[] = {{"user tile layer", vlm::atXUPT, vlm::XUPT_GRID_INFO},
                 {"point grid", vlm::atPUPP, vlm::PUPP_GRID_INFO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool degrees : {false, true}) {
            const std::string name =
                std::string(c.type == vlm::atXUPT ? "tiles" : "points") + (degrees ? "_deg" : "_m");
            const fs::path grid = m_Dir.path() / (name + ".tif");
            write_grid(grid, degrees);
            const std::string line = U8(grid) + ", x, 999, x, x, 1, -1, IDF_GeoTIFF";
            const vlmtest::ProgramRun r = Run(SaveVariant(name, [&](vlm::IModel_CAT& m) {
                m.set_AnalysisType(c.type);
                for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                    m.set_Option(id, true);
                if (c.type == vlm::atPUPP) {
                    m.set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
                    m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 90);
                    m.set_Option(vlm::PUPP_USE_GRID, true);
                }
                m.set_String(c.grid_info, vlm::FromUtf8(line));
            }));
            EXPECT_FALSE(r.Has("is taken by its absolute value")) << r.out;
            if (!degrees) {
                EXPECT_EQ(r.code, 0) << r.out;
                continue;
            }
            EXPECT_EQ(r.code, 5) << r.out;
            EXPECT_EQ(r.Count("The " + std::string(c.what) + ": The map is not in metres: its coordinate system is in "
                              "degrees."),
                      1)
                << r.out;
        }
    }
}

}  // namespace
