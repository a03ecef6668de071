// Table factory and table set, scenario, level switches.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/census.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/levelswitches.h"
#include "vlm_core/metrics.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/scenario.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_factory.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/vlm_strings.h"

using namespace vlm;

namespace {

// A 2 x 3 layer of the classes 1, 2 and 3 with background 999: the census
// gives index 2 to the background and 3, 4, 5 to 1, 2, 3.
std::shared_ptr<ILayer_INT32> MakeLayer(const std::wstring& class_property_file = std::wstring()) {
    auto info = create_LayerInfo_INT32(L"ASCII", L"test", L"built-in");
    info->set_RowCount(2);
    info->set_ColCount(3);
    info->set_CellSize(30.0);
    info->set_NoDataValue(-9999);
    info->set_BackgroundValue(999);
    // The name defaults to empty, and every caller here passes none.
    info->set_NameCPF(class_property_file);
    auto layer = create_Layer_INT32MEM(info);
    const int32_t row0[] = {1, 2, 3};
    const int32_t row1[] = {3, 3, 1};
    // Class 3 appears three times, class 1 twice and class 2 once across the six cells.
    layer->PutRow(0, row0);
    layer->PutRow(1, row1);
    return layer;
}

// Writes a table file of the given kind for the layer, every pair between
// two different classes set to value.
template <class Table>
void WriteTable(std::shared_ptr<Table> table, const ITable_ClassDescriptors& descriptors, const std::wstring& path,
                double value) {
    // Walks the table's own index span with IdxEnd exclusive, which for these tables is 2..5, and
    // skips the diagonal, so diagonal entries keep whatever the table was created with.
    for (int32_t r = table->get_IdxBegin(); r < table->get_IdxEnd(); ++r)
        for (int32_t c = table->get_IdxBegin(); c < table->get_IdxEnd(); ++c)
            if (r != c) table->set_Value(r, c, value);
    // An ASSERT inside a void helper returns from the helper only; the calling test keeps running.
    ASSERT_EQ(table->Save(path, descriptors), vlmSuccess);
}

// Members are built in declaration order, so the layer exists before descriptors reads its census
// and layer info.
struct Fixture {
    vlmtest::TempDir dir;
    std::shared_ptr<ILayer_INT32> layer = MakeLayer();
    std::shared_ptr<ITable_ClassDescriptors> descriptors =
        CreateTable_ClassDescriptors(layer->get_Census(), layer->get_LayerInfo());
};

}  // namespace

// ---------------------------------------------------------------- factory

TEST(TableFactory, KeepFlagDecidesOnTablesWithoutFile) {
    Fixture f;
    // With keep false and no path, every creator returns null, including the non-fixed edge depth.
    auto drop = CreateTableFactory(f.layer, L"", false);
    EXPECT_FALSE(drop->CreateEdgeContrast(L""));
    EXPECT_FALSE(drop->CreateSimilarity(L""));
    EXPECT_FALSE(drop->CreateResistance(L""));
    EXPECT_FALSE(drop->CreateEdgeDepth(L"", false));
    {
        vlmtest::LogCapture log;
        // A path to a file that was never written also gives null, and something is logged.
        EXPECT_FALSE(drop->CreateEdgeContrast(f.dir.wpath("missing.vtb")));
        EXPECT_FALSE(log.Texts().empty());
    }

    auto keep = CreateTableFactory(f.layer, L"", true);
    // With keep true and no path, a default table is made over the index span 2..6, holding 1.0
    // between different indices and 0.0 on the diagonal.
    auto contrast = keep->CreateEdgeContrast(L"");
    ASSERT_TRUE(contrast);
    EXPECT_EQ(contrast->get_IdxBegin(), 2);
    EXPECT_EQ(contrast->get_IdxEnd(), 6);
    EXPECT_EQ(contrast->get_Value(3, 4), 1.0);
    EXPECT_EQ(contrast->get_Value(4, 4), 0.0);
    auto depth = keep->CreateEdgeDepth(L"", false);
    ASSERT_TRUE(depth);
    // The default edge depth made this way is not fixed.
    EXPECT_FALSE(depth->IsFixed());
}

