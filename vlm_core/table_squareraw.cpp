#include "table_squareraw.h"

#include <cassert>
#include <charconv>
#include <string>

#include "messagelist.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The rest of a class list line: the keyword (any case), "(" and ")" removed,
// every "," turned into a blank.
std::wstring StripListLine(const std::wstring& line, const std::wstring& keyword) {
    std::wstring rest;
    rest.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (i + keyword.size() <= line.size() && tabletext::EqualsNoCase(line.substr(i, keyword.size()), keyword)) {
            i += keyword.size();
            continue;
        }
        const wchar_t c = line[i++];
        if (c == L'(' || c == L')') continue;
        rest.push_back(c == L',' ? L' ' : c);
    }
    return rest;
}

void SkipSpace(const std::wstring& text, size_t& pos) {
    while (pos < text.size() && tabletext::IsSpace(text[pos])) ++pos;
}

// An optional sign and digits, white space skipped before; false (pos
// unchanged) when no integer starts there or it does not fit in 32 bits.
bool ReadInt32(const std::wstring& text, size_t& pos, int32_t& value) {
    size_t p = pos;
    SkipSpace(text, p);
    bool negative = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) {
        negative = text[p] == L'-';
        ++p;
    }
    if (p >= text.size() || !IsDigit(text[p])) return false;
    int64_t v = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        v = v * 10 + (text[p] - L'0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int32_t>(v);
    pos = p;
    return true;
}

// A real number at pos (no white space skipped): an optional sign, digits
// with an optional fraction (the number may begin or end with the decimal
// point), an optional exponent. False (pos unchanged) when none starts there.
bool ReadReal(const std::wstring& text, size_t& pos, double& value) {
    size_t p = pos;
    std::string ascii;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) {
        if (text[p] == L'-') ascii.push_back('-');
        ++p;
    }
    size_t digits = 0;
    while (p < text.size() && IsDigit(text[p])) {
        ascii.push_back(static_cast<char>(text[p++]));
        ++digits;
    }
    if (p < text.size() && text[p] == L'.') {
        ascii.push_back('.');
        ++p;
        while (p < text.size() && IsDigit(text[p])) {
            ascii.push_back(static_cast<char>(text[p++]));
            ++digits;
        }
    }
    if (digits == 0) return false;
    // The exponent counts only when it is complete.
    if (p < text.size() && (text[p] == L'e' || text[p] == L'E')) {
        size_t q = p + 1;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == L'+' || text[q] == L'-')) exponent.push_back(static_cast<char>(text[q++]));
        if (q < text.size() && IsDigit(text[q])) {
            while (q < text.size() && IsDigit(text[q])) exponent.push_back(static_cast<char>(text[q++]));
            ascii += exponent;
            p = q;
        }
    }
    double v = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // A number out of the range of a double ends the row like any other bad item.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) return false;
    value = v;
    pos = p;
    return true;
}

}  // namespace

CTable_SquareRaw::CTable_SquareRaw(const ITable_ClassDescriptors& class_descriptors)
    : m_Descriptors(class_descriptors.get_SortedDescriptors()) {}

void CTable_SquareRaw::AddClassListLiteral(const std::wstring& line) {
    if (!m_ListIndices.empty()) return;
    const std::wstring rest = StripListLine(line, CLASS_LIST_LITERAL);
    std::vector<std::wstring> words;
    size_t pos = 0;
    while (true) {
        SkipSpace(rest, pos);
        if (pos >= rest.size()) break;
        const size_t start = pos;
        while (pos < rest.size() && !tabletext::IsSpace(rest[pos])) ++pos;
        words.push_back(rest.substr(start, pos - start));
    }
    if (words.empty()) return;
    std::vector<int32_t> indices;
    for (const auto& word : words) {
        int32_t idx = 0;
        for (const auto& d : m_Descriptors) {
            if (d->get_Name() == word) {
                idx = d->get_Idx();
                break;
            }
        }
        indices.push_back(idx);
    }
    m_ListNames = std::move(words);
    m_ListIndices = std::move(indices);
    m_ListIsLiteral = true;
}

