// Class descriptors (.vds), the square table and its file (.vtb), and the
// typed class-pair tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/census.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_square.h"
#include "vlm_core/table_squareraw.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/vlm_exception.h"

using namespace vlm;

namespace {

// A census with fixed entries: 0 reserved, 1 no-data, 2 background, then the
// given class values; with_background false leaves out index 2 (an empty table).
class FixedCensus : public ICensus {
public:
    // Index 0 holds an empty entry and index 1 the no-data value. Index 2 holds the background,
    // then come the classes in the order given. The last field of each entry is its own index and
    // the two middle fields are zero. CensusAbs stores a negative value as its absolute, so
    // background -999 is kept as 999.
    FixedCensus(int32_t nodata, int32_t background, const std::vector<int32_t>& classes, bool with_background = true) {
        m_Entries.push_back(CensusEntry{});
        m_Entries.push_back(CensusEntry{CensusAbs(nodata), 0, 0, 1});
        if (with_background) m_Entries.push_back(CensusEntry{CensusAbs(background), 0, 0, 2});
        for (int32_t c : classes)
            m_Entries.push_back(CensusEntry{CensusAbs(c), 0, 0, static_cast<int32_t>(m_Entries.size())});
    }
    // Descriptors built from this census never add classes; a stray call throws and fails the test
    // loudly.
    int32_t Add(int32_t, bool) override { throw std::logic_error("not used"); }
    int32_t get_ClassOf(int32_t index) const override { return get_Entry(index).class_id; }
    uint64_t get_ClassCount() const override { return 0; }
    uint64_t get_CellCount() const override { return 0; }
    // Linear search from index 1 on absolute values, so 5 and -5 find the same entry; 0 means
    // absent. With classes {5, 1, 200} and background -999, get_IndexOf(-5) returns 3.
    int32_t get_IndexOf(int32_t value) const override {
        for (size_t i = 1; i < m_Entries.size(); ++i)
            if (m_Entries[i].class_id == CensusAbs(value)) return static_cast<int32_t>(i);
        return 0;
    }
    bool has_Class(int32_t value) const override { return get_IndexOf(value) > 0; }
    CensusMap get_Map() const override { return CensusMap(); }
    // Without no-data the first index is 2, the background, which is where every descriptor table
    // in these tests begins.
    int32_t idx_bgn(bool with_nodata) const override { return with_nodata ? 1 : 2; }
    int32_t idx_end() const override { return static_cast<int32_t>(m_Entries.size()); }
    // A negative index reads the entry at its absolute value. An index past the end throws out of
    // at().
    const CensusEntry& get_Entry(int32_t index) const override { return m_Entries.at(static_cast<size_t>(CensusAbs(index))); }
    void ResetCounts() override {}
    std::shared_ptr<ICensus> Clone() const override { return std::make_shared<FixedCensus>(*this); }
    int32_t get_MaxCount() const override { return 0; }

private:
    std::vector<CensusEntry> m_Entries;
};

// Uses no-data 9999. An empty cpf means no class file is read at construction.
std::shared_ptr<ITable_ClassDescriptors> MakeDescriptors(int32_t background, const std::vector<int32_t>& classes,
                                                         const std::wstring& cpf = std::wstring()) {
    FixedCensus census(9999, background, classes);
    return CreateTable_ClassDescriptors(census, background, cpf);
}

using LogEntries = std::vector<std::pair<uint32_t, std::wstring>>;

// Expected log lines for these ids come from the message table, so the tests check which message
// is logged, not its wording.
std::wstring Msg(int id) { return GetMessageText(id); }

// The exact header line the writer emits, spaces included.
const char* const kHeader = "ID, Name, Enabled, IsBackground\n";

}  // namespace

// ===========================================================================
// Class descriptors

TEST(ClassDescriptors, BuiltFromCensus) {
    // Background -999: the class at index 2 is 999.
    auto t = MakeDescriptors(-999, {5, 1, 200});
    // IdxEnd 6 is begin 2 plus four entries: the background and the three classes.
    EXPECT_EQ(t->get_IdxBegin(), 2);
    EXPECT_EQ(t->get_IdxEnd(), 6);
    // The background's ID is 999, the absolute value of -999.
    const int32_t values[] = {999, 5, 1, 200};
    for (int32_t i = 2; i < 6; ++i) {
        auto d = t->get_DescriptorByIdx(i);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->get_Idx(), i);
        EXPECT_EQ(d->get_ID(), values[i - 2]);
        // Generated names are "cls_" followed by the class value.
        EXPECT_EQ(d->get_Name(), L"cls_" + std::to_wstring(values[i - 2]));
        EXPECT_TRUE(d->is_Enabled());
        EXPECT_EQ(d->is_Background(), i == 2);
        EXPECT_EQ(d->is_LayerBackground(), i == 2);
    }
    // A negative index or ID addresses the same descriptor as its absolute value. Here -4 gives
    // index 4, and ID -5 gives class 5 at index 3.
    EXPECT_EQ(t->get_Descriptor(-4), t->get_DescriptorByIdx(4));
    EXPECT_EQ(t->get_DescriptorByID(-5), t->get_DescriptorByIdx(3));
    EXPECT_FALSE(t->get_DescriptorByID(7));
    // Three of the four descriptors count as active; the background does not.
    EXPECT_EQ(t->CountActiveClasses(), 3);
    EXPECT_EQ(t->get_BackgroundIndices(), std::vector<int32_t>({2}));
    std::vector<int32_t> sorted;
    for (const auto& d : t->get_SortedDescriptors()) sorted.push_back(d->get_ID());
    // Sorted by ascending ID with the background included: 1, 5, 200, 999.
    EXPECT_EQ(sorted, std::vector<int32_t>({1, 5, 200, 999}));
    EXPECT_EQ(t->get_FilePath(), L"");
    EXPECT_EQ(t->ReservedA(), 10);
    EXPECT_EQ(t->ReservedB(), 10);
}

// Uses a real census: the background -999 lands at index 2, then -7 at 3 and 3 at 4, so IdxEnd is
// 5. -7 is named "cls_7" from its absolute value.
TEST(ClassDescriptors, BuiltFromLayerCensus) {
    // The census of a layer with background -999: 999 sits at index 2.
    auto census = create_Census(0, 9999, -999);
    census->Add(-7, false);
    census->Add(3, false);
    auto info = create_LayerInfo_INT32(L"id", L"name", L"built-in");
    info->set_BackgroundValue(-999);
    // The background value comes from the layer information, not from an argument.
    auto t = CreateTable_ClassDescriptors(census, *info);
    ASSERT_EQ(t->get_IdxEnd(), 5);
    auto bg = t->get_DescriptorByIdx(2);
    EXPECT_EQ(bg->get_Name(), L"cls_999");
    EXPECT_TRUE(bg->is_Background());
    EXPECT_TRUE(bg->is_LayerBackground());
    EXPECT_EQ(t->get_DescriptorByIdx(3)->get_Name(), L"cls_7");
    EXPECT_EQ(t->get_DescriptorByIdx(4)->get_ID(), 3);
    EXPECT_EQ(t->CountActiveClasses(), 2);
}

