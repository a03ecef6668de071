// What the consistency check asks before a run, through the real console
// program: every value the run reads within the limits its dialog puts on
// it, a layer row's own class descriptor file, a background value the census
// can read, a tile grid of the map's size before it is read, and every file
// the run writes beside the map.
#include <gdal.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

class ConsoleChecks : public vlmtest::ExampleSuite<ConsoleChecks> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("checks", 60, 60, 6.0, 0.01), fs::path("out") / "checks");
    }

    // The example model, results under |name|, edited by |change|.
    fs::path SaveVariant(const std::string& name, const std::function<void(vlm::IModel_CAT&)>& change) {
        return vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, change);
    }

    vlmtest::ProgramRun Run(const fs::path& model, const fs::path& batch = fs::path()) {
        std::vector<std::string> args = {"-m", U8(model)};
        if (!batch.empty()) args.insert(args.end(), {"-b", U8(batch)});
        return vlmtest::RunProgram(VLM_CMD_PATH, args, m_Dir.path());
    }

    vlmtest::TempDir m_Dir;
};

// The analysis type with every level of it on and the numerics given.
std::function<void(vlm::IModel_CAT&)> Typed(int32_t type, std::vector<std::pair<int32_t, double>> numerics) {
    return [type, numerics](vlm::IModel_CAT& m) {
        m.set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            m.set_Option(id, true);
        for (const auto& n : numerics) m.set_Numeric(n.first, n.second);
    };
}

// The whole-landscape analysis with the numerics given and metrics selected.
std::function<void(vlm::IModel_CAT&)> Landscape(std::vector<std::pair<int32_t, double>> numerics,
                                               std::vector<int32_t> metrics = {}) {
    return [numerics, metrics](vlm::IModel_CAT& m) {
        for (const auto& n : numerics) m.set_Numeric(n.first, n.second);
        for (int32_t id : metrics) m.set_MetricSelected(id, true);
    };
}

