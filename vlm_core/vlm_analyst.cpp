// The analyst: calling protocol, level walks and the patch rows with their
// standard and percentile scores. Class rows are in vlm_analyst_class.cpp,
// the landscape row in vlm_analyst_landscape.cpp.
#include "vlm_analyst.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "class.h"
#include "landscape.h"
#include "largearray.h"
#include "layer.h"
#include "model_cat.h"
#include "parallel.h"
#include "patch.h"
#include "patchscores.h"
#include "result.h"
#include "resultsink.h"
#include "table_classdescriptors.h"
#include "vlm_defs.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// The fifteen scored patch families: base metric id and score slot. The
// scores of a family are base + 1 (CSD), + 2 (CPS), + 3 (LSD), + 4 (LPS).
struct ScoredFamily {
    int32_t base;
    int32_t slot;
};

const ScoredFamily kScoredFamilies[] = {
    {10004, pfAREA},   {10009, pfPERIM},  {10014, pfGYRATE}, {10019, pfPARA}, {10024, pfSHAPE},
    {10029, pfFRAC},   {10039, pfCIRCUM}, {10044, pfCONTIG}, {10049, pfCORE}, {10054, pfNCORE},
    {10059, pfCAI},    {10074, pfPROX},   {10079, pfSIMI},   {10084, pfENN},  {10094, pfECON},
};

constexpr int32_t kLevelPatch = 2;

// The values of a patch row before its scores, in row order.
const int32_t kPatchValueIds[] = {10004, 10009, 10014, 10019, 10024, 10029, 10039, 10044,
                                  10049, 10054, 10059, 10074, 10084, 10079, 10094};

}  // namespace

namespace {

}  // namespace

CVLM_Analyst::CVLM_Analyst(const std::wstring& layer_name, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
                           CLandscape* landscape)
    : m_LayerName(layer_name), m_Layer(layer), m_Sink(sink), m_Model(model), m_Landscape(landscape) {}

void CVLM_Analyst::Reset(const std::wstring& layer_name, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
                         CLandscape* landscape) {
    if (&layer_name != &m_LayerName) m_LayerName = layer_name;
    if (!m_SelectionFixed || model != m_Model) {
        m_SelectedCache.clear();  // asked afresh in the next Run
        m_PatchSelected.clear();
    }
    m_Medians.clear();
    m_Walks.clear();
    m_Layer = layer;
    m_Sink = sink;
    m_Model = model;
    m_Landscape = landscape;
}

void CVLM_Analyst::RequireTargets() const {
    if (m_Sink == nullptr) throw vlm_exception(L"Analysis error: ", L"no result set to write into.");
    if (m_Model == nullptr) throw vlm_exception(L"Analysis error: ", L"no model.");
    if (m_Layer == nullptr) throw vlm_exception(L"Analysis error: ", L"no landscape layer.");
    if (m_Landscape == nullptr) throw vlm_exception(L"Analysis error: ", L"no landscape.");
}

int32_t CVLM_Analyst::Run(bool patch_level, bool class_level, bool landscape_level) {
    RequireTargets();
    if (!m_SelectionFixed || m_SelectedCache.size() != static_cast<size_t>(kSelectedLevels * kSelectedIds)) {
        m_SelectedCache.assign(kSelectedLevels * kSelectedIds, -1);
        m_PatchSelected.clear();
    }
    const int32_t lid = m_Sink->RegisterName(m_LayerName);
    // The sums of the class and landscape rows read only the patches'
    // attributes, which the patch level leaves as they are; made first, they
    // do not add to the memory the patch rows hold.
    PrepareRowSums(class_level, landscape_level);
    if (patch_level) AnalysePatches(lid);
    if (class_level) AnalyseClasses(lid);
    if (landscape_level) AnalyseLandscape(lid);
    m_Medians.clear();
    m_Walks.clear();
    return vlmSuccess;
}

