#include "db_sqlite3.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "grd_batch.h"
#include "inputfile.h"
#include "layer_info.h"
#include "metrics.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "privatefolder.h"
#include "scenario.h"
#include "sqlite3x.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

using sqlite3x::database_error;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;
using sqlite3x::sqlite3_transaction;

namespace {

const char* const kTableNames[10] = {
    "vlm_master",         "vlm_models",         "vlm_landscape_layers", "vlm_landscape_layer_data",
    "vlm_scenarios",      "vlm_table_metrics",  "vlm_table_numerics",   "vlm_table_options",
    "vlm_table_strings",  "vlm_table_sampling",
};

const char* const kCreateStatements[10] = {
    "CREATE TABLE IF NOT EXISTS vlm_master(    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , property TEXT NOT "
    "NULL UNIQUE  , value TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS vlm_models(    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , name TEXT NOT NULL "
    "UNIQUE  , description TEXT DEFAULT ('') NOT NULL);",
    "CREATE TABLE IF NOT EXISTS vlm_landscape_layers(    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , model_id "
    "INTEGER DEFAULT ( 0 ) REFERENCES vlm_models(id) ON DELETE CASCADE ON UPDATE CASCADE  , name_external TEXT NOT "
    "NULL  , name_internal TEXT NOT NULL  , name_cpf TEXT DEFAULT ('') NOT NULL  , io_info TEXT NOT NULL  , "
    "description TEXT DEFAULT ('') NOT NULL  , driver_lib TEXT DEFAULT ('built_in') NOT NULL  , driver_name TEXT "
    "NOT NULL  , driver_id TEXT NOT NULL  , xll REAL NOT NULL  , yll REAL NOT NULL  , xur REAL NOT NULL  , yur REAL "
    "NOT NULL  , cell_size REAL NOT NULL  , row_count INTEGER NOT NULL  , col_count INTEGER NOT NULL  , "
    "allow_class_zero BOOLEAN NOT NULL  , no_data_value INTEGER NOT NULL  , background_value INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS vlm_landscape_layer_data(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "layer_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_landscape_layers(id) ON DELETE CASCADE ON UPDATE CASCADE  , "
    "row_idx INTEGER NOT NULL  , row_data BLOB NOT NULL);",
    "CREATE TABLE IF NOT EXISTS vlm_scenarios(    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , model_id INTEGER "
    "DEFAULT ( 0 ) REFERENCES vlm_models(id) ON DELETE CASCADE ON UPDATE CASCADE  , name TEXT NOT NULL UNIQUE  , "
    "description TEXT DEFAULT ('') NOT NULL);",
    "CREATE TABLE IF NOT EXISTS vlm_table_metrics(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , "
    "metric_name TEXT NOT NULL  , metric_idx INTEGER NOT NULL  , value BOOLEAN NOT NULL  , UNIQUE ( scenario_id, "
    "metric_name )  ON CONFLICT REPLACE);",
    "CREATE TABLE IF NOT EXISTS vlm_table_numerics(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , "
    "numeric_name TEXT NOT NULL  , numeric_idx INTEGER NOT NULL  , value REAL NOT NULL  , UNIQUE ( scenario_id, "
    "numeric_name )  ON CONFLICT REPLACE);",
    "CREATE TABLE IF NOT EXISTS vlm_table_options(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , "
    "option_name TEXT NOT NULL  , option_idx INTEGER NOT NULL  , value BOOLEAN NOT NULL  , UNIQUE ( scenario_id, "
    "option_name )  ON CONFLICT REPLACE);",
    "CREATE TABLE IF NOT EXISTS vlm_table_strings(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , "
    "string_name TEXT NOT NULL  , string_idx INTEGER NOT NULL  , value TEXT DEFAULT ('') NOT NULL  , UNIQUE ( "
    "scenario_id, string_name )  ON CONFLICT REPLACE);",
    "CREATE TABLE IF NOT EXISTS vlm_table_sampling(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , "
    "scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , stype "
    "INTEGER NOT NULL  , file_1 TEXT NOT NULL  , file_2 TEXT NOT NULL  , file_x TEXT NOT NULL  , file_opt INTEGER "
    "NOT NULL  , np_1 INTEGER NOT NULL  , np_2 INTEGER NOT NULL  , np_opt INTEGER NOT NULL);",
};

bool IsNumberColumn(sqlite3_reader& r, int col) {
    int t = r.get_type(col);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

bool IsIdColumn(sqlite3_reader& r, int col) { return r.get_type(col) == SQLITE_INTEGER; }

bool Contains(const std::vector<int32_t>& ids, int64_t id) {
    for (int32_t v : ids)
        if (v == id) return true;
    return false;
}

// A stored row that cannot be applied is listed up to this many times per
// table; a crafted file with millions of such rows cannot flood the log.
constexpr int kListedSkippedRows = 20;

// A stored parameter row that cannot be applied is reported and skipped; the
// count limits how many are listed.
void LogSkippedRow(const wchar_t* kind, sqlite3_reader& r, int& count) {
    if (++count > kListedSkippedRows) {
        if (count == kListedSkippedRows + 1)
            LogAdd(lmtWarning, wfmt(L"Model file: further %s parameter rows that cannot be applied are skipped "
                                    L"without being listed.",
                                    kind));
        return;
    }
    std::wstring id = r.get_type(0) == SQLITE_NULL ? std::wstring(L"NULL") : r.get_string16(0);
    LogAdd(lmtWarning, wfmt(L"Model file: %s parameter %s (%s) is not supported or holds a wrong value; it was "
                            L"skipped.",
                            kind, EscapeControls(id), EscapeControls(r.get_string16(1))));
}

// ---- texts of the model file ------------------------------------------------
// Every failure names the file and, where the system or SQLite gives one, the
// reason.

std::wstring Quoted(const std::wstring& path) { return L"\"" + EscapeControls(path) + L"\""; }

std::wstring NoModelFileNameText() { return L"No model file name was given."; }

std::wstring CannotOpenModelText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The model file %s cannot be opened or created: %s.", Quoted(path), reason);
}

std::wstring CannotReadModelText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"Errors were encountered while reading the model file %s: %s.", Quoted(path), reason);
}

