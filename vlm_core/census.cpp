/*
 * Keeps one entry per distinct absolute class value. Index 0 is an empty placeholder, so 0 can
 * mean "absent"; index 1 is no-data, index 2 background, and later classes follow in first-seen
 * order. Values find their index through a direct table for small absolute values and a hash map
 * for the rest. Cells are counted by Add, or in bulk by AddIndexRows, which gathers local counters
 * and hands them to MergeCounts. The bulk path keeps the class count and total equal to what
 * per-cell Add would give. A value's sign marks the cell inside (non-negative) or outside
 * (negative).
 */
#include "census.h"

#include <stdexcept>
#include <string>

#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

CCensus::CCensus(uint64_t class_limit, int32_t nodata_value, int32_t background_value)
    : m_ClassLimit(class_limit) {
    // Pushing the placeholder first gives no-data index 1 and background index 2.
    m_CensusARR.reserve(16);
    m_CensusARR.push_back(CensusEntry{});
    const int32_t nodata = CensusAbs(nodata_value);
    const int32_t background = CensusAbs(background_value);
    // Absolute values are compared, so no-data -5 and background 5 are refused.
    if (nodata == background) {
        // %d of the absolute value; -2147483648 has no positive form and is written as itself.
        LogAdd(lmtError, wfmt(L"Background value and NO_DATA cannot share the same value (+/-%d). Please fix the "
                              L"input dataset and re-run the analysis",
                              nodata));
        throw vlm_exception(L"Data error encountered: ", L"NO_DATA equals +/-BACKGROUND, see log for more details");
    }
    AddClass(nodata);
    AddClass(background);
}

int32_t CCensus::get_IndexOf(int32_t value) const {
    const int32_t a = CensusAbs(value);
    const uint32_t u = static_cast<uint32_t>(a);
    // A small value beyond the table's current size has no class yet and answers 0.
    // CensusAbs(-2147483648) stays negative; as unsigned it is 2^31, which goes to the hash map.
    if (u < FAST_LIMIT) return u < m_FastIdx.size() ? m_FastIdx[u] : 0;
    auto it = m_SlowIdx.find(a);
    return it == m_SlowIdx.end() ? 0 : it->second;
}

int32_t CCensus::AddClass(int32_t abs_value) {
    // Adding a value that already has an index throws.
    if (get_IndexOf(abs_value) > 0) throw duplicate_class_in_census(std::to_wstring(abs_value));
    const int32_t n = static_cast<int32_t>(m_CensusARR.size());
    m_CensusARR.push_back(CensusEntry{abs_value, 0, 0, n});
    const uint32_t u = static_cast<uint32_t>(abs_value);
    if (u < FAST_LIMIT) {
        if (u >= m_FastIdx.size()) {
            // The table grows from 1024 by doubling until it covers u, capped at 65536. For u =
            // 3000 it grows 1024, 2048, 4096.
            size_t size = m_FastIdx.empty() ? 1024 : m_FastIdx.size();
            while (size <= u) size *= 2;
            if (size > FAST_LIMIT) size = FAST_LIMIT;
            m_FastIdx.resize(size, 0);
        }
        m_FastIdx[u] = n;
    } else {
        m_SlowIdx.emplace(abs_value, n);
    }
    return n;
}

void CCensus::CountCell(int32_t index, bool outside) {
    CensusEntry& e = m_CensusARR[static_cast<size_t>(index)];
    // An entry from index 2 on joins the class count at its first cell of either sign; the no-data
    // entry never does.
    if (index >= CENSUS_IDX_BACKGROUND && e.cell_count == 0 && e.outside_count == 0) ++m_ClassCount;
    if (outside)
        ++e.outside_count;
    else
        ++e.cell_count;
    ++m_TotalCount;
}

int32_t CCensus::Add(int32_t value, bool identity) {
    const int32_t a = CensusAbs(value);
    int32_t index;
    if (identity) {
        // With identity the value already is a stored index; the range check below stands in for
        // the lookup.
        index = a;
    } else {
        index = get_IndexOf(a);
        if (index == 0) index = AddClass(a);
    }
    // Identity values of 0 or at least idx_end() are logged and then thrown as std::logic_error.
    if (index < 1 || index >= idx_end()) {
        LogAdd(lmtError, wfmt(L"Erroneous cell value: %d [idx: %d, a: %d]", value, index, identity ? 1 : 0));
        throw std::logic_error("census: cell value is not a census index");
    }
    const bool outside = value < 0;
    CountCell(index, outside);
    // The limit is checked only after counting, so the offending cell stays counted.
    if (m_ClassLimit > 0 && m_ClassCount > m_ClassLimit)
        throw too_many_classes_in_layer(std::to_wstring(m_ClassCount));
    // A value of -7 whose class has index 3 answers -3.
    return outside ? -index : index;
}

void CCensus::AddIndices(const int32_t* values, size_t count) { AddIndexRows(values, 1, count, 0); }

