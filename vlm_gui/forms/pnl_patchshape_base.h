/*
 * Declares the borderless patch shape page, built by the default constructor and then Create,
 * whose window ID defaults to 10235. It holds twenty-five checkbox pointers: PARA, SHAPE, FRAC,
 * CIRCLE and CONTIG, plus CSD, CPS, LSD and LPS copies of each.
 */
#pragma once
// Generated layout of the patch shape page (form ID_CPNL_PATCH_SHAPE).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

#define SYMBOL_CPNL_PATCHSHAPEBASE_IDNAME 10235
#define SYMBOL_CPNL_PATCHSHAPEBASE_STYLE wxBORDER_NONE

class CPNL_PatchShapeBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchShapeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchShapeBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_PATCHSHAPEBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_PATCHSHAPEBASE_STYLE);
    ~CPNL_PatchShapeBASE() override;

    void Init();
    void CreateControls();

    // CreateControls calls SetMetricToolTips as its last step, and the event table sends the three
    // buttons and every checkbox to the On handlers. A derived page overrides these; the base
    // handlers call Skip, and because the panel blocks command events, a skipped event goes no
    // further.
    virtual void SetMetricToolTips() {}
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    // These pointers are null until CreateControls and are not deleted by the default destructor,
    // because wxWidgets destroys child windows with their parent.
    wxCheckBox* m_chkPARA;
    wxCheckBox* m_chkSHAPE;
    wxCheckBox* m_chkFRAC;
    wxCheckBox* m_chkCIRCLE;
    wxCheckBox* m_chkCONTIG;
    wxCheckBox* m_chkPARA_CSD;
    wxCheckBox* m_chkSHAPE_CSD;
    wxCheckBox* m_chkFRAC_CSD;
    wxCheckBox* m_chkCIRCLE_CSD;
    wxCheckBox* m_chkCONTIG_CSD;
    wxCheckBox* m_chkPARA_CPS;
    wxCheckBox* m_chkSHAPE_CPS;
    wxCheckBox* m_chkFRAC_CPS;
    wxCheckBox* m_chkCIRCLE_CPS;
    wxCheckBox* m_chkCONTIG_CPS;
    wxCheckBox* m_chkPARA_LSD;
    wxCheckBox* m_chkSHAPE_LSD;
    wxCheckBox* m_chkFRAC_LSD;
    wxCheckBox* m_chkCIRCLE_LSD;
    wxCheckBox* m_chkCONTIG_LSD;
    wxCheckBox* m_chkPARA_LPS;
    wxCheckBox* m_chkSHAPE_LPS;
    wxCheckBox* m_chkFRAC_LPS;
    wxCheckBox* m_chkCIRCLE_LPS;
    wxCheckBox* m_chkCONTIG_LPS;
};
