// Labels the zones of a tile raster: connected cells of one value under the
// eight-neighbour rule, written to the zone buffer of a new group.
#pragma once

#include <memory>

#include "aoi_group.h"
#include "cellstack.h"

namespace vlm {

class CCheckMap;
class ILayer_INT32;

class IAOI_Scanner {
public:
    virtual std::shared_ptr<IAOI_Group> Scan(const std::shared_ptr<ILayer_INT32>& layer_aoi) = 0;
    virtual ~IAOI_Scanner() = default;
};

class CAOI_Scanner : public IAOI_Scanner {
public:
    CAOI_Scanner();
    std::shared_ptr<IAOI_Group> Scan(const std::shared_ptr<ILayer_INT32>& layer_aoi) override;

private:
    std::shared_ptr<CAOI_Patch> FillZone(int32_t row, int32_t col, IAOI_Group& group, CCheckMap& visited,
                                         CCheckMap& queued);

    CCellStack m_Stack;
    ILayer_INT32* m_Layer = nullptr;
};

std::shared_ptr<IAOI_Scanner> CreateAOIScanner();

}  // namespace vlm
