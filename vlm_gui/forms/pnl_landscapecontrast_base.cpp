/*
 * Builds the landscape contrast page inside a scrolled window set up by the shared vlm page
 * helpers. The page has two indices, CWED and TECI, as single checkboxes, and a one-row table of
 * edge contrast distribution statistics. The constructor only nulls the control pointers through
 * Init. Create sets the blocking extra style, makes the native panel and then runs CreateControls,
 * so the pointers hold controls only after Create. The event table sends the three selection
 * buttons and all eight metric checkboxes to virtual handlers that here only skip the event.
 */
#include "pnl_landscapecontrast_base.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "pnl_metricframe.h"

// Registers the class with wxPanel as its base, so the toolkit can create it by name through the
// default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeContrastBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeContrastBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeContrastBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeContrastBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeContrastBASE::OnInvertSelection)
    EVT_CHECKBOX(IDC_CHECK_CWED, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(ID_CHECK_TECI, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_MN, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_AM, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_MD, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_RA, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_SD, CPNL_LandscapeContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_ECON_CV, CPNL_LandscapeContrastBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeContrastBASE::CPNL_LandscapeContrastBASE()
{
    // Every control pointer starts as nullptr, so code that runs between construction and Create
    // can test for it.
    Init();
}

CPNL_LandscapeContrastBASE::~CPNL_LandscapeContrastBASE() = default;

bool CPNL_LandscapeContrastBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size, long style)
{
    // The extra style is set before the window exists so that it applies from creation. Command
    // events from the page's controls reach this panel's handlers and then travel no further to
    // the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    // This is the same string that CreateControls passes to BuildPageSkeleton.
    SetName(wxT("ID_CPNL_LANDSCAPE_CONTRAST"));
    Centre();
    return true;
}

void CPNL_LandscapeContrastBASE::Init()
{
    m_chkCWED = nullptr;
    m_chkTECI = nullptr;
    m_chkECON_MN = nullptr;
    m_chkECON_AM = nullptr;
    m_chkECON_MD = nullptr;
    m_chkECON_RA = nullptr;
    m_chkECON_SD = nullptr;
    m_chkECON_CV = nullptr;
}

void CPNL_LandscapeContrastBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    // BuildPageSkeleton returns the sizer the page content goes into. Through sw it hands back the
    // scrolled window that every control below is parented to, so none is a direct child of the
    // panel.
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_CONTRAST"), ID_SCROLLEDWINDOW11,
                                              wxT("ID_SCROLLEDWINDOW11"), wxSize(266, 153), &sw);
    // The three buttons get the ids that the event table routes to OnSelectAll, OnDeselectAll and
    // OnInvertSelection.
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    wxBoxSizer* metrics = new wxBoxSizer(wxVERTICAL);
    page->Add(metrics, 0, wxALL, 5);

    // The two indices.
    wxBoxSizer* indices = new wxBoxSizer(wxVERTICAL);
    metrics->Add(indices, 0, wxALL, 5);
    wxBoxSizer* cwedLine = new wxBoxSizer(wxHORIZONTAL);
    indices->Add(cwedLine, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    // CWED sits in its own horizontal line with vertical centring. TECI goes straight into the
    // indices sizer with the helper's default flags.
    m_chkCWED = vlm::AddMetricCheckBox(sw, cwedLine, IDC_CHECK_CWED, _("Contrast-Weighted Edge Density  (CWED)"),
                                       wxT("IDC_CHECK_CWED"), wxALIGN_CENTER_VERTICAL | wxALL);
    m_chkTECI = vlm::AddMetricCheckBox(sw, indices, ID_CHECK_TECI, _("Total Edge Contrast Index  (TECI)"),
                                       wxT("ID_CHECK_TECI"));

    // Distribution statistics of the edge contrast index.
    wxBoxSizer* statsRow = new wxBoxSizer(wxHORIZONTAL);
    metrics->Add(statsRow, 0, wxALL, 5);
    wxStaticBox* statsBox = new wxStaticBox(sw, wxID_ANY, _("Distribution statistics"));
    wxStaticBoxSizer* stats = new wxStaticBoxSizer(statsBox, wxHORIZONTAL);
    statsRow->Add(stats, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // This is a one-row table: names holds the single row label, boxes[0] holds the row's
    // checkboxes and headings holds the column captions. Headings and boxes are pushed in the same
    // order.
    vlm::MetricTable table;
    // The label is given no sizer here; it reaches the layout only through the table.
    table.names = {vlm::AddLabel(sw, nullptr, wxID_STATIC, _("Edge Contrast Index (ECON_?)"), wxT("wxID_STATIC"))};
    table.boxes.resize(1);

    // Each entry ties a column heading to its checkbox id and to the member that will hold the
    // box, so one loop fills all six members.
    struct Column
    {
        const wxString header;
        wxWindowID headerId;
        const wxChar* headerName;
        wxWindowID boxId;
        const wxChar* boxName;
        wxCheckBox** box;
    };
    const Column columns[] = {
        {_("Mean\n(MN)"), IDC_STATIC_MEAN, wxT("IDC_STATIC_MEAN"), IDC_CHECK_ECON_MN, wxT("IDC_CHECK_ECON_MN"),
         &m_chkECON_MN},
        {_("Area-Weighted\nMean (AM)"), IDC_STATIC_AM, wxT("IDC_STATIC_AM"), IDC_CHECK_ECON_AM,
         wxT("IDC_CHECK_ECON_AM"), &m_chkECON_AM},
        {_("Median\n(MD)"), IDC_STATIC_MD, wxT("IDC_STATIC_MD"), IDC_CHECK_ECON_MD, wxT("IDC_CHECK_ECON_MD"),
         &m_chkECON_MD},
        {_("Range\n(RA)"), IDC_STATIC_RA, wxT("IDC_STATIC_RA"), IDC_CHECK_ECON_RA, wxT("IDC_CHECK_ECON_RA"),
         &m_chkECON_RA},
        {_("Standard\nDeviation (SD)"), IDC_STATIC_SD, wxT("IDC_STATIC_SD"), IDC_CHECK_ECON_SD,
         wxT("IDC_CHECK_ECON_SD"), &m_chkECON_SD},
        {_("Coefficient of\nVariation (CV)"), IDC_STATIC_CV, wxT("IDC_STATIC_CV"), IDC_CHECK_ECON_CV,
         wxT("IDC_CHECK_ECON_CV"), &m_chkECON_CV},
    };
    // For each column, the heading is appended to headings, and the new box is stored through
    // c.box and appended to row 0. For example, the MD entry sets m_chkECON_MD and becomes
    // boxes[0][2].
    for (const Column& c : columns)
    {
        table.headings.push_back(vlm::AddLabel(sw, nullptr, c.headerId, c.header, c.headerName));
        *c.box = vlm::AddMetricCheckBox(sw, nullptr, c.boxId, wxEmptyString, c.boxName);
        table.boxes[0].push_back(*c.box);
    }
    // The laid-out table goes inside the Distribution statistics box.
    stats->Add(vlm::LayOutMetricTable(table), 0, wxALL, 5);

    // This runs last, once every control is in place on sw.
    vlm::FinishPageSkeleton(sw);
}

void CPNL_LandscapeContrastBASE::OnSelectAll(wxCommandEvent& event)
{
    // Skip lets the click go on to further handlers, and the blocking extra style set in Create
    // keeps it from passing this panel.
    event.Skip();
}

void CPNL_LandscapeContrastBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeContrastBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeContrastBASE::OnMetricChecked(wxCommandEvent& event)
{
    // All eight metric checkboxes in the event table share this handler; the event's id tells
    // which box changed.
    event.Skip();
}
