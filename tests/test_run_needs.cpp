// What a selection needs before and during a run, as the console program's
// user meets it: a patch score selected without its metric gives the same
// column as beside it in every engine that writes patch rows; a selection
// whose table has no file is refused by the consistency check with the run's
// reason; a table file that names none of the layer's classes is not said to
// be missing; a moving window in which no window was analysed fails.
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/model_stub.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/levelswitches.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// The nine families whose patch values are costly: computed only when
// something selected needs them.
const struct Family {
    const char* name;
    int32_t metric;  // the scores are metric + 1 .. metric + 4 (CSD, CPS, LSD, LPS)
} kFamilies[] = {
    {"GYRATE", vlm::mid::pGYRATE}, {"CIRCLE", vlm::mid::pCIRCLE}, {"CORE", vlm::mid::pCORE},
    {"NCORE", vlm::mid::pNCORE},   {"CAI", vlm::mid::pCAI},       {"PROX", vlm::mid::pPROX},
    {"SIMI", vlm::mid::pSIMI},     {"ENN", vlm::mid::pENN},       {"ECON", vlm::mid::pECON},
};
const char* const kKinds[] = {"_CSD", "_CPS", "_LSD", "_LPS"};

using RunOutput = vlmtest::ProgramRun;

// A result table: its header and its rows, each cell trimmed.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    int Column(const std::string& name) const {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> v;
        const int c = Column(name);
        if (c < 0) return v;
        for (const auto& row : rows) v.push_back(static_cast<size_t>(c) < row.size() ? row[c] : "<missing>");
        return v;
    }
};

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) {
        const size_t a = cell.find_first_not_of(" \t\r");
        const size_t b = cell.find_last_not_of(" \t\r");
        cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    return cells;
}

Table ReadTable(const fs::path& path) {
    Table t;
    std::istringstream text(vlmtest::ReadFileBytes(path));
    std::string line;
    if (std::getline(text, line)) t.header = SplitCells(line);
    while (std::getline(text, line))
        if (!line.empty() && line != "\r") t.rows.push_back(SplitCells(line));
    return t;
}

class RunNeeds : public vlmtest::ExampleSuite<RunNeeds> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("needs", 40, 40, 6.0, 0.01), fs::path("out") / "needs");
        // Similarity of the example's six classes: 1 with itself, less the farther their values lie apart.
        static const char* const kByDistance[] = {"1", "0.85", "0.7", "0.55", "0.4", "0.25"};
        std::ostringstream text;
        text << "VTB_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4, 5, 6)\n";
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) text << kByDistance[std::abs(r - c)] << (c < 6 ? ", " : "\n");
        s_Similarity = s_Dir->path() / "similarity.vtb";
        vlmtest::WriteFileBytes(s_Similarity, text.str());
        s_Points = s_Dir->path() / "points.vpl";
        vlmtest::WriteFileBytes(s_Points, "VPL_TABLE\n[1 : 10 : 10] [2 : 25 : 25] [3 : 12 : 30]\n");
    }

    // The example model with the tables and radius every family needs, of
    // the analysis type, results written under |name|; |change| then edits it.
    fs::path SaveVariant(const std::string& name, int32_t type, const std::function<void(vlm::IModel_CAT&)>& change) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        fs::create_directories(m_Dir.path() / name);
        model->set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromPath(m_Dir.path() / name / "res"));
        model->set_String(vlm::pclTABLE_PATH_SIMILARITY, vlm::FromPath(s_Similarity));
        model->set_Numeric(vlm::pclSEARCH_RADIUS, 150.0);
        model->set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 20 * 30);
        model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 0.0);
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 15 * 30);
        model->set_Numeric(vlm::BORDER_PERCENT_PUPP, 0.0);
        model->set_Option(vlm::PUPP_USE_GRID, false);
        model->set_String(vlm::PUPP_TABLE_PATH, vlm::FromPath(s_Points));
        change(*model);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    RunOutput Run(const fs::path& model, const fs::path& batch = fs::path()) {
        std::vector<std::string> args = {"-m", U8(model)};
        if (!batch.empty()) args.insert(args.end(), {"-b", U8(batch)});
        return vlmtest::RunProgram(VLM_CMD_PATH, args, m_Dir.path());
    }

    fs::path PatchFile(const std::string& name) const { return m_Dir.path() / name / "res.patch"; }

    // Only the given metrics, with one class and one landscape metric that
    // need no costly patch value (the example's own selection needs several).
    static void SelectOnly(vlm::IModel_CAT& m, const std::vector<int32_t>& ids) {
        for (int32_t id = vlm::mid::pLID; id < vlm::METRIC_ID_END; ++id) m.TrySetMetricSelected(id, false);
        m.set_MetricSelected(vlm::mid::cCA, true);
        m.set_MetricSelected(vlm::mid::lTA, true);
        for (int32_t id : ids) m.set_MetricSelected(id, true);
    }
    static std::vector<int32_t> FamilyIds(int32_t first, int32_t last) {
        std::vector<int32_t> ids;
        for (const Family& f : kFamilies)
            for (int32_t k = first; k <= last; ++k) ids.push_back(f.metric + k);
        return ids;
    }

    static fs::path s_Similarity, s_Points;
    vlmtest::TempDir m_Dir;
};

