// What the layer readers take and refuse, through the built vlm_cmd: a file in
// another format than its type names, maps not in metres, names that only look
// like GDAL's special ones, and an Int32 band's own no-data value in a batch line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

using RunOutput = vlmtest::ProgramRun;

// Runs the program in |folder|, so that relative layer names are read from there.
RunOutput RunConsole(const std::vector<std::string>& args, const fs::path& folder) {
    return vlmtest::RunProgram(VLM_CMD_PATH, args, folder, folder);
}

// A GeoTIFF of 6 x 5 cells of classes 1 to 3 (cells |holes| set to |hole|).
void WriteMap(const fs::path& path, GDALDataType type, const std::vector<int>& holes, double hole,
              std::optional<double> nodata, double cell_size = 30.0, const char* projection = nullptr,
              const char* band_unit = "") {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), 5, 6, 1, type, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, cell_size, 0.0, 180.0, 0.0, -cell_size};
    GDALSetGeoTransform(ds, gt);
    if (projection) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(srs, projection), OGRERR_NONE);
        GDALSetSpatialRef(ds, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (nodata) GDALSetRasterNoDataValue(band, *nodata);
    GDALSetRasterUnitType(band, band_unit);
    std::vector<double> cells(30);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + (i / 7) % 3;
    for (int i : holes) cells[static_cast<size_t>(i)] = hole;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Float64, 0, 0), CE_None);
    GDALClose(ds);
}

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(folder)) files[U8(e.path().filename())] = vlmtest::ReadFileBytes(e.path());
    return files;
}

class ConsoleReadersTest : public vlmtest::ExampleSuite<ConsoleReadersTest> {
public:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("small", 40, 30, 6.0, 0.0), fs::path("res") / "small");
    }

    // The example model with its one layer replaced by the batch line's.
    fs::path ModelWithLayer(const std::string& name, const std::string& line) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        auto info = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(vlm::FromUtf8(line)));
        EXPECT_TRUE(info);
        model->get_InputBatch()->Clear();
        model->get_InputBatch()->Add(info);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    fs::path Batch(const std::string& name, const std::string& content) {
        const fs::path path = m_Dir.path() / name;
        vlmtest::WriteFileBytes(path, content);
        return path;
    }

    // Runs the example model on one batch line, its results in res_<name>.
    RunOutput RunLine(const std::string& name, const std::string& line) {
        fs::create_directories(m_Dir.path() / ("res_" + name));
        return RunConsole({"-m", U8(s_Files.model), "-b", U8(Batch(name + ".vbl", line + "\n")), "-o",
                           U8(m_Dir.path() / ("res_" + name) / "out")},
                          m_Dir.path());
    }

    vlmtest::TempDir m_Dir;
};

// A GeoTIFF named under a raw type was read as raw bytes, its header giving
// classes such as cls_65539: a batch line and a model layer are refused with
// the format found and the type to choose, before a cell is read. A plain
// headerless grid beside its ESRI header is still read by the raw type.
TEST_F(ConsoleReadersTest, AFileInAnotherFormatThanItsTypeIsRefusedOnEveryRoute) {
    const std::string line = U8(s_Files.raster) + ", 30, 999, 40, 30, 1, -9999, IDF_32BIT";
    const std::string refusal = "The file " + U8(s_Files.raster) +
                                " is in the GeoTIFF format (GTiff): the data type \"Raw 32-bit integer grid\" cannot "
                                "read it. Choose the data type \"GeoTIFF grid (.tif)\" for it.";
    const RunOutput batch = RunLine("raw", line);
    const RunOutput model = RunConsole({"-m", U8(ModelWithLayer("raw", line)), "-o", U8(m_Dir.path() / "out")},
                                       m_Dir.path());
    for (const RunOutput& r : {batch, model}) {
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_EQ(r.Count(refusal), 1) << r.out;
        EXPECT_FALSE(r.Has("Size mismatch")) << r.out;
        EXPECT_FALSE(r.Has("Run completed")) << r.out;
    }
    EXPECT_FALSE(fs::exists(m_Dir.path() / "res_raw" / "out.class"));

    // The example's cells as a plain grid of 32-bit integers with an ESRI header beside it.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(U8(s_Files.raster).c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    std::vector<int32_t> cells(40 * 30);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 30, 40, cells.data(), 30, 40, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
    std::string bytes;
    for (int32_t v : cells)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
    vlmtest::WriteFileBytes(m_Dir.path() / "plain.raw", bytes);
    vlmtest::WriteFileBytes(m_Dir.path() / "plain.hdr",
                            "NROWS 40\nNCOLS 30\nNBANDS 1\nNBITS 32\nPIXELTYPE SIGNEDINT\nBYTEORDER I\nLAYOUT BIL\n");
    const RunOutput plain = RunLine("plain", U8(m_Dir.path() / "plain.raw") + ", 30, 999, 40, 30, 1, 9999, IDF_32BIT");
    EXPECT_EQ(plain.code, 0) << plain.out;
    EXPECT_FALSE(plain.Has("cannot read it")) << plain.out;
}

