#pragma once
// Landscape "Shape" page: PAFRAC and the distribution statistics of the
// perimeter-area ratio, shape, fractal dimension, related circumscribing
// circle and contiguity indices.

#include <memory>

#include "pnl_landscapeshape_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeShape : public CPNL_LandscapeShapeBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeShape();
    ~CPNL_LandscapeShape() override;

    // Hint 0 shows the boxes; every other hint changes nothing.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;

    // The boxes and their metric ids, in the order the page writes and reads them.
    MetricMap get_MetricMap() const;

private:
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace vlm