void CCensus::MergeCounts(const uint32_t* inside, const uint32_t* outside, size_t entries) {
    // Index 0 is the placeholder and is skipped; entries with nothing to add leave the class count
    // alone.
    for (size_t i = 1; i < entries; ++i) {
        if (inside[i] == 0 && outside[i] == 0) continue;
        CensusEntry& e = m_CensusARR[i];
        if (i >= static_cast<size_t>(CENSUS_IDX_BACKGROUND) && e.cell_count == 0 && e.outside_count == 0)
            ++m_ClassCount;
        e.cell_count += static_cast<int32_t>(inside[i]);
        e.outside_count += static_cast<int32_t>(outside[i]);
        m_TotalCount += inside[i] + outside[i];
    }
}

void CCensus::AddIndexRows(const int32_t* first, size_t rows, size_t count, ptrdiff_t stride) {
    const size_t end = m_CensusARR.size();
    // With a class limit every cell is checked against it as it comes; with
    // many classes the entries are counted in place.
    if (m_ClassLimit > 0 || end > kLocalEntries) {
        for (size_t r = 0; r < rows; ++r)
            for (size_t i = 0; i < count; ++i) Add(first[static_cast<ptrdiff_t>(r) * stride + static_cast<ptrdiff_t>(i)], true);
        return;
    }
    // Four sets of counters taken in turn: a run of cells of one class then
    // adds to four counters instead of waiting on one.
    uint32_t inside[4][kLocalEntries];
    uint32_t outside[4][kLocalEntries];
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < end; ++i) inside[k][i] = outside[k][i] = 0;
    const auto merge = [&] {
        for (int k = 1; k < 4; ++k)
            for (size_t i = 0; i < end; ++i) {
                inside[0][i] += inside[k][i];
                outside[0][i] += outside[k][i];
            }
        MergeCounts(inside[0], outside[0], end);
    };
    // Subtracting 1 wraps index 0 to the largest unsigned value, so one test rejects 0 and
    // anything from end on. With end = 5, indices 1 to 4 pass, 5 fails, and |-2147483648| fails.
    const uint32_t last = static_cast<uint32_t>(end) - 1u;
    for (size_t r = 0; r < rows; ++r) {
        const int32_t* values = first + static_cast<ptrdiff_t>(r) * stride;
        for (size_t i = 0; i < count; ++i) {
            const int32_t value = values[i];
            const uint32_t index = static_cast<uint32_t>(CensusAbs(value));
            if (index - 1u >= last) {
                // The good cells before the bad one are merged first, then Add logs the bad value
                // and throws, just as per-cell Add would.
                merge();           // the cells before it stay counted
                Add(value, true);  // not an index: Add reports and throws
                return;
            }
            // i & 3 rotates through the four counter sets.
            uint32_t* const counters = value < 0 ? outside[i & 3] : inside[i & 3];
            ++counters[index];
        }
    }
    merge();
}

int32_t CCensus::get_ClassOf(int32_t index) const {
    // get_Entry rejects index 0 and anything out of range before the sign is applied.
    const CensusEntry& e = get_Entry(index);
    // Wrapping negation: -2147483648 stays itself.
    return index < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(e.class_id)) : e.class_id;
}

CensusMap CCensus::get_Map() const {
    CensusMap map;
    // Every entry from index 1 on is listed, no-data and background included, keyed by absolute
    // value.
    for (size_t i = 1; i < m_CensusARR.size(); ++i) map.emplace(m_CensusARR[i].class_id, m_CensusARR[i].class_idx);
    return map;
}

const CensusEntry& CCensus::get_Entry(int32_t index) const {
    const int32_t a = CensusAbs(index);
    // CensusAbs(-2147483648) stays negative and is rejected here as well.
    if (a <= 0 || a >= idx_end()) throw std::out_of_range("census: index out of range");
    return m_CensusARR[static_cast<size_t>(a)];
}

void CCensus::NoteNoDataCells(const NoDataCells& cells) {
    m_NoDataCells.inside += cells.inside;
    m_NoDataCells.outside += cells.outside;
}

void CCensus::ResetCounts() {
    // Classes and their indices remain; only counts are zeroed, and the no-data entry's counters
    // are left as they are.
    m_TotalCount = 0;
    m_ClassCount = 0;
    m_NoDataCells = NoDataCells{};
    for (size_t i = CENSUS_IDX_BACKGROUND; i < m_CensusARR.size(); ++i) {
        m_CensusARR[i].cell_count = 0;
        m_CensusARR[i].outside_count = 0;
    }
}

// The copy carries all entries, both lookups and every count.
std::shared_ptr<ICensus> CCensus::Clone() const { return std::make_shared<CCensus>(*this); }

int32_t CCensus::get_MaxCount() const {
    // Only inside counts are compared; outside cells and the no-data entry are not.
    int32_t best = 0;
    for (size_t i = CENSUS_IDX_BACKGROUND; i < m_CensusARR.size(); ++i)
        if (m_CensusARR[i].cell_count > best) best = m_CensusARR[i].cell_count;
    return best;
}

std::shared_ptr<ICensus> create_Census(uint64_t class_limit, int32_t nodata_value, int32_t background_value) {
    return std::make_shared<CCensus>(class_limit, nodata_value, background_value);
}

}  // namespace vlm
