/*
 * Runs one engine on a joinable worker thread and measures run time. The thread is started once,
 * by Start or by Abandon, whichever comes first. Entry runs the engine and swaps its sets into the
 * caller's vector, so that vector is complete only after the caller's Wait returns. Exceptions
 * from the engine end up in the log and never leave the thread. The clock counts from a
 * steady-clock instant taken during static initialisation.
 */
#include "enginerunner.h"

#include <exception>
#include <string>

#include "stx/dbg_checkpoints.h"
#include "vlm_core/vlm_services.h"

namespace vlm
{

CEngineRunner::CEngineRunner(std::shared_ptr<IVLM_Engine> engine,
                             std::vector<std::shared_ptr<IResultsetSTD>>* results)
    : wxThread(wxTHREAD_JOINABLE), m_Engine(std::move(engine)), m_Results(results)
{
}

CEngineRunner::~CEngineRunner() = default;

wxThreadError CEngineRunner::Start()
{
    // Set before Run, so a later Abandon leaves the thread alone even if Run failed.
    m_Started = true;
    return Run();
}

void CEngineRunner::Abandon()
{
    if (m_Started)
        return;
    // Set before Run, so Entry sees it and returns without touching the engine.
    m_Abandoned = true;
    m_Started = true;
    // Joined only when the thread really started; otherwise there is nothing to wait for.
    if (Run() == wxTHREAD_NO_ERROR)
        Wait();
}

wxThread::ExitCode CEngineRunner::Entry()
{
    try
    {
        if (!m_Engine || m_Abandoned)
            return 0;
        // The sets are built in a local vector and swapped in at the end, so the caller's vector
        // is written once, after the run. Its old contents go into the local vector and are
        // released when Entry leaves the block.
        std::vector<std::shared_ptr<IResultsetSTD>> sets = m_Engine->RunGuarded();
        if (m_Results)
            m_Results->swap(sets);
    }
    catch (const std::exception& e)
    {
        std::string text = e.what();
        text += "CPH: ";
        if (auto history = stx::get_CheckPointHistory())
            text += history->get_HistoryTextA(100);
        // Widen each character as it stands.
        std::wstring wide(text.begin(), text.end());
        if (auto log = get_Log())
            log->Add(2, wide);
    }
    catch (...)
    {
        if (auto log = get_Log())
            log->Add(2, L"Unknown error encountered. Model execution halted.");
    }
    return 0;
}

}  // namespace vlm

#include <chrono>

namespace vlm
{
namespace
{
// A steady clock never goes back, so a system clock change during a run cannot make a run time
// negative.
const std::chrono::steady_clock::time_point g_ProcessStart = std::chrono::steady_clock::now();
}

int64_t ProcessClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_ProcessStart)
        .count();
}
}  // namespace vlm
