// The windowed program's shell, driven in-process under the real application
// object: start-up, main frame, document (new, open, save, run), activity
// log, user dialogue, change tracker, run dialog and worker thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/filename.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toolbook.h>

#include "bench/gen_landscape.h"
#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/progress.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_gui/app.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/enginerunner.h"
#include "vlm_gui/gui_log.h"
#include "vlm_gui/helpctrl.h"
#include "vlm_gui/mainframe.h"
#include "vlm_gui/rundialog.h"
#include "vlm_gui/runlist.h"
#include "vlm_gui/view_categorical.h"

namespace fs = std::filesystem;

// The tests run under the program's own application object; its
// configuration (the recent-file list) goes to a private home folder.
wxApp* vlmtest::CreateGuiTestApp()
{
    // Being a function-local static, the private home is built on the first call and kept until
    // the program exits, so it stays in force for as long as the application object made on the
    // next line reads or writes its configuration.
    static vlmtest::PrivateHome home("shell");
    return new CVLM_App;
}

namespace {

using vlmtest::ActivityLog;
using vlmtest::Click;
using vlmtest::ViewOf;
using vlmtest::WaitForResults;

// Runs the application's OnInit once per process and then pumps pending events, so the main frame
// and services exist before any test looks at them; each test calls this first because GoogleTest
// may run them in any order. The flag is set before OnInit is called, so a call that comes back
// here from inside OnInit returns the instance instead of starting again.
CVLM_App& App()
{
    static bool started = false;
    CVLM_App* app = CVLM_App::Get();
    if (!started)
    {
        started = true;
        app->OnInit();
        vlmtest::PumpEvents(0);
    }
    return *app;
}

// Goes through App(), so any helper that uses the document manager also gets a started
// application.
wxDocManager& Docs()
{
    return *App().GetDocManager();
}

// Closes every document, answering "No" to the save question.
void CloseAll()
{
    vlmtest::CloseAllDocuments(Docs());
}

// Closes any open document first, because the manager keeps at most one open and the caller wants
// a fresh model. The events are pumped so that the view and frame content built for the new
// document are in place on return. The result is null if creation failed or the document is of
// another class, since wxDynamicCast yields null in both cases.
CVLM_DocCategorical* NewDocument()
{
    CloseAll();
    wxDocument* doc = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    vlmtest::PumpEvents(0);
    return wxDynamicCast(doc, CVLM_DocCategorical);
}

// The model the core session treats as current; tests compare it with a document's own model to
// see which document the core is working on.
std::shared_ptr<vlm::IModel_CAT> ActiveModel()
{
    return vlm::get_Session()->get_ActiveModelService()->get_ActiveModel();
}

// A log target that keeps the level and text of every record.
class RecordingLog : public wxLog
{
public:
    // One captured log call: the level wxWidgets assigned and the text after formatting.
    struct Record
    {
        wxLogLevel level;
        wxString text;
    };
    // Every record in arrival order; the tests search it instead of counting, because the
    // application's own messages may be mixed in.
    std::vector<Record> records;

protected:
    // Receives each record that reaches this target; the extra record information is dropped
    // because the tests only compare level and text.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg});
    }
};

// Makes its own RecordingLog the active wxWidgets log target for the lifetime of the object and
// puts the previous target back on destruction. The recorder must stay declared before the saved
// pointer, so that it is constructed before its address is installed; the destructor body runs
// before the members are destroyed, so the old target is back in place before the recorder
// disappears.
class LogTargetSwap
{
public:
    // SetActiveTarget hands back the target it replaces, and that is what gets restored later.
    LogTargetSwap() : m_Previous(wxLog::SetActiveTarget(&target)) {}
    ~LogTargetSwap() { wxLog::SetActiveTarget(m_Previous); }
    RecordingLog target;

private:
    // Not owned here: it is only handed back to wxWidgets.
    wxLog* m_Previous;
};

// Writes generated ASCII layers and puts them in the model's batch, selects
// a few metrics of every level and sets automatic saving and the base path.
void PrepareRunModel(const std::shared_ptr<vlm::IModel_CAT>& model, const vlmtest::TempDir& dir, int layers,
                     int size, bool auto_save)
{
    // A fatal ASSERT inside this void helper returns only from the helper, so a failed layer
    // leaves the batch partly filled and the calling test carries on with it.
    auto session = vlm::get_Session();
    for (int i = 0; i < layers; ++i)
    {
        vlmgen::GenParams params;
        params.rows = size;
        params.cols = size;
        params.classes = 4;
        // Each layer gets its own seed, for example 7 for layer0 and 8 for layer1, so no two
        // layers are the same grid.
        params.seed = 7 + static_cast<uint64_t>(i);
        params.feature = 6.0;
        const vlmgen::Grid grid = vlmgen::GenerateLandscape(params);
        // The files are named layer0.asc, layer1.asc and so on inside the temporary folder; a
        // later call with the same folder overwrites them.
        const std::wstring path = dir.wpath("layer" + std::to_string(i) + ".asc");
        ASSERT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        // Builds a batch line in the same text form the core batch reader parses, taking cell size
        // and dimensions from the generated grid so that the record matches the written file.
        const std::wstring line =
            vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols);
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        ASSERT_TRUE(record);
        model->get_InputBatch()->Add(record);
    }
    // Turns on the statistics switches for the no-sampling case at all three levels, so that a run
    // produces patch, class and landscape output.
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10103, 10234, 10235})  // patch AREA, class NP, landscape TA and NP
        model->set_MetricSelected(id, true);
    // Tests pass false to check that a run writes nothing to the output folder.
    model->set_Option(vlm::AUTO_SAVE_RESULTS, auto_save);
    // The out folder is created even when automatic saving is off, so that the tests can check it
    // is still empty afterwards.
    fs::create_directories(dir.path() / "out");
    // This is a base path and not a folder: the output file names are derived from "out/run", as
    // the run tests do with make_OutputFiles.
    model->set_String(vlm::OUTPUT_FOLDER_PATH, dir.wpath("out/run"));
}

