// Writes the metric reference from the core's metric catalogue and its reference
// table: one help page per metric, the book's page "Metrics by level" that
// lists them, the contents (the hand-written topics plus one item per metric),
// the keyword index (the hand-written keywords plus one entry per metric) and
// the same reference as a Markdown file readable without the windowed program.
// Run by the build: vlm_helpgen <help stage folder> <keywords.hhk> <contents.hhc>
// <markdown file> <file list>; the file list names every file of the stage
// folder, for the archive.
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vlm_core/metric_reference.h"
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
    const char* word;  // as the index names the level
    const char* note;
};

// Data, not branches: one row per metric level, in the order of the page.
const Level LEVELS[] = {
    {vlm::mlPatch, "patch", "Patch level", "patch level",
     "One row per patch in the .patch result file, of every enabled class that is not background."},
    {vlm::mlClass, "class", "Class level", "class level",
     "One row per class in the .class result file, of every enabled class that is not background."},
    {vlm::mlLandscape, "landscape", "Landscape level", "landscape level",
     "One row per layer (or tile or sample window) in the .land result file; every patch counts, "
     "disabled classes included."},
    {vlm::mlCell, "cell", "Cell level", "cell level", "Cell-level results are not written by the current engines."},
};

const char* INTRO =
    "Every metric the program computes, by level, with the words of its check box on the metric pages, its unit, "
    "its range and what it measures. The header line of a result file holds the plain acronyms (CONTAG); the model "
    "file names them with a level prefix (x cell, p patch, c class, l landscape: lCONTAG). Identity columns are "
    "written with every row and cannot be selected.";

const char* UNITS =
    "Units assume a cell size in metres: <i>m</i> stands for the map unit of the cell size, <i>ha</i> for "
    "hectares (10 000 m²), <i>per 100 ha</i> for a count per 100 hectares of landscape. The landscape is every "
    "cell of the layer that is not no-data, background included; its foreground is the cells of the classes that "
    "are not background. A value the data do not define is written as N/A.";

