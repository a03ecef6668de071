// The base of the analysis engines: the guarded run over the model's batch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "layer_info.h"

namespace vlm {

class ILayer_INT32;
class CPublishHold;

// What a run says where memory ran out: the run's own words, and the windowed
// program's where it ran out around the run.
extern const wchar_t* const OUT_OF_MEMORY_MESSAGE;

class CEngine_BASE : public IVLM_Engine {
public:
    CEngine_BASE(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);
    ~CEngine_BASE() override;

    bool IsCellLevelRequired() override;
    bool IsPatchLevelRequired() override;
    bool IsClassLevelRequired() override;
    bool IsLandscapeLevelRequired() override;
    std::shared_ptr<IProgressReporter> GetProgressReporter() override { return m_Progress; }
    std::vector<std::shared_ptr<IResultsetSTD>> RunGuarded() override;
    // Whether a loaded layer that passed the model's run requirements can be
    // analysed by this engine: the analysis's own first steps (window and
    // kernel against the map, tile and point grids), said in the words the
    // analysis would fail with. Nothing is analysed or written; the
    // consistency check asks it so that a run it passes is not refused later.
    virtual bool CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) { return layer != nullptr; }

    // After RunGuarded: true when the batch ran to its end and every file of
    // it was analysed (no halt, no cancel, no failed file), every raster the
    // model asked for beside the results was saved, and the batch file it
    // came from had no line that could not be read.
    bool RunSucceeded() const
    {
        return m_RunCompleted && m_FailedFiles == 0 && m_UnsavedRasters == 0 && m_UnreadBatchLines == 0;
    }
    // After RunGuarded: true when the batch ran to its end (no halt, no cancel).
    bool RunCompleted() const { return m_RunCompleted; }
    int32_t get_FailedFileCount() const { return m_FailedFiles; }
    // Lines of the batch file that named no layer of this run (see
    // IGrd_Batch::get_UnreadLineCount), as the run found them.
    int32_t get_UnreadBatchLineCount() const { return m_UnreadBatchLines; }
    // After RunGuarded: the run was halted because memory ran out.
    bool RanOutOfMemory() const { return m_OutOfMemory; }
    // After RunGuarded: the run was halted ("... Model execution halted."),
    // not cancelled: its result sets are a part of the run, never saved.
    bool RunHalted() const { return m_Halted; }

protected:
    virtual int32_t GetCellSwitchId() = 0;
    virtual int32_t GetPatchSwitchId() = 0;
    virtual int32_t GetClassSwitchId() = 0;
    virtual int32_t GetLandscapeSwitchId() = 0;
    // 1 when the loaded layer was analysed; any other value when it was not.
    virtual int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) = 0;
    virtual void RunBatch();
    // Bytes of its own the analysis of a layer of |cells| cells takes (layer,
    // patches, outputs), as the thread budget counts it before the layer is
    // loaded: the threads get only the address space this leaves.
    virtual uint64_t RunMemoryNeed(uint64_t cells) { return 32 * cells; }
    virtual void AnalyseFile(std::shared_ptr<ILayer_INFO<int32_t>> record);

    void IncrementRunNumber();
    int32_t GetRunNumber() const;
    void LogRunStart();
    void LogRunEnd();
    // An id raster the model asked for could not be saved: the run is no success.
    void NoteRasterNotSaved() { ++m_UnsavedRasters; }

    int32_t* m_RunCounter;
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IProgressReporter> m_Progress;
    std::vector<std::shared_ptr<IResultsetSTD>> m_ResultSets;

private:
    bool m_RunCompleted = false;
    bool m_OutOfMemory = false;
    bool m_Halted = false;
    int32_t m_FailedFiles = 0;
    int32_t m_UnreadBatchLines = 0;
    int32_t m_UnsavedRasters = 0;
    bool LevelRequired(int32_t level, int32_t switch_id);
    // Puts what the run held beside its inputs under its names (a run not
    // halted); a raster that cannot be placed leaves the run no success.
    void PlaceHeldOutputs(CPublishHold& held);
    // The memory message, with the advice to run on fewer threads where more than one ran.
    void LogOutOfMemory();
    // A layer that ran out of memory on more than one thread is analysed
    // again on one, its results of the first attempt dropped; otherwise the
    // failure goes on.
    void AnalyseFileFallingBack(const std::shared_ptr<ILayer_INFO<int32_t>>& record);
};

}  // namespace vlm
