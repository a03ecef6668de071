/*
 * Wraps the SQLite C interface in three cooperating types: a connection owning one sqlite3 handle,
 * plus the bytes of an in-memory image; a command preparing one statement on a connection; and
 * readers that step a command's statement, counting themselves on it so that the last one closed
 * resets it. Typed executes prepare a command, step it once, read column 0 and close the reader.
 * Every open variant closes an earlier handle only once the new one has opened. A transaction runs
 * begin, commit and rollback through the connection, and a registered file layer keeps absolute
 * names as given.
 */
#include "sqlite3x.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

#include "textconv.h"

namespace sqlite3x {

database_error::database_error(const char* text) : std::runtime_error(text) {}
database_error::database_error(const std::string& text) : std::runtime_error(text) {}
// Message and code come from the connection's handle; without a handle the text is fixed and the
// code is 0.
database_error::database_error(sqlite3_connection& connection)
    : std::runtime_error(connection.db() ? sqlite3_errmsg(connection.db()) : "database is not open"),
      m_Code(connection.db() ? sqlite3_errcode(connection.db()) : 0) {}

// ---- connection ------------------------------------------------------------

sqlite3_connection::sqlite3_connection(const char* path) { open(path); }
sqlite3_connection::sqlite3_connection(const wchar_t* path) { open(path); }

// The result of closing is not checked here, since a destructor cannot report it; close() is the
// form that throws.
sqlite3_connection::~sqlite3_connection() {
    if (m_Db) sqlite3_close(m_Db);
}

void sqlite3_connection::open(const char* path) {
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file; on failure SQLite may still hand back a handle, which
    // must be closed.
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        throw database_error("unable to open database");
    }
    // The earlier handle is closed only after the new one has opened, so a failed open leaves the
    // earlier database in use.
    if (m_Db) sqlite3_close(m_Db);
    m_Db = db;
}

void sqlite3_connection::open(const wchar_t* path) { open(vlm::ToUtf8(path).c_str()); }

void sqlite3_connection::open_existing(const std::wstring& path) {
    sqlite3* db = nullptr;
    // Read-write without create: a missing file fails instead of being made.
    if (sqlite3_open_v2(vlm::ToUtf8(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        throw database_error("unable to open database");
    }
    if (m_Db) sqlite3_close(m_Db);
    m_Db = db;
}

void sqlite3_connection::open_readonly(const std::wstring& path, bool immutable) {
    // The options go with the name as a URI; every byte of the name but the
    // plainly safe ones is written as %XX, which SQLite turns back into the
    // same byte, so names that are not UTF-8 open too. An absolute name gets
    // an empty authority, so that "//" at its start cannot be read as a host.
    const std::string name = vlm::ToUtf8(path);
    std::string uri = !name.empty() && name[0] == '/' ? "file://" : "file:";
    for (const unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            // High half of the byte first, then the low half, as two upper-case hex digits.
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    // With immutable=1 SQLite takes the file as unchanging and does no locking or change detection
    // on it.
    uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
    sqlite3* db = nullptr;
    // NOFOLLOW refuses a database name that is a symbolic link.
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        if (db) sqlite3_close(db);
        throw database_error("unable to open database");
    }
    if (m_Db) sqlite3_close(m_Db);
    m_Db = db;
}

void sqlite3_connection::open_in_memory(std::string&& bytes) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        throw database_error("unable to open database");
    }
    // Any earlier database goes first: its bytes are given up with it.
    if (m_Db) {
        // If the earlier database will not close, the new handle is closed and the error passes
        // on, leaving the earlier database and its bytes in place.
        try {
            close();
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    // Taken into the member before SQLite is shown them: a short text's
    // bytes live inside the string object and would move with it.
    m_Image = std::move(bytes);
    // A database in memory cannot be read in write-ahead-log mode; its bytes
    // 18 and 19 say which mode, and the content is the same in either.
    static const char kMagic[] = "SQLite format 3";
    // sizeof kMagic counts the terminating zero, so all sixteen header bytes, zero included, are
    // compared; images under 20 bytes are passed on unchanged.
    if (m_Image.size() >= 20 && std::memcmp(m_Image.data(), kMagic, sizeof kMagic) == 0) {
        if (m_Image[18] == 2) m_Image[18] = 1;
        if (m_Image[19] == 2) m_Image[19] = 1;
    }
    // Read-only and not to be freed by SQLite: it reads the bytes in place,
    // and they stay with this connection until it is closed.
    const int rc = sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(m_Image.data()),
                                       static_cast<sqlite3_int64>(m_Image.size()),
                                       static_cast<sqlite3_int64>(m_Image.size()), SQLITE_DESERIALIZE_READONLY);
    // On failure the handle and the image both go, leaving the connection closed.
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        m_Image = std::string();
        throw database_error("unable to open database");
    }
    // Set only after the image is loaded; the earlier handle was already closed above.
    m_Db = db;
}

