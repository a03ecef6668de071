// The analyst on small landscapes worked out by hand: patch rows and their
// scores, class rows, the landscape row, and the calling protocol. Every
// landscape is labelled and computed by the real scanner and phases; the
// expected values are computed by hand (or, for the distribution families
// on a generated landscape, by a plain reference computation over the patch
// records) and compared as the result files print them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/flat_table.h"
#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/class.h"
#include "vlm_core/classdistro.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/metrics.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/vlm_analyst.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_exception.h"

namespace {

namespace mid = vlm::mid;

using vlmtest::FlatTable;

// The printed form of a real value in the result files.
std::wstring P(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.4f", v);
    return std::wstring(buf, buf + std::string(buf).size());
}

// The printed form of a whole number.
std::wstring W(int32_t v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12d", v);
    return std::wstring(buf, buf + std::string(buf).size());
}

const std::wstring NA = L"N/A";

struct Scene {
    std::shared_ptr<vlmtest::ModelStub> model;
    std::shared_ptr<vlm::ILayer_INT32> layer;
    std::shared_ptr<vlm::ITable_ClassDescriptors> descriptors;
    std::shared_ptr<vlm::CLandscape> lnd;
    std::shared_ptr<vlm::IResultsetSTD> set;
    std::shared_ptr<vlm::IVLM_Analyst> analyst;
    std::function<void()> on_run;  // called just before Run

