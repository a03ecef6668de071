// The model file: saving, reading back, importing older files, failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/scenario.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"

using namespace vlm;

namespace {

// Builds a layer with every field the round trip compares set to a known, non-default value. The
// loaded copy is expected to differ from this input in three places. Its file path comes back as
// the external name. Its io_info comes back as "[BAND:n]" rather than "anything". Its background
// of -1 comes back as 1.
LayerInfoINT32Ptr MakeLayer(const std::wstring& path, int band) {
    // Starts from CopyLayerInfo of an empty pointer, so no field is relied on before it is set
    // below.
    auto info = CopyLayerInfo(LayerInfoINT32Ptr(), false);
    info->set_NameExternal(path);
    info->set_NameInternal(L"internal " + path);
    info->set_NameCPF(L"classes.vds");
    info->set_IOInfo(L"anything");
    info->set_Description(L"desc");
    info->set_DriverLib(L"GDAL");
    info->set_DriverName(L"GeoTIFF");
    info->set_DriverID(L"IDF_GeoTIFF");
    // The corners and cell size use fractions such as .5 and .25, which doubles hold exactly, so
    // EXPECT_DOUBLE_EQ after a save and load compares exact values.
    info->set_XLL(100.5);
    info->set_YLL(200.25);
    info->set_XUR(400.5);
    info->set_YUR(500.25);
    info->set_CellSize(30.0);
    info->set_RowCount(10);
    info->set_ColCount(10);
    info->set_AllowClassZero(false);
    // The no-data and background values are negative; only the background's sign is dropped on
    // reading.
    info->set_NoDataValue(-999);
    info->set_BackgroundValue(-1);
    info->set_Band(band);
    info->set_FilePath(path);
    return info;
}

// Builds the model shared by the round-trip, schema and save-failure tests. Its three layers carry
// bands 1, 3 and 2, so a load that sorts or renumbers them shows up in the positional comparison.
// Their names cover a plain path, accented letters and a path with a single quote, a semicolon and
// double quotes.
std::shared_ptr<IModel_CAT> MakeModel() {
    auto model = create_Model_CAT(1);
    auto batch = model->get_InputBatch();
    batch->Add(MakeLayer(L"/data/a.tif", 1));
    // Non-ASCII letters must survive the UTF-16 database unchanged; the schema test also finds
    // this layer by the "b " in its name.
    batch->Add(MakeLayer(L"/data/b \u00e9t\u00e9.tif", 3));
    // A single quote, a semicolon and double quotes inside a name must come back verbatim. A name
    // that was pasted into SQL text instead of bound or escaped would break the statement.
    batch->Add(MakeLayer(L"/data/it's; \"c\".tif", 2));
    model->set_NumericInt(NEIGHBORHOOD_RULE, 4);
    model->set_Numeric(pclSEARCH_RADIUS, 150.5);
    model->set_Option(AUTO_SAVE_RESULTS, true);
    // The value holds SQL after a quote; the round trip expects it back as plain text, and
    // vlm_models must still exist for the load to succeed.
    model->set_String(OUTPUT_FOLDER_PATH, L"/out/base'; DROP TABLE vlm_models; --");
    model->set_String(pclTABLE_PATH_EDGE_CONTRAST, L"/t/contrast.vtb");
    model->set_MetricSelected(mid::pAREA, true);
    model->set_MetricSelected(mid::cPLAND, true);
    model->set_MetricSelected(mid::lSHDI, true);
    // The description is set but expected back empty, both in the loaded model and in the
    // vlm_models row.
    model->set_Description(L"not stored");
    return model;
}

// Opens its own connection, runs the query and returns the first two columns of each row as
// strings. The connection closes on return, so a later connection or Open sees the file unlocked.
// The query must select at least two columns.
std::vector<std::pair<std::string, std::string>> Rows(const std::filesystem::path& file, const std::string& sql) {
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    sqlite3x::sqlite3_command cmd(c, sql);
    auto r = cmd.execute_reader();
    std::vector<std::pair<std::string, std::string>> rows;
    while (r.read()) rows.emplace_back(r.get_string(0), r.get_string(1));
    return rows;
}

}  // namespace

namespace {
// True when a log line begins with the text (the rest is the system's reason).
bool HasLineStartingWith(const vlmtest::LogCapture& log, const std::wstring& head) {
    // When a line is shorter than head, compare sees the whole line, which differs from head, so a
    // short line never matches and nothing throws.
    for (const auto& t : log.Texts())
        if (t.compare(0, head.size(), head) == 0) return true;
    return false;
}

// Log lines show paths inside double quotes; this builds the same form so expected lines can be
// put together from a path.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }
}  // namespace

