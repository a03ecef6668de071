// The ASCII and raw grid drivers: identity, validation, pickers, reading and writing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include <boost/numeric/conversion/cast.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "raster_io/iodrv_ascii.h"
#include "raster_io/iodrv_raw.h"
#include "support/test_support.h"
#include "test_drivers_double.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_flt32mem.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/textconv.h"

using namespace vlm_io;
using vlmtest::LogCapture;
using vlmtest::TempDir;

namespace {

// Builds the record through the driver itself, so its driver ID, caption, library and extension
// come from that driver, as the identity test checks. Only the source path, size and cell size are
// set here. The cell size defaults to 30.0; callers pass 0, negative, infinite or NaN values to
// reach the validation messages.
spLayerInfoINT32 Record(IIODrv& drv, const std::wstring& path, int32_t rows, int32_t cols, double cell = 30.0) {
    auto info = drv.NewLayerInfoINT32();
    info->set_NameExternal(path);
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_CellSize(cell);
    return info;
}

// An integer layer holding the given class values, row after row.
spLayerINT32 MakeLayer(IIODrv& drv, const std::wstring& path, const std::vector<std::vector<int32_t>>& rows) {
    // The column count is read from rows[0], so rows must not be empty, and every row must be at
    // least as long as the first, since PutRow reads that many values from each row's data.
    auto info = Record(drv, path, static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
    auto layer = vlm::create_Layer_INT32MEM(info);
    // Rows are placed from get_RowBgn rather than 0, because the layer's own first row index is
    // the one it reports.
    for (size_t r = 0; r < rows.size(); ++r) layer->PutRow(layer->get_RowBgn() + static_cast<int32_t>(r), rows[r].data());
    return layer;
}

// Copies a layer into nested vectors so that two layers can be compared with EXPECT_EQ. The row
// width is ColEnd minus ColBgn, so the end index is exclusive; a layer with rows 2 and columns 3
// gives two vectors of three.
std::vector<std::vector<int32_t>> Cells(const spLayerINT32& layer) {
    std::vector<std::vector<int32_t>> out;
    for (int32_t r = layer->get_RowBgn(); r < layer->get_RowEnd(); ++r) {
        std::vector<int32_t> row(static_cast<size_t>(layer->get_ColEnd() - layer->get_ColBgn()));
        layer->GetRow(r, row.data());
        out.push_back(row);
    }
    return out;
}

// A float layer whose record comes from create_LayerInfo_FLT32 rather than from a driver, with
// cell size 1.0. Its path is where SaveLayerFLT32 writes when it is given the empty path. Cells
// are set one by one from the layer's first row and column.
spLayerFLT32 MakeFloatLayer(const std::wstring& path, const std::vector<std::vector<float>>& rows) {
    auto info = vlm::create_LayerInfo_FLT32(L"id", L"name", L"built-in");
    info->set_NameExternal(path);
    info->set_RowCount(static_cast<int32_t>(rows.size()));
    info->set_ColCount(static_cast<int32_t>(rows[0].size()));
    info->set_CellSize(1.0);
    auto layer = vlm::create_Layer_FLT32MEM(info);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            layer->set_Cell(layer->get_RowBgn() + static_cast<int32_t>(r), layer->get_ColBgn() + static_cast<int32_t>(c),
                            rows[r][c]);
    return layer;
}

}  // namespace

// Every built-in driver must give the same answers: it reads no size, background, no-data or cell
// size from the file, has no band selection, accepts data-type codes 0 to 2, and loads and saves
// only codes 1 and 2.
TEST(BuiltInDrivers, IdentityFlagsAndDataTypes) {
    CIODrv_ASCII ascii;
    CIODrv_Raw08BIT raw8;
    CIODrv_Raw16BIT raw16;
    CIODrv_Raw32BIT raw32;
    IIODrv* all[] = {&ascii, &raw8, &raw16, &raw32};
    for (IIODrv* d : all) {
        EXPECT_FALSE(d->FileHasColumnCount() || d->FileHasRowCount() || d->FileHasBackground() ||
                     d->FileHasNoData() || d->FileHasCellSize() || d->HasBandSelection());
        EXPECT_TRUE(d->IsDataTypeValid(0) && d->IsDataTypeValid(1) && d->IsDataTypeValid(2));
        EXPECT_FALSE(d->IsDataTypeValid(-1) || d->IsDataTypeValid(3));
        // Code 0 counts as valid but can be neither loaded nor saved.
        EXPECT_FALSE(d->CanLoadDataType(0) || d->CanSaveDataType(0));
        EXPECT_TRUE(d->CanLoadDataType(1) && d->CanLoadDataType(2) && d->CanSaveDataType(1) && d->CanSaveDataType(2));
        auto info = d->NewLayerInfoINT32();
        EXPECT_EQ(info->get_DriverID(), d->get_ID());
        EXPECT_EQ(info->get_DriverName(), d->get_Caption());
        EXPECT_EQ(info->get_DriverLib(), L"built-in");
        EXPECT_EQ(info->get_FileExtension(), d->get_Extension());
    }
    // Identity strings are compared literally, so changing any of them breaks this test.
    EXPECT_EQ(ascii.get_ID(), L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2");
    EXPECT_EQ(ascii.get_IDF(), L"IDF_ASCII");
    EXPECT_EQ(ascii.get_Extension(), L".asc");
    EXPECT_EQ(raw16.get_Caption(), L"Raw 16-bit integer grid");
    EXPECT_EQ(raw32.get_Description(), L"Loads and saves datasets as raw 32-bit files (binary)");

    // The 8-bit driver's integer default differs; its float default does not.
    EXPECT_EQ(raw8.NewLayerInfoINT32()->get_NoDataValue(), 127);
    EXPECT_EQ(raw8.NewLayerInfoINT32()->get_BackgroundValue(), 99);
    EXPECT_EQ(raw8.NewLayerInfoFLT32()->get_NoDataValue(), 9999.0f);
    EXPECT_EQ(raw8.NewLayerInfoFLT32()->get_BackgroundValue(), 999.0f);
    // The 16-bit driver keeps the integer no-data value 9999, against which the 8-bit driver's 127
    // stands out.
    EXPECT_EQ(raw16.NewLayerInfoINT32()->get_NoDataValue(), 9999);
}

// WidenString turns a narrow string into a wide one character for character; the empty string
// stays empty.
TEST(BuiltInDrivers, WidenString) {
    EXPECT_EQ(WidenString("abc"), L"abc");
    EXPECT_EQ(WidenString(""), L"");
}

// MakeLayerInfoFLT32FromShared copies the driver identity, size and cell size, and turns the
// integer no-data and background values into floats: -77 becomes -77.0f and 55 becomes 55.0f.
TEST(BuiltInDrivers, FloatRecordCopiesTheIntegerRecord) {
    CIODrv_Raw16BIT drv;
    auto info = Record(drv, L"/some/file.raw", 40, 50, 12.5);
    info->set_NoDataValue(-77);
    info->set_BackgroundValue(55);
    // The path need not exist, because making the float record does not validate it.
    auto f = drv.MakeLayerInfoFLT32FromShared(info);
    EXPECT_EQ(f->get_DriverID(), drv.get_ID());
    EXPECT_EQ(f->get_DriverName(), drv.get_Caption());
    EXPECT_EQ(f->get_FileExtension(), L".raw");
    EXPECT_EQ(f->get_RowCount(), 40);
    EXPECT_EQ(f->get_ColCount(), 50);
    EXPECT_DOUBLE_EQ(f->get_CellSize(), 12.5);
    EXPECT_EQ(f->get_NoDataValue(), -77.0f);
    EXPECT_EQ(f->get_BackgroundValue(), 55.0f);
}

// A fresh record has rows, columns and cell size -1 and an empty path, so a load with no session
// fails on all four checks. Each check logs one message, and the messages appear in the order
// listed below.
TEST(BuiltInDrivers, ValidationMessagesReachTheLogInReverseOrder) {
    LogCapture log;
    CIODrv_ASCII drv;
    auto info = drv.NewLayerInfoINT32();
    EXPECT_FALSE(drv.LoadLayerINT32(info, nullptr));
    const std::vector<std::wstring> expected = {L"Invalid cell size: -1.000", L"Invalid number of columns: -1",
                                                L"Invalid number of rows: -1", L"File does not exist: "};
    EXPECT_EQ(log.Texts(), expected);
    // The first member of each entry is its level; every validation refusal is logged at level 2.
    for (const auto& e : log.log().entries) EXPECT_EQ(e.first, 2u);

    // An existing folder passes the file check; valid sizes give no message.
    TempDir dir;
    // An existing folder counts as existing here, although LoadLayerINT32 later refuses a folder
    // with its own message. ValidateLayerInfo is static and returns no messages when nothing is
    // wrong.
    auto ok = Record(drv, vlm::FromPath(dir.path()), 100, 100, 30.0);
    EXPECT_TRUE(CIODrv_BuiltIn::ValidateLayerInfo(ok).empty());
    // Rows 100 pass and columns 0 fail, so exactly two messages come back, columns first and then
    // the missing file, which is the same order as in the log above.
    auto missing = Record(drv, dir.wpath("missing.asc"), 100, 0, 30.0);
    auto msgs = CIODrv_BuiltIn::ValidateLayerInfo(missing);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].text, L"Invalid number of columns: 0");
    EXPECT_EQ(msgs[1].text, L"File does not exist: " + dir.wpath("missing.asc"));
}

