// The sampling engines through the console program on GeoTIFF input given
// with -b: exit codes, log lines, the id rasters written (name, georeference,
// no-data value) and files that must stay untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <gdal.h>

#include <array>
#include <cmath>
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
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::Quote;

// Every path put into a command line or compared with a log line goes through this, so both sides
// use the same UTF-8 spelling.
std::string U8(const fs::path& p) { return p.u8string(); }

// One console run as seen from outside: its exit code, standard output split into lines, and
// standard error kept whole.
struct RunOutput {
    // Stays -1 when the process did not end by exiting, for example when a signal killed it, so
    // that case is never mistaken for exit code 0 or 5.
    int code = -1;
    std::vector<std::string> lines;
    std::string err;
    // Matches whole lines only. The lines come from std::getline, which strips only '\n', so a
    // line ending in "\r\n" would keep its '\r' and fail to match.
    bool HasLine(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // Used where part of a line varies or where a line must be absent, such as the "Analyzing
    // file:" prefix followed by a path.
    bool HasLineContaining(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Builds the text appended to failed expectations, so a report shows both streams, with stderr
    // after its marker.
    std::string Text() const {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t + "[stderr]\n" + err;
    }
};

// The georeference and the no-data value declared by a GeoTIFF.
struct TiffFacts {
    // False when GDALOpen failed; every other field then keeps its default.
    bool opened = false;
    // GDAL's six geotransform coefficients, compared whole with the input raster's to check that
    // the georeference was copied exactly.
    std::array<double, 6> transform{};
    bool has_nodata = false;
    double nodata = 0.0;
    int32_t first = 0;  // value of the top left cell
};

// Opens the file read-only, then reads the geotransform, band 1's declared no-data value and the
// top-left cell as Int32, and closes it again. A file GDAL cannot open gives facts with opened
// false.
TiffFacts ReadTiff(const fs::path& path) {
    TiffFacts facts;
    // GDALOpen recognises a GeoTIFF only after the drivers are registered.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(U8(path).c_str(), GA_ReadOnly);
    if (!ds) return facts;
    facts.opened = true;
    GDALGetGeoTransform(ds, facts.transform.data());
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    int has = 0;
    // GDAL sets has to nonzero only when band 1 declares a no-data value; without one, nodata
    // carries no meaning.
    facts.nodata = GDALGetRasterNoDataValue(band, &has);
    facts.has_nodata = has != 0;
    // Reads a 1 x 1 window at the origin, converted to GDT_Int32. A failed read stores -7, which
    // differs from the tile id 1 that the tests expect.
    if (GDALRasterIO(band, GF_Read, 0, 0, 1, 1, &facts.first, 1, 1, GDT_Int32, 0, 0) != CE_None) facts.first = -7;
    GDALClose(ds);
    return facts;
}

// Each test gets a fresh temporary folder, a console-UI session installed as the current one, and
// a 60 x 50 example landscape under dir/in.
class SamplingConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // set_Log and set_Session return the objects they replace; these are kept so TearDown can
        // put them back.
        previousLog = vlm::set_Log(nullptr);
        session = vlm::create_Session(vlm::MakeConsoleUI());
        previousSession = vlm::set_Session(session);
        spec.name = "land";
        spec.rows = 60;
        spec.cols = 50;
        spec.feature = 8.0;
        spec.output_base = dir.path() / "out" / "land";
        // Everything else reads the raster and batch paths from files, so an example that cannot
        // be made ends the test here.
        ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "in", spec, &files));
    }
    // Restores in the reverse order of SetUp: session first, then log.
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    // The example model turned into a model of the analysis type, saved as name.vmd.
    fs::path Model(const std::string& name, int32_t type, const std::function<void(vlm::IModel_CAT&)>& change) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        model->set_AnalysisType(type);
        // Switches on every option id from DO_XUPT_CELL_LEVEL_STATS through
        // DO_RWOV_LANDS_LEVEL_STATS inclusive, so all statistics levels are on for whichever
        // analysis type is chosen.
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        // Runs after the defaults above, so a test's own sizes, kernels and border values override
        // them.
        change(*model);
        // Each model is saved under its own name in the folder root, so models written earlier in
        // the same test are not overwritten.
        const fs::path path = dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    // With |batch| false the layers are those stored in the model file.
    RunOutput Run(const fs::path& model, bool batch = true) { return RunOn(model, batch ? files.batch : fs::path()); }

    // The layers of the batch file |batch| (none: those stored in the model file).
    RunOutput RunOn(const fs::path& model, const fs::path& batch) {
        // Both capture files are fixed names in the temporary folder, and each run writes over the
        // previous run's files.
        const fs::path out = dir.path() / "stdout.txt";
        const fs::path err = dir.path() / "stderr.txt";
        // The -b argument is given only for a non-empty batch path. Results always go to
        // dir/out/res, and stdin comes from /dev/null, so any prompt reads end-of-file instead of
        // waiting.
        const std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote(U8(model)) +
                                (!batch.empty() ? " -b " + Quote(U8(batch)) : std::string()) + " -o " +
                                Quote(U8(dir.path() / "out" / "res")) + " >" + Quote(U8(out)) + " 2>" + Quote(U8(err)) +
                                " </dev/null";
        RunOutput r;
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status; only a normal exit yields a code, anything else gives
        // -1.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream text(vlmtest::ReadFileBytes(out));
        for (std::string line; std::getline(text, line);) r.lines.push_back(line);
        r.err = vlmtest::ReadFileBytes(err);
        return r;
    }

    // Id rasters are expected beside the input raster, so expected names are built with this
    // helper.
    fs::path In(const std::string& name) const { return files.raster.parent_path() / name; }

    // The grid as a GeoTIFF of 30 m cells beside the example's raster, and a
    // batch file of it alone; answers the batch file.
    fs::path OneLayerBatch(const std::string& name, const std::vector<std::string>& rows) {
        // Writes the text grid as a GeoTIFF in the example raster's folder. A failed write is
        // recorded, but the batch file is still returned.
        EXPECT_TRUE(vlmgen::WriteGeoTiff(vlmgen::GridFromText(rows, 9999, 999, 30.0), U8(In(name + ".tif"))));
        const fs::path batch = dir.path() / (name + ".vbl");
        // A single-line batch file, so a run given it analyses this one layer only.
        vlmtest::WriteFileBytes(batch, Line(In(name + ".tif")) + "\n");
        return batch;
    }
    // The GeoTIFF batch-file line for a raster. It serves both as a batch-file line and as the
    // XUPT_GRID_INFO value, and error messages are expected to quote it verbatim.
    static std::string Line(const fs::path& raster) { return U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF"; }

    vlmtest::TempDir dir;
    vlmexample::ExampleSpec spec;
    vlmexample::ExampleFiles files;
    // session is the one created in SetUp; previousSession is the one it replaced.
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

// Uniform tiles of 10 cells on the 60 x 50 GeoTIFF: two runs write
// tiles00001.tif and tiles00002.tif beside it, each with the input's
// georeference and -1 declared as no data; a file already there is skipped
// and left as it was.
TEST_F(SamplingConsole, TileIdRastersOfAGeoTiffBatchLayerAreNewFilesWithItsGeoreference) {
    // With 30-unit cells, 300 gives 10-cell tiles: 60 / 10 = 6 by 50 / 10 = 5, so 30 tiles, as the
    // SUMMARY line expects. A border allowance of 99 lets every tile count as valid.
    const fs::path model = Model("tiles", vlm::atXUNI, [](vlm::IModel_CAT& m) {
        m.set_NumericInt(vlm::TILE_SIZE_XUNI, 300);
        m.set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
    });
    // Read once before the runs, because both rasters written are compared with it.
    const TiffFacts input = ReadTiff(files.raster);
    ASSERT_TRUE(input.opened);
    // Same model run twice: the first run finds no id raster and writes 00001, the second finds
    // 00001 and writes 00002.
    for (const char* name : {"tiles00001.tif", "tiles00002.tif"}) {
        SCOPED_TRACE(name);
        const RunOutput r = Run(model);
        ASSERT_EQ(r.code, 0) << r.Text();
        EXPECT_TRUE(r.HasLine("Tile ID file saved as: " + U8(In(name)))) << r.Text();
        EXPECT_TRUE(r.HasLine("SUMMARY: 30 total number of tiles, 30 valid tiles processed, and 0 skipped."))
            << r.Text();
        EXPECT_FALSE(r.HasLineContaining("No such file")) << r.Text();
        const TiffFacts grid = ReadTiff(In(name));
        ASSERT_TRUE(grid.opened);
        EXPECT_EQ(grid.transform, input.transform);
        EXPECT_TRUE(grid.has_nodata);
        EXPECT_EQ(grid.nodata, -1.0);
        // The top-left cell lies in the first tile, so its id must be 1.
        EXPECT_EQ(grid.first, 1);
    }
    // Kept to prove that a later run leaves an existing id raster byte for byte as it was.
    const std::string first = vlmtest::ReadFileBytes(In("tiles00001.tif"));
    // Only a side file bearing the 00003 name exists. The run must treat that name as taken, write
    // 00004, and create neither 00003 nor a change to the side file.
    vlmtest::WriteFileBytes(In("tiles00003.tif.aux.xml"), "side file");
    const RunOutput r = Run(model);
    ASSERT_EQ(r.code, 0) << r.Text();
    EXPECT_TRUE(r.HasLine("Tile ID file saved as: " + U8(In("tiles00004.tif")))) << r.Text();
    EXPECT_EQ(vlmtest::ReadFileBytes(In("tiles00001.tif")), first);
    EXPECT_EQ(vlmtest::ReadFileBytes(In("tiles00003.tif.aux.xml")), "side file");
    EXPECT_FALSE(fs::exists(In("tiles00003.tif")));
}

// The id rasters of a layer stored in the model file: the log line names the
// file as written, extension included; no hidden file is left beside it.
TEST_F(SamplingConsole, IdRastersOfAModelFileLayerAreNamedWithTheirExtension) {
    const fs::path tiles = Model("stored_tiles", vlm::atXUNI, [](vlm::IModel_CAT& m) {
        m.set_NumericInt(vlm::TILE_SIZE_XUNI, 300);
        m.set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
    });
    const fs::path random = Model("stored_random", vlm::atRWOV, [](vlm::IModel_CAT& m) {
        m.set_NumericInt(vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare);
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 300);
        m.set_Numeric(vlm::SAMPLE_COUNT_RWOV, 4);
        m.set_Numeric(vlm::BORDER_PERCENT_RWOV, 99.0);
    });
    // Each pair is a model and the log line it must print; both names carry the .tif extension.
    for (const auto& [model, line] : {std::pair{tiles, "Tile ID file saved as: " + U8(In("tiles00001.tif"))},
                                      std::pair{random, "Sample ID file saved as: " + U8(In("points00001.tif"))}}) {
        SCOPED_TRACE(line);
        // With batch false no -b is given, so the layer stored in the model file is used.
        const RunOutput r = Run(model, false);
        ASSERT_EQ(r.code, 0) << r.Text();
        EXPECT_TRUE(r.HasLine(line)) << r.Text();
    }
    EXPECT_TRUE(ReadTiff(In("tiles00001.tif")).opened);
    EXPECT_TRUE(ReadTiff(In("points00001.tif")).opened);
    // rfind(".~", 0) == 0 means the name starts with ".~". No such hidden working file may stay
    // beside the raster.
    for (auto& e : fs::directory_iterator(files.raster.parent_path()))
        EXPECT_NE(U8(e.path().filename()).rfind(".~", 0), 0u) << U8(e.path());
}

