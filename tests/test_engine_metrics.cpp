// Whole-landscape runs on generated landscapes: every selected patch, class
// and landscape value in the result files is checked against a reference
// computed independently from the metric definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"

namespace {

// The metrics each run selects, by id: a selection across every family.
const std::vector<int32_t> kPatchIds = {10079, 10094, 10004, 10005, 10008, 10009, 10013, 10014, 10017, 10019, 10024, 10026, 10029,
                                        10039, 10044, 10049, 10050, 10054, 10059, 10074, 10084, 10085, 10086,
                                        10087, 10088};
// Class-level ids selected for each run; like the other two lists, each id is only switched on
// with set_MetricSelected, so the order within and across the lists has no effect.
const std::vector<int32_t> kClassIds = {10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109, 10110,
                                        10111, 10112, 10113, 10114, 10115, 10116, 10121, 10125, 10128, 10133,
                                        10151, 10152, 10157, 10158, 10159, 10160, 10161, 10162, 10168, 10174,
                                        10192, 10204, 10208, 10224, 10225, 10226, 10228, 10230, 10231, 10232,
                                        10374, 10163, 10166, 10167, 10175, 10178, 10169, 10170, 10171, 10172,
                                        10173, 10117, 10118, 10126, 10134, 10127, 10131, 10155, 10193, 10205,
                                        10206, 10207, 10209, 10376, 10227, 10145, 10146, 10149, 10216, 10217,
                                        10218, 10219, 10198};
// Landscape-level ids; the test checks only the acronyms that the reference returns, so every
// column it compares must appear in the engine's output for these selections.
const std::vector<int32_t> kLandIds = {10234, 10235, 10236, 10237, 10238, 10239, 10240, 10241, 10242, 10243,
                                       10244, 10245, 10246, 10247, 10253, 10257, 10260, 10283, 10289, 10290,
                                       10292, 10294, 10300, 10306, 10324, 10336, 10356, 10357, 10358, 10360,
                                       10362, 10363, 10364, 10365, 10368, 10369, 10370, 10371, 10372, 10375,
                                       10248, 10249, 10295, 10298, 10301, 10302, 10303, 10304, 10305, 10307,
                                       10337, 10338, 10339, 10340, 10341, 10366, 10367, 10373, 10359, 10277,
                                       10278, 10281, 10348, 10349, 10350, 10351, 10330, 10331};

// One result file: the header's acronyms and the rows as text cells.
struct ResultTable {
    // Cells of the first non-empty line, trimmed; Column searches them by acronym.
    std::vector<std::wstring> header;
    // Every later non-empty line as its trimmed cells in file order; a row may be shorter than the
    // header, which ExpectRow guards against before indexing.
    std::vector<std::vector<std::wstring>> rows;

    // Linear search that returns the first matching header index, or -1 when the acronym is
    // absent; callers assert the result is not negative before using it.
    int32_t Column(const std::wstring& acronym) const {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == acronym) return static_cast<int32_t>(i);
        return -1;
    }
};

// Strips leading and trailing spaces only, not tabs; an empty or all-space string gives an empty
// string.
std::wstring Trim(const std::wstring& s) {
    const size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos) return L"";
    // Example: for "  ab " the first non-space is 2 and the last is 3, so substr(2, 2) gives "ab".
    return s.substr(b, s.find_last_not_of(L' ') - b + 1);
}

// Decodes the file from UTF-8, splits each line on the three-character separator " , " and trims
// every cell; the first non-empty line becomes the header and all others become rows.
ResultTable ReadResultTable(const std::filesystem::path& path) {
    ResultTable t;
    std::wistringstream in(vlm::FromUtf8(vlmtest::ReadFileBytes(path)));
    std::wstring line;
    bool first = true;
    while (std::getline(in, line)) {
        // Drops a trailing carriage return so that files with CRLF line ends split the same way as
        // files with LF.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Blank lines are skipped and never become the header.
        if (line.empty()) continue;
        std::vector<std::wstring> cells;
        size_t pos = 0;
        for (;;) {
            const size_t next = line.find(L" , ", pos);
            // The last cell runs to the end of the line; "PID , TYPE" gives the cells "PID" and
            // "TYPE".
            cells.push_back(Trim(line.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos)));
            if (next == std::wstring::npos) break;
            // Steps past all three characters of the separator.
            pos = next + 3;
        }
        if (first) t.header = cells;
        else t.rows.push_back(cells);
        first = false;
    }
    return t;
}

