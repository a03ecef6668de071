// Generated-style layout of the "Analysis parameters" page.

#include "pnl_analysisparams_base.h"
#include "labelwrapper.h"

#include <vector>

#include <wx/panel.h>
#include <wx/wrapsizer.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#ifdef __WXGTK__
namespace
{
// GTK refuses to turn the active button of a radio group off. The group is
// cleared by activating a scratch button made in the same group and then
// destroying it, which leaves no button of the group active. The few GTK
// calls needed are looked up in the already loaded toolkit libraries.
struct GtkRadioCalls
{
    using NewFromWidget = void* (*)(void*);
    using SetActive = void (*)(void*, int);
    using RefSink = void* (*)(void*);
    using Destroy = void (*)(void*);
    using Unref = void (*)(void*);

    // Each pointer stays null until the constructor finds its symbol, and a missing symbol leaves
    // it null.
    NewFromWidget new_from_widget = nullptr;
    SetActive set_active = nullptr;
    RefSink ref_sink = nullptr;
    Destroy destroy = nullptr;
    Unref unref = nullptr;

    // dlsym with RTLD_DEFAULT searches every object already loaded into the process, so nothing
    // new is loaded. Each failed lookup simply yields null.
    GtkRadioCalls()
    {
        new_from_widget = reinterpret_cast<NewFromWidget>(dlsym(RTLD_DEFAULT, "gtk_radio_button_new_from_widget"));
        set_active = reinterpret_cast<SetActive>(dlsym(RTLD_DEFAULT, "gtk_toggle_button_set_active"));
        ref_sink = reinterpret_cast<RefSink>(dlsym(RTLD_DEFAULT, "g_object_ref_sink"));
        destroy = reinterpret_cast<Destroy>(dlsym(RTLD_DEFAULT, "gtk_widget_destroy"));
        unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    }
    // True only when all five calls were found; a partial set is never used.
    bool ok() const { return new_from_widget && set_active && ref_sink && destroy && unref; }
};

// Returns true when the radio ends up off, and false if the calls are missing, the native widget
// does not exist yet, or the scratch button could not be made.
bool ClearGtkRadioGroup(wxRadioButton* radio)
{
    // A function-local static, so the five lookups run once, on the first call, and every later
    // call reuses them.
    static const GtkRadioCalls calls;
    // On GTK this is the native widget; it is null before the native control exists.
    void* widget = radio->GetHandle();
    if (!calls.ok() || !widget)
        return false;
    // Makes a new radio button that joins the same group as the given widget.
    void* scratch = calls.new_from_widget(widget);
    if (!scratch)
        return false;
    // Takes ownership of the new widget's initial floating reference, so the object stays alive
    // through the destroy call below until the matching unref.
    calls.ref_sink(scratch);
    // Activating the scratch member makes the group's previously active button, the one being
    // cleared, inactive.
    calls.set_active(scratch, 1);
    // Destroying first removes the scratch button from the group while the sunk reference still
    // keeps the object valid. Unref then drops that last reference. Reversing the two would
    // destroy an object already freed.
    calls.destroy(scratch);
    calls.unref(scratch);
    // Reads back the toolkit's state; a radio still on means the clearing did not take.
    return !radio->GetValue();
}
}  // namespace
#endif

// Sets a radio on or off so that "off" really holds. A null radio is ignored. Turning a button on,
// or setting off a button that is already off, goes straight to SetValue. Only turning off a
// button that is currently on takes the longer path.
void SetRadioButtonValue(wxRadioButton* radio, bool on)
{
    if (!radio)
        return;
    if (on || !radio->GetValue())
    {
        radio->SetValue(on);
        return;
    }
    // Tries the toolkit first; where the port allows an active radio to be turned off, this is
    // enough.
    radio->SetValue(false);
#ifdef __WXGTK__
    // On GTK the button can still read as on after SetValue(false). Only then is the group cleared
    // through the scratch button. The result is ignored, so the radio may stay on if that fails
    // too.
    if (radio->GetValue())
        ClearGtkRadioGroup(radio);
#endif
}

// Pairs with the dynamic-class declaration of the class, so the toolkit can create the panel by
// class name through its default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_AnalysisParametersCategoricalBASE, wxPanel);

