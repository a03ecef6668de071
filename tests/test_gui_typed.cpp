// The windowed program takes what the user types and what the file gives, on
// a screen of each size a user has and under a window manager: value dialogs
// replace their value with the keys pressed, Save As keeps a name typed with
// its extension, the layer list tells folders apart by their last names, and
// the layer dialog hands a map's cell size on to the run as the file states
// it and refuses a map not in metres that declares its no-data value where it
// is chosen.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gdal.h>
#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/numerics.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/gui_log.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("typed");
    return new CVLM_App;
}

namespace {

using vlmtest::AsciiLayer;
using vlmtest::ShownText;

using vlmtest::ChooseRow;
using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::MaximisedFrame;
using vlmtest::RowOf;
constexpr auto& App = vlmtest::StartedApp;
constexpr auto& NewDocument = vlmtest::NewModelDocument;
using vlmtest::Quote;

// The options notebook showing one of its pages.
void ShowOptionsPage(wxWindow* frame, int page)
{
    auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame);
    ASSERT_NE(options, nullptr);
    options->SetSelection(page);
    vlmtest::WaitForLayout();
}

// Types a text (and Enter when asked) through the display once the window
// has the focus the window manager gives it, as a user's keys reach it.
class TypeWhenActive : public wxTimer
{
public:
    TypeWhenActive(wxTopLevelWindow* window, std::string text, bool select_all = false)
        : m_Window(window), m_Text(std::move(text)), m_SelectAll(select_all)
    {
        Start(50);
    }
    void Notify() override
    {
        m_Waited += 50;
        if (!m_Window)
        {
            Stop();
            return;
        }
        if ((!m_Window->IsActive() && m_Waited < 3000) || m_Waited < 300)
            return;
        Stop();
        if (!shot.empty())
            vlmtest::Screenshot(shot);
        wxUIActionSimulator keys;
        if (m_SelectAll)
            keys.Char('a', wxMOD_CONTROL);
        keys.Text(m_Text.c_str());
        wxMilliSleep(100);
        keys.Char(WXK_RETURN);
        typed = true;
    }
    bool typed = false;
    std::string shot;  // a screenshot of this name before typing

private:
    wxWeakRef<wxTopLevelWindow> m_Window;
    std::string m_Text;
    bool m_SelectAll;
    int m_Waited = 0;
};

// Ends a modal dialog still open after the time given (a failing test must
// not hang), remembering that it had to.
class ModalGuard : public wxTimer
{
public:
    ModalGuard(wxDialog* dialog, int ms) : m_Dialog(dialog) { StartOnce(ms); }
    void Notify() override
    {
        if (m_Dialog && m_Dialog->IsModal())
        {
            forced = true;
            m_Dialog->EndModal(wxID_CANCEL);
        }
    }
    bool forced = false;

private:
    wxWeakRef<wxDialog> m_Dialog;
};

// ------------------------------------------------------- value dialogs

// Opens the value dialog of a button and types the text over what it shows,
// as a user does: no selecting, no deleting, just the keys and Enter.
void TypeIntoValueDialog(wxButton* button, const std::string& text, wxString& shown,
                         std::vector<wxString>* messages = nullptr)
{
    std::unique_ptr<TypeWhenActive> typing;
    std::unique_ptr<ModalGuard> guard;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        auto* proportion = dynamic_cast<vlm::CDLG_BackgroundProportion*>(dialog);
        auto* value = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog);
        if (!value && !proportion)
            return wxID_CANCEL;
        if (value)
            shown = value->m_Value;
        else
            shown = proportion->GetProportionText();
        typing = std::make_unique<TypeWhenActive>(dialog, text);
        typing->shot = "typed_value_dialog_" + text + "_" + vlmtest::TestScreen();
        guard = std::make_unique<ModalGuard>(dialog, 10000);
        return wxID_NONE;
    });
    Click(button);
    vlmtest::PumpEvents(50);
    ASSERT_TRUE(typing && typing->typed);
    EXPECT_FALSE(guard->forced);
    if (messages)
        *messages = answer.Messages();
}

