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

#include "db_sqlite3_file.h"
#include "fdchores.h"
#include "grd_batch.h"
#include "inputfile.h"
#include "layer_info.h"
#include "metrics.h"
#include "model_cat.h"
#include "numeric_entry.h"
#include "numerics.h"
#include "options.h"
#include "pathwalk.h"
#include "privatefolder.h"
#include "publish.h"
#include "publish_hold.h"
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

// The number a numeric row holds: a stored number, or the text a tool
// writes for a value SQLite keeps no number for ("inf", "-inf", "nan"), which
// stays text in a column of reals. Any other text is no number.
bool NumericColumnValue(sqlite3_reader& r, int col, double& value) {
    if (IsNumberColumn(r, col)) {
        value = r.get_double(col);
        return true;
    }
    if (r.get_type(col) != SQLITE_TEXT) return false;
    const std::string text = r.get_string(col);
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || std::isfinite(read)) return false;
    value = read;
    return true;
}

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

// A load opens nothing but the model, and creates nothing.
std::wstring CannotLoadModelText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The model file %s cannot be opened: %s.", Quoted(path), reason);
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

// ---- files beside a model ------------------------------------------------------
// SQLite keeps the unfinished change of a database beside it, and plays back
// or reads whatever it finds there. A load never lets SQLite near them (it
// reads the model into memory) but refuses while one stands there: the
// model's content may be half of a change made elsewhere. The program's own
// saves keep theirs inside a private folder, so one beside a model comes from
// elsewhere.

// The side file of an ending as the user would name it.
std::filesystem::path SideShown(const CWalkedName& walked, const std::string& ending) {
    std::filesystem::path shown = walked.FolderShown() / walked.Leaf();
    shown += ending;
    return shown;
}

// Whose a side file is, as far as its owner tells: a disk that makes owners
// up shows anybody's file as the user's, so there it is nobody's in
// particular.
enum class Whose { Yours, Untold, Theirs };

Whose SideOwner(const struct stat& st, int folder_fd) {
    if (st.st_uid == ::geteuid()) return Whose::Yours;
    return OwnedByUserIn(st.st_uid, folder_fd) ? Whose::Untold : Whose::Theirs;
}

// What an entry beside the model is and whose: "a file of yours", "a link
// of another user, nobody".
std::wstring SideEntryShown(const struct stat& st, Whose whose) {
    const std::wstring kind = FileKindText(st.st_mode);
    if (whose == Whose::Yours) return kind + L" of yours";
    if (whose == Whose::Untold)
        return wfmt(L"%s; this disk shows every file as %s's, so whose it is cannot be told", kind,
                    UserName(st.st_uid));
    return kind + L" of another user, " + UserName(st.st_uid);
}

// The advice that loses nothing: the user's own interrupted edit is finished
// by SQLite itself; a file of anybody else's is not to be played back by
// anybody, and opening the model with any tool would. Where whose it is
// cannot be told, it may be the rest of the user's own edit, which the
// model without it keeps only half of: it is neither played back nor removed
// unless the user knows it is theirs.
std::wstring SideFileAdvice(const std::wstring& path, Whose whose, const wchar_t* then) {
    if (whose == Whose::Yours)
        return wfmt(L"If an edit of the model in another program was interrupted, finish it by opening the model "
                    L"once with that program (for example: sqlite3 %s \"PRAGMA integrity_check\"), then %s; move "
                    L"the file away only if you do not know where it comes from",
                    Quoted(path), then);
    if (whose == Whose::Untold)
        return wfmt(L"Do not open the model with sqlite3 or any other tool unless that file was left by an edit of "
                    L"yours in another program that was interrupted: then finish that edit by opening the model "
                    L"once with that program, then %s. Do not remove the file: it may hold the rest of a change, "
                    L"and the model without it would keep only half of that change",
                    then);
    return L"Do not open the model with sqlite3 or any other tool until that file has been removed by its owner or "
           L"an administrator: opening the model would make SQLite do so";
}

