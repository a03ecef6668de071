// The moving window end to end (cut, label, phases I-III, analyst, output
// cell) on a generated 1000 x 1000 landscape: windows per second for a 21 x 21
// square and round kernel, four landscape or four class metrics (or the four
// landscape metrics of the national-scale figure, SHDI, PR, ED and CONTAG,
// which the windows work out from counts alone), on one thread and on the
// whole pool (VLM_THREADS when set, else every core).
// VLM_BENCH_MWA_SIZE sets another landscape side (for quick looks).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gen_landscape.h"
#include "vlm_core/engine.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/parallel.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace {

class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

class QuietLog : public vlm::ILog {
public:
    void Add(uint32_t, const std::wstring&) override {}
    void AddList(uint32_t, const std::vector<std::wstring>&) override {}
    void AddRange(uint32_t, TextIterator, TextIterator) override {}
};

// The pool size the benchmark was started with (VLM_THREADS or the hardware).
const std::string& PoolThreads() {
    static const std::string threads = std::to_string(vlm::get_ThreadCount());
    return threads;
}

int32_t LandscapeSide() {
    if (const char* text = std::getenv("VLM_BENCH_MWA_SIZE")) {
        const int value = std::atoi(text);
        if (value >= 30) return value;
    }
    return 1000;
}

enum MetricSet { msLandscape = 0, msClass = 1, msCounted = 2 };

// range(0): kernel shape; range(1): kernel radius in cells (side 2r + 1);
// range(2): metric set; range(3): threads (0 = the whole pool).
void BM_MovingWindow(benchmark::State& state) {
    const int32_t n = LandscapeSide();
    const auto folder = std::filesystem::temp_directory_path() / ("vlm_bench_xmwa_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto previous_log = vlm::set_Log(std::make_shared<QuietLog>());
    auto session = vlm::create_Session(std::make_shared<NoUI>());
    auto previous_session = vlm::set_Session(session);

    vlmgen::GenParams gen;
    gen.rows = gen.cols = n;
    gen.classes = 6;
    gen.seed = 20261212;
    gen.feature = 12.0;
    gen.cell_size = 10.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(gen);
    const std::string path = (folder / "land.asc").string();
    vlmgen::WriteAsciiGrid(grid, path);

    auto model = vlm::create_Model_CAT(1);
    session->get_ActiveModelService()->set_ActiveModel(model);
    model->set_AnalysisType(vlm::atXMWA);
    const bool class_set = state.range(2) == msClass;
    model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, class_set);
    model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, !class_set);
    auto metrics = vlm::create_Metrics();
    const auto names = class_set                      ? std::vector<const wchar_t*>{L"cPLAND", L"cNP", L"cED", L"cLPI"}
                       : state.range(2) == msCounted ? std::vector<const wchar_t*>{L"lSHDI", L"lPR", L"lED", L"lCONTAG"}
                                                     : std::vector<const wchar_t*>{L"lNP", L"lSHDI", L"lLPI", L"lCONTAG"};
    for (const wchar_t* name : names) model->set_MetricSelected(metrics->get_IDOf(name), true);
    const int32_t shape = static_cast<int32_t>(state.range(0));
    const int32_t radius = static_cast<int32_t>(state.range(1));
    model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, shape);
    if (shape == vlm::ksSquare)
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, static_cast<int32_t>(2 * radius * 10 + 1));
    else
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, radius * 10);
    const std::wstring line =
        vlm::wfmt(L"%s, 10.0, 999, %d, %d, 1, 9999, IDF_ASCII", vlm::FromUtf8(path), grid.rows, grid.cols);
    model->get_InputBatch()->Add(session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false)));

    const std::string threads = state.range(3) == 0 ? PoolThreads() : std::to_string(state.range(3));
    ::setenv("VLM_THREADS", threads.c_str(), 1);
    const int64_t windows = static_cast<int64_t>(n - 2 * radius) * (n - 2 * radius);  // every centre the kernel fits
    for (auto _ : state) {
        auto engine = session->get_EngineFactory()->CreateEngine();
        engine->RunGuarded();
    }
    ::setenv("VLM_THREADS", PoolThreads().c_str(), 1);
    state.counters["windows/s"] =
        benchmark::Counter(static_cast<double>(windows * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = std::stod(threads);
    state.SetLabel(std::string(shape == vlm::ksSquare ? "square " : "round ") + std::to_string(2 * radius + 1) +
                   "x" + std::to_string(2 * radius + 1) + (class_set                      ? ", 4 class metrics"
                    : state.range(2) == msCounted ? ", SHDI PR ED CONTAG"
                                                  : ", 4 landscape metrics") +
                   ", " + threads + " thread(s), " + std::to_string(n) + "x" + std::to_string(n));
    vlm::set_Session(previous_session);
    vlm::set_Log(previous_log);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_MovingWindow)
    ->ArgNames({"shape", "radius", "metrics", "threads"})
    ->ArgsProduct({{vlm::ksSquare, vlm::ksCircle}, {10}, {msLandscape, msClass, msCounted}, {1, 0}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    PoolThreads();  // read before any case sets VLM_THREADS
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
