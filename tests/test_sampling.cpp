// The sampling engines (uniform tiles, user points, random points) end to end
// through the session, the model and the ASCII raster driver. Sample values
// are checked against whole-landscape runs over the same cut-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/test_support.h"
#include "vlm_core/aoi_group.h"
#include "vlm_core/aoi_patch.h"
#include "vlm_core/aoi_scanner.h"
#include "vlm_core/checkmap.h"
#include "vlm_core/engine.h"
#include "vlm_core/engine_nstd.h"
#include "vlm_core/engine_pupp.h"
#include "vlm_core/engine_rnov.h"
#include "vlm_core/engine_rwov.h"
#include "vlm_core/engine_xuni.h"
#include "vlm_core/engine_xupt.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/parallel.h"
#include "vlm_core/pointtable.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/sampling.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace {

using Entries = std::vector<std::pair<uint32_t, std::wstring>>;
using Sets = std::vector<vlm::IResultsetSTDPtr>;

// Keeps every log line in arrival order as a (type, text) pair, so tests can look for a message,
// its type and its position relative to other messages.
class KeepLog : public vlm::ILog {
public:
    // Every entry point funnels into Add, so ranges and lists land in `entries` one line at a time
    // and in the order given.
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override {
        for (; first != last; ++first) Add(type, *first);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override {
        for (const auto& t : texts) Add(type, t);
    }
    void Add(uint32_t type, const std::wstring& text) override { entries.emplace_back(type, text); }
    // Indices into this vector are what Find returns; tests compare them to check that one message
    // came before another.
    Entries entries;
};

// Landscape metrics compared between a sample and the whole-landscape run of its cut-out:
// TA, NP, LPI, ED, LSI, CONTAG, SHDI.
const std::vector<int32_t> kLandMetrics = {10234, 10235, 10237, 10239, 10240, 10356, 10368};
// Selected with the landscape metrics; the tests expect its landscape-level value to equal the
// result set's name.
constexpr int32_t kLID = 10233;

// Each test gets a fresh session and a capturing log, installed as the global ones and put back in
// TearDown, plus a model whose input batch starts empty.
class Sampling : public ::testing::Test {
protected:
    void SetUp() override {
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        // set_Session hands back the session it replaces, which TearDown reinstalls so later
        // suites see what they had before.
        previousSession = vlm::set_Session(session);
        log = std::make_shared<KeepLog>();
        previousLog = vlm::set_Log(log);
        model = MakeModel();
    }
    void TearDown() override {
        // Restores in the reverse order of SetUp: log first, then session.
        vlm::set_Log(previousLog);
        vlm::set_Session(previousSession);
    }

    // Shared by the tested model and the reference runs in CutOutValues, so both compute the same
    // metrics. The option loop switches on every id from DO_NSTD_CELL_LEVEL_STATS through
    // DO_RWOV_LANDS_LEVEL_STATS inclusive.
    std::shared_ptr<vlm::IModel_CAT> MakeModel() {
        auto m = vlm::create_Model_CAT(1);
        for (int32_t id = vlm::DO_NSTD_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            m->set_Option(id, true);
        for (int32_t id : kLandMetrics) m->set_MetricSelected(id, true);
        m->set_MetricSelected(kLID, true);
        m->set_MetricSelected(10004, true);  // pAREA
        m->set_MetricSelected(10103, true);  // cNP
        return m;
    }

    std::wstring Line(const std::wstring& path, const vlmgen::Grid& g) const {
        // Batch line fields in order: path, cell size, 999, rows, columns, 1, 9999, IDF_ASCII. The
        // grid's own cell size and dimensions are written in, so the driver reads the file with
        // the shape it was generated with.
        return vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, g.cell_size, g.rows, g.cols);
    }
    // Writes the grid as an ASCII raster; appends it to the model's batch unless told not to.
    std::wstring AddAscii(const std::string& file, const vlmgen::Grid& grid, bool to_batch = true) {
        // All files live in the per-test temporary folder; `wpath` gives the wide path that log
        // messages quote.
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        if (to_batch) {
            // A line the batch liner cannot parse yields a null record. EXPECT_TRUE marks the test
            // failed, and the null is kept out of the batch.
            auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(Line(path, grid), false));
            EXPECT_TRUE(record);
            if (record) model->get_InputBatch()->Add(record);
        }
        // The path is returned so tests can match it in messages such as "Analysis failed for
        // file: ...".
        return path;
    }

    template <class Engine>
    Sets Run(std::shared_ptr<Engine> e) {
        // The fixture holds the engine after the run, so it stays alive until the next Run or the
        // end of the test.
        engine = e;
        return e->RunGuarded();
    }

    // The landscape values of a whole-landscape run over the sub-grid (rows r0.., columns c0..).
    std::map<int32_t, std::wstring> CutOutValues(const vlmgen::Grid& g, int32_t r0, int32_t c0, int32_t n) {
        // Copying the grid carries over cell size and special values. Rows, columns and values are
        // then replaced by the n × n block starting at (r0, c0), in row-major order. The caller
        // keeps the block inside the grid, since `g.at` is read for every cell of it.
        vlmgen::Grid cut = g;
        cut.rows = cut.cols = n;
        cut.values.clear();
        for (int32_t r = r0; r < r0 + n; ++r)
            for (int32_t c = c0; c < c0 + n; ++c) cut.values.push_back(g.at(r, c));
        // The counter makes each cut-out file name unique within a test: the first is cut_0.asc,
        // the next cut_1.asc.
        const std::string file = "cut_" + std::to_string(cutCount++) + ".asc";
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(cut, vlm::ToUtf8(path)));
        // A separate model and a local counter let the reference run leave the tested model's
        // batch and the fixture's counter alone.
        auto other = MakeModel();
        other->get_InputBatch()->Add(
            session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(Line(path, cut), false)));
        int32_t counter = 0;
        // The reference is a plain whole-landscape (NSTD) run over the cut-out file. Its one
        // result set is what the sampled window must reproduce.
        auto nstd = std::make_shared<vlm::CEngine_NSTD>(other, &counter);
        auto sets = nstd->RunGuarded();
        std::map<int32_t, std::wstring> values;
        EXPECT_EQ(sets.size(), 1u);
        // If the run does not yield exactly one set, the map stays empty and the caller's
        // comparison fails too.
        if (sets.size() == 1)
            for (int32_t id : kLandMetrics) values[id] = sets[0]->FormatResult(-1, -1, id);
        return values;
    }
    std::map<int32_t, std::wstring> Values(const vlm::IResultsetSTDPtr& set) const {
        // std::stod throws on text that is not a number, so a landscape shown as N/A fails here,
        // as does a zero area.
        EXPECT_GT(std::stod(set->FormatResult(-1, -1, 10234)), 0.0);  // a value, not N/A
        std::map<int32_t, std::wstring> values;
        for (int32_t id : kLandMetrics) values[id] = set->FormatResult(-1, -1, id);
        return values;
    }

    // Returns the index of the first entry with exactly this text and, when type is non-zero, this
    // type; type 0 matches any type. -1 means no such entry.
    int32_t Find(const std::wstring& text, uint32_t type = 0) const {
        for (size_t i = 0; i < log->entries.size(); ++i)
            if (log->entries[i].second == text && (type == 0 || log->entries[i].first == type))
                return static_cast<int32_t>(i);
        return -1;
    }
    // Counts entries containing the fragment anywhere, for messages whose tail (a path, a count)
    // varies.
    size_t CountContaining(const std::wstring& part) const {
        return std::count_if(log->entries.begin(), log->entries.end(),
                             [&](const auto& e) { return e.second.find(part) != std::wstring::npos; });
    }
    // One line per entry, "type text", appended to failing expectations to show the whole log.
    std::string Dump() const {
        std::string s;
        for (const auto& e : log->entries) s += std::to_string(e.first) + " " + vlm::ToUtf8(e.second) + "\n";
        return s;
    }
    // Converted to UTF-8 so vector comparisons print readably on failure.
    static std::vector<std::string> Names(const Sets& sets) {
        std::vector<std::string> names;
        for (const auto& s : sets) names.push_back(vlm::ToUtf8(s->GetName()));
        return names;
    }
    // An ASCII grid written by the driver: rows of blank-separated integers.
    static std::vector<std::vector<int32_t>> ReadGrid(const std::filesystem::path& path) {
        std::vector<std::vector<int32_t>> rows;
        std::ifstream in(path);
        std::string line;
        // Each line yields the integers read from its start until the first token that is not one.
        // A line beginning with a word gives none and is dropped, as are blank lines, so only the
        // rows of cell values remain.
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::vector<int32_t> row;
            int32_t v;
            while (s >> v) row.push_back(v);
            if (!row.empty()) rows.push_back(row);
        }
        return rows;
    }

    // Each test gets its own folder. `dir / name` gives a filesystem path, `dir.wpath(name)` the
    // wide string form.
    vlmtest::TempDir dir;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<KeepLog> log;
    std::shared_ptr<vlm::ILog> previousLog;
    std::shared_ptr<vlm::IModel_CAT> model;
    std::shared_ptr<vlm::IVLM_Engine> engine;
    // Shared by every Run in a test; RandomWindowsRepeatWithTheSameSeed shows a second run on it
    // numbered 2.
    int32_t counter = 0;
    int cutCount = 0;
};

