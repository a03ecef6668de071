// The example writer as a user starts it: asking for help, or mistyping an
// option, shows how to call it and leaves the working folder as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Outcome
{
    int code = -1;
    std::string out;
    std::string err;
};

Outcome RunIn(const fs::path& folder, const std::string& argument)
{
    const fs::path out = folder / ".." / (folder.filename().string() + ".out");
    const fs::path err = folder / ".." / (folder.filename().string() + ".err");
    const std::string command = "cd '" + folder.string() + "' && '" + std::string(MAKE_EXAMPLE_PATH) + "' " +
                                argument + " > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = vlmtest::ReadFileBytes(out);
    outcome.err = vlmtest::ReadFileBytes(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

bool IsEmptyFolder(const fs::path& folder)
{
    return fs::is_directory(folder) && fs::directory_iterator(folder) == fs::directory_iterator();
}

}  // namespace

TEST(MakeExample, AnOptionIsNeverTakenForTheFolder)
{
    struct Case
    {
        const char* argument;
        bool asked_for_help;  // usage on standard output and success
    };
    const Case cases[] = {
        {"--help", true},
        {"-h", true},
        {"--force --help", true},
        {"--frobnicate", false},
        {"-x some_folder", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        vlmtest::TempDir dir;
        const fs::path work = dir / "work";
        fs::create_directories(work);
        const Outcome outcome = RunIn(work, c.argument);
        EXPECT_TRUE(IsEmptyFolder(work)) << "something was written";
        const std::string& usage_text = c.asked_for_help ? outcome.out : outcome.err;
        EXPECT_NE(usage_text.find("Usage: make_example <examples folder> [--force]"), std::string::npos)
            << "out: " << outcome.out << "\nerr: " << outcome.err;
        EXPECT_EQ(outcome.code, c.asked_for_help ? 0 : 1);
    }
}

// A folder whose name begins with '-' can still be chosen, after "--".
TEST(MakeExample, AFolderNamedLikeAnOptionFollowsTheEndOfOptions)
{
    vlmtest::TempDir dir;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const Outcome outcome = RunIn(work, "-- -examples");
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(fs::is_directory(work / "-examples"));
    EXPECT_FALSE(IsEmptyFolder(work / "-examples"));
}
