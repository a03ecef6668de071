// The working state of one table file import: the file's class list and
// data rows, matched against the class descriptors of the current layer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "table_classdescriptors.h"

namespace vlm {

class CTable_SquareRaw {
public:
    explicit CTable_SquareRaw(const ITable_ClassDescriptors& class_descriptors);

    // A class list line; taken only while no list with entries was read.
    void AddClassListLiteral(const std::wstring& line);
    void AddClassListNumeric(const std::wstring& line);
    // A data row: real numbers separated by ","; reading stops where the list
    // cannot continue. The row is kept even when it is empty.
    void AddDataRow(const std::wstring& line);

    // Checks the whole file; on failure logs every finding, on success logs
    // nothing. Returns whether the data may be imported.
    bool Validate();

    // The file's value for the class pair, or current_value when the file
    // does not name both classes (or did not validate).
    double LookUp(int32_t row_idx, int32_t col_idx, double current_value) const;

    bool is_Valid() const { return m_Valid; }
    const std::vector<std::wstring>& get_ListNames() const { return m_ListNames; }
    const std::vector<int32_t>& get_ListValues() const { return m_ListValues; }
    const std::vector<int32_t>& get_ListIndices() const { return m_ListIndices; }
    const std::vector<std::vector<double>>& get_DataRows() const { return m_DataRows; }

private:
    bool m_Valid = false;
    std::vector<std::wstring> m_ListNames;
    std::vector<int32_t> m_ListValues;
    std::vector<int32_t> m_ListIndices;
    std::map<int32_t, int32_t> m_Positions;
    ClassDescriptorVector m_Descriptors;
    std::vector<std::vector<double>> m_DataRows;
    bool m_ListIsLiteral = false;
};

}  // namespace vlm