// ---------------------------------------------------------------------------
// Uniform tiles

// 5 x 7 cells of 10 m; tiles of 20 m = 2 cells: 2 x 3 tiles, last row and column untiled.
const vlmgen::Grid kTiles = vlmgen::GridFromText({"1122..3", "1222..3", "33#211.", "331211.", "1111222"}, 9999,
                                                  999, 10.0);

// Tiles are numbered row-major over the tile grid: tiles 1 to 3 cover rows 0-1, tiles 4 to 6 rows
// 2-3, each two columns wide from column 0.
TEST_F(Sampling, UniformTilesAreCutAnalysedAndNumberedInTheTileGrid) {
    AddAscii("land.asc", kTiles);
    // The size is in metres: 20 m over 10 m cells gives tiles of 2 × 2 cells.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 20);
    // With no allowance, a single no-data cell rejects a tile.
    model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 0.0);
    auto sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));

    // Tile 3 is background only (no landscape), tile 5 holds a no-data cell (rejected).
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"tile_0001", "tile_0002", "tile_0004", "tile_0006"})) << Dump();
    // Log type 4 carries the summary. The total counts all six tiles, including the
    // background-only and rejected ones.
    EXPECT_GE(Find(L"SUMMARY: 6 total number of tiles, 4 valid tiles processed, and 2 skipped.", 4), 0) << Dump();
    for (const auto& s : sets) {
        EXPECT_EQ(s->GetRunNumber(), 1);
        EXPECT_FALSE(s->GetAdjacency());
        EXPECT_EQ(s->FormatResult(-1, -1, kLID), s->GetName());
        // Level 1 rows are absent in every set.
        EXPECT_FALSE(s->HasLevelRows(1));
    }
    // 4 cells of 0.01 ha each; tile 1 holds 1 1 / 1 2: two patches, tile 2 one.
    EXPECT_DOUBLE_EQ(std::stod(sets[0]->FormatResult(-1, -1, 10234)), 0.04);
    EXPECT_DOUBLE_EQ(std::stod(sets[0]->FormatResult(-1, -1, 10235)), 2.0);
    EXPECT_DOUBLE_EQ(std::stod(sets[1]->FormatResult(-1, -1, 10235)), 1.0);
    // The same values as the whole-landscape analysis of each tile's cut-out.
    EXPECT_EQ(Values(sets[0]), CutOutValues(kTiles, 0, 0, 2));
    EXPECT_EQ(Values(sets[1]), CutOutValues(kTiles, 0, 2, 2));
    EXPECT_EQ(Values(sets[2]), CutOutValues(kTiles, 2, 0, 2));
    EXPECT_EQ(Values(sets[3]), CutOutValues(kTiles, 2, 4, 2));

    // The id raster gives every tiled cell its tile number, including tiles 3 and 5, which
    // produced no set. The untiled last row and column hold -1.
    const auto grid = ReadGrid(dir / "tiles00001");
    const std::vector<std::vector<int32_t>> expected = {{1, 1, 2, 2, 3, 3, -1},
                                                        {1, 1, 2, 2, 3, 3, -1},
                                                        {4, 4, 5, 5, 6, 6, -1},
                                                        {4, 4, 5, 5, 6, 6, -1},
                                                        {-1, -1, -1, -1, -1, -1, -1}};
    EXPECT_EQ(grid, expected);
    EXPECT_GE(Find(L"Tile ID file saved as: " + dir.wpath("tiles00001"), 4), 0) << Dump();
}

// A worker cuts its next sample into the window of its last one: samples
// analysed in turn that hold other classes (one, two, four, with and without
// background) still match their own cut-outs, on one worker and on several,
// after a background-only tile and tiles rejected for a no-data cell too.
TEST_F(Sampling, SamplesAnalysedInTurnByOneWorkerMatchTheirCutOuts) {
    // 4 x 12 cells of 10 m, tiles of 2 x 2 cells: 2 rows of 6 tiles.
    const vlmgen::Grid land = vlmgen::GridFromText({"11..345#667.", "12..56556689", "9922#14.1233", "913311..2133"},
                                                   9999, 999, 10.0);
    // Row-major numbering over 2 rows of 6 tiles, so tile k starts at row 2 × ((k - 1) / 6) and
    // column 2 × ((k - 1) % 6).
    AddAscii("land.asc", land);
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 20);
    model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 0.0);
    // Tile 2 holds background only, tiles 4 and 9 a no-data cell: no result sets.
    const std::vector<std::pair<int32_t, int32_t>> corners = {{0, 0}, {0, 4}, {0, 8}, {0, 10}, {2, 0},
                                                              {2, 2}, {2, 6}, {2, 8}, {2, 10}};
    // The same model is run with one worker and with three. ThreadCount holds the setting only for
    // this pass.
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        vlmtest::ThreadCount count(threads);
        // Without removal the second pass would find the name taken and write its id raster under
        // the next free name.
        std::filesystem::remove(dir / "tiles00001");
        const Sets sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
        // Stops this pass before `sets[i]` could be indexed past its end.
        ASSERT_EQ(sets.size(), corners.size()) << Dump();
        for (size_t i = 0; i < sets.size(); ++i)
            EXPECT_EQ(Values(sets[i]), CutOutValues(land, corners[i].first, corners[i].second, 2)) << i;
    }
}

TEST_F(Sampling, UniformTilesShareTestAcceptsEqualityAndGridTakesTheNextFreeName) {
    AddAscii("land.asc", kTiles);
    // Occupies the first id raster name so the run has to choose another.
    vlmtest::WriteFileBytes(dir / "tiles00001", "taken");
    // 29 m over 10 m cells is 2.9 cells, which the engine takes as 2 whole cells.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 29);  // still 2 cells
    // Tile 5's share of no-data cells is exactly 25 %, so it now passes. Tile 3 stays skipped for
    // holding no landscape.
    model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 25.0);  // tile 5: 1 of 4 cells no-data
    auto sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
    EXPECT_EQ(Names(sets),
              (std::vector<std::string>{"tile_0001", "tile_0002", "tile_0004", "tile_0005", "tile_0006"}));
    EXPECT_GE(Find(L"SUMMARY: 6 total number of tiles, 5 valid tiles processed, and 1 skipped.", 4), 0) << Dump();
    // The run leaves the existing file as it was and writes its raster under the next name, whose
    // 5 rows are checked below.
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "tiles00001"), "taken");
    EXPECT_EQ(ReadGrid(dir / "tiles00002").size(), 5u);
}

// 7 no-data cells of a 5 x 5 tile are 28 %, which 7.0 / 25 * 100 computes as
// 28.000000000000004: an allowance of exactly 28 % still admits the tile.
TEST_F(Sampling, UniformTilesAllowanceEqualToTheNoDataShareAdmitsTheTile) {
    // 25 cells, 7 of them no-data, leave 18 cells of class 1.
    const vlmgen::Grid grid =
        vlmgen::GridFromText({"#####", "##111", "11111", "11111", "11111"}, 9999, 999, 10.0);
    AddAscii("land.asc", grid);
    // 50 m over 10 m cells: one tile of 5 × 5 covering the whole grid.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 50);  // one tile of 5 x 5 cells
    model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 28.0);
    auto sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"tile_0001"})) << Dump();
    EXPECT_GE(Find(L"SUMMARY: 1 total number of tiles, 1 valid tiles processed, and 0 skipped.", 4), 0) << Dump();
    // 18 cells of class 1 at 0.01 ha each, one patch.
    EXPECT_DOUBLE_EQ(std::stod(sets[0]->FormatResult(-1, -1, 10234)), 0.18);
    EXPECT_DOUBLE_EQ(std::stod(sets[0]->FormatResult(-1, -1, 10235)), 1.0);
}

// Tiles of 33 m over cells of 1.1 m are 30 cells wide, although 33 / 1.1 is
// 29.999999999999996 in binary: a 30 x 30 landscape makes one tile of all its cells.
TEST_F(Sampling, UniformTilesSideInCellsSurvivesRoundingOfTheCellSize) {
    // 30 × 30 cells, all class 1, with a cell size of 1.1 m.
    const vlmgen::Grid grid = vlmgen::GridFromText(std::vector<std::string>(30, std::string(30, '1')), 9999, 999, 1.1);
    AddAscii("land.asc", grid);
    // Were the side truncated to 29 cells, the single tile would cover 841 cells and the last row
    // and column of the id raster would be -1. Both checks below would fail.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 33);
    auto sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"tile_0001"})) << Dump();
    // 900 cells of 1.1 m: 900 x 0.011^2 ha.
    EXPECT_NEAR(std::stod(sets[0]->FormatResult(-1, -1, 10234)), 0.1089, 1e-6);
    const auto ids = ReadGrid(dir / "tiles00001");
    ASSERT_EQ(ids.size(), 30u);
    for (const auto& row : ids) EXPECT_EQ(row, std::vector<int32_t>(30, 1));
}

