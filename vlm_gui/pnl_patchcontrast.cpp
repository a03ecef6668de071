// Patch contrast page: ECON and its class- and landscape-level deviations.

#include "pnl_patchcontrast.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_PatchContrast::CPNL_PatchContrast() = default;

CPNL_PatchContrast::~CPNL_PatchContrast()
{
    // Drops this page's share of the model.
    m_Model.reset();
}

MetricMap CPNL_PatchContrast::GetMetricMap() const
{
    // Five boxes with ids 10094 to 10098, listed as EDGE, CPS, CSD, LPS, LSD. So 10096 is written
    // before 10095, and 10098 before 10097.
    return {
        {m_chkEDGE, 10094},  // IDC_CHECK_EDGE
        {m_chkEDGECPS, 10096},  // IDC_CHECK_EDGECPS
        {m_chkEDGECSD, 10095},  // IDC_CHECK_EDGECSD
        {m_chkEDGELPS, 10098},  // IDC_CHECK_EDGELPS
        {m_chkEDGELSD, 10097},  // IDC_CHECK_EDGELSD
    };
}

void CPNL_PatchContrast::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Must come before commits and updates, which otherwise return early.
    m_Model = std::move(model);
}

void CPNL_PatchContrast::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_PatchContrast::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 refreshes the boxes. The root is not used, and other hints do nothing.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    default:
        break;
    }
}

void CPNL_PatchContrast::SetMetricToolTips()
{
    // Sets one hover text for each of the five boxes: the index itself, then its class- and
    // landscape-level percentile and standard deviation.
    m_chkEDGE->SetToolTip(wxT("Edge contrast index"));
    m_chkEDGECPS->SetToolTip(wxT("Edge contrast index, Class-level percentile"));
    m_chkEDGECSD->SetToolTip(wxT("Edge contrast index, Class-level standard deviation"));
    m_chkEDGELPS->SetToolTip(wxT("Edge contrast index, Landscape-level percentile"));
    m_chkEDGELSD->SetToolTip(wxT("Edge contrast index, Landscape-level standard deviation"));
}

void CPNL_PatchContrast::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_patchcontrast: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // A click on any box writes all five.
    CommitToModel();
}

void CPNL_PatchContrast::OnSelectAll(wxCommandEvent& event)
{
    // The boxes change first, and the commit then writes them, as ApplySelection has no model.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_PatchContrast::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_PatchContrast::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

} // namespace vlm
