/*
 * Builds the landscape diversity page inside a scrolled window made by the shared vlm page
 * helpers. From top to bottom it stacks the richness boxes, relative richness with a label and
 * button for the maximum number of classes, and then the diversity and evenness indices. Init
 * nulls the pointers, and Create makes the native panel before CreateControls fills them. The
 * event table routes the three selection buttons and nine metric boxes to their handlers and the
 * class number button to OnMaxClassNumberChange. Every handler here only skips its event.
 */
#include "pnl_landscapediversity_base.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "pnl_metricframe.h"

// Registers the class with wxPanel as its base, so the toolkit can create it by name through the
// default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeDiversityBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_LandscapeDiversityBASE, wxPanel)
    EVT_BUTTON(ID_BTN_SELECT_ALL, CPNL_LandscapeDiversityBASE::OnSelectAll)
    EVT_BUTTON(ID_BTN_DESELECT_ALL, CPNL_LandscapeDiversityBASE::OnDeselectAll)
    EVT_BUTTON(ID_BTN_INVERT_SELECTION, CPNL_LandscapeDiversityBASE::OnInvertSelection)
    EVT_CHECKBOX(IDC_CHECK_PRICH, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_PRD, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_RPR, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_BUTTON(ID_BTN_MAX_CLASS_NUMBER_CHANGE, CPNL_LandscapeDiversityBASE::OnMaxClassNumberChange)
    EVT_CHECKBOX(IDC_CHECK_SHANDIV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SIMPDIV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_MSIMPDIV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SHANEV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_SIMPEV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
    EVT_CHECKBOX(IDC_CHECK_MSIMPEV, CPNL_LandscapeDiversityBASE::OnMetricChecked)
wxEND_EVENT_TABLE()
// clang-format on

CPNL_LandscapeDiversityBASE::CPNL_LandscapeDiversityBASE()
{
    Init();
}

CPNL_LandscapeDiversityBASE::~CPNL_LandscapeDiversityBASE() = default;

bool CPNL_LandscapeDiversityBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                         const wxSize& size, long style)
{
    // This is set before creation, so events from the page's controls stop at this panel after its
    // handlers run.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_LANDSCAPE_DIVERSITY"));
    Centre();
    return true;
}

void CPNL_LandscapeDiversityBASE::Init()
{
    m_chkPR = nullptr;
    m_chkPRD = nullptr;
    m_chkRPR = nullptr;
    m_lblMaxClassNumber = nullptr;
    m_btnMaxClassNumber = nullptr;
    m_chkSHDI = nullptr;
    m_chkSIDI = nullptr;
    m_chkMSIDI = nullptr;
    m_chkSHEI = nullptr;
    m_chkSIEI = nullptr;
    m_chkMSIEI = nullptr;
}

void CPNL_LandscapeDiversityBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* page = vlm::BuildPageSkeleton(this, wxT("ID_CPNL_LANDSCAPE_DIVERSITY"), ID_SCROLLEDWINDOW16,
                                              wxT("ID_SCROLLEDWINDOW16"), wxSize(66, 61), &sw);
    vlm::AddSelectionRow(sw, page, ID_BTN_SELECT_ALL, ID_BTN_DESELECT_ALL, ID_BTN_INVERT_SELECTION);

    // Richness above diversity and evenness: side by side they are wider
    // than the pane.
    wxBoxSizer* mainRow = new wxBoxSizer(wxVERTICAL);
    // Despite its name, mainRow is vertical, so the left and right groups stack top to bottom.
    page->Add(mainRow, 0, wxALL, 5);

    // Left: richness, and relative richness with the maximum number of classes.
    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    mainRow->Add(left, 0, wxALL, 5);
    wxBoxSizer* richness = new wxBoxSizer(wxVERTICAL);
    left->Add(richness, 0, wxALL, 5);
    m_chkPR = vlm::AddMetricCheckBox(sw, richness, IDC_CHECK_PRICH, _("Patch Richness  (PR)"), wxT("IDC_CHECK_PRICH"));
    m_chkPRD = vlm::AddMetricCheckBox(sw, richness, IDC_CHECK_PRD, _("Patch Richness Density  (PRD)"),
                                      wxT("IDC_CHECK_PRD"));

    wxStaticBox* relativeBox = new wxStaticBox(sw, wxID_ANY, wxEmptyString);
    wxStaticBoxSizer* relative = new wxStaticBoxSizer(relativeBox, wxVERTICAL);
    // The relative box is centred horizontally and has no top border, so it sits directly under
    // the richness boxes.
    left->Add(relative, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 5);
    m_chkRPR = vlm::AddMetricCheckBox(sw, relative, IDC_CHECK_RPR, _("Relative Patch Richness  (RPR)"),
                                      wxT("IDC_CHECK_RPR"));
    wxBoxSizer* classesRow = new wxBoxSizer(wxHORIZONTAL);
    relative->Add(classesRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // These flags are shared by the class number row: a 5-pixel border all round and vertical
    // centring.
    const int inRow = wxALL | wxALIGN_CENTER_VERTICAL;
    // This is a spacer one pixel wide and zero high; its 5-pixel border pads the start of the row.
    classesRow->Add(1, 0, 0, inRow, 5);
    // The label starts with the "unknown" text and is right-aligned. Unlike the page's other
    // labels, it is kept in a member.
    m_lblMaxClassNumber = new wxStaticText(sw, IDC_STATIC_NCLASSES, _("The maximum number of classes is unknown."),
                                           wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_lblMaxClassNumber->SetName(wxT("IDC_STATIC_NCLASSES"));
    classesRow->Add(m_lblMaxClassNumber, 0, inRow, 5);
    // wxBU_EXACTFIT sizes the button to its short "..." label instead of the toolkit's default
    // button width.
    m_btnMaxClassNumber = new wxButton(sw, ID_BTN_MAX_CLASS_NUMBER_CHANGE, _("..."), wxDefaultPosition,
                                       wxDefaultSize, wxBU_EXACTFIT);
    m_btnMaxClassNumber->SetName(wxT("ID_BTN_MAX_CLASS_NUMBER_CHANGE"));
    classesRow->Add(m_btnMaxClassNumber, 0, inRow, 5);

    // This spacer separates the richness group from the indices below it.
    mainRow->Add(1, 0, 0, wxALL, 5);

    // Right: diversity and evenness indices.
    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    mainRow->Add(right, 0, wxALL, 5);
    // The three diversity indices come first, followed by the three evenness indices, one box per
    // line.
    m_chkSHDI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_SHANDIV, _("Shannon's Diversity Index   (SHDI)"),
                                       wxT("IDC_CHECK_SHANDIV"));
    m_chkSIDI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_SIMPDIV, _("Simpson's Diversity Index  (SIDI)"),
                                       wxT("IDC_CHECK_SIMPDIV"));
    m_chkMSIDI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_MSIMPDIV,
                                        _("Modified Simpson's Diversity Index  (MSIDI)"), wxT(" IDC_CHECK_MSIMPDIV"));
    m_chkSHEI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_SHANEV, _("Shannon's Evenness Index  (SHEI)"),
                                       wxT("IDC_CHECK_SHANEV"));
    m_chkSIEI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_SIMPEV, _("Simpson's Evenness Index  (SIEI)"),
                                       wxT("IDC_CHECK_SIMPEV"));
    m_chkMSIEI = vlm::AddMetricCheckBox(sw, right, IDC_CHECK_MSIMPEV,
                                        _("Modifed Simpson's Evenness Index  (MSIEI)"), wxT(" IDC_CHECK_MSIMPEV"));

    // This runs last, once every control is in place on sw.
    vlm::FinishPageSkeleton(sw);
}

void CPNL_LandscapeDiversityBASE::OnSelectAll(wxCommandEvent& event)
{
    // Skip lets the click go on to further handlers, and the blocking extra style set in Create
    // keeps it inside this panel.
    event.Skip();
}

void CPNL_LandscapeDiversityBASE::OnDeselectAll(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeDiversityBASE::OnInvertSelection(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_LandscapeDiversityBASE::OnMetricChecked(wxCommandEvent& event)
{
    // The nine metric checkboxes in the event table share this handler; the event's id tells which
    // box changed.
    event.Skip();
}

void CPNL_LandscapeDiversityBASE::OnMaxClassNumberChange(wxCommandEvent& event)
{
    // This handler is bound to the class number button and, like the others, only skips; a derived
    // page can override it.
    event.Skip();
}
