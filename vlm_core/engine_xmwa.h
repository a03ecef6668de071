// The moving-window engine: for every cell on which a whole kernel fits, the
// window centred on it is labelled and analysed, and every selected class
// and landscape metric goes into that cell of the metric's output raster.
// A run produces rasters only (no result sets). Rows of windows are analysed
// on every thread of the worker pool; the rasters do not depend on how many.
#pragma once

#include <memory>

#include "engine_base.h"

namespace vlm {

class CStencil;

class CEngine_XMWA : public CEngine_BASE {
public:
    CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);
    ~CEngine_XMWA() override;
    bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) override;

protected:
    // No cell or patch level: these name no option (their tests answer false).
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;      // DO_XMWA_CLASS_LEVEL_STATS
    int32_t GetLandscapeSwitchId() override;  // DO_XMWA_LANDS_LEVEL_STATS
    // 1 when the windows were walked and the rasters written; another value,
    // after logging why, when the kernel cannot be built, no window fits the
    // landscape, there is no output to make or a raster could not be written.
    // A dataset that ends without success (cancel included) removes its
    // output folder when the folder holds no file.
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) override;
    // The layer and, for each output raster, what the raster library holds of
    // it until the file is whole and the stack of the thread that saves it.
    uint64_t RunMemoryNeed(uint64_t cells) override;

private:
    // The kernel of the layer's windows, or empty after the line saying why
    // (no kernel, or no window fits the landscape).
    std::unique_ptr<CStencil> WindowStencil(const ILayer_INT32& layer);
};

}  // namespace vlm
