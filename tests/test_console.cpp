// Black-box tests of the console program: each case runs the built vlm_cmd
// on small models written through the core and checks its exit code, its
// output lines and the result files.
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::Quote;

// Exact lines the program prints. HasLine compares whole lines, so any change in their wording
// fails these tests.
const char* const kModelNotLoaded =
    "Model file cannot be loaded, please check that it exists and is a Velmora 4 model file.";
const char* const kBatchNotLoaded = "Cannot load batch file, check for existence, format and permissions and try again";
const char* const kEndedWithErrors = "Run ended with errors, please review the log messages above.";

// What one run left behind: the exit code, standard output split at line breaks (getline drops the
// '\n') and standard error as one string.
struct RunOutput {
    // Stays -1 when the shell reports no normal exit, such as a program ended by a signal.
    int code = -1;
    std::vector<std::string> lines;  // standard output, one entry per line
    std::string err;                 // standard error

    bool HasLine(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // compare(0, size, prefix) is 0 only when the line begins with prefix; a line shorter than the
    // prefix compares unequal.
    bool HasLineStartingWith(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
    // The whole output for failure messages, with standard error after a marker line.
    std::string Text() const {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t + "[stderr]\n" + err;
    }
};

// The UTF-8 form of a path, used both for arguments and for expected text, so that non-ASCII names
// are compared byte for byte.
std::string U8(const fs::path& p) { return p.u8string(); }

// The console program's layout of the result files of one base path.
fs::path ResultFile(const fs::path& base, const std::string& level) {
    // The level is appended to the whole base rather than replacing an extension. For example,
    // base "out/res" gives "out/res.land" and base "out/res.x" gives "out/res.x.land".
    return fs::path(U8(base) + "." + level);
}

// The suite's example is built once under stored/small and shared by all tests through s_Files and
// s_Spec. Each test gets its own TempDir in m_Dir for outputs and model variants.
class ConsoleTest : public vlmtest::ExampleSuite<ConsoleTest> {
protected:
    // A 60 x 50 grid; the land-level check of 270 ha relies on these counts.
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("small", 60, 50, 8.0, 0.0), fs::path("stored") / "small");
    }

    // Runs vlm_cmd with the arguments; |env| is put before the command (e.g. "LC_ALL=C").
    // With |cwd| the program starts in that folder.
    // |shell| goes first into the shell line (e.g. "ulimit -f 4; ").
    RunOutput Run(const std::vector<std::string>& args, const std::string& env = std::string(),
                  const fs::path& cwd = fs::path(), const std::string& shell = std::string()) {
        // Both streams go to files in the test's own folder and are overwritten by each Run.
        const fs::path out = m_Dir.path() / "stdout.txt";
        const fs::path err = m_Dir.path() / "stderr.txt";
        // The shell line is built in order: shell prefix, optional cd, optional env, then the
        // program. A prefix such as "ulimit -f 4; " therefore applies to the shell that starts the
        // program.
        std::string cmd = shell + (cwd.empty() ? std::string() : "cd " + Quote(U8(cwd)) + " && ");
        cmd += env.empty() ? std::string() : "env " + env + " ";
        cmd += Quote(VLM_CMD_PATH);
        for (const auto& a : args) cmd += " " + Quote(a);
        // Standard input comes from /dev/null, so the program can never wait for typed input.
        cmd += " >" + Quote(U8(out)) + " 2>" + Quote(U8(err)) + " </dev/null";
        RunOutput r;
        // system returns a wait status. WIFEXITED and WEXITSTATUS turn it into the exit code, and
        // r.code keeps -1 when the program did not exit normally.
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream text(vlmtest::ReadFileBytes(out));
        for (std::string line; std::getline(text, line);) r.lines.push_back(line);
        r.err = vlmtest::ReadFileBytes(err);
        return r;
    }

    // A copy of the example model with a change, saved under |name|.vmd in this test's folder.
    template <typename Change>
    fs::path SaveVariant(const std::string& name, Change change) {
        // A fresh model is built from the suite's files on every call, so a change made here never
        // reaches s_Files.model or another variant.
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(s_Files);
        EXPECT_TRUE(model);
        // The change edits the model in memory before it is saved. EXPECT rather than ASSERT lets
        // the template still return the path.
        change(*model);
        const fs::path path = m_Dir.path() / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    vlmtest::TempDir m_Dir;
};

// Exit code 1 for a command line with no arguments. Standard output holds only the two banner
// lines, and the usage text goes to standard error.
TEST_F(ConsoleTest, NoArgumentsPrintsUsageOnStandardErrorAndEndsWithOne) {
    const RunOutput r = Run({});
    EXPECT_EQ(r.code, 1) << r.Text();
    // Only the two version lines of the program's own.
    ASSERT_EQ(r.lines.size(), 2u) << r.Text();
    // rfind with position 0 returns 0 only when the line begins with the text.
    EXPECT_EQ(r.lines[0].rfind("Velmora v4.2.1", 0), 0u);
    EXPECT_NE(r.lines[1].find("Copyright"), std::string::npos);
    EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--model"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("input model file"), std::string::npos) << r.err;
}

TEST_F(ConsoleTest, UnknownOptionIsRejectedByTheParser) {
    const RunOutput r = Run({"-m", U8(s_Files.model), "--bogus"});
    EXPECT_EQ(r.code, 1) << r.Text();
    EXPECT_EQ(r.lines.size(), 2u) << r.Text();
    EXPECT_NE(r.err.find("bogus"), std::string::npos) << r.err;
}

// Exit code 2 when the model cannot be loaded. No results are written, and the missing model file
// is not created by the attempt.
TEST_F(ConsoleTest, MissingModelFileEndsWithTwoAndCreatesNothing) {
    const fs::path missing = m_Dir.path() / "missing.vmd";
    const RunOutput r = Run({"-m", U8(missing), "-o", U8(m_Dir.path() / "res")});
    EXPECT_EQ(r.code, 2) << r.Text();
    EXPECT_TRUE(r.HasLine(kModelNotLoaded)) << r.Text();
    EXPECT_FALSE(r.HasLineStartingWith("Run completed")) << r.Text();
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(ResultFile(m_Dir.path() / "res", "land")));
}

