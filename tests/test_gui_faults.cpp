// The windowed program as a user drives it, under a window manager: keys go
// through the display, dialogs get the focus the window manager gives them.
// Typing a table path, runs that leave the model unmodified, a failed open,
// Escape in the About box and during a run, Save As without extension, the
// closing line of a failed run, the help window, and no clipped text.

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toolbook.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "bench/gen_landscape.h"
#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/progress.h"
#include "vlm_core/metrics.h"
#include "vlm_core/numerics.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/options.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/session.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/gui_log.h"
#include "vlm_gui/helpctrl.h"
#include "vlm_gui/mainframe.h"
#include "vlm_gui/rundialog.h"
#include "vlm_gui/runlist.h"
#include "vlm_gui/view_categorical.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros clash with names used below.
#undef Status
#undef None
#undef Bool

namespace fs = std::filesystem;

using vlmtest::Screenshot;

// A function-local static, so it is built on the first call and kept until the program ends. A new
// CVLM_App is returned on every call.
wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("faults");
    return new CVLM_App;
}

namespace {

// App is a reference to vlmtest::StartedApp, so each App() call below goes through that one
// helper. Several tests call App() on its own before doing anything else, only for the side effect
// of reaching the started application.
constexpr auto& App = vlmtest::StartedApp;

using vlmtest::ActivityLog;
using vlmtest::Click;
using vlmtest::ViewOf;
using vlmtest::WaitForResults;

wxDocManager& Docs()
{
    // Dereferenced without a check: every caller assumes the application has its document manager.
    return *App().GetDocManager();
}

void CloseAll()
{
    // Each document is closed through the shared helper. Tests call this first and last so that no
    // document, and no question about one, is carried from one test into the next.
    vlmtest::CloseAllDocuments(Docs());
}

CVLM_DocCategorical* NewDocument()
{
    // Everything open is closed first, so the returned document is the only one and Docs() lists
    // exactly one document afterwards.
    CloseAll();
    // An empty path with wxDOC_NEW makes a fresh untitled document rather than opening a file.
    wxDocument* doc = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    // Events are pumped so the view is made and laid out before the test reaches for its controls.
    vlmtest::PumpEvents(100);
    // Yields null if creation failed or the document is of another class. Every caller asserts
    // non-null before using it.
    return wxDynamicCast(doc, CVLM_DocCategorical);
}

// Generated ASCII layers in the model's batch, a few metrics of every level.
void PrepareRunModel(const std::shared_ptr<vlm::IModel_CAT>& model, const vlmtest::TempDir& dir, int layers,
                     int size)
{
    // For each layer i, a reproducible landscape is generated with seed 11 + i and written as
    // layer<i>.asc. Its batch line (path, cell size, 999, rows, cols, 1, 9999, IDF_ASCII) is
    // parsed and added to the model. For example, layers 2 and size 60 give layer0.asc and
    // layer1.asc, each 60 by 60. With layers 0, only the options and metrics are set. A failed
    // ASSERT here returns from this helper only, not from the calling test.
    auto session = vlm::get_Session();
    for (int i = 0; i < layers; ++i)
    {
        vlmgen::GenParams params;
        params.rows = size;
        params.cols = size;
        params.classes = 4;
        params.seed = 11 + static_cast<uint64_t>(i);
        params.feature = 6.0;
        const vlmgen::Grid grid = vlmgen::GenerateLandscape(params);
        const std::wstring path = dir.wpath("layer" + std::to_string(i) + ".asc");
        // A grid that could not be written stops the helper before a batch line points at a
        // missing file.
        ASSERT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        const std::wstring line =
            vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols);
        // The line goes through the session's batch liner, the same parser an imported batch file
        // uses. A line it cannot read gives a null record, which the ASSERT on the next line
        // catches.
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        ASSERT_TRUE(record);
        model->get_InputBatch()->Add(record);
    }
    // All three non-sampling levels are switched on, so a run produces patch, class and landscape
    // results.
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10103, 10234, 10235})  // patch AREA, class NP, landscape TA and NP
        model->set_MetricSelected(id, true);
    // Switched off here. The results-folder test turns it back on per case to have the output
    // folder checked.
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
}

// Presses a key through the display once the window has the focus the
// window manager gives it (or after two seconds, whatever the focus).
class KeyWhenActive : public wxTimer
{
public:
    // Polls every 50 ms. m_Waited counts the milliseconds of ticks so far and m_PressedAt is the
    // tick of the last press. The window is held through a weak reference, so it is seen as null
    // once destroyed.
    KeyWhenActive(wxTopLevelWindow* window, int key) : m_Window(window), m_Key(key) { Start(50); }
    // While the window is inactive, it is raised once at 1000 ms and pressed anyway from 2000 ms
    // on. After a press, the next comes at least 700 ms later, up to four presses. Trace, active
    // from the start: presses at 50, 750, 1450 and 2150 ms, then the timer stops. Never active:
    // presses at 2000, 2700, 3400 and 4100 ms.
    void Notify() override
    {
        m_Waited += 50;
        if (!m_Window)
        {
            // The weak reference went null when the window was destroyed, so the key has done its
            // work or the window is gone. Further ticks would have nothing to press into.
            Stop();  // closed
            return;
        }
        if (!m_Window->IsActive())
        {
            if (m_Waited == 1000)
                m_Window->Raise();  // the window manager may still be starting
            if (m_Waited < 2000)
                return;
        }
        // Pressed again now and then while the window stays open (a key sent
        // before the window took the focus goes elsewhere).
        if (pressed && (m_Waited - m_PressedAt) < 700)
            return;
        wxUIActionSimulator keys;
        keys.Char(m_Key);
        pressed = true;
        m_PressedAt = m_Waited;
        // The timer stops after four presses, so a window that ignores the key is not pressed
        // forever. A ModalGuard is left to end it.
        if (++m_Presses >= 4)
            Stop();
    }
    // Read by the tests after the modal loop returns, to tell a press from a dialog that was ended
    // some other way.
    bool pressed = false;

private:
    wxWeakRef<wxTopLevelWindow> m_Window;
    int m_Key;
    int m_Waited = 0;
    int m_PressedAt = 0;
    int m_Presses = 0;
};

// Types a text and Enter through the display once the window is active.
class TypeWhenActive : public wxTimer
{
public:
    // Unlike KeyWhenActive, it keeps a plain pointer and acts exactly once. The timer is stopped
    // before typing.
    TypeWhenActive(wxTopLevelWindow* window, std::string text) : m_Window(window), m_Text(std::move(text))
    {
        Start(50);
    }
    void Notify() override
    {
        m_Waited += 50;
        // Waits at least 300 ms, and until the window is active or 2000 ms have passed. Trace:
        // active at once, it types at the 300 ms tick. Never active, it types at 2000 ms anyway.
        if ((!m_Window->IsActive() && m_Waited < 2000) || m_Waited < 300)
            return;
        Stop();
        wxUIActionSimulator keys;
        keys.Char('a', wxMOD_CONTROL);  // replaces the proposed name
        // The text goes through the display as key presses into whichever control has the focus,
        // not into a control set from code.
        keys.Text(m_Text.c_str());
        wxMilliSleep(100);
        // Enter confirms the dialog with the typed name.
        keys.Char(WXK_RETURN);
        // Set only after the whole sequence has been sent. The test asserts on it once the modal
        // call has returned.
        typed = true;
    }
    bool typed = false;

private:
    wxTopLevelWindow* m_Window;
    std::string m_Text;
    int m_Waited = 0;
};

// Ends a modal dialog that is still open after the time given (a failing
// test must not hang), remembering that it had to.
class ModalGuard : public wxTimer
{
public:
    // Fires once after ms milliseconds. It keeps a plain pointer to the dialog, and the tests
    // reset the guard once the modal loop has returned.
    ModalGuard(wxDialog* dialog, int ms) : m_Dialog(dialog) { StartOnce(ms); }
    void Notify() override
    {
        // A dialog already closed by the key under test is left alone, so forced stays false and
        // the test's EXPECT_FALSE(forced) passes.
        if (m_Dialog->IsModal())
        {
            forced = true;
            // wxID_ABORT is a return code no dialog answer in these tests uses, so a forced end
            // cannot pass for a real answer.
            m_Dialog->EndModal(wxID_ABORT);
        }
    }
    bool forced = false;

private:
    wxDialog* m_Dialog;
};

// What a run of the document's model showed, every dialog answered and the
// run dialog's Proceed clicked should it come.
struct AnsweredRun
{
    bool run_dialog_shown = false;
    // Set from whether the answerer saw the model's refusal message box.
    bool refused = false;  // "Model cannot run in its current state, ..." was shown
    // The document's activity log, read after the run and its storing of results have finished.
    wxString log;
};

// Every dialog but the run dialog is answered wxID_OK. The run dialog is answered wxID_NONE, and
// its Proceed click is queued with CallAfter instead of done inside the answer, so it runs from
// the event loop after the answer has returned.
AnsweredRun RunAnsweringProceed(CVLM_DocCategorical* doc)
{
    AnsweredRun seen;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
        if (!run)
            return wxID_OK;
        seen.run_dialog_shown = true;
        run->CallAfter([run]() { Click(run->m_ProceedButton); });
        return wxID_NONE;
    });
    doc->RunAnalysis();
    // RunAnalysis may return while results are still being stored. The log is read only after that
    // has finished, so its closing lines are in it.
    WaitForResults(doc);
    seen.log = ActivityLog(doc);
    // A model refused before the run shows this message box instead of the run dialog. The two
    // fields together tell a refusal from a run.
    seen.refused = answer.SawMessage("Model cannot run in its current state, please review log messages for details.");
    return seen;
}

}  // namespace

// ---------------------------------------------------------------- faults