// Nothing open: nothing to do. If SQLite refuses to close, for example while statements are still
// unfinalized, the error is thrown and the handle and image are kept.
void sqlite3_connection::close() {
    if (!m_Db) return;
    if (sqlite3_close(m_Db) != SQLITE_OK) throw database_error(*this);
    m_Db = nullptr;
    // The image is released only once the handle that reads it is gone.
    m_Image = std::string();
}

void sqlite3_connection::ensure_open() const {
    if (!m_Db) throw database_error("database is not open");
}

// The rowid of the most recent successful insert made on this connection.
int64_t sqlite3_connection::insert_id() {
    ensure_open();
    return sqlite3_last_insert_rowid(m_Db);
}

// The time SQLite waits on a locked database, in milliseconds, before it reports busy.
void sqlite3_connection::set_busy_timeout(int ms) {
    ensure_open();
    if (sqlite3_busy_timeout(m_Db, ms) != SQLITE_OK) throw database_error(*this);
}

void sqlite3_connection::execute_nonquery(const char* sql) { execute_nonquery(std::string(sql)); }
void sqlite3_connection::execute_nonquery(const wchar_t* sql) { execute_nonquery(std::wstring(sql)); }
// The temporary command is finalized at the end of the statement, after the reader inside
// execute_nonquery has reset it.
void sqlite3_connection::execute_nonquery(const std::string& sql) {
    ensure_open();
    sqlite3_command(*this, sql).execute_nonquery();
}
void sqlite3_connection::execute_nonquery(const std::wstring& sql) {
    ensure_open();
    sqlite3_command(*this, sql).execute_nonquery();
}
// The typed executes of the connection: one prepared command, run once and
// finalized, whatever form the statement text came in.
#define VLM_SQLITE3X_CONNECTION_EXECUTE(TYPE, NAME)                                   \
    TYPE sqlite3_connection::NAME(const char* sql) { return NAME(std::string(sql)); }     \
    TYPE sqlite3_connection::NAME(const wchar_t* sql) { return NAME(std::wstring(sql)); } \
    TYPE sqlite3_connection::NAME(const std::string& sql) {                              \
        ensure_open();                                                                   \
        return sqlite3_command(*this, sql).NAME();                                       \
    }                                                                                    \
    TYPE sqlite3_connection::NAME(const std::wstring& sql) {                             \
        ensure_open();                                                                   \
        return sqlite3_command(*this, sql).NAME();                                       \
    }

// Each line expands to four overloads; execute_blob hands back the column's bytes in a
// std::string.
VLM_SQLITE3X_CONNECTION_EXECUTE(int, execute_int)
VLM_SQLITE3X_CONNECTION_EXECUTE(int64_t, execute_int64)
VLM_SQLITE3X_CONNECTION_EXECUTE(double, execute_double)
VLM_SQLITE3X_CONNECTION_EXECUTE(std::string, execute_string)
VLM_SQLITE3X_CONNECTION_EXECUTE(std::wstring, execute_string16)
VLM_SQLITE3X_CONNECTION_EXECUTE(std::string, execute_blob)

#undef VLM_SQLITE3X_CONNECTION_EXECUTE

// ---- command ---------------------------------------------------------------

sqlite3_command::sqlite3_command(sqlite3_connection& connection, const char* sql) : m_Connection(connection) {
    // The wide-text constructors convert the text to UTF-8 before preparing it.
    prepare(sql);
}
sqlite3_command::sqlite3_command(sqlite3_connection& connection, const wchar_t* sql) : m_Connection(connection) {
    prepare(vlm::ToUtf8(sql));
}
sqlite3_command::sqlite3_command(sqlite3_connection& connection, const std::string& sql)
    : m_Connection(connection) {
    prepare(sql);
}
sqlite3_command::sqlite3_command(sqlite3_connection& connection, const std::wstring& sql)
    : m_Connection(connection) {
    prepare(vlm::ToUtf8(sql));
}

