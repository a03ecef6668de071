// Links on the way of a save, through the built make_example and vlm_cmd:
// followed only where nobody but the user can have made or moved them or a
// folder above them (the user's own links, or the user's folder of them,
// renamed by another user in an open folder, and another user's folder of
// links, lead nowhere), still followed in the user's own
// and in sticky folders and on disks that show a made-up owner for the
// user's files, and read whole however long their text is; what stands at
// a name is looked at through the walked folder, never by the name again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// One scratch folder for the programs' output, apart from the folders looked at.
const fs::path& Scratch() {
    static vlmtest::TempDir scratch;
    return scratch.path();
}

vlmtest::ProgramRun Launch(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd = {}) {
    return vlmtest::RunProgram(program, args, Scratch(), cwd);
}

std::string ForeignUserMissing() {
    const vlmtest::ProgramRun ran = Launch(FOREIGN_USER_PATH, {"check"});
    return ran.code == 0 ? std::string() : "no other user to act as: " + ran.out;
}

void AsForeignUser(const std::vector<std::string>& args) {
    const vlmtest::ProgramRun ran = Launch(FOREIGN_USER_PATH, args);
    ASSERT_EQ(ran.code, 0) << ran.out;
}

// Every entry of |folder| with its bytes (a link with its text), and its own mode.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    struct stat st {};
    ::lstat(folder.c_str(), &st);
    files["."] = "mode " + std::to_string(st.st_mode & 07777);
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string leaf = U8(e.path().filename());
        if (fs::is_symlink(e.symlink_status()))
            files[leaf] = "link to " + U8(fs::read_symlink(e.path()));
        else if (fs::is_directory(e.symlink_status()))
            files[leaf] = "folder";
        else
            files[leaf] = vlmtest::ReadFileBytes(e.path());
    }
    return files;
}

void Folder(const fs::path& at, fs::perms mode) {
    fs::create_directories(at);
    fs::permissions(at, mode);
}

const fs::perms kOpen = fs::perms::all;
const fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;
const fs::perms kPrivate = fs::perms::owner_all;

// A's private folder: mode 700, holding a mode-600 model of A's.
fs::path PrivateFolder(const fs::path& at, bool withExample) {
    if (withExample) {
        const vlmtest::ProgramRun made = Launch(MAKE_EXAMPLE_PATH, {U8(at)});
        EXPECT_EQ(made.code, 0) << made.out;
    }
    Folder(at, kPrivate);
    vlmtest::WriteFileBytes(at / "plan.vmd", "the user's plan");
    fs::permissions(at / "plan.vmd", fs::perms::owner_read | fs::perms::owner_write);
    return at;
}

const char kAdvice[] = "a link is followed only where nobody but you can have made or moved it, so nothing is "
                       "changed: give the real path instead";

}  // namespace

