/*
 * Cuts a landscape layer into small windows and analyses each one as a landscape of its own into a
 * standard result set. The windows are uniform tiles, points from a user table or grid, or
 * randomly drawn centres. Each partitioner lays out its tiles or sample points and cuts every
 * window through a CSampleWorker, which owns a stencil, a scanner and a reused window layer and
 * belongs to one thread at a time. CSampleRunner hands sample indices to parallel lanes, each with
 * a pooled worker, then appends the result sets and the captured log lines in sample order. The id
 * grid marking the samples is saved at the end by painting the landscape layer itself, or, with
 * two or more threads, by a CIdGridWrite side thread that builds its rows on demand while the
 * samples are still being read.
 */
#include "sampling.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include "census.h"
#include "inputfile.h"
#include "grd_batch.h"
#include "landscape.h"
#include "layer_load.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "layer_int32rows.h"
#include "model_cat.h"
#include "outputraster.h"
#include "publish_hold.h"
#include "parallel.h"
#include "pointtable.h"
#include "progress.h"
#include "raster_io/iodrv_savethread.h"
#include "resultsetstd.h"
#include "scanner.h"
#include "session.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "textconv.h"
#include "vlm_analyst.h"
#include "vlm_defs.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// Maps every cell value to one fixed value; FillLayer passes it to Transform to set a whole layer
// to that value.
class CFillTransformer final : public ITransformerINT32 {
public:
    explicit CFillTransformer(int32_t value) : m_Value(value) {}
    int32_t Transform(int32_t) const override { return m_Value; }

private:
    int32_t m_Value;
};

// Radius in cells of a kernel stencil made by radius.
int32_t StencilRadius(const CStencil& stencil) { return stencil.get_Size(); }

// One Mersenne Twister engine for the process, seeded from the low 32 bits of the current time,
// with a mutex that SeedRandomGenerator holds while it reseeds.
struct SharedGenerator {
    std::mutex lock;
    boost::random::mt19937 engine;
    SharedGenerator() : engine(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xffffffffu)) {}
};

SharedGenerator& Generator() {
    static SharedGenerator generator;  // made once, on the first draw
    return generator;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

std::shared_ptr<CStencil> MakeSamplingStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border) {
    // CheckKernel answers an empty text for acceptable parameters; any message means the caller
    // gets null, and nothing is logged here.
    if (!CStencil::CheckKernel(side_flag, shape, size, border).empty()) return nullptr;
    return std::make_shared<CStencil>(side_flag, shape, size, border);
}

// Makes a new in-memory layer from a clone of the source's record, sized to the stencil less its
// border on each side, and fills it through ApplyStencil.
std::shared_ptr<ILayer_INT32> CutWindow(const std::shared_ptr<ILayer_INT32>& source, const CStencil& stencil,
                                        const std::wstring& name, double& share) {
    std::shared_ptr<ILayer_INFO<int32_t>> info(source->get_LayerInfo().clone_INT32());
    info->set_NameExternal(name);
    // With a stencil 13 cells high and a border of 1, the window gets 11 rows; the columns follow
    // the same rule.
    info->set_RowCount(stencil.get_Height() - 2 * stencil.get_Border());
    info->set_ColCount(stencil.get_Width() - 2 * stencil.get_Border());
    std::shared_ptr<ILayer_INT32> window = create_Layer_INT32MEM(info);
    // ApplyStencil's answer goes back through share, which the partitioners pass to
    // PassesShareTest against the border allowance.
    share = window->ApplyStencil(*source, stencil, true);
    return window;
}

namespace {

// The names in the folder of path (the current folder when it has none).
std::vector<std::wstring> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    // Iteration stops at the first error, so a folder that cannot be read gives the names read
    // before the error, possibly none.
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(FromPath(it->path().filename()));
    return names;
}

// A stem is taken when a name equals it or continues with a dot: for stem "points00003",
// "points00003.tif" and "points00003.aux.xml" count, but "points000031.tif" does not.
bool NameTaken(const std::vector<std::wstring>& names, const std::wstring& stem) {
    for (const std::wstring& name : names)
        if (name.size() >= stem.size() && name.compare(0, stem.size(), stem) == 0 &&
            (name.size() == stem.size() || name[stem.size()] == L'.'))
            return true;
    return false;
}

}  // namespace

// Formats the pattern with 1, 2, 3 ... and answers the first name neither in the folder listing
// nor present on disk. The folder is listed once, so a name that appears after the listing is
// caught only by the exists test. symlink_status makes a dangling link count as taken. The loop
// has no upper bound.
std::wstring MakeIdGridPath(const std::wstring& source_name, const wchar_t* pattern) {
    const std::filesystem::path folder = ToPath(source_name).parent_path();
    const std::vector<std::wstring> names = FolderNames(folder);
    for (int64_t n = 1;; ++n) {
        const std::wstring stem = wfmt(pattern, n);
        const std::filesystem::path candidate = folder / ToPath(stem);
        if (!NameTaken(names, stem) && !std::filesystem::exists(std::filesystem::symlink_status(candidate)))
            return FromPath(candidate);
    }
}

// Saves through SaveRasterWhole into a temporary name first. The second callback supplies another
// free name of the same kind when the planned one was taken meanwhile. The last callback logs the
// notes, then the errors, then the saved or failed line.
bool SaveIdGridLayer(const std::shared_ptr<ILayer_INT32>& layer, const std::wstring& path, const wchar_t* saved,
                     const wchar_t* failed, std::wstring* written, size_t* held) {
    // The name was free when it was chosen: one taken meanwhile is never
    // replaced, the grid takes the next free number of its kind instead.
    const std::wstring leaf = FromPath(ToPath(path).filename());
    // The pattern is the leaf's text before its first digit plus a five-digit number:
    // "points00007" gives "points%05d", so a replacement name keeps the grid's kind.
    const std::wstring pattern = leaf.substr(0, leaf.find_first_of(L"0123456789")) + L"%05d";
    const std::wstring saved_text = saved, failed_text = failed;
    const RasterSaveResult result = SaveRasterWhole(
        path, false,
        [&layer](const std::wstring& temp) {
            auto session = get_Session();
            // The layer is written with -1 declared as no-data; without a session the save counts
            // as failed.
            return session &&
                   session->get_IOServices()->SaveLayerINT32DeclaringNoData(layer, temp, -1.0) == vlmSuccess;
        },
        [path, pattern]() { return MakeIdGridPath(path, pattern.c_str()); }, layer->get_LayerInfo().get_DriverID(),
        [saved_text, failed_text](const RasterSaveResult& result) {
            for (const std::wstring& note : result.notes) LogAdd(lmtMessage, note);
            for (const std::wstring& error : result.errors) LogAdd(lmtError, error);
            LogAdd(lmtMessage, wfmt(result.saved ? saved_text : failed_text,
                                    result.saved ? result.written : result.target));
        });
    // A save that is waiting has no final name yet, so only its hold handle goes out, through
    // held; written is filled only for a finished save.
    if (written && result.saved && !result.waiting) *written = result.written;
    if (held && result.waiting) *held = result.held;
    return result.saved;
}

