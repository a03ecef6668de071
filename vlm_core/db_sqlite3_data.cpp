// The model file's routines for data that the model's own save does not hold:
// one landscape layer with its raster rows, and a scenario's class
// descriptors and class-pair tables. Table names come only from the constants
// below; every value goes in as a bound parameter.

#include "db_sqlite3.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grd_batch.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "model_cat.h"
#include "sqlite3x.h"
#include "table_classdescriptors.h"
#include "table_factory.h"
#include "table_typed.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

using sqlite3x::database_error;
using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_reader;
using sqlite3x::sqlite3_transaction;

// The order of these names is the order SquareTables returns the tables in; the writers and
// readers pair entry i of both lists, so reordering one without the other stores each table under
// another table's name.
const char* const CDB_SQLite3::kSquareTableNames[4] = {
    "vlm_table_edge_depth",
    "vlm_table_edge_contrast",
    "vlm_table_resistance",
    "vlm_table_similarity",
};
// Rows hold a descriptor's class value, its index and its name and switches; LoadClassDescriptors
// matches them back by index and class value.
const char* const CDB_SQLite3::kClassDescriptorTableName = "vlm_table_class_descriptors";

namespace {
// Only looked up by name in LoadLayersINT32's table-kind check and shown in its messages; the
// queries there spell the table name out.
const char* const kLayerDataTableName = "vlm_landscape_layer_data";
}  // namespace

