// Wraps the long static texts of a scrolled page to its visible width, and
// keeps the width of the value lines that have a "..." button beside them.

#include "labelwrapper.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace vlm
{

namespace
{
// Narrower than this a wrapped text reads worse than a scrolled one.
const int MIN_WRAP_WIDTH = 120;
const int MARGIN = 10;
const int NESTING_SLACK = 40;

// The width a value line keeps (SetValueLine), held by the line itself.
struct KeptWidth : public wxClientData
{
    explicit KeptWidth(int w) : width(w) {}
    int width;
};

// The width a value line keeps, or -1 for another text.
int KeptWidthOf(wxStaticText* text)
{
    auto* kept = dynamic_cast<KeptWidth*>(text->GetClientObject());
    return kept ? kept->width : -1;
}

// The buttons beside a value line stand at the top of its row: a line that
// wraps onto more lines or fewer leaves them where they were.
void KeepButtonsAtTop(wxStaticText* label)
{
    wxSizer* row = label->GetContainingSizer();
    if (!row)
        return;
    if (auto* box = wxDynamicCast(row, wxBoxSizer))
        if (box->GetOrientation() == wxVERTICAL)
            return;
    for (wxSizerItem* item : row->GetChildren())
        if (item->IsWindow() && wxDynamicCast(item->GetWindow(), wxButton))
            item->SetFlag(item->GetFlag() & ~(wxALIGN_CENTER_VERTICAL | wxALIGN_BOTTOM));
}

// The width the other items of a value line's row take beside it (the
// "..." button), with the line's own borders.
int RowNeighbours(wxStaticText* label)
{
    wxSizer* row = label->GetContainingSizer();
    auto* box = row ? wxDynamicCast(row, wxBoxSizer) : nullptr;
    if (!box || box->GetOrientation() != wxHORIZONTAL)
        return 0;
    int others = 0;
    for (wxSizerItem* item : row->GetChildren())
    {
        if (!item->IsShown())
            continue;
        if (item->GetWindow() == label)
            others += item->GetMinSizeWithBorder().x - item->GetMinSize().x;
        else
            others += item->GetMinSizeWithBorder().x;
    }
    return others;
}

std::map<wxWindow*, CLabelWrapper*>& Registry()
{
    static std::map<wxWindow*, CLabelWrapper*> wrappers;
    return wrappers;
}
}  // namespace

CLabelWrapper* CLabelWrapper::Attach(wxScrolledWindow* page, size_t min_chars)
{
    auto found = Registry().find(page);
    if (found != Registry().end())
        return found->second;
    auto* wrapper = new CLabelWrapper(page, min_chars);
    Registry()[page] = wrapper;
    return wrapper;
}

void CLabelWrapper::Rewrap(wxWindow* page)
{
    auto found = Registry().find(page);
    if (found != Registry().end())
    {
        found->second->Rewrap();
        return;
    }
    page->Layout();
    if (auto* scrolled = wxDynamicCast(page, wxScrolledWindow))
        scrolled->FitInside();
}

CLabelWrapper::CLabelWrapper(wxScrolledWindow* page, size_t min_chars) : m_Page(page), m_MinChars(min_chars)
{
    m_Page->Bind(wxEVT_SIZE, &CLabelWrapper::OnSize, this);
    m_Page->Bind(wxEVT_DESTROY, &CLabelWrapper::OnDestroy, this);
}

CLabelWrapper::~CLabelWrapper()
{
    Registry().erase(m_Page);
}

void CLabelWrapper::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_Page)
        return;  // a child going
    m_Page->Unbind(wxEVT_SIZE, &CLabelWrapper::OnSize, this);
    m_Page->Unbind(wxEVT_DESTROY, &CLabelWrapper::OnDestroy, this);
    delete this;
}

void CLabelWrapper::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = m_Page->GetClientSize().x;
    if (width == m_Width)
        return;
    m_Width = width;
    // After the page has taken its new size.
    CallAfter([this]() { Rewrap(); });
}

