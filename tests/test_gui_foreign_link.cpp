// The windowed program's save of a model in a folder that another user can
// write: a link that user planted at the model's name is not followed, and
// the user's own link still is; a file of that user's at the name is neither
// replaced nor taken in. Long names save and load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/docview.h>

#include "support/gui_test_main.h"
#include "support/gui_shell_support.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_gui/app.h"
#include "vlm_gui/doc_categorical.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("foreignlink");
    return new CVLM_App;
}

namespace {

constexpr auto& App = vlmtest::StartedApp;

// Runs the helper that acts as the user "nobody"; its exit code.
int AsForeignUser(const std::string& args)
{
    const int status = std::system((vlmtest::Quote(FOREIGN_USER_PATH) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GuiForeignLink, SavingAModelDoesNotFollowALinkAnotherUserPlantedAtItsName)
{
    if (AsForeignUser("check") != 0)
        GTEST_SKIP() << "no other user to act as (the tests must run as root, with a user \"nobody\")";
    vlmtest::TempDir dir;
    const fs::path shared = dir / "shared";
    const fs::path victims = dir / "victims";
    fs::create_directories(shared);
    fs::create_directories(victims);
    // Sticky, as /tmp: the user's own links there are followed.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(victims, fs::perms::owner_all);
    ASSERT_EQ(AsForeignUser("link " + vlmtest::Quote((victims / "other.vmd").string()) + " " +
                            vlmtest::Quote((shared / "model.vmd").string())),
              0);

    wxDocManager& docs = *App().GetDocManager();
    vlmtest::CloseAllDocuments(docs);
    auto* doc = wxDynamicCast(docs.CreateDocument(wxEmptyString, wxDOC_NEW), CVLM_DocCategorical);
    vlmtest::PumpEvents(100);
    ASSERT_NE(doc, nullptr);
    // The victim's own model, which the link leads to.
    doc->GetModel()->set_Description(L"the victim's model");
    ASSERT_TRUE(doc->OnSaveDocument(wxString((victims / "other.vmd").wstring())));
    const std::string victim = vlmtest::ReadFileBytes(victims / "other.vmd");
    doc->GetModel()->set_Description(L"saved beside another user's link");
    {
        vlmtest::LogCapture log;
        vlmtest::ModalAnswerer told;
        EXPECT_FALSE(doc->OnSaveDocument(wxString((shared / "model.vmd").wstring())));
        // The log names the link and its owner.
        const std::wstring link = L"'" + (shared / "model.vmd").wstring() + L"' is a link that belongs to another user (nobody)";
        bool named = false;
        for (const std::wstring& text : log.Texts())
            named = named || text.find(link) != std::wstring::npos;
        EXPECT_TRUE(named);
    }
    EXPECT_TRUE(vlmtest::ReadFileBytes(victims / "other.vmd") == victim);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "model.vmd")));

    // The user's own link to a model kept elsewhere is saved through.
    fs::create_symlink(victims / "mine.vmd", shared / "mine.vmd");
    EXPECT_TRUE(doc->OnSaveDocument(wxString((shared / "mine.vmd").wstring())));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victims / "mine.vmd")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "mine.vmd")));
    vlmtest::CloseAllDocuments(docs);
}

TEST(GuiForeignLink, SaveRefusesAnotherUsersFileAtTheNameAndTakesLongNames)
{
    if (AsForeignUser("check") != 0)
        GTEST_SKIP() << "no other user to act as (the tests must run as root, with a user \"nobody\")";
    vlmtest::TempDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    // Another user's file at the name, open to all and set-user-id.
    const fs::path theirs = shared / "theirs.vmd";
    vlmtest::WriteFileBytes(theirs, "another user's file\n");
    ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 06777), 0);
    // A file name of 250 bytes under a path of 4000.
    fs::path deep = dir.path();
    while (deep.string().size() < 3750)
        deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const fs::path long_path = deep / (std::string(4000 - deep.string().size() - 1 - 4, 'm') + ".vmd");
    const fs::path long_leaf = dir / (std::string(246, 'n') + ".vmd");

    wxDocManager& docs = *App().GetDocManager();
    vlmtest::CloseAllDocuments(docs);
    auto* doc = wxDynamicCast(docs.CreateDocument(wxEmptyString, wxDOC_NEW), CVLM_DocCategorical);
    vlmtest::PumpEvents(100);
    ASSERT_NE(doc, nullptr);
    doc->GetModel()->set_Description(L"saved by the user");
    {
        vlmtest::LogCapture log;
        vlmtest::ModalAnswerer told;
        EXPECT_FALSE(doc->OnSaveDocument(wxString(theirs.wstring())));
        bool named = false;
        for (const std::wstring& text : log.Texts())
            named = named || text.find(L"nobody") != std::wstring::npos;
        EXPECT_TRUE(named) << "the refusal does not name the file's owner";
    }
    struct stat st {};
    ASSERT_EQ(::lstat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 06777u);
    EXPECT_EQ(vlmtest::ReadFileBytes(theirs), "another user's file\n");

    for (const fs::path& path : {long_path, long_leaf})
    {
        SCOPED_TRACE(std::to_string(path.string().size()) + " bytes");
        EXPECT_TRUE(doc->OnSaveDocument(wxString(path.wstring())));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_TRUE(doc->OnOpenDocument(wxString(path.wstring())));
    }
    EXPECT_EQ(long_path.string().size(), 4000u);
    EXPECT_EQ(long_leaf.filename().string().size(), 250u);
    vlmtest::CloseAllDocuments(docs);
}

}  // namespace