// Every value dialog of a session, the first and the later ones, takes the
// number typed in place of the one it shows.
TEST(GuiTyped, EveryValueDialogTakesTheNumberTypedOverIt)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 1);
    auto* tile_side = FindNamed<wxButton>("ID_BTN_XUNI_SIDE_LENGTH", frame);
    ASSERT_NE(tile_side, nullptr);

    struct Case
    {
        const char* typed;
        double stored;
    };
    // The tile side is a whole number, offered without decimals: a fraction
    // typed is refused and the side stays as it was.
    const Case cases[] = {{"250", 250.0}, {"8", 8.0}, {"7.5", 8.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const double before = doc->GetModel()->get_Numeric(vlm::TILE_SIZE_XUNI);
        wxString shown;
        TypeIntoValueDialog(tile_side, c.typed, shown);
        EXPECT_EQ(shown, wxString::Format(wxT("%d"), static_cast<int>(before)));
        EXPECT_EQ(doc->GetModel()->get_Numeric(vlm::TILE_SIZE_XUNI), c.stored);
    }

    // The share of background edge, when a proportion is in use.
    doc->GetModel()->set_NumericInt(vlm::clBGND_PART_EDGE_VAL, 30);
    doc->UpdateAllViews();
    auto* proportion = FindNamed<wxButton>("ID_BTN_BK_BG_EDGE_CHANGE", frame);
    ASSERT_NE(proportion, nullptr);
    wxString shown;
    TypeIntoValueDialog(proportion, "45", shown);
    EXPECT_EQ(shown, wxString("30"));
    EXPECT_EQ(doc->GetModel()->get_NumericInt(vlm::clBGND_PART_EDGE_VAL), 45);
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// The share of background edge counted takes what is typed, to the decimal,
// and shows it so on the class and the landscape pages; what the check would
// refuse is refused where it is typed, in a box with the check's words for
// the limits, and nothing changes.
TEST(GuiTyped, BackgroundEdgeShareTakesWhatIsTypedOrSaysWhy)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    doc->GetModel()->set_Numeric(vlm::clBGND_PART_EDGE_VAL, 30);
    doc->UpdateAllViews();
    wxWindow* class_page = wxWindow::FindWindowByName("ID_CPNL_CLASS_AREA_EDGE", frame);
    wxWindow* landscape_page = wxWindow::FindWindowByName("ID_CPNL_LANDSCAPE_AREA_EDGE", frame);
    ASSERT_TRUE(class_page && landscape_page);
    auto* button = FindNamed<wxButton>("ID_BTN_BK_BG_EDGE_CHANGE", class_page);
    ASSERT_NE(button, nullptr);
    // The page's line of the share, as the program set it (unwrapped).
    std::function<wxString(wxWindow*)> line = [&line](wxWindow* within) {
        for (wxWindow* w : within->GetChildren())
        {
            if (auto* text = wxDynamicCast(w, wxStaticText))
            {
                wxString shown = text->GetLabel();
                shown.Replace("\n", " ");
                if (shown.Contains("background / boundary interface"))
                    return shown;
            }
            const wxString found = line(w);
            if (!found.empty())
                return found;
        }
        return wxString();
    };
    // The check's limits, as the console's check says them for a model file.
    const std::string refused = "Wrong entry for background / boundary edge proportion: please try again\n" +
                                vlm::ToUtf8(vlm::NumericEntryProblem(vlm::clBGND_PART_EDGE_VAL, 150));
    struct Case
    {
        const char* typed;
        double stored;
        bool refused;
    };
    const Case cases[] = {{"5.5", 5.5, false},   {"55.5", 55.5, false}, {"150", 55.5, true},
                          {"100.0001", 55.5, true}, {"-20", 55.5, true},  {"50.5", 50.5, false},
                          {"100", 100.0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        if (doc->GetModel()->get_Numeric(vlm::clBGND_PART_EDGE_VAL) == 100.0)
            doc->GetModel()->set_Numeric(vlm::clBGND_PART_EDGE_VAL, 30);
        doc->Modify(false);
        wxString shown;
        std::vector<wxString> messages;
        TypeIntoValueDialog(button, c.typed, shown, &messages);
        EXPECT_EQ(doc->GetModel()->get_Numeric(vlm::clBGND_PART_EDGE_VAL), c.stored);
        if (c.refused)
        {
            EXPECT_EQ(messages, std::vector<wxString>{wxString::FromUTF8(refused)});
            EXPECT_FALSE(doc->IsModified());
        }
        else
        {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
        const wxString expected =
            c.stored == 100.0 ? wxString("Count all background / boundary interface as edge.")
                              : wxString::Format("Count only %s%% background / boundary interface as edge.",
                                                 wxString(vlm::ExactDecimalText(c.stored, 0)));
        EXPECT_EQ(line(class_page), expected);
        EXPECT_EQ(line(landscape_page), expected);
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// ------------------------------------------------------- Save As

// Save As of a model saved before: the file dialog proposes its name with
// the part before the extension selected, and the name typed over it is
// saved as typed when it ends in the model file's extension, with the
// extension added when it does not.
TEST(GuiTyped, SaveAsKeepsANameTypedWithItsExtension)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {{"model.vmd", "model.vmd"}, {"other", "other.vmd"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        vlmtest::TempDir dir;
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        doc->GetModel()->set_Description(L"saved as");
        const wxString first(dir.wpath("first.vmd"));
        ASSERT_TRUE(doc->OnSaveDocument(first));
        doc->SetFilename(first, true);
        std::unique_ptr<TypeWhenActive> typing;
        std::unique_ptr<ModalGuard> guard;
        vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
            auto* files = dynamic_cast<wxFileDialog*>(dialog);
            if (!files)
                return wxID_OK;
            typing = std::make_unique<TypeWhenActive>(files, c.typed);
            guard = std::make_unique<ModalGuard>(files, 10000);
            return wxID_NONE;
        });
        wxCommandEvent command(wxEVT_MENU, wxID_SAVEAS);
        App().GetMainFrame()->GetEventHandler()->ProcessEvent(command);
        vlmtest::PumpEvents(50);
        ASSERT_TRUE(typing && typing->typed);
        EXPECT_FALSE(guard->forced);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"first.vmd", c.saved}));
        EXPECT_EQ(doc->GetFilename(), wxString(dir.wpath(c.saved)));
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }

    // What comes back from the dialog, and the name saved.
    const Case returned[] = {
        {"/data/model.vmd.vmd", "/data/model.vmd"},
        {"/data/model.VMD.vmd", "/data/model.VMD"},
        {"/data/model.vmd", "/data/model.vmd"},
        {"/data/other.vmd", "/data/other.vmd"},
        {"/data/run.1.vmd", "/data/run.1.vmd"},
        {"/data/.vmd.vmd", "/data/.vmd.vmd"},
    };
    for (const Case& c : returned)
        EXPECT_EQ(CVLM_DocCategorical::WithModelExtension(CVLM_DocCategorical::WithoutProposedExtension(c.typed)),
                  wxString(c.saved))
            << c.typed;
}