void FillLayer(ILayer_INT32& layer, int32_t value) { layer.Transform(CFillTransformer(value)); }

// ---------------------------------------------------------------------------
// Random source

int32_t RandomInt(int32_t minimum, int32_t maximum) {
    // Both bounds are inclusive, and minimum equal to maximum always answers that value.
    if (minimum > maximum) throw std::invalid_argument("RandomInt: minimum > maximum");
    SharedGenerator& g = Generator();
    boost::random::uniform_int_distribution<int> distribution(minimum, maximum);
    return distribution(g.engine);
}

// After a reseed with the same value, the same sequence of RandomInt calls yields the same
// numbers.
void SeedRandomGenerator(uint32_t seed) {
    SharedGenerator& g = Generator();
    std::lock_guard<std::mutex> hold(g.lock);
    g.engine.seed(seed);
}

// ---------------------------------------------------------------------------
// Workers

CSampleWorker::CSampleWorker(const CStencil& stencil, const std::shared_ptr<IModel_CAT>& model)
    : m_Stencil(stencil), m_Scanner(model ? CreateScanner(model, MakeProgressReporter(true)) : nullptr) {}

// Reuses the window only when nothing else holds it (use_count of 1) and its store has the
// stencil's full height and width. A window still held by a scan or a caller is never refilled in
// place; a new one replaces it.
std::shared_ptr<ILayer_INT32> CSampleWorker::Cut(const std::shared_ptr<ILayer_INT32>& source, const std::wstring& name,
                                                 double& share) {
    // The window is refilled in full by ApplyStencil (every stored cell and
    // the census counts), so only its name needs setting.
    if (m_Window && m_Window.use_count() == 1 && m_Window->get_StoreRowCount() == m_Stencil.get_Height() &&
        m_Window->get_StoreColCount() == m_Stencil.get_Width()) {
        m_Window->get_LayerInfo().set_NameExternal(name);
        share = m_Window->ApplyStencil(*source, m_Stencil, true);
        return m_Window;
    }
    m_Window = CutWindow(source, m_Stencil, name, share);
    return m_Window;
}

// ---------------------------------------------------------------------------
// Analysis of one sample

int32_t AnalyseSampleInto(const SampleLevels& levels, int32_t run_number, const std::shared_ptr<IModel_CAT>& model,
                          const std::shared_ptr<ILayer_INT32>& layer_lnd, const std::shared_ptr<IScanner>& scanner,
                          std::shared_ptr<IResultsetSTD>& results) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    // Cleared first, so every early return leaves results empty.
    results.reset();
    std::shared_ptr<CLandscape> landscape = scanner->ScanLandscape(layer_lnd, nullptr);
    const std::wstring name = layer_lnd->get_LayerInfo().get_NameExternal();
    // A scan that gives no landscape answers vlmFailure before any result set is made.
    if (!landscape) return vlmFailure;
    std::shared_ptr<IResultsetSTD> set = CreateResultsetSTD(run_number, name);
    // The landscape is analysed at patch level, then at class and landscape level, before the
    // analyst writes the requested levels into the set.
    landscape->AnalysePatchLevel(layer_lnd);
    landscape->AnalyseClassAndLandscapeLevel(layer_lnd);
    {
        // The block ends the analyst's life before the set is handed back through results.
        std::shared_ptr<IVLM_Analyst> analyst = create_VLM_Analyst(name, layer_lnd, set, model, landscape);
        analyst->Run(levels.m_Patch, levels.m_Class, levels.m_Landscape);
    }
    results = std::move(set);
    return vlmSuccess;
}

// The single-threaded path: one window, analysed at the engine's levels, and appended to the
// engine only on success.
int32_t AnalyseSample(CEngine_SAMPLING& engine, const std::shared_ptr<ILayer_INT32>& layer_lnd,
                      const std::shared_ptr<IScanner>& scanner) {
    const SampleLevels levels{engine.IsPatchLevelRequired(), engine.IsClassLevelRequired(),
                              engine.IsLandscapeLevelRequired()};
    std::shared_ptr<IResultsetSTD> results;
    const int32_t status =
        AnalyseSampleInto(levels, engine.get_RunNumber(), engine.get_Model(), layer_lnd, scanner, results);
    if (status == vlmSuccess) engine.AppendResultSet(results);
    return status;
}

// ---------------------------------------------------------------------------
// Samples on all cores

CSampleRunner::CSampleRunner(CEngine_SAMPLING& engine, const CStencil& stencil, int32_t total, TextFn text)
    : m_Engine(engine),
      m_Stencil(stencil),
      m_Text(std::move(text)),
      m_Levels{engine.IsPatchLevelRequired(), engine.IsClassLevelRequired(), engine.IsLandscapeLevelRequired()},
      m_Progress(engine.GetProgressReporter()) {
    // A range of at least 1, so a run with no samples still gets a usable progress range.
    m_Progress->SetRange(0, total > 0 ? total : 1);
    m_Progress->SetPosition(0);
}

CSampleRunner::~CSampleRunner() = default;

// Pops a pooled worker under the lock; a new worker, with its own scanner built from the model, is
// made outside the lock so that other lanes are not held up.
std::unique_ptr<CSampleWorker> CSampleRunner::Acquire() {
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_Free.empty()) {
            std::unique_ptr<CSampleWorker> worker = std::move(m_Free.back());
            m_Free.pop_back();
            return worker;
        }
    }
    return std::make_unique<CSampleWorker>(m_Stencil, m_Engine.get_Model());
}

void CSampleRunner::Release(std::unique_ptr<CSampleWorker> worker) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Free.push_back(std::move(worker));
}

// The counter and the progress bar are updated under one lock, so the reported position never
// moves backwards between lanes.
void CSampleRunner::Advance() {
    std::lock_guard<std::mutex> hold(m_Lock);
    const int32_t n = ++m_Started;
    m_Progress->SetPosition(n);
    m_Progress->SetText1(m_Text(n));
}

