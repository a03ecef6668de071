// The cell-level "Connectedness" page (continuous model; never shown by the
// running program).

#include "pnl_cellconnectedness.h"

#include "pnl_cellkernel.h"
#include "pnl_continuousparameters.h"
#include "forms/pnl_parameterscategorical_base.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace vlm
{

// Registered inside the namespace so that the toolkit knows the class by its
// plain name, "CPNL_CellConnectedness".
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_CellConnectedness, wxPanel);

// The numbers are the header's enum values: the radio buttons 10074, 10110, 10402, 10435 and 10469
// go to OnRadioSelected, the fields 10104, 10137, 10403, 10468 and 10470 go to OnTextChanged, and
// the two "..." buttons 10108 and 10140 go to OnButtonPassOn. If an enum value changes, the
// matching entry here must change too, or that control is left unbound.
wxBEGIN_EVENT_TABLE(CPNL_CellConnectedness, wxPanel)
    EVT_INIT_DIALOG(CPNL_CellConnectedness::OnInitDialog)
    EVT_RADIOBUTTON(10074, CPNL_CellConnectedness::OnRadioSelected)
    EVT_TEXT(10104, CPNL_CellConnectedness::OnTextChanged)
    EVT_BUTTON(10108, CPNL_CellConnectedness::OnButtonPassOn)
    EVT_RADIOBUTTON(10110, CPNL_CellConnectedness::OnRadioSelected)
    EVT_TEXT(10137, CPNL_CellConnectedness::OnTextChanged)
    EVT_BUTTON(10140, CPNL_CellConnectedness::OnButtonPassOn)
    EVT_RADIOBUTTON(10402, CPNL_CellConnectedness::OnRadioSelected)
    EVT_TEXT(10403, CPNL_CellConnectedness::OnTextChanged)
    EVT_RADIOBUTTON(10435, CPNL_CellConnectedness::OnRadioSelected)
    EVT_TEXT(10468, CPNL_CellConnectedness::OnTextChanged)
    EVT_RADIOBUTTON(10469, CPNL_CellConnectedness::OnRadioSelected)
    EVT_TEXT(10470, CPNL_CellConnectedness::OnTextChanged)
wxEND_EVENT_TABLE()

// Keeps the continuous model's other parameter pages, and so their
// registration with the toolkit, in every program that has the cell pages.
extern const wxClassInfo* const g_ContinuousParameterPagesLink[2];
// The extern declaration above gives this const array external linkage. A namespace-scope const
// object would otherwise have internal linkage.
const wxClassInfo* const g_ContinuousParameterPagesLink[2] = {wxCLASSINFO(CPNL_ContinuousParameters),
                                                              wxCLASSINFO(CPNL_ParametersCategoricalBASE)};

CPNL_CellConnectedness::CPNL_CellConnectedness()
{
    // Init runs first so that every control pointer is null until CreateControls fills it. The
    // object is not a window until Create is called.
    Init();
}

CPNL_CellConnectedness::~CPNL_CellConnectedness()
{
    // Releases this page's share of the model. The controls are child windows, and the toolkit
    // destroys them with the panel.
    m_Model.reset();
}

void CPNL_CellConnectedness::Init()
{
    m_RadResistanceMatrix = nullptr;
    m_EdtResistanceMatrix = nullptr;
    m_BtnResistanceMatrix = nullptr;
    m_RadResistanceGrid = nullptr;
    m_EdtResistanceGrid = nullptr;
    m_BtnResistanceGrid = nullptr;
    m_RadKernelUniform = nullptr;
    m_EdtKernelUniform = nullptr;
    m_RadKernelTriangular = nullptr;
    m_EdtKernelTriangular = nullptr;
    m_RadKernelGaussian = nullptr;
    m_EdtKernelGaussian = nullptr;
}

