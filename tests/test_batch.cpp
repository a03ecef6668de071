// The input batch with its batch file, and the point table with its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gdal.h>

#include "raster_io/iodrv_registry.h"
#include "support/test_support.h"
#include "test_drivers_double.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/pointtable.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

using vlmtest::LogCapture;
using vlmtest::TempDir;

namespace {

// Driver identifiers that the loaded records are checked against: one for the raw ASCII grid, one
// for the GeoTIFF grid.
const wchar_t* const kAsciiID = L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2";
const wchar_t* const kTiffID = L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D";

// Installs a session for the lifetime of the object.
class SessionScope {
public:
    // set_Session returns the session it replaces, and the destructor puts that one back, so
    // scopes restore in reverse order of creation.
    explicit SessionScope(std::shared_ptr<vlm::ISession> session) { m_Previous = vlm::set_Session(session); }
    ~SessionScope() { vlm::set_Session(m_Previous); }

private:
    std::shared_ptr<vlm::ISession> m_Previous;
};

// A session built on the fake UI, whose log the tests capture.
std::shared_ptr<vlm::ISession> RealSession() { return vlm::create_Session(std::make_shared<vlmtest::FakeUI>()); }

// A complete ASCII record. Save writes it as "path, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII",
// and loading reads the background back as 999.
vlm::LayerInfoINT32Ptr AsciiRecord(const std::wstring& path) {
    auto info = vlm::create_LayerInfo_INT32(kAsciiID, L"Raw ASCII grid", L"built-in");
    info->set_NameExternal(path);
    info->set_CellSize(30.0);
    info->set_BackgroundValue(-999);
    info->set_RowCount(400);
    info->set_ColCount(300);
    info->set_Band(1);
    info->set_NoDataValue(9999);
    return info;
}

}  // namespace

// Each case gives the line, whether it is taken, the field count the entry reports, and the values
// read before it stopped. Lines whose field layout is wrong report 0 fields, and lines refused for
// one value still report their count. A background is read as its absolute value, the band
// defaults to 1, and x leaves the size, rows, columns and no-data at 0.
TEST(BatchEntry, Parsing) {
    struct Case {
        const wchar_t* line;
        bool parsed;
        int32_t fields;
        double cell;
        int32_t rows, cols, background, band, nodata;
    };
    const Case cases[] = {
        {L"a.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII", true, 8, 30.0, 400, 300, 999, 1, 9999},
        // The no-data value is kept with its sign: -77 where cells hold 77 is refused by the check.
        {L" a.asc ,\t30 , 999 ,400,300 , 2 , -77 , IDF_ASCII ", true, 8, 30.0, 400, 300, 999, 2, -77},
        {L"a.tif, x, -999, X, x, 3, x, IDF_GeoTIFF", true, 8, 0.0, 0, 0, 999, 3, 0},
        {L"a.asc, 2.5e1, 5, 4, 3, 2, IDF_ASCII", true, 7, 25.0, 4, 3, 5, 2, 0},
        // A cell size is a finite positive number or x.
        {L"a.asc, -1, 5, 4, 3, IDF_ASCII", false, 6, -1.0, 0, 0, 0, 1, 0},
        {L"a.asc, 0, 5, 4, 3, IDF_ASCII", false, 6, 0.0, 0, 0, 0, 1, 0},
        {L"a.asc, inf, 5, 4, 3, IDF_ASCII", false, 6, HUGE_VAL, 0, 0, 0, 1, 0},
        {L"a.asc, -Infinity, 5, 4, 3, IDF_ASCII", false, 6, -HUGE_VAL, 0, 0, 0, 1, 0},
        {L"a.asc, 30, x, 4, 3, 1, IDF_ASCII", false, 7, 30.0, 4, 3, 0, 1, 0},         // background x
        {L"a.asc, 30, 5, 4, 3, x, IDF_ASCII", false, 7, 30.0, 4, 3, 5, 1, 0},         // band x
        {L"a.asc, 30, 5, 4, 3, 1, 9, IDF_ASCII,", false, 0, 0.0, 0, 0, 0, 1, 0},      // trailing comma
        {L"a.asc, 30, 5,, 3, 1, 9, IDF_ASCII", false, 0, 0.0, 0, 0, 0, 1, 0},         // empty field
        {L"a.asc, 30, 5, 4, IDF_ASCII", false, 0, 0.0, 0, 0, 0, 1, 0},                // five fields
        {L"a,b.asc, 30, 5, 4, 3, 1, 9, IDF_ASCII", false, 0, 0.0, 0, 0, 0, 1, 0},     // nine fields
        {L"a.asc, 30m, 5, 4, 3, 1, 9, IDF_ASCII", false, 8, 0.0, 0, 0, 0, 1, 0},      // bad real
        {L"a.asc, 0x1E, 5, 4, 3, 1, 9, IDF_ASCII", false, 8, 0.0, 0, 0, 0, 1, 0},     // no hexadecimal
        {L"a.asc, 30, 5, 4.5, 3, 1, 9, IDF_ASCII", false, 8, 30.0, 0, 0, 0, 1, 0},    // bad integer
        {L"a.asc, 30, 5, 4, 3, 1, 2147483648, IDF_ASCII", false, 8, 30.0, 4, 3, 5, 1, 0},
        {L"a.asc, 30, -2147483648, 4, 3, 1, 9, IDF_ASCII", false, 8, 30.0, 4, 3, 0, 1, 0},
    };
    // The path is only checked when fields were counted: it is the text before the first comma, or
    // "a.asc" when the line begins with spaces that are trimmed.
    for (const Case& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.line));
        vlm::CBatchEntry e(c.line);
        EXPECT_EQ(e.get_Parsed(), c.parsed);
        EXPECT_EQ(e.get_FieldCount(), c.fields);
        // Infinite cell sizes are compared with plain equality, and finite ones with the
        // floating-point comparison.
        if (std::isinf(c.cell))
            EXPECT_EQ(e.get_CellSize(), c.cell);
        else
            EXPECT_DOUBLE_EQ(e.get_CellSize(), c.cell);
        EXPECT_EQ(e.get_RowCount(), c.rows);
        EXPECT_EQ(e.get_ColCount(), c.cols);
        EXPECT_EQ(e.get_Background(), c.background);
        EXPECT_EQ(e.get_Band(), c.band);
        EXPECT_EQ(e.get_NoData(), c.nodata);
        if (c.fields) {
            EXPECT_EQ(e.get_Path(), c.line[0] == L' ' ? L"a.asc" : std::wstring(c.line).substr(0, std::wstring(c.line).find(L',')));
        }
    }
    // Not a number reads as a number but is no cell size.
    vlm::CBatchEntry nan_entry(L"a, nan, 1, 2, 3, IDF_ASCII");
    EXPECT_FALSE(nan_entry.get_Parsed());
    EXPECT_TRUE(std::isnan(nan_entry.get_CellSize()));
    // The type code is kept as written.
    EXPECT_EQ(vlm::CBatchEntry(L"a.tif, x, 1, x, x, 1, x, IDF_GeoTIFF").get_TypeCode(), L"IDF_GeoTIFF");
}

