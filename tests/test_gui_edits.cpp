// The windowed program keeps the user's edits and tells how a run ended, as a
// user meets it under a window manager: clicks go through the display, the
// title shows the unsaved mark, closing asks. Also the end line of a run that
// was cancelled too late to stop anything, and of a run whose batch file had a
// line that could not be read; and the test program's own end, bounded.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/toolbook.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "bench/gen_landscape.h"
#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_exception.h"
#include "vlm_core/vlm_services.h"
#include "vlm_gui/app.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"
#include "vlm_gui/rundialog.h"
#include "vlm_gui/view_categorical.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("edits");
    return new CVLM_App;
}

namespace {

using vlmtest::ActivityLog;
using vlmtest::Click;
using vlmtest::ViewOf;
using vlmtest::WaitForResults;

CVLM_App& App()
{
    static bool started = false;
    CVLM_App* app = CVLM_App::Get();
    if (!started)
    {
        started = true;
        vlmtest::EnsureWindowManager();
        app->OnInit();
        vlmtest::PumpUntil([app]() { return app->GetMainFrame() && app->GetMainFrame()->IsShownOnScreen(); });
    }
    return *app;
}

CVLM_MainFrame& Frame()
{
    return *App().GetMainFrame();
}

wxDocManager& Docs()
{
    return *App().GetDocManager();
}

void CloseAll()
{
    vlmtest::CloseAllDocuments(Docs());
}

// A new document whose view is laid out on the screen.
CVLM_DocCategorical* NewDocument()
{
    CloseAll();
    wxDocument* doc = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    Frame().Raise();
    vlmtest::PumpUntil([]() {
        wxWindow* content = Frame().GetContentWindow();
        return Frame().IsActive() && content && content->IsShownOnScreen();
    });
    return wxDynamicCast(doc, CVLM_DocCategorical);
}

template <typename T>
T* Find(const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &Frame()));
}

// Shows the page of the options notebook that holds a control.
void ShowOptionsPageOf(wxWindow* control)
{
    auto* options = Find<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL");
    ASSERT_NE(options, nullptr);
    for (size_t page = 0; page < options->GetPageCount(); ++page)
        for (wxWindow* w = control; w; w = w->GetParent())
            if (w == options->GetPage(page))
            {
                options->SetSelection(page);
                ASSERT_TRUE(vlmtest::PumpUntil([control]() { return control->IsShownOnScreen(); }));
                return;
            }
    FAIL() << "not on the options notebook: " << control->GetName();
}

// Clicks a control with the pointer through the display, near its left end
// where a check box or radio button has its box, and waits until the button
// came up on it and the events it raised were handled.
void ClickOnScreen(wxWindow* control)
{
    ASSERT_TRUE(vlmtest::PumpUntil([control]() { return control->IsShownOnScreen(); }));
    // A control of a scrolled page is scrolled into sight first.
    for (wxWindow* w = control->GetParent(); w; w = w->GetParent())
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(w))
        {
            int x = 0, y = 0, unit_x = 1, unit_y = 1;
            scrolled->CalcUnscrolledPosition(0, control->GetScreenPosition().y - scrolled->GetScreenPosition().y, &x,
                                             &y);
            scrolled->GetScrollPixelsPerUnit(&unit_x, &unit_y);
            scrolled->Scroll(-1, std::max(0, y - 20) / std::max(unit_y, 1));
            vlmtest::PumpEvents(0);
            break;
        }
    Frame().Raise();
    ASSERT_TRUE(vlmtest::PumpUntil([]() { return Frame().IsActive(); }, 3000));
    bool released = false;
    auto on_release = [&released](wxMouseEvent& event) {
        released = true;
        event.Skip();
    };
    control->Bind(wxEVT_LEFT_UP, on_release);
    const wxRect box = control->GetScreenRect();
    wxUIActionSimulator pointer;
    pointer.MouseMove(box.GetLeft() + std::min(8, box.GetWidth() / 2), box.GetTop() + box.GetHeight() / 2);
    vlmtest::PumpEvents(0);
    pointer.MouseClick();
    const bool arrived = vlmtest::PumpUntil([&released]() { return released; }, 5000);
    control->Unbind(wxEVT_LEFT_UP, on_release);
    ASSERT_TRUE(arrived) << "the click did not reach " << control->GetName();
    vlmtest::PumpEvents(0);
}

