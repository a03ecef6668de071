#pragma once
// Class aggregation page: isolation statistics, connectance, subdivision and aggregation metrics, search radius and threshold distance lines.

#include <memory>

#include "forms/pnl_classaggregation_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_ClassAggregation : public CPNL_ClassAggregationBASE, public IUpdateableWND
{
public:
    CPNL_ClassAggregation();
    ~CPNL_ClassAggregation() override;

    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnSearchRadiusChange(wxCommandEvent& event) override;
    void OnThresholdDistanceChange(wxCommandEvent& event) override;

    // Box -> metric id, in the order the page writes and reads them.
    MetricMap GetMetricMap() const;
    IUpdateableWND* get_RootUpdater() const { return m_Root; }

private:
    void ShowSearchRadiusLine();
    void ShowThresholdDistanceLine();
    std::shared_ptr<IModel_CAT> m_Model;
    IUpdateableWND* m_Root = nullptr;   // not owned
};

} // namespace vlm
