// Each file picked in the layer dialog of the windowed program, on a screen
// of each size a user has: the layer starts from a clean record, so it runs
// as the batch line naming the same map runs, or is refused where it is
// picked when the reader would refuse it; the greyed cell size is shown whole;
// a file of another format is reported once.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("layerpick");
    return new CVLM_App;
}

namespace {

using vlmtest::ChooseRow;
using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::RowOf;
constexpr auto& App = vlmtest::StartedApp;

const double kOddCell = 772.216705007334;
const char* const kGeoTIFF = "GeoTIFF grid (.tif)";

// A GeoTIFF of 12 x 10 cells of cell_x by cell_y metres (no geotransform
// when cell_x is 0), in UTM 33N, declaring no no-data value: classes 0 to 4
// in patches, so that 0 taken as no-data, or not, changes the patches.
void WriteMap(const fs::path& path, double cell_x, double cell_y)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    const int cols = 12, rows = 10;
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), cols, rows, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    if (cell_x > 0.0)
    {
        double transform[6] = {500000.0, cell_x, 0.0, 4000000.0, 0.0, -cell_y};
        GDALSetGeoTransform(ds, transform);
    }
    std::vector<int32_t> cells(rows * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells[r * cols + c] = (r / 3 + c / 4 + (r * c) % 3) % 5;
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

using vlmtest::LayerDialogScript;

// What the dialog shows once a file is picked under the GeoTIFF type.
struct Picked
{
    bool ok_enabled = false;
    wxString name, nodata, cell;
    bool cell_whole = false;  // the cell-size field is wide enough for its text
    bool on_screen = false;   // the dialog lies within the screen
};

// "Add layer...", the GeoTIFF type, "..." answered with the file the user
// dialogue gives, then OK when it is on.
Picked AddThroughDialog(wxButton* add)
{
    Picked picked;
    LayerDialogScript script([&](vlm::CDLG_SelectInputLayer& layer) {
        ChooseRow(layer, RowOf(layer, kGeoTIFF));
        Click(wxDynamicCast(layer.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
        vlmtest::WaitForLayout(&layer);
        picked.ok_enabled = layer.m_OKButton->IsEnabled();
        picked.name = layer.m_DatasetName->GetValue();
        picked.nodata = layer.m_NoDataValue->GetValue();
        picked.cell = layer.m_CellSize->GetValue();
        const wxSize needed = layer.m_CellSize->GetSizeFromTextSize(layer.m_CellSize->GetTextExtent(picked.cell));
        picked.cell_whole = layer.m_CellSize->GetSize().x >= needed.x;
        const int display = wxDisplay::GetFromWindow(&layer);
        picked.on_screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                               .GetGeometry()
                               .Contains(layer.GetScreenRect());
        if (picked.ok_enabled)
            Click(layer.m_OKButton);
    });
    Click(add);
    vlmtest::PumpEvents(0);
    return picked;
}

struct ConsoleRun
{
    bool exit_zero = false;
    std::string output;
    std::map<std::string, std::string> files;
};

// A console run of the model (with the batch file when one is given) into a fresh folder.
ConsoleRun RunConsole(const fs::path& folder, const fs::path& model, const fs::path& batch)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> args = {"-m", model.string()};
    if (!batch.empty())
        args.insert(args.end(), {"-b", batch.string()});
    args.insert(args.end(), {"-o", (folder / "out").string()});
    const vlmtest::ProgramRun run = vlmtest::RunProgram(VLM_CMD_PATH, args, folder.parent_path());
    ConsoleRun result;
    result.exit_zero = run.code == 0;
    result.output = run.out;
    for (const auto& entry : fs::directory_iterator(folder))
        result.files[entry.path().filename().string()] = vlmtest::ReadFileBytes(entry.path());
    return result;
}

// The program under a session whose user dialogue answers every file
// question with `ui->file`; the program's own session and no open document
// again at the end, however the case ends.
class PickingSession
{
public:
    PickingSession() : ui(std::make_shared<vlmtest::PickingUI>())
    {
        App();
        m_Program = vlm::set_Session(vlm::create_Session(ui));
    }
    ~PickingSession()
    {
        vlmtest::CloseAllDocuments(*App().GetDocManager());
        vlm::set_Session(m_Program);
    }
    PickingSession(const PickingSession&) = delete;
    PickingSession& operator=(const PickingSession&) = delete;
    std::shared_ptr<vlmtest::PickingUI> ui;

private:
    std::shared_ptr<vlm::ISession> m_Program;
};

// A new document whose model reports patch, class and landscape metrics
// (results kept by the tests, not saved), shown on the Input layers page.
CVLM_DocCategorical* NewModelOnInputsPage(wxButton*& add)
{
    CVLM_DocCategorical* doc = vlmtest::NewModelDocument();
    if (!doc)
        return nullptr;
    auto model = doc->GetModel();
    for (int32_t id : {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_Option(id, true);
    for (int32_t id : {10004, 10005, 10103, 10234, 10235})  // patch AREA, PERIM, class NP, landscape TA, NP
        model->set_MetricSelected(id, true);
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
    doc->UpdateAllViews();
    CVLM_MainFrame* frame = vlmtest::MaximisedFrame();
    auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame);
    if (options)
        options->SetSelection(0);
    vlmtest::WaitForLayout();
    add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    return doc;
}

// A map picked after another one (or after the data type's default record):
// the layer the dialog adds runs, through the model saved with it, as the
// batch line naming the map with its file-given fields left to the file runs
// (a map declaring no no-data value takes 0 as no-data, as "x" gives it), or
// the map is refused where it is picked, as the batch line's run refuses it.
TEST(GuiLayerPick, EveryPickStartsFromACleanRecord)
{
    REQUIRE_TEST_SCREEN();
    struct Map
    {
        const char* name;  // none: the data type's default record is shown before
        double cell_x, cell_y;
    };
    struct Case
    {
        const char* what;
        Map before, picked;
        bool refused;
        const char* nodata_shown;
    };
    const Case cases[] = {
        {"no no-data declared, after the default", {nullptr, 0, 0}, {"plain.tif", 30.0, 30.0}, false, "0"},
        {"30 x 25 m cells after 30 m cells", {"thirty.tif", 30.0, 30.0}, {"oblong.tif", 30.0, 25.0}, true, ""},
        {"no geotransform after 772 m cells", {"wide.tif", kOddCell, kOddCell}, {"bare.tif", 0.0, 0.0}, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vlmtest::TempDir dir;
        PickingSession session;
        auto& ui = session.ui;
        wxButton* add = nullptr;
        CVLM_DocCategorical* doc = NewModelOnInputsPage(add);
        ASSERT_TRUE(doc && add);
        auto batch = doc->GetModel()->get_InputBatch();

        if (c.before.name)
        {
            WriteMap(dir / c.before.name, c.before.cell_x, c.before.cell_y);
            ui->file = (dir / c.before.name).wstring();
            const Picked first = AddThroughDialog(add);
            EXPECT_TRUE(first.ok_enabled);
            double shown = 0.0;
            EXPECT_TRUE(first.cell.ToCDouble(&shown) && shown == c.before.cell_x) << first.cell;
            EXPECT_TRUE(first.cell_whole) << first.cell;
            EXPECT_TRUE(first.on_screen);
            ASSERT_EQ(batch->get_IdxEnd(), 1);
            batch->Clear();
        }
        const fs::path map = dir / c.picked.name;
        WriteMap(map, c.picked.cell_x, c.picked.cell_y);
        ui->file = map.wstring();
        ui->messages.clear();
        const Picked picked = AddThroughDialog(add);
        EXPECT_TRUE(picked.cell_whole) << picked.cell;

        // The batch route: the same model, the map named by a line whose
        // file-given fields are left to the file.
        const fs::path saved = dir / "dialog.vmd";
        ASSERT_TRUE(doc->OnSaveDocument(wxString(saved.wstring())));
        const fs::path lines = dir / "map.vbl";
        vlmtest::WriteFileBytes(lines, map.string() + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        const ConsoleRun from_batch = RunConsole(dir / "batch", saved, lines);
        if (c.refused)
        {
            EXPECT_FALSE(picked.ok_enabled);
            EXPECT_EQ(picked.name.Find(wxString(c.picked.name)), wxNOT_FOUND) << picked.name;
            EXPECT_EQ(batch->get_IdxEnd(), 0);
            EXPECT_EQ(ui->messages.size(), 1u);
            if (!ui->messages.empty())
            {
                EXPECT_NE(ui->messages[0].find(vlm::FromUtf8(c.picked.name)), std::wstring::npos)
                    << vlm::ToUtf8(ui->messages[0]);
            }
            EXPECT_FALSE(from_batch.exit_zero && from_batch.files.count("out.land")) << from_batch.output;
        }
        else
        {
            EXPECT_TRUE(picked.ok_enabled);
            EXPECT_EQ(picked.nodata, wxString(c.nodata_shown));
            EXPECT_TRUE(ui->messages.empty()) << vlm::ToUtf8(ui->messages.front());
            ASSERT_EQ(batch->get_IdxEnd(), 1);
            const ConsoleRun from_dialog = RunConsole(dir / "dialog", saved, fs::path());
            EXPECT_TRUE(from_dialog.exit_zero) << from_dialog.output;
            EXPECT_TRUE(from_batch.exit_zero) << from_batch.output;
            ASSERT_TRUE(from_dialog.files.count("out.patch")) << from_dialog.output;
            EXPECT_TRUE(from_dialog.files == from_batch.files)
                << from_dialog.files.at("out.patch") << "\n---\n"
                << (from_batch.files.count("out.patch") ? from_batch.files.at("out.patch") : from_batch.output);
        }
    }
}

// A map of another format picked under the GeoTIFF type is refused with one
// error in the activity log and one box, both naming the file.
TEST(GuiLayerPick, AFileOfAnotherFormatUnderAGDALTypeLogsOneError)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* name;
        const char* gdal_format;
    };
    const Case cases[] = {{"vegetation.img", "HFA"}, {"vegetation.map", "PCRaster"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vlmtest::TempDir dir;
        const fs::path map = dir / c.name;
        WriteMap(dir / "source.tif", 30.0, 30.0);
        GDALDatasetH source = GDALOpen((dir / "source.tif").string().c_str(), GA_ReadOnly);
        ASSERT_NE(source, nullptr);
        char** options = std::string(c.gdal_format) == "PCRaster" ? CSLSetNameValue(nullptr, "PCRASTER_VALUESCALE",
                                                                                     "VS_NOMINAL")
                                                                  : nullptr;
        GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(c.gdal_format), map.string().c_str(), source, FALSE,
                                           options, nullptr, nullptr);
        CSLDestroy(options);
        GDALClose(source);
        ASSERT_NE(copy, nullptr);
        GDALClose(copy);

        PickingSession session;
        session.ui->file = map.wstring();
        wxButton* add = nullptr;
        CVLM_DocCategorical* doc = NewModelOnInputsPage(add);
        ASSERT_TRUE(doc && add);
        const wxString before = vlmtest::ActivityLog(doc);
        const Picked picked = AddThroughDialog(add);
        EXPECT_FALSE(picked.ok_enabled);
        EXPECT_EQ(doc->GetModel()->get_InputBatch()->get_IdxEnd(), 0);
        ASSERT_EQ(session.ui->messages.size(), 1u);
        EXPECT_NE(session.ui->messages[0].find(vlm::FromUtf8(c.name)), std::wstring::npos)
            << vlm::ToUtf8(session.ui->messages[0]);

        const wxString added = vlmtest::ActivityLog(doc).Mid(before.length());
        size_t naming = 0;
        for (const wxString& line : wxStringTokenize(added, "\n"))
            naming += line.Contains(wxString::FromUTF8(c.name)) ? 1 : 0;
        EXPECT_EQ(naming, 1u) << added;
    }
}

}  // namespace