void CVLM_Analyst::set_SelectionFixed(bool fixed) {
    m_SelectionFixed = fixed;
    m_SelectedCache.clear();
    m_PatchSelected.clear();
}

bool CVLM_Analyst::WorthParallel() const {
    // As the landscape phases: sample windows and the moving window's cuts
    // stay on the calling thread.
    const int64_t cells = static_cast<int64_t>(m_Layer->get_StoreRowCount()) * m_Layer->get_StoreColCount();
    return cells >= (int64_t(1) << 18) && get_ThreadCount() > 1;
}

bool CVLM_Analyst::KnownMedian(const PatchMedianCache& cache, int32_t code, double& median, double& range) const {
    for (const PreparedMedian& m : m_Medians) {
        if (m.cache != &cache || m.code != code) continue;
        median = m.median;
        range = m.range;
        return true;
    }
    return false;
}

bool CVLM_Analyst::AskSelected(int32_t metric_id, int32_t level) const {
    const int32_t slot = metric_id - 10000;
    if (slot < 0 || slot >= kSelectedIds || level < 0 || level >= kSelectedLevels ||
        m_SelectedCache.size() != static_cast<size_t>(kSelectedLevels * kSelectedIds))
        return m_Model->get_MetricSelected(metric_id, level);
    int8_t& known = m_SelectedCache[static_cast<size_t>(level * kSelectedIds + slot)];
    if (known < 0) known = m_Model->get_MetricSelected(metric_id, level) ? 1 : 0;
    return known != 0;
}

void CVLM_Analyst::PutDouble(int32_t class_key, int32_t patch_key, int32_t metric_id, double value) {
    if (!std::isfinite(value)) {
        m_Sink->SetNotAvailable(class_key, patch_key, metric_id);
        return;
    }
    if (value == 0.0) value = 0.0;  // no negative zero
    m_Sink->SetDouble(class_key, patch_key, metric_id, value);
}

void CVLM_Analyst::PutNotAvailable(int32_t class_key, int32_t patch_key, int32_t metric_id) {
    m_Sink->SetNotAvailable(class_key, patch_key, metric_id);
}

namespace {

// The descriptor of a class record: its own, else the model's table entry.
std::shared_ptr<IClassDescriptor> DescriptorOf(const CClass& cls, IModel_CAT* model) {
    if (cls.m_ClassDescriptor) return cls.m_ClassDescriptor;
    if (model == nullptr) return nullptr;
    auto table = model->get_ClassDescriptors();
    if (!table) return nullptr;
    const int32_t idx = std::abs(cls.m_ClassIDX);
    if (idx < table->get_IdxBegin() || idx >= table->get_IdxEnd()) return nullptr;
    return table->get_Descriptor(idx);
}

}  // namespace

bool CVLM_Analyst::IsReportingClass(const CClass& cls) const {
    if (!cls.m_IsLandscape) return false;
    auto d = DescriptorOf(cls, m_Model);
    return d && d->is_Enabled();
}

std::wstring CVLM_Analyst::ClassName(const CClass& cls) const {
    // The name as the model's table gives it, the class record's own
    // descriptor when the table has no entry for the index.
    std::shared_ptr<IClassDescriptor> d;
    if (auto table = m_Model->get_ClassDescriptors()) {
        const int32_t idx = std::abs(cls.m_ClassIDX);
        if (idx >= table->get_IdxBegin() && idx < table->get_IdxEnd()) d = table->get_Descriptor(idx);
    }
    if (!d) d = cls.m_ClassDescriptor;
    return d ? d->get_Name() : std::wstring();
}

