/*
 * Declares the two-step panel whose CreateControls fills fifteen check-box pointers and the
 * search-radius label and button; all of them are null from Init until then. The five inline
 * handlers only skip, so derived pages override them to act.
 */
#pragma once
// Generated layout of the patch aggregation page (form ID_CPNL_PATCH_AGGREGATION).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// The default id for Create; a caller that passes its own id leaves it unused.
#define SYMBOL_CPNL_PATCHAGGREGATIONBASE_IDNAME 10409
// The default style for Create: a panel with no border.
#define SYMBOL_CPNL_PATCHAGGREGATIONBASE_STYLE wxBORDER_NONE

class CPNL_PatchAggregationBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchAggregationBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchAggregationBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_PATCHAGGREGATIONBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_PATCHAGGREGATIONBASE_STYLE);
    ~CPNL_PatchAggregationBASE() override;

    void Init();
    void CreateControls();

    // Each inline handler marks its event as unhandled; the event table calls it virtually, so an
    // override in a derived page runs instead.
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSearchRadiusChange(wxCommandEvent& event) { event.Skip(); }

    wxCheckBox* m_chkENN;
    wxCheckBox* m_chkENN_CSD;
    wxCheckBox* m_chkENN_CPS;
    wxCheckBox* m_chkENN_LSD;
    wxCheckBox* m_chkENN_LPS;
    wxCheckBox* m_chkPROX;
    wxCheckBox* m_chkPROX_CSD;
    wxCheckBox* m_chkPROX_CPS;
    wxCheckBox* m_chkPROX_LSD;
    wxCheckBox* m_chkPROX_LPS;
    wxCheckBox* m_chkSIMI;
    wxCheckBox* m_chkSIMI_CSD;
    wxCheckBox* m_chkSIMI_CPS;
    wxCheckBox* m_chkSIMI_LSD;
    wxCheckBox* m_chkSIMI_LPS;
    // Kept as a member, unlike the headings, so that its text can be changed after creation.
    wxStaticText* m_lblSearchRadius;
    wxButton* m_btnSearchRadius;
};