TEST(GuiFaults, TypingATablePathLogsNoErrorAndStoresWhatWasTyped)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // The picker is looked up by name under the main frame. Its text control must exist, because
    // the keys are typed into it.
    auto* picker =
        wxDynamicCast(wxWindow::FindWindowByName("ID_PICK_FILE_EDGE_DEPTH", App().GetMainFrame()), wxFilePickerCtrl);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->GetTextCtrl(), nullptr);
    // The working directory is taken before typing. A picker that reacted to the typed path by
    // changing folders would show up in the comparison at the end.
    const wxString folder_before = wxGetCwd();
    // Simulated keys go to the window with the display's focus, so the frame must be active before
    // the text control is given the focus.
    App().GetMainFrame()->Raise();
    ASSERT_TRUE(vlmtest::PumpUntil([]() { return App().GetMainFrame()->IsActive(); }, 3000));
    picker->GetTextCtrl()->SetFocus();
    vlmtest::PumpEvents(100);

    // A path whose folder does not exist. The model must store it exactly as typed, without
    // checking or resolving it.
    const std::string typed = "/no/such/folder/depth.vtb";
    wxUIActionSimulator keys;
    // Each character arrives as a separate key event, so every partial path from "/" onward passes
    // through the picker's handlers.
    keys.Text(typed.c_str());
    vlmtest::PumpEvents(300);

    const wxString log = ActivityLog(doc);
    // The log must mention no working directory and no error for any of the partial paths typed on
    // the way.
    EXPECT_FALSE(log.Contains("working directory")) << log;
    EXPECT_FALSE(log.Contains("Error")) << log;
    EXPECT_EQ(wxGetCwd(), folder_before);
    EXPECT_EQ(picker->GetPath(), wxString(typed));
    // The model's string and the picker's path must both hold the full typed text, with the last
    // key included.
    EXPECT_EQ(doc->GetModel()->get_String(vlm::pclTABLE_PATH_EDGE_DEPTH), vlm::FromUtf8(typed));
    CloseAll();
}

TEST(GuiFaults, ARunLeavesASavedModelUnmodified)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Two 60 by 60 layers, so the run gives two result sets.
    PrepareRunModel(doc->GetModel(), dir, 2, 60);
    // The run reads the table for each layer into the model's tables.
    vlmtest::WriteFileBytes(dir / "contrast.vtb",
                            "VTB_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4)\n0, 0.5, 0.5, 0.5\n0.5, 0, 0.5, 0.5\n"
                            "0.5, 0.5, 0, 0.5\n0.5, 0.5, 0.5, 0\n");
    doc->GetModel()->set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, dir.wpath("contrast.vtb"));
    // The views are refreshed so the new table path reaches the controls before saving, and saving
    // does not leave a view out of step with the model.
    doc->UpdateAllViews();
    const wxString path(dir.wpath("saved.vmd"));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // The second argument marks the document as having been saved under this name. Together with
    // the save, this clears the modified flag.
    doc->SetFilename(path, true);
    vlmtest::PumpEvents(50);
    ASSERT_FALSE(doc->IsModified());
    // The title is kept to compare after the run, so that a modified mark added in any form is
    // caught.
    const wxString title_before = App().GetMainFrame()->GetTitle();
    EXPECT_FALSE(title_before.Contains("*")) << title_before;

    vlmtest::ModalAnswerer answer([](wxDialog* dialog) -> int {
        auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
        if (!run)
            return wxID_OK;
        run->CallAfter([run]() { Click(run->m_ProceedButton); });
        return wxID_NONE;
    });
    wxCommandEvent command(wxEVT_MENU, 20304);
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    WaitForResults(doc);
    vlmtest::PumpEvents(200);

    // Two layers give two result sets. This proves the run really happened before the test checks
    // that it left the model unmodified.
    EXPECT_EQ(doc->GetResultStore()->idx_end(), 2);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(App().GetMainFrame()->GetTitle(), title_before);
    // Closing asks nothing.
    vlmtest::ModalAnswerer closing;
    // false lets each document ask about unsaved changes instead of being closed without asking.
    Docs().CloseDocuments(false);
    vlmtest::PumpEvents(0);
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 0u);
}

TEST(GuiFaults, AFailedOpenLeavesNoDocumentToSave)
{
    vlmtest::TempDir dir;
    // Reached first so the application is started before the loop opens documents through its
    // manager.
    App();
    CloseAll();
    // Each case damages a saved model file in one way and gives the end of the message the user
    // must see.
    const struct
    {
        const char* sql;
        const char* reason;
    } cases[] = {
        // A model file that breaks half-way through loading: its layers
        // read, its scenarios not.
        {"DROP TABLE vlm_scenarios;", "no such table: vlm_scenarios."},
        // A value stored as text: the console program's words.
        {"UPDATE vlm_table_numerics SET value = '4x' WHERE numeric_idx = 30010;",
         ": the numeric parameter NEIGHBORHOOD_RULE holds \"4x\", which is not a number."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sql);
        // The file from the previous case is removed, so Create writes a new one rather than
        // meeting an existing file.
        std::filesystem::remove(dir / "junk.vmd");
        {
            auto model = vlm::create_Model_CAT(1);
            PrepareRunModel(model, dir, 1, 10);
            // A one-layer model is saved, then damaged with the case's SQL through a separate
            // connection. The scope ends that connection and the model before the program opens
            // the file.
            ASSERT_EQ(vlm::create_DB_SQLite3()->Create(model, dir.wpath("junk.vmd")), vlm::vlmSuccess);
            sqlite3x::sqlite3_connection db;
            db.open_existing(dir.wpath("junk.vmd"));
            db.execute_nonquery(c.sql);
        }
        // Every question is answered with Cancel, as a user who never saw a
        // document would.
        vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_CANCEL; });
        // wxDOC_SILENT opens without a file dialog. A load that fails must yield no document at
        // all.
        EXPECT_EQ(Docs().CreateDocument(wxString(dir.wpath("junk.vmd")), wxDOC_SILENT), nullptr);
        vlmtest::PumpEvents(50);
        // Exactly one message. A second one, such as a question about saving a half-loaded model,
        // fails the test.
        ASSERT_EQ(answer.count(), 1);
        // The loader's reason, not the general hint that sends the user
        // looking for a missing file.
        const wxString said = answer.seen().front().message;
        EXPECT_TRUE(said.StartsWith("Errors were encountered while reading the model file")) << said;
        // The message must end with the loader's own reason for this case, compared as UTF-8.
        EXPECT_TRUE(said.EndsWith(wxString::FromUTF8(c.reason))) << said;
    }
    // After all cases, no document is left from a failed open.
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 0u);
    EXPECT_EQ(App().GetMainFrame()->GetContentWindow()->GetId(), 5105);

    // The next actions ask about nothing.
    vlmtest::ModalAnswerer later([](wxDialog*) { return wxID_CANCEL; });
    // A new document and a close right after must show no dialog at all, which proves the failed
    // opens left nothing behind that would ask.
    wxDocument* doc = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    EXPECT_NE(doc, nullptr);
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 1u);
    Docs().CloseDocuments(false);
    EXPECT_EQ(later.count(), 0);
}

TEST(GuiFaults, EscapeClosesTheAboutBoxWhichShowsItsLinesWhole)
{
    App();
    // Each flag is written inside the CallAfter while the About box is modal, and read only after
    // ProcessEvent has returned.
    bool escaped = false, forced = false, copyright_whole = false, version_whole = false;
    std::unique_ptr<KeyWhenActive> key;
    std::unique_ptr<ModalGuard> guard;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* about = dynamic_cast<vlm::CDLG_About*>(dialog);
        if (!about)
            return wxID_OK;
        // The checks run from the event loop while the box is modal, because ProcessEvent below
        // does not return until the box closes.
        about->CallAfter([&, about]() {
            vlmtest::PumpEvents(300);  // mapped and sized by the window manager
            // A text counts as whole when it is at least as wide as its best size and lies inside
            // the dialog's client area.
            auto fits = [about](wxWindow* text) {
                const wxRect box = about->GetClientRect();
                return text->GetSize().x >= text->GetBestSize().x && box.Contains(text->GetRect());
            };
            copyright_whole = fits(about->m_CopyrightText);
            version_whole = fits(about->m_VersionText);
            // Escape is pressed through the display. The guard ends the box after five seconds
            // should Escape not close it.
            key = std::make_unique<KeyWhenActive>(about, WXK_ESCAPE);
            guard = std::make_unique<ModalGuard>(about, 5000);
        });
        return wxID_NONE;
    });
    wxCommandEvent command(wxEVT_MENU, wxID_ABOUT);
    // Returns only after the About box's modal loop has ended, whether through Escape or through
    // the guard.
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    forced = guard && guard->forced;
    // Escape counts only if the key was sent and the guard did not have to end the box.
    escaped = key && key->pressed && !forced;
    EXPECT_EQ(answer.count(), 1);
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(forced);
    EXPECT_TRUE(copyright_whole);
    EXPECT_TRUE(version_whole);
    // The timers are destroyed only after the box has gone. KeyWhenActive had already seen its
    // weak reference turn null.
    key.reset();
    guard.reset();
}

TEST(GuiFaults, EscapeDuringARunCancelsItAndTheLogSaysSo)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Eight layers of 1200 by 1200 cells, so the run is still going when Escape arrives. Fewer
    // than eight result sets at the end shows it was cut short.
    PrepareRunModel(doc->GetModel(), dir, 8, 1200);
    std::unique_ptr<KeyWhenActive> key;
    std::unique_ptr<ModalGuard> guard;
    bool cancel_requested = false;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
        if (!run)
            return wxID_OK;
        run->CallAfter([&, run]() {
            Click(run->m_ProceedButton);
            // Escape is aimed at the run dialog only once Proceed has started the run. The guard
            // allows a full minute before ending the dialog.
            key = std::make_unique<KeyWhenActive>(run, WXK_ESCAPE);
            guard = std::make_unique<ModalGuard>(run, 60000);
            // The flag is taken on each of the dialog's timer events while it is open, and kept
            // once true. Once the dialog has closed, there is nothing left to ask.
            run->Bind(wxEVT_TIMER, [&, run](wxTimerEvent& event) {
                cancel_requested = cancel_requested || run->was_CancelRequested();
                event.Skip();
            });
        });
        return wxID_NONE;
    });
    doc->RunAnalysis();
    WaitForResults(doc);
    // An ASSERT, because without a key press the remaining checks would say nothing about Escape.
    ASSERT_TRUE(key && key->pressed);
    EXPECT_FALSE(guard->forced);
    EXPECT_TRUE(cancel_requested);
    // Fewer than eight result sets: the cancel stopped the run before its last layer.
    EXPECT_LT(doc->GetResultStore()->idx_end(), 8);
    const wxString log = ActivityLog(doc);
    EXPECT_TRUE(log.Contains("Model execution cancelled by user.")) << log;
    EXPECT_TRUE(log.Contains("Run cancelled by user.")) << log;
    EXPECT_FALSE(log.Contains("Run completed in")) << log;
    key.reset();
    guard.reset();
    CloseAll();
}

