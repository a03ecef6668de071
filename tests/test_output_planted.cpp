// Outputs written into folders others can write: links planted at every
// name a run or a save may create leave their targets as they were, runs of
// one input at once never fail for a name, and a write past the file-size
// limit is a failure with a message, not the end of the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/outputraster.h"
#include "vlm_core/resultsetmwa.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// A vlm_cmd child held at its start until released: its process id is known
// before it creates anything, so the names made from it can be planted first.
// The size signal has its default action in the child, as for any program.
class HeldRun {
public:
    struct Result {
        bool exited = false;
        int code = -1;
        int signal = 0;
        std::string out;
        bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
    };

    explicit HeldRun(const std::vector<std::string>& args, rlim_t file_limit = RLIM_INFINITY) {
        std::vector<std::string> argv_text = {VLM_CMD_PATH};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Closed on exec: a run started later must not hold this one's pipes open.
        int out[2], go[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(go[1]);
            char byte;
            while (::read(go[0], &byte, 1) < 0) {
            }
            ::close(go[0]);
            // The output goes through a pipe: the size limit must not cut it.
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            ::close(out[1]);
            ::signal(SIGXFSZ, SIG_DFL);
            if (file_limit != RLIM_INFINITY) {
                const rlimit limit{file_limit, file_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(go[0]);
        ::close(out[1]);
        m_Go = go[1];
        m_Reader = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                m_Result.out.append(buffer, static_cast<size_t>(n));
            ::close(fd);
        });
    }
    ~HeldRun() {
        if (m_Pid > 0 && !m_Waited) Wait();
    }

    pid_t Pid() const { return m_Pid; }

    void Release() {
        if (m_Go >= 0) ::close(m_Go);
        m_Go = -1;
    }

    const Result& Wait() {
        Release();
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Reader.join();
        m_Waited = true;
        m_Result.exited = WIFEXITED(status);
        m_Result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_Result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return m_Result;
    }

private:
    pid_t m_Pid = -1;
    int m_Go = -1;
    bool m_Waited = false;
    std::thread m_Reader;
    Result m_Result;
};

class SharedFolderOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        previousLog = vlm::set_Log(nullptr);
        session = vlm::create_Session(vlm::MakeConsoleUI());
        previousSession = vlm::set_Session(session);
        spec.name = "land";
        spec.rows = 60;
        spec.cols = 50;
        spec.feature = 8.0;
        spec.output_base = dir.path() / "out" / "res";
        ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "in", spec, &files));
        fs::create_directories(dir.path() / "out");
        fs::create_directories(dir.path() / "victims");
        vlmtest::WriteFileBytes(Victim(), "another user's file");
        fs::permissions(Victim(), fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    // The example model turned into a model of the analysis type, saved as name.vmd.
    fs::path Model(const std::string& name, int32_t type, const std::function<void(vlm::IModel_CAT&)>& change) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        model->set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 300);
        model->set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
        model->set_NumericInt(vlm::KERNEL_SHAPE_RWOV, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RWOV, 300);
        model->set_Numeric(vlm::SAMPLE_COUNT_RWOV, 4);
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 90);
        change(*model);
        const fs::path path = dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    std::vector<std::string> Args(const fs::path& model) const {
        return {"-m", U8(model), "-b", U8(files.batch), "-o", U8(dir.path() / "out" / "res")};
    }

    fs::path In(const std::string& name) const { return files.raster.parent_path() / name; }
    fs::path Out(const std::string& name) const { return dir.path() / "out" / name; }
    fs::path Victim() const { return dir.path() / "victim"; }
    // A name a link may lead to that must never come into being.
    fs::path Absent(const std::string& name) const { return dir.path() / "victims" / name; }

    // Plants a link at |at| to the victim, and one at |at| + "~dangling" to
    // a name that does not exist yet.
    void Plant(const fs::path& at) {
        std::error_code ec;
        fs::create_symlink(Victim(), at, ec);
        fs::create_symlink(Absent(U8(at.filename())), fs::path(U8(at) + "~dangling"), ec);
    }
    // Plants links at |name| and at what it would be if it were |dangling|.
    void PlantBoth(const fs::path& linked, const fs::path& dangling) {
        std::error_code ec;
        fs::create_symlink(Victim(), linked, ec);
        fs::create_symlink(Absent(U8(dangling.filename())), dangling, ec);
    }

    void ExpectVictimsUntouched() {
        EXPECT_EQ(vlmtest::ReadFileBytes(Victim()), "another user's file");
        EXPECT_EQ(fs::status(Victim()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(fs::is_empty(dir.path() / "victims"));
    }

    vlmtest::TempDir dir;
    vlmexample::ExampleSpec spec;
    vlmexample::ExampleFiles files;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

// Links planted, before the run starts, at the hidden names its process id
// gives (the next counters of the id rasters and the result files) and at
// the real names it writes: each run of each kind writes its files all the
// same, and every link's target stays as it was (none is created).
TEST_F(SharedFolderOutputs, RunsOfEveryKindWriteNothingThroughALinkPlantedAtANameTheyMayCreate) {
    struct Case {
        const char* name;
        int32_t type;
        std::vector<std::string> rasters;  // the id rasters the run writes, in the input folder
    };
    const Case cases[] = {
        {"patch ids", vlm::atNSTD, {"land_id8.tif"}},
        {"tile ids", vlm::atXUNI, {"tiles00001.tif", "tiles00002.tif"}},
        {"sample ids", vlm::atRWOV, {"points00001.tif", "points00002.tif"}},
        {"moving window", vlm::atXMWA, {}},
    };
    const char* const result_files[] = {"res.cell", "res.patch", "res.class", "res.land", "res.adj"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path model =
            Model(c.name, c.type, [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); });
        HeldRun run(Args(model));
        const std::string pid = std::to_string(run.Pid());
        for (const std::string& raster : c.rasters)
            for (int n = 0; n < 8; ++n)
                PlantBoth(In(".~" + pid + "-" + std::to_string(n) + "-" + raster),
                          In(".~" + pid + "-" + std::to_string(n + 8) + "-" + raster));
        for (const char* file : result_files)
            for (int n = 0; n < 8; ++n)
                PlantBoth(Out("." + std::string(file) + ".~" + pid + "-" + std::to_string(n)),
                          Out("." + std::string(file) + ".~" + pid + "-" + std::to_string(n + 8)));
        PlantBoth(In(".land.tif_mw1.~part"), In(".land.tif_mw2.~part"));
        // A link at a real name: the patch ids and the result files keep it as their backup.
        if (c.type == vlm::atNSTD) PlantBoth(In("land_id8.tif"), Out("res.patch"));
        run.Release();
        const HeldRun::Result& r = run.Wait();
        EXPECT_EQ(r.code, 0) << r.out;
        ExpectVictimsUntouched();
        if (c.type == vlm::atNSTD) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(In("land_id8.tif"))));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(In("land_id8.tif_bk1"))));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out("res.patch"))));
        } else if (c.type == vlm::atXMWA) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(In("land.tif_mw3")))) << r.out;
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(In(c.rasters[0])))) << r.out;
        }
        // Whatever the run wrote or did not need goes before the next kind.
        std::vector<fs::path> written;
        for (const auto& e : fs::directory_iterator(In(""))) {
            const std::string leaf = U8(e.path().filename());
            if (fs::is_symlink(e.symlink_status()) || leaf.rfind("land.tif_mw", 0) == 0 ||
                leaf.rfind("land_id8", 0) == 0 || leaf.rfind("tiles", 0) == 0 || leaf.rfind("points", 0) == 0)
                written.push_back(e.path());
        }
        for (const auto& e : fs::directory_iterator(Out(""))) written.push_back(e.path());
        for (const fs::path& p : written) fs::remove_all(p);
    }
}

