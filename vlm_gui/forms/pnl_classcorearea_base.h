/*
 * Declares the base panel of the class core area page. Default construction calls Init to null its
 * 22 checkbox pointers, and Create then builds the window and lets CreateControls set them. Four
 * pointers are single metrics; the other eighteen form a table of three metrics by six
 * distribution statistics. The virtual handlers only skip their events, so a derived class
 * overrides them to act on the boxes.
 */
#pragma once
// Generated layout of the class core area page (form ID_CPNL_CLASS_CORE_AREA).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// Default id for Create. It is distinct from every control id used on the page.
#define SYMBOL_CPNL_CLASSCOREAREABASE_IDNAME 10193
#define SYMBOL_CPNL_CLASSCOREAREABASE_STYLE wxBORDER_SUNKEN

class CPNL_ClassCoreAreaBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ClassCoreAreaBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ClassCoreAreaBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_CLASSCOREAREABASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_CLASSCOREAREABASE_STYLE);
    ~CPNL_ClassCoreAreaBASE() override;

    void Init();
    void CreateControls();

    // Virtual so that the event table entries, which name these base methods, dispatch to a
    // derived override.
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    // Four single-metric boxes come first, then the table boxes grouped by statistic: MN for CORE,
    // DCORE and CAI, then AM, and so on.
    wxCheckBox* m_chkTCA;
    wxCheckBox* m_chkCPLAND;
    wxCheckBox* m_chkNDCA;
    wxCheckBox* m_chkDCAD;
    wxCheckBox* m_chkCORE_MN;
    wxCheckBox* m_chkDCORE_MN;
    wxCheckBox* m_chkCAI_MN;
    wxCheckBox* m_chkCORE_AM;
    wxCheckBox* m_chkDCORE_AM;
    wxCheckBox* m_chkCAI_AM;
    wxCheckBox* m_chkCORE_MD;
    wxCheckBox* m_chkDCORE_MD;
    wxCheckBox* m_chkCAI_MD;
    wxCheckBox* m_chkCORE_RA;
    wxCheckBox* m_chkDCORE_RA;
    wxCheckBox* m_chkCAI_RA;
    wxCheckBox* m_chkCORE_SD;
    wxCheckBox* m_chkDCORE_SD;
    wxCheckBox* m_chkCAI_SD;
    wxCheckBox* m_chkCORE_CV;
    wxCheckBox* m_chkDCORE_CV;
    wxCheckBox* m_chkCAI_CV;
};
