// Saving and loading a model file as one user of a shared folder while
// another user ("nobody") acts in it: the save never reaches its target by
// name after looking at it, nothing of the other user's passes into the new
// file, and a load opens the model and nothing else. The races are widened
// from outside the programs, by a preloaded library that stops them at a
// named call until the test has done its part.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "support/paused_run.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

constexpr uid_t kNobody = 65534;

void Sql(const fs::path& db_path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(U8(db_path).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The tables of a database file, read from a copy of its bytes alone, so
// that nothing standing beside the file is looked at or played back.
std::vector<std::string> TablesOf(const fs::path& file, const fs::path& scratch) {
    std::vector<std::string> tables;
    const fs::path copy = scratch / "tables-of.db";
    fs::remove(copy);
    vlmtest::WriteFileBytes(copy, vlmtest::ReadFileBytes(file));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(U8(copy).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    fs::remove(copy);
    return tables;
}

bool Holds(const std::vector<std::string>& tables, const std::string& name) {
    for (const auto& t : tables)
        if (t == name) return true;
    return false;
}

int AsForeignUser(const std::vector<std::string>& args) {
    std::string cmd = vlmtest::Quote(FOREIGN_USER_PATH);
    for (const auto& a : args) cmd += " " + vlmtest::Quote(a);
    const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct stat StatOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// Where a program is stopped: the calls (as the preloaded library names
// them), the text their path holds, before or after the call, and how many
// matching calls pass first.
using Stop = vlmtest::PauseStop;

std::string Shown(const Stop& s) {
    return std::string(s.when) + " " + s.calls + " of \"" + s.match + "\" #" + std::to_string(s.skip + 1);
}

// Whether a thread of the process |pid| sleeps in an open of a named pipe,
// waiting for the other end: the kernel tells where each thread sleeps.
bool WaitsOnAPipe(int pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        const std::string where = vlmtest::ReadFileBytes(task.path() / "wchan");
        if (where == "wait_for_partner" || where == "fifo_open") return true;
    }
    return false;
}

struct PausedRun : vlmtest::PausedRun {
    PausedRun(const std::string& program, const std::vector<std::string>& args, const fs::path& scratch,
              const Stop& stop)
        : vlmtest::PausedRun(PAUSE_AT_CALL_PATH, program, args, scratch, stop) {}
};

class ModelRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (AsForeignUser({"check"}) != 0)
            GTEST_SKIP() << "no other user to act as (the tests must run as root, with a user \"nobody\")";
        // A's examples in a folder every user may write, not sticky: B may
        // rename A's files there. A's own folder is closed to others.
        m_Shared = m_Dir / "ex";
        fs::create_directories(m_Shared);
        ASSERT_EQ(chmod(m_Shared.c_str(), 0777), 0);
        m_Mine = m_Dir / "mine";
        fs::create_directories(m_Mine);
        ASSERT_EQ(chmod(m_Mine.c_str(), 0700), 0);
        m_Model = m_Shared / "example.vmd";
        const auto made = MakeExample({});
        ASSERT_EQ(made.code, 0) << made.out;
        ASSERT_TRUE(fs::is_regular_file(m_Model));
        ASSERT_EQ(chmod(m_Model.c_str(), 0600), 0);
    }

    vlmtest::ProgramRun MakeExample(const std::vector<std::string>& more) {
        std::vector<std::string> args = {U8(m_Shared)};
        args.insert(args.end(), more.begin(), more.end());
        return vlmtest::RunProgram(MAKE_EXAMPLE_PATH, args, m_Dir.path());
    }

    // A hot journal of B's, whose playing back puts B's table "planted" into
    // the database it is played into: a copy of A's model with the table
    // added, then a write on it killed before its commit.
    std::string PlantersJournal() {
        const fs::path source = m_Dir / "planter" / "copy.vmd";
        fs::create_directories(source.parent_path());
        fs::copy_file(m_Model, source, fs::copy_options::overwrite_existing);
        Sql(source, "CREATE TABLE planted(x); INSERT INTO planted VALUES('B was here');");
        const pid_t child = fork();
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(U8(source).c_str(), &db);
            sqlite3_exec(db,
                         "PRAGMA cache_size = 1; PRAGMA synchronous = OFF; BEGIN; DROP TABLE planted; "
                         "DELETE FROM vlm_table_strings; CREATE TABLE more(y);",
                         nullptr, nullptr, nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const std::string journal = vlmtest::ReadFileBytes(U8(source) + "-journal");
        EXPECT_FALSE(journal.empty());
        // It is one SQLite plays back: beside a copy of A's model, opened,
        // it brings B's table in.
        const fs::path probe = m_Dir / "planter" / "probe.vmd";
        fs::copy_file(m_Model, probe, fs::copy_options::overwrite_existing);
        vlmtest::WriteFileBytes(U8(probe) + "-journal", journal);
        Sql(probe, "SELECT count() FROM sqlite_master;");
        EXPECT_TRUE(Holds(TablesOf(probe, m_Dir / "planter"), "planted"));
        return journal;
    }

    // B's file at |p|: |bytes|, owned by nobody, mode |mode|.
    void PlantAsNobody(const fs::path& p, const std::string& bytes, mode_t mode) {
        vlmtest::WriteFileBytes(p, bytes);
        ASSERT_EQ(lchown(p.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
    }

    vlmtest::TempDir m_Dir;
    fs::path m_Shared, m_Mine, m_Model;
};

// B swaps A's model for a link to a database in A's closed folder while the
// save runs: nothing of that database reaches the saved model, and it stays
// as it was.
TEST_F(ModelRoadTest, TheModelSwappedForALinkWhileTheSaveRunsLeaksNothing) {
    const fs::path secret = m_Mine / "secret.vmd";
    Sql(secret, "CREATE TABLE secret(x); INSERT INTO secret VALUES('A''s secret');");
    const std::string secret_bytes = vlmtest::ReadFileBytes(secret);
    const Stop stops[] = {
        {"open,openat", "example.vmd", "after", 0},
        {"open,openat", "example.vmd", "after", 1},
        {"mkdirat", "example.vmd", "after", 0},
        {"renameat", "example.vmd", "before", 0},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(Shown(stop));
        fs::remove(m_Model);
        ASSERT_EQ(MakeExample({}).code, 0);
        ASSERT_EQ(chmod(m_Model.c_str(), 0600), 0);
        PausedRun run(MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir.path(), stop);
        ASSERT_TRUE(run.Reached()) << run.Finish().out;
        EXPECT_EQ(AsForeignUser({"rename", U8(m_Model), U8(m_Shared / "moved.vmd")}), 0);
        EXPECT_EQ(AsForeignUser({"link", U8(secret), U8(m_Model)}), 0);
        const auto& r = run.Finish();
        EXPECT_TRUE(vlmtest::ReadFileBytes(secret) == secret_bytes) << r.out;
        if (fs::is_regular_file(fs::symlink_status(m_Model))) {
            EXPECT_FALSE(Holds(TablesOf(m_Model, m_Dir.path()), "secret")) << r.out;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(m_Mine), fs::directory_iterator()), 1) << r.out;
        fs::remove(m_Shared / "moved.vmd");
    }
}

// B swaps an empty folder of B's own for the private folder a save has just
// made, before the save opens it: B could put links in it at any moment, so
// the save writes nothing through it and says why.
TEST_F(ModelRoadTest, AnotherUsersFolderSwappedInForTheWorkingFolderIsNeverWrittenThrough) {
    PausedRun run(MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir.path(), {"mkdirat", ".~example.tif", "after", 0});
    ASSERT_TRUE(run.Reached()) << run.Finish().out;
    fs::path made;
    for (const auto& entry : fs::directory_iterator(m_Shared))
        if (U8(entry.path().filename()).rfind(".~example.tif", 0) == 0) made = entry.path();
    ASSERT_FALSE(made.empty()) << run.Finish().out;
    EXPECT_EQ(AsForeignUser({"rename", U8(made), U8(m_Shared / "away")}), 0);
    EXPECT_EQ(AsForeignUser({"mkdir", U8(made)}), 0);
    const auto& r = run.Finish();
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("replaced by somebody else"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(made)) << r.out;
}

// B puts a hot journal beside A's model between two steps of a save: it is
// never played back, into the saved model or the earlier one, nor changed,
// nor given to A; no index of changes is made beside the model.
TEST_F(ModelRoadTest, AnotherUsersJournalPutBesideTheModelDuringASaveIsNeverPlayedBack) {
    const std::string journal = PlantersJournal();
    const fs::path planted = U8(m_Model) + "-journal";
    const Stop stops[] = {
        {"lstat,fstatat,statx", "example.vmd-shm", "after", 0},
        {"open,openat", "example.vmd", "after", 0},
        {"open,openat", "example.vmd", "after", 1},
        {"mkdirat", "example.vmd", "after", 0},
        {"renameat", "example.vmd", "before", 0},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(Shown(stop));
        fs::remove(planted);
        PausedRun run(MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir.path(), stop);
        ASSERT_TRUE(run.Reached()) << run.Finish().out;
        PlantAsNobody(planted, journal, 0666);
        const auto& r = run.Finish();
        EXPECT_FALSE(Holds(TablesOf(m_Model, m_Dir.path()), "planted")) << r.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(planted) == journal) << "the journal changed\n" << r.out;
        EXPECT_EQ(StatOf(planted).st_uid, kNobody) << "the journal was given to another user";
        EXPECT_FALSE(fs::exists(fs::symlink_status(U8(m_Model) + "-shm")));
    }
}

// The same between two steps of a load: the model is read, nothing beside
// it is opened, changed or made; the load refuses the log it finds after
// the read, names its owner, and gives advice that loses nothing.
TEST_F(ModelRoadTest, AnotherUsersLogPutBesideTheModelDuringALoadIsNeitherReadNorChanged) {
    const std::string journal = PlantersJournal();
    struct Case {
        const char* ending;
        Stop stop;
    };
    const Case cases[] = {
        {"-journal", {"open,openat", "example.vmd", "after", 0}},
        {"-journal", {"open,openat", "example.vmd", "after", 1}},
        {"-journal", {"open,openat", "example.vmd", "after", 2}},
        {"-wal", {"open,openat", "example.vmd", "after", 0}},
        {"-wal", {"open,openat", "example.vmd", "after", 1}},
        {"-wal", {"open,openat", "example.vmd", "after", 2}},
    };
    const std::string model_bytes = vlmtest::ReadFileBytes(m_Model);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ending) + " " + Shown(c.stop));
        const fs::path side = U8(m_Model) + c.ending;
        fs::remove(side);
        PausedRun run(VLM_CMD_PATH, {"-m", U8(m_Model), "-o", U8(m_Dir / "out" / "r")}, m_Dir.path(), c.stop);
        // A stop the load does not come to is a load that took no further step.
        if (!run.Reached()) continue;
        const std::string bytes = std::string(c.ending) == "-wal" ? std::string(4096, '\0') : journal;
        PlantAsNobody(side, bytes, 0666);
        const auto& r = run.Finish();
        EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == model_bytes) << r.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(side) == bytes) << r.out;
        EXPECT_EQ(StatOf(side).st_uid, kNobody) << "the side file was given to another user\n" << r.out;
        EXPECT_FALSE(fs::exists(fs::symlink_status(U8(m_Model) + "-shm"))) << r.out;
        // Another user's side file is played back by any tool that opens the
        // model: none is to open it until that file is gone.
        if (r.code != 0) {
            EXPECT_TRUE(r.Has("(a file of another user, nobody)")) << r.out;
            EXPECT_TRUE(r.Has("Do not open the model with sqlite3 or any other tool until that file has been "
                              "removed by its owner or an administrator"))
                << r.out;
            EXPECT_FALSE(r.Has("PRAGMA integrity_check")) << r.out;
        }
        fs::remove(side);
    }
}

