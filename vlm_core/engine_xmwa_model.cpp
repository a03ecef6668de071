// One moving-window worker's view of the model.
#include "engine_xmwa_model.h"

#include <algorithm>
#include <cassert>

#include "census.h"
#include "metrics.h"
#include "table_classdescriptors.h"

namespace vlm {

namespace {

// The class descriptors as one worker sees them: descriptors of its own, so
// that the windows' lookups (class names, background flags) on several
// threads never share a reference count. Whatever is not a lookup goes to
// the model's table.
class CDescriptorsOfWorker final : public ITable_ClassDescriptors {
public:
    // Copies each descriptor from index max(IdxBegin, 0) up to IdxEnd into a new one of the
    // worker's own, with its ID, index, name, background, enabled and layer-background flags. The
    // vector is sized to IdxEnd so an index reads its slot directly, and a negative IdxEnd leaves
    // it empty. A slot whose source descriptor is null stays null. The copies are made once, so a
    // later change to the model's table does not reach them.
    explicit CDescriptorsOfWorker(std::shared_ptr<ITable_ClassDescriptors> table)
        : m_Table(std::move(table)), m_IdxBGN(m_Table->get_IdxBegin()), m_IdxEND(m_Table->get_IdxEnd()) {
        m_Descriptors.resize(static_cast<size_t>(std::max(m_IdxEND, 0)));
        for (int32_t i = std::max(m_IdxBGN, 0); i < m_IdxEND; ++i) {
            const ClassDescriptorPtr d = m_Table->get_DescriptorByIdx(i);
            if (!d) continue;
            ClassDescriptorPtr own = CreateClassDescriptor(d->get_ID(), d->get_Idx(), d->get_Name(), d->is_Background());
            own->set_Enabled(d->is_Enabled());
            own->set_LayerBackground(d->is_LayerBackground());
            m_Descriptors[static_cast<size_t>(i)] = std::move(own);
        }
    }

