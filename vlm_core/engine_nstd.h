// The whole-landscape engine: every layer of the batch analysed as one landscape.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "engine_base.h"
#include "parallel.h"

namespace vlm {

class CLandscape;

class CEngine_NSTD : public CEngine_BASE {
public:
    CEngine_NSTD(std::shared_ptr<IModel_CAT> model, int32_t* run_counter);
    ~CEngine_NSTD() override;

    // The patch-id raster's path: "_id4" or "_id8" before the extension.
    static std::wstring MakePatchIdFileName(const std::wstring& path, int32_t rule);

protected:
    int32_t GetCellSwitchId() override;
    int32_t GetPatchSwitchId() override;
    int32_t GetClassSwitchId() override;
    int32_t GetLandscapeSwitchId() override;
    int32_t AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) override;
    void RunBatch() override;

    std::shared_ptr<ILayer_INT32> MakePatchIdLayer(const ILayer_INFO<int32_t>& record);
    // Writes the raster under its name; an earlier file there is moved aside
    // as "<name>_bk<n>" first, and comes back when the raster cannot be written.
    // True when saved, or when the model asks for no patch-id raster.
    bool SavePatchIdFile(std::shared_ptr<ILayer_INT32> pid_layer);
    // Whether the path names one of the files of the model's batch.
    bool IsBatchInput(const std::wstring& path);
    // Frees an analysed landscape. The patch records of a large one take a
    // while to free, so that happens on a thread of its own while the caller
    // goes on storing and writing the results; it is waited for before the
    // next layer is scanned and when the engine goes.
    void Release(std::shared_ptr<CLandscape> landscape);
    void WaitForRelease();

private:
    void ListBatchInputs();

    bool m_BatchInputsListed = false;
    std::set<std::wstring> m_BatchInputPaths;                 // absolute, normalised
    std::set<std::pair<uint64_t, uint64_t>> m_BatchInputIds;  // device and file number of those that exist
    CSideThread m_Release;
};

}  // namespace vlm
