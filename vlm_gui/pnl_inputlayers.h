#pragma once
// The "Input layers" page of the options notebook: the model's batch of
// input layers (add, edit, remove, remove all, import and export a batch
// file), the properties of the selected layer, the optional table files
// (class descriptors, edge depth, edge contrast, similarity) and the fixed
// edge depth. Every change goes into the model at once; CommitToModel does
// nothing.

#include <memory>

#include "forms/pnl_inputlayers_base.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_InputsCategorical : public CPNL_InputsCategoricalBASE, public IUpdateableWND
{
public:
    CPNL_InputsCategorical();
    ~CPNL_InputsCategorical() override;

    // IUpdateableWND. UpdateFromModel ignores both arguments and shows the
    // whole model.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    // Event handlers (the layout binds them).
    void OnInputSelected(wxListEvent& event) override;
    void OnAddInput(wxCommandEvent& event) override;
    void OnEditInput(wxCommandEvent& event) override;
    void OnRemoveInput(wxCommandEvent& event) override;
    void OnRemoveAllInputs(wxCommandEvent& event) override;
    void OnBatchSave(wxCommandEvent& event) override;
    void OnBatchLoad(wxCommandEvent& event) override;
    void OnPickClassDescriptors(wxFileDirPickerEvent& event) override;
    void OnClearClassDescriptors(wxCommandEvent& event) override;
    void OnPickEdgeDepth(wxFileDirPickerEvent& event) override;
    void OnClearEdgeDepth(wxCommandEvent& event) override;
    void OnUseFixedDepthValue(wxCommandEvent& event) override;
    void OnFixedEdgeDepthChange(wxCommandEvent& event) override;
    void OnPickEdgeContrast(wxFileDirPickerEvent& event) override;
    void OnClearEdgeContrast(wxCommandEvent& event) override;
    void OnPickSimilarity(wxFileDirPickerEvent& event) override;
    void OnClearSimilarity(wxCommandEvent& event) override;

    // Rebuilds the layer list in batch order (no row selected afterwards).
    void RefreshLayerList();
    // Enabled states, the selected layer's properties and the fixed depth.
    void UpdateControlStates();
    // Widens the fixed-depth box to its text ("Not set" or the value).
    void FitFixedDepthBox();
    void ShowLayerInfo();

    // The list's columns: a layer's file name, then its folder (the whole
    // path is the row's tool tip).
    enum
    {
        COLUMN_NAME = 0,
        COLUMN_FOLDER = 1
    };
    static wxString LayerFileName(const wxString& path);
    static wxString LayerFolder(const wxString& path);
    // The whole path of the layer at a row; empty when the row is none.
    wxString LayerPathAt(int row) const;

    std::shared_ptr<IModel_CAT> m_Model;

protected:
    // Shows the toolkit's file dialog (no parent) and answers its return
    // code; path receives the chosen path after wxID_OK.
    virtual int ShowFileDialog(const wxString& message, const wxString& wildcard, long style, wxString& path);

private:
    int SelectedRow() const;
    void FitLayerColumns();
    wxString FileNameToShow(const wxString& path) const;
    void OnListMotion(wxMouseEvent& event);
    void StoreTablePath(int id, const wxString& path);
    // A fit of the columns is queued after a size change.
    bool m_FitPending = false;
};

} // namespace vlm