// User points of which none lies on the landscape give none of the samples
// asked for: the run is refused before it starts, with exit code 5.
TEST_F(SamplingConsole, UserPointsAllOffTheLandscapeFailTheRun) {
    // Entries read as [id : row : col] on the 60 x 50 landscape. Point 1 has negative coordinates,
    // point 2's row 1000 exceeds 60 and point 3's column 900 exceeds 50, so no point lies on the
    // landscape.
    vlmtest::WriteFileBytes(dir.path() / "off.vpl", "VPL_TABLE\n[1 : -5 : -5] [2 : 1000 : 3] [3 : 2 : 900]\n");
    const fs::path model = Model("off", vlm::atPUPP, [&](vlm::IModel_CAT& m) {
        m.set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 90);
        // With the grid option off, points come from the table at PUPP_TABLE_PATH.
        m.set_Option(vlm::PUPP_USE_GRID, false);
        m.set_String(vlm::PUPP_TABLE_PATH, vlm::FromPath(dir.path() / "off.vpl"));
    });
    const RunOutput r = Run(model);
    // Exit code 5 is what every run refused by the configuration check ends with in this file.
    EXPECT_EQ(r.code, 5) << r.Text();
    EXPECT_TRUE(r.HasLine("The input data provided does not contain any valid points. Please review and try again: " +
                          U8(dir.path() / "off.vpl")))
        << r.Text();
    EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << r.Text();
    // No "Analyzing file:" line shows that no layer was started.
    EXPECT_FALSE(r.HasLineContaining("Analyzing file:")) << r.Text();
}

