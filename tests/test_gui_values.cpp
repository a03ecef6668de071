// The windowed program's value dialogs and the Input layers page hand on the
// values the user and the map gave, on a screen of each size a user has:
// whole-number parameters take only whole numbers, a value shown is the value
// held (OK with no change changes nothing), Export and Import batch keep a
// cell size to its last digit, the table fields show the end of their paths
// and the layer list keeps the last folder names whole beside a long name.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>

#include <gdal.h>
#include <wx/bookctrl.h>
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
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/sqlite3x.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numeric_entry.h"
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
using vlmtest::PressBatchButton;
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

// A label's text as the program set it: the page wraps long labels at a blank.
std::string Unwrapped(wxControl* label)
{
    wxString text = label->GetLabel();
    text.Replace(wxT("\n"), wxT(" "));
    return text.ToStdString(wxConvUTF8);
}

// ------------------------------------------------------- whole numbers

// The run takes the tile side, the sample counts and the moving and sample
// window sizes in whole units, and its check refuses a size below 1 and a
// border share beyond 0 to 100 (sizes stop at 10 000 km): the dialog refuses such an entry with its
// "Wrong entry" box and the reason, and nothing changes; what the run uses as
// typed is taken and shown. A whole number is offered without decimals.
TEST(GuiValues, ValueDialogsTakeOnlyWhatTheRunUses)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* button;
        const char* label;
        int32_t id;
        const char* typed;
        const char* preset;  // what the dialog offers for the new model's value
        double stored;       // what the model holds afterwards
        const char* shown;   // the label afterwards
        const char* error;   // the box shown, or null
    };
    const char* const kTile = "Wrong entry for tile side: please try again";
    const char* const kSamples = "Wrong entry for sample count: please try again";
    const char* const kCircle = "Wrong entry for circle radius: please try again";
    const char* const kSquare = "Wrong entry for square side size: please try again";
    const char* const kBorder = "Wrong entry for border percentage: please try again";
    const std::string whole = "\nThe value must be a whole number from 1 to 10000000.";
    const std::string samples = "\nThe value must be a whole number from 1 to 42949672.";
    const std::string share = "\nThe value must lie between 0 and 100.";
    const std::string errors[] = {kTile + whole,    kSamples + samples, kSamples + samples, kCircle + whole,
                                  kSquare + whole,  kCircle + whole,    kSquare + whole,    kTile + whole,
                                  kCircle + whole,  kBorder + share,    kBorder + share};
    const Case cases[] = {
        {"ID_BTN_XUNI_SIDE_LENGTH", "ID_LBL_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, "300.5", "100", 100.0,
         "Use a side length of 100 meters.", errors[0].c_str()},
        {"ID_BTN_SAMPLE_COUNT_RNOV", "ID_LBL_SAMPLE_COUNT_RNOV", vlm::SAMPLE_COUNT_RNOV, "12.7", "100", 100.0,
         "Generate 100 samples.", errors[1].c_str()},
        {"ID_BTN_SAMPLE_COUNT_RWOV", "ID_LBL_SAMPLE_COUNT_RWOV", vlm::SAMPLE_COUNT_RWOV, "0", "100", 100.0,
         "Generate 100 samples.", errors[2].c_str()},
        {"ID_BTN_KS_ROUND_XMWA", "ID_RAD_KS_ROUND_XMWA", vlm::KERNEL_CIRCLE_RADIUS_XMWA, "12.7", "100", 100.0,
         "Round with a radius of 100 meters.", errors[3].c_str()},
        {"ID_BTN_KS_SQUARE_XMWA", "ID_RAD_KS_SQUARE_XMWA", vlm::KERNEL_SQUARE_SIDE_XMWA, "300.5", "100", 100.0,
         "Square with a side length of 100 meters.", errors[4].c_str()},
        {"ID_BTN_KS_ROUND_PUPP", "ID_RAD_KS_ROUND_PUPP", vlm::KERNEL_CIRCLE_RADIUS_PUPP, "0.5", "100", 100.0,
         "Round with a radius of 100 meters.", errors[5].c_str()},
        {"ID_BTN_KS_SQUARE_RWOV", "ID_RAD_KS_SQUARE_RWOV", vlm::KERNEL_SQUARE_SIDE_RWOV, "10.25", "100", 100.0,
         "Square with a side length of 100 meters.", errors[6].c_str()},
        {"ID_BTN_XUNI_SIDE_LENGTH", "ID_LBL_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, "0", "100", 100.0,
         "Use a side length of 100 meters.", errors[7].c_str()},
        {"ID_BTN_KS_ROUND_RNOV", "ID_RAD_KS_ROUND_RNOV", vlm::KERNEL_CIRCLE_RADIUS_RNOV, "-5", "100", 100.0,
         "Round with a radius of 100 meters.", errors[8].c_str()},
        {"ID_BTN_XUNI_MAX_BORDER", "ID_LBL_XUNI_MAX_BORDER", vlm::BORDER_PERCENT_XUNI, "123.456", "0.00", 0.0,
         "Accept tiles with a maximum 0.00% of border / nodata.", errors[9].c_str()},
        {"ID_BTN_XMWA_MAX_BORDER", "ID_LBL_XMWA_MAX_BORDER", vlm::BORDER_PERCENT_XMWA, "-1", "0.00", 0.0,
         "Accept windows with a maximum 0.00% of border / nodata.", errors[10].c_str()},
        {"ID_BTN_XUNI_SIDE_LENGTH", "ID_LBL_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, "300", "100", 300.0,
         "Use a side length of 300 meters.", nullptr},
        {"ID_BTN_SAMPLE_COUNT_RNOV", "ID_LBL_SAMPLE_COUNT_RNOV", vlm::SAMPLE_COUNT_RNOV, "250", "100", 250.0,
         "Generate 250 samples.", nullptr},
        {"ID_BTN_KS_ROUND_XMWA", "ID_RAD_KS_ROUND_XMWA", vlm::KERNEL_CIRCLE_RADIUS_XMWA, "12", "100", 12.0,
         "Round with a radius of 12 meters.", nullptr},
        {"ID_BTN_KS_SQUARE_PUPP", "ID_RAD_KS_SQUARE_PUPP", vlm::KERNEL_SQUARE_SIDE_PUPP, "1", "100", 1.0,
         "Square with a side length of 1 meters.", nullptr},
        {"ID_BTN_XMWA_MAX_BORDER", "ID_LBL_XMWA_MAX_BORDER", vlm::BORDER_PERCENT_XMWA, "12.125", "0.00", 12.125,
         "Accept windows with a maximum 12.125% of border / nodata.", nullptr},
        {"ID_BTN_RWOV_MAX_BORDER", "ID_LBL_RWOV_MAX_BORDER", vlm::BORDER_PERCENT_RWOV, "100", "0.00", 100.0,
         "Accept windows with a maximum 100.00% of border / nodata.", nullptr},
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
        EXPECT_EQ(a.shown, wxString(c.preset));
        EXPECT_EQ(doc->GetModel()->get_Numeric(c.id), c.stored);
        EXPECT_EQ(Unwrapped(label), std::string(c.shown));
        if (c.error)
        {
            EXPECT_EQ(a.messages, std::vector<wxString>{wxString::FromUTF8(c.error)});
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
// marked modified (a value a model file holds that the dialog would not
// take included), and the label and the field of the fixed depth show it
// whole.
TEST(GuiValues, OkWithNoChangeKeepsTheValueHeld)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* page;  // a window holding the button, null for the frame
        int notebook_page;  // the options page to show, or -1
        const char* button;
        int32_t id;
        const char* label;  // the label that shows the value, or null
        const char* shown;
    };
    const Case cases[] = {
        {"ID_CPNL_PATCH_AGGREGATION", -1, "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS,
         "IDC_LBL_SEARCH_RADIUS", "Search radius is 123.456."},
        {"ID_CPNL_CLASS_AGGREGATION", -1, "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS,
         "ID_LBL_SEARCH_RADIUS", "Search radius is 123.456."},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", -1, "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS,
         "ID_LBL_SEARCH_RADIUS", "Search radius is 123.456."},
        {"ID_CPNL_CLASS_AGGREGATION", -1, "ID_BTN_THRESHOLD_CHANGE", vlm::clTHRESHOLD_DISTANCE, nullptr, nullptr},
        {nullptr, 0, "ID_BTN_FIXED_EDGE_DEPTH_CHANGE", vlm::pclEDGE_DEPTH_FIXED_VAL, nullptr, nullptr},
        {nullptr, 1, "ID_BTN_KS_ROUND_XMWA", vlm::KERNEL_CIRCLE_RADIUS_XMWA, "ID_RAD_KS_ROUND_XMWA",
         "Round with a radius of 123.456 meters."},
        {nullptr, 1, "ID_BTN_XUNI_MAX_BORDER", vlm::BORDER_PERCENT_XUNI, "ID_LBL_XUNI_MAX_BORDER",
         "Accept tiles with a maximum 123.456% of border / nodata."},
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
        if (c.label)
        {
            wxWindow* holder = c.page ? wxWindow::FindWindowByName(c.page, frame) : frame;
            auto* label = holder ? FindNamed<wxControl>(c.label, holder) : nullptr;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(Unwrapped(label), std::string(c.shown));
        }
        if (c.id == vlm::pclEDGE_DEPTH_FIXED_VAL)
        {
            auto* depth = FindNamed<wxTextCtrl>("ID_TXT_FIXED_DEPTH_VALUE", frame);
            ASSERT_NE(depth, nullptr);
            EXPECT_EQ(depth->GetValue(), wxString("123.456"));
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
}

// A number the metric pages' and the fixed depth's dialogs refuse is refused
// with the reason, in the words the consistency check gives the same value
// set in a model file. Nothing changes.
TEST(GuiValues, RefusedValuesSayTheLimitsTheCheckSays)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* page;  // a window holding the button, null for the Input layers page
        const char* button;
        int32_t id;
        const char* typed;
        const char* error;
        const char* check_words;  // the check's name of the value
    };
    const Case cases[] = {
        {"ID_CPNL_CLASS_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS, "-3",
         "Wrong entry for Search radius: please try again\nThe value must be 0 or more.", "search radius"},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", "ID_BTN_THRESHOLD_CHANGE", vlm::clTHRESHOLD_DISTANCE, "-0.5",
         "Wrong entry for Threshold distance: please try again\nThe value must be 0 or more.", "threshold distance"},
        {"ID_CPNL_LANDSCAPE_DIVERSITY", "ID_BTN_MAX_CLASS_NUMBER_CHANGE", vlm::lMAX_CLASS_NUMBER, "0",
         "Wrong entry for Maximum number of classes: please try again\nThe value must be a whole number from 1 to "
         "2147483647.",
         "maximum number of classes"},
        {nullptr, "ID_BTN_FIXED_EDGE_DEPTH_CHANGE", vlm::pclEDGE_DEPTH_FIXED_VAL, "-1",
         "Wrong entry for fixed Edge Depth value: please try again\nThe value must be 0 or more.", "fixed edge depth"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + " " + c.typed);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        doc->GetModel()->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
        doc->UpdateAllViews();
        CVLM_MainFrame* frame = MaximisedFrame();
        if (!c.page)
            ShowOptionsPage(frame, 0);
        wxButton* button = c.page ? ButtonOn(frame, c.page, c.button) : FindNamed<wxButton>(c.button, frame);
        ASSERT_NE(button, nullptr);
        const double before = doc->GetModel()->get_Numeric(c.id);
        doc->Modify(false);

        const Answered a = AnswerValueDialog(button, c.typed);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.messages, std::vector<wxString>{wxString::FromUTF8(c.error)});
        EXPECT_EQ(doc->GetModel()->get_Numeric(c.id), before);
        EXPECT_FALSE(doc->IsModified());
        // "The value must X." in the box, "The <words> must X, not v." from the check.
        const std::string reason =
            a.messages.empty() ? std::string() : a.messages.front().AfterFirst(wxT('\n')).ToStdString(wxConvUTF8);
        double value = 0.0;
        EXPECT_TRUE(wxString(c.typed).ToCDouble(&value));
        const std::string check = vlm::ToUtf8(vlm::NumericOutsideLimits(c.id, value, vlm::FromUtf8(c.check_words)));
        const size_t must = reason.find(" must ");
        EXPECT_EQ(check.substr(0, check.find(", not ")) + ".",
                  "The " + std::string(c.check_words) + (must == std::string::npos ? reason : reason.substr(must)));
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

