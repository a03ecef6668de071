// The "Analysis parameters" and "Input layers" pages, driven through their
// real controls: the controls exist under their names, a click or a check
// changes the model as the page defines, a refresh shows the model.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "support/gui_test_main.h"
#include "support/test_support.h"

#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/dlg_small.h"
#include "vlm_gui/pnl_analysisparams.h"
#include "vlm_gui/pnl_inputlayers.h"

#include "console/console_log.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_strings.h"

namespace
{

// ------------------------------------------------------------------ helpers

// Turns toolkit assertions into test failures (instead of a modal report).
class AssertCatcher
{
public:
    // Installs Handler for the toolkit's assertions and keeps the handler that was in force, so
    // the destructor can put it back. Both run on the fixture's own thread, so scopes nest and
    // unwind in reverse order.
    AssertCatcher() { m_Previous = wxSetAssertHandler(&AssertCatcher::Handler); }
    ~AssertCatcher() { wxSetAssertHandler(m_Previous); }

private:
    // Static because the toolkit stores a plain function pointer, not an object. ADD_FAILURE
    // records a non-fatal failure and returns, so the test goes on and still reports its own
    // checks. The function name argument is ignored.
    static void Handler(const wxString& file, int line, const wxString& /*func*/, const wxString& cond,
                        const wxString& msg)
    {
        ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " (" << msg.utf8_str() << ") at "
                      << file.utf8_str() << ":" << line;
    }
    // The handler in force before construction, restored as it was, even when it was null.
    wxAssertHandler_t m_Previous;
};

// A session for the pages that need the batch-line service.
class SessionScope
{
public:
    // Makes a new console-backed session current while the scope lives. Pages that ask
    // vlm::get_Session for the batch liner then reach this one. The shared pointer to the previous
    // session keeps it alive until the destructor reinstates it.
    SessionScope() { m_Previous = vlm::set_Session(vlm::create_Session(vlm::MakeConsoleUI())); }
    ~SessionScope() { vlm::set_Session(m_Previous); }

private:
    std::shared_ptr<vlm::ISession> m_Previous;
};

// A shown top-level frame that parents every page under test. Pages created on it are its children
// and go with it, so the fixtures never delete a page themselves.
struct TestFrame
{
    wxFrame* frame;
    // Owned through the toolkit, not by delete. A top-level window is released by Destroy, which
    // the destructor calls.
    TestFrame() : frame(new wxFrame(nullptr, wxID_ANY, wxT("inputs test"), wxDefaultPosition, wxSize(800, 900)))
    {
        frame->Show();
    }
    ~TestFrame()
    {
        // Destroy on a top-level window schedules its deletion rather than doing it at once. The
        // event pump that follows gives that deletion, and the children's with it, a chance to run
        // before the next member is torn down.
        frame->Destroy();
        vlmtest::PumpEvents();
    }
};

// Looks up a descendant of parent by the name its layout gave it. The dynamic_cast yields nullptr
// both for a missing name and for a window of another kind, so one null check covers a renamed
// control and a changed control type.
template <typename T>
T* Find(wxWindow* parent, const char* name)
{
    wxWindow* w = wxWindow::FindWindowByName(wxString::FromUTF8(name), parent);
    return dynamic_cast<T*>(w);
}

// The control's own command event, as the toolkit sends it after a click.
void Send(wxWindow* control, wxEventType type, int int_value = 0)
{
    // Built as the toolkit builds a control's own command event: the control's id, the control as
    // event object, and in the int the checked state that handlers read through GetInt or
    // IsChecked.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(int_value);
    // Processed synchronously, so by the time a click helper returns, the page's handler has
    // already written the model. Going straight to the handler also works on hidden or disabled
    // controls, which a real click could not reach.
    control->GetEventHandler()->ProcessEvent(event);
}

// A plain button press; the int stays 0.
void ClickButton(wxWindow* button)
{
    Send(button, wxEVT_BUTTON);
}

// Sets the radio on before sending, because a handler may read the control rather than the event.
// Within a toolkit radio group, this SetValue also clears the other radios of the group.
void ClickRadio(wxRadioButton* radio)
{
    radio->SetValue(true);
    Send(radio, wxEVT_RADIOBUTTON, 1);
}

// Flips the box, then reports its new state, so two calls leave the box and, through the handler,
// the model as they were.
void ClickCheck(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    Send(box, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0);
}

// SetPath alone raises no change event, so the event the picker would send is built by hand with
// the same path. Whether the handler reads the path from the event or from the control, it sees
// the same text.
void PickFile(wxFilePickerCtrl* picker, const wxString& path)
{
    picker->SetPath(path);
    wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), path);
    picker->GetEventHandler()->ProcessEvent(event);
}

// utf8_str gives a temporary buffer, copied here into a std::string that gtest can compare and
// print.
std::string Utf8(const wxString& s)
{
    return std::string(s.utf8_str());
}

// Whether a label shows the format filled with the very value held: the
// number where the format's "%.Nf" stands has N decimals or more (a share;
// any number of them for a whole-number size or count) and reads back as
// the value.
::testing::AssertionResult ShowsValueHeld(const wxString& label, const wchar_t* format, double value)
{
    // Example with the format "Accept tiles with a maximum %.2f%% of border / nodata.": at points
    // to "%.", end to the 'f' after it, share is true, decimals is 2, prefix is "Accept tiles with
    // a maximum " and suffix becomes "% of border / nodata.". If "%." is missing, at is npos and
    // so is end, since a search from npos finds nothing.
    const std::wstring f(format);
    const size_t at = f.find(L"%.");
    const size_t end = f.find(L'f', at);
    if (at == std::wstring::npos || end == std::wstring::npos)
        return ::testing::AssertionFailure() << "no placeholder in the format";
    // Only a percentage format, marked by "%%", has its decimals counted. A size or count such as
    // "Generate %.0f samples." passes with 0 or any other number of decimals.
    const bool share = f.find(L"%%") != std::wstring::npos;
    const size_t decimals = share ? std::stoul(f.substr(at + 2, end - at - 2)) : 0;
    wxString prefix(f.substr(0, at)), suffix(f.substr(end + 1));
    // The label shows a single percent sign where the format writes "%%".
    suffix.Replace(wxT("%%"), wxT("%"));
    const std::string shown = Utf8(label);
    // The label must be strictly longer than prefix and suffix together, so that a number is left
    // between them.
    if (!label.StartsWith(prefix) || !label.EndsWith(suffix) || label.size() <= prefix.size() + suffix.size())
        return ::testing::AssertionFailure() << shown;
    const std::string number = Utf8(label.Mid(prefix.size(), label.size() - prefix.size() - suffix.size()));
    const size_t point = number.find('.');
    // Counts the digits after the point: "3.50" gives 2, "100" gives 0.
    const size_t shown_decimals = point == std::string::npos ? 0 : number.size() - point - 1;
    // The read-back comparison is exact. "25.00" holds 25.0, but a value such as 30020 / 7.0
    // passes only if the label prints enough digits to read back to the very same double. A label
    // rounded to two decimals fails for it.
    if (shown_decimals < decimals || std::strtod(number.c_str(), nullptr) != value)
        return ::testing::AssertionFailure() << shown << " for " << value;
    return ::testing::AssertionSuccess();
}

// A modal answerer for the change-value dialog: checks nothing, records the
// title and preset, types the given text and presses OK (or Cancel).
struct ValueDialogScript
{
    // Text written into the dialog's value field when the answer is OK.
    wxString typed;
    // The button the script presses: wxID_OK, or wxID_CANCEL to leave the dialog's value
    // untouched.
    int result = wxID_OK;
    wxString seen_title;
    // The value field's text as the page preset it, read before typed replaces it in the same
    // member.
    wxString seen_preset;
    // Counts only the change-value dialogs, not the message boxes a refused entry brings up.
    int value_dialogs = 0;

    // The lambda captures this, so a script must outlive every answerer built from it. The tests
    // declare the script before the block that holds the answerer.
    vlmtest::ModalAnswerer::Handler handler()
    {
        return [this](wxDialog* dialog) -> int {
            // Tells the value dialog apart from message boxes. A message box is simply confirmed
            // and left out of value_dialogs.
            if (auto* change = dynamic_cast<vlm::CDLG_ChangeValue*>(dialog))
            {
                ++value_dialogs;
                seen_title = change->GetTitle();
                seen_preset = change->m_Value;
                // On Cancel, m_Value keeps the preset, and the page must then write nothing.
                if (result == wxID_OK)
                    change->m_Value = typed;
                return result;
            }
            return wxID_OK;  // message boxes
        };
    }
};

// The select-input-layer dialog answered with a prepared record.
vlmtest::ModalAnswerer::Handler AnswerLayer(std::shared_ptr<vlm::ILayer_INFO<int32_t>> record, int result = wxID_OK)
{
    // The record is captured by value, so the shared pointer keeps it alive for as long as the
    // answerer holds the handler. On OK it lands in m_LayerInfo, the field the page reads after
    // the dialog closes. On Cancel the dialog's own field is left as it was.
    return [record, result](wxDialog* dialog) -> int {
        if (auto* select = dynamic_cast<vlm::CDLG_SelectInputLayer*>(dialog))
        {
            if (result == wxID_OK)
                select->m_LayerInfo = record;
            return result;
        }
        return wxID_OK;
    };
}

// The identifier of the headerless ASCII grid driver.
const wchar_t* const kAsciiDriverId = L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2";

