#pragma once
// Class contrast page: CWED, TECI and the distribution statistics of ECON.

#include <memory>

#include "forms/pnl_classcontrast_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{

class CPNL_ClassContrast : public CPNL_ClassContrastBASE, public IUpdateableWND
{
public:
    CPNL_ClassContrast();
    ~CPNL_ClassContrast() override;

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
