// The GDAL-backed drivers. Every fixture is written by the test through GDAL itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <gdal_vrt.h>
#include <ogr_srs_api.h>

#include "raster_io/iodrv_ascii.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/iodrv_raw.h"
#include "raster_io/iodrv_savethread.h"
#include "raster_io/raster_format.h"
#include "support/test_support.h"
#include "test_drivers_double.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_flt32mem.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"

using namespace vlm_io;
using vlmtest::LogCapture;
using vlmtest::TempDir;

namespace {

struct Fixture {
    int rows = 3;
    int cols = 4;
    double gt[6] = {1000.0, 30.0, 0.0, 5000.0, 0.0, -30.0};
    bool georeferenced = true;
    GDALDataType type = GDT_Int32;
    std::vector<double> values;  // row-major; default 1, 2, 3, ...
    bool has_nodata = false;
    double nodata = 0.0;
    std::string unit = "m";
    std::string projection;  // user input for GDAL's spatial reference, none when empty
    std::vector<std::string> options;
};

// Writes a one-band GeoTIFF through GDAL.
void WriteTiff(const std::wstring& path, const Fixture& f) {
    static CIODrv_GDAL_GeoTIFF registers_gtiff;
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    ASSERT_NE(drv, nullptr);
    char** opts = nullptr;
    for (const auto& o : f.options) opts = CSLAddString(opts, o.c_str());
    GDALDatasetH ds = GDALCreate(drv, vlm::ToUtf8(path).c_str(), f.cols, f.rows, 1, f.type, opts);
    CSLDestroy(opts);
    ASSERT_NE(ds, nullptr);
    if (f.georeferenced) GDALSetGeoTransform(ds, const_cast<double*>(f.gt));
    if (!f.projection.empty()) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(srs, f.projection.c_str()), OGRERR_NONE);
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(ds, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (f.has_nodata) GDALSetRasterNoDataValue(band, f.nodata);
    GDALSetRasterUnitType(band, f.unit.c_str());
    std::vector<double> values = f.values;
    if (values.empty())
        for (int i = 0; i < f.rows * f.cols; ++i) values.push_back(i + 1);
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, f.cols, f.rows, values.data(), f.cols, f.rows, GDT_Float64, 0, 0),
              CE_None);
    GDALClose(ds);
}

std::vector<std::vector<int32_t>> Cells(const spLayerINT32& layer) {
    std::vector<std::vector<int32_t>> out;
    for (int32_t r = layer->get_RowBgn(); r < layer->get_RowEnd(); ++r) {
        std::vector<int32_t> row(static_cast<size_t>(layer->get_ColEnd() - layer->get_ColBgn()));
        layer->GetRow(r, row.data());
        out.push_back(row);
    }
    return out;
}

spLayerInfoINT32 Completed(IIODrv& drv, const std::wstring& path) {
    auto info = drv.NewLayerInfoINT32();
    info->set_NameExternal(path);
    info->set_FilePath(path);
    return drv.CompleteLayerInfo(info);
}

using vlmtest::ThreadCount;

// Every stored cell (frame included), then the census: entries in order with
// their counts, and the totals.
std::vector<int64_t> StoreAndCensus(const spLayerINT32& layer) {
    std::vector<int64_t> out;
    for (int32_t r = 0; r < layer->get_StoreRowCount(); ++r)
        for (int32_t c = 0; c < layer->get_StoreColCount(); ++c) out.push_back(layer->get_Cell(r, c));
    const auto census = layer->get_Census();
    for (int32_t i = 1; i < census->idx_end(); ++i)
        out.insert(out.end(), {(*census)[i].class_id, (*census)[i].cell_count, (*census)[i].outside_count});
    out.push_back(static_cast<int64_t>(census->get_CellCount()));
    out.push_back(static_cast<int64_t>(census->get_ClassCount()));
    return out;
}

// A load at the given thread count: the layer (empty when it failed) and the log.
struct Loaded {
    std::vector<int64_t> cells;
    bool loaded = false;
    std::vector<std::wstring> log;
};

Loaded LoadWithThreads(IIODrv& drv, const std::wstring& path, const char* threads) {
    const ThreadCount count(threads);
    auto info = Completed(drv, path);
    LogCapture log;
    Loaded out;
    auto layer = drv.LoadLayerINT32(info, nullptr);
    out.loaded = layer != nullptr;
    if (layer) out.cells = StoreAndCensus(layer);
    out.log = log.Texts();
    return out;
}

}  // namespace

TEST(GdalDrivers, Identities) {
    CIODrv_GDAL_GeoTIFF tif;
    CIODrv_GDAL_BT bt;
    CIODrv_GDAL_EHDR ehdr;
    CIODrv_GDAL_EIMG eimg;
    CIODrv_GDAL_PCRaster pcr;
    CIODrv_GDAL_SagaGIS saga;
    struct Row {
        CIODrv_GDAL* drv;
        const char* gdal;
        const wchar_t* idf;
        const wchar_t* ext;
    };
    const Row rows[] = {{&tif, "GTiff", L"IDF_GeoTIFF", L".tif"}, {&bt, "BT", L"IDF_BT", L".bt"},
                        {&ehdr, "EHdr", L"IDF_EHDR", L".bil"},     {&eimg, "HFA", L"IDF_EIMG", L".img"},
                        {&pcr, "PCRaster", L"IDF_PCRaster", L".map"}, {&saga, "SAGA", L"IDF_SagaGIS", L".sdat"}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.drv->get_GDALDriverName(), r.gdal);
        EXPECT_NE(GDALGetDriverByName(r.gdal), nullptr) << r.gdal;
        EXPECT_EQ(r.drv->get_IDF(), r.idf);
        EXPECT_EQ(r.drv->get_Extension(), r.ext);
        EXPECT_TRUE(r.drv->FileHasColumnCount() && r.drv->FileHasRowCount() && r.drv->FileHasNoData() &&
                    r.drv->FileHasCellSize() && r.drv->HasBandSelection());
        EXPECT_FALSE(r.drv->FileHasBackground());
        auto info = r.drv->NewLayerInfoINT32();
        EXPECT_EQ(info->get_DriverLib(), L"GDAL");
        EXPECT_EQ(info->get_DriverID(), r.drv->get_ID());
        EXPECT_EQ(r.drv->NewLayerInfoFLT32()->get_DriverLib(), L"GDAL");
    }
    EXPECT_EQ(CIODrv_GDAL().get_ID(), tif.get_ID());
    EXPECT_EQ(CIODrv_GDAL().get_IDF(), L"IDF_GDAL");
    EXPECT_TRUE(CIODrv_GDAL::IsSquareCell(30.0, -30.02, 1000.0));
    EXPECT_FALSE(CIODrv_GDAL::IsSquareCell(30.0, -30.03, 1000.0));
}

TEST(GdalDrivers, CompletesRecordFromGeoTiff) {
    TempDir dir;
    LogCapture log;
    Fixture f;
    f.rows = 100;
    f.cols = 200;
    WriteTiff(dir.wpath("a.tif"), f);
    CIODrv_GDAL_GeoTIFF drv;
    auto info = Completed(drv, dir.wpath("a.tif"));
    EXPECT_DOUBLE_EQ(info->get_CellSize(), 30.0);
    EXPECT_DOUBLE_EQ(info->get_XLL(), 1000.0);
    EXPECT_DOUBLE_EQ(info->get_XUR(), 7000.0);
    EXPECT_DOUBLE_EQ(info->get_YUR(), 5000.0);
    EXPECT_DOUBLE_EQ(info->get_YLL(), 2000.0);
    EXPECT_EQ(info->get_RowCount(), 100);
    EXPECT_EQ(info->get_ColCount(), 200);
    EXPECT_EQ(info->get_BandCount(), 1);
    EXPECT_EQ(info->get_NoDataValue(), 9999);
    EXPECT_TRUE(log.Texts().empty());

    // Another driver completing a file keeps its own identity and sets its extension.
    CIODrv_GDAL_BT bt;
    auto bt_info = Completed(bt, dir.wpath("a.tif"));
    EXPECT_EQ(bt_info->get_FileExtension(), L".bt");
    EXPECT_EQ(bt_info->get_DriverID(), bt.get_ID());
    EXPECT_EQ(bt_info->get_DriverName(), L"VTP binary terrain format grid (.bt)");
    EXPECT_EQ(bt_info->get_DriverLib(), L"GDAL");
}

