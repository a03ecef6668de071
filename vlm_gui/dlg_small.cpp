// The small dialogs: about box, background/boundary edge proportion, change
// value, result-file conflict.

#include "dlg_small.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "vlm_core/decimaltext.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/numerics.h"
#include "vlm_core/vlm_version.h"

namespace vlm
{

// ---------------------------------------------------------------- about box

CDLG_About::CDLG_About(wxWindow* parent)
    : CDLG_AboutBASE(parent, ID_CDLG_ABOUTBASE, _("About Velmora"), wxDefaultPosition, wxSize(400, 300),
                     SYMBOL_VLM_DIALOG_STYLE)
{
    Bind(wxEVT_CHAR_HOOK, &CDLG_About::OnCharHook, this);
}

void CDLG_About::OnInitDialog(wxInitDialogEvent&)
{
    std::shared_ptr<IVLM_Version> version = create_Version();
    if (version)
    {
        m_VersionText->SetLabel(wxString(version->get_Version()));
        m_CopyrightText->SetLabel(wxString(version->get_Copyright()));
        // The real lines are longer than the layout's: the box grows to
        // show them whole.
        m_VersionText->InvalidateBestSize();
        m_CopyrightText->InvalidateBestSize();
        FitSmallDialog(this);
        Layout();
    }
    // Some control must hold the focus for the Escape key to reach the box.
    SetFocus();
}

void CDLG_About::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
    {
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Close();
        return;
    }
    event.Skip();
}

// ------------------------------------------- background / boundary edge share

CDLG_BackgroundProportion::CDLG_BackgroundProportion(wxWindow* parent)
    : CDLG_BackgroundProportionBASE(parent, ID_TDLG_BACKGROUNDPROPORTION, _("Background / boundary edge proportion"),
                                    wxDefaultPosition, wxSize(400, 300), SYMBOL_VLM_DIALOG_STYLE)
{
    // Enter presses OK, as in the other value dialogs.
    if (auto* ok = wxDynamicCast(FindWindow(wxID_OK), wxButton))
        ok->SetDefault();
    // A proportion typed replaces the one shown: the field takes the focus
    // with its text selected once the dialog is up, when it is in use.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        CallAfter(&CDLG_BackgroundProportion::SelectProportion);
    });
    // The arrows only step the field: their own value stays in the middle of
    // their range, where both can be pressed.
    m_spinBGND_PART_EDGE_VAL->SetValue(50);
    m_spinBGND_PART_EDGE_VAL->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& event) {
        event.Veto();
        StepProportion(+1);
    });
    m_spinBGND_PART_EDGE_VAL->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& event) {
        event.Veto();
        StepProportion(-1);
    });
    // The arrow keys step the field as the arrows beside it do.
    m_txtBGND_PART_EDGE_VAL->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_UP)
            StepProportion(+1);
        else if (event.GetKeyCode() == WXK_DOWN)
            StepProportion(-1);
        else
            event.Skip();
    });
}

void CDLG_BackgroundProportion::SelectProportion()
{
    if (!m_txtBGND_PART_EDGE_VAL || !m_txtBGND_PART_EDGE_VAL->IsEnabled())
        return;
    m_txtBGND_PART_EDGE_VAL->SetFocus();
    m_txtBGND_PART_EDGE_VAL->SelectAll();
}

void CDLG_BackgroundProportion::StepProportion(int step)
{
    if (!m_txtBGND_PART_EDGE_VAL->IsEnabled())
        return;
    // To the next whole per cent in that direction (50.5 goes to 51 or 50),
    // within the share's limits; a text that is no number starts from 0.
    double value = 0.0;
    const wxString text = m_txtBGND_PART_EDGE_VAL->GetValue().Strip(wxString::both);
    if (!(text.ToCDouble(&value) || text.ToDouble(&value)) || !std::isfinite(value))
        value = 0.0;
    value = step > 0 ? std::floor(value) + 1.0 : std::ceil(value) - 1.0;
    NumericEntryLimits limits{false, 0.0, 100.0};
    NumericEntryLimitsOf(clBGND_PART_EDGE_VAL, limits);
    value = std::min(std::max(value, limits.minimum), limits.maximum);
    m_txtBGND_PART_EDGE_VAL->ChangeValue(wxString(ExactDecimalText(value, 0)));
    m_txtBGND_PART_EDGE_VAL->SetInsertionPointEnd();
}