TEST(GuiFaults, SaveAsAddsTheModelExtensionToANameTypedWithoutOne)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Changing the description marks the document modified, so the successful Save As is what
    // clears the flag checked below.
    doc->GetModel()->set_Description(L"saved as");
    wxString wildcard;
    std::unique_ptr<TypeWhenActive> typing;
    std::unique_ptr<ModalGuard> guard;
    // Only the file dialog gets typing and a guard. Any other dialog, such as a confirmation, is
    // answered wxID_OK.
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_OK;
        // The real file dialog; the name is typed into it without extension.
        wildcard = files->GetWildcard();
        // The dialog opens in the temporary folder, so the bare name typed in it is saved there.
        files->SetDirectory(wxString(dir.path().wstring()));
        typing = std::make_unique<TypeWhenActive>(files, "mymodel");
        guard = std::make_unique<ModalGuard>(files, 8000);
        return wxID_NONE;
    });
    wxCommandEvent command(wxEVT_MENU, wxID_SAVEAS);
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    vlmtest::PumpEvents(50);
    // Typing must have happened before the checks, or the missing file would say nothing about
    // extensions.
    ASSERT_TRUE(typing && typing->typed);
    EXPECT_FALSE(guard->forced);
    typing.reset();
    guard.reset();
    EXPECT_TRUE(wildcard.Contains("*.vmd")) << wildcard;
    EXPECT_TRUE(fs::exists(dir / "mymodel.vmd"));
    // No file without the extension may be left next to the one with it.
    EXPECT_FALSE(fs::exists(dir / "mymodel"));
    EXPECT_EQ(doc->GetFilename(), wxString(dir.wpath("mymodel.vmd")));
    EXPECT_FALSE(doc->IsModified());
    CloseAll();

    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // Only a final ".vmd", in any letter case, counts as the extension. "run 1.2" ends in ".2", so
    // ".vmd" is still added after it.
    const Case cases[] = {
        {"/data/model", "/data/model.vmd"},
        {"/data/model.vmd", "/data/model.vmd"},
        {"/data/model.VMD", "/data/model.VMD"},
        {"/data/run 1.2", "/data/run 1.2.vmd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVLM_DocCategorical::WithModelExtension(c.typed), wxString(c.saved)) << c.typed;
}

TEST(GuiFaults, ALayerTheRunWouldFailIsRefusedBeforeTheRunAndChangesNothing)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // One 40 by 40 layer, so the check below has exactly one file to read.
    PrepareRunModel(doc->GetModel(), dir, 1, 40);
    // The layer is there but holds no grid: the check reads it before the run.
    vlmtest::WriteFileBytes(dir / "layer0.asc", "this is not a grid\n");
    // The modified flag is cleared, so any mark after the refused run comes from the check itself.
    doc->Modify(false);
    const AnsweredRun run = RunAnsweringProceed(doc);
    const wxString& log = run.log;
    EXPECT_TRUE(run.refused);
    EXPECT_TRUE(log.Contains(wxString(dir.wpath("layer0.asc")))) << log;
    // The refusal comes before the run dialog. The user is never offered Proceed for a model that
    // cannot run.
    EXPECT_FALSE(run.run_dialog_shown);
    EXPECT_FALSE(log.Contains("Starting run")) << log;
    EXPECT_FALSE(log.Contains("Run completed in")) << log;
    // Reading the layer and its tables is no edit of the model.
    EXPECT_FALSE(doc->IsModified());
    CloseAll();
}

// A map written again under its name with 60 m cells, where its layer row
// keeps the 30 m it was added with: the check refuses it before the run,
// naming both sizes, as the console program's does.
TEST(GuiFaults, AMapWrittenAgainWithOtherCellsIsRefusedBeforeTheRun)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // No layer is generated here. Only the options and metrics are set, and the one layer comes
    // from the GeoTIFF below.
    PrepareRunModel(doc->GetModel(), dir, 0, 0);
    const std::string map = (dir.path() / "land.tif").u8string();
    const auto write_cells = [&map](double cell) {
        // Drivers are registered before the GTiff driver is looked up by name. Calling it more
        // than once is harmless.
        GDALAllRegister();
        // One band of 32-bit integers, 20 by 20 cells. A failed create ends this lambda through
        // its ASSERT, not the test.
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), map.c_str(), 20, 20, 1, GDT_Int32, nullptr);
        ASSERT_NE(ds, nullptr);
        // North-up transform: the origin at the top-left corner, with cell wide cells across and
        // cell high cells going down.
        double gt[6] = {500000.0, cell, 0.0, 4000000.0, 0.0, -cell};
        GDALSetGeoTransform(ds, gt);
        std::vector<int32_t> cells(400);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = 1 + static_cast<int32_t>(i % 20) / 5;
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 20, 20, cells.data(), 20, 20, GDT_Int32, 0, 0),
                  CE_None);
        GDALClose(ds);
    };
    // The layer is added while the map states 30 m cells. The line leaves cell size, rows and
    // columns as x, so the record reads them from the map as it is now.
    write_cells(30.0);
    const std::wstring line = vlm::FromUtf8(map) + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
    auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    ASSERT_TRUE(record);
    doc->GetModel()->get_InputBatch()->Add(record);
    // The same file is written again with 60 m cells. The layer row keeps the 30 it was added
    // with.
    write_cells(60.0);
    doc->UpdateAllViews();
    // The modified flag is cleared, so the check's refusal alone is what this run shows.
    doc->Modify(false);
    const AnsweredRun run = RunAnsweringProceed(doc);
    const wxString& log = run.log;
    EXPECT_TRUE(run.refused);
    EXPECT_TRUE(log.Contains(wxString::FromUTF8("The row count, column count or cell size of the layer " + map +
                                                " (rows 20, columns 20, cell size 30) is not the map's own: the map "
                                                "states 20 rows, 20 columns and cells of 60")))
        << log;
    EXPECT_FALSE(run.run_dialog_shown);
    EXPECT_FALSE(log.Contains("Run completed in")) << log;
    CloseAll();
}

TEST(GuiFaults, AResultFolderThatCannotTakeTheResultsStopsTheRunBeforeItStarts)
{
    vlmtest::TempDir dir;
    struct Case
    {
        bool auto_save;
        std::wstring base_path;
        // An empty text means the run goes ahead. Otherwise the text is part of the log line the
        // refusal must write.
        const char* logged;  // empty: the run goes ahead
        // Defaults to false, so only the last case sets it.
        bool moving_window = false;
    };
    const Case cases[] = {
        {true, L"/proc/results", "'/proc' cannot be written: "},
        {true, dir.wpath("missing/results"), "must be an existing folder."},
        {false, L"/proc/results", ""},  // nothing is saved, so nothing is checked
        {true, L"/proc/results", "", true},  // its rasters go beside the layer, not under the path
    };
    for (const Case& c : cases)
    {
        // Each case is traced by its folder and whether saving is on, so a failure names the case.
        SCOPED_TRACE(vlm::ToUtf8(c.base_path) + (c.auto_save ? " saved" : " not saved"));
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        PrepareRunModel(doc->GetModel(), dir, 1, 30);
        doc->GetModel()->set_Option(vlm::AUTO_SAVE_RESULTS, c.auto_save);
        doc->GetModel()->set_String(vlm::OUTPUT_FOLDER_PATH, c.base_path);
        if (c.moving_window)
        {
            // A moving-window run over a square kernel of side 5 with landscape-level statistics.
            // The third case's folder is then checked for a run that writes its results elsewhere.
            doc->GetModel()->set_AnalysisType(vlm::atXMWA);
            doc->GetModel()->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
            doc->GetModel()->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
            doc->GetModel()->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 5);
        }
        // The views are refreshed so the run starts from controls that show the case's settings.
        doc->UpdateAllViews();
        bool run_dialog_shown = false;
        vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
            auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
            if (!run)
                return wxID_OK;
            run_dialog_shown = true;
            run->CallAfter([run]() { Click(run->m_ProceedButton); });
            return wxID_NONE;
        });
        wxCommandEvent command(wxEVT_MENU, 20304);  // Analysis > Run
        App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
        WaitForResults(doc);
        const wxString log = ActivityLog(doc);
        // A case is refused exactly when its logged text is not empty.
        const bool refused = *c.logged != '\0';
        if (refused)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log;
            EXPECT_TRUE(
                answer.SawMessage("Model cannot run in its current state, please review log messages for details."));
            EXPECT_FALSE(run_dialog_shown);
            EXPECT_FALSE(log.Contains("Starting run")) << log;
            // A refused run stores no result set.
            EXPECT_EQ(doc->GetResultStore()->idx_end(), 0);
        }
        else
        {
            EXPECT_TRUE(run_dialog_shown);
            EXPECT_TRUE(log.Contains("Starting run")) << log;
            EXPECT_TRUE(log.Contains("Run completed in")) << log;
            EXPECT_FALSE(log.Contains("cannot be written")) << log;
            // The moving window keeps no result set: its results are the rasters.
            EXPECT_EQ(doc->GetResultStore()->idx_end(), c.moving_window ? 0 : 1);
        }
        CloseAll();
    }
}

