#pragma once
// Read-only grid tables over one standard result set: patch rows, class rows
// and the landscape row. Cells are formatted on demand by the result set.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/grid.h>

#include "vlm_core/resultsetstd.h"

namespace vlm
{

// The file name of a layer path (the part after the last folder separator);
// the whole text when it ends with a separator or has none.
std::wstring LayerFileName(const std::wstring& path);

// Common part: read-only text cells, metric acronyms as column labels.
class wxGTable_ResultsetBASE : public wxGridTableBase
{
public:
    explicit wxGTable_ResultsetBASE(IResultsetSTDPtr resultset);
    ~wxGTable_ResultsetBASE() override;

    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    long GetValueAsLong(int row, int col) override;
    double GetValueAsDouble(int row, int col) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsLong(int row, int col, long value) override;
    void SetValueAsDouble(int row, int col, double value) override;
    void SetValueAsBool(int row, int col, bool value) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;

    const IResultsetSTDPtr& get_Resultset() const { return m_Resultset; }
    const std::vector<int32_t>& get_Columns() const { return m_Columns; }

protected:
    bool ValidCol(int col) const { return col >= 0 && static_cast<size_t>(col) < m_Columns.size(); }
    // Text of one cell; a metric the row's record lacks gives the result
    // set's missing-value text without touching the result set.
    wxString CellText(int32_t cls, int32_t patch, int32_t metric);

    IResultsetSTDPtr m_Resultset;
    std::vector<int32_t> m_Columns;  // metric ids
    std::vector<bool> m_LayerColumns;  // columns showing the layer id

private:
    // metric ids of the row read last (sorted)
    bool m_CacheValid = false;
    int32_t m_CacheClass = 0;
    int32_t m_CachePatch = 0;
    std::vector<int32_t> m_CacheIds;
};

// Rows: (class id, patch id) for every patch row of every class.
class wxGTable_ResultsetPATCH : public wxGTable_ResultsetBASE
{
public:
    explicit wxGTable_ResultsetPATCH(IResultsetSTDPtr resultset);
    int GetNumberRows() override;
    wxString GetValue(int row, int col) override;
    const std::vector<std::pair<int32_t, int32_t>>& get_Rows() const { return m_Rows; }

private:
    std::vector<std::pair<int32_t, int32_t>> m_Rows;
};

// Rows: class ids.
class wxGTable_ResultsetCLASS : public wxGTable_ResultsetBASE
{
public:
    explicit wxGTable_ResultsetCLASS(IResultsetSTDPtr resultset);
    int GetNumberRows() override;
    wxString GetValue(int row, int col) override;
    const std::vector<int32_t>& get_Rows() const { return m_Rows; }

private:
    std::vector<int32_t> m_Rows;
};

// Exactly one row: the landscape.
class wxGTable_ResultsetLANDS : public wxGTable_ResultsetBASE
{
public:
    explicit wxGTable_ResultsetLANDS(IResultsetSTDPtr resultset);
    int GetNumberRows() override;
    wxString GetValue(int row, int col) override;
};

} // namespace vlm
