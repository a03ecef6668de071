/*
 * Landscape aggregation page: keeps its metric check boxes in step with the model's metric
 * selection and shows two parameter lines, the search radius and the threshold distance, each
 * edited through a change flow. get_MetricMap builds the box-to-id pairs afresh on every call, and
 * the show, commit and bulk-selection steps all walk that one list. A full refresh copies the
 * model into the boxes, and any box change, single or bulk, commits the whole map back at once. A
 * parameter that is written makes the stored root refresh with a matching hint. AttachModel must
 * come first; without a model every entry point asserts and returns.
 */
#include "pnl_landscapeaggregation.h"

#include <wx/debug.h>

#include "labelwrapper.h"
#include "pnl_metricframe.h"
#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeAggregation::CPNL_LandscapeAggregation() = default;

CPNL_LandscapeAggregation::~CPNL_LandscapeAggregation() = default;

MetricMap CPNL_LandscapeAggregation::get_MetricMap() const
{
    return {
        {m_chkCONTAG, 10356},        // lCONTAG
        {m_chkPLADJ, 10357},         // lPLADJ
        {m_chkAI, 10375},            // lAI
        {m_chkPROX[COL_MN], 10324},  // lPROX_MN
        {m_chkPROX[COL_AM], 10325},  // lPROX_AM
        {m_chkPROX[COL_MD], 10326},  // lPROX_MD
        {m_chkPROX[COL_RA], 10327},  // lPROX_RA
        {m_chkPROX[COL_SD], 10328},  // lPROX_SD
        {m_chkPROX[COL_CV], 10329},  // lPROX_CV
        {m_chkSIMI[COL_MN], 10330},  // lSIMI_MN
        {m_chkSIMI[COL_AM], 10331},  // lSIMI_AM
        {m_chkSIMI[COL_MD], 10332},  // lSIMI_MD
        {m_chkSIMI[COL_RA], 10333},  // lSIMI_RA
        {m_chkSIMI[COL_SD], 10334},  // lSIMI_SD
        {m_chkSIMI[COL_CV], 10335},  // lSIMI_CV
        {m_chkENN[COL_MN], 10336},   // lENN_MN
        {m_chkENN[COL_AM], 10337},   // lENN_AM
        {m_chkENN[COL_MD], 10338},   // lENN_MD
        {m_chkENN[COL_RA], 10339},   // lENN_RA
        {m_chkENN[COL_SD], 10340},   // lENN_SD
        {m_chkENN[COL_CV], 10341},   // lENN_CV
        {m_chkIJI, 10358},           // lIJI
        {m_chkPD, 10236},            // lPD
        {m_chkDIVISION, 10362},      // lDIVISION
        {m_chkMESH, 10363},          // lMESH
        {m_chkNP, 10235},            // lNP
        {m_chkSPLIT, 10364},         // lSPLIT
        {m_chkCOHESION, 10360},      // lCOHESION
        {m_chkCONNECT, 10359},       // lCONNECT
        {m_chkLSI, 10240},           // lLSI
    };
}

void CPNL_LandscapeAggregation::UpdateFromModel(IUpdateableWND* root, int hint)
{
    // The root is stored before the hint filter, so even an ignored hint replaces it; the change
    // handlers skip the page-wide refresh while it is null.
    m_Root = root;
    // Any other hint, such as the background edge one, leaves this page untouched.
    if (hint != UPDATE_HINT_ALL && hint != UPDATE_HINT_SEARCH_RADIUS && hint != UPDATE_HINT_THRESHOLD_DIST)
        return;
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Boxes are reloaded only on a full refresh, so a parameter refresh leaves the check states
    // alone.
    if (hint == UPDATE_HINT_ALL)
        ShowMetricBoxes(*m_Model, get_MetricMap());
    // Trace: the search radius hint redraws both lines, the threshold hint redraws only the
    // threshold line, and the full hint redraws both lines after the boxes.
    if (hint != UPDATE_HINT_THRESHOLD_DIST)
        ShowSearchRadius();
    ShowThresholdDistance();
}

void CPNL_LandscapeAggregation::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeAggregation::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

// Bulk actions change the boxes and then go through OnMetricChecked, so the model takes the new
// states at once; the event is only passed along.
void CPNL_LandscapeAggregation::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeAggregation::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeAggregation::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeAggregation::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Commits every box on the page, not just the one clicked, so the model matches the whole page
    // after any change.
    CommitToModel();
}

void CPNL_LandscapeAggregation::OnSearchRadiusChange(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    const EntryResult result =
        RunChangeValueFlow(this, *m_Model, NUMERIC_SEARCH_RADIUS, wxT("Changing search radius"),
                           wxT("Wrong entry for Search radius: please try again"), false);
    // Only a Written result refreshes; any other result leaves the display as it was. The refresh
    // goes through the root rather than this page alone.
    if (result == EntryResult::Written && m_Root)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_SEARCH_RADIUS);
}

void CPNL_LandscapeAggregation::OnThresholdDistanceChange(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    const EntryResult result =
        RunChangeValueFlow(this, *m_Model, NUMERIC_THRESHOLD_DISTANCE, wxT("Changing threshold distance"),
                           wxT("Wrong entry for Threshold distance: please try again"), false);
    if (result == EntryResult::Written && m_Root)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_THRESHOLD_DIST);
}

void CPNL_LandscapeAggregation::ShowSearchRadius()
{
    // Reads m_Model unchecked because every caller has tested it first. The known-value format
    // keeps two decimals, so 12.345 shows as 12.35.
    ShowRealParameterLine(m_lblSearchRadius, m_Model->get_Numeric(NUMERIC_SEARCH_RADIUS), wxT("Search radius is unknown."),
                          wxT("Search radius is %0.2f."));
}

void CPNL_LandscapeAggregation::ShowThresholdDistance()
{
    ShowRealParameterLine(m_lblThresholdDistance, m_Model->get_Numeric(NUMERIC_THRESHOLD_DISTANCE),
                          wxT("Threshold distance is unknown."), wxT("Threshold distance is %0.2f."));
}

} // namespace vlm
