// vlm_cmd: runs one model file end to end without any window.
//
//     vlm_cmd -m <model file> [-b <batch file>] [-o <result base path>]
//
// Every message goes to standard output, one line each; the toolkit's parser
// prints its own errors and the usage on standard error. The exit code tells
// how far the program got (see ConsoleExitCode).
#include <wx/cmdline.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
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
#include "vlm_core/parallel.h"
#include "vlm_core/progress.h"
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
    cecSuccess = 0,          // parsed, loaded, run and saved
    cecBadCommandLine = 1,   // the parser rejected the command line
    cecModelNotLoaded = 2,   // the model file could not be loaded
    cecBatchNotLoaded = 3,   // the batch file could not be loaded or lists no layer (wins over 2)
    cecRunFailed = 5,        // rejected by the consistency check, run halted, stopped (Ctrl-C,
                             // SIGTERM) or a layer failed, a batch line could not be read, no
                             // engine for the analysis type, or results not written
    cecVlmException = 6,     // a vlm_exception left the program's steps
    cecOutOfMemory = 10,     // memory ran out, in the program's steps or during the run
    cecUnexpected = 100,     // any other exception; the toolkit failed to initialise
};

const wchar_t* const kModelNotLoaded =
    L"Model file cannot be loaded, please check that it exists and is a Velmora 4 model file.";
const wchar_t* const kBatchNotLoaded =
    L"Cannot load batch file, check for existence, format and permissions and try again";

const wchar_t* const kOutOfMemory =
    L"The application cannot allocate enough memory to continue analysis. See help for memory requirements.";
// Said after it where more than one thread ran: every thread takes memory of its own.
const wchar_t* const kFewerThreads = L"Set VLM_THREADS to fewer threads, or give the program more memory.";

void LogOutOfMemory() {
    vlm::LogAdd(vlm::lmtError, kOutOfMemory);
    if (vlm::get_ThreadsInUse() > 1) vlm::LogAdd(vlm::lmtMessage, kFewerThreads);
}

// The windowed program's line for a run its Cancel stopped.
const wchar_t* const kRunCancelled = L"Run cancelled by user.";

// Ctrl-C or SIGTERM stops the run as the windowed program's Cancel does: the
// handler only asks for it, and the run's next progress call unwinds it, so
// that what it holds beside the maps is placed or taken away as after a
// Cancel. A second one ends the program at once, as the signal would have;
// the hidden folders it then leaves go with the next run writing there.
extern "C" void OnStopSignal(int signal) {
    static volatile std::sig_atomic_t seen = 0;
    if (seen != 0) {
        struct sigaction plain = {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(signal, &plain, nullptr);
        ::raise(signal);
        return;
    }
    seen = 1;
    vlm::RequestCancel();
}

void CatchStopSignals() {
    struct sigaction stop = {};
    stop.sa_handler = OnStopSignal;
    // The libraries' reads and writes are taken up again, not failed.
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &stop, nullptr);
}

// LoadBatchList's answer for a file read whole that lists no layer.
constexpr int32_t kListsNoLayer = 11;

// The process's elapsed-time clock: milliseconds since the program started.
const std::chrono::steady_clock::time_point g_ProcessStart = std::chrono::steady_clock::now();

int64_t ElapsedMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_ProcessStart)
        .count();
}

// Holds a run's results until the program ends: it ends right after the
// run, and the system takes their memory back at once, where freeing them
// one by one (thousands of result sets in a sampling run) is a wait at the
// end of every run for nothing.
void KeepUntilExit(vlm::IResultStorePtr store) {
    static std::vector<vlm::IResultStorePtr>* const kept = new std::vector<vlm::IResultStorePtr>();
    kept->push_back(std::move(store));
}

}  // namespace

// Replaces the model's input batch by the batch file's layers: 1 on success;
// when the batch holds no layer afterwards, kListsNoLayer where the file was
// read and every line is blank or a comment, else 10.
int32_t LoadBatchList(const std::shared_ptr<vlm::IModel_CAT>& model, const std::wstring& path) {
    std::shared_ptr<vlm::IGrd_Batch> batch = model->get_InputBatch();
    const int32_t result = batch->Load(path, false);
    if (batch->get_IdxEnd() != batch->get_IdxBegin()) return result;
    return result == vlm::vlmSuccess && batch->get_UnreadLineCount() == 0 ? kListsNoLayer : vlm::vlmFailure;
}