std::wstring ModelLockedText(const std::wstring& path) {
    return wfmt(L"The model file %s is locked by another program; close the model there and try again.",
                Quoted(path));
}

std::wstring CannotSaveModelText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The model file %s cannot be saved: %s.", Quoted(path), reason);
}

std::wstring ModelNotOpenText() { return L"The model cannot be saved: no model file is open for writing."; }

// Why a path is not a file a model can be created in: its folder is missing
// or it is itself a folder.
std::wstring FolderProblem(const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) return L"it is a folder";
    return L"its folder does not exist";
}

// SQLite's own text of the last error of a connection, or the exception's.
std::wstring SqliteReason(const std::shared_ptr<sqlite3_connection>& connection, const std::exception& e) {
    if (connection && connection->db() && sqlite3_errcode(connection->db()) != SQLITE_OK)
        return FromUtf8(sqlite3_errmsg(connection->db()));
    return FromUtf8(e.what());
}

// Why a write failed: the failing step's own text, which its exception
// took when it was raised. The connection's last error is no longer it once
// the transaction has been rolled back ("cannot rollback - no transaction is
// active" after SQLite ended it itself on a full disk).
std::wstring WriteFailureReason(const std::exception& e) { return FromUtf8(e.what()); }

std::wstring CannotWriteModelText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The model could not be written into the model file %s: %s; the file keeps the model it held "
                L"before.",
                Quoted(path), reason);
}

bool IsLocked(const std::shared_ptr<sqlite3_connection>& connection) {
    if (!connection || !connection->db()) return false;
    const int code = sqlite3_errcode(connection->db()) & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// ---- files beside a model being loaded ------------------------------------------
// SQLite keeps the unfinished change of a database beside it, under the
// database's real name (links resolved) and these endings, and plays back or
// reads whatever it finds there. The program's own saves keep theirs inside
// a private folder, so one beside a model comes from elsewhere: it is never
// let into a load.
const char* const kSideEndings[] = {"-journal", "-wal", "-shm"};

// What SQLite would do with the file of an ending.
const wchar_t* SideFileUse(const std::string& ending) {
    if (ending == "-journal") return L"play back into the model as an unfinished change";
    if (ending == "-wal") return L"read as changes to the model";
    return L"use as the index of changes to the model";
}

// What stands at a name (not following a link), or an empty text when nothing does.
std::wstring SideFileKind(const std::filesystem::path& side) {
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0) return std::wstring();
    if (S_ISLNK(st.st_mode)) return L"a link";
    if (S_ISDIR(st.st_mode)) return L"a folder";
    if (S_ISREG(st.st_mode)) return L"a file";
    return L"a special file";
}

std::filesystem::path SideFile(const std::filesystem::path& real, const std::string& ending) {
    std::filesystem::path side = real;
    side += ending;
    return side;
}

std::wstring SideFileText(const std::wstring& path, const std::filesystem::path& real, const std::string& ending) {
    const std::filesystem::path side = SideFile(real, ending);
    std::wstring kind = SideFileKind(side);
    if (kind.empty()) kind = L"a file";
    return wfmt(L"The model file %s was not loaded: beside it stands %s (%s), which SQLite would %s. The program's "
                L"own saves never leave one there; if it is yours, move it away and load the model again.",
                Quoted(path), Quoted(FromPath(side)), kind, SideFileUse(ending));
}

// The first ending at which something stands beside the model, or empty.
std::string FindSideFile(const std::filesystem::path& real) {
    for (const char* ending : kSideEndings)
        if (!SideFileKind(SideFile(real, ending)).empty()) return ending;
    return std::string();
}

// True when the file's header marks it as kept with a write-ahead log.
// Opened read-only, such a file makes SQLite create the log and its index
// beside it and leave them there; with nothing beside it (checked first) the
// file holds its whole content, so it is read as a file that cannot change.
bool IsWriteAheadLogFile(const std::filesystem::path& real) {
    const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[20] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    static const char kMagic[] = "SQLite format 3";
    return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kMagic, sizeof kMagic) == 0 &&
           (header[18] == 2 || header[19] == 2);
}

// True when SQLite refused a read because it found a journal it would have
// had to play back: one came to stand beside the model after the check.
bool RefusedForJournal(const std::shared_ptr<sqlite3_connection>& connection) {
    return connection && connection->db() && sqlite3_extended_errcode(connection->db()) == SQLITE_READONLY_ROLLBACK;
}

// A load is stopped when one statement runs longer than this: a model file is
// read in milliseconds, so only a crafted file comes near it.
constexpr std::chrono::seconds kStatementBound{10};
thread_local std::chrono::steady_clock::time_point t_StatementDeadline;

void StartStatementClock() { t_StatementDeadline = std::chrono::steady_clock::now() + kStatementBound; }

int StatementOverTime(void*) { return std::chrono::steady_clock::now() > t_StatementDeadline ? 1 : 0; }

// The tables the loader reads. Each must be a real table: a view or a
// virtual table runs code of the file's choosing (a recursive view never ends).
const char* const kLoadedTables[] = {
    "vlm_master",         "vlm_models",         "vlm_landscape_layers", "vlm_scenarios",
    "vlm_table_numerics", "vlm_table_options",  "vlm_table_metrics",    "vlm_table_strings",
};

// A load failure with its reason, caught by LoadModel.
class ModelReadError : public std::runtime_error {
public:
    explicit ModelReadError(const std::wstring& reason) : std::runtime_error("model read error"), m_Reason(reason) {}
    const std::wstring& reason() const { return m_Reason; }

private:
    std::wstring m_Reason;
};

