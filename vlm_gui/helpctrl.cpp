// The help viewer: the toolkit's HTML help over the help book written by the
// build (a zip archive with the topics, their contents and keyword index).

#include "helpctrl.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>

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
    auto controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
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