// Answers the run dialog by pressing Proceed (and optionally Cancel right
// after it, or Cancel alone); other modal dialogs get OK.
struct RunDialogDriver
{
    // Proceed runs to the end, ProceedThenCancel interrupts a run that has started, and CancelOnly
    // dismisses the dialog before anything runs.
    enum Mode { Proceed, ProceedThenCancel, CancelOnly };
    explicit RunDialogDriver(Mode mode)
        : answerer([this, mode](wxDialog* dialog) -> int {
              auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
              if (!run)
                  return wxID_OK;
              ++runs;
              // The summary labels are read here, when the dialog appears and before Proceed
              // changes anything, so the test sees what the user would see at the start.
              analysis_type = run->m_AnalysisTypeText->GetLabel();
              patch_level = run->m_PatchLevelText->GetLabel();
              // CallAfter defers the clicks until the dialog's event loop handles its pending
              // calls, after this answer has returned; clicking inside the answerer would act
              // before the dialog was running.
              run->CallAfter([this, run, mode]() {
                  if (mode == CancelOnly)
                  {
                      Click(run->m_CancelButton);
                      return;
                  }
                  Click(run->m_ProceedButton);
                  if (mode == ProceedThenCancel)
                  {
                      Click(run->m_CancelButton);
                      // Read right after the click, so it records whether Cancel greyed itself out
                      // while the run was still going.
                      cancel_disabled = !run->m_CancelButton->IsEnabled();
                  }
              });
              // Only the run dialog gets wxID_NONE; every other dialog gets wxID_OK.
              return wxID_NONE;
          })
    {
    }
    // The number of run dialogs seen; it stays at zero when the model check rejects the run before
    // any dialog opens.
    int runs = 0;
    bool cancel_disabled = false;
    wxString analysis_type, patch_level;
    // Declared last on purpose: it is constructed after the counters it writes and destroyed
    // before them, so no answer can reach a member that does not yet exist or is already gone.
    vlmtest::ModalAnswerer answerer;
};

}  // namespace

// ---------------------------------------------------------------- start-up and frame

TEST(GuiShellStartUp, InstallsTheServicesAndShowsTheFrameWithTheLogo)
{
    // Starting the application is what installs the log and user-interface services; the casts
    // check that the windowed kinds replaced any console ones.
    CVLM_App& app = App();
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CLog_WXGUI>(vlm::get_Log()));
    ASSERT_TRUE(vlm::get_Session());
    EXPECT_TRUE(std::dynamic_pointer_cast<vlm::CGUI>(vlm::get_Session()->get_UI()));

    CVLM_MainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), wxString("Velmora v4.2.1"));
    EXPECT_EQ(frame->GetId(), 20300);
    EXPECT_EQ(app.GetTopWindow(), frame);
    EXPECT_TRUE(frame->IsShown());

    // One template, at most one document.
    ASSERT_EQ(Docs().GetTemplates().GetCount(), 1u);
    // The template list has just been checked to hold exactly one entry, so the first node is the
    // only template.
    wxDocTemplate* tmpl = static_cast<wxDocTemplate*>(Docs().GetTemplates().GetFirst()->GetData());
    EXPECT_EQ(tmpl->GetDescription(), wxString("Velmora Categorical Model"));
    EXPECT_EQ(tmpl->GetFileFilter(), wxString("*.vmd"));
    EXPECT_EQ(tmpl->GetDefaultExtension(), wxString("vlm"));
    EXPECT_EQ(tmpl->GetDocumentName(), wxString("Velmora Document"));
    EXPECT_EQ(tmpl->GetViewName(), wxString("Velmora Categorical Model View"));
    // A limit of one open document is why opening or creating a document closes the one already
    // open.
    EXPECT_EQ(Docs().GetMaxDocsOpen(), 1);

    // Help: the help book "VLM4.htb" beside the program.
    EXPECT_EQ(wxFileName(app.HelpFilePath()).GetFullName(), wxString("VLM4.htb"));
}

TEST(GuiShellFrame, MenusToolsAndStatusBarAsBuilt)
{
    // No document may be open, so that the logo check near the end sees the frame's empty-state
    // content.
    CloseAll();
    CVLM_MainFrame* frame = App().GetMainFrame();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), wxString("&File"));
    EXPECT_EQ(bar->GetMenuLabel(1), wxString("&Analysis"));
    EXPECT_EQ(bar->GetMenuLabel(2), wxString("&Help"));

    struct Item
    {
        int id;
        const char* label;
        const char* help;
    };
    const Item items[] = {
        {wxID_NEW, "&New", "Creates a new Velmora analysis"},
        {wxID_OPEN, "&Open", "Opens a Velmora analysis"},
        {wxID_CLOSE, "&Close", "Close the current analysis"},
        {wxID_SAVE, "&Save", "Save the current analysis parameters"},
        {wxID_SAVEAS, "Save &As", "Save the currently open analysis under a different name"},
        {wxID_EXIT, "E&xit", "Exit Velmora"},
        {20301, "Choose patch metrics", ""},
        {20302, "Choose class metrics", ""},
        {20303, "Choose landscape metrics", ""},
        {20304, "&Run", "Run analysis with the current parameters"},
        {20305, "View results", "View results"},
        {wxID_HELP_CONTENTS, "Help &Contents", "Shows the help online contents"},
        {wxID_ABOUT, "&About", "Shows version and copyright information"},
    };
    // ASSERT inside the loop stops the test at the first missing item; the label streamed with it
    // tells which one.
    for (const Item& item : items)
    {
        wxMenuItem* entry = bar->FindItem(item.id);
        ASSERT_NE(entry, nullptr) << item.label;
        EXPECT_EQ(entry->GetItemLabel(), wxString(item.label));
        EXPECT_EQ(entry->GetHelp(), wxString(item.help));
        // A menu item without an image would fail here even if its text and help were right.
        EXPECT_TRUE(entry->GetBitmap().IsOk()) << item.label;
    }

    wxToolBar* tools = frame->GetToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetId(), 20000);
    EXPECT_EQ(tools->GetName(), wxString("ID_TOOLBAR_MAIN"));
    const int tool_ids[] = {wxID_NEW, wxID_OPEN, wxID_SAVE, wxID_SAVEAS, 20304};
    // Disabled images matter because these tools are greyed out when their command does not apply.
    for (int id : tool_ids)
    {
        const wxToolBarToolBase* tool = tools->FindById(id);
        ASSERT_NE(tool, nullptr) << id;
        // Only New has no disabled image.
        EXPECT_EQ(tool->GetDisabledBitmap().IsOk(), id != wxID_NEW) << id;
    }
    EXPECT_EQ(tools->FindById(20304)->GetLabel(), wxString("Run"));
    EXPECT_EQ(tools->FindById(20304)->GetShortHelp(), wxString("Run analysis"));

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 2);
    EXPECT_EQ(status->GetId(), 20310);
    EXPECT_EQ(status->GetName(), wxString("ID_STATUSBAR_MAIN"));

    // No document: the logo is the content.
    ASSERT_NE(frame->GetContentWindow(), nullptr);
    EXPECT_EQ(frame->GetContentWindow()->GetId(), 5105);
    EXPECT_TRUE(wxDynamicCast(frame->GetContentWindow(), wxStaticBitmap));

    // An unknown resource name gives a null bitmap instead of failing, so callers must check the
    // result before use.
    EXPECT_FALSE(CVLM_MainFrame::GetBitmapResource("Go - N24.xpm").IsNull());
    EXPECT_TRUE(CVLM_MainFrame::GetBitmapResource("no such image.xpm").IsNull());
}