// A named pipe or a device is refused before it is opened (a pipe would wait
// for a writer, a device never ends); a cell size that is no finite number too.
TEST(BuiltInDrivers, SpecialFilesAndEndlessCellSizesAreRefused) {
    // mkfifo is POSIX, and the test stops here if the pipe cannot be made.
    TempDir dir;
    const std::filesystem::path fifo = dir.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // g.asc exists and holds a valid 2 by 2 grid, so the two cell-size cases can fail only on the
    // cell size.
    vlmtest::WriteFileBytes(dir.path() / "g.asc", "1 2 3 4");
    CIODrv_ASCII ascii;
    CIODrv_Raw08BIT raw8;
    struct Case {
        IIODrv* drv;
        std::wstring path;
        double cell;
        std::wstring message;
    };
    // Both drivers meet the same pipe and device. A non-finite cell size is printed as inf or nan,
    // where the -1 above was printed as -1.000.
    const Case cases[] = {
        {&ascii, vlm::FromPath(fifo), 30.0,
         L"The file \"" + vlm::FromPath(fifo) + L"\" was not read: it is a named pipe, not a regular file."},
        {&raw8, vlm::FromPath(fifo), 30.0,
         L"The file \"" + vlm::FromPath(fifo) + L"\" was not read: it is a named pipe, not a regular file."},
        {&ascii, L"/dev/zero", 30.0, L"The file \"/dev/zero\" was not read: it is a device, not a regular file."},
        {&raw8, L"/dev/zero", 30.0, L"The file \"/dev/zero\" was not read: it is a device, not a regular file."},
        {&ascii, dir.wpath("g.asc"), HUGE_VAL, L"Invalid cell size: inf"},
        {&raw8, dir.wpath("g.asc"), std::nan(""), L"Invalid cell size: nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.path + L" " + c.message));
        LogCapture log;
        // The size is valid, so exactly one message is expected: the special-file refusal is the
        // only complaint logged.
        EXPECT_FALSE(c.drv->LoadLayerINT32(Record(*c.drv, c.path, 2, 2, c.cell), nullptr));
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{c.message});
    }
}