TEST(GuiFaults, PromptsCarryTheProductName)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Changing the description is enough to mark the document modified, which the ASSERT on the
    // next line checks.
    doc->GetModel()->set_Description(L"changed");
    ASSERT_TRUE(doc->IsModified());
    // wxID_NO discards the changes, so the document closes after the one question.
    vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_NO; });
    Docs().CloseDocuments(false);
    vlmtest::PumpEvents(0);
    ASSERT_EQ(answer.count(), 1);
    EXPECT_TRUE(answer.seen().front().message.StartsWith("Do you want to save changes")) << answer.seen().front().message;
    // The question's title is checked as well as its text.
    EXPECT_EQ(answer.seen().front().title, wxString("Velmora"));
}

// ---------------------------------------------------------------- help

#if defined(VLM_HELP_BOOK)
TEST(GuiHelp, HelpContentsOpensTheBookAndATopicOpensItsPage)
{
    App();
    vlm::CHelpController_HTML* help = App().GetHelpController();
    ASSERT_NE(help, nullptr);
    // L"" placed before the macro's narrow literal makes the joined literal wide, as Initialize
    // takes.
    ASSERT_TRUE(help->Initialize(L"" VLM_HELP_BOOK));
    wxCommandEvent command(wxEVT_MENU, wxID_HELP_CONTENTS);
    // Sent as the menu command, so it goes through the frame's own handler rather than the
    // controller directly.
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
    wxHtmlHelpController* controller = help->get_Controller();
    ASSERT_NE(controller, nullptr);
    // The help frame can appear after the command returns, so the test waits up to five seconds
    // for it.
    ASSERT_TRUE(vlmtest::PumpUntil(
        [controller]() { return controller->GetFrame() && controller->GetFrame()->IsShown(); }, 5000));
    wxHtmlWindow* page = controller->GetHelpWindow()->GetHtmlWindow();
    EXPECT_TRUE(page->GetOpenedPage().Contains("index.html")) << page->GetOpenedPage();
    EXPECT_TRUE(page->ToText().Contains("Metrics by level"));

    // A topic by its title; the metric list comes from the catalogue.
    EXPECT_TRUE(help->DisplaySection(L"Metrics by level"));
    vlmtest::PumpEvents(100);
    EXPECT_TRUE(page->GetOpenedPage().Contains("metrics.html")) << page->GetOpenedPage();
    const wxString text = page->ToText();
    for (const char* acronym : {"pAREA", "cPLAND", "lCONTAG", "lSHDI"})
        EXPECT_TRUE(text.Contains(acronym)) << acronym;

    EXPECT_TRUE(help->DisplaySection(L"The console program"));
    vlmtest::PumpEvents(100);
    EXPECT_TRUE(page->GetOpenedPage().Contains("console.html")) << page->GetOpenedPage();
    // The help frame is closed at once, so it does not cover the windows of later tests.
    controller->GetFrame()->Close(true);
    vlmtest::PumpEvents(100);
}
#endif

TEST(GuiHelp, WithoutTheBookHelpLogsWhereItLooked)
{
    App();
    // Captures the log while the failed help calls run, so the message naming the path can be
    // checked.
    vlmtest::LogCapture log;
    // A controller of its own, not the application's, so the failed Initialize leaves the
    // application's help untouched.
    vlm::CHelpController_HTML help;
    EXPECT_FALSE(help.Initialize(L"/nonexistent/folder/VLM4.htb"));
    // Asking for the contents after a failed Initialize must fail too, and not show an empty
    // window.
    EXPECT_FALSE(help.DisplayContents());
    EXPECT_TRUE(log.Contains(L"Help file not found: /nonexistent/folder/VLM4.htb"));
}

TEST(GuiFaults, ManyResultSetsAreKeptInStepsWhileTheWindowIsServed)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Names run from point_0001 to point_25000. The format gives at least four digits, so the
    // numbers from 10000 on have five.
    const int count = 25000;  // a cancelled sampling run hands back this many and more
    std::vector<vlm::IResultsetSTDPtr> sets;
    for (int i = 0; i < count; ++i)
    {
        auto set = vlm::CreateResultsetSTD(1, vlm::wfmt(L"point_%04d", i + 1));
        set->SetInt2(-1, -1, vlm::mid::lNP, i);
        sets.push_back(set);
    }
    // The last set is replaced by one with a much longer name, to check the run list's width
    // against its widest entry.
    sets.back() = vlm::CreateResultsetSTD(1, L"a sample with a much longer name than the others");
    int done = 0;
    // The callback counts completions. It must run exactly once, after all sets are stored.
    doc->StoreRunResults(sets, [&done]() { ++done; });
    // The call returns after one bounded step; the rest follows from the
    // event loop, which serves other events in between.
    EXPECT_TRUE(doc->IsStoringResults());
    EXPECT_LT(doc->GetResultStore()->idx_end(), count);
    int stored_when_served = -1;
    // Queued on the event loop. The value it records must be taken while storing is still in
    // progress, which shows that other events are served between the steps.
    doc->GetFirstView()->GetFrame()->CallAfter(
        [&]() { stored_when_served = doc->GetResultStore()->idx_end(); });
    WaitForResults(doc);
    EXPECT_GE(stored_when_served, 0);
    EXPECT_LT(stored_when_served, count);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(doc->GetResultStore()->idx_end(), count);
    // The stored sets are the very objects handed in, compared as pointers.
    EXPECT_EQ(doc->GetResultStore()->At(count - 2), sets[count - 2]);

    // The run list holds them all, drawn on demand; the widest entry is
    // reachable by scrolling sideways.
    ViewOf(doc)->OnRunResultsStored();
    auto* runs = dynamic_cast<vlm::CRunList*>(wxWindow::FindWindowByName("IDC_RUN_LIST", App().GetMainFrame()));
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->GetCount(), static_cast<unsigned>(count));
    EXPECT_EQ(runs->GetString(0), wxString("R-001 [point_0001]"));
    EXPECT_EQ(runs->GetSelection(), 0);
    const wxString longest = runs->GetString(count - 1);
    EXPECT_EQ(longest, wxString("R-001 [a sample with a much longer name than the others]"));
    // The first column is at least as wide as the widest entry's text, so that entry can be read
    // by scrolling.
    EXPECT_GE(runs->GetColumnWidth(0), runs->GetTextExtent(longest).x);
    CloseAll();
}

// ---------------------------------------------------------------- layout

namespace {

// Controls whose text is cut: narrower (or lower) than their text needs, or
// reaching past the visible part of their scrolled page (unless the page may
// scroll sideways), or a scrolled page larger than the window holding it
// (its scroll bars would be out of sight).
std::vector<wxString> ClippedTexts(wxWindow* top, bool sideways = false)
{
    // Each entry reads as name, quoted label and reason, for example "80x20 < 96x20" when a box 80
    // by 20 needs 96 by 20.
    std::vector<wxString> out;
    // A std::function, so the lambda can call itself for the children.
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        // A window that is not on screen is skipped together with all its children.
        if (!window->IsShownOnScreen())
            return;
        // Only these four kinds of control, and only with a non-empty label, are measured against
        // the size their text needs.
        const bool text = wxDynamicCast(window, wxStaticText) || wxDynamicCast(window, wxCheckBox) ||
                          wxDynamicCast(window, wxRadioButton) || wxDynamicCast(window, wxButton);
        if (text && !window->GetLabel().empty())
        {
            const wxSize best = window->GetBestSize();
            const wxSize size = window->GetSize();
            wxString why;
            // Too narrow or too low for its text, by the toolkit's own best size.
            if (size.x < best.x || size.y < best.y)
                why = wxString::Format("%dx%d < %dx%d", size.x, size.y, best.x, best.y);
            // Reaching past the right edge of the nearest scrolled parent's view.
            for (wxWindow* parent = window->GetParent(); parent && why.empty() && !sideways;
                 parent = parent->GetParent())
            {
                if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent))
                {
                    const wxRect on_screen = window->GetScreenRect();
                    // The visible part of the scrolled page in screen coordinates. One pixel
                    // either side is tolerated.
                    const wxRect view = wxRect(scrolled->GetScreenPosition(), scrolled->GetClientSize());
                    if (on_screen.GetRight() > view.GetRight() + 1)
                        why = "past the right edge of " + scrolled->GetName();
                    else if (on_screen.GetLeft() < view.GetLeft() - 1)
                        why = "past the left edge of " + scrolled->GetName();
                    break;
                }
                if (parent->IsTopLevel())
                    break;
            }
            if (!why.empty())
                out.push_back(window->GetName() + " \"" + window->GetLabel() + "\": " + why);
        }
        // Any scrolled page, with or without a text, must fit inside its parent, or its scroll
        // bars could be out of sight.
        if (dynamic_cast<wxScrolledWindow*>(window))
        {
            const wxRect holder = window->GetParent()->GetScreenRect();
            if (!holder.Contains(window->GetScreenRect()))
                out.push_back(window->GetName() + ": larger than the window holding it");
        }
        for (wxWindow* child : window->GetChildren())
            walk(child);
    };
    // The walk starts with top itself, so a text control passed directly is measured too.
    walk(top);
    return out;
}