TEST(TableFactory, FixedEdgeDepthIsAlwaysMade) {
    Fixture f;
    auto factory = CreateTableFactory(f.layer, L"", false);
    // The fixed edge depth ignores its path: both an empty path and a missing file yield a fixed
    // table, even with keep false.
    for (const std::wstring& path : {std::wstring(), f.dir.wpath("nothing_here.vtb")}) {
        auto fixed = factory->CreateEdgeDepth(path, true);
        ASSERT_TRUE(fixed);
        EXPECT_TRUE(fixed->IsFixed());
        EXPECT_EQ(fixed->get_IdxBegin(), 2);
        EXPECT_EQ(fixed->get_IdxEnd(), 6);
    }
}

TEST(TableFactory, LoadsTablesFromTheirFiles) {
    Fixture f;
    const std::wstring path = f.dir.wpath("contrast.vtb");
    // Round trip: the 0.25 written between distinct classes is read back, and the loaded table
    // reports the path it came from.
    WriteTable(CreateTable_EdgeContrast(2, 6), *f.descriptors, path, 0.25);
    auto factory = CreateTableFactory(f.layer, L"", false);
    auto contrast = factory->CreateEdgeContrast(path);
    ASSERT_TRUE(contrast);
    EXPECT_EQ(contrast->get_Value(3, 5), 0.25);
    EXPECT_EQ(contrast->get_FilePath(), path);
    // broken.vtb was never written, so loading it gives null.
    EXPECT_FALSE(factory->CreateEdgeContrast(f.dir.wpath("broken.vtb")));
}

TEST(TableFactory, ClassDescriptorFileRenamesDescriptors) {
    Fixture f;
    // Descriptors are looked up by class value, and the generated names are "cls_" followed by
    // that value.
    f.descriptors->get_DescriptorByID(2)->set_Name(L"forest");
    f.descriptors->get_DescriptorByID(3)->set_Enabled(false);
    const std::wstring path = f.dir.wpath("classes.vds");
    ASSERT_EQ(f.descriptors->WriteClassDescriptors(path), vlmSuccess);

    // A factory built without a descriptor file still uses generated names; the edits to the
    // fixture's own descriptors do not reach it.
    auto plain = CreateTableFactory(f.layer, L"", false)->get_ClassDescriptors(L"");
    EXPECT_EQ(plain->get_DescriptorByID(2)->get_Name(), L"cls_2");

    auto factory = CreateTableFactory(f.layer, path, false);
    // The path handed to get_ClassDescriptors does not matter.
    auto named = factory->get_ClassDescriptors(L"some/other/file.vds");
    // Pointer equality shows that the factory hands out the same descriptor object on every call.
    EXPECT_EQ(named, factory->get_ClassDescriptors(L""));
    EXPECT_EQ(named->get_DescriptorByID(2)->get_Name(), L"forest");
    EXPECT_FALSE(named->get_DescriptorByID(3)->is_Enabled());
    // Class 1 was not edited, so it keeps its generated name after the import.
    EXPECT_EQ(named->get_DescriptorByID(1)->get_Name(), L"cls_1");
}

namespace {

// A log that fails on error messages and keeps the others.
class FailingErrorLog : public vlmtest::MemoryLog {
public:
    void Add(uint32_t type, const std::wstring& text) override {
        // Only entries of type lmtError throw; any other type is stored, so a surviving entry
        // proves it was logged below error level.
        if (type == lmtError) throw std::runtime_error("log failure");
        MemoryLog::Add(type, text);
    }
};

}  // namespace

TEST(TableFactory, FailedDescriptorImportKeepsGeneratedNames) {
    Fixture f;
    auto log = std::make_shared<FailingErrorLog>();
    // set_Log returns the log it replaces, and that log is put back as soon as the factory is
    // built.
    auto previous = set_Log(log);
    std::shared_ptr<ITable_Factory> factory;
    // Construction must not throw even though this log throws on errors. The single entry recorded
    // is of type lmtMessage, and the names fall back to generated ones.
    EXPECT_NO_THROW(factory = CreateTableFactory(f.layer, f.dir.wpath("absent.vds"), false));
    set_Log(previous);
    ASSERT_TRUE(factory);
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0].first, static_cast<uint32_t>(lmtMessage));
    EXPECT_EQ(log->entries[0].second,
              L"Importing class descriptor table failed, using internaly generated class names.");
    EXPECT_EQ(factory->get_ClassDescriptors(L"")->get_DescriptorByID(3)->get_Name(), L"cls_3");
}