namespace {

// The schema of the data tables. The model's own schema does not create
// them, so the writers create them when a file has none yet.
const char* const kClassDescriptorSchema =
    "CREATE TABLE IF NOT EXISTS vlm_table_class_descriptors(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  "
    ", scenario_id INTEGER DEFAULT ( 0 ) REFERENCES vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , cls_id "
    "INTEGER NOT NULL  , cls_idx INTEGER NOT NULL  , cls_name TEXT NOT NULL  , is_enabled BOOLEAN NOT NULL  , "
    "is_background BOOLEAN NOT NULL);";
// Holds only the column list, because EnsureDataTable appends it to "CREATE TABLE IF NOT EXISTS "
// and the table name, so one text serves all four class-pair tables.
const char* const kSquareTableSchema =
    "(    rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL  , scenario_id INTEGER DEFAULT ( 0 ) REFERENCES "
    "vlm_scenarios(id) ON DELETE CASCADE ON UPDATE CASCADE  , row_idx INTEGER NOT NULL  , col_idx INTEGER NOT NULL  "
    ", value REAL NOT NULL);";

// The one place a table name enters a statement: only the file format's own
// names pass.
const std::string& KnownTable(const std::string& name) {
    // Returns the same reference it was given, so a caller can concatenate the checked name
    // straight into its statement; names are compared as text against the constants.
    if (name == CDB_SQLite3::kClassDescriptorTableName) return name;
    for (const char* known : CDB_SQLite3::kSquareTableNames)
        if (name == known) return name;
    // Raised as database_error so that the public Write and Load routines catch it, log it and
    // return failure like any other database error.
    throw database_error("not a table of the model file: " + name);
}

// SQLite keeps a type per value, not per column, so a column declared INTEGER can still hold text;
// this tests the value in the current row.
bool IsInteger(sqlite3_reader& r, int col) { return r.get_type(col) == SQLITE_INTEGER; }

bool IsNumber(sqlite3_reader& r, int col) {
    const int t = r.get_type(col);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// An integer column as int32, or false when it holds something else.
bool GetInt32(sqlite3_reader& r, int col, int32_t& out) {
    // Only the INTEGER storage class passes: a REAL 3.0 is refused as well as text.
    if (!IsInteger(r, col)) return false;
    const int64_t v = r.get_int64(col);
    // Values outside int32 are refused rather than truncated; 4294967296 would otherwise become 0.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The square tables of a scenario, in the order of kSquareTableNames.
std::vector<ITable_SquareVLM*> SquareTables(ITables& tables) {
    // Entries are null for tables the scenario lacks; every caller skips null entries.
    return {tables.get_EdgeDepth(), tables.get_EdgeContrast(), tables.get_Resistance(), tables.get_Similarity()};
}

// A column of a row that cannot be used, as the log shows it: short, and
// with control characters written as codes, so file content cannot disturb
// the log or the terminal.
std::wstring Shown(sqlite3_reader& r, int col) {
    // NULL and blob values are named before get_string16, so they are never turned into text for
    // the log.
    if (r.get_type(col) == SQLITE_NULL) return L"NULL";
    if (r.get_type(col) == SQLITE_BLOB) return L"(binary data)";
    const std::wstring text = r.get_string16(col);
    std::wstring shown;
    for (wchar_t c : text) {
        // The limit counts the characters already shown, each escape counting as four; a
        // 100-character name shows its first 40 characters and then "...".
        if (shown.size() >= 40) {
            shown += L"...";
            break;
        }
        // A newline (0x0a) is shown as \x0a, and DEL as \x7f.
        if (c < 0x20 || c == 0x7f)
            shown += wfmt(L"\\x%02x", static_cast<int>(c));
        else
            shown += c;
    }
    // The quotes keep a stored text "NULL" apart from the bare NULL marker above.
    return L"\"" + shown + L"\"";
}

std::wstring Detail(const std::exception& e) {
    // A vlm_exception carries its own wide message; any other exception's what() is taken as
    // UTF-8.
    if (auto* v = dynamic_cast<const vlm_exception*>(&e)) return v->get_Message();
    return FromUtf8(e.what());
}

}  // namespace

// The handed connection replaces any database the proxy held; with m_Handed set and no file path,
// a later Save writes into this database in place.
void CDB_SQLite3::UseConnection(std::shared_ptr<sqlite3x::sqlite3_connection> connection) {
    m_Connection = std::move(connection);
    m_Handed = true;
    // Cleared so that a later Save does not republish a file created or loaded earlier over the
    // handed database's content.
    m_FilePath.clear();
}

bool CDB_SQLite3::IsEmpty() {
    // Throws rather than answering, so a missing database is never taken for an empty one.
    if (!m_Connection) throw database_error("database is not open");
    // sqlite_master lists every table, index, view and trigger, so a count of zero means the file
    // holds none of them.
    return m_Connection->execute_int("SELECT count() FROM sqlite_master;") == 0;
}

namespace {

// What the file holds under a data table's name: "table", another kind of
// object (refused), or nothing (nothing stored).
std::string ObjectType(sqlite3x::sqlite3_connection& connection, const std::string& name) {
    // The name goes in as a bound parameter; only the first matching schema row is read.
    sqlite3_command select(connection, "SELECT type FROM sqlite_master WHERE name = ?;");
    select.bind_text(1, name);
    sqlite3_reader r = select.execute_reader();
    // An empty string stands for "no object of that name".
    return r.read() ? r.get_string(0) : std::string();
}

// True when rows are to be read from the table.
bool HasDataTable(sqlite3x::sqlite3_connection& connection, const std::string& name) {
    const std::string type = ObjectType(connection, name);
    // A missing table is not an error: the callers read nothing and leave their tables as they
    // are.
    if (type.empty()) return false;
    // A view, trigger or other object under the name makes the whole read fail and be logged,
    // instead of its rows being read.
    if (type != "table")
        throw database_error(name + " in the model file is a " + type + ", not a table");
    return true;
}

}  // namespace

// ---- the landscape layer --------------------------------------------------------

int32_t CDB_SQLite3::WriteLayersINT32(const ILayer_INT32* layer, int64_t model_id) {
    // A null layer is logged at verbose level only and the file is not touched.
    if (!layer) {
        LogAdd(lmtVerbose, GetMessageText(20));
        return vlmFailure;
    }
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, L"The landscape layer could not be saved: no model file is open.");
        return vlmFailure;
    }
    // The database is checked both for a connection and for being open before any statement is
    // prepared.
    try {
        // The same row the model's save writes for one input layer.
        auto batch = CreateGrdBatch();
        batch->Add(layer->get_LayerInfoPtr());
        // Committed only after WriteLayers returns; a throw skips the commit and lands in the
        // catch below with nothing committed.
        sqlite3_transaction transaction(*m_Connection);
        WriteLayers(*batch, model_id);
        transaction.commit();
        return vlmSuccess;
    } catch (const std::exception& e) {
        LogAdd(lmtError, L"The landscape layer could not be saved into the model file; the file is unchanged.");
        LogAdd(lmtDebug, Detail(e));
    }
    return vlmFailure;
}

