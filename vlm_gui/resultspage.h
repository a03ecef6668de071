#pragma once
// Results page of the categorical view: the run list of the document's result
// store, the patch/class/landscape grids of the chosen result set, saving a
// run under a chosen base name and dropping runs.

#include <functional>
#include <memory>

#include <wx/clntdata.h>

#include "forms/resultspage_base.h"
#include "vlm_core/resultstore.h"

// An int as client data (the run list's entries were once tagged with their
// store index this way; kept for callers that still use it).
class wxClientDataINT32 : public wxClientData
{
public:
    explicit wxClientDataINT32(int32_t value = 0) : m_Value(value) {}
    int32_t get_Value() const { return m_Value; }
    void set_Value(int32_t value) { m_Value = value; }

private:
    int32_t m_Value;
};

namespace vlm
{

class CPNL_ResultsCategorical : public CPNL_ResultsCategoricalBASE
{
public:
    explicit CPNL_ResultsCategorical(wxWindow* parent);
    ~CPNL_ResultsCategorical() override;

    void set_ResultStore(IResultStorePtr store) { m_ResultStore = std::move(store); }
    const IResultStorePtr& get_ResultStore() const { return m_ResultStore; }

    void RefreshRunList(int position);
    void ShowRun(int position);

    void OnRunSelected(wxCommandEvent& event) override;
    void SaveRunResults(wxCommandEvent& event) override;
    void OnDropSelectedRun(wxCommandEvent& event) override;
    void OnDropAll(wxCommandEvent& event) override;

    // The two modal steps of "Save run as...", replaceable for automated use:
    // PickFile answers the chosen base path or an empty text; ResolveConflict
    // answers 0 (stop), 1 (pick again) or 2 (overwrite). By default they show
    // the save-file dialog and vlm::CDLG_ResultFileConflict.
    std::function<wxString(wxWindow* parent)> m_PickFile;
    std::function<int(wxWindow* parent)> m_ResolveConflict;

    IResultStorePtr m_ResultStore;  // the document's store (set by the view)

    // The text of the list entry of a store index: "R-%03d [%s]" with the
    // run number and the layer's name.
    static wxString EntryText(const IResultStorePtr& store, int32_t idx);

private:
    int32_t EntryStoreIndex(int entry) const;
};

} // namespace vlm