// Leftovers of a save that was interrupted: the temporary copies
// "<file>.~tmp<n>" beside the file and their journals. A hot journal of the
// file itself is not removed but played back by opening the file, which
// SQLite does on its first read, so the copy taken next is whole.
void CleanUpInterruptedSave(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string stem = target.filename().string() + ".~tmp";
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        size_t i = stem.size();
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        if (i == stem.size()) continue;
        const std::string rest = name.substr(i);
        if (!rest.empty() && rest != "-journal" && rest != "-wal" && rest != "-shm") continue;
        std::error_code ec2;
        if (fs::is_regular_file(fs::symlink_status(it->path(), ec2))) fs::remove(it->path(), ec2);
    }
    fs::path journal = target;
    journal += "-journal";
    if (fs::is_regular_file(fs::symlink_status(journal, ec)) && fs::is_regular_file(target, ec)) {
        try {
            sqlite3_connection connection;
            connection.open_existing(FromPath(target));
            connection.execute_int("SELECT count() FROM sqlite_master;");
        } catch (const database_error&) {
            // Not a database, or not writable: the save that follows reports it.
        }
    }
}

}  // namespace

// ---- option importers --------------------------------------------------------

void COptionImporter_SAME::Import(const IOptions&, int32_t stored_id, const std::wstring& stored_name) {
    m_Id = stored_id;
    m_Name = stored_name;
}

void COptionImporter_From4_01::Import(const IOptions& options, int32_t stored_id, const std::wstring& stored_name) {
    static const std::pair<int32_t, int32_t> kMoves[] = {
        {50011, 50020}, {50012, 50021}, {50013, 50022}, {50015, 50032}, {50016, 50034},
    };
    for (const auto& move : kMoves) {
        if (move.first == stored_id) {
            m_Id = move.second;
            m_Name = options.get_NameOf(move.second);
            return;
        }
    }
    m_Id = stored_id;
    m_Name = stored_name;
}

// ---- writing ------------------------------------------------------------------

std::shared_ptr<IDB_Proxy> create_DB_SQLite3() { return std::make_shared<CDB_SQLite3>(); }

int32_t CDB_SQLite3::Create(std::shared_ptr<IModel_CAT> model, const std::wstring& path) {
    if (path.empty()) {
        LogAdd(lmtError, NoModelFileNameText());
        return vlmFailure;
    }
    m_Connection.reset();
    // A link at the name is followed only where the system itself would
    // let it lead: one that another user planted in a shared folder must
    // not make the save write where that user chose.
    std::filesystem::path target;
    std::wstring refusal;
    if (!FollowTrustedLinks(ToPath(path), target, refusal)) {
        LogAdd(lmtError, CannotOpenModelText(path, refusal));
        return vlmFailure;
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || std::filesystem::is_directory(target, ec)) {
        LogAdd(lmtError, CannotOpenModelText(path, FolderProblem(target)));
        return vlmFailure;
    }
    // SQLite plays back a journal beside the target when the saved model is
    // next opened there. What stands at those names is let be only when it
    // belongs to the user or to the folder's owner, who could change the
    // model anyway (as for a link at the target's own name); anything of
    // another user refuses the save and changes nothing.
    struct stat owner {};
    const bool folder_known = ::stat(folder.c_str(), &owner) == 0;
    for (const char* ending : kSideEndings) {
        const std::filesystem::path side = SideFile(target, ending);
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0 || st.st_uid == ::geteuid() || (folder_known && st.st_uid == owner.st_uid))
            continue;
        LogAdd(lmtError, CannotSaveModelText(path, wfmt(L"beside it stands %s (%s of another user), which SQLite "
                                                         L"would %s; if it is yours, move it away and save again",
                                                         Quoted(FromPath(side)), SideFileKind(side),
                                                         SideFileUse(ending))));
        return vlmFailure;
    }
    CleanUpInterruptedSave(target);

    // The model is written into a copy, which replaces the target only when
    // the whole write succeeded: a failed save never destroys the previous
    // file. The copy and the journals SQLite creates beside it by name stand
    // in a folder nobody else may enter, so no link planted beside the target
    // is ever written through.
    const CPrivateFolder work(target);
    if (!work.IsMade()) {
        LogAdd(lmtError, CannotOpenModelText(path, L"no working copy can be made beside it (" + work.ErrorText() +
                                                       L")"));
        return vlmFailure;
    }
    // Reached through the folder's descriptor, by SQLite and its journals too.
    const std::filesystem::path temp = work.Inside();
    try {
        if (std::filesystem::exists(target, ec)) std::filesystem::copy_file(target, temp);
    } catch (const std::exception& e) {
        LogAdd(lmtError,
               CannotOpenModelText(path, L"no working copy can be made beside it (" + FromUtf8(e.what()) + L")"));
        std::filesystem::remove(temp, ec);
        return vlmFailure;
    }
    auto discard = [&]() {
        m_Connection.reset();
        std::filesystem::remove(temp, ec);
    };

    try {
        m_Connection = std::make_shared<sqlite3_connection>();
        m_Connection->open_as_named(FromPath(temp));
        // Text of a new file is stored as UTF-16.
        m_Connection->execute_nonquery("PRAGMA encoding = \"UTF-16le\";");
    } catch (const database_error& e) {
        LogAdd(lmtError, CannotOpenModelText(path, FromUtf8(e.what())));
        discard();
        return vlmFailure;
    }

    try {
        CreateSchema();
        m_FilePath = path;
        int32_t rc = Save(model, false);
        if (rc != vlmSuccess) {
            discard();
            return rc;
        }
        m_Connection->close();
        m_Connection.reset();
        // Put out only from a folder that still stands where it was made.
        if (!work.InPlace()) throw vlm_exception(L"", work.MovedText());
        if (::renameat(work.Fd(), work.Leaf().c_str(), work.ParentFd(), target.filename().c_str()) != 0)
            throw vlm_exception(L"", FromUtf8(std::generic_category().message(errno)));
        m_Connection = std::make_shared<sqlite3_connection>();
        m_Connection->open_existing(FromPath(target));
        return vlmSuccess;
    } catch (const vlm_exception& e) {
        LogAdd(lmtError, CannotSaveModelText(path, e.get_Message()));
        LogAdd(lmtDebug, L"Details of the error:");
        LogAdd(lmtDebug, e.get_Message());
    } catch (const std::exception& e) {
        LogAdd(lmtError, CannotSaveModelText(path, WriteFailureReason(e)));
        LogAdd(lmtDebug, L"Details of the error:");
        LogAdd(lmtDebug, FromUtf8(e.what()));
    } catch (...) {
        LogAdd(lmtError, CannotSaveModelText(path, L"an unexpected error occurred"));
        LogAdd(lmtDebug, L"Details of the error:");
    }
    discard();
    return vlmFailure;
}

