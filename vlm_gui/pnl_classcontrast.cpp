// Class contrast page: CWED, TECI and the distribution statistics of ECON.

#include "pnl_classcontrast.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_ClassContrast::CPNL_ClassContrast() = default;

CPNL_ClassContrast::~CPNL_ClassContrast()
{
    // Releases this page's share of the shared model.
    m_Model.reset();
}

MetricMap CPNL_ClassContrast::GetMetricMap() const
{
    // CWED and TECI come after the six ECON boxes although their ids are lower. Every commit, show
    // and selection action uses this list, so a box missing here is ignored by all of them.
    return {
        {m_chkECON_MN, 10218},  // IDC_CHECK_ECON_MN
        {m_chkECON_AM, 10219},  // IDC_CHECK_ECON_AM
        {m_chkECON_MD, 10220},  // IDC_CHECK_ECON_MD
        {m_chkECON_RA, 10221},  // IDC_CHECK_ECON_RA
        {m_chkECON_SD, 10222},  // IDC_CHECK_ECON_SD
        {m_chkECON_CV, 10223},  // IDC_CHECK_ECON_CV
        {m_chkCWED, 10216},  // IDC_CHECK_CWED
        {m_chkTECI, 10217},  // ID_CHECK_TECI
    };
}

void CPNL_ClassContrast::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_ClassContrast::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_ClassContrast::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 reloads the boxes from the model; every other hint leaves them as the user set
    // them.
    switch (hint)
    {
    case 0:
        // With no model attached, the check fails and returns before any box is read.
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    default:
        break;
    }
}

void CPNL_ClassContrast::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_classcontrast: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // The whole map is written, not just the clicked box, so the model afterwards matches every
    // box on the page.
    CommitToModel();
}

void CPNL_ClassContrast::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    // The buttons only change the boxes; forwarding to the click handler is what commits them.
    OnMetricChecked(event);
}

void CPNL_ClassContrast::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_ClassContrast::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

} // namespace vlm
