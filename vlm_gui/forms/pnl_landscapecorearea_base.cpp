/*
 * Builds the landscape core area page inside a scrolled window made by the shared vlm page
 * helpers. The page has four single metric boxes, a table of distribution statistics with three
 * rows and six columns, and a note. Init nulls every pointer, including the whole grid, and Create
 * makes the native panel before CreateControls fills them. Grid boxes are created column by
 * column, with window ids computed from each row's first id. The Row and Column enums, the caption
 * and header arrays and the id enum must therefore keep the same order. The CPLAND box is built,
 * hidden, disabled and then moved into a holder panel one pixel square.
 */
#include "pnl_landscapecorearea_base.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "pnl_metricframe.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeCoreAreaBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeCoreAreaBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeCoreAreaBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeCoreAreaBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeCoreAreaBASE::OnInvertSelection)
    EVT_CHECKBOX(IDC_CHECK_TCA, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CPLAND, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_NDCA, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCAD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_MN, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_MN, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_MN, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_AM, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_AM, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_AM, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_MD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_MD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_MD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_RA, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_RA, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_RA, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_SD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_SD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_SD, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CORE_CV, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_DCORE_CV, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CAI_CV, CPNL_LandscapeCoreAreaBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeCoreAreaBASE::CPNL_LandscapeCoreAreaBASE()
{
    Init();
}

CPNL_LandscapeCoreAreaBASE::~CPNL_LandscapeCoreAreaBASE() = default;

bool CPNL_LandscapeCoreAreaBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size, long style)
{
    // This is set before creation, so checkbox and button events stop at this panel after its
    // handlers run.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_LANDSCAPE_CORE_AREA"));
    Centre();
    return true;
}

void CPNL_LandscapeCoreAreaBASE::Init()
{
    m_chkTCA = nullptr;
    m_chkCPLAND = nullptr;
    m_chkNDCA = nullptr;
    m_chkDCAD = nullptr;
    // The nested loops clear all COL_COUNT × ROW_COUNT grid slots, 18 in all.
    for (auto& column : m_chkGrid)
        for (auto& box : column)
            box = nullptr;
}

