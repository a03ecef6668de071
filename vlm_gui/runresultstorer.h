#pragma once
// Keeps the result sets of a finished run without blocking the window: they
// go into the document's result store a bounded batch per timer tick, the
// automatic save writes the result files on a thread of its own, and the
// caller hears once when everything is done.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "vlm_core/resultstore.h"

namespace vlm
{

class CRunResultStorer : public wxEvtHandler
{
public:
    // Which files the automatic save writes (empty base path: no saving).
    struct SaveRequest
    {
        std::wstring base_path;
        std::wstring model_file;  // names the files when the base path is a folder
        bool cell = false, patch = false, cls = false, land = false;
    };
    using DoneHandler = std::function<void()>;

    CRunResultStorer();
    // Waits for a save that is still writing: files are never left half
    // written.
    ~CRunResultStorer() override;

    // Starts keeping the sets in the store. The first batch goes in before
    // this returns; the rest, the save and the call of done follow from the
    // event loop. Only one run is kept at a time (see is_Busy).
    void Start(IResultStorePtr store, std::vector<IResultsetSTDPtr> sets, SaveRequest save, DoneHandler done);
    bool is_Busy() const { return m_Busy; }
    // Does the remaining work on the calling thread and returns when it is
    // done; without notify the caller is not told (it is going away).
    void Finish(bool notify = true);

    // Result sets added to the store per step: a step takes a few
    // milliseconds whatever the size of the run.
    static constexpr size_t BATCH_SIZE = 2000;
    static constexpr int TICK_MS = 1;

private:
    void OnTick(wxTimerEvent& event);
    void Step();
    void StartSave();
    void OnSaveEnded(unsigned generation);
    void Done();
    void JoinWriter();

    IResultStorePtr m_Store;
    std::vector<IResultsetSTDPtr> m_Sets;
    size_t m_Next = 0;
    SaveRequest m_Save;
    DoneHandler m_Done;
    wxTimer m_Timer;
    std::thread m_Writer;
    unsigned m_Generation = 0;  // of the writer last started
    bool m_Busy = false;
    bool m_Saving = false;
};

}  // namespace vlm
