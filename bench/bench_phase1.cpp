// Phase I (patch level: gyration, core areas, edge contrast and the pair
// pass) alone on the 4000 x 4000, 6-class benchmark landscape (size:
// VLM_PHASE1_SIZE), every patch computation selected, search radius 10
// cells, edge depth 2 cells. Reports the wall time and the process CPU time
// of the phase, so that the parallel efficiency shows (VLM_THREADS sets the
// thread count); then the labelling with that work handed to it and phase I
// together. One case: --benchmark_filter='PhaseOne/rule:4'.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "gen_landscape.h"
#include "tests/support/model_stub.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/metrics.h"
#include "vlm_core/parallel.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"

namespace {

// VLM_PHASE1_SIZE: rows = columns (default 4000), e.g. smaller for a run
// under an instruction-counting profiler.
int32_t Size() {
    const char* s = std::getenv("VLM_PHASE1_SIZE");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 4000;
}

std::shared_ptr<vlm::ILayer_INT32> BenchLayer() {
    static std::shared_ptr<vlm::ILayer_INT32> layer = [] {
        vlmgen::GenParams p;
        p.rows = Size();
        p.cols = Size();
        p.classes = 6;
        p.seed = 20261212;
        p.feature = 12.0;
        p.detail = 0.225;
        return vlmgen::MakeClassLayer(vlmgen::GenerateLandscape(p));
    }();
    return layer;
}

std::shared_ptr<vlmtest::ModelStub> MakeModel(const std::shared_ptr<vlm::ILayer_INT32>& layer, int32_t rule) {
    auto model = std::make_shared<vlmtest::ModelStub>();
    model->numerics[30010] = rule;
    model->numerics[30000] = 50.0;  // background share of the boundary edge
    model->numerics[30003] = 10.0;  // search radius, cell size 1
    model->options[50020] = true;
    model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
    const int32_t bgn = model->class_descriptors->get_IdxBegin();
    const int32_t end = model->class_descriptors->get_IdxEnd();
    auto depth = std::make_shared<vlm::CTable_EdgeDepthFIXED>(bgn, end);
    depth->set_Value(bgn, bgn, 2.0);  // two cells
    model->edge_depth = depth;
    auto contrast = std::make_shared<vlm::CTable_EdgeContrast>(bgn, end);
    auto sim = std::make_shared<vlm::CTable_Similarity>(bgn, end);
    for (int32_t r = bgn; r < end; ++r)
        for (int32_t c = bgn; c < end; ++c) {
            sim->set_Value(r, c, r == c ? 1.0 : 0.25);
            contrast->set_Value(r, c, r == c ? 0.05 : 0.1 * (1 + (7 * r + 7 * c + r * c) % 9));
        }
    model->edge_contrast = contrast;
    model->similarity = sim;
    using namespace vlm::mid;
    for (int32_t id : {pGYRATE, pCORE, pECON, pENN, pPROX, pSIMI}) model->Select(id);
    return model;
}

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The figures every case reports per iteration: wall and CPU time, and how
// many cores the CPU time kept busy.
void SetCounters(benchmark::State& state, size_t patches, double wall, double cpu) {
    const double n = static_cast<double>(state.iterations());
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["threads"] = vlm::get_ThreadCount();
    state.counters["wall_ms"] = wall / n * 1000.0;
    state.counters["cpu_ms"] = cpu / n * 1000.0;
    state.counters["cpu_per_wall"] = cpu / wall;
}

// range(0): neighbour rule. Each iteration labels the landscape (not timed),
// then times phase I; the landscape is released outside the timing.
void BM_PhaseOne(benchmark::State& state) {
    auto layer = BenchLayer();
    auto model = MakeModel(layer, static_cast<int32_t>(state.range(0)));
    auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
    double wall = 0.0, cpu = 0.0;
    size_t patches = 0;
    for (auto _ : state) {
        auto landscape = scanner->ScanLandscape(layer, nullptr);
        const double c0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        landscape->AnalysePatchLevel(layer);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = CpuSeconds();
        const double w = std::chrono::duration<double>(t1 - t0).count();
        wall += w;
        cpu += c1 - c0;
        patches = landscape->m_Patches.size();
        state.SetIterationTime(w);
    }
    SetCounters(state, patches, wall, cpu);
}
BENCHMARK(BM_PhaseOne)->ArgName("rule")->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// range(0): neighbour rule. The labelling with phase I's single-patch work
// handed to it (in bands of rows on several threads, the patches' work and
// their registration after the bands) and phase I after it, timed together:
// the stretch of a whole run from the cell codes to phase I's end.
void BM_ScanWithPhaseOne(benchmark::State& state) {
    auto layer = BenchLayer();
    auto model = MakeModel(layer, static_cast<int32_t>(state.range(0)));
    auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
    scanner->set_PatchWorkAhead(true);
    double wall = 0.0, cpu = 0.0, scan = 0.0;
    size_t patches = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto landscape = scanner->ScanLandscape(layer, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        landscape->AnalysePatchLevel(layer);
        const auto t2 = std::chrono::steady_clock::now();
        const double c1 = CpuSeconds();
        const double w = std::chrono::duration<double>(t2 - t0).count();
        wall += w;
        scan += std::chrono::duration<double>(t1 - t0).count();
        cpu += c1 - c0;
        patches = landscape->m_Patches.size();
        state.SetIterationTime(w);
    }
    SetCounters(state, patches, wall, cpu);
    state.counters["scan_ms"] = scan / static_cast<double>(state.iterations()) * 1000.0;
}
BENCHMARK(BM_ScanWithPhaseOne)
    ->ArgName("rule")
    ->Arg(8)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