TEST_F(ConsoleTest, FileThatIsNoModelEndsWithTwoAndIsLeftAlone) {
    const fs::path bogus = m_Dir.path() / "notes.vmd";
    vlmtest::WriteFileBytes(bogus, "just some text\n");
    const RunOutput r = Run({"-m", U8(bogus)});
    EXPECT_EQ(r.code, 2) << r.Text();
    EXPECT_TRUE(r.HasLine(kModelNotLoaded)) << r.Text();
    EXPECT_EQ(vlmtest::ReadFileBytes(bogus), "just some text\n");
}

// Four batches the program cannot use all end with code 3 and no run. The empty file gets its own
// message; the other three get the general batch message.
TEST_F(ConsoleTest, BatchFileThatCannotBeUsedEndsWithThree) {
    const fs::path empty = m_Dir.path() / "empty.vbl";
    vlmtest::WriteFileBytes(empty, "");
    const fs::path comments = m_Dir.path() / "comments.vbl";
    vlmtest::WriteFileBytes(comments, "# nothing to analyse\n\nnot a batch line\n");
    // A file read whole that holds no line at all lists no layer: it is said so.
    const std::string lists_none =
        "The batch file " + U8(empty) + " lists no layer: every line of it is blank or a comment.";
    struct Case {
        const char* what;
        fs::path batch;
        std::string said;
    } cases[] = {
        {"missing", m_Dir.path() / "missing.vbl", kBatchNotLoaded},
        {"empty", empty, lists_none},
        {"no layer line", comments, kBatchNotLoaded},
        {"a folder", m_Dir.path(), kBatchNotLoaded},
    };
    for (const auto& c : cases) {
        const RunOutput r = Run({"-m", U8(s_Files.model), "-b", U8(c.batch), "-o", U8(m_Dir.path() / "res")});
        EXPECT_EQ(r.code, 3) << c.what << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine(c.said)) << c.what << "\n" << r.Text();
        EXPECT_FALSE(r.HasLineStartingWith("Run completed")) << c.what << "\n" << r.Text();
    }
    EXPECT_FALSE(fs::exists(ResultFile(m_Dir.path() / "res", "land")));
}

// When both the model and the batch fail, both messages appear and the exit code is the batch's 3,
// not the model's 2.
TEST_F(ConsoleTest, BatchFailureWinsOverModelFailure) {
    const RunOutput r = Run({"-m", U8(m_Dir.path() / "missing.vmd"), "-b", U8(m_Dir.path() / "missing.vbl")});
    EXPECT_EQ(r.code, 3) << r.Text();
    EXPECT_TRUE(r.HasLine(kModelNotLoaded)) << r.Text();
    EXPECT_TRUE(r.HasLine(kBatchNotLoaded)) << r.Text();
}

