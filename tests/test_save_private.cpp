// Saves beside another user ("nobody") in a shared folder, through the built
// make_example and vlm_cmd: the working folder of a save is closed to others
// by the program itself (its access lists too), whatever folder stands under
// its name, and what is put in place is the file the save made; a lock
// another program holds on the result folder ends the save promptly with a
// message; a replaced file keeps its group; a disk that shows every file as
// another user's still takes the user's saves; and a full disk is told as such.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paused_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const char kForeign[] = "B's file";

std::string U8(const fs::path& p) { return p.u8string(); }

struct stat StatOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

bool CanActAsNobody() {
    return vlmtest::RunProgram(FOREIGN_USER_PATH, {"check"}, fs::temp_directory_path()).code == 0;
}

// User B in a shared folder, in a process of its own: each working folder a
// save makes there (a hidden ".~" folder of another user, whose name starts
// with |prefix|) is renamed away at once and the next of A's empty folders
// in |pool| is renamed in under its name. Then, while the save goes on, B
// replaces every file of A's that appears in it: a raster by a link to A's
// |victim|, anything else by a file of B's own. Prints "swapped" for each
// folder swapped; at the end the number of files B replaced.
class Intruder {
public:
    Intruder(const fs::path& shared, const std::vector<fs::path>& pool, const fs::path& victim,
             const std::string& prefix, const std::vector<gid_t>& groups = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        // Watching starts before the child becomes B: the parent waits for it.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, shared.c_str(), IN_CREATE | IN_ONLYDIR) < 0) return;
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(in[1]);
            ::close(out[0]);
            const gid_t* list = groups.empty() ? nullptr : groups.data();
            if (::setgroups(groups.size(), list) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(3);
            _exit(Act(shared, pool, victim, prefix, watch, in[0], out[1]));
        }
        ::close(watch);
        ::close(in[0]);
        ::close(out[1]);
        m_Stop = in[1];
        m_Out = out[0];
    }
    ~Intruder() { Stop(); }

    // True once B swapped a folder (waits up to |seconds|).
    bool Swapped(int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (m_Text.find("swapped") == std::string::npos && std::chrono::steady_clock::now() < until) {
            struct pollfd p = {m_Out, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_Out, buffer, sizeof buffer);
                if (n <= 0) break;
                m_Text.append(buffer, static_cast<size_t>(n));
            }
        }
        return m_Text.find("swapped") != std::string::npos;
    }
    // The folders B swapped so far (all of them once stopped).
    int SwapCount() const {
        int count = 0;
        for (size_t at = 0; (at = m_Text.find("swapped", at)) != std::string::npos; at += 7) ++count;
        return count;
    }
    // Ends B's part; answers the number of files B replaced (-1 when B failed).
    int Stop() {
        if (m_Pid <= 0) return m_Replaced;
        ::close(m_Stop);
        char buffer[256];
        for (ssize_t n; (n = ::read(m_Out, buffer, sizeof buffer)) > 0;) m_Text.append(buffer, static_cast<size_t>(n));
        ::close(m_Out);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        const size_t at = m_Text.find("replaced ");
        m_Replaced = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos
                         ? std::atoi(m_Text.c_str() + at + 9)
                         : -1;
        return m_Replaced;
    }

