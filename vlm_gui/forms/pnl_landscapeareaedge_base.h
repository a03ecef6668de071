/*
 * Declares the panel class for the landscape area and edge metric page. It holds the window ids of
 * the page's controls and uses two-step construction, a default constructor followed by Create. It
 * has virtual handlers for the selection buttons, the metric boxes and the background edge button,
 * and keeps pointers to its checkboxes, label and button.
 */
#pragma once
// Layout of the landscape "Area - Edge" page (generated from the form design
// ID_CPNL_LANDSCAPE_AREA_EDGE).

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class CPNL_LandscapeAreaEdgeBASE : public wxPanel
{
    // The dynamic class macro lets the toolkit build this panel from its class name, and that
    // needs the public default constructor declared below.
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeAreaEdgeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    // The ids are unique within this enum. Each column of the distribution table has three
    // consecutive ids: its heading, then the PA box, then the GYRATE box. For example, MD uses
    // 10120, 10121 and 10122.
    enum
    {
        ID_CPNL_LANDSCAPE_AREA_EDGE = 10031,
        ID_SCROLLEDWINDOW = 10034,
        ID_BTN_SELECT_ALL = 10134,
        ID_BTN_DESELECT_ALL = 10135,
        ID_BTN_INVERT_SELECTION = 10136,
        ID_CHECK_TOTAL_AREA = 10037,
        IDC_CHECK_LPI = 10040,
        IDC_CHECK_EDGE = 10057,
        IDC_CHECK_ED = 10070,
        ID_BTN_BK_BG_EDGE_CHANGE = 10255,
        ID_STATIC_PATCH = 10107,
        IDC_STATIC_GYRATE = 10109,
        IDC_STATIC_MEAN = 10111,
        IDC_CHECK_PA_MN = 10112,
        IDC_CHECK_GYRATE_MN = 10113,
        IDC_STATIC_AMN = 10117,
        IDC_CHECK_PA_AMN = 10118,
        IDC_CHECK_GYRATE_AMN = 10119,
        IDC_STATIC_MD = 10120,
        IDC_CHECK_PA_MD = 10121,
        IDC_CHECK_GYRATE_MD = 10122,
        IDC_STATIC_RA = 10124,
        IDC_CHECK_PA_RA = 10125,
        IDC_CHECK_GYRATE_RA = 10126,
        IDC_STATIC_SD = 10127,
        IDC_CHECK_PA_SD = 10128,
        IDC_CHECK_GYRATE_SD = 10129,
        IDC_STATIC_CV = 10130,
        IDC_CHECK_PA_CV = 10131,
        IDC_CHECK_GYRATE_CV = 10132,
        IDC_STATIC_NOTE = 10133
    };

    CPNL_LandscapeAreaEdgeBASE();
    ~CPNL_LandscapeAreaEdgeBASE() override;

    // The defaults give the page's own id and a sunken border.
    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_AREA_EDGE,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    // The handlers are virtual, so a derived page can override them; OnBackgroundEdgeChange pairs
    // with the button held in m_btnBackgroundEdge.
    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    virtual void OnMetricChecked(wxCommandEvent& event);
    virtual void OnBackgroundEdgeChange(wxCommandEvent& event);

    // Of these pointers, only m_lblBackgroundEdge and m_btnBackgroundEdge are not checkboxes.
    wxCheckBox* m_chkTotalArea;
    wxCheckBox* m_chkLPI;
    wxCheckBox* m_chkTE;
    wxCheckBox* m_chkED;
    wxStaticText* m_lblBackgroundEdge;
    wxButton* m_btnBackgroundEdge;
    wxCheckBox* m_chkAREA_MN;
    wxCheckBox* m_chkGYRATE_MN;
    wxCheckBox* m_chkAREA_AM;
    wxCheckBox* m_chkGYRATE_AM;
    wxCheckBox* m_chkAREA_MD;
    wxCheckBox* m_chkGYRATE_MD;
    wxCheckBox* m_chkAREA_RA;
    wxCheckBox* m_chkGYRATE_RA;
    wxCheckBox* m_chkAREA_SD;
    wxCheckBox* m_chkGYRATE_SD;
    wxCheckBox* m_chkAREA_CV;
    wxCheckBox* m_chkGYRATE_CV;
};
