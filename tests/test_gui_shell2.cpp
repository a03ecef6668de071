// Model-bound notebooks, results page and grids, small dialogs and the
// select-input-layer dialog, driven through their real windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/treebook.h>

#include "support/gui_test_main.h"
#include "support/test_support.h"

#include "vlm_gui/continuous.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/notebook_pages.h"
#include "vlm_gui/notebooks.h"
#include "vlm_gui/resultgrid.h"
#include "vlm_gui/resultspage.h"

#include "raster_io/input_palette.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_version.h"

namespace {

// A top-level frame for the windows under test, destroyed with the test.
struct TestFrame {
    // Raw pointer whose window is owned by wxWidgets, so it is released through Destroy in the
    // destructor rather than deleted here.
    wxFrame* frame;
    // Every window under test is parented to this shown frame, so each test gets its own top-level
    // window and nothing leaks between tests.
    TestFrame() : frame(new wxFrame(nullptr, wxID_ANY, wxT("test"))) { frame->Show(); }
    // Destroy only schedules the deletion of a top-level window, so pending events are pumped
    // afterwards to let the frame and its children go away before the next test starts.
    ~TestFrame() { frame->Destroy(); vlmtest::PumpEvents(); }
};

// Sends the click of a button (or any command control) the way the toolkit does.
void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON)
{
    // The event carries the control's own id, so handlers bound by id in an event table or Bind
    // call match it as they would a real click.
    wxCommandEvent event(type, control->GetId());
    // Handlers that call GetEventObject see the control itself, just as with an event sent by the
    // toolkit.
    event.SetEventObject(control);
    // Radio and check-box events report their checked state through the integer, so setting 1
    // makes handlers reading IsChecked or GetInt see the control as switched on.
    if (type == wxEVT_RADIOBUTTON || type == wxEVT_CHECKBOX)
        event.SetInt(1);
    // ProcessEvent runs the matching handlers synchronously, so the assertions that follow a click
    // already see its effects.
    control->GetEventHandler()->ProcessEvent(event);
}

// Takes the text by value so Strip works on a copy; grid cells may carry padding around the
// number, and comparisons should ignore it.
wxString Trimmed(wxString text)
{
    return text.Strip(wxString::both);
}

// ---------------------------------------------------------------- notebooks

// A page that records what reaches it, in order, into a shared journal.
struct Journal {
    // Entries in arrival order, each of the form "pN event", so a test can assert the exact
    // interleaving across pages.
    std::vector<std::string> lines;
};

// A page class that AddModelPage can build exactly like a real page; every interface call appends
// one line to the journal instead of touching any window content.
class SpyPage : public wxPanel, public vlm::IUpdateableWND {
public:
    SpyPage() = default;
    // Records whether the model was already attached when the window is created, so the test can
    // prove AttachModel reaches a page before its Create.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    {
        journal()->lines.push_back(name() + " create" + (m_Model ? " with model" : " without model"));
        return wxPanel::Create(parent, id, pos, size, style);
    }
    // Keeps the root pointer so the test can check that every page receives the same root it
    // passed to the notebook.
    void UpdateFromModel(vlm::IUpdateableWND* root, int hint) override
    {
        m_Root = root;
        journal()->lines.push_back(name() + " update " + std::to_string(hint));
    }
    void CommitToModel() override { journal()->lines.push_back(name() + " commit"); }
    // Takes shared ownership, so a page keeps its model alive until another AttachModel replaces
    // it; the release test below depends on this replacement.
    void AttachModel(std::shared_ptr<vlm::IModel_CAT> model) override
    {
        m_Model = std::move(model);
        journal()->lines.push_back(name() + " attach");
    }
    // Page names are 1-based: the first SpyPage built after the fixture's reset is "p1".
    std::string name() const { return "p" + std::to_string(m_Number); }

    // A function-local static shared by every SpyPage; the fixture points it at its own journal in
    // SetUp and clears it in TearDown, so pages must only be built while it is set, since logging
    // goes through this pointer.
    static Journal*& journal()
    {
        static Journal* current = nullptr;
        return current;
    }
    // Counter shared by all pages; the fixture resets it to 0 so numbering restarts at 1 in each
    // test.
    static int& next_number()
    {
        static int n = 0;
        return n;
    }

    std::shared_ptr<vlm::IModel_CAT> m_Model;
    vlm::IUpdateableWND* m_Root = nullptr;
    // The default member initializer runs once per construction, so pages are numbered in creation
    // order: the first page built gets 1, the second 2.
    int m_Number = ++next_number();
};

// The class notebook with spy pages in place of its own.
class SpyNotebook : public CVLM_NotebookClass {
public:
    // Creates only the bare wxNotebook under the class notebook's id and then adds spy pages
    // through the same AddModelPage helper, passing the notebook's own child list and model, so
    // the fan-out logic is exercised without the real pages. For pages = 3 the page ids are 30000
    // to 30002 and the captions "Spy 0" to "Spy 2".
    bool CreateWithSpies(wxWindow* parent, int pages)
    {
        // Calls the wxNotebook base Create directly, skipping whatever the class notebook's own
        // Create would add.
        if (!wxNotebook::Create(parent, 20008))
            return false;
        for (int i = 0; i < pages; ++i)
            vlm::AddModelPage<SpyPage>(this, m_Children, m_Model, 30000 + i, wxBORDER_SUNKEN,
                                       wxString::Format(wxT("Spy %d"), i));
        return true;
    }
};

// Points the shared journal at this fixture's lines and resets page numbering before each test,
// and detaches the journal afterwards so no later page writes into a dead fixture.
class Shell2NotebookFanOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpyPage::journal() = &m_Journal;
        SpyPage::next_number() = 0;
    }
    void TearDown() override { SpyPage::journal() = nullptr; }
    Journal m_Journal;
};

TEST_F(Shell2NotebookFanOut, ModelReachesEveryPageBeforeItsWindowAndCallsRunInPageOrder)
{
    TestFrame host;
    std::shared_ptr<vlm::IModel_CAT> first = vlm::create_Model_CAT(1);
    // A weak pointer does not keep the model alive, so expired() later shows whether the notebook
    // and all its pages let go of it.
    std::weak_ptr<vlm::IModel_CAT> first_watch = first;
    auto* book = new SpyNotebook;
    // The model is attached before the window exists; the journal below shows that each page still
    // receives it before its own Create.
    book->AttachModel(first);
    ASSERT_TRUE(book->CreateWithSpies(host.frame, 3));

    // Each page is attached and then created before the next page starts, so p1 finishes both
    // steps before p2 appears.
    EXPECT_EQ((std::vector<std::string>{"p1 attach", "p1 create with model", "p2 attach", "p2 create with model",
                                        "p3 attach", "p3 create with model"}),
              m_Journal.lines);
    // The child list holds one entry per page, in tab order, and each is the very window the
    // notebook shows at that index.
    ASSERT_EQ(3u, book->get_Children().size());
    EXPECT_EQ(3u, book->GetPageCount());
    EXPECT_EQ(0, book->GetSelection());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(book->GetPage(i), dynamic_cast<wxWindow*>(book->get_Children()[i])) << i;
        EXPECT_EQ(wxString::Format(wxT("Spy %d"), int(i)), book->GetPageText(i));
        EXPECT_EQ(first, static_cast<SpyPage*>(book->GetPage(i))->m_Model);
    }

    // show: root and hint reach every page unchanged, in tab order
    m_Journal.lines.clear();
    // Any IUpdateableWND serves as the root here; the pages only store the pointer, which the loop
    // below compares.
    SpyPage root_stand_in;
    // UPDATE_HINT_BGND_PART_EDGE appears as 2 in the expected journal lines, so the hint is
    // forwarded to each page without translation.
    book->UpdateFromModel(&root_stand_in, vlm::UPDATE_HINT_BGND_PART_EDGE);
    EXPECT_EQ((std::vector<std::string>{"p1 update 2", "p2 update 2", "p3 update 2"}), m_Journal.lines);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(&root_stand_in, static_cast<SpyPage*>(book->GetPage(i))->m_Root);

    m_Journal.lines.clear();
    // Commit fans out in the same tab order as update: p1, p2, p3.
    book->CommitToModel();
    EXPECT_EQ((std::vector<std::string>{"p1 commit", "p2 commit", "p3 commit"}), m_Journal.lines);

    // another model replaces the first everywhere; the first is released
    std::shared_ptr<vlm::IModel_CAT> second = vlm::create_Model_CAT(1);
    // Replacing the model on the notebook also replaces it on every page, so no page keeps a
    // reference to the old one.
    book->AttachModel(second);
    // Once the local reference is dropped, the first model can only expire if the notebook and all
    // three pages released theirs.
    first.reset();
    EXPECT_TRUE(first_watch.expired());
    EXPECT_EQ(second, book->get_Model());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(second, static_cast<SpyPage*>(book->GetPage(i))->m_Model);
}

