// The run road of the engines and the whole-landscape engine, end to end
// through the session, the model and the real raster drivers.
#include <gtest/gtest.h>

#include <gdal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/engine_base.h"
#include "vlm_core/engine_nstd.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/parallel.h"
#include "vlm_core/progress.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_exception.h"

namespace {

using Entries = std::vector<std::pair<uint32_t, std::wstring>>;

// A log that keeps every line and lets a test act when a given line arrives
// (cancel the run, throw from inside the analysis of a file).
class HookLog : public vlm::ILog {
public:
    // Every line of a range goes through Add, so a hook can fire on a line that arrives in a batch
    // just as on a single line.
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override {
        for (; first != last; ++first) Add(type, *first);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override {
        for (const auto& t : texts) Add(type, t);
    }
    void Add(uint32_t type, const std::wstring& text) override {
        entries.emplace_back(type, text);
        // Only an exact, whole-text match fires the hook. The hook is cleared before the call so a
        // hook that logs the trigger again is not re-entered. A hook may also install a new one,
        // which survives because the clearing has already happened.
        if (hook && text == trigger) {
            auto h = hook;
            hook = nullptr;  // once
            h();
        }
    }
    // Each entry is (type, text). These tests read type 4 as ordinary run messages and type 2 as
    // error lines.
    Entries entries;
    std::wstring trigger;
    std::function<void()> hook;
};

class EngineRoad : public ::testing::Test {
protected:
    // SetUp installs a fresh session and this log as the current ones and keeps the previous ones,
    // so TearDown can put them back. It then creates a model, makes it active, turns on three
    // level options and selects four metrics.
    void SetUp() override {
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        previousSession = vlm::set_Session(session);
        log = std::make_shared<HookLog>();
        previousLog = vlm::set_Log(log);
        model = vlm::create_Model_CAT(1);
        session->get_ActiveModelService()->set_ActiveModel(model);
        for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS,
                           vlm::DO_NSTD_LANDS_LEVEL_STATS})
            model->set_Option(id, true);
        for (int32_t id : {10004, 10103, 10234, 10235}) model->set_MetricSelected(id, true);  // pAREA cNP lTA lNP
    }
    // TearDown restores the log and then the session, the reverse of the order SetUp installed
    // them.
    void TearDown() override {
        vlm::set_Log(previousLog);
        vlm::set_Session(previousSession);
    }

    // Writes the grid as an ASCII raster and appends its batch line.
    std::wstring AddAscii(const std::string& file, const vlmgen::Grid& grid) {
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        // The batch line passes the path, the grid's cell size, 999, the row and column counts, 1,
        // 9999 and the ASCII driver code. The 999 and 9999 match the values the test grids are
        // built with.
        AddLine(vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols));
        return path;
    }
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> AddLine(const std::wstring& line) {
        // A line that does not parse gives a null record: the failure is recorded, nothing is
        // added to the batch, and the null is returned to the caller.
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        EXPECT_TRUE(record) << vlm::ToUtf8(line);
        if (record) model->get_InputBatch()->Add(record);
        return record;
    }

    std::vector<vlm::IResultsetSTDPtr> Run() {
        // Each Run builds a new engine and keeps it in the fixture, so later checks can read that
        // engine's progress state and level flags.
        engine = session->get_EngineFactory()->CreateEngine();
        EXPECT_TRUE(engine);
        if (!engine) return {};
        return engine->RunGuarded();
    }

    // Index of the first log line with this text, -1 when none.
    // The first entry from |from| on.
    int32_t Find(const std::wstring& text, uint32_t type = 0, int32_t from = 0) const {
        // A negative |from| is clamped to 0. This matters because Find's own -1 result is passed
        // back as |from| later: Find(text, 2, -1) searches the whole log.
        for (size_t i = static_cast<size_t>(std::max(from, 0)); i < log->entries.size(); ++i)
            if (log->entries[i].second == text && (type == 0 || log->entries[i].first == type))
                return static_cast<int32_t>(i);
        return -1;
    }
    size_t CountContaining(const std::wstring& part) const {
        return std::count_if(log->entries.begin(), log->entries.end(),
                             [&](const auto& e) { return e.second.find(part) != std::wstring::npos; });
    }
    // The whole log, one "type text" line per entry, used as the failure message of the
    // assertions.
    std::string Dump() const {
        std::string s;
        for (const auto& e : log->entries) s += std::to_string(e.first) + " " + vlm::ToUtf8(e.second) + "\n";
        return s;
    }

    vlmtest::TempDir dir;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<HookLog> log;
    std::shared_ptr<vlm::ILog> previousLog;
    std::shared_ptr<vlm::IModel_CAT> model;
    std::shared_ptr<vlm::IVLM_Engine> engine;
};

