#include "engine_pupp.h"

#include <stdexcept>

#include "layer.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"
#include "scanner.h"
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

int32_t CEngine_PUPP::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    std::shared_ptr<CStencil> stencil = MakeKernelStencil(*layer_lnd, KERNEL_IDS_PUPP);
    if (!stencil) return vlmFailure;
    const bool use_grid = m_Model->get_Option(PUPP_USE_GRID);
    const std::wstring grid_info = m_Model->get_String(PUPP_GRID_INFO);
    const std::wstring table_path = m_Model->get_String(PUPP_TABLE_PATH);
    const double border_percent = m_Model->get_Numeric(BORDER_PERCENT_PUPP);
    std::shared_ptr<CLayerPartitioner_PUPP> partitioner =
        CreatePartitioner_PUPP(layer_lnd, stencil, use_grid, grid_info, table_path, border_percent);
    const int32_t total = partitioner->GetCount();
    std::shared_ptr<IProgressReporter> inner = MakeProgressReporter(true);
    std::shared_ptr<IScanner> scanner = CreateScanner(m_Model, inner);
    int32_t valid = 0;
    for (int32_t i = 0; i < total; ++i) {
        std::shared_ptr<ILayerPartition_INT32> partition = partitioner->NextPartition();
        if (!partition) continue;
        const int32_t index = partitioner->GetCurrentIndex();
        if (!partition->HasLayer()) continue;
        m_Progress->SetText1(wfmt(L"Processing sample %d of %d(max).", index, total));
        if (AnalyseSample(*this, partition->GetLayer(), scanner) == vlmSuccess) ++valid;
    }
    LogAdd(lmtMessage, wfmt(L"SUMMARY: %d total number of windows, %d valid windows processed, and %d skipped.",
                            total, valid, total - valid));
    return vlmSuccess;
}

}  // namespace vlm