// Analyses samples first to end - 1, cutting each window through cut. A null window marks the
// sample as rejected. Results and log lines are kept per sample and handed on in sample order,
// whatever order the lanes finish in.
void CSampleRunner::Run(size_t first, size_t end, const CutFn& cut) {
    if (end <= first) return;
    const size_t count = end - first;
    // What each sample gave: nothing yet, rejected, or the status of its analysis.
    constexpr int8_t kNotReached = 0, kRejected = 1, kAnalysed = 2;
    std::vector<int8_t> state(count, kNotReached);
    std::vector<std::shared_ptr<IResultsetSTD>> results(count);
    // Each sample's log lines are captured apart and replayed by collect, so the log reads in
    // sample order.
    std::vector<LogLines> lines(count);
    const int32_t run_number = m_Engine.get_RunNumber();
    const std::shared_ptr<IModel_CAT>& model = m_Engine.get_Model();

    // One block per worker, each taking the next sample not yet taken until
    // none is left: samples differ in cost, and a cancel request is seen at
    // the next sample of every worker. Never more workers than the limit.
    const size_t lanes = std::min<size_t>(
        {static_cast<size_t>(get_ThreadCount()), static_cast<size_t>(m_WorkerLimit), count});
    std::atomic<size_t> next{0};
    // The lane lent to the raster written beside, when the lanes fill the pool.
    CIdGridWrite* const beside =
        m_Beside && lanes > 1 && lanes == static_cast<size_t>(get_ThreadCount()) ? m_Beside : nullptr;
    std::atomic<bool> failed{false};
    auto body = [&](size_t lane, size_t) {
        if (beside && lane == lanes - 1)
            beside->WaitWhileWriting([&] { return !failed.load() && next.load() < count; });
        std::unique_ptr<CSampleWorker> worker = Acquire();
        // Runs on every exit from the lane: it returns the worker to the pool, and when a grid is
        // being written beside, it records a failure and wakes the waiting lane.
        struct Back {
            CSampleRunner& runner;
            std::unique_ptr<CSampleWorker>& worker;
            CIdGridWrite* beside;
            std::atomic<bool>& failed;
            const int exceptions = std::uncaught_exceptions();
            ~Back() {
                runner.Release(std::move(worker));
                // A lane leaves when no sample is left or on an error: either
                // way the lent lane need wait no longer.
                if (!beside) return;
                // More uncaught exceptions than at construction means the lane is unwinding from
                // an exception.
                if (std::uncaught_exceptions() > exceptions) failed = true;
                beside->Nudge();
            }
        } back{*this, worker, beside, failed};
        // fetch_add hands each index to exactly one lane; a lane leaves once the counter passes
        // count.
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            CLogCapture capture(lines[i]);
            std::shared_ptr<ILayer_INT32> window = cut(first + i, *worker);
            // A rejected sample neither advances the progress bar nor gets analysed.
            if (!window) {
                state[i] = kRejected;
                continue;
            }
            Advance();
            // A failed analysis still counts as analysed, with no result set.
            if (AnalyseSampleInto(m_Levels, run_number, model, window, worker->get_Scanner(), results[i]) !=
                vlmSuccess)
                results[i].reset();
            state[i] = kAnalysed;
            // With the scan's references gone the worker's window holds its
            // census alone, and the next cut refills both instead of copying
            // the landscape's census (and its lookup table) into fresh pages.
            window.reset();
            worker->get_Scanner()->ReleaseScan();
        }
    };
    // Whatever ends the loop, the samples done keep their lines and result sets, in sample order.
    auto collect = [&] {
        for (size_t i = 0; i < count; ++i) {
            LogAddLines(lines[i]);
            if (state[i] != kAnalysed) continue;
            ++m_Analysed;
            if (results[i]) {
                ++m_Valid;
                m_Engine.AppendResultSet(std::move(results[i]));
            }
        }
    };
    try {
        ParallelBlocks(lanes, 1, body);
    } catch (...) {
        // Results already finished are kept before the exception goes on.
        collect();
        throw;
    }
    collect();
}

// The radius in cells comes from the model's kernel settings at the layer's cell size; a rejected
// kernel is logged with the layer's name, control characters escaped.
std::shared_ptr<CStencil> CEngine_SAMPLING::MakeKernelStencil(const ILayer_INT32& layer, const StencilKernelIds& ids) {
    const CStencilTraits traits(m_Model, layer.get_CellSize(), ids);
    const int32_t radius = traits.get_RadiusCells();
    const std::wstring why = CStencil::CheckKernel(0, traits.m_KernelShape, radius, 1, L"sample window",
                                                   EscapeControls(layer.get_LayerInfo().get_NameExternal()));
    if (!why.empty()) {
        LogAdd(lmtError, why);
        return nullptr;
    }
    return std::make_shared<CStencil>(0, traits.m_KernelShape, radius, 1);
}

// Compares the layer's row and column extent with the window side: radius 5 gives a side of 11, so
// a landscape of 10 rows is refused with a logged error.
bool CEngine_SAMPLING::LandscapeHoldsWindow(const ILayer_INT32& layer, int32_t side, const wchar_t* what) {
    const int32_t rows = layer.get_RowEnd() - layer.get_RowBgn();
    const int32_t cols = layer.get_ColEnd() - layer.get_ColBgn();
    if (rows >= side && cols >= side) return true;
    LogAdd(lmtError, wfmt(L"The landscape (%d rows, %d columns) is smaller than one %s of %d by %d cells: nothing "
                          L"can be sampled: %s",
                          rows, cols, std::wstring(what), side, side,
                          EscapeControls(layer.get_LayerInfo().get_NameExternal())));
    return false;
}

std::shared_ptr<CStencil> CEngine_SAMPLING::RandomWindowStencil(const ILayer_INT32& layer,
                                                                const StencilKernelIds& kernel_ids) {
    std::shared_ptr<CStencil> stencil = MakeKernelStencil(layer, kernel_ids);
    // A square of side 2r + 1 must fit the landscape for any centre to exist.
    if (!stencil || !LandscapeHoldsWindow(layer, 2 * stencil->get_Size() + 1, L"sample window")) return nullptr;
    return stencil;
}

