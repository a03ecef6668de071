// The result sink of the moving window: outputs, memory plan, bands and passes,
// and the output folder.
#include "resultsetmwa.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "layer.h"
#include "layer_flt32band.h"
#include "layer_flt32mem.h"
#include "layer_info.h"
#include "metrics.h"
#include "model_cat.h"
#include "outputfiles.h"
#include "parallel.h"
#include "pathwalk.h"
#include "privatefolder.h"
#include "publish_hold.h"
#include "scenario.h"
#include "session.h"
#include "sysmem.h"
#include "table_classdescriptors.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

constexpr int64_t MAX_PLANNED_KB = 1048576;  // at most 1 GB of rasters at a time
constexpr int32_t MAX_FOLDER_NUMBER = 9999;
// A band being filled and two the savers may hold, for each output.
constexpr int64_t BANDS_PER_OUTPUT = 3;

// Drivers whose savers do not read a layer's rows in order (a BT grid is
// stored column after column): their rasters are held whole.
const wchar_t* const WHOLE_RASTER_DRIVERS[] = {
    L"2214AF15-F60D-4170-A311-D1C1F35170D7",  // BT
};

bool WritesInBands(const std::wstring& driver_id) {
    for (const wchar_t* whole : WHOLE_RASTER_DRIVERS)
        if (driver_id == whole) return false;
    return true;
}

std::wstring FolderName(const std::wstring& src_file_name, int32_t n) {
    // The source path is kept as it stands; the suffix is ours (and lower case).
    return src_file_name + LowerCaseMWA(wfmt(L"_mw%d", n));
}

// The hidden folder beside the source that becomes FolderName(n) when whole.
std::wstring WorkFolderName(const std::wstring& src_file_name, int32_t n) {
    const std::filesystem::path source = ToPath(src_file_name);
    const std::wstring leaf = L"." + FromPath(source.filename()) + LowerCaseMWA(wfmt(L"_mw%d", n)) + L".~part";
    return FromPath(source.parent_path() / ToPath(leaf));
}

// EEXIST when anything (folder, file, dangling link) stands under |leaf| in
// the folder |fd|, 0 when nothing does, else the errno of the look.
int EntryAt(int fd, const std::filesystem::path& leaf) {
    struct stat st;
    if (::fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// The process's file-mode mask, read without changing it (setting it to
// read it would race with other threads creating files).
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") != 0) continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        } catch (const std::exception&) {
            break;
        }
    }
    return 022;
}

}  // namespace

CResultsetMWA::CResultsetMWA(std::shared_ptr<IModel_CAT> model) : m_Model(std::move(model)) {}

CResultsetMWA::~CResultsetMWA() {
    for (const auto& output : m_Outputs) output->AbandonBands();
}

