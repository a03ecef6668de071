// Generated layout of the class area and edge page (form ID_CPNL_CLASS_AREA_EDGE).

#include "pnl_classareaedge_base.h"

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

// Enables creation by class name through the default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassAreaEdgeBASE, wxPanel);

// Each ID must match the one used in CreateControls. 10037, 10038, 10040, 10057 and 10070 are the
// five labelled boxes, and the IDs from 10112 to 10132 are the grid. 10255 is the background edge
// button, routed to OnBackgroundEdgeChange.
wxBEGIN_EVENT_TABLE(CPNL_ClassAreaEdgeBASE, wxPanel)
    EVT_BUTTON(10134, CPNL_ClassAreaEdgeBASE::OnSelectAll)
    EVT_BUTTON(10135, CPNL_ClassAreaEdgeBASE::OnDeselectAll)
    EVT_BUTTON(10136, CPNL_ClassAreaEdgeBASE::OnInvertSelection)
    EVT_CHECKBOX(10037, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10038, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10040, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10057, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10070, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_BUTTON(10255, CPNL_ClassAreaEdgeBASE::OnBackgroundEdgeChange)
    EVT_CHECKBOX(10112, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10113, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10118, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10119, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10121, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10122, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10125, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10126, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10128, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10129, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10131, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(10132, CPNL_ClassAreaEdgeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_ClassAreaEdgeBASE::CPNL_ClassAreaEdgeBASE()
{
    // Leaves every control pointer null until Create runs.
    Init();
}

bool CPNL_ClassAreaEdgeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before the window exists, so command events from the page's controls stop at this panel
    // instead of reaching its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_CLASS_AREA_EDGE"));
    Centre(wxBOTH);
    return true;
}

// Controls are child windows destroyed by wxWidgets with the page, so nothing is deleted here.
CPNL_ClassAreaEdgeBASE::~CPNL_ClassAreaEdgeBASE() = default;

// Runs before Create; CreateControls later replaces each null.
void CPNL_ClassAreaEdgeBASE::Init()
{
    m_chkTA = nullptr;
    m_chkPLAND = nullptr;
    m_chkLPI = nullptr;
    m_chkEDGE = nullptr;
    m_chkED = nullptr;
    m_lblBackgroundEdge = nullptr;
    m_btnBackgroundEdge = nullptr;
    m_chkPA_MN = nullptr;
    m_chkGYRATE_MN = nullptr;
    m_chkPA_AMN = nullptr;
    m_chkGYRATE_AMN = nullptr;
    m_chkPA_MD = nullptr;
    m_chkGYRATE_MD = nullptr;
    m_chkPA_RA = nullptr;
    m_chkGYRATE_RA = nullptr;
    m_chkPA_SD = nullptr;
    m_chkGYRATE_SD = nullptr;
    m_chkPA_CV = nullptr;
    m_chkGYRATE_CV = nullptr;
}

// Builds the selection buttons, a vertical stack holding the area group and the edge group, the
// distribution statistics grid for patch area and radius of gyration, and a closing note box;
// every control is parented to sw.
void CPNL_ClassAreaEdgeBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_CLASS_AREA_EDGE"), 10034, wxT("ID_SCROLLEDWINDOW"), wxSize(100, 100), &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10134, 10135, 10136);
    // The groups one under the other: side by side they are wider than the pane.
    wxBoxSizer* row1 = new wxBoxSizer(wxVERTICAL);
    AddItem(pageSizer, row1, 0, wxALL, 5);
    wxStaticBox* box2 = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* boxSizer3 = new wxStaticBoxSizer(box2, wxVERTICAL);
    AddItem(row1, boxSizer3, 0, wxALL, 5);
    m_chkTA = AddMetricCheckBox(sw, boxSizer3, 10037, _("Total Area  (CA/TA)"), wxT("Total Area"), wxALL, 5);
    m_chkPLAND = AddMetricCheckBox(sw, boxSizer3, 10038, _("Percentage of Landscape  (PLAND)"), wxT("IDC_CHECK_PLAND"), wxALL, 5);
    m_chkLPI = AddMetricCheckBox(sw, boxSizer3, 10040, _("Largest Patch Index  (LPI)"), wxT("IDC_CHECK_LPI"), wxALL, 5);
    // A fixed 4 by 4 pixel spacer separates the area group from the edge column inside row1.
    AddSpacerItem(row1, 4, 4, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    wxBoxSizer* col4 = new wxBoxSizer(wxVERTICAL);
    AddItem(row1, col4, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    wxStaticBox* box5 = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* boxSizer6 = new wxStaticBoxSizer(box5, wxVERTICAL);
    // wxEXPAND lets the edge group stretch to the full width of col4.
    AddItem(col4, boxSizer6, 0, wxALL | wxEXPAND, 5);
    m_chkEDGE = AddMetricCheckBox(sw, boxSizer6, 10057, _("Total Edge  (TE)"), wxT("IDC_CHECK_EDGE"), wxALL, 5);
    m_chkED = AddMetricCheckBox(sw, boxSizer6, 10070, _("Edge Density  (ED)"), wxT("IDC_CHECK_ED"), wxALL, 5);
    wxBoxSizer* row7 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(boxSizer6, row7, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The label is held in m_lblBackgroundEdge so code outside CreateControls can reach its text;
    // its "..." button, ID 10255, reaches OnBackgroundEdgeChange.
    m_lblBackgroundEdge = AddStyledLabel(sw, row7, wxID_STATIC, _("Do not count any background / boundary interface as edge."), wxT("wxID_STATIC"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_btnBackgroundEdge = AddButton(sw, row7, 10255, _("..."), wxT("ID_BTN_BK_BG_EDGE_CHANGE"), wxBU_EXACTFIT, wxALL | wxALIGN_CENTER_VERTICAL);
    wxStaticBox* box8 = new wxStaticBox(sw, wxID_ANY, _("Distribution Statistics"));
    wxStaticBoxSizer* boxSizer9 = new wxStaticBoxSizer(box8, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer9, 0, wxALL, 5);
    // Row names are right-aligned labels; like the headings and boxes below, they are placed only
    // by LayOutMetricTable.
    wxWindow* name0 = AddStyledLabel(sw, nullptr, 10107, _("Patch Area (AREA_?)"), wxT("ID_STATIC_PATCH"), wxALIGN_RIGHT);
    wxWindow* name1 = AddStyledLabel(sw, nullptr, 10109, _("Radius of Gyration (GYRATE_?)"), wxT("IDC_STATIC_GYRATE"), wxALIGN_RIGHT);
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10111, _("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), 0);
    // Cells are created column by column, PA then GYRATE under each heading. Tab order follows
    // creation order, so Tab runs down a column (PA_MN, GYRATE_MN, PA_AMN) even though the grid is
    // laid out by row.
    m_chkPA_MN = AddMetricCheckBox(sw, nullptr, 10112, wxEmptyString, wxT("IDC_CHECK_PA_MN"));
    m_chkGYRATE_MN = AddMetricCheckBox(sw, nullptr, 10113, wxEmptyString, wxT("IDC_CHECK_GYRATE_MN"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10117, _("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), 0);
    m_chkPA_AMN = AddMetricCheckBox(sw, nullptr, 10118, wxEmptyString, wxT("IDC_CHECK_PA_AMN"));
    m_chkGYRATE_AMN = AddMetricCheckBox(sw, nullptr, 10119, wxEmptyString, wxT("IDC_CHECK_GYRATE_AMN"));
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10120, _("Median\n(MD)"), wxT("IDC_STATIC_MD"), 0);
    m_chkPA_MD = AddMetricCheckBox(sw, nullptr, 10121, wxEmptyString, wxT("IDC_CHECK_PA_MD"));
    m_chkGYRATE_MD = AddMetricCheckBox(sw, nullptr, 10122, wxEmptyString, wxT("IDC_CHECK_GYRATE_MD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10124, _("Range\n(RA)"), wxT("IDC_STATIC_RA"), 0);
    m_chkPA_RA = AddMetricCheckBox(sw, nullptr, 10125, wxEmptyString, wxT("IDC_CHECK_PA_RA"));
    m_chkGYRATE_RA = AddMetricCheckBox(sw, nullptr, 10126, wxEmptyString, wxT("IDC_CHECK_GYRATE_RA"));
    wxWindow* heading4 = AddStyledLabel(sw, nullptr, 10127, _("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), 0);
    m_chkPA_SD = AddMetricCheckBox(sw, nullptr, 10128, wxEmptyString, wxT("IDC_CHECK_PA_SD"));
    m_chkGYRATE_SD = AddMetricCheckBox(sw, nullptr, 10129, wxEmptyString, wxT("IDC_CHECK_GYRATE_SD"));
    wxWindow* heading5 = AddStyledLabel(sw, nullptr, 10130, _("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), 0);
    m_chkPA_CV = AddMetricCheckBox(sw, nullptr, 10131, wxEmptyString, wxT("IDC_CHECK_PA_CV"));
    m_chkGYRATE_CV = AddMetricCheckBox(sw, nullptr, 10132, wxEmptyString, wxT("IDC_CHECK_GYRATE_CV"));
    // boxes[r][c] matches names[r] and headings[c]: two rows of six, so m_chkGYRATE_SD is
    // boxes[1][4], in the Radius of Gyration row under Standard Deviation.
    MetricTable table;
    table.names = {name0, name1};
    table.headings = {heading0, heading1, heading2, heading3, heading4, heading5};
    table.boxes = {
        {m_chkPA_MN, m_chkPA_AMN, m_chkPA_MD, m_chkPA_RA, m_chkPA_SD, m_chkPA_CV},
        {m_chkGYRATE_MN, m_chkGYRATE_AMN, m_chkGYRATE_MD, m_chkGYRATE_RA, m_chkGYRATE_SD, m_chkGYRATE_CV},
    };
    AddItem(boxSizer9, LayOutMetricTable(table), 0, wxALL, 5);
    wxStaticBox* box17 = new wxStaticBox(sw, wxID_ANY, _("NOTE"));
    wxStaticBoxSizer* boxSizer18 = new wxStaticBoxSizer(box17, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer18, 0, wxALL, 5);
    // The returned label is not stored, since the note text is fixed and not referenced again;
    // wxEXPAND lets it fill the note box.
    AddStyledLabel(sw, boxSizer18, 10133, _("Radius of Gyration Area-Weighted Mean (GYRATE_AM) is equivalent to Correlation Length (CL) as used in the literature."), wxT(" IDC_STATIC_NOTE"), 0, wxALL | wxEXPAND, 5);
    // Called last, so it works on the complete content of sw.
    FinishPageSkeleton(sw);
}