void CTable_SquareRaw::AddClassListNumeric(const std::wstring& line) {
    if (!m_ListIndices.empty()) return;
    const std::wstring rest = StripListLine(line, CLASS_LIST_NUMERIC);
    std::vector<int32_t> values;
    size_t pos = 0;
    int32_t v = 0;
    while (ReadInt32(rest, pos, v)) values.push_back(v);
    if (values.empty()) return;
    std::vector<int32_t> indices;
    for (int32_t value : values) {
        int32_t idx = 0;
        for (const auto& d : m_Descriptors) {
            if (d->get_ID() == value) {
                idx = d->get_Idx();
                break;
            }
        }
        indices.push_back(idx);
    }
    m_ListValues = std::move(values);
    m_ListIndices = std::move(indices);
    m_ListIsLiteral = false;
}

void CTable_SquareRaw::AddDataRow(const std::wstring& line) {
    std::vector<double> row;
    size_t pos = 0;
    SkipSpace(line, pos);
    double v = 0.0;
    if (ReadReal(line, pos, v)) {
        row.push_back(v);
        while (true) {
            size_t p = pos;
            SkipSpace(line, p);
            if (p >= line.size() || line[p] != L',') break;
            ++p;
            SkipSpace(line, p);
            if (!ReadReal(line, p, v)) break;
            row.push_back(v);
            pos = p;
        }
    }
    m_DataRows.push_back(std::move(row));
}

bool CTable_SquareRaw::Validate() {
    MessageList messages;
    const size_t n = m_ListIndices.size();

    const bool no_list = n == 0;
    AddMessage(messages, lmtError, GetMessageText(12), no_list);

    const bool row_count_differs = m_DataRows.size() != n;
    AddMessage(messages, lmtError, GetMessageText(13), row_count_differs);

    bool some_row_differs = false;
    for (const auto& row : m_DataRows)
        if (row.size() != n) some_row_differs = true;
    AddMessage(messages, lmtError, GetMessageText(14), some_row_differs);

    size_t unmatched = 0;
    std::wstring unmatched_text;
    bool duplicate = false;
    m_Positions.clear();
    for (size_t p = 0; p < n; ++p) {
        const int32_t idx = m_ListIndices[p];
        if (idx == 0) {
            if (unmatched != 0) unmatched_text += L", ";
            unmatched_text += m_ListIsLiteral ? m_ListNames[p] : std::to_wstring(m_ListValues[p]);
            ++unmatched;
            continue;
        }
        if (duplicate || m_Positions.count(idx) != 0) {
            duplicate = true;
            AddMessage(messages, lmtError, GetMessageText(18), true);
            continue;
        }
        m_Positions[idx] = static_cast<int32_t>(p);
    }

    // A list that names the background alone names none of the classes the
    // run analyses: whether a map's background happens to carry a name of
    // the list must not decide whether the table is taken.
    bool class_named = false;
    for (const auto& d : m_Descriptors)
        class_named = class_named || (m_Positions.count(d->get_Idx()) != 0 && !d->is_Background() &&
                                      !d->is_LayerBackground());
    const bool no_match = duplicate || unmatched == n || !class_named;
    AddMessage(messages, lmtError, GetMessageText(15), no_match);
    // The unmatched entries are file text: they fill the placeholder, never the format.
    AddMessage(messages, lmtMessage, wfmt(GetMessageText(16), unmatched_text), !no_match && unmatched > 0);

    m_Valid = !(no_list || row_count_differs || some_row_differs || no_match);
    if (!m_Valid) FlushMessages(messages);
    return m_Valid;
}

double CTable_SquareRaw::LookUp(int32_t row_idx, int32_t col_idx, double current_value) const {
    assert(row_idx > 0 && col_idx > 0 && "class indices must be positive");
    if (!m_Valid) return current_value;
    const auto r = m_Positions.find(row_idx);
    const auto c = m_Positions.find(col_idx);
    if (r == m_Positions.end() || c == m_Positions.end()) return current_value;
    const auto& row = m_DataRows[static_cast<size_t>(r->second)];
    const size_t col = static_cast<size_t>(c->second);
    return col < row.size() ? row[col] : current_value;
}

}  // namespace vlm
