/*
 * Builds and validates the square and circle kernel grids that CStencil describes. CheckKernel
 * vets the parameters and returns a message rather than throwing; the kernel constructor runs the
 * same check and throws on any message before it allocates the grid. The grid side comes from
 * KernelSide, and the cells are then marked in place through Resize, set_Kind and get_Kind.
 */
#include "stencil.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "textconv.h"
#include "vlm_services.h"

namespace vlm {

namespace {
// Largest grid side we build: the window layers that take a stencil's shape
// are analysed with 16-bit store coordinates.
constexpr int64_t MAX_KERNEL_SIDE = 32767;
}  // namespace

// Worked example: side flag 0, size 3, border 1 gives 2 * (3 + 1) + 1 = 9; side flag 1, size 4,
// border 1 gives 4 + 2 = 6. The 64-bit sums cannot overflow for any int32 inputs.
int64_t CStencil::KernelSide(int32_t side_flag, int32_t size, int32_t border) {
    const int64_t s = size;
    const int64_t b = border;
    return side_flag != 0 ? 2 * b + s : 2 * (s + b) + 1;
}

// The checks run in a fixed order (shape, size, border, side), and only the first failure's
// message is returned.
std::wstring CStencil::CheckKernel(int32_t side_flag, int32_t shape, int32_t size, int32_t border,
                                   const wchar_t* what, const std::wstring& map) {
    if (shape == ksHexagon)
        return L"Hexagon kernels are not supported by this analysis: please choose a square or a circle kernel.";
    if (shape != ksSquare && shape != ksCircle)
        return wfmt(L"Unknown kernel shape (%d): please choose a square or a circle kernel.", shape);
    if (size < 1)
        return L"The kernel is smaller than one cell: please enlarge the kernel size or use a smaller cell size.";
    // A circle needs at least one border cell so that its ring cells, one step beyond the inside
    // cells, fall on the grid.
    if (border < 0 || (shape == ksCircle && border < 1))
        return wfmt(L"Invalid kernel border (%d).", border);
    if (KernelSide(side_flag, size, border) > MAX_KERNEL_SIDE) {
        // The side is clamped so it fits the %d argument.
        const int32_t across = static_cast<int32_t>(
            std::min<int64_t>(KernelSide(side_flag, size, border), std::numeric_limits<int32_t>::max()));
        if (map.empty())
            return wfmt(L"The %s is too large (%d cells across): please reduce the %s size.", std::wstring(what), across,
                        std::wstring(what));
        return wfmt(L"The %s is too large for the map (%d cells across, at most %d): please reduce the %s size: %s",
                    std::wstring(what), across, static_cast<int32_t>(MAX_KERNEL_SIDE), std::wstring(what),
                    map);
    }
    return std::wstring();
}

CStencil::CStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border)
    : m_Size(size), m_Border(border), m_SideFlag(side_flag), m_Shape(shape) {
    dbg_Checkpoint(6110);
    // The check runs before Resize, so an oversized side never reaches the allocation.
    const std::wstring why = CheckKernel(side_flag, shape, size, border);
    if (!why.empty()) throw std::invalid_argument(ToUtf8(why));
    const int32_t s = static_cast<int32_t>(KernelSide(side_flag, size, border));
    Resize(s, s, STENCIL_OUTSIDE);
    if (shape == ksSquare) {
        for (int32_t y = border; y < s - border; ++y)
            for (int32_t x = border; x < s - border; ++x) set_Kind(y, x, STENCIL_INSIDE);
        return;
    }
    // Circle around the middle cell, boundary included.
    const int64_t c = s / 2;
    const int64_t r2 = static_cast<int64_t>(size) * size;
    for (int32_t y = border; y < s - border; ++y)
        for (int32_t x = border; x < s - border; ++x)
            if ((y - c) * (y - c) + (x - c) * (x - c) <= r2) set_Kind(y, x, STENCIL_INSIDE);
    // The ring: outside edge neighbours of inside cells.
    for (int32_t y = 0; y < s; ++y) {
        for (int32_t x = 0; x < s; ++x) {
            if (get_Kind(y, x) != STENCIL_INSIDE) continue;
            const int32_t ny[4] = {y + 1, y - 1, y, y};
            const int32_t nx[4] = {x, x, x + 1, x - 1};
            for (int k = 0; k < 4; ++k) {
                if (ny[k] < 0 || ny[k] >= s || nx[k] < 0 || nx[k] >= s) continue;
                if (get_Kind(ny[k], nx[k]) == STENCIL_OUTSIDE) set_Kind(ny[k], nx[k], STENCIL_RING);
            }
        }
    }
}

int32_t CStencil::CountKind(uint8_t kind) const {
    return static_cast<int32_t>(std::count(m_Kinds.begin(), m_Kinds.end(), kind));
}

}  // namespace vlm
