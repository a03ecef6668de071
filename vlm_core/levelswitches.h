// Which levels an analysis type computes and which costly patch quantities the
// selected metrics need; filled from a model at the start of a computation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    bool need_circle = false;
    bool do_cell = false;
    bool do_patch = false;
    bool do_class = false;
    bool do_lands = false;
};

// A table that a selection can need, and the words for its absence.
enum class NeededTable { EdgeDepth, EdgeContrast, Similarity };
struct TableNeed {
    NeededTable table;
    int32_t path_id;             // the model string holding the table's file path
    const wchar_t* missing_text;  // the error when the table is not there
};

// The tables the needs of the record call for, in the order they are checked.
std::vector<TableNeed> GetNeededTables(const CLevelSwitches& record);

// The table files the model names that no selected metric needs (the
// variable edge depth table beside a fixed depth, the resistance table
// always): string id of the path and the path.
std::vector<std::pair<int32_t, std::wstring>> GetUnneededTableFiles(IModel_CAT& model);

// Whether the model holds the table now (loaded with the landscape layer).
bool IsTableLoaded(IModel_CAT& model, NeededTable table);

// Fills every field of the record from the model. An analysis type outside
// 1 .. 7 computes no level. A patch score (_CSD, _CPS, _LSD, _LPS) is made
// from its metric's patch values, so where the patch level is computed a
// selected score needs what its metric needs, the metric selected or not.
void GetLevelSwitches(CLevelSwitches& record, IModel_CAT& model);

// The option ids of the four levels of an analysis type, in the order cell,
// patch, class, landscape. The moving window answers OPTION_ID_END (always
// off) for cell and patch. False for a type outside 1 .. 7.
bool GetLevelOptionIds(int32_t analysis_type, int32_t ids[4]);

}  // namespace vlm
