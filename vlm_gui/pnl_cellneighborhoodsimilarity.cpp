// The cell-level "Neighborhood similarity" page (continuous model; never
// shown by the running program).

#include "pnl_cellneighborhoodsimilarity.h"

#include "pnl_cellkernel.h"

#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace vlm
{

// Registered inside the namespace so that the toolkit knows the class by its
// plain name, "CPNL_CellNeighborhoodSimilarity".
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_CellNeighborhoodSimilarity, wxPanel);

// Some ids are shared, as the header's enum shows. A radio event from 10323 comes from the
// Gaussian button, while a text event from 10323 can come from either the uniform field or the
// Gaussian field. 10145 serves both the triangular button and its field. Every text event reaches
// OnTextChanged and every radio event reaches OnRadioSelected, whichever control sent it.
wxBEGIN_EVENT_TABLE(CPNL_CellNeighborhoodSimilarity, wxPanel)
    EVT_INIT_DIALOG(CPNL_CellNeighborhoodSimilarity::OnInitDialog)
    EVT_RADIOBUTTON(10144, CPNL_CellNeighborhoodSimilarity::OnRadioSelected)
    EVT_TEXT(10323, CPNL_CellNeighborhoodSimilarity::OnTextChanged)
    EVT_RADIOBUTTON(10145, CPNL_CellNeighborhoodSimilarity::OnRadioSelected)
    EVT_TEXT(10145, CPNL_CellNeighborhoodSimilarity::OnTextChanged)
    EVT_RADIOBUTTON(10323, CPNL_CellNeighborhoodSimilarity::OnRadioSelected)
    EVT_TEXT(10323, CPNL_CellNeighborhoodSimilarity::OnTextChanged)
wxEND_EVENT_TABLE()

CPNL_CellNeighborhoodSimilarity::CPNL_CellNeighborhoodSimilarity()
{
    // Init nulls the six control pointers before Create builds the controls.
    Init();
}

CPNL_CellNeighborhoodSimilarity::~CPNL_CellNeighborhoodSimilarity()
{
    // Releases this page's share of the model. The child controls are destroyed together with the
    // panel window.
    m_Model.reset();
}

void CPNL_CellNeighborhoodSimilarity::Init()
{
    m_RadKernelUniform = nullptr;
    m_EdtKernelUniform = nullptr;
    m_RadKernelTriangular = nullptr;
    m_EdtKernelTriangular = nullptr;
    m_RadKernelGaussian = nullptr;
    m_EdtKernelGaussian = nullptr;
}

bool CPNL_CellNeighborhoodSimilarity::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
{
    // The window must exist first, because CreateControls makes this page the parent of every
    // control.
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_CELL_NEIGHBORHOOD_SIMILARITY"));
    // SetSizeHints makes the sizer's minimum size the page's minimum size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CPNL_CellNeighborhoodSimilarity::CreateControls()
{
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);
    wxStaticBox* kernel_box = new wxStaticBox(this, wxID_ANY, _("Kernel form"));
    wxStaticBoxSizer* s2 = new wxStaticBoxSizer(kernel_box, wxVERTICAL);
    s1->Add(s2, 0, wxALL, 5);
    // Three columns hold one kernel row per line, and zero rows lets the grid grow to the three
    // rows added below.
    wxFlexGridSizer* s3 = new wxFlexGridSizer(0, 3, 0, 0);
    s2->Add(s3, 0, wxEXPAND | wxALL, 5);

    // Each entry gives AddCellKernelRows the address of a member to fill. The first entry's button
    // becomes the selected one.
    const CellKernelRow rows[] = {
        {&m_RadKernelUniform, ID_RAD_KERNEL_UNIFORM, wxT("ID_RAD_KERNEL_UNIFORM"), wxT("Uniform"),
         &m_EdtKernelUniform, ID_EDT_KERNEL_UNIFORM, wxT("ID_EDT_KERNEL_UNIFORM"), wxT("radius")},
        {&m_RadKernelTriangular, ID_RAD_KERNEL_TRIANGULAR, wxT("ID_RAD_KERNEL_TRIANGULAR"), wxT("Triangular"),
         &m_EdtKernelTriangular, ID_EDT_KERNEL_TRIANGULAR, wxT("ID_EDT_KERNEL_TRIANGULAR"), wxT("radius")},
        {&m_RadKernelGaussian, ID_RAD_KERNEL_GAUSSIAN, wxT("ID_RAD_KERNEL_GAUSSIAN"), wxT("Gaussian"),
         &m_EdtKernelGaussian, ID_EDT_KERNEL_GAUSSIAN, wxT("ID_EDT_KERNEL_GAUSSIAN"), wxT("bandwidth")},
    };
    AddCellKernelRows(this, s3, rows, WXSIZEOF(rows));
}

void CPNL_CellNeighborhoodSimilarity::UpdateFromModel(IUpdateableWND*, int) {}

void CPNL_CellNeighborhoodSimilarity::CommitToModel() {}

void CPNL_CellNeighborhoodSimilarity::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Moves in the new model and releases any earlier one; nothing is redrawn.
    m_Model = std::move(model);
}

void CPNL_CellNeighborhoodSimilarity::OnInitDialog(wxInitDialogEvent& event)
{
    // Skip lets the default init-dialog handling continue.
    event.Skip();
}

// The page has no model behind it yet: a choice only commits (which writes
// nothing), and only while a model is attached.
void CPNL_CellNeighborhoodSimilarity::OnRadioSelected(wxCommandEvent&)
{
    if (!m_Model)
        return;
    CommitToModel();
}

// Edits in the size fields are not read here.
void CPNL_CellNeighborhoodSimilarity::OnTextChanged(wxCommandEvent&) {}

} // namespace vlm
