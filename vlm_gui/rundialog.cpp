#include "rundialog.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/sizer.h>

#include "enginerunner.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/progress.h"
#include "vlm_core/textconv.h"

namespace vlm
{

CDLG_Run::CDLG_Run(CEngineRunner* runner, int64_t* start_clock, std::shared_ptr<IModel_CAT> model,
                   std::shared_ptr<IProgressReporter> reporter, wxWindow* parent)
    : m_Reporter(std::move(reporter)), m_Model(std::move(model)), m_StartClock(start_clock), m_Runner(runner)
{
    Create(parent, ID_TRUNDLG, _("Runnning ..."), wxDefaultPosition, wxSize(500, -1),
           wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxTAB_TRAVERSAL);
    FillSummary();
    Bind(wxEVT_CLOSE_WINDOW, &CDLG_Run::OnClose, this);
}

CDLG_Run::~CDLG_Run()
{
    m_Timer.Stop();
}

void CDLG_Run::FillSummary()
{
    if (!m_Model)
        return;
    struct Row
    {
        const wchar_t* caption;
        int32_t patch, cls, land;  // level switches; 0: none
    };
    static const Row rows[] = {
        {L": No sampling", DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS},
        {L": Exhaustive sampling - Moving window", 0, DO_XMWA_CLASS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS},
        {L": Exhaustive sampling - User provided tiles", DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS,
         DO_XUPT_LANDS_LEVEL_STATS},
        {L": Exhaustive sampling - Uniform tiles", DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS,
         DO_XUNI_LANDS_LEVEL_STATS},
        {L": Partial sampling - User provided points", DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS,
         DO_PUPP_LANDS_LEVEL_STATS},
        {L": Partial sampling - Random points with overlap", DO_RWOV_PATCH_LEVEL_STATS, DO_RWOV_CLASS_LEVEL_STATS,
         DO_RWOV_LANDS_LEVEL_STATS},
        {L": Partial sampling - Random points without overlap", DO_RNOV_PATCH_LEVEL_STATS,
         DO_RNOV_CLASS_LEVEL_STATS, DO_RNOV_LANDS_LEVEL_STATS},
    };
    const int32_t type = m_Model->get_AnalysisType();
    if (type < 1 || type > 7)
        return;
    const Row& row = rows[type - 1];
    auto level = [&](int32_t switch_id, int32_t level_code) -> wxString {
        if (switch_id == 0)
            return wxString(L": not available");
        if (!m_Model->get_Option(switch_id))
            return wxString(L": not selected");
        return wxString(vlm::wfmt(L": %d metrics", m_Model->CountSelectedMetrics(level_code, true)));
    };
    m_AnalysisTypeText->SetLabel(wxString(row.caption));
    m_PatchLevelText->SetLabel(level(row.patch, 2));
    m_ClassLevelText->SetLabel(level(row.cls, 3));
    m_LandscapeLevelText->SetLabel(level(row.land, 4));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

namespace
{
// Breaks a text into lines no wider than width, after a folder separator
// or a blank where there is one, else anywhere: a path has no blanks, and
// nothing of it may be lost.
wxString BreakLines(wxWindow* window, const wxString& text, int width)
{
    wxString out, line;
    size_t last_break = wxString::npos;  // in line: just after a '/' or ' '
    for (wxUniChar c : text)
    {
        line += c;
        if (c == '/' || c == ' ')
            last_break = line.length();
        if (window->GetTextExtent(line).x <= width || line.length() == 1)
            continue;
        size_t cut = (last_break != wxString::npos && last_break < line.length()) ? last_break : line.length() - 1;
        out += line.Left(cut) + wxT("\n");
        line = line.Mid(cut);
        last_break = wxString::npos;
    }
    return out + line;
}
}  // namespace

void CDLG_Run::FitTexts()
{
    // A long layer path or progress line widens the dialog, up to most of
    // the screen; beyond that it wraps onto more lines.
    const int limit = wxDisplay(this).GetClientArea().GetWidth() * 9 / 10;
    for (wxStaticText* text : {m_CurrentFileText, m_ProgressText})
    {
        text->InvalidateBestSize();
        const int room = limit - (GetSize().x - GetClientSize().x) - FromDIP(60);
        if (text->GetBestSize().x > room)
            text->SetLabel(BreakLines(text, text->GetLabel(), room));
    }
    if (GetSizer())
    {
        const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
        if (needed.x > GetSize().x || needed.y > GetSize().y)
            SetSize(std::max(needed.x, GetSize().x), std::max(needed.y, GetSize().y));
        Layout();
    }
}

void CDLG_Run::OnProceed(wxCommandEvent& /*event*/)
{
    if (m_Started)
        return;
    m_ProceedButton->Disable();
    m_Timer.Start(TIMER_PERIOD_MS, wxTIMER_CONTINUOUS);
    if (m_StartClock)
        *m_StartClock = ProcessClockMs();
    m_Started = true;
    // The disabled "Proceed" had the focus; without a focused control the
    // Escape key would reach nothing.
    m_CancelButton->SetFocus();
    if (m_Runner)
        m_Runner->Start();
}

void CDLG_Run::Finish()
{
    m_Timer.Stop();
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

void CDLG_Run::OnRunTimer(wxTimerEvent& /*event*/)
{
    if (!m_Reporter)
    {
        Finish();
        return;
    }
    if (m_Reporter->GetState() == 4)
    {
        Finish();
        return;
    }
    // A worker that ended without the engine reporting its end (a failure
    // inside the engine's own guard) would leave the dialog open for ever.
    if (m_Runner && m_Started && !m_Runner->IsAlive())
    {
        Finish();
        return;
    }
    if (m_Reporter->IsChanged())
    {
        m_CurrentFileText->SetLabel(wxString(L": " + m_Reporter->GetText2()));
        m_ProgressText->SetLabel(wxString(m_Reporter->GetText1()));
        FitTexts();
    }
    const int32_t position = m_Reporter->GetPosition();
    if (position >= 1)
        m_Gauge->SetValue(position > 100 ? 100 : position);
    else
        m_Gauge->Pulse();
}

void CDLG_Run::OnRunCancel(wxCommandEvent& /*event*/)
{
    if (!m_Started)
    {
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            SetReturnCode(wxID_CANCEL);
        return;
    }
    const int32_t state = m_Reporter ? m_Reporter->GetState() : 4;
    if (state == 4)
    {
        Finish();
        return;
    }
    m_Reporter->SetState(3);
    m_CancelRequested = true;
    m_CancelButton->Disable();
}

// Closing the window (window manager, keyboard) acts like "Cancel": before
// "Proceed" it ends the dialog; during a run it requests the interruption
// and the dialog stays until the engine has stopped.
void CDLG_Run::OnClose(wxCloseEvent& event)
{
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    OnRunCancel(cancel);
    if (m_Started && IsModal() && event.CanVeto())
        event.Veto();
}

}  // namespace vlm
