/*
 * Landscape core area page: ties the standalone boxes and a grid of statistic boxes (rows for
 * core, disjunct core and core area index, columns for the statistics) to metric ids in the model.
 * get_MetricMap flattens both into one list that the show, commit and bulk-selection steps walk.
 * Only the full hint loads the boxes from the model. Any box change commits the whole map.
 * AttachModel must come first.
 */
#include "pnl_landscapecorearea.h"

#include <wx/debug.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeCoreArea::CPNL_LandscapeCoreArea() = default;

CPNL_LandscapeCoreArea::~CPNL_LandscapeCoreArea() = default;

MetricMap CPNL_LandscapeCoreArea::get_MetricMap() const
{
    // The grid is indexed column first, then row: box(ROW_CAI, COL_SD) reads
    // m_chkGrid[COL_SD][ROW_CAI]. Swapping the indices would pair boxes with the wrong ids.
    auto box = [this](Row row, Column col) { return m_chkGrid[col][row]; };
    return {
        {m_chkCPLAND, 10291},             // lCPLAND (hidden box)
        {m_chkTCA, 10290},                // lTCA
        {m_chkNDCA, 10292},               // lNDCA
        {m_chkDCAD, 10293},               // lDCAD
        {box(ROW_CORE, COL_MN), 10294},   // lCORE_MN
        {box(ROW_CORE, COL_AM), 10295},   // lCORE_AM
        {box(ROW_CORE, COL_MD), 10296},   // lCORE_MD
        {box(ROW_CORE, COL_RA), 10297},   // lCORE_RA
        {box(ROW_CORE, COL_SD), 10298},   // lCORE_SD
        {box(ROW_CORE, COL_CV), 10299},   // lCORE_CV
        {box(ROW_DCORE, COL_MN), 10300},  // lDCORE_MN
        {box(ROW_DCORE, COL_AM), 10301},  // lDCORE_AM
        {box(ROW_DCORE, COL_MD), 10302},  // lDCORE_MD
        {box(ROW_DCORE, COL_RA), 10303},  // lDCORE_RA
        {box(ROW_DCORE, COL_SD), 10304},  // lDCORE_SD
        {box(ROW_DCORE, COL_CV), 10305},  // lDCORE_CV
        {box(ROW_CAI, COL_MN), 10306},    // lCAI_MN
        {box(ROW_CAI, COL_AM), 10307},    // lCAI_AM
        {box(ROW_CAI, COL_MD), 10308},    // lCAI_MD
        {box(ROW_CAI, COL_RA), 10309},    // lCAI_RA
        {box(ROW_CAI, COL_SD), 10310},    // lCAI_SD
        {box(ROW_CAI, COL_CV), 10311},    // lCAI_CV
    };
}

void CPNL_LandscapeCoreArea::UpdateFromModel(IUpdateableWND* /*root*/, int hint)
{
    // No parameter is shown here, so partial hints are ignored.
    if (hint != UPDATE_HINT_ALL)
        return;
    wxASSERT(m_Model);
    if (m_Model)
        ShowMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeCoreArea::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeCoreArea::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_LandscapeCoreArea::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    // Commits right after the bulk change so the model follows the grid at once.
    OnMetricChecked(event);
}

void CPNL_LandscapeCoreArea::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeCoreArea::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeCoreArea::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Commits every box in the map, grid and standalone alike.
    CommitToModel();
}

} // namespace vlm