TEST(GuiShellFrame, HelpWithoutTheHelpFileLogsAndCarriesOn)
{
    // Only the application's start-up is needed here; the help controller is built on its own and
    // never reaches the frame.
    App();
    vlmtest::LogCapture log;
    vlm::CHelpController_HTML help;
    // Both calls report failure without raising anything, and the logged message names the file
    // that was looked for, which the last check confirms.
    EXPECT_FALSE(help.Initialize(L"/nonexistent/folder/VLM4.htb"));
    EXPECT_FALSE(help.DisplayContents());
    ASSERT_FALSE(log.log().entries.empty());
    EXPECT_NE(log.log().entries.back().second.find(L"/nonexistent/folder/VLM4.htb"), std::wstring::npos);
}

// ---------------------------------------------------------------- log, dialogue, tracker

TEST(GuiShellLog, EachTypeReachesTheToolkitAtItsLevelAsPlainText)
{
    App();
    // The swap routes every wxWidgets record to the recorder until the end of the test and then
    // restores the previous target.
    LogTargetSwap swap;
    vlm::CLog_WXGUI log;
    // The text carries format markers that must arrive unchanged, which shows the message is
    // passed as plain text and not used as a format.
    log.Add(2, L"error %s %d");
    log.Add(3, L"warning");
    log.Add(4, L"message");
    log.Add(5, L"verbose is off");
    log.Add(6, L"status");
    // Level 8 is logged but not checked in either direction: the test neither requires nor forbids
    // it.
    log.Add(8, L"debug");
    log.Add(9, L"unknown type");
    log.AddList(4, {L"first", L"second"});
    const std::vector<std::wstring> range = {L"r1", L"r2", L"r3"};
    // The range starts after its first element, so r1 must never arrive while r2 and r3 must.
    log.AddRange(3, range.begin() + 1, range.end());
    // wxWidgets may hold records back until a flush; without this the recorder could still be
    // empty.
    wxLog::FlushActive();

    std::vector<std::pair<wxLogLevel, wxString>> seen;
    for (const auto& r : swap.target.records)
        seen.emplace_back(r.level, r.text);
    auto has = [&](wxLogLevel level, const wxString& text) {
        for (const auto& s : seen)
            if (s.first == level && s.second == text)
                return true;
        return false;
    };
    EXPECT_TRUE(has(wxLOG_Error, "error %s %d"));
    EXPECT_TRUE(has(wxLOG_Warning, "warning"));
    EXPECT_TRUE(has(wxLOG_Message, "message"));
    EXPECT_TRUE(has(wxLOG_Status, "status"));
    EXPECT_TRUE(has(wxLOG_Message, "first"));
    EXPECT_TRUE(has(wxLOG_Message, "second"));
    EXPECT_TRUE(has(wxLOG_Warning, "r2"));
    EXPECT_TRUE(has(wxLOG_Warning, "r3"));
    // Levels 5 and 9 must not reach wxWidgets at all, whatever level they would have had.
    for (const auto& s : seen)
    {
        EXPECT_NE(s.second, wxString("verbose is off"));
        EXPECT_NE(s.second, wxString("unknown type"));
        EXPECT_NE(s.second, wxString("r1"));
    }
}

TEST(GuiShellLog, MessagesOfAnotherThreadArriveOnTheGuiThread)
{
    App();
    LogTargetSwap swap;
    vlm::CLog_WXGUI log;
    // The worker is joined before any check, so the record cannot be missing because the thread
    // was still running.
    std::thread worker([&log]() { log.Add(4, L"from the worker"); });
    worker.join();
    // The record only shows up once pending GUI events are processed, which is why the test pumps
    // until it is seen instead of checking right away.
    ASSERT_TRUE(vlmtest::PumpUntil([&]() {
        for (const auto& r : swap.target.records)
            if (r.text == "from the worker")
                return true;
        return false;
    }));
}