// Cells that are turned, of no size, or not square are refused where the
// record is completed, where the layer is loaded with a record that has its
// own cell size (a batch line), and by the text the layer dialog and the
// consistency check show; all three name the file.
TEST(GdalDrivers, CellGeometryIsRefused) {
    // The refusal text, the record completed from the file, and a load with
    // a record that states its own cell size as a batch line does.
    const auto check = [](CIODrv_GDAL& drv, const std::wstring& path, const std::wstring& refusal) {
        EXPECT_EQ(GeometryRefusalText(drv, path), refusal);
        LogCapture log;
        auto info = Completed(drv, path);
        if (refusal.empty()) {
            EXPECT_DOUBLE_EQ(info->get_CellSize(), 30.0);
            EXPECT_EQ(info->get_RowCount(), 3);
            EXPECT_TRUE(log.Texts().empty());
            return;
        }
        ASSERT_EQ(log.Texts(), std::vector<std::wstring>{refusal});
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_DOUBLE_EQ(info->get_CellSize(), -1.0);
        EXPECT_EQ(info->get_RowCount(), -1);
        EXPECT_EQ(info->get_ColCount(), -1);
        EXPECT_DOUBLE_EQ(info->get_XLL(), -1.0);
        EXPECT_EQ(info->get_FileExtension(), drv.get_Extension());
        info->set_CellSize(30.0);
        info->set_RowCount(2);
        info->set_ColCount(2);
        log.Clear();
        EXPECT_EQ(drv.LoadLayerINT32(info, nullptr), nullptr);
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{refusal});
    };
    struct Case {
        const char* name;
        double gt[6];
        const wchar_t* refusal;  // nullptr: accepted; otherwise the text before ": <file>"
    };
    const wchar_t* const rotated =
        L"and Velmora reads north-up maps only. Make it north-up with nearest-neighbour resampling, so that no new "
        L"classes appear (gdalwarp -r near <file> <north-up file>.tif)";
    const std::wstring rotated_5 = L"The map is rotated: its geotransform has the rotation terms 5 and 5, " +
                                   std::wstring(rotated);
    const std::wstring rotated_half = L"The map is rotated: its geotransform has the rotation terms 0.5 and 0, " +
                                      std::wstring(rotated);
    const std::wstring rotated_tiny = L"The map is rotated: its geotransform has the rotation terms 3.1e-08 and 0, " +
                                      std::wstring(rotated);
    const std::wstring give = L". Give the map the size of its cells in metres with GDAL (gdal_translate -a_ullr "
                              L"<left> <top> <right> <bottom> <file> <new file>.tif, the corners in metres)";
    const std::wstring negative = L"The map declares no cell size: its geotransform gives cells of -30 by 30" + give;
    const std::wstring below_mm = L"The map's cell size is too small: its geotransform gives cells of 0.0005, and a "
                                  L"run takes cells of at least 0.001 metres" + give;
    const Case cases[] = {
        {"square", {1000.0, 30.0, 0.0, 5000.0, 0.0, -30.02}, nullptr},
        {"south-up", {1000.0, 30.0, 0.0, 5000.0, 0.0, 30.0}, nullptr},
        {"non-square", {1000.0, 30.0, 0.0, 5000.0, 0.0, -30.25},
         L"Velmora cannot process landscapes with non-square cells. The cells of the map are 30 by 30.25"},
        // Square cells of 30.41 m turned 9.5 degrees: the diagonal terms alone say 30.
        {"rotated", {500000.0, 30.0, 5.0, 5200000.0, 5.0, -30.0}, rotated_5.c_str()},
        {"row rotation only", {0.0, 30.0, 0.5, 0.0, 0.0, -30.0}, rotated_half.c_str()},
        // Rotation terms below a billionth of a cell are what writers leave in rounding.
        {"rounding", {500000.0, 30.0, 2.9e-8, 5200000.0, -2.9e-8, -30.0}, nullptr},
        {"just rotated", {500000.0, 30.0, 3.1e-8, 5200000.0, 0.0, -30.0}, rotated_tiny.c_str()},
        {"negative", {1000.0, -30.0, 0.0, 5000.0, 0.0, 30.0}, negative.c_str()},
        {"below 1 mm", {1000.0, 0.0005, 0.0, 5000.0, 0.0, -0.0005}, below_mm.c_str()},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    const std::wstring path = dir.wpath("a.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::copy(std::begin(c.gt), std::end(c.gt), f.gt);
        WriteTiff(path, f);
        check(drv, path, c.refusal ? c.refusal + std::wstring(L": ") + path : std::wstring());
    }
    {
        SCOPED_TRACE("no cell size");
        CIODrv_GDAL_EHDR ehdr;
        std::ofstream(dir.path() / "z.hdr") << "NROWS 2\nNCOLS 2\nNBITS 8\nULXMAP 100\nULYMAP 200\nXDIM 0\nYDIM 0\n";
        std::ofstream(dir.path() / "z.bil", std::ios::binary) << "\x01\x01\x01\x01";
        check(ehdr, dir.wpath("z.bil"),
              L"The map declares no cell size: its geotransform gives cells of 0 by -0. Give the map the size of its "
              L"cells in metres with GDAL (gdal_translate -a_ullr <left> <top> <right> <bottom> <file> <new "
              L"file>.tif, the corners in metres): " +
                  dir.wpath("z.bil"));
    }
    // A file without a geotransform takes the record's cell size; built-in types read none.
    Fixture plain;
    plain.georeferenced = false;
    WriteTiff(path, plain);
    EXPECT_EQ(GeometryRefusalText(drv, path), L"");
    CIODrv_ASCII ascii;
    EXPECT_EQ(GeometryRefusalText(ascii, path), L"");
}

// Which file a type refuses as another format, among all the formats GDAL
// knows, and what it advises: the type that reads it, or the conversion.
// A text of integers is the ASCII type's own grid even where one of GDAL's
// text formats would take it (fixed columns of 6 characters look like a USGS
// DEM), and a headerless grid beside its own header the raw types' own.
TEST(GdalDrivers, FilesOfAnotherFormatThanTheTypesOwnAreRefused) {
    TempDir dir;
    auto ascii = std::make_shared<CIODrv_ASCII>();
    auto raw8 = std::make_shared<CIODrv_Raw08BIT>();
    auto raw32 = std::make_shared<CIODrv_Raw32BIT>();
    auto tiff = std::make_shared<CIODrv_GDAL_GeoTIFF>();
    const std::vector<spIODrv> candidates = {ascii, raw8, raw32, tiff};

    std::string fixed;
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 40; ++k) fixed += k % 2 ? "     1" : "     0";
        fixed += "\n";
    }
    vlmtest::WriteFileBytes(dir / "fixed.txt", fixed);
    vlmtest::WriteFileBytes(dir / "plain.txt", "1 2 3\n4 5 6\n7 8 9\n");
    vlmtest::WriteFileBytes(dir / "esri.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n"
                                              "1 2 3\n4 5 6\n7 8 9\n");
    vlmtest::WriteFileBytes(dir / "grid.bil", std::string(36, '\x01'));
    vlmtest::WriteFileBytes(dir / "grid.hdr", "NROWS 3\nNCOLS 3\nNBITS 32\nPIXELTYPE SIGNEDINT\nBYTEORDER I\n");
    vlmtest::WriteFileBytes(dir / "bytes.raw", std::string("\x01\x02\x03\x01\x02\x03\x01\x02\x03", 9));
    Fixture f;
    WriteTiff(dir.wpath("map.tif"), f);

    const auto advice = [&dir](const std::string& name) {
        const std::wstring file = dir.wpath(name);
        return L" Convert it to a GeoTIFF with GDAL (gdal_translate -of GTiff '" + file +
               L"' '<folder of yours>/" + std::wstring(name.begin(), name.end()) +
               L".tif') and choose the data type \"GeoTIFF grid (.tif)\" for the copy.";
    };
    struct Case {
        const char* file;
        spIODrv chosen;
        std::wstring refusal;  // after "The file <path> is in "; empty: not refused
    };
    const Case cases[] = {
        {"fixed.txt", ascii, L""},
        {"plain.txt", ascii, L""},
        {"plain.txt", raw8,
         L"the ASCII Gridded XYZ format (XYZ): the data type \"Raw 8-bit integer grid\" cannot read it." +
             advice("plain.txt")},
        {"esri.asc", ascii,
         L"the Arc/Info ASCII Grid format (AAIGrid): the data type \"Raw ASCII grid\" cannot read it." +
             advice("esri.asc")},
        {"esri.asc", tiff,
         L"the Arc/Info ASCII Grid format (AAIGrid): the data type \"GeoTIFF grid (.tif)\" cannot read it." +
             advice("esri.asc")},
        {"grid.bil", raw32, L""},
        {"bytes.raw", raw8, L""},
        {"map.tif", raw8,
         L"the GeoTIFF format (GTiff): the data type \"Raw 8-bit integer grid\" cannot read it. Choose the data "
         L"type \"GeoTIFF grid (.tif)\" for it."},
        {"map.tif", tiff, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + vlm::ToUtf8(c.chosen->get_IDF()));
        const std::wstring expected =
            c.refusal.empty() ? std::wstring() : L"The file " + dir.wpath(c.file) + L" is in " + c.refusal;
        EXPECT_EQ(FormatRefusalText(*c.chosen, dir.wpath(c.file), candidates), expected);
    }
}

