// Layouts of the small dialogs.

#include "dlg_small_base.h"

#include <algorithm>

#include <wx/clntdata.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "velmora_banner.xpm"

namespace
{
const wxChar* const ABOUT_LINK = wxT("https://www.velmora.example/");
const wxChar* const ABOUT_AUTHOR = wxT("The Velmora development team");
const wxChar* const ABOUT_COPYRIGHT = wxT("Copyright (c) The Velmora development team");
// Only a key: GetBitmapResource compares names with it and returns the bitmap compiled into the
// program, so no file is read at this path.
const wxChar* const BANNER_RESOURCE = wxT("../graphics/VelmoraBANNER.png");

// What a small dialog shown before the window manager's frame was known
// still has to do once it is: take the exact size of its content.
struct PendingFit : public wxClientData
{
    // Only grows: FitSmallDialog keeps the larger of this and each width it is passed.
    int min_client_width = 0; // a width the content asks for beyond its sizer's
    bool waiting = false;     // holds room to spare until the frame is known
    bool watching = false;    // its size events are watched
};

// Over the main window, whichever window of it opened the dialog, and whole
// on the display that shows it.
void CentreOverMainWindow(wxDialog* dialog)
{
    // The top-level window of whichever window opened the dialog, so a dialog opened from a child
    // panel still centres over the frame.
    wxWindow* parent = dialog->GetParent();
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    // With no parent or a hidden main window, the toolkit's own centring is used.
    if (!top || !top->IsShown())
    {
        dialog->Centre();
        return;
    }
    const wxRect over = top->GetScreenRect();
    const wxSize size = dialog->GetSize();
    // For example, a main window at x 100 and 1000 wide, with a dialog 400 wide, gives x = 100 +
    // (1000 - 400) / 2 = 400.
    wxPoint pos(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
    const int display = wxDisplay::GetFromWindow(top);
    // When the main window is on no known display, display 0's usable area is used.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // GetRight is the last pixel, so right + 1 - width is the furthest-right position that still
    // shows the whole dialog. With an area 0 to 1919 and a dialog 600 wide, x 1500 becomes
    // min(1500, 1320) = 1320. A dialog wider than the area is pinned to the area's left edge by
    // the max.
    pos.x = std::max(area.x, std::min(pos.x, area.GetRight() + 1 - size.x));
    pos.y = std::max(area.y, std::min(pos.y, area.GetBottom() + 1 - size.y));
    dialog->Move(pos);
}
} // namespace

namespace
{
PendingFit& PendingFitOf(wxDialog* dialog)
{
    // Assumes that any client object on these dialogs is a PendingFit; the dialog's single
    // client-object slot is used for it.
    auto* pending = static_cast<PendingFit*>(dialog->GetClientObject());
    if (!pending)
    {
        pending = new PendingFit;
        // The dialog takes ownership and deletes the object with itself.
        dialog->SetClientObject(pending);
    }
    return *pending;
}

// The client size the content asks for.
wxSize ContentSize(wxDialog* dialog)
{
    // The sizer's fitting client size. A dialog without a sizer keeps its current client size.
    const wxSize fitting =
        dialog->GetSizer() ? dialog->GetSizer()->ComputeFittingClientSize(dialog) : dialog->GetClientSize();
    // Only the width is raised to the requested minimum. The height is always the content's own.
    return wxSize(std::max(fitting.x, PendingFitOf(dialog).min_client_width), fitting.y);
}

void TakeContentSize(wxDialog* dialog)
{
    const wxSize content = ContentSize(dialog);
    // The minimum is set before the size, so the user cannot shrink the dialog below its content.
    dialog->SetMinClientSize(content);
    dialog->SetClientSize(content);
}
} // namespace

void FitSmallDialog(wxDialog* dialog, int min_client_width)
{
    PendingFit& pending = PendingFitOf(dialog);
    // Repeated calls never lower a width asked for earlier.
    pending.min_client_width = std::max(pending.min_client_width, min_client_width);
    TakeContentSize(dialog);
    // Until a window of the session with a frame of the window manager's
    // has been shown (the main window opens maximised, which tells the
    // toolkit nothing), the toolkit takes the frame for nothing, keeps the
    // outer size once the frame is known and gives the content less room
    // than it needs: the buttons were squeezed to slivers. The dialog asks
    // for room to spare until then and takes its exact size once the frame
    // is known.
    if (dialog->HasFlag(wxCAPTION) && dialog->GetSize() == dialog->GetClientSize())
    {
        // The spare room is given in device-independent pixels, scaled to the dialog's display.
        const wxSize spare(dialog->FromDIP(40), dialog->FromDIP(80));
        const wxSize content = ContentSize(dialog);
        dialog->SetMinSize(content + spare);
        // The minimum size is raised as well, so the spare room is not lost before the frame is
        // known.
        dialog->SetSize(content + spare);
        pending.waiting = true;
        // Bound once per dialog, however often FitSmallDialog runs on it.
        if (!pending.watching)
        {
            pending.watching = true;
            // The handler is bound on the dialog itself and captures only its pointer, so it goes
            // away with the dialog.
            dialog->Bind(wxEVT_SIZE, [dialog](wxSizeEvent& event) {
                // The size event still reaches the toolkit's own handling, which lays out the
                // sizer.
                event.Skip();
                PendingFit& fit = PendingFitOf(dialog);
                // Acts only once the dialog is shown and its outer size exceeds its client size,
                // that is, once the frame is known.
                if (!fit.waiting || !dialog->IsShown() || dialog->GetSize() == dialog->GetClientSize())
                    return;
                // Cleared first, so the exact fit is taken once even if more size events follow.
                fit.waiting = false;
                // Deferred until the current size event has been handled, so the new size is not
                // set from inside a size event of the same window.
                dialog->CallAfter([dialog]() {
                    TakeContentSize(dialog);
                    CentreOverMainWindow(dialog);
                });
            });
        }
    }
    // Centred at its present size. After the frame is known, the deferred call centres it again at
    // its exact size.
    CentreOverMainWindow(dialog);
}

// ---------------------------------------------------------------- about box

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_AboutBASE, wxDialog);