// The moving window's folder is for its own user alone while the rasters are
// written into it by name, and gets the usual permissions when whole.
TEST_F(SharedFolderOutputs, TheMovingWindowFolderIsPrivateWhileItIsWritten) {
    // A group that shares the data folder: what is made in it is group-writable.
    struct Umask {
        mode_t previous = ::umask(002);
        ~Umask() { ::umask(previous); }
    } shared;
    auto results = vlm::CreateResultsetMWA(nullptr);
    const std::wstring source = vlm::FromUtf8(U8(files.raster));
    ASSERT_TRUE(results->MakeOutputFolder(source));
    struct stat st {};
    ASSERT_EQ(::stat(U8(vlm::ToPath(results->GetWorkFolder())).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(results->PublishFolder());
    ASSERT_EQ(::stat(U8(In("land.tif_mw1")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0775u);
}

// The model and batch saves: links at their working names (and the
// journals beside them) leave their targets as they were, and the files
// are saved all the same.
TEST_F(SharedFolderOutputs, ModelAndBatchSavesWriteNothingThroughALinkPlantedBesideThem) {
    const fs::path model_file = dir.path() / "m.vmd";
    for (int n = 1; n <= 3; ++n) {
        const std::string temp = U8(model_file) + ".~tmp" + std::to_string(n);
        PlantBoth(temp + "-journal", temp);
        PlantBoth(temp + "-wal", temp + "-shm");
    }
    // Beside the model itself a link leading to a file is what SQLite would
    // read as a journal: the save stops there and leaves it. Links leading
    // nowhere hold no change: the save goes on, and leaves them too.
    const fs::path journal = U8(model_file) + "-journal";
    fs::create_symlink(Victim(), journal);
    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
    ASSERT_TRUE(model);
    EXPECT_FALSE(vlmexample::SaveModel(model, model_file));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(journal)));
    ExpectVictimsUntouched();
    fs::remove(journal);
    fs::create_symlink(Absent("m.vmd-journal"), journal);
    fs::create_symlink(Absent("m.vmd-wal"), U8(model_file) + "-wal");
    EXPECT_TRUE(vlmexample::SaveModel(model, model_file));
    EXPECT_TRUE(vlmexample::SaveModel(model, model_file));  // over the file saved first
    ExpectVictimsUntouched();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(model_file)));

    // Every working name the batch save once tried is a link.
    for (int n = 1; n <= 100; ++n) Plant(fs::path(U8(files.batch) + ".~tmp" + std::to_string(n)));
    fs::remove(files.batch);
    EXPECT_TRUE(vlmexample::WriteExampleBatch(files));
    ExpectVictimsUntouched();
    EXPECT_NE(vlmtest::ReadFileBytes(files.batch).find("land.tif"), std::string::npos);
}

