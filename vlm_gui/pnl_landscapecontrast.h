#pragma once
// Landscape "Contrast" page: contrast-weighted edge density, total edge
// contrast index and the distribution statistics of the edge contrast index.

#include <memory>

#include "pnl_landscapecontrast_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeContrast : public CPNL_LandscapeContrastBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeContrast();
    ~CPNL_LandscapeContrast() override;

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
