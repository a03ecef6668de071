#pragma once
// The document of the windowed program: the one categorical model being
// edited, its model file, its runs and the result store of those runs.

#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "vlm_core/engine.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/resultstore.h"

class CVLM_DocCategorical : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_DocCategorical);

public:
    CVLM_DocCategorical();
    ~CVLM_DocCategorical() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // The model file is never read or written through the toolkit's streams.
    wxSTD ostream& SaveObject(wxSTD ostream& stream) override;
    wxSTD istream& LoadObject(wxSTD istream& stream) override;

    // Runs the model: consistency check, engine, worker thread and the modal
    // run dialog; stores (and, with automatic saving, writes) the results.
    void RunAnalysis();
    // Keeps the run's result sets; writes the result files when the model's
    // AUTO_SAVE_RESULTS is on.
    void StoreRunResults(const std::vector<std::shared_ptr<vlm::IResultsetSTD>>& results);
    // Logs "Run completed in ..., please review the results.".
    void ReportRunTime(double seconds);

    std::shared_ptr<vlm::IModel_CAT> GetModel() const { return m_Model; }
    std::shared_ptr<vlm::IResultStore> GetResultStore() const { return m_ResultStore; }
    // The engine of the last run (empty before the first run).
    std::shared_ptr<vlm::IVLM_Engine> GetEngine() const { return m_Engine; }

    // The text ReportRunTime logs for a run time in seconds.
    static std::wstring FormatRunTime(double seconds);

private:
    std::shared_ptr<vlm::IModel_CAT> m_Model;
    std::shared_ptr<vlm::IVLM_Engine> m_Engine;
    std::shared_ptr<vlm::IResultStore> m_ResultStore;
    std::shared_ptr<vlm::IChangeTracker> m_ChangeTracker;
};