// One parameterised case: how the grid is made, which file format is written, and the parameters
// that both the engine options and the reference computation use.
struct Landscape {
    const char* label;
    // Generator settings; only cell_size is used when a hand-made text grid is given.
    vlmgen::GenParams gen;
    // When true, a GeoTIFF is written instead of an ASCII grid. This changes the batch line and
    // the patch-id file extension, and it skips the cell-by-cell check of the patch-id file.
    bool geotiff;
    // Reference parameters; the test sets cell_size, contrast and similarity on its own copy
    // before using it.
    vlmref::RefParams ref;
    bool outside_classes = false;  // negate the class cells of a few strips (cells outside the landscape)
    std::vector<std::string> text;  // a hand-made grid in place of the generated one
    // The reference must find at least this many patches, so that a generated landscape too simple
    // to exercise the metrics fails the case.
    size_t min_patches = 10;
};

// Lets gtest show a case by its label instead of dumping the struct's bytes.
void PrintTo(const Landscape& ls, std::ostream* os) { *os << ls.label; }

// Edge contrast and similarity of two class values: symmetric, every class
// pair with its own weight, the diagonal of the contrast table above 0.
double Contrast(int32_t a, int32_t b) { return a == b ? 0.05 : 0.1 * (1 + (7 * a + 7 * b + a * b) % 9); }
// Worked values: Contrast(1, 2) = 0.1 * (1 + 23 % 9) = 0.6 and Similarity(1, 2) = 0.1 * (1 + 5 %
// 7) = 0.6; both stay in multiples of 0.05.
double Similarity(int32_t a, int32_t b) { return a == b ? 1.0 : 0.1 * (1 + (a + b + a * b) % 7); }

// A class-pair table file over the class values of the grid.
void WriteTable(const vlmgen::Grid& grid, double (*value)(int32_t, int32_t), const std::filesystem::path& path) {
    // The class list is the sorted set of absolute values of every non-nodata cell. Negated
    // outside cells therefore share the row and column of their class. A background value that
    // occurs in the grid is not filtered out here.
    std::set<int32_t> classes;
    for (int32_t v : grid.values)
        if (v != grid.nodata_value) classes.insert(std::abs(v));
    // Header line, then the class values in parentheses.
    std::string text = "VTB_TABLE\nCLASS_LIST_NUMERIC(";
    // std::set iterates in ascending order, so only the smallest class has no leading ", ".
    for (int32_t c : classes) text += (c == *classes.begin() ? "" : ", ") + std::to_string(c);
    text += ")\n";
    // One line per class r in ascending order, each cell being value(r, c); for classes {1, 2}
    // with Contrast, the first line is "0.05, 0.60".
    for (int32_t r : classes) {
        for (int32_t c : classes) {
            char cell[32];
            // Two decimals reproduce these tables exactly, because every Contrast and Similarity
            // value is a multiple of 0.05.
            std::snprintf(cell, sizeof cell, "%s%.2f", c == *classes.begin() ? "" : ", ", value(r, c));
            text += cell;
        }
        text += "\n";
    }
    vlmtest::WriteFileBytes(path, text);
}

// Checks one row of a result file against the reference row.
void ExpectRow(const ResultTable& table, const std::vector<std::wstring>& row, const vlmref::MetricRow& expected,
               const std::string& where) {
    // Every acronym in the reference row must have a column in the header and a cell in this row
    // before its value is compared.
    for (const auto& kv : expected) {
        const int32_t col = table.Column(kv.first);
        ASSERT_GE(col, 0) << where << ": no column " << vlm::ToUtf8(kv.first);
        ASSERT_LT(static_cast<size_t>(col), row.size()) << where;
        const std::wstring& text = row[col];
        const std::string what = where + " " + vlm::ToUtf8(kv.first);
        // An empty optional means the reference finds the metric undefined; the engine must then
        // print exactly N/A.
        if (!kv.second) {
            EXPECT_EQ(text, L"N/A") << what;
            continue;
        }
        // A defined reference value may not appear as N/A; the failure message includes the
        // expected number.
        ASSERT_NE(text, L"N/A") << what << " expected " << *kv.second;
        // wcstod returns 0 for text that is not a number, so such a cell passes only when the
        // expected value is near 0.
        const double got = std::wcstod(text.c_str(), nullptr);
        const double exp = *kv.second;
        // The tolerance is about 1e-4 absolute plus 1e-9 relative; an expected 1000 allows
        // 1.0001e-4 + 1e-6, about 1.01e-4.
        EXPECT_NEAR(got, exp, 1.0001e-4 + 1e-9 * std::fabs(exp)) << what;
    }
}