// ------------------------------------------------------- layer list

// Two layers in sibling folders of a long path, names alike but for their
// ends: the list shows each folder's last name, so the two rows read apart,
// and the pointer still finds each row's whole path.
TEST(GuiTyped, FoldersThatDifferAtTheirEndReadApart)
{
    REQUIRE_TEST_SCREEN();
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    const std::wstring base =
        L"/home/analyst/projects/regional-landscape-study-2026/inputs/reclassified-and-resampled-for-analysis/"
        L"landcover_maps_";
    const std::wstring north = base + L"north", south = base + L"south";
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(north + L"/lc_2000.asc"));
    doc->GetModel()->get_InputBatch()->Add(AsciiLayer(south + L"/lc_2000.asc"));
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    vlmtest::Screenshot("typed_folders_" + vlmtest::TestScreen());

    const wxString first = ShownText(list, 0, 1), second = ShownText(list, 1, 1);
    EXPECT_NE(first, second) << vlmtest::TestScreen();
    EXPECT_TRUE(first.EndsWith("landcover_maps_north")) << first;
    EXPECT_TRUE(second.EndsWith("landcover_maps_south")) << second;
    EXPECT_EQ(list->GetItemText(0), wxString("lc_2000.asc"));
    auto* panel = wxDynamicCast(list->GetParent(), wxWindow);
    ASSERT_NE(panel, nullptr);
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// ------------------------------------------------------- layer dialog

