// Hostile and malformed inputs given to the console program: each row makes
// its input, runs the built vlm_cmd and checks the exit code, the message,
// that no input file changed and that the program ended within a bound.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

// Far above a normal run of the small example (well under a second), far
// below the endless reads these inputs used to cause.
constexpr double kSecondsBound = 20.0;

// Gives the path as a UTF-8 string. Every path handed to the program or compared with its messages
// goes through this, except the row that passes a name that is not UTF-8 as its native bytes.
std::string U8(const fs::path& p) { return p.u8string(); }

using RunOutput = vlmtest::ProgramRun;

// Runs the built program at VLM_CMD_PATH with the arguments in the folder. The rows read the
// result's code, out, seconds, Has and Count.
RunOutput RunConsole(const std::vector<std::string>& args, const fs::path& folder) {
    return vlmtest::RunProgram(VLM_CMD_PATH, args, folder);
}

// Content of every regular file under the folders, results excepted.
std::map<std::string, std::string> Snapshot(const std::vector<fs::path>& folders) {
    // Keys are UTF-8 paths and values are whole file contents. Two snapshots compare equal only
    // when no file outside a res folder was added, removed or changed in between.
    std::map<std::string, std::string> files;
    for (const auto& folder : folders)
        for (auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string p = U8(e.path());
            // Non-regular entries are skipped, which includes the named pipe the first test makes
            // in the temporary folder: reading it would block with no writer. Any path holding
            // /res/ is skipped because results change on every run; the suite example's own
            // outputs under res/small fall under this too.
            if (!e.is_regular_file() || p.find("/res/") != std::string::npos) continue;
            files[p] = vlmtest::ReadFileBytes(e.path());
        }
    return files;
}

// Runs every statement of the text on the model file.
void ExecuteSql(const fs::path& model, const std::string& sql) {
    // The model path goes through vlm::FromPath before it is opened, so the SQL runs on the very
    // file the program will read.
    sqlite3x::sqlite3_connection c(vlm::FromPath(model).c_str());
    char* error = nullptr;
    // sqlite3_exec runs the semicolon-separated statements in order and stops at the first that
    // fails. The message it allocates is printed and then freed; sqlite3_free accepts a null
    // pointer.
    EXPECT_EQ(sqlite3_exec(c.db(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

// A Float32 GeoTIFF of 6 x 5 cells of classes 1 to 3 with one +inf and one -inf cell.
void WriteFloatRaster(const fs::path& path) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    // Width 5 and height 6: five columns and six rows, so the 30 cells lie row by row, with cell i
    // at row i / 5 and column i % 5.
    GDALDatasetH ds = GDALCreate(driver, U8(path).c_str(), 5, 6, 1, GDT_Float32, nullptr);
    // Origin x 0 and y 180 with 30-unit cells; the negative height makes row 0 the top, so the map
    // spans x 0 to 150 and y 180 down to 0.
    double gt[6] = {0.0, 30.0, 0.0, 180.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    // No cell holds 9999, so the two infinite cells are the only ones the program can turn into
    // no-data; the row expects exactly 2.
    GDALSetRasterNoDataValue(band, 9999.0);
    GDALSetRasterUnitType(band, "m");
    std::vector<float> cells(30);
    // (i / 7) % 3 gives runs of seven: cells 0 to 6 are class 1, 7 to 13 class 2, 14 to 20 class
    // 3, 21 to 27 class 1 and 28 to 29 class 2. Cells 4 and 17 are then overwritten with +inf and
    // -inf.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(1 + (i / 7) % 3);
    cells[4] = std::numeric_limits<float>::infinity();
    cells[17] = -std::numeric_limits<float>::infinity();
    // One call writes the whole 5 by 6 window from the packed buffer; spacings of 0 mean
    // consecutive floats and rows.
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Float32, 0, 0), CE_None);
    GDALClose(ds);
}

// A GeoTIFF of 6 x 5 cells of one band type: the cells as given (as doubles,
// converted by GDAL), the no-data value declared when given.
void WriteTypedRaster(const fs::path& path, GDALDataType type, const std::vector<double>& cells,
                      std::optional<double> nodata, double cell_size = 30.0, const char* projection = nullptr) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    // The same 5-column, 6-row layout as the float raster, in the band type the caller gives.
    GDALDatasetH ds = GDALCreate(driver, U8(path).c_str(), 5, 6, 1, type, nullptr);
    // ASSERT_NE leaves this void function at once, so nothing below runs on a failed create.
    ASSERT_NE(ds, nullptr);
    // The cell size also sets the georeferenced extent. The degree row passes 0.01 and the
    // vast-cell row passes 1e300.
    double gt[6] = {0.0, cell_size, 0.0, 180.0, 0.0, -cell_size};
    GDALSetGeoTransform(ds, gt);
    // The projection text is any form OSRSetFromUserInput takes, such as "EPSG:4326". The handle
    // is released once the dataset has been given it.
    if (projection) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(srs, projection), OGRERR_NONE);
        GDALSetSpatialRef(ds, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    // With std::nullopt the band declares no no-data value. The UInt32 and zero-cell rows depend
    // on this.
    if (nodata) GDALSetRasterNoDataValue(band, *nodata);
    GDALSetRasterUnitType(band, "m");
    // The buffer is written as Float64, so GDAL converts each double to the band type. For
    // example, 3000000000.0 fits a UInt32 band exactly, and 2.25 stays 2.25 in a Float32 band.
    std::vector<double> values = cells;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, values.data(), 5, 6, GDT_Float64, 0, 0), CE_None);
    GDALClose(ds);
}

// Classes 1 to 3 in runs, with cells |odd| (-1 for none) set to |value|.
std::vector<double> ClassCells(const std::vector<int>& odd, double value) {
    // Gives the same runs of classes 1 to 3 as the float raster. Then each listed index is
    // overwritten; for example, {2, 9, 20} replaces one cell of class 1, one of class 2 and one of
    // class 3. An empty list leaves the plain runs.
    std::vector<double> cells(30);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + (i / 7) % 3;
    for (int i : odd) cells[static_cast<size_t>(i)] = value;
    return cells;
}