private:
    static void Say(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

    // B's part; runs until |stop| closes.
    static int Act(const fs::path& shared, const std::vector<fs::path>& pool, const fs::path& victim,
                   const std::string& prefix, int watch, int stop, int out) {
        size_t next = 0;
        int replaced = 0, moved = 0;
        std::vector<fs::path> swapped;
        for (;;) {
            struct pollfd p[2] = {{stop, POLLIN, 0}, {watch, POLLIN, 0}};
            ::poll(p, 2, 1);
            if (p[0].revents != 0) break;
            alignas(struct inotify_event) char buffer[4096];
            for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
                for (char* at = buffer; at < buffer + n;) {
                    const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                    at += sizeof(struct inotify_event) + event->len;
                    const std::string name = event->len > 0 ? event->name : "";
                    if (name.compare(0, prefix.size(), prefix) != 0 || next >= pool.size()) continue;
                    const fs::path made = shared / name;
                    const fs::path away = shared / (".moved-" + std::to_string(moved++));
                    if (::rename(made.c_str(), away.c_str()) != 0) continue;
                    if (::rename(pool[next++].c_str(), made.c_str()) != 0) continue;
                    swapped.push_back(made);
                    Say(out, "swapped\n");
                }
            }
            // A's files appearing in the folders swapped in.
            for (const fs::path& folder : swapped) {
                std::error_code ec;
                for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                    const fs::path file = it->path();
                    struct stat st;
                    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid == kNobody) continue;
                    const fs::path gone = folder / (".gone-" + std::to_string(replaced));
                    if (::rename(file.c_str(), gone.c_str()) != 0) continue;
                    if (file.extension() == ".tif") {
                        if (::symlink(victim.c_str(), file.c_str()) == 0) ++replaced;
                        continue;
                    }
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                    if (fd < 0) continue;
                    Say(fd, kForeign);
                    ::close(fd);
                    ++replaced;
                }
            }
        }
        Say(out, "replaced " + std::to_string(replaced) + "\n");
        return 0;
    }

    pid_t m_Pid = -1;
    int m_Stop = -1;
    int m_Out = -1;
    int m_Replaced = -1;
    std::string m_Text;
};

class PrivateSaves : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || !CanActAsNobody())
            GTEST_SKIP() << "no other user to act as (the tests must run as root, with a user \"nobody\")";
        // A's examples in a folder every user may write, not sticky; A's
        // victim, mode 600, in A's own closed folder.
        m_Shared = m_Dir / "ex";
        fs::create_directories(m_Shared);
        ASSERT_EQ(::chmod(m_Shared.c_str(), 0777), 0);
        fs::create_directories(m_Dir / "mine");
        ASSERT_EQ(::chmod((m_Dir / "mine").c_str(), 0700), 0);
        m_Victim = m_Dir / "mine" / "victim";
        vlmtest::WriteFileBytes(m_Victim, "A's private file");
        ASSERT_EQ(::chmod(m_Victim.c_str(), 0600), 0);
    }

    vlmtest::ProgramRun MakeExample(const std::vector<std::string>& more, const std::string& umask = "022") {
        std::string command = "umask " + umask + " && exec " + vlmtest::Quote(MAKE_EXAMPLE_PATH) + " " +
                              vlmtest::Quote(U8(m_Shared));
        for (const std::string& arg : more) command += " " + vlmtest::Quote(arg);
        return vlmtest::RunProgram("/bin/sh", {"-c", command}, m_Dir.path());
    }

    // Every example file is A's and none holds B's bytes; A's victim is whole.
    void ExpectAsFilesAreAs(const std::string& out) {
        for (const char* leaf : {"example.tif", "example.vbl", "example.vmd", "example.vds", "example_contrast.vtb"}) {
            const fs::path file = m_Shared / leaf;
            if (!fs::exists(fs::symlink_status(file))) continue;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << leaf << "\n" << out;
            EXPECT_EQ(StatOf(file).st_uid, 0u) << leaf << "\n" << out;
            EXPECT_TRUE(vlmtest::ReadFileBytes(file) != kForeign) << leaf << "\n" << out;
        }
        EXPECT_TRUE(vlmtest::ReadFileBytes(m_Victim) == "A's private file") << "A's file was written over\n" << out;
        EXPECT_EQ(StatOf(m_Victim).st_mode & 07777, 0600u) << out;
    }

    // An empty folder of A's in the shared folder, of mode |mode|; with
    // |listed|, carrying an access list and a default one that give B
    // everything, where the disk keeps them (m_Listed tells).
    fs::path EmptyFolderOfAs(const std::string& name, mode_t mode, bool listed = false) {
        const fs::path folder = m_Shared / name;
        fs::create_directories(folder);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        const std::string list = vlmtest::AccessListFor(kNobody);
        m_Listed = listed;
        for (const char* which : {"system.posix_acl_access", "system.posix_acl_default"})
            m_Listed = m_Listed && ::setxattr(folder.c_str(), which, list.data(), list.size(), 0) == 0;
        return folder;
    }

    vlmtest::TempDir m_Dir;
    fs::path m_Shared, m_Victim;
    bool m_Listed = false;
};

