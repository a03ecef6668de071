#pragma once
// Landscape "Aggregation" page: the distribution statistics of nearest
// neighbour distance, proximity and similarity, connectance, the subdivision
// metrics, contagion and interspersion, and two parameters: the search radius
// (numeric 30003) and the threshold distance (numeric 30006).

#include <memory>

#include "pnl_landscapeaggregation_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeAggregation : public CPNL_LandscapeAggregationBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeAggregation();
    ~CPNL_LandscapeAggregation() override;

    // Keeps the root updater on every call. Hint 0 shows the boxes and both
    // parameter lines, hint 1 both lines, hint 3 the threshold line.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnSearchRadiusChange(wxCommandEvent& event) override;
    void OnThresholdDistanceChange(wxCommandEvent& event) override;

    // The boxes and their metric ids, in the order the page writes and reads them.
    MetricMap get_MetricMap() const;

private:
    void ShowSearchRadius();
    void ShowThresholdDistance();

    std::shared_ptr<IModel_CAT> m_Model;
    IUpdateableWND* m_Root = nullptr;
};

} // namespace vlm
