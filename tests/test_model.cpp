// The categorical model: defaults, change notices, parameter access by id,
// metric groups, tables, and the consistency and run checks.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/scenario.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/vlm_exception.h"
#include "vlm_core/vlm_strings.h"

namespace {

using vlm::IModel_CAT;
using Texts = std::vector<std::wstring>;

// Looks up catalogued message text by id, so expectations such as Msg(25) or Msg(36) follow the
// message table instead of repeating its wording.
std::wstring Msg(int id) { return vlm::GetMessageText(id); }

// Fixed lines CheckConsistency logs. kChecking opens every run, kCannotRun closes a failed run and
// kOK closes a passing one. The log assertions compare whole sequences against these lines.
const std::wstring kChecking = L"Checking model consistency";
const std::wstring kCannotRun = L"Model cannot run in current configuration.";
const std::wstring kOK = L"Model consistency check: OK";

// Builds an int32 layer record with the given external name and a 10 by 10 grid of 30-unit cells.
// Helpers that need other sizes overwrite the row, column and cell-size fields after this call.
std::shared_ptr<vlm::ILayer_INFO<int32_t>> Record(const std::wstring& name) {
    auto info = std::make_shared<vlm::CLayer_INFO<int32_t>>(L"drv-test", L"test", L"built-in");
    info->set_NameExternal(name);
    // A grid the consistency check lets through.
    info->set_RowCount(10);
    info->set_ColCount(10);
    info->set_CellSize(30.0);
    return info;
}

// Creates a model with type code 1 and fills its input batch with records named layer0.asc,
// layer1.asc and so on. Passing 0 leaves the batch empty, which is the case CheckConsistency
// refuses first.
std::shared_ptr<IModel_CAT> NewModel(int layers = 1) {
    auto model = vlm::create_Model_CAT(1);
    for (int i = 0; i < layers; ++i) model->get_InputBatch()->Add(Record(L"layer" + std::to_wstring(i) + L".asc"));
    return model;
}

// A small class layer: values row by row, cell size as given, background 999.
std::shared_ptr<vlm::ILayer_INT32> MakeLayer(const std::vector<std::vector<int32_t>>& rows, double cell_size = 30.0,
                                             const std::wstring& name = L"cover.asc") {
    // rows.front() supplies the column count, so rows must be non-empty and every row must be as
    // wide as the first. PutRow reads that many values from each row's data().
    auto info = Record(name);
    info->set_RowCount(static_cast<int32_t>(rows.size()));
    info->set_ColCount(static_cast<int32_t>(rows.front().size()));
    info->set_CellSize(cell_size);
    // No-data 9999 and background 999 match the values the ASCII record carries in the session
    // checks. The class tables count 999 as the background entry.
    info->set_NoDataValue(9999);
    info->set_BackgroundValue(999);
    auto layer = vlm::create_Layer_INT32MEM(info);
    // Rows are written from get_RowBgn() onward rather than from 0, because the layer's row range
    // starts there.
    for (size_t r = 0; r < rows.size(); ++r) layer->PutRow(layer->get_RowBgn() + static_cast<int32_t>(r), rows[r].data());
    return layer;
}

std::shared_ptr<vlm::ILayer_INT32> SmallLayer(double cell_size = 30.0) {
    // A 3 by 3 grid holding classes 1, 2 and 3 plus one background cell. The cell_size argument
    // lets callers go below the 0.001 limit that CheckRunRequirements reports.
    return MakeLayer({{1, 1, 2}, {1, 2, 2}, {3, 3, 999}}, cell_size);
}

// ---- a new model --------------------------------------------------------------

TEST(ModelCat, NewModelHasDefaults) {
    // The factory argument becomes only the model type code (7 here); the analysis type still
    // starts at 1. With no landscape layer set, get_LandscapeLayer returns vlmSuccess and leaves
    // the out pointer empty. ReservedA and ReservedB both report vlmFailure.
    auto model = vlm::create_Model_CAT(7);
    EXPECT_EQ(model->get_Name(), L"default");
    EXPECT_EQ(model->get_Description(), L"");
    EXPECT_EQ(model->get_Modified(), 0);
    EXPECT_EQ(model->get_AnalysisType(), 1);
    EXPECT_EQ(model->get_ModelTypeCode(), 7);
    EXPECT_EQ(model->get_ModelVersion(), L"4.2");
    ASSERT_EQ(model->get_Scenarios().size(), 1u);
    EXPECT_EQ(model->get_Scenarios()[0]->get_Name(), L"default");
    EXPECT_EQ(model->get_CurrentScenario(), model->get_Scenarios()[0]);
    EXPECT_EQ(model->get_NumericInt(30010), 8);
    EXPECT_FALSE(model->get_ExtraFlag());
    EXPECT_FALSE(model->get_StateFlag());
    std::shared_ptr<vlm::ILayer_INT32> layer;
    EXPECT_EQ(model->get_LandscapeLayer(layer), vlm::vlmSuccess);
    EXPECT_FALSE(layer);
    EXPECT_EQ(model->ReservedA(L"x"), vlm::vlmFailure);
    EXPECT_EQ(model->ReservedB(), vlm::vlmFailure);
}

TEST(ModelCat, InputBatchIsMadeOnceOnRequest) {
    auto model = vlm::create_Model_CAT(1);
    // The batch is made on the first request and then cached, so a second call returns the same
    // pointer. A fresh batch is empty, which shows as get_IdxBegin() equal to get_IdxEnd().
    auto first = model->get_InputBatch();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, model->get_InputBatch());
    EXPECT_EQ(first->get_IdxBegin(), first->get_IdxEnd());
}

