// Patch core area page: CORE, NCORE, CAI and their class- and landscape-level deviations.

#include "pnl_patchcorearea.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

// Defaulted, so the page has no model until AttachModel gives it one.
CPNL_PatchCoreArea::CPNL_PatchCoreArea() = default;

CPNL_PatchCoreArea::~CPNL_PatchCoreArea()
{
    // Drops this page's share of the model.
    m_Model.reset();
}

MetricMap CPNL_PatchCoreArea::GetMetricMap() const
{
    // Fifteen boxes with ids 10049 to 10063. CORE comes first with its CSD, CPS, LSD and LPS in id
    // order, then the deviations of NCORE and CAI. Last come their own boxes, 10054 and 10059, out
    // of id order.
    return {
        {m_chkCORE, 10049},  // IDC_CHECK_CORE
        {m_chkCORE_CSD, 10050},  // IDC_CHECK_CORE_CSD
        {m_chkCORE_CPS, 10051},  // IDC_CHECK_CORE_CPS
        {m_chkCORE_LSD, 10052},  // IDC_CHECK_CORE_LSD
        {m_chkCORE_LPS, 10053},  // IDC_CHECK_CORE_LPS
        {m_chkNCORE_CSD, 10055},  // IDC_CHECK_NCORE_CSD
        {m_chkNCORE_CPS, 10056},  // IDC_CHECK_NCORE_CPS
        {m_chkNCORE_LSD, 10057},  // IDC_CHECK_NCORE_LSD
        {m_chkNCORE_LPS, 10058},  // IDC_CHECK_NCORE_LPS
        {m_chkCAI_CSD, 10060},  // IDC_CHECK_CAI_CSD
        {m_chkCAI_CPS, 10061},  // IDC_CHECK_CAI_CPS
        {m_chkCAI_LSD, 10062},  // IDC_CHECK_CAI_LSD
        {m_chkCAI_LPS, 10063},  // IDC_CHECK_CAI_LPS
        {m_chkNCORE, 10054},  // IDC_CHECK_NCORE
        {m_chkCAI, 10059},  // IDC_CHECK_CAI
    };
}

void CPNL_PatchCoreArea::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Takes a share of the model. Commits and updates made before this return early.
    m_Model = std::move(model);
}

void CPNL_PatchCoreArea::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes all fifteen boxes, ticked or not.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_PatchCoreArea::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 refreshes the boxes. The root is not used.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    // Any other hint changes nothing and needs no model.
    default:
        break;
    }
}

void CPNL_PatchCoreArea::SetMetricToolTips()
{
    // Sets hover texts for all fifteen boxes. The suffix gives level and kind: CSD and CPS are
    // class-level standard deviation and percentile, and LSD and LPS are the same for the
    // landscape.
    m_chkCAI->SetToolTip(wxT("Core area index"));
    m_chkCAI_CPS->SetToolTip(wxT("Core area index, Class-level percentile"));
    m_chkCAI_CSD->SetToolTip(wxT("Core area index, Class-level standard deviation"));
    m_chkCAI_LPS->SetToolTip(wxT("Core area index, Landscape-level percentile"));
    m_chkCAI_LSD->SetToolTip(wxT("Core area index, Landscape-level standard deviation"));
    m_chkCORE->SetToolTip(wxT("Core area"));
    m_chkCORE_CPS->SetToolTip(wxT("Core area, Class-level percentile"));
    m_chkCORE_CSD->SetToolTip(wxT("Core area, Class-level standard deviation"));
    m_chkCORE_LPS->SetToolTip(wxT("Core area, Landscape-level percentile"));
    m_chkCORE_LSD->SetToolTip(wxT("Core area, Landscape-level standard deviation"));
    m_chkNCORE->SetToolTip(wxT("Number of core areas"));
    m_chkNCORE_CPS->SetToolTip(wxT("Number of core areas, Class-level percentile"));
    m_chkNCORE_CSD->SetToolTip(wxT("Number of core areas, Class-level standard deviation"));
    m_chkNCORE_LPS->SetToolTip(wxT("Number of core areas, Landscape-level percentile"));
    m_chkNCORE_LSD->SetToolTip(wxT("Number of core areas, Landscape-level standard deviation"));
}

void CPNL_PatchCoreArea::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_patchcorearea: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // The event is not read, so any box's click commits the whole page.
    CommitToModel();
}

void CPNL_PatchCoreArea::OnSelectAll(wxCommandEvent& event)
{
    // ApplySelection is given no model, so the commit that follows is what writes the new ticks.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_PatchCoreArea::OnDeselectAll(wxCommandEvent& event)
{
    // The boxes are cleared first, then the page is committed.
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_PatchCoreArea::OnInvertSelection(wxCommandEvent& event)
{
    // Each box flips first, then all fifteen are written.
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

} // namespace vlm