TEST(GdalDrivers, NoDataValues) {
    struct Case {
        double nodata;
        int32_t expected;
        bool warned;
    };
    // A value beyond the 32-bit range, or with a fraction, gives the layer the
    // one value no cell of it can hold, never the record's earlier value (a
    // class, or 0), nor the value's whole part (class 2 beside a band's 2.7).
    const int32_t none = std::numeric_limits<int32_t>::min();
    const Case cases[] = {{-9999.0, -9999, false}, {2.7, none, true},  {-2.7, none, true},
                          {3.0e9, none, true},     {-3.0e9, none, true},
                          {std::numeric_limits<double>::quiet_NaN(), none, true}};
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodata);
        LogCapture log;
        Fixture f;
        f.type = GDT_Float64;
        f.has_nodata = true;
        f.nodata = c.nodata;
        WriteTiff(dir.wpath("n.tif"), f);
        auto info = Completed(drv, dir.wpath("n.tif"));
        EXPECT_EQ(info->get_NoDataValue(), c.expected);
        ASSERT_EQ(log.log().entries.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(log.log().entries[0].first, 3u);
        }
    }
}

TEST(GdalDrivers, UnitTexts) {
    struct Case {
        const char* unit;
        const wchar_t* message;
        uint32_t type;
    };
    // The band's unit text describes its cell values, not its coordinates.
    const Case cases[] = {{"", L"Units not specified, meters assumed.", 3},
                          {"m", nullptr, 0},
                          {"metre", L"Units not specified, meters assumed.", 3},
                          {"ft", L"Units not specified, meters assumed.", 3},
                          {"class", L"Units not specified, meters assumed.", 3}};
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        LogCapture log;
        Fixture f;
        f.unit = c.unit;
        WriteTiff(dir.wpath("u.tif"), f);
        auto info = Completed(drv, dir.wpath("u.tif"));
        EXPECT_EQ(info->get_RowCount(), 3);  // filled in every case
        if (c.message) {
            ASSERT_EQ(log.log().entries.size(), 1u);
            EXPECT_EQ(log.log().entries[0].second, c.message);
            EXPECT_EQ(log.log().entries[0].first, c.type);
        } else {
            EXPECT_TRUE(log.Texts().empty());
        }
    }
}

TEST(GdalDrivers, LoadsSignedBytesAndReplacesNoData) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    f.rows = 1;
    f.cols = 3;
    f.type = GDT_Byte;
    f.values = {255, 128, 7};
    WriteTiff(dir.wpath("u8.tif"), f);
    f.options = {"PIXELTYPE=SIGNEDBYTE"};
    WriteTiff(dir.wpath("s8.tif"), f);

    auto unsigned_layer = drv.LoadLayerINT32(Completed(drv, dir.wpath("u8.tif")), nullptr);
    ASSERT_TRUE(unsigned_layer);
    EXPECT_EQ(Cells(unsigned_layer), (std::vector<std::vector<int32_t>>{{255, 128, 7}}));
    auto signed_layer = drv.LoadLayerINT32(Completed(drv, dir.wpath("s8.tif")), nullptr);
    ASSERT_TRUE(signed_layer);
    EXPECT_EQ(Cells(signed_layer), (std::vector<std::vector<int32_t>>{{-1, -128, 7}}));

    // A cell equal to the record's no-data value becomes the outside background.
    Fixture g;
    g.rows = 1;
    g.cols = 3;
    g.values = {9999, 5, -5};
    WriteTiff(dir.wpath("nd.tif"), g);
    auto info = Completed(drv, dir.wpath("nd.tif"));
    ASSERT_EQ(info->get_NoDataValue(), 9999);
    auto layer = drv.LoadLayerINT32(info, nullptr);
    ASSERT_TRUE(layer);
    EXPECT_EQ(Cells(layer), (std::vector<std::vector<int32_t>>{{-999, 5, -5}}));
}

// Cells of a floating-point band that hold no number read as no-data (the
// outside background), with one warning that counts them; finite cells keep
// the value the library's own conversion gives.
TEST(GdalDrivers, NonFiniteFloatCellsReadAsNoData) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    const double inf = std::numeric_limits<double>::infinity();
    for (GDALDataType type : {GDT_Float32, GDT_Float64}) {
        SCOPED_TRACE(GDALGetDataTypeName(type));
        Fixture f;
        f.rows = 2;
        f.cols = 3;
        f.type = type;
        f.values = {inf, 2.0, -inf, std::nan(""), 7.0, 3.0};
        WriteTiff(dir.wpath("f.tif"), f);
        auto info = Completed(drv, dir.wpath("f.tif"));
        vlmtest::LogCapture log;
        auto layer = drv.LoadLayerINT32(info, nullptr);
        ASSERT_TRUE(layer);
        const int32_t outside = -info->get_BackgroundValue();
        EXPECT_EQ(Cells(layer), (std::vector<std::vector<int32_t>>{{outside, 2, outside}, {outside, 7, 3}}));
        // The band declares no value: the layer's, held by no cell, is said too.
        EXPECT_EQ(log.Texts(),
                  (std::vector<std::wstring>{L"The file declares no no-data value; no cell of value 9999 or -9999 is "
                                             L"read as no-data: " +
                                                 dir.wpath("f.tif"),
                                             L"3 cells of the dataset hold no number (NaN or infinity) "
                                             L"and were read as no-data: " +
                                                 dir.wpath("f.tif")}));
    }
}

