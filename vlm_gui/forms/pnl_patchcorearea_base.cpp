// Generated layout of the patch core area page (form ID_CPNL_PATCH_CORE_AREA).

#include "pnl_patchcorearea_base.h"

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

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchCoreAreaBASE, wxPanel);

wxBEGIN_EVENT_TABLE(CPNL_PatchCoreAreaBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_PatchCoreAreaBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_PatchCoreAreaBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_PatchCoreAreaBASE::OnInvertSelection)
    EVT_CHECKBOX(10365, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10366, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10367, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10373, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10375, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10377, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10374, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10376, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10378, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10386, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10388, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10390, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10387, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10389, CPNL_PatchCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10391, CPNL_PatchCoreAreaBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_PatchCoreAreaBASE::CPNL_PatchCoreAreaBASE()
{
    Init();
}

bool CPNL_PatchCoreAreaBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_PATCH_CORE_AREA"));
    Centre(wxBOTH);
    return true;
}

CPNL_PatchCoreAreaBASE::~CPNL_PatchCoreAreaBASE() = default;

void CPNL_PatchCoreAreaBASE::Init()
{
    m_chkCORE = nullptr;
    m_chkNCORE = nullptr;
    m_chkCAI = nullptr;
    m_chkCORE_CSD = nullptr;
    m_chkNCORE_CSD = nullptr;
    m_chkCAI_CSD = nullptr;
    m_chkCORE_CPS = nullptr;
    m_chkNCORE_CPS = nullptr;
    m_chkCAI_CPS = nullptr;
    m_chkCORE_LSD = nullptr;
    m_chkNCORE_LSD = nullptr;
    m_chkCAI_LSD = nullptr;
    m_chkCORE_LPS = nullptr;
    m_chkNCORE_LPS = nullptr;
    m_chkCAI_LPS = nullptr;
}

void CPNL_PatchCoreAreaBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_CORE_AREA"), 10011, wxT("ID_SCROLLEDWINDOW5"), wxSize(100, 100), &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(pageSizer, row1, 0, wxALL, 5);
    wxBoxSizer* col2 = new wxBoxSizer(wxVERTICAL);
    AddItem(row1, col2, 0, wxALL | wxALIGN_BOTTOM, 5);
    wxBoxSizer* col3 = new wxBoxSizer(wxVERTICAL);
    AddItem(col2, col3, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCORE = AddMetricCheckBox(sw, col3, 10365, _("Core Area  (CORE)"), wxT("IDC_CHECK_CORE"), wxALL, 5);
    m_chkNCORE = AddMetricCheckBox(sw, col3, 10366, _("Number of Core Areas  (NCORE)"), wxT("IDC_CHECK_NCORE"), wxALL, 5);
    m_chkCAI = AddMetricCheckBox(sw, col3, 10367, _("Core Area Index  (CAI)"), wxT("IDC_CHECK_CAI"), wxALL, 5);
    wxStaticBox* box4 = new wxStaticBox(sw, 10370, _("Class Level Deviations"));
    wxStaticBoxSizer* boxSizer5 = new wxStaticBoxSizer(box4, wxHORIZONTAL);
    AddItem(row1, boxSizer5, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    wxBoxSizer* col6 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer5, col6, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    AddStyledLabel(sw, col6, 10371, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCORE_CSD = AddMetricCheckBox(sw, col6, 10373, wxEmptyString, wxT("IDC_CHECK_CORE_CSD"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkNCORE_CSD = AddMetricCheckBox(sw, col6, 10375, wxEmptyString, wxT("IDC_CHECK_NCORE_CSD"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCAI_CSD = AddMetricCheckBox(sw, col6, 10377, wxEmptyString, wxT("IDC_CHECK_CAI_CSD"), wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    wxBoxSizer* col7 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer5, col7, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    AddStyledLabel(sw, col7, 10372, _("Percentile\n(CPS)"), wxT("IDC_STATIC_CPS"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCORE_CPS = AddMetricCheckBox(sw, col7, 10374, wxEmptyString, wxT("IDC_CHECK_CORE_CPS"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkNCORE_CPS = AddMetricCheckBox(sw, col7, 10376, wxEmptyString, wxT("IDC_CHECK_NCORE_CPS"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCAI_CPS = AddMetricCheckBox(sw, col7, 10378, wxEmptyString, wxT("IDC_CHECK_CAI_CPS"), wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    wxStaticBox* box8 = new wxStaticBox(sw, 10385, _("Landscape Level Deviations"));
    wxStaticBoxSizer* boxSizer9 = new wxStaticBoxSizer(box8, wxHORIZONTAL);
    AddItem(row1, boxSizer9, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    wxBoxSizer* col10 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer9, col10, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    AddStyledLabel(sw, col10, 10383, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCORE_LSD = AddMetricCheckBox(sw, col10, 10386, wxEmptyString, wxT("IDC_CHECK_CORE_LSD"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkNCORE_LSD = AddMetricCheckBox(sw, col10, 10388, wxEmptyString, wxT("IDC_CHECK_NCORE_LSD"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCAI_LSD = AddMetricCheckBox(sw, col10, 10390, wxEmptyString, wxT("IDC_CHECK_CAI_LSD"), wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    wxBoxSizer* col11 = new wxBoxSizer(wxVERTICAL);
    AddItem(boxSizer9, col11, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    AddStyledLabel(sw, col11, 10384, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCORE_LPS = AddMetricCheckBox(sw, col11, 10387, wxEmptyString, wxT("IDC_CHECK_CORE_LPS"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkNCORE_LPS = AddMetricCheckBox(sw, col11, 10389, wxEmptyString, wxT("IDC_CHECK_NCORE_LPS"), wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkCAI_LPS = AddMetricCheckBox(sw, col11, 10391, wxEmptyString, wxT("IDC_CHECK_CAI_LPS"), wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    FinishPageSkeleton(sw);
    SetMetricToolTips();
}