TEST(GuiShellDialogue, DialogsGetTheirStartFolderAndMaskedStyleAndCancelLogs)
{
    App();
    vlmtest::TempDir dir;
    const wxString folder(dir.path().wstring());
    vlm::CGUI ui;

    long file_style = 0;
    wxString file_start, file_name, wildcard;
    // Every dialog is cancelled; the file dialog's settings are copied out first, because the
    // dialog is gone once the call returns.
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        if (auto* f = dynamic_cast<wxFileDialog*>(dialog))
        {
            file_style = f->GetWindowStyleFlag();
            file_start = f->GetDirectory();
            file_name = f->GetFilename();
            wildcard = f->GetWildcard();
        }
        return wxID_CANCEL;
    });
    vlmtest::LogCapture log;
    // The empty result is what a cancelled choice returns.
    EXPECT_EQ(ui.SelectFile(L"Pick a file", folder.ToStdWstring(), L"model.vmd", L"*.vmd", L"file choice cancelled",
                            wxFD_OPEN | wxFD_MULTIPLE),
              L"");
    EXPECT_EQ(file_start, folder);
    EXPECT_EQ(file_name, wxString("model.vmd"));
    EXPECT_EQ(wildcard, wxString("*.vmd"));
    EXPECT_TRUE(file_style & wxFD_OPEN);
    // The change-directory flag is added even though the caller did not ask for it.
    EXPECT_TRUE(file_style & wxFD_CHANGE_DIR);
    // A multiple choice is not allowed to get through, because the call returns a single path.
    EXPECT_FALSE(file_style & wxFD_MULTIPLE);  // masked out
    EXPECT_EQ(ui.SelectDirectory(L"Pick", folder.ToStdWstring(), L""), L"");
    // Two dialogs: the file dialog and the folder dialog, both cancelled.
    EXPECT_EQ(answer.count(), 2);
    // A cancelled choice logs the caller's cancel text as a message (an
    // empty one too) and remembers no folder.
    ASSERT_EQ(log.log().entries.size(), 2u);
    // Level 4 is the message level, as the log test maps it.
    EXPECT_EQ(log.log().entries[0], std::make_pair(4u, std::wstring(L"file choice cancelled")));
    EXPECT_EQ(log.log().entries[1], std::make_pair(4u, std::wstring()));
    // Neither cancelled choice may update the remembered folder, so it keeps its empty start
    // value.
    EXPECT_EQ(ui.get_LastFolder(), L"");
}

TEST(GuiShellDialogue, ShowMessageWithStyleZeroShowsAnOkBox)
{
    App();
    // -1 means no message box was seen, so the style flags below come from a real dialog.
    long style = -1;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            style = box->GetMessageDialogStyle();
        return wxID_OK;
    });
    // The format marker in the text must appear as written, so the text is not used as a format.
    vlm::CGUI().ShowMessage(L"text with %s", L"Caption", 0);
    ASSERT_TRUE(answer.SawMessage("text with %s"));
    EXPECT_EQ(answer.seen().back().title, wxString("Caption"));
    EXPECT_TRUE(style & wxOK);
    EXPECT_FALSE(style & wxCANCEL);
}

TEST(GuiShellTracker, ANoticeOfAChangeMarksTheDocumentAndNoneClearsIt)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto tracker = vlm::get_ChangeTracker();
    ASSERT_TRUE(std::dynamic_pointer_cast<vlm::CChangeTracker_Doc>(tracker));
    EXPECT_FALSE(doc->IsModified());
    // A notice of no change marks nothing.
    tracker->NotifyChange(false);
    EXPECT_FALSE(doc->IsModified());
    doc->GetModel()->set_Description(L"edited");
    EXPECT_TRUE(doc->IsModified());
    // Nor does it forget an unsaved change: the flag stays set, also when
    // the model sends it for a value set to what it already was.
    tracker->NotifyChange(false);
    EXPECT_TRUE(doc->IsModified());
    // Setting a value to what it already holds still sends a notice, but with false, so the flag
    // stays as it was.
    doc->GetModel()->set_AnalysisType(doc->GetModel()->get_AnalysisType());
    EXPECT_TRUE(doc->IsModified());
    // Only New, Open and a successful Save clear it.
    doc->Modify(false);
    // While disabled, even a notice of change is dropped; Enable must follow, or later notices in
    // this test would be lost too.
    tracker->Disable();
    tracker->NotifyChange(true);
    EXPECT_FALSE(doc->IsModified());
    tracker->Enable();
    // A notice raised on another thread reaches the document on the GUI thread.
    std::thread worker([tracker]() { tracker->NotifyChange(true); });
    worker.join();
    // The mark is set only after the posted notice is handled on the GUI thread, which is why the
    // test pumps until the document reports it.
    EXPECT_TRUE(vlmtest::PumpUntil([&]() { return doc->IsModified(); }));

    // Once the document is gone no notice can reach it.
    CloseAll();
    // Closing the document removes the document-bound tracker from the global slot.
    EXPECT_FALSE(std::dynamic_pointer_cast<vlm::CChangeTracker_Doc>(vlm::get_ChangeTracker()));
    // The local shared pointer keeps the old tracker object alive, so this call goes to a live
    // object that no longer has a document; the pump then handles anything it might have posted.
    tracker->NotifyChange(true);  // the old tracker is detached: nothing happens
    vlmtest::PumpEvents(0);
}

// ---------------------------------------------------------------- document and view

TEST(GuiShellDocument, NewDocumentBuildsTheViewAndTheActivityLog)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // A new document leaves exactly one open, because NewDocument closes the rest first.
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 1u);
    EXPECT_EQ(ActiveModel(), doc->GetModel());
    EXPECT_FALSE(doc->IsModified());

    CVLM_ViewCategorical* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    CVLM_MainFrame* frame = App().GetMainFrame();
    ASSERT_NE(frame->GetContentWindow(), nullptr);
    // The splitter replaces the logo as the frame's content once a document has a view.
    EXPECT_EQ(frame->GetContentWindow()->GetId(), 20001);
    EXPECT_TRUE(wxDynamicCast(frame->GetContentWindow(), wxSplitterWindow));
    EXPECT_NE(wxWindow::FindWindowByName("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame), nullptr);
    EXPECT_NE(wxWindow::FindWindowByName("ID_NOTEBOOK_OUTPUTS", frame), nullptr);

    wxToolbook* book = view->GetMetricsToolbook();
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->GetPageCount(), 4u);
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(book->GetPageText(0), wxString("Patch metrics"));
    EXPECT_EQ(book->GetPageText(3), wxString("Results"));

    // Page commands of the frame reach the view.
    const int commands[] = {20302, 20303, 20305, 20301};
    const int pages[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
    {
        wxCommandEvent command(wxEVT_MENU, commands[i]);
        // The commands are sent to the frame, not the view, which shows that the frame passes them
        // on.
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(book->GetSelection(), pages[i]) << commands[i];
    }

    const wxString text = ActivityLog(doc);
    EXPECT_TRUE(text.StartsWith("Welcome to Velmora v4.2.1 !\n")) << text;
    EXPECT_TRUE(text.Contains("Categorical analysis session started.")) << text;

    // Core messages land in the activity log, also from another thread.
    vlm::LogAdd(4, L"a core message");
    std::thread worker([]() { vlm::LogAdd(3, L"a worker message"); });
    worker.join();
    EXPECT_TRUE(vlmtest::PumpUntil([&]() {
        const wxString now = ActivityLog(doc);
        return now.Contains("a core message") && now.Contains("a worker message");
    }));

    // Posting the update event to the view is handled (refresh from the model).
    wxCommandEvent update(GetUpdateFromModelEventType(), 20309);
    EXPECT_TRUE(view->ProcessEvent(update));

    // Closing the document puts the logo back and the previous log target.
    wxLog* view_target = wxLog::GetActiveTarget();
    CloseAll();
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 0u);
    EXPECT_EQ(frame->GetContentWindow()->GetId(), 5105);
    EXPECT_NE(wxLog::GetActiveTarget(), view_target);
}

