/*
 * Implements a packed bit grid stored row by row, with the lowest bit of each byte first; Create
 * sizes it and Clear zeroes it. MakeCircle turns the map into a square disk kernel with odd sides.
 * Exclude centres such a kernel on another map and clears the covered bits that fall inside that
 * map.
 */
#include "checkmap.h"

#include <algorithm>
#include <cmath>

namespace vlm {

CCheckMap::CCheckMap(int32_t width, int32_t height, int32_t row_origin, int32_t col_origin)
    : m_RowOrigin(row_origin), m_ColOrigin(col_origin) {
    Create(width, height);
}

bool CCheckMap::Create(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    const int64_t bits = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    // The division rounds down and one byte is always added. For example, 3x3 = 9 bits gives 2
    // bytes, and 4x2 = 8 bits also gives 2.
    const int64_t bytes = bits / 8 + 1;
    std::vector<uint8_t> fresh(static_cast<size_t>(bytes), 0);  // allocation failure leaves the map as it was
    m_Bits.swap(fresh);
    m_Width = width;
    m_Height = height;
    m_BitCount = bits;
    m_ByteCount = bytes;
    return true;
}

void CCheckMap::Clear() { std::fill(m_Bits.begin(), m_Bits.end(), 0); }

int64_t CCheckMap::CountSet() const {
    int64_t n = 0;
    for (int64_t i = 0; i < m_BitCount; ++i)
        if ((m_Bits[static_cast<size_t>(i >> 3)] >> (i & 7)) & 1u) ++n;
    return n;
}

bool CCheckMap::MakeCircle(double radius) {
    if (!(radius >= 0.4)) {  // below 0.4 (or not a number): an empty kernel of the present size
        Clear();
        return true;
    }
    // The limit keeps 2 * n + 1 within int32_t, so the sides passed to Create cannot overflow.
    const double limit = static_cast<double>(INT32_MAX - 1) / 2.0;
    if (radius > limit) return false;
    // The radius is truncated. With radius 2.7, n = 2 gives a 5x5 map and r2 = 7.29. Offset (2,1),
    // with d2 = 5, is set; (2,2), with d2 = 8, is not.
    const int32_t n = static_cast<int32_t>(radius);
    if (!Create(2 * n + 1, 2 * n + 1)) return false;
    const double r2 = radius * radius;
    Set(n, n);
    // One octant (0 <= dy <= dx), mirrored into the other seven.
    for (int32_t dx = 0; dx <= n; ++dx) {
        for (int32_t dy = 0; dy <= dx; ++dy) {
            const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
            // For a fixed dx, d2 only grows with dy, so the rest of this column lies outside too.
            if (d2 > r2) break;
            const int32_t xs[2] = {dx, dy};
            const int32_t ys[2] = {dy, dx};
            for (int k = 0; k < 2; ++k) {
                const int32_t x = xs[k], y = ys[k];
                Set(n + x, n + y);
                Set(n - x, n + y);
                Set(n + x, n - y);
                Set(n - x, n - y);
            }
        }
    }
    return true;
}

void CCheckMap::Exclude(const CCheckMap& kernel, int32_t column, int32_t row) {
    const int32_t kw = kernel.get_Width();
    const int32_t kh = kernel.get_Height();
    if (kw == 0 || kh == 0 || m_Width == 0 || m_Height == 0) return;
    // Kernel cell (l, j) lands on (column - f + l, row - e + j). A 5x5 kernel at (0,0) spans
    // -2..2, and the negative cells are skipped.
    const int32_t e = (kh - 1) / 2;
    const int32_t f = (kw - 1) / 2;
    for (int32_t j = 0; j <= 2 * e; ++j) {
        // The arithmetic is done in 64 bits, so targets near the int32_t limits cannot overflow.
        const int64_t ty = static_cast<int64_t>(row) - e + j;
        if (ty < 0 || ty >= m_Height) continue;
        for (int32_t l = 0; l <= 2 * f; ++l) {
            const int64_t tx = static_cast<int64_t>(column) - f + l;
            if (tx < 0 || tx >= m_Width) continue;
            if (kernel.Test(l, j)) Reset(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
        }
    }
}

}  // namespace vlm