TEST(ClassDescriptors, BuiltFromLayerInformationReadsItsClassFile) {
    vlmtest::TempDir dir;
    // A header without spaces is accepted. The row sets class 5's name to "oak" and clears its
    // enabled flag.
    vlmtest::WriteFileBytes(dir / "c.vds", "ID,Name,Enabled,IsBackground\n5, oak, false, false\n");
    auto census = std::make_shared<FixedCensus>(9999, 999, std::vector<int32_t>{5});
    auto info = create_LayerInfo_INT32(L"id", L"name", L"built-in");
    info->set_BackgroundValue(999);
    info->set_NameCPF(dir.wpath("c.vds"));
    // The class file named by NameCPF is read during construction, and its path becomes the
    // table's file path.
    auto t = CreateTable_ClassDescriptors(census, *info);
    EXPECT_EQ(t->get_DescriptorByIdx(3)->get_Name(), L"oak");
    EXPECT_FALSE(t->get_DescriptorByIdx(3)->is_Enabled());
    EXPECT_EQ(t->get_FilePath(), dir.wpath("c.vds"));

    // A class file that cannot be read leaves the generated descriptors.
    vlmtest::LogCapture log;
    // An unreadable class file is logged but does not stop construction; the generated names
    // remain.
    auto u = MakeDescriptors(999, {5}, dir.wpath("missing.vds"));
    EXPECT_EQ(u->get_DescriptorByIdx(3)->get_Name(), L"cls_5");
    EXPECT_TRUE(log.Contains(L"Cannot open class descriptor file: " + dir.wpath("missing.vds")));
}

// With only the background there are no active classes. The written file holds one row: 999
// enabled and background.
TEST(ClassDescriptors, OnlyBackgroundClass) {
    vlmtest::TempDir dir;
    auto t = MakeDescriptors(999, {});
    ASSERT_EQ(t->get_IdxEnd(), 3);
    EXPECT_EQ(t->CountActiveClasses(), 0);
    EXPECT_TRUE(t->get_DescriptorByIdx(2)->is_LayerBackground());
    ASSERT_EQ(t->WriteClassDescriptors(dir.wpath("bg.vds")), 1);
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "bg.vds"), std::string(kHeader) + "999, cls_999, true, true\n");
}

TEST(ClassDescriptors, WrittenFileByteForByte) {
    vlmtest::TempDir dir;
    // Rows are written in ascending ID order (4, 12, 30, 999), with -12 written as 12. ê is
    // written in UTF-8 as bytes C3 AA. Setting class 30 as background writes IsBackground true.
    auto t = MakeDescriptors(999, {30, 4, -12});
    t->get_DescriptorByID(4)->set_Name(L"for\u00eat claire");
    t->get_DescriptorByID(12)->set_Enabled(false);
    t->get_DescriptorByID(30)->set_Background(true);
    vlmtest::WriteFileBytes(dir / "out.vds", "old content that must go");
    // The old content is replaced entirely, not appended to.
    ASSERT_EQ(t->WriteClassDescriptors(dir.wpath("out.vds")), 1);
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "out.vds"),
              std::string(kHeader) +
                  "4, for\xc3\xaat claire, true, false\n"
                  "12, cls_12, false, false\n"
                  "30, cls_30, true, true\n"
                  "999, cls_999, true, true\n");
    EXPECT_EQ(t->get_FilePath(), L"");  // writing does not change the path

    // Reading it back into fresh descriptors reproduces names and flags.
    auto u = MakeDescriptors(999, {30, 4, -12});
    ASSERT_EQ(u->ReadClassDescriptors(dir.wpath("out.vds")), 1);
    for (int32_t i = u->get_IdxBegin(); i < u->get_IdxEnd(); ++i) {
        auto a = t->get_DescriptorByIdx(i);
        auto b = u->get_DescriptorByIdx(i);
        EXPECT_EQ(a->get_Name(), b->get_Name());
        EXPECT_EQ(a->is_Enabled(), b->is_Enabled());
        EXPECT_EQ(a->is_Background(), b->is_Background());
        EXPECT_EQ(a->is_LayerBackground(), b->is_LayerBackground());
    }
}

// Names with a comma or a line break are refused. The status is 10, exactly one level-2 entry
// names class 7, and the existing file keeps its bytes.
TEST(ClassDescriptors, WriterRefusesNamesTheFileCannotCarry) {
    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "keep.vds", "previous");
    for (const wchar_t* bad : {L"wet, dry", L"two\nlines"}) {
        auto t = MakeDescriptors(999, {7});
        t->get_DescriptorByID(7)->set_Name(bad);
        vlmtest::LogCapture log;
        EXPECT_EQ(t->WriteClassDescriptors(dir.wpath("keep.vds")), 10);
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_NE(log.log().entries[0].second.find(L"Class 7 ["), std::wstring::npos);
        EXPECT_EQ(vlmtest::ReadFileBytes(dir / "keep.vds"), "previous");
    }
}

// A failed read logs one line. A failed write logs two: the summary, then the reason naming the
// first missing folder, "no". Neither failure changes the path or the names.
TEST(ClassDescriptors, OpenFailures) {
    vlmtest::TempDir dir;
    auto t = MakeDescriptors(999, {7});
    vlmtest::LogCapture log;
    EXPECT_EQ(t->ReadClassDescriptors(dir.wpath("absent.vds")), 10);
    EXPECT_EQ(t->WriteClassDescriptors(dir.wpath("no/such/folder/x.vds")), 10);
    const std::wstring x = dir.wpath("no/such/folder/x.vds");
    EXPECT_EQ(log.log().entries,
              (LogEntries{{2, L"Cannot open class descriptor file: " + dir.wpath("absent.vds")},
                          {2, L"Cannot write class descriptor file: " + x},
                          {2, L"Cannot save '" + x + L"': '" + dir.wpath("no") + L"': No such file or directory."}}));
    EXPECT_EQ(t->get_FilePath(), L"");
    EXPECT_EQ(t->get_DescriptorByID(7)->get_Name(), L"cls_7");
}

// Header matching trims spaces and ignores case and empty comma pieces. It needs exactly the four
// names in this order, so a data row given as a header is refused.
TEST(ClassDescriptors, Headers) {
    struct Case {
        const char* header;
        bool accepted;
    };
    const Case cases[] = {
        {"ID, Name, Enabled, IsBackground", true},
        {"  id ,NAME,  enabled ,isbackground  ", true},
        {",ID,,Name,Enabled,IsBackground,", true},  // empty pieces do not count
        {"ID, Name, Enabled", false},
        {"ID, Name, Enabled, IsBackground, Extra", false},
        {"ID, Name, IsBackground, Enabled", false},
        {"7, renamed, true, false", false},
    };
    vlmtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The comment and blank line before the header are skipped in every case.
        vlmtest::WriteFileBytes(dir / "h.vds", std::string("# comment\n\n") + c.header + "\n7, renamed, true, false\n");
        auto t = MakeDescriptors(999, {7});
        // A sentinel path shows whether a read replaced it: an accepted file takes its path, a
        // refused one leaves "before".
        t->set_FilePath(L"before");
        vlmtest::LogCapture log;
        const int32_t status = t->ReadClassDescriptors(dir.wpath("h.vds"));
        if (c.accepted) {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(log.log().entries.empty());
            EXPECT_EQ(t->get_DescriptorByID(7)->get_Name(), L"renamed");
            EXPECT_EQ(t->get_FilePath(), dir.wpath("h.vds"));
        } else {
            EXPECT_EQ(status, 10);
            // A refused header logs one error and applies no row, so class 7 keeps its generated
            // name.
            EXPECT_EQ(log.log().entries, (LogEntries{{2, L"Invalid class descriptors header: " + dir.wpath("h.vds")}}));
            EXPECT_EQ(t->get_DescriptorByID(7)->get_Name(), L"cls_7");
            EXPECT_EQ(t->get_FilePath(), L"before");
        }
    }
}

