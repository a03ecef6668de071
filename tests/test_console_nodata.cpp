// A no-data value is taken by its absolute value, through the built vlm_cmd: a
// negative one whose positive twin is a class of the map is refused before
// the run, and the refusal's advice, followed as written, gives the map's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include "support/advice_follow.h"
#include "support/example_suite.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/textconv.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::BandType;
using vlmtest::Between;
using vlmtest::kBandTypes;
using vlmtest::LandValues;
using vlmtest::RunGdalCommand;
using vlmtest::Words;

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

// A map of |cols| x |rows| cells of 10 m in the GDAL format |format|, of
// cell type |type|, declaring no no-data value.
void WriteGrid(const fs::path& path, const std::vector<int>& cells, int cols, int rows, GDALDataType type,
               const char* format = "GTiff") {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName(format), U8(path).c_str(), cols, rows, 1, type, nullptr);
    ASSERT_NE(ds, nullptr) << format;
    double gt[6] = {0.0, 10.0, 0.0, 10.0 * rows, 0.0, -10.0};
    GDALSetGeoTransform(ds, gt);
    std::vector<int> values = cells;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, cols, rows, values.data(), cols, rows, GDT_Int32,
                           0, 0),
              CE_None);
    GDALClose(ds);
}

// A GeoTIFF of |cols| x |rows| cells of 100 US survey feet (EPSG:2227), of
// cell type |type|, declaring no no-data value.
void WriteFeetMap(const fs::path& path, const std::vector<int>& cells, int cols, int rows, GDALDataType type) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), cols, rows, 1, type, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {6000000.0, 100.0, 0.0, 2000000.0, 0.0, -100.0};
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRSetFromUserInput(srs, "EPSG:2227"), OGRERR_NONE);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    std::vector<int> values = cells;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, cols, rows, values.data(), cols, rows, GDT_Int32,
                           0, 0),
              CE_None);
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

// Runs the GDAL command the message gives after "with GDAL: " (gdalwarp or
// gdal_translate, up to the words that say what it does); the copy's path.
fs::path FollowCopyAdvice(const std::string& message, const fs::path& folder) {
    const std::string command = Between(message, "with GDAL: ", {" writes its", " declares ", " makes a copy"});
    EXPECT_FALSE(command.empty()) << message;
    return command.empty() ? fs::path() : RunGdalCommand(command, folder);
}

// The line of |out| that holds |text|, whole; empty when none does.
std::string LineWith(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return std::string();
    const size_t bgn = out.rfind('\n', at);
    const size_t from = bgn == std::string::npos ? 0 : bgn + 1;
    return out.substr(from, out.find('\n', at) - from);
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

    // The run of a layer whose every class is kept: its total area (hectares)
    // and its classes, worked out by hand.
    void ExpectAreaAndClasses(const std::string& name, const std::string& line, const char* ta, const char* pr) {
        const vlmtest::ProgramRun r = RunLine(name, line);
        ASSERT_EQ(r.code, 0) << r.out;
        auto land = LandValues(m_Dir.path() / ("res_" + name) / "out.land");
        EXPECT_EQ(land["TA"], ta) << r.out;
        EXPECT_EQ(land["PR"], pr) << r.out;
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
            const fs::path copy = mine / (file.stem().u8string() + "_nodata.tif");
            const size_t then = r.out.find("then gdal_translate -a_nodata -3 ", at);
            if (then != std::string::npos && then < r.out.find('\n', at)) {
                char a_nodata[] = "-a_nodata", minus_three[] = "-3";
                char* argv[] = {a_nodata, minus_three, nullptr};
                GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
                GDALDatasetH src = GDALOpen(U8(mine / (file.stem().u8string() + "_nodata_bytes.tif")).c_str(), GA_ReadOnly);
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
// as the class refusal advises, meets the header's -1; that refusal tells at
// once to restate the header as well (giving -1, refused for class 1, is not
// offered), and the grid so mended gives the map's numbers.
TEST_F(ConsoleNoData, AHeadersNegativeNoDataWhoseTwinIsAClassIsToldHowToRestateIt) {
    const std::string header = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                               "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    vlmtest::WriteFileBytes(m_Dir.path() / "stated.raw", Raw16Bytes(kCells));
    vlmtest::WriteFileBytes(m_Dir.path() / "stated.hdr", header + "data ignore value = -1\n");
    const vlmtest::ProgramRun r = RunLine("stated", U8(m_Dir.path() / "stated.raw") + ", 10, 999, 4, 5, 1, -3, IDF_16BIT");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("give the layer a no-data value whose absolute value no cell holds, such as -3 (field 7 of "
                      "its batch line, or the no-data value in the layer dialog), write it into the grid's cells of -1 "
                      "and state it in the header in place of \"data ignore value = -1\"."))
        << r.out;
    EXPECT_FALSE(r.Has("Give the layer the no-data value -1")) << r.out;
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
// cell holds, and field 7 naming 0: the refusal says that x reads every cell
// as a class, as GDAL reads the map, and first tells x, which keeps class 0
// (0.20 ha, 3 classes); where the cells of 0 are the map's outside, a copy
// declaring 0 reads them as no-data and gives the map's numbers.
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
    const std::string command = "gdal_translate -a_nodata 0 '" + U8(map) + "' '<folder of yours>/zero_nodata.tif'";
    EXPECT_TRUE(r.Has("field 7 (no-data value) holds \"0\", but the band declares the no-data value ")) << r.out;
    EXPECT_TRUE(r.Has("; no cell holds the band's value, which the writer of a PCRaster, SAGA or BT copy adds of its "
                      "own, so x reads every cell as a class, as GDAL reads the map, where 0 reads its cells of 0 as "
                      "no-data: write x there to read the map as GDAL does; where the cells of 0 mark the map's "
                      "outside, make 0 the band's no-data value with GDAL (" + command + ")"))
        << r.out;
    ExpectAreaAndClasses("pcraster_x", U8(map) + ", x, 999, x, x, 1, x, IDF_PCRaster", "0.2000", "3.0000");

    const fs::path mine = m_Dir.path() / "mine_pcraster";
    fs::create_directories(mine);
    const fs::path copy = RunGdalCommand(command, mine);
    ASSERT_EQ(copy, mine / "zero_nodata.tif");
    ExpectTheMapsNumbers("pcraster_copy", U8(copy) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
}

// A map of unsigned cells, whose field 7 gives -1 where cells of 1 are a
// class: the advice proposes a value the copy's cells hold (GDAL would clamp
// -3 to 0 in a Byte copy, and the copy would lose class 0), and followed as
// printed it gives every class of the map. A Byte map whose cells hold
// every byte is copied to a wider signed type.
TEST_F(ConsoleNoData, AnUnsignedMapsAdviceProposesAValueItsCopyHoldsAndKeepsEveryClass) {
    // Classes 0, 1 and 2 over 20 cells of 100 m2: 0.20 ha, 3 classes.
    const std::vector<int> three = {0, 0, 1, 1, 2, 0, 1, 1, 2, 2, 0, 0, 1, 2, 2, 1, 1, 0, 0, 2};
    // Every byte once, 256 cells of 100 m2: 2.56 ha, 256 classes.
    std::vector<int> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = i;
    struct Case {
        const char* name;
        const char* file;
        GDALDataType type;
        const char* format;
        const char* code;
        const std::vector<int>* cells;
        int side;           // cells across (and down, for the square map)
        const char* value;  // the value proposed
        const char* ta;
        const char* pr;
    };
    const Case cases[] = {
        {"byte", "byte.tif", GDT_Byte, "GTiff", "IDF_GeoTIFF", &three, 5, "such as 3,", "0.2000", "3.0000"},
        {"uint16", "uint16.tif", GDT_UInt16, "GTiff", "IDF_GeoTIFF", &three, 5, "such as 3,", "0.2000", "3.0000"},
        {"uint32", "uint32.tif", GDT_UInt32, "GTiff", "IDF_GeoTIFF", &three, 5, "such as 3,", "0.2000", "3.0000"},
        {"imagine", "imagine.img", GDT_UInt16, "HFA", "IDF_EIMG", &three, 5, "such as 3,", "0.2000", "3.0000"},
        {"allbytes", "allbytes.tif", GDT_Byte, "GTiff", "IDF_GeoTIFF", &bytes, 16, "such as -256,", "2.5600",
         "256.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_Dir.path() / c.file;
        const int rows = c.side == 5 ? 4 : c.side;
        WriteGrid(file, *c.cells, c.side, rows, c.type, c.format);
        const vlmtest::ProgramRun r = RunLine(c.name, U8(file) + ", x, 999, x, x, 1, -1, " + c.code);
        EXPECT_EQ(r.code, 5) << r.out;
        const std::string advice = LineWith(r.out, "The no-data value -1 of the layer " + U8(file));
        ASSERT_FALSE(advice.empty()) << r.out;
        EXPECT_TRUE(r.Has(c.value)) << r.out;
        const fs::path mine = m_Dir.path() / ("mine_" + std::string(c.name));
        fs::create_directories(mine);
        const fs::path copy = FollowCopyAdvice(advice, mine);
        ASSERT_TRUE(fs::exists(copy)) << advice;
        ExpectAreaAndClasses(std::string(c.name) + "_copy", U8(copy) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", c.ta, c.pr);
    }
}

// A raw grid whose ENVI or EHdr header states a no-data value that is no
// whole 32-bit number: no cell holds it, so GDAL reads every cell as a class.
// Field 7 naming a class beside it (3 beside -3.5, cut to -3) is refused and
// told a value field 7 takes, never the header's own; that value followed
// gives every class (classes 1, 2 and the frame's, 0.20 ha), as the ESRI
// type reading the same grid with x does.
TEST_F(ConsoleNoData, AHeadersNoDataThatIsNoWholeNumberIsNeverCutNorProposed) {
    struct Case {
        const char* stated;
        int frame;  // the value of the 14 cells around classes 1 and 2, given in field 7
        bool envi;
    };
    const Case cases[] = {
        {"nan", 3, true},   {"inf", 3, true},  {"1e10", 3, true}, {"4.5", 4, true},  {"-3.5", 3, true},
        {"nan", 3, false},  {"4.5", 4, false}, {"-3.5", 3, false},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string name = "frac" + std::to_string(k++);
        SCOPED_TRACE(name + " " + c.stated);
        std::vector<int> cells = kCells;
        for (int& v : cells)
            if (v == -1) v = c.frame;
        const fs::path grid = m_Dir.path() / (name + (c.envi ? ".raw" : ".bil"));
        vlmtest::WriteFileBytes(grid, Raw16Bytes(cells));
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".hdr"),
                                c.envi ? "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = "
                                         "ENVI Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\ndata "
                                         "ignore value = " + std::string(c.stated) + "\n"
                                       : "ncols 5\nnrows 4\nnbands 1\nnbits 16\npixeltype signedint\nbyteorder I\n"
                                         "layout bil\nulxmap 5\nulymap 35\nxdim 10\nydim 10\nnodata " +
                                             std::string(c.stated) + "\n");
        const std::string head = U8(grid) + ", 10, 999, 4, 5, 1, ";
        const vlmtest::ProgramRun r = RunLine(name, head + std::to_string(c.frame) + ", IDF_16BIT");
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("which is no whole number of 32 bits: no cell holds it")) << r.out;
        EXPECT_FALSE(r.Has("Give the layer the no-data value " + std::string(c.stated))) << r.out;
        std::smatch proposed;
        ASSERT_TRUE(std::regex_search(r.out, proposed, std::regex("no cell holds, such as (-?[0-9]+) \\(field 7")))
            << r.out;
        ExpectAreaAndClasses(name + "_advised", head + proposed[1].str() + ", IDF_16BIT", "0.2000", "3.0000");
        // The ESRI type reads the band as GDAL does: x takes no class with it.
        if (!c.envi)
            ExpectAreaAndClasses(name + "_esri", U8(grid) + ", x, 999, x, x, 1, x, IDF_EHDR", "0.2000", "3.0000");
    }
}

// A raw grid whose header (ENVI, EHdr, or the metadata file beside it)
// states +7, the map's outside, with field 7 giving -7: the cells of 7 are
// the header's no-data, as they are for a GeoTIFF whose band declares 7.
TEST_F(ConsoleNoData, AHeadersNoDataGivenWithTheOtherSignRunsAsTheBandsOwn) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 7;
    const std::string envi = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                             "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    vlmtest::WriteFileBytes(m_Dir.path() / "envi.raw", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "envi.hdr", envi + "data ignore value = 7\n");
    vlmtest::WriteFileBytes(m_Dir.path() / "ehdr.bil", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "ehdr.hdr", "ncols 5\nnrows 4\nnbands 1\nnbits 16\npixeltype signedint\n"
                                                       "byteorder I\nlayout bil\nulxmap 5\nulymap 35\nxdim 10\n"
                                                       "ydim 10\nnodata 7\n");
    vlmtest::WriteFileBytes(m_Dir.path() / "pam.raw", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "pam.hdr", envi);
    vlmtest::WriteFileBytes(m_Dir.path() / "pam.raw.aux.xml", "<PAMDataset><PAMRasterBand band=\"1\"><NoDataValue>7"
                                                              "</NoDataValue></PAMRasterBand></PAMDataset>\n");
    const double seven = 7.0;
    WriteTiff(m_Dir.path() / "seven.tif", cells, &seven);
    const std::pair<const char*, const char*> lines[] = {
        {"envi", "envi.raw, 10, 999, 4, 5, 1, -7, IDF_16BIT"},
        {"ehdr", "ehdr.bil, 10, 999, 4, 5, 1, -7, IDF_16BIT"},
        {"pam", "pam.raw, 10, 999, 4, 5, 1, -7, IDF_16BIT"},
        {"ehdrtype", "ehdr.bil, x, 999, x, x, 1, -7, IDF_EHDR"},
        {"geotiff", "seven.tif, x, 999, x, x, 1, -7, IDF_GeoTIFF"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.first);
        ExpectTheMapsNumbers(line.first, U8(m_Dir.path() / line.second));
    }
}

// A raw grid whose header states -9999 and whose field 7 gives x (read as 0)
// or 5, where no cell holds either value by its absolute value: both read no
// cell as no-data, and the grid runs as the previous release ran it (6 cells
// of classes, 14 of background, 0.20 ha).
TEST_F(ConsoleNoData, AHeadersNoDataAndField7ThatNoCellHoldsRunAlike) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 999;
    vlmtest::WriteFileBytes(m_Dir.path() / "unheld.bil", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "unheld.hdr", "ncols 5\nnrows 4\nnbands 1\nnbits 16\npixeltype "
                                                         "signedint\nbyteorder I\nlayout bil\nulxmap 5\nulymap 35\n"
                                                         "xdim 10\nydim 10\nnodata -9999\n");
    for (const char* field7 : {"x", "5"}) {
        SCOPED_TRACE(field7);
        ExpectAreaAndClasses(std::string("unheld_") + field7,
                             U8(m_Dir.path() / "unheld.bil") + ", 10, 999, 4, 5, 1, " + field7 + ", IDF_16BIT",
                             "0.2000", "2.0000");
    }
}