// FakeUI records each file request and message box and answers with ui->answer. Its default empty
// answer stands for a cancelled pick.
TEST(BuiltInDrivers, Pickers) {
    TempDir dir;
    vlmtest::WriteFileBytes(dir / "a.asc", "1\n");
    auto ui = std::make_shared<vlmtest::FakeUI>();
    CIODrv_ASCII ascii;
    CIODrv_Raw08BIT raw8;

    // Cancelled: the record keeps its previous source file.
    auto info = ascii.NewLayerInfoINT32();
    info->set_NameExternal(L"previous.asc");
    // PickInputFile returns the record it was given, whether or not a file was chosen.
    EXPECT_EQ(ascii.PickInputFile(ui, info), info);
    EXPECT_EQ(info->get_NameExternal(), L"previous.asc");
    ASSERT_EQ(ui->requests.size(), 1u);
    EXPECT_EQ(ui->requests[0].message, L"Pick an ASCII file");
    EXPECT_EQ(ui->requests[0].folder, L"");
    EXPECT_EQ(ui->requests[0].wildcard, L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*");
    EXPECT_EQ(ui->requests[0].cancel_text, L"ASCII file selection cancelled.");
    // The style value is passed through as is and checked as a number.
    EXPECT_EQ(ui->requests[0].style, 17);

    // Chosen, but rows still -1: message box, then the messages; the record takes the file.
    {
        LogCapture log;
        ui->answer = dir.wpath("a.asc");
        // The chosen file exists, but rows, columns and cell size are still -1. That gives three
        // validation messages and no file message, and the ASCII driver also shows one message
        // box.
        ascii.PickInputFile(ui, info);
        EXPECT_EQ(info->get_NameExternal(), dir.wpath("a.asc"));
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].text, L"Layer attributes are not valid, see log window for more info. ");
        EXPECT_EQ(ui->boxes[0].caption, L"ERROR");
        EXPECT_EQ(log.Texts().size(), 3u);
    }
    // The raw drivers log without a message box.
    {
        LogCapture log;
        auto rinfo = raw8.NewLayerInfoINT32();
        // The answer is still a.asc, so this fresh record takes that file too. The box count
        // staying at 1 shows that the raw driver adds no box.
        raw8.PickInputFile(ui, rinfo);
        EXPECT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(log.Texts().size(), 3u);
        EXPECT_EQ(ui->requests.back().message, L"Pick a Raw 8-bit file");
        EXPECT_EQ(ui->requests.back().cancel_text, L"Raw 8-bit file selection cancelled.");
        // PickOutputFile returns the UI's answer as the output path.
        EXPECT_EQ(raw8.PickOutputFile(ui), dir.wpath("a.asc"));
    }
}

