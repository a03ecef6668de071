// The console program end to end against a general vision library's
// connected-component labelling of the same raster, in the same process and
// batch: the generated benchmark landscape (VLM_WHOLERUN_SIZE, default 4000,
// rows = columns) with every metric under the 8-cell rule, run by vlm_cmd as a
// user starts it (process start, model, checks, load, run, result files),
// against the library labelling every class of the raster on one thread
// (8-connected components of each class mask, the raster already in memory).
// Reports both times (best of VLM_BENCH_REPEATS, default 3, taken in turn) and
// their ratio. The library is a yardstick here only; the product never uses it.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "gen_landscape.h"
#include "wholerun.h"

namespace {

int32_t EnvInt(const char* name, int32_t fallback) {
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every class of the raster labelled on one thread; the number of components.
double LabelAllClasses(const vlmgen::Grid& grid, int64_t& components) {
    cv::setNumThreads(1);
    const cv::Mat values(grid.rows, grid.cols, CV_32S, const_cast<int32_t*>(grid.values.data()));
    std::set<int32_t> classes(grid.values.begin(), grid.values.end());
    classes.erase(grid.nodata_value);
    cv::Mat mask, labels;
    components = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t c : classes) {
        cv::compare(values, cv::Scalar(c), mask, cv::CMP_EQ);
        components += cv::connectedComponents(mask, labels, 8, CV_32S) - 1;
    }
    return Since(t0);
}

// vlm_cmd on the model, its output thrown away; seconds, or -1 on failure.
double RunConsole(const std::string& model) {
    const std::string cmd = std::string("'") + VLM_CMD_PATH + "' -m '" + model + "' >/dev/null 2>&1 </dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const double seconds = Since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_ConsoleVsLabelling(benchmark::State& state) {
    vlmgen::GenParams p;
    p.rows = p.cols = EnvInt("VLM_WHOLERUN_SIZE", 4000);
    p.classes = 6;
    p.seed = 20261212;
    p.feature = 12.0;
    p.detail = 0.225;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(p);
    const auto folder = std::filesystem::temp_directory_path() / ("vlm_bench_console_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string error;
    const std::string model = vlmgen::WriteWholeRunModel(grid, vlmgen::WholeRunParams(), folder.string(), error);
    if (model.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int32_t repeats = EnvInt("VLM_BENCH_REPEATS", 3);
    double console = 1e300, label = 1e300;
    int64_t components = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < repeats; ++i) {
            label = std::min(label, LabelAllClasses(grid, components));
            const double run = RunConsole(model);
            if (run < 0) {
                state.SkipWithError("vlm_cmd failed on the benchmark model");
                break;
            }
            console = std::min(console, run);
        }
        state.SetIterationTime(console);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.counters["console_s"] = console;
    state.counters["labelling_s"] = label;
    state.counters["ratio"] = console / label;
    std::printf("%dx%d, 8-cell rule, every metric: vlm_cmd end to end %.3f s, one-thread labelling of every class "
                "%.3f s (%lld components), ratio %.2f (target <= 1.2)\n",
                grid.rows, grid.cols, console, label, static_cast<long long>(components), console / label);
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_ConsoleVsLabelling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