bool CResultsetMWA::MakeOutputFolder(const std::wstring& src_file_name) {
    dbg_Checkpoint(6122);
    if (src_file_name.empty()) return false;
    // The folder the source stands in is walked once; the numbered folders are
    // looked for and made through its descriptor alone.
    const std::filesystem::path source_folder = ToPath(src_file_name).parent_path();
    CWalkedName walked;
    std::wstring refusal;
    if (!WalkName(source_folder.empty() ? std::filesystem::path(".") : source_folder, WalkFor::Folder, walked,
                  refusal)) {
        // A folder that is not there is the file system's error, as any.
        if (errno != EPERM) refusal = FromUtf8(std::strerror(errno));
        LogAdd(lmtError, wfmt(L"Cannot create the output folder: %s.", refusal));
        return false;
    }
    for (int32_t n = 1; n <= MAX_FOLDER_NUMBER; ++n) {
        const std::wstring candidate = FolderName(src_file_name, n);
        const std::filesystem::path leaf = ToPath(candidate).filename();
        // A name the file system cannot hold is said as such, before anything is made.
        const int there = leaf.native().size() > NAME_MAX ? ENAMETOOLONG : EntryAt(walked.FolderFd(), leaf);
        if (there == EEXIST) continue;
        if (there != 0) {
            LogAdd(lmtError, there == ENAMETOOLONG
                                 ? wfmt(L"Cannot create the output folder %s: its name is longer than a file name "
                                        L"can be.",
                                        candidate)
                                 : wfmt(L"Cannot create the output folder %s: %s.", candidate,
                                        FromUtf8(std::strerror(there))));
            return false;
        }
        // A working folder that exists belongs to another run still writing
        // (or to one that was killed): its number is taken.
        const std::wstring work = WorkFolderName(src_file_name, n);
        // Made exclusively and for this user alone while the drivers write
        // into it by name: a link planted in it could redirect their writes.
        // It is reached through its descriptor from now on: in a folder others
        // may write, its name can be taken away from it.
        const std::filesystem::path work_path = ToPath(work);
        auto folder = std::make_unique<CPrivateFolder>(walked, work_path.filename());
        if (!folder->IsMade()) {
            if (folder->Error() == EEXIST) continue;
            if (folder->Error() == ESTALE) {
                LogAdd(lmtError, wfmt(L"Cannot create the output folder: %s.", folder->MovedText()));
                return false;
            }
            // Said by the folder's own name, and by the working name where that one is too long.
            LogAdd(lmtError, folder->Error() == ENAMETOOLONG
                                 ? wfmt(L"Cannot create the output folder %s: its working name %s is longer than "
                                        L"a file name can be.",
                                        candidate, work)
                                 : wfmt(L"Cannot create the output folder %s: %s.", candidate, folder->ErrorText()));
            return false;
        }
        m_SourceName = src_file_name;
        m_FolderNumber = n;
        m_OutputFolder = candidate;
        m_WorkFolder = work;
        m_WriteFolder = FromPath(folder->Through());
        m_Work = std::move(folder);
        m_RasterNames.clear();
        return true;
    }
    return false;
}

bool CResultsetMWA::PublishFolder() {
    if (m_WorkFolder.empty() || !m_Work) return false;
    // It takes its name now, or once the run it belongs to is known to end
    // well; until then it stays hidden, and goes with a halted run. Named, it
    // gets the permissions any folder made here gets, and holds the rasters
    // written and nothing else.
    std::shared_ptr<CPrivateFolder> work(std::move(m_Work));
    auto named = std::make_shared<std::wstring>(m_OutputFolder);
    // Every raster was named in the mark as its driver writes it before its save began.
    const std::vector<std::string> rasters = m_RasterNames;
    auto place = [work, named, source = m_SourceName, first = m_FolderNumber, meant = m_OutputFolder,
                  hidden = m_WorkFolder, rasters, mode = 0777 & ~ProcessUmask()]() {
        if (!work->Reopen()) {
            LogAdd(lmtError, wfmt(L"Cannot rename folder %s to %s: %s", hidden, meant, work->MovedText()));
            return false;
        }
        for (int32_t n = first; n <= MAX_FOLDER_NUMBER; ++n) {
            const std::wstring candidate = FolderName(source, n);
            const int error = work->RenameTo(ToPath(candidate).filename(), mode, rasters);
            if (error == EEXIST || error == ENOTEMPTY) continue;
            if (error != 0) {
                LogAdd(lmtError, wfmt(L"Cannot rename folder %s to %s: %s", hidden, candidate,
                                      error == ESTALE ? work->MovedText()
                                                      : FromUtf8(std::generic_category().message(error))));
                return false;
            }
            if (candidate != meant) LogAdd(lmtMessage, wfmt(L"Target folder for MWA output file: %s", candidate));
            *named = candidate;
            return true;
        }
        LogAdd(lmtError, wfmt(L"Cannot rename folder %s: no free output folder name is left.", hidden));
        return false;
    };
    m_WorkFolder.clear();
    m_WriteFolder.clear();
    // Held, the folder waits without a descriptor of its own.
    if (CPublishHold::Active() != nullptr) work->SetAside();
    const bool placed = PlaceOrHold(std::move(place));
    m_OutputFolder = *named;
    return placed;
}

void CResultsetMWA::Abandon() {
    for (const auto& output : m_Outputs) output->AbandonBands();
    // What is in the folder goes through its descriptor: a name put in its
    // place meanwhile is left alone.
    m_Work.reset();
    m_WorkFolder.clear();
    m_WriteFolder.clear();
}