// The ASCII writer puts a space after each value, including the last, and a newline after each
// row.
TEST(AsciiDriver, WritesExactBytes) {
    TempDir dir;
    CIODrv_ASCII drv;
    auto layer = MakeLayer(drv, dir.wpath("src.asc"), {{1, 2, 3}, {-4, 5, 60}});
    ASSERT_TRUE(drv.SaveLayerINT32(layer, dir.wpath("out.asc"), 0));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "out.asc"), "1 2 3 \n-4 5 60 \n");

    // The empty path stands for the record's source file.
    ASSERT_TRUE(drv.SaveLayerINT32ToInfoPath(layer, 1));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "src.asc"), "1 2 3 \n-4 5 60 \n");

    // Data-type code 2 writes class values as single-precision text.
    auto big = MakeLayer(drv, dir.wpath("big.asc"), {{1234567, 7}});
    ASSERT_TRUE(drv.SaveLayerINT32(big, L"", 2));
    // 1234567 keeps six significant digits, giving 1.23457e+06, while 7 stays plain.
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "big.asc"), "1.23457e+06 7 \n");

    auto fl = MakeFloatLayer(dir.wpath("f.asc"), {{0.5f, 12.345678f}, {1e-07f, -3.0f}});
    ASSERT_TRUE(drv.SaveLayerFLT32(fl, L"", 2));
    // The same six-digit form turns 12.345678 into 12.3457, keeps 1e-07 in exponent form, and
    // writes -3.0 as -3.
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "f.asc"), "0.5 12.3457 \n1e-07 -3 \n");

    // Written and read back: the same class values.
    auto back = drv.LoadLayerINT32(Record(drv, dir.wpath("out.asc"), 2, 3), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Cells(back), Cells(layer));
}

