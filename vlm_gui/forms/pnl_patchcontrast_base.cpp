// Generated layout of the patch contrast page (form ID_CPNL_PATCH_CONTRAST).

#include "pnl_patchcontrast_base.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "pnl_metricframe.h"

using namespace vlm;

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchContrastBASE, wxPanel);

wxBEGIN_EVENT_TABLE(CPNL_PatchContrastBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_PatchContrastBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_PatchContrastBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_PatchContrastBASE::OnInvertSelection)
    EVT_CHECKBOX(10451, CPNL_PatchContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10453, CPNL_PatchContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10462, CPNL_PatchContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10463, CPNL_PatchContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10464, CPNL_PatchContrastBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_PatchContrastBASE::CPNL_PatchContrastBASE()
{
    Init();
}

bool CPNL_PatchContrastBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_PATCH_CONTRAST"));
    Centre(wxBOTH);
    return true;
}

CPNL_PatchContrastBASE::~CPNL_PatchContrastBASE() = default;

void CPNL_PatchContrastBASE::Init()
{
    m_chkEDGE = nullptr;
    m_chkEDGECSD = nullptr;
    m_chkEDGECPS = nullptr;
    m_chkEDGELSD = nullptr;
    m_chkEDGELPS = nullptr;
}

void CPNL_PatchContrastBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_CONTRAST"), 10092, wxT("ID_SCROLLEDWINDOW6"), wxSize(100, 100), &sw, wxEXPAND | wxALL);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(pageSizer, row1, 0, wxALL, 5);
    wxBoxSizer* col2 = new wxBoxSizer(wxVERTICAL);
    AddItem(row1, col2, 0, wxALIGN_BOTTOM | wxRIGHT | wxTOP | wxBOTTOM, 5);
    wxBoxSizer* col3 = new wxBoxSizer(wxVERTICAL);
    AddItem(col2, col3, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_chkEDGE = AddMetricCheckBox(sw, col3, 10451, _("Edge Contrast Index  (ECON)"), wxT("IDC_CHECK_EDGE"), wxALIGN_CENTER_HORIZONTAL | wxRIGHT | wxTOP | wxBOTTOM, 5);
    wxStaticBox* box4 = new wxStaticBox(sw, 10459, _("Class Level Deviations"));
    wxStaticBoxSizer* boxSizer5 = new wxStaticBoxSizer(box4, wxHORIZONTAL);
    AddItem(row1, boxSizer5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxBoxSizer* col6 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer5, col6, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddStyledLabel(sw, col6, 10455, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_chkEDGECSD = AddMetricCheckBox(sw, col6, 10453, wxEmptyString, wxT("IDC_CHECK_EDGECSD"), wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    wxBoxSizer* col7 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer5, col7, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddStyledLabel(sw, col7, 10456, _("Percentile\n(CPS)"), wxT("IDC_STATIC_CPS"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_chkEDGECPS = AddMetricCheckBox(sw, col7, 10462, wxEmptyString, wxT("IDC_CHECK_EDGECPS"), wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    wxStaticBox* box8 = new wxStaticBox(sw, 10460, _("Landscape Level Deviations"));
    wxStaticBoxSizer* boxSizer9 = new wxStaticBoxSizer(box8, wxHORIZONTAL);
    AddItem(row1, boxSizer9, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxBoxSizer* col10 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer9, col10, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddStyledLabel(sw, col10, 10457, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_chkEDGELSD = AddMetricCheckBox(sw, col10, 10463, wxEmptyString, wxT("IDC_CHECK_EDGELSD"), wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    wxBoxSizer* col11 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer9, col11, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddStyledLabel(sw, col11, 10458, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_chkEDGELPS = AddMetricCheckBox(sw, col11, 10464, wxEmptyString, wxT("IDC_CHECK_EDGELPS"), wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    FinishPageSkeleton(sw);
    SetMetricToolTips();
}
