#include "iodrv_ascii.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

#include "vlm_core/inputfile.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/result_text.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace vlm_io {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads white-space separated integers; stops at the first token that does
// not start with an integer, at a value outside 32 bits, or at the end. A token
// such as 12abc yields 12 and then stops the reading. |stopped_at| receives
// the token the reading stopped at (empty at the end of the text).
std::vector<int32_t> ParseValues(const std::string& text, std::string& stopped_at) {
    std::vector<int32_t> values;
    size_t pos = 0;
    const size_t n = text.size();
    stopped_at.clear();
    const auto stop_at = [&](size_t token) {
        size_t end = token;
        while (end < n && !IsBlank(text[end]) && end - token < 24) ++end;
        stopped_at = text.substr(token, end - token);
    };
    for (;;) {
        while (pos < n && IsBlank(text[pos])) ++pos;
        if (pos >= n) break;
        const size_t token = pos;
        bool negative = false;
        if (text[pos] == '+' || text[pos] == '-') {
            negative = text[pos] == '-';
            ++pos;
        }
        const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
        int64_t magnitude = 0;
        size_t digits = 0;
        bool overflow = false;
        while (pos < n && text[pos] >= '0' && text[pos] <= '9') {
            if (!overflow) {
                magnitude = magnitude * 10 + (text[pos] - '0');
                overflow = magnitude > limit;
            }
            ++pos;
            ++digits;
        }
        if (digits == 0 || overflow) {
            stop_at(token);
            break;
        }
        values.push_back(static_cast<int32_t>(negative ? -magnitude : magnitude));
        if (pos < n && !IsBlank(text[pos])) {
            stop_at(token);
            break;
        }
    }
    return values;
}

// The file's values as the load reads them; false when the file cannot be read.
bool ReadValues(const std::wstring& path, std::vector<int32_t>& values, std::string& stopped_at,
                vlm::InputRead& read, std::wstring& reason) {
    std::string text;
    read = vlm::ReadInputFile(path, UINT64_MAX, text, reason);
    if (read != vlm::InputRead::Ok) return false;
    // A UTF-8 byte-order mark, as some editors write, starts no value.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    values = ParseValues(text, stopped_at);
    return true;
}

// The refusal of |found| values for the record's grid; empty when they are its cells.
std::wstring CountRefusal(const vlm_io::LayerInfoINT32& info, int64_t found, const std::string& stopped_at) {
    const int64_t rows = info.get_RowCount();
    const int64_t cols = info.get_ColCount();
    const int64_t expected = rows * cols;
    if (found == expected) return std::wstring();
    // A text that is no value says why the reading ended early only.
    const std::wstring stop = found < expected ? vlm::FromUtf8Name(stopped_at) : std::wstring();
    return vlm::wfmt(L"Size mismatch, expecting %d elements, found %d.", expected, found) +
           CIODrv_BuiltIn::GridShortfallText(info.get_NameExternal(), rows, cols, found < expected, stop);
}

}  // namespace

CIODrv_ASCII::CIODrv_ASCII() { dbg_Checkpoint(201); }

bool CIODrv_ASCII::CanLoadDataType(int32_t data_type) const {
    dbg_Checkpoint(203);
    return CIODrv_BuiltIn::CanLoadDataType(data_type);
}

spLayerInfoINT32 CIODrv_ASCII::PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) {
    dbg_Checkpoint(204);
    return CIODrv_BuiltIn::PickInputFile(ui, info);
}

void CIODrv_ASCII::OnInvalidPick(const std::shared_ptr<vlm::IUI>& ui) {
    if (ui) ui->ShowMessage(L"Layer attributes are not valid, see log window for more info. ", L"ERROR", 0);
}