    int32_t idx(int32_t class_value) const { return descriptors->get_DescriptorByID(class_value)->get_Idx(); }
    // The patch ids of a class value, in patch-list order.
    std::vector<int32_t> pids(int32_t class_value) const {
        std::vector<int32_t> out;
        for (auto& p : lnd->m_Patches)
            if (p->ClassIDX == idx(class_value)) out.push_back(p->PatchID);
        return out;
    }
    std::wstring patch(int32_t class_value, int32_t pid, int32_t id) const {
        return set->FormatResult(idx(class_value), pid, id);
    }
    std::wstring cls(int32_t class_value, int32_t id) const { return set->FormatResult(idx(class_value), -1, id); }
    std::wstring land(int32_t id) const { return set->FormatResult(-1, -1, id); }
    bool has(int32_t class_key, int32_t patch_key, int32_t id) const {
        const auto r = set->GetRecord(class_key, patch_key);
        return std::find(r.begin(), r.end(), id) != r.end();
    }
};

// Scans the grid with a model that selects `selected` (then `configure`
// adjusts it), runs the landscape phases and then the analyst with the given
// levels into a new result set.
Scene Analyse(const vlmgen::Grid& grid, const std::vector<int32_t>& selected,
              const std::function<void(Scene&)>& configure = nullptr, bool patch_level = true,
              bool class_level = true, bool landscape_level = true, const std::wstring& name = L"scene",
              std::shared_ptr<vlmtest::ModelStub> model = nullptr) {
    Scene s;
    s.model = model ? model : std::make_shared<vlmtest::ModelStub>();
    s.layer = vlmgen::MakeClassLayer(grid);
    s.descriptors = vlm::CreateTable_ClassDescriptors(s.layer->get_Census(), grid.background_value, L"");
    s.model->class_descriptors = s.descriptors;
    s.model->options[50020] = true;
    s.model->options[50021] = true;
    s.model->options[50022] = true;
    for (int32_t id : selected) s.model->Select(id);
    if (configure) configure(s);
    auto scanner = vlm::CreateScanner(s.model, vlm::MakeProgressReporter(true));
    s.lnd = scanner->ScanLandscape(s.layer, nullptr);
    if (!s.lnd) return s;
    s.lnd->AnalysePatchLevel(s.layer);
    s.lnd->AnalyseClassAndLandscapeLevel(s.layer);
    s.set = vlm::CreateResultsetSTD(1, name);
    s.analyst = vlm::create_VLM_Analyst(name, s.layer, s.set, s.model, s.lnd);
    if (s.on_run) s.on_run();
    EXPECT_EQ(s.analyst->Run(patch_level, class_level, landscape_level), vlm::vlmSuccess);
    return s;
}

std::vector<int32_t> AllMetricIds() {
    std::vector<int32_t> v;
    for (int32_t id = vlm::METRIC_ID_BASE + 1; id < vlm::METRIC_ID_END; ++id) {
        bool on = false;
        if (vlmtest::ModelStub().TryGetMetricSelected(id, on) == vlm::vlmSuccess) v.push_back(id);
    }
    return v;
}

// The small landscape of most tests, cell size 10 m (a cell is 0.01 ha):
//
//     1 1 2 3 . .      class 1: a 2 x 2 block (patch 1) and a single cell
//     1 1 2 3 3 .               (patch 4), 2 cells apart
//     . . 2 . . .      class 2: three cells in a column (patch 2)
//     1 . . . . .      class 3: an L of three cells (patch 3)
//
// 24 cells, 13 of them background ('.'), 11 foreground. Edge sides per
// patch (like inside / other class inside / background inside / frame):
//   patch 1: 8 / 2 / 2 / 4    patch 2: 4 / 4 / 3 / 1
//   patch 3: 4 / 2 / 5 / 1    patch 4: 0 / 0 / 2 / 2
// Background sides on the landscape boundary: 12.
vlmgen::Grid SmallGrid() {
    return vlmgen::GridFromText({"1123..", "11233.", "..2...", "1....."}, 9999, 999, 10.0);
}

// Tables and distances of the small landscape: edge depth 0 (every cell is
// core), contrast 0.5 between classes, similarity 1, search radius and
// threshold distance 20 m (2 cells), background share 50 %.
void SmallTables(Scene& s) {
    s.model->edge_depth = std::make_shared<FlatTable>(0.0, 0.0);
    s.model->edge_contrast = std::make_shared<FlatTable>(0.5, 0.0);
    s.model->similarity = std::make_shared<FlatTable>(1.0, 1.0);
    s.model->numerics[30003] = 20.0;
    s.model->numerics[30006] = 20.0;
    s.model->numerics[30000] = 50.0;
    s.model->numerics[30009] = 10.0;
}

// ---- protocol ---------------------------------------------------------

TEST(AnalystRun, EveryLevelOffWritesNothing) {
    Scene s = Analyse(SmallGrid(), AllMetricIds(), SmallTables, false, false, false);
    ASSERT_TRUE(s.set);
    EXPECT_TRUE(s.set->GetClassKeys().empty());
    EXPECT_TRUE(s.set->GetRecord(-1, -1).empty());
    for (int32_t level : {2, 3, 4}) EXPECT_FALSE(s.set->HasLevelRows(level));
    // Only the layer name was registered: the next name gets index 1.
    EXPECT_EQ(s.set->RegisterName(L"next"), 1);
}

TEST(AnalystRun, IdentityValuesWithoutAnySelection) {
    Scene s = Analyse(SmallGrid(), {});
    ASSERT_TRUE(s.set);
    for (int32_t v : {1, 2, 3}) {
        for (int32_t pid : s.pids(v)) {
            EXPECT_EQ(s.set->GetRecord(s.idx(v), pid), (std::vector<int32_t>{10001, 10002, 10003}));
            EXPECT_EQ(s.patch(v, pid, 10001), L"scene");
            EXPECT_EQ(s.patch(v, pid, 10002), W(pid));
            EXPECT_EQ(s.patch(v, pid, 10003), L"cls_" + std::to_wstring(v));
        }
        EXPECT_EQ(s.set->GetRecord(s.idx(v), -1), (std::vector<int32_t>{10099, 10100}));
        EXPECT_EQ(s.cls(v, 10100), L"cls_" + std::to_wstring(v));
    }
    EXPECT_EQ(s.set->GetRecord(-1, -1), (std::vector<int32_t>{10233}));
    EXPECT_EQ(s.land(10233), L"scene");
    // The background class gets no row.
    EXPECT_TRUE(s.set->GetRowKeys(2).empty());
}

TEST(AnalystRun, ResetRetargetsNameAndSink) {
    Scene s = Analyse(SmallGrid(), {mid::lNP});
    ASSERT_TRUE(s.set);
    auto other = vlm::CreateResultsetSTD(2, L"other");
    other->RegisterName(L"taken");
    s.analyst->Reset(L"window", s.layer.get(), other.get(), s.model.get(), s.lnd.get());
    EXPECT_EQ(s.analyst->Run(false, false, true), vlm::vlmSuccess);
    EXPECT_EQ(other->FormatResult(-1, -1, 10233), L"window");
    EXPECT_EQ(other->FormatResult(-1, -1, mid::lNP), P(4));
    EXPECT_EQ(other->RegisterName(L"x"), 2);  // "taken", then "window"
}

// Records the selection questions asked while recording is on; answers
// true for every id of the catalogue layout.
class RecordingModel : public vlmtest::ModelStub {
public:
    bool recording = false;
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool get_MetricSelected(int32_t id, int32_t level = 0) override {
        if (recording) asked.emplace_back(id, level);
        return ModelStub::get_MetricSelected(id, level);
    }
};

TEST(AnalystRun, AsksOnlyCatalogueMetricsOfTheRowLevel) {
    auto model = std::make_shared<RecordingModel>();
    Scene s = Analyse(
        SmallGrid(), AllMetricIds(),
        [&](Scene& sc) {
            SmallTables(sc);
            sc.on_run = [&]() { model->recording = true; };
        },
        true, true, true, L"scene", model);
    ASSERT_TRUE(s.set);
    ASSERT_FALSE(model->asked.empty());
    auto catalogue = vlm::create_Metrics();
    std::set<int32_t> ids;
    for (const auto& q : model->asked) {
        ASSERT_TRUE(catalogue->is_ValidID(q.first)) << q.first;
        EXPECT_EQ(catalogue->get_Metric(q.first)->get_Level(), q.second) << q.first;
        ids.insert(q.first);
    }
    // Every metric the analyst writes is asked for: all entries of the three
    // levels but the identity values and the two never written.
    for (int32_t id : catalogue->get_IDList()) {
        const auto m = catalogue->get_Metric(id);
        if (m->get_Level() < 2 || !m->get_Flag() || id == mid::lCPLAND || id == mid::lCONNECTEDNESS) continue;
        EXPECT_EQ(ids.count(id), 1u) << id;
    }
}

TEST(AnalystRun, MissingTargetsRaise) {
    auto set = vlm::CreateResultsetSTD(1, L"x");
    auto model = std::make_shared<vlmtest::ModelStub>();
    auto a = vlm::create_VLM_Analyst(L"x", nullptr, set, model, nullptr);
    EXPECT_THROW(a->Run(true, true, true), vlm_exception);
}

// ---- patch rows --------------------------------------------------------

TEST(AnalystPatch, RowsOfTheSmallLandscape) {
    const std::vector<int32_t> metrics = {mid::pAREA,   mid::pPERIM, mid::pGYRATE, mid::pPARA, mid::pSHAPE,
                                          mid::pFRAC,   mid::pCIRCLE, mid::pCONTIG, mid::pCORE, mid::pNCORE,
                                          mid::pCAI,    mid::pPROX,  mid::pSIMI,   mid::pENN,  mid::pECON};
    Scene s = Analyse(SmallGrid(), metrics, SmallTables);
    ASSERT_TRUE(s.set);
    ASSERT_EQ(s.pids(1), (std::vector<int32_t>{1, 4}));
    ASSERT_EQ(s.pids(2), (std::vector<int32_t>{2}));
    ASSERT_EQ(s.pids(3), (std::vector<int32_t>{3}));
    const double k = 1.273277096928219;

    struct Row {
        int32_t cls, pid;
        double area, perim, para, frac, circle, contig;
    };
    const Row rows[] = {
        // 2 x 2 block: P 8, contiguity sum 4 x 6.
        {1, 1, 0.04, 80, 8 * 10000.0 / (10 * 4), 1.0, 1 - k * 4 / 8, (24.0 / 4 - 1) / 12},
        // single cell
        {1, 4, 0.01, 40, 4 * 10000.0 / 10, 1.0, 0.0, 0.0},
        // column of three: widest pair spans 1 x 3 cells (D2 = 10); contiguity 3 + 5 + 3
        {2, 2, 0.03, 80, 8 * 10000.0 / 30, 2 * std::log(0.25 * 8 * 10) / std::log(300.0), 1 - k * 3 / 10,
         (11.0 / 3 - 1) / 12},
        // L of three: widest pair spans 2 x 2 cells (D2 = 8); contiguity 5 + 4 + 4
        {3, 3, 0.03, 80, 8 * 10000.0 / 30, 2 * std::log(0.25 * 8 * 10) / std::log(300.0), 1 - k * 3 / 8,
         (13.0 / 3 - 1) / 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pid);
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pAREA), P(r.area));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pPERIM), P(r.perim));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pPARA), P(r.para));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pSHAPE), P(1.0));  // every patch has its minimum perimeter
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pFRAC), P(r.frac));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pCIRCLE), P(r.circle));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pCONTIG), P(r.contig));
        // Edge depth 0: the whole patch is one core area.
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pCORE), P(r.area));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pNCORE), P(1));
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pCAI), P(100));
        // Every side faces another index at contrast 0.5.
        EXPECT_EQ(s.patch(r.cls, r.pid, mid::pECON), P(50));
    }
    // The 2 x 2 block: cell centres sqrt(0.5) cells from the centroid.
    EXPECT_EQ(s.patch(1, 1, mid::pGYRATE), P(10 * std::sqrt(0.5)));
    // Nearest neighbours: the block and the single cell are 2 cells apart;
    // classes 2 and 3 have a single patch each.
    EXPECT_EQ(s.patch(1, 1, mid::pENN), P(20));
    EXPECT_EQ(s.patch(1, 4, mid::pENN), P(20));
    EXPECT_EQ(s.patch(2, 2, mid::pENN), NA);
    EXPECT_EQ(s.patch(3, 3, mid::pENN), NA);
    // Proximity within 2 cells: area of the other patch of the class / 2².
    EXPECT_EQ(s.patch(1, 1, mid::pPROX), P(1.0 / 4));
    EXPECT_EQ(s.patch(1, 4, mid::pPROX), P(4.0 / 4));
    EXPECT_EQ(s.patch(2, 2, mid::pPROX), P(0));
    // Similarity 1 to every patch within 2 cells: area / distance².
    EXPECT_EQ(s.patch(1, 1, mid::pSIMI), P(1.0 / 4 + 3.0 / 1 + 3.0 / 4));  // patch 4, 2 (adjacent), 3
    EXPECT_EQ(s.patch(1, 4, mid::pSIMI), P(4.0 / 4));                      // patch 2 is sqrt(5) away
    EXPECT_EQ(s.patch(2, 2, mid::pSIMI), P(4.0 / 1 + 3.0 / 1));
    EXPECT_EQ(s.patch(3, 3, mid::pSIMI), P(4.0 / 4 + 3.0 / 1));
}

