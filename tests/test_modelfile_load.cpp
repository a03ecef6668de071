// Loading a model file through the built vlm_cmd: a load never changes the
// file, whatever another user put beside it, and a layer row is taken only
// with the whole numbers and numbers its fields stand for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

const char* const kGeneralHint = "please check that it exists and is a Velmora 4 model file";

std::string U8(const fs::path& p) { return p.u8string(); }

using RunOutput = vlmtest::ProgramRun;

RunOutput RunConsole(const std::vector<std::string>& args, const fs::path& folder) {
    return vlmtest::RunProgram(VLM_CMD_PATH, args, folder);
}

// Every entry of a folder (not descending), links as links: name to content
// or link text, so that a file appearing, vanishing or changing shows.
std::map<std::string, std::string> Entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) {
            entries[name] = "link:" + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            entries[name] = vlmtest::ReadFileBytes(e.path());
        } else {
            entries[name] = "other";
        }
    }
    return entries;
}

void Sql(const fs::path& model, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(U8(model).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string OutputFolderOf(const fs::path& model) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(U8(model).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM vlm_table_strings WHERE string_name = 'OUTPUT_FOLDER_PATH';",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// Whose a side file planted as another user shows in a refusal.
std::string SideOwnerShown(const std::string& kind = "a file") {
    return kind + (geteuid() == 0 ? " of another user, nobody" : " of yours");
}

// As another user plants it: owned by nobody (the suite runs as root; where
// it does not, the file stays the runner's, which the load refuses alike).
void OwnedByNobody(const fs::path& p) {
    if (geteuid() == 0) {
        EXPECT_EQ(lchown(p.c_str(), 65534, 65534), 0);
    }
}

class ModelLoadTest : public vlmtest::ExampleSuite<ModelLoadTest> {
public:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("small", 40, 30, 6.0, 0.1), fs::path("res") / "small");
    }

    // A copy of the example model in a folder every user may write, as a
    // shared data folder is (sticky, so nobody may remove another's file).
    fs::path SharedModel(const fs::path& base) {
        const fs::path shared = base / "shared";
        fs::create_directories(shared);
        EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
        const fs::path model = shared / "victim.vmd";
        fs::copy_file(s_Files.model, model);
        EXPECT_EQ(chmod(model.c_str(), 0600), 0);
        return model;
    }

    // A valid hot journal, made as a writer killed before its commit makes
    // one, of a copy of the model whose output folder is |evil|/out.
    void MakeHotJournal(const fs::path& evil, fs::path& journal) {
        // The planter's copy holds the folder of their choosing, then a write on
        // it stops before its commit: its journal keeps those pages.
        const fs::path source = m_Dir.path() / "planter" / "copy.vmd";
        fs::create_directories(source.parent_path());
        fs::copy_file(s_Files.model, source);
        Sql(source, "UPDATE vlm_table_strings SET value = '" + U8(evil / "out") +
                        "' WHERE string_name = 'OUTPUT_FOLDER_PATH';");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(U8(source).c_str(), &db);
            sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN; UPDATE vlm_table_strings SET value = 'x';", nullptr,
                         nullptr, nullptr);
            _exit(0);  // no commit, no rollback: the journal stays hot
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        journal = source;
        journal += "-journal";
        ASSERT_TRUE(fs::is_regular_file(journal));
    }

    // The results of a run with -o into a folder of its own: file name to content.
    std::map<std::string, std::string> RunResults(const fs::path& model, const std::string& tag) {
        const fs::path folder = m_Dir.path() / ("res_" + tag);
        fs::create_directories(folder);
        const RunOutput r = RunConsole({"-m", U8(model), "-o", U8(folder / "out")}, m_Dir.path());
        EXPECT_EQ(r.code, 0) << tag << "\n" << r.out;
        return Entries(folder);
    }

    vlmtest::TempDir m_Dir;
};

}  // namespace