// The patch count in the first test traces this grid: 1s at (0,0),(0,1),(1,0) form one patch of 3.
// The 1 at (3,4) has only 2s around it. The 2s chain across seven cells. The 3 at (1,4) stands
// alone, and the 3s at (2,0),(2,1),(3,0) form one patch.
const vlmgen::Grid kFirst = vlmgen::GridFromText({"1122.", "1.223", "33#22", "3..21"}, 9999, 999, 10.0);
const vlmgen::Grid kSecond = vlmgen::GridFromText({"11#", "2.1", "221"}, 9999, 999, 30.0);
const vlmgen::Grid kThird = vlmgen::GridFromText({"12", "21"}, 9999, 999, 1.0);

TEST_F(EngineRoad, TwoLayersGiveTwoResultSetsOfOneRunAndTheirFiles) {
    // With the counter at 6 the engine numbers this run 7, and every result set and log line
    // carries 7.
    session->set_RunCounter(6);
    const std::wstring first = AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    auto sets = Run();

    ASSERT_EQ(sets.size(), 2u) << Dump();
    EXPECT_EQ(sets[0]->GetName(), first);
    EXPECT_EQ(sets[1]->GetName(), second);
    for (const auto& s : sets) {
        EXPECT_EQ(s->GetRunNumber(), 7);
        EXPECT_TRUE(s->GetAdjacency());
        // Levels 2, 3 and 4 follow the patch, class and landscape switches that SetUp enabled, as
        // the level-switch test shows by turning two of them off.
        EXPECT_TRUE(s->HasLevelRows(2) && s->HasLevelRows(3) && s->HasLevelRows(4));
    }
    EXPECT_EQ(engine->GetProgressReporter()->GetState(), vlm::psFinished);
    // Log lines in their order, all messages.
    const int32_t start = Find(L"Starting run 7.", 4), a = Find(L"Analyzing file: " + first, 4),
                  b = Find(L"Analyzing file: " + second, 4), end = Find(L"Run 7 ended.", 4);
    // start == 0 requires the starting line to be the very first log entry, before any per-file
    // line.
    EXPECT_TRUE(start == 0 && start < a && a < b && b < end) << Dump();
    EXPECT_EQ(CountContaining(L"Patch ID"), 0u);  // the option is off
    // The patch-id raster option is off here, so no "_id8" file is written beside the input.
    EXPECT_FALSE(std::filesystem::exists(dir / "first_id8.asc"));
    for (const auto& e : log->entries) EXPECT_EQ(e.first, 4u) << vlm::ToUtf8(e.second);
    // The records keep their names.
    auto batch = model->get_InputBatch();
    EXPECT_EQ(batch->get_Layer(0)->get_NameExternal(), first);
    EXPECT_EQ(batch->get_Layer(1)->get_NameExternal(), second);

    // The automatic save writes the result and adjacency files of the run.
    auto store = vlm::create_ResultStore();
    store->AddAll(sets);
    const std::wstring base = dir.wpath("results");
    // The save takes the engine's level flags. Cell level is not required in this run, so no .cell
    // file appears while the other four files do.
    ASSERT_TRUE(vlm::SaveRunResults(*store, 7, base, engine->IsCellLevelRequired(), engine->IsPatchLevelRequired(),
                                    engine->IsClassLevelRequired(), engine->IsLandscapeLevelRequired()));
    EXPECT_GE(Find(vlm::wfmt(L"Results saved using base file name: %s.", base), 4), 0) << Dump();
    EXPECT_FALSE(std::filesystem::exists(dir / "results.cell"));
    for (const char* name : {"results.patch", "results.class", "results.land", "results.adj"})
        ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    const std::string land = vlmtest::ReadFileBytes(dir / "results.land");
    const size_t p1 = land.find(vlm::ToUtf8(first)), p2 = land.find(vlm::ToUtf8(second));
    // Names appear in the landscape file in batch order: first before second.
    EXPECT_TRUE(p1 != std::string::npos && p2 != std::string::npos && p1 < p2) << land;
    const std::string adj = vlmtest::ReadFileBytes(dir / "results.adj");
    EXPECT_NE(adj.find(vlm::ToUtf8(first)), std::string::npos);
    EXPECT_NE(adj.find(vlm::ToUtf8(second)), std::string::npos);
    const std::string patch = vlmtest::ReadFileBytes(dir / "results.patch");
    // Header and 8-cell patches: first 1 {3 cells}, 1 {1}, 2 {7}, 3 {1}, 3 {3}; second 1 {4}, 2 {3}.
    EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'), 1 + 5 + 2);
}

