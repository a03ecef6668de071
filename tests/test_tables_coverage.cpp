// Tables that leave part of the layer uncovered, as the console program's
// user meets them: a class the edge-contrast table does not name is said in
// the log while the run goes on with the weights it used before; similarity
// metrics selected without a similarity table are refused before the run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

const char* const kSimilarityRefusal =
    "The metric selection require the Similarity table but the table is not loaded.";

using RunOutput = vlmtest::ProgramRun;

class TableCoverage : public vlmtest::ExampleSuite<TableCoverage> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("cover", 40, 40, 6.0, 0.0), fs::path("out") / "cover");
    }

    template <typename Change>
    fs::path SaveVariant(const std::string& name, Change change) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        model->set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromPath(m_Dir.path() / name));
        change(*model);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    RunOutput Run(const fs::path& model) {
        return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", model.u8string()}, m_Dir.path());
    }

    // A contrast table over the example's classes 1 to 6 that names only |values|.
    fs::path ContrastTable(const std::string& name, const std::vector<int>& values) {
        std::ostringstream text;
        text << "VTB_TABLE\nCLASS_LIST_NUMERIC(";
        for (size_t i = 0; i < values.size(); ++i) text << (i ? ", " : "") << values[i];
        text << ")\n";
        for (size_t r = 0; r < values.size(); ++r) {
            for (size_t c = 0; c < values.size(); ++c) text << (c ? ", " : "") << (r == c ? "0" : "0.5");
            text << "\n";
        }
        const fs::path path = m_Dir.path() / name;
        vlmtest::WriteFileBytes(path, text.str());
        return path;
    }

    vlmtest::TempDir m_Dir;
};

}  // namespace

TEST_F(TableCoverage, ContrastTableThatLeavesClassesOutSaysWhichOnceAndTheWeightTheyGet) {
    const std::vector<std::wstring>& names = vlmexample::ExampleClassNames();
    const std::string layer = s_Files.raster.u8string();
    const struct {
        const char* label;
        std::vector<int> named;
        std::string said;  // the classes the log names; empty: no word
    } cases[] = {
        {"all six", {1, 2, 3, 4, 5, 6}, ""},
        {"one left out", {1, 2, 3, 4, 5}, vlm::ToUtf8(names[5]) + " (6)"},
        {"two left out", {2, 3, 5, 6}, vlm::ToUtf8(names[0]) + " (1), " + vlm::ToUtf8(names[3]) + " (4)"},
    };
    for (const auto& c : cases) {
        const fs::path table = ContrastTable(std::string("contrast_") + std::to_string(c.named.size()) + ".vtb", c.named);
        const fs::path model = SaveVariant("cover", [&](vlm::IModel_CAT& m) {
            m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromPath(table));
        });
        const RunOutput r = Run(model);
        EXPECT_EQ(r.code, 0) << c.label << "\n" << r.out;
        const std::string head = "The edge-contrast table " + table.u8string() + " does not name the classes ";
        if (c.said.empty()) {
            EXPECT_EQ(r.Count("does not name the classes"), 0) << c.label << "\n" << r.out;
        } else {
            EXPECT_EQ(r.Count(head + c.said + " of layer " + layer +
                              "; their edges with other classes take the contrast weight 1."),
                      1)
                << c.label << "\n" << r.out;
        }
    }
}

