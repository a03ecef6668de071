#include "grd_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fdchores.h"
#include "inputfile.h"
#include "census.h"
#include "decimaltext.h"
#include "layer_info.h"
#include "layer_nodata.h"
#include "pathwalk.h"
#include "publish.h"
#include "raster_io/input_palette.h"
#include "raster_io/iodrv.h"
#include "session.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool IsX(const std::wstring& field) { return field == L"x" || field == L"X"; }

// Why a field is no decimal 32-bit integer with an optional sign; empty when it is one.
std::wstring Int32Problem(const std::wstring& field, int32_t& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < field.size() && (field[pos] == L'+' || field[pos] == L'-')) {
        negative = field[pos] == L'-';
        ++pos;
    }
    if (pos >= field.size()) return L"is not a whole number";
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    bool beyond = false;
    for (; pos < field.size(); ++pos) {
        if (field[pos] < L'0' || field[pos] > L'9') return L"is not a whole number";
        if (!beyond) magnitude = magnitude * 10 + (field[pos] - L'0');
        beyond = beyond || magnitude > limit;
    }
    if (beyond) return L"lies outside the 32-bit integer range";
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return std::wstring();
}

// A whole field as a decimal real: sign, fraction, exponent; nan and inf(inity) too.
bool ToDouble(const std::wstring& field, double& value) {
    if (field.empty()) return false;
    for (wchar_t c : field)
        if (c == L'x' || c == L'X' || c == L'p' || c == L'P' || c == L'(') return false;  // no hexadecimal forms
    const wchar_t* begin = field.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(begin, &end);
    if (end == begin || *end != L'\0') return false;
    value = v;
    return true;
}

// A cell size is a finite positive number whose cell area is finite too.
std::wstring CellSizeProblem(const std::wstring& field, double& value) {
    if (!ToDouble(field, value)) return L"is not a number";
    if (!(value > 0.0) || !std::isfinite(value)) return L"is not a positive finite number";
    if (!std::isfinite(value * value)) return L"gives a cell area that is not a finite number";
    return std::wstring();
}

// A whole number no 32-bit integer holds: a band's own no-data value of that
// kind (UInt32 and real bands declare such values), kept as written.
bool IsWideNumber(const std::wstring& field) {
    double v = 0.0;
    if (!ToDouble(field, v) || !std::isfinite(v) || v != std::trunc(v)) return false;
    return v < -2147483648.0 || v > 2147483647.0;
}

// -2147483648, GDAL's usual no-data value of Int32 bands: a layer keeps the
// absolute values of its no-data field, and this one has none, so it is taken
// only as the band's own (as "x" takes it).
bool IsInt32Minimum(const std::wstring& field) {
    int32_t v = 0;
    return Int32Problem(field, v).empty() && v == INT32_MIN;
}

