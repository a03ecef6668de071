// The "Analysis parameters" page of the options notebook.

#include "pnl_analysisparams.h"
#include "gui_log.h"
#include "labelwrapper.h"
#include "pnl_metricframe.h"

#include <cstddef>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>

#include "dlg_selectinputlayer.h"
#include "dlg_small.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numeric_entry.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_strings.h"

namespace vlm
{
namespace
{
// Analysis types of the strategy radios.
constexpr int TYPE_NSTD = 1;
// set_AnalysisType stores these values, and UpdateFromModel compares get_AnalysisType against each
// one. Each strategy radio is on only when the stored type equals its value, so for a type outside
// 1 to 7 all seven radios get false.
constexpr int TYPE_XMWA = 2;
constexpr int TYPE_XUPT = 3;
constexpr int TYPE_XUNI = 4;
constexpr int TYPE_PUPP = 5;
constexpr int TYPE_RWOV = 6;
constexpr int TYPE_RNOV = 7;

// Kernel shapes.
constexpr int SHAPE_SQUARE = 0;
// SetKernelShape writes these into the KERNEL_SHAPE_* numerics. UpdateFromModel compares the
// stored value only with round and square.
constexpr int SHAPE_ROUND = 1;
constexpr int SHAPE_HEXAGON = 2;

// Each format is used twice: by the matching row of the refresh table in UpdateFromModel and by
// the change handler, so a label reads the same whichever path wrote it. The tile side format has
// no constant and is written out in both places, so those two copies must be kept equal.
const wchar_t* const FMT_ROUND = L"Round with a radius of %.2f meters.";
const wchar_t* const FMT_SQUARE = L"Square with a side length of %.2f meters.";
const wchar_t* const FMT_HEXAGON = L"Hexagon with a radius of %.2f meters.";
const wchar_t* const FMT_TILES_BORDER = L"Accept tiles with a maximum %.2f%% of border / nodata.";
const wchar_t* const FMT_WINDOWS_BORDER = L"Accept windows with a maximum %.2f%% of border / nodata.";
const wchar_t* const FMT_SAMPLES = L"Generate %.0f samples.";

// Titles of the value dialog opened by ChangeNumericValue. One title serves the same quantity in
// every strategy.
const wchar_t* const TITLE_CIRCLE = L"Changing circle radius";
const wchar_t* const TITLE_SQUARE = L"Changing square side size";
const wchar_t* const TITLE_HEXAGON = L"Changing hexagon radius";
const wchar_t* const TITLE_BORDER = L"Changing acceptable background percent";
const wchar_t* const TITLE_SAMPLES = L"Changing sample count";

// Passed to EntryErrorText together with the range check's message when a typed value is refused.
const wchar_t* const ERR_CIRCLE = L"Wrong entry for circle radius: please try again";
const wchar_t* const ERR_SQUARE = L"Wrong entry for square side size: please try again";
const wchar_t* const ERR_HEXAGON = L"Wrong entry for hexagon radius: please try again";
const wchar_t* const ERR_BORDER = L"Wrong entry for border percentage: please try again";
const wchar_t* const ERR_SAMPLES = L"Wrong entry for sample count: please try again";

// A numeric shown in a label.
struct ValueRow
{
    // The model numeric whose held value the label shows.
    int id;
    // For kernel sizes this is the kernel radio itself, so the size is written into the radio's
    // own caption.
    wxControl* label;
    // Format handed to HeldValueLine together with the value.
    const wchar_t* format;
};

}  // namespace

CPNL_AnalysisParametersCategorical::CPNL_AnalysisParametersCategorical() = default;

CPNL_AnalysisParametersCategorical::~CPNL_AnalysisParametersCategorical() = default;

// ---- IUpdateableWND ----

void CPNL_AnalysisParametersCategorical::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Only stores the shared model; UpdateFromModel refreshes the controls. The handlers below use
    // m_Model without a null check, so a model must be attached before any of them runs.
    m_Model = model;
}

// Nothing is left to commit, because every handler writes its change to the model as soon as the
// control changes.
void CPNL_AnalysisParametersCategorical::CommitToModel()
{
    // Every handler has already written its change.
}