// A map in degrees or feet is refused by the consistency check, from a batch
// line and from a model, once, saying what to do; a band's unit text on a map
// with no coordinate system is no unit of its coordinates and refuses nothing.
TEST_F(ConsoleReadersTest, MapsNotInMetresAreRefusedOnceBeforeTheRun) {
    struct Case {
        const char* name;
        const char* projection;
        double cell_size;
        const char* unit;
    };
    const Case cases[] = {{"degrees", "EPSG:4326", 0.01, "degrees"}, {"feet", "EPSG:2227", 100.0, "US survey feet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path raster = m_Dir.path() / (std::string(c.name) + ".tif");
        WriteMap(raster, GDT_Int32, {}, 0.0, 9999.0, c.cell_size, c.projection, "m");
        const std::string line = U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
        const RunOutput batch = RunLine(c.name, line);
        const RunOutput model = RunConsole({"-m", U8(ModelWithLayer(c.name, line)), "-o", U8(m_Dir.path() / "out")},
                                           m_Dir.path());
        for (const RunOutput& r : {batch, model}) {
            EXPECT_EQ(r.code, 5) << r.out;
            EXPECT_EQ(r.Count("The map is not in metres: its coordinate system is in " + std::string(c.unit) + "."),
                      1u)
                << r.out;
            EXPECT_EQ(r.Count("The map is not in metres"), 1) << r.out;
            // The band declares 9999, the layer's own: it marks the copy's outside.
            EXPECT_TRUE(r.Has("gdalwarp -t_srs EPSG:<code> -tr <size> <size> -r near -novshift -srcnodata 9999 "
                              "-dstnodata 9999 '" + U8(raster) +
                              "' '<folder of yours>/" + c.name + "_metres.tif'") &&
                        r.Has("made for the map's area"))
                << r.out;
            EXPECT_FALSE(r.Has("Model consistency check: OK")) << r.out;
            EXPECT_TRUE(r.Has("Model cannot run in current configuration.")) << r.out;
        }
    }
    for (const char* unit : {"metre", "ft", "class"}) {
        SCOPED_TRACE(unit);
        const fs::path raster = m_Dir.path() / (std::string(unit) + ".tif");
        WriteMap(raster, GDT_Int32, {}, 0.0, 9999.0, 30.0, nullptr, unit);
        const RunOutput r = RunLine(unit, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(r.Has("Units not specified, meters assumed.")) << r.out;
        EXPECT_FALSE(r.Has("non-meter")) << r.out;
    }
}

// A PCRaster copy of |tif| declaring |srs|, as GDAL writes one: the format
// holds no coordinate system, which GDAL keeps in "<map>.aux.xml" beside it.
void WritePCRasterCopy(const fs::path& tif, const fs::path& map, const char* srs) {
    const char* const argv[] = {"-of", "PCRaster", "-ot", "Int32", "-mo", "PCRASTER_VALUESCALE=VS_NOMINAL",
                                "-a_srs", srs, nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
    ASSERT_NE(options, nullptr);
    GDALDatasetH src = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr);
    GDALDatasetH out = GDALTranslate(U8(map).c_str(), src, options, nullptr);
    GDALTranslateOptionsFree(options);
    GDALClose(src);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    ASSERT_TRUE(fs::exists(fs::path(U8(map) + ".aux.xml")));
}

// A PCRaster map is read with the coordinate system GDAL reads for it: its
// copies in US survey feet and in degrees are refused as their GeoTIFFs are,
// with the same advice, and its copy in metres gives the results of its
// GeoTIFF (6 x 5 cells of 30 m: 2.70 ha), without "Units not specified".
TEST_F(ConsoleReadersTest, APCRasterMapIsReadWithItsCoordinateSystem) {
    struct Case {
        const char* name;
        const char* srs;
        double cell_size;
        const char* unit;  // of the refusal; none for metres
    };
    const Case cases[] = {{"pcr_feet", "EPSG:2227", 100.0, "US survey feet"},
                          {"pcr_degrees", "EPSG:4326", 0.02, "degrees"},
                          {"pcr_metres", "EPSG:32633", 30.0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tif = m_Dir.path() / (std::string(c.name) + ".tif");
        const fs::path map = m_Dir.path() / (std::string(c.name) + ".map");
        WriteMap(tif, GDT_Int32, {}, 0.0, std::nullopt, c.cell_size, c.srs);
        WritePCRasterCopy(tif, map, c.srs);
        const RunOutput own = RunLine(std::string(c.name) + "_tif", U8(tif) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        const RunOutput copy = RunLine(c.name, U8(map) + ", x, 999, x, x, 1, x, IDF_PCRaster");
        EXPECT_FALSE(copy.Has("Units not specified")) << copy.out;
        if (c.unit) {
            for (const RunOutput* r : {&own, &copy}) {
                EXPECT_EQ(r->code, 5) << r->out;
                EXPECT_EQ(r->Count("The map is not in metres: its coordinate system is in " + std::string(c.unit) +
                                   "."),
                          1u)
                    << r->out;
                EXPECT_TRUE(r->Has("gdalwarp -t_srs EPSG:<code> -tr <size> <size> -r near -novshift")) << r->out;
            }
            EXPECT_FALSE(fs::exists(m_Dir.path() / ("res_" + std::string(c.name)) / "out.land"));
            continue;
        }
        ASSERT_EQ(own.code, 0) << own.out;
        ASSERT_EQ(copy.code, 0) << copy.out;
        // The same results, the map's name aside.
        std::map<std::string, std::string> own_files = FilesIn(m_Dir.path() / ("res_" + std::string(c.name) + "_tif"));
        std::map<std::string, std::string> copy_files = FilesIn(m_Dir.path() / ("res_" + std::string(c.name)));
        const auto unnamed = [](std::string text, const fs::path& named) {
            for (size_t at = text.find(U8(named)); at != std::string::npos; at = text.find(U8(named), at))
                text.replace(at, U8(named).size(), "<map>");
            return text;
        };
        ASSERT_TRUE(own_files.count("out.land")) << own.out;
        EXPECT_NE(own_files["out.land"].find(" 2.7000"), std::string::npos) << own_files["out.land"];
        for (auto& file : own_files) file.second = unnamed(file.second, tif);
        for (auto& file : copy_files) file.second = unnamed(file.second, map);
        EXPECT_EQ(copy_files, own_files);
    }
}

// A labelled grid whose .prj names its angular unit "Degree", as ESRI's
// coordinate systems do, is told it is in degrees, as its GeoTIFF is.
TEST_F(ConsoleReadersTest, AnAngularUnitIsNamedDegreesWhateverItsLetterCase) {
    const fs::path tif = m_Dir.path() / "bil_degrees.tif";
    const fs::path bil = m_Dir.path() / "bil_degrees.bil";
    WriteMap(tif, GDT_Int32, {}, 0.0, std::nullopt, 0.02, "EPSG:4326");
    GDALDatasetH source = GDALOpen(U8(tif).c_str(), GA_ReadOnly);
    ASSERT_NE(source, nullptr);
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("EHdr"), U8(bil).c_str(), source, FALSE, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    GDALClose(copy);
    GDALClose(source);
    const RunOutput r = RunLine("bil_degrees", U8(bil) + ", x, 999, x, x, 1, x, IDF_EHDR");
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("The map is not in metres: its coordinate system is in degrees.")) << r.out;
}

// Names that merely hold "/vsi" or a colon were refused as GDAL's special
// names: they run, relative ones from the working folder, and the results
// name the layer as the user wrote it.
TEST_F(ConsoleReadersTest, NamesThatOnlyLookSpecialRun) {
    const std::vector<std::string> names = {"home/vsingh/map.tif", "data/vsi2020.tif", "scratch/vsimaps/map.tif",
                                            "run:1/map.tif",       "maps:2020/map.tif", "./maps:2020/map.tif",
                                            U8(m_Dir.path() / "home/vsingh/map.tif")};
    std::string reference;
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path raster = fs::path(name).is_absolute() ? fs::path(name) : m_Dir.path() / name;
        fs::create_directories(raster.parent_path());
        fs::copy_file(s_Files.raster, raster, fs::copy_options::overwrite_existing);
        const std::string tag = "n" + std::to_string(n++);
        const RunOutput r = RunLine(tag, name + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("was not read")) << r.out;
        const auto files = FilesIn(m_Dir.path() / ("res_" + tag));
        ASSERT_TRUE(files.count("out.land")) << r.out;
        const std::string& land = files.at("out.land");
        EXPECT_NE(land.find(name), std::string::npos) << land;
        if (!fs::path(name).is_absolute()) {
            EXPECT_EQ(land.find(U8(m_Dir.path())), std::string::npos) << land;
        }
    }
    // GDAL's own prefixes and missing files stay refused, with their reasons.
    const std::string real = U8(m_Dir.path() / "home/vsingh/map.tif");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"GTIFF_DIR:1:" + real, "it begins with a driver or subdataset prefix"},
        {"/vsimem/../" + real, "it names a virtual file system"},
        {"\\vsimem\\map.tif", "it names a virtual file system"},
        {"http://127.0.0.1:9/map.tif", "it is a network address"},
    };
    for (const auto& [name, reason] : refused) {
        SCOPED_TRACE(name);
        const RunOutput r = RunLine("refused", name + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("The file \"" + name + "\" was not read: " + reason)) << r.out;
    }
    const RunOutput missing = RunLine("missing", "maps:2021/map.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(missing.code, 5) << missing.out;
    EXPECT_TRUE(missing.Has("File does not exist: maps:2021/map.tif")) << missing.out;
}

// GDAL's usual Int32 no-data value named in a batch line is taken as "x"
// takes it, with the same result files; on a grid that declares no such value
// it is refused, having no absolute value in 32 bits.
TEST_F(ConsoleReadersTest, TheInt32MinimumNoDataOfTheBandIsTaken) {
    const fs::path raster = m_Dir.path() / "int32min.tif";
    WriteMap(raster, GDT_Int32, {0, 5, 13, 29}, -2147483648.0, -2147483648.0);
    const RunOutput x = RunLine("x", U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    const RunOutput named = RunLine("named", U8(raster) + ", x, 999, x, x, 1, -2147483648, IDF_GeoTIFF");
    EXPECT_EQ(x.code, 0) << x.out;
    EXPECT_EQ(named.code, 0) << named.out;
    const auto x_files = FilesIn(m_Dir.path() / "res_x");
    ASSERT_TRUE(x_files.count("out.land") && x_files.count("out.class")) << x.out;
    EXPECT_TRUE(FilesIn(m_Dir.path() / "res_named") == x_files);

    const RunOutput raw = RunLine("rawmin", U8(m_Dir.path() / "none.raw") + ", 30, 999, 6, 5, 1, -2147483648, IDF_32BIT");
    EXPECT_EQ(raw.code, 3) << raw.out;
    EXPECT_TRUE(raw.Has("field 7 (no-data value) holds \"-2147483648\", which has no absolute value in the 32-bit "
                        "integer range and is not the no-data value the band declares"))
        << raw.out;
}

// A model layer row with background -5 was kept as -5: the census read it as
// 5, but the moving window's fill and declared no-data became +5, so every
// window whose NP truly is 5 read as no window at all. A map of 11 vertical
// stripes of classes 1 and 2 (9 rows of 30 m): a 5 x 5 window inside it covers
// 5 whole stripes, 5 patches under either neighbour rule.
TEST_F(ConsoleReadersTest, ANegativeModelBackgroundIsTakenByItsAbsoluteValue) {
    const fs::path raster = m_Dir.path() / "stripes.tif";
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(raster).c_str(), 11, 9, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, 30.0, 0.0, 270.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), 9999.0);
    std::vector<int32_t> cells(99);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + static_cast<int32_t>(i % 11 % 2);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 11, 9, cells.data(), 11, 9, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);

    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
    ASSERT_TRUE(model);
    auto info = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(
        vlm::CBatchEntry(vlm::FromUtf8(U8(raster) + ", x, 5, x, x, 1, x, IDF_GeoTIFF")));
    ASSERT_TRUE(info);
    info->set_BackgroundValue(-5);  // as a model file written by hand or by an older release holds it
    model->get_InputBatch()->Clear();
    model->get_InputBatch()->Add(info);
    model->set_AnalysisType(vlm::atXMWA);
    model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
    model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
    model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 5 * 30);
    const fs::path path = m_Dir.path() / "minus5.vmd";
    ASSERT_TRUE(vlmexample::SaveModel(model, path));

    const RunOutput r = RunConsole({"-m", U8(path)}, m_Dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    ds = GDALOpen((U8(raster) + "_mw1/np.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr) << r.out;
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    int has_nodata = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &has_nodata), -5.0);
    EXPECT_TRUE(has_nodata);
    std::vector<float> np(99);
    ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 11, 9, np.data(), 11, 9, GDT_Float32, 0, 0), CE_None);
    GDALClose(ds);
    // Windows are centred on rows and columns r to size - r - 1 (r = 2):
    // every cell on which the whole kernel fits.
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 11; ++col) {
            const bool whole = row >= 2 && row <= 6 && col >= 2 && col <= 8;
            EXPECT_EQ(np[static_cast<size_t>(row * 11 + col)], whole ? 5.0f : -5.0f) << row << ", " << col;
        }
}