// Random windows without overlap and their sample id raster.
TEST_F(SamplingConsole, SampleIdRasterOfRandomWindowsIsANewGeoTiff) {
    // A file of someone else's already holds the first id raster name, so the run must take 00002
    // and leave this file untouched.
    vlmtest::WriteFileBytes(In("points00001.tif"), "not mine");
    const fs::path model = Model("random", vlm::atRNOV, [](vlm::IModel_CAT& m) {
        m.set_NumericInt(vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle);
        // A radius of 60 over 30-unit cells is 2 cells, a circle inside a 5 by 5 window on the 60
        // x 50 landscape.
        m.set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RNOV, 60);
        m.set_Numeric(vlm::SAMPLE_COUNT_RNOV, 5);
        m.set_Numeric(vlm::BORDER_PERCENT_RNOV, 99.0);
    });
    const RunOutput r = Run(model);
    ASSERT_EQ(r.code, 0) << r.Text();
    // All 5 samples asked for are analysed.
    EXPECT_TRUE(r.HasLine("5 points analyzed.")) << r.Text();
    EXPECT_TRUE(r.HasLine("Sample ID file saved as: " + U8(In("points00002.tif")))) << r.Text();
    EXPECT_EQ(vlmtest::ReadFileBytes(In("points00001.tif")), "not mine");
    const TiffFacts grid = ReadTiff(In("points00002.tif"));
    ASSERT_TRUE(grid.opened);
    EXPECT_EQ(grid.transform, ReadTiff(files.raster).transform);
    EXPECT_EQ(grid.nodata, -1.0);
}