using Self = CPNL_AnalysisParametersCategoricalBASE;

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_AnalysisParametersCategoricalBASE, wxPanel)
    EVT_RADIOBUTTON(Self::ID_RAD_4_CELL_RULE, Self::OnNeighborhoodRule)
    EVT_RADIOBUTTON(Self::ID_RAD_8_CELL_RULE, Self::OnNeighborhoodRule)
    EVT_CHECKBOX(Self::ID_CHK_SAVE_AUTOMATIC, Self::OnSaveAutomatic)
    EVT_FILEPICKER_CHANGED(Self::ID_FILEPICKERCTRL, Self::OnOutputPathChanged)
    EVT_RADIOBUTTON(Self::ID_RAD_SAMPLING_NONE, Self::OnSamplingNone)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_NSTD, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_NSTD, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_NSTD, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_NSTD, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_GENERATE_PATCH_ID_FILE, Self::OnLevelSwitchChecked)
    EVT_RADIOBUTTON(Self::ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES, Self::OnSamplingUserTiles)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_XUPT, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_XUPT, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_XUPT, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_XUPT, Self::OnLevelSwitchChecked)
    EVT_BUTTON(Self::ID_BTN_CHANGE_GRID_XUPT, Self::OnChangeTileGridXUPT)
    EVT_RADIOBUTTON(Self::ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM, Self::OnSamplingUniformTiles)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_XUNI, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_XUNI, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_XUNI, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_XUNI, Self::OnLevelSwitchChecked)
    EVT_BUTTON(Self::ID_BTN_XUNI_SIDE_LENGTH, Self::OnTileSideXUNI)
    EVT_BUTTON(Self::ID_BTN_XUNI_MAX_BORDER, Self::OnMaxBorderXUNI)
    EVT_RADIOBUTTON(Self::ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW, Self::OnSamplingMovingWindow)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_XMWA, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_XMWA, Self::OnLevelSwitchChecked)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_ROUND_XMWA, Self::OnKernelRoundXMWA)
    EVT_BUTTON(Self::ID_BTN_KS_ROUND_XMWA, Self::OnCircleRadiusXMWA)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_SQUARE_XMWA, Self::OnKernelSquareXMWA)
    EVT_BUTTON(Self::ID_BTN_KS_SQUARE_XMWA, Self::OnSquareSideXMWA)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_HEXAGON_XMWA, Self::OnKernelHexagonXMWA)
    EVT_BUTTON(Self::ID_BTN_HEXAGON_RADIUS_CHANGE, Self::OnHexagonRadiusXMWA)
    EVT_BUTTON(Self::ID_BTN_XMWA_MAX_BORDER, Self::OnMaxBorderXMWA)
    EVT_RADIOBUTTON(Self::ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS, Self::OnSamplingUserPoints)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_PUPP, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_PUPP, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_PUPP, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_PUPP, Self::OnLevelSwitchChecked)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_ROUND_PUPP, Self::OnKernelRoundPUPP)
    EVT_BUTTON(Self::ID_BTN_KS_ROUND_PUPP, Self::OnCircleRadiusPUPP)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_SQUARE_PUPP, Self::OnKernelSquarePUPP)
    EVT_BUTTON(Self::ID_BTN_KS_SQUARE_PUPP, Self::OnSquareSidePUPP)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_HEXAGON_PUPP, Self::OnKernelHexagonPUPP)
    EVT_BUTTON(Self::ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP, Self::OnHexagonRadiusPUPP)
    EVT_BUTTON(Self::ID_BTN_MAX_BORDER_PUPP, Self::OnMaxBorderPUPP)
    EVT_RADIOBUTTON(Self::ID_RAD_USE_GRID_PUPP, Self::OnUsePointGridPUPP)
    EVT_BUTTON(Self::ID_BTN_CHANGE_GRID_PUPP, Self::OnChangePointGridPUPP)
    EVT_RADIOBUTTON(Self::ID_RAD_USE_POINTS_TABLE_PUPP, Self::OnUsePointTablePUPP)
    EVT_BUTTON(Self::ID_BTN_CHANGE_TABLE_PUPP, Self::OnChangePointTablePUPP)
    EVT_RADIOBUTTON(Self::ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP, Self::OnSamplingRandomNoOverlap)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_RNOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_RNOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_RNOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_RNOV, Self::OnLevelSwitchChecked)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_ROUND_RNOV, Self::OnKernelRoundRNOV)
    EVT_BUTTON(Self::ID_BTN_KS_ROUND_RNOV, Self::OnCircleRadiusRNOV)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_SQUARE_RNOV, Self::OnKernelSquareRNOV)
    EVT_BUTTON(Self::ID_BTN_KS_SQUARE_RNOV, Self::OnSquareSideRNOV)
    EVT_BUTTON(Self::ID_BTN_SAMPLE_COUNT_RNOV, Self::OnSampleCountRNOV)
    EVT_BUTTON(Self::ID_BTN_RNOV_MAX_BORDER, Self::OnMaxBorderRNOV)
    EVT_RADIOBUTTON(Self::ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP, Self::OnSamplingRandomOverlap)
    EVT_CHECKBOX(Self::ID_CHK_CELL_METRICS_RWOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_PATCH_METRICS_RWOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHEK_CLASS_METRICS_RWOV, Self::OnLevelSwitchChecked)
    EVT_CHECKBOX(Self::ID_CHK_LANDSCAPE_METRICS_RWOV, Self::OnLevelSwitchChecked)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_ROUND_RWOV, Self::OnKernelRoundRWOV)
    EVT_BUTTON(Self::ID_BTN_KS_ROUND_RWOV, Self::OnCircleRadiusRWOV)
    EVT_RADIOBUTTON(Self::ID_RAD_KS_SQUARE_RWOV, Self::OnKernelSquareRWOV)
    EVT_BUTTON(Self::ID_BTN_KS_SQUARE_RWOV, Self::OnSquareSideRWOV)
    EVT_BUTTON(Self::ID_BTN_SAMPLE_COUNT_RWOV, Self::OnSampleCountRWOV)
    EVT_BUTTON(Self::ID_BTN_RWOV_MAX_BORDER, Self::OnMaxBorderRWOV)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
// Sizer flag shorthands of the layout tables.
constexpr int E = wxEXPAND;
// Every Add call below combines these with BORDER, e.g. E | A gives an expanding item with a
// 5-pixel border on all four sides.
constexpr int A = wxALL;
constexpr int L = wxLEFT;
constexpr int R = wxRIGHT;
constexpr int T = wxTOP;
constexpr int B = wxBOTTOM;
constexpr int CV = wxALIGN_CENTER_VERTICAL;
constexpr int C = wxALIGN_CENTER;
constexpr int RT = wxALIGN_RIGHT;
// Border in pixels passed with every flag set in this file; the 5 x 5 spacers added before each
// level group use the same width.
constexpr int BORDER = 5;

// Name given to every decorative line and caption, which have no id of their own.
const wxString STATIC_NAME = wxT("wxID_STATIC");

// Applies the properties of a freshly created control in the layout's order:
// tool tip, window name, hiding, disabling.
template <typename W>
W* Finish(W* w, const wxString& name, const wxString& tip = wxString(), bool hidden = false,
          bool disabled = false)
{
    // An empty tip leaves the control without a tool tip rather than setting a blank one.
    if (!tip.empty())
        w->SetToolTip(tip);
    w->SetName(name);
    // Hiding and disabling are independent flags; the layout's hidden controls get both.
    if (hidden)
        w->Show(false);
    if (disabled)
        w->Enable(false);
    return w;
}

// Adds a horizontal separator. In the heading rows two of these with proportion 1 flank a
// proportion-0 caption, so the free width is split equally and the caption sits centred between
// the two lines.
wxStaticLine* AddLine(wxWindow* parent, wxSizer* sizer, int proportion, int flags)
{
    auto* line = new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line->SetName(STATIC_NAME);
    sizer->Add(line, proportion, flags, BORDER);
    return line;
}

// Adds a caption; hidden is used for the output-tile-name caption, which the dormant holder later
// takes over.
wxStaticText* AddStatic(wxWindow* parent, wxSizer* sizer, const wxString& caption, int proportion, int flags,
                        bool hidden = false)
{
    auto* text = new wxStaticText(parent, wxID_STATIC, caption);
    text->SetName(STATIC_NAME);
    if (hidden)
        text->Show(false);
    sizer->Add(text, proportion, flags, BORDER);
    return text;
}

// A level-switch check box (initially off).
wxCheckBox* AddCheck(wxWindow* parent, wxSizer* sizer, int id, const wxString& caption, const char* name,
                     bool hidden_disabled = false)
{
    // Every level box starts unticked. hidden_disabled both hides and disables a box, and each
    // level group passes it only for its cell-metrics box.
    auto* box = new wxCheckBox(parent, id, caption);
    box->SetValue(false);
    Finish(box, name, wxString(), hidden_disabled, hidden_disabled);
    // Level boxes always take their natural size with a border on all sides, stacked in the
    // group's vertical sizer.
    sizer->Add(box, 0, A, BORDER);
    return box;
}

// group = true starts a new radio group at this button; buttons created after it with group =
// false join that group until the next group start. The initial value goes through
// SetRadioButtonValue, so off is enforced even on GTK.
wxRadioButton* MakeRadio(wxWindow* parent, int id, const wxString& caption, bool group, bool on,
                         const wxSize& size = wxDefaultSize)
{
    auto* radio = new wxRadioButton(parent, id, caption, wxDefaultPosition, size, group ? wxRB_GROUP : 0);
    SetRadioButtonValue(radio, on);
    return radio;
}