// A file of nothing but blanks and comments describes no class: it is
// refused naming it, not taken for a table that flags nothing.
TEST(ClassDescriptors, FileWithoutHeaderLineIsRefusedNamingIt) {
    vlmtest::TempDir dir;
    // Covers both an empty file and one holding only comments and blank lines.
    for (const char* content : {"", "# only a comment\n\n   \n"}) {
        vlmtest::WriteFileBytes(dir / "e.vds", content);
        auto t = MakeDescriptors(999, {7});
        t->set_FilePath(L"before");
        vlmtest::LogCapture log;
        EXPECT_EQ(t->ReadClassDescriptors(dir.wpath("e.vds")), 10);
        EXPECT_EQ(log.log().entries, (LogEntries{{2, L"Invalid class descriptors header: " + dir.wpath("e.vds")}}));
        EXPECT_EQ(t->get_FilePath(), L"before");
    }
}

TEST(ClassDescriptors, DataRows) {
    // Classes 7, 8, 9, 10, 11 and 12 besides the background 999.
    const std::string rows =
        "7,   , yes, yes\n"                       // blank name; neither t nor f: enabled, not background
        "8,,true,false\n"                         // adjacent commas: three fields only
        "9, nine, False, TRUE, ignored extra\n"   // disabled, background
        "-10, minus ten, true, false\n"           // addresses class 10
        "10, ten, f, t\n"                          // not a duplicate of -10: overrides it
        "+9, again, true, false\n"                 // duplicate of 9 (same signed value)
        "11.5, decimal, true, false\n"             // not an integer
        "2147483648, big, true, false\n"           // out of range
        "-2147483648, smallest, true, false\n"     // parses; no such class
        "-2147483648, smallest, true, false\n"     // duplicate before absence
        "5, absent, true, false\n"                 // not in the landscape
        "12, %s%d, t, f\n"                         // row text is never a format
        "999, back, false, false\n";               // cannot clear the layer background's flag
    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "r.vds", std::string(kHeader) + rows);
    // Background 999 sits at index 2 and classes 7 to 12 at indices 3 to 8.
    auto t = MakeDescriptors(999, {7, 8, 9, 10, 11, 12});
    vlmtest::LogCapture log;
    // Row warnings (level 4) and the level-3 background notice do not fail the read; the status
    // stays 1.
    ASSERT_EQ(t->ReadClassDescriptors(dir.wpath("r.vds")), 1);
    // Entries come in row order. Duplicates are keyed on the signed value: -10 then 10 are both
    // applied, while +9 repeats 9. The second -2147483648 row is a duplicate even though the first
    // was absent.
    EXPECT_EQ(log.log().entries,
              (LogEntries{
                  {4, L"Unexpected error while processing row: 8,,true,false."},
                  {4, L"Class 9 [again] already used once in the class descriptors file."},
                  {4, L"Unexpected error while processing row: 11.5, decimal, true, false."},
                  {4, L"Unexpected error while processing row: 2147483648, big, true, false."},
                  {4, L"Class -2147483648 [smallest] not present in the current landscape. Ignored."},
                  {4, L"Class -2147483648 [smallest] already used once in the class descriptors file."},
                  {4, L"Class 5 [absent] not present in the current landscape. Ignored."},
                  {3, L"Class 999 [back] is the background value of the landscape and stays background; the class "
                      L"descriptors file cannot clear its background flag."},
              }));
    auto d7 = t->get_DescriptorByID(7);
    // A blank name is read as empty and applied, not replaced by the generated one.
    EXPECT_EQ(d7->get_Name(), L"");
    EXPECT_TRUE(d7->is_Enabled());
    EXPECT_FALSE(d7->is_Background());
    // The row with only three fields is rejected whole, so class 8 keeps "cls_8".
    EXPECT_EQ(t->get_DescriptorByID(8)->get_Name(), L"cls_8");
    auto d9 = t->get_DescriptorByID(9);
    EXPECT_EQ(d9->get_Name(), L"nine");
    // The first row for 9 wins; the later +9 row changes nothing.
    EXPECT_FALSE(d9->is_Enabled());
    EXPECT_TRUE(d9->is_Background());
    auto d10 = t->get_DescriptorByID(10);
    EXPECT_EQ(d10->get_Name(), L"ten");
    EXPECT_FALSE(d10->is_Enabled());
    EXPECT_TRUE(d10->is_Background());
    EXPECT_EQ(t->get_DescriptorByID(11)->get_Name(), L"cls_11");
    EXPECT_EQ(t->get_DescriptorByID(12)->get_Name(), L"%s%d");
    // Name and enabled flag as read; the background flag stays set.
    auto bg = t->get_DescriptorByID(999);
    EXPECT_EQ(bg->get_Name(), L"back");
    EXPECT_FALSE(bg->is_Enabled());
    EXPECT_TRUE(bg->is_Background());
    EXPECT_TRUE(bg->is_LayerBackground());
    // 999, 9 and 10 sit at indices 2, 5 and 6. 9 and 10 got their flags from the file, and 999
    // keeps its flag as layer background.
    EXPECT_EQ(t->get_BackgroundIndices(), (std::vector<int32_t>{2, 5, 6}));  // 999, 9 and 10
}

TEST(ClassDescriptors, MalformedRowTextIsNotAFormat) {
    vlmtest::TempDir dir;
    // The ID field "%s%d%n" is not an integer, so the row is rejected. Its text is logged
    // literally and the read still succeeds.
    vlmtest::WriteFileBytes(dir / "f.vds", std::string(kHeader) + "%s%d%n, x\n");
    auto t = MakeDescriptors(999, {7});
    vlmtest::LogCapture log;
    EXPECT_EQ(t->ReadClassDescriptors(dir.wpath("f.vds")), 1);
    EXPECT_EQ(log.log().entries, (LogEntries{{4, L"Unexpected error while processing row: %s%d%n, x."}}));
}