// ---- change notices --------------------------------------------------------------

TEST(ModelCat, OwnSettersNotifyWhetherTheValueChanged) {
    // Each setter sends one notice whose flag says whether the value changed. Here: set_Name to
    // the default "default" gives false, "other" gives true, set_Description("") gives false and
    // set_Modified(1) gives true, which yields {false, true, false, true}.
    auto model = vlm::create_Model_CAT(1);
    vlmtest::TrackerCapture tracker;
    model->set_Name(L"default");
    model->set_Name(L"other");
    model->set_Description(L"");
    model->set_Modified(1);
    EXPECT_EQ(tracker.tracker().notices, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(model->get_Name(), L"other");

    tracker.tracker().notices.clear();
    model->set_StateFlag(true);  // no notice
    EXPECT_TRUE(model->get_StateFlag());
    // Index -1 is out of range, and so is 1 because a new model has one scenario. Neither call
    // sends a notice.
    model->SelectScenario(-1);
    model->SelectScenario(1);
    EXPECT_TRUE(tracker.tracker().notices.empty());
    // Re-selecting the current scenario 0 sends a single false notice. The unknown name "none"
    // sends nothing, so the list is exactly {false}.
    model->SelectScenario(0);
    model->SelectScenarioByName(L"none");
    EXPECT_EQ(tracker.tracker().notices, (std::vector<bool>{false}));
}

TEST(ModelCat, ParameterSettersNotifyOnlyRealChanges) {
    auto model = vlm::create_Model_CAT(1);
    vlmtest::TrackerCapture tracker;
    // Every value written here equals the current default, so any notices sent must all carry
    // false. The loop allows any number of them.
    model->set_Option(50017, false);
    model->set_NumericInt(30010, 8);
    model->set_String(60006, L"");
    model->set_MetricSelected(10004, false);
    for (bool n : tracker.tracker().notices) EXPECT_FALSE(n);

    tracker.tracker().notices.clear();
    model->set_Option(50017, true);
    model->set_NumericInt(30010, 4);
    model->set_String(60006, L"/tmp/out");
    // Three real changes must produce exactly three true notices. No count of false ones is fixed.
    EXPECT_EQ(std::count(tracker.tracker().notices.begin(), tracker.tracker().notices.end(), true), 3);
    EXPECT_TRUE(model->get_Option(50017));
    EXPECT_EQ(model->get_NumericInt(30010), 4);
    EXPECT_EQ(model->get_String(60006), L"/tmp/out");
}

TEST(ModelCat, AnalysisTypeNotifiesItselfAndThroughTheStore) {
    auto model = vlm::create_Model_CAT(1);
    vlmtest::TrackerCapture tracker;
    // Setting the analysis type sends two notices, because the value is also stored as numeric
    // 30015 and that store notifies on its own. Writing the same value again sends only one false
    // notice.
    model->set_AnalysisType(3);
    EXPECT_EQ(tracker.tracker().notices, (std::vector<bool>{true, true}));
    EXPECT_EQ(model->get_AnalysisType(), 3);
    EXPECT_EQ(model->get_NumericInt(30015), 3);
    tracker.tracker().notices.clear();
    model->set_AnalysisType(3);
    EXPECT_EQ(tracker.tracker().notices, (std::vector<bool>{false}));
}

// ---- parameters by id ----------------------------------------------------------

TEST(ModelCat, UnknownIdsAreRefusedWithALogLineAndACode) {
    // Each store refuses an unknown id with its own code: options and strings return 4, numerics
    // return 5 and metrics return 3. Metric calls need catalogue ids, so 4 (an index), -1, 25000
    // and unused slots such as 10035 are all refused.
    auto model = vlm::create_Model_CAT(1);
    vlmtest::LogCapture log;
    bool flag = true;
    int32_t i = 0;
    double d = 0;
    std::wstring s;
    EXPECT_EQ(model->TrySetOption(50001, true), 4);
    EXPECT_EQ(model->TryGetOption(50099, flag), 4);
    EXPECT_EQ(model->TrySetNumericInt(30001, 3), 5);
    EXPECT_EQ(model->TrySetNumeric(31000, 3.0), 5);
    EXPECT_EQ(model->TryGetNumericInt(30001, i), 5);
    EXPECT_EQ(model->TryGetNumeric(-5, d), 5);
    EXPECT_EQ(model->TrySetString(60010, L"x"), 4);
    EXPECT_EQ(model->TryGetString(60000, s), 4);
    EXPECT_EQ(model->TrySetMetricSelected(10035, true), 3);  // empty catalogue slot
    EXPECT_EQ(model->TrySetMetricSelected(4, true), 3);      // an index, not an id
    EXPECT_EQ(model->TrySetMetricSelected(-1, true), 3);
    EXPECT_EQ(model->TrySetMetricSelected(25000, true), 3);
    EXPECT_EQ(model->TryGetMetricSelected(10400, flag), 3);
    EXPECT_TRUE(log.Contains(L"Bad option id: 50001"));
    EXPECT_TRUE(log.Contains(L"Bad numeric property id: 30001"));
    EXPECT_TRUE(log.Contains(L"Bad string id: 60010"));
    EXPECT_TRUE(log.Contains(L"Bad metric id: 10035"));
    // Every refusal logs at error level. The size check needs at least one line for each of the 13
    // refused calls.
    for (const auto& e : log.log().entries) EXPECT_EQ(e.first, vlm::lmtError) << e.second;
    EXPECT_GE(log.log().entries.size(), 13u);
    EXPECT_EQ(model->CountSelectedMetrics(vlm::mlPatch, true), 0);  // index 4 did not select pAREA
}

// The plain setters and getters turn a non-success code from the checked path into a
// vlm_exception. get_Option is the one plain getter that instead returns false for an unknown id.
TEST(ModelCat, PlainAccessorsTurnAFailureIntoAVlmException) {
    auto model = vlm::create_Model_CAT(1);
    vlmtest::LogCapture log;
    EXPECT_THROW(model->set_NumericInt(30001, 1), vlm_exception);
    EXPECT_THROW(model->get_Numeric(30041), vlm_exception);
    EXPECT_THROW(model->get_String(60010), vlm_exception);
    EXPECT_THROW(model->set_MetricSelected(10035, true), vlm_exception);
    EXPECT_FALSE(model->get_Option(50001));  // the one plain getter without a check
    try {
        model->set_Option(50001, true);
        FAIL();
    } catch (const vlm_exception& e) {
        // The exception text carries the condition that failed, so it can be matched on "err_code
        // == vlmSuccess".
        EXPECT_NE(e.get_Message().find(L"err_code == vlmSuccess"), std::wstring::npos);
    }
}

TEST(ModelCat, RejectedNumericValueLeavesTheValue) {
    auto model = vlm::create_Model_CAT(1);
    vlmtest::LogCapture log;
    // The range of 30010 is 4 to 8, so 5 is inside the range but still refused with the numeric
    // code 5. The stored 8 stays, and exactly one log line records the refusal.
    EXPECT_EQ(model->TrySetNumericInt(30010, 5), 5);
    EXPECT_EQ(model->get_NumericInt(30010), 8);
    EXPECT_EQ(log.log().entries.size(), 1u);
}

TEST(ModelCat, RangesAndValidation) {
    auto model = vlm::create_Model_CAT(1);
    double lo = 0, hi = 0;
    int32_t ilo = 0, ihi = 0;
    bool inside = true;
    // Range queries return 1 for known ids and 10 for unknown ones such as 30000 and 30040. For
    // example, 30003 spans 30 to 3000, so validating 5000 returns 1 with inside set to false, and
    // validating 4 against 30010's 4 to 8 range sets inside to true.
    EXPECT_EQ(model->get_NumericRange(30003, lo, hi), 1);
    EXPECT_EQ(lo, 30.0);
    EXPECT_EQ(hi, 3000.0);
    EXPECT_EQ(model->get_NumericRangeInt(30010, ilo, ihi), 1);
    EXPECT_EQ(ilo, 4);
    EXPECT_EQ(ihi, 8);
    EXPECT_EQ(model->get_NumericRange(30000, lo, hi), 10);
    EXPECT_EQ(model->get_NumericRange(30040, lo, hi), 10);
    EXPECT_EQ(model->ValidateNumeric(30003, 5000.0, inside), 1);
    EXPECT_FALSE(inside);
    EXPECT_EQ(model->ValidateNumericInt(30010, 4, inside), 1);
    EXPECT_TRUE(inside);
    EXPECT_EQ(model->ValidateNumericInt(30000, 4, inside), 10);
}

TEST(ModelCat, SelectionThroughEitherSource) {
    auto model = vlm::create_Model_CAT(1);
    auto* runtime = dynamic_cast<vlm::IModelRuntime_CAT*>(model.get());
    ASSERT_NE(runtime, nullptr);
    // set_Selected(true, false) marks the metric as selected without the user flag. The runtime
    // view sees it as selected, but get_MetricSelected and the user-only count do not. The count
    // with false includes both sources.
    model->get_CurrentScenario()->get_Metrics()->get_Metric(10004)->set_Selected(true, false);
    EXPECT_TRUE(runtime->is_MetricSelected(10004));
    EXPECT_FALSE(runtime->is_MetricUserSelected(10004));
    EXPECT_FALSE(model->get_MetricSelected(10004));
    EXPECT_EQ(model->CountSelectedMetrics(vlm::mlPatch, true), 0);
    EXPECT_EQ(model->CountSelectedMetrics(vlm::mlPatch, false), 1);
    model->set_MetricSelected(10004, true);
    EXPECT_TRUE(runtime->is_MetricUserSelected(10004));
    EXPECT_EQ(model->CountSelectedMetrics(vlm::mlPatch, true), 1);
    // The acronym map is keyed by metric id, not by index. For example, 10004 maps to "AREA".
    EXPECT_EQ(model->get_MetricAcronyms().at(10004), L"AREA");
}

// ---- metric groups ---------------------------------------------------------------

TEST(ModelCat, MetricGroupsLookOnlyAtTheirIdsAndLevels) {
    // Each case selects one metric in a fresh model and asks the three group queries with the
    // patch, class and landscape flags p, c and l. A group answers true only when the selected id
    // belongs to it and its level's flag is passed.
    struct Case {
        int32_t id;
        bool p, c, l;
        bool core, simi, econ;
    };
    const Case cases[] = {
        {10291, false, false, true, false, false, false},  // lCPLAND is not in the core group
        {10159, false, true, false, true, false, false},   // cCPLAND is
        {10159, true, false, true, false, false, false},   // ... but only with the class flag
        {10080, true, false, false, false, false, false},  // pSIMI_CSD is not pSIMI
        {10079, true, false, false, false, true, false},
        {10216, false, true, false, false, false, true},   // cCWED
        {10355, false, false, true, false, false, true},   // lECON_CV
        {10049, true, false, false, true, false, false},   // pCORE
    };
    for (const auto& c : cases) {
        auto model = vlm::create_Model_CAT(1);
        model->set_MetricSelected(c.id, true);
        EXPECT_EQ(model->HasCoreMetrics(c.p, c.c, c.l), c.core) << c.id;
        EXPECT_EQ(model->HasSimiMetrics(c.p, c.c, c.l), c.simi) << c.id;
        EXPECT_EQ(model->HasEdgeContrastMetrics(c.p, c.c, c.l), c.econ) << c.id;
    }
    auto model = vlm::create_Model_CAT(1);
    // The ENN, PROX and GYRATE queries take no level flags. A member at any level (lENN_CV,
    // cPROX_MN, pGYRATE) turns each one on.
    EXPECT_FALSE(model->HasEnnMetrics() || model->HasProxMetrics() || model->HasGyrateMetrics());
    model->set_MetricSelected(10341, true);  // lENN_CV
    model->set_MetricSelected(10192, true);  // cPROX_MN
    model->set_MetricSelected(10014, true);  // pGYRATE
    EXPECT_TRUE(model->HasEnnMetrics());
    EXPECT_TRUE(model->HasProxMetrics());
    EXPECT_TRUE(model->HasGyrateMetrics());
    auto other = vlm::create_Model_CAT(1);
    // A second model is used so that earlier selections cannot mask the variant that must not
    // count.
    other->set_MetricSelected(10085, true);  // pENN_CSD: a score variant, not the group
    EXPECT_FALSE(other->HasEnnMetrics());
}

// ---- landscape layer and tables ---------------------------------------------------

TEST(ModelCat, LandscapeLayerRebuildsTablesOnlyWhenAsked) {
    auto model = NewModel();
    auto layer = SmallLayer();
    EXPECT_FALSE(model->get_ClassDescriptors());
    // With rebuild set to false the layer is only stored, so the class descriptor table stays
    // null. With true, the tables are built from the layer's classes.
    EXPECT_EQ(model->set_LandscapeLayer(layer, false), 1);
    std::shared_ptr<vlm::ILayer_INT32> out;
    model->get_LandscapeLayer(out);
    EXPECT_EQ(out, layer);
    EXPECT_FALSE(model->get_ClassDescriptors());

    EXPECT_EQ(model->set_LandscapeLayer(layer, true), 1);
    auto descriptors = model->get_ClassDescriptors();
    ASSERT_TRUE(descriptors);
    // The descriptor range 2 to 6 holds four entries: background 999 and classes 1, 2 and 3. The
    // class-name map has the same four entries and starts at key 2.
    EXPECT_EQ(descriptors->get_IdxBegin(), 2);
    EXPECT_EQ(descriptors->get_IdxEnd(), 6);  // background 999 and the classes 1, 2, 3
    auto names = model->get_ClassNames();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names.begin()->first, 2);

    model->ClearLandscapeLayer();
    model->get_LandscapeLayer(out);
    EXPECT_FALSE(out);
    EXPECT_EQ(model->get_ClassDescriptors(), descriptors);  // tables stay until the next rebuild
}