// A notebook whose window was never created has no pages, so attach, update and commit only affect
// the model it keeps.
TEST_F(Shell2NotebookFanOut, ANotebookWithoutWindowOnlyKeepsTheModel)
{
    CVLM_NotebookPatch book;
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    book.AttachModel(model);
    // A null root is passed on purpose: with no pages, nothing forwards or dereferences it.
    book.UpdateFromModel(nullptr, vlm::UPDATE_HINT_ALL);
    book.CommitToModel();
    EXPECT_EQ(model, book.get_Model());
    EXPECT_TRUE(book.get_Children().empty());
}

// The pages each notebook builds (only those whose class is part of the build).
struct PageRow {
    // False when the page class is only declared in this build; such rows are left out of the
    // expected pages.
    bool present;
    const wxChar* caption;
    int id;
};

// is_complete is evaluated at compile time, so a row's presence follows from whether the page
// class P is defined in the build.
template <class P>
PageRow Row(const wxChar* caption, int id)
{
    return {vlm::nbdetail::is_complete<P>::value, caption, id};
}

// One notebook under test: a label for failure traces, a factory that builds it on a parent with a
// model, the border every page is expected to have, and its pages in tab order.
struct NotebookCase {
    const char* label;
    std::function<wxNotebook*(wxWindow*, std::shared_ptr<vlm::IModel_CAT>, vlm::IUpdateableWND**)> make;
    long page_border;
    std::vector<PageRow> pages;
};

// Attaches the model before Create, so pages built during Create already have it, and writes the
// notebook's IUpdateableWND view through iface so callers can drive it without knowing its type.
// The window belongs to its parent.
template <class NB>
wxNotebook* MakeNotebook(wxWindow* parent, std::shared_ptr<vlm::IModel_CAT> model, vlm::IUpdateableWND** iface,
                         int id, long style)
{
    NB* book = new NB;
    book->AttachModel(model);
    book->Create(parent, id, wxDefaultPosition, wxDefaultSize, style);
    *iface = book;
    return book;
}

TEST(Shell2Notebooks, BuildTheirPagesInTabOrderWithCaptionsIdsAndBorders)
{
    using namespace vlm;
    // The class and landscape notebooks reuse the same page ids for their first five pages; ids
    // only need to be unique within one notebook.
    const std::vector<NotebookCase> cases = {
        {"options",
         [](wxWindow* p, std::shared_ptr<IModel_CAT> m, IUpdateableWND** i) {
             // The options notebook is created with style 0, yet its pages are expected to be
             // sunken; page borders are independent of the notebook's own style.
             return MakeNotebook<CVLM_NotebookOptionsCategorical>(p, m, i, 20005, 0);
         },
         wxBORDER_SUNKEN,
         {Row<CPNL_InputsCategorical>(wxT("Input layers"), 10380),
          Row<CPNL_AnalysisParametersCategorical>(wxT("Analysis parameters"), 10339)}},
        {"patch",
         [](wxWindow* p, std::shared_ptr<IModel_CAT> m, IUpdateableWND** i) {
             return MakeNotebook<CVLM_NotebookPatch>(p, m, i, 20007, wxNB_TOP);
         },
         wxBORDER_NONE,
         {Row<CPNL_PatchAreaEdge>(wxT("Area - Edge"), 10098), Row<CPNL_PatchShape>(wxT("Shape"), 10235),
          Row<CPNL_PatchCoreArea>(wxT("Core area"), 10363), Row<CPNL_PatchContrast>(wxT("Contrast"), 10449),
          Row<CPNL_PatchAggregation>(wxT("Aggregation"), 10409)}},
        {"class",
         [](wxWindow* p, std::shared_ptr<IModel_CAT> m, IUpdateableWND** i) {
             return MakeNotebook<CVLM_NotebookClass>(p, m, i, 20008, wxNB_TOP);
         },
         wxBORDER_SUNKEN,
         {Row<CPNL_ClassAreaEdge>(wxT("Area - Edge"), 10031), Row<CPNL_ClassShape>(wxT("Shape"), 10095),
          Row<CPNL_ClassCoreArea>(wxT("Core area"), 10193), Row<CPNL_ClassContrast>(wxT("Contrast"), 10310),
          Row<CPNL_ClassAggregation>(wxT("Aggregation"), 10257)}},
        {"landscape",
         [](wxWindow* p, std::shared_ptr<IModel_CAT> m, IUpdateableWND** i) {
             return MakeNotebook<CVLM_NotebookLandscapeCategorical>(p, m, i, 20009, wxNB_TOP);
         },
         wxBORDER_SUNKEN,
         {Row<CPNL_LandscapeAreaEdge>(wxT("Area - Edge"), 10031), Row<CPNL_LandscapeShape>(wxT("Shape"), 10095),
          Row<CPNL_LandscapeCoreArea>(wxT("Core area"), 10193),
          Row<CPNL_LandscapeContrast>(wxT("Contrast"), 10310),
          Row<CPNL_LandscapeAggregation>(wxT("Aggregation"), 10257),
          Row<CPNL_LandscapeDiversity>(wxT("Diversity"), 10103)}},
    };

    for (const NotebookCase& c : cases) {
        // SCOPED_TRACE tags every failure inside the loop with the notebook's label.
        SCOPED_TRACE(c.label);
        // A fresh frame per case destroys the previous notebook before the next one is built.
        TestFrame host;
        std::shared_ptr<IModel_CAT> model = create_Model_CAT(1);
        IUpdateableWND* iface = nullptr;
        wxNotebook* book = c.make(host.frame, model, &iface);
        std::vector<PageRow> expected;
        // Only rows whose page class is present are expected, so the page count matches whatever
        // the build actually contains.
        std::copy_if(c.pages.begin(), c.pages.end(), std::back_inserter(expected),
                     [](const PageRow& r) { return r.present; });
        ASSERT_EQ(expected.size(), book->GetPageCount());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(wxString(expected[i].caption), book->GetPageText(i)) << i;
            EXPECT_EQ(expected[i].id, book->GetPage(i)->GetId()) << i;
            // Masking with wxBORDER_MASK compares the border bits alone, ignoring any other style
            // flags the page carries.
            EXPECT_EQ(c.page_border, book->GetPage(i)->GetWindowStyleFlag() & wxBORDER_MASK) << i;
        }
        // An empty wxNotebook reports no selection, so the first-page check applies only when
        // pages exist.
        if (!expected.empty()) {
            EXPECT_EQ(0, book->GetSelection());
        }
        // the whole tree takes every operation without complaint
        iface->UpdateFromModel(iface, UPDATE_HINT_ALL);
        iface->UpdateFromModel(iface, UPDATE_HINT_THRESHOLD_DIST);
        iface->CommitToModel();
    }
}

