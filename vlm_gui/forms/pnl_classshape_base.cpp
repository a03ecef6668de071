// Generated layout of the class shape page (form ID_CPNL_CLASS_SHAPE).

#include "pnl_classshape_base.h"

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

// Pairs with wxDECLARE_DYNAMIC_CLASS so wx can create the panel by class name through the default
// constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassShapeBASE, wxPanel);

// Routes the same three selection button ids as the core area page and all 31 metric checkboxes.
// 10097 is PAFRAC, and the rest follow the table column by column: the MN column is 10154, 10160,
// 10166, 10180 and 10187, then AM, and so on. An id left out here would toggle its box without
// calling OnMetricChecked.
wxBEGIN_EVENT_TABLE(CPNL_ClassShapeBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_ClassShapeBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_ClassShapeBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_ClassShapeBASE::OnInvertSelection)
    EVT_CHECKBOX(10097, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10154, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10160, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10166, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10180, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10187, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10155, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10161, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10167, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10181, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10188, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10156, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10162, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10168, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10182, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10189, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10157, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10163, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10169, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10183, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10190, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10158, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10164, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10170, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10184, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10191, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10159, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10165, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10171, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10185, CPNL_ClassShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(10192, CPNL_ClassShapeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_ClassShapeBASE::CPNL_ClassShapeBASE()
{
    // Init only nulls the pointers; no window exists until Create.
    Init();
}

bool CPNL_ClassShapeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Skipped command events stop at this panel instead of reaching its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    // Controls can only be made once wxPanel::Create has produced their parent window.
    CreateControls();
    SetName(wxT("ID_CPNL_CLASS_SHAPE"));
    Centre(wxBOTH);
    return true;
}

CPNL_ClassShapeBASE::~CPNL_ClassShapeBASE() = default;

void CPNL_ClassShapeBASE::Init()
{
    m_chkPAFRAC = nullptr;
    m_chkPARA_MN = nullptr;
    m_chkSHAPE_MN = nullptr;
    m_chkFRAC_MN = nullptr;
    m_chkCIRCLE_MN = nullptr;
    m_chkCONTIG_MN = nullptr;
    m_chkPARA_AM = nullptr;
    m_chkSHAPE_AM = nullptr;
    m_chkFRAC_AM = nullptr;
    m_chkCIRCLE_AM = nullptr;
    m_chkCONTIG_AM = nullptr;
    m_chkPARA_MD = nullptr;
    m_chkSHAPE_MD = nullptr;
    m_chkFRAC_MD = nullptr;
    m_chkCIRCLE_MD = nullptr;
    m_chkCONTIG_MD = nullptr;
    m_chkPARA_RA = nullptr;
    m_chkSHAPE_RA = nullptr;
    m_chkFRAC_RA = nullptr;
    m_chkCIRCLE_RA = nullptr;
    m_chkCONTIG_RA = nullptr;
    m_chkPARA_SD = nullptr;
    m_chkSHAPE_SD = nullptr;
    m_chkFRAC_SD = nullptr;
    m_chkCIRCLE_SD = nullptr;
    m_chkCONTIG_SD = nullptr;
    m_chkPARA_CV = nullptr;
    m_chkSHAPE_CV = nullptr;
    m_chkFRAC_CV = nullptr;
    m_chkCIRCLE_CV = nullptr;
    m_chkCONTIG_CV = nullptr;
}

void CPNL_ClassShapeBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // Same call as on the core area page except for the page name, the id 10487, the scrolled
    // window name and wxSize(44, 37). sw comes back filled in and parents every control below.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_CLASS_SHAPE"), 10487, wxT("ID_SCROLLEDWINDOW15"), wxSize(44, 37), &sw, wxEXPAND);
    // These three ids must stay equal to the EVT_BUTTON entries of the event table.
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(pageSizer, row1, 0, wxALL, 5);
    // PAFRAC is the page's one single metric. It sits directly in row1, vertically centred, with
    // no group box around it.
    m_chkPAFRAC = AddMetricCheckBox(sw, row1, 10097, _("Perimeter-Area Fractal Dimension  (PAFRAC)"), wxT(" IDC_CHECK_PAFRAC"), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Unlike the core area page, this group box has its own id, 10142, rather than wxID_ANY.
    wxStaticBox* box2 = new wxStaticBox(sw, 10142, _("Distribution Statistics"));
    wxStaticBoxSizer* boxSizer3 = new wxStaticBoxSizer(box2, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer3, 0, wxALL, 5);
    // Row labels: PARA, SHAPE and FRAC take 10151 to 10153. CIRCLE (10179) and CONTIG (10186) sit
    // outside that run, just below their own checkbox ids.
    wxWindow* name0 = AddStyledLabel(sw, nullptr, 10151, _("Perimeter - Area Ratio  (PARA_?)"), wxT("IDC_STATIC_PARA"), wxALIGN_RIGHT);
    wxWindow* name1 = AddStyledLabel(sw, nullptr, 10152, _("Shape Index  (SHAPE_?)"), wxT("IDC_STATIC_SHAPE"), wxALIGN_RIGHT);
    wxWindow* name2 = AddStyledLabel(sw, nullptr, 10153, _("Fractal Dimension Index (FRAC_?)"), wxT("IDC_STATIC_FRAC"), wxALIGN_RIGHT);
    wxWindow* name3 = AddStyledLabel(sw, nullptr, 10179, _("Related Circumscribing Circle  (CIRCLE_?)"), wxT(" IDC_STATIC_CIRCLE"), wxALIGN_RIGHT);
    wxWindow* name4 = AddStyledLabel(sw, nullptr, 10186, _("Contiguity Index  (CONTIG_?)"), wxT("IDC_STATIC_CONTIG"), wxALIGN_RIGHT);
    // Column headings are 10143 and 10146 to 10150, given in MN, AM, MD, RA, SD, CV order. The
    // table's box rows must follow this same order.
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10143, _("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), 0);
    // Table boxes get no sizer and no text here and are placed only through the MetricTable. Per
    // row the ids rise by one per column: PARA 10154 to 10159, SHAPE 10160 to 10165, FRAC 10166 to
    // 10171, CIRCLE 10180 to 10185 and CONTIG 10187 to 10192. So FRAC_RA, in the fourth column, is
    // 10166 + 3 = 10169.
    m_chkPARA_MN = AddMetricCheckBox(sw, nullptr, 10154, wxEmptyString, wxT("IDC_CHECK_PARA_MN"));
    m_chkSHAPE_MN = AddMetricCheckBox(sw, nullptr, 10160, wxEmptyString, wxT("IDC_CHECK_SHAPE_MN"));
    m_chkFRAC_MN = AddMetricCheckBox(sw, nullptr, 10166, wxEmptyString, wxT("IDC_CHECK_FRAC_MN"));
    m_chkCIRCLE_MN = AddMetricCheckBox(sw, nullptr, 10180, wxEmptyString, wxT("IDC_CHECK_CIRCLE_MN"));
    m_chkCONTIG_MN = AddMetricCheckBox(sw, nullptr, 10187, wxEmptyString, wxT("IDC_CHECK_CONTIG_MN"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10146, _("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), 0);
    m_chkPARA_AM = AddMetricCheckBox(sw, nullptr, 10155, wxEmptyString, wxT("IDC_CHECK_PARA_AM"));
    m_chkSHAPE_AM = AddMetricCheckBox(sw, nullptr, 10161, wxEmptyString, wxT("IDC_CHECK_SHAPE_AM"));
    m_chkFRAC_AM = AddMetricCheckBox(sw, nullptr, 10167, wxEmptyString, wxT("IDC_CHECK_FRAC_AM"));
    m_chkCIRCLE_AM = AddMetricCheckBox(sw, nullptr, 10181, wxEmptyString, wxT("IDC_CHECK_CIRCLE_AM"));
    m_chkCONTIG_AM = AddMetricCheckBox(sw, nullptr, 10188, wxEmptyString, wxT("IDC_CHECK_CONTIG_AM"));
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10147, _("Median\n(MD)"), wxT("IDC_STATIC_MD"), 0);
    m_chkPARA_MD = AddMetricCheckBox(sw, nullptr, 10156, wxEmptyString, wxT("IDC_CHECK_PARA_MD"));
    m_chkSHAPE_MD = AddMetricCheckBox(sw, nullptr, 10162, wxEmptyString, wxT("IDC_CHECK_SHAPE_MD"));
    m_chkFRAC_MD = AddMetricCheckBox(sw, nullptr, 10168, wxEmptyString, wxT("IDC_CHECK_FRAC_MD"));
    m_chkCIRCLE_MD = AddMetricCheckBox(sw, nullptr, 10182, wxEmptyString, wxT("IDC_CHECK_CIRCLE_MD"));
    m_chkCONTIG_MD = AddMetricCheckBox(sw, nullptr, 10189, wxEmptyString, wxT("IDC_CHECK_CONTIG_MD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10148, _("Range\n(RA)"), wxT("IDC_STATIC_RA"), 0);
    m_chkPARA_RA = AddMetricCheckBox(sw, nullptr, 10157, wxEmptyString, wxT("IDC_CHECK_PARA_RA"));
    m_chkSHAPE_RA = AddMetricCheckBox(sw, nullptr, 10163, wxEmptyString, wxT("IDC_CHECK_SHAPE_RA"));
    m_chkFRAC_RA = AddMetricCheckBox(sw, nullptr, 10169, wxEmptyString, wxT("IDC_CHECK_FRAC_RA"));
    m_chkCIRCLE_RA = AddMetricCheckBox(sw, nullptr, 10183, wxEmptyString, wxT("IDC_CHECK_CIRCLE_RA"));
    m_chkCONTIG_RA = AddMetricCheckBox(sw, nullptr, 10190, wxEmptyString, wxT("IDC_CHECK_CONTIG_RA"));
    wxWindow* heading4 = AddStyledLabel(sw, nullptr, 10149, _("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), 0);
    m_chkPARA_SD = AddMetricCheckBox(sw, nullptr, 10158, wxEmptyString, wxT("IDC_CHECK_PARA_SD"));
    m_chkSHAPE_SD = AddMetricCheckBox(sw, nullptr, 10164, wxEmptyString, wxT("IDC_CHECK_SHAPE_SD"));
    m_chkFRAC_SD = AddMetricCheckBox(sw, nullptr, 10170, wxEmptyString, wxT("IDC_CHECK_FRAC_SD"));
    m_chkCIRCLE_SD = AddMetricCheckBox(sw, nullptr, 10184, wxEmptyString, wxT("IDC_CHECK_CIRCLE_SD"));
    m_chkCONTIG_SD = AddMetricCheckBox(sw, nullptr, 10191, wxEmptyString, wxT("IDC_CHECK_CONTIG_SD"));
    wxWindow* heading5 = AddStyledLabel(sw, nullptr, 10150, _("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), 0);
    m_chkPARA_CV = AddMetricCheckBox(sw, nullptr, 10159, wxEmptyString, wxT("IDC_CHECK_PARA_CV"));
    m_chkSHAPE_CV = AddMetricCheckBox(sw, nullptr, 10165, wxEmptyString, wxT("IDC_CHECK_SHAPE_CV"));
    m_chkFRAC_CV = AddMetricCheckBox(sw, nullptr, 10171, wxEmptyString, wxT("IDC_CHECK_FRAC_CV"));
    m_chkCIRCLE_CV = AddMetricCheckBox(sw, nullptr, 10185, wxEmptyString, wxT("IDC_CHECK_CIRCLE_CV"));
    m_chkCONTIG_CV = AddMetricCheckBox(sw, nullptr, 10192, wxEmptyString, wxT("IDC_CHECK_CONTIG_CV"));
    // Five names by six headings match the 5 by 6 boxes. boxes[r][c] is row r's box under heading
    // c; for example boxes[3][4] is m_chkCIRCLE_SD.
    MetricTable table;
    table.names = {name0, name1, name2, name3, name4};
    table.headings = {heading0, heading1, heading2, heading3, heading4, heading5};
    table.boxes = {
        {m_chkPARA_MN, m_chkPARA_AM, m_chkPARA_MD, m_chkPARA_RA, m_chkPARA_SD, m_chkPARA_CV},
        {m_chkSHAPE_MN, m_chkSHAPE_AM, m_chkSHAPE_MD, m_chkSHAPE_RA, m_chkSHAPE_SD, m_chkSHAPE_CV},
        {m_chkFRAC_MN, m_chkFRAC_AM, m_chkFRAC_MD, m_chkFRAC_RA, m_chkFRAC_SD, m_chkFRAC_CV},
        {m_chkCIRCLE_MN, m_chkCIRCLE_AM, m_chkCIRCLE_MD, m_chkCIRCLE_RA, m_chkCIRCLE_SD, m_chkCIRCLE_CV},
        {m_chkCONTIG_MN, m_chkCONTIG_AM, m_chkCONTIG_MD, m_chkCONTIG_RA, m_chkCONTIG_SD, m_chkCONTIG_CV},
    };
    // The laid-out table goes inside the "Distribution Statistics" box with a 5-pixel border.
    AddItem(boxSizer3, LayOutMetricTable(table), 0, wxALL, 5);
    // Called last, after every control exists on sw.
    FinishPageSkeleton(sw);
}
