// Result values, the standard result set, the result files and the result
// store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

#include <boost/numeric/conversion/cast.hpp>

#include "support/test_support.h"
#include "vlm_core/adjmatrix.h"
#include "vlm_core/metrics.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/result.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/textconv.h"

using namespace vlm;
namespace fs = std::filesystem;
using vlmtest::ReadFileBytes;
using vlmtest::TempDir;
using vlmtest::WriteFileBytes;

namespace {

// The adjacency table of a dataset, as the whole-landscape engine hands it over.
class TestAdjacency : public IAdjMatrix {
public:
    // Returns the given run number as its ID and the given text unchanged; the .adj file checks
    // below expect that text as it stands.
    TestAdjacency(int32_t run, std::wstring text) : m_Run(run), m_Text(std::move(text)) {}
    int32_t get_ID() const override { return m_Run; }
    std::wstring get_Text() const override { return m_Text; }

private:
    int32_t m_Run;
    std::wstring m_Text;
};

// Answers names from a list and counts how often it was asked.
class CountingDecoder : public StringDecoder {
public:
    // The counter is mutable because DecodeIndex is const; tests read it to see whether a result
    // decoded again or kept its earlier text. Index 1 gives "forest", every other index an empty
    // name.
    std::wstring DecodeIndex(int32_t index) const override {
        ++calls;
        return index == 1 ? L"forest" : L"";
    }
    mutable int calls = 0;
};

// The acronyms of the header lines come from the process-wide map, which is
// filled when a catalogue is built.
class ResultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { create_Metrics(); }
};

// A set of one layer "demo" with two patches of class "forest" (class key 3)
// and one of class "water" (class key 4), their class rows and the landscape row.
IResultsetSTDPtr MakeDemoSet(int32_t run, const std::wstring& layer = L"demo") {
    IResultsetSTDPtr set = CreateResultsetSTD(run, layer);
    // In a fresh set names are numbered from 0 in registration order, so lid is 0, forest 1 and
    // water 2; an equal name registered again is never merged with the earlier one.
    const int32_t lid = set->RegisterName(layer);
    const int32_t forest = set->RegisterName(L"forest");
    const int32_t water = set->RegisterName(L"water");
    // Rows are keyed by (class key, patch ID); the areas show the 12-wide, four-decimal format,
    // e.g. 0.09 prints as "      0.0900".
    const struct { int32_t cls, patch, type; double area; } patches[] = {
        {3, 7, forest, 0.09}, {3, 9, forest, 1.5}, {4, 8, water, 12.25}};
    for (const auto& p : patches) {
        set->SetInt(p.cls, p.patch, mid::pLID, lid);
        set->SetInt2(p.cls, p.patch, mid::pPID, p.patch);
        set->SetInt(p.cls, p.patch, mid::pTYPE, p.type);
        set->SetDouble(p.cls, p.patch, mid::pAREA, p.area);
    }
    // Row key -1 marks a class row, which places these rows at level 3; the landscape row below
    // uses -1 for both keys, level 4.
    for (int32_t cls : {3, 4}) {
        set->SetInt(cls, -1, mid::cLID, lid);
        set->SetInt(cls, -1, mid::cTYPE, cls == 3 ? forest : water);
        set->SetDouble(cls, -1, mid::cPLAND, cls == 3 ? 11.0 : 89.0);
    }
    set->SetInt(-1, -1, mid::lLID, lid);
    // The metric after lLID is left not available, so the landscape file shows N/A under its
    // acronym.
    set->SetNotAvailable(-1, -1, mid::lLID + 1);
    return set;
}

// Converts to UTF-8 so expected text can be compared with the bytes read back from a file.
std::string Text(const std::wstring& w) { return ToUtf8(w); }

}  // namespace

// ---------------------------------------------------------------- values