// Values may be split by any whitespace, line breaks carry no meaning, and a leading + is
// accepted. Reading stops at the first token that is not a 32-bit integer. So "word 7" after six
// good values still loads, while a seventh good value is refused. A bad token that starts with
// digits adds its leading integer to the count: "3.7" and "12abc" give 3 found and "1e300" gives
// 1, but 2147483648 adds nothing and gives 2.
TEST(AsciiDriver, ReaderOutcomes) {
    struct Case {
        const char* content;
        int32_t rows, cols;
        const char* error;  // null: loads as 1..6 in two rows of three
        const char* held;   // what the refusal says the file holds, after its name
    };
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", 2, 3, nullptr, nullptr},
        {"1 2 3 4 5 6", 2, 3, nullptr, nullptr},
        {"1\n2\n3\n4\n5\n6\n", 2, 3, nullptr, nullptr},
        {"1 2 3\r\n4 5 6\r\n", 2, 3, nullptr, nullptr},
        {"\t+1 2 3   4\r\n5 6 word 7", 2, 3, nullptr, nullptr},
        {"1 2 3 4 5", 2, 3, "Size mismatch, expecting 6 elements, found 5.", "fewer cells than the layer's 2 rows of 3 columns: give the layer the rows and columns of the grid in the file."},
        {"1 2 3 4 5 6 7", 2, 3, "Size mismatch, expecting 6 elements, found 7.", "more cells than the layer's 2 rows of 3 columns: give the layer the rows and columns of the grid in the file."},
        {"1 2 3.7 4 5 6", 2, 3, "Size mismatch, expecting 6 elements, found 3.", "fewer cells than the layer's 2 rows of 3 columns: its reading stopped at \"3.7\", which is no whole number within 32 bits, and the grid's cells must be whole class values."},
        {"1 2 12abc 4 5 6", 2, 3, "Size mismatch, expecting 6 elements, found 3.", "fewer cells than the layer's 2 rows of 3 columns: its reading stopped at \"12abc\", which is no whole number within 32 bits, and the grid's cells must be whole class values."},
        {"1 2 2147483648 4 5 6", 2, 3, "Size mismatch, expecting 6 elements, found 2.", "fewer cells than the layer's 2 rows of 3 columns: its reading stopped at \"2147483648\", which is no whole number within 32 bits, and the grid's cells must be whole class values."},
        {"1e300 1e300 1e300 1e300 1e300 1e300", 2, 3, "Size mismatch, expecting 6 elements, found 1.", "fewer cells than the layer's 2 rows of 3 columns: its reading stopped at \"1e300\", which is no whole number within 32 bits, and the grid's cells must be whole class values."},
        {"", 1, 1, "Size mismatch, expecting 1 elements, found 0.", "fewer cells than the layer's 1 rows of 1 columns: give the layer the rows and columns of the grid in the file."},
        // 65536 x 65536 wraps to 0 in 32 bits: the 64-bit count refuses it.
        {"", 65536, 65536, "Size mismatch, expecting 4294967296 elements, found 0.", "fewer cells than the layer's 65536 rows of 65536 columns: give the layer the rows and columns of the grid in the file."},
    };
    TempDir dir;
    CIODrv_ASCII drv;
    // SessionDouble counts the layers made through it. A refused load leaves the count unchanged,
    // because the content is checked before any layer is made.
    auto session = std::make_shared<vlmtest::SessionDouble>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        LogCapture log;
        vlmtest::WriteFileBytes(dir / "in.asc", c.content);
        const int made_before = session->layers_made;
        const auto record = Record(drv, dir.wpath("in.asc"), c.rows, c.cols);
        auto layer = drv.LoadLayerINT32(record, session);
        if (c.error) {
            // Named, by the load and by the consistency check before the run.
            const std::wstring refusal =
                vlm::FromUtf8(c.error) + L" The file " + dir.wpath("in.asc") + L" holds " + vlm::FromUtf8(c.held);
            EXPECT_FALSE(layer);
            EXPECT_EQ(log.Texts(), std::vector<std::wstring>{refusal});
            EXPECT_EQ(session->layers_made, made_before);
            // ContentRefusal checks only the file against the record. It returns the same text
            // that a refused load logs, or the empty string when the file would load.
            EXPECT_EQ(drv.ContentRefusal(*record), refusal);
        } else {
            ASSERT_TRUE(layer);
            EXPECT_EQ(session->layers_made, made_before + 1);  // made through the session
            EXPECT_EQ(Cells(layer), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}}));
            EXPECT_TRUE(log.Texts().empty());
            EXPECT_EQ(drv.ContentRefusal(*record), L"");
        }
    }
    // No layer from the session.
    LogCapture log;
    // With refuse_layers set, the session gives no layer and the load fails with the memory
    // message. Contains is used because other messages may also be logged.
    session->refuse_layers = true;
    vlmtest::WriteFileBytes(dir / "in.asc", "1");
    EXPECT_FALSE(drv.LoadLayerINT32(Record(drv, dir.wpath("in.asc"), 1, 1), session));
    EXPECT_TRUE(log.Contains(L"Cannot allocate memory for the input dataset."));
}