// The user's own links in an open (0777) shared folder, renamed there by
// another user: "latest.vmd" (to the user's private model) into another
// user's folder as the example's model, "mine" (to the private folder) as
// the example's folder, and the user's own closed (0755) folder of the
// user's own links as the example's folder. make_example, with and without
// --force, and a run's result base there refuse naming the link, its owner
// and the folder that let another user in, and the private folder is as it
// was.
TEST(LinksOnTheWay, TheUsersOwnLinksMovedByAnotherUserInAnOpenFolderLeadNowhere) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    vlmtest::TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path priv = PrivateFolder(dir / "private", false);
    const fs::path shared = dir / "shared";
    Folder(shared, kOpen);
    fs::create_symlink(priv / "plan.vmd", shared / "latest.vmd");
    fs::create_directory_symlink(priv, shared / "mine");
    AsForeignUser({"mkdir", U8(shared / "ex")});
    AsForeignUser({"rename", U8(shared / "latest.vmd"), U8(shared / "ex" / "example.vmd")});
    AsForeignUser({"rename", U8(shared / "mine"), U8(shared / "ex2")});
    Folder(shared / "links", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::create_symlink(priv / "plan.vmd", shared / "links" / "example.vmd");
    fs::create_directory_symlink(priv, shared / "links" / "out");
    AsForeignUser({"rename", U8(shared / "links"), U8(shared / "ex3")});
    const vlmtest::ProgramRun example = Launch(MAKE_EXAMPLE_PATH, {U8(dir / "model")});
    ASSERT_EQ(example.code, 0) << example.out;
    const auto before = Snapshot(priv);
    struct Case {
        const char* folder;
        std::string refusal;
    } const cases[] = {
        {"ex", "'" + U8(shared / "ex" / "example.vmd") + "' is a link of root in '" + U8(shared / "ex") +
                   "', a folder that belongs to another user (nobody)"},
        {"ex2", "'" + U8(shared / "ex2") + "' is a link of root in '" + U8(shared) +
                    "', a folder others can write to (mode 0777, not sticky)"},
        {"ex3", "'" + U8(shared / "ex3" / "example.vmd") + "' is a link of root in '" + U8(shared / "ex3") +
                    "', but the way to it passes '" + U8(shared / "ex3") + "' in '" + U8(shared) +
                    "', a folder others can write to (mode 0777, not sticky), where anybody can have moved it"},
    };
    for (const Case& c : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.folder) + (force ? " --force" : ""));
            std::vector<std::string> args = {U8(shared / c.folder)};
            if (force) args.push_back("--force");
            const vlmtest::ProgramRun ran = Launch(MAKE_EXAMPLE_PATH, args);
            EXPECT_EQ(ran.code, 1) << ran.out;
            EXPECT_TRUE(ran.Has(c.refusal)) << ran.out;
            EXPECT_TRUE(ran.Has(kAdvice)) << ran.out;
            EXPECT_EQ(Snapshot(priv), before);
        }
    }
    const vlmtest::ProgramRun run =
        Launch(VLM_CMD_PATH, {"-m", U8(dir / "model" / "example.vmd"), "-o", U8(shared / "ex3" / "out" / "res")});
    EXPECT_NE(run.code, 0) << run.out;
    EXPECT_TRUE(run.Has("'" + U8(shared / "ex3" / "out") + "' is a link of root in '" + U8(shared / "ex3") +
                        "', but the way to it passes '" + U8(shared / "ex3") + "' in '" + U8(shared) + "'"))
        << run.out;
    EXPECT_TRUE(run.Has(kAdvice)) << run.out;
    EXPECT_EQ(Snapshot(priv), before);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "ex" / "example.vmd")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "ex2")));
}

// Another user's own 0755 folder inside an open (0777) or sticky (1777)
// shared folder, holding that user's link to the user's private folder where
// an example stands: make_example --force through it refuses, naming the
// link and its owner, and leaves the example as it was; so does a run's
// result base through it.
TEST(LinksOnTheWay, AnotherUsersFolderOfLinksToThePrivateFolderLeadsNowhere) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    vlmtest::TempDir dir;
    const fs::path priv = PrivateFolder(dir / "private", true);
    const auto before = Snapshot(priv);
    int number = 0;
    for (const fs::perms mode : {kOpen, kSticky}) {
        const fs::path shared = dir / ("shared" + std::to_string(number++));
        SCOPED_TRACE(U8(shared));
        Folder(shared, mode);
        const fs::path mix = shared / "mix";
        AsForeignUser({"mkdir", U8(mix)});
        fs::permissions(mix, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        AsForeignUser({"link", U8(priv), U8(mix / "ex2")});
        const std::string refusal =
            "'" + U8(mix / "ex2") + "' is a link that belongs to another user (nobody), in '" + U8(mix) + "'";
        const vlmtest::ProgramRun ran = Launch(MAKE_EXAMPLE_PATH, {U8(mix / "ex2"), "--force"});
        EXPECT_EQ(ran.code, 1) << ran.out;
        EXPECT_TRUE(ran.Has(refusal)) << ran.out;
        EXPECT_EQ(Snapshot(priv), before);
        const vlmtest::ProgramRun run =
            Launch(VLM_CMD_PATH, {"-m", U8(priv / "example.vmd"), "-o", U8(mix / "ex2" / "res")});
        EXPECT_NE(run.code, 0) << run.out;
        EXPECT_TRUE(run.Has(refusal)) << run.out;
        EXPECT_EQ(Snapshot(priv), before);
    }
}