bool CPNL_CellConnectedness::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                    long style)
{
    // The panel window must exist before CreateControls runs, because every control is created
    // with this page as its parent.
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CPNL_CELL_CONNECTEDNESS"));
    // SetSizeHints makes the sizer's minimum size the page's minimum size, so the page cannot
    // shrink below its controls.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CPNL_CellConnectedness::CreateControls()
{
    // Once set, the page owns s1, and the nested sizers added below belong to their parent sizers.
    wxBoxSizer* s1 = new wxBoxSizer(wxVERTICAL);
    SetSizer(s1);
    wxBoxSizer* s2 = new wxBoxSizer(wxVERTICAL);
    s1->Add(s2, 0, 0, 5);

    // Where the resistance coefficients come from: the two choices form one group.
    wxStaticBox* resistance_box = new wxStaticBox(this, wxID_ANY, _("Resistance coefficients"));
    wxStaticBoxSizer* s3 = new wxStaticBoxSizer(resistance_box, wxVERTICAL);
    s2->Add(s3, 0, wxALL, 5);

    wxBoxSizer* s4 = new wxBoxSizer(wxHORIZONTAL);
    s3->Add(s4, 0, wxEXPAND | wxALL, 5);
    // wxRB_GROUP starts a new group. The grid button, which is created without it, joins this
    // group, so choosing one clears the other. The kernel buttons start a separate group in
    // AddCellKernelRows and do not affect this choice.
    m_RadResistanceMatrix = new wxRadioButton(this, ID_RAD_RESISTANCE_MATRIX, _("Resistance matrix"),
                                              wxDefaultPosition, wxDefaultSize, wxRB_GROUP, wxDefaultValidator,
                                              wxT("ID_RAD_RESISTANCE_MATRIX"));
    // The matrix is the initial choice, and the grid button below is explicitly cleared to match.
    m_RadResistanceMatrix->SetValue(true);
    s4->Add(m_RadResistanceMatrix, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_EdtResistanceMatrix = new wxTextCtrl(this, ID_EDT_RESISTANCE_MATRIX, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, 0, wxDefaultValidator, wxT("ID_EDT_RESISTANCE_MATRIX"));
    s4->Add(m_EdtResistanceMatrix, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_BtnResistanceMatrix = new wxButton(this, ID_BTN_RESISTANCE_MATRIX, _("..."), wxDefaultPosition, wxDefaultSize,
                                         wxBU_EXACTFIT, wxDefaultValidator, wxT("ID_BTN_RESISTANCE_MATRIX"));
    s4->Add(m_BtnResistanceMatrix, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* s5 = new wxBoxSizer(wxHORIZONTAL);
    s3->Add(s5, 0, wxEXPAND | wxALL, 5);
    m_RadResistanceGrid = new wxRadioButton(this, ID_RAD_RESISTANCE_GRID, _("Resistance grid"), wxDefaultPosition,
                                            wxDefaultSize, 0, wxDefaultValidator, wxT("ID_RAD_RESISTANCE_GRID"));
    m_RadResistanceGrid->SetValue(false);
    s5->Add(m_RadResistanceGrid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_EdtResistanceGrid = new wxTextCtrl(this, ID_EDT_RESISTANCE_GRID, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, wxT("ID_EDT_RESISTANCE_GRID"));
    // Only the grid path field has proportion 1 and stretches across its row; the matrix field
    // keeps its natural width.
    s5->Add(m_EdtResistanceGrid, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_BtnResistanceGrid = new wxButton(this, ID_BTN_RESISTANCE_GRID, _("..."), wxDefaultPosition, wxDefaultSize,
                                       wxBU_EXACTFIT, wxDefaultValidator, wxT("ID_BTN_RESISTANCE_GRID"));
    s5->Add(m_BtnResistanceGrid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The kernel form, a second group of radio buttons, each with its size.
    wxStaticBox* kernel_box = new wxStaticBox(this, wxID_ANY, _("Kernel form"));
    wxStaticBoxSizer* s6 = new wxStaticBoxSizer(kernel_box, wxVERTICAL);
    s2->Add(s6, 0, wxEXPAND | wxALL, 5);
    // Zero rows lets the sizer add rows as cells arrive. With three columns, each kernel row
    // (radio button, size field, caption) fills one line, so the three rows below give a 3 by 3
    // grid.
    wxFlexGridSizer* s7 = new wxFlexGridSizer(0, 3, 0, 0);
    s6->Add(s7, 0, wxEXPAND | wxALL, 5);

    // Each entry passes the address of a member pointer, so AddCellKernelRows can store the
    // control it creates there. The captions stay untranslated here because the helper translates
    // them.
    const CellKernelRow rows[] = {
        {&m_RadKernelUniform, ID_RAD_KERNEL_UNIFORM, wxT("ID_RAD_KERNEL_UNIFORM"), wxT("Uniform"),
         &m_EdtKernelUniform, ID_EDT_KERNEL_UNIFORM, wxT("ID_EDT_KERNEL_UNIFORM"), wxT("radius")},
        {&m_RadKernelTriangular, ID_RAD_KERNEL_TRIANGULAR, wxT("ID_RAD_KERNEL_TRIANGULAR"), wxT("Triangular"),
         &m_EdtKernelTriangular, ID_EDT_KERNEL_TRIANGULAR, wxT("ID_EDT_KERNEL_TRIANGULAR"), wxT("radius")},
        {&m_RadKernelGaussian, ID_RAD_KERNEL_GAUSSIAN, wxT("ID_RAD_KERNEL_GAUSSIAN"), wxT("Gaussian"),
         &m_EdtKernelGaussian, ID_EDT_KERNEL_GAUSSIAN, wxT("ID_EDT_KERNEL_GAUSSIAN"), wxT("bandwidth")},
    };
    AddCellKernelRows(this, s7, rows, WXSIZEOF(rows));
}

void CPNL_CellConnectedness::UpdateFromModel(IUpdateableWND*, int) {}

void CPNL_CellConnectedness::CommitToModel() {}

void CPNL_CellConnectedness::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Replaces any earlier model and releases the page's share of it. Nothing is shown or
    // refreshed here.
    m_Model = std::move(model);
}

void CPNL_CellConnectedness::OnInitDialog(wxInitDialogEvent& event)
{
    // Skip lets the toolkit's default init-dialog handling run after this handler.
    event.Skip();
}

// The page has no model behind it yet: a choice only commits (which writes
// nothing), and only while a model is attached.
void CPNL_CellConnectedness::OnRadioSelected(wxCommandEvent&)
{
    if (!m_Model)
        return;
    CommitToModel();
}

// Edits in the path and size fields are not read, so the model learns nothing from them.
void CPNL_CellConnectedness::OnTextChanged(wxCommandEvent&) {}

void CPNL_CellConnectedness::OnButtonPassOn(wxCommandEvent& event)
{
    // Skipping leaves the click unhandled, so this command event travels on to the parent windows'
    // handlers.
    event.Skip();
}

} // namespace vlm