// A null layer is refused at construction with vlm_exception.
TEST(TableFactory, RefusesAMissingLayer) { EXPECT_THROW(CreateTableFactory(nullptr, L"", false), vlm_exception); }

// ---------------------------------------------------------------- table set

TEST(TableSet, EmptyBeforeTheFirstRebuild) {
    auto options = create_Options();
    auto tables = CreateTables(options, create_Numerics(), create_Strings());
    // Before any Rebuild every table getter returns null, and ReservedA is false.
    EXPECT_FALSE(tables->ReservedA());
    EXPECT_EQ(tables->get_EdgeDepth(0), nullptr);
    EXPECT_EQ(tables->get_EdgeContrast(), nullptr);
    EXPECT_EQ(tables->get_Similarity(), nullptr);
    EXPECT_EQ(tables->get_Resistance(), nullptr);
    EXPECT_FALSE(tables->get_ClassDescriptors());
    // Turning the fixed edge depth on does not produce a table until a rebuild has run.
    options->set_Value(pclEDGE_DEPTH_FIXED_USE, true);
    EXPECT_EQ(tables->get_EdgeDepth(0), nullptr);
}

TEST(TableSet, FixedOrVariableEdgeDepth) {
    Fixture f;
    auto options = create_Options();
    auto numerics = create_Numerics();
    auto strings = create_Strings();
    auto tables = CreateTables(options, numerics, strings);
    // The edge-depth path points at a file that is never written, and the capture scope keeps the
    // load messages out of the shared log.
    strings->set_Value(pclTABLE_PATH_EDGE_DEPTH, f.dir.wpath("no_depth.vtb"));
    {
        vlmtest::LogCapture log;
        tables->Rebuild(CreateTableFactory(f.layer, L"", false));
    }
    // With the fixed option off and the file missing, slot 0 has no edge depth.
    EXPECT_EQ(tables->get_EdgeDepth(0), nullptr);

    // No new rebuild is needed: Rebuild asked the factory for the fixed table too, and
    // get_EdgeDepth picks it once the option reads true.
    options->set_Value(pclEDGE_DEPTH_FIXED_USE, true);
    numerics->set_Value(pclEDGE_DEPTH_FIXED_VAL, 60);
    ITable_EdgeDepth* depth = tables->get_EdgeDepth(0);
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->IsFixed());
    // The fixed value applies to every pair, the diagonal included.
    EXPECT_EQ(depth->get_Value(3, 5), 60.0);
    EXPECT_EQ(depth->get_Value(4, 4), 60.0);
    // The value follows the numeric at the time of the call.
    numerics->set_Value(pclEDGE_DEPTH_FIXED_VAL, 90);
    // A different pair reads the new value as well.
    EXPECT_EQ(tables->get_EdgeDepth(0)->get_Value(2, 3), 90.0);

    // SelectEdgeDepth accepts 1 and 2 and refuses 0 and 3; neither accepted choice changes the
    // table get_EdgeDepth(0) returns while the fixed option is on.
    EXPECT_EQ(tables->SelectEdgeDepth(3), vlmFailure);
    EXPECT_EQ(tables->SelectEdgeDepth(0), vlmFailure);
    EXPECT_EQ(tables->SelectEdgeDepth(1), vlmSuccess);
    EXPECT_EQ(tables->SelectEdgeDepth(2), vlmSuccess);
    EXPECT_EQ(tables->get_EdgeDepth(0), depth);
}