// wxBU_EXACTFIT keeps the button just wide enough for its three dots instead of the default button
// width.
wxButton* MakeEllipsis(wxWindow* parent, int id, const char* name, bool hidden_disabled = false)
{
    auto* button = new wxButton(parent, id, _("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    return Finish(button, name, wxString(), hidden_disabled, hidden_disabled);
}

// Labels built here keep a pointer in a member, unlike AddStatic captions, because their text
// holds "?" placeholders that are only filled in elsewhere.
wxStaticText* MakeLabel(wxWindow* parent, int id, const wxString& caption, const char* name)
{
    return Finish(new wxStaticText(parent, id, caption), name);
}

// A captionless static box sizer of one analysis type's level group.
wxStaticBoxSizer* MakeLevelGroup(wxWindow* parent, wxStaticBox** box_out = nullptr)
{
    // The box has no caption; it only frames the group. box_out receives the static box when
    // given, and only the no-sampling group passes one, into m_boxLevelsNSTD.
    auto* box = new wxStaticBox(parent, wxID_ANY, wxEmptyString);
    if (box_out)
        *box_out = box;
    return new wxStaticBoxSizer(box, wxVERTICAL);
}
}  // namespace

// Default construction only clears the pointers; no window exists until Create is called.
CPNL_AnalysisParametersCategoricalBASE::CPNL_AnalysisParametersCategoricalBASE()
{
    Init();
}

// The child controls are owned by their parent windows, so nothing is deleted here by hand.
CPNL_AnalysisParametersCategoricalBASE::~CPNL_AnalysisParametersCategoricalBASE() = default;

bool CPNL_AnalysisParametersCategoricalBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                    const wxSize& size, long style)
{
    // Set before the native window is made. Command events that no handler consumes stop at this
    // panel instead of travelling on to its parent, so the default handlers' Skip calls never
    // reach the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // On failure CreateControls is never run, so every control pointer stays at the null Init gave
    // it.
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    // Controls need an existing parent window, so the layout can only be built after the base
    // Create succeeded.
    CreateControls();
    SetName(wxT("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL"));
    Centre(wxBOTH);
    return true;
}

// Clearing every pointer means code that runs before or without CreateControls sees null, not
// indeterminate values.
void CPNL_AnalysisParametersCategoricalBASE::Init()
{
    m_rad4CellRule = nullptr;
    m_rad8CellRule = nullptr;
    m_chkSaveAutomatic = nullptr;
    m_pickOutputPath = nullptr;
    m_radSamplingNone = nullptr;
    m_boxLevelsNSTD = nullptr;
    m_chkCellNSTD = nullptr;
    m_chkPatchNSTD = nullptr;
    m_chkClassNSTD = nullptr;
    m_chkLandNSTD = nullptr;
    m_chkPatchIdFile = nullptr;
    m_radSamplingUserTiles = nullptr;
    m_chkCellXUPT = nullptr;
    m_chkPatchXUPT = nullptr;
    m_chkClassXUPT = nullptr;
    m_chkLandXUPT = nullptr;
    m_txtTileGridXUPT = nullptr;
    m_radSamplingUniform = nullptr;
    m_chkCellXUNI = nullptr;
    m_chkPatchXUNI = nullptr;
    m_chkClassXUNI = nullptr;
    m_chkLandXUNI = nullptr;
    m_lblTileSideXUNI = nullptr;
    m_lblMaxBorderXUNI = nullptr;
    m_txtOutputTileNameXUNI = nullptr;
    m_radSamplingMovingWindow = nullptr;
    m_chkClassXMWA = nullptr;
    m_chkLandXMWA = nullptr;
    m_radKsRoundXMWA = nullptr;
    m_btnKsRoundXMWA = nullptr;
    m_radKsSquareXMWA = nullptr;
    m_btnKsSquareXMWA = nullptr;
    m_radKsHexagonXMWA = nullptr;
    m_btnKsHexagonXMWA = nullptr;
    m_lblMaxBorderXMWA = nullptr;
    m_radSamplingUserPoints = nullptr;
    m_chkCellPUPP = nullptr;
    m_chkPatchPUPP = nullptr;
    m_chkClassPUPP = nullptr;
    m_chkLandPUPP = nullptr;
    m_radKsRoundPUPP = nullptr;
    m_btnKsRoundPUPP = nullptr;
    m_radKsSquarePUPP = nullptr;
    m_btnKsSquarePUPP = nullptr;
    m_radKsHexagonPUPP = nullptr;
    m_btnKsHexagonPUPP = nullptr;
    m_lblMaxBorderPUPP = nullptr;
    m_radUseGridPUPP = nullptr;
    m_txtGridPathPUPP = nullptr;
    m_radUseTablePUPP = nullptr;
    m_txtTablePathPUPP = nullptr;
    m_radSamplingRNOV = nullptr;
    m_chkCellRNOV = nullptr;
    m_chkPatchRNOV = nullptr;
    m_chkClassRNOV = nullptr;
    m_chkLandRNOV = nullptr;
    m_radKsRoundRNOV = nullptr;
    m_btnKsRoundRNOV = nullptr;
    m_radKsSquareRNOV = nullptr;
    m_btnKsSquareRNOV = nullptr;
    m_lblSampleCountRNOV = nullptr;
    m_btnSampleCountRNOV = nullptr;
    m_lblMaxBorderRNOV = nullptr;
    m_radSamplingRWOV = nullptr;
    m_chkCellRWOV = nullptr;
    m_chkPatchRWOV = nullptr;
    m_chkClassRWOV = nullptr;
    m_chkLandRWOV = nullptr;
    m_radKsRoundRWOV = nullptr;
    m_btnKsRoundRWOV = nullptr;
    m_radKsSquareRWOV = nullptr;
    m_btnKsSquareRWOV = nullptr;
    m_lblSampleCountRWOV = nullptr;
    m_btnSampleCountRWOV = nullptr;
    m_lblMaxBorderRWOV = nullptr;
}