TEST(ModelCat, EdgeDepthTableFollowsTheFixedOption) {
    auto model = NewModel();
    model->set_LandscapeLayer(SmallLayer(), true);
    // With option 50009 off and no variable table loaded, there is no edge depth table. Turning on
    // 50009 with 30005 set to 60 yields a table in which an entry such as (3, 4) reads 60.
    EXPECT_FALSE(model->get_EdgeDepthTable());  // no variable table loaded
    model->set_Option(50009, true);
    model->set_Numeric(30005, 60);
    auto table = model->get_EdgeDepthTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get_Value(3, 4), 60.0);
    EXPECT_FALSE(model->get_EdgeContrastTable());
    EXPECT_FALSE(model->get_SimilarityTable());
    EXPECT_FALSE(model->get_ResistanceTable());
    // Edge depth modes 1 and 2 are accepted (return 1), while 3 is refused with 10.
    EXPECT_EQ(model->set_EdgeDepthMode(1), 1);
    EXPECT_EQ(model->set_EdgeDepthMode(2), 1);
    EXPECT_EQ(model->set_EdgeDepthMode(3), 10);
}

// ---- consistency check -------------------------------------------------------------

TEST(ModelChecks, EmptyBatchLogsInOrder) {
    // An empty batch logs "No input layers selected." at error level before the kChecking message.
    // Msg(25) follows as an error, and the closing kCannotRun is logged at message level.
    auto model = NewModel(0);
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckConsistency());
    EXPECT_EQ(log.Texts(), (Texts{L"No input layers selected.", kChecking, Msg(25), kCannotRun}));
    EXPECT_EQ(log.log().entries[0].first, vlm::lmtError);
    EXPECT_EQ(log.log().entries[1].first, vlm::lmtMessage);
    EXPECT_EQ(log.log().entries[2].first, vlm::lmtError);
    EXPECT_EQ(log.log().entries[3].first, vlm::lmtMessage);
}