TEST(ModelFile, SavedModelReadsBackEqual) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    auto model = MakeModel();
    // A file name with a space and a non-ASCII letter checks that the path itself, not only the
    // stored text, survives the save and the load.
    const std::wstring path = dir.wpath("model \u00fc.vmd");
    ASSERT_EQ(create_DB_SQLite3()->Create(model, path), vlmSuccess);

    // A fresh model receives the file, so every value compared below must come from the file
    // rather than from the model it was saved from.
    auto loaded = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(loaded, path), vlmSuccess);
    EXPECT_EQ(loaded->get_Name(), model->get_Name());
    EXPECT_EQ(loaded->get_Description(), L"");
    auto a = model->get_InputBatch();
    auto b = loaded->get_InputBatch();
    // Exactly three layers, compared by position from each batch's first index, so the order in
    // which they were added must be kept.
    ASSERT_EQ(b->get_IdxEnd() - b->get_IdxBegin(), 3);
    for (int i = 0; i < 3; ++i) {
        auto x = a->get_Layer(a->get_IdxBegin() + i);
        auto y = b->get_Layer(b->get_IdxBegin() + i);
        EXPECT_EQ(y->get_NameExternal(), x->get_NameExternal());
        // The file path is compared with the original external name, not with its own saved value:
        // the loaded path is taken from the external name.
        EXPECT_EQ(y->get_FilePath(), x->get_NameExternal());
        EXPECT_EQ(y->get_NameInternal(), x->get_NameInternal());
        EXPECT_EQ(y->get_NameCPF(), x->get_NameCPF());
        EXPECT_EQ(y->get_Band(), x->get_Band());
        // The stored io_info is rebuilt from the band, e.g. band 3 gives "[BAND:3]", whatever
        // io_info the layer held.
        EXPECT_EQ(y->get_IOInfo(), wfmt(L"[BAND:%d]", x->get_Band()));
        EXPECT_EQ(y->get_DriverID(), x->get_DriverID());
        EXPECT_EQ(y->get_DriverLib(), x->get_DriverLib());
        EXPECT_EQ(y->get_DriverName(), x->get_DriverName());
        EXPECT_DOUBLE_EQ(y->get_XLL(), x->get_XLL());
        EXPECT_DOUBLE_EQ(y->get_YUR(), x->get_YUR());
        EXPECT_DOUBLE_EQ(y->get_CellSize(), x->get_CellSize());
        EXPECT_EQ(y->get_RowCount(), x->get_RowCount());
        EXPECT_EQ(y->get_AllowClassZero(), x->get_AllowClassZero());
        EXPECT_EQ(y->get_NoDataValue(), x->get_NoDataValue());
        // A background is taken by its absolute value, whatever sign the row holds.
        EXPECT_EQ(y->get_BackgroundValue(), std::abs(x->get_BackgroundValue()));
    }
    // Walks every id the original scenario lists, not just the ones MakeModel changed, so a
    // default that fails to come back also shows.
    auto sa = model->get_CurrentScenario();
    auto sb = loaded->get_CurrentScenario();
    for (int32_t id : sa->get_Numerics()->get_Ids()) {
        double va = 0, vb = 0;
        sa->get_Numerics()->get_Value(id, va);
        sb->get_Numerics()->get_Value(id, vb);
        EXPECT_EQ(va, vb) << id;
    }
    for (int32_t id : sa->get_Options()->get_Ids()) {
        bool va = false, vb = false;
        sa->get_Options()->get_Value(id, va);
        sb->get_Options()->get_Value(id, vb);
        EXPECT_EQ(va, vb) << id;
    }
    for (int32_t id : sa->get_Strings()->get_Ids()) {
        std::wstring va, vb;
        sa->get_Strings()->get_Value(id, va);
        sb->get_Strings()->get_Value(id, vb);
        EXPECT_EQ(va, vb) << id;
    }
    for (int32_t id : sa->get_Metrics()->get_IDList()) {
        bool va = false, vb = false;
        sa->get_Metrics()->get_Selected(id, va);
        sb->get_Metrics()->get_Selected(id, vb);
        EXPECT_EQ(va, vb) << id;
    }
    // Spot checks that go by named getters rather than id lists, covering a metric, the quoted-SQL
    // string and an integer numeric.
    EXPECT_TRUE(loaded->get_MetricSelected(mid::lSHDI));
    EXPECT_EQ(loaded->get_String(OUTPUT_FOLDER_PATH), L"/out/base'; DROP TABLE vlm_models; --");
    EXPECT_EQ(loaded->get_NumericInt(NEIGHBORHOOD_RULE), 4);
}

TEST(ModelFile, SchemaMasterRowsAndEncoding) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "m.vmd";
    ASSERT_EQ(create_DB_SQLite3()->Create(MakeModel(), FromPath(file)), vlmSuccess);
    // Compares the exact stored strings in id order. The created_on and last_modified rows are
    // pinned to the literal texts shown, so storing real times there makes this fail.
    auto master = Rows(file, "select property, value from vlm_master order by id;");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"created_by", "Velmora 4.0"},   {"created_on", "_TIMESTAMP"},     {"last_modified", "strftime()"},
        {"model_type", "categorical"},   {"model_version", "4.2"},
    };
    EXPECT_EQ(master, expected);
    // Only tables whose names start with vlm are counted, in creation (rowid) order. There are
    // ten, first vlm_master and last vlm_table_sampling.
    auto tables = Rows(file, "select name, type from sqlite_master where type = 'table' and name like 'vlm%' "
                             "order by rowid;");
    ASSERT_EQ(tables.size(), 10u);
    EXPECT_EQ(tables[0].first, "vlm_master");
    EXPECT_EQ(tables[9].first, "vlm_table_sampling");
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    // The file's text encoding is UTF-16 little-endian.
    EXPECT_EQ(c.execute_string("PRAGMA encoding;"), "UTF-16le");
    EXPECT_EQ(c.execute_int("select count(*) from vlm_landscape_layers;"), 3);
    // The layer whose name holds "b " was saved with band 3, so its io_info is "[BAND:3]".
    EXPECT_EQ(c.execute_string("select io_info from vlm_landscape_layers where name_external like '%b %';"),
              "[BAND:3]");
    EXPECT_EQ(c.execute_string("select description from vlm_models;"), "");
    // No raster data is written into the model file for the three layers.
    EXPECT_EQ(c.execute_int("select count(*) from vlm_landscape_layer_data;"), 0);
    // No temporary file is left beside the model.
    int files = 0;
    // Only regular files are counted, so the temp directory's other entries do not matter; the
    // single file is the model, with no journal or temporary copy left.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(ModelFile, SavingOverReplacesEverything) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "m.vmd";
    auto first = MakeModel();
    // The first model gets a name other than the default's, so what remains after the second save
    // is clearly the second model.
    first->set_Name(L"other");
    ASSERT_EQ(create_DB_SQLite3()->Create(first, FromPath(file)), vlmSuccess);
    auto second = create_Model_CAT(1);
    // Saving a blank model over the same path must replace the file's contents, not add to them:
    // one model, no layers, one scenario.
    ASSERT_EQ(create_DB_SQLite3()->Create(second, FromPath(file)), vlmSuccess);
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    EXPECT_EQ(c.execute_int("select count(*) from vlm_models;"), 1);
    EXPECT_EQ(c.execute_int("select count(*) from vlm_landscape_layers;"), 0);
    EXPECT_EQ(c.execute_int("select count(*) from vlm_scenarios;"), 1);
}