TEST_F(EngineRoad, PatchIdRasterIsWrittenBesideTheInputByItsDriver) {
    vlmgen::GenParams gen;
    gen.rows = 24;
    gen.cols = 31;
    gen.classes = 4;
    gen.seed = 3;
    gen.feature = 4;
    gen.background_share = 0.1;
    gen.nodata_share = 0.1;
    gen.cell_size = 25;
    // A generated 24 by 31 grid with four classes and a fixed seed, so the reference labelling
    // below is reproducible.
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(gen);
    std::filesystem::create_directories(dir / "maps");
    const std::wstring path = dir.wpath("maps/land.tif");
    ASSERT_TRUE(vlmgen::WriteGeoTiff(grid, vlm::ToUtf8(path)));
    // Cell size, rows, columns and no-data are given as "x" for the GeoTIFF line. The run still
    // yields one result set, so the record takes them from the raster.
    AddLine(path + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    // Rule 4 sets both the "_id4" suffix and the labelling that the reference must reproduce.
    model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, 4);
    auto sets = Run();
    ASSERT_EQ(sets.size(), 1u) << Dump();

    const std::wstring pid = dir.wpath("maps/land_id4.tif");
    const int32_t saved = Find(L"Patch ID file saved as: " + pid, 4);
    EXPECT_GE(saved, 0) << Dump();
    // The raster takes its name once the run is known to end well.
    EXPECT_GT(saved, Find(L"Run 1 ended.")) << Dump();
    // Same driver: a GeoTIFF whose patch cells hold the ids of a 4-cell labelling in scan order.
    vlmref::RefParams ref;
    ref.rule = 4;
    ref.cell_size = 25;
    const auto expected = vlmref::ComputeReference(grid, ref);
    // GDAL is registered here for this direct read, separately from the engine's own driver
    // registry.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(vlm::ToUtf8(pid).c_str(), GA_ReadOnly);
    ASSERT_TRUE(ds);
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(ds)), "GTiff");
    ASSERT_EQ(GDALGetRasterXSize(ds), grid.cols);
    ASSERT_EQ(GDALGetRasterYSize(ds), grid.rows);
    std::vector<int32_t> cells(static_cast<size_t>(grid.rows) * grid.cols);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, grid.cols, grid.rows, cells.data(), grid.cols,
                           grid.rows, GDT_Int32, 0, 0),
              CE_None);
    // Cells outside every patch (background and no-data alike) hold the
    // negated background, and the raster declares it as its no-data value.
    int has_nodata = 0;
    const double nodata = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has_nodata);
    GDALClose(ds);
    EXPECT_TRUE(has_nodata);
    EXPECT_EQ(nodata, -999.0);
    int32_t maxId = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Patch cells hold their positive reference id. Every other cell, whether background or
        // no-data, holds -999, the negated 999 background.
        ASSERT_EQ(cells[i], expected.patch_id_grid[i] > 0 ? expected.patch_id_grid[i] : -999) << i;
        maxId = std::max(maxId, expected.patch_id_grid[i]);
    }
    // More than ten patches shows the comparison covered a real labelling, not a trivial one.
    EXPECT_GT(maxId, 10);
}