TEST(ResultValue, PrintsEachKindWithDefaultAndGivenWidths) {
    // Default width -1 pads numbers to 12 characters with four decimals but never cuts a longer
    // one, as 12345678.5000 shows; whole kinds drop the fraction toward zero, so 7.9 and -7.9 give
    // 7 and -7; names and N/A are padded only when a width is given; kind 9 is no known kind and
    // prints "Type error".
    CountingDecoder decoder;
    const struct { int32_t kind; double value; int32_t index; int32_t width; const wchar_t* text; } cases[] = {
        {rkReal, 0.09, 0, -1, L"      0.0900"},
        {rkReal, 12345678.5, 0, -1, L"12345678.5000"},
        {rkReal, -0.00005, 0, -1, L"     -0.0001"},
        {rkWhole, 7, 0, -1, L"           7"},
        {rkWhole, -5, 0, -1, L"          -5"},
        {rkWhole, 7.9, 0, -1, L"           7"},
        {rkWhole, -7.9, 0, -1, L"          -7"},
        {rkName, 0, 1, -1, L"forest"},
        {rkName, 0, 2, -1, L""},
        {rkNotAvailable, 0, 0, -1, L"N/A"},
        {rkReal, 2.5, 0, 8, L"  2.5000"},
        {rkWhole, 42, 0, 5, L"   42"},
        {rkName, 0, 1, 8, L"  forest"},
        {rkNotAvailable, 0, 0, 8, L"     N/A"},
        {9, 1.0, 0, -1, L"Type error"},
    };
    for (const auto& c : cases) {
        IResultPtr r = CreateResult(5, c.kind, c.value, c.index);
        EXPECT_EQ(r->Format(decoder, c.width), c.text) << c.kind << " " << c.value << " " << c.width;
        EXPECT_EQ(r->GetRunNumber(), 5);
        EXPECT_EQ(r->GetType(), c.kind);
    }
}

// The conversion errors surface from Format, not from CreateResult. -2147483648.5 still fits
// because dropping the fraction toward zero gives -2147483648, while 2147483648 and -2147483649
// fall outside int32_t.
TEST(ResultValue, WholeNumbersOutside32BitsRaiseTheConversionErrors) {
    StringDecoder decoder;
    EXPECT_THROW(CreateResult(1, rkWhole, 2147483648.0)->Format(decoder, -1), boost::numeric::positive_overflow);
    EXPECT_THROW(CreateResult(1, rkWhole, -2147483649.0)->Format(decoder, -1), boost::numeric::negative_overflow);
    EXPECT_EQ(CreateResult(1, rkWhole, 2147483647.0)->Format(decoder, -1), L"  2147483647");
    EXPECT_EQ(CreateResult(1, rkWhole, -2147483648.5)->Format(decoder, -1), L" -2147483648");
}

// The first Format decodes and keeps its text; default width and a width equal to the kept length
// (6) reuse it, so the decoder is called once. A width of 9 decodes again and replaces what was
// kept.
TEST(ResultValue, KeepsItsTextForDefaultWidthAndForItsOwnLength) {
    CountingDecoder decoder;
    IResultPtr r = CreateResult(1, rkName, 0.0, 1);
    EXPECT_EQ(r->Format(decoder, -1), L"forest");
    EXPECT_EQ(r->Format(decoder, -1), L"forest");
    EXPECT_EQ(r->Format(decoder, 6), L"forest");
    EXPECT_EQ(decoder.calls, 1);
    EXPECT_EQ(r->Format(decoder, 9), L"   forest");
    EXPECT_EQ(decoder.calls, 2);
    // The kept text is now the padded one.
    EXPECT_EQ(r->Format(decoder, -1), L"   forest");
    EXPECT_EQ(StringDecoder().DecodeIndex(3), L"OOPS");
}

// The facet swaps the decimal point and the thousands separator and groups by three; the expected
// text still has '.' and no grouping.
TEST(ResultValue, PrintsADecimalPointUnderAnyGlobalLocale) {
    struct CommaPunct : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The previous global locale is restored before any check, so a failing expectation cannot
    // leave the comma locale in place for later tests.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    StringDecoder decoder;
    const std::wstring real = CreateResult(1, rkReal, 1234.5)->Format(decoder, -1);
    const std::wstring whole = CreateResult(1, rkWhole, 1234567)->Format(decoder, -1);
    std::locale::global(previous);
    EXPECT_EQ(real, L"   1234.5000");
    EXPECT_EQ(whole, L"     1234567");
}

// ---------------------------------------------------------------- result set