TEST(ModelFile, Import401RemapsOptions) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "old.vmd";
    // Writes a current file first, then turns it into a 4.01 file in place by editing the version
    // and the option rows.
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        c.execute_nonquery("update vlm_master set value = '4.01' where property = 'model_version';");
        // Sets the two ids that the 4.01 import moves.
        c.execute_nonquery("update vlm_table_options set value = 1 where option_idx in (50011, 50015);");
        // Files of that version have no rows for the ids the switches moved to.
        c.execute_nonquery("delete from vlm_table_options where option_idx in (50020, 50021, 50022, 50032, 50034);");
    }
    // A fresh model supplies the values an untouched model holds, so "kept its default" can be
    // tested without naming each default.
    auto defaults = create_Model_CAT(1);
    auto model = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(model, FromPath(file)), vlmSuccess);
    // The switches set at 50011 and 50015 turn up at 50020 and 50032, and the old ids stay at
    // their defaults.
    EXPECT_TRUE(model->get_Option(50020));
    EXPECT_TRUE(model->get_Option(50032));
    EXPECT_EQ(model->get_Option(50011), defaults->get_Option(50011));
    EXPECT_EQ(model->get_Option(50015), defaults->get_Option(50015));

    // The same rows in a current file load as they are.
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // Marking the same file 4.2 turns off the remapping. 50011 then loads as stored, and
        // 50020, whose row was deleted, keeps its default.
        c.execute_nonquery("update vlm_master set value = '4.2' where property = 'model_version';");
    }
    auto same = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(same, FromPath(file)), vlmSuccess);
    EXPECT_TRUE(same->get_Option(50011));
    EXPECT_EQ(same->get_Option(50020), defaults->get_Option(50020));
}

TEST(ModelFile, OpenFailures) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    // Each call opens into a fresh model, so no state carries from one failing case to the next.
    auto open = [&](const std::wstring& path) { return create_DB_SQLite3()->Open(create_Model_CAT(1), path); };

    EXPECT_EQ(open(L""), vlmFailure);
    EXPECT_TRUE(log.Contains(L"No model file name was given."));

    log.Clear();
    // A missing file fails without being created. Only the loading line is logged, with no reason
    // line after it.
    EXPECT_EQ(open(dir.wpath("missing.vmd")), vlmFailure);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.vmd"));
    EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Loading model:" + dir.wpath("missing.vmd")});

    // A folder that does not exist cannot hold the file: that is an open failure.
    log.Clear();
    // The missing folder is not created either, and the second line carries the system's own
    // reason text.
    EXPECT_EQ(open(dir.wpath("no_folder/m.vmd")), vlmFailure);
    EXPECT_FALSE(std::filesystem::exists(dir / "no_folder"));
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Loading model:" + dir.wpath("no_folder/m.vmd"),
                                                      L"The model file " + Quoted(dir.wpath("no_folder/m.vmd")) +
                                                          L" cannot be opened: No such file or directory."}));
    // A folder whose name ends in .vmd is refused with its own wording rather than the system's.
    std::filesystem::create_directory(dir / "folder.vmd");
    log.Clear();
    EXPECT_EQ(open(dir.wpath("folder.vmd")), vlmFailure);
    EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Loading model:" + dir.wpath("folder.vmd"),
                                                      L"The model file " + Quoted(dir.wpath("folder.vmd")) +
                                                          L" cannot be opened: it is a folder, not a file."}));

    // Plain text is not a database; only the failure is checked, not the wording.
    vlmtest::WriteFileBytes(dir / "text.vmd", "just some text\nnot a database\n");
    EXPECT_EQ(open(dir.wpath("text.vmd")), vlmFailure);

    const auto file = dir / "m.vmd";
    // A valid file is made once, and each case below damages a fresh copy of it.
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    // Each refusal says which property refused the file.
    struct Case { const char* sql; std::wstring reason; };
    // Each case pairs one edit with the reason the loader must give. Both an unknown version (4.1)
    // and a missing version row, shown as "", are refused, and so is a model whose name is not
    // "default".
    const Case cases[] = {
        {"update vlm_master set value = 'continuous' where property = 'model_type';",
         L"its model type is \"continuous\", not \"categorical\""},
        {"update vlm_master set value = '4.1' where property = 'model_version';",
         L"its model version is \"4.1\"; versions 4.2 and 4.01 are read"},
        {"delete from vlm_master where property = 'model_version';",
         L"its model version is \"\"; versions 4.2 and 4.01 are read"},
        {"update vlm_models set name = 'another';", L"it holds no model named \"default\" (table vlm_models)"},
        {"drop table vlm_master;", L"it holds no table of model properties (vlm_master)"},
    };
    for (const auto& c : cases) {
        const auto copy = dir / "case.vmd";
        // overwrite_existing is needed because the previous case left case.vmd in place.
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        {
            // The connection lives in its own block so it is closed before Open reads the copy.
            sqlite3x::sqlite3_connection conn(FromPath(copy).c_str());
            conn.execute_nonquery(c.sql);
        }
        log.Clear();
        EXPECT_EQ(open(FromPath(copy)), vlmFailure) << c.sql;
        // Exactly two lines: the loading line first, then the single reason line compared below.
        ASSERT_EQ(log.Texts().size(), 2u) << c.sql;  // the loading line and the reason
        EXPECT_EQ(log.Texts()[1], L"Errors were encountered while reading the model file " + Quoted(FromPath(copy)) +
                                      L": " + c.reason + L".")
            << c.sql;
    }
    // A missing parameter table is a read error, reported once.
    {
        // The copy is damaged here, and the connection closes when this block ends, before the
        // Open below.
        const auto copy = dir / "case.vmd";
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        sqlite3x::sqlite3_connection conn(FromPath(copy).c_str());
        conn.execute_nonquery("drop table vlm_table_options;");
    }
    log.Clear();
    EXPECT_EQ(open(dir.wpath("case.vmd")), vlmFailure);
    // Here the reason is SQLite's own error text, and only its presence is checked, not the number
    // of lines.
    EXPECT_TRUE(log.Contains(L"Errors were encountered while reading the model file " + Quoted(dir.wpath("case.vmd")) +
                             L": no such table: vlm_table_options."));
}