// A layer the run cannot sample is refused before the run: exit code 5, the
// reason, no layer analysed and no id raster.
TEST_F(SamplingConsole, LayersThatCannotBeSampledFailTheRun) {
    // A 3 x 4 grid, used as a user tile layer that cannot match the 60 x 50 landscape.
    const vlmgen::Grid small = vlmgen::GridFromText({"1122", "1122", "3344"}, 9999, 999, 30.0);
    ASSERT_TRUE(vlmgen::WriteGeoTiff(small, U8(In("small.tif"))));
    struct Case {
        const char* name;
        int32_t type;
        std::function<void(vlm::IModel_CAT&)> change;
        std::string line;
    };
    // Identical to Line(In("small.tif")); it is both the XUPT_GRID_INFO value and part of the
    // expected message.
    const std::string tiles_line = U8(In("small.tif")) + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
    const std::vector<Case> cases = {
        {"tile larger than the landscape", vlm::atXUNI,
         [](vlm::IModel_CAT& m) { m.set_NumericInt(vlm::TILE_SIZE_XUNI, 1800); },
         "The landscape (60 rows, 50 columns) is smaller than one tile of 60 by 60 cells: nothing can be sampled: " +
             U8(files.raster)},
        {"window larger than the landscape", vlm::atRWOV,
         [](vlm::IModel_CAT& m) {
             m.set_NumericInt(vlm::KERNEL_SHAPE_RWOV, vlm::ksCircle);
             m.set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RWOV, 1000);  // r = 33: 67 cells
             m.set_Numeric(vlm::SAMPLE_COUNT_RWOV, 3);
         },
         "The landscape (60 rows, 50 columns) is smaller than one sample window of 67 by 67 cells: nothing can be "
         "sampled: " + U8(files.raster)},
        {"tile raster of another size", vlm::atXUPT,
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(tiles_line)); },
         "The user tile layer (3 rows, 4 columns) does not match the landscape (60 rows, 50 columns): " + tiles_line},
    };
    // Each case gets its own model file, named after the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput r = Run(Model(c.name, c.type, c.change));
        EXPECT_EQ(r.code, 5) << r.Text();
        EXPECT_TRUE(r.HasLine(c.line)) << r.Text();
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << r.Text();
        EXPECT_FALSE(r.HasLineContaining("Analyzing file:")) << r.Text();
        EXPECT_FALSE(r.HasLineContaining("SUMMARY")) << r.Text();
    }
    // None of the refused runs may have written an id raster.
    EXPECT_FALSE(fs::exists(In("tiles00001.tif")));
    EXPECT_FALSE(fs::exists(In("points00001.tif")));
}