TEST(AnalystPatch, ScoresOfTheSmallLandscape) {
    std::vector<int32_t> metrics;
    for (int32_t base : {mid::pAREA, mid::pENN, mid::pPERIM})
        for (int32_t k = 0; k <= 4; ++k) metrics.push_back(base + k);
    Scene s = Analyse(SmallGrid(), metrics, SmallTables);
    ASSERT_TRUE(s.set);

    // AREA within class 1: 4 and 1 cells, mean 2.5, sd 1.5.
    EXPECT_EQ(s.patch(1, 1, mid::pAREA_CSD), P(1));
    EXPECT_EQ(s.patch(1, 4, mid::pAREA_CSD), P(-1));
    EXPECT_EQ(s.patch(1, 1, mid::pAREA_CPS), P(100));
    EXPECT_EQ(s.patch(1, 4, mid::pAREA_CPS), P(0));
    // A patch alone in its class scores 0.
    EXPECT_EQ(s.patch(2, 2, mid::pAREA_CSD), P(0));
    EXPECT_EQ(s.patch(2, 2, mid::pAREA_CPS), P(0));
    // AREA over the landscape: 4, 3, 3, 1 cells; mean 2.75, sd sqrt(19) / 4;
    // sorted 1 3 3 4 take the places 0 1 1 3 of 3.
    const double sd = std::sqrt(19.0) / 4;
    EXPECT_EQ(s.patch(1, 1, mid::pAREA_LSD), P(1.25 / sd));
    EXPECT_EQ(s.patch(2, 2, mid::pAREA_LSD), P(0.25 / sd));
    EXPECT_EQ(s.patch(3, 3, mid::pAREA_LSD), P(0.25 / sd));
    EXPECT_EQ(s.patch(1, 4, mid::pAREA_LSD), P(-1.75 / sd));
    EXPECT_EQ(s.patch(1, 1, mid::pAREA_LPS), P(100));
    EXPECT_EQ(s.patch(2, 2, mid::pAREA_LPS), P(100.0 / 3));
    EXPECT_EQ(s.patch(3, 3, mid::pAREA_LPS), P(100.0 / 3));
    EXPECT_EQ(s.patch(1, 4, mid::pAREA_LPS), P(0));
    // PERIM over the landscape: 8, 8, 8, 4 sides.
    EXPECT_EQ(s.patch(1, 4, mid::pPERIM_LPS), P(0));
    EXPECT_EQ(s.patch(3, 3, mid::pPERIM_LPS), P(100.0 / 3));
    EXPECT_EQ(s.patch(1, 1, mid::pPERIM_CSD), P(1));

    // ENN: equal distances in class 1 score 0; a lone patch has no score.
    for (int32_t pid : {1, 4}) {
        EXPECT_EQ(s.patch(1, pid, mid::pENN_CSD), P(0));
        EXPECT_EQ(s.patch(1, pid, mid::pENN_CPS), P(0));
        EXPECT_EQ(s.patch(1, pid, mid::pENN_LSD), P(0));
        EXPECT_EQ(s.patch(1, pid, mid::pENN_LPS), P(0));
    }
    for (int32_t v : {2, 3}) {
        const int32_t pid = s.pids(v).at(0);
        for (int32_t id : {mid::pENN_CSD, mid::pENN_CPS, mid::pENN_LSD, mid::pENN_LPS})
            EXPECT_EQ(s.patch(v, pid, id), NA) << v << " " << id;
    }
}

TEST(AnalystPatch, PercentilesWithTies) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<double> expected;  // by ascending patch id
    };
    const Case cases[] = {
        // 4, 4 and 9 cells
        {{"11.11.111", "11.11.111", "......111"}, {0, 0, 100}},
        // 4, 9 and 9 cells
        {{"11.111.111", "11.111.111", "...111.111"}, {0, 50, 50}},
    };
    for (const Case& c : cases) {
        Scene s = Analyse(vlmgen::GridFromText(c.rows, 9999, 999, 5.0), {mid::pAREA_CPS, mid::pAREA_LPS});
        ASSERT_TRUE(s.set);
        std::vector<int32_t> ids = s.pids(1);
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(s.patch(1, ids[i], mid::pAREA_CPS), P(c.expected[i]));
            EXPECT_EQ(s.patch(1, ids[i], mid::pAREA_LPS), P(c.expected[i]));
        }
    }
}

TEST(AnalystPatch, DisabledClassHasNoRowsButCountsInLandscapeScores) {
    Scene s = Analyse(SmallGrid(), {mid::pAREA, mid::pAREA_LPS, mid::pAREA_CSD, mid::cCA, mid::lNP}, [](Scene& sc) {
        SmallTables(sc);
        sc.descriptors->get_DescriptorByID(3)->set_Enabled(false);
    });
    ASSERT_TRUE(s.set);
    EXPECT_TRUE(s.set->GetRowKeys(s.idx(3)).empty());
    EXPECT_FALSE(s.set->GetRowKeys(s.idx(2)).empty());
    // Landscape percentiles still rank the four patches 1 3 3 4.
    EXPECT_EQ(s.patch(1, 1, mid::pAREA_LPS), P(100));
    EXPECT_EQ(s.patch(2, 2, mid::pAREA_LPS), P(100.0 / 3));
    EXPECT_EQ(s.patch(1, 4, mid::pAREA_LPS), P(0));
    EXPECT_EQ(s.land(mid::lNP), P(4));
    // Its name was still registered by the class walk: LID 0, then the
    // patch walk's names "1" and "2", then the class walk's four names.
    EXPECT_EQ(s.set->RegisterName(L"next"), 7);
}

// ---- class rows ----------------------------------------------------------