// Picks a file in the real file dialog: the dialog opens on the file, and
// Enter is pressed once it has the focus. A dialog still open after a while
// is ended with Cancel, so a failing test does not hang.
class PickFileWhenActive : public wxTimer
{
public:
    PickFileWhenActive(wxFileDialog* dialog, const std::wstring& path) : m_Dialog(dialog)
    {
        dialog->SetPath(wxString(path));
        Start(50);
    }
    void Notify() override
    {
        m_Waited += 50;
        if (!m_Dialog || (m_Shown && !m_Dialog->IsModal()))
        {
            Stop();  // closed
            return;
        }
        m_Shown = m_Shown || m_Dialog->IsModal();
        if (!m_Shown)
            return;
        if (m_Waited >= 15000)
        {
            forced = true;
            m_Dialog->EndModal(wxID_CANCEL);
            return;
        }
        if (pressed)
            return;
        // The toolkit's file dialog is not one of its own windows: it has
        // the focus once the main frame has lost it.
        if (!m_Dialog->IsShownOnScreen() || Frame().IsActive())
        {
            if (m_Waited % 1000 == 0)
                m_Dialog->Raise();  // the window manager may not have given it the focus
            if (m_Waited < 5000)
                return;
        }
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        pressed = true;
    }
    bool pressed = false;
    bool forced = false;

private:
    wxWeakRef<wxFileDialog> m_Dialog;
    int m_Waited = 0;
    bool m_Shown = false;
};

// Clicks "Import batch" and picks the batch file in the dialog it opens.
void ImportBatch(const std::wstring& path)
{
    auto* import = Find<wxButton>("ID_BTN_BATCH_LOAD");
    ASSERT_NE(import, nullptr);
    ShowOptionsPageOf(import);
    std::unique_ptr<PickFileWhenActive> picking;
    vlmtest::ModalAnswerer pick([&](wxDialog* dialog) -> int {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_CANCEL;
        // The toolkit's file dialog passes here twice on its way to the screen.
        if (!picking)
            picking = std::make_unique<PickFileWhenActive>(files, path);
        return wxID_NONE;
    });
    ClickOnScreen(import);
    ASSERT_TRUE(vlmtest::PumpUntil([&]() { return picking && !picking->IsRunning(); }, 20000));

    EXPECT_TRUE(picking->pressed);
    EXPECT_FALSE(picking->forced);
    vlmtest::PumpEvents(0);
}

bool TitleMarksUnsaved()
{
    vlmtest::PumpEvents(0);
    return Frame().GetTitle().Contains("*");
}

// Whether closing the document with File > Close asks about saving; the
// question is answered with Cancel, so the document stays open.
bool CloseAsks(wxDocument* doc)
{
    vlmtest::ModalAnswerer cancel([](wxDialog*) { return wxID_CANCEL; });
    wxCommandEvent command(wxEVT_MENU, wxID_CLOSE);
    Frame().GetEventHandler()->ProcessEvent(command);
    vlmtest::PumpEvents(0);
    const bool asked = cancel.count() == 1 && cancel.seen().front().message.StartsWith("Do you want to save changes");
    EXPECT_EQ(Docs().GetDocuments().GetCount(), asked ? 1u : 0u);
    EXPECT_TRUE(!asked || Docs().GetCurrentDocument() == doc);
    return asked;
}