// Builds an int32 layer record under the built-in driver id, with the display name that the inputs
// page shows as the file type. The fields set afterwards are the ones that page's properties pane
// and the batch liner read back.
std::shared_ptr<vlm::ILayer_INFO<int32_t>> MakeAsciiRecord(const std::wstring& path, int rows, int cols, double cell,
                                                           int background, int band, int nodata)
{
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> record =
        vlm::create_LayerInfo_INT32(kAsciiDriverId, L"Raw ASCII grid", vlm::LAYER_INFO_LIB_BUILTIN);
    record->set_NameExternal(path);
    record->set_RowCount(rows);
    record->set_ColCount(cols);
    record->set_CellSize(cell);
    record->set_BackgroundValue(background);
    record->set_Band(band);
    record->set_NoDataValue(nodata);
    return record;
}

// ------------------------------------------------------ analysis parameters

// The page with its file dialog replaced by a script.
class ScriptedAnalysisPanel : public vlm::CPNL_AnalysisParametersCategorical
{
public:
    // The answer ShowFileDialog returns. wxID_CANCEL makes it leave path unchanged.
    int file_result = wxID_OK;
    // The path handed back on OK, as if the user had chosen it.
    wxString file_path;
    // The last message, wildcard and style the page asked for, kept so tests can check which
    // dialog the page would have opened.
    wxString seen_message;
    wxString seen_wildcard;
    long seen_style = 0;

protected:
    // Replaces the page's modal file dialog, so button handlers run without blocking. Path is
    // written only on OK, as a real dialog would do.
    int ShowFileDialog(const wxString& message, const wxString& wildcard, long style, wxString& path) override
    {
        seen_message = message;
        seen_wildcard = wildcard;
        seen_style = style;
        if (file_result == wxID_OK)
            path = file_path;
        return file_result;
    }
};

class AnalysisPanelTest : public ::testing::Test
{
protected:
    // The model is attached before Create and then shown by an explicit refresh, because attaching
    // alone does not update the controls (see PointSourceRadiosAndCommitAndAttach). The page is
    // created with new and handed to the frame, which deletes it.
    void SetUp() override
    {
        model = vlm::create_Model_CAT(1);
        panel = new ScriptedAnalysisPanel;
        panel->AttachModel(model);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(panel->Create(frame.frame, 10339, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER));
        panel->UpdateFromModel(nullptr, 0);
    }

    // These lookups return nullptr for a missing or mistyped control. Label dereferences the
    // window without a check, so it needs a name that exists.
    wxRadioButton* Radio(const char* name) { return Find<wxRadioButton>(panel, name); }
    wxCheckBox* Check(const char* name) { return Find<wxCheckBox>(panel, name); }
    wxWindow* Window(const char* name) { return Find<wxWindow>(panel, name); }
    // The text as read: a long label is wrapped onto lines to fit the pane.
    wxString Label(const char* name)
    {
        wxString text = Window(name)->GetLabel();
        text.Replace("\n", " ");
        return text;
    }

    // Member order matters: destruction runs in reverse, so the frame and its pages go first, then
    // the session, and the assertion handler last. Anything raised while the page is torn down is
    // still caught.
    AssertCatcher asserts;
    SessionScope session;
    TestFrame frame;
    std::shared_ptr<vlm::IModel_CAT> model;
    // Not owned here; the frame deletes it.
    ScriptedAnalysisPanel* panel = nullptr;
};

// A strategy radio and the analysis type its click stores.
struct StrategyRow
{
    int type;
    const char* radio;
};
// Listed in page order, not type order; the types 1 to 7 each appear once.
// NewModelShowsItsDefaults shows type 1 as a fresh model's choice.
const StrategyRow kStrategies[] = {
    {1, "ID_RAD_SAMPLING_NONE"},
    {3, "ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES"},
    {4, "ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM"},
    {2, "ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW"},
    {5, "ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS"},
    {7, "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP"},
    {6, "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP"},
};

// A level switch box, the option it writes, and whether the page keeps it both hidden and
// disabled.
struct SwitchRow
{
    int option;
    const char* box;
    bool hidden;
};
// Twenty-seven boxes, the count AnyLevelSwitchWritesAllTwentySevenBoxes relies on. The six
// cell-level boxes are the hidden ones. Option 50031 lies inside this id range but has no row, and
// is checked to stay untouched.
const SwitchRow kSwitches[] = {
    {50019, "ID_CHK_CELL_METRICS_NSTD", true},       {50020, "ID_CHK_PATCH_METRICS_NSTD", false},
    {50021, "ID_CHEK_CLASS_METRICS_NSTD", false},    {50022, "ID_CHK_LANDSCAPE_METRICS_NSTD", false},
    {50018, "ID_CHK_GENERATE_PATCH_ID_FILE", false}, {50023, "ID_CHK_CELL_METRICS_XUPT", true},
    {50024, "ID_CHK_PATCH_METRICS_XUPT", false},     {50025, "ID_CHEK_CLASS_METRICS_XUPT", false},
    {50026, "ID_CHK_LANDSCAPE_METRICS_XUPT", false}, {50027, "ID_CHK_CELL_METRICS_XUNI", true},
    {50028, "ID_CHK_PATCH_METRICS_XUNI", false},     {50029, "ID_CHEK_CLASS_METRICS_XUNI", false},
    {50030, "ID_CHK_LANDSCAPE_METRICS_XUNI", false}, {50032, "ID_CHEK_CLASS_METRICS_XMWA", false},
    {50034, "ID_CHK_LANDSCAPE_METRICS_XMWA", false}, {50033, "ID_CHK_CELL_METRICS_PUPP", true},
    {50035, "ID_CHK_PATCH_METRICS_PUPP", false},     {50036, "ID_CHEK_CLASS_METRICS_PUPP", false},
    {50037, "ID_CHK_LANDSCAPE_METRICS_PUPP", false}, {50038, "ID_CHK_CELL_METRICS_RNOV", true},
    {50039, "ID_CHK_PATCH_METRICS_RNOV", false},     {50040, "ID_CHEK_CLASS_METRICS_RNOV", false},
    {50041, "ID_CHK_LANDSCAPE_METRICS_RNOV", false}, {50042, "ID_CHK_CELL_METRICS_RWOV", true},
    {50043, "ID_CHK_PATCH_METRICS_RWOV", false},     {50044, "ID_CHEK_CLASS_METRICS_RWOV", false},
    {50045, "ID_CHK_LANDSCAPE_METRICS_RWOV", false},
};

// A kernel's shape numeric and its two visible radios. Round stores 1, square 0, and the hidden
// hexagon radios store 2.
struct KernelRow
{
    int numeric;
    const char* round;
    const char* square;
};
const KernelRow kKernels[] = {
    {30016, "ID_RAD_KS_ROUND_XMWA", "ID_RAD_KS_SQUARE_XMWA"},
    {30039, "ID_RAD_KS_ROUND_PUPP", "ID_RAD_KS_SQUARE_PUPP"},
    {30017, "ID_RAD_KS_ROUND_RNOV", "ID_RAD_KS_SQUARE_RNOV"},
    {30018, "ID_RAD_KS_ROUND_RWOV", "ID_RAD_KS_SQUARE_RWOV"},
};

// One value button: the numeric it writes, the window whose label shows that numeric, the
// printf-style format of that label, the dialog's title, and the message for text that is not a
// number.
struct ValueRow
{
    const char* button;
    int numeric;
    const char* label;
    const wchar_t* format;
    const wchar_t* title;
    const wchar_t* error;
};
// The label window is a static label for sizes, counts and shares, and the radio itself for kernel
// sizes. Rows whose format has "%%" are border shares; the rest hold whole numbers. Every numeric
// appears once, so writing one row never changes another row's preset.
const ValueRow kValues[] = {
    {"ID_BTN_XUNI_SIDE_LENGTH", 30019, "ID_LBL_XUNI_SIDE_LENGTH", L"Use a side length of %.2f meters.",
     L"Changing tile side length", L"Wrong entry for tile side: please try again"},
    {"ID_BTN_XUNI_MAX_BORDER", 30020, "ID_LBL_XUNI_MAX_BORDER",
     L"Accept tiles with a maximum %.2f%% of border / nodata.", L"Changing acceptable background percent",
     L"Wrong entry for border percentage: please try again"},
    {"ID_BTN_KS_ROUND_XMWA", 30022, "ID_RAD_KS_ROUND_XMWA", L"Round with a radius of %.2f meters.",
     L"Changing circle radius", L"Wrong entry for circle radius: please try again"},
    {"ID_BTN_KS_SQUARE_XMWA", 30021, "ID_RAD_KS_SQUARE_XMWA", L"Square with a side length of %.2f meters.",
     L"Changing square side size", L"Wrong entry for square side size: please try again"},
    {"ID_BTN_HEXAGON_RADIUS_CHANGE", 30023, "ID_RAD_KS_HEXAGON_XMWA", L"Hexagon with a radius of %.2f meters.",
     L"Changing hexagon radius", L"Wrong entry for hexagon radius: please try again"},
    {"ID_BTN_XMWA_MAX_BORDER", 30036, "ID_LBL_XMWA_MAX_BORDER",
     L"Accept windows with a maximum %.2f%% of border / nodata.", L"Changing acceptable background percent",
     L"Wrong entry for border percentage: please try again"},
    {"ID_BTN_KS_ROUND_PUPP", 30032, "ID_RAD_KS_ROUND_PUPP", L"Round with a radius of %.2f meters.",
     L"Changing circle radius", L"Wrong entry for circle radius: please try again"},
    {"ID_BTN_KS_SQUARE_PUPP", 30034, "ID_RAD_KS_SQUARE_PUPP", L"Square with a side length of %.2f meters.",
     L"Changing square side size", L"Wrong entry for square side size: please try again"},
    {"ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP", 30033, "ID_RAD_KS_HEXAGON_PUPP", L"Hexagon with a radius of %.2f meters.",
     L"Changing hexagon radius", L"Wrong entry for hexagon radius: please try again"},
    {"ID_BTN_MAX_BORDER_PUPP", 30035, "ID_LBL_MAX_BORDER_PUPP",
     L"Accept tiles with a maximum %.2f%% of border / nodata.", L"Changing acceptable background percent",
     L"Wrong entry for border percentage: please try again"},
    {"ID_BTN_KS_ROUND_RNOV", 30025, "ID_RAD_KS_ROUND_RNOV", L"Round with a radius of %.2f meters.",
     L"Changing circle radius", L"Wrong entry for circle radius: please try again"},
    {"ID_BTN_KS_SQUARE_RNOV", 30024, "ID_RAD_KS_SQUARE_RNOV", L"Square with a side length of %.2f meters.",
     L"Changing square side size", L"Wrong entry for square side size: please try again"},
    {"ID_BTN_SAMPLE_COUNT_RNOV", 30030, "ID_LBL_SAMPLE_COUNT_RNOV", L"Generate %.0f samples.",
     L"Changing sample count", L"Wrong entry for sample count: please try again"},
    {"ID_BTN_RNOV_MAX_BORDER", 30038, "ID_LBL_RNOV_MAX_BORDER",
     L"Accept windows with a maximum %.2f%% of border / nodata.", L"Changing acceptable background percent",
     L"Wrong entry for border percentage: please try again"},
    {"ID_BTN_KS_ROUND_RWOV", 30028, "ID_RAD_KS_ROUND_RWOV", L"Round with a radius of %.2f meters.",
     L"Changing circle radius", L"Wrong entry for circle radius: please try again"},
    {"ID_BTN_KS_SQUARE_RWOV", 30027, "ID_RAD_KS_SQUARE_RWOV", L"Square with a side length of %.2f meters.",
     L"Changing square side size", L"Wrong entry for square side size: please try again"},
    {"ID_BTN_SAMPLE_COUNT_RWOV", 30031, "ID_LBL_SAMPLE_COUNT_RWOV", L"Generate %.0f samples.",
     L"Changing sample count", L"Wrong entry for sample count: please try again"},
    {"ID_BTN_RWOV_MAX_BORDER", 30037, "ID_LBL_RWOV_MAX_BORDER",
     L"Accept windows with a maximum %.2f%% of border / nodata.", L"Changing acceptable background percent",
     L"Wrong entry for border percentage: please try again"},
};

