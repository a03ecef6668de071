// Which levels an analysis type computes and which costly patch quantities the
// selected metrics need; filled from a model at the start of a computation.
#pragma once

#include <cstdint>
#include <memory>

namespace vlm {

class IModel_CAT;

class CLevelSwitches {
public:
    explicit CLevelSwitches(IModel_CAT& model);
    explicit CLevelSwitches(const std::shared_ptr<IModel_CAT>& model);
    ~CLevelSwitches() {}

    bool need_core = false;
    bool need_econ = false;
    bool need_gyrate = false;
    bool need_prox = false;
    bool need_simi = false;
    bool need_enn = false;
    bool do_cell = false;
    bool do_patch = false;
    bool do_class = false;
    bool do_lands = false;
};

// Fills every field of the record from the model. An analysis type outside
// 1 .. 7 computes no level.
void GetLevelSwitches(CLevelSwitches& record, IModel_CAT& model);

// The option ids of the four levels of an analysis type, in the order cell,
// patch, class, landscape. The moving window answers OPTION_ID_END (always
// off) for cell and patch. False for a type outside 1 .. 7.
bool GetLevelOptionIds(int32_t analysis_type, int32_t ids[4]);

}  // namespace vlm
