/*
 * Reads and writes headerless grids of fixed-width little-endian signed integers, stored row after
 * row with no gap between rows. CIODrv_Raw holds the load, save and size checks, and the 8-, 16-
 * and 32-bit subclasses supply only the per-element conversion through EncodeRow and DecodeRow. A
 * load first checks the record, then compares the file's size with rows × cols × m_Width. It then
 * allocates the layer, reads exactly that many bytes from offset 0 of the descriptor the record
 * check opened, checks the count and header again, and decodes one row at a time. Saves truncate
 * the target and write each row's encoded bytes in order.
 */
#include "iodrv_raw.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>

#include "raster_format.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace vlm_io {

namespace {

// Appends the low |width| bytes of value, least significant first: value 0x1234 with width 2
// appends 0x34 then 0x12, and bits above width × 8 are dropped.
void PutLE(std::string& out, uint32_t value, int width) {
    for (int b = 0; b < width; ++b) out.push_back(static_cast<char>((value >> (8 * b)) & 0xFFu));
}

// Inverse of PutLE for a width of up to 4. Each char goes through unsigned char first, so a byte
// 0xFF adds 255 rather than a negative value, and sign extension is left to the caller's cast.
uint32_t GetLE(const char* bytes, int width) {
    uint32_t value = 0;
    for (int b = 0; b < width; ++b) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
    return value;
}

}  // namespace

// Counts cells in 64 bits so rows × cols cannot overflow. A 100 × 200 grid needs 20000 elements,
// and a 16-bit file of 39999 bytes holds 19999 whole ones, so it is refused; any larger count
// passes.
std::wstring CIODrv_Raw::ShortfallRefusal(const LayerInfoINT32& info, int64_t whole_elements) const {
    const int64_t rows = info.get_RowCount();
    const int64_t cols = info.get_ColCount();
    const int64_t n = rows * cols;
    if (whole_elements >= n) return std::wstring();
    return vlm::wfmt(L"Size mismatch, expecting %d elements, found only %d.", n, whole_elements) +
           GridShortfallText(info.get_NameExternal(), rows, cols, true);
}

std::wstring CIODrv_Raw::ContentRefusal(const LayerInfoINT32& info) const {
    std::error_code ec;
    const auto path = vlm::ToPath(info.get_NameExternal());
    if (!std::filesystem::is_regular_file(path, ec)) return std::wstring();  // said by the file checks
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::wstring();
    const std::wstring header = RawHeaderRefusal(*this, info);
    if (!header.empty()) return header;
    // Integer division drops a trailing partial element: 7 bytes at width 2 count as 3 elements.
    return ShortfallRefusal(info, static_cast<int64_t>(size / static_cast<std::uintmax_t>(m_Width)));
}

spLayerINT32 CIODrv_Raw::LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) {
    // Opening a named pipe would wait for a writer, a device never ends; a
    // folder holds no cells. The reason alone is said: it names the file.
    // The file the record's check opened is the one read.
    vlm::CInputFile file;
    vlm::InputRead opened = vlm::InputRead::Ok;
    std::wstring reason;
    // On a false return the load gives up with no layer and logs nothing of its own.
    if (!CheckRecordForLoad(info, file, opened, reason)) return spLayerINT32();
    const std::wstring path = info->get_NameExternal();
    if (opened != vlm::InputRead::Ok) {
        // A plain open failure is reported with the escaped path alone; any other outcome gets the
        // longer text built from |reason|.
        vlm::LogAdd(vlm::lmtError, vlm::OpenFailureIsPlain(file) ? L"Cannot open file: " + vlm::EscapeControls(path)
                                                                 : vlm::FileNotReadText(path, reason));
        return spLayerINT32();
    }
    // Sizes in 64 bits, checked against the file before anything is read.
    const off_t file_size = file.Status().st_size;
    const int64_t cols = info->get_ColCount();
    const int64_t n = static_cast<int64_t>(info->get_RowCount()) * cols;
    const int64_t whole_elements = static_cast<int64_t>(file_size) / m_Width;
    const std::wstring shortfall = ShortfallRefusal(*info, whole_elements);
    if (!shortfall.empty()) {
        vlm::LogAdd(vlm::lmtError, shortfall);
        return spLayerINT32();
    }
    // grid_bytes is exactly the amount read below; any bytes past it are never looked at.
    const int64_t grid_bytes = n * m_Width;
    // The warning also fires for a trailing partial element alone: a 16-bit 2 × 2 grid in a 9-byte
    // file has 4 whole elements, passes the shortfall check, and is warned about as 4 found.
    if (static_cast<int64_t>(file_size) > grid_bytes) {
        vlm::LogAdd(vlm::lmtWarning,
                    vlm::wfmt(L"Size mismatch, expecting %d elements, found %d [discarding extra elements].", n,
                              whole_elements));
    }

    spLayerINT32 layer = MakeLayer(info, session);
    // An empty layer from MakeLayer is reported as an allocation failure.
    if (!layer) {
        vlm::LogAdd(vlm::lmtError, L"Cannot allocate memory for the input dataset.");
        return spLayerINT32();
    }

    // The cells come from the very file the walk opened.
    std::string buffer;
    const int err = vlm::ReadAt(file.Fd(), 0, static_cast<size_t>(grid_bytes), buffer);
    // A failed read counts as zero bytes, so the check below refuses any non-empty grid.
    const int64_t read_bytes = err == 0 ? static_cast<int64_t>(buffer.size()) : 0;
    // The count comes from the bytes actually received, because the file may have shrunk since its
    // size was taken.
    const std::wstring cut = ShortfallRefusal(*info, read_bytes / m_Width);  // cut while it was read
    if (!cut.empty()) {
        vlm::LogAdd(vlm::lmtError, cut);
        return spLayerINT32();
    }
    // The cells as read: a header beside them says what they are.
    const std::wstring header = RawHeaderRefusal(*this, *info, buffer.data());
    if (!header.empty()) {
        vlm::LogAdd(vlm::lmtError, header);
        return spLayerINT32();
    }

    // One row buffer, sized to the record's column count and reused for every row.
    std::vector<int32_t> row_values(static_cast<size_t>(cols));
    int64_t h = 0;
    // h counts rows from 0 within the buffer while row follows the layer's own range, so the first
    // layer row always takes bytes 0 to cols × m_Width − 1.
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd(); ++row, ++h) {
        DecodeRow(buffer.data() + h * cols * m_Width, cols, row_values.data());
        layer->PutRow(row, row_values.data());
    }
    return layer;
}

