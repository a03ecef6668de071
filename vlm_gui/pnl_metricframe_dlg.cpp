// The two parameter dialogs of the metric pages, shown modally.

#include "pnl_metricframe.h"

#include "dlg_small.h"
#include "vlm_core/model_cat.h"

namespace vlm
{

EntryResult RunChangeValueFlow(wxWindow* parent, IModel_CAT& model, int32_t numericId,
                               const wxString& title, const wxString& errorText, bool integer)
{
    CDLG_ChangeValue dialog(parent);
    if (integer)
    {
        // As held, not as a 32-bit whole number: 1.5 or inf from a model
        // file has none.
        const double current = model.get_Numeric(numericId);
        dialog.SetTitle(title);
        dialog.m_Value = PresetIntText(current);
        if (dialog.ShowModal() != wxID_OK)
            return EntryResult::Cancelled;
        return ApplyIntEntry(model, numericId, current, dialog.m_Value, errorText);
    }
    const double current = model.get_Numeric(numericId);
    dialog.SetTitle(title);
    dialog.m_Value = PresetRealText(current);
    if (dialog.ShowModal() != wxID_OK)
        return EntryResult::Cancelled;
    return ApplyRealEntry(model, numericId, current, dialog.m_Value, errorText);
}

bool RunBackgroundProportionFlow(wxWindow* parent, IModel_CAT& model)
{
    CDLG_BackgroundProportion dialog(parent);
    dialog.SetProportion(model.get_Numeric(NUMERIC_BGND_PART_EDGE_VAL));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    return ApplyBackgroundProportion(model, dialog.GetProportionText());
}

} // namespace vlm
