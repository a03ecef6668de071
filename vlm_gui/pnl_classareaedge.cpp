// Class area and edge page: CA, PLAND, LPI, TE, ED, AREA and GYRATE statistics, and the background edge line.

#include "pnl_classareaedge.h"
#include "labelwrapper.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_ClassAreaEdge::CPNL_ClassAreaEdge() = default;

CPNL_ClassAreaEdge::~CPNL_ClassAreaEdge()
{
    // Releases only this page's share of the model; any other holder keeps it alive.
    m_Model.reset();
}

MetricMap CPNL_ClassAreaEdge::GetMetricMap() const
{
    // Ids do not follow list order (the TA box, with the lowest id, sits after the PA boxes).
    // Showing, committing and the selection buttons all go through this map, so a box left out of
    // it is never touched by any of them.
    return {
        {m_chkPLAND, 10102},  // IDC_CHECK_PLAND
        {m_chkLPI, 10105},  // IDC_CHECK_LPI
        {m_chkEDGE, 10106},  // IDC_CHECK_EDGE
        {m_chkED, 10107},  // IDC_CHECK_ED
        {m_chkPA_MN, 10109},  // IDC_CHECK_PA_MN
        {m_chkPA_AMN, 10110},  // IDC_CHECK_PA_AMN
        {m_chkPA_MD, 10111},  // IDC_CHECK_PA_MD
        {m_chkPA_RA, 10112},  // IDC_CHECK_PA_RA
        {m_chkPA_SD, 10113},  // IDC_CHECK_PA_SD
        {m_chkPA_CV, 10114},  // IDC_CHECK_PA_CV
        {m_chkTA, 10101},  // Total Area
        {m_chkGYRATE_MN, 10115},  // IDC_CHECK_GYRATE_MN
        {m_chkGYRATE_AMN, 10116},  // IDC_CHECK_GYRATE_AMN
        {m_chkGYRATE_MD, 10117},  // IDC_CHECK_GYRATE_MD
        {m_chkGYRATE_RA, 10118},  // IDC_CHECK_GYRATE_RA
        {m_chkGYRATE_SD, 10119},  // IDC_CHECK_GYRATE_SD
        {m_chkGYRATE_CV, 10120},  // IDC_CHECK_GYRATE_CV
    };
}

void CPNL_ClassAreaEdge::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_ClassAreaEdge::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_ClassAreaEdge::UpdateFromModel(IUpdateableWND* root, int hint)
{
    // The root is stored for every hint, ignored ones included, so OnBackgroundEdgeChange later
    // notifies whichever root came last, and nobody if that root was null.
    m_Root = root;
    // Hint 0 refreshes the boxes and the edge line, hint 2 refreshes the edge line only, and any
    // other hint leaves the page unchanged.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        ShowBackgroundEdgeLine();
        break;
    case 2:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowBackgroundEdgeLine();
        break;
    default:
        break;
    }
}

void CPNL_ClassAreaEdge::ShowBackgroundEdgeLine()
{
    // Dereferences the model without a check, so callers must test m_Model first, as
    // UpdateFromModel does.
    SetValueLine(m_lblBackgroundEdge, BackgroundEdgeLine(m_Model->get_Numeric(NUMERIC_BGND_PART_EDGE_VAL)));
}

void CPNL_ClassAreaEdge::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_classareaedge: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitToModel();
}

void CPNL_ClassAreaEdge::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    // Forwards to the click handler so that the new box states reach the model in one whole-page
    // write.
    OnMetricChecked(event);
}

void CPNL_ClassAreaEdge::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_ClassAreaEdge::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_ClassAreaEdge::OnBackgroundEdgeChange(wxCommandEvent& WXUNUSED(event))
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // When the flow reports false, no page is told to re-read the model.
    if (!RunBackgroundProportionFlow(this, *m_Model))
        return;
    // This page never redraws its own edge line here, so without a root no page shows the changed
    // value.
    if (m_Root != nullptr)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_BGND_PART_EDGE);
}

} // namespace vlm