int32_t CDB_SQLite3::LoadLayersINT32(IModel_CAT& model, int64_t model_id) {
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, L"The landscape layer could not be read: no model file is open.");
        return vlmFailure;
    }
    try {
        // Views and virtual tables are refused: they run code of the file's choosing.
        if (!HasDataTable(*m_Connection, "vlm_landscape_layers") || !HasDataTable(*m_Connection, kLayerDataTableName)) {
            LogAdd(lmtError, L"The model file holds no landscape layer for this model.");
            return vlmFailure;
        }
        // The last layer row of the model gives the record.
        LayerInfoINT32Ptr info;
        int64_t layer_id = 0;
        {
            sqlite3_command select(*m_Connection,
                                   "SELECT    id , name_external , name_internal , name_cpf , io_info , description , "
                                   "driver_lib , driver_name , driver_id , xll , yll , xur , yur , cell_size , "
                                   "row_count , col_count , allow_class_zero , no_data_value , background_value FROM "
                                   "vlm_landscape_layers WHERE model_id = ?;");
            select.bind_int64(1, model_id);
            sqlite3_reader r = select.execute_reader();
            // Each row overwrites the previous one, so the record and id come from the last row
            // the query returns; with rows for layers 3 and then 7, layer 7 is loaded.
            while (r.read()) {
                info = ReadLayerInfoRow(r);
                layer_id = r.get_int64(0);
            }
        }
        if (!info) {
            LogAdd(lmtError, L"The model file holds no landscape layer for this model.");
            return vlmFailure;
        }
        const int32_t rows = info->get_RowCount();
        const int32_t cols = info->get_ColCount();
        // The bound on cols keeps cols * 4 inside int32: at 600,000,000 columns the byte count
        // would be 2.4e9, above the limit of 2,147,483,647, so anything above 536,870,911 columns
        // is refused.
        if (rows <= 0 || cols <= 0 || cols > std::numeric_limits<int32_t>::max() / 4) {
            LogAdd(lmtError, wfmt(L"The landscape layer %s in the model file has %d rows and %d columns; it was not "
                                  L"loaded.",
                                  info->get_NameExternal(), rows, cols));
            return vlmFailure;
        }
        // Every row must be there, once and whole, before the layer is made:
        // the file's own rows bound what is allocated, and no row is read
        // past its end or taken from a second copy of its index.
        const std::wstring table = FromUtf8(kLayerDataTableName);
        // Four bytes per cell; 250 columns need rows of exactly 1000 bytes.
        const int32_t row_bytes = cols * 4;
        {
            sqlite3_command count(*m_Connection,
                                  "SELECT count(DISTINCT row_idx) FROM vlm_landscape_layer_data WHERE layer_id = ? AND "
                                  "row_idx >= 0 AND row_idx < ?;");
            count.bind_int64(1, layer_id);
            count.bind_int(2, rows);
            // Counts distinct indexes in [0, rows); rows outside that range are ignored. With 100
            // rows expected and indexes 0 to 98 stored, plus a second copy of 5, the count is 99
            // and the layer is refused.
            const int stored = count.execute_int();
            if (stored != rows) {
                LogAdd(lmtError, wfmt(L"The model file holds %d of the %d raster rows of the landscape layer %s; the "
                                      L"layer was not loaded.",
                                      stored, rows, info->get_NameExternal()));
                return vlmFailure;
            }
        }
        {
            // Finds the lowest in-range row that is not a blob or whose length differs from
            // row_bytes; the second column tells whether the value was a blob at all.
            sqlite3_command odd(*m_Connection,
                                "SELECT row_idx, typeof(row_data) = 'blob', length(row_data) FROM "
                                "vlm_landscape_layer_data WHERE layer_id = ? AND row_idx >= 0 AND row_idx < ? AND "
                                "(typeof(row_data) != 'blob' OR length(row_data) != ?) ORDER BY row_idx LIMIT 1;");
            odd.bind_int64(1, layer_id);
            odd.bind_int(2, rows);
            odd.bind_int(3, row_bytes);
            sqlite3_reader r = odd.execute_reader();
            if (r.read()) {
                const int32_t row = r.get_int(0);
                const std::wstring held =
                    r.get_int(1) != 0 ? wfmt(L"%d bytes", r.get_int(2)) : std::wstring(L"no bytes");
                LogAdd(lmtError, wfmt(L"The table %s of the model file holds row %d of the landscape layer %s with %s, "
                                      L"where its %d columns take %d; the layer was not loaded.",
                                      table, row, info->get_NameExternal(), held, cols, row_bytes));
                return vlmFailure;
            }
        }
        {
            // The distinct count above passes when every index is present even if some appear
            // twice; this query finds the first index stored more than once.
            sqlite3_command twice(*m_Connection,
                                  "SELECT row_idx FROM vlm_landscape_layer_data WHERE layer_id = ? AND row_idx >= 0 AND "
                                  "row_idx < ? GROUP BY row_idx HAVING count() > 1 ORDER BY row_idx LIMIT 1;");
            twice.bind_int64(1, layer_id);
            twice.bind_int(2, rows);
            sqlite3_reader r = twice.execute_reader();
            if (r.read()) {
                LogAdd(lmtError, wfmt(L"The table %s of the model file holds more than one row %d of the landscape "
                                      L"layer %s; the layer was not loaded.",
                                      table, r.get_int(0), info->get_NameExternal()));
                return vlmFailure;
            }
        }
        // Made only after every check has passed, so a refused file never allocates the layer.
        auto layer = create_Layer_INT32MEM(info);
        sqlite3_command select(*m_Connection,
                               "SELECT row_data FROM vlm_landscape_layer_data where layer_id = ? AND row_idx = ?;");
        select.bind_int64(1, layer_id);
        // One row buffer of cols values, reused for every row; its size equals row_bytes, so the
        // copy below always fits.
        std::vector<int32_t> values(static_cast<size_t>(cols));
        for (int32_t row = 0; row < rows; ++row) {
            select.bind_int(2, row);
            // Only the row index is rebound for each read; the layer id stays bound from above.
            const std::string bytes = select.execute_blob();
            // Checked above; never copied from past the stored bytes.
            if (bytes.size() != static_cast<size_t>(row_bytes))
                throw database_error("row " + std::to_string(row) + " changed while it was read");
            // The stored bytes are copied as they are into int32 values, with no byte-order
            // conversion.
            std::memcpy(values.data(), bytes.data(), bytes.size());
            // Stored row indexes start at 0, while the layer numbers its rows from get_RowBgn.
            layer->PutRow(layer->get_RowBgn() + row, values.data());
        }
        // The tables are rebuilt without the record's class descriptor file,
        // which the record keeps for later saves.
        const std::wstring cpf = info->get_NameCPF();
        // Cleared only for the call to set_LandscapeLayer and put back right after it.
        info->set_NameCPF(L"");
        model.set_LandscapeLayer(layer, true);
        info->set_NameCPF(cpf);
        return vlmSuccess;
    } catch (const std::exception& e) {
        LogAdd(lmtError, L"The landscape layer could not be read from the model file.");
        // A row refused for its content says why to the user.
        LogAdd(dynamic_cast<const vlm_exception*>(&e) ? lmtError : lmtDebug, Detail(e));
    }
    return vlmFailure;
}

