#include "engine_base.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <system_error>

#include "grd_batch.h"
#include "inputfile.h"
#include "layer.h"
#include "model_cat.h"
#include "parallel.h"
#include "publish_hold.h"
#include "session.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

CEngine_BASE::CEngine_BASE(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : m_RunCounter(run_counter), m_Model(std::move(model)) {}

CEngine_BASE::~CEngine_BASE() {
    if (m_Model) m_Model->ClearLandscapeLayer();
    ReleaseInParallel(m_ResultSets);
}

bool CEngine_BASE::LevelRequired(int32_t level, int32_t switch_id) {
    if (!m_Model->get_Option(switch_id)) return false;
    return m_Model->CountSelectedMetrics(level, true) != 0;
}

bool CEngine_BASE::IsCellLevelRequired() { return LevelRequired(mlCell, GetCellSwitchId()); }
bool CEngine_BASE::IsPatchLevelRequired() { return LevelRequired(mlPatch, GetPatchSwitchId()); }
bool CEngine_BASE::IsClassLevelRequired() { return LevelRequired(mlClass, GetClassSwitchId()); }
bool CEngine_BASE::IsLandscapeLevelRequired() { return LevelRequired(mlLandscape, GetLandscapeSwitchId()); }

void CEngine_BASE::IncrementRunNumber() {
    if (m_RunCounter) ++*m_RunCounter;
}

int32_t CEngine_BASE::GetRunNumber() const { return m_RunCounter ? *m_RunCounter : 0; }

void CEngine_BASE::LogRunStart() { LogAdd(lmtMessage, wfmt(GetMessageText(29), GetRunNumber())); }

void CEngine_BASE::LogRunEnd() { LogAdd(lmtMessage, wfmt(GetMessageText(30), GetRunNumber())); }

std::vector<std::shared_ptr<IResultsetSTD>> CEngine_BASE::RunGuarded() {
    // Every input file the run opens must be the one the consistency check saw.
    const CInputRunScope held;
    m_Progress->SetState(psRunning);
    EndThreadFallBack();
    IncrementRunNumber();
    m_RunCompleted = false;
    m_OutOfMemory = false;
    m_Halted = false;
    m_FailedFiles = 0;
    m_UnreadBatchLines = 0;
    m_UnsavedRasters = 0;
    // What the run puts beside its inputs waits until the run is known to
    // end well: a halted run leaves nothing beside a map, a stopped one only
    // what the layers it finished wrote.
    CPublishHold held_outputs;
    try {
        // Room that a layer falling back to one thread is given, held until
        // the analysis is over.
        const CFallBackRoom fall_back_room;
        // A map dropped from the batch file leaves the run short: it is said
        // before the layers run, and the run does not count as a success.
        if (auto batch = m_Model->get_InputBatch()) m_UnreadBatchLines = batch->get_UnreadLineCount();
        if (m_UnreadBatchLines > 0)
            LogAdd(lmtError, wfmt(L"%d line(s) of the batch file could not be read; the layers they name are not "
                                  L"analysed in this run.",
                                  m_UnreadBatchLines));
        RunBatch();
        m_RunCompleted = true;
    } catch (const user_interruption&) {
        LogAdd(lmtMessage, L"Model execution cancelled by user.");
    } catch (const vlm_exception& e) {
        m_Halted = true;
        LogAdd(lmtError, wfmt(L"[%s]. Model execution halted.", e.get_Message()));
    } catch (const std::bad_alloc&) {
        m_Halted = m_OutOfMemory = true;
        LogOutOfMemory();
    } catch (const std::system_error& e) {
        m_Halted = true;
        // A helper thread that cannot be made is memory that ran out (the
        // address space of its stack), not an unexpected error.
        if (!IsResourceShortage(e)) {
            LogAdd(lmtError, wfmt(L"Unexpected error encountered: [%s]. Model execution halted.", FromUtf8(e.what())));
        } else {
            m_OutOfMemory = true;
            LogOutOfMemory();
        }
    } catch (const std::exception& e) {
        m_Halted = true;
        LogAdd(lmtError, wfmt(L"Unexpected error encountered: [%s]. Model execution halted.", FromUtf8(e.what())));
    } catch (...) {
        m_Halted = true;
        LogAdd(lmtError, L"Unknown error encountered. Model execution halted.");
    }
    // The analysis is over: what it freed goes back to the system, so that
    // what follows (placing the outputs, the save of the results) has it.
    ReleaseFreeMemory();
    if (!m_Halted) PlaceHeldOutputs(held_outputs);
    m_Progress->SetState(psFinished);
    return m_ResultSets;
}

namespace {

uint64_t CellsOf(const ILayer_INFO<int32_t>& record) {
    return static_cast<uint64_t>(std::max(record.get_RowCount(), 0)) *
           static_cast<uint64_t>(std::max(record.get_ColCount(), 0));
}

}  // namespace

void CEngine_BASE::PlaceHeldOutputs(CPublishHold& held) {
    try {
        if (!held.PlaceAll()) NoteRasterNotSaved();
    } catch (const std::bad_alloc&) {
        m_Halted = m_OutOfMemory = true;
        LogOutOfMemory();
    } catch (const std::exception& e) {
        m_Halted = true;
        LogAdd(lmtError, wfmt(L"Unexpected error encountered: [%s]. Model execution halted.", FromUtf8(e.what())));
    }
}

const wchar_t* const OUT_OF_MEMORY_MESSAGE = L"Velmora cannot allocate memory for analysis. Model execution halted.";

void CEngine_BASE::LogOutOfMemory() {
    LogAdd(lmtError, OUT_OF_MEMORY_MESSAGE);
    // Every thread takes memory of its own (its stack, its heap): fewer may
    // let the same layer run. Asked without making threads: memory ran out.
    const int32_t threads = get_ThreadsInUse();
    if (threads > 1)
        LogAdd(lmtMessage, wfmt(L"This run used %d threads, and each takes memory of its own: set VLM_THREADS to a "
                                L"lower number (1 takes least) and run again.",
                                threads));
}

void CEngine_BASE::RunBatch() {
    LogRunStart();
    std::shared_ptr<IGrd_Batch> batch = m_Model->get_InputBatch();
    // The pool's threads are made the first time a step asks for them, and
    // kept: they are given the room the batch's largest layer leaves, so
    // that no thread made before a layer's own memory is counted takes it.
    uint64_t largest = 0;
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i)
        if (std::shared_ptr<ILayer_INFO<int32_t>> record = batch->get_Layer(i))
            largest = std::max(largest, RunMemoryNeed(CellsOf(*record)));
    SetRunMemoryNeed(largest);
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i) {
        std::shared_ptr<ILayer_INFO<int32_t>> record = batch->get_Layer(i);
        if (!record) continue;
        const std::wstring name = record->get_NameExternal();
        // Whatever the file does to the record's external name is undone.
        struct Restore {
            ILayer_INFO<int32_t>& record;
            const std::wstring& name;
            ~Restore() { record.set_NameExternal(name); }
        } restore{*record, name};
        m_Progress->SetText2(name);
        AnalyseFileFallingBack(record);
    }
    LogRunEnd();
}

