// The class distribution: census joined with the class descriptors.
#include "classdistro.h"

#include <cassert>
#include <cstdlib>

#include "census.h"
#include "table_classdescriptors.h"

namespace vlm {

namespace {
// Descriptor lookups use an index's magnitude, so a stored -5 and 5 both reach descriptor 5; the
// sign only matters to is_inside and is_outside.
int32_t AbsIdx(int32_t idx) { return idx < 0 ? -idx : idx; }
}  // namespace

CClassDISTRO::CClassDISTRO(const std::shared_ptr<ICensus>& census,
                           const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd)
    : m_Census(census), m_ClassDescriptors(tbl_cd) {
    assert(census && "census");
    assert(tbl_cd && "tbl_cd");
    const int32_t bgn = census->idx_bgn(false);
    const int32_t end = census->idx_end();
    // The table has one entry per index below end. With bgn 2 and end 6 it has six entries, and
    // entries 0 and 1, never visited by the loop, stay 0.
    m_BackgroundFlags.assign(end > 0 ? static_cast<size_t>(end) : 0u, 0);
    for (int32_t i = bgn; i < end; ++i) {
        const CensusEntry& entry = census->get_Entry(i);
        const bool background = tbl_cd->get_Descriptor(i)->is_Background();
        m_BackgroundFlags[static_cast<size_t>(i)] = background ? 1 : 0;
        // Every census class adds to the totals, background included; only the foreground totals
        // skip background classes.
        m_ClassCount += 1.0;
        m_CellCount += entry.cell_count;
        if (!background) {
            m_ForegroundClassCount += 1.0;
            m_ForegroundCellCount += entry.cell_count;
        }
    }
}

int32_t CClassDISTRO::get_ClassID(int32_t idx) const {
    return m_ClassDescriptors->get_Descriptor(AbsIdx(idx))->get_ID();
}

std::wstring CClassDISTRO::get_ClassName(int32_t idx) const {
    return m_ClassDescriptors->get_Descriptor(AbsIdx(idx))->get_Name();
}

bool CClassDISTRO::is_foreground(int32_t idx) const {
    const int32_t a = AbsIdx(idx);
    // Absolute indices below 3 are never foreground, whatever their descriptor says.
    return a >= 3 && !m_ClassDescriptors->get_Descriptor(a)->is_Background();
}

bool CClassDISTRO::is_background(int32_t idx) const {
    const int32_t a = AbsIdx(idx);
    // Indices from 2 up to the table's size read the precomputed flag; any other index asks the
    // descriptor table directly.
    if (a >= 0 && static_cast<size_t>(a) < m_BackgroundFlags.size() && a >= 2) return m_BackgroundFlags[a] != 0;
    return m_ClassDescriptors->get_Descriptor(a)->is_Background();
}

int32_t CClassDISTRO::idx_bgn() const { return m_Census->idx_bgn(false); }
int32_t CClassDISTRO::idx_end() const { return m_Census->idx_end(); }

std::shared_ptr<CClassDISTRO> CreateClassDistro(const std::shared_ptr<ICensus>& census,
                                                const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd) {
    return std::make_shared<CClassDISTRO>(census, tbl_cd);
}

}  // namespace vlm