void CDLG_BackgroundProportion::SetProportion(double percent)
{
    m_txtBGND_PART_EDGE_VAL->ChangeValue(wxString(ExactDecimalText(percent, 0)));
    if (percent == 0)
        m_radBGND_NO_EDGE->SetValue(true);
    else if (percent == 100)
        m_radBGND_ALL_EDGE->SetValue(true);
    else
        m_radBGND_PART_EDGE->SetValue(true);
    UpdateControls();
}

wxString CDLG_BackgroundProportion::GetProportionText() const
{
    if (m_radBGND_PART_EDGE->GetValue())
        return m_txtBGND_PART_EDGE_VAL->GetValue();
    if (m_radBGND_ALL_EDGE->GetValue())
        return wxT("100");
    wxASSERT_MSG(m_radBGND_NO_EDGE->GetValue() == true, "m_radBGND_NO_EDGE->GetValue() == true");
    return wxT("0");
}

double CDLG_BackgroundProportion::GetProportion() const
{
    double value = 0.0;
    const wxString text = GetProportionText().Strip(wxString::both);
    if (text.ToCDouble(&value) || text.ToDouble(&value))
        return value;
    return std::numeric_limits<double>::quiet_NaN();
}

void CDLG_BackgroundProportion::UpdateControls()
{
    const bool part = m_radBGND_PART_EDGE->GetValue();
    m_txtBGND_PART_EDGE_VAL->Enable(part);
    m_spinBGND_PART_EDGE_VAL->Enable(part);
}

void CDLG_BackgroundProportion::OnRadio(wxCommandEvent&)
{
    UpdateControls();
    if (m_radBGND_PART_EDGE->GetValue())
        SelectProportion();
}

// ------------------------------------------------------------- change value

CDLG_ChangeValue::CDLG_ChangeValue(wxWindow* parent)
    : CDLG_ChangeValueBASE(parent, ID_TDLG_CHANGEVALUE, _("Change value "), wxDefaultPosition, wxSize(400, 300),
                           SYMBOL_VLM_DIALOG_STYLE)
{
    // Enter in the value field presses OK.
    if (auto* ok = wxDynamicCast(FindWindow(wxID_OK), wxButton))
        ok->SetDefault();
    SetTitle(GetTitle());
    // What is typed replaces the value shown. The toolkit fills the field
    // when the dialog starts and the window manager gives the focus later,
    // which may leave the caret before the old text (typing 8 over "7.00"
    // would give 87): the field takes the focus with its whole text selected
    // once the dialog is up, and again each time the dialog is activated
    // before anything was typed.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        CallAfter(&CDLG_ChangeValue::SelectValue);
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive())
            CallAfter(&CDLG_ChangeValue::SelectValue);
    });
}

void CDLG_ChangeValue::SelectValue()
{
    // The field holds the caller's value until the user types: m_Value
    // receives the field only when OK is pressed.
    if (!m_ValueText || m_ValueText->GetValue() != m_Value)
        return;
    m_ValueText->SetFocus();
    m_ValueText->SelectAll();
}

void CDLG_ChangeValue::SetTitle(const wxString& title)
{
    CDLG_ChangeValueBASE::SetTitle(title);
    // The window manager draws the title in a bold face of about the
    // dialog's size, with its buttons beside it.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    int text = 0, height = 0;
    GetTextExtent(title, &text, &height, nullptr, nullptr, &font);
    FitSmallDialog(this, text + FromDIP(120));
}

// ---------------------------------------------------- result-file conflict

CDLG_ResultFileConflict::CDLG_ResultFileConflict(wxWindow* parent)
    : CDLG_ResultFileConflictBASE(parent, ID_CDLG_RESULTFILECONFLICTBASE, _("File conflict resolution"),
                                  wxDefaultPosition, wxSize(400, 300), SYMBOL_VLM_DIALOG_STYLE)
{
    if (auto* safe = wxDynamicCast(SafeButton(), wxButton))
        safe->SetDefault();
    // The toolkit gives the focus to the first button when the dialog
    // shows: taken back once it has.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        CallAfter([this]() {
            if (wxWindow* safe = SafeButton())
                safe->SetFocus();
        });
        if (wxWindow* safe = SafeButton())
            safe->SetFocus();
    });
}

wxWindow* CDLG_ResultFileConflict::SafeButton() const
{
    return FindWindow(ID_BTN_PICK_AGAIN);
}

void CDLG_ResultFileConflict::OnOverwrite(wxCommandEvent&)
{
    m_Action = ACTION_OVERWRITE;
    EndModal(wxID_OK);
}

void CDLG_ResultFileConflict::OnPickAgain(wxCommandEvent&)
{
    m_Action = ACTION_PICK_AGAIN;
    EndModal(wxID_OK);
}

} // namespace vlm
