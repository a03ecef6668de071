// Class aggregation page: isolation statistics, connectance, subdivision and aggregation metrics, search radius and threshold distance lines.

#include "pnl_classaggregation.h"
#include "labelwrapper.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_ClassAggregation::CPNL_ClassAggregation() = default;

CPNL_ClassAggregation::~CPNL_ClassAggregation()
{
    m_Model.reset();
}

// A fresh table is built on each call, pairing each of the 31 checkboxes with its numeric id.
// Commit, show and all three selection commands walk this same table, so a box added here is
// covered by all of them.
MetricMap CPNL_ClassAggregation::GetMetricMap() const
{
    return {
        {m_chkCLUMPY, 10224},  // IDC_CHECK_CLUMPY
        {m_chkPLADJ, 10225},  // IDC_CHECK_PLADJ
        {m_chkAI, 10374},  // IDC_CHECK_AI
        {m_chkPROX_MN, 10192},  // IDC_CHECK_PROX_MN
        {m_chkPROX_AM, 10193},  // IDC_CHECK_PROX_AM
        {m_chkPROX_MD, 10194},  // IDC_CHECK_PROX_MD
        {m_chkPROX_RA, 10195},  // IDC_CHECK_PROX_RA
        {m_chkPROX_SD, 10196},  // IDC_CHECK_PROX_SD
        {m_chkPROX_CV, 10197},  // IDC_CHECK_PROX_CV
        {m_chkSIMI_MN, 10198},  // IDC_CHECK_SIMI_MN
        {m_chkSIMI_AM, 10199},  // IDC_CHECK_SIMI_AM
        {m_chkSIMI_MD, 10200},  // IDC_CHECK_SIMI_MD
        {m_chkSIMI_RA, 10201},  // IDC_CHECK_SIMI_RA
        {m_chkSIMI_SD, 10202},  // IDC_CHECK_SIMI_SD
        {m_chkSIMI_CV, 10203},  // IDC_CHECK_SIMI_CV
        {m_chkNNE_MN, 10204},  // IDC_CHECK_NNE_MN
        {m_chkNNE_AM, 10205},  // IDC_CHECK_NNE_AM
        {m_chkNNE_MD, 10206},  // IDC_CHECK_NNE_MD
        {m_chkNNE_RA, 10207},  // IDC_CHECK_NNE_RA
        {m_chkNNE_SD, 10208},  // IDC_CHECK_NNE_SD
        {m_chkNNE_CV, 10209},  // IDC_CHECK_NNE_CV
        {m_chkIJI, 10226},  // ID_CHK_IJI
        {m_chkNP, 10103},  // ID_CHECK_NP
        {m_chkPD, 10104},  // ID_CHECK_PD
        {m_chkDIVISION, 10230},  // IDC_CHECK_DIVISION
        {m_chkMESH, 10231},  // IDC_CHECK_MESH
        {m_chkSPLIT, 10232},  // IDC_CHECK_SPLIT
        {m_chkCOHESION, 10228},  // IDC_CHECK_COHESION
        {m_chkCONNECT, 10227},  // ID_CHECK_CONNECT
        {m_chkLSI, 10108},  // IDC_CHECK_LSI
        {m_chkNLSI, 10376},  // IDC_CHECK_NLSI
    };
}

void CPNL_ClassAggregation::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_ClassAggregation::CommitToModel()
{
    // Without a model, wxCHECK_RET reports the failure and returns, so nothing is written.
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // The whole table is passed on each commit, not only the box that changed.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_ClassAggregation::UpdateFromModel(IUpdateableWND* root, int hint)
{
    // The root is stored for every hint, including ignored ones, so that the change handlers can
    // later ask it to refresh.
    m_Root = root;
    // Hint 0 redraws the boxes and both lines, 1 redraws both lines, and 3 redraws only the
    // threshold line. Any other hint, 2 included, leaves the page as it is.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        ShowSearchRadiusLine();
        ShowThresholdDistanceLine();
        break;
    case 1:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowSearchRadiusLine();
        ShowThresholdDistanceLine();
        break;
    case 3:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowThresholdDistanceLine();
        break;
    default:
        break;
    }
}

void CPNL_ClassAggregation::ShowSearchRadiusLine()
{
    // The line shows either the unknown text or the value with the two decimals of %0.2f, so 12.5
    // reads "Search radius is 12.50.". m_Model is used unchecked here, so callers must already
    // hold a model.
    ShowRealParameterLine(m_lblSearchRadius, m_Model->get_Numeric(NUMERIC_SEARCH_RADIUS), wxT("Search radius is unknown."),
                          wxT("Search radius is %0.2f."));
}

void CPNL_ClassAggregation::ShowThresholdDistanceLine()
{
    // Works the same way as the search radius line, and m_Model is again used unchecked.
    ShowRealParameterLine(m_lblThresholdDistance, m_Model->get_Numeric(NUMERIC_THRESHOLD_DISTANCE),
                          wxT("Threshold distance is unknown."), wxT("Threshold distance is %0.2f."));
}

void CPNL_ClassAggregation::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_classaggregation: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    CommitToModel();
}

void CPNL_ClassAggregation::OnSelectAll(wxCommandEvent& event)
{
    // The boxes change on screen first. OnMetricChecked then commits the whole page, or stops at
    // the model check and leaves the new ticks unsaved.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_ClassAggregation::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_ClassAggregation::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_ClassAggregation::OnSearchRadiusChange(wxCommandEvent& WXUNUSED(event))
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // The change-value flow works on the model directly. Only an EntryResult::Written answer goes
    // on to the refresh; any other answer returns with nothing refreshed.
    if (RunChangeValueFlow(this, *m_Model, NUMERIC_SEARCH_RADIUS, wxT("Changing search radius"),
                           wxT("Wrong entry for Search radius: please try again"), false) != EntryResult::Written)
        return;
    // If the page never received a root through UpdateFromModel, no page is told of the change,
    // this one included.
    if (m_Root != nullptr)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_SEARCH_RADIUS);
}

void CPNL_ClassAggregation::OnThresholdDistanceChange(wxCommandEvent& WXUNUSED(event))
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    if (RunChangeValueFlow(this, *m_Model, NUMERIC_THRESHOLD_DISTANCE, wxT("Changing threshold distance"),
                           wxT("Wrong entry for Threshold distance: please try again"), false) != EntryResult::Written)
        return;
    // Follows the same path as the search radius change, but sends the threshold-distance hint.
    if (m_Root != nullptr)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_THRESHOLD_DIST);
}

} // namespace vlm
