// Generated layout of the patch shape page (form ID_CPNL_PATCH_SHAPE).

#include "pnl_patchshape_base.h"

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

// wxIMPLEMENT_DYNAMIC_CLASS needs the default constructor, so the page is always built as
// construct-then-Create.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchShapeBASE, wxPanel);

// The twenty-five checkbox IDs are five name boxes plus twenty deviation boxes, each matching one
// call in CreateControls. The numbers are not contiguous: the LSD column, for example, runs 10271,
// 10298, 10300, 10308, 10313. Look up an ID here and in CreateControls before reusing it, since a
// clash would send two controls to the same handler.
wxBEGIN_EVENT_TABLE(CPNL_PatchShapeBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_PatchShapeBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_PatchShapeBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_PatchShapeBASE::OnInvertSelection)
    EVT_CHECKBOX(10237, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10238, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10239, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10241, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10242, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10246, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10248, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10250, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10264, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10266, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10247, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10249, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10251, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10265, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10267, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10271, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10298, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10300, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10308, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10313, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10273, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10299, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10301, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10309, CPNL_PatchShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10315, CPNL_PatchShapeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_PatchShapeBASE::CPNL_PatchShapeBASE()
{
    // The constructor only nulls pointers. Controls appear when Create calls CreateControls.
    Init();
}

bool CPNL_PatchShapeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Command events stop at this panel, so events the base handlers skip are not passed to the
    // parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_PATCH_SHAPE"));
    Centre(wxBOTH);
    return true;
}

CPNL_PatchShapeBASE::~CPNL_PatchShapeBASE() = default;

void CPNL_PatchShapeBASE::Init()
{
    // Every pointer starts null, so a check made before Create sees null.
    m_chkPARA = nullptr;
    m_chkSHAPE = nullptr;
    m_chkFRAC = nullptr;
    m_chkCIRCLE = nullptr;
    m_chkCONTIG = nullptr;
    m_chkPARA_CSD = nullptr;
    m_chkSHAPE_CSD = nullptr;
    m_chkFRAC_CSD = nullptr;
    m_chkCIRCLE_CSD = nullptr;
    m_chkCONTIG_CSD = nullptr;
    m_chkPARA_CPS = nullptr;
    m_chkSHAPE_CPS = nullptr;
    m_chkFRAC_CPS = nullptr;
    m_chkCIRCLE_CPS = nullptr;
    m_chkCONTIG_CPS = nullptr;
    m_chkPARA_LSD = nullptr;
    m_chkSHAPE_LSD = nullptr;
    m_chkFRAC_LSD = nullptr;
    m_chkCIRCLE_LSD = nullptr;
    m_chkCONTIG_LSD = nullptr;
    m_chkPARA_LPS = nullptr;
    m_chkSHAPE_LPS = nullptr;
    m_chkFRAC_LPS = nullptr;
    m_chkCIRCLE_LPS = nullptr;
    m_chkCONTIG_LPS = nullptr;
}

