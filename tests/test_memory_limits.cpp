// How the console program ends under a limit of the address space (ulimit -v)
// on every engine and thread count: with 0, or with 10 and the memory message,
// never with an abort or a word on standard error; a run that fits on one
// thread runs however many threads are asked for, with the same files, also
// on a map whose memory is mostly its patches'; a halted run publishes no
// result file. The moving window's log gives the map's and the kernel's own
// sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/engine_nstd.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

constexpr int32_t kRows = 556;  // some 309 000 cells of 30 m
constexpr int32_t kCols = 556;

class MemoryLimits : public vlmtest::ExampleSuite<MemoryLimits> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("limits", kRows, kCols, 10.0, 0.02), fs::path("out") / "limits");
    }

    // The example model turned into one of |type|, results under |name|.
    fs::path Model(const std::string& name, int32_t type, const std::function<void(vlm::IModel_CAT&)>& change) {
        return vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, [&](vlm::IModel_CAT& model) {
            model.set_AnalysisType(type);
            for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
                model.set_Option(id, true);
            change(model);
        });
    }

    // vlm_cmd under a limit of the address space (kB; 0: none) and a thread
    // count; standard error goes to |err|.
    // |more| follows the model on the command line.
    vlmtest::ProgramRun RunLimited(const fs::path& model, long kilobytes, int threads, const fs::path& err,
                                   const std::vector<std::string>& more = {}) {
        const std::string limit = kilobytes > 0 ? "ulimit -v " + std::to_string(kilobytes) + "; " : "";
        const std::string script = limit + "VLM_THREADS=" + std::to_string(threads) + " exec \"$0\" \"$@\" 2>" +
                                   vlmtest::Quote(U8(err));
        std::vector<std::string> args = {"-c", script, VLM_CMD_PATH, "-m", U8(model)};
        args.insert(args.end(), more.begin(), more.end());
        return vlmtest::RunProgram("/bin/sh", args, m_Dir.path());
    }

    // The example model's files in a folder of their own, the raster |grid|
    // (cells of 30 m, classes 1 to 6 and the background 999).
    vlmexample::ExampleFiles ExampleOf(const std::string& name, vlmgen::Grid grid) {
        vlmexample::ExampleSpec spec = vlmtest::SmallExample(name, grid.rows, grid.cols, 10.0, 0.0);
        spec.output_base = m_Dir.path() / name / "res";
        vlmexample::ExampleFiles files;
        EXPECT_TRUE(vlmexample::MakeExample(m_Dir.path() / name, spec, &files));
        grid.cell_size = 30.0;
        EXPECT_TRUE(vlmgen::WriteGeoTiff(grid, U8(files.raster)));
        return files;
    }

    // A layer analysed again on one thread at the edge of one thread's
    // limit, alone or in a batch (below, beside the map it runs on).
    void ExpectALayerAnalysedAgainOnOneRunsAtTheEdge(bool batch, long lowest, long highest);

    vlmtest::TempDir m_Dir;
};

void WholeLandscape(vlm::IModel_CAT&) {}

void UniformTiles(vlm::IModel_CAT& m) {
    m.set_NumericInt(vlm::TILE_SIZE_XUNI, 3000);  // 100 x 100 cells
    m.set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
}

void RandomPoints(vlm::IModel_CAT& m) {
    m.set_NumericInt(vlm::KERNEL_SHAPE_RNOV, vlm::ksSquare);
    m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RNOV, 1500);  // 50 x 50 cells
    m.set_Numeric(vlm::SAMPLE_COUNT_RNOV, 40);
    m.set_Numeric(vlm::BORDER_PERCENT_RNOV, 99.0);
}

void MovingWindow(vlm::IModel_CAT& m) {
    m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
    m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 21 * 30);  // 21 x 21 cells
}

