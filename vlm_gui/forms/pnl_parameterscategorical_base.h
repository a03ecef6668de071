#pragma once
// Generated layout of a categorical-parameters page that no class derives
// from and whose controls nothing builds: the registered class, its control
// pointers (null) and its event table with one overridable handler per entry.

#include <wx/panel.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxRadioButton;

class CPNL_ParametersCategoricalBASE : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ParametersCategoricalBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ParametersCategoricalBASE();
    ~CPNL_ParametersCategoricalBASE() override;
    void Init();

    // One handler per event-table entry, in the table's order; each skips
    // its event unless a derived page overrides it.
    virtual void OnRadio10442(wxCommandEvent& event);
    virtual void OnRadio10443(wxCommandEvent& event);
    virtual void OnCheck10447(wxCommandEvent& event);
    virtual void OnFileChanged10227(wxFileDirPickerEvent& event);
    virtual void OnRadio10444(wxCommandEvent& event);
    virtual void OnCheck10087(wxCommandEvent& event);
    virtual void OnCheck10088(wxCommandEvent& event);
    virtual void OnCheck10089(wxCommandEvent& event);
    virtual void OnCheck10090(wxCommandEvent& event);
    virtual void OnCheck10106(wxCommandEvent& event);
    virtual void OnRadio10445(wxCommandEvent& event);
    virtual void OnCheck10446(wxCommandEvent& event);
    virtual void OnCheck10448(wxCommandEvent& event);
    virtual void OnCheck10450(wxCommandEvent& event);
    virtual void OnRadio10077(wxCommandEvent& event);
    virtual void OnButton10701(wxCommandEvent& event);
    virtual void OnRadio10079(wxCommandEvent& event);
    virtual void OnButton10702(wxCommandEvent& event);
    virtual void OnRadio10033(wxCommandEvent& event);
    virtual void OnButton10703(wxCommandEvent& event);

    // The controls of the entries above, in the same order.
    wxRadioButton* m_Radio10442;
    wxRadioButton* m_Radio10443;
    wxCheckBox* m_Check10447;
    wxFilePickerCtrl* m_FilePicker10227;
    wxRadioButton* m_Radio10444;
    wxCheckBox* m_Check10087;
    wxCheckBox* m_Check10088;
    wxCheckBox* m_Check10089;
    wxCheckBox* m_Check10090;
    wxCheckBox* m_Check10106;
    wxRadioButton* m_Radio10445;
    wxCheckBox* m_Check10446;
    wxCheckBox* m_Check10448;
    wxCheckBox* m_Check10450;
    wxRadioButton* m_Radio10077;
    wxButton* m_Button10701;
    wxRadioButton* m_Radio10079;
    wxButton* m_Button10702;
    wxRadioButton* m_Radio10033;
    wxButton* m_Button10703;
    // Texts of the layout (empty).
    wxString m_Text1;
    wxString m_Text2;
    wxString m_Text3;
};