// The other way round: the file states -7 and field 7 gives 7, naming the
// cells of 7, the map's outside, as no-data; a band's -7 gives way to it as a
// raw grid's header does, and nothing is refused as a class lost.
TEST_F(ConsoleNoData, AFieldsPositiveNoDataBesideTheFilesNegativeTwinRunsAsTheMapsOutside) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 7;
    const std::string envi = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                             "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    vlmtest::WriteFileBytes(m_Dir.path() / "envi.raw", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "envi.hdr", envi + "data ignore value = -7\n");
    vlmtest::WriteFileBytes(m_Dir.path() / "ehdr.bil", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "ehdr.hdr", "ncols 5\nnrows 4\nnbands 1\nnbits 16\npixeltype signedint\n"
                                                       "byteorder I\nlayout bil\nulxmap 5\nulymap 35\nxdim 10\n"
                                                       "ydim 10\nnodata -7\n");
    const double minus_seven = -7.0;
    WriteTiff(m_Dir.path() / "minusseven.tif", cells, &minus_seven);
    const std::pair<const char*, const char*> lines[] = {
        {"envi", "envi.raw, 10, 999, 4, 5, 1, 7, IDF_16BIT"},
        {"ehdrtype", "ehdr.bil, x, 999, x, x, 1, 7, IDF_EHDR"},
        {"geotiff", "minusseven.tif, x, 999, x, x, 1, 7, IDF_GeoTIFF"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.first);
        ExpectTheMapsNumbers(line.first, U8(m_Dir.path() / line.second));
    }
}

// A raw grid whose ENVI header states -1 while class 1 lies inside: field 7
// giving the same -1 is told first to restate the header with the cells,
// and the grid so mended gives the map's numbers without a second refusal.
TEST_F(ConsoleNoData, AHeadersNegativeNoDataTakingAClassIsToldFirstToRestateTheHeader) {
    const std::string header = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                               "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    vlmtest::WriteFileBytes(m_Dir.path() / "minus.raw", Raw16Bytes(kCells));
    vlmtest::WriteFileBytes(m_Dir.path() / "minus.hdr", header + "data ignore value = -1\n");
    const vlmtest::ProgramRun r = RunLine("minus", U8(m_Dir.path() / "minus.raw") + ", 10, 999, 4, 5, 1, -1, IDF_16BIT");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("such as -3 (field 7 of its batch line, or the no-data value in the layer dialog), and state -3 "
                      "in the header in place of \"data ignore value = -1\"; its 14 cells of -1"))
        << r.out;
    EXPECT_TRUE(r.Has("write -3 into them as well.")) << r.out;
    std::vector<int> rewritten = kCells;
    for (int& v : rewritten)
        if (v == -1) v = -3;
    vlmtest::WriteFileBytes(m_Dir.path() / "restated.raw", Raw16Bytes(rewritten));
    vlmtest::WriteFileBytes(m_Dir.path() / "restated.hdr", header + "data ignore value = -3\n");
    ExpectTheMapsNumbers("restated", U8(m_Dir.path() / "restated.raw") + ", 10, 999, 4, 5, 1, -3, IDF_16BIT");
}

