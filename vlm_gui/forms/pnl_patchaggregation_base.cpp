// Generated layout of the patch aggregation page (form ID_CPNL_PATCH_AGGREGATION).

#include "pnl_patchaggregation_base.h"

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

// Registers the class for creation by name through the default constructor; the window itself is
// built later by Create.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_PatchAggregationBASE, wxPanel);

// These ids must equal the ones used in CreateControls: 10342, 10054 and 10043 for the button row,
// fifteen check-box ids for OnMetricChecked, and 10255 for the search-radius button. The
// button-row ids have the same values as ID_BTN_SELECT_ALL and its siblings on the Shape page.
wxBEGIN_EVENT_TABLE(CPNL_PatchAggregationBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_PatchAggregationBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_PatchAggregationBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_PatchAggregationBASE::OnInvertSelection)
    EVT_CHECKBOX(10431, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10433, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10434, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10437, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10438, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10413, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10421, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10422, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10425, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10426, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10414, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10423, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10424, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10427, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10428, CPNL_PatchAggregationBASE::OnMetricChecked)
    EVT_BUTTON(10255, CPNL_PatchAggregationBASE::OnSearchRadiusChange)
wxEND_EVENT_TABLE()

CPNL_PatchAggregationBASE::CPNL_PatchAggregationBASE()
{
    // Only nulls the pointers; no control exists until Create runs.
    Init();
}

bool CPNL_PatchAggregationBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before the window is created, so command events from the page's controls do not climb
    // past this panel to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    // The controls need the panel window as their parent, so CreateControls runs only after
    // wxPanel::Create has made it.
    CreateControls();
    SetName(wxT("ID_CPNL_PATCH_AGGREGATION"));
    Centre(wxBOTH);
    return true;
}

// The controls are child windows, so wx destroys them with the panel.
CPNL_PatchAggregationBASE::~CPNL_PatchAggregationBASE() = default;

void CPNL_PatchAggregationBASE::Init()
{
    m_chkENN = nullptr;
    m_chkENN_CSD = nullptr;
    m_chkENN_CPS = nullptr;
    m_chkENN_LSD = nullptr;
    m_chkENN_LPS = nullptr;
    m_chkPROX = nullptr;
    m_chkPROX_CSD = nullptr;
    m_chkPROX_CPS = nullptr;
    m_chkPROX_LSD = nullptr;
    m_chkPROX_LPS = nullptr;
    m_chkSIMI = nullptr;
    m_chkSIMI_CSD = nullptr;
    m_chkSIMI_CPS = nullptr;
    m_chkSIMI_LSD = nullptr;
    m_chkSIMI_LPS = nullptr;
    // The search-radius pair is nulled along with the fifteen check boxes.
    m_lblSearchRadius = nullptr;
    m_btnSearchRadius = nullptr;
}