// A grid whose file does not hold what its record states passed the
// consistency check and failed in the run ("Size mismatch", no file named):
// a file shorter than its rows and columns, an empty or 1-byte file, cells
// that are no whole numbers, and a headerless grid whose ENVI or EHdr header
// states a cell width other than its raw type's (read as other classes, with
// exit 0). Each is refused by the check, once, naming the file, from a batch
// line and from a model layer alike; a header of the type's own width runs.
TEST_F(ConsoleReadersTest, GridsThatDoNotHoldWhatTheirLayerStatesAreRefusedBeforeTheRun) {
    const auto le = [](const std::vector<int64_t>& cells, int width) {
        std::string bytes;
        for (int64_t v : cells)
            for (int b = 0; b < width; ++b) bytes.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * b)) & 0xFF));
        return bytes;
    };
    const std::vector<int64_t> cells = {1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 1, 1, 2, 2, 3,
                                        1, 1, 2, 2, 3};  // 6 rows of 5
    // Cells as the header states them: most significant byte first, after |skip| bytes.
    const auto cells_as_stated = [&](int width, bool big_endian, int skip) {
        std::string bytes = le(cells, width);
        if (big_endian)
            for (size_t i = 0; i < bytes.size(); i += width) std::reverse(bytes.begin() + i, bytes.begin() + i + width);
        return std::string(skip, '\x07') + bytes;
    };
    const auto envi = [&](const std::string& name, int envi_type, int width, int byte_order = 0, int skip = 0) {
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".img"), cells_as_stated(width, byte_order == 1, skip));
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".hdr"),
                                "ENVI\nsamples = 5\nlines = 6\nbands = 1\nheader offset = " + std::to_string(skip) +
                                    "\nfile type = ENVI Standard\ndata type = " + std::to_string(envi_type) +
                                    "\ninterleave = bsq\nbyte order = " + std::to_string(byte_order) + "\n");
        return m_Dir.path() / (name + ".img");
    };
    const auto ehdr = [&](const std::string& name, const std::string& order, int skip) {
        const fs::path f = m_Dir.path() / (name + ".bil");
        vlmtest::WriteFileBytes(f, cells_as_stated(2, order != "I", skip));
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".hdr"),
                                "NROWS 6\nNCOLS 5\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\nBYTEORDER " + order +
                                    "\nLAYOUT BIL\nSKIPBYTES " + std::to_string(skip) + "\n");
        return f;
    };
    const fs::path int16 = envi("int16", 2, 2);
    const fs::path int32 = envi("int32", 3, 4);
    const fs::path uint16 = envi("uint16", 12, 2);
    const fs::path big = envi("big", 2, 2, 1);
    const fs::path offset = envi("offset", 2, 2, 0, 8);
    const fs::path bil = ehdr("soil", "I", 0);
    const fs::path motorola = ehdr("motorola", "M", 0);
    const fs::path skipped = ehdr("skipped", "I", 8);
    const auto file = [&](const std::string& name, const std::string& content) {
        vlmtest::WriteFileBytes(m_Dir.path() / name, content);
        return m_Dir.path() / name;
    };
    const fs::path short_asc = file("short.asc", "1 2 3 4\n1 2 3 4\n1 2 3 4\n");
    const fs::path short_raw = file("short.raw", std::string(10, '\x01'));
    const fs::path empty = file("empty.raw", "");
    const fs::path one = file("one.raw", "\x01");
    const fs::path e300 = file("e300.asc", "1e300 1e300 1e300 1e300\n1e300 1e300 1e300 1e300\n");

    const std::string sizes = ": give the layer the rows and columns of the grid in the file.";
    const auto width = [](const fs::path& f, const std::string& format, const std::string& type, int bytes,
                          const std::string& caption, int reads, const std::string& fits) {
        return "The " + format + " header beside the file " + U8(f) + " states the cell type " + type + ", of " +
               std::to_string(bytes) + " bytes a cell, but the data type \"" + caption + "\" reads " +
               std::to_string(reads) + "-byte cells: it would read other classes than the file holds. Choose the "
               "data type \"" + fits + "\" for it.";
    };
    const auto unfollowed = [](const fs::path& f, const std::string& format, const std::string& statement) {
        return "The " + format + " header beside the file " + U8(f) + " states \"" + statement +
               "\", which the data type \"Raw 16-bit integer grid\" does not follow: it would read other classes "
               "than the file holds. Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff '" + U8(f) +
               "' '<folder of yours>/" + U8(f.filename()) + ".tif') and choose the data type "
               "\"GeoTIFF grid (.tif)\" for the copy.";
    };
    struct Case {
        std::string line;
        std::string refusal;  // empty: runs
    };
    const Case cases[] = {
        {U8(short_asc) + ", 30, 999, 4, 4, 1, 9999, IDF_ASCII",
         "Size mismatch, expecting 16 elements, found 12. The file " + U8(short_asc) +
             " holds fewer cells than the layer's 4 rows of 4 columns" + sizes},
        {U8(short_raw) + ", 30, 999, 4, 4, 1, 9999, IDF_8BIT",
         "Size mismatch, expecting 16 elements, found only 10. The file " + U8(short_raw) +
             " holds fewer cells than the layer's 4 rows of 4 columns" + sizes},
        {U8(empty) + ", 30, 999, 4, 4, 1, 9999, IDF_8BIT",
         "Size mismatch, expecting 16 elements, found only 0. The file " + U8(empty) +
             " holds fewer cells than the layer's 4 rows of 4 columns" + sizes},
        {U8(one) + ", 30, 999, 4, 4, 1, 9999, IDF_16BIT",
         "Size mismatch, expecting 16 elements, found only 0. The file " + U8(one) +
             " holds fewer cells than the layer's 4 rows of 4 columns" + sizes},
        {U8(e300) + ", 30, 999, 2, 4, 1, 9999, IDF_ASCII",
         "Size mismatch, expecting 8 elements, found 1. The file " + U8(e300) +
             " holds fewer cells than the layer's 2 rows of 4 columns: its reading stopped at \"1e300\", which is no "
             "whole number within 32 bits, and the grid's cells must be whole class values."},
        {U8(int16) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT",
         width(int16, "ENVI", "Int16", 2, "Raw 8-bit integer grid", 1, "Raw 16-bit integer grid")},
        {U8(int32) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT",
         width(int32, "ENVI", "Int32", 4, "Raw 8-bit integer grid", 1, "Raw 32-bit integer grid")},
        {U8(int32) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT",
         width(int32, "ENVI", "Int32", 4, "Raw 16-bit integer grid", 2, "Raw 32-bit integer grid")},
        {U8(bil) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT",
         width(bil, "EHdr", "Int16", 2, "Raw 8-bit integer grid", 1, "Raw 16-bit integer grid")},
        {U8(big) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", unfollowed(big, "ENVI", "byte order = 1")},
        {U8(offset) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", unfollowed(offset, "ENVI", "header offset = 8")},
        {U8(motorola) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", unfollowed(motorola, "EHdr", "BYTEORDER M")},
        {U8(skipped) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", unfollowed(skipped, "EHdr", "SKIPBYTES 8")},
        {U8(uint16) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", ""},
        {U8(int16) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", ""},
        {U8(int32) + ", 30, 999, 6, 5, 1, 9999, IDF_32BIT", ""},
        {U8(bil) + ", 30, 999, 6, 5, 1, 9999, IDF_16BIT", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string tag = "grid" + std::to_string(n++);
        const RunOutput batch = RunLine(tag, c.line);
        const RunOutput model =
            RunConsole({"-m", U8(ModelWithLayer(tag, c.line)), "-o", U8(m_Dir.path() / ("res_" + tag) / "model")},
                       m_Dir.path());
        for (const RunOutput& r : {batch, model}) {
            if (c.refusal.empty()) {
                EXPECT_EQ(r.code, 0) << r.out;
                continue;
            }
            EXPECT_EQ(r.code, 5) << r.out;
            EXPECT_EQ(r.Count(c.refusal), 1) << r.out;
            // Named by the refusal alone (its advice may name it again).
            const std::string named = c.line.substr(0, c.line.find(','));
            size_t in_refusal = 0;
            for (size_t at = c.refusal.find(named); at != std::string::npos; at = c.refusal.find(named, at + 1))
                ++in_refusal;
            EXPECT_EQ(r.Count(named), static_cast<int>(std::max<size_t>(in_refusal, 1))) << r.out;
            EXPECT_FALSE(r.Has("Model consistency check: OK")) << r.out;
            EXPECT_FALSE(r.Has("Run completed")) << r.out;
        }
    }
}

// What a batch line states that the map does not take is said, with the line:
// a no-data value other than the one the band declares was dropped without a
// word (refused now, naming both); a line without its type code was
// "Unsupported input grid type" (now the batch message with the codes); a
// cell size or size other than the map's own was followed silently by the
// file's (now warned of, and still the file's).
TEST_F(ConsoleReadersTest, BatchLinesSayWhatTheMapDoesNotTake) {
    const fs::path raster = m_Dir.path() / "declared.tif";
    WriteMap(raster, GDT_Int32, {0, 7}, 9999.0, 9999.0);
    const std::string map = U8(raster);
    const std::string field7 = map + ", x, 999, x, x, 1, 7, IDF_GeoTIFF";
    const RunOutput other = RunLine("other", field7);
    EXPECT_EQ(other.code, 3) << other.out;
    EXPECT_TRUE(other.Has("Cannot read line 1 of the batch file: field 7 (no-data value) holds \"7\", but the band "
                          "declares the no-data value 9999; write x there to take the band's own: " + field7))
        << other.out;
    EXPECT_FALSE(other.Has("Run completed")) << other.out;

    const RunOutput x = RunLine("x", map + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    const RunOutput same = RunLine("same", map + ", x, 999, x, x, 1, -9999, IDF_GeoTIFF");
    const RunOutput stated = RunLine("stated", map + ", 25, 999, 10, 5, 1, x, IDF_GeoTIFF");
    for (const RunOutput* r : {&x, &same, &stated}) EXPECT_EQ(r->code, 0) << r->out;
    EXPECT_FALSE(x.Has("states its own")) << x.out;
    EXPECT_TRUE(stated.Has("Line 1 of the batch file states cell size 25 (the file: 30), rows 10 (the file: 6) for "
                           "the map " + map + ", which states its own: the file's are used. Write x in those fields "
                           "to take the file's."))
        << stated.out;
    const auto x_files = FilesIn(m_Dir.path() / "res_x");
    ASSERT_TRUE(x_files.count("out.land")) << x.out;
    EXPECT_TRUE(FilesIn(m_Dir.path() / "res_same") == x_files);
    EXPECT_TRUE(FilesIn(m_Dir.path() / "res_stated") == x_files);

    const std::string untyped = map + ", x, 999, x, x, 1, x";
    const RunOutput none = RunLine("none", untyped);
    EXPECT_EQ(none.code, 3) << none.out;
    EXPECT_TRUE(none.Has("Cannot read line 1 of the batch file: field 7 (type code) holds \"x\", which is no type "
                         "code; the last field of a line names its data type: IDF_ASCII, IDF_8BIT, IDF_16BIT, "
                         "IDF_32BIT, IDF_GeoTIFF"))
        << none.out;
    EXPECT_FALSE(none.Has("Unsupported input grid type")) << none.out;

    // A format whose name says "format" itself is not named with the word twice.
    GDALAllRegister();
    GDALDriverH netcdf = GDALGetDriverByName("netCDF");
    if (!netcdf) GTEST_SKIP() << "GDAL has no netCDF driver here";
    const fs::path nc = m_Dir.path() / "grid.nc";
    GDALDatasetH src = GDALOpen(map.c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr);
    GDALDatasetH copy = GDALCreateCopy(netcdf, U8(nc).c_str(), src, FALSE, nullptr, nullptr, nullptr);
    GDALClose(src);
    ASSERT_NE(copy, nullptr);
    GDALClose(copy);
    for (const char* type : {"IDF_32BIT", "IDF_GeoTIFF"}) {
        SCOPED_TRACE(type);
        const RunOutput r = RunLine("nc", U8(nc) + ", 30, 999, 6, 5, 1, 9999, " + type);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("is in the Network Common Data Format (netCDF)")) << r.out;
        EXPECT_FALSE(r.Has("Format format")) << r.out;
    }
}

// A map of 6 x 5 cells with the geotransform |gt| (none when null) and no
// coordinate system, declaring the no-data value |nodata| when given.
void WriteMapWithGeotransform(const fs::path& path, const double* gt, std::optional<double> nodata) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), 5, 6, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    if (gt) GDALSetGeoTransform(ds, const_cast<double*>(gt));
    if (nodata) GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), *nodata);
    std::vector<int32_t> cells(30);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + static_cast<int32_t>(i / 7 % 3);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
}

// Maps whose cells have no usable size were refused as "Cannot open file" (no
// geotransform, negative, 1e-300 or below 1 mm); a map in degrees without a
// coordinate system ran as metres; rotation terms of rounding size refused a
// north-up map. Each is told what is wrong and where to give a size, before
// the run; the advice to reproject a map that declares no no-data value marks
// the new corners with one.
TEST_F(ConsoleReadersTest, MapsWithoutAUsableCellSizeAreToldWhereToGiveOne) {
    const double zero[6] = {0.0, 0.0, 0.0, 180.0, 0.0, 0.0};
    const double negative[6] = {0.0, -30.0, 0.0, 180.0, 0.0, 30.0};
    const double tiny[6] = {0.0, 1e-300, 0.0, 180.0, 0.0, -1e-300};
    const double half_mm[6] = {0.0, 0.0005, 0.0, 180.0, 0.0, -0.0005};
    const double degrees[6] = {10.0, 0.001, 0.0, 50.0, 0.0, -0.001};
    const double arc_second[6] = {10.0, 1.0 / 3600, 0.0, 50.0, 0.0, -1.0 / 3600};
    const std::string give = "Give the map the size of its cells in metres with GDAL (gdal_translate -a_ullr <left> "
                             "<top> <right> <bottom> <file> <new file>.tif, the corners in metres): ";
    struct Case {
        const char* name;
        const double* gt;
        std::vector<std::string> said;  // in this order
    };
    const Case cases[] = {
        {"nogt", nullptr,
         {"The map declares no cell size: it has no geotransform, and the data type \"GeoTIFF grid (.tif)\" takes the "
          "cell size from the file. Give the size of its cells in metres in field 2 of the layer's batch line, or "
          "give the map a geotransform with GDAL"}},
        {"zero", zero, {"The map declares no cell size: its geotransform gives cells of 0 by 0. " + give}},
        {"negative", negative, {"The map declares no cell size: its geotransform gives cells of -30 by 30. " + give}},
        {"tiny", tiny,
         {"The map's cell size is too small: its geotransform gives cells of 1e-300, and a run takes cells of at "
          "least 0.001 metres. " + give}},
        {"halfmm", half_mm,
         {"The map's cell size is too small: its geotransform gives cells of 0.0005, and a run takes cells of at "
          "least 0.001 metres. " + give}},
        {"degrees", degrees,
         {"The map declares no coordinate system, and its origin (10, 50) and cells of 0.001 look like degrees",
          "gdal_translate -a_srs EPSG:4326 '" + U8(m_Dir.path() / "degrees.tif") +
              "' '<folder of yours>/degrees_degrees.tif'",
          "gdalwarp -t_srs EPSG:<code>",
          // The layer's own 9999 (field 7), which the cells' type holds.
          "-srcnodata 9999 -dstnodata 9999 '<folder of yours>/degrees_degrees.tif' '<folder of yours>/degrees_metres.tif'",
          "give 9999 as the layer's no-data value",
          "If they are metres (cells under 1 cm), declare the projection in metres they are in instead (gdal_translate "
          "-a_srs EPSG:<code> '" + U8(m_Dir.path() / "degrees.tif") + "' '<folder of yours>/degrees_metres.tif'"}},
        {"arcsecond", arc_second, {"look like degrees", "gdal_translate -a_srs EPSG:4326", "gdalwarp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path raster = m_Dir.path() / (std::string(c.name) + ".tif");
        WriteMapWithGeotransform(raster, c.gt, std::nullopt);
        const RunOutput r = RunLine(c.name, U8(raster) + ", x, 999, x, x, 1, 9999, IDF_GeoTIFF");
        EXPECT_EQ(r.code, 5) << r.out;
        size_t at = 0;
        for (const std::string& part : c.said) {
            const size_t found = r.out.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\n" << r.out;
            if (found != std::string::npos) at = found;
        }
        EXPECT_NE(r.out.find(": " + U8(raster) + "\n", at), std::string::npos) << r.out;
        EXPECT_FALSE(r.Has("Cannot open file")) << r.out;
        // Numbers that look like degrees are not taken for metres in a word either.
        if (r.Has("look like degrees")) {
            EXPECT_FALSE(r.Has("meters assumed")) << r.out;
        }
        EXPECT_FALSE(r.Has("Model consistency check: OK")) << r.out;
    }
    // Followed for numbers that are metres, the advice gives a map that runs in metres.
    if (std::system("command -v gdal_translate >/dev/null 2>&1") == 0) {
        const fs::path declared = m_Dir.path() / "declared.tif";
        const std::string command = "gdal_translate -q -a_srs EPSG:32633 " + vlmtest::Quote(U8(m_Dir.path() / "degrees.tif")) +
                                    " " + vlmtest::Quote(U8(declared)) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const RunOutput metres = RunLine("declared", U8(declared) + ", x, 999, x, x, 1, 9999, IDF_GeoTIFF");
        EXPECT_EQ(metres.code, 0) << metres.out;
    }
    // Given a size in its batch line, a map without a geotransform runs.
    const RunOutput sized = RunLine("sized", U8(m_Dir.path() / "nogt.tif") + ", 30, 999, x, x, 1, 9999, IDF_GeoTIFF");
    EXPECT_EQ(sized.code, 0) << sized.out;

    // Rotation terms a billionth of a cell are rounding: the map runs as its north-up twin.
    const double north_up[6] = {500000.0, 30.0, 0.0, 5200000.0, 0.0, -30.0};
    const double rounding[6] = {500000.0, 30.0, 1e-12, 5200000.0, -2e-11, -30.0};
    WriteMapWithGeotransform(m_Dir.path() / "northup.tif", north_up, 9999.0);
    WriteMapWithGeotransform(m_Dir.path() / "rounding.tif", rounding, 9999.0);
    const RunOutput plain = RunLine("northup", "northup.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    const RunOutput rounded = RunLine("rounding", "rounding.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(plain.code, 0) << plain.out;
    EXPECT_EQ(rounded.code, 0) << rounded.out;
    auto plain_files = FilesIn(m_Dir.path() / "res_northup");
    auto rounded_files = FilesIn(m_Dir.path() / "res_rounding");
    ASSERT_TRUE(plain_files.count("out.class")) << plain.out;
    // The result files name their layer: the rest is the same.
    for (auto* files : {&plain_files, &rounded_files})
        for (auto& [name, bytes] : *files)
            for (size_t p; (p = bytes.find("rounding.tif")) != std::string::npos;) bytes.replace(p, 12, "northup.tif");
    EXPECT_TRUE(plain_files == rounded_files);
}

// The background value 0 on a map that declares no no-data value names both
// readings of 0, and says "given" when field 7 holds the 0.
TEST_F(ConsoleReadersTest, BackgroundZeroOnAMapWithoutNoDataNamesBothReadings) {
    const fs::path raster = m_Dir.path() / "outside0.tif";
    WriteMap(raster, GDT_Int32, {0, 1, 2}, 0.0, std::nullopt);
    const std::string advice =
        "If 0 marks the cells outside the map, keep 0 as the no-data value (x in field 7 of its batch line) and "
        "choose a background value whose absolute value no cell holds (field 3, or the background value in the layer "
        "dialog); if 0 is a class, give the layer a no-data value whose absolute value no cell holds (field 7, or the "
        "no-data value in the layer dialog).";
    const RunOutput x = RunLine("x0", U8(raster) + ", x, 0, x, x, 1, x, IDF_GeoTIFF");
    const RunOutput given = RunLine("given0", U8(raster) + ", x, 0, x, x, 1, 0, IDF_GeoTIFF");
    EXPECT_EQ(x.code, 5) << x.out;
    EXPECT_TRUE(x.Has("declares no no-data value, so 0 was taken as its no-data value, and the background value 0 "
                      "cannot share it. " + advice))
        << x.out;
    EXPECT_EQ(given.code, 3) << given.out;
    EXPECT_TRUE(given.Has("field 7 (no-data value) holds \"0\", the no-data value given, and the background value 0 "
                          "of field 3 cannot share it"))
        << given.out;
    EXPECT_EQ(given.Count(advice), 1) << given.out;
    for (const RunOutput* r : {&x, &given}) EXPECT_FALSE(r->Has("Run completed")) << r->out;
}

// The fields of a result table's rows after the header, by header name.
std::vector<std::map<std::string, std::string>> TableRows(const std::string& text) {
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        size_t at = 0;
        for (;;) {
            const size_t next = line.find(" , ", at);
            std::string field = line.substr(at, next == std::string::npos ? std::string::npos : next - at);
            field.erase(0, field.find_first_not_of(' '));
            field.erase(field.find_last_not_of(' ') + 1);
            fields.push_back(field);
            if (next == std::string::npos) return fields;
            at = next + 3;
        }
    };
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return rows;
    const std::vector<std::string> names = split(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

// The README's headerless grid: 4 x 4 cells of 25 m, 4 of no-data (9999). With
// background 0 its no-data was read as the inside background: 16 cells of
// landscape instead of 12. By hand: 12 cells of 625 m2 = 0.75 ha; class 1
// (forest) 9 cells in one patch, class 2 (grassland) 3 cells in one; 4 sides
// of 25 m between them; the sides that face no-data are the landscape's
// boundary, no edge.
TEST_F(ConsoleReadersTest, NoDataStaysOutsideTheLandscapeWhateverTheBackground) {
    vlmtest::WriteFileBytes(m_Dir.path() / "map.asc", "9999 9999 1 1\n9999 9999 1 1\n1 1 1 2\n1 1 2 2\n");
    const std::map<std::string, std::string> land = {{"TA", "0.7500"},   {"NP", "2.0000"}, {"PD", "266.6667"},
                                                     {"LPI", "75.0000"}, {"TE", "100.0000"}, {"ED", "133.3333"}};
    const std::map<std::string, std::pair<std::string, std::string>> classes = {
        {"forest", {"0.5625", "75.0000"}}, {"grassland", {"0.1875", "25.0000"}}};
    std::map<std::string, std::map<std::string, std::string>> files;
    for (const char* background : {"0", "998", "999"}) {
        SCOPED_TRACE(background);
        const std::string name = std::string("bg") + background;
        const RunOutput r = RunLine(name, "map.asc, 25, " + std::string(background) + ", 4, 4, 1, 9999, IDF_ASCII");
        EXPECT_EQ(r.code, 0) << r.out;
        files[background] = FilesIn(m_Dir.path() / ("res_" + name));
        const auto land_rows = TableRows(files[background]["out.land"]);
        ASSERT_EQ(land_rows.size(), 1u) << r.out;
        for (const auto& [metric, value] : land) EXPECT_EQ(land_rows[0].at(metric), value) << metric;
        const auto class_rows = TableRows(files[background]["out.class"]);
        ASSERT_EQ(class_rows.size(), 2u) << r.out;
        for (const auto& row : class_rows) {
            const auto& [ca, pland] = classes.at(row.at("TYPE"));
            EXPECT_EQ(row.at("CA"), ca);
            EXPECT_EQ(row.at("PLAND"), pland);
        }
    }
    // Neither 0 nor 998 is named in the example's edge-contrast table (999 is): the same files.
    EXPECT_TRUE(files["0"] == files["998"]);
}

// A GeoTIFF whose geotransform turns its square 30.41 m cells by 9.5 degrees
// was read as cells of 30 m (only the diagonal terms were read): refused from
// a batch line and from a model layer that states 30 m itself, naming the file
// and how to make it north-up.
TEST_F(ConsoleReadersTest, ARotatedMapIsRefusedOnEveryRoute) {
    const fs::path raster = m_Dir.path() / "rotated.tif";
    WriteMap(raster, GDT_Int32, {}, 0.0, 9999.0);
    GDALDatasetH ds = GDALOpen(U8(raster).c_str(), GA_Update);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 5.0, 5200000.0, 5.0, -30.0};
    ASSERT_EQ(GDALSetGeoTransform(ds, gt), CE_None);
    GDALClose(ds);
    const std::string refusal = "The map is rotated: its geotransform has the rotation terms 5 and 5, and Velmora "
                                "reads north-up maps only. Make it north-up with nearest-neighbour resampling, so "
                                "that no new classes appear (gdalwarp -r near <file> <north-up file>.tif): " +
                                U8(raster);
    const RunOutput batch = RunLine("rotated", U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    const RunOutput model =
        RunConsole({"-m", U8(ModelWithLayer("rotated", U8(raster) + ", 30, 999, 6, 5, 1, 9999, IDF_GeoTIFF")), "-o",
                    U8(m_Dir.path() / "res_rotated_model")},
                   m_Dir.path());
    for (const RunOutput& r : {batch, model}) {
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has(refusal)) << r.out;
        EXPECT_FALSE(r.Has("Run completed")) << r.out;
    }
    EXPECT_FALSE(fs::exists(m_Dir.path() / "res_rotated" / "out.land"));
}

// A file in a format GDAL knows is refused under a type that does not read
// it, with the format's name: an ESRI ASCII grid read as raw bytes gave its
// character codes as classes, exit 0; under the GeoTIFF type it and an ENVI
// grid gave GDAL's "not recognized". Neither format has a type of its own:
// the advice converts it. A raw grid longer than its rows and columns is
// still read, with its warning.
TEST_F(ConsoleReadersTest, FilesOfOtherFormatsAreRefusedWithTheirNames) {
    const fs::path esri = m_Dir.path() / "veg.asc";
    vlmtest::WriteFileBytes(esri, "ncols 5\nnrows 6\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value 9999\n"
                                  "1 1 2 2 3\n1 1 2 2 3\n1 1 2 2 3\n1 1 2 2 3\n1 1 2 2 3\n1 1 2 2 3\n");
    const fs::path envi = m_Dir.path() / "cover.img";
    vlmtest::WriteFileBytes(envi, std::string(30, '\x01'));
    vlmtest::WriteFileBytes(m_Dir.path() / "cover.hdr",
                            "ENVI\nsamples = 5\nlines = 6\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\n"
                            "data type = 1\ninterleave = bsq\nbyte order = 0\n");
    const fs::path longer = m_Dir.path() / "longer.raw";
    vlmtest::WriteFileBytes(longer, std::string(30, '\x01') + std::string(4, '\x02'));
    struct Case {
        const char* name;
        std::string line;
        std::string refusal;  // empty: runs
    };
    const std::string esri_name = "the Arc/Info ASCII Grid format (AAIGrid)";
    const auto advice = [](const fs::path& file) {
        return "Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff '" + U8(file) +
               "' '<folder of yours>/" + U8(file.filename()) + ".tif') and choose the data type "
               "\"GeoTIFF grid (.tif)\" for the copy.";
    };
    const Case cases[] = {
        {"esri8", U8(esri) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT",
         "The file " + U8(esri) + " is in " + esri_name + ": the data type \"Raw 8-bit integer grid\" cannot read it. " +
             advice(esri)},
        {"esriascii", U8(esri) + ", 30, 999, 6, 5, 1, 9999, IDF_ASCII",
         "The file " + U8(esri) + " is in " + esri_name + ": the data type \"Raw ASCII grid\" cannot read it. " +
             advice(esri)},
        // Said once, by the check: what loading the batch found about the file is not said again.
        {"esritif", U8(esri) + ", x, 999, x, x, 1, x, IDF_GeoTIFF",
         "The file " + U8(esri) + " is in " + esri_name + ": the data type \"GeoTIFF grid (.tif)\" cannot read it. " +
             advice(esri)},
        {"envitif", U8(envi) + ", x, 999, x, x, 1, x, IDF_GeoTIFF",
         "The file " + U8(envi) +
             " is in the ENVI .hdr Labelled format (ENVI): the data type \"GeoTIFF grid (.tif)\" cannot read it. " +
             advice(envi)},
        {"envi8", U8(envi) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT", ""},
        {"longer", U8(longer) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput r = RunLine(c.name, c.line);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_FALSE(r.Has("cannot read it")) << r.out;
            continue;
        }
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has(c.refusal)) << r.out;
        EXPECT_EQ(r.Count("cannot read it"), 1) << r.out;
        EXPECT_FALSE(r.Has("Run completed")) << r.out;
        EXPECT_FALSE(r.Has("Size mismatch")) << r.out;
    }
    EXPECT_TRUE(RunLine("longer", U8(longer) + ", 30, 999, 6, 5, 1, 9999, IDF_8BIT")
                    .Has("Size mismatch, expecting 30 elements, found 34 [discarding extra elements]."));
}

// Followed as it stands, the advice for a map in degrees whose coordinate
// system has a vertical part shifted every class as a height (1-5 and 999
// became 49-53 and 1047) and the program ran the shifted map. The advised
// command, with a UTM code and a cell size for the map's area, keeps every
// class value, and the program runs the result.
TEST_F(ConsoleReadersTest, TheUnitsAdviceKeepsClassValuesWhenFollowed) {
    if (std::system("command -v gdalwarp >/dev/null 2>&1") != 0) GTEST_SKIP() << "gdalwarp is not installed";
    const fs::path raster = m_Dir.path() / "heights.tif";
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(raster).c_str(), 30, 20, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {15.0, 0.0005, 0.0, 50.0, 0.0, -0.0005};  // cells of about 36 x 56 m
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRSetFromUserInput(srs, "EPSG:4326+5773"), OGRERR_NONE);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), 9999.0);
    std::vector<int32_t> cells(600);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = (i / 30) % 7 == 6 ? 999 : 1 + static_cast<int32_t>(i / 4 % 5);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 30, 20, cells.data(), 30, 20, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);

    const RunOutput refused = RunLine("heights", U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(refused.code, 5) << refused.out;
    const size_t bgn = refused.out.find("Reproject it with ");
    ASSERT_NE(bgn, std::string::npos) << refused.out;
    const size_t end = refused.out.find(".tif':", bgn);
    ASSERT_NE(end, std::string::npos) << refused.out;
    std::string command = refused.out.substr(bgn + 18, end + 5 - bgn - 18);
    const fs::path warped = m_Dir.path() / "heights_metres.tif";
    const std::vector<std::pair<std::string, std::string>> fill = {
        {"EPSG:<code>", "EPSG:32633"}, {"<size> <size>", "30 30"}, {"<folder of yours>", U8(m_Dir.path())}};
    for (const auto& [hole, value] : fill) {
        const size_t at = command.find(hole);
        ASSERT_NE(at, std::string::npos) << command;
        command.replace(at, hole.size(), value);
    }
    ASSERT_EQ(std::system((command + " -q >/dev/null 2>&1").c_str()), 0) << command;

    ds = GDALOpen(U8(warped).c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr) << command;
    const int cols = GDALGetRasterXSize(ds);
    const int rows = GDALGetRasterYSize(ds);
    std::vector<int32_t> out(static_cast<size_t>(cols) * rows);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, cols, rows, out.data(), cols, rows, GDT_Int32, 0,
                           0),
              CE_None);
    GDALClose(ds);
    std::set<int32_t> values(out.begin(), out.end());
    values.erase(9999);
    EXPECT_EQ(values, (std::set<int32_t>{1, 2, 3, 4, 5, 999})) << command;

    const RunOutput run = RunLine("utm", U8(warped) + ", x, 999, x, x, 1, x, IDF_GeoTIFF");
    EXPECT_EQ(run.code, 0) << run.out;
}