// A valid hot journal, made as a writer killed before its commit makes one,
// whose pages hold another output folder: played back, it would rewrite the
// model and send the results there. The load refuses it by name instead.
TEST_F(ModelLoadTest, APlantedHotJournalIsRefusedAndTheModelStaysAsItWas) {
    const fs::path model = SharedModel(m_Dir.path());
    const fs::path evil = m_Dir.path() / "elsewhere";
    fs::create_directories(evil);

    fs::path journal;
    ASSERT_NO_FATAL_FAILURE(MakeHotJournal(evil, journal));

    // The journal is one SQLite plays back: beside a copy of the model opened
    // for writing it turns the copy's output folder into the planter's.
    const fs::path probe = m_Dir.path() / "probe.vmd";
    fs::copy_file(model, probe);
    fs::copy_file(journal, fs::path(U8(probe) + "-journal"));
    ASSERT_EQ(OutputFolderOf(probe), U8(evil / "out"));

    const fs::path planted = fs::path(U8(model) + "-journal");
    fs::copy_file(journal, planted);
    OwnedByNobody(planted);
    const std::string before = vlmtest::ReadFileBytes(model);
    const auto shared_before = Entries(model.parent_path());

    const RunOutput r = RunConsole({"-m", U8(model)}, m_Dir.path());
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(r.Has("The model file \"" + U8(model) + "\" was not loaded: beside it stands \"" + U8(planted) +
                      "\" (" + SideOwnerShown() + "), which SQLite would play back into the model as an unfinished "
                      "change."))
        << r.out;
    // The advice loses nothing: another user's journal is played back by
    // any tool that opens the model, so none is to open it until that file
    // is gone; the user's own interrupted edit is finished by SQLite.
    if (geteuid() == 0) {
        EXPECT_TRUE(r.Has("Do not open the model with sqlite3 or any other tool until that file has been removed by "
                          "its owner or an administrator: opening the model would make SQLite do so."))
            << r.out;
        EXPECT_FALSE(r.Has("PRAGMA integrity_check")) << r.out;
    } else {
        EXPECT_TRUE(r.Has("If an edit of the model in another program was interrupted, finish it by opening the "
                          "model once with that program (for example: sqlite3 \"" + U8(model) +
                          "\" \"PRAGMA integrity_check\"), then load the model again; move the file away only if "
                          "you do not know where it comes from."))
            << r.out;
    }
    EXPECT_FALSE(r.Has("if it is yours, move it away")) << r.out;
    EXPECT_FALSE(r.Has(kGeneralHint)) << r.out;
    EXPECT_TRUE(vlmtest::ReadFileBytes(model) == before) << "the model changed";
    EXPECT_TRUE(Entries(model.parent_path()) == shared_before) << "the shared folder changed";
    EXPECT_TRUE(fs::is_empty(evil)) << "results were written where the journal pointed";
}

// A save over a model beside which another user's hot journal stands is
// refused, naming it: saved, the model would be opened with the journal
// played back into it.
TEST_F(ModelLoadTest, ASaveBesideAnotherUsersJournalIsRefusedAndChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const fs::path model = SharedModel(m_Dir.path());
    const fs::path evil = m_Dir.path() / "elsewhere";
    fs::create_directories(evil);
    fs::path journal;
    ASSERT_NO_FATAL_FAILURE(MakeHotJournal(evil, journal));
    const fs::path planted = fs::path(U8(model) + "-journal");
    fs::copy_file(journal, planted);
    OwnedByNobody(planted);
    const std::string before = vlmtest::ReadFileBytes(model);
    const std::string journal_before = vlmtest::ReadFileBytes(planted);

    vlmtest::LogCapture log;
    EXPECT_FALSE(vlmexample::SaveModel(vlmexample::BuildExampleModel(s_Files), model));
    const std::wstring said =
        L"beside it stands \"" + vlm::FromUtf8(U8(planted)) + L"\" (a file of another user, nobody)";
    bool named = false, warned = false, sent_to_sqlite = false;
    for (const std::wstring& text : log.Texts()) {
        named = named || text.find(said) != std::wstring::npos;
        warned = warned || text.find(L"Do not open the model with sqlite3 or any other tool until that file has "
                                     L"been removed by its owner or an administrator") != std::wstring::npos;
        sent_to_sqlite = sent_to_sqlite || text.find(L"PRAGMA integrity_check") != std::wstring::npos;
    }
    EXPECT_TRUE(named) << "the refusal does not name the journal";
    // Opening the model with any tool would play the journal back.
    EXPECT_TRUE(warned) << "the refusal does not warn against opening the model";
    EXPECT_FALSE(sent_to_sqlite) << "the refusal sends the user to play the journal back";
    EXPECT_TRUE(vlmtest::ReadFileBytes(model) == before) << "the model changed";
    EXPECT_TRUE(vlmtest::ReadFileBytes(planted) == journal_before) << "the journal changed";
}

