#include "doc_categorical.h"

#include <cmath>
#include <exception>

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "enginerunner.h"
#include "gui_log.h"
#include "rundialog.h"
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
}  // namespace

CVLM_DocCategorical::CVLM_DocCategorical() : wxDocument(nullptr)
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

bool CVLM_DocCategorical::OnOpenDocument(const wxString& path)
{
    wxBusyCursor busy;
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    std::shared_ptr<vlm::IDB_Proxy> file = vlm::create_DB_SQLite3();
    Modify(false);
    if (file->Open(model, path.ToStdWstring()) == vlm::vlmFailure)
    {
        vlm::ShowMessageBox(
            L"Model file cannot be loaded, please check that it exists and is a Velmora 4 model file.", L"Error",
            wxOK | wxCENTRE);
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
    if (file->Create(m_Model, path.ToStdWstring()) == vlm::vlmFailure)
        return false;
    MakeActive(m_Model);
    Modify(false);
    SetDocumentSaved(true);
    return true;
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
    wxBusyCursor busy;
    try
    {
        if (!m_Model || !m_Model->CheckConsistency())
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
        {
            vlm::CDLG_Run dialog(runner.get(), &start, m_Model, m_Engine->GetProgressReporter(), nullptr);
            dialog.ShowModal();
            // The dialog ends with OK once a started run has finished and with
            // Cancel when nothing was started; whatever the answer, a worker
            // that was started is joined before its results are read.
        }
        const bool started = runner->was_Started();
        end.End();
        if (started)
        {
            StoreRunResults(results);
            ReportRunTime(static_cast<double>(vlm::ProcessClockMs() - start) / 1000.0);
        }
        else
        {
            vlm::LogAdd(4, L"Run cancelled by user.");
        }
    }
    catch (const vlm_exception& e)
    {
        // The program's own exceptions carry their text as a wide message.
        vlm::LogAdd(2, vlm::wfmt(L"Analysis stopped due to an unrecoverable error: %s", e.get_Message()));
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

void CVLM_DocCategorical::StoreRunResults(const std::vector<std::shared_ptr<vlm::IResultsetSTD>>& results)
{
    m_ResultStore->AddAll(results);
    if (results.empty() || !results.front() || !m_Model->get_Option(vlm::AUTO_SAVE_RESULTS))
        return;
    const int32_t run = results.front()->GetRunNumber();
    const std::wstring base = m_Model->get_String(vlm::OUTPUT_FOLDER_PATH);
    const bool cell = m_Engine && m_Engine->IsCellLevelRequired();
    const bool patch = m_Engine && m_Engine->IsPatchLevelRequired();
    const bool cls = m_Engine && m_Engine->IsClassLevelRequired();
    const bool land = m_Engine && m_Engine->IsLandscapeLevelRequired();
    // Results saved into a folder are named after the model file.
    const std::wstring model_file = GetDocumentSaved() ? GetFilename().ToStdWstring() : std::wstring();
    vlm::SaveRunResults(*m_ResultStore, run, base, cell, patch, cls, land, model_file);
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