TEST(GuiShellDocument, SaveThenOpenRestoresTheModel)
{
    vlmtest::TempDir dir;
    // Both blocks use only pointers they obtain themselves, so the first document's pointer, which
    // Open invalidates by closing it, cannot be used after that.
    const wxString path(dir.wpath("saved.vmd"));
    {
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        // Setting model values marks the document as changed through the change tracker, as the
        // next line checks.
        doc->GetModel()->set_String(vlm::OUTPUT_FOLDER_PATH, L"/results/kept");
        doc->GetModel()->set_Option(vlm::AUTO_SAVE_RESULTS, true);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->OnSaveDocument(path));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(fs::exists(fs::path(path.ToStdWstring())));
        EXPECT_EQ(ActiveModel(), doc->GetModel());
    }
    {
        // With no handler given, every dialog is only counted; a count of zero proves the silent
        // open asked nothing.
        vlmtest::ModalAnswerer answer;  // nothing may ask
        wxDocument* opened = Docs().CreateDocument(path, wxDOC_SILENT);
        vlmtest::PumpEvents(0);
        auto* doc = wxDynamicCast(opened, CVLM_DocCategorical);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(answer.count(), 0);
        EXPECT_EQ(Docs().GetDocuments().GetCount(), 1u);  // the first one was closed
        EXPECT_EQ(doc->GetModel()->get_String(vlm::OUTPUT_FOLDER_PATH), L"/results/kept");
        EXPECT_TRUE(doc->GetModel()->get_Option(vlm::AUTO_SAVE_RESULTS));
        EXPECT_EQ(ActiveModel(), doc->GetModel());
        EXPECT_EQ(doc->GetFilename(), path);
        EXPECT_FALSE(doc->IsModified());
        // wxWidgets keeps the most recent file at index 0 of the history, so an open puts this
        // path first.
        EXPECT_EQ(Docs().GetHistoryFile(0), path);
    }
    CloseAll();
}

TEST(GuiShellDocument, OpeningAFileThatIsNoModelShowsTheBoxAndKeepsTheOpenDocument)
{
    vlmtest::TempDir dir;
    // The bytes are plain text and not a model, which makes the load fail.
    vlmtest::WriteFileBytes(dir / "junk.vmd", "this is not a model file");
    CVLM_DocCategorical* first = NewDocument();
    ASSERT_NE(first, nullptr);
    vlmtest::ModalAnswerer answer;
    // Silent opening still shows the load error box, as the checks below confirm.
    wxDocument* doc = Docs().CreateDocument(wxString(dir.wpath("junk.vmd")), wxDOC_SILENT);
    vlmtest::PumpEvents(0);
    // A failed load gives no document back, and the open document must not be touched.
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(answer.SawMessage(
        "Model file cannot be loaded, please check that it exists and is a Velmora 4 model file."));
    ASSERT_FALSE(answer.seen().empty());
    EXPECT_EQ(answer.seen().back().title, wxString("Error"));
    // The model that was open stays open, shown as it was.
    ASSERT_EQ(Docs().GetDocuments().GetCount(), 1u);
    EXPECT_EQ(Docs().GetCurrentDocument(), first);
    // The content is still the document's view and not the logo, so the failed open did not close
    // the document that was open.
    EXPECT_NE(App().GetMainFrame()->GetContentWindow()->GetId(), 5105);
    CloseAll();
}

TEST(GuiShellDocument, SavingIntoAMissingFolderFailsAndKeepsTheModifiedMark)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    doc->GetModel()->set_Description(L"unsaved");
    ASSERT_TRUE(doc->IsModified());
    // The capture is created before the save and kept until the test ends.
    vlmtest::LogCapture log;
    // The failure is told in a message box.
    vlmtest::ModalAnswerer told;
    // The folder does not exist, so writing the file fails and the save must report false.
    EXPECT_FALSE(doc->OnSaveDocument("/nonexistent/folder/model.vmd"));
    EXPECT_EQ(told.count(), 1);
    // The mark stays set after a failed save, so a later close still asks about the unsaved
    // change.
    EXPECT_TRUE(doc->IsModified());
    CloseAll();
}

