// The plain twin of the result values and the standard result set: every
// value one object of its own in a map of maps, printed through wide format
// strings. The fast set must answer and write exactly what this one does.
#include "resultset_plain.h"

#include <boost/format.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <exception>
#include <locale>

#include "vlm_core/adjmatrix.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/metrics.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/vlm_defs.h"

namespace vlm {

// Stores result values in a map keyed by class key, then patch key, then metric id, each value a
// PlainResult of its own kind: real, registered name index, whole number or not available. The
// setters wrap values through MakePlain, and Format turns one value into text and keeps that text
// for later calls. Writing walks the maps in their own order. A patch key of -1 marks a class
// record, class and patch keys both -1 mark the landscape record, and any other patch key is a
// patch record. A level's header comes from the metric acronyms of the first non-empty record of
// that level.
PlainResult::PlainResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex)
    : m_RunNumber(runNumber), m_Kind(kind), m_Value(value), m_NameIndex(nameIndex) {}

namespace plain_text {


// A whole number held as a real, checked against the 32-bit range and
// truncated toward zero.
int32_t ToWhole(double value) {
    // -2147483649.0 and 2147483648.0 are the nearest reals whose truncation leaves the 32-bit
    // range, so -2147483648.9 passes and truncates to -2147483648.
    if (value <= -2147483649.0) throw boost::numeric::negative_overflow();
    if (value >= 2147483648.0) throw boost::numeric::positive_overflow();
    // NaN fails both range comparisons above, so only this self-inequality stops it.
    if (value != value) throw boost::numeric::bad_numeric_cast();  // NaN
    return static_cast<int32_t>(value);
}

// Result files and grids always print with a decimal point, whatever locale
// the program runs under.
boost::wformat Formatter(const std::wstring& format) { return boost::wformat(format, std::locale::classic()); }

}  // namespace plain_text

using plain_text::Formatter;
using plain_text::ToWhole;


std::wstring PlainResult::Format(const StringDecoder& decoder, int32_t width) {
    // Kept text is reused for width -1 or for a width equal to its length, so text made at width
    // -1 (12 wide for numbers) also answers a later request for width 12.
    if (m_TextMade && (width == -1 || m_Text.size() == static_cast<size_t>(width))) return m_Text;

    std::wstring realFmt, wholeFmt, nameFmt;
    // With width -1, numbers get 12-wide fields and names stay unpadded. For example, "%%%d.%df"
    // with 12 and 4 builds "%12.4f".
    if (width == -1) {
        realFmt = (boost::wformat(L"%%%d.%df") % 12 % 4).str();
        wholeFmt = (boost::wformat(L"%%%dd") % 12).str();
        nameFmt = L"%s";
    } else {
        realFmt = (boost::wformat(L"%%%d.%df") % width % 4).str();
        wholeFmt = (boost::wformat(L"%%%dd") % width).str();
        nameFmt = (boost::wformat(L"%%%ds") % width).str();
    }

    std::wstring text;
    switch (m_Kind) {
    case rkReal:
        // A value that prints as zero prints without a minus sign.
        text = (Formatter(realFmt) % ((Formatter(L"%.4f") % m_Value).str() == L"-0.0000" ? 0.0 : m_Value)).str();
        break;
    case rkName:
        text = (Formatter(nameFmt) % decoder.DecodeIndex(m_NameIndex)).str();
        break;
    // ToWhole throws for values outside the 32-bit range or NaN; FormatResult catches that and
    // prints ERR.
    case rkWhole:
        text = (Formatter(wholeFmt) % ToWhole(m_Value)).str();
        break;
    case rkNotAvailable:
        text = (Formatter(nameFmt) % std::wstring(L"N/A")).str();
        break;
    // A kind outside the four above still yields text, and that text is kept like any other.
    default:
        text = L"Type error";
        break;
    }
    m_Text = text;
    m_TextMade = true;
    return m_Text;
}

IResultPtr MakePlain(int32_t runNumber, int32_t kind, double value, int32_t nameIndex) {
    return std::make_shared<PlainResult>(runNumber, kind, value, nameIndex);
}

namespace {

bool WritableStream(const std::ofstream& stream) { return stream.is_open() && stream.good(); }

}  // namespace

PlainResultset::PlainResultset(int32_t runNumber, const std::wstring& name) : m_RunNumber(runNumber), m_Name(name) {}

void PlainResultset::StoreResult(int32_t classKey, int32_t patchKey, int32_t metricId, IResultPtr value) {
    // A later store under the same three keys replaces the earlier value.
    m_Values[classKey][patchKey][metricId] = std::move(value);
    // These flags depend only on the signs of the keys, so a zero class or patch key sets none of
    // them.
    if (classKey > 0 && patchKey > 0) m_HasPatchRows = true;
    if (classKey > 0 && patchKey < 0) m_HasClassRows = true;
    if (classKey < 0 && patchKey < 0) m_HasLandscapeRows = true;
}

void PlainResultset::SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) {
    StoreResult(classKey, patchKey, metricId, MakePlain(m_RunNumber, rkNotAvailable, 0.0, 0));
}

void PlainResultset::SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) {
    StoreResult(classKey, patchKey, metricId, MakePlain(m_RunNumber, rkName, 0.0, index));
}

void PlainResultset::SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& /*text*/) {
    // No writer stores texts; the value refers to the first registered name.
    StoreResult(classKey, patchKey, metricId, MakePlain(m_RunNumber, rkName, 0.0, 0));
}

void PlainResultset::SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) {
    StoreResult(classKey, patchKey, metricId, MakePlain(m_RunNumber, rkReal, value, 0));
}

