/*
 * Declares the class area and edge page. Init nulls the control pointers, and Create builds the
 * window and assigns them through CreateControls. The virtual handlers only Skip by default and
 * are meant for a derived class to override; OnBackgroundEdgeChange serves the single "..."
 * button.
 */
#pragma once
// Generated layout of the class area and edge page (form ID_CPNL_CLASS_AREA_EDGE).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// Default ID and sunken-border style, used when Create gets no arguments for them.
#define SYMBOL_CPNL_CLASSAREAEDGEBASE_IDNAME 10031
#define SYMBOL_CPNL_CLASSAREAEDGEBASE_STYLE wxBORDER_SUNKEN

class CPNL_ClassAreaEdgeBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ClassAreaEdgeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ClassAreaEdgeBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_CLASSAREAEDGEBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_CLASSAREAEDGEBASE_STYLE);
    ~CPNL_ClassAreaEdgeBASE() override;

    void Init();
    void CreateControls();

    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBackgroundEdgeChange(wxCommandEvent& event) { event.Skip(); }

    wxCheckBox* m_chkTA;
    wxCheckBox* m_chkPLAND;
    wxCheckBox* m_chkLPI;
    wxCheckBox* m_chkEDGE;
    wxCheckBox* m_chkED;
    wxStaticText* m_lblBackgroundEdge;
    wxButton* m_btnBackgroundEdge;
    // The twelve grid boxes are declared in pairs, patch area then radius of gyration for each
    // statistic, matching the order they are created in.
    wxCheckBox* m_chkPA_MN;
    wxCheckBox* m_chkGYRATE_MN;
    wxCheckBox* m_chkPA_AMN;
    wxCheckBox* m_chkGYRATE_AMN;
    wxCheckBox* m_chkPA_MD;
    wxCheckBox* m_chkGYRATE_MD;
    wxCheckBox* m_chkPA_RA;
    wxCheckBox* m_chkGYRATE_RA;
    wxCheckBox* m_chkPA_SD;
    wxCheckBox* m_chkGYRATE_SD;
    wxCheckBox* m_chkPA_CV;
    wxCheckBox* m_chkGYRATE_CV;
};