// A GeoTIFF large enough to be read in bands on several threads loads into
// the very layer the row-by-row read gives (cells, census order and counts)
// with the same log: blocks of an odd height, a last block cut short, tiles,
// no-data cells of both signs, float cells that hold no number.
TEST(GdalDrivers, ParallelLoadMatchesRowByRow) {
    struct Case {
        const char* label;
        GDALDataType type;
        std::vector<std::string> options;
        std::vector<double> palette;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"int32, LZW strips of 7 rows", GDT_Int32, {"COMPRESS=LZW", "BLOCKYSIZE=7"},
         {5, -5, 9999, -9999, 999, -999, 0, 70000, -2147483648.0, 12, 13, 14}},
        {"float32, strips of 5 rows", GDT_Float32, {"BLOCKYSIZE=5"}, {1.5, -2.5, nan, 9999, 3, 4, 1e12}},
        {"signed bytes, tiles of 48 x 64", GDT_Byte,
         {"PIXELTYPE=SIGNEDBYTE", "TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=48"}, {200, 1, 2, 127, 128, 9}},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.rows = 601;  // 4 bands of at least 64K cells on 4 threads and more
        f.cols = 457;
        f.type = c.type;
        f.options = c.options;
        f.has_nodata = true;
        f.nodata = 9999;
        uint32_t seed = 99;
        for (int i = 0; i < f.rows * f.cols; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Later rows reach further into the palette: classes first appear in different bands.
            const size_t reach = std::min(c.palette.size(), static_cast<size_t>(i / f.cols / 50 + 1));
            f.values.push_back(c.palette[(seed >> 8) % reach]);
        }
        WriteTiff(dir.wpath("p.tif"), f);
        const Loaded serial = LoadWithThreads(drv, dir.wpath("p.tif"), "1");
        ASSERT_TRUE(serial.loaded);
        for (const char* threads : {"3", "4", "8"}) {
            SCOPED_TRACE(threads);
            const Loaded parallel = LoadWithThreads(drv, dir.wpath("p.tif"), threads);
            ASSERT_TRUE(parallel.loaded);
            EXPECT_TRUE(parallel.cells == serial.cells);
            EXPECT_EQ(parallel.log, serial.log);
        }
    }
}

// A row that cannot be read in any band fails the load with the message of
// the row the row-by-row read stops at, whichever band meets it and whatever
// the bands after it read.
TEST(GdalDrivers, ParallelLoadReportsTheFirstUnreadableRow) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    f.rows = 601;
    f.cols = 457;
    f.options = {"COMPRESS=LZW", "BLOCKYSIZE=7"};
    for (int i = 0; i < f.rows * f.cols; ++i) f.values.push_back(i % 13);
    WriteTiff(dir.wpath("bad.tif"), f);
    {   // The strip of rows 161-167 (in the second of four bands) is garbage.
        GDALDatasetH ds = GDALOpen(vlm::ToUtf8(dir.wpath("bad.tif")).c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        const char* offset = GDALGetMetadataItem(band, "BLOCK_OFFSET_0_23", "TIFF");
        const char* size = GDALGetMetadataItem(band, "BLOCK_SIZE_0_23", "TIFF");
        ASSERT_TRUE(offset && size);
        const long long at = std::atoll(offset);
        const long long bytes = std::atoll(size);
        GDALClose(ds);
        std::fstream file(dir / "bad.tif", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(at);
        file << std::string(static_cast<size_t>(bytes), '\xff');
    }
    const Loaded serial = LoadWithThreads(drv, dir.wpath("bad.tif"), "1");
    EXPECT_FALSE(serial.loaded);
    ASSERT_FALSE(serial.log.empty());
    EXPECT_EQ(serial.log[0], L"Cannot read row 161 of file: " + dir.wpath("bad.tif"));
    for (const char* threads : {"4", "8"}) {
        SCOPED_TRACE(threads);
        const Loaded parallel = LoadWithThreads(drv, dir.wpath("bad.tif"), threads);
        EXPECT_FALSE(parallel.loaded);
        EXPECT_EQ(parallel.log, serial.log);
    }

    // Cut short: the rows of the last bands are gone.
    WriteTiff(dir.wpath("cut.tif"), f);
    std::filesystem::resize_file(dir / "cut.tif", std::filesystem::file_size(dir / "cut.tif") * 3 / 5);
    const Loaded cut_serial = LoadWithThreads(drv, dir.wpath("cut.tif"), "1");
    EXPECT_FALSE(cut_serial.loaded);
    ASSERT_FALSE(cut_serial.log.empty());
    EXPECT_EQ(cut_serial.log[0].rfind(L"Cannot read row ", 0), 0u);
    const Loaded cut_parallel = LoadWithThreads(drv, dir.wpath("cut.tif"), "8");
    EXPECT_FALSE(cut_parallel.loaded);
    EXPECT_EQ(cut_parallel.log, cut_serial.log);
}

// A GeoTIFF saved with its blocks compressed on several threads is the very
// file of a save on one; a save abandoned on its thread fails and the
// settings end with their scope.
TEST(GdalDrivers, SavesCompressedOnSeveralThreadsAreTheSameFile) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    f.rows = 777;
    f.cols = 301;
    for (int i = 0; i < f.rows * f.cols; ++i) f.values.push_back((i / 7) % 29 + (i % 301 == 0 ? 1000 : 0));
    WriteTiff(dir.wpath("src.tif"), f);
    auto layer = drv.LoadLayerINT32(Completed(drv, dir.wpath("src.tif")), nullptr);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(drv.SaveLayerINT32DeclaringNoData(layer, dir.wpath("one"), -1.0));
    {
        const CSaveOnThread save(8, nullptr);
        EXPECT_EQ(CSaveOnThread::get_Threads(), 8);
        ASSERT_TRUE(drv.SaveLayerINT32DeclaringNoData(layer, dir.wpath("eight"), -1.0));
    }
    EXPECT_EQ(CSaveOnThread::get_Threads(), 1);
    const std::string one = vlmtest::ReadFileBytes(dir / "one.tif");
    EXPECT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == vlmtest::ReadFileBytes(dir / "eight.tif"));

    std::atomic<bool> abandon{true};
    {
        LogCapture log;
        const CSaveOnThread save(4, &abandon);
        EXPECT_TRUE(CSaveOnThread::IsAbandoned());
        EXPECT_FALSE(drv.SaveLayerINT32DeclaringNoData(layer, dir.wpath("gone"), -1.0));
        EXPECT_FALSE(log.Texts().empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "gone.tif"));
    }
    EXPECT_FALSE(CSaveOnThread::IsAbandoned());
}

// The layer's cells as floats, a quarter of their value (as a moving-window
// output holds them).
std::shared_ptr<vlm::ILayer_FLT32> QuarterFloats(const spLayerINT32& layer) {
    auto floats =
        vlm::create_Layer_FLT32MEM(std::shared_ptr<vlm::ILayer_INFO<float>>(layer->get_LayerInfo().clone_FLT32()));
    for (int32_t r = layer->get_RowBgn(); r < layer->get_RowEnd(); ++r)
        for (int32_t c = layer->get_ColBgn(); c < layer->get_ColEnd(); ++c)
            floats->set_Cell(r, c, static_cast<float>(layer->get_Cell(r, c)) / 4.0f);
    return floats;
}

// GDAL's copy of a virtual dataset reading the layer (or its quarter floats):
// the file a GeoTIFF save must give, byte for byte.
std::string CopiedThroughGdal(const spLayerINT32& layer, const std::wstring& source, const std::wstring& path,
                              bool as_float, std::optional<double> nodata, int threads) {
    GDALDatasetH src = GDALOpen(vlm::ToUtf8(source).c_str(), GA_ReadOnly);
    EXPECT_NE(src, nullptr);
    const int cols = layer->get_ColEnd() - layer->get_ColBgn();
    const int rows = layer->get_RowEnd() - layer->get_RowBgn();
    VRTDatasetH vrt = VRTCreate(cols, rows);
    CIODrv_GDAL::CopyDatasetInfo(GDALDataset::FromHandle(vrt), GDALDataset::FromHandle(src));
    EXPECT_EQ(GDALAddBand(vrt, as_float ? GDT_Float32 : GDT_Int32, nullptr), CE_None);
    auto band = static_cast<VRTSourcedRasterBandH>(GDALGetRasterBand(vrt, 1));
    std::shared_ptr<vlm::ILayer_FLT32> floats;
    if (as_float) {
        floats = QuarterFloats(layer);
        VRTAddFuncSource(band, &CIODrv_GDAL::PixelSourceFLT32, floats.get(), 0.0);
    } else {
        VRTAddFuncSource(band, &CIODrv_GDAL::PixelSourceINT32, layer.get(), 0.0);
    }
    if (nodata) GDALSetRasterNoDataValue(band, *nodata);
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "LZW");
    if (threads > 1) options = CSLSetNameValue(options, "NUM_THREADS", std::to_string(threads).c_str());
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("GTiff"), vlm::ToUtf8(path).c_str(), vrt, TRUE, options,
                                       nullptr, nullptr);
    EXPECT_NE(copy, nullptr);
    GDALClose(copy);
    CSLDestroy(options);
    GDALClose(vrt);
    GDALClose(src);
    return vlmtest::ReadFileBytes(vlm::ToPath(path));
}