TEST_F(ConsoleTest, GoodModelRunsSavesAndBacksUpEarlierResults) {
    const fs::path base = m_Dir.path() / "first";
    const RunOutput r = Run({"-m", U8(s_Files.model), "-o", U8(base)});
    ASSERT_EQ(r.code, 0) << r.Text();

    // The program's lines, in order, among the core's own.
    const std::vector<std::regex> expected = {
        std::regex(R"(Velmora v4\.2\.1.*)"),
        std::regex(R"(Copyright .*)"),
        std::regex("Model consistency check: OK"),
        std::regex("Analyzing file: " + std::regex_replace(U8(s_Files.raster), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                           R"(\$&)")),
        std::regex("Results saved using base file name: " +
                   std::regex_replace(U8(base), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\\."),
        std::regex(R"(Run completed in 0h : 0m : \d+\.\d{6}s, please review the results\.)"),
    };
    // Walks the output once and moves to the next pattern only on a match. The program's lines
    // must therefore come in this order, though other lines may lie between them. Paths were
    // escaped with regex_replace so that dots and brackets in them match literally.
    size_t next = 0;
    for (const auto& line : r.lines)
        if (next < expected.size() && std::regex_match(line, expected[next])) ++next;
    EXPECT_EQ(next, expected.size()) << "missing line " << next << "\n" << r.Text();
    // The completion line must also be the very last line.
    EXPECT_TRUE(std::regex_match(r.lines.back(), expected.back())) << r.Text();
    EXPECT_TRUE(r.lines[0].rfind("Velmora v4.2.1", 0) == 0);
    EXPECT_TRUE(r.err.empty()) << r.err;

    for (const char* level : {"patch", "class", "land", "adj"})
        EXPECT_TRUE(fs::is_regular_file(ResultFile(base, level))) << level;

    // Total area: 60 x 50 cells of 30 m = 270 ha, independent of the run.
    const std::string land = vlmtest::ReadFileBytes(ResultFile(base, "land"));
    // The second line of the land file holds the values; its second comma-separated field is TA.
    // Worked out: 60 x 50 cells x 900 m² = 2,700,000 m² = 270 ha.
    std::istringstream rows(land);
    std::string header, values;
    std::getline(rows, header);
    std::getline(rows, values);
    ASSERT_NE(header.find(" TA "), std::string::npos) << land;
    std::istringstream fields(values);
    std::string lid, ta;
    std::getline(fields, lid, ',');
    std::getline(fields, ta, ',');
    EXPECT_NEAR(std::stod(ta), 270.0, 1e-6) << land;

    // A second run moves the first run's files aside.
    const std::string first_patch = vlmtest::ReadFileBytes(ResultFile(base, "patch"));
    // A second run on the same base renames each earlier file to its name plus "_bk1". Since the
    // model is the same, the new patch file equals the old one byte for byte.
    const RunOutput again = Run({"-m", U8(s_Files.model), "-o", U8(base)});
    ASSERT_EQ(again.code, 0) << again.Text();
    for (const char* level : {"patch", "class", "land", "adj"}) {
        EXPECT_TRUE(fs::is_regular_file(ResultFile(base, level))) << level;
        EXPECT_TRUE(fs::is_regular_file(fs::path(U8(ResultFile(base, level)) + "_bk1"))) << level;
    }
    EXPECT_EQ(vlmtest::ReadFileBytes(fs::path(U8(ResultFile(base, "patch")) + "_bk1")), first_patch);
    EXPECT_EQ(vlmtest::ReadFileBytes(ResultFile(base, "patch")), first_patch);  // same model, same results
}

// Where statx is refused (ENOSYS from a kernel without it, EINVAL from the C
// library's emulation there, EPERM from a container's filter), files are
// looked at by the plain call: the example runs and writes the same results.
TEST_F(ConsoleTest, WhereStatxIsRefusedTheExampleRunsAsElsewhere) {
    // A run without the preloaded library gives the results every refused run must match.
    const fs::path plain = m_Dir.path() / "plain";
    const RunOutput expected = Run({"-m", U8(s_Files.model), "-o", U8(plain)});
    ASSERT_EQ(expected.code, 0) << expected.Text();
    // For each error code, the library named by REFUSE_STATX_PATH is preloaded and given the code
    // and a mark file through environment variables. The mark file must exist afterwards, showing
    // the refusal was reached. The results must match the plain run byte for byte.
    for (const std::string why : {"ENOSYS", "EINVAL", "EPERM"}) {
        const fs::path base = m_Dir.path() / why;
        const fs::path met = m_Dir.path() / (why + ".met");
        const RunOutput r = Run({"-m", U8(s_Files.model), "-o", U8(base)},
                                "LD_PRELOAD=" + Quote(REFUSE_STATX_PATH) + " VLM_REFUSE_STATX=" + why +
                                    " VLM_REFUSE_STATX_MARK=" + Quote(U8(met)));
        EXPECT_TRUE(fs::exists(met)) << why << ": statx was never called\n" << r.Text();
        EXPECT_EQ(r.code, 0) << why << "\n" << r.Text();
        for (const char* level : {"patch", "class", "land", "adj"})
            EXPECT_TRUE(vlmtest::ReadFileBytes(ResultFile(base, level)) ==
                        vlmtest::ReadFileBytes(ResultFile(plain, level)))
                << why << ": the " << level << " file differs";
    }
}

// A disk that refuses to show one file (EPERM or EINVAL to statx and to the
// plain call alike, as a FUSE disk may answer for a file it hides) says
// nothing of statx itself: the files looked at after it are still read
// fresh, by statx. The file is the mark of a hidden folder beside the
// results, which the run leaves as it is.
TEST_F(ConsoleTest, OneFileADiskRefusesToShowLeavesStatxInUse) {
    // Here only the file matching VLM_REFUSE_STATX_MATCH is refused. The AFTER file must exist,
    // showing that statx was still called after the refusal. The hidden folder's mark must keep
    // its content.
    for (const std::string why : {"EPERM", "EINVAL"}) {
        const fs::path out = m_Dir.path() / ("shown_" + why);
        const fs::path hidden = out / ".~res.Hidden";
        fs::create_directories(hidden);
        vlmtest::WriteFileBytes(hidden / ".~vlm.mark", "x");
        ASSERT_EQ(::chmod(hidden.c_str(), 0700), 0);
        const fs::path met = m_Dir.path() / (why + ".refused");
        const fs::path after = m_Dir.path() / (why + ".after");
        const RunOutput r = Run({"-m", U8(s_Files.model), "-o", U8(out / "res")},
                                "LD_PRELOAD=" + Quote(REFUSE_STATX_PATH) + " VLM_REFUSE_STATX=" + why +
                                    " VLM_REFUSE_STATX_MATCH=.~res.Hidden/.~vlm.mark VLM_REFUSE_STATX_MARK=" + Quote(U8(met)) +
                                    " VLM_REFUSE_STATX_AFTER=" + Quote(U8(after)));
        EXPECT_EQ(r.code, 0) << why << "\n" << r.Text();
        EXPECT_TRUE(fs::exists(met)) << why << ": the hidden folder's mark was never looked at\n" << r.Text();
        EXPECT_TRUE(fs::exists(after)) << why << ": statx was given up after one file's refusal";
        EXPECT_EQ(vlmtest::ReadFileBytes(hidden / ".~vlm.mark"), "x") << why;
    }
}

// The "=" form, the short options and the long options with separate values. Each must exit 0 and
// report the same base.
TEST_F(ConsoleTest, LongAndShortOptionFormsAreAccepted) {
    const fs::path base = m_Dir.path() / "forms";
    const std::vector<std::vector<std::string>> forms = {
        {"--model=" + U8(s_Files.model), "--output_folder=" + U8(base)},
        {"-m", U8(s_Files.model), "-o", U8(base)},
        {"--model", U8(s_Files.model), "--batch_file", U8(s_Files.batch), "--output_folder", U8(base)},
    };
    // All forms share one base, so later runs back up the earlier files; only the exit code and
    // the saved line are checked.
    for (const auto& args : forms) {
        const RunOutput r = Run(args);
        EXPECT_EQ(r.code, 0) << args[0] << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine("Results saved using base file name: " + U8(base) + ".")) << r.Text();
    }
}

// A bare output name is resolved against the program's working folder, which Run sets with cd.
TEST_F(ConsoleTest, BareOutputNameMeansTheCurrentFolder) {
    const fs::path here = m_Dir.path() / "here";
    fs::create_directories(here);
    const RunOutput r = Run({"-m", U8(s_Files.model), "-o", "bare"}, std::string(), here);
    EXPECT_EQ(r.code, 0) << r.Text();
    EXPECT_TRUE(fs::is_regular_file(here / "bare.land")) << r.Text();
}

// Without -o, results go to the model's stored base path. Its folder is created first, since a
// base in a missing folder is refused, as ResultsThatCannotBeWrittenEndWithFiveBeforeTheRun shows.
TEST_F(ConsoleTest, WithoutOutputOptionTheModelsBasePathIsUsed) {
    fs::create_directories(s_Spec.output_base.parent_path());
    const RunOutput r = Run({"-m", U8(s_Files.model)});
    EXPECT_EQ(r.code, 0) << r.Text();
    EXPECT_TRUE(fs::is_regular_file(ResultFile(s_Spec.output_base, "class"))) << r.Text();
}

// Exit code 5 from the consistency check, with its message and no run, for two saved variants.
TEST_F(ConsoleTest, ModelRejectedByTheConsistencyCheckEndsWithFive) {
    // No base path for the results and no -o: automatic saving, forced on, has nowhere to write.
    const fs::path no_base =
        SaveVariant("nobase", [](vlm::IModel_CAT& m) { m.set_String(vlm::OUTPUT_FOLDER_PATH, L""); });
    // No metric selected at any level.
    const fs::path no_metrics = SaveVariant("nometrics", [](vlm::IModel_CAT& m) {
        // Turns off selection for every id in the range. The return value of TrySetMetricSelected
        // is not checked.
        for (int32_t id = 10001; id <= 10378; ++id) m.TrySetMetricSelected(id, false);
    });
    for (const fs::path& model : {no_base, no_metrics}) {
        const RunOutput r = Run({"-m", U8(model)});
        EXPECT_EQ(r.code, 5) << U8(model) << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine("Model cannot run in current configuration.")) << r.Text();
        EXPECT_FALSE(r.HasLineStartingWith("Run completed")) << r.Text();
    }
}

