/*
 * Builds the landscape Shape page: a scrolled pane with a select, deselect and invert button row,
 * a lone PAFRAC check box, and a captioned five-by-six grid of check boxes that pairs each shape
 * metric with a distribution statistic. Creation takes two steps: the constructor only nulls the
 * pointers through Init, and Create makes the panel window before CreateControls fills m_chkPAFRAC
 * and m_chkGrid. All 31 check boxes route to OnMetricChecked and each button to its own handler.
 * Every handler here only skips, so any real behaviour comes from overrides in derived pages.
 */
#include "pnl_landscapeshape_base.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "pnl_metricframe.h"

// Registers the class with wx RTTI so it can be created by class name; that path uses the default
// constructor, which is why building the window is left to Create.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeShapeBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeShapeBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeShapeBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeShapeBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeShapeBASE::OnInvertSelection)
    EVT_CHECKBOX(IDC_CHECK_PAFRAC, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_MN, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_MN, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_MN, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_MN, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_MN, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_AM, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_AM, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_AM, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_AM, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_AM, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_MD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_MD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_MD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_MD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_MD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_RA, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_RA, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_RA, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_RA, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_RA, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_SD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_SD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_SD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_SD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_SD, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PARA_CV, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHAPE_CV, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_FRAC_CV, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CIRCLE_CV, CPNL_LandscapeShapeBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_CONTIG_CV, CPNL_LandscapeShapeBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeShapeBASE::CPNL_LandscapeShapeBASE()
{
    // Only nulls the control pointers; no window or control exists until Create runs, so the
    // members must not be used before then.
    Init();
}

// Nothing to free by hand: the controls are child windows of this panel, and wx destroys them
// along with it.
CPNL_LandscapeShapeBASE::~CPNL_LandscapeShapeBASE() = default;

bool CPNL_LandscapeShapeBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    // Set before wxPanel::Create so it applies from the start: command events from the page's
    // controls stop at this panel, so the Skip in each handler does not pass them on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    // The controls need the panel as their parent, so they can only be built after wxPanel::Create
    // has made the window.
    CreateControls();
    // Same name string as the one handed to BuildPageSkeleton in CreateControls.
    SetName(wxT("ID_CPNL_LANDSCAPE_SHAPE"));
    // Centres the panel within its parent, in both directions by default.
    Centre();
    return true;
}

void CPNL_LandscapeShapeBASE::Init()
{
    m_chkPAFRAC = nullptr;
    // The nested range-for nulls all 30 grid slots (COL_COUNT 6 times ROW_COUNT 5) without naming
    // them.
    for (auto& column : m_chkGrid)
        for (auto& box : column)
            box = nullptr;
}

