// The windowed program's value dialogs and the Input layers page hand on the
// values the user and the map gave, on a screen of each size a user has:
// whole-number parameters take only whole numbers, a value shown is the value
// held (OK with no change changes nothing), Export and Import batch keep a
// cell size to its last digit, the table fields show the end of their paths
// and the layer list keeps the last folder names whole beside a long name.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "bench/gen_landscape.h"
#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("values");
    return new CVLM_App;
}

namespace {

using vlmtest::AsciiLayer;
using vlmtest::ShownText;

using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::MaximisedFrame;
using vlmtest::Quote;
constexpr auto& App = vlmtest::StartedApp;
constexpr auto& NewDocument = vlmtest::NewModelDocument;

// The options notebook showing one of its pages (0 Input layers, 1 Analysis
// parameters).
void ShowOptionsPage(wxWindow* frame, int page)
{
    auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame);
    ASSERT_NE(options, nullptr);
    options->SetSelection(page);
    vlmtest::WaitForLayout();
}

// What a value dialog showed and what the program said after its OK.
struct Answered
{
    bool answered = false;
    wxString shown;
    std::vector<wxString> messages;
};

// Opens the value dialog of a button; once the dialog is up, the field is
// given the text typed (or left as it is shown when typed is null) and OK is
// pressed. Message boxes that follow are answered with OK and remembered.
Answered AnswerValueDialog(wxButton* button, const char* typed)
{
    Answered result;
    vlmtest::ModalAnswerer answer([&result, typed](wxDialog* dialog) -> int {
        auto* value = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog);
        if (!value)
            return wxID_OK;
        value->CallAfter([&result, value, typed]() {
            vlmtest::WaitForLayout(value);
            result.shown = value->m_ValueText->GetValue();
            if (typed)
                value->m_ValueText->ChangeValue(wxString::FromUTF8(typed));
            if (auto* ok = wxDynamicCast(value->FindWindow(wxID_OK), wxButton))
                Click(ok);
            result.answered = true;
            if (value->IsModal())  // OK refused: the test must not hang
                value->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    Click(button);
    vlmtest::PumpEvents(0);
    result.messages = answer.Messages();
    return result;
}

// The button of that name on the window of that name (the metric pages
// share their buttons' names).
wxButton* ButtonOn(wxWindow* frame, const char* page, const char* button)
{
    wxWindow* panel = wxWindow::FindWindowByName(page, frame);
    return panel ? FindNamed<wxButton>(button, panel) : nullptr;
}

// ------------------------------------------------------- whole numbers

// The tile side and the sample counts are whole numbers in the model file:
// a fraction is refused with the dialog's "Wrong entry" box and nothing
// changes, a whole number is taken and shown; the kernel sizes, real
// numbers in the file, still take a fraction.
TEST(GuiValues, WholeNumberParametersRefuseAFraction)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* button;
        const char* label;
        int32_t id;
        const char* typed;
        double stored;      // what the model holds afterwards
        const char* shown;  // the label afterwards
        const char* error;  // the box shown, or null
    };
    const Case cases[] = {
        {"ID_BTN_XUNI_SIDE_LENGTH", "ID_LBL_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, "300.5", 100.0,
         "Use a side length of 100.00 meters.", "Wrong entry for tile side: please try again"},
        {"ID_BTN_SAMPLE_COUNT_RNOV", "ID_LBL_SAMPLE_COUNT_RNOV", vlm::SAMPLE_COUNT_RNOV, "12.7", 100.0,
         "Generate 100 samples.", "Wrong entry for sample count: please try again"},
        {"ID_BTN_SAMPLE_COUNT_RWOV", "ID_LBL_SAMPLE_COUNT_RWOV", vlm::SAMPLE_COUNT_RWOV, "12.5", 100.0,
         "Generate 100 samples.", "Wrong entry for sample count: please try again"},
        {"ID_BTN_XUNI_SIDE_LENGTH", "ID_LBL_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, "300", 300.0,
         "Use a side length of 300.00 meters.", nullptr},
        {"ID_BTN_SAMPLE_COUNT_RNOV", "ID_LBL_SAMPLE_COUNT_RNOV", vlm::SAMPLE_COUNT_RNOV, "12", 12.0,
         "Generate 12 samples.", nullptr},
        {"ID_BTN_KS_ROUND_XMWA", "ID_RAD_KS_ROUND_XMWA", vlm::KERNEL_CIRCLE_RADIUS_XMWA, "10.5", 10.5,
         "Round with a radius of 10.50 meters.", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        CVLM_MainFrame* frame = MaximisedFrame();
        ShowOptionsPage(frame, 1);
        auto* button = FindNamed<wxButton>(c.button, frame);
        auto* label = FindNamed<wxControl>(c.label, frame);
        ASSERT_TRUE(button && label);
        doc->Modify(false);

        const Answered a = AnswerValueDialog(button, c.typed);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(doc->GetModel()->get_Numeric(c.id), c.stored);
        EXPECT_EQ(label->GetLabel(), wxString(c.shown));
        if (c.error)
        {
            EXPECT_EQ(a.messages, std::vector<wxString>{wxString(c.error)});
            EXPECT_FALSE(doc->IsModified());
        }
        else
        {
            EXPECT_TRUE(a.messages.empty()) << a.messages.front();
            EXPECT_TRUE(doc->IsModified());
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
}

// ------------------------------------------------------- values held

// Every real-valued dialog offers the value held in a form that reads back
// as that value: OK with no change leaves the model as it was, not even
// marked modified, and the field of the fixed depth shows it whole.
TEST(GuiValues, OkWithNoChangeKeepsTheValueHeld)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* page;  // a window holding the button, null for the frame
        int notebook_page;  // the options page to show, or -1
        const char* button;
        int32_t id;
    };
    const Case cases[] = {
        {"ID_CPNL_PATCH_AGGREGATION", -1, "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS},
        {"ID_CPNL_CLASS_AGGREGATION", -1, "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS},
        {"ID_CPNL_CLASS_AGGREGATION", -1, "ID_BTN_THRESHOLD_CHANGE", vlm::clTHRESHOLD_DISTANCE},
        {nullptr, 0, "ID_BTN_FIXED_EDGE_DEPTH_CHANGE", vlm::pclEDGE_DEPTH_FIXED_VAL},
        {nullptr, 1, "ID_BTN_KS_ROUND_XMWA", vlm::KERNEL_CIRCLE_RADIUS_XMWA},
        {nullptr, 1, "ID_BTN_XUNI_MAX_BORDER", vlm::BORDER_PERCENT_XUNI},
    };
    const double held = 123.456;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.page ? c.page : "") + " " + c.button);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        doc->GetModel()->set_Numeric(c.id, held);
        doc->GetModel()->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
        doc->UpdateAllViews();
        CVLM_MainFrame* frame = MaximisedFrame();
        if (c.notebook_page >= 0)
            ShowOptionsPage(frame, c.notebook_page);
        wxButton* button = c.page ? ButtonOn(frame, c.page, c.button) : FindNamed<wxButton>(c.button, frame);
        ASSERT_NE(button, nullptr);
        doc->Modify(false);

        const Answered a = AnswerValueDialog(button, nullptr);
        ASSERT_TRUE(a.answered);
        EXPECT_TRUE(a.messages.empty());
        double shown = 0.0;
        EXPECT_TRUE(a.shown.ToCDouble(&shown) && shown == held) << a.shown;
        EXPECT_EQ(doc->GetModel()->get_Numeric(c.id), held);
        EXPECT_FALSE(doc->IsModified());
        if (c.id == vlm::pclEDGE_DEPTH_FIXED_VAL)
        {
            auto* depth = FindNamed<wxTextCtrl>("ID_TXT_FIXED_DEPTH_VALUE", frame);
            ASSERT_NE(depth, nullptr);
            EXPECT_EQ(depth->GetValue(), wxString("123.456"));
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
}

// The "..." button of the fixed depth stays where the user clicked it, from
// "Not set" through the depths entered after it.
TEST(GuiValues, FixedDepthButtonStaysWhereItWas)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    doc->GetModel()->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    auto* button = FindNamed<wxButton>("ID_BTN_FIXED_EDGE_DEPTH_CHANGE", frame);
    auto* depth = FindNamed<wxTextCtrl>("ID_TXT_FIXED_DEPTH_VALUE", frame);
    ASSERT_TRUE(button && depth);
    ASSERT_EQ(depth->GetValue(), wxString("Not set"));
    const wxPoint where = button->GetScreenPosition();
    for (const char* typed : {"30", "7.25", "150.125"})
    {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(AnswerValueDialog(button, typed).answered);
        vlmtest::WaitForLayout(frame);
        double value = 0.0;
        ASSERT_TRUE(wxString(typed).ToCDouble(&value));
        EXPECT_EQ(doc->GetModel()->get_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL), value);
        EXPECT_EQ(depth->GetValue(), wxString(vlm::ExactDecimalText(value, 2)));
        EXPECT_EQ(button->GetScreenPosition(), where);
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// ------------------------------------------------------- Export and Import batch

// The files a console run of the model writes into a fresh folder.
std::map<std::string, std::string> RunConsole(const fs::path& folder, const fs::path& model, const fs::path& batch)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> args{"-m", model.string()};
    if (!batch.empty())
        args.insert(args.end(), {"-b", batch.string()});
    args.insert(args.end(), {"-o", (folder / "out").string()});
    const vlmtest::ProgramRun run = vlmtest::RunProgram(VLM_CMD_PATH, args, folder.parent_path());
    EXPECT_EQ(run.code, 0) << run.out;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = vlmtest::ReadFileBytes(entry.path());
    return files;
}

// Clicks a batch button and picks the path in the real file dialog it
// opens: the dialog is given the path and, once it is on the screen,
// answered as its accept button answers it. A dialog still open after that
// is cancelled, so a failing test does not hang.
void PressBatchButton(wxWindow* frame, const char* name, const fs::path& path)
{
    auto* button = FindNamed<wxButton>(name, frame);
    ASSERT_NE(button, nullptr);
    using Respond = void (*)(void*, int);
    auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    ASSERT_NE(respond, nullptr);
    const int accept = -3;  // GTK_RESPONSE_ACCEPT
    bool answered = false, forced = false;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_CANCEL;
        // The toolkit's file dialog passes here twice on its way to the screen.
        if (answered)
            return wxID_NONE;
        answered = true;
        files->SetPath(wxString(path.wstring()));
        files->CallAfter([files, respond, &forced]() {
            vlmtest::PumpUntil([files]() { return files->IsShownOnScreen(); }, 10000);
            vlmtest::WaitForLayout(files);
            respond(files->GetHandle(), accept);
            vlmtest::PumpUntil([files]() { return !files->IsModal(); }, 5000);
            if (files->IsModal())
            {
                forced = true;
                files->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    });
    Click(button);
    vlmtest::PumpEvents(0);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(forced);
}

// A layer of 772.216705007334 m cells, typed into its batch line: Export
// batch writes the size so that it reads back, Import batch of that file
// leaves the layer as it was and the model unmarked, and the console runs of
// the model before and after, and of the exported batch, write the same
// files.
TEST(GuiValues, ExportThenImportBatchKeepsTheCellSize)
{
    REQUIRE_TEST_SCREEN();
    const double cell = 772.216705007334;
    vlmtest::TempDir dir;
    vlmgen::GenParams params;
    params.rows = 24;
    params.cols = 20;
    params.classes = 4;
    params.seed = 54;
    params.feature = 4.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(params);
    const fs::path map = dir / "odd_cells.asc";
    ASSERT_TRUE(vlmgen::WriteAsciiGrid(grid, map.string()));
    const std::wstring line =
        vlm::wfmt(L"%s, 772.216705007334, 999, %d, %d, 1, 9999, IDF_ASCII", map.wstring(), grid.rows, grid.cols);

    App();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    ASSERT_TRUE(record);
    ASSERT_EQ(record->get_CellSize(), cell);
    model->get_InputBatch()->Add(record);
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10005, 10103, 10234, 10235})  // patch AREA, PERIM, class NP, landscape TA, NP
        model->set_MetricSelected(id, true);
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
    doc->UpdateAllViews();
    const fs::path before = dir / "before.vmd";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(before.wstring())));

    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    const fs::path exported = dir / "exported.vbl";
    PressBatchButton(frame, "ID_BTN_BATCH_SAVE", exported);
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_NE(vlmtest::ReadFileBytes(exported).find(", 772.216705007334, "), std::string::npos)
        << vlmtest::ReadFileBytes(exported);

    doc->Modify(false);
    PressBatchButton(frame, "ID_BTN_BATCH_LOAD", exported);
    auto batch = model->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 1);
    EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_CellSize(), cell);
    EXPECT_FALSE(doc->IsModified());
    auto* shown = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_NE(shown, nullptr);
    shown->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    vlmtest::PumpEvents(0);
    auto* cell_text = FindNamed<wxStaticText>("wxID_FILE_CELL_SIZE", frame);
    ASSERT_NE(cell_text, nullptr);
    EXPECT_EQ(cell_text->GetLabel(), wxString("772.216705007334"));

    const fs::path after = dir / "after.vmd";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(after.wstring())));
    vlmtest::CloseAllDocuments(*App().GetDocManager());

    const auto from_before = RunConsole(dir / "before", before, fs::path());
    const auto from_after = RunConsole(dir / "after", after, fs::path());
    const auto from_export = RunConsole(dir / "export", before, exported);
    ASSERT_TRUE(from_before.count("out.land")) << from_before.size();
    EXPECT_TRUE(from_before == from_after) << from_before.at("out.land") << "\n---\n"
                                           << (from_after.count("out.land") ? from_after.at("out.land") : "");
    EXPECT_TRUE(from_before == from_export);
}

