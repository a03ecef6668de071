/*
 * Declares a borderless wxPanel page holding fifteen metric checkboxes: AREA, PERIM and GYRATE,
 * plus copies of each suffixed CSD, CPS, LSD and LPS. It is built in two steps: the default
 * constructor, then Create, whose window ID defaults to 10098.
 */
#pragma once
// Generated layout of the patch area and edge page (form ID_CPNL_PATCH_AREA_EDGE).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

#define SYMBOL_CPNL_PATCHAREAEDGEBASE_IDNAME 10098
#define SYMBOL_CPNL_PATCHAREAEDGEBASE_STYLE wxBORDER_NONE

class CPNL_PatchAreaEdgeBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchAreaEdgeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchAreaEdgeBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_PATCHAREAEDGEBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_PATCHAREAEDGEBASE_STYLE);
    ~CPNL_PatchAreaEdgeBASE() override;

    void Init();
    void CreateControls();

    // These are virtual hooks that a derived page overrides. The base versions do nothing or call
    // Skip, which lets wxWidgets go on looking for another handler.
    virtual void SetMetricToolTips() {}
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    wxCheckBox* m_chkAREA;
    wxCheckBox* m_chkPERIM;
    wxCheckBox* m_chkGYRATE;
    wxCheckBox* m_chkAREA_CSD;
    wxCheckBox* m_chkPERIM_CSD;
    wxCheckBox* m_chkGYRATE_CSD;
    wxCheckBox* m_chkAREA_CPS;
    wxCheckBox* m_chkPERIM_CPS;
    wxCheckBox* m_chkGYRATE_CPS;
    wxCheckBox* m_chkAREA_LSD;
    wxCheckBox* m_chkPERIM_LSD;
    wxCheckBox* m_chkGYRATE_LSD;
    wxCheckBox* m_chkAREA_LPS;
    wxCheckBox* m_chkPERIM_LPS;
    wxCheckBox* m_chkGYRATE_LPS;
};