std::wstring SideFileText(const std::wstring& path, const std::filesystem::path& side, const struct stat& st,
                          Whose whose, const std::string& ending) {
    return wfmt(L"The model file %s was not loaded: beside it stands %s (%s), which SQLite would %s. The program's "
                L"own saves never leave one there. %s.",
                Quoted(path), Quoted(FromPath(side)), SideEntryShown(st, whose), SideFileUse(ending),
                SideFileAdvice(path, whose, L"load the model again"));
}

// A named pipe, a socket or a device beside the model holds no edit to
// finish: a tool opening the model would only stop on it, so the advice is to
// remove it, never to open the model.
bool SpecialSide(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode); }

std::wstring SpecialSideText(const std::filesystem::path& side, const struct stat& st, Whose whose,
                            const std::string& ending) {
    return wfmt(L"beside it stands %s (%s), which holds no unfinished edit: %s. SQLite would open it to %s, and a tool "
                L"opening the model could stop on it for good; do not open the model with sqlite3 or any other "
                L"tool until it is gone. %s",
                Quoted(FromPath(side)), SideEntryShown(st, whose), TypeProblem(st.st_mode), SideFileUse(ending),
                whose == Whose::Yours ? L"Remove it" : L"Have it removed by its owner or an administrator");
}

// A model in write-ahead-log mode that another program has open: what its
// log holds is that program's own, to be kept.
std::wstring ModelOpenElsewhereText(const std::wstring& path) {
    return wfmt(L"The model file %s is locked by another program, which has it open and keeps its changes in the "
                L"log beside it; close the model there and try again.",
                Quoted(path));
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
    m_Handed = false;
    if (!model) {
        LogAdd(lmtError, CannotSaveModelText(path, L"there is no model to save"));
        return vlmFailure;
    }
    const int32_t rc = PublishModel(*model, path, true, false);
    if (rc == vlmSuccess) m_FilePath = path;
    return rc;
}