void CPNL_AnalysisParametersCategorical::UpdateFromModel(IUpdateableWND* /*root*/, int /*hint*/)
{
    // Does nothing without a model, or while m_rad4CellRule is still null, so it can be called
    // before the controls are made.
    if (!m_Model || !m_rad4CellRule)
        return;
    IModel_CAT& model = *m_Model;

    // The rule is stored as 4 or 8, and any other stored value leaves both radios off.
    const int rule = model.get_NumericInt(NEIGHBORHOOD_RULE);
    SetRadioButtonValue(m_rad4CellRule, rule == 4);
    SetRadioButtonValue(m_rad8CellRule, rule == 8);

    m_chkSaveAutomatic->SetValue(model.get_Option(AUTO_SAVE_RESULTS));
    m_pickOutputPath->SetPath(wxString(model.get_String(OUTPUT_FOLDER_PATH)));

    // Captures the model by reference and is used only within this call.
    auto show = [&model](wxCheckBox* box, int option) { box->SetValue(model.get_Option(option)); };

    // The switches of every strategy are loaded, not just those of the selected one, so switching
    // strategy later shows what was stored for it.
    SetRadioButtonValue(m_radSamplingNone, model.get_AnalysisType() == TYPE_NSTD);
    show(m_chkCellNSTD, DO_NSTD_CELL_LEVEL_STATS);
    show(m_chkPatchNSTD, DO_NSTD_PATCH_LEVEL_STATS);
    show(m_chkClassNSTD, DO_NSTD_CLASS_LEVEL_STATS);
    show(m_chkLandNSTD, DO_NSTD_LANDS_LEVEL_STATS);
    show(m_chkPatchIdFile, GENERATE_PATCH_ID_FILE);

    SetRadioButtonValue(m_radSamplingUniform, model.get_AnalysisType() == TYPE_XUNI);
    show(m_chkCellXUNI, DO_XUNI_CELL_LEVEL_STATS);
    show(m_chkPatchXUNI, DO_XUNI_PATCH_LEVEL_STATS);
    show(m_chkClassXUNI, DO_XUNI_CLASS_LEVEL_STATS);
    show(m_chkLandXUNI, DO_XUNI_LANDS_LEVEL_STATS);

    SetRadioButtonValue(m_radSamplingUserTiles, model.get_AnalysisType() == TYPE_XUPT);
    show(m_chkCellXUPT, DO_XUPT_CELL_LEVEL_STATS);
    show(m_chkPatchXUPT, DO_XUPT_PATCH_LEVEL_STATS);
    show(m_chkClassXUPT, DO_XUPT_CLASS_LEVEL_STATS);
    show(m_chkLandXUPT, DO_XUPT_LANDS_LEVEL_STATS);
    // Shows the tile grid description from XUPT_GRID_INFO, up to its first comma.
    ShowTileGridInfo();

    SetRadioButtonValue(m_radSamplingMovingWindow, model.get_AnalysisType() == TYPE_XMWA);
    // The moving-window strategy has only class and landscape switches.
    show(m_chkClassXMWA, DO_XMWA_CLASS_LEVEL_STATS);
    show(m_chkLandXMWA, DO_XMWA_LANDS_LEVEL_STATS);

    SetRadioButtonValue(m_radSamplingUserPoints, model.get_AnalysisType() == TYPE_PUPP);
    show(m_chkCellPUPP, DO_PUPP_CELL_LEVEL_STATS);
    show(m_chkPatchPUPP, DO_PUPP_PATCH_LEVEL_STATS);
    show(m_chkClassPUPP, DO_PUPP_CLASS_LEVEL_STATS);
    show(m_chkLandPUPP, DO_PUPP_LANDS_LEVEL_STATS);
    // Exactly one of the two point-source radios ends up on.
    const bool use_grid = model.get_Option(PUPP_USE_GRID);
    SetRadioButtonValue(m_radUseGridPUPP, use_grid);
    SetRadioButtonValue(m_radUseTablePUPP, !use_grid);
    ShowPointGridInfo();
    ShowPointTablePath();

    SetRadioButtonValue(m_radSamplingRNOV, model.get_AnalysisType() == TYPE_RNOV);
    show(m_chkCellRNOV, DO_RNOV_CELL_LEVEL_STATS);
    show(m_chkPatchRNOV, DO_RNOV_PATCH_LEVEL_STATS);
    show(m_chkClassRNOV, DO_RNOV_CLASS_LEVEL_STATS);
    show(m_chkLandRNOV, DO_RNOV_LANDS_LEVEL_STATS);

    SetRadioButtonValue(m_radSamplingRWOV, model.get_AnalysisType() == TYPE_RWOV);
    show(m_chkCellRWOV, DO_RWOV_CELL_LEVEL_STATS);
    show(m_chkPatchRWOV, DO_RWOV_PATCH_LEVEL_STATS);
    show(m_chkClassRWOV, DO_RWOV_CLASS_LEVEL_STATS);
    show(m_chkLandRWOV, DO_RWOV_LANDS_LEVEL_STATS);

    // Kernel shapes: a stored hexagon (or any other value) leaves both visible
    // radios of its group off.
    auto show_shape = [&model](int id, wxRadioButton* round, wxRadioButton* square) {
        const int shape = model.get_NumericInt(id);
        SetRadioButtonValue(round, shape == SHAPE_ROUND);
        SetRadioButtonValue(square, shape == SHAPE_SQUARE);
    };
    // Only round and square are set from the model. RNOV and RWOV have no hexagon radio, and the
    // XMWA and PUPP hexagon radios are left as they are.
    show_shape(KERNEL_SHAPE_XMWA, m_radKsRoundXMWA, m_radKsSquareXMWA);
    show_shape(KERNEL_SHAPE_PUPP, m_radKsRoundPUPP, m_radKsSquarePUPP);
    show_shape(KERNEL_SHAPE_RNOV, m_radKsRoundRNOV, m_radKsSquareRNOV);
    show_shape(KERNEL_SHAPE_RWOV, m_radKsRoundRWOV, m_radKsSquareRWOV);

    // Labels, in the order the panel refreshes them.
    const ValueRow rows[] = {
        {TILE_SIZE_XUNI, m_lblTileSideXUNI, L"Use a side length of %.2f meters."},
        {BORDER_PERCENT_XUNI, m_lblMaxBorderXUNI, FMT_TILES_BORDER},
        {KERNEL_CIRCLE_RADIUS_XMWA, m_radKsRoundXMWA, FMT_ROUND},
        {KERNEL_SQUARE_SIDE_XMWA, m_radKsSquareXMWA, FMT_SQUARE},
        {KERNEL_HEXAGON_RADIUS_XMWA, m_radKsHexagonXMWA, FMT_HEXAGON},
        {BORDER_PERCENT_XMWA, m_lblMaxBorderXMWA, FMT_WINDOWS_BORDER},
        {KERNEL_CIRCLE_RADIUS_PUPP, m_radKsRoundPUPP, FMT_ROUND},
        {KERNEL_SQUARE_SIDE_PUPP, m_radKsSquarePUPP, FMT_SQUARE},
        {KERNEL_HEXAGON_RADIUS_PUPP, m_radKsHexagonPUPP, FMT_HEXAGON},
        {BORDER_PERCENT_PUPP, m_lblMaxBorderPUPP, FMT_TILES_BORDER},
        {KERNEL_CIRCLE_RADIUS_RNOV, m_radKsRoundRNOV, FMT_ROUND},
        {KERNEL_SQUARE_SIDE_RNOV, m_radKsSquareRNOV, FMT_SQUARE},
        {SAMPLE_COUNT_RNOV, m_lblSampleCountRNOV, FMT_SAMPLES},
        {BORDER_PERCENT_RNOV, m_lblMaxBorderRNOV, FMT_WINDOWS_BORDER},
        {KERNEL_CIRCLE_RADIUS_RWOV, m_radKsRoundRWOV, FMT_ROUND},
        {KERNEL_SQUARE_SIDE_RWOV, m_radKsSquareRWOV, FMT_SQUARE},
        {SAMPLE_COUNT_RWOV, m_lblSampleCountRWOV, FMT_SAMPLES},
        {BORDER_PERCENT_RWOV, m_lblMaxBorderRWOV, FMT_WINDOWS_BORDER},
    };
    // For each id, NumericEntryIsWhole decides whether the value is shown as a whole number.
    // ChangeNumericValue uses the same test for the dialog text.
    for (const ValueRow& row : rows)
        row.label->SetLabel(HeldValueLine(wxString(row.format), model.get_Numeric(row.id), NumericEntryIsWhole(row.id)));

    // Labels may now be longer, so they are rewrapped before Update repaints the panel.
    RelayoutLabels();
    Update();
}