// Generated ASCII layers written to a folder, with their batch lines.
std::vector<std::wstring> WriteLayers(const vlmtest::TempDir& dir, int layers, int size)
{
    std::vector<std::wstring> lines;
    for (int i = 0; i < layers; ++i)
    {
        vlmgen::GenParams params;
        params.rows = size;
        params.cols = size;
        params.classes = 4;
        params.seed = 21 + static_cast<uint64_t>(i);
        params.feature = 5.0;
        const vlmgen::Grid grid = vlmgen::GenerateLandscape(params);
        const std::wstring path = dir.wpath("layer" + std::to_string(i) + ".asc");
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        lines.push_back(
            vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols));
    }
    return lines;
}

void AddLayers(const std::shared_ptr<vlm::IModel_CAT>& model, const std::vector<std::wstring>& lines)
{
    auto liner = vlm::get_Session()->get_BatchLiner();
    for (const std::wstring& line : lines)
    {
        auto record = liner->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        ASSERT_TRUE(record);
        model->get_InputBatch()->Add(record);
    }
}

// A saved document: nothing to ask about when it closes.
void SaveDocument(CVLM_DocCategorical* doc, const vlmtest::TempDir& dir)
{
    const wxString path(dir.wpath("model.vmd"));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    doc->SetFilename(path, true);
    doc->UpdateAllViews();
    vlmtest::PumpEvents(0);
    ASSERT_FALSE(doc->IsModified());
    ASSERT_FALSE(TitleMarksUnsaved()) << Frame().GetTitle();
}

}  // namespace

// ---------------------------------------------------------------- unsaved edits

TEST(GuiEdits, ClickingTheSelectedSamplingStrategyKeepsAnUnsavedEdit)
{
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(TitleMarksUnsaved()) << Frame().GetTitle();

    // Tick a patch metric.
    auto* area = Find<wxCheckBox>("IDC_CHECK_AREA");
    ASSERT_NE(area, nullptr);
    ASSERT_FALSE(area->GetValue());
    ClickOnScreen(area);
    ASSERT_TRUE(vlmtest::PumpUntil([&]() { return doc->GetModel()->get_MetricSelected(10004); }));
    ASSERT_TRUE(vlmtest::PumpUntil(TitleMarksUnsaved)) << Frame().GetTitle();

    // Click the sampling strategy that is already selected.
    auto* none = Find<wxRadioButton>("ID_RAD_SAMPLING_NONE");
    ASSERT_NE(none, nullptr);
    ASSERT_TRUE(none->GetValue());
    ShowOptionsPageOf(none);
    int strategy_events = 0;
    auto count = [&strategy_events](wxCommandEvent& event) {
        ++strategy_events;
        event.Skip();
    };
    none->Bind(wxEVT_RADIOBUTTON, count);
    ClickOnScreen(none);
    none->Unbind(wxEVT_RADIOBUTTON, count);
    // The panel told the model the type it already has: a notice of no change.
    EXPECT_EQ(strategy_events, 1);
    EXPECT_TRUE(none->GetValue());
    EXPECT_EQ(doc->GetModel()->get_AnalysisType(), 1);

    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(TitleMarksUnsaved()) << Frame().GetTitle();
    ASSERT_TRUE(CloseAsks(doc));
    // Quitting asks too (and stays, answered with Cancel).
    {
        vlmtest::ModalAnswerer cancel([](wxDialog*) { return wxID_CANCEL; });
        wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
        Frame().GetEventHandler()->ProcessEvent(quit);
        vlmtest::PumpEvents(0);
        ASSERT_EQ(cancel.count(), 1);
        EXPECT_TRUE(cancel.seen().front().message.StartsWith("Do you want to save changes"));
    }
    EXPECT_EQ(Docs().GetDocuments().GetCount(), 1u);
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(doc->IsModified());

    // Only a successful save clears the mark.
    vlmtest::TempDir dir;
    SaveDocument(doc, dir);
    EXPECT_FALSE(CloseAsks(doc));
}