// A line that is not taken says which field stops it, by its number and
// name, and why; a no-data value beyond the 32-bit range is kept aside for
// the reader to check against the band.
TEST(BatchEntry, ProblemsNameTheField) {
    // Each problem names the field by number and name, quotes the field's text, and gives the
    // reason. An empty problem means the line was taken.
    struct Case {
        const wchar_t* line;
        const wchar_t* problem;
    };
    const Case cases[] = {
        {L"a.asc, 1e308, 5, 4, 3, 1, 9, IDF_ASCII",
         L"field 2 (cell size) holds \"1e308\", which gives a cell area that is not a finite number"},
        {L"a.asc, -3, 5, 4, 3, 1, 9, IDF_ASCII",
         L"field 2 (cell size) holds \"-3\", which is not a positive finite number"},
        {L"a.asc, 30, -2147483648, 4, 3, 1, 9, IDF_ASCII",
         L"field 3 (background value) holds \"-2147483648\", which has no absolute value in the 32-bit integer range"},
        {L"a.asc, 30, 5, 4294967296, 3, 1, 9, IDF_ASCII",
         L"field 4 (rows) holds \"4294967296\", which lies outside the 32-bit integer range"},
        {L"a.asc, 30, 5, 4, 3c, 1, 9, IDF_ASCII", L"field 5 (columns) holds \"3c\", which is not a whole number"},
        {L"a.asc, 30, 5, 4, 3, 1.5, 9, IDF_ASCII", L"field 6 (band) holds \"1.5\", which is not a whole number"},
        {L"a.asc, 30, 5, 4, 3, 1, 9.5, IDF_ASCII",
         L"field 7 (no-data value) holds \"9.5\", which is not a whole number"},
        {L"a.tif, x, 5, x, x, 1, 4294967295, IDF_GeoTIFF",
         L"field 7 (no-data value) holds \"4294967295\", which lies outside the 32-bit integer range"},
        {L"a.tif, x, 5, x, x, 1, -2147483648, IDF_GeoTIFF",
         L"field 7 (no-data value) holds \"-2147483648\", which has no absolute value in the 32-bit integer range"},
        // Only whole numbers: a band declares no fraction, and NaN is no number at all.
        {L"a.tif, x, 5, x, x, 1, 4294967295.5, IDF_GeoTIFF",
         L"field 7 (no-data value) holds \"4294967295.5\", which is not a whole number"},
        {L"a.tif, x, 5, x, x, 1, nan, IDF_GeoTIFF", L"field 7 (no-data value) holds \"nan\", which is not a whole number"},
        {L"a.asc, 30, 5, 4, 3, 1, 9, IDF_ASCII", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.line));
        vlm::CBatchEntry e(c.line);
        EXPECT_EQ(e.get_Problem(), c.problem);
        // A line is taken exactly when it has no problem.
        EXPECT_EQ(e.get_Parsed(), std::wstring(c.problem).empty());
    }
    // A no-data value beyond 32 bits is kept as text for the band check. The band is still read,
    // and the 32-bit no-data stays 0.
    vlm::CBatchEntry wide(L"a.tif, x, 5, x, x, 2, 4294967295, IDF_GeoTIFF");
    EXPECT_EQ(wide.get_WideNoData(), L"4294967295");
    EXPECT_EQ(wide.get_Band(), 2);
    EXPECT_EQ(wide.get_NoData(), 0);
    // A value inside the 32-bit range leaves the wide text empty.
    EXPECT_EQ(vlm::CBatchEntry(L"a.tif, x, 5, x, x, 1, 77, IDF_GeoTIFF").get_WideNoData(), L"");
    // -2147483648 lies inside the 32-bit range but has no 32-bit absolute value, so it too is kept
    // as text.
    EXPECT_EQ(vlm::CBatchEntry(L"a.tif, x, 5, x, x, 1, -2147483648, IDF_GeoTIFF").get_WideNoData(), L"-2147483648");
}

