// The uniform tiles' id raster on several threads: begun from the layer's
// record before the load, taken over when the loaded layer tiles the same,
// given up without a trace when the layer never reaches its tiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/test_support.h"
#include "vlm_core/engine_xuni.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/sampling.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace {

namespace fs = std::filesystem;

class TileGridBeside : public ::testing::Test {
protected:
    void SetUp() override {
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        previousSession = vlm::set_Session(session);
        previousLog = vlm::set_Log(std::make_shared<vlmtest::MemoryLog>());
    }
    void TearDown() override {
        vlm::set_Log(previousLog);
        vlm::set_Session(previousSession);
    }

    struct Outcome {
        std::string log;               // the run's log, its folder written <dir>
        std::string sets;              // result set names and landscape values
        std::vector<std::string> ids;  // the id grid's data rows; empty when none
        std::vector<std::string> leftovers;  // every other file of the folder named after the grid
    };

    // Runs uniform tiles of `tile` metres over the grid (cells of 10 m) in a
    // folder of its own on `threads` threads; the batch line says `rows`
    // rows (the grid's when 0). pECON selected, without a contrast table, refuses the layer.
    Outcome Run(const std::string& folder, const vlmgen::Grid& grid, int32_t tile, int threads, int32_t rows = 0,
                bool refuse = false) {
        const vlmtest::ThreadCount count(threads);
        fs::create_directory(dir / folder);
        const std::wstring path = dir.wpath(folder + "/land.asc");
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        auto model = vlm::create_Model_CAT(1);
        for (int32_t id = vlm::DO_NSTD_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        // pAREA, cNP, TA, NP, SHDI
        for (int32_t id : {10004, 10103, 10234, 10235, 10368}) model->set_MetricSelected(id, true);
        if (refuse) model->set_MetricSelected(10094, true);
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, tile);
        model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 100.0);
        const std::wstring line = vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size,
                                            rows > 0 ? rows : grid.rows, grid.cols);
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        EXPECT_TRUE(record);
        if (record) model->get_InputBatch()->Add(record);
        auto log = std::make_shared<vlmtest::MemoryLog>();
        vlm::set_Log(log);
        int32_t counter = 0;
        auto engine = std::make_shared<vlm::CEngine_XUNI>(model, &counter);
        Outcome o;
        for (const auto& set : engine->RunGuarded())
            o.sets += vlm::ToUtf8(set->GetName()) + " " + vlm::ToUtf8(set->FormatResult(-1, -1, 10368)) + "\n";
        const std::string where = vlm::ToUtf8(dir.wpath(folder));
        for (const auto& [type, text] : log->entries) o.log += std::to_string(type) + " " + vlm::ToUtf8(text) + "\n";
        for (size_t at; (at = o.log.find(where)) != std::string::npos;) o.log.replace(at, where.size(), "<dir>");
        for (const auto& entry : fs::directory_iterator(dir / folder)) {
            const std::string name = entry.path().filename().string();
            if (name == "tiles00001") {
                std::ifstream in(entry.path());
                for (std::string row; std::getline(in, row);)
                    if (!row.empty() && (row[0] == '-' || (row[0] >= '0' && row[0] <= '9'))) o.ids.push_back(row);
            } else if (name.find("tiles") != std::string::npos) {
                o.leftovers.push_back(name);
            }
        }
        return o;
    }

    vlmtest::TempDir dir;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

vlmgen::Grid Landscape(int32_t rows, int32_t cols) {
    vlmgen::GenParams p;
    p.rows = rows;
    p.cols = cols;
    p.classes = 4;
    p.seed = 38;
    p.feature = 5.0;
    p.cell_size = 10.0;
    return vlmgen::GenerateLandscape(p);
}

