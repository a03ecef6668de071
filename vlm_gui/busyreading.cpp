// The busy window of a read on the GUI thread: drawn before the read, and
// the user's input of the read's time dropped after it.

#include "busyreading.h"

#include <set>

#include <wx/busyinfo.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace vlm
{

namespace
{
// Longer than a window manager takes to map a window on a loaded machine;
// the read goes ahead after it even if the words were never drawn.
constexpr long kPaintWaitMs = 2000;
} // namespace

CBusyReading::CBusyReading(wxWindow* parent, const wxString& text) : m_Parent(parent)
{
    wxEvtHandler::AddFilter(this);
    std::set<wxWindow*> before;
    for (wxWindow* window : wxTopLevelWindows)
        before.insert(window);
    m_Info = std::make_unique<wxBusyInfo>(wxBusyInfoFlags().Parent(parent).Text(text));
    for (wxWindow* window : wxTopLevelWindows)
        if (!before.count(window) && window->IsShown())
            m_Window = window;

    // A window the window manager maps is drawn only once the toolkit hears
    // that it is mapped; a read that begins at once leaves it blank, or
    // showing what stood there before, for all its seconds. The toolkit gets
    // its paint and layout events until the words are painted, never the
    // user's input, which waits and is dropped with the rest at the end.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!m_Window || !loop)
        return;
    wxStopWatch waited;
    while (!m_Painted && waited.Time() < kPaintWaitMs)
    {
        loop->YieldFor(wxEVT_CATEGORY_UI);
        if (!m_Painted)
            wxMilliSleep(5);
    }
    // What was drawn reaches the display before the read holds the program
    // (the dialog beneath too, where a closed file chooser left it stale).
    if (m_Parent)
        m_Parent->Update();
    m_Window->Update();
}

CBusyReading::~CBusyReading()
{
    m_Info.reset();
    m_Window = nullptr;
    // Keys, clicks and closings given while the program read wait in the
    // display's queue: taken in now, with the filter on, they are dropped,
    // where the message box that follows would take them as its answer.
    // Update() asks the display for everything it holds first.
    if (m_Parent)
        m_Parent->Update();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    wxEvtHandler::RemoveFilter(this);
}

int CBusyReading::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (type == wxEVT_PAINT && m_Window && window && wxGetTopLevelParent(window) == m_Window)
        m_Painted = true;
    // The user's keys and clicks as the display gives them; the commands a
    // program sends itself pass.
    if (event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT && !event.IsCommandEvent())
        return Event_Processed;
    // The close box of the dialog under the words.
    if (type == wxEVT_CLOSE_WINDOW && window && window == m_Parent)
        return Event_Processed;
    return Event_Skip;
}

} // namespace vlm
