/*
 * Declares the class aggregation page as a wxPanel built in two steps. The default constructor
 * only nulls the control pointers through Init, and Create makes the window and then fills them
 * through CreateControls. The event table sends clicks to the virtual On handlers, which by
 * default only call Skip. A derived class overrides the handlers it needs and reads check states
 * through the public pointers.
 */
#pragma once
// Generated layout of the class aggregation page (form ID_CPNL_CLASS_AGGREGATION).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// Default ID and style for Create; the sunken border applies unless a caller passes its own style.
#define SYMBOL_CPNL_CLASSAGGREGATIONBASE_IDNAME 10257
#define SYMBOL_CPNL_CLASSAGGREGATIONBASE_STYLE wxBORDER_SUNKEN

class CPNL_ClassAggregationBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ClassAggregationBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ClassAggregationBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_CLASSAGGREGATIONBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_CLASSAGGREGATIONBASE_STYLE);
    ~CPNL_ClassAggregationBASE() override;

    void Init();
    void CreateControls();

    // Skip lets the event go on to any other handler; with the block-events style set in Create,
    // it still stops at this panel.
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSearchRadiusChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnThresholdDistanceChange(wxCommandEvent& event) { event.Skip(); }

    // Non-owning pointers to child windows of the page, each null until CreateControls assigns it.
    wxCheckBox* m_chkNNE_MN;
    wxCheckBox* m_chkNNE_AM;
    wxCheckBox* m_chkNNE_MD;
    wxCheckBox* m_chkNNE_RA;
    wxCheckBox* m_chkNNE_SD;
    wxCheckBox* m_chkNNE_CV;
    wxCheckBox* m_chkPROX_MN;
    wxCheckBox* m_chkPROX_AM;
    wxCheckBox* m_chkPROX_MD;
    wxCheckBox* m_chkPROX_RA;
    wxCheckBox* m_chkPROX_SD;
    wxCheckBox* m_chkPROX_CV;
    wxStaticText* m_lblSearchRadius;
    wxButton* m_btnSearchRadius;
    wxCheckBox* m_chkSIMI_MN;
    wxCheckBox* m_chkSIMI_AM;
    wxCheckBox* m_chkSIMI_MD;
    wxCheckBox* m_chkSIMI_RA;
    wxCheckBox* m_chkSIMI_SD;
    wxCheckBox* m_chkSIMI_CV;
    wxCheckBox* m_chkCONNECT;
    wxStaticText* m_lblThresholdDistance;
    wxButton* m_btnThresholdDistance;
    wxCheckBox* m_chkNP;
    wxCheckBox* m_chkPD;
    wxCheckBox* m_chkDIVISION;
    wxCheckBox* m_chkSPLIT;
    wxCheckBox* m_chkMESH;
    wxCheckBox* m_chkIJI;
    wxCheckBox* m_chkPLADJ;
    wxCheckBox* m_chkAI;
    wxCheckBox* m_chkCLUMPY;
    wxCheckBox* m_chkLSI;
    wxCheckBox* m_chkNLSI;
    wxCheckBox* m_chkCOHESION;
};
