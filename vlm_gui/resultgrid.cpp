// Read-only grid tables over a standard result set.

#include "resultgrid.h"

#include <algorithm>

#include "vlm_core/metrics.h"

namespace vlm
{

namespace
{
// Text shown for a metric the row's record does not hold: the result set's
// own text for a missing value. Asking the result set for such a cell would
// add an empty slot to its row (and so to the files written later), hence the
// look-up of the row's record first.
const wchar_t* const MISSING_VALUE_TEXT = L"R_ERR";

} // namespace

std::wstring LayerFileName(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"/\\");
    if (separator == std::wstring::npos || separator + 1 == path.size())
        return path;
    return path.substr(separator + 1);
}

wxGTable_ResultsetBASE::wxGTable_ResultsetBASE(IResultsetSTDPtr resultset) : m_Resultset(std::move(resultset)) {}

wxGTable_ResultsetBASE::~wxGTable_ResultsetBASE() {}

wxString wxGTable_ResultsetBASE::CellText(int32_t cls, int32_t patch, int32_t metric)
{
    if (!m_Resultset)
        return wxString();
    if (!m_CacheValid || m_CacheClass != cls || m_CachePatch != patch)
    {
        m_CacheIds = m_Resultset->GetRecord(cls, patch);
        std::sort(m_CacheIds.begin(), m_CacheIds.end());
        m_CacheClass = cls;
        m_CachePatch = patch;
        m_CacheValid = true;
    }
    if (!std::binary_search(m_CacheIds.begin(), m_CacheIds.end(), metric))
        return wxString(MISSING_VALUE_TEXT);
    if (m_LayerColumns.size() != m_Columns.size())
    {
        m_LayerColumns.clear();
        for (int32_t id : m_Columns)
            m_LayerColumns.push_back(get_MetricAcronym(id) == L"LID");
    }
    const auto column = std::find(m_Columns.begin(), m_Columns.end(), metric);
    // The layer's folder, the same on every row, would take the width of
    // several metric columns: the grid shows the file name.
    if (column != m_Columns.end() && m_LayerColumns[column - m_Columns.begin()])
        return wxString(LayerFileName(m_Resultset->FormatResult(cls, patch, metric)));
    // The result set pads its values to the width of the result files'
    // columns; in a grid the padding would only widen the columns.
    wxString text(m_Resultset->FormatResult(cls, patch, metric));
    text.Trim(true).Trim(false);
    return text;
}

int wxGTable_ResultsetBASE::GetNumberCols()
{
    return static_cast<int>(m_Columns.size());
}

bool wxGTable_ResultsetBASE::IsEmptyCell(int, int)
{
    return false;
}

void wxGTable_ResultsetBASE::SetValue(int, int, const wxString&) {}

wxString wxGTable_ResultsetBASE::GetTypeName(int, int)
{
    return wxGRID_VALUE_STRING;
}

bool wxGTable_ResultsetBASE::CanGetValueAs(int, int, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_STRING;
}

bool wxGTable_ResultsetBASE::CanSetValueAs(int, int, const wxString&)
{
    return false;
}

long wxGTable_ResultsetBASE::GetValueAsLong(int, int)
{
    return -1;
}

double wxGTable_ResultsetBASE::GetValueAsDouble(int, int)
{
    return -1.0;
}

bool wxGTable_ResultsetBASE::GetValueAsBool(int, int)
{
    return false;
}

void wxGTable_ResultsetBASE::SetValueAsLong(int, int, long) {}
void wxGTable_ResultsetBASE::SetValueAsDouble(int, int, double) {}
void wxGTable_ResultsetBASE::SetValueAsBool(int, int, bool) {}

wxString wxGTable_ResultsetBASE::GetRowLabelValue(int row)
{
    return wxGridTableBase::GetRowLabelValue(row);
}

wxString wxGTable_ResultsetBASE::GetColLabelValue(int col)
{
    if (!ValidCol(col))
        return wxString();
    return wxString(get_MetricAcronym(m_Columns[col]));
}

// ---- patch rows ----

wxGTable_ResultsetPATCH::wxGTable_ResultsetPATCH(IResultsetSTDPtr resultset)
    : wxGTable_ResultsetBASE(std::move(resultset))
{
    if (!m_Resultset)
        return;
    for (int32_t cls : m_Resultset->GetClassKeys())
        for (int32_t patch : m_Resultset->GetRowKeys(cls))
            if (patch >= 0)
                m_Rows.emplace_back(cls, patch);
    if (!m_Rows.empty())
        m_Columns = m_Resultset->GetRecord(m_Rows.front().first, m_Rows.front().second);
}

int wxGTable_ResultsetPATCH::GetNumberRows()
{
    return static_cast<int>(m_Rows.size());
}

wxString wxGTable_ResultsetPATCH::GetValue(int row, int col)
{
    if (row < 0 || static_cast<size_t>(row) >= m_Rows.size() || !ValidCol(col))
        return wxString();
    return CellText(m_Rows[row].first, m_Rows[row].second, m_Columns[col]);
}

// ---- class rows ----

wxGTable_ResultsetCLASS::wxGTable_ResultsetCLASS(IResultsetSTDPtr resultset)
    : wxGTable_ResultsetBASE(std::move(resultset))
{
    if (!m_Resultset)
        return;
    m_Rows = m_Resultset->GetClassKeys();
    if (!m_Rows.empty())
        m_Columns = m_Resultset->GetRecord(m_Rows.front(), -1);
}

int wxGTable_ResultsetCLASS::GetNumberRows()
{
    return static_cast<int>(m_Rows.size());
}

wxString wxGTable_ResultsetCLASS::GetValue(int row, int col)
{
    if (row < 0 || static_cast<size_t>(row) >= m_Rows.size() || !ValidCol(col))
        return wxString();
    return CellText(m_Rows[row], -1, m_Columns[col]);
}

// ---- the landscape row ----

wxGTable_ResultsetLANDS::wxGTable_ResultsetLANDS(IResultsetSTDPtr resultset)
    : wxGTable_ResultsetBASE(std::move(resultset))
{
    if (m_Resultset)
        m_Columns = m_Resultset->GetRecord(-1, -1);
}

int wxGTable_ResultsetLANDS::GetNumberRows()
{
    return 1;
}

wxString wxGTable_ResultsetLANDS::GetValue(int row, int col)
{
    if (row != 0 || !ValidCol(col))
        return wxString();
    return CellText(-1, -1, m_Columns[col]);
}

} // namespace vlm
