// Layout of the results page.

#include "resultspage_base.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>
#include <wx/statbox.h>

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ResultsCategoricalBASE, wxPanel);

wxBEGIN_EVENT_TABLE(CPNL_ResultsCategoricalBASE, wxPanel)
    EVT_LISTBOX(CPNL_ResultsCategoricalBASE::IDC_RUN_LIST, CPNL_ResultsCategoricalBASE::OnRunSelected)
    EVT_BUTTON(CPNL_ResultsCategoricalBASE::ID_SAVE_SELECTED_RUN, CPNL_ResultsCategoricalBASE::SaveRunResults)
    EVT_BUTTON(CPNL_ResultsCategoricalBASE::ID_DROP_SELECTED_RUN, CPNL_ResultsCategoricalBASE::OnDropSelectedRun)
    EVT_BUTTON(CPNL_ResultsCategoricalBASE::ID_DROP_ALL, CPNL_ResultsCategoricalBASE::OnDropAll)
wxEND_EVENT_TABLE()

CPNL_ResultsCategoricalBASE::CPNL_ResultsCategoricalBASE()
{
    Init();
}

CPNL_ResultsCategoricalBASE::CPNL_ResultsCategoricalBASE(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                         const wxSize& size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

CPNL_ResultsCategoricalBASE::~CPNL_ResultsCategoricalBASE() {}

void CPNL_ResultsCategoricalBASE::Init()
{
    m_RunList = nullptr;
    m_SaveAdjCheck = nullptr;
    m_SaveRunButton = nullptr;
    m_DropRunButton = nullptr;
    m_DropAllButton = nullptr;
    m_PatchGrid = nullptr;
    m_ClassGrid = nullptr;
    m_LandGrid = nullptr;
}

bool CPNL_ResultsCategoricalBASE::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    CreateControls();
    SetName(wxT("ID_PNL_RESULTS"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

namespace
{
wxGrid* MakeResultGrid(wxWindow* parent, wxWindowID id, const wxString& name)
{
    // As small as its minimum: the notebook asks the toolkit for room for its
    // largest page, and a larger first size than the pane gives makes the
    // toolkit complain the first time the page shows.
    wxGrid* grid = new wxGrid(parent, id, wxDefaultPosition, wxSize(60, 60), wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
    grid->SetName(name);
    grid->SetDefaultColSize(85);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(50);
    grid->SetMinSize(wxSize(60, 60));
    return grid;
}
} // namespace

void CPNL_ResultsCategoricalBASE::CreateControls()
{
    // The run list stands above the grids, so that the grids have the whole
    // width of the page: beside them it would leave room for a column or two.
    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(panelSizer);
    wxStaticBox* runBox = new wxStaticBox(this, wxID_ANY, _("Run list:"));
    wxStaticBoxSizer* runSizer = new wxStaticBoxSizer(runBox, wxVERTICAL);
    panelSizer->Add(runSizer, 0, wxGROW | wxALL, 5);
    m_RunList = new vlm::CRunList(this, IDC_RUN_LIST);
    m_RunList->SetName(wxT("IDC_RUN_LIST"));
    runSizer->Add(m_RunList, 1, wxGROW | wxALL, 5);
    // The actions in a row under the list, on two rows in a narrow pane.
    wxWrapSizer* runActions = new wxWrapSizer(wxHORIZONTAL);
    runSizer->Add(runActions, 0, wxGROW, 0);
    m_SaveAdjCheck = new wxCheckBox(this, IDC_SAVE_ADJ_CHK, _("Save ADJ file"));
    m_SaveAdjCheck->SetName(wxT("IDC_SAVE_ADJ_CHK"));
    m_SaveAdjCheck->SetValue(false);
    runActions->Add(m_SaveAdjCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_SaveRunButton = new wxButton(this, ID_SAVE_SELECTED_RUN, _("Save run as..."));
    m_SaveRunButton->SetName(wxT("ID_SAVE_SELECTED_RUN"));
    runActions->Add(m_SaveRunButton, 0, wxALL, 5);
    m_DropRunButton = new wxButton(this, ID_DROP_SELECTED_RUN, _("Drop selected run"));
    m_DropRunButton->SetName(wxT("ID_DROP_SELECTED_RUN"));
    runActions->Add(m_DropRunButton, 0, wxALL, 5);
    m_DropAllButton = new wxButton(this, ID_DROP_ALL, _("Drop all"));
    m_DropAllButton->SetName(wxT("ID_DROP_ALL"));
    runActions->Add(m_DropAllButton, 0, wxALL, 5);
    wxNotebook* tabs = new wxNotebook(this, IDC_TABS, wxDefaultPosition,
                                      wxSize(ConvertDialogToPixels(wxSize(133, -1)).x, -1), wxBK_DEFAULT | wxNO_BORDER);
    tabs->SetName(wxT("IDC_TABS"));
    // The grids take what the page has, however little: a minimum as large
    // as the layout's 200 x 150 dialog units would push them past the pane.
    tabs->SetMinSize(wxSize(100, 150));
    m_PatchGrid = MakeResultGrid(tabs, ID_GRD_PATCH_RESULTS, wxT("ID_GRD_PATCH_RESULTS"));
    tabs->AddPage(m_PatchGrid, _("Patch"), false);
    m_ClassGrid = MakeResultGrid(tabs, ID_GRD_CLASS_RESULTS, wxT("ID_GRD_CLASS_RESULTS"));
    tabs->AddPage(m_ClassGrid, _("Class"), false);
    m_LandGrid = MakeResultGrid(tabs, ID_GRD_LAND_RESULTS, wxT("ID_GRD_LAND_RESULTS"));
    tabs->AddPage(m_LandGrid, _("Landscape"), false);
    panelSizer->Add(tabs, 1, wxGROW | wxALL, 5);
}

void CPNL_ResultsCategoricalBASE::OnRunSelected(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ResultsCategoricalBASE::SaveRunResults(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ResultsCategoricalBASE::OnDropSelectedRun(wxCommandEvent& event)
{
    event.Skip();
}

void CPNL_ResultsCategoricalBASE::OnDropAll(wxCommandEvent& event)
{
    event.Skip();
}
