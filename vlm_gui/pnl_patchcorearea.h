#pragma once
// Patch core area page: CORE, NCORE, CAI and their class- and landscape-level deviations.

#include <memory>

#include "forms/pnl_patchcorearea_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_PatchCoreArea : public CPNL_PatchCoreAreaBASE, public IUpdateableWND
{
public:
    CPNL_PatchCoreArea();
    ~CPNL_PatchCoreArea() override;

    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void SetMetricToolTips() override;
    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;

    // Box -> metric id, in the order the page writes and reads them.
    MetricMap GetMetricMap() const;

private:
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace vlm
