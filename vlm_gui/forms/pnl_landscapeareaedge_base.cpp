/*
 * Builds the landscape area and edge page inside a scrolled window. At the top are the selection
 * row, the totals box (CA/TA, LPI) and the edge box (TE, ED, background edge line). Below them are
 * the distribution statistics table, with rows for patch area and radius of gyration and one
 * column per statistic, and a note box. The constructor runs Init to null the pointers; Create
 * makes the panel and then calls CreateControls. The metric check boxes all go to OnMetricChecked,
 * and each handler here only skips its event for a subclass to handle.
 */
#include "pnl_landscapeareaedge_base.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "pnl_metricframe.h"

// Registers the class for creation by name with the default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeAreaEdgeBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAreaEdgeBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeAreaEdgeBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeAreaEdgeBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeAreaEdgeBASE::OnInvertSelection)
    EVT_CHECKBOX(ID_CHECK_TOTAL_AREA, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_LPI, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_EDGE, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ED, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_BUTTON(ID_BTN_BK_BG_EDGE_CHANGE, CPNL_LandscapeAreaEdgeBASE::OnBackgroundEdgeChange)
    EVT_CHECKBOX(IDC_CHECK_PA_MN, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_MN, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PA_AMN, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_AMN, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PA_MD, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_MD, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PA_RA, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_RA, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PA_SD, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_SD, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PA_CV, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_GYRATE_CV, CPNL_LandscapeAreaEdgeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeAreaEdgeBASE::CPNL_LandscapeAreaEdgeBASE()
{
    // Leaves every pointer null until Create builds the controls.
    Init();
}

CPNL_LandscapeAreaEdgeBASE::~CPNL_LandscapeAreaEdgeBASE() = default;

bool CPNL_LandscapeAreaEdgeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size, long style)
{
    // Set before the window exists, so command events from the children do not propagate past this
    // panel.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_LANDSCAPE_AREA_EDGE"));
    Centre();
    // Returns true whatever wxPanel::Create reports.
    return true;
}

void CPNL_LandscapeAreaEdgeBASE::Init()
{
    m_chkTotalArea = nullptr;
    m_chkLPI = nullptr;
    m_chkTE = nullptr;
    m_chkED = nullptr;
    m_lblBackgroundEdge = nullptr;
    m_btnBackgroundEdge = nullptr;
    m_chkAREA_MN = nullptr;
    m_chkGYRATE_MN = nullptr;
    m_chkAREA_AM = nullptr;
    m_chkGYRATE_AM = nullptr;
    m_chkAREA_MD = nullptr;
    m_chkGYRATE_MD = nullptr;
    m_chkAREA_RA = nullptr;
    m_chkGYRATE_RA = nullptr;
    m_chkAREA_SD = nullptr;
    m_chkGYRATE_SD = nullptr;
    m_chkAREA_CV = nullptr;
    m_chkGYRATE_CV = nullptr;
}

void CPNL_LandscapeAreaEdgeBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // Returns the page sizer and writes the scrolled window to sw, the parent of every control
    // below.
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_AREA_EDGE"), ID_SCROLLEDWINDOW,
                                              wxT("ID_SCROLLEDWINDOW"), wxSize(44, 37), &sw);
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    // Upper part: totals, then the edge group with the background edge line,
    // one under the other: side by side they are wider than the pane.
    wxBoxSizer* upper = new wxBoxSizer(wxVERTICAL);
    page->Add(upper, 0, wxALL, 5);

    wxStaticBox* totalsBox = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* totals = new wxStaticBoxSizer(totalsBox, wxVERTICAL);
    upper->Add(totals, 0, wxALL, 5);
    m_chkTotalArea = vlm::AddMetricCheckBox(sw, totals, ID_CHECK_TOTAL_AREA, _("Total Area  (CA/TA)"),
                                            wxT("Total Area"));
    m_chkLPI = vlm::AddMetricCheckBox(sw, totals, IDC_CHECK_LPI, _("Largest Patch Index  (LPI)"),
                                      wxT("IDC_CHECK_LPI"));

    // A spacer 1 px wide and 0 px tall with a 5 px border on all sides, which adds a 10 px
    // vertical gap between the totals and edge boxes.
    upper->Add(1, 0, 0, wxALL, 5);

    wxBoxSizer* edgeColumn = new wxBoxSizer(wxVERTICAL);
    // No border here, because the edge box inside already has a 5 px border.
    upper->Add(edgeColumn, 0, wxALL, 0);
    wxStaticBox* edgeBox = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* edge = new wxStaticBoxSizer(edgeBox, wxVERTICAL);
    edgeColumn->Add(edge, 0, wxALL | wxEXPAND, 5);
    m_chkTE = vlm::AddMetricCheckBox(sw, edge, IDC_CHECK_EDGE, _("Total Edge  (TE)"), wxT("IDC_CHECK_EDGE"));
    m_chkED = vlm::AddMetricCheckBox(sw, edge, IDC_CHECK_ED, _("Edge Density  (ED)"), wxT("IDC_CHECK_ED"));

    wxBoxSizer* bgRow = new wxBoxSizer(wxHORIZONTAL);
    edge->Add(bgRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The label is placed in bgRow, to the left of the change button.
    m_lblBackgroundEdge =
        vlm::AddLabel(sw, bgRow, wxID_STATIC, _("Do not count any background / boundary interface as edge."),
                      wxT("wxID_STATIC"), wxALL | wxALIGN_CENTER_VERTICAL);
    m_btnBackgroundEdge = new wxButton(sw, ID_BTN_BK_BG_EDGE_CHANGE, _("..."), wxDefaultPosition,
                                       wxDefaultSize, wxBU_EXACTFIT);
    m_btnBackgroundEdge->SetName(wxT("ID_BTN_BK_BG_EDGE_CHANGE"));
    bgRow->Add(m_btnBackgroundEdge, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Distribution statistics: a row per family, a column per statistic.
    wxStaticBox* statsBox = new wxStaticBox(sw, wxID_ANY, _("Distribution Statistics"));
    // Horizontal sizer holding only the laid-out table.
    wxStaticBoxSizer* stats = new wxStaticBoxSizer(statsBox, wxHORIZONTAL);
    page->Add(stats, 0, wxALL, 5);

    // These two labels are the row names. Row 0 is patch area and row 1 is radius of gyration, in
    // the order assigned to table.names.
    wxStaticText* patchLabel = new wxStaticText(sw, ID_STATIC_PATCH, _("Patch Area (AREA_?)"),
                                                wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    patchLabel->SetName(wxT("ID_STATIC_PATCH"));
    wxStaticText* gyrateLabel = new wxStaticText(sw, IDC_STATIC_GYRATE, _("Radius of Gyration (GYRATE_?)"),
                                                 wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    gyrateLabel->SetName(wxT("IDC_STATIC_GYRATE"));

    struct Column
    {
        const wxString header;
        wxWindowID headerId;
        const wxChar* headerName;
        wxWindowID areaId;
        const wxChar* areaName;
        // Pointers to the member fields, so the loop can store each new check box in its member.
        wxCheckBox** area;
        wxWindowID gyrateId;
        const wxChar* gyrateName;
        wxCheckBox** gyrate;
    };
    const Column columns[] = {
        {_("Mean\n(MN)"), IDC_STATIC_MEAN, wxT("IDC_STATIC_MEAN"), IDC_CHECK_PA_MN, wxT("IDC_CHECK_PA_MN"),
         &m_chkAREA_MN, IDC_CHECK_GYRATE_MN, wxT("IDC_CHECK_GYRATE_MN"), &m_chkGYRATE_MN},
        {_("Area-Weighted\nMean (AM)"), IDC_STATIC_AMN, wxT("IDC_STATIC_AMN"), IDC_CHECK_PA_AMN,
         wxT("IDC_CHECK_PA_AMN"), &m_chkAREA_AM, IDC_CHECK_GYRATE_AMN, wxT("IDC_CHECK_GYRATE_AMN"),
         &m_chkGYRATE_AM},
        {_("Median\n(MD)"), IDC_STATIC_MD, wxT("IDC_STATIC_MD"), IDC_CHECK_PA_MD, wxT("IDC_CHECK_PA_MD"),
         &m_chkAREA_MD, IDC_CHECK_GYRATE_MD, wxT("IDC_CHECK_GYRATE_MD"), &m_chkGYRATE_MD},
        {_("Range\n(RA)"), IDC_STATIC_RA, wxT("IDC_STATIC_RA"), IDC_CHECK_PA_RA, wxT("IDC_CHECK_PA_RA"),
         &m_chkAREA_RA, IDC_CHECK_GYRATE_RA, wxT("IDC_CHECK_GYRATE_RA"), &m_chkGYRATE_RA},
        {_("Standard\nDeviation (SD)"), IDC_STATIC_SD, wxT("IDC_STATIC_SD"), IDC_CHECK_PA_SD,
         wxT("IDC_CHECK_PA_SD"), &m_chkAREA_SD, IDC_CHECK_GYRATE_SD, wxT("IDC_CHECK_GYRATE_SD"),
         &m_chkGYRATE_SD},
        {_("Coefficient of\nVariation (CV)"), IDC_STATIC_CV, wxT("IDC_STATIC_CV"), IDC_CHECK_PA_CV,
         wxT("IDC_CHECK_PA_CV"), &m_chkAREA_CV, IDC_CHECK_GYRATE_CV, wxT("IDC_CHECK_GYRATE_CV"),
         &m_chkGYRATE_CV},
    };
    vlm::MetricTable table;
    table.names = {patchLabel, gyrateLabel};
    // Two rows, matching the two names; the loop then appends one box per column to each row.
    table.boxes.resize(2);
    // Each pass creates a heading, then its area box, then its gyrate box. That interleaved order
    // is the default Tab order.
    for (const Column& c : columns)
    {
        table.headings.push_back(vlm::AddLabel(sw, nullptr, c.headerId, c.header, c.headerName));
        *c.area = vlm::AddMetricCheckBox(sw, nullptr, c.areaId, wxEmptyString, c.areaName);
        *c.gyrate = vlm::AddMetricCheckBox(sw, nullptr, c.gyrateId, wxEmptyString, c.gyrateName);
        // The index must match the names order: 0 is the area row, 1 is the gyrate row.
        table.boxes[0].push_back(*c.area);
        table.boxes[1].push_back(*c.gyrate);
    }
    stats->Add(vlm::LayOutMetricTable(table), 0, wxALL, 5);

    // The note.
    wxStaticBox* noteBox = new wxStaticBox(sw, wxID_ANY, _("NOTE"));
    wxStaticBoxSizer* note = new wxStaticBoxSizer(noteBox, wxHORIZONTAL);
    page->Add(note, 0, wxALL, 5);
    // A null return is fine here, since the note label needs no pointer afterwards.
    vlm::AddLabel(sw, note, IDC_STATIC_NOTE,
                  _("Radius of Gyration Area-Weighted Mean (GYRATE_AM) is equivalent to Correlation Length "
                    "(CL) as used in the literature."),
                  wxT(" IDC_STATIC_NOTE"), wxALL | wxEXPAND);

    // Called last, once every control is in place.
    vlm::FinishPageSkeleton(sw);
}

void CPNL_LandscapeAreaEdgeBASE::OnSelectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeAreaEdgeBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeAreaEdgeBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeAreaEdgeBASE::OnMetricChecked(wxCommandEvent& event)
{
    // One handler for all the metric check boxes in the event table; event.GetId() tells them
    // apart.
    event.Skip();
}

void CPNL_LandscapeAreaEdgeBASE::OnBackgroundEdgeChange(wxCommandEvent& event)
{
    // Bound to the "..." button beside the background edge label.
    event.Skip();
}
