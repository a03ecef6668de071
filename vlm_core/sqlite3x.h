// A thin object layer over the SQLite 3 C interface. Raises
// sqlite3x::database_error for every result that is not a success; never logs.
// Wide text is handed to SQLite as UTF-8.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite3x {

class sqlite3_connection;

class database_error : public std::runtime_error {
public:
    explicit database_error(const char* text);
    explicit database_error(const std::string& text);
    explicit database_error(sqlite3_connection& connection);
    // SQLite's result code of the failure (from a connection), 0 for the
    // layer's own texts: the code may change once the failure is rolled back.
    int code() const { return m_Code; }

private:
    int m_Code = 0;
};

class sqlite3_connection {
public:
    sqlite3_connection() = default;
    explicit sqlite3_connection(const char* path);
    explicit sqlite3_connection(const wchar_t* path);
    sqlite3_connection(const sqlite3_connection&) = delete;
    sqlite3_connection& operator=(const sqlite3_connection&) = delete;
    ~sqlite3_connection();

    // Opens (and creates when missing) the database.
    void open(const char* path);
    void open(const wchar_t* path);
    // Opens an existing database for reading and writing; never creates a file.
    void open_existing(const std::wstring& path);
    // Opens an existing database for reading only, by a name that must hold
    // no symbolic link; never creates or writes a file. A journal left hot
    // beside the file makes its reads fail (SQLite would have to write the
    // file to play it back); with `immutable` SQLite also takes no lock and
    // looks at no journal or write-ahead log beside the file at all.
    void open_readonly(const std::wstring& path, bool immutable);
    // Opens, for reading only, a database held in memory: the bytes of a
    // database file, taken over (SQLite reads them where they are, so a
    // model is held once). Nothing on disk is opened, locked or made; no
    // journal or write-ahead log is looked for. A file kept with a
    // write-ahead log reads as the content its file holds.
    void open_in_memory(std::string&& bytes);
    void close();
    bool is_open() const { return m_Db != nullptr; }

    int64_t insert_id();
    void set_busy_timeout(int ms);

    void execute_nonquery(const char* sql);
    void execute_nonquery(const wchar_t* sql);
    void execute_nonquery(const std::string& sql);
    void execute_nonquery(const std::wstring& sql);
    // Each typed execute takes the statement in the same four text forms.
    int execute_int(const char* sql);
    int execute_int(const wchar_t* sql);
    int execute_int(const std::string& sql);
    int execute_int(const std::wstring& sql);
    int64_t execute_int64(const char* sql);
    int64_t execute_int64(const wchar_t* sql);
    int64_t execute_int64(const std::string& sql);
    int64_t execute_int64(const std::wstring& sql);
    double execute_double(const char* sql);
    double execute_double(const wchar_t* sql);
    double execute_double(const std::string& sql);
    double execute_double(const std::wstring& sql);
    std::string execute_string(const char* sql);
    std::string execute_string(const wchar_t* sql);
    std::string execute_string(const std::string& sql);
    std::string execute_string(const std::wstring& sql);
    std::wstring execute_string16(const char* sql);
    std::wstring execute_string16(const wchar_t* sql);
    std::wstring execute_string16(const std::string& sql);
    std::wstring execute_string16(const std::wstring& sql);
    std::string execute_blob(const char* sql);
    std::string execute_blob(const wchar_t* sql);
    std::string execute_blob(const std::string& sql);
    std::string execute_blob(const std::wstring& sql);

    sqlite3* db() const { return m_Db; }
    // Opens (and creates when missing) the database under |path| as it is
    // written, links in it not resolved to names first: a name that leads
    // through a folder's descriptor stays such a name for the database and
    // for the journals made beside it.
    void open_as_named(const std::wstring& path);
    // Raises "database is not open" unless a database is open.
    void ensure_open() const;

private:
    sqlite3* m_Db = nullptr;
    // The bytes an in-memory database reads; released only after it closes.
    std::string m_Image;
};

class sqlite3_reader;

class sqlite3_command {
public:
    sqlite3_command(sqlite3_connection& connection, const char* sql);
    sqlite3_command(sqlite3_connection& connection, const wchar_t* sql);
    sqlite3_command(sqlite3_connection& connection, const std::string& sql);
    sqlite3_command(sqlite3_connection& connection, const std::wstring& sql);
    sqlite3_command(const sqlite3_command&) = delete;
    sqlite3_command& operator=(const sqlite3_command&) = delete;
    ~sqlite3_command();

    void bind_null(int index);
    void bind_int(int index, int value);
    void bind_int64(int index, int64_t value);
    void bind_double(int index, double value);
    void bind_text(int index, const char* text, int bytes);
    void bind_text(int index, const std::string& text);
    void bind_text16(int index, const wchar_t* text, int bytes);
    void bind_text16(int index, const std::wstring& text);
    void bind_blob(int index, const void* data, int bytes);

    sqlite3_reader execute_reader();
    void execute_nonquery();
    int execute_int();
    int64_t execute_int64();
    double execute_double();
    std::string execute_string();
    std::wstring execute_string16();
    std::string execute_blob();

private:
    friend class sqlite3_reader;
    void prepare(const std::string& utf8);

    sqlite3_connection& m_Connection;
    sqlite3_stmt* m_Stmt = nullptr;
    int m_Refs = 0;
    int m_Columns = 0;
};

class sqlite3_reader {
public:
    sqlite3_reader() = default;
    explicit sqlite3_reader(sqlite3_command* command);
    sqlite3_reader(const sqlite3_reader& other);
    sqlite3_reader& operator=(const sqlite3_reader& other);
    ~sqlite3_reader() { close(); }

    void close();
    bool read();
    void reset();
    int get_int(int index);
    int64_t get_int64(int index);
    double get_double(int index);
    std::string get_string(int index);
    std::wstring get_string16(int index);
    std::string get_blob(int index);
    std::string get_column_name(int index);
    std::wstring get_column_name16(int index);
    // SQLite's storage class of a column of the current row.
    int get_type(int index);

private:
    void check(int index);
    sqlite3_command* m_Cmd = nullptr;
};

class sqlite3_transaction {
public:
    explicit sqlite3_transaction(sqlite3_connection& connection, bool start = true);
    sqlite3_transaction(const sqlite3_transaction&) = delete;
    sqlite3_transaction& operator=(const sqlite3_transaction&) = delete;
    ~sqlite3_transaction();
    void begin();
    void commit();
    void rollback();

private:
    sqlite3_connection& m_Connection;
    bool m_Intrans = false;
};

// Copies an open database into a file with SQLite's online backup; returns
// SQLite's result code (0 on success). Never raises.
int BackupDatabase(sqlite3_connection& connection, const std::wstring& destination);

}  // namespace sqlite3x