// What SQLite answers to |sql| on the database at |db_path| (the first
// column of its first row), opening it as any tool would: a hot journal
// beside it is played back.
std::string SqlSays(const fs::path& db_path, const std::string& sql) {
    std::string said;
    sqlite3* db = nullptr;
    if (sqlite3_open(U8(db_path).c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) said = sqlite3_errmsg(db);
        else if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr)
            said = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else said = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return said;
}

// A's own edit of the model in another program, killed before its commit
// (as a crash stops it): true when it wrote into the model, leaving the
// journal that undoes it; false when the model was locked.
bool KilledEdit(const fs::path& model) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(U8(model).c_str(), &db);
        // A cache of one page makes SQLite write the change into the file
        // before its commit.
        const int rc = sqlite3_exec(db,
                                    "PRAGMA cache_size = 1; BEGIN; UPDATE vlm_table_metrics SET metric_name = "
                                    "metric_name || '-renamed-with-a-long-suffix-that-moves-rows-between-pages'; "
                                    "DELETE FROM vlm_table_options;",
                                    nullptr, nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool JournalHoldsChange(const fs::path& journal) {
    const std::string head = vlmtest::ReadFileBytes(journal).substr(0, 28);
    return !head.empty() && head != std::string(head.size(), '\0');
}

// An edit of A's own killed while a save looks beside the model: the save
// looks only while it holds the model's locks, so the edit either cannot
// begin, or its journal is seen and refuses the save. Either way, opening
// the model afterwards (as the refusal advises) gives a whole model, the
// one before the edit or the saved one, never the new one with the old
// journal played into it.
TEST_F(ModelRoadTest, AnEditKilledWhileTheSaveLooksBesideTheModelNeverDamagesIt) {
    const std::string options = "SELECT count(*) FROM vlm_table_options;";
    const std::string before = SqlSays(m_Model, options);
    ASSERT_NE(before, "0");
    fs::create_directories(m_Dir / "out");
    const Stop stops[] = {
        {"fstatat,statx", "example.vmd-journal", "after", 0},
        {"fstatat,statx", "example.vmd-journal", "after", 1},
    };
    int n = 0;
    for (const Stop& stop : stops) {
        SCOPED_TRACE(Shown(stop));
        PausedRun run(MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir / ("run" + std::to_string(++n)), stop);
        ASSERT_TRUE(run.Reached()) << run.Finish().out;
        const bool edited = KilledEdit(m_Model);
        const auto& r = run.Finish();
        const fs::path journal = U8(m_Model) + "-journal";
        if (r.code == 0) {
            EXPECT_FALSE(edited) << "the model was saved while an edit of it was under way\n" << r.out;
            EXPECT_FALSE(JournalHoldsChange(journal)) << "a journal was left beside the new model\n" << r.out;
        } else {
            EXPECT_TRUE(r.Has("sqlite3 \"" + U8(m_Model) + "\" \"PRAGMA integrity_check\"")) << r.out;
        }
        EXPECT_FALSE(r.Has("Example model:") && r.code != 0) << r.out;
        // Following the advice.
        EXPECT_EQ(SqlSays(m_Model, "PRAGMA integrity_check;"), "ok") << r.out;
        EXPECT_EQ(SqlSays(m_Model, options), before) << r.out;
        const auto load = vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(m_Model), "-o", U8(m_Dir / "out" / "r")},
                                              m_Dir.path());
        EXPECT_EQ(load.code, 0) << load.out;
        fs::remove(journal);
    }
}

