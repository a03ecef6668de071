// The sampling engines end to end on the example landscape at 4000 x 4000
// cells (load, cut, label, phases I-III, analyst with the example's metrics,
// id raster): uniform tiles and user points, each at one thread and at all
// threads (VLM_THREADS when set, else the hardware's). Rates are samples per
// second over the whole run. The samples alone, and the save of the run's
// result files with the freeing of its sets, are timed apart too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "example_model.h"
#include "vlm_core/engine.h"
#include "vlm_core/engine_xuni.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/parallel.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/sampling.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace {

constexpr int32_t kSide = 4000;

class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

// Quiet, unless VLM_BENCH_LOG is set: then every line goes to standard error
// with the seconds since the log was made (where a run spends its time).
class QuietLog : public vlm::ILog {
public:
    void Add(uint32_t, const std::wstring& text) override {
        if (!std::getenv("VLM_BENCH_LOG")) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
        std::fprintf(stderr, "%8.3f %s\n", seconds, vlm::ToUtf8(text).c_str());
    }
    void AddList(uint32_t, const std::vector<std::wstring>&) override {}
    void AddRange(uint32_t, TextIterator, TextIterator) override {}

private:
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};

// The example inputs at 4000 x 4000 cells of 10 m (GeoTIFF, class
// descriptors, contrast table, the example's metric selection) and a point
// table, written once per process.
struct Inputs {
    std::filesystem::path folder;
    vlmexample::ExampleFiles files;
    std::filesystem::path points;
    int32_t point_count = 0;

    Inputs() {
        folder = std::filesystem::temp_directory_path() / ("vlm_bench_sampling_" + std::to_string(::getpid()));
        vlmexample::ExampleSpec spec;
        spec.name = "land";
        spec.rows = spec.cols = kSide;
        spec.cell_size = 10.0;
        spec.output_base = folder / "out" / "land";
        vlmexample::MakeExample(folder, spec, &files);
        // 40 x 40 points, 100 cells apart, each the centre of a window of 101 x 101 cells.
        points = folder / "points.vpl";
        std::ofstream table(points);
        table << "VPL_TABLE\n";
        for (int32_t i = 0; i < 40; ++i)
            for (int32_t j = 0; j < 40; ++j)
                table << "[" << ++point_count << " : " << 50 + 100 * i << " : " << 50 + 100 * j << "] ";
        table << "\n";
    }
    ~Inputs() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Inputs& TheInputs() {
    static Inputs inputs;
    return inputs;
}

// Sets VLM_THREADS for one benchmark: 0 asks for all threads (the variable as
// the caller set it, else the hardware).
class Threads {
public:
    explicit Threads(int64_t count) {
        const char* old = std::getenv("VLM_THREADS");
        if (old) m_Old = old;
        m_Had = old != nullptr;
        if (count > 0) setenv("VLM_THREADS", std::to_string(count).c_str(), 1);
    }
    ~Threads() {
        if (m_Had)
            setenv("VLM_THREADS", m_Old.c_str(), 1);
        else
            unsetenv("VLM_THREADS");
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

// range(0): the analysis type; range(1): threads, 0 for all.
void BM_Sampling(benchmark::State& state) {
    const Threads threads(state.range(1));
    auto previous_log = vlm::set_Log(std::make_shared<QuietLog>());
    auto session = vlm::create_Session(std::make_shared<NoUI>());
    auto previous_session = vlm::set_Session(session);
    Inputs& inputs = TheInputs();  // made through the session
    if (inputs.files.model.empty() || !std::filesystem::exists(inputs.files.model)) {
        state.SkipWithError("the example inputs could not be written");
        return;
    }

    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(inputs.files);
    if (!model) {
        state.SkipWithError("the example model could not be built");
        return;
    }
    session->get_ActiveModelService()->set_ActiveModel(model);
    const int32_t type = static_cast<int32_t>(state.range(0));
    model->set_AnalysisType(type);
    for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
        model->set_Option(id, true);
    int32_t samples = 0;
    if (type == vlm::atXUNI) {
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 1000);  // 100 cells: 40 x 40 tiles
        samples = (kSide / 100) * (kSide / 100);
    } else {
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 1000);  // radius 50 cells
        model->set_Option(vlm::PUPP_USE_GRID, false);
        model->set_String(vlm::PUPP_TABLE_PATH, vlm::FromUtf8(inputs.points.string()));
        samples = inputs.point_count;
    }