// Writes |literal| as the stored value of the numeric |id| in the model file,
// as a tool on the file would: 9e999 is stored as infinity, 'nan' as text.
void StoreNumeric(const fs::path& model, int32_t id, const std::string& literal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(U8(model).c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE vlm_table_numerics SET value = " + literal + " WHERE numeric_idx = " + std::to_string(id) + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_GT(sqlite3_changes(db), 0) << sql;
    sqlite3_close(db);
}

// Each value the run reads outside what its dialog takes, and each file of a
// layer row the run cannot read, is refused by the check, once, in the
// dialog's words; nothing is analysed.
TEST_F(ConsoleChecks, ValuesAndLayerFilesTheRunCannotTakeAreRefusedBeforeTheRun) {
    const std::string missing_cpf = U8(m_Dir.path() / "no_classes.vds");
    const std::string garbage_cpf = U8(m_Dir.path() / "garbage.vds");
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
    vlmtest::WriteFileBytes(garbage_cpf, bytes);
    const auto layer_row = [](std::function<void(vlm::ILayer_INFO<int32_t>&)> edit) {
        return [edit](vlm::IModel_CAT& m) {
            auto batch = m.get_InputBatch();
            edit(*batch->get_Layer(batch->get_IdxBegin()));
        };
    };
    const std::string map = U8(s_Files.raster);
    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        std::string said;  // once
        std::vector<std::pair<int32_t, std::string>> stored = {};  // written into the file as it stands
    } cases[] = {
        {"background edge share of -20 %", Landscape({{vlm::clBGND_PART_EDGE_VAL, -20}}),
         "The percentage of background and boundary edges counted as edge must lie between 0 and 100, not -20."},
        {"background edge share of 150 %", Landscape({{vlm::clBGND_PART_EDGE_VAL, 150}}),
         "The percentage of background and boundary edges counted as edge must lie between 0 and 100, not 150."},
        {"background edge share of 100.0001 %", Landscape({{vlm::clBGND_PART_EDGE_VAL, 100.0001}}),
         "The percentage of background and boundary edges counted as edge must lie between 0 and 100, not "
         "100.0001."},
        {"maximum of 0 classes", Landscape({{vlm::lMAX_CLASS_NUMBER, 0}}, {vlm::mid::lRPR}),
         "The maximum number of classes must be a whole number from 1 to 2147483647, not 0."},
        {"maximum of -3 classes", Landscape({{vlm::lMAX_CLASS_NUMBER, -3}}, {vlm::mid::lRPR}),
         "The maximum number of classes must be a whole number from 1 to 2147483647, not -3."},
        {"edge depth of -50 m",
         [](vlm::IModel_CAT& m) {
             m.set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
             m.set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, -50);
         },
         "The fixed edge depth must be 0 or more, not -50."},
        {"tile side of 1e9 m", Typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 1e9}}),
         "The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not 1e+09."},
        {"moving window side of 1e9 m",
         Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_XMWA, 1e9}}),
         "The square side size of the moving window (meters) must be a whole number from 1 to 10000000, not 1e+09."},
        {"random window radius of 1e9 m",
         Typed(vlm::atRNOV, {{vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_RNOV, 1e9}}),
         "The circle radius of the random points without overlap (meters) must be a whole number from 1 to "
         "10000000, not 1e+09."},
        {"background edge share of inf %", Landscape({}),
         "The percentage of background and boundary edges counted as edge must lie between 0 and 100, not inf.",
         {{vlm::clBGND_PART_EDGE_VAL, "9e999"}}},
        {"background edge share of nan %", Landscape({}),
         "The percentage of background and boundary edges counted as edge must lie between 0 and 100, not nan.",
         {{vlm::clBGND_PART_EDGE_VAL, "'nan'"}}},
        {"tile side of -inf m", Typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 600}}),
         "The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not -inf.",
         {{vlm::TILE_SIZE_XUNI, "-9e999"}}},
        {"moving window side of nan m",
         Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_XMWA, 90}}),
         "The square side size of the moving window (meters) must be a whole number from 1 to 10000000, not nan.",
         {{vlm::KERNEL_SQUARE_SIDE_XMWA, "'nan'"}}},
        {"sample count of inf",
         Typed(vlm::atRNOV, {{vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_RNOV, 30},
                             {vlm::SAMPLE_COUNT_RNOV, 5}}),
         "The sample count of the random points without overlap must be a whole number from 1 to 42949672, not inf.",
         {{vlm::SAMPLE_COUNT_RNOV, "9e999"}}},
        {"edge depth of -inf m", [](vlm::IModel_CAT& m) { m.set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true); },
         "The fixed edge depth must be 0 or more, not -inf.", {{vlm::pclEDGE_DEPTH_FIXED_VAL, "-9e999"}}},
        {"maximum of 1.5 classes", Landscape({}, {vlm::mid::lRPR}),
         "The maximum number of classes must be a whole number from 1 to 2147483647, not 1.5.",
         {{vlm::lMAX_CLASS_NUMBER, "1.5"}}},
        {"maximum of 2147483648 classes", Landscape({}, {vlm::mid::lRPR}),
         "The maximum number of classes must be a whole number from 1 to 2147483647, not 2147483648.",
         {{vlm::lMAX_CLASS_NUMBER, "2147483648"}}},
        // A fraction of a whole-number value is refused in the words of its limits, not cut.
        {"sample count of 1.5",
         Typed(vlm::atRNOV, {{vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_RNOV, 30},
                             {vlm::SAMPLE_COUNT_RNOV, 1.5}}),
         "The sample count of the random points without overlap must be a whole number from 1 to 42949672, not 1.5."},
        {"sample count of 5.5",
         Typed(vlm::atRWOV, {{vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_RWOV, 90},
                             {vlm::SAMPLE_COUNT_RWOV, 5.5}}),
         "The sample count of the random points with overlap must be a whole number from 1 to 42949672, not 5.5."},
        {"sample count of 7.9",
         Typed(vlm::atRNOV, {{vlm::KERNEL_SHAPE_RNOV, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_RNOV, 90},
                             {vlm::SAMPLE_COUNT_RNOV, 7.9}}),
         "The sample count of the random points without overlap must be a whole number from 1 to 42949672, not 7.9."},
        {"round moving window of 150.5 m",
         Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_XMWA, 150.5}}),
         "The circle radius of the moving window (meters) must be a whole number from 1 to 10000000, not 150.5."},
        {"tile side of 150.5 m", Typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 150.5}}),
         "The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not 150.5."},
        {"hexagonal random window of 150.5 m",
         Typed(vlm::atRWOV, {{vlm::KERNEL_SHAPE_RWOV, vlm::ksHexagon}, {vlm::KERNEL_HEXAGON_RADIUS_RWOV, 150.5},
                             {vlm::SAMPLE_COUNT_RWOV, 5}}),
         "The hexagon radius of the random points with overlap (meters) must be a whole number from 1 to 10000000, "
         "not 150.5."},
        {"tile side too large for the map", Typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 1000000}}),
         "please reduce the tile size: " + map},
        {"moving window too large for the map",
         Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_XMWA, 1000000}}),
         "please reduce the moving window size: " + map},
        {"random window too large for the map",
         Typed(vlm::atRNOV, {{vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle}, {vlm::KERNEL_CIRCLE_RADIUS_RNOV, 1000000},
                             {vlm::SAMPLE_COUNT_RNOV, 5}}),
         "please reduce the sample window size: " + map},
        {"layer row background -2147483648",
         layer_row([](vlm::ILayer_INFO<int32_t>& l) { l.set_BackgroundValue(-2147483647 - 1); }),
         "holds \"-2147483648\", which has no absolute value in the 32-bit integer range"},
        // A row as an import stopped midway leaves it, for a map that opens and states its size.
        {"layer row of 0 rows", layer_row([](vlm::ILayer_INFO<int32_t>& l) { l.set_RowCount(0); }),
         "Invalid row count, column count or cell size for layer " + map +
             " (rows 0, columns 60, cell size 30): the layer holds no whole size of its own (rows and columns of at "
             "least 1, cells of at least 0.001), while the map states 60 rows, 60 columns and cells of 30; add the "
             "map to the model again (or name it in a batch file, with x for its size) so that its size is read "
             "from it."},
        {"layer row of cell size 0", layer_row([](vlm::ILayer_INFO<int32_t>& l) { l.set_CellSize(0.0); }),
         "Invalid row count, column count or cell size for layer " + map +
             " (rows 60, columns 60, cell size 0): the layer holds no whole size of its own"},
        {"layer row's class descriptor file missing",
         layer_row([&](vlm::ILayer_INFO<int32_t>& l) { l.set_NameCPF(vlm::FromUtf8(missing_cpf)); }),
         "Cannot open class descriptor file: " + missing_cpf},
        {"layer row's class descriptor file of garbage",
         layer_row([&](vlm::ILayer_INFO<int32_t>& l) { l.set_NameCPF(vlm::FromUtf8(garbage_cpf)); }), garbage_cpf},
    };
    for (const Case& c : cases) {
        const fs::path model = SaveVariant("values", c.edit);
        for (const auto& [id, literal] : c.stored) StoreNumeric(model, id, literal);
        const vlmtest::ProgramRun r = Run(model);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.said), 1) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("not set")) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Run completed")) << c.label << "\n" << r.out;
    }
    // The ends of each range run.
    const struct Taken {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
    } taken[] = {
        {"background edge share of 0 %", Landscape({{vlm::clBGND_PART_EDGE_VAL, 0}})},
        {"background edge share of 100 %", Landscape({{vlm::clBGND_PART_EDGE_VAL, 100}})},
        {"maximum of 1 class", Landscape({{vlm::lMAX_CLASS_NUMBER, 1}}, {vlm::mid::lRPR})},
    };
    for (const Taken& t : taken) {
        const vlmtest::ProgramRun r = Run(SaveVariant("taken", t.edit));
        EXPECT_EQ(r.code, 0) << t.label << "\n" << r.out;
        EXPECT_TRUE(r.Has("Run completed")) << t.label << "\n" << r.out;
    }
}