TEST_F(EngineRoad, APatchIdRasterThatCannotBeWrittenDoesNotStopTheAnalysis) {
    model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    const std::wstring first = AddAscii("first.asc", kFirst);
    // A directory with the raster's exact name makes the save fail. The failure is logged, the
    // file's analysis still counts as done, and the directory is left in place.
    std::filesystem::create_directory(dir / "first_id8.asc");  // a folder where the raster should go
    auto sets = Run();
    ASSERT_EQ(sets.size(), 1u) << Dump();
    EXPECT_GE(Find(L"Failed to save Patch ID file as: " + dir.wpath("first_id8.asc"), 4), 0) << Dump();
    EXPECT_LT(Find(L"Analysis failed for file: " + first), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "first_id8.asc"));
}

TEST_F(EngineRoad, FilesThatCannotBeAnalysedAreLoggedAndTheRunGoesOn) {
    model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    const std::wstring first = AddAscii("first.asc", kFirst);
    // A grid of no-data cells only, which holds no landscape.
    const std::wstring nodata = AddAscii("nodata.asc", vlmgen::GridFromText({"###", "###"}, 9999, 999, 10.0));
    // Class 1 only outside the landscape: classes to analyse, but no foreground cell.
    const std::wstring back = AddAscii("outside.asc", vlmgen::GridFromText({"..A", ".#."}, 9999, 999, 10.0));
    const std::wstring unknown = AddAscii("unknown.asc", kThird);
    // Layer 3 is unknown.asc, the fourth line added. Giving it the driver code IDF_NONE leaves the
    // IO services with no driver to find.
    model->get_InputBatch()->get_Layer(3)->set_DriverID(L"IDF_NONE");
    const std::wstring missing = dir.wpath("missing.asc");
    // This path is never written, so the record parses but loading fails.
    AddLine(missing + L", 10, 999, 3, 3, 1, 9999, IDF_ASCII");
    const std::wstring last = AddAscii("last.asc", kSecond);
    auto sets = Run();

    // Only the two readable, well-formed files yield result sets, in batch order, and the run
    // still ends.
    ASSERT_EQ(sets.size(), 2u) << Dump();
    EXPECT_EQ(sets[0]->GetName(), first);
    EXPECT_EQ(sets[1]->GetName(), last);
    EXPECT_GE(Find(L"Run 1 ended.", 4), 0) << Dump();
    for (const std::wstring& failed : {nodata, back, unknown, missing}) {
        const int32_t at = Find(L"Analyzing file: " + failed), line = Find(L"Analysis failed for file: " + failed, 4);
        // For each failed file, its "Analyzing" line must come before its failure line.
        EXPECT_TRUE(at >= 0 && at < line) << vlm::ToUtf8(failed) << "\n" << Dump();
    }
    for (const std::wstring& good : {first, last})
        EXPECT_LT(Find(L"Analysis failed for file: " + good), 0) << vlm::ToUtf8(good);
    // A layer without a foreground cell: the error, then the failure; its
    // patch-id raster is put beside it all the same once the run has ended.
    const int32_t saved = Find(L"Patch ID file saved as: " + dir.wpath("outside_id8.asc"), 4);
    // The search starts at outside.asc's "Analyzing" line, so the same error text logged for the
    // no-data file earlier is not matched.
    const int32_t none = Find(L"This dataset does not contain a landscape, please review the file content.", 2,
                              Find(L"Analyzing file: " + back));
    EXPECT_TRUE(none > Find(L"Analyzing file: " + back) && none < Find(L"Analysis failed for file: " + back) &&
                saved > Find(L"Run 1 ended."))
        << Dump();
    EXPECT_TRUE(std::filesystem::exists(dir / "outside_id8.asc"));
    // A layer of no data only holds no landscape: the check says so, not that the table enables no class.
    const int32_t noLand = Find(L"This dataset does not contain a landscape, please review the file content.", 2,
                                Find(L"Analyzing file: " + nodata));
    EXPECT_TRUE(noLand > Find(L"Analyzing file: " + nodata) && noLand < Find(L"Analysis failed for file: " + nodata))
        << Dump();
    // No message about the class descriptor table appears for any of these files.
    EXPECT_EQ(CountContaining(L"descriptor table"), 0u) << Dump();
    // The unknown driver: the IO services' error before the failure line.
    const int32_t driver = Find(L"IO driver failure (not found).", 2);
    EXPECT_TRUE(driver > Find(L"Analyzing file: " + unknown) && driver < Find(L"Analysis failed for file: " + unknown))
        << Dump();
    // Per-file failures neither cancel nor halt the run, so no "Model execution" line appears.
    EXPECT_EQ(CountContaining(L"Model execution"), 0u);
}