// Each case creates a new session and makes it current, and the session it replaced is restored
// afterwards.
class EngineMetrics : public ::testing::TestWithParam<Landscape> {
protected:
    void SetUp() override {
        // The session is created over the test support's NoUI front end.
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        // set_Session returns the session it replaces; keeping it lets TearDown reinstate it.
        previous = vlm::set_Session(session);
    }
    void TearDown() override { vlm::set_Session(previous); }

    std::shared_ptr<vlm::ISession> session;
    std::shared_ptr<vlm::ISession> previous;
};

// Builds or parses the grid, writes it together with both class-pair tables, and sets up a
// categorical model with the same parameters as the reference. It then runs the engine, saves the
// results, and compares the patch, class, landscape, adjacency and patch-id outputs with
// ComputeReference on the same grid.
TEST_P(EngineMetrics, ResultFilesMatchTheReference) {
    const Landscape& ls = GetParam();
    vlmtest::TempDir dir;
    // Hand-made grids are parsed with the values 9999 and 999, the same values that the ASCII
    // batch line below carries.
    vlmgen::Grid grid = ls.text.empty() ? vlmgen::GenerateLandscape(ls.gen)
                                        : vlmgen::GridFromText(ls.text, 9999, 999, ls.gen.cell_size);
    // In the outside case, columns 0 to 2, rows 10 to 12, and columns cols-6 and cols-5 are
    // negated. Nodata and background cells keep their values.
    if (ls.outside_classes)
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t c = 0; c < grid.cols; ++c) {
                int32_t& v = grid.at(r, c);
                const bool strip = c < 3 || (r >= 10 && r < 13) || (c >= grid.cols - 6 && c < grid.cols - 4);
                if (strip && v != grid.nodata_value && v != grid.background_value) v = -v;
            }
    // A copy, so that cell_size can follow the generator; the reference and the written grid must
    // use the same cell size.
    vlmref::RefParams ref = ls.ref;
    ref.cell_size = ls.gen.cell_size;

    std::wstring line;
    std::wstring path;
    if (ls.geotiff) {
        path = dir.wpath("land.tif");
        ASSERT_TRUE(vlmgen::WriteGeoTiff(grid, vlm::ToUtf8(path)));
        // The fields that the ASCII line fills with cell size, rows, columns and 9999 are given as
        // x here.
        line = path + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
    } else {
        path = dir.wpath("land.asc");
        ASSERT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        // For ascii8 this writes the path, then 10.000000 (from %f), 999, 40, 50, 1 and 9999.
        line = vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, ls.gen.cell_size, grid.rows, grid.cols);
    }

    // A fresh categorical model is made active before its tables, input and options are set.
    auto model = vlm::create_Model_CAT(1);
    session->get_ActiveModelService()->set_ActiveModel(model);
    // Both tables are built from the final grid, so the negated strips add no extra classes to
    // them.
    WriteTable(grid, Contrast, dir / "contrast.vtb");
    WriteTable(grid, Similarity, dir / "similarity.vtb");
    model->set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, dir.wpath("contrast.vtb"));
    model->set_String(vlm::pclTABLE_PATH_SIMILARITY, dir.wpath("similarity.vtb"));
    // The reference weighs class pairs with the same functions that filled the tables.
    ref.contrast = Contrast;
    ref.similarity = Similarity;
    // Parses the batch line into a layer record; a null record ends the case before any run.
    auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    ASSERT_TRUE(record);
    model->get_InputBatch()->Add(record);
    // Switches on patch, class and landscape output, the patch-id file, and the fixed edge depth
    // whose value is set below.
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS,
                       vlm::GENERATE_PATCH_ID_FILE, vlm::pclEDGE_DEPTH_FIXED_USE})
        model->set_Option(id, true);
    model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, ref.rule);
    // The engine option takes a percentage while RefParams holds a fraction: 0.25 becomes 25.
    model->set_Numeric(vlm::clBGND_PART_EDGE_VAL, ref.background_share * 100);
    model->set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, ref.edge_depth);
    model->set_Numeric(vlm::pclSEARCH_RADIUS, ref.search_radius);
    model->set_Numeric(vlm::clTHRESHOLD_DISTANCE, ref.threshold);
    model->set_Numeric(vlm::lMAX_CLASS_NUMBER, ref.max_classes);
    for (const auto* ids : {&kPatchIds, &kClassIds, &kLandIds})
        for (int32_t id : *ids) model->set_MetricSelected(id, true);

    // The capture exists before the engine is created, so the run's messages can be printed on
    // failure and checked afterwards.
    vlmtest::LogCapture log;
    auto engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    auto sets = engine->RunGuarded();
    // One input gives exactly one result set; on any other count, every captured log text is
    // printed, one per line.
    ASSERT_EQ(sets.size(), 1u) << [&] { std::string all; for (const auto& t : log.Texts()) all += vlm::ToUtf8(t) + "\n"; return all; }();
    auto store = vlm::create_ResultStore();
    store->AddAll(sets);
    const std::wstring base = dir.wpath("run");
    // The files read below (run.patch, run.class, run.land and run.adj) are expected under this
    // base name. The level flags come from the engine itself.
    ASSERT_TRUE(vlm::SaveRunResults(*store, sets[0]->GetRunNumber(), base, engine->IsCellLevelRequired(),
                                    engine->IsPatchLevelRequired(), engine->IsClassLevelRequired(),
                                    engine->IsLandscapeLevelRequired()));
    // No captured log entry may carry the kind value 2.
    for (const auto& t : log.log().entries) EXPECT_NE(t.first, 2u) << vlm::ToUtf8(t.second);

    // The reference sees the same, possibly negated, grid and the same parameters as the engine.
    const vlmref::RefResult expected = vlmref::ComputeReference(grid, ref);
    ASSERT_GE(expected.patches.size(), ls.min_patches) << "landscape too simple";

    // Patch rows: one per patch, found by its id.
    const ResultTable patches = ReadResultTable(dir / "run.patch");
    // One row per reference patch. patch_records is indexed by id minus one, so ids are expected
    // to start at 1.
    ASSERT_EQ(patches.rows.size(), expected.patches.size());
    const int32_t pidCol = patches.Column(L"PID"), typeCol = patches.Column(L"TYPE"), lidCol = patches.Column(L"LID");
    ASSERT_GE(pidCol, 0);
    ASSERT_GE(typeCol, 0);
    for (const auto& row : patches.rows) {
        const int32_t pid = std::stoi(vlm::ToUtf8(row.at(pidCol)));
        auto it = expected.patches.find(pid);
        ASSERT_NE(it, expected.patches.end()) << pid;
        // Every patch row names the input path as its layer.
        EXPECT_EQ(row.at(lidCol), path);
        const auto& rec = expected.patch_records.at(pid - 1);
        // TYPE holds the class as cls_ followed by its value, for example cls_3.
        EXPECT_EQ(row.at(typeCol), vlm::wfmt(L"cls_%d", rec.cls)) << pid;
        ExpectRow(patches, row, it->second, std::string(ls.label) + " patch " + std::to_string(pid));
    }

    // Class rows: one per class, found by its name.
    const ResultTable classes = ReadResultTable(dir / "run.class");
    // One row per reference class; each class row is then found by its TYPE name.
    ASSERT_EQ(classes.rows.size(), expected.classes.size());
    for (const auto& kv : expected.classes) {
        const std::wstring name = vlm::wfmt(L"cls_%d", kv.first);
        const std::vector<std::wstring>* found = nullptr;
        for (const auto& row : classes.rows)
            if (row.at(classes.Column(L"TYPE")) == name) found = &row;
        ASSERT_TRUE(found) << vlm::ToUtf8(name);
        ExpectRow(classes, *found, kv.second, std::string(ls.label) + " class " + std::to_string(kv.first));
    }

    // The landscape row.
    const ResultTable land = ReadResultTable(dir / "run.land");
    ASSERT_EQ(land.rows.size(), 1u);
    // The first cell of the landscape row is the input path.
    EXPECT_EQ(land.rows[0].at(0), path);
    ExpectRow(land, land.rows[0], expected.landscape, std::string(ls.label) + " landscape");

    // The adjacency file: the dataset's name, the class values, and per class
    // the sides towards every other class, its like sides and its background sides.
    std::istringstream adj(vlmtest::ReadFileBytes(dir / "run.adj"));
    std::string text;
    ASSERT_TRUE(static_cast<bool>(std::getline(adj, text)));
    // The first adjacency line is the input path followed by one space.
    EXPECT_EQ(text, vlm::ToUtf8(path) + " ");
    // Splits on ", " (comma and space). A line without a separator yields one cell, and a trailing
    // separator yields a trailing empty cell.
    auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        size_t pos = 0;
        for (size_t next; (next = l.find(", ", pos)) != std::string::npos; pos = next + 2)
            cells.push_back(l.substr(pos, next - pos));
        cells.push_back(l.substr(pos));
        return cells;
    };
    ASSERT_TRUE(static_cast<bool>(std::getline(adj, text)));
    const std::vector<std::string> head = split(text);
    // Header layout: a label, one column per class of the reference adjacency map, then
    // background.
    ASSERT_EQ(head.size(), expected.adjacency.size() + 2) << text;
    EXPECT_EQ(head.front(), "Class ID / ID");
    EXPECT_EQ(head.back(), "background");
    size_t rows = 0;
    while (std::getline(adj, text)) {
        const std::vector<std::string> cells = split(text);
        // Each row is one cell longer than the header because it starts with an empty cell.
        ASSERT_EQ(cells.size(), head.size() + 1) << text;  // empty first cell, class value, counts, background
        EXPECT_EQ(cells[0], "");
        const int32_t cls = std::stoi(cells[1]);
        auto it = expected.adjacency.find(cls);
        ASSERT_NE(it, expected.adjacency.end()) << text;
        // Header columns 1 to size-2 hold class values; because of the leading empty cell, row
        // cell c+1 lines up with header column c.
        for (size_t c = 1; c + 1 < head.size(); ++c) {
            const int32_t other = std::stoi(head[c]);
            // The diagonal uses the like-side count. For any other pair the class must be in the
            // reference's other map, or at() throws and the case fails.
            const double want = other == cls ? it->second.like : it->second.other.at(other);
            // Counts are compared exactly, with no tolerance.
            EXPECT_EQ(std::stod(cells[c + 1]), want) << ls.label << " adjacency " << cls << " / " << other;
        }
        EXPECT_EQ(std::stod(cells.back()), it->second.back) << ls.label << " adjacency " << cls << " / background";
        ++rows;
    }
    // Every reference class must have had a row.
    EXPECT_EQ(rows, expected.adjacency.size());

    // The patch-id raster beside the input holds every patch's id on its cells.
    const std::wstring pidPath = dir.wpath(std::string("land_id") +
                                           std::to_string(ref.rule) + (ls.geotiff ? ".tif" : ".asc"));
    // The name is land_id, then the neighbourhood rule, then the input's extension, for example
    // land_id8.asc for an ASCII input with rule 8. The log must report exactly that path.
    EXPECT_TRUE(log.Contains(L"Patch ID file saved as: " + pidPath));
    ASSERT_TRUE(std::filesystem::exists(vlm::ToPath(pidPath)));
    // Only ASCII output is read back, as whitespace-separated integers in the order of
    // patch_id_grid.
    if (!ls.geotiff) {
        std::istringstream ids(vlmtest::ReadFileBytes(vlm::ToPath(pidPath)));
        for (size_t i = 0; i < expected.patch_id_grid.size(); ++i) {
            long v = 0;
            ASSERT_TRUE(static_cast<bool>(ids >> v)) << i;
            // A cell with a positive reference id must match it; any other cell only has to be 0
            // or negative.
            if (expected.patch_id_grid[i] > 0) ASSERT_EQ(v, expected.patch_id_grid[i]) << "cell " << i;
            else ASSERT_LE(v, 0) << "cell " << i;
        }
    }
}