TEST(Shell2Notebooks, TheRealTreeTakesTheModelShowsItAndCommitsOnlyThroughMetricPages)
{
    using namespace vlm;
    TestFrame host;
    std::shared_ptr<IModel_CAT> first = create_Model_CAT(1);
    std::weak_ptr<IModel_CAT> first_watch = first;
    // All four notebooks sit side by side on the same frame and share one model, as in the
    // categorical layout.
    IUpdateableWND* books[4] = {};
    MakeNotebook<CVLM_NotebookOptionsCategorical>(host.frame, first, &books[0], 20005, 0);
    MakeNotebook<CVLM_NotebookPatch>(host.frame, first, &books[1], 20007, wxNB_TOP);
    MakeNotebook<CVLM_NotebookClass>(host.frame, first, &books[2], 20008, wxNB_TOP);
    MakeNotebook<CVLM_NotebookLandscapeCategorical>(host.frame, first, &books[3], 20009, wxNB_TOP);
    // Loading the model into every page first means that a later commit writes back what the pages
    // now show.
    for (IUpdateableWND* book : books)
        book->UpdateFromModel(book, UPDATE_HINT_ALL);

    // the options pages apply every change at once: committing writes nothing;
    // the metric pages write their check boxes back over a changed selection
    {
        // Flips every metric whose selected state can be read (query result 1); other metrics are
        // left alone, so the pages now disagree with the model.
        for (const auto& metric : first->get_MetricAcronyms()) {
            bool on = false;
            if (first->TryGetMetricSelected(metric.first, on) == 1)
                first->TrySetMetricSelected(metric.first, !on);
        }
        vlmtest::TrackerCapture tracker;
        // The options notebook must not record anything on commit, since its pages apply their
        // changes as they happen.
        books[0]->CommitToModel();
        EXPECT_EQ(0u, tracker.count());
        for (int i = 1; i < 4; ++i) {
            const size_t before = tracker.count();
            books[i]->CommitToModel();
            // A notebook without built pages has nothing to write, so it is only required to
            // record something when it has pages.
            if (dynamic_cast<wxNotebook*>(books[i])->GetPageCount() > 0) {
                EXPECT_GT(tracker.count(), before) << i;
            }
        }
    }

    // another model reaches every page: the first is released by all of them
    std::shared_ptr<IModel_CAT> second = create_Model_CAT(1);
    // Every notebook receives the second model, and through it every page.
    for (IUpdateableWND* book : books)
        book->AttachModel(second);
    first.reset();
    // Expiry proves that no notebook and no page anywhere in the tree still holds the first model.
    EXPECT_TRUE(first_watch.expired());
    // A final update shows the new model in every page, which must work once the old model is
    // gone.
    for (IUpdateableWND* book : books)
        book->UpdateFromModel(book, UPDATE_HINT_ALL);
}

// ------------------------------------------------------------ results page

// Result sets with patch, class and landscape rows.
vlm::IResultsetSTDPtr MakeSet(int32_t run, const std::wstring& name, bool class_rows = true)
{
    using namespace vlm::mid;
    // In these records the first two numbers place the row: -1 in the second position marks a
    // class row and -1 in both a landscape row, as the grid test reads them back.
    vlm::IResultsetSTDPtr set = vlm::CreateResultsetSTD(run, name);
    set->SetDouble(1, 1, pAREA, 2.5);
    set->SetInt2(1, 1, pPERIM, 7);
    set->SetDouble(1, 2, pAREA, 0.25);
    set->SetInt2(1, 2, pPERIM, 3);
    // Leaves PERIM out of this row so the grid must show a missing-value cell for it.
    set->SetDouble(3, 5, pAREA, 4.0);  // no PERIM in this row
    // Without class rows the set still contains patch rows in classes 1 and 3, which the
    // class-table test relies on.
    if (class_rows) {
        set->SetDouble(1, -1, cCA, 2.75);
        set->SetDouble(3, -1, cCA, 4.0);
    }
    // NP is stored before TA, yet the landscape grid shows TA first, so column order does not
    // follow insertion order.
    set->SetInt2(-1, -1, lNP, 3);
    set->SetDouble(-1, -1, lTA, 6.75);
    return set;
}

class Shell2ResultsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created before the page because the results page reads the metric catalogue.
        m_Model = vlm::create_Model_CAT(1);  // as in the program: the metric catalogue exists
        m_Store = vlm::create_ResultStore();
        // The page is parented to the test frame and is destroyed with it.
        m_Page = new vlm::CPNL_ResultsCategorical(m_Host.frame);
        // The store is set straight into the page's member, so the test controls exactly which
        // result sets the page sees.
        m_Page->m_ResultStore = m_Store;
    }
    std::vector<wxString> Entries() const
    {
        std::vector<wxString> out;
        // Returns the run-list strings in display order.
        for (unsigned i = 0; i < m_Page->m_RunList->GetCount(); ++i)
            out.push_back(m_Page->m_RunList->GetString(i));
        return out;
    }
    // SetSelection does not emit an event, so a list-box event carrying the index is sent by hand
    // and the page's handler refreshes the grids as it would after a user's click.
    void Select(int entry)
    {
        m_Page->m_RunList->SetSelection(entry);
        wxCommandEvent event(wxEVT_LISTBOX, m_Page->m_RunList->GetId());
        event.SetEventObject(m_Page->m_RunList);
        event.SetInt(entry);
        m_Page->m_RunList->GetEventHandler()->ProcessEvent(event);
    }

    TestFrame m_Host;
    std::shared_ptr<vlm::IModel_CAT> m_Model;
    vlm::IResultStorePtr m_Store;
    vlm::CPNL_ResultsCategorical* m_Page = nullptr;
};

TEST_F(Shell2ResultsPage, LayoutHasItsNamedControls)
{
    struct Named {
        const char* name;
        int id;
    };
    // Each control is found by id and must carry the name given in the layout.
    const Named controls[] = {{"IDC_RUN_LIST", 10368},          {"IDC_SAVE_ADJ_CHK", 10379},
                              {"ID_SAVE_SELECTED_RUN", 10360},  {"ID_DROP_SELECTED_RUN", 10362},
                              {"ID_DROP_ALL", 10361},           {"IDC_TABS", 10336},
                              {"ID_GRD_PATCH_RESULTS", 10306}, {"ID_GRD_CLASS_RESULTS", 10314},
                              {"ID_GRD_LAND_RESULTS", 10272}};
    EXPECT_EQ(wxT("ID_PNL_RESULTS"), m_Page->GetName());
    EXPECT_EQ(10303, m_Page->GetId());
    for (const Named& n : controls) {
        wxWindow* w = m_Page->FindWindow(n.id);
        ASSERT_NE(nullptr, w) << n.name;
        EXPECT_EQ(wxString(n.name), w->GetName());
    }
    // Saving the adjacency file is off by default, which the save test depends on.
    EXPECT_FALSE(m_Page->m_SaveAdjCheck->GetValue());
    // No table is attached to the grids until a run list is built and a set chosen.
    EXPECT_EQ(nullptr, m_Page->m_PatchGrid->GetTable());
}

TEST_F(Shell2ResultsPage, EmptyStoreShowsNothingAndSaveAndDropDoNothing)
{
    m_Page->RefreshRunList(0);
    EXPECT_EQ(0u, m_Page->m_RunList->GetCount());
    int picks = 0;
    // Replaces the file dialog with a counter; with an empty list, save must return before asking
    // for any name.
    m_Page->m_PickFile = [&](wxWindow*) { ++picks; return wxString(); };
    Click(m_Page->m_SaveRunButton);
    Click(m_Page->m_DropRunButton);
    EXPECT_EQ(0, picks);
    EXPECT_EQ(nullptr, m_Page->m_PatchGrid->GetTable());
}