namespace {

// Writes all of |bytes| at the start of the file open as |fd|; false with the
// system's reason.
bool WriteFromStart(int fd, const std::string& bytes, std::wstring& error) {
    const int err = WriteAllAt(fd, bytes.data(), bytes.size(), 0);
    if (err != 0) error = FromUtf8(std::generic_category().message(err));
    return err == 0;
}

// True when SQLite refused the file as no database or a damaged one: a file
// of the user's at the model's name that no model can be written into.
bool NoUsableDatabase(const std::exception& e) {
    const auto* error = dynamic_cast<const database_error*>(&e);
    const int code = error != nullptr ? error->code() & 0xFF : 0;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

}  // namespace

bool CDB_SQLite3::BuildModelFile(IModel_CAT& model, const std::wstring& path, int fd,
                                 const std::filesystem::path& through, const std::string* earlier, bool rebuild,
                                 std::wstring& error, bool& logged) {
    // The earlier file's tables of other names are kept, as a save in place
    // would keep them; a file no model can be written into is replaced whole.
    bool carry = earlier != nullptr;
    for (;;) {
        if (::ftruncate(fd, 0) != 0) {
            error = FromUtf8(std::generic_category().message(errno));
            return false;
        }
        if (carry && !WriteFromStart(fd, *earlier, error)) return false;
        try {
            m_Connection = std::make_shared<sqlite3_connection>();
            m_Connection->open_as_named(FromPath(through));
            // Text of a new file is stored as UTF-16.
            m_Connection->execute_nonquery("PRAGMA encoding = \"UTF-16le\";");
            if (rebuild) CreateSchema();
        } catch (const std::exception& e) {
            const bool unusable = carry && NoUsableDatabase(e);
            error = WriteFailureReason(e);
            m_Connection.reset();
            if (unusable) {
                carry = false;
                continue;
            }
            LogAdd(lmtDebug, L"Details of the error:");
            LogAdd(lmtDebug, FromUtf8(e.what()));
            return false;
        }
        // The model's own rows: a failure there is told as such.
        try {
            WriteModel(model);
            m_Connection->close();
            m_Connection.reset();
            return true;
        } catch (const vlm_exception& e) {
            error = e.get_Message();
        } catch (const std::exception& e) {
            const bool unusable = carry && NoUsableDatabase(e);
            error = WriteFailureReason(e);
            if (unusable) {
                m_Connection.reset();
                carry = false;
                continue;
            }
        }
        m_Connection.reset();
        LogAdd(lmtError, CannotWriteModelText(path, error));
        logged = true;
        return false;
    }
}

// Logs what keeps the model file at |path| from being used, by the outcome
// of opening it (|refused|: the text of a refusal); false when nothing does.
static bool OpenRefused(ModelBytes opened, const std::wstring& path, const std::wstring& refused) {
    switch (opened) {
    case ModelBytes::Locked:
        LogAdd(lmtError, ModelLockedText(path));
        return true;
    case ModelBytes::OpenElsewhere:
        LogAdd(lmtError, ModelOpenElsewhereText(path));
        return true;
    case ModelBytes::Refused:
        LogAdd(lmtError, refused);
        return true;
    default:
        return false;
    }
}

// Whether what stands beside the model |target| lets a save replace it,
// asked under the model's locks so that no change begins or is cut short
// unseen. A change SQLite could still finish refuses it: the model may be
// half of it. The user's own leftovers (never a link) go into |own_sides|.
static bool SideFilesLetSave(const CWalkedName& target, const std::wstring& path,
                             std::vector<std::pair<std::string, struct stat>>& own_sides) {
    for (const char* ending : kModelSideEndings) {
        const std::string name = target.Leaf() + ending;
        struct stat st {};
        if (FreshStatAt(target.FolderFd(), name, st) != 0) continue;
        const Whose whose = SideOwner(st, target.FolderFd());
        if (SpecialSide(st)) {
            LogAdd(lmtError, CannotSaveModelText(path, SpecialSideText(SideShown(target, ending), st, whose, ending) +
                                                           L", then save again"));
            return false;
        }
        if (whose != Whose::Theirs && !SideFileHoldsChange(target.FolderFd(), name, ending, st)) {
            if (!S_ISLNK(st.st_mode)) own_sides.emplace_back(name, st);
            continue;
        }
        const bool yours = whose == Whose::Yours;
        LogAdd(lmtError,
               CannotSaveModelText(path, wfmt(L"beside it stands %s (%s), which SQLite would %s; %s. %s",
                                              Quoted(FromPath(SideShown(target, ending))), SideEntryShown(st, whose),
                                              SideFileUse(ending),
                                              yours ? L"saving now would lose that change or damage the model"
                                                    : L"nothing of it is read or changed",
                                              SideFileAdvice(path, whose, L"save again"))));
        return false;
    }
    return true;
}

// The save's own test of |target|, logged as the save logs a refusal: what
// stands at the name, whose it is, the model's locks (taken through |held|
// and kept there) and, under them, what stands beside it.
static bool ModelSaveTest(const CWalkedName& target, const std::wstring& path, CFd& held,
                          std::vector<std::pair<std::string, struct stat>>& own_sides) {
    struct stat standing {};
    const bool stands = target.StatLeaf(standing);
    if (stands && S_ISDIR(standing.st_mode)) {
        LogAdd(lmtError, CannotOpenModelText(path, L"it is a folder"));
        return false;
    }
    // A named pipe, a socket or a device at the name belongs to a program
    // that uses it: it is not a model to replace.
    if (stands && !S_ISREG(standing.st_mode) && !S_ISLNK(standing.st_mode)) {
        LogAdd(lmtError, CannotSaveModelText(path, TypeProblem(standing.st_mode)));
        return false;
    }
    // Another user's file at the name is never read, replaced or taken in;
    // on disks that make owners up, the one a file of the user's shows is
    // the user's.
    if (stands && !OwnedByUserIn(standing.st_uid, target.FolderFd())) {
        LogAdd(lmtError, CannotSaveModelText(path, wfmt(L"%s belongs to another user (%s); a file of somebody else "
                                                         L"is never replaced, so nothing is changed",
                                                         Quoted(FromPath(target.Shown())), UserName(standing.st_uid))));
        return false;
    }
    // A file the user has write-protected is not replaced, as writing into
    // it would fail (the superuser writes into any file).
    const uid_t me = ::geteuid();
    if (stands && S_ISREG(standing.st_mode) && standing.st_uid == me && me != 0 &&
        (standing.st_mode & S_IWUSR) == 0) {
        LogAdd(lmtError, CannotSaveModelText(path, L"it is write-protected"));
        return false;
    }
    // The user's own regular file is opened through a descriptor that
    // follows no link and must reach the file just looked at; anything else
    // at the name is left to the publishing road.
    if (stands && S_ISREG(standing.st_mode)) {
        std::wstring reason;
        const ModelBytes opened = OpenModelFile(target.FolderFd(), target.Leaf(), &standing, true, held, reason);
        if (OpenRefused(opened, path, CannotSaveModelText(path, reason))) return false;
    }
    return SideFilesLetSave(target, path, own_sides);
}

bool ModelSaveAllowed(const std::wstring& path) {
    CWalkedName target;
    std::wstring refusal;
    // A name that cannot be walked is told by the save itself.
    if (!WalkName(ToPath(path), WalkFor::Save, target, refusal)) return true;
    CFd held;
    std::vector<std::pair<std::string, struct stat>> own_sides;
    return ModelSaveTest(target, path, held, own_sides);
}

int32_t CDB_SQLite3::PublishModel(IModel_CAT& model, const std::wstring& path, bool rebuild, bool make_backup) {
    CWalkedName target;
    std::wstring refusal;
    if (!WalkName(ToPath(path), WalkFor::Save, target, refusal)) {
        const int why = errno;
        LogAdd(lmtError, CannotOpenModelText(path, why == ENOENT                 ? std::wstring(L"its folder does not exist")
                                                   : why == EPERM || why == 0 ? refusal
                                                                              : FromUtf8(std::generic_category().message(why))));
        return vlmFailure;
    }
    // Held until the new file is in place: no SQLite program can begin a
    // change of the earlier file meanwhile, which the new one would lose.
    CFd held;
    std::vector<std::pair<std::string, struct stat>> own_sides;
    if (!ModelSaveTest(target, path, held, own_sides)) return vlmFailure;
    std::string earlier;
    bool carry = false;
    if (held.Valid()) {
        std::wstring reason;
        switch (ReadOpenModel(held.Get(), earlier, reason)) {
        case ModelBytes::Read:
            carry = true;
            break;
        case ModelBytes::Refused:
            LogAdd(lmtError, CannotSaveModelText(path, reason));
            return vlmFailure;
        default:
            // No model to carry over: the new file replaces it whole.
            break;
        }
    }
    if (make_backup && carry) PublishBackup(path, earlier);

    // A save outside a run is a round of its own: what killed saves left
    // beside the target since the last round goes first, also where the
    // folder is a new one under an old folder's inode.
    if (CPublishHold::Active() == nullptr) NewSweepRound();
    // The new model is built under a short name of its own in a private
    // folder beside the target (SQLite's journal takes a name longer than the
    // file's), then takes the target's name by the publishing road.
    const CPrivateFolder work(target);
    if (!work.IsMade()) {
        LogAdd(lmtError, CannotOpenModelText(path, L"no working copy can be made beside it (" + work.ErrorText() +
                                                       L")"));
        return vlmFailure;
    }
    static const char kTemp[] = "model.vmd";
    {
        const int fd = work.CreateFile(kTemp);
        if (fd < 0) {
            LogAdd(lmtError, CannotOpenModelText(path, L"no working copy can be made beside it (" +
                                                           FromUtf8(std::generic_category().message(errno)) + L")"));
            return vlmFailure;
        }
        std::wstring error;
        bool logged = false;
        const bool built =
            BuildModelFile(model, path, fd, work.Through() / kTemp, carry ? &earlier : nullptr, rebuild, error, logged);
        ::close(fd);
        m_Connection.reset();
        if (!built) {
            if (!logged) LogAdd(lmtError, CannotSaveModelText(path, work.ShownText(error)));
            return vlmFailure;
        }
    }
    std::wstring kept, error;
    if (PublishFrom(work, kTemp, target.Leaf(), target.Shown(), PublishRule(), kept, error) != 0) {
        LogAdd(lmtError, error);
        return vlmFailure;
    }
    // The leftovers beside the earlier file, as they were looked at under
    // its locks: one that changed since is somebody's new work and stays.
    for (const auto& side : own_sides) {
        struct stat now {};
        if (FreshStatAt(target.FolderFd(), side.first, now) == 0 &&
            now.st_dev == side.second.st_dev && now.st_ino == side.second.st_ino &&
            now.st_size == side.second.st_size && ::unlinkat(target.FolderFd(), side.first.c_str(), 0) != 0 &&
            errno != ENOENT)
            LogAdd(lmtWarning, wfmt(L"The model file %s was saved, but %s beside it cannot be removed (%s).",
                                    Quoted(path), Quoted(FromUtf8Name(side.first)),
                                    FromUtf8(std::generic_category().message(errno))));
    }
    RemoveLeftoverCopies(target.FolderFd(), target.Leaf());
    return vlmSuccess;
}

// A copy of the file a save replaces, beside it under the name ".bak"; like
// every file written, it takes its name only once whole.
void CDB_SQLite3::PublishBackup(const std::wstring& path, const std::string& bytes) {
    CWalkedName backup;
    std::wstring refusal;
    if (!WalkName(ToPath(path + L".bak"), WalkFor::Save, backup, refusal)) {
        LogAdd(lmtWarning, CannotSaveModelText(path + L".bak", refusal));
        return;
    }
    std::wstring error;
    if (!PublishFile(backup, PublishRule{},
                     [&](int fd, const std::filesystem::path&, std::wstring& why) { return WriteFromStart(fd, bytes, why); },
                     error))
        LogAdd(lmtWarning, error);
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
    if (!model) return vlmFailure;
    // A proxy that created or loaded a file saves it anew by the road every
    // save takes: it never writes the file in place by its name.
    if (!m_Handed && !m_FilePath.empty()) {
        m_Connection.reset();
        return PublishModel(*model, m_FilePath, false, make_backup);
    }
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, ModelNotOpenText());
        return vlmFailure;
    }
    // A database the caller opened and handed over is written where it is.
    std::wstring file;
    if (const char* name = sqlite3_db_filename(m_Connection->db(), "main")) file = FromUtf8Name(name);
    if (make_backup && !file.empty()) {
        CWalkedName backup;
        std::wstring refusal, error;
        if (!WalkName(ToPath(file + L".bak"), WalkFor::Save, backup, refusal))
            LogAdd(lmtWarning, CannotSaveModelText(file + L".bak", refusal));
        else if (!PublishFile(backup, PublishRule{},
                              [&](int, const std::filesystem::path& through, std::wstring& why) {
                                  const int rc = sqlite3x::BackupDatabase(*m_Connection, FromPath(through));
                                  if (rc != SQLITE_OK) why = FromUtf8(sqlite3_errstr(rc));
                                  return rc == SQLITE_OK;
                              },
                              error))
            LogAdd(lmtWarning, error);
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

    // The name is walked once; the model is then read through one descriptor
    // into memory, and SQLite works on that copy alone: a load never opens,
    // creates, locks or changes any file but the model, whatever comes to
    // stand beside it meanwhile.
    CWalkedName walked;
    std::wstring refusal;
    if (!WalkName(ToPath(path), WalkFor::Load, walked, refusal)) {
        // A link refused is named; otherwise the system's reason says it all.
        const int why = errno;
        LogAdd(lmtError, CannotLoadModelText(path, why == EPERM || why == 0
                                                       ? refusal
                                                       : FromUtf8(std::generic_category().message(why))));
        return vlmFailure;
    }
    // Opened and locked first: what stands beside the model is looked at
    // while no program can change the model.
    CFd file;
    std::wstring reason;
    const ModelBytes opened = OpenModelFile(walked.FolderFd(), walked.Leaf(), nullptr, false, file, reason);
    // A file that is simply missing is not a model; nothing is created.
    if (opened == ModelBytes::Missing || OpenRefused(opened, path, CannotLoadModelText(path, reason)))
        return vlmFailure;
    // A program writing into the model right now holds its journal beside
    // it: that is a change under way, told as the lock it is.
    if (HeldForChangeByOther(file.Get(), walked.FolderFd(), walked.Leaf())) {
        LogAdd(lmtError, ModelLockedText(path));
        return vlmFailure;
    }
    // The user's own leftovers of finished changes (an empty or zeroed
    // journal, a log without frames, an index) are what SQLite itself would
    // neither play back nor mind: they are left and the model is loaded.
    auto side_refusal = [&]() {
        for (const char* ending : kModelSideEndings) {
            const std::string name = walked.Leaf() + ending;
            struct stat st {};
            if (FreshStatAt(walked.FolderFd(), name, st) != 0) continue;
            const Whose whose = SideOwner(st, walked.FolderFd());
            if (SpecialSide(st)) {
                LogAdd(lmtError, wfmt(L"The model file %s was not loaded: %s, then load the model again.",
                                      Quoted(path), SpecialSideText(SideShown(walked, ending), st, whose, ending)));
                return true;
            }
            if (whose != Whose::Theirs && !SideFileHoldsChange(walked.FolderFd(), name, ending, st)) continue;
            if (std::strcmp(ending, "-wal") == 0 && OpenInLogModeElsewhere(file.Get()))
                LogAdd(lmtError, ModelOpenElsewhereText(path));
            else
                LogAdd(lmtError, SideFileText(path, SideShown(walked, ending), st, whose, ending));
            return true;
        }
        return false;
    };
    if (side_refusal()) return vlmFailure;
    std::string bytes;
    switch (ReadOpenModel(file.Get(), bytes, reason)) {
    case ModelBytes::Refused:
        LogAdd(lmtError, CannotLoadModelText(path, reason));
        return vlmFailure;
    case ModelBytes::NotADatabase:
        // Not a model file: refused as soon as its header is read.
        return vlmFailure;
    default:
        break;
    }
    // A log that came while the file was read holds changes the bytes read
    // lack (in that mode a writer takes no lock on the model itself).
    if (side_refusal()) return vlmFailure;
    try {
        m_Connection = std::make_shared<sqlite3_connection>();
        m_Connection->open_in_memory(std::move(bytes));
        sqlite3_progress_handler(m_Connection->db(), 10000, &StatementOverTime, nullptr);
    } catch (const database_error& e) {
        LogAdd(lmtError, CannotLoadModelText(path, SqliteReason(m_Connection, e)));
        m_Connection.reset();
        return vlmFailure;
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, CannotLoadModelText(path, L"there is not enough memory to read it"));
        m_Connection.reset();
        return vlmFailure;
    }
    // A later save of this proxy goes to the file loaded.
    m_FilePath = path;
    // The time bound holds for the load only: a later save on this
    // connection runs as long as it needs.
    struct LoadScope {
        CDB_SQLite3& db;
        ~LoadScope() {
            if (db.m_Connection && db.m_Connection->db())
                sqlite3_progress_handler(db.m_Connection->db(), 0, nullptr, nullptr);
            db.m_FilePathLoading.clear();
        }
    } scope{*this};
    m_FilePathLoading = path;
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
        // Not a database, or no model properties: not a model file.
        return vlmFailure;
    }
    return LoadModel(*model);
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
        if (m_Connection && m_Connection->db() && sqlite3_errcode(m_Connection->db()) == SQLITE_INTERRUPT) {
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

// Why a parameter row's value is refused, for the reader: the parameter by
// its name and the value as the file holds it.
static std::wstring StoredNotANumberText(const wchar_t* kind, const std::wstring& name, sqlite3x::sqlite3_reader& r,
                                         int col) {
    return wfmt(L"the %s %s holds %s, which is not a number", kind, EscapeControls(name), ShownValue(r, col));
}

// A switch (an option, a metric's selection) as the file holds it: a whole
// number, on when not 0 (the program writes 0 and 1). Text, binary data or
// a fraction would be read as off, so the file is refused.
static bool StoredSwitch(const wchar_t* kind, const std::wstring& name, sqlite3x::sqlite3_reader& r, int col) {
    const int type = r.get_type(col);
    if (type == SQLITE_INTEGER) return r.get_int64(col) != 0;
    if (type != SQLITE_FLOAT) throw ModelReadError(StoredNotANumberText(kind, name, r, col));
    const double value = r.get_double(col);
    if (value != std::trunc(value))
        throw ModelReadError(wfmt(L"the %s %s holds %s, which is not a whole number", kind, EscapeControls(name),
                                  ShownValue(r, col)));
    return value != 0.0;
}

// A row whose id is no whole number is a damaged row, not a parameter of a
// later version: skipping it would run its parameter's default and end well
// (a rule-4 model run with rule 8), so the file is refused.
static void RefuseIdNotWhole(const wchar_t* kind, sqlite3x::sqlite3_reader& r) {
    if (IsIdColumn(r, 0)) return;
    throw ModelReadError(wfmt(L"the %s %s has the id %s, which is not a whole number", kind,
                              EscapeControls(r.get_string16(1)), ShownValue(r, 0)));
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
    info->set_BackgroundValue(BackgroundValueKept(LayerInt32(r, 18, L"background value")));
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
        RefuseIdNotWhole(L"numeric parameter", r);
        if (!Contains(numerics.get_Ids(), r.get_int64(0))) {
            LogSkippedRow(L"Numeric", r, skipped);
            continue;
        }
        const int32_t id = r.get_int(0);
        // A default standing in for a value the file holds as no number would
        // run another analysis than the file asks for, and end well.
        double value = 0.0;
        if (!NumericColumnValue(r, 2, value))
            throw ModelReadError(StoredNotANumberText(L"numeric parameter", numerics.get_NameOf(id), r, 2));
        // A value with limits of its own is kept as the file holds it, however
        // odd (not finite, a fraction, past 32 bits): the check refuses it in
        // its dialog's words, as it refuses 100.0001 for a share.
        NumericEntryLimits limits{};
        if (NumericEntryLimitsOf(id, limits)) {
            if (numerics.set_Value(id, value) != vlmSuccess) LogSkippedRow(L"Numeric", r, skipped);
            continue;
        }
        // Any other value no later step could use (not finite, or not the
        // whole number the parameter must be) is skipped: the default stays.
        const std::wstring problem = NumericValueProblem(id, value);
        // A default analysis type, neighbour rule or kernel shape would run
        // another run than the file asks for, and end well: the file is refused.
        if (!problem.empty() && NumericChoosesTheRun(id))
            throw ModelReadError(
                wfmt(L"the numeric parameter %s holds %g, %s", numerics.get_NameOf(id), value, problem));
        if (!problem.empty()) {
            // Which value stays, said: -1 is a parameter's mark for "not set".
            double kept = -1.0;
            numerics.get_Value(id, kept);
            const std::wstring kept_text =
                kept == -1.0 ? std::wstring(L"the default, not set") : wfmt(L"the value %g", kept);
            if (++skipped <= kListedSkippedRows)
                LogAdd(lmtWarning, wfmt(L"Model file: numeric parameter %s holds %g, %s; it was skipped and keeps %s.",
                                        numerics.get_NameOf(id), value, problem, kept_text));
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
        RefuseIdNotWhole(L"option", r);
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
        options.set_Value(id, StoredSwitch(L"option", options.get_NameOf(id), r, 2));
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
        RefuseIdNotWhole(L"metric", r);
        if (!metrics.is_ValidID(static_cast<int32_t>(r.get_int64(0))) ||
            r.get_int64(0) != r.get_int(0)) {
            LogSkippedRow(L"Metric", r, skipped);
            continue;
        }
        metrics.set_Selected(r.get_int(0), StoredSwitch(L"metric", name, r, 2));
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
        RefuseIdNotWhole(L"text parameter", r);
        if (!Contains(strings.get_Ids(), r.get_int64(0))) {
            LogSkippedRow(L"String", r, skipped);
            continue;
        }
        // A path kept as binary data or a number would leave its table or
        // result path unset, and the run would go on without it.
        const int t = r.get_type(2);
        if (t != SQLITE_TEXT && t != SQLITE_NULL)
            throw ModelReadError(wfmt(L"the text parameter %s holds %s, which is not a text",
                                      EscapeControls(strings.get_NameOf(r.get_int(0))), ShownValue(r, 2)));
        strings.set_Value(r.get_int(0), r.get_string16(2));
    }
}

}  // namespace vlm