// Right after a save made its working folder, B renames in an empty folder
// of A's that B may write (one of mode 0777; make_example's own "out" under
// umask 002 in a folder whose group B shares) and replaces what the save
// writes there: the save closes the folder before it uses it, so B cannot,
// and the example stays A's.
TEST_F(PrivateSaves, AnEmptyFolderOfTheUsersSwappedInForTheWorkingFolderIsClosedBeforeUse) {
    const struct group* shared = ::getgrnam("users");
    if (shared == nullptr) GTEST_SKIP() << "no group \"users\" for the shared-group case";
    struct Case {
        const char* name;
        bool ownOut;  // make_example's own "out" (umask 002, the folder's group B's too)
    };
    for (const Case& c : {Case{"an empty 0777 folder", false}, Case{"make_example's own out", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Shared);
        fs::remove_all(m_Dir / "handshake");
        fs::create_directories(m_Shared);
        ASSERT_EQ(::chown(m_Shared.c_str(), 0, shared->gr_gid), 0);
        ASSERT_EQ(::chmod(m_Shared.c_str(), c.ownOut ? 02777 : 0777), 0);
        const auto first = MakeExample({}, c.ownOut ? "002" : "022");
        ASSERT_EQ(first.code, 0) << first.out;
        const fs::path pool = c.ownOut ? m_Shared / "out" : EmptyFolderOfAs("empty", 0777);
        if (c.ownOut) {
            ASSERT_TRUE(fs::is_empty(pool));
            ASSERT_EQ(StatOf(pool).st_mode & 0070, 0070u);
        }
        Intruder b(m_Shared, {pool}, m_Victim, ".~example.tif.", {shared->gr_gid});
        vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir.path(),
                               {"mkdirat", ".~example.tif"});
        ASSERT_TRUE(run.Reached()) << run.Finish().out;
        ASSERT_TRUE(b.Swapped(10));
        const auto& r = run.Finish();
        EXPECT_EQ(b.Stop(), 0) << r.out;
        EXPECT_EQ(r.code, 0) << r.out;
        ExpectAsFilesAreAs(r.out);
    }
}

// A's example folder in a shared 0777 folder, renamed away by B while the
// model is being saved, with a folder of B's put at its name: the program
// does not report an example where there is none, and nothing of the run
// (the results folder neither) goes into B's folder.
TEST_F(PrivateSaves, TheExampleFolderMovedAwayMidRunIsToldAndNothingGoesIntoTheNewOne) {
    const fs::path st = m_Dir / "st";
    fs::create_directories(st);
    ASSERT_EQ(::chmod(st.c_str(), 0777), 0);
    const fs::path ex = st / "ex";
    const auto first = vlmtest::RunProgram(MAKE_EXAMPLE_PATH, {U8(ex)}, m_Dir.path());
    ASSERT_EQ(first.code, 0) << first.out;
    fs::remove_all(ex / "out");
    vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, MAKE_EXAMPLE_PATH, {U8(ex), "--force"}, m_Dir.path(),
                           {"mkdirat", ".~example.vmd."});
    ASSERT_TRUE(run.Reached()) << run.Finish().out;
    // B's own scratch folder: the paused run keeps its output in the other.
    const vlmtest::TempDir scratch;
    ASSERT_EQ(vlmtest::RunProgram(FOREIGN_USER_PATH, {"rename", U8(ex), U8(st / "exA")}, scratch.path()).code, 0);
    ASSERT_EQ(vlmtest::RunProgram(FOREIGN_USER_PATH, {"mkdir", U8(ex)}, scratch.path()).code, 0);
    const auto& r = run.Finish();
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.Has("Cannot make the example in '" + U8(ex) + "': the folder was moved away or replaced")) << r.out;
    EXPECT_FALSE(r.Has("Example model:")) << r.out;
    EXPECT_TRUE(fs::is_empty(ex)) << "a file of the run went into the other user's folder";
}

// The same without help: B swaps A's empty 0777 folders in for every
// working folder of a run of make_example, run after run. Twenty runs in
// all, in rounds of four, each round in a shared folder of its own, so that
// the rounds run side by side.
class RunAfterRun : public PrivateSaves, public ::testing::WithParamInterface<int> {};