TEST(AnalystClass, HandComputedValuesOfTheSmallLandscape) {
    std::vector<int32_t> metrics = {mid::cCA,     mid::cPLAND,  mid::cNP,       mid::cPD,       mid::cLPI,
                                    mid::cTE,     mid::cED,     mid::cLSI,      mid::cNLSI,     mid::cPAFRAC,
                                    mid::cTCA,    mid::cCPLAND, mid::cNDCA,     mid::cDCAD,     mid::cDCORE_MN,
                                    mid::cCWED,   mid::cTECI,   mid::cCLUMPY,   mid::cPLADJ,    mid::cIJI,
                                    mid::cCONNECT, mid::cCOHESION, mid::cDIVISION, mid::cMESH,  mid::cSPLIT,
                                    mid::cAI};
    for (int32_t base : {mid::cAREA_MN, mid::cPARA_MN, mid::cSHAPE_MN, mid::cFRAC_MN, mid::cCORE_MN, mid::cCAI_MN,
                         mid::cENN_MN, mid::cECON_MN, mid::cDCORE_MN})
        for (int32_t k = 0; k < 6; ++k) metrics.push_back(base + k);
    Scene s = Analyse(SmallGrid(), metrics, SmallTables);
    ASSERT_TRUE(s.set);

    // Class 1: 5 cells in 2 patches (4 and 1), L = 24, F = 11, cs = 10.
    EXPECT_EQ(s.cls(1, mid::cCA), P(0.05));
    EXPECT_EQ(s.cls(1, mid::cPLAND), P(5.0 / 24 * 100));
    EXPECT_EQ(s.cls(1, mid::cNP), P(2));
    EXPECT_EQ(s.cls(1, mid::cPD), P(100.0 / 24 * 2 / 0.01));
    EXPECT_EQ(s.cls(1, mid::cLPI), P(4.0 / 24 * 100));
    // Sides: 2 to class 2, 4 to inside background, 6 to the frame; half
    // weight for background: 10 x (2 + 0.5 x 10).
    EXPECT_EQ(s.cls(1, mid::cTE), P(70));
    EXPECT_EQ(s.cls(1, mid::cED), P(70 * 10000.0 / (24 * 100)));
    // Minimum perimeter of 5 cells: 10 sides.
    EXPECT_EQ(s.cls(1, mid::cLSI), P(12.0 / 10));
    EXPECT_EQ(s.cls(1, mid::cNLSI), P((12.0 - 10) / (4 * 5 - 10)));
    EXPECT_EQ(s.cls(1, mid::cPAFRAC), NA);
    // Areas 0.04 and 0.01 ha.
    EXPECT_EQ(s.cls(1, mid::cAREA_MN), P(0.025));
    EXPECT_EQ(s.cls(1, mid::cAREA_AM), P((4 * 0.04 + 1 * 0.01) / 5));
    EXPECT_EQ(s.cls(1, mid::cAREA_MD), P(0.025));
    EXPECT_EQ(s.cls(1, mid::cAREA_RA), P(0.03));
    EXPECT_EQ(s.cls(1, mid::cAREA_SD), P(0.015));
    EXPECT_EQ(s.cls(1, mid::cAREA_CV), P(60));
    // PARA 2000 and 4000.
    EXPECT_EQ(s.cls(1, mid::cPARA_MN), P(3000));
    EXPECT_EQ(s.cls(1, mid::cPARA_AM), P((4 * 2000.0 + 4000) / 5));
    EXPECT_EQ(s.cls(1, mid::cPARA_MD), P(3000));
    EXPECT_EQ(s.cls(1, mid::cPARA_RA), P(2000));
    EXPECT_EQ(s.cls(1, mid::cPARA_SD), P(1000));
    EXPECT_EQ(s.cls(1, mid::cPARA_CV), P(100.0 / 3));
    // SHAPE and FRAC are 1 for both patches.
    EXPECT_EQ(s.cls(1, mid::cSHAPE_MN), P(1));
    EXPECT_EQ(s.cls(1, mid::cSHAPE_SD), P(0));
    EXPECT_EQ(s.cls(1, mid::cSHAPE_CV), P(0));
    EXPECT_EQ(s.cls(1, mid::cFRAC_AM), P(1));
    EXPECT_EQ(s.cls(1, mid::cFRAC_RA), P(0));
    // Core: every cell is core.
    EXPECT_EQ(s.cls(1, mid::cCORE_MN), P(0.025));
    EXPECT_EQ(s.cls(1, mid::cCORE_AM), P(0.034));
    EXPECT_EQ(s.cls(1, mid::cCORE_SD), P(0.015));
    EXPECT_EQ(s.cls(1, mid::cCORE_CV), P(60));
    EXPECT_EQ(s.cls(1, mid::cCAI_MN), P(100));
    EXPECT_EQ(s.cls(1, mid::cCAI_AM), P(100));
    EXPECT_EQ(s.cls(1, mid::cCAI_SD), P(0));
    EXPECT_EQ(s.cls(1, mid::cTCA), P(0.05));
    EXPECT_EQ(s.cls(1, mid::cCPLAND), P(5.0 / 24 * 100));
    EXPECT_EQ(s.cls(1, mid::cNDCA), P(2));
    EXPECT_EQ(s.cls(1, mid::cDCAD), P(2.0 / 24 * 100 * 100));
    EXPECT_EQ(s.cls(1, mid::cDCORE_MN), P(0.025));
    EXPECT_EQ(s.cls(1, mid::cDCORE_AM), P(0.034));
    EXPECT_EQ(s.cls(1, mid::cDCORE_MD), P(0.025));
    EXPECT_EQ(s.cls(1, mid::cDCORE_RA), P(0.03));
    EXPECT_EQ(s.cls(1, mid::cDCORE_SD), P(0.015));
    EXPECT_EQ(s.cls(1, mid::cDCORE_CV), P(60));
    // Nearest neighbour: both 20 m.
    EXPECT_EQ(s.cls(1, mid::cENN_MN), P(20));
    EXPECT_EQ(s.cls(1, mid::cENN_AM), P(20));
    EXPECT_EQ(s.cls(1, mid::cENN_MD), P(20));
    EXPECT_EQ(s.cls(1, mid::cENN_RA), P(0));
    EXPECT_EQ(s.cls(1, mid::cENN_SD), P(0));
    EXPECT_EQ(s.cls(1, mid::cENN_CV), P(0));
    for (int32_t id = mid::cENN_MN; id <= mid::cENN_CV; ++id) EXPECT_EQ(s.cls(2, id), NA);
    // Contrast: ECON = 0.5 x 12 sides.
    EXPECT_EQ(s.cls(1, mid::cCWED), P(6 * 10 / (24 * 0.01)));
    EXPECT_EQ(s.cls(1, mid::cTECI), P(50));
    EXPECT_EQ(s.cls(1, mid::cECON_MN), P(50));
    EXPECT_EQ(s.cls(1, mid::cECON_SD), P(0));
    // Aggregation: 8 like sides of 20.
    EXPECT_EQ(s.cls(1, mid::cPLADJ), P(40));
    const double sh = 5.0 / 24, G = 8.0 / (20 - 10);
    EXPECT_EQ(s.cls(1, mid::cCLUMPY), P((G - sh) / (1 - sh)));
    EXPECT_EQ(s.cls(1, mid::cIJI), P(0));    // touches class 2 only
    EXPECT_EQ(s.cls(2, mid::cIJI), P(100));  // 2 sides to class 1, 2 to class 3
    EXPECT_EQ(s.cls(1, mid::cCONNECT), P(100));
    EXPECT_EQ(s.cls(2, mid::cCONNECT), P(0));
    EXPECT_EQ(s.cls(1, mid::cCOHESION), P((1 - 12.0 / (8 * 2 + 4 * 1)) / (1 - 1 / std::sqrt(11.0)) * 100));
    EXPECT_EQ(s.cls(1, mid::cDIVISION), P(1 - 17.0 / 576));
    EXPECT_EQ(s.cls(1, mid::cMESH), P(17.0 / 24 * 0.01));
    EXPECT_EQ(s.cls(1, mid::cSPLIT), P(576.0 / 17));
    // AI: 5 cells have at most 5 like adjacencies; 8 like sides are 4.
    EXPECT_EQ(s.cls(1, mid::cAI), P(50.0 / 5 * 8));
    EXPECT_EQ(s.cls(2, mid::cAI), P(100));
    // Class 2 (3 cells, 1 patch): CLUMPY 1 (all like sides possible).
    EXPECT_EQ(s.cls(2, mid::cCLUMPY), P(1));
}

TEST(AnalystClass, OnePatchOfFourCellsInTenByTen) {
    std::vector<std::string> rows(10, "..........");
    rows[4] = "....11....";
    rows[5] = "....11....";
    Scene s = Analyse(vlmgen::GridFromText(rows, 9999, 999, 30.0),
                      {mid::cCA, mid::cPLAND, mid::cNP, mid::cPD, mid::cLPI, mid::cAREA_SD, mid::cAREA_CV,
                       mid::cCONNECT, mid::cENN_MN, mid::cPAFRAC, mid::cED},
                      [](Scene& sc) { sc.model->numerics[30000] = 100; });
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.cls(1, mid::cCA), P(0.36));
    EXPECT_EQ(s.cls(1, mid::cPLAND), P(4));
    EXPECT_EQ(s.cls(1, mid::cNP), P(1));
    EXPECT_EQ(s.cls(1, mid::cPD), P(100.0 / 100 * 1 / 0.09));
    EXPECT_EQ(s.cls(1, mid::cLPI), P(4));
    EXPECT_EQ(s.cls(1, mid::cAREA_SD), P(0));
    EXPECT_EQ(s.cls(1, mid::cAREA_CV), P(0));
    EXPECT_EQ(s.cls(1, mid::cCONNECT), P(0));
    EXPECT_EQ(s.cls(1, mid::cENN_MN), NA);
    EXPECT_EQ(s.cls(1, mid::cPAFRAC), NA);
    // Background sides in full: 8 sides of 30 m, per hectare of 9 ha, also
    // when the total edge itself is not selected.
    EXPECT_EQ(s.cls(1, mid::cED), P(240 / 9.0));
    EXPECT_FALSE(s.has(s.idx(1), -1, mid::cTE));
}