TEST(ModelChecks, OnlyFirstSourceSelectionsCount) {
    // Option 50020 is on, but 10004 is selected only through the non-user source, so Msg(26) is
    // logged. After set_MetricSelected adds the user flag, the same model passes with the two-line
    // OK log.
    auto model = NewModel();
    model->set_Option(50020, true);
    model->get_CurrentScenario()->get_Metrics()->get_Metric(10004)->set_Selected(true, false);
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckConsistency());
    EXPECT_EQ(log.Texts(), (Texts{kChecking, Msg(26), kCannotRun}));
    log.Clear();
    model->set_MetricSelected(10004, true);
    EXPECT_TRUE(model->CheckConsistency());
    EXPECT_EQ(log.Texts(), (Texts{kChecking, kOK}));
}

TEST(ModelChecks, LevelRuleMessagesInOrder) {
    auto model = NewModel();
    // With all three level options on and nothing selected, Msg(26), Msg(27) and Msg(28) are
    // logged in that order before kCannotRun.
    model->set_Option(50020, true);
    model->set_Option(50021, true);
    model->set_Option(50022, true);
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckConsistency());
    EXPECT_EQ(log.Texts(), (Texts{kChecking, Msg(26), Msg(27), Msg(28), kCannotRun}));
}

TEST(ModelChecks, PerTypeRules) {
    // Each case gives an analysis type, a batch size, the options to turn on, the strings to set
    // and the full expected log. Pass or fail is derived from whether that log ends in kOK.
    struct Case {
        const char* what;
        int32_t type;
        int layers;
        std::vector<int32_t> options_on;
        std::vector<std::pair<int32_t, std::wstring>> strings;
        Texts expected;
    };
    const std::wstring autosave = L"Autosaving results requires a base file path.";
    const std::vector<Case> cases = {
        {"XMWA, no level, two layers", 2, 2, {}, {}, {kChecking, Msg(25), Msg(36), kCannotRun}},
        {"XMWA has no autosave rule", 2, 1, {50032, 50017}, {}, {kChecking, kOK}},
        {"XUNI autosave", 4, 1, {50029, 50017}, {}, {kChecking, autosave, kCannotRun}},
        {"XUNI autosave with a folder", 4, 1, {50029, 50017}, {{60006, L"/tmp"}}, {kChecking, kOK}},
        {"XUPT takes two layers but needs its grid", 3, 2, {50025}, {}, {kChecking, Msg(39), kCannotRun}},
        {"XUPT with a grid", 3, 2, {50025}, {{60009, L"tiles.asc, 30, 999, 10, 10, IDF_ASCII"}}, {kChecking, kOK}},
        {"PUPP grid missing", 5, 1, {50036, 50046}, {{60008, L"points.vpl"}}, {kChecking, Msg(38), kCannotRun}},
        {"PUPP table missing", 5, 1, {50036}, {{60007, L"grid"}}, {kChecking, Msg(37), kCannotRun}},
        {"PUPP single layer", 5, 2, {50036}, {{60008, L"points.vpl"}}, {kChecking, Msg(36), kCannotRun}},
        {"RWOV", 6, 1, {50044}, {}, {kChecking, kOK}},
        {"RNOV two layers", 7, 2, {50040}, {}, {kChecking, Msg(36), kCannotRun}},
        {"unknown type", 8, 1, {50021}, {}, {kChecking, L"Unknown or unsupported analysis type.", kCannotRun}},
    };
    for (const auto& c : cases) {
        auto model = NewModel(c.layers);
        model->set_AnalysisType(c.type);
        // cPLAND is selected in every model, so a rule about the class level having no metric
        // cannot fire. The failures then come only from the type's own rules, such as two layers
        // giving Msg(36) or a missing base path for autosave.
        model->set_MetricSelected(10102, true);  // cPLAND
        for (int32_t id : c.options_on) model->set_Option(id, true);
        for (const auto& s : c.strings) model->set_String(s.first, s.second);
        vlmtest::LogCapture log;
        EXPECT_EQ(model->CheckConsistency(), c.expected.back() == kOK) << c.what;
        EXPECT_EQ(log.Texts(), c.expected) << c.what;
    }
}