TEST_F(EngineRoad, WhateverAFileDoesToItsRecordsNameIsUndone) {
    const std::wstring first = AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    auto record = model->get_InputBatch()->get_Layer(0);
    log->trigger = L"Analyzing file: " + first;
    // The hook renames the first record while its file is being analysed. After the run the engine
    // has put the original name back, and the second record is untouched.
    log->hook = [record] { record->set_NameExternal(L"renamed while analysed"); };
    auto sets = Run();
    EXPECT_EQ(record->get_NameExternal(), first);
    EXPECT_EQ(model->get_InputBatch()->get_Layer(1)->get_NameExternal(), second);
    ASSERT_FALSE(sets.empty()) << Dump();
    EXPECT_EQ(sets.back()->GetName(), second);
}

// With no layers the run still takes a number. Only the start and end lines are logged, and the
// counter moves from 2 to 3.
TEST_F(EngineRoad, EmptyBatchStillCountsARun) {
    session->set_RunCounter(2);
    auto sets = Run();
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(log->entries, (Entries{{4, L"Starting run 3."}, {4, L"Run 3 ended."}}));
    EXPECT_EQ(engine->GetProgressReporter()->GetState(), vlm::psFinished);
    // The next engine continues the numbering.
    auto next = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(next);
    // The factory builds a distinct engine, which picks up the session counter and numbers its run
    // 4.
    EXPECT_NE(next, engine);
    next->RunGuarded();
    EXPECT_GE(Find(L"Starting run 4."), 0);
}

TEST_F(EngineRoad, CancelBeforeTheRunStopsAtTheFirstFile) {
    AddAscii("first.asc", kFirst);
    engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    // A cancel requested before RunGuarded is seen at the first file. The run logs only its start
    // and the cancellation, gives no result sets and ends finished.
    engine->GetProgressReporter()->SetState(vlm::psCancelRequested);
    auto sets = engine->RunGuarded();
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(log->entries, (Entries{{4, L"Starting run 1."}, {4, L"Model execution cancelled by user."}}));
    EXPECT_EQ(engine->GetProgressReporter()->GetState(), vlm::psFinished);
}

TEST_F(EngineRoad, CancelDuringTheSecondFileKeepsTheFirstResult) {
    const std::wstring first = AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    const std::wstring third = AddAscii("third.asc", kThird);
    engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    log->trigger = L"Analyzing file: " + second;
    // Cancelling while the second file is announced keeps the first file's set. The second file is
    // neither failed nor kept, the third never starts, and no "ended" line is written.
    log->hook = [this] { engine->GetProgressReporter()->SetState(vlm::psCancelRequested); };
    auto sets = engine->RunGuarded();

    ASSERT_EQ(sets.size(), 1u) << Dump();
    EXPECT_EQ(sets[0]->GetName(), first);
    EXPECT_EQ(CountContaining(L"Model execution cancelled by user."), 1u);
    EXPECT_GE(Find(L"Model execution cancelled by user.", 4), 0);
    EXPECT_LT(Find(L"Analysis failed for file: " + second), 0);
    EXPECT_LT(Find(L"Analyzing file: " + third), 0);
    EXPECT_LT(Find(L"Run 1 ended."), 0);
    EXPECT_EQ(engine->GetProgressReporter()->GetState(), vlm::psFinished);
    for (const auto& e : log->entries) EXPECT_EQ(e.first, 4u) << vlm::ToUtf8(e.second);
}

// One way of throwing from inside a file's analysis, with the exact guard line the run must end
// on. With prefix_only set, only the start of that line is compared.
struct GuardCase {
    const char* label;
    std::function<void()> thrower;
    std::wstring line;
    bool prefix_only = false;  // how other bytes are widened is free; the line must still be one line
};

