/*
 * Declares the base panel of the class contrast page, a wxWidgets panel built in two steps:
 * default construction, then Create. It holds eight checkbox pointers for the page's metrics. Its
 * virtual handlers only skip their events, so a derived class overrides them to act on those
 * boxes.
 */
#pragma once
// Generated layout of the class contrast page (form ID_CPNL_CLASS_CONTRAST).

#include <wx/panel.h>

class wxCheckBox;
class wxStaticText;
class wxButton;

// Default window id that Create uses when the caller passes none.
#define SYMBOL_CPNL_CLASSCONTRASTBASE_IDNAME 10310
// Default style for Create: a sunken border around the panel.
#define SYMBOL_CPNL_CLASSCONTRASTBASE_STYLE wxBORDER_SUNKEN

class CPNL_ClassContrastBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ClassContrastBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ClassContrastBASE();
    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_CPNL_CLASSCONTRASTBASE_IDNAME,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = SYMBOL_CPNL_CLASSCONTRASTBASE_STYLE);
    ~CPNL_ClassContrastBASE() override;

    void Init();
    void CreateControls();

    // Each default handler calls Skip, so the event keeps looking for another handler unless an
    // override in a derived class handles it.
    virtual void OnSelectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeselectAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnInvertSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMetricChecked(wxCommandEvent& event) { event.Skip(); }

    wxCheckBox* m_chkCWED;
    wxCheckBox* m_chkTECI;
    wxCheckBox* m_chkECON_MN;
    wxCheckBox* m_chkECON_AM;
    wxCheckBox* m_chkECON_MD;
    wxCheckBox* m_chkECON_RA;
    wxCheckBox* m_chkECON_SD;
    wxCheckBox* m_chkECON_CV;
};