TEST_P(RunAfterRun, NoSwappedFolderLetsAnotherUserIntoASave) {
    ASSERT_EQ(MakeExample({}).code, 0);
    const int kRuns = 4;
    int swapped = 0;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<fs::path> pool;
        for (int k = 0; k < 8; ++k) pool.push_back(EmptyFolderOfAs("empty" + std::to_string(i) + "-" + std::to_string(k), 0777));
        Intruder b(m_Shared, pool, m_Victim, ".~example");
        const auto r = MakeExample({"--force"});
        EXPECT_EQ(b.Stop(), 0) << r.out;
        swapped += b.SwapCount();
        // A save either went through or failed saying why.
        if (r.code != 0) {
            EXPECT_TRUE(r.Has("somebody else")) << r.out;
        }
        ExpectAsFilesAreAs(r.out);
        if (HasFailure()) break;
    }
    EXPECT_GT(swapped, 0);
}

INSTANTIATE_TEST_SUITE_P(PrivateSaves, RunAfterRun, ::testing::Range(0, 5));

// B holds an exclusive lock on A's result folder (mode 0755, B may read it)
// for far longer than any save takes: A's run ends promptly, failing with a
// message that says why, and the folder holds no result file.
TEST_F(PrivateSaves, ALockAnotherProgramHoldsOnTheResultFolderEndsTheSaveWithAMessage) {
    ASSERT_EQ(MakeExample({}).code, 0);
    const fs::path res = m_Dir / "res";
    fs::create_directories(res);
    ASSERT_EQ(::chmod(res.c_str(), 0755), 0);
    // In a process group of its own: flock's sleep holds the lock too, and
    // goes with the group.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::setpgid(0, 0);
        ::execl(FOREIGN_USER_PATH, FOREIGN_USER_PATH, "run", "/usr/bin/flock", "-x", res.c_str(), "/bin/sleep", "40",
                static_cast<char*>(nullptr));
        _exit(127);
    }
    ::setpgid(holder, holder);
    ASSERT_GT(holder, 0);
    // The lock is taken once B's flock holds it: a lock of one's own cannot be had meanwhile.
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        const int probe = ::open(res.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(probe);
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto r = held ? vlmtest::RunProgram(VLM_CMD_PATH,
                                              {"-m", U8(m_Shared / "example.vmd"), "-o", U8(res) + "/"}, m_Dir.path())
                        : vlmtest::ProgramRun();
    ::kill(-holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(held) << "B's flock did not take the lock";
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_LT(r.seconds, 30.0) << r.out;
    EXPECT_TRUE(r.Has("locked by another program")) << r.out;
    for (const auto& e : fs::directory_iterator(res)) ADD_FAILURE() << "left in the result folder: " << e.path();
}

// The user's own folders named as a save names its working folders stay
// whatever their name, beside a run's results and beside make_example's
// saves (its model's too): one the user named so (mode 755, holding a
// folder), the user's closed thesis folder renamed so by another user in a
// shared folder (who may rename it there, not delete it), and a closed one
// of the very pattern holding the user's document.
TEST_F(PrivateSaves, TheUsersFoldersNamedAsWorkingFoldersStayBesideARunAndASave) {
    ASSERT_EQ(MakeExample({}).code, 0);
    const fs::path out = m_Dir / "out";
    fs::create_directories(out);
    ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
    struct Kept {
        fs::path file;
        std::string bytes;
    };
    std::vector<Kept> kept;
    for (const fs::path& where : {out, m_Shared}) {
        const fs::path backup = where / ".~old.backup";
        fs::create_directories(backup / "sub");
        kept.push_back({backup / "sub" / "file.txt", "the user's old results"});
        ASSERT_EQ(::chmod(backup.c_str(), 0755), 0);
        const fs::path thesis = where / "thesis";
        fs::create_directories(thesis);
        kept.push_back({where / ".~thesis.backup" / "chapter1.tex", "the user's first chapter"});
        ASSERT_EQ(::chmod(thesis.c_str(), 0700), 0);
        const auto renamed =
            vlmtest::RunProgram(FOREIGN_USER_PATH, {"rename", U8(thesis), U8(where / ".~thesis.backup")}, m_Dir.path());
        ASSERT_EQ(renamed.code, 0) << renamed.out;
        const fs::path pattern = where / ".~res.AbC123";
        fs::create_directories(pattern);
        kept.push_back({pattern / "thesis.docx", "the user's thesis"});
        ASSERT_EQ(::chmod(pattern.c_str(), 0700), 0);
    }
    for (const Kept& k : kept) vlmtest::WriteFileBytes(k.file, k.bytes);

    const auto run =
        vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(m_Shared / "example.vmd"), "-o", U8(out / "res")}, m_Dir.path());
    EXPECT_EQ(run.code, 0) << run.out;
    const auto again = MakeExample({"--force"});
    EXPECT_EQ(again.code, 0) << again.out;
    for (const Kept& k : kept) EXPECT_EQ(vlmtest::ReadFileBytes(k.file), k.bytes) << k.file << "\n" << run.out;
}

