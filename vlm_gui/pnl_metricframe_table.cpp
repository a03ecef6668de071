// Folds the statistic columns of a metric table to the width of its page.

#include "pnl_metricframe_table.h"

#include <algorithm>

#include <wx/gbsizer.h>
#include <wx/scrolwin.h>

namespace vlm
{

namespace
{
const int INDENT = 20;   // the boxes stand under their family's name, a little in
const int BORDER = 5;
const int BOX_BORDER = 2;
// The frames and borders around the table take as much on its right as on its left.
const int SLACK = 4;
}  // namespace

wxSizer* LayOutMetricTable(const MetricTable& table)
{
    return CMetricTableLayout::Create(table);
}

wxSizer* CMetricTableLayout::Create(const MetricTable& table)
{
    wxWindow* parent = table.names.empty() ? nullptr : table.names.front()->GetParent();
    auto* page = dynamic_cast<wxScrolledWindow*>(parent);
    wxASSERT(page);
    auto* layout = new CMetricTableLayout(page, table);
    return layout->m_Grid;
}

CMetricTableLayout::CMetricTableLayout(wxScrolledWindow* page, const MetricTable& table)
    : m_Page(page), m_Table(table), m_Grid(new wxGridBagSizer(0, 0))
{
    m_Grid->SetEmptyCellSize(wxSize(0, 0));
    // Tab goes as the eye reads: a family's name, then its boxes in column
    // order, which is their reading order however the columns fold.
    wxWindow* previous = nullptr;
    for (size_t family = 0; family < m_Table.names.size(); ++family)
    {
        std::vector<wxWindow*> order{m_Table.names[family]};
        if (family < m_Table.boxes.size())
            order.insert(order.end(), m_Table.boxes[family].begin(), m_Table.boxes[family].end());
        for (wxWindow* window : order)
        {
            if (window == nullptr || !window->AcceptsFocusFromKeyboard())
                continue;
            if (previous != nullptr)
                window->MoveAfterInTabOrder(previous);
            previous = window;
        }
    }
    Place(ColumnsPerLineFor(m_Page->GetClientSize().x));
    m_Page->Bind(wxEVT_SIZE, &CMetricTableLayout::OnSize, this);
    m_Page->Bind(wxEVT_DESTROY, &CMetricTableLayout::OnDestroy, this);
}

CMetricTableLayout::~CMetricTableLayout() = default;

void CMetricTableLayout::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_Page)
        return;   // a child going
    m_Page->Unbind(wxEVT_SIZE, &CMetricTableLayout::OnSize, this);
    m_Page->Unbind(wxEVT_DESTROY, &CMetricTableLayout::OnDestroy, this);
    delete this;
}

void CMetricTableLayout::OnSize(wxSizeEvent& event)
{
    // Placed before the page lays itself out for its new size (the event
    // goes on to the page's own handling): moved later, the toolkit would
    // keep showing the old places on a page in sight.
    event.Skip();
    const int width = m_Page->GetClientSize().x;
    if (width == m_Width)
        return;
    m_Width = width;
    // The room the grid has: the page less the margins of the boxes around it.
    const int left = m_Page->CalcUnscrolledPosition(m_Grid->GetPosition()).x;
    const size_t perLine = ColumnsPerLineFor(width - 2 * left - SLACK);
    if (perLine != m_PerLine)
        Place(perLine);
}

size_t CMetricTableLayout::ColumnsPerLineFor(int width) const
{
    const size_t columns = std::max<size_t>(1, m_Table.headings.size());
    // Lines of even length: six columns go as 6, 3 + 3, 2 + 2 + 2 or one by one.
    size_t perLine = columns;
    for (size_t lines = 1; lines <= columns; ++lines)
    {
        perLine = (columns + lines - 1) / lines;
        if (!m_Table.groupCaptions.empty())
        {
            // A caption heads a group of columns: lines hold whole groups.
            const size_t group = std::max<size_t>(1, columns / m_Table.groupCaptions.size());
            if (perLine % group != 0 && perLine > 1)
                continue;
        }
        if (WidthFor(perLine) <= width)
            return perLine;
    }
    return 1;
}