// The no-data field may hold the band's own value beyond the 32-bit range:
// the layer then takes the value no cell holds. Any other such value is refused.
TEST(Batch, WideNoDataIsTakenOnlyWhenTheBandDeclaresIt) {
    // Two 2x2 maps with 10-unit cells. The uint32 map declares 4294967295, and the int32 map
    // declares -1. Both batch lines give 4294967295, so only the first matches its band.
    TempDir dir;
    SessionScope scope(RealSession());
    for (const char* name : {"u32.tif", "i32.tif"}) {
        GDALDriverH driver = GDALGetDriverByName("GTiff");
        ASSERT_NE(driver, nullptr);
        const bool wide = std::string(name) == "u32.tif";
        GDALDatasetH ds = GDALCreate(driver, vlm::ToUtf8(dir.wpath(name)).c_str(), 2, 2, 1,
                                     wide ? GDT_UInt32 : GDT_Int32, nullptr);
        ASSERT_NE(ds, nullptr);
        double gt[6] = {0.0, 10.0, 0.0, 20.0, 0.0, -10.0};
        GDALSetGeoTransform(ds, gt);
        GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), wide ? 4294967295.0 : -1.0);
        GDALClose(ds);
    }
    const std::string lines = vlm::ToUtf8(dir.wpath("u32.tif")) + ", x, 999, x, x, 1, 4294967295, IDF_GeoTIFF\n" +
                              vlm::ToUtf8(dir.wpath("i32.tif")) + ", x, 999, x, x, 1, 4294967295, IDF_GeoTIFF\n";
    vlmtest::WriteFileBytes(dir / "wide.vbl", lines);
    LogCapture log;
    auto batch = vlm::CreateGrdBatch();
    EXPECT_EQ(batch->Load(dir.wpath("wide.vbl"), false), vlm::vlmSuccess);
    ASSERT_EQ(batch->get_IdxEnd(), 1);
    EXPECT_EQ(batch->get_Layer(0)->get_NameExternal(), dir.wpath("u32.tif"));
    // The taken layer's no-data value becomes INT32_MIN.
    EXPECT_EQ(batch->get_Layer(0)->get_NoDataValue(), std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(log.Contains(L"Cannot read line 2 of the batch file: field 7 (no-data value) holds \"4294967295\", "
                             L"which lies outside the 32-bit integer range and is not the no-data value the band "
                             L"declares: " +
                             dir.wpath("i32.tif") + L", x, 999, x, x, 1, 4294967295, IDF_GeoTIFF"));
    // The refused second line is counted as unread.
    EXPECT_EQ(batch->get_UnreadLineCount(), 1);
}

// Add, Add, Replace and Remove send one notice each, four in all, while Clear adds none.
TEST(Batch, ListOperationsNotify) {
    vlmtest::TrackerCapture tracker;
    auto batch = vlm::CreateGrdBatch();
    EXPECT_EQ(batch->get_IdxBegin(), 0);
    EXPECT_EQ(batch->get_IdxEnd(), 0);
    auto a = AsciiRecord(L"a"), b = AsciiRecord(L"b"), c = AsciiRecord(L"c");
    batch->Add(a);
    batch->Add(b);
    batch->Replace(0, c);
    EXPECT_EQ(batch->get_Layer(0), c);
    batch->Remove(0);
    EXPECT_EQ(batch->get_IdxEnd(), 1);
    EXPECT_EQ(batch->get_Layer(0), b);
    EXPECT_EQ(tracker.count(), 4u);
    batch->Clear();
    EXPECT_EQ(batch->get_IdxEnd(), 0);
    EXPECT_EQ(tracker.count(), 4u);
}

// The GeoTIFF record is written with x for its cell size, rows and columns, and the cell size of
// the ASCII record with four decimals. The record with an unknown driver is left out, and the save
// still succeeds.
TEST(Batch, SavesLinesAsWritten) {
    TempDir dir;
    SessionScope scope(RealSession());
    auto batch = vlm::CreateGrdBatch();
    batch->Add(AsciiRecord(L"/data/a.asc"));
    auto tif = vlm::create_LayerInfo_INT32(kTiffID, L"GeoTIFF grid (.tif)", L"GDAL");
    tif->set_NameExternal(L"/data/b.tif");
    tif->set_CellSize(30.0);
    tif->set_BackgroundValue(-999);
    tif->set_RowCount(400);
    tif->set_ColCount(300);
    tif->set_Band(2);
    tif->set_NoDataValue(9999);
    batch->Add(tif);
    auto unknown = AsciiRecord(L"/data/c.asc");
    unknown->set_DriverID(L"no-such-driver");
    batch->Add(unknown);
    EXPECT_EQ(batch->Save(dir.wpath("b.vbl")), vlm::vlmSuccess);
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "b.vbl"),
              "/data/a.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII\n"
              "/data/b.tif, x, -999, x, x, 2, 9999, IDF_GeoTIFF\n");

    // An empty batch writes an empty file.
    EXPECT_EQ(vlm::CreateGrdBatch()->Save(dir.wpath("empty.vbl")), vlm::vlmSuccess);
    // An empty batch still succeeds and writes a file of zero bytes.
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "empty.vbl"), "");
}

