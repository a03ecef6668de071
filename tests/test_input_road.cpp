// The road of an input file, through the built vlm_cmd: a layer or a table is
// reached by the rule of the saves (another user's link in a shared folder
// leads nowhere, the user's own links still do), only a regular file is read,
// without waiting, and the run reads the very file its consistency check saw;
// what GDAL reads beside a map is judged, found and held to the check alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "console/console_log.h"
#include "example_model.h"
#include "support/paused_run.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

const fs::path& Scratch() {
    static vlmtest::TempDir scratch;
    return scratch.path();
}

vlmtest::ProgramRun Launch(const std::string& program, const std::vector<std::string>& args) {
    return vlmtest::RunProgram(program, args, Scratch());
}

bool ForeignUserReady() { return Launch(FOREIGN_USER_PATH, {"check"}).code == 0; }

void AsForeignUser(const std::vector<std::string>& args) {
    const vlmtest::ProgramRun ran = Launch(FOREIGN_USER_PATH, args);
    ASSERT_EQ(ran.code, 0) << ran.out;
}

void Folder(const fs::path& at, fs::perms mode) {
    fs::create_directories(at);
    fs::permissions(at, mode);
}

// A GeoTIFF of |rows| x |cols| cells of classes 1 to 3 in stripes, of 30 m
// (or stating no cells at all).
void WriteGrid(const fs::path& path, int rows, int cols, bool georeferenced = true) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), cols, rows, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    if (georeferenced) GDALSetGeoTransform(ds, gt);
    std::vector<int32_t> cells(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) cells[static_cast<size_t>(r) * cols + c] = 1 + (r / 7 + c / 9) % 3;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, cols, rows, cells.data(), cols, rows,
                           GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
}

// The user's files: private ones in a mode-700 folder ("mine": a mode-600
// raster and class descriptors of private names), and the model's inputs in
// a folder every user may write ("shared"), the model itself apart.
class InputRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ForeignUserReady())
            GTEST_SKIP() << "no other user to act as (the tests must run as root, with a user \"nobody\")";
        m_PreviousLog = vlm::set_Log(nullptr);
        m_Session = vlm::create_Session(vlm::MakeConsoleUI());
        m_PreviousSession = vlm::set_Session(m_Session);
        m_Mine = m_Dir / "mine";
        m_Shared = m_Dir / "shared";
        Folder(m_Mine, fs::perms::owner_all);
        Folder(m_Shared, fs::perms::all);
        fs::create_directories(m_Dir / "res");
        WriteGrid(m_Mine / "secret.tif", 40, 50);
        fs::permissions(m_Mine / "secret.tif", fs::perms::owner_read | fs::perms::owner_write);
        vlmtest::WriteFileBytes(m_Mine / "secret.vds",
                                "ID, Name, Enabled, IsBackground\n1, hiddenorchard, true, false\n2, hiddenmarsh, "
                                "true, false\n3, hiddenquarry, true, false\n");
        fs::permissions(m_Mine / "secret.vds", fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        if (m_Session) vlm::set_Session(m_PreviousSession);
        if (m_Session) vlm::set_Log(m_PreviousLog);
    }

    // A whole-landscape model of the GeoTIFF |layers|, with the class
    // descriptors at |descriptors|, patch-id rasters on; saved beside the folders.
    fs::path SaveModel(const std::vector<fs::path>& layers, const fs::path& descriptors) {
        vlmexample::ExampleSpec spec;
        spec.name = "base";
        spec.rows = 40;
        spec.cols = 50;
        spec.output_base = m_Dir / "res" / "out";
        vlmexample::ExampleFiles files;
        EXPECT_TRUE(vlmexample::MakeExample(m_Dir / "base", spec, &files));
        // Contrasts by class value: they hold whatever names the descriptors give.
        vlmtest::WriteFileBytes(files.contrast, "VTB_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3)\n0, 0.5, 1\n0.5, 0, "
                                                "0.5\n1, 0.5, 0\n");
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        if (!model) return fs::path();
        auto batch = model->get_InputBatch();
        while (batch->get_IdxEnd() > batch->get_IdxBegin()) batch->Remove(batch->get_IdxBegin());
        for (const fs::path& layer : layers) {
            const std::wstring line = vlm::FromPath(layer) + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
            auto record = m_Session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
            EXPECT_TRUE(record) << U8(layer);
            if (record) batch->Add(record);
        }
        model->set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromPath(descriptors));
        model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        const fs::path path = m_Dir / "model.vmd";
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    std::vector<std::string> Args(const fs::path& model) const {
        return {"-m", U8(model), "-o", U8(m_Dir / "res" / "out")};
    }

    bool ResultsHold(const std::string& text) const {
        for (const auto& e : fs::directory_iterator(m_Dir / "res"))
            if (vlmtest::ReadFileBytes(e.path()).find(text) != std::string::npos) return true;
        return false;
    }

    vlmtest::TempDir m_Dir;
    fs::path m_Mine, m_Shared;
    std::shared_ptr<vlm::ISession> m_Session, m_PreviousSession;
    std::shared_ptr<vlm::ILog> m_PreviousLog;
};