// In a shared folder whose group is handed down (set-group-id), new files
// take that group, as files made there directly do; A's earlier example
// files given another group keep it when they are replaced.
TEST_F(PrivateSaves, NewFilesTakeTheFoldersGroupAndReplacedOnesKeepTheirs) {
    // The groups' numbers are taken at once: each lookup reuses one record.
    const struct group* found = ::getgrnam("users");
    const gid_t shared = found != nullptr ? found->gr_gid : 0;
    found = ::getgrnam("nogroup");
    const gid_t other = found != nullptr ? found->gr_gid : 0;
    if (shared == 0 || other == 0) GTEST_SKIP() << "no groups \"users\" and \"nogroup\" to give the files";
    ASSERT_EQ(::chown(m_Shared.c_str(), 0, shared), 0);
    ASSERT_EQ(::chmod(m_Shared.c_str(), 02777), 0);
    ASSERT_EQ(MakeExample({}).code, 0);
    const char* leaves[] = {"example.tif", "example.vbl", "example.vmd"};
    for (const char* leaf : leaves) EXPECT_EQ(StatOf(m_Shared / leaf).st_gid, shared) << leaf;
    for (const char* leaf : leaves) ASSERT_EQ(::chown((m_Shared / leaf).c_str(), 0, other), 0);
    const ino_t before = StatOf(m_Shared / "example.vbl").st_ino;
    const auto r = MakeExample({"--force"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(StatOf(m_Shared / "example.vbl").st_ino, before) << "the batch was not written anew";
    for (const char* leaf : leaves) EXPECT_EQ(StatOf(m_Shared / leaf).st_gid, other) << leaf;
}

// A user's earlier files of a group the user is not in (given by an
// administrator): the system refuses that group to the new files, which then
// give no rights to any group rather than the earlier file's group rights to
// the user's own group. Run as "nobody", whose files they are.
TEST_F(PrivateSaves, ANewFileRefusedTheEarlierGroupGivesItsRightsToNoOtherGroup) {
    const struct group* found = ::getgrnam("users");
    if (found == nullptr) GTEST_SKIP() << "no group \"users\" to give the files";
    const gid_t users = found->gr_gid;
    ASSERT_EQ(::chmod(m_Dir.path().c_str(), 0755), 0);
    const fs::path theirs = m_Dir / "theirs";
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNogroup), 0);
    const auto first = vlmtest::RunProgram(FOREIGN_USER_PATH, {"run", MAKE_EXAMPLE_PATH, U8(theirs)}, m_Dir.path());
    ASSERT_EQ(first.code, 0) << first.out;
    const fs::path batch = theirs / "example.vbl";
    ASSERT_EQ(StatOf(batch).st_uid, kNobody);
    ASSERT_EQ(::chown(batch.c_str(), kNobody, users), 0);
    ASSERT_EQ(::chmod(batch.c_str(), 0664), 0);
    const ino_t before = StatOf(batch).st_ino;
    const auto again =
        vlmtest::RunProgram(FOREIGN_USER_PATH, {"run", MAKE_EXAMPLE_PATH, U8(theirs), "--force"}, m_Dir.path());
    ASSERT_EQ(again.code, 0) << again.out;
    const struct stat now = StatOf(batch);
    EXPECT_NE(now.st_ino, before) << "the batch was not written anew";
    EXPECT_EQ(now.st_gid, kNogroup);
    EXPECT_EQ(now.st_mode & 07777, 0604u);
}

