// A no-data value is taken by its absolute value, through the built vlm_cmd: a
// negative one whose positive twin is a class of the map is refused before
// the run, and the refusal's advice, followed as written, gives the map's numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "support/example_suite.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// 4 rows of 5 cells of 10 m: classes 1 and 2 (three cells each, one patch
// each) framed by cells of -1, the map's outside.
const std::vector<int> kCells = {-1, -1, -1, -1, -1,  //
                                 -1, 1,  1,  2,  -1,  //
                                 -1, 1,  2,  2,  -1,  //
                                 -1, -1, -1, -1, -1};

// A GeoTIFF of the cells, of Int16 unless said, declaring |nodata| when given.
void WriteTiff(const fs::path& path, const std::vector<int>& cells, const double* nodata,
               GDALDataType type = GDT_Int16) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), 5, 4, 1, type, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, 10.0, 0.0, 40.0, 0.0, -10.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (nodata) GDALSetRasterNoDataValue(band, *nodata);
    std::vector<int> values = cells;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, values.data(), 5, 4, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

std::string AsciiText(const std::vector<int>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) text += std::to_string(cells[i]) + ((i + 1) % 5 ? " " : "\n");
    return text;
}

std::string Raw16Bytes(const std::vector<int>& cells) {
    std::string bytes;
    for (int v : cells) {
        bytes.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
        bytes.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
    }
    return bytes;
}

// The words of a command in a message: blanks part them, double quotes hold a word with blanks.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// Runs the gdalwarp command the message gives, through GDAL's own warp
// program, its "<folder of yours>" being |folder|.
void FollowWarpAdvice(const std::string& message, const fs::path& folder) {
    const size_t bgn = message.find("gdalwarp ");
    ASSERT_NE(bgn, std::string::npos) << message;
    const size_t end = message.find(" writes its", bgn);
    ASSERT_NE(end, std::string::npos) << message;
    std::string command = message.substr(bgn + 9, end - bgn - 9);
    command = std::regex_replace(command, std::regex("<folder of yours>"), U8(folder));
    std::vector<std::string> words = Words(command);
    ASSERT_GE(words.size(), 2u);
    const std::string target = words.back();
    words.pop_back();
    const std::string source = words.back();
    words.pop_back();
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    ASSERT_NE(options, nullptr) << command;
    GDALDatasetH src = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr) << source;
    int usage_error = 0;
    GDALDatasetH out = GDALWarp(target.c_str(), nullptr, 1, &src, options, &usage_error);
    EXPECT_NE(out, nullptr) << command;
    if (out) GDALClose(out);
    GDALClose(src);
    GDALWarpAppOptionsFree(options);
}

// The landscape line's values by column name.
std::map<std::string, std::string> LandValues(const fs::path& land) {
    std::ifstream in(land);
    std::string head, row;
    std::getline(in, head);
    std::getline(in, row);
    std::map<std::string, std::string> values;
    std::stringstream h(head), r(row);
    std::string name, value;
    while (std::getline(h, name, ',') && std::getline(r, value, ',')) {
        const auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        values[trim(name)] = trim(value);
    }
    return values;
}

class ConsoleNoData : public vlmtest::ExampleSuite<ConsoleNoData> {
public:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("small", 20, 20, 6.0, 0.0), fs::path("res") / "small");
    }

    // Runs the example model on one batch line, its results in res_<name>.
    vlmtest::ProgramRun RunLine(const std::string& name, const std::string& line) {
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".vbl"), line + "\n");
        fs::create_directories(m_Dir.path() / ("res_" + name));
        return vlmtest::RunProgram(VLM_CMD_PATH,
                                   {"-m", U8(s_Files.model), "-b", U8(m_Dir.path() / (name + ".vbl")), "-o",
                                    U8(m_Dir.path() / ("res_" + name) / "out")},
                                   m_Dir.path(), m_Dir.path());
    }

    // The run of a layer whose no-data takes nothing: the map's numbers, worked
    // out by hand (6 cells of 100 m2, two patches, two classes, 3 sides of 10 m
    // between them).
    void ExpectTheMapsNumbers(const std::string& name, const std::string& line) {
        const vlmtest::ProgramRun r = RunLine(name, line);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("Class 1 [forest] not present")) << r.out;
        EXPECT_FALSE(r.Has("Class 2 [grassland] not present")) << r.out;
        auto land = LandValues(m_Dir.path() / ("res_" + name) / "out.land");
        EXPECT_EQ(land["TA"], "0.0600");
        EXPECT_EQ(land["NP"], "2.0000");
        EXPECT_EQ(land["PR"], "2.0000");
        EXPECT_EQ(land["TE"], "30.0000");
    }

    vlmtest::TempDir m_Dir;
};