TEST(GuiEdits, RemovingAllLayersIsAnEditThatClosingAsksAbout)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    AddLayers(doc->GetModel(), WriteLayers(dir, 2, 20));
    SaveDocument(doc, dir);

    auto* remove_all = Find<wxButton>("ID_BTN_REMOVE_ALL_INPUT");
    ASSERT_NE(remove_all, nullptr);
    ShowOptionsPageOf(remove_all);
    ASSERT_TRUE(remove_all->IsEnabled());
    ClickOnScreen(remove_all);
    ASSERT_TRUE(vlmtest::PumpUntil([&]() { return doc->GetModel()->get_InputBatch()->get_IdxEnd() == 0; }));
    EXPECT_EQ(Find<wxListCtrl>("ID_LIST_INPUTS")->GetItemCount(), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(TitleMarksUnsaved()) << Frame().GetTitle();
    EXPECT_TRUE(CloseAsks(doc));
    CloseAll();
}

TEST(GuiEdits, ImportingABatchIsAnEditWhenTheLayersChange)
{
    vlmtest::TempDir dir;
    const std::vector<std::wstring> lines = WriteLayers(dir, 3, 20);
    auto batch_file = [&dir](const std::string& name, const std::vector<std::wstring>& content) {
        std::string text;
        for (const std::wstring& line : content)
            text += vlm::ToUtf8(line) + "\n";
        vlmtest::WriteFileBytes(dir / name, text);
        return dir.wpath(name);
    };
    struct Case
    {
        const char* what;
        std::vector<std::wstring> before;  // the saved model's layers
        std::vector<std::wstring> file;    // the batch file imported
        bool edited;
    };
    const Case cases[] = {
        {"into an empty list", {}, {lines[0], lines[1]}, true},
        {"in place of other layers", {lines[2]}, {lines[0], lines[1]}, true},
        {"in another order", {lines[1], lines[0]}, {lines[0], lines[1]}, true},
        {"of fewer layers", {lines[0], lines[1]}, {lines[0]}, true},
        {"of no layer over some", {lines[0]}, {}, false},  // refused: the list stays
        {"of the layers the model has", {lines[0], lines[1]}, {lines[0], lines[1]}, false},
        {"of no layer over none", {}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        AddLayers(doc->GetModel(), c.before);
        SaveDocument(doc, dir);
        ImportBatch(batch_file("import.vbl", c.file));
        // A file of no layer is refused and leaves the layers the model has.
        const size_t layers = c.file.empty() ? c.before.size() : c.file.size();
        EXPECT_EQ(doc->GetModel()->get_InputBatch()->get_IdxEnd(), static_cast<int32_t>(layers));
        EXPECT_EQ(doc->IsModified(), c.edited);
        EXPECT_EQ(TitleMarksUnsaved(), c.edited) << Frame().GetTitle();
        EXPECT_EQ(CloseAsks(doc), c.edited);
        CloseAll();
    }
}

// ---------------------------------------------------------------- end of a run

namespace {

// Holds the run's worker at the line that ends its batch, every layer done,
// until the test has pressed Cancel in the run dialog: the user's Cancel
// arrives after the last layer and before the engine reports its end.
class HoldAtRunEnd : public vlm::ILog
{
public:
    explicit HoldAtRunEnd(std::shared_ptr<vlm::ILog> next) : m_Next(std::move(next)) {}
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override
    {
        for (; first != last; ++first)
            Add(type, *first);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override
    {
        AddRange(type, texts.begin(), texts.end());
    }
    void Add(uint32_t type, const std::wstring& text) override
    {
        m_Next->Add(type, text);
        if (text != vlm::wfmt(vlm::GetMessageText(30), 1) || wxThread::IsMain())
            return;
        std::unique_lock<std::mutex> lock(m_Lock);
        m_AtEnd = true;
        // Bounded: a test that never presses Cancel fails, it does not hang.
        m_Released.wait_for(lock, std::chrono::seconds(30), [this]() { return m_Pressed; });
    }
    bool at_End()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_AtEnd;
    }
    void Pressed()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Pressed = true;
        }
        m_Released.notify_all();
    }

private:
    std::shared_ptr<vlm::ILog> m_Next;
    std::mutex m_Lock;
    std::condition_variable m_Released;
    bool m_AtEnd = false;
    bool m_Pressed = false;
};

}  // namespace