// data_type is ignored: the element width is fixed by the driver.
bool CIODrv_Raw::SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t /*data_type*/) {
    if (!layer) return false;
    // An empty path saves over the layer's own external name.
    const std::wstring target = path.empty() ? layer->get_LayerInfo().get_NameExternal() : path;
    // trunc empties an existing file before any row is written, so a save stopped part way leaves
    // only the rows already written.
    std::ofstream out(vlm::ToPath(target), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const int64_t cols = layer->get_ColEnd() - layer->get_ColBgn();
    std::vector<int32_t> row_values(static_cast<size_t>(cols));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(cols * m_Width));
    // The loop stops after the first failed write; FinishStream then decides the result.
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd() && out; ++row) {
        layer->GetRow(row, row_values.data());
        bytes.clear();
        // The exception leaves this method after the target has already been truncated.
        EncodeRow(row_values.data(), cols, bytes);  // a value that does not fit throws
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return FinishStream(out);
}

// Float cells are written as their 32-bit pattern, four bytes each with the least significant
// first, whatever m_Width is; data_type is ignored here as well.
bool CIODrv_Raw::SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t /*data_type*/) {
    if (!layer) return false;
    const std::wstring target = path.empty() ? layer->get_LayerInfo().get_NameExternal() : path;
    std::ofstream out(vlm::ToPath(target), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const int64_t cols = layer->get_ColEnd() - layer->get_ColBgn();
    std::vector<float> row_values(static_cast<size_t>(cols));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(cols * 4));
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd() && out; ++row) {
        layer->GetRow(row, row_values.data());
        bytes.clear();
        for (float v : row_values) {
            uint32_t bits = 0;
            // memcpy moves the float's bits into an integer without converting its value: 1.0f
            // becomes 0x3F800000.
            std::memcpy(&bits, &v, sizeof bits);
            PutLE(bytes, bits, 4);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return FinishStream(out);
}

spLayerInfoINT32 CIODrv_Raw08BIT::NewLayerInfoINT32() {
    // Starts from the base driver's default record and changes only these two values.
    spLayerInfoINT32 info = CIODrv_BuiltIn::NewLayerInfoINT32();
    info->set_NoDataValue(127);
    info->set_BackgroundValue(99);
    return info;
}

void CIODrv_Raw08BIT::EncodeRow(const int32_t* values, int64_t count, std::string& out) const {
    // numeric_cast throws for values outside −128 to 127. The cast to uint8_t then gives the
    // two's-complement byte, so −1 is written as 0xFF.
    for (int64_t i = 0; i < count; ++i)
        PutLE(out, static_cast<uint8_t>(boost::numeric_cast<int8_t>(values[i])), 1);
}

void CIODrv_Raw08BIT::DecodeRow(const char* bytes, int64_t count, int32_t* values) const {
    // GetLE yields 0 to 255, and the int8_t cast sign-extends it: 0xFF reads back as −1, 0x7F as
    // 127.
    for (int64_t i = 0; i < count; ++i) values[i] = static_cast<int8_t>(GetLE(bytes + i, 1));
}

void CIODrv_Raw16BIT::EncodeRow(const int32_t* values, int64_t count, std::string& out) const {
    // Values must lie in −32768 to 32767; −2 is written as the bytes 0xFE 0xFF.
    for (int64_t i = 0; i < count; ++i)
        PutLE(out, static_cast<uint16_t>(boost::numeric_cast<int16_t>(values[i])), 2);
}

void CIODrv_Raw16BIT::DecodeRow(const char* bytes, int64_t count, int32_t* values) const {
    // Element i starts at byte 2 × i, and the int16_t cast restores the sign, so 0xFE 0xFF reads
    // back as −2.
    for (int64_t i = 0; i < count; ++i) values[i] = static_cast<int16_t>(GetLE(bytes + 2 * i, 2));
}

void CIODrv_Raw32BIT::EncodeRow(const int32_t* values, int64_t count, std::string& out) const {
    // Every int32_t fits in four bytes, so there is no range check and nothing throws; −1 becomes
    // four 0xFF bytes.
    for (int64_t i = 0; i < count; ++i) PutLE(out, static_cast<uint32_t>(values[i]), 4);
}

void CIODrv_Raw32BIT::DecodeRow(const char* bytes, int64_t count, int32_t* values) const {
    // The cast turns the assembled pattern back into its two's-complement value: 0xFFFFFFFF reads
    // as −1.
    for (int64_t i = 0; i < count; ++i) values[i] = static_cast<int32_t>(GetLE(bytes + 4 * i, 4));
}

}  // namespace vlm_io