// ------------------------------------------------------- names by their end

// How far a GTK text field has scrolled its text to the left, in pixels.
int ScrollOffset(wxTextCtrl* text)
{
    using GetProperty = void (*)(void*, const char*, ...);
    auto get = reinterpret_cast<GetProperty>(dlsym(RTLD_DEFAULT, "g_object_get"));
    int offset = -1;
    if (get)
        get(text->GetHandle(), "scroll-offset", &offset, nullptr);
    return offset;
}

// The four table fields show the end of a long path, where the file name
// is, with the whole path kept as their text and shown in their tool tip.
TEST(GuiValues, TableFieldsShowTheEndOfTheirPath)
{
    REQUIRE_TEST_SCREEN();
    const std::wstring folder =
        L"/home/analyst/projects/regional-landscape-study-2026/inputs/reclassified-and-resampled-for-analysis/"
        L"tables/";
    struct Case
    {
        int32_t id;
        const char* picker;
        const wchar_t* file;
    };
    const Case cases[] = {
        {vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, "ID_PICK_FILE_CLASS_DESCRIPTORS", L"classes.vds"},
        {vlm::pclTABLE_PATH_EDGE_DEPTH, "ID_PICK_FILE_EDGE_DEPTH", L"depth.vtb"},
        {vlm::pclTABLE_PATH_EDGE_CONTRAST, "ID_PICK_FILE_EDGE_CONTRAST", L"contrast.vtb"},
        {vlm::pclTABLE_PATH_SIMILARITY, "ID_PICK_FILE_SIMILARITY", L"similarity.vtb"},
    };
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases)
        doc->GetModel()->set_String(c.id, folder + c.file);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    vlmtest::Screenshot("values_tables_" + vlmtest::TestScreen());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picker);
        auto* picker = FindNamed<wxFilePickerCtrl>(c.picker, frame);
        ASSERT_NE(picker, nullptr);
        wxTextCtrl* text = picker->GetTextCtrl();
        ASSERT_NE(text, nullptr);
        const wxString path(folder + c.file);
        EXPECT_EQ(text->GetValue(), path);
        const wxToolTip* tip = text->GetToolTip();
        EXPECT_EQ(tip ? tip->GetTip() : wxString(), path);
        // The path is wider than the field: the field has scrolled so far
        // that its right edge shows the end of the file name.
        const int width = text->GetTextExtent(path).x;
        EXPECT_GT(width, text->GetClientSize().x);
        const int offset = ScrollOffset(text);
        EXPECT_GT(offset, 0);
        EXPECT_GE(offset + text->GetClientSize().x, width) << offset << " of " << width;
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// Two layers in sibling folders of a long path, each with a long file name:
// the Folder column still shows each folder's last name whole, so the rows
// read apart, and the name keeps its start and its end.
TEST(GuiValues, LastFolderNameStaysWholeBesideALongFileName)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    const std::wstring base =
        L"/home/analyst/projects/regional-landscape-study-2026/inputs/reclassified-and-resampled-for-analysis/"
        L"landcover_maps_";
    const std::wstring name = L"landcover_reclassified_to_eight_classes_resampled_to_thirty_metres_2000.asc";
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(base + L"north/" + name));
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(base + L"south/" + name));
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    vlmtest::Screenshot("values_folders_" + vlmtest::TestScreen());

    const wxString north = ShownText(list, 0, 1), south = ShownText(list, 1, 1);
    EXPECT_TRUE(north.EndsWith("/landcover_maps_north")) << north;
    EXPECT_TRUE(south.EndsWith("/landcover_maps_south")) << south;
    for (long row : {0L, 1L})
    {
        const wxString shown = ShownText(list, row, 0);
        EXPECT_TRUE(shown.StartsWith("landcover_") && shown.EndsWith("_2000.asc")) << shown;
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

}  // namespace
