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

// wxIMPLEMENT_DYNAMIC_CLASS lets wxWidgets create the page by class name through the default
// constructor, so building it takes two steps: construct, then Create.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchContrastBASE, wxPanel);

// Each ID here must equal the one passed for the same control in CreateControls. The three button
// IDs are shared with the other metric pages, and all five checkbox IDs go to OnMetricChecked. The
// handlers are virtual, so a derived page's override is the one that runs.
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
    // Command events from the page's controls stop at this panel and do not climb to its parent.
    // Because the base handlers only skip, a click does nothing unless a derived class handles it.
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
    // BuildPageSkeleton returns the scrolled window through &sw, and every control below is
    // created with sw as its parent.
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_CONTRAST"), 10092, wxT("ID_SCROLLEDWINDOW6"), wxSize(100, 100), &sw, wxEXPAND | wxALL);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    m_chkEDGE = AddMetricCheckBox(sw, nullptr, 10451, _("Edge Contrast Index  (ECON)"), wxT("IDC_CHECK_EDGE"));
    wxWindow* group0 = AddLabel(sw, nullptr, 10459, _("Class Level Deviations"), wxEmptyString);
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10455, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0);
    // The deviation boxes get no label: the name box in their row and the heading over their
    // column say what they are.
    m_chkEDGECSD = AddMetricCheckBox(sw, nullptr, 10453, wxEmptyString, wxT("IDC_CHECK_EDGECSD"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10456, _("Percentile\n(CPS)"), wxT("IDC_STATIC_CPS"), 0);
    m_chkEDGECPS = AddMetricCheckBox(sw, nullptr, 10462, wxEmptyString, wxT("IDC_CHECK_EDGECPS"));
    wxWindow* group1 = AddLabel(sw, nullptr, 10460, _("Landscape Level Deviations"), wxEmptyString);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10457, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0);
    m_chkEDGELSD = AddMetricCheckBox(sw, nullptr, 10463, wxEmptyString, wxT("IDC_CHECK_EDGELSD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10458, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0);
    m_chkEDGELPS = AddMetricCheckBox(sw, nullptr, 10464, wxEmptyString, wxT("IDC_CHECK_EDGELPS"));
    // The table has one row of boxes per entry in names, with columns in heading order CSD, CPS,
    // LSD, LPS. Here that is one row of four, all beside ECON.
    MetricTable table;
    table.names = {m_chkEDGE};
    table.headings = {heading0, heading1, heading2, heading3};
    table.groupCaptions = {group0, group1};
    table.boxes = {
        {m_chkEDGECSD, m_chkEDGECPS, m_chkEDGELSD, m_chkEDGELPS},
    };
    AddItem(pageSizer, LayOutMetricTable(table), 0, wxALL, 5);
    FinishPageSkeleton(sw);
    // This is called last, once every pointer is set, so an override can reach all of them. Create
    // runs after construction, so the derived override is the one called.
    SetMetricToolTips();
}
