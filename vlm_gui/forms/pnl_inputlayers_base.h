/*
 * Declares the panel that lays out the input layers page, with no behaviour of its own. The id
 * enum gives every control a fixed window id for the event table to route on, and the SYMBOL
 * macros supply the defaults for Create. The handlers are virtual, so a subclass can override them
 * and get the events. The public control pointers give that subclass direct access to the list,
 * the property labels, the buttons and the pickers.
 */
#pragma once
// Generated-style layout of the "Input layers" page: the batch list with the
// properties of the selected layer and the batch buttons, and the common
// table files with the fixed edge depth. One virtual handler per control
// event (each skips its event) bound in a static event table; the behaviour
// lives in vlm::CPNL_InputsCategorical.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Default Create style: a sunken frame, plus tab traversal so the Tab key moves focus between the
// child controls.
#define SYMBOL_CPNL_INPUTSCATEGORICALBASE_STYLE (wxSUNKEN_BORDER | wxTAB_TRAVERSAL)
// Same value as ID_CPNL_INPUTS, so a Create call that gives no id takes the page's own enumerated
// id.
#define SYMBOL_CPNL_INPUTSCATEGORICALBASE_IDNAME 10380
#define SYMBOL_CPNL_INPUTSCATEGORICALBASE_SIZE wxDefaultSize
#define SYMBOL_CPNL_INPUTSCATEGORICALBASE_POSITION wxDefaultPosition

class CPNL_InputsCategoricalBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_InputsCategoricalBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // Window ids of the page and its controls. All values in this enum are distinct, so each event
    // table entry reaches one control. The wxID_ names are members of this class, not the
    // toolkit's stock ids.
    enum
    {
        ID_CPNL_INPUTS = 10380,
        ID_SCROLLEDWINDOW2 = 10549,
        ID_LIST_INPUTS = 10093,
        wxID_FILE_NAME = 10556,
        wxID_FILE_TYPE_NAME = 10077,
        wxID_FILE_ROW_COUNT = 10079,
        wxID_FILE_COL_COUNT = 10080,
        wxID_FILE_CELL_SIZE = 10081,
        wxID_FILE_BACKGROUND_VALUE = 10082,
        wxID_BAND_ID = 10338,
        wxID_NO_DATA_VALUE = 10548,
        ID_BTN_ADD_INPUT = 10345,
        ID_BTN_EDIT_INPUT = 10358,
        ID_BTN_REMOVE_INPUT = 10364,
        ID_BTN_REMOVE_ALL_INPUT = 10000,
        ID_BTN_BATCH_SAVE = 10087,
        ID_BTN_BATCH_LOAD = 10088,
        ID_PICK_FILE_CLASS_DESCRIPTORS = 10030,
        ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE = 10550,
        ID_PICK_FILE_EDGE_DEPTH = 10013,
        ID_BTN_CLEAR_EDGE_DEPTH_TABLE = 10551,
        ID_CHK_USE_FIXED_DEPTH_VALUE = 10494,
        ID_TXT_FIXED_DEPTH_VALUE = 10495,
        ID_BTN_FIXED_EDGE_DEPTH_CHANGE = 10255,
        ID_PICK_FILE_EDGE_CONTRAST = 10032,
        ID_BTN_CLEAR_EDGE_CONTRAST_TABLE = 10552,
        ID_PICK_FILE_SIMILARITY = 10083,
        ID_BTN_CLEAR_SIMILARITY_TABLE = 10553,
    };

    CPNL_InputsCategoricalBASE();
    ~CPNL_InputsCategoricalBASE() override;

    // Two-step creation: construct first, then call Create with a parent; every argument after the
    // parent has the SYMBOL default.
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_INPUTSCATEGORICALBASE_IDNAME,
                const wxPoint& pos = SYMBOL_CPNL_INPUTSCATEGORICALBASE_POSITION,
                const wxSize& size = SYMBOL_CPNL_INPUTSCATEGORICALBASE_SIZE,
                long style = SYMBOL_CPNL_INPUTSCATEGORICALBASE_STYLE);
    // Init sets up the members before any control exists; CreateControls builds the controls and
    // assigns the pointers below.
    void Init();
    void CreateControls();

    // Event handlers; each skips its event here.
    virtual void OnInputSelected(wxListEvent& event);
    // The batch buttons: add, edit, remove one or all layers, and save or load the batch.
    virtual void OnAddInput(wxCommandEvent& event);
    virtual void OnEditInput(wxCommandEvent& event);
    virtual void OnRemoveInput(wxCommandEvent& event);
    virtual void OnRemoveAllInputs(wxCommandEvent& event);
    virtual void OnBatchSave(wxCommandEvent& event);
    virtual void OnBatchLoad(wxCommandEvent& event);
    // Picker changes arrive as file/dir picker events; each table picker is paired with a command
    // handler for its clear button.
    virtual void OnPickClassDescriptors(wxFileDirPickerEvent& event);
    virtual void OnClearClassDescriptors(wxCommandEvent& event);
    virtual void OnPickEdgeDepth(wxFileDirPickerEvent& event);
    virtual void OnClearEdgeDepth(wxCommandEvent& event);
    // The fixed edge depth uses a check box, a text field and a change button instead of the edge
    // depth table picker.
    virtual void OnUseFixedDepthValue(wxCommandEvent& event);
    virtual void OnFixedEdgeDepthChange(wxCommandEvent& event);
    virtual void OnPickEdgeContrast(wxFileDirPickerEvent& event);
    virtual void OnClearEdgeContrast(wxCommandEvent& event);
    virtual void OnPickSimilarity(wxFileDirPickerEvent& event);
    virtual void OnClearSimilarity(wxCommandEvent& event);

    // Controls used by the behaviour (owned by the toolkit's parent windows).
    wxListCtrl* m_lstInputs;
    // Read-only labels that show the properties of the layer selected in m_lstInputs: name, type,
    // row and column counts, cell size, background value, band and no-data value.
    wxStaticText* m_txtFileName;
    wxStaticText* m_txtFileType;
    wxStaticText* m_txtRowCount;
    wxStaticText* m_txtColCount;
    wxStaticText* m_txtCellSize;
    wxStaticText* m_txtBackground;
    wxStaticText* m_txtBand;
    wxStaticText* m_txtNoData;
    wxButton* m_btnAddInput;
    wxButton* m_btnEditInput;
    wxButton* m_btnRemoveInput;
    wxButton* m_btnRemoveAllInputs;
    wxButton* m_btnBatchSave;
    wxButton* m_btnBatchLoad;
    // Each table file has a picker and a clear button: class descriptors, edge depth, edge
    // contrast and similarity.
    wxFilePickerCtrl* m_pickClassDescriptors;
    wxButton* m_btnClearClassDescriptors;
    wxFilePickerCtrl* m_pickEdgeDepth;
    wxButton* m_btnClearEdgeDepth;
    // The fixed depth check box, its value field and its change button (ids 10494, 10495, 10255).
    wxCheckBox* m_chkUseFixedDepth;
    wxTextCtrl* m_txtFixedDepth;
    wxButton* m_btnFixedDepthChange;
    wxFilePickerCtrl* m_pickEdgeContrast;
    wxButton* m_btnClearEdgeContrast;
    wxFilePickerCtrl* m_pickSimilarity;
    wxButton* m_btnClearSimilarity;
};