// A header that states 0, the background value of field 3: the advice gives
// the layer 0 together with another background value, never 0 alone, which
// the background would refuse; followed, it gives the map's numbers.
TEST_F(ConsoleNoData, AHeadersNoDataThatIsTheBackgroundIsToldWithAnotherBackground) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 0;
    vlmtest::WriteFileBytes(m_Dir.path() / "zero.raw", Raw16Bytes(cells));
    vlmtest::WriteFileBytes(m_Dir.path() / "zero.hdr", "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\n"
                                                       "file type = ENVI Standard\ndata type = 2\ninterleave = bsq\n"
                                                       "byte order = 0\ndata ignore value = 0\n");
    const std::string head = U8(m_Dir.path() / "zero.raw");
    const vlmtest::ProgramRun r = RunLine("zero", head + ", 10, 0, 4, 5, 1, 5, IDF_16BIT");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("Give the layer the no-data value 0 (field 7 of its batch line, or the no-data value in the layer "
                      "dialog) and a background value whose absolute value no cell holds (field 3 of its batch line"))
        << r.out;
    EXPECT_FALSE(r.Has("layer dialog).")) << r.out;
    ExpectTheMapsNumbers("zero_advised", head + ", 10, 999, 4, 5, 1, 0, IDF_16BIT");
}

// A SAGA or BT map whose writer declared a value no cell holds, and field 7
// naming -1 where no cell holds -1 but class 1 lies inside: -1 would take
// the class, and a band of the copy could not store it (an unsigned one holds
// 0 in its place), so the refusal tells x, which keeps every class, and x
// runs as the GeoTIFF of the same cells (6 cells of classes, 14 of
// background, 0.20 ha).
TEST_F(ConsoleNoData, AField7WhoseTwinIsAClassBesideAWritersOwnNoDataIsToldToWriteX) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 0;
    struct Case {
        const char* name;
        const char* format;
        const char* file;
        const char* code;
        GDALDataType type;
    };
    const Case cases[] = {
        {"saga_unsigned", "SAGA", "twin.sdat", "IDF_SagaGIS", GDT_UInt16},
        {"bt_signed", "BT", "twin.bt", "IDF_BT", GDT_Int16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tif = m_Dir.path() / (std::string(c.name) + ".tif");
        WriteTiff(tif, cells, nullptr, c.type);
        const fs::path copy = m_Dir.path() / c.file;
        GDALDatasetH src = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
        ASSERT_NE(src, nullptr);
        GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(c.format), U8(copy).c_str(), src, FALSE, nullptr,
                                          nullptr, nullptr);
        ASSERT_NE(out, nullptr);
        GDALClose(out);
        GDALClose(src);
        const vlmtest::ProgramRun r = RunLine(c.name, U8(copy) + ", x, 0, x, x, 1, -1, " + c.code);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_TRUE(r.Has("nor -1, and -1, taken by its absolute value, would read the cells of class 1 as no-data: "
                          "write x there to read every cell as a class"))
            << r.out;
        EXPECT_FALSE(r.Has("-a_nodata -1")) << r.out;
        EXPECT_FALSE(r.Has("the map's outside")) << r.out;
        ExpectAreaAndClasses(std::string(c.name) + "_x", U8(copy) + ", x, 0, x, x, 1, x, " + c.code, "0.2000",
                             "2.0000");
    }
}

// A GeoTIFF whose band declares -9999, which no cell holds, and field 7
// naming the background value 999 of field 3: a copy declaring 999 would be
// refused again (background and no-data cannot share it), so the refusal
// tells x, which leaves those cells the background (6 cells of classes, 14 of
// background, 0.20 ha), and names no writer the map does not have.
TEST_F(ConsoleNoData, AField7NamingTheBackgroundBesideABandsUnheldNoDataIsToldToWriteX) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 999;
    const double declared = -9999.0;
    const fs::path tif = m_Dir.path() / "background.tif";
    WriteTiff(tif, cells, &declared);
    const vlmtest::ProgramRun r = RunLine("background", U8(tif) + ", x, 999, x, x, 1, 999, IDF_GeoTIFF");
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("no cell holds the band's value, and 999 is the background value of field 3, which the no-data "
                      "value cannot share: write x there"))
        << r.out;
    EXPECT_FALSE(r.Has("-a_nodata 999")) << r.out;
    EXPECT_FALSE(r.Has("PCRaster, SAGA or BT")) << r.out;
    ExpectAreaAndClasses("background_x", U8(tif) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", "0.2000", "2.0000");
}

// A SAGA, PCRaster or BT map, background 0 and field 7 naming 9999, the
// README's own line, where the band declares a value its writer added: no
// cell holds either, so nothing is no-data either way, and the map runs as
// the GeoTIFF of the same cells (6 cells of classes, 14 of background, 0.20 ha).
// A GeoTIFF whose band declares such a value is told that nothing is no-data
// either way.
TEST_F(ConsoleNoData, ABandsOwnNoDataAndField7ThatNoCellHoldsRunAsTheGeoTiffDoes) {
    std::vector<int> cells = kCells;
    for (int& v : cells)
        if (v == -1) v = 0;
    const fs::path tif = m_Dir.path() / "plain.tif";
    WriteTiff(tif, cells, nullptr, GDT_Int32);
    struct Case {
        const char* name;
        const char* format;
        const char* file;
        const char* code;
        const char* option;
    };
    const Case cases[] = {
        {"saga", "SAGA", "plain.sdat", "IDF_SagaGIS", nullptr},
        {"pcraster", "PCRaster", "plain.map", "IDF_PCRaster", "PCRASTER_VALUESCALE=VS_NOMINAL"},
        {"bt", "BT", "plain.bt", "IDF_BT", nullptr},
    };
    const vlmtest::ProgramRun plain = RunLine("plain", U8(tif) + ", x, 0, x, x, 1, 9999, IDF_GeoTIFF");
    ASSERT_EQ(plain.code, 0) << plain.out;
    auto expected = LandValues(m_Dir.path() / "res_plain" / "out.land");
    expected.erase("LID");  // the map's own name
    EXPECT_EQ(expected.at("TA"), "0.2000");
    EXPECT_EQ(expected.at("PR"), "2.0000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = m_Dir.path() / c.file;
        GDALDatasetH src = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
        ASSERT_NE(src, nullptr);
        const char* options[] = {c.option, nullptr};
        GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(c.format), U8(copy).c_str(), src, FALSE,
                                          const_cast<char**>(options), nullptr, nullptr);
        ASSERT_NE(out, nullptr);
        int declared = 0;
        GDALGetRasterNoDataValue(GDALGetRasterBand(out, 1), &declared);
        EXPECT_TRUE(declared);
        GDALClose(out);
        GDALClose(src);
        const vlmtest::ProgramRun r = RunLine(c.name, U8(copy) + ", x, 0, x, x, 1, 9999, " + c.code);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("<file>")) << r.out;
        auto land = LandValues(m_Dir.path() / ("res_" + std::string(c.name)) / "out.land");
        land.erase("LID");
        EXPECT_EQ(land, expected);
    }
    // A GeoTIFF whose user declared 9999 there is told exactly that, and x runs.
    const double declared = 9999.0;
    const fs::path own = m_Dir.path() / "own.tif";
    WriteTiff(own, cells, &declared, GDT_Int32);
    const vlmtest::ProgramRun told = RunLine("own", U8(own) + ", x, 0, x, x, 1, 5, IDF_GeoTIFF");
    EXPECT_EQ(told.code, 3) << told.out;
    EXPECT_TRUE(told.Has("but the band declares the no-data value 9999; no cell holds either value, so either reads "
                         "no cell as no-data; write x there to take the band's own"))
        << told.out;
    EXPECT_FALSE(told.Has("the map's outside")) << told.out;
    const vlmtest::ProgramRun x = RunLine("own_x", U8(own) + ", x, 0, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_EQ(x.code, 0) << x.out;
    auto land = LandValues(m_Dir.path() / "res_own_x" / "out.land");
    land.erase("LID");
    EXPECT_EQ(land, expected);
}