// A disk that shows every file as another user's (bindfs --force-user):
// make_example writes its example there anew, over the earlier one, and the
// raster and batch are replaced, not refused as another user's.
TEST_F(PrivateSaves, ADiskThatShowsEveryFileAsAnotherUsersTakesTheUsersSaves) {
    if (vlmtest::RunProgram("/bin/sh", {"-c", "command -v bindfs"}, m_Dir.path()).code != 0)
        GTEST_SKIP() << "bindfs is not installed";
    const fs::path source = m_Dir / "disk";
    const fs::path mount = m_Dir / "mnt";
    fs::create_directories(source);
    fs::create_directories(mount);
    const auto mounted =
        vlmtest::RunProgram("bindfs", {"--force-user=nobody", "--force-group=nogroup", U8(source), U8(mount)},
                            m_Dir.path());
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        fs::path at;
        vlmtest::TempDir& dir;
        ~Unmount() { vlmtest::RunProgram("umount", {U8(at)}, dir.path()); }
    } unmount{mount, m_Dir};
    m_Shared = mount / "ex";
    const auto made = MakeExample({});
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_EQ(StatOf(m_Shared / "example.vbl").st_uid, kNobody);
    std::vector<std::pair<std::string, ino_t>> earlier;
    for (const char* leaf : {"example.tif", "example.vbl", "example.vmd"})
        earlier.emplace_back(leaf, StatOf(source / "ex" / leaf).st_ino);
    // The leftover of a finished change of the user's own (an empty journal),
    // shown as the made-up owner too: taken away once the new model stands.
    vlmtest::WriteFileBytes(m_Shared / "example.vmd-journal", "");
    ASSERT_EQ(StatOf(m_Shared / "example.vmd-journal").st_uid, kNobody);
    const auto again = MakeExample({"--force"});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_FALSE(again.Has("belongs to another user")) << again.out;
    EXPECT_FALSE(again.Has("of another user")) << again.out;
    for (const auto& [leaf, ino] : earlier) EXPECT_NE(StatOf(source / "ex" / leaf).st_ino, ino) << leaf << again.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_Shared / "example.vmd-journal"))) << again.out;
    for (const auto& e : fs::directory_iterator(m_Shared))
        EXPECT_NE(U8(e.path().filename()).rfind(".~", 0), 0u) << e.path();
    // The model saved there is whole: a run reads it and writes its results
    // beside it, a second one over the first one's.
    fs::create_directories(mount / "res");
    for (int n = 0; n < 2; ++n) {
        const auto run = vlmtest::RunProgram(
            VLM_CMD_PATH, {"-m", U8(m_Shared / "example.vmd"), "-o", U8(mount / "res") + "/"}, m_Dir.path());
        EXPECT_EQ(run.code, 0) << n << run.out;
    }
}

// An empty folder of A's that carries an access list (and a default one,
// handed down to every file made inside) giving B everything, renamed by B
// in for the working folder of A's first example right after the save made
// it: no file the save puts in place carries B's entry, and B can open none
// of them for writing.
TEST_F(PrivateSaves, AFolderWithAnAccessListForAnotherUserSwappedInGivesThatUserNothing) {
    ASSERT_EQ(::chmod(m_Dir.path().c_str(), 0755), 0);
    const fs::path pool = EmptyFolderOfAs("listed", 0777, true);
    if (!m_Listed) GTEST_SKIP() << "the disk of the test folders keeps no access lists";
    vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, MAKE_EXAMPLE_PATH, {U8(m_Shared)}, m_Dir.path(),
                           {"mkdirat", ".~example.tif."});
    ASSERT_TRUE(run.Reached()) << run.Finish().out;
    fs::path made;
    for (const auto& e : fs::directory_iterator(m_Shared))
        if (U8(e.path().filename()).rfind(".~example.tif.", 0) == 0) made = e.path();
    ASSERT_FALSE(made.empty());
    const vlmtest::TempDir scratch;
    for (const auto& [from, to] : {std::pair{made, m_Shared / ".moved"}, std::pair{pool, made}})
        ASSERT_EQ(vlmtest::RunProgram(FOREIGN_USER_PATH, {"rename", U8(from), U8(to)}, scratch.path()).code, 0);
    const auto& r = run.Finish();
    EXPECT_EQ(r.code, 0) << r.out;
    ExpectAsFilesAreAs(r.out);
    int files = 0;
    for (const auto& e : fs::directory_iterator(m_Shared)) {
        if (!fs::is_regular_file(e.symlink_status())) continue;
        ++files;
        EXPECT_LT(::getxattr(e.path().c_str(), "system.posix_acl_access", nullptr, 0), 0) << e.path();
        // Opened for appending, nothing written.
        const auto opened = vlmtest::RunProgram(
            FOREIGN_USER_PATH, {"run", "/bin/sh", "-c", ": >> \"$1\"", "sh", U8(e.path())}, scratch.path());
        EXPECT_NE(opened.code, 0) << "B opened " << e.path() << " for writing";
    }
    EXPECT_EQ(files, 5);
}