// Shows the notebook pages that hold the window, from the outermost in.
void ShowPagesOf(wxWindow* window)
{
    std::vector<std::pair<wxBookCtrlBase*, wxWindow*>> pages;
    for (wxWindow* w = window; w && w->GetParent(); w = w->GetParent())
        if (auto* book = wxDynamicCast(w->GetParent(), wxBookCtrlBase))
            pages.emplace_back(book, w);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        it->first->SetSelection(static_cast<size_t>(it->first->FindPage(it->second)));
    vlmtest::WaitForLayout();
}

// The "..." button beside a value line stays where the user clicked it
// while the line's text gets shorter ("unknown" to a value) and longer, a
// value longer than any shown before included (the line wraps within its
// width rather than push the button away).
TEST(GuiValues, ValueButtonsStayWhereTheyWere)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* page;
        const char* button;
        int32_t id;
        const char* longest;  // a value of many digits the dialog takes
    };
    const char* const kDistance = "123456789012.125";
    const char* const kSize = "10000000";
    const Case cases[] = {
        {"ID_CPNL_PATCH_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS, kDistance},
        {"ID_CPNL_CLASS_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS, kDistance},
        {"ID_CPNL_CLASS_AGGREGATION", "ID_BTN_THRESHOLD_CHANGE", vlm::clTHRESHOLD_DISTANCE, kDistance},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE", vlm::pclSEARCH_RADIUS, kDistance},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", "ID_BTN_THRESHOLD_CHANGE", vlm::clTHRESHOLD_DISTANCE, kDistance},
        {"ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL", "ID_BTN_XUNI_SIDE_LENGTH", vlm::TILE_SIZE_XUNI, kSize},
        {"ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL", "ID_BTN_KS_SQUARE_XMWA", vlm::KERNEL_SQUARE_SIDE_XMWA, kSize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.page) + " " + c.button);
        CVLM_DocCategorical* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        doc->GetModel()->set_Numeric(c.id, -1.0);
        doc->UpdateAllViews();
        CVLM_MainFrame* frame = MaximisedFrame();
        wxButton* button = ButtonOn(frame, c.page, c.button);
        ASSERT_NE(button, nullptr);
        ShowPagesOf(button);
        vlmtest::WaitForLayout(frame);
        const wxPoint where = button->GetScreenPosition();
        for (const char* typed : {"5", "123456", "7", c.longest, "9"})
        {
            SCOPED_TRACE(typed);
            ASSERT_TRUE(AnswerValueDialog(button, typed).answered);
            vlmtest::WaitForLayout(frame);
            EXPECT_EQ(doc->GetModel()->get_Numeric(c.id), std::stod(typed));
            EXPECT_EQ(button->GetScreenPosition(), where);
            if (c.id == vlm::pclSEARCH_RADIUS || c.id == vlm::clTHRESHOLD_DISTANCE)
            {
                // The line shows the value whole, wrapped or not.
                bool whole = false;
                for (wxWindow* w : button->GetParent()->GetChildren())
                    if (auto* text = wxDynamicCast(w, wxStaticText))
                        whole = whole || text->GetLabel().Contains(wxString(typed) + ".");
                EXPECT_TRUE(whole);
            }
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
    }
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

// A new document listing the layers of |lines|, with |levels| on and
// |metrics| selected and no auto-save, saved as |saved|; the batch is then
// exported from the first options page into |exported|. Null when a line is
// not read or the save fails.
CVLM_DocCategorical* ExportedDocument(const std::vector<std::wstring>& lines, std::initializer_list<int32_t> levels,
                                      std::initializer_list<int32_t> metrics, const fs::path& saved,
                                      const fs::path& exported)
{
    App();
    CVLM_DocCategorical* doc = NewDocument();
    if (doc == nullptr)
        return nullptr;
    auto model = doc->GetModel();
    for (const std::wstring& line : lines)
    {
        auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        if (!record)
        {
            ADD_FAILURE() << "not read: " << vlm::ToUtf8(line);
            return nullptr;
        }
        model->get_InputBatch()->Add(record);
    }
    for (int32_t id : levels)
        model->set_Option(id, true);
    for (int32_t id : metrics)
        model->set_MetricSelected(id, true);
    model->set_Option(vlm::AUTO_SAVE_RESULTS, false);
    doc->UpdateAllViews();
    if (!doc->OnSaveDocument(wxString(saved.wstring())))
    {
        ADD_FAILURE() << "not saved: " << saved;
        return nullptr;
    }
    CVLM_MainFrame* frame = MaximisedFrame();
    ShowOptionsPage(frame, 0);
    PressBatchButton(frame, "ID_BTN_BATCH_SAVE", exported.wstring());
    return doc;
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

    const fs::path before = dir / "before.vmd";
    const fs::path exported = dir / "exported.vbl";
    CVLM_DocCategorical* doc = ExportedDocument(
        {line}, {vlm::DO_NSTD_PATCH_LEVEL_STATS, vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS},
        {10004, 10005, 10103, 10234, 10235},  // patch AREA, PERIM, class NP, landscape TA, NP
        before, exported);
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    ASSERT_EQ(model->get_InputBatch()->get_Layer(model->get_InputBatch()->get_IdxBegin())->get_CellSize(), cell);
    CVLM_MainFrame* frame = App().GetMainFrame();
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_NE(vlmtest::ReadFileBytes(exported).find(", 772.216705007334, "), std::string::npos)
        << vlmtest::ReadFileBytes(exported);

    doc->Modify(false);
    PressBatchButton(frame, "ID_BTN_BATCH_LOAD", exported.wstring());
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

// A GeoTIFF of 6 x 5 cells of 30 m: classes 1 to 3, and the value 9999 in
// the cells outside the landscape, declared as no-data when declare is set.
void WriteOutsideMap(const fs::path& path, bool declare)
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
        cells[i] = (i % 5 == 0 || i < 5) ? 9999 : static_cast<int32_t>(1 + (i / 7) % 3);
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Int32, 0, 0), CE_None);
    GDALClose(ds);
}