TEST(TableSet, VariableEdgeDepthFromItsFile) {
    Fixture f;
    const std::wstring path = f.dir.wpath("depth.vtb");
    // Written as a non-fixed table holding 45.0 between distinct classes.
    WriteTable(CreateTable_EdgeDepth(2, 6, false), *f.descriptors, path, 45.0);
    auto scenario = create_Scenario(L"default");
    // The scenario's table set reads the scenario's own strings, so setting the path there before
    // Rebuild is enough.
    scenario->get_Strings()->set_Value(pclTABLE_PATH_EDGE_DEPTH, path);
    scenario->get_Tables()->Rebuild(CreateTableFactory(f.layer, L"", false));
    ITable_EdgeDepth* depth = scenario->get_Tables()->get_EdgeDepth(0);
    ASSERT_NE(depth, nullptr);
    EXPECT_FALSE(depth->IsFixed());
    EXPECT_EQ(depth->get_Value(3, 4), 45.0);
}

namespace {

// Records the calls of a rebuild and hands out the real factory's tables.
class RecordingFactory : public ITable_Factory {
public:
    explicit RecordingFactory(std::shared_ptr<ITable_Factory> real) : m_Real(std::move(real)) {}
    std::shared_ptr<ITable_EdgeDepth> CreateEdgeDepth(const std::wstring& path, bool fixed) override {
        // Each call is recorded with a prefix telling the fixed request from the variable one,
        // followed by the path.
        calls.push_back((fixed ? L"fixed:" : L"depth:") + path);
        return m_Real->CreateEdgeDepth(path, fixed);
    }
    std::shared_ptr<ITable_EdgeContrast> CreateEdgeContrast(const std::wstring& path) override {
        calls.push_back(L"contrast:" + path);
        return m_Real->CreateEdgeContrast(path);
    }
    std::shared_ptr<ITable_Resistance> CreateResistance(const std::wstring& path) override {
        calls.push_back(L"resistance:" + path);
        return m_Real->CreateResistance(path);
    }
    std::shared_ptr<ITable_Similarity> CreateSimilarity(const std::wstring& path) override {
        calls.push_back(L"similarity:" + path);
        return m_Real->CreateSimilarity(path);
    }
    std::shared_ptr<ITable_ClassDescriptors> get_ClassDescriptors(const std::wstring& path) override {
        calls.push_back(L"classes:" + path);
        return m_Real->get_ClassDescriptors(path);
    }
    // Calls in the order Rebuild made them.
    std::vector<std::wstring> calls;

private:
    std::shared_ptr<ITable_Factory> m_Real;
};

}  // namespace

TEST(TableSet, RebuildOrderAndMessages) {
    Fixture f;
    auto scenario = create_Scenario(L"default");
    auto strings = scenario->get_Strings();
    strings->set_Value(pclTABLE_PATH_EDGE_DEPTH, L"d.vtb");
    strings->set_Value(pclTABLE_PATH_EDGE_CONTRAST, L"c.vtb");
    strings->set_Value(pclTABLE_PATH_SIMILARITY, L"s.vtb");
    strings->set_Value(pclTABLE_PATH_RESISTANCE, L"r.vtb");
    strings->set_Value(pclTABLE_PATH_CLASS_DESCRIPTORS, L"k.vds");
    auto factory = std::make_shared<RecordingFactory>(CreateTableFactory(f.layer, L"", false));
    vlmtest::LogCapture log;
    scenario->get_Tables()->Rebuild(factory);

    // Rebuild asks for the fixed edge depth first, then the variable one from the same path, then
    // contrast, resistance and similarity, and last the class descriptors with the descriptor
    // path.
    const std::vector<std::wstring> expected = {L"fixed:d.vtb",      L"depth:d.vtb",     L"contrast:c.vtb",
                                                L"resistance:r.vtb", L"similarity:s.vtb", L"classes:k.vds"};
    EXPECT_EQ(factory->calls, expected);
    // One load message for each file that does not open; the fixed edge depth reads none.
    ASSERT_EQ(log.log().entries.size(), 4u);
    // Every load message is at error level.
    for (const auto& entry : log.log().entries) EXPECT_EQ(entry.first, static_cast<uint32_t>(lmtError));

    auto tables = scenario->get_Tables();
    EXPECT_EQ(tables->get_EdgeContrast(), nullptr);
    EXPECT_EQ(tables->get_Similarity(), nullptr);
    EXPECT_EQ(tables->get_Resistance(), nullptr);
    EXPECT_EQ(tables->get_EdgeDepth(0), nullptr);
    // Class descriptors are present because the factory hands out its own regardless of the path,
    // which is also why k.vds adds no message.
    EXPECT_TRUE(tables->get_ClassDescriptors());
}