TEST_F(Shell2ResultsPage, RunListHasOneEntryPerLayerAndDroppingRemovesTheWholeRun)
{
    // Three layers share run 1 and one layer is run 2; each layer gets its own entry, with the run
    // number padded to three digits.
    m_Store->AddAll({MakeSet(1, L"north"), MakeSet(1, L"south"), MakeSet(1, L"east")});
    m_Store->Add(MakeSet(2, L"west"));
    m_Page->RefreshRunList(0);
    EXPECT_EQ((std::vector<wxString>{wxT("R-001 [north]"), wxT("R-001 [south]"), wxT("R-001 [east]"),
                                     wxT("R-002 [west]")}),
              Entries());
    // Refreshing with position 0 selects the first entry and fills the grids.
    EXPECT_EQ(0, m_Page->m_RunList->GetSelection());
    ASSERT_NE(nullptr, m_Page->m_LandGrid->GetTable());

    // the entry position is clamped to the list
    m_Page->RefreshRunList(99);
    EXPECT_EQ(3, m_Page->m_RunList->GetSelection());

    // South belongs to run 1, so dropping it removes north, south and east together, not only the
    // selected layer.
    Select(1);  // south
    Click(m_Page->m_DropRunButton);
    EXPECT_EQ((std::vector<wxString>{wxT("R-002 [west]")}), Entries());
    // Only run 2's single set remains in the store, so its end index is 1.
    EXPECT_EQ(1, m_Store->idx_end());
    // The previous position 1 no longer exists with a single entry left, so it is clamped to 0.
    EXPECT_EQ(0, m_Page->m_RunList->GetSelection());  // position 1 clamped to the new last entry

    // dropping the only entry empties list and grids
    Click(m_Page->m_DropRunButton);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(nullptr, m_Page->m_PatchGrid->GetTable());
    EXPECT_EQ(nullptr, m_Page->m_ClassGrid->GetTable());
    EXPECT_EQ(nullptr, m_Page->m_LandGrid->GetTable());
}

TEST_F(Shell2ResultsPage, DropAllEmptiesStoreListAndGrids)
{
    m_Store->AddAll({MakeSet(1, L"a"), MakeSet(2, L"b")});
    m_Page->RefreshRunList(0);
    Click(m_Page->m_DropAllButton);
    // Drop all empties the store itself, not just the list.
    EXPECT_EQ(0, m_Store->idx_end());
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(nullptr, m_Page->m_ClassGrid->GetTable());
}

TEST_F(Shell2ResultsPage, GridsShowTheSelectedResultSet)
{
    using namespace vlm::mid;
    // Kept so the test can later check that reading the grid did not change the set.
    vlm::IResultsetSTDPtr set = MakeSet(4, L"grid");
    // The set under test is second, so selecting entry 1 proves the grids follow the selection
    // rather than the first entry.
    m_Store->AddAll({MakeSet(3, L"other"), set});
    m_Page->RefreshRunList(0);
    Select(1);

    wxGrid* patch = m_Page->m_PatchGrid;
    // Only the three patch-level rows appear; the class and landscape rows stored in the same set
    // are excluded.
    ASSERT_EQ(3, patch->GetNumberRows());  // (1,1), (1,2), (3,5): class rows left out
    ASSERT_EQ(2, patch->GetNumberCols());
    EXPECT_EQ(wxT("AREA"), patch->GetColLabelValue(0));
    EXPECT_EQ(wxT("PERIM"), patch->GetColLabelValue(1));
    // Row labels come from the row's ids; the first patch row reads "1".
    EXPECT_EQ(wxT("1"), patch->GetRowLabelValue(0));
    // Real values are shown with four decimals; Trimmed removes any padding around the number.
    EXPECT_EQ(wxT("2.5000"), Trimmed(patch->GetCellValue(0, 0)));
    // Integer values are shown without decimals.
    EXPECT_EQ(wxT("7"), Trimmed(patch->GetCellValue(0, 1)));
    EXPECT_EQ(wxT("0.2500"), Trimmed(patch->GetCellValue(1, 0)));
    EXPECT_EQ(wxT("4.0000"), Trimmed(patch->GetCellValue(2, 0)));
    // a later row lacking a metric of the first row: the missing-value text,
    // and reading it does not add the metric to that row of the result set
    EXPECT_EQ(wxT("R_ERR"), Trimmed(patch->GetCellValue(2, 1)));
    // The record for (3,5) still lists AREA alone, so reading the empty cell did not create a
    // PERIM entry.
    EXPECT_EQ((std::vector<int32_t>{pAREA}), set->GetRecord(3, 5));

    wxGrid* cls = m_Page->m_ClassGrid;
    // One row per class (1 and 3) and a single CA column; row 1 is class 3 with 4.0.
    ASSERT_EQ(2, cls->GetNumberRows());
    ASSERT_EQ(1, cls->GetNumberCols());
    EXPECT_EQ(wxT("CA"), cls->GetColLabelValue(0));
    EXPECT_EQ(wxT("4.0000"), Trimmed(cls->GetCellValue(1, 0)));

    wxGrid* land = m_Page->m_LandGrid;
    // The landscape grid has one row with both landscape metrics as columns.
    ASSERT_EQ(1, land->GetNumberRows());
    ASSERT_EQ(2, land->GetNumberCols());
    EXPECT_EQ(wxT("TA"), land->GetColLabelValue(0));
    EXPECT_EQ(wxT("NP"), land->GetColLabelValue(1));
    EXPECT_EQ(wxT("6.7500"), Trimmed(land->GetCellValue(0, 0)));

    // the tables are read-only text tables
    wxGridTableBase* table = patch->GetTable();
    // Writes through the table, both as text and as a number, are ignored; the cell still shows
    // the stored value.
    table->SetValue(0, 0, wxT("99"));
    table->SetValueAsDouble(0, 0, 99.0);
    EXPECT_EQ(wxT("2.5000"), Trimmed(table->GetValue(0, 0)));
    // Each cell is typed as a string, so numeric access is refused and the numeric getters return
    // -1.
    EXPECT_EQ(wxGRID_VALUE_STRING, table->GetTypeName(0, 0));
    EXPECT_TRUE(table->CanGetValueAs(0, 0, wxGRID_VALUE_STRING));
    EXPECT_FALSE(table->CanGetValueAs(0, 0, wxGRID_VALUE_NUMBER));
    EXPECT_FALSE(table->IsEmptyCell(0, 0));
    EXPECT_EQ(-1, table->GetValueAsLong(0, 0));
    EXPECT_EQ(-1.0, table->GetValueAsDouble(0, 0));
}

TEST(Shell2ResultGrids, ASetWithoutClassRowsGivesClassIdsWithoutColumns)
{
    // With no class rows, the class table still lists classes 1 and 3 taken from the patch rows,
    // but has no metric columns.
    vlm::wxGTable_ResultsetCLASS table(MakeSet(1, L"x", false));
    EXPECT_EQ(2, table.GetNumberRows());
    EXPECT_EQ(0, table.GetNumberCols());
    // An empty set gives a table with no rows and no columns.
    vlm::wxGTable_ResultsetPATCH empty(vlm::CreateResultsetSTD(1, L"empty"));
    EXPECT_EQ(0, empty.GetNumberRows());
    EXPECT_EQ(0, empty.GetNumberCols());
}

