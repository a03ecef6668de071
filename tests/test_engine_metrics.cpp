// Whole-landscape runs on generated landscapes: every selected patch, class
// and landscape value in the result files is checked against a reference
// computed independently from the metric definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace {

class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

// The metrics each run selects, by id: a selection across every family.
const std::vector<int32_t> kPatchIds = {10004, 10005, 10008, 10009, 10013, 10014, 10017, 10019, 10024, 10026, 10029,
                                        10039, 10044, 10049, 10050, 10054, 10059, 10074, 10084, 10085};
const std::vector<int32_t> kClassIds = {10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109, 10110,
                                        10111, 10112, 10113, 10114, 10115, 10116, 10121, 10125, 10128, 10133,
                                        10151, 10152, 10157, 10158, 10159, 10160, 10161, 10162, 10168, 10174,
                                        10192, 10204, 10208, 10224, 10225, 10226, 10228, 10230, 10231, 10232,
                                        10374, 10163, 10166, 10167, 10175, 10178, 10169, 10170, 10171, 10172,
                                        10173, 10117, 10118, 10126, 10134, 10127, 10131, 10155, 10193, 10205,
                                        10206, 10207, 10209, 10376, 10227, 10145, 10146, 10149};
const std::vector<int32_t> kLandIds = {10234, 10235, 10236, 10237, 10238, 10239, 10240, 10241, 10242, 10243,
                                       10244, 10245, 10246, 10247, 10253, 10257, 10260, 10283, 10289, 10290,
                                       10292, 10294, 10300, 10306, 10324, 10336, 10356, 10357, 10358, 10360,
                                       10362, 10363, 10364, 10365, 10368, 10369, 10370, 10371, 10372, 10375,
                                       10248, 10249, 10295, 10298, 10301, 10302, 10303, 10304, 10305, 10307,
                                       10337, 10338, 10339, 10340, 10341, 10366, 10367, 10373, 10359, 10277,
                                       10278, 10281};

// One result file: the header's acronyms and the rows as text cells.
struct ResultTable {
    std::vector<std::wstring> header;
    std::vector<std::vector<std::wstring>> rows;

    int32_t Column(const std::wstring& acronym) const {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == acronym) return static_cast<int32_t>(i);
        return -1;
    }
};

std::wstring Trim(const std::wstring& s) {
    const size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos) return L"";
    return s.substr(b, s.find_last_not_of(L' ') - b + 1);
}

ResultTable ReadResultTable(const std::filesystem::path& path) {
    ResultTable t;
    std::wistringstream in(vlm::FromUtf8(vlmtest::ReadFileBytes(path)));
    std::wstring line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::wstring> cells;
        size_t pos = 0;
        for (;;) {
            const size_t next = line.find(L" , ", pos);
            cells.push_back(Trim(line.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos)));
            if (next == std::wstring::npos) break;
            pos = next + 3;
        }
        if (first) t.header = cells;
        else t.rows.push_back(cells);
        first = false;
    }
    return t;
}

struct Landscape {
    const char* label;
    vlmgen::GenParams gen;
    bool geotiff;
    vlmref::RefParams ref;
    bool outside_classes = false;  // negate the class cells of a few strips (cells outside the landscape)
};

// Checks one row of a result file against the reference row.
void ExpectRow(const ResultTable& table, const std::vector<std::wstring>& row, const vlmref::MetricRow& expected,
               const std::string& where) {
    for (const auto& kv : expected) {
        const int32_t col = table.Column(kv.first);
        ASSERT_GE(col, 0) << where << ": no column " << vlm::ToUtf8(kv.first);
        ASSERT_LT(static_cast<size_t>(col), row.size()) << where;
        const std::wstring& text = row[col];
        const std::string what = where + " " + vlm::ToUtf8(kv.first);
        if (!kv.second) {
            EXPECT_EQ(text, L"N/A") << what;
            continue;
        }
        ASSERT_NE(text, L"N/A") << what << " expected " << *kv.second;
        const double got = std::wcstod(text.c_str(), nullptr);
        const double exp = *kv.second;
        EXPECT_NEAR(got, exp, 1.0001e-4 + 1e-9 * std::fabs(exp)) << what;
        if (std::getenv("VLM_DUMP")) std::printf("%s got=%ls exp=%.6f\n", what.c_str(), text.c_str(), exp);
    }
}

