// The random-points engine with overlap: random sample windows that may overlap.
#pragma once

#include <optional>

#include "sampling.h"

namespace vlm {

class CEngine_RWOV : public CEngine_SAMPLING {
public:
    // seed: when given, the shared generator is seeded with it before the
    // first draw of this engine (repeatable runs); by default the generator
    // keeps its clock seed.
    CEngine_RWOV(std::shared_ptr<IModel_CAT> model, int32_t* run_counter, std::optional<uint32_t> seed = std::nullopt);

    bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) override;

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) override;

private:
    std::optional<uint32_t> m_Seed;
};

}  // namespace vlm