// The model is stored with automatic saving off, yet the land file must still be written.
TEST_F(ConsoleTest, StoredAutomaticSavingOffStillSaves) {
    const fs::path model =
        SaveVariant("noautosave", [](vlm::IModel_CAT& m) { m.set_Option(vlm::AUTO_SAVE_RESULTS, false); });
    const fs::path base = m_Dir.path() / "auto";
    const RunOutput r = Run({"-m", U8(model), "-o", U8(base)});
    EXPECT_EQ(r.code, 0) << r.Text();
    EXPECT_TRUE(fs::is_regular_file(ResultFile(base, "land"))) << r.Text();
}

// The stored batch names a raster that does not exist, so only a replaced batch lets the run
// succeed and report the real raster.
TEST_F(ConsoleTest, BatchOptionReplacesTheModelsLayers) {
    // The stored batch names a raster that does not exist; -b brings the real one.
    const fs::path model = SaveVariant("otherbatch", [this](vlm::IModel_CAT& m) {
        const fs::path gone = m_Dir.path() / "gone.vbl";
        vlmtest::WriteFileBytes(gone, U8(m_Dir.path() / "gone.tif") + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        // An ASSERT inside the lambda returns from the lambda only; the test itself goes on.
        ASSERT_EQ(m.get_InputBatch()->Load(vlm::FromPath(gone), false), vlm::vlmSuccess);
    });
    const fs::path base = m_Dir.path() / "replaced";
    const RunOutput r = Run({"-m", U8(model), "-b", U8(s_Files.batch), "-o", U8(base)});
    EXPECT_EQ(r.code, 0) << r.Text();
    EXPECT_TRUE(r.HasLine("Analyzing file: " + U8(s_Files.raster))) << r.Text();
    EXPECT_TRUE(fs::is_regular_file(ResultFile(base, "land")));
}

// Band 2, which the map does not hold. The consistency message must be the last line, and no layer
// is analysed.
TEST_F(ConsoleTest, ALayerTheRunWouldFailEndsWithFiveBeforeTheRun) {
    // A band the map does not hold would fail the layer in the run: the check reads it first.
    const fs::path batch = m_Dir.path() / "gone.vbl";
    vlmtest::WriteFileBytes(batch, U8(s_Files.raster) + ", x, 999, x, x, 2, x, IDF_GeoTIFF\n");
    const RunOutput r = Run({"-m", U8(s_Files.model), "-b", U8(batch), "-o", U8(m_Dir.path() / "gone")});
    EXPECT_EQ(r.code, 5) << r.Text();
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Model cannot run in current configuration.") << r.Text();
    EXPECT_FALSE(r.HasLineStartingWith("Analyzing file:")) << r.Text();
    EXPECT_FALSE(r.HasLineStartingWith("Run completed")) << r.Text();
}

TEST_F(ConsoleTest, BatchLinesThatCannotBeReadLetTheOthersRunButEndWithFive) {
    const std::string good = vlmtest::ReadFileBytes(s_Files.batch);
    const std::string raster = U8(s_Files.raster);
    const struct {
        const char* what;
        std::string line;
        std::string logged;
    } cases[] = {
        {"a typo in a number", raster + ", x, 9o9, x, x, 1, x, IDF_GeoTIFF",
         "Cannot read line 2 of the batch file: field 3 (background value) holds \"9o9\", which is not a whole "
         "number: " + raster + ", x, 9o9, x, x, 1, x, IDF_GeoTIFF"},
        {"a type code no driver has", raster + ", x, 999, x, x, 1, x, IDF_GeoTIF",
         "Unsupported input grid type in line: " + raster + ", x, 999, x, x, 1, x, IDF_GeoTIF"},
    };
    // Batch file and base are reused for each case, so the second case backs up the first case's
    // results.
    for (const auto& c : cases) {
        const fs::path batch = m_Dir.path() / "typo.vbl";
        vlmtest::WriteFileBytes(batch, good + c.line + "\n");
        const fs::path base = m_Dir.path() / "typo";
        const RunOutput r = Run({"-m", U8(s_Files.model), "-b", U8(batch), "-o", U8(base)});
        EXPECT_EQ(r.code, 5) << c.what << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine(c.logged)) << c.what << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine("1 line(s) of the batch file could not be read; the layers they name are not "
                              "analysed in this run."))
            << c.what << "\n" << r.Text();
        // The readable line ran and its results were written.
        EXPECT_TRUE(r.HasLine("Analyzing file: " + raster)) << c.what << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine("Results saved using base file name: " + U8(base) + ".")) << c.what << "\n" << r.Text();
        EXPECT_TRUE(fs::is_regular_file(ResultFile(base, "land"))) << c.what;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), kEndedWithErrors) << c.what << "\n" << r.Text();
    }
}

