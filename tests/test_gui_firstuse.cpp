// The windowed program as a first-time user meets it, on a screen of each
// size a user has and under a window manager: the first value dialog of a
// session, the layer list of a batch from one folder, a file chosen under a
// data type that cannot read it, and the About box beside the console banner.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gdal.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/textconv.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/gui_log.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("firstuse");
    return new CVLM_App;
}

namespace {

using vlmtest::ChooseRow;
using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::MaximisedFrame;
using vlmtest::RowOf;
constexpr auto& App = vlmtest::StartedApp;
constexpr auto& NewDocument = vlmtest::NewModelDocument;

wxNotebook* OptionsBook(wxWindow* frame)
{
    return FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame);
}

// ------------------------------------------------------- value dialog

// How a value dialog stood on the screen once laid out.
struct DialogShape
{
    wxRect rect;
    wxSize ok, ok_best, cancel, cancel_best;
    wxString ok_label, cancel_label, title;
};

int s_Opened = 0;

// Presses a "..." button and measures the value dialog it opens, then
// cancels it.
DialogShape OpenValueDialog(wxButton* button)
{
    DialogShape shape;
    vlmtest::ModalAnswerer answer([&shape](wxDialog* dialog) -> int {
        if (!dynamic_cast<vlm::CDLG_ChangeValue*>(dialog))
            return wxID_CANCEL;
        dialog->CallAfter([dialog, &shape]() {
            vlmtest::WaitForLayout(dialog);
            vlmtest::Screenshot("value_dialog_" + std::to_string(++s_Opened));
            shape.rect = dialog->GetScreenRect();
            shape.title = dialog->GetTitle();
            auto* ok = wxDynamicCast(dialog->FindWindow(wxID_OK), wxButton);
            auto* cancel = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton);
            if (ok && cancel)
            {
                shape.ok = ok->GetSize();
                shape.ok_best = ok->GetBestSize();
                shape.ok_label = ok->GetLabelText();
                shape.cancel = cancel->GetSize();
                shape.cancel_best = cancel->GetBestSize();
                shape.cancel_label = cancel->GetLabelText();
            }
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    Click(button);
    vlmtest::PumpEvents(0);
    return shape;
}

// The first value dialog of the session stands where every later one does:
// centred over the main frame, as tall, with both buttons drawn whole and
// labelled, and the toolkit complains of nothing.
TEST(GuiFirstUse, TheFirstValueDialogOfASessionIsWhole)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::StderrCapture errors;
    ASSERT_NE(NewDocument(), nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    wxNotebook* options = OptionsBook(frame);
    ASSERT_NE(options, nullptr);
    options->SetSelection(1);
    vlmtest::WaitForLayout();
    auto* tile_side = FindNamed<wxButton>("ID_BTN_XUNI_SIDE_LENGTH", frame);
    ASSERT_NE(tile_side, nullptr);

    const DialogShape first = OpenValueDialog(tile_side);
    const DialogShape later = OpenValueDialog(tile_side);
    ASSERT_EQ(first.title, wxString("Changing tile side length"));

    const wxRect over = frame->GetScreenRect();
    for (const DialogShape* shape : {&first, &later})
    {
        SCOPED_TRACE(shape == &first ? "first opening" : "later opening");
        const wxPoint centre(shape->rect.x + shape->rect.width / 2, shape->rect.y + shape->rect.height / 2);
        const wxPoint frame_centre(over.x + over.width / 2, over.y + over.height / 2);
        EXPECT_LE(std::abs(centre.x - frame_centre.x), over.width / 8)
            << shape->rect.x << "," << shape->rect.y << " " << shape->rect.width << "x" << shape->rect.height;
        EXPECT_LE(std::abs(centre.y - frame_centre.y), over.height / 8)
            << shape->rect.x << "," << shape->rect.y << " " << shape->rect.width << "x" << shape->rect.height;
        EXPECT_EQ(shape->ok_label, wxString("OK"));
        EXPECT_EQ(shape->cancel_label, wxString("Cancel"));
        EXPECT_GE(shape->ok.y, shape->ok_best.y);
        EXPECT_GE(shape->ok.x, shape->ok_best.x);
        EXPECT_GE(shape->cancel.y, shape->cancel_best.y);
        EXPECT_GE(shape->cancel.x, shape->cancel_best.x);
        // A button tall enough for its label's line, not a sliver.
        EXPECT_GE(shape->ok.y, frame->GetCharHeight());
        EXPECT_GE(shape->cancel.y, frame->GetCharHeight());
    }
    EXPECT_EQ(first.rect.GetSize(), later.rect.GetSize());

    for (const std::string& line : errors.LinesWith("Gtk-WARNING"))
        ADD_FAILURE() << line;
    for (const std::string& line : errors.LinesWith("Gtk-CRITICAL"))
        ADD_FAILURE() << line;
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// ------------------------------------------------------- layer list

// An ASCII-grid layer record, its file never read.
std::shared_ptr<vlm::ILayer_INFO<int32_t>> AsciiLayer(const std::wstring& path)
{
    auto record = vlm::create_LayerInfo_INT32(L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2", L"Raw ASCII grid",
                                              vlm::LAYER_INFO_LIB_BUILTIN);
    record->set_NameExternal(path);
    record->set_RowCount(40);
    record->set_ColCount(30);
    record->set_CellSize(30.0);
    return record;
}

// Whether the row's text in the column stands whole in the visible part of
// the list.
bool ShownWhole(wxListCtrl* list, long row, int column)
{
    wxRect cell;
    if (!list->GetSubItemRect(row, column, cell))
        return false;
    const int text = list->GetTextExtent(list->GetItemText(row, column)).x;
    return cell.width >= text && cell.x >= 0 && cell.x + text <= list->GetClientSize().x;
}

// Two layers of one folder with a long name, the second selected: both rows
// show their file names whole, the properties name the selected one, and
// the pointer over a row shows its whole path.
TEST(GuiFirstUse, LayersOfOneFolderCanBeToldApart)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    const std::wstring folder =
        L"/home/analyst/projects/regional-landscape-study-2026/inputs/ex/landcover_maps";
    const std::wstring first = folder + L"/landcover_2000_reclassified.tif",
                       second = folder + L"/landcover_2010_reclassified.tif";
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(first));
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(second));
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    wxNotebook* options = OptionsBook(frame);
    ASSERT_NE(options, nullptr);
    options->SetSelection(0);
    vlmtest::WaitForLayout();
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);

    for (bool selected : {false, true})
    {
        SCOPED_TRACE(selected ? "second layer selected" : "nothing selected");
        if (selected)
        {
            list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            vlmtest::WaitForLayout();
        }
        EXPECT_EQ(list->GetItemText(0), wxString("landcover_2000_reclassified.tif"));
        EXPECT_EQ(list->GetItemText(1), wxString("landcover_2010_reclassified.tif"));
        EXPECT_TRUE(ShownWhole(list, 0, 0));
        EXPECT_TRUE(ShownWhole(list, 1, 0));
        // The folder whole, or, where the column is too narrow for it, its
        // end after "...".
        const wxString shown_folder = list->GetItemText(1, 1);
        EXPECT_TRUE(shown_folder == wxString(folder) ||
                    (shown_folder.StartsWith("...") && wxString(folder).EndsWith(shown_folder.Mid(3)) &&
                     shown_folder.EndsWith("/landcover_maps")))
            << shown_folder;
    }
    auto* file = FindNamed<wxStaticText>("wxID_FILE_NAME", frame);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLabel(), wxString("landcover_2010_reclassified.tif"));

    // The pointer over the first row.
    wxWindow* rows = list->GetTargetWindow();
    ASSERT_NE(rows, nullptr);
    wxRect cell;
    ASSERT_TRUE(list->GetItemRect(0, cell));
    const wxPoint at = rows->ScreenToClient(list->ClientToScreen(cell.GetPosition() + wxPoint(4, cell.height / 2)));
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(at);
    motion.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(motion);
    ASSERT_NE(rows->GetToolTip(), nullptr);
    EXPECT_EQ(rows->GetToolTip()->GetTip(), wxString(first));
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// ------------------------------------------------------- layer dialog