uint64_t MovingWindowMemoryNeed(uint64_t cells, uint64_t outputs) {
    return (8 + 4 * outputs) * cells + 2 * CSideThread::kSideThreadStack * outputs;
}

int64_t CResultsetMWA::PlanMemory(const BatchSizing& sizing) {
    const PhysicalMemory memory = QueryPhysicalMemory();
    const uint64_t total_kb = memory.total_bytes >> 10;
    const uint64_t available_kb = memory.available_bytes >> 10;
    LogAdd(lmtMessage, wfmt(L"Physical memory: %dk, available: %dk", total_kb, available_kb));
    // Cell counts in 64 bits: a large landscape must not wrap.
    const int64_t land_kb = (static_cast<int64_t>(sizing.lnd_rows) * sizing.lnd_cols * 4) >> 10;
    const int64_t window_kb = (static_cast<int64_t>(sizing.wnd_rows) * sizing.wnd_cols * 4) >> 10;
    // The sizes are the stores' (a frame of one cell around the map and the
    // kernel); the user is told the map's and the kernel's own, the memory
    // as the stores take it.
    const auto inner = [](int32_t store) { return std::max(store - 2, 0); };
    LogAdd(lmtMessage, wfmt(L"Landscape size: %d rows, %d columns (%dk)", inner(sizing.lnd_rows),
                            inner(sizing.lnd_cols), land_kb));
    LogAdd(lmtMessage, wfmt(L"Window size: %d rows, %d columns (%dk)", inner(sizing.wnd_rows),
                            inner(sizing.wnd_cols), window_kb));
    // Only 1 GB is planned for, so larger figures need no conversion. Under a
    // limit of the address space a quarter of what it leaves is planned for:
    // the rest is the windows', the threads' and the raster library's.
    const uint64_t room_kb = AddressSpaceRoom() >> 10;
    return static_cast<int64_t>(std::min<uint64_t>({available_kb, MAX_PLANNED_KB, room_kb / 4}));
}

int32_t CResultsetMWA::ComputeBatchSize(const BatchSizing& sizing, int32_t requested) {
    dbg_Checkpoint(6123);
    const int64_t planned_kb = PlanMemory(sizing);
    const int64_t land_kb = (static_cast<int64_t>(sizing.lnd_rows) * sizing.lnd_cols * 4) >> 10;
    // A raster under 1 KB counts as 1 KB; whatever the memory, one output
    // per pass is always made (memory permitting, the allocation decides).
    const int64_t per_raster = std::max<int64_t>(land_kb, 1);
    const int64_t fits = planned_kb / per_raster - 2;
    int64_t batch = std::min<int64_t>(requested, fits);
    if (batch < 1) batch = 1;
    const int32_t result = static_cast<int32_t>(batch);
    LogAdd(lmtMessage, wfmt(L"Number of outputs per batch: %d", result));
    return result;
}

int32_t CResultsetMWA::ComputeBandRows(const BatchSizing& sizing, int32_t outputs) {
    dbg_Checkpoint(6123);
    const int64_t planned_bytes = PlanMemory(sizing) << 10;
    const int64_t row_bytes = static_cast<int64_t>(std::max(sizing.lnd_cols, 1)) * 4;
    const int64_t per_row = row_bytes * std::max(outputs, 1) * BANDS_PER_OUTPUT;
    const int64_t rows = std::clamp<int64_t>(planned_bytes / per_row, 1, std::max(sizing.lnd_rows, 1));
    const int32_t result = static_cast<int32_t>(rows);
    LogAdd(lmtMessage, wfmt(L"Number of outputs per batch: %d", outputs));
    LogAdd(lmtMessage, wfmt(L"Number of rows per band: %d", result));
    return result;
}

void CResultsetMWA::AddOutput(const std::shared_ptr<IOutputMWA>& output, int32_t class_key) {
    m_Outputs.push_back(output);
    if (m_Work) output->ShowFolderAs(m_WriteFolder, m_WorkFolder, m_OutputFolder);
    const size_t metric = static_cast<size_t>(output->GetMetricId());
    const size_t slot = static_cast<size_t>(class_key + 1);
    if (m_OutputIndex.size() <= metric) m_OutputIndex.resize(metric + 1);
    std::vector<IOutputMWA*>& by_class = m_OutputIndex[metric];
    if (by_class.size() <= slot) by_class.resize(slot + 1, nullptr);
    by_class[slot] = output.get();
}

