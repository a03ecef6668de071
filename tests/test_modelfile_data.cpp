// The model file beyond the model's own save: class descriptors and
// class-pair tables, the landscape layer with its raster rows, a save that
// fails part-way, and saving through a symbolic link.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/scenario.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_factory.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"

using namespace vlm;
namespace fs = std::filesystem;

namespace {

// Classes 1, 5 and 7 and the background 999: census indexes 2 (background)
// to 5.
std::shared_ptr<ILayer_INT32> MakeClassLayer() {
    auto info = create_LayerInfo_INT32(L"IDF_TEST", L"Test grid", L"built-in");
    info->set_NameExternal(L"/data/land.tif");
    info->set_RowCount(2);
    info->set_ColCount(3);
    info->set_CellSize(30.0);
    info->set_NoDataValue(9999);
    info->set_BackgroundValue(999);
    auto layer = create_Layer_INT32MEM(info);
    const std::vector<std::vector<int32_t>> rows = {{1, 5, 7}, {7, 999, 1}};
    // Rows are addressed from get_RowBgn(), not from zero, so entry r of the list goes to row
    // get_RowBgn() + r. The value 999 is the background and 9999 appears in no cell.
    for (size_t r = 0; r < rows.size(); ++r)
        layer->PutRow(layer->get_RowBgn() + static_cast<int32_t>(r), rows[r].data());
    return layer;
}

// A table set over the layer's classes with every table present.
std::shared_ptr<ITables> MakeTables(IScenario& scenario, const std::shared_ptr<ILayer_INT32>& layer) {
    // Each call builds a fresh table set from the scenario's settings. Reading into it starts from
    // defaults: the last check of the first test relies on an unread set holding 1.0 in the edge
    // contrast table and the name cls_1 for index 3.
    auto tables = CreateTables(scenario.get_Options(), scenario.get_Numerics(), scenario.get_Strings());
    // The factory takes its classes from the layer, so the four square tables and the descriptors
    // span that layer's census indexes.
    tables->Rebuild(CreateTableFactory(layer, L"", true));
    return tables;
}

// The four square class-pair tables, always in this order. The first test derives its values from
// the position k, and k = 3 is the similarity, whose values must stay within [0, 1].
std::vector<ITable_SquareVLM*> Squares(ITables& t) {
    return {t.get_EdgeDepth(), t.get_EdgeContrast(), t.get_Resistance(), t.get_Similarity()};
}

// The model CreateFile saved, together with the ids the file gave its model row and its scenario
// named default. The proxy's write and load calls take these ids.
struct Saved {
    std::shared_ptr<IModel_CAT> model;
    int64_t model_id = 0;
    int64_t scenario_id = 0;
};

Saved CreateFile(const fs::path& file) {
    Saved s;
    s.model = create_Model_CAT(1);
    // This is EXPECT rather than ASSERT because gtest's ASSERT can only be used in a function
    // returning void. A failed create still lets the queries below run and fail on their own.
    EXPECT_EQ(create_DB_SQLite3()->Create(s.model, FromPath(file)), vlmSuccess);
    // A separate connection reads the ids back. The unfiltered select on vlm_models works because
    // the file holds one model row, as the count check in IsEmptyAndTableNames shows.
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    s.model_id = c.execute_int64("select id from vlm_models;");
    s.scenario_id = c.execute_int64("select id from vlm_scenarios where name = 'default';");
    return s;
}

// A proxy working on the file through a connection of its own.
std::shared_ptr<CDB_SQLite3> ProxyOn(const fs::path& file) {
    // Each call opens its own connection to the path, so a proxy never shares one with the test's
    // direct sqlite3x connections or with another proxy.
    auto proxy = std::make_shared<CDB_SQLite3>();
    proxy->UseConnection(std::make_shared<sqlite3x::sqlite3_connection>(FromPath(file).c_str()));
    return proxy;
}

// Counts the captured lines that contain the part anywhere, so a test can demand that one message
// appears exactly once, even among similar lines.
int CountLinesWith(const vlmtest::LogCapture& log, const std::wstring& part) {
    int n = 0;
    for (const auto& t : log.Texts()) n += t.find(part) != std::wstring::npos ? 1 : 0;
    return n;
}

// A line containing IDT_ counts as a raw key that reached the log where readable text was
// expected.
bool AnyRawKey(const vlmtest::LogCapture& log) { return CountLinesWith(log, L"IDT_") > 0; }

// Joins the captured lines as UTF-8, one per line, so a failing expectation prints the whole log
// beside it.
std::string ShownLog(const vlmtest::LogCapture& log) {
    std::string text;
    for (const auto& t : log.Texts()) text += ToUtf8(t) + "\n";
    return text;
}

}  // namespace