// A band that declares no no-data value, whose cells hold the value of field
// 7 with the other sign: the log names the cells by the sign they hold.
TEST_F(ConsoleNoData, TheCellsReadAsNoDataAreNamedByTheSignTheyHold) {
    struct Case {
        const char* name;
        int frame;
        const char* field7;
        const char* said;
    };
    const Case cases[] = {
        {"minus", -9999, "9999", "its 14 cells of value -9999 are read as no-data"},
        {"plus", 9999, "9999", "its 14 cells of value 9999 are read as no-data"},
        {"both", 0, "-9", "its 7 cells of value -9 and its 7 cells of value 9 are read as no-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> cells = kCells;
        int n = 0;
        for (int& v : cells)
            if (v == -1) v = c.frame != 0 ? c.frame : (n++ % 2 ? 9 : -9);
        const fs::path file = m_Dir.path() / (std::string(c.name) + ".tif");
        WriteTiff(file, cells, nullptr, GDT_Int32);
        const vlmtest::ProgramRun r = RunLine(c.name, U8(file) + ", x, 999, x, x, 1, " + c.field7 + ", IDF_GeoTIFF");
        EXPECT_TRUE(r.Has(c.said)) << r.out;
    }
}

// A map in feet or degrees that declares no no-data value, read with x: the
// advice marks the cells a reprojection adds outside the map with 0, the
// layer's own no-data value, which every cell type holds (and names the
// map's cells of 0 as no-data, which GDAL would otherwise write as 1), names
// the files, and followed as printed (a UTM code and 10 m cells filled in)
// gives every class of the layer: every value of the map but 0 (and negative
// values, outside the landscape). Blocks of 2 x 2 cells of 30.48 m.
TEST_F(ConsoleNoData, AReprojectionAdviceFollowedAsPrintedKeepsEveryClass) {
    std::vector<int> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = i;
    struct Case {
        const char* name;
        GDALDataType type;
        bool feet;                // else no coordinate system, cells of 0.0005 degrees
        std::vector<int> blocks;  // 3 x 3 blocks of 2 x 2 cells, or 16 x 16 cells where 256
        const char* option;       // the option the advice gives
        const char* utm;
        const char* pr;
    };
    const Case cases[] = {
        {"byte", GDT_Byte, true, {0, 1, 2, 3, 255, 1, 2, 3, 0}, "-srcnodata 0 -dstnodata 0 ", "EPSG:32610", "4.0000"},
        {"uint16", GDT_UInt16, true, {0, 1, 2, 3, 65535, 1, 2, 3, 0}, "-srcnodata 0 -dstnodata 0 ", "EPSG:32610",
         "4.0000"},
        {"int16", GDT_Int16, true, {1, 2, 3, 5, 300, 1, 2, 3, 5}, "-srcnodata 0 -dstnodata 0 ", "EPSG:32610", "5.0000"},
        {"allbytes", GDT_Byte, true, bytes, "-srcnodata 0 -dstnodata 0 ", "EPSG:32610", "255.0000"},
        {"degrees", GDT_Byte, false, {0, 1, 2, 3, 255, 1, 2, 3, 0}, "-srcnodata 0 -dstnodata 0 ", "EPSG:32632",
         "4.0000"},
        // Signed bytes, which GDAL's tools take by their unsigned byte, kept
        // signed; classes 1, 2, 3, 100 (-1 lies outside the landscape).
        {"signedbytes", GDT_Byte, true, {-1, 1, 2, 3, 100, 1, 2, 3, -1},
         "-srcnodata 0 -dstnodata 0 -co PIXELTYPE=SIGNEDBYTE ", "EPSG:32610", "4.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int side = c.blocks.size() == 9 ? 6 : 16;
        std::vector<int> cells(static_cast<size_t>(side * side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                cells[static_cast<size_t>(y * side + x)] =
                    side == 6 ? c.blocks[static_cast<size_t>(y / 2 * 3 + x / 2)] : c.blocks[static_cast<size_t>(y * side + x)];
        const fs::path map = m_Dir.path() / (std::string(c.name) + ".tif");
        {
            GDALAllRegister();
            const char* signed_bytes[] = {"PIXELTYPE=SIGNEDBYTE", nullptr};
            GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), side, side, 1, c.type,
                                         c.blocks[0] < 0 ? const_cast<char**>(signed_bytes) : nullptr);
            ASSERT_NE(ds, nullptr);
            double feet[6] = {6000000.0, 100.0, 0.0, 2000000.0, 0.0, -100.0};
            double degrees[6] = {10.0, 0.0005, 0.0, 50.0, 0.0, -0.0005};
            GDALSetGeoTransform(ds, c.feet ? feet : degrees);
            if (c.feet) {
                OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
                ASSERT_EQ(OSRSetFromUserInput(srs, "EPSG:2227"), OGRERR_NONE);
                GDALSetSpatialRef(ds, srs);
                OSRDestroySpatialReference(srs);
            }
            // A signed byte is written as its unsigned byte, as GDAL takes it.
            for (int& v : cells)
                if (v < 0 && c.type == GDT_Byte) v += 256;
            EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, side, side, cells.data(), side, side,
                                   GDT_Int32, 0, 0),
                      CE_None);
            GDALClose(ds);
        }
        const vlmtest::ProgramRun r = RunLine(c.name, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has(std::string("-r near -novshift ") + c.option)) << r.out;
        const fs::path mine = m_Dir.path() / ("mine_" + std::string(c.name));
        fs::create_directories(mine);
        // Each command as printed, in its order.
        if (!c.feet) {
            const std::string declare = Between(r.out, "If they are degrees, declare them first (", {")"});
            ASSERT_FALSE(declare.empty()) << r.out;
            ASSERT_FALSE(RunGdalCommand(declare, mine).empty());
        }
        const std::string warp = Between(r.out, c.feet ? "Reproject it with " : "reproject it with ", {": -r near"});
        ASSERT_FALSE(warp.empty()) << r.out;
        // Signed bytes are declared in a second command.
        const size_t then = warp.find(", then ");
        fs::path copy = RunGdalCommand(warp.substr(0, then), mine, {{"EPSG:<code>", c.utm}, {"<size> <size>", "10 10"}});
        if (then != std::string::npos) copy = RunGdalCommand(warp.substr(then + 7), mine);
        ASSERT_EQ(copy, mine / (std::string(c.name) + "_metres.tif"));
        std::smatch given;
        ASSERT_TRUE(std::regex_search(r.out, given, std::regex("give (-?[0-9]+) as the layer's no-data value"))) << r.out;
        const vlmtest::ProgramRun run = RunLine(std::string(c.name) + "_copy", U8(copy) + ", x, 999, x, x, 1, " +
                                                                                  given[1].str() + ", IDF_GeoTIFF");
        ASSERT_EQ(run.code, 0) << run.out;
        auto land = LandValues(m_Dir.path() / ("res_" + std::string(c.name) + "_copy") / "out.land");
        EXPECT_EQ(land["PR"], c.pr) << run.out;
    }
}

// A copy made with a no-data value its cell type does not hold (-dstnodata
// 9999 or -9999 on a Byte map of classes 0, 1, 2, 3 and 255): GDAL declared
// 255 or 0 in its place, onto a class. Field 7 naming the value given is told
// so, not to write x (which ran without the class), with a value the copy's
// cells hold; the copy made again with it, as printed, keeps every class.
TEST_F(ConsoleNoData, AField7BeyondTheBandsCellTypeIsToldTheValueGdalClampedItTo) {
    const std::vector<int> blocks = {0, 1, 2, 3, 255, 1, 2, 3, 0};
    std::vector<int> cells(36);
    for (int i = 0; i < 36; ++i) cells[static_cast<size_t>(i)] = blocks[static_cast<size_t>(i / 6 / 2 * 3 + i % 6 / 2)];
    const fs::path map = m_Dir.path() / "feet.tif";
    ASSERT_NO_FATAL_FAILURE(WriteFeetMap(map, cells, 6, 6, GDT_Byte));
    const std::pair<const char*, const char*> cases[] = {{"9999", "255"}, {"-9999", "0"}};
    int k = 0;
    for (const auto& [given, clamped] : cases) {
        SCOPED_TRACE(given);
        const fs::path mine = m_Dir.path() / ("clamped" + std::to_string(k++));
        fs::create_directories(mine);
        const std::string warp = "gdalwarp -t_srs EPSG:32610 -tr 10 10 -r near -novshift -dstnodata " +
                                 std::string(given) + " \"" + U8(map) + "\" \"" + U8(mine / "copy.tif") + "\"";
        ASSERT_FALSE(RunGdalCommand(warp, mine).empty());
        const std::string line = U8(mine / "copy.tif") + ", x, 999, x, x, 1, ";
        const vlmtest::ProgramRun r = RunLine(mine.filename().u8string(), line + given + ", IDF_GeoTIFF");
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_TRUE(r.Has("but the band declares the no-data value " + std::string(clamped) +
                          "; the band's Byte cells hold no value beyond 0 to 255, and GDAL writes " + given +
                          " into them as " + clamped))
            << r.out;
        EXPECT_TRUE(r.Has("such as 4 (-dstnodata 4 in place of -dstnodata " + std::string(given) + ")")) << r.out;
        EXPECT_FALSE(r.Has("write x there")) << r.out;
        std::string again = warp;
        again.replace(again.find("-dstnodata " + std::string(given)), 11 + std::string(given).size(), "-dstnodata 4");
        again.replace(again.find("copy.tif"), 8, "again.tif");
        ASSERT_FALSE(RunGdalCommand(again, mine).empty());
        const std::string name = mine.filename().u8string() + "_again";
        const vlmtest::ProgramRun run = RunLine(name, U8(mine / "again.tif") + ", x, 999, x, x, 1, 4, IDF_GeoTIFF");
        ASSERT_EQ(run.code, 0) << run.out;
        EXPECT_EQ(LandValues(m_Dir.path() / ("res_" + name) / "out.land")["PR"], "5.0000") << run.out;
    }
}

