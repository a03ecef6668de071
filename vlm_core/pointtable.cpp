#include "pointtable.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "inputfile.h"
#include "publish.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

namespace {

const char* const kSignature = "VPL_TABLE";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Reader of "[id : row : column]" entries over the joined data text.
class EntryParser {
public:
    explicit EntryParser(const std::string& text) : m_Text(text) {}

    // Appends every entry to points; false when the text is not a clean sequence of entries.
    bool Parse(std::vector<PointRecord>& points) {
        SkipSpace();
        while (m_Pos < m_Text.size()) {
            PointRecord p;
            if (!Expect('[') || !Integer(p.m_ID) || !Expect(':') || !Integer(p.m_Row) || !Expect(':') ||
                !Integer(p.m_Col) || !Expect(']'))
                return false;
            points.push_back(p);
            SkipSpace();
        }
        return true;
    }

private:
    void SkipSpace() {
        while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos])) ++m_Pos;
    }
    bool Expect(char c) {
        SkipSpace();
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != c) return false;
        ++m_Pos;
        return true;
    }
    bool Integer(int32_t& value) {
        SkipSpace();
        bool negative = false;
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == '+' || m_Text[m_Pos] == '-')) {
            negative = m_Text[m_Pos] == '-';
            ++m_Pos;
        }
        size_t digits = 0;
        int64_t magnitude = 0;
        const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
        while (m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9') {
            magnitude = magnitude * 10 + (m_Text[m_Pos] - '0');
            if (magnitude > limit) return false;
            ++m_Pos;
            ++digits;
        }
        if (digits == 0) return false;
        value = static_cast<int32_t>(negative ? -magnitude : magnitude);
        return true;
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
};

void RemoveDuplicates(std::vector<PointRecord>& points) {
    std::vector<PointRecord> kept;
    std::set<int32_t> ids;
    for (const PointRecord& p : points)
        if (ids.insert(p.m_ID).second) kept.push_back(p);
    std::vector<PointRecord> result;
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const PointRecord& p : kept)
        if (cells.insert({p.m_Row, p.m_Col}).second) result.push_back(p);
    points.swap(result);
}

}  // namespace

int32_t CPointTable::Load(const std::wstring& path) {
    // Read whole and within a bound: a named pipe, a device or an endless file
    // is refused before it can hold the load up.
    std::string bytes;
    std::wstring reason;
    const InputRead read = ReadInputFile(path, kMaxTextFileBytes, bytes, reason);
    if (read != InputRead::Ok) {
        // One line naming the file: the reason a special file is refused, or that it cannot be opened.
        if (read == InputRead::Refused)
            LogAdd(lmtError, FileNotReadText(path, reason));
        else
            LogAdd(lmtError, L"Point table file cannot be opened for loading: " + EscapeControls(path));
        return vlmFailure;
    }
    SkipUtf8Bom(bytes);
    bool signature_seen = false;
    std::string data;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string text = Trim(bytes.substr(start, end - start));
        start = end + 1;
        if (text.empty() || text[0] == '#') continue;
        if (!signature_seen) {
            if (text.compare(0, 9, kSignature) != 0) {
                LogAdd(lmtError, L"Table files require signature: " + EscapeControls(path));
                return vlmFailure;
            }
            signature_seen = true;
            continue;
        }
        data += text;
    }
    if (data.empty()) return vlmFailure;

    if (!EntryParser(data).Parse(m_Points)) {
        m_Points.clear();
        return vlmFailure;
    }
    RemoveDuplicates(m_Points);
    return vlmSuccess;
}

int32_t CPointTable::Save(const std::wstring& path) {
    std::ostringstream out;
    out << kSignature << '\n'
        << "# contains point coordinates of the following form: [id : row : column] or [id:row:column]\n"
        << "# id values must be unique integer values, duplicates will be ignored,\n"
        << "# row and column values must be integer values within the ranges specific to the target dataset,\n"
        << "# out of range and duplicate coordinates will be ignored\n"
        << '\n';
    size_t n = 0;
    for (const PointRecord& p : m_Points) {
        out << '[' << p.m_ID << " : " << p.m_Row << " : " << p.m_Col << ']';
        if (++n % 7 == 0) out << '\n';
    }
    // Whole or not at all, and never through another user's link.
    std::wstring error;
    if (!SaveFileBytes(ToPath(path), out.str(), error)) {
        // Which file, and why: a full disk, a pipe at the name, another user's link.
        LogAdd(lmtError, wfmt(L"Point table file cannot be saved: %s", path));
        LogAdd(lmtError, error);
        return vlmFailure;
    }
    return vlmSuccess;
}

PointRecord CPointTable::get_Point(int32_t idx) const {
    // A caller error, stopped in every build before the list is read.
    if (!(idx >= 0)) throw std::out_of_range("idx >= 0");
    if (!(idx < static_cast<int>(m_Points.size()))) throw std::out_of_range("idx < static_cast<int>(m_Points.size())");
    return m_Points[static_cast<size_t>(idx)];
}

std::shared_ptr<IPointTable> CreatePointTable() { return std::make_shared<CPointTable>(); }

}  // namespace vlm