// Checks the page against its layout: names, id, kinds, and which controls start hidden or
// disabled.
TEST_F(AnalysisPanelTest, LayoutNamesKindsAndHiddenControls)
{
    EXPECT_EQ(Utf8(panel->GetName()), "ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL");
    EXPECT_EQ(panel->GetId(), 10339);
    // wxWS_EX_BLOCK_EVENTS stops command events from climbing above this page; the inputs page
    // checks the opposite.
    EXPECT_TRUE(panel->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    EXPECT_STREQ(panel->GetClassInfo()->GetClassName(), wxT("CPNL_AnalysisParametersCategoricalBASE"));
    ASSERT_NE(Find<wxScrolledWindow>(panel, "ID_SCROLLEDWINDOW"), nullptr);

    for (const auto& row : kStrategies)
    {
        wxRadioButton* radio = Radio(row.radio);
        ASSERT_NE(radio, nullptr) << row.radio;
        // Every strategy radio starts its own toolkit group, so the toolkit does not clear the
        // others. The one-on rule checked in StrategyRadiosSelectOneTypeAndTouchNothingElse comes
        // from the page.
        EXPECT_TRUE(radio->HasFlag(wxRB_GROUP)) << row.radio;
    }
    for (const auto& row : kSwitches)
    {
        wxCheckBox* box = Check(row.box);
        ASSERT_NE(box, nullptr) << row.box;
        // A hidden row must be both hidden and disabled, a visible row both shown and enabled.
        EXPECT_EQ(box->IsShown(), !row.hidden) << row.box;
        EXPECT_EQ(box->IsEnabled(), !row.hidden) << row.box;
    }
    for (const auto& row : kValues)
    {
        ASSERT_NE(Window(row.button), nullptr) << row.button;
        ASSERT_NE(Window(row.label), nullptr) << row.label;
    }
    for (const char* name : {"ID_RAD_4_CELL_RULE", "ID_RAD_8_CELL_RULE", "ID_RAD_USE_GRID_PUPP",
                             "ID_RAD_USE_POINTS_TABLE_PUPP", "ID_RAD_KS_HEXAGON_XMWA", "ID_RAD_KS_HEXAGON_PUPP"})
        EXPECT_NE(Radio(name), nullptr) << name;
    for (const char* name : {"ID_BTN_CHANGE_GRID_XUPT", "ID_BTN_CHANGE_GRID_PUPP", "ID_BTN_CHANGE_TABLE_PUPP"})
        EXPECT_NE(Window(name), nullptr) << name;
    EXPECT_NE(Check("ID_CHK_SAVE_AUTOMATIC"), nullptr);
    EXPECT_NE(Find<wxFilePickerCtrl>(panel, "ID_FILEPICKERCTRL"), nullptr);
    for (const char* name : {"ID_LBL_XUPT_GRID_PATH", "ID_LBL_PUPP_GRID_PATH", "ID_LBL_PUPP_TABLE_PATH"})
    {
        // The three path fields are read-only, so a path can change only through its button and
        // dialog.
        auto* text = Find<wxTextCtrl>(panel, name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_FALSE(text->IsEditable()) << name;
    }

    // Hidden and disabled: the hexagon radios and buttons; hidden only: the
    // output tile name field.
    for (const char* name : {"ID_RAD_KS_HEXAGON_XMWA", "ID_RAD_KS_HEXAGON_PUPP", "ID_BTN_HEXAGON_RADIUS_CHANGE",
                             "ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP"})
    {
        EXPECT_FALSE(Window(name)->IsShown()) << name;
        EXPECT_FALSE(Window(name)->IsEnabled()) << name;
    }
    // Unlike the hexagon controls, this field is hidden but left enabled.
    wxWindow* tile_name = Window("ID_TXT_XUNI_OUTPUT_TILE_NAME");
    ASSERT_NE(tile_name, nullptr);
    EXPECT_FALSE(tile_name->IsShown());
    EXPECT_TRUE(tile_name->IsEnabled());
}

TEST_F(AnalysisPanelTest, BareLayoutBeforeCreateAndByName)
{
    // Before Create, a default-constructed page holds null control pointers and no model.
    // Destroying it then touches no window.
    vlm::CPNL_AnalysisParametersCategorical bare;
    EXPECT_EQ(bare.m_rad4CellRule, nullptr);
    EXPECT_EQ(bare.m_lblMaxBorderRWOV, nullptr);
    EXPECT_EQ(bare.m_Model, nullptr);

    // Creation by class name builds the base layout, not the page. It is never Created, so it has
    // no native handle and unique_ptr may delete it directly.
    std::unique_ptr<wxObject> by_name(wxCreateDynamicObject(wxT("CPNL_AnalysisParametersCategoricalBASE")));
    auto* layout = dynamic_cast<CPNL_AnalysisParametersCategoricalBASE*>(by_name.get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetHandle(), nullptr);
    EXPECT_EQ(dynamic_cast<vlm::CPNL_AnalysisParametersCategorical*>(layout), nullptr);
}

TEST_F(AnalysisPanelTest, LayoutInitialStateGroupsAndSkippingHandlers)
{
    // A bare layout: placeholders, first radios on, every box off; its handlers skip.
    auto* layout = new CPNL_AnalysisParametersCategoricalBASE;
    // The layout's Create alone, without the page on top.
    ASSERT_TRUE(layout->Create(frame.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER));
    EXPECT_TRUE(layout->m_rad4CellRule->GetValue());
    EXPECT_FALSE(layout->m_rad8CellRule->GetValue());
    EXPECT_TRUE(layout->m_radSamplingNone->GetValue());
    for (wxRadioButton* radio : {layout->m_radSamplingUserTiles, layout->m_radSamplingUniform,
                                 layout->m_radSamplingMovingWindow, layout->m_radSamplingUserPoints,
                                 layout->m_radSamplingRNOV, layout->m_radSamplingRWOV, layout->m_radKsSquareXMWA,
                                 layout->m_radKsSquareRWOV, layout->m_radUseGridPUPP, layout->m_radUseTablePUPP})
        EXPECT_FALSE(radio->GetValue()) << Utf8(radio->GetName());
    for (wxRadioButton* radio :
         {layout->m_radKsRoundXMWA, layout->m_radKsRoundPUPP, layout->m_radKsRoundRNOV, layout->m_radKsRoundRWOV})
        EXPECT_TRUE(radio->GetValue()) << Utf8(radio->GetName());
    EXPECT_FALSE(layout->m_chkPatchNSTD->GetValue());
    // Before any refresh, labels hold "?" placeholders, with wording that differs slightly from
    // the formats the page fills in.
    EXPECT_EQ(Utf8(layout->m_lblTileSideXUNI->GetLabel()), "Use a side length of ? meters.");
    EXPECT_EQ(Utf8(layout->m_lblSampleCountRNOV->GetLabel()), "Generate ? samples");
    EXPECT_EQ(Utf8(layout->m_radKsSquarePUPP->GetLabel()), "Square with a side length of ? m.");

    // Each strategy radio is a group of its own; kernel radios share their group.
    layout->m_radSamplingUniform->SetValue(true);
    // Uniform was set on, yet "none" stays on, because each strategy radio is a group of one.
    EXPECT_TRUE(layout->m_radSamplingNone->GetValue());
    layout->m_radKsSquareXMWA->SetValue(true);
    // Square and round of one kernel share a group, so setting one clears the other. Another
    // kernel's group is not touched.
    EXPECT_FALSE(layout->m_radKsRoundXMWA->GetValue());
    EXPECT_TRUE(layout->m_radKsRoundPUPP->GetValue());

    wxCommandEvent click(wxEVT_BUTTON, CPNL_AnalysisParametersCategoricalBASE::ID_BTN_XUNI_SIDE_LENGTH);
    // The layout's handlers skip the event, so ProcessEvent reports it unhandled. The page, given
    // the same event, reports it handled.
    EXPECT_FALSE(layout->GetEventHandler()->ProcessEvent(click));
    wxCommandEvent same_click(wxEVT_CHECKBOX, CPNL_AnalysisParametersCategoricalBASE::ID_CHK_PATCH_METRICS_NSTD);
    EXPECT_FALSE(layout->GetEventHandler()->ProcessEvent(same_click));
    EXPECT_TRUE(panel->GetEventHandler()->ProcessEvent(same_click));  // the page consumes it
    layout->Destroy();
}

TEST_F(AnalysisPanelTest, NewModelShowsItsDefaults)
{
    // A fresh model shows the 8-cell rule, strategy type 1, square kernels, every switch off,
    // empty paths and the point table as source.
    EXPECT_FALSE(Radio("ID_RAD_4_CELL_RULE")->GetValue());
    EXPECT_TRUE(Radio("ID_RAD_8_CELL_RULE")->GetValue());
    for (const auto& row : kStrategies)
        EXPECT_EQ(Radio(row.radio)->GetValue(), row.type == 1) << row.radio;
    for (const auto& row : kKernels)
    {
        EXPECT_FALSE(Radio(row.round)->GetValue()) << row.round;
        EXPECT_TRUE(Radio(row.square)->GetValue()) << row.square;
    }
    for (const auto& row : kSwitches)
        EXPECT_FALSE(Check(row.box)->GetValue()) << row.box;
    EXPECT_FALSE(Check("ID_CHK_SAVE_AUTOMATIC")->GetValue());
    EXPECT_TRUE(Find<wxFilePickerCtrl>(panel, "ID_FILEPICKERCTRL")->GetPath().empty());
    EXPECT_TRUE(Find<wxTextCtrl>(panel, "ID_LBL_XUPT_GRID_PATH")->GetValue().empty());
    EXPECT_TRUE(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_GRID_PATH")->GetValue().empty());
    EXPECT_TRUE(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_TABLE_PATH")->GetValue().empty());
    EXPECT_FALSE(Radio("ID_RAD_USE_GRID_PUPP")->GetValue());
    EXPECT_TRUE(Radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());

    // Whole numbers such as 100 are shown without decimals, and shares with two ("0.00%").
    EXPECT_EQ(Utf8(Label("ID_LBL_XUNI_SIDE_LENGTH")), "Use a side length of 100 meters.");
    EXPECT_EQ(Utf8(Label("ID_RAD_KS_ROUND_XMWA")), "Round with a radius of 100 meters.");
    EXPECT_EQ(Utf8(Label("ID_RAD_KS_SQUARE_RWOV")), "Square with a side length of 100 meters.");
    EXPECT_EQ(Utf8(Label("ID_LBL_RNOV_MAX_BORDER")), "Accept windows with a maximum 0.00% of border / nodata.");
    EXPECT_EQ(Utf8(Label("ID_LBL_MAX_BORDER_PUPP")), "Accept tiles with a maximum 0.00% of border / nodata.");
    EXPECT_EQ(Utf8(Label("ID_LBL_SAMPLE_COUNT_RNOV")), "Generate 100 samples.");
    EXPECT_EQ(Utf8(Label("ID_LBL_SAMPLE_COUNT_RWOV")), "Generate 100 samples.");
}

TEST_F(AnalysisPanelTest, UpdateFromModelShowsEveryParameter)
{
    // Every value differs from a fresh model's default, so a refresh that skipped a control would
    // leave its default showing and fail.
    model->set_NumericInt(30010, 4);
    model->set_Option(50017, true);
    model->set_String(60006, L"/data/out/run1");
    model->set_AnalysisType(6);
    model->set_NumericInt(30016, 1);  // XMWA round
    model->set_NumericInt(30039, 2);  // PUPP hexagon: neither visible radio
    model->set_NumericInt(30017, 7);  // RNOV unknown shape: neither
    model->set_Option(50046, true);
    // The tile grid field shows the text before the first comma, and its tooltip the whole string.
    model->set_String(60009, L"/grids/tiles.asc,x,x,x,x,IDF_ASCII");
    // With no comma, the whole string is the shown path.
    model->set_String(60007, L"no comma here");
    // The table field shows only the name after the last backslash, and its tooltip the full
    // string.
    model->set_String(60008, L"C:\\points\\sites.vpl");
    for (size_t i = 0; i < std::size(kSwitches); ++i)
        model->set_Option(kSwitches[i].option, i % 3 == 0);
    for (const auto& row : kValues)
        model->set_Numeric(row.numeric, row.numeric / 7.0);

    panel->UpdateFromModel(nullptr, 0);

    EXPECT_TRUE(Radio("ID_RAD_4_CELL_RULE")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_8_CELL_RULE")->GetValue());
    EXPECT_TRUE(Check("ID_CHK_SAVE_AUTOMATIC")->GetValue());
    EXPECT_EQ(Utf8(Find<wxFilePickerCtrl>(panel, "ID_FILEPICKERCTRL")->GetPath()), "/data/out/run1");
    for (const auto& row : kStrategies)
        EXPECT_EQ(Radio(row.radio)->GetValue(), row.type == 6) << row.radio;
    EXPECT_TRUE(Radio("ID_RAD_KS_ROUND_XMWA")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_KS_SQUARE_XMWA")->GetValue());
    for (const char* name : {"ID_RAD_KS_ROUND_PUPP", "ID_RAD_KS_SQUARE_PUPP", "ID_RAD_KS_ROUND_RNOV",
                             "ID_RAD_KS_SQUARE_RNOV"})
        EXPECT_FALSE(Radio(name)->GetValue()) << name;
    EXPECT_TRUE(Radio("ID_RAD_KS_SQUARE_RWOV")->GetValue());
    for (size_t i = 0; i < std::size(kSwitches); ++i)
        EXPECT_EQ(Check(kSwitches[i].box)->GetValue(), i % 3 == 0) << kSwitches[i].box;
    for (const auto& row : kValues)
        EXPECT_TRUE(ShowsValueHeld(Label(row.label), row.format, row.numeric / 7.0)) << row.label;

    // Option 50046 set on above selects the grid as point source.
    EXPECT_TRUE(Radio("ID_RAD_USE_GRID_PUPP")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());
    auto* tiles = Find<wxTextCtrl>(panel, "ID_LBL_XUPT_GRID_PATH");
    EXPECT_EQ(Utf8(tiles->GetValue()), "/grids/tiles.asc");
    EXPECT_EQ(Utf8(tiles->GetToolTipText()), "/grids/tiles.asc,x,x,x,x,IDF_ASCII");
    EXPECT_EQ(Utf8(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_GRID_PATH")->GetValue()), "no comma here");
    auto* table = Find<wxTextCtrl>(panel, "ID_LBL_PUPP_TABLE_PATH");
    EXPECT_EQ(Utf8(table->GetValue()), "sites.vpl");
    EXPECT_EQ(Utf8(table->GetToolTipText()), "C:\\points\\sites.vpl");

    // A stored analysis type outside 1..7 leaves every strategy radio off.
    model->set_AnalysisType(9);
    panel->UpdateFromModel(nullptr, 2);
    for (const auto& row : kStrategies)
        EXPECT_FALSE(Radio(row.radio)->GetValue()) << row.radio;
}

TEST_F(AnalysisPanelTest, StrategyRadiosSelectOneTypeAndTouchNothingElse)
{
    // A level switch is set on here, to check later that strategy clicks leave switches alone.
    model->set_Option(50020, true);
    // Type 9 matches no radio, so the walk starts with every strategy radio off.
    model->set_AnalysisType(9);
    panel->UpdateFromModel(nullptr, 0);
    for (const auto& row : kStrategies)
    {
        ClickRadio(Radio(row.radio));
        EXPECT_EQ(model->get_AnalysisType(), row.type) << row.radio;
        for (const auto& other : kStrategies)
            EXPECT_EQ(Radio(other.radio)->GetValue(), other.type == row.type) << row.radio << " / " << other.radio;
    }
    // Clicking the radio already on stores its type again.
    vlmtest::TrackerCapture tracker;
    ClickRadio(Radio("ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP"));
    EXPECT_EQ(model->get_AnalysisType(), 6);
    // At least one tracker entry shows the page wrote again, though the type was already 6.
    EXPECT_GE(tracker.count(), 1u);
    EXPECT_TRUE(model->get_Option(50020));
    // Option 50020 stays on and 50024 stays off: strategy clicks write only the analysis type.
    EXPECT_FALSE(model->get_Option(50024));
}

TEST_F(AnalysisPanelTest, AnyLevelSwitchWritesAllTwentySevenBoxes)
{
    for (const auto& row : kSwitches)
    {
        // Every option is reset and shown before each click, so the only difference the click can
        // make is its own box.
        for (const auto& r : kSwitches)
            model->set_Option(r.option, false);
        panel->UpdateFromModel(nullptr, 0);
        ClickCheck(Check(row.box));
        for (const auto& other : kSwitches)
            EXPECT_EQ(model->get_Option(other.option), other.option == row.option) << row.box << " / " << other.box;
    }
    // A box whose state changed without its own event is written by the next click on any box.
    for (const auto& r : kSwitches)
        model->set_Option(r.option, false);
    panel->UpdateFromModel(nullptr, 0);
    // SetValue raises no event, so the model does not learn of this box until some box's handler
    // writes them all.
    Check("ID_CHK_CELL_METRICS_RWOV")->SetValue(true);
    ClickCheck(Check("ID_CHK_GENERATE_PATCH_ID_FILE"));
    EXPECT_TRUE(model->get_Option(50042));
    EXPECT_TRUE(model->get_Option(50018));
    // The moving window's cell switch has no box and is never written.
    model->set_Option(50031, true);
    ClickCheck(Check("ID_CHK_GENERATE_PATCH_ID_FILE"));
    // 50031 keeps the value set here after a click that writes every box.
    EXPECT_TRUE(model->get_Option(50031));
}

TEST_F(AnalysisPanelTest, KernelRadiosStoreTheirShape)
{
    for (const auto& row : kKernels)
    {
        ClickRadio(Radio(row.round));
        // Round stores shape 1, and the radio pair on screen follows.
        EXPECT_EQ(model->get_NumericInt(row.numeric), 1) << row.round;
        EXPECT_TRUE(Radio(row.round)->GetValue());
        EXPECT_FALSE(Radio(row.square)->GetValue());
        ClickRadio(Radio(row.square));
        EXPECT_EQ(model->get_NumericInt(row.numeric), 0) << row.square;
        EXPECT_FALSE(Radio(row.round)->GetValue());
        EXPECT_TRUE(Radio(row.square)->GetValue());
    }
    // The hidden hexagon radios store shape 2 when their event arrives.
    ClickRadio(Radio("ID_RAD_KS_HEXAGON_XMWA"));
    // Shape 2 has no visible radio, so after the refresh at 630 neither round nor square is on.
    EXPECT_EQ(model->get_NumericInt(30016), 2);
    ClickRadio(Radio("ID_RAD_KS_HEXAGON_PUPP"));
    EXPECT_EQ(model->get_NumericInt(30039), 2);
    panel->UpdateFromModel(nullptr, 0);
    EXPECT_FALSE(Radio("ID_RAD_KS_ROUND_XMWA")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_KS_SQUARE_XMWA")->GetValue());
}

TEST_F(AnalysisPanelTest, GeneralOptionsNeighbourRuleAutoSaveAndOutputPath)
{
    ClickRadio(Radio("ID_RAD_4_CELL_RULE"));
    // The neighbour rule is stored as the number of cells, 4 or 8.
    EXPECT_EQ(model->get_NumericInt(30010), 4);
    ClickRadio(Radio("ID_RAD_8_CELL_RULE"));
    EXPECT_EQ(model->get_NumericInt(30010), 8);

    ClickCheck(Check("ID_CHK_SAVE_AUTOMATIC"));
    EXPECT_TRUE(model->get_Option(50017));
    ClickCheck(Check("ID_CHK_SAVE_AUTOMATIC"));
    EXPECT_FALSE(model->get_Option(50017));

    // Stored as reported, neither checked nor shortened.
    const wxString path = wxT("/no/such/folder/results base");
    PickFile(Find<wxFilePickerCtrl>(panel, "ID_FILEPICKERCTRL"), path);
    // A folder that does not exist, with a space in its name, is stored as the same wide string.
    EXPECT_EQ(model->get_String(60006), path.ToStdWstring());
}

TEST_F(AnalysisPanelTest, ValueButtonsAskStoreAndShowTheirNumeric)
{
    for (const auto& row : kValues)
    {
        // Read before the click, to check the dialog is preset with the value held.
        const double old_value = model->get_Numeric(row.numeric);
        ValueDialogScript script;
        script.typed = wxT("25");
        {
            // The block ends the answerer before the checks, so no dialog raised later is answered
            // by it.
            vlmtest::ModalAnswerer answerer(script.handler());
            ClickButton(Window(row.button));
            EXPECT_EQ(answerer.count(), 1) << row.button;
        }
        EXPECT_EQ(script.value_dialogs, 1) << row.button;
        EXPECT_EQ(script.seen_title.ToStdWstring(), std::wstring(row.title)) << row.button;
        // The value held, a border share with two decimals, a whole number
        // (a size, a count) without.
        const bool share = std::wstring(row.format).find(L"%%") != std::wstring::npos;
        double preset = -1.0;
        EXPECT_TRUE(script.seen_preset.ToCDouble(&preset) && preset == old_value) << row.button;
        // The preset text follows the label's style: "0.00" for a fresh share, "100" for a fresh
        // size or count. These hold because each row's numeric is untouched until its own turn.
        EXPECT_EQ(Utf8(script.seen_preset), share ? "0.00" : "100") << row.button;
        EXPECT_EQ(model->get_Numeric(row.numeric), 25.0) << row.button;
        EXPECT_TRUE(ShowsValueHeld(Label(row.label), row.format, 25.0)) << row.button;
        if (!share)
        {
            // A whole-number label shows "25", never "25.00".
            EXPECT_EQ(Label(row.label).Find(wxT("25.")), wxNOT_FOUND) << row.button;
        }
    }
    // Both sample counts are whole numbers, so the last row's label reads without decimals.
    EXPECT_EQ(Utf8(Label("ID_LBL_SAMPLE_COUNT_RWOV")), "Generate 25 samples.");
}

TEST_F(AnalysisPanelTest, ValueDialogRefusesTextKeepsEqualValueAndIgnoresCancel)
{
    for (const auto& row : kValues)
    {
        const double old_value = model->get_Numeric(row.numeric);
        // Kept to check that neither refused nor unchanged entries redraw the label.
        const wxString old_label = Label(row.label);

        ValueDialogScript bad;
        bad.typed = wxT("abc");
        // Lives across all three dialogs, so any write by the refused, equal or cancelled entry
        // would show as an entry.
        vlmtest::TrackerCapture tracker;
        {
            vlmtest::ModalAnswerer answerer(bad.handler());
            ClickButton(Window(row.button));
            // The handler confirms the message box too, so the click returns without blocking.
            EXPECT_TRUE(answerer.SawMessage(wxString(row.error))) << row.button;
        }
        EXPECT_EQ(model->get_Numeric(row.numeric), old_value) << row.button;

        ValueDialogScript same;
        // The held value printed with two decimals, for example "100.00" or "0.00". It parses
        // equal to what is stored, so the page has nothing to write.
        same.typed = wxString::Format(wxT("%.2f"), old_value);
        ValueDialogScript cancel;
        cancel.typed = wxT("17");
        // The script leaves m_Value alone on Cancel, so "17" never reaches the page.
        cancel.result = wxID_CANCEL;
        for (ValueDialogScript* script : {&same, &cancel})
        {
            vlmtest::ModalAnswerer answerer(script->handler());
            ClickButton(Window(row.button));
            EXPECT_EQ(answerer.count(), 1) << row.button;
        }
        EXPECT_EQ(tracker.count(), 0u) << row.button;
        EXPECT_EQ(model->get_Numeric(row.numeric), old_value) << row.button;
        EXPECT_EQ(Label(row.label), old_label) << row.button;
    }
}

// What the run would refuse or use otherwise is refused where it is typed,
// with the reason after the dialog's words; the model and the label stay.
TEST_F(AnalysisPanelTest, ValueDialogRefusesWhatTheRunWouldNotUse)
{
    // One refused entry: button, numeric, label window, typed text, and the single message
    // expected.
    struct Case
    {
        const char* button;
        int numeric;
        const char* label;
        const char* typed;
        const char* message;
    };
    // Sizes and counts take whole numbers from 1 up to the limits written here. A share takes 0 to
    // 100. "12.7" and "-250.5" show that fractions and negatives are both refused for whole-number
    // rows.
    const Case cases[] = {
        {"ID_BTN_XUNI_SIDE_LENGTH", 30019, "ID_LBL_XUNI_SIDE_LENGTH", "-12",
         "Wrong entry for tile side: please try again\nThe value must be a whole number from 1 to 10000000."},
        {"ID_BTN_SAMPLE_COUNT_RNOV", 30030, "ID_LBL_SAMPLE_COUNT_RNOV", "12.7",
         "Wrong entry for sample count: please try again\nThe value must be a whole number from 1 to 42949672."},
        {"ID_BTN_KS_ROUND_XMWA", 30022, "ID_RAD_KS_ROUND_XMWA", "-250.5",
         "Wrong entry for circle radius: please try again\nThe value must be a whole number from 1 to 10000000."},
        {"ID_BTN_RWOV_MAX_BORDER", 30037, "ID_LBL_RWOV_MAX_BORDER", "100.5",
         "Wrong entry for border percentage: please try again\nThe value must lie between 0 and 100."},
    };
    for (const Case& c : cases)
    {
        const double before = model->get_Numeric(c.numeric);
        const wxString label = Label(c.label);
        ValueDialogScript script;
        script.typed = wxString::FromUTF8(c.typed);
        {
            vlmtest::ModalAnswerer answerer(script.handler());
            ClickButton(Window(c.button));
            // Exactly one message box, whose text is the row's error, a newline, and the reason.
            EXPECT_EQ(answerer.Messages(), std::vector<wxString>{wxString::FromUTF8(c.message)}) << c.button;
        }
        EXPECT_EQ(model->get_Numeric(c.numeric), before) << c.button;
        EXPECT_EQ(Label(c.label), label) << c.button;
    }
}

TEST_F(AnalysisPanelTest, PointTableAndGridsGoThroughDialogsAndSession)
{
    // Set so the end of the block can show that grid choices leave the analysis type alone.
    model->set_AnalysisType(1);

    // Point table: the file dialog's path is stored whole and the table becomes the source.
    model->set_Option(50046, true);
    panel->file_path = wxT("C:\\work\\pts.vpl");
    ClickButton(Window("ID_BTN_CHANGE_TABLE_PUPP"));
    EXPECT_EQ(Utf8(panel->seen_message), "Pick a point table");
    EXPECT_EQ(Utf8(panel->seen_wildcard), "Velmora point table files (*.vpl)|*.vpl|All Files (*.*)|*.*");
    // Open dialog for an existing file, and it may change the working folder.
    EXPECT_EQ(panel->seen_style, long(wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR));
    EXPECT_EQ(model->get_String(60008), L"C:\\work\\pts.vpl");
    EXPECT_EQ(Utf8(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_TABLE_PATH")->GetValue()), "pts.vpl");
    // Choosing a table makes the table the point source and clears the grid option.
    EXPECT_FALSE(model->get_Option(50046));
    EXPECT_TRUE(Radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_USE_GRID_PUPP")->GetValue());

    // Cancel must leave the stored path as it was, even with a different path on offer.
    panel->file_result = wxID_CANCEL;
    panel->file_path = wxT("/other.vpl");
    ClickButton(Window("ID_BTN_CHANGE_TABLE_PUPP"));
    EXPECT_EQ(model->get_String(60008), L"C:\\work\\pts.vpl");

    // Point grid and tile grid: the chosen layer becomes one batch line.
    vlmtest::TempDir dir;
    // The path has a space and lies inside a temporary folder removed at scope end.
    const std::wstring grid_path = dir.wpath("points grid.asc");
    auto record = MakeAsciiRecord(grid_path, 12, 15, 30.0, 0, 1, -9999);
    // The expected line comes from the same session service the page uses, so the check does not
    // depend on the line's format. Its first field must be the grid path.
    const std::wstring line = vlm::get_Session()->get_BatchLiner()->BatchLineFromLayerInfo(record);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.substr(0, line.find(L',')), grid_path);
    {
        // One answerer serves both clicks, and its count confirms two dialogs.
        vlmtest::ModalAnswerer answerer(AnswerLayer(record));
        ClickButton(Window("ID_BTN_CHANGE_GRID_PUPP"));
        ClickButton(Window("ID_BTN_CHANGE_GRID_XUPT"));
        EXPECT_EQ(answerer.count(), 2);
    }
    EXPECT_EQ(model->get_String(60007), line);
    EXPECT_EQ(model->get_String(60009), line);
    // Choosing a point grid turns the grid source on; choosing the tile grid does not touch it.
    EXPECT_TRUE(model->get_Option(50046));
    EXPECT_TRUE(Radio("ID_RAD_USE_GRID_PUPP")->GetValue());
    EXPECT_FALSE(Radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());
    // Both text fields show the first field of the line, the path.
    EXPECT_EQ(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_GRID_PATH")->GetValue().ToStdWstring(), grid_path);
    EXPECT_EQ(Find<wxTextCtrl>(panel, "ID_LBL_XUPT_GRID_PATH")->GetValue().ToStdWstring(), grid_path);
    EXPECT_EQ(model->get_AnalysisType(), 1);

    // Cancel changes nothing.
    {
        // A null record with Cancel shows the page never reads m_LayerInfo after a cancelled
        // dialog.
        vlmtest::ModalAnswerer answerer(AnswerLayer(nullptr, wxID_CANCEL));
        ClickButton(Window("ID_BTN_CHANGE_GRID_XUPT"));
    }
    EXPECT_EQ(model->get_String(60009), line);

    // A record without a known driver gives an empty line, stored and shown as such.
    auto unknown = MakeAsciiRecord(grid_path, 1, 1, 1.0, 0, 1, 0);
    // Its driver id is unknown to the liner, so the line comes back empty.
    unknown->set_DriverID(L"IDF_NO_SUCH_DRIVER");
    // Turned off, so the check after the click shows a grid choice switches the source on even
    // with an empty line.
    model->set_Option(50046, false);
    {
        vlmtest::ModalAnswerer answerer(AnswerLayer(unknown));
        ClickButton(Window("ID_BTN_CHANGE_GRID_PUPP"));
    }
    EXPECT_EQ(model->get_String(60007), L"");
    EXPECT_TRUE(Find<wxTextCtrl>(panel, "ID_LBL_PUPP_GRID_PATH")->GetValue().empty());
    EXPECT_TRUE(model->get_Option(50046));
}

TEST_F(AnalysisPanelTest, PointSourceRadiosAndCommitAndAttach)
{
    // The source radios write option 50046: on for the grid, off for the table.
    ClickRadio(Radio("ID_RAD_USE_GRID_PUPP"));
    EXPECT_TRUE(model->get_Option(50046));
    ClickRadio(Radio("ID_RAD_USE_POINTS_TABLE_PUPP"));
    EXPECT_FALSE(model->get_Option(50046));

    // Commit writes nothing; a newly attached model is shown only after the next refresh,
    // while the handlers already write into it.
    auto other = vlm::create_Model_CAT(1);
    // A 4-cell rule here tells the two models apart on screen.
    other->set_NumericInt(30010, 4);
    vlmtest::TrackerCapture tracker;
    // Commit produces no tracker entries: this page writes in its handlers, not on commit.
    panel->CommitToModel();
    EXPECT_EQ(tracker.count(), 0u);
    panel->AttachModel(other);
    EXPECT_EQ(tracker.count(), 0u);
    // Attaching does not refresh, so the old model's 8-cell rule is still shown.
    EXPECT_TRUE(Radio("ID_RAD_8_CELL_RULE")->GetValue());
    ClickRadio(Radio("ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM"));
    EXPECT_EQ(other->get_AnalysisType(), 4);
    // The click went to the newly attached model; the old one keeps type 1.
    EXPECT_EQ(model->get_AnalysisType(), 1);
    panel->UpdateFromModel(nullptr, 0);
    EXPECT_TRUE(Radio("ID_RAD_4_CELL_RULE")->GetValue());
    // m_Model now holds the attached model itself.
    EXPECT_EQ(panel->m_Model, other);
}

// -------------------------------------------------------------- input layers

class ScriptedInputsPanel : public vlm::CPNL_InputsCategorical
{
public:
    // Same answer for every file dialog this page opens.
    int file_result = wxID_OK;
    wxString file_path;
    wxString seen_message;
    wxString seen_wildcard;
    long seen_style = 0;
    // Counts calls, so a cancelled dialog can still be seen to have opened.
    int file_dialogs = 0;

protected:
    // Replaces this page's file dialog in the same way as the analysis page's, and also counts
    // each call.
    int ShowFileDialog(const wxString& message, const wxString& wildcard, long style, wxString& path) override
    {
        ++file_dialogs;
        seen_message = message;
        seen_wildcard = wildcard;
        seen_style = style;
        if (file_result == wxID_OK)
            path = file_path;
        return file_result;
    }
};

class InputsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = vlm::create_Model_CAT(1);
        panel = new ScriptedInputsPanel;
        panel->AttachModel(model);
        // Id 10380 and the page name are checked in LayoutAndEmptyBatchState.
        ASSERT_TRUE(panel->Create(frame.frame, 10380, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER));
        panel->UpdateFromModel(nullptr, 0);
    }

    wxWindow* Window(const char* name) { return Find<wxWindow>(panel, name); }
    wxListCtrl* List() { return Find<wxListCtrl>(panel, "ID_LIST_INPUTS"); }
    // The model's own input batch, which the page edits. A change made here directly is not seen
    // by the list until the page refreshes.
    std::shared_ptr<vlm::IGrd_Batch> Batch() { return model->get_InputBatch(); }

    void SelectRow(int row)
    {
        // Marks the row selected, then sends the selection event by hand. The page's handler runs
        // whether or not the toolkit raises one for a change made in code. The row goes in
        // m_itemIndex, which GetIndex returns.
        List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, List()->GetId());
        event.SetEventObject(List());
        event.m_itemIndex = row;
        List()->GetEventHandler()->ProcessEvent(event);
    }

    // The seven property labels of the selected layer, in a fixed order: type name, rows, columns,
    // cell size, background, band, no-data value.
    std::vector<std::string> Properties()
    {
        std::vector<std::string> out;
        for (const char* name : {"wxID_FILE_TYPE_NAME", "wxID_FILE_ROW_COUNT", "wxID_FILE_COL_COUNT",
                                 "wxID_FILE_CELL_SIZE", "wxID_FILE_BACKGROUND_VALUE", "wxID_BAND_ID",
                                 "wxID_NO_DATA_VALUE"})
        {
            // The text as read: a long value is wrapped onto lines to fit the pane.
            wxString text = Window(name)->GetLabel();
            text.Replace("\n", " ");
            out.push_back(Utf8(text));
        }
        return out;
    }

    // The answerer is scoped to this single click, so later dialogs are not answered with the same
    // record.
    void AddLayer(std::shared_ptr<vlm::ILayer_INFO<int32_t>> record)
    {
        vlmtest::ModalAnswerer answerer(AnswerLayer(record));
        ClickButton(Window("ID_BTN_ADD_INPUT"));
    }

    // Same member order and reasons as in the analysis page fixture.
    AssertCatcher asserts;
    SessionScope session;
    TestFrame frame;
    std::shared_ptr<vlm::IModel_CAT> model;
    ScriptedInputsPanel* panel = nullptr;
};

// A table's file picker, its clear button, and the string id the picker writes.
struct TableRow
{
    const char* picker;
    const char* clear;
    int string_id;
};
// String 60004 is absent from these rows; TablePickersAndClearButtons checks that it stays
// untouched.
const TableRow kTables[] = {
    {"ID_PICK_FILE_CLASS_DESCRIPTORS", "ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE", 60005},
    {"ID_PICK_FILE_EDGE_DEPTH", "ID_BTN_CLEAR_EDGE_DEPTH_TABLE", 60001},
    {"ID_PICK_FILE_EDGE_CONTRAST", "ID_BTN_CLEAR_EDGE_CONTRAST_TABLE", 60002},
    {"ID_PICK_FILE_SIMILARITY", "ID_BTN_CLEAR_SIMILARITY_TABLE", 60003},
};

// Seven "- - -" placeholders: what the properties pane shows with no layer selected.
const std::vector<std::string> kNoProperties(7, "- - -");

TEST_F(InputsPanelTest, LayoutAndEmptyBatchState)
{
    EXPECT_EQ(Utf8(panel->GetName()), "ID_CPNL_INPUTS");
    EXPECT_EQ(panel->GetId(), 10380);
    // Unlike the analysis page, this page does not block command events from reaching its parent.
    EXPECT_FALSE(panel->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
    EXPECT_STREQ(panel->GetClassInfo()->GetClassName(), wxT("CPNL_InputsCategoricalBASE"));
    auto* scrolled = Find<wxScrolledWindow>(panel, "ID_SCROLLEDWINDOW2");
    ASSERT_NE(scrolled, nullptr);
    EXPECT_EQ(scrolled->GetMinSize(), wxSize(380, 600));
    for (const auto& row : kTables)
    {
        EXPECT_NE(Find<wxFilePickerCtrl>(panel, row.picker), nullptr) << row.picker;
        EXPECT_NE(Find<wxButton>(panel, row.clear), nullptr) << row.clear;
    }
    for (const char* name : {"ID_BTN_ADD_INPUT", "ID_BTN_EDIT_INPUT", "ID_BTN_REMOVE_INPUT",
                             "ID_BTN_REMOVE_ALL_INPUT", "ID_BTN_BATCH_SAVE", "ID_BTN_BATCH_LOAD",
                             "ID_BTN_FIXED_EDGE_DEPTH_CHANGE"})
        EXPECT_NE(Find<wxButton>(panel, name), nullptr) << name;
    EXPECT_NE(Find<wxCheckBox>(panel, "ID_CHK_USE_FIXED_DEPTH_VALUE"), nullptr);
    ASSERT_NE(Find<wxTextCtrl>(panel, "ID_TXT_FIXED_DEPTH_VALUE"), nullptr);
    // The fixed depth field is read-only; the change button is the only way to set it.
    EXPECT_FALSE(Find<wxTextCtrl>(panel, "ID_TXT_FIXED_DEPTH_VALUE")->IsEditable());

    wxListCtrl* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    // Single selection: Edit and Remove act on at most one row.
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    // The file name first, the folder after it.
    ASSERT_EQ(list->GetColumnCount(), 2);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(0, column);
    EXPECT_EQ(Utf8(column.GetText()), "Layers");
    list->GetColumn(1, column);
    EXPECT_EQ(Utf8(column.GetText()), "Folder");
    EXPECT_EQ(list->GetItemCount(), 0);

    EXPECT_TRUE(Window("ID_BTN_ADD_INPUT")->IsEnabled());
    EXPECT_TRUE(Window("ID_BTN_BATCH_LOAD")->IsEnabled());
    // With an empty batch, only Add and Load are usable.
    for (const char* name : {"ID_BTN_EDIT_INPUT", "ID_BTN_REMOVE_INPUT", "ID_BTN_REMOVE_ALL_INPUT", "ID_BTN_BATCH_SAVE"})
        EXPECT_FALSE(Window(name)->IsEnabled()) << name;
    EXPECT_EQ(Properties(), kNoProperties);

    // A second refresh keeps the two columns.
    panel->UpdateFromModel(nullptr, 0);
    // The refresh keeps the two columns, with none added or duplicated.
    EXPECT_EQ(list->GetColumnCount(), 2);

    std::unique_ptr<wxObject> by_name(wxCreateDynamicObject(wxT("CPNL_InputsCategoricalBASE")));
    auto* layout = dynamic_cast<CPNL_InputsCategoricalBASE*>(by_name.get());
    ASSERT_NE(layout, nullptr);
    // Created by class name and never Created, so its controls are still null and it has no
    // window.
    EXPECT_EQ(layout->m_lstInputs, nullptr);
    EXPECT_EQ(layout->GetHandle(), nullptr);
}

TEST_F(InputsPanelTest, BareLayoutHandlersSkip)
{
    auto* layout = new CPNL_InputsCategoricalBASE;
    ASSERT_TRUE(layout->Create(frame.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER));
    // The layout's placeholder, the same text the page shows with nothing selected.
    EXPECT_EQ(Utf8(layout->m_txtFileType->GetLabel()), "- - -");
    EXPECT_FALSE(layout->m_chkUseFixedDepth->GetValue());
    for (int id : {int(CPNL_InputsCategoricalBASE::ID_BTN_REMOVE_ALL_INPUT),
                   int(CPNL_InputsCategoricalBASE::ID_BTN_CLEAR_SIMILARITY_TABLE)})
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        // The layout skips these clicks, so ProcessEvent returns false; the page handles the same
        // ids.
        EXPECT_FALSE(layout->GetEventHandler()->ProcessEvent(click)) << id;
        EXPECT_TRUE(panel->GetEventHandler()->ProcessEvent(click)) << id;
    }
    layout->Destroy();
}

TEST_F(InputsPanelTest, AddSelectEditRemoveLayers)
{
    AddLayer(MakeAsciiRecord(L"/maps/a.asc", 120, 80, 25.5, 3, 1, -9999));
    AddLayer(MakeAsciiRecord(L"/maps/b.asc", 10, 20, 1.0, 0, 2, 7));
    // get_IdxEnd is the number of layers, here one per Add.
    ASSERT_EQ(Batch()->get_IdxEnd(), 2);
    ASSERT_EQ(List()->GetItemCount(), 2);
    EXPECT_EQ(Utf8(List()->GetItemText(0)), "a.asc");
    // The list splits the path: the name in the first column, its folder in the second.
    EXPECT_EQ(Utf8(List()->GetItemText(0, 1)), "/maps");
    EXPECT_EQ(Utf8(List()->GetItemText(1)), "b.asc");
    // Adding selects nothing, so Edit stays disabled. Remove All and Save need only a non-empty
    // batch.
    EXPECT_EQ(List()->GetSelectedItemCount(), 0);
    EXPECT_FALSE(Window("ID_BTN_EDIT_INPUT")->IsEnabled());
    EXPECT_TRUE(Window("ID_BTN_REMOVE_ALL_INPUT")->IsEnabled());
    EXPECT_TRUE(Window("ID_BTN_BATCH_SAVE")->IsEnabled());
    EXPECT_EQ(Properties(), kNoProperties);

    SelectRow(0);
    EXPECT_TRUE(Window("ID_BTN_EDIT_INPUT")->IsEnabled());
    EXPECT_TRUE(Window("ID_BTN_REMOVE_INPUT")->IsEnabled());
    // Cell size 25.5 is shown with two decimals as "25.50"; whole-number fields are shown as
    // stored.
    EXPECT_EQ(Properties(), (std::vector<std::string>{"Raw ASCII grid", "120", "80", "25.50", "3", "1", "-9999"}));

    // Edit: Cancel keeps the record; OK replaces it at its place.
    {
        vlmtest::ModalAnswerer answerer(AnswerLayer(nullptr, wxID_CANCEL));
        ClickButton(Window("ID_BTN_EDIT_INPUT"));
        EXPECT_EQ(answerer.count(), 1);
    }
    EXPECT_EQ(Batch()->get_Layer(0)->get_NameExternal(), L"/maps/a.asc");
    SelectRow(1);
    {
        vlmtest::ModalAnswerer answerer(AnswerLayer(MakeAsciiRecord(L"/maps/c.asc", 5, 6, 2.0, 0, 1, 0)));
        // The new record takes index 1 and the count stays 2. The selection is cleared afterwards.
        ClickButton(Window("ID_BTN_EDIT_INPUT"));
    }
    ASSERT_EQ(Batch()->get_IdxEnd(), 2);
    EXPECT_EQ(Batch()->get_Layer(1)->get_NameExternal(), L"/maps/c.asc");
    EXPECT_EQ(Utf8(List()->GetItemText(1)), "c.asc");
    EXPECT_EQ(List()->GetSelectedItemCount(), 0);

    // Add cancelled: nothing added.
    {
        vlmtest::ModalAnswerer answerer(AnswerLayer(nullptr, wxID_CANCEL));
        ClickButton(Window("ID_BTN_ADD_INPUT"));
    }
    EXPECT_EQ(Batch()->get_IdxEnd(), 2);

    // Remove without a selection does nothing; with one it removes that layer.
    ClickButton(Window("ID_BTN_REMOVE_INPUT"));
    EXPECT_EQ(Batch()->get_IdxEnd(), 2);
    SelectRow(0);
    ClickButton(Window("ID_BTN_REMOVE_INPUT"));
    ASSERT_EQ(Batch()->get_IdxEnd(), 1);
    // Removing row 0 moves the remaining layer to index 0, and the pane goes back to placeholders.
    EXPECT_EQ(Batch()->get_Layer(0)->get_NameExternal(), L"/maps/c.asc");
    EXPECT_EQ(Utf8(List()->GetItemText(0)), "c.asc");
    EXPECT_EQ(Properties(), kNoProperties);

    ClickButton(Window("ID_BTN_REMOVE_ALL_INPUT"));
    EXPECT_EQ(Batch()->get_IdxEnd(), 0);
    EXPECT_EQ(List()->GetItemCount(), 0);
    // Once the batch is empty again, Save is disabled.
    EXPECT_FALSE(Window("ID_BTN_BATCH_SAVE")->IsEnabled());
}

TEST_F(InputsPanelTest, StaleSelectionAfterBatchChangedElsewhereIsHarmless)
{
    AddLayer(MakeAsciiRecord(L"/maps/a.asc", 1, 1, 1.0, 0, 1, 0));
    SelectRow(0);
    // The list still shows row 0 selected, but the batch no longer has a layer 0.
    Batch()->Clear();  // behind the list's back
    vlmtest::ModalAnswerer answerer(AnswerLayer(MakeAsciiRecord(L"/maps/z.asc", 1, 1, 1.0, 0, 1, 0)));
    ClickButton(Window("ID_BTN_EDIT_INPUT"));
    ClickButton(Window("ID_BTN_REMOVE_INPUT"));
    // With no layer at the selected row, neither Edit nor Remove opens a dialog or changes the
    // batch.
    EXPECT_EQ(answerer.count(), 0);
    EXPECT_EQ(Batch()->get_IdxEnd(), 0);
    // A state refresh then clears the properties pane.
    panel->UpdateControlStates();
    EXPECT_EQ(Properties(), kNoProperties);
}

TEST_F(InputsPanelTest, ExportAndImportBatchFiles)
{
    // Captures the log lines written during the test, checked after the empty-name save.
    vlmtest::LogCapture log;
    vlmtest::TempDir dir;
    AddLayer(MakeAsciiRecord(dir.wpath("one.asc"), 4, 5, 10.0, 0, 1, -1));
    AddLayer(MakeAsciiRecord(dir.wpath("two.asc"), 6, 7, 20.0, 0, 1, -1));

    const std::wstring batch_file = dir.wpath("batch.vbl");
    panel->file_path = wxString(batch_file);
    ClickButton(Window("ID_BTN_BATCH_SAVE"));
    EXPECT_EQ(Utf8(panel->seen_message), "Pick a target batch file");
    EXPECT_EQ(Utf8(panel->seen_wildcard), "Velmora batch files (*.vbl)|*.vbl|All Files (*.*)|*.*");
    EXPECT_EQ(panel->seen_style, long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR));
    // The batch file is written at the path the dialog returned.
    ASSERT_TRUE(std::filesystem::exists(dir / "batch.vbl"));

    // Export with an empty name: an error line, nothing written.
    panel->file_path = wxString();
    ClickButton(Window("ID_BTN_BATCH_SAVE"));
    EXPECT_TRUE(log.Contains(L"Empty batch file name. Select a name and try saving again."));
    // The loop keeps the result for the last matching line, so that line's recorded level, 2,
    // decides the check.
    bool typed_as_error = false;
    for (const auto& entry : log.log().entries)
        if (entry.second == L"Empty batch file name. Select a name and try saving again.")
            typed_as_error = entry.first == 2;
    EXPECT_TRUE(typed_as_error);

    // Import replaces the whole batch (never appends).
    Batch()->Clear();
    AddLayer(MakeAsciiRecord(dir.wpath("other.asc"), 1, 1, 1.0, 0, 1, 0));
    panel->file_path = wxString(batch_file);
    ClickButton(Window("ID_BTN_BATCH_LOAD"));
    EXPECT_EQ(Utf8(panel->seen_message), "Pick a batch file");
    EXPECT_EQ(panel->seen_style, long(wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR));
    ASSERT_EQ(Batch()->get_IdxEnd(), 2);
    EXPECT_EQ(Batch()->get_Layer(0)->get_NameExternal(), dir.wpath("one.asc"));
    EXPECT_EQ(Batch()->get_Layer(1)->get_NameExternal(), dir.wpath("two.asc"));
    ASSERT_EQ(List()->GetItemCount(), 2);
    EXPECT_EQ(List()->GetItemText(1).ToStdWstring(), L"two.asc");
    // The folder column holds the temporary folder, written as the filesystem path prints it.
    EXPECT_EQ(List()->GetItemText(1, 1).ToStdWstring(), dir.path().wstring());

    // Cancelled dialogs change nothing.
    panel->file_result = wxID_CANCEL;
    const int dialogs = panel->file_dialogs;
    ClickButton(Window("ID_BTN_BATCH_LOAD"));
    ClickButton(Window("ID_BTN_BATCH_SAVE"));
    // Both dialogs opened and were cancelled, and the batch is unchanged.
    EXPECT_EQ(panel->file_dialogs, dialogs + 2);
    EXPECT_EQ(Batch()->get_IdxEnd(), 2);
}

TEST_F(InputsPanelTest, TablePickersAndClearButtons)
{
    // Set to a value no picker writes, to check at the end that the table handlers never touch it.
    model->set_String(60004, L"/tables/resistance.vtb");
    for (const auto& row : kTables)
    {
        auto* picker = Find<wxFilePickerCtrl>(panel, row.picker);
        // For example, row 60001 gives "/tables/t60001 file.vtb", a path with a space that is
        // stored unchanged.
        const wxString path = wxString::Format(wxT("/tables/t%d file.vtb"), row.string_id);
        PickFile(picker, path);
        EXPECT_EQ(model->get_String(row.string_id), path.ToStdWstring()) << row.picker;
        EXPECT_EQ(picker->GetPath(), path) << row.picker;

        ClickButton(Window(row.clear));
        EXPECT_EQ(model->get_String(row.string_id), L"") << row.clear;
        EXPECT_TRUE(picker->GetPath().empty()) << row.clear;
        // Clearing empties the model string and the picker, but the clear button stays enabled.
        EXPECT_TRUE(Window(row.clear)->IsEnabled()) << row.clear;
    }
    // UpdateFromModel shows every table path; the resistance path is never touched.
    for (const auto& row : kTables)
        model->set_String(row.string_id, std::to_wstring(row.string_id) + L".tbl");
    // After the refresh each picker shows its own string, for example "60005.tbl".
    panel->UpdateFromModel(nullptr, 3);
    for (const auto& row : kTables)
        EXPECT_EQ(Find<wxFilePickerCtrl>(panel, row.picker)->GetPath().ToStdWstring(),
                  std::to_wstring(row.string_id) + L".tbl")
            << row.picker;
    EXPECT_EQ(model->get_String(60004), L"/tables/resistance.vtb");
}

TEST_F(InputsPanelTest, FixedEdgeDepthSwitchAndValue)
{
    auto* use = Find<wxCheckBox>(panel, "ID_CHK_USE_FIXED_DEPTH_VALUE");
    auto* value = Find<wxTextCtrl>(panel, "ID_TXT_FIXED_DEPTH_VALUE");
    wxWindow* change = Window("ID_BTN_FIXED_EDGE_DEPTH_CHANGE");
    wxWindow* picker = Window("ID_PICK_FILE_EDGE_DEPTH");
    wxWindow* clear = Window("ID_BTN_CLEAR_EDGE_DEPTH_TABLE");

    // Defaults: not used, value not set.
    EXPECT_FALSE(use->GetValue());
    // Before any value is set, the field reads "Not set" and the dialog opens empty.
    EXPECT_EQ(Utf8(value->GetValue()), "Not set");
    EXPECT_FALSE(change->IsEnabled());
    EXPECT_FALSE(value->IsEnabled());
    EXPECT_TRUE(picker->IsEnabled());

    ClickCheck(use);
    EXPECT_TRUE(model->get_Option(50009));
    EXPECT_TRUE(change->IsEnabled());
    EXPECT_TRUE(value->IsEnabled());
    // A fixed depth and the depth table exclude each other, so the table picker is disabled while
    // the switch is on. Its clear button stays enabled.
    EXPECT_FALSE(picker->IsEnabled());
    EXPECT_TRUE(clear->IsEnabled());

    // The dialog opens empty for a value that is not set; 0 is stored and shown.
    ValueDialogScript zero;
    zero.typed = wxT("0");
    {
        vlmtest::ModalAnswerer answerer(zero.handler());
        ClickButton(change);
    }
    EXPECT_EQ(zero.value_dialogs, 1);
    EXPECT_TRUE(zero.seen_preset.empty());
    EXPECT_EQ(model->get_Numeric(30005), 0.0);
    // Shown with two decimals, unlike the whole-number labels of the analysis page.
    EXPECT_EQ(Utf8(value->GetValue()), "0.00");

    // Same value: nothing written. Not a number: message box, nothing written.
    vlmtest::TrackerCapture tracker;
    ValueDialogScript same;
    same.typed = wxT("0.00");
    ValueDialogScript bad;
    bad.typed = wxT("deep");
    {
        vlmtest::ModalAnswerer answerer(same.handler());
        ClickButton(change);
    }
    // The preset now shows the stored 0 with two decimals, and typing it again writes nothing.
    EXPECT_EQ(same.seen_preset, wxT("0.00"));
    {
        vlmtest::ModalAnswerer answerer(bad.handler());
        ClickButton(change);
        EXPECT_TRUE(answerer.SawMessage(wxT("Wrong entry for fixed Edge Depth value: please try again")));
    }
    EXPECT_EQ(tracker.count(), 0u);
    EXPECT_EQ(model->get_Numeric(30005), 0.0);

    // No upper limit; a negative depth is refused where it is typed, as the check refuses it.
    ValueDialogScript big;
    big.typed = wxT("5000");
    {
        vlmtest::ModalAnswerer answerer(big.handler());
        ClickButton(change);
    }
    EXPECT_EQ(model->get_Numeric(30005), 5000.0);
    // 5000 is accepted and shown as "5000.00".
    EXPECT_EQ(Utf8(value->GetValue()), "5000.00");
    ValueDialogScript negative;
    negative.typed = wxT("-3");
    {
        vlmtest::ModalAnswerer answerer(negative.handler());
        ClickButton(change);
        EXPECT_TRUE(answerer.SawMessage(
            wxT("Wrong entry for fixed Edge Depth value: please try again\nThe value must be 0 or more.")));
    }
    // The refused negative leaves both the model and the field at 5000.
    EXPECT_EQ(model->get_Numeric(30005), 5000.0);
    EXPECT_EQ(Utf8(value->GetValue()), "5000.00");

    ClickCheck(use);
    EXPECT_FALSE(model->get_Option(50009));
    // Turning the switch off enables the table picker again and disables the fixed value controls.
    EXPECT_TRUE(picker->IsEnabled());
    EXPECT_FALSE(value->IsEnabled());
    EXPECT_FALSE(change->IsEnabled());
}

}  // namespace
