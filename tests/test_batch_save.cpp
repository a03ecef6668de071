// Saving a batch file: paths that would not read back are refused, and the
// old file survives every failed save byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "support/test_support.h"
#include "test_drivers_double.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

using vlmtest::LogCapture;
using vlmtest::TempDir;

namespace {

// The driver id given to every record AsciiRecord builds; the tests use it as it stands and never
// change it.
const wchar_t* const kAsciiID = L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2";
// One batch line as Save writes it: path, cell size with four decimals, background, rows, columns,
// band, no-data value and type code. The tests put it in place as the old file and check after
// every failed save that it comes back byte for byte.
const char* const kOld = "/data/old.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII\n";

// Installs a fresh session over a FakeUI for its lifetime and puts back the session set_Session
// returned when it goes out of scope. Because it is a local object, the earlier session is
// restored even when an ASSERT returns from the test early.
class SessionScope {
public:
    SessionScope() { m_Previous = vlm::set_Session(vlm::create_Session(std::make_shared<vlmtest::FakeUI>())); }
    ~SessionScope() { vlm::set_Session(m_Previous); }

private:
    std::shared_ptr<vlm::ISession> m_Previous;
};

// Builds a record whose fields match kOld in everything but the path, so a saved line can be
// predicted. For example, AsciiRecord(L"/data/new.asc") saves as "/data/new.asc, 30.0000, -999,
// 400, 300, 1, 9999, IDF_ASCII", as the symlink test checks.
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

// Sorted names of everything in the folder. Comparing the result with {"keep.vbl"} makes any file
// a save leaves beside the target show up as an extra entry.
std::vector<std::string> FolderContent(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lowers the size up to which this process may write a file, for the
// lifetime of the object. Writing past it fails with an error (the signal
// is ignored); root is bound by it too, unlike by file permissions.
class FileSizeLimit {
public:
    // getrlimit runs first so the destructor can restore both limits. Only the soft limit is
    // lowered, which an unprivileged process may do. SIGXFSZ is ignored so that a write past the
    // limit returns an error instead of ending the test process; the previous handler is kept and
    // restored.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Previous);
        rlimit lowered = m_Previous;
        lowered.rlim_cur = bytes;
        m_Set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        m_Handler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Previous);
        std::signal(SIGXFSZ, m_Handler);
    }
    // Lets the test assert that setrlimit accepted the lower limit, so a setup that did not take
    // effect is not mistaken for a save that should have failed.
    bool set() const { return m_Set; }

private:
    rlimit m_Previous{};
    bool m_Set = false;
    void (*m_Handler)(int) = nullptr;
};

}  // namespace

// Every refused path is the second of two records, so the check must look at each record, not only
// the first. For each case the old file is rewritten and the save must fail. The old file must be
// unchanged and the folder must hold it alone. The log must have exactly one entry, whose first
// member is 2, naming the reason and the path.
TEST(BatchSave, RefusesPathsThatDoNotReadBack) {
    struct Case {
        const wchar_t* path;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {L"/data/x,y.asc", L"contains a comma or a line break"},
        {L"/data/x\ny.asc", L"contains a comma or a line break"},
        {L"/data/x\r.asc", L"contains a comma or a line break"},
        {L"#data/x.asc", L"begins with \"#\""},
        {L" /data/x.asc", L"begins or ends with a blank"},
        {L"/data/x.asc ", L"begins or ends with a blank"},
        {L"\t/data/x.asc", L"begins or ends with a blank"},
        {L"/data/x.asc\f", L"begins or ends with a blank"},
        {L"", L"is empty"},
    };
    TempDir dir;
    SessionScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(vlm::ToUtf8(c.path));
        // Rewritten on each pass, so the effect of one case cannot carry into the next.
        vlmtest::WriteFileBytes(dir / "keep.vbl", kOld);
        LogCapture log;
        auto batch = vlm::CreateGrdBatch();
        batch->Add(AsciiRecord(L"/data/a.asc"));
        batch->Add(AsciiRecord(c.path));
        EXPECT_EQ(batch->Save(dir.wpath("keep.vbl")), vlm::vlmFailure);
        EXPECT_EQ(vlmtest::ReadFileBytes(dir / "keep.vbl"), kOld);
        EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"keep.vbl"});
        // ASSERT rather than EXPECT, so the two checks below never index an empty log.
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_EQ(log.Texts()[0],
                  std::wstring(L"A batch file cannot hold a layer whose path ") + c.reason + L": " + c.path);
    }
}

