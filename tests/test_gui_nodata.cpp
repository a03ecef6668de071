// The select-input-layer dialog and the no-data value of a library map: a
// band that declares one beyond the 32-bit range keeps every class, and a
// model made from it runs as the same map stored as Int32; a map that
// declares none takes the one the user types.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gdal.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "example_model.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"

#include "vlm_gui/dlg_selectinputlayer.h"

#include "raster_io/input_palette.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::Quote;

void Click(wxWindow* control)
{
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

void ChooseType(vlm::CDLG_SelectInputLayer& dialog, int row)
{
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, dialog.m_DataTypeList->GetId());
    event.SetEventObject(dialog.m_DataTypeList);
    event.m_itemIndex = row;
    dialog.m_DataTypeList->GetEventHandler()->ProcessEvent(event);
}

// Shows the dialog modally and runs act on it once it is up.
int ShowAndAct(wxDialog& dialog, std::function<void()> act)
{
    vlmtest::ModalAnswerer answerer([&](wxDialog* shown) {
        shown->CallAfter([act] { act(); });
        return wxID_NONE;
    });
    return dialog.ShowModal();
}

// Classes 0 to 4 in runs of four cells, three cells of no-data, 5 x 6 cells
// of 30 m; the band declares the no-data value when declare is set.
void WriteMap(const fs::path& path, GDALDataType type, double nodata, bool declare = true)
{
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.u8string().c_str(), 5, 6, 1, type, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, 30.0, 0.0, 180.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (declare)
        GDALSetRasterNoDataValue(band, nodata);
    std::vector<double> cells(30);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<double>((i / 4) % 5);
    for (size_t i : {3u, 8u, 22u}) cells[i] = nodata;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Float64, 0, 0), CE_None);
    GDALClose(ds);
}

}  // namespace

TEST(GuiNoData, TheLayerDialogKeepsClassZeroOfAWideNoDataMap)
{
    vlmtest::TempDir dir;
    auto ui = std::make_shared<vlmtest::PickingUI>();
    std::shared_ptr<vlm::ISession> previous = vlm::set_Session(vlm::create_Session(ui));
    vlmexample::ExampleSpec spec;
    spec.name = "small";
    spec.rows = 40;
    spec.cols = 30;
    spec.background_share = 0.0;
    vlmexample::ExampleFiles files;
    ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "example", spec, &files));
    auto palette = vlm::get_Session()->get_IOServices()->get_InputPaletteINT32();
    int tiff = -1;
    for (int i = 0; i < palette->get_Count(); ++i)
        if (palette->get_Item(i)->m_Driver->get_IDF() == L"IDF_GeoTIFF") tiff = i;
    ASSERT_GE(tiff, 0);

    // The map picked through the dialog, the model saved with its layer and
    // run by the console program: the no-data value shown and the results.
    auto run = [&](GDALDataType type, double nodata, wxString& shown) {
        const fs::path folder = dir.path() / "zero";
        fs::remove_all(folder);
        fs::create_directories(folder / "res");
        const fs::path raster = folder / "map.tif";
        WriteMap(raster, type, nodata);
        ui->file = vlm::FromPath(raster);
        palette->get_Item(tiff)->m_LayerInfo = palette->get_Item(tiff)->m_Driver->NewLayerInfoINT32();
        vlm::CDLG_SelectInputLayer dialog(nullptr, nullptr);
        const int code = ShowAndAct(dialog, [&] {
            ChooseType(dialog, tiff);
            Click(dialog.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET));
            shown = dialog.m_NoDataValue->GetValue();
            Click(dialog.m_OKButton);
        });
        EXPECT_EQ(code, wxID_OK);
        std::map<std::string, std::string> results;
        if (!dialog.m_LayerInfo) return results;
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        model->get_InputBatch()->Clear();
        model->get_InputBatch()->Add(dialog.m_LayerInfo);
        EXPECT_TRUE(vlmexample::SaveModel(model, folder / "zero.vmd"));
        const fs::path out = folder / "stdout.txt";
        const std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote((folder / "zero.vmd").u8string()) + " -o " +
                                Quote((folder / "res" / "out").u8string()) + " >" + Quote(out.u8string()) +
                                " 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vlmtest::ReadFileBytes(out);
        for (auto& e : fs::directory_iterator(folder / "res"))
            results[e.path().filename().u8string()] = vlmtest::ReadFileBytes(e.path());
        return results;
    };
    wxString shown;
    const auto expected = run(GDT_Int32, -9999.0, shown);
    EXPECT_EQ(shown, wxT("-9999"));
    ASSERT_TRUE(expected.count("out.class"));
    ASSERT_NE(expected.at("out.class").find("cls_0"), std::string::npos) << expected.at("out.class");
    const auto wide = run(GDT_UInt32, 4294967295.0, shown);
    EXPECT_EQ(shown, wxT("-2147483648"));
    EXPECT_TRUE(wide == expected) << "results differ from the Int32 map's";
    vlm::set_Session(previous);
}

