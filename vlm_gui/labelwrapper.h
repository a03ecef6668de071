#pragma once
// Keeps the long static texts of a scrolled page within its visible width:
// a text that would reach past the right edge is wrapped onto more lines
// (again whenever the page is resized or the program changes the text), so
// it is read whole without scrolling sideways.

#include <map>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxScrolledWindow;
class wxStaticText;

namespace vlm
{

class CLabelWrapper : public wxEvtHandler
{
public:
    // Gives the page a wrapper, which lives as long as the page. Texts of at
    // least min_chars characters on one line are wrapped; with 0 any text
    // that does not fit.
    static CLabelWrapper* Attach(wxScrolledWindow* page, size_t min_chars = 0);
    // Wraps what needs it on the page (a page without wrapper is only laid
    // out again); call after changing texts on the page.
    static void Rewrap(wxWindow* page);

    void Rewrap();

private:
    CLabelWrapper(wxScrolledWindow* page, size_t min_chars);
    ~CLabelWrapper() override;
    void OnSize(wxSizeEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    struct Original
    {
        wxString text;   // as the program set it
        wxString shown;  // as wrapped here
        wxSize min = wxDefaultSize;  // its least size, unwrapped
    };
    void WrapText(wxStaticText* text, Original& original, int width);
    wxScrolledWindow* m_Page;
    size_t m_MinChars;
    std::map<wxStaticText*, Original> m_Texts;
    int m_Width = -1;
    bool m_Busy = false;
};

// Shows a value line that has a "..." button beside it: the line keeps the
// width of its form's caption, of `wide` (the line of a value of many digits)
// and of the first text shown; a longer text later wraps within that width
// (or within the visible width, where that is narrower), and the buttons of
// its row stand at its top, so that the button stays where the user clicked
// it when the text gets shorter or longer; the page is laid out again.
void SetValueLine(wxStaticText* label, const wxString& text, const wxString& wide = wxString());

}  // namespace vlm
