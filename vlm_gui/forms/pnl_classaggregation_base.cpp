// Generated layout of the class aggregation page (form ID_CPNL_CLASS_AGGREGATION).

#include "pnl_classaggregation_base.h"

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

// Registers the class with wxWidgets run-time type information so it can be created by class name,
// which needs the default constructor that only calls Init.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassAggregationBASE, wxPanel);

// Static routing from control IDs to handlers. Each ID here must equal the one passed when the
// control is made in CreateControls: 10292 is the ID given to m_chkNNE_MN, so clicking that box
// reaches OnMetricChecked. Every metric check box goes to that one handler, while the two "..."
// buttons, 10255 and 10256, each get their own.
wxBEGIN_EVENT_TABLE(CPNL_ClassAggregationBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_ClassAggregationBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_ClassAggregationBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_ClassAggregationBASE::OnInvertSelection)
    EVT_CHECKBOX(10292, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10293, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10294, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10295, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10296, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10297, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10280, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10281, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10282, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10283, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10284, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10285, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_BUTTON(10255, CPNL_ClassAggregationBASE::OnSearchRadiusChange)
    EVT_CHECKBOX(10286, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10287, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10288, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10289, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10290, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10291, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10000, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_BUTTON(10256, CPNL_ClassAggregationBASE::OnThresholdDistanceChange)
    EVT_CHECKBOX(10471, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10036, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10355, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10356, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10357, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10000, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10334, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10343, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10333, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10039, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10041, CPNL_ClassAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10346, CPNL_ClassAggregationBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_ClassAggregationBASE::CPNL_ClassAggregationBASE()
{
    // Nulls every control pointer, so an object built here but not yet passed to Create holds no
    // indeterminate values.
    Init();
}

bool CPNL_ClassAggregationBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before wxPanel::Create so it applies from the moment the window exists;
    // wxWS_EX_BLOCK_EVENTS stops command events from the page's controls at this panel, so the
    // Skip in the default handlers does not pass them up to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    // Controls need the native panel to exist as their parent, so CreateControls runs only after
    // wxPanel::Create.
    CreateControls();
    SetName(wxT("ID_CPNL_CLASS_AGGREGATION"));
    Centre(wxBOTH);
    return true;
}

// Defaulted: every control is a child window of the page and is destroyed by wxWidgets along with
// it, so the raw pointers are never deleted here.
CPNL_ClassAggregationBASE::~CPNL_ClassAggregationBASE() = default;

// Runs from the constructor, before Create; every pointer stays null until CreateControls assigns
// it, so code reading a member before Create sees null.
void CPNL_ClassAggregationBASE::Init()
{
    m_chkNNE_MN = nullptr;
    m_chkNNE_AM = nullptr;
    m_chkNNE_MD = nullptr;
    m_chkNNE_RA = nullptr;
    m_chkNNE_SD = nullptr;
    m_chkNNE_CV = nullptr;
    m_chkPROX_MN = nullptr;
    m_chkPROX_AM = nullptr;
    m_chkPROX_MD = nullptr;
    m_chkPROX_RA = nullptr;
    m_chkPROX_SD = nullptr;
    m_chkPROX_CV = nullptr;
    m_lblSearchRadius = nullptr;
    m_btnSearchRadius = nullptr;
    m_chkSIMI_MN = nullptr;
    m_chkSIMI_AM = nullptr;
    m_chkSIMI_MD = nullptr;
    m_chkSIMI_RA = nullptr;
    m_chkSIMI_SD = nullptr;
    m_chkSIMI_CV = nullptr;
    m_chkCONNECT = nullptr;
    m_lblThresholdDistance = nullptr;
    m_btnThresholdDistance = nullptr;
    m_chkNP = nullptr;
    m_chkPD = nullptr;
    m_chkDIVISION = nullptr;
    m_chkSPLIT = nullptr;
    m_chkMESH = nullptr;
    m_chkIJI = nullptr;
    m_chkPLADJ = nullptr;
    m_chkAI = nullptr;
    m_chkCLUMPY = nullptr;
    m_chkLSI = nullptr;
    m_chkNLSI = nullptr;
    m_chkCOHESION = nullptr;
}

// Builds the page from top to bottom: the selection buttons, the search radius row, and the
// Isolation group with its 3 by 6 grid of statistic boxes plus the connectance box and threshold
// distance row. Then come the Subdivision and Aggregation groups. Each sizer is added to its
// parent as soon as it is made, and every control is created with sw as its parent window rather
// than the panel.
void CPNL_ClassAggregationBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // BuildPageSkeleton returns the sizer that every top-level group is added to and writes into
    // sw the window that parents every control, so sw must be filled before any control below is
    // created.
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_CLASS_AGGREGATION"), 10482, wxT("ID_SCROLLEDWINDOW10"), wxSize(66, 61), &sw, wxEXPAND);
    // These three IDs are the ones the event table routes to OnSelectAll, OnDeselectAll and
    // OnInvertSelection.
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxStaticBox* box14 = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* boxSizer15 = new wxStaticBoxSizer(box14, wxHORIZONTAL);
    // Above the table, which is taller than the pane: the value and its
    // change button stay in sight.
    AddItem(pageSizer, boxSizer15, 0, wxALL, 5);
    // The label and button are kept in members so code outside CreateControls can reach them;
    // wxBU_EXACTFIT keeps the button no wider than its "..." text.
    m_lblSearchRadius = AddStyledLabel(sw, boxSizer15, 10259, _("Search radius is unknown."), wxT("ID_LBL_SEARCH_RADIUS"), wxALIGN_RIGHT, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_btnSearchRadius = AddButton(sw, boxSizer15, 10255, _("..."), wxT("ID_BTN_SEARCH_RADIUS_CHANGE"), wxBU_EXACTFIT, wxALL | wxALIGN_CENTER_VERTICAL);
    wxStaticBox* box1 = new wxStaticBox(sw, 10261, _("Isolation"));
    wxStaticBoxSizer* boxSizer2 = new wxStaticBoxSizer(box1, wxVERTICAL);
    AddItem(pageSizer, boxSizer2, 0, wxALL, 5);
    // The grid cells are created with no sizer: the six column headings, the three row names and
    // the eighteen check boxes. LayOutMetricTable places them afterwards, and the "\n" in each
    // heading splits it over two lines.
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10274, _("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), 0);
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10275, _("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), 0);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10276, _("Median\n(MD)"), wxT("IDC_STATIC_MD"), 0);
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10277, _("Range\n(RA)"), wxT("IDC_STATIC_RA"), 0);
    wxWindow* heading4 = AddStyledLabel(sw, nullptr, 10278, _("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), 0);
    wxWindow* heading5 = AddStyledLabel(sw, nullptr, 10279, _("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), 0);
    wxWindow* name0 = AddStyledLabel(sw, nullptr, 10307, _("Euclidean Nearest Neighbor Distance  (ENN_?)"), wxT(" IDC_STATIC_ENN"), 0);
    // Grid boxes take empty labels, since their row name and column heading identify them; only
    // their IDs, 10292 to 10297 for this row, tie them to OnMetricChecked.
    m_chkNNE_MN = AddMetricCheckBox(sw, nullptr, 10292, wxEmptyString, wxT("IDC_CHECK_NNE_MN"));
    m_chkNNE_AM = AddMetricCheckBox(sw, nullptr, 10293, wxEmptyString, wxT("IDC_CHECK_NNE_AM"));
    m_chkNNE_MD = AddMetricCheckBox(sw, nullptr, 10294, wxEmptyString, wxT("IDC_CHECK_NNE_MD"));
    m_chkNNE_RA = AddMetricCheckBox(sw, nullptr, 10295, wxEmptyString, wxT("IDC_CHECK_NNE_RA"));
    m_chkNNE_SD = AddMetricCheckBox(sw, nullptr, 10296, wxEmptyString, wxT("IDC_CHECK_NNE_SD"));
    m_chkNNE_CV = AddMetricCheckBox(sw, nullptr, 10297, wxEmptyString, wxT("IDC_CHECK_NNE_CV"));
    wxWindow* name1 = AddStyledLabel(sw, nullptr, 10304, _("Proximity Index  (PROX_?)"), wxT("IDC_STATIC_PROX"), 0);
    m_chkPROX_MN = AddMetricCheckBox(sw, nullptr, 10280, wxEmptyString, wxT("IDC_CHECK_PROX_MN"));
    m_chkPROX_AM = AddMetricCheckBox(sw, nullptr, 10281, wxEmptyString, wxT("IDC_CHECK_PROX_AM"));
    m_chkPROX_MD = AddMetricCheckBox(sw, nullptr, 10282, wxEmptyString, wxT("IDC_CHECK_PROX_MD"));
    m_chkPROX_RA = AddMetricCheckBox(sw, nullptr, 10283, wxEmptyString, wxT("IDC_CHECK_PROX_RA"));
    m_chkPROX_SD = AddMetricCheckBox(sw, nullptr, 10284, wxEmptyString, wxT("IDC_CHECK_PROX_SD"));
    m_chkPROX_CV = AddMetricCheckBox(sw, nullptr, 10285, wxEmptyString, wxT("IDC_CHECK_PROX_CV"));
    wxWindow* name2 = AddStyledLabel(sw, nullptr, 10305, _("Similarity Index  (SIMI_?)"), wxT("IDC_STATIC_SIMI"), 0);
    m_chkSIMI_MN = AddMetricCheckBox(sw, nullptr, 10286, wxEmptyString, wxT("IDC_CHECK_SIMI_MN"));
    m_chkSIMI_AM = AddMetricCheckBox(sw, nullptr, 10287, wxEmptyString, wxT("IDC_CHECK_SIMI_AM"));
    m_chkSIMI_MD = AddMetricCheckBox(sw, nullptr, 10288, wxEmptyString, wxT("IDC_CHECK_SIMI_MD"));
    m_chkSIMI_RA = AddMetricCheckBox(sw, nullptr, 10289, wxEmptyString, wxT("IDC_CHECK_SIMI_RA"));
    m_chkSIMI_SD = AddMetricCheckBox(sw, nullptr, 10290, wxEmptyString, wxT("IDC_CHECK_SIMI_SD"));
    m_chkSIMI_CV = AddMetricCheckBox(sw, nullptr, 10291, wxEmptyString, wxT("IDC_CHECK_SIMI_CV"));
    // MetricTable pairs cells by index: boxes[r][c] belongs to names[r] and headings[c], so
    // m_chkPROX_RA at boxes[1][3] sits in the Proximity Index row under Range. Each row here has
    // one entry per heading.
    MetricTable table;
    table.names = {name0, name1, name2};
    table.headings = {heading0, heading1, heading2, heading3, heading4, heading5};
    table.boxes = {
        {m_chkNNE_MN, m_chkNNE_AM, m_chkNNE_MD, m_chkNNE_RA, m_chkNNE_SD, m_chkNNE_CV},
        {m_chkPROX_MN, m_chkPROX_AM, m_chkPROX_MD, m_chkPROX_RA, m_chkPROX_SD, m_chkPROX_CV},
        {m_chkSIMI_MN, m_chkSIMI_AM, m_chkSIMI_MD, m_chkSIMI_RA, m_chkSIMI_SD, m_chkSIMI_CV},
    };
    AddItem(boxSizer2, LayOutMetricTable(table), 0, wxALL, 5);
    // The horizontal line, stretched by wxEXPAND to the group's width, separates the grid from the
    // connectance box and threshold row below it.
    wxStaticLine* line17 = new wxStaticLine(sw, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line17->SetName(wxT("wxID_STATIC"));
    AddItem(boxSizer2, line17, 0, wxEXPAND | wxALL, 5);
    m_chkCONNECT = AddMetricCheckBox(sw, boxSizer2, 10000, _("Connectance Index  (CONNECT)"), wxT("ID_CHECK_CONNECT"), wxALL | wxALIGN_CENTER_VERTICAL, 5);
    wxBoxSizer* row18 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(boxSizer2, row18, 0, wxALL, 5);
    // Same label-and-button pattern as the search radius row: the label is held in
    // m_lblThresholdDistance, and button 10256 is routed to OnThresholdDistanceChange.
    m_lblThresholdDistance = AddStyledLabel(sw, row18, 10352, _("Threshold distance is unknown."), wxT("IDC_STATIC"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_btnThresholdDistance = AddButton(sw, row18, 10256, _("..."), wxT("ID_BTN_THRESHOLD_CHANGE"), wxBU_EXACTFIT, wxALL | wxALIGN_CENTER_VERTICAL);
    // The groups one under the other: side by side they are wider than the pane.
    wxBoxSizer* row19 = new wxBoxSizer(wxVERTICAL);
    AddItem(pageSizer, row19, 0, wxEXPAND | wxALL, 5);
    wxStaticBox* box20 = new wxStaticBox(sw, wxID_ANY, _("Subdivision"));
    wxStaticBoxSizer* boxSizer21 = new wxStaticBoxSizer(box20, wxVERTICAL);
    AddItem(row19, boxSizer21, 0, wxALL, 5);
    // Subdivision boxes carry their own labels and go straight into their group sizer, one per
    // line in a vertical column.
    m_chkNP = AddMetricCheckBox(sw, boxSizer21, 10471, _("Number of Patches  (NP)"), wxT("ID_CHECK_NP"), wxALL, 5);
    m_chkPD = AddMetricCheckBox(sw, boxSizer21, 10036, _("Patch Density  (PD)"), wxT("ID_CHECK_PD"), wxALL, 5);
    m_chkDIVISION = AddMetricCheckBox(sw, boxSizer21, 10355, _("Landscape Division Index  (DIVISION)"), wxT("IDC_CHECK_DIVISION"), wxALL, 5);
    m_chkSPLIT = AddMetricCheckBox(sw, boxSizer21, 10356, _("Splitting Index  (SPLIT)"), wxT("IDC_CHECK_SPLIT"), wxALL, 5);
    m_chkMESH = AddMetricCheckBox(sw, boxSizer21, 10357, _("Effective Mesh Size  (MESH)"), wxT("IDC_CHECK_MESH"), wxALL, 5);
    wxStaticBox* box22 = new wxStaticBox(sw, wxID_ANY, _("Aggregation"));
    wxStaticBoxSizer* boxSizer23 = new wxStaticBoxSizer(box22, wxVERTICAL);
    AddItem(row19, boxSizer23, 0, wxALL, 5);
    // EscapeMnemonics doubles the "&" so the label shows it literally, instead of treating it as a
    // mnemonic marker that underlines the next letter.
    m_chkIJI = AddMetricCheckBox(sw, boxSizer23, 10000, wxControl::EscapeMnemonics(_("Interspersion & Juxtaposition Index (IJI)")), wxT("ID_CHK_IJI"), wxALL, 5);
    m_chkPLADJ = AddMetricCheckBox(sw, boxSizer23, 10334, _("Proportion of Like Adjacencies  (PLADJ)"), wxT(" IDC_CHECK_PLADJ"), wxALL, 5);
    m_chkAI = AddMetricCheckBox(sw, boxSizer23, 10343, _("Aggregation Index (AI)"), wxT("IDC_CHECK_AI"), wxALL, 5);
    m_chkCLUMPY = AddMetricCheckBox(sw, boxSizer23, 10333, _("Clumpiness (CLUMPY)"), wxT("IDC_CHECK_CLUMPY"), wxALL, 5);
    m_chkLSI = AddMetricCheckBox(sw, boxSizer23, 10039, _("Landscape Shape Index  (LSI)"), wxT("IDC_CHECK_LSI"), wxALL, 5);
    m_chkNLSI = AddMetricCheckBox(sw, boxSizer23, 10041, _("Normalized LSI (NLSI)"), wxT("IDC_CHECK_NLSI"), wxALL, 5);
    m_chkCOHESION = AddMetricCheckBox(sw, boxSizer23, 10346, _("Patch Cohesion Index  (COHESION)"), wxT("IDC_CHECK_COHESION"), wxALL, 5);
    // Runs once, after the last control has been added, so it acts on the finished content of sw.
    FinishPageSkeleton(sw);
}