int32_t CEngine_SAMPLING::AnalyseRandomDataset(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                               const StencilKernelIds& kernel_ids, int32_t count_id, int32_t border_id,
                                               bool allow_overlap, const wchar_t* end_line) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    std::shared_ptr<CStencil> stencil = RandomWindowStencil(*layer_lnd, kernel_ids);
    if (!stencil) return vlmFailure;
    // Truncated and clamped to 0 ... INT32_MAX / 50 (42949672), so 50 times the count still fits
    // an int32 draw limit; a request of 1e12 draws at most 42949672 samples.
    const double requested = std::trunc(m_Model->get_Numeric(count_id));
    const int32_t count = requested > static_cast<double>(INT32_MAX / 50)
                              ? INT32_MAX / 50
                              : (requested < 0.0 ? 0 : static_cast<int32_t>(requested));
    const double border_percent = m_Model->get_Numeric(border_id);
    std::shared_ptr<CLayerPartitioner_RAND> partitioner =
        CreatePartitioner_RAND(layer_lnd, stencil, count, border_percent, allow_overlap);
    const int32_t total = partitioner->GetCount();
    std::shared_ptr<IProgressReporter> progress = m_Progress;
    // Called every 1024th draw: a cancel request ends the drawing with user_interruption.
    partitioner->set_BetweenDraws([progress] {
        if (progress->GetState() == psCancelRequested) throw user_interruption(std::wstring());
    });
    CSampleRunner runner(*this, *stencil, total,
                         [total](int32_t n) { return wfmt(L"Processing sample %d of %d(max).", n, total); });
    // Centres are drawn here, one after another from the shared generator, so
    // the samples are the same whatever the number of threads; their windows
    // are analysed in parallel, a batch at a time.
    constexpr size_t kBatch = 4096;
    // Cuts the already drawn sample at an index, on the calling lane's worker.
    const auto cut = [&partitioner](size_t index, CSampleWorker& worker) {
        return partitioner->CutSample(index, worker);
    };
    // Up to 4096 centres are drawn per batch, and each batch is then analysed before the next is
    // drawn. When the count is reached exactly at a batch's end, DrawNext fails at once next time,
    // leaving an empty last batch.
    for (bool more = true; more;) {
        const size_t first = partitioner->get_Samples().size();
        while (partitioner->get_Samples().size() < first + kBatch && (more = partitioner->DrawNext())) {
        }
        // The grid starts only once the drawing is over, because SampleRows copies the sample list
        // as it stands then; the samples of this last batch are the ones analysed beside it.
        if (!more) partitioner->BeginIdGrid(partitioner->get_Samples().size() - first);  // beside the last batch
        // Null when no grid thread runs, so no lane steps aside.
        runner.set_Beside(partitioner->get_IdGridWrite());
        runner.Run(first, partitioner->get_Samples().size(), cut);
    }
    LogAdd(lmtMessage, wfmt(end_line, runner.get_Analysed()));
    // A grid that was not saved is noted; the run itself goes on.
    if (!partitioner->EndIdGrid()) NoteRasterNotSaved();
    if (runner.get_Empty() > 0)
        LogAdd(lmtMessage, wfmt(L"%d samples contained no landscape, please review the file content and the border "
                                L"allowance.",
                                runner.get_Empty()));
    // A layer of which no window could be analysed gave no result: the run did not do what was asked.
    if (runner.get_Valid() == 0) {
        LogAdd(lmtError, wfmt(L"None of the sample windows drawn was analysed: no window within the border allowance "
                              L"of %g%% holds a landscape.",
                              border_percent));
        return vlmFailure;
    }
    return vlmSuccess;
}

// ---------------------------------------------------------------------------
// Uniform tiles

CLayerPartitioner_XUNI::CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t tile_side,
                                               double border_percent)
    : m_Layer(std::move(layer)), m_TileSide(tile_side), m_BorderPercent(border_percent) {
    // The layer and a tile side of at least one cell are required before any tiles are laid.
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (m_TileSide < 1) throw std::invalid_argument("tile side below one cell");
    m_Tiles = LayTiles(m_Layer->get_RowBgn(), m_Layer->get_RowEnd(), m_Layer->get_ColBgn(), m_Layer->get_ColEnd(),
                       m_TileSide);
    // A square stencil of the tile side with a one-cell border, copied by each worker.
    m_Stencil = std::make_shared<CStencil>(1, ksSquare, m_TileSide, 1);
}

// Lays only whole tiles, row by row, with ids from 1; rows and columns left over at the bottom and
// right are not covered. For example, 25 rows and 30 columns with side 10 give 2 by 3 tiles, ids 1
// to 6, tile 4 starting 10 rows down at the first column.
std::vector<TileRecord> CLayerPartitioner_XUNI::LayTiles(int32_t row_bgn, int32_t row_end, int32_t col_bgn,
                                                         int32_t col_end, int32_t side) {
    std::vector<TileRecord> tiles;
    if (side < 1) return tiles;
    const int32_t tile_rows = (row_end - row_bgn) / side;
    const int32_t tile_cols = (col_end - col_bgn) / side;
    if (tile_rows > 0 && tile_cols > 0) {
        tiles.reserve(static_cast<size_t>(tile_rows) * static_cast<size_t>(tile_cols));
        for (int32_t i = 0; i < tile_rows; ++i)
            for (int32_t j = 0; j < tile_cols; ++j)
                tiles.push_back({i * tile_cols + j + 1, row_bgn + i * side, col_bgn + j * side, side});
    }
    return tiles;
}

// Throws out_of_range for an index past the tiles. A window whose share fails the border test
// gives null.
std::shared_ptr<ILayer_INT32> CLayerPartitioner_XUNI::CutTile(size_t index, CSampleWorker& worker) const {
    const TileRecord& tile = m_Tiles.at(index);
    CStencil& stencil = worker.get_Stencil();
    // The origin lies one row and column before the tile's first cell, where the stencil's
    // one-cell border starts; the centre lies half the stencil further on.
    stencil.set_Origin(tile.m_Row - 1, tile.m_Col - 1);
    stencil.set_Centre(tile.m_Row - 1 + stencil.get_Height() / 2, tile.m_Col - 1 + stencil.get_Width() / 2);
    double share = 1.0;
    std::shared_ptr<ILayer_INT32> window = worker.Cut(m_Layer, wfmt(L"tile_%04d", tile.m_Id), share);
    if (!PassesShareTest(share, m_BorderPercent)) return nullptr;
    return window;
}

// Tiles are taken in order. A rejected tile gives a partition with no window and id -1, while null
// means no tile is left.
std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_XUNI::NextPartition() {
    ++m_CurrentIndex;
    if (m_CurrentIndex >= GetCount()) return nullptr;
    // The worker is made on first use without a model, so it has no scanner and only cuts.
    if (!m_Own) m_Own = std::make_unique<CSampleWorker>(*m_Stencil, nullptr);
    std::shared_ptr<ILayer_INT32> window = CutTile(static_cast<size_t>(m_CurrentIndex), *m_Own);
    if (!window) return std::make_shared<CLayerPartition_XUNI>(nullptr, -1);
    return std::make_shared<CLayerPartition_XUNI>(std::move(window),
                                                  m_Tiles[static_cast<size_t>(m_CurrentIndex)].m_Id);
}