// Field 7 naming cells of a map whose band declares a value no cell holds (a
// header's -3.5, nan or 4.5 under the ESRI type, a writer's own value of a
// SAGA, PCRaster or BT copy, an EHdr header's -9999): the refusal says that
// x reads every cell as a class, as GDAL reads the map, and tells x first,
// which runs with every class; where those cells are the map's outside, the
// copy it tells runs as printed, also where they hold -5 beside class 5 (a
// copy declaring -5 would take class 5: the cells are written as -3, the
// smallest value whose absolute value no cell holds).
TEST_F(ConsoleNoData, AField7BesideABandsUnheldNoDataIsToldXFirstAndEachAdviceRuns) {
    // The frame around classes 1 and 2 (three cells each), or around classes
    // 1, 2 and 5 (two cells each) where it holds -5.
    const std::vector<int> twin = {-5, -5, -5, -5, -5,  //
                                   -5, 1,  5,  2,  -5,  //
                                   -5, 1,  2,  5,  -5,  //
                                   -5, -5, -5, -5, -5};
    struct Case {
        const char* name;
        const char* format;  // nullptr: an EHdr grid written by hand
        const char* stated;  // its header's NODATA
        const char* file;
        const char* code;
        GDALDataType type;
        int frame;  // 0: the cells of |twin|
        const char* x_ta;
        const char* x_pr;
        const char* copy_ta;
        const char* copy_pr;
    };
    const Case cases[] = {
        {"frac", nullptr, "-3.5", "frac.bil", "IDF_EHDR", GDT_Int16, 3, "0.2000", "3.0000", "0.0600", "2.0000"},
        {"nan", nullptr, "nan", "nan.bil", "IDF_EHDR", GDT_Int16, 3, "0.2000", "3.0000", "0.0600", "2.0000"},
        {"half", nullptr, "4.5", "half.bil", "IDF_EHDR", GDT_Int16, 4, "0.2000", "3.0000", "0.0600", "2.0000"},
        {"ehdr_twin", nullptr, "-9999", "etwin.bil", "IDF_EHDR", GDT_Int16, 0, "0.0600", "3.0000", "0.0600", "3.0000"},
        {"saga_twin", "SAGA", nullptr, "stwin.sdat", "IDF_SagaGIS", GDT_Int16, 0, "0.0600", "3.0000", "0.0600",
         "3.0000"},
        {"pcraster_twin", "PCRaster", nullptr, "ptwin.map", "IDF_PCRaster", GDT_Int32, 0, "0.0600", "3.0000",
         "0.0600", "3.0000"},
        {"bt_twin", "BT", nullptr, "btwin.bt", "IDF_BT", GDT_Int16, 0, "0.0600", "3.0000", "0.0600", "3.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> cells = twin;
        if (c.frame != 0) {
            cells = kCells;
            for (int& v : cells)
                if (v == -1) v = c.frame;
        }
        const int field7 = c.frame != 0 ? c.frame : -5;
        const fs::path file = m_Dir.path() / c.file;
        if (!c.format) {
            vlmtest::WriteFileBytes(file, Raw16Bytes(cells));
            vlmtest::WriteFileBytes(fs::path(file).replace_extension(".hdr"),
                                    "ncols 5\nnrows 4\nnbands 1\nnbits 16\npixeltype signedint\nbyteorder I\n"
                                    "layout bil\nulxmap 5\nulymap 35\nxdim 10\nydim 10\nnodata " +
                                        std::string(c.stated) + "\n");
        } else {
            const fs::path tif = m_Dir.path() / (std::string(c.name) + "_src.tif");
            WriteTiff(tif, cells, nullptr, c.type);
            GDALDatasetH src = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
            ASSERT_NE(src, nullptr);
            const char* options[] = {"PCRASTER_VALUESCALE=VS_NOMINAL", nullptr};
            GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(c.format), U8(file).c_str(), src, FALSE,
                                              const_cast<char**>(options), nullptr, nullptr);
            ASSERT_NE(out, nullptr);
            GDALClose(out);
            GDALClose(src);
        }
        const std::string head = U8(file) + ", x, 999, x, x, 1, ";
        const vlmtest::ProgramRun r = RunLine(c.name, head + std::to_string(field7) + ", " + c.code);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("the map's outside, as a class")) << r.out;
        EXPECT_TRUE(r.Has("so x reads every cell as a class, as GDAL reads the map, where " + std::to_string(field7) +
                          " reads its cells of " + std::to_string(field7) +
                          " as no-data: write x there to read the map as GDAL does; where the cells of " +
                          std::to_string(field7) + " mark the map's outside, "))
            << r.out;
        // The first advice, x.
        ExpectAreaAndClasses(std::string(c.name) + "_x", head + "x, " + c.code, c.x_ta, c.x_pr);
        // The second, as printed.
        const std::string command = Between(r.out, "with GDAL (", {" writes its", ")"});
        ASSERT_FALSE(command.empty()) << r.out;
        if (c.frame == 0) {
            EXPECT_TRUE(r.Has("gdalwarp -srcnodata -5 -dstnodata -3 ")) << r.out;
        }
        const fs::path mine = m_Dir.path() / ("mine_" + std::string(c.name));
        fs::create_directories(mine);
        const fs::path copy = RunGdalCommand(command, mine);
        ASSERT_FALSE(copy.empty()) << command;
        EXPECT_TRUE(r.Has("and read the copy as a GeoTIFF grid with x as its no-data value")) << r.out;
        ExpectAreaAndClasses(std::string(c.name) + "_copy", U8(copy) + ", x, 999, x, x, 1, x, IDF_GeoTIFF", c.copy_ta,
                             c.copy_pr);
    }
}

// A raw grid whose metadata file beside it (.aux.xml, read by GDAL) declares
// -1 while class 1 lies inside: whether field 7 gives -1 or the -3 advised,
// the refusal names that file and the edit that changes its value, and every
// step it prints, followed (field 7, the file, the cells of -1), gives the
// map's numbers without a further refusal.
TEST_F(ConsoleNoData, AMetadataFilesNoDataTakingAClassIsNamedWithTheEditThatChangesIt) {
    const std::string envi = "ENVI\nsamples = 5\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI "
                             "Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
    for (const char* field7 : {"-1", "-3"}) {
        SCOPED_TRACE(field7);
        const fs::path folder = m_Dir.path() / (std::string("pam") + field7);
        fs::create_directories(folder);
        const fs::path grid = folder / "pam.raw";
        const fs::path aux = folder / "pam.raw.aux.xml";
        vlmtest::WriteFileBytes(grid, Raw16Bytes(kCells));
        vlmtest::WriteFileBytes(folder / "pam.hdr", envi);
        const std::string declared = "<NoDataValue>-1</NoDataValue>";
        vlmtest::WriteFileBytes(aux, "<PAMDataset><PAMRasterBand band=\"1\">" + declared +
                                         "</PAMRasterBand></PAMDataset>\n");
        const std::string head = U8(grid) + ", 10, 999, 4, 5, 1, ";
        const vlmtest::ProgramRun r = RunLine(std::string("pam") + field7, head + field7 + ", IDF_16BIT");
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("such as -3 (field 7 of its batch line, or the no-data value in the layer dialog)")) << r.out;
        EXPECT_TRUE(r.Has(" in place of -1 in the NoDataValue element of the metadata file " + U8(aux) + " (" +
                          declared + "), which GDAL reads beside the grid"))
            << r.out;
        EXPECT_TRUE(r.Has("write -3 into them as well.") || r.Has("write it into the grid's cells of -1")) << r.out;
        EXPECT_FALSE(r.Has("Give the layer the no-data value -1")) << r.out;
        // Every step: the metadata file's value, the cells of -1, field 7.
        std::string text = vlmtest::ReadFileBytes(aux);
        text.replace(text.find(declared), declared.size(), "<NoDataValue>-3</NoDataValue>");
        vlmtest::WriteFileBytes(aux, text);
        std::vector<int> rewritten = kCells;
        for (int& v : rewritten)
            if (v == -1) v = -3;
        vlmtest::WriteFileBytes(grid, Raw16Bytes(rewritten));
        ExpectTheMapsNumbers(std::string("pam_followed") + field7, head + "-3, IDF_16BIT");
    }
}

}  // namespace

// The value the reprojection advice gives the copy's outside is never the
// layer's background, nor its negative: a map in feet of classes 1, 2 and 5
// declaring 99999 (no Int16 cell holds it, so that the advice reads the cells
// for a free value), whose background (field 3) is 3, the smallest value no
// cell holds, gets 4
// (as -4, signed cells), and followed as printed with that background runs to
// the map's 3 classes over its 20 cells.
TEST_F(ConsoleNoData, TheReprojectionAdviceKeepsItsNoDataOffTheBackground) {
    const fs::path map = m_Dir.path() / "feet.tif";
    std::vector<int> cells;
    for (int c : kCells) cells.push_back(c == -1 ? 5 : c);
    ASSERT_NO_FATAL_FAILURE(WriteFeetMap(map, cells, 5, 4, GDT_Int16));
    // A declared value no Int16 cell holds: the layer's own (none) cannot mark the outside.
    GDALDatasetH ds = GDALOpen(U8(map).c_str(), GA_Update);
    ASSERT_NE(ds, nullptr);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), 99999.0);
    GDALClose(ds);
    const vlmtest::ProgramRun r = RunLine("feet", U8(map) + ", x, 3, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has(" -dstnodata -4 ")) << r.out;
    EXPECT_TRUE(r.Has("give -4 as the layer's no-data value")) << r.out;
    const std::string warp = Between(r.out, "Reproject it with ", {": -r near"});
    ASSERT_FALSE(warp.empty()) << r.out;
    const fs::path mine = m_Dir.path() / "mine_feet";
    fs::create_directories(mine);
    const double cell = 100.0 * 1200.0 / 3937.0;
    const fs::path copy = RunGdalCommand(
        warp, mine, {{"EPSG:<code>", "EPSG:26943"}, {"<size> <size>", CPLSPrintf("%.17g %.17g", cell, cell)}});
    ASSERT_EQ(copy, mine / "feet_metres.tif");
    ExpectAreaAndClasses("feet_copy", U8(copy) + ", x, 3, x, x, 1, -4, IDF_GeoTIFF",
                         CPLSPrintf("%.4f", 20 * cell * cell / 10000.0), "3.0000");
}

