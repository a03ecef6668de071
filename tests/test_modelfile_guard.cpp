// A model file that holds a change another program has not finished is never
// turned into a damaged one, and a load reads the model and no more: through
// the built make_example and vlm_cmd, against the sqlite3 program editing the
// same model, another user's files beside it and files that are no model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

bool HaveSqliteProgram() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

// What the sqlite3 program answers to |sql| on |file| (its first line).
std::string SqliteSays(const fs::path& file, const std::string& sql) {
    const std::string cmd = "sqlite3 " + vlmtest::Quote(U8(file)) + " " + vlmtest::Quote(sql) + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p)) out = line;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Waits for |ready|, checked every few milliseconds, for at most a minute.
bool WaitFor(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The sqlite3 program editing a model, fed statement by statement, as a user
// at a terminal would.
class SqliteEdit {
public:
    explicit SqliteEdit(const fs::path& file) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::dup2(fds[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::close(fds[1]);
            ::execlp("sqlite3", "sqlite3", U8(file).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        m_In = fds[1];
    }
    ~SqliteEdit() {
        Kill();
        Finish();
    }
    bool Started() const { return m_Pid > 0 && m_In >= 0; }
    void Send(const std::string& sql) {
        const std::string line = sql + "\n";
        ASSERT_EQ(::write(m_In, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // Killed as a crash or a power cut stops it: nothing more is written.
    void Kill() {
        if (m_Pid > 0) ::kill(m_Pid, SIGKILL);
    }
    // Ends the input and waits for the program to end; its exit status.
    int Finish() {
        if (m_In >= 0) ::close(m_In);
        m_In = -1;
        int status = -1;
        if (m_Pid > 0) ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        return status;
    }

private:
    pid_t m_Pid = -1;
    int m_In = -1;
};

// True while some program holds SQLite's reserved lock on |file|: it is
// changing the model.
bool ReservedLockHeld(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000001;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool JournalHasContent(const fs::path& journal) {
    std::error_code ec;
    if (fs::file_size(journal, ec) < 28 || ec) return false;
    const std::string head = vlmtest::ReadFileBytes(journal).substr(0, 28);
    return head != std::string(28, '\0');
}

class ModelGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = m_Dir.path() / "ex";
        const vlmtest::ProgramRun made = Make({});
        ASSERT_EQ(made.code, 0) << made.out;
        m_Model = m_Folder / "example.vmd";
        ASSERT_TRUE(fs::is_regular_file(m_Model));
    }

    vlmtest::ProgramRun Make(const std::vector<std::string>& more) {
        std::vector<std::string> args = {U8(m_Folder)};
        args.insert(args.end(), more.begin(), more.end());
        return vlmtest::RunProgram(MAKE_EXAMPLE_PATH, args, m_Dir.path());
    }

    vlmtest::ProgramRun Load(const fs::path& model) {
        return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(model), "-o", U8(m_Dir.path() / "res" / "r")},
                                   m_Dir.path());
    }

    fs::path Side(const std::string& ending) const { return fs::path(U8(m_Model) + ending); }

    vlmtest::TempDir m_Dir;
    fs::path m_Folder;
    fs::path m_Model;
};

}  // namespace

// An edit in the sqlite3 program killed part-way leaves the model half
// changed and the journal that undoes it: a save then is refused with advice
// that, followed, brings the model back whole, and the save goes through
// afterwards.
TEST_F(ModelGuardTest, AKilledSqliteEditRefusesTheSaveAndTheAdviceRecoversTheModel) {
    if (!HaveSqliteProgram()) GTEST_SKIP() << "the sqlite3 program is not installed";
    const std::string radius_before = SqliteSays(m_Model, "SELECT count(*) FROM vlm_table_metrics;");
    const std::string before = vlmtest::ReadFileBytes(m_Model);
    {
        SqliteEdit edit(m_Model);
        ASSERT_TRUE(edit.Started());
        // A cache of one page makes SQLite write the change into the file
        // before its commit, keeping the pages it replaced in the journal.
        edit.Send("PRAGMA cache_size = 1; BEGIN; UPDATE vlm_table_metrics SET metric_name = metric_name || "
                  "'-renamed-with-a-long-suffix-that-moves-rows-between-pages'; DELETE FROM vlm_table_options;");
        ASSERT_TRUE(WaitFor([&] {
            return JournalHasContent(Side("-journal")) && vlmtest::ReadFileBytes(m_Model) != before;
        })) << "the edit never reached the file";
        edit.Kill();
        edit.Finish();
    }
    const std::string half = vlmtest::ReadFileBytes(m_Model);
    const std::string journal = vlmtest::ReadFileBytes(Side("-journal"));

    const vlmtest::ProgramRun r = Make({"--force"});
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(r.Has("The model file \"" + U8(m_Model) + "\" cannot be saved: beside it stands \"" +
                      U8(Side("-journal")) + "\" (a file of yours), which SQLite would play back into the model as "
                      "an unfinished change"))
        << r.out;
    const std::string advice = "sqlite3 \"" + U8(m_Model) + "\" \"PRAGMA integrity_check\"";
    EXPECT_TRUE(r.Has(advice)) << r.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == half) << "the model was replaced";
    EXPECT_TRUE(vlmtest::ReadFileBytes(Side("-journal")) == journal) << "the journal changed";

    // Following the advice finishes the edit: SQLite undoes it whole.
    EXPECT_EQ(SqliteSays(m_Model, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(SqliteSays(m_Model, "SELECT count(*) FROM vlm_table_metrics;"), radius_before);
    EXPECT_FALSE(JournalHasContent(Side("-journal")));
    const vlmtest::ProgramRun again = Make({"--force"});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(SqliteSays(m_Model, "PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Side("-journal"))));
}

// While the sqlite3 program holds a write transaction open on the model, and
// has written into it so that its journal stands beside the model, a save
// and a load are refused as locked (not as an interrupted edit), and that
// program's commit is kept.
TEST_F(ModelGuardTest, AnOpenWriteTransactionRefusesTheSaveAndTheLoadAsLockedAndItsCommitIsKept) {
    if (!HaveSqliteProgram()) GTEST_SKIP() << "the sqlite3 program is not installed";
    SqliteEdit edit(m_Model);
    ASSERT_TRUE(edit.Started());
    edit.Send("BEGIN IMMEDIATE; CREATE TABLE mine(x); INSERT INTO mine VALUES('kept');");
    ASSERT_TRUE(WaitFor([&] { return ReservedLockHeld(m_Model) && JournalHasContent(Side("-journal")); }))
        << "the transaction never wrote its journal";
    const std::string before = vlmtest::ReadFileBytes(m_Model);

    const std::string locked = "The model file \"" + U8(m_Model) + "\" is locked by another program";
    const vlmtest::ProgramRun r = Make({"--force"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(r.Has(locked)) << r.out;
    EXPECT_FALSE(r.Has("PRAGMA integrity_check")) << r.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == before) << "the model was replaced";
    const vlmtest::ProgramRun load = Load(m_Model);
    EXPECT_EQ(load.code, 2) << load.out;
    EXPECT_TRUE(load.Has(locked)) << load.out;
    EXPECT_FALSE(load.Has("PRAGMA integrity_check")) << load.out;

    edit.Send("UPDATE vlm_table_strings SET value = 'kept by the other program' WHERE rowid = 1; COMMIT;");
    const int status = edit.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(SqliteSays(m_Model, "SELECT value FROM vlm_table_strings WHERE rowid = 1;"), "kept by the other program");
    EXPECT_EQ(SqliteSays(m_Model, "SELECT x FROM mine;"), "kept");
    EXPECT_EQ(SqliteSays(m_Model, "PRAGMA integrity_check"), "ok");
}

// A model in write-ahead-log mode is written through its log, with no lock
// on the file itself: a program that has it open, reading, writing or with
// changes committed to its log, keeps the save away. make_example asks
// that before it writes anything (the user's notes in the batch and the
// class descriptors stay), and says the model is open there, not that an
// edit was interrupted; the other program's commit lands in the model.
TEST_F(ModelGuardTest, AModelInLogModeOpenInAnotherProgramRefusesTheSaveAndItsCommitIsKept) {
    if (!HaveSqliteProgram()) GTEST_SKIP() << "the sqlite3 program is not installed";
    ASSERT_EQ(SqliteSays(m_Model, "PRAGMA journal_mode=WAL;"), "wal");
    for (const char* leaf : {"example.vbl", "example.vds"})
        vlmtest::WriteFileBytes(m_Folder / leaf, vlmtest::ReadFileBytes(m_Folder / leaf) + "# the user's own note\n");
    SqliteEdit edit(m_Model);
    ASSERT_TRUE(edit.Started());
    edit.Send("PRAGMA wal_autocheckpoint = 0; SELECT count(*) FROM sqlite_master;");
    const std::string open_there = "The model file \"" + U8(m_Model) + "\" is locked by another program, which has "
                                   "it open";
    struct State {
        const char* what;
        const char* sql;
        std::function<bool()> reached;
    };
    const State states[] = {
        {"open", "", [&] { return fs::exists(Side("-shm")); }},
        {"in a write transaction", "BEGIN IMMEDIATE; CREATE TABLE mine(x); INSERT INTO mine VALUES('kept');",
         [&] { return fs::exists(Side("-shm")); }},
        {"with its change committed to the log", "COMMIT;",
         [&] { return SqliteSays(m_Model, "SELECT x FROM mine;") == "kept"; }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        if (*state.sql) edit.Send(state.sql);
        ASSERT_TRUE(WaitFor(state.reached)) << "the other program never got there";
        std::vector<std::string> before;
        for (const char* leaf : {"example.vmd", "example.vbl", "example.vds", "example.tif"})
            before.push_back(vlmtest::ReadFileBytes(m_Folder / leaf));
        const vlmtest::ProgramRun r = Make({"--force"});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(r.Has(open_there)) << r.out;
        EXPECT_FALSE(r.Has("interrupted")) << r.out;
        EXPECT_FALSE(r.Has("PRAGMA integrity_check")) << r.out;
        std::vector<std::string> after;
        for (const char* leaf : {"example.vmd", "example.vbl", "example.vds", "example.tif"})
            after.push_back(vlmtest::ReadFileBytes(m_Folder / leaf));
        EXPECT_TRUE(after == before) << "a file of the example was rewritten";
        EXPECT_TRUE(fs::exists(Side("-shm"))) << "the other program's index was taken away";
    }
    fs::create_directories(m_Dir.path() / "res");
    const vlmtest::ProgramRun load = Load(m_Model);
    EXPECT_EQ(load.code, 2) << load.out;
    EXPECT_TRUE(load.Has(open_there)) << load.out;
    EXPECT_FALSE(load.Has("PRAGMA integrity_check")) << load.out;
    const int status = edit.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(SqliteSays(m_Model, "SELECT x FROM mine;"), "kept");
    EXPECT_EQ(SqliteSays(m_Model, "PRAGMA integrity_check"), "ok");
}

// A link at a side name is followed by SQLite: it is never a leftover, so
// the save never removes it. One leading to a change refuses the save and
// leaves the model as it is; one leading to a finished journal or nowhere
// lets the model be saved, and stays.
TEST_F(ModelGuardTest, ALinkBesideTheModelIsNoLeftover) {
    struct Case {
        const char* what;
        std::string bytes;
        bool exists;
        bool refused;
    };
    const Case cases[] = {
        {"a journal holding a change", "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(504, '\0'), true, true},
        {"a zeroed journal", std::string(512, '\0'), true, false},
        {"nothing", "", false, false},
    };
    const fs::path elsewhere = m_Dir.path() / "kept";
    fs::create_directories(elsewhere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = elsewhere / "j";
        fs::remove(target);
        if (c.exists) vlmtest::WriteFileBytes(target, c.bytes);
        fs::create_symlink(target, Side("-journal"));
        const std::string before = vlmtest::ReadFileBytes(m_Model);
        const vlmtest::ProgramRun r = Make({"--force"});
        if (c.refused) {
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_TRUE(r.Has(U8(Side("-journal")))) << r.out;
            EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == before) << "the model was replaced";
        } else {
            EXPECT_EQ(r.code, 0) << r.out;
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Side("-journal")))) << "the link was removed";
        EXPECT_EQ(fs::exists(target), c.exists);
        if (c.exists) {
            EXPECT_TRUE(vlmtest::ReadFileBytes(target) == c.bytes);
        }
        fs::remove(Side("-journal"));
    }
}

// What a finished change leaves beside a model (an empty or zeroed journal,
// an index without a log, a log of no frames) does not stop a save, and is
// taken away once the new model is in place; a log with frames stops it.
TEST_F(ModelGuardTest, LeftoversOfFinishedChangesGoAndALogWithFramesStopsTheSave) {
    struct Case {
        const char* what;
        const char* ending;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"an empty journal", "-journal", "", false},
        {"a zeroed journal", "-journal", std::string(512, '\0'), false},
        {"a lone index", "-shm", std::string(32768, '\0'), false},
        {"a log of no frames", "-wal", std::string(32, '\x01'), false},
        {"a log with frames", "-wal", std::string(32 + 24 + 4096, '\x01'), true},
        {"a journal with a header", "-journal", "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(504, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlmtest::WriteFileBytes(Side(c.ending), c.bytes);
        const std::string before = vlmtest::ReadFileBytes(m_Model);
        const vlmtest::ProgramRun r = Make({"--force"});
        if (c.refused) {
            EXPECT_NE(r.code, 0) << r.out;
            EXPECT_TRUE(r.Has("cannot be saved: beside it stands \"" + U8(Side(c.ending)) + "\" (a file of yours)"))
                << r.out;
            EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == before) << "the model was replaced";
            EXPECT_TRUE(vlmtest::ReadFileBytes(Side(c.ending)) == c.bytes) << "the side file changed";
            fs::remove(Side(c.ending));
        } else {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_FALSE(fs::exists(fs::symlink_status(Side(c.ending)))) << "the leftover stayed";
        }
    }
}

// What a finished change of the user's own leaves beside a model (the zeroed
// journal SQLite keeps in its PERSIST mode, an empty journal, a lone index,
// a log of no frames) is no edit to finish: the model loads, and the file is
// left as it was. Another user's empty journal still stops the load.
TEST_F(ModelGuardTest, TheUsersOwnLeftoversDoNotStopTheLoad) {
    struct Case {
        const char* what;
        const char* ending;
        std::string bytes;  // empty with |persist|: made by the sqlite3 program itself
        bool persist;
    };
    const Case cases[] = {
        {"a journal SQLite kept zeroed", "-journal", "", true},
        {"an empty journal", "-journal", "", false},
        {"a lone index", "-shm", std::string(32768, '\0'), false},
        {"a log of no frames", "-wal", std::string(32, '\x01'), false},
    };
    fs::create_directories(m_Dir.path() / "res");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.persist) {
            if (!HaveSqliteProgram()) continue;
            SqliteSays(m_Model, "PRAGMA journal_mode=PERSIST; CREATE TABLE t(x);");
            ASSERT_TRUE(fs::is_regular_file(Side(c.ending))) << "sqlite3 kept no journal";
            ASSERT_FALSE(JournalHasContent(Side(c.ending)));
        } else {
            vlmtest::WriteFileBytes(Side(c.ending), c.bytes);
        }
        const std::string left = vlmtest::ReadFileBytes(Side(c.ending));
        const vlmtest::ProgramRun r = Load(m_Model);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("beside it stands")) << r.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(Side(c.ending)) == left) << "the leftover was changed";
        fs::remove(Side(c.ending));
    }
    if (::geteuid() != 0) return;
    const fs::path shared = m_Dir.path() / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path model = shared / "plan.vmd";
    fs::copy_file(m_Model, model);
    const fs::path wal = fs::path(U8(model) + "-wal");
    // Shorter than a log's header: a leftover, were it the user's.
    const vlmtest::ProgramRun planted = vlmtest::RunProgram(FOREIGN_USER_PATH, {"file", U8(wal), "0644"}, m_Dir.path());
    ASSERT_EQ(planted.code, 0) << planted.out;
    const vlmtest::ProgramRun theirs = Load(model);
    EXPECT_EQ(theirs.code, 2) << theirs.out;
    EXPECT_TRUE(theirs.Has("beside it stands \"" + U8(wal) + "\" (a file of another user, nobody)")) << theirs.out;
}