TEST_F(ResultsTest, SetStoresRowsAndAnswersItsKeys) {
    IResultsetSTDPtr set = MakeDemoSet(4);
    EXPECT_EQ(set->GetRunNumber(), 4);
    EXPECT_EQ(set->GetName(), L"demo");
    set->SetDouble(0, 2, mid::pAREA, 1.0);  // key 0: stored, but sets no flag
    // Class key 0, stored just above, is not listed: only 3 and 4 are.
    EXPECT_EQ(set->GetClassKeys(), (std::vector<int32_t>{3, 4}));
    // A class's row keys include -1 for its class row, listed before its patch IDs 7 and 9; a
    // class key never used gives no rows.
    EXPECT_EQ(set->GetRowKeys(3), (std::vector<int32_t>{-1, 7, 9}));
    EXPECT_TRUE(set->GetRowKeys(5).empty());
    EXPECT_EQ(set->GetRecord(3, 7), (std::vector<int32_t>{mid::pLID, mid::pPID, mid::pTYPE, mid::pAREA}));
    EXPECT_TRUE(set->GetRecord(3, 8).empty());
    // Levels follow the keys: patch rows are level 2, class rows 3 and the landscape row 4; any
    // other level answers false.
    for (int32_t level : {2, 3, 4}) EXPECT_TRUE(set->HasLevelRows(level)) << level;
    for (int32_t level : {0, 1, 5, -1}) EXPECT_FALSE(set->HasLevelRows(level)) << level;

    // A name-index value prints its name without padding, while pPID, stored with SetInt2, prints
    // as a 12-wide whole number.
    EXPECT_EQ(set->FormatResult(3, 7, mid::pLID), L"demo");
    EXPECT_EQ(set->FormatResult(3, 7, mid::pPID), L"           7");
    EXPECT_EQ(set->FormatResult(3, 7, mid::pAREA), L"      0.0900");
    EXPECT_EQ(set->FormatResult(-1, -1, mid::lLID + 1), L"N/A");

    // A second value under the same triple replaces the first.
    set->SetDouble(3, 7, mid::pAREA, 2.0);
    EXPECT_EQ(set->FormatResult(3, 7, mid::pAREA), L"      2.0000");
    // The replacement keeps the row at four metrics: no duplicate entry is added.
    EXPECT_EQ(set->GetRecord(3, 7).size(), 4u);
}

TEST_F(ResultsTest, SetNamesFlagsAndMissingEntries) {
    IResultsetSTDPtr set = CreateResultsetSTD(1, L"x");
    for (int32_t level : {2, 3, 4}) EXPECT_FALSE(set->HasLevelRows(level));
    // Registering an equal name gives a new index rather than the earlier one.
    EXPECT_EQ(set->RegisterName(L"same"), 0);
    EXPECT_EQ(set->RegisterName(L"same"), 1);

    // Only not-available values: the flags still follow the keys.
    set->SetNotAvailable(2, 5, mid::pAREA);
    EXPECT_TRUE(set->HasLevelRows(2));
    EXPECT_FALSE(set->HasLevelRows(3));
    set->SetNotAvailable(-3, -1, mid::cPLAND);  // both keys below 0: counts as the landscape level
    EXPECT_FALSE(set->HasLevelRows(3));
    EXPECT_TRUE(set->HasLevelRows(4));

    // Never stored: "R_ERR", and the entry belongs to its row from then on.
    EXPECT_EQ(set->FormatResult(2, 5, mid::pPID), L"R_ERR");
    EXPECT_EQ(set->GetRecord(2, 5), (std::vector<int32_t>{mid::pPID, mid::pAREA}));
    // A name index never registered prints empty; a text value prints the first name.
    set->SetInt(2, 5, mid::pTYPE, 17);
    EXPECT_EQ(set->FormatResult(2, 5, mid::pTYPE), L"");
    set->SetText(2, 5, mid::pLID, L"ignored");
    EXPECT_EQ(set->FormatResult(2, 5, mid::pLID), L"same");
}

TEST_F(ResultsTest, ValueThatCannotBePrintedGivesErrAndTheRowGoesOn) {
    TempDir dir;
    // The concrete class is needed for StoreResult and WriteResultRows; the ASSERT stops the test
    // if the set is of another type.
    auto set = std::dynamic_pointer_cast<CResultsetSTD>(CreateResultsetSTD(1, L"x"));
    ASSERT_TRUE(set);
    set->SetInt2(2, 5, mid::pPID, 5);
    // 3.0e9 is above the int32_t range, so printing it as a whole number overflows; FormatResult
    // turns that error into "ERR", where calling Format on the result itself throws.
    set->StoreResult(2, 5, mid::pAREA, CreateResult(1, rkWhole, 3.0e9));
    set->SetNotAvailable(2, 5, mid::pPERIM);
    EXPECT_EQ(set->FormatResult(2, 5, mid::pAREA), L"ERR");

    // closed is never opened and stands for the four other levels, so only the patch row reaches a
    // file; that row has no header line and its cells are joined by " , ".
    std::ofstream closed, patch(dir / "p.txt", std::ios::binary);
    set->WriteResultRows(closed, closed, patch, closed, closed);
    patch.close();
    EXPECT_EQ(ReadFileBytes(dir / "p.txt"), "           5 , ERR , N/A\n");
}