// The landscape rows of a result file: each row's values by column name.
std::vector<std::map<std::string, std::string>> LandRows(const fs::path& land) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream text(vlmtest::ReadFileBytes(land));
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            out.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
        }
        return out;
    };
    std::string line;
    if (!std::getline(text, line)) return rows;
    const std::vector<std::string> names = cells(line);
    while (std::getline(text, line)) {
        const std::vector<std::string> values = cells(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
        rows.push_back(row);
    }
    return rows;
}

// A numeric stored as what it is not (text, an empty text, binary data)
// refuses the model at load (exit 2), naming the parameter and the value,
// where a default would run another analysis and end with 0. A number
// SQLite stores for a text that is one runs as that number: on a map whose
// class 1 lies on a diagonal, 4 neighbours make six patches where 8 make two.
TEST_F(ConsoleChecks, ValuesStoredAsAnotherTypeAreRefusedAtLoadAndNumbersRunAsStored) {
    // 4 x 4 cells of 30 m: class 1 on the diagonal (four cells apart under 4
    // neighbours, one patch under 8), class 2 in the two triangles beside it
    // (two patches under 4 neighbours, one under 8).
    const fs::path raster = m_Dir.path() / "diagonal.tif";
    GDALAllRegister();
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), U8(raster).c_str(), 4, 4, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 0.0, 4000120.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    int32_t cells[16];
    for (int i = 0; i < 16; ++i) cells[i] = i % 5 == 0 ? 1 : 2;
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 4, 4, cells, 4, 4, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
    const fs::path batch = m_Dir.path() / "diagonal.vbl";
    vlmtest::WriteFileBytes(batch, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");

    const struct Case {
        const char* label;
        int32_t type;  // analysis type
        int32_t id;
        std::string stored;
        std::string said;  // empty: runs
        std::string patches = "";
    } cases[] = {
        {"neighbour rule '4x'", vlm::atNSTD, vlm::NEIGHBORHOOD_RULE, "'4x'",
         "the numeric parameter NEIGHBORHOOD_RULE holds \"4x\", which is not a number."},
        {"round window 'round'", vlm::atXMWA, vlm::KERNEL_SHAPE_XMWA, "'round'",
         "the numeric parameter KERNEL_SHAPE_XMWA holds \"round\", which is not a number."},
        {"sample count ''", vlm::atRNOV, vlm::SAMPLE_COUNT_RNOV, "''",
         "the numeric parameter SAMPLE_COUNT_RNOV holds \"\", which is not a number."},
        {"tile side as binary data", vlm::atXUNI, vlm::TILE_SIZE_XUNI, "x'313530'",
         "the numeric parameter TILE_SIZE_XUNI holds (binary data), which is not a number."},
        {"background edge share '4x'", vlm::atNSTD, vlm::clBGND_PART_EDGE_VAL, "'4x'",
         "the numeric parameter clBGND_PART_EDGE_VAL holds \"4x\", which is not a number."},
        {"neighbour rule '4'", vlm::atNSTD, vlm::NEIGHBORHOOD_RULE, "'4'", "", "6.0000"},
        {"neighbour rule 4", vlm::atNSTD, vlm::NEIGHBORHOOD_RULE, "4", "", "6.0000"},
        {"neighbour rule 8", vlm::atNSTD, vlm::NEIGHBORHOOD_RULE, "8", "", "2.0000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "typed" + std::to_string(n++);
        const fs::path model = SaveVariant(name, [&](vlm::IModel_CAT& m) {
            m.set_AnalysisType(c.type);
            for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                m.set_Option(id, true);
        });
        StoreNumeric(model, c.id, c.stored);
        const vlmtest::ProgramRun r = Run(model, batch);
        if (!c.said.empty()) {
            EXPECT_EQ(r.code, 2) << c.label << "\n" << r.out;
            EXPECT_EQ(r.Count("Errors were encountered while reading the model file \"" + U8(model) + "\": " + c.said),
                      1)
                << c.label << "\n" << r.out;
            EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
            continue;
        }
        EXPECT_EQ(r.code, 0) << c.label << "\n" << r.out;
        const auto land = LandRows(m_Dir.path() / name / "res.land");
        ASSERT_EQ(land.size(), 1u) << c.label << "\n" << r.out;
        EXPECT_EQ(land[0].at("NP"), c.patches) << c.label;
        EXPECT_EQ(land[0].at("TA"), "1.4400") << c.label;  // 16 cells of 900 m2, in hectares
    }
}

// A GeoTIFF at |path| of |rows| x |cols| cells of |cell| m, classes 1 to 3 in stripes.
void WriteStripes(const fs::path& path, int rows, int cols, double cell) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), cols, rows, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, cell, 0.0, 4000000.0, 0.0, -cell};
    GDALSetGeoTransform(ds, gt);
    std::vector<int32_t> cells(static_cast<size_t>(rows) * cols);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + static_cast<int32_t>(i % static_cast<size_t>(cols)) / 7 % 3;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32,
                           0, 0),
              CE_None);
    GDALClose(ds);
}