class EngineMetrics : public ::testing::TestWithParam<Landscape> {
protected:
    void SetUp() override {
        session = vlm::create_Session(std::make_shared<NoUI>());
        previous = vlm::set_Session(session);
    }
    void TearDown() override { vlm::set_Session(previous); }

    std::shared_ptr<vlm::ISession> session;
    std::shared_ptr<vlm::ISession> previous;
};

TEST_P(EngineMetrics, ResultFilesMatchTheReference) {
    const Landscape& ls = GetParam();
    vlmtest::TempDir dir;
    vlmgen::Grid grid = vlmgen::GenerateLandscape(ls.gen);
    if (ls.outside_classes)
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t c = 0; c < grid.cols; ++c) {
                int32_t& v = grid.at(r, c);
                const bool strip = c < 3 || (r >= 10 && r < 13) || (c >= grid.cols - 6 && c < grid.cols - 4);
                if (strip && v != grid.nodata_value && v != grid.background_value) v = -v;
            }
    vlmref::RefParams ref = ls.ref;
    ref.cell_size = ls.gen.cell_size;

    std::wstring line;
    std::wstring path;
    if (ls.geotiff) {
        path = dir.wpath("land.tif");
        ASSERT_TRUE(vlmgen::WriteGeoTiff(grid, vlm::ToUtf8(path)));
        line = path + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
    } else {
        path = dir.wpath("land.asc");
        ASSERT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        line = vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, ls.gen.cell_size, grid.rows, grid.cols);
    }

    auto model = vlm::create_Model_CAT(1);
    session->get_ActiveModelService()->set_ActiveModel(model);
    auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    ASSERT_TRUE(record);
    model->get_InputBatch()->Add(record);
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS,
                       vlm::GENERATE_PATCH_ID_FILE, vlm::pclEDGE_DEPTH_FIXED_USE})
        model->set_Option(id, true);
    model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, ref.rule);
    model->set_Numeric(vlm::clBGND_PART_EDGE_VAL, ref.background_share * 100);
    model->set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, ref.edge_depth);
    model->set_Numeric(vlm::pclSEARCH_RADIUS, ref.search_radius);
    model->set_Numeric(vlm::clTHRESHOLD_DISTANCE, ref.threshold);
    model->set_Numeric(vlm::lMAX_CLASS_NUMBER, ref.max_classes);
    for (const auto* ids : {&kPatchIds, &kClassIds, &kLandIds})
        for (int32_t id : *ids) model->set_MetricSelected(id, true);

    vlmtest::LogCapture log;
    auto engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    auto sets = engine->RunGuarded();
    ASSERT_EQ(sets.size(), 1u) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts().back());
    auto store = vlm::create_ResultStore();
    store->AddAll(sets);
    const std::wstring base = dir.wpath("run");
    ASSERT_TRUE(vlm::SaveRunResults(*store, sets[0]->GetRunNumber(), base, engine->IsCellLevelRequired(),
                                    engine->IsPatchLevelRequired(), engine->IsClassLevelRequired(),
                                    engine->IsLandscapeLevelRequired()));
    for (const auto& t : log.log().entries) EXPECT_NE(t.first, 2u) << vlm::ToUtf8(t.second);

    const vlmref::RefResult expected = vlmref::ComputeReference(grid, ref);
    ASSERT_GT(expected.patches.size(), 20u) << "landscape too simple";

    // Patch rows: one per patch, found by its id.
    const ResultTable patches = ReadResultTable(dir / "run.patch");
    ASSERT_EQ(patches.rows.size(), expected.patches.size());
    const int32_t pidCol = patches.Column(L"PID"), typeCol = patches.Column(L"TYPE"), lidCol = patches.Column(L"LID");
    ASSERT_GE(pidCol, 0);
    ASSERT_GE(typeCol, 0);
    for (const auto& row : patches.rows) {
        const int32_t pid = std::stoi(vlm::ToUtf8(row.at(pidCol)));
        auto it = expected.patches.find(pid);
        ASSERT_NE(it, expected.patches.end()) << pid;
        EXPECT_EQ(row.at(lidCol), path);
        const auto& rec = expected.patch_records.at(pid - 1);
        EXPECT_EQ(row.at(typeCol), vlm::wfmt(L"cls_%d", rec.cls)) << pid;
        ExpectRow(patches, row, it->second, std::string(ls.label) + " patch " + std::to_string(pid));
    }

    // Class rows: one per class, found by its name.
    const ResultTable classes = ReadResultTable(dir / "run.class");
    ASSERT_EQ(classes.rows.size(), expected.classes.size());
    for (const auto& kv : expected.classes) {
        const std::wstring name = vlm::wfmt(L"cls_%d", kv.first);
        const std::vector<std::wstring>* found = nullptr;
        for (const auto& row : classes.rows)
            if (row.at(classes.Column(L"TYPE")) == name) found = &row;
        ASSERT_TRUE(found) << vlm::ToUtf8(name);
        ExpectRow(classes, *found, kv.second, std::string(ls.label) + " class " + std::to_string(kv.first));
    }

    // The landscape row.
    const ResultTable land = ReadResultTable(dir / "run.land");
    ASSERT_EQ(land.rows.size(), 1u);
    EXPECT_EQ(land.rows[0].at(0), path);
    ExpectRow(land, land.rows[0], expected.landscape, std::string(ls.label) + " landscape");

    // The adjacency file names the dataset.
    const std::string adj = vlmtest::ReadFileBytes(dir / "run.adj");
    EXPECT_NE(adj.find(vlm::ToUtf8(path)), std::string::npos);
    EXPECT_NE(adj.find("Class ID / ID"), std::string::npos);

    // The patch-id raster beside the input holds every patch's id on its cells.
    const std::wstring pidPath = dir.wpath(std::string(ls.geotiff ? "land_id" : "land_id") +
                                           std::to_string(ref.rule) + (ls.geotiff ? ".tif" : ".asc"));
    EXPECT_TRUE(log.Contains(L"Patch ID file saved as: " + pidPath));
    ASSERT_TRUE(std::filesystem::exists(vlm::ToPath(pidPath)));
    if (!ls.geotiff) {
        std::istringstream ids(vlmtest::ReadFileBytes(vlm::ToPath(pidPath)));
        for (size_t i = 0; i < expected.patch_id_grid.size(); ++i) {
            long v = 0;
            ASSERT_TRUE(static_cast<bool>(ids >> v)) << i;
            if (expected.patch_id_grid[i] > 0) ASSERT_EQ(v, expected.patch_id_grid[i]) << "cell " << i;
            else ASSERT_LE(v, 0) << "cell " << i;
        }
    }
}