// Writes all four square tables and three altered descriptors, then reads them into a fresh table
// set and compares field by field. The log must stay empty the whole time.
TEST(ModelFileData, TablesAndDescriptorsReadBackIdentical) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path file = dir / "m.vmd";
    const Saved saved = CreateFile(file);
    auto layer = MakeClassLayer();
    auto scenario = saved.model->get_CurrentScenario();

    auto written = MakeTables(*scenario, layer);
    auto descriptors = written->get_ClassDescriptors();
    // IdxEnd is one past the last index, so the four classes give indexes 2, 3, 4 and 5. The loops
    // below run from 2 while below 6 to match.
    ASSERT_EQ(descriptors->get_IdxBegin(), 2);
    ASSERT_EQ(descriptors->get_IdxEnd(), 6);
    // The name holds a non-ASCII letter, a single quote, a semicolon and a SQL comment marker, and
    // it must still come back character for character.
    descriptors->get_DescriptorByIdx(3)->set_Name(L"for\u00eat 'x'; --");
    descriptors->get_DescriptorByIdx(4)->set_Enabled(false);
    descriptors->get_DescriptorByIdx(5)->set_Background(true);
    // Values no table starts with: k + row / 10 + col / 100, in [0, 1] for the similarity.
    const auto tables_w = Squares(*written);
    // The formula gives each table its own values. For example, the resistance at k = 2, row 4,
    // column 3 gets 3.0 + 0.4 + 0.03. The similarity at k = 3 starts from 0, so its largest value
    // is 0.5 + 0.05 = 0.55.
    for (size_t k = 0; k < tables_w.size(); ++k) {
        ASSERT_NE(tables_w[k], nullptr) << k;
        for (int32_t r = 2; r < 6; ++r)
            for (int32_t c = 2; c < 6; ++c)
                tables_w[k]->set_Value(r, c, (k == 3 ? 0.0 : k + 1.0) + r / 10.0 + c / 100.0);
    }
    // Each write goes through a new proxy. The same table set is written twice, so the counts
    // below can show that rows are replaced.
    ASSERT_EQ(ProxyOn(file)->WriteScenarioDataTables(*written, saved.scenario_id), vlmSuccess);
    // Writing again replaces the rows rather than adding to them.
    ASSERT_EQ(ProxyOn(file)->WriteScenarioDataTables(*written, saved.scenario_id), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // After two writes there are four descriptor rows and 4 × 4 = 16 cells per square table,
        // not twice as many.
        EXPECT_EQ(c.execute_int("select count(*) from vlm_table_class_descriptors;"), 4);
        EXPECT_EQ(c.execute_int("select count(*) from vlm_table_edge_contrast;"), 16);
        // The expected value uses the same terms in the same order as the write loop for k = 2, r
        // = 4, c = 3. The exact double comparison therefore needs no tolerance.
        EXPECT_EQ(c.execute_double("select value from vlm_table_resistance where row_idx = 4 and col_idx = 3;"),
                  3.0 + 0.4 + 0.03);
    }

    auto read = MakeTables(*scenario, layer);
    // The read goes into a set built independently of the written one, so matching values can only
    // have come from the file.
    ASSERT_EQ(ProxyOn(file)->LoadScenarioDataTables(*read, saved.scenario_id), vlmSuccess);
    const auto tables_r = Squares(*read);
    for (size_t k = 0; k < tables_r.size(); ++k)
        for (int32_t r = 2; r < 6; ++r)
            for (int32_t c = 2; c < 6; ++c)
                EXPECT_EQ(tables_r[k]->get_Value(r, c), (k == 3 ? 0.0 : k + 1.0) + r / 10.0 + c / 100.0)
                    << k << " " << r << " " << c;
    auto back = read->get_ClassDescriptors();
    // Every index from 2 to 5 is compared, including the untouched ones, so loading cannot disturb
    // descriptors that were never changed.
    for (int32_t i = 2; i < 6; ++i) {
        auto a = descriptors->get_DescriptorByIdx(i);
        auto b = back->get_DescriptorByIdx(i);
        EXPECT_EQ(b->get_ID(), a->get_ID()) << i;
        EXPECT_EQ(b->get_Name(), a->get_Name()) << i;
        EXPECT_EQ(b->is_Enabled(), a->is_Enabled()) << i;
        EXPECT_EQ(b->is_Background(), a->is_Background()) << i;
    }
    EXPECT_EQ(back->get_DescriptorByIdx(3)->get_Name(), L"for\u00eat 'x'; --");
    EXPECT_FALSE(back->get_DescriptorByIdx(4)->is_Enabled());
    EXPECT_TRUE(back->get_DescriptorByIdx(5)->is_Background());
    // A round trip of valid data must not log anything.
    EXPECT_TRUE(log.Texts().empty());

    // Another scenario's rows are not read.
    auto other = MakeTables(*scenario, layer);
    // No rows exist for scenario_id + 1, so the fresh set keeps its defaults: 1.0 in the cell and
    // the name cls_1 for index 3.
    ASSERT_EQ(ProxyOn(file)->LoadScenarioDataTables(*other, saved.scenario_id + 1), vlmSuccess);
    EXPECT_EQ(other->get_EdgeContrast()->get_Value(3, 4), 1.0);
    EXPECT_EQ(other->get_ClassDescriptors()->get_DescriptorByIdx(3)->get_Name(), L"cls_1");
}