// A GeoTIFF save writes its strips straight from the layer: the file is GDAL's
// own copy of the layer, whatever the size (strips of one row or of several,
// a short last strip), the cell type, the georeference, the declared no-data
// value and the number of threads.
TEST(GdalDrivers, GeoTiffSavesAreGdalsCopyOfTheLayer) {
    struct Case {
        const char* name;
        int rows;
        int cols;
        bool georeferenced;
        const char* projection;
        bool as_float;
        std::optional<double> nodata;
        const char* source_format = "GTiff";
    };
    const Case cases[] = {
        {"wide rows, projected, no-data declared", 777, 3001, true, "EPSG:32633", false, -1.0},
        {"narrow rows: several a strip, the last strip short", 1003, 37, true, "EPSG:3035", false, std::nullopt},
        {"float, projected", 301, 523, true, "EPSG:32633", true, -9999.0},
        {"float, projected, short no-data text", 301, 523, true, "EPSG:32633", true, -99.0},
        {"no georeference", 50, 60, false, "", false, std::nullopt},
        {"one cell", 1, 1, true, "", true, 0.0},
        {"source in another format", 40, 70, true, "EPSG:32633", false, -1.0, "EHdr"},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    CIODrv_GDAL_EHDR ehdr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.rows = c.rows;
        f.cols = c.cols;
        f.georeferenced = c.georeferenced;
        f.projection = c.projection;
        for (int i = 0; i < f.rows * f.cols; ++i) f.values.push_back((i / 13) % 41 + (i % 97 == 0 ? 500 : 0));
        WriteTiff(dir.wpath("src.tif"), f);
        std::wstring source = dir.wpath("src.tif");
        if (std::string(c.source_format) != "GTiff") {
            source = dir.wpath("src.bil");
            GDALDatasetH tif = GDALOpen(vlm::ToUtf8(dir.wpath("src.tif")).c_str(), GA_ReadOnly);
            GDALClose(GDALCreateCopy(GDALGetDriverByName(c.source_format), vlm::ToUtf8(source).c_str(), tif, FALSE,
                                     nullptr, nullptr, nullptr));
            GDALClose(tif);
        }
        // Each file is read by the driver of its own format.
        CIODrv_GDAL& reader = std::string(c.source_format) == "GTiff" ? static_cast<CIODrv_GDAL&>(drv) : ehdr;
        auto layer = reader.LoadLayerINT32(Completed(reader, source), nullptr);
        ASSERT_TRUE(layer);
        for (int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            const std::string expected =
                CopiedThroughGdal(layer, source, dir.wpath("reference.tif"), c.as_float, c.nodata, threads);
            const CSaveOnThread save(threads, nullptr);
            if (c.as_float) {
                ASSERT_TRUE(drv.SaveLayerFLT32DeclaringNoData(QuarterFloats(layer), dir.wpath("saved"), *c.nodata));
            } else if (c.nodata) {
                ASSERT_TRUE(drv.SaveLayerINT32DeclaringNoData(layer, dir.wpath("saved"), *c.nodata));
            } else {
                ASSERT_TRUE(drv.SaveLayerINT32(layer, dir.wpath("saved"), 0));
            }
            EXPECT_TRUE(vlmtest::ReadFileBytes(dir / "saved.tif") == expected);
        }
    }
}

TEST(GdalDrivers, RoundTripThroughEachFormat) {
    TempDir dir;
    Fixture f;
    f.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f.gt[0] = 440720.0;
    f.gt[3] = 3751320.0;
    WriteTiff(dir.wpath("src.tif"), f);
    CIODrv_GDAL_GeoTIFF tif;
    auto source = tif.LoadLayerINT32(Completed(tif, dir.wpath("src.tif")), nullptr);
    ASSERT_TRUE(source);
    const auto expected = Cells(source);
    ASSERT_EQ(expected, (std::vector<std::vector<int32_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));

    std::vector<std::shared_ptr<CIODrv_GDAL>> drivers = {
        std::make_shared<CIODrv_GDAL_GeoTIFF>(), std::make_shared<CIODrv_GDAL_BT>(),
        std::make_shared<CIODrv_GDAL_EHDR>(),    std::make_shared<CIODrv_GDAL_EIMG>(),
        std::make_shared<CIODrv_GDAL_PCRaster>(), std::make_shared<CIODrv_GDAL_SagaGIS>()};
    for (const auto& drv : drivers) {
        SCOPED_TRACE(drv->get_GDALDriverName());
        LogCapture log;
        const std::wstring base = dir.wpath("out_" + drv->get_GDALDriverName());
        ASSERT_TRUE(drv->SaveLayerINT32(source, base, 0)) << (log.Texts().empty() ? "" : vlm::ToUtf8(log.Texts()[0]));
        const std::wstring written = base + drv->get_Extension();
        ASSERT_TRUE(std::filesystem::exists(vlm::ToPath(written)));
        auto info = Completed(*drv, written);
        EXPECT_EQ(info->get_RowCount(), 3);
        EXPECT_EQ(info->get_ColCount(), 4);
        EXPECT_NEAR(info->get_CellSize(), 30.0, 1e-6);
        EXPECT_NEAR(info->get_XLL(), 440720.0, 1e-6);
        EXPECT_NEAR(info->get_YUR(), 3751320.0, 1e-6);
        EXPECT_NEAR(info->get_YLL(), 3751320.0 - 90.0, 1e-6);
        auto back = drv->LoadLayerINT32(info, nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(Cells(back), expected);
    }

    // The extension is appended unless the destination ends with it exactly.
    LogCapture log;
    ASSERT_TRUE(tif.SaveLayerINT32(source, dir.wpath("x.TIF"), 0));
    EXPECT_TRUE(std::filesystem::exists(dir / "x.TIF.tif"));
    ASSERT_TRUE(tif.SaveLayerINT32(source, dir.wpath("y.tif"), 0));
    EXPECT_TRUE(std::filesystem::exists(dir / "y.tif"));
    EXPECT_FALSE(std::filesystem::exists(dir / "y.tif.tif"));

    // Float layers go out as Float32 with the same georeference.
    auto finfo = tif.MakeLayerInfoFLT32From(source->get_LayerInfo());
    finfo->set_FilePath(dir.wpath("src.tif"));
    auto fl = vlm::create_Layer_FLT32MEM(finfo);
    fl->Fill(2.5f);
    ASSERT_TRUE(tif.SaveLayerFLT32(fl, dir.wpath("f"), 0));
    GDALDatasetH ds = GDALOpen(vlm::ToUtf8(dir.wpath("f.tif")).c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
    float cell = 0.0f;
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 3, 2, 1, 1, &cell, 1, 1, GDT_Float32, 0, 0), CE_None);
    EXPECT_EQ(cell, 2.5f);
    EXPECT_STREQ(GDALGetMetadataItem(ds, "COMPRESSION", "IMAGE_STRUCTURE"), "LZW");
    GDALClose(ds);
}

