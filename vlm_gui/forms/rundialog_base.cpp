/*
 * Builds a run progress dialog: a boxed two-column grid pairing captions with value texts, a
 * progress line, a gauge of range 100, and Proceed and Cancel buttons. A wxTimer owned by the
 * dialog sends ID_TIMER_RUN ticks to OnRunTimer. Both constructors bind it in their initialiser
 * lists, and the destructor stops it.
 */
#include "rundialog_base.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_RunBASE, wxDialog);

// OnRunCancel only skips, so wxDialog's standard handling of a wxID_CANCEL button still runs
// unless a derived class overrides it without skipping.
wxBEGIN_EVENT_TABLE(CDLG_RunBASE, wxDialog)
    EVT_BUTTON(ID_BTN_PROCEED, CDLG_RunBASE::OnProceed)
    EVT_BUTTON(wxID_CANCEL, CDLG_RunBASE::OnRunCancel)
    EVT_TIMER(ID_TIMER_RUN, CDLG_RunBASE::OnRunTimer)
wxEND_EVENT_TABLE()

CDLG_RunBASE::CDLG_RunBASE() : m_Timer(this, ID_TIMER_RUN)
{
    Init();
}

CDLG_RunBASE::CDLG_RunBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
    : m_Timer(this, ID_TIMER_RUN)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CDLG_RunBASE::~CDLG_RunBASE()
{
    // Stops the timer so no tick is sent to a dialog that is being destroyed.
    m_Timer.Stop();
}

bool CDLG_RunBASE::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_TRUNDLG"));
    // SetSizeHints sizes the dialog to the sizer's minimum and makes that its smallest size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CDLG_RunBASE::Init()
{
    m_AnalysisTypeText = nullptr;
    m_CurrentFileText = nullptr;
    m_PatchLevelText = nullptr;
    m_ClassLevelText = nullptr;
    m_LandscapeLevelText = nullptr;
    m_ProgressText = nullptr;
    m_Gauge = nullptr;
    m_ProceedButton = nullptr;
    m_CancelButton = nullptr;
}

void CDLG_RunBASE::CreateControls()
{
    CDLG_RunBASE* dialog = this;
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(top);

    wxStaticBox* box = new wxStaticBox(dialog, wxID_ANY, _("Run properties"));
    wxStaticBoxSizer* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(boxSizer, 0, wxGROW | wxALL, 5);

    // With zero rows and two columns, rows are added as items arrive. Each caption-and-value pair
    // of text() calls below fills one row.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    boxSizer->Add(grid, 0, wxGROW | wxALL, 5);

    // The texts are parented to the static box that the wxStaticBoxSizer lays out. Each call fills
    // the next grid cell and returns the text so the caller can keep it.
    auto text = [&](const wxString& caption) {
        wxStaticText* t = new wxStaticText(box, wxID_STATIC, caption, wxDefaultPosition, wxDefaultSize, 0,
                                           wxT("wxID_STATIC"));
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return t;
    };
    text(_("Analysis type"));
    // Only the value texts are stored; the caption texts are not kept.
    m_AnalysisTypeText = text(_(": to be announced"));
    text(_("Current file"));
    m_CurrentFileText = text(_(":    - - -"));
    text(_("Patch level"));
    m_PatchLevelText = text(_(": to be completed"));
    text(_("Class level"));
    m_ClassLevelText = text(_(": to be completed"));
    text(_("Landscape level"));
    m_LandscapeLevelText = text(_(": to be completed"));

    m_ProgressText = new wxStaticText(dialog, wxID_STATIC, _("Progress information"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxT("wxID_STATIC"));
    top->Add(m_ProgressText, 0, wxGROW | wxALL, 5);

    m_Gauge = new wxGauge(dialog, ID_GAUGE, 100, wxDefaultPosition, wxSize(500, -1), wxGA_HORIZONTAL | wxGA_SMOOTH,
                          wxDefaultValidator, wxT("ID_GAUGE"));
    // The gauge range is 100, so it starts empty at 0 and a value of 50 fills it halfway.
    m_Gauge->SetValue(0);
    top->Add(m_Gauge, 0, wxGROW | wxALL, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_ProceedButton = new wxButton(dialog, ID_BTN_PROCEED, _("Proceed"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxT("ID_BTN_PROCEED"));
    buttons->Add(m_ProceedButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_CancelButton = new wxButton(dialog, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, wxT("wxID_CANCEL"));
    buttons->Add(m_CancelButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CDLG_RunBASE::OnProceed(wxCommandEvent& event)
{
    event.Skip();
}

void CDLG_RunBASE::OnRunCancel(wxCommandEvent& event)
{
    event.Skip();
}

// The tick is ignored here. A derived dialog gets it by overriding this virtual method.
void CDLG_RunBASE::OnRunTimer(wxTimerEvent& /*event*/)
{
}
