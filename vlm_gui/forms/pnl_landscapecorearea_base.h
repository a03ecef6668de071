/*
 * Declares the landscape core area page panel. It holds the page's window ids and the Row and
 * Column enums that index the distribution grid. It uses two-step construction through a default
 * constructor and Create, has virtual handlers for the selection buttons and metric boxes, and
 * keeps pointers to the four single boxes and the 18 grid boxes.
 */
#pragma once
// Layout of the landscape "Core area" page (generated from the form design
// ID_CPNL_LANDSCAPE_CORE_AREA).

#include <wx/checkbox.h>
#include <wx/panel.h>

class CPNL_LandscapeCoreAreaBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeCoreAreaBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CPNL_LANDSCAPE_CORE_AREA = 10193,
        ID_SCROLLEDWINDOW9 = 10481,
        // These selection button ids have the same values as on the contrast and diversity pages.
        ID_BTN_SELECT_ALL = 10342,
        ID_BTN_DESELECT_ALL = 10054,
        ID_BTN_INVERT_SELECTION = 10043,
        IDC_CHECK_TCA = 10195,
        IDC_CHECK_CPLAND = 10196,
        IDC_CHECK_NDCA = 10197,
        IDC_CHECK_DCAD = 10198,
        IDC_STATIC_MEAN = 10200,
        IDC_STATIC_AMN = 10201,
        IDC_STATIC_MD = 10202,
        IDC_STATIC_RA = 10203,
        IDC_STATIC_SD = 10204,
        IDC_STATIC_CV = 10205,
        // Each row's six box ids run consecutively in MN, AM, MD, RA, SD, CV order, matching the
        // Column enum. CreateControls computes them from the row's MN id, so this spacing must
        // hold.
        IDC_CHECK_CORE_MN = 10206,
        IDC_CHECK_CORE_AM = 10207,
        IDC_CHECK_CORE_MD = 10208,
        IDC_CHECK_CORE_RA = 10209,
        IDC_CHECK_CORE_SD = 10210,
        IDC_CHECK_CORE_CV = 10211,
        IDC_CHECK_DCORE_MN = 10212,
        IDC_CHECK_DCORE_AM = 10213,
        IDC_CHECK_DCORE_MD = 10214,
        IDC_CHECK_DCORE_RA = 10215,
        IDC_CHECK_DCORE_SD = 10216,
        IDC_CHECK_DCORE_CV = 10217,
        IDC_CHECK_CAI_MN = 10218,
        IDC_CHECK_CAI_AM = 10219,
        IDC_CHECK_CAI_MD = 10220,
        IDC_CHECK_CAI_RA = 10221,
        IDC_CHECK_CAI_SD = 10222,
        IDC_CHECK_CAI_CV = 10223,
        IDC_STATIC_CORE = 10224,
        IDC_STATIC_DCORE = 10225,
        IDC_STATIC_CAI = 10226,
        IDC_STATIC_NOTE = 10252
    };

    // Row and Column set the order of the captions, headers and grid. The COUNT entries size the
    // arrays at 3 rows and 6 columns.
    enum Row
    {
        ROW_CORE,
        ROW_DCORE,
        ROW_CAI,
        ROW_COUNT
    };
    enum Column
    {
        COL_MN,
        COL_AM,
        COL_MD,
        COL_RA,
        COL_SD,
        COL_CV,
        COL_COUNT
    };

    CPNL_LandscapeCoreAreaBASE();
    ~CPNL_LandscapeCoreAreaBASE() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_CORE_AREA,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    virtual void OnMetricChecked(wxCommandEvent& event);

    // Creation order: the four single metrics, then the grid column by column
    // (MN to CV), each column from CORE down to CAI.
    wxCheckBox* m_chkTCA;
    wxCheckBox* m_chkCPLAND;  // hidden and disabled on this page
    wxCheckBox* m_chkNDCA;
    wxCheckBox* m_chkDCAD;
    // The grid is indexed [column][row]; for example, m_chkGrid[COL_SD][ROW_CAI] is the
    // IDC_CHECK_CAI_SD box.
    wxCheckBox* m_chkGrid[COL_COUNT][ROW_COUNT];
};