spLayerINT32 CIODrv_ASCII::LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) {
    dbg_Checkpoint(201);
    if (!CheckRecordForLoad(info)) return spLayerINT32();
    const std::wstring path = info->get_NameExternal();
    // The whole file, once it is known to be a regular file: a named pipe or
    // a device is refused before anything is read.
    std::vector<int32_t> values;
    std::string stopped_at;
    vlm::InputRead read = vlm::InputRead::Ok;
    std::wstring reason;
    if (!ReadValues(path, values, stopped_at, read, reason)) {
        // A special file or a folder is told by its reason alone, which names the file.
        std::error_code ec;
        if (read == vlm::InputRead::Refused || std::filesystem::is_directory(vlm::ToPath(path), ec))
            vlm::LogAdd(vlm::lmtError, vlm::FileNotReadText(path, reason));
        else
            vlm::LogAdd(vlm::lmtError, L"Cannot open file: " + vlm::EscapeControls(path));
        return spLayerINT32();
    }
    const std::wstring refusal = CountRefusal(*info, static_cast<int64_t>(values.size()), stopped_at);
    if (!refusal.empty()) {
        vlm::LogAdd(vlm::lmtError, refusal);
        return spLayerINT32();
    }
    const int64_t cols = info->get_ColCount();

    spLayerINT32 layer = MakeLayer(info, session);
    if (!layer) {
        vlm::LogAdd(vlm::lmtError, L"Cannot allocate memory for the input dataset.");
        return spLayerINT32();
    }
    int64_t h = 0;
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd(); ++row, ++h)
        layer->PutRow(row, values.data() + h * cols);
    return layer;
}

std::wstring CIODrv_ASCII::ContentRefusal(const LayerInfoINT32& info) const {
    std::vector<int32_t> values;
    std::string stopped_at;
    vlm::InputRead read = vlm::InputRead::Ok;
    std::wstring reason;
    // A file that cannot be read is said by the file checks.
    if (!ReadValues(info.get_NameExternal(), values, stopped_at, read, reason)) return std::wstring();
    return CountRefusal(info, static_cast<int64_t>(values.size()), stopped_at);
}

bool CIODrv_ASCII::SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t data_type) {
    dbg_Checkpoint(201);
    if (!layer) return false;
    const std::wstring target = path.empty() ? layer->get_LayerInfo().get_NameExternal() : path;
    std::ofstream out(vlm::ToPath(target), std::ios::out | std::ios::trunc);
    if (!out) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create file: " + target);
        return false;
    }
    std::vector<int32_t> row_values(static_cast<size_t>(layer->get_ColEnd() - layer->get_ColBgn()));
    std::vector<char> text(row_values.size() * (vlm::kGeneralRoom + 1) + 1);
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd() && out; ++row) {
        layer->GetRow(row, row_values.data());
        char* p = text.data();
        for (int32_t v : row_values) {
            p = data_type == dtcFLT32 ? vlm::PutGeneral(p, static_cast<float>(v)) : std::to_chars(p, p + vlm::kGeneralRoom, v).ptr;
            *p++ = ' ';
        }
        *p++ = '\n';
        out.write(text.data(), p - text.data());
    }
    if (!FinishStream(out)) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create file: " + target);
        return false;
    }
    return true;
}

bool CIODrv_ASCII::SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t /*data_type*/) {
    dbg_Checkpoint(201);
    if (!layer) return false;
    const std::wstring target = path.empty() ? layer->get_LayerInfo().get_NameExternal() : path;
    std::ofstream out(vlm::ToPath(target), std::ios::out | std::ios::trunc);
    if (!out) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create file: " + target);
        return false;
    }
    std::vector<float> row_values(static_cast<size_t>(layer->get_ColEnd() - layer->get_ColBgn()));
    std::vector<char> text(row_values.size() * (vlm::kGeneralRoom + 1) + 1);
    for (int32_t row = layer->get_RowBgn(); row < layer->get_RowEnd() && out; ++row) {
        layer->GetRow(row, row_values.data());
        char* p = text.data();
        for (float v : row_values) {
            p = vlm::PutGeneral(p, v);
            *p++ = ' ';
        }
        *p++ = '\n';
        out.write(text.data(), p - text.data());
    }
    if (!FinishStream(out)) {
        vlm::LogAdd(vlm::lmtError, L"Cannot create file: " + target);
        return false;
    }
    return true;
}

}  // namespace vlm_io