TEST(ModelFile, CraftedRowsAreSkippedNotApplied) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "m.vmd";
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // Rows under ids the model does not know (99999, 12, 70000) and a metric name it does not
        // support, next to one real change: pAREA turned on.
        c.execute_nonquery("insert into vlm_table_options(scenario_id, option_idx, option_name, value) "
                           "values(1, 99999, 'BOGUS', 1);");
        c.execute_nonquery("insert into vlm_table_numerics(scenario_id, numeric_idx, numeric_name, value) "
                           "values(1, 12, 'BOGUS', 1.0);");
        c.execute_nonquery("insert into vlm_table_strings(scenario_id, string_idx, string_name, value) "
                           "values(1, 70000, 'BOGUS', 'x');");
        c.execute_nonquery("insert into vlm_table_metrics(scenario_id, metric_idx, metric_name, value) "
                           "values(1, 10001, 'pNOTAMETRIC', 1);");
        c.execute_nonquery("update vlm_table_metrics set value = 1 where metric_name = 'pAREA';");
    }
    auto model = create_Model_CAT(1);
    // Unknown rows do not refuse the file; the load succeeds and the valid pAREA row is still
    // applied.
    ASSERT_EQ(create_DB_SQLite3()->Open(model, FromPath(file)), vlmSuccess);
    EXPECT_TRUE(log.Contains(L"pNOTAMETRIC is not a supported metric."));
    EXPECT_TRUE(model->get_MetricSelected(mid::pAREA));
    int skipped = 0;
    // Counts the lines that contain "was skipped". Exactly three are expected, so any change in
    // how one of the crafted rows is reported changes this count.
    for (const auto& t : log.Texts()) skipped += t.find(L"was skipped") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(skipped, 3);
}