void CPNL_LandscapeShapeBASE::CreateControls()
{
    // BuildPageSkeleton fills this through the out parameter; sw becomes the parent of every
    // control below, while page is the sizer their rows are added to.
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_SHAPE"), ID_SCROLLEDWINDOW15,
                                              wxT("ID_SCROLLEDWINDOW15"), wxSize(44, 37), &sw, wxEXPAND);
    // These three ids must equal the event-table entries for OnSelectAll, OnDeselectAll and
    // OnInvertSelection, or the buttons reach no handler.
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    // A horizontal line of its own holds only the PAFRAC box, above the statistics grid.
    wxBoxSizer* pafracLine = new wxBoxSizer(wxHORIZONTAL);
    page->Add(pafracLine, 0, wxALL, 5);
    m_chkPAFRAC = vlm::AddMetricCheckBox(sw, pafracLine, IDC_CHECK_PAFRAC,
                                         _("Perimeter-Area Fractal Dimension  (PAFRAC)"),
                                         wxT(" IDC_CHECK_PAFRAC"), wxALL | wxALIGN_CENTER_VERTICAL);

    // The box is created on sw, like every other control, so it scrolls with the rest of the page.
    wxStaticBox* statsBox = new wxStaticBox(sw, ID_STATIC_DISTRIBUTION, _("Distribution Statistics"));
    wxStaticBoxSizer* stats = new wxStaticBoxSizer(statsBox, wxHORIZONTAL);
    page->Add(stats, 0, wxALL, 5);

    // Row captions.
    struct Caption
    {
        const wxString text;
        const wxChar* name;
        wxWindowID id;
    };
    // Entries must follow the Row enum order: the position of each label in table.names is the row
    // of boxes that it captions.
    const Caption captions[ROW_COUNT] = {
        {_("Perimeter - Area Ratio  (PARA_?)"), wxT("IDC_STATIC_PARA"), IDC_STATIC_PARA},
        {_("Shape Index  (SHAPE_?)"), wxT("IDC_STATIC_SHAPE"), IDC_STATIC_SHAPE},
        {_("Fractal Dimension Index (FRAC_?)"), wxT("IDC_STATIC_FRAC"), IDC_STATIC_FRAC},
        {_("Related Circumscribing Circle  (CIRCLE_?)"), wxT(" IDC_STATIC_CIRCLE"), IDC_STATIC_CIRCLE},
        {_("Contiguity Index  (CONTIG_?)"), wxT("IDC_STATIC_CONTIG"), IDC_STATIC_CONTIG},
    };
    // Filled so that names[r] captions row r, headings[c] heads column c, and boxes[r][c] is the
    // box in that row and column.
    vlm::MetricTable table;
    // Sized before the loop because the column loop calls push_back on boxes[row] for every row;
    // without this, the first boxes[row] access would be out of range.
    table.boxes.resize(ROW_COUNT);
    for (const Caption& c : captions)
    {
        // The wxALIGN_RIGHT style right-aligns the caption text inside its own label.
        wxStaticText* label = new wxStaticText(sw, c.id, c.text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        label->SetName(c.name);
        table.names.push_back(label);
    }

    // Statistic columns.
    struct Header
    {
        const wxString text;
        const wxChar* name;
        wxWindowID id;
        const wxChar* suffix;
    };
    // Entries must follow the Column enum and the first index of boxIds; the suffix field only
    // builds each box's window name.
    const Header headers[COL_COUNT] = {
        {_("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), IDC_STATIC_MEAN, wxT("MN")},
        {_("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AMN"), IDC_STATIC_AMN, wxT("AM")},
        {_("Median\n(MD)"), wxT("IDC_STATIC_MD"), IDC_STATIC_MD, wxT("MD")},
        {_("Range\n(RA)"), wxT("IDC_STATIC_RA"), IDC_STATIC_RA, wxT("RA")},
        {_("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), IDC_STATIC_SD, wxT("SD")},
        {_("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), IDC_STATIC_CV, wxT("CV")},
    };
    // Parallel to the Row enum and to captions; it supplies the row part of each box's window
    // name.
    const wxChar* rowNames[ROW_COUNT] = {wxT("PARA"), wxT("SHAPE"), wxT("FRAC"), wxT("CIRCLE"), wxT("CONTIG")};
    // Indexed [col][row] like m_chkGrid, so each id goes to the box whose window name is built
    // from the same two indices.
    const wxWindowID boxIds[COL_COUNT][ROW_COUNT] = {
        {IDC_CHECK_PARA_MN, IDC_CHECK_SHAPE_MN, IDC_CHECK_FRAC_MN, IDC_CHECK_CIRCLE_MN, IDC_CHECK_CONTIG_MN},
        {IDC_CHECK_PARA_AM, IDC_CHECK_SHAPE_AM, IDC_CHECK_FRAC_AM, IDC_CHECK_CIRCLE_AM, IDC_CHECK_CONTIG_AM},
        {IDC_CHECK_PARA_MD, IDC_CHECK_SHAPE_MD, IDC_CHECK_FRAC_MD, IDC_CHECK_CIRCLE_MD, IDC_CHECK_CONTIG_MD},
        {IDC_CHECK_PARA_RA, IDC_CHECK_SHAPE_RA, IDC_CHECK_FRAC_RA, IDC_CHECK_CIRCLE_RA, IDC_CHECK_CONTIG_RA},
        {IDC_CHECK_PARA_SD, IDC_CHECK_SHAPE_SD, IDC_CHECK_FRAC_SD, IDC_CHECK_CIRCLE_SD, IDC_CHECK_CONTIG_SD},
        {IDC_CHECK_PARA_CV, IDC_CHECK_SHAPE_CV, IDC_CHECK_FRAC_CV, IDC_CHECK_CIRCLE_CV, IDC_CHECK_CONTIG_CV},
    };
    // Boxes are created column by column, with PARA through CONTIG inside each column, and each
    // column's heading comes just before them; wx tab traversal follows the order in which sibling
    // windows are created.
    for (int col = 0; col < COL_COUNT; ++col)
    {
        table.headings.push_back(vlm::AddLabel(sw, nullptr, headers[col].id, headers[col].text, headers[col].name));
        for (int row = 0; row < ROW_COUNT; ++row)
        {
            // Example: col 1 (COL_AM) and row 3 (ROW_CIRCLE) give "IDC_CHECK_CIRCLE_AM", and
            // boxIds[1][3] is IDC_CHECK_CIRCLE_AM, so the name and the id agree.
            const wxString name = wxString::Format(wxT("IDC_CHECK_%s_%s"), rowNames[row], headers[col].suffix);
            // No sizer is passed here; the box reaches the layout only through the table.
            m_chkGrid[col][row] = vlm::AddMetricCheckBox(sw, nullptr, boxIds[col][row], wxEmptyString, name);
            // Transposes from column order to row order: m_chkGrid[1][3] becomes boxes[3][1]. Once
            // all six columns have run, each boxes[row] holds six boxes in MN to CV order, which
            // matches the headings.
            table.boxes[row].push_back(m_chkGrid[col][row]);
        }
    }
    // wxSizer::Add with proportion 0, so the grid keeps its own size inside the box, and a 5-pixel
    // border on all sides.
    stats->Add(vlm::LayOutMetricTable(table), 0, wxALL, 5);

    // Called last, after every control and sizer has been added to the pane.
    vlm::FinishPageSkeleton(sw);
}

// Skip marks the event as not handled so processing goes on; a derived page overrides this to act
// on the button.
void CPNL_LandscapeShapeBASE::OnSelectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeShapeBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeShapeBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

// One handler serves all 31 check boxes; an override can tell them apart by event.GetId().
void CPNL_LandscapeShapeBASE::OnMetricChecked(wxCommandEvent& event)
{
    event.Skip();
}
