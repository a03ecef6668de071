#pragma once
// Support for the GUI test programs: they are linked with gui_test_main.cpp
// (instead of gtest's own main), which starts the toolkit once, runs every
// test case on the GUI thread and cleans up at the end.
//
// A toolkit assertion (wxASSERT and the like) is reported as a failure of
// the running test instead of opening the toolkit's assertion dialog.
//
// Listing the tests (--gtest_list_tests, used by the build to discover them)
// needs no display; running them does (the test command runs ctest under
// xvfb-run).

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/string.h>

class wxDialog;
class wxWindow;

namespace vlmtest {

// The application object the test program runs under. The default makes a
// plain wxApp; a test program that needs its own application class defines
// this function itself (it replaces the default at link time). OnInit is
// not called: the tests call it when they want it.
wxApp* CreateGuiTestApp();

// Points HOME at a folder of the test program's own (the toolkit's
// configuration, the recent-file list), "vlm_gui_<tag>_home_<pid>" in the
// temporary folder, and removes the folder when the program ends.
class PrivateHome
{
public:
    explicit PrivateHome(const std::string& tag);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::string m_Path;
};

// Processes pending events (toolkit events, timers, CallAfter, idle
// handling, log messages queued by other threads) for at least ms
// milliseconds; with 0 it processes what is pending and returns.
void PumpEvents(int ms = 0);

// Pumps events until pred() holds or timeout_ms passes; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeout_ms = 5000);

// Starts a window manager (openbox) on the test display for the tests where
// focus, the Escape key or maximising matter; it runs until the test program
// ends. When one already runs, the one started gives up at once and the
// running one is used. Returns once a window manager serves the display
// (bounded wait); false when none could be started.
bool EnsureWindowManager();

// Starts the program |args| names (args[0], looked up in PATH) as a child of
// the test program: it ends with the test program (also when a time-out
// kills it), it has the signals of a fresh program whatever the toolkit's
// threads block or ignore, and it writes nowhere, so that a child never
// keeps open the output the test runner reads to the program's end. Its id,
// or -1.
pid_t StartChild(char* const args[]);

// Ends a child of the test program (the window manager, the X server): a
// signal, a bounded wait, then a kill, so that a child that does not answer
// on a loaded machine never holds the program past its last test. |pid|
// becomes 0.
void StopChild(pid_t& pid);

// Pumps events until the windows stop changing: no pending events and the
// same geometry (size and position of every shown window under top, or of
// every top-level window with a null top) on two checks in a row, with idle
// processing in between. Gives up after timeout_ms; returns whether it
// settled. Layout work that the toolkit or the window manager finishes
// later (a size event after maximising, a wrapped label) is waited for,
// not guessed with a fixed time.
bool WaitForLayout(wxWindow* top = nullptr, int timeout_ms = 10000);

// The screen size the test program was started for ("1280x800"), from the
// VLM_TEST_SCREEN variable: when set, the program runs on an X server of its
// own of that size instead of the one in DISPLAY. Empty when not set.
std::string TestScreen();

// Collects what the program writes to standard error (the toolkit's own
// warnings and criticals go there) while it lives; the text is also passed
// on to the real standard error when it ends.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    // What was written so far.
    std::string Text();
    // The lines holding the given text.
    std::vector<std::string> LinesWith(const std::string& needle);

private:
    int m_Saved = -1;
    std::string m_Path;
};

// Intercepts every modal dialog shown while it lives (message boxes, file
// and folder dialogs included). The handler decides: return wxID_NONE to
// let the dialog really show (e.g. after scheduling a CallAfter that acts on
// it), or any other id to skip showing it and make ShowModal return that id.
// Without a handler every dialog is answered with wxID_OK.
// Every dialog seen is recorded: its class name, title and, for message
// dialogs, the message text.
class ModalAnswerer : public wxModalDialogHook
{
public:
    using Handler = std::function<int(wxDialog*)>;
    explicit ModalAnswerer(Handler handler = Handler());
    ~ModalAnswerer() override;

    struct Seen
    {
        wxString class_name;
        wxString title;
        wxString message;  // message dialogs only
    };
    const std::vector<Seen>& seen() const { return m_Seen; }
    int count() const { return static_cast<int>(m_Seen.size()); }
    // The messages of the message dialogs seen, in order.
    std::vector<wxString> Messages() const;
    // Whether a message dialog with exactly this text was seen.
    bool SawMessage(const wxString& text) const;

protected:
    int Enter(wxDialog* dialog) override;

private:
    Handler m_Handler;
    std::vector<Seen> m_Seen;
};

// Saves what the X server shows as <name>.png in the folder that
// VLM_GUI_SCREENSHOTS names (once the windows have settled); nothing when it
// is not set.
void Screenshot(const std::string& name);

}  // namespace vlmtest