// Writers on several threads take a PCRaster map's georeference and write
// maps of its format beside each other, while others read them back: every
// map comes out whole (the format's library keeps one list of the maps open
// in the process).
TEST(GdalDrivers, PCRasterMapsReadAndWrittenOnSeveralThreadsAtOnce) {
    TempDir dir;
    Fixture f;
    f.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteTiff(dir.wpath("src.tif"), f);
    CIODrv_GDAL_GeoTIFF tif;
    auto source = tif.LoadLayerINT32(Completed(tif, dir.wpath("src.tif")), nullptr);
    ASSERT_TRUE(source);
    CIODrv_GDAL_PCRaster pcr;
    ASSERT_TRUE(pcr.SaveLayerINT32(source, dir.wpath("map"), 0));
    auto layer = pcr.LoadLayerINT32(Completed(pcr, dir.wpath("map.map")), nullptr);
    ASSERT_TRUE(layer);
    const auto expected = Cells(layer);
    ASSERT_EQ(expected, (std::vector<std::vector<int32_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
    const auto floats = QuarterFloats(layer);

    constexpr int kThreads = 8;
    constexpr int kRounds = 60;
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const std::wstring base = dir.wpath("t" + std::to_string(t) + "_" + std::to_string(r));
                if (!pcr.SaveLayerINT32(layer, base, 0) || !pcr.SaveLayerFLT32(floats, base + L"f", 0)) continue;
                auto back = pcr.LoadLayerINT32(Completed(pcr, base + L".map"), nullptr);
                if (back && Cells(back) == expected) ++whole;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(whole.load(), kThreads * kRounds);
}

TEST(GdalDrivers, FailuresAreLoggedAndClean) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    WriteTiff(dir.wpath("a.tif"), f);

    {   // A missing file.
        LogCapture log;
        auto info = drv.NewLayerInfoINT32();
        info->set_NameExternal(dir.wpath("missing.tif"));
        EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"File does not exist: " + dir.wpath("missing.tif")});
        log.Clear();
        drv.CompleteLayerInfo(info);
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_EQ(info->get_RowCount(), -1);
    }
    {   // A file GDAL cannot read.
        LogCapture log;
        vlmtest::WriteFileBytes(dir / "junk.tif", "not a raster");
        auto info = drv.NewLayerInfoINT32();
        info->set_NameExternal(dir.wpath("junk.tif"));
        info->set_RowCount(1);
        info->set_ColCount(1);
        EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
        ASSERT_EQ(log.Texts().size(), 2u);
        EXPECT_EQ(log.Texts()[0], L"Cannot open file: " + dir.wpath("junk.tif"));
    }
    {   // A record larger than the dataset is refused before any read.
        LogCapture log;
        auto info = Completed(drv, dir.wpath("a.tif"));
        info->set_RowCount(4);
        EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_NE(log.Texts()[0].find(L"Size mismatch"), std::wstring::npos);
        log.Clear();
        info->set_RowCount(3);
        info->set_Band(2);
        EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
        EXPECT_EQ(log.Texts().size(), 1u);
    }
    {   // A row that cannot be read fails the load.
        LogCapture log;
        Fixture big;
        big.rows = 200;
        big.cols = 200;
        big.values.assign(200 * 200, 7.0);
        WriteTiff(dir.wpath("cut.tif"), big);
        auto info = Completed(drv, dir.wpath("cut.tif"));
        std::filesystem::resize_file(dir / "cut.tif", 40000);
        EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
        ASSERT_FALSE(log.Texts().empty());
        EXPECT_EQ(log.Texts()[0].rfind(L"Cannot read row ", 0), 0u);
    }
    {   // Saving needs the record's file path as source of the georeference.
        LogCapture log;
        auto layer = drv.LoadLayerINT32(Completed(drv, dir.wpath("a.tif")), nullptr);
        ASSERT_TRUE(layer);
        log.Clear();  // the load's own words
        layer->get_LayerInfo().set_FilePath(L"");
        EXPECT_FALSE(drv.SaveLayerINT32(layer, dir.wpath("o"), 0));
        EXPECT_EQ(log.log().entries.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(dir / "o.tif"));
        // Destination and source both empty.
        layer->get_LayerInfo().set_NameExternal(L"");
        log.Clear();
        EXPECT_FALSE(drv.SaveLayerINT32ToInfoPath(layer, 0));
        EXPECT_TRUE(log.Texts().empty());
        // A folder that does not exist.
        layer->get_LayerInfo().set_FilePath(dir.wpath("a.tif"));
        EXPECT_FALSE(drv.SaveLayerINT32(layer, dir.wpath("no/such/folder/o"), 0));
    }
}

TEST(GdalDrivers, NonAsciiFileNames) {
    TempDir dir;
    LogCapture log;
    const std::wstring name = dir.wpath("") + L"\u043a\u0430\u0440\u0442\u0430 \u00fc\u00df\u6f22.tif";
    Fixture f;
    WriteTiff(name, f);
    CIODrv_GDAL_EIMG img;
    CIODrv_GDAL_GeoTIFF tif;
    auto layer = tif.LoadLayerINT32(Completed(tif, name), nullptr);
    ASSERT_TRUE(layer);
    EXPECT_EQ(Cells(layer)[2][3], 12);
    const std::wstring out = dir.wpath("") + L"\u00e9t\u00e9";
    ASSERT_TRUE(img.SaveLayerINT32(layer, out, 0));
    auto back = img.LoadLayerINT32(Completed(img, out + L".img"), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Cells(back), Cells(layer));
    for (const auto& e : log.log().entries) EXPECT_NE(e.first, 2u) << vlm::ToUtf8(e.second);
}

TEST(GdalDrivers, PixelSourceWindow) {
    auto info = vlm::create_LayerInfo_INT32(L"id", L"n", L"GDAL");
    info->set_RowCount(2);
    info->set_ColCount(20);
    info->set_CellSize(1.0);
    auto layer = vlm::create_Layer_INT32MEM(info);
    std::vector<int32_t> row(20);
    for (int i = 0; i < 20; ++i) row[static_cast<size_t>(i)] = 100 + i;
    layer->PutRow(1, row.data());
    layer->PutRow(2, row.data());
    std::vector<int32_t> dest(10, 0);
    EXPECT_EQ(CIODrv_GDAL::PixelSourceINT32(layer.get(), 10, 0, 5, 2, dest.data()), CE_None);
    EXPECT_EQ(dest, (std::vector<int32_t>{110, 111, 112, 113, 114, 110, 111, 112, 113, 114}));
}

TEST(GdalDrivers, Pickers) {
    TempDir dir;
    Fixture f;
    WriteTiff(dir.wpath("a.tif"), f);
    auto ui = std::make_shared<vlmtest::FakeUI>();
    CIODrv_GDAL_PCRaster pcr;
    CIODrv_GDAL_GeoTIFF tif;

    auto info = pcr.NewLayerInfoINT32();
    EXPECT_EQ(pcr.PickInputFile(ui, info), info);  // cancelled
    EXPECT_EQ(info->get_NameExternal(), L"");
    ASSERT_EQ(ui->requests.size(), 1u);
    EXPECT_EQ(ui->requests[0].message, L"Pick a PCRaster file");
    EXPECT_EQ(ui->requests[0].wildcard, L"PCRaster files (*.map)|*.map|All files (*.*)|*.*");
    EXPECT_EQ(ui->requests[0].cancel_text, L"PCRaster file selection cancelled.");
    EXPECT_EQ(ui->requests[0].style, 17);

    {
        LogCapture log;
        ui->answer = dir.wpath("a.tif");
        auto picked = tif.PickInputFile(ui, tif.NewLayerInfoINT32());
        EXPECT_EQ(picked->get_NameExternal(), dir.wpath("a.tif"));
        EXPECT_EQ(picked->get_FilePath(), dir.wpath("a.tif"));
        EXPECT_EQ(picked->get_RowCount(), 3);
        EXPECT_TRUE(ui->boxes.empty());
    }
    {
        LogCapture log;
        ui->answer = dir.wpath("gone.tif");
        auto picked = tif.PickInputFile(ui, tif.NewLayerInfoINT32());
        EXPECT_EQ(picked->get_NameExternal(), dir.wpath("gone.tif"));
        EXPECT_EQ(picked->get_RowCount(), -1);
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].text, L"Layer cannot be opened, see log window for more info. ");
        EXPECT_EQ(ui->boxes[0].caption, L"ERROR");
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"File does not exist: " + dir.wpath("gone.tif")});
    }
}