// A moving-window model with a square kernel of 3 cells (3 x 30 m) and a base that is either empty
// or inside a folder that does not exist. The run must still succeed. No line may start with "'",
// the form of the output-path messages, and rasters must appear beside the layer.
TEST_F(ConsoleTest, MovingWindowRunsWithoutAUsableResultBasePath) {
    // The moving window writes its rasters beside the layer, here a copy of its own.
    const fs::path raster = m_Dir.path() / "cover.tif";
    fs::copy_file(s_Files.raster, raster);
    const fs::path batch = m_Dir.path() / "cover.vbl";
    vlmtest::WriteFileBytes(batch, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const struct {
        const char* what;
        std::wstring base;
    } cases[] = {
        {"empty", L""},
        {"stale", vlm::FromPath(m_Dir.path() / "moved_away" / "res")},
    };
    int run = 0;
    for (const auto& c : cases) {
        const fs::path model = SaveVariant(std::string("window_") + c.what, [&c](vlm::IModel_CAT& m) {
            m.set_AnalysisType(vlm::atXMWA);
            m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
            m.set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
            m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
            m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 3 * 30);
            m.set_String(vlm::OUTPUT_FOLDER_PATH, c.base);
        });
        const RunOutput r = Run({"-m", U8(model), "-b", U8(batch)});
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.Text();
        EXPECT_FALSE(r.HasLineStartingWith("'")) << c.what << "\n" << r.Text();
        ASSERT_FALSE(r.lines.empty());
        EXPECT_TRUE(r.lines.back().rfind("Run completed in ", 0) == 0) << c.what << "\n" << r.Text();
        // The folder suffix counts the runs on this raster: the first run makes _mw1, the second
        // _mw2.
        const fs::path folder = U8(raster) + "_mw" + std::to_string(++run);
        EXPECT_TRUE(fs::is_directory(folder) && !fs::is_empty(folder)) << c.what << "\n" << r.Text();
    }
    // The stale base's folder must never be created.
    EXPECT_FALSE(fs::exists(m_Dir.path() / "moved_away"));
}

// Single cells of class 1 on a lattice spanned by (1, 3) and (3, -1) cells,
// class 2 around them: every class-1 patch of an 11 x 11 window has its
// nearest neighbour at sqrt(10) cells. The spread of equal distances is 0,
// for the class and for the landscape (class 2 is one patch without a
// neighbour and takes no part); the sums of squares less the squared sums
// left about 1e-6 and 1e-14 for the 11 to 13 patches of these windows.
TEST_F(ConsoleTest, EqualNearestNeighbourDistancesHaveNoSpreadInMovingWindowRasters) {
    // A cell is class 1 where (3x − y) mod 10 is 0. Adding 10 before the second % keeps the result
    // in 0..9 when 3x − y is negative. For example, x=0, y=3 gives −3 → 7 → class 2, while x=1,
    // y=3 gives 0 → class 1. The steps (1, 3) and (3, −1) keep 3x − y the same mod 10, and each is
    // √10 cells long.
    const int32_t rows = 30, cols = 30;
    std::vector<int32_t> cells(static_cast<size_t>(rows) * cols);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x)
            cells[static_cast<size_t>(y) * cols + x] = ((3 * x - y) % 10 + 10) % 10 == 0 ? 1 : 2;
    const fs::path raster = m_Dir.path() / "lattice.tif";
    GDALAllRegister();
    // A one-band Int32 GeoTIFF with 30 m cells and a north-up transform, so one cell step is 30 m
    // in the results.
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(raster).c_str(), cols, rows, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, transform);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32,
                           0, 0),
              CE_None);
    GDALClose(ds);
    const fs::path batch = m_Dir.path() / "lattice.vbl";
    vlmtest::WriteFileBytes(batch, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const fs::path model = SaveVariant("lattice", [](vlm::IModel_CAT& m) {
        m.set_AnalysisType(vlm::atXMWA);
        m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        m.set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
        // An 11-cell square kernel, 330 m on a side.
        m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 11 * 30);
        // First clears every id, then selects only the six listed ones. The output files are told
        // apart below by their stems.
        for (int32_t id = 10001; id <= 10378; ++id) m.TrySetMetricSelected(id, false);
        for (int32_t id : {10204, 10208, 10209, 10336, 10340, 10341}) m.TrySetMetricSelected(id, true);
    });
    const RunOutput r = Run({"-m", U8(model), "-b", U8(batch)});
    ASSERT_EQ(r.code, 0) << r.Text();
    const fs::path folder = U8(raster) + "_mw1";
    ASSERT_TRUE(fs::is_directory(folder)) << r.Text();
    // File stem (metric, with the class for class metrics) -> expected value in every window.
    const double enn = 30.0 * std::sqrt(10.0);
    std::map<std::string, double> expected;
    // Maps each output file to the value every window must hold: 0 for stems containing enn_sd or
    // enn_cv, and enn for enn_mn. Stems are lowercased first. Stems ending in "_2" are skipped,
    // and any other files are ignored.
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string stem = e.path().stem().u8string();
        for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Class 2, one patch in every window, has no neighbour distance.
        if (stem.size() > 2 && stem.compare(stem.size() - 2, 2, "_2") == 0) continue;
        if (stem.find("enn_sd") != std::string::npos || stem.find("enn_cv") != std::string::npos)
            expected[e.path().filename().u8string()] = 0.0;
        else if (stem.find("enn_mn") != std::string::npos)
            expected[e.path().filename().u8string()] = enn;
    }
    // At least five files must have matched, so that missing outputs cannot pass with nothing
    // checked.
    ASSERT_GE(expected.size(), 5u) << r.Text();
    for (const auto& [name, value] : expected) {
        GDALDatasetH out = GDALOpen(U8(folder / name).c_str(), GA_ReadOnly);
        ASSERT_NE(out, nullptr) << name;
        std::vector<float> v(static_cast<size_t>(rows) * cols);
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(out, 1), GF_Read, 0, 0, cols, rows, v.data(), cols, rows,
                               GDT_Float32, 0, 0),
                  CE_None);
        GDALClose(out);
        int windows = 0, wrong = 0;
        float example = 0.0f;
        for (float f : v) {
            // −999 marks cells where no window centre lies.
            if (f == -999.0f) continue;  // no window centre
            ++windows;
            // An expected 0 must be exactly 0.0f; the mean may differ by less than 1e-3 m.
            const bool right = value == 0.0 ? f == 0.0f : std::fabs(f - value) < 1e-3;
            // Keeps the first wrong value for the failure message while still counting all of
            // them.
            if (!right && wrong++ == 0) example = f;
        }
        EXPECT_GT(windows, 100) << name;
        EXPECT_EQ(wrong, 0) << name << ": " << example << " where " << value << " belongs";
    }
}

