// Keeps a run's result sets in bounded steps on the GUI thread and writes its
// result files on a thread of its own (a cancelled sampling run can hand back
// hundreds of thousands of sets).

#include "runresultstorer.h"

#include <wx/app.h>
#include <wx/log.h>

namespace vlm
{

CRunResultStorer::CRunResultStorer() : m_Timer(this)
{
    Bind(wxEVT_TIMER, &CRunResultStorer::OnTick, this);
}

CRunResultStorer::~CRunResultStorer()
{
    m_Timer.Stop();
    JoinWriter();
}

void CRunResultStorer::Start(IResultStorePtr store, std::vector<IResultsetSTDPtr> sets, SaveRequest save,
                             DoneHandler done)
{
    Finish();  // a previous run is kept whole before the next one starts
    m_Store = std::move(store);
    m_Sets = std::move(sets);
    m_Next = 0;
    m_Save = std::move(save);
    m_Done = std::move(done);
    m_Busy = true;
    m_Saving = false;
    Step();
}

void CRunResultStorer::Step()
{
    const size_t end = std::min(m_Sets.size(), m_Next + BATCH_SIZE);
    if (m_Store)
        for (; m_Next < end; ++m_Next)
            if (m_Sets[m_Next])
                m_Store->Add(m_Sets[m_Next]);
    m_Next = end;
    if (m_Next < m_Sets.size())
    {
        m_Timer.StartOnce(TICK_MS);
        return;
    }
    StartSave();
}

void CRunResultStorer::OnTick(wxTimerEvent& /*event*/)
{
    if (m_Busy && !m_Saving)
        Step();
}

void CRunResultStorer::StartSave()
{
    if (m_Save.base_path.empty() || m_Sets.empty() || !m_Sets.front())
    {
        Done();
        return;
    }
    // The writer works on a store of its own holding only this run, in the
    // order of the document's store, so dropping runs from the results page
    // meanwhile cannot pull sets from under it.
    auto own = create_ResultStore();
    own->AddAll(m_Sets);
    const int32_t run = m_Sets.front()->GetRunNumber();
    m_Saving = true;
    const unsigned generation = ++m_Generation;
    m_Writer = std::thread([own, run, save = m_Save, generation, this]() {
        SaveRunResults(*own, run, save.base_path, save.cell, save.patch, save.cls, save.land, save.model_file);
        CallAfter([this, generation]() { OnSaveEnded(generation); });
    });
}

void CRunResultStorer::OnSaveEnded(unsigned generation)
{
    // Finish may have joined this writer already, and another run's writer
    // may be at work by now.
    if (!m_Saving || generation != m_Generation)
        return;
    JoinWriter();
    m_Saving = false;
    Done();
}

void CRunResultStorer::JoinWriter()
{
    if (m_Writer.joinable())
        m_Writer.join();
}

void CRunResultStorer::Done()
{
    m_Busy = false;
    m_Sets.clear();
    m_Sets.shrink_to_fit();
    m_Store.reset();
    // The writer's log lines (queued from its thread) come before the
    // caller's own closing line.
    wxLog::FlushActive();
    DoneHandler done = std::move(m_Done);
    m_Done = nullptr;
    if (done)
        done();
}

void CRunResultStorer::Finish(bool notify)
{
    if (!m_Busy)
        return;
    if (!notify)
        m_Done = nullptr;
    m_Timer.Stop();
    if (!m_Saving)
    {
        if (m_Store)
            for (; m_Next < m_Sets.size(); ++m_Next)
                if (m_Sets[m_Next])
                    m_Store->Add(m_Sets[m_Next]);
        m_Next = m_Sets.size();
        StartSave();
    }
    if (m_Saving)
    {
        JoinWriter();
        m_Saving = false;
        Done();
    }
}

}  // namespace vlm