TEST_F(ResultsTest, PatchClassAndLandscapeFilesByteForByte) {
    TempDir dir;
    IResultsetSTDPtr set = MakeDemoSet(1);
    // The adjacency text goes to the .adj file byte for byte.
    set->SetAdjacency(std::make_shared<TestAdjacency>(1, L"demo\nClass ID / ID , 1\n"));
    set->SetDouble(4, 8, mid::pAREA + 1, 3.0);  // a later row with more cells widens nothing

    OutputStreamSet streams;
    streams.m_Adjacency->open(dir / "a", std::ios::binary);
    streams.m_Cell->open(dir / "c0", std::ios::binary);
    streams.m_Patch->open(dir / "p", std::ios::binary);
    streams.m_Class->open(dir / "c", std::ios::binary);
    streams.m_Land->open(dir / "l", std::ios::binary);
    // Names print unpadded and numbers 12 wide; the header takes its names from the first patch
    // row, so the water row's fifth value has no header name.
    EXPECT_TRUE(set->WriteToStreams(streams, true, true));
    ASSERT_TRUE(streams.Close());

    EXPECT_EQ(ReadFileBytes(dir / "p"),
              "LID , PID , TYPE , AREA\n"
              "demo , " "           7" " , forest ,       0.0900\n"
              "demo , " "           9" " , forest ,       1.5000\n"
              "demo , " "           8" " , water ,      12.2500 ,       3.0000\n");
    EXPECT_EQ(ReadFileBytes(dir / "c"),
              "LID , TYPE , PLAND\n"
              "demo , forest ,      11.0000\n"
              "demo , water ,      89.0000\n");
    // The landscape header takes the acronym of lLID + 1 from the process-wide map filled in
    // SetUpTestSuite.
    EXPECT_EQ(ReadFileBytes(dir / "l"), Text(L"LID , " + get_MetricAcronym(mid::lLID + 1) + L"\ndemo , N/A\n"));
    EXPECT_EQ(ReadFileBytes(dir / "a"), "demo\nClass ID / ID , 1\n");
    // The cell stream was opened, so its file exists, but no row of this set goes there.
    EXPECT_EQ(ReadFileBytes(dir / "c0"), "");
}

TEST_F(ResultsTest, EmptySetWritesNothingAndClosedStreamsAreSkipped) {
    TempDir dir;
    OutputStreamSet streams;
    streams.m_Patch->open(dir / "p", std::ios::binary);
    streams.m_Class->open(dir / "c", std::ios::binary);
    // An empty set writes nothing, not even header lines, to the open patch and class files.
    CreateResultsetSTD(1, L"x")->WriteToStreams(streams, true, true);
    // Rows of a level whose stream is closed are dropped; the others are written.
    MakeDemoSet(1)->WriteToStreams(streams, true, false);
    ASSERT_TRUE(streams.Close());
    // Both files start straight with rows: the patch file with "demo , " and the class file holds
    // just its two class rows, with no header line.
    EXPECT_EQ(ReadFileBytes(dir / "p").substr(0, 7), "demo , ");
    const std::string cls = ReadFileBytes(dir / "c");
    EXPECT_EQ(std::count(cls.begin(), cls.end(), '\n'), 2);
}

// ---------------------------------------------------------------- file names

