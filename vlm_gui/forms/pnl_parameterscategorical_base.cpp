// Generated layout of a categorical-parameters page (registered; nothing
// builds its controls).

#include "pnl_parameterscategorical_base.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>

// Registers the class for creation by name through its default constructor. The class declares no
// Create or CreateControls of its own, so that path alone gives no controls.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ParametersCategoricalBASE, wxPanel);

// Entries match on both id and event type, so id 10447 reaches OnCheck10447 only through a
// check-box event, and the file picker id reaches its handler only through a picker-changed event.
wxBEGIN_EVENT_TABLE(CPNL_ParametersCategoricalBASE, wxPanel)
    EVT_RADIOBUTTON(10442, CPNL_ParametersCategoricalBASE::OnRadio10442)
    EVT_RADIOBUTTON(10443, CPNL_ParametersCategoricalBASE::OnRadio10443)
    EVT_CHECKBOX(10447, CPNL_ParametersCategoricalBASE::OnCheck10447)
    EVT_FILEPICKER_CHANGED(10227, CPNL_ParametersCategoricalBASE::OnFileChanged10227)
    EVT_RADIOBUTTON(10444, CPNL_ParametersCategoricalBASE::OnRadio10444)
    EVT_CHECKBOX(10087, CPNL_ParametersCategoricalBASE::OnCheck10087)
    EVT_CHECKBOX(10088, CPNL_ParametersCategoricalBASE::OnCheck10088)
    EVT_CHECKBOX(10089, CPNL_ParametersCategoricalBASE::OnCheck10089)
    EVT_CHECKBOX(10090, CPNL_ParametersCategoricalBASE::OnCheck10090)
    EVT_CHECKBOX(10106, CPNL_ParametersCategoricalBASE::OnCheck10106)
    EVT_RADIOBUTTON(10445, CPNL_ParametersCategoricalBASE::OnRadio10445)
    EVT_CHECKBOX(10446, CPNL_ParametersCategoricalBASE::OnCheck10446)
    EVT_CHECKBOX(10448, CPNL_ParametersCategoricalBASE::OnCheck10448)
    EVT_CHECKBOX(10450, CPNL_ParametersCategoricalBASE::OnCheck10450)
    EVT_RADIOBUTTON(10077, CPNL_ParametersCategoricalBASE::OnRadio10077)
    EVT_BUTTON(10701, CPNL_ParametersCategoricalBASE::OnButton10701)
    EVT_RADIOBUTTON(10079, CPNL_ParametersCategoricalBASE::OnRadio10079)
    EVT_BUTTON(10702, CPNL_ParametersCategoricalBASE::OnButton10702)
    EVT_RADIOBUTTON(10033, CPNL_ParametersCategoricalBASE::OnRadio10033)
    EVT_BUTTON(10703, CPNL_ParametersCategoricalBASE::OnButton10703)
wxEND_EVENT_TABLE()

CPNL_ParametersCategoricalBASE::CPNL_ParametersCategoricalBASE()
{
    // Only resets the members; the constructor does not create a window or any control.
    Init();
}

// Empty destructor: any child windows would belong to the panel and be destroyed by wx along with
// it.
CPNL_ParametersCategoricalBASE::~CPNL_ParametersCategoricalBASE() {}

void CPNL_ParametersCategoricalBASE::Init()
{
    // Nothing in the class assigns these pointers, so they stay null unless a derived page sets
    // them, and any use must check them first.
    m_Radio10442 = nullptr;
    m_Radio10443 = nullptr;
    m_Check10447 = nullptr;
    m_FilePicker10227 = nullptr;
    m_Radio10444 = nullptr;
    m_Check10087 = nullptr;
    m_Check10088 = nullptr;
    m_Check10089 = nullptr;
    m_Check10090 = nullptr;
    m_Check10106 = nullptr;
    m_Radio10445 = nullptr;
    m_Check10446 = nullptr;
    m_Check10448 = nullptr;
    m_Check10450 = nullptr;
    m_Radio10077 = nullptr;
    m_Button10701 = nullptr;
    m_Radio10079 = nullptr;
    m_Button10702 = nullptr;
    m_Radio10033 = nullptr;
    m_Button10703 = nullptr;
    // On freshly built strings, clear() keeps them empty; if Init is called again later, it
    // empties them once more.
    m_Text1.clear();
    m_Text2.clear();
    m_Text3.clear();
}

// Every handler below only calls Skip, which leaves the event unhandled so processing continues; a
// derived page gives it behaviour by overriding it.
void CPNL_ParametersCategoricalBASE::OnRadio10442(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10443(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10447(wxCommandEvent& event)
{
    event.Skip();
}

// Takes wxFileDirPickerEvent instead of wxCommandEvent, as EVT_FILEPICKER_CHANGED requires, and an
// override must keep that parameter type.
void CPNL_ParametersCategoricalBASE::OnFileChanged10227(wxFileDirPickerEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10444(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10087(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10088(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10089(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10090(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10106(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10445(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10446(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10448(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnCheck10450(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10077(wxCommandEvent& event)
{
    event.Skip();
}

// Button handlers follow the same pattern as the radio and check handlers, so a click does nothing
// until a derived page overrides them.
void CPNL_ParametersCategoricalBASE::OnButton10701(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10079(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnButton10702(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnRadio10033(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ParametersCategoricalBASE::OnButton10703(wxCommandEvent& event)
{
    event.Skip();
}