void sqlite3_command::prepare(const std::string& utf8) {
    m_Connection.ensure_open();
    const char* tail = nullptr;
    // Only the first statement in the text is compiled; whatever follows it, left in tail, is not
    // run.
    if (sqlite3_prepare_v2(m_Connection.db(), utf8.c_str(), static_cast<int>(utf8.size()), &m_Stmt, &tail) !=
        SQLITE_OK)
        throw database_error(m_Connection);
    // Text holding only spaces or comments gives SQLITE_OK with no statement, which is refused
    // here.
    if (!m_Stmt) throw database_error("empty statement");
    // Cached for the index check in every reader getter.
    m_Columns = sqlite3_column_count(m_Stmt);
}

sqlite3_command::~sqlite3_command() {
    if (m_Stmt) sqlite3_finalize(m_Stmt);
}

void sqlite3_command::bind_null(int index) {
    if (sqlite3_bind_null(m_Stmt, index) != SQLITE_OK) throw database_error(m_Connection);
}
void sqlite3_command::bind_int(int index, int value) {
    if (sqlite3_bind_int(m_Stmt, index, value) != SQLITE_OK) throw database_error(m_Connection);
}
void sqlite3_command::bind_int64(int index, int64_t value) {
    if (sqlite3_bind_int64(m_Stmt, index, value) != SQLITE_OK) throw database_error(m_Connection);
}
void sqlite3_command::bind_double(int index, double value) {
    if (sqlite3_bind_double(m_Stmt, index, value) != SQLITE_OK) throw database_error(m_Connection);
}
// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go right after the call;
// a negative count reads up to the terminating zero.
void sqlite3_command::bind_text(int index, const char* text, int bytes) {
    if (sqlite3_bind_text(m_Stmt, index, text, bytes, SQLITE_TRANSIENT) != SQLITE_OK)
        throw database_error(m_Connection);
}
void sqlite3_command::bind_text(int index, const std::string& text) {
    bind_text(index, text.data(), static_cast<int>(text.size()));
}
void sqlite3_command::bind_text16(int index, const wchar_t* text, int bytes) {
    // bytes counts the wide text as two bytes a character; SQLite gets UTF-8.
    std::wstring w(text, static_cast<size_t>(bytes < 0 ? std::wstring(text).size() : bytes / 2));
    bind_text(index, vlm::ToUtf8(w));
}
void sqlite3_command::bind_text16(int index, const std::wstring& text) { bind_text(index, vlm::ToUtf8(text)); }
// The blob is copied as well, under the same SQLITE_TRANSIENT rule.
void sqlite3_command::bind_blob(int index, const void* data, int bytes) {
    if (sqlite3_bind_blob(m_Stmt, index, data, bytes, SQLITE_TRANSIENT) != SQLITE_OK)
        throw database_error(m_Connection);
}

// The reader keeps a raw pointer to this command, which must outlive it.
sqlite3_reader sqlite3_command::execute_reader() { return sqlite3_reader(this); }

// One step: a returned row is discarded, and closing resets the statement if no other reader is
// open on it.
void sqlite3_command::execute_nonquery() {
    sqlite3_reader reader = execute_reader();
    reader.read();
    reader.close();
}

namespace {
template <typename T, typename Get>
T ExecuteTyped(sqlite3_command& cmd, Get get) {
    sqlite3_reader reader = cmd.execute_reader();
    // No row throws "nothing to read"; only column 0 of the first row is read, and any further
    // rows are left unread.
    if (!reader.read()) throw database_error("nothing to read");
    T value = get(reader);
    reader.close();
    return value;
}
}  // namespace

int sqlite3_command::execute_int() {
    return ExecuteTyped<int>(*this, [](sqlite3_reader& r) { return r.get_int(0); });
}
int64_t sqlite3_command::execute_int64() {
    return ExecuteTyped<int64_t>(*this, [](sqlite3_reader& r) { return r.get_int64(0); });
}
double sqlite3_command::execute_double() {
    return ExecuteTyped<double>(*this, [](sqlite3_reader& r) { return r.get_double(0); });
}
std::string sqlite3_command::execute_string() {
    return ExecuteTyped<std::string>(*this, [](sqlite3_reader& r) { return r.get_string(0); });
}
std::wstring sqlite3_command::execute_string16() {
    return ExecuteTyped<std::wstring>(*this, [](sqlite3_reader& r) { return r.get_string16(0); });
}
std::string sqlite3_command::execute_blob() {
    return ExecuteTyped<std::string>(*this, [](sqlite3_reader& r) { return r.get_blob(0); });
}

