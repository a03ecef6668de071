/*
 * Declares the borderless patch core area page: the default constructor, then Create with default
 * window ID 10363. CreateControls sets fifteen checkbox pointers, one for each of CORE, NCORE and
 * CAI plus four deviation boxes each. The virtual handlers only skip their events until a derived
 * page overrides them.
 */
#pragma once
// Generated layout of the patch core area page (form ID_CPNL_PATCH_CORE_AREA).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

#define SYMBOL_CPNL_PATCHCOREAREABASE_IDNAME 10363
#define SYMBOL_CPNL_PATCHCOREAREABASE_STYLE wxBORDER_NONE

class CPNL_PatchCoreAreaBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchCoreAreaBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchCoreAreaBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_PATCHCOREAREABASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_PATCHCOREAREABASE_STYLE);
    ~CPNL_PatchCoreAreaBASE() override;

    void Init();
    void CreateControls();

    virtual void SetMetricToolTips() {}
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    // These are set by CreateControls and stay null between construction and Create. wxWidgets
    // destroys child windows with their parent, and the default destructor deletes none of them.
    wxCheckBox* m_chkCORE;
    wxCheckBox* m_chkNCORE;
    wxCheckBox* m_chkCAI;
    wxCheckBox* m_chkCORE_CSD;
    wxCheckBox* m_chkNCORE_CSD;
    wxCheckBox* m_chkCAI_CSD;
    wxCheckBox* m_chkCORE_CPS;
    wxCheckBox* m_chkNCORE_CPS;
    wxCheckBox* m_chkCAI_CPS;
    wxCheckBox* m_chkCORE_LSD;
    wxCheckBox* m_chkNCORE_LSD;
    wxCheckBox* m_chkCAI_LSD;
    wxCheckBox* m_chkCORE_LPS;
    wxCheckBox* m_chkNCORE_LPS;
    wxCheckBox* m_chkCAI_LPS;
};