// ---- handlers ----

void CPNL_AnalysisParametersCategorical::OnNeighborhoodRule(wxCommandEvent& /*event*/)
{
    // Only the 4-cell radio is read; when it is off, 8 is stored.
    m_Model->set_NumericInt(NEIGHBORHOOD_RULE, m_rad4CellRule->GetValue() ? 4 : 8);
}

void CPNL_AnalysisParametersCategorical::OnSaveAutomatic(wxCommandEvent& /*event*/)
{
    // Stored as soon as the box is toggled, like every other setting on this page.
    m_Model->set_Option(AUTO_SAVE_RESULTS, m_chkSaveAutomatic->GetValue());
}

void CPNL_AnalysisParametersCategorical::OnOutputPathChanged(wxFileDirPickerEvent& /*event*/)
{
    m_Model->set_String(OUTPUT_FOLDER_PATH, m_pickOutputPath->GetPath().ToStdWstring());
}

void CPNL_AnalysisParametersCategorical::OnLevelSwitchChecked(wxCommandEvent& /*event*/)
{
    // One handler serves all 27 switches. Whichever box was clicked, every box's current state is
    // written, so afterwards the model matches all of them.
    const std::pair<int, wxCheckBox*> boxes[] = {
        {DO_NSTD_CELL_LEVEL_STATS, m_chkCellNSTD},   {DO_NSTD_PATCH_LEVEL_STATS, m_chkPatchNSTD},
        {DO_NSTD_CLASS_LEVEL_STATS, m_chkClassNSTD}, {DO_NSTD_LANDS_LEVEL_STATS, m_chkLandNSTD},
        {GENERATE_PATCH_ID_FILE, m_chkPatchIdFile},  {DO_XUPT_CELL_LEVEL_STATS, m_chkCellXUPT},
        {DO_XUPT_PATCH_LEVEL_STATS, m_chkPatchXUPT}, {DO_XUPT_CLASS_LEVEL_STATS, m_chkClassXUPT},
        {DO_XUPT_LANDS_LEVEL_STATS, m_chkLandXUPT},  {DO_XUNI_CELL_LEVEL_STATS, m_chkCellXUNI},
        {DO_XUNI_PATCH_LEVEL_STATS, m_chkPatchXUNI}, {DO_XUNI_CLASS_LEVEL_STATS, m_chkClassXUNI},
        {DO_XUNI_LANDS_LEVEL_STATS, m_chkLandXUNI},  {DO_XMWA_CLASS_LEVEL_STATS, m_chkClassXMWA},
        {DO_XMWA_LANDS_LEVEL_STATS, m_chkLandXMWA},  {DO_PUPP_CELL_LEVEL_STATS, m_chkCellPUPP},
        {DO_PUPP_PATCH_LEVEL_STATS, m_chkPatchPUPP}, {DO_PUPP_CLASS_LEVEL_STATS, m_chkClassPUPP},
        {DO_PUPP_LANDS_LEVEL_STATS, m_chkLandPUPP},  {DO_RNOV_CELL_LEVEL_STATS, m_chkCellRNOV},
        {DO_RNOV_PATCH_LEVEL_STATS, m_chkPatchRNOV}, {DO_RNOV_CLASS_LEVEL_STATS, m_chkClassRNOV},
        {DO_RNOV_LANDS_LEVEL_STATS, m_chkLandRNOV},  {DO_RWOV_CELL_LEVEL_STATS, m_chkCellRWOV},
        {DO_RWOV_PATCH_LEVEL_STATS, m_chkPatchRWOV}, {DO_RWOV_CLASS_LEVEL_STATS, m_chkClassRWOV},
        {DO_RWOV_LANDS_LEVEL_STATS, m_chkLandRWOV},
    };
    for (const auto& entry : boxes)
        m_Model->set_Option(entry.first, entry.second->GetValue());
}

