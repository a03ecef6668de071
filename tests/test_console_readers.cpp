// What the layer readers take and refuse, through the built vlm_cmd: a file in
// another format than its type names, maps not in metres, names that only look
// like GDAL's special ones, and an Int32 band's own no-data value in a batch line.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
#include <ogr_srs_api.h>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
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
            EXPECT_TRUE(r.Has("gdalwarp -t_srs EPSG:<code> -tr <size> <size> -r near -novshift <file>") &&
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
        return "Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff \"" + U8(file) + "\" \"" + U8(file) +
               ".tif\") and choose the data type \"GeoTIFF grid (.tif)\" for the copy.";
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
    const size_t end = refused.out.find(".tif:", bgn);
    ASSERT_NE(end, std::string::npos) << refused.out;
    std::string command = refused.out.substr(bgn + 18, end + 4 - bgn - 18);
    const fs::path warped = m_Dir.path() / "utm.tif";
    const std::vector<std::pair<std::string, std::string>> fill = {
        {"EPSG:<code>", "EPSG:32633"},
        {"<size> <size>", "30 30"},
        {"<new file>.tif", vlmtest::Quote(U8(warped))},
        {"<file>", vlmtest::Quote(U8(raster))}};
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

}  // namespace
