/*
 * Declares six wxDialog subclasses and a free function that sizes and centres a small dialog. Each
 * class is registered with the toolkit's run-time type system and declares its own event table.
 * The four classes ending in BASE share two-step construction: a default constructor, then Create
 * with parent, id, caption, position, size and style, with Init and CreateControls as separate
 * steps. The two remaining classes declare only a default constructor. Their control pointers are
 * public fields, so code outside the class can reach each control directly.
 */
#pragma once
// Generated-style layouts of the small dialogs: about box, background/boundary
// edge proportion, change value, result-file conflict.

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Sizes a small dialog to its content (at least min_client_width wide) and
// centres it over the main window; a dialog shown before the window
// manager's frame is known takes its exact size once shown.
void FitSmallDialog(wxDialog* dialog, int min_client_width = 0);

// Window style for these dialogs: title bar, resizable frame, system menu, close box, and Tab or
// Shift+Tab moving focus between controls.
#define SYMBOL_VLM_DIALOG_STYLE (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL)

class CDLG_AboutBASE : public wxDialog
{
    // The dynamic-class macro lets the toolkit create this class by name at run time, which needs
    // the public default constructor. The event-table macro must be matched by an event table
    // defined for the class in a source file.
    wxDECLARE_DYNAMIC_CLASS(CDLG_AboutBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // Window ids handed to the controls. Event-table entries match events by these numbers, so
    // changing a value here changes which handler a control reaches. The wx-prefixed names are
    // ordinary members of this enum, not toolkit ids.
    enum
    {
        ID_CDLG_ABOUTBASE = 10330,
        ID_HYPERLINKCTRL = 10331,
        wxID_VERSION = 10555,
        wxID_COPYRIGHT = 10554,
    };
    CDLG_AboutBASE();
    CDLG_AboutBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style);
    // Second step after the default constructor; the full constructor takes the same arguments.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Runs when the dialog is initialised before it is shown; it is virtual so a derived dialog
    // can override it.
    virtual void OnInitDialog(wxInitDialogEvent& event);

    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    wxStaticText* m_VersionText;
    wxStaticText* m_CopyrightText;
};

class CDLG_BackgroundProportionBASE : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDLG_BackgroundProportionBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_TDLG_BACKGROUNDPROPORTION = 10256,
        ID_RAD_BGND_NO_EDGE = 10096,
        ID_RAD_BGND_ALL_EDGE = 10099,
        ID_RAD_BGND_PART_EDGE = 10105,
        ID_TXT_BGND_PART_EDGE_VAL = 10078,
        ID_SPIN_BGND_PART_EDGE_VAL = 10079,
    };
    CDLG_BackgroundProportionBASE();
    CDLG_BackgroundProportionBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Declared virtual so a derived dialog can react to clicks on the edge radios.
    virtual void OnRadio(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }

    wxRadioButton* m_radBGND_NO_EDGE;
    wxRadioButton* m_radBGND_ALL_EDGE;
    wxRadioButton* m_radBGND_PART_EDGE;
    // Text field holding the part-edge value, paired with the spin arrows below.
    wxTextCtrl* m_txtBGND_PART_EDGE_VAL;
    wxSpinButton* m_spinBGND_PART_EDGE_VAL;  // arrows that step the field
};

class CDLG_ChangeValueBASE : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDLG_ChangeValueBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_TDLG_CHANGEVALUE = 10253,
        ID_TEXTCTRL5 = 10254,
    };
    CDLG_ChangeValueBASE();
    CDLG_ChangeValueBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    static bool ShowToolTips() { return true; }

    wxString m_Value;        // the text shown and returned by the value field
    wxTextCtrl* m_ValueText;
};

class CDLG_ResultFileConflictBASE : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDLG_ResultFileConflictBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CDLG_RESULTFILECONFLICTBASE = 10084,
        ID_BTN_OVERWRITE = 10085,
        ID_BTN_PICK_AGAIN = 10086,
    };
    CDLG_ResultFileConflictBASE();
    CDLG_ResultFileConflictBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Handlers for the overwrite and pick-again buttons, virtual so a derived dialog supplies the
    // behaviour.
    virtual void OnOverwrite(wxCommandEvent& event);
    virtual void OnPickAgain(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
};

// Registered with the toolkit but never created.
class TDLG_BackgroundProportion : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(TDLG_BackgroundProportion);
    wxDECLARE_EVENT_TABLE();

public:
    // Only a default constructor; unlike the BASE classes, no Create step is declared.
    TDLG_BackgroundProportion();
    void OnRadio(wxCommandEvent& event);

    wxRadioButton* m_radBGND_NO_EDGE;
    wxRadioButton* m_radBGND_ALL_EDGE;
    wxRadioButton* m_radBGND_PART_EDGE;
    // Here the part-edge value is a single spin control, whereas the BASE class pairs a text field
    // with a separate spin button.
    wxSpinCtrl* m_spinBGND_PART_EDGE_VAL;
};

class TDLG_ChangeValue : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(TDLG_ChangeValue);
    wxDECLARE_EVENT_TABLE();

public:
    TDLG_ChangeValue();

    wxString m_Value;
    wxTextCtrl* m_ValueText;
};