// B takes the raster away for a moment between make_example's write of it
// and its reading it back, putting a named pipe or a link of B's at its
// name: make_example never waits on the pipe, reads nothing through the
// link, and does not report an example the name no longer leads to; the
// model it leaves runs once the raster is back.
TEST_F(ModelRoadTest, WhatIsPutAtTheRastersNameAfterItIsWrittenIsNeverTakenForIt) {
    const fs::path raster = m_Shared / "example.tif";
    const fs::path away = m_Shared / "away.tif";
    const fs::path secret = m_Mine / "secret.tif";
    fs::copy_file(raster, secret);
    fs::create_directories(m_Dir / "out");
    struct Case {
        const char* what;
        std::vector<std::string> plant;  // as B, after the raster is moved away
    };
    const Case cases[] = {
        {"a named pipe", {"run", "/usr/bin/mkfifo", "-m", "0666", U8(raster)}},
        {"a link to nowhere", {"link", U8(m_Shared / "nowhere.tif"), U8(raster)}},
        {"a link into A's folder", {"link", U8(secret), U8(raster)}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PausedRun run(MAKE_EXAMPLE_PATH, {U8(m_Shared), "--force"}, m_Dir / ("run" + std::to_string(++n)),
                      {"renameat", "example.tif", "after", 0});
        ASSERT_TRUE(run.Reached()) << run.Finish().out;
        ASSERT_EQ(AsForeignUser({"rename", U8(raster), U8(away)}), 0);
        ASSERT_EQ(AsForeignUser(c.plant), 0);
        const int pid = run.Pid();
        ASSERT_GT(pid, 0);
        run.Release();
        // A program that opened the pipe to read sleeps in that open until a
        // writer comes: it is told by where the program sleeps (a look at
        // the pipe's ends would also catch one that opens it without
        // waiting, in the moment it holds it), and let go by a writer that
        // writes nothing.
        bool waited_on_pipe = false;
        while (!run.Ended()) {
            if (WaitsOnAPipe(pid)) {
                waited_on_pipe = true;
                const int fd = ::open(raster.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto& r = run.Finish();
        EXPECT_FALSE(waited_on_pipe) << r.out;
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_FALSE(r.Has("Example model:")) << r.out;
        // B puts the raster back: what make_example left runs.
        ASSERT_EQ(AsForeignUser({"rename", U8(away), U8(raster)}), 0);
        const auto ran = vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(m_Model), "-o", U8(m_Dir / "out" / "r")},
                                             m_Dir.path());
        EXPECT_EQ(ran.code, 0) << ran.out;
    }
}

// A model that grows while it is loaded (a gigabyte added after the load
// opened it) is read to its own pages and no further: the load takes the
// memory a load of the model takes.
TEST_F(ModelRoadTest, AModelThatGrowsWhileItIsLoadedIsReadToItsPagesAlone) {
    fs::create_directories(m_Dir / "out");
    auto peak_kib = [](const vlmtest::ProgramRun& r) {
        const size_t at = r.out.rfind("peak-kib ");
        return at == std::string::npos ? -1L : std::stol(r.out.substr(at + 9));
    };
    const std::vector<std::string> load = {"-f", "peak-kib %M", VLM_CMD_PATH, "-m", U8(m_Model), "-o",
                                           U8(m_Dir / "out" / "r")};
    const vlmtest::ProgramRun plain = vlmtest::RunProgram("/usr/bin/time", load, m_Dir.path());
    ASSERT_EQ(plain.code, 0) << plain.out;
    const long yardstick = peak_kib(plain);
    ASSERT_GT(yardstick, 0) << plain.out;
    const uintmax_t size = fs::file_size(m_Model);
    int reached = 0;
    for (int skip = 0; skip < 3; ++skip) {
        const Stop stop{"open,openat", "example.vmd", "after", skip};
        SCOPED_TRACE(Shown(stop));
        PausedRun run("/usr/bin/time", load, m_Dir.path(), stop);
        if (!run.Reached()) continue;
        ++reached;
        fs::resize_file(m_Model, size + (uintmax_t(1) << 30));
        const auto& r = run.Finish();
        fs::resize_file(m_Model, size);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_LT(peak_kib(r), yardstick + 64 * 1024) << r.out;
    }
    EXPECT_GT(reached, 0) << "the load never opened the model";
}

// A file at the model's name: another user's is never read, replaced or
// taken as the start of the new model, whatever its mode; the user's own is
// replaced, its permission bits kept but for set-user-id and set-group-id.
TEST_F(ModelRoadTest, AFileAtTheModelsNameKeepsItsOwnersBitsOnlyWhenItIsTheUsers) {
    struct Case {
        uid_t owner;
        mode_t mode;
        bool saved;
        mode_t saved_mode;
    };
    const Case cases[] = {
        {kNobody, 0666, false, 0},
        {kNobody, 06777, false, 0},
        {0, 06777, true, 0777},
        {0, 0640, true, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.mode));
        fs::remove(m_Model);
        // A database with a table of its owner's, as a model started from it would keep.
        Sql(m_Model, "CREATE TABLE owners(x); INSERT INTO owners VALUES('the file''s owner');");
        ASSERT_EQ(lchown(m_Model.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(m_Model.c_str(), c.mode), 0);
        const std::string before = vlmtest::ReadFileBytes(m_Model);
        const auto r = MakeExample({"--force"});
        const struct stat st = StatOf(m_Model);
        if (c.saved) {
            EXPECT_EQ(st.st_uid, 0u) << r.out;
            EXPECT_EQ(st.st_mode & 07777, c.saved_mode) << r.out;
            EXPECT_TRUE(Holds(TablesOf(m_Model, m_Dir.path()), "vlm_models")) << r.out;
        } else {
            EXPECT_NE(r.code, 0) << r.out;
            EXPECT_TRUE(r.Has("nobody")) << "the refusal does not name the owner\n" << r.out;
            EXPECT_EQ(st.st_uid, kNobody) << r.out;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << r.out;
            EXPECT_TRUE(vlmtest::ReadFileBytes(m_Model) == before) << r.out;
        }
    }
}

// ---- in the program itself --------------------------------------------------

double SearchRadiusOf(const fs::path& file, bool& loaded) {
    auto model = vlm::create_Model_CAT(1);
    loaded = vlm::create_DB_SQLite3()->Open(model, vlm::FromPath(file)) == vlm::vlmSuccess;
    return model->get_Numeric(vlm::pclSEARCH_RADIUS);
}

bool SaveWithRadius(const fs::path& file, double radius) {
    auto model = vlm::create_Model_CAT(1);
    model->set_Numeric(vlm::pclSEARCH_RADIUS, radius);
    return vlm::create_DB_SQLite3()->Create(model, vlm::FromPath(file)) == vlm::vlmSuccess;
}

std::string IntegrityOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(U8(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// A hot journal of |file| as it stands now: a write on it killed before its
// commit. The file is then put back as it was, the journal kept aside.
std::string HotJournalOf(const fs::path& file) {
    const std::string bytes = vlmtest::ReadFileBytes(file);
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(U8(file).c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA cache_size = 1; BEGIN; DELETE FROM vlm_table_metrics; "
                     "UPDATE vlm_table_numerics SET value = -1;",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const fs::path journal = U8(file) + "-journal";
    const std::string kept = vlmtest::ReadFileBytes(journal);
    fs::remove(journal);
    fs::remove(file);
    vlmtest::WriteFileBytes(file, bytes);
    return kept;
}

// What stands at the model's name, or beside it, and is the user's own,
// never makes a save fail or reach the new file: a journal of a finished
// change is taken away, not played back; a file no model can be written
// into is replaced.
TEST(ModelFileRoad, TheUsersOwnLeftoversAtTheNameAreReplacedNotPlayedBack) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"a journal whose change was finished",
         [](const fs::path& file) {
             ASSERT_TRUE(SaveWithRadius(file, 10.0));
             const std::string journal = HotJournalOf(file);
             // The model changes much after the journal was left.
             auto model = vlm::create_Model_CAT(1);
             for (int i = 0; i < 200; ++i) {
                 auto info = vlm::CopyLayerInfo(vlm::LayerInfoINT32Ptr(), false);
                 info->set_NameExternal(L"/data/layer" + std::to_wstring(i) + L".tif");
                 model->get_InputBatch()->Add(info);
             }
             ASSERT_EQ(vlm::create_DB_SQLite3()->Create(model, vlm::FromPath(file)), vlm::vlmSuccess);
             // SQLite finishes a change by zeroing its journal's header.
             vlmtest::WriteFileBytes(U8(file) + "-journal", std::string(28, '\0') + journal.substr(28));
         }},
        {"a text file", [](const fs::path& file) { vlmtest::WriteFileBytes(file, "notes, not a model\n"); }},
        {"a damaged database",
         [](const fs::path& file) {
             ASSERT_TRUE(SaveWithRadius(file, 10.0));
             std::string bytes = vlmtest::ReadFileBytes(file);
             for (size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = '\x5A';
             fs::remove(file);
             vlmtest::WriteFileBytes(file, bytes);
         }},
        {"an empty file", [](const fs::path& file) { vlmtest::WriteFileBytes(file, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string(c.what).substr(0, 9) + ".vmd");
        ASSERT_NO_FATAL_FAILURE(c.prepare(file));
        log.Clear();
        ASSERT_TRUE(SaveWithRadius(file, 20.0)) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts().back());
        EXPECT_FALSE(fs::exists(fs::symlink_status(U8(file) + "-journal")));
        EXPECT_EQ(IntegrityOf(file), "ok");
        bool loaded = false;
        EXPECT_EQ(SearchRadiusOf(file, loaded), 20.0);
        EXPECT_TRUE(loaded);
        // The next save to the name goes through as well.
        EXPECT_TRUE(SaveWithRadius(file, 30.0));
        EXPECT_EQ(SearchRadiusOf(file, loaded), 30.0);
    }
}

// A model under a path of 4000 bytes, or with a file name of 250 bytes,
// saves, saves again over itself, and loads.
TEST(ModelFileRoad, LongPathsAndLongFileNamesSaveAndLoad) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    fs::path deep = dir.path();
    while (U8(deep).size() < 3750) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const std::string short_leaf = std::string(4000 - U8(deep).size() - 1 - 4, 'm') + ".vmd";
    const fs::path cases[] = {
        deep / short_leaf,
        dir / (std::string(246, 'n') + ".vmd"),
        deep.parent_path() / (std::string(246, 'b') + ".vmd"),
    };
    for (const fs::path& file : cases) {
        SCOPED_TRACE(std::to_string(U8(file).size()) + " bytes, leaf " +
                     std::to_string(U8(file.filename()).size()));
        ASSERT_LE(U8(file.filename()).size(), 250u);
        log.Clear();
        EXPECT_TRUE(SaveWithRadius(file, 42.0)) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts().back());
        EXPECT_TRUE(SaveWithRadius(file, 43.0)) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts().back());
        bool loaded = false;
        EXPECT_EQ(SearchRadiusOf(file, loaded), 43.0);
        EXPECT_TRUE(loaded) << vlm::ToUtf8(log.Texts().empty() ? L"" : log.Texts().back());
    }
    ASSERT_EQ(U8(cases[0]).size(), 4000u);
    ASSERT_EQ(U8(cases[1].filename()).size(), 250u);
}

// A later save by the proxy that created the file takes the same road: it
// does not write through what another user put at the journal's or the
// backup's name meanwhile.
TEST(ModelFileRoad, ALaterSaveOfTheSameProxyWritesNothingByName) {
    if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    // A database of the user's elsewhere, which a copy would overwrite.
    const fs::path victim = dir / "victim.db";
    Sql(victim, "CREATE TABLE mine(x); INSERT INTO mine VALUES('the user''s own');");
    const std::string victim_bytes = vlmtest::ReadFileBytes(victim);
    const fs::path file = shared / "m.vmd";
    for (const char* ending : {"-journal", ".bak"}) {
        SCOPED_TRACE(ending);
        fs::remove(file);
        auto model = vlm::create_Model_CAT(1);
        model->set_Numeric(vlm::pclSEARCH_RADIUS, 10.0);
        auto proxy = vlm::create_DB_SQLite3();
        ASSERT_EQ(proxy->Create(model, vlm::FromPath(file)), vlm::vlmSuccess);
        const fs::path planted = U8(file) + ending;
        fs::remove(planted);
        fs::create_symlink(victim, planted);
        ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0);
        model->set_Numeric(vlm::pclSEARCH_RADIUS, 20.0);
        proxy->Save(model, true);
        EXPECT_TRUE(vlmtest::ReadFileBytes(victim) == victim_bytes);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
        fs::remove(planted);
    }
}

}  // namespace