// The value -1, declared by the band or given in field 7, on a map whose
// class 1 lies inside the landscape: refused before the run, naming the
// value, the class, its cells and a value that works; the advice followed
// as written gives the map's numbers.
TEST_F(ConsoleNoData, ANegativeNoDataWhosePositiveTwinIsAClassIsRefusedAndTheAdviceWorks) {
    struct Case {
        const char* name;
        const char* file;
        const char* line_tail;   // fields after the path
        const char* words;       // what the refusal says of the value's source and the way out
        bool warp;               // the advice is a gdalwarp copy (else another value in field 7)
    };
    const Case cases[] = {
        {"banddeclares", "banddeclares.tif", ", x, 999, x, x, 1, x, IDF_GeoTIFF",
         ", which its band declares, is taken by its absolute value", true},
        {"bandgiven", "bandgiven.tif", ", x, 999, x, x, 1, -1, IDF_GeoTIFF", " is taken by its absolute value", true},
        {"ascii", "ascii.txt", ", 10, 999, 4, 5, 1, -1, IDF_ASCII",
         "Give the layer a no-data value whose absolute value no cell holds, such as -3 (field 7 of its batch line, or "
         "the no-data value in the layer dialog); its 14 cells of -1 would then be cells of class 1 outside the "
         "landscape",
         false},
        {"raw16", "raw16.bil", ", 10, 999, 4, 5, 1, -1, IDF_16BIT", "write -3 into them as well.", false},
        // GDAL's tools take signed bytes by their unsigned byte: a warp by the
        // signed values would leave the cells of -1 as a class 255.
        {"signedbytes", "signedbytes.bil", ", x, 999, x, x, 1, x, IDF_EHDR",
         "with GDAL, which takes the map's signed bytes by their unsigned byte (-1 as 255, -3 as 253): gdalwarp "
         "-srcnodata 255 -dstnodata 253 -co PIXELTYPE=SIGNEDBYTE",
         true},
    };
    const double minus_one = -1.0;
    WriteTiff(m_Dir.path() / "banddeclares.tif", kCells, &minus_one);
    WriteTiff(m_Dir.path() / "bandgiven.tif", kCells, nullptr);
    vlmtest::WriteFileBytes(m_Dir.path() / "ascii.txt", AsciiText(kCells));
    vlmtest::WriteFileBytes(m_Dir.path() / "raw16.bil", Raw16Bytes(kCells));
    std::string bytes;
    for (int v : kCells) bytes.push_back(static_cast<char>(static_cast<signed char>(v)));
    vlmtest::WriteFileBytes(m_Dir.path() / "signedbytes.bil", bytes);
    vlmtest::WriteFileBytes(m_Dir.path() / "signedbytes.hdr",
                            "ncols 5\nnrows 4\nnbands 1\nnbits 8\npixeltype signedint\nbyteorder I\nlayout bil\n"
                            "ulxmap 5\nulymap 35\nxdim 10\nydim 10\nnodata -1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_Dir.path() / c.file;
        const vlmtest::ProgramRun r = RunLine(c.name, U8(file) + c.line_tail);
        EXPECT_EQ(r.code, 5) << r.out;
        const std::string opening = "The no-data value -1 of the layer " + U8(file);
        EXPECT_EQ(r.Count(opening), 1) << r.out;
        EXPECT_TRUE(r.Has(std::string(c.words))) << r.out;
        EXPECT_TRUE(r.Has("the 3 cells of class 1, inside the landscape, would be read as no-data and the class lost"))
            << r.out;
        EXPECT_TRUE(r.Has("whose absolute value no cell holds, such as -3")) << r.out;
        EXPECT_TRUE(r.Has("Model cannot run in current configuration.")) << r.out;
        EXPECT_FALSE(r.Has("Starting run")) << r.out;
        EXPECT_FALSE(fs::exists(m_Dir.path() / ("res_" + std::string(c.name)) / "out.land"));

        std::vector<int> rewritten = kCells;
        for (int& v : rewritten)
            if (v == -1) v = -3;
        if (c.warp) {
            const fs::path mine = m_Dir.path() / ("mine_" + std::string(c.name));
            fs::create_directories(mine);
            const size_t at = r.out.find(opening);
            FollowWarpAdvice(r.out.substr(at, r.out.find('\n', at) - at), mine);
            const fs::path copy = mine / (file.stem().u8string() + ".tif");
            const size_t then = r.out.find("then gdal_translate -a_nodata -3 ", at);
            if (then != std::string::npos && then < r.out.find('\n', at)) {
                char a_nodata[] = "-a_nodata", minus_three[] = "-3";
                char* argv[] = {a_nodata, minus_three, nullptr};
                GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
                GDALDatasetH src = GDALOpen(U8(mine / (file.stem().u8string() + "_bytes.tif")).c_str(), GA_ReadOnly);
                ASSERT_NE(src, nullptr);
                GDALDatasetH out = GDALTranslate(U8(copy).c_str(), src, options, nullptr);
                ASSERT_NE(out, nullptr);
                GDALClose(out);
                GDALClose(src);
                GDALTranslateOptionsFree(options);
            }
            ASSERT_TRUE(fs::exists(copy));
            ExpectTheMapsNumbers(std::string(c.name) + "_copy", U8(copy) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        } else {
            const fs::path fixed = m_Dir.path() / ("fixed_" + std::string(c.file));
            vlmtest::WriteFileBytes(fixed, file.extension() == ".txt" ? AsciiText(rewritten) : Raw16Bytes(rewritten));
            std::string tail = c.line_tail;
            tail.replace(tail.find(", -1,"), 5, ", -3,");
            ExpectTheMapsNumbers(std::string(c.name) + "_fixed", U8(fixed) + tail);
        }
    }
}

// A raw grid whose ENVI header states -1, the twin of class 1: field 7's -3,
// as the class refusal advises, meets the header's -1; that refusal says to
// restate the header as well, and the grid so mended gives the map's numbers.
TEST_F(ConsoleNoData, AHeadersNegativeNoDataWhoseTwinIsAClassIsToldHowToRestateIt) {
    const std::string header = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                               "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    vlmtest::WriteFileBytes(m_Dir.path() / "stated.raw", Raw16Bytes(kCells));
    vlmtest::WriteFileBytes(m_Dir.path() / "stated.hdr", header + "data ignore value = -1\n");
    const vlmtest::ProgramRun r = RunLine("stated", U8(m_Dir.path() / "stated.raw") + ", 10, 999, 4, 5, 1, -3, IDF_16BIT");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("Give the layer the no-data value -1 (field 7 of its batch line, or the no-data value in the "
                      "layer dialog); where that value is refused as taken by its absolute value, write the value you "
                      "give into the grid's cells of -1 and state it in the header in place of \"data ignore value = "
                      "-1\"."))
        << r.out;
    std::vector<int> rewritten = kCells;
    for (int& v : rewritten)
        if (v == -1) v = -3;
    vlmtest::WriteFileBytes(m_Dir.path() / "mended.raw", Raw16Bytes(rewritten));
    vlmtest::WriteFileBytes(m_Dir.path() / "mended.hdr", header + "data ignore value = -3\n");
    ExpectTheMapsNumbers("mended", U8(m_Dir.path() / "mended.raw") + ", 10, 999, 4, 5, 1, -3, IDF_16BIT");
}

