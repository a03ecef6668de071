// One moving-window worker's view of the model.
#include "engine_xmwa_model.h"

#include "metrics.h"

namespace vlm {

CModelViewMWA::CModelViewMWA(std::shared_ptr<IModel_CAT> model, int32_t analysis_type)
    : m_Model(std::move(model)),
      m_AnalysisType(analysis_type),
      m_EdgeDepth(m_Model->get_EdgeDepthTable()),
      m_EdgeContrast(m_Model->get_EdgeContrastTable()),
      m_Similarity(m_Model->get_SimilarityTable()),
      m_Resistance(m_Model->get_ResistanceTable()),
      m_ClassDescriptors(m_Model->get_ClassDescriptors()),
      m_Selected(static_cast<size_t>(METRIC_ID_END - METRIC_ID_BASE), -1) {}

CModelViewMWA::~CModelViewMWA() = default;

bool CModelViewMWA::get_MetricSelected(int32_t id, int32_t level) {
    if (id < METRIC_ID_BASE || id >= METRIC_ID_END) return m_Model->get_MetricSelected(id, level);
    signed char& known = m_Selected[static_cast<size_t>(id - METRIC_ID_BASE)];
    if (known < 0) known = m_Model->get_MetricSelected(id, level) ? 1 : 0;  // a refusal throws, as the model's
    return known != 0;
}

bool CModelViewMWA::get_Option(int32_t id, int32_t level) {
    const auto found = m_Options.find(id);
    if (found != m_Options.end()) return found->second;
    const bool value = m_Model->get_Option(id, level);
    m_Options.emplace(id, value);
    return value;
}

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

template <class Ask>
bool CModelViewMWA::GroupAnswer(int32_t group, bool patch, bool cls, bool landscape, Ask ask) {
    const int32_t key = group * 8 + (patch ? 4 : 0) + (cls ? 2 : 0) + (landscape ? 1 : 0);
    const auto found = m_Groups.find(key);
    if (found != m_Groups.end()) return found->second;
    const bool value = ask();
    m_Groups.emplace(key, value);
    return value;
}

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

int32_t CModelViewMWA::CountSelectedMetrics(int32_t level, bool first_source_only) {
    const int32_t key = level * 2 + (first_source_only ? 1 : 0);
    const auto found = m_Counts.find(key);
    if (found != m_Counts.end()) return found->second;
    const int32_t value = m_Model->CountSelectedMetrics(level, first_source_only);
    m_Counts.emplace(key, value);
    return value;
}

}  // namespace vlm