// Hand-inserted rows that lie outside the class range, disagree with the layer, or cannot be
// parsed each yield one log line. The load still reports success and the valid rows still arrive.
TEST(ModelFileData, RowsOutsideTheTablesAreLoggedAndSkipped) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path file = dir / "m.vmd";
    const Saved saved = CreateFile(file);
    auto layer = MakeClassLayer();
    auto scenario = saved.model->get_CurrentScenario();
    auto written = MakeTables(*scenario, layer);
    // A value other than the default 1.0, so the final check can tell a loaded cell from an
    // unloaded one.
    written->get_EdgeContrast()->set_Value(3, 4, 0.25);
    ASSERT_EQ(ProxyOn(file)->WriteScenarioDataTables(*written, saved.scenario_id), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // The prepared insert fixes the name 'x' and the flags. Only the scenario, class value and
        // index are bound per row.
        sqlite3x::sqlite3_command add(c, "insert into vlm_table_class_descriptors(scenario_id, cls_id, cls_idx, "
                                         "cls_name, is_enabled, is_background) values(?, ?, ?, 'x', 1, 0);");
        // Worked cases: index 17 lies past IdxEnd 6, and index 1 lies below IdxBegin 2. The pair
        // (5, 3) claims class value 5 for index 3, where the layer has class 1.
        struct Row { int id, idx; };
        // index past the table, index below it, class value that does not match index 3 (class 1)
        for (const Row& row : {Row{42, 17}, Row{0, 1}, Row{5, 3}}) {
            add.bind_int64(1, saved.scenario_id);
            add.bind_int(2, row.id);
            add.bind_int(3, row.idx);
            add.execute_nonquery();
        }
        // Row 9 exceeds the last class index 5. Column 3 is valid, so only the row is at fault.
        c.execute_nonquery("insert into vlm_table_edge_contrast(scenario_id, row_idx, col_idx, value) "
                           "values(" + std::to_string(saved.scenario_id) + ", 9, 3, 0.5);");
        // Column -4 is negative while row 3 is valid.
        c.execute_nonquery("insert into vlm_table_similarity(scenario_id, row_idx, col_idx, value) "
                           "values(" + std::to_string(saved.scenario_id) + ", 3, -4, 0.5);");
        // Rows that cannot be read at all: a text index with a line break, a
        // value that is no number, a value that is not finite.
        const std::string id = std::to_string(saved.scenario_id);
        // The index is text ending in char(10), a line break. The expected message shows it quoted
        // with the break escaped as \x0a.
        c.execute_nonquery("insert into vlm_table_class_descriptors(scenario_id, cls_id, cls_idx, cls_name, "
                           "is_enabled, is_background) values(" + id + ", 3, 'abc' || char(10), 'x', 1, 0);");
        // The value column holds the text 'deep' where a number is expected.
        c.execute_nonquery("insert into vlm_table_edge_depth(scenario_id, row_idx, col_idx, value) "
                           "values(" + id + ", 3, 3, 'deep');");
        // The literal 9e999 lies beyond the double range. The expected message reports it as a
        // value that is not a finite number, not as an unreadable row.
        c.execute_nonquery("insert into vlm_table_resistance(scenario_id, row_idx, col_idx, value) "
                           "values(" + id + ", 3, 4, 9e999);");
    }
    auto read = MakeTables(*scenario, layer);
    log.Clear();
    // Success despite the bad rows: they are logged and skipped rather than failing the whole
    // load.
    ASSERT_EQ(ProxyOn(file)->LoadScenarioDataTables(*read, saved.scenario_id), vlmSuccess);
    // The three rows from the prepared insert plus the unreadable descriptor row make four. Each
    // of their messages names the table with this wording.
    EXPECT_EQ(CountLinesWith(log, L"The class descriptor table (vlm_table_class_descriptors)"), 4);
    EXPECT_EQ(CountLinesWith(log, L"holds a row that cannot be read (class index \"abc\\x0a\", class value \"3\")"),
              1);
    EXPECT_EQ(CountLinesWith(log, L"The table vlm_table_edge_depth of the model file holds a row that cannot be read "
                                  L"(row \"3\", column \"3\", value \"deep\")"),
              1);
    EXPECT_EQ(CountLinesWith(log, L"The table vlm_table_resistance of the model file holds a value that is not a "
                                  L"finite number at row 3, column 4"),
              1);
    // The trailing comma keeps this from also matching "for class index 17," when looking for
    // index 1, and the reverse.
    EXPECT_EQ(CountLinesWith(log, L"for class index 17,"), 1);
    EXPECT_EQ(CountLinesWith(log, L"for class index 1,"), 1);
    EXPECT_EQ(CountLinesWith(log, L"gives class value 5 for class index 3, where the layer has class value 1"), 1);
    EXPECT_EQ(CountLinesWith(log, L"The table vlm_table_edge_contrast of the model file holds a value for row 9, "
                                  L"column 3, outside its classes (indexes 2 to 5)"),
              1);
    EXPECT_EQ(CountLinesWith(log, L"The table vlm_table_similarity of the model file holds a value for row 3, "
                                  L"column -4,"),
              1);
    // Every message must name tables and values in words, with no raw key.
    EXPECT_FALSE(AnyRawKey(log));
    // The rows inside the tables still load; the mismatched row changes nothing.
    EXPECT_EQ(read->get_EdgeContrast()->get_Value(3, 4), 0.25);
    // The mismatched row named 'x' was skipped, so index 3 keeps its generated name.
    EXPECT_EQ(read->get_ClassDescriptors()->get_DescriptorByIdx(3)->get_Name(), L"cls_1");
}