// Runs the session's active model on this thread and writes its result files
// from the model's result base path (a folder there takes the stem of
// |modelFile|). Returns the exit code: 0 when the run analysed every layer of
// its batch and the result files were written, 10 when memory ran out, else 5.
int RunModelAndSave(const std::shared_ptr<vlm::IModel_CAT>& model, const std::wstring& modelFile) {
    const int64_t start = ElapsedMilliseconds();
    bool ok = false;
    bool out_of_memory = false;
    bool cancelled = false;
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
            // Neither halted nor run to its end: the run was stopped. A stop
            // after the last layer stopped nothing.
            cancelled = base && !base->RunCompleted() && !base->RunHalted();
            out_of_memory = base && base->RanOutOfMemory();
            // A halted run's sets are a part of it: nothing is published.
            if (base && base->RunHalted()) {
                vlm::LogAdd(vlm::lmtMessage, L"The run was halted: no result files are written.");
            } else if (!sets.empty() && sets.front()) {
                const int32_t run = sets.front()->GetRunNumber();
                store->AddAll(sets);
                // Backs earlier files up, writes the run and logs what happened.
                const bool saved = vlm::SaveRunResults(
                    *store, run, model->get_String(vlm::OUTPUT_FOLDER_PATH), engine->IsCellLevelRequired(),
                    engine->IsPatchLevelRequired(), engine->IsClassLevelRequired(),
                    engine->IsLandscapeLevelRequired(), modelFile);
                ok = ok && saved;
            }
        }
        KeepUntilExit(std::move(store));
    }
    if (cancelled) {
        // What the analysed layers gave is kept and saved, as the windowed program keeps it.
        vlm::LogAdd(vlm::lmtMessage, kRunCancelled);
        return cecRunFailed;
    }
    if (!ok) {
        // The windowed program's line: a run short of a layer or of its files is no completed run.
        vlm::LogAdd(vlm::lmtWarning, L"Run ended with errors, please review the log messages above.");
        return out_of_memory ? cecOutOfMemory : cecRunFailed;
    }
    double e = static_cast<double>(ElapsedMilliseconds() - start) / 1000.0;
    const int hours = static_cast<int>(std::floor(e / 3600.0));
    e -= hours * 3600.0;
    const int minutes = static_cast<int>(std::floor(e / 60.0));
    e -= minutes * 60.0;
    vlm::LogAdd(vlm::lmtMessage,
                vlm::wfmt(L"Run completed in %dh : %dm : %fs, please review the results.", hours, minutes, e));
    return cecSuccess;
}