// A no-data value given in a batch line for a library map that declares
// none is what keeps the cells outside the map out of it: Export batch
// writes it (and "x" where the map declares the value itself), Import batch
// of that file gives the layers back with it, and the console run of the
// exported batch writes the files of the model it came from, with no class
// made of the outside cells.
TEST(GuiValues, ExportThenImportBatchKeepsAGivenNoDataValue)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path undeclared = dir / "outside_undeclared.tif";
    const fs::path declared = dir / "outside_declared.tif";
    WriteOutsideMap(undeclared, false);
    WriteOutsideMap(declared, true);
    const std::vector<std::wstring> lines = {
        vlm::wfmt(L"%s, x, 999, x, x, 1, 9999, IDF_GeoTIFF", undeclared.wstring()),
        vlm::wfmt(L"%s, x, 999, x, x, 1, x, IDF_GeoTIFF", declared.wstring()),
    };

    const fs::path before = dir / "before.vmd";
    const fs::path exported = dir / "exported.vbl";
    CVLM_DocCategorical* doc =
        ExportedDocument(lines, {vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS},
                         {10103, 10234, 10235},  // class NP, landscape TA, NP
                         before, exported);
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    for (int32_t i = model->get_InputBatch()->get_IdxBegin(); i < model->get_InputBatch()->get_IdxEnd(); ++i)
        ASSERT_EQ(model->get_InputBatch()->get_Layer(i)->get_NoDataValue(), 9999) << i;
    CVLM_MainFrame* frame = App().GetMainFrame();
    const std::string written = vlmtest::ReadFileBytes(exported);
    EXPECT_NE(written.find("outside_undeclared.tif, x, 999, x, x, 1, 9999, IDF_GeoTIFF"), std::string::npos)
        << written;
    EXPECT_NE(written.find("outside_declared.tif, x, 999, x, x, 1, x, IDF_GeoTIFF"), std::string::npos) << written;

    model->get_InputBatch()->Clear();
    PressBatchButton(frame, "ID_BTN_BATCH_LOAD", exported.wstring());
    auto batch = model->get_InputBatch();
    ASSERT_EQ(batch->get_IdxEnd() - batch->get_IdxBegin(), 2);
    for (int32_t i = batch->get_IdxBegin(); i < batch->get_IdxEnd(); ++i)
        EXPECT_EQ(batch->get_Layer(i)->get_NoDataValue(), 9999) << i;
    vlmtest::CloseAllDocuments(*App().GetDocManager());

    const auto from_model = RunConsole(dir / "model", before, fs::path());
    const auto from_export = RunConsole(dir / "export", before, exported);
    ASSERT_TRUE(from_model.count("out.class")) << from_model.size();
    EXPECT_EQ(from_model.at("out.class").find("cls_9999"), std::string::npos) << from_model.at("out.class");
    EXPECT_TRUE(from_model == from_export)
        << from_model.at("out.class") << "\n---\n" << (from_export.count("out.class") ? from_export.at("out.class") : "");
}

