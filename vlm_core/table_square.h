// The class-by-class matrix behind every typed table, and its file (".vtb").
//
// Rows and columns are addressed by class index (the dense index of the
// layer's census); a signed index addresses the same class as its absolute
// value. The file names its classes by name or by value and is matched
// against the class descriptors of the current layer when it is read:
//
//     VTB_TABLE
//     # comment lines ...
//     CLASS_LIST_LITERAL(forest, water)
//     CLASS_LIST_NUMERIC(1, 10)
//     0, 1
//     1, 0
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

class ITable_ClassDescriptors;

// Decides which values a table may store. The base type accepts everything.
class IValidatorDBL64 {
public:
    virtual bool IsValid(double value) const;
    // The text logged for a refused value; asked only after IsValid said false.
    virtual std::wstring get_Message() const;
    virtual ~IValidatorDBL64() = default;
};

std::shared_ptr<IValidatorDBL64> CreateValidatorAny();

// The comment lines the writer puts under the signature.
extern const wchar_t* const VTB_COMMENT_LINES[5];

class CTable_Square {
public:
    // Every cell (i, j) of the idx_end x idx_end matrix starts as:
    //   -1 when i or j lies below idx_bgn; the diagonal default when i == j;
    //   0 when i or j is the background index 2; the default value otherwise.
    CTable_Square(int32_t idx_bgn, int32_t idx_end, float default_value, float diagonal_default,
                  std::shared_ptr<IValidatorDBL64> validator);

    // Stores a value accepted by the validator; a refused value logs the
    // validator's message (error) and leaves the cell as it is. A real change
    // notifies the change tracker with true; storing the value already held
    // sends no notice.
    bool set_Value(int32_t cls_row_idx, int32_t cls_col_idx, double value);
    double get_Value(int32_t cls_row_idx, int32_t cls_col_idx) const {
        const int32_t r = cls_row_idx < 0 ? -cls_row_idx : cls_row_idx;
        const int32_t c = cls_col_idx < 0 ? -cls_col_idx : cls_col_idx;
        CheckIndex(r);
        CheckIndex(c);
        return m_DataMatrix[static_cast<size_t>(r)][static_cast<size_t>(c)];
    }
    int32_t get_IdxBegin() const { return m_IdxBGN; }
    int32_t get_IdxEnd() const { return m_IdxEND; }

    // Percentage of live cells that differ from the default value (from the
    // diagonal default on the diagonal when |diagonal| is set).
    bool GetModifiedShare(double& share, double& cell_count, bool diagonal) const;

    // Writes the table file; 1 success, 10 failure (logged, nothing written).
    int32_t Save(const std::wstring& file_path, const ITable_ClassDescriptors& class_descriptors) const;
    // Imports a table file; 1 success, 10 failure (logged, table unchanged).
    int32_t Load(const std::wstring& file_path, const ITable_ClassDescriptors& class_descriptors);

    int32_t ReservedA() { return 10; }
    int32_t ReservedB() { return 10; }

    double get_DefaultValue() const { return m_DefaultValue; }
    double get_DiagonalDefault() const { return m_DiagonalDefault; }
    // The classes (indices) the last loaded file did not name, background
    // classes left out: their cells kept the defaults.
    const std::vector<int32_t>& get_UnnamedIndices() const { return m_Unnamed; }

private:
    void CheckIndex(int32_t idx) const {
        assert(idx >= m_IdxBGN && idx < m_IdxEND && "class index outside the table");
        (void)idx;
    }

    int32_t m_IdxBGN;
    int32_t m_IdxEND;
    double m_DefaultValue;
    double m_DiagonalDefault;
    std::shared_ptr<IValidatorDBL64> m_Validator;
    std::vector<std::vector<double>> m_DataMatrix;
    std::vector<int32_t> m_Unnamed;
};

// Writes a table value as the file does: general notation, at most six
// significant digits ("0.25", "1", "-1", "0.123457", "1e-05").
std::wstring FormatTableValue(double value);

}  // namespace vlm
