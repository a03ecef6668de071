#include "levelswitches.h"

#include "model_cat.h"
#include "options.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

bool GetLevelOptionIds(int32_t analysis_type, int32_t ids[4]) {
    static const int32_t kLevelOptions[7][4] = {
        // cell, patch, class, landscape
        {DO_NSTD_CELL_LEVEL_STATS, DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS},
        // The moving window computes neither the cell nor the patch level.
        {DO_XMWA_NO_LEVEL_STATS, DO_XMWA_NO_LEVEL_STATS, DO_XMWA_CLASS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS},
        {DO_XUPT_CELL_LEVEL_STATS, DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS, DO_XUPT_LANDS_LEVEL_STATS},
        {DO_XUNI_CELL_LEVEL_STATS, DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS, DO_XUNI_LANDS_LEVEL_STATS},
        {DO_PUPP_CELL_LEVEL_STATS, DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS, DO_PUPP_LANDS_LEVEL_STATS},
        {DO_RWOV_CELL_LEVEL_STATS, DO_RWOV_PATCH_LEVEL_STATS, DO_RWOV_CLASS_LEVEL_STATS, DO_RWOV_LANDS_LEVEL_STATS},
        {DO_RNOV_CELL_LEVEL_STATS, DO_RNOV_PATCH_LEVEL_STATS, DO_RNOV_CLASS_LEVEL_STATS, DO_RNOV_LANDS_LEVEL_STATS},
    };
    if (analysis_type < atNSTD || analysis_type > atRNOV) return false;
    for (int k = 0; k < 4; ++k) ids[k] = kLevelOptions[analysis_type - 1][k];
    return true;
}

void GetLevelSwitches(CLevelSwitches& record, IModel_CAT& model) {
    dbg_Checkpoint(1071);
    const int32_t type = model.get_AnalysisType();
    record.do_cell = record.do_patch = record.do_class = record.do_lands = false;
    if (type == atXMWA) {
        // The moving window reads its class and landscape options only.
        record.do_class = model.get_Option(DO_XMWA_CLASS_LEVEL_STATS);
        record.do_lands = model.get_Option(DO_XMWA_LANDS_LEVEL_STATS);
    } else {
        int32_t ids[4];
        if (GetLevelOptionIds(type, ids)) {
            record.do_cell = model.get_Option(ids[0]);
            record.do_patch = model.get_Option(ids[1]);
            record.do_class = model.get_Option(ids[2]);
            record.do_lands = model.get_Option(ids[3]);
        }
    }
    record.need_core = model.HasCoreMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_econ = model.HasEdgeContrastMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_gyrate = model.HasGyrateMetrics();
    record.need_prox = model.HasProxMetrics();
    record.need_simi = model.HasSimiMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_enn = model.HasEnnMetrics();
}

CLevelSwitches::CLevelSwitches(IModel_CAT& model) { GetLevelSwitches(*this, model); }

CLevelSwitches::CLevelSwitches(const std::shared_ptr<IModel_CAT>& model) { GetLevelSwitches(*this, *model); }

}  // namespace vlm
