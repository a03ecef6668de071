// The four result files of a whole-landscape run on a landscape large enough
// for the phases and the analyst to use all cores, byte for byte the same as
// those of the same run on one thread (VLM_THREADS=1), under both rules.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "bench/wholerun.h"
#include "support/test_support.h"

namespace {

using vlmtest::ThreadCount;

// The four files of a run, the folder in the dataset's name replaced.
std::string RunFiles(const vlmgen::Grid& grid, int32_t rule, const char* threads) {
    ThreadCount tc(threads);
    vlmtest::TempDir dir;
    vlmgen::WholeRunParams params;
    params.rule = rule;
    const vlmgen::WholeRunResult run = vlmgen::RunWholeLandscape(grid, params, dir.path().string());
    EXPECT_TRUE(run.ok) << run.error;
    std::string all;
    for (const char* suffix : {".patch", ".class", ".land", ".adj"}) {
        const std::string bytes = vlmtest::ReadFileBytes(run.base + suffix);
        const std::string folder = dir.path().string();
        all += std::string("==== ") + suffix + "\n";
        size_t from = 0;
        for (size_t at; (at = bytes.find(folder, from)) != std::string::npos; from = at + folder.size())
            all.append(bytes, from, at - from).append("<dir>");
        all.append(bytes, from, std::string::npos);
    }
    return all;
}

TEST(WholeRunOnAllCores, FilesSameAsOnOneThread) {
    vlmgen::GenParams g;
    g.rows = 520;
    g.cols = 540;  // above the 2^18 cells from which the work goes to the pool
    g.classes = 6;
    g.seed = 97;
    g.feature = 6.0;
    g.background_share = 0.08;
    g.nodata_share = 0.03;
    g.cell_size = 2.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(g);
    for (int32_t rule : {4, 8}) {
        const std::string one = RunFiles(grid, rule, "1");
        const std::string all = RunFiles(grid, rule, "4");
        EXPECT_GT(one.size(), 1000000u) << "rule " << rule;
        // Enough patch rows for the files to be printed in blocks on the pool.
        EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 4 * 2048) << "rule " << rule;
        EXPECT_TRUE(one == all) << "rule " << rule;
    }
}

}  // namespace
