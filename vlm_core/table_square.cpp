/*
 * Implements the class-by-class matrix and its ".vtb" text file. Load reads trimmed lines, checks
 * the signature, and passes class lists and data rows to CTable_SquareRaw. After that object
 * validates them, each live cell is copied through LookUp, and the classes the list left out are
 * recorded. Save writes in the class descriptors' sorted order: the signature, the fixed comment
 * lines, both class lists and one row per class. It checks every name before anything is written.
 */
#include "table_square.h"

#include <charconv>
#include <cmath>
#include <set>

#include "inputfile.h"
#include "messagelist.h"
#include "table_classdescriptors.h"
#include "table_squareraw.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

// ---------------------------------------------------------------------------
// Validators

bool IValidatorDBL64::IsValid(double) const { return true; }
// The base validator never refuses a value, so this text is never asked for.
std::wstring IValidatorDBL64::get_Message() const { return std::wstring(); }

std::shared_ptr<IValidatorDBL64> CreateValidatorAny() { return std::make_shared<IValidatorDBL64>(); }

const wchar_t* const VTB_COMMENT_LINES[5] = {
    L"# comment lines start with # and are allowed anywhere in the table",
    L"# literal class names cannot contain spaces",
    L"# the order of rows and column is the one specified in the CLASS_LIST_???????",
    L"# two types of class lists are allowed CLASS_LIST_LITERAL() and CLASS_LIST_NUMERIC(), but only the first one "
    L"encountered is considered",
    L"# class names or ids will be compared with the class descriptors in the model and only the matches will be "
    L"imported",
};

// A conversion error writes "0" rather than leaving the field empty.
std::wstring FormatTableValue(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    if (result.ec != std::errc()) return L"0";
    return FromUtf8(std::string(buffer, result.ptr));
}

// ---------------------------------------------------------------------------
// Square table

CTable_Square::CTable_Square(int32_t idx_bgn, int32_t idx_end, float default_value, float diagonal_default,
                             std::shared_ptr<IValidatorDBL64> validator)
    : m_IdxBGN(idx_bgn),
      m_IdxEND(idx_end),
      m_DefaultValue(static_cast<double>(default_value)),
      m_DiagonalDefault(static_cast<double>(diagonal_default)),
      m_Validator(validator ? std::move(validator) : CreateValidatorAny()) {
    // A negative end gives an empty matrix. Rows and columns are addressed by class index
    // directly, so the slots below idx_bgn exist but are never reached past CheckIndex.
    const size_t n = static_cast<size_t>(idx_end > 0 ? idx_end : 0);
    m_DataMatrix.assign(n, std::vector<double>(n, 0.0));
    for (int32_t i = 0; i < idx_end; ++i) {
        for (int32_t j = 0; j < idx_end; ++j) {
            double v;
            // The order of these tests decides overlaps. With idx_bgn 3, cell (2,2) is -1 because
            // the below-begin test wins. With idx_bgn 1, cell (2,2) takes the diagonal default and
            // cell (2,5) takes 0.
            if (i < m_IdxBGN || j < m_IdxBGN) v = -1.0;
            else if (i == j) v = m_DiagonalDefault;
            else if (i == 2 || j == 2) v = 0.0;  // the background class
            else v = m_DefaultValue;
            m_DataMatrix[static_cast<size_t>(i)][static_cast<size_t>(j)] = v;
        }
    }
}

bool CTable_Square::set_Value(int32_t cls_row_idx, int32_t cls_col_idx, double value) {
    // The value is checked before the indices, and a refused value returns false without touching
    // the matrix.
    if (!m_Validator->IsValid(value)) {
        LogAdd(lmtError, m_Validator->get_Message());
        return false;
    }
    // For example, (-4, 5) and (4, 5) address the same cell.
    const int32_t r = cls_row_idx < 0 ? -cls_row_idx : cls_row_idx;
    const int32_t c = cls_col_idx < 0 ? -cls_col_idx : cls_col_idx;
    CheckIndex(r);
    CheckIndex(c);
    double& cell = m_DataMatrix[static_cast<size_t>(r)][static_cast<size_t>(c)];
    // NaN never equals itself, so storing NaN over NaN would otherwise count as a change.
    const bool same = (cell == value) || (std::isnan(cell) && std::isnan(value));
    cell = value;
    // Only a real change marks the model as edited.
    if (!same) NotifyModelChanged();
    return true;
}

// Every cell of the live square is counted, the diagonal included, whatever the flag says. For
// example, 3 classes give 9 cells; if 2 of them differ, share is 22.2, cell_count is 9 and the
// result is true.
bool CTable_Square::GetModifiedShare(double& share, double& cell_count, bool diagonal) const {
    double counted = 0.0;
    double modified = 0.0;
    for (int32_t i = get_IdxBegin(); i < get_IdxEnd(); ++i) {
        for (int32_t j = get_IdxBegin(); j < get_IdxEnd(); ++j) {
            const double reference = (i == j && diagonal) ? m_DiagonalDefault : m_DefaultValue;
            counted += 1.0;
            if (get_Value(i, j) != reference) modified += 1.0;
        }
    }
    if (counted > 0.0) {
        share = modified / counted * 100.0;
        cell_count = counted;
        return share > 0.0;
    }
    share = 0.0;
    cell_count = 0.0;
    return false;
}

