#pragma once
// Patch aggregation page: ENN, PROX, SIMI with their deviations, and the search radius line.

#include <memory>

#include "forms/pnl_patchaggregation_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_PatchAggregation : public CPNL_PatchAggregationBASE, public IUpdateableWND
{
    wxDECLARE_DYNAMIC_CLASS(CPNL_PatchAggregation);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_PatchAggregation();
    ~CPNL_PatchAggregation() override;

    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnSearchRadiusChange(wxCommandEvent& event) override;
    // Answers the program-defined update event: shows the whole page again.
    void OnUpdateFromModelEvent(wxEvent& event);

    // Box -> metric id, in the order the page writes and reads them.
    MetricMap GetMetricMap() const;
    IUpdateableWND* get_RootUpdater() const { return m_Root; }

private:
    void ShowSearchRadiusLine();
    std::shared_ptr<IModel_CAT> m_Model;
    IUpdateableWND* m_Root = nullptr;   // not owned
};

} // namespace vlm