// Runs of one input started together: every one ends well, each with an id
// raster of its own, whichever run takes a number first.
TEST_F(SharedFolderOutputs, TileRunsOfOneInputAtOnceEachGetAnIdRasterOfTheirOwn) {
    const fs::path model = Model("tiles", vlm::atXUNI, [](vlm::IModel_CAT&) {});
    const int kRuns = 8;
    std::vector<std::unique_ptr<HeldRun>> runs;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<std::string> args = Args(model);
        args.back() = U8(Out("res" + std::to_string(i)));
        runs.push_back(std::make_unique<HeldRun>(args));
    }
    for (auto& run : runs) run->Release();
    for (auto& run : runs) {
        const HeldRun::Result& r = run->Wait();
        EXPECT_EQ(r.code, 0) << r.out;
    }
    for (int i = 1; i <= kRuns; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tiles%05d.tif", i);
        EXPECT_TRUE(fs::is_regular_file(In(name))) << name;
    }
}

// A raster whose name another program takes while it is written goes to the
// next name it is given, and says so; the other program's file stays.
TEST_F(SharedFolderOutputs, ARasterWhoseNameIsTakenMeanwhileGoesToTheNextName) {
    const fs::path folder = dir.path() / "grids";
    fs::create_directories(folder);
    const std::wstring first = vlm::FromUtf8(U8(folder / "grid00001"));
    const vlm::RasterSaveResult result = vlm::SaveRasterWhole(
        first, false,
        [&](const std::wstring& temp) {
            vlmtest::WriteFileBytes(vlm::ToPath(temp + L".tif"), "raster");
            vlmtest::WriteFileBytes(vlm::ToPath(temp + L".tif.aux.xml"), "side");
            vlmtest::WriteFileBytes(folder / "grid00001.tif", "another run's");
            return true;
        },
        [&]() { return vlm::FromUtf8(U8(folder / "grid00002")); });
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.written, vlm::FromUtf8(U8(folder / "grid00002.tif")));
    EXPECT_EQ(result.notes, (std::vector<std::wstring>{L"'" + first + L".tif' was taken by another program meanwhile; "
                                                        L"the raster is saved as '" + first.substr(0, first.size() - 1) +
                                                        L"2.tif'."}));
    EXPECT_EQ(vlmtest::ReadFileBytes(folder / "grid00001.tif"), "another run's");
    EXPECT_FALSE(fs::exists(folder / "grid00001.tif.aux.xml"));
    EXPECT_EQ(vlmtest::ReadFileBytes(folder / "grid00002.tif"), "raster");
    EXPECT_EQ(vlmtest::ReadFileBytes(folder / "grid00002.tif.aux.xml"), "side");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(U8(e.path().filename()));
    EXPECT_EQ(names.size(), 3u);
}

// A write past the file-size limit: the run ends with exit code 5 and a
// message naming the file (the id raster by its name with its extension),
// and the result files of an earlier run stay as they were.
TEST_F(SharedFolderOutputs, AWritePastTheFileSizeLimitFailsTheRunWithAMessage) {
    struct Case {
        const char* name;
        int32_t type;
        const char* failed;  // the failure line of the id raster
    };
    const Case cases[] = {
        {"tile ids", vlm::atXUNI, "Failed to save Tile ID file as: "},
        {"sample ids", vlm::atRWOV, "Failed to save Sample ID file as: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path model = Model(c.name, c.type, [](vlm::IModel_CAT&) {});
        for (const char* file : {"res.patch", "res.class", "res.land", "res.adj"})
            vlmtest::WriteFileBytes(Out(file), std::string("earlier ") + file);
        HeldRun run(Args(model), 512);
        const HeldRun::Result& r = run.Wait();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.code, 5) << r.out;
        EXPECT_TRUE(r.Has("File too large")) << r.out;
        const std::string raster = c.type == vlm::atXUNI ? "tiles00001.tif" : "points00001.tif";
        EXPECT_TRUE(r.Has(c.failed + U8(In(raster)) + "\n")) << r.out;
        EXPECT_TRUE(r.Has("'" + U8(Out("res.patch")) + "': File too large.")) << r.out;
        for (const char* file : {"res.patch", "res.class", "res.land", "res.adj"})
            EXPECT_EQ(vlmtest::ReadFileBytes(Out(file)), std::string("earlier ") + file);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(In(""))) names.push_back(U8(e.path().filename()));
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0)
            << "hidden files left in the input folder";
    }
}

// ---- another user of the shared folder -------------------------------------