// ---- class descriptors and class-pair tables ------------------------------------

void CDB_SQLite3::EnsureDataTable(const std::string& table_name) {
    // KnownTable throws for any other name before a statement is built; an exact match with the
    // descriptor name picks its full schema.
    if (KnownTable(table_name) == kClassDescriptorTableName)
        m_Connection->execute_nonquery(kClassDescriptorSchema);
    else
        m_Connection->execute_nonquery("CREATE TABLE IF NOT EXISTS " + table_name + kSquareTableSchema);
}

int32_t CDB_SQLite3::WriteScenarioDataTables(ITables& tables, int64_t scenario_id) {
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, L"The class tables could not be saved: no model file is open.");
        return vlmFailure;
    }
    try {
        // One transaction covers the descriptors and all four square tables, so a throw in any of
        // them skips the commit for all five.
        sqlite3_transaction transaction(*m_Connection);
        // Tables the scenario lacks are skipped, and their stored rows are not deleted.
        if (auto descriptors = tables.get_ClassDescriptors()) WriteClassDescriptors(*descriptors, scenario_id);
        const std::vector<ITable_SquareVLM*> squares = SquareTables(tables);
        for (size_t i = 0; i < squares.size(); ++i)
            if (squares[i]) WriteSquareTable(*squares[i], kSquareTableNames[i], scenario_id);
        transaction.commit();
        return vlmSuccess;
    } catch (const std::exception& e) {
        LogAdd(lmtError, L"The class descriptors and class tables could not be saved into the model file; the file "
                         L"is unchanged.");
        LogAdd(lmtDebug, Detail(e));
    }
    return vlmFailure;
}

