/*
 * Landscape contrast page: a set of metric check boxes tied to the model through get_MetricMap,
 * with no parameter line and no root updater. Only the full hint loads the boxes from the model.
 * Each box change or bulk action commits the whole map back at once. AttachModel must run first,
 * or every entry point asserts and does nothing.
 */
#include "pnl_landscapecontrast.h"

#include <wx/debug.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeContrast::CPNL_LandscapeContrast() = default;

CPNL_LandscapeContrast::~CPNL_LandscapeContrast() = default;

MetricMap CPNL_LandscapeContrast::get_MetricMap() const
{
    return {
        {m_chkCWED, 10348},     // lCWED
        {m_chkTECI, 10349},     // lTECI
        {m_chkECON_MN, 10350},  // lECON_MN
        {m_chkECON_AM, 10351},  // lECON_AM
        {m_chkECON_MD, 10352},  // lECON_MD
        {m_chkECON_RA, 10353},  // lECON_RA
        {m_chkECON_SD, 10354},  // lECON_SD
        {m_chkECON_CV, 10355},  // lECON_CV
    };
}

void CPNL_LandscapeContrast::UpdateFromModel(IUpdateableWND* /*root*/, int hint)
{
    // The page shows no parameter line, so only the full hint has work to do.
    if (hint != UPDATE_HINT_ALL)
        return;
    wxASSERT(m_Model);
    if (m_Model)
        ShowMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeContrast::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeContrast::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_LandscapeContrast::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    // Commits right after the bulk change so the model matches the boxes.
    OnMetricChecked(event);
}

void CPNL_LandscapeContrast::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeContrast::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeContrast::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Commits the whole map rather than the clicked box alone.
    CommitToModel();
}

} // namespace vlm
