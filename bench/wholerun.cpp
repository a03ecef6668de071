// The whole-landscape run end to end on a generated landscape.
#include "wholerun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "vlm_core/db_sqlite3.h"
#include "vlm_core/engine.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/vlm_analyst.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_core/vlm_services.h"

namespace vlmgen {

namespace {

// Answers every file or folder request with an empty text and shows no message, so nothing in a
// run under it can wait on a person.
class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

// Keeps the first error for the caller; everything else is dropped.
class QuietLog : public vlm::ILog {
public:
    void Add(uint32_t type, const std::wstring& text) override {
        // Only the first text of type 2 is kept and later ones are ignored, so the error reported
        // to the caller is the earliest one logged during the run.
        if (type == 2 && first_error.empty()) first_error = vlm::ToUtf8(text);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override {
        for (const auto& t : texts) Add(type, t);
    }
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override {
        for (; first != last; ++first) Add(type, *first);
    }
    std::string first_error;
};

// Every class pair gets its own weight; the diagonal of the contrast table is above 0.
double Contrast(int32_t a, int32_t b) { return a == b ? 0.05 : 0.1 * (1 + (7 * a + 7 * b + a * b) % 9); }
// Both tables are symmetric, since each formula treats a and b alike. Worked example:
// Similarity(1, 2) takes (1 + 2 + 2) % 7 = 5 and gives 0.6, and Contrast(1, 2) takes (7 + 14 + 2)
// % 9 = 5 and also gives 0.6.
double Similarity(int32_t a, int32_t b) { return a == b ? 1.0 : 0.1 * (1 + (a + b + a * b) % 7); }

// Gathers the distinct absolute values of the grid's cells, leaving out the nodata value, in
// ascending order, and writes the class list followed by one row per class. For classes {1, 2}
// with Contrast, the rows are "0.05, 0.60" and "0.60, 0.05". Returns false when the file cannot be
// opened or written.
bool WriteTable(const Grid& grid, double (*value)(int32_t, int32_t), const std::string& path) {
    std::set<int32_t> classes;
    for (int32_t v : grid.values)
        if (v != grid.nodata_value) classes.insert(std::abs(v));
    std::string text = "VTB_TABLE\nCLASS_LIST_NUMERIC(";
    for (int32_t c : classes) text += (c == *classes.begin() ? "" : ", ") + std::to_string(c);
    text += ")\n";
    for (int32_t r : classes) {
        for (int32_t c : classes) {
            char cell[32];
            // The separator is left out only before the smallest class, which is always the first
            // cell of a row.
            std::snprintf(cell, sizeof cell, "%s%.2f", c == *classes.begin() ? "" : ", ", value(r, c));
            text += cell;
        }
        text += "\n";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The session, log and model of one run, installed for the object's lifetime.
class RunSetup {
public:
    // The members are initialised in declaration order. The quiet log is installed before the
    // session is created, and the session is installed before the model is created, and each
    // earlier log or session is kept so the destructor can restore it.
    RunSetup(const Grid& grid, const WholeRunParams& params, const std::filesystem::path& dir, const std::string& tif)
        : log(std::make_shared<QuietLog>()),
          previous_log(vlm::set_Log(log)),
          session(vlm::create_Session(std::make_shared<NoUI>())),
          previous_session(vlm::set_Session(session)),
          model(vlm::create_Model_CAT(1)) {
        session->get_ActiveModelService()->set_ActiveModel(model);
        model->set_String(vlm::pclTABLE_PATH_EDGE_CONTRAST, vlm::FromUtf8((dir / "contrast.vtb").string()));
        model->set_String(vlm::pclTABLE_PATH_SIMILARITY, vlm::FromUtf8((dir / "similarity.vtb").string()));
        model->set_Option(vlm::DO_NSTD_PATCH_LEVEL_STATS, params.patch_level);
        model->set_Option(vlm::DO_NSTD_CLASS_LEVEL_STATS, params.class_level);
        model->set_Option(vlm::DO_NSTD_LANDS_LEVEL_STATS, params.landscape_level);
        model->set_Option(vlm::pclEDGE_DEPTH_FIXED_USE, true);
        model->set_NumericInt(vlm::NEIGHBORHOOD_RULE, params.rule);
        model->set_Numeric(vlm::clBGND_PART_EDGE_VAL, 50.0);
        // Edge depth is two cells, and search radius and threshold distance are ten cells, so with
        // 30-unit cells these are 60, 300 and 300.
        model->set_Numeric(vlm::pclEDGE_DEPTH_FIXED_VAL, 2.0 * grid.cell_size);
        model->set_Numeric(vlm::pclSEARCH_RADIUS, 10.0 * grid.cell_size);
        model->set_Numeric(vlm::clTHRESHOLD_DISTANCE, 10.0 * grid.cell_size);
        model->set_Numeric(vlm::lMAX_CLASS_NUMBER, 10.0);
        auto metrics = vlm::create_Metrics();
        // Every metric the catalogue lists is selected, which is how the run covers all metrics.
        for (int32_t id : metrics->get_IDList()) model->set_MetricSelected(id, true);
        // A refused line leaves record null and adds nothing to the batch, and every caller checks
        // record before going on.
        record = session->get_BatchLiner()->LayerInfoFromBatchLine(
            vlm::CBatchEntry(vlm::FromUtf8(tif) + L", x, 999, x, x, 1, x, IDF_GeoTIFF", false));
        if (record) model->get_InputBatch()->Add(record);
    }
    // Reinstalls the session and log that were active before this object, so the caller's own log
    // and session are back once the run is over.
    ~RunSetup() {
        vlm::set_Session(previous_session);
        vlm::set_Log(previous_log);
    }

    std::shared_ptr<QuietLog> log;
    std::shared_ptr<vlm::ILog> previous_log;
    std::shared_ptr<vlm::ISession> session, previous_session;
    std::shared_ptr<vlm::IModel_CAT> model;
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> record;
};

// Seconds elapsed since t0, as a fraction.
double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool WriteInputs(const Grid& grid, const std::filesystem::path& dir, const std::string& tif, std::string& error) {
    // The writes stop at the first failure, and every failure is reported with the same message
    // about the folder.
    if (WriteGeoTiff(grid, tif) && WriteTable(grid, Contrast, (dir / "contrast.vtb").string()) &&
        WriteTable(grid, Similarity, (dir / "similarity.vtb").string()))
        return true;
    error = "cannot write the input files into " + dir.string();
    return false;
}

}  // namespace

WholeRunResult RunWholeLandscape(const Grid& grid, const WholeRunParams& params, const std::string& folder) {
    WholeRunResult result;
    const std::filesystem::path dir(folder);
    const std::string tif = (dir / "land.tif").string();
    // The base path is set before anything is written, so it is filled in even when the result
    // reports an error.
    result.base = (dir / "run").string();
    if (!WriteInputs(grid, dir, tif, result.error)) return result;

    RunSetup setup(grid, params, dir, tif);
    if (!setup.record) {
        result.error = "the batch line of " + tif + " was refused";
        return result;
    }
    // Called after the inputs and the model are ready but before t0 is taken, so its own time is
    // never counted in seconds.
    if (params.on_start) params.on_start();
    const auto t0 = std::chrono::steady_clock::now();
    auto engine = setup.session->get_EngineFactory()->CreateEngine();
    // Without an engine the set list is empty and the run is reported as giving no result set.
    auto sets = engine ? engine->RunGuarded() : std::vector<vlm::IResultsetSTDPtr>();
    // The batch holds one layer, so a successful run gives exactly one result set.
    if (sets.size() != 1) {
        result.error = "the run gave no result set: " + setup.log->first_error;
    } else {
        auto store = vlm::create_ResultStore();
        store->AddAll(sets);
        sets.clear();
        const int32_t run = store->At(0)->GetRunNumber();
        // No cell-level files are written; the patch, class and landscape levels follow what the
        // engine says it needs.
        if (!vlm::SaveRunResults(*store, run, vlm::FromUtf8(result.base), false, engine->IsPatchLevelRequired(),
                                 engine->IsClassLevelRequired(), engine->IsLandscapeLevelRequired()))
            result.error = "saving failed: " + setup.log->first_error;
        else
            result.ok = true;
    }
    // The time is recorded on failure as well as on success.
    result.seconds = Since(t0);
    return result;
}

std::string WriteWholeRunModel(const Grid& grid, const WholeRunParams& params, const std::string& folder,
                               std::string& error) {
    const std::filesystem::path dir(folder);
    const std::string tif = (dir / "land.tif").string();
    if (!WriteInputs(grid, dir, tif, error)) return {};
    RunSetup setup(grid, params, dir, tif);
    if (!setup.record) {
        error = "the batch line of " + tif + " was refused";
        return {};
    }
    // Only the saved model gets an output folder and automatic saving; the console program writes
    // the results itself from these settings.
    setup.model->set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromUtf8((dir / "run").string()));
    setup.model->set_Option(vlm::AUTO_SAVE_RESULTS, true);
    const std::string path = (dir / "wholerun.vmd").string();
    // Anything other than vlmSuccess counts as a failure to write the model file.
    if (vlm::create_DB_SQLite3()->Create(setup.model, vlm::FromUtf8(path)) != vlm::vlmSuccess) {
        error = "cannot write the model " + path;
        return {};
    }
    return path;
}

WholeRunStages TimeWholeRunStages(const Grid& grid, const WholeRunParams& params, const std::string& folder) {
    WholeRunStages stages;
    const std::filesystem::path dir(folder);
    const std::string tif = (dir / "land.tif").string();
    if (!WriteInputs(grid, dir, tif, stages.error)) return stages;
    RunSetup setup(grid, params, dir, tif);
    if (!setup.record) {
        stages.error = "the batch line of " + tif + " was refused";
        return stages;
    }
    vlm::IModel_CAT& model = *setup.model;
    auto t = std::chrono::steady_clock::now();
    std::shared_ptr<vlm::ILayer_INT32> layer = setup.session->get_IOServices()->LoadLayerINT32(setup.record);
    // A layer that loads but fails the model's run requirements is reported the same way as one
    // that does not load.
    if (!layer || !model.CheckRunRequirements(layer)) {
        stages.error = "the layer could not be loaded: " + setup.log->first_error;
        return stages;
    }
    stages.load = Since(t);

    t = std::chrono::steady_clock::now();
    // As the engine scans: phase I's single-patch computations run on the
    // pool during the scan (timed with the labelling).
    std::shared_ptr<vlm::CLandscape> landscape;
    {
        // The scanner lives inside its own block, so destroying it is counted in the labelling
        // time.
        auto scanner = vlm::CreateScanner(setup.model, vlm::MakeProgressReporter(false));
        scanner->set_PatchWorkAhead(true);
        landscape = scanner->ScanLandscape(layer, nullptr);
    }
    stages.label = Since(t);
    if (!landscape) {
        stages.error = "no landscape";
        return stages;
    }
    t = std::chrono::steady_clock::now();
    landscape->AnalysePatchLevel(layer);
    // phase1 and phases are both measured from the same t, so phases includes phase I.
    stages.phase1 = Since(t);
    landscape->AnalyseClassAndLandscapeLevel(layer);
    stages.phases = Since(t);

    t = std::chrono::steady_clock::now();
    const std::wstring name = vlm::FromUtf8(tif);
    // Run number 1 here matches the run number passed to SaveRunResults below.
    auto results = vlm::CreateResultsetSTD(1, name);
    results->SetAdjacency(landscape->BuildAdjacencyText(name, 1));
    vlm::create_VLM_Analyst(name, layer, results, setup.model, landscape)
        ->Run(params.patch_level, params.class_level, params.landscape_level);
    stages.store = Since(t);
    // The landscape, the model's landscape layer and the layer are all dropped before the write
    // stage is timed, so that stage runs with only the result set still held.
    landscape.reset();
    model.ClearLandscapeLayer();
    layer.reset();

    t = std::chrono::steady_clock::now();
    auto store = vlm::create_ResultStore();
    store->Add(results);
    if (!vlm::SaveRunResults(*store, 1, vlm::FromUtf8((dir / "stages").string()), false, params.patch_level,
                             params.class_level, params.landscape_level)) {
        stages.error = "saving failed: " + setup.log->first_error;
        return stages;
    }
    stages.write = Since(t);
    // ok is set only after every stage has finished and the files are saved.
    stages.ok = true;
    return stages;
}

}  // namespace vlmgen
