// A rectangle of bits, one per raster cell, with a row and a column origin:
// the visited and queued marks of flood fills, the cell masks of tiles and
// areas of interest, and the disk kernel of the core areas.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm {

class CCheckMap {
public:
    // An empty map (no bits); Create gives it a size.
    CCheckMap() = default;
    // Stores the origins and runs Create(width, height).
    CCheckMap(int32_t width, int32_t height, int32_t row_origin = 0, int32_t col_origin = 0);

    // False when a side is below 1 (the map stays as it was); otherwise
    // (re)allocates width x height bits, all clear.
    bool Create(int32_t width, int32_t height);
    void Clear();

    // Map coordinates, 0 <= column < width, 0 <= row < height.
    bool Test(int32_t column, int32_t row) const {
        const size_t i = bit_index(column, row);
        return (m_Bits[i >> 3] >> (i & 7)) & 1u;
    }
    void Set(int32_t column, int32_t row) {
        const size_t i = bit_index(column, row);
        m_Bits[i >> 3] |= static_cast<uint8_t>(1u << (i & 7));
    }
    void Reset(int32_t column, int32_t row) {
        const size_t i = bit_index(column, row);
        m_Bits[i >> 3] &= static_cast<uint8_t>(~(1u << (i & 7)));
    }

    // Makes this map a disk kernel of the given radius (in cell sides).
    bool MakeCircle(double radius);
    // Clears the bits the kernel covers when centred at (column, row).
    void Exclude(const CCheckMap& kernel, int32_t column, int32_t row);

    int32_t get_Width() const { return m_Width; }
    int32_t get_Height() const { return m_Height; }
    int32_t get_RowOrigin() const { return m_RowOrigin; }
    int32_t get_ColOrigin() const { return m_ColOrigin; }
    void set_Origin(int32_t row_origin, int32_t col_origin) {
        m_RowOrigin = row_origin;
        m_ColOrigin = col_origin;
    }
    // width x height div 8 + 1 (0 for a map never created).
    int64_t get_ByteCount() const { return m_ByteCount; }
    int64_t get_BitCount() const { return m_BitCount; }
    const uint8_t* get_Bits() const { return m_Bits.data(); }
    // Number of bits set.
    int64_t CountSet() const;

private:
    size_t bit_index(int32_t column, int32_t row) const {
        assert(column >= 0 && column < m_Width && row >= 0 && row < m_Height && "false");
        return static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_Width);
    }

    std::vector<uint8_t> m_Bits;
    int32_t m_RowOrigin = 0;
    int32_t m_ColOrigin = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int64_t m_ByteCount = 0;
    int64_t m_BitCount = 0;
};

}  // namespace vlm