// A named pipe, a socket or a device where SQLite keeps an unfinished change
// holds none: the load refuses saying what it is and to remove it, without
// the advice to open the model (a tool would stop on it for good), and the
// save refuses naming it and leaves it where it is.
TEST_F(ModelGuardTest, ASpecialFileBesideTheModelIsNoEditToFinish) {
    const fs::path socket_side = Side("-shm");
    const std::pair<const char*, const char*> cases[] = {
        {"-journal", "a named pipe"},
        {"-wal", "a named pipe"},
        {"-shm", "a socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const fs::path side = Side(c.first);
        if (side == socket_side) {
            ASSERT_TRUE(vlmtest::MakeSocketAt(side));
        } else {
            ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
        }
        const std::string named = "beside it stands \"" + U8(side) + "\" (" + c.second + " of yours), which holds "
                                  "no unfinished edit: it is " + c.second + ", not a regular file";
        const vlmtest::ProgramRun load = Load(m_Model);
        EXPECT_EQ(load.code, 2) << load.out;
        EXPECT_TRUE(load.Has("The model file \"" + U8(m_Model) + "\" was not loaded: " + named)) << load.out;
        EXPECT_TRUE(load.Has("Remove it, then load the model again.")) << load.out;
        EXPECT_FALSE(load.Has("PRAGMA integrity_check")) << load.out;

        const std::string before = vlmtest::ReadFileBytes(m_Model);
        const vlmtest::ProgramRun save = Make({"--force"});
        EXPECT_EQ(save.code, 1) << save.out;
        EXPECT_TRUE(save.Has("The model file \"" + U8(m_Model) + "\" cannot be saved: " + named)) << save.out;
        EXPECT_TRUE(save.Has("Remove it, then save again.")) << save.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == before) << "the model was replaced";
        struct stat st {};
        ASSERT_EQ(::lstat(side.c_str(), &st), 0) << "the special file was removed";
        EXPECT_FALSE(S_ISREG(st.st_mode));
        fs::remove(side);
    }
}

