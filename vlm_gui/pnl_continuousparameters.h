#pragma once
// The parameter page of the continuous model. It exists as a registered class
// only: it has no operation that builds controls, so its control pointers
// stay null and its one handler never runs. Nothing in the program makes it.

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace vlm
{

class CPNL_ContinuousParameters : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_ContinuousParameters);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ContinuousParameters();
    ~CPNL_ContinuousParameters() override;

    // Enables the controls that belong to the chosen options: 3 and 4 with
    // option 2; 6, 7, 8 and 10 with option 5; 9 with option 5 and box 8
    // ticked; 11 with option 5 and box 10 ticked. Control 1 stays as it is.
    void OnOptionChanged(wxCommandEvent& event);

    // Controls 1 to 11, in this order (null: never built).
    wxRadioButton* m_Control1;
    wxRadioButton* m_Control2;
    wxTextCtrl* m_Control3;
    wxButton* m_Control4;
    wxRadioButton* m_Control5;
    wxTextCtrl* m_Control6;
    wxButton* m_Control7;
    wxCheckBox* m_Control8;
    wxTextCtrl* m_Control9;
    wxCheckBox* m_Control10;
    wxTextCtrl* m_Control11;
};

} // namespace vlm
