/*
 * Binds the RWOV kernel, sample-count and border options to the random-window analysis of
 * CEngine_SAMPLING, applying an optional seed once. The check only asks whether a random-window
 * stencil fits the layer.
 */
#include "engine_rwov.h"

#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"

namespace vlm {

CEngine_RWOV::CEngine_RWOV(std::shared_ptr<IModel_CAT> model, int32_t* run_counter, std::optional<uint32_t> seed)
    : CEngine_SAMPLING(std::move(model), run_counter), m_Seed(seed) {
    m_Progress = MakeProgressReporter(false);
}

int32_t CEngine_RWOV::GetCellSwitchId() { return DO_RWOV_CELL_LEVEL_STATS; }
int32_t CEngine_RWOV::GetPatchSwitchId() { return DO_RWOV_PATCH_LEVEL_STATS; }
int32_t CEngine_RWOV::GetClassSwitchId() { return DO_RWOV_CLASS_LEVEL_STATS; }
int32_t CEngine_RWOV::GetLandscapeSwitchId() { return DO_RWOV_LANDS_LEVEL_STATS; }

bool CEngine_RWOV::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    return layer && RandomWindowStencil(*layer, KERNEL_IDS_RWOV) != nullptr;
}

int32_t CEngine_RWOV::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    // The seed is used once, on the first analysed layer, and then reset; later layers draw on
    // from where the generator stands.
    if (m_Seed) {
        SeedRandomGenerator(*m_Seed);
        m_Seed.reset();
    }
    // This call passes true where the RNOV engine passes false, and it uses its own option ids and
    // message spelling.
    return AnalyseRandomDataset(layer_lnd, KERNEL_IDS_RWOV, SAMPLE_COUNT_RWOV, BORDER_PERCENT_RWOV, true,
                                L"%d points analysed.");
}

}  // namespace vlm
