// The windowed program keeps the model whole: a batch file with a line it
// refuses is not imported at all, a model file it cannot read leaves the
// model that was open, a value typed for one layer stays with that layer,
// and a layer whose no-data value is not its band's is shown with the band's.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gdal.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/options.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_core/vlm_services.h"
#include "vlm_gui/app.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/mainframe.h"

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("keepwhole");
    return new CVLM_App;
}

namespace {

using vlmtest::Click;
using vlmtest::FindNamed;
constexpr auto& App = vlmtest::StartedApp;

const char* const kGeoTIFF = "GeoTIFF grid (.tif)";

// A GeoTIFF of 6 x 5 cells of 30 m, classes 1 to 3; its band declares the
// no-data value 9999 when declare is set.
void WriteMap(const fs::path& path, bool declare)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.u8string().c_str(), 5, 6, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 30.0, 0.0, 4000180.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (declare)
        GDALSetRasterNoDataValue(band, 9999.0);
    std::vector<int32_t> cells(30);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<int32_t>(1 + (i / 7) % 3);
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

// The layer record a batch line gives.
std::shared_ptr<vlm::ILayer_INFO<int32_t>> FromLine(const std::wstring& line)
{
    return vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
}

// The source files of a model's layers, in batch order.
std::vector<std::wstring> LayerNames(vlm::IModel_CAT& model)
{
    std::vector<std::wstring> names;
    auto batch = model.get_InputBatch();
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i)
        names.push_back(batch->get_Layer(i)->get_NameExternal());
    return names;
}

// The layers of a model file, as a fresh model reads them.
std::vector<std::wstring> SavedLayerNames(const fs::path& path)
{
    auto model = vlm::create_Model_CAT(1);
    EXPECT_EQ(vlm::create_DB_SQLite3()->Open(model, path.wstring()), vlm::vlmSuccess);
    return LayerNames(*model);
}

// The rows of the layer list, by file name.
std::vector<wxString> ListRows(wxWindow* frame)
{
    std::vector<wxString> rows;
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    for (long row = 0; list && row < list->GetItemCount(); ++row)
        rows.push_back(list->GetItemText(row, 0));
    return rows;
}

// A new document on the Input layers page.
CVLM_DocCategorical* NewDocumentOnInputs(CVLM_MainFrame*& frame)
{
    CVLM_DocCategorical* doc = vlmtest::NewModelDocument();
    frame = vlmtest::MaximisedFrame();
    if (auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame))
        options->SetSelection(0);
    vlmtest::WaitForLayout();
    return doc;
}

// A batch file with any line refused leaves a model of five layers, its list
// and its document as they were and says so in a box, with the reason; the
// next Save writes the five layers.
TEST(GuiKeepWhole, ARefusedImportBatchLeavesTheModelAsItWas)
{
    vlmtest::TempDir dir;
    const fs::path declared = dir / "declared.tif";
    WriteMap(declared, true);
    const std::string good = declared.u8string() + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n";
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason;  // what the box says of the file
    };
    const Case cases[] = {
        {"nodata_against_band", good + declared.u8string() + ", x, 999, x, x, 1, 7, IDF_GeoTIFF\n",
         "Cannot read line 2 of the batch file: field 7 (no-data value)"},
        {"type_code_case", good + declared.u8string() + ", x, 999, x, x, 1, x, idf_geotiff\n",
         "Cannot read line 2 of the batch file: field 8 (type code)"},
        {"one_field", good + declared.u8string() + "\n", "Cannot read line 2 of the batch file: "},
        {"no_layer", "# nothing here\n", "lists no layer: every line of it is blank or a comment."},
    };
    App();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVLM_MainFrame* frame = nullptr;
        CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
        ASSERT_NE(doc, nullptr);
        auto model = doc->GetModel();
        for (int i = 1; i <= 5; ++i)
            model->get_InputBatch()->Add(vlmtest::AsciiLayer((dir / ("layer" + std::to_string(i) + ".asc")).wstring()));
        doc->UpdateAllViews();
        const fs::path before = dir / (std::string(c.name) + "_before.vmd");
        ASSERT_TRUE(doc->OnSaveDocument(wxString(before.wstring())));
        doc->Modify(false);
        vlmtest::WaitForLayout();
        const std::vector<wxString> rows = ListRows(frame);
        ASSERT_EQ(rows.size(), 5u);

        const fs::path batch = dir / (std::string(c.name) + ".vbl");
        vlmtest::WriteFileBytes(batch, c.text);
        const std::vector<wxString> boxes = vlmtest::PressBatchButton(frame, "ID_BTN_BATCH_LOAD", batch.wstring());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes.front().Contains("was not imported")) << boxes.front();
        EXPECT_TRUE(boxes.front().Contains(c.reason)) << boxes.front();
        EXPECT_EQ(ListRows(frame), rows);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(LayerNames(*model), SavedLayerNames(before));

        const fs::path after = dir / (std::string(c.name) + "_after.vmd");
        ASSERT_TRUE(doc->OnSaveDocument(wxString(after.wstring())));
        EXPECT_EQ(SavedLayerNames(after), SavedLayerNames(before));
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
}

