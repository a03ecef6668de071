// The window kernel of the moving-window and sampling engines: a grid of
// cell kinds addressed by local row and column, and its placement on the
// source layer (the source store row and column of its local cell (0, 0)).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm {

class CStencil {
public:
    // Cell kinds.
    enum : uint8_t {
        STENCIL_INSIDE = 0,   // inside the window
        STENCIL_RING = 1,     // just outside the window
        STENCIL_OUTSIDE = 2,  // any other cell
    };

    CStencil() = default;
    CStencil(int32_t height, int32_t width, uint8_t kind = STENCIL_OUTSIDE) { Resize(height, width, kind); }

    // Resizes the grid, every cell of the given kind.
    void Resize(int32_t height, int32_t width, uint8_t kind = STENCIL_OUTSIDE) {
        m_Height = height > 0 ? height : 0;
        m_Width = width > 0 ? width : 0;
        m_Kinds.assign(static_cast<size_t>(m_Height) * static_cast<size_t>(m_Width), kind);
    }

    int32_t get_Height() const { return m_Height; }
    int32_t get_Width() const { return m_Width; }

    uint8_t get_Kind(int32_t row, int32_t column) const {
        assert(row >= 0 && row < m_Height && column >= 0 && column < m_Width);
        return m_Kinds[static_cast<size_t>(row) * static_cast<size_t>(m_Width) + static_cast<size_t>(column)];
    }
    void set_Kind(int32_t row, int32_t column, uint8_t kind) {
        assert(row >= 0 && row < m_Height && column >= 0 && column < m_Width);
        m_Kinds[static_cast<size_t>(row) * static_cast<size_t>(m_Width) + static_cast<size_t>(column)] = kind;
    }

    // Placement on the source layer's store.
    int32_t get_RowOrigin() const { return m_RowOrigin; }
    int32_t get_ColOrigin() const { return m_ColOrigin; }
    void set_Origin(int32_t row_origin, int32_t col_origin) {
        m_RowOrigin = row_origin;
        m_ColOrigin = col_origin;
    }

protected:
    int32_t m_Height = 0;
    int32_t m_Width = 0;
    std::vector<uint8_t> m_Kinds;  // row order, m_Height x m_Width
    int32_t m_RowOrigin = 0;
    int32_t m_ColOrigin = 0;
};

}  // namespace vlm
