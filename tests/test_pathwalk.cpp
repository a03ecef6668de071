// The walk of a user's name through descriptors and the publishing road:
// which links are followed (the user's own, the folder owner's, those in a
// folder only its owner can write) and where they lead by the kernel's
// rules, and a save that keeps the earlier file whole on failure, takes the
// right permission bits and never replaces another user's file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/pathwalk.h"
#include "vlm_core/privatefolder.h"
#include "vlm_core/publish.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;
using vlmtest::TempDir;

namespace {

uid_t NobodyUid() {
    const struct passwd* user = ::getpwnam("nobody");
    return user != nullptr ? user->pw_uid : static_cast<uid_t>(-1);
}

// Why the cases that need another user's entries cannot run, or empty.
std::string ForeignMissing() {
    if (::geteuid() != 0) return "planting another user's links needs root";
    if (NobodyUid() == static_cast<uid_t>(-1)) return "the system has no user \"nobody\"";
    return std::string();
}

void Link(const std::string& text, const fs::path& at, bool foreign = false) {
    ASSERT_EQ(::symlink(text.c_str(), at.c_str()), 0) << at;
    if (foreign) {
        ASSERT_EQ(::lchown(at.c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
    }
}

void Folder(const fs::path& at, mode_t mode, bool foreign = false) {
    fs::create_directories(at);
    ASSERT_EQ(::chmod(at.c_str(), mode), 0);
    if (foreign) {
        ASSERT_EQ(::chown(at.c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
    }
}

bool SameFile(int fd, const fs::path& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Entries of |folder| whose names begin with ".~": private folders left behind.
std::vector<std::string> LeftBehind(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".~", 0) == 0) left.push_back(entry.path().filename().string());
    return left;
}

TEST(PathWalk, ResolvesLinksAsTheKernelDoes) {
    TempDir dir;
    const fs::path& d = dir.path();
    Folder(d / "real/deep", 0755);
    Folder(d / "real/keep", 0755);
    Folder(d / "ex/keep", 0755);
    Folder(d / "other", 0755);
    Link("../real/deep", d / "ex/lnk");
    Link("lnk/../keep/example.vmd", d / "ex/example.vmd");
    Link((d / "other").string(), d / "ex/abs");
    Link("../other/fresh.vbl", d / "ex/dangling");
    Link("sub/../../real", d / "ex/chain");
    Folder(d / "ex/sub", 0755);
    Link("loop2", d / "ex/loop1");
    Link("loop1", d / "ex/loop2");
    struct Case {
        const char* name;
        vlm::WalkFor purpose;
        const char* folder;  // empty: refused
        const char* leaf;
    } const cases[] = {
        {"ex/keep/plain.vmd", vlm::WalkFor::Save, "ex/keep", "plain.vmd"},
        // ".." after a folder link goes to the link target's parent, not back to "ex".
        {"ex/example.vmd", vlm::WalkFor::Save, "real/keep", "example.vmd"},
        {"ex/lnk/../keep/x", vlm::WalkFor::Save, "real/keep", "x"},
        {"ex/abs/y.tif", vlm::WalkFor::Save, "other", "y.tif"},
        // The user's own dangling link at the name leads the save to its target.
        {"ex/dangling", vlm::WalkFor::Save, "other", "fresh.vbl"},
        {"ex/chain/keep/z", vlm::WalkFor::Load, "real/keep", "z"},
        {"ex/chain", vlm::WalkFor::Folder, "real", "."},
        {"ex/lnk/", vlm::WalkFor::Folder, "real/deep", "."},
        {"ex/keep/", vlm::WalkFor::Save, "", ""},
        {"ex/keep/..", vlm::WalkFor::Save, "", ""},
        {"ex/missing/f", vlm::WalkFor::Save, "", ""},
        {"ex/keep/plain.vmd/f", vlm::WalkFor::Save, "", ""},
        {"ex/loop1", vlm::WalkFor::Save, "", ""},
        {"ex/missing", vlm::WalkFor::Folder, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlm::CWalkedName walked;
        std::wstring refusal;
        const bool walkedThrough = vlm::WalkName(d / c.name, c.purpose, walked, refusal);
        ASSERT_EQ(walkedThrough, c.folder[0] != '\0') << vlm::ToUtf8(refusal);
        if (!walkedThrough) {
            EXPECT_FALSE(refusal.empty());
            continue;
        }
        EXPECT_TRUE(SameFile(walked.FolderFd(), d / c.folder));
        EXPECT_EQ(walked.Leaf(), c.leaf);
        EXPECT_EQ(walked.Shown(), d / c.name);
        // Close-on-exec: a program the save starts must not inherit the folder.
        EXPECT_TRUE(::fcntl(walked.FolderFd(), F_GETFD) & FD_CLOEXEC);
    }
}

TEST(PathWalk, FollowsAnotherUsersLinkOnlyWhereNobodyElseCouldHavePutIt) {
    const std::string missing = ForeignMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const fs::path& d = dir.path();
    Folder(d / "mine", 0700);
    ::chmod(d.c_str(), 0755);
    Folder(d / "s0777", 0777);
    Folder(d / "s1777", 01777);
    Folder(d / "theirs", 0777, true);
    Folder(d / "closed", 0755);
    for (const char* shared : {"s0777", "s1777", "theirs", "closed"}) {
        Link((d / "mine").string(), d / shared / "folder", true);
        Link((d / "mine/f41").string(), d / shared / "file", true);
        Link((d / "mine/new").string(), d / shared / "dangling", true);
    }
    Link((d / "s0777/folder").string(), d / "own_through_theirs");
    struct Case {
        const char* name;
        bool followed;
    } const cases[] = {
        {"s0777/folder/f41", false}, {"s1777/folder/f41", false}, {"s0777/file", false},
        {"s1777/file", false},       {"s0777/dangling", false},   {"s1777/dangling", false},
        // The user's own link whose target passes through one of another user's.
        {"own_through_theirs/f41", false},
        // Links of the folder's owner, and in a folder only its owner can write.
        {"theirs/folder/f41", true}, {"theirs/dangling", true}, {"closed/folder/f41", true},
        {"closed/file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlm::CWalkedName walked;
        std::wstring refusal;
        EXPECT_EQ(vlm::WalkName(d / c.name, vlm::WalkFor::Save, walked, refusal), c.followed);
        if (c.followed) {
            EXPECT_TRUE(SameFile(walked.FolderFd(), d / "mine"));
        } else {
            EXPECT_NE(refusal.find(L"nobody"), std::wstring::npos) << vlm::ToUtf8(refusal);
            EXPECT_NE(refusal.find(L"is a link that belongs to another user"), std::wstring::npos);
        }
    }
}

// Saves |text| to |name| through the road; the error text, empty on success.
std::wstring Save(const fs::path& name, const std::string& text, const vlm::PublishRule& rule = vlm::PublishRule(),
                  bool fail = false, std::wstring* backup = nullptr) {
    vlm::CWalkedName walked;
    std::wstring error;
    if (!vlm::WalkName(name, vlm::WalkFor::Save, walked, error)) return error;
    const bool saved = vlm::PublishFile(
        walked, rule,
        [&](int fd, const fs::path& through, std::wstring& why) {
            // The name given leads to the same file as the descriptor.
            struct stat a, b;
            if (::fstat(fd, &a) != 0 || ::stat(through.c_str(), &b) != 0 || a.st_ino != b.st_ino) {
                why = L"the name given does not reach the file";
                return false;
            }
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
            if (fail) why = L"the writer gave up";
            return !fail;
        },
        error, backup);
    return saved ? std::wstring() : (error.empty() ? L"?" : error);
}

mode_t ModeOf(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PublishingRoad, ReplacesWholeOrLeavesTheEarlierFileWhole) {
    TempDir dir;
    const fs::path f = dir / "table.vtb";
    vlmtest::WriteFileBytes(f, "earlier");
    const std::wstring failed = Save(f, "cut", vlm::PublishRule(), true);
    EXPECT_NE(failed.find(L"the writer gave up"), std::wstring::npos) << vlm::ToUtf8(failed);
    EXPECT_EQ(vlmtest::ReadFileBytes(f), "earlier");
    EXPECT_TRUE(LeftBehind(dir.path()).empty());

    EXPECT_EQ(Save(f, "new"), L"");
    EXPECT_EQ(vlmtest::ReadFileBytes(f), "new");
    EXPECT_TRUE(LeftBehind(dir.path()).empty());

    vlm::PublishRule backup_rule;
    backup_rule.keepEarlierAsBackup = true;
    std::wstring backup;
    EXPECT_EQ(Save(f, "newer", backup_rule, false, &backup), L"");
    EXPECT_EQ(vlmtest::ReadFileBytes(f), "newer");
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "table.vtb_bk1"), "new");
    EXPECT_EQ(backup, dir.wpath("table.vtb_bk1"));

    // A folder at the name stays a folder.
    fs::create_directory(dir / "taken");
    EXPECT_NE(Save(dir / "taken", "x"), L"");
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_TRUE(LeftBehind(dir.path()).empty());
}

TEST(PublishingRoad, TakesTheEarlierBitsOnlyFromTheUsersOwnFile) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const mode_t fresh = 0666 & ~mask;
    const bool root = ForeignMissing().empty();
    TempDir dir;
    struct Case {
        const char* name;
        mode_t earlier;  // 0: no earlier file
        bool foreign;
        mode_t expected;  // 0: refused
    } const cases[] = {
        {"none", 0, false, fresh},
        {"own0640", 0640, false, 0640},
        {"own0604", 0604, false, 0604},
        {"own6777", 06777, false, 0777},
        {"own1755", 01755, false, 0755},
        {"theirs0666", 0666, true, 0},
        {"theirs6777", 06777, true, 0},
    };
    for (const Case& c : cases) {
        if (c.foreign && !root) continue;
        SCOPED_TRACE(c.name);
        const fs::path f = dir / c.name;
        if (c.earlier != 0) {
            vlmtest::WriteFileBytes(f, "earlier");
            if (c.foreign) {
                ASSERT_EQ(::chown(f.c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
            }
            ASSERT_EQ(::chmod(f.c_str(), c.earlier), 0);
        }
        const std::wstring error = Save(f, "new");
        if (c.expected == 0) {
            EXPECT_NE(error.find(L"belongs to another user (nobody)"), std::wstring::npos) << vlm::ToUtf8(error);
            EXPECT_EQ(vlmtest::ReadFileBytes(f), "earlier");
            EXPECT_EQ(ModeOf(f), c.earlier);
        } else {
            EXPECT_EQ(error, L"");
            EXPECT_EQ(vlmtest::ReadFileBytes(f), "new");
            EXPECT_EQ(ModeOf(f), c.expected);
        }
    }
    EXPECT_TRUE(LeftBehind(dir.path()).empty());
}

TEST(PrivateFolder, IsMadeInTheWalkedFolderAndGoesWithItsContent) {
    TempDir dir;
    fs::create_directory(dir / "real");
    Link("real", dir / "alias");
    vlm::CWalkedName walked;
    std::wstring refusal;
    ASSERT_TRUE(vlm::WalkName(dir / "alias/out.tif", vlm::WalkFor::Save, walked, refusal));
    {
        const vlm::CPrivateFolder work(walked);
        ASSERT_TRUE(work.IsMade()) << vlm::ToUtf8(work.ErrorText());
        EXPECT_TRUE(::fcntl(work.Fd(), F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(::fcntl(work.ParentFd(), F_GETFD) & FD_CLOEXEC);
        vlmtest::WriteFileBytes(work.Inside(), "x");
        const std::vector<std::string> made = LeftBehind(dir / "real");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].rfind(".~out.tif.", 0), 0u);
        EXPECT_EQ(work.Path(), dir / "alias" / made[0]);
        // A library's message naming the folder through its descriptor names it as the user does.
        EXPECT_EQ(work.ShownText(vlm::FromPath(work.Inside()) + L" failed"),
                  vlm::FromPath(dir / "alias" / made[0] / "out.tif") + L" failed");
    }
    EXPECT_TRUE(LeftBehind(dir / "real").empty());
}

}  // namespace