void CPNL_LandscapeCoreAreaBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_CORE_AREA"), ID_SCROLLEDWINDOW9,
                                              wxT("ID_SCROLLEDWINDOW9"), wxSize(100, 100), &sw);
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    // The single metrics. The core area percentage has no landscape value of
    // its own: its box exists but is never shown.
    wxBoxSizer* singlesRow = new wxBoxSizer(wxHORIZONTAL);
    page->Add(singlesRow, 0, wxALL, 5);
    wxStaticBox* singlesBox = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* singles = new wxStaticBoxSizer(singlesBox, wxVERTICAL);
    singlesRow->Add(singles, 0, wxALL, 5);
    m_chkTCA = vlm::AddMetricCheckBox(sw, singles, IDC_CHECK_TCA, _("Total Core Area  (TCA)"), wxT("IDC_CHECK_TCA"));
    // Unlike the other single metrics, this box is created directly, then unchecked, hidden and
    // disabled before it enters the sizer. OnMetricChecked is still bound to its id.
    m_chkCPLAND = new wxCheckBox(sw, IDC_CHECK_CPLAND, _("Core Area Percent of Landscape  (CPLAND)"));
    m_chkCPLAND->SetValue(false);
    m_chkCPLAND->SetName(wxT(" IDC_CHECK_CPLAND"));
    m_chkCPLAND->Show(false);
    m_chkCPLAND->Enable(false);
    singles->Add(m_chkCPLAND, 0, wxALL, 5);
    m_chkNDCA = vlm::AddMetricCheckBox(sw, singles, IDC_CHECK_NDCA, _("Number of Disjunct Core Areas  (NDCA)"),
                                       wxT("IDC_CHECK_NDCA"));
    m_chkDCAD = vlm::AddMetricCheckBox(sw, singles, IDC_CHECK_DCAD, _("Disjunct Core Area Density  (DCAD)"),
                                       wxT("IDC_CHECK_DCAD"));

    // Distribution statistics.
    wxStaticBox* statsBox = new wxStaticBox(sw, wxID_ANY, _("Distribution statistics"));
    wxStaticBoxSizer* stats = new wxStaticBoxSizer(statsBox, wxHORIZONTAL);
    page->Add(stats, 0, wxALL, 5);

    struct Caption
    {
        const wxString text;
        const wxChar* name;
        wxWindowID id;
    };
    // The captions follow the Row enum, so entry i labels row i. The CORE, DCORE, CAI order here
    // must match rowNames and firstIds below.
    const Caption captions[ROW_COUNT] = {
        {_("Core Area  (CORE_?)"), wxT("IDC_STATIC_CORE"), IDC_STATIC_CORE},
        {_("Disjunct Core Area  (DCORE_?)"), wxT("IDC_STATIC_DCORE"), IDC_STATIC_DCORE},
        {_("Core Area Index  (CAI_?)"), wxT("IDC_STATIC_CAI"), IDC_STATIC_CAI},
    };
    vlm::MetricTable table;
    table.boxes.resize(ROW_COUNT);
    for (const Caption& c : captions)
    {
        // Row labels are right-aligned. Since no sizer is given here, they reach the layout only
        // through table.names.
        wxStaticText* label = new wxStaticText(sw, c.id, c.text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        label->SetName(c.name);
        table.names.push_back(label);
    }

    struct Header
    {
        const wxString text;
        const wxChar* name;
        wxWindowID id;
        const wxChar* suffix;
    };
    // The headers follow the Column enum. The text and id belong to the heading label, while the
    // suffix goes into each box's name.
    const Header headers[COL_COUNT] = {
        {_("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), IDC_STATIC_MEAN, wxT("MN")},
        {_("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), IDC_STATIC_AMN, wxT("AM")},
        {_("Median\n(MD)"), wxT("IDC_STATIC_MD"), IDC_STATIC_MD, wxT("MD")},
        {_("Range\n(RA)"), wxT("IDC_STATIC_RA"), IDC_STATIC_RA, wxT("RA")},
        {_("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), IDC_STATIC_SD, wxT("SD")},
        {_("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), IDC_STATIC_CV, wxT("CV")},
    };
    const wxChar* rowNames[ROW_COUNT] = {wxT("CORE"), wxT("DCORE"), wxT("CAI")};
    // Each row's six ids are consecutive in column order, so firstIds[row] + col gives the box id.
    // For example, DCORE (10212) in column RA (3) gives 10215, which is IDC_CHECK_DCORE_RA.
    const wxWindowID firstIds[ROW_COUNT] = {IDC_CHECK_CORE_MN, IDC_CHECK_DCORE_MN, IDC_CHECK_CAI_MN};
    // The outer loop runs over columns and the inner loop over rows, so each column adds one
    // heading and then its three boxes.
    for (int col = 0; col < COL_COUNT; ++col)
    {
        table.headings.push_back(vlm::AddLabel(sw, nullptr, headers[col].id, headers[col].text, headers[col].name));
        for (int row = 0; row < ROW_COUNT; ++row)
        {
            // For example, row CAI and column SD give the name IDC_CHECK_CAI_SD.
            const wxString name = wxString::Format(wxT("IDC_CHECK_%s_%s"), rowNames[row], headers[col].suffix);
            // The grid is indexed [col][row], but table.boxes is indexed by row first, so
            // table.boxes[row][col] ends up equal to m_chkGrid[col][row].
            m_chkGrid[col][row] =
                vlm::AddMetricCheckBox(sw, nullptr, firstIds[row] + col, wxEmptyString, name);
            table.boxes[row].push_back(m_chkGrid[col][row]);
        }
    }
    // The laid-out table goes inside the Distribution statistics box.
    stats->Add(vlm::LayOutMetricTable(table), 0, wxALL, 5);

    // The note.
    wxStaticBox* noteBox = new wxStaticBox(sw, wxID_ANY, _("NOTE:"));
    wxStaticBoxSizer* note = new wxStaticBoxSizer(noteBox, wxHORIZONTAL);
    page->Add(note, 0, wxALL, 5);
    // The note text is centred vertically in the NOTE box.
    vlm::AddLabel(sw, note, IDC_STATIC_NOTE,
                  _("Core Area Index Area-Weighted Mean (CAI_AM) is the same as Total Core Area Index (TCAI) as "
                    "reported in Velmora2.0."),
                  wxT(" IDC_STATIC_NOTE"), wxALL | wxALIGN_CENTER_VERTICAL);

    // The hidden box moves to a holder of its own: scrolling the page moves
    // every child of the scrolled window, and the toolkit complains on a
    // hidden one at every step. Its sizer slot stays, skipped while hidden.
    wxPanel* dormant = new wxPanel(sw, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE,
                                   wxT("ID_PNL_DORMANT_CONTROLS"));
    // The holder's minimum size is pinned to the same one-pixel square as its initial size; the
    // holder itself is added to no sizer.
    dormant->SetMinSize(wxSize(1, 1));
    m_chkCPLAND->Reparent(dormant);

    // This runs last, after the hidden box has left sw.
    vlm::FinishPageSkeleton(sw);
}

void CPNL_LandscapeCoreAreaBASE::OnSelectAll(wxCommandEvent& event)
{
    // Skip lets the click go on to further handlers, and the blocking extra style set in Create
    // keeps it inside this panel.
    event.Skip();
}

void CPNL_LandscapeCoreAreaBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeCoreAreaBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeCoreAreaBASE::OnMetricChecked(wxCommandEvent& event)
{
    // The event table binds this handler to 22 checkbox ids, the four single metrics (hidden
    // CPLAND included) and the 18 grid boxes; the event's id tells which box changed.
    event.Skip();
}