wxBEGIN_EVENT_TABLE(CDLG_AboutBASE, wxDialog)
    EVT_INIT_DIALOG(CDLG_AboutBASE::OnInitDialog)
wxEND_EVENT_TABLE()

CDLG_AboutBASE::CDLG_AboutBASE()
{
    Init();
}

CDLG_AboutBASE::CDLG_AboutBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CDLG_AboutBASE::Init()
{
    m_VersionText = nullptr;
    m_CopyrightText = nullptr;
}

bool CDLG_AboutBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    // Set before the window is created, so command events from its controls are not passed on to
    // the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_CDLG_ABOUTBASE"));
    // Called after the controls exist, so the sizer measures the real content.
    FitSmallDialog(this);
    return true;
}

void CDLG_AboutBASE::CreateControls()
{
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);

    wxStaticBitmap* banner = new wxStaticBitmap(this, wxID_STATIC, GetBitmapResource(BANNER_RESOURCE),
                                                wxDefaultPosition, wxSize(507, 121), 0);
    banner->SetName(wxT("wxID_STATIC"));
    s1->Add(banner, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxBoxSizer* s2 = new wxBoxSizer(wxHORIZONTAL);
    s1->Add(s2, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxHyperlinkCtrl* link =
        new wxHyperlinkCtrl(this, ID_HYPERLINKCTRL, _("A Spatial Pattern Analysis Program for Categorical Maps"),
                            ABOUT_LINK, wxDefaultPosition, wxDefaultSize,
                            wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxNO_BORDER);
    link->SetName(wxT("ID_HYPERLINKCTRL"));
    // Black text instead of the hyperlink's own colour.
    link->SetForegroundColour(wxColour(0, 0, 0));
    link->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false, wxT("Tahoma")));
    if (ShowToolTips())
        link->SetToolTip(ABOUT_LINK);
    s2->Add(link, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_VersionText = new wxStaticText(this, wxID_VERSION, _("[Release Candidate 1]"));
    m_VersionText->SetName(wxT("wxID_VERSION"));
    s1->Add(m_VersionText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxStaticLine* line1 = new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line1->SetName(wxT("wxID_STATIC"));
    s1->Add(line1, 0, wxGROW | wxALL, 5);

    // The constant is passed through the translation lookup, so a catalogue entry for it replaces
    // the text.
    wxStaticText* author = new wxStaticText(this, wxID_STATIC, _(ABOUT_AUTHOR));
    author->SetName(wxT("wxID_STATIC"));
    author->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Tahoma")));
    s1->Add(author, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxStaticLine* line2 = new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line2->SetName(wxT("wxID_STATIC"));
    s1->Add(line2, 0, wxGROW | wxALL, 5);

    m_CopyrightText = new wxStaticText(this, wxID_COPYRIGHT, _(ABOUT_COPYRIGHT));
    m_CopyrightText->SetName(wxT("wxID_COPYRIGHT"));
    m_CopyrightText->SetFont(
        wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Tahoma")));
    s1->Add(m_CopyrightText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void CDLG_AboutBASE::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
}

// Only the banner key gives a bitmap; any other name gives the null bitmap.
wxBitmap CDLG_AboutBASE::GetBitmapResource(const wxString& name)
{
    if (name == BANNER_RESOURCE)
        return wxBitmap(velmora_banner_xpm);
    return wxNullBitmap;
}

wxIcon CDLG_AboutBASE::GetIconResource(const wxString&)
{
    // Always the null icon, whatever the name.
    return wxNullIcon;
}

// ------------------------------------------- background / boundary edge share

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_BackgroundProportionBASE, wxDialog);

// All three radio buttons go to one handler, which here only passes the event on.
wxBEGIN_EVENT_TABLE(CDLG_BackgroundProportionBASE, wxDialog)
    EVT_RADIOBUTTON(CDLG_BackgroundProportionBASE::ID_RAD_BGND_NO_EDGE, CDLG_BackgroundProportionBASE::OnRadio)
    EVT_RADIOBUTTON(CDLG_BackgroundProportionBASE::ID_RAD_BGND_ALL_EDGE, CDLG_BackgroundProportionBASE::OnRadio)
    EVT_RADIOBUTTON(CDLG_BackgroundProportionBASE::ID_RAD_BGND_PART_EDGE, CDLG_BackgroundProportionBASE::OnRadio)
wxEND_EVENT_TABLE()

CDLG_BackgroundProportionBASE::CDLG_BackgroundProportionBASE()
{
    Init();
}

CDLG_BackgroundProportionBASE::CDLG_BackgroundProportionBASE(wxWindow* parent, wxWindowID id,
                                                             const wxString& caption, const wxPoint& pos,
                                                             const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CDLG_BackgroundProportionBASE::Init()
{
    m_radBGND_NO_EDGE = nullptr;
    m_radBGND_ALL_EDGE = nullptr;
    m_radBGND_PART_EDGE = nullptr;
    m_txtBGND_PART_EDGE_VAL = nullptr;
    m_spinBGND_PART_EDGE_VAL = nullptr;
}

bool CDLG_BackgroundProportionBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_TDLG_BACKGROUNDPROPORTION"));
    FitSmallDialog(this);
    return true;
}

void CDLG_BackgroundProportionBASE::CreateControls()
{
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);

    wxFlexGridSizer* g1 = new wxFlexGridSizer(0, 2, 0, 0);
    s1->Add(g1, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_radBGND_NO_EDGE = new wxRadioButton(this, ID_RAD_BGND_NO_EDGE, _("Do not count any as edge"));
    m_radBGND_NO_EDGE->SetName(wxT("ID_RAD_BGND_NO_EDGE"));
    // The first choice, no edge, starts selected.
    m_radBGND_NO_EDGE->SetValue(true);
    g1->Add(m_radBGND_NO_EDGE, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // A spacer fills the second column, so each radio button starts a row. The third row's second
    // column holds the share field.
    g1->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_radBGND_ALL_EDGE = new wxRadioButton(this, ID_RAD_BGND_ALL_EDGE, _("Count all as edge"));
    m_radBGND_ALL_EDGE->SetName(wxT("ID_RAD_BGND_ALL_EDGE"));
    m_radBGND_ALL_EDGE->SetValue(false);
    g1->Add(m_radBGND_ALL_EDGE, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    g1->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_radBGND_PART_EDGE = new wxRadioButton(this, ID_RAD_BGND_PART_EDGE, _("Specify the proportion to treat as edge"));
    m_radBGND_PART_EDGE->SetName(wxT("ID_RAD_BGND_PART_EDGE"));
    m_radBGND_PART_EDGE->SetValue(false);
    g1->Add(m_radBGND_PART_EDGE, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The share is typed as text, so that what is typed is what is taken
    // (a share of 50.5 % included): a spin control of whole numbers drops the
    // decimal point and pulls a value outside its range to its ends without a
    // word. Arrows beside the field step it by whole per cents.
    wxBoxSizer* share = new wxBoxSizer(wxHORIZONTAL);
    g1->Add(share, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_txtBGND_PART_EDGE_VAL = new wxTextCtrl(this, ID_TXT_BGND_PART_EDGE_VAL, wxT("0"), wxDefaultPosition,
                                             wxDefaultSize, 0, wxTextValidator(wxFILTER_NUMERIC));
    m_txtBGND_PART_EDGE_VAL->SetName(wxT("ID_TXT_BGND_PART_EDGE_VAL"));
    share->Add(m_txtBGND_PART_EDGE_VAL, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_spinBGND_PART_EDGE_VAL = new wxSpinButton(this, ID_SPIN_BGND_PART_EDGE_VAL, wxDefaultPosition, wxDefaultSize,
                                                wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_spinBGND_PART_EDGE_VAL->SetName(wxT("ID_SPIN_BGND_PART_EDGE_VAL"));
    // The arrows' value is kept in the spin button itself, apart from the text in the field.
    m_spinBGND_PART_EDGE_VAL->SetRange(0, 100);
    share->Add(m_spinBGND_PART_EDGE_VAL, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);

    wxStaticLine* line = new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line->SetName(wxT("wxID_STATIC"));
    s1->Add(line, 0, wxGROW | wxALL, 5);

    wxBoxSizer* s2 = new wxBoxSizer(wxHORIZONTAL);
    s1->Add(s2, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The standard button sizer puts OK and Cancel in the platform's order once Realize is called.
    wxStdDialogButtonSizer* s3 = new wxStdDialogButtonSizer;
    s2->Add(s3, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxButton* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetName(wxT("wxID_OK"));
    s3->AddButton(ok);
    wxButton* cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    cancel->SetName(wxT("wxID_CANCEL"));
    s3->AddButton(cancel);
    s3->Realize();
}

void CDLG_BackgroundProportionBASE::OnRadio(wxCommandEvent& event)
{
    event.Skip();
}

// ------------------------------------------------------------- change value

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_ChangeValueBASE, wxDialog);

// No entries: OK and Cancel use the toolkit's default handling, which runs the validators on OK.
wxBEGIN_EVENT_TABLE(CDLG_ChangeValueBASE, wxDialog)
wxEND_EVENT_TABLE()

CDLG_ChangeValueBASE::CDLG_ChangeValueBASE()
{
    Init();
}

CDLG_ChangeValueBASE::CDLG_ChangeValueBASE(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CDLG_ChangeValueBASE::Init()
{
    // The field starts empty unless m_Value is set before the dialog is shown.
    m_Value.clear();
    m_ValueText = nullptr;
}

bool CDLG_ChangeValueBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_TDLG_CHANGEVALUE"));
    FitSmallDialog(this);
    return true;
}

void CDLG_ChangeValueBASE::CreateControls()
{
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);

    wxStaticBox* box = new wxStaticBox(this, wxID_ANY, _("New value:"));
    wxStaticBoxSizer* s2 = new wxStaticBoxSizer(box, wxHORIZONTAL);
    s1->Add(s2, 0, wxGROW | wxALL, 5);

    m_ValueText = new wxTextCtrl(this, ID_TEXTCTRL5, wxEmptyString);
    m_ValueText->SetName(wxT("ID_TEXTCTRL5"));
    s2->Add(m_ValueText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* s3 = new wxBoxSizer(wxHORIZONTAL);
    s1->Add(s3, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxStdDialogButtonSizer* s4 = new wxStdDialogButtonSizer;
    s3->Add(s4, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxButton* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetName(wxT("wxID_OK"));
    s4->AddButton(ok);
    wxButton* cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    cancel->SetName(wxT("wxID_CANCEL"));
    s4->AddButton(cancel);
    s4->Realize();

    // Set after the field exists. Through m_Value, the toolkit copies the value into the field
    // when the dialog opens and back when OK passes validation.
    m_ValueText->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_Value));
}

// ---------------------------------------------------- result-file conflict

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_ResultFileConflictBASE, wxDialog);

wxBEGIN_EVENT_TABLE(CDLG_ResultFileConflictBASE, wxDialog)
    EVT_BUTTON(CDLG_ResultFileConflictBASE::ID_BTN_OVERWRITE, CDLG_ResultFileConflictBASE::OnOverwrite)
    EVT_BUTTON(CDLG_ResultFileConflictBASE::ID_BTN_PICK_AGAIN, CDLG_ResultFileConflictBASE::OnPickAgain)
wxEND_EVENT_TABLE()

CDLG_ResultFileConflictBASE::CDLG_ResultFileConflictBASE()
{
    Init();
}

CDLG_ResultFileConflictBASE::CDLG_ResultFileConflictBASE(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                         const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// No control pointers are kept, so there is nothing to reset.
void CDLG_ResultFileConflictBASE::Init() {}

bool CDLG_ResultFileConflictBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_CDLG_RESULTFILECONFLICTBASE"));
    FitSmallDialog(this);
    return true;
}

void CDLG_ResultFileConflictBASE::CreateControls()
{
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);

    wxStaticText* text = new wxStaticText(
        this, wxID_STATIC,
        _("Some of the result files about to be written already exist.\nSelect an action to be taken below:"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
    text->SetName(wxT("wxID_STATIC"));
    s1->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxBoxSizer* s2 = new wxBoxSizer(wxHORIZONTAL);
    s1->Add(s2, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // These buttons are not in a standard button sizer, so they keep the order written here on
    // every platform.
    wxButton* overwrite = new wxButton(this, ID_BTN_OVERWRITE, _("Overwrite"));
    overwrite->SetName(wxT("ID_BTN_OVERWRITE"));
    s2->Add(overwrite, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxButton* again = new wxButton(this, ID_BTN_PICK_AGAIN, _("Pick another base filename"));
    again->SetName(wxT("ID_BTN_PICK_AGAIN"));
    s2->Add(again, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // wxID_CANCEL, so the toolkit closes the dialog with that code without a handler here.
    wxButton* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    cancel->SetName(wxT("wxID_CANCEL"));
    s2->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CDLG_ResultFileConflictBASE::OnOverwrite(wxCommandEvent& event)
{
    event.Skip();
}

void CDLG_ResultFileConflictBASE::OnPickAgain(wxCommandEvent& event)
{
    event.Skip();
}

// ------------------------------------------ dialog classes never created

wxIMPLEMENT_DYNAMIC_CLASS(TDLG_BackgroundProportion, wxDialog);

// The three radio ids are bare numbers in this table. It takes the same ids as any radio buttons
// created with them.
wxBEGIN_EVENT_TABLE(TDLG_BackgroundProportion, wxDialog)
    EVT_RADIOBUTTON(10096, TDLG_BackgroundProportion::OnRadio)
    EVT_RADIOBUTTON(10099, TDLG_BackgroundProportion::OnRadio)
    EVT_RADIOBUTTON(10105, TDLG_BackgroundProportion::OnRadio)
wxEND_EVENT_TABLE()

TDLG_BackgroundProportion::TDLG_BackgroundProportion()
    : m_radBGND_NO_EDGE(nullptr), m_radBGND_ALL_EDGE(nullptr), m_radBGND_PART_EDGE(nullptr),
      m_spinBGND_PART_EDGE_VAL(nullptr)
{
}

void TDLG_BackgroundProportion::OnRadio(wxCommandEvent&)
{
    // The constructor leaves every pointer null, so the handler does nothing until both controls
    // are set. Then the share is enabled only while the part-edge choice is selected.
    if (m_spinBGND_PART_EDGE_VAL && m_radBGND_PART_EDGE)
        m_spinBGND_PART_EDGE_VAL->Enable(m_radBGND_PART_EDGE->GetValue());
}

wxIMPLEMENT_DYNAMIC_CLASS(TDLG_ChangeValue, wxDialog);

wxBEGIN_EVENT_TABLE(TDLG_ChangeValue, wxDialog)
wxEND_EVENT_TABLE()

TDLG_ChangeValue::TDLG_ChangeValue() : m_ValueText(nullptr) {}