TEST_F(Shell2ResultsPage, SaveRunWritesEveryLayerOfTheRunAndResolvesConflicts)
{
    vlmtest::TempDir dir;
    m_Store->AddAll({MakeSet(1, L"north"), MakeSet(1, L"south")});
    m_Store->Add(MakeSet(2, L"west"));
    m_Page->RefreshRunList(0);
    // Entry 1 is south, a layer of run 1, so saving must write both north and south.
    Select(1);

    // Each pick takes the front name from this queue; once the queue is empty the pick returns an
    // empty string, which ends the save.
    std::vector<wxString> answers = {wxString(dir.wpath("first"))};
    int conflicts = 0;
    std::vector<int> conflict_answers;
    m_Page->m_PickFile = [&](wxWindow*) {
        if (answers.empty())
            return wxString();
        wxString a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    // The counter is not reset between rounds, so each later answer list repeats earlier entries
    // and the answer used is the one at the running count: 0 cancels, 1 picks another name, 2
    // overwrites. at() makes an unscripted extra conflict throw instead of reading past the list.
    m_Page->m_ResolveConflict = [&](wxWindow*) {
        int a = conflict_answers.at(conflicts);
        ++conflicts;
        return a;
    };

    // No output file exists yet, so the first save writes without asking about a conflict.
    Click(m_Page->m_SaveRunButton);
    // The output file names for every kind of result are derived from the picked base name.
    const vlm::OutputFileSet first = vlm::make_OutputFiles(dir.wpath("first"));
    const std::filesystem::path patch_file = vlm::ToPath(first.get_FileName(vlm::rflPatch));
    ASSERT_TRUE(std::filesystem::exists(patch_file));
    EXPECT_TRUE(std::filesystem::exists(vlm::ToPath(first.get_FileName(vlm::rflClass))));
    EXPECT_TRUE(std::filesystem::exists(vlm::ToPath(first.get_FileName(vlm::rflLand))));
    // The adjacency file is written only when its check box is ticked, and it is not.
    EXPECT_FALSE(std::filesystem::exists(vlm::ToPath(first.get_FileName(vlm::rflAdj))));  // box unticked
    EXPECT_FALSE(std::filesystem::exists(vlm::ToPath(first.get_FileName(vlm::rflCell))));
    // both layers of run 1 (three patch rows each) under one header; run 2 not
    const std::string written = vlmtest::ReadFileBytes(patch_file);
    // One header line plus three patch rows for each of run 1's two layers gives 7 lines; run 2's
    // layer is not written.
    EXPECT_EQ(7, std::count(written.begin(), written.end(), '\n')) << written;
    EXPECT_EQ(0, conflicts);

    // files exist: cancel the conflict -> nothing written
    vlmtest::WriteFileBytes(patch_file, "keep");
    answers = {wxString(dir.wpath("first"))};
    // The first conflict (count 0) is answered with cancel, so nothing is written and the marker
    // stays.
    conflict_answers = {0};
    Click(m_Page->m_SaveRunButton);
    EXPECT_EQ(1, conflicts);
    EXPECT_EQ("keep", vlmtest::ReadFileBytes(patch_file));

    // pick again -> second name written, first untouched
    answers = {wxString(dir.wpath("first")), wxString(dir.wpath("second"))};
    // The conflict at count 1 is answered with pick again; the queue then gives "second", which
    // has no files and is written without a further conflict.
    conflict_answers = {0, 1};
    Click(m_Page->m_SaveRunButton);
    EXPECT_EQ(2, conflicts);
    EXPECT_EQ("keep", vlmtest::ReadFileBytes(patch_file));
    EXPECT_TRUE(std::filesystem::exists(
        vlm::ToPath(vlm::make_OutputFiles(dir.wpath("second")).get_FileName(vlm::rflPatch))));

    // overwrite
    answers = {wxString(dir.wpath("first"))};
    // The conflict at count 2 is answered with overwrite, so the marker is replaced by fresh
    // output.
    conflict_answers = {0, 1, 2};
    Click(m_Page->m_SaveRunButton);
    EXPECT_NE("keep", vlmtest::ReadFileBytes(patch_file));
}

TEST_F(Shell2ResultsPage, SaveAsAsksThroughTheFileDialogAndTheConflictDialog)
{
    vlmtest::TempDir dir;
    m_Store->Add(MakeSet(1, L"north"));
    m_Page->RefreshRunList(0);

    {  // the toolkit's file dialog, cancelled: nothing more happens
        wxString message;
        // Answers every modal dialog the page opens; here the toolkit's file dialog is cancelled
        // and its prompt is recorded.
        vlmtest::ModalAnswerer answerer([&](wxDialog* dialog) {
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
                message = files->GetMessage();
            return int(wxID_CANCEL);
        });
        Click(m_Page->m_SaveRunButton);
        // Only the file dialog appears: after a cancelled pick, save stops.
        ASSERT_EQ(1, answerer.count());
        EXPECT_EQ(wxT("Pick a (base) file name for the results"), message);
    }

    // existing files: the conflict dialog is shown; its "Pick another base
    // filename" asks for a name again, its Cancel writes nothing
    const wxString base = wxString(dir.wpath("runs"));
    // The patch file for this base is written in advance, so the first save attempt meets a
    // conflict.
    const std::filesystem::path patch_file =
        vlm::ToPath(vlm::make_OutputFiles(base.ToStdWstring()).get_FileName(vlm::rflPatch));
    vlmtest::WriteFileBytes(patch_file, "keep");
    int picks = 0;
    // Every pick returns the same base, so picking again meets the same conflict again.
    m_Page->m_PickFile = [&](wxWindow*) { ++picks; return base; };
    int conflicts = 0;
    // Returning wxID_NONE leaves the dialog running; the button click is queued with CallAfter so
    // it reaches the dialog's own handler once the dialog is up. The first conflict picks again,
    // the second cancels.
    vlmtest::ModalAnswerer answerer([&](wxDialog* dialog) {
        const int button = conflicts++ == 0 ? int(vlm::CDLG_ResultFileConflict::ID_BTN_PICK_AGAIN) : int(wxID_CANCEL);
        dialog->CallAfter([dialog, button] { Click(dialog->FindWindow(button)); });
        return int(wxID_NONE);
    });
    Click(m_Page->m_SaveRunButton);
    // Two picks and two conflicts: the initial pick, then one more after pick again, ended by
    // cancel.
    EXPECT_EQ(2, picks);
    EXPECT_EQ(2, conflicts);
    EXPECT_EQ(wxT("File conflict resolution"), answerer.seen().at(0).title);
    // The cancelled save leaves the existing file unchanged.
    EXPECT_EQ("keep", vlmtest::ReadFileBytes(patch_file));
}

TEST_F(Shell2ResultsPage, SaveIntoAMissingFolderIsReportedInTheLog)
{
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    m_Store->Add(MakeSet(1, L"north"));
    m_Page->RefreshRunList(0);
    // The base lies inside a folder that does not exist, so the output files cannot be created.
    const wxString target = wxString(dir.wpath("no_such_folder")) + wxT("/base");
    // The first pick returns the unreachable target and every later pick an empty name, so any
    // further prompt ends the save.
    m_Page->m_PickFile = [&](wxWindow*) { static int n = 0; return n++ == 0 ? target : wxString(); };
    Click(m_Page->m_SaveRunButton);
    // The failure is reported as a log message rather than through a dialog.
    EXPECT_TRUE(log.Contains(vlm::OUTPUT_FILES_ERROR));
}

// ------------------------------------------------------------ small dialogs

TEST(Shell2BackgroundProportionDialog, PresetShowsTheRightButtonAndAnswersTheProportion)
{
    // For each preset, which radio button is set and whether the partial value's controls are
    // enabled.
    struct Case {
        int preset;
        bool none, all, part, spin_enabled;
    };
    // 0 selects the no-edge button and 100 the all-edge button, both with the value controls
    // disabled; any other value, such as 35, selects the partial button with them enabled.
    const Case cases[] = {{0, true, false, false, false},
                          {100, false, true, false, false},
                          {35, false, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        vlm::CDLG_BackgroundProportion dialog(nullptr);
        dialog.SetProportion(c.preset);
        EXPECT_EQ(c.none, dialog.m_radBGND_NO_EDGE->GetValue());
        EXPECT_EQ(c.all, dialog.m_radBGND_ALL_EDGE->GetValue());
        EXPECT_EQ(c.part, dialog.m_radBGND_PART_EDGE->GetValue());
        EXPECT_EQ(c.spin_enabled, dialog.m_txtBGND_PART_EDGE_VAL->IsEnabled());
        EXPECT_EQ(c.spin_enabled, dialog.m_spinBGND_PART_EDGE_VAL->IsEnabled());
        // The text field shows the preset in every case, even when it is disabled.
        EXPECT_EQ(wxString::Format("%d", c.preset), dialog.m_txtBGND_PART_EDGE_VAL->GetValue());
        EXPECT_EQ(c.preset, dialog.GetProportion());
    }
}

TEST(Shell2BackgroundProportionDialog, RadioClicksSwitchTheSpinControl)
{
    vlm::CDLG_BackgroundProportion dialog(nullptr);
    EXPECT_EQ(wxT("ID_TDLG_BACKGROUNDPROPORTION"), dialog.GetName());
    EXPECT_EQ(wxT("Background / boundary edge proportion"), dialog.GetTitle());
    dialog.SetProportion(0);
    // SetValue on a radio button sends no event, so a click event follows to run the dialog's
    // handler.
    dialog.m_radBGND_PART_EDGE->SetValue(true);
    Click(dialog.m_radBGND_PART_EDGE, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(dialog.m_txtBGND_PART_EDGE_VAL->IsEnabled());
    // With the partial button chosen, the answer is the field's number, and 0 stays 0 rather than
    // switching to the no-edge case.
    EXPECT_EQ(0, dialog.GetProportion());  // the field's value, 0 included
    dialog.m_txtBGND_PART_EDGE_VAL->ChangeValue("100");
    EXPECT_EQ(100, dialog.GetProportion());
    dialog.m_txtBGND_PART_EDGE_VAL->ChangeValue("60.25");
    // The text accessor returns the field as typed, decimals included.
    EXPECT_EQ(wxString("60.25"), dialog.GetProportionText());
    dialog.m_radBGND_ALL_EDGE->SetValue(true);
    Click(dialog.m_radBGND_ALL_EDGE, wxEVT_RADIOBUTTON);
    EXPECT_FALSE(dialog.m_txtBGND_PART_EDGE_VAL->IsEnabled());
    EXPECT_FALSE(dialog.m_spinBGND_PART_EDGE_VAL->IsEnabled());
    // The all-edge button answers 100 whatever the disabled field still holds.
    EXPECT_EQ(100, dialog.GetProportion());
}

// Shows a dialog modally and runs act on it once it is up.
int ShowAndAct(wxDialog& dialog, std::function<void(wxDialog*)> act)
{
    // The answerer stays installed while ShowModal runs; act is queued with CallAfter so it runs
    // inside the modal loop, and it must end the dialog, for example by clicking a button, or
    // ShowModal would not return.
    vlmtest::ModalAnswerer answerer([&](wxDialog* shown) {
        shown->CallAfter([shown, act] { act(shown); });
        return wxID_NONE;
    });
    // Returns the code the dialog ended with, as set by the button act clicked.
    return dialog.ShowModal();
}

TEST(Shell2ChangeValueDialog, OkReturnsTheFieldAsTypedAndCancelKeepsThePreset)
{
    struct Case {
        const char* label;
        int button;
        const wxChar* typed;
        int expected_code;
        const wxChar* expected_value;
    };
    // A null typed value leaves the field as shown; cancel discards typed text.
    const Case cases[] = {{"ok unchanged", wxID_OK, nullptr, wxID_OK, wxT("12.50")},
                          {"ok typed", wxID_OK, wxT("7.125"), wxID_OK, wxT("7.125")},
                          {"cancel", wxID_CANCEL, wxT("99"), wxID_CANCEL, wxT("12.50")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vlm::CDLG_ChangeValue dialog(nullptr);
        EXPECT_EQ(wxT("Change value "), dialog.GetTitle());
        EXPECT_EQ(wxT("ID_TDLG_CHANGEVALUE"), dialog.GetName());
        // The preset is set before showing, and the test checks that it appears in the field once
        // the dialog is up.
        dialog.m_Value = wxT("12.50");
        wxString shown_text;
        const int code = ShowAndAct(dialog, [&](wxDialog* d) {
            auto* self = static_cast<vlm::CDLG_ChangeValue*>(d);
            shown_text = self->m_ValueText->GetValue();
            if (c.typed)
                self->m_ValueText->ChangeValue(c.typed);
            Click(d->FindWindow(c.button));
        });
        EXPECT_EQ(wxT("12.50"), shown_text);
        EXPECT_EQ(c.expected_code, code);
        // OK copies the field into m_Value exactly as typed; cancel keeps the preset.
        EXPECT_EQ(wxString(c.expected_value), dialog.m_Value);
    }
}

TEST(Shell2ResultFileConflictDialog, ButtonsGiveCodeAndAction)
{
    struct Case {
        int button;
        int code;
        int action;
    };
    // Overwrite and pick again both end with OK and differ only in the action (2 and 1); cancel
    // ends with cancel and action 0.
    const Case cases[] = {{vlm::CDLG_ResultFileConflict::ID_BTN_OVERWRITE, wxID_OK, 2},
                          {vlm::CDLG_ResultFileConflict::ID_BTN_PICK_AGAIN, wxID_OK, 1},
                          {wxID_CANCEL, wxID_CANCEL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        vlm::CDLG_ResultFileConflict dialog(nullptr);
        EXPECT_EQ(wxT("File conflict resolution"), dialog.GetTitle());
        const int code = ShowAndAct(dialog, [&](wxDialog* d) { Click(d->FindWindow(c.button)); });
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.action, dialog.m_Action);
    }
}

TEST(Shell2AboutDialog, ShowsTheVersionObjectsLines)
{
    vlm::CDLG_About dialog(nullptr);
    EXPECT_EQ(wxT("About Velmora"), dialog.GetTitle());
    // Before the dialog is shown, the version label holds the text from its layout.
    EXPECT_EQ(wxT("[Release Candidate 1]"), dialog.m_VersionText->GetLabel());
    wxString version, copyright;
    const int code = ShowAndAct(dialog, [&](wxDialog* d) {
        auto* self = static_cast<vlm::CDLG_About*>(d);
        version = self->m_VersionText->GetLabel();
        copyright = self->m_CopyrightText->GetLabel();
        // Closing the dialog without a button gives the cancel code.
        d->Close();
    });
    EXPECT_EQ(wxID_CANCEL, code);
    std::shared_ptr<vlm::IVLM_Version> v = vlm::create_Version();
    EXPECT_EQ(wxString(v->get_Version()), version);
    EXPECT_EQ(wxString(v->get_Copyright()), copyright);
    // Only the banner name loads a valid bitmap; any other name gives an invalid one.
    EXPECT_TRUE(dialog.GetBitmapResource(wxT("../graphics/VelmoraBANNER.png")).IsOk());
    EXPECT_EQ(507, dialog.GetBitmapResource(wxT("../graphics/VelmoraBANNER.png")).GetWidth());
    EXPECT_FALSE(dialog.GetBitmapResource(wxT("other.png")).IsOk());
}

TEST(Shell2DormantDialogs, AreRegisteredButNotPartOfAnyWindow)
{
    // These classes are registered with wxWidgets' runtime type information, so they can be found
    // by name.
    EXPECT_NE(nullptr, wxClassInfo::FindClass(wxT("TDLG_BackgroundProportion")));
    EXPECT_NE(nullptr, wxClassInfo::FindClass(wxT("TDLG_ChangeValue")));
    EXPECT_NE(nullptr, wxClassInfo::FindClass(wxT("CDLG_ChangeValueBASE")));
    EXPECT_NE(nullptr, wxClassInfo::FindClass(wxT("CDLG_SelectInputLayerBASE")));
    // The patch notebook is registered without a constructor, so it cannot be created by name.
    EXPECT_EQ(nullptr, wxClassInfo::FindClass(wxT("CVLM_NotebookPatch"))->GetConstructor());
}

// -------------------------------------------------- select-input-layer dialog

class FakeUI : public vlm::IUI {
public:
    // Directory picks always come back empty, so no directory is ever chosen.
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override
    {
        return std::wstring();
    }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override
    {
        // Counts calls so tests can tell whether the dialog asked for a file.
        ++picks;
        return file;
    }
    // Keeps message texts for inspection instead of showing them.
    void ShowMessage(const std::wstring& text, const std::wstring&, int32_t) override { messages.push_back(text); }
    std::wstring file;
    int picks = 0;
    std::vector<std::wstring> messages;
};

class Shell2SelectInputLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_UI = std::make_shared<FakeUI>();
        // Installs a session built on the fake UI; set_Session hands back the previous one, which
        // TearDown restores.
        m_Previous = vlm::set_Session(vlm::create_Session(m_UI));
        m_Palette = vlm::get_Session()->get_IOServices()->get_InputPaletteINT32();
        // The tests need the palette to offer at least five input types.
        ASSERT_GE(m_Palette->get_Count(), 5);
    }
    void TearDown() override { vlm::set_Session(m_Previous); }

    // Finds the palette entry whose driver has the given identifier, or -1 when no driver matches.
    int EntryOfIDF(const std::wstring& idf) const
    {
        for (int i = 0; i < m_Palette->get_Count(); ++i)
            if (m_Palette->get_Item(i)->m_Driver->get_IDF() == idf)
                return i;
        return -1;
    }
    // Sends a list-item-selected event for the row without changing the list's highlighted row, so
    // only the dialog's handler runs.
    void ChooseType(vlm::CDLG_SelectInputLayer& dialog, int row)
    {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, dialog.m_DataTypeList->GetId());
        event.SetEventObject(dialog.m_DataTypeList);
        event.m_itemIndex = row;
        dialog.m_DataTypeList->GetEventHandler()->ProcessEvent(event);
    }

    std::shared_ptr<FakeUI> m_UI;
    std::shared_ptr<vlm::ISession> m_Previous;
    std::shared_ptr<vlm_io::IInputPallette_INT32> m_Palette;
    // Captures log output for the duration of each test.
    vlmtest::LogCapture m_Log;
};

TEST_F(Shell2SelectInputLayer, AddingStartsWithoutTypeAndEndsWithANewRecord)
{
    vlmtest::TempDir dir;
    const std::filesystem::path grid = dir / "grid.asc";
    // A small file so the chosen path exists on disk.
    vlmtest::WriteFileBytes(grid, "1 2\n3 4\n");
    m_UI->file = vlm::FromPath(grid);
    const int ascii = EntryOfIDF(L"IDF_ASCII");
    ASSERT_GE(ascii, 0);
    // Gives the ASCII entry a fresh record from its driver, so its defaults are known when the
    // dialog stores into it.
    m_Palette->get_Item(ascii)->m_LayerInfo = m_Palette->get_Item(ascii)->m_Driver->NewLayerInfoINT32();

    // A null record puts the dialog in adding mode: no type chosen yet.
    vlm::CDLG_SelectInputLayer dialog(nullptr, nullptr);
    EXPECT_EQ(wxT("Select input dataset"), dialog.GetTitle());
    EXPECT_EQ(wxT("ID_TDLG_SELECTINPUTDATASET"), dialog.GetName());
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> entry_record;
    const int code = ShowAndAct(dialog, [&](wxDialog*) {
        EXPECT_EQ(m_Palette->get_Count(), dialog.m_DataTypeList->GetItemCount());
        EXPECT_EQ(-1, m_Palette->get_Selection());
        // Before a type is chosen, numeric fields show -1 and the cell size -1.000.
        EXPECT_EQ(wxT("-1"), dialog.m_RowCount->GetValue());
        EXPECT_EQ(wxT("-1"), dialog.m_NoDataValue->GetValue());
        EXPECT_EQ(wxT("-1.000"), dialog.m_CellSize->GetValue());
        EXPECT_EQ(wxT("Select a file"), dialog.m_DatasetName->GetValue());
        // OK stays disabled until both a type and a file have been chosen.
        EXPECT_FALSE(dialog.m_OKButton->IsEnabled());
        EXPECT_TRUE(dialog.m_RowCount->IsEnabled());

        ChooseType(dialog, ascii);
        EXPECT_EQ(ascii, m_Palette->get_Selection());
        EXPECT_FALSE(dialog.m_OKButton->IsEnabled());
        // Choosing ASCII disables the band choice, and OK is still disabled without a file.
        EXPECT_FALSE(dialog.m_Band->IsEnabled());  // no band choice for ASCII grids
        EXPECT_NE(wxString::npos, dialog.m_DatasetBox->GetLabel().find(wxT("Input a dataset of type")));

        dialog.m_RowCount->ChangeValue(wxT("2"));
        dialog.m_ColCount->ChangeValue(wxT("2"));
        dialog.m_CellSize->ChangeValue(wxT("30"));
        // Text that is not a number is skipped when storing, so the record keeps its default
        // no-data value.
        dialog.m_NoDataValue->ChangeValue(wxT("abc"));  // no number: ignored on storing
        // The select button asks the session's UI for a file; the fake returns the prepared path
        // and OK becomes enabled.
        Click(dialog.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET));
        EXPECT_EQ(1, m_UI->picks);
        EXPECT_EQ(wxString(m_UI->file), dialog.m_DatasetName->GetValue());
        EXPECT_TRUE(dialog.m_OKButton->IsEnabled());
        // Taken just before OK so the result can be compared with the palette entry's own record.
        entry_record = m_Palette->get_Item(ascii)->m_LayerInfo;
        Click(dialog.m_OKButton);
    });
    ASSERT_EQ(wxID_OK, code);
    ASSERT_TRUE(dialog.m_LayerInfo);
    // The dialog's result is a separate record, so later changes to the palette entry do not reach
    // it.
    EXPECT_NE(entry_record, dialog.m_LayerInfo);  // a copy, independent of the palette entry
    EXPECT_EQ(m_UI->file, dialog.m_LayerInfo->get_NameExternal());
    EXPECT_EQ(2, dialog.m_LayerInfo->get_RowCount());
    EXPECT_EQ(2, dialog.m_LayerInfo->get_ColCount());
    EXPECT_DOUBLE_EQ(30.0, dialog.m_LayerInfo->get_CellSize());
    // The record's default no-data value of 9999 survives because "abc" was not stored.
    EXPECT_EQ(9999, dialog.m_LayerInfo->get_NoDataValue());  // record default kept
    // Changing the palette's record leaves the dialog's result at 2 rows.
    entry_record->set_RowCount(77);
    EXPECT_EQ(2, dialog.m_LayerInfo->get_RowCount());
}