// Strategy radios: each is a group of its own, so the panel clears the others.
void CPNL_AnalysisParametersCategorical::OnSamplingNone(wxCommandEvent& /*event*/)
{
    // Clearing comes first, because clearing afterwards would also switch off the radio just set.
    // The type is stored last, so the model and the radios agree.
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingNone, true);
    m_Model->set_AnalysisType(TYPE_NSTD);
}

void CPNL_AnalysisParametersCategorical::OnSamplingUserTiles(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingUserTiles, true);
    m_Model->set_AnalysisType(TYPE_XUPT);
}

void CPNL_AnalysisParametersCategorical::OnSamplingUniformTiles(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingUniform, true);
    m_Model->set_AnalysisType(TYPE_XUNI);
}

void CPNL_AnalysisParametersCategorical::OnSamplingMovingWindow(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingMovingWindow, true);
    m_Model->set_AnalysisType(TYPE_XMWA);
}

void CPNL_AnalysisParametersCategorical::OnSamplingUserPoints(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingUserPoints, true);
    m_Model->set_AnalysisType(TYPE_PUPP);
}

void CPNL_AnalysisParametersCategorical::OnSamplingRandomNoOverlap(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingRNOV, true);
    m_Model->set_AnalysisType(TYPE_RNOV);
}