// A band that declares a value no whole 32-bit number is (GDAL's usual
// value of Int32 bands, NaN) gives the layer its own value as -2147483648,
// which no cell holds: the copy keeps the band's value for its outside, in
// degrees and in feet. Once the map's cells cannot be read (their compressed
// data broken) it is refused as the run refuses it, with no advice.
TEST_F(ConsoleNoData, AnAdviceKeepsTheBandsOwnValueBeyondWholeNumbersAndABrokenMapGetsNone) {
    GDALAllRegister();
    const struct {
        const char* name;
        GDALDataType type;
        double declared;
        bool feet;
        const char* said;
    } maps[] = {{"int32_lowest", GDT_Int32, -2147483648.0, false, "-2147483648"},
                {"float32_nan", GDT_Float32, std::numeric_limits<double>::quiet_NaN(), true, "nan"}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.name);
        const fs::path map = m_Dir.path() / (std::string(m.name) + ".tif");
        char** options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), 5, 4, 1, m.type, options);
        CSLDestroy(options);
        ASSERT_NE(ds, nullptr);
        double degrees[6] = {10.0, 0.0005, 0.0, 60.002, 0.0, -0.0005};
        double foot[6] = {6000000.0, 100.0, 0.0, 2000400.0, 0.0, -100.0};
        GDALSetGeoTransform(ds, m.feet ? foot : degrees);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        EXPECT_EQ(OSRSetFromUserInput(srs, m.feet ? "EPSG:2227" : "EPSG:4326"), OGRERR_NONE);
        GDALSetSpatialRef(ds, srs);
        OSRDestroySpatialReference(srs);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        EXPECT_EQ(GDALSetRasterNoDataValue(band, m.declared), CE_None);
        std::vector<double> cells;
        for (int c : kCells) cells.push_back(c == -1 ? m.declared : c);
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_Float64, 0, 0), CE_None);
        GDALClose(ds);
        const vlmtest::ProgramRun whole = RunLine(m.name, U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(whole.code, 5) << whole.out;
        EXPECT_TRUE(whole.Has(std::string("-srcnodata ") + m.said + " -dstnodata " + m.said + " '")) << whole.out;
        EXPECT_TRUE(whole.Has("give -2147483648 as the layer's no-data value")) << whole.out;
        // The strip's compressed bytes broken: no cell of the map can be read.
        ds = GDALOpen(U8(map).c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        const char* offset = GDALGetMetadataItem(GDALGetRasterBand(ds, 1), "BLOCK_OFFSET_0_0", "TIFF");
        const char* size = GDALGetMetadataItem(GDALGetRasterBand(ds, 1), "BLOCK_SIZE_0_0", "TIFF");
        ASSERT_NE(offset, nullptr);
        ASSERT_NE(size, nullptr);
        const long at = std::atol(offset), bytes = std::atol(size);
        GDALClose(ds);
        ASSERT_GT(bytes, 4);
        {
            std::fstream f(map, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(at + 2);
            f << std::string(static_cast<size_t>(bytes - 2), '\xff');
        }
        const vlmtest::ProgramRun r =
            RunLine(std::string(m.name) + "_broken", U8(map) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("Cannot read row 0 of file: " + U8(map))) << r.out;
        EXPECT_FALSE(r.Has("gdalwarp") || r.Has("give ")) << r.out;
    }
}

namespace {

// A map of the reprojection table, in degrees or in feet: its cells (signed
// bytes by their signed value), the value its band declares, the layer's
// background and no-data value (field 7 of its batch line, or the layer row
// of a model), and what a run of it reads: |classes| classes over
// |class_cells| cells (0 classes: no advice can keep them apart), or the
// refusal the same cells in metres meet, which refuses the map too.
struct ReprojectionRow {
    std::string name;
    GDALDataType type = GDT_Byte;
    bool signed_bytes = false;
    bool feet = false;
    int side_x = 5, side_y = 4;
    std::vector<double> cells;
    std::optional<double> declared;
    std::string background = "999";
    std::string field7 = "x";
    std::optional<int> model_nodata;  // the layer comes from a model whose row holds this no-data value
    int classes = 0;
    int class_cells = 0;
    int edges = -1;  // the cell sides between classes, where checked
    std::string refused;  // words of the refusal the same cells in metres meet, the map named <map>; empty: advised
};

// The rows of a band type, in degrees and in feet, the batch line giving x
// for the no-data value: declaring nothing (x reads 0, which no cell holds),
// a value no cell holds, the value of a class, a value outside the type, or
// holding every value of the type (x reading its cells of 0 as no-data, and
// a layer its negative cells as outside the landscape).
// The map: classes 1 and 2 (six cells) framed by fourteen cells of 5, or
// every value of the type in a square of 256 or 65 536 cells.
std::vector<ReprojectionRow> BandTypeRows(const BandType& t) {
    enum Variant { kNothing, kUnheld, kClass, kOutside, kEvery };
    const char* const variant_names[] = {"nothing", "unheld", "class", "outside", "every"};
    std::vector<ReprojectionRow> rows;
    for (int v = kNothing; v <= kEvery; ++v) {
        if ((v == kOutside && t.outside == 0.0) || (v == kEvery && !t.every)) continue;
        for (const bool feet : {false, true}) {
            ReprojectionRow row;
            row.name = std::string(t.name) + "_" + variant_names[v] + (feet ? "_feet" : "_deg");
            row.type = t.type;
            row.signed_bytes = t.signed_bytes;
            row.feet = feet;
            row.classes = 3;
            row.class_cells = 20;
            if (v == kEvery) {
                const int count = t.type == GDT_Byte ? 256 : 65536;
                row.side_x = row.side_y = t.type == GDT_Byte ? 16 : 256;
                const int lowest = t.signed_bytes ? -128 : t.type == GDT_Int16 || t.type == GDT_CInt16 ? -32768 : 0;
                for (int i = 0; i < count; ++i) row.cells.push_back(lowest + i);
                // x reads the cells of 0 as no-data, and a layer reads negative cells as outside the landscape.
                row.classes = lowest < 0 ? count / 2 - 1 : count - 1;
                row.class_cells = row.classes;
            } else {
                for (int c : kCells) row.cells.push_back(c == -1 ? 5.0 : c);
                if (v == kClass) {
                    row.classes = 2;
                    row.class_cells = 6;
                }
                // A class of the value GDAL clamps a declared value outside a whole type to: the layer
                // reads it as a class, and so must the copy, whose outside must not take it either.
                const auto clamped = [&t]() -> std::optional<double> {
                    if (t.signed_bytes) return std::clamp(t.outside, -128.0, 127.0);
                    switch (t.type) {
                        case GDT_Byte: return std::clamp(t.outside, 0.0, 255.0);
                        case GDT_UInt16: return std::clamp(t.outside, 0.0, 65535.0);
                        case GDT_Int16: case GDT_CInt16: return std::clamp(t.outside, -32768.0, 32767.0);
                        case GDT_UInt32: return std::clamp(t.outside, 0.0, 4294967295.0);
                        default: return std::nullopt;
                    }
                }();
                if (v == kOutside && clamped) {
                    row.cells.front() = *clamped;
                    row.classes = 4;
                }
                // -1 outside an unsigned type is the twin of class 1, which the layer would lose:
                // refused as the same cells in metres are.
                if (v == kOutside && t.outside == -1.0)
                    row.refused = "The no-data value -1 of the layer <map>, which its band declares, is taken by its "
                                  "absolute value, as no-data and background values are: the 3 cells of class 1, "
                                  "inside the landscape, would be read as no-data and the class lost.";
            }
            if (v == kUnheld) row.declared = 7.0;
            if (v == kClass) row.declared = 5.0;
            if (v == kOutside) row.declared = t.outside;
            rows.push_back(row);
            // Every signed byte a class: 0 the background, which x's 0 cannot
            // share (refused as in metres); or the layer's own value 1000, which
            // runs in metres, but no 8-bit value is left for the outside.
            if (v == kEvery && t.signed_bytes) {
                ReprojectionRow background = row;
                background.name += "_background0";
                background.background = "0";
                background.refused = "The map <map> declares no no-data value, so 0 was taken as its no-data value, "
                                     "and the background value 0 cannot share it.";
                rows.push_back(background);
                ReprojectionRow given = row;
                given.name += "_given1000";
                given.field7 = "1000";
                given.classes = 0;
                rows.push_back(given);
            }
        }
    }
    return rows;
}

// Rows whose layer reads as no-data a value the band does not declare: the
// map's outside, a ring of |ring| around classes 1 and 2 (three cells each),
// stays no-data in the copy, a run of which reads the two classes over their
// six cells; in feet where |feet|, else in degrees.
std::vector<ReprojectionRow> LayerOwnValueRows(bool feet) {
    const auto ring = [](const std::string& name, GDALDataType type, double value) {
        ReprojectionRow row;
        row.name = name;
        row.type = type;
        for (int c : kCells) row.cells.push_back(c == -1 ? value : c);
        row.classes = 2;
        row.class_cells = 6;
        // Three sides between the classes; no-data around them is no border whose sides count.
        row.edges = 3;
        return row;
    };
    std::vector<ReprojectionRow> rows;
    {
        const std::string unit = feet ? "_feet" : "_deg";
        // The band declares nothing: x reads the cells of 0 as no-data.
        rows.push_back(ring("x_byte" + unit, GDT_Byte, 0.0));
        // Field 7 names the cells of the ring, positive (beside a background
        // of 0) and negative, signed bytes among them.
        ReprojectionRow high = ring("given255_byte" + unit, GDT_Byte, 255.0);
        high.background = "0";
        high.field7 = "255";
        rows.push_back(high);
        ReprojectionRow low = ring("given_minus9_int16" + unit, GDT_Int16, -9.0);
        low.field7 = "-9";
        rows.push_back(low);
        ReprojectionRow bytes = ring("given_minus9_sbyte" + unit, GDT_Byte, -9.0);
        bytes.signed_bytes = true;
        bytes.field7 = "-9";
        rows.push_back(bytes);
        // The band declares -9, which no cell holds, and field 7 its positive
        // twin, the ring's value: the layer takes 9.
        ReprojectionRow twin = ring("twin9_int32" + unit, GDT_Int32, 9.0);
        twin.declared = -9.0;
        twin.field7 = "9";
        rows.push_back(twin);
        // The band declares 7, which no cell holds, and the model's layer row
        // gives -9, the ring's value, unlike the band's own; and a model row
        // of a band that declares nothing, holding 0.
        ReprojectionRow row = ring("model_minus9_float32" + unit, GDT_Float32, -9.0);
        row.declared = 7.0;
        row.model_nodata = -9;
        row.refused = "The no-data value of the layer <map> holds \"-9\", but the band declares the no-data value 7; "
                      "no cell holds the band's value, so x reads every cell as a class, as GDAL reads the map, where "
                      "-9 reads its cells of -9 as no-data: write x there to read the map as GDAL does; where the "
                      "cells of -9 mark the map's outside, make -9 the band's no-data value with GDAL (gdal_translate "
                      "-a_nodata -9 '<map>' '<folder of yours>/" + row.name + "_nodata.tif') and read the copy as a "
                      "GeoTIFF grid with x as its no-data value.";
        rows.push_back(row);
        ReprojectionRow zero = ring("model_zero_uint16" + unit, GDT_UInt16, 0.0);
        zero.model_nodata = 0;
        rows.push_back(zero);
        // The band declares a value no whole 32-bit number is, which the
        // ring holds: GDAL's usual value of Int32 bands, NaN, a real's lowest.
        const std::pair<const char*, std::pair<GDALDataType, double>> beyond[] = {
            {"declared_int32_lowest", {GDT_Int32, -2147483648.0}},
            {"declared_nan_float32", {GDT_Float32, std::numeric_limits<double>::quiet_NaN()}},
            {"declared_lowest_float32", {GDT_Float32, -3.4028234663852886e38}},
        };
        for (const auto& [name, kind] : beyond) {
            ReprojectionRow row = ring(name + unit, kind.first, kind.second);
            row.declared = kind.second;
            rows.push_back(row);
        }
    }
    for (ReprojectionRow& row : rows) row.feet = feet;
    return rows;
}

}  // namespace

// The reprojection advice of every row, followed command by command (a
// projection in metres that maps the map's cells one to one, and their size,
// filled in), ends in a run of the layer's own classes over their own area;
// the layer's no-data cells, and those the new grid adds outside the map,
// are no class. One case per band type, so that each is short.
class ConsoleNoDataReprojection : public ConsoleNoData, public ::testing::WithParamInterface<std::string> {
protected:
    // The map of |row|, and the refusal of its layer, from a batch line or a model.
    vlmtest::ProgramRun RefuseRow(const ReprojectionRow& row, const fs::path& map) {
        GDALAllRegister();
        const char* signed_bytes[] = {"PIXELTYPE=SIGNEDBYTE", nullptr};
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), row.side_x, row.side_y, 1,
                                     row.type, row.signed_bytes ? const_cast<char**>(signed_bytes) : nullptr);
        EXPECT_NE(ds, nullptr);
        if (!ds) return {};
        double degrees[6] = {10.0, 0.0005, 0.0, 60.0 + 0.0005 * row.side_y, 0.0, -0.0005};
        double foot[6] = {6000000.0, 100.0, 0.0, 2000000.0 + 100.0 * row.side_y, 0.0, -100.0};
        GDALSetGeoTransform(ds, row.feet ? foot : degrees);
        if (row.feet) {
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            EXPECT_EQ(OSRSetFromUserInput(srs, "EPSG:2227"), OGRERR_NONE);
            GDALSetSpatialRef(ds, srs);
            OSRDestroySpatialReference(srs);
        }
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        if (row.declared) {
            EXPECT_EQ(GDALSetRasterNoDataValue(band, *row.declared), CE_None);
        }
        // A signed byte is written as its unsigned byte, as GDAL takes it.
        std::vector<double> written = row.cells;
        for (double& c : written)
            if (row.signed_bytes && c < 0) c += 256.0;
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, row.side_x, row.side_y, written.data(), row.side_x, row.side_y,
                               GDT_Float64, 0, 0),
                  CE_None);
        GDALClose(ds);
        const std::string line =
            U8(map) + ", x, " + row.background + ", x, x, 1, " + row.field7 + ", IDF_GeoTIFF";
        if (!row.model_nodata) return RunLine(row.name, line);
        const fs::path model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), row.name, [&](vlm::IModel_CAT& m) {
            auto info = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(vlm::FromUtf8(line)));
            ASSERT_TRUE(info);
            info->set_NoDataValue(*row.model_nodata);
            m.get_InputBatch()->Clear();
            m.get_InputBatch()->Add(info);
        });
        return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(model), "-o", U8(m_Dir.path() / row.name / "out")},
                                   m_Dir.path(), m_Dir.path());
    }

    void Follow(const ReprojectionRow& row) {
        SCOPED_TRACE(row.name);
        const std::string& name = row.name;
        const fs::path map = m_Dir.path() / (name + ".tif");
        const vlmtest::ProgramRun r = RefuseRow(row, map);
        EXPECT_EQ(r.code, 5) << r.out;
        if (!row.refused.empty()) {
            // Refused as the same cells in metres are, in the same words, and not told to reproject.
            std::string out = r.out;
            for (size_t at = out.find(U8(map)); at != std::string::npos; at = out.find(U8(map), at))
                out.replace(at, U8(map).size(), "<map>");
            EXPECT_NE(out.find(row.refused), std::string::npos) << r.out;
            EXPECT_FALSE(r.Has("eproject it with")) << r.out;
            return;
        }
        if (row.classes == 0) {
            // No value is free, and a wider copy would take the bytes unsigned.
            EXPECT_TRUE(r.Has("cannot be reprojected so as to keep its classes apart from the cells outside it: no "
                              "value is left to mark the cells the new grid adds outside the map"))
                << r.out;
            // One sentence, within the text around it.
            EXPECT_TRUE(r.Has("would change the classes: ") || r.Has("would change the classes. If they are metres"))
                << r.out;
            EXPECT_FALSE(r.Has("rhe map")) << r.out;
            EXPECT_FALSE(r.Has("gdalwarp")) << r.out;
            return;
        }
        // The advice followed command by command into |mine|, with |code| and |size| filled in.
        const auto follow = [&](const std::string& folder, const char* code, double size) {
            const fs::path mine = m_Dir.path() / (folder + name);
            const fs::path copy = vlmtest::FollowUnitsAdvice(r.out, !row.feet, mine, code, size);
            EXPECT_EQ(copy, mine / (name + "_metres.tif"));
            return copy;
        };
        // Cells of 0.0005 degrees at the equator, to World Equidistant
        // Cylindrical; of 100 US survey feet, to the same zone in metres.
        const double degree_cell = 0.0005 * 3.14159265358979323846 / 180.0 * 6378137.0;
        const double feet_cell = 100.0 * 1200.0 / 3937.0;
        const fs::path copy = follow("mine_", row.feet ? "EPSG:26943" : "EPSG:4087", row.feet ? feet_cell : degree_cell);
        ASSERT_FALSE(copy.empty());
        std::smatch given;
        ASSERT_TRUE(std::regex_search(r.out, given, std::regex("give (-?[0-9]+) as the layer's no-data value"))) << r.out;
        const double nodata = std::stod(given[1]);
        const std::string head = ", x, " + row.background + ", x, x, 1, " + given[1].str() + ", IDF_GeoTIFF";
        if (row.classes > 256) {
            // 65 536 values are more classes than a run is made for: the copy's cells, read back, are the map's,
            // and those of the value given, or of its negative, are those the layer reads as no-data (x: 0).
            GDALDatasetH ds = GDALOpen(U8(copy).c_str(), GA_ReadOnly);
            ASSERT_NE(ds, nullptr);
            std::vector<double> back(row.cells.size());
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, row.side_x, row.side_y, back.data(),
                                   row.side_x, row.side_y, GDT_Float64, 0, 0),
                      CE_None);
            int has_nodata = 0;
            EXPECT_EQ(GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has_nodata), nodata);
            EXPECT_TRUE(has_nodata);
            GDALClose(ds);
            EXPECT_EQ(back, row.cells);
            EXPECT_EQ(nodata, 0.0);
            return;
        }
        const vlmtest::ProgramRun run = RunLine(name + "_copy", U8(copy) + head);
        ASSERT_EQ(run.code, 0) << r.out << run.out;
        auto land = LandValues(m_Dir.path() / ("res_" + name + "_copy") / "out.land");
        const double cell = row.feet ? feet_cell : degree_cell;
        EXPECT_EQ(land["PR"], CPLSPrintf("%.4f", static_cast<double>(row.classes))) << r.out << run.out;
        EXPECT_EQ(land["TA"], CPLSPrintf("%.4f", row.class_cells * cell * cell / 10000.0)) << r.out << run.out;
        if (row.edges >= 0) {
            EXPECT_EQ(land["TE"], CPLSPrintf("%.4f", row.edges * cell)) << r.out << run.out;
        }
        // A projection that turns the grid (by some 15 and 6 degrees): the new grid adds cells outside
        // the map at its corners, which must stay out of the classes. Cells of 10 m keep every class.
        const fs::path turned = follow("turned_", row.feet ? "EPSG:32612" : "EPSG:32635", 10.0);
        ASSERT_FALSE(turned.empty());
        {
            GDALDatasetH ds = GDALOpen(U8(turned).c_str(), GA_ReadOnly);
            ASSERT_NE(ds, nullptr);
            const int x = GDALGetRasterXSize(ds), y = GDALGetRasterYSize(ds);
            std::vector<double> back(static_cast<size_t>(x) * y);
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, x, y, back.data(), x, y, GDT_Float64, 0, 0),
                      CE_None);
            int has_nodata = 0;
            const double declared = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has_nodata);
            GDALClose(ds);
            // The turn puts the corner of the copy's grid outside the map: it holds the value given, or
            // the one the copy declares (the band's own, as GDAL keeps it) where the layer's is one no cell holds.
            const double corner = row.signed_bytes && back.front() > 127.0 ? back.front() - 256.0 : back.front();
            const double outside = nodata == -2147483648.0 && has_nodata ? declared : nodata;
            EXPECT_TRUE(corner == outside || (std::isnan(corner) && std::isnan(outside))) << corner << " " << U8(turned);
        }
        const vlmtest::ProgramRun turned_run = RunLine(name + "_turned", U8(turned) + head);
        ASSERT_EQ(turned_run.code, 0) << r.out << turned_run.out;
        EXPECT_EQ(LandValues(m_Dir.path() / ("res_" + name + "_turned") / "out.land")["PR"],
                  CPLSPrintf("%.4f", static_cast<double>(row.classes)))
            << r.out << turned_run.out;
    }
};

