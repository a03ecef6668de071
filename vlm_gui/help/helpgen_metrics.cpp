// Writes the help book's page "Metrics by level" from the core's metric
// catalogue, so the list the help shows is the one the program computes.
// Run by the build: vlm_helpgen <output html file>.

#include <cstdio>
#include <fstream>
#include <string>

#include "vlm_core/metrics.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"

namespace
{

struct Level
{
    int32_t level;
    const char* anchor;
    const char* title;
    const char* note;
};

// Data, not branches: one row per metric level, in the order of the page.
const Level LEVELS[] = {
    {vlm::mlCell, "cell", "Cell level", "Cell-level results are not written by the current engines."},
    {vlm::mlPatch, "patch", "Patch level", "One row per patch in the .patch result file."},
    {vlm::mlClass, "class", "Class level", "One row per class in the .class result file."},
    {vlm::mlLandscape, "landscape", "Landscape level", "One row per layer (or sample) in the .land result file."},
};

std::string Html(const std::wstring& text)
{
    std::string out;
    for (char c : vlm::ToUtf8(text))
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vlm_helpgen <output html file>\n");
        return 1;
    }
    std::shared_ptr<vlm::IMetrics> catalogue = vlm::create_Metrics();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!catalogue || !out)
    {
        std::fprintf(stderr, "vlm_helpgen: cannot write %s\n", argv[1]);
        return 1;
    }
    out << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<title>Metrics by level</title></head><body>\n"
           "<h1>Metrics by level</h1>\n"
           "<p>Every metric the program computes, by level, as the metric pages and the result files name it. "
           "The header line of a result file holds the plain acronyms; the model file and the console's "
           "messages use the acronym with its level prefix (x cell, p patch, c class, l landscape). "
           "Identity columns are written with every row and cannot be selected.</p>\n<ul>\n";
    for (const Level& level : LEVELS)
    {
        int32_t count = 0;
        for (int32_t id : catalogue->get_IDList())
            if (auto metric = catalogue->get_Metric(id); metric && metric->get_Level() == level.level)
                ++count;
        out << "<li><a href=\"#" << level.anchor << "\">" << level.title << "</a> (" << count << ")</li>\n";
    }
    out << "</ul>\n";
    int32_t total = 0;
    for (const Level& level : LEVELS)
    {
        out << "<h2><a name=\"" << level.anchor << "\">" << level.title << "</a></h2>\n<p>" << level.note
            << "</p>\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
               "<tr><th>Acronym</th><th>With level prefix</th><th>Metric id</th><th>Kind</th></tr>\n";
        int32_t count = 0;
        for (int32_t id : catalogue->get_IDList())
        {
            std::shared_ptr<vlm::IParameter_Metric> metric = catalogue->get_Metric(id);
            if (!metric || metric->get_Level() != level.level)
                continue;
            ++count;
            out << "<tr><td><b>" << Html(metric->get_Acronym()) << "</b></td><td>"
                << Html(metric->get_PrefixedAcronym()) << "</td><td>" << id << "</td><td>"
                << (metric->get_Flag() ? "metric" : "identity column") << "</td></tr>\n";
        }
        out << "</table>\n<p>" << count << " entries.</p>\n";
        total += count;
    }
    out << "<p>" << total << " entries in all.</p>\n</body></html>\n";
    out.close();
    return out ? 0 : 1;
}
