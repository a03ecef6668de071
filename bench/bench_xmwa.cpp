// The moving window end to end (cut, label, phases I-III, analyst, output
// cell) on a generated landscape: windows per second for a few kernels.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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

// range(0): kernel shape, range(1): kernel size in cells (side of the square kernel proper / circle radius).
void BM_MovingWindow(benchmark::State& state) {
    const int32_t n = 150;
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
    model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
    model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
    auto metrics = vlm::create_Metrics();
    for (const wchar_t* name : {L"cPLAND", L"cNP", L"cED", L"lTA", L"lNP", L"lSHDI", L"lLPI", L"lCONTAG"})
        model->set_MetricSelected(metrics->get_IDOf(name), true);
    const int32_t shape = static_cast<int32_t>(state.range(0));
    const int32_t size = static_cast<int32_t>(state.range(1));
    model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, shape);
    if (shape == vlm::ksSquare)
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, static_cast<int32_t>(2 * size * 10 + 1));
    else
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, size * 10);
    const std::wstring line =
        vlm::wfmt(L"%s, 10.0, 999, %d, %d, 1, 9999, IDF_ASCII", vlm::FromUtf8(path), grid.rows, grid.cols);
    model->get_InputBatch()->Add(session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false)));

    const int64_t windows = static_cast<int64_t>(n - 2 * size - 1) * (n - 2 * size - 1);
    for (auto _ : state) {
        auto engine = session->get_EngineFactory()->CreateEngine();
        engine->RunGuarded();
    }
    state.counters["windows/s"] =
        benchmark::Counter(static_cast<double>(windows * state.iterations()), benchmark::Counter::kIsRate);
    vlm::set_Session(previous_session);
    vlm::set_Log(previous_log);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_MovingWindow)->Args({vlm::ksSquare, 1})->Args({vlm::ksSquare, 5})->Args({vlm::ksCircle, 5})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