// A GeoTIFF of 3 x 4 cells of 30 m written through GDAL.
void WriteTinyGeoTIFF(const fs::path& path)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), 4, 3, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6] = {500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, transform);
    std::vector<int32_t> cells = {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 2};
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 4, 3, cells.data(), 4, 3, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
}

// The program's own user dialogue, but the file is picked as a user would
// pick it in the file dialog.
class PickingUI : public vlm::IUI
{
public:
    explicit PickingUI(std::wstring file) : m_File(std::move(file)) {}
    std::wstring SelectDirectory(const std::wstring& message, const std::wstring& folder,
                                 const std::wstring& cancel_text) override
    {
        return m_Real->SelectDirectory(message, folder, cancel_text);
    }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override
    {
        return m_File;
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override
    {
        m_Real->ShowMessage(text, caption, style);
    }

private:
    std::shared_ptr<vlm::IUI> m_Real = vlm::MakeGUI();
    std::wstring m_File;
};

// "Add layer...", a GeoTIFF picked under the raw 32-bit type (the row just
// above the GeoTIFF one): refused at once, naming the file's format, and OK
// stays off; picked under the GeoTIFF type, it is taken with the sizes the
// file states.
TEST(GuiFirstUse, AFileItsDataTypeCannotReadIsRefusedWhereItIsChosen)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path tiff = dir / "lc_2000.tif";
    WriteTinyGeoTIFF(tiff);
    App();
    const auto program_session = vlm::set_Session(vlm::create_Session(std::make_shared<PickingUI>(tiff.wstring())));
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    OptionsBook(frame)->SetSelection(0);
    vlmtest::WaitForLayout();
    auto* add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    ASSERT_NE(add, nullptr);

