// The uniform-tiles engine: each layer cut into equal square tiles, every
// tile analysed as a landscape of its own, and the tile id raster written.
#pragma once

#include <memory>
#include <vector>

#include "layer_info.h"
#include "sampling.h"

namespace vlm {

class CEngine_XUNI : public CEngine_SAMPLING {
public:
    CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);
    bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) override;

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;
    // Begins the tile id grid from the record before the layer is loaded:
    // the grid depends on the tiling alone, and its compression, the longest
    // single piece of work of a run on several threads, then runs beside the
    // load too. The layer's analysis takes it over when the loaded layer
    // tiles the same; any other end gives it up, leaving no file behind.
    void AnalyseFile(std::shared_ptr<ILayer_INFO<int32_t>> record) override;

private:
    // The tile side in cells of the layer, or 0 after the line saying why
    // (a side below one cell, no kernel, a tile larger than the map).
    int32_t TileSideFor(const ILayer_INT32& layer);
    // The tile side in cells of a tile size over cells of this size; 0 when
    // the tile is smaller than one cell.
    int32_t TileSideCells(double cell) const;

    std::unique_ptr<CIdGridWrite> m_EarlyGrid;            // begun before the load
    std::unique_ptr<ILayer_INFO<int32_t>> m_EarlyRecord;  // the record it was begun from
    std::vector<TileRecord> m_EarlyTiles;                 // and its tiles
};

}  // namespace vlm