// The first argument is a fraction, the second a percentage allowance. The cases bound the
// tolerance: 28.0001 % against 28 %, and a 0.0001 % excess against 0 %, are both refused, while
// exact equality under rounding passes.
TEST(SamplingShareTest, EqualityWithinRoundingAcceptsAndAnyRealExcessRejects) {
    // Shares as the window cut computes them: outside cells / inside cells.
    EXPECT_TRUE(vlm::PassesShareTest(7.0 / 25.0, 28.0));     // 28 %
    EXPECT_TRUE(vlm::PassesShareTest(7.0 / 100.0, 7.0));     // 7 %
    EXPECT_FALSE(vlm::PassesShareTest(8.0 / 25.0, 28.0));    // 32 %
    EXPECT_FALSE(vlm::PassesShareTest(1.0 / 1000000.0, 0.0));
    EXPECT_FALSE(vlm::PassesShareTest(280001.0 / 1000000.0, 28.0));  // 28.0001 %
    EXPECT_TRUE(vlm::PassesShareTest(0.0, 0.0));
}

TEST_F(Sampling, UniformTilesRefuseATileBelowOneCellOrLargerThanTheLandscape) {
    const std::wstring path = AddAscii("land.asc", kTiles);
    // 9 m is below one 10 m cell, so the tile has no whole cell.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 9);
    auto sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(CountContaining(L"smaller than one cell"), 1u) << Dump();
    // The failed layer writes no id raster.
    EXPECT_GE(Find(L"Analysis failed for file: " + path, 4), 0) << Dump();
    EXPECT_FALSE(std::filesystem::exists(dir / "tiles00001"));

    // A tile larger than the landscape fails the layer: no "0 total" summary, no grid of -1.
    log->entries.clear();
    // With the largest whole tile being 0 tiles high, the layer fails before any summary is
    // logged.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 60);  // 6 cells: more than the 5 rows
    sets = Run(std::make_shared<vlm::CEngine_XUNI>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_GE(Find(L"The landscape (5 rows, 7 columns) is smaller than one tile of 6 by 6 cells: nothing can be "
                   L"sampled: " + path,
                   2),
              0)
        << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + path, 4), 0) << Dump();
    EXPECT_EQ(CountContaining(L"SUMMARY"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "tiles00001"));
}

// ---------------------------------------------------------------------------
// User points

// 7 x 7 cells of 10 m; a square kernel of 30 m gives windows of 3 x 3 cells.
const vlmgen::Grid kPoints = vlmgen::GridFromText(
    {"1122333", "1122.33", "4412233", "44#1222", "1111.44", "3322144", "3322111"}, 9999, 999, 10.0);

// Every test here starts with kPoints in the batch and square windows of 3 × 3 cells with no
// allowance for no-data.
class SamplingPoints : public Sampling {
protected:
    void SetUp() override {
        Sampling::SetUp();
        landPath = AddAscii("land.asc", kPoints);
        // Shape 0 with the square side, as the kPoints comment describes.
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, 0);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 30);
        model->set_Numeric(vlm::BORDER_PERCENT_PUPP, 0.0);
    }
    // A table needs the VPL_TABLE signature line; each point is written as [id : row : column].
    // Selecting the table also switches the grid source off.
    void Table(const std::string& text) {
        vlmtest::WriteFileBytes(dir / "points.vpl", text);
        model->set_Option(vlm::PUPP_USE_GRID, false);
        model->set_String(vlm::PUPP_TABLE_PATH, dir.wpath("points.vpl"));
    }
    std::wstring landPath;
};

TEST_F(SamplingPoints, TablePointsGiveWindowsEqualToTheirCutOuts) {
    // Ids 7 (row 0) and 5 (row 6) lie too close to the edge; 6 holds a no-data cell.
    Table("VPL_TABLE\n[4 : 1 : 1] [9 : 3 : 4] [6 : 3 : 2] [7 : 0 : 0] [2 : 5 : 5] [5 : 6 : 3]\n");
    auto sets = Run(std::make_shared<vlm::CEngine_PUPP>(model, &counter));
    // Sets keep the order of the table, not of the ids.
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"point_0004", "point_0009", "point_0002"})) << Dump();
    EXPECT_GE(Find(L"SUMMARY: 4 total number of windows, 3 valid windows processed, and 1 skipped.", 4), 0)
        << Dump();
    // Each cut-out starts one row and one column before its point: point (1, 1) gives (0, 0), (3,
    // 4) gives (2, 3), (5, 5) gives (4, 4).
    EXPECT_EQ(Values(sets[0]), CutOutValues(kPoints, 0, 0, 3));
    EXPECT_EQ(Values(sets[1]), CutOutValues(kPoints, 2, 3, 3));
    EXPECT_EQ(Values(sets[2]), CutOutValues(kPoints, 4, 4, 3));
    // Nine 0.01 ha cells.
    EXPECT_DOUBLE_EQ(std::stod(sets[0]->FormatResult(-1, -1, 10234)), 0.09);
    // No sample id raster for user points.
    EXPECT_FALSE(std::filesystem::exists(dir / "points00001"));
}

TEST_F(SamplingPoints, PointRasterCellsArePointsNamedByTheirValue) {
    // Every cell that is not '#' is a point whose value is its id, so two points can share id 5.
    const vlmgen::Grid grid =
        vlmgen::GridFromText({"5######", "#5#####", "#######", "####3##", "#######", "#####5#", "#######"}, 9999,
                             999, 10.0);
    // Not added to the batch: the point raster is not analysed as a landscape itself; it reaches
    // the engine only through PUPP_GRID_INFO.
    const std::wstring path = AddAscii("pointgrid.asc", grid, false);
    model->set_Option(vlm::PUPP_USE_GRID, true);
    model->set_String(vlm::PUPP_GRID_INFO, Line(path, grid));
    auto sets = Run(std::make_shared<vlm::CEngine_PUPP>(model, &counter));
    // The 5 at row 0 lies on the edge; the others in row-major order.
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"point_0005", "point_0003", "point_0005"})) << Dump();
    // The points at (1, 1), (3, 4) and (5, 5) lie where the table test put them, so the same
    // cut-outs apply.
    EXPECT_EQ(Values(sets[0]), CutOutValues(kPoints, 0, 0, 3));
    EXPECT_EQ(Values(sets[1]), CutOutValues(kPoints, 2, 3, 3));
    EXPECT_EQ(Values(sets[2]), CutOutValues(kPoints, 4, 4, 3));
}

// A point source that cannot be read fails the layer; one that holds no
// admissible point analyses nothing and says so.
TEST_F(SamplingPoints, BadPointSourcesAreReportedAndAnalyseNothing) {
    const std::wstring none =
        L"The input data provided does not contain any valid points. Please review and try again: " +
        dir.wpath("points.vpl");
    const std::wstring summary = L"SUMMARY: 0 total number of windows, 0 valid windows processed, and 0 skipped.";
    // `fails` tells a source that cannot be used, which fails the layer with no summary, from one
    // that is read but yields no usable point.
    struct Case {
        const char* name;
        std::function<void()> set;
        std::wstring line;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"missing table",
         [&] { model->set_String(vlm::PUPP_TABLE_PATH, dir.wpath("none.vpl")); },
         L"Point table file cannot be opened for loading: " + dir.wpath("none.vpl"), true},
        {"empty table", [&] { Table("VPL_TABLE\n"); },
         L"The point table cannot be read or holds no point: " + dir.wpath("points.vpl"), true},
        {"malformed table", [&] { Table("VPL_TABLE\n[1 : 2 ]\n"); },
         L"The point table cannot be read or holds no point: " + dir.wpath("points.vpl"), true},
        {"table without signature", [&] { Table("[1 : 2 : 2]\n"); }, L"Table files require signature: " + dir.wpath("points.vpl"), true},
        {"points outside", [&] { Table("VPL_TABLE\n[1 : -1 : 3] [2 : 3 : 6] [3 : 40 : 40]\n"); }, L"", false},
        {"bad grid line",
         [&] {
             model->set_Option(vlm::PUPP_USE_GRID, true);
             model->set_String(vlm::PUPP_GRID_INFO, L"garbage");
         },
         L"Invalid point grid specification: garbage", true},
        {"missing grid",
         [&] {
             model->set_Option(vlm::PUPP_USE_GRID, true);
             model->set_String(vlm::PUPP_GRID_INFO, Line(dir.wpath("nogrid.asc"), kPoints));
         },
         // Said once, by the driver, naming the file.
         L"File does not exist: " + dir.wpath("nogrid.asc"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->entries.clear();
        // Reset before each case so a grid source chosen by an earlier case does not carry over.
        // The missing-table case sets only the path and relies on this.
        model->set_Option(vlm::PUPP_USE_GRID, false);
        c.set();
        auto sets = Run(std::make_shared<vlm::CEngine_PUPP>(model, &counter));
        EXPECT_TRUE(sets.empty());
        // An empty line means the case has no specific error to look for.
        if (!c.line.empty()) {
            EXPECT_GE(Find(c.line, 2), 0) << Dump();
        }
        // Both indices are -1 when the message is absent, which the checks below rely on.
        const int32_t a = Find(none, 2), b = Find(summary, 4);
        if (c.fails) {
            EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0) << Dump();
            EXPECT_TRUE(a < 0 && b < 0) << Dump();
        } else {
            // Every point off the landscape: the summary, then the layer fails.
            EXPECT_TRUE(a >= 0 && a < b) << Dump();
            EXPECT_GT(Find(L"Analysis failed for file: " + landPath, 4), b) << Dump();
        }
    }
}