// A layer far larger than the memory the program may take: the check that
// reads it before the run stops, says why and ends with the out-of-memory code.
TEST_F(ConsoleTest, RunningOutOfMemoryEndsWithTen) {
    // 40000 x 40000 cells of 4 bytes (6.4 GB) in a sparse file of a few kilobytes.
    const fs::path raster = m_Dir.path() / "vast.tif";
    // The GTiff driver writes a tiled, sparse file, and no block is ever written. The 40000 x
    // 40000 Int32 raster therefore stays below 100000 bytes on disk, as checked after closing.
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=1024", "BLOCKYSIZE=1024", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH ds = GDALCreate(driver, U8(raster).c_str(), 40000, 40000, 1, GDT_Int32, const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    double transform[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, transform);
    GDALClose(ds);
    ASSERT_LT(fs::file_size(raster), 100000u);
    const fs::path batch = m_Dir.path() / "vast.vbl";
    vlmtest::WriteFileBytes(batch, U8(raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    // 2 GB of address space: the program starts, the layer cannot be held.
    const RunOutput r = Run({"-m", U8(s_Files.model), "-b", U8(batch), "-o", U8(m_Dir.path() / "vast")},
                            std::string(), fs::path(), "ulimit -v 2000000; ");
    // Exit code 10 for memory, with the memory message as the last line. The thread advice must be
    // absent, no layer is analysed and no results are written.
    EXPECT_EQ(r.code, 10) << r.Text();
    ASSERT_GE(r.lines.size(), 2u);
    // No thread was made for the layer: fewer would not help, and are not advised.
    EXPECT_EQ(r.lines.back(),
              "The application cannot allocate enough memory to continue analysis. See help for memory requirements.")
        << r.Text();
    EXPECT_FALSE(r.HasLine("Set VLM_THREADS to fewer threads, or give the program more memory.")) << r.Text();
    EXPECT_FALSE(r.HasLineStartingWith("Analyzing file:")) << r.Text();
    EXPECT_FALSE(fs::exists(ResultFile(m_Dir.path() / "vast", "land")));
}

// Three bases that cannot take results: a missing folder, the same with a trailing separator, and
// a base whose .land name is already a folder. Each ends with 5 and its own message before any
// analysis.
TEST_F(ConsoleTest, ResultsThatCannotBeWrittenEndWithFiveBeforeTheRun) {
    const fs::path missing = m_Dir.path() / "no_such_folder";
    fs::create_directories(m_Dir.path() / "blocked.land" / "inside");
    const struct {
        const char* what;
        std::string base;
        std::string message;
    } cases[] = {
        {"missing folder", U8(missing / "res"), "'" + U8(missing) + "' must be an existing folder."},
        {"missing folder with separator", U8(missing) + "/", "'" + U8(missing) + "' must be an existing folder."},
        {"folder in the way", U8(m_Dir.path() / "blocked"),
         "'" + U8(m_Dir.path() / "blocked.land") + "' is a folder, not a result file; it is left as it is."},
    };
    for (const auto& c : cases) {
        const RunOutput r = Run({"-m", U8(s_Files.model), "-o", c.base});
        EXPECT_EQ(r.code, 5) << c.what << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine(c.message)) << c.what << "\n" << r.Text();
        // Checked before the analysis: nothing runs.
        EXPECT_FALSE(r.HasLineStartingWith("Analyzing file")) << c.what << "\n" << r.Text();
        EXPECT_FALSE(r.HasLineStartingWith("Run completed")) << c.what << "\n" << r.Text();
    }
    // Nothing was created: the missing folder is still missing, and the blocking folder keeps its
    // content, gets no backup and gets no patch file beside it.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_directory(m_Dir.path() / "blocked.land" / "inside"));
    EXPECT_FALSE(fs::exists(m_Dir.path() / "blocked.land_bk1"));
    EXPECT_FALSE(fs::exists(m_Dir.path() / "blocked.patch"));
}

// The names in a folder that do not start with a dot, sorted.
std::vector<std::string> VisibleNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().u8string();
        if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Names starting with a dot, in the order the directory listing gives them.
std::vector<std::string> HiddenNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().u8string()[0] == '.') names.push_back(e.path().filename().u8string());
    return names;
}

// A folder given as -o, with or without a trailing separator, takes the model file's stem. Exactly
// the four small.* files must appear in it, with no hidden file left.
TEST_F(ConsoleTest, FolderAsOutputTakesTheModelFilesStem) {
    fs::create_directories(m_Dir.path() / "with_sep");
    fs::create_directories(m_Dir.path() / "existing");
    const struct {
        std::string value;
        fs::path folder;
    } cases[] = {
        {U8(m_Dir.path() / "with_sep") + "/", m_Dir.path() / "with_sep"},
        {U8(m_Dir.path() / "existing"), m_Dir.path() / "existing"},
    };
    for (const auto& c : cases) {
        const RunOutput r = Run({"-m", U8(s_Files.model), "-o", c.value});
        EXPECT_EQ(r.code, 0) << c.value << "\n" << r.Text();
        // The model file is small.vmd.
        EXPECT_TRUE(r.HasLine("Results saved using base file name: " + U8(c.folder / "small") + ".")) << r.Text();
        EXPECT_EQ(VisibleNames(c.folder),
                  (std::vector<std::string>{"small.adj", "small.class", "small.land", "small.patch"}));
        EXPECT_TRUE(HiddenNames(c.folder).empty());
    }
    // Nothing beside the folders.
    EXPECT_FALSE(fs::exists(m_Dir.path() / "existing.patch"));
    EXPECT_FALSE(fs::exists(m_Dir.path() / "with_sep" / ".patch"));
}