namespace {

// Every stored cell -1 (the layer raw), then each sample's centre its number.
void PaintIdGrid(ILayer_INT32& grid, const std::vector<SamplePoint>& samples) {
    // Marks the grid raw, sets every stored cell, frame included, to -1, then writes each sample's
    // id at its centre; a later sample on the same centre overwrites an earlier one.
    grid.set_Raw(true);
    const size_t cells = static_cast<size_t>(grid.get_StoreRowCount()) * static_cast<size_t>(grid.get_StoreColCount());
    if (cells > 0) std::fill_n(grid.get_CellPtr(0, 0), cells, -1);
    for (const SamplePoint& s : samples) grid.set_Cell(s.m_Row, s.m_Col, s.m_Id);
}

constexpr const wchar_t* kTileGridSaved = L"Tile ID file saved as: %s";
constexpr const wchar_t* kTileGridFailed = L"Failed to save Tile ID file as: %s";

// Every stored cell -1, the cells of each tile its id.
void PaintTiles(ILayer_INT32& grid, const std::vector<TileRecord>& tiles) {
    // Clears the grid to -1 through PaintIdGrid, then fills each tile's square with its id.
    PaintIdGrid(grid, {});
    for (const TileRecord& tile : tiles)
        for (int32_t r = tile.m_Row; r < tile.m_Row + tile.m_Side; ++r)
            std::fill_n(grid.get_CellPtr(r, tile.m_Col), tile.m_Side, tile.m_Id);
}

constexpr CIdGridWrite::Texts kTileGridTexts = {kTileGridSaved, kTileGridFailed};
constexpr CIdGridWrite::Texts kSampleGridTexts = {L"Sample ID file saved as: %s",
                                                  L"Failed to save Sample ID file as: %s"};

// The rows of a tile grid, as PaintTiles leaves them: for each row of tiles
// (tiles that share their first row, in order), the spans its rows hold.
CIdGridWrite::RowFn TileRows(const std::vector<TileRecord>& tiles, int32_t col_bgn) {
    // Groups the tiles into bands by their first row; operator[] starts a band with row_end 0, and
    // row_end grows to the furthest row any of its tiles reaches.
    struct Band {
        int32_t row_end;
        std::vector<TileRecord> tiles;
    };
    auto bands = std::make_shared<std::map<int32_t, Band>>();  // by first row
    for (const TileRecord& tile : tiles) {
        Band& band = (*bands)[tile.m_Row];
        band.row_end = std::max(band.row_end, tile.m_Row + tile.m_Side);
        band.tiles.push_back(tile);
    }
    // values holds a row from col_bgn on. The ordered map lets the scan stop at the first band
    // starting below the row, and the shared pointer keeps the bands alive for as long as the row
    // function lives.
    return [bands, col_bgn](int32_t row, int32_t* values) {
        // Tiles never overlap, but painting every band that reaches the row keeps PaintTiles' order.
        for (auto it = bands->begin(); it != bands->end() && it->first <= row; ++it) {
            if (row >= it->second.row_end) continue;
            for (const TileRecord& tile : it->second.tiles)
                if (row < tile.m_Row + tile.m_Side)
                    std::fill_n(values + (tile.m_Col - col_bgn), tile.m_Side, tile.m_Id);
        }
    };
}

// The rows of a sample grid, as PaintIdGrid leaves them: a later sample on
// the same centre overwrites an earlier one.
CIdGridWrite::RowFn SampleRows(const std::vector<SamplePoint>& samples, int32_t col_bgn) {
    // Groups the samples by row in list order, so writing them in order lets the last sample on a
    // cell win, as PaintIdGrid does.
    auto by_row = std::make_shared<std::unordered_map<int32_t, std::vector<std::pair<int32_t, int32_t>>>>();
    for (const SamplePoint& s : samples) (*by_row)[s.m_Row].emplace_back(s.m_Col, s.m_Id);
    return [by_row, col_bgn](int32_t row, int32_t* values) {
        const auto it = by_row->find(row);
        if (it == by_row->end()) return;
        for (const auto& [col, id] : it->second) values[col - col_bgn] = id;
    };
}

// Removes whatever bears the stem of path (bare or with an extension) in its folder.
void RemoveIdGridFiles(const std::wstring& path) {
    // Each failed removal is ignored through the error code, and the next name is tried.
    const std::filesystem::path p = ToPath(path);
    const std::wstring stem = FromPath(p.filename());
    std::error_code ec;
    for (const std::wstring& name : FolderNames(p.parent_path()))
        if (NameTaken({name}, stem)) std::filesystem::remove(p.parent_path() / ToPath(name), ec);
}

}  // namespace

CIdGridWrite::CIdGridWrite(const ILayer_INT32& landscape, const wchar_t* pattern, const Texts& texts, RowFn row,
                           size_t samples_beside)
    : CIdGridWrite(landscape.get_LayerInfo(), landscape.get_FrameWidth(), pattern, texts, std::move(row),
                   samples_beside) {}

CIdGridWrite::CIdGridWrite(const ILayer_INFO<int32_t>& record, int32_t frame_width, const wchar_t* pattern,
                           const Texts& texts, RowFn row, size_t samples_beside)
    : m_Texts(texts) {
    // The grid's name is chosen at once from the landscape's name.
    m_Path = MakeIdGridPath(record.get_NameExternal(), pattern);
    // The landscape's grid and record; its cells are still being read by the samples.
    std::shared_ptr<ILayer_INFO<int32_t>> info(record.clone_INT32());
    const int32_t cols = record.get_ColCount();
    // Rows are made only when the save reads them: each starts at -1 and then gets the tile or
    // sample ids from row.
    auto grid = std::make_shared<CLayer_INT32ROWS>(
        info, frame_width, -1, [cols, row = std::move(row)](int32_t r, int32_t* values) {
            std::fill_n(values, cols, -1);
            row(r, values);
        });
    const size_t pool = static_cast<size_t>(get_ThreadCount());
    // The save gets the pool less the lanes still analysing, at least one thread: 8 threads and 3
    // samples beside give 5, while 10 samples beside give 1.
    const int32_t threads = samples_beside >= pool ? 1 : static_cast<int32_t>(pool - samples_beside);
    // The side thread captures its log lines for End to replay, and records any exception for End
    // to rethrow.
    m_Thread = CSideThread([this, grid, threads] {
        CLogCapture capture(m_Lines);
        struct Written {
            CIdGridWrite& write;
            // Sets m_Written and wakes the waiters on every exit from the thread, an exception
            // included, so a waiting lane is never left waiting.
            ~Written() {
                {
                    std::lock_guard<std::mutex> hold(write.m_StateLock);
                    write.m_Written = true;
                }
                write.m_StateChange.notify_all();
            }
        } written{*this};
        try {
            // The save runs with the thread count worked out above and gets the m_Abandon flag,
            // which the destructor sets.
            const vlm_io::CSaveOnThread save(threads, &m_Abandon);
            m_Saved = SaveIdGridLayer(grid, m_Path, m_Texts.saved, m_Texts.failed, &m_Published, &m_Held);
        } catch (...) {
            m_Error = std::current_exception();
        }
    });
}

// The destructor asks an unfinished save to stop and waits for it. When End was never called, it
// also drops the grid's held publication and removes the files the grid put out.
CIdGridWrite::~CIdGridWrite() {
    if (!m_Thread.joinable()) return;
    m_Abandon = true;
    m_Thread.join();
    // A grid waiting for its run's end is given up with the layer.
    if (!m_Ended && m_Held != kNotHeld)
        if (CPublishHold* hold = CPublishHold::Active()) hold->Drop(m_Held);
    // Only what this grid put out is removed: a name another run took
    // meanwhile sent the grid on to the next number, and the one first
    // meant is that run's.
    if (!m_Ended && !m_Published.empty()) {
        const std::filesystem::path published = ToPath(m_Published);
        const std::wstring leaf = FromPath(published.filename());
        // Every file bearing the published name's stem, up to its first dot, is removed.
        RemoveIdGridFiles(FromPath(published.parent_path() / ToPath(leaf.substr(0, leaf.find(L'.')))));
    }
}