TEST(ModelFileData, IsEmptyAndTableNames) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path empty = dir / "new.vmd";
    // A path where no file exists yet counts as empty.
    EXPECT_TRUE(ProxyOn(empty)->IsEmpty());
    const fs::path file = dir / "m.vmd";
    CreateFile(file);
    EXPECT_FALSE(ProxyOn(file)->IsEmpty());
    // A proxy given no connection throws from IsEmpty rather than returning an answer.
    EXPECT_THROW(CDB_SQLite3().IsEmpty(), sqlite3x::database_error);
    // Only the file format's own table names reach a statement.
    auto tables = MakeTables(*create_Model_CAT(1)->get_CurrentScenario(), MakeClassLayer());
    // vlm_models exists in the file but is not one of the data tables, so the write throws instead
    // of running.
    EXPECT_THROW(ProxyOn(file)->WriteSquareTable(*tables->get_EdgeContrast(), "vlm_models", 1),
                 sqlite3x::database_error);
    // A name with an appended statement also throws. The count that follows shows vlm_models still
    // holds its one row.
    EXPECT_THROW(ProxyOn(file)->DeleteScenarioRows("vlm_models; drop table vlm_master", 1), sqlite3x::database_error);
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    EXPECT_EQ(c.execute_int("select count(*) from vlm_models;"), 1);
    // A file without the data tables holds nothing for them; a view in place
    // of one is refused, not read.
    EXPECT_EQ(ProxyOn(file)->LoadScenarioDataTables(*tables, 1), vlmSuccess);
    EXPECT_TRUE(log.Texts().empty());
    c.execute_nonquery("create view vlm_table_similarity as select 1 as scenario_id, 2 as row_idx, 2 as col_idx, "
                       "0.5 as value;");
    // One object of the right name that is a view makes the whole load fail. Two lines are logged:
    // a general one and one naming the view.
    EXPECT_EQ(ProxyOn(file)->LoadScenarioDataTables(*tables, 1), vlmFailure);
    EXPECT_TRUE(log.Contains(L"The class descriptors and class tables could not be read from the model file."));
    EXPECT_TRUE(log.Contains(L"vlm_table_similarity in the model file is a view, not a table"));
}