// Other spellings a reader may type for words of the metric names: each row
// gives a second spelling of the first text. The index lists an entry under
// each spelling and a metric's page names them, so the index and the search
// find the metric whichever is typed.
const std::pair<const char*, const char*> SPELLINGS[] = {
    {"Nearest-Neighbor", "Nearest Neighbor"},
    {"Nearest Neighbor", "Nearest Neighbour"},
    {"Neighbourhood", "Neighborhood"},
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text first, then its other spellings.
std::vector<std::string> Spellings(const std::string& text)
{
    std::vector<std::string> all = {text};
    for (const auto& spelling : SPELLINGS)
        for (size_t i = 0, n = all.size(); i < n; ++i)
            if (all[i].find(spelling.first) != std::string::npos)
            {
                const std::string other = ReplaceAll(all[i], spelling.first, spelling.second);
                if (std::find(all.begin(), all.end(), other) == all.end())
                    all.push_back(other);
            }
    return all;
}

std::string Html(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Markdown table cells: a bar would end the cell.
std::string Cell(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

// The page's own markup turned into Markdown (only <i> is used in the prose).
std::string MarkdownProse(std::string text)
{
    for (const char* tag : {"<i>", "</i>"})
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag))
            text.replace(at, std::string(tag).size(), "*");
    return text;
}

struct Entry
{
    int32_t id;
    int32_t level;
    std::string prefixed;
    std::string plain;
    const vlm::MetricReference* row;
};

// A metric's own help page.
std::string PageName(const Entry& entry)
{
    return "metric_" + entry.prefixed + ".html";
}

const char* LevelWord(int32_t level);

// The metric as the index, the contents and its page name it: the words, the
// acronym and the level, the statistic of a suffix family in small letters
// ("Euclidean Nearest Neighbor Distance, mean (ENN_MN), class level"), so no
// two entries read alike.
std::string Label(const Entry& entry)
{
    std::string name = entry.row->name;
    const size_t comma = name.rfind(", ");
    if (entry.plain.find('_') != std::string::npos && comma != std::string::npos)
        std::transform(name.begin() + static_cast<std::ptrdiff_t>(comma), name.end(),
                       name.begin() + static_cast<std::ptrdiff_t>(comma),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name + " (" + entry.plain + "), " + LevelWord(entry.level);
}

// Writes a file under a hidden temporary name and renames it when whole.
bool WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temp = path.parent_path() / ("." + path.filename().string() + ".~part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "vlm_helpgen: cannot write %s\n", temp.string().c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error)
    {
        std::fprintf(stderr, "vlm_helpgen: cannot write %s: %s\n", path.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

std::string ReadAll(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in);
    return text.str();
}

std::string Page(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    out << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<title>Metrics by level</title></head><body>\n<h1>Metrics by level</h1>\n<p>"
        << INTRO << "</p>\n<ul>\n";
    for (const Level& level : LEVELS)
    {
        int32_t count = 0;
        for (const Entry& entry : entries)
            count += entry.level == level.level;
        out << "<li><a href=\"#" << level.anchor << "\">" << level.title << "</a> (" << count << ")</li>\n";
    }
    out << "<li><a href=\"#suffixes\">Suffix families</a></li>\n</ul>\n"
           "<h2><a name=\"units\">Units</a></h2>\n<p>"
        << UNITS << "</p>\n<h2><a name=\"suffixes\">Suffix families</a></h2>\n"
           "<p>Most acronyms are a patch metric followed by a suffix that says how its patch values are summed up.</p>\n"
           "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n<tr><th>Suffix</th><th>Name</th><th>Meaning</th></tr>\n";
    size_t suffix_count = 0;
    const vlm::MetricSuffix* suffixes = vlm::get_MetricSuffixRows(suffix_count);
    for (size_t i = 0; i < suffix_count; ++i)
        out << "<tr><td><b>" << suffixes[i].suffix << "</b></td><td>" << Html(suffixes[i].name) << "</td><td>"
            << Html(suffixes[i].meaning) << "</td></tr>\n";
    out << "</table>\n";
    for (const Level& level : LEVELS)
    {
        // The acronyms only, each leading to its metric's page: a search for a
        // metric's words then lands on that page, not on this list.
        out << "<h2><a name=\"" << level.anchor << "\">" << level.title << "</a></h2>\n<p>" << level.note << "</p>\n<p>";
        for (const Entry& entry : entries)
            if (entry.level == level.level)
                out << "<a href=\"" << PageName(entry) << "\">" << Html(entry.plain) << "</a> (" << entry.prefixed
                    << ") &nbsp;\n";
        out << "</p>\n";
    }
    out << "<p>" << entries.size() << " entries in all.</p>\n</body></html>\n";
    return out.str();
}

// One metric's page: its words, acronym, level, unit, range and definition,
// and its name in the other spellings a reader may search for.
std::string MetricPage(const Entry& entry, const Level& level)
{
    std::ostringstream out;
    const std::string label = Label(entry);
    out << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>" << Html(label)
        << "</title></head><body>\n<h2>" << Html(label) << "</h2>\n<p><i>" << Html(entry.prefixed) << " (" << entry.id
        << "), " << level.word << "; unit: " << Html(entry.row->unit) << "; range: " << Html(entry.row->range)
        << "</i></p>\n<p>" << Html(entry.row->definition) << "</p>\n";
    const std::vector<std::string> names = Spellings(entry.row->name);
    if (names.size() > 1)
    {
        out << "<p>Also written:";
        for (size_t i = 1; i < names.size(); ++i)
            out << (i > 1 ? "; " : " ") << Html(names[i]);
        out << ".</p>\n";
    }
    out << "<p><a href=\"metrics.html#" << level.anchor << "\">" << level.title
        << "</a> | <a href=\"metrics.html#units\">Units</a> | <a href=\"metrics.html#suffixes\">Suffix families</a></p>\n"
           "</body></html>\n";
    return out.str();
}

std::string Markdown(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    out << "# Metric reference\n\n" << INTRO << "\n\n## Units\n\n" << MarkdownProse(UNITS)
        << "\n\n## Suffix families\n\n"
           "Most acronyms are a patch metric followed by a suffix that says how its patch values are summed up.\n\n"
           "| suffix | name | meaning |\n|---|---|---|\n";
    size_t suffix_count = 0;
    const vlm::MetricSuffix* suffixes = vlm::get_MetricSuffixRows(suffix_count);
    for (size_t i = 0; i < suffix_count; ++i)
        out << "| `" << suffixes[i].suffix << "` | " << Cell(suffixes[i].name) << " | " << Cell(suffixes[i].meaning)
            << " |\n";
    for (const Level& level : LEVELS)
    {
        out << "\n## " << level.title << "\n\n" << level.note
            << "\n\n| acronym | name | unit | range | definition |\n|---|---|---|---|---|\n";
        for (const Entry& entry : entries)
            if (entry.level == level.level)
                out << "| `" << entry.plain << "` (" << entry.prefixed << ") | " << Cell(entry.row->name) << " | "
                    << Cell(entry.row->unit) << " | " << Cell(entry.row->range) << " | "
                    << Cell(entry.row->definition) << " |\n";
    }
    out << "\n" << entries.size() << " entries in all.\n";
    return out.str();
}

const char* LevelWord(int32_t level)
{
    for (const Level& entry : LEVELS)
        if (entry.level == level)
            return entry.word;
    return "";
}

std::string Item(const std::string& name, const std::string& local)
{
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + Html(name) +
           "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

// One index entry per metric and level under each spelling of its label,
// leading to the metric's page.
std::string IndexEntries(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    for (const Entry& entry : entries)
        for (const std::string& name : Spellings(Label(entry)))
            out << Item(name, PageName(entry));
    size_t suffix_count = 0;
    const vlm::MetricSuffix* suffixes = vlm::get_MetricSuffixRows(suffix_count);
    for (size_t i = 0; i < suffix_count; ++i)
        out << Item(std::string(suffixes[i].suffix) + " suffix: " + suffixes[i].name, "metrics.html#suffixes");
    out << Item("units of the metrics", "metrics.html#units");
    return out.str();
}

// The hand-written contents with one item per metric under the item of its
// level: the search lists a hit by that item and opens the metric's page.
bool AddContents(std::string& contents, const std::vector<Entry>& entries)
{
    for (const Level& level : LEVELS)
    {
        const std::string local = "value=\"metrics.html#" + std::string(level.anchor) + "\"></OBJECT>\n";
        const size_t at = contents.find(local);
        if (at == std::string::npos)
            return false;
        std::string items = "<UL>\n";
        for (const Entry& entry : entries)
            if (entry.level == level.level)
                items += Item(Label(entry), PageName(entry));
        contents.insert(at + local.size(), items + "</UL>\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr,
                     "usage: vlm_helpgen <help stage folder> <keywords.hhk> <contents.hhc> <markdown file> <file list>\n");
        return 1;
    }
    const std::filesystem::path stage = argv[1];
    std::shared_ptr<vlm::IMetrics> catalogue = vlm::create_Metrics();
    std::vector<Entry> entries;
    for (int32_t id : catalogue->get_IDList())
    {
        std::shared_ptr<vlm::IParameter_Metric> metric = catalogue->get_Metric(id);
        const vlm::MetricReference* row = vlm::find_MetricReference(metric->get_PrefixedAcronym());
        if (!row)
        {
            // A catalogue entry without its reference row would leave the help silent about it.
            std::fprintf(stderr, "vlm_helpgen: no reference row for %s\n", vlm::ToUtf8(metric->get_PrefixedAcronym()).c_str());
            return 1;
        }
        entries.push_back({id, metric->get_Level(), vlm::ToUtf8(metric->get_PrefixedAcronym()),
                           vlm::ToUtf8(metric->get_Acronym()), row});
    }

    bool ok = true;
    std::string keywords = ReadAll(argv[2], ok);
    const size_t end = keywords.rfind("</UL>");
    if (!ok || end == std::string::npos)
    {
        std::fprintf(stderr, "vlm_helpgen: cannot read the keyword index %s\n", argv[2]);
        return 1;
    }
    keywords.insert(end, IndexEntries(entries));
    std::string contents = ReadAll(argv[3], ok);
    if (!ok || !AddContents(contents, entries))
    {
        std::fprintf(stderr, "vlm_helpgen: cannot read the level items of the contents %s\n", argv[3]);
        return 1;
    }

    if (!WriteWhole(stage / "metrics.html", Page(entries)) || !WriteWhole(stage / "keywords.hhk", keywords) ||
        !WriteWhole(stage / "contents.hhc", contents) || !WriteWhole(argv[4], Markdown(entries)))
        return 1;
    for (const Entry& entry : entries)
        for (const Level& level : LEVELS)
            if (level.level == entry.level && !WriteWhole(stage / PageName(entry), MetricPage(entry, level)))
                return 1;

    // Every file of the stage, in a fixed order, for the archive.
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(stage))
        if (item.is_regular_file() && item.path().filename().string()[0] != '.')
            files.push_back(item.path().filename().string());
    std::sort(files.begin(), files.end());
    std::string list;
    for (const std::string& file : files)
        list += file + "\n";
    return WriteWhole(argv[5], list) ? 0 : 1;
}