void PlainResultset::SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) {
    StoreResult(classKey, patchKey, metricId, MakePlain(m_RunNumber, rkWhole, static_cast<double>(value), 0));
}

int32_t PlainResultset::RegisterName(const std::wstring& name) {
    // The new index equals the number of names held before the call, so names are numbered 0, 1, 2
    // in the order they are registered.
    const int32_t index = static_cast<int32_t>(m_Names.size());
    // A name with a control character in it is kept as the log writes it: a row stays one line.
    bool control = false;
    // The test covers C0 controls below 0x20, DEL, and the C1 range 0x80 to 0x9F.
    for (wchar_t c : name) control = control || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    m_Names[index] = control ? EscapeControls(name) : name;
    return index;
}

std::vector<int32_t> PlainResultset::GetClassKeys() const {
    std::vector<int32_t> keys;
    // Only positive keys are returned, so the landscape record under -1 is left out.
    for (const auto& c : m_Values)
        if (c.first > 0) keys.push_back(c.first);
    return keys;
}

std::vector<int32_t> PlainResultset::GetRowKeys(int32_t classKey) const {
    std::vector<int32_t> keys;
    auto c = m_Values.find(classKey);
    if (c == m_Values.end()) return keys;
    for (const auto& p : c->second) keys.push_back(p.first);
    return keys;
}

std::vector<int32_t> PlainResultset::GetRecord(int32_t classKey, int32_t patchKey) const {
    std::vector<int32_t> ids;
    auto c = m_Values.find(classKey);
    if (c == m_Values.end()) return ids;
    auto p = c->second.find(patchKey);
    if (p == c->second.end()) return ids;
    for (const auto& m : p->second) ids.push_back(m.first);
    return ids;
}

std::wstring PlainResultset::FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) {
    try {
        // operator[] inserts an empty pointer for keys not yet stored, and that empty pointer
        // leads to R_ERR.
        IResultPtr& value = m_Values[classKey][patchKey][metricId];
        if (!value) return L"R_ERR";
        ResultStringDecoder decoder(m_Names);
        return value->Format(decoder, -1);
    } catch (...) {
        return L"ERR";
    }
}

bool PlainResultset::HasLevelRows(int32_t level) const {
    switch (level) {
    case mlPatch: return m_HasPatchRows;
    case mlClass: return m_HasClassRows;
    case mlLandscape: return m_HasLandscapeRows;
    default: return false;
    }
}

void PlainResultset::WriteHeader(std::ofstream& stream, int32_t level) const {
    if (!WritableStream(stream)) return;
    for (const auto& c : m_Values) {
        for (const auto& p : c.second) {
            bool ofLevel = false;
            // Here the levels are told apart only by comparing with -1, not by sign as in
            // StoreResult.
            if (level == mlPatch) ofLevel = c.first != -1 && p.first != -1;
            else if (level == mlClass) ofLevel = c.first != -1 && p.first == -1;
            else if (level == mlLandscape) ofLevel = c.first == -1 && p.first == -1;
            // A record with no metrics cannot supply a header, so the search moves on to the next
            // one.
            if (!ofLevel || p.second.empty()) continue;
            std::wstring line;
            bool first = true;
            for (const auto& m : p.second) {
                if (!first) line += RESULT_CELL_SEPARATOR;
                first = false;
                line += get_MetricAcronym(m.first);
            }
            line += L"\n";
            WriteResultText(stream, line);
            // Only one header line is written per level, taken from the first matching record; it
            // assumes the other rows of that level hold the same metric ids in the same order.
            return;
        }
    }
}

bool PlainResultset::WriteResultRows(std::ofstream& adjacency, std::ofstream& /*cell*/, std::ofstream& patch,
                                    std::ofstream& cls, std::ofstream& land) {
    // The adjacency text goes out before any result rows.
    if (WritableStream(adjacency) && m_Adjacency) WriteResultText(adjacency, m_Adjacency->get_Text());

    const bool patchOk = WritableStream(patch);
    const bool classOk = WritableStream(cls);
    const bool landOk = WritableStream(land);

    // Each record goes to exactly one stream. Records whose stream is not open or not good, and
    // empty records, are skipped; the cell stream receives nothing.
    for (auto& c : m_Values) {
        for (auto& p : c.second) {
            std::ofstream* target = nullptr;
            if (p.first == -1) {
                if (c.first == -1) target = landOk ? &land : nullptr;
                else target = classOk ? &cls : nullptr;
            } else {
                target = patchOk ? &patch : nullptr;
            }
            if (!target || p.second.empty()) continue;
            std::wstring line;
            bool first = true;
            for (auto& m : p.second) {
                if (!first) line += RESULT_CELL_SEPARATOR;
                first = false;
                // Cells are formatted through FormatResult, so a single failed value prints ERR or
                // R_ERR in its place and the rest of the row still prints.
                line += FormatResult(c.first, p.first, m.first);
            }
            line += L"\n";
            WriteResultText(*target, line);
        }
    }
    // The answer is true even when some or all streams were skipped.
    return true;
}

bool PlainResultset::WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) {
    if (writeHeaders) {
        WriteHeader(*streams.m_Patch, mlPatch);
        WriteHeader(*streams.m_Class, mlClass);
        WriteHeader(*streams.m_Land, mlLandscape);
    }
    // A default-constructed ofstream is never open, so WritableStream fails on it and no adjacency
    // text is written when it was not asked for or there is none.
    std::ofstream closed;
    std::ofstream& adjacency = (writeAdjacency && m_Adjacency) ? *streams.m_Adjacency : closed;
    return WriteResultRows(adjacency, *streams.m_Cell, *streams.m_Patch, *streams.m_Class, *streams.m_Land);
}

}  // namespace vlm
