// Generated layout of the class core area page (form ID_CPNL_CLASS_CORE_AREA).

#include "pnl_classcorearea_base.h"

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

// Pairs with wxDECLARE_DYNAMIC_CLASS in the header so wx can create the panel from its class name.
// That creation goes through the default constructor, which is why the constructor does no more
// than call Init.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassCoreAreaBASE, wxPanel);

// Routes the three selection buttons and all 22 metric checkboxes: 10195 to 10198 for the single
// metrics, then the table column by column. Every id here must equal the one CreateControls passes
// for the same control. A box whose id is left out would still toggle but would never reach
// OnMetricChecked. The entries name base methods, but those methods are virtual, so a derived
// override is the one that runs.
wxBEGIN_EVENT_TABLE(CPNL_ClassCoreAreaBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_ClassCoreAreaBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_ClassCoreAreaBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_ClassCoreAreaBASE::OnInvertSelection)
    EVT_CHECKBOX(10195, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10196, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10197, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10198, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10206, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10212, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10218, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10207, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10213, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10219, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10208, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10214, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10220, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10209, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10215, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10221, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10210, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10216, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10222, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10211, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10217, CPNL_ClassCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(10223, CPNL_ClassCoreAreaBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_ClassCoreAreaBASE::CPNL_ClassCoreAreaBASE()
{
    // Init runs before any window exists, so every checkbox pointer is null until Create builds
    // the controls.
    Init();
}

bool CPNL_ClassCoreAreaBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // wxWS_EX_BLOCK_EVENTS stops command events from passing beyond this panel to its parent, so
    // events the default handlers skip end here. It is set before the window is created.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    // The controls need the window that wxPanel::Create has just made as their parent, so this
    // call must come after it.
    CreateControls();
    // Gives the page a name that can be found with wxWindow::FindWindowByName.
    SetName(wxT("ID_CPNL_CLASS_CORE_AREA"));
    Centre(wxBOTH);
    return true;
}

CPNL_ClassCoreAreaBASE::~CPNL_ClassCoreAreaBASE() = default;

void CPNL_ClassCoreAreaBASE::Init()
{
    m_chkTCA = nullptr;
    m_chkCPLAND = nullptr;
    m_chkNDCA = nullptr;
    m_chkDCAD = nullptr;
    m_chkCORE_MN = nullptr;
    m_chkDCORE_MN = nullptr;
    m_chkCAI_MN = nullptr;
    m_chkCORE_AM = nullptr;
    m_chkDCORE_AM = nullptr;
    m_chkCAI_AM = nullptr;
    m_chkCORE_MD = nullptr;
    m_chkDCORE_MD = nullptr;
    m_chkCAI_MD = nullptr;
    m_chkCORE_RA = nullptr;
    m_chkDCORE_RA = nullptr;
    m_chkCAI_RA = nullptr;
    m_chkCORE_SD = nullptr;
    m_chkDCORE_SD = nullptr;
    m_chkCAI_SD = nullptr;
    m_chkCORE_CV = nullptr;
    m_chkDCORE_CV = nullptr;
    m_chkCAI_CV = nullptr;
}

void CPNL_ClassCoreAreaBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // BuildPageSkeleton returns the page's sizer and hands back the scrolled window through sw.
    // Every control below is parented to sw, not to this panel.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_CLASS_CORE_AREA"), 10481, wxT("ID_SCROLLEDWINDOW9"), wxSize(100, 100), &sw, wxEXPAND);
    // 10342, 10054 and 10043 must stay equal to the three EVT_BUTTON ids, which route them to
    // OnSelectAll, OnDeselectAll and OnInvertSelection.
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxBoxSizer* row1 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(pageSizer, row1, 0, wxALL, 5);
    // An unlabeled box stacks the four single metrics vertically, TCA first and DCAD last, inside
    // row1.
    wxStaticBox* box2 = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* boxSizer3 = new wxStaticBoxSizer(box2, wxVERTICAL);
    AddItem(row1, boxSizer3, 0, wxALL, 5);
    m_chkTCA = AddMetricCheckBox(sw, boxSizer3, 10195, _("Total Core Area  (TCA)"), wxT("IDC_CHECK_TCA"), wxALL, 5);
    m_chkCPLAND = AddMetricCheckBox(sw, boxSizer3, 10196, _("Core Area Percent of Landscape  (CPLAND)"), wxT(" IDC_CHECK_CPLAND"), wxALL, 5);
    m_chkNDCA = AddMetricCheckBox(sw, boxSizer3, 10197, _("Number of Disjunct Core Areas  (NDCA)"), wxT("IDC_CHECK_NDCA"), wxALL, 5);
    m_chkDCAD = AddMetricCheckBox(sw, boxSizer3, 10198, _("Disjunct Core Area Density  (DCAD)"), wxT("IDC_CHECK_DCAD"), wxALL, 5);
    wxStaticBox* box4 = new wxStaticBox(sw, wxID_ANY, _("Distribution statistics"));
    wxStaticBoxSizer* boxSizer5 = new wxStaticBoxSizer(box4, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer5, 0, wxALL, 5);
    // Row labels of the table get ids 10224 to 10226 and wxALIGN_RIGHT. The column headings below
    // pass 0 instead.
    wxWindow* name0 = AddStyledLabel(sw, nullptr, 10224, _("Core Area  (CORE_?)"), wxT("IDC_STATIC_CORE"), wxALIGN_RIGHT);
    wxWindow* name1 = AddStyledLabel(sw, nullptr, 10225, _("Disjunct Core Area  (DCORE_?)"), wxT("IDC_STATIC_DCORE"), wxALIGN_RIGHT);
    wxWindow* name2 = AddStyledLabel(sw, nullptr, 10226, _("Core Area Index  (CAI_?)"), wxT("IDC_STATIC_CAI"), wxALIGN_RIGHT);
    // Each heading is followed by the three checkboxes of its column, and the newline makes every
    // heading two lines tall.
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10200, _("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), 0);
    // Table checkboxes get no sizer and no text here: they are placed only through the MetricTable
    // below, and their row name and column heading label them. Ids rise by one across a row: CORE
    // runs 10206 to 10211, DCORE 10212 to 10217 and CAI 10218 to 10223. So CAI_SD, in the fifth
    // column, is 10218 + 4 = 10222.
    m_chkCORE_MN = AddMetricCheckBox(sw, nullptr, 10206, wxEmptyString, wxT("IDC_CHECK_CORE_MN"));
    m_chkDCORE_MN = AddMetricCheckBox(sw, nullptr, 10212, wxEmptyString, wxT("IDC_CHECK_DCORE_MN"));
    m_chkCAI_MN = AddMetricCheckBox(sw, nullptr, 10218, wxEmptyString, wxT("IDC_CHECK_CAI_MN"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10201, _("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), 0);
    m_chkCORE_AM = AddMetricCheckBox(sw, nullptr, 10207, wxEmptyString, wxT("IDC_CHECK_CORE_AM"));
    m_chkDCORE_AM = AddMetricCheckBox(sw, nullptr, 10213, wxEmptyString, wxT("IDC_CHECK_DCORE_AM"));
    m_chkCAI_AM = AddMetricCheckBox(sw, nullptr, 10219, wxEmptyString, wxT("IDC_CHECK_CAI_AM"));
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10202, _("Median\n(MD)"), wxT("IDC_STATIC_MD"), 0);
    m_chkCORE_MD = AddMetricCheckBox(sw, nullptr, 10208, wxEmptyString, wxT("IDC_CHECK_CORE_MD"));
    m_chkDCORE_MD = AddMetricCheckBox(sw, nullptr, 10214, wxEmptyString, wxT("IDC_CHECK_DCORE_MD"));
    m_chkCAI_MD = AddMetricCheckBox(sw, nullptr, 10220, wxEmptyString, wxT("IDC_CHECK_CAI_MD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10203, _("Range\n(RA)"), wxT("IDC_STATIC_RA"), 0);
    m_chkCORE_RA = AddMetricCheckBox(sw, nullptr, 10209, wxEmptyString, wxT("IDC_CHECK_CORE_RA"));
    m_chkDCORE_RA = AddMetricCheckBox(sw, nullptr, 10215, wxEmptyString, wxT("IDC_CHECK_DCORE_RA"));
    m_chkCAI_RA = AddMetricCheckBox(sw, nullptr, 10221, wxEmptyString, wxT("IDC_CHECK_CAI_RA"));
    wxWindow* heading4 = AddStyledLabel(sw, nullptr, 10204, _("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), 0);
    m_chkCORE_SD = AddMetricCheckBox(sw, nullptr, 10210, wxEmptyString, wxT("IDC_CHECK_CORE_SD"));
    m_chkDCORE_SD = AddMetricCheckBox(sw, nullptr, 10216, wxEmptyString, wxT("IDC_CHECK_DCORE_SD"));
    m_chkCAI_SD = AddMetricCheckBox(sw, nullptr, 10222, wxEmptyString, wxT("IDC_CHECK_CAI_SD"));
    wxWindow* heading5 = AddStyledLabel(sw, nullptr, 10205, _("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), 0);
    m_chkCORE_CV = AddMetricCheckBox(sw, nullptr, 10211, wxEmptyString, wxT("IDC_CHECK_CORE_CV"));
    m_chkDCORE_CV = AddMetricCheckBox(sw, nullptr, 10217, wxEmptyString, wxT("IDC_CHECK_DCORE_CV"));
    m_chkCAI_CV = AddMetricCheckBox(sw, nullptr, 10223, wxEmptyString, wxT("IDC_CHECK_CAI_CV"));
    // names are the rows and headings the columns, so boxes[r][c] is the box for row r and column
    // c. Each inner list must keep the MN, AM, MD, RA, SD, CV order of headings; for example
    // boxes[1][2] is m_chkDCORE_MD. Three names and six headings match the 3 by 6 boxes.
    MetricTable table;
    table.names = {name0, name1, name2};
    table.headings = {heading0, heading1, heading2, heading3, heading4, heading5};
    table.boxes = {
        {m_chkCORE_MN, m_chkCORE_AM, m_chkCORE_MD, m_chkCORE_RA, m_chkCORE_SD, m_chkCORE_CV},
        {m_chkDCORE_MN, m_chkDCORE_AM, m_chkDCORE_MD, m_chkDCORE_RA, m_chkDCORE_SD, m_chkDCORE_CV},
        {m_chkCAI_MN, m_chkCAI_AM, m_chkCAI_MD, m_chkCAI_RA, m_chkCAI_SD, m_chkCAI_CV},
    };
    // The finished table goes inside the "Distribution statistics" box with a 5-pixel border.
    AddItem(boxSizer5, LayOutMetricTable(table), 0, wxALL, 5);
    // A labeled box under the table holds the single note text.
    wxStaticBox* box13 = new wxStaticBox(sw, wxID_ANY, _("NOTE:"));
    wxStaticBoxSizer* boxSizer14 = new wxStaticBoxSizer(box13, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer14, 0, wxALL, 5);
    AddStyledLabel(sw, boxSizer14, 10252, _("Core Area Index Area-Weighted Mean (CAI_AM) is the same as Total Core Area Index (TCAI) as reported in Velmora2.0."), wxT(" IDC_STATIC_NOTE"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Called last, once every control has been added to sw.
    FinishPageSkeleton(sw);
}