// Each raw writer narrows every cell to its width and writes the low byte first. In the 8-bit
// file, -1 is written as 0xFF and -128 as 0x80.
TEST(RawDrivers, WriteExactBytes) {
    TempDir dir;
    CIODrv_Raw08BIT raw8;
    CIODrv_Raw16BIT raw16;
    CIODrv_Raw32BIT raw32;
    // The layer's record comes from the 32-bit driver; the saving driver need not match the
    // record's driver.
    auto layer = MakeLayer(raw32, dir.wpath("src.raw"), {{10, -1, 127}, {-128, 0, 5}});
    ASSERT_TRUE(raw8.SaveLayerINT32(layer, dir.wpath("o8.raw"), 0));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "o8.raw"), std::string("\x0A\xFF\x7F\x80\x00\x05", 6));

    auto wide = MakeLayer(raw32, dir.wpath("src.raw"), {{4660, -1}, {32767, -32768}});
    ASSERT_TRUE(raw16.SaveLayerINT32(wide, dir.wpath("o16.raw"), 0));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "o16.raw"), std::string("\x34\x12\xFF\xFF\xFF\x7F\x00\x80", 8));

    auto wider = MakeLayer(raw32, dir.wpath("src.raw"), {{305419896, -2}});
    ASSERT_TRUE(raw32.SaveLayerINT32(wider, dir.wpath("o32.raw"), 0));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "o32.raw"), std::string("\x78\x56\x34\x12\xFE\xFF\xFF\xFF", 8));

    // Float layers: 4 bytes per cell, whichever raw driver.
    auto fl = MakeFloatLayer(dir.wpath("f.raw"), {{1.0f, -2.0f, 0.5f}, {0.0f, 3.0f, 4.0f}});
    // Float cells take 4 bytes each even through the 8-bit driver, so 2 rows of 3 make 24 bytes.
    ASSERT_TRUE(raw8.SaveLayerFLT32(fl, L"", 0));
    const std::string bytes = vlmtest::ReadFileBytes(dir / "f.raw");
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x00\x80\x3F\x00\x00\x00\xC0", 8));

    // Round trip through each width (127 is the 8-bit record's no-data value).
    layer = MakeLayer(raw32, dir.wpath("src.raw"), {{10, -1, 100}, {-128, 0, 5}});
    for (CIODrv_Raw* d : std::initializer_list<CIODrv_Raw*>{&raw8, &raw16, &raw32}) {
        ASSERT_TRUE(d->SaveLayerINT32(layer, dir.wpath("rt.raw"), 1));
        // Each width reads back the file it wrote, using a record of that driver with its own
        // defaults.
        auto back = d->LoadLayerINT32(Record(*d, dir.wpath("rt.raw"), 2, 3), nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(Cells(back), Cells(layer));
    }
}

