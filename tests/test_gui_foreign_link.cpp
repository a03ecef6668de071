// The windowed program's save of a model in a folder that another user can
// write: a link that user planted at the model's name is not followed, and
// the user's own link still is.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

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
    fs::permissions(shared, fs::perms::all);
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

}  // namespace