// A GeoTIFF without a geotransform (it declares no cell size) gets its cell
// size from the batch line that lists it: Export batch writes that size, not
// "x", and the console run of the exported batch writes the files of the
// model it came from.
TEST(GuiValues, ExportBatchWritesTheCellSizeGivenForAMapWithoutOne)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path map = dir / "no_transform.tif";
    {
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), map.u8string().c_str(), 5, 6, 1, GDT_Int32, nullptr);
        ASSERT_NE(ds, nullptr);
        std::vector<int32_t> cells(30);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<int32_t>(1 + (i / 4) % 3);
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 5, 6, cells.data(), 5, 6, GDT_Int32, 0, 0),
                  CE_None);
        GDALClose(ds);
    }
    const fs::path before = dir / "before.vmd";
    const fs::path exported = dir / "exported.vbl";
    CVLM_DocCategorical* doc =
        ExportedDocument({map.wstring() + L", 30, 999, x, x, 1, x, IDF_GeoTIFF"},
                         {vlm::DO_NSTD_CLASS_LEVEL_STATS, vlm::DO_NSTD_LANDS_LEVEL_STATS},
                         {10103, 10234, 10235},  // class NP, landscape TA, NP
                         before, exported);
    ASSERT_NE(doc, nullptr);
    auto model = doc->GetModel();
    ASSERT_EQ(model->get_InputBatch()->get_Layer(model->get_InputBatch()->get_IdxBegin())->get_CellSize(), 30.0);
    const std::string written = vlmtest::ReadFileBytes(exported);
    EXPECT_NE(written.find("no_transform.tif, 30.0000, 999, x, x, 1, x, IDF_GeoTIFF"), std::string::npos) << written;
    vlmtest::CloseAllDocuments(*App().GetDocManager());

    const auto from_model = RunConsole(dir / "model", before, fs::path());
    const auto from_export = RunConsole(dir / "export", before, exported);
    ASSERT_TRUE(from_model.count("out.land")) << from_model.size();
    // 30 cells of 30 m: 2.7 ha.
    EXPECT_NE(from_model.at("out.land").find("2.7"), std::string::npos) << from_model.at("out.land");
    EXPECT_TRUE(from_model == from_export);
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