// The narrow writers convert with boost::numeric_cast, so an out-of-range class throws
// bad_numeric_cast rather than making the save return false.
TEST(RawDrivers, OutOfRangeClassesRefusedByNarrowWriters) {
    TempDir dir;
    CIODrv_Raw08BIT raw8;
    CIODrv_Raw16BIT raw16;
    auto layer = MakeLayer(raw16, dir.wpath("src.raw"), {{1, 200}});
    try {
        // 200 exceeds the 8-bit range, so the cast throws with the positive-overflow text. If no
        // exception is thrown, ADD_FAILURE marks the test failed.
        raw8.SaveLayerINT32(layer, dir.wpath("o.raw"), 0);
        ADD_FAILURE() << "no overflow error";
    } catch (const boost::numeric::bad_numeric_cast& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: positive overflow");
    }
    // 200 fits in 16 bits, so two cells give 4 bytes.
    EXPECT_TRUE(raw16.SaveLayerINT32(layer, dir.wpath("o.raw"), 0));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "o.raw"), std::string("\x01\x00\xC8\x00", 4));

    auto low = MakeLayer(raw16, dir.wpath("src.raw"), {{-40000}});
    try {
        // -40000 is below the 16-bit range, so this save throws with the negative-overflow text.
        raw16.SaveLayerINT32(low, dir.wpath("o.raw"), 0);
        ADD_FAILURE() << "no overflow error";
    } catch (const boost::numeric::bad_numeric_cast& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: negative overflow");
    }
}

// The element count is the file size divided by the cell width, with any remainder dropped. For 2
// bytes: 12 bytes is exactly 6 and 11 is 5, which is refused. 13 is 6 plus a stray byte, and 14 is
// 7; both load with a note that extra elements were discarded. 1 byte counts as 0.
TEST(RawDrivers, ReaderOutcomes) {
    struct Case {
        size_t bytes;
        const wchar_t* message;
        bool loads;
    };
    const Case cases[] = {
        {12, nullptr, true},
        {11, L"Size mismatch, expecting 6 elements, found only 5.", false},
        {13, L"Size mismatch, expecting 6 elements, found 6 [discarding extra elements].", true},
        {14, L"Size mismatch, expecting 6 elements, found 7 [discarding extra elements].", true},
        {0, L"Size mismatch, expecting 6 elements, found only 0.", false},
        {1, L"Size mismatch, expecting 6 elements, found only 0.", false},
    };
    TempDir dir;
    CIODrv_Raw16BIT drv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LogCapture log;
        // The first 12 bytes hold the six cells checked below; the last two are extra.
        std::string content("\x34\x12\xFF\xFF\x00\x80\x01\x00\x02\x00\x03\x00\x09\x09", 14);
        vlmtest::WriteFileBytes(dir / "in.raw", content.substr(0, c.bytes));
        const auto record = Record(drv, dir.wpath("in.raw"), 2, 3);
        auto layer = drv.LoadLayerINT32(record, nullptr);
        EXPECT_EQ(static_cast<bool>(layer), c.loads);
        // A short file is refused naming itself, by the load and by the check before the run.
        const std::wstring refusal =
            c.loads ? std::wstring()
                    : std::wstring(c.message) + L" The file " + dir.wpath("in.raw") +
                          L" holds fewer cells than the layer's 2 rows of 3 columns: give the layer the rows and "
                          L"columns of the grid in the file.";
        // ContentRefusal stays empty for every file that loads, including the ones where extra
        // elements are discarded.
        EXPECT_EQ(drv.ContentRefusal(*record), refusal);
        if (c.message) {
            ASSERT_EQ(log.log().entries.size(), 1u);
            // A file that loads logs the bare message at level 3. A refusal is logged at level 2,
            // with the file name and the advice added.
            EXPECT_EQ(log.log().entries[0].second, c.loads ? std::wstring(c.message) : refusal);
            EXPECT_EQ(log.log().entries[0].first, c.loads ? 3u : 2u);
        } else {
            EXPECT_TRUE(log.Texts().empty());
        }
        if (layer) {
            EXPECT_EQ(Cells(layer), (std::vector<std::vector<int32_t>>{{4660, -1, -32768}, {1, 2, 3}}));
        }
    }

    CIODrv_Raw32BIT raw32;
    vlmtest::WriteFileBytes(dir / "in32.raw", std::string("\x00\x00\x00\x80\xFF\xFF\xFF\x7F", 8));
    auto l32 = raw32.LoadLayerINT32(Record(raw32, dir.wpath("in32.raw"), 1, 2), nullptr);
    ASSERT_TRUE(l32);
    // Cells are read through the interface reference after set_Raw(true), and here the first row
    // and column are 1.
    vlm::ILayer_INT32& layer32 = *l32;
    layer32.set_Raw(true);
    // Sign kept: -2147483648 and 2147483647 are distinct classes of the census.
    EXPECT_LT(layer32.get_Cell(1, 1), 0);
    EXPECT_GT(layer32.get_Cell(1, 2), 0);

    CIODrv_Raw08BIT raw8;
    // 8-bit bytes are read as signed values, so 0xFF gives -1 and 0x80 gives -128.
    vlmtest::WriteFileBytes(dir / "in8.raw", std::string("\xFF\x80", 2));
    auto l8 = raw8.LoadLayerINT32(Record(raw8, dir.wpath("in8.raw"), 1, 2), nullptr);
    ASSERT_TRUE(l8);
    EXPECT_EQ(Cells(l8), (std::vector<std::vector<int32_t>>{{-1, -128}}));
}