TEST(ResultFiles, StripsResultSuffixes) {
    // Only lowercase result suffixes are removed, and their order matters: .land.cell loses both
    // and .adj.class.patch.cell all four, but .cell.land keeps .cell; .txt and .PATCH stay.
    const struct { const wchar_t* path; const wchar_t* base; } cases[] = {
        {L"/out/run.patch", L"/out/run"},  {L"/out/run.land.cell", L"/out/run"},
        {L"/out/run.cell.land", L"/out/run.cell"}, {L"/out/run.txt", L"/out/run.txt"},
        {L"/out/run.PATCH", L"/out/run.PATCH"},    {L"/out/run", L"/out/run"},
        {L"/out/run.adj.class.patch.cell", L"/out/run"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripResultSuffix(c.path), c.base) << ToUtf8(c.path);
}

TEST(ResultFiles, DerivesFiveNamesFromTheBasePath) {
    // Dots in folder names such as my.results and v1.2 are not taken as extensions.
    TempDir dir;
    fs::create_directories(dir / "my.results" / "v1.2");
    const std::wstring folder = dir.wpath("my.results/v1.2");
    const struct { std::wstring path; std::wstring stem; } cases[] = {
        {folder + L"/run", folder + L"/run"},
        {folder + L"/run.patch", folder + L"/run"},
        {folder + L"/run.txt", folder + L"/run"},
        {folder + L"/my.run.old", folder + L"/my.run"},
        {folder + L"/run.land.cell", folder + L"/run"},
    };
    for (const auto& c : cases) {
        // File names drop the last extension of any kind, so run.txt gives the stem run although
        // m_BasePath, the StripResultSuffix result, keeps run.txt; my.run.old gives my.run.
        OutputFileSet files = make_OutputFiles(c.path);
        ASSERT_FALSE(files.HasErrors()) << ToUtf8(c.path);
        EXPECT_EQ(files.m_BasePath, StripResultSuffix(c.path));
        const wchar_t* suffixes[] = {L".cell", L".patch", L".class", L".land", L".adj"};
        // Levels are indexed in the order cell, patch, class, land, adj, each named and none with
        // a backup yet.
        for (int level = 0; level < rflCount; ++level) {
            EXPECT_TRUE(files.m_Entries[level].m_HasName);
            EXPECT_EQ(files.get_FileName(level), c.stem + suffixes[level]) << ToUtf8(c.path);
            EXPECT_TRUE(files.m_Entries[level].m_BackupName.empty());
        }
    }
}

TEST(ResultFiles, MissingParentFolderIsAnError) {
    TempDir dir;
    // A bare name has an empty parent folder, which the message shows as ''.
    const struct { std::wstring path; std::wstring message; } cases[] = {
        {L"run", L"'' must be an existing folder."},
        {dir.wpath("nowhere/run"), L"'" + dir.wpath("nowhere") + L"' must be an existing folder."},
    };
    for (const auto& c : cases) {
        OutputFileSet files = make_OutputFiles(c.path);
        ASSERT_EQ(files.m_Errors.size(), 1u);
        EXPECT_EQ(files.m_Errors[0], c.message);
        // With the error, no level gets a name, the backup step fails, and opening streams leaves
        // the set not good even with levels requested.
        for (const auto& e : files.m_Entries) EXPECT_FALSE(e.m_HasName);
        EXPECT_FALSE(backup_OutputFiles(files));
        OutputStreamSet streams = OpenOutputStreams(files, false, true, true, true, false);
        EXPECT_FALSE(streams.AllGood());
    }
    // An existing file passes the folder test.
    WriteFileBytes(dir / "plain", "x");
    EXPECT_FALSE(make_OutputFiles(dir.wpath("plain/run")).HasErrors());
}

TEST(ResultFiles, NoneExistsLooksAtAllFiveNames) {
    TempDir dir;
    OutputFileSet files = make_OutputFiles(dir.wpath("run"));
    EXPECT_TRUE(files.NoneExists());
    // The first and the last of the five names are each enough to make NoneExists false.
    for (const char* name : {"run.cell", "run.adj"}) {
        WriteFileBytes(dir / name, "");
        EXPECT_FALSE(files.NoneExists()) << name;
        fs::remove(dir / name);
    }
}

// ---------------------------------------------------------------- backups

TEST(ResultFiles, BackupTakesTheNextFreeNumber) {
    TempDir dir;
    // run.patch_bk1 is taken, so the current patch file moves to _bk2; run.class has no backup yet
    // and gets _bk1; no cell file exists, so no cell backup is made.
    WriteFileBytes(dir / "run.patch", "new");
    WriteFileBytes(dir / "run.patch_bk1", "old");
    WriteFileBytes(dir / "run.class", "class");
    OutputFileSet files = make_OutputFiles(dir.wpath("run.patch"));
    ASSERT_TRUE(backup_OutputFiles(files));
    EXPECT_TRUE(files.m_Errors.empty());
    EXPECT_EQ(ReadFileBytes(dir / "run.patch_bk1"), "old");
    EXPECT_EQ(ReadFileBytes(dir / "run.patch_bk2"), "new");
    EXPECT_EQ(ReadFileBytes(dir / "run.class_bk1"), "class");
    EXPECT_FALSE(fs::exists(dir / "run.patch"));
    EXPECT_FALSE(fs::exists(dir / "run.cell_bk1"));
    EXPECT_EQ(files.m_Entries[rflPatch].m_BackupName, dir.wpath("run.patch_bk2"));
    // Every original was moved aside, so none of the five names exists any more.
    EXPECT_TRUE(files.NoneExists());
}

TEST(ResultFiles, TooManyBackupsRestoresWhatWasMoved) {
    TempDir dir;
    WriteFileBytes(dir / "run.cell", "cell");
    WriteFileBytes(dir / "run.patch", "patch");
    // With _bk1 to _bk1000 all taken the patch file has no free number; the cell file ends back
    // under its own name with no _bk1 left, and no _bk1001 is made.
    for (int n = 1; n <= 1000; ++n) WriteFileBytes(dir / ("run.patch_bk" + std::to_string(n)), "");
    OutputFileSet files = make_OutputFiles(dir.wpath("run"));
    EXPECT_FALSE(backup_OutputFiles(files));
    ASSERT_EQ(files.m_Errors.size(), 1u);
    EXPECT_EQ(files.m_Errors[0], L"Too many backups for file '" + dir.wpath("run.patch") + L"'");
    EXPECT_EQ(ReadFileBytes(dir / "run.cell"), "cell");
    EXPECT_EQ(ReadFileBytes(dir / "run.patch"), "patch");
    EXPECT_FALSE(fs::exists(dir / "run.cell_bk1"));
    EXPECT_FALSE(fs::exists(dir / "run.patch_bk1001"));
}

TEST(ResultFiles, FailedBackupRenameRestoresWhatWasMoved) {
    TempDir dir;
    // A file name of the longest length the file system takes: its backup
    // name is too long, so the move aside fails.
    const std::string stem(246, 'r');  // run.cell_bk1 just fits, run.patch_bk1 does not
    // The patch file's backup fails; the cell file ends under its own name with no _bk1, and the
    // message names both the file and the backup name that was tried.
    WriteFileBytes(dir / (stem + ".cell"), "cell");
    WriteFileBytes(dir / (stem + ".patch"), "patch");
    OutputFileSet files = make_OutputFiles(dir.wpath(stem));
    EXPECT_FALSE(backup_OutputFiles(files));
    ASSERT_FALSE(files.m_Errors.empty());
    const std::wstring patch = dir.wpath(stem + ".patch");
    EXPECT_EQ(files.m_Errors[0], L"Cannot create backup for file '" + patch + L"' -> " + patch +
                                     L"_bk1. Please check folder permissions.");
    EXPECT_EQ(ReadFileBytes(dir / (stem + ".cell")), "cell");
    EXPECT_EQ(ReadFileBytes(dir / (stem + ".patch")), "patch");
    std::error_code ec;
    EXPECT_FALSE(fs::exists(dir / (stem + ".cell_bk1"), ec));
}

TEST(ResultFiles, FailedRestoreNamesTheFileLeftAside) {
    TempDir dir;
    WriteFileBytes(dir / "run.cell", "cell");
    OutputFileSet files = make_OutputFiles(dir.wpath("run"));
    ASSERT_TRUE(backup_OutputFiles(files));
    // Something that cannot be replaced now stands under the file's name.
    fs::create_directories(dir / "run.cell" / "inside");
    EXPECT_FALSE(files.RestoreBackups());
    ASSERT_EQ(files.m_Errors.size(), 1u);
    EXPECT_EQ(files.m_Errors[0], L"Unexpected error while reverting file backup '" + dir.wpath("run.cell_bk1") +
                                     L"' -> " + dir.wpath("run.cell") + L". Please check folder permissions.");
    EXPECT_EQ(ReadFileBytes(dir / "run.cell_bk1"), "cell");
}

// ---------------------------------------------------------------- streams

TEST(ResultFiles, StreamsOfLevelsNotRequestedAreClosedAndGood) {
    TempDir dir;
    OutputFileSet files = make_OutputFiles(dir.wpath("run"));
    // No level requested: every stream stays closed, yet the set counts as good, writing a run to
    // it creates nothing and closing succeeds.
    OutputStreamSet none = OpenOutputStreams(files, false, false, false, false, false);
    EXPECT_TRUE(none.AllGood());
    for (const auto& s : {none.m_Adjacency, none.m_Cell, none.m_Patch, none.m_Class, none.m_Land})
        EXPECT_FALSE(s->is_open());
    CResultStore store;
    store.Add(MakeDemoSet(1));
    store.WriteRun(none, 1);
    EXPECT_TRUE(none.Close());
    EXPECT_TRUE(fs::is_empty(dir.path()));

    WriteFileBytes(dir / "run.cell", "old");
    // As requested here the cell, patch and adjacency streams open while class and land stay
    // closed; opening truncates, so the old run.cell is emptied.
    OutputStreamSet some = OpenOutputStreams(files, true, true, false, false, true);
    EXPECT_TRUE(some.AllGood());
    EXPECT_TRUE(some.m_AdjacencyRequested);
    EXPECT_TRUE(some.m_Cell->is_open() && some.m_Patch->is_open() && some.m_Adjacency->is_open());
    EXPECT_FALSE(some.m_Class->is_open() || some.m_Land->is_open());
    EXPECT_TRUE(some.Close());
    EXPECT_EQ(ReadFileBytes(dir / "run.cell"), "");
}

TEST(ResultFiles, FileThatCannotBeWrittenIsDetected) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OutputStreamSet streams;
    // /dev/full opens and looks good, but every write to it fails; the failure is seen by Close at
    // the latest, which returns false.
    streams.m_Patch->open("/dev/full", std::ios::binary);
    ASSERT_TRUE(streams.AllGood());
    WriteResultText(*streams.m_Patch, std::wstring(100000, L'x'));
    EXPECT_FALSE(streams.Close());
}