// A raw grid is read as the header beside it states, or refused before the
// run. Each refused case ran before with exit 0: a Float32 grid under the
// 32-bit type gave classes such as cls_1065353216, unsigned cells above the
// signed range were dropped as outside, 4-bit cells were read a byte each, a
// header of another shape was read in the line's, band 2 or 3 ran band 1, a
// PCRaster or SAGA map beside a .hdr was read as a raw grid under IDF_EHDR
// (and refused under its own type), and a file longer than its header was
// read. So was a header GDAL does not read as the grid's description (the
// grid read as headerless), a header's no-data value other than the line's
// (its cells read as a class), and signed bytes were refused as unsigned; an
// ESRI grid of such a header was "not recognized as a supported file format".
// Grids whose cells all fit run, and are checked by hand: 4 rows of 5
// cells of 30 m (900 m2), classes 1 (two blocks of 4 cells apart), 2 and 3
// (6 cells each): TA 20 x 0.09 ha = 1.8 ha, NP 4; with 32767 in one cell of
// class 2, that cell is a patch of its own (the other 5 stay joined): NP 5.
TEST_F(ConsoleReadersTest, RawHeadersAreReadAsTheyStateOrRefusedBeforeTheRun) {
    const std::vector<int64_t> grid = {1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 3, 3, 3, 1, 1};
    const auto with = [&grid](int64_t high) {
        std::vector<int64_t> cells = grid;
        cells[7] = high;  // row 2, column 3
        return cells;
    };
    const auto le = [](const std::vector<int64_t>& cells, int width) {
        std::string bytes;
        for (int64_t v : cells)
            for (int b = 0; b < width; ++b)
                bytes.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * b)) & 0xFF));
        return bytes;
    };
    const auto put = [&](const std::string& name, const std::string& bytes, const std::string& header) {
        const fs::path f = m_Dir.path() / name;
        vlmtest::WriteFileBytes(f, bytes);
        if (!header.empty()) vlmtest::WriteFileBytes(fs::path(f).replace_extension(".hdr"), header);
        return f;
    };
    const auto envi = [](int samples, int lines, int bands, int type, const std::string& order = "0") {
        return "ENVI\nsamples = " + std::to_string(samples) + "\nlines = " + std::to_string(lines) +
               "\nbands = " + std::to_string(bands) + "\nheader offset = 0\nfile type = ENVI Standard\ndata type = " +
               std::to_string(type) + "\ninterleave = bsq\nbyte order = " + order + "\n";
    };
    const auto ehdr = [](int rows, int cols, int bits, const std::string& pixel) {
        return "NROWS " + std::to_string(rows) + "\nNCOLS " + std::to_string(cols) + "\nNBANDS 1\nNBITS " +
               std::to_string(bits) + "\nPIXELTYPE " + pixel + "\nBYTEORDER I\nLAYOUT BIL\n";
    };
    std::string floats;
    for (int64_t v : grid) {
        const float f = static_cast<float>(v);
        floats.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    const fs::path float32 = put("float32.img", floats, envi(5, 4, 1, 4));
    const fs::path uint16_high = put("uint16_high.img", le(with(40000), 2), envi(5, 4, 1, 12));
    const fs::path uint16_low = put("uint16_low.img", le(with(32767), 2), envi(5, 4, 1, 12));
    const fs::path byte_high = put("byte_high.img", le(with(200), 1), envi(5, 4, 1, 1));
    const fs::path byte_low = put("byte_low.img", le(grid, 1), envi(5, 4, 1, 1));
    const fs::path uint32_high = put("uint32_high.bil", le(with(3000000000LL), 4), ehdr(4, 5, 32, "UNSIGNEDINT"));
    const fs::path uint32_low = put("uint32_low.bil", le(grid, 4), ehdr(4, 5, 32, "UNSIGNEDINT"));
    // 4-bit cells take 3 bytes a row; the file holds a byte for every cell, as the 8-bit type reads it.
    const fs::path nibbles = put("nibbles.bil", le(grid, 1), ehdr(4, 5, 4, "UNSIGNEDINT"));
    const fs::path shape = put("shape.img", le(grid, 2), envi(10, 2, 1, 2));
    const fs::path order7 = put("order7.img", le(grid, 2), envi(5, 4, 1, 2, "7"));
    const fs::path byte16 = put("byte16.img", le(grid, 1) + le(grid, 1), envi(5, 4, 1, 1));
    const fs::path longer = put("longer.img", le(grid, 2) + std::string(6, '\x01'), envi(5, 4, 1, 2));
    const fs::path two = put("two.img", le(grid, 2) + le(std::vector<int64_t>(20, 5), 2), envi(5, 4, 2, 2));
    const fs::path bare = put("bare.raw", le(grid, 1), "");
    // Headers GDAL does not read as the grid's description: 64-bit cells, a
    // line GDAL skips for its leading blank (big-endian cells read as
    // little-endian), a header that is no ENVI header for its first line's
    // blank, and a cell type stated after a description past what GDAL reads.
    const fs::path int64 = put("int64.img", le(grid, 8), envi(5, 4, 1, 14));
    const fs::path nbits64 = put("nbits64.raw", le(grid, 8), ehdr(4, 5, 64, "SIGNEDINT"));
    std::string big_endian;
    for (int64_t v : grid) big_endian += std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    std::string indented_order = envi(5, 4, 1, 2, "1");
    indented_order.insert(indented_order.find("byte order"), " ");
    const fs::path indented = put("indented.img", big_endian, indented_order);
    const fs::path blank_first = put("blank_first.img", le(grid, 2), " " + envi(5, 4, 1, 2));
    const fs::path described = put("described.img", le(grid, 2),
                                   "ENVI\ndescription = {" + std::string(70 * 1024, 'd') + "}\n" +
                                       envi(5, 4, 1, 2).substr(5));
    // The same grid of 32-bit cells as an ESRI grid of the GDAL type.
    const fs::path ehdr64 = put("ehdr64.bil", le(grid, 8), ehdr(4, 5, 64, "SIGNEDINT"));
    // No-data stated beside the grid: 9999 in the last two cells (row 4,
    // columns 4 and 5, of class 1): 18 cells of 900 m2 inside, 1.62 ha, NP 4.
    std::vector<int64_t> holed = grid;
    holed[18] = holed[19] = 9999;
    const fs::path ignored = put("ignored.img", le(holed, 2), envi(5, 4, 1, 2) + "data ignore value = 9999\n");
    const fs::path ignored3 = put("ignored3.img", le(holed, 2), envi(5, 4, 1, 2) + "data ignore value = 3\n");
    const fs::path esri_nodata = put("esri_nodata.raw", le(holed, 4), ehdr(4, 5, 32, "SIGNEDINT") + "NODATA 3\n");
    const fs::path pam = put("pam.img", le(holed, 2), envi(5, 4, 1, 2));
    vlmtest::WriteFileBytes(fs::path(pam).concat(".aux.xml"),
                            "<PAMDataset><PAMRasterBand band=\"1\"><NoDataValue>3</NoDataValue></PAMRasterBand>"
                            "</PAMDataset>\n");
    // Signed bytes of an ESRI header, -2 in row 2, column 3 (of class 2):
    // that cell is outside, 19 cells of 900 m2 inside, 1.71 ha; class 2 stays
    // one patch: NP 4.
    const fs::path signed_bytes = put("signed.raw", le(with(-2), 1), ehdr(4, 5, 8, "SIGNEDINT"));

    // The grid as a PCRaster and as a SAGA map, each with an ESRI header of its shape beside it.
    GDALAllRegister();
    const auto map = [&](const std::string& name, const char* format, char** options) {
        const fs::path f = m_Dir.path() / name;
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName(format), U8(f).c_str(), 5, 4, 1, GDT_Int32, options);
        EXPECT_NE(ds, nullptr) << format;
        if (!ds) return f;
        double gt[6] = {0.0, 30.0, 0.0, 120.0, 0.0, -30.0};
        GDALSetGeoTransform(ds, gt);
        std::vector<int32_t> cells(grid.begin(), grid.end());
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_Int32, 0, 0),
                  CE_None);
        GDALClose(ds);
        vlmtest::WriteFileBytes(fs::path(f).replace_extension(".hdr"), ehdr(4, 5, 32, "SIGNEDINT"));
        return f;
    };
    char nominal[] = "PCRASTER_VALUESCALE=VS_NOMINAL";
    char* pcraster_options[] = {nominal, nullptr};
    const fs::path pcraster = map("classes.map", "PCRaster", pcraster_options);
    const fs::path saga = map("classes.sdat", "SAGA", nullptr);
    // An ESRI grid with more bytes than its header places.
    const fs::path bil = put("padded.bil", le(grid, 4) + std::string(8, '\x02'), ehdr(4, 5, 32, "SIGNEDINT"));

    const auto raw = [](const fs::path& f, const std::string& rows_cols, int band, const std::string& type) {
        return U8(f) + ", 30, 999, " + rows_cols + ", " + std::to_string(band) + ", " +
               (type == "IDF_8BIT" ? "127" : "9999") + ", " + type;
    };
    const auto gdal = [](const fs::path& f, const std::string& type) {
        return U8(f) + ", 30, 999, x, x, 1, x, " + type;
    };
    struct Case {
        std::string line;
        std::string refusal;  // a part of the one line that refuses; empty: runs
        const char* patches = "4.0000";  // NP of a run
        const char* area = "1.8000";     // TA of a run
    };
    const Case cases[] = {
        {raw(float32, "4, 5", 1, "IDF_32BIT"), "states \"data type = 4\", cells of real numbers (Float32)"},
        {raw(uint16_high, "4, 5", 1, "IDF_16BIT"),
         "states \"data type = 12\", cells of unsigned whole numbers (UInt16), and its cell at row 2, column 3 holds "
         "40000, which the data type \"Raw 16-bit integer grid\" reads as -25536"},
        {raw(uint16_low, "4, 5", 1, "IDF_16BIT"), "", "5.0000"},  // 32767 in a patch of its own
        {raw(byte_high, "4, 5", 1, "IDF_8BIT"),
         "states \"data type = 1\", cells of unsigned whole numbers (Byte), and its cell at row 2, column 3 holds 200, "
         "which the data type \"Raw 8-bit integer grid\" reads as -56"},
        {raw(byte_low, "4, 5", 1, "IDF_8BIT"), ""},
        {raw(uint32_high, "4, 5", 1, "IDF_32BIT"),
         "states \"NBITS 32\" and \"PIXELTYPE UNSIGNEDINT\", cells of unsigned whole numbers (UInt32), and its cell "
         "at row 2, column 3 holds 3000000000, which the data type \"Raw 32-bit integer grid\" reads as -1294967296"},
        {raw(uint32_low, "4, 5", 1, "IDF_32BIT"), ""},
        {raw(nibbles, "4, 5", 1, "IDF_8BIT"), "states \"NBITS 4\" and \"PIXELTYPE UNSIGNEDINT\", cells of 4 bits"},
        {raw(shape, "4, 5", 1, "IDF_16BIT"),
         "states \"samples = 10\" and \"lines = 2\", but the layer states 4 rows of 5 columns"},
        {raw(order7, "4, 5", 1, "IDF_16BIT"), "states \"byte order = 7\", which the data type"},
        {raw(byte16, "4, 5", 1, "IDF_16BIT"), "states the cell type Byte, of 1 byte a cell"},
        {raw(longer, "4, 5", 1, "IDF_16BIT"), "holds 46 bytes, more than the 40 bytes its ENVI header beside it places"},
        {raw(two, "4, 5", 1, "IDF_16BIT"), ""},
        {raw(two, "4, 5", 2, "IDF_16BIT"), "asks for band 2"},
        {raw(two, "4, 5", 3, "IDF_16BIT"), "asks for band 3"},
        {raw(bare, "4, 5", 3, "IDF_8BIT"), "asks for band 3"},
        {raw(bare, "4, 5", -1, "IDF_8BIT"), "asks for band -1"},
        {gdal(pcraster, "IDF_EHDR"),
         "is in the PCRaster Raster File format (PCRaster): the data type \"ESRI header labelled grid (.bil)\" cannot "
         "read it. Choose the data type \"PCRaster grid (.map)\" for it."},
        {gdal(pcraster, "IDF_PCRaster"), ""},
        {gdal(saga, "IDF_EHDR"), "is in the SAGA GIS Binary Grid (.sdat, .sg-grd-z) format (SAGA)"},
        {gdal(saga, "IDF_SagaGIS"), ""},
        {gdal(bil, "IDF_EHDR"), "holds 88 bytes, more than the 80 bytes its EHdr header beside it places"},
        {raw(int64, "4, 5", 1, "IDF_32BIT"),
         "int64.hdr of the file " + U8(int64) + " was not read as the file's description: GDAL says \"The file does "
         "not have a value for the data_type that is recognised by the GDAL ENVI driver\"; the data type \"Raw 32-bit "
         "integer grid\" reads the file only as its header states it."},
        {raw(nbits64, "4, 5", 1, "IDF_32BIT"),
         "nbits64.hdr of the file " + U8(nbits64) + " was not read as the file's description: GDAL says \"EHdr driver "
         "does not support 64 NBITS value\""},
        {raw(indented, "4, 5", 1, "IDF_16BIT"),
         "indented.hdr of the file " + U8(indented) + " was not read as the file's description: its line \" byte "
         "order = 1\" starts with a blank, and GDAL does not read what it states;"},
        {raw(blank_first, "4, 5", 1, "IDF_16BIT"),
         "blank_first.hdr of the file " + U8(blank_first) + " was not read as the file's description: GDAL finds no "
         "description of the file in it;"},
        {raw(described, "4, 5", 1, "IDF_16BIT"),
         "described.hdr of the file " + U8(described) + " was not read as the file's description: GDAL says "
         "\"Maximum number of characters allowed reached\""},
        {gdal(ehdr64, "IDF_EHDR"),
         "ehdr64.hdr of the file " + U8(ehdr64) + " was not read as the file's description: GDAL says \"EHdr driver "
         "does not support 64 NBITS value\"; the data type \"ESRI header labelled grid (.bil)\""},
        {raw(ignored, "4, 5", 1, "IDF_16BIT"), "", "4.0000", "1.6200"},
        {raw(ignored3, "4, 5", 1, "IDF_16BIT"),
         "The no-data value of the layer " + U8(ignored3) + " holds \"9999\", but its ENVI header beside it states "
         "\"data ignore value = 3\": the data type \"Raw 16-bit integer grid\" would read other classes than the file "
         "holds. Give the layer the no-data value 3"},
        {raw(esri_nodata, "4, 5", 1, "IDF_32BIT"),
         "holds \"9999\", but its EHdr header beside it states \"NODATA 3\""},
        {raw(pam, "4, 5", 1, "IDF_16BIT"),
         "holds \"9999\", but GDAL reads the no-data value 3 for it in the metadata file " + U8(pam) +
             ".aux.xml beside it"},
        {raw(signed_bytes, "4, 5", 1, "IDF_8BIT"), "", "4.0000", "1.7100"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string tag = "header" + std::to_string(n++);
        const RunOutput r = RunLine(tag, c.line);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.code, 0) << r.out;
            const auto land = TableRows(FilesIn(m_Dir.path() / ("res_" + tag))["out.land"]);
            if (land.size() != 1u) {
                ADD_FAILURE() << "no landscape row\n" << r.out;
                continue;
            }
            EXPECT_EQ(land[0].at("TA"), c.area) << r.out;
            EXPECT_EQ(land[0].at("NP"), c.patches) << r.out;
            continue;
        }
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_FALSE(r.Has("Model consistency check: OK")) << r.out;
        EXPECT_FALSE(r.Has("Analyzing file:")) << r.out;
        EXPECT_EQ(r.Count(c.refusal), 1) << r.out;
        // The file is named by the refusal's line alone.
        const std::string named = c.line.substr(0, c.line.find(','));
        const size_t at = r.out.find(c.refusal);
        if (at == std::string::npos) continue;
        const size_t bol = r.out.rfind('\n', at) + 1;
        RunOutput line;
        line.out = r.out.substr(bol, r.out.find('\n', at) - bol);
        EXPECT_GE(line.Count(named), 1) << line.out;
        EXPECT_EQ(r.Count(named), line.Count(named)) << r.out;
    }
}