void CPNL_PatchShapeBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // sw is returned through its out-parameter and is the parent of every control that follows.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_SHAPE"), 10007, wxT("ID_SCROLLEDWINDOW4"), wxSize(100, 100), &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    // These five name boxes hold the only metric labels on the page, and their creation order is
    // the row order used by table.names below.
    m_chkPARA = AddMetricCheckBox(sw, nullptr, 10237, _("Perimeter-Area Ratio  (PARA)"), wxT("IDC_CHECK_PARA"));
    m_chkSHAPE = AddMetricCheckBox(sw, nullptr, 10238, _("Shape Index  (SHAPE)"), wxT("IDC_CHECK_SHAPE"));
    m_chkFRAC = AddMetricCheckBox(sw, nullptr, 10239, _("Fractal Dimension Index  (FRAC)"), wxT("IDC_CHECK_FRAC"));
    m_chkCIRCLE = AddMetricCheckBox(sw, nullptr, 10241, _("Related Circumscribing Circle  (CIRCLE)"), wxT(" IDC_CHECK_CIRCLE"));
    m_chkCONTIG = AddMetricCheckBox(sw, nullptr, 10242, _("Contiguity Index  (CONTIG)"), wxT("IDC_CHECK_CONTIG"));
    wxWindow* group0 = AddLabel(sw, nullptr, 10243, _("Class Level Deviations"), wxEmptyString);
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10244, _("Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0);
    // The deviation boxes are built one column at a time, all five CSD boxes first, and they carry
    // no label: their meaning comes from their row and heading in the table.
    m_chkPARA_CSD = AddMetricCheckBox(sw, nullptr, 10246, wxEmptyString, wxT("IDC_CHECK_PARA_CSD"));
    m_chkSHAPE_CSD = AddMetricCheckBox(sw, nullptr, 10248, wxEmptyString, wxT("IDC_CHECK_SHAPE_CSD"));
    m_chkFRAC_CSD = AddMetricCheckBox(sw, nullptr, 10250, wxEmptyString, wxT("IDC_CHECK_FRAC_CSD"));
    m_chkCIRCLE_CSD = AddMetricCheckBox(sw, nullptr, 10264, wxEmptyString, wxT("IDC_CHECK_CIRCLE_CSD"));
    m_chkCONTIG_CSD = AddMetricCheckBox(sw, nullptr, 10266, wxEmptyString, wxT("IDC_CHECK_CONTIG_CSD"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10245, _("Percentile \n(CPS)"), wxT("IDC_STATIC_CPS"), 0);
    m_chkPARA_CPS = AddMetricCheckBox(sw, nullptr, 10247, wxEmptyString, wxT("IDC_CHECK_PARA_CPS"));
    m_chkSHAPE_CPS = AddMetricCheckBox(sw, nullptr, 10249, wxEmptyString, wxT("IDC_CHECK_SHAPE_CPS"));
    m_chkFRAC_CPS = AddMetricCheckBox(sw, nullptr, 10251, wxEmptyString, wxT("IDC_CHECK_FRAC_CPS"));
    m_chkCIRCLE_CPS = AddMetricCheckBox(sw, nullptr, 10265, wxEmptyString, wxT("IDC_CHECK_CIRCLE_CPS"));
    m_chkCONTIG_CPS = AddMetricCheckBox(sw, nullptr, 10267, wxEmptyString, wxT("IDC_CHECK_CONTIG_CPS"));
    wxWindow* group1 = AddLabel(sw, nullptr, 10268, _("Landscape Level Deviations"), wxEmptyString);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10269, _("Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0);
    m_chkPARA_LSD = AddMetricCheckBox(sw, nullptr, 10271, wxEmptyString, wxT("IDC_CHECK_PARA_LSD"));
    m_chkSHAPE_LSD = AddMetricCheckBox(sw, nullptr, 10298, wxEmptyString, wxT("IDC_CHECK_SHAPE_LSD"));
    m_chkFRAC_LSD = AddMetricCheckBox(sw, nullptr, 10300, wxEmptyString, wxT("IDC_CHECK_FRAC_LSD"));
    m_chkCIRCLE_LSD = AddMetricCheckBox(sw, nullptr, 10308, wxEmptyString, wxT("IDC_CHECK_CIRCLE_LSD"));
    m_chkCONTIG_LSD = AddMetricCheckBox(sw, nullptr, 10313, wxEmptyString, wxT("IDC_CHECK_CONTIG_LSD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10270, _("Percentile\n(LPS)"), wxT("IDC_STATIC_LPS"), 0);
    m_chkPARA_LPS = AddMetricCheckBox(sw, nullptr, 10273, wxEmptyString, wxT("IDC_CHECK_PARA_LPS"));
    m_chkSHAPE_LPS = AddMetricCheckBox(sw, nullptr, 10299, wxEmptyString, wxT("IDC_CHECK_SHAPE_LPS"));
    m_chkFRAC_LPS = AddMetricCheckBox(sw, nullptr, 10301, wxEmptyString, wxT("IDC_CHECK_FRAC_LPS"));
    m_chkCIRCLE_LPS = AddMetricCheckBox(sw, nullptr, 10309, wxEmptyString, wxT("IDC_CHECK_CIRCLE_LPS"));
    m_chkCONTIG_LPS = AddMetricCheckBox(sw, nullptr, 10315, wxEmptyString, wxT("IDC_CHECK_CONTIG_LPS"));
    // boxes[i][j] pairs names[i] with headings[j]; for example, boxes[3][1] is m_chkCIRCLE_CPS, ID
    // 10265. Five rows of four give the twenty deviation boxes, and adding a metric means a new
    // name, a new row of four and five new IDs in the event table.
    MetricTable table;
    table.names = {m_chkPARA, m_chkSHAPE, m_chkFRAC, m_chkCIRCLE, m_chkCONTIG};
    table.headings = {heading0, heading1, heading2, heading3};
    table.groupCaptions = {group0, group1};
    table.boxes = {
        {m_chkPARA_CSD, m_chkPARA_CPS, m_chkPARA_LSD, m_chkPARA_LPS},
        {m_chkSHAPE_CSD, m_chkSHAPE_CPS, m_chkSHAPE_LSD, m_chkSHAPE_LPS},
        {m_chkFRAC_CSD, m_chkFRAC_CPS, m_chkFRAC_LSD, m_chkFRAC_LPS},
        {m_chkCIRCLE_CSD, m_chkCIRCLE_CPS, m_chkCIRCLE_LSD, m_chkCIRCLE_LPS},
        {m_chkCONTIG_CSD, m_chkCONTIG_CPS, m_chkCONTIG_LSD, m_chkCONTIG_LPS},
    };
    AddItem(pageSizer, LayOutMetricTable(table), 0, wxALL, 5);
    // This is called only after the table has been added to pageSizer, once every control on the
    // page exists.
    FinishPageSkeleton(sw);
    // This is called last so an override can set tooltips on all twenty-five boxes. Create runs
    // after construction, so the derived version is reached.
    SetMetricToolTips();
}