// A folder's mode and its two access lists, byte for byte ("-" for a list it
// does not carry).
std::string RightsOf(const fs::path& folder) {
    std::string rights = std::to_string(StatOf(folder).st_mode & 07777);
    for (const char* which : {"system.posix_acl_access", "system.posix_acl_default"}) {
        std::string list(512, '\0');
        const ssize_t size = ::getxattr(folder.c_str(), which, list.data(), list.size());
        rights += size < 0 ? std::string("|-") : "|" + list.substr(0, static_cast<size_t>(size));
    }
    return rights;
}

// A folder of A's own, holding a file, with an access list and a default one
// that give B everything, renamed by B in for the working folder of A's save
// right after the save made it: the save gives the folder up as it found it,
// its mode (group r-x under the mask rwx) and both lists byte for byte, its
// file in it.
TEST_F(PrivateSaves, AFolderOfTheUsersHoldingAFileSwappedInKeepsItsModeAndBothLists) {
    ASSERT_EQ(::chmod(m_Dir.path().c_str(), 0755), 0);
    const fs::path own = EmptyFolderOfAs("own", 0755, true);
    if (!m_Listed) GTEST_SKIP() << "the disk of the test folders keeps no access lists";
    vlmtest::WriteFileBytes(own / "notes.txt", "A's notes");
    const std::string before = RightsOf(own);
    vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, MAKE_EXAMPLE_PATH, {U8(m_Shared)}, m_Dir.path(),
                           {"mkdirat", ".~example.tif."});
    ASSERT_TRUE(run.Reached()) << run.Finish().out;
    fs::path made;
    for (const auto& e : fs::directory_iterator(m_Shared))
        if (U8(e.path().filename()).rfind(".~example.tif.", 0) == 0) made = e.path();
    ASSERT_FALSE(made.empty());
    const vlmtest::TempDir scratch;
    for (const auto& [from, to] : {std::pair{made, m_Shared / ".moved"}, std::pair{own, made}})
        ASSERT_EQ(vlmtest::RunProgram(FOREIGN_USER_PATH, {"rename", U8(from), U8(to)}, scratch.path()).code, 0);
    const auto& r = run.Finish();
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("was moved away or replaced by somebody else meanwhile")) << r.out;
    EXPECT_EQ(RightsOf(made), before) << r.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(made / "notes.txt") == "A's notes") << r.out;
    ExpectAsFilesAreAs(r.out);
}

