// The help viewer: the toolkit's HTML help over the help book written by the
// build (a zip archive with the topics, their contents and keyword index).

#include "helpctrl.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>

#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace vlm
{

namespace
{
// The book is a zip archive: the toolkit reads it through its archive file
// system, which must be registered once.
void RegisterArchiveFileSystem()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
}

// Gives every page of every book under the window the book's size and lays
// it out: the toolkit leaves pages at 20 x 20 until the book is first laid
// out on the screen, too small for the scroll bars of the lists inside.
void SizeBookPages(wxWindow* window)
{
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(window))
        for (size_t page = 0; page < book->GetPageCount(); ++page)
        {
            book->GetPage(page)->SetSize(book->GetClientSize());
            book->GetPage(page)->Layout();
        }
    for (wxWindow* child : window->GetChildren())
        SizeBookPages(child);
}

// The widest text of the index, in the font of the navigation pane.
int WidestIndexEntry(wxHtmlHelpWindow* window)
{
    wxWindow* pane = window->GetTreeCtrl() ? static_cast<wxWindow*>(window->GetTreeCtrl()) : window;
    int widest = 0;
    if (wxHtmlHelpData* data = window->GetData())
    {
        const wxHtmlHelpDataItems& index = data->GetIndexArray();
        for (size_t i = 0; i < index.size(); ++i)
            widest = std::max(widest, pane->GetTextExtent(index[i].name).x);
    }
    return widest;
}

// The help window takes most of the screen, and its navigation pane the
// width of the longest entry of the index, up to two thirds of the window:
// the entries of a metric family read alike up to their end, where the
// statistic and the level stand, and the lists cut what their pane does not
// hold.
void FitToEntries(wxHtmlHelpFrame* frame)
{
    const int found = wxDisplay::GetFromWindow(frame);
    const wxRect area = wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
    const wxSize size(std::min(area.width * 97 / 100, 1200), std::min(area.height * 9 / 10, 800));
    frame->SetSize(wxRect(area.GetPosition() + (area.GetSize() - size) / 2, size));
    wxHtmlHelpWindow* window = frame->GetHelpWindow();
    wxSplitterWindow* splitter = window ? window->GetSplitterWindow() : nullptr;
    if (!splitter || !splitter->IsSplit())
        return;
    // Room for the margins of the lists and a scroll bar.
    const int wanted = WidestIndexEntry(window) + splitter->FromDIP(48);
    const int most = frame->GetClientSize().x * 2 / 3;
    splitter->SetSashPosition(std::max(static_cast<int>(window->GetCfgData().sashpos), std::min(wanted, most)));
}

// The toolkit's help window, laid out whole before it is first shown and
// shown at once. Under a window manager that reports its frame sizes, the
// toolkit would hold back the first showing until the report comes and then
// lay the window out at the 2 x 1 pixels it gave it unshown, narrower than
// its tool bar; the window takes its size and place from the help settings
// anyway. Either would make the toolkit complain on standard error.
class CHelpFrame : public wxHtmlHelpFrame
{
public:
    using wxHtmlHelpFrame::wxHtmlHelpFrame;
    bool Show(bool show = true) override
    {
        if (show && !IsShown())
        {
#ifdef __WXGTK__
            m_deferShow = false;
#endif
            FitToEntries(this);
            SendSizeEvent();
            SizeBookPages(this);
        }
        return wxHtmlHelpFrame::Show(show);
    }
};

// The toolkit's HTML help with the help window above.
class CHtmlHelpController : public wxHtmlHelpController
{
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    // As the toolkit's own, with the window class above.
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        auto* frame = new CHelpFrame(data);
        frame->SetController(this);
        frame->SetTitleFormat(m_titleFormat);
        frame->Create(GetParentWindow(), wxID_HTML_HELPFRAME, wxEmptyString, m_FrameStyle, m_Config, m_ConfigRoot);
        frame->SetShouldPreventAppExit(m_shouldPreventAppExit);
        m_helpFrame = frame;
        return frame;
    }
};
}  // namespace

CHelpController_HTML::CHelpController_HTML() = default;

CHelpController_HTML::~CHelpController_HTML() = default;

bool CHelpController_HTML::Initialize(const std::wstring& help_file)
{
    m_HelpFile = help_file;
    m_Controller.reset();
    if (m_HelpFile.empty() || !wxFileName::FileExists(wxString(m_HelpFile)))
        return false;
    RegisterArchiveFileSystem();
    std::unique_ptr<wxHtmlHelpController> controller = std::make_unique<CHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!controller->AddBook(wxFileName(wxString(m_HelpFile)), false))
        return false;
    m_Controller = std::move(controller);
    return true;
}

bool CHelpController_HTML::IsLoaded()
{
    if (m_Controller)
        return true;
    if (m_HelpFile.empty() || !wxFileName::FileExists(wxString(m_HelpFile)))
        LogAdd(3, vlm::wfmt(L"Help file not found: %s", m_HelpFile));
    else
        LogAdd(3, vlm::wfmt(L"The help file cannot be read: %s", m_HelpFile));
    return false;
}

bool CHelpController_HTML::DisplayContents()
{
    if (!IsLoaded())
        return false;
    return m_Controller->DisplayContents();
}

bool CHelpController_HTML::DisplaySection(const std::wstring& keyword)
{
    if (!IsLoaded())
        return false;
    if (keyword.empty() || !m_Controller->Display(wxString(keyword)))
        return m_Controller->DisplayContents();
    return true;
}

}  // namespace vlm
