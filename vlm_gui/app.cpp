/*
 * Builds and runs the windowed program on wxWidgets. The constructor installs the core services
 * before OnInit runs. OnInit creates the document manager with its one template for model files,
 * shows the main frame, opens a model given as the first command-line parameter and starts the
 * help controller; OnExit deletes the controller and the manager. Two environment variables drive
 * a test path. There, a one-shot timer replays menu commands one per tick, then prints the frame's
 * state and sends File > Exit.
 */
#include "app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

#include "doc_categorical.h"
#include "docmanager.h"
#include "forms/shell_images.h"
#include "gui_log.h"
#include "helpctrl.h"
#include "mainframe.h"
#include "view_categorical.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_version.h"

namespace
{
const int ID_TIMER_TEST_CLOSE = 20399;
// Test harness only: when set (milliseconds), the program waits that long,
// gives its frame the menu commands listed in VLM_GUI_TEST_MENU (ids
// separated by commas), one each time it has waited again, then reports its
// frame title, open document and recent files on standard output and ends
// through File > Exit.
const char* const TEST_CLOSE_VARIABLE = "VLM_GUI_TEST_CLOSE_MS";
const char* const TEST_MENU_VARIABLE = "VLM_GUI_TEST_MENU";
}  // namespace

wxIMPLEMENT_CLASS(CVLM_App, wxApp);

wxBEGIN_EVENT_TABLE(CVLM_App, wxApp)
wxEND_EVENT_TABLE()

CVLM_App& wxGetApp()
{
    // The static_cast assumes the instance is a CVLM_App; Get below uses dynamic_cast and can give
    // null instead.
    return *static_cast<CVLM_App*>(wxApp::GetInstance());
}

wxAppConsole* CreateVelmoraApp()
{
    // wxWidgets stops the program with a message if the library's build options differ from the
    // program's.
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Velmora");
    return new CVLM_App;
}

CVLM_App* CVLM_App::Get()
{
    return dynamic_cast<CVLM_App*>(wxApp::GetInstance());
}

CVLM_App::CVLM_App() : m_TestCloseTimer(this, ID_TIMER_TEST_CLOSE)
{
    // The binding goes in place before OnInit can start the timer, so every tick reaches
    // OnTestCloseTimer.
    Bind(wxEVT_TIMER, &CVLM_App::OnTestCloseTimer, this, ID_TIMER_TEST_CLOSE);
    // The toolkit's own prompts (message boxes without a caption of their
    // own, the save-changes question) carry the product's name, not the
    // program file's.
    SetAppDisplayName(wxT("Velmora"));
    // A write past the file-size limit fails with "File too large" and is
    // reported like any failed write, instead of ending the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // Services are installed in the constructor so the log and session exist before OnInit builds
    // any window.
    InitCoreServices();
}

CVLM_App::~CVLM_App()
{
    m_TestCloseTimer.Stop();
}

void CVLM_App::InitCoreServices()
{
    // This must precede any create_Version() call, so later calls give the windowed program's
    // texts.
    vlm::set_DefaultProgramKind(vlm::ProgramKind::Windowed);
    vlm::set_Log(vlm::MakeGUILog());
    // The session is installed first and then read back; m_Session holds a reference for the
    // application's life.
    vlm::set_Session(vlm::create_Session(vlm::MakeGUI()));
    m_Session = vlm::get_Session();
}