// Names that GDAL would take as virtual file systems (memory, archives, network)
// never reach GDAL: a record names plain files only.
TEST(GdalDrivers, VirtualFileNamesAreRefused) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    WriteTiff(dir.wpath("a.tif"), f);
    WriteTiff(L"/vsimem/r2_virtual.tif", f);  // a raster GDAL could open under this name
    {
        LogCapture log;
        auto info = Completed(drv, L"/vsimem/r2_virtual.tif");
        EXPECT_EQ(info->get_RowCount(), -1);
        EXPECT_EQ(info->get_ColCount(), -1);
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"The file \"/vsimem/r2_virtual.tif\" was not read: it "
                                                          L"names a virtual file system (\"/vsi\"), not a plain "
                                                          L"local file."}));
    }
    auto layer = drv.LoadLayerINT32(Completed(drv, dir.wpath("a.tif")), nullptr);
    ASSERT_TRUE(layer);
    const std::vector<std::wstring> destinations = {L"/vsimem/r2_out", L"\\vsimem\\r2_out"};
    for (const std::wstring& destination : destinations) {
        LogCapture log;
        EXPECT_FALSE(drv.SaveLayerINT32(layer, destination, 0));
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Cannot create file: " + destination + L".tif"});
        VSIStatBufL stat;
        EXPECT_NE(VSIStatL("/vsimem/r2_out.tif", &stat), 0);
    }
    {   // The georeference source is a file name too.
        LogCapture log;
        layer->get_LayerInfo().set_FilePath(L"/vsimem/r2_virtual.tif");
        EXPECT_FALSE(drv.SaveLayerINT32(layer, dir.wpath("o"), 0));
        EXPECT_FALSE(std::filesystem::exists(dir / "o.tif"));
        EXPECT_EQ(log.log().entries.size(), 1u);
    }
    VSIUnlink("/vsimem/r2_virtual.tif");
}

// A band whose no-data value lies beyond the 32-bit range keeps every class,
// 0 included, when the record came with no-data 0 (a batch line's x): only
// the cells holding the band's own value read as no-data.
TEST(GdalDrivers, WideNoDataKeepsClassZero) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    Fixture f;
    f.rows = 1;
    f.cols = 4;
    f.type = GDT_UInt32;
    f.has_nodata = true;
    f.nodata = 4294967295.0;
    f.values = {0, 4294967295.0, 1, 0};
    WriteTiff(dir.wpath("w.tif"), f);
    auto info = drv.NewLayerInfoINT32();
    info->set_NameExternal(dir.wpath("w.tif"));
    info->set_NoDataValue(0);
    info->set_BackgroundValue(999);
    drv.CompleteLayerInfo(info);
    auto layer = drv.LoadLayerINT32(info, nullptr);
    ASSERT_TRUE(layer);
    EXPECT_EQ(Cells(layer), (std::vector<std::vector<int32_t>>{{0, -999, 1, 0}}));
}

// The record takes the no-data value of the band it names, as the loader
// reads that band: an Imagine map declares one for each band (band 1 5,
// band 2 7, band 3 none).
TEST(GdalDrivers, TheRecordTakesTheNoDataValueOfItsOwnBand) {
    TempDir dir;
    GDALAllRegister();
    const std::string path = vlm::ToUtf8(dir.wpath("bands.img"));
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("HFA"), path.c_str(), 3, 2, 3, GDT_Int16, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {1000.0, 30.0, 0.0, 5000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), 5.0);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 2), 7.0);
    GDALClose(ds);
    CIODrv_GDAL_EIMG drv;
    const int32_t expected[] = {5, 7, -1};  // -1: the record's own value stays
    for (int32_t band = 1; band <= 3; ++band) {
        SCOPED_TRACE(band);
        auto info = drv.NewLayerInfoINT32();
        info->set_NameExternal(dir.wpath("bands.img"));
        info->set_Band(band);
        info->set_NoDataValue(-1);
        drv.CompleteLayerInfo(info);
        EXPECT_EQ(info->get_NoDataValue(), expected[band - 1]);
    }
}

// A band that declares no no-data value has its cells of the record's value
// read as no-data, as ever, and the log says how many, once; also where no
// cell holds it (a sea of 255 read with 0 is told that it stays a class).
TEST(GdalDrivers, CellsReadAsNoDataWithoutADeclaredValueAreCounted) {
    struct Case {
        std::vector<double> values;
        int32_t nodata;
        const wchar_t* said;
    };
    const Case cases[] = {
        {{0, 1, 0, 2, 0, 3}, 0, L"its 3 cells of value 0 are read as no-data"},
        {{255, 1, 255, 2, 255, 3}, 0, L"no cell of value 0 is read as no-data"},
        {{255, 1, 255, 2, 255, 3}, 7, L"no cell of value 7 or -7 is read as no-data"},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases)
        for (bool declared : {false, true}) {
            SCOPED_TRACE(vlm::ToUtf8(c.said) + (declared ? " (declared)" : ""));
            Fixture f;
            f.rows = 2;
            f.cols = 3;
            f.values = c.values;
            f.has_nodata = declared;
            f.nodata = -9999.0;
            WriteTiff(dir.wpath("z.tif"), f);
            auto info = drv.NewLayerInfoINT32();
            info->set_NameExternal(dir.wpath("z.tif"));
            info->set_NoDataValue(c.nodata);
            drv.CompleteLayerInfo(info);
            LogCapture log;
            auto layer = drv.LoadLayerINT32(info, nullptr);
            ASSERT_TRUE(layer);
            const std::wstring text =
                L"The file declares no no-data value; " + std::wstring(c.said) + L": " + dir.wpath("z.tif");
            EXPECT_EQ(log.Contains(text), !declared) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts()[0]);
            const std::vector<std::wstring> said = log.Texts();
            EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                    [](const std::wstring& t) { return t.find(L"declares no") != std::wstring::npos; }),
                      declared ? 0 : 1);
            if (c.values[0] == 0) {
                EXPECT_EQ(Cells(layer)[0][0], declared ? 0 : -999);
            }
        }
}