struct Ran {
    int code = -1;
    std::string out;
    bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

Ran RunProgram(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& arg : args) command += vlmtest::Quote(arg) + " ";
    command += "2>&1 </dev/null";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
    const int status = ::pclose(pipe);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Why the tests cannot act as another user ("nobody"); empty when they can.
std::string ForeignUserMissing() {
    const Ran ran = RunProgram({FOREIGN_USER_PATH, "check"});
    return ran.code == 0 ? std::string() : "no other user to act as: " + ran.out;
}

void AsForeignUser(const std::vector<std::string>& args) {
    std::vector<std::string> all = {FOREIGN_USER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    const Ran ran = RunProgram(all);
    ASSERT_EQ(ran.code, 0) << ran.out;
}

// The other user racing a run: every private folder made in |folder| is
// renamed away at once and a folder of links to the victim file (or a link
// to the victim folder) takes its name, until Stop.
class Swapper {
public:
    Swapper(const fs::path& folder, const fs::path& victimFile, const fs::path& victimFolder) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(FOREIGN_USER_PATH, FOREIGN_USER_PATH, "swap", folder.c_str(), victimFile.c_str(),
                    victimFolder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_In = in[1];
        m_Out = ::fdopen(out[0], "r");
        char line[64] = {};
        m_Ready = m_Out != nullptr && std::fgets(line, sizeof line, m_Out) != nullptr &&
                  std::string(line) == "ready\n";
    }
    ~Swapper() { Stop(); }
    bool Ready() const { return m_Ready; }
    // Ends the race; answers the number of folders swapped.
    int Stop() {
        if (m_Pid <= 0) return m_Swapped;
        ::close(m_In);
        char line[64] = {};
        if (m_Out != nullptr && std::fgets(line, sizeof line, m_Out) != nullptr) m_Swapped = std::atoi(line);
        if (m_Out != nullptr) std::fclose(m_Out);
        ::waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
        return m_Swapped;
    }

private:
    pid_t m_Pid = -1;
    int m_In = -1;
    FILE* m_Out = nullptr;
    bool m_Ready = false;
    int m_Swapped = 0;
};

// The names in a folder with their bytes (a folder's by its mode).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string leaf = U8(e.path().filename());
        if (fs::is_symlink(e.symlink_status()))
            files[leaf] = "link to " + U8(fs::read_symlink(e.path()));
        else if (fs::is_directory(e.symlink_status()))
            files[leaf] = "folder";
        else
            files[leaf] = vlmtest::ReadFileBytes(e.path());
    }
    return files;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Another user renames each private folder of a run away as soon as it is
// made, and puts a folder of links to the victim's file (or, for the moving
// window, a link to the victim's folder) under its name: the run writes
// nothing there, changes no mode there, and a save whose folder was swapped
// fails with a message naming the folder.
TEST_F(SharedFolderOutputs, AFolderSwappedByAnotherUserWhileARunWritesLeavesTheirFilesAlone) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path victims = dir.path() / "victims";
    fs::permissions(victims, fs::perms::owner_all);
    fs::permissions(In(""), fs::perms::all);
    const fs::path examples = dir.path() / "examples";
    fs::create_directories(examples);
    fs::permissions(examples, fs::perms::all);
    struct Case {
        const char* name;
        int32_t type;  // -1: make_example's batch and model saves
    };
    const Case cases[] = {
        {"patch ids", vlm::atNSTD}, {"tile ids", vlm::atXUNI},          {"sample ids", vlm::atRWOV},
        {"moving window", vlm::atXMWA}, {"batch and model saves", -1},
    };
    const int kRuns = 10;
    std::set<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(In(""))) inputs.insert(e.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path model =
            c.type < 0 ? fs::path()
                       : Model(c.name, c.type, [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); });
        const fs::path raced = c.type < 0 ? examples : In("");
        if (c.type < 0) {
            // The example's own files are written anew by each run.
            const Ran first = RunProgram({MAKE_EXAMPLE_PATH, U8(examples)});
            ASSERT_EQ(first.code, 0) << first.out;
            for (const auto& e : fs::directory_iterator(examples)) inputs.insert(e.path());
        }
        int swapped = 0, told = 0;
        for (int i = 0; i < kRuns; ++i) {
            Swapper swapper(raced, Victim(), victims);
            ASSERT_TRUE(swapper.Ready());
            std::string out;
            int code = 0;
            if (c.type < 0) {
                const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(examples), "--force"});
                out = ran.out;
                code = ran.code;
            } else {
                HeldRun run(Args(model));
                const HeldRun::Result& r = run.Wait();
                out = r.out;
                code = r.code;
            }
            const int n = swapper.Stop();
            swapped += n;
            const bool moved = out.find("was moved away or replaced by somebody else meanwhile") != std::string::npos;
            told += moved ? 1 : 0;
            ExpectVictimsUntouched();
            EXPECT_EQ(ModeOf(victims), 0700u);
            // A save either went through or failed saying why.
            if (code != 0) {
                EXPECT_TRUE(moved) << out;
            }
            // What the run wrote, and the other user's folders, go before the next run.
            for (const fs::path& folder : {In(""), Out(""), examples})
                for (const auto& e : fs::directory_iterator(folder))
                    if (!inputs.count(e.path())) fs::remove_all(e.path());
        }
        // The race was run, and a save whose folder was swapped said so.
        EXPECT_GT(swapped, 0);
        EXPECT_GT(told, 0);
    }
}