// Line ends of either form and a leading UTF-8 byte-order mark read alike.
TEST(ClassDescriptors, CrlfAndByteOrderMarkReadLikeLf) {
    const std::string lf = "# names\n\nID, Name, Enabled, IsBackground\n7, oak, false, true\n8,, bad\n";
    // Builds the CRLF copy by putting a carriage return before each line feed.
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    vlmtest::TempDir dir;
    // lf.substr(9) drops "# names\n\n" (9 bytes), so in the last variant the byte-order mark sits
    // right before the header line.
    for (const std::string& text : {lf, crlf, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + lf.substr(9)}) {
        SCOPED_TRACE(text);
        vlmtest::WriteFileBytes(dir / "c.vds", text);
        auto t = MakeDescriptors(999, {7, 8});
        vlmtest::LogCapture log;
        ASSERT_EQ(t->ReadClassDescriptors(dir.wpath("c.vds")), 1);
        // The short row "8,, bad" is logged without its line end, so the carriage return is
        // stripped as well.
        EXPECT_EQ(log.log().entries, (LogEntries{{4, L"Unexpected error while processing row: 8,, bad."}}));
        auto d = t->get_DescriptorByID(7);
        EXPECT_EQ(d->get_Name(), L"oak");
        EXPECT_FALSE(d->is_Enabled());
        EXPECT_TRUE(d->is_Background());
    }
}

// A device or a named pipe is refused unread, with the reason; a row's
// control characters are logged escaped.
TEST(ClassDescriptors, DevicesRefusedAndRowTextEscaped) {
    auto t = MakeDescriptors(999, {7});
    vlmtest::LogCapture log;
    // /dev/zero is refused before reading, with status 10 and the reason "a device".
    EXPECT_EQ(t->ReadClassDescriptors(L"/dev/zero"), 10);
    EXPECT_EQ(log.log().entries,
              (LogEntries{{2, L"The file \"/dev/zero\" was not read: it is a device, not a regular file."}}));
    vlmtest::TempDir dir;
    // ESC and BEL in the row make its ID non-numeric. The log shows them as \x1B and \x07, so the
    // row text cannot act on a terminal.
    vlmtest::WriteFileBytes(dir / "c.vds", "ID,Name,Enabled,IsBackground\n7\x1B[2J\x07,x\n");
    log.Clear();
    EXPECT_EQ(t->ReadClassDescriptors(dir.wpath("c.vds")), 1);
    EXPECT_EQ(log.log().entries, (LogEntries{{4, L"Unexpected error while processing row: 7\\x1B[2J\\x07,x."}}));
}

TEST(ClassDescriptors, CommaInNameReadsBackSplit) {
    // A hand-written file (the writer refuses such names): the part after the
    // comma becomes the enabled field.
    vlmtest::TempDir dir;
    // Fields are split at every comma. "dry" lands in the enabled field and, being neither true
    // nor false, leaves the class enabled, as "yes" did earlier. The fifth field is ignored.
    vlmtest::WriteFileBytes(dir / "c.vds", std::string(kHeader) + "7, wet, dry, false, true\n");
    auto t = MakeDescriptors(999, {7});
    ASSERT_EQ(t->ReadClassDescriptors(dir.wpath("c.vds")), 1);
    auto d = t->get_DescriptorByID(7);
    EXPECT_EQ(d->get_Name(), L"wet");
    EXPECT_TRUE(d->is_Enabled());    // "dry"
    EXPECT_FALSE(d->is_Background());  // "false"
}

TEST(ClassDescriptors, SingleByteTextReads) {
    // Older files hold single-byte (Latin-1) text; UTF-8 files read the same.
    vlmtest::TempDir dir;
    // Byte EA alone is not valid UTF-8, so both readers take it as Latin-1 ê (U+00EA).
    vlmtest::WriteFileBytes(dir / "l1.vds", std::string(kHeader) + "7, for\xeat, true, false\n");
    vlmtest::WriteFileBytes(dir / "l1.vtb", "VTB_TABLE\nCLASS_LIST_LITERAL(for\xeat)\n0.5\n");
    auto t = MakeDescriptors(999, {7});
    ASSERT_EQ(t->ReadClassDescriptors(dir.wpath("l1.vds")), 1);
    EXPECT_EQ(t->get_DescriptorByID(7)->get_Name(), L"for\u00eat");
    // The table spans indices 2 to 3, and class 7, named "forêt", sits at index 3.
    auto square = CTable_Square(2, 4, 1.0f, 0.0f, CreateValidatorAny());
    // The literal list matches the descriptor name, so 0.5 lands on the diagonal cell (3,3).
    ASSERT_EQ(square.Load(dir.wpath("l1.vtb"), *t), 1);
    EXPECT_EQ(square.get_Value(3, 3), 0.5);
}

// ===========================================================================
// Square table

namespace {

// The any-validator accepts every value, so these tests see no value checks.
CTable_Square MakeSquare(int32_t bgn, int32_t end, float def, float diag) {
    return CTable_Square(bgn, end, def, diag, CreateValidatorAny());
}

}  // namespace

TEST(SquareTable, InitialValues) {
    // Spans indices 2, 3 and 4 with default 1 and diagonal 0.
    auto t = MakeSquare(2, 5, 1.0f, 0.0f);
    EXPECT_EQ(t.get_IdxBegin(), 2);
    EXPECT_EQ(t.get_IdxEnd(), 5);
    // Expected by the rule: below begin -1; diagonal 0; background row/column 0; else 1.
    const double expected[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int i = 2; i < 5; ++i)
        for (int j = 2; j < 5; ++j) EXPECT_EQ(t.get_Value(i, j), expected[i - 2][j - 2]) << i << "," << j;
    // A negative index reads the same cell as its absolute value.
    EXPECT_EQ(t.get_Value(-3, 4), t.get_Value(3, 4));
    EXPECT_EQ(t.get_Value(3, -4), 1.0);
    EXPECT_EQ(t.ReservedA(), 10);
    EXPECT_EQ(t.ReservedB(), 10);

    // The background rule uses index 2 itself, not the first index.
    auto u = MakeSquare(3, 5, 7.0f, 9.0f);
    EXPECT_EQ(u.get_Value(3, 4), 7.0);
    EXPECT_EQ(u.get_Value(4, 4), 9.0);
}

// set_Value reports success even when the value is unchanged. The tracker gets a notice only when
// a cell really changes.
TEST(SquareTable, OnlyRealChangesNotify) {
    auto t = MakeSquare(2, 4, 1.0f, 0.0f);
    vlmtest::TrackerCapture tracker;
    EXPECT_TRUE(t.set_Value(2, 3, 0.0));  // unchanged
    EXPECT_EQ(tracker.count(), 0u);
    // (-2,3) is cell (2,3). It changes from the background 0 to 0.5, giving the one notice.
    EXPECT_TRUE(t.set_Value(-2, 3, 0.5));
    EXPECT_TRUE(t.set_Value(2, -3, 0.5));  // unchanged again
    EXPECT_EQ(tracker.tracker().notices, std::vector<bool>({true}));
    EXPECT_EQ(t.get_Value(2, 3), 0.5);
}