void CPNL_AnalysisParametersCategorical::OnSamplingRandomOverlap(wxCommandEvent& /*event*/)
{
    ClearStrategyRadios();
    SetRadioButtonValue(m_radSamplingRWOV, true);
    m_Model->set_AnalysisType(TYPE_RWOV);
}

// Switches all seven strategy radios off; each strategy handler then switches its own radio on.
void CPNL_AnalysisParametersCategorical::ClearStrategyRadios()
{
    SetRadioButtonValue(m_radSamplingNone, false);
    SetRadioButtonValue(m_radSamplingUniform, false);
    SetRadioButtonValue(m_radSamplingUserTiles, false);
    SetRadioButtonValue(m_radSamplingMovingWindow, false);
    SetRadioButtonValue(m_radSamplingUserPoints, false);
    SetRadioButtonValue(m_radSamplingRNOV, false);
    SetRadioButtonValue(m_radSamplingRWOV, false);
}

// Value buttons.
void CPNL_AnalysisParametersCategorical::OnTileSideXUNI(wxCommandEvent& /*event*/)
{
    // The only value button with its title, format and error text written inline. The format must
    // match the TILE_SIZE_XUNI row of the refresh table.
    ChangeNumericValue(TILE_SIZE_XUNI, L"Changing tile side length", L"Use a side length of %.2f meters.",
                       m_lblTileSideXUNI, L"Wrong entry for tile side: please try again");
}

void CPNL_AnalysisParametersCategorical::OnMaxBorderXUNI(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(BORDER_PERCENT_XUNI, TITLE_BORDER, FMT_TILES_BORDER, m_lblMaxBorderXUNI, ERR_BORDER);
}

void CPNL_AnalysisParametersCategorical::OnCircleRadiusXMWA(wxCommandEvent& /*event*/)
{
    // The label here is the round-kernel radio, whose caption carries the radius.
    ChangeNumericValue(KERNEL_CIRCLE_RADIUS_XMWA, TITLE_CIRCLE, FMT_ROUND, m_radKsRoundXMWA, ERR_CIRCLE);
}

void CPNL_AnalysisParametersCategorical::OnSquareSideXMWA(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_SQUARE_SIDE_XMWA, TITLE_SQUARE, FMT_SQUARE, m_radKsSquareXMWA, ERR_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnHexagonRadiusXMWA(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_HEXAGON_RADIUS_XMWA, TITLE_HEXAGON, FMT_HEXAGON, m_radKsHexagonXMWA, ERR_HEXAGON);
}

void CPNL_AnalysisParametersCategorical::OnMaxBorderXMWA(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(BORDER_PERCENT_XMWA, TITLE_BORDER, FMT_WINDOWS_BORDER, m_lblMaxBorderXMWA, ERR_BORDER);
}

void CPNL_AnalysisParametersCategorical::OnCircleRadiusPUPP(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_CIRCLE_RADIUS_PUPP, TITLE_CIRCLE, FMT_ROUND, m_radKsRoundPUPP, ERR_CIRCLE);
}

void CPNL_AnalysisParametersCategorical::OnSquareSidePUPP(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_SQUARE_SIDE_PUPP, TITLE_SQUARE, FMT_SQUARE, m_radKsSquarePUPP, ERR_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnHexagonRadiusPUPP(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_HEXAGON_RADIUS_PUPP, TITLE_HEXAGON, FMT_HEXAGON, m_radKsHexagonPUPP, ERR_HEXAGON);
}

