// Patch labelling and patch scores on the 4000 x 4000, 6-class benchmark
// landscape (about 275,000 patches under the 4-cell rule). Labelling in one
// scan (bands:0) and in bands of rows on all cores (bands:1; threads:
// VLM_THREADS).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "gen_landscape.h"
#include "tests/support/model_stub.h"
#include "vlm_core/class.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"

namespace {

// Times how long the scanner takes to label one generated landscape under the 4- and 8-cell rules,
// and how long the patch scores take to standardise and rank. Landscape() builds the class layer
// once and shares it between both rules. Each rule gets its own model stub, with the rule in
// numerics[30010] and class descriptors taken from the layer's census. BM_AllPatchScores labels
// once, fills the patch quantities with pseudo-random values, and then times only the score
// passes.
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

struct BenchLandscape {
    std::shared_ptr<vlm::ILayer_INT32> layer;
    std::shared_ptr<vlmtest::ModelStub> model;
};

// Builds a rule's entry on its first call. Any rule other than 8 uses the four entry.
BenchLandscape& Landscape(int rule) {
    static BenchLandscape four, eight;
    BenchLandscape& b = rule == 8 ? eight : four;
    if (!b.layer) {
        // Being static, the layer is generated only on the first call, so the second rule reuses
        // the same grid.
        static std::shared_ptr<vlm::ILayer_INT32> layer = vlmgen::MakeClassLayer(vlmgen::GenerateLandscape(BenchParams()));
        b.layer = layer;
        b.model = std::make_shared<vlmtest::ModelStub>();
        b.model->numerics[30010] = rule;
        b.model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
    }
    return b;
}

void BM_ScanLandscape(benchmark::State& state) {
    const int rule = static_cast<int>(state.range(0));
    BenchLandscape& b = Landscape(rule);
    auto scanner = vlm::CreateScanner(b.model, vlm::MakeProgressReporter(true));
    // A nonzero bands argument passes 0 and zero passes -1; these are the two modes the header
    // calls bands:1 and bands:0.
    scanner->set_BandRows(state.range(1) != 0 ? 0 : -1);
    size_t patches = 0;
    for (auto _ : state) {
        auto landscape = scanner->ScanLandscape(b.layer, nullptr);
        // Only the last iteration's patch count is reported.
        patches = landscape->m_Patches.size();
        benchmark::DoNotOptimize(landscape.get());
    }
    // This repeats BenchParams' 4000 x 4000 size, so cells/s goes wrong if that size changes
    // alone.
    const double cells = 4000.0 * 4000.0;
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["cells/s"] = benchmark::Counter(cells * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanLandscape)
    ->ArgNames({"rule", "bands"})
    ->ArgsProduct({{4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Standard scores and percentiles of every family, within the classes and
// within the landscape.
void BM_AllPatchScores(benchmark::State& state) {
    BenchLandscape& b = Landscape(4);
    auto scanner = vlm::CreateScanner(b.model, vlm::MakeProgressReporter(true));
    auto landscape = scanner->ScanLandscape(b.layer, nullptr);
    // Values for the quantities the later phases would fill, so that every
    // family sorts real, spread values.
    uint64_t h = 88172645463325252ull;
    // An xorshift step; the top 53 bits of h, scaled by 2^-53, give a double in [0, 1).
    const auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
        return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
    };
    for (auto& p : landscape->m_Patches) {
        p->RofG = std::sqrt(p->CellCount) * (0.5 + next());
        p->CORE = std::floor(p->CellCount * next());
        // Leaves one to three core areas of 1.0, since next() * 3 stays below 3.
        p->CoreAreas.assign(1 + static_cast<size_t>(next() * 3), 1.0);
        p->PROX = next() * 100.0;
        p->SIMI = next() * 50.0;
        p->ENN = 1.0 + std::floor(next() * 40.0) * 0.5;
        p->ECON = p->PerimeterSurfaceCount * next();
        p->CIRCUM = next();
    }
    landscape->m_Data.m_cntENN = static_cast<double>(landscape->m_Patches.size());
    // Each base m stands for four codes, m + 1 to m + 4, passed in turn to the class standardise
    // and rank and the landscape standardise and rank.
    const int bases[] = {10004, 10009, 10014, 10019, 10024, 10029, 10039, 10044,
                         10049, 10054, 10059, 10074, 10079, 10084, 10094};
    for (auto _ : state) {
        for (int m : bases) {
            for (auto& c : landscape->m_Classes) {
                // Only classes flagged m_IsLandscape are scored per class.
                if (!c->m_IsLandscape) continue;
                c->StandardiseClass(m + 1);
                c->RankClass(m + 2);
            }
            landscape->StandardiseLandscape(m + 3);
            landscape->RankLandscape(m + 4);
        }
    }
    state.counters["patches"] = static_cast<double>(landscape->m_Patches.size());
}
BENCHMARK(BM_AllPatchScores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