TEST_F(ResultsTest, RunThatCannotBeWrittenIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    vlmtest::LogCapture log;
    CResultStore store;
    for (int i = 0; i < 200; ++i) store.Add(MakeDemoSet(1));
    OutputFileSet files;
    files.m_Entries[rflPatch].m_HasName = true;
    files.m_Entries[rflPatch].m_FileName = L"/dev/full";
    // A device under the name is neither written through nor replaced.
    EXPECT_FALSE(WriteRunFiles(store, 1, files, false, true, false, false, false));
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"'/dev/full' is not a regular file; it is left as it is.",
                                                      L"Error(s) encountered while trying to create output files."}));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// ---------------------------------------------------------------- store

TEST_F(ResultsTest, StoreSelectsRemovesAndChecksIndices) {
    IResultStorePtr store = create_ResultStore();
    IResultsetSTDPtr a = MakeDemoSet(1, L"a"), b = MakeDemoSet(2, L"b"), c = MakeDemoSet(1, L"c");
    b->SetAdjacency(std::make_shared<TestAdjacency>(2, L"adj"));
    // AddAll drops the null entry and Add keeps a set already stored, so the store holds a, b, c,
    // a at indices 0 to 3.
    store->AddAll({a, nullptr, b, c});
    store->Add(a);
    EXPECT_EQ(store->idx_bgn(), 0);
    EXPECT_EQ(store->idx_end(), 4);
    EXPECT_EQ(store->At(1), b);
    EXPECT_EQ(store->Get(3), a);
    // At checks the index and throws std::out_of_range outside 0 to idx_end - 1.
    EXPECT_THROW(store->At(-1), std::out_of_range);
    EXPECT_THROW(store->At(4), std::out_of_range);
    // SelectRun keeps store order and duplicates; a run with no sets gives an empty list.
    EXPECT_EQ(store->SelectRun(1), (std::vector<IResultsetSTDPtr>{a, c, a}));
    EXPECT_TRUE(store->SelectRun(3).empty());
    // Only run 2 has a set with an adjacency table.
    EXPECT_TRUE(store->RunHasAdjacency(2));
    EXPECT_FALSE(store->RunHasAdjacency(1));
    EXPECT_FALSE(store->RunHasAdjacency(3));
    // Removing a run with no sets changes nothing; removing run 1 drops all three of its entries
    // and moves b to index 0.
    store->RemoveRun(3);
    EXPECT_EQ(store->idx_end(), 4);
    store->RemoveRun(1);
    EXPECT_EQ(store->idx_end(), 1);
    EXPECT_EQ(store->At(0), b);
    store->Clear();
    EXPECT_EQ(store->idx_end(), 0);
}