// The table spans 2 to 3, so four cells, all 0 against the default 1. With the flag true only the
// off-diagonal pair counts as modified: 2 of 4 gives 50. With false all four count: 100.
TEST(SquareTable, ModifiedShare) {
    double share = -1, count = -1;
    auto t = MakeSquare(2, 4, 1.0f, 0.0f);
    EXPECT_TRUE(t.GetModifiedShare(share, count, true));
    EXPECT_EQ(share, 50.0);  // (2,3) and (3,2) hold 0 against the default 1
    EXPECT_EQ(count, 4.0);
    EXPECT_TRUE(t.GetModifiedShare(share, count, false));
    EXPECT_EQ(share, 100.0);  // the diagonal 0 also differs from the default 1
    // An empty range gives zero share and count and returns false.
    auto none = MakeSquare(2, 2, 1.0f, 0.0f);
    EXPECT_FALSE(none.GetModifiedShare(share, count, true));
    EXPECT_EQ(share, 0.0);
    EXPECT_EQ(count, 0.0);
    // The off-diagonal cells hold the background 0, which equals this default, so nothing counts
    // as modified and the call returns false while the count stays 4.
    auto zero = MakeSquare(2, 4, 0.0f, 1.0f);
    EXPECT_FALSE(zero.GetModifiedShare(share, count, true));
    EXPECT_EQ(share, 0.0);
    EXPECT_EQ(count, 4.0);
}

TEST(SquareTable, ValueFormat) {
    // The expected strings match printf %g: six significant digits, with an exponent below 1e-4 or
    // at seven integer digits and above.
    const std::pair<double, const wchar_t*> cases[] = {
        {0.25, L"0.25"},      {1.0, L"1"},           {-1.0, L"-1"},
        {0.123456789, L"0.123457"}, {0.00001, L"1e-05"}, {0.0001, L"0.0001"},
        {123456.0, L"123456"}, {1234567.0, L"1.23457e+06"}, {0.0, L"0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTableValue(c.first), c.second);
}

TEST(SquareTable, SavedFileByteForByte) {
    // Background 999 at index 2; classes 200, 1, 10 at 3, 4, 5.
    auto cd = MakeDescriptors(999, {200, 1, 10});
    cd->get_DescriptorByID(1)->set_Name(L"a");
    cd->get_DescriptorByID(10)->set_Name(L"b");
    cd->get_DescriptorByID(200)->set_Name(L"c");
    auto t = MakeSquare(2, 6, 1.0f, 0.0f);
    t.set_Value(4, 5, 0.25);          // a -> b
    t.set_Value(5, 4, 0.123456789);   // b -> a
    t.set_Value(3, 3, 0.00001);       // c -> c
    t.set_Value(4, 2, -1.0);          // a -> background
    vlmtest::TempDir dir;
    ASSERT_EQ(t.Save(dir.wpath("t.vtb"), *cd), 1);
    // Lists and rows follow ascending class ID: 1 (a, index 4), 10 (b, 5), 200 (c, 3), 999 (index
    // 2). Row a reads (4,4)=0, (4,5)=0.25, (4,3)=1, (4,2)=-1. Row b starts with 0.123457, cut to
    // six digits. The background row is all 0.
    const std::string expected =
        "VTB_TABLE\n"
        "# comment lines start with # and are allowed anywhere in the table\n"
        "# literal class names cannot contain spaces\n"
        "# the order of rows and column is the one specified in the CLASS_LIST_???????\n"
        "# two types of class lists are allowed CLASS_LIST_LITERAL() and CLASS_LIST_NUMERIC(), but only the first "
        "one encountered is considered\n"
        "# class names or ids will be compared with the class descriptors in the model and only the matches will "
        "be imported\n"
        "CLASS_LIST_LITERAL(a, b, c, cls_999)\n"
        "CLASS_LIST_NUMERIC(1, 10, 200, 999)\n"
        "0, 0.25, 1, -1\n"
        "0.123457, 0, 1, 0\n"
        "1, 1, 1e-05, 0\n"
        "0, 0, 0, 0\n";
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "t.vtb"), expected);

    // Read back into a fresh table: every written value comes back (to six digits).
    auto u = MakeSquare(2, 6, 1.0f, 0.0f);
    vlmtest::LogCapture log;
    ASSERT_EQ(u.Load(dir.wpath("t.vtb"), *cd), 1);
    EXPECT_TRUE(log.log().entries.empty());
    EXPECT_EQ(u.get_Value(4, 5), 0.25);
    // The value comes back only to six digits, since it was written as 0.123457.
    EXPECT_EQ(u.get_Value(5, 4), 0.123457);
    EXPECT_EQ(u.get_Value(3, 3), 0.00001);
    EXPECT_EQ(u.get_Value(4, 2), -1.0);
}

TEST(SquareTable, SaveWithoutDescriptors) {
    // Without the background entry the descriptors are empty, and the table range 2 to 2 has no
    // cells.
    FixedCensus census(9999, 999, {}, false);
    auto cd = CreateTable_ClassDescriptors(census, 999, L"");
    ASSERT_TRUE(cd->get_SortedDescriptors().empty());
    auto t = MakeSquare(2, 2, 1.0f, 0.0f);
    vlmtest::TempDir dir;
    ASSERT_EQ(t.Save(dir.wpath("e.vtb"), *cd), 1);
    const std::string text = vlmtest::ReadFileBytes(dir / "e.vtb");
    EXPECT_NE(text.find("\nCLASS_LIST_LITERAL()\nCLASS_LIST_NUMERIC()\n"), std::string::npos);
    // The last 21 bytes are "CLASS_LIST_NUMERIC()\n", so no data row follows the empty lists.
    EXPECT_EQ(text.substr(text.size() - 21), "CLASS_LIST_NUMERIC()\n");
    vlmtest::LogCapture log;
    // Reading such a file back fails with messages 12 and 15, as an empty file does.
    EXPECT_EQ(t.Load(dir.wpath("e.vtb"), *cd), 10);
    EXPECT_EQ(log.log().entries, (LogEntries{{2, Msg(12)}, {2, Msg(15)}}));
}

TEST(SquareTable, SaveRefusesNamesTheListCannotCarry) {
    struct Case {
        const wchar_t* name;
        const wchar_t* named;  // the class the error names
    };
    // Refused are spaces, commas, parentheses, tabs, an empty name, a name holding the list
    // keyword, and a name already used. Class 5 renamed "cls_10" collides with class 10's
    // generated name, and the error names class 10.
    const Case cases[] = {
        {L"two words", L"Class 5 [two words]"}, {L"a,b", L"Class 5 [a,b]"},
        {L"x(y)", L"Class 5 [x(y)]"},           {L"tab\there", L"Class 5 [tab\there]"},
        {L"", L"Class 5 []"},                   {L"cls_10", L"Class 10 [cls_10]"},
        {L"myclass_list_literal", L"Class 5 [myclass_list_literal]"},
    };
    vlmtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto cd = MakeDescriptors(999, {5, 10});
        cd->get_DescriptorByID(5)->set_Name(c.name);
        auto t = MakeSquare(2, 5, 1.0f, 0.0f);
        vlmtest::LogCapture log;
        EXPECT_EQ(t.Save(dir.wpath("bad.vtb"), *cd), 10);
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        // The error line begins with the class and its name in brackets. No file is created when a
        // name is refused.
        EXPECT_EQ(log.log().entries[0].second.find(c.named), 0u) << log.log().entries[0].second;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.vtb"));
    }
}

