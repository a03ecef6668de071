#pragma once
// The run dialog: shows the run summary, starts the worker on "Proceed",
// polls the engine's progress every 300 ms and lets the user cancel.

#include <cstdint>
#include <memory>

#include "forms/rundialog_base.h"

namespace vlm
{
class IProgressReporter;
class IModel_CAT;
class CEngineRunner;

class CDLG_Run : public CDLG_RunBASE
{
public:
    // start_clock receives the run clock (ProcessClockMs) when "Proceed"
    // starts the worker. The caller passes no parent.
    CDLG_Run(CEngineRunner* runner, int64_t* start_clock, std::shared_ptr<IModel_CAT> model,
             std::shared_ptr<IProgressReporter> reporter, wxWindow* parent = nullptr);
    ~CDLG_Run() override;

    // Polling period of the progress reporter, in milliseconds.
    static constexpr int TIMER_PERIOD_MS = 300;

    bool is_Started() const { return m_Started; }
    // Whether the user asked to stop a started run (its results are partial).
    bool was_CancelRequested() const { return m_CancelRequested; }

    void OnProceed(wxCommandEvent& event) override;
    void OnRunCancel(wxCommandEvent& event) override;
    void OnRunTimer(wxTimerEvent& event) override;

private:
    void FillSummary();
    // Makes room for the current-file and progress lines.
    void FitTexts();
    void OnClose(wxCloseEvent& event);
    void Finish();

    std::shared_ptr<IProgressReporter> m_Reporter;
    std::shared_ptr<IModel_CAT> m_Model;
    int64_t* m_StartClock;
    CEngineRunner* m_Runner;
    bool m_Started = false;
    bool m_CancelRequested = false;
};

}  // namespace vlm