namespace {

std::vector<std::string> ReprojectionCases() {
    std::vector<std::string> names;
    for (const BandType& t : kBandTypes) names.push_back(t.name);
    names.push_back("layers_own_value_deg");
    names.push_back("layers_own_value_feet");
    return names;
}

}  // namespace

TEST_P(ConsoleNoDataReprojection, EveryBandTypesReprojectionAdviceRunsToTheLayersOwnClasses) {
    std::vector<ReprojectionRow> rows;
    for (const BandType& t : kBandTypes)
        if (GetParam() == t.name) rows = BandTypeRows(t);
    if (GetParam() == "layers_own_value_deg" || GetParam() == "layers_own_value_feet")
        rows = LayerOwnValueRows(GetParam() == "layers_own_value_feet");
    ASSERT_FALSE(rows.empty());
    for (const ReprojectionRow& row : rows) Follow(row);
}

INSTANTIATE_TEST_SUITE_P(EveryBandType, ConsoleNoDataReprojection, ::testing::ValuesIn(ReprojectionCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A map in a shared folder named with a command substitution, a quote and a
// blank: every command of the reprojection advice, and of the no-data advice,
// pasted as printed into a POSIX shell, runs GDAL's own programs on that map
// alone (nothing else runs) and the copy runs to the layer's classes.
TEST_F(ConsoleNoData, AdvicesPastedIntoAShellRunNothingTheMapsNameHolds) {
    if (std::system("command -v gdalwarp >/dev/null 2>&1 && command -v gdal_translate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's programs are not installed";
    const fs::path shared = m_Dir.path() / "shared";
    const fs::path mine = m_Dir.path() / "mine";
    fs::create_directories(shared);
    fs::create_directories(mine);
    const std::string leaf = "x$(touch PWNED) it's `touch PWNED2`";
    // A Byte map in degrees, its outside 0, read with x; and one in metres
    // whose band declares -1 while class 1 lies inside.
    const fs::path degrees = shared / (leaf + ".tif");
    const fs::path metres = shared / (leaf + " m.tif");
    {
        GDALAllRegister();
        for (const fs::path& map : {degrees, metres}) {
            const bool in_degrees = map == degrees;
            GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(map).c_str(), 5, 4, 1,
                                         in_degrees ? GDT_Byte : GDT_Int16, nullptr);
            ASSERT_NE(ds, nullptr);
            double deg[6] = {10.0, 0.0005, 0.0, 60.002, 0.0, -0.0005};
            double m[6] = {0.0, 10.0, 0.0, 40.0, 0.0, -10.0};
            GDALSetGeoTransform(ds, in_degrees ? deg : m);
            if (!in_degrees) GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), -1.0);
            std::vector<int> values;
            for (int c : kCells) values.push_back(c == -1 ? (in_degrees ? 0 : -1) : c);
            EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 5, 4, values.data(), 5, 4, GDT_Int32, 0,
                                   0),
                      CE_None);
            GDALClose(ds);
        }
    }
    // Runs |command| through sh in the shared folder, "<folder of yours>" being |mine|.
    const auto paste = [&](std::string command, const std::vector<std::pair<std::string, std::string>>& fill) {
        command = std::regex_replace(command, std::regex("<folder of yours>"), U8(mine));
        for (const auto& [hole, value] : fill) {
            const size_t at = command.find(hole);
            EXPECT_NE(at, std::string::npos) << command;
            if (at != std::string::npos) command.replace(at, hole.size(), value);
        }
        const vlmtest::ProgramRun run = vlmtest::RunProgram("/bin/sh", {"-c", command + " -q"}, m_Dir.path(), shared);
        EXPECT_EQ(run.code, 0) << command << "\n" << run.out;
    };
    const vlmtest::ProgramRun r = RunLine("pasted", U8(degrees) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(r.code, 5) << r.out;
    // The map's name, quoted as one word: its quote written '\''.
    EXPECT_TRUE(r.Has("'" + U8(shared) + "/x$(touch PWNED) it'\\''s `touch PWNED2`.tif'")) << r.out;
    const std::string declare = Between(r.out, "If they are degrees, declare them first (", {"); then"});
    ASSERT_FALSE(declare.empty()) << r.out;
    paste(declare, {});
    const std::string warp = Between(r.out, "reproject it with ", {": -r near"});
    ASSERT_FALSE(warp.empty()) << r.out;
    paste(warp, {{"EPSG:<code>", "EPSG:4087"}, {"<size> <size>", "55.66 55.66"}});
    const std::string copy = U8(mine / (leaf + "_metres.tif"));
    ASSERT_TRUE(fs::exists(copy)) << r.out;
    ExpectAreaAndClasses("pasted_copy", copy + ", x, 999, x, x, 1, 0, IDF_GeoTIFF",
                         CPLSPrintf("%.4f", 6 * 55.66 * 55.66 / 10000.0), "2.0000");
    // The no-data advice's copy, likewise.
    const vlmtest::ProgramRun n = RunLine("pasted_nodata", U8(metres) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(n.code, 5) << n.out;
    const std::string nodata = Between(n.out, "with GDAL: ", {" writes its", " declares ", " makes a copy"});
    ASSERT_FALSE(nodata.empty()) << n.out;
    paste(nodata, {});
    ExpectTheMapsNumbers("pasted_nodata_copy", U8(mine / (leaf + " m_nodata.tif")) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    for (const fs::path& where : {shared, mine, m_Dir.path()}) {
        EXPECT_FALSE(fs::exists(where / "PWNED")) << U8(where);
        EXPECT_FALSE(fs::exists(where / "PWNED2")) << U8(where);
    }
}
