/*
 * Keeps the shape page's metric check boxes in step with the model. UpdateFromModel, on the
 * all-update hint, reads each metric's selection into its box. Any change, whether one box or a
 * selection button, writes every box back through CommitToModel. The box-to-metric map is rebuilt
 * on each call, and its order is the order in which boxes are read and written. Nothing is read or
 * written until a model is attached.
 */
#include "pnl_landscapeshape.h"

#include <wx/debug.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeShape::CPNL_LandscapeShape() = default;

CPNL_LandscapeShape::~CPNL_LandscapeShape() = default;

MetricMap CPNL_LandscapeShape::get_MetricMap() const
{
    // The grid is indexed column first, so the helper swaps the row and column it is given.
    auto box = [this](Row row, Column col) { return m_chkGrid[col][row]; };
    // Entries follow the write/read order, not the grid layout: the AM column and the PARA row
    // come after PAFRAC.
    return {
        {box(ROW_SHAPE, COL_MN), 10253},   // lSHAPE_MN
        {box(ROW_SHAPE, COL_MD), 10255},   // lSHAPE_MD
        {box(ROW_SHAPE, COL_RA), 10256},   // lSHAPE_RA
        {box(ROW_SHAPE, COL_SD), 10257},   // lSHAPE_SD
        {box(ROW_SHAPE, COL_CV), 10258},   // lSHAPE_CV
        {box(ROW_FRAC, COL_MN), 10259},    // lFRAC_MN
        {box(ROW_FRAC, COL_MD), 10261},    // lFRAC_MD
        {box(ROW_FRAC, COL_RA), 10262},    // lFRAC_RA
        {box(ROW_FRAC, COL_SD), 10263},    // lFRAC_SD
        {box(ROW_FRAC, COL_CV), 10264},    // lFRAC_CV
        {box(ROW_CIRCLE, COL_MN), 10277},  // lCIRCLE_MN
        {box(ROW_CIRCLE, COL_MD), 10279},  // lCIRCLE_MD
        {box(ROW_CIRCLE, COL_RA), 10280},  // lCIRCLE_RA
        {box(ROW_CIRCLE, COL_SD), 10281},  // lCIRCLE_SD
        {box(ROW_CIRCLE, COL_CV), 10282},  // lCIRCLE_CV
        {box(ROW_CONTIG, COL_MN), 10283},  // lCONTIG_MN
        {box(ROW_CONTIG, COL_MD), 10285},  // lCONTIG_MD
        {box(ROW_CONTIG, COL_RA), 10286},  // lCONTIG_RA
        {box(ROW_CONTIG, COL_SD), 10287},  // lCONTIG_SD
        {box(ROW_CONTIG, COL_CV), 10288},  // lCONTIG_CV
        {m_chkPAFRAC, 10289},              // lPAFRAC
        {box(ROW_SHAPE, COL_AM), 10254},   // lSHAPE_AM
        {box(ROW_FRAC, COL_AM), 10260},    // lFRAC_AM
        {box(ROW_PARA, COL_MN), 10265},    // lPARA_MN
        {box(ROW_PARA, COL_AM), 10266},    // lPARA_AM
        {box(ROW_PARA, COL_MD), 10267},    // lPARA_MD
        {box(ROW_PARA, COL_RA), 10268},    // lPARA_RA
        {box(ROW_PARA, COL_SD), 10269},    // lPARA_SD
        {box(ROW_PARA, COL_CV), 10270},    // lPARA_CV
        {box(ROW_CIRCLE, COL_AM), 10278},  // lCIRCLE_AM
        {box(ROW_CONTIG, COL_AM), 10284},  // lCONTIG_AM
    };
}

void CPNL_LandscapeShape::UpdateFromModel(IUpdateableWND* /*root*/, int hint)
{
    if (hint != UPDATE_HINT_ALL)
        return;
    wxASSERT(m_Model);
    // Release builds, where the assert is inactive, still skip the read when no model is attached.
    if (m_Model)
        ShowMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeShape::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeShape::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Attaching shows nothing by itself; the boxes keep their old state until the next all-update
    // hint.
    m_Model = std::move(model);
}

void CPNL_LandscapeShape::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    // ApplySelection only sets the boxes, so the model sees the change only through this commit.
    OnMetricChecked(event);
}

void CPNL_LandscapeShape::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeShape::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeShape::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Writes every box, not just the one that changed.
    CommitToModel();
}

} // namespace vlm