// The predicate is checked under the lock, and Nudge or the thread's end makes the wait check it
// again.
void CIdGridWrite::WaitWhileWriting(const std::function<bool()>& wanted) {
    std::unique_lock<std::mutex> hold(m_StateLock);
    m_StateChange.wait(hold, [&] { return m_Written || !m_Thread.joinable() || !wanted(); });
}

void CIdGridWrite::Nudge() {
    { std::lock_guard<std::mutex> hold(m_StateLock); }
    m_StateChange.notify_all();
}

// Marks the grid ended, so the destructor leaves its files, then waits for the save, replays its
// log lines on the caller's thread and rethrows any error from the save.
bool CIdGridWrite::End() {
    m_Ended = true;
    m_Thread.join();
    LogAddLines(m_Lines);
    if (m_Error) std::rethrow_exception(m_Error);
    return m_Saved;
}

CLayerPartitioner_XUNI::~CLayerPartitioner_XUNI() = default;

// Paints the tile ids into the landscape layer itself and saves it, so its class values are gone
// afterwards: only valid after the last tile was cut.
bool CLayerPartitioner_XUNI::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"tiles%05d");
    PaintTiles(*m_Layer, m_Tiles);
    return SaveIdGridLayer(m_Layer, path, kTileGridSaved, kTileGridFailed);
}

// All tiles count as analysed beside the grid, so its save gets the threads the tile lanes leave
// free.
void CLayerPartitioner_XUNI::BeginIdGrid() {
    // One thread is one thread: the grid waits for the tiles.
    if (m_IdGrid || get_ThreadCount() < 2) return;
    m_IdGrid = std::make_unique<CIdGridWrite>(*m_Layer, L"tiles%05d", kTileGridTexts,
                                              TileRows(m_Tiles, m_Layer->get_ColBgn()), m_Tiles.size());
}

// The frame width serves as the first column of the rows; with fewer than two threads the caller
// gets null.
std::unique_ptr<CIdGridWrite> CLayerPartitioner_XUNI::BeginIdGridFor(const ILayer_INFO<int32_t>& record,
                                                                     int32_t frame,
                                                                     const std::vector<TileRecord>& tiles) {
    if (get_ThreadCount() < 2) return nullptr;
    return std::make_unique<CIdGridWrite>(record, frame, L"tiles%05d", kTileGridTexts, TileRows(tiles, frame),
                                          tiles.size());
}

// Without a side thread the grid is painted and saved now; otherwise End waits for the side
// thread, and the writer is destroyed after it.
bool CLayerPartitioner_XUNI::EndIdGrid() {
    if (!m_IdGrid) return SaveIdGrid();
    const std::unique_ptr<CIdGridWrite> write = std::move(m_IdGrid);
    return write->End();
}

std::shared_ptr<CLayerPartitioner_XUNI> CreatePartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer,
                                                               int32_t tile_side, double border_percent) {
    return std::make_shared<CLayerPartitioner_XUNI>(std::move(layer), tile_side, border_percent);
}

// ---------------------------------------------------------------------------
// User points

CLayerPartitioner_PUPP::CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                                               bool use_grid, const std::wstring& grid_info,
                                               const std::wstring& table_path, double border_percent,
                                               std::shared_ptr<IPointTable> table)
    : m_Layer(std::move(layer)),
      m_BorderPercent(border_percent),
      m_Stencil(std::move(stencil)),
      m_UseGrid(use_grid),
      m_GridInfo(grid_info),
      m_TablePath(table_path),
      m_Table(std::move(table)) {
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (!m_Stencil) throw std::invalid_argument("stencil");
    // Centres must keep one radius from every edge: with rows 0 ... 99 and radius 5, centres lie
    // in rows 5 ... 94.
    const int32_t r = StencilRadius(*m_Stencil);
    m_RowMin = m_Layer->get_RowBgn() + r;
    m_RowMax = m_Layer->get_RowEnd() - r - 1;
    m_ColMin = m_Layer->get_ColBgn() + r;
    m_ColMax = m_Layer->get_ColEnd() - r - 1;
    // A failed gathering empties the list, so no sample is analysed.
    m_GatherFailed = !(m_UseGrid ? BuildPointsFromGrid() : BuildPointsFromTable());
    if (m_GatherFailed) {
        // A partial list is no sample of what the user asked for.
        m_Samples.clear();
        return;
    }
    // An empty list is logged as an error, but the partitioner is still built, with no samples.
    if (m_Samples.empty())
        LogAdd(lmtError, L"The input data provided does not contain any valid points. Please review and try again: " +
                             (m_UseGrid ? m_GridInfo : m_TablePath));
}

bool CLayerPartitioner_PUPP::BuildPointsFromTable() {
    std::shared_ptr<IPointTable> table = m_Table ? m_Table : CreatePointTable();
    LogLines said;
    int32_t loaded = vlmFailure;
    {
        // The table's lines are captured so that, once replayed, they can be checked for the file
        // name before another error line is added.
        const CLogCapture capture(said);
        loaded = table->Load(m_TablePath);
    }
    LogAddLines(said);
    if (loaded != vlmSuccess) {
        // Said once: the table's own line names the file when it could not be opened.
        if (!LinesNameFile(said, m_TablePath))
            LogAdd(lmtError, wfmt(L"The point table cannot be read or holds no point: %s", m_TablePath));
        return false;
    }
    // Table coordinates are counted without the frame; with a frame of 1, table row 0 is layer row
    // 1.
    const int32_t f = m_Layer->get_FrameWidth();
    int32_t i = table->get_IdxBegin();
    // Points the window cannot be laid on are left out, and said: the user
    // counts on every point of the table.
    constexpr int32_t kListedPoints = 10;
    int32_t dropped = 0;
    std::wstring dropped_ids;
    try {
        for (; i < table->get_Count(); ++i) {
            const PointRecord p = table->get_Point(i);
            // Counted in 64 bits so that a table coordinate near the int32 limit plus the frame
            // cannot overflow before the range test.
            const int64_t row = static_cast<int64_t>(f) + p.m_Row;
            const int64_t col = static_cast<int64_t>(f) + p.m_Col;
            if (row < m_RowMin || row > m_RowMax || col < m_ColMin || col > m_ColMax) {
                if (++dropped <= kListedPoints) dropped_ids += (dropped > 1 ? L", " : L"") + wfmt(L"%d", p.m_ID);
                continue;
            }
            m_Samples.push_back({p.m_ID, static_cast<int32_t>(row), static_cast<int32_t>(col)});
        }
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, wfmt(L"Error while gathering sample point %d of the point table %s: out of memory.", i + 1,
                              m_TablePath));
        throw;  // halts the run as out of memory, not as a failed layer
    } catch (const std::exception& e) {
        LogAdd(lmtError, wfmt(L"Error while gathering sample point %d of the point table %s: %s", i + 1, m_TablePath,
                              FromUtf8(e.what())));
        return false;
    }
    // When every point is dropped, the constructor's no-valid-points error is logged instead of
    // this warning.
    if (dropped > 0 && !m_Samples.empty())
        LogAdd(lmtWarning, wfmt(L"%d points of the point table %s lie outside the map, or too near its edge for the "
                                L"window, and are not analysed: point ids %s%s.",
                                dropped, m_TablePath, dropped_ids, dropped > kListedPoints ? L", ..." : L""));
    return true;
}

