/*
 * Builds the landscape aggregation page inside a scrolled window. The page holds a selection row,
 * the search radius line, and a distribution statistics box. That box contains the isolation table
 * of check boxes (three metric rows by six statistic columns) and the connectance line with its
 * threshold distance. Two more boxes follow, one for the subdivision metrics and one for the
 * contagion metrics. The constructor runs Init, which nulls every control pointer; Create then
 * makes the panel and calls CreateControls to fill those pointers. Every metric check box routes
 * to OnMetricChecked. Each handler here only skips its event, so a subclass override receives it.
 */
#include "pnl_landscapeaggregation_base.h"

#include <wx/control.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include "pnl_metricframe.h"

// Registers the class with the toolkit's RTTI so that it can be created by name and has the
// default constructor that two-step creation needs.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeAggregationBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAggregationBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeAggregationBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeAggregationBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeAggregationBASE::OnInvertSelection)
    EVT_CHECKBOX(10280, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10281, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10282, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10283, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10284, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10285, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10286, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10287, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10288, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10289, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10290, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10291, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_BUTTON(ID_BTN_SEARCH_RADIUS_CHANGE, CPNL_LandscapeAggregationBASE::OnSearchRadiusChange)
    EVT_CHECKBOX(10292, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10293, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10294, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10295, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10296, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(10297, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(ID_CHECK_CONNECT, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_BUTTON(ID_BTN_THRESHOLD_CHANGE, CPNL_LandscapeAggregationBASE::OnThresholdDistanceChange)
    EVT_CHECKBOX(ID_CHECK_NP, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(ID_CHECK_PD, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DIVISION, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SPLIT, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_MESH, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTAG, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(ID_CHK_IJI, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PLADJ, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_AI, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_LSI, CPNL_LandscapeAggregationBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_COHESION, CPNL_LandscapeAggregationBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeAggregationBASE::CPNL_LandscapeAggregationBASE()
{
    // Nulls the pointers so they hold defined values between construction and Create.
    Init();
}

CPNL_LandscapeAggregationBASE::~CPNL_LandscapeAggregationBASE() = default;

bool CPNL_LandscapeAggregationBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                           const wxSize& size, long style)
{
    // Set before the window exists, so command events from the child controls stop at this panel
    // and do not travel on to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_LANDSCAPE_AGGREGATION"));
    // Centres the panel on its parent. Create returns true without checking the result of
    // wxPanel::Create.
    Centre();
    return true;
}

void CPNL_LandscapeAggregationBASE::Init()
{
    // Clears all three per-statistic arrays; COL_COUNT (6) is the length of each.
    for (int col = 0; col < COL_COUNT; ++col)
    {
        m_chkPROX[col] = nullptr;
        m_chkSIMI[col] = nullptr;
        m_chkENN[col] = nullptr;
    }
    m_lblSearchRadius = nullptr;
    m_btnSearchRadius = nullptr;
    m_chkCONNECT = nullptr;
    m_lblThresholdDistance = nullptr;
    m_btnThresholdDistance = nullptr;
    m_chkNP = nullptr;
    m_chkPD = nullptr;
    m_chkDIVISION = nullptr;
    m_chkSPLIT = nullptr;
    m_chkMESH = nullptr;
    m_chkCONTAG = nullptr;
    m_chkIJI = nullptr;
    m_chkPLADJ = nullptr;
    m_chkAI = nullptr;
    m_chkLSI = nullptr;
    m_chkCOHESION = nullptr;
}

void CPNL_LandscapeAggregationBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // Returns the page's vertical sizer and writes the scrolled window to sw. Every control below
    // is created as a child of sw.
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_AGGREGATION"), ID_SCROLLEDWINDOW10,
                                              wxT("ID_SCROLLEDWINDOW10"), wxSize(44, 37), &sw);
    // Adds the select all, deselect all and invert buttons, whose ids the event table binds.
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    // The search radius above the table, which is taller than the pane: the
    // value and its change button stay in sight.
    wxStaticBox* radiusBox = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* radius = new wxStaticBoxSizer(radiusBox, wxHORIZONTAL);
    // The radius sizer is added to the page before stats, so it sits above the table even though
    // its label and button are created later, after the SIMI row.
    page->Add(radius, 0, wxALL, 5);

    wxStaticBox* statsBox = new wxStaticBox(sw, ID_STATIC_DISTRIBUTION, _("Distribution Statistics"));
    wxStaticBoxSizer* stats = new wxStaticBoxSizer(statsBox, wxVERTICAL);
    page->Add(stats, 0, wxALL, 5);

    // The isolation table: nearest neighbour, proximity and similarity.
    enum
    {
        // The enum values index the table's vectors. ENN takes index 0 although its label and
        // boxes are created last.
        ROW_ENN,
        ROW_PROX,
        ROW_SIMI,
        ROWS
    };
    vlm::MetricTable table;
    // Both vectors are sized to ROWS (3) first, so the lambdas can assign rows by index in any
    // order.
    table.names.resize(ROWS);
    table.boxes.resize(ROWS);
    // Column order here must match the Column enum and the headers array. For example, family
    // "PROX" and column COL_SD give the name "IDC_CHECK_PROX_SD".
    const wxChar* suffixes[COL_COUNT] = {wxT("MN"), wxT("AM"), wxT("MD"), wxT("RA"), wxT("SD"), wxT("CV")};

    struct Header
    {
        const wxString text;
        const wxChar* name;
        wxWindowID id;
    };
    const Header headers[COL_COUNT] = {
        {_("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), IDC_STATIC_MEAN},
        {_("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), IDC_STATIC_AMN},
        {_("Median\n(MD)"), wxT("IDC_STATIC_MD"), IDC_STATIC_MD},
        {_("Range\n(RA)"), wxT("IDC_STATIC_RA"), IDC_STATIC_RA},
        {_("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), IDC_STATIC_SD},
        {_("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), IDC_STATIC_CV},
    };
    // Headings are pushed in column order, one per statistic.
    for (int col = 0; col < COL_COUNT; ++col)
        table.headings.push_back(vlm::AddLabel(sw, nullptr, headers[col].id, headers[col].text, headers[col].name));

    // A null sizer leaves the label unplaced; LayOutMetricTable places it from table.names.
    auto addRowLabel = [&](wxWindowID id, const wxString& caption, const wxChar* name, int row) {
        table.names[row] = vlm::AddStyledLabel(sw, nullptr, id, caption, name, wxALIGN_RIGHT);
    };
    // Creates six boxes with ids firstId..firstId+5, stores each in the table row, and writes it
    // to the member array passed in. For example, firstId 10292 and column 5 give id 10297, named
    // "IDC_CHECK_NNE_CV".
    auto addRowBoxes = [&](wxCheckBox** boxes, wxWindowID firstId, const wxChar* family, int row) {
        for (int col = 0; col < COL_COUNT; ++col)
        {
            wxCheckBox* box = vlm::AddMetricCheckBox(
                sw, nullptr, firstId + col, wxEmptyString,
                wxString::Format(wxT("IDC_CHECK_%s_%s"), family, suffixes[col]));
            table.boxes[row].push_back(box);
            boxes[col] = box;
        }
    };

    addRowLabel(IDC_STATIC_PROX, _("Proximity Index  (PROX_?)"), wxT("IDC_STATIC_PROX"), ROW_PROX);
    // Filling PROX before SIMI fixes their creation order, which sets the default Tab order among
    // sw's children.
    addRowBoxes(m_chkPROX, IDC_CHECK_PROX_MN, wxT("PROX"), ROW_PROX);
    addRowLabel(IDC_STATIC_SIMI, _("Similarity Index  (SIMI_?)"), wxT("IDC_STATIC_SIMI"), ROW_SIMI);
    addRowBoxes(m_chkSIMI, IDC_CHECK_SIMI_MN, wxT("SIMI"), ROW_SIMI);

    // Created here, between the SIMI and ENN rows, but placed in the radius sizer that is already
    // above the table.
    m_lblSearchRadius = new wxStaticText(sw, ID_LBL_SEARCH_RADIUS, _("Search radius is unknown."), wxDefaultPosition,
                                         wxDefaultSize, wxALIGN_RIGHT);
    m_lblSearchRadius->SetName(wxT("ID_LBL_SEARCH_RADIUS"));
    radius->Add(m_lblSearchRadius, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_btnSearchRadius = new wxButton(sw, ID_BTN_SEARCH_RADIUS_CHANGE, _("..."), wxDefaultPosition, wxDefaultSize,
                                     wxBU_EXACTFIT);
    m_btnSearchRadius->SetName(wxT("ID_BTN_SEARCH_RADIUS_CHANGE"));
    radius->Add(m_btnSearchRadius, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    addRowLabel(IDC_STATIC_ENN, _("Euclidean Nearest Neighbor Distance  (ENN_?)"), wxT(" IDC_STATIC_ENN"), ROW_ENN);
    // The ENN row uses the "NNE" family and the IDC_CHECK_NNE_MN ids.
    addRowBoxes(m_chkENN, IDC_CHECK_NNE_MN, wxT("NNE"), ROW_ENN);
    // Called only after all three rows are filled, because the layout reads every name, heading
    // and box in the table.
    stats->Add(vlm::LayOutMetricTable(table), 0, wxALL, 5);

    // Below the table: a line, the connectance box and its threshold distance.
    wxStaticLine* line = new wxStaticLine(sw, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line->SetName(wxT("wxID_STATIC"));
    stats->Add(line, 0, wxALL | wxEXPAND, 5);

    // Shared flags for the label and button of the threshold row: a 5 px border on all sides,
    // centred vertically.
    const int inRow = wxALL | wxALIGN_CENTER_VERTICAL;
    // Passing the stats sizer adds the check box directly under the line, inside the statistics
    // box.
    m_chkCONNECT = vlm::AddMetricCheckBox(sw, stats, ID_CHECK_CONNECT, _("Connectance Index  (CONNECT)"),
                                          wxT("ID_CHECK_CONNECT"));
    wxBoxSizer* threshold = new wxBoxSizer(wxHORIZONTAL);
    stats->Add(threshold, 0, wxALL, 5);
    m_lblThresholdDistance = new wxStaticText(sw, IDC_STATIC_THRESHOLD, _("Threshold distance is unknown."));
    m_lblThresholdDistance->SetName(wxT("IDC_STATIC"));
    threshold->Add(m_lblThresholdDistance, 0, inRow, 5);
    m_btnThresholdDistance =
        new wxButton(sw, ID_BTN_THRESHOLD_CHANGE, _("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_btnThresholdDistance->SetName(wxT("ID_BTN_THRESHOLD_CHANGE"));
    threshold->Add(m_btnThresholdDistance, 0, inRow, 5);

    // Subdivision above contagion / interspersion: side by side they are
    // wider than the pane.
    wxBoxSizer* lower = new wxBoxSizer(wxVERTICAL);
    // wxEXPAND lets the stacked boxes take the full page width.
    page->Add(lower, 0, wxALL | wxEXPAND, 5);

    wxStaticBox* subdivisionBox = new wxStaticBox(sw, wxID_ANY, _("Subdivision"));
    wxStaticBoxSizer* subdivision = new wxStaticBoxSizer(subdivisionBox, wxVERTICAL);
    lower->Add(subdivision, 0, wxALL, 5);
    m_chkNP = vlm::AddMetricCheckBox(sw, subdivision, ID_CHECK_NP, _("Number of Patches  (NP)"), wxT("ID_CHECK_NP"));
    m_chkPD = vlm::AddMetricCheckBox(sw, subdivision, ID_CHECK_PD, _("Patch Density  (PD)"), wxT("ID_CHECK_PD"));
    m_chkDIVISION = vlm::AddMetricCheckBox(sw, subdivision, IDC_CHECK_DIVISION,
                                           _("Landscape Division Index  (DIVISION)"), wxT("IDC_CHECK_DIVISION"));
    m_chkSPLIT = vlm::AddMetricCheckBox(sw, subdivision, IDC_CHECK_SPLIT, _("Splitting Index  (SPLIT)"),
                                        wxT("IDC_CHECK_SPLIT"));
    m_chkMESH = vlm::AddMetricCheckBox(sw, subdivision, IDC_CHECK_MESH, _("Effective Mesh Size  (MESH)"),
                                       wxT("IDC_CHECK_MESH"));

    wxStaticBox* contagionBox = new wxStaticBox(sw, wxID_ANY, _("Contagion / Interspersion"));
    wxStaticBoxSizer* contagion = new wxStaticBoxSizer(contagionBox, wxVERTICAL);
    lower->Add(contagion, 0, wxALL, 5);
    m_chkCONTAG = vlm::AddMetricCheckBox(sw, contagion, IDC_CHECK_CONTAG, _("Contagion  (CONTAG)"),
                                         wxT("IDC_CHECK_CONTAG"));
    // The ampersand is part of the caption, not a mnemonic marker.
    m_chkIJI = vlm::AddMetricCheckBox(sw, contagion, ID_CHK_IJI,
                                      wxControl::EscapeMnemonics(_("Interspersion & Juxtaposition Index (IJI)")),
                                      wxT("ID_CHK_IJI"));
    m_chkPLADJ = vlm::AddMetricCheckBox(sw, contagion, IDC_CHECK_PLADJ, _("Proportion of Like Adjacencies  (PLADJ)"),
                                        wxT(" IDC_CHECK_PLADJ"));
    m_chkAI = vlm::AddMetricCheckBox(sw, contagion, IDC_CHECK_AI, _("Aggregation Index (AI)"), wxT("IDC_CHECK_AI"));
    m_chkLSI = vlm::AddMetricCheckBox(sw, contagion, IDC_CHECK_LSI, _("Landscape Shape Index  (LSI)"),
                                      wxT("IDC_CHECK_LSI"));
    m_chkCOHESION = vlm::AddMetricCheckBox(sw, contagion, IDC_CHECK_COHESION, _("Patch Cohesion Index  (COHESION)"),
                                           wxT("IDC_CHECK_COHESION"));

    // Called last, after every control has been created and added.
    vlm::FinishPageSkeleton(sw);
}

void CPNL_LandscapeAggregationBASE::OnSelectAll(wxCommandEvent& event)
{
    // Skip lets the event go on to any other handler; a subclass that overrides this and does not
    // skip keeps the event.
    event.Skip();
}

void CPNL_LandscapeAggregationBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeAggregationBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeAggregationBASE::OnMetricChecked(wxCommandEvent& event)
{
    // Shared by every metric check box in the event table; the handler can tell the source apart
    // with event.GetId().
    event.Skip();
}

void CPNL_LandscapeAggregationBASE::OnSearchRadiusChange(wxCommandEvent& event)
{
    // Bound to the "..." button beside the search radius label.
    event.Skip();
}

void CPNL_LandscapeAggregationBASE::OnThresholdDistanceChange(wxCommandEvent& event)
{
    // Bound to the "..." button beside the threshold distance label.
    event.Skip();
}