void CPNL_AnalysisParametersCategorical::OnMaxBorderPUPP(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(BORDER_PERCENT_PUPP, TITLE_BORDER, FMT_TILES_BORDER, m_lblMaxBorderPUPP, ERR_BORDER);
}

void CPNL_AnalysisParametersCategorical::OnCircleRadiusRNOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_CIRCLE_RADIUS_RNOV, TITLE_CIRCLE, FMT_ROUND, m_radKsRoundRNOV, ERR_CIRCLE);
}

void CPNL_AnalysisParametersCategorical::OnSquareSideRNOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_SQUARE_SIDE_RNOV, TITLE_SQUARE, FMT_SQUARE, m_radKsSquareRNOV, ERR_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnSampleCountRNOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(SAMPLE_COUNT_RNOV, TITLE_SAMPLES, FMT_SAMPLES, m_lblSampleCountRNOV, ERR_SAMPLES);
}

void CPNL_AnalysisParametersCategorical::OnMaxBorderRNOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(BORDER_PERCENT_RNOV, TITLE_BORDER, FMT_WINDOWS_BORDER, m_lblMaxBorderRNOV, ERR_BORDER);
}

void CPNL_AnalysisParametersCategorical::OnCircleRadiusRWOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_CIRCLE_RADIUS_RWOV, TITLE_CIRCLE, FMT_ROUND, m_radKsRoundRWOV, ERR_CIRCLE);
}

void CPNL_AnalysisParametersCategorical::OnSquareSideRWOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(KERNEL_SQUARE_SIDE_RWOV, TITLE_SQUARE, FMT_SQUARE, m_radKsSquareRWOV, ERR_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnSampleCountRWOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(SAMPLE_COUNT_RWOV, TITLE_SAMPLES, FMT_SAMPLES, m_lblSampleCountRWOV, ERR_SAMPLES);
}

void CPNL_AnalysisParametersCategorical::OnMaxBorderRWOV(wxCommandEvent& /*event*/)
{
    ChangeNumericValue(BORDER_PERCENT_RWOV, TITLE_BORDER, FMT_WINDOWS_BORDER, m_lblMaxBorderRWOV, ERR_BORDER);
}

// Kernel radios.
void CPNL_AnalysisParametersCategorical::OnKernelRoundXMWA(wxCommandEvent& /*event*/)
{
    // The XMWA and PUPP groups have a hexagon shape; RNOV and RWOV have round and square only.
    SetKernelShape(KERNEL_SHAPE_XMWA, m_radKsRoundXMWA, SHAPE_ROUND);
}

void CPNL_AnalysisParametersCategorical::OnKernelSquareXMWA(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_XMWA, m_radKsSquareXMWA, SHAPE_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnKernelHexagonXMWA(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_XMWA, m_radKsHexagonXMWA, SHAPE_HEXAGON);
}

void CPNL_AnalysisParametersCategorical::OnKernelRoundPUPP(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_PUPP, m_radKsRoundPUPP, SHAPE_ROUND);
}

void CPNL_AnalysisParametersCategorical::OnKernelSquarePUPP(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_PUPP, m_radKsSquarePUPP, SHAPE_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnKernelHexagonPUPP(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_PUPP, m_radKsHexagonPUPP, SHAPE_HEXAGON);
}

void CPNL_AnalysisParametersCategorical::OnKernelRoundRNOV(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_RNOV, m_radKsRoundRNOV, SHAPE_ROUND);
}

void CPNL_AnalysisParametersCategorical::OnKernelSquareRNOV(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_RNOV, m_radKsSquareRNOV, SHAPE_SQUARE);
}

void CPNL_AnalysisParametersCategorical::OnKernelRoundRWOV(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_RWOV, m_radKsRoundRWOV, SHAPE_ROUND);
}

void CPNL_AnalysisParametersCategorical::OnKernelSquareRWOV(wxCommandEvent& /*event*/)
{
    SetKernelShape(KERNEL_SHAPE_RWOV, m_radKsSquareRWOV, SHAPE_SQUARE);
}

