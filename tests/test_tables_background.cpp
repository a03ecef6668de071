// The layer's background value stays background whatever a class descriptor
// file says: a file that clears its flag runs exactly like one that keeps it,
// with one warning naming the class.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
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
#include "vlm_core/vlm_strings.h"

namespace {

// A class-pair table over every class value of the grid (the background too),
// every pair with its own weight.
void WritePairTable(const vlmgen::Grid& grid, const std::filesystem::path& path) {
    // Negative cells stand for cells outside the landscape, so std::abs folds them into their
    // class; no-data is left out but the background value is kept, so the background gets rows and
    // columns of its own.
    std::set<int32_t> classes;
    for (int32_t v : grid.values)
        if (v != grid.nodata_value) classes.insert(std::abs(v));
    std::string text = "VTB_TABLE\nCLASS_LIST_NUMERIC(";
    // Only the smallest class, which the std::set puts first, goes in without a leading comma.
    for (int32_t c : classes) text += (c == *classes.begin() ? "" : ", ") + std::to_string(c);
    text += ")\n";
    for (int32_t r : classes) {
        for (int32_t c : classes) {
            char cell[32];
            // The diagonal is 0.05 and every other cell is 0.1 * (1 + (r + c + r*c) % 9), so the
            // weights run from 0.1 to 0.9. For r=1, c=2 the sum is 5, giving 0.60. The formula is
            // symmetric in r and c, so the one file serves as both the edge-contrast and the
            // similarity table.
            std::snprintf(cell, sizeof cell, "%s%.2f", c == *classes.begin() ? "" : ", ",
                          r == c ? 0.05 : 0.1 * (1 + (r + c + r * c) % 9));
            text += cell;
        }
        text += "\n";
    }
    vlmtest::WriteFileBytes(path, text);
}

struct RunOutput {
    std::vector<std::string> files;  // patch, class, land and adjacency files
    // Pairs of log level and text; only level-3 entries are collected here.
    std::vector<std::pair<uint32_t, std::wstring>> warnings;
};

// Runs every metric on the grid with the class descriptor file beside it and
// returns the result files' bytes.
RunOutput RunWithDescriptors(const vlmgen::Grid& grid, const std::string& descriptors) {
    RunOutput out;
    auto session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
    // The inner block ends before the previous session is restored, so the temp folder, the log
    // capture and the engine are gone by then.
    auto previous = vlm::set_Session(session);
    {
        vlmtest::TempDir dir;
        const std::wstring path = dir.wpath("land.asc");
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        vlmtest::WriteFileBytes(dir / "classes.vds", descriptors);
        WritePairTable(grid, dir / "pairs.vtb");

        auto model = vlm::create_Model_CAT(1);
        session->get_ActiveModelService()->set_ActiveModel(model);
        model->set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, dir.wpath("classes.vds"));
        model->set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, dir.wpath("pairs.vtb"));
        model->set_String(vlm::pclTABLE_PATH_SIMILARITY, dir.wpath("pairs.vtb"));
        const std::wstring line =
            vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols);
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        EXPECT_TRUE(record);
        model->get_InputBatch()->Add(record);
        for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS,
                           vlm::DO_NSTD_LANDS_LEVEL_STATS, vlm::pclEDGE_DEPTH_FIXED_USE})
            model->set_Option(id, true);
        model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, 8);
        model->set_Numeric(vlm::clBGND_PART_EDGE_VAL, 50);
        model->set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, 10);
        model->set_Numeric(vlm::pclSEARCH_RADIUS, 40);
        model->set_Numeric(vlm::clTHRESHOLD_DISTANCE, 30);
        model->set_Numeric(vlm::lMAX_CLASS_NUMBER, 6);
        // Every ID from 10000 to 10399 is tried, so whatever metrics exist in that range are
        // selected.
        for (int32_t id = 10000; id < 10400; ++id) model->TrySetMetricSelected(id, true);

        vlmtest::LogCapture log;
        auto engine = session->get_EngineFactory()->CreateEngine();
        auto sets = engine->RunGuarded();
        EXPECT_EQ(sets.size(), 1u);
        // The guard keeps sets[0] from being read when the run did not yield exactly one set; that
        // case is already a failure above.
        if (sets.size() == 1) {
            auto store = vlm::create_ResultStore();
            store->AddAll(sets);
            EXPECT_TRUE(vlm::SaveRunResults(*store, sets[0]->GetRunNumber(), dir.wpath("run"),
                                            engine->IsCellLevelRequired(), engine->IsPatchLevelRequired(),
                                            engine->IsClassLevelRequired(), engine->IsLandscapeLevelRequired()));
        }
        // Each run has its own folder: its name is taken out of the text.
        const std::string folder = vlm::ToUtf8(dir.wpath(""));
        for (const char* name : {"run.patch", "run.class", "run.land", "run.adj"}) {
            std::string text = vlmtest::ReadFileBytes(dir / name);
            // Each pass searches the whole text again and swaps the temp path for "<dir>/", so
            // output from two different temp folders can match byte for byte.
            for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<dir>/");
            out.files.push_back(text);
        }
        for (const auto& entry : log.log().entries) {
            // Any level-2 entry fails the test and shows its text.
            EXPECT_NE(entry.first, 2u) << vlm::ToUtf8(entry.second);
            if (entry.first == 3u) out.warnings.push_back(entry);
        }
    }
    vlm::set_Session(previous);
    return out;
}

}  // namespace

