#pragma once
// Class area and edge page: CA, PLAND, LPI, TE, ED, AREA and GYRATE statistics, and the background edge line.

#include <memory>

#include "forms/pnl_classareaedge_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_ClassAreaEdge : public CPNL_ClassAreaEdgeBASE, public IUpdateableWND
{
public:
    CPNL_ClassAreaEdge();
    ~CPNL_ClassAreaEdge() override;

    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnBackgroundEdgeChange(wxCommandEvent& event) override;

    // Box -> metric id, in the order the page writes and reads them.
    MetricMap GetMetricMap() const;
    IUpdateableWND* get_RootUpdater() const { return m_Root; }

private:
    void ShowBackgroundEdgeLine();
    std::shared_ptr<IModel_CAT> m_Model;
    IUpdateableWND* m_Root = nullptr;   // not owned
};

} // namespace vlm
