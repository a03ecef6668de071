/*
 * Declares the borderless patch contrast page, built by the default constructor and then Create,
 * whose window ID defaults to 10449. CreateControls sets the five checkbox pointers: one for ECON
 * and four for its deviations. The virtual handlers it routes events to only skip until a derived
 * page overrides them.
 */
#pragma once
// Generated layout of the patch contrast page (form ID_CPNL_PATCH_CONTRAST).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

#define SYMBOL_CPNL_PATCHCONTRASTBASE_IDNAME 10449
#define SYMBOL_CPNL_PATCHCONTRASTBASE_STYLE wxBORDER_NONE

class CPNL_PatchContrastBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchContrastBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchContrastBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_PATCHCONTRASTBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_PATCHCONTRASTBASE_STYLE);
    ~CPNL_PatchContrastBASE() override;

    void Init();
    void CreateControls();

    virtual void SetMetricToolTips() {}
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    wxCheckBox* m_chkEDGE;
    wxCheckBox* m_chkEDGECSD;
    wxCheckBox* m_chkEDGECPS;
    wxCheckBox* m_chkEDGELSD;
    wxCheckBox* m_chkEDGELPS;
};