// Whether a text control shows one of its lines twice, one under the other,
// as read straight from the display: runs of rows holding ink, compared
// with the run under them (the scroll bar at the right edge left out).
bool ShowsALineTwice(wxTextCtrl* control)
{
    // The screen is read only after layout has settled, or a half-drawn control would compare
    // wrongly.
    vlmtest::WaitForLayout();
    const wxRect rect(control->GetScreenPosition(), control->GetClientSize());
    // A separate connection to the display named by the environment. It is closed on every path
    // out of the function.
    Display* display = XOpenDisplay(nullptr);
    // Returns false when there is no display, or when the client area is too narrow for the
    // columns kept below.
    if (!display || rect.width <= 20 || rect.height <= 0)
    {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    // The pixels are read from the root window at the control's place, so they show exactly what
    // is on the screen.
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                             AllPlanes, ZPixmap);
    std::vector<std::vector<unsigned long>> rows;
    if (shot)
    {
        for (int y = 0; y < rect.height; ++y)
        {
            std::vector<unsigned long> row;
            // Columns 0 to 2 at the left and the last 20 at the right, where the scroll bar is,
            // are left out. The top and bottom rows are skipped further down.
            for (int x = 3; x < rect.width - 20; ++x)
                row.push_back(XGetPixel(shot, x, y));
            rows.push_back(std::move(row));
        }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    // Runs of rows that hold more than the background (the commonest pixel)
    // and the control's border.
    std::map<unsigned long, int> counts;
    for (const auto& row : rows)
        for (unsigned long pixel : row)
            ++counts[pixel];
    // The background is the commonest pixel value. Among equal counts, the strict comparison keeps
    // the lowest value, because the map is in ascending order.
    unsigned long paper = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts)
        if (count > most)
            std::tie(paper, most) = std::tie(pixel, count);
    // Half-open row ranges [first, second) of consecutive inked rows, each standing for one line
    // of text.
    std::vector<std::pair<int, int>> runs;
    auto inked = [&](const std::vector<unsigned long>& row) {
        return std::any_of(row.begin(), row.end(), [paper](unsigned long p) { return p != paper; });
    };
    // The first and last rows are skipped as the control's border.
    for (int y = 1; y + 1 < static_cast<int>(rows.size()); ++y)
    {
        if (!inked(rows[y]))
            continue;
        if (!runs.empty() && runs.back().second == y)
            ++runs.back().second;
        else
            runs.push_back({y, y + 1});
    }
    // Only neighbouring runs are compared. For example, runs [4, 16) and [18, 30) are both 12 rows
    // high and match only if every row pair is equal, pixel for pixel.
    for (size_t i = 1; i < runs.size(); ++i)
    {
        const auto& a = runs[i - 1];
        const auto& b = runs[i];
        if (a.second - a.first == b.second - b.first &&
            std::equal(rows.begin() + a.first, rows.begin() + a.second, rows.begin() + b.first))
            return true;
    }
    return false;
}

// The main window maximised by the window manager and laid out.
CVLM_MainFrame* MaximisedFrame()
{
    // EXPECT is used rather than ASSERT, so the frame is returned even if maximising or layout did
    // not finish in time.
    CVLM_MainFrame* frame = App().GetMainFrame();
    frame->Maximize(true);
    EXPECT_TRUE(vlmtest::PumpUntil([frame]() { return frame->IsMaximized(); }, 10000));
    EXPECT_TRUE(vlmtest::WaitForLayout());
    return frame;
}

// A layer in a folder with a long name, as layers often are.
std::wstring LongPathLayer(const std::shared_ptr<vlm::IModel_CAT>& model, const vlmtest::TempDir& dir)
{
    // Needs layer0.asc in dir and at least one layer in the batch, which PrepareRunModel must have
    // made first.
    const fs::path folder =
        dir.path() / "a-rather-long-folder-name-for-the-landscape-layers-of-the-study" / "2026-field-season";
    fs::create_directories(folder);
    // The copy fails with an exception if the target already exists, so this is called once per
    // folder.
    fs::copy_file(dir / "layer0.asc", folder / "layer0.asc");
    auto first = model->get_InputBatch()->get_Layer(0);
    const std::wstring path = (folder / "layer0.asc").wstring();
    // The first layer's cell size and dimensions are reused, since the copied file holds the same
    // grid.
    const std::wstring line = vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, first->get_CellSize(),
                                        first->get_RowCount(), first->get_ColCount());
    auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    EXPECT_TRUE(record);
    // A line that could not be read fails the test. The path is still returned, though no layer
    // was added.
    if (record)
        model->get_InputBatch()->Add(record);
    return path;
}

// How many columns of a grid, from the first, are whole in its visible part.
int WholeColumnsInSight(wxGrid* grid)
{
    // Columns are summed from the first while the right edge stays within the grid window. For
    // example, widths 100, 120 and 90 with 250 visible give 2.
    int right = 0, whole = 0;
    const int visible = grid->GetGridWindow()->GetClientSize().x;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
    {
        right += grid->GetColSize(col);
        if (right > visible)
            break;
        ++whole;
    }
    return whole;
}

// The layout tests run at the screen sizes their registrations give.
bool Is1280x800()
{
    // Some checks, such as how many metric columns must be in sight, are stricter at this screen
    // size.
    return vlmtest::TestScreen() == "1280x800";
}

}  // namespace

TEST(GuiLayout, NoPageOfTheMainWindowCutsItsTexts)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Two layers of 50 by 50, then the long-path copy as a third.
    PrepareRunModel(doc->GetModel(), dir, 2, 50);
    const std::wstring long_path = LongPathLayer(doc->GetModel(), dir);
    // Switched off, so the fixed-depth box shows "Not set", which is checked below.
    doc->GetModel()->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, false);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    EXPECT_GE(frame->GetSize().x, 1000);
    Screenshot("main");

    CVLM_ViewCategorical* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // Every page of the options notebook and of the metric notebooks.
    auto* options = wxDynamicCast(wxWindow::FindWindowByName("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame), wxNotebook);
    ASSERT_NE(options, nullptr);
    // Every page of the options notebook is shown in turn and checked for cut texts.
    for (size_t page = 0; page < options->GetPageCount(); ++page)
    {
        options->SetSelection(page);
        vlmtest::WaitForLayout();
        Screenshot("options_" + std::to_string(page));
        for (const wxString& clipped : ClippedTexts(options->GetPage(page)))
            ADD_FAILURE() << "options page " << page << ": " << clipped;
    }
    // The input layers with the long-named layer selected: its properties
    // and the batch buttons stay in the pane; the list shortens the folder.
    options->SetSelection(0);
    auto* layers = wxDynamicCast(wxWindow::FindWindowByName("ID_LIST_INPUTS", frame), wxListCtrl);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetItemCount(), 3);
    // The long-path layer is the third item. Selecting it fills the properties pane with that
    // layer's values.
    layers->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    vlmtest::WaitForLayout();
    Screenshot("options_layer_selected");
    EXPECT_EQ(layers->GetItemText(2), wxString(fs::path(long_path).filename().wstring()));
    // The folder whole, or its end after "..." where the list is too narrow.
    const wxString folder(fs::path(long_path).parent_path().wstring());
    const wxString shown_folder = layers->GetItemText(2, 1);
    // The folder column may shorten a long folder to "..." followed by its end. The end shown must
    // be the real end of the folder.
    EXPECT_TRUE(shown_folder == folder || (shown_folder.StartsWith("...") && folder.EndsWith(shown_folder.Mid(3))))
        << shown_folder;
    auto* rows = wxDynamicCast(wxWindow::FindWindowByName("wxID_FILE_ROW_COUNT", frame), wxStaticText);
    ASSERT_NE(rows, nullptr);
    // The row count comes from the copy of layer0, which has 50 rows.
    EXPECT_EQ(rows->GetLabel(), wxString("50"));
    auto* inputs = wxDynamicCast(wxWindow::FindWindowByName("ID_SCROLLEDWINDOW2", options->GetPage(0)),
                                 wxScrolledWindow);
    ASSERT_NE(inputs, nullptr);
    // The input pane must not be wider than its view, so it never needs to scroll sideways.
    EXPECT_LE(inputs->GetVirtualSize().x, inputs->GetClientSize().x);
    for (const wxString& clipped : ClippedTexts(options->GetPage(0)))
        ADD_FAILURE() << "input layers with a layer selected: " << clipped;
    // The fixed-depth box shows its "Not set" whole.
    auto* depth = wxDynamicCast(wxWindow::FindWindowByName("ID_TXT_FIXED_DEPTH_VALUE", frame), wxTextCtrl);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetValue(), wxString("Not set"));
    // Wide enough for a text control holding "Not set", frame and margins included.
    EXPECT_GE(depth->GetSize().x, depth->GetSizeFromTextSize(depth->GetTextExtent("Not set").x).x);

    wxToolbook* book = view->GetMetricsToolbook();
    // Every tool of the tool book in sight, none behind an overflow arrow.
    wxToolBarBase* tools = book->GetToolBar();
    ASSERT_NE(tools, nullptr);
    // The tool bar has room for its full best height, so no tool is pushed out of sight.
    EXPECT_LE(tools->GetBestSize().y, tools->GetClientSize().y);
    // The first three tool book pages hold the metric notebooks. Page 3 is the results page,
    // checked after the loop.
    for (size_t tool = 0; tool < 3; ++tool)
    {
        book->SetSelection(tool);
        auto* notebook = wxDynamicCast(book->GetPage(tool), wxNotebook);
        ASSERT_NE(notebook, nullptr);
        for (size_t page = 0; page < notebook->GetPageCount(); ++page)
        {
            notebook->SetSelection(page);
            vlmtest::WaitForLayout();
            Screenshot("metrics_" + std::to_string(tool) + "_" + std::to_string(page));
            // The tables fit the pane's width: the page scrolls down only, and
            // no box, heading or note stands past its right edge.
            for (const wxString& clipped : ClippedTexts(notebook->GetPage(page)))
                ADD_FAILURE() << "metric book " << tool << " page " << page << ": " << clipped;
            int scrolled = 0;
            for (wxWindow* child : notebook->GetPage(page)->GetChildren())
                if (auto* window = dynamic_cast<wxScrolledWindow*>(child))
                {
                    ++scrolled;
                    EXPECT_LE(window->GetVirtualSize().x, window->GetClientSize().x)
                        << "metric book " << tool << " page " << page << ": " << window->GetName();
                }
            // Each metric page has exactly one scrolled window of its own.
            EXPECT_EQ(scrolled, 1) << "metric book " << tool << " page " << page;
            const wxRect view = notebook->GetPage(page)->GetScreenRect();
            for (const char* name : {"ID_BTN_SELECT_ALL", "ID_BTN_DESELECT_ALL", "ID_BTN_INVERT_SELECTION",
                                     "IDC_LBL_SEARCH_RADIUS", "ID_LBL_SEARCH_RADIUS", "ID_BTN_SEARCH_RADIUS_CHANGE"})
            {
                // Only the buttons and labels present on a page are checked. A name the page does
                // not hold is skipped.
                if (wxWindow* button = wxWindow::FindWindowByName(name, notebook->GetPage(page)))
                {
                    EXPECT_TRUE(view.Contains(button->GetScreenRect()))
                        << "metric book " << tool << " page " << page << ": " << name;
                }
            }
        }
    }
    book->SetSelection(3);
    vlmtest::WaitForLayout();
    Screenshot("results");
    for (const wxString& clipped : ClippedTexts(book->GetPage(3)))
        ADD_FAILURE() << "results page: " << clipped;
    CloseAll();
}


