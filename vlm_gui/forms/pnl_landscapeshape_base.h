/*
 * Declares the two-step Shape panel, its window ids, and the Row and Column enums that size and
 * index the check-box grid. Derived pages override the four virtual handlers and read the check
 * boxes through the public pointers, which stay null until CreateControls runs.
 */
#pragma once
// Layout of the landscape "Shape" page (generated from the form design
// ID_CPNL_LANDSCAPE_SHAPE).

#include <wx/checkbox.h>
#include <wx/panel.h>

class CPNL_LandscapeShapeBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeShapeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // Used by both the event table and CreateControls. The values are not contiguous
    // (IDC_CHECK_FRAC_CV is 10171 but IDC_CHECK_CIRCLE_MN is 10180), so CreateControls maps them
    // through an explicit id table rather than by offset.
    enum
    {
        ID_CPNL_LANDSCAPE_SHAPE = 10095,
        ID_SCROLLEDWINDOW15 = 10487,
        ID_BTN_SELECT_ALL = 10342,
        ID_BTN_DESELECT_ALL = 10054,
        ID_BTN_INVERT_SELECTION = 10043,
        IDC_CHECK_PAFRAC = 10097,
        ID_STATIC_DISTRIBUTION = 10142,
        IDC_STATIC_MEAN = 10143,
        IDC_STATIC_AMN = 10146,
        IDC_STATIC_MD = 10147,
        IDC_STATIC_RA = 10148,
        IDC_STATIC_SD = 10149,
        IDC_STATIC_CV = 10150,
        IDC_STATIC_PARA = 10151,
        IDC_STATIC_SHAPE = 10152,
        IDC_STATIC_FRAC = 10153,
        IDC_STATIC_CIRCLE = 10179,
        IDC_STATIC_CONTIG = 10186,
        IDC_CHECK_PARA_MN = 10154,
        IDC_CHECK_PARA_AM = 10155,
        IDC_CHECK_PARA_MD = 10156,
        IDC_CHECK_PARA_RA = 10157,
        IDC_CHECK_PARA_SD = 10158,
        IDC_CHECK_PARA_CV = 10159,
        IDC_CHECK_SHAPE_MN = 10160,
        IDC_CHECK_SHAPE_AM = 10161,
        IDC_CHECK_SHAPE_MD = 10162,
        IDC_CHECK_SHAPE_RA = 10163,
        IDC_CHECK_SHAPE_SD = 10164,
        IDC_CHECK_SHAPE_CV = 10165,
        IDC_CHECK_FRAC_MN = 10166,
        IDC_CHECK_FRAC_AM = 10167,
        IDC_CHECK_FRAC_MD = 10168,
        IDC_CHECK_FRAC_RA = 10169,
        IDC_CHECK_FRAC_SD = 10170,
        IDC_CHECK_FRAC_CV = 10171,
        IDC_CHECK_CIRCLE_MN = 10180,
        IDC_CHECK_CIRCLE_AM = 10181,
        IDC_CHECK_CIRCLE_MD = 10182,
        IDC_CHECK_CIRCLE_RA = 10183,
        IDC_CHECK_CIRCLE_SD = 10184,
        IDC_CHECK_CIRCLE_CV = 10185,
        IDC_CHECK_CONTIG_MN = 10187,
        IDC_CHECK_CONTIG_AM = 10188,
        IDC_CHECK_CONTIG_MD = 10189,
        IDC_CHECK_CONTIG_RA = 10190,
        IDC_CHECK_CONTIG_SD = 10191,
        IDC_CHECK_CONTIG_CV = 10192
    };

    // Grid places: rows and statistic columns.
    enum Row
    {
        ROW_PARA,
        ROW_SHAPE,
        ROW_FRAC,
        ROW_CIRCLE,
        ROW_CONTIG,
        // Count sentinel equal to 5; it must stay last, because it sizes m_chkGrid and the caption
        // tables.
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
        // Count sentinel equal to 6; it must stay last, because it sizes m_chkGrid and the header
        // tables.
        COL_COUNT
    };

    CPNL_LandscapeShapeBASE();
    ~CPNL_LandscapeShapeBASE() override;

    // With no arguments, Create uses the page's own id and a sunken border.
    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_SHAPE,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    // The event table stores pointers to these members, and a pointer to a virtual member still
    // dispatches virtually, so an override in a derived page is the one that runs.
    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    virtual void OnMetricChecked(wxCommandEvent& event);

    // Creation order: PAFRAC, then the grid column by column (MN to CV),
    // each column from PARA down to CONTIG.
    wxCheckBox* m_chkPAFRAC;
    // Indexed [col][row]; for example, m_chkGrid[COL_SD][ROW_FRAC] holds the box with id
    // IDC_CHECK_FRAC_SD.
    wxCheckBox* m_chkGrid[COL_COUNT][ROW_COUNT];
};
