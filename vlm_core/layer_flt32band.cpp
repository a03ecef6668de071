// A float layer whose rows arrive in bands while a save reads them.
#include "layer_flt32band.h"

#include <algorithm>
#include <stdexcept>

namespace vlm {

CLayer_FLT32Band::CLayer_FLT32Band(std::shared_ptr<ILayer_INFO<float>> info) : m_LayerInfo(std::move(info)) {
    if (!m_LayerInfo) throw std::invalid_argument("float band layer: no layer information");
    layer_detail::LayerGeometry g;
    layer_detail::ComputeGeometry(m_LayerInfo->get_RowCount(), m_LayerInfo->get_ColCount(), 1, g);
    m_CellSize = m_LayerInfo->get_CellSize();
    m_StoreRowCount = g.store_rows;
    m_StoreColCount = g.store_cols;
    m_RowBgn = g.row_bgn;
    m_RowEnd = g.row_end;
    m_ColBgn = g.col_bgn;
    m_ColEnd = g.col_end;
    m_PublishedEnd = m_RowBgn;
}

// Returns once fewer than `max_rows` rows are held, or the reader is waiting in GetRow, or the
// reader has aborted or closed. Without the reader test, a reader asking for a row beyond a full
// buffer would wait on a producer that waits on it.
void CLayer_FLT32Band::WaitForRoom(int32_t max_rows) {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Changed.wait(lock, [&] { return m_HeldRows < max_rows || m_ReaderWaits || m_Aborted || m_Closed; });
}

// The order check and the copy are split: the copy runs outside the lock, so a reader can keep
// taking earlier rows meanwhile. Only the data columns are kept: with 100 data columns and a
// stride of 102, each row is read from offset 1 of its source row and packed at 100 floats.
void CLayer_FLT32Band::Publish(int32_t first, int32_t count, const float* cells, size_t stride) {
    if (count <= 0) return;
    bool wanted = true;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // A repeated row or a gap breaks the rule that the rows come in order, and it throws
        // before anything is held.
        if (first != m_PublishedEnd) throw std::logic_error("float band layer: rows handed over out of order");
        wanted = !m_Aborted && !m_Closed;
    }
    Chunk chunk;
    if (wanted) {
        const size_t cols = static_cast<size_t>(m_ColEnd - m_ColBgn);
        chunk.first = first;
        chunk.count = count;
        chunk.cells.resize(cols * static_cast<size_t>(count));
        for (int32_t r = 0; r < count; ++r)
            std::copy_n(cells + static_cast<size_t>(r) * stride + static_cast<size_t>(m_ColBgn), cols,
                        chunk.cells.data() + static_cast<size_t>(r) * cols);
    }
    // The rows count as handed over only with their cells in place.
    std::lock_guard<std::mutex> guard(m_Lock);
    // Advances even when the rows are dropped, so the producer's next band still passes the order
    // check.
    m_PublishedEnd = first + count;
    // Abort or Close may have run during the copy, so this is tested again; in that case the
    // copied chunk is thrown away.
    if (wanted && !m_Aborted && !m_Closed) {
        m_HeldRows += count;
        m_Chunks.push_back(std::move(chunk));
    }
    m_Changed.notify_all();
}

// Held rows are dropped and every waiter is woken: a reader in GetRow then throws, and a producer
// in WaitForRoom goes on.
void CLayer_FLT32Band::Abort() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Aborted = true;
    m_Chunks.clear();
    m_HeldRows = 0;
    m_Changed.notify_all();
}

void CLayer_FLT32Band::Close() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Closed = true;
    m_Chunks.clear();
    m_HeldRows = 0;
    m_Changed.notify_all();
}

// Setting m_ReaderWaits and notifying lets a producer blocked in WaitForRoom publish past its
// limit until this row arrives.
void CLayer_FLT32Band::GetRow(int32_t row, float* values) const {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_ReaderWaits = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return row < m_PublishedEnd || m_Aborted; });
    m_ReaderWaits = false;
    if (m_Aborted) throw std::runtime_error("float band layer: the rows will not come");
    // Rows are read in order: whatever lies before this row is no longer needed.
    while (!m_Chunks.empty() && m_Chunks.front().first + m_Chunks.front().count <= row) {
        m_HeldRows -= m_Chunks.front().count;
        m_Chunks.pop_front();
    }
    // Fewer rows are held now, so a producer waiting for room may go on.
    m_Changed.notify_all();
    // The row sits before every chunk still held, so it was already released by a read of a later
    // row.
    if (m_Chunks.empty() || row < m_Chunks.front().first)
        throw std::runtime_error("float band layer: a row was asked for after a later one");
    const Chunk& chunk = m_Chunks.front();
    const size_t cols = static_cast<size_t>(m_ColEnd - m_ColBgn);
    // The row's offset within the chunk is row minus chunk.first: row 5 of a chunk starting at row
    // 1 begins 4 rows of data columns in.
    std::copy_n(chunk.cells.data() + static_cast<size_t>(row - chunk.first) * cols, cols, values);
}

std::shared_ptr<std::wofstream> CLayer_FLT32Band::DumpRegion(const std::wstring&, int32_t, int32_t, int32_t,
                                                             int32_t) const {
    throw std::logic_error("float band layer: no store to dump");
}

std::shared_ptr<CCheckMap> CLayer_FLT32Band::CreateCheckMap() const {
    throw std::logic_error("float band layer: no store to map");
}

bool CLayer_FLT32Band::PutRow(int32_t, const float*) { throw std::logic_error("float band layer: rows are handed over"); }

float* CLayer_FLT32Band::get_CellPtr(int32_t, int32_t) { throw std::logic_error("float band layer: no cells held"); }

const float* CLayer_FLT32Band::get_CellPtr(int32_t, int32_t) const {
    throw std::logic_error("float band layer: no cells held");
}

float CLayer_FLT32Band::get_Cell(int32_t, int32_t) const { throw std::logic_error("float band layer: no cells held"); }

void CLayer_FLT32Band::set_Cell(int32_t, int32_t, float) {
    throw std::logic_error("float band layer: rows are handed over");
}

void CLayer_FLT32Band::Fill(float) { throw std::logic_error("float band layer: rows are handed over"); }

void CLayer_FLT32Band::FillOutside() { throw std::logic_error("float band layer: rows are handed over"); }

}  // namespace vlm
