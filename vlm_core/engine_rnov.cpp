/*
 * Binds the RNOV kernel, sample-count and border options to the random-window analysis of
 * CEngine_SAMPLING, applying an optional seed once. The check only asks whether a random-window
 * stencil fits the layer.
 */
#include "engine_rnov.h"

#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"

namespace vlm {

CEngine_RNOV::CEngine_RNOV(std::shared_ptr<IModel_CAT> model, int32_t* run_counter, std::optional<uint32_t> seed)
    : CEngine_SAMPLING(std::move(model), run_counter), m_Seed(seed) {
    m_Progress = MakeProgressReporter(false);
}

int32_t CEngine_RNOV::GetCellSwitchId() { return DO_RNOV_CELL_LEVEL_STATS; }
int32_t CEngine_RNOV::GetPatchSwitchId() { return DO_RNOV_PATCH_LEVEL_STATS; }
int32_t CEngine_RNOV::GetClassSwitchId() { return DO_RNOV_CLASS_LEVEL_STATS; }
int32_t CEngine_RNOV::GetLandscapeSwitchId() { return DO_RNOV_LANDS_LEVEL_STATS; }

bool CEngine_RNOV::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    return layer && RandomWindowStencil(*layer, KERNEL_IDS_RNOV) != nullptr;
}

int32_t CEngine_RNOV::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    // The seed is applied before the first analysed layer and then cleared, so later layers of the
    // batch go on with the same random sequence rather than restarting it.
    if (m_Seed) {
        SeedRandomGenerator(*m_Seed);
        m_Seed.reset();
    }
    return AnalyseRandomDataset(layer_lnd, KERNEL_IDS_RNOV, SAMPLE_COUNT_RNOV, BORDER_PERCENT_RNOV, false,
                                L"%d points analyzed.");
}

}  // namespace vlm