// A point table that breaks down on its third point: the error names the point
// and fails the layer; the points before it are not analysed as if complete.
class BreakingTable : public vlm::IPointTable {
public:
    int32_t get_IdxBegin() const override { return 0; }
    int32_t get_Count() const override { return 4; }
    int32_t Load(const std::wstring&) override { return vlm::vlmSuccess; }
    int32_t Save(const std::wstring&) override { return vlm::vlmFailure; }
    vlm::PointRecord get_Point(int32_t idx) const override {
        if (idx == 2) throw std::runtime_error("record damaged");
        return {idx + 1, 2, 2};
    }
};

TEST_F(SamplingPoints, AnErrorWhileGatheringPointsNamesThePointAndFailsTheLayer) {
    auto layer = vlmgen::MakeClassLayer(kPoints);
    auto stencil = vlm::MakeSamplingStencil(0, vlm::ksSquare, 1, 1);
    // Built directly rather than through an engine, so only the gathering of points is exercised.
    // The table object is passed in and used in place of a loaded file.
    vlm::CLayerPartitioner_PUPP partitioner(layer, stencil, false, L"", L"pts.vpl", 0.0,
                                            std::make_shared<BreakingTable>());
    EXPECT_TRUE(partitioner.get_GatherFailed());
    // The points read before the failure are not kept: the count is zero.
    EXPECT_EQ(partitioner.GetCount(), 0);
    EXPECT_GE(Find(L"Error while gathering sample point 3 of the point table pts.vpl: record damaged", 2), 0) << Dump();
    // The gathering error is reported instead of the message for a table with no valid points.
    EXPECT_EQ(CountContaining(L"does not contain any valid points"), 0u);
}

TEST_F(SamplingPoints, KernelsWithoutStencilFailTheDataset) {
    Table("VPL_TABLE\n[4 : 1 : 1]\n");
    // Shape 2 is the hexagon, for which no stencil is made, so the dataset fails before any window
    // is cut.
    model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, 2);
    auto sets = Run(std::make_shared<vlm::CEngine_PUPP>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(CountContaining(L"Hexagon kernels are not supported"), 1u) << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0);

    log->entries.clear();
    model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, 0);
    // 19 m gives, by the logged message, a kernel below one 10 m cell.
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 19);  // 9 / 10: below one cell
    sets = Run(std::make_shared<vlm::CEngine_PUPP>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(CountContaining(L"The kernel is smaller than one cell"), 1u) << Dump();
}

// ---------------------------------------------------------------------------
// Random points

// 9 x 9 cells of 10 m, every cell a class.
const vlmgen::Grid kRandom = vlmgen::GridFromText({"112233112", "122331122", "223311223", "233112233", "331122331",
                                                   "311223311", "112233112", "122331122", "223311223"},
                                                  9999, 999, 10.0);

// Sample number -> (row, column) from a sample id grid.
std::map<int32_t, std::pair<int32_t, int32_t>> Centres(const std::vector<std::vector<int32_t>>& grid) {
    std::map<int32_t, std::pair<int32_t, int32_t>> centres;
    for (size_t r = 0; r < grid.size(); ++r)
        for (size_t c = 0; c < grid[r].size(); ++c)
            if (grid[r][c] != -1) centres[grid[r][c]] = {static_cast<int32_t>(r), static_cast<int32_t>(c)};
    return centres;
}

TEST_F(Sampling, RandomWindowsWithoutOverlapAreClearOfEachOtherAndMatchTheirCutOuts) {
    AddAscii("land.asc", kRandom);
    model->set_NumericInt(vlm::KERNEL_SHAPE_RNOV, 0);
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RNOV, 30);
    model->set_Numeric(vlm::SAMPLE_COUNT_RNOV, 4);
    // The seed fixes the random draws, so the centres, and thus the cut-outs compared below, are
    // the same on every run.
    auto sets = Run(std::make_shared<vlm::CEngine_RNOV>(model, &counter, 12345u));
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"point_0001", "point_0002", "point_0003", "point_0004"}))
        << Dump();
    EXPECT_GE(Find(L"4 points analyzed.", 4), 0) << Dump();
    // Random sampling writes its sample id raster into the temporary folder as points00001.
    EXPECT_GE(Find(L"Sample ID file saved as: " + dir.wpath("points00001"), 4), 0) << Dump();
    const auto grid = ReadGrid(dir / "points00001");
    ASSERT_EQ(grid.size(), 9u);
    const auto centres = Centres(grid);
    ASSERT_EQ(centres.size(), 4u);
    for (const auto& [n, rc] : centres) {
        // With 3 × 3 windows a centre must be at least one cell from every edge: rows and columns
        // 1 to 7 of the 9.
        EXPECT_TRUE(rc.first >= 1 && rc.first <= 7 && rc.second >= 1 && rc.second <= 7);
        for (const auto& [m, other] : centres)
            if (m != n) {
                // Two distinct centres may not both lie within one cell of each other in row and
                // in column.
                EXPECT_FALSE(std::abs(rc.first - other.first) < 2 && std::abs(rc.second - other.second) < 2);
            }
        // Sets follow their numbers, point_0001 first, so sample n is set n - 1. Its cut-out
        // starts one cell up and left of the centre.
        EXPECT_EQ(Values(sets[static_cast<size_t>(n - 1)]), CutOutValues(kRandom, rc.first - 1, rc.second - 1, 3))
            << n;
    }
}

// Admissible centres lie in data row 1; the no-data cells of row 1 leave two
// centres at the given columns. Each window holds one no-data cell: 1/9 of its
// cells (square) or 1/5 (round), within the allowance of 20 %. Square windows
// of side 2r + 1 = 3 share cells unless their centres are 3 apart; round
// windows of radius 1 unless more than 2 apart.
TEST_F(Sampling, WindowsWithoutOverlapNeedCentresFurtherApartThanTwoRadii) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::pair<int32_t, int32_t>> centres;  // both candidates
        size_t samples;
    };
    const std::vector<Case> cases = {
        {"2r apart: they share a column", {"12121", "21#12", "12121"}, {{1, 1}, {1, 3}}, 1},
        {"2r + 1 apart: clear", {"121212", "21##12", "121212"}, {{1, 1}, {1, 4}}, 2},
    };
    // Two samples are asked for. When only one fits, the draw ends at its attempt limit and says
    // so.
    model->set_Numeric(vlm::SAMPLE_COUNT_RNOV, 2);
    model->set_Numeric(vlm::BORDER_PERCENT_RNOV, 20);
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RNOV, 30);
    model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RNOV, 10);
    int file = 0;
    for (const auto& c : cases)
        for (int32_t shape : {vlm::ksSquare, vlm::ksCircle}) {
            SCOPED_TRACE(std::string(c.name) + (shape == vlm::ksSquare ? " square" : " round"));
            log->entries.clear();
            // Each pass analyses only its own grid, written in its own folder so its id raster is
            // points00001 there.
            model->get_InputBatch()->Clear();
            const std::string folder = "case" + std::to_string(file++);
            std::filesystem::create_directory(dir / folder);
            AddAscii(folder + "/land.asc", vlmgen::GridFromText(c.rows, 9999, 999, 10.0));
            model->set_NumericInt(vlm::KERNEL_SHAPE_RNOV, shape);
            // A fixed seed makes each pass repeatable.
            auto sets = Run(std::make_shared<vlm::CEngine_RNOV>(model, &counter, 77u));
            EXPECT_EQ(sets.size(), c.samples) << Dump();
            EXPECT_EQ(CountContaining(L"Maximum number of point generation attempts"), c.samples == 2 ? 0u : 1u)
                << Dump();
            const auto centres = Centres(ReadGrid(dir / folder / "points00001"));
            ASSERT_EQ(centres.size(), c.samples);
            for (const auto& [n, rc] : centres)
                EXPECT_NE(std::find(c.centres.begin(), c.centres.end(), rc), c.centres.end());
        }
}