void CDB_SQLite3::DropTable(const std::string& table) {
    // Table names are the file format's own constants, never outside text.
    m_Connection->execute_nonquery("DROP TABLE IF EXISTS " + table + ";");
}

void CDB_SQLite3::CreateSchema() {
    sqlite3_transaction transaction(*m_Connection);
    for (int i = 0; i < 10; ++i) {
        DropTable(kTableNames[i]);
        m_Connection->execute_nonquery(kCreateStatements[i]);
    }
    WriteMasterProperties();
    transaction.commit();
}

void CDB_SQLite3::WriteMasterProperties() {
    static const wchar_t* const kRows[5][2] = {
        {L"created_by", L"Velmora 4.0"},      {L"created_on", L"_TIMESTAMP"},
        {L"last_modified", L"strftime()"},    {L"model_type", L"categorical"},
        {L"model_version", L"4.2"},
    };
    sqlite3_command insert(*m_Connection, "INSERT INTO vlm_master(property, value) VALUES(?, ?);");
    for (const auto& row : kRows) {
        insert.bind_text16(1, std::wstring(row[0]));
        insert.bind_text16(2, std::wstring(row[1]));
        insert.execute_nonquery();
    }
}

int32_t CDB_SQLite3::Save(std::shared_ptr<IModel_CAT> model, bool make_backup) {
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, ModelNotOpenText());
        return vlmFailure;
    }
    if (make_backup) {
        // Beside the open file, also when this proxy did not create it (the
        // backup would otherwise be a bare ".bak" in the working folder).
        std::wstring source = m_FilePath;
        if (source.empty()) {
            const char* name = sqlite3_db_filename(m_Connection->db(), "main");
            if (name) source = FromUtf8(name);
        }
        if (!source.empty()) sqlite3x::BackupDatabase(*m_Connection, source + L".bak");
    }
    // The file as the user named it (a save made by Create writes a copy
    // beside it that then takes its place).
    std::wstring file = m_FilePath;
    if (file.empty()) {
        const char* name = sqlite3_db_filename(m_Connection->db(), "main");
        if (name) file = FromUtf8Name(name);
    }
    try {
        WriteModel(*model);
        return vlmSuccess;
    } catch (const vlm_exception& e) {
        LogAdd(lmtError, CannotWriteModelText(file, e.get_Message()));
    } catch (const std::exception& e) {
        LogAdd(lmtError, CannotWriteModelText(file, WriteFailureReason(e)));
    }
    return vlmFailure;
}

void CDB_SQLite3::WriteModel(IModel_CAT& model) {
    const std::wstring name = model.get_Name();
    // The pragma has no effect inside a transaction, so it comes first; the
    // delete (with its cascade) and the rewrite then form one transaction, and
    // any failure rolls both back, leaving the stored model as it was.
    m_Connection->execute_nonquery("PRAGMA foreign_keys = ON;");
    sqlite3_transaction transaction(*m_Connection);
    {
        sqlite3_command del(*m_Connection, "DELETE FROM vlm_models where name = ?");
        del.bind_text16(1, name);
        del.execute_nonquery();
    }
    {
        sqlite3_command insert(*m_Connection, "INSERT INTO vlm_models(name, description) VALUES(?, ?);");
        insert.bind_text16(1, name);
        insert.bind_text16(2, std::wstring());
        insert.execute_nonquery();
    }
    const int64_t model_id = m_Connection->insert_id();
    if (auto batch = model.get_InputBatch()) WriteLayers(*batch, model_id);
    for (const auto& scenario : model.get_Scenarios())
        if (scenario) WriteScenario(*scenario, model_id);
    transaction.commit();
}

void CDB_SQLite3::WriteLayers(IGrd_Batch& batch, int64_t model_id) {
    {
        sqlite3_command del(*m_Connection, "DELETE FROM vlm_landscape_layers WHERE model_id = ?;");
        del.bind_int64(1, model_id);
        del.execute_nonquery();
    }
    sqlite3_command insert(*m_Connection,
                           "INSERT INTO vlm_landscape_layers (   model_id , name_external , name_internal , name_cpf "
                           ", io_info , description , driver_lib , driver_name , driver_id , xll , yll , xur , yur , "
                           "cell_size , row_count , col_count , allow_class_zero , no_data_value , background_value "
                           ") VALUES(  ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    for (int32_t i = batch.get_IdxBegin(); i < batch.get_IdxEnd(); ++i) {
        auto info = batch.get_Layer(i);
        if (!info) continue;
        insert.bind_int64(1, model_id);
        insert.bind_text16(2, info->get_NameExternal());
        insert.bind_text16(3, info->get_NameInternal());
        insert.bind_text16(4, info->get_NameCPF());
        insert.bind_text16(5, wfmt(L"[BAND:%d]", info->get_Band()));
        insert.bind_text16(6, info->get_Description());
        insert.bind_text16(7, info->get_DriverLib());
        insert.bind_text16(8, info->get_DriverName());
        insert.bind_text16(9, info->get_DriverID());
        insert.bind_double(10, info->get_XLL());
        insert.bind_double(11, info->get_YLL());
        insert.bind_double(12, info->get_XUR());
        insert.bind_double(13, info->get_YUR());
        insert.bind_double(14, info->get_CellSize());
        insert.bind_int(15, info->get_RowCount());
        insert.bind_int(16, info->get_ColCount());
        insert.bind_int(17, info->get_AllowClassZero() ? 1 : 0);
        insert.bind_int(18, info->get_NoDataValue());
        insert.bind_int(19, info->get_BackgroundValue());
        insert.execute_nonquery();
    }
}

