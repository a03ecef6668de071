/*
 * Runs the user-points analysis on one layer. GatherPoints makes the kernel stencil, checks that
 * the map can hold the sample window, and builds a partitioner from the point options (grid or
 * table, border percent). CheckDataset gathers in full to refuse a layer with no points.
 * AnalyseDataset gathers again and passes each point's window through a CSampleRunner, then logs a
 * summary. A layer counts as analysed only when at least one window was valid.
 */
#include "engine_pupp.h"

#include <stdexcept>

#include "layer.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

CEngine_PUPP::CEngine_PUPP(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_SAMPLING(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

int32_t CEngine_PUPP::GetCellSwitchId() { return DO_PUPP_CELL_LEVEL_STATS; }
int32_t CEngine_PUPP::GetPatchSwitchId() { return DO_PUPP_PATCH_LEVEL_STATS; }
int32_t CEngine_PUPP::GetClassSwitchId() { return DO_PUPP_CLASS_LEVEL_STATS; }
int32_t CEngine_PUPP::GetLandscapeSwitchId() { return DO_PUPP_LANDS_LEVEL_STATS; }

std::shared_ptr<CLayerPartitioner_PUPP> CEngine_PUPP::GatherPoints(const std::shared_ptr<ILayer_INT32>& layer_lnd) {
    std::shared_ptr<CStencil> stencil = MakeKernelStencil(*layer_lnd, KERNEL_IDS_PUPP);
    if (!stencil) return nullptr;
    // The window spans the stencil size on each side of the centre cell, plus that cell: a stencil
    // size of 5 asks for an 11-cell window.
    if (!LandscapeHoldsWindow(*layer_lnd, 2 * stencil->get_Size() + 1, L"sample window")) return nullptr;
    const bool use_grid = m_Model->get_Option(PUPP_USE_GRID);
    const std::wstring grid_info = m_Model->get_String(PUPP_GRID_INFO);
    const std::wstring table_path = m_Model->get_String(PUPP_TABLE_PATH);
    const double border_percent = m_Model->get_Numeric(BORDER_PERCENT_PUPP);
    std::shared_ptr<CLayerPartitioner_PUPP> partitioner =
        CreatePartitioner_PUPP(layer_lnd, stencil, use_grid, grid_info, table_path, border_percent);
    // A failed gathering has already logged its reason, so null is returned with no further
    // message.
    if (partitioner->get_GatherFailed()) return nullptr;
    return partitioner;
}

bool CEngine_PUPP::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    if (!layer) return false;
    // No point on the map is no sample of what was asked for (the partitioner has said so).
    const std::shared_ptr<CLayerPartitioner_PUPP> partitioner = GatherPoints(layer);
    // Nothing from this check is kept: AnalyseDataset reads the point source and builds the
    // partitioner again.
    return partitioner && partitioner->GetCount() > 0;
}

int32_t CEngine_PUPP::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    // Unlike CheckDataset, which returns false, a null layer here is thrown as an error.
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    std::shared_ptr<CLayerPartitioner_PUPP> partitioner = GatherPoints(layer_lnd);
    if (!partitioner) return vlmFailure;
    const double border_percent = m_Model->get_Numeric(BORDER_PERCENT_PUPP);
    const CStencil& stencil_ref = partitioner->get_Stencil();
    const int32_t total = partitioner->GetCount();
    // The text counts samples from 0, as the point index did.
    CSampleRunner runner(*this, stencil_ref, total,
                         [total](int32_t n) { return wfmt(L"Processing sample %d of %d(max).", n - 1, total); });
    // Indices 0 to total-1 each cut one point's window into the worker. With 4 points, the
    // progress text for n = 1 reads "Processing sample 0 of 4(max)."
    runner.Run(0, static_cast<size_t>(total), [&partitioner](size_t index, CSampleWorker& worker) {
        return partitioner->CutPoint(index, worker);
    });
    const int32_t valid = runner.get_Valid();
    LogAdd(lmtMessage, wfmt(L"SUMMARY: %d total number of windows, %d valid windows processed, and %d skipped.",
                            total, valid, total - valid));
    // Points that all lie off the landscape give none of the samples asked for
    // (the partitioner has said so), and windows without a landscape none either.
    if (total > 0 && valid == 0)
        LogAdd(lmtError, wfmt(L"None of the %d sample windows was analysed: no window within the border allowance of "
                              L"%g%% holds a landscape.",
                              total, border_percent));
    // With 10 points and 3 valid windows, the summary reads 10, 3 and 7 skipped, and the layer
    // succeeds. With 0 valid windows, the error line is logged and the layer fails.
    return valid > 0 ? vlmSuccess : vlmFailure;
}

}  // namespace vlm