int32_t CDB_SQLite3::LoadScenarioDataTables(ITables& tables, int64_t scenario_id) {
    if (!m_Connection || !m_Connection->is_open()) {
        LogAdd(lmtError, L"The class tables could not be read: no model file is open.");
        return vlmFailure;
    }
    try {
        // No transaction is taken for reading; a throw part way leaves the tables read before it
        // holding the file's values.
        if (auto descriptors = tables.get_ClassDescriptors()) LoadClassDescriptors(*descriptors, scenario_id);
        const std::vector<ITable_SquareVLM*> squares = SquareTables(tables);
        for (size_t i = 0; i < squares.size(); ++i)
            if (squares[i]) LoadSquareTable(*squares[i], kSquareTableNames[i], scenario_id);
        return vlmSuccess;
    } catch (const std::exception& e) {
        LogAdd(lmtError, L"The class descriptors and class tables could not be read from the model file.");
        LogAdd(lmtDebug, Detail(e));
    }
    return vlmFailure;
}

void CDB_SQLite3::DeleteScenarioRows(const std::string& table_name, int64_t scenario_id) {
    // The name is checked here as well, since this routine is public; only the scenario's rows are
    // removed.
    sqlite3_command del(*m_Connection, "DELETE FROM " + KnownTable(table_name) + " WHERE scenario_id == ?;");
    del.bind_int64(1, scenario_id);
    del.execute_nonquery();
}