vlmgen::GenParams Gen(int32_t rows, int32_t cols, int32_t classes, uint64_t seed, double feature, double bg,
                      double nodata, double cs) {
    vlmgen::GenParams g;
    g.rows = rows;
    g.cols = cols;
    g.classes = classes;
    g.seed = seed;
    g.feature = feature;
    g.background_share = bg;
    g.nodata_share = nodata;
    g.cell_size = cs;
    return g;
}

vlmref::RefParams Ref(int32_t rule, double share, double depth, double radius, double threshold,
                      double max_classes) {
    vlmref::RefParams r;
    r.threshold = threshold;
    r.max_classes = max_classes;
    r.rule = rule;
    r.background_share = share;
    r.edge_depth = depth;
    r.search_radius = radius;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Generated, EngineMetrics,
    ::testing::Values(
        Landscape{"ascii8", Gen(40, 50, 5, 11, 7.0, 0.15, 0.10, 10.0), false, Ref(8, 0.0, 10.0, 55.0, 45.0, 10)},
        Landscape{"tiff4", Gen(60, 45, 3, 23, 9.0, 0.10, 0.05, 30.0), true, Ref(4, 0.5, 45.0, 150.0, 95.0, 3)},
        Landscape{"ascii4", Gen(25, 30, 8, 5, 3.0, 0.20, 0.15, 1.0), false, Ref(4, 1.0, 2.5, 3.5, 2.0, 0)},
        Landscape{"outside8", Gen(50, 40, 4, 77, 6.0, 0.10, 0.08, 5.0), false, Ref(8, 0.25, 5.0, 20.0, 12.5, 6), true}),
    [](const ::testing::TestParamInfo<Landscape>& info) { return std::string(info.param.label); });

}  // namespace
