// Results page: run list, result grids, saving and dropping runs.

#include "resultspage.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/filedlg.h>

#include "dlg_small.h"
#include "resultgrid.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace vlm
{

namespace
{
wxString DefaultPickFile(wxWindow* parent)
{
    wxFileDialog dialog(parent, wxT("Pick a (base) file name for the results"), wxEmptyString, wxEmptyString,
                        wxEmptyString, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return dialog.GetPath();
}

int DefaultResolveConflict(wxWindow* parent)
{
    CDLG_ResultFileConflict dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    return dialog.m_Action == CDLG_ResultFileConflict::ACTION_PICK_AGAIN ? 1 : 2;
}

// Widens the columns (and the row labels) to the texts they show: the
// layout's 85 pixels cut wide values. A table of many rows is measured on
// its first rows only, so showing a run stays quick.
void FitColumns(wxGrid* grid)
{
    const int sampled_rows = std::min(grid->GetNumberRows(), 500);
    wxClientDC dc(grid->GetGridWindow());
    const int padding = grid->FromDIP(10);
    dc.SetFont(grid->GetLabelFont());
    const int row_label =
        dc.GetTextExtent(wxString::Format(wxT("%d"), std::max(grid->GetNumberRows(), 1))).x + padding;
    if (row_label != grid->GetRowLabelSize())
        grid->SetRowLabelSize(row_label);
    wxGridTableBase* table = grid->GetTable();
    if (!table)
        return;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
    {
        dc.SetFont(grid->GetLabelFont());
        // As wide as the label and the values need: the layout's 85 pixels
        // for every column would show half as many metrics.
        int width = dc.GetTextExtent(table->GetColLabelValue(col)).x + padding;
        dc.SetFont(grid->GetDefaultCellFont());
        for (int row = 0; row < sampled_rows; ++row)
            width = std::max(width, dc.GetTextExtent(table->GetValue(row, col)).x + padding);
        grid->SetColSize(col, width);
    }
}

void DropTable(wxGrid* grid)
{
    grid->ClearGrid();
    grid->SetTable(nullptr, true);
}
} // namespace

CPNL_ResultsCategorical::CPNL_ResultsCategorical(wxWindow* parent)
    : CPNL_ResultsCategoricalBASE(parent, ID_PNL_RESULTS, wxDefaultPosition, wxSize(186, 84), wxNO_BORDER),
      m_PickFile(DefaultPickFile), m_ResolveConflict(DefaultResolveConflict)
{
}

CPNL_ResultsCategorical::~CPNL_ResultsCategorical()
{
    m_ResultStore.reset();
}

int32_t CPNL_ResultsCategorical::EntryStoreIndex(int entry) const
{
    // Entry i shows the store's set at idx_bgn + i, as of the last refresh.
    if (entry < 0 || static_cast<unsigned>(entry) >= m_RunList->GetCount() || !m_ResultStore)
        return -1;
    return m_ResultStore->idx_bgn() + entry;
}

wxString CPNL_ResultsCategorical::EntryText(const IResultStorePtr& store, int32_t idx)
{
    if (!store || idx < store->idx_bgn() || idx >= store->idx_end())
        return wxString();
    IResultsetSTDPtr set = store->Get(idx);
    // The layer by its file name: its folder, the same for every entry of a
    // run, would fill the list's width before the name shows.
    return set ? wxString(wfmt(L"R-%03d [%s]", set->GetRunNumber(), LayerFileName(set->GetName())))
               : wxString();
}

void CPNL_ResultsCategorical::RefreshRunList(int position)
{
    int count = 0;
    wxString widest;
    if (m_ResultStore)
    {
        const int32_t begin = m_ResultStore->idx_bgn();
        count = m_ResultStore->idx_end() - begin;
        // The entry with the longest layer name sets the list's width; the
        // texts themselves are made only for the entries drawn.
        size_t longest = 0;
        int32_t longest_idx = -1;
        for (int32_t i = begin; i < begin + count; ++i)
        {
            IResultsetSTDPtr set = m_ResultStore->Get(i);
            const size_t length = set ? LayerFileName(set->GetName()).size() : 0;
            if (longest_idx < 0 || length > longest)
            {
                longest = length;
                longest_idx = i;
            }
        }
        widest = EntryText(m_ResultStore, longest_idx);
        IResultStorePtr store = m_ResultStore;
        m_RunList->SetEntries(static_cast<size_t>(count),
                              [store, begin](size_t entry) {
                                  return EntryText(store, begin + static_cast<int32_t>(entry));
                              },
                              widest);
    }
    else
    {
        m_RunList->Clear();
    }
    if (count > 0)
    {
        int shown = position;
        if (shown > count - 1)
            shown = count - 1;
        if (shown < 0)
            shown = 0;
        m_RunList->SetSelection(shown);
        ShowRun(m_RunList->GetSelection());
    }
    else
    {
        ShowRun(-1);
    }
}

void CPNL_ResultsCategorical::ShowRun(int position)
{
    if (position < 0)
    {
        DropTable(m_PatchGrid);
        DropTable(m_ClassGrid);
        DropTable(m_LandGrid);
        for (wxGrid* grid : {m_PatchGrid, m_ClassGrid, m_LandGrid})
            grid->GetGridWindow()->UnsetToolTip();
    }
    else
    {
        const int32_t idx = EntryStoreIndex(position);
        if (idx >= 0 && m_ResultStore && idx >= m_ResultStore->idx_bgn() && idx < m_ResultStore->idx_end())
        {
            IResultsetSTDPtr set = m_ResultStore->At(idx);
            m_PatchGrid->SetTable(new wxGTable_ResultsetPATCH(set), true, wxGrid::wxGridSelectCells);
            m_ClassGrid->SetTable(new wxGTable_ResultsetCLASS(set), true, wxGrid::wxGridSelectCells);
            m_LandGrid->SetTable(new wxGTable_ResultsetLANDS(set), true, wxGrid::wxGridSelectCells);
            // The layer column shows the file name; the whole path is at hand
            // in the grids' tool tip.
            const wxString path = set ? wxString(set->GetName()) : wxString();
            for (wxGrid* grid : {m_PatchGrid, m_ClassGrid, m_LandGrid})
            {
                FitColumns(grid);
                grid->GetGridWindow()->SetToolTip(path);
            }
        }
    }
    for (wxGrid* grid : {m_PatchGrid, m_ClassGrid, m_LandGrid})
        grid->ForceRefresh();
    Refresh();
    Update();
}

void CPNL_ResultsCategorical::OnRunSelected(wxCommandEvent& event)
{
    ShowRun(event.GetSelection());
}

void CPNL_ResultsCategorical::OnDropSelectedRun(wxCommandEvent&)
{
    const int selection = m_RunList->GetSelection();
    if (selection == wxNOT_FOUND || !m_ResultStore)
        return;
    const int32_t idx = EntryStoreIndex(selection);
    if (idx < m_ResultStore->idx_bgn() || idx >= m_ResultStore->idx_end())
        return;
    IResultsetSTDPtr set = m_ResultStore->At(idx);
    if (set)
        m_ResultStore->RemoveRun(set->GetRunNumber());
    RefreshRunList(selection);
}

void CPNL_ResultsCategorical::OnDropAll(wxCommandEvent&)
{
    if (m_ResultStore)
        m_ResultStore->Clear();
    RefreshRunList(-1);
}

void CPNL_ResultsCategorical::SaveRunResults(wxCommandEvent&)
{
    const int selection = m_RunList->GetSelection();
    if (selection == wxNOT_FOUND || !m_ResultStore)
        return;
    const int32_t idx = EntryStoreIndex(selection);
    if (idx < m_ResultStore->idx_bgn() || idx >= m_ResultStore->idx_end())
        return;

    OutputFileSet files;
    for (;;)
    {
        const wxString path = m_PickFile ? m_PickFile(this) : wxString();
        if (path.empty())
            return;
        files = make_OutputFiles(path.ToStdWstring());
        if (files.NoneExists())
            break;
        const int action = m_ResolveConflict ? m_ResolveConflict(this) : 0;
        if (action == 1)
            continue;  // pick another base name
        if (action != 2)
            return;
        break;  // overwrite
    }

    try
    {
        IResultsetSTDPtr set = m_ResultStore->At(idx);
        if (!set)
            return;
        // A file that cannot be written is reported in the log by the writer.
        WriteRunFiles(*m_ResultStore, set->GetRunNumber(), files, false, set->HasLevelRows(mlPatch),
                      set->HasLevelRows(mlClass), set->HasLevelRows(mlLandscape), m_SaveAdjCheck->GetValue());
    }
    catch (const std::exception& e)
    {
        LogAdd(lmtError, OUTPUT_FILES_ERROR);
        LogAdd(lmtError, FromUtf8(e.what()));
    }
}

} // namespace vlm