TEST(GuiLayout, DialogsAndResultsShowTheirTextsWhole)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Two 80 by 80 layers, then the long-path copy, which gives three result sets.
    PrepareRunModel(doc->GetModel(), dir, 2, 80);
    // Eight patch metrics (area, perimeter, gyration, shape, contiguity):
    // more metric columns than the grid can show.
    for (int32_t id : {10004, 10009, 10014, 10019, 10024, 10029, 10039, 10044})
        doc->GetModel()->set_MetricSelected(id, true);
    const std::wstring long_path = LongPathLayer(doc->GetModel(), dir);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();

    // The analysis-parameters page, scrolled through.
    auto* options = wxDynamicCast(wxWindow::FindWindowByName("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame), wxNotebook);
    ASSERT_NE(options, nullptr);
    options->SetSelection(1);
    auto* parameters = wxDynamicCast(wxWindow::FindWindowByName("ID_SCROLLEDWINDOW", options->GetPage(1)),
                                     wxScrolledWindow);
    ASSERT_NE(parameters, nullptr);
    int unit_x = 0, unit_y = 0;
    parameters->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // The scroll unit is at least 10 pixels, so a wheel notch moves by lines of text.
    EXPECT_GE(unit_y, 10);  // a wheel notch moves lines, not pixels
    for (int step = 1; step <= 3; ++step)
    {
        // Scrolls to one third, two thirds and the end. For example, a virtual height of 1500 with
        // 15-pixel units gives units 33, 66 and 100.
        parameters->Scroll(0, parameters->GetVirtualSize().y * step / 3 / std::max(unit_y, 1));
        vlmtest::WaitForLayout();
        EXPECT_LE(parameters->GetVirtualSize().x, parameters->GetClientSize().x);
        Screenshot("parameters_" + std::to_string(step));
        for (const wxString& clipped : ClippedTexts(options->GetPage(1)))
            ADD_FAILURE() << "parameters: " << clipped;
    }

    // The run dialog, then the run.
    bool run_dialog_seen = false;
    {
    // The dialog is laid out and checked from the event loop while it is modal. Proceed is clicked
    // only after that.
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
        if (!run)
            return wxID_OK;
        run->CallAfter([&, run]() {
            vlmtest::WaitForLayout(run);
            run_dialog_seen = true;
            Screenshot("run_dialog");
            for (const wxString& clipped : ClippedTexts(run))
                ADD_FAILURE() << "run dialog: " << clipped;
            Click(run->m_ProceedButton);
        });
        return wxID_NONE;
    });
    wxCommandEvent command(wxEVT_MENU, 20304);
    frame->GetEventHandler()->ProcessEvent(command);
    WaitForResults(doc);
    }
    EXPECT_TRUE(run_dialog_seen);
    // One run, one closing line.
    {
        const wxString log = ActivityLog(doc);
        size_t lines = 0;
        // Every match is counted, each search starting one character after the last.
        for (size_t at = log.find("Run completed in"); at != wxString::npos; at = log.find("Run completed in", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;
        // ... also as the log shows it, scrolled to its end.
        EXPECT_FALSE(ShowsALineTwice(ViewOf(doc)->GetLogControl())) << log;
    }

    // The results page: entries and grid columns as wide as their texts.
    wxToolbook* book = ViewOf(doc)->GetMetricsToolbook();
    book->SetSelection(3);
    vlmtest::WaitForLayout();
    Screenshot("results");
    for (const wxString& clipped : ClippedTexts(book->GetPage(3)))
        ADD_FAILURE() << "results page: " << clipped;
    // The patch grid shows the layer by its file name, the whole path in
    // its tool tip, and leaves room for the metrics.
    {
        auto* patches = wxDynamicCast(wxWindow::FindWindowByName("ID_GRD_PATCH_RESULTS", frame), wxGrid);
        ASSERT_NE(patches, nullptr);
        auto* runs = dynamic_cast<vlm::CRunList*>(wxWindow::FindWindowByName("IDC_RUN_LIST", frame));
        ASSERT_NE(runs, nullptr);
        // SetSelection sends no event of its own, so the list event is sent by hand to make the
        // grids show run 2.
        runs->SetSelection(2);
        wxCommandEvent selected(wxEVT_LISTBOX, runs->GetId());
        selected.SetInt(2);
        runs->GetEventHandler()->ProcessEvent(selected);
        vlmtest::WaitForLayout();
        ASSERT_GT(patches->GetNumberRows(), 0);
        EXPECT_EQ(patches->GetColLabelValue(0), wxString("LID"));
        EXPECT_EQ(patches->GetCellValue(0, 0), wxString("layer0.asc"));
        ASSERT_NE(patches->GetGridWindow()->GetToolTip(), nullptr);
        EXPECT_EQ(patches->GetGridWindow()->GetToolTip()->GetTip(), wxString(long_path));
        // LID, PID and TYPE, then the metrics.
        const int metrics_in_sight = WholeColumnsInSight(patches) - 3;
        if (Is1280x800())
            EXPECT_GE(metrics_in_sight, 6);
        else
            EXPECT_GE(metrics_in_sight, 1);
        // Every entry reads whole in the list.
        for (unsigned entry = 0; entry < runs->GetCount(); ++entry)
            EXPECT_LE(runs->GetTextExtent(runs->GetString(entry)).x, runs->GetClientSize().x) << entry;
        EXPECT_EQ(runs->GetString(2), wxString("R-001 [layer0.asc]"));
        runs->SetSelection(0);
    }
    for (const char* name : {"ID_GRD_PATCH_RESULTS", "ID_GRD_CLASS_RESULTS", "ID_GRD_LAND_RESULTS"})
    {
        auto* grid = wxDynamicCast(wxWindow::FindWindowByName(name, frame), wxGrid);
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->GetNumberCols(), 0) << name;
        // Only the first 20 rows are measured. Every column must be at least as wide as each of
        // their texts.
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            for (int row = 0; row < std::min(grid->GetNumberRows(), 20); ++row)
                EXPECT_GE(grid->GetColSize(col), grid->GetTextExtent(grid->GetCellValue(row, col)).x)
                    << name << " " << row << "," << col;
        // The row labels have room for the largest row number, the row count itself.
        EXPECT_GE(grid->GetRowLabelSize(),
                  grid->GetTextExtent(wxString::Format("%d", grid->GetNumberRows())).x);
    }
    auto* runs = dynamic_cast<vlm::CRunList*>(wxWindow::FindWindowByName("IDC_RUN_LIST", frame));
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->GetCount(), 3u);
    EXPECT_GE(runs->GetColumnWidth(0), runs->GetTextExtent(runs->GetString(0)).x);

    // The select-input-layer dialog: the data-type names are whole.
    {
        // The select-layer dialog is checked and ended from inside its own modal loop. Any other
        // dialog is answered wxID_CANCEL.
        vlmtest::ModalAnswerer layer_dialog([&](wxDialog* dialog) -> int {
            auto* select = dynamic_cast<vlm::CDLG_SelectInputLayer*>(dialog);
            if (!select)
                return wxID_CANCEL;
            select->CallAfter([select]() {
                vlmtest::WaitForLayout(select);
                Screenshot("select_input_layer");
                wxListCtrl* list = select->m_DataTypeList;
                int columns = 0;
                for (int col = 0; col < list->GetColumnCount(); ++col)
                    columns += list->GetColumnWidth(col);
                // The list's columns together must fit its client width, so no data-type name
                // hides behind a sideways scroll.
                EXPECT_GE(list->GetClientSize().x, columns);
                for (const wxString& clipped : ClippedTexts(select))
                    ADD_FAILURE() << "select input layer: " << clipped;
                select->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        auto* add = wxDynamicCast(wxWindow::FindWindowByName("ID_BTN_ADD_INPUT", frame), wxButton);
        ASSERT_NE(add, nullptr);
        Click(add);
        // Exactly one dialog was shown: the select-layer dialog.
        EXPECT_EQ(layer_dialog.count(), 1);
    }

    // The About box.
    {
        // The same check for whatever dialog About brings up, ended from inside its modal loop.
        vlmtest::ModalAnswerer about_dialog([&](wxDialog* dialog) -> int {
            dialog->CallAfter([dialog]() {
                vlmtest::WaitForLayout(dialog);
                Screenshot("about");
                for (const wxString& clipped : ClippedTexts(dialog))
                    ADD_FAILURE() << "about: " << clipped;
                dialog->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
        frame->GetEventHandler()->ProcessEvent(about);
    }
    CloseAll();
}

TEST(GuiLayout, TheRunDialogMakesRoomForALongLayerPath)
{
    REQUIRE_TEST_SCREEN();
    App();
    auto model = vlm::create_Model_CAT(1);
    auto reporter = vlm::MakeProgressReporter(false);
    int64_t start = -1;
    // Made directly, without a parent or a model run. start is passed by address for the dialog to
    // use.
    vlm::CDLG_Run dialog(nullptr, &start, model, reporter);
    dialog.Show();
    // Proceed is clicked first, then the reporter is given a state, so the dialog shows progress
    // rather than its starting form.
    Click(dialog.m_ProceedButton);
    reporter->SetState(1);
    const std::wstring folder = L"/data/projects/a-rather-long-folder-name-for-the-landscape-layers/2026";
    struct Case
    {
        std::wstring path;
    };
    const Case cases[] = {
        {folder + L"/layer0.asc"},                                                   // wider than the dialog
        {folder + folder + folder + folder + folder + folder + L"/layer0.asc"},  // wider than the screen
    };
    for (const Case& c : cases)
    {
        reporter->SetText2(c.path);
        reporter->SetText1(L"Analysing dataset.");
        // A timer event carrying the dialog's timer, passed straight to its handler, so the texts
        // are taken in now rather than at the timer's next tick.
        wxTimerEvent tick(dialog.m_Timer);
        dialog.OnRunTimer(tick);
        // The dialog grows through the window manager: waited for.
        vlmtest::PumpUntil([&dialog]() { return ClippedTexts(&dialog).empty(); }, 10000);
        vlmtest::WaitForLayout(&dialog);
        EXPECT_TRUE(ClippedTexts(&dialog).empty());
        const wxRect inside = dialog.GetClientRect();
        EXPECT_TRUE(inside.Contains(dialog.m_CurrentFileText->GetRect()));
        EXPECT_GE(dialog.m_CurrentFileText->GetSize().x, dialog.m_CurrentFileText->GetBestSize().x);
        wxString shown = dialog.m_CurrentFileText->GetLabel();
        // The label may wrap the path over several lines. With the line breaks taken out, it must
        // read ": " followed by the whole path.
        shown.Replace("\n", "");
        EXPECT_EQ(shown, wxString(L": " + c.path));
    }
    // The reporter is given another state and one more tick is sent, before the dialog is hidden.
    reporter->SetState(4);
    wxTimerEvent tick(dialog.m_Timer);
    dialog.OnRunTimer(tick);
    dialog.Hide();
}

// The small dialogs as shown: every control whole, titles in sight, Enter
// where it is safe.
TEST(GuiLayout, SmallDialogsShowTheirControlsWholeAndEnterIsSafe)
{
    REQUIRE_TEST_SCREEN();
    App();
    CVLM_MainFrame* frame = MaximisedFrame();

    // Background / boundary edge proportion: the field shows a share to the
    // thousandth, and its arrows whole.
    {
        vlm::CDLG_BackgroundProportion dialog(frame);
        // Shown modeless, so it can be laid out and measured without a modal loop.
        dialog.SetProportion(35);
        dialog.Show();
        vlmtest::WaitForLayout(&dialog);
        Screenshot("dialog_edge_proportion");
        wxWindow* field = dialog.m_txtBGND_PART_EDGE_VAL;
        EXPECT_GE(field->GetSize().x, field->GetBestSize().x);
        // The field is wide enough for "100.000", the widest value to the thousandth.
        EXPECT_GE(field->GetSize().x, field->GetTextExtent("100.000").x);
        EXPECT_GE(dialog.m_spinBGND_PART_EDGE_VAL->GetSize().x, dialog.m_spinBGND_PART_EDGE_VAL->GetBestSize().x);
        EXPECT_TRUE(ClippedTexts(&dialog).empty());
        dialog.Hide();
    }

    // Change value: as wide as its title; Enter in the field presses OK.
    {
        bool wide_enough = false;
        std::unique_ptr<KeyWhenActive> key;
        std::unique_ptr<ModalGuard> guard;
        vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
            dialog->CallAfter([&, dialog]() {
                vlmtest::WaitForLayout(dialog);
                Screenshot("dialog_change_value");
                wxFont bold = dialog->GetFont();
                bold.MakeBold();
                int title = 0, height = 0;
                dialog->GetTextExtent(dialog->GetTitle(), &title, &height, nullptr, nullptr, &bold);
                // The dialog is at least as wide as its title in bold, plus 60 pixels.
                wide_enough = dialog->GetSize().x >= title + 60;
                auto* change = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog);
                // Enter is pressed with the focus in the value field, so the test shows that Enter
                // there presses OK.
                if (change)
                    change->m_ValueText->SetFocus();
                key = std::make_unique<KeyWhenActive>(dialog, WXK_RETURN);
                guard = std::make_unique<ModalGuard>(dialog, 8000);
            });
            return wxID_NONE;
        });
        vlm::CDLG_ChangeValue dialog(frame);
        dialog.SetTitle(_("Changing the landscape search radius"));
        dialog.m_Value = wxT("12.50");
        // Enter must end it with OK and leave the value exactly as given.
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_FALSE(guard && guard->forced);
        EXPECT_TRUE(wide_enough);
        EXPECT_EQ(dialog.m_Value, wxString("12.50"));
        key.reset();
        guard.reset();
    }

    // Result-file conflict: the focus on picking another name, so Enter
    // never overwrites.
    {
        wxWindow* focused = nullptr;
        std::unique_ptr<KeyWhenActive> key;
        std::unique_ptr<ModalGuard> guard;
        vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
            dialog->CallAfter([&, dialog]() {
                // Waits until the window manager has activated the dialog, then takes the focus it
                // was given.
                vlmtest::PumpUntil([dialog]() { return dialog->IsActive(); }, 5000);
                vlmtest::WaitForLayout(dialog);
                Screenshot("dialog_file_conflict");
                focused = wxWindow::FindFocus();
                for (const wxString& clipped : ClippedTexts(dialog))
                    ADD_FAILURE() << "file conflict: " << clipped;
                key = std::make_unique<KeyWhenActive>(dialog, WXK_RETURN);
                guard = std::make_unique<ModalGuard>(dialog, 8000);
            });
            return wxID_NONE;
        });
        vlm::CDLG_ResultFileConflict dialog(frame);
        const int result = dialog.ShowModal();
        ASSERT_NE(focused, nullptr);
        // The focus sits on picking another name, so the Enter sent below picks again rather than
        // overwriting.
        EXPECT_EQ(focused->GetName(), wxString("ID_BTN_PICK_AGAIN"));
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.m_Action, static_cast<int>(vlm::CDLG_ResultFileConflict::ACTION_PICK_AGAIN));
        key.reset();
        guard.reset();
    }

    // The shell's message boxes carry the product name.
    {
        vlmtest::ModalAnswerer answer;
        // An empty caption and the toolkit's default caption must both come out as the product
        // name.
        vlm::ShowMessageBox(L"A message of the core.", L"", 0);
        vlm::ShowMessageBox(L"A message with the toolkit's caption.",
                            wxString(wxMessageBoxCaptionStr).ToStdWstring(), 0);
        ASSERT_EQ(answer.count(), 2);
        for (const auto& seen : answer.seen())
            EXPECT_EQ(seen.title, wxString("Velmora")) << seen.message;
    }
}

namespace {

// Every scrolled window under the given one.
void FindScrolled(wxWindow* window, std::vector<wxScrolledWindow*>& found)
{
    // The window itself is included when it is a scrolled window.
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(window))
        found.push_back(scrolled);
    for (wxWindow* child : window->GetChildren())
        FindScrolled(child, found);
}

// Scrolls a window from its top to its bottom in a few steps, each laid out.
void ScrollThrough(wxScrolledWindow* scrolled)
{
    int unit_x = 0, unit_y = 0;
    scrolled->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // Five positions, from the top to the bottom in quarters. A zero scroll unit skips the loop,
    // so nothing is divided by zero.
    for (int step = 0; step <= 4 && unit_y > 0; ++step)
    {
        scrolled->Scroll(0, scrolled->GetVirtualSize().y * step / 4 / unit_y);
        vlmtest::WaitForLayout(scrolled);
    }
}

}  // namespace