void CVLM_Analyst::AnalysePatches(int32_t lid) {
    CLandscape& land = *m_Landscape;

    // Class score passes, then landscape score passes. Each pass writes one
    // score of its patches and reads only their values, so on a large
    // landscape the passes run at once.
    std::vector<ScorePass> passes;
    for (const auto& cls : land.m_Classes) {
        if (!IsReportingClass(*cls)) continue;
        for (const auto& f : kScoredFamilies) {
            if (Selected(f.base + 1, kLevelPatch)) passes.push_back(ScorePass{cls.get(), f.base + 1});
            if (Selected(f.base + 2, kLevelPatch)) passes.push_back(ScorePass{cls.get(), f.base + 2});
        }
    }
    for (const auto& f : kScoredFamilies) {
        if (Selected(f.base + 3, kLevelPatch)) passes.push_back(ScorePass{nullptr, f.base + 3});
        if (Selected(f.base + 4, kLevelPatch)) passes.push_back(ScorePass{nullptr, f.base + 4});
    }
    if (WorthParallel()) {
        RunScorePasses(land, passes);
    } else {
        // Each operation leaves an id of another kind of score alone.
        for (const ScorePass& sp : passes) {
            if (sp.cls != nullptr) {
                sp.cls->StandardiseClass(sp.metric_id);
                sp.cls->RankClass(sp.metric_id);
            } else {
                land.StandardiseLandscape(sp.metric_id);
                land.RankLandscape(sp.metric_id);
            }
        }
    }

    // Rows.
    SelectPatchMetrics();
    if (!WorthParallel()) {
        // Room for every patch row at once where the rows make a large
        // array, as below: grown by doubling, the arena would hold its old
        // and new room together at its largest. A small landscape's rows
        // grow as they come: room set aside for each of a batch's many
        // small layers would outweigh them.
        size_t rows = 0;
        const CPatch* first = nullptr;
        for (const auto& cls : land.m_Classes) {
            if (!IsReportingClass(*cls)) continue;
            for (const CPatch* p : cls->m_Patches) {
                if (p == nullptr) continue;
                if (first == nullptr) first = p;
                ++rows;
            }
        }
        if (first != nullptr) {
            MakePatchRow(*first, lid, 0, m_Row);
            if (m_Row.size() * rows * sizeof(double) >= kLargeArrayBytes)
                m_Sink->ReserveRowValues(m_Row.size() * rows);
        }
        for (const auto& cls : land.m_Classes) {
            if (!IsReportingClass(*cls)) continue;
            const int32_t type = m_Sink->RegisterName(ClassName(*cls));
            for (const CPatch* p : cls->m_Patches) {
                if (p != nullptr) WritePatchMetrics(*p, lid, type);
            }
        }
        return;
    }
    // A large landscape: the names first (the same indices as class by
    // class), then the rows made on all cores a batch at a time and stored
    // in patch order. Reading the patches is what costs; storing a made row
    // is an append.
    struct Item {
        const CPatch* patch;
        int32_t type;
    };
    // Room for every patch at once: no array of a landscape's size is grown
    // (each growth touching fresh pages) while the rows wait.
    std::vector<Item, LargeAllocator<Item>> items;
    size_t patches = 0;
    for (const auto& cls : land.m_Classes) patches += cls->m_Patches.size();
    items.reserve(patches);
    for (const auto& cls : land.m_Classes) {
        if (!IsReportingClass(*cls)) continue;
        const int32_t type = m_Sink->RegisterName(ClassName(*cls));
        for (const CPatch* p : cls->m_Patches)
            if (p != nullptr) items.push_back(Item{p, type});
    }
    if (items.empty()) return;
    // Every patch row holds the ids of the first (a value the data do not
    // define is stored as not available under its id). The first row is
    // stored as it is; the others are made straight into the room the sink
    // gives them, on all cores, where it gives any.
    std::vector<SinkValue> first_row;
    MakePatchRow(*items[0].patch, lid, items[0].type, first_row);
    const size_t count = first_row.size();
    m_Sink->ReserveRowValues(count * items.size());
    constexpr size_t kBlock = 512;
    m_Sink->SetRow(items[0].patch->ClassIDX, items[0].patch->PatchID, first_row.data(), count);
    if (items.size() == 1) return;
    {
        const size_t rest = items.size() - 1;
        // Reading the keys is a patch's first touch here: on all cores. The
        // keys lie on large pages, faulted in a few at a time.
        const LargeArray<int32_t> keys = MakeLargeArray<int32_t>(2 * rest);
        int32_t* const class_keys = keys.get();
        int32_t* const patch_keys = keys.get() + rest;
        ParallelBlocks(rest, 4 * kBlock, [&](size_t bgn, size_t end) {
            for (size_t r = bgn; r < end; ++r) {
                class_keys[r] = items[r + 1].patch->ClassIDX;
                patch_keys[r] = items[r + 1].patch->PatchID;
            }
        });
        double* values = nullptr;
        uint8_t* kinds = nullptr;
        uint64_t at = 0;
        if (m_Sink->PlaceRows(rest, class_keys, patch_keys, first_row.data(), count, values, kinds, at)) {
            ParallelBlocks(rest, kBlock, [&](size_t bgn, size_t end) {
                for (size_t r = bgn; r < end; ++r) {
                    double* v = values + at + r * count;
                    uint8_t* k = kinds + at + r * count;
                    PutPatchRow(*items[r + 1].patch, lid, items[r + 1].type, [&](int32_t, uint8_t kind, double value) {
                        *v++ = value;
                        *k++ = kind;
                    });
                }
            });
            return;
        }
    }
    // A sink without room of its own: the rows are made a batch at a time
    // and handed over whole.
    const size_t batch = std::min(items.size(), kBlock * 2 * static_cast<size_t>(get_ThreadCount()));
    // Every value of a batch is written before it is stored: no clearing.
    const LargeArray<SinkValue> values = MakeLargeArray<SinkValue>(batch * count);
    std::vector<int32_t> class_keys(batch), patch_keys(batch);
    for (size_t first = 1; first < items.size(); first += batch) {
        const size_t rows = std::min(items.size() - first, batch);
        ParallelBlocks(rows, kBlock, [&](size_t bgn, size_t end) {
            for (size_t r = bgn; r < end; ++r) {
                const CPatch& p = *items[first + r].patch;
                SinkValue* v = values.get() + r * count;
                PutPatchRow(p, lid, items[first + r].type, [&](int32_t id, uint8_t kind, double value) {
                    *v++ = SinkValue{id, kind, value};
                });
                class_keys[r] = p.ClassIDX;
                patch_keys[r] = p.PatchID;
            }
        });
        m_Sink->SetRows(rows, class_keys.data(), patch_keys.data(), values.get(), count);
    }
}

