// Generated layout of the patch area and edge page (form ID_CPNL_PATCH_AREA_EDGE).

#include "pnl_patchareaedge_base.h"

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

// Registers the class for creation by name through the default constructor; Create builds the
// window later.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchAreaEdgeBASE, wxPanel);

// Fifteen check-box ids go to OnMetricChecked. The ids do not follow the layout (AREA_LSD is 10141
// while AREA_LPS is 10172), so each one must be checked against its control in CreateControls.
wxBEGIN_EVENT_TABLE(CPNL_PatchAreaEdgeBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_PatchAreaEdgeBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_PatchAreaEdgeBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_PatchAreaEdgeBASE::OnInvertSelection)
    EVT_CHECKBOX(10100, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10101, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10102, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10114, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10116, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10138, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10115, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10123, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10139, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10141, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10173, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10175, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10172, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10174, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10176, CPNL_PatchAreaEdgeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_PatchAreaEdgeBASE::CPNL_PatchAreaEdgeBASE()
{
    // Only nulls the pointers; no control exists until Create runs.
    Init();
}

bool CPNL_PatchAreaEdgeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before the window is created, so command events from the page stop at this panel instead
    // of climbing to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_PATCH_AREA_EDGE"));
    Centre(wxBOTH);
    // Runs after CreateControls, so the controls already exist when the tooltips are set; it is
    // the only Create among these pages that makes this call.
    SetMetricToolTips();
    return true;
}

// The controls are child windows, so wx destroys them along with the panel.
CPNL_PatchAreaEdgeBASE::~CPNL_PatchAreaEdgeBASE() = default;

void CPNL_PatchAreaEdgeBASE::Init()
{
    // The pointers are listed in rows by statistic, while CreateControls fills them column by
    // column.
    m_chkAREA = nullptr;
    m_chkPERIM = nullptr;
    m_chkGYRATE = nullptr;
    m_chkAREA_CSD = nullptr;
    m_chkPERIM_CSD = nullptr;
    m_chkGYRATE_CSD = nullptr;
    m_chkAREA_CPS = nullptr;
    m_chkPERIM_CPS = nullptr;
    m_chkGYRATE_CPS = nullptr;
    m_chkAREA_LSD = nullptr;
    m_chkPERIM_LSD = nullptr;
    m_chkGYRATE_LSD = nullptr;
    m_chkAREA_LPS = nullptr;
    m_chkPERIM_LPS = nullptr;
    m_chkGYRATE_LPS = nullptr;
}

void CPNL_PatchAreaEdgeBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // The scrolled window gets wxDefaultSize here, where the other pages pass an explicit size.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_AREA_EDGE"), 10006, wxT("ID_SCROLLEDWINDOW3"), wxDefaultSize, &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    // The three row names are check boxes with captions, created before the grid; no sizer is
    // given, so they reach the layout only through the table.
    m_chkAREA = AddMetricCheckBox(sw, nullptr, 10100, _("Patch Area  (AREA)"), wxT("IDC_CHECK_AREA"));
    m_chkPERIM = AddMetricCheckBox(sw, nullptr, 10101, _("Patch Perimeter  (PERIM)"), wxT("IDC_CHECK_PERIM"));
    m_chkGYRATE = AddMetricCheckBox(sw, nullptr, 10102, _("Radius of Gyration  (GYRATE)"), wxT("IDC_CHECK_GYRATE"));
    // Group captions have no id and no window name; they are reached only through
    // table.groupCaptions.
    wxWindow* group0 = AddLabel(sw, nullptr, wxID_ANY, _("Class-Level Deviations"), wxEmptyString);
    // Creation goes column by column: each heading comes just before the three boxes beneath it,
    // and wx tab order follows that creation order.
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10231, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0);
    m_chkAREA_CSD = AddMetricCheckBox(sw, nullptr, 10114, wxEmptyString, wxT("IDC_CHECK_AREA_CSD"));
    m_chkPERIM_CSD = AddMetricCheckBox(sw, nullptr, 10116, wxEmptyString, wxT("IDC_CHECK_PERIM_CSD"));
    m_chkGYRATE_CSD = AddMetricCheckBox(sw, nullptr, 10138, wxEmptyString, wxT("IDC_CHECK_GYRATE_CSD"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10232, _("Percentile\n (CPS)"), wxT("IDC_STATIC_CPS"), 0);
    m_chkAREA_CPS = AddMetricCheckBox(sw, nullptr, 10115, wxEmptyString, wxT("IDC_CHECK_AREA_CPS"));
    m_chkPERIM_CPS = AddMetricCheckBox(sw, nullptr, 10123, wxEmptyString, wxT("IDC_CHECK_PERIM_CPS"));
    m_chkGYRATE_CPS = AddMetricCheckBox(sw, nullptr, 10139, wxEmptyString, wxT("IDC_CHECK_GYRATE_CPS"));
    wxWindow* group1 = AddLabel(sw, nullptr, wxID_ANY, _("Landscape-Level Deviations"), wxEmptyString);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10233, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0);
    m_chkAREA_LSD = AddMetricCheckBox(sw, nullptr, 10141, wxEmptyString, wxT("IDC_CHECK_AREA_LSD"));
    m_chkPERIM_LSD = AddMetricCheckBox(sw, nullptr, 10173, wxEmptyString, wxT("IDC_CHECK_PERIM_LSD"));
    m_chkGYRATE_LSD = AddMetricCheckBox(sw, nullptr, 10175, wxEmptyString, wxT("IDC_CHECK_GYRATE_LSD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10234, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0);
    m_chkAREA_LPS = AddMetricCheckBox(sw, nullptr, 10172, wxEmptyString, wxT("IDC_CHECK_AREA_LPS"));
    m_chkPERIM_LPS = AddMetricCheckBox(sw, nullptr, 10174, wxEmptyString, wxT("IDC_CHECK_PERIM_LPS"));
    m_chkGYRATE_LPS = AddMetricCheckBox(sw, nullptr, 10176, wxEmptyString, wxT("IDC_CHECK_GYRATE_LPS"));
    MetricTable table;
    table.names = {m_chkAREA, m_chkPERIM, m_chkGYRATE};
    table.headings = {heading0, heading1, heading2, heading3};
    // This page alone sets groupCaptions: two captions, class-level before landscape-level, over
    // four headings.
    table.groupCaptions = {group0, group1};
    // Row-major, like the other pages; for example, boxes[1][3] is m_chkPERIM_LPS, on the PERIM
    // row under heading3.
    table.boxes = {
        {m_chkAREA_CSD, m_chkAREA_CPS, m_chkAREA_LSD, m_chkAREA_LPS},
        {m_chkPERIM_CSD, m_chkPERIM_CPS, m_chkPERIM_LSD, m_chkPERIM_LPS},
        {m_chkGYRATE_CSD, m_chkGYRATE_CPS, m_chkGYRATE_LSD, m_chkGYRATE_LPS},
    };
    // The table goes straight into the page sizer, with no framing static box.
    AddItem(pageSizer, LayOutMetricTable(table), 0, wxALL, 5);
    // Passes an explicit 600 by 400 size, where the other pages call FinishPageSkeleton with only
    // the pane.
    FinishPageSkeleton(sw, wxSize(600, 400));
}
