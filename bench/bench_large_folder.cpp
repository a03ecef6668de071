// The console program end to end on many small maps, as a user runs a batch:
// 100 maps in a folder of their own, the same 100 maps in a folder that holds
// 20 000 other entries besides, and 5 000 maps in one folder. What the program
// does at each opening of a map must not grow with the folder around it: the
// large folder's run is reported with its ratio to the small one's (target
// <= 2). VLM_PREV_CMD, when set, names another build of the console program
// that is timed on the same batches. VLM_BENCH_MANY sets the count of the
// third batch (default 5000), VLM_BENCH_FILLER the other entries (default
// 20000), VLM_BENCH_REPEATS the runs of which the best is taken (default 3).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// |count| copies of the map |map| in |folder| ("m00000.tif" ...), the batch
// file naming them, and |filler| empty entries beside them.
fs::path Batch(const fs::path& map, const fs::path& folder, int count, int filler) {
    fs::create_directories(folder);
    const fs::path batch = folder.string() + ".vbl";
    std::ofstream lines(batch);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "m%05d.tif", i);
        fs::copy_file(map, folder / name, fs::copy_options::overwrite_existing);
        lines << (folder / name).string() << ", x, 999, x, x, 1, x, IDF_GeoTIFF\n";
    }
    for (int i = 0; i < filler; ++i) {
        std::snprintf(name, sizeof name, "f%05d.dat", i);
        std::ofstream(folder / name).flush();
    }
    return batch;
}

// Seconds of the best of |repeats| runs of |program| on the batch, or -1
// when one fails.
double Run(const std::string& program, const fs::path& model, const fs::path& batch, const fs::path& out,
           int repeats) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        fs::remove_all(out.parent_path());
        fs::create_directories(out.parent_path());
        const std::string cmd = Quoted(program) + " -m " + Quoted(model) + " -o " + Quoted(out) + " -b " +
                                Quoted(batch) + " >/dev/null 2>&1 </dev/null";
        const auto t0 = std::chrono::steady_clock::now();
        const int status = std::system(cmd.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
        best = std::min(best, seconds);
    }
    return best;
}

void BM_LargeFolder(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("vlm_bench_folder_" + std::to_string(::getpid()));
    fs::create_directories(root);
    vlm::set_Log(vlm::MakeConsoleLog());
    vlm::set_Session(vlm::create_Session(vlm::MakeConsoleUI()));
    vlmexample::ExampleSpec spec;
    spec.rows = 40;
    spec.cols = 50;
    vlmexample::ExampleFiles files;
    if (!vlmexample::MakeExample(root / "example", spec, &files)) {
        state.SkipWithError("the example could not be written");
        return;
    }
    const int many = EnvInt("VLM_BENCH_MANY", 5000);
    const int filler = EnvInt("VLM_BENCH_FILLER", 20000);
    const int repeats = EnvInt("VLM_BENCH_REPEATS", 3);
    struct Case {
        const char* what;
        fs::path batch;
    };
    const Case cases[] = {
        {"100 maps alone", Batch(files.raster, root / "alone", 100, 0)},
        {"100 maps among 20 000 entries", Batch(files.raster, root / "crowded", 100, filler)},
        {"many maps in one folder", Batch(files.raster, root / "many", many, 0)},
    };
    std::vector<std::string> programs{VLM_CMD_PATH};
    if (const char* prev = std::getenv("VLM_PREV_CMD")) programs.emplace_back(prev);
    for (auto _ : state) {
        for (const std::string& program : programs) {
            double seconds[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                seconds[i] = Run(program, files.model, cases[i].batch, root / "out" / "run", repeats);
                if (seconds[i] < 0) {
                    state.SkipWithError(("a run failed: " + program + ", " + cases[i].what).c_str());
                    break;
                }
            }
            if (program == VLM_CMD_PATH) {
                state.SetIterationTime(seconds[1]);
                state.counters["alone_s"] = seconds[0];
                state.counters["crowded_s"] = seconds[1];
                state.counters["many_s"] = seconds[2];
                state.counters["ratio"] = seconds[1] / seconds[0];
            }
            std::printf("%s:\n  100 maps alone %.3f s\n  100 maps among %d other entries %.3f s, ratio %.2f "
                        "(target <= 2)\n  %d maps in one folder %.3f s\n",
                        program.c_str(), seconds[0], filler, seconds[1], seconds[1] / seconds[0], many,
                        seconds[2]);
            std::fflush(stdout);
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_LargeFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