TEST(AnalystClass, ClassFillingTheLandscapeAndClassWithoutCore) {
    std::vector<int32_t> metrics = {mid::cCLUMPY, mid::cPLAND, mid::cDIVISION, mid::cDCORE_MN, mid::cCORE_CV,
                                    mid::cCAI_SD};
    for (int32_t id = mid::cDCORE_AM; id <= mid::cDCORE_CV; ++id) metrics.push_back(id);
    // Edge depth of 2 cells: no cell of a 2 x 3 block is core.
    Scene s = Analyse(vlmgen::GridFromText({"111", "111"}, 9999, 999, 10.0), metrics, [](Scene& sc) {
        sc.model->edge_depth = std::make_shared<FlatTable>(20.0, 20.0);
    });
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.cls(1, mid::cCLUMPY), NA);
    EXPECT_EQ(s.cls(1, mid::cPLAND), P(100));
    EXPECT_EQ(s.cls(1, mid::cDIVISION), P(0));
    for (int32_t id = mid::cDCORE_MN; id <= mid::cDCORE_CV; ++id) EXPECT_EQ(s.cls(1, id), P(0)) << id;
    EXPECT_EQ(s.cls(1, mid::cCORE_CV), P(0));
    EXPECT_EQ(s.cls(1, mid::cCAI_SD), P(0));
}

// ---- landscape row -------------------------------------------------------

TEST(AnalystLandscape, HandComputedValuesOfTheSmallLandscape) {
    std::vector<int32_t> metrics = {mid::lTA,    mid::lNP,     mid::lPD,     mid::lLPI,       mid::lTE,
                                    mid::lED,    mid::lLSI,    mid::lCONTAG, mid::lPR,        mid::lPRD,
                                    mid::lRPR,   mid::lSHDI,   mid::lSIDI,   mid::lMSIDI,     mid::lSHEI,
                                    mid::lSIEI,  mid::lMSIEI,  mid::lIJI,    mid::lCOHESION,  mid::lDIVISION,
                                    mid::lMESH,  mid::lSPLIT,  mid::lAI,     mid::lPLADJ,     mid::lCONNECT,
                                    mid::lCWED,  mid::lTECI,   mid::lPAFRAC, mid::lTCA,       mid::lNDCA,
                                    mid::lDCAD,  mid::lDCORE_MN, mid::lCPLAND, mid::lCONNECTEDNESS};
    for (int32_t base : {mid::lAREA_MN, mid::lENN_MN})
        for (int32_t k = 0; k < 6; ++k) metrics.push_back(base + k);
    Scene s = Analyse(SmallGrid(), metrics, SmallTables);
    ASSERT_TRUE(s.set);

    const double L = 24, F = 11, ha = 0.01;
    EXPECT_EQ(s.land(mid::lTA), P(0.24));
    EXPECT_EQ(s.land(mid::lNP), P(4));
    EXPECT_EQ(s.land(mid::lPD), P(4 * 100 / (L * ha)));
    EXPECT_EQ(s.land(mid::lLPI), P(4 / L * 100));
    // Sides: 4 between classes, 12 inside background, 8 foreground on the
    // frame, 12 background on the frame; background at half weight.
    EXPECT_EQ(s.land(mid::lTE), P(10 * (0.5 * (8 + 12 + 12) + 4)));
    EXPECT_EQ(s.land(mid::lED), P(200 / (L * ha)));
    // Minimum perimeter of 24 cells: 20 sides.
    EXPECT_EQ(s.land(mid::lLSI), P((0.5 * 12 + 4 + 8 + 12) / 20));
    // Diversity of the shares 5/11, 3/11, 3/11.
    const double p[3] = {5 / F, 3 / F, 3 / F};
    double shdi = 0, sidi = 0;
    for (double x : p) {
        shdi -= x * std::log(x);
        sidi += x * x;
    }
    EXPECT_EQ(s.land(mid::lPR), P(3));
    EXPECT_EQ(s.land(mid::lPRD), P(3 / (L * ha) * 100));
    EXPECT_EQ(s.land(mid::lRPR), P(30));
    EXPECT_EQ(s.land(mid::lSHDI), P(shdi));
    EXPECT_EQ(s.land(mid::lSIDI), P(1 - sidi));
    EXPECT_EQ(s.land(mid::lMSIDI), P(-std::log(sidi)));
    EXPECT_EQ(s.land(mid::lSHEI), P(shdi / std::log(3.0)));
    EXPECT_EQ(s.land(mid::lSIEI), P((1 - sidi) / (1 - 1.0 / 3)));
    EXPECT_EQ(s.land(mid::lMSIEI), P(-std::log(sidi) / std::log(3.0)));
    // Contagion: per class, like sides and sides to each other class over
    // all its sides between foreground cells, times its share.
    const double q[] = {8.0 / 10 * p[0], 2.0 / 10 * p[0],                    // class 1
                        4.0 / 8 * p[1],  2.0 / 8 * p[1],  2.0 / 8 * p[1],    // class 2
                        4.0 / 6 * p[2],  2.0 / 6 * p[2]};                   // class 3
    double contag = 0;
    for (double x : q) contag += x * std::log(x);
    EXPECT_EQ(s.land(mid::lCONTAG), P(100 + 50 / std::log(3.0) * contag));
    // Interspersion: 2 sides 1|2, 2 sides 2|3 of 4.
    EXPECT_EQ(s.land(mid::lIJI), P(-2 * 0.5 * std::log(0.5) / std::log(3.0) * 100));
    EXPECT_EQ(s.land(mid::lPLADJ), P(16 / (4 * F) * 100));
    EXPECT_EQ(s.land(mid::lCONNECT), P(100));
    const double pxa = 8 * 2 + 4 * 1 + 8 * std::sqrt(3.0) * 2;
    EXPECT_EQ(s.land(mid::lCOHESION), P((1 - 28 / pxa) / (1 - 1 / std::sqrt(F)) * 100));
    EXPECT_EQ(s.land(mid::lDIVISION), P(1 - 35 / (L * L)));
    EXPECT_EQ(s.land(mid::lMESH), P(35 / L * ha));
    EXPECT_EQ(s.land(mid::lSPLIT), P(L * L / 35));
    EXPECT_EQ(s.land(mid::lAI), P((5 * 80 + 3 * 100 + 3 * 100) / F));
    // Contrast-weighted edge: 4 class sides and 20 background sides at 0.5.
    EXPECT_EQ(s.land(mid::lCWED), P(10 * 12 / (L * ha)));
    EXPECT_EQ(s.land(mid::lTECI), P(12.0 / (4 + 12 + 8 + 12) * 100));
    EXPECT_EQ(s.land(mid::lPAFRAC), NA);
    EXPECT_EQ(s.land(mid::lTCA), P(0.11));
    EXPECT_EQ(s.land(mid::lNDCA), P(4));
    EXPECT_EQ(s.land(mid::lDCAD), P(4 * 100 / (L * ha)));
    EXPECT_EQ(s.land(mid::lDCORE_MN), P(0.0275));
    // Areas 0.04, 0.03, 0.03, 0.01 ha.
    EXPECT_EQ(s.land(mid::lAREA_MN), P(0.0275));
    EXPECT_EQ(s.land(mid::lAREA_AM), P(35 / F * ha));
    EXPECT_EQ(s.land(mid::lAREA_MD), P(0.03));
    EXPECT_EQ(s.land(mid::lAREA_RA), P(0.03));
    const double sd = std::sqrt((0.0125 * 0.0125 + 2 * 0.0025 * 0.0025 + 0.0175 * 0.0175) / 4);
    EXPECT_EQ(s.land(mid::lAREA_SD), P(sd));
    EXPECT_EQ(s.land(mid::lAREA_CV), P(sd / 0.0275 * 100));
    // Nearest neighbours: only the two patches of class 1, 20 m each.
    EXPECT_EQ(s.land(mid::lENN_MN), P(20));
    EXPECT_EQ(s.land(mid::lENN_AM), P((4 * 2 + 1 * 2) / F * 10));
    EXPECT_EQ(s.land(mid::lENN_MD), P(20));
    EXPECT_EQ(s.land(mid::lENN_RA), P(0));
    EXPECT_EQ(s.land(mid::lENN_SD), P(0));
    EXPECT_EQ(s.land(mid::lENN_CV), P(0));
    // Never written, selected or not.
    EXPECT_FALSE(s.has(-1, -1, mid::lCPLAND));
    EXPECT_FALSE(s.has(-1, -1, mid::lCONNECTEDNESS));
}