TEST(Batch, SaveFailures) {
    TempDir dir;
    SessionScope scope(RealSession());
    {   // A path with a comma would not read back: refused, nothing written.
        LogCapture log;
        // The existing file must be left untouched by the refused save.
        vlmtest::WriteFileBytes(dir / "keep.vbl", "old content\n");
        auto batch = vlm::CreateGrdBatch();
        batch->Add(AsciiRecord(L"/data/a.asc"));
        batch->Add(AsciiRecord(L"/data/x,y.asc"));
        EXPECT_EQ(batch->Save(dir.wpath("keep.vbl")), vlm::vlmFailure);
        EXPECT_EQ(vlmtest::ReadFileBytes(dir / "keep.vbl"), "old content\n");
        // Exactly one log entry is made, its first value is 2, and its text names the path with
        // the comma.
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_NE(log.Texts()[0].find(L"/data/x,y.asc"), std::wstring::npos);
    }
    {
        LogCapture log;
        // "plain" is a file, so a path beneath it cannot be created, and the system's reason is
        // quoted.
        vlmtest::WriteFileBytes(dir / "plain", "x");
        auto batch = vlm::CreateGrdBatch();
        batch->Add(AsciiRecord(L"/data/a.asc"));
        const std::wstring bad = dir.wpath("plain") + L"/b.vbl";
        EXPECT_EQ(batch->Save(bad), vlm::vlmFailure);
        // The file is named, with the reason.
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Cannot create batch file: " + bad + L": '" +
                                                         dir.wpath("plain") + L"': Not a directory."});
        log.Clear();
        // /dev/full is refused before any write because it is not a regular file. Two lines are
        // logged, the second giving the reason.
        EXPECT_EQ(batch->Save(L"/dev/full"), vlm::vlmFailure);
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Cannot write batch file: /dev/full",
                                                          L"'/dev/full' is not a regular file; it is left as it is."}));
    }
}

