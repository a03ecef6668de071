#include "helpctrl.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace vlm
{

bool CHelpController_CHM::Initialize(const std::wstring& help_file)
{
    m_HelpFile = help_file;
    return !m_HelpFile.empty() && wxFileName::FileExists(wxString(m_HelpFile));
}

bool CHelpController_CHM::DisplayContents()
{
    return Show();
}

bool CHelpController_CHM::DisplaySection(const std::wstring& /*keyword*/)
{
    return Show();
}

bool CHelpController_CHM::Show()
{
    if (m_HelpFile.empty() || !wxFileName::FileExists(wxString(m_HelpFile)))
    {
        LogAdd(3, vlm::wfmt(L"Help file not found: %s", m_HelpFile));
        return false;
    }
    if (!wxLaunchDefaultApplication(wxString(m_HelpFile)))
    {
        LogAdd(3, vlm::wfmt(L"No viewer is available for the help file: %s", m_HelpFile));
        return false;
    }
    return true;
}

}  // namespace vlm