void CDB_SQLite3::WriteClassDescriptors(const ITable_ClassDescriptors& table, int64_t scenario_id) {
    EnsureDataTable(kClassDescriptorTableName);
    // A second write replaces the scenario's rows rather than doubling them.
    DeleteScenarioRows(kClassDescriptorTableName, scenario_id);
    // Prepared once; the scenario id is bound once and the other five parameters are rebound for
    // each descriptor.
    sqlite3_command insert(*m_Connection,
                           "INSERT INTO vlm_table_class_descriptors ( scenario_id  , cls_id  , cls_idx  , cls_name  , "
                           "is_enabled  , is_background  ) values(?, ?, ?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    // Indexes run from IdxBegin up to but not including IdxEnd; an index with no descriptor writes
    // no row.
    for (int32_t idx = table.get_IdxBegin(); idx < table.get_IdxEnd(); ++idx) {
        const ClassDescriptorPtr d = table.get_DescriptorByIdx(idx);
        if (!d) continue;
        insert.bind_int(2, d->get_ID());
        // The index is stored next to the class value so LoadClassDescriptors can find the
        // descriptor and confirm it holds the same value.
        insert.bind_int(3, idx);
        insert.bind_text16(4, d->get_Name());
        // Switches are stored as 1 and 0.
        insert.bind_int(5, d->is_Enabled() ? 1 : 0);
        insert.bind_int(6, d->is_Background() ? 1 : 0);
        insert.execute_nonquery();
    }
}

void CDB_SQLite3::WriteSquareTable(const ITable_SquareVLM& table, const std::string& table_name,
                                   int64_t scenario_id) {
    EnsureDataTable(table_name);
    DeleteScenarioRows(table_name, scenario_id);
    // EnsureDataTable has already refused unknown names; the check is repeated where the name
    // enters the INSERT.
    sqlite3_command insert(*m_Connection, "INSERT INTO " + KnownTable(table_name) +
                                              " ( scenario_id  , row_idx  , col_idx  , value  ) values(?, ?, ?, ?);");
    insert.bind_int64(1, scenario_id);
    // Rows and columns use the same index range, so every cell is written: indexes 0 to 4 give 25
    // rows per table and scenario.
    for (int32_t row = table.get_IdxBegin(); row < table.get_IdxEnd(); ++row) {
        for (int32_t col = table.get_IdxBegin(); col < table.get_IdxEnd(); ++col) {
            insert.bind_int(2, row);
            insert.bind_int(3, col);
            insert.bind_double(4, table.get_Value(row, col));
            insert.execute_nonquery();
        }
    }
}


void CDB_SQLite3::LoadClassDescriptors(ITable_ClassDescriptors& table, int64_t scenario_id) {
    // With no table stored, the descriptors keep their current names and switches.
    if (!HasDataTable(*m_Connection, kClassDescriptorTableName)) return;
    sqlite3_command select(*m_Connection,
                           "SELECT cls_id, cls_idx, cls_name, is_enabled, is_background FROM "
                           "vlm_table_class_descriptors WHERE scenario_id = ?");
    select.bind_int64(1, scenario_id);
    sqlite3_reader r = select.execute_reader();
    const std::wstring where = L"The class descriptor table (" + FromUtf8(kClassDescriptorTableName) +
                               L") of the model file";
    while (r.read()) {
        int32_t id = 0, idx = 0;
        // Class value and index must be int32 integers and the name text; the two switches may be
        // integer or real.
        if (!GetInt32(r, 0, id) || !GetInt32(r, 1, idx) || r.get_type(2) != SQLITE_TEXT || !IsNumber(r, 3) ||
            !IsNumber(r, 4)) {
            LogAdd(lmtError, wfmt(L"%s holds a row that cannot be read (class index %s, class value %s); the row "
                                  L"was skipped.",
                                  where, Shown(r, 1), Shown(r, 0)));
            continue;
        }
        // IdxEnd is one past the last index, which is why the message shows IdxEnd - 1.
        if (idx < table.get_IdxBegin() || idx >= table.get_IdxEnd()) {
            LogAdd(lmtError, wfmt(L"%s holds a row for class index %d, which the layer's class descriptors "
                                  L"(indexes %d to %d) do not have; the row was skipped.",
                                  where, idx, table.get_IdxBegin(), table.get_IdxEnd() - 1));
            continue;
        }
        const ClassDescriptorPtr d = table.get_DescriptorByIdx(idx);
        // The class value must match the layer's at that index, so rows from another layer do not
        // rename its classes; a missing descriptor is reported with value 0.
        if (!d || d->get_ID() != id) {
            LogAdd(lmtError, wfmt(L"%s gives class value %d for class index %d, where the layer has class value %d; "
                                  L"the row was skipped.",
                                  where, id, idx, d ? d->get_ID() : 0));
            continue;
        }
        d->set_Name(r.get_string16(2));
        // Any nonzero value turns the switch on.
        d->set_Enabled(r.get_int64(3) != 0);
        d->set_Background(r.get_int64(4) != 0);
    }
}

void CDB_SQLite3::LoadSquareTable(ITable_SquareVLM& table, const std::string& table_name, int64_t scenario_id) {
    // Checked before the name is concatenated into the SELECT below.
    if (!HasDataTable(*m_Connection, KnownTable(table_name))) return;
    sqlite3_command select(*m_Connection,
                           "SELECT col_idx, row_idx, value FROM " + table_name + " WHERE scenario_id = ?;");
    select.bind_int64(1, scenario_id);
    sqlite3_reader r = select.execute_reader();
    const std::wstring where = L"The table " + FromUtf8(table_name) + L" of the model file";
    // first and last are inclusive; classes at indexes 1 to 4 give first 1 and last 4.
    const int32_t first = table.get_IdxBegin();
    const int32_t last = table.get_IdxEnd() - 1;
    while (r.read()) {
        int32_t col = 0, row = 0;
        // Row and column must be int32 integers; the value may be integer or real.
        if (!GetInt32(r, 0, col) || !GetInt32(r, 1, row) || !IsNumber(r, 2)) {
            LogAdd(lmtError, wfmt(L"%s holds a row that cannot be read (row %s, column %s, value %s); the row was "
                                  L"skipped.",
                                  where, Shown(r, 1), Shown(r, 0), Shown(r, 2)));
            continue;
        }
        // A row or column outside first to last is skipped; with indexes 1 to 4, row 0 or column 5
        // is refused.
        if (row < first || row > last || col < first || col > last) {
            LogAdd(lmtError, wfmt(L"%s holds a value for row %d, column %d, outside its classes (indexes %d to %d); "
                                  L"the row was skipped.",
                                  where, row, col, first, last));
            continue;
        }
        // An integer value such as 3 is read as 3.0.
        const double value = r.get_double(2);
        // Infinite and NaN values, which a REAL column can hold, are refused.
        if (!std::isfinite(value)) {
            LogAdd(lmtError, wfmt(L"%s holds a value that is not a finite number at row %d, column %d; the row was "
                                  L"skipped.",
                                  where, row, col));
            continue;
        }
        // A later row for the same cell overwrites an earlier one; cells the file has no row for
        // keep the table's current values.
        table.set_Value(row, col, value);
    }
}

}  // namespace vlm