TEST(RawDrivers, SizesBeyond32BitsAreRefusedBeforeReading) {
    // 65537 x 65537 = 4295098369 elements, which wraps to 131073 in 32 bits:
    // a file of exactly 131073 bytes must not pass.
    TempDir dir;
    LogCapture log;
    CIODrv_Raw08BIT drv;
    vlmtest::WriteFileBytes(dir / "in.raw", std::string(131073, '\x01'));
    // The expected count is printed as the full 64-bit product, and the file is refused from its
    // size before its contents are read.
    EXPECT_FALSE(drv.LoadLayerINT32(Record(drv, dir.wpath("in.raw"), 65537, 65537), nullptr));
    EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Size mismatch, expecting 4295098369 elements, found only 131073. "
                                                     L"The file " + dir.wpath("in.raw") +
                                                     L" holds fewer cells than the layer's 65537 rows of 65537 "
                                                     L"columns: give the layer the rows and columns of the grid in "
                                                     L"the file."});
}

// One target cannot be opened and the other opens but fails on every write. The ASCII driver logs
// both as "Cannot create file"; for the 32-bit driver, only the failed return values are checked.
TEST(BuiltInDrivers, UnwritableDestinationsReportFailure) {
    TempDir dir;
    vlmtest::WriteFileBytes(dir / "plain", "x");
    CIODrv_ASCII ascii;
    CIODrv_Raw32BIT raw32;
    auto layer = MakeLayer(ascii, dir.wpath("src.asc"), {{1, 2}, {3, 4}});
    auto fl = MakeFloatLayer(dir.wpath("f"), {{1.0f}});
    const std::wstring cannot_open = dir.wpath("plain") + L"/out.asc";  // below a regular file
    const std::wstring disk_full = L"/dev/full";                        // opens, every write fails

    for (const std::wstring& target : {cannot_open, disk_full}) {
        SCOPED_TRACE(vlm::ToUtf8(target));
        LogCapture log;
        EXPECT_FALSE(ascii.SaveLayerINT32(layer, target, 0));
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Cannot create file: " + target});
        // The capture is emptied between the two ASCII saves, so each save must log exactly one
        // message.
        log.Clear();
        EXPECT_FALSE(ascii.SaveLayerFLT32(fl, target, 0));
        EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Cannot create file: " + target});
        EXPECT_FALSE(raw32.SaveLayerINT32(layer, target, 0));
        EXPECT_FALSE(raw32.SaveLayerFLT32(fl, target, 0));
    }

    // A source that exists but is a folder: said once, with the reason.
    LogCapture log;
    // A folder passes ValidateLayerInfo, as shown above, but each driver refuses to load it and
    // logs the reason once, giving two identical messages.
    auto folder = Record(ascii, vlm::FromPath(dir.path()), 1, 1);
    EXPECT_FALSE(ascii.LoadLayerINT32(folder, nullptr));
    EXPECT_FALSE(raw32.LoadLayerINT32(folder, nullptr));
    const std::wstring expected = L"The file \"" + vlm::FromPath(dir.path()) + L"\" was not read: it is a folder, not a file.";
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{expected, expected}));
}