TEST(TableSet, ScenariosShareDescriptorsButNotTables) {
    Fixture f;
    const std::wstring low = f.dir.wpath("low.vtb"), high = f.dir.wpath("high.vtb");
    WriteTable(CreateTable_Similarity(2, 6), *f.descriptors, low, 0.1);
    WriteTable(CreateTable_Similarity(2, 6), *f.descriptors, high, 0.9);
    WriteTable(CreateTable_Resistance(2, 6), *f.descriptors, f.dir.wpath("res.vtb"), 7.0);

    auto one = create_Scenario(L"one");
    auto two = create_Scenario(L"two");
    one->get_Strings()->set_Value(pclTABLE_PATH_SIMILARITY, low);
    two->get_Strings()->set_Value(pclTABLE_PATH_SIMILARITY, high);
    two->get_Strings()->set_Value(pclTABLE_PATH_RESISTANCE, f.dir.wpath("res.vtb"));
    // One factory serves both scenarios.
    auto factory = CreateTableFactory(f.layer, L"", false);
    one->get_Tables()->Rebuild(factory);
    two->get_Tables()->Rebuild(factory);

    // Both scenarios hold the same descriptor object, because the factory hands out one, while
    // each loads its own similarity table from its own path.
    EXPECT_EQ(one->get_Tables()->get_ClassDescriptors(), two->get_Tables()->get_ClassDescriptors());
    ASSERT_NE(one->get_Tables()->get_Similarity(), nullptr);
    ASSERT_NE(two->get_Tables()->get_Similarity(), nullptr);
    EXPECT_NE(one->get_Tables()->get_Similarity(), two->get_Tables()->get_Similarity());
    EXPECT_DOUBLE_EQ(one->get_Tables()->get_Similarity()->get_Value(3, 4), 0.1);
    EXPECT_DOUBLE_EQ(two->get_Tables()->get_Similarity()->get_Value(3, 4), 0.9);
    // The first scenario has no resistance path, and with keep false it gets no table.
    EXPECT_EQ(one->get_Tables()->get_Resistance(), nullptr);
    ASSERT_NE(two->get_Tables()->get_Resistance(), nullptr);
    EXPECT_EQ(two->get_Tables()->get_Resistance()->get_Value(4, 5), 7.0);

    // A rebuild for another layer replaces every table.
    auto again = CreateTableFactory(MakeLayer(), L"", false);
    two->get_Tables()->Rebuild(again);
    // After the rebuild the scenario holds the new factory's descriptors, not the ones from the
    // first layer.
    EXPECT_EQ(two->get_Tables()->get_ClassDescriptors(), again->get_ClassDescriptors(L""));
}

// ---------------------------------------------------------------- scenario