    // Takes a class index, as get_DescriptorByIdx does, not a class value.
    ClassDescriptorPtr get_Descriptor(int32_t class_idx) const override { return get_DescriptorByIdx(class_idx); }
    ClassDescriptorPtr get_DescriptorByIdx(int32_t class_idx) const override {
        const int32_t idx = CensusAbs(class_idx);
        assert(idx >= m_IdxBGN && idx < m_IdxEND && "class index outside the descriptor table");
        // In a build without asserts, an index outside [IdxBegin, IdxEnd) gives a null pointer
        // instead of reading past the vector. An in-range slot that was never filled also gives
        // null.
        if (idx < m_IdxBGN || idx >= m_IdxEND) return ClassDescriptorPtr();
        return m_Descriptors[static_cast<size_t>(idx)];
    }
    // A linear search over the worker's copies that returns the first descriptor whose ID matches,
    // or null when none does. Its cost grows with the number of indices, not with the number of
    // classes present.
    ClassDescriptorPtr get_DescriptorByID(int32_t class_value) const override {
        const int32_t id = CensusAbs(class_value);
        for (int32_t i = std::max(m_IdxBGN, 0); i < m_IdxEND; ++i) {
            const ClassDescriptorPtr& d = m_Descriptors[static_cast<size_t>(i)];
            if (d && d->get_ID() == id) return d;
        }
        return ClassDescriptorPtr();
    }
    // The bounds as read at construction, not the table's current ones.
    int32_t get_IdxBegin() const override { return m_IdxBGN; }
    int32_t get_IdxEnd() const override { return m_IdxEND; }
    // From here on, calls go to the shared table rather than the copies, so reading a file into
    // that table changes neither the copies nor the bounds held here.
    int32_t WriteClassDescriptors(const std::wstring& path) const override { return m_Table->WriteClassDescriptors(path); }
    int32_t ReadClassDescriptors(const std::wstring& path) override { return m_Table->ReadClassDescriptors(path); }
    int32_t ReservedA() override { return m_Table->ReservedA(); }
    int32_t ReservedB() override { return m_Table->ReservedB(); }
    std::wstring get_FilePath() const override { return m_Table->get_FilePath(); }
    void set_FilePath(const std::wstring& path) override { m_Table->set_FilePath(path); }
    ClassDescriptorVector get_SortedDescriptors() const override { return m_Table->get_SortedDescriptors(); }
    int32_t CountActiveClasses() const override { return m_Table->CountActiveClasses(); }
    std::vector<int32_t> get_BackgroundIndices() const override { return m_Table->get_BackgroundIndices(); }

private:
    std::shared_ptr<ITable_ClassDescriptors> m_Table;
    int32_t m_IdxBGN;
    int32_t m_IdxEND;
    ClassDescriptorVector m_Descriptors;
};

// A null table passes through as null, so the view's get_ClassDescriptors gives null just as the
// model's does.
std::shared_ptr<ITable_ClassDescriptors> DescriptorsOfWorker(std::shared_ptr<ITable_ClassDescriptors> table) {
    if (!table) return table;
    return std::make_shared<CDescriptorsOfWorker>(std::move(table));
}

}  // namespace

// The model must not be null, since the initialisers dereference it. The four tables are read once
// and handed out as they are, while the descriptors are copied per worker. m_Selected starts with
// one slot per metric id in [METRIC_ID_BASE, METRIC_ID_END), each set to -1 for "not read yet".
CModelViewMWA::CModelViewMWA(std::shared_ptr<IModel_CAT> model, int32_t analysis_type)
    : m_Model(std::move(model)),
      m_AnalysisType(analysis_type),
      m_EdgeDepth(m_Model->get_EdgeDepthTable()),
      m_EdgeContrast(m_Model->get_EdgeContrastTable()),
      m_Similarity(m_Model->get_SimilarityTable()),
      m_Resistance(m_Model->get_ResistanceTable()),
      m_ClassDescriptors(DescriptorsOfWorker(m_Model->get_ClassDescriptors())),
      m_Selected(static_cast<size_t>(METRIC_ID_END - METRIC_ID_BASE), -1) {}

CModelViewMWA::~CModelViewMWA() = default;

// Ids outside the metric range are asked of the model every time. Inside it, the cache key is the
// id alone, so the level of the first call decides the answer for every later level.
bool CModelViewMWA::get_MetricSelected(int32_t id, int32_t level) {
    if (id < METRIC_ID_BASE || id >= METRIC_ID_END) return m_Model->get_MetricSelected(id, level);
    signed char& known = m_Selected[static_cast<size_t>(id - METRIC_ID_BASE)];
    // If the model throws, known stays -1 and the next call asks the model again.
    if (known < 0) known = m_Model->get_MetricSelected(id, level) ? 1 : 0;  // a refusal throws, as the model's
    return known != 0;
}

// Cached by id only: the level of the first call for an id fixes the value held for all levels.
bool CModelViewMWA::get_Option(int32_t id, int32_t level) {
    const auto found = m_Options.find(id);
    if (found != m_Options.end()) return found->second;
    const bool value = m_Model->get_Option(id, level);
    m_Options.emplace(id, value);
    return value;
}

// The second argument of the first call for an id is the one passed to the model. Later calls
// return the cached value whatever they pass.
int32_t CModelViewMWA::get_NumericInt(int32_t id, int32_t unused) {
    const auto found = m_NumericInts.find(id);
    if (found != m_NumericInts.end()) return found->second;
    const int32_t value = m_Model->get_NumericInt(id, unused);
    m_NumericInts.emplace(id, value);
    return value;
}

double CModelViewMWA::get_Numeric(int32_t id, int32_t unused) {
    const auto found = m_Numerics.find(id);
    if (found != m_Numerics.end()) return found->second;
    const double value = m_Model->get_Numeric(id, unused);
    m_Numerics.emplace(id, value);
    return value;
}

// The key packs the group and the three flags into one int. For example, group 3 with patch false,
// class true and landscape true gives 3*8 + 0 + 2 + 1 = 27. The lambda runs only on a miss, so the
// model is asked at most once per key.
template <class Ask>
bool CModelViewMWA::GroupAnswer(int32_t group, bool patch, bool cls, bool landscape, Ask ask) {
    const int32_t key = group * 8 + (patch ? 4 : 0) + (cls ? 2 : 0) + (landscape ? 1 : 0);
    const auto found = m_Groups.find(key);
    if (found != m_Groups.end()) return found->second;
    const bool value = ask();
    m_Groups.emplace(key, value);
    return value;
}

// Groups 0 to 2 always pass all three flags as true, so each of them has exactly one key: 7, 15
// and 23.
bool CModelViewMWA::HasEnnMetrics() {
    return GroupAnswer(0, true, true, true, [&] { return m_Model->HasEnnMetrics(); });
}
bool CModelViewMWA::HasProxMetrics() {
    return GroupAnswer(1, true, true, true, [&] { return m_Model->HasProxMetrics(); });
}
bool CModelViewMWA::HasGyrateMetrics() {
    return GroupAnswer(2, true, true, true, [&] { return m_Model->HasGyrateMetrics(); });
}
bool CModelViewMWA::HasSimiMetrics(bool patch, bool cls, bool landscape) {
    return GroupAnswer(3, patch, cls, landscape, [&] { return m_Model->HasSimiMetrics(patch, cls, landscape); });
}
bool CModelViewMWA::HasEdgeContrastMetrics(bool patch, bool cls, bool landscape) {
    return GroupAnswer(4, patch, cls, landscape,
                       [&] { return m_Model->HasEdgeContrastMetrics(patch, cls, landscape); });
}
bool CModelViewMWA::HasCoreMetrics(bool patch, bool cls, bool landscape) {
    return GroupAnswer(5, patch, cls, landscape, [&] { return m_Model->HasCoreMetrics(patch, cls, landscape); });
}

// The key is unique for each pair. For example, level 2 with first_source_only true gives 2*2 + 1
// = 5.
int32_t CModelViewMWA::CountSelectedMetrics(int32_t level, bool first_source_only) {
    const int32_t key = level * 2 + (first_source_only ? 1 : 0);
    const auto found = m_Counts.find(key);
    if (found != m_Counts.end()) return found->second;
    const int32_t value = m_Model->CountSelectedMetrics(level, first_source_only);
    m_Counts.emplace(key, value);
    return value;
}

}  // namespace vlm
