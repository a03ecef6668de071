/*
 * Landscape area and edge page: the same box-to-model flow as the other metric pages, plus one
 * line for the background edge proportion. A full refresh loads the boxes from the model and
 * redraws that line, while the background edge hint redraws only the line. Any box change commits
 * the whole map at once. Editing the proportion runs RunBackgroundProportionFlow and, when that
 * returns true, asks the stored root to refresh with the background edge hint.
 */
#include "pnl_landscapeareaedge.h"

#include <wx/debug.h>

#include "labelwrapper.h"
#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeAreaEdge::CPNL_LandscapeAreaEdge() = default;

CPNL_LandscapeAreaEdge::~CPNL_LandscapeAreaEdge() = default;

MetricMap CPNL_LandscapeAreaEdge::get_MetricMap() const
{
    return {
        {m_chkLPI, 10237},        // lLPI
        {m_chkTE, 10238},         // lTE
        {m_chkED, 10239},         // lED
        {m_chkAREA_MN, 10241},    // lAREA_MN
        {m_chkAREA_AM, 10242},    // lAREA_AM
        {m_chkAREA_MD, 10243},    // lAREA_MD
        {m_chkAREA_RA, 10244},    // lAREA_RA
        {m_chkAREA_SD, 10245},    // lAREA_SD
        {m_chkAREA_CV, 10246},    // lAREA_CV
        {m_chkTotalArea, 10234},  // lTA
        {m_chkGYRATE_MN, 10247},  // lGYRATE_MN
        {m_chkGYRATE_AM, 10248},  // lGYRATE_AM
        {m_chkGYRATE_MD, 10249},  // lGYRATE_MD
        {m_chkGYRATE_RA, 10250},  // lGYRATE_RA
        {m_chkGYRATE_SD, 10251},  // lGYRATE_SD
        {m_chkGYRATE_CV, 10252},  // lGYRATE_CV
    };
}

void CPNL_LandscapeAreaEdge::UpdateFromModel(IUpdateableWND* root, int hint)
{
    // The root is kept on every call, before the hint filter, because OnBackgroundEdgeChange needs
    // it to pass on a new proportion.
    m_Root = root;
    if (hint != UPDATE_HINT_ALL && hint != UPDATE_HINT_BGND_PART_EDGE)
        return;
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    if (hint == UPDATE_HINT_ALL)
        ShowMetricBoxes(*m_Model, get_MetricMap());
    ShowBackgroundEdge();
}

void CPNL_LandscapeAreaEdge::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeAreaEdge::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_LandscapeAreaEdge::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    // Pushes the bulk change into the model at once through the single-box handler.
    OnMetricChecked(event);
}

void CPNL_LandscapeAreaEdge::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeAreaEdge::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeAreaEdge::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Writes the whole map, so the model matches every box after any click.
    CommitToModel();
}

void CPNL_LandscapeAreaEdge::OnBackgroundEdgeChange(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // A false result ends here with no refresh of any page.
    if (!RunBackgroundProportionFlow(this, *m_Model))
        return;
    if (m_Root)
        m_Root->UpdateFromModel(nullptr, UPDATE_HINT_BGND_PART_EDGE);
}

void CPNL_LandscapeAreaEdge::ShowBackgroundEdge()
{
    // Dereferences m_Model unchecked because both callers test it first.
    SetValueLine(m_lblBackgroundEdge, BackgroundEdgeLine(m_Model->get_Numeric(NUMERIC_BGND_PART_EDGE_VAL)));
}

} // namespace vlm