TEST(AnalystLandscape, OnePatchOfNineCellsInTenByTen) {
    std::vector<std::string> rows(10, "..........");
    for (int r = 3; r < 6; ++r) rows[r] = "...111....";
    Scene s = Analyse(vlmgen::GridFromText(rows, 9999, 999, 10.0),
                      {mid::lTA, mid::lNP, mid::lPD, mid::lLPI, mid::lAREA_MN, mid::lAREA_SD, mid::lPR, mid::lSHEI,
                       mid::lPAFRAC, mid::lIJI, mid::lRPR, mid::lCONTAG, mid::lENN_MN, mid::lENN_MD, mid::lENN_RA,
                       mid::lPLADJ});
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.land(mid::lTA), P(1));
    EXPECT_EQ(s.land(mid::lNP), P(1));
    EXPECT_EQ(s.land(mid::lPD), P(100));
    EXPECT_EQ(s.land(mid::lLPI), P(9));
    EXPECT_EQ(s.land(mid::lAREA_MN), P(0.09));
    EXPECT_EQ(s.land(mid::lAREA_SD), P(0));
    EXPECT_EQ(s.land(mid::lPR), P(1));
    EXPECT_EQ(s.land(mid::lSHEI), P(0));
    EXPECT_EQ(s.land(mid::lPAFRAC), NA);
    EXPECT_EQ(s.land(mid::lIJI), NA);
    EXPECT_EQ(s.land(mid::lCONTAG), P(0));  // a single class
    EXPECT_EQ(s.land(mid::lRPR), P(-100));  // lMAX_CLASS_NUMBER left at -1
    EXPECT_EQ(s.land(mid::lENN_MN), P(0));
    EXPECT_EQ(s.land(mid::lENN_MD), P(0));
    EXPECT_EQ(s.land(mid::lENN_RA), P(0));
    // 12 like sides inside the 3 x 3 block of 36.
    EXPECT_EQ(s.land(mid::lPLADJ), P(24.0 / 36 * 100));
}

TEST(AnalystLandscape, TwoClassesOfOnePatchHaveNoNeighbourDistances) {
    Scene s = Analyse(vlmgen::GridFromText({"1.2"}, 9999, 999, 10.0),
                      {mid::lENN_MN, mid::lENN_MD, mid::lENN_RA, mid::lENN_SD, mid::lENN_CV, mid::lCONTAG},
                      nullptr);
    ASSERT_TRUE(s.set);
    for (int32_t id : {mid::lENN_MN, mid::lENN_MD, mid::lENN_RA, mid::lENN_SD, mid::lENN_CV})
        EXPECT_EQ(s.land(id), P(0)) << id;
    // No side joins two foreground cells: the contagion sum is empty.
    EXPECT_EQ(s.land(mid::lCONTAG), P(100));
}

TEST(AnalystLandscape, RelativeRichnessWithoutClassLimitIsZero) {
    Scene s = Analyse(SmallGrid(), {mid::lRPR}, [](Scene& sc) { sc.model->numerics[30009] = 0; });
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.land(mid::lRPR), P(0));
}

// ---- distributions against a reference computation ---------------------

struct RefStats {
    bool defined = true;
    double mn = 0, am = 0, md = 0, ra = 0, sd = 0, cv = 0;
};

// The six statistics of values x weighted by areas a over a total W.
RefStats Reference(const std::vector<double>& x, const std::vector<double>& a, double W) {
    RefStats r;
    const double n = static_cast<double>(x.size());
    if (x.empty()) {
        r.defined = false;
        return r;
    }
    double s = 0, amn = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        s += x[i];
        amn += a[i] / W * x[i];
    }
    r.mn = s / n;
    r.am = amn;
    std::vector<double> v = x;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    r.md = v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    r.ra = v.back() - v.front();
    double q = 0;
    for (double xi : x) q += (xi - r.mn) * (xi - r.mn);
    r.sd = std::sqrt(q / n);
    r.cv = r.mn == 0 ? 0 : r.sd / r.mn * 100;
    return r;
}

double Parse(const std::wstring& t) { return std::stod(std::string(t.begin(), t.end())); }

void ExpectStats(const Scene& s, int32_t ck, int32_t base, const RefStats& r, const char* what) {
    const double ref[6] = {r.mn, r.am, r.md, r.ra, r.sd, r.cv};
    const char* names[6] = {"MN", "AM", "MD", "RA", "SD", "CV"};
    for (int32_t k = 0; k < 6; ++k) {
        const std::wstring t = s.set->FormatResult(ck, -1, base + k);
        if (!r.defined) {
            EXPECT_EQ(t, NA) << what << "_" << names[k] << " class " << ck;
            continue;
        }
        ASSERT_NE(t, NA) << what << "_" << names[k] << " class " << ck;
        EXPECT_NEAR(Parse(t), ref[k], 1e-4 + 1e-6 * std::fabs(ref[k])) << what << "_" << names[k] << " class " << ck;
    }
}

struct Family {
    const char* name;
    int32_t class_base;
    int32_t land_base;
    std::function<double(const vlm::CPatch&, double cs)> value;
    bool enn = false;
};

