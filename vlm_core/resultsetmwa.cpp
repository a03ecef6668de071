#include "resultsetmwa.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <system_error>

#include "layer.h"
#include "layer_flt32mem.h"
#include "layer_info.h"
#include "metrics.h"
#include "model_cat.h"
#include "parallel.h"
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

// True when anything (folder, file, dangling link) exists under the path.
// Errors other than a missing entry are thrown.
bool EntryExists(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory || status.type() == std::filesystem::file_type::not_found)
            return false;
        throw std::filesystem::filesystem_error("cannot probe the output folder", path, ec);
    }
    return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

CResultsetMWA::CResultsetMWA(std::shared_ptr<IModel_CAT> model) : m_Model(std::move(model)) {}

CResultsetMWA::~CResultsetMWA() = default;

bool CResultsetMWA::MakeOutputFolder(const std::wstring& src_file_name) {
    dbg_Checkpoint(6122);
    if (src_file_name.empty()) return false;
    for (int32_t n = 1; n <= MAX_FOLDER_NUMBER; ++n) {
        // The source path is kept as it stands; the suffix is ours (and lower case).
        const std::wstring candidate = src_file_name + LowerCaseMWA(wfmt(L"_mw%d", n));
        const std::filesystem::path path = ToPath(candidate);
        if (EntryExists(path)) continue;
        if (!std::filesystem::create_directory(path)) return false;  // throws on errors
        m_OutputFolder = candidate;
        return true;
    }
    return false;
}

int32_t CResultsetMWA::ComputeBatchSize(const BatchSizing& sizing, int32_t requested) {
    dbg_Checkpoint(6123);
    const PhysicalMemory memory = QueryPhysicalMemory();
    const uint64_t total_kb = memory.total_bytes >> 10;
    const uint64_t available_kb = memory.available_bytes >> 10;
    LogAdd(lmtMessage, wfmt(L"Physical memory: %dk, available: %dk", total_kb, available_kb));
    // Cell counts in 64 bits: a large landscape must not wrap.
    const int64_t land_kb = (static_cast<int64_t>(sizing.lnd_rows) * sizing.lnd_cols * 4) >> 10;
    const int64_t window_kb = (static_cast<int64_t>(sizing.wnd_rows) * sizing.wnd_cols * 4) >> 10;
    LogAdd(lmtMessage,
           wfmt(L"Landscape size: %d rows, %d columns (%dk)", sizing.lnd_rows, sizing.lnd_cols, land_kb));
    LogAdd(lmtMessage, wfmt(L"Window size: %d rows, %d columns (%dk)", sizing.wnd_rows, sizing.wnd_cols, window_kb));
    // Only 1 GB is planned for, so larger figures need no conversion.
    const int64_t planned_kb = static_cast<int64_t>(std::min<uint64_t>(available_kb, MAX_PLANNED_KB));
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

void CResultsetMWA::AddOutput(const std::shared_ptr<IOutputMWA>& output, int32_t class_key) {
    m_Outputs.push_back(output);
    const size_t metric = static_cast<size_t>(output->GetMetricId());
    const size_t slot = static_cast<size_t>(class_key + 1);
    if (m_OutputIndex.size() <= metric) m_OutputIndex.resize(metric + 1);
    std::vector<IOutputMWA*>& by_class = m_OutputIndex[metric];
    if (by_class.size() <= slot) by_class.resize(slot + 1, nullptr);
    by_class[slot] = output.get();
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

bool CResultsetMWA::RemoveOutputFolderIfEmpty() {
    if (m_OutputFolder.empty()) return false;
    std::error_code ec;
    const std::filesystem::path path = ToPath(m_OutputFolder);
    if (!std::filesystem::is_directory(path, ec) || !std::filesystem::is_empty(path, ec) || ec) return false;
    return std::filesystem::remove(path, ec) && !ec;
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
        std::error_code ec;
        std::filesystem::remove(ToPath(m_OutputFolder), ec);  // still empty
        return false;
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
        m_Outputs[static_cast<size_t>(k)]->Begin(raster, m_OutputFolder);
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
            if (target < new_end) m_Outputs[static_cast<size_t>(target)]->Begin(raster, m_OutputFolder);
        }
    }
    m_FirstPass = false;
    if (new_begin < new_end) ++m_Pass;
    return new_begin < new_end;
}

bool CResultsetMWA::SaveBatch() {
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
    return all_saved.load();
}

void CResultsetMWA::SetDouble(int32_t class_key, int32_t /*patch_key*/, int32_t metric, double value) {
    if (IOutputMWA* output = FindOutput(metric, class_key))
        output->SetCell(m_WindowRow, m_WindowCol, static_cast<float>(value));
}

std::shared_ptr<IResultsetMWA> CreateResultsetMWA(std::shared_ptr<IModel_CAT> model) {
    return std::make_shared<CResultsetMWA>(std::move(model));
}

}  // namespace vlm
