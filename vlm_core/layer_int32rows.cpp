/*
 * Implements a read-only integer layer whose data rows come from a caller-supplied row function,
 * while frame rows and columns read as the fixed frame value. The constructor checks its inputs
 * and works out the geometry once; GetRow is the only path to data, and get_Cell and DumpRegion
 * both reach the row function through it. Every operation that would store or index a cell throws
 * std::logic_error through Unsupported.
 */
#include "layer_int32rows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vlm {

namespace {

// Being [[noreturn]] lets the stubs below with non-void return types end here without a return
// statement.
[[noreturn]] void Unsupported(const char* what) {
    throw std::logic_error(std::string("row layer: ") + what + " is not supported");
}

}  // namespace

CLayer_INT32ROWS::CLayer_INT32ROWS(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width, int32_t frame,
                                   RowFn row)
    : m_LayerInfo(std::move(info)), m_Frame(frame), m_Row(std::move(row)) {
    if (!m_LayerInfo) throw std::invalid_argument("row layer: no layer information");
    if (!m_Row) throw std::invalid_argument("row layer: no row function");
    layer_detail::ComputeGeometry(m_LayerInfo->get_RowCount(), m_LayerInfo->get_ColCount(), frame_width, m_Geometry);
    m_CellSize = m_LayerInfo->get_CellSize();
}

void CLayer_INT32ROWS::GetRow(int32_t row, int32_t* values) const {
    if (row < 0 || row >= m_Geometry.store_rows) throw std::out_of_range("row layer: row outside the store");
    // A frame row gets col_end - col_bgn copies of the frame value, the same width the row
    // function writes for a data row, so callers size their buffer identically either way.
    if (row < m_Geometry.row_bgn || row >= m_Geometry.row_end) {
        std::fill_n(values, m_Geometry.col_end - m_Geometry.col_bgn, m_Frame);
        return;
    }
    m_Row(row, values);
}

int32_t CLayer_INT32ROWS::get_Cell(int32_t row, int32_t column) const {
    if (!is_Inside(row, column)) throw std::out_of_range("row layer: cell outside the store");
    // Frame columns are answered here without calling the row function.
    if (column < m_Geometry.col_bgn || column >= m_Geometry.col_end) return m_Frame;
    // A single cell costs one whole-row evaluation, so DumpRegion calls the row function once per
    // data cell it prints.
    std::vector<int32_t> values(static_cast<size_t>(m_Geometry.col_end - m_Geometry.col_bgn));
    GetRow(row, values.data());
    // The buffer starts at col_bgn, so the column is shifted by col_bgn to index into it.
    return values[static_cast<size_t>(column - m_Geometry.col_bgn)];
}

std::shared_ptr<std::wofstream> CLayer_INT32ROWS::DumpRegion(const std::wstring& path, int32_t row_first,
                                                             int32_t row_last, int32_t col_first,
                                                             int32_t col_last) const {
    return layer_detail::DumpRegionText(m_Geometry.store_rows, m_Geometry.store_cols, path, row_first, row_last,
                                        col_first, col_last, [this](std::wofstream& out, int32_t r, int32_t c) {
                                            out << get_Cell(r, c);
                                        });
}

std::shared_ptr<CCheckMap> CLayer_INT32ROWS::CreateCheckMap() const {
    return std::make_shared<CCheckMap>(m_Geometry.store_cols, m_Geometry.store_rows);
}

double CLayer_INT32ROWS::ApplyStencil(const ILayer_INT32&, const CStencil&, bool) { Unsupported("ApplyStencil"); }
bool CLayer_INT32ROWS::PutRow(int32_t, const int32_t*) { Unsupported("PutRow"); }
void CLayer_INT32ROWS::set_Cell(int32_t, int32_t, int32_t) { Unsupported("set_Cell"); }
std::shared_ptr<ICensus> CLayer_INT32ROWS::get_Census() const { Unsupported("get_Census"); }
void CLayer_INT32ROWS::Transform(const ITransformerINT32&) { Unsupported("Transform"); }
bool CLayer_INT32ROWS::swap_Out() { Unsupported("swap_Out"); }
bool CLayer_INT32ROWS::swap_In() { Unsupported("swap_In"); }
// Nothing is ever stored, so there is nothing to release and closing always succeeds.
bool CLayer_INT32ROWS::swap_Close() { return true; }
void CLayer_INT32ROWS::ApplyMask(const CCheckMap&, bool) { Unsupported("ApplyMask"); }
int32_t* CLayer_INT32ROWS::get_CellPtr(int32_t, int32_t) { Unsupported("get_CellPtr"); }
const int32_t* CLayer_INT32ROWS::get_CellPtr(int32_t, int32_t) const { Unsupported("get_CellPtr"); }

}  // namespace vlm