// The model's one layer row, for |map| as a batch line with x for its size reads it now.
std::function<void(vlm::IModel_CAT&)> OnlyLayer(const fs::path& map) {
    return [map](vlm::IModel_CAT& m) {
        auto batch = m.get_InputBatch();
        while (batch->get_IdxEnd() > batch->get_IdxBegin()) batch->Remove(batch->get_IdxBegin());
        const std::wstring line = vlm::FromPath(map) + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
        auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        ASSERT_TRUE(record) << U8(map);
        batch->Add(record);
    };
}

// A map written again under its name with other cells, or more rows, than its
// layer row keeps would run at the row's size (60 m cells as 30 m ones give a
// quarter of the area, with exit 0): the check refuses it, naming both sizes
// and how to have the map read again, and nothing is written. The map as the
// row describes it runs, also at a cell size no decimal text holds exactly.
TEST_F(ConsoleChecks, AMapWrittenAgainWithAnotherSizeIsNotRunAtTheSizeItsRowKeeps) {
    const fs::path map = m_Dir.path() / "rewritten.tif";
    fs::copy_file(s_Files.raster, map);
    const fs::path model = SaveVariant("rewritten", [&](vlm::IModel_CAT& m) {
        auto layer = m.get_InputBatch()->get_Layer(m.get_InputBatch()->get_IdxBegin());
        layer->set_NameExternal(vlm::FromPath(map));
        layer->set_FilePath(vlm::FromPath(map));
    });
    const fs::path results = m_Dir.path() / "rewritten";
    const auto result_files = [&results] {
        int count = 0;
        for (const auto& e : fs::directory_iterator(results)) count += e.path().filename().u8string().rfind("res.", 0) == 0;
        return count;
    };
    {
        const vlmtest::ProgramRun r = Run(model);
        ASSERT_EQ(r.code, 0) << r.out;
        const auto land = LandRows(results / "res.land");
        ASSERT_EQ(land.size(), 1u) << r.out;
        EXPECT_EQ(land[0].at("TA"), "324.0000");  // 60 x 60 cells of 900 m2, in hectares
        for (const auto& e : fs::directory_iterator(results)) fs::remove(e.path());
    }
    const std::string row = "The row count, column count or cell size of the layer " + U8(map) + " (rows 60, columns 60, "
                            "cell size 30) is not the map's own: the map states ";
    const std::string advice = "; add the map to the model again (or name it in a batch file, with x for its size) "
                               "so that its size is read from it.";
    const struct Case {
        const char* label;
        std::function<void()> rewrite;
        std::string said;
    } cases[] = {
        {"60 m cells, same rows and columns",
         [&] {
             GDALDatasetH ds = GDALOpen(U8(map).c_str(), GA_Update);
             ASSERT_NE(ds, nullptr);
             double gt[6] = {500000.0, 60.0, 0.0, 4000000.0, 0.0, -60.0};
             GDALSetGeoTransform(ds, gt);
             GDALClose(ds);
         },
         row + "60 rows, 60 columns and cells of 60" + advice},
        // One row more would be read as the row's 60, the last one left out.
        {"61 rows of 30 m",
         [&] {
             WriteStripes(m_Dir.path() / "taller.tif", 61, 60, 30.0);
             fs::rename(m_Dir.path() / "taller.tif", map);
         },
         row + "61 rows, 60 columns and cells of 30" + advice},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(results)) fs::remove(e.path());
        fs::remove(map);
        fs::copy_file(s_Files.raster, map);
        c.rewrite();
        const vlmtest::ProgramRun r = Run(model);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.said), 1) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(result_files(), 0) << c.label << "\n" << r.out;
    }

    // Cells of 10/3 m, kept by the model file as it stands and as texts of 17
    // and 15 digits: the same size, which runs.
    const fs::path thirds = m_Dir.path() / "thirds.tif";
    WriteStripes(thirds, 12, 12, 10.0 / 3.0);
    for (const char* stored : {"", "'3.3333333333333335'", "'3.33333333333333'"}) {
        const fs::path saved = SaveVariant("thirds", OnlyLayer(thirds));
        if (*stored != '\0') {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(U8(saved).c_str(), &db), SQLITE_OK);
            const std::string sql = std::string("UPDATE vlm_landscape_layers SET cell_size = ") + stored + ";";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            EXPECT_GT(sqlite3_changes(db), 0) << sql;
            sqlite3_close(db);
        }
        const vlmtest::ProgramRun r = Run(saved);
        EXPECT_EQ(r.code, 0) << stored << "\n" << r.out;
        EXPECT_TRUE(r.Has("Run completed")) << stored << "\n" << r.out;
    }
}