// Builds a GeoTIFF batch line that keeps background 999 and the 1 in field 6 and writes x in the
// other numeric fields, including cell size (field 2) and no-data (field 7).
std::string GeoTiffLine(const fs::path& raster) { return U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n"; }

// Runs vlm_cmd in a child process. With |file_limit| every write past that
// many bytes into a file fails, as on a full disk (the size signal ignored).
// With |kill_when| the child is killed (-9) as soon as it answers true, polled
// every 200 microseconds; answers whether it did kill.
struct ChildRun {
    // Stays -1 unless the child exited normally, so a child killed by kill_when or by the time
    // bound reports -1.
    int code = -1;
    // Set only when kill_when answered true and the kill was sent.
    bool killed = false;
    // Holds standard output and standard error together, in the order the pipe delivered them.
    std::string out;
};

// The folder is not used. The child writes through a pipe read by a thread, so a full pipe never
// stalls it, while this thread polls for its end, for kill_when and for the time bound.
ChildRun RunChild(const std::vector<std::string>& args, const fs::path& /*folder*/,
                  rlim_t file_limit = RLIM_INFINITY, const std::function<bool()>& kill_when = nullptr) {
    // The char pointers point into argv_text's strings, which outlive the execv call; the null
    // entry ends the list as execv requires.
    std::vector<std::string> argv_text = {VLM_CMD_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun r;
    // The output goes through a pipe: the file-size limit must not cut it.
    int pipe_fds[2];
    // On failure the default result comes back, code -1, with the test marked failed.
    if (::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return r;
    }
    // Both sides start with the descriptors of both pipe ends; each side closes the ends it does
    // not use.
    const pid_t child = fork();
    // In the child, both standard output and standard error go to the write end, then both
    // original pipe descriptors are closed so descriptors 1 and 2 hold the only write ends it
    // keeps. With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
    // the process.
    if (child == 0) {
        ::dup2(pipe_fds[1], 1);
        ::dup2(pipe_fds[1], 2);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both the given size. Setting the limit after fork touches
        // only the child and what it executes.
        rlimit limit{file_limit, file_limit};
        if (file_limit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execv(argv[0], argv.data());
        // This runs only if execv returned, that is, if it failed. The test sees code 127. _exit
        // leaves at once, without the exit handlers of the copied test process.
        _exit(127);
    }
    ::close(pipe_fds[1]);
    // The parent's write end was closed just before, so read sees end of file once the child and
    // anything it started close theirs. Only this thread writes r.out until the join.
    std::thread reader([&r, fd = pipe_fds[0]] {
        char buffer[4096];
        // Reads until end of file (0) or an error (-1).
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<size_t>(n));
        ::close(fd);
    });
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // With WNOHANG, waitpid answers 0 while the child runs and the child's id once it has been
        // reaped.
        if (::waitpid(child, &status, WNOHANG) == child) break;
        // kill_when is asked each round until it first answers true. After the kill the loop keeps
        // polling until the killed child is reaped.
        if (kill_when && !r.killed && kill_when()) {
            ::kill(child, SIGKILL);
            r.killed = true;
        }
        // Past the bound the child is killed and waited for without WNOHANG, so status then shows
        // a signal and the code becomes -1.
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kSecondsBound)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end within the bound";
            break;
        }
        ::usleep(200);
    }
    // Joined only after the child is gone, when the reader has seen or will soon see end of file.
    reader.join();
    // A normal exit gives its status byte; any signal, including the kill above, gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The hidden temporary files in the folder.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
    // Reads only the folder itself, not subfolders.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        const std::string name = U8(e.path().filename());
        // The size test keeps name[1] in range; only names beginning with ".~" count.
        if (name.size() > 1 && name[0] == '.' && name[1] == '~') names.push_back(name);
    }
    return names;
}

// A listener on a free port of 127.0.0.1 that counts the connections made to
// it and closes each at once; it stops by itself when it goes.
class LocalListener {
public:
    // Sets no port, so the kernel picks a free one on the loopback address, and getsockname reads
    // it back.
    LocalListener() {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // If any step fails, m_Port stays 0 and no thread starts. The tests check port() > 0
        // before using the listener.
        if (m_Socket < 0 || ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_Socket, 16) != 0 || ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        // Polling with a 50 ms timeout lets the thread see m_Stop within about 50 ms of
        // destruction, even when no connection comes.
        m_Thread = std::thread([this] {
            while (!m_Stop) {
                pollfd wait{m_Socket, POLLIN, 0};
                // A timeout (0) or an error (-1) just goes round again to check m_Stop.
                if (::poll(&wait, 1, 50) <= 0) continue;
                const int client = ::accept(m_Socket, nullptr, nullptr);
                if (client < 0) continue;
                // Counts each accepted connection before closing it; nothing is read or answered.
                ++m_Connections;
                ::close(client);
            }
        });
    }
    // The flag is set and the thread joined before the socket is closed, so the thread never polls
    // a closed descriptor.
    ~LocalListener() {
        m_Stop = true;
        if (m_Thread.joinable()) m_Thread.join();
        if (m_Socket >= 0) ::close(m_Socket);
    }
    // 0 means the listener could not be set up.
    int port() const { return m_Port; }
    // Read from the test thread while the listener thread counts; the counter is atomic for that
    // reason.
    int connections() const { return m_Connections; }

private:
    int m_Socket = -1;
    int m_Port = 0;
    // Written by the destructor and read by the listener thread, hence atomic.
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Connections{0};
    // Not joinable when set-up failed, which the destructor checks.
    std::thread m_Thread;
};

// A virtual-raster text of 5 x 6 cells whose band reads |source|.
std::string VrtText(const std::string& source) {
    // The source name is put into the XML as given, with no escaping. relativeToVRT 0 makes GDAL
    // treat it as a full path or address.
    return "<VRTDataset rasterXSize=\"5\" rasterYSize=\"6\">\n"
           "  <GeoTransform>0, 30, 0, 180, 0, -30</GeoTransform>\n"
           "  <VRTRasterBand dataType=\"Byte\" band=\"1\">\n"
           "    <SimpleSource><SourceFilename relativeToVRT=\"0\">" +
           source +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>\n"
           "  </VRTRasterBand>\n</VRTDataset>\n";
}

// A virtual-raster text whose band is the raw bytes of |file|.
std::string VrtRawText(const std::string& file) {
    // The raw band takes its 30 bytes from the named file: offset 0, 1 byte per cell, 5 bytes per
    // row. For example, cell (row 2, column 3) is byte 2 × 5 + 3 = 13.
    return "<VRTDataset rasterXSize=\"5\" rasterYSize=\"6\">\n"
           "  <VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
           "    <SourceFilename relativetoVRT=\"0\">" +
           file +
           "</SourceFilename>\n"
           "    <ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>5</LineOffset>\n"
           "  </VRTRasterBand>\n</VRTDataset>\n";
}

