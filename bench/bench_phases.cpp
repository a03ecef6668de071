// Landscape phases I to III on the 4000 x 4000, 6-class benchmark landscape
// (about 275,000 patches under the 4-cell rule), measured against the
// labelling of the same landscape in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "gen_landscape.h"
#include "tests/support/model_stub.h"
#include "vlm_core/census.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/metrics.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"

namespace {

// The generated benchmark landscape; a fixed seed and fixed shape parameters give the same raster
// on every run, so timings stay comparable between runs.
vlmgen::GenParams BenchParams() {
    vlmgen::GenParams p;
    p.rows = 4000;
    p.cols = 4000;
    p.classes = 6;
    p.seed = 20261212;
    p.feature = 12.0;
    p.detail = 0.225;
    return p;
}

// Function-local static: the raster is generated and turned into a layer once per process on first
// call, then shared by every case.
std::shared_ptr<vlm::ILayer_INT32> BenchLayer() {
    static std::shared_ptr<vlm::ILayer_INT32> layer = vlmgen::MakeClassLayer(vlmgen::GenerateLandscape(BenchParams()));
    return layer;
}

// What a run computes.
enum Selection { kEverything = 0, kPatchFills = 1, kPairPass = 2, kJoins = 3 };

// Stub model with the neighbour rule fixed at 4; the table index range comes from the class
// descriptors built from the layer's census, so every table below spans exactly those classes.
std::shared_ptr<vlmtest::ModelStub> MakeModel(const std::shared_ptr<vlm::ILayer_INT32>& layer, int selection) {
    auto model = std::make_shared<vlmtest::ModelStub>();
    model->numerics[30010] = 4;
    model->numerics[30000] = 50.0;  // background share of the boundary edge
    model->numerics[30003] = 10.0;  // search radius, cell size 1
    model->numerics[30006] = 10.0;  // threshold distance
    model->options[50020] = true;
    model->options[50021] = true;
    model->options[50022] = true;
    model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
    const int32_t bgn = model->class_descriptors->get_IdxBegin();
    const int32_t end = model->class_descriptors->get_IdxEnd();
    auto depth = std::make_shared<vlm::CTable_EdgeDepthFIXED>(bgn, end);
    depth->set_Value(bgn, bgn, 2.0);  // two cells
    model->edge_depth = depth;
    model->edge_contrast = std::make_shared<vlm::CTable_EdgeContrast>(bgn, end);
    auto sim = std::make_shared<vlm::CTable_Similarity>(bgn, end);
    for (int32_t r = bgn; r < end; ++r)
        for (int32_t c = bgn; c < end; ++c) sim->set_Value(r, c, r == c ? 1.0 : 0.25);
    model->similarity = sim;

    using namespace vlm::mid;
    // kEverything selects all three groups plus the extras below; any other value selects only its
    // own group, e.g. kPairPass selects just pENN, pPROX and pSIMI.
    if (selection == kEverything || selection == kPatchFills) {
        for (int32_t id : {pGYRATE, pCORE, pECON}) model->Select(id);
    }
    if (selection == kEverything || selection == kPairPass) {
        for (int32_t id : {pENN, pPROX, pSIMI}) model->Select(id);
    }
    if (selection == kEverything || selection == kJoins) {
        for (int32_t id : {cCONNECT, lCONNECT}) model->Select(id);
    }
    // These metrics are only timed as part of the full selection, never as a case of their own.
    if (selection == kEverything) {
        for (int32_t id : {pCIRCLE, lCONTAG, lIJI, lSHDI, lSIDI, cAI, lAI}) model->Select(id);
    }
    return model;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Each iteration labels the landscape, then runs phases I to III; the
// benchmark's time is that of the phases, "ratio" their time over labelling.
void BM_PhasesVsLabelling(benchmark::State& state) {
    auto layer = BenchLayer();
    auto model = MakeModel(layer, static_cast<int>(state.range(0)));
    auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
    double label_total = 0.0, phases_total = 0.0;
    size_t patches = 0;
    // The landscape is labelled anew each iteration, because the phases run on the landscape the
    // labelling returns.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto landscape = scanner->ScanLandscape(layer, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        landscape->AnalysePatchLevel(layer);
        landscape->AnalyseClassAndLandscapeLevel(layer);
        const auto t2 = std::chrono::steady_clock::now();
        // Keeps the connectance result observable so the phases' work cannot be dropped by the
        // optimiser.
        benchmark::DoNotOptimize(landscape->m_Data.m_CONNECT);
        label_total += Seconds(t0, t1);
        phases_total += Seconds(t1, t2);
        patches = landscape->m_Patches.size();
        // Under UseManualTime only the phases' span counts as the benchmark time; the labelling is
        // measured but left out of it.
        state.SetIterationTime(Seconds(t1, t2));
    }
    // Averages per iteration; the ratio uses totals, e.g. 3 iterations with 3 s of labelling and 6
    // s of phases give label_ms 1000, phases_ms 2000, ratio 2.0.
    const double n = static_cast<double>(state.iterations());
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["label_ms"] = label_total / n * 1000.0;
    state.counters["phases_ms"] = phases_total / n * 1000.0;
    state.counters["ratio"] = phases_total / label_total;
}
// Four cases of three iterations each, one per selection, all against the same shared raster.
BENCHMARK(BM_PhasesVsLabelling)
    ->ArgName("selection")
    ->Arg(kEverything)
    ->Arg(kPatchFills)
    ->Arg(kPairPass)
    ->Arg(kJoins)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