// The value dialogs take what the check takes: the one table of limits.
TEST(NumericEntryLimits, TheDialogsRefuseWhatTheCheckRefuses) {
    const struct Case {
        int32_t id;
        double value;
        bool taken;
    } cases[] = {
        {vlm::clBGND_PART_EDGE_VAL, -20, false}, {vlm::clBGND_PART_EDGE_VAL, 150, false},
        {vlm::clBGND_PART_EDGE_VAL, 35, true},   {vlm::lMAX_CLASS_NUMBER, 0, false},
        {vlm::lMAX_CLASS_NUMBER, -3, false},     {vlm::lMAX_CLASS_NUMBER, 7, true},
        {vlm::pclEDGE_DEPTH_FIXED_VAL, -50, false}, {vlm::pclEDGE_DEPTH_FIXED_VAL, 0, true},
        {vlm::TILE_SIZE_XUNI, 1e9, false},       {vlm::TILE_SIZE_XUNI, 3000, true},
        {vlm::KERNEL_SQUARE_SIDE_XMWA, 1e9, false}, {vlm::KERNEL_CIRCLE_RADIUS_PUPP, 1e9, false},
        {vlm::KERNEL_HEXAGON_RADIUS_RWOV, 1e9, false}, {vlm::KERNEL_SQUARE_SIDE_RNOV, 1e9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlm::NumericEntryProblem(c.id, c.value).empty(), c.taken) << c.id << " " << c.value;
    EXPECT_EQ(vlm::NumericEntryProblem(vlm::pclEDGE_DEPTH_FIXED_VAL, -50), L"The value must be 0 or more.");
}

// A tile grid of 100000 x 100000 cells beside a map of 60 x 60 is refused
// for its size before it is read: under a limit of the address space far
// below its 40 GB the program ends with the refusal, not for memory.
TEST_F(ConsoleChecks, ATileGridFarLargerThanTheMapIsRefusedForItsSize) {
    const fs::path huge = m_Dir.path() / "huge_tiles.tif";
    GDALAllRegister();
    char sparse[] = "SPARSE_OK=TRUE";
    char* options[] = {sparse, nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(huge).c_str(), 100000, 100000, 1, GDT_Int32,
                                 options);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 0.0, 5200000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALClose(ds);
    const std::string line = U8(huge) + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
    const fs::path model = SaveVariant("huge", [&](vlm::IModel_CAT& m) {
        Typed(vlm::atXUPT, {})(m);
        m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(line));
    });
    const std::string script = "ulimit -v 2000000; exec \"$0\" \"$@\"";
    const vlmtest::ProgramRun r =
        vlmtest::RunProgram("/bin/sh", {"-c", script, VLM_CMD_PATH, "-m", U8(model)}, m_Dir.path());
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_EQ(r.Count("The user tile layer (100000 rows, 100000 columns) does not match the landscape (60 rows, 60 "
                      "columns): " + line),
              1)
        << r.out;
    EXPECT_FALSE(r.Has("memory")) << r.out;
}

