/*
 * Holds a float raster in memory: a data area of rows by columns surrounded on every side by a
 * frame of frame_width cells. The constructor derives the store sizes from the layer record
 * through ComputeGeometry and caches them. PutRow and GetRow move whole data rows in and out and
 * skip the frame. Fill, FillOutside and the cell accessors reach every store cell. PutRow
 * truncates each value toward zero, so rows written that way hold whole numbers only.
 */
#include "layer_flt32mem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vlm_services.h"

namespace vlm {

CLayer_FLT32MEM::CLayer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info, int32_t frame_width)
    : m_LayerInfo(std::move(info)) {
    dbg_Checkpoint(31);
    // A null record is refused before any member is read from it.
    if (!m_LayerInfo) throw std::invalid_argument("float layer: no layer information");
    layer_detail::LayerGeometry g;
    // Negative row or column counts become 0, as does a negative frame width, and a store beyond
    // the int32 range throws; 10 rows, 20 columns and frame 1 give a 12 × 22 store whose data rows
    // run from 1 up to 11.
    layer_detail::ComputeGeometry(m_LayerInfo->get_RowCount(), m_LayerInfo->get_ColCount(), frame_width, g);
    m_CellSize = m_LayerInfo->get_CellSize();
    m_FrameWidth = g.frame_width;
    m_StoreRowCount = g.store_rows;
    m_StoreColCount = g.store_cols;
    m_RowBgn = g.row_bgn;
    m_RowEnd = g.row_end;
    m_ColBgn = g.col_bgn;
    m_ColEnd = g.col_end;
    m_RowCount = g.row_count;
    m_ColCount = g.col_count;
    m_NoDataValue = m_LayerInfo->get_NoDataValue();
    m_BackgroundValue = m_LayerInfo->get_BackgroundValue();

    layer_detail::AllocateStore<float>(g, -m_BackgroundValue, m_Cells, m_Rows);
}

void CLayer_FLT32MEM::CheckRow(int32_t row) const {
    if (row < 0 || row >= m_StoreRowCount) throw std::out_of_range("float layer: row outside the store");
}

bool CLayer_FLT32MEM::PutRow(int32_t row, const float* values) {
    CheckRow(row);
    // values must hold m_ColCount floats; writing starts after the left frame, which keeps what it
    // held.
    float* out = m_Rows[static_cast<size_t>(row)] + m_ColBgn;
    // std::trunc keeps values beyond the integer range (already whole) and NaN as they are.
    for (int32_t i = 0; i < m_ColCount; ++i) out[i] = std::trunc(values[i]);
    return true;
}

void CLayer_FLT32MEM::GetRow(int32_t row, float* values) const {
    CheckRow(row);
    std::copy_n(m_Rows[static_cast<size_t>(row)] + m_ColBgn, m_ColCount, values);
}

void CLayer_FLT32MEM::Fill(float value) {
    std::fill_n(m_Cells.get(), static_cast<size_t>(m_StoreRowCount) * static_cast<size_t>(m_StoreColCount), value);
}

// Reads the background from the record rather than the value cached at construction, so a later
// change to the record takes effect here.
void CLayer_FLT32MEM::FillOutside() { Fill(-m_LayerInfo->get_BackgroundValue()); }

std::shared_ptr<std::wofstream> CLayer_FLT32MEM::DumpRegion(const std::wstring& path, int32_t row_first,
                                                            int32_t row_last, int32_t col_first,
                                                            int32_t col_last) const {
    return layer_detail::DumpRegionText(
        m_StoreRowCount, m_StoreColCount, path, row_first, row_last, col_first, col_last,
        [&](std::wofstream& out, int32_t r, int32_t c) {
            // 3.7 dumps as 3 and -2.5 as -2; the limits lie inside the long long range, so the
            // cast is defined.
            const double v = std::trunc(static_cast<double>(get_Cell(r, c)));
            if (v > -9.2e18 && v < 9.2e18)
                out << static_cast<long long>(v);
            else
                out << v;  // not a number or beyond 64 bits
        });
}

std::shared_ptr<CCheckMap> CLayer_FLT32MEM::CreateCheckMap() const {
    auto map = std::make_shared<CCheckMap>();
    map->Create(m_StoreColCount, m_StoreRowCount);
    return map;
}

std::shared_ptr<ILayer_FLT32> create_Layer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info) {
    return std::make_shared<CLayer_FLT32MEM>(std::move(info), 1);
}

}  // namespace vlm
