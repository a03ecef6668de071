// The parameter page of the continuous model (registered, never built).

#include "pnl_continuousparameters.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace vlm
{

// Registered inside the namespace so that the toolkit knows the class by its
// plain name, "CPNL_ContinuousParameters".
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ContinuousParameters, wxPanel);

wxBEGIN_EVENT_TABLE(CPNL_ContinuousParameters, wxPanel)
    EVT_RADIOBUTTON(10381, CPNL_ContinuousParameters::OnOptionChanged)
    EVT_RADIOBUTTON(10410, CPNL_ContinuousParameters::OnOptionChanged)
    EVT_RADIOBUTTON(10454, CPNL_ContinuousParameters::OnOptionChanged)
    EVT_RADIOBUTTON(10466, CPNL_ContinuousParameters::OnOptionChanged)
wxEND_EVENT_TABLE()

CPNL_ContinuousParameters::CPNL_ContinuousParameters()
    : m_Control1(nullptr), m_Control2(nullptr), m_Control3(nullptr), m_Control4(nullptr), m_Control5(nullptr),
      m_Control6(nullptr), m_Control7(nullptr), m_Control8(nullptr), m_Control9(nullptr), m_Control10(nullptr),
      m_Control11(nullptr)
{
}

CPNL_ContinuousParameters::~CPNL_ContinuousParameters() {}

void CPNL_ContinuousParameters::OnOptionChanged(wxCommandEvent&)
{
    // The page never has controls; a build that adds them gets the rules
    // without a null control ever being touched.
    const bool a = m_Control2 && m_Control2->GetValue();
    const bool b = m_Control5 && m_Control5->GetValue();
    const bool ticked8 = m_Control8 && m_Control8->GetValue();
    const bool ticked10 = m_Control10 && m_Control10->GetValue();
    struct Rule
    {
        wxWindow* control;
        bool enabled;
    };
    const Rule rules[] = {
        {m_Control3, a},  {m_Control4, a},            {m_Control6, b},
        {m_Control7, b},  {m_Control8, b},            {m_Control10, b},
        {m_Control9, b && ticked8},                   {m_Control11, b && ticked10},
    };
    for (const Rule& rule : rules)
        if (rule.control)
            rule.control->Enable(rule.enabled);
}

} // namespace vlm