// The saved line names the base the files were written under: an extension
// given on the base path is not part of it, and a folder gives its stem.
TEST_F(ResultsTest, TheSavedLineNamesTheBaseTheFilesWereWrittenUnder) {
    // The log line and the files use the base as make_OutputFiles derives it: an unknown extension
    // such as .B or a result suffix is dropped, and a path ending in a separator gets the stem
    // results.
    TempDir dir;
    std::filesystem::create_directories(dir / "into");
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {"site.B", "site"},
        {"site.patch", "site"},
        {"plain", "plain"},
        {"into/", "into/results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        vlmtest::LogCapture log;
        IResultStorePtr store = create_ResultStore();
        store->Add(MakeDemoSet(1));
        ASSERT_TRUE(SaveRunResults(*store, 1, dir.wpath(c.given), false, true, true, true));
        EXPECT_TRUE(log.Contains(L"Results saved using base file name: " + dir.wpath(c.written) + L"."));
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(c.written) + ".patch")));
    }
}

TEST_F(ResultsTest, StoreWritesTwoRunsWithOneHeaderPerFile) {
    TempDir dir;
    vlmtest::LogCapture log;
    IResultStorePtr store = create_ResultStore();
    // Run 1: the first set has no class or landscape rows.
    IResultsetSTDPtr first = CreateResultsetSTD(1, L"tile_0001");
    const int32_t lid = first->RegisterName(L"tile_0001");
    first->SetInt(2, 1, mid::pLID, lid);
    first->SetInt2(2, 1, mid::pPID, 1);
    store->Add(first);
    store->Add(MakeDemoSet(1, L"tile_0002"));
    store->Add(MakeDemoSet(2, L"other"));

    // The base out.txt loses its .txt, so the files are out.patch, out.class and out.land; run 2's
    // set stays out of them, and no cell or adjacency file is made.
    ASSERT_TRUE(SaveRunResults(*store, 1, dir.wpath("out.txt"), false, true, true, true));
    EXPECT_TRUE(log.Contains(L"Results saved using base file name: " + dir.wpath("out") + L"."));
    // The patch header comes from the run's first set, so it names only LID and PID though later
    // rows carry four values.
    EXPECT_EQ(ReadFileBytes(dir / "out.patch"),
              "LID , PID\n"
              "tile_0001 , " "           1" "\n"
              "tile_0002 , " "           7" " , forest ,       0.0900\n"
              "tile_0002 , " "           9" " , forest ,       1.5000\n"
              "tile_0002 , " "           8" " , water ,      12.2500\n");
    // No header line: the run's first set held no class or landscape row.
    EXPECT_EQ(ReadFileBytes(dir / "out.class"),
              "tile_0002 , forest ,      11.0000\n"
              "tile_0002 , water ,      89.0000\n");
    EXPECT_EQ(ReadFileBytes(dir / "out.land"), "tile_0002 , N/A\n");
    EXPECT_FALSE(fs::exists(dir / "out.cell"));
    EXPECT_FALSE(fs::exists(dir / "out.adj"));

    // The next run moves the earlier files aside.
    ASSERT_TRUE(SaveRunResults(*store, 2, dir.wpath("out"), false, true, true, true));
    EXPECT_EQ(ReadFileBytes(dir / "out.patch_bk1").substr(0, 10), "LID , PID\n");
    const std::string patch = ReadFileBytes(dir / "out.patch");
    EXPECT_EQ(patch.substr(0, patch.find('\n')), "LID , PID , TYPE , AREA");
    EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'), 4);
}