void CPNL_AnalysisParametersCategorical::SetKernelShape(int id, wxRadioButton* radio, int shape)
{
    // Writes the shape, reads it back, and turns the clicked radio on only if the model kept it.
    // In debug builds the assertion flags a value the model did not keep.
    m_Model->set_NumericInt(id, shape);
    const int stored = m_Model->get_NumericInt(id);
    wxASSERT_MSG(stored == shape, "feedback_value");
    SetRadioButtonValue(radio, stored == shape);
}

// Point source of the user-provided points.
void CPNL_AnalysisParametersCategorical::OnUsePointGridPUPP(wxCommandEvent& /*event*/)
{
    SetPointSourceGrid();
}

void CPNL_AnalysisParametersCategorical::OnUsePointTablePUPP(wxCommandEvent& /*event*/)
{
    SetPointSourceTable();
}

void CPNL_AnalysisParametersCategorical::SetPointSourceGrid()
{
    // Writes PUPP_USE_GRID and reads it back, so the grid radio shows what the model holds. Only
    // that radio is set here.
    m_Model->set_Option(PUPP_USE_GRID, true);
    const bool grid = m_Model->get_Option(PUPP_USE_GRID);
    wxASSERT_MSG(grid, "feedback_value");
    SetRadioButtonValue(m_radUseGridPUPP, grid);
}

void CPNL_AnalysisParametersCategorical::SetPointSourceTable()
{
    // Mirror of SetPointSourceGrid: the table radio is on when the stored option is false.
    m_Model->set_Option(PUPP_USE_GRID, false);
    const bool grid = m_Model->get_Option(PUPP_USE_GRID);
    wxASSERT_MSG(!grid, "feedback_value");
    SetRadioButtonValue(m_radUseTablePUPP, !grid);
}

bool CPNL_AnalysisParametersCategorical::PickGridLine(std::wstring& line)
{
    // Modal, with no parent window and no preselected layer.
    CDLG_SelectInputLayer dialog(nullptr, std::shared_ptr<ILayer_INFO<int32_t>>());
    // Cancelling returns false and leaves line untouched, so callers keep the stored string.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    line.clear();
    // The session is asked only after OK, so a cancelled pick never reaches it.
    auto session = get_Session();
    // Without a session or batch liner, line stays empty and true is still returned, so the caller
    // stores an empty description.
    if (session && session->get_BatchLiner())
        line = session->get_BatchLiner()->BatchLineFromLayerInfo(dialog.m_LayerInfo);
    return true;
}

void CPNL_AnalysisParametersCategorical::OnChangeTileGridXUPT(wxCommandEvent& /*event*/)
{
    std::wstring line;
    if (!PickGridLine(line))
        return;
    // Stored first and then shown, so the text box reads the new model value.
    m_Model->set_String(XUPT_GRID_INFO, line);
    ShowTileGridInfo();
}

void CPNL_AnalysisParametersCategorical::OnChangePointGridPUPP(wxCommandEvent& /*event*/)
{
    std::wstring line;
    if (!PickGridLine(line))
        return;
    // PUPP_GRID_INFO is stored before SetPointSourceGrid switches the source, so the grid
    // description is in place when the grid becomes the source.
    m_Model->set_String(PUPP_GRID_INFO, line);
    ShowPointGridInfo();
    SetPointSourceGrid();
}

void CPNL_AnalysisParametersCategorical::OnChangePointTablePUPP(wxCommandEvent& /*event*/)
{
    wxString path;
    // wxFD_FILE_MUST_EXIST refuses names of files that do not exist, and wxFD_CHANGE_DIR makes the
    // chosen file's folder the current working directory.
    if (ShowFileDialog(_("Pick a point table"), _("Velmora point table files (*.vpl)|*.vpl|All Files (*.*)|*.*"),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR, path) != wxID_OK)
        return;
    m_Model->set_String(PUPP_TABLE_PATH, path.ToStdWstring());
    ShowPointTablePath();
    // Picking a table also makes the table the point source.
    SetPointSourceTable();
}

// Returns the dialog's result. path is written only on wxID_OK and otherwise keeps its value.
int CPNL_AnalysisParametersCategorical::ShowFileDialog(const wxString& message, const wxString& wildcard,
                                                       long style, wxString& path)
{
    wxFileDialog dialog(nullptr, message, wxEmptyString, wxEmptyString, wildcard, style);
    const int result = dialog.ShowModal();
    if (result == wxID_OK)
        path = dialog.GetPath();
    return result;
}