fs::path RunNeeds::s_Similarity;
fs::path RunNeeds::s_Points;

// Standard scores of the values within groups (population deviation), from
// their definition; NaN where the group's spread is too small for the
// printed four decimals to tell.
std::vector<double> StandardScores(const std::vector<double>& v, const std::vector<std::string>& group,
                                   std::vector<double>& tolerance) {
    std::map<std::string, std::pair<double, double>> sums;
    std::map<std::string, double> count;
    for (size_t i = 0; i < v.size(); ++i) {
        sums[group[i]].first += v[i];
        count[group[i]] += 1.0;
    }
    std::map<std::string, double> ssq;
    for (size_t i = 0; i < v.size(); ++i) {
        const double d = v[i] - sums[group[i]].first / count[group[i]];
        ssq[group[i]] += d * d;
    }
    std::vector<double> z(v.size());
    tolerance.assign(v.size(), 0.0);
    for (size_t i = 0; i < v.size(); ++i) {
        const double n = count[group[i]];
        const double sd = std::sqrt(ssq[group[i]] / n);
        if (n == 1.0) {
            z[i] = 0.0;
            tolerance[i] = 1e-9;
        } else if (sd < 0.002) {
            z[i] = std::nan("");
        } else {
            z[i] = (v[i] - sums[group[i]].first / n) / sd;
            // The metric is printed to 1e-4; so is the score.
            tolerance[i] = 3e-4 * (1.0 + std::fabs(z[i])) / sd + 1e-4;
        }
    }
    return z;
}

}  // namespace

// The need of every score kind of the nine families, where the patch level is
// computed and where it is not; the other switches stay off.
TEST(ScoreNeeds, EachScoreKindNeedsWhatItsMetricNeedsWhereThePatchLevelIsComputed) {
    const struct {
        int32_t metric;
        bool vlm::CLevelSwitches::*need;
    } rows[] = {
        {vlm::mid::pGYRATE, &vlm::CLevelSwitches::need_gyrate}, {vlm::mid::pCIRCLE, &vlm::CLevelSwitches::need_circle},
        {vlm::mid::pCORE, &vlm::CLevelSwitches::need_core},     {vlm::mid::pNCORE, &vlm::CLevelSwitches::need_core},
        {vlm::mid::pCAI, &vlm::CLevelSwitches::need_core},      {vlm::mid::pPROX, &vlm::CLevelSwitches::need_prox},
        {vlm::mid::pSIMI, &vlm::CLevelSwitches::need_simi},     {vlm::mid::pENN, &vlm::CLevelSwitches::need_enn},
        {vlm::mid::pECON, &vlm::CLevelSwitches::need_econ},
    };
    bool vlm::CLevelSwitches::*const all[] = {
        &vlm::CLevelSwitches::need_core, &vlm::CLevelSwitches::need_econ, &vlm::CLevelSwitches::need_gyrate,
        &vlm::CLevelSwitches::need_prox, &vlm::CLevelSwitches::need_simi, &vlm::CLevelSwitches::need_enn,
        &vlm::CLevelSwitches::need_circle};
    for (const auto& row : rows) {
        for (int32_t kind = 1; kind <= 4; ++kind) {
            for (bool patch_level : {true, false}) {
                vlmtest::ModelStub model;
                model.options[vlm::DO_NSTD_PATCH_LEVEL_STATS] = patch_level;
                model.options[vlm::DO_NSTD_CLASS_LEVEL_STATS] = true;
                model.Select(row.metric + kind);
                const vlm::CLevelSwitches sw(model);
                for (auto need : all)
                    EXPECT_EQ(sw.*need, patch_level && need == row.need)
                        << vlm::ToUtf8(vlm::get_MetricAcronym(row.metric + kind)) << " patch level " << patch_level;
                // The tables follow the needs.
                const std::vector<vlm::TableNeed> tables = vlm::GetNeededTables(sw);
                const bool wants_table = patch_level && (row.need == &vlm::CLevelSwitches::need_core ||
                                                         row.need == &vlm::CLevelSwitches::need_econ ||
                                                         row.need == &vlm::CLevelSwitches::need_simi);
                EXPECT_EQ(tables.size(), wants_table ? 1u : 0u) << row.metric + kind;
            }
        }
    }
}

