#include "engine_nstd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "grd_batch.h"
#include "landscape.h"
#include "layer.h"
#include "layer_pidmem.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "outputraster.h"
#include "resultsetstd.h"
#include "scanner.h"
#include "session.h"
#include "sysmem.h"
#include "textconv.h"
#include "vlm_analyst.h"
#include "vlm_services.h"

namespace vlm {

namespace {

namespace fs = std::filesystem;

// The same path once made absolute, without "." and ".." steps.
std::wstring PlainPath(const std::wstring& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(ToPath(path), ec);
    return FromPath((ec ? ToPath(path) : absolute).lexically_normal());
}

// The identity of an existing file (so links and other spellings of one
// file compare equal); false when there is no file.
bool FileIdOf(const std::wstring& path, std::pair<uint64_t, uint64_t>& id) {
    struct stat st;
    if (::stat(ToPath(path).c_str(), &st) != 0) return false;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

}  // namespace

CEngine_NSTD::CEngine_NSTD(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_BASE(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

CEngine_NSTD::~CEngine_NSTD() { WaitForRelease(); }

void CEngine_NSTD::WaitForRelease() {
    if (m_Release.joinable()) m_Release.join();
}

void CEngine_NSTD::Release(std::shared_ptr<CLandscape> landscape) {
    WaitForRelease();
    // Below this many patches freeing is quicker than starting a thread.
    constexpr size_t kReleaseAside = 16384;
    if (!landscape || landscape.use_count() > 1 || landscape->m_Patches.size() < kReleaseAside) return;
    // Under a limit of the address space what follows (the next layer's
    // load, the save of the results once the heap is given back) needs the
    // room freed first: freed beside it, that room would come as the
    // thread's timing falls, and a run's need with it.
    if (AddressSpaceLimited()) return;
    try {
        m_Release = CSideThread([doomed = std::move(landscape)]() mutable { doomed.reset(); });
    } catch (const std::system_error&) {
        // No thread to be had: the landscape is freed here, as it goes.
    }
}

int32_t CEngine_NSTD::GetCellSwitchId() { return DO_NSTD_CELL_LEVEL_STATS; }
int32_t CEngine_NSTD::GetPatchSwitchId() { return DO_NSTD_PATCH_LEVEL_STATS; }
int32_t CEngine_NSTD::GetClassSwitchId() { return DO_NSTD_CLASS_LEVEL_STATS; }
int32_t CEngine_NSTD::GetLandscapeSwitchId() { return DO_NSTD_LANDS_LEVEL_STATS; }

std::wstring CEngine_NSTD::MakePatchIdFileName(const std::wstring& path, int32_t rule) {
    const std::wstring suffix = wfmt(L"_id%d", rule);
    const size_t slash = path.find_last_of(L"\\/");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const std::wstring last = path.substr(start);
    const size_t dot = last.rfind(L'.');
    if (last == L"." || last == L".." || dot == std::wstring::npos) return path + suffix;
    std::wstring result = path;
    result.replace(start + dot, 1, suffix + L".");
    return result;
}

std::shared_ptr<ILayer_INT32> CEngine_NSTD::MakePatchIdLayer(const ILayer_INFO<int32_t>& record) {
    if (!m_Model->get_Option(GENERATE_PATCH_ID_FILE)) return nullptr;
    std::shared_ptr<ILayer_INFO<int32_t>> copy(record.clone_INT32());
    copy->set_FilePath(record.get_NameExternal());
    const int32_t rule = m_Model->get_NumericInt(NEIGHBORHOOD_RULE);
    copy->set_NameExternal(MakePatchIdFileName(record.get_NameExternal(), rule));
    return CreatePidLayer(copy);
}

void CEngine_NSTD::RunBatch() {
    // Listed before the first layer: listed while a layer is analysed, the
    // list would stand in the heap above the room the layer frees, which a
    // layer analysed again on fewer threads then lacks.
    if (m_Model->get_Option(GENERATE_PATCH_ID_FILE)) ListBatchInputs();
    CEngine_BASE::RunBatch();
}

void CEngine_NSTD::ListBatchInputs() {
    // The batch does not change during a run: its files are listed once.
    if (m_BatchInputsListed) return;
    m_BatchInputsListed = true;
    std::shared_ptr<IGrd_Batch> batch = m_Model->get_InputBatch();
    for (int32_t i = batch ? batch->get_IdxBegin() : 0; batch && i < batch->get_IdxEnd(); ++i) {
        std::shared_ptr<ILayer_INFO<int32_t>> record = batch->get_Layer(i);
        if (!record) continue;
        m_BatchInputPaths.insert(PlainPath(record->get_NameExternal()));
        std::pair<uint64_t, uint64_t> id;
        if (FileIdOf(record->get_NameExternal(), id)) m_BatchInputIds.insert(id);
    }
}

bool CEngine_NSTD::IsBatchInput(const std::wstring& path) {
    ListBatchInputs();
    if (m_BatchInputPaths.count(PlainPath(path))) return true;
    std::pair<uint64_t, uint64_t> id;
    return FileIdOf(path, id) && m_BatchInputIds.count(id) > 0;
}

bool CEngine_NSTD::SavePatchIdFile(std::shared_ptr<ILayer_INT32> pid_layer) {
    if (!m_Model->get_Option(GENERATE_PATCH_ID_FILE) || !pid_layer) return true;
    const std::wstring name = pid_layer->get_LayerInfo().get_NameExternal();

    // The raster is written under a hidden name and takes its name when
    // whole; an earlier file stays under the name until then and is kept as
    // a backup. A folder under the name is left alone: the save looks at the
    // name through the folder it walked, not by the name again.
    const auto report = [name](const RasterSaveResult& result) {
        if (result.saved) {
            LogAdd(lmtMessage, wfmt(L"Patch ID file saved as: %s", result.written));
            if (!result.backup.empty()) LogAdd(lmtMessage, wfmt(L"Earlier file moved to: %s", result.backup));
            return;
        }
        for (const std::wstring& error : result.errors) LogAdd(lmtError, error);
        LogAdd(lmtMessage, wfmt(L"Failed to save Patch ID file as: %s", name));
    };
    const RasterSaveResult result = SaveRasterWhole(
        name, true,
        [&pid_layer](const std::wstring& temp) {
            auto session = get_Session();
            const double outside = PidOutsideValue(pid_layer->get_LayerInfo());
            return session &&
                   session->get_IOServices()->SaveLayerINT32DeclaringNoData(pid_layer, temp, outside) == vlmSuccess;
        },
        nullptr, pid_layer->get_LayerInfo().get_DriverID(), report);
    return result.saved;
}

int32_t CEngine_NSTD::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) {
    WaitForRelease();
    // A layer too large for patch analysis is told so in its own rows and
    // columns, before the scanner meets it in those of its store.
    RequirePatchStoreExtent(*layer);
    const ILayer_INFO<int32_t>& record = layer->get_LayerInfo();
    std::shared_ptr<ILayer_INT32> pid_layer = MakePatchIdLayer(record);
    // The patch ids would take the place of a raster still to be analysed (or
    // already analysed): the batch's files are never written.
    if (pid_layer && IsBatchInput(pid_layer->get_LayerInfo().get_NameExternal())) {
        LogAdd(lmtError, wfmt(L"Patch ID file would replace an input file of the batch: %s",
                              pid_layer->get_LayerInfo().get_NameExternal()));
        return vlmFailure;
    }
    // The scanner goes once the scan is done: its buffers are not needed any
    // more, and the landscape is then held here alone.
    // Phase I's single-patch computations start on the pool during the scan.
    std::shared_ptr<CLandscape> landscape;
    {
        std::shared_ptr<IScanner> scanner = CreateScanner(m_Model, m_Progress);
        scanner->set_PatchWorkAhead(true);
        landscape = scanner->ScanLandscape(layer, pid_layer);
    }
    const std::wstring name = record.get_NameExternal();
    std::shared_ptr<IResultsetSTD> results = CreateResultsetSTD(GetRunNumber(), name);
    if (!SavePatchIdFile(pid_layer)) NoteRasterNotSaved();
    pid_layer.reset();
    if (!landscape) {
        LogAdd(lmtError, L"This dataset does not contain a landscape, please review the file content.");
        return vlmFailure;
    }
    landscape->AnalysePatchLevel(layer);
    landscape->AnalyseClassAndLandscapeLevel(layer);
    results->SetAdjacency(landscape->BuildAdjacencyText(NameForResultFile(name), GetRunNumber()));
    const bool patch = IsPatchLevelRequired();
    const bool cls = IsClassLevelRequired();
    const bool land = IsLandscapeLevelRequired();
    std::shared_ptr<IVLM_Analyst> analyst = create_VLM_Analyst(name, layer, results, m_Model, landscape);
    analyst->Run(patch, cls, land);
    m_ResultSets.push_back(results);
    analyst.reset();
    Release(std::move(landscape));
    return vlmSuccess;
}

}  // namespace vlm