TEST_F(EngineRoad, AnExceptionInsideAFileGivesExactlyOneGuardLine) {
    const vlm_exception sample(L"Reading layer", L"bad header");
    // Memory runs out again when the layer is analysed again on one thread.
    std::function<void()> out_of_memory = [&] {
        log->hook = out_of_memory;
        throw std::bad_alloc();
    };
    const std::vector<GuardCase> cases = {
        {"vlm", [&] { throw sample; }, L"[" + sample.get_Message() + L"]. Model execution halted."},
        {"std", [] { throw std::runtime_error("disk on fire"); },
         L"Unexpected error encountered: [disk on fire]. Model execution halted."},
        {"memory", [&] { out_of_memory(); },
         L"Velmora cannot allocate memory for analysis. Model execution halted."},
        {"other", [] { throw 42; }, L"Unknown error encountered. Model execution halted."},
        {"bytes", [] { throw std::logic_error("bad \xff byte"); },
         L"Unexpected error encountered: [bad ", true},
    };
    const std::wstring first = AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    const std::wstring third = AddAscii("third.asc", kThird);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case clears the log and builds a new engine over the same three-file batch, so
        // every case starts from the same state.
        log->entries.clear();
        log->trigger = L"Analyzing file: " + second;
        log->hook = c.thrower;
        // Whether more than one thread is in use decides whether the memory case retries the layer
        // before halting.
        const bool several = vlm::get_ThreadCount() > 1;
        auto sets = Run();
        ASSERT_EQ(sets.size(), 1u) << Dump();
        EXPECT_EQ(sets[0]->GetName(), first);
        EXPECT_EQ(CountContaining(L"Model execution halted."), 1u) << Dump();
        // The guard line is the run's last line: memory that ran out on
        // several threads ran the layer again on one, where no advice to
        // ask for fewer is left to give.
        const bool memory = c.label == std::string("memory");
        // The memory thrower may have re-armed itself. Clearing the hook leaves nothing pending
        // from this case.
        log->hook = nullptr;
        EXPECT_EQ(CountContaining(L"the layer is analysed again on 1"), memory && several ? 1u : 0u)
            << Dump();
        const auto& last = log->entries.back();
        // The guard line is type 2 and comes after every other line, including any retry notice.
        EXPECT_EQ(last.first, 2u) << Dump();
        EXPECT_EQ(CountContaining(L"VLM_THREADS"), 0u) << Dump();
        if (c.prefix_only) {
            // rfind(prefix, 0) == 0 checks that the line starts with the prefix. The widened 0xff
            // byte in the middle is left unchecked, and the line's end is checked separately.
            EXPECT_EQ(last.second.rfind(c.line, 0), 0u) << vlm::ToUtf8(last.second);
            EXPECT_NE(last.second.find(L" byte]. Model execution halted."), std::wstring::npos);
        } else {
            EXPECT_EQ(last.second, c.line);
        }
        EXPECT_LT(Find(L"Analyzing file: " + third), 0);
        EXPECT_LT(Find(L"Analysis failed for file: " + second), 0);
        // A halted run writes no "ended" line, neither for the run nor for any file.
        EXPECT_EQ(CountContaining(L"ended."), 0u);
        EXPECT_EQ(engine->GetProgressReporter()->GetState(), vlm::psFinished);
        // After the guard the second record keeps its original name and the model holds no
        // landscape layer.
        EXPECT_EQ(model->get_InputBatch()->get_Layer(1)->get_NameExternal(), second);
        std::shared_ptr<vlm::ILayer_INT32> layer;
        model->get_LandscapeLayer(layer);
        EXPECT_FALSE(layer);
    }
}

// Memory that runs out once on several threads: the layer is analysed again
// on one, its run goes on and ends whole.
TEST_F(EngineRoad, ALayerThatRanOutOfMemoryOnSeveralThreadsIsAnalysedAgainOnOne) {
    // The retry path only exists with several threads, so the test skips on one.
    if (vlm::get_ThreadCount() < 2) GTEST_SKIP() << "one thread only";
    const std::wstring first = AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    log->trigger = L"Analyzing file: " + second;
    // This hook fires only once, so the second file's retry on one thread succeeds. That file is
    // therefore announced twice, and the run ends whole without a halt.
    log->hook = [] { throw std::bad_alloc(); };
    auto sets = Run();
    ASSERT_EQ(sets.size(), 2u) << Dump();
    EXPECT_EQ(sets[1]->GetName(), second);
    EXPECT_EQ(CountContaining(L"Analyzing file: " + second), 2u) << Dump();
    EXPECT_EQ(CountContaining(L"the layer is analysed again on 1: " + second), 1u) << Dump();
    EXPECT_EQ(CountContaining(L"Model execution halted."), 0u) << Dump();
    EXPECT_EQ(CountContaining(L"Run 1 ended."), 1u) << Dump();
}

