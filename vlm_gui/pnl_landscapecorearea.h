#pragma once
// Landscape "Core area" page: total core area, number and density of disjunct
// core areas, the distribution statistics of core area, disjunct core area and
// core area index, and the core area percentage, whose box stays hidden.

#include <memory>

#include "pnl_landscapecorearea_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeCoreArea : public CPNL_LandscapeCoreAreaBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeCoreArea();
    ~CPNL_LandscapeCoreArea() override;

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
