// The walk of a user's name through descriptors and the publishing road:
// which links are followed (only where nobody but the user can have made or
// moved them) and where they lead by the kernel's rules, and a save that keeps the earlier file whole on failure, takes the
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

TEST(PathWalk, FollowsALinkOnlyWhereNobodyElseCanHaveMadeOrMovedIt) {
    const bool foreign = ForeignMissing().empty();
    TempDir dir;
    const fs::path& d = dir.path();
    Folder(d / "mine", 0700);
    ::chmod(d.c_str(), 0755);
    // Folders of the user's: one only the user can write, shared ones, a
    // sticky one; and folders of another user's.
    Folder(d / "closed", 0755);
    Folder(d / "s0777", 0777);
    Folder(d / "s0775", 0775);
    Folder(d / "s1777", 01777);
    if (foreign) {
        Folder(d / "theirs0755", 0755, true);
        Folder(d / "theirs1777", 01777, true);
        Folder(d / "theirs0777", 0777, true);
    }
    for (const char* holder : {"closed", "s0777", "s0775", "s1777", "theirs0755", "theirs1777", "theirs0777"}) {
        if (!fs::exists(d / holder)) continue;
        for (const bool theirs : {false, true}) {
            if (theirs && !foreign) continue;
            const std::string who = theirs ? "their_" : "own_";
            Link((d / "mine").string(), d / holder / (who + "folder"), theirs);
            Link((d / "mine/f41").string(), d / holder / (who + "file"), theirs);
            Link("../mine/new", d / holder / (who + "dangling"), theirs);
        }
    }
    Link((d / "s0777/own_folder").string(), d / "own_through_shared");
    Link((d / "closed/own_folder").string(), d / "own_through_closed");
    // The user's own closed folders of the user's own links, standing where
    // somebody else can have moved them (or a folder above them) in.
    for (const char* holder : {"s0777", "s0775"}) {
        Folder(d / holder / "links", 0755);
        Link((d / "mine").string(), d / holder / "links/own_folder");
    }
    if (foreign) {
        Folder(d / "s1777/theirs", 0755, true);
        Folder(d / "s1777/theirs/links", 0755);
        Link((d / "mine").string(), d / "s1777/theirs/links/own_folder");
        Folder(d / "s1777/mine/links", 0755);
        Link((d / "mine").string(), d / "s1777/mine/links/own_folder");
    }
    struct Case {
        const char* name;
        bool needsForeign;
        const char* why;  // empty: followed
    } const cases[] = {
        {"closed/own_folder/f41", false, ""},
        {"closed/own_file", false, ""},
        {"closed/own_dangling", false, ""},
        {"s1777/own_folder/f41", false, ""},
        {"s1777/own_dangling", false, ""},
        {"own_through_closed/f41", false, ""},
        {"s0777/../closed/own_folder/f41", false, ""},
        {"s1777/mine/links/own_folder/f41", true, ""},
        // The user's own links, where anybody can have moved them in.
        {"s0777/own_folder/f41", false, "a folder others can write to (mode 0777, not sticky)"},
        {"s0777/own_file", false, "a folder others can write to (mode 0777, not sticky)"},
        {"s0775/own_dangling", false,
         "a folder of yours that the group root can write to (mode 0775, not sticky), where any member of that group "
         "can have moved it; a link is followed only where nobody but you can have made or moved it, so nothing is "
         "changed: close the folder to that group (chmod g-w '"},
        {"own_through_shared/f41", false, "a folder others can write to"},
        // The user's own links in a closed folder of the user's, which stands
        // where anybody (or the group) can have moved it in; and one below an
        // entry of another user's in a sticky folder.
        {"s0777/links/own_folder/f41", false, "a folder others can write to (mode 0777, not sticky)"},
        {"s0775/links/own_folder/f41", false, "a folder of yours that the group root can write to (mode 0775"},
        {"s0777/links/../links/own_folder/f41", false, "a folder others can write to (mode 0777, not sticky)"},
        {"s1777/theirs/links/own_folder/f41", true,
         "/s1777/theirs', which belongs to another user (nobody), in the sticky folder '"},
        // Another user's links, wherever they stand.
        {"closed/their_folder/f41", true, "is a link that belongs to another user (nobody), in '"},
        {"s1777/their_file", true, "is a link that belongs to another user (nobody)"},
        {"theirs0755/their_folder/f41", true, "is a link that belongs to another user (nobody)"},
        // The user's own links in another user's folder, even one closed to others.
        {"theirs0755/own_folder/f41", true, "a folder that belongs to another user (nobody)"},
        {"theirs1777/own_file", true, "a folder that belongs to another user (nobody)"},
        {"theirs0777/own_dangling", true, "a folder that belongs to another user (nobody)"},
    };
    for (const Case& c : cases) {
        if (c.needsForeign && !foreign) continue;
        SCOPED_TRACE(c.name);
        vlm::CWalkedName walked;
        std::wstring refusal;
        const bool followed = vlm::WalkName(d / c.name, vlm::WalkFor::Save, walked, refusal);
        EXPECT_EQ(followed, c.why[0] == '\0') << vlm::ToUtf8(refusal);
        if (followed) {
            EXPECT_TRUE(SameFile(walked.FolderFd(), d / "mine"));
            continue;
        }
        EXPECT_EQ(errno, EPERM);
        const std::string text = vlm::ToUtf8(refusal);
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_NE(text.find("give the real path"), std::string::npos) << text;
    }
    // The refusal names the link, its owner and its folder, and the folder
    // passed on the way where somebody else can have moved what it holds.
    {
        vlm::CWalkedName walked;
        std::wstring refusal;
        ASSERT_FALSE(vlm::WalkName(d / "s0777/links/own_folder", vlm::WalkFor::Folder, walked, refusal));
        EXPECT_EQ(vlm::ToUtf8(refusal),
                  "'" + (d / "s0777/links/own_folder").string() + "' is a link of root in '" +
                      (d / "s0777/links").string() + "', but the way to it passes '" + (d / "s0777/links").string() +
                      "' in '" + (d / "s0777").string() +
                      "', a folder others can write to (mode 0777, not sticky), where anybody can have moved it; a "
                      "link is followed only where nobody but you can have made or moved it, so nothing is changed: "
                      "give the real path instead");
    }
    if (foreign) {
        vlm::CWalkedName walked;
        std::wstring refusal;
        ASSERT_FALSE(vlm::WalkName(d / "theirs0755/own_file", vlm::WalkFor::Load, walked, refusal));
        const std::string expected = "'" + (d / "theirs0755/own_file").string() + "' is a link of root in '" +
                                     (d / "theirs0755").string() + "', a folder that belongs to another user (nobody)";
        EXPECT_EQ(vlm::ToUtf8(refusal).rfind(expected, 0), 0u) << vlm::ToUtf8(refusal);
    }
    // Nothing was probed into or left in the folders walked.
    for (const char* holder : {"closed", "s0777", "s0775", "s1777", "theirs0755", "theirs1777", "theirs0777"}) {
        if (!fs::exists(d / holder)) continue;
        EXPECT_TRUE(LeftBehind(d / holder).empty()) << holder;
    }
}

