/*
 * Declares the landscape contrast page panel. It holds the page's window ids and uses two-step
 * construction through a default constructor and Create. It has four virtual handlers for the
 * selection buttons and metric boxes, and keeps pointers to the eight metric checkboxes.
 */
#pragma once
// Layout of the landscape "Contrast" page (generated from the form design
// ID_CPNL_LANDSCAPE_CONTRAST).

#include <wx/checkbox.h>
#include <wx/panel.h>

class CPNL_LandscapeContrastBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeContrastBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // The select, deselect and invert ids have the same values as on the core area and diversity
    // pages; each page binds them in its own event table.
    enum
    {
        ID_CPNL_LANDSCAPE_CONTRAST = 10310,
        ID_SCROLLEDWINDOW11 = 10483,
        ID_BTN_SELECT_ALL = 10342,
        ID_BTN_DESELECT_ALL = 10054,
        ID_BTN_INVERT_SELECTION = 10043,
        // The six ECON box ids run consecutively from MN to CV, and so do the six heading ids.
        IDC_CHECK_CWED = 10312,
        ID_CHECK_TECI = 10000,
        ID_STATICTEXT = 10001,
        IDC_CHECK_ECON_MN = 10316,
        IDC_CHECK_ECON_AM = 10317,
        IDC_CHECK_ECON_MD = 10318,
        IDC_CHECK_ECON_RA = 10319,
        IDC_CHECK_ECON_SD = 10320,
        IDC_CHECK_ECON_CV = 10321,
        IDC_STATIC_MEAN = 10324,
        IDC_STATIC_AM = 10325,
        IDC_STATIC_MD = 10326,
        IDC_STATIC_RA = 10327,
        IDC_STATIC_SD = 10328,
        IDC_STATIC_CV = 10329
    };

    CPNL_LandscapeContrastBASE();
    ~CPNL_LandscapeContrastBASE() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_CONTRAST,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    virtual void OnMetricChecked(wxCommandEvent& event);

    // These pointers stay nullptr until Create runs CreateControls. The six ECON boxes sit in one
    // table row, in MN to CV order.
    wxCheckBox* m_chkCWED;
    wxCheckBox* m_chkTECI;
    wxCheckBox* m_chkECON_MN;
    wxCheckBox* m_chkECON_AM;
    wxCheckBox* m_chkECON_MD;
    wxCheckBox* m_chkECON_RA;
    wxCheckBox* m_chkECON_SD;
    wxCheckBox* m_chkECON_CV;
};
