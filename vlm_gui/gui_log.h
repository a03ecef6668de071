#pragma once
// The windowed program's implementations of the core's process-wide
// services: the log (handed to the toolkit's logging), the user dialogue
// (the toolkit's folder, file and message dialogs) and the change tracker
// (the model's change notices become the document's modified flag).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vlm_core/vlm_services.h"

class wxDocument;

namespace vlm
{

// Hands every message to the toolkit's log function of its type (the text
// is the message itself, never a format). Safe to call from the run's
// worker thread: the toolkit queues such messages for the GUI thread.
class CLog_WXGUI : public ILog
{
public:
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override;
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override;
    void Add(uint32_t type, const std::wstring& text) override;
    ~CLog_WXGUI() override = default;
};

// Asks the user through the toolkit's dialogs (no parent window) and
// remembers the last folder chosen in either dialog.
class CGUI : public IUI
{
public:
    std::wstring SelectDirectory(const std::wstring& message, const std::wstring& default_folder,
                                 const std::wstring& cancel_text) override;
    std::wstring SelectFile(const std::wstring& message, const std::wstring& default_folder,
                            const std::wstring& default_file, const std::wstring& wildcard,
                            const std::wstring& cancel_text, int32_t style) override;
    // A style of 0 stands for wxOK | wxCENTRE.
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override;
    ~CGUI() override = default;

    const std::wstring& get_LastFolder() const { return m_LastFolder; }

private:
    std::wstring m_LastFolder;
};

// Marks the document modified on every notice of a change while enabled; a
// notice of no change leaves the flag as it is, so an unsaved edit is never
// forgotten (only New, Open and a successful Save clear the flag). A notice
// raised on another thread than the GUI thread is handed to the GUI thread
// first. Detach() cuts the link to the document (done by
// the document when it is destroyed), after which notices are dropped.
class CChangeTracker_Doc : public IChangeTracker, public std::enable_shared_from_this<CChangeTracker_Doc>
{
public:
    explicit CChangeTracker_Doc(wxDocument* document);
    void NotifyChange(bool changed) override;
    void Disable() override;
    void Enable() override;
    ~CChangeTracker_Doc() override = default;

    void Detach();
    bool is_Enabled() const;

private:
    void MarkModified();

    mutable std::mutex m_Lock;
    bool m_Enabled = true;
    wxDocument* m_Document = nullptr;
};

std::shared_ptr<ILog> MakeGUILog();
std::shared_ptr<IUI> MakeGUI();
std::shared_ptr<IChangeTracker> MakeDocChangeTracker(wxDocument* document);

// Message boxes of the shell: wxMessageBox without parent. A style of 0
// stands for wxOK | wxCENTRE. Returns the toolkit's answer.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption, long style = 0);

}  // namespace vlm