// Whatever stands at a name SQLite reads beside the model, a file, a link to
// another file of the user's or a link to nothing, refuses the load by its
// name: nothing is read through it, written through it or created at its end.
TEST_F(ModelLoadTest, AnythingAtTheSideNamesIsRefusedByName) {
    struct Case {
        const char* ending;
        const char* kind;  // "file", "link" or "dangling"
        const char* use;
    };
    const Case cases[] = {
        {"-journal", "link", "play back into the model as an unfinished change"},
        {"-journal", "dangling", "play back into the model as an unfinished change"},
        {"-wal", "file", "read as changes to the model"},
        {"-wal", "link", "read as changes to the model"},
        {"-wal", "dangling", "read as changes to the model"},
        {"-shm", "file", "use as the index of changes to the model"},
        {"-shm", "link", "use as the index of changes to the model"},
        {"-shm", "dangling", "use as the index of changes to the model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ending) + " " + c.kind);
        vlmtest::TempDir dir;
        const fs::path model = SharedModel(dir.path());
        // A private folder of the user's with a file in it.
        const fs::path mine = dir.path() / "mine";
        fs::create_directories(mine);
        ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
        const fs::path secret = mine / "notes.txt";
        vlmtest::WriteFileBytes(secret, "the user's own notes\n");
        const fs::path side = fs::path(U8(model) + c.ending);
        const std::string kind = std::string(c.kind) == "file" ? "a file" : "a link";
        if (std::string(c.kind) == "file")
            vlmtest::WriteFileBytes(side, std::string(4096, '\0'));
        else if (std::string(c.kind) == "link")
            fs::create_symlink(secret, side);
        else
            fs::create_symlink(mine / "made.txt", side);
        OwnedByNobody(side);
        const std::string before = vlmtest::ReadFileBytes(model);
        const auto shared_before = Entries(model.parent_path());
        const auto mine_before = Entries(mine);

        const RunOutput r = RunConsole({"-m", U8(model), "-o", U8(dir.path() / "out")}, dir.path());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_TRUE(r.Has("beside it stands \"" + U8(side) + "\" (" + SideOwnerShown(kind) + "), which SQLite would " +
                          c.use + "."))
            << r.out;
        EXPECT_FALSE(r.Has(kGeneralHint)) << r.out;
        EXPECT_TRUE(vlmtest::ReadFileBytes(model) == before) << "the model changed";
        EXPECT_TRUE(Entries(model.parent_path()) == shared_before) << "the shared folder changed";
        EXPECT_TRUE(Entries(mine) == mine_before) << "the user's folder changed";
    }
}

// With nothing beside it the model loads as before, also through the user's
// own link, from a read-only folder and as a file kept with a write-ahead
// log, each giving the results of the model itself; a file of the older
// version loads too. No file and no folder of them changes.
TEST_F(ModelLoadTest, AModelWithNothingBesideItLoadsUnchangedAndRunsAlike) {
    const auto expected = RunResults(s_Files.model, "plain");
    ASSERT_FALSE(expected.empty());

    const fs::path kept = m_Dir.path() / "kept";
    fs::create_directories(kept);
    const fs::path walmode = kept / "wal.vmd";
    fs::copy_file(s_Files.model, walmode);
    Sql(walmode, "PRAGMA journal_mode = WAL;");
    ASSERT_EQ(vlmtest::ReadFileBytes(walmode)[18], 2);
    const fs::path older = kept / "older.vmd";
    fs::copy_file(s_Files.model, older);
    Sql(older, "UPDATE vlm_master SET value = '4.01' WHERE property = 'model_version';");
    const fs::path linked = kept / "model.vmd";
    fs::copy_file(s_Files.model, linked);
    const fs::path link = m_Dir.path() / "link.vmd";
    fs::create_symlink(linked, link);
    const fs::path frozen = m_Dir.path() / "frozen";
    fs::create_directories(frozen);
    fs::copy_file(s_Files.model, frozen / "model.vmd");
    ASSERT_EQ(chmod((frozen / "model.vmd").c_str(), 0400), 0);
    ASSERT_EQ(chmod(frozen.c_str(), 0555), 0);

    const auto kept_before = Entries(kept);
    const auto frozen_before = Entries(frozen);
    EXPECT_TRUE(RunResults(walmode, "wal") == expected);
    // (Its stored level switches now stand for others, so it is only loaded.)
    const RunOutput r = RunConsole({"-m", U8(older), "-o", U8(m_Dir.path() / "older")}, m_Dir.path());
    EXPECT_TRUE(r.Has("Checking model consistency")) << r.out;
    EXPECT_TRUE(RunResults(link, "link") == expected);
    EXPECT_TRUE(RunResults(frozen / "model.vmd", "frozen") == expected);
    EXPECT_TRUE(Entries(kept) == kept_before) << "a model or its folder changed";
    EXPECT_TRUE(Entries(frozen) == frozen_before) << "a model or its folder changed";
    chmod(frozen.c_str(), 0755);
}

// A layer row's whole-number fields take only whole numbers and its
// coordinates and cell size only numbers; anything else would be read as 0
// or cut (1.5 becoming the class 1) and the run would go on with it. The
// refusal names the file, the layer, the field and the value, and is not
// followed by the general hint.
TEST_F(ModelLoadTest, LayerFieldsThatAreNoWholeNumberRefuseTheLoad) {
    struct Case {
        const char* column;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"no_data_value", "'abc'", "holds the no-data value \"abc\", which is not a whole number."},
        {"no_data_value", "1.5", "holds the no-data value 1.5, which is not a whole number."},
        {"background_value", "x'0102'", "holds the background value (binary data), which is not a whole number."},
        {"background_value", "-0.25", "holds the background value -0.25, which is not a whole number."},
        {"row_count", "'forty'", "holds the row count \"forty\", which is not a whole number."},
        {"col_count", "30.5", "holds the column count 30.5, which is not a whole number."},
        {"allow_class_zero", "'yes'", "holds the class-zero flag \"yes\", which is not a whole number."},
        {"cell_size", "'abc'", "holds the cell size \"abc\", which is not a number."},
        {"xll", "x'00'", "holds the x of the lower left corner (binary data), which is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        const fs::path model = m_Dir.path() / (std::string(c.column) + ".vmd");
        fs::remove(model);
        fs::copy_file(s_Files.model, model);
        Sql(model, std::string("UPDATE vlm_landscape_layers SET ") + c.column + " = " + c.value + ";");
        const RunOutput r = RunConsole({"-m", U8(model), "-o", U8(m_Dir.path() / "out")}, m_Dir.path());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_TRUE(r.Has("Errors were encountered while reading the model file \"" + U8(model) +
                          "\": the layer \"" + U8(s_Files.raster) + "\" " + c.message))
            << r.out;
        EXPECT_FALSE(r.Has(kGeneralHint)) << r.out;
        EXPECT_FALSE(r.Has("Results saved")) << r.out;
    }
}

// A whole number kept as a real (a file whose layer table declares its
// values without a whole-number type) is that number.
TEST_F(ModelLoadTest, AWholeNumberStoredAsARealIsThatNumber) {
    const auto expected = RunResults(s_Files.model, "plain");
    const fs::path model = m_Dir.path() / "reals.vmd";
    fs::copy_file(s_Files.model, model);
    Sql(model,
        "CREATE TABLE reals AS SELECT id, model_id, name_external, name_internal, name_cpf, io_info, description, "
        "driver_lib, driver_name, driver_id, xll, yll, xur, yur, cell_size, CAST(row_count AS REAL) AS row_count, "
        "CAST(col_count AS REAL) AS col_count, CAST(allow_class_zero AS REAL) AS allow_class_zero, "
        "CAST(no_data_value AS REAL) AS no_data_value, CAST(background_value AS REAL) AS background_value "
        "FROM vlm_landscape_layers; DROP TABLE vlm_landscape_layers; "
        "ALTER TABLE reals RENAME TO vlm_landscape_layers;");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(U8(model).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(no_data_value) FROM vlm_landscape_layers;", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "real");
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_TRUE(RunResults(model, "reals") == expected);
}