// The grid is the same at one and at several threads, and holds what the
// tiling gives, worked out here: tile ids row by row over whole tiles, -1 in
// the strips no whole tile covers. More tiles than threads: the last lane
// waits for the compression while the others cut tiles.
TEST_F(TileGridBeside, TheGridBegunBeforeTheLoadIsTheTilingsAtAnyThreadCount) {
    struct Case {
        int32_t rows, cols, tile;  // tile in metres, cells of 10 m
    };
    const std::vector<Case> cases = {{63, 85, 100}, {40, 40, 100}, {37, 120, 50}, {25, 31, 250}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + ", tile " + std::to_string(c.tile));
        const vlmgen::Grid land = Landscape(c.rows, c.cols);
        const Outcome one = Run("a" + std::to_string(n), land, c.tile, 1);
        const Outcome several = Run("b" + std::to_string(n), land, c.tile, 4);
        const Outcome more = Run("c" + std::to_string(n), land, c.tile, 7);
        ++n;
        EXPECT_EQ(one.log, several.log);
        EXPECT_EQ(one.log, more.log);
        EXPECT_EQ(one.sets, several.sets);
        EXPECT_EQ(one.sets, more.sets);
        EXPECT_EQ(one.log.find("Analysis failed"), std::string::npos) << one.log;
        const int32_t side = c.tile / 10;
        const int32_t across = c.cols / side;
        const int32_t down = c.rows / side;
        std::vector<std::string> expected;
        for (int32_t r = 0; r < c.rows; ++r) {
            std::ostringstream row;
            for (int32_t col = 0; col < c.cols; ++col) {
                const bool tiled = r / side < down && col / side < across;
                row << (col ? " " : "") << (tiled ? (r / side) * across + col / side + 1 : -1);
            }
            expected.push_back(row.str());
        }
        for (const Outcome* o : {&one, &several, &more}) {
            ASSERT_EQ(o->ids.size(), expected.size());
            for (size_t r = 0; r < expected.size(); ++r) {
                // The driver's separators aside, the values of each row.
                std::istringstream got(o->ids[r]);
                std::ostringstream norm;
                bool first = true;
                for (std::string v; got >> v; first = false) norm << (first ? "" : " ") << v;
                ASSERT_EQ(norm.str(), expected[r]) << "row " << r;
            }
            EXPECT_TRUE(o->leftovers.empty());
        }
    }
}

// A grid begun from the record is given up when the layer never reaches its
// tiles: nothing of it is left in the folder and the log reads as on one
// thread, where nothing is begun before the tiles.
TEST_F(TileGridBeside, AGridBegunForALayerThatFailsLeavesNothingBehind) {
    struct Case {
        const char* what;
        int32_t rows_said;  // rows the batch line claims (0: the file's)
        bool refuse;
    };
    const std::vector<Case> cases = {
        {"a file shorter than its record", 90, false},
        {"a layer the run's checks refuse", 0, true},
    };
    const vlmgen::Grid land = Landscape(60, 70);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome one = Run("f" + std::to_string(n), land, 100, 1, c.rows_said, c.refuse);
        const Outcome several = Run("g" + std::to_string(n), land, 100, 6, c.rows_said, c.refuse);
        ++n;
        EXPECT_NE(one.log.find("Analysis failed for file: <dir>/land.asc"), std::string::npos) << one.log;
        EXPECT_EQ(one.log, several.log);
        EXPECT_TRUE(several.sets.empty());
        EXPECT_TRUE(several.ids.empty());
        EXPECT_TRUE(several.leftovers.empty()) << several.leftovers.front();
    }
}

// A grid given up removes only what it put out. Another run that took its
// name while it was written sent it on to the next number: the file under
// the first name is that run's and stays.
TEST_F(TileGridBeside, AGridGivenUpLeavesTheFileOfARunThatTookItsNameMeanwhile) {
    const vlmtest::ThreadCount count(4);
    fs::create_directory(dir / "h");
    const vlmgen::Grid land = Landscape(20, 30);
    const std::wstring path = dir.wpath("h/land.asc");
    ASSERT_TRUE(vlmgen::WriteAsciiGrid(land, vlm::ToUtf8(path)));
    const std::wstring line =
        vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, land.cell_size, land.rows, land.cols);
    auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    ASSERT_TRUE(record);
    std::promise<void> planted;
    std::shared_future<void> go = planted.get_future().share();
    {
        // The driver asks for the rows only once the other run holds the name.
        vlm::CIdGridWrite grid(*record, 1, L"tiles%05d", {L"saved %s", L"failed %s"},
                               [go](int32_t, int32_t*) { go.wait(); }, 0);
        std::ofstream(dir / "h" / "tiles00001") << "another run's raster\n";
        planted.set_value();
        grid.WaitWhileWriting([] { return true; });
    }
    std::ifstream in(dir / "h" / "tiles00001");
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "another run's raster");
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir / "h"))
        if (entry.path().filename().string().find("tiles") != std::string::npos &&
            entry.path().filename() != "tiles00001")
            others.push_back(entry.path().filename().string());
    EXPECT_TRUE(others.empty()) << others.front();
}

}  // namespace