void CDB_SQLite3::WriteScenario(IScenario& scenario, int64_t model_id) {
    sqlite3_command insert(*m_Connection, "INSERT INTO vlm_scenarios(model_id, name, description) VALUES(?, ?, ?);");
    insert.bind_int64(1, model_id);
    insert.bind_text16(2, scenario.get_Name());
    insert.bind_text16(3, scenario.get_Description());
    insert.execute_nonquery();
    const int64_t scenario_id = m_Connection->insert_id();
    WriteNumerics(*scenario.get_Numerics(), scenario_id);
    WriteOptions(*scenario.get_Options(), scenario_id);
    WriteMetrics(*scenario.get_Metrics(), scenario_id);
    WriteStrings(*scenario.get_Strings(), scenario_id);
}

void CDB_SQLite3::WriteNumerics(const INumerics& numerics, int64_t scenario_id) {
    sqlite3_command insert(*m_Connection,
                           "INSERT OR REPLACE INTO vlm_table_numerics(scenario_id, numeric_idx, numeric_name, value) "
                           "VALUES(?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    for (int32_t id : numerics.get_Ids()) {
        double value = 0.0;
        numerics.get_Value(id, value);
        insert.bind_int(2, id);
        insert.bind_text16(3, numerics.get_NameOf(id));
        insert.bind_double(4, value);
        insert.execute_nonquery();
    }
}

void CDB_SQLite3::WriteOptions(const IOptions& options, int64_t scenario_id) {
    sqlite3_command insert(*m_Connection,
                           "INSERT OR REPLACE INTO vlm_table_options(scenario_id, option_idx, option_name, value) "
                           "VALUES(?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    for (int32_t id : options.get_Ids()) {
        bool value = false;
        options.get_Value(id, value);
        insert.bind_int(2, id);
        insert.bind_text16(3, options.get_NameOf(id));
        insert.bind_int(4, value ? 1 : 0);
        insert.execute_nonquery();
    }
}

void CDB_SQLite3::WriteMetrics(const IMetrics& metrics, int64_t scenario_id) {
    sqlite3_command insert(*m_Connection,
                           "INSERT OR REPLACE INTO vlm_table_metrics(scenario_id, metric_idx, metric_name, value) "
                           "VALUES(?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    for (int32_t id : metrics.get_IDList()) {
        bool value = false;
        metrics.get_Selected(id, value);
        insert.bind_int(2, id);
        insert.bind_text16(3, metrics.get_NameOf(id));
        insert.bind_int(4, value ? 1 : 0);
        insert.execute_nonquery();
    }
}

void CDB_SQLite3::WriteStrings(const IStrings& strings, int64_t scenario_id) {
    sqlite3_command insert(*m_Connection,
                           "INSERT OR REPLACE INTO vlm_table_strings(scenario_id, string_idx, string_name, value) "
                           "VALUES(?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    for (int32_t id : strings.get_Ids()) {
        std::wstring value;
        strings.get_Value(id, value);
        insert.bind_int(2, id);
        insert.bind_text16(3, strings.get_NameOf(id));
        insert.bind_text16(4, value);
        insert.execute_nonquery();
    }
}

// ---- reading ------------------------------------------------------------------

int32_t CDB_SQLite3::Open(std::shared_ptr<IModel_CAT> model, const std::wstring& path) {
    if (path.empty()) {
        LogAdd(lmtError, NoModelFileNameText());
        return vlmFailure;
    }
    m_Connection.reset();
    LogAdd(lmtMessage, GetMessageText(34) + EscapeControls(path));

    // A path that names no file is not a model file; nothing is created.
    std::error_code ec;
    const std::filesystem::path file = ToPath(path);
    if (!std::filesystem::is_regular_file(file, ec)) {
        // A folder, a file in a folder that does not exist, a named pipe or a
        // device cannot be opened; a file that is simply missing is not a model.
        std::filesystem::path folder = file.parent_path();
        if (folder.empty()) folder = ".";
        const bool missing = std::filesystem::is_directory(folder, ec) &&
                             std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found;
        if (!missing) LogAdd(lmtError, CannotOpenModelText(path, RegularFileProblem(path)));
        return vlmFailure;
    }
    // The load reads the file SQLite would name its journal after, once its
    // links are resolved, and never writes it: nothing that stands beside it
    // can change it, or the model read.
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) {
        LogAdd(lmtError, CannotOpenModelText(path, FromUtf8(ec.message())));
        return vlmFailure;
    }
    const std::string side = FindSideFile(real);
    if (!side.empty()) {
        LogAdd(lmtError, SideFileText(path, real, side));
        return vlmFailure;
    }
    const bool immutable = IsWriteAheadLogFile(real);
    try {
        m_Connection = std::make_shared<sqlite3_connection>();
        // By the resolved name, holding no link: a folder on the way swapped
        // for a link meanwhile makes the open fail.
        m_Connection->open_readonly(FromPath(real), immutable);
        // A file another program holds in a write is waited for briefly.
        m_Connection->set_busy_timeout(1000);
        sqlite3_progress_handler(m_Connection->db(), 10000, &StatementOverTime, nullptr);
    } catch (const database_error& e) {
        LogAdd(lmtError, CannotOpenModelText(path, SqliteReason(m_Connection, e)));
        m_Connection.reset();
        return vlmFailure;
    }
    // The time bound holds for the load only: a later save on this
    // connection runs as long as it needs.
    struct LoadScope {
        CDB_SQLite3& db;
        ~LoadScope() {
            if (db.m_Connection && db.m_Connection->db())
                sqlite3_progress_handler(db.m_Connection->db(), 0, nullptr, nullptr);
            db.m_FilePathLoading.clear();
            db.m_RealPathLoading.clear();
        }
    } scope{*this};
    m_FilePathLoading = path;
    m_RealPathLoading = FromPath(real);
    try {
        StartStatementClock();
        // A file refused says which of the model properties refused it.
        if (!HasMasterTable()) {
            LogAdd(lmtError, CannotReadModelText(path, L"it holds no table of model properties (vlm_master)"));
            return vlmFailure;
        }
        if (!IsCategoricalModel()) {
            LogAdd(lmtError, CannotReadModelText(path, wfmt(L"its model type is \"%s\", not \"categorical\"",
                                                             EscapeControls(get_MasterProperty(L"model_type")))));
            return vlmFailure;
        }
        if (!CheckModelVersion(*model)) {
            LogAdd(lmtError, CannotReadModelText(path, wfmt(L"its model version is \"%s\"; versions %s and %s are read",
                                                             EscapeControls(get_MasterProperty(L"model_version")),
                                                             model->get_ModelVersion(), MODEL_VERSION_401)));
            return vlmFailure;
        }
    } catch (const database_error&) {
        // Not a database, or no model properties: not a model file. A file
        // locked by a writer is one, but cannot be read now.
        if (RefusedForJournal(m_Connection))
            LogAdd(lmtError, SideFileText(path, real, "-journal"));
        else if (IsLocked(m_Connection))
            LogAdd(lmtError, ModelLockedText(path));
        return vlmFailure;
    }
    if (LoadModel(*model) != vlmSuccess) return vlmFailure;
    // A log that came to stand beside the model after the check was read
    // with it: what was read is not the model's own.
    if (!immutable) {
        bool logged = true;
        try {
            logged = m_Connection->execute_string("PRAGMA journal_mode;") == "wal";
        } catch (const database_error&) {
        }
        if (logged) {
            LogAdd(lmtError, SideFileText(path, real, "-wal"));
            return vlmFailure;
        }
    }
    return vlmSuccess;
}