bool CLayerPartitioner_PUPP::BuildPointsFromGrid() {
    std::shared_ptr<ILayer_INT32> grid =
        LoadGridFromLine(m_GridInfo, wfmt(L"Invalid point grid specification: %s", m_GridInfo),
                         wfmt(L"Cannot load the point grid: %s", m_GridInfo));
    if (!grid) return false;
    // A point cell marks the landscape cell of the same row and column, as a tile cell does.
    if (!GridLiesOnLandscape(*grid, *m_Layer, L"point grid", m_GridInfo)) return false;
    int32_t row = grid->get_RowBgn();
    int32_t col = grid->get_ColBgn();
    try {
        const std::shared_ptr<ICensus> census = grid->get_Census();
        for (row = grid->get_RowBgn(); row < grid->get_RowEnd(); ++row)
            for (col = grid->get_ColBgn(); col < grid->get_ColEnd(); ++col) {
                const int32_t v = grid->get_Cell(row, col);
                // Cells holding -2 and cells too near an edge for the window are skipped; the
                // sample id is the census class of the cell's value.
                if (v == -2 || !IsRowAdmissible(row) || !IsColAdmissible(col)) continue;
                m_Samples.push_back({census->get_ClassOf(v), row, col});
            }
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, wfmt(L"Error while gathering the sample point at row %d, column %d of the point grid %s: "
                              L"out of memory.",
                              row - grid->get_RowBgn(), col - grid->get_ColBgn(), m_GridInfo));
        throw;  // halts the run as out of memory, not as a failed layer
    } catch (const std::exception& e) {
        LogAdd(lmtError, wfmt(L"Error while gathering the sample point at row %d, column %d of the point grid %s: %s",
                              row - grid->get_RowBgn(), col - grid->get_ColBgn(), m_GridInfo, FromUtf8(e.what())));
        return false;
    }
    return true;
}

// The origin lies half the stencil before the centre, so the point is the middle cell; a share
// failing the border test gives null.
std::shared_ptr<ILayer_INT32> CLayerPartitioner_PUPP::CutPoint(size_t index, CSampleWorker& worker) const {
    const SamplePoint& point = m_Samples.at(index);
    CStencil& stencil = worker.get_Stencil();
    stencil.set_Centre(point.m_Row, point.m_Col);
    stencil.set_Origin(point.m_Row - stencil.get_Height() / 2, point.m_Col - stencil.get_Width() / 2);
    double share = 1.0;
    std::shared_ptr<ILayer_INT32> window = worker.Cut(m_Layer, wfmt(L"point_%04d", point.m_Id), share);
    if (!PassesShareTest(share, m_BorderPercent)) return nullptr;
    return window;
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_PUPP::NextPartition() {
    ++m_CurrentIndex;
    if (m_CurrentIndex >= GetCount()) return nullptr;
    if (!m_Own) m_Own = std::make_unique<CSampleWorker>(*m_Stencil, nullptr);
    std::shared_ptr<ILayer_INT32> window = CutPoint(static_cast<size_t>(m_CurrentIndex), *m_Own);
    if (!window) return nullptr;
    return std::make_shared<CLayerPartition>(std::move(window), m_Samples[static_cast<size_t>(m_CurrentIndex)].m_Id);
}

// Writes each point's place in the list (1, 2, ...) rather than its id, into the landscape layer
// itself, which loses its class values.
bool CLayerPartitioner_PUPP::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"points%05d");
    m_Layer->set_Raw(true);
    FillLayer(*m_Layer, -1);
    for (size_t i = 0; i < m_Samples.size(); ++i)
        m_Layer->set_Cell(m_Samples[i].m_Row, m_Samples[i].m_Col, static_cast<int32_t>(i + 1));
    return SaveIdGridLayer(m_Layer, path, L"Sample ID file saved as: %s", L"Failed to save Sample ID file as: %s");
}

std::shared_ptr<CLayerPartitioner_PUPP> CreatePartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, bool use_grid,
                                                               const std::wstring& grid_info,
                                                               const std::wstring& table_path, double border_percent) {
    return std::make_shared<CLayerPartitioner_PUPP>(std::move(layer), std::move(stencil), use_grid, grid_info,
                                                    table_path, border_percent);
}

// ---------------------------------------------------------------------------
// Random points

bool CCentreGrid::Overlap(int32_t shape, int32_t radius, int64_t row_a, int64_t col_a, int64_t row_b,
                          int64_t col_b) {
    // Square windows overlap when the centres are at most 2r apart on both axes, circles when the
    // squared distance is at most (2r)²: with r = 3, centres 6 rows apart overlap as squares,
    // while (6, 1) gives 37 > 36 and circles stay apart. Other shapes never overlap.
    const int64_t d = 2 * static_cast<int64_t>(radius);
    const int64_t dr = row_a - row_b;
    const int64_t dc = col_a - col_b;
    if (shape == ksSquare) return std::llabs(dr) <= d && std::llabs(dc) <= d;
    if (shape == ksCircle) return dr * dr + dc * dc <= d * d;
    return false;
}

CCentreGrid::CCentreGrid(int32_t radius, int32_t shape)
    : m_Radius(radius), m_Shape(shape), m_Side(2 * static_cast<int64_t>(radius > 0 ? radius : 0) + 1) {}

bool CCentreGrid::IsClear(int32_t row, int32_t col) const {
    // Other shapes never overlap, so every centre is clear and none is recorded.
    if (m_Shape != ksSquare && m_Shape != ksCircle) return true;
    // Centres that overlap lie at most 2r apart on each axis, so within one
    // bucket of side 2r + 1 of the candidate's.
    const int64_t br = row / m_Side;
    const int64_t bc = col / m_Side;
    for (int64_t i = br - 1; i <= br + 1; ++i)
        for (int64_t j = bc - 1; j <= bc + 1; ++j) {
            const auto it = m_Buckets.find(Key(i, j));
            if (it == m_Buckets.end()) continue;
            for (const auto& centre : it->second)
                if (Overlap(m_Shape, m_Radius, centre.first, centre.second, row, col)) return false;
        }
    return true;
}