    bool raw_ok_enabled = true, tiff_ok_enabled = false;
    wxString raw_name, tiff_rows;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            files->SetPath(wxString(tiff.wstring()));
            return wxID_OK;
        }
        auto* layer = dynamic_cast<vlm::CDLG_SelectInputLayer*>(dialog);
        if (!layer)
            return wxID_OK;  // message boxes
        layer->CallAfter([&, layer]() {
            vlmtest::WaitForLayout(layer);
            const long raw = RowOf(*layer, "Raw 32-bit integer grid");
            const long geotiff = RowOf(*layer, "GeoTIFF grid (.tif)");
            EXPECT_EQ(raw + 1, geotiff);
            ChooseRow(*layer, raw);
            Click(wxDynamicCast(layer->FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
            raw_ok_enabled = layer->m_OKButton->IsEnabled();
            raw_name = layer->m_DatasetName->GetValue();
            ChooseRow(*layer, geotiff);
            Click(wxDynamicCast(layer->FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
            tiff_ok_enabled = layer->m_OKButton->IsEnabled();
            tiff_rows = layer->m_RowCount->GetValue();
            layer->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    Click(add);
    vlmtest::PumpEvents(0);

    EXPECT_FALSE(raw_ok_enabled);
    EXPECT_EQ(raw_name.find(wxString("lc_2000.tif")), wxString::npos) << raw_name;
    const std::vector<wxString> messages = answer.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("GeoTIFF"), wxString::npos) << messages[0];
    EXPECT_NE(messages[0].find("\"Raw 32-bit integer grid\" cannot read it"), wxString::npos) << messages[0];
    EXPECT_NE(messages[0].find("Choose the data type \"GeoTIFF grid (.tif)\""), wxString::npos) << messages[0];
    EXPECT_TRUE(tiff_ok_enabled);
    EXPECT_EQ(tiff_rows, wxString("3"));
    EXPECT_EQ(doc->GetModel()->get_InputBatch()->get_IdxEnd(), 0);
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program_session);
}

// The raw 32-bit type with a headerless file of 3 x 4 cells: OK is on only
// while the row count, column count and cell size on screen describe a grid
// a run can analyse, and follows them as they are typed.
TEST(GuiFirstUse, OkFollowsTheSizesAsTheyAreTyped)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path raw = dir / "lc_2000.raw";
    vlmtest::WriteFileBytes(raw, std::string(3 * 4 * 4, '\1'));
    App();
    const auto program_session = vlm::set_Session(vlm::create_Session(std::make_shared<PickingUI>(raw.wstring())));
    ASSERT_NE(NewDocument(), nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    OptionsBook(frame)->SetSelection(0);
    vlmtest::WaitForLayout();
    auto* add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    ASSERT_NE(add, nullptr);

    struct Case
    {
        const char* rows;
        const char* cols;
        const char* cell;
        bool ok;
    };
    const Case cases[] = {
        {"3", "4", "30", true},      {"-1", "4", "30", false}, {"3", "0", "30", false},
        {"3", "4", "-1", false},     {"3", "4", "0.0005", false}, {"3", "", "30", false},
        {"3", "4", "0.001", true},
    };
    bool ok_after_pick = true;
    std::vector<bool> ok_states;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* layer = dynamic_cast<vlm::CDLG_SelectInputLayer*>(dialog);
        if (!layer)
            return wxID_OK;
        layer->CallAfter([&, layer]() {
            vlmtest::WaitForLayout(layer);
            ChooseRow(*layer, RowOf(*layer, "Raw 32-bit integer grid"));
            Click(wxDynamicCast(layer->FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
            ok_after_pick = layer->m_OKButton->IsEnabled();
            for (const Case& c : cases)
            {
                layer->m_RowCount->SetValue(c.rows);
                layer->m_ColCount->SetValue(c.cols);
                layer->m_CellSize->SetValue(c.cell);
                ok_states.push_back(layer->m_OKButton->IsEnabled());
            }
            layer->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    Click(add);
    vlmtest::PumpEvents(0);

    EXPECT_FALSE(ok_after_pick);  // the sizes still read -1
    ASSERT_EQ(ok_states.size(), std::size(cases));
    for (size_t i = 0; i < ok_states.size(); ++i)
        EXPECT_EQ(ok_states[i], cases[i].ok)
            << cases[i].rows << " x " << cases[i].cols << " cells of " << cases[i].cell;
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program_session);
}

// ------------------------------------------------------- version

// The About box of the windowed program names the release and build that
// the console program's banner names.
TEST(GuiFirstUse, TheAboutBoxAndTheConsoleBannerNameOneBuild)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path out = dir / "banner.txt";
    const std::string command = "'" + std::string(VLM_CMD_PATH) + "' > '" + out.string() + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string banner = vlmtest::ReadFileBytes(out);
    const std::string first_line = banner.substr(0, banner.find('\n'));
    ASSERT_EQ(first_line.rfind("Velmora v", 0), 0u) << banner;

    CVLM_MainFrame* frame = MaximisedFrame();
    wxString about_version;
    vlmtest::ModalAnswerer answer([&about_version](wxDialog* dialog) -> int {
        auto* about = dynamic_cast<vlm::CDLG_About*>(dialog);
        if (!about)
            return wxID_CANCEL;
        about->CallAfter([about, &about_version]() {
            vlmtest::WaitForLayout(about);
            about_version = about->m_VersionText->GetLabel();
            about->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    wxCommandEvent command_about(wxEVT_MENU, wxID_ABOUT);
    frame->GetEventHandler()->ProcessEvent(command_about);
    vlmtest::PumpEvents(0);
    EXPECT_EQ(about_version.utf8_string(), first_line);
}

}  // namespace