// A layer of which no sample gives a result has not been analysed: the run
// says why, fails the layer and ends with 5, as for user points that all lie
// off the landscape.
TEST_F(SamplingConsole, LayersWithoutASingleAnalysedSampleFailTheRun) {
    // Every 2 x 2 tile and every 3 x 3 window holds a no-data cell.
    const fs::path holes = OneLayerBatch("holes", {"1#1#1#", "111111", "1#1#1#", "111111", "1#1#1#", "111111"});
    // Both points are centres of 3 x 3 windows (90 / 30) on the holes grid: the window at (1, 1)
    // takes in the '#' at row 0, column 1, and the one at (3, 3) the '#' at row 2, column 3.
    const fs::path points = dir.path() / "holes.vpl";
    vlmtest::WriteFileBytes(points, "VPL_TABLE\n[1 : 1 : 1] [2 : 3 : 3]\n");
    // Tile 3 lies on background only, tile 4 on no-data only; '#' is no tile.
    const fs::path land = OneLayerBatch("land", {"11..", "11..", "####"});
    // Tile 3 covers the two '.' columns of the land grid's top rows, and tile 4 covers its bottom
    // row of '#'.
    ASSERT_TRUE(vlmgen::WriteGeoTiff(vlmgen::GridFromText({"##33", "##33", "4444"}, 9999, 999, 30.0),
                                     U8(In("user_tiles.tif"))));
    // Every cell is '#', so this layer defines no tile at all.
    ASSERT_TRUE(vlmgen::WriteGeoTiff(vlmgen::GridFromText({"####", "####", "####"}, 9999, 999, 30.0),
                                     U8(In("no_tile.tif"))));
    struct Case {
        const char* name;
        int32_t type;
        std::function<void(vlm::IModel_CAT&)> change;
        fs::path batch;
        std::string line;
        bool before_run = false;  // refused by the check, no layer analysed
    };
    const std::vector<Case> cases = {
        {"uniform tiles each holding no-data", vlm::atXUNI,
         [](vlm::IModel_CAT& m) {
             // 60 / 30 gives 2-cell tiles, so the 6 x 6 holes grid makes 3 x 3 = 9 tiles. Each 2 x
             // 2 tile holds a '#', and a 0% allowance rejects them all.
             m.set_NumericInt(vlm::TILE_SIZE_XUNI, 60);
             m.set_Numeric(vlm::BORDER_PERCENT_XUNI, 0.0);
         },
         holes,
         "None of the 9 tiles was analysed: every tile holds more border or no-data cells than the border "
         "allowance of 0% or no landscape."},
        {"random windows each holding no-data", vlm::atRWOV,
         [](vlm::IModel_CAT& m) {
             m.set_NumericInt(vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare);
             m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 90);
             // Two windows are asked for. At 0% none can be accepted, since every 3 x 3 window
             // holds a '#'.
             m.set_Numeric(vlm::SAMPLE_COUNT_RWOV, 2);
             m.set_Numeric(vlm::BORDER_PERCENT_RWOV, 0.0);
         },
         holes,
         "None of the sample windows drawn was analysed: no window within the border allowance of 0% holds a "
         "landscape."},
        {"user points whose windows each hold no-data", vlm::atPUPP,
         [&](vlm::IModel_CAT& m) {
             m.set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
             m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 90);
             m.set_Numeric(vlm::BORDER_PERCENT_PUPP, 0.0);
             m.set_Option(vlm::PUPP_USE_GRID, false);
             m.set_String(vlm::PUPP_TABLE_PATH, vlm::FromPath(points));
         },
         holes,
         "None of the 2 sample windows was analysed: no window within the border allowance of 0% holds a "
         "landscape."},
        {"user tiles on background and no-data only", vlm::atXUPT,
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(Line(In("user_tiles.tif")))); },
         land, "2 user provided tiles did not contain an identifiable landwscape and were skipped"},
        {"user tile layer without a tile", vlm::atXUPT,
         [&](vlm::IModel_CAT& m) { m.set_String(vlm::XUPT_GRID_INFO, vlm::FromUtf8(Line(In("no_tile.tif")))); },
         land, "The user tile layer holds no tile: " + Line(In("no_tile.tif")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case names its own batch file instead of the fixture's default.
        const RunOutput r = RunOn(Model(c.name, c.type, c.change), c.batch);
        EXPECT_EQ(r.code, 5) << r.Text();
        EXPECT_TRUE(r.HasLine(c.line)) << r.Text();
        // Runs that pass the check print "Model consistency check: OK" and then fail per layer;
        // runs refused by the check print neither line.
        EXPECT_EQ(r.HasLineContaining("Analysis failed for file: "), !c.before_run) << r.Text();
        EXPECT_EQ(r.HasLineContaining("Model consistency check: OK"), !c.before_run) << r.Text();
        ASSERT_FALSE(r.lines.empty());
        // The last output line tells the two kinds of failure apart.
        EXPECT_EQ(r.lines.back(), c.before_run ? "Model cannot run in current configuration."
                                               : "Run ended with errors, please review the log messages above.")
            << r.Text();
        // Both kinds end without saving results.
        EXPECT_FALSE(r.HasLineContaining("Results saved")) << r.Text();
    }
}