// make_example run by one user in a shared folder (0777 or sticky 1777)
// where another user planted links at "example.vbl" and "example.vmd",
// leading to that user's victim's files or to names in the victim's folder:
// it refuses, naming the link and its owner, and nothing there changes.
TEST_F(SharedFolderOutputs, MakeExampleFollowsNoLinkAnotherUserPlantedAtItsNames) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path victims = dir.path() / "victims";
    fs::permissions(victims, fs::perms::owner_all);
    vlmtest::WriteFileBytes(victims / "notes.txt", "the victim's notes\n");
    ASSERT_TRUE(vlmexample::SaveModel(vlmexample::BuildExampleModel(files), victims / "other.vmd"));
    for (const char* leaf : {"notes.txt", "other.vmd"})
        fs::permissions(victims / leaf, fs::perms::owner_read | fs::perms::owner_write);
    const auto before = Snapshot(victims);
    struct Case {
        const char* name;
        fs::perms mode;        // of the shared folder
        const char* batchTo;   // in the victim's folder; nullptr: no link there
        const char* modelTo;
        bool prepared;         // the folder holds an example of its own user first
        bool force;
    };
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    const Case cases[] = {
        {"links to files", fs::perms::all, "notes.txt", "other.vmd", false, false},
        {"links to files, sticky folder", sticky, "notes.txt", "other.vmd", false, false},
        {"a model link, rewritten", fs::perms::all, nullptr, "other.vmd", true, true},
        {"a model link, rewritten, sticky folder", sticky, nullptr, "other.vmd", true, true},
        {"dangling links", fs::perms::all, "new.vbl", "new.vmd", false, false},
        {"dangling links, sticky folder", sticky, "new.vbl", "new.vmd", false, false},
        {"a dangling model link", fs::perms::all, nullptr, "new.vmd", true, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shared = dir.path() / ("shared" + std::to_string(number++));
        fs::create_directories(shared);
        if (c.prepared) {
            const Ran first = RunProgram({MAKE_EXAMPLE_PATH, U8(shared)});
            ASSERT_EQ(first.code, 0) << first.out;
            fs::remove(shared / "example.vmd");
        }
        fs::permissions(shared, c.mode);
        if (c.batchTo) AsForeignUser({"link", U8(victims / c.batchTo), U8(shared / "example.vbl")});
        if (c.modelTo) AsForeignUser({"link", U8(victims / c.modelTo), U8(shared / "example.vmd")});
        std::vector<std::string> args = {MAKE_EXAMPLE_PATH, U8(shared)};
        if (c.force) args.push_back("--force");
        const Ran ran = RunProgram(args);
        EXPECT_EQ(ran.code, 1) << ran.out;
        const std::string link = U8(shared / (c.batchTo ? "example.vbl" : "example.vmd"));
        EXPECT_TRUE(ran.Has("'" + link + "' is a link that belongs to another user (nobody)")) << ran.out;
        EXPECT_EQ(Snapshot(victims), before);
        EXPECT_EQ(ModeOf(victims), 0700u);
        if (c.batchTo) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "example.vbl")));
        }
        if (c.modelTo) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "example.vmd")));
        }
    }
}

// A link of the user's own in a sticky shared folder is followed as before:
// the model and the batch are saved where it leads, and the link stays a
// link. A link of another user's in a folder of theirs is not.
TEST_F(SharedFolderOutputs, AUsersOwnLinkToAModelKeptElsewhereStillSavesThrough) {
    const fs::path elsewhere = dir.path() / "elsewhere";
    const fs::path shared = dir.path() / "shared";
    fs::create_directories(elsewhere);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
    ASSERT_TRUE(model);
    ASSERT_TRUE(vlmexample::SaveModel(model, elsewhere / "kept.vmd"));
    const std::string first = vlmtest::ReadFileBytes(elsewhere / "kept.vmd");
    fs::create_symlink(elsewhere / "kept.vmd", shared / "m.vmd");
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 123);
    EXPECT_TRUE(vlmexample::SaveModel(model, shared / "m.vmd"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "m.vmd")));
    EXPECT_TRUE(vlmtest::ReadFileBytes(elsewhere / "kept.vmd") != first);

    vlmexample::ExampleFiles linked = files;
    linked.batch = shared / "b.vbl";
    vlmtest::WriteFileBytes(elsewhere / "kept.vbl", "");
    fs::create_symlink(elsewhere / "kept.vbl", linked.batch);
    EXPECT_TRUE(vlmexample::WriteExampleBatch(linked));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(linked.batch)));
    EXPECT_NE(vlmtest::ReadFileBytes(elsewhere / "kept.vbl").find("land.tif"), std::string::npos);

    // Through make_example: its own link to a model not made yet.
    const fs::path own = dir.path() / "own";
    fs::create_directories(own);
    fs::create_symlink(elsewhere / "example.vmd", own / "example.vmd");
    const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(own)});
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(own / "example.vmd")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere / "example.vmd")));

    // A link the owner of its folder put there, where the user's own file
    // is not the owner's to name, is refused.
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path theirs = shared / "theirs";
    AsForeignUser({"mkdir", U8(theirs)});
    AsForeignUser({"link", U8(elsewhere / "kept.vmd"), U8(theirs / "m.vmd")});
    model->set_NumericInt(vlm::TILE_SIZE_XUNI, 321);
    const std::string second = vlmtest::ReadFileBytes(elsewhere / "kept.vmd");
    EXPECT_FALSE(vlmexample::SaveModel(model, theirs / "m.vmd"));
    EXPECT_EQ(vlmtest::ReadFileBytes(elsewhere / "kept.vmd"), second);
}