// Another user's link at an input's name in the shared folder leads to the
// user's private file: the run refuses it, naming the link, and nothing made
// from the private file (a patch-id raster, class names) reaches the shared
// folder or the results.
TEST_F(InputRoadTest, AnotherUsersLinkAtALayerOrATableIsRefused) {
    WriteGrid(m_Shared / "map.tif", 40, 50);
    WriteGrid(m_Shared / "own.tif", 40, 50);
    vlmtest::WriteFileBytes(m_Shared / "map.vds",
                            "ID, Name, Enabled, IsBackground\n1, a, true, false\n2, b, true, false\n3, c, true, "
                            "false\n");
    struct Case {
        const char* what;
        const char* planted;  // the input the other user replaces by a link
        const char* target;   // the user's private file it leads to
    };
    const Case cases[] = {
        {"layer", "map.tif", "secret.tif"},
        {"class descriptor table", "map.vds", "secret.vds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path layer = m_Shared / "map.tif";
        const fs::path model = SaveModel({layer}, m_Shared / "map.vds");
        const fs::path planted = m_Shared / c.planted;
        const fs::path kept = m_Dir / (std::string("kept.") + c.planted);
        fs::rename(planted, kept);
        AsForeignUser({"link", U8(m_Mine / c.target), U8(planted)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, Args(model));
        EXPECT_NE(run.code, 0) << run.out;
        EXPECT_TRUE(run.Has("'" + U8(planted) + "' is a link that belongs to another user (nobody)")) << run.out;
        EXPECT_FALSE(fs::exists(m_Shared / "map_id8.tif")) << run.out;
        EXPECT_FALSE(ResultsHold("hidden")) << run.out;
        fs::remove(planted);
        fs::rename(kept, planted);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// The user's own links, in the user's own folders, lead where they lead.
TEST_F(InputRoadTest, TheUsersOwnLinksInOwnFoldersStillLoad) {
    const fs::path maps = m_Dir / "maps";
    const fs::path links = m_Dir / "links";
    Folder(maps, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                     fs::perms::others_exec);
    Folder(links, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
    WriteGrid(maps / "map.tif", 40, 50);
    vlmtest::WriteFileBytes(maps / "map.vds",
                            "ID, Name, Enabled, IsBackground\n1, forest, true, false\n2, grassland, true, false\n3, "
                            "cropland, true, false\n");
    fs::create_symlink(maps / "map.tif", links / "map.tif");
    fs::create_symlink("../maps/map.vds", links / "map.vds");
    const fs::path model = SaveModel({links / "map.tif"}, links / "map.vds");
    const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, Args(model));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(ResultsHold("cropland")) << run.out;
}

// The second map of a batch is replaced while the run stands at its second
// look at the map's name (the check passed, "Analyzing file" said): by a
// named pipe, which is refused unread without waiting for a writer, or by a
// larger map, which is refused naming the file instead of being read as its
// top-left corner. The look is found by stopping runs at the looks in turn.
TEST_F(InputRoadTest, AMapReplacedAfterTheCheckIsRefused) {
    struct Case {
        const char* what;
        bool pipe;
        const char* said;
    };
    const Case cases[] = {
        {"named pipe", true, "it is a named pipe, not a regular file"},
        {"larger map", false, "not the file the model was checked with"},
    };
    int runs = 0;  // each stopped run has a scratch folder of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path first = m_Dir / "in" / "first.tif";
        const fs::path second = m_Dir / "in" / "second.tif";
        fs::create_directories(first.parent_path());
        WriteGrid(first, 40, 50);
        WriteGrid(second, 40, 50);
        const fs::path model = SaveModel({first, second}, m_Dir / "base" / "base.vds");
        // A hang is ended after a while, and counts as a failure.
        std::vector<std::string> args = {"-k", "5", "120", VLM_CMD_PATH};
        for (const std::string& a : Args(model)) args.push_back(a);
        const std::string analysing = "Analyzing file: " + U8(second);
        const auto stop = [&](int skip) {
            const fs::path scratch = m_Dir / ("pause " + std::to_string(++runs));
            return std::make_unique<vlmtest::PausedRun>(PAUSE_AT_CALL_PATH, "/usr/bin/timeout", args, scratch,
                                                        vlmtest::PauseStop{"stat,openat", "second.tif", "after", skip});
        };
        // Whether the run stopped at look |skip| stands past "Analyzing file"
        // (or ended before it): the looks of the check come first.
        const auto past = [&](int skip) {
            const fs::path scratch = m_Dir / ("pause " + std::to_string(runs + 1));
            const auto run = stop(skip);
            return !run->Reached() ||
                   vlmtest::ReadFileBytes(scratch / "stdout.txt").find(analysing) != std::string::npos;
        };
        int lo = 0, hi = 1024;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (past(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        // The run's second look at the name.
        const auto run = stop(lo + 1);
        ASSERT_TRUE(run->Reached());
        fs::remove(second);
        if (c.pipe)
            ASSERT_EQ(::mkfifo(second.c_str(), 0644), 0);
        else
            WriteGrid(second, 60, 70);
        const vlmtest::ProgramRun ran = run->Finish();
        EXPECT_EQ(ran.code, 5) << ran.out;
        EXPECT_TRUE(ran.Has("The file \"" + U8(second) + "\" was not read: ")) << ran.out;
        EXPECT_TRUE(ran.Has(c.said)) << ran.out;
        EXPECT_TRUE(ran.Has("Analysis failed for file: " + U8(second))) << ran.out;
        fs::remove_all(m_Dir / "in");
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// A layer's name longer than any the system takes is said to be too long,
// not missing.
TEST_F(InputRoadTest, ALayerNameOverTheSystemsBoundIsTooLong) {
    WriteGrid(m_Shared / "map.tif", 40, 50);
    const fs::path model = SaveModel({m_Shared / "map.tif"}, m_Dir / "base" / "base.vds");
    std::string name = U8(m_Shared);
    while (name.size() <= 4100) name += "/./";
    name += "map.tif";
    const fs::path batch = m_Dir / "long.vbl";
    vlmtest::WriteFileBytes(batch, name + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, {"-m", U8(model), "-b", U8(batch), "-o",
                                                          U8(m_Dir / "res" / "out")});
    EXPECT_NE(run.code, 0) << run.out;
    EXPECT_TRUE(run.Has("File name too long")) << run.out;
    EXPECT_FALSE(run.Has("File does not exist")) << run.out;
}

}  // namespace

// A header beside a grid may be the user's own link to a header kept
// elsewhere: the grid is read as that header states it, or refused by it,
// as when the header stands there itself.
TEST_F(InputRoadTest, AHeaderThatIsTheUsersOwnLinkIsRead) {
    const fs::path maps = m_Dir / "hmaps";
    const fs::path headers = m_Dir / "headers";
    const fs::perms shared_read = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
    Folder(maps, shared_read);
    Folder(headers, shared_read);
    // 40 x 50 cells of 16 bits, least significant byte first, classes 1 to 3 in stripes.
    std::string cells;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 50; ++c) cells += std::string{static_cast<char>(1 + (r / 7 + c / 9) % 3), '\0'};
    vlmtest::WriteFileBytes(maps / "grid.bil", cells);
    vlmtest::WriteFileBytes(headers / "grid.hdr",
                            "BYTEORDER I\nLAYOUT BIL\nNROWS 40\nNCOLS 50\nNBANDS 1\nNBITS 16\nPIXELTYPE "
                            "SIGNEDINT\nULXMAP 500015\nULYMAP 3999985\nXDIM 30\nYDIM 30\n");
    fs::create_symlink("../headers/grid.hdr", maps / "grid.hdr");
    vlmtest::WriteFileBytes(maps / "map.vds",
                            "ID, Name, Enabled, IsBackground\n1, forest, true, false\n2, grassland, true, false\n3, "
                            "cropland, true, false\n");
    WriteGrid(maps / "map.tif", 40, 50);
    const fs::path model = SaveModel({maps / "map.tif"}, maps / "map.vds");
    struct Case {
        const char* line;  // the batch line after the grid's name
        int code;
        const char* said;
    };
    const Case cases[] = {
        {", x, 999, x, x, 1, x, IDF_EHDR", 0, "Results saved"},
        {", 30, 999, 40, 50, 1, 0, IDF_16BIT", 0, "Results saved"},
        {", 30, 999, 40, 50, 1, 0, IDF_8BIT", 5, "states the cell type Int16, of 2 bytes a cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path batch = m_Dir / "grid.vbl";
        vlmtest::WriteFileBytes(batch, U8(maps / "grid.bil") + c.line + "\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_TRUE(run.Has(c.said)) << run.out;
        EXPECT_EQ(ResultsHold("cropland"), c.code == 0) << run.out;
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// A header that stands beside a raw grid but cannot be read (another user's
// link to the user's private header, a named pipe) refuses the grid, which
// is never read as headerless in its place; nothing waits for the pipe.
TEST_F(InputRoadTest, AHeaderBesideARawGridThatCannotBeReadRefusesIt) {
    vlmtest::WriteFileBytes(m_Shared / "grid.bil", std::string(40 * 50 * 2, '\1'));
    vlmtest::WriteFileBytes(m_Mine / "grid.hdr", "NROWS 40\nNCOLS 100\nNBITS 8\n");
    vlmtest::WriteFileBytes(m_Shared / "map.vds",
                            "ID, Name, Enabled, IsBackground\n1, a, true, false\n2, b, true, false\n3, c, true, "
                            "false\n");
    WriteGrid(m_Shared / "map.tif", 40, 50);
    const fs::path model = SaveModel({m_Shared / "map.tif"}, m_Shared / "map.vds");
    struct Case {
        const char* what;
        fs::path header;
        std::function<void(const fs::path&)> plant;
        const char* why;
    };
    const auto foreign_link = [&](const fs::path& at) { AsForeignUser({"link", U8(m_Mine / "grid.hdr"), U8(at)}); };
    const Case cases[] = {
        {"another user's link", m_Shared / "grid.hdr", foreign_link, "is a link that belongs to another user (nobody)"},
        {"another user's link in capitals", m_Shared / "grid.bil.HDR", foreign_link,
         "is a link that belongs to another user (nobody)"},
        {"named pipe", m_Shared / "grid.hdr", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         "it is a named pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path& header = c.header;
        c.plant(header);
        const fs::path batch = m_Dir / "grid.vbl";
        vlmtest::WriteFileBytes(batch, U8(m_Shared / "grid.bil") + ", 30, 999, 40, 50, 1, 0, IDF_16BIT\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, 5) << run.out;
        EXPECT_TRUE(run.Has("The header " + U8(header) + " beside the file " + U8(m_Shared / "grid.bil") +
                            " was not read: "))
            << run.out;
        EXPECT_TRUE(run.Has(c.why)) << run.out;
        EXPECT_FALSE(run.Has("Results saved")) << run.out;
        fs::remove(header);
    }
}

namespace {

// 40 x 50 cells of 16 bits, least significant byte first, classes 1 to 3 in
// stripes, and the EHdr header that states them.
void WriteBil(const fs::path& grid, const fs::path& header, const char* order = "I") {
    std::string cells;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 50; ++c) cells += std::string{static_cast<char>(1 + (r / 7 + c / 9) % 3), '\0'};
    vlmtest::WriteFileBytes(grid, cells);
    vlmtest::WriteFileBytes(header, std::string("BYTEORDER ") + order +
                                        "\nLAYOUT BIL\nNROWS 40\nNCOLS 50\nNBANDS 1\nNBITS 16\nPIXELTYPE "
                                        "SIGNEDINT\nULXMAP 500015\nULYMAP 3999985\nXDIM 30\nYDIM 30\n");
}

// The EHdr header WriteBil wrote, stating cells of 60 m instead of 30.
void SixtyMetreHeader(const fs::path& header) {
    std::string text = vlmtest::ReadFileBytes(header);
    for (const char* dim : {"XDIM 30", "YDIM 30"}) text.replace(text.find(dim), 7, std::string(dim, 5) + "60");
    vlmtest::WriteFileBytes(header, text);
}

// An Imagine map of the same 40 x 50 cells whose cells lie in its spill
// file beside it ("<stem>.ige"), as large Imagine maps keep them.
void WriteSpilled(const fs::path& img) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("HFA");
    ASSERT_NE(driver, nullptr);
    const char* const options[] = {"USE_SPILL=YES", nullptr};
    GDALDatasetH ds = GDALCreate(driver, img.c_str(), 50, 40, 1, GDT_Int16, const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    std::vector<int16_t> cells(40 * 50);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 50; ++c) cells[static_cast<size_t>(r) * 50 + c] = static_cast<int16_t>(1 + (r / 7 + c / 9) % 3);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 50, 40, cells.data(), 50, 40, GDT_Int16, 0, 0),
              CE_None);
    GDALClose(ds);
    fs::path spill = img;
    ASSERT_TRUE(fs::is_regular_file(spill.replace_extension(".ige"))) << spill;
}

// A PCRaster copy of |tif| in a UTM zone, its coordinate system in the
// "<map>.aux.xml" GDAL writes beside it.
void WritePCRasterCopy(const fs::path& tif, const fs::path& map) {
    const char* const argv[] = {"-of", "PCRaster", "-mo", "PCRASTER_VALUESCALE=VS_NOMINAL", "-a_srs", "EPSG:32633",
                                nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
    ASSERT_NE(options, nullptr);
    GDALDatasetH src = GDALOpen(tif.c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr);
    GDALDatasetH out = GDALTranslate(map.c_str(), src, options, nullptr);
    GDALTranslateOptionsFree(options);
    GDALClose(src);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    ASSERT_TRUE(fs::exists(map.string() + ".aux.xml"));
}

// Gives |path| to the other user, as if he had made it.
void GiveAway(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path; }

}  // namespace

// A side file GDAL reads with a map (its metadata, its header) that another
// user has put beside the user's map in a sticky folder, where he cannot
// replace the map itself, refuses the map before the run, naming the side
// file and its owner; the same file of the user's own is read as before.
TEST_F(InputRoadTest, AnotherUsersSideFileRefusesTheMapBeforeTheRun) {
    const fs::path sticky = m_Dir / "sticky";
    Folder(sticky, fs::perms::all | fs::perms::sticky_bit);
    WriteGrid(sticky / "land.tif", 40, 50);
    WriteBil(sticky / "g.bil", sticky / "g.hdr");
    WriteSpilled(sticky / "e.img");
    WritePCRasterCopy(sticky / "land.tif", sticky / "p.map");
    const fs::path model = SaveModel({sticky / "land.tif"}, m_Dir / "base" / "base.vds");
    struct Case {
        const char* what;
        const char* layer;  // the batch line
        const char* side;
        const char* text;
        bool own_runs;  // the user's own side file of this text runs
    };
    const Case cases[] = {
        {"60 m cells", "land.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", "land.tif.aux.xml",
         "<PAMDataset><GeoTransform>500000, 60, 0, 4000000, 0, -60</GeoTransform></PAMDataset>\n", true},
        {"no-data 1", "land.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", "land.tif.aux.xml",
         "<PAMDataset><PAMRasterBand band=\"1\"><NoDataValue>1</NoDataValue></PAMRasterBand></PAMDataset>\n",
         false},
        {"EHdr header", "g.bil, x, 999, x, x, 1, x, IDF_EHDR", "g.hdr", nullptr, true},
        {"Imagine spill file", "e.img, x, 999, x, x, 1, x, IDF_EIMG", "e.ige", nullptr, true},
        {"PCRaster coordinate system", "p.map, x, 999, x, x, 1, x, IDF_PCRaster", "p.map.aux.xml", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path side = sticky / c.side;
        if (c.text) vlmtest::WriteFileBytes(side, c.text);
        const fs::path batch = m_Dir / "side.vbl";
        vlmtest::WriteFileBytes(batch, U8(sticky) + "/" + c.layer + "\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        GiveAway(side);
        vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, 5) << run.out;
        // A header is named as the header the type reads, other side files as files GDAL reads.
        EXPECT_TRUE(run.Has(U8(side)) && run.Has("belongs to another user (nobody), in the sticky folder")) << run.out;
        EXPECT_FALSE(run.Has("check: OK")) << run.out;
        EXPECT_FALSE(run.Has("Results saved")) << run.out;
        ASSERT_EQ(::lchown(side.c_str(), 0, 0), 0);
        if (c.own_runs) {
            run = Launch(VLM_CMD_PATH, args);
            EXPECT_EQ(run.code, 0) << run.out;
        }
        if (c.text) fs::remove(side);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// GDAL looks for overviews of a map where a side file names them (an
// OVERVIEW_FILE entry of its metadata, an overview file that is a virtual
// raster naming another file): nothing of that is ever opened, on any route,
// so a named pipe named there hangs nothing; another user's metadata file
// refuses the map.
TEST_F(InputRoadTest, NoFileIsOpenedBecauseASideFileNamesIt) {
    const fs::path sticky = m_Dir / "sticky";
    Folder(sticky, fs::perms::all | fs::perms::sticky_bit);
    WriteBil(sticky / "g.bil", sticky / "g.hdr");
    const fs::path pipe = m_Dir / "vlmsidepipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const std::string aux = "<PAMDataset><Metadata domain=\"OVERVIEWS\"><MDI key=\"OVERVIEW_FILE\">" + U8(pipe) +
                            "</MDI></Metadata></PAMDataset>\n";
    const std::string ovr = "<VRTDataset rasterXSize=\"25\" rasterYSize=\"20\"><VRTRasterBand dataType=\"Int16\" "
                            "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"0\">" +
                            U8(pipe) + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
                                       "</VRTDataset>\n";
    struct Case {
        const char* what;
        const char* side;
        const std::string* text;
        bool foreign;
    };
    const Case cases[] = {
        {"own metadata", "g.bil.aux.xml", &aux, false},
        {"another user's metadata", "g.bil.aux.xml", &aux, true},
        {"own overviews", "g.bil.ovr", &ovr, false},
    };
    const char* const routes[] = {", x, 999, x, x, 1, x, IDF_EHDR", ", 30, 999, 40, 50, 1, 0, IDF_16BIT"};
    int runs = 0;
    for (const Case& c : cases) {
        for (const char* route : routes) {
            SCOPED_TRACE(std::string(c.what) + route);
            const fs::path side = sticky / c.side;
            vlmtest::WriteFileBytes(side, *c.text);
            if (c.foreign) GiveAway(side);
            const fs::path batch = m_Dir / "side.vbl";
            vlmtest::WriteFileBytes(batch, U8(sticky / "g.bil") + route + "\n");
            std::vector<std::string> args = {"-k", "5", "120", VLM_CMD_PATH};
            for (const std::string& a : Args(model)) args.push_back(a);
            args.insert(args.end(), {"-b", U8(batch)});
            // Any look at the pipe's name stops the run: none may come.
            vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, "/usr/bin/timeout", args,
                                   m_Dir / ("side " + std::to_string(++runs)),
                                   vlmtest::PauseStop{"openat,open,stat,lstat,fstatat,statx", "vlmsidepipe", "before", 0});
            EXPECT_FALSE(run.Reached());
            const vlmtest::ProgramRun& ran = run.Finish();
            EXPECT_EQ(ran.code, c.foreign ? 5 : 0) << ran.out;
            EXPECT_EQ(ran.Has("it belongs to another user (nobody)"), c.foreign) << ran.out;
            fs::remove(side);
            for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
        }
    }
}

// A header or world file whose name differs from the grid's in letter case
// is found as GDAL's own open finds it, on the raw types' route and GDAL's.
TEST_F(InputRoadTest, AHeaderInAnotherLetterCaseIsFound) {
    const fs::path maps = m_Dir / "cased";
    Folder(maps, fs::perms::owner_all);
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    struct Case {
        const char* grid;
        const char* header;
        const char* line;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {"dem.bil", "dem.HDR", ", x, 999, x, x, 1, x, IDF_EHDR", 0, "Results saved"},
        {"dem.bil", "dem.HDR", ", 30, 999, 40, 50, 1, 0, IDF_8BIT", 5, "states the cell type Int16, of 2 bytes a cell"},
        {"LC.RAW", "lc.hdr", ", 30, 999, 40, 50, 1, 0, IDF_8BIT", 5, "states the cell type Int16, of 2 bytes a cell"},
        {"LC.RAW", "LC.raw.Hdr", ", 30, 999, 40, 50, 1, 0, IDF_32BIT", 5, "states the cell type Int16, of 2 bytes a cell"},
    };
    // The grid's full name with ".hdr" is ENVI's header name.
    const std::string envi = "ENVI\nsamples = 50\nlines = 40\nbands = 1\ndata type = 2\nbyte order = 0\n"
                             "interleave = bsq\nheader offset = 0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.header + c.line);
        WriteBil(maps / c.grid, maps / c.header);
        if (std::string(c.header).size() > std::string(c.grid).size()) vlmtest::WriteFileBytes(maps / c.header, envi);
        const fs::path batch = m_Dir / "cased.vbl";
        vlmtest::WriteFileBytes(batch, U8(maps / c.grid) + c.line + "\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_TRUE(run.Has(c.said)) << run.out;
        fs::remove_all(maps);
        Folder(maps, fs::perms::owner_all);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// The header of a map GDAL reads is rewritten while the run stands at its
// first look at the map (the check passed, "Analyzing file" said), its byte
// order turned: the run refuses the map, saying its header changed, instead
// of reading other classes than the check saw.
TEST_F(InputRoadTest, AHeaderRewrittenAfterTheCheckIsRefused) {
    const fs::path in = m_Dir / "hin";
    fs::create_directories(in);
    WriteBil(in / "g.bil", in / "g.hdr");
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const fs::path batch = m_Dir / "h.vbl";
    vlmtest::WriteFileBytes(batch, U8(m_Dir / "base" / "base.tif") + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n" +
                                       U8(in / "g.bil") + ", x, 999, x, x, 1, x, IDF_EHDR\n");
    std::vector<std::string> args = {"-k", "5", "120", VLM_CMD_PATH};
    for (const std::string& a : Args(model)) args.push_back(a);
    args.insert(args.end(), {"-b", U8(batch)});
    const std::string analysing = "Analyzing file: " + U8(in / "g.bil");
    int runs = 0;
    const auto stop = [&](int skip) {
        const fs::path scratch = m_Dir / ("hpause " + std::to_string(++runs));
        return std::make_unique<vlmtest::PausedRun>(PAUSE_AT_CALL_PATH, "/usr/bin/timeout", args, scratch,
                                                    vlmtest::PauseStop{"stat,openat", "g.bil", "after", skip});
    };
    const auto past = [&](int skip) {
        const fs::path scratch = m_Dir / ("hpause " + std::to_string(runs + 1));
        const auto run = stop(skip);
        return !run->Reached() || vlmtest::ReadFileBytes(scratch / "stdout.txt").find(analysing) != std::string::npos;
    };
    int lo = 0, hi = 1024;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (past(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    const auto run = stop(lo);
    ASSERT_TRUE(run->Reached());
    std::string header = vlmtest::ReadFileBytes(in / "g.hdr");
    header[std::string("BYTEORDER ").size()] = 'M';
    vlmtest::WriteFileBytes(in / "g.hdr", header);
    const vlmtest::ProgramRun ran = run->Finish();
    EXPECT_EQ(ran.code, 5) << ran.out;
    EXPECT_TRUE(ran.Has("The file \"" + U8(in / "g.bil") + "\" was not read: it changed after the model was "
                        "checked (its header g.hdr changed)"))
        << ran.out;
    EXPECT_FALSE(ran.Has("bytes, now")) << ran.out;
}

namespace {

// The landscape line of the results under |folder|, by column name.
std::map<std::string, std::string> LandValues(const fs::path& folder) {
    std::map<std::string, std::string> values;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".land") continue;
        std::istringstream lines(vlmtest::ReadFileBytes(e.path()));
        std::string head, row, name, value;
        std::getline(lines, head);
        std::getline(lines, row);
        std::istringstream h(head), r(row);
        const auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(" \r") + 1);
            return s;
        };
        while (std::getline(h, name, ',') && std::getline(r, value, ',')) values[trim(name)] = trim(value);
    }
    return values;
}

// A run that ended 0 with the landscape's total area |ta| in the result
// files of |res|, or, where |ta| is empty, a refusal before any result.
void ExpectAreaOrRefusal(const vlmtest::ProgramRun& run, const char* ta, const fs::path& res) {
    if (*ta) {
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_EQ(LandValues(res)["TA"], ta) << run.out;
    } else {
        EXPECT_EQ(run.code, 5) << run.out;
        EXPECT_FALSE(run.Has("Results saved")) << run.out;
    }
}

}  // namespace

// A header whose name differs from the grid's in letter case is found
// however many entries the folder holds beside it (GDAL itself lists no
// folder past 1 000 entries and then tries a few names only), and whatever
// its mix of letter cases.
TEST_F(InputRoadTest, AHeaderInAnotherLetterCaseIsFoundWhateverTheFolderHolds) {
    const fs::path maps = m_Dir / "crowded";
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    struct Case {
        int others;  // entries beside the grid and its header
        const char* grid;
        const char* header;
        const char* line;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {1100, "dem.bil", "dem.HDR", ", x, 999, x, x, 1, x, IDF_EHDR", 0, "Results saved"},
        {1100, "dem.bil", "Dem.hDr", ", x, 999, x, x, 1, x, IDF_EHDR", 0, "Results saved"},
        {0, "dem.bil", "Dem.hDr", ", x, 999, x, x, 1, x, IDF_EHDR", 0, "Results saved"},
        {1100, "dem.bil", "dem.HDR", ", 30, 999, 40, 50, 1, 0, IDF_8BIT", 5,
         "states the cell type Int16, of 2 bytes a cell"},
        {1100, "LC.RAW", "lc.Hdr", ", 30, 999, 40, 50, 1, 0, IDF_8BIT", 5,
         "states the cell type Int16, of 2 bytes a cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.others) + " " + c.grid + " " + c.header + c.line);
        Folder(maps, fs::perms::owner_all);
        for (int i = 0; i < c.others; ++i) vlmtest::WriteFileBytes(maps / ("other" + std::to_string(i) + ".txt"), "");
        WriteBil(maps / c.grid, maps / c.header);
        const fs::path batch = m_Dir / "crowded.vbl";
        vlmtest::WriteFileBytes(batch, U8(maps / c.grid) + c.line + "\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_TRUE(run.Has(c.said)) << run.out;
        if (c.code == 0) {
            // 40 x 50 cells of 30 m; the classes lie in blocks of 7 x 9 cells,
            // one class along each of the 11 diagonals of blocks, which touch
            // at their corners.
            std::map<std::string, std::string> land = LandValues(m_Dir / "res");
            EXPECT_EQ(land["TA"], "180.0000");
            EXPECT_EQ(land["NP"], "11.0000");
        }
        fs::remove_all(maps);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// A side file GDAL opens by its exact name only (a PAM ".aux.xml") is not
// read for a map whose name differs from it in letter case, be there another
// map of that name beside it or none: the map runs with the cells GDAL reads
// for it. A world file in another letter case is read, as GDAL's own open
// reads it, where it is no twin map's own (see the twins' test below). The
// map has 4 x 5 cells: 1.80 ha of 30 m cells, 7.20 ha of 60 m.
TEST_F(InputRoadTest, ASideFileIsReadOnlyWhereGDALsOwnOpenReadsIt) {
    const fs::path maps = m_Dir / "sides";
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const std::string pam60 = "<PAMDataset>\n  <GeoTransform>5.0e+05, 60.0, 0.0, 4.0e+06, 0.0, -60.0</GeoTransform>\n"
                              "</PAMDataset>\n";
    const std::string world60 = "60\n0\n0\n-60\n500030\n3999970\n";
    struct Case {
        const char* map;
        bool georeferenced;     // the map states its 30 m cells itself
        const char* other_map;  // another map beside it, or none
        const char* side;
        const std::string* text;
        const char* ta;
        const char* also;  // a second side file of the same text, or none
    };
    const Case cases[] = {
        {"a.tif", true, "A.tif", "A.tif.aux.xml", &pam60, "1.8000", nullptr},
        {"a.tif", true, nullptr, "A.tif.aux.xml", &pam60, "1.8000", nullptr},
        {"scene.TIF", true, nullptr, "scene.tif.aux.xml", &pam60, "1.8000", nullptr},
        {"scene.tif", true, "scene.TIF", "scene.TIF.aux.xml", &pam60, "1.8000", nullptr},
        {"a.tif", true, "A.tif", "a.tif.aux.xml", &pam60, "7.2000", nullptr},
        {"a.tif", false, nullptr, "A.TFW", &world60, "7.2000", nullptr},
        // Two of other cases, neither of which GDAL reads: no twins to tell apart.
        {"a.tif", true, nullptr, "A.tif.aux.xml", &pam60, "1.8000", "A.TIF.AUX.XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " beside " + c.side);
        Folder(maps, fs::perms::owner_all);
        WriteGrid(maps / c.map, 4, 5, c.georeferenced);
        if (c.other_map) WriteGrid(maps / c.other_map, 4, 5, c.georeferenced);
        vlmtest::WriteFileBytes(maps / c.side, *c.text);
        if (c.also) vlmtest::WriteFileBytes(maps / c.also, *c.text);
        const fs::path batch = m_Dir / "sides.vbl";
        vlmtest::WriteFileBytes(batch, U8(maps / c.map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        std::vector<std::string> args = Args(model);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_EQ(LandValues(m_Dir / "res")["TA"], c.ta) << run.out;
        fs::remove_all(maps);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// Twin maps whose names differ only in letter case ("a.tif" and "A.tif",
// "a.bil" and "A.bil", "a.tif" and "a.TIF") each read their own world file
// or header, the one in their own letter case, the extension's included,
// however many entries the folder holds (GDAL's own open takes whichever
// its listing gives first). Where two files of the side file's name stand
// in other letter cases and none in the map's, the map is refused naming
// both; but only for a side file GDAL takes from a listing in any case: a
// ".prj", ".clr" or ".stx" it asks for by the names it forms (as formed, in
// capitals, in small letters), and takes the first of those. The GeoTIFFs
// have 4 x 5 cells (1.80 ha of 30 m, 7.20 of 60 m, 16.20 of 90 m), the grids
// 40 x 50 (180 ha of 30 m, 720 of 60 m).
TEST_F(InputRoadTest, TwinMapsInTwoLetterCasesEachReadTheirOwnSideFiles) {
    const fs::path maps = m_Dir / "twins";
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const std::string world30 = "30\n0\n0\n-30\n500015\n3999985\n";
    const std::string world60 = "60\n0\n0\n-60\n500030\n3999970\n";
    const std::string world90 = "90\n0\n0\n-90\n500045\n3999955\n";
    const std::string metres = "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
                               "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                               "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\","
                               "500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",15.0],PARAMETER["
                               "\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
    const std::string degrees = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    // MapInfo tables naming three corners of the 4 x 5 cells, of 60 and 30 m.
    const auto tab = [&](int cell) {
        return "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"a.tif\"\n  Type "
               "\"RASTER\"\n  (500000,4000000) (0,0) Label \"Pt 1\",\n  (" +
               std::to_string(500000 + 4 * cell) + ",4000000) (4,0) Label \"Pt 2\",\n  (500000," +
               std::to_string(4000000 - 5 * cell) + ") (0,5) Label \"Pt 3\"\n  CoordSys Earth Projection 8, 104, "
               "\"m\", 15, 0, 0.9996, 500000, 0\n  Units \"m\"\n";
    };
    const std::string tab60 = tab(60), tab30 = tab(30);
    const auto tif = [&](const char* map, const char* side, const std::string& world) {
        WriteGrid(maps / map, 4, 5, false);
        vlmtest::WriteFileBytes(maps / side, world);
    };
    const auto bil = [&](const char* map, const char* header, bool sixty) {
        WriteBil(maps / map, maps / header);
        if (sixty) SixtyMetreHeader(maps / header);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* map;
        const char* line;
        const char* ta;  // empty where the map is refused
        std::vector<std::string> said;
    };
    const char* const geotiff = ", x, 999, x, x, 1, x, IDF_GeoTIFF";
    const char* const ehdr = ", x, 999, x, x, 1, x, IDF_EHDR";
    const auto tifs = [&] { tif("a.tif", "a.tfw", world30), tif("A.tif", "A.TFW", world60); };
    const auto bils = [&] { bil("a.bil", "a.hdr", false), bil("A.bil", "A.HDR", true); };
    const auto tifs_by_extension = [&] { tif("a.tif", "a.tfw", world30), tif("a.TIF", "a.TFW", world90); };
    const auto bils_by_extension = [&] { bil("a.bil", "a.hdr", false), bil("a.BIL", "a.HDR", true); };
    // Two files beside a lone grid that GDAL asks for by names it forms.
    const auto formed = [&](const char* upper, const std::string& upper_text, const char* lower,
                            const std::string& lower_text) {
        return [&, upper, upper_text, lower, lower_text] {
            bil("a.bil", "a.hdr", false);
            vlmtest::WriteFileBytes(maps / upper, upper_text);
            vlmtest::WriteFileBytes(maps / lower, lower_text);
        };
    };
    const Case cases[] = {
        {"a.tif", tifs, "a.tif", geotiff, "1.8000", {}},
        {"A.tif", tifs, "A.tif", geotiff, "7.2000", {}},
        {"a.bil", bils, "a.bil", ehdr, "180.0000", {}},
        {"A.bil", bils, "A.bil", ehdr, "720.0000", {}},
        {"the map's own case before capitals",
         [&] { tif("b.tif", "b.TFW", world60), vlmtest::WriteFileBytes(maps / "b.tfw", world30); }, "b.tif", geotiff,
         "1.8000", {}},
        {"world files in two other cases",
         [&] { tif("c.tif", "C.tfw", world60), vlmtest::WriteFileBytes(maps / "C.TFW", world30); }, "c.tif", geotiff,
         "",
         {"C.tfw", "C.TFW", "neither in the map's own letter case", "rename the one that belongs to this map to c."}},
        {"headers in two other cases",
         [&] { bil("d.bil", "D.hdr", false), bil("D.bil", "D.HDR", true), fs::remove(maps / "D.bil"); }, "d.bil", ehdr,
         "", {"D.hdr", "D.HDR", "neither in the map's own letter case"}},
        // GDAL asks for a ".tfw" before a ".wld", and for a ".prj" in
        // capitals where none is in small letters: never the twin's.
        {"its own world file of a later name beside its twin's",
         [&] { tif("e.tif", "e.wld", world30), tif("E.tif", "E.TFW", world60); }, "e.tif", geotiff, "1.8000", {}},
        {"no projection file beside its twin's in degrees",
         [&] {
             bil("g.bil", "g.hdr", false), bil("G.bil", "G.HDR", true);
             vlmtest::WriteFileBytes(maps / "G.PRJ", "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
                                                     "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\","
                                                     "0.0],UNIT[\"Degree\",0.0174532925199433]]");
         },
         "g.bil", ehdr, "180.0000", {}},
        {"no world file beside its twin's", [&] { tif("h.tif", "h.tfw", world30), WriteGrid(maps / "H.tif", 4, 5, false); },
         "H.tif", geotiff, "", {"The map declares no cell size"}},
        // The map's own name with an ending of mixed case is still its own.
        {"its own name with a mixed ending before another case",
         [&] { bil("Mx.bil", "Mx.Hdr", false), bil("mx.bil", "mx.hdr", true), fs::remove(maps / "mx.bil"); },
         "Mx.bil", ehdr, "180.0000", {}},
        {"headers of two mixed endings",
         [&] { bil("n.bil", "n.Hdr", false), bil("n.bil", "n.hDr", true); }, "n.bil", ehdr, "",
         {"n.Hdr", "n.hDr", "both of the map's own name with endings of mixed letter case",
          "rename the one that belongs to this map to n.hdr"}},
        // Twins whose extensions alone differ in case.
        {"a.TIF beside a.tif", tifs_by_extension, "a.TIF", geotiff, "16.2000", {}},
        {"a.tif beside a.TIF", tifs_by_extension, "a.tif", geotiff, "1.8000", {}},
        {"a.BIL beside a.bil", bils_by_extension, "a.BIL", ehdr, "720.0000", {}},
        {"a.bil beside a.BIL", bils_by_extension, "a.bil", ehdr, "180.0000", {}},
        {"a lone map in capitals with a world file in small letters", [&] { tif("p.TIF", "p.tfw", world90); },
         "p.TIF", geotiff, "16.2000", {}},
        {"world files in two other cases of a map in capitals",
         [&] { tif("q.TIF", "Q.tfw", world60), vlmtest::WriteFileBytes(maps / "Q.TFW", world30); }, "q.TIF", geotiff,
         "", {"Q.tfw", "Q.TFW", "rename the one that belongs to this map to q.TFW"}},
        // GDAL reads "A.PRJ" (in metres) beside "a.bil", never "A.prj".
        {"A.PRJ and A.prj", formed("A.PRJ", metres, "A.prj", degrees), "a.bil", ehdr, "180.0000", {}},
        {"A.CLR and A.clr", formed("A.CLR", "", "A.clr", ""), "a.bil", ehdr, "180.0000", {}},
        {"A.STX and A.stx", formed("A.STX", "", "A.stx", ""), "a.bil", ehdr, "180.0000", {}},
        // A MapInfo table georeferences the map as a world file does, GDAL
        // taking it from a listing in any letter case.
        {"A.TAB and A.tab", [&] { tif("a.tif", "A.TAB", tab60), vlmtest::WriteFileBytes(maps / "A.tab", tab30); },
         "a.tif", geotiff, "", {"A.TAB", "A.tab", "neither in the map's own letter case"}},
        {"a.tab beside A.TAB", [&] { tif("a.tif", "A.TAB", tab60), vlmtest::WriteFileBytes(maps / "a.tab", tab30); },
         "a.tif", geotiff, "1.8000", {}},
        // A third twin of an extension in mixed letters: "a.tfw" and "a.hdr"
        // are "a.tif"'s and "a.bil"'s (GDAL would read them beside it alone),
        // "a.Tfw" its own.
        {"a.Tif beside a.tif and a.TIF", [&] { tifs_by_extension(), WriteGrid(maps / "a.Tif", 4, 5, false); }, "a.Tif",
         geotiff, "", {"The map declares no cell size"}},
        {"a.Tif with a.Tfw beside a.tif", [&] { tif("a.tif", "a.tfw", world30), tif("a.Tif", "a.Tfw", world60); },
         "a.Tif", geotiff, "7.2000", {}},
        {"a.Bil beside a.bil and a.BIL",
         [&] { bils_by_extension(), bil("a.Bil", "a.Hdr", false), fs::remove(maps / "a.Hdr"); }, "a.Bil", ehdr, "",
         {"the header " + U8(maps / "a.hdr") + " beside it belongs to the map " + U8(maps / "a.bil"),
          "a.Bil has no header of its own"}},
        {"no header but its twin's",
         [&] { bil("a.bil", "a.hdr", false), bil("A.bil", "A.HDR", true), fs::remove(maps / "a.hdr"); }, "a.bil",
         ehdr, "",
         {"the header " + U8(maps / "A.HDR") + " beside it belongs to the map " + U8(maps / "A.bil"),
          "a.bil has no header of its own"}},
    };
    for (const int others : {0, 1100}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " beside " + std::to_string(others) + " other entries");
            Folder(maps, fs::perms::owner_all);
            for (int i = 0; i < others; ++i) vlmtest::WriteFileBytes(maps / ("other" + std::to_string(i) + ".txt"), "");
            c.make();
            const fs::path batch = m_Dir / "twins.vbl";
            vlmtest::WriteFileBytes(batch, U8(maps / c.map) + c.line + "\n");
            std::vector<std::string> args = Args(model);
            args.insert(args.end(), {"-b", U8(batch)});
            const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
            ExpectAreaOrRefusal(run, c.ta, m_Dir / "res");
            for (const std::string& said : c.said) EXPECT_TRUE(run.Has(said)) << said << "\n" << run.out;
            fs::remove_all(maps);
            for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
        }
    }
}

// In a folder its user cannot list (mode 0311), a map reads no twin's header
// either: GDAL tries the header's name as given, in capitals and in small
// letters, and "a.hdr" is the header of "a.bil", not of "A.bil", which has
// none of its own and is refused as in a folder that can be listed; nor
// does "a.BIL" read "a.hdr", the header of "a.bil": GDAL looks for "a.hdr"
// and "A.HDR" only, not for its own "a.HDR", and it is refused saying so.
// The grids have 40 x 50 cells (180 ha of 30 m, 720 of 60 m).
TEST_F(InputRoadTest, TwinMapsInAFolderThatCannotBeListedReadNoTwinsHeader) {
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    fs::permissions(m_Dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_Dir / "res", fs::perms::all);
    const fs::path maps = m_Dir / "closed";
    struct Case {
        const char* map;
        const char* twin;    // beside "a.bil" with "a.hdr"
        const char* header;  // the twin's, of 60 m cells
        bool own_header;     // the twin has it
        const char* ta;      // empty where the map is refused
        const char* said;
    };
    const Case cases[] = {
        {"a.bil", "A.bil", "A.HDR", false, "180.0000", ""},
        {"A.bil", "A.bil", "A.HDR", true, "720.0000", ""},
        {"A.bil", "A.bil", "A.HDR", false, "", "beside it belongs to the map"},
        {"a.BIL", "a.BIL", "a.HDR", true, "", "its own header a.HDR is not one GDAL finds in a folder it cannot list"},
        {"a.bil", "a.BIL", "a.HDR", true, "180.0000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " beside " + c.twin + (c.own_header ? " with its own header" : ""));
        Folder(maps, fs::perms::owner_all);
        WriteBil(maps / "a.bil", maps / "a.hdr");
        WriteBil(maps / c.twin, maps / c.header);
        if (c.own_header)
            SixtyMetreHeader(maps / c.header);
        else
            fs::remove(maps / c.header);
        for (const auto& e : fs::directory_iterator(maps)) GiveAway(e.path());
        GiveAway(maps);
        fs::permissions(maps, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                  fs::perms::others_exec);
        const fs::path batch = m_Dir / "closed.vbl";
        vlmtest::WriteFileBytes(batch, U8(maps / c.map) + ", x, 999, x, x, 1, x, IDF_EHDR\n");
        std::vector<std::string> args = {"run", VLM_CMD_PATH};
        for (const std::string& arg : Args(model)) args.push_back(arg);
        args.insert(args.end(), {"-b", U8(batch)});
        const vlmtest::ProgramRun run = Launch(FOREIGN_USER_PATH, args);
        ExpectAreaOrRefusal(run, c.ta, m_Dir / "res");
        EXPECT_TRUE(run.Has(c.said)) << run.out;
        fs::remove_all(maps);
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
    }
}

// A PCRaster map's ".map.aux.xml", from which GDAL reads its coordinate
// system, that is larger than the program reads of such a file refuses the
// map naming it: without it the map would be taken for one in metres.
TEST_F(InputRoadTest, ACoordinateSystemFileTooLargeToReadRefusesTheMap) {
    const fs::path in = m_Dir / "pcr";
    Folder(in, fs::perms::owner_all);
    WriteGrid(in / "land.tif", 40, 50);
    WritePCRasterCopy(in / "land.tif", in / "p.map");
    const fs::path side = in / "p.map.aux.xml";
    // A file of holes: past the limit without filling the disk.
    fs::resize_file(side, (uint64_t(256) << 20) + 1);
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const fs::path batch = m_Dir / "pcr.vbl";
    vlmtest::WriteFileBytes(batch, U8(in / "p.map") + ", x, 999, x, x, 1, x, IDF_PCRaster\n");
    std::vector<std::string> args = Args(model);
    args.insert(args.end(), {"-b", U8(batch)});
    const vlmtest::ProgramRun run = Launch(VLM_CMD_PATH, args);
    EXPECT_EQ(run.code, 5) << run.out;
    EXPECT_TRUE(run.Has("GDAL reads its coordinate system from the file " + U8(side) +
                        " beside it, and it is larger than 256 MiB"))
        << run.out;
    EXPECT_FALSE(run.Has("Results saved")) << run.out;
}

// The spill file that holds an Imagine map's cells is rewritten in place
// while the run stands at its first look at the map (the check passed), its
// size and modification time kept: the run refuses the map, naming the
// file, instead of analysing other cells than the check saw.
TEST_F(InputRoadTest, ASpillFileRewrittenAfterTheCheckIsRefused) {
    const fs::path in = m_Dir / "spilled";
    fs::create_directories(in);
    WriteSpilled(in / "e.img");
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const fs::path batch = m_Dir / "e.vbl";
    vlmtest::WriteFileBytes(batch, U8(m_Dir / "base" / "base.tif") + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n" +
                                       U8(in / "e.img") + ", x, 999, x, x, 1, x, IDF_EIMG\n");
    std::vector<std::string> args = {"-k", "5", "120", VLM_CMD_PATH};
    for (const std::string& a : Args(model)) args.push_back(a);
    args.insert(args.end(), {"-b", U8(batch)});
    const std::string analysing = "Analyzing file: " + U8(in / "e.img");
    int runs = 0;
    const auto stop = [&](int skip) {
        const fs::path scratch = m_Dir / ("epause " + std::to_string(++runs));
        return std::make_unique<vlmtest::PausedRun>(PAUSE_AT_CALL_PATH, "/usr/bin/timeout", args, scratch,
                                                    vlmtest::PauseStop{"stat,openat", "e.img", "after", skip});
    };
    // The first look at the map once the run has said it analyses it.
    const auto past = [&](int skip) {
        const fs::path scratch = m_Dir / ("epause " + std::to_string(runs + 1));
        const auto run = stop(skip);
        return !run->Reached() || vlmtest::ReadFileBytes(scratch / "stdout.txt").find(analysing) != std::string::npos;
    };
    int lo = 0, hi = 1024;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (past(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    const auto run = stop(lo);
    ASSERT_TRUE(run->Reached());
    const fs::path spill = in / "e.ige";
    struct stat was {};
    ASSERT_EQ(::stat(spill.c_str(), &was), 0);
    // Class 2 becomes class 1 in the cells, which lie at the file's end.
    std::string cells = vlmtest::ReadFileBytes(spill);
    for (size_t i = cells.size() > 2 * 64 * 64 ? cells.size() - 2 * 64 * 64 : 0; i < cells.size(); i += 2)
        if (cells[i] == 2 && cells[i + 1] == 0) cells[i] = 1;
    ASSERT_NE(cells, vlmtest::ReadFileBytes(spill));
    {
        std::fstream out(spill, std::ios::in | std::ios::out | std::ios::binary);
        out.write(cells.data(), static_cast<std::streamsize>(cells.size()));
    }
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, spill.c_str(), times, 0), 0);
    const vlmtest::ProgramRun ran = run->Finish();
    EXPECT_EQ(ran.code, 5) << ran.out;
    EXPECT_TRUE(ran.Has("The file \"" + U8(in / "e.img") + "\" was not read: it changed after the model was "
                        "checked (its side file e.ige changed)"))
        << ran.out;
}

// The header of a raw grid turns its 30 m cells into 60 m ones at each of
// the check's looks at it in turn: the run is refused as changed, or its
// results, its patch-id raster and the check all saw one header (never an
// area of 30 m cells beside an id raster of 60 m ones).
TEST_F(InputRoadTest, AHeaderChangedDuringTheCheckGivesOneViewOrARefusal) {
    const fs::path in = m_Dir / "during";
    fs::create_directories(in);
    const fs::path model = SaveModel({m_Dir / "base" / "base.tif"}, m_Dir / "base" / "base.vds");
    const fs::path batch = m_Dir / "during.vbl";
    vlmtest::WriteFileBytes(batch, U8(in / "g.bil") + ", x, 999, x, x, 1, x, IDF_EHDR\n");
    std::vector<std::string> args = {"-k", "5", "120", VLM_CMD_PATH};
    for (const std::string& a : Args(model)) args.push_back(a);
    args.insert(args.end(), {"-b", U8(batch)});
    const std::string analysing = "Analyzing file: " + U8(in / "g.bil");
    int refused = 0, ran_whole = 0;
    for (int skip = 0; skip < 64; ++skip) {
        SCOPED_TRACE("at look " + std::to_string(skip));
        WriteBil(in / "g.bil", in / "g.hdr");
        fs::remove(in / "g_id8.bil");
        const fs::path scratch = m_Dir / ("dpause " + std::to_string(skip));
        vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, "/usr/bin/timeout", args, scratch,
                               vlmtest::PauseStop{"stat,openat", "g.hdr", "after", skip});
        const bool reached = run.Reached();
        const std::string said = vlmtest::ReadFileBytes(scratch / "stdout.txt");
        const bool checked = said.find(analysing) != std::string::npos;
        if (reached) {
            std::string header = vlmtest::ReadFileBytes(in / "g.hdr");
            for (const char* key : {"XDIM 30", "YDIM 30"}) header.replace(header.find(key) + 5, 2, "60");
            vlmtest::WriteFileBytes(in / "g.hdr", header);
        }
        const vlmtest::ProgramRun& ran = run.Finish();
        // A header changed after the batch line read the size is refused by
        // the check's own look at the size the map states now.
        if (ran.code == 5 && (ran.Has("changed") || ran.Has("is not the map's own: the map states 40 rows, 50 "
                                                            "columns and cells of 60"))) {
            ++refused;
        } else {
            ASSERT_EQ(ran.code, 0) << ran.out;
            ++ran_whole;
            // 2 000 cells: 180 ha of 30 m cells, 720 ha of 60 m ones.
            const std::string area = LandValues(m_Dir / "res")["TA"];
            GDALDatasetH ids = GDALOpen((in / "g_id8.bil").c_str(), GA_ReadOnly);
            ASSERT_NE(ids, nullptr) << ran.out;
            double gt[6] = {0, 0, 0, 0, 0, 0};
            GDALGetGeoTransform(ids, gt);
            GDALClose(ids);
            EXPECT_TRUE((area == "180.0000" && gt[1] == 30.0) || (area == "720.0000" && gt[1] == 60.0))
                << "TA " << area << ", id raster cells of " << gt[1] << " m\n"
                << ran.out;
        }
        for (const auto& e : fs::directory_iterator(m_Dir / "res")) fs::remove_all(e.path());
        if (!reached || checked) break;
    }
    EXPECT_GT(refused + ran_whole, 1);
}
