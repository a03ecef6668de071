/*
 * Declares the run dialog's base class: both constructors and Create share the same defaults, and
 * the events reach the three virtual handlers through the declared event table, so a derived
 * dialog changes behaviour by overriding them. The dynamic-class declaration lets the toolkit
 * build it through the default constructor.
 */
#pragma once
// Layout of the run dialog: the run summary, the progress line and gauge,
// and the Proceed / Cancel buttons; a timer that polls the run.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#define ID_TRUNDLG 10497
#define ID_GAUGE 10498
#define ID_BTN_PROCEED 10499
#define ID_TIMER_RUN 44444

class CDLG_RunBASE : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDLG_RunBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_RunBASE();
    // wxSize(500, -1) sets the width to 500 and leaves the height at the toolkit's default.
    CDLG_RunBASE(wxWindow* parent, wxWindowID id = ID_TRUNDLG, const wxString& caption = _("Runnning ..."),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, -1),
                 long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxTAB_TRAVERSAL);
    ~CDLG_RunBASE() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_TRUNDLG, const wxString& caption = _("Runnning ..."),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, -1),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxTAB_TRAVERSAL);

    void Init();
    void CreateControls();

    virtual void OnProceed(wxCommandEvent& event);
    virtual void OnRunCancel(wxCommandEvent& event);
    virtual void OnRunTimer(wxTimerEvent& event);

    // Always true, so the dialog's tooltips are always shown.
    static bool ShowToolTips() { return true; }

    wxStaticText* m_AnalysisTypeText;
    wxStaticText* m_CurrentFileText;
    wxStaticText* m_PatchLevelText;
    wxStaticText* m_ClassLevelText;
    wxStaticText* m_LandscapeLevelText;
    wxStaticText* m_ProgressText;
    wxGauge* m_Gauge;
    wxButton* m_ProceedButton;
    wxButton* m_CancelButton;
    // Held by value, so the timer lives and dies with the dialog object.
    wxTimer m_Timer;
};