// Each family's four scores selected without the metric give, in the whole
// landscape, uniform tiles and user points, the columns they give beside it.
TEST_F(RunNeeds, PatchScoresWithoutTheirMetricGiveTheColumnsBesideIt) {
    const struct {
        const char* name;
        int32_t type;
    } engines[] = {{"whole", vlm::atNSTD}, {"tiles", vlm::atXUNI}, {"points", vlm::atPUPP}};
    for (const auto& engine : engines) {
        const std::string beside_name = std::string(engine.name) + "_beside";
        const fs::path beside_model = SaveVariant(
            beside_name, engine.type, [](vlm::IModel_CAT& m) { SelectOnly(m, FamilyIds(0, 4)); });
        const RunOutput b = Run(beside_model, s_Files.batch);
        ASSERT_EQ(b.code, 0) << engine.name << "\n" << b.out;
        const Table beside = ReadTable(PatchFile(beside_name));
        ASSERT_GT(beside.rows.size(), 3u) << engine.name;

        for (const Family& f : kFamilies) {
            const std::string name = std::string(engine.name) + "_" + f.name;
            const fs::path model = SaveVariant(name, engine.type, [&](vlm::IModel_CAT& m) {
                SelectOnly(m, {f.metric + 1, f.metric + 2, f.metric + 3, f.metric + 4});
            });
            const RunOutput r = Run(model, s_Files.batch);
            ASSERT_EQ(r.code, 0) << name << "\n" << r.out;
            const Table alone = ReadTable(PatchFile(name));
            EXPECT_EQ(alone.Column(f.name), -1) << name;
            for (const char* kind : kKinds) {
                const std::string column = std::string(f.name) + kind;
                const std::vector<std::string> got = alone.Values(column);
                ASSERT_FALSE(got.empty()) << name << " " << column;
                EXPECT_EQ(got, beside.Values(column)) << name << " " << column;
                // Not a column of zeros (nor of N/A) where the metric varies.
                std::map<std::string, int> distinct;
                for (const std::string& v : got) ++distinct[v];
                EXPECT_GT(distinct.size(), 1u) << name << " " << column;
            }
        }
    }
}

// The scores that the plain reference computes, selected without their
// metric, equal its values patch by patch.
TEST_F(RunNeeds, ScoresWithoutTheirMetricEqualTheReference) {
    vlmgen::Grid grid;
    grid.cell_size = s_Spec.cell_size;
    grid.background_value = vlmexample::EXAMPLE_BACKGROUND;
    grid.nodata_value = -9999;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(U8(s_Files.raster).c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    grid.rows = GDALGetRasterYSize(ds);
    grid.cols = GDALGetRasterXSize(ds);
    grid.values.resize(static_cast<size_t>(grid.rows) * grid.cols);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, grid.cols, grid.rows, grid.values.data(),
                           grid.cols, grid.rows, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
    vlmref::RefParams ref;
    ref.rule = 8;
    ref.cell_size = grid.cell_size;
    ref.edge_depth = 60.0;  // the example's fixed depth
    const vlmref::RefResult expected = vlmref::ComputeReference(grid, ref);
    ASSERT_GT(expected.patches.size(), 10u);

    const struct {
        const char* name;
        int32_t first;
        std::vector<std::wstring> compared;
    } cases[] = {
        {"CORE", vlm::mid::pCORE_CSD, {L"CORE_CSD"}},
        {"ENN", vlm::mid::pENN_CSD, {L"ENN_CSD", L"ENN_LPS"}},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("reference_") + c.name;
        const fs::path model = SaveVariant(name, vlm::atNSTD, [&](vlm::IModel_CAT& m) {
            SelectOnly(m, {c.first, c.first + 1, c.first + 2, c.first + 3});
            m.set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, ref.edge_depth);
        });
        const RunOutput r = Run(model);
        ASSERT_EQ(r.code, 0) << name << "\n" << r.out;
        const Table t = ReadTable(PatchFile(name));
        ASSERT_EQ(t.rows.size(), expected.patches.size()) << name;
        const std::vector<std::string> pids = t.Values("PID");
        for (const std::wstring& acronym : c.compared) {
            const std::vector<std::string> got = t.Values(vlm::ToUtf8(acronym));
            ASSERT_EQ(got.size(), pids.size()) << name << " " << vlm::ToUtf8(acronym);
            for (size_t i = 0; i < got.size(); ++i) {
                const vlmref::MetricRow& row = expected.patches.at(std::stoi(pids[i]));
                const auto want = row.at(acronym);
                const std::string where = name + " " + vlm::ToUtf8(acronym) + " patch " + pids[i];
                if (!want) {
                    EXPECT_EQ(got[i], "N/A") << where;
                    continue;
                }
                ASSERT_NE(got[i], "N/A") << where;
                EXPECT_NEAR(std::stod(got[i]), *want, 1.0001e-4 + 1e-9 * std::fabs(*want)) << where;
            }
        }
    }
}