// Opens the layer dialog with a button of the page and acts on it once it is up.
void WithLayerDialog(wxWindow* frame, const char* button, std::function<void(vlm::CDLG_SelectInputLayer&)> act)
{
    auto* open = FindNamed<wxButton>(button, frame);
    ASSERT_NE(open, nullptr);
    vlmtest::LayerDialogScript script(std::move(act));
    Click(open);
    vlmtest::PumpEvents(0);
}

// A background and a no-data value typed for one map stay with its layer:
// the next "Add layer..." of the same data type, with a map picked and
// nothing typed, gives the map the values a batch line's "x" and the default
// background give it.
TEST(GuiKeepWhole, AddLayerTakesNothingTypedForTheLayerBefore)
{
    vlmtest::TempDir dir;
    const fs::path first = dir / "first.tif", second = dir / "second.tif";
    WriteMap(first, false);
    WriteMap(second, false);
    auto ui = std::make_shared<vlmtest::PickingUI>();
    App();
    std::shared_ptr<vlm::ISession> program = vlm::set_Session(vlm::create_Session(ui));
    CVLM_MainFrame* frame = nullptr;
    CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
    ASSERT_NE(doc, nullptr);

    // What the batch line naming the second map gives it.
    auto expected = FromLine(second.wstring() + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(expected);

    struct Pick
    {
        const fs::path* map;
        const char* background;  // typed, or null
        const char* nodata;      // typed, or null
    };
    for (const Pick& pick : {Pick{&first, "0", "5"}, Pick{&second, nullptr, nullptr}})
    {
        ui->file = pick.map->wstring();
        WithLayerDialog(frame, "ID_BTN_ADD_INPUT", [&](vlm::CDLG_SelectInputLayer& layer) {
            vlmtest::ChooseRow(layer, vlmtest::RowOf(layer, kGeoTIFF));
            Click(wxDynamicCast(layer.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
            if (pick.background)
                layer.m_BackgroundValue->ChangeValue(pick.background);
            if (pick.nodata)
                layer.m_NoDataValue->ChangeValue(pick.nodata);
            if (layer.m_OKButton->IsEnabled())
                Click(layer.m_OKButton);
        });
    }
    auto batch = doc->GetModel()->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 2);
    auto typed = batch->get_Layer(0), untyped = batch->get_Layer(1);
    EXPECT_EQ(typed->get_BackgroundValue(), 0);
    EXPECT_EQ(typed->get_NoDataValue(), 5);
    EXPECT_EQ(untyped->get_NameExternal(), second.wstring());
    EXPECT_EQ(untyped->get_BackgroundValue(), expected->get_BackgroundValue());
    EXPECT_EQ(untyped->get_BackgroundValue(), 999);
    EXPECT_EQ(untyped->get_NoDataValue(), expected->get_NoDataValue());
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program);
}

// A model row whose no-data value 7 is not the 9999 its band declares: the
// layer dialog shows the band's value in its closed field, and OK hands on
// the layer with it, so the run's refusal is mended where it sends the user.
TEST(GuiKeepWhole, TheLayerDialogShowsTheBandsNoDataForAConflictingRow)
{
    vlmtest::TempDir dir;
    const fs::path declared = dir / "declared.tif";
    WriteMap(declared, true);
    App();
    CVLM_MainFrame* frame = nullptr;
    CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
    ASSERT_NE(doc, nullptr);
    auto row = FromLine(declared.wstring() + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->get_NoDataValue(), 9999);
    row->set_NoDataValue(7);  // as a model file may hold it
    doc->GetModel()->get_InputBatch()->Add(row);
    doc->UpdateAllViews();
    auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
    ASSERT_NE(list, nullptr);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    vlmtest::PumpEvents(0);

    wxString shown;
    bool open = true;
    WithLayerDialog(frame, "ID_BTN_EDIT_INPUT", [&](vlm::CDLG_SelectInputLayer& layer) {
        shown = layer.m_NoDataValue->GetValue();
        open = layer.m_NoDataValue->IsEnabled();
        Click(layer.m_OKButton);
    });
    EXPECT_EQ(shown, wxString("9999"));
    EXPECT_FALSE(open);
    EXPECT_EQ(doc->GetModel()->get_InputBatch()->get_Layer(0)->get_NoDataValue(), 9999);
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}

// File > Open of a file that is no model file says why in a box and leaves
// the model that was open: its document, its layers and its list.
TEST(GuiKeepWhole, ARefusedOpenKeepsTheOpenModel)
{
    vlmtest::TempDir dir;
    const fs::path bad = dir / "not_a_model.vmd";
    vlmtest::WriteFileBytes(bad, "this is no model file\n");
    App();
    CVLM_MainFrame* frame = nullptr;
    CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
    ASSERT_NE(doc, nullptr);
    for (int i = 1; i <= 3; ++i)
        doc->GetModel()->get_InputBatch()->Add(vlmtest::AsciiLayer((dir / ("layer" + std::to_string(i) + ".asc")).wstring()));
    doc->UpdateAllViews();
    vlmtest::WaitForLayout();
    const std::vector<wxString> rows = ListRows(frame);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::wstring> layers = LayerNames(*doc->GetModel());

    const std::vector<wxString> boxes = vlmtest::OpenThroughFileMenu(frame, bad.wstring());
    EXPECT_EQ(boxes.size(), 1u);
    wxDocManager& docs = *App().GetDocManager();
    ASSERT_EQ(docs.GetDocuments().GetCount(), 1u);
    EXPECT_EQ(docs.GetCurrentDocument(), doc);
    EXPECT_EQ(LayerNames(*doc->GetModel()), layers);
    EXPECT_EQ(vlm::get_Session()->get_ActiveModelService()->get_ActiveModel(), doc->GetModel());
    vlmtest::WaitForLayout();
    EXPECT_EQ(ListRows(frame), rows);
    vlmtest::CloseAllDocuments(docs);
}

// A background of -2147483648, which the census has no absolute value for,
// is refused by the layer dialog's OK as the batch line and Run refuse it,
// with the words that a negative background is taken as its absolute value;
// the dialog stays open, and -5 typed then is taken as 5.
TEST(GuiKeepWhole, TheLayerDialogRefusesABackgroundWithNoAbsoluteValue)
{
    vlmtest::TempDir dir;
    const fs::path map = dir / "map.tif";
    WriteMap(map, false);
    auto ui = std::make_shared<vlmtest::PickingUI>();
    ui->file = map.wstring();
    App();
    std::shared_ptr<vlm::ISession> program = vlm::set_Session(vlm::create_Session(ui));
    CVLM_MainFrame* frame = nullptr;
    CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
    ASSERT_NE(doc, nullptr);

    bool refused_open = false;
    std::vector<std::wstring> refusals;
    WithLayerDialog(frame, "ID_BTN_ADD_INPUT", [&](vlm::CDLG_SelectInputLayer& layer) {
        vlmtest::ChooseRow(layer, vlmtest::RowOf(layer, kGeoTIFF));
        Click(wxDynamicCast(layer.FindWindow(vlm::CDLG_SelectInputLayer::ID_BTN_SELECT_DATASET), wxButton));
        ASSERT_TRUE(layer.m_BackgroundValue->IsEnabled());
        const size_t said = ui->messages.size();
        layer.m_BackgroundValue->ChangeValue("-2147483648");
        Click(layer.m_OKButton);
        refused_open = layer.IsModal();
        refusals.assign(ui->messages.begin() + static_cast<long>(said), ui->messages.end());
        EXPECT_EQ(layer.m_BackgroundValue->GetValue(), wxString("-2147483648"));
        layer.m_BackgroundValue->ChangeValue("-5");
        Click(layer.m_OKButton);
        EXPECT_FALSE(layer.IsModal());
    });
    EXPECT_TRUE(refused_open);
    ASSERT_EQ(refusals.size(), 1u);
    // The batch line's words for the same value.
    EXPECT_NE(refusals.front().find(L"\"-2147483648\", which has no absolute value in the 32-bit integer range"),
              std::wstring::npos)
        << vlm::ToUtf8(refusals.front());
    EXPECT_NE(refusals.front().find(L"A negative background value is taken as its absolute value"), std::wstring::npos)
        << vlm::ToUtf8(refusals.front());
    auto batch = doc->GetModel()->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 1);
    EXPECT_EQ(batch->get_Layer(0)->get_BackgroundValue(), 5);
    vlmtest::CloseAllDocuments(*App().GetDocManager());
    vlm::set_Session(program);
}