// A model made new and one opened, every page and dialog opened, the
// results page shown after a run and the pages that hold controls the
// layout keeps hidden scrolled through: the toolkit finds nothing to
// complain about.
TEST(GuiLayout, NoPageOrDialogMakesTheToolkitComplain)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    App();
    CloseAll();
    CVLM_MainFrame* frame = MaximisedFrame();
    // Standard error is captured from here on, so messages from before this test are left out.
    vlmtest::StderrCapture errors;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    vlmtest::WaitForLayout();
    PrepareRunModel(doc->GetModel(), dir, 1, 40);
    doc->UpdateAllViews();
    const wxString path(dir.wpath("complaints.vmd"));
    // The model is saved and closed, then opened again from its file, so both the new-model path
    // and the open path are shown.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    CloseAll();
    doc = wxDynamicCast(Docs().CreateDocument(path, wxDOC_SILENT), CVLM_DocCategorical);
    ASSERT_NE(doc, nullptr);
    vlmtest::WaitForLayout();

    auto* options = wxDynamicCast(wxWindow::FindWindowByName("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame), wxNotebook);
    ASSERT_NE(options, nullptr);
    for (size_t page = 0; page < options->GetPageCount(); ++page)
    {
        options->SetSelection(page);
        vlmtest::WaitForLayout();
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(
            wxWindow::FindWindowByName(page == 0 ? "ID_SCROLLEDWINDOW2" : "ID_SCROLLEDWINDOW", options->GetPage(page)));
        ASSERT_NE(scrolled, nullptr) << page;
        ScrollThrough(scrolled);
    }
    // The metric pages, each scrolled through.
    wxToolbook* book = ViewOf(doc)->GetMetricsToolbook();
    for (size_t tool = 0; tool < 3; ++tool)
    {
        book->SetSelection(tool);
        vlmtest::WaitForLayout();
        if (auto* notebook = wxDynamicCast(book->GetPage(tool), wxNotebook))
            for (size_t page = 0; page < notebook->GetPageCount(); ++page)
            {
                notebook->SetSelection(page);
                vlmtest::WaitForLayout();
                std::vector<wxScrolledWindow*> scrolled;
                FindScrolled(notebook->GetPage(page), scrolled);
                EXPECT_FALSE(scrolled.empty()) << tool << " " << page;
                for (wxScrolledWindow* window : scrolled)
                    ScrollThrough(window);
            }
    }
    // A run, then the results page shown for the first time.
    {
        vlmtest::ModalAnswerer answer([](wxDialog* dialog) -> int {
            auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
            if (!run)
                return wxID_OK;
            run->CallAfter([run]() {
                vlmtest::WaitForLayout(run);
                Click(run->m_ProceedButton);
            });
            return wxID_NONE;
        });
        wxCommandEvent command(wxEVT_MENU, 20304);
        frame->GetEventHandler()->ProcessEvent(command);
        WaitForResults(doc);
    }
    ASSERT_EQ(doc->GetResultStore()->idx_end(), 1);
    book->SetSelection(3);
    vlmtest::WaitForLayout();

    // The small dialogs and the layer dialog, each shown until laid out.
    vlmtest::ModalAnswerer answer([](wxDialog* dialog) -> int {
        dialog->CallAfter([dialog]() {
            vlmtest::WaitForLayout(dialog);
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    {
        vlm::CDLG_BackgroundProportion proportion(frame);
        proportion.SetProportion(40);
        proportion.ShowModal();
        vlm::CDLG_ChangeValue change(frame);
        change.ShowModal();
        vlm::CDLG_ResultFileConflict conflict(frame);
        conflict.ShowModal();
        vlm::CDLG_About about(frame);
        about.ShowModal();
    }
    auto* add = wxDynamicCast(wxWindow::FindWindowByName("ID_BTN_ADD_INPUT", frame), wxButton);
    ASSERT_NE(add, nullptr);
    options->SetSelection(0);
    Click(add);
    // Four small dialogs and the select-layer dialog make five.
    EXPECT_EQ(answer.count(), 5);

    // Any line marked CRITICAL on standard error fails the test, one failure per line.
    const std::vector<std::string> criticals = errors.LinesWith("CRITICAL");
    for (const std::string& line : criticals)
        ADD_FAILURE() << line;
    CloseAll();
}

namespace {

struct ProgramRun
{
    // Left at -1 when the program did not end with an exit status of its own, for example when
    // killed by a signal.
    int exit_code = -1;
    std::string out;
    std::string errors;
};

// The built program started in the folder as a user starts it, on the test's
// display, given the menu commands one after another before File > Exit.
ProgramRun RunProgram(const fs::path& folder, const std::string& argument, const std::string& menu)
{
    const fs::path out = folder / "out.txt";
    const fs::path errors = folder / "errors.txt";
    // Runs in the folder with HOME set under it. timeout sends TERM after 120 seconds and KILL 10
    // seconds later if the program has not ended. Standard output and error go to files in the
    // folder.
    const std::string command = "cd '" + folder.string() + "' && HOME='" + (folder / "home").string() +
                                "' VLM_GUI_TEST_CLOSE_MS=1500 VLM_GUI_TEST_MENU='" + menu + "' timeout -k 10 120 '" +
                                std::string(VLM_GUI_EXE) + "' " + argument + " > '" + out.string() + "' 2> '" +
                                errors.string() + "'";
    ProgramRun run;
    const int status = std::system(command.c_str());
    // system returns a wait status. Only a normal exit gives the program's own code.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = vlmtest::ReadFileBytes(out);
    run.errors = vlmtest::ReadFileBytes(errors);
    return run;
}

// Whether the toolkit complained (criticals and warnings alike).
bool Complained(const std::string& errors)
{
    // A warning counts as much as a critical message.
    return errors.find("CRITICAL") != std::string::npos || errors.find("WARNING") != std::string::npos;
}

}  // namespace

// The program itself, from the making of its main window to its end, started
// with a model and without one, making a new model and opening one: the
// toolkit finds nothing to complain about.
TEST(GuiLayout, TheProgramMakesNoToolkitComplaintFromStartToExit)
{
    REQUIRE_TEST_SCREEN();
    // An ASSERT, because without a window manager the program's window would not be managed as a
    // user's is.
    ASSERT_TRUE(vlmtest::EnsureWindowManager());
    vlmtest::TempDir dir;
    fs::create_directories(dir.path() / "home");
    {
        auto model = vlm::create_Model_CAT(1);
        PrepareRunModel(model, dir, 1, 40);
        // The model file is written in its own scope, so the model is released before the program
        // opens the file.
        ASSERT_EQ(vlm::create_DB_SQLite3()->Create(model, dir.wpath("start.vmd")), 1);
    }
    const std::string model = (dir.path() / "start.vmd").string();
    // Menu commands are passed as decimal ids, joined with commas for more than one.
    const std::string file_new = std::to_string(wxID_NEW), recent_file_1 = std::to_string(wxID_FILE1);

    // Opened from the command line, then File > New.
    ProgramRun first = RunProgram(dir.path(), "start.vmd", file_new);
    EXPECT_EQ(first.exit_code, 0);
    // Opened from the command line, the model becomes recent file 1. After File > New, no document
    // line names it.
    EXPECT_NE(first.out.find("recent file 1: " + model + "\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("document: " + model + "\n"), std::string::npos) << first.out;
    EXPECT_FALSE(Complained(first.errors)) << first.errors;

    // Started without a model, File > New, then the model from the recent files.
    ProgramRun second = RunProgram(dir.path(), "", file_new + "," + recent_file_1);
    EXPECT_EQ(second.exit_code, 0);
    // Recent file 1 opens the model the first run left in the list.
    EXPECT_NE(second.out.find("document: " + model + "\n"), std::string::npos) << second.out;
    EXPECT_FALSE(Complained(second.errors)) << second.errors;
}

// The parameters page with every option of every group on, wide values in
// its labels and a long result path: every text whole, nothing to scroll
// sideways.
TEST(GuiLayout, TheParametersPageFitsWithEveryOptionOnAndWideValues)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    // Every option whose id lies between these two is switched on, so each group's extra controls
    // are shown.
    for (int32_t id = vlm::DO_STD_CELL_LEVEL_STATS; id <= vlm::PUPP_USE_GRID; ++id)
        model->set_Option(id, true);
    for (int32_t id : {vlm::TILE_SIZE_XUNI, vlm::KERNEL_CIRCLE_RADIUS_XMWA, vlm::KERNEL_SQUARE_SIDE_XMWA,
                       vlm::KERNEL_CIRCLE_RADIUS_PUPP, vlm::KERNEL_SQUARE_SIDE_PUPP, vlm::KERNEL_CIRCLE_RADIUS_RNOV,
                       vlm::KERNEL_SQUARE_SIDE_RNOV, vlm::KERNEL_CIRCLE_RADIUS_RWOV, vlm::KERNEL_SQUARE_SIDE_RWOV,
                       vlm::SAMPLE_COUNT_RNOV, vlm::SAMPLE_COUNT_RWOV})
        model->set_Numeric(id, 1234567.25);
    for (int32_t id : {vlm::BORDER_PERCENT_XUNI, vlm::BORDER_PERCENT_XMWA, vlm::BORDER_PERCENT_PUPP,
                       vlm::BORDER_PERCENT_RNOV, vlm::BORDER_PERCENT_RWOV})
        model->set_Numeric(id, 100.0);
    model->set_String(vlm::OUTPUT_FOLDER_PATH,
                      L"/data/projects/a-rather-long-folder-name-for-the-landscape-results/2026/run");
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();

    auto* options = wxDynamicCast(wxWindow::FindWindowByName("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame), wxNotebook);
    ASSERT_NE(options, nullptr);
    options->SetSelection(1);
    auto* parameters = wxDynamicCast(wxWindow::FindWindowByName("ID_SCROLLEDWINDOW", options->GetPage(1)),
                                     wxScrolledWindow);
    ASSERT_NE(parameters, nullptr);
    auto* save = wxDynamicCast(wxWindow::FindWindowByName("ID_CHK_SAVE_AUTOMATIC", parameters), wxCheckBox);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->GetValue());
    int unit_x = 0, unit_y = 0;
    parameters->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // An ASSERT, because the scroll positions below divide by this unit.
    ASSERT_GT(unit_y, 0);
    for (int step = 0; step <= 4; ++step)
    {
        // Five positions, from the top to the bottom in quarters, each checked for cut texts.
        parameters->Scroll(0, parameters->GetVirtualSize().y * step / 4 / unit_y);
        vlmtest::WaitForLayout();
        EXPECT_LE(parameters->GetVirtualSize().x, parameters->GetClientSize().x);
        Screenshot("parameters_all_on_" + std::to_string(step));
        for (const wxString& clipped : ClippedTexts(options->GetPage(1)))
            ADD_FAILURE() << "parameters, step " << step << ": " << clipped;
    }
    CloseAll();
}

// The help window as Help > Help Contents opens it: on the screen, its texts
// whole, and no toolkit complaint.
TEST(GuiLayout, TheHelpWindowFitsTheScreen)
{
    REQUIRE_TEST_SCREEN();
    CVLM_MainFrame* frame = MaximisedFrame();
    vlm::CHelpController_HTML* help = App().GetHelpController();
    ASSERT_NE(help, nullptr);
    // Compiled only where the help book macro is defined. The empty wide literal makes the joined
    // literal wide.
    ASSERT_TRUE(help->Initialize(L"" VLM_HELP_BOOK));
    // Standard error is captured only from the opening of the help window on.
    vlmtest::StderrCapture errors;
    wxCommandEvent command(wxEVT_MENU, wxID_HELP_CONTENTS);
    frame->GetEventHandler()->ProcessEvent(command);
    wxHtmlHelpController* controller = help->get_Controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(vlmtest::PumpUntil(
        [controller]() { return controller->GetFrame() && controller->GetFrame()->IsShown(); }, 5000));
    wxFrame* window = controller->GetFrame();
    vlmtest::WaitForLayout();
    Screenshot("help");
    // The window must lie wholly within the display, starting at its top-left corner.
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxGetDisplaySize()).Contains(window->GetScreenRect()))
        << window->GetScreenRect().x << "," << window->GetScreenRect().y << " "
        << window->GetScreenRect().width << "x" << window->GetScreenRect().height;
    for (const wxString& clipped : ClippedTexts(window))
        ADD_FAILURE() << "help: " << clipped;
    window->Close(true);
    vlmtest::PumpEvents(100);
    // Critical messages and toolkit warnings from the opening and closing each fail the test.
    for (const std::string& line : errors.LinesWith("CRITICAL"))
        ADD_FAILURE() << line;
    for (const std::string& line : errors.LinesWith("Gtk-WARNING"))
        ADD_FAILURE() << line;
}