// The same folder of A's swapped in for the working folder of a run's result
// files: the run fails saying the folder was moved away or replaced (not the
// system's "Stale file handle"), writes no result file, and the folder keeps
// its mode, both lists and its file.
TEST_F(PrivateSaves, AFolderOfTheUsersSwappedInForTheResultFilesIsToldAndKeepsItsRights) {
    ASSERT_EQ(::chmod(m_Dir.path().c_str(), 0755), 0);
    const auto first = MakeExample({});
    ASSERT_EQ(first.code, 0) << first.out;
    const fs::path own = EmptyFolderOfAs("own", 0755, true);
    if (!m_Listed) GTEST_SKIP() << "the disk of the test folders keeps no access lists";
    vlmtest::WriteFileBytes(own / "notes.txt", "A's notes");
    const std::string before = RightsOf(own);
    const fs::path res = m_Shared / "res";
    vlmtest::PausedRun run(PAUSE_AT_CALL_PATH, VLM_CMD_PATH, {"-m", U8(m_Shared / "example.vmd"), "-o", U8(res)},
                           m_Dir.path(), {"mkdirat", ".~res."});
    ASSERT_TRUE(run.Reached()) << run.Finish().out;
    fs::path made;
    for (const auto& e : fs::directory_iterator(m_Shared))
        if (U8(e.path().filename()).rfind(".~res.", 0) == 0) made = e.path();
    ASSERT_FALSE(made.empty());
    fs::rename(made, m_Shared / ".moved");
    fs::rename(own, made);
    const auto& r = run.Finish();
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("Cannot create the result file '" + U8(res) + ".patch': the working folder")) << r.out;
    EXPECT_TRUE(r.Has("was moved away or replaced by somebody else meanwhile")) << r.out;
    EXPECT_FALSE(r.Has("Stale file handle")) << r.out;
    for (const char* suffix : {".patch", ".class", ".land"}) EXPECT_FALSE(fs::exists(U8(res) + suffix)) << suffix;
    EXPECT_EQ(RightsOf(made), before) << r.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(made / "notes.txt") == "A's notes") << r.out;
}

// A full exFAT disk (through the FUSE driver, on a loop device) under a
// run's result base: the run fails, and the first result file that cannot
// be written is told with its reason, as every later one is.
TEST_F(PrivateSaves, AFullExfatDiskTellsWhyTheFirstResultFileCannotBeWritten) {
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"})
        if (vlmtest::RunProgram("/bin/sh", {"-c", std::string("command -v ") + tool}, m_Dir.path()).code != 0)
            GTEST_SKIP() << tool << " is not installed (packages exfatprogs, exfat-fuse)";
    const fs::path image = m_Dir / "exfat.img";
    const fs::path mount = m_Dir / "mnt";
    fs::create_directories(mount);
    vlmtest::WriteFileBytes(image, "");
    fs::resize_file(image, 4 << 20);
    ASSERT_EQ(vlmtest::RunProgram("mkfs.exfat", {U8(image)}, m_Dir.path()).code, 0);
    const auto attached = vlmtest::RunProgram("losetup", {"-f", "--show", U8(image)}, m_Dir.path());
    if (attached.code != 0) GTEST_SKIP() << "no loop device to be had: " << attached.out;
    const std::string device = attached.out.substr(0, attached.out.find('\n'));
    struct Detach {
        std::string device;
        fs::path mount, scratch;
        bool mounted = false;
        ~Detach() {
            if (mounted) vlmtest::RunProgram("umount", {mount.u8string()}, scratch);
            vlmtest::RunProgram("losetup", {"-d", device}, scratch);
        }
    } detach{device, mount, m_Dir.path()};
    const auto mounted = vlmtest::RunProgram("mount.exfat-fuse", {device, U8(mount)}, m_Dir.path());
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount exFAT here: " << mounted.out;
    detach.mounted = true;
    ASSERT_EQ(MakeExample({}).code, 0);
    fs::create_directories(mount / "res");
    // All but 32 kB of the disk taken: the results (about 450 kB) do not fit.
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(mount.c_str(), &disk), 0);
    const uintmax_t room = uintmax_t(disk.f_bavail) * disk.f_frsize;
    ASSERT_GT(room, 32u << 10);
    vlmtest::WriteFileBytes(mount / "fill", std::string(room - (32u << 10), '\0'));
    const auto r = vlmtest::RunProgram(
        VLM_CMD_PATH, {"-m", U8(m_Shared / "example.vmd"), "-o", U8(mount / "res") + "/"}, m_Dir.path());
    EXPECT_NE(r.code, 0) << r.out;
    int told = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Cannot write the result file") == std::string::npos) continue;
        ++told;
        EXPECT_NE(line.find("': No space left on device."), std::string::npos) << line;
    }
    EXPECT_GT(told, 0) << r.out;
    EXPECT_TRUE(fs::is_empty(mount / "res")) << r.out;
}

}  // namespace
