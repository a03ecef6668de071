// The results page's run list: a virtual report list with one column and no
// header, standing in for a list box.

#include "runlist.h"

#include <algorithm>

namespace vlm
{

CRunList::CRunList(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_THEME)
{
    InsertColumn(0, wxEmptyString);
    // A list as wide as its widest entry would push the page past its pane:
    // long entries scroll sideways inside the list instead. A few entries
    // high, the grids below keep the rest of the page.
    SetMinSize(wxSize(FromDIP(120), FromDIP(80)));
    Bind(wxEVT_LIST_ITEM_SELECTED, &CRunList::OnItemSelected, this);
    Bind(wxEVT_SIZE, &CRunList::OnSize, this);
}

void CRunList::SetEntries(size_t count, std::function<wxString(size_t)> text, const wxString& widest)
{
    m_Silent = true;
    m_Text = std::move(text);
    m_Count = count;
    SetItemCount(static_cast<long>(count));
    m_WidestText = widest.empty() ? 0 : GetTextExtent(widest).x;
    FitColumn();
    Refresh();
    m_Silent = false;
}

void CRunList::Clear()
{
    SetEntries(0, nullptr, wxString());
}

unsigned CRunList::GetCount() const
{
    return static_cast<unsigned>(m_Count);
}

wxString CRunList::GetString(unsigned entry) const
{
    return entry < m_Count && m_Text ? m_Text(entry) : wxString();
}

int CRunList::GetSelection() const
{
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return item < 0 ? wxNOT_FOUND : static_cast<int>(item);
}

void CRunList::SetSelection(int entry)
{
    m_Silent = true;
    const int previous = GetSelection();
    if (previous != wxNOT_FOUND && previous != entry)
        SetItemState(previous, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (entry >= 0 && static_cast<size_t>(entry) < m_Count)
    {
        SetItemState(entry, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        EnsureVisible(entry);
    }
    m_Silent = false;
}

wxString CRunList::OnGetItemText(long item, long /*column*/) const
{
    return GetString(static_cast<unsigned>(item));
}

void CRunList::OnItemSelected(wxListEvent& event)
{
    if (m_Silent)
        return;
    wxCommandEvent selected(wxEVT_LISTBOX, GetId());
    selected.SetEventObject(this);
    selected.SetInt(static_cast<int>(event.GetIndex()));
    ProcessWindowEvent(selected);
}

void CRunList::OnSize(wxSizeEvent& event)
{
    FitColumn();
    event.Skip();
}

void CRunList::FitColumn()
{
    // At least the visible width (the selection bar spans the list), more
    // when the widest entry needs it.
    const int margin = FromDIP(16);
    const int width = std::max(GetClientSize().x, m_WidestText + margin);
    if (GetColumnCount() > 0 && GetColumnWidth(0) != width)
        SetColumnWidth(0, width);
}

}  // namespace vlm