void CResultsetMWA::MarkOutput(const IOutputMWA& output, const ILayer_INFO<float>& info) {
    if (!m_Work) return;
    // Named in the folder's mark as the layer's driver writes it, before
    // anything creates it: the next run takes away what a killed one wrote,
    // and nothing else.
    const std::wstring file =
        COutputMWA::MakeFileName(output.GetName(), output.GetClassDescriptor().get(), info.get_FileExtension());
    const std::string name = ToPath(WrittenNameOfLayerType(info.get_DriverID(), file)).native();
    m_Work->WillWrite(name);
    if (std::find(m_RasterNames.begin(), m_RasterNames.end(), name) == m_RasterNames.end())
        m_RasterNames.push_back(name);
}

IOutputMWA* CResultsetMWA::FindOutput(int32_t metric, int32_t class_key) const {
    int32_t index;
    if (metric >= METRIC_ID_BASE && metric <= METRIC_ID_BASE + 9999)
        index = metric - METRIC_ID_BASE;
    else if (metric >= 0 && metric <= 9999)
        index = metric;
    else
        throw "Bad id or index";
    if (static_cast<size_t>(index) >= m_OutputIndex.size() || class_key < -1) return nullptr;
    const std::vector<IOutputMWA*>& by_class = m_OutputIndex[static_cast<size_t>(index)];
    const size_t slot = static_cast<size_t>(class_key + 1);
    return slot < by_class.size() ? by_class[slot] : nullptr;
}

std::shared_ptr<ILayer_FLT32> CResultsetMWA::MakeRaster(const ILayer_INT32& layer_lnd) const {
    const ILayer_INFO<int32_t>& record = layer_lnd.get_LayerInfo();
    if (auto session = get_Session()) return session->get_IOServices()->CreateLayerFLT32From(record);
    std::shared_ptr<ILayer_INFO<float>> info(record.clone_FLT32());
    info->set_FilePath(record.get_NameExternal());
    return create_Layer_FLT32MEM(info);
}