bool CDB_SQLite3::HasMasterTable() {
    return m_Connection->execute_int(
               "select count() from sqlite_master where tbl_name = 'vlm_master' and type = 'table';") == 1;
}

std::wstring CDB_SQLite3::get_MasterProperty(const std::wstring& property) {
    sqlite3_command select(*m_Connection, "SELECT value FROM vlm_master WHERE property = ?;");
    select.bind_text16(1, property);
    // A property that is missing reads as an empty text, so that the refusal can name it.
    sqlite3_reader reader = select.execute_reader();
    std::wstring value;
    if (reader.read() && reader.get_type(0) != SQLITE_NULL) value = reader.get_string16(0);
    reader.close();
    return value;
}

bool CDB_SQLite3::IsCategoricalModel() { return get_MasterProperty(L"model_type") == L"categorical"; }

bool CDB_SQLite3::CheckModelVersion(IModel_CAT& model) {
    const std::wstring version = get_MasterProperty(L"model_version");
    if (version == model.get_ModelVersion()) {
        m_OptionImporter = std::make_shared<COptionImporter_SAME>();
        return true;
    }
    if (version == MODEL_VERSION_401) {
        m_OptionImporter = std::make_shared<COptionImporter_From4_01>();
        return true;
    }
    return false;
}

void CDB_SQLite3::CheckTableKinds() {
    sqlite3_command select(*m_Connection, "SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE;");
    for (const char* table : kLoadedTables) {
        select.bind_text(1, std::string(table));
        sqlite3_reader r = select.execute_reader();
        while (r.read()) {
            const std::string type = r.get_type(0) == SQLITE_TEXT ? r.get_string(0) : std::string();
            const std::string sql = r.get_type(1) == SQLITE_TEXT ? r.get_string(1) : std::string();
            std::string head = sql.substr(0, 20);
            for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (type == "table" && head.rfind("CREATE VIRTUAL", 0) != 0) continue;
            const std::wstring kind = type == "table"   ? std::wstring(L"a virtual table")
                                      : type == "index" ? std::wstring(L"an index")
                                                        : L"a " + FromUtf8(type);
            throw ModelReadError(wfmt(L"%s is %s, not a table; only tables are read", FromUtf8(table), kind));
        }
        r.close();
    }
}

int32_t CDB_SQLite3::LoadModel(IModel_CAT& model) {
    const std::wstring& path = m_FilePathLoading;
    try {
        StartStatementClock();
        CheckTableKinds();
        StartStatementClock();
        sqlite3_command select(*m_Connection, "SELECT id, name, description FROM vlm_models where name = ?;");
        select.bind_text16(1, model.get_Name());
        sqlite3_reader reader = select.execute_reader();
        bool found = false;
        int64_t model_id = 0;
        std::wstring name, description;
        while (reader.read()) {
            found = true;
            model_id = reader.get_int64(0);
            name = reader.get_string16(1);
            description = reader.get_string16(2);
        }
        reader.close();
        if (!found) {
            LogAdd(lmtError, CannotReadModelText(path, wfmt(L"it holds no model named \"%s\" (table vlm_models)",
                                                             EscapeControls(model.get_Name()))));
            return vlmFailure;
        }
        model.set_Name(name);
        model.set_Description(description);
        if (auto batch = model.get_InputBatch()) LoadLayers(*batch, model_id);

        StartStatementClock();
        sqlite3_command scenarios(*m_Connection, "SELECT id, name, description FROM vlm_scenarios WHERE model_id = ?;");
        scenarios.bind_int64(1, model_id);
        sqlite3_reader rows = scenarios.execute_reader();
        while (rows.read()) {
            if (rows.get_string16(1) != L"default") continue;
            const int64_t scenario_id = rows.get_int64(0);
            model.SelectScenarioByName(L"default");
            if (auto scenario = model.get_CurrentScenario()) LoadScenarioTables(*scenario, scenario_id);
        }
        return vlmSuccess;
    } catch (const ModelReadError& e) {
        LogAdd(lmtError, CannotReadModelText(path, e.reason()));
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, CannotReadModelText(path, L"there is not enough memory"));
    } catch (const vlm_exception& e) {
        LogAdd(lmtError, CannotReadModelText(path, e.get_Message()));
    } catch (const std::exception& e) {
        if (RefusedForJournal(m_Connection)) {
            LogAdd(lmtError, SideFileText(path, ToPath(m_RealPathLoading), "-journal"));
        } else if (IsLocked(m_Connection)) {
            LogAdd(lmtError, ModelLockedText(path));
        } else if (m_Connection && m_Connection->db() && sqlite3_errcode(m_Connection->db()) == SQLITE_INTERRUPT) {
            LogAdd(lmtError, CannotReadModelText(path, wfmt(L"a query ran longer than %d seconds and was stopped",
                                                             static_cast<int>(kStatementBound.count()))));
        } else {
            LogAdd(lmtError, CannotReadModelText(path, SqliteReason(m_Connection, e)));
        }
    } catch (...) {
        LogAdd(lmtError, CannotReadModelText(path, L"an unexpected error occurred"));
    }
    return vlmFailure;
}

