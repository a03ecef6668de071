// The example writer as a user starts it: asking for help, or mistyping an
// option, shows how to call it and leaves the working folder as it was; what
// stands at its names, a full disk and names too long for the system refuse
// it with the earlier files kept.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome
{
    int code = -1;
    std::string out;
    std::string err;
};

Outcome RunIn(const fs::path& folder, const std::string& argument)
{
    const fs::path out = folder / ".." / (folder.filename().string() + ".out");
    const fs::path err = folder / ".." / (folder.filename().string() + ".err");
    const std::string command = "cd '" + folder.string() + "' && '" + std::string(MAKE_EXAMPLE_PATH) + "' " +
                                argument + " > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = vlmtest::ReadFileBytes(out);
    outcome.err = vlmtest::ReadFileBytes(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

bool IsEmptyFolder(const fs::path& folder)
{
    return fs::is_directory(folder) && fs::directory_iterator(folder) == fs::directory_iterator();
}

}  // namespace

TEST(MakeExample, AnOptionIsNeverTakenForTheFolder)
{
    struct Case
    {
        const char* argument;
        bool asked_for_help;  // usage on standard output and success
    };
    const Case cases[] = {
        {"--help", true},
        {"-h", true},
        {"--force --help", true},
        {"--frobnicate", false},
        {"-x some_folder", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        vlmtest::TempDir dir;
        const fs::path work = dir / "work";
        fs::create_directories(work);
        const Outcome outcome = RunIn(work, c.argument);
        EXPECT_TRUE(IsEmptyFolder(work)) << "something was written";
        const std::string& usage_text = c.asked_for_help ? outcome.out : outcome.err;
        EXPECT_NE(usage_text.find("Usage: make_example <examples folder> [--force]"), std::string::npos)
            << "out: " << outcome.out << "\nerr: " << outcome.err;
        EXPECT_EQ(outcome.code, c.asked_for_help ? 0 : 1);
    }
}

// A folder whose name begins with '-' can still be chosen, after "--".
TEST(MakeExample, AFolderNamedLikeAnOptionFollowsTheEndOfOptions)
{
    vlmtest::TempDir dir;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const Outcome outcome = RunIn(work, "-- -examples");
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(fs::is_directory(work / "-examples"));
    EXPECT_FALSE(IsEmptyFolder(work / "-examples"));
}

// ---------------------------------------------------------------------------
// What stands at the example's names, the disk it is written to, and the
// length of its names: the example is written whole, or refused with the
// earlier files as they were.

namespace {

std::string Sha(const fs::path& path) { return vlmtest::ReadFileBytes(path); }

// make_example with |args|, stopped after a minute: a program that waits
// for ever on a pipe ends with the code of timeout(1), 124.
vlmtest::ProgramRun MakeExampleRun(const std::vector<std::string>& args, const fs::path& scratch,
                                   const fs::path& cwd = {})
{
    std::vector<std::string> all = {"60", MAKE_EXAMPLE_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return vlmtest::RunProgram("timeout", all, scratch, cwd);
}

// The names of a folder's entries, hidden ones too.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One good example, made once for the cases that plant something beside it.
class MadeExample : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new vlmtest::TempDir;
        s_first = MakeExampleRun({(s_dir->path() / "ex").string()}, s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // A copy of the good example in |folder|.
    static void CopyTo(const fs::path& folder)
    {
        fs::copy(s_dir->path() / "ex", folder, fs::copy_options::recursive);
    }
    static vlmtest::TempDir* s_dir;
    static vlmtest::ProgramRun s_first;
};
vlmtest::TempDir* MadeExample::s_dir = nullptr;
vlmtest::ProgramRun MadeExample::s_first;

// Plants a named pipe, a socket or a device at |path|; false when this user may not.
bool Plant(const std::string& kind, const fs::path& path)
{
    if (kind == "pipe") return ::mkfifo(path.c_str(), 0600) == 0;
    if (kind == "device") return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    return vlmtest::MakeSocketAt(path);
}

bool IsKind(const std::string& kind, const fs::path& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (kind == "pipe") return S_ISFIFO(st.st_mode);
    if (kind == "device") return S_ISCHR(st.st_mode);
    return S_ISSOCK(st.st_mode);
}

}  // namespace

TEST_F(MadeExample, TheLayerIsDescribedOnce)
{
    ASSERT_EQ(s_first.code, 0) << s_first.out;
    EXPECT_EQ(s_first.Count("Units not specified, meters assumed."), 1) << s_first.out;
}

// A pipe at the batch's name never stops the program (it is read without
// waiting, or not at all); a pipe, a socket or a device at the raster's name
// or at the results folder refuses the example, and is left as it stands.
TEST_F(MadeExample, ASpecialFileAtANameRefusesTheExampleWithoutWaiting)
{
    struct Case
    {
        const char* name;
        const char* kind;
        bool force;
        const char* told;  // the words that name what stands there
    };
    const Case cases[] = {
        {"example.vbl", "pipe", false, "named pipe"}, {"example.vbl", "pipe", true, "named pipe"},
        {"example.tif", "pipe", false, "named pipe"}, {"example.tif", "socket", false, "socket"},
        {"example.tif", "device", false, "device"},   {"example.tif", "device", true, "device"},
        {"out", "pipe", false, "named pipe"},         {"out", "socket", false, "socket"},
        {"out", "device", false, "device"},
    };
    ASSERT_EQ(s_first.code, 0) << s_first.out;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " at " + c.name + (c.force ? " --force" : ""));
        vlmtest::TempDir dir;
        const fs::path ex = dir / "ex";
        CopyTo(ex);
        fs::remove_all(ex / c.name);
        if (!Plant(c.kind, ex / c.name))
        {
            // A device node needs root; the pipe and socket cases still run.
            if (errno == EPERM && std::string(c.kind) == "device")
                std::printf("[  SKIPPED ] a device cannot be made by this user: %s\n", std::strerror(errno));
            else
                ADD_FAILURE() << "cannot make a " << c.kind << " here: " << std::strerror(errno);
            continue;
        }
        const std::string raster = c.name == std::string("example.tif") ? "" : Sha(ex / "example.tif");
        std::vector<std::string> args = {ex.string()};
        if (c.force) args.push_back("--force");
        const vlmtest::ProgramRun run = MakeExampleRun(args, dir.path());
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_TRUE(run.Has((ex / c.name).string())) << run.out;
        EXPECT_TRUE(run.Has(c.told)) << run.out;
        EXPECT_FALSE(run.Has("Example model:")) << run.out;
        EXPECT_TRUE(IsKind(c.kind, ex / c.name));
        if (!raster.empty()) {
            EXPECT_EQ(Sha(ex / "example.tif"), raster);
        }
    }
}

// What would refuse the model or the results folder (an unfinished edit or a
// pipe beside the model, another program writing into it, a pipe at "out")
// refuses --force before any file is written: the example, with the user's
// own edit of its class descriptors, is as it was, byte for byte.
TEST_F(MadeExample, WhatWouldRefuseTheModelOrTheResultsIsAskedBeforeAnyFileIsWritten)
{
    struct Case
    {
        const char* what;
        const char* told;
        std::function<bool(const fs::path&)> plant;
    };
    int held = -1;
    const Case cases[] = {
        {"an unfinished edit beside the model", "example.vmd-journal\" (a file of yours)",
         [](const fs::path& ex) {
             vlmtest::WriteFileBytes(ex / "example.vmd-journal",
                                     "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(1016, '\x07'));
             return true;
         }},
        {"a pipe beside the model", "it is a named pipe, not a regular file",
         [](const fs::path& ex) { return Plant("pipe", ex / "example.vmd-wal"); }},
        {"another program writing into the model", "is locked by another program",
         [&held](const fs::path& ex) {
             // SQLite's reserved lock, as a writer holds it (on the open
             // file itself, which reading the model here does not drop).
             held = ::open((ex / "example.vmd").c_str(), O_RDWR | O_CLOEXEC);
             struct flock lock{};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             lock.l_start = 0x40000001;
             lock.l_len = 1;
             return held >= 0 && ::fcntl(held, F_OFD_SETLK, &lock) == 0;
         }},
        {"a pipe at the results folder", "it is a named pipe, not a folder",
         [](const fs::path& ex) {
             fs::remove_all(ex / "out");
             return Plant("pipe", ex / "out");
         }},
    };
    ASSERT_EQ(s_first.code, 0) << s_first.out;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vlmtest::TempDir dir;
        const fs::path ex = dir / "ex";
        CopyTo(ex);
        vlmtest::WriteFileBytes(ex / "example.vds", Sha(ex / "example.vds") + "# the user's own note\n");
        ASSERT_TRUE(c.plant(ex)) << std::strerror(errno);
        std::vector<std::pair<std::string, std::string>> before;
        for (const std::string& name : Entries(ex))
            before.emplace_back(name, fs::is_regular_file(fs::symlink_status(ex / name)) ? Sha(ex / name) : "");
        const vlmtest::ProgramRun run = MakeExampleRun({ex.string(), "--force"}, dir.path());
        if (held >= 0) ::close(held);
        held = -1;
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_TRUE(run.Has(c.told)) << run.out;
        EXPECT_FALSE(run.Has("Example model:")) << run.out;
        std::vector<std::pair<std::string, std::string>> after;
        for (const std::string& name : Entries(ex))
            after.emplace_back(name, fs::is_regular_file(fs::symlink_status(ex / name)) ? Sha(ex / name) : "");
        EXPECT_TRUE(after == before) << "a file of the example was written";
    }
}

// On a disk that fills up while the new raster is written, the good raster
// stays, whole, and the program says it failed.
TEST_F(MadeExample, AFullDiskKeepsTheGoodRasterAndIsNamedAsTheCause)
{
    vlmtest::TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    // Room for one example (some 4.1 MB) and not for a second raster beside it.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=6m") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path ex = disk / "ex";
    CopyTo(ex);
    const std::vector<std::string> before = Entries(ex);
    const std::string raster = Sha(ex / "example.tif");
    const vlmtest::ProgramRun run = MakeExampleRun({ex.string(), "--force"}, dir.path());
    EXPECT_NE(run.code, 0) << run.out;
    EXPECT_FALSE(run.Has("Example model:")) << run.out;
    EXPECT_TRUE(run.Has("Cannot write the example raster '" + (ex / "example.tif").string() + "'")) << run.out;
    // The cause, not only the library's word about a scanline.
    EXPECT_TRUE(run.Has("': No space left on device")) << run.out;
    EXPECT_EQ(Sha(ex / "example.tif"), raster);
    EXPECT_EQ(Entries(ex), before);
}

// The batch and the model hold the example's names whole, and every run opens
// them (and its result files) by those names: a folder whose files would get
// names longer than the system opens is refused before anything is made.
TEST(MakeExample, NamesNoProgramCouldOpenAreRefusedUpFront)
{
    struct Case
    {
        size_t folder_bytes;  // the folder's whole name
        bool made;
    };
    // "/example_contrast.vtb" adds 21 bytes, the longest of the example's
    // names; no name may pass 4095 bytes.
    const Case cases[] = {{4090, false}, {4080, false}, {4075, false}, {4074, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder_bytes);
        vlmtest::TempDir dir;
        fs::path parent = dir.path();
        while (parent.native().size() + 1 + 200 + 1 + 1 < c.folder_bytes) parent /= std::string(200, 'd');
        fs::create_directories(parent);
        const fs::path folder = parent / std::string(c.folder_bytes - parent.native().size() - 1, 'e');
        ASSERT_EQ(folder.native().size(), c.folder_bytes);
        const vlmtest::ProgramRun run = MakeExampleRun({folder.string()}, dir.path());
        if (c.made)
        {
            EXPECT_EQ(run.code, 0) << run.out.substr(run.out.size() > 600 ? run.out.size() - 600 : 0);
            EXPECT_TRUE(fs::exists(folder / "example_contrast.vtb"));
            EXPECT_TRUE(fs::exists(folder / "example.vmd"));
        }
        else
        {
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.Has("no program can open a file by a name longer than 4095 bytes"));
            EXPECT_FALSE(fs::exists(folder)) << "something was made";
        }
    }
}

// A ".." in the folder goes to the real parent of what stands before it, as
// the shell's mkdir takes it: through a link, that is the link's target's
// parent, and the batch names the raster there.
TEST(MakeExample, AParentStepGoesToTheRealParent)
{
    vlmtest::TempDir dir;
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "other" / "deep");
    fs::create_directory_symlink("../other/deep", dir / "work" / "lnk");
    const vlmtest::ProgramRun run = MakeExampleRun({"lnk/../ex"}, dir.path(), dir / "work");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_FALSE(fs::exists(dir / "work" / "ex"));
    const fs::path real = fs::canonical(dir.path()) / "other" / "ex";
    EXPECT_TRUE(fs::exists(real / "example.vmd"));
    EXPECT_EQ(vlmtest::ReadFileBytes(real / "example.vbl").rfind((real / "example.tif").string() + ",", 0), 0u)
        << vlmtest::ReadFileBytes(real / "example.vbl");
}
