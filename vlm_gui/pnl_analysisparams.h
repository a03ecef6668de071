#pragma once
// The "Analysis parameters" page of the options notebook: neighbour rule,
// automatic saving and output path, the analysis type (sampling strategy),
// the level switches of every analysis type, kernel shapes and sizes, border
// allowances, sample counts, the tile grid and the point grid or table.
// Every change goes into the model at once; CommitToModel does nothing.

#include <memory>

#include "forms/pnl_analysisparams_base.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_AnalysisParametersCategorical : public CPNL_AnalysisParametersCategoricalBASE, public IUpdateableWND
{
public:
    CPNL_AnalysisParametersCategorical();
    ~CPNL_AnalysisParametersCategorical() override;

    // IUpdateableWND. UpdateFromModel ignores both arguments and shows the
    // whole model.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    // Event handlers (the layout binds them).
    void OnNeighborhoodRule(wxCommandEvent& event) override;
    void OnSaveAutomatic(wxCommandEvent& event) override;
    void OnOutputPathChanged(wxFileDirPickerEvent& event) override;
    void OnSamplingNone(wxCommandEvent& event) override;
    void OnLevelSwitchChecked(wxCommandEvent& event) override;
    void OnSamplingUserTiles(wxCommandEvent& event) override;
    void OnChangeTileGridXUPT(wxCommandEvent& event) override;
    void OnSamplingUniformTiles(wxCommandEvent& event) override;
    void OnTileSideXUNI(wxCommandEvent& event) override;
    void OnMaxBorderXUNI(wxCommandEvent& event) override;
    void OnSamplingMovingWindow(wxCommandEvent& event) override;
    void OnKernelRoundXMWA(wxCommandEvent& event) override;
    void OnCircleRadiusXMWA(wxCommandEvent& event) override;
    void OnKernelSquareXMWA(wxCommandEvent& event) override;
    void OnSquareSideXMWA(wxCommandEvent& event) override;
    void OnKernelHexagonXMWA(wxCommandEvent& event) override;
    void OnHexagonRadiusXMWA(wxCommandEvent& event) override;
    void OnMaxBorderXMWA(wxCommandEvent& event) override;
    void OnSamplingUserPoints(wxCommandEvent& event) override;
    void OnKernelRoundPUPP(wxCommandEvent& event) override;
    void OnCircleRadiusPUPP(wxCommandEvent& event) override;
    void OnKernelSquarePUPP(wxCommandEvent& event) override;
    void OnSquareSidePUPP(wxCommandEvent& event) override;
    void OnKernelHexagonPUPP(wxCommandEvent& event) override;
    void OnHexagonRadiusPUPP(wxCommandEvent& event) override;
    void OnMaxBorderPUPP(wxCommandEvent& event) override;
    void OnUsePointGridPUPP(wxCommandEvent& event) override;
    void OnChangePointGridPUPP(wxCommandEvent& event) override;
    void OnUsePointTablePUPP(wxCommandEvent& event) override;
    void OnChangePointTablePUPP(wxCommandEvent& event) override;
    void OnSamplingRandomNoOverlap(wxCommandEvent& event) override;
    void OnKernelRoundRNOV(wxCommandEvent& event) override;
    void OnCircleRadiusRNOV(wxCommandEvent& event) override;
    void OnKernelSquareRNOV(wxCommandEvent& event) override;
    void OnSquareSideRNOV(wxCommandEvent& event) override;
    void OnSampleCountRNOV(wxCommandEvent& event) override;
    void OnMaxBorderRNOV(wxCommandEvent& event) override;
    void OnSamplingRandomOverlap(wxCommandEvent& event) override;
    void OnKernelRoundRWOV(wxCommandEvent& event) override;
    void OnCircleRadiusRWOV(wxCommandEvent& event) override;
    void OnKernelSquareRWOV(wxCommandEvent& event) override;
    void OnSquareSideRWOV(wxCommandEvent& event) override;
    void OnSampleCountRWOV(wxCommandEvent& event) override;
    void OnMaxBorderRWOV(wxCommandEvent& event) override;

    // Asks for a new value of numeric id in the change-value dialog and
    // stores it when it parses and differs from the current one.
    void ChangeNumericValue(int id, wxString title, wxString format, wxControl* label, wxString error);
    void SetKernelShape(int id, wxRadioButton* radio, int shape);
    void SetPointSourceGrid();
    void SetPointSourceTable();
    void ShowTileGridInfo();
    void ShowPointGridInfo();
    void ShowPointTablePath();
    void ClearStrategyRadios();

    std::shared_ptr<IModel_CAT> m_Model;

protected:
    // Shows the toolkit's file dialog (no parent) and answers its return
    // code; path receives the chosen path after wxID_OK.
    virtual int ShowFileDialog(const wxString& message, const wxString& wildcard, long style, wxString& path);

private:
    // The batch line of a layer chosen in the select-input-layer dialog;
    // false when the dialog was not ended with OK.
    bool PickGridLine(std::wstring& line);
    void RelayoutLabels();
};

} // namespace vlm