TEST_F(Sampling, RandomWindowsRepeatWithTheSameSeed) {
    AddAscii("land.asc", kRandom);
    model->set_NumericInt(vlm::KERNEL_SHAPE_RWOV, 1);
    // 15 m over 10 m cells; the existing note gives the radius in whole cells.
    model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RWOV, 15);  // 1.5 cells: radius 1
    model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 6);
    // Both runs share the model, the seed and the fixture's counter.
    auto first = Run(std::make_shared<vlm::CEngine_RWOV>(model, &counter, 99u));
    auto second = Run(std::make_shared<vlm::CEngine_RWOV>(model, &counter, 99u));
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(second.size(), 6u);
    EXPECT_EQ(CountContaining(L"6 points analysed."), 2u) << Dump();
    // The second raster goes to the next free name, and the same seed yields the same cells.
    EXPECT_EQ(ReadGrid(dir / "points00001"), ReadGrid(dir / "points00002"));
    // The shared counter numbers the second run 2.
    EXPECT_EQ(second[0]->GetRunNumber(), 2);
}

TEST_F(Sampling, RandomSamplingEndsAtTheDrawLimitOrWhenNothingFits) {
    // Every 3 x 3 window holds a no-data cell: with border percent 0 nothing is accepted.
    AddAscii("land.asc", vlmgen::GridFromText({"11111", "1#1#1", "11111", "1#1#1", "11111"}, 9999, 999, 10.0));
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 30);
    model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 2);
    auto sets = Run(std::make_shared<vlm::CEngine_RWOV>(model, &counter, 5u));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(CountContaining(L"Maximum number of point generation attempts reached [100];"), 1u) << Dump();
    EXPECT_GE(Find(L"0 points analysed.", 4), 0);
    EXPECT_GE(Find(L"Analysis failed for file: " + dir.wpath("land.asc"), 4), 0) << Dump();
    // Even with no sample accepted, the id raster is written, every cell -1.
    auto grid = ReadGrid(dir / "points00001");
    ASSERT_EQ(grid.size(), 5u);
    for (const auto& row : grid) EXPECT_EQ(row, std::vector<int32_t>(5, -1));

    // A landscape narrower than one window fails the layer: no draw, no end line, no grid.
    log->entries.clear();
    // Only the narrow grid is analysed in this second run.
    model->get_InputBatch()->Clear();
    // 3 rows and 2 columns cannot hold a 3 × 3 window; the check fails the layer before any draw.
    const std::wstring narrow = AddAscii("narrow.asc", vlmgen::GridFromText({"11", "11", "11"}, 9999, 999, 10.0));
    sets = Run(std::make_shared<vlm::CEngine_RWOV>(model, &counter, 5u));
    EXPECT_TRUE(sets.empty());
    EXPECT_GE(Find(L"The landscape (3 rows, 2 columns) is smaller than one sample window of 3 by 3 cells: nothing "
                   L"can be sampled: " + narrow,
                   2),
              0)
        << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + narrow, 4), 0) << Dump();
    EXPECT_EQ(CountContaining(L"points analysed"), 0u);
    // The first run took points00001, so a raster from this run would have been points00002.
    EXPECT_FALSE(std::filesystem::exists(dir / "points00002"));
}

TEST_F(Sampling, RandomWindowsOnBackgroundAreCountedAsWithoutLandscape) {
    // Only windows centred in column 1 reach the one class cell.
    AddAscii("land.asc", vlmgen::GridFromText({"1......", ".......", "......."}, 9999, 999, 10.0));
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 30);
    model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 30);
    auto sets = Run(std::make_shared<vlm::CEngine_RWOV>(model, &counter, 3u));
    // Some draws must land in windows without landscape and some in the one with it.
    ASSERT_LT(sets.size(), 30u);
    ASSERT_GT(sets.size(), 0u);
    // All nine cells count toward the area, background included: 9 × 0.01 ha.
    for (const auto& s : sets) EXPECT_DOUBLE_EQ(std::stod(s->FormatResult(-1, -1, 10234)), 0.09);  // background inside counts
    // The draw total counts all 30, including the windows that gave no set.
    const int32_t a = Find(L"30 points analysed.", 4);
    const int32_t b = Find(L"Sample ID file saved as: " + dir.wpath("points00001"), 4);
    // The no-landscape count is the 30 drawn minus the sets returned.
    const int32_t c = Find(vlm::wfmt(L"%d samples contained no landscape, please review the file content and the "
                                     L"border allowance.",
                                     static_cast<int32_t>(30 - sets.size())),
                           4);
    // The grid takes its name once the run is known to end well.
    EXPECT_TRUE(a >= 0 && a < c && Find(L"Run 1 ended.") < b) << Dump();
}

// ---------------------------------------------------------------------------
// Stencil of the sampling windows

TEST(SamplingStencil, KernelsWithoutGridGiveNoStencil) {
    // The last argument is 1 in every call; only shape and size vary.
    auto circle = vlm::MakeSamplingStencil(0, vlm::ksCircle, 2, 1);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->get_Height(), 7);
    EXPECT_EQ(vlm::MakeSamplingStencil(1, vlm::ksSquare, 4, 1)->get_Height(), 6);
    // Hexagons, an unknown shape code (7) and a size of 0 all give a null stencil.
    EXPECT_FALSE(vlm::MakeSamplingStencil(0, vlm::ksHexagon, 3, 1));
    EXPECT_FALSE(vlm::MakeSamplingStencil(0, 7, 3, 1));
    EXPECT_FALSE(vlm::MakeSamplingStencil(0, vlm::ksSquare, 0, 1));
}

// ---------------------------------------------------------------------------
// Areas of interest and user tiles

namespace aoi {

// Records visited cells in visiting order, so two visits can be compared as vectors.
struct CellList : vlm::CCell_Visitor {
    void Visit(int32_t row, int32_t col) override { cells.emplace_back(row, col); }
    std::vector<std::pair<int32_t, int32_t>> cells;
};

TEST(AreasOfInterest, ZonesAreEightConnectedPiecesOfOneValueGroupedById) {
    // Store coordinates are data coordinates + 1 (frame).
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"77#3", "###3", "7#1#", "7##1"}, 9999, 999, 1.0));
    auto group = vlm::CreateAOIScanner()->Scan(layer);
    ASSERT_EQ(group->idx_end(), 4);
    std::vector<int32_t> ids;
    for (int32_t i = group->idx_bgn(); i < group->idx_end(); ++i) ids.push_back(group->GetPatch(i)->GetId());
    // Patches are indexed from 0 in scan order, and a zone's id is its cell value.
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 3, 7, 1}));  // row-major order of their first cells
    const auto& map = group->GetPatchMap();
    // Three distinct values; the map keeps each value's patches in scan order.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(7).size(), 2u);
    EXPECT_EQ(map.at(7)[0], group->GetPatch(0));
    EXPECT_EQ(map.at(7)[1], group->GetPatch(2));
    using Cells = std::vector<std::pair<int32_t, int32_t>>;
    const std::vector<Cells> expected = {{{1, 1}, {1, 2}}, {{1, 4}, {2, 4}}, {{3, 1}, {4, 1}}, {{3, 3}, {4, 4}}};
    // Cells are listed row-major within a zone, in store coordinates. A second visit must give the
    // same cells, so visiting can be repeated.
    for (int32_t i = 0; i < 4; ++i) {
        CellList first, again;
        group->GetPatch(i)->VisitCells(first);
        group->GetPatch(i)->VisitCells(again);
        EXPECT_EQ(first.cells, expected[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(again.cells, first.cells);
    }
    // One 8-byte record per zone cell, then the file goes with the group.
    auto* concrete = dynamic_cast<vlm::CAOI_Group*>(group.get());
    ASSERT_TRUE(concrete);
    const std::filesystem::path buffer = concrete->get_BufferPath();
    EXPECT_EQ(buffer.filename(), "~vlm_tmp_1A");
    // Four zones of two cells give eight cells.
    EXPECT_EQ(std::filesystem::file_size(buffer), 8u * 8u);
    // Indexing past idx_end throws rather than returning an empty patch.
    EXPECT_THROW(group->GetPatch(4), std::out_of_range);
    // Dropping the last reference to the group removes its buffer file and the folder holding it.
    group.reset();
    EXPECT_FALSE(std::filesystem::exists(buffer));
    EXPECT_FALSE(std::filesystem::exists(buffer.parent_path()));

    // A layer of nothing but '#' gives no zone and an empty map.
    auto none = vlm::CreateAOIScanner()->Scan(
        vlmgen::MakeClassLayer(vlmgen::GridFromText({"##", "##"}, 9999, 999, 1.0)));
    EXPECT_EQ(none->idx_end(), 0);
    EXPECT_TRUE(none->GetPatchMap().empty());
}

TEST(AreasOfInterest, MaskMarksTheVisitedCellsWithinTheMapOnly) {
    // The map is built with 3 and 2; Visit takes (row, column), while Test is called with the two
    // swapped.
    vlm::CCheckMap map(3, 2);
    CAOI_Mask mask(&map);
    mask.Visit(1, 2);
    // A visit outside the map changes nothing; only one cell ends up set.
    mask.Visit(5, 5);  // outside: ignored
    EXPECT_TRUE(map.Test(2, 1));
    EXPECT_EQ(map.CountSet(), 1);
}

}  // namespace aoi

