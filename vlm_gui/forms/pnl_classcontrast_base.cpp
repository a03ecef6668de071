// Generated layout of the class contrast page (form ID_CPNL_CLASS_CONTRAST).

#include "pnl_classcontrast_base.h"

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

// Registration for creation by class name through the default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassContrastBASE, wxPanel);

// Ties IDs to handlers: 10312 is CWED, 10000 is TECI, and 10316 to 10321 are the ECON grid from MN
// to CV. The selection button IDs are the same three as on the aggregation page.
wxBEGIN_EVENT_TABLE(CPNL_ClassContrastBASE, wxPanel)
    EVT_BUTTON(10342, CPNL_ClassContrastBASE::OnSelectAll)
    EVT_BUTTON(10054, CPNL_ClassContrastBASE::OnDeselectAll)
    EVT_BUTTON(10043, CPNL_ClassContrastBASE::OnInvertSelection)
    EVT_CHECKBOX(10312, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10000, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10316, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10317, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10318, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10319, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10320, CPNL_ClassContrastBASE::OnMetricChecked)
    EVT_CHECKBOX(10321, CPNL_ClassContrastBASE::OnMetricChecked)
wxEND_EVENT_TABLE()

CPNL_ClassContrastBASE::CPNL_ClassContrastBASE()
{
    Init();
}

bool CPNL_ClassContrastBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before the window exists, so command events stop at this panel rather than reaching its
    // parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_CLASS_CONTRAST"));
    Centre(wxBOTH);
    return true;
}

CPNL_ClassContrastBASE::~CPNL_ClassContrastBASE() = default;

void CPNL_ClassContrastBASE::Init()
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

// Builds the selection buttons, then a column with the CWED and TECI boxes above a distribution
// statistics group that holds a one-row ECON grid; all controls are parented to sw.
void CPNL_ClassContrastBASE::CreateControls()
{
    wxScrolledWindow* sw = nullptr;
    wxBoxSizer* pageSizer = BuildPageSkeleton(this, wxT("ID_CPNL_CLASS_CONTRAST"), 10483, wxT("ID_SCROLLEDWINDOW11"), wxSize(400, 250), &sw, wxEXPAND);
    AddSelectionRow(sw, pageSizer, 10342, 10054, 10043);
    wxBoxSizer* col1 = new wxBoxSizer(wxVERTICAL);
    AddItem(pageSizer, col1, 0, wxALL, 5);
    wxBoxSizer* col2 = new wxBoxSizer(wxVERTICAL);
    AddItem(col1, col2, 0, wxALL, 5);
    wxBoxSizer* row3 = new wxBoxSizer(wxHORIZONTAL);
    // Leaving wxLEFT out of this row's flags while the CWED box keeps wxALL gives CWED a single
    // 5-pixel gap on its left. That is the same single gap TECI gets from its own wxALL in col2,
    // so the two check boxes line up.
    AddItem(col2, row3, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    m_chkCWED = AddMetricCheckBox(sw, row3, 10312, _("Contrast-Weighted Edge Density  (CWED)"), wxT("IDC_CHECK_CWED"), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_chkTECI = AddMetricCheckBox(sw, col2, 10000, _("Total Edge Contrast Index  (TECI)"), wxT("ID_CHECK_TECI"), wxALL, 5);
    wxBoxSizer* row4 = new wxBoxSizer(wxHORIZONTAL);
    AddItem(col1, row4, 0, wxALL, 5);
    wxStaticBox* box5 = new wxStaticBox(sw, wxID_ANY, _("Distribution statistics"));
    wxStaticBoxSizer* boxSizer6 = new wxStaticBoxSizer(box5, wxHORIZONTAL);
    AddItem(row4, boxSizer6, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The only row name; it, the headings and the boxes are created without a sizer and placed by
    // LayOutMetricTable.
    wxWindow* name0 = AddStyledLabel(sw, nullptr, wxID_STATIC, _("Edge Contrast Index (ECON_?)"), wxT("wxID_STATIC"), 0);
    wxWindow* heading0 = AddStyledLabel(sw, nullptr, 10324, _("Mean\n(MN)"), wxT("IDC_STATIC_MEAN"), 0);
    // Boxes are created in column order from MN to CV, and since Tab follows creation order it
    // moves along the row in that order.
    m_chkECON_MN = AddMetricCheckBox(sw, nullptr, 10316, wxEmptyString, wxT("IDC_CHECK_ECON_MN"));
    wxWindow* heading1 = AddStyledLabel(sw, nullptr, 10325, _("Area-Weighted\nMean (AM)"), wxT("IDC_STATIC_AM"), 0);
    m_chkECON_AM = AddMetricCheckBox(sw, nullptr, 10317, wxEmptyString, wxT("IDC_CHECK_ECON_AM"));
    wxWindow* heading2 = AddStyledLabel(sw, nullptr, 10326, _("Median\n(MD)"), wxT("IDC_STATIC_MD"), 0);
    m_chkECON_MD = AddMetricCheckBox(sw, nullptr, 10318, wxEmptyString, wxT("IDC_CHECK_ECON_MD"));
    wxWindow* heading3 = AddStyledLabel(sw, nullptr, 10327, _("Range\n(RA)"), wxT("IDC_STATIC_RA"), 0);
    m_chkECON_RA = AddMetricCheckBox(sw, nullptr, 10319, wxEmptyString, wxT("IDC_CHECK_ECON_RA"));
    wxWindow* heading4 = AddStyledLabel(sw, nullptr, 10328, _("Standard\nDeviation (SD)"), wxT("IDC_STATIC_SD"), 0);
    m_chkECON_SD = AddMetricCheckBox(sw, nullptr, 10320, wxEmptyString, wxT("IDC_CHECK_ECON_SD"));
    wxWindow* heading5 = AddStyledLabel(sw, nullptr, 10329, _("Coefficient of\nVariation (CV)"), wxT("IDC_STATIC_CV"), 0);
    m_chkECON_CV = AddMetricCheckBox(sw, nullptr, 10321, wxEmptyString, wxT("IDC_CHECK_ECON_CV"));
    // One name, six headings and one row of six boxes; boxes[0][c] sits under headings[c], so
    // m_chkECON_SD is boxes[0][4].
    MetricTable table;
    table.names = {name0};
    table.headings = {heading0, heading1, heading2, heading3, heading4, heading5};
    table.boxes = {
        {m_chkECON_MN, m_chkECON_AM, m_chkECON_MD, m_chkECON_RA, m_chkECON_SD, m_chkECON_CV},
    };
    AddItem(boxSizer6, LayOutMetricTable(table), 0, wxALL, 5);
    // Called after the grid is added, so it works on the finished content of sw.
    FinishPageSkeleton(sw);
}