// At limits from below what the program needs on its own to well above what
// one thread needs, and on 1, 3 and 8 threads, every engine ends with 0 or
// with 10 and the memory message; nothing reaches standard error. Where one
// thread fits, more asked for run as well: the threads beside the pool are
// counted, and the threading library is not started for one thread.
TEST_F(MemoryLimits, EveryEngineEndsWithZeroOrTenWithNothingOnStandardError) {
    const struct Engine {
        const char* name;
        int32_t type;
        std::function<void(vlm::IModel_CAT&)> edit;
        // Whether some limit tried lets the run work: the moving window with
        // every class metric (over a hundred rasters) needs some 550 MB.
        bool fits_a_limit;
    } engines[] = {
        {"whole landscape", vlm::atNSTD, WholeLandscape, true},
        {"uniform tiles", vlm::atXUNI, UniformTiles, true},
        {"random points", vlm::atRNOV, RandomPoints, true},
        {"moving window", vlm::atXMWA, MovingWindow, false},
    };
    // The lowest lies above the band, some 169 to 171 MB, where the shared
    // libraries' own start-up (before the program runs a line) may find no
    // room and abort: there nothing of the program's can answer.
    const long limits[] = {175000, 200000, 230000, 260000, 300000, 400000, 500000};
    const int thread_counts[] = {1, 3, 8};
    const fs::path err = m_Dir.path() / "stderr.txt";
    for (const Engine& e : engines) {
        const fs::path model = Model(std::string("engine") + std::to_string(e.type), e.type, e.edit);
        // Without a limit the run works: the limits below are what ends it.
        const vlmtest::ProgramRun free = RunLimited(model, 0, 8, err);
        ASSERT_EQ(free.code, 0) << e.name << "\n" << free.out;
        bool ran_under_a_limit = false;
        for (const long kilobytes : limits) {
            std::map<int, int> code_of;
            std::map<int, std::string> out_of;
            for (const int threads : thread_counts) {
                const std::string label =
                    std::string(e.name) + ", " + std::to_string(kilobytes) + " kB, " + std::to_string(threads) +
                    " threads";
                const vlmtest::ProgramRun r = RunLimited(model, kilobytes, threads, err);
                code_of[threads] = r.code;
                out_of[threads] = r.out;
                EXPECT_TRUE(r.code == 0 || r.code == 10) << label << ": exit " << r.code << "\n" << r.out;
                EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << label;
                EXPECT_FALSE(r.Has("Unexpected error")) << label << "\n" << r.out;
                if (r.code == 10) {
                    EXPECT_TRUE(r.Has("cannot allocate")) << label << "\n" << r.out;
                    // The advice to lower the thread count only where more than
                    // one ran to the end: a layer that ran out on more is run
                    // again on one first.
                    if (r.Has("VLM_THREADS")) {
                        EXPECT_GT(threads, 1) << label << "\n" << r.out;
                        EXPECT_FALSE(r.Has("analysed again on 1")) << label << "\n" << r.out;
                    }
                } else if (r.code == 0) {
                    ran_under_a_limit = true;
                    EXPECT_TRUE(r.Has("Run completed in")) << label << "\n" << r.out;
                }
            }
            // The advice to run on fewer threads is not given on one.
            EXPECT_EQ(out_of[1].find("VLM_THREADS"), std::string::npos) << e.name << ", " << kilobytes << " kB\n"
                                                                        << out_of[1];
            if (code_of[1] == 0) {
                EXPECT_EQ(code_of[3], 0) << e.name << ", " << kilobytes << " kB: one thread fits, three do not run\n"
                                         << out_of[3];
                EXPECT_EQ(code_of[8], 0) << e.name << ", " << kilobytes << " kB: one thread fits, eight do not run\n"
                                         << out_of[8];
            }
        }
        if (e.fits_a_limit) {
            EXPECT_TRUE(ran_under_a_limit) << e.name << ": no limit tried lets the run work";
        }
    }
}

// Dominoes of two cells along the rows in the classes 1 to 4, no two of a
// class touching even by a corner: a patch for every two cells, whose
// records take the run's memory where the cells take little.
vlmgen::Grid Dominoes(int32_t side) {
    vlmgen::Grid grid;
    grid.rows = grid.cols = side;
    grid.values.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) grid.at(r, c) = 1 + 2 * (r % 2) + (c / 2) % 2;
    return grid;
}