// The tables the model held when memory ran out are let go before the layer
// is loaded again: kept until the layer rebuilds them, they would stand in
// the heap above the room the first attempt freed, where a run on one thread
// from the start has none.
TEST_F(EngineRoad, ALayerAnalysedAgainIsLoadedWithoutTheTablesOfItsFirstAttempt) {
    if (vlm::get_ThreadCount() < 2) GTEST_SKIP() << "one thread only";
    AddAscii("first.asc", kFirst);
    const std::wstring second = AddAscii("second.asc", kSecond);
    // The weak pointer watches the first attempt's descriptor table without keeping it alive. The
    // first hook records that the table is held, then arms a second hook for the retry's
    // "Analyzing" line, then throws.
    std::weak_ptr<vlm::ITable_ClassDescriptors> held;
    bool was_held = false, gone_at_reload = false;
    log->trigger = L"Analyzing file: " + second;
    log->hook = [&] {
        held = model->get_ClassDescriptors();
        was_held = !held.expired();
        log->hook = [&] { gone_at_reload = held.expired(); };
        throw std::bad_alloc();
    };
    auto sets = Run();
    ASSERT_EQ(sets.size(), 2u) << Dump();
    EXPECT_EQ(CountContaining(L"the layer is analysed again on 1: " + second), 1u) << Dump();
    ASSERT_TRUE(was_held);
    EXPECT_TRUE(gone_at_reload) << "the first attempt's class descriptors were held when the layer was loaded again";
    // Analysed again, the layer rebuilt them.
    ASSERT_TRUE(model->get_ClassDescriptors());
    // The rebuilt table has a non-empty index range.
    EXPECT_GT(model->get_ClassDescriptors()->get_IdxEnd(), model->get_ClassDescriptors()->get_IdxBegin());
}

TEST_F(EngineRoad, AFailureRaisedByTheAnalysisEndsTheRunInTheGuard) {
    // A layer wider than a patch-id layer can be: the patch-id raster cannot be made.
    model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    // A single row of 33000 cells, all class 1 but one class 2 cell, used with the patch-id option
    // on.
    vlmgen::Grid wide;
    wide.rows = 1;
    wide.cols = 33000;
    wide.values.assign(wide.cols, 1);
    wide.values[5] = 2;
    wide.cell_size = 1;
    const std::wstring first = AddAscii("first.asc", kFirst);
    AddAscii("wide.asc", wide);
    const std::wstring third = AddAscii("third.asc", kThird);
    auto sets = Run();
    ASSERT_EQ(sets.size(), 1u) << Dump();
    ASSERT_EQ(CountContaining(L"Model execution halted."), 1u) << Dump();
    const auto& line = log->entries.back();
    EXPECT_EQ(line.first, 2u);
    // The guard line opens with '[' like the vlm_exception case above, and its message says the
    // layer is too large. The third file never starts.
    EXPECT_EQ(line.second.front(), L'[') << vlm::ToUtf8(line.second);
    EXPECT_NE(line.second.find(L"too large"), std::wstring::npos) << vlm::ToUtf8(line.second);
    EXPECT_LT(Find(L"Analyzing file: " + third), 0);
}

