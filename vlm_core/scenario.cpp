/*
 * Makes a named scenario by creating its strings, metrics, options and numerics parts, then its
 * tables from three of those; the description starts empty and the metric count is taken from the
 * metrics catalogue.
 */
#include "scenario.h"

#include "metrics.h"
#include "numerics.h"
#include "options.h"
#include "table_factory.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

CScenario::CScenario(const std::wstring& name) : m_Name(name) {
    dbg_Checkpoint(1070);
    m_Strings = create_Strings();
    m_Metrics = create_Metrics();
    m_Options = create_Options();
    m_Numerics = create_Numerics();
    // Needs the options, numerics and strings made just above, so this line must stay after them.
    m_Tables = CreateTables(m_Options, m_Numerics, m_Strings);
}

uint32_t CScenario::CountMetrics(int32_t level, bool first_only) const {
    return static_cast<uint32_t>(m_Metrics->get_SelectedCount(level, first_only));
}

std::shared_ptr<IScenario> create_Scenario(const std::wstring& name) { return std::make_shared<CScenario>(name); }

}  // namespace vlm
