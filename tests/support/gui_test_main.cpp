// Entry point of the GUI test programs: starts the toolkit once (on the
// main thread, which stays the GUI thread), runs the test cases, then closes
// what is left open and shuts the toolkit down.

#include "gui_test_main.h"

#include <cstdio>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace vlmtest {

namespace {

class CGuiTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

}  // namespace

__attribute__((weak)) wxApp* CreateGuiTestApp()
{
    return new CGuiTestApp;
}

void PumpEvents(int ms)
{
    wxStopWatch clock;
    for (;;)
    {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        {
            int guard = 0;
            while (loop->Pending() && guard++ < 10000)
                loop->Dispatch();
        }
        if (wxTheApp)
        {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        wxLog::FlushActive();
        if (clock.Time() >= ms)
            break;
        wxMilliSleep(5);
    }
}

bool PumpUntil(const std::function<bool()>& pred, int timeout_ms)
{
    wxStopWatch clock;
    while (!pred())
    {
        if (clock.Time() > timeout_ms)
            return pred();
        PumpEvents(10);
    }
    return true;
}

namespace {
pid_t g_WindowManager = 0;
bool g_WindowManagerTried = false;
bool g_WindowManagerOk = false;

void StopWindowManager()
{
    if (g_WindowManager > 0)
    {
        ::kill(g_WindowManager, SIGTERM);
        int status = 0;
        ::waitpid(g_WindowManager, &status, 0);
        g_WindowManager = 0;
    }
}
}  // namespace

bool EnsureWindowManager()
{
    if (g_WindowManagerTried)
        return g_WindowManagerOk;
    g_WindowManagerTried = true;
    if (!std::getenv("DISPLAY"))
        return false;
    char program[] = "openbox";
    char no_session[] = "--sm-disable";
    char* args[] = {program, no_session, nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, args, environ) != 0)
        return false;
    g_WindowManager = pid;
    // Give it time to take the display over; when another window manager
    // runs already it ends at once, and that one serves.
    PumpEvents(800);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        g_WindowManager = 0;
    g_WindowManagerOk = true;
    return true;
}

ModalAnswerer::ModalAnswerer(Handler handler) : m_Handler(std::move(handler))
{
    Register();
}

ModalAnswerer::~ModalAnswerer()
{
    Unregister();
}

int ModalAnswerer::Enter(wxDialog* dialog)
{
    Seen seen;
    if (dialog)
    {
        if (const wxClassInfo* info = dialog->GetClassInfo())
            seen.class_name = info->GetClassName();
        seen.title = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        {
            seen.message = box->GetMessage();
            seen.title = box->GetCaption();
        }
    }
    m_Seen.push_back(seen);
    if (m_Handler)
        return m_Handler(dialog);
    return wxID_OK;
}

std::vector<wxString> ModalAnswerer::Messages() const
{
    std::vector<wxString> out;
    for (const Seen& s : m_Seen)
        if (!s.message.empty())
            out.push_back(s.message);
    return out;
}

bool ModalAnswerer::SawMessage(const wxString& text) const
{
    for (const Seen& s : m_Seen)
        if (s.message == text)
            return true;
    return false;
}

namespace {

// A toolkit assertion becomes a failure of the running test (no dialog).
void GuiTestAssertHandler(const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion \"" << cond.utf8_str().data() << "\" failed in " << func.utf8_str().data()
        << "(): " << msg.utf8_str().data();
}

}  // namespace

}  // namespace vlmtest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (done by the build) needs no display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    wxSetAssertHandler(vlmtest::GuiTestAssertHandler);
    // The toolkit's file dialogs keep their settings in memory: the test
    // display has no settings service.
    ::setenv("GSETTINGS_BACKEND", "memory", 0);
    // Opening the display can fail now and then while many test programs
    // connect to one X server at once: try a few times before giving up.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt)
    {
        if (attempt > 0)
        {
            std::fprintf(stderr, "The toolkit did not start; trying again.\n");
            wxMilliSleep(300 * attempt);
        }
        // A failed start deletes the application object it was given.
        wxApp::SetInstance(nullptr);
        wxApp::SetInstance(vlmtest::CreateGuiTestApp());
        int args = argc;
        started = wxEntryStart(args, argv);
        if (started)
            argc = args;
    }
    if (!started)
    {
        std::fprintf(stderr, "The toolkit could not start (is an X display available? run under xvfb-run).\n");
        return 1;
    }
    // Messages that reach the toolkit's log go to standard error unless a
    // test installs its own target (the default GUI target would open
    // message boxes).
    wxLog::DontCreateOnDemand();
    delete wxLog::SetActiveTarget(new wxLogStderr);

    int result = 0;
    {
        // An active event loop for the whole run: timers, CallAfter and the
        // log queue of other threads are served while the tests pump events.
        wxGUIEventLoop loop;
        wxEventLoopBase::SetActive(&loop);
        result = RUN_ALL_TESTS();

        // Close whatever the tests left open, then let the toolkit delete it.
        for (int pass = 0; pass < 3 && !wxTopLevelWindows.empty(); ++pass)
        {
            for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
                 node = node->GetNext())
                node->GetData()->Destroy();
            vlmtest::PumpEvents(0);
        }
        wxEventLoopBase::SetActive(nullptr);
    }
    vlmtest::StopWindowManager();
    if (wxTheApp)
        wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