void CLabelWrapper::Rewrap()
{
    if (m_Busy || !m_Page->GetSizer())
        return;
    m_Busy = true;
    // First every text as the program set it, laid out unwrapped.
    bool changed = false;
    for (wxWindow* child : m_Page->GetChildren())
    {
        auto* text = wxDynamicCast(child, wxStaticText);
        if (!text)
            continue;
        auto found = m_Texts.find(text);
        if (found == m_Texts.end() || text->GetLabel() != found->second.shown)
        {
            // New here, or changed by the program since it was wrapped.
            m_Texts[text] = Original{text->GetLabel(), text->GetLabel()};
            continue;
        }
        if (found->second.shown != found->second.text)
        {
            text->SetLabel(found->second.text);
            text->SetMinSize(found->second.min);
            found->second.shown = found->second.text;
            changed = true;
        }
    }
    if (changed)
        m_Page->Layout();
    const int client = m_Page->GetClientSize().x;
    auto wrappable = [this](wxStaticText* text, const Original& original) {
        return text->IsShown() && !original.text.Contains('\n') && original.text.length() >= m_MinChars;
    };
    // A text reaching past the visible width wraps at it.
    for (auto& [text, original] : m_Texts)
    {
        if (!wrappable(text, original))
            continue;
        const int x = m_Page->CalcUnscrolledPosition(text->GetPosition()).x;
        int room = client - MARGIN - x;
        // A value line wraps within the width it keeps, so that the button
        // beside it stays where it was however long its value grows.
        const int kept = KeptWidthOf(text);
        if (kept > 0)
            room = std::min(room - RowNeighbours(text), kept);
        if (text->GetBestSize().x <= room)
            continue;
        WrapText(text, original, std::max(MIN_WRAP_WIDTH, room));
        changed = true;
    }
    // On a page meant to fit its pane, the margins of the boxes around a
    // text count too: the texts in the part that is too wide give up the
    // excess, a few times over while the page still does not fit.
    for (int pass = 0; pass < 4 && m_MinChars == 0; ++pass)
    {
        m_Page->Layout();
        const int excess = m_Page->GetSizer()->CalcMin().x - client;
        if (excess <= 0)
            break;
        bool wrapped = false;
        for (auto& [text, original] : m_Texts)
        {
            if (!wrappable(text, original))
                continue;
            const int x = m_Page->CalcUnscrolledPosition(text->GetPosition()).x;
            const int width = text->GetBestSize().x;
            // Texts whose right end comes near the too-wide part: the boxes
            // around a text add their own margins on the right.
            if (x + width + NESTING_SLACK < client - excess || width - excess - MARGIN < MIN_WRAP_WIDTH)
                continue;
            WrapText(text, original, width - excess - MARGIN);
            wrapped = true;
        }
        if (!wrapped)
            break;
    }
    (void)changed;
    m_Page->Layout();
    m_Page->FitInside();
    // Content that now fits is shown from its left edge.
    if (m_Page->GetVirtualSize().x <= m_Page->GetClientSize().x)
    {
        int x = 0, y = 0;
        m_Page->GetViewStart(&x, &y);
        if (x != 0)
            m_Page->Scroll(0, y);
    }
    m_Busy = false;
    // A scroll bar that came or went with the new layout changed the
    // visible width under the texts just wrapped: wrap once more at it.
    const int now = m_Page->GetClientSize().x;
    if (now != client && now != m_Width)
    {
        m_Width = now;
        CallAfter([this]() { Rewrap(); });
    }
}

void CLabelWrapper::WrapText(wxStaticText* text, Original& original, int width)
{
    // A value line's kept width (SetValueLine) gives way to the wrap, and
    // comes back with the unwrapped text.
    if (original.shown == original.text)
        original.min = text->GetMinSize();
    text->SetMinSize(wxDefaultSize);
    // Wrapped afresh from the text as the program set it, not from an
    // earlier wrap of it.
    if (text->GetLabel() != original.text)
        text->SetLabel(original.text);
    text->Wrap(width);
    original.shown = text->GetLabel();
    // A value line takes the whole width it was wrapped at, whatever its
    // lines come to: the button beside it does not follow the text.
    if (KeptWidthOf(text) > 0)
        text->SetMinSize(wxSize(width, -1));
}

void SetValueLine(wxStaticText* label, const wxString& text, const wxString& wide)
{
    if (!label)
        return;
    auto* kept = dynamic_cast<KeptWidth*>(label->GetClientObject());
    const bool first = kept == nullptr;
    if (first)
    {
        // The form's caption and the widest value expected, to begin with.
        kept = new KeptWidth(std::max(label->GetBestSize().x, wide.empty() ? 0 : label->GetTextExtent(wide).x));
        label->SetClientObject(kept);
        KeepButtonsAtTop(label);
    }
    if (label->GetLabel() != text)
        label->SetLabel(text);
    // The text first shown counts for the width; a longer one later wraps
    // within it (the page's wrapper wraps value lines at their kept width).
    if (first)
        kept->width = std::max(kept->width, label->GetBestSize().x);
    if (label->GetMinSize().x != kept->width)
        label->SetMinSize(wxSize(kept->width, -1));
    if (wxWindow* parent = label->GetParent())
        CLabelWrapper::Rewrap(parent);
}

}  // namespace vlm