TEST(ModelChecks, NumbersTheEnginesDivideByAreChecked) {
    // The contains field holds the text an error line must include. When it is empty, the check
    // must pass instead.
    struct Case {
        const char* what;
        int32_t type;
        std::vector<std::pair<int32_t, double>> numerics;
        std::wstring contains;  // empty: passes
    };
    const std::vector<Case> cases = {
        {"neighbour rule", 1, {{30010, 5}}, L"The cell neighborhood rule must be 4 or 8 cells, not 5."},
        {"neighbour rule 4", 1, {{30010, 4}}, L""},
        {"tile size", 4, {{30019, 0}},
         L"The tile side length of the uniform tiles (meters) must be a whole number from 1 to 10000000, not 0."},
        {"tile size 1", 4, {{30019, 1}}, L""},
        {"square side", 2, {{30021, 0}},
         L"The square side size of the moving window (meters) must be a whole number from 1 to"},
        {"circle radius", 6, {{30018, 1}, {30028, -3}}, L"The circle radius of the random points with overlap (meters)"},
        {"unused size", 6, {{30018, 1}, {30027, 0}}, L""},
        {"kernel shape", 5, {{30039, 3}}, L"The window shape of the user provided points must be"},
        // Only the shapes the check lets through are offered (hexagons are refused with the kernel).
        {"kernel shape offered", 5, {{30039, 3}},
         L"The window shape of the user provided points must be 0 (square) or 1 (round), not 3."},
        {"hexagon radius", 7, {{30017, 2}, {30026, 0.5}}, L"The hexagon radius of the random points without overlap"},
        {"sample count", 7, {{30030, 0}},
         L"The sample count of the random points without overlap must be a whole number from 1 to 42949672, not 0."},
        {"huge sample count", 6, {{30031, 1e9}}, L"The sample count of the random points with overlap"},
        // Stored values the integer reading would throw on are refused, never thrown.
        {"neighbour rule 1e30", 1, {{30010, 1e30}}, L"The cell neighborhood rule"},
        {"neighbour rule not a number", 1, {{30010, std::nan("")}}, L"The cell neighborhood rule"},
        {"kernel shape infinite", 5, {{30039, HUGE_VAL}}, L"The window shape of the user provided points"},
        {"kernel shape 1.5", 2, {{30016, 1.5}}, L"The window shape of the moving window"},
        {"analysis type 1e30", 1, {{30015, 1e30}}, L"ANALYSIS_TYPE"},
        {"analysis type 2.5", 1, {{30015, 2.5}}, L"ANALYSIS_TYPE"},
    };
    for (const auto& c : cases) {
        auto model = NewModel(1);
        model->set_AnalysisType(c.type);
        model->set_MetricSelected(10102, true);
        // Every one of these class options is turned on, so the class level is enabled whichever
        // analysis type the case sets. The points file under 60008 is also set, so type 5 does not
        // fail on its missing table first.
        for (int32_t id : {50021, 50025, 50029, 50032, 50036, 50040, 50044}) model->set_Option(id, true);
        model->set_String(60008, L"points.vpl");
        // set_Numeric writes raw doubles even into ids read as integers. This lets 1e30, NaN,
        // infinity and 1.5 reach the check, which must report them as errors rather than throw, as
        // EXPECT_NO_THROW confirms.
        for (const auto& n : c.numerics) model->set_Numeric(n.first, n.second);
        vlmtest::LogCapture log;
        bool ok = false;
        EXPECT_NO_THROW(ok = model->CheckConsistency()) << c.what;
        EXPECT_EQ(ok, c.contains.empty()) << c.what;
        if (!c.contains.empty()) {
            bool found = false;
            // Any error entry containing the expected text counts as a match. Other error lines
            // logged for the same case are tolerated.
            for (const auto& e : log.log().entries)
                if (e.first == vlm::lmtError && e.second.find(c.contains) != std::wstring::npos) found = true;
            EXPECT_TRUE(found) << c.what;
            EXPECT_EQ(log.Texts().back(), kCannotRun);
        }
    }
}

