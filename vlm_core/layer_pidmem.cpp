/*
 * Implements the patch-id layer over a class layer's record. The constructor rejects a null record
 * and derives the store's frame and landscape bounds from the record's rows, columns and frame
 * width. It copies the record's values into members, then allocates the store with PidOutsideValue
 * as its start value. Reads and writes go through the row pointers in m_Rows. Class-layer-only
 * operations throw std::logic_error through Unsupported, and CreatePidLayer checks the extent
 * before building a layer with frame width 1.
 */
#include "layer_pidmem.h"

#include <algorithm>
#include <stdexcept>

#include "vlm_services.h"

namespace vlm {

namespace {
// Marked [[noreturn]], so the stubs below that return a value need no return statement after
// calling it.
[[noreturn]] void Unsupported(const char* what) {
    throw std::logic_error(std::string("patch-id layer: ") + what + " is not supported");
}
}  // namespace

CLayer_PIDMEM::CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width)
    : m_LayerInfo(std::move(info)) {
    dbg_Checkpoint(41);
    // Checked on the member after the move, before any call is made on it.
    if (!m_LayerInfo) throw std::invalid_argument("patch-id layer: no layer information");
    layer_detail::LayerGeometry g;
    // The helper fills g; every bound copied below, and the store's size, come from it.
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

    // Comes after every bound is set, because the store and m_Rows are sized from g.
    layer_detail::AllocateStore<int32_t>(g, PidOutsideValue(*m_LayerInfo), m_Cells, m_Rows);
}

void CLayer_PIDMEM::CheckRow(int32_t row) const {
    // The bounds are the whole store, frame rows included, not m_RowBgn to m_RowEnd.
    if (row < 0 || row >= m_StoreRowCount) throw std::out_of_range("patch-id layer: row outside the store");
}

double CLayer_PIDMEM::ApplyStencil(const ILayer_INT32&, const CStencil&, bool) { Unsupported("ApplyStencil"); }
bool CLayer_PIDMEM::PutRow(int32_t, const int32_t*) { Unsupported("PutRow"); }
std::shared_ptr<ICensus> CLayer_PIDMEM::get_Census() const { Unsupported("get_Census"); }
bool CLayer_PIDMEM::swap_Out() { Unsupported("swap_Out"); }
bool CLayer_PIDMEM::swap_In() { Unsupported("swap_In"); }
bool CLayer_PIDMEM::swap_Close() { Unsupported("swap_Close"); }
void CLayer_PIDMEM::ApplyMask(const CCheckMap&, bool) { Unsupported("ApplyMask"); }

void CLayer_PIDMEM::GetRow(int32_t row, int32_t* values) const {
    CheckRow(row);
    // Copies only the landscape columns of a store row, skipping the frame. With ColBgn 1 and
    // ColCount 5, store columns 1 to 5 go to values[0] to values[4].
    std::copy_n(m_Rows[static_cast<size_t>(row)] + m_ColBgn, m_ColCount, values);
}

void CLayer_PIDMEM::Transform(const ITransformerINT32& transformer) {
    int32_t* p = m_Cells.get();
    // Covers the whole store, frame included. The product is taken in size_t, so a large store
    // does not overflow int32_t.
    const size_t count = static_cast<size_t>(m_StoreRowCount) * static_cast<size_t>(m_StoreColCount);
    for (size_t i = 0; i < count; ++i) p[i] = transformer.Transform(p[i]);
}

std::shared_ptr<std::wofstream> CLayer_PIDMEM::DumpRegion(const std::wstring& path, int32_t row_first,
                                                          int32_t row_last, int32_t col_first,
                                                          int32_t col_last) const {
    return layer_detail::DumpRegionText(m_StoreRowCount, m_StoreColCount, path, row_first, row_last, col_first,
                                        col_last,
                                        [&](std::wofstream& out, int32_t r, int32_t c) { out << get_Cell(r, c); });
}

std::shared_ptr<CCheckMap> CLayer_PIDMEM::CreateCheckMap() const {
    auto map = std::make_shared<CCheckMap>();
    map->Create(m_StoreColCount, m_StoreRowCount);
    return map;
}

int32_t PidOutsideValue(const ILayer_INFO<int32_t>& info) {
    // The negation is done in unsigned arithmetic, so a background of INT32_MIN wraps to itself
    // instead of overflowing a signed int. A background of 5 gives -5.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(info.get_BackgroundValue()));
}

std::shared_ptr<ILayer_INT32> CreatePidLayer(std::shared_ptr<ILayer_INFO<int32_t>> info) {
    if (!info) throw std::invalid_argument("patch-id layer: no layer information");
    // The extent is checked before the constructor allocates the store.
    RequirePatchStoreExtent(info->get_RowCount(), info->get_ColCount(), 1);
    return std::make_shared<CLayer_PIDMEM>(std::move(info), 1);
}

}  // namespace vlm
