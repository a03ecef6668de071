/*
 * Implements the windowed program's log, user dialogue and change tracker, and the factories that
 * return each one as a shared pointer to its core interface. The two selectors share m_LastFolder,
 * so each dialog opens where the previous accepted one ended. The tracker keeps its enabled flag
 * and document pointer under one mutex. A change notice raised off the main thread reaches the
 * document later, through a call queued on the application.
 */
#include "gui_log.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

namespace vlm
{

// ---------------------------------------------------------------- log

void CLog_WXGUI::AddRange(uint32_t type, TextIterator first, TextIterator last)
{
    // Half-open range, so an empty range logs nothing.
    for (; first != last; ++first)
        Add(type, *first);
}

void CLog_WXGUI::AddList(uint32_t type, const std::vector<std::wstring>& texts)
{
    for (const std::wstring& text : texts)
        Add(type, text);
}

void CLog_WXGUI::Add(uint32_t type, const std::wstring& text)
{
    const wxString message(text);
    // "%s" keeps the text from being read as a format.
    switch (type)
    {
    case 1: wxLogFatalError("%s", message); break;
    case 2: wxLogError("%s", message); break;
    case 3: wxLogWarning("%s", message); break;
    case 4: wxLogMessage("%s", message); break;
    case 5: wxLogVerbose("%s", message); break;
    case 6: wxLogStatus("%s", message); break;
    case 7: wxLogSysError("%s", message); break;
    case 8: wxLogDebug("%s", message); break;
    // Any type outside 1 to 8 is dropped without a trace.
    default: break;
    }
}

// ---------------------------------------------------------------- user dialogue

std::wstring CGUI::SelectDirectory(const std::wstring& message, const std::wstring& default_folder,
                                   const std::wstring& cancel_text)
{
    const std::wstring start = default_folder.empty() ? m_LastFolder : default_folder;
    wxDirDialog dialog(nullptr, wxString(message), wxString(start), wxDD_DEFAULT_STYLE | wxDD_CHANGE_DIR);
    if (dialog.ShowModal() == wxID_OK)
    {
        // Only an accepted dialog updates the remembered folder. On cancel, cancel_text is logged
        // as a plain message and an empty string is returned.
        m_LastFolder = dialog.GetPath().ToStdWstring();
        return m_LastFolder;
    }
    LogAdd(4, cancel_text);
    return std::wstring();
}

std::wstring CGUI::SelectFile(const std::wstring& message, const std::wstring& default_folder,
                              const std::wstring& default_file, const std::wstring& wildcard,
                              const std::wstring& cancel_text, int32_t style)
{
    const std::wstring start = default_folder.empty() ? m_LastFolder : default_folder;
    const long mask = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST;
    // Only the open, save, overwrite-prompt and must-exist bits of the caller's style pass, and
    // wxFD_CHANGE_DIR is always added. For example, wxFD_SAVE | wxFD_OVERWRITE_PROMPT passes
    // unchanged, while any other bit is dropped.
    const long dialog_style = (static_cast<long>(style) & mask) | wxFD_CHANGE_DIR;
    wxString pattern(wildcard);
    if (pattern.empty())
        pattern = wxFileSelectorDefaultWildcardStr;
    wxFileDialog dialog(nullptr, wxString(message), wxString(start), wxString(default_file), pattern,
                        dialog_style);
    if (dialog.ShowModal() == wxID_OK)
    {
        // The folder is remembered, not the file, so the next dialog starts beside the chosen
        // file.
        m_LastFolder = dialog.GetDirectory().ToStdWstring();
        return dialog.GetPath().ToStdWstring();
    }
    LogAdd(4, cancel_text);
    return std::wstring();
}

void CGUI::ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style)
{
    ShowMessageBox(text, caption, style);
}

int ShowMessageBox(const std::wstring& text, const std::wstring& caption, long style)
{
    if (style == 0)
        style = wxOK | wxCENTRE;
    // A box without a caption of its own (or with the toolkit's generic one)
    // carries the product name, as the document's prompts do.
    wxString title(caption);
    if (title.empty() || title == wxMessageBoxCaptionStr)
        title = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    return wxMessageBox(wxString(text), title, style, nullptr);
}

// ---------------------------------------------------------------- change tracker

CChangeTracker_Doc::CChangeTracker_Doc(wxDocument* document) : m_Document(document) {}

void CChangeTracker_Doc::NotifyChange(bool changed)
{
    // This check is only a shortcut. MarkModified checks again under the lock, because the state
    // may change before a queued call runs.
    if (!changed || !is_Enabled())
        return;
    if (wxThread::IsMain())
    {
        MarkModified();
        return;
    }
    // A notice from the run's worker thread (the tables are rebuilt for each
    // layer): the document is only touched on the GUI thread.
    if (wxTheApp)
    {
        // shared_from_this requires the tracker to be owned by a shared_ptr, which
        // MakeDocChangeTracker provides. The lambda holds only a weak reference, so a tracker
        // destroyed before the queued call runs is skipped.
        std::weak_ptr<CChangeTracker_Doc> self = shared_from_this();
        wxTheApp->CallAfter([self]() {
            if (auto tracker = self.lock())
                tracker->MarkModified();
        });
    }
}

void CChangeTracker_Doc::MarkModified()
{
    wxDocument* document = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Enabled)
            return;
        // The pointer is copied under the lock and Modify is called after the lock is released, so
        // the mutex is not held while the document's code runs.
        document = m_Document;
    }
    if (document)
        document->Modify(true);
}

void CChangeTracker_Doc::Disable()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // A notice that arrives while disabled is dropped, not kept for later.
    m_Enabled = false;
}

void CChangeTracker_Doc::Enable()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Enabled = true;
}

void CChangeTracker_Doc::Detach()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Document = nullptr;
}

bool CChangeTracker_Doc::is_Enabled() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Also false after Detach, so a detached tracker ignores notices even when enabled.
    return m_Enabled && m_Document != nullptr;
}

// ---------------------------------------------------------------- factories

std::shared_ptr<ILog> MakeGUILog()
{
    return std::make_shared<CLog_WXGUI>();
}

std::shared_ptr<IUI> MakeGUI()
{
    return std::make_shared<CGUI>();
}

std::shared_ptr<IChangeTracker> MakeDocChangeTracker(wxDocument* document)
{
    return std::make_shared<CChangeTracker_Doc>(document);
}

}  // namespace vlm