// Another program holding a model file in a write: a child process that takes
// SQLite's exclusive lock and keeps it until this object goes. (A lock held in
// this process would be dropped whenever the test reads the file.)
class LockHolder {
public:
    // Two pipes: the child reports on ready whether it took the lock, and it waits on release
    // until the parent closes its end.
    explicit LockHolder(const fs::path& model) {
        int ready[2];
        int release[2];
        // If a pipe cannot be made, no child starts and locked() answers false.
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        m_Child = fork();
        // BEGIN EXCLUSIVE takes SQLite's exclusive lock on the file at once. If the open or the
        // BEGIN fails, done 0 is sent instead.
        if (m_Child == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            char done = 1;
            if (sqlite3_open(U8(model).c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) != SQLITE_OK)
                done = 0;
            // Sends the one-byte outcome; if even this write fails, the child ends.
            if (write(ready[1], &done, 1) != 1) _exit(1);
            char c = 0;
            // The read blocks until the parent closes its end (read answers 0). The transaction is
            // never committed, and the lock goes when the process ends.
            while (read(release[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        // Each side closes the ends it does not use. Otherwise the child would keep a write end of
        // release open itself and never see end of file.
        close(ready[1]);
        close(release[0]);
        m_Release = release[1];
        char done = 0;
        // Blocks until the child has tried the lock. Only a byte of 1 counts as locked; end of
        // file or 0 does not.
        m_Locked = read(ready[0], &done, 1) == 1 && done == 1;
        close(ready[0]);
    }
    // The release end must be closed before waiting, or the child would never leave its read and
    // waitpid would not return.
    ~LockHolder() {
        if (m_Release >= 0) close(m_Release);
        if (m_Child > 0) waitpid(m_Child, nullptr, 0);
    }
    // True only after the child confirmed it holds the exclusive lock.
    bool locked() const { return m_Locked; }

private:
    // -1 until forked; only a positive id is waited for.
    pid_t m_Child = -1;
    // The write end of the release pipe; closing it lets the child end.
    int m_Release = -1;
    bool m_Locked = false;
};

// The suite builds one small example model and its files once, with results under res/small. Every
// test uses s_Files and s_Dir from it and makes its own variants in the per-test m_Dir.
class ConsoleHostileTest : public vlmtest::ExampleSuite<ConsoleHostileTest> {
public:
    static void SetUpTestSuite() {
        // The example's outputs go under a res folder, so Snapshot skips them.
        MakeSuiteExample(vlmtest::SmallExample("small", 40, 30, 6.0, 0.0), fs::path("res") / "small");
    }

    // A copy of the example model with a change through the core, then SQL on the file.
    fs::path Variant(const std::string& name, const std::function<void(vlm::IModel_CAT&)>& change,
                     const std::string& sql = std::string()) {
        // Each variant starts from a fresh model built from the suite files. It applies the change
        // through the core, saves it as name.vmd in the test folder, then runs raw SQL on the file
        // to store values the core would not write. The path is returned even if a step failed;
        // the EXPECTs mark the test.
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        if (change) change(*model);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        if (!sql.empty()) ExecuteSql(path, sql);
        return path;
    }

    // Writes the content under the test folder and returns the path; a name written again is
    // overwritten, as when two rows use huge.vbl.
    fs::path Batch(const std::string& name, const std::string& content) {
        const fs::path path = m_Dir.path() / name;
        vlmtest::WriteFileBytes(path, content);
        return path;
    }

    // A built-in ASCII batch line of 10 x 10 cells.
    static std::string AsciiLine(const std::string& path, const std::string& cell = "30") {
        // The fields are path, cell size, background 999, 10 rows, 10 columns, 1, no-data 9999 and
        // the ASCII type code.
        return path + ", " + cell + ", 999, 10, 10, 1, 9999, IDF_ASCII\n";
    }

    // The per-test folder: variants, batches, rasters, the named pipe and res all live here.
    vlmtest::TempDir m_Dir;
};

// What a row sets up: the arguments, and whatever must live while the program runs.
struct RunSetup {
    // hold can keep any object, such as a LockHolder, alive through a shared_ptr<void>. Its own
    // destructor still runs when the last copy is reset.
    RunSetup(std::vector<std::string> a, std::shared_ptr<void> h = nullptr) : args(std::move(a)), hold(std::move(h)) {}
    std::vector<std::string> args;
    std::shared_ptr<void> hold;
};

struct Row {
    // Shown through SCOPED_TRACE when a check of the row fails.
    const char* what;
    // Called with the fixture before the first snapshot, so the files it makes count as inputs
    // that must not change.
    std::function<RunSetup(ConsoleHostileTest&)> make;
    int code;                 // expected exit code
    const char* message;      // a line part the program must print
    const char* absent;       // a text it must not print (nullptr: none)
};

}  // namespace

TEST_F(ConsoleHostileTest, MalformedInputsEndCleanlyWithAMessage) {
    // The suite's unchanged model, used by rows that change only the batch or the arguments.
    const std::string model = U8(s_Files.model);
    // The result base lies under a res folder, which Snapshot skips.
    const std::string res = U8(m_Dir.path() / "res" / "out");
    const std::string fifo = U8(m_Dir.path() / "layer.fifo");
    // The pipe has no writer, so any program that opens it for reading would block; rows that name
    // it check the program refuses it first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(m_Dir.path() / "res");

    // Rows that still run end with 0: an unusable parameter keeps its default
    // and cells without a number read as no-data, each said in a warning;
    // byte-order marks and names that are not UTF-8 are simply read.
    const std::vector<Row> rows = {
        {"recursive view as the numerics table",
         [&](ConsoleHostileTest& t) {
             // The recursive query has no stop condition, so reading the view would never end. The
             // row expects a refusal with code 2 before any read.
             return RunSetup{{"-m", U8(t.Variant("view", nullptr,
                                              "DROP TABLE vlm_table_numerics; CREATE VIEW vlm_table_numerics AS WITH "
                                              "RECURSIVE r(rec_id, scenario_id, numeric_name, numeric_idx, value) AS "
                                              "(SELECT 1, 1, 'x', 30010, 8 UNION ALL SELECT rec_id + 1, 1, 'x', "
                                              "30010, 8 FROM r) SELECT * FROM r;")),
                           "-o", res}};
         },
         2, "vlm_table_numerics is a view, not a table; only tables are read.", nullptr},
        {"virtual table as the strings table",
         [&](ConsoleHostileTest& t) {
             // Replaces the strings table with an FTS4 virtual table of the same columns.
             return RunSetup{{"-m", U8(t.Variant("virtual", nullptr,
                                              "DROP TABLE vlm_table_strings; CREATE VIRTUAL TABLE vlm_table_strings "
                                              "USING fts4(string_idx, string_name, value, scenario_id);")),
                           "-o", res}};
         },
         2, "vlm_table_strings is a virtual table, not a table", nullptr},
        {"named pipe as a layer",
         [&](ConsoleHostileTest& t) {
             // The pipe is named in an ASCII batch line.
             return RunSetup{{"-m", model, "-b", U8(t.Batch("fifo.vbl", AsciiLine(fifo))), "-o", res}};
         },
         5, "was not read: it is a named pipe, not a regular file.", nullptr},
        {"named pipe as a GeoTIFF layer",
         [&](ConsoleHostileTest& t) {
             // The same pipe through a GeoTIFF line, the path that reads through GDAL; the
             // expected refusal is the same.
             const fs::path batch = t.Batch("fifo_gdal.vbl", fifo + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
             return RunSetup{{"-m", model, "-b", U8(batch), "-o", res}};
         },
         5, "was not read: it is a named pipe, not a regular file.", nullptr},
        {"/dev/zero as an ASCII layer",
         [&](ConsoleHostileTest& t) {
             // /dev/zero gives zero bytes without end, so a read that waited for the end of file
             // would never finish.
             return RunSetup{{"-m", model, "-b", U8(t.Batch("zero.vbl", AsciiLine("/dev/zero"))), "-o", res}};
         },
         5, "The file \"/dev/zero\" was not read: it is a device, not a regular file.", nullptr},
        {"/dev/zero as the class descriptor file",
         [&](ConsoleHostileTest& t) {
             // The device path is stored through the core as the class descriptor table path.
             return RunSetup{{"-m", U8(t.Variant("cpf", [](vlm::IModel_CAT& m) {
                               m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, L"/dev/zero");
                           })),
                           "-o", res}};
         },
         5, "The file \"/dev/zero\" was not read: it is a device, not a regular file.", nullptr},
        {"/dev/zero as the batch file",
         [&](ConsoleHostileTest&) { return RunSetup{{"-m", model, "-b", "/dev/zero", "-o", res}}; }, 3,
         "The file \"/dev/zero\" was not read: it is a device, not a regular file.", nullptr},
        {"ANALYSIS_TYPE of 1e30",
         [&](ConsoleHostileTest& t) {
             // 1e30 is far beyond 2147483647, the largest 32-bit integer. The absent "Results
             // saved" shows the run stops.
             return RunSetup{{"-m", U8(t.Variant("type_huge", nullptr,
                                              "UPDATE vlm_table_numerics SET value = 1e30 WHERE numeric_idx = 30015;")),
                           "-o", res}};
         },
         2, ": the numeric parameter ANALYSIS_TYPE holds 1e+30, which lies outside the 32-bit whole-number range.",
         "Results saved"},
        {"ANALYSIS_TYPE of inf",
         [&](ConsoleHostileTest& t) {
             // 9e999 overflows to infinity when SQLite reads it as a real number, so the stored
             // value is inf.
             return RunSetup{{"-m", U8(t.Variant("type_inf", nullptr,
                                              "UPDATE vlm_table_numerics SET value = 9e999 WHERE numeric_idx = 30015;")),
                           "-o", res}};
         },
         2, ": the numeric parameter ANALYSIS_TYPE holds inf, which is not a finite number.", "Results saved"},
        {"KERNEL_SHAPE_XMWA of 1.5 in a moving-window model",
         [&](ConsoleHostileTest& t) {
             // The analysis type is set to atXMWA through the core, so that a value of 1.5 in the
             // row the message names has a bearing on this run.
             return RunSetup{{"-m", U8(t.Variant("shape_half", [](vlm::IModel_CAT& m) { m.set_AnalysisType(vlm::atXMWA); },
                                              "UPDATE vlm_table_numerics SET value = 1.5 WHERE numeric_idx = 30016;")),
                           "-o", res}};
         },
         2, ": the numeric parameter KERNEL_SHAPE_XMWA holds 1.5, which is not a whole number.", "Starting run"},
        {"NEIGHBORHOOD_RULE of 4.5",
         [&](ConsoleHostileTest& t) {
             // Unlike the parameter rows before it, this refusal ends with code 5, not 2.
             return RunSetup{{"-m", U8(t.Variant("rule", nullptr,
                                              "UPDATE vlm_table_numerics SET value = 4.5 WHERE numeric_idx = 30010;")),
                           "-o", res}};
         },
         5, "The cell neighborhood rule must be 4 or 8 cells, not 4.5.", nullptr},
        {"cell size inf in a batch line",
         [&](ConsoleHostileTest& t) {
             // The literal text inf in the cell size field is refused with code 3, and the absent
             // "N/A" checks no such text is printed.
             return RunSetup{{"-m", model, "-b",
                           U8(t.Batch("inf.vbl", AsciiLine(U8(s_Files.raster), "inf"))), "-o", res}};
         },
         3, "Cannot read line 1 of the batch file: ", "N/A"},
        {"cell size inf in the model",
         [&](ConsoleHostileTest& t) {
             // As in the type row, 9e999 stores infinity, here as the cell size of every layer.
             return RunSetup{{"-m", U8(t.Variant("cell_inf", nullptr, "UPDATE vlm_landscape_layers SET cell_size = 9e999;")),
                           "-o", res}};
         },
         2, "has the cell size inf, which is not a positive number.", "N/A"},
        {"float raster with infinite cells",
         [&](ConsoleHostileTest& t) {
             // The absent "2147483647" checks that no infinite cell was turned into the largest
             // 32-bit value.
             const fs::path raster = t.m_Dir.path() / "float.tif";
             WriteFloatRaster(raster);
             return RunSetup{{"-m", model, "-b",
                           U8(t.Batch("float.vbl", U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n")), "-o", res}};
         },
         0, "2 cells of the dataset hold no number (NaN or infinity) and were read as no-data: ", "2147483647"},
        {"UInt32 raster with cells beyond the 32-bit range",
         [&](ConsoleHostileTest& t) {
             // Cells 2, 9 and 20 hold 3000000000, above 2147483647, and the band declares no
             // no-data, so the program must say so for exactly 3 cells.
             const fs::path raster = t.m_Dir.path() / "wide.tif";
             WriteTypedRaster(raster, GDT_UInt32, ClassCells({2, 9, 20}, 3000000000.0), std::nullopt);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("wide.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         0, "3 cells of the dataset hold a value no 32-bit integer can hold and were read as no-data: ",
         "2147483647"},
        {"Float64 raster with cells of 1e300",
         [&](ConsoleHostileTest& t) {
             // Cells 0 and 29 hold -1e300. The absent "-2147483648" checks they were not clamped
             // to the smallest 32-bit value.
             const fs::path raster = t.m_Dir.path() / "huge.tif";
             WriteTypedRaster(raster, GDT_Float64, ClassCells({0, 29}, -1e300), 9999.0);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("huge.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         0, "2 cells of the dataset hold a value no 32-bit integer can hold and were read as no-data: ",
         "-2147483648"},
        {"Float32 raster with cells that have a fraction",
         [&](ConsoleHostileTest& t) {
             // Cells 3 to 6 hold 2.25, which is rounded to class 2; the absent text checks the
             // range warning is not given for these cells.
             const fs::path raster = t.m_Dir.path() / "fraction.tif";
             WriteTypedRaster(raster, GDT_Float32, ClassCells({3, 4, 5, 6}, 2.25), 9999.0);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("fraction.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         0, "4 cells of the dataset hold a value with a fraction and were rounded to the nearest whole class: ",
         "no 32-bit integer"},
        {"GeoTIFF under the type code of ESRI header grids",
         [&](ConsoleHostileTest& t) {
             // An Int32 GeoTIFF named .bil under the ESRI header type code; the message must name
             // the file's real format.
             const fs::path raster = t.m_Dir.path() / "tiff.bil";
             WriteTypedRaster(raster, GDT_Int32, ClassCells({}, 0.0), 9999.0);
             return RunSetup{{"-m", model, "-b",
                              U8(t.Batch("tiff.vbl", U8(raster) + ", x, 999, x, x, 1, x, IDF_EHDR\n")), "-o", res}};
         },
         5, "is in the GeoTIFF format (GTiff): the data type \"ESRI header labelled grid (.bil)\" cannot read it.",
         nullptr},
        {"model file of another version",
         [&](ConsoleHostileTest& t) {
             // The SQL changes only the stored version text, so the refusal comes from the version
             // check alone.
             return RunSetup{{"-m", U8(t.Variant("v41", nullptr,
                                              "UPDATE vlm_master SET value = '4.1' WHERE property = 'model_version';")),
                              "-o", res}};
         },
         2, "its model version is \"4.1\"; versions 4.2 and 4.01 are read.", nullptr},
        {"model file of another type",
         [&](ConsoleHostileTest& t) {
             // The SQL changes only the stored type text, so the refusal comes from the model type
             // check alone.
             return RunSetup{{"-m", U8(t.Variant("cont", nullptr,
                                              "UPDATE vlm_master SET value = 'continuous' WHERE property = 'model_type';")),
                              "-o", res}};
         },
         2, "its model type is \"continuous\", not \"categorical\".", nullptr},
        {"result folder that cannot be written",
         [&](ConsoleHostileTest&) { return RunSetup{{"-m", model, "-o", "/proc/vlm_results"}}; }, 5,
         "'/proc' cannot be written: ", "Starting run"},
        {"ASCII grid with a byte-order mark",
         [&](ConsoleHostileTest& t) {
             // After the three BOM bytes come 100 values, ten per line, since a newline follows
             // every i with i % 10 == 9. The absent "Size mismatch" checks that the mark added no
             // extra value.
             std::string grid = "\xEF\xBB\xBF";
             for (int i = 0; i < 100; ++i) grid += std::to_string(1 + (i / 7) % 3) + (i % 10 == 9 ? "\n" : " ");
             vlmtest::WriteFileBytes(t.m_Dir.path() / "bom.asc", grid);
             return RunSetup{
                 {"-m", model, "-b", U8(t.Batch("bomgrid.vbl", AsciiLine(U8(t.m_Dir.path() / "bom.asc")))), "-o", res}};
         },
         0, "Results saved using base file name: ", "Size mismatch"},
        {"cell size 1e308 in a batch line",
         [&](ConsoleHostileTest& t) {
             // The cell area is 1e308 × 1e308, which overflows a double to infinity, so the line
             // is refused with code 3.
             return RunSetup{{"-m", model, "-b", U8(t.Batch("huge.vbl", AsciiLine(U8(s_Files.raster), "1e308"))),
                              "-o", res}};
         },
         3, "Cannot read line 1 of the batch file: field 2 (cell size) holds \"1e308\", which gives a cell area "
            "that is not a finite number: ",
         "Results saved"},
        {"background -2147483648 in a batch line",
         [&](ConsoleHostileTest& t) {
             // -2147483648 is the smallest 32-bit value; its absolute value 2147483648 is one more
             // than the largest.
             const std::string line = U8(s_Files.raster) + ", 30, -2147483648, 10, 10, 1, 9999, IDF_ASCII\n";
             return RunSetup{{"-m", model, "-b", U8(t.Batch("bg.vbl", line)), "-o", res}};
         },
         3, "Cannot read line 1 of the batch file: field 3 (background value) holds \"-2147483648\", which has no "
            "absolute value in the 32-bit integer range: ",
         "Results saved"},
        {"no-data 4294967295 in a batch line of a grid that declares none",
         [&](ConsoleHostileTest& t) {
             // 4294967295 is 2^32 − 1, beyond the 32-bit signed range. The row name gives this
             // grid no declared no-data for it to match.
             const std::string line = U8(s_Files.raster) + ", 30, 999, 10, 10, 1, 4294967295, IDF_ASCII\n";
             return RunSetup{{"-m", model, "-b", U8(t.Batch("nd.vbl", line)), "-o", res}};
         },
         3, "Cannot read line 1 of the batch file: field 7 (no-data value) holds \"4294967295\", which lies outside "
            "the 32-bit integer range and is not the no-data value the band declares: ",
         "Results saved"},
        {"no-data value 4294967295 in the model",
         [&](ConsoleHostileTest& t) {
             // The same wide no-data value stored in the model's layer rows is refused with code
             // 2.
             return RunSetup{{"-m", U8(t.Variant("nd_wide", nullptr,
                                              "UPDATE vlm_landscape_layers SET no_data_value = 4294967295;")),
                              "-o", res}};
         },
         2, "holds the no-data value 4294967295, which lies outside the 32-bit integer range.", "Results saved"},
        {"row count 4294967298 in the model",
         [&](ConsoleHostileTest& t) {
             // 4294967298 is 2^32 + 2; cut to 32 bits it would read as 2 rows, which is why the
             // range is checked.
             return RunSetup{{"-m", U8(t.Variant("rows_wide", nullptr,
                                              "UPDATE vlm_landscape_layers SET row_count = 4294967298;")),
                              "-o", res}};
         },
         2, "holds the row count 4294967298, which lies outside the 32-bit integer range.", "Results saved"},
        // No cell holds -9999: the advice says nothing of such cells.
        {"map in degrees",
         [&](ConsoleHostileTest& t) {
             // A geographic system with 0.01-degree cells. The expected text is a piece of the
             // reprojection advice, which names 9999, the layer's no-data value.
             const fs::path raster = t.m_Dir.path() / "degrees.tif";
             WriteTypedRaster(raster, GDT_Int32, ClassCells({}, 0.0), 9999.0, 0.01, "EPSG:4326");
             return RunSetup{{"-m", model, "-b", U8(t.Batch("degrees.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         5, "/degrees.tif' '<folder of yours>/degrees_metres.tif': -r near keeps the classes (no new classes appear), "
                "-novshift keeps every value as it is where the coordinate system has a vertical part, -srcnodata "
                "9999 marks the map's cells of 9999, the layer's own no-data value, as no-data; -dstnodata marks them "
                "and the cells the new grid adds outside the map with 9999, a value the copy's cells hold and that is "
                "not the layer's background: give 9999 as the layer's no-data value (field 7 of its batch line), the "
                "EPSG code must be that of a projection in metres made for the map's area (its UTM zone or national "
            "grid), and the cell size, in metres, about the size of the map's cells on the ground (a code or a size "
            "made for another area gives a distorted map or billions of cells): ",
         "Results saved"},
        {"map in metres",
         [&](ConsoleHostileTest& t) {
             // A projected system in metres, with 30 m cells.
             const fs::path raster = t.m_Dir.path() / "utm.tif";
             WriteTypedRaster(raster, GDT_Int32, ClassCells({}, 0.0), 9999.0, 30.0, "EPSG:32633");
             // As most GeoTIFFs hold it: no unit text on the band, only the coordinate system's unit.
             GDALDatasetH ds = GDALOpen(U8(raster).c_str(), GA_Update);
             EXPECT_NE(ds, nullptr);
             if (ds) {
                 GDALSetRasterUnitType(GDALGetRasterBand(ds, 1), "");
                 GDALClose(ds);
             }
             return RunSetup{{"-m", model, "-b", U8(t.Batch("utm.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         0, "Results saved using base file name: ", "Units not specified"},
        {"Int32 map with cells of 0 and no declared no-data",
         [&](ConsoleHostileTest& t) {
             // Cells 0 and 5 hold 0, a value the plain runs never hold, and no no-data is
             // declared, so exactly 2 cells read as no-data.
             const fs::path raster = t.m_Dir.path() / "zeros.tif";
             WriteTypedRaster(raster, GDT_Int32, ClassCells({0, 5}, 0.0), std::nullopt);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("zeros.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         0, "The file declares no no-data value; its 2 cells of value 0 are read as no-data: ", nullptr},
        {"cell size 1e200 in the model",
         [&](ConsoleHostileTest& t) {
             // The cell area is 1e200 squared, 1e400, which overflows to infinity.
             return RunSetup{{"-m", U8(t.Variant("cell_huge", nullptr,
                                              "UPDATE vlm_landscape_layers SET cell_size = 1e200;")),
                              "-o", res}};
         },
         2, "has the cell size 1e+200, whose cell area is not a finite number.", "Results saved"},
        {"GeoTIFF with cells of 1e300 metres",
         [&](ConsoleHostileTest& t) {
             // Here the overflowing size comes from the GeoTIFF's own geotransform, not from a
             // batch field, and the refusal ends with code 5.
             const fs::path raster = t.m_Dir.path() / "vast.tif";
             WriteTypedRaster(raster, GDT_Int32, ClassCells({}, 0.0), 9999.0, 1e300);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("vast.vbl", GeoTiffLine(raster))), "-o", res}};
         },
         5, "The cell size 1e+300 gives a cell or landscape area that is not a finite number: ", "Results saved"},
        {"batch file with a byte-order mark",
         [&](ConsoleHostileTest& t) {
             const std::string batch = vlmtest::ReadFileBytes(s_Files.batch);
             return RunSetup{{"-m", model, "-b", U8(t.Batch("bom.vbl", "\xEF\xBB\xBF" + batch)), "-o", res}};
         },
         0, "Results saved using base file name: ", "Cannot read line"},
        {"class descriptor and table files with a byte-order mark",
         [&](ConsoleHostileTest& t) {
             // The descriptor and edge-contrast tables get BOM-prefixed copies, set through the
             // core. The lambda holds these paths by reference, and Variant calls it before
             // returning.
             const fs::path vds = t.m_Dir.path() / "bom.vds";
             const fs::path vtb = t.m_Dir.path() / "bom.vtb";
             vlmtest::WriteFileBytes(vds, "\xEF\xBB\xBF" + vlmtest::ReadFileBytes(s_Files.descriptors));
             vlmtest::WriteFileBytes(vtb, "\xEF\xBB\xBF" + vlmtest::ReadFileBytes(s_Files.contrast));
             return RunSetup{{"-m", U8(t.Variant("bom_tables", [&](vlm::IModel_CAT& m) {
                               m.set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, vlm::FromPath(vds));
                               m.set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromPath(vtb));
                           })),
                           "-o", res}};
         },
         0, "Results saved using base file name: ", "Invalid class descriptors header"},
        {"model file name that is not UTF-8",
         [&](ConsoleHostileTest& t) {
             // The bytes 0xFF and 0xFE make the name invalid UTF-8. It is passed as native bytes,
             // and the program must print them as the escaped text \xFF\xFE.
             const fs::path odd = t.m_Dir.path() / std::string("m\xFF\xFE.vmd");
             fs::copy_file(s_Files.model, odd);
             return RunSetup{{"-m", odd.string(), "-o", res}};
         },
         0, "m\\xFF\\xFE.vmd", nullptr},
        {"empty model file name", [&](ConsoleHostileTest&) { return RunSetup{{"-m", "", "-o", res}}; }, 2,
         "No model file name was given.", "IDT_"},
        {"model file too long a name",
         [&](ConsoleHostileTest& t) { return RunSetup{{"-m", U8(t.m_Dir.path() / (std::string(300, 'a') + ".vmd"))}}; },
         2, "cannot be opened: File name too long.", "IDT_"},
        {"result base name too long",
         [&](ConsoleHostileTest& t) {
             // A 300-character base name, longer than a single file name may be on common Linux
             // file systems.
             return RunSetup{{"-m", model, "-o", U8(t.m_Dir.path() / "res" / std::string(300, 'r'))}};
         },
         5, "cannot be used as a result file name: File name too long.", "Cannot create backup"},
        {"model file locked by another program",
         [&](ConsoleHostileTest& t) {
             // The holder goes into RunSetup, so the lock lasts through the run and goes when the
             // loop resets hold.
             const fs::path locked = t.Variant("locked", nullptr);
             auto holder = std::make_shared<LockHolder>(locked);
             EXPECT_TRUE(holder->locked());
             return RunSetup{{"-m", U8(locked), "-o", res}, holder};
         },
         2, "is locked by another program; close the model there and try again.", "IDT_"},
        {"control characters in a layer path",
         [&](ConsoleHostileTest& t) {
             // The path holds control bytes. The program must print them escaped, and the absent
             // raw 0x1B checks none is passed through.
             return RunSetup{{"-m", model, "-b", U8(t.Batch("ctl.vbl", AsciiLine("evil\x1B[2J\x07.asc"))), "-o", res}};
         },
         5, "evil\\x1B[2J\\x07.asc", "\x1B"},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's inputs are made before the first snapshot, so they count as inputs.
        RunSetup setup = row.make(*this);
        // Both the suite folder and this test's folder must come out of the run unchanged.
        const auto before = Snapshot({s_Dir->path(), m_Dir.path()});
        const RunOutput r = RunConsole(setup.args, m_Dir.path());
        const auto after = Snapshot({s_Dir->path(), m_Dir.path()});
        // Releases what the row held, such as the lock, before the checks and before the next row
        // runs.
        setup.hold.reset();
        EXPECT_EQ(r.code, row.code) << r.out;
        EXPECT_TRUE(r.Has(row.message)) << r.out;
        if (row.absent) {
            EXPECT_FALSE(r.Has(row.absent)) << r.out;
        }
        // The program ran to its end even if slower, so this checks the run took less than the
        // bound.
        EXPECT_LT(r.seconds, kSecondsBound);
        EXPECT_TRUE(after == before) << "an input file changed";
        // Whatever came from the files, the output holds no control character but the line ends.
        for (char c : r.out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
    }
}

// A no-data value outside the 32-bit range, as UInt32 and Float32 rasters
// commonly declare it, marks no-data cells: the results are those of the
// same map stored as Int32 with an ordinary no-data value.
TEST_F(ConsoleHostileTest, WideNoDataValuesGiveTheResultsOfTheSameInt32Map) {
    // These six cells hold each form's no-data value; the rest keep the runs of classes 1 to 3.
    const std::vector<int> holes = {0, 1, 7, 12, 13, 29};
    struct Form {
        const char* name;
        GDALDataType type;
        double nodata;
    };
    // The reference form: Int32 with the ordinary no-data value -9999.
    const Form reference = {"int32", GDT_Int32, -9999.0};
    // 4294967295 is the largest UInt32, and the largest float is about 3.4e38; both lie outside
    // the 32-bit signed range.
    const std::vector<Form> forms = {{"uint32", GDT_UInt32, 4294967295.0},
                                     {"float32", GDT_Float32, static_cast<double>(std::numeric_limits<float>::max())}};
    // Each map in a folder of its own under the same name: the results name it.
    auto run = [&](const Form& form) {
        // The folder is emptied and rebuilt each time, so each form's map sits at the same path
        // and its results can match byte for byte.
        const fs::path folder = m_Dir.path() / "same";
        fs::remove_all(folder);
        fs::create_directories(folder / "res");
        const fs::path raster = folder / "map.tif";
        WriteTypedRaster(raster, form.type, ClassCells(holes, form.nodata), form.nodata);
        // same.vbl is rewritten for each form.
        const RunOutput r = RunConsole({"-m", U8(s_Files.model), "-b", U8(Batch("same.vbl", GeoTiffLine(raster))),
                                        "-o", U8(folder / "res" / "out")},
                                       m_Dir.path());
        EXPECT_EQ(r.code, 0) << form.name << "\n" << r.out;
        // A wide no-data value must not reach the output as 2147483647.
        EXPECT_FALSE(r.Has("2147483647")) << r.out;
        std::map<std::string, std::string> files;
        // File names map to contents, so equal maps mean the same result files with the same
        // bytes.
        for (auto& e : fs::directory_iterator(folder / "res")) files[U8(e.path().filename())] = vlmtest::ReadFileBytes(e.path());
        return files;
    };
    const auto expected = run(reference);
    // The reference must have written all three result files; otherwise comparing with it would
    // prove nothing.
    ASSERT_TRUE(expected.count("out.patch") && expected.count("out.class") && expected.count("out.land"));
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // Map equality compares both the file names and every byte.
        EXPECT_TRUE(run(form) == expected) << "results differ from the Int32 map's";
    }
}

// A map of classes 0 to 4 stored as UInt32 with the band's no-data value
// 4294967295, or as Float32 with the largest float, keeps its class 0:
// through a batch line of x (as the batch writer writes it), one that names
// the band's value, and a saved model, the results are those of the same map
// stored as Int32 with no-data -9999.
TEST_F(ConsoleHostileTest, ClassZeroOfAWideNoDataMapIsKept) {
    // These three cells get the no-data value: cells 3 and 22 would be class 0 and cell 8 class 2.
    const std::vector<int> holes = {3, 8, 22};
    auto cells = [&](double nodata) {
        std::vector<double> values(30);
        // (i / 4) % 5 gives runs of four: cells 0 to 3 are class 0, 4 to 7 class 1, and so on to
        // 16 to 19 class 4; then 20 to 23 are class 0 again, 24 to 27 class 1, and 28 to 29 class
        // 2. After the holes, class 0 keeps cells 0, 1, 2, 20, 21 and 23.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>((i / 4) % 5);
        for (int i : holes) values[static_cast<size_t>(i)] = nodata;
        return values;
    };
    // Each map in a folder of its own under the same name: the results name it.
    enum class Route { BatchX, BatchValue, Model };
    auto run = [&](GDALDataType type, double nodata, Route route) {
        const fs::path folder = m_Dir.path() / "zero";
        fs::remove_all(folder);
        fs::create_directories(folder / "res");
        const fs::path raster = folder / "map.tif";
        WriteTypedRaster(raster, type, cells(nodata), nodata);
        // With 17 digits the value reads back as the same double: 4294967295 prints as is, and the
        // largest float as 3.4028234663852886e+38.
        std::ostringstream value;
        value.precision(17);
        value << nodata;
        // Only the BatchValue route names the band's value in field 7; the other routes leave x.
        const std::string nodata_field = route == Route::BatchValue ? value.str() : std::string("x");
        const fs::path batch = Batch("zero.vbl", U8(raster) + ", x, 999, x, x, 1, " + nodata_field + ", IDF_GeoTIFF\n");
        std::vector<std::string> args = {"-m", U8(s_Files.model), "-b", U8(batch)};
        // The batch is loaded into a fresh model, which is saved, so the program reads the layer
        // from the model file and gets no -b argument.
        if (route == Route::Model) {
            std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
            EXPECT_TRUE(model);
            EXPECT_EQ(model->get_InputBatch()->Load(vlm::FromPath(batch), false), vlm::vlmSuccess);
            EXPECT_TRUE(vlmexample::SaveModel(model, folder / "zero.vmd"));
            args = {"-m", U8(folder / "zero.vmd")};
        }
        // Every route gets the same result base, so the file names match across types.
        args.insert(args.end(), {"-o", U8(folder / "res" / "out")});
        const RunOutput r = RunConsole(args, m_Dir.path());
        EXPECT_EQ(r.code, 0) << r.out;
        std::map<std::string, std::string> files;
        for (auto& e : fs::directory_iterator(folder / "res"))
            files[U8(e.path().filename())] = vlmtest::ReadFileBytes(e.path());
        return files;
    };
    for (Route route : {Route::BatchX, Route::BatchValue, Route::Model}) {
        SCOPED_TRACE(static_cast<int>(route));
        // Each route gets its own Int32 reference, since the three routes are compared only with
        // their own reference.
        const auto expected = run(GDT_Int32, -9999.0, route);
        ASSERT_TRUE(expected.count("out.class") && expected.count("out.land"));
        // The reference itself must list class 0 in its class results, or a map that lost class 0
        // everywhere would still match it.
        ASSERT_NE(expected.at("out.class").find("cls_0"), std::string::npos) << expected.at("out.class");
        EXPECT_TRUE(run(GDT_UInt32, 4294967295.0, route) == expected) << "UInt32 results differ from the Int32 map's";
        EXPECT_TRUE(run(GDT_Float32, static_cast<double>(std::numeric_limits<float>::max()), route) == expected)
            << "Float32 results differ from the Int32 map's";
    }
}

// Names GDAL reads as instructions (driver and subdataset prefixes, virtual
// file systems, addresses) are refused with a message naming them, from a
// batch line and from a model file, and no request reaches a listener.
TEST_F(ConsoleHostileTest, SpecialLayerNamesAreRefusedAndSendNoRequest) {
    LocalListener listener;
    ASSERT_GT(listener.port(), 0);
    // The address points at the local listener, so any request that left would show in its count.
    const std::string http = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.tif";
    // Driver prefixes, virtual file system prefixes, a zip inside a remote file, and a plain
    // address.
    const std::vector<std::string> names = {
        "GTIFF_DIR:1:/vsicurl/" + http,
        "GTIFF_RAW:/vsicurl/" + http,
        "/vsicurl/" + http,
        "/vsizip//vsicurl/http://127.0.0.1:" + std::to_string(listener.port()) + "/a.zip/x.tif",
        http,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name is used as the path of a GeoTIFF batch line; net.vbl is rewritten for each.
        const RunOutput r = RunConsole({"-m", U8(s_Files.model), "-b", U8(Batch("net.vbl", GeoTiffLine(name))), "-o",
                                        U8(m_Dir.path() / "out")},
                                       m_Dir.path());
        EXPECT_EQ(r.code, 5) << r.out;
        // Only the shared start of the message is checked; the reason after "it " is not.
        EXPECT_TRUE(r.Has("The file \"" + name + "\" was not read: it ")) << r.out;
        EXPECT_LT(r.seconds, kSecondsBound);
    }
    // The first name goes straight into the model's layer table. No name holds a single quote, so
    // the SQL text stays well formed.
    const fs::path model =
        Variant("net", nullptr, "UPDATE vlm_landscape_layers SET name_external = '" + names[0] + "';");
    const RunOutput r = RunConsole({"-m", U8(model), "-o", U8(m_Dir.path() / "out")}, m_Dir.path());
    EXPECT_EQ(r.code, 5) << r.out;
    EXPECT_TRUE(r.Has("The file \"" + names[0] + "\" was not read: it ")) << r.out;
    // Whatever name reaches GDAL in this process, its network file systems stay shut.
    VSIStatBufL stat;
    // VSIStatL answers 0 only on success, so a nonzero answer means the address could not be
    // reached from this process.
    EXPECT_NE(VSIStatL(("/vsicurl/" + http).c_str(), &stat), 0);
    // This covers every run above and the stat call in this process.
    EXPECT_EQ(listener.connections(), 0);
}

// A layer is read only by the format driver its type code names: a
// virtual-raster text named .tif is refused, whatever it points at, with a
// message naming the file and its real format, and no request leaves.
TEST_F(ConsoleHostileTest, AVirtualRasterNamedTifIsRefusedAndSendsNoRequest) {
    LocalListener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(listener.port()) + "/map.tif";
    // Each text is stored under a .tif name. The first reads the bytes of /etc/passwd as cells,
    // and the others point at the local listener.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"passwd.tif", VrtRawText("/etc/passwd")},
        {"remote.tif", VrtText("/vsicurl/" + http)},
        {"plainhttp.tif", VrtText(http)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const fs::path raster = m_Dir.path() / name;
        vlmtest::WriteFileBytes(raster, text);
        const RunOutput r = RunConsole(
            {"-m", U8(s_Files.model), "-b", U8(Batch("vrt.vbl", GeoTiffLine(raster))), "-o", U8(m_Dir.path() / "out")},
            m_Dir.path());
        // Any nonzero code is accepted; the message carries the check.
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_TRUE(r.Has("The file " + U8(raster) +
                          " is in the Virtual Raster format (VRT): the data type \"GeoTIFF grid (.tif)\" cannot read "
                          "it."))
            << r.out;
        // The format message must appear exactly once.
        EXPECT_EQ(r.Count("Virtual Raster format"), 1) << r.out;
        // "root:" would appear only if bytes of the password file reached the output.
        EXPECT_FALSE(r.Has("root:")) << r.out;
        EXPECT_LT(r.seconds, kSecondsBound);
    }
    // Checked once after all three cases.
    EXPECT_EQ(listener.connections(), 0);
}

// The patch-id raster is written under a hidden name and takes its name when
// whole: a full disk or a kill while it is written leaves the earlier raster
// whole under the name (and a run that could not save it ends with 5).
TEST_F(ConsoleHostileTest, AnEarlierPatchIdRasterStaysWholeOnAFullDiskAndAKill) {
    vlmexample::ExampleSpec spec;
    spec.name = "ids";
    // 400 by 300 cells make a patch-id raster well past 20000 bytes, so the 8192-byte limit falls
    // inside it and a kill can land during its write.
    spec.rows = 400;
    spec.cols = 300;
    spec.feature = 3.0;
    spec.background_share = 0.0;
    spec.output_base = m_Dir.path() / "res" / "ids";
    vlmexample::ExampleFiles files;
    ASSERT_TRUE(vlmexample::MakeExample(m_Dir.path() / "in", spec, &files));
    fs::create_directories(m_Dir.path() / "res");
    // Landscape results only: a few hundred bytes, far less than the raster.
    std::shared_ptr<vlm::IModel_CAT> built = vlmexample::BuildExampleModel(files);
    ASSERT_TRUE(built);
    built->set_Option(vlm::GENERATE_PATCH_ID_FILE, true);
    built->set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, false);
    built->set_Option(vlm::DO_NSTD_CLASS_LEVEL_STATS, false);
    const fs::path model = m_Dir.path() / "ids.vmd";
    ASSERT_TRUE(vlmexample::SaveModel(built, model));
    // The patch-id raster is written beside the input raster as ids_id8.tif, not in res.
    const fs::path folder = files.raster.parent_path();
    const fs::path ids = folder / "ids_id8.tif";
    const std::vector<std::string> args = {"-m", U8(model), "-o", U8(m_Dir.path() / "res" / "ids")};

    // The raster and result files a whole run writes, and earlier ones of other content.
    ChildRun first = RunChild(args, m_Dir.path());
    // A clean first run gives the whole raster and result files that the later runs are compared
    // with.
    ASSERT_EQ(first.code, 0) << first.out;
    const std::string whole = vlmtest::ReadFileBytes(ids);
    // The raster must be larger than the 8192-byte limit used below.
    ASSERT_GT(whole.size(), 20000u);
    const std::string earlier = "an earlier patch-id raster";
    std::map<fs::path, std::string> results;
    // Every result file of the whole run, with its bytes.
    for (auto& e : fs::directory_iterator(m_Dir.path() / "res")) results[e.path()] = vlmtest::ReadFileBytes(e.path());
    ASSERT_TRUE(results.count(m_Dir.path() / "res" / "ids.land"));
    // Removes every name beginning with the stem and every dot file, such as hidden temporaries
    // and backups, in both folders. Then it writes the earlier raster and a distinct earlier text
    // under each result name.
    auto reset = [&] {
        for (const auto& [where, stem] : {std::pair{folder, "ids_id8"}, std::pair{m_Dir.path() / "res", "ids"}})
            for (auto& e : fs::directory_iterator(where)) {
                const std::string name = U8(e.path().filename());
                // rfind from position 0 finds the stem only at the start of the name.
                if (name.rfind(stem, 0) == 0 || name[0] == '.') fs::remove_all(e.path());
            }
        vlmtest::WriteFileBytes(ids, earlier);
        for (const auto& [name, bytes] : results) vlmtest::WriteFileBytes(name, "earlier " + U8(name.filename()));
    };

    reset();
    // 8192 bytes lets the few hundred bytes of landscape results be written but not the raster, so
    // the run saves results and still ends with 5.
    const ChildRun full = RunChild(args, m_Dir.path(), 8192);
    EXPECT_EQ(full.code, 5) << full.out;
    EXPECT_NE(full.out.find("Failed to save Patch ID file as: " + U8(ids)), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("Results saved using base file name: "), std::string::npos) << full.out;
    EXPECT_EQ(vlmtest::ReadFileBytes(ids), earlier);
    EXPECT_TRUE(HiddenFiles(folder).empty());
    // A failed save must leave no backup copy beside the earlier raster.
    EXPECT_FALSE(fs::exists(folder / "ids_id8.tif_bk1"));
    // Too little room even for the results: the message names the file and the cause.
    reset();
    // At 16 bytes even ids.land cannot be written; "File too large" is the system message for a
    // write past the size limit.
    const ChildRun fuller = RunChild(args, m_Dir.path(), 16);
    EXPECT_EQ(fuller.code, 5) << fuller.out;
    EXPECT_NE(fuller.out.find("Cannot write the result file '" + U8(m_Dir.path() / "res" / "ids.land") +
                              "': File too large."),
              std::string::npos)
        << fuller.out;
    EXPECT_NE(fuller.out.find("Error(s) encountered while trying to create output files."), std::string::npos);
    // The failed result file still holds its earlier text.
    EXPECT_EQ(vlmtest::ReadFileBytes(m_Dir.path() / "res" / "ids.land"), "earlier ids.land");
    EXPECT_EQ(vlmtest::ReadFileBytes(ids), earlier);

    // Killed at once when the hidden raster appears, then a little later each
    // time: the name holds the earlier raster or the whole new one.
    int cut_during_write = 0;
    // The kill comes trial² × 400 µs after the first change is seen: 0 for trial 0, 400 µs for
    // trial 1, and 48.4 ms for trial 11.
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        reset();
        const auto delay = std::chrono::microseconds(trial * trial * 400);
        std::optional<std::chrono::steady_clock::time_point> seen;
        const ChildRun r = RunChild(args, m_Dir.path(), RLIM_INFINITY, [&] {
            // The hidden raster, or whatever happens to the name first.
            std::error_code ec;
            // With an error code, file_size answers a value that is not a real size when the name
            // is briefly missing, and that counts as a change too.
            const bool changed = fs::file_size(ids, ec) != earlier.size();
            // The time of the first change is kept, and later calls measure the delay from it.
            if (!seen && (!HiddenFiles(folder).empty() || changed)) seen = std::chrono::steady_clock::now();
            return seen && std::chrono::steady_clock::now() - *seen >= delay;
        });
        const std::string now = vlmtest::ReadFileBytes(ids);
        // Any other content is a raster cut during its write and left under the name.
        EXPECT_TRUE(now == earlier || now == whole) << "a cut raster of " << now.size() << " bytes";
        // Killed with the earlier raster still in place means the kill fell after the hidden file
        // appeared but before it took the name.
        if (r.killed && now == earlier) ++cut_during_write;
        // Each result name too holds its earlier file or the whole new one.
        for (const auto& [name, bytes] : results) {
            std::error_code ec;
            // A missing result file reads as "<nothing>", which fails the check below.
            const std::string held = fs::exists(name, ec) ? vlmtest::ReadFileBytes(name) : "<nothing>";
            EXPECT_TRUE(held == "earlier " + U8(name.filename()) || held == bytes) << U8(name) << ": " << held;
        }
    }
    // At least one of the 12 trials must have cut the run between the hidden raster appearing and
    // its rename; otherwise the check above would prove nothing.
    EXPECT_GT(cut_during_write, 0) << "no kill fell while the raster was written";
}
