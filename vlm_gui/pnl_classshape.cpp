// Class shape page: PAFRAC and the distribution statistics of PARA, SHAPE, FRAC, CIRCLE and CONTIG.

#include "pnl_classshape.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

CPNL_ClassShape::CPNL_ClassShape() = default;

CPNL_ClassShape::~CPNL_ClassShape()
{
    // Drops this page's share of the model.
    m_Model.reset();
}

MetricMap CPNL_ClassShape::GetMetricMap() const
{
    // The boxes are grouped by statistic, not by id: PARA is listed before SHAPE and FRAC, whose
    // ids are lower, then CIRCLE and CONTIG, with PAFRAC last. Every commit, refresh and selection
    // action on the page uses only this list, so a box on the form but not here never reaches the
    // model.
    return {
        {m_chkPARA_MN, 10133},  // IDC_CHECK_PARA_MN
        {m_chkPARA_AM, 10134},  // IDC_CHECK_PARA_AM
        {m_chkPARA_MD, 10135},  // IDC_CHECK_PARA_MD
        {m_chkPARA_RA, 10136},  // IDC_CHECK_PARA_RA
        {m_chkPARA_SD, 10137},  // IDC_CHECK_PARA_SD
        {m_chkPARA_CV, 10138},  // IDC_CHECK_PARA_CV
        {m_chkSHAPE_MN, 10121},  // IDC_CHECK_SHAPE_MN
        {m_chkSHAPE_AM, 10122},  // IDC_CHECK_SHAPE_AM
        {m_chkSHAPE_MD, 10123},  // IDC_CHECK_SHAPE_MD
        {m_chkSHAPE_RA, 10124},  // IDC_CHECK_SHAPE_RA
        {m_chkSHAPE_SD, 10125},  // IDC_CHECK_SHAPE_SD
        {m_chkSHAPE_CV, 10126},  // IDC_CHECK_SHAPE_CV
        {m_chkFRAC_MN, 10127},  // IDC_CHECK_FRAC_MN
        {m_chkFRAC_AM, 10128},  // IDC_CHECK_FRAC_AM
        {m_chkFRAC_MD, 10129},  // IDC_CHECK_FRAC_MD
        {m_chkFRAC_RA, 10130},  // IDC_CHECK_FRAC_RA
        {m_chkFRAC_SD, 10131},  // IDC_CHECK_FRAC_SD
        {m_chkFRAC_CV, 10132},  // IDC_CHECK_FRAC_CV
        {m_chkCIRCLE_MN, 10145},  // IDC_CHECK_CIRCLE_MN
        {m_chkCIRCLE_AM, 10146},  // IDC_CHECK_CIRCLE_AM
        {m_chkCIRCLE_MD, 10147},  // IDC_CHECK_CIRCLE_MD
        {m_chkCIRCLE_RA, 10148},  // IDC_CHECK_CIRCLE_RA
        {m_chkCIRCLE_SD, 10149},  // IDC_CHECK_CIRCLE_SD
        {m_chkCIRCLE_CV, 10150},  // IDC_CHECK_CIRCLE_CV
        {m_chkCONTIG_MN, 10151},  // IDC_CHECK_CONTIG_MN
        {m_chkCONTIG_AM, 10152},  // IDC_CHECK_CONTIG_AM
        {m_chkCONTIG_MD, 10153},  // IDC_CHECK_CONTIG_MD
        {m_chkCONTIG_RA, 10154},  // IDC_CHECK_CONTIG_RA
        {m_chkCONTIG_SD, 10155},  // IDC_CHECK_CONTIG_SD
        {m_chkCONTIG_CV, 10156},  // IDC_CHECK_CONTIG_CV
        {m_chkPAFRAC, 10157},  // IDC_CHECK_PAFRAC
    };
}

void CPNL_ClassShape::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Takes over the caller's reference by move, so the page shares the model with whoever else
    // holds it.
    m_Model = std::move(model);
}

void CPNL_ClassShape::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes the states of all 31 boxes of the map, in list order.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_ClassShape::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Hint 0 is the only hint that reloads the boxes; the root argument is not kept, and any other
    // hint returns without change.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    default:
        break;
    }
}

void CPNL_ClassShape::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_classshape: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // One box click commits all 31 boxes, so after the write the model matches the whole page.
    CommitToModel();
}

void CPNL_ClassShape::OnSelectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    // Select all only changes the boxes; the forwarded click handler is what stores them.
    OnMetricChecked(event);
}

void CPNL_ClassShape::OnDeselectAll(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    // After clearing, the commit writes every box as unticked.
    OnMetricChecked(event);
}

void CPNL_ClassShape::OnInvertSelection(wxCommandEvent& event)
{
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    // Like the other selection buttons, this changes the boxes and then commits the whole map.
    OnMetricChecked(event);
}

} // namespace vlm