void CVLM_Analyst::AnalyseClasses(int32_t lid) {
    for (const auto& cls : m_Landscape->m_Classes) {
        const int32_t type = m_Sink->RegisterName(ClassName(*cls));
        if (IsReportingClass(*cls)) WriteClassMetrics(cls, lid, type);
    }
}

void CVLM_Analyst::AnalyseLandscape(int32_t lid) { WriteLandscapeMetrics(lid); }

void CVLM_Analyst::SelectPatchMetrics() {
    // Only the metrics a patch row holds are asked, in the order of the row.
    m_PatchSelected.assign(static_cast<size_t>(kSelectedIds), 0);
    const auto ask = [this](int32_t id) { m_PatchSelected[static_cast<size_t>(id - 10000)] = Selected(id, kLevelPatch) ? 1 : 0; };
    for (int32_t id : kPatchValueIds) ask(id);
    for (int32_t group = pgCSD; group <= pgLPS; ++group)
        for (const auto& f : kScoredFamilies) ask(f.base + 1 + group);
}

void CVLM_Analyst::WritePatchMetrics(const CPatch& p, int32_t lid, int32_t type) {
    if (m_PatchSelected.size() != static_cast<size_t>(kSelectedIds)) SelectPatchMetrics();
    MakePatchRow(p, lid, type, m_Row);
    m_Sink->SetRow(p.ClassIDX, p.PatchID, m_Row.data(), m_Row.size());
}