void CCentreGrid::Add(int32_t row, int32_t col) {
    if (m_Shape != ksSquare && m_Shape != ksCircle) return;
    // Only accepted centres are recorded, in the bucket IsClear searches.
    m_Buckets[Key(row / m_Side, col / m_Side)].emplace_back(row, col);
}

CLayerPartitioner_RAND::CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                                               int32_t count, double border_percent, bool allow_overlap)
    : m_AllowOverlap(allow_overlap),
      m_Layer(std::move(layer)),
      m_Count(count),
      m_BorderPercent(border_percent),
      m_Stencil(std::move(stencil)),
      m_Centres(m_Stencil ? StencilRadius(*m_Stencil) : 0, m_Stencil ? m_Stencil->get_Shape() : ksSquare) {
    if (!m_Layer) throw std::invalid_argument("layer_lnd");
    if (!m_Stencil) throw std::invalid_argument("stencil");
    const int32_t r = StencilRadius(*m_Stencil);
    m_RowMin = m_Layer->get_RowBgn() + r;
    m_RowMax = m_Layer->get_RowEnd() - r - 1;
    m_ColMin = m_Layer->get_ColBgn() + r;
    m_ColMax = m_Layer->get_ColEnd() - r - 1;
    // 50 x count, held within int32 for any count.
    const int64_t limit = 50 * static_cast<int64_t>(m_Count > 0 ? m_Count : 0);
    m_DrawLimit = static_cast<int32_t>(limit > INT32_MAX - 1 ? INT32_MAX - 1 : limit);
    // Counts of a million or more are not reserved up front; the list grows as it goes.
    if (static_cast<int64_t>(m_Count) < 1000000) m_Samples.reserve(static_cast<size_t>(m_Count > 0 ? m_Count : 0));
}

// Draws centres until one is accepted. It stops with false once the count is reached, when no
// admissible centre exists or past the draw limit. Sample numbers run 1, 2, 3 ..., and the
// accepted window is kept for NextPartition.
bool CLayerPartitioner_RAND::DrawNext() {
    m_LastWindow.reset();
    if (static_cast<int64_t>(m_Samples.size()) >= m_Count) return false;
    if (!HasAdmissibleCentre()) return false;
    if (!m_Own) m_Own = std::make_unique<CSampleWorker>(*m_Stencil, nullptr);
    CStencil& stencil = m_Own->get_Stencil();
    for (;;) {
        // The stop comes one rejection past the limit, so the message shows the limit: a count of
        // 10 stops at 501 rejections and reports 500.
        if (m_Rejected > m_DrawLimit) {
            LogAdd(lmtMessage, wfmt(L"Maximum number of point generation attempts reached [%d];", m_Rejected - 1));
            return false;
        }
        if ((++m_Draws & 1023) == 0 && m_BetweenDraws) m_BetweenDraws();
        const int32_t row = RandomInt(m_RowMin, m_RowMax);
        const int32_t col = RandomInt(m_ColMin, m_ColMax);
        // Only a centre on a cell value above 0 is accepted.
        bool accepted = m_Layer->get_Cell(row, col) > 0;
        if (accepted && !m_AllowOverlap) accepted = AcceptsCentre(row, col);
        std::shared_ptr<ILayer_INT32> window;
        const int32_t number = static_cast<int32_t>(m_Samples.size()) + 1;
        if (accepted) {
            stencil.set_Centre(row, col);
            stencil.set_Origin(row - stencil.get_Height() / 2, col - stencil.get_Width() / 2);
            double share = 1.0;
            window = m_Own->Cut(m_Layer, wfmt(L"point_%04d", number), share);
            accepted = PassesShareTest(share, m_BorderPercent);
        }
        if (!accepted) {
            ++m_Rejected;
            continue;
        }
        m_Samples.push_back({number, row, col});
        // Only accepted centres are added to the overlap grid, and only when overlap is not
        // allowed.
        if (!m_AllowOverlap) m_Centres.Add(row, col);
        m_LastWindow = std::move(window);
        return true;
    }
}

// The centre and border share were checked when the sample was drawn, so the window is only cut
// again here, at the worker's stencil.
std::shared_ptr<ILayer_INT32> CLayerPartitioner_RAND::CutSample(size_t index, CSampleWorker& worker) const {
    const SamplePoint& sample = m_Samples.at(index);
    CStencil& stencil = worker.get_Stencil();
    stencil.set_Centre(sample.m_Row, sample.m_Col);
    stencil.set_Origin(sample.m_Row - stencil.get_Height() / 2, sample.m_Col - stencil.get_Width() / 2);
    double share = 1.0;
    return worker.Cut(m_Layer, wfmt(L"point_%04d", sample.m_Id), share);
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_RAND::NextPartition() {
    if (!DrawNext()) return nullptr;
    std::shared_ptr<ILayer_INT32> window = std::move(m_LastWindow);
    // The window cut while drawing is handed over with the newest sample's id.
    return std::make_shared<CLayerPartition>(std::move(window), m_Samples.back().m_Id);
}

bool CLayerPartitioner_RAND::AcceptsCentre(int32_t row, int32_t col) { return IsClearOfOthers(row, col); }

bool CLayerPartitioner_RAND::IsClearOfOthers(int32_t row, int32_t col) { return m_Centres.IsClear(row, col); }

CLayerPartitioner_RAND::~CLayerPartitioner_RAND() = default;

// Paints the sample ids into the landscape layer itself, overwriting its class values, and saves
// it under the next free "points" name.
bool CLayerPartitioner_RAND::SaveIdGrid() {
    const std::wstring path = MakeIdGridPath(m_Layer->get_LayerInfo().get_NameExternal(), L"points%05d");
    PaintIdGrid(*m_Layer, m_Samples);
    return SaveIdGridLayer(m_Layer, path, kSampleGridTexts.saved, kSampleGridTexts.failed);
}

void CLayerPartitioner_RAND::BeginIdGrid(size_t samples_beside) {
    // An existing side thread is kept, and a second call starts no other.
    if (m_IdGrid || get_ThreadCount() < 2) return;  // one thread: the grid waits for the samples
    m_IdGrid = std::make_unique<CIdGridWrite>(*m_Layer, L"points%05d", kSampleGridTexts,
                                              SampleRows(m_Samples, m_Layer->get_ColBgn()), samples_beside);
}

bool CLayerPartitioner_RAND::EndIdGrid() {
    if (!m_IdGrid) return SaveIdGrid();
    const std::unique_ptr<CIdGridWrite> write = std::move(m_IdGrid);
    return write->End();
}

std::shared_ptr<CLayerPartitioner_RAND> CreatePartitioner_RAND(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, int32_t count,
                                                               double border_percent, bool allow_overlap) {
    return std::make_shared<CLayerPartitioner_RAND>(std::move(layer), std::move(stencil), count, border_percent,
                                                    allow_overlap);
}

}  // namespace vlm