// Maps of dominoes (800 x 800 cells in 320 000 patches, 1500 x 1500 in 1.1
// million) with their patch-id rasters: where one thread runs (at the edge
// of its limit, and well above it), more run too, and write the same files.
// A layer that runs out of memory on more threads is run again on one with
// the room a run on one thread has.
TEST_F(MemoryLimits, AFragmentedMapThatRunsOnOneThreadRunsOnMoreWithTheSameFiles) {
    const struct Case {
        int32_t side;
        std::vector<long> limits;
        std::vector<int> threads;
    } cases[] = {
        {800, {400000L}, {2, 8}},
        {1500, {960000L, 1100000L}, {8}},
    };
    const fs::path err = m_Dir.path() / "stderr.txt";
    for (const Case& c : cases) {
        const std::string name = "fragmented" + std::to_string(c.side);
        const vlmexample::ExampleFiles files = ExampleOf(name, Dominoes(c.side));
        const fs::path model = m_Dir.path() / (name + ".vmd");
        std::shared_ptr<vlm::IModel_CAT> built = vlmexample::BuildExampleModel(files);
        built->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        ASSERT_TRUE(vlmexample::SaveModel(built, model));
        const fs::path pid = vlm::ToPath(vlm::CEngine_NSTD::MakePatchIdFileName(
            vlm::FromPath(files.raster), built->get_NumericInt(vlm::NEIGHBORHOOD_RULE)));
        bool one_ran = false;
        for (const long kilobytes : c.limits) {
            const std::string at = std::to_string(c.side) + " cells a side, " + std::to_string(kilobytes) + " kB";
            const fs::path one = m_Dir.path() / (name + "_one" + std::to_string(kilobytes));
            fs::remove(pid);
            const vlmtest::ProgramRun first = RunLimited(model, kilobytes, 1, err, {"-o", U8(one)});
            if (first.code != 0) continue;
            one_ran = true;
            const std::string pid_of_one = vlmtest::ReadFileBytes(pid);
            for (const int threads : c.threads) {
                const fs::path more =
                    m_Dir.path() / (name + "_more" + std::to_string(kilobytes) + "_" + std::to_string(threads));
                fs::remove(pid);
                const vlmtest::ProgramRun r = RunLimited(model, kilobytes, threads, err, {"-o", U8(more)});
                ASSERT_EQ(r.code, 0) << at << ", " << threads << " threads: one thread runs\n" << r.out;
                EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << at;
                for (const char* suffix : {".patch", ".class", ".land", ".adj"}) {
                    EXPECT_EQ(vlmtest::ReadFileBytes(U8(more) + suffix), vlmtest::ReadFileBytes(U8(one) + suffix))
                        << at << ", " << threads << " threads: " << suffix;
                }
                EXPECT_TRUE(vlmtest::ReadFileBytes(pid) == pid_of_one) << at << ", " << threads << " threads: "
                                                                       << U8(pid);
                // Fewer threads than asked for are said.
                if (r.Has("analysed again on 1")) {
                    EXPECT_TRUE(r.Has("Memory allows 1 of the " + std::to_string(threads) + " threads")) << r.out;
                }
            }
        }
        EXPECT_TRUE(one_ran) << c.side << " cells a side: no limit tried lets one thread run";
    }
}