// Three paths are saved and then loaded with a fresh batch. The loaded batch must end at index 3
// and give back every path unchanged, in the order saved.
TEST(BatchSave, PathsThatReadBackAreKept) {
    // "#", blanks and tabs inside a path, not at its ends, read back unchanged.
    TempDir dir;
    SessionScope scope;
    const std::vector<std::wstring> paths = {L"/data/#1 a.asc", L"data/a\tb.asc", L"/da ta/x#"};
    auto batch = vlm::CreateGrdBatch();
    for (const auto& p : paths) batch->Add(AsciiRecord(p));
    ASSERT_EQ(batch->Save(dir.wpath("b.vbl")), vlm::vlmSuccess);
    auto back = vlm::CreateGrdBatch();
    ASSERT_EQ(back->Load(dir.wpath("b.vbl"), false), vlm::vlmSuccess);
    ASSERT_EQ(back->get_IdxEnd(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back->get_Layer(i)->get_NameExternal(), paths[static_cast<size_t>(i)]);
}

// While the limit object lives, the 50 lines cannot all be written. The save must fail, leave kOld
// in place with no other file beside it, and log two texts: the file, then the system's reason.
// The limit is undone when its block ends, so the same batch object can then save in full.
TEST(BatchSave, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    SessionScope scope;
    vlmtest::WriteFileBytes(dir / "keep.vbl", kOld);
    auto batch = vlm::CreateGrdBatch();
    for (int i = 0; i < 50; ++i) batch->Add(AsciiRecord(L"/data/layer" + std::to_wstring(i) + L".asc"));
    LogCapture log;
    {
        // The 50 lines need some 2900 bytes; the write stops at 1000.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(batch->Save(dir.wpath("keep.vbl")), vlm::vlmFailure);
    }
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "keep.vbl"), kOld);
    EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"keep.vbl"});
    // The file is named, with the reason a full disk gives.
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Cannot write batch file: " + dir.wpath("keep.vbl"),
                                                      L"Cannot save '" + dir.wpath("keep.vbl") + L"': File too large."}));

    // Without the limit the same batch replaces the file, and no other file is left.
    ASSERT_EQ(batch->Save(dir.wpath("keep.vbl")), vlm::vlmSuccess);
    // Checking the first line and a count of 50 line breaks shows the whole new batch replaced
    // kOld.
    const std::string text = vlmtest::ReadFileBytes(dir / "keep.vbl");
    const std::string first = "/data/layer0.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
    EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"keep.vbl"});
}

// Saving through a symbolic link. The link must stay a link, the file it points to must get the
// new line and keep its mode, and no other file may be left in the target's folder.
TEST(BatchSave, ReplacedFileKeepsItsLinkAndPermissions) {
    namespace fs = std::filesystem;
    TempDir dir;
    SessionScope scope;
    fs::create_directory(dir / "real");
    vlmtest::WriteFileBytes(dir / "real" / "b.vbl", kOld);
    // The mode is set on purpose, so the check below tells a kept mode apart from whatever a newly
    // created file would get.
    fs::permissions(dir / "real" / "b.vbl", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(dir / "real" / "b.vbl", dir / "link.vbl");
    auto batch = vlm::CreateGrdBatch();
    batch->Add(AsciiRecord(L"/data/new.asc"));
    ASSERT_EQ(batch->Save(dir.wpath("link.vbl")), vlm::vlmSuccess);
    EXPECT_TRUE(fs::is_symlink(dir / "link.vbl"));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "real" / "b.vbl"),
              "/data/new.asc, 30.0000, -999, 400, 300, 1, 9999, IDF_ASCII\n");
    EXPECT_EQ(fs::status(dir / "real" / "b.vbl").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderContent(dir / "real"), std::vector<std::string>{"b.vbl"});
}
