#pragma once
// The document of the windowed program: the one categorical model being
// edited, its model file, its runs and the result store of those runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "vlm_core/engine.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/resultstore.h"

namespace vlm
{
class CRunResultStorer;
}

class CVLM_DocCategorical : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CVLM_DocCategorical);

public:
    CVLM_DocCategorical();
    ~CVLM_DocCategorical() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    // Reads a model file into a new model; when it cannot be read, says why
    // in a box and returns null.
    static std::shared_ptr<vlm::IModel_CAT> ReadModelFile(const wxString& path);
    // The model the next document opened from path takes, read already:
    // the file is read once.
    static void HandOverModel(const wxString& path, std::shared_ptr<vlm::IModel_CAT> model);
    bool OnSaveDocument(const wxString& path) override;
    // The model file is never read or written through the toolkit's streams.
    wxSTD ostream& SaveObject(wxSTD ostream& stream) override;
    wxSTD istream& LoadObject(wxSTD istream& stream) override;
    // The toolkit's Save As, except that the model file always gets its
    // ".vmd" extension (the Open dialog shows only those files).
    bool SaveAs() override;
    // The path with ".vmd" appended unless it already ends so.
    static wxString WithModelExtension(const wxString& path);
    // The name the user typed in the Save As dialog: a name ending in the
    // model extension typed over the proposed name loses the proposed
    // extension the dialog kept after it.
    static wxString WithoutProposedExtension(const wxString& path);

    // Runs the model: consistency check, engine, worker thread and the modal
    // run dialog; stores (and, with automatic saving, writes) the results.
    void RunAnalysis();
    // Keeps the run's result sets and, when the model's AUTO_SAVE_RESULTS is
    // on, writes the result files; this goes on from the event loop after the
    // call returns (a run may hand back hundreds of thousands of sets) and
    // done is called at its end.
    void StoreRunResults(std::vector<std::shared_ptr<vlm::IResultsetSTD>> results, std::function<void()> done);
    // Whether the results of the last run are still being kept.
    bool IsStoringResults() const;
    // Keeps the rest of them now, returning when done.
    void FinishStoringResults();
    // Logs "Run completed in ..., please review the results.".
    void ReportRunTime(double seconds);

    enum class RunOutcome
    {
        Completed,
        Cancelled,
        Failed
    };
    // The closing line of a run: the run time after a complete run, the
    // cancel line after a cancelled one, a pointer to the log after a run
    // that failed.
    void ReportRunEnd(RunOutcome outcome, double seconds);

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
    std::unique_ptr<vlm::CRunResultStorer> m_Storer;

    // The model file whose name result files saved into a folder take;
    // empty while the model has no file.
    std::wstring ResultModelFile() const;
    // Whether the run's automatic save has somewhere to go (logging why not);
    // true when nothing is to be saved.
    bool ResultFolderReady() const;
};
