// What a whole-landscape run through the console program says and writes
// for layers at the edges: a layer of no-data alone, a layer path holding a
// line break, patch values that differ by nothing, and the largest layer
// patch analysis takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "console/console_log.h"
#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::Quote;

std::string U8(const fs::path& p) { return p.u8string(); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The cells of a result file row.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (size_t at; (at = row.find(" , ", from)) != std::string::npos; from = at + 3)
        cells.push_back(row.substr(from, at - from));
    cells.push_back(row.substr(from));
    return cells;
}

struct RunOutput {
    int code = -1;
    std::vector<std::string> lines;
    bool HasLine(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    bool HasLineContaining(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string Text() const {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }
};

class RunOutcomes : public ::testing::Test {
protected:
    void SetUp() override {
        previousLog = vlm::set_Log(nullptr);
        session = vlm::create_Session(vlm::MakeConsoleUI());
        previousSession = vlm::set_Session(session);
        spec.name = "land";
        spec.rows = 20;
        spec.cols = 20;
        spec.output_base = dir.path() / "out" / "land";
        ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "in", spec, &files));
    }
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    // A whole-landscape model of the example's tables and metrics on the
    // one GeoTIFF raster, which is stored in the model file. The layer is
    // read from |listed| (by default the raster itself) and then given the
    // raster's name, which may hold characters no batch line could carry.
    fs::path Model(const fs::path& raster, const std::function<void(vlm::IModel_CAT&)>& change = nullptr,
                   const fs::path& listed = fs::path()) {
        const fs::path batch = dir.path() / "one.vbl";
        vlmtest::WriteFileBytes(batch, U8(listed.empty() ? raster : listed) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        vlmexample::ExampleFiles one = files;
        one.batch = batch;
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(one);
        EXPECT_TRUE(model);
        if (!model) return fs::path();
        model->get_InputBatch()->get_Layer(0)->set_NameExternal(vlm::FromPath(raster));
        if (change) change(*model);
        const fs::path path = dir.path() / "model.vmd";
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    RunOutput Run(const fs::path& model) {
        const fs::path out = dir.path() / "stdout.txt";
        const std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote(U8(model)) + " -o " + Quote(U8(Base())) +
                                " >" + Quote(U8(out)) + " 2>&1 </dev/null";
        RunOutput r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.lines = Lines(vlmtest::ReadFileBytes(out));
        return r;
    }

    fs::path Base() const { return dir.path() / "out" / "res"; }
    std::string Result(const std::string& level) const { return vlmtest::ReadFileBytes(U8(Base()) + "." + level); }

    fs::path Raster(const std::string& name, const vlmgen::Grid& grid) {
        const fs::path path = dir.path() / "in" / name;
        EXPECT_TRUE(vlmgen::WriteGeoTiff(grid, U8(path)));
        return path;
    }

    vlmtest::TempDir dir;
    vlmexample::ExampleSpec spec;
    vlmexample::ExampleFiles files;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

// A layer of no-data cells alone: the check says the dataset holds no
// landscape, not that the class table enables no class, whole or in tiles.
TEST_F(RunOutcomes, ALayerOfNoDataAloneIsSaidToHoldNoLandscape) {
    const fs::path raster = Raster("empty.tif", vlmgen::GridFromText({"###", "###", "###"}, 9999, 999, 30.0));
    for (const int32_t type : {vlm::atNSTD, vlm::atXUNI}) {
        SCOPED_TRACE(type);
        const RunOutput r = Run(Model(raster, [type](vlm::IModel_CAT& m) {
            m.set_AnalysisType(type);
            for (int32_t id : {vlm::DO_XUNI_PATCH_LEVEL_STATS, vlm::DO_XUNI_CLASS_LEVEL_STATS,
                               vlm::DO_XUNI_LANDS_LEVEL_STATS})
                m.set_Option(id, true);
            m.set_NumericInt(vlm::TILE_SIZE_XUNI, 30);
        }));
        EXPECT_EQ(r.code, 5) << r.Text();
        EXPECT_TRUE(r.HasLine("This dataset does not contain a landscape, please review the file content."))
            << r.Text();
        EXPECT_FALSE(r.HasLineContaining("descriptor table")) << r.Text();
        // Refused by the check, before the run.
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << r.Text();
        EXPECT_FALSE(r.HasLineContaining("Analyzing file:")) << r.Text();
    }
}

// The layer's path is the first cell of every row and the heading of its
// adjacency table: a line break or another control character in it is
// written as the log writes it, and every row stays one line.
TEST_F(RunOutcomes, ALayerPathWithControlCharactersKeepsEachResultRowOnOneLine) {
    const fs::path raster = dir.path() / "in" / "two\nlines\tand bell\a.tif";
    fs::copy_file(files.raster, raster);
    const std::string escaped = U8(dir.path() / "in") + "/two\\nlines\\tand bell\\x07.tif";
    const RunOutput r = Run(Model(raster, nullptr, files.raster));
    ASSERT_EQ(r.code, 0) << r.Text();
    for (const char* level : {"patch", "class", "land"}) {
        SCOPED_TRACE(level);
        const std::vector<std::string> rows = Lines(Result(level));
        ASSERT_GE(rows.size(), 2u);
        const size_t cells = Cells(rows[0]).size();
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::vector<std::string> row = Cells(rows[i]);
            EXPECT_EQ(row.size(), cells) << rows[i];
            EXPECT_EQ(row[0], escaped);
        }
    }
    EXPECT_EQ(Lines(Result("land")).size(), 2u);
    // The adjacency table is headed by the path on a line of its own.
    const std::vector<std::string> adjacency = Lines(Result("adj"));
    ASSERT_GE(adjacency.size(), 2u);
    EXPECT_EQ(adjacency[0], escaped + " ");
    EXPECT_EQ(adjacency[1].rfind("Class ID / ID", 0), 0u) << adjacency[1];
}

// Eight one-cell patches of class 1 on the lattice spanned by (2, 2) and
// (2, -2) cells, class 2 around them: every class-1 patch has its nearest
// neighbour 2 * sqrt(2) cells (84.8528 m) away, so each lies 0 standard
// deviations from the mean of its class and of the landscape (the lone
// class-2 patch has no neighbour and takes no part), and 0 prints without
// a sign.
TEST_F(RunOutcomes, EqualPatchValuesHaveAZeroScoreWithoutSign) {
    std::vector<std::string> lattice;
    for (int r = 0; r < 8; ++r) {
        std::string row;
        for (int c = 0; c < 8; ++c) row += r % 2 == 0 && c % 2 == 0 && (r + c) % 4 == 0 ? '1' : '2';
        lattice.push_back(row);
    }
    const fs::path raster = Raster("lattice.tif", vlmgen::GridFromText(lattice, 9999, 999, 30.0));
    const RunOutput r = Run(Model(raster, [](vlm::IModel_CAT& m) {
        for (int32_t id : {10085, 10087}) m.TrySetMetricSelected(id, true);  // ENN_CSD, ENN_LSD
    }));
    ASSERT_EQ(r.code, 0) << r.Text();
    const std::vector<std::string> rows = Lines(Result("patch"));
    ASSERT_EQ(rows.size(), 10u);  // the header, eight patches of class 1, one of class 2
    const std::vector<std::string> header = Cells(rows[0]);
    const auto column = [&header](const std::string& acronym) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), acronym) - header.begin());
    };
    ASSERT_LT(column("ENN_LSD"), header.size()) << rows[0];
    for (size_t i = 1; i < 9; ++i) {
        const std::vector<std::string> row = Cells(rows[i]);
        ASSERT_EQ(row.size(), header.size()) << rows[i];
        EXPECT_EQ(row[column("TYPE")], "forest") << rows[i];
        EXPECT_EQ(row[column("ENN")], "     84.8528") << rows[i];
        EXPECT_EQ(row[column("ENN_CSD")], "      0.0000") << rows[i];
        EXPECT_EQ(row[column("ENN_LSD")], "      0.0000") << rows[i];
    }
    for (const char* level : {"patch", "class", "land"})
        EXPECT_EQ(Result(level).find("-0.0000"), std::string::npos) << level;
}

// Patch analysis takes 32765 rows (and a frame of one cell around them):
// a layer of that many runs, one more row is refused with the limit that
// refused it.
TEST_F(RunOutcomes, TheRowLimitOfPatchAnalysisIsTheOneItsMessageGives) {
    for (const int32_t rows : {32765, 32766}) {
        SCOPED_TRACE(rows);
        vlmgen::Grid grid;
        grid.rows = rows;
        grid.cols = 1;
        grid.cell_size = 30.0;
        grid.values.assign(static_cast<size_t>(rows), 1);
        const fs::path raster = Raster("column.tif", grid);
        const RunOutput r = Run(Model(raster));
        if (rows == 32765) {
            EXPECT_EQ(r.code, 0) << r.Text();
            continue;
        }
        EXPECT_EQ(r.code, 5) << r.Text();
        EXPECT_TRUE(r.HasLine("[Data error encountered: the layer of 32766 rows by 1 columns is too large for patch "
                              "analysis (at most 32765 rows and 32765 columns)]. Model execution halted."))
            << r.Text();
    }
}

}  // namespace