// 4 x 4 landscape of 10 m cells and its tile raster (c = 12).
const vlmgen::Grid kUserLand = vlmgen::GridFromText({"1122", "1.22", "33..", "3.#."}, 9999, 999, 10.0);
const vlmgen::Grid kUserTiles = vlmgen::GridFromText({"3311", "3311", "1c55", "1c55"}, 9999, 999, 10.0);

// The landscape with every cell outside the tile turned into no-data.
vlmgen::Grid TileOnly(int32_t id) {
    vlmgen::Grid g = kUserLand;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c)
            if (kUserTiles.at(r, c) != id) g.at(r, c) = g.nodata_value;
    return g;
}

// The landscape is always in the batch; each test supplies its own tile raster through Tiles.
class SamplingUserTiles : public Sampling {
protected:
    void SetUp() override {
        Sampling::SetUp();
        landPath = AddAscii("land.asc", kUserLand);
    }
    void Tiles(const vlmgen::Grid& tiles) {
        // Written but not added to the batch, so the tile raster is never analysed as a landscape
        // itself.
        const std::wstring path = AddAscii("tiles.asc", tiles, false);
        model->set_String(vlm::XUPT_GRID_INFO, Line(path, tiles));
    }
    // The whole grid is taken as an n × n cut-out of its row count, which fits the square
    // kUserLand.
    std::map<int32_t, std::wstring> WholeValues(const vlmgen::Grid& g) { return CutOutValues(g, 0, 0, g.rows); }
    std::wstring landPath;
};

TEST_F(SamplingUserTiles, EveryTileIdIsAnalysedAsAMaskedLandscapeInAscendingOrder) {
    Tiles(kUserTiles);
    auto sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    // Names join the landscape path, a backslash and the id padded to four digits, in ascending id
    // order: 1, 3, 12.
    ASSERT_EQ(Names(sets), (std::vector<std::string>{vlm::ToUtf8(landPath) + "\\0001", vlm::ToUtf8(landPath) + "\\0003",
                                                     vlm::ToUtf8(landPath) + "\\0012"}))
        << Dump();
    // Tile 5 covers background and no-data only.
    EXPECT_GE(Find(L"1 user provided tiles did not contain an identifiable landwscape and were skipped", 2), 0)
        << Dump();
    EXPECT_EQ(CountContaining(L"Analysis failed"), 0u);
    // Tile 3 has three class cells and one background cell; all four count, giving 0.04 ha.
    EXPECT_DOUBLE_EQ(std::stod(sets[1]->FormatResult(-1, -1, 10234)), 0.04);
    EXPECT_EQ(Values(sets[0]), WholeValues(TileOnly(1)));  // two separate pieces, one tile
    EXPECT_EQ(Values(sets[1]), WholeValues(TileOnly(3)));
    EXPECT_EQ(Values(sets[2]), WholeValues(TileOnly(12)));
    EXPECT_EQ(sets[0]->FormatResult(-1, -1, kLID), sets[0]->GetName());
    // Running per tile leaves the batch layer's external name as the landscape path.
    EXPECT_EQ(model->get_InputBatch()->get_Layer(0)->get_NameExternal(), landPath);
    // Ids with more than four digits are kept whole.
    EXPECT_EQ(vlm::CEngine_XUPT::MakeTileName(L"land.tif", 12345), L"land.tif\\12345");
}

// A tile raster that is not the landscape's grid, smaller included, fails the
// layer with both sizes named; nothing is analysed.
TEST_F(SamplingUserTiles, ATileRasterOfAnotherGridFailsTheLayer) {
    struct Case {
        const char* name;
        vlmgen::Grid tiles;
        std::wstring line;
    };
    // Same rows, columns and ids as kUserTiles, but with 20 m cells.
    const vlmgen::Grid coarse = vlmgen::GridFromText({"3311", "3311", "1c55", "1c55"}, 9999, 999, 20.0);
    const std::vector<Case> cases = {
        {"smaller", vlmgen::GridFromText({"33", "33"}, 9999, 999, 10.0),
         L"The user tile layer (2 rows, 2 columns) does not match the landscape (4 rows, 4 columns): "},
        {"more rows", vlmgen::GridFromText({"3311", "3311", "1c55", "1c55", "1111"}, 9999, 999, 10.0),
         L"The user tile layer (5 rows, 4 columns) does not match the landscape (4 rows, 4 columns): "},
        {"fewer columns", vlmgen::GridFromText({"331", "331", "1c5", "1c5"}, 9999, 999, 10.0),
         L"The user tile layer (4 rows, 3 columns) does not match the landscape (4 rows, 4 columns): "},
        {"other cells", coarse,
         L"The user tile layer (4 rows, 4 columns of 20, lower left corner -1, -1) does not lie on the landscape (4 "
         L"rows, 4 columns of 10, lower left corner -1, -1): "},
    };
    // Each case replaces the tile raster file and the grid info line, with the log cleared first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->entries.clear();
        Tiles(c.tiles);
        auto sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
        EXPECT_TRUE(sets.empty());
        // The message ends with the tile grid line as given in XUPT_GRID_INFO.
        EXPECT_GE(Find(c.line + model->get_String(vlm::XUPT_GRID_INFO), 2), 0) << Dump();
        EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0) << Dump();
    }
}

// GeoTIFF rasters carry their cells and corner: a tile raster of the
// landscape's grid is used, one of the same size with other cells is refused.
TEST_F(Sampling, UserTilesOnGeoTiffMustLieOnTheLandscapesGrid) {
    vlmgen::Grid land = kUserLand;
    ASSERT_TRUE(vlmgen::WriteGeoTiff(land, vlm::ToUtf8(dir.wpath("land.tif"))));
    // The GeoTIFF line gives rows, columns and cell size as x. The sizes, cells and corners quoted
    // in the messages below are the ones the files themselves carry.
    const auto line = [&](const std::string& file) {
        return vlm::wfmt(L"%s, x, 999, x, x, 1, x, IDF_GeoTIFF", dir.wpath(file));
    };
    model->get_InputBatch()->Add(
        session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line("land.tif"), false)));
    vlmgen::Grid tiles = kUserTiles;
    ASSERT_TRUE(vlmgen::WriteGeoTiff(tiles, vlm::ToUtf8(dir.wpath("tiles.tif"))));
    // Changed after tiles.tif is written, so coarse.tif has the same rows, columns and ids but 20
    // m cells.
    tiles.cell_size = 20.0;
    ASSERT_TRUE(vlmgen::WriteGeoTiff(tiles, vlm::ToUtf8(dir.wpath("coarse.tif"))));

    model->set_String(vlm::XUPT_GRID_INFO, line("tiles.tif"));
    auto sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    // Tiles 1, 3 and 12 give sets, as with the ASCII rasters; tile 5 holds no landscape.
    EXPECT_EQ(sets.size(), 3u) << Dump();
    EXPECT_EQ(CountContaining(L"Analysis failed"), 0u) << Dump();

    log->entries.clear();
    model->set_String(vlm::XUPT_GRID_INFO, line("coarse.tif"));
    sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_GE(Find(L"The user tile layer (4 rows, 4 columns of 20, lower left corner 0, 0) does not lie on the "
                   L"landscape (4 rows, 4 columns of 10, lower left corner 0, 0): " + line("coarse.tif"),
                   2),
              0)
        << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + dir.wpath("land.tif"), 4), 0) << Dump();
}

TEST_F(SamplingUserTiles, BadTileRastersAreReportedCleanly) {
    // A line the batch liner cannot parse fails the layer with the line quoted.
    model->set_String(vlm::XUPT_GRID_INFO, L"garbage");
    auto sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_GE(Find(L"Invalid tile grid specification: garbage", 2), 0) << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0) << Dump();

    log->entries.clear();
    const std::wstring missing = Line(dir.wpath("none.asc"), kUserTiles);
    model->set_String(vlm::XUPT_GRID_INFO, missing);
    sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    EXPECT_TRUE(sets.empty());
    // Said once, by the driver, naming the file.
    EXPECT_GE(Find(L"File does not exist: " + dir.wpath("none.asc"), 2), 0) << Dump();
    // The engine adds no second message of its own for the missing file.
    EXPECT_LT(Find(L"Cannot load user tile layer: " + missing, 2), 0) << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0) << Dump();

    // No tile at all: nothing analysed, no skipped line; the layer gave no result and fails.
    log->entries.clear();
    // With no tile id at all, no tile is counted as skipped; the layer fails with a message of its
    // own.
    Tiles(vlmgen::GridFromText({"####", "####", "####", "####"}, 9999, 999, 10.0));
    sets = Run(std::make_shared<vlm::CEngine_XUPT>(model, &counter));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(CountContaining(L"skipped"), 0u) << Dump();
    EXPECT_GE(Find(L"The user tile layer holds no tile: " + model->get_String(vlm::XUPT_GRID_INFO), 2), 0) << Dump();
    EXPECT_GE(Find(L"Analysis failed for file: " + landPath, 4), 0) << Dump();
}