int CMetricTableLayout::WidthFor(size_t perLine) const
{
    const size_t columns = m_Table.headings.size();
    std::vector<int> slot(perLine, 0);
    for (size_t col = 0; col < columns; ++col)
    {
        int width = m_Table.headings[col]->GetBestSize().x + 2 * BORDER;
        for (const auto& boxes : m_Table.boxes)
            if (col < boxes.size() && boxes[col] != nullptr)
                width = std::max(width, boxes[col]->GetBestSize().x + 2 * BOX_BORDER);
        slot[col % perLine] = std::max(slot[col % perLine], width);
    }
    int total = INDENT;
    for (int width : slot)
        total += width;
    // A caption wider than the columns it heads widens the table.
    const size_t captions = m_Table.groupCaptions.size();
    if (captions > 0)
    {
        const size_t group = std::max<size_t>(1, columns / captions);
        for (size_t caption = 0; caption < captions; ++caption)
        {
            int span = 0;
            for (size_t col = caption * group; col < std::min(columns, (caption + 1) * group); ++col)
                span += slot[col % perLine];
            const int need = m_Table.groupCaptions[caption]->GetBestSize().x + 2 * BORDER;
            if (perLine >= group)
                total = std::max(total, total - span + need);
        }
    }
    return total;
}

void CMetricTableLayout::Place(size_t perLine)
{
    m_PerLine = perLine;
    m_Grid->Clear(false);
    const size_t columns = m_Table.headings.size();
    const size_t lines = (columns + perLine - 1) / perLine;
    const int span = static_cast<int>(perLine) + 1;   // the indent column, then the statistics
    const size_t captions = m_Table.groupCaptions.size();
    const size_t group = captions > 0 ? std::max<size_t>(1, columns / captions) : columns;
    int row = 0;
    // The headings, a line of columns at a time, each group under its caption.
    for (size_t line = 0; line < lines; ++line)
    {
        const size_t first = line * perLine;
        const size_t last = std::min(columns, first + perLine);
        bool captioned = false;
        for (size_t caption = 0; caption < captions; ++caption)
        {
            const size_t begin = caption * group;
            if (begin < first || begin >= last)
                continue;
            const int width = static_cast<int>(std::min(group, last - begin));
            // The first caption of a line reaches over the indent.
            const int col = begin == first ? 0 : static_cast<int>(begin - first) + 1;
            m_Grid->Add(m_Table.groupCaptions[caption], wxGBPosition(row, col),
                        wxGBSpan(1, begin == first ? width + 1 : width), wxLEFT | wxRIGHT | wxTOP, BORDER);
            captioned = true;
        }
        if (captioned)
            ++row;
        if (line == 0)
            m_Grid->Add(INDENT, 1, wxGBPosition(row, 0), wxGBSpan(1, 1), 0, 0);
        for (size_t col = first; col < last; ++col)
            m_Grid->Add(m_Table.headings[col], wxGBPosition(row, static_cast<int>(col - first) + 1), wxGBSpan(1, 1),
                        wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, BORDER);
        ++row;
    }
    // Each family: its name on a row of its own, its boxes under their columns.
    const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    for (size_t family = 0; family < m_Table.names.size(); ++family)
    {
        m_Grid->Add(m_Table.names[family], wxGBPosition(row++, 0), wxGBSpan(1, span), wxALL | wxALIGN_CENTER_VERTICAL,
                    BORDER);
        if (family >= m_Table.boxes.size())
            continue;
        const std::vector<wxCheckBox*>& boxes = m_Table.boxes[family];
        for (size_t line = 0; line < lines; ++line)
        {
            bool any = false;
            for (size_t col = line * perLine; col < std::min(boxes.size(), (line + 1) * perLine); ++col)
            {
                if (boxes[col] == nullptr)
                    continue;
                m_Grid->Add(boxes[col], wxGBPosition(row, static_cast<int>(col % perLine) + 1), wxGBSpan(1, 1),
                            centred, BOX_BORDER);
                any = true;
            }
            if (any)
                ++row;
        }
    }
}

}  // namespace vlm
