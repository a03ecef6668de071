/*
 * Declares the base panel that holds the analysis-parameter controls as public raw pointers and
 * sends each control's events, through a static event table, to a virtual handler. A subclass
 * overrides those handlers and reads or changes the controls through the pointers. Controls come
 * in groups named by suffix (NSTD, XUPT, XUNI, XMWA, PUPP, RNOV, RWOV). Each group has a mode
 * radio button and level check boxes. The XMWA, PUPP, RNOV and RWOV groups also have kernel-shape
 * radio buttons, each paired with a button.
 */
#pragma once
// Generated-style layout of the "Analysis parameters" page: the controls and
// sizers inside one scrolled window, their names, one virtual handler per
// control event (each skips its event) and the static event table binding them.
// The behaviour lives in vlm::CPNL_AnalysisParametersCategorical.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The sunken border frames the page, and tab traversal lets Tab move focus between the child
// controls. These four macros only supply default arguments to Create.
#define SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_STYLE (wxSUNKEN_BORDER | wxTAB_TRAVERSAL)
// Same value as ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL (10339); if only one of them changes, the
// default window id no longer matches the enum.
#define SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_IDNAME 10339
#define SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_SIZE wxDefaultSize
#define SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_POSITION wxDefaultPosition

// Sets a radio button on or off. Turning a radio button off also works where
// the toolkit alone cannot do it (GTK keeps one button of every radio group
// on, including groups of a single button): the group is then left with no
// button on. Raises no event.
void SetRadioButtonValue(wxRadioButton* radio, bool on);