// ---------------------------------------------------------------------------
// Windows without overlap: no cell in two windows, over many seeds

// The clearance rule written out plainly: a scan over every accepted centre.
bool ClearByScan(const std::vector<vlm::SamplePoint>& samples, int32_t shape, int32_t r, int32_t row, int32_t col) {
    for (const auto& s : samples) {
        const int64_t dr = std::abs(s.m_Row - row), dc = std::abs(s.m_Col - col);
        if (shape == vlm::ksSquare && dr <= 2 * r && dc <= 2 * r) return false;
        if (shape == vlm::ksCircle && dr * dr + dc * dc <= 4 * r * r) return false;
    }
    return true;
}

TEST(SamplingNoOverlap, NoCellLiesInTwoWindowsAndTheCentreGridDecidesAsTheScan) {
    // One random grid is used for every shape, radius and seed below: 2 × 3 × 40 = 240 draws in
    // all.
    const vlmgen::Grid grid = vlmgen::RandomGrid(41, 37, 4, 11, 0.0, 0.05);
    auto layer = vlmgen::MakeClassLayer(grid);
    int32_t samples_seen = 0;
    for (int32_t shape : {vlm::ksSquare, vlm::ksCircle})
        for (int32_t r : {1, 2, 3})
            for (uint32_t seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE(testing::Message() << "shape " << shape << " r " << r << " seed " << seed);
                auto stencil = vlm::MakeSamplingStencil(0, shape, r, 1);
                ASSERT_TRUE(stencil);
                // Seeding before each partitioner ties its draws to the seed.
                vlm::SeedRandomGenerator(seed);
                vlm::CLayerPartitioner_RAND partitioner(layer, stencil, 400, 30.0, false);
                // DrawNext is called until it reports no further sample.
                while (partitioner.DrawNext()) {
                }
                const auto& samples = partitioner.get_Samples();
                // At least two samples per draw, so the overlap check has pairs to test.
                ASSERT_GT(samples.size(), 1u);
                samples_seen += static_cast<int32_t>(samples.size());
                // Every inside cell of every window, counted on the store.
                const int32_t cols = layer->get_StoreColCount();
                // One counter per store cell. Sample centres are in store coordinates, as
                // IsClearOfOthers is queried below.
                std::vector<int32_t> owners(static_cast<size_t>(layer->get_StoreRowCount() * cols), 0);
                // The offset uses the height for columns too, which fits square stencils centred
                // on the sample.
                const int32_t half = stencil->get_Height() / 2;
                for (const auto& s : samples)
                    for (int32_t i = 0; i < stencil->get_Height(); ++i)
                        for (int32_t j = 0; j < stencil->get_Width(); ++j)
                            if (stencil->get_Kind(i, j) == vlm::CStencil::STENCIL_INSIDE) {
                                const size_t cell =
                                    static_cast<size_t>((s.m_Row - half + i) * cols + s.m_Col - half + j);
                                // A second window marking the same inside cell fails at once,
                                // naming the sample.
                                ASSERT_EQ(++owners[cell], 1) << "sample " << s.m_Id;
                            }
                // The grid of accepted centres answers as the plain scan, everywhere.
                for (int32_t row = 0; row < layer->get_StoreRowCount(); ++row)
                    for (int32_t col = 0; col < layer->get_StoreColCount(); ++col)
                        ASSERT_EQ(partitioner.IsClearOfOthers(row, col), ClearByScan(samples, shape, r, row, col))
                            << row << ", " << col;
            }
    // Over the 240 draws, so the overlap check covers many samples.
    EXPECT_GT(samples_seen, 2000);
}

// ---------------------------------------------------------------------------
// Threads: the same outputs at one thread and at several; cancel mid-run

using vlmtest::ThreadCount;

// Every value of every result set, in order, as text.
std::string DumpSets(const Sets& sets) {
    // Name and run number, then one line per class, row and metric. Comparing two dumps compares
    // every value in the order the keys give.
    std::string out;
    for (const auto& s : sets) {
        out += vlm::ToUtf8(s->GetName()) + " run " + std::to_string(s->GetRunNumber()) + "\n";
        for (int32_t cls : s->GetClassKeys())
            for (int32_t row : s->GetRowKeys(cls))
                for (int32_t id : s->GetRecord(cls, row))
                    out += std::to_string(cls) + " " + std::to_string(row) + " " + std::to_string(id) + " " +
                           vlm::ToUtf8(s->FormatResult(cls, row, id)) + "\n";
    }
    return out;
}

class SamplingThreads : public Sampling {
protected:
    // What a run produced: its result sets, its log, and any id raster, all as text.
    struct Outcome {
        std::string sets;
        std::string log;
        std::string idGrid;
    };
    // Runs the engine made by make in a fresh folder holding the landscape and
    // the user's tile raster and point table; the folder's path is taken out of the log.
    Outcome RunIn(const std::string& folder, const std::function<std::shared_ptr<vlm::IVLM_Engine>()>& make) {
        std::filesystem::create_directory(dir / folder);
        // The previous run's landscape is removed, so each run analyses only its own folder's
        // files.
        model->get_InputBatch()->Clear();
        AddAscii(folder + "/land.asc", land);
        const std::wstring tiles = AddAscii(folder + "/tiles.asc", tileRaster, false);
        model->set_String(vlm::XUPT_GRID_INFO, Line(tiles, tileRaster));
        vlmtest::WriteFileBytes(dir / folder / "points.vpl", pointTable);
        model->set_String(vlm::PUPP_TABLE_PATH, dir.wpath(folder + "/points.vpl"));
        log->entries.clear();
        // Reset so every run is run 1. The engine test counts sets by the " run 1" in each header.
        counter = 0;
        engine = make();
        Outcome o;
        // Runs in different folders quote different paths. Each occurrence is replaced by <dir> so
        // outcomes can be compared as whole strings.
        const std::string where = vlm::ToUtf8(dir.wpath(folder));
        const auto local = [&where](std::string text) {
            for (size_t at; (at = text.find(where)) != std::string::npos;) text.replace(at, where.size(), "<dir>");
            return text;
        };
        o.sets = local(DumpSets(engine->RunGuarded()));
        for (const auto& e : log->entries) o.log += std::to_string(e.first) + " " + local(vlm::ToUtf8(e.second)) + "\n";
        // Each id raster present in the folder is appended, tile raster first.
        for (const char* name : {"tiles00001", "points00001"})
            if (std::filesystem::exists(dir / folder / name)) o.idGrid += vlmtest::ReadFileBytes(dir / folder / name);
        return o;
    }

    void SetUp() override {
        Sampling::SetUp();
        vlmgen::GenParams p;
        p.rows = 90;
        p.cols = 84;
        p.classes = 5;
        p.seed = 7;
        p.feature = 6.0;
        p.background_share = 0.05;
        p.nodata_share = 0.03;
        p.cell_size = 10.0;
        land = vlmgen::GenerateLandscape(p);
        // Tile raster: 7 ids in bands and blocks over the landscape's grid.
        tileRaster = land;
        for (int32_t r = 0; r < land.rows; ++r)
            for (int32_t c = 0; c < land.cols; ++c) tileRaster.at(r, c) = 1 + (r / 20 + 2 * (c / 30)) % 7;
        pointTable = "VPL_TABLE\n";
        // 150 points with ids 1000 to 1149. Row (i × 37) % 90 and column (i × 53) % 84 keep each
        // on the grid; i = 3 gives id 1003 at (21, 75).
        for (int32_t i = 0; i < 150; ++i)
            pointTable += "[" + std::to_string(1000 + i) + " : " + std::to_string((i * 37) % 90) + " : " +
                          std::to_string((i * 53) % 84) + "] ";
        pointTable += "\n";
        // Further metrics, so more values per set are compared across thread counts.
        for (int32_t id : {10101, 10102, 10110, 10119, 10136, 10107}) model->set_MetricSelected(id, true);
        for (int32_t id : {10009, 10005, 10014}) model->set_MetricSelected(id, true);
        // 60 m tiles over 10 m cells are 6 cells wide: 15 × 14 tiles over the 90 × 84 grid, of
        // which at least 60 must yield sets.
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 60);
        model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 10.0);
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksCircle);
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_PUPP, 40);
        model->set_Numeric(vlm::BORDER_PERCENT_PUPP, 20.0);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 70);
        model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 120);
        model->set_Numeric(vlm::BORDER_PERCENT_RWOV, 15.0);
        model->set_NumericInt(vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle);
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RNOV, 30);
        model->set_Numeric(vlm::SAMPLE_COUNT_RNOV, 60);
        model->set_Numeric(vlm::BORDER_PERCENT_RNOV, 15.0);
    }

    vlmgen::Grid land, tileRaster;
    std::string pointTable;
};