// A value stored as what its parameter is not (text, an empty text, binary
// data, a fraction of a switch, a path as binary data) refuses the file, naming the parameter and
// the value; a default standing in for it would run another analysis. What
// SQLite itself stores as a number (a text '4' in a column of reals) is that
// number.
TEST(ModelFile, ValuesStoredAsAnotherTypeRefuseTheFile) {
    // Each case stores one wrong-typed value or damaged id and gives the exact reason expected.
    // The text '1,5' (a decimal comma) and '150 m' (a unit) are refused as text rather than read
    // as leading digits.
    const struct Case {
        const char* sql;
        const wchar_t* reason;
    } cases[] = {
        {"UPDATE vlm_table_numerics SET value = '4x' WHERE numeric_idx = 30010;",
         L"the numeric parameter NEIGHBORHOOD_RULE holds \"4x\", which is not a number"},
        {"UPDATE vlm_table_numerics SET value = 'round' WHERE numeric_idx = 30016;",
         L"the numeric parameter KERNEL_SHAPE_XMWA holds \"round\", which is not a number"},
        {"UPDATE vlm_table_numerics SET value = '' WHERE numeric_idx = 30030;",
         L"the numeric parameter SAMPLE_COUNT_RNOV holds \"\", which is not a number"},
        {"UPDATE vlm_table_numerics SET value = x'313530' WHERE numeric_idx = 30019;",
         L"the numeric parameter TILE_SIZE_XUNI holds (binary data), which is not a number"},
        {"UPDATE vlm_table_numerics SET value = '1,5' WHERE numeric_idx = 30000;",
         L"the numeric parameter clBGND_PART_EDGE_VAL holds \"1,5\", which is not a number"},
        {"UPDATE vlm_table_numerics SET value = '150 m' WHERE numeric_idx = 30013;",
         L"the numeric parameter KERNEL_CIRCLE_RADIUS holds \"150 m\", which is not a number"},
        {"UPDATE vlm_table_options SET value = 'yes' WHERE option_idx = 50032;",
         L"the option DO_XMWA_CLASS_LEVEL_STATS holds \"yes\", which is not a number"},
        {"UPDATE vlm_table_options SET value = 0.5 WHERE option_idx = 50021;",
         L"the option DO_NSTD_CLASS_LEVEL_STATS holds 0.5, which is not a whole number"},
        {"UPDATE vlm_table_metrics SET value = 'true' WHERE metric_name = 'pAREA';",
         L"the metric pAREA holds \"true\", which is not a number"},
        {"UPDATE vlm_table_metrics SET value = x'01' WHERE metric_name = 'pAREA';",
         L"the metric pAREA holds (binary data), which is not a number"},
        {"UPDATE vlm_table_strings SET value = x'2f746d70' WHERE string_idx = 60002;",
         L"the text parameter pclTABLE_PATH_EDGE_CONTRAST holds (binary data), which is not a text"},
        // A row whose id is damaged is no parameter of a later version: skipped,
        // a rule-4 model would run with rule 8.
        {"UPDATE vlm_table_numerics SET value = 4, numeric_idx = '30010x' WHERE numeric_idx = 30010;",
         L"the numeric parameter NEIGHBORHOOD_RULE has the id \"30010x\", which is not a whole number"},
        {"UPDATE vlm_table_numerics SET numeric_idx = 30030.5 WHERE numeric_idx = 30030;",
         L"the numeric parameter SAMPLE_COUNT_RNOV has the id 30030.5, which is not a whole number"},
        {"UPDATE vlm_table_options SET option_idx = x'01' WHERE option_idx = 50021;",
         L"the option DO_NSTD_CLASS_LEVEL_STATS has the id (binary data), which is not a whole number"},
        {"UPDATE vlm_table_metrics SET metric_idx = '' WHERE metric_name = 'pAREA';",
         L"the metric pAREA has the id \"\", which is not a whole number"},
        {"UPDATE vlm_table_strings SET string_idx = 'abc' WHERE string_idx = 60002;",
         L"the text parameter pclTABLE_PATH_EDGE_CONTRAST has the id \"abc\", which is not a whole number"},
    };
    // Each case starts from a newly created file, so edits never pile up from one case to the
    // next.
    vlmtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto file = dir / "m.vmd";
        // The remove makes each Create start from no file rather than from the previous, damaged
        // one.
        std::filesystem::remove(file);
        ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
        {
            sqlite3x::sqlite3_connection conn(FromPath(file).c_str());
            conn.execute_nonquery(c.sql);
        }
        // The log capture is made after the edits, so it holds only the lines of this Open.
        vlmtest::LogCapture log;
        EXPECT_EQ(create_DB_SQLite3()->Open(create_Model_CAT(1), FromPath(file)), vlmFailure);
        ASSERT_FALSE(log.Texts().empty());
        // The reason is the last line, after whatever the load logged before it.
        EXPECT_EQ(log.Texts().back(), L"Errors were encountered while reading the model file " +
                                          Quoted(FromPath(file)) + L": " + c.reason + L".");
    }
    // What SQLite stored as numbers is read as those numbers.
    const auto file = dir / "m.vmd";
    std::filesystem::remove(file);
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    {
        sqlite3x::sqlite3_connection conn(FromPath(file).c_str());
        // The numeric column's affinity turns the text '4' into the number 4 when it is stored, so
        // the loader never sees text.
        conn.execute_nonquery("UPDATE vlm_table_numerics SET value = '4' WHERE numeric_idx = 30010;");
        // Spaces around the digits still convert, as the expected 5.0 shows.
        conn.execute_nonquery("UPDATE vlm_table_numerics SET value = ' 5 ' WHERE numeric_idx = 30030;");
        conn.execute_nonquery("UPDATE vlm_table_options SET value = '1' WHERE option_idx = 50021;");
    }
    auto model = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(model, FromPath(file)), vlmSuccess);
    EXPECT_EQ(model->get_Numeric(NEIGHBORHOOD_RULE), 4.0);
    EXPECT_EQ(model->get_Numeric(SAMPLE_COUNT_RNOV), 5.0);
    EXPECT_TRUE(model->get_Option(50021));
}

