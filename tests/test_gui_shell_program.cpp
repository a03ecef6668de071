// The built windowed program, started as a user would start it: with a
// model file named on the command line (relative to the working folder),
// and again without one. The test harness asks the program (through its
// test-only environment switch) to report its frame and close after a
// moment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "console/console_log.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"

namespace fs = std::filesystem;

namespace {

struct Started
{
    int exit_code = -1;
    std::string out;
};

Started StartProgram(const fs::path& folder, const std::string& argument)
{
    const fs::path out = folder / "out.txt";
    const std::string command = "cd '" + folder.string() + "' && HOME='" + (folder / "home").string() +
                                "' VLM_GUI_TEST_CLOSE_MS=1500 timeout -k 10 120 '" + std::string(VLM_GUI_EXE) + "' " +
                                argument + " > '" + out.string() + "' 2> /dev/null";
    Started started;
    const int status = std::system(command.c_str());
    started.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    started.out = vlmtest::ReadFileBytes(out);
    return started;
}

}  // namespace

TEST(GuiProgram, StartsWithAModelFileAndKeepsItInTheRecentFiles)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (run the tests under xvfb-run)";
    vlmtest::TempDir dir;
    fs::create_directories(dir.path() / "home");
    {
        auto session = vlm::create_Session(vlm::MakeConsoleUI());
        auto previous = vlm::set_Session(session);
        auto model = vlm::create_Model_CAT(1);
        ASSERT_EQ(vlm::create_DB_SQLite3()->Create(model, dir.wpath("start.vmd")), 1);
        vlm::set_Session(previous);
    }
    const fs::path model = dir.path() / "start.vmd";

    // First start on this machine: no recent files but the one just opened.
    Started first = StartProgram(dir.path(), "start.vmd");
    EXPECT_NE(first.out.find("recent file 1: " + model.string() + "\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("recent file 2"), std::string::npos) << first.out;
    EXPECT_EQ(first.exit_code, 0);
    // With a document open the frame carries the document's name.
    EXPECT_NE(first.out.find("frame title: start.vmd\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("document: " + model.string() + "\n"), std::string::npos) << first.out;

    // The recent-file list was written when the frame closed.
    const std::string config = vlmtest::ReadFileBytes(dir.path() / "home" / ".VELMORA");
    EXPECT_NE(config.find("[FileHistory]"), std::string::npos) << config;
    EXPECT_NE(config.find("file1=" + model.string()), std::string::npos) << config;

    Started second = StartProgram(dir.path(), "");
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_NE(second.out.find("frame title: Velmora v4.2.1\n"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("document: none\n"), std::string::npos) << second.out;
    // ... and the next start lists it as the first recent file.
    EXPECT_NE(second.out.find("recent file 1: " + model.string() + "\n"), std::string::npos) << second.out;
}