// ---- run requirements ---------------------------------------------------------------

// A model of type 1 with the class level on and cPLAND selected.
std::shared_ptr<IModel_CAT> RunnableModel() {
    // The model has one layer, analysis type 1, class option 50021 on and cPLAND selected. This
    // passes CheckRunRequirements with a 30-unit SmallLayer.
    auto model = NewModel();
    model->set_Option(50021, true);
    model->set_MetricSelected(10102, true);
    return model;
}

TEST(ModelChecks, RunRequirementsPassAndSetTheLayer) {
    auto model = RunnableModel();
    // A cell size of 0.001 equals the limit and is not below it, so the check passes.
    auto layer = SmallLayer(0.001);
    vlmtest::LogCapture log;
    // A passing check logs nothing, stores the layer and builds the class descriptors, just as
    // set_LandscapeLayer(layer, true) does.
    EXPECT_TRUE(model->CheckRunRequirements(layer));
    EXPECT_TRUE(log.Texts().empty());
    std::shared_ptr<vlm::ILayer_INT32> out;
    model->get_LandscapeLayer(out);
    EXPECT_EQ(out, layer);
    EXPECT_TRUE(model->get_ClassDescriptors());
}

TEST(ModelChecks, SmallCellsAndLaterStepsAllReport) {
    auto model = RunnableModel();
    model->set_MetricSelected(10216, true);  // cCWED needs edge contrast
    model->set_MetricSelected(10367, true);  // lRPR needs the class count
    model->set_MetricSelected(10227, true);  // cCONNECT needs a threshold
    model->set_MetricSelected(10083, true);  // pSIMI_LPS needs the search radius and, as SIMI, the table
    model->set_Option(50020, true);
    vlmtest::LogCapture log;
    // The 0.0009 cell size fails the first step, but later steps still run and report. The order
    // is the size line, then the edge contrast and similarity tables, then the class count,
    // threshold and search radius, each as a separate error.
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer(0.0009)));
    EXPECT_EQ(log.Texts(), (Texts{L"Cells size too small for layer cover.asc ( < 0.001)",
                                  L"The metric selection require the Edge Constrast table but the table is not loaded.",
                                  L"The metric selection require the Similarity table but the table is not loaded.",
                                  L"A maximum number of classes is required but not set.",
                                  L"A threshold value is required but not set.",
                                  L"A search_radius is required but not set."}));
    for (const auto& e : log.log().entries) EXPECT_EQ(e.first, vlm::lmtError);
}