// A coordinate system in degrees or in a unit other than the metre is
// refused when the layer is loaded, and named by UnitsRefusal (the model's
// check says it before a run, once: completing the record says nothing of
// it); one in metres gives no word about units; without one the band's unit
// text is no coordinate unit and only the warning is given.
// A map not in metres: units in plain words, and the advice that keeps every
// class value (no resampling, no vertical shift) on a map of a sound size.
TEST(GdalDrivers, MapsNotInMetresAreRefused) {
    // The corners a reprojection adds outside the map, and the cells the
    // layer reads as no-data (the band's 9999, or the 0 that x reads where it
    // declares none), are marked with the layer's own value, which Int32
    // cells hold: no cell need be read. The files are named, single-quoted,
    // the copy apart from the map.
    const auto units_advice = [](bool declares_nodata, const std::wstring& path) {
        const std::wstring value = declares_nodata ? L"9999" : L"0";
        return L". Areas, edges and distances need a map projected in metres. Reproject it with gdalwarp -t_srs "
               L"EPSG:<code> -tr <size> <size> -r near -novshift -srcnodata " + value + L" -dstnodata " + value +
               L" '" + path + L"' '<folder of yours>/crs_metres.tif': -r near keeps the classes (no new classes "
               L"appear), -novshift keeps every value as it is where the coordinate system has a vertical part, "
               L"-srcnodata " + value + L" marks the map's cells of " + value + L", the layer's own no-data value, as "
               L"no-data; -dstnodata marks them and the cells the new grid adds outside the map with " + value +
               L", a value the copy's cells hold and that is not the layer's background" +
               // No cell holds -9999: the advice says nothing of such cells.
               std::wstring(L": give ") + value + L" as the layer's no-data value (field 7 of its batch line), the EPSG code must "
               L"be that of a projection in metres made for the map's area (its UTM zone or national grid), and the "
               L"cell size, in metres, about the size of the map's cells on the ground (a code or a size made for "
               L"another area gives a distorted map or billions of cells): ";
    };
    struct Case {
        const char* projection;
        const char* band_unit;
        const wchar_t* refused_unit;  // nullptr: loads
        const wchar_t* other;         // the one other message, if any
    };
    const Case cases[] = {
        {"EPSG:4326", "m", L"degrees", nullptr},
        {"EPSG:4326+5773", "m", L"degrees", nullptr},
        {"EPSG:2227", "m", L"US survey feet", nullptr},
        {"EPSG:2263+6360", "m", L"US survey feet", nullptr},
        {"EPSG:2222", "m", L"feet", nullptr},
        {"EPSG:27700+5701", "", nullptr, nullptr},
        {"EPSG:32633", "", nullptr, nullptr},
        {"", "", nullptr, L"Units not specified, meters assumed."},
        {"", "ft", nullptr, L"Units not specified, meters assumed."},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases)
        for (bool declares_nodata : {false, true}) {
            SCOPED_TRACE(c.projection);
            SCOPED_TRACE(declares_nodata);
            Fixture f;
            f.projection = c.projection;
            f.unit = c.band_unit;
            f.has_nodata = declares_nodata;
            f.nodata = 9999.0;
            WriteTiff(dir.wpath("crs.tif"), f);
            LogCapture log;
            auto info = Completed(drv, dir.wpath("crs.tif"));
            // As x gives it where the band declares none.
            if (!declares_nodata) info->set_NoDataValue(0);
            std::vector<std::wstring> expected;
            const std::wstring refusal = c.refused_unit ? L"The map is not in metres: its coordinate system is in " +
                                                              std::wstring(c.refused_unit) +
                                                              units_advice(declares_nodata, dir.wpath("crs.tif")) +
                                                              dir.wpath("crs.tif")
                                                        : std::wstring();
            if (c.other) expected.push_back(c.other);
            EXPECT_EQ(log.Texts(), expected);
            EXPECT_EQ(drv.UnitsRefusal(dir.wpath("crs.tif")), refusal);
            log.Clear();
            auto layer = drv.LoadLayerINT32(info, nullptr);
            EXPECT_EQ(layer == nullptr, c.refused_unit != nullptr);
            if (c.refused_unit) {
                EXPECT_EQ(log.Texts(), std::vector<std::wstring>{refusal});
            }
        }
}

// Names GDAL reads as instructions, and anything but an existing regular
// file, never reach GDAL: the record stays unfilled, the load fails, and the
// message names the path.
TEST(GdalDrivers, NamesThatAreNoPlainLocalFileAreRefused) {
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    WriteTiff(dir.wpath("real.tif"), Fixture());
    std::filesystem::create_directories(dir / "folder.tif");
    const std::wstring real = dir.wpath("real.tif");
    struct Case {
        std::wstring path;
        const wchar_t* reason;  // nullptr: a file that is not there
    };
    const Case cases[] = {
        {L"GTIFF_DIR:1:" + real, L"it begins with a driver or subdataset prefix (\"NAME:\"), not with a plain local "
                                 L"file name"},
        {L"GTIFF_RAW:" + real, L"it begins with a driver or subdataset prefix (\"NAME:\"), not with a plain local "
                               L"file name"},
        {L"/vsimem/../" + real, L"it names a virtual file system (\"/vsi\"), not a plain local file"},
        {L"\\vsimem\\real.tif", L"it names a virtual file system (\"/vsi\"), not a plain local file"},
        // Only a prefix GDAL reads counts; inside a name, "/VSIZIP/" is a folder (here a missing one).
        {dir.wpath("sub") + L"/VSIZIP/../real.tif", nullptr},
        {L"http://127.0.0.1:9/real.tif", L"it is a network address, not a plain local file"},
        {dir.wpath("folder.tif"), L"it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.path));
        const std::wstring refusal = c.reason ? L"The file \"" + c.path + L"\" was not read: " + c.reason + L"."
                                              : L"File does not exist: " + c.path;
        LogCapture log;
        auto info = Completed(drv, c.path);
        EXPECT_EQ(info->get_RowCount(), -1);
        EXPECT_TRUE(log.Contains(refusal));
        log.Clear();
        info->set_RowCount(3);
        info->set_ColCount(4);
        EXPECT_EQ(drv.LoadLayerINT32(info, nullptr), nullptr);
        EXPECT_TRUE(log.Contains(refusal));
    }
}

// The no-data value for a copy of a map whose cells hold every value from 1
// to 2^20: one above them all (the smallest free one where that is the map's
// largest value plus one), which the copy's cell type holds exactly (a
// Float32 cell holds every whole number only up to 2^24) and whose absolute
// value no cell holds. Where the largest value held is that of 32 bits, a
// span of values fewer cells hold than it has gives one. The maps are read in
// strips larger than a window, in tiles, and in strips of one row; the values
// the cells hold are gathered here cell by cell.
TEST(GdalDrivers, CopyNoDataOfAMapHoldingEveryValueFromOneUpNoCellHolds) {
    constexpr int64_t kMillion = int64_t{1} << 20;
    struct Case {
        const char* what;
        GDALDataType type;
        int64_t held_up_to;      // every value from 1 up to it
        std::vector<double> more;  // and these
        std::vector<std::string> options;
        int32_t value;  // hand-worked
        const char* wider;
    };
    const Case cases[] = {
        {"ids beyond the window", GDT_Int32, kMillion + 5, {}, {"COMPRESS=DEFLATE", "BLOCKYSIZE=1024"},
         static_cast<int32_t>(-(kMillion + 6)), ""},
        {"one large id", GDT_Int32, kMillion, {5000000.0, -4999999.0}, {"TILED=YES"}, -5000001, ""},
        {"the lowest Int32", GDT_Int32, kMillion, {-2147483648.0, 2147483647.0}, {},
         static_cast<int32_t>(-(kMillion + 1)), ""},
        {"a Float32 above 2^24", GDT_Float32, kMillion, {33554432.0}, {"TILED=YES"}, -33554436, ""},
        {"the largest Float32 an Int32 holds", GDT_Float32, kMillion, {2147483520.0}, {},
         static_cast<int32_t>(-(kMillion + 1)), ""},
        {"a UInt32 beyond Int32", GDT_UInt32, kMillion, {4000000000.0, 3000000.0}, {}, 3000001, ""},
    };
    TempDir dir;
    CIODrv_GDAL_GeoTIFF drv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.type = c.type;
        f.cols = 1031;
        f.rows = static_cast<int>((c.held_up_to + static_cast<int64_t>(c.more.size())) / f.cols + 1);
        f.options = c.options;
        f.values.assign(static_cast<size_t>(f.rows) * f.cols, 1.0);
        for (int64_t v = 1; v <= c.held_up_to; ++v) f.values[static_cast<size_t>(v - 1)] = static_cast<double>(v);
        std::copy(c.more.begin(), c.more.end(), f.values.end() - static_cast<std::ptrdiff_t>(c.more.size()));
        WriteTiff(dir.wpath("ids.tif"), f);
        const auto info = Completed(drv, dir.wpath("ids.tif"));
        ASSERT_TRUE(info);
        const std::optional<CopyNoData> copy = BandCopyNoData(drv, *info);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->value, c.value);
        EXPECT_EQ(copy->wider, c.wider);
        // What the cells hold as GDAL gives them, and what the copy's type
        // keeps of the value.
        GDALDatasetH ds = GDALOpen(vlm::ToUtf8(dir.wpath("ids.tif")).c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        std::vector<double> cells(f.values.size());
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, f.cols, f.rows, cells.data(), f.cols, f.rows,
                               GDT_Float64, 0, 0),
                  CE_None);
        GDALClose(ds);
        const double kept = c.type == GDT_Float32 ? static_cast<double>(static_cast<float>(copy->value))
                                                  : static_cast<double>(copy->value);
        EXPECT_EQ(kept, copy->value);
        EXPECT_EQ(std::count_if(cells.begin(), cells.end(),
                                [&](double v) { return std::fabs(v) == std::fabs(kept); }),
                  0);
    }
}