std::vector<std::wstring> Split(const std::wstring& line, bool split_at_blanks) {
    std::vector<std::wstring> fields;
    if (split_at_blanks) {
        std::wstring current;
        bool any = false;
        for (wchar_t c : line) {
            if (c == L',' || c == L' ' || c == L'\t') {
                if (any) fields.push_back(current);
                current.clear();
                any = false;
            } else {
                current.push_back(c);
                any = true;
            }
        }
        if (any) fields.push_back(current);
        return fields;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(L',', start);
        if (comma == std::wstring::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return fields;
}

// Older files wrote type codes as "IDF_GDAL_<format>": the "GDAL_" is dropped
// from the type-code field only, never from the path.
std::wstring DropLegacyTypePrefix(const std::wstring& line) {
    const size_t comma = line.rfind(L',');
    if (comma == std::wstring::npos) return line;
    size_t pos = comma + 1;
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (line.compare(pos, 9, L"IDF_GDAL_") != 0) return line;
    std::wstring result = line;
    result.erase(pos + 4, 5);
    return result;
}

// The type codes a batch line may end with, as the session's drivers name them.
std::vector<std::wstring> TypeCodes() {
    std::vector<std::wstring> codes;
    std::shared_ptr<ISession> session = get_Session();
    auto palette = session && session->get_IOServices() ? session->get_IOServices()->get_InputPaletteINT32() : nullptr;
    for (int32_t i = palette ? palette->get_IdxBegin() : 0; palette && i < palette->get_Count(); ++i) {
        auto item = palette->get_Item(i);
        if (item && item->m_Driver) codes.push_back(item->m_Driver->get_IDF());
    }
    return codes;
}

std::wstring TypeCodeList() {
    std::wstring list;
    for (const std::wstring& code : TypeCodes()) list += (list.empty() ? L"" : L", ") + code;
    return list;
}

// The registered type code that differs from |code| in letter case only, or empty.
std::wstring TypeCodeInOtherCase(const std::wstring& code) {
    const auto upper = [](std::wstring text) {
        for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
        return text;
    };
    for (const std::wstring& known : TypeCodes())
        if (known != code && upper(known) == upper(code)) return known;
    return std::wstring();
}

// A map that states its own cell size, rows and columns is read with its
// own: a batch line that states others for it is told so, not followed.
void WarnOfNumbersTheFileStates(const CBatchEntry& entry, const ILayer_INFO<int32_t>& info, int32_t line_no) {
    std::wstring differ;
    const auto note = [&](const wchar_t* name, const std::wstring& given, const std::wstring& file) {
        differ += wfmt(L"%s%s %s (the file: %s)", differ.empty() ? L"" : L", ", name, given, file);
    };
    const uint32_t x = entry.get_XFields();
    // Only where the file gave its own: a map without a geotransform keeps the line's cell size.
    if (!(x & bxCellSize) && info.get_CellSize() != entry.get_CellSize())
        note(L"cell size", ExactDecimalText(entry.get_CellSize(), 0), ExactDecimalText(info.get_CellSize(), 0));
    if (!(x & bxRows) && info.get_RowCount() != entry.get_RowCount())
        note(L"rows", wfmt(L"%d", entry.get_RowCount()), wfmt(L"%d", info.get_RowCount()));
    if (!(x & bxCols) && info.get_ColCount() != entry.get_ColCount())
        note(L"columns", wfmt(L"%d", entry.get_ColCount()), wfmt(L"%d", info.get_ColCount()));
    if (differ.empty()) return;
    LogAdd(lmtWarning, wfmt(L"Line %d of the batch file states %s for the map %s, which states its own: the file's are "
                            L"used. Write x in those fields to take the file's.",
                            line_no, differ, EscapeControls(info.get_NameExternal())));
}

// A line with too many fields whose last ones make a whole batch line: the
// path held commas, which split it. Said as such, since no spelling of the
// line could list that file.
std::wstring PathCommaProblem(const std::vector<std::wstring>& fields, const std::vector<std::wstring>& raw) {
    for (size_t tail = 8; tail >= 6; --tail) {
        if (fields.size() <= tail) continue;
        const size_t path_fields = fields.size() - tail + 1;
        std::wstring rest = L"p";
        for (size_t i = path_fields; i < fields.size(); ++i) rest += L"," + fields[i];
        if (!CBatchEntry(rest).get_Parsed()) continue;
        std::wstring path = raw.front();
        for (size_t i = 1; i < path_fields; ++i) path += L"," + raw[i];
        path = Trim(path);
        return wfmt(L"the line has %d fields, where a batch line has 6, 7 or 8: the path \"%s\" contains a comma, "
                    L"which ends a field in a batch line; a batch file cannot list a file whose path holds a comma, "
                    L"so rename the file or its folder",
                    static_cast<int>(fields.size()), path);
    }
    return std::wstring();
}

}  // namespace

void SetFieldsGivenAsX(ILayer_INFO<int32_t>& info, uint32_t fields) {
    if (fields & bxCellSize) info.set_CellSize(0.0);
    if (fields & bxRows) info.set_RowCount(0);
    if (fields & bxCols) info.set_ColCount(0);
    if (fields & bxNoData) info.set_NoDataValue(0);
}

CBatchEntry::CBatchEntry(const std::wstring& line, bool split_at_blanks) {
    std::vector<std::wstring> fields = Split(line, split_at_blanks);
    const size_t count = fields.size();
    for (size_t i = 0; i < count; ++i) {
        fields[i] = Trim(fields[i]);
        if (fields[i].empty()) {
            m_Problem = wfmt(L"field %d is empty", static_cast<int>(i + 1));
            return;
        }
    }
    if (count < 6 || count > 8) {
        m_Problem = PathCommaProblem(fields, Split(line, split_at_blanks));
        if (m_Problem.empty())
            m_Problem = wfmt(L"the line has %d %s, where a batch line has 6, 7 or 8", static_cast<int>(count),
                             count == 1 ? L"field" : L"fields");
        return;
    }
    m_FieldCount = static_cast<int32_t>(count);
    m_Path = fields.front();
    m_TypeCode = fields.back();

    // Each check names the field (its number in this line) and why it is not
    // taken; the fields are read in the order cell size, rows, columns,
    // background, no-data, band.
    const auto refused = [&](size_t index, const wchar_t* name, const std::wstring& reason) {
        if (reason.empty()) return false;
        m_Problem = wfmt(L"field %d (%s) holds \"%s\", which %s", static_cast<int>(index + 1), name, fields[index],
                         reason);
        return true;
    };
    if (IsX(fields[1])) m_XFields |= bxCellSize;
    else if (refused(1, L"cell size", CellSizeProblem(fields[1], m_CellSize))) return;
    if (IsX(fields[3])) m_XFields |= bxRows;
    else if (refused(3, L"rows", Int32Problem(fields[3], m_RowCount))) return;
    if (IsX(fields[4])) m_XFields |= bxCols;
    else if (refused(4, L"columns", Int32Problem(fields[4], m_ColCount))) return;
    int32_t background_given = 0;
    std::wstring background = IsX(fields[2]) ? std::wstring(L"no file gives; the value must be written")
                                             : Int32Problem(fields[2], background_given);
    if (background.empty()) background = BackgroundValueProblem(background_given);
    if (refused(2, L"background value", background)) return;
    m_Background = BackgroundValueKept(background_given);
    if (count == 8) {
        if (IsX(fields[6])) {
            m_XFields |= bxNoData;
        } else if (IsWideNumber(fields[6]) || IsInt32Minimum(fields[6])) {
            m_NoData = 0;
            m_WideNoData = fields[6];
        } else if (refused(6, L"no-data value", Int32Problem(fields[6], m_NoData))) {
            // Kept with its sign, as given: -1 where cells hold 1 is told from 1.
            return;
        }
        if (!IsX(fields[6])) m_NoDataField = fields[6];
    }
    if (count >= 7 && refused(5, L"band", Int32Problem(fields[5], m_Band))) {
        m_WideNoData.clear();
        return;
    }
    // Only the batch file's reader, which checks it against the band, takes such a line.
    if (!m_WideNoData.empty()) {
        refused(6, L"no-data value",
                IsInt32Minimum(m_WideNoData) ? L"has no absolute value in the 32-bit integer range"
                                             : L"lies outside the 32-bit integer range");
        return;
    }
    m_Parsed = true;
}

void CGrd_Batch::Add(spLayerInfo info) {
    m_Layers.push_back(info);
    NotifyModelChanged();
}

// An index outside the batch is a caller error. It is stopped here in every
// build (not only where assertions are compiled in), before any element is touched.
void CGrd_Batch::CheckIndex(int32_t layer_idx) const {
    if (!(layer_idx >= 0)) throw std::out_of_range("layer_idx >= 0");
    if (!(layer_idx < static_cast<int>(m_Layers.size())))
        throw std::out_of_range("layer_idx < static_cast<int>(m_Layers.size())");
}

void CGrd_Batch::Remove(int32_t layer_idx) {
    CheckIndex(layer_idx);
    m_Layers.erase(m_Layers.begin() + layer_idx);
    NotifyModelChanged();
}

void CGrd_Batch::Replace(int32_t layer_idx, spLayerInfo new_layer) {
    if (!new_layer) throw std::invalid_argument("new_layer");
    CheckIndex(layer_idx);
    m_Layers[static_cast<size_t>(layer_idx)] = new_layer;
    NotifyModelChanged();
}

IGrd_Batch::spLayerInfo CGrd_Batch::get_Layer(int32_t layer_idx) const {
    CheckIndex(layer_idx);
    return m_Layers[static_cast<size_t>(layer_idx)];
}

namespace {

// The reader splits lines at line feeds and fields at commas, trims blanks
// off both, and skips lines that open with "#": a path that meets any of
// these does not read back as written. One row per way of failing.
struct PathRule {
    bool (*fails)(const std::wstring& path);
    const wchar_t* reason;  // completes "... whose path "
};

const PathRule kPathRules[] = {
    {[](const std::wstring& p) { return p.find_first_of(L",\r\n") != std::wstring::npos; },
     L"contains a comma or a line break"},
    {[](const std::wstring& p) { return !p.empty() && p.front() == L'#'; }, L"begins with \"#\""},
    {[](const std::wstring& p) { return !p.empty() && (IsSpace(p.front()) || IsSpace(p.back())); },
     L"begins or ends with a blank"},
    {[](const std::wstring& p) { return p.empty(); }, L"is empty"},
};

}  // namespace

int32_t CGrd_Batch::Save(const std::wstring& path) {
    std::shared_ptr<ISession> session = get_Session();
    IBatchLiner* liner = session ? session->get_BatchLiner() : nullptr;
    if (!liner) {
        LogAdd(lmtError, L"Batch files cannot be written before a session is installed.");
        return vlmFailure;
    }
    // The format has no quoting: a layer whose path would not read back is
    // refused before the file is touched.
    bool refused = false;
    for (const spLayerInfo& info : m_Layers) {
        if (!info) continue;
        const std::wstring& layer_path = info->get_NameExternal();
        for (const PathRule& rule : kPathRules) {
            if (rule.fails(layer_path)) {
                LogAdd(lmtError,
                       wfmt(L"A batch file cannot hold a layer whose path %s: %s", rule.reason, layer_path));
                refused = true;
                break;
            }
        }
    }
    if (refused) return vlmFailure;

    // The lines go to a file in a private folder beside the target, which
    // replaces the target only once every line is written: a failed save
    // leaves the old batch file as it was. The name is walked once; a link on
    // it is followed only where nobody but the user or the folder's owner can
    // have put it (so the user's own link, dangling too, stays and leads to
    // its target), and after the walk nothing reaches the target by name.
    if (path.empty()) {
        LogAdd(lmtError, wfmt(L"Cannot create batch file: %s", path));
        return vlmFailure;
    }
    std::string lines;
    for (int32_t i = get_IdxBegin(); i < get_IdxEnd(); ++i) {
        const std::wstring line = liner->BatchLineFromLayerInfo(m_Layers[static_cast<size_t>(i)]);
        if (!line.empty()) lines += ToUtf8(line) + '\n';
    }
    CWalkedName walked;
    std::wstring error;
    if (!WalkName(ToPath(path), WalkFor::Save, walked, error)) {
        LogAdd(lmtError, wfmt(L"Cannot create batch file: %s: %s.", path, error));
        return vlmFailure;
    }
    // A file the user may not write is not replaced behind its back.
    struct stat earlier;
    if (walked.StatLeaf(earlier) && S_ISREG(earlier.st_mode) &&
        ::faccessat(walked.FolderFd(), walked.Leaf().c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        LogAdd(lmtError, wfmt(L"Cannot create batch file: %s: %s.", path, FromUtf8(std::strerror(EACCES))));
        return vlmFailure;
    }
    const bool saved = PublishFile(
        walked, PublishRule(),
        [&](int fd, const std::filesystem::path&, std::wstring& why) {
            const int err = WriteAll(fd, lines);
            if (err != 0) why = FromUtf8(std::strerror(err));
            return err == 0;
        },
        error);
    if (!saved) {
        // Which file, and why: a full disk, a pipe at the name, another user's link or file.
        LogAdd(lmtError, wfmt(L"Cannot write batch file: %s", path));
        LogAdd(lmtError, error);
        return vlmFailure;
    }
    return vlmSuccess;
}

int32_t CGrd_Batch::Load(const std::wstring& path, bool append) {
    std::vector<spLayerInfo> layers;
    int32_t unread = 0;
    if (ReadLayers(path, layers, unread) != vlmSuccess) return vlmFailure;
    if (append) {
        m_Layers.insert(m_Layers.end(), layers.begin(), layers.end());
        m_UnreadLines += unread;
    } else {
        m_Layers.swap(layers);
        m_UnreadLines = unread;
    }
    return vlmSuccess;
}

int32_t CGrd_Batch::LoadWhole(const std::wstring& path) {
    std::vector<spLayerInfo> layers;
    int32_t unread = 0;
    if (ReadLayers(path, layers, unread) != vlmSuccess || unread != 0 || layers.empty()) return vlmFailure;
    m_Layers.swap(layers);
    m_UnreadLines = 0;
    return vlmSuccess;
}

int32_t CGrd_Batch::ReadLayers(const std::wstring& path, std::vector<spLayerInfo>& layers, int32_t& unread) const {
    std::shared_ptr<ISession> session = get_Session();
    IBatchLiner* liner = session ? session->get_BatchLiner() : nullptr;
    if (!liner) {
        LogAdd(lmtError, L"Batch files cannot be read before a session is installed.");
        return vlmFailure;
    }
    // The whole file is read at once, within a bound: a named pipe, a device or
    // an endless file is refused, and the batch stays as it is.
    std::string bytes;
    std::wstring reason;
    const InputRead read = ReadInputFile(path, kMaxTextFileBytes, bytes, reason);
    if (read != InputRead::Ok) {
        LogAdd(lmtError, L"Selected batch file could not be opened for reading.");
        // Which file, and why: a batch file named on a command line may simply not be there.
        LogAdd(lmtError, FileNotReadText(path, reason));
        return vlmFailure;
    }
    SkipUtf8Bom(bytes);
    int32_t line_no = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        // Lines hold file names: undecodable bytes are kept, not reinterpreted.
        std::wstring line = Trim(FromUtf8Name(bytes.substr(start, end - start)));
        start = end + 1;
        ++line_no;
        if (line.empty() || line[0] == L'#') continue;
        line = DropLegacyTypePrefix(line);
        CBatchEntry entry(line);
        const auto cannot_read = [&](const std::wstring& problem) {
            LogAdd(lmtError, wfmt(L"Cannot read line %d of the batch file: %s: %s", line_no, EscapeControls(problem),
                                  EscapeControls(line)));
            ++unread;
        };
        // A no-data value beyond the 32-bit range, or -2147483648, is taken
        // when it is the band's own: the driver then gives the layer the
        // value the band declares, or the one no cell holds.
        const bool wide = !entry.get_Parsed() && !entry.get_WideNoData().empty();
        if (!entry.get_Parsed() && !wide) {
            cannot_read(entry.get_Problem());
            continue;
        }
        if (wide) entry.m_Parsed = true;
        // What the driver finds against the file of a layer it reads is the
        // consistency check's to say, once, before the run: the layer is
        // listed as the line gives it.
        LogLines found;
        spLayerInfo info;
        {
            const CLogCapture capture(found);
            info = liner->LayerInfoFromBatchLine(entry);
        }
        for (const auto& said : found)
            if (!info || said.first != lmtError) LogAdd(said.first, said.second);
        if (info && wide && info->get_NoDataValue() != std::numeric_limits<int32_t>::min()) {
            cannot_read(entry.get_Problem() + L" and is not the no-data value the band declares");
            continue;
        }
        // A code no driver has is said as such; a line whose last field is
        // no code at all has lost it, and is told what goes there.
        const std::wstring& code = entry.get_TypeCode();
        const std::wstring same_letters = info ? std::wstring() : TypeCodeInOtherCase(code);
        if (!same_letters.empty()) {
            cannot_read(wfmt(L"field %d (type code) holds \"%s\", which is the type code %s in other letters; "
                             L"type codes are written with their own letter case: %s",
                             entry.get_FieldCount(), code, same_letters, TypeCodeList()));
            continue;
        }
        if (!info && code.size() >= 4 && std::towupper(code[0]) == L'I' && std::towupper(code[1]) == L'D' &&
            std::towupper(code[2]) == L'F' && code[3] == L'_') {
            LogAdd(lmtError, L"Unsupported input grid type in line: " + EscapeControls(line));
            ++unread;
            continue;
        }
        if (!info) {
            cannot_read(wfmt(L"field %d (type code) holds \"%s\", which is no type code; the last field of a line "
                             L"names its data type: %s",
                             entry.get_FieldCount(), entry.get_TypeCode(), TypeCodeList()));
            continue;
        }
        // A band that declares its own no-data value gives it to the layer:
        // another value in field 7 would be dropped without a word.
        // Where the band's writer added a value of its own and no cell holds
        // either, the layer reads the same cells whichever it takes.
        std::wstring conflict =
            wide || entry.m_NoDataField.empty()
                ? std::wstring()
                : DeclaredNoDataConflict(entry.m_NoDataField, entry.get_NoData(), info->get_NoDataValue());
        if (!conflict.empty() && NothingIsNoDataEitherWay(*info, entry.get_NoData())) conflict.clear();
        // Field 7's positive value beside the band's negative twin names the
        // cells of the class as no-data, as it does beside a raw grid's header:
        // the layer keeps it, so these cells are not refused as a class lost.
        if (!wide && !entry.m_NoDataField.empty() && conflict.empty() && entry.get_NoData() > 0 &&
            info->get_NoDataValue() == -entry.get_NoData())
            info->set_NoDataValue(entry.get_NoData());
        if (!conflict.empty()) {
            cannot_read(L"field 7 (no-data value) " + conflict +
                        DeclaredNoDataAdvice(*info, entry.m_NoDataField, entry.get_NoData(),
                                             L"; write x there to take the band's own"));
            continue;
        }
        // Said here, where it is known that the user wrote the 0 (the check
        // sees a no-data value 0 that "x" gives alike).
        if (!wide && !entry.m_NoDataField.empty() && info->get_NoDataValue() == 0 && info->get_BackgroundValue() == 0) {
            cannot_read(L"field 7 (no-data value) holds \"" + entry.m_NoDataField +
                        L"\", the no-data value given, and the background value 0 of field 3 cannot share it");
            LogAdd(lmtError, BackgroundZeroAdvice());
            continue;
        }
        WarnOfNumbersTheFileStates(entry, *info, line_no);
        layers.push_back(info);
    }
    // Said apart from a file that cannot be read: nothing in it is wrong.
    if (layers.empty() && unread == 0)
        LogAdd(lmtError, wfmt(L"The batch file %s lists no layer: every line of it is blank or a comment.",
                              EscapeControls(path)));
    return vlmSuccess;
}

std::shared_ptr<IGrd_Batch> CreateGrdBatch() { return std::make_shared<CGrd_Batch>(); }

}  // namespace vlm