// What the model file's reader says of a file it refuses: the console program
// prints the same line.
std::wstring LoaderReason(const fs::path& path)
{
    vlm::LogLines said;
    {
        const vlm::CLogCapture capture(said);
        EXPECT_EQ(vlm::create_DB_SQLite3()->Open(vlm::create_Model_CAT(1), path.wstring()), vlm::vlmFailure);
    }
    for (const auto& line : said)
        if (line.first == vlm::lmtError)
            return line.second;
    return L"Model file cannot be loaded, please check that it exists and is a Velmora 4 model file.";
}

// File > Open of a named pipe, an empty file or a file of other bytes, and a
// recent-files entry that has become a named pipe, is refused in one box that
// says why, in the words the console program prints; the open model stays.
TEST(GuiKeepWhole, ARefusedOpenSaysWhy)
{
    vlmtest::TempDir dir;
    const fs::path pipe = dir / "pipe.vmd", empty = dir / "empty.vmd", garbage = dir / "garbage.vmd";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    vlmtest::WriteFileBytes(empty, "");
    vlmtest::WriteFileBytes(garbage, std::string(4096, '\x5a'));
    App();
    CVLM_MainFrame* frame = nullptr;
    CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
    ASSERT_NE(doc, nullptr);
    wxDocManager& docs = *App().GetDocManager();
    for (const fs::path& file : {pipe, empty, garbage})
    {
        SCOPED_TRACE(file.filename().string());
        const std::vector<wxString> boxes = vlmtest::OpenThroughFileMenu(frame, file.wstring());
        EXPECT_EQ(boxes, std::vector<wxString>{wxString(LoaderReason(file))});
        ASSERT_EQ(docs.GetDocuments().GetCount(), 1u);
        EXPECT_EQ(docs.GetCurrentDocument(), doc);
    }

    // A model opened before, which has become a named pipe.
    const fs::path recent = dir / "recent.vmd";
    docs.AddFileToHistory(wxString(recent.wstring()));
    ASSERT_EQ(mkfifo(recent.c_str(), 0600), 0);
    const std::wstring reason = LoaderReason(recent);
    for (bool none_open : {false, true})
    {
        SCOPED_TRACE(none_open ? "no model open" : "a model open");
        if (none_open)
            vlmtest::CloseAllDocuments(docs);
        vlmtest::ModalAnswerer answer;
        wxCommandEvent event(wxEVT_MENU, wxID_FILE1);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        vlmtest::PumpEvents(0);
        EXPECT_EQ(answer.Messages(), std::vector<wxString>{wxString(reason)});
        EXPECT_EQ(docs.GetDocuments().GetCount(), none_open ? 0u : 1u);
    }
}