// A class of one patch of 4 cells in a 10 x 10 landscape of background.
const std::vector<std::string> kBlockOf4 = {"..........", "..........", "..........", "...11.....", "...11.....",
                                            "..........", "..........", "..........", "..........", ".........."};

// Packs generator settings for the cases below; the hand-made cases pass zeros for everything
// except cs.
vlmgen::GenParams Gen(int32_t rows, int32_t cols, int32_t classes, uint64_t seed, double feature, double bg,
                      double nodata, double cs) {
    vlmgen::GenParams g;
    g.rows = rows;
    g.cols = cols;
    g.classes = classes;
    g.seed = seed;
    g.feature = feature;
    g.background_share = bg;
    g.nodata_share = nodata;
    g.cell_size = cs;
    return g;
}

// Packs reference parameters: rule goes to NEIGHBORHOOD_RULE, share to the background edge option
// as a fraction, and depth, radius, threshold and max_classes to the matching options.
vlmref::RefParams Ref(int32_t rule, double share, double depth, double radius, double threshold,
                      double max_classes) {
    vlmref::RefParams r;
    r.threshold = threshold;
    r.max_classes = max_classes;
    r.rule = rule;
    r.background_share = share;
    r.edge_depth = depth;
    r.search_radius = radius;
    return r;
}

