// The help book as the build writes it: its keyword index and its full-text
// search find metrics by their names, the plain metric reference written
// beside it covers every metric of the catalogue, and the names are the words
// of the metric pages' check boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/listbox.h>
#include <wx/frame.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>

#include "helpctrl.h"
#include "notebooks.h"
#include "support/gui_test_main.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/metric_reference.h"
#include "vlm_core/metrics.h"
#include "vlm_core/textconv.h"

namespace {

// The pages (without anchors) on which a search of the book finds the words.
std::vector<std::string> SearchPages(wxHtmlHelpData* data, const wxString& words) {
    std::vector<std::string> pages;
    wxHtmlSearchStatus status(data, words, false, true);
    while (status.IsActive())
        if (status.Search() && status.GetCurItem())
            pages.push_back(status.GetCurItem()->page.BeforeFirst('#').ToStdString());
    return pages;
}

const wxHtmlHelpDataItem* IndexEntry(wxHtmlHelpData* data, const wxString& name) {
    const wxHtmlHelpDataItems& index = data->GetIndexArray();
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i].name == name) return &index[i];
    return nullptr;
}

void CheckBoxes(wxWindow* window, std::vector<wxCheckBox*>& out) {
    if (auto* box = dynamic_cast<wxCheckBox*>(window)) out.push_back(box);
    for (wxWindow* child : window->GetChildren()) CheckBoxes(child, out);
}

// "Shannon's Diversity Index   (SHDI)" -> the words and the acronym.
std::pair<std::string, std::string> Label(const wxString& text) {
    std::string label = text.ToStdString();
    const size_t open = label.rfind('(');
    std::string words = label.substr(0, open);
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return {words, label.substr(open + 1, label.find(')', open) - open - 1)};
}

}  // namespace

// Each labelled check box of the metric pages selects one metric (through the
// page's own box-to-metric map); the reference names that metric with the
// box's words.
TEST(HelpBook, ReferenceNamesAreTheWordsOfTheCheckBoxes) {
    auto model = vlm::create_Model_CAT(1);
    auto catalogue = vlm::create_Metrics();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"));
    auto* patch = new CVLM_NotebookPatch();
    auto* cls = new CVLM_NotebookClass();
    auto* land = new CVLM_NotebookLandscapeCategorical();
    patch->AttachModel(model);
    patch->Create(frame, wxID_ANY);
    cls->AttachModel(model);
    cls->Create(frame, wxID_ANY);
    land->AttachModel(model);
    land->Create(frame, wxID_ANY);
    const std::vector<std::pair<wxWindow*, vlm::IUpdateableWND*>> books = {{patch, patch}, {cls, cls}, {land, land}};
    std::vector<wxCheckBox*> boxes;
    for (const auto& book : books) CheckBoxes(book.first, boxes);
    int labelled = 0;
    for (const auto& book : books) {
        std::vector<wxCheckBox*> own;
        CheckBoxes(book.first, own);
        for (wxCheckBox* box : own) {
            if (box->GetLabelText().find('(') == wxString::npos) continue;
            for (wxCheckBox* other : boxes) other->SetValue(other == box);
            for (const auto& each : books) each.second->CommitToModel();
            std::vector<int32_t> selected;
            for (int32_t id : catalogue->get_IDList()) {
                bool on = false;
                if (model->TryGetMetricSelected(id, on) == vlm::vlmSuccess && on) selected.push_back(id);
            }
            ASSERT_EQ(selected.size(), 1u) << box->GetLabelText();
            auto metric = catalogue->get_Metric(selected.front());
            const auto [words, acronyms] = Label(box->GetLabelText());
            const vlm::MetricReference* row = vlm::find_MetricReference(metric->get_PrefixedAcronym());
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(std::string(row->name), words) << vlm::ToUtf8(metric->get_PrefixedAcronym());
            EXPECT_NE(acronyms.find(vlm::ToUtf8(metric->get_Acronym())), std::string::npos) << acronyms;
            ++labelled;
        }
    }
    // The named boxes: 15 patch, 25 class and 32 landscape metrics.
    EXPECT_EQ(labelled, 15 + 25 + 32);
    frame->Destroy();
    vlmtest::PumpEvents(0);
}