// ---- reader ----------------------------------------------------------------

sqlite3_reader::sqlite3_reader(sqlite3_command* command) : m_Cmd(command) {
    // m_Refs counts the readers open on the command.
    if (m_Cmd) ++m_Cmd->m_Refs;
}

sqlite3_reader::sqlite3_reader(const sqlite3_reader& other) : m_Cmd(other.m_Cmd) {
    if (m_Cmd) ++m_Cmd->m_Refs;
}

sqlite3_reader& sqlite3_reader::operator=(const sqlite3_reader& other) {
    // Without this check, close() could drop the last count and reset the statement before the
    // same command was taken back.
    if (this == &other) return *this;
    close();
    m_Cmd = other.m_Cmd;
    if (m_Cmd) ++m_Cmd->m_Refs;
    return *this;
}

void sqlite3_reader::close() {
    if (!m_Cmd) return;
    // Only the last open reader resets the statement, so closing one copy does not rewind another
    // that is still reading; a second close is a no-op.
    if (--m_Cmd->m_Refs == 0) sqlite3_reset(m_Cmd->m_Stmt);
    m_Cmd = nullptr;
}

// True for a row and false at the end; any other code throws with the connection's message.
bool sqlite3_reader::read() {
    if (!m_Cmd) throw database_error("reader is closed");
    int rc = sqlite3_step(m_Cmd->m_Stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw database_error(m_Cmd->m_Connection);
}

void sqlite3_reader::reset() {
    if (!m_Cmd) throw database_error("reader is closed");
    // Rewinds the statement to its first row; sqlite3_reset leaves the bound values in place.
    if (sqlite3_reset(m_Cmd->m_Stmt) != SQLITE_OK) throw database_error(m_Cmd->m_Connection);
}

void sqlite3_reader::check(int index) {
    if (!m_Cmd) throw database_error("reader is closed");
    // Valid indexes run from 0 to columns - 1. Example: with 3 columns, index 3 throws
    // out_of_range.
    if (index < 0 || index > m_Cmd->m_Columns - 1) throw std::out_of_range("index out of range");
}

int sqlite3_reader::get_int(int index) {
    check(index);
    return sqlite3_column_int(m_Cmd->m_Stmt, index);
}
int64_t sqlite3_reader::get_int64(int index) {
    check(index);
    return sqlite3_column_int64(m_Cmd->m_Stmt, index);
}
double sqlite3_reader::get_double(int index) {
    check(index);
    return sqlite3_column_double(m_Cmd->m_Stmt, index);
}
std::string sqlite3_reader::get_string(int index) {
    check(index);
    // The byte count is asked after the text, so it measures the text as returned; a NULL column
    // gives an empty string.
    const unsigned char* text = sqlite3_column_text(m_Cmd->m_Stmt, index);
    int bytes = sqlite3_column_bytes(m_Cmd->m_Stmt, index);
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}
// The UTF-8 column text converted to wide text.
std::wstring sqlite3_reader::get_string16(int index) { return vlm::FromUtf8(get_string(index)); }
std::string sqlite3_reader::get_blob(int index) {
    check(index);
    const void* data = sqlite3_column_blob(m_Cmd->m_Stmt, index);
    int bytes = sqlite3_column_bytes(m_Cmd->m_Stmt, index);
    // A NULL column or a zero-length blob gives a null pointer, hence an empty string.
    if (!data) return std::string();
    return std::string(static_cast<const char*>(data), static_cast<size_t>(bytes));
}
std::string sqlite3_reader::get_column_name(int index) {
    check(index);
    const char* name = sqlite3_column_name(m_Cmd->m_Stmt, index);
    return name ? std::string(name) : std::string();
}
std::wstring sqlite3_reader::get_column_name16(int index) { return vlm::FromUtf8(get_column_name(index)); }
int sqlite3_reader::get_type(int index) {
    check(index);
    // The SQLite type code of the column's value in the current row.
    return sqlite3_column_type(m_Cmd->m_Stmt, index);
}

// ---- transaction -----------------------------------------------------------

sqlite3_transaction::sqlite3_transaction(sqlite3_connection& connection, bool start) : m_Connection(connection) {
    // With start false the caller must call begin() itself.
    if (start) begin();
}

sqlite3_transaction::~sqlite3_transaction() {
    if (m_Intrans) {
        try {
            // Any error from the rollback is swallowed, since a destructor cannot throw.
            rollback();
        } catch (...) {
        }
    }
}

void sqlite3_transaction::begin() {
    m_Connection.execute_nonquery("begin;");
    m_Intrans = true;
}

void sqlite3_transaction::commit() {
    m_Connection.execute_nonquery("commit;");
    // Cleared only after the commit succeeds; if the commit throws, the destructor still tries a
    // rollback.
    m_Intrans = false;
}

void sqlite3_transaction::rollback() {
    m_Connection.execute_nonquery("rollback;");
    m_Intrans = false;
}

// ---- backup ----------------------------------------------------------------

int BackupDatabase(sqlite3_connection& connection, const std::wstring& destination) {
    sqlite3* dest = nullptr;
    // The destination is opened, and created when missing, with sqlite3_open.
    int rc = sqlite3_open(vlm::ToUtf8(destination).c_str(), &dest);
    if (rc == SQLITE_OK && connection.db()) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", connection.db(), "main");
        if (backup) {
            int step;
            do {
                // Five pages per step; on BUSY or LOCKED it sleeps 250 ms and tries again, ending
                // on DONE or on any other error.
                step = sqlite3_backup_step(backup, 5);
                if (step == SQLITE_BUSY || step == SQLITE_LOCKED) sqlite3_sleep(250);
            } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
        }
        // The destination's error code after finishing, SQLITE_OK when the copy succeeded.
        rc = sqlite3_errcode(dest);
    } else if (rc == SQLITE_OK) {
        // A connection that is not open gives SQLITE_MISUSE.
        rc = SQLITE_MISUSE;
    }
    // The destination handle is closed even when its open failed, and the SQLite code is returned.
    if (dest) sqlite3_close(dest);
    return rc;
}