// A stored value as a refusal shows it: numbers as they read back, texts
// quoted, short and with control characters as codes.
static std::wstring ShownValue(sqlite3x::sqlite3_reader& r, int col) {
    switch (r.get_type(col)) {
    case SQLITE_INTEGER:
        return wfmt(L"%d", r.get_int64(col));
    case SQLITE_FLOAT: {
        const double v = r.get_double(col);
        for (int digits = 6; digits < 17; ++digits) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v) return FromUtf8(text);
        }
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return FromUtf8(text);
    }
    case SQLITE_NULL:
        return L"NULL";
    case SQLITE_BLOB:
        return L"(binary data)";
    default: {
        std::wstring text = r.get_string16(col);
        const bool cut = text.size() > 40;
        if (cut) text.resize(40);
        return L"\"" + EscapeControls(text) + (cut ? L"...\"" : L"\"");
    }
    }
}

static std::wstring LayerShown(sqlite3x::sqlite3_reader& r) { return Quoted(FromUtf8Name(r.get_string(1))); }

// A whole-number field of a layer row. Only a whole number in the 32-bit
// range is taken: a text, binary data or a fraction would be read as 0 or cut
// (1.5 becoming the class 1), and a number beyond the range would wrap
// (4294967295 becoming -1, a class). A whole number stored as a real (5.0)
// is that number.
static int32_t LayerInt32(sqlite3x::sqlite3_reader& r, int col, const wchar_t* field) {
    const int type = r.get_type(col);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const bool whole = type == SQLITE_INTEGER;
        const double real = whole ? 0.0 : r.get_double(col);
        if (!whole && std::isfinite(real) && real != std::trunc(real))
            throw vlm_exception(L"", wfmt(L"the layer %s holds the %s %s, which is not a whole number",
                                          LayerShown(r), field, ShownValue(r, col)));
        const int64_t v = whole ? r.get_int64(col) : 0;
        if ((whole && (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())) ||
            (!whole && (std::isnan(real) || real <= -2147483649.0 || real >= 2147483648.0)))
            throw vlm_exception(L"", wfmt(L"the layer %s holds the %s %s, which lies outside the 32-bit integer range",
                                          LayerShown(r), field, whole ? wfmt(L"%d", v) : wfmt(L"%g", real)));
        return whole ? static_cast<int32_t>(v) : static_cast<int32_t>(real);
    }
    throw vlm_exception(L"", wfmt(L"the layer %s holds the %s %s, which is not a whole number", LayerShown(r), field,
                                  ShownValue(r, col)));
}

// A field of a layer row that holds a number (coordinates, cell size): a
// text, binary data or nothing would be read as 0.
static double LayerDouble(sqlite3x::sqlite3_reader& r, int col, const wchar_t* field) {
    const int type = r.get_type(col);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        throw vlm_exception(L"", wfmt(L"the layer %s holds the %s %s, which is not a number", LayerShown(r), field,
                                      ShownValue(r, col)));
    return r.get_double(col);
}

// The layer record of a row of the layer table (columns 1 to 18 of the
// model's layer query); file names keep bytes that are not UTF-8.
std::shared_ptr<ILayer_INFO<int32_t>> ReadLayerInfoRow(sqlite3x::sqlite3_reader& r) {
    auto info = CopyLayerInfo(LayerInfoINT32Ptr(), false);
    // File names keep bytes that are not UTF-8 (see FromUtf8Name).
    info->set_NameExternal(FromUtf8Name(r.get_string(1)));
    info->set_NameInternal(r.get_string16(2));
    info->set_NameCPF(FromUtf8Name(r.get_string(3)));
    info->set_IOInfo(r.get_string16(4));
    info->set_Description(r.get_string16(5));
    info->set_DriverLib(r.get_string16(6));
    info->set_DriverName(r.get_string16(7));
    info->set_DriverID(r.get_string16(8));
    info->set_XLL(LayerDouble(r, 9, L"x of the lower left corner"));
    info->set_YLL(LayerDouble(r, 10, L"y of the lower left corner"));
    info->set_XUR(LayerDouble(r, 11, L"x of the upper right corner"));
    info->set_YUR(LayerDouble(r, 12, L"y of the upper right corner"));
    info->set_CellSize(LayerDouble(r, 13, L"cell size"));
    info->set_RowCount(LayerInt32(r, 14, L"row count"));
    info->set_ColCount(LayerInt32(r, 15, L"column count"));
    info->set_AllowClassZero(LayerInt32(r, 16, L"class-zero flag") != 0);
    info->set_NoDataValue(LayerInt32(r, 17, L"no-data value"));
    info->set_BackgroundValue(LayerInt32(r, 18, L"background value"));
    info->set_FilePath(info->get_NameExternal());
    info->set_Band(ParseBandSuffix(info->get_IOInfo()));
    return info;
}

