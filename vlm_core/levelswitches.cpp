/*
 * Works out, from a model, which statistic levels the current analysis type computes and which
 * costly patch quantities and tables the selected metrics need. GetLevelSwitches reads the four
 * level options through GetLevelOptionIds' per-type table and asks the model for each need. Where
 * the patch level is on, it then widens those needs through the patch-score families.
 * GetNeededTables turns the finished needs into tables through kTableRules, and
 * GetUnneededTableFiles sets them against the table paths the model names. Both CLevelSwitches
 * constructors only call GetLevelSwitches.
 */
#include "levelswitches.h"

#include <algorithm>

#include "metrics.h"
#include "model_cat.h"
#include "options.h"
#include "table_typed.h"
#include "vlm_strings.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// The patch-score families whose metric needs a costly patch quantity, with
// the switch it sets; the four scores follow their metric's id.
struct ScoreNeed {
    int32_t metric;
    // A pointer to the CLevelSwitches member that the family sets, so that one loop can serve
    // every family.
    bool CLevelSwitches::*need;
};
// Three families (pCORE, pNCORE and pCAI) feed the same need_core switch.
const ScoreNeed kScoreNeeds[] = {
    {mid::pGYRATE, &CLevelSwitches::need_gyrate}, {mid::pCIRCLE, &CLevelSwitches::need_circle},
    {mid::pCORE, &CLevelSwitches::need_core},     {mid::pNCORE, &CLevelSwitches::need_core},
    {mid::pCAI, &CLevelSwitches::need_core},      {mid::pPROX, &CLevelSwitches::need_prox},
    {mid::pSIMI, &CLevelSwitches::need_simi},     {mid::pENN, &CLevelSwitches::need_enn},
    {mid::pECON, &CLevelSwitches::need_econ},
};
// A family's scores are the four ids after its metric: for pGYRATE they are pGYRATE+1 to
// pGYRATE+4.
constexpr int32_t kScoreKinds = 4;

// The tables, with the switch that calls for each.
struct TableRule {
    bool CLevelSwitches::*need;
    TableNeed table;
};
// The row order is the order GetNeededTables returns, and so the order in which the tables are
// checked.
const TableRule kTableRules[] = {
    {&CLevelSwitches::need_core,
     {NeededTable::EdgeDepth, pclTABLE_PATH_EDGE_DEPTH,
      L"The metric selection require the Edge Depth table but the table is not loaded."}},
    {&CLevelSwitches::need_econ,
     {NeededTable::EdgeContrast, pclTABLE_PATH_EDGE_CONTRAST,
      L"The metric selection require the Edge Constrast table but the table is not loaded."}},
    {&CLevelSwitches::need_simi,
     {NeededTable::Similarity, pclTABLE_PATH_SIMILARITY,
      L"The metric selection require the Similarity table but the table is not loaded."}},
};

// The circumscribing circle is a patch quantity of phase II, wanted by the
// patch metric or any of its class and landscape statistics.
bool CircleMetricsSelected(IModel_CAT& model) {
    if (model.get_MetricSelected(mid::pCIRCLE, mlPatch)) return true;
    // The loops assume that a level's _MN to _CV ids are contiguous, as they are in the metric
    // table.
    for (int32_t id = mid::cCIRCLE_MN; id <= mid::cCIRCLE_CV; ++id)
        if (model.get_MetricSelected(id, mlClass)) return true;
    for (int32_t id = mid::lCIRCLE_MN; id <= mid::lCIRCLE_CV; ++id)
        if (model.get_MetricSelected(id, mlLandscape)) return true;
    return false;
}

}  // namespace

std::vector<TableNeed> GetNeededTables(const CLevelSwitches& record) {
    std::vector<TableNeed> tables;
    for (const TableRule& rule : kTableRules)
        if (record.*rule.need) tables.push_back(rule.table);
    return tables;
}

std::vector<std::pair<int32_t, std::wstring>> GetUnneededTableFiles(IModel_CAT& model) {
    std::vector<int32_t> needed;
    for (const TableNeed& need : GetNeededTables(CLevelSwitches(model)))
        if (need.table != NeededTable::EdgeDepth || !model.get_Option(pclEDGE_DEPTH_FIXED_USE))
            needed.push_back(need.path_id);
    std::vector<std::pair<int32_t, std::wstring>> files;
    // The resistance table has no rule in kTableRules, so a resistance file the model names is
    // always listed.
    for (int32_t id : {pclTABLE_PATH_EDGE_DEPTH, pclTABLE_PATH_EDGE_CONTRAST, pclTABLE_PATH_SIMILARITY,
                       pclTABLE_PATH_RESISTANCE}) {
        const std::wstring path = model.get_String(id);
        // An empty path names no file and is skipped.
        if (!path.empty() && std::find(needed.begin(), needed.end(), id) == needed.end()) files.emplace_back(id, path);
    }
    return files;
}

bool IsTableLoaded(IModel_CAT& model, NeededTable table) {
    switch (table) {
        case NeededTable::EdgeDepth: return model.get_EdgeDepthTable() != nullptr;
        case NeededTable::EdgeContrast: return model.get_EdgeContrastTable() != nullptr;
        case NeededTable::Similarity: return model.get_SimilarityTable() != nullptr;
    }
    // Reached only for a value outside the enum's three members.
    return false;
}

bool GetLevelOptionIds(int32_t analysis_type, int32_t ids[4]) {
    // Rows are indexed by analysis type minus one. The moving-window row repeats
    // DO_XMWA_NO_LEVEL_STATS for the cell and patch levels.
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
    // Checked before indexing. Type 3 reads row 2, the XUPT options; a type outside atNSTD to
    // atRNOV leaves ids untouched.
    if (analysis_type < atNSTD || analysis_type > atRNOV) return false;
    for (int k = 0; k < 4; ++k) ids[k] = kLevelOptions[analysis_type - 1][k];
    return true;
}

void GetLevelSwitches(CLevelSwitches& record, IModel_CAT& model) {
    dbg_Checkpoint(1071);
    const int32_t type = model.get_AnalysisType();
    // All four are cleared first, so a type that GetLevelOptionIds refuses computes no level.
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
    // The core, edge-contrast and similarity needs depend on the levels just read. The gyrate,
    // proximity and nearest-neighbour needs are asked of the model alone.
    record.need_core = model.HasCoreMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_econ = model.HasEdgeContrastMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_gyrate = model.HasGyrateMetrics();
    record.need_prox = model.HasProxMetrics();
    record.need_simi = model.HasSimiMetrics(record.do_patch, record.do_class, record.do_lands);
    record.need_enn = model.HasEnnMetrics();
    record.need_circle = CircleMetricsSelected(model);
    // Scores are made from patch values, so they add needs only when the patch level is computed.
    if (!record.do_patch) return;
    for (const ScoreNeed& score : kScoreNeeds) {
        bool& need = record.*score.need;
        // Stops at the first selected score and skips a family whose switch is already on. With
        // pGYRATE unselected but pGYRATE+2 selected, need_gyrate becomes true. Because three
        // families share need_core, a later one may find it already set.
        for (int32_t kind = 1; kind <= kScoreKinds && !need; ++kind)
            need = model.get_MetricSelected(score.metric + kind, mlPatch);
    }
}

CLevelSwitches::CLevelSwitches(IModel_CAT& model) { GetLevelSwitches(*this, model); }

CLevelSwitches::CLevelSwitches(const std::shared_ptr<IModel_CAT>& model) { GetLevelSwitches(*this, *model); }

}  // namespace vlm