// Covers the landscape layer's record and raster rows: a missing layer, a record without rows,
// rows stored wrongly by hand, a good load, and a record field out of range.
TEST(ModelFileData, LandscapeLayerRecordAndRasterRows) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path file = dir / "m.vmd";
    const Saved saved = CreateFile(file);
    auto proxy = ProxyOn(file);

    // A null layer is refused with a message rather than dereferenced.
    EXPECT_EQ(proxy->WriteLayersINT32(nullptr, saved.model_id), vlmFailure);
    EXPECT_TRUE(log.Contains(L"No landscape layer to save."));

    // No layer row at all, then a layer row without raster rows: the model keeps
    // having no landscape layer.
    auto model = create_Model_CAT(1);
    log.Clear();
    // The file has no layer record yet for this model id.
    EXPECT_EQ(proxy->LoadLayersINT32(*model, saved.model_id), vlmFailure);
    EXPECT_TRUE(log.Contains(L"The model file holds no landscape layer for this model."));
    // The expected message below shows that after this write the file holds the layer's record but
    // none of its 2 raster rows.
    ASSERT_EQ(proxy->WriteLayersINT32(MakeClassLayer().get(), saved.model_id), vlmSuccess);
    log.Clear();
    EXPECT_EQ(proxy->LoadLayersINT32(*model, saved.model_id), vlmFailure);
    EXPECT_TRUE(log.Contains(L"The model file holds 0 of the 2 raster rows of the landscape layer /data/land.tif; "
                             L"the layer was not loaded."));
    std::shared_ptr<ILayer_INT32> none;
    // get_LandscapeLayer fills its argument. Staying null shows the failed load left the model
    // without a layer.
    model->get_LandscapeLayer(none);
    EXPECT_EQ(none, nullptr);

    // The two rows stored by hand (native byte order). Row 1 stored wrongly
    // (short, long, twice, not as bytes) is refused, naming the table and
    // the row: the layer never takes bytes from past a stored row.
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    // This single-row select relies on the one layer record written above.
    const int64_t layer_id = c.execute_int64("select id from vlm_landscape_layers;");
    sqlite3x::sqlite3_command add(c, "insert into vlm_landscape_layer_data(layer_id, row_idx, row_data) "
                                     "values(?, ?, ?);");
    // These rows differ from those of MakeClassLayer, so the layer read back at the end shows its
    // cells came from these stored bytes.
    const int32_t row0[3] = {7, 7, 1};
    const int32_t row1[3] = {999, 5, 5};
    add.bind_int64(1, layer_id);
    add.bind_int(2, 0);
    // sizeof row0 is 3 × 4 = 12 bytes, exactly what a row of 3 columns takes.
    add.bind_blob(3, row0, sizeof row0);
    add.execute_nonquery();
    const std::wstring where = L"The table vlm_landscape_layer_data of the model file holds ";
    const std::wstring end = L" of the landscape layer /data/land.tif";
    const std::wstring refused = L"; the layer was not loaded.";
    // Each case stores row 1 differently. Two ints give 8 bytes and four give 16, against the 12
    // needed. "short and whole" stores a short copy before a good one and expects the short one to
    // be named. "whole twice" stores two good copies, which is refused as more than one row 1.
    const struct {
        const char* what;
        std::vector<std::vector<int32_t>> stored;  // the copies of row 1; empty: a text, not bytes
        std::wstring message;
    } cases[] = {
        {"short", {{1, 1}}, where + L"row 1" + end + L" with 8 bytes, where its 3 columns take 12" + refused},
        {"long", {{1, 1, 1, 1}}, where + L"row 1" + end + L" with 16 bytes, where its 3 columns take 12" + refused},
        {"short and whole", {{1, 1}, {999, 5, 5}},
         where + L"row 1" + end + L" with 8 bytes, where its 3 columns take 12" + refused},
        {"whole twice", {{999, 5, 5}, {999, 5, 5}}, where + L"more than one row 1" + end + refused},
        {"text", {}, where + L"row 1" + end + L" with no bytes, where its 3 columns take 12" + refused},
    };
    for (const auto& k : cases) {
        // Each case begins with no row 1, so only its own copies are present. Row 0 stays as
        // stored above.
        c.execute_nonquery("delete from vlm_landscape_layer_data where row_idx = 1;");
        add.bind_int(2, 1);
        if (k.stored.empty()) {
            // Text in place of a blob is reported as a row with no bytes.
            add.bind_text(3, std::string("999, 5, 5 as text"));
            add.execute_nonquery();
        }
        for (const auto& copy : k.stored) {
            add.bind_blob(3, copy.data(), static_cast<int>(copy.size() * sizeof(int32_t)));
            add.execute_nonquery();
        }
        log.Clear();
        // Each refusal must leave the model without a layer, not with a partly filled one.
        EXPECT_EQ(proxy->LoadLayersINT32(*model, saved.model_id), vlmFailure) << k.what;
        EXPECT_TRUE(log.Contains(k.message)) << k.what << "\n" << ShownLog(log);
        std::shared_ptr<ILayer_INT32> still_none;
        model->get_LandscapeLayer(still_none);
        EXPECT_EQ(still_none, nullptr) << k.what;
    }
    // Row 1 is finally stored once, whole, so the next load can succeed.
    c.execute_nonquery("delete from vlm_landscape_layer_data where row_idx = 1;");
    add.bind_blob(3, row1, sizeof row1);
    add.execute_nonquery();

    ASSERT_EQ(proxy->LoadLayersINT32(*model, saved.model_id), vlmSuccess);
    std::shared_ptr<ILayer_INT32> layer;
    model->get_LandscapeLayer(layer);
    ASSERT_NE(layer, nullptr);
    int32_t got[3];
    // Rows are read from get_RowBgn(), matching how MakeClassLayer wrote them.
    layer->GetRow(layer->get_RowBgn(), got);
    EXPECT_EQ(std::vector<int32_t>(got, got + 3), std::vector<int32_t>({7, 7, 1}));
    layer->GetRow(layer->get_RowBgn() + 1, got);
    EXPECT_EQ(std::vector<int32_t>(got, got + 3), std::vector<int32_t>({999, 5, 5}));
    EXPECT_EQ(layer->get_LayerInfo().get_NameExternal(), L"/data/land.tif");
    EXPECT_EQ(layer->get_LayerInfo().get_BackgroundValue(), 999);
    // The model's tables were rebuilt for the layer: classes 1, 5, 7 and the background.
    auto descriptors = model->get_ClassDescriptors();
    // Loading the layer also gave the model class descriptors.
    ASSERT_NE(descriptors, nullptr);
    // Rows {7, 7, 1} and {999, 5, 5} hold classes 1, 5 and 7 plus the background 999, so four
    // indexes.
    EXPECT_EQ(descriptors->get_IdxEnd() - descriptors->get_IdxBegin(), 4);
    EXPECT_FALSE(AnyRawKey(log));

    // A 32-bit field of the layer row beyond the range is refused, never
    // wrapped (4294967295 would read as -1, a class).
    c.execute_nonquery("update vlm_landscape_layers set no_data_value = 4294967295;");
    // The raster rows remain valid, so the refusal comes from the record's no-data value alone. A
    // fresh model is used so the layer loaded above cannot be mistaken for the result.
    log.Clear();
    auto wrapped = create_Model_CAT(1);
    EXPECT_EQ(proxy->LoadLayersINT32(*wrapped, saved.model_id), vlmFailure);
    EXPECT_TRUE(log.Contains(L"the layer \"/data/land.tif\" holds the no-data value 4294967295, which lies outside "
                             L"the 32-bit integer range"))
        << ShownLog(log);
}