int32_t ParseBandSuffix(const std::wstring& io_info) {
    size_t i = 0;
    const size_t n = io_info.size();
    auto skip_blanks = [&]() {
        while (i < n && std::iswspace(static_cast<wint_t>(io_info[i]))) ++i;
    };
    skip_blanks();
    static const std::wstring kTag = L"[BAND:";
    if (io_info.compare(i, kTag.size(), kTag) != 0) return 1;
    i += kTag.size();
    skip_blanks();
    bool negative = false;
    if (i < n && (io_info[i] == L'+' || io_info[i] == L'-')) negative = io_info[i++] == L'-';
    if (i >= n || !std::iswdigit(static_cast<wint_t>(io_info[i]))) return 1;
    int64_t value = 0;
    while (i < n && std::iswdigit(static_cast<wint_t>(io_info[i]))) {
        value = value * 10 + (io_info[i++] - L'0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return 1;
    return static_cast<int32_t>(value);
}

void CDB_SQLite3::LoadLayers(IGrd_Batch& batch, int64_t model_id) {
    sqlite3_command select(*m_Connection,
                           "SELECT    id , name_external , name_internal , name_cpf , io_info , description , "
                           "driver_lib , driver_name , driver_id , xll , yll , xur , yur , cell_size , row_count , "
                           "col_count , allow_class_zero , no_data_value , background_value FROM vlm_landscape_layers "
                           "WHERE model_id = ?;);");
    select.bind_int64(1, model_id);
    StartStatementClock();
    sqlite3_reader r = select.execute_reader();
    while (r.read()) {
        // A cell size that is no number, infinite or negative would run to
        // results without meaning; -1 is the record's own "not set".
        const double cell_size = r.get_double(13);
        if (!std::isfinite(cell_size) || (cell_size < 0.0 && cell_size != LAYER_INFO_UNSET_DOUBLE))
            throw ModelReadError(wfmt(L"the layer %s has the cell size %g, which is not a positive number",
                                      Quoted(r.get_string16(1)), cell_size));
        if (!std::isfinite(cell_size * cell_size))
            throw ModelReadError(wfmt(L"the layer %s has the cell size %g, whose cell area is not a finite number",
                                      Quoted(r.get_string16(1)), cell_size));
        auto info = ReadLayerInfoRow(r);
        batch.Add(info);
    }
}

void CDB_SQLite3::LoadScenarioTables(IScenario& scenario, int64_t scenario_id) {
    LoadNumerics(*scenario.get_Numerics(), scenario_id);
    LoadOptions(*scenario.get_Options(), scenario_id);
    LoadMetrics(*scenario.get_Metrics(), scenario_id);
    LoadStrings(*scenario.get_Strings(), scenario_id);
}

void CDB_SQLite3::LoadNumerics(INumerics& numerics, int64_t scenario_id) {
    sqlite3_command select(*m_Connection,
                           "SELECT numeric_idx, numeric_name, value FROM vlm_table_numerics WHERE scenario_id = ?;");
    select.bind_int64(1, scenario_id);
    StartStatementClock();
    sqlite3_reader r = select.execute_reader();
    int skipped = 0;
    while (r.read()) {
        if (!IsIdColumn(r, 0) || !Contains(numerics.get_Ids(), r.get_int64(0)) || !IsNumberColumn(r, 2)) {
            LogSkippedRow(L"Numeric", r, skipped);
            continue;
        }
        // A value no later step could use (not finite, or not the whole
        // number the parameter must be) is skipped: the default stays.
        const int32_t id = r.get_int(0);
        const double value = r.get_double(2);
        const std::wstring problem = NumericValueProblem(id, value);
        if (!problem.empty()) {
            if (++skipped <= kListedSkippedRows)
                LogAdd(lmtWarning, wfmt(L"Model file: numeric parameter %s holds %g, %s; it was skipped and keeps "
                                        L"its value.",
                                        numerics.get_NameOf(id), value, problem));
            continue;
        }
        if (numerics.set_Value(id, value) != vlmSuccess) LogSkippedRow(L"Numeric", r, skipped);
    }
}

void CDB_SQLite3::LoadOptions(IOptions& options, int64_t scenario_id) {
    sqlite3_command select(*m_Connection,
                           "SELECT option_idx, option_name, value FROM vlm_table_options WHERE scenario_id = ?;");
    select.bind_int64(1, scenario_id);
    StartStatementClock();
    sqlite3_reader r = select.execute_reader();
    int skipped = 0;
    while (r.read()) {
        if (!IsIdColumn(r, 0) || !IsNumberColumn(r, 2)) {
            LogSkippedRow(L"Option", r, skipped);
            continue;
        }
        const int64_t stored = r.get_int64(0);
        if (stored < std::numeric_limits<int32_t>::min() || stored > std::numeric_limits<int32_t>::max()) {
            LogSkippedRow(L"Option", r, skipped);
            continue;
        }
        m_OptionImporter->Import(options, static_cast<int32_t>(stored), r.get_string16(1));
        const int32_t id = m_OptionImporter->get_Id();
        if (!Contains(options.get_Ids(), id)) {
            LogSkippedRow(L"Option", r, skipped);
            continue;
        }
        options.set_Value(id, r.get_int64(2) != 0);
    }
}

void CDB_SQLite3::LoadMetrics(IMetrics& metrics, int64_t scenario_id) {
    sqlite3_command select(*m_Connection,
                           "SELECT metric_idx, metric_name, value FROM vlm_table_metrics WHERE scenario_id = ?;");
    select.bind_int64(1, scenario_id);
    StartStatementClock();
    sqlite3_reader r = select.execute_reader();
    int skipped = 0;
    while (r.read()) {
        const std::wstring name = r.get_string16(1);
        if (!metrics.is_ValidName(name)) {
            if (++skipped <= kListedSkippedRows)
                LogAdd(lmtMessage, EscapeControls(name) + L" is not a supported metric.");
            continue;
        }
        if (!IsIdColumn(r, 0) || !IsNumberColumn(r, 2) || !metrics.is_ValidID(static_cast<int32_t>(r.get_int64(0))) ||
            r.get_int64(0) != r.get_int(0)) {
            LogSkippedRow(L"Metric", r, skipped);
            continue;
        }
        metrics.set_Selected(r.get_int(0), r.get_int64(2) != 0);
    }
}

void CDB_SQLite3::LoadStrings(IStrings& strings, int64_t scenario_id) {
    sqlite3_command select(*m_Connection,
                           "SELECT string_idx, string_name, value FROM vlm_table_strings WHERE scenario_id = ?;");
    select.bind_int64(1, scenario_id);
    StartStatementClock();
    sqlite3_reader r = select.execute_reader();
    int skipped = 0;
    while (r.read()) {
        const int t = r.get_type(2);
        if (!IsIdColumn(r, 0) || !Contains(strings.get_Ids(), r.get_int64(0)) ||
            (t != SQLITE_TEXT && t != SQLITE_NULL)) {
            LogSkippedRow(L"String", r, skipped);
            continue;
        }
        strings.set_Value(r.get_int(0), r.get_string16(2));
    }
}

}  // namespace vlm
