// The moving-window engine: kernel, output set-up, and the walk over the
// windows in parallel blocks of rows, band after band of the output rasters.
#include "engine_xmwa.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine_xmwa_worker.h"
#include "inputfile.h"
#include "layer.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "parallel.h"
#include "progress.h"
#include "resultsetmwa.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "table_classdescriptors.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// How often a worker asks the progress reporter whether a cancel was
// requested: often enough to stop a run well within a second whatever the
// kernel's size, seldom enough that the reporter's lock costs nothing.
constexpr std::chrono::milliseconds CANCEL_CHECK_INTERVAL{50};

// The workers of one dataset: a thread takes an idle one for a block of
// rows (or makes one) and gives it back, so no two threads share one.
class CWorkerPoolMWA {
public:
    template <class Make>
    explicit CWorkerPoolMWA(Make make) : m_Make(std::move(make)) {}

    std::unique_ptr<CWindowWorkerMWA> Take() {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (!m_Idle.empty()) {
                std::unique_ptr<CWindowWorkerMWA> worker = std::move(m_Idle.back());
                m_Idle.pop_back();
                return worker;
            }
        }
        return m_Make();
    }
    void Prepare(size_t count) {
        while (m_Idle.size() < count) m_Idle.push_back(m_Make());
    }
    void Give(std::unique_ptr<CWindowWorkerMWA> worker) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Idle.push_back(std::move(worker));
    }

private:
    std::function<std::unique_ptr<CWindowWorkerMWA>()> m_Make;
    std::mutex m_Lock;
    std::vector<std::unique_ptr<CWindowWorkerMWA>> m_Idle;
};

// A dataset that ends without success (failure, cancel, exception) stops the
// savers and leaves no output folder: only a whole set of rasters gets one.
struct AbandonUnlessWhole {
    IResultsetMWA& results;
    bool succeeded = false;
    ~AbandonUnlessWhole() {
        if (!succeeded) results.Abandon();
    }
};

}  // namespace

CEngine_XMWA::CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_BASE(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

CEngine_XMWA::~CEngine_XMWA() = default;

int32_t CEngine_XMWA::GetCellSwitchId() { return DO_XMWA_NO_LEVEL_STATS; }
int32_t CEngine_XMWA::GetPatchSwitchId() { return DO_XMWA_NO_LEVEL_STATS; }
int32_t CEngine_XMWA::GetClassSwitchId() { return DO_XMWA_CLASS_LEVEL_STATS; }
int32_t CEngine_XMWA::GetLandscapeSwitchId() { return DO_XMWA_LANDS_LEVEL_STATS; }

uint64_t CEngine_XMWA::RunMemoryNeed(uint64_t cells) {
    uint64_t outputs = 0;
    if (IsLandscapeLevelRequired()) outputs += static_cast<uint64_t>(m_Model->CountSelectedMetrics(mlLandscape, true));
    if (IsClassLevelRequired()) {
        uint64_t classes = 1;
        if (auto descriptors = m_Model->get_ClassDescriptors())
            classes = static_cast<uint64_t>(std::max(descriptors->get_IdxEnd() - descriptors->get_IdxBegin(), 1));
        outputs += classes * static_cast<uint64_t>(m_Model->CountSelectedMetrics(mlClass, true));
    }
    return MovingWindowMemoryNeed(cells, outputs);
}

std::unique_ptr<CStencil> CEngine_XMWA::WindowStencil(const ILayer_INT32& layer) {
    const CStencilTraits traits(m_Model, layer.get_CellSize(), KERNEL_IDS_XMWA);
    const int32_t radius = traits.get_RadiusCells();
    const std::wstring refusal = CStencil::CheckKernel(0, traits.m_KernelShape, radius, 1, L"moving window",
                                                       EscapeControls(layer.get_LayerInfo().get_NameExternal()));
    if (!refusal.empty()) {
        LogAdd(lmtError, refusal);
        return nullptr;
    }
    auto stencil = std::make_unique<CStencil>(0, traits.m_KernelShape, radius, 1);
    const int32_t span = stencil->get_Height() - 2;  // the kernel proper, 2r + 1
    const int32_t rows = layer.get_RowEnd() - layer.get_RowBgn();
    const int32_t cols = layer.get_ColEnd() - layer.get_ColBgn();
    if (rows < span || cols < span) {
        // No window fits: rasters of fill values alone would only mislead.
        LogAdd(lmtError, wfmt(L"The landscape (%d rows, %d columns) is too small for the moving window's kernel of "
                              L"%d x %d cells: a window needs at least %d rows and %d columns: %s",
                              rows, cols, span, span, span, span,
                              EscapeControls(layer.get_LayerInfo().get_NameExternal())));
        return nullptr;
    }
    return stencil;
}

bool CEngine_XMWA::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    return layer && WindowStencil(*layer) != nullptr;
}