// Panel base whose handlers all skip their events, so overriding a handler in a subclass is the
// only way to act on a control.
class CPNL_AnalysisParametersCategoricalBASE : public wxPanel
{
    // Registers the class with wxWidgets RTTI so it can be created by name; this depends on the
    // public default constructor.
    wxDECLARE_DYNAMIC_CLASS(CPNL_AnalysisParametersCategoricalBASE);
    // The event table in the source file binds IDs to these handlers by base-class member
    // pointers. Because the handlers are virtual, calls through those pointers reach a subclass's
    // overrides without the subclass needing a table of its own.
    wxDECLARE_EVENT_TABLE();

public:
    // Events are dispatched by ID, so each value must be unique within the panel. The values are
    // not sequential, so check the whole list before adding one. The CHEK spelling is used in the
    // identifiers as written.
    enum
    {
        ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL = 10339,
        ID_SCROLLEDWINDOW = 10344,
        ID_BOX_GENERAL_OPTIONS = 10347,
        ID_RAD_4_CELL_RULE = 10348,
        ID_RAD_8_CELL_RULE = 10349,
        ID_CHK_SAVE_AUTOMATIC = 10350,
        ID_FILEPICKERCTRL = 10351,
        ID_RAD_SAMPLING_NONE = 10353,
        ID_CHK_CELL_METRICS_NSTD = 10369,
        ID_CHK_PATCH_METRICS_NSTD = 10382,
        ID_CHEK_CLASS_METRICS_NSTD = 10392,
        ID_CHK_LANDSCAPE_METRICS_NSTD = 10405,
        ID_CHK_GENERATE_PATCH_ID_FILE = 10406,
        ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES = 10407,
        ID_CHK_CELL_METRICS_XUPT = 10408,
        ID_CHK_PATCH_METRICS_XUPT = 10410,
        ID_CHEK_CLASS_METRICS_XUPT = 10411,
        ID_CHK_LANDSCAPE_METRICS_XUPT = 10419,
        ID_LBL_XUPT_GRID_PATH = 10515,
        ID_BTN_CHANGE_GRID_XUPT = 10544,
        ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM = 10429,
        ID_CHK_CELL_METRICS_XUNI = 10430,
        ID_CHK_PATCH_METRICS_XUNI = 10432,
        ID_CHEK_CLASS_METRICS_XUNI = 10436,
        ID_CHK_LANDSCAPE_METRICS_XUNI = 10439,
        ID_LBL_XUNI_SIDE_LENGTH = 10452,
        ID_BTN_XUNI_SIDE_LENGTH = 10454,
        ID_LBL_XUNI_MAX_BORDER = 10466,
        ID_BTN_XUNI_MAX_BORDER = 10467,
        ID_TXT_XUNI_OUTPUT_TILE_NAME = 10475,
        ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW = 10476,
        ID_CHEK_CLASS_METRICS_XMWA = 10477,
        ID_CHK_LANDSCAPE_METRICS_XMWA = 10480,
        ID_RAD_KS_ROUND_XMWA = 10484,
        ID_BTN_KS_ROUND_XMWA = 10485,
        ID_RAD_KS_SQUARE_XMWA = 10486,
        ID_BTN_KS_SQUARE_XMWA = 10489,
        ID_RAD_KS_HEXAGON_XMWA = 10490,
        ID_BTN_HEXAGON_RADIUS_CHANGE = 10491,
        ID_LBL_XMWA_MAX_BORDER = 10492,
        ID_BTN_XMWA_MAX_BORDER = 10500,
        ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS = 10501,
        ID_CHK_CELL_METRICS_PUPP = 10502,
        ID_CHK_PATCH_METRICS_PUPP = 10503,
        ID_CHEK_CLASS_METRICS_PUPP = 10504,
        ID_CHK_LANDSCAPE_METRICS_PUPP = 10505,
        ID_RAD_KS_ROUND_PUPP = 10506,
        ID_BTN_KS_ROUND_PUPP = 10507,
        ID_RAD_KS_SQUARE_PUPP = 10508,
        ID_BTN_KS_SQUARE_PUPP = 10509,
        ID_RAD_KS_HEXAGON_PUPP = 10510,
        ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP = 10511,
        ID_LBL_MAX_BORDER_PUPP = 10512,
        ID_BTN_MAX_BORDER_PUPP = 10513,
        ID_RAD_USE_GRID_PUPP = 10542,
        ID_LBL_PUPP_GRID_PATH = 10545,
        // 10420 lies outside the 10500s used by the rest of the PUPP group; it is unique, so
        // leaving it there is harmless.
        ID_BTN_CHANGE_GRID_PUPP = 10420,
        ID_RAD_USE_POINTS_TABLE_PUPP = 10543,
        ID_LBL_PUPP_TABLE_PATH = 10546,
        ID_BTN_CHANGE_TABLE_PUPP = 10514,
        ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP = 10516,
        ID_CHK_CELL_METRICS_RNOV = 10517,
        ID_CHK_PATCH_METRICS_RNOV = 10518,
        ID_CHEK_CLASS_METRICS_RNOV = 10519,
        ID_CHK_LANDSCAPE_METRICS_RNOV = 10520,
        ID_RAD_KS_ROUND_RNOV = 10521,
        ID_BTN_KS_ROUND_RNOV = 10522,
        ID_RAD_KS_SQUARE_RNOV = 10523,
        ID_BTN_KS_SQUARE_RNOV = 10524,
        ID_LBL_SAMPLE_COUNT_RNOV = 10525,
        ID_BTN_SAMPLE_COUNT_RNOV = 10526,
        ID_LBL_RNOV_MAX_BORDER = 10527,
        ID_BTN_RNOV_MAX_BORDER = 10528,
        ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP = 10529,
        ID_CHK_CELL_METRICS_RWOV = 10530,
        ID_CHK_PATCH_METRICS_RWOV = 10531,
        ID_CHEK_CLASS_METRICS_RWOV = 10532,
        ID_CHK_LANDSCAPE_METRICS_RWOV = 10533,
        ID_RAD_KS_ROUND_RWOV = 10534,
        ID_BTN_KS_ROUND_RWOV = 10535,
        ID_RAD_KS_SQUARE_RWOV = 10536,
        ID_BTN_KS_SQUARE_RWOV = 10537,
        ID_LBL_SAMPLE_COUNT_RWOV = 10538,
        ID_BTN_SAMPLE_COUNT_RWOV = 10539,
        ID_LBL_RWOV_MAX_BORDER = 10540,
        ID_BTN_RWOV_MAX_BORDER = 10541,
    };

    // Part of two-step construction: the object exists after this, but no window does until Create
    // succeeds.
    CPNL_AnalysisParametersCategoricalBASE();
    ~CPNL_AnalysisParametersCategoricalBASE() override;