bool CVLM_App::OnInit()
{
    m_DocManager = new CVLM_DocManager;
    m_DocManager->SetMaxDocsOpen(1);
    // The template registers itself with the manager, which owns and later deletes it. Files
    // matching *.vmd open as CVLM_DocCategorical shown by CVLM_ViewCategorical.
    new wxDocTemplate(m_DocManager, wxT("Velmora Categorical Model"), wxT("*.vmd"), wxEmptyString, wxT("vlm"),
                      wxT("Velmora Document"), wxT("Velmora Categorical Model View"),
                      CLASSINFO(CVLM_DocCategorical), CLASSINFO(CVLM_ViewCategorical), wxTEMPLATE_VISIBLE);
    // The handler is added only once; the frame icon below is an XPM image.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);

    m_MainFrame = new CVLM_MainFrame(m_DocManager, nullptr, ID_FRAME_MAIN, wxT("Velmora v4.2.1"), wxDefaultPosition,
                                     wxSize(640, 480),
                                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                         wxRESIZE_BORDER | wxMAXIMIZE);
    m_MainFrame->SetIcon(wxIcon(xpm_logo32));
    SetTopWindow(m_MainFrame);
    m_MainFrame->Show(true);

    static const wxCmdLineEntryDesc description[] = {
        {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    wxCmdLineParser parser(description, argc, argv);
    // Parse(false) shows no usage text when parsing fails; the parameter is optional, so no
    // argument just opens nothing.
    parser.Parse(false);
    if (parser.GetParamCount() > 0)
    {
        wxFileName name(parser.GetParam(0));
        // The name is made absolute and expanded, so a relative name resolves against the current
        // folder.
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG);
        // wxDOC_SILENT opens the file without a file dialog.
        m_DocManager->CreateDocument(name.GetFullPath(), wxDOC_SILENT);
    }

    m_HelpController = new vlm::CHelpController_HTML;
    m_HelpController->Initialize(HelpFilePath().ToStdWstring());

    long close_ms = 0;
    if (const char* value = std::getenv(TEST_CLOSE_VARIABLE))
        if (wxString(value).ToLong(&close_ms) && close_ms >= 0)
        {
            if (const char* menu = std::getenv(TEST_MENU_VARIABLE))
                for (const wxString& item : wxSplit(wxString(menu), ','))
                {
                    long id = 0;
                    if (item.ToLong(&id))
                        m_TestMenuCommands.push_back(static_cast<int>(id));
                }
            m_TestCloseTimer.StartOnce(static_cast<int>(close_ms));
        }
    return true;
}

int CVLM_App::OnExit()
{
    m_TestCloseTimer.Stop();
    // The controller and manager are deleted before the base class's OnExit runs.
    delete m_HelpController;
    m_HelpController = nullptr;
    delete m_DocManager;
    m_DocManager = nullptr;
    return wxApp::OnExit();
}

void CVLM_App::ShowHelp(const wxString& keyword)
{
    if (!m_HelpController)
        return;
    if (keyword.empty())
        m_HelpController->DisplayContents();
    else
        m_HelpController->DisplaySection(keyword.ToStdWstring());
}

wxString CVLM_App::HelpFilePath() const
{
    wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    // When the executable path is unavailable, the path falls back to argv[0], made absolute below
    // against the current folder.
    if (!program.IsOk() || program.GetPath().empty())
        program.Assign(argc > 0 ? wxString(argv[0]) : wxString());
    program.MakeAbsolute();
    // For example, a program file /opt/app/bin/vlm gives /opt/app/bin/VLM4.htb.
    return wxFileName(program.GetPath(), wxT("VLM4.htb")).GetFullPath();
}

void CVLM_App::OnTestCloseTimer(wxTimerEvent& /*event*/)
{
    // Without a frame the timer is not restarted, so the test path stops here.
    if (!m_MainFrame)
        return;
    if (!m_TestMenuCommands.empty())
    {
        wxCommandEvent command(wxEVT_MENU, m_TestMenuCommands.front());
        // Each command is taken off the front and the timer restarted with the same interval, so
        // every command is separated by one wait.
        m_TestMenuCommands.erase(m_TestMenuCommands.begin());
        m_MainFrame->GetEventHandler()->ProcessEvent(command);
        m_TestCloseTimer.StartOnce(m_TestCloseTimer.GetInterval());
        return;
    }
    wxString document = wxT("none");
    if (m_DocManager)
        if (wxDocument* doc = m_DocManager->GetCurrentDocument())
            document = doc->GetFilename();
    const wxString title = m_MainFrame->GetTitle();
    std::printf("frame title: %s\ndocument: %s\n", static_cast<const char*>(title.utf8_str()),
                static_cast<const char*>(document.utf8_str()));
    if (m_DocManager)
        for (size_t i = 0; i < m_DocManager->GetHistoryFilesCount(); ++i)
            std::printf("recent file %d: %s\n", static_cast<int>(i + 1),
                        static_cast<const char*>(m_DocManager->GetHistoryFile(i).utf8_str()));
    // Output is flushed before the exit command so a pipe reading standard output receives it.
    std::fflush(stdout);
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    // The exit goes through the frame's event handler, as a user's File > Exit menu command would.
    m_MainFrame->GetEventHandler()->ProcessEvent(exit);
}