    size_t sets = 0;
    for (auto _ : state) {
        auto engine = session->get_EngineFactory()->CreateEngine();
        sets = engine->RunGuarded().size();
        state.PauseTiming();
        // The id raster of the run goes: the next run writes tiles00001 again.
        for (const auto& entry : std::filesystem::directory_iterator(inputs.files.raster.parent_path()))
            if (entry.path().filename().string().rfind("tiles", 0) == 0) std::filesystem::remove(entry.path());
        state.ResumeTiming();
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["threads"] = vlm::get_ThreadCount();
    state.counters["result_sets"] = static_cast<double>(sets);
    state.SetLabel(type == vlm::atXUNI ? "uniform tiles 100x100 cells" : "user points, windows 101x101 cells");
    vlm::set_Session(previous_session);
    vlm::set_Log(previous_log);
}

// A quiet session with the example model active, set to an analysis type
// with every level on; the earlier session and log come back at the end.
struct SampleRun {
    explicit SampleRun(int32_t analysis_type)
        : previous_log(vlm::set_Log(std::make_shared<QuietLog>())),
          session(vlm::create_Session(std::make_shared<NoUI>())),
          previous_session(vlm::set_Session(session)),
          type(analysis_type) {
        Inputs& inputs = TheInputs();
        model = inputs.files.model.empty() ? nullptr : vlmexample::BuildExampleModel(inputs.files);
        if (!model) return;
        session->get_ActiveModelService()->set_ActiveModel(model);
        model->set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
    }
    ~SampleRun() {
        vlm::set_Session(previous_session);
        vlm::set_Log(previous_log);
    }
    SampleRun(const SampleRun&) = delete;
    SampleRun& operator=(const SampleRun&) = delete;