    // Returns false if the underlying window cannot be created; the control pointers should not be
    // used in that case.
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_IDNAME,
                const wxPoint& pos = SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_POSITION,
                const wxSize& size = SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_SIZE,
                long style = SYMBOL_CPNL_ANALYSISPARAMETERSCATEGORICALBASE_STYLE);
    void Init();
    void CreateControls();

    // Event handlers; each skips its event here.
    virtual void OnNeighborhoodRule(wxCommandEvent& event);
    virtual void OnSaveAutomatic(wxCommandEvent& event);
    // The file picker sends wxEVT_FILEPICKER_CHANGED, whose event type is wxFileDirPickerEvent and
    // carries the new path, so this handler takes that type rather than wxCommandEvent.
    virtual void OnOutputPathChanged(wxFileDirPickerEvent& event);
    virtual void OnSamplingNone(wxCommandEvent& event);
    virtual void OnLevelSwitchChecked(wxCommandEvent& event);
    virtual void OnSamplingUserTiles(wxCommandEvent& event);
    // Paired with the m_txtTileGridXUPT text field, which holds the grid path; the button itself
    // has an ID but no member pointer.
    virtual void OnChangeTileGridXUPT(wxCommandEvent& event);
    virtual void OnSamplingUniformTiles(wxCommandEvent& event);
    virtual void OnTileSideXUNI(wxCommandEvent& event);
    virtual void OnMaxBorderXUNI(wxCommandEvent& event);
    virtual void OnSamplingMovingWindow(wxCommandEvent& event);
    virtual void OnKernelRoundXMWA(wxCommandEvent& event);
    // Handlers come in pairs per kernel shape: the shape radio button selects the kernel, and the
    // button next to it (here OnCircleRadiusXMWA) edits that shape's size.
    virtual void OnCircleRadiusXMWA(wxCommandEvent& event);
    virtual void OnKernelSquareXMWA(wxCommandEvent& event);
    virtual void OnSquareSideXMWA(wxCommandEvent& event);
    virtual void OnKernelHexagonXMWA(wxCommandEvent& event);
    virtual void OnHexagonRadiusXMWA(wxCommandEvent& event);
    virtual void OnMaxBorderXMWA(wxCommandEvent& event);
    virtual void OnSamplingUserPoints(wxCommandEvent& event);
    virtual void OnKernelRoundPUPP(wxCommandEvent& event);
    virtual void OnCircleRadiusPUPP(wxCommandEvent& event);
    virtual void OnKernelSquarePUPP(wxCommandEvent& event);
    virtual void OnSquareSidePUPP(wxCommandEvent& event);
    virtual void OnKernelHexagonPUPP(wxCommandEvent& event);
    virtual void OnHexagonRadiusPUPP(wxCommandEvent& event);
    virtual void OnMaxBorderPUPP(wxCommandEvent& event);
    // The PUPP group picks its point source with two radio buttons, grid or table, each with a
    // change button and a path text field.
    virtual void OnUsePointGridPUPP(wxCommandEvent& event);
    virtual void OnChangePointGridPUPP(wxCommandEvent& event);
    virtual void OnUsePointTablePUPP(wxCommandEvent& event);
    virtual void OnChangePointTablePUPP(wxCommandEvent& event);
    virtual void OnSamplingRandomNoOverlap(wxCommandEvent& event);
    virtual void OnKernelRoundRNOV(wxCommandEvent& event);
    virtual void OnCircleRadiusRNOV(wxCommandEvent& event);
    virtual void OnKernelSquareRNOV(wxCommandEvent& event);
    virtual void OnSquareSideRNOV(wxCommandEvent& event);
    // Only the RNOV and RWOV groups have a sample count, and they offer round and square kernels
    // but no hexagon.
    virtual void OnSampleCountRNOV(wxCommandEvent& event);
    virtual void OnMaxBorderRNOV(wxCommandEvent& event);
    virtual void OnSamplingRandomOverlap(wxCommandEvent& event);
    virtual void OnKernelRoundRWOV(wxCommandEvent& event);
    virtual void OnCircleRadiusRWOV(wxCommandEvent& event);
    virtual void OnKernelSquareRWOV(wxCommandEvent& event);
    virtual void OnSquareSideRWOV(wxCommandEvent& event);
    virtual void OnSampleCountRWOV(wxCommandEvent& event);
    virtual void OnMaxBorderRWOV(wxCommandEvent& event);

    // Controls used by the behaviour (owned by the toolkit's parent windows).
    wxRadioButton* m_rad4CellRule;
    wxRadioButton* m_rad8CellRule;
    wxCheckBox* m_chkSaveAutomatic;
    wxFilePickerCtrl* m_pickOutputPath;
    wxRadioButton* m_radSamplingNone;
    // The only static box kept as a member; the other group boxes exist only as IDs or layout.
    wxStaticBox* m_boxLevelsNSTD;
    wxCheckBox* m_chkCellNSTD;
    wxCheckBox* m_chkPatchNSTD;
    wxCheckBox* m_chkClassNSTD;
    wxCheckBox* m_chkLandNSTD;
    // Belongs to the NSTD group only; no other group has a patch-id file option.
    wxCheckBox* m_chkPatchIdFile;
    wxRadioButton* m_radSamplingUserTiles;
    wxCheckBox* m_chkCellXUPT;
    wxCheckBox* m_chkPatchXUPT;
    wxCheckBox* m_chkClassXUPT;
    wxCheckBox* m_chkLandXUPT;
    // Text control rather than a label, so the subclass can read or set the grid path directly.
    wxTextCtrl* m_txtTileGridXUPT;
    wxRadioButton* m_radSamplingUniform;
    wxCheckBox* m_chkCellXUNI;
    wxCheckBox* m_chkPatchXUNI;
    wxCheckBox* m_chkClassXUNI;
    wxCheckBox* m_chkLandXUNI;
    // XUNI keeps no button pointers; its side-length and max-border buttons are reached only
    // through their IDs and handlers, while these labels show the values.
    wxStaticText* m_lblTileSideXUNI;
    wxStaticText* m_lblMaxBorderXUNI;
    // Text field for the output tile name; no handler is bound to it, so its value is only read.
    wxTextCtrl* m_txtOutputTileNameXUNI;
    wxRadioButton* m_radSamplingMovingWindow;
    // XMWA has only class and landscape level check boxes, unlike the four of the other groups.
    wxCheckBox* m_chkClassXMWA;
    wxCheckBox* m_chkLandXMWA;
    // Shape radio buttons are kept next to their buttons so the subclass can change both as a
    // pair.
    wxRadioButton* m_radKsRoundXMWA;
    wxButton* m_btnKsRoundXMWA;
    wxRadioButton* m_radKsSquareXMWA;
    wxButton* m_btnKsSquareXMWA;
    wxRadioButton* m_radKsHexagonXMWA;
    wxButton* m_btnKsHexagonXMWA;
    wxStaticText* m_lblMaxBorderXMWA;
    wxRadioButton* m_radSamplingUserPoints;
    wxCheckBox* m_chkCellPUPP;
    wxCheckBox* m_chkPatchPUPP;
    wxCheckBox* m_chkClassPUPP;
    wxCheckBox* m_chkLandPUPP;
    wxRadioButton* m_radKsRoundPUPP;
    wxButton* m_btnKsRoundPUPP;
    wxRadioButton* m_radKsSquarePUPP;
    wxButton* m_btnKsSquarePUPP;
    wxRadioButton* m_radKsHexagonPUPP;
    wxButton* m_btnKsHexagonPUPP;
    wxStaticText* m_lblMaxBorderPUPP;
    // m_radUseGridPUPP and m_radUseTablePUPP are both members, so the subclass can switch between
    // the grid and table point sources from code; SetRadioButtonValue covers turning one of them
    // off.
    wxRadioButton* m_radUseGridPUPP;
    wxTextCtrl* m_txtGridPathPUPP;
    wxRadioButton* m_radUseTablePUPP;
    wxTextCtrl* m_txtTablePathPUPP;
    wxRadioButton* m_radSamplingRNOV;
    wxCheckBox* m_chkCellRNOV;
    wxCheckBox* m_chkPatchRNOV;
    wxCheckBox* m_chkClassRNOV;
    wxCheckBox* m_chkLandRNOV;
    wxRadioButton* m_radKsRoundRNOV;
    wxButton* m_btnKsRoundRNOV;
    wxRadioButton* m_radKsSquareRNOV;
    wxButton* m_btnKsSquareRNOV;
    // Label and button pointers are both kept for the sample count so its displayed value and the
    // button's state can be changed from code.
    wxStaticText* m_lblSampleCountRNOV;
    wxButton* m_btnSampleCountRNOV;
    wxStaticText* m_lblMaxBorderRNOV;
    wxRadioButton* m_radSamplingRWOV;
    wxCheckBox* m_chkCellRWOV;
    wxCheckBox* m_chkPatchRWOV;
    wxCheckBox* m_chkClassRWOV;
    wxCheckBox* m_chkLandRWOV;
    wxRadioButton* m_radKsRoundRWOV;
    wxButton* m_btnKsRoundRWOV;
    wxRadioButton* m_radKsSquareRWOV;
    wxButton* m_btnKsSquareRWOV;
    wxStaticText* m_lblSampleCountRWOV;
    wxButton* m_btnSampleCountRWOV;
    // The RWOV members follow the same layout as RNOV, so any change made to one group usually
    // needs the same change in the other.
    wxStaticText* m_lblMaxBorderRWOV;
};
