// The whole-landscape run end to end (load, label, compute, store, write the
// four result files) on the generated benchmark landscape with every metric
// selected, against the labelling of the same landscape under the same rule.
// Reports the run's time, the labelling time, their ratio and the peak memory
// of the run per cell and per patch (with the budget of 2 KB per patch plus
// 40 bytes per cell), then the same run stage by stage. Size:
// VLM_WHOLERUN_SIZE (default 4000, rows = columns); one case:
// --benchmark_filter='rule:8/patch_level:1'.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gen_landscape.h"
#include "tests/support/model_stub.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "wholerun.h"

namespace {

int32_t Size() {
    const char* s = std::getenv("VLM_WHOLERUN_SIZE");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 4000;
}

const vlmgen::Grid& BenchGrid() {
    static const vlmgen::Grid grid = [] {
        vlmgen::GenParams p;
        p.rows = p.cols = Size();
        p.classes = 6;
        p.seed = 20261212;
        p.feature = 12.0;
        p.detail = 0.225;
        return vlmgen::GenerateLandscape(p);
    }();
    return grid;
}

// A field of /proc/self/status in bytes (the kernel prints kB).
double StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) * 1024.0;
    return 0.0;
}

// Starts a new peak: the high-water mark falls back to the current size.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Labelling of the benchmark landscape (best of three, each by a new
// scanner, the landscape released outside the timing), and its patch count.
double LabelSeconds(int32_t rule, size_t& patches) {
    auto layer = vlmgen::MakeClassLayer(BenchGrid());
    auto model = std::make_shared<vlmtest::ModelStub>();
    model->numerics[30010] = rule;
    model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
        const auto t0 = std::chrono::steady_clock::now();
        std::shared_ptr<vlm::CLandscape> landscape = scanner->ScanLandscape(layer, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        patches = landscape ? landscape->m_Patches.size() : 0;
        landscape.reset();
        scanner.reset();
    }
    return best;
}

// range(0): neighbour rule; range(1): 1 with the patch level, 0 without.
void BM_WholeRun(benchmark::State& state) {
    const int32_t rule = static_cast<int32_t>(state.range(0));
    const bool patch_level = state.range(1) != 0;
    const vlmgen::Grid& grid = BenchGrid();
    const auto folder = std::filesystem::temp_directory_path() / ("vlm_bench_wholerun_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    size_t patches = 0;
    const double label = LabelSeconds(rule, patches);
    double total = 0.0, peak = 0.0;
    for (auto _ : state) {
        double before = 0.0;
        vlmgen::WholeRunParams params;
        params.rule = rule;
        params.patch_level = patch_level;
        params.on_start = [&before] {
            malloc_trim(0);
            ResetPeak();
            before = StatusBytes("VmRSS");
        };
        const vlmgen::WholeRunResult run = vlmgen::RunWholeLandscape(grid, params, folder.string());
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        peak = std::max(peak, StatusBytes("VmHWM") - before);
        total += run.seconds;
        state.SetIterationTime(run.seconds);
    }
    // The same run stage by stage, for the breakdown.
    vlmgen::WholeRunParams params;
    params.rule = rule;
    params.patch_level = patch_level;
    const vlmgen::WholeRunStages stages = vlmgen::TimeWholeRunStages(grid, params, folder.string());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (state.iterations() == 0) return;

    const double run = total / static_cast<double>(state.iterations());
    const double cells = static_cast<double>(grid.rows) * grid.cols;
    const double budget = 2048.0 * static_cast<double>(patches) + 40.0 * cells;
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["run_s"] = run;
    state.counters["label_s"] = label;
    state.counters["ratio"] = run / label;
    state.counters["peak_MB"] = peak / 1048576.0;
    state.counters["B_per_cell"] = peak / cells;
    state.counters["B_per_patch"] = peak / static_cast<double>(patches);
    state.counters["peak_of_budget"] = peak / budget;
    std::printf("whole run %dx%d, %d-cell rule, %s patch level: run %.3f s, labelling %.3f s, ratio %.2f "
                "(target %s %d); peak %.1f MB = %.1f B/cell = %.0f B/patch (%zu patches), %.0f%% of the budget "
                "2 KB/patch + 40 B/cell\n",
                grid.rows, grid.cols, rule, patch_level ? "with" : "without", run, label, run / label,
                "<=", patch_level ? 6 : 3, peak / 1048576.0, peak / cells, peak / static_cast<double>(patches),
                patches, 100.0 * peak / budget);
    if (stages.ok) {
        std::printf("  stages of the same run: load %.3f s, labelling %.3f s, phases I-III %.3f s (phase I %.3f s), "
                    "analyst into the result set %.3f s, result files %.3f s\n",
                    stages.load, stages.label, stages.phases, stages.phase1, stages.store, stages.write);
        state.counters["stage_load_s"] = stages.load;
        state.counters["stage_label_s"] = stages.label;
        state.counters["stage_phases_s"] = stages.phases;
        state.counters["stage_phase1_s"] = stages.phase1;
        state.counters["stage_store_s"] = stages.store;
        state.counters["stage_write_s"] = stages.write;
    } else {
        std::printf("  stages: %s\n", stages.error.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_WholeRun)
    ->ArgNames({"rule", "patch_level"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK_MAIN();