// A model file may hold a maximum number of classes that is no whole number
// of 32 bits (the check refuses it at Run): the file opens, the page and the
// value dialog show the value held, and OK with no change keeps it. Such a
// value used to make the opening throw out of the page.
TEST(GuiValues, AModelHoldingAnOddMaximumNumberOfClassesOpensAndShowsIt)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    struct Case
    {
        const char* stored;  // as the file's column holds it
        const char* shown;
    };
    const Case cases[] = {{"'inf'", "inf"}, {"'nan'", "nan"}, {"2147483648", "2147483648"}, {"1.5", "1.5"}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const std::wstring path = dir.wpath("odd" + std::to_string(n++) + ".vmd");
        {
            auto model = vlm::create_Model_CAT(1);
            model->set_MetricSelected(10367, true);
            ASSERT_EQ(vlm::create_DB_SQLite3()->Create(model, path), vlm::vlmSuccess);
            sqlite3x::sqlite3_connection db;
            db.open_existing(path);
            db.execute_nonquery(std::string("UPDATE vlm_table_numerics SET value = ") + c.stored +
                                " WHERE numeric_idx = 30009;");
        }
        vlmtest::CloseAllDocuments(*App().GetDocManager());
        CVLM_MainFrame* frame = MaximisedFrame();
        vlmtest::OpenThroughFileMenu(frame, path);
        auto* doc = wxDynamicCast(App().GetDocManager()->GetCurrentDocument(), CVLM_DocCategorical);
        ASSERT_NE(doc, nullptr);
        wxWindow* page = wxWindow::FindWindowByName("ID_CPNL_LANDSCAPE_DIVERSITY", frame);
        ASSERT_NE(page, nullptr);
        auto* label = FindNamed<wxControl>("IDC_STATIC_NCLASSES", page);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Unwrapped(label), std::string("The maximum number of classes is ") + c.shown + ".");
        wxButton* button = ButtonOn(frame, "ID_CPNL_LANDSCAPE_DIVERSITY", "ID_BTN_MAX_CLASS_NUMBER_CHANGE");
        ASSERT_NE(button, nullptr);
        doc->Modify(false);
        const double held = doc->GetModel()->get_Numeric(vlm::lMAX_CLASS_NUMBER);
        const Answered a = AnswerValueDialog(button, nullptr);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.shown, wxString(c.shown));
        const double after = doc->GetModel()->get_Numeric(vlm::lMAX_CLASS_NUMBER);
        EXPECT_TRUE(after == held || (std::isnan(after) && std::isnan(held))) << after;
        EXPECT_FALSE(doc->IsModified());
    }
    vlmtest::CloseAllDocuments(*App().GetDocManager());
}