// A tile or sample id raster in a folder the user may not write: the run
// fails, and its failure line names the raster with the extension the
// driver gives it.
TEST_F(SharedFolderOutputs, AnIdRasterInAFolderTheUserMayNotWriteIsNamedWithItsExtension) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    // The other user runs the program: the inputs are readable, the results'
    // folder writable, the inputs' folder not.
    fs::permissions(Out(""), fs::perms::all);
    struct Case {
        const char* name;
        int32_t type;
        const char* failed;
        const char* raster;
    };
    const Case cases[] = {
        {"tile ids", vlm::atXUNI, "Failed to save Tile ID file as: ", "tiles00001.tif"},
        {"sample ids", vlm::atRWOV, "Failed to save Sample ID file as: ", "points00001.tif"},
    };
    for (const Case& c : cases) {
        const fs::path model = Model(c.name, c.type, [](vlm::IModel_CAT&) {});
        // The layers from the batch file, and the model's own layers.
        for (const bool batch : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (batch ? ", batch" : ", model"));
            std::vector<std::string> args = {FOREIGN_USER_PATH, "run", VLM_CMD_PATH};
            std::vector<std::string> given = Args(model);
            if (!batch) given.erase(given.begin() + 2, given.begin() + 4);
            for (const std::string& arg : given) args.push_back(arg);
            const Ran ran = RunProgram(args);
            // Refused by the check, by the save's own test, before anything is analysed.
            EXPECT_EQ(ran.code, 5) << ran.out;
            EXPECT_TRUE(ran.Has("Cannot save '" + U8(In(c.raster)) + "': Permission denied.\n")) << ran.out;
            EXPECT_FALSE(ran.Has(c.failed)) << ran.out;
            EXPECT_FALSE(ran.Has("Analyzing file:")) << ran.out;
        }
    }
}

// Moving-window rasters written past the file-size limit: the run fails, and
// the failure lines name the rasters, with their extension, in the folder
// they were meant for (the driver's own lines need not name them).
TEST_F(SharedFolderOutputs, MovingWindowRastersPastTheFileSizeLimitAreNamedWithTheirExtension) {
    const fs::path model = Model("mw", vlm::atXMWA, [](vlm::IModel_CAT&) {});
    HeldRun run(Args(model), 512);
    const HeldRun::Result& r = run.Wait();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 5) << r.out;
    const std::string failed = "Failed to save MWA output file as: " + U8(In("land.tif_mw1")) + "/";
    const size_t at = r.out.find(failed);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.size() - 4), ".tif") << line;
    EXPECT_FALSE(fs::exists(In("land.tif_mw1")));
}


// Another user's link standing for a folder on the path (in a shared folder,
// 0777 or sticky 1777) to the user's own mode-700 folder: make_example, with
// and without --force, and a run's result files there are refused, naming
// the link and its owner, and nothing in the user's folder changes.
TEST_F(SharedFolderOutputs, AnotherUsersFolderLinkOnThePathRefusesEveryWrite) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path mine = dir.path() / "mine";
    ASSERT_EQ(RunProgram({MAKE_EXAMPLE_PATH, U8(mine)}).code, 0);
    fs::permissions(mine, fs::perms::owner_all);
    const auto before = Snapshot(mine);
    const fs::path model = Model("run", vlm::atNSTD, [](vlm::IModel_CAT&) {});
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    int number = 0;
    for (const fs::perms mode : {fs::perms::all, sticky}) {
        const fs::path shared = dir.path() / ("shared" + std::to_string(number++));
        fs::create_directories(shared);
        fs::permissions(shared, mode);
        AsForeignUser({"link", U8(mine), U8(shared / "ex")});
        const std::string refusal = "'" + U8(shared / "ex") + "' is a link that belongs to another user (nobody)";
        for (const bool force : {false, true}) {
            SCOPED_TRACE(U8(shared) + (force ? " --force" : ""));
            std::vector<std::string> args = {MAKE_EXAMPLE_PATH, U8(shared / "ex")};
            if (force) args.push_back("--force");
            const Ran ran = RunProgram(args);
            EXPECT_EQ(ran.code, 1) << ran.out;
            EXPECT_TRUE(ran.Has(refusal)) << ran.out;
            EXPECT_EQ(Snapshot(mine), before);
        }
        std::vector<std::string> run = Args(model);
        run.back() = U8(shared / "ex" / "r");
        const Ran ran = RunProgram([&] {
            std::vector<std::string> all = {VLM_CMD_PATH};
            all.insert(all.end(), run.begin(), run.end());
            return all;
        }());
        EXPECT_NE(ran.code, 0) << ran.out;
        EXPECT_TRUE(ran.Has(refusal)) << ran.out;
        EXPECT_EQ(Snapshot(mine), before);
    }
}

