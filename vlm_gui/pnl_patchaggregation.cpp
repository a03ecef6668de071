// Patch aggregation page: ENN, PROX, SIMI with their deviations, and the search radius line.

#include "pnl_patchaggregation.h"
#include "labelwrapper.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

// Registers the class for creation by name, which is what needs the default constructor below.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchAggregation, CPNL_PatchAggregationBASE);

// Sends the program's update-from-model event, whatever its id, to OnUpdateFromModelEvent.
wxBEGIN_EVENT_TABLE(CPNL_PatchAggregation, CPNL_PatchAggregationBASE)
    EVT_CUSTOM_RANGE(wxEVT_UPDATE_FROM_MODEL, wxID_ANY, wxID_ANY, CPNL_PatchAggregation::OnUpdateFromModelEvent)
wxEND_EVENT_TABLE()

CPNL_PatchAggregation::CPNL_PatchAggregation() = default;

CPNL_PatchAggregation::~CPNL_PatchAggregation()
{
    // Drops this page's share of the model, while any other holder of the pointer keeps it alive.
    m_Model.reset();
}

MetricMap CPNL_PatchAggregation::GetMetricMap() const
{
    // Built afresh on each call from the current box pointers. The order is PROX, SIMI, then ENN,
    // each followed by its CSD, CPS, LSD and LPS boxes, which is ids 10074 to 10088 in turn.
    return {
        {m_chkPROX, 10074},  // IDC_CHECK_PROX
        {m_chkPROX_CSD, 10075},  // IDC_CHECK_PROX_CSD
        {m_chkPROX_CPS, 10076},  // IDC_CHECK_PROX_CPS
        {m_chkPROX_LSD, 10077},  // IDC_CHECK_PROX_LSD
        {m_chkPROX_LPS, 10078},  // IDC_CHECK_PROX_LPS
        {m_chkSIMI, 10079},  // IDC_CHECK_SIMI
        {m_chkSIMI_CSD, 10080},  // IDC_CHECK_SIMI_CSD
        {m_chkSIMI_CPS, 10081},  // IDC_CHECK_SIMI_CPS
        {m_chkSIMI_LSD, 10082},  // IDC_CHECK_SIMI_LSD
        {m_chkSIMI_LPS, 10083},  // IDC_CHECK_SIMI_LPS
        {m_chkENN, 10084},  // IDC_CHECK_ENN
        {m_chkENN_CSD, 10085},  // IDC_CHECK_ENN_CSD
        {m_chkENN_CPS, 10086},  // IDC_CHECK_ENN_CPS
        {m_chkENN_LSD, 10087},  // IDC_CHECK_ENN_LSD
        {m_chkENN_LPS, 10088},  // IDC_CHECK_ENN_LPS
    };
}

void CPNL_PatchAggregation::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Must come before any commit or update, since without a model those return early through
    // wxCHECK_RET.
    m_Model = std::move(model);
}

void CPNL_PatchAggregation::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes every box in the map, ticked or not, and not only the one that was clicked.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_PatchAggregation::UpdateFromModel(IUpdateableWND* root, int hint)
{
    // Stored whatever the hint, null included. OnSearchRadiusChange passes a change on only while
    // this is non-null.
    m_Root = root;
    switch (hint)
    {
    // Full showing: the boxes, then the radius line.
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        ShowSearchRadiusLine();
        break;
    // Only the radius line is shown again, and the boxes keep their state.
    case 1:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowSearchRadiusLine();
        break;
    // Any other hint leaves the page as it is and needs no model.
    default:
        break;
    }
}

void CPNL_PatchAggregation::ShowSearchRadiusLine()
{
    // Reads the model without a check, so callers test m_Model first. The second text prints the
    // value to two places, so 2.5 shows as 2.50.
    ShowRealParameterLine(m_lblSearchRadius, m_Model->get_Numeric(NUMERIC_SEARCH_RADIUS), wxT("Search radius is unknown."),
                          wxT("Search radius is %0.2f."));
}

void CPNL_PatchAggregation::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_patchaggregation: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // The event is not read, so a click on any box commits the whole map.
    CommitToModel();
}

void CPNL_PatchAggregation::OnSelectAll(wxCommandEvent& event)
{
    // ApplySelection is given no model, so the commit that follows is what writes the new ticks to
    // it.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_PatchAggregation::OnDeselectAll(wxCommandEvent& event)
{
    // Same order as select-all: the boxes change first, then the page is committed.
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_PatchAggregation::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_PatchAggregation::OnSearchRadiusChange(wxCommandEvent& WXUNUSED(event))
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // false picks the real-number entry. A cancel, or any result other than Written, returns here
    // without a refresh.
    if (RunChangeValueFlow(this, *m_Model, NUMERIC_SEARCH_RADIUS, wxT("Changing search radius"),
                           wxT("Wrong entry for Search radius: please try again"), false) != EntryResult::Written)
        return;
    // The root is asked to show the new radius, with a null root passed down.
    if (m_Root != nullptr)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_SEARCH_RADIUS);
}

void CPNL_PatchAggregation::OnUpdateFromModelEvent(wxEvent& WXUNUSED(event))
{
    // The null root given here is stored as m_Root by UpdateFromModel.
    UpdateFromModel(nullptr, UPDATE_HINT_ALL);
}

} // namespace vlm