// A tile or point grid that does not exist is named as what it is.
TEST_F(ConsoleChecks, AMissingSideGridIsNamedAsWhatItIs) {
    const std::string missing = U8(m_Dir.path() / "no_grid.tif");
    const std::string line = missing + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        std::string said;
    } cases[] = {
        {"tile grid",
         [&](vlm::IModel_CAT& m) {
             Typed(vlm::atXUPT, {})(m);
             m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(line));
         },
         "The user tile layer: File does not exist: " + missing},
        {"point grid",
         [&](vlm::IModel_CAT& m) {
             Typed(vlm::atPUPP, {{vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_PUPP, 90}})(m);
             m.set_Option(vlm::PUPP_USE_GRID, true);
             m.set_String(vlm::PUPP_GRID_INFO, vlm::FromUtf8(line));
         },
         "The point grid: File does not exist: " + missing},
    };
    for (const Case& c : cases) {
        const vlmtest::ProgramRun r = Run(SaveVariant("side", c.edit));
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.said), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(missing), 1) << c.label << "\n" << r.out;
    }
}

// A table file of the model that every layer reads, refused, is said once
// for a batch of several layers, and so is a layer's missing file that the
// batch file lists: by the check, not again by loading the batch.
TEST_F(ConsoleChecks, ARefusalIsSaidOnceForABatchOfSeveralLayers) {
    const std::string table = U8(m_Dir.path() / "hello.vtb");
    const std::string descriptors = U8(m_Dir.path() / "missing.vds");
    vlmtest::WriteFileBytes(table, "hello\n");
    const fs::path second = m_Dir.path() / "second.tif";
    fs::copy_file(s_Files.raster, second);
    const std::string missing = U8(m_Dir.path() / "missing.tif");
    const auto line = [](const std::string& path) { return path + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n"; };
    const fs::path two = m_Dir.path() / "two.vbl";
    vlmtest::WriteFileBytes(two, line(U8(s_Files.raster)) + line(U8(second)));
    const fs::path with_missing = m_Dir.path() / "with_missing.vbl";
    vlmtest::WriteFileBytes(with_missing, line(U8(s_Files.raster)) + line(missing) + line(U8(second)));
    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        fs::path batch;
        std::string said;
    } cases[] = {
        {"contrast table without its signature",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromUtf8(table)); }, two,
         table},
        {"class descriptor file missing",
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromUtf8(descriptors)); },
         two, descriptors},
        {"layer file missing", [](vlm::IModel_CAT&) {}, with_missing, "File does not exist: " + missing},
    };
    for (const Case& c : cases) {
        const vlmtest::ProgramRun r = Run(SaveVariant("several", c.edit), c.batch);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.said), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
    }
}