// A first run writes the reference set. Two runs then hit a file-size limit. Both must end with 5
// without the saved line, and every earlier file must keep its name and bytes. Hidden files must
// match those before each run.
TEST_F(ConsoleTest, InterruptedOrFailedWritesLeaveTheEarlierResults) {
    const fs::path folder = m_Dir.path() / "out";
    fs::create_directories(folder);
    const fs::path base = folder / "res";
    ASSERT_EQ(Run({"-m", U8(s_Files.model), "-o", U8(base)}).code, 0);
    const std::vector<std::string> before = VisibleNames(folder);
    std::map<std::string, std::string> bytes;
    for (const auto& name : before) bytes[name] = vlmtest::ReadFileBytes(folder / name);
    // Writes past half the patch file fail; the standard output fits below.
    const size_t blocks = bytes["res.patch"].size() / 2 / 512;
    // Guards against a patch file too small for such a limit to leave room for the other writes.
    ASSERT_GE(blocks, 3u) << bytes["res.patch"].size();
    const std::string limit = "ulimit -f " + std::to_string(blocks) + "; ";
    const struct {
        const char* what;
        std::string shell;
        int code;
    } cases[] = {
        {"size limit", limit, 5},                    // the program ignores the size signal itself
        {"disk full", "trap '' XFSZ; " + limit, 5},  // the write fails and is reported
    };
    for (const auto& c : cases) {
        const std::vector<std::string> hidden = HiddenNames(folder);
        const RunOutput r = Run({"-m", U8(s_Files.model), "-o", U8(base)}, std::string(), fs::path(), c.shell);
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.Text();
        EXPECT_FALSE(r.HasLineStartingWith("Results saved")) << c.what << "\n" << r.Text();
        EXPECT_EQ(VisibleNames(folder), before) << c.what;
        for (const auto& name : before) EXPECT_EQ(vlmtest::ReadFileBytes(folder / name), bytes[name]) << name;
        if (c.code == 5) {
            EXPECT_TRUE(r.HasLine("Error(s) encountered while trying to create output files.")) << r.Text();
            EXPECT_EQ(HiddenNames(folder), hidden) << c.what;  // a run that ends cleans up
        }
    }
    // The next run that can write moves the earlier files aside as usual.
    ASSERT_EQ(Run({"-m", U8(s_Files.model), "-o", U8(base)}).code, 0);
    EXPECT_EQ(vlmtest::ReadFileBytes(folder / "res.patch_bk1"), bytes["res.patch"]);
}