TEST(Batch, LoadOutcomes) {
    TempDir dir;
    SessionScope scope(RealSession());
    LogCapture log;
    vlmtest::TrackerCapture tracker;
    vlmtest::WriteFileBytes(dir / "in.vbl",
                            "# a comment\n"
                            "\n"
                            "   /d/a.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII\r\n"  // 3
                            "/d/b.raw, 10, 5, 4, 3, 2, IDF_16BIT\n"                         // 4
                            "/d/c.raw, 10, 5, 4, 3, IDF_8BIT\n"                             // 5
                            "/d/d.asc, 10, 5, 4, 3, 1, 9, idf_ascii\n"                      // 6
                            "/d/e.tif, x, 5, x, x, 1, x, IDF_GDAL_GeoTIFF\n"                // 7
                            "/d/GDAL_maps/f.asc, 10, 5, 4, 3, 1, 9, IDF_ASCII\n"            // 8
                            "/d/GDAL_g.tif, x, 5, x, x, 1, x, IDF_GDAL_GeoTIFF\n"           // 9
                            "/d/h.asc, 10, 5, 4, 3, 1, 9, IDF_ASCII,\n"                     // 10
                            "/d/i.asc, 10, x, 4, 3, 1, 9, IDF_ASCII\n"                      // 11
                            "/d/j,k.asc, 10, 5, 4, 3, 1, 9, IDF_ASCII\n");                  // 12
    auto batch = vlm::CreateGrdBatch();
    batch->Add(AsciiRecord(L"/old.asc"));
    // The notice count is taken after Add so that the load's own notices can be compared against
    // it.
    const size_t notices = tracker.count();
    EXPECT_EQ(batch->Load(dir.wpath("in.vbl"), false), vlm::vlmSuccess);
    EXPECT_EQ(tracker.count(), notices);  // loading sends no notice
    // Loading without appending replaces the earlier /old.asc, leaving the six readable lines.
    ASSERT_EQ(batch->get_IdxEnd(), 6);

    auto a = batch->get_Layer(0);
    EXPECT_EQ(a->get_NameExternal(), L"/d/a.asc");
    EXPECT_EQ(a->get_DriverID(), kAsciiID);
    // The background -999 is read as 999.
    EXPECT_EQ(a->get_BackgroundValue(), 999);
    EXPECT_EQ(a->get_NoDataValue(), 9999);
    EXPECT_EQ(a->get_RowCount(), 400);
    EXPECT_EQ(a->get_ColCount(), 300);
    EXPECT_DOUBLE_EQ(a->get_CellSize(), 30.0);
    EXPECT_TRUE(a->get_AllowClassZero());

    auto b = batch->get_Layer(1);  // seven fields: band set, no-data left at the record's default
    EXPECT_EQ(b->get_Band(), 2);
    EXPECT_EQ(b->get_NoDataValue(), 9999);
    EXPECT_EQ(b->get_DriverName(), L"Raw 16-bit integer grid");

    auto c = batch->get_Layer(2);  // six fields: band 1, the 8-bit driver's default no-data
    EXPECT_EQ(c->get_Band(), 1);
    EXPECT_EQ(c->get_NoDataValue(), 127);

    EXPECT_EQ(batch->get_Layer(3)->get_NameExternal(), L"/d/e.tif");  // legacy code read as IDF_GeoTIFF
    EXPECT_EQ(batch->get_Layer(3)->get_DriverID(), kTiffID);
    EXPECT_EQ(batch->get_Layer(4)->get_NameExternal(), L"/d/GDAL_maps/f.asc");  // the path keeps its "GDAL_"
    EXPECT_EQ(batch->get_Layer(5)->get_NameExternal(), L"/d/GDAL_g.tif");
    EXPECT_EQ(batch->get_Layer(5)->get_DriverID(), kTiffID);

    // Returns true when any captured log text equals t exactly.
    const auto texts = log.Texts();
    auto logged = [&](const std::wstring& t) {
        for (const auto& s : texts)
            if (s == t) return true;
        return false;
    };
    // A type code in other letters is named with the code it stands for and the codes there are.
    EXPECT_TRUE(logged(L"Cannot read line 6 of the batch file: field 8 (type code) holds \"idf_ascii\", which is the "
                       L"type code IDF_ASCII in other letters; type codes are written with their own letter case: "
                       L"IDF_ASCII, IDF_8BIT, IDF_16BIT, IDF_32BIT, IDF_GeoTIFF, IDF_BT, IDF_EHDR, IDF_EIMG, "
                       L"IDF_PCRaster, IDF_SagaGIS: /d/d.asc, 10, 5, 4, 3, 1, 9, idf_ascii"));
    EXPECT_TRUE(logged(L"Cannot read line 10 of the batch file: field 9 is empty: /d/h.asc, 10, 5, 4, 3, 1, 9, "
                       L"IDF_ASCII,"));
    EXPECT_TRUE(logged(L"Cannot read line 11 of the batch file: field 3 (background value) holds \"x\", which no "
                       L"file gives; the value must be written: /d/i.asc, 10, x, 4, 3, 1, 9, IDF_ASCII"));
    EXPECT_TRUE(logged(L"Cannot read line 12 of the batch file: the line has 9 fields, where a batch line has 6, 7 "
                       L"or 8: the path \"/d/j,k.asc\" contains a comma, which ends a field in a batch line; a batch "
                       L"file cannot list a file whose path holds a comma, so rename the file or its folder: "
                       L"/d/j,k.asc, 10, 5, 4, 3, 1, 9, IDF_ASCII"));
    // The four lines that named no layer are counted for the run to tell.
    EXPECT_EQ(batch->get_UnreadLineCount(), 4);

    // Appending adds the lines again; a file without any readable line leaves an
    // appended batch unchanged and empties a replaced one.
    EXPECT_EQ(batch->Load(dir.wpath("in.vbl"), true), vlm::vlmSuccess);
    // Appending adds the six layers again, and the unread count grows by the file's four refused
    // lines to 8.
    EXPECT_EQ(batch->get_IdxEnd(), 12);
    EXPECT_EQ(batch->get_UnreadLineCount(), 8);
    // The only candidate line, "/x, 1, 2", has three fields. It adds one unread line and no layer.
    vlmtest::WriteFileBytes(dir / "none.vbl", "# nothing\n\n  \n/x, 1, 2\n");
    EXPECT_EQ(batch->Load(dir.wpath("none.vbl"), true), vlm::vlmSuccess);
    EXPECT_EQ(batch->get_IdxEnd(), 12);
    EXPECT_EQ(batch->get_UnreadLineCount(), 9);
    // Replacing with a file that has no readable line empties the list and resets the unread count
    // to that file's 1.
    EXPECT_EQ(batch->Load(dir.wpath("none.vbl"), false), vlm::vlmSuccess);
    EXPECT_EQ(batch->get_IdxEnd(), 0);
    EXPECT_EQ(batch->get_UnreadLineCount(), 1);

    // A missing file leaves the batch as it was.
    batch->Add(AsciiRecord(L"/keep.asc"));
    log.Clear();
    // A file that cannot be opened logs two lines and leaves both the list and the unread count as
    // they were.
    EXPECT_EQ(batch->Load(dir.wpath("missing.vbl"), false), vlm::vlmFailure);
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Selected batch file could not be opened for reading.",
                                                      L"The file \"" + dir.wpath("missing.vbl") +
                                                          L"\" was not read: No such file or directory."}));
    EXPECT_EQ(batch->get_IdxEnd(), 1);
    EXPECT_EQ(batch->get_UnreadLineCount(), 1);
    // Clearing the list forgets them.
    EXPECT_EQ(batch->Load(dir.wpath("in.vbl"), false), vlm::vlmSuccess);
    // A fresh replacing load sets the count to 4, and Clear sets it to 0.
    EXPECT_EQ(batch->get_UnreadLineCount(), 4);
    batch->Clear();
    EXPECT_EQ(batch->get_UnreadLineCount(), 0);
}