// The standard scores beside their metric are those of the printed metric
// values, within the class and within the landscape.
TEST_F(RunNeeds, StandardScoresFollowTheirDefinitionFromTheMetricColumn) {
    const fs::path model =
        SaveVariant("defined", vlm::atNSTD, [](vlm::IModel_CAT& m) { SelectOnly(m, FamilyIds(0, 4)); });
    const RunOutput r = Run(model);
    ASSERT_EQ(r.code, 0) << r.out;
    const Table t = ReadTable(PatchFile("defined"));
    const std::vector<std::string> types = t.Values("TYPE");
    ASSERT_GT(types.size(), 3u);
    const std::vector<std::string> one_group(types.size(), "landscape");
    for (const Family& f : kFamilies) {
        // A patch without a neighbour has no distance; ENN's scores leave it out.
        if (std::string(f.name) == "ENN") continue;
        std::vector<double> values;
        for (const std::string& s : t.Values(f.name)) values.push_back(std::stod(s));
        ASSERT_EQ(values.size(), types.size()) << f.name;
        for (const auto& [suffix, groups] : {std::make_pair("_CSD", &types), std::make_pair("_LSD", &one_group)}) {
            std::vector<double> tolerance;
            const std::vector<double> z = StandardScores(values, *groups, tolerance);
            const std::vector<std::string> printed = t.Values(std::string(f.name) + suffix);
            int compared = 0;
            for (size_t i = 0; i < z.size(); ++i) {
                if (std::isnan(z[i])) continue;
                EXPECT_NEAR(std::stod(printed[i]), z[i], tolerance[i]) << f.name << suffix << " row " << i;
                ++compared;
            }
            EXPECT_GT(compared, 0) << f.name << suffix;
        }
    }
}

// A selection that needs a table the model names no file for is refused
// before the run, with the words the run would fail every layer with.
TEST_F(RunNeeds, ASelectionWhoseTableHasNoFileIsRefusedBeforeTheRun) {
    const std::string depth = "The metric selection require the Edge Depth table but the table is not loaded.";
    const std::string contrast = "The metric selection require the Edge Constrast table but the table is not loaded.";
    const std::string similarity = "The metric selection require the Similarity table but the table is not loaded.";
    using Tables = std::function<void(vlm::IModel_CAT&)>;
    const Tables no_similarity = [](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_SIMILARITY, L""); };
    const Tables no_contrast = [](vlm::IModel_CAT& m) { m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, L""); };
    const Tables variable_depth = [](vlm::IModel_CAT& m) { m.set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, false); };
    const Tables as_given = [](vlm::IModel_CAT&) {};
    const struct Case {
        const char* label;
        std::vector<int32_t> selected;
        Tables tables;
        bool patch_level;
        std::string refusal;  // empty: the run goes on and ends with 0
    } cases[] = {
        {"patch SIMI score", {vlm::mid::pSIMI_CPS}, no_similarity, true, similarity},
        {"landscape SIMI statistic", {vlm::mid::lSIMI_AM}, no_similarity, true, similarity},
        {"patch ECON score", {vlm::mid::pECON_LSD}, no_contrast, true, contrast},
        {"class contrast statistic", {vlm::mid::cCWED}, no_contrast, true, contrast},
        {"patch CAI score without a fixed depth", {vlm::mid::pCAI_LPS}, variable_depth, true, depth},
        {"landscape core statistic without a fixed depth", {vlm::mid::lTCA}, variable_depth, true, depth},
        {"patch CAI score with a fixed depth", {vlm::mid::pCAI_LPS}, as_given, true, ""},
        {"patch SIMI score with the patch level off", {vlm::mid::pSIMI_CSD}, no_similarity, false, ""},
    };
    for (const Case& c : cases) {
        const fs::path model = SaveVariant("refused", vlm::atNSTD, [&](vlm::IModel_CAT& m) {
            SelectOnly(m, c.selected);
            m.set_MetricSelected(vlm::mid::pAREA, true);
            m.set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, c.patch_level);
            c.tables(m);
        });
        const RunOutput r = Run(model);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.code, 0) << c.label << "\n" << r.out;
            EXPECT_TRUE(r.HasLine("Model consistency check: OK")) << c.label << "\n" << r.out;
            EXPECT_EQ(r.Count("table is not loaded"), 0) << c.label << "\n" << r.out;
            continue;
        }
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        // Said once, by the consistency check; no layer is read.
        EXPECT_EQ(r.Count(c.refusal), 1) << c.label << "\n" << r.out;
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.HasLine("Model consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
    }
}

