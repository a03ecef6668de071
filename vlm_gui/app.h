#pragma once
// The application object of the windowed program: installs the core's
// services for the GUI, builds the document machinery and the main frame,
// opens the model named on the command line and sets up the help.

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/timer.h>

namespace vlm
{
class ISession;
class CHelpController_HTML;
}  // namespace vlm
class CVLM_MainFrame;

class CVLM_App : public wxApp
{
    wxDECLARE_CLASS(CVLM_App);
    wxDECLARE_EVENT_TABLE();

public:
    CVLM_App();
    ~CVLM_App() override;

    bool OnInit() override;
    int OnExit() override;

    // Installs the GUI log, the GUI user dialogue and a session built on it.
    void InitCoreServices();
    // Contents page with an empty keyword, else the keyword's section.
    void ShowHelp(const wxString& keyword);
    // The help book "VLM4.htb" in the folder of the program file.
    wxString HelpFilePath() const;
    CVLM_MainFrame* GetMainFrame() const { return m_MainFrame; }
    wxDocManager* GetDocManager() const { return m_DocManager; }
    vlm::CHelpController_HTML* GetHelpController() const { return m_HelpController; }

    // The running application when it is a CVLM_App, else null.
    static CVLM_App* Get();

private:
    void OnTestCloseTimer(wxTimerEvent& event);

    wxDocManager* m_DocManager = nullptr;
    CVLM_MainFrame* m_MainFrame = nullptr;
    std::shared_ptr<vlm::ISession> m_Session;
    vlm::CHelpController_HTML* m_HelpController = nullptr;
    wxTimer m_TestCloseTimer;
    std::vector<int> m_TestMenuCommands;
};

wxDECLARE_APP(CVLM_App);

// Makes the application object (the toolkit's application-creation function).
wxAppConsole* CreateVelmoraApp();