// Only real tables are read: a view (a recursive one never ends) or a virtual
// table under a name the loader reads is refused with the reason.
TEST(ModelFile, ObjectsThatAreNotTablesAreRefused) {
    vlmtest::TempDir dir;
    const auto file = dir / "m.vmd";
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    struct Case {
        const char* sql;
        const wchar_t* reason;
    };
    // The first view would run forever if it were queried, so it must be refused before it is
    // read. The second view is named VLM_MODELS, yet the reason says vlm_models, because SQLite
    // matches names without regard to case. An index under a table's name is refused in the same
    // way.
    const Case cases[] = {
        {"DROP TABLE vlm_table_numerics; CREATE VIEW vlm_table_numerics AS WITH RECURSIVE r(n) AS (SELECT 1 UNION "
         "ALL SELECT n + 1 FROM r) SELECT n AS rec_id, 1 AS scenario_id, 'x' AS numeric_name, 30010 AS numeric_idx, "
         "8 AS value FROM r;",
         L"vlm_table_numerics is a view, not a table; only tables are read"},
        {"ALTER TABLE vlm_models RENAME TO m2; CREATE VIEW VLM_MODELS AS SELECT * FROM m2;",
         L"vlm_models is a view, not a table; only tables are read"},
        {"DROP TABLE vlm_table_strings; CREATE VIRTUAL TABLE vlm_table_strings USING fts4(string_idx, string_name, "
         "value, scenario_id);",
         L"vlm_table_strings is a virtual table, not a table; only tables are read"},
        {"DROP TABLE vlm_scenarios; CREATE INDEX vlm_scenarios ON vlm_models(name);",
         L"vlm_scenarios is an index, not a table; only tables are read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto copy = dir / "case.vmd";
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        {
            sqlite3x::sqlite3_connection conn(FromPath(copy).c_str());
            // sqlite3_exec runs every statement in the string, and each case holds two.
            ASSERT_EQ(sqlite3_exec(conn.db(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        vlmtest::LogCapture log;
        EXPECT_EQ(create_DB_SQLite3()->Open(create_Model_CAT(1), FromPath(copy)), vlmFailure);
        // The reason is the last log line, with the object's kind spelled out.
        EXPECT_EQ(log.Texts().back(), L"Errors were encountered while reading the model file " +
                                          Quoted(FromPath(copy)) + L": " + c.reason + L".");
    }
}

// Values no later step could use are skipped with one warning each, the
// default staying; thousands of bad rows are listed only up to a limit.
TEST(ModelFile, UnusableNumbersAreSkippedAndFloodsCut) {
    vlmtest::TempDir dir;
    const auto file = dir / "m.vmd";
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // A fraction for an integer parameter is kept as stored and left for the consistency
        // check, not skipped here.
        c.execute_nonquery("UPDATE vlm_table_numerics SET value = 4.5 WHERE numeric_idx = 30010;");
        // 1e12 does not fit 32 bits, so it is skipped and the default stays; the log line gives
        // that default as 100.
        c.execute_nonquery("UPDATE vlm_table_numerics SET value = 1e12 WHERE numeric_idx = 30013;");
        c.execute_nonquery("UPDATE vlm_table_numerics SET value = 12345.5 WHERE numeric_idx = 30003;");
        // -2147483648 is the smallest 32-bit integer, so it is still in range and is kept as it
        // is.
        c.execute_nonquery("UPDATE vlm_table_numerics SET value = -2147483648 WHERE numeric_idx = 30030;");
        // The recursive query counts n from 1 to 5000, inserting 5000 rows under the unknown id
        // 99999, each with its own name.
        c.execute_nonquery("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5000) INSERT "
                           "INTO vlm_table_options(scenario_id, option_idx, option_name, value) SELECT 1, 99999, "
                           "'BOGUS' || n, 1 FROM r;");
    }
    vlmtest::LogCapture log;
    auto model = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(model, FromPath(file)), vlmSuccess);
    auto defaults = create_Model_CAT(1);
    EXPECT_EQ(model->get_Numeric(30010), 4.5);  // held as stored; the check refuses it by name
    EXPECT_EQ(model->get_Numeric(30013), defaults->get_Numeric(30013));
    EXPECT_EQ(model->get_Numeric(30003), 12345.5);      // a real number, its range advisory
    EXPECT_EQ(model->get_Numeric(30030), -2147483648.0);  // whole; the check judges it
    // The skipped value is printed in %g style, so 1e12 shows as 1e+12.
    EXPECT_TRUE(log.Contains(L"Model file: numeric parameter KERNEL_CIRCLE_RADIUS holds 1e+12, which lies outside "
                             L"the 32-bit whole-number range; it was skipped and keeps the value 100."));
    EXPECT_TRUE(log.Contains(L"Model file: further Option parameter rows that cannot be applied are skipped without "
                             L"being listed."));
    // Fewer than 30 lines for 5000 bad rows: the listing stops at a limit and ends with the
    // summary line checked above.
    EXPECT_LT(log.Texts().size(), 30u);
    EXPECT_NO_THROW(model->CheckConsistency());
}

// The analysis type, the neighbour rule and the kernel shapes choose what a run is: a value of
// theirs no run can use refuses the file, in words that give the value,
// rather than a default running a run of another kind.
TEST(ModelFile, AnUnusableAnalysisTypeOrKernelShapeRefusesTheFile) {
    // Each case gives a parameter id, an SQL literal for its value and the exact reason. 9e999 and
    // -9e999 overflow to infinities in SQLite. The texts 'nan' and 'inf' are reported as
    // non-finite, not as non-numeric text the way 'round' was. 2147483648 is one past the largest
    // 32-bit integer.
    const struct Case {
        int32_t id;
        const char* value;
        const wchar_t* reason;
    } cases[] = {
        {30015, "9e999", L"the numeric parameter ANALYSIS_TYPE holds inf, which is not a finite number"},
        {30015, "-9e999", L"the numeric parameter ANALYSIS_TYPE holds -inf, which is not a finite number"},
        {30015, "'nan'", L"the numeric parameter ANALYSIS_TYPE holds nan, which is not a finite number"},
        {30015, "2.5", L"the numeric parameter ANALYSIS_TYPE holds 2.5, which is not a whole number"},
        {30015, "2147483648",
         L"the numeric parameter ANALYSIS_TYPE holds 2.14748e+09, which lies outside the 32-bit whole-number range"},
        {30010, "9e999", L"the numeric parameter NEIGHBORHOOD_RULE holds inf, which is not a finite number"},
        {30010, "4294967304",
         L"the numeric parameter NEIGHBORHOOD_RULE holds 4.29497e+09, which lies outside the 32-bit whole-number "
         L"range"},
        {30016, "1.5", L"the numeric parameter KERNEL_SHAPE_XMWA holds 1.5, which is not a whole number"},
        {30017, "9e999", L"the numeric parameter KERNEL_SHAPE_RNOV holds inf, which is not a finite number"},
        {30018, "-9e999", L"the numeric parameter KERNEL_SHAPE_RWOV holds -inf, which is not a finite number"},
        {30039, "'inf'", L"the numeric parameter KERNEL_SHAPE_PUPP holds inf, which is not a finite number"},
    };
    vlmtest::TempDir dir;
    // Each case again starts from a newly created file, made after the old one is removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " = " + c.value);
        const auto file = dir / "m.vmd";
        std::filesystem::remove(file);
        ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
        {
            sqlite3x::sqlite3_connection conn(FromPath(file).c_str());
            // The value is pasted into the statement as written, so the quotes in the cases decide
            // whether SQLite stores text or a number.
            conn.execute_nonquery(std::string("UPDATE vlm_table_numerics SET value = ") + c.value +
                                  " WHERE numeric_idx = " + std::to_string(c.id) + ";");
        }
        vlmtest::LogCapture log;
        EXPECT_EQ(create_DB_SQLite3()->Open(create_Model_CAT(1), FromPath(file)), vlmFailure);
        ASSERT_FALSE(log.Texts().empty());
        EXPECT_EQ(log.Texts().back(), L"Errors were encountered while reading the model file " +
                                          Quoted(FromPath(file)) + L": " + c.reason + L".");
    }
}

TEST(ModelFile, CreateFailuresKeepThePreviousFile) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    EXPECT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), L""), vlmFailure);
    EXPECT_TRUE(log.Contains(L"No model file name was given."));
    log.Clear();
    // A missing folder is not created, and the reason is the loader's own wording.
    EXPECT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), dir.wpath("no/such/m.vmd")), vlmFailure);
    EXPECT_TRUE(log.Contains(L"The model file " + Quoted(dir.wpath("no/such/m.vmd")) +
                             L" cannot be opened or created: its folder does not exist."));
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // A file of the user's that is not a database is replaced as a model
    // would be (it could not be saved to at all before), and nothing else
    // is left beside it.
    vlmtest::WriteFileBytes(dir / "keep.vmd", "plain text\n");
    log.Clear();
    // A plain-text file under the model's name does not stop the save; the result can be opened,
    // and it is the only file in the folder.
    EXPECT_EQ(create_DB_SQLite3()->Create(MakeModel(), dir.wpath("keep.vmd")), vlmSuccess);
    auto loaded = create_Model_CAT(1);
    EXPECT_EQ(create_DB_SQLite3()->Open(loaded, dir.wpath("keep.vmd")), vlmSuccess);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// The save runs as an ordinary user, for whom the folder really is read-only
