#include "doc_categorical.h"

#include <cmath>
#include <exception>
#include <new>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "enginerunner.h"
#include "gui_log.h"
#include "rundialog.h"
#include "runresultstorer.h"
#include "view_categorical.h"
#include "vlm_core/engine_base.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_exception.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVLM_DocCategorical, wxDocument);

namespace
{
void MakeActive(const std::shared_ptr<vlm::IModel_CAT>& model)
{
    if (auto session = vlm::get_Session())
        session->get_ActiveModelService()->set_ActiveModel(model);
}

// Silences the document's change tracker while it lives: reading a model
// file into a fresh model and running a model change the model without the
// user changing anything.
class TrackerPause
{
public:
    explicit TrackerPause(std::shared_ptr<vlm::IChangeTracker> tracker) : m_Tracker(std::move(tracker))
    {
        if (m_Tracker)
            m_Tracker->Disable();
    }
    ~TrackerPause()
    {
        if (m_Tracker)
            m_Tracker->Enable();
    }

private:
    std::shared_ptr<vlm::IChangeTracker> m_Tracker;
};

const wchar_t* const MODEL_FILE_EXTENSION = L"vmd";
}  // namespace

CVLM_DocCategorical::CVLM_DocCategorical() : wxDocument(nullptr), m_Storer(std::make_unique<vlm::CRunResultStorer>())
{
    m_ChangeTracker = vlm::MakeDocChangeTracker(this);
    vlm::set_ChangeTracker(m_ChangeTracker);
    m_Model = vlm::create_Model_CAT(1);
    m_ResultStore = vlm::create_ResultStore();
    if (auto session = vlm::get_Session())
    {
        session->set_RunCounter(0);
        session->get_ActiveModelService()->set_ActiveModel(m_Model);
    }
    UpdateAllViews();
}

CVLM_DocCategorical::~CVLM_DocCategorical()
{
    // A run still being kept goes into the store (and its files are
    // written) before the document goes; nobody is told any more.
    m_Storer->Finish(false);
    // No change notice may reach this document once it is gone.
    if (auto tracker = std::dynamic_pointer_cast<vlm::CChangeTracker_Doc>(m_ChangeTracker))
        tracker->Detach();
    if (vlm::get_ChangeTracker() == m_ChangeTracker)
        vlm::set_ChangeTracker(vlm::create_ChangeTracker_NULL());
}

bool CVLM_DocCategorical::OnNewDocument()
{
    Modify(false);
    return wxDocument::OnNewDocument();
}

namespace
{
// The model read for a document about to be made, and the file it came from.
struct HandedOver
{
    wxString path;
    std::shared_ptr<vlm::IModel_CAT> model;
};
HandedOver& HandedOverModel()
{
    static HandedOver handed;
    return handed;
}
}  // namespace

std::shared_ptr<vlm::IModel_CAT> CVLM_DocCategorical::ReadModelFile(const wxString& path)
{
    wxBusyCursor busy;
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    std::shared_ptr<vlm::IDB_Proxy> file = vlm::create_DB_SQLite3();
    int32_t opened = vlm::vlmFailure;
    vlm::LogLines loading;
    {
        // Reading a file into a fresh model changes nothing the user has.
        TrackerPause pause(vlm::get_ChangeTracker());
        try
        {
            vlm::CLogCapture capture(loading);
            opened = file->Open(model, path.ToStdWstring());
        }
        catch (...)
        {
            vlm::LogAddLines(loading);
            throw;
        }
    }
    vlm::LogAddLines(loading);
    if (opened != vlm::vlmFailure)
        return model;
    // The loader's own reason where it gave one: the general hint would
    // send the user looking for the wrong fault.
    std::wstring reason = L"Model file cannot be loaded, please check that it exists and is a Velmora 4 model file.";
    for (const auto& line : loading)
        if (line.first == vlm::lmtError)
        {
            reason = line.second;
            break;
        }
    vlm::ShowMessageBox(reason, L"Error", wxOK | wxCENTRE);
    return nullptr;
}

void CVLM_DocCategorical::HandOverModel(const wxString& path, std::shared_ptr<vlm::IModel_CAT> model)
{
    HandedOverModel() = HandedOver{path, std::move(model)};
}

