#pragma once
// The worker thread of a run: runs one engine and hands its result sets back
// by replacing the contents of the caller's vector.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/thread.h>

#include "vlm_core/engine.h"
#include "vlm_core/resultsetstd.h"

namespace vlm
{

class CEngineRunner : public wxThread
{
public:
    // Always joinable. The caller creates the system thread (Create), the run
    // dialog starts it (Run) and the caller joins it (Wait) before it reads
    // the results.
    CEngineRunner(std::shared_ptr<IVLM_Engine> engine, std::vector<std::shared_ptr<IResultsetSTD>>* results);
    ~CEngineRunner() override;

    // Starts the created thread (the run dialog's "Proceed").
    wxThreadError Start();
    bool was_Started() const { return m_Started; }
    // Ends a thread that was created but never started without running the
    // engine (the run was cancelled before it began): starts it with nothing
    // to do and joins it.
    void Abandon();

protected:
    ExitCode Entry() override;

private:
    std::shared_ptr<IVLM_Engine> m_Engine;
    std::vector<std::shared_ptr<IResultsetSTD>>* m_Results;
    std::atomic<bool> m_Abandoned{false};
    bool m_Started = false;
};

}  // namespace vlm

namespace vlm
{
// Milliseconds of wall-clock time since the process started (the run clock
// of the windowed program; the C library's clock() counts processor time on
// this platform, which is not a run time).
int64_t ProcessClockMs();
}  // namespace vlm