TEST(Scenario, NewScenarioHoldsDefaults) {
    vlmtest::TrackerCapture tracker;
    auto scenario = create_Scenario(L"default");
    EXPECT_EQ(scenario->get_Name(), L"default");
    EXPECT_TRUE(scenario->get_Description().empty());
    // Every option starts false and every string starts empty.
    for (int32_t id : scenario->get_Options()->get_Ids()) EXPECT_FALSE(scenario->get_Options()->get_ValueOrThrow(id));
    for (int32_t id : scenario->get_Strings()->get_Ids())
        EXPECT_TRUE(scenario->get_Strings()->get_ValueOrThrow(id).empty());
    // The numerics start at the same defaults as a new numeric store.
    EXPECT_EQ(scenario->get_Numerics()->get_ValueIntOrThrow(NEIGHBORHOOD_RULE), 8);
    EXPECT_EQ(scenario->get_Numerics()->get_ValueOrThrow(pclSEARCH_RADIUS), -1.0);
    // Levels 1..4 count zero metrics with either flag in a new scenario.
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(scenario->CountMetrics(level, true), 0u);
        EXPECT_EQ(scenario->CountMetrics(level, false), 0u);
    }
    // The table set exists from the start but stays empty until Rebuild.
    EXPECT_TRUE(scenario->get_Tables());
    EXPECT_EQ(scenario->get_Tables()->get_EdgeContrast(), nullptr);
    scenario->set_Name(L"renamed");
    scenario->set_Description(L"notes");
    EXPECT_EQ(scenario->get_Name(), L"renamed");
    EXPECT_EQ(scenario->get_Description(), L"notes");
    // Neither creating the scenario nor changing its name or description sends a change notice.
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(Scenario, ScenariosHaveSeparateStores) {
    auto a = create_Scenario(L"a");
    auto b = create_Scenario(L"b");
    a->get_Options()->set_Value(AUTO_SAVE_RESULTS, true);
    a->get_Numerics()->set_Value(TILE_SIZE_XUNI, 12);
    a->get_Strings()->set_Value(OUTPUT_FOLDER_PATH, L"/out");
    a->get_Metrics()->set_Selected(mid::pAREA, true);
    EXPECT_FALSE(b->get_Options()->get_ValueOrThrow(AUTO_SAVE_RESULTS));
    EXPECT_EQ(b->get_Numerics()->get_ValueOrThrow(TILE_SIZE_XUNI), 100.0);
    EXPECT_TRUE(b->get_Strings()->get_ValueOrThrow(OUTPUT_FOLDER_PATH).empty());
    // Selecting pAREA counts one metric at mlPatch in a, and nothing in b.
    EXPECT_EQ(a->CountMetrics(mlPatch, true), 1u);
    EXPECT_EQ(b->CountMetrics(mlPatch, true), 0u);
    // Each scenario owns its own table set.
    EXPECT_NE(a->get_Tables(), b->get_Tables());
}

TEST(Scenario, TableSetReadsItsScenarioStores) {
    Fixture f;
    auto scenario = create_Scenario(L"default");
    scenario->get_Options()->set_Value(pclEDGE_DEPTH_FIXED_USE, true);
    scenario->get_Numerics()->set_Value(pclEDGE_DEPTH_FIXED_VAL, 120);
    scenario->get_Tables()->Rebuild(CreateTableFactory(f.layer, L"", false));
    ASSERT_NE(scenario->get_Tables()->get_EdgeDepth(0), nullptr);
    // Pair 2,2 is the background's diagonal entry, and it still gets the fixed value.
    EXPECT_EQ(scenario->get_Tables()->get_EdgeDepth(0)->get_Value(2, 2), 120.0);
}

// ---------------------------------------------------------------- level switches

namespace {

// Records which options the level switches read.
class RecordingModel : public vlmtest::ModelStub {
public:
    bool get_Option(int32_t id, int32_t level = 0) override {
        // Each read is recorded before it is delegated, so the order of reads can be checked.
        reads.push_back(id);
        return ModelStub::get_Option(id, level);
    }
    std::vector<int32_t> reads;
};

}  // namespace

TEST(LevelSwitches, OptionsOfEachAnalysisType) {
    // Row k-1 lists the cell, patch, class and landscape option ids for analysis type k, and a 0
    // marks a level that the type lacks.
    const int32_t expected[7][4] = {
        {50019, 50020, 50021, 50022}, {0, 0, 50032, 50034},         {50023, 50024, 50025, 50026},
        {50027, 50028, 50029, 50030}, {50033, 50035, 50036, 50037}, {50042, 50043, 50044, 50045},
        {50038, 50039, 50040, 50041},
    };
    for (int32_t type = 1; type <= 7; ++type) {
        const auto& ids = expected[type - 1];
        // Each level on alone, then all on.
        for (int level = 0; level <= 4; ++level) {
            RecordingModel model;
            model.numerics[ANALYSIS_TYPE] = type;
            // Every option from 50003 to 50046 is set explicitly, true only in the all-on case, so
            // no switch relies on the stub's default.
            for (int32_t id = 50003; id <= 50046; ++id) model.options[id] = (level == 4);
            // Cases 0..3 turn on the option for that level alone; when that level is missing for
            // the type, nothing is turned on.
            if (level < 4 && ids[level] != 0) model.options[ids[level]] = true;
            CLevelSwitches sw(model);
            const bool on[4] = {sw.do_cell, sw.do_patch, sw.do_class, sw.do_lands};
            for (int k = 0; k < 4; ++k) {
                // A level is on only if the type has it and it is either the single option turned
                // on or part of the all-on case.
                const bool want = ids[k] != 0 && (level == 4 || level == k);
                EXPECT_EQ(on[k], want) << "type " << type << " level " << k << " case " << level;
            }
            // Read in the order cell, patch, class, landscape; the moving
            // window's cell-level option is never read.
            std::vector<int32_t> want_reads;
            for (int32_t id : ids)
                if (id != 0) want_reads.push_back(id);
            EXPECT_EQ(model.reads, want_reads) << "type " << type;
        }
    }
}