TEST(ModelChecks, FixedEdgeDepthValueMustBeSet) {
    auto model = RunnableModel();
    model->set_MetricSelected(10159, true);  // cCPLAND, a core-area metric at the class level
    model->set_Option(50009, true);
    // A fixed depth of 0 counts as set, so the check passes. Only the later -1 is reported as not
    // set.
    model->set_Numeric(30005, 0);
    vlmtest::LogCapture log;
    EXPECT_TRUE(model->CheckRunRequirements(SmallLayer()));
    model->set_Numeric(30005, -1);
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer()));
    EXPECT_EQ(log.Texts(), (Texts{L"A fixed edge depth value is required but not set."}));

    // Without the fixed option the variable table is needed and missing.
    log.Clear();
    model->set_Option(50009, false);
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer()));
    EXPECT_EQ(log.Texts(), (Texts{L"The metric selection require the Edge Depth table but the table is not loaded."}));
}

TEST(ModelChecks, NeedsFollowTheLevelOptions) {
    auto model = RunnableModel();
    model->set_MetricSelected(10094, true);  // pECON, but the patch level is off
    vlmtest::LogCapture log;
    // Needs are gathered only from metrics at enabled levels. pECON therefore asks for nothing
    // while 50020 is off, and asks for the edge contrast table once 50020 is on.
    EXPECT_TRUE(model->CheckRunRequirements(SmallLayer()));
    model->set_Option(50020, true);
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer()));
    EXPECT_EQ(log.Texts(), (Texts{L"The metric selection require the Edge Constrast table but the table is not loaded."}));
}

TEST(ModelChecks, DatasetLevelsOfTheType) {
    auto model = RunnableModel();
    // Type 2 reads its own class option 50032, so the 50021 set for type 1 enables no level, and
    // Msg(25) is the only line logged.
    model->set_AnalysisType(2);  // moving window: class option 50032 is off
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer()));
    EXPECT_EQ(log.Texts(), (Texts{Msg(25)}));
    log.Clear();
    // Analysis type 9 fails without logging any line.
    model->set_AnalysisType(9);
    EXPECT_FALSE(model->CheckRunRequirements(SmallLayer()));
    EXPECT_TRUE(log.Texts().empty());
}

