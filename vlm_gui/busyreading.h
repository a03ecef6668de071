#pragma once
// What a window shows while the program reads a file on the GUI thread, for
// seconds: the busy cursor and a small window with the words, drawn before
// the read begins; and what the user presses meanwhile dropped when it ends,
// so that no key or click given to a program that could not answer answers
// the message that follows unseen.

#include <memory>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/string.h>
#include <wx/utils.h>

class wxBusyInfo;
class wxWindow;

namespace vlm
{

class CBusyReading : public wxEventFilter
{
public:
    // Shows the words over parent (a dialog, which stays as it is) and
    // returns once the toolkit has drawn them, or a bounded time has passed.
    CBusyReading(wxWindow* parent, const wxString& text);
    // Takes the words away and drops the keys, clicks and closings of the
    // parent given since the construction.
    ~CBusyReading() override;
    CBusyReading(const CBusyReading&) = delete;
    CBusyReading& operator=(const CBusyReading&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    wxWindow* m_Parent;
    wxBusyCursor m_Cursor;
    std::unique_ptr<wxBusyInfo> m_Info;
    // The window of the words (the toolkit's own, found as the one top-level
    // window it added), and whether a paint of it has been seen.
    wxWindow* m_Window = nullptr;
    bool m_Painted = false;
};

} // namespace vlm