int32_t CEngine_XMWA::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) {
    dbg_Checkpoint(6130);
    const std::unique_ptr<CStencil> kernel = WindowStencil(*layer);
    if (!kernel) return vlmFailure;
    const CStencil& stencil = *kernel;
    const int32_t side = stencil.get_Height();  // 2r + 3
    const int32_t span = side - 2;              // the kernel proper, 2r + 1

    // Window origins: store cells of the landscape under the stencil's cell
    // (0, 0), one row and column before the kernel. The first ones lie on the
    // frame, so that kernels start on the first data row and column as the
    // last ones end on the last: all four edges alike.
    const int32_t row_first = layer->get_RowBgn() - 1;
    const int32_t row_stop = layer->get_RowEnd() - span;
    const int32_t col_first = layer->get_ColBgn() - 1;
    const int32_t col_stop = layer->get_ColEnd() - span;
    const int64_t origin_rows = std::max(0, row_stop - row_first);
    const int64_t origin_cols = std::max(0, col_stop - col_first);
    const int64_t window_count = origin_rows * origin_cols;

    WindowRunMWA run;
    run.class_level = IsClassLevelRequired();
    run.lands_level = IsLandscapeLevelRequired();
    run.border_percent = m_Model->get_Numeric(BORDER_PERCENT_XMWA);
    run.analysis_type = m_Model->get_AnalysisType();

    std::shared_ptr<IResultsetMWA> results = CreateResultsetMWA(m_Model);
    AbandonUnlessWhole cleanup{*results};
    BatchSizing sizing;
    sizing.lnd_rows = layer->get_StoreRowCount();
    sizing.lnd_cols = layer->get_StoreColCount();
    sizing.wnd_rows = side;  // the window layer's store: the kernel in a frame of one
    sizing.wnd_cols = side;
    if (!results->PrepareOutputs(layer, sizing, run.class_level, run.lands_level)) return vlmFailure;
    LogAdd(lmtMessage, wfmt(L"Target folder for MWA output file: %s", results->GetOutputFolder()));

    // Blocks of work: whole rows of windows, or parts of rows when there are
    // too few rows to keep every thread busy (a long, narrow landscape).
    const int64_t threads = get_ThreadCount();
    const int64_t parts_per_row = std::min<int64_t>(origin_cols, (4 * threads + origin_rows - 1) / origin_rows);
    const int64_t part_width = (origin_cols + parts_per_row - 1) / parts_per_row;
    const int64_t block_count = origin_rows * parts_per_row;  // of a pass

    CWorkerPoolMWA workers([&] {
        return std::make_unique<CWindowWorkerMWA>(m_Model, *layer, stencil, *results, run);
    });
    // One worker per thread, made here on the run's thread.
    workers.Prepare(static_cast<size_t>(std::min<int64_t>(threads, block_count)));
    const int32_t half = side / 2;  // window origin to centre
    int64_t rows_done = 0;          // rows of windows of the pass, for the progress
    std::atomic<int64_t> analysed{0};  // windows whose values were written, over the passes
    while (results->NextBatch()) {
        m_Progress->SetRange(row_first, row_stop);
        m_Progress->SetText1(wfmt(L"Processing %d windows (pass %d of %d).", window_count, results->GetPass(),
                                  results->GetPassCount()));
        rows_done = 0;
        int32_t centre_first = 0;
        int32_t centre_stop = 0;
        while (results->NextBand(centre_first, centre_stop)) {
            // The rows of window origins whose centres lie in the band.
            const int32_t band_first = static_cast<int32_t>(
                std::clamp<int64_t>(static_cast<int64_t>(centre_first) - half, row_first, row_stop));
            const int32_t band_stop = static_cast<int32_t>(
                std::clamp<int64_t>(static_cast<int64_t>(centre_stop) - half, row_first, row_stop));
            const int64_t band_rows = band_stop - band_first;
            const int64_t band_blocks = band_rows * parts_per_row;
            // The blocks run on every thread of the pool. Each window writes
            // only its own centre cell, so the rasters do not depend on which
            // thread took which block.
            std::atomic<bool> stop{false};
            std::mutex progress_lock;
            int64_t blocks_done = 0;
            const auto position = [&] {
                return row_first + static_cast<int32_t>((rows_done * parts_per_row + blocks_done) / parts_per_row);
            };
            ParallelBlocks(static_cast<size_t>(band_blocks), 1, [&](size_t bgn, size_t end) {
                if (stop.load(std::memory_order_relaxed)) return;
                std::unique_ptr<CWindowWorkerMWA> worker;
                try {
                    worker = workers.Take();
                    auto last_check = std::chrono::steady_clock::now();
                    int64_t written = 0;
                    for (size_t k = bgn; k < end; ++k) {
                        const int64_t part = static_cast<int64_t>(k) % parts_per_row;
                        const int32_t i = band_first + static_cast<int32_t>(static_cast<int64_t>(k) / parts_per_row);
                        const int32_t j_first = col_first + static_cast<int32_t>(part * part_width);
                        const int32_t j_stop =
                            static_cast<int32_t>(std::min<int64_t>(col_stop, j_first + part_width));
                        for (int32_t j = j_first; j < j_stop; ++j) {
                            const auto now = std::chrono::steady_clock::now();
                            if (now - last_check >= CANCEL_CHECK_INTERVAL) {
                                last_check = now;
                                if (stop.load(std::memory_order_relaxed) ||
                                    m_Progress->GetState() == psCancelRequested) {
                                    stop.store(true);
                                    analysed += written;
                                    workers.Give(std::move(worker));
                                    return;
                                }
                            }
                            if (worker->AnalyseWindow(*layer, i, j)) ++written;
                        }
                        // Blocks end in any order; the position counts them, so it only rises.
                        std::lock_guard<std::mutex> guard(progress_lock);
                        ++blocks_done;
                        m_Progress->SetPosition(position());
                    }
                    analysed += written;
                } catch (...) {
                    stop.store(true);
                    throw;  // the first exception leaves ParallelBlocks once every block ended
                }
                workers.Give(std::move(worker));
            });
            // A cancel noticed by a worker is raised here, on the run's thread.
            m_Progress->SetPosition(position());
            if (stop.load()) return vlmFailure;  // stopped without a cancel to raise
            rows_done += band_rows;
            // A raster that can no longer be written fails the dataset now (its saver said why).
            if (!results->EndBand()) return vlmFailure;
        }
        // Rasters of fill values alone would pass for a result; every pass
        // walks the same windows, so the first one tells.
        if (analysed.load() == 0) {
            LogAdd(lmtError, wfmt(L"None of the %d windows was analysed: every window holds more border or no-data "
                                  L"cells than the border allowance of %g%% or no landscape.",
                                  static_cast<long long>(window_count), run.border_percent));
            return vlmFailure;
        }
        // A raster that cannot be written fails the dataset (the driver said why).
        if (!results->SaveBatch()) return vlmFailure;
    }
    if (!results->PublishFolder()) return vlmFailure;
    cleanup.succeeded = true;
    return vlmSuccess;
}

}  // namespace vlm
