// Entry point of the GUI test programs: starts the toolkit once (on the
// main thread, which stays the GUI thread), runs the test cases, then closes
// what is left open and shuts the toolkit down.

#include "gui_test_main.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros clash with names used by the toolkit and the tests.
#undef Status
#undef None
#undef Bool

namespace vlmtest {

PrivateHome::PrivateHome(const std::string& tag)
    : m_Path((std::filesystem::temp_directory_path() / ("vlm_gui_" + tag + "_home_" + std::to_string(::getpid()))).string())
{
    std::filesystem::create_directories(m_Path);
    ::setenv("HOME", m_Path.c_str(), 1);
}

PrivateHome::~PrivateHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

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
pid_t g_Server = 0;

// Whether the child |pid| ended within |ms| milliseconds (it is then reaped);
// a child that is gone already counts as ended.
bool EndedWithin(pid_t pid, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(10000);
    }
}
}  // namespace

void StopChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!EndedWithin(pid, 5000))
    {
        std::fprintf(stderr, "Process %d did not end on SIGTERM within 5 s; it is killed.\n", static_cast<int>(pid));
        ::kill(pid, SIGKILL);
        EndedWithin(pid, 5000);
    }
    pid = 0;
}

pid_t StartChild(char* const args[])
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Only calls safe between a fork and an exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(1);
    const int nowhere = ::open("/dev/null", O_RDWR);
    if (nowhere >= 0)
    {
        ::dup2(nowhere, 0);
        ::dup2(nowhere, 1);
        ::dup2(nowhere, 2);
    }
    struct sigaction fresh = {};
    fresh.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &fresh, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(args[0], args);
    ::_exit(127);
}

namespace {

// What the program does after its last test, for the line a stuck end writes.
std::atomic<const char*> g_Ending{"closing the windows the tests left open"};

// Bounds the program's end after its last test, whatever the toolkit, a
// child or a thread waits for there: past kEndSeconds it says where it was
// stuck and ends with the tests' own result. Its children end with it (they
// get a signal when it ends, and none holds its output).
constexpr int kEndSeconds = 30;

void BoundTheEnd(int result)
{
    std::thread([result]() {
        std::this_thread::sleep_for(std::chrono::seconds(kEndSeconds));
        std::fprintf(stderr, "The test program did not end within %d s of its last test (stuck %s); it ends now.\n",
                     kEndSeconds, g_Ending.load());
        std::fflush(stderr);
        ::_exit(result);
    }).detach();
}

// Whether a window manager announces itself on the display (the property
// every EWMH window manager sets on the root window once it runs).
bool WindowManagerServes()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != 0)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            items == 1)
            found = true;
        if (data)
            XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