void CPNL_PatchAggregationBASE::CreateControls()
{
    // BuildPageSkeleton fills this through the out parameter; it is the parent of every control
    // created below.
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_PATCH_AGGREGATION"), 10478, wxT("ID_SCROLLEDWINDOW7"), wxSize(100, 100), &sw, wxEXPAND);
    // The same three ids appear in the event table, which routes them to the selection handlers.
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    // A caption-less box that only frames the search-radius label and its button.
    wxStaticBox* box9 = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* boxSizer10 = new wxStaticBoxSizer(box9, wxHORIZONTAL);
    // Above the table, which is taller than the pane: the value and its
    // change button stay in sight.
    AddItem(pageSizer, boxSizer10, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Starts with placeholder text; the pointer is kept as a member, so the text can be replaced
    // after creation.
    m_lblSearchRadius = AddStyledLabel(sw, boxSizer10, 10412, _("Search radius is unknown."), wxT("IDC_LBL_SEARCH_RADIUS"), wxALIGN_RIGHT, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // wxBU_EXACTFIT sizes the button to fit its short "..." label, and its id 10255 routes clicks
    // to OnSearchRadiusChange.
    m_btnSearchRadius = AddButton(sw, boxSizer10, 10255, _("..."), wxT("ID_BTN_SEARCH_RADIUS_CHANGE"), wxBU_EXACTFIT, wxALL | wxALIGN_CENTER_VERTICAL);
    // This captioned box holds the metric table.
    wxStaticBox* box1 = new wxStaticBox(sw, wxID_ANY, _("Isolation"));
    wxStaticBoxSizer* boxSizer2 = new wxStaticBoxSizer(box1, wxHORIZONTAL);
    AddItem(pageSizer, boxSizer2, 0, wxALL, 5);
    // All four headings are made first, in column order CSD, CPS, LSD, LPS, which is also their
    // order in table.headings.
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10415, _("Class Standard\nDeviation  (CSD)"), wxT("IDC_STATIC_CSD"), 0);
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10416, _("Class Percentile\n (CPS)"), wxT("IDC_STATIC_CPS"), 0);
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10417, _("Landscape Standard\nDeviation  (LSD)"), wxT("IDC_STATIC_LSD"), 0);
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10418, _("Landscape Percentile \n(LPS)"), wxT("IDC_STATIC_LPS"), 0);
    // The row names are check boxes with captions, so each metric's name is itself a toggle; no
    // sizer is passed, so these boxes reach the layout only through the table.
    m_chkENN = AddMetricCheckBox(sw, nullptr, 10431, _("Euclidean Nearest-Neighbor Distance (ENN)"), wxT(" IDC_CHECK_ENN"));
    m_chkENN_CSD = AddMetricCheckBox(sw, nullptr, 10433, wxEmptyString, wxT("IDC_CHECK_ENN_CSD"));
    m_chkENN_CPS = AddMetricCheckBox(sw, nullptr, 10434, wxEmptyString, wxT("IDC_CHECK_ENN_CPS"));
    m_chkENN_LSD = AddMetricCheckBox(sw, nullptr, 10437, wxEmptyString, wxT("IDC_CHECK_ENN_LSD"));
    m_chkENN_LPS = AddMetricCheckBox(sw, nullptr, 10438, wxEmptyString, wxT("IDC_CHECK_ENN_LPS"));
    m_chkPROX = AddMetricCheckBox(sw, nullptr, 10413, _("Proximity Index  (PROX)"), wxT("IDC_CHECK_PROX"));
    m_chkPROX_CSD = AddMetricCheckBox(sw, nullptr, 10421, wxEmptyString, wxT("IDC_CHECK_PROX_CSD"));
    m_chkPROX_CPS = AddMetricCheckBox(sw, nullptr, 10422, wxEmptyString, wxT("IDC_CHECK_PROX_CPS"));
    m_chkPROX_LSD = AddMetricCheckBox(sw, nullptr, 10425, wxEmptyString, wxT("IDC_CHECK_PROX_LSD"));
    m_chkPROX_LPS = AddMetricCheckBox(sw, nullptr, 10426, wxEmptyString, wxT("IDC_CHECK_PROX_LPS"));
    m_chkSIMI = AddMetricCheckBox(sw, nullptr, 10414, _("Similarity Index  (SIMI)"), wxT("IDC_CHECK_SIMI"));
    m_chkSIMI_CSD = AddMetricCheckBox(sw, nullptr, 10423, wxEmptyString, wxT("IDC_CHECK_SIMI_CSD"));
    m_chkSIMI_CPS = AddMetricCheckBox(sw, nullptr, 10424, wxEmptyString, wxT("IDC_CHECK_SIMI_CPS"));
    m_chkSIMI_LSD = AddMetricCheckBox(sw, nullptr, 10427, wxEmptyString, wxT("IDC_CHECK_SIMI_LSD"));
    m_chkSIMI_LPS = AddMetricCheckBox(sw, nullptr, 10428, wxEmptyString, wxT("IDC_CHECK_SIMI_LPS"));
    // Unlike the Shape page, names here are check boxes rather than static labels, and no group
    // captions are given.
    MetricTable table;
    table.names = {m_chkENN, m_chkPROX, m_chkSIMI};
    table.headings = {heading0, heading1, heading2, heading3};
    // Rows follow names and columns follow headings; for example, boxes[1][2] is m_chkPROX_LSD, on
    // the PROX row under the LSD heading.
    table.boxes = {
        {m_chkENN_CSD, m_chkENN_CPS, m_chkENN_LSD, m_chkENN_LPS},
        {m_chkPROX_CSD, m_chkPROX_CPS, m_chkPROX_LSD, m_chkPROX_LPS},
        {m_chkSIMI_CSD, m_chkSIMI_CPS, m_chkSIMI_LSD, m_chkSIMI_LPS},
    };
    // The table goes inside the Isolation box, not straight into the page sizer.
    AddItem(boxSizer2, LayOutMetricTable(table), 0, wxALL, 5);
    // Called last, once every control and sizer is in place.
    FinishPageSkeleton(sw);
}
