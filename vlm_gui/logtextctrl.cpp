// The activity log's toolkit log target. GTK's text view keeps a picture of
// its lines; when a line is appended while the log stands scrolled to its
// end (seen with the run's closing line, written as the run dialog closes),
// it can scroll that picture without drawing the new bottom line, and the
// line above shows twice until something else redraws the view. The whole
// view is redrawn once the scroll is done.

#include "logtextctrl.h"

#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace vlm
{
namespace
{
void RedrawWhole(wxTextCtrl* control)
{
#ifdef __WXGTK__
    // The text view's own redraw request is the one that drops its kept
    // picture (the toolkit's Refresh reaches only the scrolled window around
    // it); looked up in the already loaded toolkit libraries.
    using QueueDraw = void (*)(void*);
    static const QueueDraw queue_draw = reinterpret_cast<QueueDraw>(dlsym(RTLD_DEFAULT, "gtk_widget_queue_draw"));
    if (queue_draw && control->GetConnectWidget())
        queue_draw(control->GetConnectWidget());
#else
    control->Refresh();
#endif
}
}  // namespace

CLogTextCtrl::CLogTextCtrl(wxTextCtrl* control)
    : wxLogTextCtrl(control), m_Control(control), m_RedrawPending(std::make_shared<bool>(false))
{
}

void CLogTextCtrl::DoLogText(const wxString& message)
{
    wxLogTextCtrl::DoLogText(message);
    if (*m_RedrawPending || !m_Control)
        return;
    *m_RedrawPending = true;
    // After the control's own scroll to the new end, which the toolkit does
    // when idle. A control destroyed meanwhile drops the call with itself;
    // the target may be gone before the control, so the call holds neither.
    m_Control->CallAfter([control = m_Control, pending = m_RedrawPending]() {
        *pending = false;
        RedrawWhole(control);
    });
}

}  // namespace vlm