// The user's own links in the user's own folder, in a sticky folder of the
// user's and in the system's /tmp lead make_example and a run there; in a
// folder the user's group may write (0775, as under a umask of 002), where a
// member can have moved them, they are refused naming the group and how to
// close the folder; in one whose access list lets another user write, the
// list is named, not the group, which may write nothing.
TEST(LinksOnTheWay, TheUsersOwnLinksInTheirOwnAndInStickyFoldersLeadThrough) {
    vlmtest::TempDir dir;
    const fs::path tmpLink = fs::path("/tmp") / (".vlm-own-link-" + std::to_string(::getpid()));
    const fs::perms closed = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    struct Case {
        fs::path holder;
        fs::perms mode;  // of the holder, made here; none: the system's /tmp
        bool followed;
        // The holder's access list gives another user everything: its group
        // bits then show the list's most, and the list is what is named.
        bool listed;
        const char* whoWrites;
    } const cases[] = {
        {dir / "home", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, true, false, ""},
        {dir / "sticky", kSticky, true, false, ""},
        {"/tmp", fs::perms::none, true, false, ""},
        {dir / "group", closed | fs::perms::group_write, false, false,
         "that the group root can write to (mode 0775, not sticky), where any member of that group can have moved "
         "it; a link is followed only where nobody but you can have made or moved it, so nothing is changed: close "
         "the folder to that group (chmod g-w '"},
        {dir / "listed", closed, false, true,
         "whose access list lets others write to it (mode 0775, not sticky), where any of them can have moved it; a "
         "link is followed only where nobody but you can have made or moved it, so nothing is changed: close the "
         "folder to them (chmod g-w '"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.holder));
        const fs::path real = dir / ("real" + std::to_string(number));
        fs::create_directories(real);
        if (c.mode != fs::perms::none) Folder(c.holder, c.mode);
        if (c.listed) {
            const std::string list = vlmtest::AccessListFor(65534);  // nobody
            if (::setxattr(c.holder.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
                std::printf("no access lists on this disk: %s\n", std::strerror(errno));
                continue;
            }
        }
        const fs::path link = c.holder == "/tmp" ? tmpLink : c.holder / ("to" + std::to_string(number));
        ++number;
        fs::create_directory_symlink(real, link);
        struct Remove {
            fs::path at;
            ~Remove() {
                std::error_code ec;
                fs::remove(at, ec);
            }
        } remove{link};
        const vlmtest::ProgramRun made = Launch(MAKE_EXAMPLE_PATH, {U8(link / "ex")});
        EXPECT_EQ(made.code, c.followed ? 0 : 1) << made.out;
        if (!c.followed) {
            EXPECT_TRUE(made.Has("'" + U8(link) + "' is a link of ")) << made.out;
            EXPECT_TRUE(made.Has("'" + U8(link) + "' is a link of root in '" + U8(c.holder) + "', a folder of yours " +
                                 c.whoWrites + U8(c.holder) + "'" + (c.listed ? ", which limits its access list too" : "") +
                                 ") or give the real path instead"))
                << made.out;
            EXPECT_TRUE(fs::is_empty(real));
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(real / "ex" / "example.vmd"));
        const vlmtest::ProgramRun ran =
            Launch(VLM_CMD_PATH, {"-m", U8(link / "ex" / "example.vmd"), "-o", U8(link / "ex" / "out" / "res")});
        EXPECT_EQ(ran.code, 0) << ran.out;
        EXPECT_TRUE(fs::is_regular_file(real / "ex" / "out" / "res.land"));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    }
}