// The reference itself, on examples worked out by hand.
TEST(ReferenceMetrics, AgreesWithWorkedExamples) {
    // A 2 x 2 block of 30 m cells in 100 cells: 4 * 900 m² = 0.36 ha and 4 percent of the
    // landscape. One patch in 9 ha gives 100 / 9 ≈ 11.1 patches per 100 ha.
    vlmref::RefParams p;
    p.cell_size = 30;
    p.threshold = 100;
    auto r = vlmref::ComputeReference(vlmgen::GridFromText(kBlockOf4, 9999, 999, 30), p);
    const auto& c = r.classes.at(1);
    EXPECT_NEAR(*c.at(L"CA"), 0.36, 1e-12);
    EXPECT_NEAR(*c.at(L"PLAND"), 4, 1e-12);
    EXPECT_EQ(*c.at(L"NP"), 1);
    EXPECT_NEAR(*c.at(L"PD"), 100.0 / 0.09 / 100, 1e-9);
    EXPECT_NEAR(*c.at(L"LPI"), 4, 1e-12);
    EXPECT_EQ(*c.at(L"AREA_SD"), 0);
    EXPECT_EQ(*c.at(L"AREA_CV"), 0);
    EXPECT_EQ(*c.at(L"CONNECT"), 0);
    EXPECT_FALSE(c.at(L"ENN_MN"));
    EXPECT_FALSE(c.at(L"PAFRAC"));
    // The cell centres lie 15 m from the centroid on each axis, so GYRATE = sqrt(15² + 15²) = 30 *
    // sqrt(0.5).
    EXPECT_NEAR(*r.patches.at(1).at(L"GYRATE"), 30 * std::sqrt(0.5), 1e-9);

    // A 3 x 3 block of 10 m cells: 9 * 100 m² = 0.09 ha of a 1 ha landscape, which gives LPI 9
    // percent and 1 patch per ha, that is PD 100.
    std::vector<std::string> nine(10, "..........");
    nine[4] = "...111....";
    nine[5] = "...111....";
    nine[6] = "...111....";
    p = vlmref::RefParams();
    p.cell_size = 10;
    r = vlmref::ComputeReference(vlmgen::GridFromText(nine, 9999, 999, 10), p);
    EXPECT_NEAR(*r.landscape.at(L"TA"), 1, 1e-12);
    EXPECT_EQ(*r.landscape.at(L"NP"), 1);
    EXPECT_NEAR(*r.landscape.at(L"PD"), 100, 1e-9);
    EXPECT_NEAR(*r.landscape.at(L"LPI"), 9, 1e-12);
    EXPECT_NEAR(*r.landscape.at(L"AREA_MN"), 0.09, 1e-12);
    EXPECT_EQ(*r.landscape.at(L"AREA_SD"), 0);
    EXPECT_EQ(*r.landscape.at(L"PR"), 1);
    EXPECT_EQ(*r.landscape.at(L"SHEI"), 0);
    EXPECT_FALSE(r.landscape.at(L"PAFRAC"));
    EXPECT_FALSE(r.landscape.at(L"IJI"));

    // Core of a 3 x 3 block surrounded by another class: one cell at an edge
    // depth of one cell, all nine below 0.4 cells.
    const std::vector<std::string> ringed = {"22222", "21112", "21112", "21112", "22222"};
    p = vlmref::RefParams();
    p.edge_depth = 1;
    r = vlmref::ComputeReference(vlmgen::GridFromText(ringed, 9999, 999, 1), p);
    // At an edge depth of one cell, only the centre cell of the block counts as core.
    EXPECT_EQ(r.patch_records.at(1).core, 1);
    p.edge_depth = 0.3;
    r = vlmref::ComputeReference(vlmgen::GridFromText(ringed, 9999, 999, 1), p);
    EXPECT_EQ(r.patch_records.at(1).core, 9);
    // The nine core cells form a single core area.
    EXPECT_EQ(r.patch_records.at(1).core_areas.size(), 1u);

    // A single cell, a domino; percentiles of 4, 4 and 9 cells and of 4, 9 and 9 cells.
    r = vlmref::ComputeReference(vlmgen::GridFromText({"1.22", "...."}, 9999, 999, 1), vlmref::RefParams());
    // A 1 m cell has a perimeter of 4 m and an area of 0.0001 ha, which gives PARA = 40000.
    EXPECT_EQ(*r.patches.at(1).at(L"PARA"), 40000);
    EXPECT_EQ(*r.patches.at(1).at(L"FRAC"), 1);
    EXPECT_EQ(*r.patches.at(1).at(L"CONTIG"), 0);
    EXPECT_EQ(*r.patches.at(1).at(L"SHAPE"), 1);
    EXPECT_EQ(*r.patches.at(1).at(L"GYRATE"), 0.5);
    // The domino's two cell centres each lie 0.5 from its centroid.
    EXPECT_EQ(*r.patches.at(2).at(L"GYRATE"), 0.5);
    r = vlmref::ComputeReference(vlmgen::GridFromText({"11.11.111", "11.11.111", ".......111"}, 9999, 999, 1),
                                 vlmref::RefParams());
    EXPECT_EQ(*r.patches.at(1).at(L"AREA_LPS"), 0);
    EXPECT_EQ(*r.patches.at(2).at(L"AREA_LPS"), 0);
    EXPECT_EQ(*r.patches.at(3).at(L"AREA_LPS"), 100);
    r = vlmref::ComputeReference(vlmgen::GridFromText({"11.111.111", "11.111.111", "...111.111"}, 9999, 999, 1),
                                 vlmref::RefParams());
    EXPECT_EQ(*r.patches.at(1).at(L"AREA_LPS"), 0);
    EXPECT_EQ(*r.patches.at(2).at(L"AREA_LPS"), 50);
    EXPECT_EQ(*r.patches.at(3).at(L"AREA_LPS"), 50);
}