bool CResultsetMWA::PrepareOutputs(const std::shared_ptr<ILayer_INT32>& layer_lnd, const BatchSizing& sizing,
                                   bool class_level_required, bool lands_level_required) {
    dbg_Checkpoint(6124);
    if (!layer_lnd) throw std::invalid_argument("moving-window result set: no landscape layer");
    std::shared_ptr<ITable_ClassDescriptors> descriptors = m_Model->get_ClassDescriptors();

    if (!MakeOutputFolder(layer_lnd->get_LayerInfo().get_NameExternal())) throw "cannot_create_output_folder()";

    std::shared_ptr<IScenario> scenario = m_Model->get_CurrentScenario();
    std::shared_ptr<IMetrics> metrics = scenario ? scenario->get_Metrics() : nullptr;
    if (metrics) {
        for (int32_t id = metrics->get_FirstID(); id < metrics->get_EndID(); ++id) {
            std::shared_ptr<IParameter_Metric> entry = metrics->get_Metric(id);
            if (!entry || !entry->is_SelectedFirst() || !entry->get_Flag()) continue;
            const int32_t level = entry->get_Level();
            if (level == mlClass && class_level_required) {
                if (descriptors) {
                    for (int32_t idx = descriptors->get_IdxBegin(); idx < descriptors->get_IdxEnd(); ++idx) {
                        std::shared_ptr<IClassDescriptor> d = descriptors->get_DescriptorByIdx(idx);
                        if (!d || !d->is_Enabled() || d->is_Background()) continue;
                        AddOutput(CreateOutputMWA(d, entry->get_Index(), entry->get_Acronym()), d->get_Idx());
                    }
                }
                m_HasClassOutputs = true;
            } else if (level == mlLandscape && lands_level_required) {
                AddOutput(CreateOutputMWA(nullptr, entry->get_Index(), entry->get_Acronym()), -1);
                m_HasLandscapeOutputs = true;
            }
        }
    }

    const int32_t count = static_cast<int32_t>(m_Outputs.size());
    if (count == 0) {
        LogAdd(lmtError,
               L"The moving window has no output to make: no selected class or landscape metric applies to an "
               L"enabled, non-background class. Please review the metric selection and the class descriptors.");
        Abandon();  // the working folder, still empty
        return false;
    }

    const ILayer_INFO<int32_t>& record = layer_lnd->get_LayerInfo();
    // The map's classes, and with them the outputs (a raster for each class
    // and metric), are known once it is read: the run's memory is counted
    // again before any output takes memory, and the threads still to be made
    // get only the room it leaves.
    const uint64_t cells = static_cast<uint64_t>(std::max(record.get_RowCount(), 0)) *
                           static_cast<uint64_t>(std::max(record.get_ColCount(), 0));
    SetRunMemoryNeed(MovingWindowMemoryNeed(cells, static_cast<uint64_t>(count)));
    if (!RoomForRunMemory()) throw std::bad_alloc();
    m_Banded = WritesInBands(record.get_DriverID());
    if (m_Banded) {
        m_BatchSIZE = count;
        m_BatchBegin = 0;
        m_BatchEnd = count;
        m_Pass = 0;
        m_PassCount = 1;
        m_BandRows = ComputeBandRows(sizing, count);
        for (int32_t k = 0; k < count; ++k) {
            std::shared_ptr<ILayer_INFO<float>> info(record.clone_FLT32());
            info->set_FilePath(record.get_NameExternal());
            auto raster = std::make_shared<CLayer_FLT32Band>(info);
            if (k == 0) {
                m_RowShift = raster->get_RowBgn() - layer_lnd->get_RowBgn();
                m_ColShift = raster->get_ColBgn() - layer_lnd->get_ColBgn();
                m_RasterRowBgn = raster->get_RowBgn();
                m_RasterRowEnd = raster->get_RowEnd();
            }
            // Its save creates the file on a thread of its own as soon as it begins.
            MarkOutput(*m_Outputs[static_cast<size_t>(k)], *info);
            m_Outputs[static_cast<size_t>(k)]->BeginBands(raster, m_WriteFolder);
        }
        return true;
    }

    m_BatchSIZE = ComputeBatchSize(sizing, count);
    m_BatchBegin = 0;
    m_BatchEnd = std::min(count, m_BatchBegin + m_BatchSIZE);
    m_Pass = 0;
    m_PassCount = count / m_BatchSIZE + (count % m_BatchSIZE != 0 ? 1 : 0);

    for (int32_t k = m_BatchBegin; k < m_BatchEnd; ++k) {
        std::shared_ptr<ILayer_FLT32> raster = MakeRaster(*layer_lnd);
        if (k == m_BatchBegin) {
            m_RowShift = raster->get_RowBgn() - layer_lnd->get_RowBgn();
            m_ColShift = raster->get_ColBgn() - layer_lnd->get_ColBgn();
        }
        MarkOutput(*m_Outputs[static_cast<size_t>(k)], raster->get_LayerInfo());
        m_Outputs[static_cast<size_t>(k)]->Begin(raster, m_WriteFolder);
        m_BandRows = raster->get_StoreRowCount();
    }
    return true;
}

bool CResultsetMWA::NextBatch() {
    if (m_BatchSIZE <= 0) throw std::logic_error("moving-window result set: no batch plan");
    const int32_t count = static_cast<int32_t>(m_Outputs.size());
    const int32_t old_begin = m_BatchBegin;
    const int32_t old_end = m_BatchEnd;
    const int32_t new_begin = std::min(count, m_BatchBegin + (m_FirstPass ? 0 : m_BatchSIZE));
    const int32_t new_end = std::min(count, new_begin + m_BatchSIZE);
    m_BatchBegin = new_begin;
    m_BatchEnd = new_end;
    if (!m_FirstPass && new_begin < new_end && old_begin < old_end) {
        // The rasters pass from the old batch to the new one.
        for (int32_t k = 0; k < old_end - old_begin; ++k) {
            std::shared_ptr<ILayer_FLT32> raster = m_Outputs[static_cast<size_t>(old_begin + k)]->ReleaseLayer();
            const int32_t target = new_begin + k;
            if (target < new_end) {
                MarkOutput(*m_Outputs[static_cast<size_t>(target)], raster->get_LayerInfo());
                m_Outputs[static_cast<size_t>(target)]->Begin(raster, m_WriteFolder);
            }
        }
    }
    m_FirstPass = false;
    if (new_begin < new_end) ++m_Pass;
    m_BandNext = m_RasterRowBgn;
    m_WholeBandGiven = false;
    return new_begin < new_end;
}