TEST(GuiShellDocument, RunTimeLineHasItsPieces)
{
    struct Case
    {
        double seconds;
        const wchar_t* text;
    };
    // Minutes show from 60 s and hours from 3600 s. 75.5 s gives 1m and 15.50s; 3605 s gives 1h,
    // 0m and 5.00s, with the zero minutes still printed once hours are shown; under a minute only
    // seconds are printed, always with two decimals.
    const Case cases[] = {
        {75.5, L"Run completed in 1m : 15.50s, please review the results."},
        {3605.0, L"Run completed in 1h : 0m : 5.00s, please review the results."},
        {12.5, L"Run completed in 12.50s, please review the results."},
        {0.0, L"Run completed in 0.00s, please review the results."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVLM_DocCategorical::FormatRunTime(c.seconds), c.text) << c.seconds;
}

// ---------------------------------------------------------------- runs

TEST(GuiShellRun, RunCommandStoresTheResultSetsAndSavesTheFiles)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Two layers of 40 by 40 cells with automatic saving, so one run gives two result sets and
    // writes files.
    PrepareRunModel(doc->GetModel(), dir, 2, 40, true);
    doc->UpdateAllViews();  // the panels show the model before the run commits them

    RunDialogDriver driver(RunDialogDriver::Proceed);
    // 20304 is the Run command, as listed in the menu test; the event is kept and sent again for
    // the second run.
    wxCommandEvent run(wxEVT_MENU, 20304);
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(run);
    WaitForResults(doc);
    vlmtest::PumpEvents(0);

    EXPECT_EQ(driver.runs, 1);
    // The patch count is one because only one patch metric is selected by PrepareRunModel.
    EXPECT_EQ(driver.analysis_type, wxString(": No sampling"));
    EXPECT_EQ(driver.patch_level, wxString(": 1 metrics"));
    auto store = doc->GetResultStore();
    // The store grows by one result set per layer per run and is not cleared between runs.
    ASSERT_EQ(store->idx_end(), 2);  // one result set per layer
    EXPECT_EQ(store->At(0)->GetRunNumber(), 1);
    EXPECT_EQ(store->At(1)->GetRunNumber(), 1);
    // The results page lists one entry per result set.
    auto* runs = dynamic_cast<vlm::CRunList*>(wxWindow::FindWindowByName("IDC_RUN_LIST", App().GetMainFrame()));
    // The list is looked up by name and checked only if found, so a build without it skips these
    // checks instead of failing.
    if (runs)
    {
        EXPECT_EQ(runs->GetCount(), 2u);
    }

    const vlm::OutputFileSet files = vlm::make_OutputFiles(dir.wpath("out/run"));
    // One file per level is expected, since PrepareRunModel turned on all three levels.
    for (int level : {vlm::rflPatch, vlm::rflClass, vlm::rflLand})
        EXPECT_TRUE(fs::exists(fs::path(files.get_FileName(level)))) << level;

    const wxString log = ActivityLog(doc);
    EXPECT_TRUE(log.Contains("Analyzing file:")) << log;
    EXPECT_TRUE(log.Contains(wxString(vlm::wfmt(L"Results saved using base file name: %s.", dir.wpath("out/run")))))
        << log;
    EXPECT_TRUE(log.Contains("Run completed in")) << log;

    // A second run is number 2; a new document counts from 1 again.
    RunDialogDriver again(RunDialogDriver::Proceed);
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(run);
    WaitForResults(doc);
    // Two result sets are added to the two already there, for four in total.
    ASSERT_EQ(store->idx_end(), 4);
    EXPECT_EQ(store->At(3)->GetRunNumber(), 2);
    if (runs)
    {
        // After the run the page shows the first stored entry, not the new run.
        EXPECT_EQ(runs->GetCount(), 4u);
        EXPECT_EQ(runs->GetSelection(), 0);
    }

    // NewDocument closes the document used so far, so the pointers to it are not used past this
    // point.
    CVLM_DocCategorical* fresh = NewDocument();
    ASSERT_NE(fresh, nullptr);
    // The same folder is reused; its layer0.asc is overwritten with a 20 by 20 grid and saving is
    // off.
    PrepareRunModel(fresh->GetModel(), dir, 1, 20, false);
    RunDialogDriver third(RunDialogDriver::Proceed);
    // Calling RunAnalysis directly skips the frame command but still goes through the run dialog,
    // which the driver answers.
    fresh->RunAnalysis();
    WaitForResults(fresh);
    ASSERT_EQ(fresh->GetResultStore()->idx_end(), 1);
    // Run numbers belong to the document, so a new document starts at 1 again.
    EXPECT_EQ(fresh->GetResultStore()->At(0)->GetRunNumber(), 1);
    CloseAll();
}

TEST(GuiShellRun, WithoutAutomaticSavingNothingIsWritten)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    PrepareRunModel(doc->GetModel(), dir, 1, 30, false);
    RunDialogDriver driver(RunDialogDriver::Proceed);
    doc->RunAnalysis();
    WaitForResults(doc);
    EXPECT_EQ(doc->GetResultStore()->idx_end(), 1);
    // Nothing has been written to the output folder, because saving was turned off and only a save
    // would put files there.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_FALSE(ActivityLog(doc).Contains("Results saved using base file name"));
    CloseAll();
}

TEST(GuiShellRun, CancelBeforeProceedRunsNothing)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    PrepareRunModel(doc->GetModel(), dir, 1, 30, true);
    // Cancel is clicked before Proceed, so the dialog closes without the engine ever being
    // started.
    RunDialogDriver driver(RunDialogDriver::CancelOnly);
    doc->RunAnalysis();
    WaitForResults(doc);
    // The dialog was shown once, even though nothing ran.
    EXPECT_EQ(driver.runs, 1);
    EXPECT_EQ(doc->GetResultStore()->idx_end(), 0);
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    const wxString log = ActivityLog(doc);
    EXPECT_TRUE(log.Contains("Run cancelled by user.")) << log;
    // No file was analysed, which shows the engine never started.
    EXPECT_FALSE(log.Contains("Analyzing file:")) << log;
    CloseAll();
}

TEST(GuiShellRun, CancelDuringTheRunStopsTheEngineAndEndsNormally)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Six layers of 200 by 200 cells give a run long enough for the Cancel that follows Proceed to
    // arrive before it ends.
    PrepareRunModel(doc->GetModel(), dir, 6, 200, false);
    RunDialogDriver driver(RunDialogDriver::ProceedThenCancel);
    doc->RunAnalysis();
    WaitForResults(doc);
    EXPECT_EQ(driver.runs, 1);
    // Cancel greys itself out once it has asked for the interruption, so it cannot be asked again.
    EXPECT_TRUE(driver.cancel_disabled);
    // Fewer than six result sets shows the engine stopped before it reached every layer.
    EXPECT_LT(doc->GetResultStore()->idx_end(), 6);
    const wxString log = ActivityLog(doc);
    EXPECT_TRUE(log.Contains("Model execution cancelled by user.")) << log;
    // The partial results are kept, but the run did not complete.
    EXPECT_TRUE(log.Contains("Run cancelled by user.")) << log;
    EXPECT_FALSE(log.Contains("Run completed in")) << log;
    CloseAll();
}