void CEngine_BASE::AnalyseFileFallingBack(const std::shared_ptr<ILayer_INFO<int32_t>>& record) {
    const size_t kept = m_ResultSets.size();
    const int32_t failed = m_FailedFiles, unsaved = m_UnsavedRasters;
    const std::wstring name = record->get_NameExternal();
    BeginThreadStep();
    // What the layer writes beside its map is the layer's until the layer is
    // over: a stop amid it (Ctrl-C, SIGTERM, Cancel) drops its results, and
    // the run places none of its rasters either.
    CPublishHold* const held = CPublishHold::Active();
    const size_t held_before = held ? held->BeginLayer() : 0;
    const auto over = [held] {
        if (held) held->AcceptLayer();
    };
    const auto fall_back = [&]() {
        const int32_t threads = get_ThreadsInUse();
        // What the first attempt wrote beside the map goes with it.
        if (held) held->DropFrom(held_before);
        if (!FallBackToOneThread()) return false;
        LogAdd(lmtWarning, wfmt(L"Memory ran out on %d threads; the layer is analysed again on 1: %s", threads,
                                record->get_NameExternal()));
        LogAdd(lmtWarning, wfmt(L"Memory allows %d of the %d threads asked for; the run goes on with %d.", 1,
                                get_ThreadsAsked(), 1));
        std::vector<std::shared_ptr<IResultsetSTD>> dropped(m_ResultSets.begin() + static_cast<std::ptrdiff_t>(kept),
                                                            m_ResultSets.end());
        m_ResultSets.resize(kept);
        ReleaseInParallel(dropped);
        // The tables the first attempt rebuilt for the layer go before it
        // is loaded again: kept, they would stand in the heap above the room
        // the first attempt freed, where a run on one thread from the start
        // finds none.
        m_Model->ReleaseLayerTables();
        m_FailedFiles = failed;
        m_UnsavedRasters = unsaved;
        record->set_NameExternal(name);
        return true;
    };
    try {
        AnalyseFile(record);
        over();
        return;
    } catch (const std::bad_alloc&) {
        if (!fall_back()) throw;
    } catch (const std::system_error& e) {
        if (!IsResourceShortage(e) || !fall_back()) throw;
    }
    // The exception, made where memory ran short (at the top of the heap),
    // is freed only now, into the thread's cache: the heap shrinks again
    // below it.
    ReleaseCachedAndFreeMemory();
    AnalyseFile(record);
    over();
}

void CEngine_BASE::AnalyseFile(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    LogAdd(lmtMessage, wfmt(L"Analyzing file: %s", record->get_NameExternal()));
    m_Progress->SetText1(L"Loading dataset.");
    m_Progress->SetRange(0, 100);
    m_Progress->SetPosition(-1);

    // The threads are given what room the layer's analysis leaves them.
    SetRunMemoryNeed(RunMemoryNeed(CellsOf(*record)));
    if (!RoomForRunMemory()) throw std::bad_alloc();

    std::shared_ptr<ILayer_INT32> layer;
    if (auto session = get_Session()) layer = session->get_IOServices()->LoadLayerINT32(record);

    // The model's landscape layer is cleared however this file ends.
    struct ClearLayer {
        IModel_CAT& model;
        ~ClearLayer() { model.ClearLandscapeLayer(); }
    } clear{*m_Model};

    m_Progress->SetText1(L"Preparing dataset.");
    if (layer && m_Model->CheckRunRequirements(layer)) {
        m_Progress->SetText1(L"Analysing dataset.");
        if (AnalyseDataset(layer) == vlmSuccess) return;
    }
    ++m_FailedFiles;
    LogAdd(lmtMessage, wfmt(L"Analysis failed for file: %s", record->get_NameExternal()));
}

}  // namespace vlm
