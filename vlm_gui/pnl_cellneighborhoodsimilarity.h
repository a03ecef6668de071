#pragma once
// The cell-level "Neighborhood similarity" page of the continuous model: the
// kernel form with its size. Only the cell notebook builds it, and the
// running program never makes that notebook; the page reads and writes
// nothing of the model.

#include <memory>

#include <wx/panel.h>

#include "updateablewnd.h"

class wxRadioButton;
class wxTextCtrl;

namespace vlm
{
class IModel_CAT;

class CPNL_CellNeighborhoodSimilarity : public wxPanel, public IUpdateableWND
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_CellNeighborhoodSimilarity);
    wxDECLARE_EVENT_TABLE();

public:
    // Three ids are shared between controls of different kinds (a radio
    // button and a text field); their events are told apart by kind.
    enum
    {
        ID_CPNL_CELL_NEIGHBORHOOD_SIMILARITY = 10076,
        ID_RAD_KERNEL_UNIFORM = 10144,
        ID_EDT_KERNEL_UNIFORM = 10323,
        ID_RAD_KERNEL_TRIANGULAR = 10145,
        ID_EDT_KERNEL_TRIANGULAR = 10145,
        ID_RAD_KERNEL_GAUSSIAN = 10323,
        ID_EDT_KERNEL_GAUSSIAN = 10323,
    };

    // A bare panel without a window (what creation by class name gives).
    CPNL_CellNeighborhoodSimilarity();
    ~CPNL_CellNeighborhoodSimilarity() override;
    bool Create(wxWindow* parent, wxWindowID id = ID_CPNL_CELL_NEIGHBORHOOD_SIMILARITY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    void Init();
    void CreateControls();

    // IUpdateableWND: the page shows nothing of the model and writes nothing.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnRadioSelected(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

    wxRadioButton* m_RadKernelUniform;
    wxTextCtrl* m_EdtKernelUniform;
    wxRadioButton* m_RadKernelTriangular;
    wxTextCtrl* m_EdtKernelTriangular;
    wxRadioButton* m_RadKernelGaussian;
    wxTextCtrl* m_EdtKernelGaussian;
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace vlm
