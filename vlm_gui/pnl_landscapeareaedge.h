#pragma once
// Landscape "Area - Edge" page: total area, largest patch index, total edge,
// edge density, the distribution statistics of patch area and radius of
// gyration, and the background / boundary edge proportion (numeric 30000).

#include <memory>

#include "pnl_landscapeareaedge_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeAreaEdge : public CPNL_LandscapeAreaEdgeBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeAreaEdge();
    ~CPNL_LandscapeAreaEdge() override;

    // IUpdateableWND. Hint 0 shows the boxes and the background edge line,
    // hint 2 the line only; the root updater is kept on every call.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnBackgroundEdgeChange(wxCommandEvent& event) override;

    // The boxes and their metric ids, in the order the page writes and reads them.
    MetricMap get_MetricMap() const;

private:
    void ShowBackgroundEdge();

    std::shared_ptr<IModel_CAT> m_Model;
    IUpdateableWND* m_Root = nullptr;
};

} // namespace vlm