TEST(GuiRunEnd, CancelPressedAfterTheLastLayerEndsTheRunAsCompleted)
{
    vlmtest::TempDir dir;
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    AddLayers(model, WriteLayers(dir, 2, 30));
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10103, 10235})  // patch AREA, class NP, landscape NP
        model->set_MetricSelected(id, true);
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);

    auto hold = std::make_shared<HoldAtRunEnd>(vlm::get_Log());
    std::shared_ptr<vlm::ILog> previous = vlm::set_Log(hold);
    bool cancel_requested = false;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* run = dynamic_cast<vlm::CDLG_Run*>(dialog);
        if (!run)
            return wxID_OK;
        run->CallAfter([&, run]() {
            Click(run->m_ProceedButton);
            ASSERT_TRUE(vlmtest::PumpUntil([&]() { return hold->at_End(); }, 60000));
            Click(run->m_CancelButton);
            cancel_requested = run->was_CancelRequested();
            hold->Pressed();
        });
        return wxID_NONE;
    });
    doc->RunAnalysis();
    hold->Pressed();  // whatever happened above, the worker goes on
    ASSERT_TRUE(vlmtest::PumpUntil([doc]() { return !doc->IsStoringResults(); }, 60000));
    vlm::set_Log(previous);

    EXPECT_TRUE(cancel_requested);
    EXPECT_EQ(doc->GetResultStore()->idx_end(), 2);
    const wxString log = ActivityLog(doc);
    EXPECT_FALSE(log.Contains("Run cancelled by user.")) << log;
    EXPECT_FALSE(log.Contains("Model execution cancelled by user.")) << log;
    EXPECT_TRUE(log.Contains("Run completed in")) << log;
    CloseAll();
}

TEST(GuiRunEnd, ABatchFileWithAnUnreadableLineGivesNoLayerToRun)
{
    vlmtest::TempDir dir;
    const std::vector<std::wstring> lines = WriteLayers(dir, 2, 30);
    struct Case
    {
        const char* what;
        std::wstring bad_line;
    };
    const Case cases[] = {
        {"a typo in a number", dir.wpath("layer1.asc") + L", x, 99o, x, x, 1, IDF_ASCII"},
        {"a type code no driver has", dir.wpath("layer1.asc") + L", x, 999, x, x, 1, IDF_ASCI"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        auto model = doc->GetModel();
        vlmtest::WriteFileBytes(dir / "typo.vbl", vlm::ToUtf8(lines[0] + L"\n" + c.bad_line + L"\n"));
        ImportBatch(dir.wpath("typo.vbl"));
        // The batch is refused whole: no layer of it is left to run half of it.
        EXPECT_EQ(model->get_InputBatch()->get_IdxEnd(), 0);
        EXPECT_FALSE(doc->IsModified());
        CloseAll();
    }
}

// A test program ends within seconds of its last test: a child of it (its
// window manager, its X server) that does not answer the stop signal, as one
// may not on a loaded machine, is killed after a bounded wait instead of
// being waited for without end.
TEST(GuiTestEnd, AChildThatIgnoresTheStopSignalIsKilled)
{
    vlmtest::TempDir dir;
    const std::string ready = (dir / "ready").string();
    std::string script = "trap '' TERM; : > '" + ready + "'; while :; do sleep 1; done";
    char shell[] = "sh", command[] = "-c";
    char* args[] = {shell, command, script.data(), nullptr};
    pid_t child = vlmtest::StartChild(args);
    ASSERT_GT(child, 0);
    // The signal is ignored from here on.
    ASSERT_TRUE(vlmtest::PumpUntil([&ready]() { return fs::exists(ready); }, 60000));
    const pid_t started = child;
    vlmtest::StopChild(child);
    EXPECT_EQ(child, 0);
    // Reaped: the id names no process of ours any more.
    EXPECT_EQ(::waitpid(started, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