// The example model run on another map (-b): whether it runs does not
// depend on the map's background value. A map with some of the example's
// classes runs, told which classes the contrast table does not name; a map
// with none of them is refused before the run, also where its background is
// the example's own 999, which the table names (it names no class there).
TEST_F(TableCoverage, TheExampleModelOnAnotherMapDoesNotDependOnItsBackgroundValue) {
    const fs::path model = SaveVariant("other", [](vlm::IModel_CAT&) {});
    const std::string contrast = s_Files.contrast.u8string();
    const struct {
        const char* label;
        const char* classes;  // 4 rows x 5 columns; B is the background
        std::string said;     // once
        int code;
    } maps[] = {
        {"none of the classes", "10 10 20 20 B\n10 30 30 20 B\n30 30 20 20 B\n10 10 20 B B\n",
         "No classes in table match current landscape: the table " + contrast + " names none of the classes of the "
         "layer ",
         5},
        {"some of the classes", "1 1 2 2 B\n1 10 10 2 B\n10 10 2 2 B\n1 1 2 B B\n",
         "The edge-contrast table " + contrast + " does not name the classes cls_10 (10) of layer ", 0},
    };
    int n = 0;
    for (const auto& m : maps) {
        for (const char* background : {"0", "999"}) {
            const std::string label = std::string(m.label) + ", background " + background;
            std::string cells = m.classes;
            for (size_t at = cells.find('B'); at != std::string::npos; at = cells.find('B', at))
                cells.replace(at, 1, background);
            const fs::path map = m_Dir.path() / ("map" + std::to_string(n++) + ".asc");
            vlmtest::WriteFileBytes(map, cells);
            const fs::path batch = m_Dir.path() / "other.vbl";
            vlmtest::WriteFileBytes(batch,
                                    map.u8string() + ", 30, " + background + ", 4, 5, 1, 9999, IDF_ASCII\n");
            const RunOutput r =
                vlmtest::RunProgram(VLM_CMD_PATH, {"-m", model.u8string(), "-b", batch.u8string()}, m_Dir.path());
            EXPECT_EQ(r.code, m.code) << label << "\n" << r.out;
            EXPECT_EQ(r.Count(m.said + map.u8string()), 1) << label << "\n" << r.out;
            EXPECT_EQ(r.Count("Analyzing file:"), m.code == 0 ? 1 : 0) << label << "\n" << r.out;
        }
    }
}

TEST_F(TableCoverage, SimilarityMetricsWithoutATableAreRefusedByTheConsistencyCheck) {
    const fs::path similarity = m_Dir.path() / "similarity.vtb";
    vlmtest::WriteFileBytes(similarity, "VTB_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4, 5, 6)\n"
                                        "1, 0.5, 0.5, 0.5, 0.5, 0.5\n0.5, 1, 0.5, 0.5, 0.5, 0.5\n"
                                        "0.5, 0.5, 1, 0.5, 0.5, 0.5\n0.5, 0.5, 0.5, 1, 0.5, 0.5\n"
                                        "0.5, 0.5, 0.5, 0.5, 1, 0.5\n0.5, 0.5, 0.5, 0.5, 0.5, 1\n");
    const struct {
        const char* label;
        std::vector<int32_t> selected;
        bool table;
        bool patch_level;
        bool refused;  // by the consistency check, with the words the run would fail the layer with
    } cases[] = {
        {"patch scores of SIMI alone", {10080, 10081, 10082, 10083}, false, true, true},
        {"a landscape statistic", {10331}, false, true, true},
        {"a class statistic with a table", {10198}, true, true, false},
        {"patch SIMI score with the patch level off", {10081}, false, false, false},
        {"no similarity metric", {}, false, true, false},
    };
    for (const auto& c : cases) {
        const fs::path model = SaveVariant("simi", [&](vlm::IModel_CAT& m) {
            m.set_Numeric(vlm::pclSEARCH_RADIUS, 100.0);
            m.set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, c.patch_level);
            if (c.table) m.set_String(vlm::pclTABLE_PATH_SIMILARITY, vlm::FromPath(similarity));
            for (int32_t id : c.selected) m.set_MetricSelected(id, true);
        });
        const RunOutput r = Run(model);
        EXPECT_EQ(r.code, c.refused ? 5 : 0) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count(kSimilarityRefusal), c.refused ? 1 : 0) << c.label << "\n" << r.out;
        EXPECT_EQ(r.Count("Model consistency check: OK"), c.refused ? 0 : 1) << c.label << "\n" << r.out;
        // Said by the consistency check, before any layer is read.
        if (c.refused) {
            EXPECT_LT(r.out.find(kSimilarityRefusal), r.out.find("Model cannot run in current configuration."))
                << c.label;
            EXPECT_EQ(r.Count("Analyzing file:"), 0) << c.label << "\n" << r.out;
        }
    }
}
