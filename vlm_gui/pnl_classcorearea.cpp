// Class core area page: TCA, CPLAND, NDCA, DCAD and the distribution statistics of CORE, DCORE and CAI.

#include "pnl_classcorearea.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_ClassCoreArea::CPNL_ClassCoreArea() = default;

CPNL_ClassCoreArea::~CPNL_ClassCoreArea()
{
    // Drops this page's reference to the model.
    m_Model.reset();
}

MetricMap CPNL_ClassCoreArea::GetMetricMap() const
{
    // CPLAND is listed before TCA although TCA has the lower id; after those two, the ids rise one
    // by one through CORE, DCORE and CAI. Every commit, refresh and selection action on the page
    // walks this list, so a new box must be added here.
    return {
        {m_chkCPLAND, 10159},  // IDC_CHECK_CPLAND
        {m_chkTCA, 10158},  // IDC_CHECK_TCA
        {m_chkNDCA, 10160},  // IDC_CHECK_NDCA
        {m_chkDCAD, 10161},  // IDC_CHECK_DCAD
        {m_chkCORE_MN, 10162},  // IDC_CHECK_CORE_MN
        {m_chkCORE_AM, 10163},  // IDC_CHECK_CORE_AM
        {m_chkCORE_MD, 10164},  // IDC_CHECK_CORE_MD
        {m_chkCORE_RA, 10165},  // IDC_CHECK_CORE_RA
        {m_chkCORE_SD, 10166},  // IDC_CHECK_CORE_SD
        {m_chkCORE_CV, 10167},  // IDC_CHECK_CORE_CV
        {m_chkDCORE_MN, 10168},  // IDC_CHECK_DCORE_MN
        {m_chkDCORE_AM, 10169},  // IDC_CHECK_DCORE_AM
        {m_chkDCORE_MD, 10170},  // IDC_CHECK_DCORE_MD
        {m_chkDCORE_RA, 10171},  // IDC_CHECK_DCORE_RA
        {m_chkDCORE_SD, 10172},  // IDC_CHECK_DCORE_SD
        {m_chkDCORE_CV, 10173},  // IDC_CHECK_DCORE_CV
        {m_chkCAI_MN, 10174},  // IDC_CHECK_CAI_MN
        {m_chkCAI_AM, 10175},  // IDC_CHECK_CAI_AM
        {m_chkCAI_MD, 10176},  // IDC_CHECK_CAI_MD
        {m_chkCAI_RA, 10177},  // IDC_CHECK_CAI_RA
        {m_chkCAI_SD, 10178},  // IDC_CHECK_CAI_SD
        {m_chkCAI_CV, 10179},  // IDC_CHECK_CAI_CV
    };
}

void CPNL_ClassCoreArea::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_ClassCoreArea::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_ClassCoreArea::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 is handled; the root pointer is ignored, and other hints leave the boxes
    // untouched.
    switch (hint)
    {
    case 0:
        // Returns early with a failed check when AttachModel has not run yet.
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    default:
        break;
    }
}

void CPNL_ClassCoreArea::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_classcorearea: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes all twenty-two boxes of the map on each click, whichever box changed.
    CommitToModel();
}

void CPNL_ClassCoreArea::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    // The boxes change first and the forwarded click then writes them; in the other order the
    // model would keep the old states.
    OnMetricChecked(event);
}

void CPNL_ClassCoreArea::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_ClassCoreArea::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    // The inverted states reach the model only through the forwarded call that follows.
    OnMetricChecked(event);
}

} // namespace vlm
