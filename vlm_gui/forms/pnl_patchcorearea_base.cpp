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

// wxIMPLEMENT_DYNAMIC_CLASS lets wxWidgets create this page by class name through the default
// constructor, which is why Create is a separate step.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchCoreAreaBASE, wxPanel);

// Each of the fifteen checkbox IDs matches exactly one control made in CreateControls, listed
// column by column rather than in numeric order. A new metric box needs an entry here as well as
// its creation call, or its clicks never reach OnMetricChecked.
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
    // The constructor only nulls the pointers. No control exists until Create runs CreateControls.
    Init();
}

bool CPNL_PatchCoreAreaBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Command events stop at this panel. With the base handlers only skipping, a click from one of
    // its controls never reaches the parent window.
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
    // All fifteen pointers start null, so code that checks them before CreateControls sees null
    // rather than garbage.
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
    // sw comes back through the out-parameter and parents every control below. This page passes
    // wxEXPAND alone where the contrast page passes wxEXPAND | wxALL.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_CORE_AREA"), 10011, wxT("ID_SCROLLEDWINDOW5"), wxSize(100, 100), &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    // The three name checkboxes carry the labels, and their order here is the row order that
    // table.names repeats.
    m_chkCORE = AddMetricCheckBox(sw, nullptr, 10365, _("Core Area  (CORE)"), wxT("IDC_CHECK_CORE"));
    m_chkNCORE = AddMetricCheckBox(sw, nullptr, 10366, _("Number of Core Areas  (NCORE)"), wxT("IDC_CHECK_NCORE"));
    m_chkCAI = AddMetricCheckBox(sw, nullptr, 10367, _("Core Area Index  (CAI)"), wxT("IDC_CHECK_CAI"));
    wxWindow* group0 = AddLabel(sw, nullptr, 10370, _("Class Level Deviations"), wxEmptyString);
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10371, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0);
    // IDs inside a column skip by two. The CSD boxes take 10373, 10375 and 10377, and the CPS
    // boxes take 10374, 10376 and 10378 between them, so check both columns before reusing a
    // number.
    m_chkCORE_CSD = AddMetricCheckBox(sw, nullptr, 10373, wxEmptyString, wxT("IDC_CHECK_CORE_CSD"));
    m_chkNCORE_CSD = AddMetricCheckBox(sw, nullptr, 10375, wxEmptyString, wxT("IDC_CHECK_NCORE_CSD"));
    m_chkCAI_CSD = AddMetricCheckBox(sw, nullptr, 10377, wxEmptyString, wxT("IDC_CHECK_CAI_CSD"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10372, _("Percentile\n(CPS)"), wxT("IDC_STATIC_CPS"), 0);
    m_chkCORE_CPS = AddMetricCheckBox(sw, nullptr, 10374, wxEmptyString, wxT("IDC_CHECK_CORE_CPS"));
    m_chkNCORE_CPS = AddMetricCheckBox(sw, nullptr, 10376, wxEmptyString, wxT("IDC_CHECK_NCORE_CPS"));
    m_chkCAI_CPS = AddMetricCheckBox(sw, nullptr, 10378, wxEmptyString, wxT("IDC_CHECK_CAI_CPS"));
    wxWindow* group1 = AddLabel(sw, nullptr, 10385, _("Landscape Level Deviations"), wxEmptyString);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10383, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0);
    m_chkCORE_LSD = AddMetricCheckBox(sw, nullptr, 10386, wxEmptyString, wxT("IDC_CHECK_CORE_LSD"));
    m_chkNCORE_LSD = AddMetricCheckBox(sw, nullptr, 10388, wxEmptyString, wxT("IDC_CHECK_NCORE_LSD"));
    m_chkCAI_LSD = AddMetricCheckBox(sw, nullptr, 10390, wxEmptyString, wxT("IDC_CHECK_CAI_LSD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10384, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0);
    m_chkCORE_LPS = AddMetricCheckBox(sw, nullptr, 10387, wxEmptyString, wxT("IDC_CHECK_CORE_LPS"));
    m_chkNCORE_LPS = AddMetricCheckBox(sw, nullptr, 10389, wxEmptyString, wxT("IDC_CHECK_NCORE_LPS"));
    m_chkCAI_LPS = AddMetricCheckBox(sw, nullptr, 10391, wxEmptyString, wxT("IDC_CHECK_CAI_LPS"));
    // boxes[i][j] is the box for names[i] under headings[j]; for example, boxes[1][2] is
    // m_chkNCORE_LSD, ID 10388. The three rows of four pair with the three names and the four
    // headings, and the two group captions stand over the class pair and the landscape pair.
    MetricTable table;
    table.names = {m_chkCORE, m_chkNCORE, m_chkCAI};
    table.headings = {heading0, heading1, heading2, heading3};
    table.groupCaptions = {group0, group1};
    table.boxes = {
        {m_chkCORE_CSD, m_chkCORE_CPS, m_chkCORE_LSD, m_chkCORE_LPS},
        {m_chkNCORE_CSD, m_chkNCORE_CPS, m_chkNCORE_LSD, m_chkNCORE_LPS},
        {m_chkCAI_CSD, m_chkCAI_CPS, m_chkCAI_LSD, m_chkCAI_LPS},
    };
    AddItem(pageSizer, LayOutMetricTable(table), 0, wxALL, 5);
    // This runs only after the table has been added, once every control on the page exists.
    FinishPageSkeleton(sw);
    // This is called last so an override sees all fifteen pointers set. Because Create follows
    // construction, the derived override is the one reached.
    SetMetricToolTips();
}