bool CVLM_DocCategorical::OnOpenDocument(const wxString& path)
{
    Modify(false);
    std::shared_ptr<vlm::IModel_CAT> model;
    if (HandedOverModel().model && HandedOverModel().path == path)
        model = std::move(HandedOverModel().model);
    HandOverModel(wxString(), nullptr);
    if (!model)
        model = ReadModelFile(path);
    if (!model)
    {
        // The document manager discards this document; nothing of it may
        // ask to be saved.
        Modify(false);
        return false;
    }
    m_Model = model;
    MakeActive(m_Model);
    SetFilename(path, true);
    SetDocumentSaved(true);
    UpdateAllViews();
    Modify(false);
    return true;
}

bool CVLM_DocCategorical::OnSaveDocument(const wxString& path)
{
    wxBusyCursor busy;
    std::shared_ptr<vlm::IDB_Proxy> file = vlm::create_DB_SQLite3();
    int32_t saved = vlm::vlmFailure;
    vlm::LogLines saving;
    try
    {
        vlm::CLogCapture capture(saving);
        saved = file->Create(m_Model, path.ToStdWstring());
    }
    catch (...)
    {
        vlm::LogAddLines(saving);
        throw;
    }
    vlm::LogAddLines(saving);
    if (saved == vlm::vlmFailure)
    {
        // The save's own reason (a change of another program not finished,
        // the model locked, another user's file), so that the user knows
        // what to do before trying again.
        std::wstring reason = L"The model could not be saved.";
        for (const auto& line : saving)
            if (line.first == vlm::lmtError)
            {
                reason = line.second;
                break;
            }
        vlm::ShowMessageBox(reason, L"Error", wxOK | wxCENTRE);
        return false;
    }
    MakeActive(m_Model);
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CVLM_DocCategorical::SaveAs()
{
    wxDocTemplate* docTemplate = GetDocumentTemplate();
    if (!docTemplate)
        return false;
    const wxString filter =
        docTemplate->GetDescription() + wxT(" (") + docTemplate->GetFileFilter() + wxT(")|") + docTemplate->GetFileFilter();
    wxString folder = docTemplate->GetDirectory();
    if (folder.empty())
    {
        folder = wxPathOnly(GetFilename());
        if (folder.empty() && GetDocumentManager())
            folder = GetDocumentManager()->GetLastDirectory();
    }
    wxString path;
    for (;;)
    {
        const wxString typed = wxFileSelector(_("Save As"), folder, wxFileNameFromPath(GetFilename()),
                                              MODEL_FILE_EXTENSION, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                                              GetDocumentWindow());
        if (typed.empty())
            return false;  // cancelled
        path = WithModelExtension(WithoutProposedExtension(typed));
        // The file dialog asked about the name as typed; a name that got its
        // extension here is asked about now.
        if (path == typed || !wxFileName::FileExists(path))
            break;
        const int answer = wxMessageBox(wxString::Format(_("%s already exists.\nDo you want to replace it?"), path),
                                        _("Confirm Save As"), wxYES_NO | wxICON_EXCLAMATION, GetDocumentWindow());
        if (answer == wxYES)
            break;
        folder = wxPathOnly(path);
    }
    if (!OnSaveDocument(path))
        return false;
    SetTitle(wxFileNameFromPath(path));
    SetFilename(path, true);
    if (GetDocumentManager() && docTemplate->FileMatchesTemplate(path))
        GetDocumentManager()->AddFileToHistory(path);
    return true;
}

wxString CVLM_DocCategorical::WithoutProposedExtension(const wxString& path)
{
    // The file dialog proposes the model's name with the part before ".vmd"
    // selected: a whole name typed over it ("model.vmd") comes back with the
    // proposed extension still after it.
    const wxString ext = wxString(wxT(".")) + MODEL_FILE_EXTENSION;
    const wxString name = wxFileNameFromPath(path);
    if (name.length() > 2 * ext.length() && name.Right(2 * ext.length()).Lower() == (ext + ext).Lower())
        return path.Left(path.length() - ext.length());
    return path;
}

wxString CVLM_DocCategorical::WithModelExtension(const wxString& path)
{
    wxFileName name(path);
    if (name.GetName().empty() || name.GetExt().IsSameAs(MODEL_FILE_EXTENSION, false))
        return path;
    // Any other extension stays part of the name: the model file always
    // ends in ".vmd", which the Open dialog's filter shows.
    if (name.HasExt())
        return path + wxT(".") + MODEL_FILE_EXTENSION;
    name.SetExt(MODEL_FILE_EXTENSION);
    return name.GetFullPath();
}

wxSTD ostream& CVLM_DocCategorical::SaveObject(wxSTD ostream& stream)
{
    return wxDocument::SaveObject(stream);
}

wxSTD istream& CVLM_DocCategorical::LoadObject(wxSTD istream& stream)
{
    return wxDocument::LoadObject(stream);
}

void CVLM_DocCategorical::RunAnalysis()
{
    if (m_Storer->is_Busy())
    {
        vlm::LogAdd(3, L"The results of the previous run are still being stored, please wait.");
        return;
    }
    wxBusyCursor busy;
    try
    {
        // A result folder that cannot take the results is found now, not
        // after the analysis; the user is told as for any model that cannot run.
        if (!m_Model || !m_Model->CheckConsistency() || !ResultFolderReady())
        {
            vlm::ShowMessageBox(L"Model cannot run in its current state, please review log messages for details.",
                                wxString(wxMessageBoxCaptionStr).ToStdWstring(), wxOK | wxCENTRE);
            return;
        }
        int64_t start = vlm::ProcessClockMs();
        std::vector<std::shared_ptr<vlm::IResultsetSTD>> results;

        std::shared_ptr<vlm::ISession> session = vlm::get_Session();
        m_Engine = session ? session->get_EngineFactory()->CreateEngine() : nullptr;
        if (!m_Engine)
        {
            vlm::LogAdd(2, L"Analysis stopped due to an unrecoverable error: no engine for the analysis type.");
            return;
        }

        // The run sets the model's layer and rebuilds its tables for each
        // dataset: none of that is a change the user made.
        TrackerPause pause(m_ChangeTracker);
        auto runner = std::make_unique<vlm::CEngineRunner>(m_Engine, &results);
        if (runner->Create() != wxTHREAD_NO_ERROR)
        {
            vlm::LogAdd(2, L"Analysis stopped due to an unrecoverable error: the worker thread cannot be created.");
            return;
        }
        // Whatever happens below, the system thread ends before the runner
        // object and the result vector go: joined when it was started, else
        // started with nothing to do.
        struct RunnerEnd
        {
            vlm::CEngineRunner* runner;
            bool ended = false;
            void End()
            {
                if (ended)
                    return;
                ended = true;
                if (runner->was_Started())
                    runner->Wait();
                else
                    runner->Abandon();
            }
            ~RunnerEnd() { End(); }
        } end{runner.get()};
        bool cancelled = false;
        {
            vlm::CDLG_Run dialog(runner.get(), &start, m_Model, m_Engine->GetProgressReporter(), nullptr);
            dialog.ShowModal();
            cancelled = dialog.was_CancelRequested();
            // The dialog ends with OK once a started run has finished and with
            // Cancel when nothing was started; whatever the answer, a worker
            // that was started is joined before its results are read.
        }
        const bool started = runner->was_Started();
        end.End();
        if (!started)
        {
            vlm::LogAdd(4, L"Run cancelled by user.");
            return;
        }
        // A Cancel pressed once the engine had finished its last layer
        // stopped nothing: the run ends as it would have without it.
        auto base = std::dynamic_pointer_cast<vlm::CEngine_BASE>(m_Engine);
        RunOutcome outcome = RunOutcome::Completed;
        if (cancelled && !(base && base->RunCompleted()))
            outcome = RunOutcome::Cancelled;
        else if (base && !base->RunSucceeded())
            outcome = RunOutcome::Failed;
        StoreRunResults(std::move(results), [this, start, outcome]() {
            ReportRunEnd(outcome, static_cast<double>(vlm::ProcessClockMs() - start) / 1000.0);
            for (wxView* view : GetViewsVector())
                if (auto* categorical = wxDynamicCast(view, CVLM_ViewCategorical))
                    categorical->OnRunResultsStored();
        });
    }
    catch (const vlm_exception& e)
    {
        // The program's own exceptions carry their text as a wide message.
        vlm::LogAdd(2, vlm::wfmt(L"Analysis stopped due to an unrecoverable error: %s", e.get_Message()));
    }
    catch (const std::bad_alloc&)
    {
        // Memory ran out before or after the analysis (the check loading the
        // layers, the dialog, the results shown): said as the run says it.
        vlm::LogAdd(2, vlm::OUT_OF_MEMORY_MESSAGE);
    }
    catch (const std::exception& e)
    {
        vlm::LogAdd(2, vlm::wfmt(L"Analysis stopped due to an unrecoverable error: %s", vlm::FromUtf8(e.what())));
    }
    catch (...)
    {
        vlm::LogAdd(2, L"Analysis stopped due to an unrecoverable error.");
    }
}

void CVLM_DocCategorical::StoreRunResults(std::vector<std::shared_ptr<vlm::IResultsetSTD>> results,
                                          std::function<void()> done)
{
    vlm::CRunResultStorer::SaveRequest save;
    // A halted run's sets are shown, never saved: they are a part of the run.
    auto base = std::dynamic_pointer_cast<vlm::CEngine_BASE>(m_Engine);
    if (!results.empty() && results.front() && m_Model->get_Option(vlm::AUTO_SAVE_RESULTS) &&
        !(base && base->RunHalted()))
    {
        save.base_path = m_Model->get_String(vlm::OUTPUT_FOLDER_PATH);
        save.cell = m_Engine && m_Engine->IsCellLevelRequired();
        save.patch = m_Engine && m_Engine->IsPatchLevelRequired();
        save.cls = m_Engine && m_Engine->IsClassLevelRequired();
        save.land = m_Engine && m_Engine->IsLandscapeLevelRequired();
        save.model_file = ResultModelFile();
    }
    m_Storer->Start(m_ResultStore, std::move(results), std::move(save), std::move(done));
}

std::wstring CVLM_DocCategorical::ResultModelFile() const
{
    // Results saved into a folder are named after the model file.
    return GetDocumentSaved() ? GetFilename().ToStdWstring() : std::wstring();
}

bool CVLM_DocCategorical::ResultFolderReady() const
{
    if (!m_Model->get_Option(vlm::AUTO_SAVE_RESULTS) || !vlm::WritesResultFiles(m_Model->get_AnalysisType()))
        return true;
    return vlm::CheckResultBasePath(m_Model->get_String(vlm::OUTPUT_FOLDER_PATH), ResultModelFile());
}

bool CVLM_DocCategorical::IsStoringResults() const
{
    return m_Storer->is_Busy();
}

void CVLM_DocCategorical::FinishStoringResults()
{
    m_Storer->Finish();
}

std::wstring CVLM_DocCategorical::FormatRunTime(double seconds)
{
    double s = seconds;
    const int hours = static_cast<int>(std::floor(s / 3600.0));
    s -= hours * 3600.0;
    const int minutes = static_cast<int>(std::floor(s / 60.0));
    s -= minutes * 60.0;
    std::wstring pieces;
    if (hours != 0)
        pieces += vlm::wfmt(L" %dh :", hours);
    if (hours != 0 || minutes != 0)
        pieces += vlm::wfmt(L" %dm :", minutes);
    pieces += vlm::wfmt(L" %.2fs", s);
    return vlm::wfmt(L"Run completed in%s, please review the results.", pieces);
}

void CVLM_DocCategorical::ReportRunTime(double seconds)
{
    vlm::LogAdd(4, FormatRunTime(seconds));
}

void CVLM_DocCategorical::ReportRunEnd(RunOutcome outcome, double seconds)
{
    switch (outcome)
    {
    case RunOutcome::Completed:
        ReportRunTime(seconds);
        break;
    case RunOutcome::Cancelled:
        vlm::LogAdd(4, L"Run cancelled by user.");
        break;
    case RunOutcome::Failed:
        vlm::LogAdd(3, L"Run ended with errors, please review the log messages above.");
        break;
    }
}
