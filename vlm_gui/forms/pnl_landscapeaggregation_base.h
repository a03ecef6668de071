/*
 * Declares the aggregation page panel: its window ids, the Column enum that sizes the
 * per-statistic check box arrays, and the control pointers that Init nulls and CreateControls
 * fills.
 */
#pragma once
// Layout of the landscape "Aggregation" page (generated from the form design
// ID_CPNL_LANDSCAPE_AGGREGATION).

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class CPNL_LandscapeAggregationBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_LandscapeAggregationBASE);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CPNL_LANDSCAPE_AGGREGATION = 10257,
        ID_SCROLLEDWINDOW10 = 10482,
        ID_BTN_SELECT_ALL = 10342,
        ID_BTN_DESELECT_ALL = 10054,
        ID_BTN_INVERT_SELECTION = 10043,
        ID_STATIC_DISTRIBUTION = 10261,
        IDC_STATIC_MEAN = 10274,
        IDC_STATIC_AMN = 10275,
        IDC_STATIC_MD = 10276,
        IDC_STATIC_RA = 10277,
        IDC_STATIC_SD = 10278,
        IDC_STATIC_CV = 10279,
        IDC_CHECK_PROX_MN = 10280,  // PROX 10280-10285, SIMI 10286-10291, NNE 10292-10297
        IDC_CHECK_SIMI_MN = 10286,
        IDC_CHECK_NNE_MN = 10292,
        IDC_STATIC_PROX = 10304,
        IDC_STATIC_SIMI = 10305,
        IDC_STATIC_ENN = 10307,
        ID_LBL_SEARCH_RADIUS = 10259,
        ID_BTN_SEARCH_RADIUS_CHANGE = 10255,
        ID_CHECK_CONNECT = 10000,
        IDC_STATIC_THRESHOLD = 10352,
        ID_BTN_THRESHOLD_CHANGE = 10256,
        ID_CHECK_NP = 10471,
        ID_CHECK_PD = 10036,
        IDC_CHECK_DIVISION = 10355,
        IDC_CHECK_SPLIT = 10356,
        IDC_CHECK_MESH = 10357,
        IDC_CHECK_CONTAG = 10333,
        ID_CHK_IJI = 10000,
        IDC_CHECK_PLADJ = 10334,
        IDC_CHECK_AI = 10343,
        IDC_CHECK_LSI = 10039,
        IDC_CHECK_COHESION = 10346
    };

    // Column order matches the suffix and header arrays in CreateControls. COL_COUNT (6) gives the
    // array lengths and the loop bounds.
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

    CPNL_LandscapeAggregationBASE();
    ~CPNL_LandscapeAggregationBASE() override;

    // Two-step creation; the default id is the page's own id, 10257.
    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_LANDSCAPE_AGGREGATION,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxBORDER_SUNKEN);
    void Init();
    void CreateControls();

    virtual void OnSelectAll(wxCommandEvent& event);
    virtual void OnDeselectAll(wxCommandEvent& event);
    virtual void OnInvertSelection(wxCommandEvent& event);
    // One handler for every metric check box on the page.
    virtual void OnMetricChecked(wxCommandEvent& event);
    virtual void OnSearchRadiusChange(wxCommandEvent& event);
    virtual void OnThresholdDistanceChange(wxCommandEvent& event);

    // In creation order.
    wxCheckBox* m_chkPROX[COL_COUNT];
    wxCheckBox* m_chkSIMI[COL_COUNT];
    // The radius label and button come between SIMI and ENN in creation order.
    wxStaticText* m_lblSearchRadius;
    wxButton* m_btnSearchRadius;
    // Indexed by Column, like m_chkPROX and m_chkSIMI.
    wxCheckBox* m_chkENN[COL_COUNT];
    wxCheckBox* m_chkCONNECT;
    wxStaticText* m_lblThresholdDistance;
    wxButton* m_btnThresholdDistance;
    wxCheckBox* m_chkNP;
    wxCheckBox* m_chkPD;
    wxCheckBox* m_chkDIVISION;
    wxCheckBox* m_chkSPLIT;
    wxCheckBox* m_chkMESH;
    wxCheckBox* m_chkCONTAG;
    wxCheckBox* m_chkIJI;
    wxCheckBox* m_chkPLADJ;
    wxCheckBox* m_chkAI;
    wxCheckBox* m_chkLSI;
    wxCheckBox* m_chkCOHESION;
};