// ---- names as written -------------------------------------------------------

namespace {

// Set on the first AsNamedVfs call; FullPathnameAsNamed forwards to it.
sqlite3_vfs* g_BaseVfs = nullptr;

// The system's file layer resolves the links in a name before it opens the
// file, and then names the journals after the resolved name: a name leading
// through "/proc/self/fd/<n>" would lose its descriptor on the way.
int FullPathnameAsNamed(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    (void)vfs;
    // Null or relative names get the system layer's own full name; absolute names are copied
    // unchanged.
    if (name == nullptr || name[0] != '/') return g_BaseVfs->xFullPathname(g_BaseVfs, name, size, out);
    // The name and its terminating zero must fit in size. Example: size 512 and a name of 512
    // characters gives SQLITE_CANTOPEN.
    if (std::strlen(name) >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

const char* AsNamedVfs() {
    // The lambda runs once; its result, null included, is kept, so a failed registration is not
    // tried again.
    static const char* const kName = [] {
        static sqlite3_vfs vfs;
        g_BaseVfs = sqlite3_vfs_find(nullptr);
        if (g_BaseVfs == nullptr) return static_cast<const char*>(nullptr);
        // Everything else is the system layer's own, with its own state.
        vfs = *g_BaseVfs;
        vfs.zName = "vlm-as-named";
        vfs.pNext = nullptr;
        vfs.xFullPathname = FullPathnameAsNamed;
        // Registered with makeDflt 0, so the default layer stays the same for other connections.
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : static_cast<const char*>(nullptr);
    }();
    return kName;
}

}  // namespace

void sqlite3_connection::open_as_named(const std::wstring& path) {
    const char* vfs = AsNamedVfs();
    if (vfs == nullptr) throw database_error("unable to open database");
    sqlite3* db = nullptr;
    // Read-write with create, through the file layer above, so journals are named after the path
    // as given.
    if (sqlite3_open_v2(vlm::ToUtf8(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) !=
        SQLITE_OK) {
        if (db) sqlite3_close(db);
        throw database_error("unable to open database");
    }
    if (m_Db) sqlite3_close(m_Db);
    m_Db = db;
}

}  // namespace sqlite3x