TEST_F(SamplingThreads, EveryEngineGivesTheSameOutputsAtOneAndAtSeveralThreads) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<vlm::IVLM_Engine>()> make;
        size_t least;  // result sets expected at least
    };
    // The two random engines get the same seed at both thread counts, so their draws can match.
    const std::vector<Case> cases = {
        {"user tiles", [&] { return std::make_shared<vlm::CEngine_XUPT>(model, &counter); }, 6},
        {"uniform tiles", [&] { return std::make_shared<vlm::CEngine_XUNI>(model, &counter); }, 60},
        {"user points", [&] { return std::make_shared<vlm::CEngine_PUPP>(model, &counter); }, 40},
        {"random points", [&] { return std::make_shared<vlm::CEngine_RWOV>(model, &counter, 4242u); }, 100},
        {"random points without overlap", [&] { return std::make_shared<vlm::CEngine_RNOV>(model, &counter, 4242u); },
         10},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome one, several;
        {
            ThreadCount threads("1");
            // Each thread count runs in a folder of its own, so neither run finds the other's id
            // raster names taken.
            one = RunIn("t" + std::to_string(folder++), c.make);
        }
        {
            ThreadCount threads("5");
            several = RunIn("t" + std::to_string(folder++), c.make);
        }
        size_t count = 0;
        // Advancing `at` past each match keeps the search moving and ends the loop.
        for (size_t at = 0; (at = one.sets.find(" run 1\n", at)) != std::string::npos; ++at) ++count;
        EXPECT_GE(count, c.least);
        // A plain comparison keeps a mismatch from printing both dumps.
        EXPECT_TRUE(one.sets == several.sets);  // (too long to print)
        EXPECT_EQ(one.log, several.log);
        EXPECT_EQ(one.idGrid, several.idGrid);
        // No run may fail a layer, or the matching logs would prove little.
        EXPECT_EQ(one.log.find("Analysis failed"), std::string::npos) << one.log;
    }
}

// A cancel request while samples are analysed on several threads stops the
// run: no further sample starts, the samples done keep their result sets in
// order, no summary and no id raster follow. The progress never goes back.
TEST_F(SamplingThreads, ACancelDuringAParallelRunStopsItAndKeepsTheSamplesDone) {
    ThreadCount threads("4");
    vlmgen::GenParams p;
    p.rows = 1500;
    p.cols = 1500;
    p.cell_size = 10.0;
    model->get_InputBatch()->Clear();
    AddAscii("big.asc", vlmgen::GenerateLandscape(p));
    // 50 m over 10 m cells: 5-cell tiles, 300 × 300 of them.
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 50);  // 300 x 300 tiles
    auto xuni = std::make_shared<vlm::CEngine_XUNI>(model, &counter);
    auto progress = xuni->GetProgressReporter();
    Sets sets;
    // The run goes on its own thread while this one polls the progress reporter until it reports
    // finished.
    std::thread run([&] { sets = xuni->RunGuarded(); });
    std::vector<int32_t> positions;
    while (progress->GetState() != vlm::psFinished) {
        const int32_t position = progress->GetPosition();
        // Cancel is requested once, at the first sign of progress. Every positive position is
        // recorded to check that it never goes back.
        if (position > 0 && positions.empty()) progress->SetState(vlm::psCancelRequested);
        if (position > 0) positions.push_back(position);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Joined before reading `sets`, which the run thread writes.
    run.join();
    EXPECT_GE(Find(L"Model execution cancelled by user.", 4), 0) << Dump();
    EXPECT_EQ(CountContaining(L"SUMMARY"), 0u);
    EXPECT_EQ(CountContaining(L"Run 1 ended."), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "tiles00001"));
    // Fewer sets than tiles shows the run stopped early.
    ASSERT_LT(sets.size(), 90000u);
    // The sets done must keep their tile order.
    for (size_t i = 1; i < sets.size(); ++i) EXPECT_LT(sets[i - 1]->GetName(), sets[i]->GetName());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

// Random windows: the id raster is begun once every centre is drawn, beside
// the analysis of the last batch; a cancel then leaves no raster behind.
TEST_F(SamplingThreads, ACancelOfRandomWindowsLeavesNoSampleIdRaster) {
    ThreadCount threads("4");
    vlmgen::GenParams p;
    p.rows = 1200;
    p.cols = 1200;
    p.cell_size = 10.0;
    model->get_InputBatch()->Clear();
    AddAscii("big.asc", vlmgen::GenerateLandscape(p));
    // 500 m over 10 m cells: windows 50 cells wide, 3000 of them asked for.
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 500);
    model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 3000);
    auto rwov = std::make_shared<vlm::CEngine_RWOV>(model, &counter, 4242u);
    auto progress = rwov->GetProgressReporter();
    Sets sets;
    std::thread run([&] { sets = rwov->RunGuarded(); });
    while (progress->GetState() != vlm::psFinished) {
        // Cancel is requested as soon as any progress shows, and again on every later poll.
        if (progress->GetPosition() > 0) progress->SetState(vlm::psCancelRequested);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.join();
    EXPECT_GE(Find(L"Model execution cancelled by user.", 4), 0) << Dump();
    EXPECT_EQ(CountContaining(L"Sample ID file"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "points00001"));
    // The cancel stops the run before all 3000 samples are analysed.
    EXPECT_LT(sets.size(), 3000u);
}

// Lines logged while work runs on several threads are held per piece of work
// and reach the log in the order of the work; without a capture each line
// still arrives whole.
TEST(SamplingLog, LinesOfWorkOnSeveralThreadsReachTheLogInWorkOrder) {
    auto log = std::make_shared<KeepLog>();
    auto previous = vlm::set_Log(log);
    ThreadCount threads("4");
    constexpr size_t kWork = 400;
    // One capture buffer per work item, filled on whichever thread runs that item.
    std::vector<vlm::LogLines> lines(kWork);
    vlm::ParallelBlocks(kWork, 1, [&](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i) {
            // While the capture lives, this thread's log lines go into lines[i] instead of the
            // log.
            vlm::CLogCapture capture(lines[i]);
            vlm::LogAdd(vlm::lmtMessage, vlm::wfmt(L"work %d a", static_cast<int32_t>(i)));
            {
                vlm::LogLines inner;
                // A nested capture takes over for its scope: "held apart" goes into `inner`, and
                // lines[i] gets only the "a" and "b" lines around it.
                vlm::CLogCapture nested(inner);
                vlm::LogAdd(vlm::lmtError, L"held apart");
                EXPECT_EQ(inner.size(), 1u);
            }
            vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"work %d b", static_cast<int32_t>(i)));
        }
    });
    // Captured lines reach the log only when passed on explicitly, so nothing has arrived yet.
    EXPECT_TRUE(log->entries.empty());
    // Passing the buffers on in work order gives "work i a", "work i b" for each i in turn,
    // whatever thread ran it.
    for (const auto& l : lines) vlm::LogAddLines(l);
    ASSERT_EQ(log->entries.size(), 2 * kWork);
    for (size_t i = 0; i < kWork; ++i) {
        const int32_t n = static_cast<int32_t>(i);
        EXPECT_EQ(log->entries[2 * i], std::make_pair(uint32_t(vlm::lmtMessage), vlm::wfmt(L"work %d a", n)));
        EXPECT_EQ(log->entries[2 * i + 1], std::make_pair(uint32_t(vlm::lmtError), vlm::wfmt(L"work %d b", n)));
    }
    log->entries.clear();
    // Without a capture each line goes straight to the log. The order may then vary, but all 400
    // arrive, each one whole.
    vlm::ParallelBlocks(kWork, 1, [&](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i) vlm::LogAdd(vlm::lmtMessage, L"uncaptured");
    });
    EXPECT_EQ(log->entries.size(), kWork);
    // The fixture does not run here, so the test puts the previous log back itself.
    vlm::set_Log(previous);
}

TEST(SamplingBuilders, TypesThreeToSevenGiveTheSamplingEngines) {
    vlm::EngineBuilderList builders;
    vlm::RegisterEngineBuilders(builders);
    auto model = vlm::create_Model_CAT(1);
    int32_t counter = 0;
    // Every builder is asked. Exactly one must answer, so a type claimed by two builders, or by
    // none, fails.
    auto build = [&](int32_t type) {
        std::shared_ptr<vlm::IVLM_Engine> found;
        int answers = 0;
        for (const auto& b : builders)
            if (auto e = b->Build(type, model, &counter)) {
                found = e;
                ++answers;
            }
        EXPECT_EQ(answers, 1) << type;
        return found;
    };
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_XUPT>(build(3)));
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_XUNI>(build(4)));
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_PUPP>(build(5)));
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_RWOV>(build(6)));
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CEngine_RNOV>(build(7)));
    // Each sampling engine provides a progress reporter, the one the cancel tests poll.
    for (int32_t type = 3; type <= 7; ++type) EXPECT_TRUE(build(type)->GetProgressReporter()) << type;
}

}  // namespace