TEST(SquareTable, SaveCannotOpen) {
    auto cd = MakeDescriptors(999, {5});
    auto t = MakeSquare(2, 4, 1.0f, 0.0f);
    vlmtest::TempDir dir;
    const std::wstring path = dir.wpath("no/folder/t.vtb");
    vlmtest::LogCapture log;
    // As for descriptors, the summary line is followed by the reason naming the missing folder
    // "no".
    EXPECT_EQ(t.Save(path, *cd), 10);
    EXPECT_EQ(log.log().entries,
              (LogEntries{{2, L"Cannot write table file: " + path},
                          {2, L"Cannot save '" + path + L"': '" + dir.wpath("no") + L"': No such file or directory."}}));
}

namespace {

// Descriptors of the load cases: background 999 (index 2), classes 3 and 4
// (indices 3, 4) named "three" and "four", and 5 (index 5) named "five".
std::shared_ptr<ITable_ClassDescriptors> LoadDescriptors() {
    // Class 999 keeps its generated name "cls_999".
    auto cd = MakeDescriptors(999, {3, 4, 5});
    cd->get_DescriptorByID(3)->set_Name(L"three");
    cd->get_DescriptorByID(4)->set_Name(L"four");
    cd->get_DescriptorByID(5)->set_Name(L"five");
    return cd;
}

// One load scenario: file content, expected status, exact log, and the only cells checked
// afterwards.
struct LoadCase {
    const char* name;
    std::string content;
    int32_t status;
    LogEntries log;
    // Expected cells after the load: (row, column, value).
    std::vector<std::tuple<int, int, double>> cells;
};

}  // namespace

TEST(SquareTable, LoadOutcomes) {
    vlmtest::TempDir dir;
    // Prefix of the level-4 warning that lists unmatched classes. It appears only alongside a
    // failed load; the one-unmatched case that succeeds logs nothing.
    const std::wstring m16 = L"Mismatched classes found in imported table: ";
    // Each case loads into a fresh table. A failed load leaves cells at their starting values,
    // e.g. (3,4) stays 1. "Literal list first wins" maps row one to class four, so 7 lands at
    // (4,3). In the negative-value case -3 matches nothing, so class 3's cells keep 1 although the
    // load succeeds.
    const std::vector<LoadCase> cases = {
        {"comment and blank line before the signature",
         "# first\n\nVTB_TABLE\nCLASS_LIST_NUMERIC(3, 4)\n0, 7\n8, 0\n", 1, {}, {{3, 4, 7.0}, {4, 3, 8.0}}},
        {"signature with trailing text", "VTB_TABLE v2\nCLASS_LIST_NUMERIC(3)\n6\n", 1, {}, {{3, 3, 6.0}}},
        {"lower-case signature", "vtb_table\nCLASS_LIST_NUMERIC(3)\n6\n", 10,
         {{2, L"Table files require signature: " + dir.wpath("l.vtb")}}, {{3, 3, 0.0}}},
        {"empty file", "", 10, {{2, Msg(12)}, {2, Msg(15)}}, {}},
        {"only comments", "# a\n\n# b\n", 10, {{2, Msg(12)}, {2, Msg(15)}}, {}},
        {"lower-case numeric keyword, padded values",
         "VTB_TABLE\nclass_list_numeric(  3 ,  4  )\n0, 7\n8, 0\n", 1, {}, {{3, 4, 7.0}, {4, 3, 8.0}}},
        {"literal list first wins", "VTB_TABLE\nCLASS_LIST_LITERAL(four, three)\nCLASS_LIST_NUMERIC(3, 4)\n0, 7\n8, 0\n",
         1, {}, {{4, 3, 7.0}, {3, 4, 8.0}}},
        {"empty literal list lets the numeric count",
         "VTB_TABLE\nCLASS_LIST_LITERAL()\nCLASS_LIST_NUMERIC(3, 4)\n0, 7\n8, 0\n", 1, {}, {{3, 4, 7.0}, {4, 3, 8.0}}},
        {"names differing in case match nothing", "VTB_TABLE\nCLASS_LIST_LITERAL(Three, FOUR)\n0, 7\n8, 0\n", 10,
         {{2, Msg(15)}}, {{3, 4, 1.0}}},
        {"one unmatched class of three",
         "VTB_TABLE\nCLASS_LIST_LITERAL(three, zz, four)\n0, 1, 7\n1, 0, 1\n8, 1, 0\n", 1, {},
         {{3, 4, 7.0}, {4, 3, 8.0}, {3, 5, 1.0}}},
        {"one short row with an unmatched class",
         "VTB_TABLE\nCLASS_LIST_LITERAL(three, 50%d, four)\n0, 1, 7\n1, 0\n8, 1, 0\n", 10,
         {{2, Msg(14)}, {4, m16 + L"50%d"}}, {{3, 4, 1.0}}},
        {"two unmatched classes listed", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 77, 4, 88)\n0,0,7,0\n0,0,0,0\n8,0,0,0\n", 10,
         {{2, Msg(13)}, {4, m16 + L"77, 88"}}, {}},
        {"row count differs", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 4)\n0, 7\n", 10, {{2, Msg(13)}}, {{3, 4, 1.0}}},
        {"same class twice", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 3)\n0, 7\n8, 0\n", 10, {{2, Msg(18)}, {2, Msg(15)}},
         {}},
        {"same class twice then another", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 3, 4)\n0,7,0\n8,0,0\n0,0,0\n", 10,
         {{2, Msg(18)}, {2, Msg(18)}, {2, Msg(15)}}, {}},
        {"data rows before the class list", "VTB_TABLE\n0, 7\n8, 0\nCLASS_LIST_NUMERIC(3, 4)\n", 1, {},
         {{3, 4, 7.0}, {4, 3, 8.0}}},
        {"trailing comment text on a row", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 4)\n0.5, 0.25 # word\n8, 0\n", 1, {},
         {{3, 3, 0.5}, {3, 4, 0.25}}},
        {"numeric list with a decimal ends at it", "VTB_TABLE\nCLASS_LIST_NUMERIC(3.5, 4)\n6\n", 1, {}, {{3, 3, 6.0}}},
        // The background is analysed as background whatever a table says of it.
        {"the background alone matches no class", "VTB_TABLE\nCLASS_LIST_NUMERIC(999, 77)\n0, 1\n1, 0\n", 10,
         {{2, Msg(15)}}, {}},
        {"the background and a class", "VTB_TABLE\nCLASS_LIST_NUMERIC(999, 3)\n0, 0.2\n0.3, 0\n", 1, {},
         {{2, 3, 0.2}, {3, 2, 0.3}}},
        {"negative class value matches nothing", "VTB_TABLE\nCLASS_LIST_NUMERIC(-3, 4)\n1, 1\n1, 1\n", 1, {},
         {{4, 4, 1.0}, {3, 4, 1.0}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        vlmtest::WriteFileBytes(dir / "l.vtb", c.content);
        auto cd = LoadDescriptors();
        // Range 2 to 6, default 1, diagonal 0. Unloaded cells read 1 off the diagonal and 0 on it
        // and in the background row and column.
        auto t = MakeSquare(2, 6, 1.0f, 0.0f);
        vlmtest::LogCapture log;
        // The whole log is compared, so an extra or reordered entry fails the case.
        EXPECT_EQ(t.Load(dir.wpath("l.vtb"), *cd), c.status);
        EXPECT_EQ(log.log().entries, c.log);
        for (const auto& cell : c.cells)
            EXPECT_EQ(t.get_Value(std::get<0>(cell), std::get<1>(cell)), std::get<2>(cell))
                << std::get<0>(cell) << "," << std::get<1>(cell);
    }
}