// The round trip includes a non-ASCII path and a record with a different driver, band 3 and
// no-data -42. The background is saved as -999 and reads back as 999.
TEST(Batch, WrittenAndReadBack) {
    TempDir dir;
    SessionScope scope(RealSession());
    auto batch = vlm::CreateGrdBatch();
    batch->Add(AsciiRecord(dir.wpath("a.asc")));
    auto raw = AsciiRecord(dir.wpath("\u00e4 b.raw"));
    raw->set_DriverID(L"564E0049-69F4-45ac-964F-BC78C263EEA0");
    raw->set_Band(3);
    raw->set_NoDataValue(-42);
    batch->Add(raw);
    ASSERT_EQ(batch->Save(dir.wpath("rt.vbl")), vlm::vlmSuccess);
    auto back = vlm::CreateGrdBatch();
    ASSERT_EQ(back->Load(dir.wpath("rt.vbl"), false), vlm::vlmSuccess);
    ASSERT_EQ(back->get_IdxEnd(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto x = batch->get_Layer(i), y = back->get_Layer(i);
        EXPECT_EQ(y->get_NameExternal(), x->get_NameExternal());
        EXPECT_EQ(y->get_DriverID(), x->get_DriverID());
        EXPECT_EQ(y->get_RowCount(), x->get_RowCount());
        EXPECT_EQ(y->get_ColCount(), x->get_ColCount());
        EXPECT_EQ(y->get_Band(), x->get_Band());
        EXPECT_EQ(y->get_NoDataValue(), x->get_NoDataValue());  // kept as given, its sign too
        EXPECT_EQ(y->get_BackgroundValue(), 999);
    }
}

// With no session installed, both Save and Load fail, and each logs one text.
TEST(Batch, NeedsASession) {
    SessionScope scope(nullptr);
    LogCapture log;
    auto batch = vlm::CreateGrdBatch();
    EXPECT_EQ(batch->Save(L"/tmp/never-written.vbl"), vlm::vlmFailure);
    EXPECT_EQ(batch->Load(L"/tmp/never-read.vbl", false), vlm::vlmFailure);
    EXPECT_EQ(log.Texts().size(), 2u);
}

TEST(PointTable, FifteenPointsByteForByte) {
    TempDir dir;
    // This first write is overwritten by the next, which adds the points.
    vlmtest::WriteFileBytes(dir / "src.vpl", "VPL_TABLE\n");
    std::string data;
    for (int i = 1; i <= 15; ++i)
        data += "[" + std::to_string(i) + ":" + std::to_string(i * 2) + ":" + std::to_string(-i) + "]\n";
    vlmtest::WriteFileBytes(dir / "src.vpl", "VPL_TABLE\n" + data);
    auto table = vlm::CreatePointTable();
    ASSERT_EQ(table->Load(dir.wpath("src.vpl")), vlm::vlmSuccess);
    ASSERT_EQ(table->get_Count(), 15);
    ASSERT_EQ(table->Save(dir.wpath("out.vpl")), vlm::vlmSuccess);

    // Save writes the signature, four comment lines and a blank line. The points follow as "[id :
    // row : column]" with nothing between them and a newline after every seventh, so 15 points end
    // after the 15th with no final newline.
    std::string expected =
        "VPL_TABLE\n"
        "# contains point coordinates of the following form: [id : row : column] or [id:row:column]\n"
        "# id values must be unique integer values, duplicates will be ignored,\n"
        "# row and column values must be integer values within the ranges specific to the target dataset,\n"
        "# out of range and duplicate coordinates will be ignored\n"
        "\n";
    for (int i = 1; i <= 15; ++i) {
        expected += "[" + std::to_string(i) + " : " + std::to_string(i * 2) + " : " + std::to_string(-i) + "]";
        if (i % 7 == 0) expected += "\n";
    }
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "out.vpl"), expected);

    auto back = vlm::CreatePointTable();
    ASSERT_EQ(back->Load(dir.wpath("out.vpl")), vlm::vlmSuccess);
    ASSERT_EQ(back->get_Count(), 15);
    // The points read back in the same order, with ids 1 to 15.
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(back->get_Point(i), table->get_Point(i));
        EXPECT_EQ(back->get_Point(i).m_ID, i + 1);
    }
}

// A status of 1 means loaded and 10 means refused. Most refusals log nothing. Only a signature
// that is missing or in the wrong case logs a message, and that message ends with the file's path.
TEST(PointTable, ReadingRules) {
    struct Case {
        const char* content;
        int32_t status;
        std::vector<vlm::PointRecord> points;
        const wchar_t* message;
    };
    using P = vlm::PointRecord;
    // The cases show that the signature may follow comments and blank lines and may carry trailing
    // text. Lines are joined as they stand, so "[1 : 2" then "3 : 4]" gives row 23. A repeated id
    // (5) or position (6 at 1:1) is dropped, and a leading plus or zeros are accepted. A comma
    // between points, an id beyond 32 bits, an unclosed bracket, a missing colon or trailing text
    // refuses the whole file.
    const std::vector<Case> cases = {
        {"# note\n\n  VPL_TABLE extra text\n[1:2:3] [ 4 : 5 : 6 ]\n\t[7:\n8:9]", 1,
         {P{1, 2, 3}, P{4, 5, 6}, P{7, 8, 9}}, nullptr},
        {"VPL_TABLE\n[1 : 2\n3 : 4]", 1, {P{1, 23, 4}}, nullptr},                    // lines joined as they stand
        {"VPL_TABLE\n[5:1:1][5:2:2][6:1:1][-7:0:-3][+8:00:0]", 1, {P{5, 1, 1}, P{-7, 0, -3}, P{8, 0, 0}}, nullptr},
        {"VPL_TABLE\n# only comments\n", 10, {}, nullptr},
        {"", 10, {}, nullptr},
        {"VPL_TABLE\n[1:2:3],[4:5:6]", 10, {}, nullptr},
        {"VPL_TABLE\n[2147483648:0:0]", 10, {}, nullptr},
        {"VPL_TABLE\n[-2147483648:0:0]", 1, {P{INT32_MIN, 0, 0}}, nullptr},
        {"VPL_TABLE\n[1:2:3", 10, {}, nullptr},
        {"VPL_TABLE\n[1:2 3]", 10, {}, nullptr},
        {"VPL_TABLE\n[1:2:3] x", 10, {}, nullptr},
        {"vpl_table\n[1:2:3]", 10, {}, L"Table files require signature: "},
        {"[1:2:3]\nVPL_TABLE", 10, {}, L"Table files require signature: "},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        LogCapture log;
        vlmtest::WriteFileBytes(dir / "p.vpl", c.content);
        auto table = vlm::CreatePointTable();
        EXPECT_EQ(table->Load(dir.wpath("p.vpl")), c.status);
        // The count must match before the points are compared one by one.
        ASSERT_EQ(table->get_Count(), static_cast<int32_t>(c.points.size()));
        for (int32_t i = 0; i < table->get_Count(); ++i) EXPECT_EQ(table->get_Point(i), c.points[static_cast<size_t>(i)]);
        if (c.message)
            EXPECT_EQ(log.Texts(), std::vector<std::wstring>{c.message + dir.wpath("p.vpl")});
        else
            EXPECT_TRUE(log.Texts().empty());
    }
}