// The background-0 refusal sends the user to the layer dialog's no-data
// field: for a map that declares no no-data value the field is open and the
// layer handed back holds the value typed; for one that declares a value the
// field shows it, closed, and what is typed there is not taken.
TEST(GuiNoData, TheLayerDialogTakesANoDataValueWhereTheMapDeclaresNone)
{
    vlmtest::TempDir dir;
    auto ui = std::make_shared<vlmtest::PickingUI>();
    std::shared_ptr<vlm::ISession> previous = vlm::set_Session(vlm::create_Session(ui));
    auto palette = vlm::get_Session()->get_IOServices()->get_InputPaletteINT32();
    int tiff = -1;
    for (int i = 0; i < palette->get_Count(); ++i)
        if (palette->get_Item(i)->m_Driver->get_IDF() == L"IDF_GeoTIFF") tiff = i;
    ASSERT_GE(tiff, 0);
    struct Case
    {
        const char* name;
        bool declare;
        bool open;          // the field can be typed into
        const char* shown;  // what the field shows once the map is picked
        int32_t kept;       // the layer's no-data value after "9999" was typed
    };
    const Case cases[] = {
        {"undeclared.tif", false, true, "0", 9999},
        {"declared.tif", true, false, "-1", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path raster = dir.path() / c.name;
        WriteMap(raster, GDT_Int32, -1.0, c.declare);
        ui->file = vlm::FromPath(raster);
        palette->get_Item(tiff)->m_LayerInfo = palette->get_Item(tiff)->m_Driver->NewLayerInfoINT32();
        vlm::CDLG_SelectInputLayer dialog(nullptr, nullptr);
        bool open = !c.open;
        wxString shown;
        const int code = ShowAndAct(dialog, [&] {
            ChooseType(dialog, tiff);
            Click(dialog.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET));
            open = dialog.m_NoDataValue->IsEnabled();
            shown = dialog.m_NoDataValue->GetValue();
            dialog.m_NoDataValue->ChangeValue(wxT("9999"));
            Click(dialog.m_OKButton);
        });
        ASSERT_EQ(code, wxID_OK);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(shown, wxString(c.shown));
        ASSERT_TRUE(dialog.m_LayerInfo);
        EXPECT_EQ(dialog.m_LayerInfo->get_NoDataValue(), c.kept);
    }
    vlm::set_Session(previous);
}

// A no-data value typed for a map that declares none is taken only as a
// whole number of 32 bits: any other text keeps the dialog open, where OK
// used to hand on the layer's earlier no-data value (0) without a word.
TEST(GuiNoData, TheLayerDialogRefusesANoDataValueThatIsNoWholeNumber)
{
    vlmtest::TempDir dir;
    auto ui = std::make_shared<vlmtest::PickingUI>();
    std::shared_ptr<vlm::ISession> previous = vlm::set_Session(vlm::create_Session(ui));
    auto palette = vlm::get_Session()->get_IOServices()->get_InputPaletteINT32();
    int tiff = -1;
    for (int i = 0; i < palette->get_Count(); ++i)
        if (palette->get_Item(i)->m_Driver->get_IDF() == L"IDF_GeoTIFF") tiff = i;
    ASSERT_GE(tiff, 0);
    const fs::path raster = dir.path() / "undeclared.tif";
    WriteMap(raster, GDT_Int32, -1.0, false);
    struct Case
    {
        const char* typed;
        bool taken;
        int32_t kept;
    };
    const Case cases[] = {{"-9999.0", false, 0}, {"1.5", false, 0},  {"1e3", false, 0},   {"abc", false, 0},
                          {"", false, 0},        {"99999999999", false, 0}, {" -5 ", true, -5}, {"9999", true, 9999}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ui->file = vlm::FromPath(raster);
        palette->get_Item(tiff)->m_LayerInfo = palette->get_Item(tiff)->m_Driver->NewLayerInfoINT32();
        vlm::CDLG_SelectInputLayer dialog(nullptr, nullptr);
        bool stayed = false;
        const int code = ShowAndAct(dialog, [&] {
            ChooseType(dialog, tiff);
            Click(dialog.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET));
            dialog.m_NoDataValue->ChangeValue(wxString::FromUTF8(c.typed));
            Click(dialog.m_OKButton);
            stayed = dialog.IsModal();
            if (stayed)
                dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(stayed, !c.taken);
        EXPECT_EQ(code, c.taken ? wxID_OK : wxID_CANCEL);
        if (c.taken)
        {
            ASSERT_TRUE(dialog.m_LayerInfo);
            EXPECT_EQ(dialog.m_LayerInfo->get_NoDataValue(), c.kept);
        }
    }
    vlm::set_Session(previous);
}
