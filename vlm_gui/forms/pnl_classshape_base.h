/*
 * Declares the base panel of the class shape page: 31 checkbox pointers, PAFRAC plus a table of
 * five shape metrics by six distribution statistics. Default construction calls Init to null them,
 * and Create builds the window and lets CreateControls set them. The virtual handlers only skip
 * their events, so a derived class overrides them to act on the boxes. Alone among these pages it
 * adds an empty SetMetricToolTips hook.
 */
#pragma once
// Generated layout of the class shape page (form ID_CPNL_CLASS_SHAPE).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// Default id for Create, kept apart from every control id on the page.
#define SYMBOL_CPNL_CLASSSHAPEBASE_IDNAME 10095
#define SYMBOL_CPNL_CLASSSHAPEBASE_STYLE wxBORDER_SUNKEN

class CPNL_ClassShapeBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ClassShapeBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ClassShapeBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_CLASSSHAPEBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_CLASSSHAPEBASE_STYLE);
    ~CPNL_ClassShapeBASE() override;

    void Init();
    void CreateControls();

    // Empty in the base, so calling it has an effect only through an override.
    virtual void SetMetricToolTips() {}
    // Virtual so that the event table entries naming these base methods reach a derived override.
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    // PAFRAC comes first, then the table boxes grouped by statistic: MN for all five metrics, then
    // AM, MD, RA, SD and CV.
    wxCheckBox* m_chkPAFRAC;
    wxCheckBox* m_chkPARA_MN;
    wxCheckBox* m_chkSHAPE_MN;
    wxCheckBox* m_chkFRAC_MN;
    wxCheckBox* m_chkCIRCLE_MN;
    wxCheckBox* m_chkCONTIG_MN;
    wxCheckBox* m_chkPARA_AM;
    wxCheckBox* m_chkSHAPE_AM;
    wxCheckBox* m_chkFRAC_AM;
    wxCheckBox* m_chkCIRCLE_AM;
    wxCheckBox* m_chkCONTIG_AM;
    wxCheckBox* m_chkPARA_MD;
    wxCheckBox* m_chkSHAPE_MD;
    wxCheckBox* m_chkFRAC_MD;
    wxCheckBox* m_chkCIRCLE_MD;
    wxCheckBox* m_chkCONTIG_MD;
    wxCheckBox* m_chkPARA_RA;
    wxCheckBox* m_chkSHAPE_RA;
    wxCheckBox* m_chkFRAC_RA;
    wxCheckBox* m_chkCIRCLE_RA;
    wxCheckBox* m_chkCONTIG_RA;
    wxCheckBox* m_chkPARA_SD;
    wxCheckBox* m_chkSHAPE_SD;
    wxCheckBox* m_chkFRAC_SD;
    wxCheckBox* m_chkCIRCLE_SD;
    wxCheckBox* m_chkCONTIG_SD;
    wxCheckBox* m_chkPARA_CV;
    wxCheckBox* m_chkSHAPE_CV;
    wxCheckBox* m_chkFRAC_CV;
    wxCheckBox* m_chkCIRCLE_CV;
    wxCheckBox* m_chkCONTIG_CV;
};
