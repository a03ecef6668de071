// The help book as the build writes it: its keyword index and its full-text
// search find metrics by their names, and the plain metric reference written
// beside it covers every metric of the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>

#include "helpctrl.h"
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

}  // namespace

TEST(HelpBook, IndexAndSearchFindMetricsByName) {
    vlm::CHelpController_HTML help;
    ASSERT_TRUE(help.Initialize(L"" VLM_HELP_BOOK));
    wxHtmlHelpData* data = help.get_Controller()->GetHelpData();

    // The index: one entry per metric name; a name used at several levels
    // lists a sub-entry per level.
    const wxHtmlHelpDataItem* contagion = IndexEntry(data, "Contagion (CONTAG)");
    ASSERT_NE(contagion, nullptr);
    EXPECT_EQ(contagion->page, "metrics.html#lCONTAG");
    const wxHtmlHelpDataItem* enn = IndexEntry(data, "Euclidean Nearest-Neighbor Distance (ENN)");
    ASSERT_NE(enn, nullptr);
    EXPECT_EQ(enn->page, "metrics.html#pENN");
    const wxHtmlHelpDataItem* density = IndexEntry(data, "Patch Density (PD)");
    ASSERT_NE(density, nullptr);
    std::vector<wxString> levels;
    const wxHtmlHelpDataItems& index = data->GetIndexArray();
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i].parent == density) levels.push_back(index[i].name + " " + index[i].page);
    EXPECT_EQ(levels, (std::vector<wxString>{"class level metrics.html#cPD", "landscape level metrics.html#lPD"}));
    EXPECT_NE(IndexEntry(data, "_AM suffix: Area-Weighted Mean"), nullptr);
    // The hand-written keywords stay.
    EXPECT_NE(IndexEntry(data, "exit codes"), nullptr);

    // The full-text search, as a user types the words.
    for (const char* words : {"contagion", "nearest neighbour", "Shannon's Diversity Index", "area-weighted mean"}) {
        const std::vector<std::string> pages = SearchPages(data, words);
        EXPECT_NE(std::find(pages.begin(), pages.end(), "metrics.html"), pages.end()) << words;
    }
    EXPECT_TRUE(SearchPages(data, "zzunknownmetric").empty());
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