TEST(BackgroundDescriptor, ClearedFlagRunsLikeKeptFlag) {
    // Background, no-data and cells outside the landscape (negative strips)
    // all meet the classes, so the background's role reaches the adjacency,
    // contagion and interspersion values.
    vlmgen::GenParams gen;
    gen.rows = 30;
    gen.cols = 36;
    gen.classes = 4;
    gen.seed = 41;
    gen.feature = 5.0;
    gen.background_share = 0.15;
    gen.nodata_share = 0.10;
    gen.cell_size = 10.0;
    vlmgen::Grid grid = vlmgen::GenerateLandscape(gen);
    // The first three columns and the last two rows are negated, except no-data and background
    // cells, which keep their values.
    for (int32_t r = 0; r < grid.rows; ++r)
        for (int32_t c = 0; c < grid.cols; ++c) {
            int32_t& v = grid.at(r, c);
            if ((c < 3 || r >= grid.rows - 2) && v != grid.nodata_value && v != grid.background_value) v = -v;
        }

    const std::string header = "ID, Name, Enabled, IsBackground\n";
    // The two runs differ only in the IsBackground field of class 999.
    const RunOutput kept = RunWithDescriptors(grid, header + "999, open, true, true\n2, two, true, false\n");
    const RunOutput cleared = RunWithDescriptors(grid, header + "999, open, true, false\n2, two, true, false\n");

    EXPECT_TRUE(kept.warnings.empty());
    // Clearing the flag must give exactly one warning, and it must name the class by ID and name.
    ASSERT_EQ(cleared.warnings.size(), 1u);
    EXPECT_NE(cleared.warnings[0].second.find(L"Class 999 [open]"), std::wstring::npos)
        << vlm::ToUtf8(cleared.warnings[0].second);
    ASSERT_EQ(kept.files.size(), cleared.files.size());
    for (size_t i = 0; i < kept.files.size(); ++i) {
        // An empty file would make the comparison below pass trivially.
        EXPECT_FALSE(kept.files[i].empty()) << i;
        // The first line that differs, rather than whole files.
        std::istringstream a(kept.files[i]), b(cleared.files[i]);
        std::string la, lb;
        int line = 0;
        // The loop stops only when both streams are exhausted, so a file that is longer than the
        // other also fails. Lines are counted from 1.
        while (true) {
            const bool more_a = static_cast<bool>(std::getline(a, la));
            const bool more_b = static_cast<bool>(std::getline(b, lb));
            ++line;
            if (!more_a && !more_b) break;
            ASSERT_EQ(lb, la) << "result file " << i << ", line " << line;
        }
    }
}