// The folders make_example makes on its way are made one at a time in the
// folder walked to: another user's link on the way (in a shared folder, 0777
// or sticky 1777) to the user's mode-700 folder is refused, naming the link
// and its owner, and no folder is made in the user's folder through it; the
// user's own link on the way is followed in the sticky folder and the folders
// are made behind it, and refused in the 0777 one.
TEST_F(SharedFolderOutputs, MakeExampleMakesNoFolderThroughAnotherUsersLink) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path mine = dir.path() / "mine";
    fs::create_directories(mine);
    vlmtest::WriteFileBytes(mine / "notes.txt", "mine");
    fs::permissions(mine, fs::perms::owner_all);
    const auto before = Snapshot(mine);
    int number = 0;
    for (const fs::perms mode : {fs::perms::all, fs::perms::all | fs::perms::sticky_bit}) {
        const fs::path shared = dir.path() / ("made" + std::to_string(number++));
        fs::create_directories(shared);
        fs::permissions(shared, mode);
        AsForeignUser({"link", U8(mine), U8(shared / "ex")});
        for (const char* below : {"new", "new/deeper"}) {
            SCOPED_TRACE(U8(shared) + " " + below);
            const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(shared / "ex" / below)});
            EXPECT_EQ(ran.code, 1) << ran.out;
            EXPECT_TRUE(ran.Has("'" + U8(shared / "ex") + "' is a link that belongs to another user (nobody)"))
                << ran.out;
            EXPECT_EQ(Snapshot(mine), before);
        }
        // The user's own link: followed in the sticky folder, where nobody
        // else can have moved it in, and the folders made behind it.
        fs::create_directory_symlink(mine, shared / "own");
        const bool sticky = (mode & fs::perms::sticky_bit) != fs::perms::none;
        const Ran own = RunProgram({MAKE_EXAMPLE_PATH, U8(shared / "own" / "new" / "deeper")});
        EXPECT_EQ(own.code, sticky ? 0 : 1) << own.out;
        EXPECT_EQ(fs::is_regular_file(mine / "new" / "deeper" / "example.vmd"), sticky);
        EXPECT_EQ(fs::is_directory(mine / "new" / "deeper" / "out"), sticky);
        if (!sticky) {
            EXPECT_TRUE(own.Has("a folder others can write to (mode 0777, not sticky)")) << own.out;
            EXPECT_EQ(Snapshot(mine), before);
        }
        fs::remove_all(mine / "new");
    }
}

// The user's own relative links holding ".." behind a folder link lead where
// the kernel leads them ("ex/lnk/../keep" is "real/keep"), never to the
// lexical "ex/keep", whose files stay as they were.
TEST_F(SharedFolderOutputs, ARelativeLinkWithDotDotBehindAFolderLinkLeadsWhereTheKernelLeadsIt) {
    const fs::path ex = dir.path() / "rel" / "ex";
    const fs::path real = dir.path() / "rel" / "real";
    fs::create_directories(ex / "keep");
    fs::create_directories(real / "deep");
    fs::create_directories(real / "keep");
    fs::create_symlink("../real/deep", ex / "lnk");
    const char* const leaves[] = {"example.tif", "example.vds", "example_contrast.vtb", "example.vbl"};
    for (const char* leaf : leaves) {
        vlmtest::WriteFileBytes(ex / "keep" / leaf, "unrelated");
        fs::create_symlink(std::string("lnk/../keep/") + leaf, ex / leaf);
    }
    const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(ex), "--force"});
    EXPECT_EQ(ran.code, 0) << ran.out;
    for (const char* leaf : leaves) {
        SCOPED_TRACE(leaf);
        EXPECT_EQ(vlmtest::ReadFileBytes(ex / "keep" / leaf), "unrelated");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ex / leaf)));
        EXPECT_GT(fs::file_size(real / "keep" / leaf), 9u);
    }
}

// Another user's links at the raster's and the tables' names, dangling or to
// the user's own files, with and without --force: nothing is written through
// them, nothing is created in the user's folder, and a write that needs the
// name is refused, naming the link and its owner.
TEST_F(SharedFolderOutputs, MakeExampleWritesNoRasterOrTableThroughAnotherUsersLink) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path victims = dir.path() / "mine";
    fs::create_directories(victims);
    for (const char* leaf : {"a.tif", "a.vds", "a.vtb"}) {
        vlmtest::WriteFileBytes(victims / leaf, "the user's own file");
        fs::permissions(victims / leaf, fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::permissions(victims, fs::perms::owner_all);
    const auto before = Snapshot(victims);
    struct Case {
        const char* leaf;
        const char* to;  // in the user's folder
        bool force;
        bool refused;  // false: the link to an existing file counts as the file there, left alone
    } const cases[] = {
        {"example.tif", "a.tif", true, true},       {"example.tif", "new.tif", false, true},
        {"example.tif", "new.tif", true, true},     {"example.tif", "a.tif", false, false},
        {"example.vds", "a.vds", true, true},       {"example.vds", "new.vds", false, true},
        {"example_contrast.vtb", "a.vtb", true, true}, {"example_contrast.vtb", "new.vtb", false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + " -> " + c.to + (c.force ? " --force" : ""));
        const fs::path shared = dir.path() / ("planted" + std::to_string(number++));
        ASSERT_EQ(RunProgram({MAKE_EXAMPLE_PATH, U8(shared)}).code, 0);
        fs::remove(shared / c.leaf);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        AsForeignUser({"link", U8(victims / c.to), U8(shared / c.leaf)});
        std::vector<std::string> args = {MAKE_EXAMPLE_PATH, U8(shared)};
        if (c.force) args.push_back("--force");
        const Ran ran = RunProgram(args);
        if (c.refused) {
            EXPECT_EQ(ran.code, 1) << ran.out;
            EXPECT_TRUE(ran.Has("'" + U8(shared / c.leaf) + "' is a link that belongs to another user (nobody)"))
                << ran.out;
        }
        EXPECT_EQ(Snapshot(victims), before);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / c.leaf)));
    }
}