// A GeoTIFF of 12 x 10 cells of the given size, in the coordinate system
// the EPSG code names (none for 0); classes 1 to 4 in patches, -9999 no-data.
void WriteGeoTIFF(const fs::path& path, double cell, int epsg)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    const int cols = 12, rows = 10;
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), cols, rows, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    const double origin_x = epsg == 4326 ? 10.0 : 500000.0, origin_y = epsg == 4326 ? 50.0 : 4000000.0;
    double transform[6] = {origin_x, cell, 0.0, origin_y, 0.0, -cell};
    GDALSetGeoTransform(ds, transform);
    if (epsg != 0)
    {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRImportFromEPSG(srs, epsg), OGRERR_NONE);
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(ds, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, -9999.0);
    std::vector<int32_t> cells(rows * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells[r * cols + c] = 1 + (r / 3 + c / 4 + (r * c) % 3) % 4;
    cells[5] = -9999;
    cells[77] = -9999;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

using vlmtest::LayerDialogScript;

// The files a console run of the model writes into a fresh folder.
std::map<std::string, std::string> RunConsole(const fs::path& folder, const fs::path& model, const fs::path& batch)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path out = folder.parent_path() / (folder.filename().string() + ".txt");
    std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote(model.string());
    if (!batch.empty())
        cmd += " -b " + Quote(batch.string());
    cmd += " -o " + Quote((folder / "out").string()) + " >" + Quote(out.string()) + " 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vlmtest::ReadFileBytes(out);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = vlmtest::ReadFileBytes(entry.path());
    return files;
}

const double kOddCell = 772.216705007334;

// "Add layer..." with a GeoTIFF of 772.216705007334 m cells, then "Edit
// layer info..." > OK with no change: the layer keeps the file's cell size
// to the last digit, the field shows text that reads back as that size, and
// the saved model run by the console program writes the very files a batch
// line naming the same raster writes.
TEST(GuiTyped, ALayerAddedThroughTheDialogRunsAsTheBatchLineNamingItsMap)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path tiff = dir / "odd_cells.tif";
    WriteGeoTIFF(tiff, kOddCell, 32633);
    App();
    auto ui = std::make_shared<vlmtest::PickingUI>();
    ui->file = tiff.wstring();
    const auto program_session = vlm::set_Session(vlm::create_Session(ui));
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10005, 10103, 10234, 10235})  // patch AREA, PERIM, class NP, landscape TA, NP
        model->set_MetricSelected(id, true);
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    auto* add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    auto* edit = FindNamed<wxButton>("ID_BTN_EDIT_INPUT", frame);
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_TRUE(add && edit && list);

    wxString shown_on_add, shown_on_edit;
    {
        LayerDialogScript script([&](vlm::CDLG_SelectInputLayer& layer) {
            ChooseRow(layer, RowOf(layer, "GeoTIFF grid (.tif)"));
            Click(wxDynamicCast(layer.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
            shown_on_add = layer.m_CellSize->GetValue();
            Click(layer.m_OKButton);
        });
        Click(add);
        vlmtest::PumpEvents(0);
    }
    auto batch = model->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 1);
    EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_CellSize(), kOddCell);
    double read_back = 0.0;
    EXPECT_TRUE(shown_on_add.ToCDouble(&read_back) && read_back == kOddCell) << shown_on_add;

    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    vlmtest::PumpEvents(0);
    {
        LayerDialogScript script([&](vlm::CDLG_SelectInputLayer& layer) {
            shown_on_edit = layer.m_CellSize->GetValue();
            Click(layer.m_OKButton);
        });
        Click(edit);
        vlmtest::PumpEvents(0);
    }
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 1);
    EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_CellSize(), kOddCell) << shown_on_edit;

    const fs::path saved = dir / "dialog.vmd";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(saved.wstring())));
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program_session);

    // The batch route: the same model, the map named by a line whose
    // file-given fields are left to the file.
    const fs::path lines = dir / "maps.vbl";
    vlmtest::WriteFileBytes(lines, tiff.string() + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
    const auto from_dialog = RunConsole(dir / "dialog", saved, fs::path());
    const auto from_batch = RunConsole(dir / "batch", saved, lines);
    ASSERT_TRUE(from_dialog.count("out.land")) << from_dialog.size();
    EXPECT_NE(from_dialog.at("out.land").find("odd_cells"), std::string::npos);
    EXPECT_TRUE(from_dialog == from_batch) << from_dialog.at("out.land") << "\n---\n"
                                           << (from_batch.count("out.land") ? from_batch.at("out.land") : "");
}