bool CResultsetMWA::NextBand(int32_t& centre_first, int32_t& centre_stop) {
    if (!m_Banded) {
        // Whole rasters: the pass is one band of every window.
        if (m_WholeBandGiven) return false;
        m_WholeBandGiven = true;
        centre_first = std::numeric_limits<int32_t>::min() / 2;
        centre_stop = std::numeric_limits<int32_t>::max() / 2;
        return true;
    }
    if (m_BandNext >= m_RasterRowEnd) return false;
    const int32_t count = std::min(m_BandRows, m_RasterRowEnd - m_BandNext);
    for (int32_t k = m_BatchBegin; k < m_BatchEnd; ++k) m_Outputs[static_cast<size_t>(k)]->SetBand(m_BandNext, count);
    centre_first = m_BandNext - m_RowShift;
    centre_stop = m_BandNext + count - m_RowShift;
    m_BandNext += count;
    return true;
}

bool CResultsetMWA::EndBand() {
    if (!m_Banded) return true;
    // The savers may hold two bands while the next one is filled.
    const int32_t held = static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(m_BandRows),
                                                                std::numeric_limits<int32_t>::max()));
    bool fine = true;
    for (int32_t k = m_BatchBegin; k < m_BatchEnd; ++k) {
        IOutputMWA& output = *m_Outputs[static_cast<size_t>(k)];
        output.PublishBand(held);
        fine = fine && !output.HasFailed();
    }
    if (!fine) ThrowIfOutOfMemory();
    return fine;
}

bool CResultsetMWA::SaveBatch() {
    if (m_Banded) {
        bool all_saved = true;
        for (int32_t k = m_BatchBegin; k < m_BatchEnd; ++k)
            all_saved = m_Outputs[static_cast<size_t>(k)]->FinishBands() && all_saved;
        if (!all_saved) ThrowIfOutOfMemory();
        return all_saved;
    }
    // Each raster goes to a file of its own: formatting and compressing them
    // takes as long as many windows, so they are written on the pool too.
    // The first is written alone: a raster library may set itself up on its
    // first write, and that need not be safe on several threads at once.
    if (m_BatchBegin >= m_BatchEnd) return true;
    std::atomic<bool> all_saved{m_Outputs[static_cast<size_t>(m_BatchBegin)]->Save()};
    const size_t rest = static_cast<size_t>(m_BatchEnd - m_BatchBegin - 1);
    ParallelBlocks(rest, 1, [&](size_t bgn, size_t end) {
        for (size_t k = bgn; k < end; ++k)
            if (!m_Outputs[static_cast<size_t>(m_BatchBegin) + 1 + k]->Save()) all_saved.store(false);
    });
    if (!all_saved.load()) ThrowIfOutOfMemory();
    return all_saved.load();
}

void CResultsetMWA::ThrowIfOutOfMemory() const {
    // A raster the library could not write for want of memory halts the run
    // for memory, as any allocation of the run's own that fails.
    for (const auto& output : m_Outputs)
        if (output->RanOutOfMemory()) throw std::bad_alloc();
}

void CResultsetMWA::SetDouble(int32_t class_key, int32_t /*patch_key*/, int32_t metric, double value) {
    if (IOutputMWA* output = FindOutput(metric, class_key))
        output->SetCell(m_WindowRow, m_WindowCol, static_cast<float>(value));
}

std::shared_ptr<IResultsetMWA> CreateResultsetMWA(std::shared_ptr<IModel_CAT> model) {
    return std::make_shared<CResultsetMWA>(std::move(model));
}

}  // namespace vlm
