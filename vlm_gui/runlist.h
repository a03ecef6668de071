#pragma once
// The run list of the results page: one entry per stored result set, drawn
// on demand (a sampling run can store hundreds of thousands of sets, which a
// plain list box would lay out one by one on the window's thread). It keeps
// the list-box calls the page uses and reports a choice as the list-box
// selection event.

#include <functional>

#include <wx/listctrl.h>

namespace vlm
{

class CRunList : public wxListCtrl
{
public:
    CRunList(wxWindow* parent, wxWindowID id);

    // Shows count entries; the text of entry i comes from text(i) when it is
    // drawn. widest is the entry expected to be the widest: the column is
    // made wide enough for it, so a long entry is reached by scrolling
    // sideways rather than cut off.
    void SetEntries(size_t count, std::function<wxString(size_t)> text, const wxString& widest);
    void Clear();
    unsigned GetCount() const;
    wxString GetString(unsigned entry) const;
    // The selected entry, or wxNOT_FOUND.
    int GetSelection() const;
    // Selects and shows an entry without reporting it (as a list box does).
    void SetSelection(int entry);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnItemSelected(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    void FitColumn();

    size_t m_Count = 0;
    std::function<wxString(size_t)> m_Text;
    int m_WidestText = 0;
    bool m_Silent = false;
};

}  // namespace vlm