// Run of a model whose class descriptor file is missing or empty names that
// file once, and says nothing of the depth and similarity tables, which are
// fine (they read when the model names no descriptor file).
TEST(GuiKeepWhole, RunNamesAnUnreadClassDescriptorFileOnceAndNoGoodTable)
{
    vlmtest::TempDir dir;
    const fs::path map = dir / "map.tif";
    WriteMap(map, false);
    const std::string table = "VTB_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3)\n0, 0.5, 0.7\n0.5, 0, 0.3\n0.7, 0.3, 0\n";
    const fs::path depth = dir / "depth.vtb", similarity = dir / "similarity.vtb";
    vlmtest::WriteFileBytes(depth, table);
    vlmtest::WriteFileBytes(similarity, table);
    const fs::path missing = dir / "missing.vds", empty = dir / "empty.vds";
    vlmtest::WriteFileBytes(empty, "");
    App();
    for (const fs::path& descriptors : {missing, empty, fs::path()})
    {
        SCOPED_TRACE(descriptors.string());
        CVLM_MainFrame* frame = nullptr;
        CVLM_DocCategorical* doc = NewDocumentOnInputs(frame);
        ASSERT_NE(doc, nullptr);
        auto model = doc->GetModel();
        model->get_InputBatch()->Add(FromLine(map.wstring() + L", x, 999, x, x, 1, x, IDF_GeoTIFF"));
        model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
        model->set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, true);
        model->set_MetricSelected(10004, true);  // patch AREA: neither table is needed
        model->set_String(vlm::pclTABLE_PATH_EDGE_DEPTH, depth.wstring());
        model->set_String(vlm::pclTABLE_PATH_SIMILARITY, similarity.wstring());
        model->set_String(vlm::pclTABLE_PATH_CLASS_DESCRIPTORS, descriptors.wstring());
        doc->UpdateAllViews();
        const wxString before = vlmtest::ActivityLog(doc);
        {
            vlmtest::ModalAnswerer answer([](wxDialog*) { return wxID_CANCEL; });
            wxCommandEvent run(wxEVT_MENU, ID_MENU_RUN);
            run.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(run);
            vlmtest::PumpEvents(0);
        }
        const wxString said = vlmtest::ActivityLog(doc).Mid(before.length());
        EXPECT_FALSE(said.Contains("cannot be read")) << said;
        EXPECT_FALSE(said.Contains("depth.vtb")) << said;
        EXPECT_FALSE(said.Contains("similarity.vtb")) << said;
        if (!descriptors.empty())
        {
            const wxString name(descriptors.wstring());
            const size_t first = said.find(name);
            ASSERT_NE(first, wxString::npos) << said;
            EXPECT_EQ(said.find(name, first + 1), wxString::npos) << said;
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
}

}  // namespace
