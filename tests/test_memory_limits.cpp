// How the console program ends under a limit of the address space (ulimit -v)
// on every engine and thread count: with 0, or with 10 and the memory message,
// never with an abort or a word on standard error; and a run that fits on one
// thread runs however many threads are asked for. The moving window's log
// gives the map's and the kernel's own sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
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
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        model->set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        fs::create_directories(m_Dir.path() / name);
        model->set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromPath(m_Dir.path() / name / "res"));
        change(*model);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    // vlm_cmd under a limit of the address space (kB; 0: none) and a thread
    // count; standard error goes to |err|.
    vlmtest::ProgramRun RunLimited(const fs::path& model, long kilobytes, int threads, const fs::path& err) {
        const std::string limit = kilobytes > 0 ? "ulimit -v " + std::to_string(kilobytes) + "; " : "";
        const std::string script = limit + "VLM_THREADS=" + std::to_string(threads) + " exec \"$0\" \"$@\" 2>" +
                                   vlmtest::Quote(U8(err));
        return vlmtest::RunProgram("/bin/sh", {"-c", script, VLM_CMD_PATH, "-m", U8(model)}, m_Dir.path());
    }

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
    const long limits[] = {170000, 200000, 230000, 260000, 300000, 400000, 500000};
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
                    // The advice to lower the thread count where more than one ran.
                    if (r.Has("Velmora cannot allocate memory for analysis.") && !r.Has("Memory allows 1 of")) {
                        EXPECT_EQ(r.Has("VLM_THREADS"), threads > 1) << label << "\n" << r.out;
                    }
                } else if (r.code == 0) {
                    ran_under_a_limit = true;
                    EXPECT_TRUE(r.Has("Run completed in")) << label << "\n" << r.out;
                }
            }
            if (code_of[1] == 0) {
                // At the edge of a limit, when each thread first takes its
                // heap decides whether the last megabytes fit: a run that
                // ended with 10 there is tried once more before it counts.
                for (const int threads : {3, 8}) {
                    if (code_of[threads] != 10) continue;
                    const vlmtest::ProgramRun again = RunLimited(model, kilobytes, threads, err);
                    code_of[threads] = again.code;
                    out_of[threads] = out_of[threads] + "\n-- tried again --\n" + again.out;
                }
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