TEST_F(EngineRoad, LevelSwitchesDecideWhatTheAnalystWrites) {
    model->set_Option(vlm::DO_NSTD_CLASS_LEVEL_STATS, false);
    model->set_Option(vlm::DO_NSTD_LANDS_LEVEL_STATS, false);
    model->set_Option(vlm::DO_NSTD_CELL_LEVEL_STATS, true);
    // This metric is selected, yet the assertions only require patch rows, which shows that
    // selecting it adds no class or landscape rows.
    model->set_MetricSelected(10378, true);  // xSIMILARITY: no cell level in this engine
    AddAscii("first.asc", kFirst);
    auto sets = Run();
    ASSERT_EQ(sets.size(), 1u) << Dump();
    EXPECT_TRUE(sets[0]->HasLevelRows(2));
    EXPECT_FALSE(sets[0]->HasLevelRows(3));
    EXPECT_FALSE(sets[0]->HasLevelRows(4));
    // Adjacency text is still produced with only the patch and cell levels on.
    EXPECT_TRUE(sets[0]->GetAdjacency());  // the phases and the adjacency text run all the same
    EXPECT_TRUE(engine->IsPatchLevelRequired());
    EXPECT_FALSE(engine->IsClassLevelRequired());
    EXPECT_TRUE(engine->IsCellLevelRequired());
    // Patch rows hold only patch metrics.
    for (int32_t cls : sets[0]->GetClassKeys())
        for (int32_t patch : sets[0]->GetRowKeys(cls))
            for (int32_t id : sets[0]->GetRecord(cls, patch)) EXPECT_TRUE(id >= 10001 && id <= 10098) << id;
    // Without any selected patch metric the patch level is not required either.
    model->set_MetricSelected(10004, false);
    EXPECT_FALSE(engine->IsPatchLevelRequired());
}

TEST_F(EngineRoad, DestroyingAnEngineClearsTheModelsLandscapeLayer) {
    const std::wstring path = AddAscii("first.asc", kFirst);
    // The layer is loaded through the IO services and set on the model directly, outside any run.
    // Resetting the only engine handle must then clear it from the model.
    auto layer = session->get_IOServices()->LoadLayerINT32(model->get_InputBatch()->get_Layer(0));
    ASSERT_TRUE(layer);
    model->set_LandscapeLayer(layer, false);
    engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    engine.reset();
    std::shared_ptr<vlm::ILayer_INT32> held;
    model->get_LandscapeLayer(held);
    EXPECT_FALSE(held);
}

TEST(EngineBuilders, OnlyTheWholeLandscapeBuilderAnswersTypeOne) {
    vlm::EngineBuilderList builders;
    vlm::RegisterEngineBuilders(builders);
    ASSERT_FALSE(builders.empty());
    auto model = vlm::create_Model_CAT(1);
    int32_t counter = 0;
    int32_t answers = 0;
    for (const auto& builder : builders) {
        // Types 0 and 8 give no engine from any builder. Exactly one builder answers type 1, with
        // a new CEngine_NSTD each call that already has a progress reporter.
        EXPECT_FALSE(builder->Build(0, model, &counter));
        EXPECT_FALSE(builder->Build(8, model, &counter));
        auto engine = builder->Build(1, model, &counter);
        if (!engine) continue;
        ++answers;
        EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_NSTD>(engine));
        EXPECT_NE(builder->Build(1, model, &counter), engine);  // a new engine each time
        EXPECT_TRUE(engine->GetProgressReporter());
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(counter, 0);  // building does not count a run
}

TEST(EngineNSTD, PatchIdFileNameStandsBeforeTheExtension) {
    // The suffix goes before the last dot of the final path component only. A dot in a directory
    // name, with either separator, is not taken as an extension, and a final ".." component gets
    // the suffix at its end.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"D:\\maps\\land.tif", L"D:\\maps\\land_id8.tif"},
        {L"D:\\maps\\land.2019.asc", L"D:\\maps\\land.2019_id8.asc"},
        {L"D:\\maps\\land", L"D:\\maps\\land_id8"},
        {L"D:\\maps.old\\land", L"D:\\maps.old\\land_id8"},
        {L"/data/maps.old/land.tif", L"/data/maps.old/land_id8.tif"},
        {L"/data/maps.old/land", L"/data/maps.old/land_id8"},
        {L"/data/..", L"/data/.._id8"},
    };
    for (const auto& c : cases) EXPECT_EQ(vlm::CEngine_NSTD::MakePatchIdFileName(c.first, 8), c.second);
    // The neighbourhood rule number becomes the suffix digit: rule 4 gives "_id4".
    EXPECT_EQ(vlm::CEngine_NSTD::MakePatchIdFileName(L"/m/land.tif", 4), L"/m/land_id4.tif");
}

}  // namespace
