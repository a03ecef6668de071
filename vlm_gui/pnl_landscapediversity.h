#pragma once
// Landscape "Diversity" page: patch richness and its density, relative patch
// richness with the maximum number of classes (numeric 30009), and the
// Shannon, Simpson and modified Simpson diversity and evenness indices.

#include <memory>

#include "pnl_landscapediversity_base.h"
#include "pnl_metricframe.h"
#include "updateablewnd.h"

namespace vlm
{
class IModel_CAT;

class CPNL_LandscapeDiversity : public CPNL_LandscapeDiversityBASE, public IUpdateableWND
{
public:
    CPNL_LandscapeDiversity();
    ~CPNL_LandscapeDiversity() override;

    // Hint 0 shows the boxes and the maximum number of classes; every other
    // hint changes nothing. The root updater is not used: no other page shows
    // this page's parameter.
    void UpdateFromModel(IUpdateableWND* root, int hint) override;
    void CommitToModel() override;
    void AttachModel(std::shared_ptr<IModel_CAT> model) override;

    void OnSelectAll(wxCommandEvent& event) override;
    void OnDeselectAll(wxCommandEvent& event) override;
    void OnInvertSelection(wxCommandEvent& event) override;
    void OnMetricChecked(wxCommandEvent& event) override;
    void OnMaxClassNumberChange(wxCommandEvent& event) override;

    // The boxes and their metric ids, in the order the page writes and reads them.
    MetricMap get_MetricMap() const;
    // Text of the maximum-number-of-classes line for a stored value.
    static wxString MaxClassNumberText(double value);

private:
    void ShowMaxClassNumber();

    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace vlm