TEST(LevelSwitches, MovingWindowHasNoCellOrPatchLevel) {
    auto model = std::make_shared<vlmtest::ModelStub>();
    model->numerics[ANALYSIS_TYPE] = atXMWA;
    model->options[DO_XMWA_CELL_LEVEL_STATS] = true;
    model->options[DO_NSTD_PATCH_LEVEL_STATS] = true;
    model->Select(mid::pCORE);
    // Here CLevelSwitches is built from a shared pointer to the model interface, while the other
    // tests pass the stub by reference.
    const std::shared_ptr<IModel_CAT> as_model = model;
    CLevelSwitches sw(as_model);
    // Even with the moving-window cell option and the patch option on, both levels stay off for
    // this type.
    EXPECT_FALSE(sw.do_cell);
    EXPECT_FALSE(sw.do_patch);
    EXPECT_FALSE(sw.need_core);  // selected at the patch level only

    int32_t ids[4] = {};
    // For a known type the four ids are filled and true is returned. The moving window's cell and
    // patch slots hold OPTION_ID_END, which reads false in the options store.
    ASSERT_TRUE(GetLevelOptionIds(atXMWA, ids));
    EXPECT_EQ(ids[0], OPTION_ID_END);
    EXPECT_EQ(ids[1], OPTION_ID_END);
    // Types 0 and 8 are refused, bracketing the seven types tested above.
    EXPECT_FALSE(GetLevelOptionIds(8, ids));
    EXPECT_FALSE(GetLevelOptionIds(0, ids));
}

TEST(LevelSwitches, NeedsFollowTheSelectionAndLevels) {
    vlmtest::ModelStub model;
    // Only the class-level option is on, so only class-level selections can count.
    model.options[DO_NSTD_CLASS_LEVEL_STATS] = true;
    {
        CLevelSwitches sw(model);
        // With nothing selected, no need flag is set.
        EXPECT_FALSE(sw.need_core || sw.need_econ || sw.need_gyrate || sw.need_prox || sw.need_simi || sw.need_enn);
    }
    model.Select(mid::pCORE);        // patch level, not computed
    model.Select(mid::cECON_MN);     // class level
    model.Select(mid::lSIMI_MN);     // landscape level, not computed
    model.Select(mid::pGYRATE);      // families without level test
    model.Select(mid::lPROX_AM);
    model.Select(mid::cENN_MN);
    // Core, econ and simi are needed only when their level is computed, so of these only the
    // class-level econ counts. Gyrate, prox and enn are needed whatever level they were selected
    // at.
    CLevelSwitches sw(model);
    EXPECT_FALSE(sw.need_core);
    EXPECT_TRUE(sw.need_econ);
    EXPECT_FALSE(sw.need_simi);
    EXPECT_TRUE(sw.need_gyrate);
    EXPECT_TRUE(sw.need_prox);
    EXPECT_TRUE(sw.need_enn);
    EXPECT_TRUE(sw.do_class);
    EXPECT_FALSE(sw.do_patch);
}

TEST(LevelSwitches, UnknownAnalysisTypeComputesNoLevel) {
    RecordingModel model;
    // Type 9 is unknown: with every option on, no level is computed and no option is read at all.
    model.numerics[ANALYSIS_TYPE] = 9;
    for (int32_t id = 50003; id <= 50046; ++id) model.options[id] = true;
    CLevelSwitches sw(model);
    EXPECT_FALSE(sw.do_cell || sw.do_patch || sw.do_class || sw.do_lands);
    EXPECT_TRUE(model.reads.empty());
}