namespace {

// Why a class name cannot stand in a literal class list; empty when it can.
std::wstring LiteralNameProblem(const std::wstring& name, const std::set<std::wstring>& earlier) {
    // The checks run in this order, so only the first problem found is reported.
    if (name.empty()) return L"it is empty";
    for (wchar_t c : name) {
        if (tabletext::IsSpace(c)) return L"it contains white space";
        if (c == L',') return L"it contains a comma";
        if (c == L'(' || c == L')') return L"it contains a parenthesis";
    }
    // The reader strips every occurrence of the keyword in any case, turns commas into blanks and
    // drops parentheses. A name containing any of these would therefore be read back as a
    // different name.
    const std::wstring keyword = CLASS_LIST_LITERAL;
    for (size_t k = 0; k + keyword.size() <= name.size(); ++k)
        if (tabletext::EqualsNoCase(name.substr(k, keyword.size()), keyword)) return L"it contains the list keyword";
    // The reader matches a literal entry to the first descriptor with that name, so a repeated
    // name could not address its own class.
    if (earlier.count(name) != 0) return L"another class has the same name";
    return std::wstring();
}

}  // namespace

int32_t CTable_Square::Save(const std::wstring& file_path, const ITable_ClassDescriptors& class_descriptors) const {
    // This order fixes the order of both lists and of the rows; cell (r, c) of the file holds the
    // value at those two classes' indices.
    const ClassDescriptorVector sorted = class_descriptors.get_SortedDescriptors();

    // Refuse names the literal class list cannot carry, before the file is touched.
    std::set<std::wstring> names;
    for (const auto& d : sorted) {
        const std::wstring name = d->get_Name();
        const std::wstring problem = LiteralNameProblem(name, names);
        if (!problem.empty()) {
            LogAdd(lmtError, wfmt(L"Class %d [%s] cannot be written to a table file: %s. The table file was not written.",
                                  d->get_ID(), name, problem));
            return vlmFailure;
        }
        names.insert(name);
    }

    // Both lists are written, but the reader keeps only the first list that yields entries, which
    // here is the literal one.
    std::wstring literal = std::wstring(CLASS_LIST_LITERAL) + L"(";
    std::wstring numeric = std::wstring(CLASS_LIST_NUMERIC) + L"(";
    std::wstring rows;
    for (size_t r = 0; r < sorted.size(); ++r) {
        const std::wstring sep = r == 0 ? L"" : L", ";
        literal += sep + sorted[r]->get_Name();
        numeric += sep + std::to_wstring(sorted[r]->get_ID());
        for (size_t c = 0; c < sorted.size(); ++c) {
            if (c != 0) rows += L", ";
            rows += FormatTableValue(get_Value(sorted[r]->get_Idx(), sorted[c]->get_Idx()));
        }
        rows += L"\n";
    }
    literal += L")\n";
    numeric += L")\n";

    std::wstring text = std::wstring(VTB_TABLE_SIGNATURE) + L"\n";
    for (const wchar_t* line : VTB_COMMENT_LINES) text += std::wstring(line) + L"\n";
    text += literal;
    text += numeric;
    text += rows;

    if (!tabletext::WriteTextFile(file_path, text, L"table file")) return vlmFailure;
    return vlmSuccess;
}

int32_t CTable_Square::Load(const std::wstring& file_path, const ITable_ClassDescriptors& class_descriptors) {
    std::vector<std::wstring> lines;
    std::wstring refusal;
    if (!tabletext::ReadTrimmedLines(file_path, lines, &refusal)) {
        // One line naming the file: why a special file is refused, or that it cannot be opened.
        LogAdd(lmtError, refusal.empty() ? L"Cannot open table file: " + EscapeControls(file_path) : refusal);
        return vlmFailure;
    }
    CTable_SquareRaw raw(class_descriptors);
    bool signature_expected = true;
    const std::wstring signature = VTB_TABLE_SIGNATURE;
    for (const std::wstring& line : lines) {
        // Blank and comment lines are skipped before the signature as well. Only the start of the
        // signature line is compared, so text after it is accepted.
        if (line.empty() || line[0] == L'#') continue;
        if (signature_expected) {
            if (line.compare(0, signature.size(), signature) != 0) {
                LogAdd(lmtError, L"Table files require signature: " + EscapeControls(file_path));
                return vlmFailure;
            }
            signature_expected = false;
            continue;
        }
        // Any line that is not a class list becomes a data row. A malformed line gives a short or
        // empty row, which then fails validation.
        if (tabletext::StartsWithNoCase(line, CLASS_LIST_LITERAL)) raw.AddClassListLiteral(line);
        else if (tabletext::StartsWithNoCase(line, CLASS_LIST_NUMERIC)) raw.AddClassListNumeric(line);
        else raw.AddDataRow(line);
    }
    // Validate logs its own errors. No cell has been set yet, so a refused file leaves the table
    // as it was.
    if (!raw.Validate()) return vlmFailure;
    // LookUp returns the current value for classes the list does not place, so those cells keep
    // what they held. set_Value sends a change notice only for cells that really change.
    for (int32_t i = get_IdxBegin(); i < get_IdxEnd(); ++i)
        for (int32_t j = get_IdxBegin(); j < get_IdxEnd(); ++j) set_Value(i, j, raw.LookUp(i, j, get_Value(i, j)));
    // The classes the list leaves out keep the defaults; background classes
    // are analysed as background whatever the table says, so they are not
    // counted among them.
    const std::set<int32_t> named(raw.get_ListIndices().begin(), raw.get_ListIndices().end());
    // The list is rebuilt on each successful load. An index outside the descriptors' range is
    // counted as unnamed unless the list placed it.
    m_Unnamed.clear();
    for (int32_t i = get_IdxBegin(); i < get_IdxEnd(); ++i) {
        const bool described = i >= class_descriptors.get_IdxBegin() && i < class_descriptors.get_IdxEnd();
        const ClassDescriptorPtr d = described ? class_descriptors.get_DescriptorByIdx(i) : nullptr;
        if (d && (d->is_Background() || d->is_LayerBackground())) continue;
        if (named.count(i) == 0) m_Unnamed.push_back(i);
    }
    return vlmSuccess;
}

}  // namespace vlm