// A border allowance is a share of a window's cells: one outside 0 to 100
// percent is refused before the run, with the range, for every type that
// reads one; the edges of the range run.
TEST_F(SamplingConsole, BorderPercentsOutsideTheirRangeAreRefusedBeforeTheRun) {
    struct Case {
        int32_t type;
        int32_t id;
        double value;
        std::string line;  // empty: accepted
    };
    // Out-of-range values lie just beyond or far past either end, some fractional, and the message
    // prints each value as given (-50, 100.5). The last two cases show that 100 and 0 themselves
    // are accepted.
    const std::vector<Case> cases = {
        {vlm::atXUNI, vlm::BORDER_PERCENT_XUNI, -50.0,
         "The border percentage of the uniform tiles must lie between 0 and 100, not -50."},
        {vlm::atXMWA, vlm::BORDER_PERCENT_XMWA, 100.5,
         "The border percentage of the moving window must lie between 0 and 100, not 100.5."},
        {vlm::atPUPP, vlm::BORDER_PERCENT_PUPP, 250.0,
         "The border percentage of the user provided points must lie between 0 and 100, not 250."},
        {vlm::atRWOV, vlm::BORDER_PERCENT_RWOV, -0.25,
         "The border percentage of the random points with overlap must lie between 0 and 100, not -0.25."},
        {vlm::atRNOV, vlm::BORDER_PERCENT_RNOV, 100.01,
         "The border percentage of the random points without overlap must lie between 0 and 100, not 100.01."},
        {vlm::atXUNI, vlm::BORDER_PERCENT_XUNI, 100.0, ""},
        {vlm::atRNOV, vlm::BORDER_PERCENT_RNOV, 0.0, ""},
    };
    // Gives every case's model a distinct file name.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.empty() ? "accepted " + std::to_string(c.value) : c.line);
        // The tile size, square side and sample count are set in every case, so the accepted
        // uniform-tile and random-without-overlap cases have sizes that fit the landscape. The
        // border value under test is set last.
        const fs::path model = Model("border" + std::to_string(++n), c.type, [&](vlm::IModel_CAT& m) {
            m.set_NumericInt(vlm::TILE_SIZE_XUNI, 300);
            m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RNOV, 300);
            m.set_Numeric(vlm::SAMPLE_COUNT_RNOV, 3);
            m.set_Numeric(c.id, c.value);
        });
        const RunOutput r = Run(model);
        if (c.line.empty()) {
            EXPECT_EQ(r.code, 0) << r.Text();
            // An accepted run prints nothing that names a border option id.
            EXPECT_FALSE(r.HasLineContaining("BORDER_PERCENT")) << r.Text();
            continue;
        }
        EXPECT_EQ(r.code, 5) << r.Text();
        EXPECT_TRUE(r.HasLine(c.line)) << r.Text();
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << r.Text();
        // No layer is started when the value is refused.
        EXPECT_FALSE(r.HasLineContaining("Analyzing file")) << r.Text();
    }
}

}  // namespace