// A table file that names none of the layer's classes is refused before the
// run with that reason alone: the table is not "not loaded", it matched
// nothing.
TEST_F(RunNeeds, ATableThatMatchesNoClassIsNotSaidToBeMissing) {
    const fs::path foreign = m_Dir.path() / "foreign.vtb";
    vlmtest::WriteFileBytes(foreign, "VTB_TABLE\nCLASS_LIST_NUMERIC(7, 8)\n1, 0.5\n0.5, 1\n");
    const struct {
        const char* label;
        int32_t metric;
        int32_t path_id;
        const char* missing;
    } cases[] = {
        {"similarity", vlm::mid::pSIMI, vlm::pclTABLE_PATH_SIMILARITY, "Similarity"},
        {"edge contrast", vlm::mid::pECON, vlm::pclTABLE_PATH_EDGE_CONTRAST, "Edge Constrast"},
    };
    for (const auto& c : cases) {
        const fs::path model = SaveVariant("foreign", vlm::atNSTD, [&](vlm::IModel_CAT& m) {
            SelectOnly(m, {c.metric});
            m.set_String(c.path_id, vlm::FromPath(foreign));
        });
        const RunOutput r = Run(model);
        EXPECT_EQ(r.code, 5) << c.label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Model consistency check: OK")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("No classes in table match current landscape: the table " + foreign.string() +
                          " names none of the classes of the layer "),
                  1)
            << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(std::string("require the ") + c.missing + " table"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("table is not loaded"), 0) << c.label << "\n" << r.out;
        // Said after the check's first line, before any layer is analysed.
        const size_t checking = r.out.find("Checking model consistency");
        EXPECT_LT(checking, r.out.find("No classes in table match")) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
    }
}

// A moving window of which every window holds more no-data than allowed has
// no value to give: the run says why, fails the layer with 5 and leaves no
// rasters of fill values.
TEST_F(RunNeeds, AMovingWindowWithNoWindowAnalysedFails) {
    // Every 3 x 3 window holds a no-data cell.
    const fs::path raster = m_Dir.path() / "holes.tif";
    ASSERT_TRUE(vlmgen::WriteGeoTiff(
        vlmgen::GridFromText({"1#1#1#1", "1111111", "1#1#1#1", "2222222", "1#1#1#1", "1111111", "1#1#1#1"}, 9999, 999,
                             30.0),
        U8(raster)));
    const fs::path batch = m_Dir.path() / "holes.vbl";
    vlmtest::WriteFileBytes(batch, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    for (const double allowed : {0.0, 10.0}) {
        const fs::path model = SaveVariant("window", vlm::atXMWA, [&](vlm::IModel_CAT& m) {
            m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
            m.set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
            m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
            m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 3 * 30);
            m.set_Numeric(vlm::BORDER_PERCENT_XMWA, allowed);
        });
        const RunOutput r = Run(model, batch);
        EXPECT_EQ(r.code, 5) << allowed << "\n" << r.out;
        std::ostringstream line;
        line << "None of the 25 windows was analysed: every window holds more border or no-data cells than the border "
                "allowance of "
             << allowed << "% or no landscape.";
        EXPECT_TRUE(r.HasLine(line.str())) << r.out;
        EXPECT_TRUE(r.HasLine("Analysis failed for file: " + U8(raster))) << r.out;
        EXPECT_FALSE(fs::exists(U8(raster) + "_mw1")) << allowed;
        for (const auto& e : fs::directory_iterator(m_Dir.path()))
            EXPECT_NE(U8(e.path().filename()).rfind(".holes.tif_mw", 0), 0u) << U8(e.path());
    }
    // With room for the one no-data cell of a window, the same map runs.
    const fs::path model = SaveVariant("window_ok", vlm::atXMWA, [&](vlm::IModel_CAT& m) {
        m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        m.set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 3 * 30);
        m.set_Numeric(vlm::BORDER_PERCENT_XMWA, 50.0);
    });
    const RunOutput r = Run(model, batch);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_directory(U8(raster) + "_mw1")) << r.out;
}