TEST(GuiShellRun, AModelThatFailsTheCheckShowsTheBoxAndStartsNoRun)
{
    // A new model has no input layers, so the check made before running rejects it.
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);  // a new model has no input layers
    RunDialogDriver driver(RunDialogDriver::Proceed);
    wxCommandEvent run(wxEVT_MENU, 20304);
    App().GetMainFrame()->GetEventHandler()->ProcessEvent(run);
    // The check fails before the run dialog would open, so the driver never sees one and only
    // answers the message box with OK.
    EXPECT_EQ(driver.runs, 0);
    EXPECT_TRUE(driver.answerer.SawMessage(
        "Model cannot run in its current state, please review log messages for details."));
    EXPECT_EQ(doc->GetResultStore()->idx_end(), 0);
    CloseAll();
}

// ---------------------------------------------------------------- run dialog alone

TEST(GuiShellRunDialog, SummaryFollowsTheAnalysisTypeAndLevelSwitches)
{
    App();
    struct Case
    {
        int32_t type;
        bool patch_on;
        const char* type_text;
        const char* patch_text;
        const char* class_text;
    };
    // Type 2 has no patch switch in the table below, so its patch summary reads as not available;
    // type 1 with the switch off reads as not selected.
    const Case cases[] = {
        {1, true, ": No sampling", ": 2 metrics", ": 1 metrics"},
        {1, false, ": No sampling", ": not selected", ": 1 metrics"},
        {2, true, ": Exhaustive sampling - Moving window", ": not available", ": 1 metrics"},
        {4, true, ": Exhaustive sampling - Uniform tiles", ": 2 metrics", ": 1 metrics"},
        {7, true, ": Partial sampling - Random points without overlap", ": 2 metrics", ": 1 metrics"},
    };
    // Both tables are indexed by analysis type from 0 to 7; an entry of 0 means that type has no
    // switch at that level, and the test then sets nothing.
    const int32_t patch_switch[] = {0, vlm::DO_NSTD_PATCH_LEVEL_STATS, 0, vlm::DO_XUPT_PATCH_LEVEL_STATS,
                                    vlm::DO_XUNI_PATCH_LEVEL_STATS, vlm::DO_PUPP_PATCH_LEVEL_STATS,
                                    vlm::DO_RWOV_PATCH_LEVEL_STATS, vlm::DO_RNOV_PATCH_LEVEL_STATS};
    const int32_t class_switch[] = {0, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_XMWA_CLASS_LEVEL_STATS,
                                    vlm::DO_XUPT_CLASS_LEVEL_STATS, vlm::DO_XUNI_CLASS_LEVEL_STATS,
                                    vlm::DO_PUPP_CLASS_LEVEL_STATS, vlm::DO_RWOV_CLASS_LEVEL_STATS,
                                    vlm::DO_RNOV_CLASS_LEVEL_STATS};
    for (const Case& c : cases)
    {
        auto model = vlm::create_Model_CAT(1);
        model->set_AnalysisType(c.type);
        // With both patch metrics selected, the patch label reads 2 metrics whenever the patch
        // level is on.
        for (int32_t id : {10004, 10005, 10103})  // two patch metrics, one class metric
            model->set_MetricSelected(id, true);
        if (patch_switch[c.type])
            model->set_Option(patch_switch[c.type], c.patch_on);
        model->set_Option(class_switch[c.type], true);
        // The summary labels are filled when the dialog is constructed, so they can be read
        // without showing it.
        vlm::CDLG_Run dialog(nullptr, nullptr, model, vlm::MakeProgressReporter(false));
        EXPECT_EQ(dialog.m_AnalysisTypeText->GetLabel(), wxString(c.type_text)) << c.type;
        EXPECT_EQ(dialog.m_PatchLevelText->GetLabel(), wxString(c.patch_text)) << c.type;
        EXPECT_EQ(dialog.m_ClassLevelText->GetLabel(), wxString(c.class_text)) << c.type;
    }
}

TEST(GuiShellRunDialog, LayoutNamesAndAnUnknownTypeKeepsTheLayoutTexts)
{
    App();
    auto model = std::make_shared<vlmtest::ModelStub>();
    // Type 9 matches none of the known types, so every summary label keeps its layout text.
    model->set_AnalysisType(9);
    vlm::CDLG_Run dialog(nullptr, nullptr, model, vlm::MakeProgressReporter(false));
    EXPECT_EQ(dialog.GetName(), wxString("ID_TRUNDLG"));
    EXPECT_EQ(dialog.GetId(), 10497);
    EXPECT_EQ(dialog.GetTitle(), wxString("Runnning ..."));
    EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(dialog.m_Gauge->GetName(), wxString("ID_GAUGE"));
    EXPECT_EQ(dialog.m_Gauge->GetRange(), 100);
    EXPECT_EQ(dialog.m_ProceedButton->GetName(), wxString("ID_BTN_PROCEED"));
    EXPECT_EQ(dialog.m_CancelButton->GetId(), wxID_CANCEL);
    EXPECT_EQ(dialog.m_AnalysisTypeText->GetLabel(), wxString(": to be announced"));
    EXPECT_EQ(dialog.m_CurrentFileText->GetLabel(), wxString(":    - - -"));
    EXPECT_EQ(dialog.m_PatchLevelText->GetLabel(), wxString(": to be completed"));
    EXPECT_EQ(dialog.m_LandscapeLevelText->GetLabel(), wxString(": to be completed"));
}