// (the superuser writes anywhere).
TEST(ModelFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "m.vmd";
    auto old_model = create_Model_CAT(1);
    old_model->set_Name(L"old");
    ASSERT_EQ(create_DB_SQLite3()->Create(old_model, FromPath(file)), vlmSuccess);
    // The file's bytes are kept so that after the failed save they can be compared unchanged.
    const std::string before = vlmtest::ReadFileBytes(file);
    namespace fs = std::filesystem;
    // The file is the saving user's own: only the folder stands in the way.
    if (geteuid() == 0) {
        // When run as root, the file is handed to the uid the child takes on later, so the child
        // owns the file it tries to save over.
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    // The file itself may be written by everyone, which leaves the folder as the only obstacle.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    // Read and search only, with no write bit: no new entry can be made in the folder.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // setuid is done in a forked child so the test process keeps its identity. The child answers
    // with its exit code: 0 if Create failed with the expected line, 1 otherwise, and 3 if setuid
    // failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        const int32_t rc = create_DB_SQLite3()->Create(MakeModel(), FromPath(file));
        // fork copies the log capture into the child, so the child checks its own copy, which
        // holds the lines of its own Create.
        _exit(rc == vlmFailure && HasLineStartingWith(log, L"The model file " + Quoted(FromPath(file)) +
                                                                L" cannot be opened or created: ")
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Write permission comes back right after the child ends, before any assertion can return
    // early, so the temp folder can still be cleaned up.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Though the file itself was writable, Create failed because it could not create files in the
    // folder. The old bytes are untouched, and the file still opens.
    EXPECT_EQ(vlmtest::ReadFileBytes(file), before);
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    auto loaded = create_Model_CAT(1);
    loaded->set_Name(L"old");
    EXPECT_EQ(create_DB_SQLite3()->Open(loaded, FromPath(file)), vlmSuccess);
}

// A write-protected model file is not replaced, even where its folder allows
// new files: the save fails as writing into the file itself would.
TEST(ModelFile, SaveOverWriteProtectedFileFailsAndKeepsIt) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const auto file = dir / "m.vmd";
    ASSERT_EQ(create_DB_SQLite3()->Create(create_Model_CAT(1), FromPath(file)), vlmSuccess);
    const std::string before = vlmtest::ReadFileBytes(file);
    namespace fs = std::filesystem;
    // The file is the saving user's own, write-protected by that user.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    // The file is read-only for everyone, while the folder allows everything, new files included.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        // Clears the lines copied from the parent, so the check below sees only this Create.
        log.Clear();
        const int32_t rc = create_DB_SQLite3()->Create(MakeModel(), FromPath(file));
        _exit(rc == vlmFailure &&
                      HasLineStartingWith(log, L"The model file " + Quoted(FromPath(file)) + L" cannot be saved: ")
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(vlmtest::ReadFileBytes(file), before);
    // The failed save leaves the file's mode as it was, not just its contents.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

namespace {
// Saves MakeModel() as a new file in a child whose files may not grow past
// |limit| bytes (a disk that fills up); answers the child's log lines.
std::vector<std::wstring> SaveOnAFullDisk(const std::filesystem::path& file, rlim_t limit) {
    // The child's log copy dies with it, so its lines come back through a pipe, one per line, with
    // "saved" first when Create succeeded.
    int out[2];
    if (pipe(out) != 0) return {L"no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        vlmtest::LogCapture log;
        // With SIGXFSZ ignored, a write past the limit fails with an error that SQLite reports,
        // instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are the same value, so the child cannot raise its limit again.
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
        const int32_t rc = create_DB_SQLite3()->Create(MakeModel(), FromPath(file));
        std::string text = rc == vlmSuccess ? "saved\n" : "";
        for (const auto& t : log.Texts()) text += ToUtf8(t) + "\n";
        // Loops until every byte is written, since write may take only part of the text; exit 4 on
        // an error.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(out[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(4);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // The parent closes its own write end; otherwise read would never see end of file after the
    // child exits.
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that was killed or exited with a code other than 0 turns into the single line "child
    // failed".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {L"child failed"};
    std::vector<std::wstring> lines;
    // Every line the child wrote ends in '\n', so each pass takes one line and the last pass moves
    // b to the end of the text. Empty text gives no lines.
    for (size_t b = 0, e; b < text.size(); b = e + 1) {
        e = text.find('\n', b);
        lines.push_back(FromUtf8(text.substr(b, e - b)));
    }
    return lines;
}
}  // namespace

// A disk that fills up while the model is saved: whichever step meets it,
// the line names the model file and the disk's own reason, never the failed
// rollback that follows, and nothing is left beside the file.
TEST(ModelFile, SaveOnAFullDiskNamesTheFileAndTheReason) {
    vlmtest::TempDir dir;
    const auto file = dir / "m.vmd";
    const std::wstring path = FromPath(file);
    ASSERT_EQ(create_DB_SQLite3()->Create(MakeModel(), path), vlmSuccess);
    // A full save's size is measured, and the file is removed so that every attempt below starts
    // with no file at the path.
    const auto whole = std::filesystem::file_size(file);
    std::filesystem::remove(file);
    const std::wstring schema_line = L"The model file " + Quoted(path) + L" cannot be saved: ";
    const std::wstring rows_line = L"The model could not be written into the model file " + Quoted(path) + L": ";
    const std::wstring rows_end = L"; the file keeps the model it held before.";
    int schema_failures = 0, rows_failures = 0;
    // Limits step by 4096 and stay below the full size, so each attempt must fail somewhere. For a
    // full size of 40000, the limits run from 4096 to 36864, nine attempts.
    for (rlim_t limit = 4096; limit < whole; limit += 4096) {
        const std::vector<std::wstring> lines = SaveOnAFullDisk(file, limit);
        ASSERT_FALSE(lines.empty()) << limit;
        ASSERT_NE(lines.front(), L"child failed") << limit;
        ASSERT_NE(lines.front(), L"saved") << limit << " of " << whole;
        std::wstring reason;
        for (const auto& l : lines) {
            EXPECT_EQ(l.find(L"rollback"), std::wstring::npos) << limit << ": " << ToUtf8(l);
            // A line counts as a schema failure by its opening words. A line counts as a rows
            // failure only if it has both the opening words and the closing sentence. The reason
            // kept is that of the last line that matched.
            if (l.compare(0, schema_line.size(), schema_line) == 0) {
                ++schema_failures;
                reason = l.substr(schema_line.size());
            } else if (l.compare(0, rows_line.size(), rows_line) == 0 && l.size() > rows_end.size() &&
                       l.compare(l.size() - rows_end.size(), rows_end.size(), rows_end) == 0) {
                ++rows_failures;
                reason = l.substr(rows_line.size());
            }
        }
        // The reason must begin with one of SQLite's two error texts for a full disk. If no line
        // matched, the reason stays empty and this fails.
        EXPECT_TRUE(reason.rfind(L"database or disk is full", 0) == 0 || reason.rfind(L"disk I/O error", 0) == 0)
            << limit << ": " << ToUtf8(reason);
        // A first save that fails leaves nothing behind: no model file and no other regular file
        // in the folder.
        EXPECT_FALSE(std::filesystem::exists(file)) << limit;
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 0) << limit;
    }
    // The disk filled up both while the tables were made and while the model's rows were written.
    EXPECT_GT(schema_failures, 0);
    EXPECT_GT(rows_failures, 0);
}

TEST(ModelFile, BandSuffix) {
    struct Case { const wchar_t* text; int band; };
    // A valid suffix gives its band, as in "[BAND:3]" giving 3. Empty text, the lowercase tag, an
    // empty number, a number too large and text before the tag all give the default 1. Spaces
    // around the number and a sign are accepted ("[BAND: -2 ]" gives -2), and so are leading
    // spaces with no closing bracket ("  [BAND:+7" gives 7).
    const Case cases[] = {
        {L"[BAND:3]", 3}, {L"", 1}, {L"[band:3]", 1}, {L"[BAND: -2 ]", -2}, {L"  [BAND:+7", 7},
        {L"[BAND:]", 1}, {L"[BAND:99999999999]", 1}, {L"x[BAND:3]", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBandSuffix(c.text), c.band) << c.text;
}
