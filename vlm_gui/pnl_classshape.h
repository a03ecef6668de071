#pragma once
// Class shape page: PAFRAC and the distribution statistics of PARA, SHAPE, FRAC, CIRCLE and CONTIG.

#include <memory>

#include "forms/pnl_classshape_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_ClassShape : public CPNL_ClassShapeBASE, public IUpdateableWND
{
public:
    CPNL_ClassShape();
    ~CPNL_ClassShape() override;

    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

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