TEST(AnalystDistributions, MatchReferenceStatisticsOnGeneratedLandscape) {
    vlmgen::GenParams gp;
    gp.rows = 40;
    gp.cols = 40;
    gp.classes = 4;
    gp.seed = 7;
    gp.feature = 4.0;
    gp.detail = 0.8;
    gp.background_share = 0.15;
    gp.cell_size = 10.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(gp);
    std::vector<int32_t> metrics;
    const std::vector<Family> families = {
        {"AREA", mid::cAREA_MN, mid::lAREA_MN, [](const vlm::CPatch& p, double cs) { return p.CellCount * cs * cs / 1e4; }},
        {"GYRATE", mid::cGYRATE_MN, mid::lGYRATE_MN, [](const vlm::CPatch& p, double cs) { return cs * p.RofG; }},
        {"SHAPE", mid::cSHAPE_MN, mid::lSHAPE_MN, [](const vlm::CPatch& p, double) { return p.SHAPE; }},
        {"FRAC", mid::cFRAC_MN, mid::lFRAC_MN, [](const vlm::CPatch& p, double) { return p.FRAC; }},
        {"PARA", mid::cPARA_MN, mid::lPARA_MN, [](const vlm::CPatch& p, double) { return p.PARA; }},
        {"CIRCLE", mid::cCIRCLE_MN, mid::lCIRCLE_MN, [](const vlm::CPatch& p, double) { return p.CIRCUM; }},
        {"CONTIG", mid::cCONTIG_MN, mid::lCONTIG_MN, [](const vlm::CPatch& p, double) { return p.CONTIG; }},
        {"CORE", mid::cCORE_MN, mid::lCORE_MN, [](const vlm::CPatch& p, double cs) { return p.CORE * cs * cs / 1e4; }},
        {"CAI", mid::cCAI_MN, mid::lCAI_MN, [](const vlm::CPatch& p, double) { return p.CORE / p.CellCount * 100; }},
        {"PROX", mid::cPROX_MN, mid::lPROX_MN, [](const vlm::CPatch& p, double) { return p.PROX; }},
        {"SIMI", mid::cSIMI_MN, mid::lSIMI_MN, [](const vlm::CPatch& p, double) { return p.SIMI; }},
        {"ECON", mid::cECON_MN, mid::lECON_MN,
         [](const vlm::CPatch& p, double) { return p.ECON / p.PerimeterSurfaceCount * 100; }},
        {"ENN", mid::cENN_MN, mid::lENN_MN, [](const vlm::CPatch& p, double cs) { return cs * p.ENN; }, true},
    };
    for (const Family& f : families)
        for (int32_t k = 0; k < 6; ++k) {
            metrics.push_back(f.class_base + k);
            metrics.push_back(f.land_base + k);
        }
    metrics.push_back(mid::cPAFRAC);
    metrics.push_back(mid::lPAFRAC);
    Scene s = Analyse(grid, metrics, [](Scene& sc) {
        sc.model->edge_depth = std::make_shared<FlatTable>(10.0, 10.0);
        sc.model->edge_contrast = std::make_shared<FlatTable>(0.7, 0.0);
        sc.model->similarity = std::make_shared<FlatTable>(0.4, 1.0);
        sc.model->numerics[30003] = 50.0;
    });
    ASSERT_TRUE(s.set);
    const double cs = 10.0;
    const double F = s.lnd->m_ClassDistro->get_ForegroundCellCount();

    // The fixture exercises every family: some core, proximity, similarity
    // and neighbour distances.
    bool some_core = false, some_prox = false, some_simi = false, some_enn = false;
    for (auto& p : s.lnd->m_Patches) {
        some_core = some_core || p->CORE > 0;
        some_prox = some_prox || p->PROX > 0;
        some_simi = some_simi || p->SIMI > 0;
        some_enn = some_enn || p->ENN > 0;
    }
    ASSERT_TRUE(some_core && some_prox && some_simi && some_enn);

    std::vector<double> lx_all, la_all;
    for (const Family& f : families) {
        std::vector<double> lx, la;
        for (const auto& c : s.lnd->m_Classes) {
            if (!c->m_IsLandscape) continue;
            std::vector<double> x, a;
            for (const vlm::CPatch* p : c->m_Patches) {
                if (f.enn && !(p->ENN > 0)) continue;
                x.push_back(f.value(*p, cs));
                a.push_back(p->CellCount);
            }
            RefStats r = Reference(x, a, c->m_Data.m_sumAREA);
            if (f.enn && c->m_Patches.size() <= 1) r.defined = false;
            ExpectStats(s, c->m_ClassIDX, f.class_base, r, f.name);
            lx.insert(lx.end(), x.begin(), x.end());
            la.insert(la.end(), a.begin(), a.end());
        }
        RefStats r = Reference(lx, la, F);
        ExpectStats(s, -1, f.land_base, r, f.name);
    }

    // Fractal dimension: twice the inverse slope of ln area on ln perimeter.
    auto pafrac = [&](const std::vector<const vlm::CPatch*>& ps) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double n = static_cast<double>(ps.size());
        for (const vlm::CPatch* p : ps) {
            const double x = std::log(cs * p->PerimeterSurfaceCount), y = std::log(cs * cs * p->CellCount);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        return 2 / ((n * sxy - sx * sy) / (n * sxx - sx * sx));
    };
    std::vector<const vlm::CPatch*> all;
    int tested = 0;
    for (const auto& c : s.lnd->m_Classes) {
        if (!c->m_IsLandscape) continue;
        std::vector<const vlm::CPatch*> ps(c->m_Patches.begin(), c->m_Patches.end());
        all.insert(all.end(), ps.begin(), ps.end());
        const std::wstring t = s.set->FormatResult(c->m_ClassIDX, -1, mid::cPAFRAC);
        if (ps.size() < 10) {
            EXPECT_EQ(t, NA);
        } else {
            ++tested;
            EXPECT_NEAR(Parse(t), pafrac(ps), 1e-4);
        }
    }
    EXPECT_GT(tested, 0);
    EXPECT_NEAR(Parse(s.land(mid::lPAFRAC)), pafrac(all), 1e-4);
}

TEST(AnalystClass, FractalDimensionNeedsTenPatches) {
    // Nine single cells, then ten.
    for (int count : {9, 10}) {
        std::vector<std::string> rows(3, std::string(2 * count, '.'));
        for (int i = 0; i < count; ++i) rows[1][2 * i] = '1';
        rows[0][0] = '1';  // the first patch is a domino, so the points are not all equal
        Scene s = Analyse(vlmgen::GridFromText(rows, 9999, 999, 10.0), {mid::cPAFRAC});
        ASSERT_TRUE(s.set);
        const std::wstring t = s.cls(1, mid::cPAFRAC);
        if (count == 9) {
            EXPECT_EQ(t, NA);
        } else {
            // ln p against ln a: nine points (ln 40, ln 100) and one (ln 60, ln 200).
            const double x1 = std::log(40.0), y1 = std::log(100.0), x2 = std::log(60.0), y2 = std::log(200.0);
            const double slope = (y2 - y1) / (x2 - x1);
            EXPECT_EQ(t, P(2 / slope));
        }
    }
}

// ---- degenerate landscapes ------------------------------------------------

TEST(AnalystDegenerate, OneCellPrintsNoNanOrInfinity) {
    const std::vector<std::vector<std::string>> grids = {{"1"}, {"...", ".1.", "..."}};
    for (const auto& rows : grids) {
        Scene s = Analyse(vlmgen::GridFromText(rows, 9999, 999, 10.0), AllMetricIds(), SmallTables);
        ASSERT_TRUE(s.set);
        vlmtest::TempDir dir;
        std::ofstream adj(dir / "a.txt"), cell(dir / "c.txt"), patch(dir / "p.txt"), cls(dir / "k.txt"),
            land(dir / "l.txt");
        s.set->WriteResultRows(adj, cell, patch, cls, land);
        adj.close();
        cell.close();
        patch.close();
        cls.close();
        land.close();
        for (const char* f : {"p.txt", "k.txt", "l.txt"}) {
            std::string text = vlmtest::ReadFileBytes(dir / f);
            ASSERT_FALSE(text.empty()) << f;
            std::string lower = text;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return std::tolower(ch); });
            EXPECT_EQ(lower.find("nan"), std::string::npos) << f << ": " << text;
            EXPECT_EQ(lower.find("inf"), std::string::npos) << f << ": " << text;
            EXPECT_EQ(text.find("-0.0000"), std::string::npos) << f << ": " << text;
            EXPECT_EQ(text.find("ERR"), std::string::npos) << f << ": " << text;
        }
        // A few values the rules define for it.
        EXPECT_EQ(s.land(mid::lNP), P(1));
        EXPECT_EQ(s.land(mid::lPLADJ), NA);
        EXPECT_EQ(s.land(mid::lAI), NA);
        EXPECT_EQ(s.land(mid::lCOHESION), P(0));
        EXPECT_EQ(s.cls(1, mid::cCOHESION), P(0));
        EXPECT_EQ(s.cls(1, mid::cAI), NA);
        EXPECT_EQ(s.cls(1, mid::cENN_MN), NA);
        EXPECT_EQ(s.patch(1, 1, mid::pENN), NA);
        EXPECT_EQ(s.patch(1, 1, mid::pAREA_CSD), P(0));
        EXPECT_EQ(s.patch(1, 1, mid::pAREA_CPS), P(0));
        EXPECT_EQ(s.patch(1, 1, mid::pCAI), P(100));
    }
}

