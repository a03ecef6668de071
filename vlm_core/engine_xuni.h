// The uniform-tiles engine: each layer cut into equal square tiles, every
// tile analysed as a landscape of its own, and the tile id raster written.
#pragma once

#include "sampling.h"

namespace vlm {

class CEngine_XUNI : public CEngine_SAMPLING {
public:
    CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;
};

}  // namespace vlm
