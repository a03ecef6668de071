// The neighbour order of every raster walk and the growable stack of cells
// that every flood fill uses instead of recursion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlm {

// Neighbour order N, E, S, W, NE, SE, SW, NW. NEIGHBOR_OFFSETS[NEIGHBOR_COL]
// holds the eight column offsets, NEIGHBOR_OFFSETS[NEIGHBOR_ROW] the eight
// row offsets. The 4-cell rule uses the first four; only those are edges.
constexpr int NEIGHBOR_COL = 0;
constexpr int NEIGHBOR_ROW = 1;
inline constexpr int16_t NEIGHBOR_OFFSETS[2][8] = {
    {0, 1, 0, -1, 1, 1, -1, -1},   // columns
    {-1, 0, 1, 0, -1, 1, 1, -1},   // rows
};
enum NeighborDir : int { nbN = 0, nbE, nbS, nbW, nbNE, nbSE, nbSW, nbNW };

// Growable LIFO stack of (column, row) pairs in one contiguous array.
class CCellStack {
public:
    struct Pair {
        int32_t column;
        int32_t row;
    };

    // Reserves n pairs (none for 0); a negative n throws std::length_error.
    explicit CCellStack(int64_t n = 0);
    ~CCellStack();
    CCellStack(const CCellStack&) = delete;
    CCellStack& operator=(const CCellStack&) = delete;
    CCellStack(CCellStack&& other) noexcept;
    CCellStack& operator=(CCellStack&& other) noexcept;

    // Raises the capacity to n pairs, keeping the contents; answers false
    // (stack unchanged) when the memory cannot be had.
    bool Reserve(int64_t n);

    // Appends the pair; false only when growing failed (stack unchanged).
    bool Push(int32_t column, int32_t row) {
        if (m_Size == m_Capacity && !Grow()) return false;
        m_Data[m_Size].column = column;
        m_Data[m_Size].row = row;
        ++m_Size;
        return true;
    }
    // Removes the top pair; false (out-parameters untouched) when empty.
    bool Pop(int32_t& column, int32_t& row) {
        if (m_Size == 0) return false;
        --m_Size;
        column = m_Data[m_Size].column;
        row = m_Data[m_Size].row;
        return true;
    }

    void Clear() { m_Size = 0; }  // capacity kept
    void Free();                  // capacity 0
    bool empty() const { return m_Size == 0; }
    size_t get_Size() const { return m_Size; }
    size_t get_Capacity() const { return m_Capacity; }

private:
    bool Grow();

    Pair* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

}  // namespace vlm