// ---- further cases ----------------------------------------------------------

TEST(AnalystDistributions, DisjunctCoreStatisticsMatchCoreAreaLists) {
    vlmgen::GenParams gp;
    gp.rows = 40;
    gp.cols = 40;
    gp.classes = 3;
    gp.seed = 11;
    gp.feature = 6.0;
    gp.detail = 0.5;
    gp.background_share = 0.1;
    gp.cell_size = 10.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(gp);
    std::vector<int32_t> metrics;
    for (int32_t id = mid::cDCORE_MN; id <= mid::cDCORE_CV; ++id) metrics.push_back(id);
    for (int32_t id = mid::lDCORE_MN; id <= mid::lDCORE_CV; ++id) metrics.push_back(id);
    metrics.push_back(mid::cNDCA);
    metrics.push_back(mid::lNDCA);
    Scene s = Analyse(grid, metrics, [](Scene& sc) { sc.model->edge_depth = std::make_shared<FlatTable>(10.0, 10.0); });
    ASSERT_TRUE(s.set);
    const double ha = 0.01;
    auto stats = [&](std::vector<double> v, int32_t ck, int32_t base_mn) -> size_t {
        double C = 0;
        for (double x : v) C += x;
        const double K = static_cast<double>(v.size());
        double am = 0, sd = 0, md = 0, ra = 0, cv = 0, mn = 0;
        if (!v.empty()) {
            mn = C / K * ha;
            for (double x : v) am += x / C * x * ha;
            std::sort(v.begin(), v.end());
            const size_t h = v.size() / 2;
            md = (v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2) * ha;
            ra = (v.back() - v.front()) * ha;
            double q = 0;
            for (double x : v) q += (x * ha - mn) * (x * ha - mn);
            sd = std::sqrt(q / K);
            cv = sd / mn * 100;
        }
        const double ref[6] = {mn, am, md, ra, sd, cv};
        for (int32_t k = 0; k < 6; ++k) {
            const std::wstring t = s.set->FormatResult(ck, -1, base_mn + k);
            if (t == NA) {
                ADD_FAILURE() << "N/A under " << base_mn + k;
                continue;
            }
            EXPECT_NEAR(Parse(t), ref[k], 1e-4 + 1e-6 * std::fabs(ref[k])) << base_mn + k << " class " << ck;
        }
        return v.size();
    };
    std::vector<double> all;
    size_t even = 0;
    for (const auto& c : s.lnd->m_Classes) {
        if (!c->m_IsLandscape) continue;
        std::vector<double> v;
        for (const vlm::CPatch* p : c->m_Patches) v.insert(v.end(), p->CoreAreas.begin(), p->CoreAreas.end());
        all.insert(all.end(), v.begin(), v.end());
        if (stats(v, c->m_ClassIDX, mid::cDCORE_MN) % 2 == 0) ++even;
        EXPECT_EQ(s.set->FormatResult(c->m_ClassIDX, -1, mid::cNDCA), P(static_cast<double>(v.size())));
    }
    stats(all, -1, mid::lDCORE_MN);
    EXPECT_EQ(s.land(mid::lNDCA), P(static_cast<double>(all.size())));
    // Several core areas, and an even count somewhere (median of two middles).
    EXPECT_GT(all.size(), 3u);
    EXPECT_TRUE(even > 0 || all.size() % 2 == 0);
}

TEST(AnalystClass, NormalisedShapeIndexAboveHalfTheLandscape) {
    // 1 . 1      class 1: five cells, one patch; class 2: one cell.
    // 1 1 1      L = 9, two patch seeds on the boundary, s = 5/9 lies
    // 2 . .      between 0.5 and (9 + 2) / 18: maxE = 27 - 10 + 3 = 20.
    Scene s = Analyse(vlmgen::GridFromText({"1.1", "111", "2.."}, 9999, 999, 10.0), {mid::cNLSI, mid::cLSI});
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.cls(1, mid::cLSI), P(12.0 / 10));
    EXPECT_EQ(s.cls(1, mid::cNLSI), P((12.0 - 10) / (20 - 10)));
    // 1 1 1      s = 5/6 above (6 + 2) / 12: maxE = boundary 10 + 4 x 1.
    // 1 2 1
    Scene t = Analyse(vlmgen::GridFromText({"111", "121"}, 9999, 999, 10.0), {mid::cNLSI});
    ASSERT_TRUE(t.set);
    EXPECT_EQ(t.cls(1, mid::cNLSI), P((12.0 - 10) / (14 - 10)));
}

TEST(AnalystClass, ClumpinessBelowRandom) {
    // A domino and two single cells of class 1 in 10 cells: A = 4, s = 0.4,
    // 2 like sides of 16, minimum perimeter 8: G = 0.25, (G - s) / s.
    Scene s = Analyse(vlmgen::GridFromText({"11.1.", "....1"}, 9999, 999, 10.0), {mid::cCLUMPY, mid::cPLADJ});
    ASSERT_TRUE(s.set);
    EXPECT_EQ(s.cls(1, mid::cCLUMPY), P((0.25 - 0.4) / 0.4));
    EXPECT_EQ(s.cls(1, mid::cPLADJ), P(2.0 / 16 * 100));
}


TEST(AnalystRun, SecondRunGivesTheSameValues) {
    vlmgen::GenParams gp;
    gp.rows = 30;
    gp.cols = 30;
    gp.classes = 4;
    gp.seed = 3;
    gp.feature = 4.0;
    gp.detail = 0.8;
    gp.background_share = 0.15;
    gp.cell_size = 10.0;
    Scene s = Analyse(vlmgen::GenerateLandscape(gp), AllMetricIds(), [](Scene& sc) {
        sc.model->edge_depth = std::make_shared<FlatTable>(10.0, 10.0);
        sc.model->edge_contrast = std::make_shared<FlatTable>(0.7, 0.0);
        sc.model->similarity = std::make_shared<FlatTable>(0.4, 1.0);
        sc.model->numerics[30003] = 50.0;
        sc.model->numerics[30006] = 50.0;
    });
    ASSERT_TRUE(s.set);
    auto again = vlm::CreateResultsetSTD(1, L"scene");
    s.analyst->Reset(L"scene", s.layer.get(), again.get(), s.model.get(), s.lnd.get());
    ASSERT_EQ(s.analyst->Run(true, true, true), vlm::vlmSuccess);
    int compared = 0;
    for (int32_t ck : s.set->GetClassKeys()) {
        for (int32_t pk : s.set->GetRowKeys(ck)) {
            for (int32_t id : s.set->GetRecord(ck, pk)) {
                EXPECT_EQ(s.set->FormatResult(ck, pk, id), again->FormatResult(ck, pk, id)) << ck << " " << pk << " " << id;
                ++compared;
            }
        }
    }
    for (int32_t id : s.set->GetRecord(-1, -1)) EXPECT_EQ(s.set->FormatResult(-1, -1, id), again->FormatResult(-1, -1, id)) << id;
    EXPECT_GT(compared, 1000);
}

}  // namespace