// On a map whose memory is mostly its patches' (800 x 800 dominoes with
// their patch-id raster), alone or in a batch with a copy of it, searched
// between |lowest| and |highest| kB to 50 kB: at each limit at which a run on
// one thread has just ended 0, a run on eight, which runs out of memory and
// analyses a layer again on one, ends 0 too, with the same files. The layer
// run again finds blocks of the run from before among its small ones, where
// a run on one thread from the start has none; in the batch, the first
// layer's results, kept to the run's end, were placed on eight threads.
void MemoryLimits::ExpectALayerAnalysedAgainOnOneRunsAtTheEdge(bool batch, long lowest, long highest) {
    const std::string name = batch ? "a batch of two" : "one layer";
    const vlmexample::ExampleFiles files = ExampleOf("edge800", Dominoes(800));
    const fs::path model = m_Dir.path() / "edge800.vmd";
    std::shared_ptr<vlm::IModel_CAT> built = vlmexample::BuildExampleModel(files);
    built->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    ASSERT_TRUE(vlmexample::SaveModel(built, model));
    const int32_t rule = built->get_NumericInt(vlm::NEIGHBORHOOD_RULE);
    const auto pid_of = [rule](const fs::path& map) {
        return vlm::ToPath(vlm::CEngine_NSTD::MakePatchIdFileName(vlm::FromPath(map), rule));
    };
    std::vector<fs::path> pids{pid_of(files.raster)};
    std::vector<std::string> more_args;
    if (batch) {
        const fs::path copy = files.raster.parent_path() / "edge800_copy.tif";
        fs::copy_file(files.raster, copy, fs::copy_options::overwrite_existing);
        const fs::path list = m_Dir.path() / "edge800.vbl";
        vlmtest::WriteFileBytes(list, U8(files.raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n" + U8(copy) +
                                          ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        pids.push_back(pid_of(copy));
        more_args = {"-b", U8(list)};
    }
    const fs::path err = m_Dir.path() / "stderr.txt";
    const auto ends = [&](long kilobytes, int threads, const fs::path& base) {
        for (const fs::path& pid : pids) fs::remove(pid);
        for (const char* suffix : {".patch", ".class", ".land", ".adj"}) fs::remove(U8(base) + suffix);
        std::vector<std::string> args = more_args;
        args.insert(args.end(), {"-o", U8(base)});
        return RunLimited(model, kilobytes, threads, err, args);
    };
    const fs::path one = m_Dir.path() / "edge_one";
    const fs::path more = m_Dir.path() / "edge_more";
    long fails = lowest, runs = highest;
    ASSERT_NE(ends(fails, 1, one).code, 0) << name << ": one thread runs at " << fails << " kB";
    ASSERT_EQ(ends(runs, 1, one).code, 0) << name << ": one thread does not run at " << runs << " kB";
    while (runs - fails > 50) {
        const long middle = (fails + runs) / 2;
        (ends(middle, 1, one).code == 0 ? runs : fails) = middle;
    }
    int compared = 0;
    // A limit above the lowest at which one thread does not run is passed
    // over: the threads beside the analysis place their blocks as their
    // timing falls.
    for (long kilobytes = runs; kilobytes <= runs + 2500 && compared < 3; kilobytes += 50) {
        if (ends(kilobytes, 1, one).code != 0) continue;
        std::vector<std::string> pids_of_one;
        for (const fs::path& pid : pids) pids_of_one.push_back(vlmtest::ReadFileBytes(pid));
        const std::string at = name + ", " + std::to_string(kilobytes) + " kB";
        const vlmtest::ProgramRun r = ends(kilobytes, 8, more);
        ++compared;
        ASSERT_EQ(r.code, 0) << at << ": one thread has just run\n" << r.out;
        EXPECT_TRUE(r.Has("the layer is analysed again on 1")) << at << "\n" << r.out;
        EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << at;
        for (const char* suffix : {".patch", ".class", ".land", ".adj"}) {
            EXPECT_EQ(vlmtest::ReadFileBytes(U8(more) + suffix), vlmtest::ReadFileBytes(U8(one) + suffix))
                << at << ": " << suffix;
        }
        for (size_t k = 0; k < pids.size(); ++k)
            EXPECT_TRUE(vlmtest::ReadFileBytes(pids[k]) == pids_of_one[k]) << at << ": " << U8(pids[k]);
    }
    EXPECT_EQ(compared, 3) << name << ": one thread ran at fewer than 3 limits from " << runs << " kB";
}

// Alone and in a batch: each a case of its own, so that they run side by side.
TEST_F(MemoryLimits, AtTheEdgeOfOneThreadsLimitALayerAnalysedAgainOnOneRuns) {
    ExpectALayerAnalysedAgainOnOneRunsAtTheEdge(false, 250000, 450000);
}

TEST_F(MemoryLimits, AtTheEdgeOfOneThreadsLimitALayerOfABatchAnalysedAgainOnOneRuns) {
    ExpectALayerAnalysedAgainOnOneRunsAtTheEdge(true, 300000, 550000);
}

// At the lowest limit at which one thread runs (searched here to 1 000 kB,
// so that it holds on any machine) and just above it, two, three and eight
// threads run as well and write one thread's files: the threading library
// is not set up for threads the limit has no room for, and a layer run
// again on one thread gets the room of a run on one thread.
TEST_F(MemoryLimits, WhereOneThreadFirstRunsMoreThreadsRunWithTheSameFiles) {
    const struct Engine {
        const char* name;
        int32_t type;
        std::function<void(vlm::IModel_CAT&)> edit;
    } engines[] = {
        {"whole landscape", vlm::atNSTD, WholeLandscape},
        {"uniform tiles", vlm::atXUNI, UniformTiles},
    };
    const fs::path err = m_Dir.path() / "stderr.txt";
    for (const Engine& e : engines) {
        const fs::path model = Model(std::string("edge") + std::to_string(e.type), e.type, e.edit);
        const auto ends = [&](long kilobytes, int threads, const fs::path& base) {
            for (const char* suffix : {".patch", ".class", ".land", ".adj"}) fs::remove(U8(base) + suffix);
            return RunLimited(model, kilobytes, threads, err, {"-o", U8(base)});
        };
        const fs::path probe = m_Dir.path() / "probe";
        long fails = 100000, runs = 1000000;
        ASSERT_NE(ends(fails, 1, probe).code, 0) << e.name << ": one thread runs at " << fails << " kB";
        ASSERT_EQ(ends(runs, 1, probe).code, 0) << e.name << ": one thread does not run at " << runs << " kB";
        while (runs - fails > 1000) {
            const long middle = (fails + runs) / 2;
            (ends(middle, 1, probe).code == 0 ? runs : fails) = middle;
        }
        for (const long kilobytes : {runs, runs + 1000}) {
            const std::string at = std::string(e.name) + ", " + std::to_string(kilobytes) + " kB";
            const fs::path one = m_Dir.path() / "one";
            const vlmtest::ProgramRun first = ends(kilobytes, 1, one);
            ASSERT_EQ(first.code, 0) << at << ", one thread\n" << first.out;
            for (const int threads : {2, 3, 8}) {
                const fs::path more = m_Dir.path() / "more";
                const vlmtest::ProgramRun r = ends(kilobytes, threads, more);
                EXPECT_EQ(r.code, 0) << at << ", " << threads << " threads: one thread runs\n" << r.out;
                EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << at << ", " << threads << " threads";
                if (r.code != 0) continue;
                for (const char* suffix : {".patch", ".class", ".land"}) {
                    EXPECT_EQ(vlmtest::ReadFileBytes(U8(more) + suffix), vlmtest::ReadFileBytes(U8(one) + suffix))
                        << at << ", " << threads << " threads: " << suffix;
                }
            }
        }
    }
}

// A batch whose second layer has no room under the limit halts after the
// first: no result file is put under the result names, the log says no
// "Results saved", and the advice on threads is given only where more than
// one thread is left to lower. The first layer's patch-id raster, written
// before the halt, is not put beside the map either: an earlier raster there
// keeps its name and its bytes, none is moved to "_bk1", and no working
// folder is left.
TEST_F(MemoryLimits, AHaltedRunPublishesNoResultFile) {
    vlmgen::Grid big;
    big.rows = big.cols = 3000;
    big.values.assign(size_t(3000) * 3000, 1);
    const vlmexample::ExampleFiles files = ExampleOf("halted", big);
    const fs::path maps = m_Dir.path() / "maps";
    fs::create_directories(maps);
    const fs::path first = maps / "first.tif";
    fs::copy_file(s_Files.raster, first);
    const fs::path batch = m_Dir.path() / "two.vbl";
    vlmtest::WriteFileBytes(batch, U8(first) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n" + U8(files.raster) +
                                       ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const fs::path model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), "pid", [](vlm::IModel_CAT& m) {
        m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        m.set_NumericInt(vlm::NEIGHBORHOOD_RULE, 8);
    });
    const fs::path pid = maps / "first_id8.tif";
    const fs::path err = m_Dir.path() / "stderr.txt";
    for (const int threads : {1, 8}) {
        const std::string label = std::to_string(threads) + " threads";
        vlmtest::WriteFileBytes(pid, "an earlier raster");
        const fs::path base = m_Dir.path() / ("halted" + std::to_string(threads));
        const vlmtest::ProgramRun r = RunLimited(model, 400000, threads, err, {"-b", U8(batch), "-o", U8(base)});
        ASSERT_EQ(r.code, 10) << label << "\n" << r.out;
        EXPECT_TRUE(r.Has("Model execution halted.")) << label << "\n" << r.out;
        EXPECT_FALSE(r.Has("Results saved")) << label << "\n" << r.out;
        for (const char* suffix : {".patch", ".class", ".land", ".adj"}) {
            EXPECT_FALSE(fs::exists(U8(base) + suffix)) << label << ": " << suffix;
        }
        EXPECT_FALSE(r.Has("Patch ID file saved")) << label << "\n" << r.out;
        EXPECT_EQ(vlmtest::ReadFileBytes(pid), "an earlier raster") << label;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(maps)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"first.tif", "first_id8.tif"})) << label;
        // On eight the layer is run again on one before the run ends: no
        // thread is left to lower.
        EXPECT_FALSE(r.Has("VLM_THREADS")) << label << "\n" << r.out;
        EXPECT_EQ(vlmtest::ReadFileBytes(err), "") << label;
    }
    // The same batch without a limit places the raster, the earlier one kept as its backup.
    const vlmtest::ProgramRun r = RunLimited(model, 0, 8, err, {"-b", U8(batch), "-o", U8(m_Dir.path() / "free")});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("Patch ID file saved as: " + U8(pid))) << r.out;
    EXPECT_EQ(vlmtest::ReadFileBytes(U8(pid) + "_bk1"), "an earlier raster");
    EXPECT_NE(vlmtest::ReadFileBytes(pid), "an earlier raster");
}

// The moving window's log gives the map's rows and columns and the kernel's
// side, not those of the stores around them.
TEST_F(MemoryLimits, TheMovingWindowLogGivesTheMapsAndTheKernelsOwnSizes) {
    const fs::path model = Model("sizes", vlm::atXMWA, MovingWindow);
    const vlmtest::ProgramRun r = RunLimited(model, 0, 1, m_Dir.path() / "stderr.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("Landscape size: " + std::to_string(kRows) + " rows, " + std::to_string(kCols) + " columns"))
        << r.out;
    EXPECT_TRUE(r.Has("Window size: 21 rows, 21 columns")) << r.out;
}

}  // namespace
