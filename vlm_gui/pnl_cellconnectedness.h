#pragma once
// The cell-level "Connectedness" page of the continuous model: resistance
// source (matrix or grid file) and kernel form with its size. Only the cell
// notebook builds it, and the running program never makes that notebook; the
// page reads and writes nothing of the model.

#include <memory>

#include <wx/panel.h>

#include "updateablewnd.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace vlm
{
class IModel_CAT;

class CPNL_CellConnectedness : public wxPanel, public IUpdateableWND
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_CellConnectedness);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CPNL_CELL_CONNECTEDNESS = 10075,
        ID_RAD_RESISTANCE_MATRIX = 10074,
        ID_EDT_RESISTANCE_MATRIX = 10104,
        ID_BTN_RESISTANCE_MATRIX = 10108,
        ID_RAD_RESISTANCE_GRID = 10110,
        ID_EDT_RESISTANCE_GRID = 10137,
        ID_BTN_RESISTANCE_GRID = 10140,
        ID_RAD_KERNEL_UNIFORM = 10402,
        ID_EDT_KERNEL_UNIFORM = 10403,
        ID_RAD_KERNEL_TRIANGULAR = 10435,
        ID_EDT_KERNEL_TRIANGULAR = 10468,
        ID_RAD_KERNEL_GAUSSIAN = 10469,
        ID_EDT_KERNEL_GAUSSIAN = 10470,
    };

    // A bare panel without a window (what creation by class name gives).
    CPNL_CellConnectedness();
    ~CPNL_CellConnectedness() override;
    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_CELL_CONNECTEDNESS, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    void Init();
    void CreateControls();

    // IUpdateableWND: the page shows nothing of the model and writes nothing.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnRadioSelected(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnButtonPassOn(wxCommandEvent& event);

    wxRadioButton* m_RadResistanceMatrix;
    wxTextCtrl* m_EdtResistanceMatrix;
    wxButton* m_BtnResistanceMatrix;
    wxRadioButton* m_RadResistanceGrid;
    wxTextCtrl* m_EdtResistanceGrid;
    wxButton* m_BtnResistanceGrid;
    wxRadioButton* m_RadKernelUniform;
    wxTextCtrl* m_EdtKernelUniform;
    wxRadioButton* m_RadKernelTriangular;
    wxTextCtrl* m_EdtKernelTriangular;
    wxRadioButton* m_RadKernelGaussian;
    wxTextCtrl* m_EdtKernelGaussian;
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace vlm