// Eight runs start at once on one base, each with its own copy of the raster, so the name in a
// file tells which run wrote it. Each run's output is kept together with its exit code.
TEST_F(ConsoleTest, RunsStartedTogetherOnOneBasePathEachKeepACompleteSet) {
    // Eight copies of the raster, one per run, so every file tells its run.
    const int kRuns = 8;
    const std::string line = vlmtest::ReadFileBytes(s_Files.batch);
    const std::string raster = U8(s_Files.raster);
    ASSERT_NE(line.find(raster), std::string::npos) << line;
    const fs::path folder = m_Dir.path() / "shared";
    fs::create_directories(folder);
    std::string script;
    for (int i = 0; i < kRuns; ++i) {
        const fs::path copy = m_Dir.path() / ("run" + std::to_string(i) + ".tif");
        fs::copy_file(s_Files.raster, copy);
        std::string batch = line;
        batch.replace(batch.find(raster), raster.size(), U8(copy));
        const fs::path batch_file = m_Dir.path() / ("run" + std::to_string(i) + ".vbl");
        vlmtest::WriteFileBytes(batch_file, batch);
        const std::string out = U8(m_Dir.path() / ("out" + std::to_string(i) + ".txt"));
        // Each run goes into a background subshell that appends "$?" to its output file; the final
        // wait holds system until all eight end.
        script += "( " + Quote(VLM_CMD_PATH) + " -m " + Quote(U8(s_Files.model)) + " -b " + Quote(U8(batch_file)) +
                  " -o " + Quote(U8(folder / "res")) + " >" + Quote(out) + " 2>&1; echo $? >>" + Quote(out) +
                  " ) & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0);

    const std::string saved = "Results saved using base file name: " + U8(folder / "res") + ".";
    for (int i = 0; i < kRuns; ++i) {
        const std::string out = vlmtest::ReadFileBytes(m_Dir.path() / ("out" + std::to_string(i) + ".txt"));
        EXPECT_NE(out.find(saved + "\n"), std::string::npos) << out;
        // The last two characters are the exit code appended by echo, which must be 0.
        EXPECT_EQ(out.substr(out.size() - 2), "0\n") << out;
    }
    // One set under the base name and one under each of _bk1 to _bk7, each
    // written whole by one run.
    std::vector<std::string> expected;
    // Four levels x (the base name + _bk1 to _bk7) gives 32 expected names.
    for (const char* level : {"adj", "class", "land", "patch"}) {
        expected.push_back(std::string("res.") + level);
        for (int n = 1; n < kRuns; ++n) expected.push_back(std::string("res.") + level + "_bk" + std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(VisibleNames(folder), expected);
    EXPECT_TRUE(HiddenNames(folder).empty());
    // Same raster, same rows: every patch file as long as the first.
    const std::string reference_patch = vlmtest::ReadFileBytes(folder / "res.patch");
    ASSERT_GT(std::count(reference_patch.begin(), reference_patch.end(), '\n'), 2);
    std::set<int> runs_seen;
    // For each of the eight sets, all four files must name the same single run and end with a line
    // break. The patch file must have as many lines as the reference. Eight distinct owners mean
    // every run's set survived whole.
    for (int n = 0; n < kRuns; ++n) {
        const std::string tail = n == 0 ? std::string() : "_bk" + std::to_string(n);
        int owner = -1;
        for (const char* level : {"patch", "class", "land", "adj"}) {
            const std::string text = vlmtest::ReadFileBytes(folder / (std::string("res.") + level + tail));
            ASSERT_FALSE(text.empty()) << level << tail;
            EXPECT_EQ(text.back(), '\n') << level << tail;
            for (int i = 0; i < kRuns; ++i) {
                if (text.find("run" + std::to_string(i) + ".tif") == std::string::npos) continue;
                if (owner < 0) owner = i;
                EXPECT_EQ(owner, i) << "files of two runs under one name: " << level << tail;
            }
        }
        ASSERT_GE(owner, 0) << tail;
        runs_seen.insert(owner);
        const std::string patch = vlmtest::ReadFileBytes(folder / ("res.patch" + tail));
        EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'),
                  std::count(reference_patch.begin(), reference_patch.end(), '\n'))
            << tail;
    }
    EXPECT_EQ(runs_seen.size(), static_cast<size_t>(kRuns));
}

// Non-ASCII names for the folder, the model and the base. The run must succeed and report the base
// unchanged under both the C and C.UTF-8 locales.
TEST_F(ConsoleTest, NonAsciiPathsWorkWhateverTheLocale) {
    const fs::path folder = m_Dir.path() / fs::u8path(u8"r\u00e9sultats \u00e5");
    fs::create_directories(folder);
    const fs::path model = folder / fs::u8path(u8"m\u00f6del.vmd");
    fs::copy_file(s_Files.model, model);
    const fs::path base = folder / fs::u8path(u8"\u00e9t\u00e9");
    for (const char* env : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        const RunOutput r = Run({"-m", U8(model), "-o", U8(base)}, env);
        EXPECT_EQ(r.code, 0) << env << "\n" << r.Text();
        EXPECT_TRUE(r.HasLine("Results saved using base file name: " + U8(base) + ".")) << env << "\n" << r.Text();
    }
    EXPECT_TRUE(fs::is_regular_file(ResultFile(base, "land")));
}

}  // namespace

namespace {

// The example generator: same files on every run, usable after a move.
class ExampleTest : public ::testing::Test {
protected:
    // Detaches the log with set_Log(nullptr) and keeps the previous one, then installs a console
    // session. TearDown puts both back in reverse order.
    void SetUp() override {
        m_Log = vlm::set_Log(nullptr);
        m_Session = vlm::create_Session(vlm::MakeConsoleUI());
        m_Previous = vlm::set_Session(m_Session);
        m_Spec.name = "tiny";
        m_Spec.rows = 40;
        m_Spec.cols = 30;
        m_Spec.feature = 6.0;
    }
    void TearDown() override {
        vlm::set_Session(m_Previous);
        vlm::set_Log(m_Log);
    }
    std::shared_ptr<vlm::ILog> m_Log;
    std::shared_ptr<vlm::ISession> m_Session, m_Previous;
    vlmexample::ExampleSpec m_Spec;
};

// Two separate folders, one spec: the raster, contrast and descriptor files must be
// byte-identical. The descriptors must hold their header and six class rows, and the batch line
// must name the folder's own raster.
TEST_F(ExampleTest, SameSpecGivesTheSameFiles) {
    vlmtest::TempDir a, b;
    vlmexample::ExampleFiles fa, fb;
    ASSERT_TRUE(vlmexample::MakeExample(a.path(), m_Spec, &fa));
    ASSERT_TRUE(vlmexample::MakeExample(b.path(), m_Spec, &fb));
    EXPECT_EQ(vlmtest::ReadFileBytes(fa.raster), vlmtest::ReadFileBytes(fb.raster));
    EXPECT_EQ(vlmtest::ReadFileBytes(fa.contrast), vlmtest::ReadFileBytes(fb.contrast));
    const std::string vds = vlmtest::ReadFileBytes(fa.descriptors);
    EXPECT_EQ(vds, vlmtest::ReadFileBytes(fb.descriptors));
    EXPECT_EQ(vds.rfind("ID, Name, Enabled, IsBackground\n", 0), 0u) << vds;
    for (const char* row : {"1, forest,", "2, grassland,", "3, cropland,", "4, wetland,", "5, water,", "6, urban,"})
        EXPECT_NE(vds.find(std::string("\n") + row), std::string::npos) << row << "\n" << vds;
    EXPECT_EQ(vlmtest::ReadFileBytes(fa.batch), U8(fa.raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
}

// Regular files made in a are copied to b, then MakeExample runs on b. The batch and the stored
// model must both name b's files.
TEST_F(ExampleTest, MovedFolderGetsBatchAndModelRewritten) {
    vlmtest::TempDir a, b;
    vlmexample::ExampleFiles fa, fb;
    ASSERT_TRUE(vlmexample::MakeExample(a.path(), m_Spec, &fa));
    for (const auto& entry : fs::directory_iterator(a.path()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), b.path() / entry.path().filename());
    ASSERT_TRUE(vlmexample::MakeExample(b.path(), m_Spec, &fb));
    EXPECT_EQ(vlmtest::ReadFileBytes(fb.batch), U8(fb.raster) + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");

    // The model is opened through the SQLite store, and the stored table paths and layer path are
    // checked against b.
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    ASSERT_EQ(vlm::create_DB_SQLite3()->Open(model, vlm::FromPath(fb.model)), vlm::vlmSuccess);
    EXPECT_EQ(model->get_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS), vlm::FromPath(fb.descriptors));
    EXPECT_EQ(model->get_String(vlm::pclTABLE_PATH_EDGE_CONTRAST), vlm::FromPath(fb.contrast));
    ASSERT_EQ(model->get_InputBatch()->get_IdxEnd(), 1);
    EXPECT_EQ(model->get_InputBatch()->get_Layer(0)->get_NameExternal(), vlm::FromPath(fb.raster));
}

}  // namespace
