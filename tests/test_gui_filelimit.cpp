// The built windowed program under a file-size limit that no write fits:
// its writes (the recent-file list it keeps when its frame closes) fail, and
// the program ends as usual instead of being ended by the size signal.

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

TEST(GuiFileLimit, AWritePastTheLimitDoesNotEndTheProgram)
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
    // The limit and the size signal's default action hold for the program
    // alone; the shell that notes its exit status writes past no limit.
    const fs::path status = dir.path() / "status.txt";
    const std::string command = "cd '" + dir.path().string() + "' && (trap - XFSZ; ulimit -f 0; HOME='" +
                                (dir.path() / "home").string() + "' VLM_GUI_TEST_CLOSE_MS=1500 exec timeout -k 10 120 '" +
                                std::string(VLM_GUI_EXE) + "' start.vmd > /dev/null 2>&1); echo $? > '" +
                                status.string() + "'";
    std::system(command.c_str());
    EXPECT_EQ(vlmtest::ReadFileBytes(status), "0\n");
}