TEST(SquareTable, LoadMissingFile) {
    auto cd = LoadDescriptors();
    auto t = MakeSquare(2, 6, 1.0f, 0.0f);
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    // A missing file logs one line naming it and returns 10.
    EXPECT_EQ(t.Load(dir.wpath("absent.vtb"), *cd), 10);
    EXPECT_EQ(log.log().entries, (LogEntries{{2, L"Cannot open table file: " + dir.wpath("absent.vtb")}}));
}

// Only cells of listed classes are written. Class 5's cells keep 42 and 43, and each changed cell
// sends one notice.
TEST(SquareTable, LoadKeepsCellsOfUnnamedClassesAndNotifiesOnlyChanges) {
    auto cd = LoadDescriptors();
    auto t = MakeSquare(2, 6, 1.0f, 0.0f);
    t.set_Value(3, 5, 42.0);
    t.set_Value(5, 5, 43.0);
    vlmtest::TempDir dir;
    // Cell (3,3) = 0 and (4,4) = 0 are unchanged, (3,4) and (4,3) change.
    vlmtest::WriteFileBytes(dir / "k.vtb", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 4)\n0, 2\n3, 0\n");
    vlmtest::TrackerCapture tracker;
    ASSERT_EQ(t.Load(dir.wpath("k.vtb"), *cd), 1);
    EXPECT_EQ(tracker.tracker().notices, std::vector<bool>({true, true}));
    EXPECT_EQ(t.get_Value(3, 5), 42.0);
    EXPECT_EQ(t.get_Value(5, 5), 43.0);
    EXPECT_EQ(t.get_Value(3, 4), 2.0);
    EXPECT_EQ(t.get_Value(4, 3), 3.0);
    // Loading the same file again changes nothing and sends no notice.
    ASSERT_EQ(t.Load(dir.wpath("k.vtb"), *cd), 1);
    EXPECT_EQ(tracker.count(), 2u);
}

TEST(SquareTable, CrlfAndByteOrderMarkReadLikeLf) {
    const std::string lf = "# c\nVTB_TABLE\n\nCLASS_LIST_LITERAL(three, four)\n0, 7\n8.5, 0\n";
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    vlmtest::TempDir dir;
    // lf.substr(4) drops "# c\n", so the byte-order mark sits directly before the signature.
    for (const std::string& text : {crlf, "\xEF\xBB\xBF" + lf.substr(4)}) {
        SCOPED_TRACE(text);
        vlmtest::WriteFileBytes(dir / "t.vtb", text);
        auto cd = LoadDescriptors();
        auto t = MakeSquare(2, 6, 1.0f, 0.0f);
        vlmtest::LogCapture log;
        ASSERT_EQ(t.Load(dir.wpath("t.vtb"), *cd), 1);
        EXPECT_TRUE(log.log().entries.empty());
        EXPECT_EQ(t.get_Value(3, 4), 7.0);
        EXPECT_EQ(t.get_Value(4, 3), 8.5);
    }
    auto cd = LoadDescriptors();
    auto t = MakeSquare(2, 6, 1.0f, 0.0f);
    vlmtest::LogCapture log;
    // A device is refused before reading, as for class descriptors.
    EXPECT_EQ(t.Load(L"/dev/zero", *cd), 10);
    EXPECT_EQ(log.log().entries,
              (LogEntries{{2, L"The file \"/dev/zero\" was not read: it is a device, not a regular file."}}));
}

TEST(SquareTableRaw, DataRows) {
    auto cd = LoadDescriptors();
    // A row is read field by field up to the first field that is not a complete number. Spaces do
    // not separate fields, so "1 2 3" gives only 1, and "1e" or "." stops the row. A trailing
    // comma adds nothing.
    const std::pair<const wchar_t*, std::vector<double>> cases[] = {
        {L"1, 2, 3", {1, 2, 3}},
        {L"1 2 3", {1}},
        {L"1, 2, x", {1, 2}},
        {L"some words", {}},
        {L" .5 ,5. , -1e-2,+3E+1", {0.5, 5.0, -0.01, 30.0}},
        {L"1e, 2", {1}},
        {L"1, 2,", {1, 2}},
        {L"., 1", {}},
    };
    for (const auto& c : cases) {
        CTable_SquareRaw raw(*cd);
        raw.AddDataRow(c.first);
        ASSERT_EQ(raw.get_DataRows().size(), 1u);
        EXPECT_EQ(raw.get_DataRows()[0], c.second) << std::string(c.first, c.first + wcslen(c.first));
    }
}

TEST(SquareTableRaw, ClassLists) {
    auto cd = LoadDescriptors();
    {
        CTable_SquareRaw raw(*cd);
        // The list stops at the out-of-range 2147483648, so only 5 is kept, at index 5.
        raw.AddClassListNumeric(L"CLASS_LIST_NUMERIC(5, 2147483648, 3)");
        EXPECT_EQ(raw.get_ListValues(), std::vector<int32_t>({5}));
        EXPECT_EQ(raw.get_ListIndices(), std::vector<int32_t>({5}));
        // A second list is ignored once one is taken, so no names are recorded.
        raw.AddClassListLiteral(L"CLASS_LIST_LITERAL(three)");  // a list is already taken
        EXPECT_TRUE(raw.get_ListNames().empty());
    }
    {
        CTable_SquareRaw raw(*cd);
        // The keyword is matched without regard to case. Spaces and tabs are trimmed and the empty
        // piece is skipped. The unknown name "nothing" maps to index 0 and the background's
        // generated name to index 2.
        raw.AddClassListLiteral(L"Class_List_Literal ( four ,\tcls_999,, nothing )");
        EXPECT_EQ(raw.get_ListNames(), std::vector<std::wstring>({L"four", L"cls_999", L"nothing"}));
        EXPECT_EQ(raw.get_ListIndices(), std::vector<int32_t>({4, 2, 0}));
        EXPECT_FALSE(raw.is_Valid());
        // LookUp returns the value passed in until the raw table has been validated.
        EXPECT_EQ(raw.LookUp(4, 4, 9.0), 9.0);  // not validated yet: the current value
    }
}

// ===========================================================================
// Typed tables