// A failure while the model is rewritten (here an insert the file itself
// refuses) rolls the delete back with the inserts.
TEST(ModelFileData, FailedSaveKeepsTheStoredModel) {
    // The old model carries one input layer and radius 150.5. The new one has radius 75.0 and no
    // input layers, so a read back shows which model the file holds.
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path file = dir / "m.vmd";
    auto old_model = create_Model_CAT(1);
    auto info = create_LayerInfo_INT32(L"IDF_GeoTIFF", L"GeoTIFF", L"GDAL");
    info->set_NameExternal(L"/data/old.tif");
    old_model->get_InputBatch()->Add(info);
    old_model->set_Numeric(pclSEARCH_RADIUS, 150.5);
    ASSERT_EQ(create_DB_SQLite3()->Create(old_model, FromPath(file)), vlmSuccess);
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // The trigger aborts every insert into vlm_table_strings with the message 'refused', which
        // the logged line repeats as the reason.
        c.execute_nonquery("create trigger refuse before insert on vlm_table_strings "
                           "begin select raise(abort, 'refused'); end;");
    }
    auto new_model = create_Model_CAT(1);
    new_model->set_Numeric(pclSEARCH_RADIUS, 75.0);
    auto proxy = ProxyOn(file);
    // The save is called with false here. The save with true further down is followed by a .bak
    // file beside the model file.
    EXPECT_EQ(proxy->Save(new_model, false), vlmFailure);
    // The line names the file and the reason the file gave.
    EXPECT_TRUE(log.Contains(L"The model could not be written into the model file \"" + FromPath(file) +
                             L"\": refused; the file keeps the model it held before."))
        << ShownLog(log);
    // Drops this proxy and its connection before the file is opened afresh.
    proxy.reset();

    auto loaded = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(loaded, FromPath(file)), vlmSuccess);
    // The old radius and the old single input layer both survive the failed save.
    EXPECT_EQ(loaded->get_Numeric(pclSEARCH_RADIUS), 150.5);
    auto batch = loaded->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 1);
    EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_NameExternal(), L"/data/old.tif");

    // Without the obstacle the same save goes through.
    {
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        c.execute_nonquery("drop trigger refuse;");
    }
    // The backup of a save lands beside the file it copies.
    EXPECT_EQ(ProxyOn(file)->Save(new_model, true), vlmSuccess);
    // The backup holds the model from before this save (150.5), while the file now holds the new
    // one (75.0, no input layers).
    fs::path backup = file;
    backup += ".bak";
    auto before = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(before, FromPath(backup)), vlmSuccess);
    EXPECT_EQ(before->get_Numeric(pclSEARCH_RADIUS), 150.5);
    auto again = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(again, FromPath(file)), vlmSuccess);
    EXPECT_EQ(again->get_Numeric(pclSEARCH_RADIUS), 75.0);
    EXPECT_EQ(again->get_InputBatch()->get_IdxEnd() - again->get_InputBatch()->get_IdxBegin(), 0);
}