void CVLM_Analyst::MakePatchRow(const CPatch& p, int32_t lid, int32_t type, std::vector<SinkValue>& row) const {
    row.clear();
    PutPatchRow(p, lid, type, [&row](int32_t id, uint8_t kind, double value) { row.push_back(SinkValue{id, kind, value}); });
}

template <class Put>
void CVLM_Analyst::PutPatchRow(const CPatch& p, int32_t lid, int32_t type, Put&& put) const {
    // The values in the order the setters would store them one by one.
    put(10001, rkName, static_cast<double>(lid));  // pLID
    put(10002, rkWhole, static_cast<double>(p.PatchID));  // pPID
    put(10003, rkName, static_cast<double>(type));  // pTYPE
    const auto put_double = [&put](int32_t id, double value) {
        // Not finite: not available; -0 as 0, so that no result file ever
        // shows "nan", "inf" or "-0.0000" (as PutDouble).
        if (!std::isfinite(value)) {
            put(id, rkNotAvailable, 0.0);
            return;
        }
        if (value == 0.0) value = 0.0;
        put(id, rkReal, value);
    };

    const double cs = m_Layer->get_CellSize();
    const double ha = m_Landscape->m_Data.m_CellAreaHA;
    const double perim_sides = p.intTrueAdj + p.intBackAdj + p.extLikeAdj + p.extTrueAdj + p.extBackAdj;

    const uint8_t* const selected = m_PatchSelected.data();
    auto sel = [selected](int32_t id) { return selected[id - 10000] != 0; };
    if (sel(10004)) put_double(10004, p.CellCount * ha);
    if (sel(10009)) put_double(10009, cs * perim_sides);
    if (sel(10014)) put_double(10014, cs * p.RofG);
    if (sel(10019)) put_double(10019, p.PARA);
    if (sel(10024)) put_double(10024, p.SHAPE);
    if (sel(10029)) put_double(10029, p.FRAC);
    if (sel(10039)) put_double(10039, p.CIRCUM);
    if (sel(10044)) put_double(10044, p.CONTIG);
    if (sel(10049)) put_double(10049, p.CORE * ha);
    if (sel(10054)) put_double(10054, static_cast<double>(p.CoreAreas.size()));
    if (sel(10059)) put_double(10059, p.CORE / p.CellCount * 100.0);
    if (sel(10074)) put_double(10074, p.PROX);
    if (sel(10084)) {
        if (p.ENN < 0.0)
            put(10084, rkNotAvailable, 0.0);
        else
            put_double(10084, cs * p.ENN);
    }
    if (sel(10079)) put_double(10079, p.SIMI);
    if (sel(10094)) put_double(10094, p.ECON / static_cast<double>(p.PerimeterSurfaceCount) * 100.0);

    // Scores: the fifteen of each kind in family order, kind by kind.
    for (int32_t group = pgCSD; group <= pgLPS; ++group) {
        const bool zscore = group == pgCSD || group == pgLSD;
        for (const auto& f : kScoredFamilies) {
            const int32_t id = f.base + 1 + group;
            if (!sel(id)) continue;
            const double v = p.PATCH_DATA->at(group, f.slot);
            if (zscore ? v > SCORE_UNDEFINED : v >= 0.0)
                put_double(id, v);
            else
                put(id, rkNotAvailable, 0.0);
        }
    }
}

std::shared_ptr<IVLM_Analyst> create_VLM_Analyst(const std::wstring& layer_name,
                                                 const std::shared_ptr<ILayer_INT32>& layer,
                                                 const std::shared_ptr<IResultSink>& sink,
                                                 const std::shared_ptr<IModel_CAT>& model,
                                                 const std::shared_ptr<CLandscape>& landscape) {
    return std::make_shared<CVLM_Analyst>(layer_name, layer.get(), sink.get(), model.get(), landscape.get());
}

}  // namespace vlm
