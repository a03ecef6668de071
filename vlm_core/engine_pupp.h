// The user-points engine: windows of the user's kernel around the points of
// a point table or a point raster, each analysed as a landscape of its own.
#pragma once

#include "sampling.h"

namespace vlm {

class CEngine_PUPP : public CEngine_SAMPLING {
public:
    CEngine_PUPP(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;
};

}  // namespace vlm