TEST(ModelFileData, SaveThroughALinkWritesTheLinkedFile) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "m.vmd";
    auto first = create_Model_CAT(1);
    first->set_Numeric(pclSEARCH_RADIUS, 10.0);
    ASSERT_EQ(create_DB_SQLite3()->Create(first, FromPath(target)), vlmSuccess);
    // A relative link in another folder, and the leftovers of a save killed part-way.
    fs::create_directory(dir / "links");
    const fs::path link = dir / "links" / "m.vmd";
    fs::create_symlink("../real/m.vmd", link);
    // The listing below expects the save to remove the ~tmp3 file and its journal and to leave
    // ~tmpx untouched.
    vlmtest::WriteFileBytes(dir / "real" / "m.vmd.~tmp3", "partial");
    vlmtest::WriteFileBytes(dir / "real" / "m.vmd.~tmp3-journal", "journal");
    vlmtest::WriteFileBytes(dir / "real" / "m.vmd.~tmpx", "not ours");

    auto second = create_Model_CAT(1);
    second->set_Numeric(pclSEARCH_RADIUS, 20.0);
    // Creating through the link must write the file it points to, not replace the link with a
    // regular file.
    ASSERT_EQ(create_DB_SQLite3()->Create(second, FromPath(link)), vlmSuccess);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // The link keeps its relative text rather than being rewritten to an absolute path.
    EXPECT_EQ(fs::read_symlink(link), fs::path("../real/m.vmd"));
    auto loaded = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(loaded, FromPath(target)), vlmSuccess);
    EXPECT_EQ(loaded->get_Numeric(pclSEARCH_RADIUS), 20.0);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "real")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Names are sorted first because directory_iterator gives no fixed order.
    EXPECT_EQ(names, (std::vector<std::string>{"m.vmd", "m.vmd.~tmpx"}));
    std::vector<std::string> links;
    for (const auto& e : fs::directory_iterator(dir / "links")) links.push_back(e.path().filename().string());
    EXPECT_EQ(links, std::vector<std::string>{"m.vmd"});

    // A link to a file not there yet makes that file.
    const fs::path dangling = dir / "links" / "new.vmd";
    // This link is absolute and its target does not exist yet.
    fs::create_symlink(dir / "real" / "new.vmd", dangling);
    ASSERT_EQ(create_DB_SQLite3()->Create(second, FromPath(dangling)), vlmSuccess);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    // symlink_status on the target path shows a regular file was made there, not another link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "real" / "new.vmd")));
}