TEST(TypedTables, Defaults) {
    struct Case {
        const char* name;
        std::shared_ptr<ITable_SquareVLM> table;
        double off, diag, background;
    };
    // Each row gives the type's off-diagonal default, its diagonal, and the value in the
    // background row and column. Over the range 2 to 3 the only off-diagonal cells are background
    // ones, so plain class pairs are checked after the loop.
    const Case cases[] = {
        {"edge contrast", CreateTable_EdgeContrast(2, 4), 1.0, 0.0, 0.0},
        {"variable edge depth", CreateTable_EdgeDepth(2, 4, false), 1.0, 0.0, 0.0},
        {"resistance", CreateTable_Resistance(2, 4), 1.0, 1.0, 0.0},
        {"similarity", CreateTable_Similarity(2, 4), 0.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table->get_Value(2, 2), c.diag);
        EXPECT_EQ(c.table->get_Value(3, 3), c.diag);
        EXPECT_EQ(c.table->get_Value(2, 3), c.background);
        EXPECT_EQ(c.table->get_Value(3, 2), c.background);
        EXPECT_EQ(c.table->get_IdxBegin(), 2);
        EXPECT_EQ(c.table->get_IdxEnd(), 4);
        EXPECT_EQ(c.table->get_FilePath(), L"");
        EXPECT_EQ(c.table->ReservedA(), 10);
        EXPECT_EQ(c.table->ReservedB(), 10);
    }
    // Between two classes that are not the background.
    EXPECT_EQ(CreateTable_EdgeContrast(2, 5)->get_Value(3, 4), 1.0);
    EXPECT_EQ(CreateTable_EdgeDepth(2, 5, false)->get_Value(4, 3), 1.0);
    EXPECT_EQ(CreateTable_Resistance(2, 5)->get_Value(3, 4), 1.0);
    EXPECT_EQ(CreateTable_Similarity(2, 5)->get_Value(3, 4), 0.0);

    // Only an edge depth created with true is fixed.
    EXPECT_FALSE(CreateTable_EdgeDepth(2, 4, false)->IsFixed());
    EXPECT_TRUE(CreateTable_EdgeDepth(2, 4, true)->IsFixed());
}

// The similarity validator accepts 0 through 1. A rejected value returns false, logs message 22
// and leaves the cell at its last value, 0.5. NaN is rejected too.
TEST(TypedTables, SimilarityChecksValues) {
    auto t = CreateTable_Similarity(2, 4);
    vlmtest::LogCapture log;
    for (double ok : {0.0, 1.0, 0.5}) EXPECT_TRUE(t->set_Value(3, 2, ok));
    EXPECT_EQ(t->get_Value(3, 2), 0.5);
    EXPECT_TRUE(log.log().entries.empty());
    for (double bad : {1.0000001, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        log.Clear();
        EXPECT_FALSE(t->set_Value(3, 2, bad));
        EXPECT_EQ(log.log().entries, (LogEntries{{2, Msg(22)}}));
        EXPECT_EQ(t->get_Value(3, 2), 0.5);
    }
    // The any-validator accepts NaN and has no message.
    EXPECT_TRUE(CreateValidatorAny()->IsValid(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(CreateValidatorAny()->get_Message(), L"");
}

TEST(TypedTables, SimilarityFileWithValueOutOfRange) {
    auto cd = LoadDescriptors();
    auto t = CreateTable_Similarity(2, 6);
    vlmtest::TempDir dir;
    // The 2 at (3,4) is out of range. It is logged and skipped, leaving the similarity default 0,
    // while 0.5 at (4,3) is applied. The load still succeeds and records its path.
    vlmtest::WriteFileBytes(dir / "s.vtb", "VTB_TABLE\nCLASS_LIST_NUMERIC(3, 4)\n1, 2\n0.5, 1\n");
    vlmtest::LogCapture log;
    EXPECT_EQ(t->Load(dir.wpath("s.vtb"), *cd), 1);
    EXPECT_EQ(log.log().entries, (LogEntries{{2, Msg(22)}}));
    EXPECT_EQ(t->get_Value(3, 4), 0.0);
    EXPECT_EQ(t->get_Value(4, 3), 0.5);
    EXPECT_EQ(t->get_FilePath(), dir.wpath("s.vtb"));
}

TEST(TypedTables, FilePathFollowsSuccessfulLoadsOnly) {
    auto cd = LoadDescriptors();
    auto t = CreateTable_EdgeContrast(2, 6);
    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "good.vtb", "VTB_TABLE\nCLASS_LIST_NUMERIC(3)\n0\n");
    vlmtest::WriteFileBytes(dir / "bad.vtb", "no signature\n");
    const std::wstring good = dir.wpath("good.vtb");
    // The path is stored exactly as passed, "/./" included, without normalising.
    const std::wstring odd = dir.wpath(".") + L"/good.vtb";  // kept exactly as passed
    vlmtest::LogCapture log;
    ASSERT_EQ(t->Load(good, *cd), 1);
    EXPECT_EQ(t->get_FilePath(), good);
    // A failed load keeps the path of the last good one, and saving elsewhere does not change it.
    EXPECT_EQ(t->Load(dir.wpath("bad.vtb"), *cd), 10);
    EXPECT_EQ(t->get_FilePath(), good);
    ASSERT_EQ(t->Load(odd, *cd), 1);
    EXPECT_EQ(t->get_FilePath(), odd);
    EXPECT_EQ(t->Save(dir.wpath("new.vtb"), *cd), 1);
    EXPECT_EQ(t->get_FilePath(), odd);
    t->set_FilePath(L"x");
    EXPECT_EQ(t->get_FilePath(), L"x");
}

// A fixed edge depth holds one value for every cell. Its modified count is always 1, and it starts
// at 0.
TEST(TypedTables, FixedEdgeDepth) {
    auto cd = LoadDescriptors();
    auto t = CreateTable_EdgeDepth(2, 6, true);
    vlmtest::TrackerCapture tracker;
    vlmtest::LogCapture log;
    double share = -1, count = -1;
    EXPECT_FALSE(t->GetModifiedShare(share, count, true));
    EXPECT_EQ(share, 0.0);
    EXPECT_EQ(count, 1.0);
    // Any indices, even out of range, set and read the single value.
    EXPECT_TRUE(t->set_Value(-7, 99, 3.5));
    EXPECT_EQ(t->get_Value(0, 0), 3.5);
    EXPECT_EQ(t->get_Value(4, 5), 3.5);
    EXPECT_TRUE(t->GetModifiedShare(share, count, false));
    EXPECT_EQ(share, 100.0);
    EXPECT_EQ(count, 1.0);
    // Returning the value to 0 makes it unmodified again.
    EXPECT_TRUE(t->set_Value(2, 2, 0.0));
    EXPECT_FALSE(t->GetModifiedShare(share, count, true));
    EXPECT_EQ(share, 0.0);
    EXPECT_EQ(count, 1.0);
    EXPECT_EQ(t->get_IdxBegin(), 2);
    EXPECT_EQ(t->get_IdxEnd(), 6);

    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "d.vtb", "VTB_TABLE\nCLASS_LIST_NUMERIC(3)\n5\n");
    // Both Save and Load fail with status 10. They write no file, log nothing, and leave the value
    // and the empty path unchanged.
    EXPECT_EQ(t->Save(dir.wpath("out.vtb"), *cd), 10);
    EXPECT_EQ(t->Load(dir.wpath("d.vtb"), *cd), 10);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vtb"));
    EXPECT_EQ(t->get_Value(3, 3), 0.0);
    EXPECT_EQ(t->get_FilePath(), L"");
    EXPECT_TRUE(log.log().entries.empty());
    // The set_Value calls above changed the value, yet the tracker received no notice from this
    // table.
    EXPECT_EQ(tracker.count(), 0u);
}