// A negative no-data value whose positive twin no cell holds takes nothing
// and runs as before; so does a positive one whose cells are the map's outside.
TEST_F(ConsoleNoData, ANoDataValueNoClassSharesRunsAsBefore) {
    std::vector<int> minus_three = kCells;
    for (int& v : minus_three)
        if (v == -1) v = -3;
    vlmtest::WriteFileBytes(m_Dir.path() / "m3.txt", AsciiText(minus_three));
    ExpectTheMapsNumbers("m3", U8(m_Dir.path() / "m3.txt") + ", 10, 999, 4, 5, 1, -3, IDF_ASCII");
    std::vector<int> plus_seven = kCells;
    for (int& v : plus_seven)
        if (v == -1) v = 7;
    vlmtest::WriteFileBytes(m_Dir.path() / "p7.txt", AsciiText(plus_seven));
    ExpectTheMapsNumbers("p7", U8(m_Dir.path() / "p7.txt") + ", 10, 999, 4, 5, 1, 7, IDF_ASCII");
}

// A PCRaster copy whose writer declared a no-data value of its own, which no
// cell holds, and field 7 naming 0, the map's outside: the refusal says so
// and how to make 0 the band's no-data value; that copy gives the map's
// numbers (x in place of 0 would have made the outside a class).
TEST_F(ConsoleNoData, ABandsOwnNoDataThatNoCellHoldsIsToldWithHowToMakeTheIntendedOneTheBands) {
    std::vector<int> outside_zero = kCells;
    for (int& v : outside_zero)
        if (v == -1) v = 0;
    const fs::path tif = m_Dir.path() / "zero.tif";
    WriteTiff(tif, outside_zero, nullptr, GDT_Int32);  // PCRaster's nominal cells are 32-bit
    const fs::path map = m_Dir.path() / "zero.map";
    {
        GDALDatasetH src = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
        ASSERT_NE(src, nullptr);
        const char* options[] = {"PCRASTER_VALUESCALE=VS_NOMINAL", nullptr};
        GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName("PCRaster"), U8(map).c_str(), src,
                                          FALSE, const_cast<char**>(options), nullptr, nullptr);
        ASSERT_NE(out, nullptr);
        GDALClose(out);
        GDALClose(src);
    }
    const vlmtest::ProgramRun r = RunLine("pcraster", U8(map) + ", x, 999, x, x, 1, 0, IDF_PCRaster");
    EXPECT_NE(r.code, 0) << r.out;
    const std::string command = "gdal_translate -a_nodata 0 \"" + U8(map) + "\" \"<folder of yours>/zero.tif\"";
    EXPECT_TRUE(r.Has("field 7 (no-data value) holds \"0\", but the band declares the no-data value ")) << r.out;
    EXPECT_TRUE(r.Has("; no cell holds the band's value, which the writer of a PCRaster, SAGA or BT copy adds of its "
                      "own, so x would read the cells of 0, the map's outside, as a class: to have them read as "
                      "no-data, make 0 the band's no-data value with GDAL (" + command + ")"))
        << r.out;
    EXPECT_FALSE(r.Has("write x there")) << r.out;

    const fs::path mine = m_Dir.path() / "mine_pcraster";
    fs::create_directories(mine);
    const fs::path copy = mine / "zero.tif";
    char a_nodata[] = "-a_nodata", zero[] = "0";
    char* argv[] = {a_nodata, zero, nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
    GDALDatasetH src = GDALOpen(U8(map).c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr);
    GDALDatasetH out = GDALTranslate(U8(copy).c_str(), src, options, nullptr);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    GDALClose(src);
    GDALTranslateOptionsFree(options);
    ExpectTheMapsNumbers("pcraster_copy", U8(copy) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
}

}  // namespace
