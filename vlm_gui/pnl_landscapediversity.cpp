/*
 * Landscape diversity page: metric check boxes tied to the model through get_MetricMap, plus one
 * line for the maximum number of classes. A full refresh loads the boxes and redraws that line,
 * and any box change commits the whole map. Editing the maximum runs RunChangeValueFlow and, when
 * the value is written, refreshes only this page, not the root. AttachModel must come first.
 */
#include "pnl_landscapediversity.h"

#include <wx/debug.h>

#include "labelwrapper.h"
#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_LandscapeDiversity::CPNL_LandscapeDiversity() = default;

CPNL_LandscapeDiversity::~CPNL_LandscapeDiversity() = default;

MetricMap CPNL_LandscapeDiversity::get_MetricMap() const
{
    return {
        {m_chkPR, 10365},     // lPR
        {m_chkPRD, 10366},    // lPRD
        {m_chkRPR, 10367},    // lRPR
        {m_chkSHDI, 10368},   // lSHDI
        {m_chkSIDI, 10369},   // lSIDI
        {m_chkMSIDI, 10370},  // lMSIDI
        {m_chkSHEI, 10371},   // lSHEI
        {m_chkSIEI, 10372},   // lSIEI
        {m_chkMSIEI, 10373},  // lMSIEI
    };
}

void CPNL_LandscapeDiversity::UpdateFromModel(IUpdateableWND* /*root*/, int hint)
{
    if (hint != UPDATE_HINT_ALL)
        return;
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    // Both the boxes and the class line are redrawn only on the full hint; this page keeps no root
    // and answers no partial hint.
    ShowMetricBoxes(*m_Model, get_MetricMap());
    ShowMaxClassNumber();
}

void CPNL_LandscapeDiversity::CommitToModel()
{
    wxASSERT(m_Model);
    if (m_Model)
        CommitMetricBoxes(*m_Model, get_MetricMap());
}

void CPNL_LandscapeDiversity::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    m_Model = std::move(model);
}

void CPNL_LandscapeDiversity::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::SelectAll);
    // Commits right after the bulk change so the model matches the boxes.
    OnMetricChecked(event);
}

void CPNL_LandscapeDiversity::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_LandscapeDiversity::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(get_MetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

void CPNL_LandscapeDiversity::OnMetricChecked(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    CommitToModel();
}

void CPNL_LandscapeDiversity::OnMaxClassNumberChange(wxCommandEvent& /*event*/)
{
    wxASSERT(m_Model);
    if (!m_Model)
        return;
    const EntryResult result =
        RunChangeValueFlow(this, *m_Model, NUMERIC_MAX_CLASS_NUMBER, wxT("Changing maximum number of classes"),
                           wxT("Wrong entry for Maximum number of classes: please try again"), true);
    // No other page shows the maximum number of classes: refresh this one only.
    if (result == EntryResult::Written)
        UpdateFromModel(nullptr, UPDATE_HINT_ALL);
}

wxString CPNL_LandscapeDiversity::MaxClassNumberText(double value)
{
    // A negative value means unknown: -1 gets the unknown sentence, while 0 and above go to
    // HeldValueLine.
    if (value < 0)
        return wxT("The maximum number of classes is unknown.");
    // As held: a model file may hold 1.5 or 2147483648 (the check refuses
    // them), which no whole number of 32 bits shows.
    return HeldValueLine(wxT("The maximum number of classes is %.0f."), value, true);
}

void CPNL_LandscapeDiversity::ShowMaxClassNumber()
{
    // Dereferences m_Model unchecked because UpdateFromModel tests it before calling.
    SetValueLine(m_lblMaxClassNumber, MaxClassNumberText(m_Model->get_Numeric(NUMERIC_MAX_CLASS_NUMBER)));
}

} // namespace vlm