// Builds the page inside a scrolled window: a general-options box, then a sampling-strategy box
// with one section per sampling type. Each section is a radio followed by a level group with its
// value rows. After the layout is built, the controls it hides are moved into a separate holder.
void CPNL_AnalysisParametersCategoricalBASE::CreateControls()
{
    SetName(wxT("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL"));
    // Tool tip shared by all six sampling radios other than "No sampling".
    const wxString batch_tip = _("This option works only with single landscapes (no batch processing).");

    // The panel's own sizer holds only the scrolled window; all visible content lives in the
    // scrolled window's sizer.
    auto* s1 = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(s1);

    // Every control below is a child of this window, not of the panel. Command events still reach
    // the panel's event table because they travel up from the control through this window to the
    // panel.
    auto* sw = new wxScrolledWindow(this, ID_SCROLLEDWINDOW, wxDefaultPosition, wxDefaultSize,
                                    wxNO_BORDER | wxHSCROLL | wxVSCROLL);
    sw->SetName(wxT("ID_SCROLLEDWINDOW"));
    // Proportion 1 with expand makes the scrolled window fill the whole panel inside a 5-pixel
    // margin.
    s1->Add(sw, 1, E | A, BORDER);
    // A wheel notch moves a few lines, not a few pixels.
    sw->SetScrollRate(20, 20);

    // Stacks the general-options box above the sampling-strategy box.
    auto* s2 = new wxBoxSizer(wxVERTICAL);
    sw->SetSizer(s2);

    // ---- General options ----
    auto* s3 = new wxStaticBoxSizer(new wxStaticBox(sw, ID_BOX_GENERAL_OPTIONS, _("General options")), wxVERTICAL);
    s2->Add(s3, 0, E | A, BORDER);
    // The two rules share a line when the pane is wide enough for both, and
    // take a line each when it is not.
    auto* s4 = new wxWrapSizer(wxHORIZONTAL, wxEXTEND_LAST_ON_EACH_LINE);
    s3->Add(s4, 0, E | A, BORDER);
    // The 4-cell rule starts the neighbourhood group and is on; the 8-cell rule joins the same
    // group off, so exactly one rule starts selected.
    m_rad4CellRule = Finish(MakeRadio(sw, ID_RAD_4_CELL_RULE, _("Use 4 cell neighborhood rule"), true, true),
                            wxT("ID_RAD_4_CELL_RULE"));
    s4->Add(m_rad4CellRule, 1, A | CV, BORDER);
    m_rad8CellRule = Finish(MakeRadio(sw, ID_RAD_8_CELL_RULE, _("Use 8 cell neighborhood rule"), false, false),
                            wxT("ID_RAD_8_CELL_RULE"));
    s4->Add(m_rad8CellRule, 1, A | CV, BORDER);
    AddLine(sw, s3, 1, E | A);
    auto* s5 = new wxBoxSizer(wxHORIZONTAL);
    s3->Add(s5, 0, E | A, BORDER);
    // Created directly rather than through AddCheck because it sits in a row beside the file
    // picker and is not a level switch.
    m_chkSaveAutomatic = new wxCheckBox(sw, ID_CHK_SAVE_AUTOMATIC, _("Automatically save results"));
    m_chkSaveAutomatic->SetValue(false);
    Finish(m_chkSaveAutomatic, wxT("ID_CHK_SAVE_AUTOMATIC"));
    s5->Add(m_chkSaveAutomatic, 0, A | CV, BORDER);
    // Starts with an empty path, message and wildcard. wxFLP_USE_TEXTCTRL adds an editable text
    // field next to the browse button.
    m_pickOutputPath = new wxFilePickerCtrl(sw, ID_FILEPICKERCTRL, wxEmptyString, wxEmptyString, wxEmptyString,
                                            wxDefaultPosition, wxDefaultSize, wxFLP_OPEN | wxFLP_USE_TEXTCTRL);
    Finish(m_pickOutputPath, wxT("ID_FILEPICKERCTRL"));
    // Proportion 1 lets the picker take the row's width left over after the check box.
    s5->Add(m_pickOutputPath, 1, A | CV, BORDER);

    // ---- Sampling strategy ----
    auto* s6 = new wxStaticBoxSizer(new wxStaticBox(sw, wxID_ANY, _("Sampling strategy")), wxVERTICAL);
    s2->Add(s6, 0, E | A, BORDER);
    // No sampling is the only sampling choice created on. Each sampling radio below starts a group
    // of its own, so choosing one does not by itself turn the others off.
    m_radSamplingNone = Finish(MakeRadio(sw, ID_RAD_SAMPLING_NONE, _("No sampling"), true, true),
                               wxT("ID_RAD_SAMPLING_NONE"), _("Input is analyzed as one landscape"));
    s6->Add(m_radSamplingNone, 0, R | T | B, BORDER);

    // No sampling: level group.
    auto* s7 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s7, 0, E | L | R | B, BORDER);
    // A 5 x 5 spacer before each level group indents it under its sampling radio.
    s7->Add(5, 5, 0, A | CV, BORDER);
    auto* s8 = MakeLevelGroup(sw, &m_boxLevelsNSTD);
    s7->Add(s8, 1, CV, BORDER);
    // The cell-metrics box of each sampling section is created hidden and disabled, so it later
    // moves to the dormant holder.
    m_chkCellNSTD = AddCheck(sw, s8, ID_CHK_CELL_METRICS_NSTD, _("Cell metrics"), "ID_CHK_CELL_METRICS_NSTD", true);
    m_chkPatchNSTD = AddCheck(sw, s8, ID_CHK_PATCH_METRICS_NSTD, _("Patch metrics"), "ID_CHK_PATCH_METRICS_NSTD");
    m_chkClassNSTD = AddCheck(sw, s8, ID_CHEK_CLASS_METRICS_NSTD, _("Class metrics"), "ID_CHEK_CLASS_METRICS_NSTD");
    m_chkLandNSTD =
        AddCheck(sw, s8, ID_CHK_LANDSCAPE_METRICS_NSTD, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_NSTD");
    // A separator divides the four level boxes from the patch ID file option.
    AddLine(sw, s8, 1, E | A);
    m_chkPatchIdFile = AddCheck(sw, s8, ID_CHK_GENERATE_PATCH_ID_FILE, _("Generate patch ID file"),
                                "ID_CHK_GENERATE_PATCH_ID_FILE");

    // Heading "Exhaustive sampling".
    auto* s9 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s9, 0, E | A, BORDER);
    // Heading row: line, caption, line.
    AddLine(sw, s9, 1, A | CV);
    AddStatic(sw, s9, _("Exhaustive sampling"), 0, A | CV);
    AddLine(sw, s9, 1, A | CV);

    // User provided tiles.
    auto* s10 = new wxBoxSizer(wxHORIZONTAL);
    // Added without expand, unlike most section rows, so this row keeps its natural width.
    s6->Add(s10, 0, L | R | T, BORDER);
    m_radSamplingUserTiles =
        Finish(MakeRadio(sw, ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES, _("User provided tiles"), true, false),
               wxT("ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES"), batch_tip);
    s10->Add(m_radSamplingUserTiles, 0, R | T | B, BORDER);
    auto* s11 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s11, 0, E | L | R, BORDER);
    s11->Add(5, 5, 0, A | CV, BORDER);
    auto* s12 = MakeLevelGroup(sw);
    s11->Add(s12, 1, CV, BORDER);
    m_chkCellXUPT = AddCheck(sw, s12, ID_CHK_CELL_METRICS_XUPT, _("Cell metrics"), "ID_CHK_CELL_METRICS_XUPT", true);
    m_chkPatchXUPT = AddCheck(sw, s12, ID_CHK_PATCH_METRICS_XUPT, _("Patch metrics"), "ID_CHK_PATCH_METRICS_XUPT");
    m_chkClassXUPT = AddCheck(sw, s12, ID_CHEK_CLASS_METRICS_XUPT, _("Class metrics"), "ID_CHEK_CLASS_METRICS_XUPT");
    m_chkLandXUPT =
        AddCheck(sw, s12, ID_CHK_LANDSCAPE_METRICS_XUPT, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_XUPT");
    AddLine(sw, s12, 0, E | A);
    // Three columns: caption, path field, ellipsis button; rows are added as needed. Only column 1
    // grows, so extra width goes to the path field.
    auto* s13 = new wxFlexGridSizer(0, 3, 0, 0);
    s13->AddGrowableCol(1, 0);
    s12->Add(s13, 1, E, BORDER);
    AddStatic(sw, s13, _("Tile grid: "), 0, A | C);
    auto* s14 = new wxBoxSizer(wxHORIZONTAL);
    s13->Add(s14, 0, E | CV, BORDER);
    // Read-only, so the tile grid path changes only through the ellipsis button next to it.
    m_txtTileGridXUPT = Finish(new wxTextCtrl(sw, ID_LBL_XUPT_GRID_PATH, wxEmptyString, wxDefaultPosition,
                                              wxDefaultSize, wxTE_READONLY | wxTE_RICH),
                               wxT("ID_LBL_XUPT_GRID_PATH"));
    s14->Add(m_txtTileGridXUPT, 1, A | CV, BORDER);
    s13->Add(MakeEllipsis(sw, ID_BTN_CHANGE_GRID_XUPT, "ID_BTN_CHANGE_GRID_XUPT"), 0, A | C, BORDER);
    auto* s15 = new wxBoxSizer(wxHORIZONTAL);
    s12->Add(s15, 0, R, BORDER);

    // Uniform tiles.
    auto* s16 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s16, 0, E | L | R | T, BORDER);
    m_radSamplingUniform = Finish(MakeRadio(sw, ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM, _("Uniform tiles"), true, false),
                                  wxT("ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM"), batch_tip);
    s16->Add(m_radSamplingUniform, 0, R | T | B | CV, BORDER);
    auto* s17 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s17, 0, E | A, BORDER);
    s17->Add(5, 5, 0, A | CV, BORDER);
    auto* s18 = MakeLevelGroup(sw);
    s17->Add(s18, 1, B | CV, BORDER);
    m_chkCellXUNI = AddCheck(sw, s18, ID_CHK_CELL_METRICS_XUNI, _("Cell metrics"), "ID_CHK_CELL_METRICS_XUNI", true);
    m_chkPatchXUNI = AddCheck(sw, s18, ID_CHK_PATCH_METRICS_XUNI, _("Patch metrics"), "ID_CHK_PATCH_METRICS_XUNI");
    m_chkClassXUNI = AddCheck(sw, s18, ID_CHEK_CLASS_METRICS_XUNI, _("Class metrics"), "ID_CHEK_CLASS_METRICS_XUNI");
    m_chkLandXUNI =
        AddCheck(sw, s18, ID_CHK_LANDSCAPE_METRICS_XUNI, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_XUNI");
    AddLine(sw, s18, 0, E | A);
    // Two columns: a label and its ellipsis button. Column 1 grows, and the button's right
    // alignment pushes it to the section's right edge.
    auto* s19 = new wxFlexGridSizer(0, 2, 0, 0);
    s19->AddGrowableCol(1, 0);
    s18->Add(s19, 1, E, BORDER);
    m_lblTileSideXUNI =
        MakeLabel(sw, ID_LBL_XUNI_SIDE_LENGTH, _("Use a side length of ? meters."), "ID_LBL_XUNI_SIDE_LENGTH");
    s19->Add(m_lblTileSideXUNI, 0, A | CV, BORDER);
    s19->Add(MakeEllipsis(sw, ID_BTN_XUNI_SIDE_LENGTH, "ID_BTN_XUNI_SIDE_LENGTH"), 0, A | CV | RT, BORDER);
    m_lblMaxBorderXUNI = MakeLabel(sw, ID_LBL_XUNI_MAX_BORDER,
                                   _("Accept tiles with a maximum ?% of border / nodata."), "ID_LBL_XUNI_MAX_BORDER");
    s19->Add(m_lblMaxBorderXUNI, 0, A | CV, BORDER);
    s19->Add(MakeEllipsis(sw, ID_BTN_XUNI_MAX_BORDER, "ID_BTN_XUNI_MAX_BORDER"), 1, A | CV | RT, BORDER);
    // The output tile name caption and its field below are both created hidden and end up in the
    // dormant holder.
    AddStatic(sw, s19, _("Output tile grid name:"), 0, A | CV, true);
    m_txtOutputTileNameXUNI = Finish(new wxTextCtrl(sw, ID_TXT_XUNI_OUTPUT_TILE_NAME, wxEmptyString),
                                     wxT("ID_TXT_XUNI_OUTPUT_TILE_NAME"), wxString(), true);
    s19->Add(m_txtOutputTileNameXUNI, 1, E | A | CV, BORDER);

    // Moving window.
    auto* s20 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s20, 0, E | L | R | T, BORDER);
    m_radSamplingMovingWindow =
        Finish(MakeRadio(sw, ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW, _("Moving window"), true, false),
               wxT("ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW"), batch_tip);
    s20->Add(m_radSamplingMovingWindow, 0, R | T | CV, BORDER);
    auto* s21 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s21, 0, E | A, BORDER);
    s21->Add(5, 5, 0, A | CV, BORDER);
    auto* s22 = MakeLevelGroup(sw);
    s21->Add(s22, 1, CV, BORDER);
    // The moving-window section has no patch-metrics box, and its cell box is not created at all,
    // unlike the other sections.
    m_chkClassXMWA = AddCheck(sw, s22, ID_CHEK_CLASS_METRICS_XMWA, _("Class metrics"), "ID_CHEK_CLASS_METRICS_XMWA");
    m_chkLandXMWA =
        AddCheck(sw, s22, ID_CHK_LANDSCAPE_METRICS_XMWA, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_XMWA");
    AddLine(sw, s22, 0, E | A);
    auto* s23 = new wxFlexGridSizer(0, 2, 0, 0);
    // Here column 0 grows, so the kernel radios take the extra width and the buttons stay at the
    // right.
    s23->AddGrowableCol(0, 0);
    s22->Add(s23, 1, E | A, BORDER);
    // Round starts the kernel-shape group and is on; square and hexagon join it off. The 200-pixel
    // width fixes a common width for the shape captions.
    m_radKsRoundXMWA = Finish(MakeRadio(sw, ID_RAD_KS_ROUND_XMWA, _("Round with a radius of ? m."), true, true,
                                        wxSize(200, -1)),
                              wxT("ID_RAD_KS_ROUND_XMWA"));
    s23->Add(m_radKsRoundXMWA, 0, E | A | CV, BORDER);
    m_btnKsRoundXMWA = MakeEllipsis(sw, ID_BTN_KS_ROUND_XMWA, "ID_BTN_KS_ROUND_XMWA");
    s23->Add(m_btnKsRoundXMWA, 0, A | CV | RT, BORDER);
    m_radKsSquareXMWA = Finish(MakeRadio(sw, ID_RAD_KS_SQUARE_XMWA, _("Square with a side length of ? m."), false,
                                         false),
                               wxT("ID_RAD_KS_SQUARE_XMWA"));
    s23->Add(m_radKsSquareXMWA, 0, E | A | CV, BORDER);
    m_btnKsSquareXMWA = MakeEllipsis(sw, ID_BTN_KS_SQUARE_XMWA, "ID_BTN_KS_SQUARE_XMWA");
    s23->Add(m_btnKsSquareXMWA, 0, A | CV | RT, BORDER);
    // The hexagon choice and its button below are created hidden and disabled but remain members
    // of the shape group.
    m_radKsHexagonXMWA = Finish(MakeRadio(sw, ID_RAD_KS_HEXAGON_XMWA, _("Hexagon with  a radius of ? m."), false,
                                          false),
                                wxT("ID_RAD_KS_HEXAGON_XMWA"), wxString(), true, true);
    s23->Add(m_radKsHexagonXMWA, 0, E | A | CV, BORDER);
    m_btnKsHexagonXMWA = MakeEllipsis(sw, ID_BTN_HEXAGON_RADIUS_CHANGE, "ID_BTN_HEXAGON_RADIUS_CHANGE", true);
    s23->Add(m_btnKsHexagonXMWA, 0, A | C, BORDER);
    m_lblMaxBorderXMWA = MakeLabel(sw, ID_LBL_XMWA_MAX_BORDER,
                                   _("Accept windows with a maximum ?% of border / nodata."), "ID_LBL_XMWA_MAX_BORDER");
    s23->Add(m_lblMaxBorderXMWA, 0, A | CV, BORDER);
    s23->Add(MakeEllipsis(sw, ID_BTN_XMWA_MAX_BORDER, "ID_BTN_XMWA_MAX_BORDER"), 1, A | CV | RT, BORDER);

    // Heading "Partial sampling".
    auto* s24 = new wxBoxSizer(wxHORIZONTAL);
    s6->Add(s24, 0, E | A, BORDER);
    AddLine(sw, s24, 1, A | CV);
    AddStatic(sw, s24, _("Partial sampling"), 0, A | CV);
    AddLine(sw, s24, 1, A | CV);

    // Holds the partial sampling sections, one under another, below their heading.
    auto* s25 = new wxBoxSizer(wxVERTICAL);
    s6->Add(s25, 0, E | A, BORDER);

    // User provided points.
    auto* s26 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s26, 0, E | L | R | T, BORDER);
    m_radSamplingUserPoints =
        Finish(MakeRadio(sw, ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS, _("User provided points"), true, false),
               wxT("ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS"), batch_tip);
    s26->Add(m_radSamplingUserPoints, 0, R | T | B | CV, BORDER);
    auto* s27 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s27, 0, E | A, BORDER);
    s27->Add(5, 5, 0, A | CV, BORDER);
    auto* s28 = MakeLevelGroup(sw);
    s27->Add(s28, 1, CV, BORDER);
    m_chkCellPUPP = AddCheck(sw, s28, ID_CHK_CELL_METRICS_PUPP, _("Cell metrics"), "ID_CHK_CELL_METRICS_PUPP", true);
    m_chkPatchPUPP = AddCheck(sw, s28, ID_CHK_PATCH_METRICS_PUPP, _("Patch metrics"), "ID_CHK_PATCH_METRICS_PUPP");
    m_chkClassPUPP = AddCheck(sw, s28, ID_CHEK_CLASS_METRICS_PUPP, _("Class metrics"), "ID_CHEK_CLASS_METRICS_PUPP");
    m_chkLandPUPP =
        AddCheck(sw, s28, ID_CHK_LANDSCAPE_METRICS_PUPP, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_PUPP");
    AddLine(sw, s28, 0, E | A);
    auto* s29 = new wxFlexGridSizer(0, 2, 0, 0);
    s29->AddGrowableCol(0, 0);
    s28->Add(s29, 1, E | A, BORDER);
    // Round starts the shape group and is on, as in the moving-window section.
    m_radKsRoundPUPP = Finish(MakeRadio(sw, ID_RAD_KS_ROUND_PUPP, _("Round with a radius of ? m."), true, true,
                                        wxSize(200, -1)),
                              wxT("ID_RAD_KS_ROUND_PUPP"));
    s29->Add(m_radKsRoundPUPP, 0, E | A | CV, BORDER);
    m_btnKsRoundPUPP = MakeEllipsis(sw, ID_BTN_KS_ROUND_PUPP, "ID_BTN_KS_ROUND_PUPP");
    s29->Add(m_btnKsRoundPUPP, 0, A | CV | RT, BORDER);
    m_radKsSquarePUPP = Finish(MakeRadio(sw, ID_RAD_KS_SQUARE_PUPP, _("Square with a side length of ? m."), false,
                                         false),
                               wxT("ID_RAD_KS_SQUARE_PUPP"));
    s29->Add(m_radKsSquarePUPP, 0, E | A | CV, BORDER);
    m_btnKsSquarePUPP = MakeEllipsis(sw, ID_BTN_KS_SQUARE_PUPP, "ID_BTN_KS_SQUARE_PUPP");
    s29->Add(m_btnKsSquarePUPP, 0, A | CV | RT, BORDER);
    m_radKsHexagonPUPP = Finish(MakeRadio(sw, ID_RAD_KS_HEXAGON_PUPP, _("Hexagon with  a radius of ? m."), false,
                                          false),
                                wxT("ID_RAD_KS_HEXAGON_PUPP"), wxString(), true, true);
    s29->Add(m_radKsHexagonPUPP, 0, E | A | CV, BORDER);
    m_btnKsHexagonPUPP =
        MakeEllipsis(sw, ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP, "ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP", true);
    s29->Add(m_btnKsHexagonPUPP, 0, A | C, BORDER);
    m_lblMaxBorderPUPP = MakeLabel(sw, ID_LBL_MAX_BORDER_PUPP,
                                   _("Accept tiles with a maximum ?% of border / nodata."), "ID_LBL_MAX_BORDER_PUPP");
    s29->Add(m_lblMaxBorderPUPP, 0, A | CV, BORDER);
    s29->Add(MakeEllipsis(sw, ID_BTN_MAX_BORDER_PUPP, "ID_BTN_MAX_BORDER_PUPP"), 1, A | CV | RT, BORDER);
    // Second separator in the same level group, dividing the kernel rows from the point-source
    // rows.
    AddLine(sw, s28, 0, E | A);
    // Grid-bag rows 0 and 1 hold the points grid and the points table; columns hold radio, path
    // field and ellipsis button.
    auto* s30 = new wxGridBagSizer(0, 0);
    s28->Add(s30, 0, E | A, BORDER);
    // Points grid starts a new group and points table joins it, both off, so no point source is
    // selected at first.
    m_radUseGridPUPP =
        Finish(MakeRadio(sw, ID_RAD_USE_GRID_PUPP, _("Points grid"), true, false), wxT("ID_RAD_USE_GRID_PUPP"));
    s30->Add(m_radUseGridPUPP, wxGBPosition(0, 0), wxGBSpan(1, 1), A | CV, BORDER);
    auto* s31 = new wxBoxSizer(wxHORIZONTAL);
    s30->Add(s31, wxGBPosition(0, 1), wxGBSpan(1, 1), E | CV, BORDER);
    m_txtGridPathPUPP = Finish(new wxTextCtrl(sw, ID_LBL_PUPP_GRID_PATH, wxEmptyString, wxDefaultPosition,
                                              wxDefaultSize, wxTE_READONLY),
                               wxT("ID_LBL_PUPP_GRID_PATH"));
    s31->Add(m_txtGridPathPUPP, 1, A | CV, BORDER);
    s30->Add(MakeEllipsis(sw, ID_BTN_CHANGE_GRID_PUPP, "ID_BTN_CHANGE_GRID_PUPP"), wxGBPosition(0, 2),
             wxGBSpan(1, 1), A | C, BORDER);
    m_radUseTablePUPP = Finish(MakeRadio(sw, ID_RAD_USE_POINTS_TABLE_PUPP, _("Points table"), false, false),
                               wxT("ID_RAD_USE_POINTS_TABLE_PUPP"));
    s30->Add(m_radUseTablePUPP, wxGBPosition(1, 0), wxGBSpan(1, 1), A | CV, BORDER);
    auto* s32 = new wxBoxSizer(wxHORIZONTAL);
    s30->Add(s32, wxGBPosition(1, 1), wxGBSpan(1, 1), E | B | CV, BORDER);
    // Read-only, so the table path changes only through its ellipsis button.
    m_txtTablePathPUPP = Finish(new wxTextCtrl(sw, ID_LBL_PUPP_TABLE_PATH, wxEmptyString, wxDefaultPosition,
                                               wxDefaultSize, wxTE_READONLY),
                                wxT("ID_LBL_PUPP_TABLE_PATH"));
    s32->Add(m_txtTablePathPUPP, 1, A | CV, BORDER);
    s30->Add(MakeEllipsis(sw, ID_BTN_CHANGE_TABLE_PUPP, "ID_BTN_CHANGE_TABLE_PUPP"), wxGBPosition(1, 2),
             wxGBSpan(1, 1), A | C, BORDER);
    // A grid-bag sizer knows its column count only once it has measured its
    // items; the growable column is declared after that.
    s30->CalcMin();
    s30->AddGrowableCol(1, 0);

    // Random points without overlap.
    auto* s33 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s33, 0, E | L | R | T, BORDER);
    m_radSamplingRNOV = Finish(MakeRadio(sw, ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP,
                                         _("Random points without overlap"), true, false),
                               wxT("ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP"), batch_tip);
    s33->Add(m_radSamplingRNOV, 0, R | T | B | CV, BORDER);
    auto* s34 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s34, 0, E | A, BORDER);
    s34->Add(5, 5, 0, A | CV, BORDER);
    auto* s35 = MakeLevelGroup(sw);
    s34->Add(s35, 1, CV, BORDER);
    m_chkCellRNOV = AddCheck(sw, s35, ID_CHK_CELL_METRICS_RNOV, _("Cell metrics"), "ID_CHK_CELL_METRICS_RNOV", true);
    m_chkPatchRNOV = AddCheck(sw, s35, ID_CHK_PATCH_METRICS_RNOV, _("Patch metrics"), "ID_CHK_PATCH_METRICS_RNOV");
    m_chkClassRNOV = AddCheck(sw, s35, ID_CHEK_CLASS_METRICS_RNOV, _("Class metrics"), "ID_CHEK_CLASS_METRICS_RNOV");
    m_chkLandRNOV =
        AddCheck(sw, s35, ID_CHK_LANDSCAPE_METRICS_RNOV, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_RNOV");
    AddLine(sw, s35, 0, E | A);
    // Four rows of radio or label in column 0 with an ellipsis button in column 1: round, square,
    // sample count, maximum border.
    auto* s36 = new wxGridBagSizer(0, 0);
    s36->AddGrowableCol(0, 0);
    s35->Add(s36, 1, E | A, BORDER);
    // Round starts this section's shape group and is on; square joins it off. There is no hexagon
    // choice in the random-point sections.
    m_radKsRoundRNOV = Finish(MakeRadio(sw, ID_RAD_KS_ROUND_RNOV, _("Round with a radius of ? m."), true, true,
                                        wxSize(200, -1)),
                              wxT("ID_RAD_KS_ROUND_RNOV"));
    s36->Add(m_radKsRoundRNOV, wxGBPosition(0, 0), wxGBSpan(1, 1), E | A | CV, BORDER);
    m_btnKsRoundRNOV = MakeEllipsis(sw, ID_BTN_KS_ROUND_RNOV, "ID_BTN_KS_ROUND_RNOV");
    s36->Add(m_btnKsRoundRNOV, wxGBPosition(0, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    m_radKsSquareRNOV = Finish(MakeRadio(sw, ID_RAD_KS_SQUARE_RNOV, _("Square with a side length of ? m."), false,
                                         false),
                               wxT("ID_RAD_KS_SQUARE_RNOV"));
    s36->Add(m_radKsSquareRNOV, wxGBPosition(1, 0), wxGBSpan(1, 1), E | A | CV, BORDER);
    m_btnKsSquareRNOV = MakeEllipsis(sw, ID_BTN_KS_SQUARE_RNOV, "ID_BTN_KS_SQUARE_RNOV");
    s36->Add(m_btnKsSquareRNOV, wxGBPosition(1, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    // Sample count row; the "?" is a placeholder in the caption.
    m_lblSampleCountRNOV =
        MakeLabel(sw, ID_LBL_SAMPLE_COUNT_RNOV, _("Generate ? samples"), "ID_LBL_SAMPLE_COUNT_RNOV");
    s36->Add(m_lblSampleCountRNOV, wxGBPosition(2, 0), wxGBSpan(1, 1), A | CV, BORDER);
    m_btnSampleCountRNOV = MakeEllipsis(sw, ID_BTN_SAMPLE_COUNT_RNOV, "ID_BTN_SAMPLE_COUNT_RNOV");
    s36->Add(m_btnSampleCountRNOV, wxGBPosition(2, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    m_lblMaxBorderRNOV = MakeLabel(sw, ID_LBL_RNOV_MAX_BORDER,
                                   _("Accept windows with a maximum ?% of border / nodata."), "ID_LBL_RNOV_MAX_BORDER");
    s36->Add(m_lblMaxBorderRNOV, wxGBPosition(3, 0), wxGBSpan(1, 1), A | CV, BORDER);
    s36->Add(MakeEllipsis(sw, ID_BTN_RNOV_MAX_BORDER, "ID_BTN_RNOV_MAX_BORDER"), wxGBPosition(3, 1), wxGBSpan(1, 1),
             A | CV | RT, BORDER);

    // Random points with overlap.
    auto* s37 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s37, 0, E | L | R | T, BORDER);
    m_radSamplingRWOV = Finish(MakeRadio(sw, ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP,
                                         _("Random points with overlap"), true, false),
                               wxT("ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP"), batch_tip);
    s37->Add(m_radSamplingRWOV, 0, R | T | B | CV, BORDER);
    auto* s38 = new wxBoxSizer(wxHORIZONTAL);
    s25->Add(s38, 0, E | A, BORDER);
    s38->Add(5, 5, 0, A | CV, BORDER);
    auto* s39 = MakeLevelGroup(sw);
    s38->Add(s39, 1, CV, BORDER);
    m_chkCellRWOV = AddCheck(sw, s39, ID_CHK_CELL_METRICS_RWOV, _("Cell metrics"), "ID_CHK_CELL_METRICS_RWOV", true);
    m_chkPatchRWOV = AddCheck(sw, s39, ID_CHK_PATCH_METRICS_RWOV, _("Patch metrics"), "ID_CHK_PATCH_METRICS_RWOV");
    m_chkClassRWOV = AddCheck(sw, s39, ID_CHEK_CLASS_METRICS_RWOV, _("Class metrics"), "ID_CHEK_CLASS_METRICS_RWOV");
    m_chkLandRWOV =
        AddCheck(sw, s39, ID_CHK_LANDSCAPE_METRICS_RWOV, _("Landscape metrics"), "ID_CHK_LANDSCAPE_METRICS_RWOV");
    AddLine(sw, s39, 0, E | A);
    auto* s40 = new wxGridBagSizer(0, 0);
    s40->AddGrowableCol(0, 0);
    s39->Add(s40, 1, E | A, BORDER);
    // Same four-row layout and defaults as the section without overlap, with ids of its own.
    m_radKsRoundRWOV = Finish(MakeRadio(sw, ID_RAD_KS_ROUND_RWOV, _("Round with a radius of ? m."), true, true,
                                        wxSize(200, -1)),
                              wxT("ID_RAD_KS_ROUND_RWOV"));
    s40->Add(m_radKsRoundRWOV, wxGBPosition(0, 0), wxGBSpan(1, 1), E | A | CV, BORDER);
    m_btnKsRoundRWOV = MakeEllipsis(sw, ID_BTN_KS_ROUND_RWOV, "ID_BTN_KS_ROUND_RWOV");
    s40->Add(m_btnKsRoundRWOV, wxGBPosition(0, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    m_radKsSquareRWOV = Finish(MakeRadio(sw, ID_RAD_KS_SQUARE_RWOV, _("Square with a side length of ? m."), false,
                                         false),
                               wxT("ID_RAD_KS_SQUARE_RWOV"));
    s40->Add(m_radKsSquareRWOV, wxGBPosition(1, 0), wxGBSpan(1, 1), E | A | CV, BORDER);
    m_btnKsSquareRWOV = MakeEllipsis(sw, ID_BTN_KS_SQUARE_RWOV, "ID_BTN_KS_SQUARE_RWOV");
    s40->Add(m_btnKsSquareRWOV, wxGBPosition(1, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    m_lblSampleCountRWOV =
        MakeLabel(sw, ID_LBL_SAMPLE_COUNT_RWOV, _("Generate ? samples"), "ID_LBL_SAMPLE_COUNT_RWOV");
    s40->Add(m_lblSampleCountRWOV, wxGBPosition(2, 0), wxGBSpan(1, 1), A | CV, BORDER);
    m_btnSampleCountRWOV = MakeEllipsis(sw, ID_BTN_SAMPLE_COUNT_RWOV, "ID_BTN_SAMPLE_COUNT_RWOV");
    s40->Add(m_btnSampleCountRWOV, wxGBPosition(2, 1), wxGBSpan(1, 1), A | CV | RT, BORDER);
    m_lblMaxBorderRWOV = MakeLabel(sw, ID_LBL_RWOV_MAX_BORDER,
                                   _("Accept windows with a maximum ?% of border / nodata."), "ID_LBL_RWOV_MAX_BORDER");
    s40->Add(m_lblMaxBorderRWOV, wxGBPosition(3, 0), wxGBSpan(1, 1), A | CV, BORDER);
    s40->Add(MakeEllipsis(sw, ID_BTN_RWOV_MAX_BORDER, "ID_BTN_RWOV_MAX_BORDER"), wxGBPosition(3, 1), wxGBSpan(1, 1),
             A | CV | RT, BORDER);

    // The page can shrink to 100 x 100 pixels; content beyond that is reached by scrolling at the
    // rate set above.
    sw->SetMinSize(wxSize(100, 100));
    // The toolkit sizes the page once before the sizers lay it out; at the
    // default 20 x 20 pixels its scroll bars have no room and it complains.
    sw->SetSize(sw->GetMinSize());
    // Long value lines wrap to the pane instead of widening the page.
    vlm::CLabelWrapper::Attach(sw);

    // The controls the layout keeps hidden move to a holder of their own:
    // scrolling the page moves every child of the scrolled window, and the
    // toolkit complains on each hidden one at every step. Nothing shows them
    // again; their sizer slots stay and are skipped while they are hidden.
    wxPanel* dormant = new wxPanel(sw, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE,
                                   wxT("ID_PNL_DORMANT_CONTROLS"));
    // The holder is not added to any sizer, so without this minimum it could be laid out to a zero
    // size.
    dormant->SetMinSize(wxSize(1, 1));
    // The hidden controls are collected first, then reparented, because reparenting while walking
    // GetChildren would change the list being walked.
    std::vector<wxWindow*> hidden;
    // At this point the only hidden children are those created hidden above. The holder itself was
    // created shown; the explicit test keeps it out regardless.
    for (wxWindow* child : sw->GetChildren())
        if (!child->IsShown() && child != dormant)
            hidden.push_back(child);
    for (wxWindow* child : hidden)
        child->Reparent(dormant);
}

// ---- default handlers: skip the event ----
void Self::OnNeighborhoodRule(wxCommandEvent& event) { event.Skip(); }
// The same skip-only body applies to every handler below.
void Self::OnSaveAutomatic(wxCommandEvent& event) { event.Skip(); }
// Fired when the output path changes, whether typed or browsed.
void Self::OnOutputPathChanged(wxFileDirPickerEvent& event) { event.Skip(); }
void Self::OnSamplingNone(wxCommandEvent& event) { event.Skip(); }
// One handler serves every level check box of every section, so an override must tell the boxes
// apart by the event's id.
void Self::OnLevelSwitchChecked(wxCommandEvent& event) { event.Skip(); }
void Self::OnSamplingUserTiles(wxCommandEvent& event) { event.Skip(); }
void Self::OnChangeTileGridXUPT(wxCommandEvent& event) { event.Skip(); }
void Self::OnSamplingUniformTiles(wxCommandEvent& event) { event.Skip(); }
void Self::OnTileSideXUNI(wxCommandEvent& event) { event.Skip(); }
void Self::OnMaxBorderXUNI(wxCommandEvent& event) { event.Skip(); }
void Self::OnSamplingMovingWindow(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelRoundXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnCircleRadiusXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelSquareXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnSquareSideXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelHexagonXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnHexagonRadiusXMWA(wxCommandEvent& event) { event.Skip(); }
void Self::OnMaxBorderXMWA(wxCommandEvent& event) { event.Skip(); }
// Like the other sampling radios, this radio starts its own group; the handler sees only its own
// clicks.
void Self::OnSamplingUserPoints(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelRoundPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnCircleRadiusPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelSquarePUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnSquareSidePUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelHexagonPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnHexagonRadiusPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnMaxBorderPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnUsePointGridPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnChangePointGridPUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnUsePointTablePUPP(wxCommandEvent& event) { event.Skip(); }
void Self::OnChangePointTablePUPP(wxCommandEvent& event) { event.Skip(); }
// Handlers for the random-point sections follow; each section has its own ids and handlers, even
// where layouts match.
void Self::OnSamplingRandomNoOverlap(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelRoundRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnCircleRadiusRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelSquareRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnSquareSideRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnSampleCountRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnMaxBorderRNOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnSamplingRandomOverlap(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelRoundRWOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnCircleRadiusRWOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnKernelSquareRWOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnSquareSideRWOV(wxCommandEvent& event) { event.Skip(); }
void Self::OnSampleCountRWOV(wxCommandEvent& event) { event.Skip(); }
// Last of the skip-only defaults; any handler added to the table above also needs a body here.
void Self::OnMaxBorderRWOV(wxCommandEvent& event) { event.Skip(); }
