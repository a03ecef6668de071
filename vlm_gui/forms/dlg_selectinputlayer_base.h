/*
 * Declares the layout base of the input-layer dialog. It is built in two steps: the default
 * constructor and then Create, or the full constructor, which does both. Init nulls every control
 * pointer before CreateControls builds the controls, so the pointers stay null until Create
 * succeeds. The controls are children of the dialog and are destroyed with it. The handlers are
 * virtual so a derived dialog can replace them.
 */
#pragma once
// Generated-style layout of the select-input-layer dialog.

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

class CDLG_SelectInputLayerBASE : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDLG_SelectInputLayerBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // Fixed window ids. The source's event table and each control's creation use these same
    // values, so changing one changes which control a handler hears.
    enum
    {
        ID_TDLG_SELECTINPUTDATASET = 10472,
        ID_LISTCTRL_DATA_TYPE = 10341,
        ID_TXT_DATASET_NAME = 10014,
        ID_BTN_SELECT_DATASET = 10015,
        ID_LBL_ROW_COUNT = 10028,
        ID_TXT_ROW_COUNT = 10029,
        ID_LBL_BACKGROUND_VALUE = 10026,
        ID_TEXTCTRL3 = 10027,
        ID_LBL_COL_COUNT = 10024,
        ID_TEXTCTRL2 = 10025,
        ID_LBL_CELL_SIZE = 10016,
        ID_TEXTCTRL1 = 10023,
        ID_CHOICE = 10337,
        ID_TEXTCTRL = 10547,
    };
    CDLG_SelectInputLayerBASE();
    CDLG_SelectInputLayerBASE(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style);
    ~CDLG_SelectInputLayerBASE() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    virtual void OnInitDialog(wxInitDialogEvent& event);
    virtual void OnDataTypeSelected(wxListEvent& event);
    virtual void OnSelectDataset(wxCommandEvent& event);
    virtual void OnOK(wxCommandEvent& event);

    // Constant true; CreateControls tests it before setting a tooltip.
    static bool ShowToolTips() { return true; }

    wxListCtrl* m_DataTypeList;
    wxStaticBox* m_DatasetBox;
    wxTextCtrl* m_DatasetName;
    wxTextCtrl* m_RowCount;
    wxTextCtrl* m_BackgroundValue;
    wxTextCtrl* m_ColCount;
    wxTextCtrl* m_CellSize;
    wxChoice* m_Band;
    wxTextCtrl* m_NoDataValue;
    wxButton* m_OKButton;
    wxButton* m_CancelButton;
};
