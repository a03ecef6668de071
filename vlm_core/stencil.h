// The window kernel of the moving-window and sampling engines: a square grid
// of cell kinds addressed by local row and column, and its placement on the
// source layer (the source store row and column of its local cell (0, 0),
// and the store cell of the window's centre).
//
// Kernel grids: CStencil(side_flag, shape, size, border) builds the grid of a
// square or circle kernel. With side flag 0 the size is a radius r and the
// side is 2 * (r + border) + 1; with side flag 1 the size is the side t of a
// square kernel and the side is t + 2 * border. Square kernels mark every
// cell of [border, S - border)^2 inside; circle kernels mark the cells within
// the radius of the middle cell S / 2 inside and their edge neighbours that
// are not inside as ring cells.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vlm {

// Kernel shapes (the values of the kernel-shape numerics).
enum KernelShape : int32_t {
    ksSquare = 0,
    ksCircle = 1,
    ksHexagon = 2,
};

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
    // A kernel grid (see above). Throws std::invalid_argument for a kernel
    // that CheckKernel refuses; callers test CheckKernel first and refuse the
    // dataset with its message.
    CStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border);

    // Empty when the kernel can be built; otherwise the message explaining
    // why not (a size below one cell, a hexagon or unknown shape, a negative
    // border, a grid too large to address). A grid too large is said as
    // |what| ("tile", "moving window") of the map shown as |map| where one is named.
    static std::wstring CheckKernel(int32_t side_flag, int32_t shape, int32_t size, int32_t border,
                                    const wchar_t* what = L"kernel", const std::wstring& map = std::wstring());
    // The side of the grid of such a kernel (64-bit: no overflow).
    static int64_t KernelSide(int32_t side_flag, int32_t size, int32_t border);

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
    // The kinds of one grid row (get_Width() values).
    const uint8_t* get_Row(int32_t row) const {
        assert(row >= 0 && row < m_Height);
        return m_Kinds.data() + static_cast<size_t>(row) * static_cast<size_t>(m_Width);
    }
    // Number of cells of the given kind.
    int32_t CountKind(uint8_t kind) const;

    // Placement on the source layer's store.
    int32_t get_RowOrigin() const { return m_RowOrigin; }
    int32_t get_ColOrigin() const { return m_ColOrigin; }
    void set_Origin(int32_t row_origin, int32_t col_origin) {
        m_RowOrigin = row_origin;
        m_ColOrigin = col_origin;
    }
    // The store cell of the window's centre on the source layer.
    int32_t get_RowCentre() const { return m_RowCentre; }
    int32_t get_ColCentre() const { return m_ColCentre; }
    void set_Centre(int32_t row_centre, int32_t col_centre) {
        m_RowCentre = row_centre;
        m_ColCentre = col_centre;
    }

    // What the kernel grid was built from (0 for a plain Resize grid).
    int32_t get_Size() const { return m_Size; }
    int32_t get_Border() const { return m_Border; }
    int32_t get_SideFlag() const { return m_SideFlag; }
    int32_t get_Shape() const { return m_Shape; }

protected:
    int32_t m_Height = 0;
    int32_t m_Width = 0;
    std::vector<uint8_t> m_Kinds;  // row order, m_Height x m_Width
    int32_t m_RowOrigin = 0;
    int32_t m_ColOrigin = 0;
    int32_t m_RowCentre = 0;
    int32_t m_ColCentre = 0;
    int32_t m_Size = 0;
    int32_t m_Border = 0;
    int32_t m_SideFlag = 0;
    int32_t m_Shape = ksSquare;
};

// True when the share of a window's kernel cells outside the landscape
// (share, 0 to 1) is at most border_percent percent. The share arrives as a
// quotient of cell counts, so share * 100 may land a rounding step above an
// allowance it equals (7 of 25 cells gives 28.000000000000004 %): a
// difference of a few units in the last place counts as equality. Distinct
// cell ratios lie much further apart than that.
inline bool IsShareWithinAllowance(double share, double border_percent) {
    const double percent = share * 100.0;
    if (percent <= border_percent) return true;
    const double scale = border_percent > 1.0 ? border_percent : 1.0;
    return percent - border_percent <= 8.0 * std::numeric_limits<double>::epsilon() * scale;
}

}  // namespace vlm
