// Layout of the results page.

#include "resultspage_base.h"

#include <wx/intl.h>
#include <wx/sizer.h>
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
    wxGrid* grid = new wxGrid(parent, id, wxDefaultPosition, parent->ConvertDialogToPixels(wxSize(200, 150)),
                              wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
    grid->SetName(name);
    grid->SetDefaultColSize(85);
    grid->SetDefaultRowSize(25);
    grid->SetColLabelSize(25);
    grid->SetRowLabelSize(50);
    return grid;
}
} // namespace

void CPNL_ResultsCategoricalBASE::CreateControls()
{
    wxBoxSizer* panelSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(panelSizer);

    wxStaticBox* runBox = new wxStaticBox(this, wxID_ANY, _("Run list:"));
    wxStaticBoxSizer* runSizer = new wxStaticBoxSizer(runBox, wxVERTICAL);
    panelSizer->Add(runSizer, 0, wxGROW | wxALL, 5);

    m_RunList = new vlm::CRunList(this, IDC_RUN_LIST);
    m_RunList->SetName(wxT("IDC_RUN_LIST"));
    runSizer->Add(m_RunList, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_SaveAdjCheck = new wxCheckBox(this, IDC_SAVE_ADJ_CHK, _("Save ADJ file"));
    m_SaveAdjCheck->SetName(wxT("IDC_SAVE_ADJ_CHK"));
    m_SaveAdjCheck->SetValue(false);
    runSizer->Add(m_SaveAdjCheck, 0, wxALL, 5);

    m_SaveRunButton = new wxButton(this, ID_SAVE_SELECTED_RUN, _("Save run as..."));
    m_SaveRunButton->SetName(wxT("ID_SAVE_SELECTED_RUN"));
    runSizer->Add(m_SaveRunButton, 0, wxGROW | wxALL, 5);

    m_DropRunButton = new wxButton(this, ID_DROP_SELECTED_RUN, _("Drop selected run"));
    m_DropRunButton->SetName(wxT("ID_DROP_SELECTED_RUN"));
    runSizer->Add(m_DropRunButton, 0, wxGROW | wxALL, 5);

    m_DropAllButton = new wxButton(this, ID_DROP_ALL, _("Drop all"));
    m_DropAllButton->SetName(wxT("ID_DROP_ALL"));
    runSizer->Add(m_DropAllButton, 0, wxGROW | wxALL, 5);

    wxNotebook* tabs = new wxNotebook(this, IDC_TABS, wxDefaultPosition,
                                      wxSize(ConvertDialogToPixels(wxSize(133, -1)).x, -1), wxBK_DEFAULT | wxNO_BORDER);
    tabs->SetName(wxT("IDC_TABS"));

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
