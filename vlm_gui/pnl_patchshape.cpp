// Patch shape page: PARA, SHAPE, FRAC, CIRCLE, CONTIG and their class- and landscape-level deviations.

#include "pnl_patchshape.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "vlm_core/model_cat.h"

namespace vlm
{

// Defaulted, so the page has no model until AttachModel gives it one.
CPNL_PatchShape::CPNL_PatchShape() = default;

CPNL_PatchShape::~CPNL_PatchShape()
{
    // Drops this page's share of the model.
    m_Model.reset();
}

MetricMap CPNL_PatchShape::GetMetricMap() const
{
    // Twenty-five boxes in five families of five: PARA, SHAPE, FRAC, CIRCLE, CONTIG. Each family
    // lists its own box, then CSD, CPS, LSD and LPS. Ids run from 10019 to 10033 and then from
    // 10039 to 10048, in id order throughout.
    return {
        {m_chkPARA, 10019},  // IDC_CHECK_PARA
        {m_chkPARA_CSD, 10020},  // IDC_CHECK_PARA_CSD
        {m_chkPARA_CPS, 10021},  // IDC_CHECK_PARA_CPS
        {m_chkPARA_LSD, 10022},  // IDC_CHECK_PARA_LSD
        {m_chkPARA_LPS, 10023},  // IDC_CHECK_PARA_LPS
        {m_chkSHAPE, 10024},  // IDC_CHECK_SHAPE
        {m_chkSHAPE_CSD, 10025},  // IDC_CHECK_SHAPE_CSD
        {m_chkSHAPE_CPS, 10026},  // IDC_CHECK_SHAPE_CPS
        {m_chkSHAPE_LSD, 10027},  // IDC_CHECK_SHAPE_LSD
        {m_chkSHAPE_LPS, 10028},  // IDC_CHECK_SHAPE_LPS
        {m_chkFRAC, 10029},  // IDC_CHECK_FRAC
        {m_chkFRAC_CSD, 10030},  // IDC_CHECK_FRAC_CSD
        {m_chkFRAC_CPS, 10031},  // IDC_CHECK_FRAC_CPS
        {m_chkFRAC_LSD, 10032},  // IDC_CHECK_FRAC_LSD
        {m_chkFRAC_LPS, 10033},  // IDC_CHECK_FRAC_LPS
        {m_chkCIRCLE, 10039},  // IDC_CHECK_CIRCLE
        {m_chkCIRCLE_CSD, 10040},  // IDC_CHECK_CIRCLE_CSD
        {m_chkCIRCLE_CPS, 10041},  // IDC_CHECK_CIRCLE_CPS
        {m_chkCIRCLE_LSD, 10042},  // IDC_CHECK_CIRCLE_LSD
        {m_chkCIRCLE_LPS, 10043},  // IDC_CHECK_CIRCLE_LPS
        {m_chkCONTIG, 10044},  // IDC_CHECK_CONTIG
        {m_chkCONTIG_CSD, 10045},  // IDC_CHECK_CONTIG_CSD
        {m_chkCONTIG_CPS, 10046},  // IDC_CHECK_CONTIG_CPS
        {m_chkCONTIG_LSD, 10047},  // IDC_CHECK_CONTIG_LSD
        {m_chkCONTIG_LPS, 10048},  // IDC_CHECK_CONTIG_LPS
    };
}

void CPNL_PatchShape::AttachModel(std::shared_ptr<IModel_CAT> model)
{
    // Takes a share of the model. Commits and updates made before this return early through
    // wxCHECK_RET.
    m_Model = std::move(model);
}

void CPNL_PatchShape::CommitToModel()
{
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Writes all twenty-five boxes at once, whatever was clicked.
    CommitMetricBoxes(*m_Model, GetMetricMap());
}

void CPNL_PatchShape::UpdateFromModel(IUpdateableWND* root, int hint)
{
    (void)root;
    // Only hint 0 refreshes the boxes. The root is not used, and this page has no parameter line.
    switch (hint)
    {
    case 0:
        wxCHECK_RET(m_Model, wxT("m_Model"));
        ShowMetricBoxes(*m_Model, GetMetricMap());
        break;
    // Any other hint leaves the page as it is and needs no model.
    default:
        break;
    }
}

void CPNL_PatchShape::SetMetricToolTips()
{
    // Sets twenty-five hover texts, family by family in the map's order. Each gives the metric's
    // name, then CSD and CPS at class level and LSD and LPS at landscape level.
    m_chkPARA->SetToolTip(wxT("Perimeter/Area ratio"));
    m_chkPARA_CSD->SetToolTip(wxT("Perimeter/Area ratio, Class-level standard deviation"));
    m_chkPARA_CPS->SetToolTip(wxT("Perimeter/Area ratio, Class-level percentile"));
    m_chkPARA_LSD->SetToolTip(wxT("Perimeter/Area ratio, Landscape-level standard deviation"));
    m_chkPARA_LPS->SetToolTip(wxT("Perimeter/Area ratio, Landscape-level percentile"));
    m_chkSHAPE->SetToolTip(wxT("Shape index"));
    m_chkSHAPE_CSD->SetToolTip(wxT("Shape index, Class-level standard deviation"));
    m_chkSHAPE_CPS->SetToolTip(wxT("Shape index, Class-level percentile"));
    m_chkSHAPE_LSD->SetToolTip(wxT("Shape index, Landscape-level standard deviation"));
    m_chkSHAPE_LPS->SetToolTip(wxT("Shape index, Landscape-level percentile"));
    m_chkFRAC->SetToolTip(wxT("Fractal dimension index"));
    m_chkFRAC_CSD->SetToolTip(wxT("Fractal dimension index, Class-level standard deviation"));
    m_chkFRAC_CPS->SetToolTip(wxT("Fractal dimension index, Class-level percentile"));
    m_chkFRAC_LSD->SetToolTip(wxT("Fractal dimension index, Landscape-level standard deviation"));
    m_chkFRAC_LPS->SetToolTip(wxT("Fractal dimension index, Landscape-level percentile"));
    m_chkCIRCLE->SetToolTip(wxT("Circumscribing circle"));
    m_chkCIRCLE_CSD->SetToolTip(wxT("Circumscribing circle, Class-level standard deviation"));
    m_chkCIRCLE_CPS->SetToolTip(wxT("Circumscribing circle, Class-level percentile"));
    m_chkCIRCLE_LSD->SetToolTip(wxT("Circumscribing circle, Landscape-level standard deviation"));
    m_chkCIRCLE_LPS->SetToolTip(wxT("Circumscribing circle, Landscape-level percentile"));
    m_chkCONTIG->SetToolTip(wxT("Contiguity index"));
    m_chkCONTIG_CSD->SetToolTip(wxT("Contiguity index, Class-level standard deviation"));
    m_chkCONTIG_CPS->SetToolTip(wxT("Contiguity index, Class-level percentile"));
    m_chkCONTIG_LSD->SetToolTip(wxT("Contiguity index, Landscape-level standard deviation"));
    m_chkCONTIG_LPS->SetToolTip(wxT("Contiguity index, Landscape-level percentile"));
}

void CPNL_PatchShape::OnMetricChecked(wxCommandEvent& WXUNUSED(event))
{
    // pnl_patchshape: one click writes the whole page
    wxCHECK_RET(m_Model, wxT("m_Model"));
    // Which box was clicked is not read; the whole map is committed.
    CommitToModel();
}

void CPNL_PatchShape::OnSelectAll(wxCommandEvent& event)
{
    // ApplySelection is given no model, so the commit after it is what writes the new ticks into
    // the model.
    ApplySelection(GetMetricMap(), SelectionAction::SelectAll);
    OnMetricChecked(event);
}

void CPNL_PatchShape::OnDeselectAll(wxCommandEvent& event)
{
    // The boxes are cleared first, then all twenty-five are written.
    ApplySelection(GetMetricMap(), SelectionAction::DeselectAll);
    OnMetricChecked(event);
}

void CPNL_PatchShape::OnInvertSelection(wxCommandEvent& event)
{
    // Each box flips first, then the page is committed as a whole.
    ApplySelection(GetMetricMap(), SelectionAction::Invert);
    OnMetricChecked(event);
}

} // namespace vlm
