// The user-points engine: windows of the user's kernel around the points of
// a point table or a point raster, each analysed as a landscape of its own.
#pragma once

#include "sampling.h"

namespace vlm {

class CEngine_PUPP : public CEngine_SAMPLING {
public:
    CEngine_PUPP(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);

    bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) override;

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;

private:
    // The points of the layer with their window, or empty after the line
    // that says why (a window larger than the map, a point table or grid
    // that cannot be read or does not lie on the map).
    std::shared_ptr<CLayerPartitioner_PUPP> GatherPoints(const std::shared_ptr<ILayer_INT32>& layer_lnd);
};

}  // namespace vlm