// Another user's file at the batch's name (mode 0666, or 6777) refuses the
// save and keeps its bytes, owner and mode; the user's own dangling link at
// the name leads the save to its target and stays a link.
TEST_F(SharedFolderOutputs, TheBatchSaveRefusesAnotherUsersFileAndFollowsTheUsersOwnDanglingLink) {
    const std::string missing = ForeignUserMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    int number = 0;
    for (const char* mode : {"666", "6777"}) {
        SCOPED_TRACE(mode);
        const fs::path shared = dir.path() / ("batch" + std::to_string(number++));
        ASSERT_EQ(RunProgram({MAKE_EXAMPLE_PATH, U8(shared)}).code, 0);
        fs::remove(shared / "example.vbl");
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        AsForeignUser({"file", U8(shared / "example.vbl"), mode});
        const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(shared), "--force"});
        EXPECT_EQ(ran.code, 1) << ran.out;
        EXPECT_TRUE(ran.Has("belongs to another user (nobody)")) << ran.out;
        EXPECT_EQ(vlmtest::ReadFileBytes(shared / "example.vbl"), "another user's file");
        EXPECT_EQ(ModeOf(shared / "example.vbl"), static_cast<mode_t>(std::stoul(mode, nullptr, 8)));
        EXPECT_TRUE(Snapshot(shared).count("example.vmd"));
    }

    const fs::path own = dir.path() / "own";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_EQ(RunProgram({MAKE_EXAMPLE_PATH, U8(own)}).code, 0);
    fs::remove(own / "example.vbl");
    fs::create_symlink("../elsewhere/new.vbl", own / "example.vbl");
    const Ran ran = RunProgram({MAKE_EXAMPLE_PATH, U8(own), "--force"});
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(own / "example.vbl")));
    EXPECT_NE(vlmtest::ReadFileBytes(elsewhere / "new.vbl").find(U8(own / "example.tif")), std::string::npos);
}

// A file system that shows every folder as 0755 whatever was asked (as disks
// without Unix modes and network shares do): the example is written, a run
// saves its results and its patch ids, and no private folder stays behind.
TEST_F(SharedFolderOutputs, SavesAndRunsWorkWhereEveryFolderShowsAs0755) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    if (RunProgram({"sh", "-c", "command -v bindfs"}).code != 0) GTEST_SKIP() << "bindfs is not installed";
    const fs::path source = dir.path() / "disk";
    const fs::path mount = dir.path() / "mnt";
    fs::create_directories(source);
    fs::create_directories(mount);
    const Ran mounted = RunProgram({"bindfs", "-p", "0755", "--chmod-ignore", U8(source), U8(mount)});
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        fs::path at;
        ~Unmount() { RunProgram({"umount", U8(at)}); }
    } unmount{mount};
    const fs::path ex = mount / "ex";
    const Ran made = RunProgram({MAKE_EXAMPLE_PATH, U8(ex)});
    EXPECT_EQ(made.code, 0) << made.out;
    const Ran again = RunProgram({MAKE_EXAMPLE_PATH, U8(ex), "--force"});
    EXPECT_EQ(again.code, 0) << again.out;
    std::shared_ptr<vlm::IModel_CAT> model;
    {
        vlmexample::ExampleFiles there = vlmexample::ExamplePaths(ex, vlmexample::ExampleSpec());
        there.output_base = ex / "out" / "res";
        model = vlmexample::BuildExampleModel(there);
        ASSERT_TRUE(model);
        model->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
        ASSERT_TRUE(vlmexample::SaveModel(model, ex / "ids.vmd"));
    }
    const Ran ran = RunProgram({VLM_CMD_PATH, "-m", U8(ex / "ids.vmd"), "-o", U8(ex / "out" / "res")});
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(fs::is_regular_file(ex / "out" / "res.land")) << ran.out;
    EXPECT_TRUE(fs::is_regular_file(ex / "example_id8.tif")) << ran.out;
    for (const fs::path& folder : {ex, ex / "out"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(U8(e.path().filename()).rfind(".~", 0), 0u) << e.path();
}

}  // namespace