// Another user's journal beside the model: the load says whose it is and
// advises to open the model with no tool until its owner or an administrator
// has removed it; the user's own gets the advice to finish the edit.
TEST_F(ModelGuardTest, TheLoadsRefusalNamesTheSideFilesOwnerAndGivesAdviceThatLosesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a file as another user needs root";
    const fs::path shared = m_Dir.path() / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path model = shared / "plan.vmd";
    fs::copy_file(m_Model, model);
    const fs::path journal = fs::path(U8(model) + "-journal");
    const std::string content = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(1016, '\x07');
    const vlmtest::ProgramRun planted =
        vlmtest::RunProgram(FOREIGN_USER_PATH, {"file", U8(journal), "0644"}, m_Dir.path());
    ASSERT_EQ(planted.code, 0) << planted.out;
    struct stat st {};
    ASSERT_EQ(::lstat(journal.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, 65534u);

    const vlmtest::ProgramRun theirs = Load(model);
    EXPECT_EQ(theirs.code, 2) << theirs.out;
    EXPECT_TRUE(theirs.Has("beside it stands \"" + U8(journal) + "\" (a file of another user, nobody)")) << theirs.out;
    EXPECT_TRUE(theirs.Has("Do not open the model with sqlite3 or any other tool until that file has been removed by "
                           "its owner or an administrator: opening the model would make SQLite do so."))
        << theirs.out;
    EXPECT_FALSE(theirs.Has("PRAGMA integrity_check")) << theirs.out;

    fs::remove(journal);
    vlmtest::WriteFileBytes(journal, content);
    const vlmtest::ProgramRun mine = Load(model);
    EXPECT_EQ(mine.code, 2) << mine.out;
    EXPECT_TRUE(mine.Has("beside it stands \"" + U8(journal) + "\" (a file of yours)")) << mine.out;
    EXPECT_TRUE(mine.Has("finish it by opening the model once with that program (for example: sqlite3 \"" +
                         U8(model) + "\" \"PRAGMA integrity_check\"), then load the model again"))
        << mine.out;
    EXPECT_FALSE(mine.Has("an administrator")) << mine.out;
}

// A file of a gigabyte of zeros is no model: its header says so, and it is
// refused without being read. A model with a gigabyte of zeros after its
// pages loads, reading its pages alone. Both in small memory.
TEST_F(ModelGuardTest, ALoadReadsTheHeaderFirstAndNoMoreThanThePages) {
    auto peak_kib = [&](const fs::path& model, int& code, std::string& out) {
        const fs::path log = m_Dir.path() / "load.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl(VLM_CMD_PATH, VLM_CMD_PATH, "-m", U8(model).c_str(), "-o", U8(m_Dir.path() / "r" / "r").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(child, &status, 0, &usage);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        out = vlmtest::ReadFileBytes(log);
        return static_cast<long>(usage.ru_maxrss);
    };
    fs::create_directories(m_Dir.path() / "r");
    // What the program takes to load and run the real model, as the yardstick.
    int code = 0;
    std::string out;
    const long plain = peak_kib(m_Model, code, out);
    ASSERT_EQ(code, 0) << out;

    const fs::path zeros = m_Dir.path() / "zeros.vmd";
    { std::ofstream(zeros.c_str()); }
    fs::resize_file(zeros, 1ull << 30);
    const long refused = peak_kib(zeros, code, out);
    EXPECT_EQ(code, 2) << out;
    EXPECT_TRUE(out.find("please check that it exists and is a Velmora 4 model file") != std::string::npos) << out;
    EXPECT_LT(refused, plain + 64 * 1024) << "the non-model was read into memory";

    const fs::path padded = m_Dir.path() / "padded.vmd";
    fs::copy_file(m_Model, padded);
    fs::resize_file(padded, fs::file_size(m_Model) + (1ull << 30));
    const long loaded = peak_kib(padded, code, out);
    EXPECT_EQ(code, 0) << out;
    EXPECT_LT(loaded, plain + 64 * 1024) << "more than the model's pages was read";
}

// A load that fails says the file cannot be opened (a load creates nothing),
// and a socket at the name is told as a socket.
TEST_F(ModelGuardTest, ALoadFailureSaysCannotBeOpenedAndTellsASocket) {
    const vlmtest::ProgramRun missing = Load(m_Dir.path() / "nowhere" / "m.vmd");
    EXPECT_EQ(missing.code, 2) << missing.out;
    EXPECT_TRUE(missing.Has("\" cannot be opened: ")) << missing.out;
    EXPECT_FALSE(missing.Has("opened or created")) << missing.out;

    const fs::path socket_path = m_Dir.path() / "s.vmd";
    ASSERT_TRUE(vlmtest::MakeSocketAt(socket_path));
    const vlmtest::ProgramRun socket_run = Load(socket_path);
    EXPECT_EQ(socket_run.code, 2) << socket_run.out;
    EXPECT_TRUE(socket_run.Has("The model file \"" + U8(socket_path) +
                               "\" cannot be opened: it is a socket, not a regular file."))
        << socket_run.out;
}

// A disk that shows every file as another user's (bindfs --force-user, as
// exFAT or a share mounted for another uid does): that owner is the user's
// for the model, so a save over the earlier model goes through; but anybody's
// file there shows it, so a side file is not taken as the user's: the save
// and the load refuse it with the advice to open the model with no tool, nor
// to remove the side file, unless the user knows it is their own.
TEST_F(ModelGuardTest, OnADiskThatMakesOwnersUpTheShownOwnerIsTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "bindfs is not installed";
    const fs::path source = m_Dir.path() / "disk";
    const fs::path mount = m_Dir.path() / "mnt";
    fs::create_directories(source);
    fs::create_directories(mount);
    const vlmtest::ProgramRun mounted =
        vlmtest::RunProgram("bindfs", {"--force-user=nobody", U8(source), U8(mount)}, m_Dir.path());
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        fs::path at;
        fs::path scratch;
        ~Unmount() { vlmtest::RunProgram("umount", {U8(at)}, scratch); }
    } unmount{mount, m_Dir.path()};

    const fs::path model = mount / "plan.vmd";
    auto save = [&]() {
        auto cat = vlm::create_Model_CAT(1);
        return vlm::create_DB_SQLite3()->Create(cat, vlm::FromPath(model)) == vlm::vlmSuccess;
    };
    vlmtest::LogCapture log;
    ASSERT_TRUE(save());
    struct stat st {};
    ASSERT_EQ(::lstat(model.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, 65534u) << "the disk does not make owners up";

    log.Clear();
    EXPECT_TRUE(save()) << (log.Texts().empty() ? std::string() : vlm::ToUtf8(log.Texts().back()));

    // An empty journal there is a leftover whoever's it is: a load goes on
    // past it, and the save takes it away once the new model is in place.
    const fs::path journal = fs::path(U8(model) + "-journal");
    vlmtest::WriteFileBytes(journal, std::string());
    const vlmtest::ProgramRun past = Load(model);
    EXPECT_NE(past.code, 2) << past.out;
    EXPECT_FALSE(past.Has("which SQLite would")) << past.out;
    log.Clear();
    EXPECT_TRUE(save()) << (log.Texts().empty() ? std::string() : vlm::ToUtf8(log.Texts().back()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(journal))) << "the leftover journal stayed";

    // A journal holding a change shows the owner anybody's file shows there:
    // it is told as a file whose owner cannot be told, not as another
    // user's, with the advice that loses nothing.
    const std::string change = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(1016, '\x07');
    vlmtest::WriteFileBytes(journal, change);
    const std::string before = vlmtest::ReadFileBytes(model);
    log.Clear();
    EXPECT_FALSE(save());
    const std::wstring untold = L"beside it stands \"" + vlm::FromPath(journal) + L"\" (a file; this disk shows "
                                L"every file as nobody's, so whose it is cannot be told)";
    bool told = false;
    for (const std::wstring& text : log.Texts())
        told = told || (text.find(untold) != std::wstring::npos &&
                        text.find(L"Do not open the model with sqlite3 or any other tool") != std::wstring::npos);
    EXPECT_TRUE(told) << "the refusal takes the journal as the user's or another user's";
    EXPECT_TRUE(vlmtest::ReadFileBytes(model) == before) << "the model was replaced";
    const vlmtest::ProgramRun load = Load(model);
    EXPECT_EQ(load.code, 2) << load.out;
    EXPECT_TRUE(load.Has("\" (a file; this disk shows every file as nobody's, so whose it is cannot be told)"))
        << load.out;
    EXPECT_FALSE(load.Has("another user")) << load.out;
    EXPECT_TRUE(load.Has("Do not open the model with sqlite3 or any other tool")) << load.out;
    EXPECT_FALSE(load.Has("PRAGMA integrity_check")) << load.out;
    // It may be the rest of the user's own edit cut short: removed, it would
    // leave the model with half of that change, so removing it is no advice.
    EXPECT_FALSE(load.Has("removed by its owner or an administrator")) << load.out;
    EXPECT_TRUE(load.Has("Do not remove the file: it may hold the rest of a change")) << load.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(journal) == change) << "the journal changed";
}

// A named pipe or a socket at the model's name belongs to a program that
// uses it: the save says what it is and leaves it, without waiting on it.
TEST_F(ModelGuardTest, ASaveOntoAPipeOrASocketIsRefusedAndLeavesIt) {
    const fs::path pipe_path = m_Dir.path() / "pipe.vmd";
    ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
    const fs::path socket_path = m_Dir.path() / "sock.vmd";
    ASSERT_TRUE(vlmtest::MakeSocketAt(socket_path));
    const std::pair<fs::path, const char*> cases[] = {
        {pipe_path, "it is a named pipe, not a regular file"},
        {socket_path, "it is a socket, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        vlmtest::LogCapture log;
        auto cat = vlm::create_Model_CAT(1);
        EXPECT_EQ(vlm::create_DB_SQLite3()->Create(cat, vlm::FromPath(c.first)), vlm::vlmFailure);
        EXPECT_TRUE(log.Contains(L"The model file \"" + vlm::FromPath(c.first) + L"\" cannot be saved: " +
                                 vlm::FromUtf8(c.second) + L"."));
        struct stat st {};
        ASSERT_EQ(::lstat(c.first.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "it was replaced";
    }
}