// A PCRaster map with an ESRI header of its shape beside it: the patch-id
// raster and the moving-window rasters take the map's origin (1000, 2000),
// not the header's; with the header GDAL's own ESRI writer leaves for the
// map (another no-data value), the run is not refused as changed since the
// check. Before, the rasters carried the header's (500000, 4000000), and the
// second map's run ended with "changed after the model was checked".
TEST_F(ConsoleReadersTest, RastersWrittenBesideAMapTakeItsOwnFormatsGeoreference) {
    GDALAllRegister();
    const std::vector<int32_t> cells = {1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 3, 3, 3, 1, 1};
    const auto pcraster = [&](const std::string& name) {
        const fs::path f = m_Dir.path() / name;
        char nominal[] = "PCRASTER_VALUESCALE=VS_NOMINAL";
        char* options[] = {nominal, nullptr};
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("PCRaster"), U8(f).c_str(), 5, 4, 1, GDT_Int32, options);
        EXPECT_NE(ds, nullptr);
        if (!ds) return f;
        double gt[6] = {1000.0, 30.0, 0.0, 2000.0, 0.0, -30.0};
        GDALSetGeoTransform(ds, gt);
        std::vector<int32_t> values = cells;
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 5, 4, values.data(), 5, 4, GDT_Int32, 0, 0),
                  CE_None);
        GDALClose(ds);
        return f;
    };
    // A header of the map's shape, cell type and no-data placing it elsewhere.
    const fs::path placed = pcraster("placed.map");
    vlmtest::WriteFileBytes(m_Dir.path() / "placed.hdr",
                            "NROWS 4\nNCOLS 5\nNBANDS 1\nNBITS 32\nPIXELTYPE SIGNEDINT\nBYTEORDER I\nLAYOUT BIL\n"
                            "ULXMAP 500015\nULYMAP 3999985\nXDIM 30\nYDIM 30\nNODATA -2147483647\n");
    // The header GDAL's ESRI writer leaves for a copy of the map, put beside it.
    const fs::path copied = pcraster("copied.map");
    {
        GDALDatasetH source = GDALOpen(U8(copied).c_str(), GA_ReadOnly);
        ASSERT_NE(source, nullptr);
        GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("EHdr"), U8(m_Dir.path() / "esri.bil").c_str(), source,
                                           FALSE, nullptr, nullptr, nullptr);
        ASSERT_NE(copy, nullptr);
        GDALClose(copy);
        GDALClose(source);
        fs::copy_file(m_Dir.path() / "esri.hdr", m_Dir.path() / "copied.hdr");
    }
    const auto window = [](vlm::IModel_CAT& m) {
        m.set_AnalysisType(vlm::atXMWA);
        m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        m.set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 90);
    };
    const auto patch_ids = [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); };
    const fs::path ids_model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), "ids", patch_ids);
    const fs::path window_model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), "window", window);
    // The origin of every raster GDAL reads among |files|.
    const auto origins = [](const std::vector<fs::path>& files) {
        std::vector<std::pair<double, double>> found;
        for (const fs::path& f : files) {
            GDALDatasetH ds = GDALOpenEx(U8(f).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
            if (!ds) continue;
            double gt[6] = {};
            if (GDALGetGeoTransform(ds, gt) == CE_None) found.emplace_back(gt[0], gt[3]);
            GDALClose(ds);
        }
        return found;
    };
    for (const fs::path& map : {placed, copied}) {
        SCOPED_TRACE(U8(map));
        const std::string line = U8(map) + ", 30, 999, x, x, 1, x, IDF_PCRaster\n";
        const std::string stem = map.stem().u8string();
        const RunOutput ids = RunConsole({"-m", U8(ids_model), "-b", U8(Batch(stem + "_ids.vbl", line))}, m_Dir.path());
        EXPECT_EQ(ids.code, 0) << ids.out;
        EXPECT_FALSE(ids.Has("changed")) << ids.out;
        const RunOutput win =
            RunConsole({"-m", U8(window_model), "-b", U8(Batch(stem + "_win.vbl", line))}, m_Dir.path());
        EXPECT_EQ(win.code, 0) << win.out;
        EXPECT_FALSE(win.Has("changed")) << win.out;
        std::vector<fs::path> written = {m_Dir.path() / (stem + "_id8.map")};
        const fs::path folder = fs::path(U8(map) + "_mw1");
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) written.push_back(entry.path());
        const auto found = origins(written);
        EXPECT_GE(found.size(), 3u);  // the patch-id raster and at least two moving-window rasters
        for (const auto& origin : found) {
            EXPECT_DOUBLE_EQ(origin.first, 1000.0);
            EXPECT_DOUBLE_EQ(origin.second, 2000.0);
        }
    }
}

}  // namespace
