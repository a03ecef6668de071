#pragma once
// Keeps a table of metric boxes within the width of its page: the statistic
// columns stand side by side where the page is wide enough and fold into
// lines of fewer columns where it is not, again whenever the page is resized.

#include <vector>

#include <wx/event.h>

#include "pnl_metricframe.h"

class wxGridBagSizer;

namespace vlm
{

class CMetricTableLayout : public wxEvtHandler
{
public:
    // Places the table's controls (children of a scrolled page) in a grid,
    // which the caller adds to its sizer; the layout lives as long as the page.
    static wxSizer* Create(const MetricTable& table);

private:
    CMetricTableLayout(wxScrolledWindow* page, const MetricTable& table);
    ~CMetricTableLayout() override;
    // Columns on a line: all, or as few lines as the width allows.
    size_t ColumnsPerLineFor(int width) const;
    int WidthFor(size_t perLine) const;
    void Place(size_t perLine);
    void OnSize(wxSizeEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    wxScrolledWindow* m_Page;
    MetricTable m_Table;
    wxGridBagSizer* m_Grid;
    size_t m_PerLine = 0;
    int m_Width = -1;
};

}  // namespace vlm