// Gen arguments are rows, cols, classes, seed, feature, background share, nodata share and cell
// size. Ref arguments are rule, background share, edge depth, search radius, threshold and max
// classes. Each label names its case.
INSTANTIATE_TEST_SUITE_P(
    Generated, EngineMetrics,
    ::testing::Values(
        Landscape{"ascii8", Gen(40, 50, 5, 11, 7.0, 0.15, 0.10, 10.0), false, Ref(8, 0.0, 10.0, 55.0, 45.0, 10), false, {}, 10},
        Landscape{"tiff4", Gen(60, 45, 3, 23, 9.0, 0.10, 0.05, 30.0), true, Ref(4, 0.5, 45.0, 150.0, 95.0, 3), false, {}, 10},
        Landscape{"ascii4", Gen(25, 30, 8, 5, 3.0, 0.20, 0.15, 1.0), false, Ref(4, 1.0, 2.5, 3.5, 2.0, 1), false, {}, 10},
        Landscape{"outside8", Gen(50, 40, 4, 77, 6.0, 0.10, 0.08, 5.0), false, Ref(8, 0.25, 5.0, 20.0, 12.5, 6), true, {}, 10},
        Landscape{"two8", Gen(30, 35, 2, 9, 5.0, 0.10, 0.0, 2.0), false, Ref(8, 0.75, 2.0, 9.0, 6.0, 4), false, {}, 10},
        Landscape{"block", Gen(0, 0, 0, 0, 0, 0, 0, 30.0), false, Ref(8, 0.5, 30.0, 100.0, 100.0, 10), false,
                  kBlockOf4, 1},
        Landscape{"singles", Gen(0, 0, 0, 0, 0, 0, 0, 1.0), false, Ref(4, 1.0, 0.3, 3.0, 1.5, 1), false,
                  {"1.2.", ".3..", "2.11", "#4#E"}, 6}),
    [](const ::testing::TestParamInfo<Landscape>& info) { return std::string(info.param.label); });

}  // namespace