TEST_F(Shell2SelectInputLayer, EditingSelectsTheRecordsTypeAndAppliesTheDriverFlags)
{
    const int tiff = EntryOfIDF(L"IDF_GeoTIFF");
    ASSERT_GE(tiff, 0);
    auto record = m_Palette->get_Item(tiff)->m_Driver->NewLayerInfoINT32();
    record->set_NameExternal(L"/data/land.tif");
    record->set_BandCount(3);
    // The record's band is 1-based while the choice is 0-based: band 2 of 3 is choice position 1,
    // and position 2 reads "3".
    record->set_Band(2);
    record->set_RowCount(40);
    record->set_ColCount(30);
    record->set_CellSize(25.0);
    record->set_BackgroundValue(5);

    vlm::CDLG_SelectInputLayer dialog(nullptr, record);
    // InitDialog fills the controls without showing the dialog.
    dialog.InitDialog();
    EXPECT_EQ(tiff, m_Palette->get_Selection());
    // The palette selection follows the record's type, but no row of the list is highlighted.
    EXPECT_EQ(-1, dialog.m_DataTypeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    EXPECT_EQ(wxT("/data/land.tif"), dialog.m_DatasetName->GetValue());
    EXPECT_EQ(wxT("40"), dialog.m_RowCount->GetValue());
    ASSERT_EQ(3u, dialog.m_Band->GetCount());
    EXPECT_EQ(wxT("3"), dialog.m_Band->GetString(2));
    EXPECT_EQ(1, dialog.m_Band->GetSelection());
    struct Flag {
        wxWindow* control;
        bool enabled;
    };
    // For GeoTIFF, dimensions, cell size and no-data are disabled, while background, band and OK
    // are enabled.
    for (const Flag& f : {Flag{dialog.m_RowCount, false}, Flag{dialog.m_ColCount, false},
                          Flag{dialog.m_CellSize, false}, Flag{dialog.m_NoDataValue, false},
                          Flag{dialog.m_BackgroundValue, true}, Flag{dialog.m_Band, true},
                          Flag{dialog.m_OKButton, true}})
        EXPECT_EQ(f.enabled, f.control->IsEnabled()) << f.control->GetName();

    // switching away and back keeps what was typed; the caller's record is untouched
    dialog.m_BackgroundValue->ChangeValue(wxT("8"));
    dialog.m_Band->SetSelection(2);
    const int ascii = EntryOfIDF(L"IDF_ASCII");
    ChooseType(dialog, ascii);
    EXPECT_TRUE(dialog.m_RowCount->IsEnabled());
    ChooseType(dialog, tiff);
    EXPECT_EQ(wxT("8"), dialog.m_BackgroundValue->GetValue());
    EXPECT_EQ(2, dialog.m_Band->GetSelection());
    // The caller's record is never written by these edits: background stays 5 and band 2.
    EXPECT_EQ(5, record->get_BackgroundValue());
    EXPECT_EQ(2, record->get_Band());
}

TEST_F(Shell2SelectInputLayer, AnUnknownDriverBehavesLikeAddingAndCancelChangesNothing)
{
    // A record whose driver is in no palette entry leaves the dialog with no type chosen, as when
    // adding.
    auto record = vlm::create_LayerInfo_INT32(L"no-such-driver", L"x", vlm::LAYER_INFO_LIB_BUILTIN);
    record->set_NameExternal(L"/data/a.asc");
    vlm::CDLG_SelectInputLayer dialog(nullptr, record);
    const int code = ShowAndAct(dialog, [&](wxDialog* d) {
        EXPECT_EQ(-1, m_Palette->get_Selection());
        EXPECT_FALSE(dialog.m_OKButton->IsEnabled());
        EXPECT_EQ(wxT("Select a file"), dialog.m_DatasetName->GetValue());
        Click(d->FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(wxID_CANCEL, code);
    // After cancel the dialog still holds the caller's record, unchanged, and no file was asked
    // for.
    EXPECT_EQ(record, dialog.m_LayerInfo);
    EXPECT_EQ(L"/data/a.asc", record->get_NameExternal());
    EXPECT_EQ(0, m_UI->picks);
}


// ------------------------------------------------ continuous-model windows

TEST(Shell2ContinuousWindows, OnlyDocumentViewAndLogoPanelCanBeCreatedByName)
{
    struct Case {
        const wxChar* name;
        bool creatable;
    };
    // Only the document, view and logo panel are dynamic classes; the notebooks are registered but
    // cannot be created by name.
    const Case cases[] = {{wxT("CVLM_DocContinuous"), true},
                          {wxT("CVLM_ViewContinuous"), true},
                          {wxT("CVLM_LogoPanel"), true},
                          {wxT("CVLM_NotebookCell"), false},
                          {wxT("CVLM_NotebookLandscapeContinuous"), false},
                          {wxT("CVLM_NotebookOptionsContinuous"), false},
                          {wxT("CVLM_NotebookResults"), false}};
    for (const Case& c : cases) {
        const wxClassInfo* info = wxClassInfo::FindClass(c.name);
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_EQ(c.creatable, info->IsDynamic()) << c.name;
        if (c.creatable) {
            // Created with the default constructor; windows are released through Destroy and other
            // objects with delete.
            wxObject* object = info->CreateObject();
            ASSERT_NE(nullptr, object);
            EXPECT_TRUE(object->IsKindOf(info)) << c.name;
            if (auto* window = dynamic_cast<wxWindow*>(object))
                window->Destroy();
            else
                delete object;
        }
    }
}

TEST(Shell2ContinuousWindows, LayoutBuildsTreeBookNotebooksAndLog)
{
    TestFrame host;
    CVLM_ViewContinuous view;
    CVLM_DocContinuous doc;
    // BuildLayout returns the splitter holding the tree book and the log.
    wxWindow* splitter = view.BuildLayout(host.frame, &doc);
    ASSERT_NE(nullptr, splitter);
    EXPECT_EQ(wxT("ID_SPLITTER_WINDOW"), splitter->GetName());
    auto* tree = dynamic_cast<wxTreebook*>(host.frame->FindWindow(20101));
    ASSERT_NE(nullptr, tree);
    // The image list holds 7 images; the four pages use images 0, 1, 4 and 5.
    EXPECT_EQ(7, tree->GetImageList()->GetImageCount());
    struct Page {
        const wxChar* caption;
        int image;
        const wxChar* name;
        size_t pages;
    };
    const Page pages[] = {{wxT("Options"), 0, wxT("ID_NOTEBOOK_OPTIONS_CONTINUOUS"), 0},
                          {wxT("Cell"), 1, wxT("ID_NOTEBOOK_CELL"), 2},
                          {wxT("Landscape"), 4, wxT("ID_NOTEBOOK_LANDSCAPE"), 1},
                          {wxT("Results"), 5, wxT("ID_NOTEBOOK_RESULTS"), 1}};
    ASSERT_EQ(4u, tree->GetPageCount());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(wxString(pages[i].caption), tree->GetPageText(i));
        EXPECT_EQ(pages[i].image, tree->GetPageImage(i));
        EXPECT_EQ(wxString(pages[i].name), tree->GetPage(i)->GetName());
        auto* book = dynamic_cast<wxNotebook*>(tree->GetPage(i));
        ASSERT_NE(nullptr, book);
        EXPECT_EQ(pages[i].pages, book->GetPageCount()) << i;
    }
    // The landscape notebook's single page carries a placeholder caption.
    EXPECT_EQ(wxT("TO BE DEFINED"), static_cast<wxNotebook*>(tree->GetPage(2))->GetPageText(0));
    // The results notebook hosts the categorical results page.
    EXPECT_NE(nullptr, dynamic_cast<vlm::CPNL_ResultsCategorical*>(static_cast<wxNotebook*>(tree->GetPage(3))->GetPage(0)));
    auto* log = dynamic_cast<wxTextCtrl*>(host.frame->FindWindow(20108));
    ASSERT_NE(nullptr, log);
    // The log starts with a single welcome line.
    EXPECT_EQ(wxT("Welcome to Velmora v4.2.1 !\n"), log->GetValue());
    // no continuous document template is registered, and OnCreate without the
    // program's main frame refuses cleanly
    CVLM_ViewContinuous other;
    // Without the program's main frame, OnCreate returns false instead of building the view.
    EXPECT_FALSE(other.OnCreate(&doc, 0));
}

}  // namespace