namespace {

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_OPTION, "m", "model", "input model file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_OPTION_MANDATORY},
    {wxCMD_LINE_OPTION, "b", "batch_file", "contains a list of grids to be processed", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_OPTION, "o", "output_folder", "optional output folder redirect\n", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The -o value as the result base path. A bare name ("results") means the
// current folder: the result files need a folder to go into. A folder (given
// with a trailing "/" or existing) is kept as it is: the core puts the files
// into it under the model file's stem.
std::wstring ResultBasePath(const std::wstring& value) {
    if (value.empty() || vlm::ToPath(value).has_parent_path()) return value;
    return L"./" + value;
}

// Steps 6 to 12 of the program: parse, load, check, run. Returns the exit code.
int ParseLoadAndRun(int argc, wchar_t** argv, const std::shared_ptr<vlm::ISession>& session) {
    wxCmdLineParser parser(argc, argv);
    parser.SetDesc(kCommandLine);
    if (parser.Parse(true) != 0) return cecBadCommandLine;

    int code = cecSuccess;
    wxString value;
    parser.Found("m", &value);
    const std::wstring modelFile = value.ToStdWstring();
    std::shared_ptr<vlm::IModel_CAT> model = vlm::create_Model_CAT(1);
    // What loading the model and the batch says is held back until the
    // consistency check has spoken: a layer's refusal the check repeats
    // (a missing file) then stands once, among the check's lines.
    vlm::LogLines loading;
    const auto held = [&loading](const std::function<void()>& step) {
        try {
            vlm::CLogCapture capture(loading);
            step();
        } catch (...) {
            vlm::LogAddLines(loading);
            throw;
        }
    };
    int32_t loaded = vlm::vlmFailure;
    held([&] { loaded = vlm::create_DB_SQLite3()->Open(model, modelFile); });
    if (loaded == vlm::vlmFailure) {
        // The general hint only where the loader gave no reason of its own (a
        // missing file, a file that is no database): after a reason it would
        // send the user looking for the wrong fault.
        bool reasoned = false;
        for (const auto& line : loading) reasoned = reasoned || line.first == vlm::lmtError;
        if (!reasoned) loading.emplace_back(vlm::lmtError, kModelNotLoaded);
        code = cecModelNotLoaded;
    }
    session->get_ActiveModelService()->set_ActiveModel(model);

    if (parser.Found("b", &value)) {
        int32_t batch = vlm::vlmFailure;
        const std::wstring batchFile = value.ToStdWstring();
        held([&] { batch = LoadBatchList(model, batchFile); });
        if (batch != vlm::vlmSuccess) {
            // A file of blank and comment lines alone was read; the reader said that it lists no layer.
            if (batch != kListsNoLayer) loading.emplace_back(vlm::lmtError, kBatchNotLoaded);
            code = cecBatchNotLoaded;
        }
    }
    model->set_Option(vlm::AUTO_SAVE_RESULTS, true);
    if (parser.Found("o", &value))
        model->set_String(vlm::OUTPUT_FOLDER_PATH, ResultBasePath(value.ToStdWstring()));

    if (code != cecSuccess) {
        vlm::LogAddLines(loading);
        return code;
    }
    // The check logs its own messages; a model it rejects is not run.
    vlm::LogLines checking;
    bool consistent = false;
    try {
        vlm::CLogCapture capture(checking);
        consistent = model->CheckConsistency();
    } catch (...) {
        vlm::LogAddLines(loading);
        vlm::LogAddLines(checking);
        throw;
    }
    vlm::LogAddLines(loading);
    vlm::LogAddLines(checking);
    if (!consistent) return cecRunFailed;
    // Stopped before the run began: nothing is run.
    if (vlm::CancelRequested()) {
        vlm::LogAdd(vlm::lmtMessage, kRunCancelled);
        return cecRunFailed;
    }
    // A run whose results have nowhere to go is not started; a run that
    // writes no result files (the moving window's rasters go beside each
    // layer) does not need the path.
    if (vlm::WritesResultFiles(model->get_AnalysisType()) &&
        !vlm::CheckResultBasePath(model->get_String(vlm::OUTPUT_FOLDER_PATH), modelFile))
        return cecRunFailed;
    return RunModelAndSave(model, modelFile);
}

}  // namespace

// The wide-character entry: arguments as wide texts, returns the exit code.
int wmain(int argc, wchar_t** argv) {
    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::IUI> ui = vlm::MakeConsoleUI();

    int code = cecSuccess;
    bool toolkit = false;
    try {
        // The session sets up the raster library, which a limit of the
        // address space can leave without room.
        std::shared_ptr<vlm::ISession> session = vlm::create_Session(ui);
        vlm::set_Session(session);
        std::shared_ptr<vlm::IVLM_Version> version = vlm::create_Version();
        vlm::LogAdd(vlm::lmtMessage, version->get_Version());
        vlm::LogAdd(vlm::lmtMessage, version->get_Copyright());

        if (!wxInitialize(argc, argv)) {
            vlm::LogAdd(vlm::lmtMessage, L"Velmora failed to initialize wxWidgets. Execution stopped.");
            code = cecUnexpected;
        } else {
            toolkit = true;
            code = ParseLoadAndRun(argc, argv, session);
        }
    } catch (const user_interruption&) {
        // Stopped (Ctrl-C, SIGTERM) in a step before the run.
        vlm::LogAdd(vlm::lmtMessage, kRunCancelled);
        code = cecRunFailed;
    } catch (const vlm_exception& e) {
        vlm::LogAdd(vlm::lmtError, e.get_Message());
        code = cecVlmException;
    } catch (const std::bad_alloc&) {
        LogOutOfMemory();
        code = cecOutOfMemory;
    } catch (const std::system_error& e) {
        // A thread that cannot be made (saving the results) is memory that ran out.
        const bool shortage = vlm::IsResourceShortage(e);
        if (shortage) LogOutOfMemory();
        else vlm::LogAdd(vlm::lmtError, L"The application cannot continue due to an unexpected error.");
        code = shortage ? cecOutOfMemory : cecUnexpected;
    } catch (...) {
        vlm::LogAdd(vlm::lmtError, L"The application cannot continue due to an unexpected error.");
        code = cecUnexpected;
    }
    if (toolkit) wxUninitialize();
    // The model (the session's active model) goes with the session.
    vlm::set_Session(nullptr);
    return code;
}

// Arguments arrive as bytes; file names are UTF-8 whatever the locale says,
// and a name that is not valid UTF-8 keeps its bytes.
int main(int argc, char** argv) {
    // A write past the file-size limit then fails with "File too large", which
    // the savers report naming the file, instead of ending the program unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    CatchStopSignals();
    std::vector<std::wstring> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(vlm::FromUtf8Name(argv[i]));
    std::vector<wchar_t*> pointers;
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const int code = wmain(argc, pointers.data());
    // Every file of the run is closed and the log flushed by now; what is
    // left is the shared libraries' own clean-up at exit (a hundred or so
    // come with the raster library), work the system does anyway.
    std::fflush(nullptr);
    std::_Exit(code);
}