// A change killed inside its transaction leaves the file half written and
// the journal that undoes it: the next save is refused and changes neither,
// and once SQLite has finished the change (as the refusal advises), the save
// goes through and its file is whole.
TEST(ModelFileData, ASaveWaitsForTheJournalOfAKilledChangeToBeFinished) {
    // A child process leaves a hot journal behind. While it exists, Create must fail and leave
    // both files byte for byte. After SQLite has rolled it back, the same Create succeeds.
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    const fs::path file = dir / "m.vmd";
    auto first = create_Model_CAT(1);
    first->set_Numeric(pclSEARCH_RADIUS, 10.0);
    ASSERT_EQ(create_DB_SQLite3()->Create(first, FromPath(file)), vlmSuccess);
    // The uncommitted change runs in a forked child so it can end without closing its connection.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A tiny page cache makes SQLite write changed pages into the file
        // before the commit that never comes.
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        c.execute_nonquery("PRAGMA cache_size = 1;");
        c.execute_nonquery("begin;");
        c.execute_nonquery("delete from vlm_table_metrics;");
        c.execute_nonquery("update vlm_table_numerics set value = -1;");
        // _exit skips destructors, so the connection is never closed and the transaction is
        // neither committed nor rolled back, leaving the journal in place.
        _exit(0);
    }
    int status = 0;
    // Waits for the child, so the file and journal are complete before they are read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::path journal = file;
    journal += "-journal";
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_GT(fs::file_size(journal), 0u);
    // Byte snapshots of both files, compared after the refused save.
    const std::string half = vlmtest::ReadFileBytes(file);
    const std::string undo = vlmtest::ReadFileBytes(journal);

    auto second = create_Model_CAT(1);
    second->set_Numeric(pclSEARCH_RADIUS, 20.0);
    // The save is refused while the journal is unresolved. The two comparisons below show it
    // neither replaced the file nor touched the journal.
    EXPECT_EQ(create_DB_SQLite3()->Create(second, FromPath(file)), vlmFailure);
    EXPECT_TRUE(vlmtest::ReadFileBytes(file) == half) << "the file was replaced";
    EXPECT_TRUE(vlmtest::ReadFileBytes(journal) == undo) << "the journal changed";
    {
        // Opened by SQLite, the change is undone.
        sqlite3x::sqlite3_connection c(FromPath(file).c_str());
        // Reading through SQLite rolls the hot journal back, so the check reports ok.
        EXPECT_EQ(c.execute_string("PRAGMA integrity_check;"), "ok");
    }
    // With the journal resolved, the same Create now succeeds and leaves no journal behind.
    ASSERT_EQ(create_DB_SQLite3()->Create(second, FromPath(file)), vlmSuccess);
    EXPECT_FALSE(fs::exists(journal));
    auto loaded = create_Model_CAT(1);
    ASSERT_EQ(create_DB_SQLite3()->Open(loaded, FromPath(file)), vlmSuccess);
    EXPECT_EQ(loaded->get_Numeric(pclSEARCH_RADIUS), 20.0);
    // A final integrity check on the file the successful save wrote.
    sqlite3x::sqlite3_connection c(FromPath(file).c_str());
    EXPECT_EQ(c.execute_string("PRAGMA integrity_check;"), "ok");
}