TEST(PathWalk, ReadsALinkWholeWhateverItsLength) {
    TempDir dir;
    const fs::path& d = dir.path();
    Folder(d / "a/b", 0755);
    // 2 000 bytes of "./" before the real name: longer than any first guess.
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "./";
    text += "b";
    Link(text, d / "a/long");
    std::string read;
    const int folder = ::open((d / "a").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(vlm::ReadLinkWhole(folder, "long", read));
    EXPECT_EQ(read, text);
    EXPECT_FALSE(vlm::ReadLinkWhole(folder, "b", read));
    EXPECT_EQ(errno, EINVAL);
    ::close(folder);
    vlm::CWalkedName walked;
    std::wstring refusal;
    ASSERT_TRUE(vlm::WalkName(d / "a/long/x", vlm::WalkFor::Save, walked, refusal)) << vlm::ToUtf8(refusal);
    EXPECT_TRUE(SameFile(walked.FolderFd(), d / "a/b"));
}

TEST(PathWalk, TheOwnerAFileMadeHereShowsIsTheUserOnADiskThatKeepsOwners) {
    TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    uid_t owner = 12345;
    EXPECT_TRUE(vlm::OwnerMadeUpBy(folder, owner));
    EXPECT_EQ(owner, ::geteuid());
    EXPECT_TRUE(vlm::OwnedByUserIn(::geteuid(), folder));
    EXPECT_FALSE(vlm::OwnedByUserIn(::geteuid() + 1, folder));
    ::close(folder);
    EXPECT_TRUE(fs::is_empty(dir.path()));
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
