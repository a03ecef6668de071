// The layer dialog of the windowed program with a map in degrees, on a screen
// of each size a user has and under a window manager: the no-data value the
// user types for a map that declares none is the one its refusal's advice
// carries, after the checks the console makes of that value.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("units");
    return new CVLM_App;
}

namespace {

using vlmtest::ChooseRow;
using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::RowOf;
using Dialog = vlm::CDLG_SelectInputLayer;
constexpr auto& App = vlmtest::StartedApp;
const char* const kGeoTIFF = "GeoTIFF grid (.tif)";

// A map of Byte cells in degrees (EPSG:4326, cells of 0.0005 degrees), 14
// columns by 12 rows: a ring of 255 outside, and inside it 10 rows of
// classes 1, 2 and 3 in bands of 4 columns (40 cells each). Its band
// declares the no-data value given, or none.
void WriteMapInDegrees(const fs::path& path, std::optional<double> declared)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    const int cols = 14, rows = 12;
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), cols, rows, 1, GDT_Byte, nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6] = {10.0, 0.0005, 0.0, 50.0, 0.0, -0.0005};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRImportFromEPSG(srs, 4326), OGRERR_NONE);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(ds, wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (declared)
        GDALSetRasterNoDataValue(band, *declared);
    std::vector<uint8_t> cells(rows * cols, 255);
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c < cols - 1; ++c)
            cells[r * cols + c] = static_cast<uint8_t>(1 + (c - 1) / 4);
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Byte, 0, 0), CE_None);
    GDALClose(ds);
}

// The program started, a new document with its input page shown, and a
// session whose user dialogue is the test's; the session is put back at the
// end.
class UnitsCase
{
public:
    explicit UnitsCase(std::shared_ptr<vlmtest::PickingUI> ui) : m_Session(vlm::set_Session(vlm::create_Session(ui)))
    {
        doc = vlmtest::NewModelDocument();
        CVLM_MainFrame* frame = vlmtest::MaximisedFrame();
        if (auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame))
            options->SetSelection(0);
        vlmtest::WaitForLayout();
        add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    }
    ~UnitsCase()
    {
        vlmtest::CloseAllDocuments(*App().GetDocManager());
        vlm::set_Session(m_Session);
    }
    int Added() const
    {
        auto batch = doc->GetModel()->get_InputBatch();
        return batch->get_IdxEnd() - batch->get_IdxBegin();
    }
    CVLM_DocCategorical* doc = nullptr;
    wxButton* add = nullptr;

private:
    std::shared_ptr<vlm::ISession> m_Session;
};

void PickFile(Dialog& layer)
{
    ChooseRow(layer, RowOf(layer, kGeoTIFF));
    Click(wxDynamicCast(layer.FindWindow(Dialog::ID_BTN_SELECT_DATASET), wxButton));
}

// A map in degrees whose band declares no no-data value is not refused where
// it is picked: its no-data field opens, and OK refuses it with what is typed
// there and in the background field, as the console refuses the batch line
// holding the same values: first what the value would be refused for in
// metres, else the units, with advice that keeps the value typed. A value
// that is no number is refused first, the file kept. Nothing is added.
TEST(GuiUnits, TheNoDataValueTypedForAMapInDegreesIsTheOneItsRefusalCarries)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* nodata;
        const char* background;
        std::vector<std::wstring> said;
        bool file_kept;
    };
    const Case cases[] = {
        {"255", "999", {L"-srcnodata 255 -dstnodata 255", L"give 255 as the layer's no-data value"}, false},
        {"7", "7", {L"Background value and NO_DATA cannot share the same value (+/-7)"}, false},
        {"-2", "999", {L"The no-data value -2 of the layer", L"the 40 cells of class 2, inside the landscape"}, false},
        {"25x", "999", {L"The no-data value holds \"25x\", which is not a whole number"}, true},
    };
    vlmtest::TempDir dir;
    const fs::path map = dir / "degrees_byte.tif";
    WriteMapInDegrees(map, std::nullopt);
    App();
    auto ui = std::make_shared<vlmtest::PickingUI>();
    ui->file = map.wstring();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodata);
        ui->messages.clear();
        bool field_open = false, ok_open = false, still_open = false;
        std::vector<std::wstring> at_pick;
        wxString name_after;
        {
            vlmtest::LayerDialogScript script([&](Dialog& layer) {
                PickFile(layer);
                at_pick = ui->messages;
                field_open = layer.m_NoDataValue->IsEnabled();
                ok_open = layer.m_OKButton->IsEnabled();
                layer.m_NoDataValue->SetValue(c.nodata);
                layer.m_BackgroundValue->SetValue(c.background);
                Click(layer.m_OKButton);
                still_open = layer.IsModal();
                name_after = layer.m_DatasetName->GetValue();
            });
            Click(program.add);
            vlmtest::PumpEvents(0);
        }
        EXPECT_TRUE(at_pick.empty()) << vlm::ToUtf8(at_pick.front());
        EXPECT_TRUE(field_open);
        EXPECT_TRUE(ok_open);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(program.Added(), 0);
        EXPECT_EQ(name_after.Contains("degrees_byte.tif"), c.file_kept) << name_after;
        ASSERT_EQ(ui->messages.size(), 1u);
        for (const std::wstring& words : c.said)
            EXPECT_NE(ui->messages[0].find(words), std::wstring::npos)
                << vlm::ToUtf8(words) << "\n" << vlm::ToUtf8(ui->messages[0]);
    }
}

}  // namespace
