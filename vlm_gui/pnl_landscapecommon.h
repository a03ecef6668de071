#pragma once
// Small helpers shared by the landscape metric pages.

#include <wx/scrolwin.h>
#include <wx/stattext.h>

namespace vlm
{

// Shows a new text on a parameter line and lays the line out again, so a
// longer text never runs under the "..." button beside it.
inline void SetParameterLineText(wxStaticText* label, const wxString& text)
{
    if (!label || label->GetLabel() == text)
        return;
    label->SetLabel(text);
    if (wxWindow* parent = label->GetParent())
    {
        parent->Layout();
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent))
            scrolled->FitInside();
    }
}

} // namespace vlm
