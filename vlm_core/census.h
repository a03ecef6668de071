// Class census of an integer class layer: the distinct class values met in
// the layer, each with a small positive index, and how many cells of each
// lie inside (non-negative value) and outside (negative value) the
// landscape. Classes are recorded by absolute value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vlm {

constexpr int32_t CENSUS_IDX_NODATA = 1;
constexpr int32_t CENSUS_IDX_BACKGROUND = 2;

struct CensusEntry {
    int32_t class_id = 0;       // absolute class value
    int32_t cell_count = 0;     // cells inside the landscape
    int32_t outside_count = 0;  // cells outside the landscape
    int32_t class_idx = 0;      // the entry's own index
};

// Absolute class value -> census index.
using CensusMap = std::map<int32_t, int32_t>;

// The cells written with the no-data value's absolute value, by their sign.
// They all become outside background cells: for a negative no-data value -N
// the cells of +N are a class inside the landscape that the fold takes away.
struct NoDataCells {
    uint64_t inside = 0;   // cells of |no-data|, non-negative
    uint64_t outside = 0;  // cells of -|no-data|
};

class ICensus {
public:
    // Counts one cell. With identity set, value is a stored (signed) census
    // index; otherwise a class value, whose class is created at its first
    // appearance. Answers the index, negated for a negative value. Throws
    // too_many_classes_in_layer past the class limit (the cell stays counted).
    virtual int32_t Add(int32_t value, bool identity) = 0;
    // The class value of a signed index (negated for a negative index).
    virtual int32_t get_ClassOf(int32_t index) const = 0;
    // Entries from index 2 on holding at least one cell (either counter).
    virtual uint64_t get_ClassCount() const = 0;
    virtual uint64_t get_CellCount() const = 0;
    // Index of |value|, 0 when absent.
    virtual int32_t get_IndexOf(int32_t value) const = 0;
    virtual bool has_Class(int32_t value) const = 0;
    virtual CensusMap get_Map() const = 0;
    // 1 with the no-data entry, 2 without.
    virtual int32_t idx_bgn(bool with_nodata) const = 0;
    // Number of entries (one past the last index).
    virtual int32_t idx_end() const = 0;
    // The entry at |index|; 0 < |index| < idx_end() (std::out_of_range otherwise).
    virtual const CensusEntry& get_Entry(int32_t index) const = 0;
    // Zeroes the total and both counters of every entry from index 2 on.
    virtual void ResetCounts() = 0;
    virtual std::shared_ptr<ICensus> Clone() const = 0;
    // Largest inside count among entries from index 2 on; 0 when none.
    virtual int32_t get_MaxCount() const = 0;
    // Counts no-data cells the layer wrote as outside background cells
    // (not counted as cells of any entry here).
    virtual void NoteNoDataCells(const NoDataCells&) {}
    virtual NoDataCells get_NoDataCells() const { return NoDataCells{}; }
    virtual ~ICensus() = default;

    const CensusEntry& operator[](int32_t index) const { return get_Entry(index); }
};

using CensusPtr = std::shared_ptr<ICensus>;

class CCensus final : public ICensus {
public:
    // Refuses |nodata| == |background|: logs the error and throws vlm_exception.
    CCensus(uint64_t class_limit, int32_t nodata_value, int32_t background_value);

    int32_t Add(int32_t value, bool identity) override;
    int32_t get_ClassOf(int32_t index) const override;
    uint64_t get_ClassCount() const override { return m_ClassCount; }
    uint64_t get_CellCount() const override { return m_TotalCount; }
    int32_t get_IndexOf(int32_t value) const override;
    bool has_Class(int32_t value) const override { return get_IndexOf(value) > 0; }
    CensusMap get_Map() const override;
    int32_t idx_bgn(bool with_nodata) const override { return with_nodata ? CENSUS_IDX_NODATA : CENSUS_IDX_BACKGROUND; }
    int32_t idx_end() const override { return static_cast<int32_t>(m_CensusARR.size()); }
    const CensusEntry& get_Entry(int32_t index) const override;
    void ResetCounts() override;
    std::shared_ptr<ICensus> Clone() const override;
    int32_t get_MaxCount() const override;
    void NoteNoDataCells(const NoDataCells& cells) override;
    NoDataCells get_NoDataCells() const override { return m_NoDataCells; }

    // Counts a run of stored (signed) census indices, as Add(value, true)
    // for each in turn would (same counts, same errors), without the
    // per-cell call: the window cuts of the moving window count every
    // kernel cell of every window.
    void AddIndices(const int32_t* values, size_t count);
    // The same for `rows` runs of `count` indices, `stride` values apart.
    void AddIndexRows(const int32_t* first, size_t rows, size_t count, ptrdiff_t stride);
    // Adds counts gathered apart to the entries (`entries` at most
    // idx_end()), and the entries that thereby get their first cell to the
    // class count: a layer counts its rows on several threads.
    void MergeCounts(const uint32_t* inside, const uint32_t* outside, size_t entries);

private:
    int32_t AddClass(int32_t abs_value);
    void CountCell(int32_t index, bool outside);

    static constexpr size_t kLocalEntries = 64;  // entries counted apart in a run of cells
    std::vector<CensusEntry> m_CensusARR;
    // Fast lookup: absolute values below FAST_LIMIT address m_FastIdx directly.
    static constexpr uint32_t FAST_LIMIT = 1u << 16;
    std::vector<int32_t> m_FastIdx;
    std::unordered_map<int32_t, int32_t> m_SlowIdx;
    uint64_t m_TotalCount = 0;
    uint64_t m_ClassLimit = 0;
    uint64_t m_ClassCount = 0;  // entries from index 2 on with a non-zero counter
    NoDataCells m_NoDataCells;
};

std::shared_ptr<ICensus> create_Census(uint64_t class_limit, int32_t nodata_value, int32_t background_value);

// The absolute value of a class value; -2147483648 stays itself.
inline int32_t CensusAbs(int32_t value) {
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

}  // namespace vlm
