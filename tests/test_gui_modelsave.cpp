// The windowed program's Save takes the road every model save takes: a model
// holding a change another program has not finished is not replaced, and
// the user is told why and what to do; what a killed save left beside it
// goes, unless it holds a file of the user's, and then the log says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <wx/docview.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/textconv.h"
#include "vlm_gui/app.h"
#include "vlm_gui/doc_categorical.h"

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("modelsave");
    return new CVLM_App;
}

namespace
{

constexpr auto& App = vlmtest::StartedApp;

wxDocManager& Docs()
{
    return *App().GetDocManager();
}

}  // namespace

// An unfinished change beside the model (a journal with content of the
// user's own): the save is refused, the message box gives the reason and the
// advice, and the model and the journal stay as they were.
TEST(GuiModelSave, ASaveBesideAnUnfinishedChangeIsRefusedWithItsReason)
{
    vlmtest::TempDir dir;
    vlmtest::CloseAllDocuments(Docs());
    wxDocument* created = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    vlmtest::PumpEvents(100);
    auto* doc = wxDynamicCast(created, CVLM_DocCategorical);
    ASSERT_NE(doc, nullptr);
    const std::filesystem::path model = dir / "plan.vmd";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(dir.wpath("plan.vmd"))));
    const std::string before = vlmtest::ReadFileBytes(model);
    const std::filesystem::path journal = dir / "plan.vmd-journal";
    const std::string change = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7" + std::string(1016, '\x07');
    vlmtest::WriteFileBytes(journal, change);

    vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_OK; });
    EXPECT_FALSE(doc->OnSaveDocument(wxString(dir.wpath("plan.vmd"))));
    vlmtest::PumpEvents(50);
    ASSERT_EQ(answer.count(), 1);
    const std::wstring said = answer.seen().front().message.ToStdWstring();
    EXPECT_NE(said.find(L"cannot be saved: beside it stands \"" + dir.wpath("plan.vmd-journal") +
                        L"\" (a file of yours)"),
              std::wstring::npos)
        << vlm::ToUtf8(said);
    EXPECT_NE(said.find(L"sqlite3 \"" + dir.wpath("plan.vmd") + L"\" \"PRAGMA integrity_check\""), std::wstring::npos)
        << vlm::ToUtf8(said);
    EXPECT_TRUE(vlmtest::ReadFileBytes(model) == before) << "the model was replaced";
    EXPECT_TRUE(vlmtest::ReadFileBytes(journal) == change) << "the journal changed";
    vlmtest::CloseAllDocuments(Docs());
}

// A disk that shows every file as another user's (bindfs --force-user): the
// user's own model saved there is the user's to replace, and Save does so.
TEST(GuiModelSave, SaveReplacesTheUsersModelOnADiskThatMakesOwnersUp)
{
    vlmtest::TempDir dir;
    if (vlmtest::RunProgram("/bin/sh", {"-c", "command -v bindfs"}, dir.path()).code != 0)
        GTEST_SKIP() << "bindfs is not installed";
    const std::filesystem::path source = dir / "disk";
    const std::filesystem::path mount = dir / "mnt";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(mount);
    const auto mounted = vlmtest::RunProgram(
        "bindfs", {"--force-user=nobody", "--force-group=nogroup", source.string(), mount.string()}, dir.path());
    if (mounted.code != 0) GTEST_SKIP() << "FUSE cannot mount here: " << mounted.out;
    struct Unmount {
        std::filesystem::path at;
        vlmtest::TempDir& dir;
        ~Unmount() { vlmtest::RunProgram("umount", {at.string()}, dir.path()); }
    } unmount{mount, dir};

    vlmtest::CloseAllDocuments(Docs());
    wxDocument* created = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    vlmtest::PumpEvents(100);
    auto* doc = wxDynamicCast(created, CVLM_DocCategorical);
    ASSERT_NE(doc, nullptr);
    const std::wstring model = vlm::FromPath(mount / "plan.vmd");
    ASSERT_TRUE(doc->OnSaveDocument(wxString(model)));
    const auto first = std::filesystem::status(source / "plan.vmd");
    ASSERT_TRUE(std::filesystem::is_regular_file(first));
    struct stat before {};
    ASSERT_EQ(::stat((source / "plan.vmd").c_str(), &before), 0);

    vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_OK; });
    EXPECT_TRUE(doc->OnSaveDocument(wxString(model)));
    vlmtest::PumpEvents(50);
    for (const auto& seen : answer.seen()) ADD_FAILURE() << vlm::ToUtf8(seen.message.ToStdWstring());
    struct stat after {};
    ASSERT_EQ(::stat((source / "plan.vmd").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the earlier model was not replaced";
    for (const auto& e : std::filesystem::directory_iterator(source))
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
    vlmtest::CloseAllDocuments(Docs());
}

// Hidden folders a killed save left beside the model, marked by a run of an
// earlier boot of this machine: the next Save takes away the one holding
// what that save wrote, and leaves the one holding a file of the user's
// whole, naming it in the program's log.
TEST(GuiModelSave, ASaveNamesAKilledSavesFolderHoldingAUsersFileAndLeavesIt)
{
    vlmtest::TempDir dir;
    std::string machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (machine.empty() && std::filesystem::exists(path))
            machine = vlmtest::ReadFileBytes(path).substr(0, 32);
    if (machine.empty()) GTEST_SKIP() << "the system names no machine: nothing is marked";
    const std::string mark = "vlm private folder\nmachine " + machine +
                             "\nboot 00000000-0000-0000-0000-000000000000\npidns 1\ntimens 0\npid 1\nstart 1\n"
                             "written 1\nfiles\nfile plan.vmd\nfile model.vmd\n";
    struct Left {
        const char* name;
        const char* file;
        bool goes;
    };
    const Left left[] = {{".~plan.vmd.Kill01", "model.vmd", true}, {".~plan.vmd.Kill02", "thesis.docx", false}};
    for (const Left& l : left) {
        const std::filesystem::path at = dir / l.name;
        std::filesystem::create_directory(at);
        vlmtest::WriteFileBytes(at / ".~vlm.mark", mark);
        vlmtest::WriteFileBytes(at / l.file, "x");
        ASSERT_EQ(::chmod(at.c_str(), 0700), 0);
    }

    vlmtest::CloseAllDocuments(Docs());
    wxDocument* created = Docs().CreateDocument(wxEmptyString, wxDOC_NEW);
    vlmtest::PumpEvents(100);
    auto* doc = wxDynamicCast(created, CVLM_DocCategorical);
    ASSERT_NE(doc, nullptr);
    vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_OK; });
    EXPECT_TRUE(doc->OnSaveDocument(wxString(dir.wpath("plan.vmd"))));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "plan.vmd"));
    const wxString log = vlmtest::ActivityLog(doc);
    for (const Left& l : left) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(std::filesystem::exists(dir / l.name / l.file), !l.goes);
        EXPECT_EQ(std::filesystem::exists(dir / l.name), !l.goes);
        EXPECT_EQ(log.Contains(wxString(dir.wpath(l.name))), !l.goes) << log;
    }
    EXPECT_TRUE(log.Contains("you may remove it")) << log;
    vlmtest::CloseAllDocuments(Docs());
}