// Writes a class descriptor file for the layer's classes with |background|
// flagged background and every class in |disabled| disabled.
std::wstring DescriptorFile(const vlmtest::TempDir& dir, const std::shared_ptr<vlm::ILayer_INT32>& layer,
                            std::vector<int32_t> background, std::vector<int32_t> disabled) {
    // Builds a descriptor table from the layer's census with 999 as background, flags the
    // requested classes and writes it to classes.vcd in dir. Each value passed must be a class
    // present in the layer, or get_DescriptorByID has nothing to flag.
    auto table = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
    for (int32_t value : background) table->get_DescriptorByID(value)->set_Background(true);
    for (int32_t value : disabled) table->get_DescriptorByID(value)->set_Enabled(false);
    std::wstring path = dir.wpath("classes.vcd");
    EXPECT_EQ(table->WriteClassDescriptors(path), 1);
    return path;
}

TEST(ModelChecks, BackgroundClassesAreRecodedWhenAllPasses) {
    vlmtest::TempDir dir;
    auto layer = SmallLayer();
    auto model = RunnableModel();
    // String 60005 points the model at the written descriptor file, with class 2 marked as
    // background.
    model->set_String(60005, DescriptorFile(dir, layer, {2}, {}));
    int32_t before = layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2);  // a cell of class 2
    // Cells hold internal codes rather than raw class values; the class-2 cell reads above 2
    // before the check.
    ASSERT_GT(before, 2);
    vlmtest::LogCapture log;
    EXPECT_TRUE(model->CheckRunRequirements(layer));
    // After a passing check, both class-2 cells read 2, the first descriptor index, while class 1
    // keeps its own code.
    EXPECT_EQ(layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2), 2);
    EXPECT_EQ(layer->get_Cell(layer->get_RowBgn() + 1, layer->get_ColBgn() + 1), 2);
    EXPECT_NE(layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn()), 2);  // class 1 untouched
}

TEST(ModelChecks, AFailedStepSkipsTheRecoding) {
    vlmtest::TempDir dir;
    // A cell size of 0.0001 fails the size step, so the recoding after the checks never runs and
    // the class-2 cell keeps its earlier code.
    auto layer = SmallLayer(0.0001);
    auto model = RunnableModel();
    model->set_String(60005, DescriptorFile(dir, layer, {2}, {}));
    int32_t before = layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2);
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckRunRequirements(layer));
    EXPECT_EQ(layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2), before);
}

TEST(ModelChecks, NoActiveClassIsReportedAndNothingRecoded) {
    vlmtest::TempDir dir;
    auto layer = SmallLayer();
    auto model = RunnableModel();
    // Class 2 is background and classes 1 and 3 are disabled, which leaves no class enabled. The
    // check logs that error and leaves the cells unchanged.
    model->set_String(60005, DescriptorFile(dir, layer, {2}, {1, 3}));
    int32_t before = layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2);
    vlmtest::LogCapture log;
    EXPECT_FALSE(model->CheckRunRequirements(layer));
    EXPECT_TRUE(log.Contains(L"There are no classes enabled in the descriptor table. Please review the table and "
                             L"restart the analysis."));
    EXPECT_EQ(layer->get_Cell(layer->get_RowBgn(), layer->get_ColBgn() + 2), before);
}

}  // namespace

// ---- the test double other components use -----------------------------------------

namespace {

TEST(ModelStub, DefaultsMatchANewModel) {
    auto model = vlm::create_Model_CAT(1);
    vlmtest::ModelStub stub;
    auto scenario = model->get_CurrentScenario();
    // The stub must mirror a new model. Every numeric id has an equal value, the numeric count
    // matches, options and strings read the same, and each metric id has the same level.
    for (int32_t id : scenario->get_Numerics()->get_Ids()) EXPECT_EQ(stub.get_Numeric(id), model->get_Numeric(id)) << id;
    EXPECT_EQ(stub.numerics.size(), scenario->get_Numerics()->get_Ids().size());
    for (int32_t id : scenario->get_Options()->get_Ids()) EXPECT_EQ(stub.get_Option(id), model->get_Option(id)) << id;
    for (int32_t id : scenario->get_Strings()->get_Ids()) EXPECT_EQ(stub.get_String(id), model->get_String(id)) << id;
    auto metrics = scenario->get_Metrics();
    for (int32_t id : metrics->get_IDList()) EXPECT_EQ(stub.LevelOf(id), metrics->get_Metric(id)->get_Level()) << id;
    // The same seven ids, spread over several levels, are selected on both. The per-level user
    // counts for levels 1 to 4, two core-group queries and the refusal code for an unknown numeric
    // id must then agree.
    for (int32_t id : {10001, 10102, 10159, 10291, 10374, 10375, 10378}) {
        model->set_MetricSelected(id, true);
        stub.Select(id);
    }
    for (int32_t level = 1; level <= 4; ++level)
        EXPECT_EQ(stub.CountSelectedMetrics(level, true), model->CountSelectedMetrics(level, true)) << level;
    EXPECT_EQ(stub.HasCoreMetrics(false, true, true), model->HasCoreMetrics(false, true, true));
    EXPECT_EQ(stub.HasCoreMetrics(false, false, true), model->HasCoreMetrics(false, false, true));
    EXPECT_EQ(stub.TrySetNumericInt(30001, 1), model->TrySetNumericInt(30001, 1));
}

}  // namespace