    std::shared_ptr<vlm::ILog> previous_log;
    std::shared_ptr<vlm::ISession> session;
    std::shared_ptr<vlm::ISession> previous_session;
    int32_t type;
    std::shared_ptr<vlm::IModel_CAT> model;
};

// The samples alone, as the engines run them after loading the layer and
// before writing the id raster: cut, label, phases I-III and analyst of every
// tile or point window through the sampling runner. range(0): the analysis
// type; range(1): threads, 0 for all.
void BM_SamplingPhase(benchmark::State& state) {
    const Threads threads(state.range(1));
    const SampleRun run(static_cast<int32_t>(state.range(0)));
    if (!run.model) {
        state.SkipWithError("the example inputs could not be written");
        return;
    }
    Inputs& inputs = TheInputs();
    const std::shared_ptr<vlm::ISession>& session = run.session;
    const std::shared_ptr<vlm::IModel_CAT>& model = run.model;
    const int32_t type = run.type;
    auto layer = session->get_IOServices()->LoadLayerINT32(model->get_InputBatch()->get_Layer(0));
    if (!layer || !model->CheckRunRequirements(layer)) {
        state.SkipWithError("the example layer could not be loaded");
        return;
    }
    int32_t counter = 0;
    std::shared_ptr<vlm::CLayerPartitioner_XUNI> tiles;
    std::shared_ptr<vlm::CLayerPartitioner_PUPP> points;
    std::shared_ptr<vlm::CStencil> stencil;
    int32_t samples = 0;
    if (type == vlm::atXUNI) {
        tiles = vlm::CreatePartitioner_XUNI(layer, 100, 0.0);
        samples = tiles->GetCount();
    } else {
        stencil = vlm::MakeSamplingStencil(0, vlm::ksSquare, 50, 1);
        points = vlm::CreatePartitioner_PUPP(layer, stencil, false, L"", vlm::FromUtf8(inputs.points.string()), 0.0);
        samples = points->GetCount();
    }
    const vlm::CStencil& frame = tiles ? tiles->get_Stencil() : *stencil;
    size_t sets = 0;
    for (auto _ : state) {
        auto engine = std::make_shared<vlm::CEngine_XUNI>(model, &counter);
        vlm::CSampleRunner runner(*engine, frame, samples, [](int32_t) { return std::wstring(); });
        runner.Run(0, static_cast<size_t>(samples), [&](size_t index, vlm::CSampleWorker& worker) {
            return tiles ? tiles->CutTile(index, worker) : points->CutPoint(index, worker);
        });
        sets = static_cast<size_t>(runner.get_Valid());
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["threads"] = vlm::get_ThreadCount();
    state.counters["result_sets"] = static_cast<double>(sets);
    state.SetLabel(type == vlm::atXUNI ? "uniform tiles 100x100 cells, samples only"
                                       : "user points, windows 101x101 cells, samples only");
    model->ClearLandscapeLayer();
}

// The end of a run after its samples: the run's result files written under
// a base of their own (printed, written, made durable and put in place), then
// the run's result sets freed, as the console program does. range(0): the
// analysis type; range(1): threads, 0 for all.
void BM_SamplingSave(benchmark::State& state) {
    const Threads threads(state.range(1));
    const SampleRun run(static_cast<int32_t>(state.range(0)));
    if (!run.model) {
        state.SkipWithError("the example inputs could not be written");
        return;
    }
    Inputs& inputs = TheInputs();
    const std::shared_ptr<vlm::ISession>& session = run.session;
    const std::shared_ptr<vlm::IModel_CAT>& model = run.model;
    const int32_t type = run.type;
    if (type == vlm::atXUNI) {
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 1000);  // 100 cells: 40 x 40 tiles
    } else {
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 1000);  // radius 50 cells
        model->set_Option(vlm::PUPP_USE_GRID, false);
        model->set_String(vlm::PUPP_TABLE_PATH, vlm::FromUtf8(inputs.points.string()));
    }
    const std::filesystem::path out = inputs.folder / "save";
    std::filesystem::create_directories(out);
    size_t sets = 0;
    bool saved = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        auto store = vlm::create_ResultStore();
        {
            auto engine = session->get_EngineFactory()->CreateEngine();
            store->AddAll(engine->RunGuarded());
        }
        for (const auto& entry : std::filesystem::directory_iterator(inputs.files.raster.parent_path()))
            if (entry.path().filename().string().rfind("tiles", 0) == 0) std::filesystem::remove(entry.path());
        sets = static_cast<size_t>(store->idx_end());
        state.ResumeTiming();
        saved = sets > 0 && vlm::SaveRunResults(*store, store->At(0)->GetRunNumber(),
                                                vlm::FromUtf8((out / "land").string()), false, true, true, true) &&
                saved;
        store.reset();
    }
    if (!saved) state.SkipWithError("the result files could not be written");
    state.counters["threads"] = vlm::get_ThreadCount();
    state.counters["result_sets"] = static_cast<double>(sets);
    state.SetLabel(type == vlm::atXUNI ? "uniform tiles 100x100 cells, save and free"
                                       : "user points, windows 101x101 cells, save and free");
}

}  // namespace

BENCHMARK(BM_SamplingSave)
    ->ArgNames({"type", "threads"})
    ->Args({vlm::atXUNI, 1})
    ->Args({vlm::atXUNI, 0})
    ->Args({vlm::atPUPP, 1})
    ->Args({vlm::atPUPP, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK(BM_SamplingPhase)
    ->ArgNames({"type", "threads"})
    ->Args({vlm::atXUNI, 1})
    ->Args({vlm::atXUNI, 0})
    ->Args({vlm::atPUPP, 1})
    ->Args({vlm::atPUPP, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK(BM_Sampling)
    ->ArgNames({"type", "threads"})
    ->Args({vlm::atXUNI, 1})
    ->Args({vlm::atXUNI, 0})
    ->Args({vlm::atPUPP, 1})
    ->Args({vlm::atPUPP, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
