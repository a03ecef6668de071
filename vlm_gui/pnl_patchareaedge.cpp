// Patch area and edge page: AREA, PERIM, GYRATE and their class- and landscape-level deviations.

#include "pnl_patchareaedge.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

// Defaulted, so the page holds no model until AttachModel gives it one.
CPNL_PatchAreaEdge::CPNL_PatchAreaEdge() = default;

CPNL_PatchAreaEdge::~CPNL_PatchAreaEdge()
{
    // Drops this page's share of the model.
    m_Model.reset();
}

MetricMap CPNL_PatchAreaEdge::GetMetricMap() const
{
    // Fifteen boxes with ids 10004 to 10018: AREA, then PERIM, each followed by CSD, CPS, LSD and
    // LPS. GYRATE's four deviations come before its own box, 10014, which is written and read
    // last.
    return {
        {m_chkAREA, 10004},  // IDC_CHECK_AREA
        {m_chkAREA_CSD, 10005},  // IDC_CHECK_AREA_CSD
        {m_chkAREA_CPS, 10006},  // IDC_CHECK_AREA_CPS
        {m_chkAREA_LSD, 10007},  // IDC_CHECK_AREA_LSD
        {m_chkAREA_LPS, 10008},  // IDC_CHECK_AREA_LPS
        {m_chkPERIM, 10009},  // IDC_CHECK_PERIM
        {m_chkPERIM_CSD, 10010},  // IDC_CHECK_PERIM_CSD
        {m_chkPERIM_CPS, 10011},  // IDC_CHECK_PERIM_CPS
        {m_chkPERIM_LSD, 10012},  // IDC_CHECK_PERIM_LSD
        {m_chkPERIM_LPS, 10013},  // IDC_CHECK_PERIM_LPS
        {m_chkGYRATE_CSD, 10015},  // IDC_CHECK_GYRATE_CSD
        {m_chkGYRATE_CPS, 10016},  // IDC_CHECK_GYRATE_CPS
        {m_chkGYRATE_LSD, 10017},  // IDC_CHECK_GYRATE_LSD
        {m_chkGYRATE_LPS, 10018},  // IDC_CHECK_GYRATE_LPS
        {m_chkGYRATE, 10014},  // IDC_CHECK_GYRATE
    };
}

void CPNL_PatchAreaEdge::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Takes a share of the model. Commits and updates made before this return early.
    m_Model = std::move(model);
}

void CPNL_PatchAreaEdge::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes all fifteen boxes at once.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_PatchAreaEdge::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 refreshes the boxes. This page has no parameter line, and the root is not used.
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

void CPNL_PatchAreaEdge::SetMetricToolTips()
{
    // Sets hover texts for all fifteen boxes. The suffix names the kind: CSD is class-level
    // standard deviation, CPS class-level percentile, and LSD and LPS the same at landscape level.
    m_chkAREA->SetToolTip(wxT("Patch area"));
    m_chkAREA_CPS->SetToolTip(wxT("Patch area, Class-level percentile"));
    m_chkAREA_CSD->SetToolTip(wxT("Patch area, Class-level standard deviation"));
    m_chkAREA_LPS->SetToolTip(wxT("Patch area, Landscape-level percentile"));
    m_chkAREA_LSD->SetToolTip(wxT("Patch area, Landscape-level standard deviation"));
    m_chkGYRATE->SetToolTip(wxT("Radius of gyration"));
    m_chkGYRATE_CPS->SetToolTip(wxT("Radius of gyration, Class-level percentile"));
    m_chkGYRATE_CSD->SetToolTip(wxT("Radius of gyration, Class-level standard deviation"));
    m_chkGYRATE_LPS->SetToolTip(wxT("Radius of gyration, Landscape-level percentile"));
    m_chkGYRATE_LSD->SetToolTip(wxT("Radius of gyration, Landscape-level standard deviation"));
    m_chkPERIM->SetToolTip(wxT("Perimeter"));
    m_chkPERIM_CPS->SetToolTip(wxT("Perimeter, Class-level percentile"));
    m_chkPERIM_CSD->SetToolTip(wxT("Perimeter, Class-level standard deviation"));
    m_chkPERIM_LPS->SetToolTip(wxT("Perimeter, Landscape-level percentile"));
    m_chkPERIM_LSD->SetToolTip(wxT("Perimeter, Landscape-level standard deviation"));
}

void CPNL_PatchAreaEdge::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_patchareaedge: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Which box was clicked is not read; the whole page is written.
    CommitToModel();
}

void CPNL_PatchAreaEdge::OnSelectAll(wxCommandEvent& event)
{
    // ApplySelection gets no model, so the commit after it carries the new ticks into the model.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_PatchAreaEdge::OnDeselectAll(wxCommandEvent& event)
{
    // The boxes are cleared first, then committed.
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_PatchAreaEdge::OnInvertSelection(wxCommandEvent& event)
{
    // Each box flips first, then the whole page is written.
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

} // namespace vlm