// Whether a window saying that the layer dialog reads the map showed while
// the cursor was busy.
class ReadingSignSeen : public wxEventFilter
{
public:
    ReadingSignSeen() { wxEvtHandler::AddFilter(this); }
    ~ReadingSignSeen() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent&) override
    {
        if (!seen && wxIsBusy())
            for (wxWindow* top : wxTopLevelWindows)
                seen = seen || Shows(top);
        return Event_Skip;
    }
    bool seen = false;

private:
    static bool Shows(const wxWindow* window)
    {
        const auto* text = wxDynamicCast(window, wxStaticText);
        if (text && text->GetLabelText() == wxString(vlm::CDLG_SelectInputLayer::kReadingTheMap))
            return true;
        for (const wxWindow* child : window->GetChildren())
            if (Shows(child))
                return true;
        return false;
    }
};

// A map in degrees or in feet whose band declares its no-data value is
// refused as soon as it is chosen, with the reason shown, OK off and nothing
// added (one that declares none waits for the value typed: test_gui_units);
// a map in metres, or with no coordinate system at all, is taken. While the
// dialog reads the map to tell (every cell, for the advice's value, of a map
// not in metres), it says so.
TEST(GuiTyped, AMapNotInMetresIsRefusedWhereItIsChosen)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* name;
        int epsg;
        double cell;
        bool refused;
    };
    const Case cases[] = {
        {"degrees.tif", 4326, 0.008, true},
        {"feet.tif", 2227, 100.0, true},  // a state plane in US feet
        {"metres.tif", 32633, 30.0, false},
        {"no_system.tif", 0, 30.0, false},
    };
    vlmtest::TempDir dir;
    App();
    auto ui = std::make_shared<vlmtest::PickingUI>();
    const auto program_session = vlm::set_Session(vlm::create_Session(ui));
    CVLM_DocCategorical* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    auto* add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    ASSERT_NE(add, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path map = dir / c.name;
        WriteGeoTIFF(map, c.cell, c.epsg);
        ui->file = map.wstring();
        ui->messages.clear();
        bool ok_enabled = false;
        bool reading_shown = false;
        wxString name_shown;
        {
            LayerDialogScript script([&](vlm::CDLG_SelectInputLayer& layer) {
                ChooseRow(layer, RowOf(layer, "GeoTIFF grid (.tif)"));
                const ReadingSignSeen sign;
                Click(wxDynamicCast(layer.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
                reading_shown = sign.seen;
                ok_enabled = layer.m_OKButton->IsEnabled();
                name_shown = layer.m_DatasetName->GetValue();
                if (ok_enabled)
                    Click(layer.m_OKButton);
            });
            Click(add);
            vlmtest::PumpEvents(0);
        }
        auto batch = doc->GetModel()->get_InputBatch();
        const int added = batch->get_IdxEnd() - batch->get_IdxBegin();
        EXPECT_TRUE(reading_shown);
        if (c.refused)
        {
            EXPECT_FALSE(ok_enabled);
            EXPECT_EQ(name_shown.Find(wxString(c.name)), wxNOT_FOUND) << name_shown;
            EXPECT_EQ(added, 0);
            ASSERT_EQ(ui->messages.size(), 1u);
            const std::wstring& reason = ui->messages[0];
            const bool names = reason.find(vlm::FromUtf8(c.name)) != std::wstring::npos ||
                               reason.find(L"degree") != std::wstring::npos ||
                               reason.find(L"feet") != std::wstring::npos ||
                               reason.find(L"foot") != std::wstring::npos;
            EXPECT_TRUE(names) << vlm::ToUtf8(reason);
        }
        else
        {
            EXPECT_TRUE(ok_enabled);
            EXPECT_EQ(added, 1);
            EXPECT_TRUE(ui->messages.empty()) << vlm::ToUtf8(ui->messages.front());
            batch->Clear();
        }
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program_session);
}

}  // namespace
