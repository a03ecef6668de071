/*
 * Keeps a zone's cells as 8-byte records, row then column, each a 4-byte little-endian integer,
 * appended to the group's shared stream. A zone notes where its records begin and how many it
 * wrote; VisitCells seeks back there and reads them in order. The records of one zone are
 * contiguous only if all of its WriteCell calls come before another zone writes. CAOI_Mask is a
 * visitor that marks received cells in a check map.
 */
#include "aoi_patch.h"

#include "checkmap.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// Byte order is fixed regardless of the host; 258 is stored as 02 01 00 00.
void PutInt32(char* out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xffu);
}

int32_t GetInt32(const char* in) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

CAOI_Patch::CAOI_Patch(int32_t id, std::fstream& buf_file) : m_Id(id), m_BufFILE(buf_file) {
    if (!m_BufFILE.is_open()) throw vlm_exception(L"AOI", L"buf_file.is_open()");
    // The put position at creation, normally the end of the previous zone's records, is this
    // zone's first record.
    m_Start = m_BufFILE.tellp();
    if (m_Start == std::streampos(-1) || !m_BufFILE)
        throw vlm_exception(L"AOI", L"Cannot write the zone buffer file.");
}

void CAOI_Patch::WriteCell(int32_t row, int32_t col) {
    if (!m_BufFILE.is_open()) throw vlm_exception(L"AOI", L"m_BufFILE.is_open()");
    char record[8];
    PutInt32(record, row);
    PutInt32(record + 4, col);
    if (!m_BufFILE.write(record, sizeof(record)))
        throw vlm_exception(L"AOI", L"Cannot write the zone buffer file (disk full?).");
    ++m_CellCount;
}

void CAOI_Patch::VisitCells(CCell_Visitor& visitor) {
    if (!m_BufFILE.is_open()) throw vlm_exception(L"AOI", L"m_BufFILE.is_open()");
    // Clearing drops eof or fail flags left by an earlier read, so the seek can work. Flushing
    // pushes pending writes into the file before they are read back.
    m_BufFILE.clear();
    m_BufFILE.flush();
    if (!m_BufFILE.seekg(m_Start)) throw vlm_exception(L"AOI", L"Cannot read the zone buffer file.");
    char record[8];
    for (int32_t i = 0; i < m_CellCount; ++i) {
        // A short read never hands out a cell that was not written for this zone.
        if (!m_BufFILE.read(record, sizeof(record)))
            throw vlm_exception(L"AOI", L"Cannot read the zone buffer file.");
        visitor.Visit(GetInt32(record), GetInt32(record + 4));
    }
}

}  // namespace vlm

void CAOI_Mask::Visit(int32_t row, int32_t col) {
    // Moves the cell into the map's own frame. With column origin 10, column 12 becomes 2; results
    // outside the width or height are dropped.
    const int32_t c = col - m_Map->get_ColOrigin();
    const int32_t r = row - m_Map->get_RowOrigin();
    if (c < 0 || r < 0 || c >= m_Map->get_Width() || r >= m_Map->get_Height()) return;
    m_Map->Set(c, r);
}
