// The user-tiles engine: the landscape cut by a user's tile raster, every tile
// id analysed as a masked landscape of its own, tiles on all cores (each
// worker masks a copy of the landscape).
#pragma once

#include "sampling.h"

namespace vlm {

class CEngine_XUPT : public CEngine_SAMPLING {
public:
    CEngine_XUPT(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);
    ~CEngine_XUPT() override = default;

    // "<external name>\<id, at least four digits>": the name of a tile's result set.
    static std::wstring MakeTileName(const std::wstring& external_name, int32_t id);
    // True when the tile raster has the landscape's rows, columns, cell size
    // and corner; otherwise false, with an error line naming both sizes.
    static bool TileLayerMatches(const ILayer_INT32& tiles, const ILayer_INT32& land, const std::wstring& spec);
    // The tile raster of the batch line |spec|, or empty after one line saying why.
    static std::shared_ptr<ILayer_INT32> LoadTileLayer(const std::wstring& spec);
    bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) override;

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;
};

}  // namespace vlm
