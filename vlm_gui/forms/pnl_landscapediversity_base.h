/*
 * Declares the landscape diversity page panel. It holds the page's window ids and uses two-step
 * construction. It has five virtual handlers, one of them for the maximum class number button, and
 * keeps pointers to the nine metric boxes plus the class number label and button.
 */
#pragma once
// Layout of the landscape "Diversity" page (generated from the form design
// ID_CPNL_LANDSCAPE_DIVERSITY).

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class CPNL_LandscapeDiversityBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeDiversityBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CPNL_LANDSCAPE_DIVERSITY = 10103,
        ID_SCROLLEDWINDOW16 = 10488,
        // These selection button ids have the same values as on the contrast and core area pages.
        ID_BTN_SELECT_ALL = 10342,
        ID_BTN_DESELECT_ALL = 10054,
        ID_BTN_INVERT_SELECTION = 10043,
        IDC_CHECK_PRICH = 10177,
        IDC_CHECK_PRD = 10178,
        IDC_CHECK_RPR = 10199,
        IDC_STATIC_NCLASSES = 10228,
        ID_BTN_MAX_CLASS_NUMBER_CHANGE = 10255,
        IDC_CHECK_SHANDIV = 10229,
        IDC_CHECK_SIMPDIV = 10230,
        IDC_CHECK_MSIMPDIV = 10240,
        IDC_CHECK_SHANEV = 10262,
        IDC_CHECK_SIMPEV = 10263,
        IDC_CHECK_MSIMPEV = 10302
    };

    CPNL_LandscapeDiversityBASE();
    ~CPNL_LandscapeDiversityBASE() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_DIVERSITY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    virtual void OnMetricChecked(wxCommandEvent& event);
    // OnMaxClassNumberChange is bound only to ID_BTN_MAX_CLASS_NUMBER_CHANGE.
    virtual void OnMaxClassNumberChange(wxCommandEvent& event);

    wxCheckBox* m_chkPR;
    wxCheckBox* m_chkPRD;
    wxCheckBox* m_chkRPR;
    // CreateControls places this label and button in a row under the RPR box, and the label starts
    // by saying the maximum is unknown.
    wxStaticText* m_lblMaxClassNumber;
    wxButton* m_btnMaxClassNumber;
    wxCheckBox* m_chkSHDI;
    wxCheckBox* m_chkSIDI;
    wxCheckBox* m_chkMSIDI;
    wxCheckBox* m_chkSHEI;
    wxCheckBox* m_chkSIEI;
    wxCheckBox* m_chkMSIEI;
};