TEST(GuiShellRunDialog, TimerShowsProgressAndEndsOnFinishedCancelRequestsInterruption)
{
    App();
    auto model = vlm::create_Model_CAT(1);
    auto reporter = vlm::MakeProgressReporter(false);
    // -1 is a value the clock cannot hold after Proceed, so the check below proves the start time
    // was written through this pointer.
    int64_t start = -1;
    vlm::CDLG_Run dialog(nullptr, &start, model, reporter);

    // Proceed (no worker here): the button goes grey, the clock is taken and
    // the timer polls every 300 ms.
    Click(dialog.m_ProceedButton);
    EXPECT_FALSE(dialog.m_ProceedButton->IsEnabled());
    EXPECT_GE(start, 0);
    EXPECT_TRUE(dialog.m_Timer.IsRunning());
    EXPECT_EQ(dialog.m_Timer.GetInterval(), 300);

    // State 1 and the progress values are set by hand, standing in for an engine; the tick below
    // reads them once.
    reporter->SetState(1);
    reporter->SetRange(0, 100);
    reporter->SetPosition(40);
    reporter->SetText1(L"Labelling patches");
    reporter->SetText2(L"layer0.asc");
    // The timer handler is called directly with a made-up tick instead of waiting 300 ms for the
    // real one.
    wxTimerEvent tick(dialog.m_Timer);
    dialog.OnRunTimer(tick);
    EXPECT_EQ(dialog.m_CurrentFileText->GetLabel(), wxString(": layer0.asc"));
    EXPECT_EQ(dialog.m_ProgressText->GetLabel(), wxString("Labelling patches"));
    // With a range of 0 to 100 and position 40, the gauge shows 40.
    EXPECT_EQ(dialog.m_Gauge->GetValue(), 40);
    EXPECT_FALSE(reporter->IsChanged());  // reading the texts cleared the flag

    // Cancel while running: interruption requested, button disabled, dialog open.
    Click(dialog.m_CancelButton);
    // Cancel during a run sets state 3, the interruption request, and leaves the dialog open until
    // the engine reports its end.
    EXPECT_EQ(reporter->GetState(), 3);
    EXPECT_FALSE(dialog.m_CancelButton->IsEnabled());
    EXPECT_TRUE(dialog.m_Timer.IsRunning());

    // The engine reports the end: the next tick ends the dialog with OK.
    reporter->SetState(4);
    dialog.OnRunTimer(tick);
    EXPECT_FALSE(dialog.m_Timer.IsRunning());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST(GuiShellRunDialog, CancelBeforeProceedEndsWithCancel)
{
    App();
    vlm::CDLG_Run dialog(nullptr, nullptr, vlm::create_Model_CAT(1), vlm::MakeProgressReporter(false));
    Click(dialog.m_CancelButton);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
    // The timer starts only with Proceed, so it never ran here.
    EXPECT_FALSE(dialog.m_Timer.IsRunning());
}

TEST(GuiShellRunDialog, CancelAfterTheEngineFinishedEndsWithOk)
{
    App();
    auto reporter = vlm::MakeProgressReporter(false);
    vlm::CDLG_Run dialog(nullptr, nullptr, vlm::create_Model_CAT(1), reporter);
    Click(dialog.m_ProceedButton);
    // The end state is set before Cancel, so Cancel finds the run already over.
    reporter->SetState(4);  // finished before the next tick
    Click(dialog.m_CancelButton);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog.m_Timer.IsRunning());
    // The finished state is not replaced with the interruption request.
    EXPECT_EQ(reporter->GetState(), 4);
}

TEST(GuiShellRunDialog, ClosingTheWindowActsLikeCancel)
{
    App();
    // One reporter is shared by both dialogs; the first never starts, so it leaves the state as it
    // found it.
    auto reporter = vlm::MakeProgressReporter(false);
    {
        vlm::CDLG_Run dialog(nullptr, nullptr, vlm::create_Model_CAT(1), reporter);
        dialog.Close();
        EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
    }
    vlm::CDLG_Run dialog(nullptr, nullptr, vlm::create_Model_CAT(1), reporter);
    Click(dialog.m_ProceedButton);
    reporter->SetState(1);
    dialog.Close();
    EXPECT_EQ(reporter->GetState(), 3);  // interruption requested, the run ends normally
    // Stopped by hand, because nothing here reports the end state that would stop it before the
    // dialog is destroyed.
    dialog.m_Timer.Stop();
}

TEST(GuiShellRunDialog, GaugePulsesBelowOne)
{
    App();
    auto reporter = vlm::MakeProgressReporter(false);
    vlm::CDLG_Run dialog(nullptr, nullptr, vlm::create_Model_CAT(1), reporter);
    Click(dialog.m_ProceedButton);
    reporter->SetState(1);
    reporter->SetRange(0, 100);
    // Position 55 in a range of 0 to 100 shows as 55; the next tick at position 0 switches the
    // gauge to pulsing.
    reporter->SetPosition(55);
    wxTimerEvent tick(dialog.m_Timer);
    dialog.OnRunTimer(tick);
    EXPECT_EQ(dialog.m_Gauge->GetValue(), 55);
    reporter->SetPosition(0);
    dialog.OnRunTimer(tick);  // indeterminate: the gauge pulses, the dialog stays open
    EXPECT_TRUE(dialog.m_Timer.IsRunning());
    // No end state is reported, so the timer is stopped by hand before the dialog goes out of
    // scope.
    dialog.m_Timer.Stop();
}

TEST(GuiShellRunner, AnExceptionInTheWorkerIsLoggedWithTheCheckpoints)
{
    App();
    // An engine that needs no level and throws from its run, so the only outcome left is how the
    // runner handles the exception.
    class ThrowingEngine : public vlm::IVLM_Engine
    {
    public:
        bool IsCellLevelRequired() override { return false; }
        bool IsPatchLevelRequired() override { return false; }
        bool IsClassLevelRequired() override { return false; }
        bool IsLandscapeLevelRequired() override { return false; }
        std::shared_ptr<vlm::IProgressReporter> GetProgressReporter() override { return nullptr; }
        std::vector<std::shared_ptr<vlm::IResultsetSTD>> RunGuarded() override
        {
            throw std::runtime_error("engine broke");
        }
    };
    vlmtest::LogCapture log;
    std::vector<std::shared_ptr<vlm::IResultsetSTD>> results;
    vlm::CEngineRunner runner(std::make_shared<ThrowingEngine>(), &results);
    // A wxThread must be created before it can be run; Wait then blocks until the worker has
    // finished and logged.
    ASSERT_EQ(runner.Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(runner.Run(), wxTHREAD_NO_ERROR);
    runner.Wait();
    // Exactly one entry at level 2, the error level, is written for the exception.
    ASSERT_EQ(log.log().entries.size(), 1u);
    EXPECT_EQ(log.log().entries[0].first, 2u);
    // rfind with position 0 checks that the text begins with the exception message, followed
    // directly by the checkpoint text.
    EXPECT_EQ(log.log().entries[0].second.rfind(L"engine brokeCPH: ", 0), 0u);
    // The results vector the runner was given stays empty when the engine throws.
    EXPECT_TRUE(results.empty());
}