TEST(PointTable, LoadingAppendsAndFailuresEmpty) {
    TempDir dir;
    LogCapture log;
    auto table = vlm::CreatePointTable();
    vlmtest::WriteFileBytes(dir / "a.vpl", "VPL_TABLE\n[1:10:10][2:20:20]");
    vlmtest::WriteFileBytes(dir / "b.vpl", "VPL_TABLE\n[1:30:30][3:10:10][4:40:40]");
    ASSERT_EQ(table->Load(dir.wpath("a.vpl")), 1);
    ASSERT_EQ(table->Load(dir.wpath("b.vpl")), 1);
    // Points already present win over loaded ones with the same id or position.
    ASSERT_EQ(table->get_Count(), 3);
    EXPECT_EQ(table->get_Point(2), (vlm::PointRecord{4, 40, 40}));

    vlmtest::WriteFileBytes(dir / "c.vpl", "VPL_TABLE\n# nothing\n");
    // A file with no points fails and leaves the table as it was, while broken data fails and
    // empties it. Neither logs anything.
    EXPECT_EQ(table->Load(dir.wpath("c.vpl")), 10);
    EXPECT_EQ(table->get_Count(), 3);  // no data: unchanged
    vlmtest::WriteFileBytes(dir / "d.vpl", "VPL_TABLE\n[9:9:9];");
    EXPECT_EQ(table->Load(dir.wpath("d.vpl")), 10);
    EXPECT_EQ(table->get_Count(), 0);  // broken data: emptied
    EXPECT_TRUE(log.Texts().empty());

    // Only the missing file and the failed saves log messages, and each save failure names the
    // file and then the reason.
    EXPECT_EQ(table->Load(dir.wpath("missing.vpl")), 10);
    EXPECT_EQ(log.Texts(),
              std::vector<std::wstring>{L"Point table file cannot be opened for loading: " + dir.wpath("missing.vpl")});
    log.Clear();
    vlmtest::WriteFileBytes(dir / "plain", "x");
    EXPECT_EQ(table->Save(dir.wpath("plain") + L"/p.vpl"), 10);
    // The file is named, with the reason.
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{
                               L"Point table file cannot be saved: " + dir.wpath("plain") + L"/p.vpl",
                               L"Cannot save '" + dir.wpath("plain") + L"/p.vpl': '" + dir.wpath("plain") +
                                   L"': Not a directory."}));
    log.Clear();
    EXPECT_EQ(table->Save(L"/dev/full"), 10);
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Point table file cannot be saved: /dev/full",
                                                      L"'/dev/full' is not a regular file; it is left as it is."}));
}

// A folder (or a file that cannot be read) is refused with the open-failure
// message; what was loaded before stays.
TEST(BatchAndPointTable, UnreadableSourcesAreRefusedAndChangeNothing) {
    // A folder path is refused with the open-failure messages, and the list keeps its entry. A
    // path ending in a slash gets the system's reason, and the folder named without a slash gets
    // the program's own wording.
    TempDir dir;
    SessionScope scope(RealSession());
    std::filesystem::create_directories(dir / "folder.vbl");
    const std::vector<std::wstring> sources = {dir.wpath("folder.vbl"), dir.wpath("")};
    for (const std::wstring& source : sources) {
        SCOPED_TRACE(vlm::ToUtf8(source));
        LogCapture log;
        auto batch = vlm::CreateGrdBatch();
        batch->Add(AsciiRecord(L"/keep.asc"));
        EXPECT_EQ(batch->Load(source, false), vlm::vlmFailure);
        EXPECT_EQ(batch->get_IdxEnd(), 1);
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Selected batch file could not be opened for reading.",
                                                          L"The file \"" + source +
                                                              L"\" was not read: " +
                                                              (source.back() == L'/' ? L"Is a directory."
                                                                                     : L"it is a folder, not a file.")}));

        log.Clear();
        vlmtest::WriteFileBytes(dir / "a.vpl", "VPL_TABLE\n[1:10:10]");
        auto table = vlm::CreatePointTable();
        ASSERT_EQ(table->Load(dir.wpath("a.vpl")), vlm::vlmSuccess);
        // The table keeps the point it loaded before the failed load.
        EXPECT_EQ(table->Load(source), vlm::vlmFailure);
        EXPECT_EQ(table->get_Count(), 1);
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Point table file cannot be opened for loading: " + source});
    }
}

