#pragma once
// The small modal dialogs of the windowed program. Create them on the stack
// with the calling window as parent, set their data, ShowModal (wxID_OK or
// wxID_CANCEL), read their data.

#include "forms/dlg_small_base.h"

namespace vlm
{

// Banner, tag line with link, version line, author line, copyright line.
class CDLG_About : public CDLG_AboutBASE
{
public:
    explicit CDLG_About(wxWindow* parent);
    void OnInitDialog(wxInitDialogEvent& event) override;

private:
    // The box has no buttons, so the toolkit's Escape handling (which
    // presses a Cancel or OK button) finds nothing to press.
    void OnCharHook(wxKeyEvent& event);
};

// Share of background/boundary interfaces counted as edge (numeric 30000,
// a percentage). The share is typed as text and handed on as typed: the
// caller takes it or refuses it in the words of the check.
class CDLG_BackgroundProportion : public CDLG_BackgroundProportionBASE
{
public:
    explicit CDLG_BackgroundProportion(wxWindow* parent);
    void SetProportion(double percent);
    // The share chosen: "0" or "100" for the first two buttons, else the
    // field's text as typed.
    wxString GetProportionText() const;
    // That text as a number; NaN when it is none.
    double GetProportion() const;
    void UpdateControls();
    void OnRadio(wxCommandEvent& event) override;

private:
    // Focuses the proportion field with its text selected when it is in use.
    void SelectProportion();
    // Moves the field to the next whole per cent up (+1) or down (-1).
    void StepProportion(int step);
};

// One number entered as text: preset m_Value, ShowModal, read m_Value
// (returned as typed; the caller parses it).
class CDLG_ChangeValue : public CDLG_ChangeValueBASE
{
public:
    explicit CDLG_ChangeValue(wxWindow* parent);
    // The callers name the value in the title ("Changing search radius"):
    // the dialog grows to show it whole.
    void SetTitle(const wxString& title) override;

private:
    // Focuses the value field with its text selected, unless the user has
    // already typed into it.
    void SelectValue();
};

// Result files of the chosen base name exist: overwrite (m_Action 2), pick
// another base name (m_Action 1) - both end with wxID_OK - or cancel.
class CDLG_ResultFileConflict : public CDLG_ResultFileConflictBASE
{
public:
    enum
    {
        ACTION_PICK_AGAIN = 1,
        ACTION_OVERWRITE = 2
    };
    explicit CDLG_ResultFileConflict(wxWindow* parent);
    // The safe choice, picking another base name, holds the focus: Enter
    // never replaces earlier result files.
    wxWindow* SafeButton() const;
    void OnOverwrite(wxCommandEvent& event) override;
    void OnPickAgain(wxCommandEvent& event) override;

    int m_Action = 0;
};

} // namespace vlm