// A table file that no selected metric needs and that cannot be read is
// warned of once, before the run, which then completes on a batch of two
// layers without saying it again.
TEST_F(ConsoleChecks, ATableNoSelectedMetricNeedsIsWarnedOfOnceBeforeTheRun) {
    const std::string missing = U8(m_Dir.path() / "no_similarity.vtb");
    const std::string hello = U8(m_Dir.path() / "hello_resistance.vtb");
    vlmtest::WriteFileBytes(hello, "hello\n");
    const fs::path second = m_Dir.path() / "second.tif";
    fs::copy_file(s_Files.raster, second);
    const fs::path two = m_Dir.path() / "two.vbl";
    vlmtest::WriteFileBytes(two, U8(s_Files.raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n" + U8(second) +
                                     ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const struct Case {
        const char* label;
        int32_t path_id;
        std::string path;
    } cases[] = {
        {"similarity table missing", vlm::pclTABLE_PATH_SIMILARITY, missing},
        {"resistance table of other text", vlm::pclTABLE_PATH_RESISTANCE, hello},
        {"edge depth table missing beside a fixed depth", vlm::pclTABLE_PATH_EDGE_DEPTH, missing},
    };
    for (const Case& c : cases) {
        const vlmtest::ProgramRun r = Run(SaveVariant("unneeded", [&](vlm::IModel_CAT& m) {
                                              m.set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
                                              m.set_String(c.path_id, vlm::FromUtf8(c.path));
                                          }),
                                          two);
        EXPECT_EQ(r.code, 0) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(c.path), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("No selected metric needs that table"), 1) << c.label << "\n" << r.out;
        EXPECT_LT(r.out.find(c.path), r.out.find("Model consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 2) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.Has("Run completed")) << c.label << "\n" << r.out;
    }
}

// Every file the run writes beside the map is tried before the run by the
// save's own test: on a read-only disk under the map the check refuses the
// patch id raster, the tile id grid and the moving window's folder, naming
// each, and nothing is analysed.
TEST_F(ConsoleChecks, FilesBesideAMapOnAReadOnlyDiskAreRefusedBeforeTheRun) {
    const fs::path disk = m_Dir.path() / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", U8(disk).c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root in the initial mount namespace)";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(U8(at).c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path map = disk / "map.tif";
    fs::copy_file(s_Files.raster, map);
    ASSERT_EQ(::mount("tmpfs", U8(disk).c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m"), 0);
    const fs::path batch = m_Dir.path() / "ro.vbl";
    vlmtest::WriteFileBytes(batch, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const struct Case {
        const char* label;
        std::function<void(vlm::IModel_CAT&)> edit;
        std::string named;  // the file or folder the refusal names
    } cases[] = {
        {"patch id raster", [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); },
         U8(disk / "map")},
        {"tile id grid", Typed(vlm::atXUNI, {{vlm::TILE_SIZE_XUNI, 600}}), U8(disk / "tiles00001")},
        {"moving window folder",
         Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare}, {vlm::KERNEL_SQUARE_SIDE_XMWA, 90}}),
         U8(disk / "map.tif_mw1")},
    };
    for (const Case& c : cases) {
        const vlmtest::ProgramRun r = Run(SaveVariant("ro", c.edit), batch);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Read-only file system"), 1) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.Has(c.named)) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Unexpected error")) << c.label << "\n" << r.out;
    }
}

// A map whose leaf is 245 to 254 bytes long: the names the run makes beside
// it (the patch id raster and its backup, the moving window's folder and its
// working folder) pass 255 bytes. The run either makes them fit and completes, or
// the check refuses it before the run, naming the name.
TEST_F(ConsoleChecks, AMapOfALongLeafRunsOrIsRefusedBeforeTheRun) {
    const auto edits = std::vector<std::pair<const char*, std::function<void(vlm::IModel_CAT&)>>>{
        {"patch id raster", [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); }},
        {"moving window", Typed(vlm::atXMWA, {{vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare},
                                              {vlm::KERNEL_SQUARE_SIDE_XMWA, 90}})},
    };
    for (const size_t length : {245u, 248u, 251u, 254u}) {
        const fs::path folder = m_Dir.path() / ("long" + std::to_string(length));
        fs::create_directories(folder);
        const fs::path map = folder / (std::string(length - 4, 'm') + ".tif");
        fs::copy_file(s_Files.raster, map);
        const fs::path batch = folder / "long.vbl";
        vlmtest::WriteFileBytes(batch, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        for (const auto& edit : edits) {
            // Twice: the second run meets the first one's raster, which goes to its backup.
            for (int pass = 0; pass < 2; ++pass) {
                const std::string label = std::string(edit.first) + ", leaf of " + std::to_string(length) +
                                          " bytes, run " + std::to_string(pass + 1);
                const vlmtest::ProgramRun r = Run(SaveVariant("long", edit.second), batch);
                EXPECT_FALSE(r.Has("Unexpected error")) << label << "\n" << r.out;
                if (r.code == 0) {
                    EXPECT_TRUE(r.Has("Run completed")) << label << "\n" << r.out;
                    continue;
                }
                EXPECT_EQ(r.code, 5) << label << "\n" << r.out;
                EXPECT_EQ(r.Count("Analyzing file:"), 0) << label << "\n" << r.out;
                EXPECT_EQ(r.Count("longer than a file name can be"), 1) << label << "\n" << r.out;
            }
        }
    }
}

// A folder or a named pipe at the patch id raster's name is refused before
// the run, in the save's words, and left as it is.
TEST_F(ConsoleChecks, AFolderOrAPipeAtThePatchIdRastersNameIsRefusedBeforeTheRun) {
    for (const bool pipe : {false, true}) {
        const fs::path folder = m_Dir.path() / (pipe ? "with_pipe" : "with_folder");
        fs::create_directories(folder);
        const fs::path map = folder / "map.tif";
        fs::copy_file(s_Files.raster, map);
        const fs::path at = folder / "map_id8.tif";
        if (pipe)
            ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        else
            fs::create_directories(at);
        const fs::path batch = folder / "map.vbl";
        vlmtest::WriteFileBytes(batch, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        const vlmtest::ProgramRun r = Run(SaveVariant("at_id", [](vlm::IModel_CAT& m) {
                                              m.set_Numeric(vlm::NEIGHBORHOOD_RULE, 8);
                                              m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
                                          }),
                                          batch);
        const std::string said = pipe ? "'" + U8(at) + "' is not a regular file; it is left as it is."
                                      : "'" + U8(at) + "' is a folder, not a raster; it is left as it is.";
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_EQ(r.Count(said), 1) << r.out;
        EXPECT_FALSE(r.Has("consistency check: OK")) << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << r.out;
        EXPECT_EQ(pipe ? fs::is_fifo(fs::symlink_status(at)) : fs::is_directory(fs::symlink_status(at)), true);
    }
}

// Result files of a base whose earlier files' backup names ("_bk1") pass 255
// bytes: the first run writes them, the second is refused before the run,
// naming the backup name once, and the first run's files stay.
TEST_F(ConsoleChecks, ResultFilesWhoseBackupNameWouldBeTooLongAreRefusedBeforeTheRun) {
    const fs::path base = m_Dir.path() / "res" / std::string(247, 'r');
    fs::create_directories(base.parent_path());
    const fs::path model = SaveVariant("backup", [](vlm::IModel_CAT&) {});
    const auto run = [&] { return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(model), "-o", U8(base)}, m_Dir.path()); };
    const vlmtest::ProgramRun first = run();
    ASSERT_EQ(first.code, 0) << first.out;
    std::vector<fs::path> written;
    for (const auto& e : fs::directory_iterator(base.parent_path())) written.push_back(e.path());
    ASSERT_FALSE(written.empty());
    const vlmtest::ProgramRun second = run();
    EXPECT_EQ(second.code, 5) << second.out;
    EXPECT_EQ(second.Count("backup name"), 1) << second.out;
    EXPECT_EQ(second.Count("longer than a file name can be"), 1) << second.out;
    EXPECT_FALSE(second.Has("consistency check: OK")) << second.out;
    EXPECT_EQ(second.Count("Analyzing file:"), 0) << second.out;
    size_t now = 0;
    for (const auto& e : fs::directory_iterator(base.parent_path())) now += e.path().empty() ? 0 : 1;
    EXPECT_EQ(now, written.size()) << second.out;
}

}  // namespace