// ---- texts of the grids and the point table ----

namespace
{
// With before_first_comma, 'a,b,c' shows as 'a'; otherwise 'maps\pts.vpl' shows as 'pts.vpl'. A
// value without the separator is shown whole, and the tooltip always holds the full value.
void ShowPart(wxTextCtrl* text, const std::wstring& value, bool before_first_comma)
{
    std::wstring shown = value;
    if (before_first_comma)
    {
        // find returns the first comma, so only the text before it is kept. A value that starts
        // with a comma therefore shows as empty.
        const std::size_t comma = value.find(L',');
        if (comma != std::wstring::npos)
            shown = value.substr(0, comma);
    }
    else
    {
        // Only backslashes count as separators, so a path that uses only forward slashes is shown
        // whole.
        const std::size_t slash = value.rfind(L'\\');
        if (slash != std::wstring::npos)
            shown = value.substr(slash + 1);
    }
    // ChangeValue, unlike SetValue, sends no text-change event, so refreshing the box triggers no
    // handler.
    text->ChangeValue(wxString(shown));
    text->SetToolTip(wxString(value));
}
}  // namespace

void CPNL_AnalysisParametersCategorical::ShowTileGridInfo()
{
    ShowPart(m_txtTileGridXUPT, m_Model->get_String(XUPT_GRID_INFO), true);
}

void CPNL_AnalysisParametersCategorical::ShowPointGridInfo()
{
    ShowPart(m_txtGridPathPUPP, m_Model->get_String(PUPP_GRID_INFO), true);
}

void CPNL_AnalysisParametersCategorical::ShowPointTablePath()
{
    ShowPart(m_txtTablePathPUPP, m_Model->get_String(PUPP_TABLE_PATH), false);
}

// ---- value dialog ----

void CPNL_AnalysisParametersCategorical::ChangeNumericValue(int id, wxString title, wxString format,
                                                            wxControl* label, wxString error)
{
    {
        // The inner block ends the dialog's life before Update repaints the panel.
        CDLG_ChangeValue dialog(this);
        const double old_value = m_Model->get_Numeric(id);
        dialog.SetTitle(title);
        // The value as it is held: OK with no change must give it back. A
        // whole number is offered as one.
        dialog.m_Value = wxString(ExactDecimalText(old_value, NumericEntryIsWhole(id) ? 0 : 2));
        // On cancel nothing is parsed or stored, and only Update runs.
        if (dialog.ShowModal() == wxID_OK)
        {
            // What the run would not use as typed (a fraction of a size it
            // takes in whole metres, a value its check refuses) is refused
            // here, where it is typed, not first at Run.
            const wxString text = dialog.m_Value.Strip(wxString::both);
            double value = 0.0;
            const bool parsed = text.ToCDouble(&value) || text.ToDouble(&value);
            // The value held, given back unchanged, stays as it is: a model
            // file may hold one the dialog would not take.
            const bool unchanged = parsed && value == old_value;
            // The range check runs only for a value that parsed and changed. Example: held 30,
            // typed ' 30 ' strips to 30 and counts as unchanged, so nothing is checked, stored or
            // relabelled.
            const std::wstring problem = parsed && !unchanged ? NumericEntryProblem(id, value) : std::wstring();
            if (!parsed || !problem.empty())
            {
                ShowMessageBox(EntryErrorText(error, problem).ToStdWstring(), std::wstring(), wxOK | wxCENTRE);
            }
            else if (!unchanged)  // a NaN on either side counts as a change
            {
                // The label is built from the value read back from the model, not from the typed
                // one, so it shows what the model kept.
                m_Model->set_Numeric(id, value);
                label->SetLabel(HeldValueLine(format, m_Model->get_Numeric(id), NumericEntryIsWhole(id)));
                RelayoutLabels();
            }
        }
    }
    // Runs on every outcome, including cancel and error.
    Update();
}

// If no window with ID_SCROLLEDWINDOW is found at or below this panel, no rewrap happens.
void CPNL_AnalysisParametersCategorical::RelayoutLabels()
{
    // Labels grow when their placeholder is replaced by a value.
    if (wxWindow* scrolled = FindWindow(ID_SCROLLEDWINDOW))
        CLabelWrapper::Rewrap(scrolled);
}

} // namespace vlm