TEST(HelpBook, IndexAndSearchFindMetricsByName) {
    vlm::CHelpController_HTML help;
    ASSERT_TRUE(help.Initialize(L"" VLM_HELP_BOOK));
    wxHtmlHelpData* data = help.get_Controller()->GetHelpData();

    // The index: one entry per metric and level, leading to the metric's own
    // page; its visible text names the statistic and the level.
    const struct {
        const char* name;
        const char* page;
    } entries[] = {
        {"Contagion (CONTAG), landscape level", "metric_lCONTAG.html"},
        {"Euclidean Nearest-Neighbor Distance (ENN), patch level", "metric_pENN.html"},
        {"Euclidean Nearest Neighbor Distance, mean (ENN_MN), class level", "metric_cENN_MN.html"},
        {"Euclidean Nearest Neighbor Distance, mean (ENN_MN), landscape level", "metric_lENN_MN.html"},
        {"Euclidean Nearest Neighbour Distance, area-weighted mean (ENN_AM), class level", "metric_cENN_AM.html"},
        {"Patch Density (PD), class level", "metric_cPD.html"},
        {"Patch Density (PD), landscape level", "metric_lPD.html"},
        {"Patch Area, class percentile (AREA_CPS), patch level", "metric_pAREA_CPS.html"},
    };
    for (const auto& e : entries) {
        const wxHtmlHelpDataItem* item = IndexEntry(data, e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(item->page, e.page) << e.name;
        EXPECT_EQ(item->parent, nullptr) << e.name;
    }
    // No two entries read alike.
    const wxHtmlHelpDataItems& index = data->GetIndexArray();
    std::set<wxString> names;
    for (size_t i = 0; i < index.size(); ++i) EXPECT_TRUE(names.insert(index[i].name).second) << index[i].name;
    EXPECT_NE(IndexEntry(data, "_AM suffix: Area-Weighted Mean"), nullptr);
    // The hand-written keywords stay.
    EXPECT_NE(IndexEntry(data, "exit codes"), nullptr);

    // The index's find box keeps the entries that hold the typed words:
    // either spelling finds the nearest-neighbour metrics.
    for (const char* typed : {"nearest neighbour", "nearest neighbor", "Nearest Neighbour Distance, mean"}) {
        std::set<std::string> pages;
        for (size_t i = 0; i < index.size(); ++i)
            if (index[i].name.Lower().Contains(wxString(typed).Lower())) pages.insert(index[i].page.ToStdString());
        for (const char* page : {"metric_cENN_MN.html", "metric_lENN_MN.html"})
            EXPECT_EQ(pages.count(page), 1u) << typed << ": " << page;
        if (std::string(typed).find(',') == std::string::npos) {
            EXPECT_EQ(pages.count("metric_pENN.html"), 1u) << typed;
        }
    }

    // The full-text search, as a user types the words: every hit of a
    // metric's words is a metric's own page, never the list of all metrics.
    const struct {
        const char* words;
        const char* page;
    } searches[] = {
        {"contagion", "metric_lCONTAG.html"},
        {"nearest neighbour", "metric_pENN.html"},
        {"nearest neighbor", "metric_pENN.html"},
        {"nearest neighbor", "metric_lENN_SD.html"},
        {"Shannon's Diversity Index", "metric_lSHDI.html"},
    };
    for (const auto& search : searches) {
        const std::vector<std::string> pages = SearchPages(data, search.words);
        EXPECT_NE(std::find(pages.begin(), pages.end(), search.page), pages.end()) << search.words;
        EXPECT_EQ(std::find(pages.begin(), pages.end(), "metrics.html"), pages.end()) << search.words;
    }
    // A suffix family is explained on the list's page.
    const std::vector<std::string> family = SearchPages(data, "area-weighted mean");
    EXPECT_NE(std::find(family.begin(), family.end(), "metrics.html"), family.end());
    EXPECT_TRUE(SearchPages(data, "zzunknownmetric").empty());
}

// The help window as the user meets it: a search shows the first hit, which
// is the metric's own page, whichever spelling was typed.
TEST(HelpBook, SearchInTheHelpWindowOpensTheMetricsOwnPage) {
    vlm::CHelpController_HTML help;
    ASSERT_TRUE(help.Initialize(L"" VLM_HELP_BOOK));
    wxHtmlHelpController* controller = help.get_Controller();
    const struct {
        const char* words;
        const char* page;  // the start of the page name
    } cases[] = {
        {"contagion", "metric_lCONTAG.html"},
        {"nearest neighbour", "metric_pENN"},
        {"nearest neighbor", "metric_pENN"},
        {"Simpson's Evenness", "metric_lSIEI.html"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(controller->KeywordSearch(c.words)) << c.words;
        ASSERT_TRUE(vlmtest::PumpUntil([controller]() { return controller->GetFrame() && controller->GetFrame()->IsShown(); },
                                       5000));
        wxHtmlWindow* page = controller->GetHelpWindow()->GetHtmlWindow();
        vlmtest::PumpUntil([page]() { return !page->GetOpenedPage().empty(); }, 5000);
        EXPECT_TRUE(page->GetOpenedPage().AfterLast(':').StartsWith(c.page)) << c.words << ": " << page->GetOpenedPage();
        EXPECT_TRUE(page->ToText().Contains("unit:")) << c.words;
    }
    controller->GetFrame()->Close(true);
    vlmtest::PumpEvents(100);
}

TEST(HelpBook, PlainReferenceListsEveryMetricWithItsWords) {
    std::ifstream in(VLM_METRIC_REFERENCE);
    ASSERT_TRUE(in) << VLM_METRIC_REFERENCE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string reference = text.str();
    auto catalogue = vlm::create_Metrics();
    for (int32_t id : catalogue->get_IDList()) {
        auto metric = catalogue->get_Metric(id);
        const vlm::MetricReference* row = vlm::find_MetricReference(metric->get_PrefixedAcronym());
        ASSERT_NE(row, nullptr);
        // The row of the table as the Markdown file writes it.
        const std::string line = "| `" + vlm::ToUtf8(metric->get_Acronym()) + "` (" +
                                 vlm::ToUtf8(metric->get_PrefixedAcronym()) + ") | " + row->name + " | " + row->unit +
                                 " | ";
        EXPECT_NE(reference.find(line), std::string::npos) << line;
    }
    for (const char* suffix : {"`_MN`", "`_CV`", "`_CSD`", "`_LPS`"})
        EXPECT_NE(reference.find(suffix), std::string::npos) << suffix;
}

// The console's out-of-memory message sends the user to the help: the words
// it names find a section there that says how memory grows with the cells and
// the patches of a layer, with measured figures.
TEST(HelpBook, TheOutOfMemoryMessagePointsToASectionThatExists) {
    const std::string message =
        "The application cannot allocate enough memory to continue analysis. See help for memory requirements.";
    const size_t from = message.find("See help for ") + std::string("See help for ").size();
    const std::string words = message.substr(from, message.rfind('.') - from);
    vlm::CHelpController_HTML help;
    ASSERT_TRUE(help.Initialize(L"" VLM_HELP_BOOK));
    wxHtmlHelpController* controller = help.get_Controller();
    const wxHtmlHelpDataItem* entry = IndexEntry(controller->GetHelpData(), words);
    ASSERT_NE(entry, nullptr) << words;
    EXPECT_EQ(entry->page, "memory.html");

    ASSERT_TRUE(help.DisplaySection(vlm::FromUtf8(words)));
    ASSERT_TRUE(
        vlmtest::PumpUntil([controller]() { return controller->GetFrame() && controller->GetFrame()->IsShown(); }, 5000));
    wxHtmlWindow* page = controller->GetHelpWindow()->GetHtmlWindow();
    vlmtest::PumpUntil([page]() { return page->GetOpenedPage().Contains("memory.html"); }, 5000);
    EXPECT_TRUE(page->GetOpenedPage().AfterLast(':').StartsWith("memory.html")) << page->GetOpenedPage();
    const wxString text = page->ToText();
    for (const char* said : {"cells", "patches", "Peak memory", "16 000 000", "121 770", "MB"})
        EXPECT_TRUE(text.Contains(said)) << said;
    controller->GetFrame()->Close(true);
    vlmtest::PumpEvents(100);
}

namespace {
void ListBoxes(wxWindow* window, std::vector<wxListBox*>& out) {
    if (auto* list = dynamic_cast<wxListBox*>(window)) out.push_back(list);
    for (wxWindow* child : window->GetChildren()) ListBoxes(child, out);
}
}  // namespace

// At the screen sizes a user meets, the rows the help window lists for a
// metric family show their whole text, statistic and level included, so no
// two of them read alike: the search's hits and the index's entries.
TEST(HelpLayout, ListedMetricsShowTheirStatisticAndLevel) {
    if (vlmtest::TestScreen().empty())
        GTEST_SKIP() << "runs on a screen of the size VLM_TEST_SCREEN gives (registered at 1280x800 and 1024x768)";
    ASSERT_TRUE(vlmtest::EnsureWindowManager());
    vlm::CHelpController_HTML help;
    ASSERT_TRUE(help.Initialize(L"" VLM_HELP_BOOK));
    wxHtmlHelpController* controller = help.get_Controller();
    ASSERT_TRUE(controller->KeywordSearch("nearest neighbor"));
    ASSERT_TRUE(
        vlmtest::PumpUntil([controller]() { return controller->GetFrame() && controller->GetFrame()->IsShown(); }, 5000));
    wxFrame* frame = controller->GetFrame();
    vlmtest::WaitForLayout(frame);
    std::vector<wxListBox*> lists;
    ListBoxes(frame, lists);
    // The search list holds the hits, whole; the index list every entry,
    // each telling itself from the others in the part its pane shows.
    bool searched = false, indexed = false;
    for (wxListBox* list : lists) {
        const int visible = list->GetClientSize().x;
        std::set<wxString> seen;
        for (unsigned int i = 0; i < list->GetCount(); ++i) {
            const wxString text = list->GetString(i);
            wxString shown;
            for (size_t n = 1; n <= text.length() && list->GetTextExtent(text.Left(n)).x <= visible; ++n)
                shown = text.Left(n);
            EXPECT_TRUE(seen.insert(shown).second) << vlmtest::TestScreen() << ": reads alike: " << shown;
            if (text.Contains("Nearest Neighbor Distance, ")) {
                EXPECT_EQ(shown, text) << vlmtest::TestScreen();
                searched = true;
            }
            indexed = indexed || text == "exit codes";
        }
    }
    EXPECT_TRUE(searched);
    EXPECT_TRUE(indexed);
    frame->Close(true);
    vlmtest::PumpEvents(100);
}

namespace {
// A page of the help book as the build wrote it.
std::string BookPageText(const std::string& page) {
    if (!wxFileSystem::HasHandlerForPath(wxT("file.zip#zip:x"))) wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(wxString(VLM_HELP_BOOK) + wxT("#zip:") + wxString(page)));
    if (!file || !file->GetStream()) return std::string();
    std::string html;
    char buffer[4096];
    while (!file->GetStream()->Eof()) {
        file->GetStream()->Read(buffer, sizeof buffer);
        html.append(buffer, file->GetStream()->LastRead());
        if (file->GetStream()->LastRead() == 0) break;
    }
    return html;
}

std::string PlainText(const std::string& html) {
    return std::regex_replace(std::regex_replace(html, std::regex("<[^>]*>"), " "), std::regex("\\s+"), " ");
}

double Number(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return std::stod(text);
}
}  // namespace

// The memory page's words agree with its own table: the rule of thumb
// gives every measured peak (within a twentieth), and each worked example
// names about the peak of the table's row for that layer.
TEST(HelpBook, TheMemoryPageSaysWhatItsTableMeasured) {
    const std::string html = BookPageText("memory.html");
    ASSERT_FALSE(html.empty());
    const std::string text = PlainText(html);
    struct Row {
        double cells, patches, peak_mb;
    };
    std::vector<Row> rows;
    const std::regex row("<tr><td>[^<]*</td><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*) MB</td></tr>");
    for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it)
        rows.push_back({Number((*it)[1]), Number((*it)[2]), Number((*it)[3])});
    ASSERT_EQ(rows.size(), 5u) << text;

    std::smatch rule;
    ASSERT_TRUE(std::regex_search(
        text, rule,
        std::regex("some (\\d+) MB for the program, some (\\d+) to (\\d+) bytes per cell and about ([\\d.]+) kB per patch")))
        << text;
    const double base = Number(rule[1]), low = Number(rule[2]), high = Number(rule[3]), per_patch = Number(rule[4]);
    for (const Row& r : rows) {
        const double least = base + r.cells * low / 1e6 + r.patches * per_patch / 1e3;
        const double most = base + r.cells * high / 1e6 + r.patches * per_patch / 1e3;
        EXPECT_GE(r.peak_mb, least * 0.95) << r.cells << " cells, " << r.patches << " patches";
        EXPECT_LE(r.peak_mb, most * 1.05) << r.cells << " cells, " << r.patches << " patches";
    }

    const std::regex example("(\\d+) million cells in ([\\d .]+?)( million)? patches (?:needs )?about ([^,.]+?)(?=[,.] )");
    int examples = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), example), end; it != end; ++it, ++examples) {
        const double cells = Number((*it)[1]) * 1e6;
        const double patches = Number((*it)[2]) * ((*it)[3].matched ? 1e6 : 1.0);
        const std::string said = (*it)[4];
        std::smatch amount;
        double mb = -1.0;
        if (std::regex_match(said, amount, std::regex("([\\d.]+) MB")))
            mb = Number(amount[1]);
        else if (std::regex_match(said, amount, std::regex("([\\d.]+) GB")))
            mb = Number(amount[1]) * 1000.0;
        else if (said == "half a gigabyte")
            mb = 500.0;
        ASSERT_GT(mb, 0.0) << "an amount the test does not read: " << said;
        const Row* match = nullptr;
        for (const Row& r : rows)
            if (r.cells == cells && std::abs(r.patches - patches) <= 0.1 * r.patches) match = &r;
        ASSERT_NE(match, nullptr) << (*it)[0];
        EXPECT_NEAR(mb, match->peak_mb, 0.1 * match->peak_mb) << (*it)[0] << " beside " << match->peak_mb << " MB";
    }
    EXPECT_EQ(examples, 2);
}
