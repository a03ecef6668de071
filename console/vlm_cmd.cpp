// vlm_cmd: runs one model file end to end without any window.
#include <wx/cmdline.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/engine.h"
#include "vlm_core/engine_base.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_exception.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_core/vlm_version.h"

namespace {

// Exit codes of the console program.
enum ConsoleExitCode : int {
    cecSuccess = 0,
    cecBadCommandLine = 1,
    cecModelNotLoaded = 2,
    cecBatchNotLoaded = 3,
    cecRunFailed = 5,  // rejected by the checks, halted, cancelled, a layer failed, results not written
    cecVlmException = 6,
    cecOutOfMemory = 10,
    cecUnexpected = 100,
};

const std::chrono::steady_clock::time_point g_ProcessStart = std::chrono::steady_clock::now();

int64_t ElapsedMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_ProcessStart)
        .count();
}

int32_t LoadBatchList(const std::shared_ptr<vlm::IModel_CAT>& model, const std::wstring& path) {
    std::shared_ptr<vlm::IGrd_Batch> batch = model->get_InputBatch();
    const int32_t result = batch->Load(path, false);
    if (batch->get_IdxEnd() == batch->get_IdxBegin()) return vlm::vlmFailure;
    return result;
}

// Runs the active model and writes its result files; true when the run
// analysed every layer and the files were written.
bool RunModelAndSave(const std::shared_ptr<vlm::IModel_CAT>& model) {
    const int64_t start = ElapsedMilliseconds();
    bool ok = false;
    {
        vlm::IResultStorePtr store = vlm::create_ResultStore();
        std::shared_ptr<vlm::IVLM_Engine> engine = vlm::get_Session()->get_EngineFactory()->CreateEngine();
        if (!engine) {
            vlm::LogAdd(vlm::lmtError, vlm::wfmt(L"No analysis engine is available for analysis type %d.",
                                                 model->get_AnalysisType()));
        } else {
            std::vector<vlm::IResultsetSTDPtr> sets = engine->RunGuarded();
            auto base = std::dynamic_pointer_cast<vlm::CEngine_BASE>(engine);
            ok = base ? base->RunSucceeded() : true;
            if (!sets.empty() && sets.front()) {
                const int32_t run = sets.front()->GetRunNumber();
                store->AddAll(sets);
                const bool saved = vlm::SaveRunResults(
                    *store, run, model->get_String(vlm::OUTPUT_FOLDER_PATH), engine->IsCellLevelRequired(),
                    engine->IsPatchLevelRequired(), engine->IsClassLevelRequired(),
                    engine->IsLandscapeLevelRequired());
                ok = ok && saved;
            }
        }
    }
    double e = static_cast<double>(ElapsedMilliseconds() - start) / 1000.0;
    const int hours = static_cast<int>(std::floor(e / 3600.0));
    e -= hours * 3600.0;
    const int minutes = static_cast<int>(std::floor(e / 60.0));
    e -= minutes * 60.0;
    vlm::LogAdd(vlm::lmtMessage,
                vlm::wfmt(L"Run completed in %dh : %dm : %fs, please review the results.", hours, minutes, e));
    return ok;
}

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_OPTION, "m", "model", "input model file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_OPTION_MANDATORY},
    {wxCMD_LINE_OPTION, "b", "batch_file", "contains a list of grids to be processed", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_OPTION, "o", "output_folder", "optional output folder redirect\n", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

std::wstring ToWide(const wxString& s) { return vlm::FromUtf8(std::string(s.utf8_str())); }

}  // namespace

int main(int argc, char** argv) {
    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::IUI> ui = vlm::MakeConsoleUI();
    std::shared_ptr<vlm::ISession> session = vlm::create_Session(ui);
    vlm::set_Session(session);

    int code = cecSuccess;
    bool toolkit = false;
    try {
        std::shared_ptr<vlm::IVLM_Version> version = vlm::create_Version();
        vlm::LogAdd(vlm::lmtMessage, version->get_Version());
        vlm::LogAdd(vlm::lmtMessage, version->get_Copyright());

        if (!wxInitialize(argc, argv)) {
            vlm::LogAdd(vlm::lmtMessage, L"Velmora failed to initialize wxWidgets. Execution stopped.");
            return cecUnexpected;
        }
        toolkit = true;
        {
            wxCmdLineParser parser(argc, argv);
            parser.SetDesc(kCommandLine);
            if (parser.Parse(true) != 0) {
                code = cecBadCommandLine;
            } else {
                wxString value;
                parser.Found("m", &value);
                const std::wstring model_path = ToWide(value);
                std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
                if (vlm::create_DB_SQLite3()->Open(model, model_path) == vlm::vlmFailure) {
                    vlm::LogAdd(vlm::lmtError,
                                L"Model file cannot be loaded, please check that it exists and is a Velmora 4 model "
                                L"file.");
                    code = cecModelNotLoaded;
                }
                session->get_ActiveModelService()->set_ActiveModel(model);
                if (parser.Found("b", &value)) {
                    if (LoadBatchList(model, ToWide(value)) != vlm::vlmSuccess) {
                        vlm::LogAdd(vlm::lmtError,
                                    L"Cannot load batch file, check for existence, format and permissions and try "
                                    L"again");
                        code = cecBatchNotLoaded;
                    }
                }
                model->set_Option(vlm::AUTO_SAVE_RESULTS, true);
                if (parser.Found("o", &value)) model->set_String(vlm::OUTPUT_FOLDER_PATH, ToWide(value));
                if (code == cecSuccess) {
                    if (!model->CheckConsistency())
                        code = cecRunFailed;
                    else if (!RunModelAndSave(model))
                        code = cecRunFailed;
                }
            }
        }
    } catch (const vlm_exception& e) {
        vlm::LogAdd(vlm::lmtError, e.get_Message());
        code = cecVlmException;
    } catch (const std::bad_alloc&) {
        vlm::LogAdd(vlm::lmtError,
                    L"The application cannot allocate enough memory to continue analysis. See help for memory "
                    L"requirements.");
        code = cecOutOfMemory;
    } catch (...) {
        vlm::LogAdd(vlm::lmtError, L"The application cannot continue due to an unexpected error.");
        code = cecUnexpected;
    }
    if (toolkit) wxUninitialize();
    vlm::set_Session(nullptr);
    return code;
}
