// The SQLite object layer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/textconv.h"

using namespace sqlite3x;

TEST(Sqlite3x, OpenFailuresAndEmptyDatabase) {
    vlmtest::TempDir dir;
    try {
        sqlite3_connection c((dir.wpath("missing_folder/x.db")).c_str());
        FAIL();
    } catch (const database_error& e) {
        EXPECT_STREQ(e.what(), "unable to open database");
    }
    sqlite3_connection closed;
    try {
        closed.execute_nonquery("select 1;");
        FAIL();
    } catch (const database_error& e) {
        EXPECT_STREQ(e.what(), "database is not open");
    }
    // open_existing never creates a file.
    sqlite3_connection none;
    EXPECT_THROW(none.open_existing(dir.wpath("nothing.db")), database_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing.db"));

    sqlite3_connection c(dir.wpath("\u00e9t\u00e9.db").c_str());
    EXPECT_TRUE(std::filesystem::exists(dir / "\xC3\xA9t\xC3\xA9.db"));
    EXPECT_EQ(c.execute_int("SELECT count() FROM sqlite_master;"), 0);
    c.execute_nonquery("create table t(a int, b text);");
    try {
        c.execute_int("select a from t;");
        FAIL();
    } catch (const database_error& e) {
        EXPECT_STREQ(e.what(), "nothing to read");
    }
}

TEST(Sqlite3x, OnlyFirstStatementRuns) {
    sqlite3_connection c(":memory:");
    c.execute_nonquery("create table t(a int); insert into t values(1);");
    EXPECT_EQ(c.execute_int("select count(*) from t;"), 0);
    c.execute_nonquery(std::wstring(L"insert into t values(2); garbage"));
    EXPECT_EQ(c.execute_int("select count(*) from t;"), 1);
}

TEST(Sqlite3x, BindingsSurviveResetAndReaderCounting) {
    sqlite3_connection c(":memory:");
    c.execute_nonquery("create table t(a int, b text, c real, d blob);");
    sqlite3_command ins(c, "insert into t values(?,?,?,?);");
    ins.bind_int(1, 7);
    ins.bind_text16(2, std::wstring(L"it's; \"quoted\" \u6797"));
    ins.bind_double(3, 2.5);
    ins.bind_blob(4, "a\0b", 3);
    ins.execute_nonquery();
    ins.execute_nonquery();  // bindings still in place
    EXPECT_EQ(c.execute_int("select count(*) from t where a = 7;"), 2);

    sqlite3_command sel(c, "select a, b, c, d from t;");
    sqlite3_reader r1 = sel.execute_reader();
    ASSERT_TRUE(r1.read());
    EXPECT_EQ(r1.get_string16(1), L"it's; \"quoted\" \u6797");
    EXPECT_DOUBLE_EQ(r1.get_double(2), 2.5);
    EXPECT_EQ(r1.get_blob(3), std::string("a\0b", 3));
    EXPECT_EQ(r1.get_column_name(1), "b");
    EXPECT_THROW(r1.get_int(4), std::out_of_range);
    sqlite3_reader r2 = r1;  // shares the command
    r1.close();
    ASSERT_TRUE(r2.read());  // not reset: second row
    r2.close();              // last reader: reset
    sqlite3_reader r3 = sel.execute_reader();
    ASSERT_TRUE(r3.read());
    ASSERT_TRUE(r3.read());
    EXPECT_FALSE(r3.read());
    r3.close();
    EXPECT_THROW(r3.read(), database_error);
}

TEST(Sqlite3x, TransactionRollsBackUnlessCommitted) {
    sqlite3_connection c(":memory:");
    c.execute_nonquery("create table t(a int);");
    {
        sqlite3_transaction tr(c);
        c.execute_nonquery("insert into t values(1);");
    }
    EXPECT_EQ(c.execute_int("select count(*) from t;"), 0);
    {
        sqlite3_transaction tr(c);
        c.execute_nonquery("insert into t values(1);");
        tr.commit();
    }
    EXPECT_EQ(c.execute_int("select count(*) from t;"), 1);
    {
        // A rollback failing in the destructor does not escape.
        sqlite3_transaction tr(c);
        c.execute_nonquery("commit;");
    }
}

TEST(Sqlite3x, BackupCopiesTheDatabase) {
    vlmtest::TempDir dir;
    sqlite3_connection c(":memory:");
    c.execute_nonquery("create table t(a int);");
    c.execute_nonquery("insert into t values(42);");
    EXPECT_EQ(BackupDatabase(c, dir.wpath("copy.db")), 0);
    sqlite3_connection copy(dir.wpath("copy.db").c_str());
    EXPECT_EQ(copy.execute_int("select a from t;"), 42);
    EXPECT_NE(BackupDatabase(c, dir.wpath("no/such/folder.db")), 0);
}

// Every typed execute of the connection takes the statement as narrow and
// wide C strings and string objects; all four give the same value.
TEST(Sqlite3x, TypedExecutesInEveryTextForm) {
    sqlite3_connection c(":memory:");
    c.execute_nonquery(L"create table t(i int, r real, s text, b blob);");
    c.execute_nonquery(std::string("insert into t values(2147483647 + 5, 2.5, 'h\xC3\xA9', x'00ff');"));
    const char* n = "select %s from t;";
    auto narrow = [&](const char* col) {
        std::string s = n;
        return s.replace(s.find("%s"), 2, col);
    };
    auto wide = [&](const char* col) {
        const std::string s = narrow(col);
        return std::wstring(s.begin(), s.end());
    };
    for (const char* col : {"i", "r", "s", "b"}) {
        const std::string ns = narrow(col);
        const std::wstring ws = wide(col);
        EXPECT_EQ(c.execute_int(ns.c_str()), c.execute_int(ws)) << col;
        EXPECT_EQ(c.execute_int(ws.c_str()), c.execute_int(ns)) << col;
        EXPECT_EQ(c.execute_int64(ns.c_str()), c.execute_int64(ws)) << col;
        EXPECT_EQ(c.execute_int64(ws.c_str()), c.execute_int64(ns)) << col;
        EXPECT_EQ(c.execute_double(ns.c_str()), c.execute_double(ws)) << col;
        EXPECT_EQ(c.execute_double(ws.c_str()), c.execute_double(ns)) << col;
        EXPECT_EQ(c.execute_string(ns.c_str()), c.execute_string(ws)) << col;
        EXPECT_EQ(c.execute_string(ws.c_str()), c.execute_string(ns)) << col;
        EXPECT_EQ(c.execute_string16(ns.c_str()), c.execute_string16(ws)) << col;
        EXPECT_EQ(c.execute_string16(ws.c_str()), c.execute_string16(ns)) << col;
        EXPECT_EQ(c.execute_blob(ns.c_str()), c.execute_blob(ws)) << col;
        EXPECT_EQ(c.execute_blob(ws.c_str()), c.execute_blob(ns)) << col;
    }
    EXPECT_EQ(c.execute_int64(L"select i from t;"), 2147483652LL);
    EXPECT_EQ(c.execute_double("select r from t;"), 2.5);
    EXPECT_EQ(c.execute_string16(L"select s from t;"), L"h\u00e9");
    EXPECT_EQ(c.execute_blob(std::wstring(L"select b from t;")), std::string("\x00\xff", 2));
    EXPECT_THROW(c.execute_double(L"select r from t where 0;"), database_error);
    sqlite3_connection closed;
    EXPECT_THROW(closed.execute_blob(L"select 1;"), database_error);
}

namespace {

// A database holding one row, with a journal left hot beside it by a writer
// that changed the row and ended without commit or rollback.
std::filesystem::path DatabaseWithHotJournal(const std::filesystem::path& file) {
    {
        sqlite3_connection c(vlm::FromPath(file).c_str());
        c.execute_nonquery("create table t(a int);");
        c.execute_nonquery("insert into t values(1);");
    }
    const pid_t child = fork();
    if (child == 0) {
        sqlite3_connection c(vlm::FromPath(file).c_str());
        c.execute_nonquery("PRAGMA synchronous = OFF;");
        c.execute_nonquery("begin;");
        c.execute_nonquery("update t set a = 2;");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::path journal = file;
    journal += "-journal";
    return journal;
}

}  // namespace

// A read-only open never writes: a hot journal beside the file makes the
// read fail rather than be played back, and the file and the journal stay.
// Immutable, it looks at nothing beside the file. The name holds no link,
// and every byte of it reaches the file system as it is.
TEST(Sqlite3x, ReadOnlyOpenWritesNothingAndFollowsNoLink) {
    vlmtest::TempDir dir;
    const std::filesystem::path file = dir / "hot.db";
    const std::filesystem::path journal = DatabaseWithHotJournal(file);
    ASSERT_TRUE(std::filesystem::is_regular_file(journal));
    const std::string bytes = vlmtest::ReadFileBytes(file);
    const std::string journal_bytes = vlmtest::ReadFileBytes(journal);
    {
        sqlite3_connection c;
        c.open_readonly(vlm::FromPath(file), false);
        EXPECT_THROW(c.execute_int("select a from t;"), database_error);
    }
    EXPECT_TRUE(vlmtest::ReadFileBytes(file) == bytes);
    EXPECT_TRUE(vlmtest::ReadFileBytes(journal) == journal_bytes);
    {
        // What the file holds, the journal unread.
        sqlite3_connection c;
        c.open_readonly(vlm::FromPath(file), true);
        EXPECT_NO_THROW(c.execute_int("select count() from t;"));
    }
    EXPECT_TRUE(vlmtest::ReadFileBytes(file) == bytes);
    EXPECT_TRUE(vlmtest::ReadFileBytes(journal) == journal_bytes);

    // An odd name opens; a link as the name or on the way to it does not.
    const std::filesystem::path odd = dir / std::string("a b?c#d%25e\xFF.db");
    {
        sqlite3_connection c(vlm::FromPath(odd).c_str());
        c.execute_nonquery("create table u(a int);");
    }
    sqlite3_connection plain;
    EXPECT_NO_THROW(plain.open_readonly(vlm::FromPath(odd), false));
    EXPECT_EQ(plain.execute_int("select count() from u;"), 0);
    std::filesystem::create_symlink(odd, dir / "link.db");
    std::filesystem::create_symlink(dir.path(), dir / "folder");
    sqlite3_connection linked;
    EXPECT_THROW(linked.open_readonly(dir.wpath("link.db"), false), database_error);
    EXPECT_THROW(linked.open_readonly(vlm::FromPath(dir / "folder" / odd.filename()), false), database_error);
    EXPECT_THROW(linked.open_readonly(dir.wpath("missing.db"), false), database_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

// A database opened from bytes in memory reads those bytes where they are,
// whatever their size: a file's image, an empty database, and bytes too few
// for a header (kept inside the string object itself) that are no database.
TEST(Sqlite3x, InMemoryDatabaseReadsTheBytesItWasGiven) {
    vlmtest::TempDir dir;
    const auto file = dir / "m.db";
    {
        sqlite3x::sqlite3_connection db(file.c_str());
        db.execute_nonquery("CREATE TABLE t(v TEXT);");
        db.execute_nonquery("INSERT INTO t VALUES('held once');");
    }
    sqlite3x::sqlite3_connection image;
    image.open_in_memory(vlmtest::ReadFileBytes(file));
    EXPECT_EQ(image.execute_string("SELECT v FROM t;"), "held once");
    // Opening again gives up the first bytes with their database.
    image.open_in_memory(std::string());
    EXPECT_EQ(image.execute_int("SELECT count() FROM sqlite_master;"), 0);
    image.open_in_memory(std::string("not a db"));
    EXPECT_THROW(image.execute_int("SELECT count() FROM sqlite_master;"), sqlite3x::database_error);
    image.close();
    EXPECT_FALSE(image.is_open());
}