TEST_F(ResultsTest, AdjacencyFileHoldsTheTextOfEverySetOfTheRun) {
    TempDir dir;
    vlmtest::LogCapture log;
    CResultStore store;
    for (const wchar_t* name : {L"one", L"two"}) {
        IResultsetSTDPtr set = MakeDemoSet(3, name);
        set->SetAdjacency(std::make_shared<TestAdjacency>(3, std::wstring(name) + L"\n1 , 2\n"));
        store.Add(set);
    }
    // Each set's adjacency text is written in store order; the land file gets one header line and
    // a row per set, and no patch file is made.
    ASSERT_TRUE(SaveRunResults(store, 3, dir.wpath("r"), false, false, false, true));
    EXPECT_EQ(ReadFileBytes(dir / "r.adj"), "one\n1 , 2\ntwo\n1 , 2\n");
    EXPECT_EQ(ReadFileBytes(dir / "r.land"), "LID , " + Text(get_MetricAcronym(mid::lLID + 1)) +
                                                 "\none , N/A\ntwo , N/A\n");
    EXPECT_FALSE(fs::exists(dir / "r.patch"));
}

TEST_F(ResultsTest, NonAsciiNamesAreWrittenWhole) {
    TempDir dir;
    vlmtest::LogCapture log;
    CResultStore store;
    store.Add(MakeDemoSet(1, L"for\u00eat \u6797"));
    const std::wstring base = dir.wpath("r\u00e9sultat");
    // Non-ASCII characters in the layer name and in the base path go through whole: the land row
    // holds the name's UTF-8 bytes.
    ASSERT_TRUE(SaveRunResults(store, 1, base, false, true, true, true));
    const std::string land = ReadFileBytes(ToPath(base + L".land"));
    EXPECT_EQ(land.substr(land.find('\n') + 1), "for\xc3\xaat \xe6\x9e\x97 , N/A\n");
    const std::string patch = ReadFileBytes(ToPath(base + L".patch"));
    // A header line plus the three patch rows.
    EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'), 4);
}

TEST_F(ResultsTest, UnwritableFolderIsReportedAndNothingCountsAsSaved) {
    TempDir dir;
    vlmtest::LogCapture log;
    CResultStore store;
    store.Add(MakeDemoSet(1));
    // The parent of the base path is a regular file: it passes the folder
    // test, but no file can be created under it.
    WriteFileBytes(dir / "plain", "x");
    // No file can be created under the plain file, so the save fails and the success line is not
    // logged.
    EXPECT_FALSE(SaveRunResults(store, 1, dir.wpath("plain/run"), false, true, true, true));
    EXPECT_TRUE(log.Contains(L"Error(s) encountered while trying to create output files."));
    EXPECT_FALSE(log.Contains(L"Results saved using base file name: " + dir.wpath("plain/run") + L"."));

    // A missing folder: the file set's message is logged as an error.
    log.Clear();
    // A missing folder stops the save before any file is opened: exactly one log entry, at error
    // level, carrying the file set's message.
    EXPECT_FALSE(SaveRunResults(store, 1, dir.wpath("missing/run"), false, true, true, true));
    ASSERT_EQ(log.log().entries.size(), 1u);
    EXPECT_EQ(log.log().entries[0].first, static_cast<uint32_t>(lmtError));
    EXPECT_EQ(log.log().entries[0].second, L"'" + dir.wpath("missing") + L"' must be an existing folder.");
}