// Starts an X server of the given size ("1280x800") and points DISPLAY at
// it; the server picks a free display number and reports it.
bool StartOwnServer(const std::string& size)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const std::string screen = size + "x24";
    const std::string fd = std::to_string(fds[1]);
    char program[] = "Xvfb";
    std::string a1 = "-displayfd", a3 = "-screen", a4 = "0", a6 = "-nolisten", a7 = "tcp";
    char* args[] = {program, a1.data(), const_cast<char*>(fd.c_str()), a3.data(), a4.data(),
                    const_cast<char*>(screen.c_str()), a6.data(), a7.data(), nullptr};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = StartChild(args);
    ::close(fds[1]);
    if (pid < 0)
    {
        ::close(fds[0]);
        return false;
    }
    g_Server = pid;
    std::string number;
    pollfd wait_for{fds[0], POLLIN, 0};
    char c = 0;
    // A loaded machine may take a while to start the server.
    while (::poll(&wait_for, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
    {
        StopChild(g_Server);
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
}  // namespace

std::string TestScreen()
{
    const char* screen = std::getenv("VLM_TEST_SCREEN");
    return screen ? std::string(screen) : std::string();
}

bool EnsureWindowManager()
{
    if (g_WindowManagerTried)
        return g_WindowManagerOk;
    g_WindowManagerTried = true;
    if (!std::getenv("DISPLAY"))
        return false;
    if (!WindowManagerServes())
    {
        char program[] = "openbox";
        char no_session[] = "--sm-disable";
        char* args[] = {program, no_session, nullptr};
        const pid_t pid = StartChild(args);
        if (pid < 0)
            return false;
        g_WindowManager = pid;
        // When another window manager took the display meanwhile, this one
        // ends at once and that one serves; one that cannot be run (127)
        // serves nobody.
        bool missing = false;
        const auto served = [pid, &missing]() {
            int status = 0;
            if (g_WindowManager > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            {
                g_WindowManager = 0;
                missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
            }
            return missing || WindowManagerServes();
        };
        g_WindowManagerOk = PumpUntil(served, 30000) && !missing;
    }
    else
        g_WindowManagerOk = true;
    PumpEvents(0);
    return g_WindowManagerOk;
}

namespace {
void Geometry(wxWindow* window, std::ostringstream& out)
{
    if (!window->IsShownOnScreen())
        return;
    const wxRect rect = window->GetScreenRect();
    const wxSize virtual_size = window->GetVirtualSize();
    out << rect.x << ',' << rect.y << ',' << rect.width << ',' << rect.height << ',' << virtual_size.x << ','
        << virtual_size.y << ';';
    for (wxWindow* child : window->GetChildren())
        Geometry(child, out);
}

std::string GeometryOf(wxWindow* top)
{
    std::ostringstream out;
    if (top)
        Geometry(top, out);
    else
        for (wxWindow* window : wxTopLevelWindows)
            Geometry(window, out);
    return out.str();
}

bool NothingPending()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return (!loop || !loop->Pending()) && (!wxTheApp || !wxTheApp->HasPendingEvents());
}
}  // namespace

bool WaitForLayout(wxWindow* top, int timeout_ms)
{
    wxStopWatch clock;
    std::string last;
    int steady = 0;
    // Three unchanged looks, 30 ms apart: the window manager answers a
    // request within that on an idle display, and on a loaded one the
    // geometry keeps changing until it has.
    while (clock.Time() < timeout_ms)
    {
        PumpEvents(30);
        const std::string now = GeometryOf(top);
        if (now == last && NothingPending())
        {
            if (++steady >= 3)
                return true;
        }
        else
            steady = 0;
        last = now;
    }
    return false;
}

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    char name[] = "/tmp/vlm_stderr_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return;
    m_Path = name;
    m_Saved = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
}

StderrCapture::~StderrCapture()
{
    if (m_Saved < 0)
        return;
    const std::string text = Text();
    ::dup2(m_Saved, 2);
    ::close(m_Saved);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::remove(m_Path.c_str());
}

std::string StderrCapture::Text()
{
    std::fflush(stderr);
    std::ifstream in(m_Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> StderrCapture::LinesWith(const std::string& needle)
{
    std::vector<std::string> out;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos)
            out.push_back(line);
    return out;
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

// Saves what the screen shows as a PNG when VLM_GUI_SCREENSHOTS names a folder.
void Screenshot(const std::string& name)
{
    const char* folder = std::getenv("VLM_GUI_SCREENSHOTS");
    if (!folder)
        return;
    vlmtest::WaitForLayout();
    // Read straight from the display: what the X server shows, whatever the
    // toolkit believes it drew.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* shot = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (shot)
    {
        wxImage image(attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        image.SaveFile(wxString(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
}

}  // namespace vlmtest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (done by the build) needs no display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    wxSetAssertHandler(vlmtest::GuiTestAssertHandler);
    // A given screen size means an X server of that size for this program.
    const std::string screen = vlmtest::TestScreen();
    if (!screen.empty() && !vlmtest::StartOwnServer(screen))
    {
        std::fprintf(stderr, "Could not start an X server of %s (is Xvfb installed?).\n", screen.c_str());
        return 1;
    }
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
        vlmtest::BoundTheEnd(result);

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
    vlmtest::g_Ending = "stopping the window manager";
    vlmtest::StopChild(vlmtest::g_WindowManager);
    vlmtest::g_Ending = "in the program's own exit";
    if (wxTheApp)
        wxTheApp->OnExit();
    vlmtest::g_Ending = "in the toolkit's clean-up";
    wxEntryCleanup();
    vlmtest::g_Ending = "stopping the X server";
    vlmtest::StopChild(vlmtest::g_Server);
    vlmtest::g_Ending = "destroying the program's static objects";
    return result;
}
