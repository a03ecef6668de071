#include "engine_xuni.h"

#include <cmath>
#include <stdexcept>

#include "layer.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

CEngine_XUNI::CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_SAMPLING(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

int32_t CEngine_XUNI::GetCellSwitchId() { return DO_XUNI_CELL_LEVEL_STATS; }
int32_t CEngine_XUNI::GetPatchSwitchId() { return DO_XUNI_PATCH_LEVEL_STATS; }
int32_t CEngine_XUNI::GetClassSwitchId() { return DO_XUNI_CLASS_LEVEL_STATS; }
int32_t CEngine_XUNI::GetLandscapeSwitchId() { return DO_XUNI_LANDS_LEVEL_STATS; }

int32_t CEngine_XUNI::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    const int32_t size = m_Model->get_NumericInt(TILE_SIZE_XUNI);
    const double cell = layer_lnd->get_CellSize();
    const double side = cell > 0.0 ? TruncateToCells(static_cast<double>(size) / cell) : 0.0;
    if (!(side >= 1.0)) {
        LogAdd(lmtError, wfmt(L"The tile size (%d) is smaller than one cell of %f; please correct the tile size.",
                              size, cell));
        return vlmFailure;
    }
    const int32_t side_cells = side > 1e9 ? 1000000000 : static_cast<int32_t>(side);
    const std::wstring why = CStencil::CheckKernel(1, ksSquare, side_cells, 1);
    if (!why.empty()) {
        LogAdd(lmtError, why);
        return vlmFailure;
    }
    if (!LandscapeHoldsWindow(*layer_lnd, side_cells, L"tile")) return vlmFailure;
    const double border_percent = m_Model->get_Numeric(BORDER_PERCENT_XUNI);
    std::shared_ptr<CLayerPartitioner_XUNI> partitioner =
        CreatePartitioner_XUNI(layer_lnd, side_cells, border_percent);
    const int32_t total = partitioner->GetCount();
    partitioner->BeginIdGrid();
    CSampleRunner runner(*this, partitioner->get_Stencil(), total,
                         [total](int32_t n) { return wfmt(L"Processing tile %d of %d.", n, total); });
    runner.Run(0, static_cast<size_t>(total), [&partitioner](size_t index, CSampleWorker& worker) {
        return partitioner->CutTile(index, worker);
    });
    const int32_t valid = runner.get_Valid();
    LogAdd(lmtMessage, wfmt(L"SUMMARY: %d total number of tiles, %d valid tiles processed, and %d skipped.", total,
                            valid, total - valid));
    if (!partitioner->EndIdGrid()) NoteRasterNotSaved();
    return vlmSuccess;
}

}  // namespace vlm