// A disk that shows every file as another user's (bindfs --force-user, as
// exFAT or CIFS mounted for another uid and NFS squashing root do): the
// user's own links there, shown as that user's in a folder shown as that
// user's, lead make_example and a run through, an absolute one too; a link
// in a folder opened to all there is still refused, and so is anybody's link
// there that leads off that disk.
TEST(LinksOnTheWay, OnADiskShowingAnotherOwnerTheUsersOwnLinksLeadThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    if (Launch("sh", {"-c", "command -v bindfs"}).code != 0) GTEST_SKIP() << "bindfs is not installed";
    vlmtest::TempDir dir;
    const fs::path source = dir / "disk";
    const fs::path mount = dir / "mnt";
    fs::create_directories(source);
    fs::create_directories(mount);
    const vlmtest::ProgramRun mounted =
        Launch("bindfs", {"--force-user=nobody", "--force-group=nogroup", U8(source), U8(mount)});
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        fs::path at;
        ~Unmount() { Launch("umount", {U8(at)}); }
    } unmount{mount};
    fs::create_directories(mount / "real");
    fs::create_directory_symlink("real", mount / "to");
    struct stat shown {};
    ASSERT_EQ(::lstat((mount / "to").c_str(), &shown), 0);
    ASSERT_NE(shown.st_uid, ::geteuid()) << "the disk shows the user's own link as the user's";

    const vlmtest::ProgramRun made = Launch(MAKE_EXAMPLE_PATH, {U8(mount / "to" / "ex")});
    EXPECT_EQ(made.code, 0) << made.out;
    EXPECT_TRUE(fs::is_regular_file(source / "real" / "ex" / "example.vmd"));
    // An absolute link that leads to a place on that same disk, as a relative one does.
    fs::create_directory_symlink(mount / "real", mount / "abs");
    const vlmtest::ProgramRun absolute = Launch(MAKE_EXAMPLE_PATH, {U8(mount / "abs" / "ex3")});
    EXPECT_EQ(absolute.code, 0) << absolute.out;
    EXPECT_TRUE(fs::is_regular_file(source / "real" / "ex3" / "example.vmd"));
    const vlmtest::ProgramRun ran = Launch(
        VLM_CMD_PATH, {"-m", U8(mount / "to" / "ex" / "example.vmd"), "-o", U8(mount / "to" / "ex" / "out" / "res")});
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(fs::is_regular_file(source / "real" / "ex" / "out" / "res.land"));

    Folder(mount / "open", kOpen);
    fs::create_directory_symlink("../real", mount / "open" / "to");
    const vlmtest::ProgramRun open = Launch(MAKE_EXAMPLE_PATH, {U8(mount / "open" / "to" / "ex2")});
    EXPECT_EQ(open.code, 1) << open.out;
    EXPECT_TRUE(open.Has("a folder others can write to (mode 0777, not sticky)")) << open.out;
    EXPECT_FALSE(fs::exists(source / "real" / "ex2"));

    // Anybody's link there shows the made-up owner too: another user's link
    // in a folder of his (0755) that leads off the disk, to the user's
    // private example, is refused; the private folder is as it was.
    const fs::path victim = PrivateFolder(dir / "vict" / "ex", true);
    const auto before = Snapshot(victim);
    Folder(source / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(::chown((source / "shared").c_str(), 65534, 65534), 0);
    AsForeignUser({"link", U8(victim), U8(source / "shared" / "ex")});
    // Nor is a folder made there on its way.
    for (const fs::path& folder : {mount / "shared" / "ex", mount / "shared" / "ex" / "fresh"}) {
        SCOPED_TRACE(U8(folder));
        const vlmtest::ProgramRun away = Launch(MAKE_EXAMPLE_PATH, {U8(folder), "--force"});
        EXPECT_EQ(away.code, 1) << away.out;
        EXPECT_TRUE(away.Has("'" + U8(mount / "shared" / "ex") + "' is a link of nobody in '" + U8(mount / "shared") +
                             "', on a disk that shows that owner for anybody's files"))
            << away.out;
        EXPECT_TRUE(away.Has(kAdvice)) << away.out;
        EXPECT_TRUE(Snapshot(victim) == before) << "the private folder changed";
    }
    // The probes that told the owner are gone.
    for (const fs::path& folder : {source, source / "real", source / "open", source / "shared"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(U8(e.path().filename()).rfind(".~", 0), 0u) << U8(e.path());
}

// On a disk that keeps attributes in a cache (FUSE here), a file written
// the moment before a run is what the run reads: the check and the run see
// the same file, never one refused as changed meanwhile.
TEST(LinksOnTheWay, OnADiskThatCachesAttributesAFileWrittenJustBeforeARunIsRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    if (Launch("sh", {"-c", "command -v bindfs"}).code != 0) GTEST_SKIP() << "bindfs is not installed";
    vlmtest::TempDir dir;
    const fs::path source = dir / "disk";
    const fs::path mount = dir / "mnt";
    fs::create_directories(source);
    fs::create_directories(mount);
    const vlmtest::ProgramRun mounted = Launch("bindfs", {U8(source), U8(mount)});
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        fs::path at;
        ~Unmount() { Launch("umount", {U8(at)}); }
    } unmount{mount};
    struct Case {
        const char* what;
        const char* rewritten;  // written again through the disk just before the run (none: only made)
    };
    const Case cases[] = {
        {"a model just made", nullptr},
        {"its class descriptor file written again", "example.vds"},
        {"its batch file written again", "example.vbl"},
        {"its map written again", "example.tif"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ex = mount / ("ex" + std::to_string(++n));
        const vlmtest::ProgramRun made = Launch(MAKE_EXAMPLE_PATH, {U8(ex)});
        ASSERT_EQ(made.code, 0) << made.out;
        if (c.rewritten != nullptr) {
            const std::string bytes = vlmtest::ReadFileBytes(ex / c.rewritten);
            ASSERT_FALSE(bytes.empty());
            vlmtest::WriteFileBytes(ex / c.rewritten, bytes);
        }
        const vlmtest::ProgramRun ran =
            Launch(VLM_CMD_PATH, {"-m", U8(ex / "example.vmd"), "-o", U8(ex / "out" / "res")});
        EXPECT_EQ(ran.code, 0) << ran.out;
        EXPECT_TRUE(fs::is_regular_file(source / ex.filename() / "out" / "res.land")) << ran.out;
    }
}

// "-o /proc/self/cwd/res" from a working folder whose name is longer than
// the first guess at a link's length (the links of /proc show size 0): the
// results are in the working folder, not in a folder named by the first
// bytes of its name.
TEST(LinksOnTheWay, AResultBaseThroughProcSelfCwdIsTheWholeWorkingFolder) {
    vlmtest::TempDir dir;
    const vlmtest::ProgramRun made = Launch(MAKE_EXAMPLE_PATH, {U8(dir / "ex")});
    ASSERT_EQ(made.code, 0) << made.out;
    // The parent is exactly 256 bytes long, the working folder 318.
    const size_t room = 256 - U8(dir.path()).size() - 1;
    ASSERT_GT(room, 0u);
    ASSERT_LT(room, 256u);
    const fs::path parent = dir.path() / std::string(room, 'p');
    const fs::path work = parent / std::string(61, 'w');
    ASSERT_EQ(U8(parent).size(), 256u);
    ASSERT_EQ(U8(work).size(), 318u);
    fs::create_directories(work);
    const vlmtest::ProgramRun ran =
        Launch(VLM_CMD_PATH, {"-m", U8(dir / "ex" / "example.vmd"), "-o", "/proc/self/cwd/res"}, work);
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(fs::is_regular_file(work / "res.land")) << ran.out;
    std::vector<std::string> inParent;
    for (const auto& e : fs::directory_iterator(parent)) inParent.push_back(U8(e.path().filename()));
    EXPECT_EQ(inParent, std::vector<std::string>{std::string(61, 'w')});
}

// A folder at the patch-id raster's name: the check refuses the run before
// any analysis, naming it as a folder, which stays as it was, and no raster
// is published anywhere else.
TEST(LinksOnTheWay, AFolderAtThePatchIdNameIsSeenThroughTheWalkedFolder) {
    vlmtest::TempDir dir;
    fs::path model;
    vlmexample::ExampleFiles files;
    {
        const auto previousLog = vlm::set_Log(nullptr);
        const auto session = vlm::create_Session(vlm::MakeConsoleUI());
        const auto previousSession = vlm::set_Session(session);
        vlmexample::ExampleSpec spec;
        spec.rows = 40;
        spec.cols = 30;
        ASSERT_TRUE(vlmexample::MakeExample(dir / "ex", spec, &files));
        std::shared_ptr<vlm::IModel_CAT> built = vlmexample::BuildExampleModel(files);
        ASSERT_TRUE(built);
        built->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        model = dir / "ids.vmd";
        EXPECT_TRUE(vlmexample::SaveModel(built, model));
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }
    // The raster's name with "_id8" before its extension.
    const fs::path raster = files.raster;
    const fs::path ids = raster.parent_path() / (U8(raster.stem()) + "_id8" + U8(raster.extension()));
    fs::create_directories(ids / "inside");
    const auto before = Snapshot(raster.parent_path());
    const vlmtest::ProgramRun ran = Launch(VLM_CMD_PATH, {"-m", U8(model), "-o", U8(dir / "res")});
    EXPECT_NE(ran.code, 0) << ran.out;
    EXPECT_TRUE(ran.Has("'" + U8(ids) + "' is a folder, not a raster; it is left as it is.")) << ran.out;
    EXPECT_EQ(ran.Count("Analyzing file:"), 0) << ran.out;
    EXPECT_EQ(Snapshot(raster.parent_path()), before);
    EXPECT_TRUE(fs::is_directory(ids / "inside"));
}
