/*
 * Holds the class descriptors of a layer and reads and writes their comma-separated file. The
 * factory sizes a table by the census index range, places one descriptor per census class at its
 * own index, and marks the class matching the background value as both background and layer
 * background. It may then overlay a file: ReadClassDescriptors takes the header and rows, and
 * ReadRow changes names and flags of descriptors found by class value. WriteClassDescriptors emits
 * the same four columns sorted by value, so a written file reads back. The tabletext helpers
 * split, trim and compare the lines for both directions.
 */
#include "table_classdescriptors.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cwctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "census.h"
#include "inputfile.h"
#include "layer_info.h"
#include "publish.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

// ---------------------------------------------------------------------------
// Text file lines

namespace tabletext {

// A fixed ASCII set, so trimming does not depend on the locale the way iswspace can.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// An all-blank text moves b up to e and gives an empty string.
std::wstring Trim(const std::wstring& text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// lines is cleared first, so a failed read leaves it empty. An empty path fails without setting
// refusal, and the caller then logs its own cannot-open line.
bool ReadTrimmedLines(const std::wstring& path, std::vector<std::wstring>& lines, std::wstring* refusal) {
    lines.clear();
    if (path.empty()) return false;
    std::string bytes;
    std::wstring reason;
    const InputRead read = ReadInputFile(path, kMaxTextFileBytes, bytes, reason);
    if (read != InputRead::Ok) {
        // Only a refusal fills refusal; other read failures leave it empty.
        if (read == InputRead::Refused && refusal) *refusal = FileNotReadText(path, reason);
        return false;
    }
    // The mark is dropped before conversion so the first line, normally the header, compares equal
    // to its words.
    SkipUtf8Bom(bytes);
    const std::wstring text = FromUtf8(bytes);
    size_t start = 0;
    // Example: "ID\r\n\n1" gives "ID", "" and "1"; Trim removes the carriage return. A final line
    // feed adds no empty line because the loop stops once start reaches the size.
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(Trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text, const wchar_t* what) {
    // Whole or not at all, and never through another user's link.
    std::wstring error;
    // An empty path skips the save; error then stays empty and only the first log line is written.
    if (!path.empty() && SaveFileBytes(ToPath(path), ToUtf8(text), error)) return true;
    // The user learns which file was not written and why (a full disk, a
    // pipe at the name, another user's link), not only that one was not.
    LogAdd(lmtError, wfmt(L"Cannot write %s: %s", what, path));
    if (!error.empty()) LogAdd(lmtError, error);
    return false;
}

namespace {
// Only A to Z are folded; every other character must match exactly.
wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
}  // namespace

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    // An empty prefix always matches; a prefix longer than the text never does.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tabletext

// ---------------------------------------------------------------------------
// Class descriptor

namespace {

class CClassDescriptor : public IClassDescriptor {
public:
    // m_LayerBackground starts false; only the table factory sets it.
    CClassDescriptor(int32_t class_value, int32_t class_idx, const std::wstring& name, bool background)
        : m_ID(class_value), m_Idx(class_idx), m_Name(name), m_Enabled(true), m_Background(background),
          m_LayerBackground(false) {}

    int32_t get_ID() const override { return m_ID; }
    int32_t get_Idx() const override { return m_Idx; }
    std::wstring get_Name() const override { return m_Name; }
    bool is_Enabled() const override { return m_Enabled; }
    bool is_Background() const override { return m_Background; }
    bool is_LayerBackground() const override { return m_LayerBackground; }
    void set_Name(const std::wstring& name) override { m_Name = name; }
    void set_Enabled(bool enabled) override { m_Enabled = enabled; }
    void set_Background(bool background) override { m_Background = background; }
    void set_LayerBackground(bool layer_background) override { m_LayerBackground = layer_background; }

private:
    // ID and index are const, so a descriptor keeps its identity; only its name and flags change.
    const int32_t m_ID;
    const int32_t m_Idx;
    std::wstring m_Name;
    bool m_Enabled;
    bool m_Background;
    bool m_LayerBackground;
};

}  // namespace

std::shared_ptr<IClassDescriptor> CreateClassDescriptor(int32_t class_value, int32_t class_idx,
                                                        const std::wstring& name, bool background) {
    return std::make_shared<CClassDescriptor>(class_value, class_idx, name, background);
}

// ---------------------------------------------------------------------------
// Class descriptor table

namespace {

const wchar_t* const kCannotOpen = L"Cannot open class descriptor file";
const wchar_t* const kInvalidHeader = L"Invalid class descriptors header";
const wchar_t* const kHeaderLine = L"ID, Name, Enabled, IsBackground";
const wchar_t* const kHeaderWords[4] = {L"ID", L"Name", L"Enabled", L"IsBackground"};

// Splits at ",", dropping the empty pieces (two adjacent commas, a leading or
// trailing comma); every field trimmed. A piece of blanks is a field.
std::vector<std::wstring> SplitFields(const std::wstring& line) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(L',', start);
        if (end == std::wstring::npos) end = line.size();
        if (end > start) fields.push_back(tabletext::Trim(line.substr(start, end - start)));
        start = end + 1;
    }
    return fields;
}

// An optional sign and decimal digits within the 32-bit signed range.
bool ParseClassValue(const std::wstring& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i >= text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = static_cast<int32_t>(v);
    return true;
}

class CTable_ClassDescriptors : public ITable_ClassDescriptors {
public:
    CTable_ClassDescriptors(int32_t idx_bgn, int32_t idx_end) : m_IdxBGN(idx_bgn), m_IdxEND(idx_end) {
        // The vector is indexed directly by census class index; slots below idx_bgn stay empty. A
        // negative idx_end gives an empty vector.
        m_ClassDescriptors.resize(static_cast<size_t>(std::max(idx_end, 0)));
    }

    void Place(const ClassDescriptorPtr& descriptor) {
        // The descriptor's index must lie in [0, idx_end): it is used without a check.
        m_ClassDescriptors[static_cast<size_t>(descriptor->get_Idx())] = descriptor;
    }

    ClassDescriptorPtr get_Descriptor(int32_t class_idx) const override { return get_DescriptorByIdx(class_idx); }

    ClassDescriptorPtr get_DescriptorByIdx(int32_t class_idx) const override {
        const int32_t idx = CensusAbs(class_idx);
        assert(idx >= m_IdxBGN && idx < m_IdxEND && "class index outside the descriptor table");
        // With asserts compiled out, an index outside the range yields an empty pointer instead of
        // a read past the vector.
        if (idx < m_IdxBGN || idx >= m_IdxEND) return ClassDescriptorPtr();
        return m_ClassDescriptors[static_cast<size_t>(idx)];
    }

    ClassDescriptorPtr get_DescriptorByID(int32_t class_value) const override {
        // A linear scan that returns the first descriptor whose value matches. The factory passes
        // the background value through the same CensusAbs before matching.
        const int32_t id = CensusAbs(class_value);
        for (int32_t i = m_IdxBGN; i < m_IdxEND; ++i) {
            const auto& d = m_ClassDescriptors[static_cast<size_t>(i)];
            if (d && d->get_ID() == id) return d;
        }
        return ClassDescriptorPtr();
    }

    int32_t get_IdxBegin() const override { return m_IdxBGN; }
    int32_t get_IdxEnd() const override { return m_IdxEND; }

    int32_t WriteClassDescriptors(const std::wstring& path) const override {
        // Rows go out in class-value order; true and false are written in full, and ReadRow reads
        // them by their first letter.
        const ClassDescriptorVector sorted = get_SortedDescriptors();
        // A name the file cannot carry is refused before the file is touched.
        for (const auto& d : sorted) {
            const std::wstring name = d->get_Name();
            if (name.find_first_of(L",\r\n") != std::wstring::npos) {
                LogAdd(lmtError,
                       wfmt(L"Class %d [%s]: a class name in a class descriptor file cannot contain a comma or a "
                            L"line break. The class descriptor file was not written.",
                            d->get_ID(), name));
                return vlmFailure;
            }
        }
        // The header matches kHeaderWords word for word, so the file passes the header check on
        // reading.
        std::wstring text = kHeaderLine;
        text += L"\n";
        for (const auto& d : sorted) {
            text += std::to_wstring(d->get_ID());
            text += L", ";
            text += d->get_Name();
            text += L", ";
            text += d->is_Enabled() ? L"true" : L"false";
            text += L", ";
            text += d->is_Background() ? L"true" : L"false";
            text += L"\n";
        }
        if (!tabletext::WriteTextFile(path, text, L"class descriptor file")) return vlmFailure;
        return vlmSuccess;
    }

    // The first line that is neither blank nor a # comment must be the header. After it no step
    // can fail: bad, repeated or unknown rows are logged and skipped. Rows applied earlier stay
    // applied. m_FilePath changes only when the read succeeds.
    int32_t ReadClassDescriptors(const std::wstring& path) override {
        assert(!path.empty() && "class descriptor file path must be given");
        std::vector<std::wstring> lines;
        std::wstring refusal;
        if (!tabletext::ReadTrimmedLines(path, lines, &refusal)) {
            // One line naming the file: why a special file is refused, or that it cannot be opened.
            LogAdd(lmtError, refusal.empty() ? std::wstring(kCannotOpen) + L": " + EscapeControls(path) : refusal);
            return vlmFailure;
        }
        bool header_seen = false;
        // Values of rows already seen. The first row for a value wins, and later ones are only
        // logged.
        std::set<int32_t> seen;
        for (const std::wstring& line : lines) {
            if (line.empty() || line[0] == L'#') continue;
            if (!header_seen) {
                const auto fields = SplitFields(line);
                bool ok = fields.size() == 4;
                // Exactly four fields, compared without ASCII case: "id,name,enabled,isbackground"
                // passes, while a fifth column fails.
                for (size_t k = 0; ok && k < 4; ++k) ok = tabletext::EqualsNoCase(fields[k], kHeaderWords[k]);
                if (!ok) {
                    LogAdd(lmtError, std::wstring(kInvalidHeader) + L": " + EscapeControls(path));
                    return vlmFailure;
                }
                header_seen = true;
                continue;
            }
            ReadRow(line, seen);
        }
        // A file of blanks and comments describes nothing: it is not taken
        // for a table that flags no class.
        if (!header_seen) {
            LogAdd(lmtError, std::wstring(kInvalidHeader) + L": " + EscapeControls(path));
            return vlmFailure;
        }
        m_FilePath = path;
        return vlmSuccess;
    }

    // Both reserved entries always report failure.
    int32_t ReservedA() override { return vlmFailure; }
    int32_t ReservedB() override { return vlmFailure; }

    std::wstring get_FilePath() const override { return m_FilePath; }
    void set_FilePath(const std::wstring& path) override { m_FilePath = path; }

    ClassDescriptorVector get_SortedDescriptors() const override {
        ClassDescriptorVector sorted;
        for (int32_t i = m_IdxBGN; i < m_IdxEND; ++i) {
            const auto& d = m_ClassDescriptors[static_cast<size_t>(i)];
            if (d) sorted.push_back(d);
        }
        // stable_sort keeps index order among equal values.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ClassDescriptorPtr& a, const ClassDescriptorPtr& b) { return a->get_ID() < b->get_ID(); });
        return sorted;
    }

    int32_t CountActiveClasses() const override {
        int32_t count = 0;
        for (int32_t i = m_IdxBGN; i < m_IdxEND; ++i) {
            const auto& d = m_ClassDescriptors[static_cast<size_t>(i)];
            // A class counts only when enabled and not background, so a disabled class is left out
            // even if it is not background.
            if (d && d->is_Enabled() && !d->is_Background()) ++count;
        }
        return count;
    }

    std::vector<int32_t> get_BackgroundIndices() const override {
        std::vector<int32_t> indices;
        for (int32_t i = m_IdxBGN; i < m_IdxEND; ++i) {
            const auto& d = m_ClassDescriptors[static_cast<size_t>(i)];
            // Walks in index order, so the result is ascending.
            if (d && d->is_Background()) indices.push_back(d->get_Idx());
        }
        return indices;
    }

private:
    // Fields past the fourth are ignored, and an empty name is taken as given. Enabled is false
    // only for a first letter f or F, while IsBackground is true only for t or T. Example: "5,
    // water, 0, 1" gives enabled true and background false.
    void ReadRow(const std::wstring& line, std::set<int32_t>& seen) {
        try {
            const auto fields = SplitFields(line);
            int32_t value = 0;
            if (fields.size() < 4 || !ParseClassValue(fields[0], value)) {
                LogRowError(line);
                return;
            }
            const std::wstring& name = fields[1];
            const wchar_t e = fields[2].empty() ? L'\0' : fields[2][0];
            const wchar_t b = fields[3].empty() ? L'\0' : fields[3][0];
            const bool enabled = !(e == L'f' || e == L'F');
            const bool background = (b == L't' || b == L'T');
            // The value is recorded before the lookup, so a repeated value absent from the
            // landscape is reported as already used the second time.
            if (seen.count(value) != 0) {
                LogAdd(lmtMessage, wfmt(L"Class %d [%s] already used once in the class descriptors file.", value,
                                        EscapeControls(name)));
                return;
            }
            seen.insert(value);
            const ClassDescriptorPtr d = get_DescriptorByID(value);
            if (!d) {
                LogAdd(lmtMessage, wfmt(L"Class %d [%s] not present in the current landscape. Ignored.", value,
                                        EscapeControls(name)));
                return;
            }
            d->set_Name(name);
            d->set_Enabled(enabled);
            // The scanner meets frame and no-data cells as the layer's
            // background class and the class distribution never counts it as
            // foreground; both agree only while that class stays background,
            // so a row cannot clear its flag.
            if (d->is_LayerBackground() && !background)
                LogAdd(lmtWarning, wfmt(L"Class %d [%s] is the background value of the landscape and stays "
                                        L"background; the class descriptors file cannot clear its background flag.",
                                        d->get_ID(), name));
            d->set_Background(background || d->is_LayerBackground());
        } catch (const std::exception&) {
            // Any exception from splitting or string building costs only this row; the read goes
            // on.
            LogRowError(line);
        }
    }

    static void LogRowError(const std::wstring& line) {
        LogAdd(lmtMessage, wfmt(L"Unexpected error while processing row: %s.", EscapeControls(line)));
    }

    int32_t m_IdxBGN;
    int32_t m_IdxEND;
    std::wstring m_FilePath;
    // Indexed by census class index, with empty slots below m_IdxBGN.
    ClassDescriptorVector m_ClassDescriptors;
};

}  // namespace

std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const ICensus& census,
                                                                      int32_t background_value,
                                                                      const std::wstring& class_property_file) {
    const int32_t idx_bgn = static_cast<int32_t>(census.idx_bgn(false));
    const int32_t idx_end = static_cast<int32_t>(census.idx_end());
    auto table = std::make_shared<CTable_ClassDescriptors>(idx_bgn, idx_end);
    // The background value goes through CensusAbs before it is compared with each class value.
    const int32_t bg = CensusAbs(background_value);
    for (int32_t i = idx_bgn; i < idx_end; ++i) {
        const auto& entry = census.get_Entry(i);
        const int32_t class_value = static_cast<int32_t>(entry.class_id);
        const bool background = class_value == bg;
        // Example: a class of value 7 at index 3 becomes "cls_7", enabled, with background set
        // only when 7 equals bg.
        auto d = CreateClassDescriptor(class_value, i, wfmt(L"cls_%d", class_value), background);
        if (background) d->set_LayerBackground(true);
        table->Place(d);
    }
    // Its status is dropped, so a bad file leaves the generated descriptors, plus any rows read
    // before the failure, in place.
    if (!class_property_file.empty()) table->ReadClassDescriptors(class_property_file);
    return table;
}

std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const std::shared_ptr<ICensus>& census,
                                                                      int32_t background_value,
                                                                      const std::wstring& class_property_file) {
    assert(census && "a census is required");
    return CreateTable_ClassDescriptors(*census, background_value, class_property_file);
}

std::shared_ptr<ITable_ClassDescriptors> CreateTable_ClassDescriptors(const std::shared_ptr<ICensus>& census,
                                                                      const ILayer_INFO<int32_t>& layer_info) {
    assert(census && "a census is required");
    return CreateTable_ClassDescriptors(*census, layer_info.get_BackgroundValue(), layer_info.get_NameCPF());
}

}  // namespace vlm