// Indices outside the list are caller errors: refused in every build with the
// violated condition, and the list stays as it was.
// Named pipes and devices are refused unread with the reason, and so is a
// file over the size bound; the lists stay as they were.
TEST(BatchAndPointTable, SpecialFilesAreRefusedUnread) {
    // A named pipe and a device are each refused without reading. The batch logs its open failure
    // and the reason, while the point table logs only the reason.
    TempDir dir;
    SessionScope scope(RealSession());
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::wstring path;
        std::wstring reason;
    };
    const Case cases[] = {
        {vlm::FromPath(fifo), L"it is a named pipe, not a regular file"},
        {L"/dev/zero", L"it is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.path));
        const std::wstring refusal = L"The file \"" + c.path + L"\" was not read: " + c.reason + L".";
        LogCapture log;
        auto batch = vlm::CreateGrdBatch();
        batch->Add(AsciiRecord(L"/keep.asc"));
        EXPECT_EQ(batch->Load(c.path, false), vlm::vlmFailure);
        EXPECT_EQ(batch->get_IdxEnd(), 1);
        EXPECT_EQ(log.Texts(),
                  (std::vector<std::wstring>{L"Selected batch file could not be opened for reading.", refusal}));
        log.Clear();
        auto table = vlm::CreatePointTable();
        EXPECT_EQ(table->Load(c.path), vlm::vlmFailure);
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{refusal});
    }
}

// A UTF-8 byte-order mark, as editors write one, is not part of the first
// line; a path that is not UTF-8 keeps its bytes.
TEST(BatchAndPointTable, ByteOrderMarkSkippedAndNameBytesKept) {
    TempDir dir;
    SessionScope scope(RealSession());
    // 0xE9 followed by "." is not valid UTF-8, so the name must survive the conversion to wide
    // text and back byte for byte.
    const std::string odd = "/d/caf\xE9.asc";
    vlmtest::WriteFileBytes(dir / "b.vbl", "\xEF\xBB\xBF/d/a.asc, 10, 5, 4, 3, 1, 9, IDF_ASCII\n" + odd +
                                               ", 10, 5, 4, 3, 1, 9, IDF_ASCII\n");
    LogCapture log;
    auto batch = vlm::CreateGrdBatch();
    ASSERT_EQ(batch->Load(dir.wpath("b.vbl"), false), vlm::vlmSuccess);
    ASSERT_EQ(batch->get_IdxEnd(), 2);
    EXPECT_EQ(batch->get_Layer(0)->get_NameExternal(), L"/d/a.asc");
    EXPECT_EQ(vlm::ToUtf8(batch->get_Layer(1)->get_NameExternal()), odd);
    EXPECT_TRUE(log.Texts().empty());

    // The byte-order mark before the signature is skipped as well, so the point is read.
    vlmtest::WriteFileBytes(dir / "p.vpl", "\xEF\xBB\xBFVPL_TABLE\n[1:2:3]\n");
    auto table = vlm::CreatePointTable();
    ASSERT_EQ(table->Load(dir.wpath("p.vpl")), vlm::vlmSuccess);
    ASSERT_EQ(table->get_Count(), 1);
    EXPECT_EQ(table->get_Point(0).m_Row, 2);
}

// Each index is outside a one-entry list: -1, one past the end, and the two integer extremes. The
// list must stay the same after every refusal.
TEST(BatchAndPointTable, IndicesOutsideTheListAreRefused) {
    auto batch = vlm::CreateGrdBatch();
    batch->Add(AsciiRecord(L"/a.asc"));
    for (int32_t idx : {-1, 1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(idx);
        EXPECT_THROW(batch->get_Layer(idx), std::out_of_range);
        EXPECT_THROW(batch->Remove(idx), std::out_of_range);
        EXPECT_THROW(batch->Replace(idx, AsciiRecord(L"/b.asc")), std::out_of_range);
    }
    // A null record is refused with std::invalid_argument rather than std::out_of_range.
    EXPECT_THROW(batch->Replace(0, nullptr), std::invalid_argument);
    try {
        batch->Remove(1);
    } catch (const std::out_of_range& e) {
        // The exception text is the condition that failed.
        EXPECT_STREQ(e.what(), "layer_idx < static_cast<int>(m_Layers.size())");
    }
    ASSERT_EQ(batch->get_IdxEnd(), 1);
    EXPECT_EQ(batch->get_Layer(0)->get_NameExternal(), L"/a.asc");

    TempDir dir;
    vlmtest::WriteFileBytes(dir / "a.vpl", "VPL_TABLE\n[1:10:10]");
    auto table = vlm::CreatePointTable();
    ASSERT_EQ(table->Load(dir.wpath("a.vpl")), vlm::vlmSuccess);
    // The point table refuses the same out-of-range indices and keeps its point.
    for (int32_t idx : {-1, 1, INT32_MIN, INT32_MAX}) EXPECT_THROW(table->get_Point(idx), std::out_of_range);
    EXPECT_EQ(table->get_Point(0), (vlm::PointRecord{1, 10, 10}));
}
