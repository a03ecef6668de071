// The sampling frame of the tile and point analyses: samples cut from a
// landscape layer through a stencil, the partitioners that hand them out one
// by one, and the analysis of one sample as a landscape of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checkmap.h"
#include "engine_base.h"
#include "layer_info.h"
#include "parallel.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "vlm_services.h"

namespace vlm {

class CCheckMap;
class CStencil;
class ILayer_INT32;
class IModel_CAT;
class IScanner;
class IProgressReporter;
class IResultsetSTD;

// ---------------------------------------------------------------------------
// Samples

class ILayerPartition_INT32 {
public:
    // A further reference to the sample layer; empty when the sample has none.
    virtual std::shared_ptr<ILayer_INT32> GetLayer() = 0;
    virtual bool HasLayer() = 0;
    virtual int32_t GetId() = 0;
    virtual ~ILayerPartition_INT32() = default;
};

// A point or random-window sample.
class CLayerPartition : public ILayerPartition_INT32 {
public:
    CLayerPartition(std::shared_ptr<ILayer_INT32> layer, int32_t id) : m_Id(id), m_Layer(std::move(layer)) {}
    std::shared_ptr<ILayer_INT32> GetLayer() override { return m_Layer; }
    bool HasLayer() override { return m_Layer != nullptr; }
    int32_t GetId() override { return m_Id; }

private:
    int32_t m_Id;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

// A uniform tile sample.
class CLayerPartition_XUNI : public ILayerPartition_INT32 {
public:
    CLayerPartition_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t id) : m_Id(id), m_Layer(std::move(layer)) {}
    std::shared_ptr<ILayer_INT32> GetLayer() override { return m_Layer; }
    bool HasLayer() override { return m_Layer != nullptr; }
    int32_t GetId() override { return m_Id; }

private:
    int32_t m_Id;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

// ---------------------------------------------------------------------------
// Workers

// One worker's reusable state: a stencil of its own to place, the window layer
// it cuts samples into (kept from sample to sample, so a window costs no
// allocation once the first is made) and the scanner of its samples. Several
// workers cut from the same landscape layer at once; each touches only its own
// state and reads the landscape.
class CSampleWorker {
public:
    // Without a model the worker only cuts (no scanner).
    CSampleWorker(const CStencil& stencil, const std::shared_ptr<IModel_CAT>& model);

    CStencil& get_Stencil() { return m_Stencil; }
    const std::shared_ptr<IScanner>& get_Scanner() const { return m_Scanner; }
    // The user tiles' state: the worker's own copy of the whole landscape,
    // masked to one tile at a time, and the mask (both made on first use).
    std::shared_ptr<ILayer_INT32>& get_Landscape() { return m_Landscape; }
    std::unique_ptr<CCheckMap>& get_Mask() { return m_Mask; }
    // The window of the source under the placed stencil, named name, in the
    // worker's window layer (a new one while somebody else still holds the
    // last); share as in CutWindow.
    std::shared_ptr<ILayer_INT32> Cut(const std::shared_ptr<ILayer_INT32>& source, const std::wstring& name,
                                      double& share);

private:
    CStencil m_Stencil;
    std::shared_ptr<ILayer_INT32> m_Window;
    std::shared_ptr<IScanner> m_Scanner;
    std::shared_ptr<ILayer_INT32> m_Landscape;
    std::unique_ptr<CCheckMap> m_Mask;
};

// ---------------------------------------------------------------------------
// Partitioners

class ILayerPartitioner_INT32 {
public:
    // The next sample, a sample without layer (a rejected tile) or an empty
    // pointer (a rejected point, or the end).
    virtual std::shared_ptr<ILayerPartition_INT32> NextPartition() = 0;
    // Writes the raster of sample ids beside the input file.
    // True when the id raster was saved.
    virtual bool SaveIdGrid() = 0;
    virtual int32_t GetCount() = 0;
    virtual int32_t GetCurrentIndex() = 0;
    virtual ~ILayerPartitioner_INT32() = default;
};

// An id raster written on a thread of its own while the samples are
// analysed: the landscape's grid, every cell -1 but those `row` sets (it
// writes the C values of a data row, -1 already in place), saved beside the
// input file under the first free name of `pattern`. The rows are worked out
// as the driver reads them, never stored. Its log lines wait for End, so
// the log reads as when the raster is written after the samples. One never
// ended (a cancel, an error) is given up and leaves no file behind. Its
// compression takes the cores that `samples_beside` samples, analysed
// meanwhile on the pool, leave idle (one at least): spread over more, while
// every core analyses samples, the raster's many small blocks cost more in
// handing them out than the compression they share.
class CIdGridWrite {
public:
    struct Texts {
        const wchar_t* saved;   // %s: the file written
        const wchar_t* failed;  // %s: the name tried
    };
    using RowFn = std::function<void(int32_t store_row, int32_t* values)>;
    CIdGridWrite(const ILayer_INT32& landscape, const wchar_t* pattern, const Texts& texts, RowFn row,
                 size_t samples_beside);
    // The same from the landscape's record and the frame of its layer, which
    // need not be loaded yet.
    CIdGridWrite(const ILayer_INFO<int32_t>& record, int32_t frame_width, const wchar_t* pattern, const Texts& texts,
                 RowFn row, size_t samples_beside);
    ~CIdGridWrite();
    CIdGridWrite(const CIdGridWrite&) = delete;
    CIdGridWrite& operator=(const CIdGridWrite&) = delete;
    // Waits for the raster, adds its log lines and rethrows what its thread
    // threw. True when the raster was saved.
    bool End();
    // Blocks while the raster is being written and `wanted` holds; `wanted`
    // is asked again at each Nudge. Lets a sample lane keep its core free
    // for the compression instead of sharing one with it.
    void WaitWhileWriting(const std::function<bool()>& wanted);
    // Wakes WaitWhileWriting to ask `wanted` again.
    void Nudge();

private:
    std::wstring m_Path;
    Texts m_Texts;
    std::wstring m_Published;  // the raster as put out, once saved
    static constexpr size_t kNotHeld = static_cast<size_t>(-1);
    size_t m_Held = kNotHeld;  // its number in the run's hold while it waits for the run's end
    bool m_Ended = false;
    bool m_Saved = false;
    CSideThread m_Thread;
    LogLines m_Lines;
    std::exception_ptr m_Error;
    std::atomic<bool> m_Abandon{false};
    std::mutex m_StateLock;  // m_Written and the waits on it
    std::condition_variable m_StateChange;
    bool m_Written = false;
};

// Tile record of the uniform tiles (store coordinates of the top left cell).
struct TileRecord {
    int32_t m_Id = 0;
    int32_t m_Row = 0;
    int32_t m_Col = 0;
    int32_t m_Side = 0;
};

// The uniform tiles of a landscape, row by row from its first data cell.
class CLayerPartitioner_XUNI : public ILayerPartitioner_INT32 {
public:
    CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int32_t tile_side, double border_percent);
    // A grid begun and never ended is given up and removed: a layer that
    // ends without EndIdGrid (a cancel, an error) leaves no grid behind.
    ~CLayerPartitioner_XUNI() override;
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    bool SaveIdGrid() override;
    // The id grid depends on the tiling alone, so it is built here and written
    // on a thread of its own while the tiles are analysed. Its log lines are
    // held back until EndIdGrid, so the log reads as when SaveIdGrid runs
    // after the tiles. A run on one thread (get_ThreadCount() 1) begins
    // nothing: EndIdGrid writes the grid on that thread.
    void BeginIdGrid();
    // Waits for the grid begun by BeginIdGrid and adds its log lines (writes
    // the grid now, as SaveIdGrid, when none was begun).
    bool EndIdGrid();
    // The tiles of the given side over store rows [row_bgn, row_end) and
    // columns [col_bgn, col_end), as the constructor lays them.
    static std::vector<TileRecord> LayTiles(int32_t row_bgn, int32_t row_end, int32_t col_bgn, int32_t col_end,
                                            int32_t side);
    // The grid of these tiles begun as BeginIdGrid begins it, from the record
    // of a landscape not loaded yet (frame: its layer's frame width), so that
    // its compression runs beside the load as well; none on one thread.
    static std::unique_ptr<CIdGridWrite> BeginIdGridFor(const ILayer_INFO<int32_t>& record, int32_t frame,
                                                        const std::vector<TileRecord>& tiles);
    // Takes a grid BeginIdGridFor began for this very tiling, in place of
    // the one BeginIdGrid would begin.
    void AdoptIdGrid(std::unique_ptr<CIdGridWrite> write) { m_IdGrid = std::move(write); }
    // The grid being written since BeginIdGrid; none before or on one thread.
    CIdGridWrite* get_IdGridWrite() const { return m_IdGrid.get(); }
    int32_t GetCount() override { return static_cast<int32_t>(m_Tiles.size()); }
    int32_t GetCurrentIndex() override { return m_CurrentIndex; }
    const std::vector<TileRecord>& get_Tiles() const { return m_Tiles; }
    const CStencil& get_Stencil() const { return *m_Stencil; }

    // The window of tile `index` cut by the worker, or an empty pointer when
    // the tile fails the share test. Safe on several workers at once.
    std::shared_ptr<ILayer_INT32> CutTile(size_t index, CSampleWorker& worker) const;

private:
    std::shared_ptr<ILayer_INT32> m_Layer;
    int32_t m_TileSide;
    int32_t m_CurrentIndex = -1;
    std::shared_ptr<CStencil> m_Stencil;
    double m_BorderPercent;
    std::vector<TileRecord> m_Tiles;
    std::unique_ptr<CSampleWorker> m_Own;  // NextPartition's worker
    std::unique_ptr<CIdGridWrite> m_IdGrid;  // the grid begun by BeginIdGrid
};

// Point record: id and store row and column of the landscape.
struct SamplePoint {
    int32_t m_Id = 0;
    int32_t m_Row = 0;
    int32_t m_Col = 0;
};

class IPointTable;

// The user's points (point table or point raster) whose windows fit the landscape.
class CLayerPartitioner_PUPP : public ILayerPartitioner_INT32 {
public:
    // table: the table to load the points into; a new point table when empty.
    CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil, bool use_grid,
                           const std::wstring& grid_info, const std::wstring& table_path, double border_percent,
                           std::shared_ptr<IPointTable> table = nullptr);
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    bool SaveIdGrid() override;
    int32_t GetCount() override { return static_cast<int32_t>(m_Samples.size()); }
    int32_t GetCurrentIndex() override { return m_CurrentIndex; }
    const std::vector<SamplePoint>& get_Samples() const { return m_Samples; }
    const CStencil& get_Stencil() const { return *m_Stencil; }
    // True when the points could not be gathered (unreadable table or point
    // raster, an error on a point): the reason is logged and the layer fails.
    bool get_GatherFailed() const { return m_GatherFailed; }

    bool IsRowAdmissible(int32_t row) const { return row >= m_RowMin && row <= m_RowMax; }
    bool IsColAdmissible(int32_t col) const { return col >= m_ColMin && col <= m_ColMax; }

    // The window of point `index` cut by the worker, or an empty pointer when
    // it fails the share test. Safe on several workers at once.
    std::shared_ptr<ILayer_INT32> CutPoint(size_t index, CSampleWorker& worker) const;

private:
    bool BuildPointsFromTable();
    bool BuildPointsFromGrid();

    std::shared_ptr<ILayer_INT32> m_Layer;
    double m_BorderPercent;
    std::vector<SamplePoint> m_Samples;
    std::shared_ptr<CStencil> m_Stencil;
    bool m_UseGrid;
    std::wstring m_GridInfo;
    std::wstring m_TablePath;
    std::shared_ptr<IPointTable> m_Table;
    int32_t m_CurrentIndex = -1;
    int32_t m_RowMin = 0;
    int32_t m_RowMax = -1;
    int32_t m_ColMin = 0;
    int32_t m_ColMax = -1;
    bool m_GatherFailed = false;
    std::unique_ptr<CSampleWorker> m_Own;  // NextPartition's worker
};

// The accepted centres of the random windows without overlap, filed in square
// buckets of the window's side: a candidate is compared with the centres of
// the 3 x 3 buckets around it only, so the clearance test costs the same at
// the first sample and at the millionth. Decides exactly as comparing with
// every accepted centre.
class CCentreGrid {
public:
    // radius: the kernel radius r in cells; shape: the kernel shape.
    CCentreGrid(int32_t radius, int32_t shape);
    // True when a window at (row, col) shares no cell with a window of a filed centre.
    bool IsClear(int32_t row, int32_t col) const;
    void Add(int32_t row, int32_t col);

    // Whether windows of the kernel centred at these two cells share a cell:
    // square windows (side 2r + 1) unless the centres lie 2r + 1 or more apart
    // on one axis, round ones unless they lie more than 2r apart. Kernels
    // other than square and round are not compared.
    static bool Overlap(int32_t shape, int32_t radius, int64_t row_a, int64_t col_a, int64_t row_b, int64_t col_b);

private:
    int64_t Key(int64_t bucket_row, int64_t bucket_col) const { return bucket_row * 4294967296LL + bucket_col; }
    int32_t m_Radius;
    int32_t m_Shape;
    int64_t m_Side;
    std::unordered_map<int64_t, std::vector<std::pair<int32_t, int32_t>>> m_Buckets;
};

// Random windows, with or without overlap, drawn until the requested count
// is reached or the draw limit (50 x count rejected draws) is exceeded.
class CLayerPartitioner_RAND : public ILayerPartitioner_INT32 {
public:
    CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil, int32_t count,
                           double border_percent, bool allow_overlap);
    ~CLayerPartitioner_RAND() override;
    std::shared_ptr<ILayerPartition_INT32> NextPartition() override;
    bool SaveIdGrid() override;
    // Once every centre is drawn the id grid is known: it is written on a
    // thread of its own while the last `samples_beside` samples are
    // analysed, and EndIdGrid waits for it (writes it now, as SaveIdGrid,
    // when none was begun: on a run on one thread, where nothing is begun).
    void BeginIdGrid(size_t samples_beside);
    bool EndIdGrid();
    // The grid being written since BeginIdGrid; none before or on one thread.
    CIdGridWrite* get_IdGridWrite() const { return m_IdGrid.get(); }
    int32_t GetCount() override { return m_Count; }
    int32_t GetCurrentIndex() override { return static_cast<int32_t>(m_Samples.size()); }
    virtual bool AcceptsCentre(int32_t row, int32_t col);
    virtual bool IsClearOfOthers(int32_t row, int32_t col);

    // Draws until one more sample is accepted: true then, false when the
    // requested count is reached or the draw limit exceeded (logged).
    // between_draws, when set, is called every 1024 draws (a cancel check).
    bool DrawNext();
    void set_BetweenDraws(std::function<void()> between_draws) { m_BetweenDraws = std::move(between_draws); }
    // The window of accepted sample `index` cut by the worker. Safe on
    // several workers at once.
    std::shared_ptr<ILayer_INT32> CutSample(size_t index, CSampleWorker& worker) const;

    // False when the landscape is too small for a single window.
    bool HasAdmissibleCentre() const { return m_RowMin <= m_RowMax && m_ColMin <= m_ColMax; }
    const std::vector<SamplePoint>& get_Samples() const { return m_Samples; }
    const CStencil& get_Stencil() const { return *m_Stencil; }
    int32_t get_RejectedDraws() const { return m_Rejected; }

private:
    bool m_AllowOverlap;
    std::shared_ptr<ILayer_INT32> m_Layer;
    int32_t m_Count;
    double m_BorderPercent;
    std::vector<SamplePoint> m_Samples;  // (sample number, centre row, centre column)
    std::shared_ptr<CStencil> m_Stencil;
    int32_t m_RowMin = 0;
    int32_t m_RowMax = -1;
    int32_t m_ColMin = 0;
    int32_t m_ColMax = -1;
    int32_t m_Rejected = 0;
    int32_t m_DrawLimit = 0;
    CCentreGrid m_Centres;
    std::unique_ptr<CSampleWorker> m_Own;  // the draws' worker
    std::shared_ptr<ILayer_INT32> m_LastWindow;  // window of the last accepted draw
    std::function<void()> m_BetweenDraws;
    int64_t m_Draws = 0;
    std::unique_ptr<CIdGridWrite> m_IdGrid;  // the grid begun by BeginIdGrid
};

std::shared_ptr<CLayerPartitioner_XUNI> CreatePartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer,
                                                               int32_t tile_side, double border_percent);
std::shared_ptr<CLayerPartitioner_PUPP> CreatePartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, bool use_grid,
                                                               const std::wstring& grid_info,
                                                               const std::wstring& table_path, double border_percent);
std::shared_ptr<CLayerPartitioner_RAND> CreatePartitioner_RAND(std::shared_ptr<ILayer_INT32> layer,
                                                               std::shared_ptr<CStencil> stencil, int32_t count,
                                                               double border_percent, bool allow_overlap);

// ---------------------------------------------------------------------------
// Random source of the random windows: one Mersenne twister per process,
// seeded on first use from the clock (seconds since 1970, low 32 bits).

// A value drawn uniformly from minimum to maximum, both included.
int32_t RandomInt(int32_t minimum, int32_t maximum);
// Seeds the shared generator anew (repeatable runs, tests).
void SeedRandomGenerator(uint32_t seed);

// ---------------------------------------------------------------------------
// The sampling engines and the analysis of one sample

// Base of the engines that analyse their layers sample by sample.
class CEngine_SAMPLING : public CEngine_BASE {
public:
    using CEngine_BASE::CEngine_BASE;

    int32_t get_RunNumber() const { return GetRunNumber(); }
    const std::shared_ptr<IModel_CAT>& get_Model() const { return m_Model; }
    void AppendResultSet(std::shared_ptr<IResultsetSTD> results) { m_ResultSets.push_back(std::move(results)); }

protected:
    // Builds the kernel stencil (side flag off, border 1) from the kernel
    // numerics of the engine's type and the layer's cell size. A kernel that
    // has no stencil (a shape other than square and circle, a radius below
    // one cell) is logged as an error and answered as an empty pointer.
    std::shared_ptr<CStencil> MakeKernelStencil(const ILayer_INT32& layer, const StencilKernelIds& ids);

    // False, with one error line, when the landscape has fewer rows or
    // columns than the window of what (its side in cells) needs.
    static bool LandscapeHoldsWindow(const ILayer_INT32& layer, int32_t side, const wchar_t* what);

    // The window of the random-points engines from the four kernel ids, or
    // empty after the line saying why (no kernel, a window larger than the map).
    std::shared_ptr<CStencil> RandomWindowStencil(const ILayer_INT32& layer, const StencilKernelIds& kernel_ids);

    // The layer analysis of the random-points engines: kernel from the four
    // kernel ids, requested count and border percent from their numerics,
    // windows drawn with or without overlap, end line (one %d), id grid.
    int32_t AnalyseRandomDataset(const std::shared_ptr<ILayer_INT32>& layer_lnd, const StencilKernelIds& kernel_ids,
                                 int32_t count_id, int32_t border_id, bool allow_overlap, const wchar_t* end_line);
};

// The levels an engine computes for its samples, asked once per layer.
struct SampleLevels {
    bool m_Patch = false;
    bool m_Class = false;
    bool m_Landscape = false;
};

// Scans the sample layer, computes it and has the analyst write the selected
// metrics of the levels into a new result set named after the sample: 1 with
// the set in `results`; 10 (and no set) when the sample holds no landscape.
// Touches nothing shared but the model, which it only reads.
int32_t AnalyseSampleInto(const SampleLevels& levels, int32_t run_number, const std::shared_ptr<IModel_CAT>& model,
                          const std::shared_ptr<ILayer_INT32>& layer_lnd, const std::shared_ptr<IScanner>& scanner,
                          std::shared_ptr<IResultsetSTD>& results);

// AnalyseSampleInto with the engine's levels, run number and model; the
// result set is appended to the engine's result sets.
int32_t AnalyseSample(CEngine_SAMPLING& engine, const std::shared_ptr<ILayer_INT32>& layer_lnd,
                      const std::shared_ptr<IScanner>& scanner);

// Analyses the samples of one layer on all cores (get_ThreadCount). Each
// worker cuts a sample into a window of its own and analyses it; the result
// sets are appended to the engine's, and the log lines of the samples added
// to the log, in sample order, whatever the number of threads. Before each
// sample it analyses, a worker moves the engine's progress on by one under a
// lock (text and position keep rising), which is also where a cancel request
// stops the run: no further sample starts, the samples done so far keep their
// result sets, and the cancel passes on to the engine's guard.
class CSampleRunner {
public:
    // The sample layer of sample `index` cut by the worker, or an empty
    // pointer for a rejected sample.
    using CutFn = std::function<std::shared_ptr<ILayer_INT32>(size_t index, CSampleWorker& worker)>;
    // The progress text shown when the n-th sample (from 1) starts.
    using TextFn = std::function<std::wstring(int32_t n)>;

    CSampleRunner(CEngine_SAMPLING& engine, const CStencil& stencil, int32_t total, TextFn text);
    ~CSampleRunner();

    // Cuts and analyses samples [first, end).
    void Run(size_t first, size_t end, const CutFn& cut);
    // At most this many workers at once (workers whose state is large); by
    // default one per thread.
    void set_WorkerLimit(int32_t limit) { m_WorkerLimit = limit > 0 ? limit : 1; }
    // An id raster written meanwhile on a thread of its own (may be null).
    // Where the samples would take every thread of the pool, the last lane
    // waits until the raster is written (or no sample is left), so that the
    // compression, which the run ends by waiting for, has a core of its own
    // instead of a share of one.
    void set_Beside(CIdGridWrite* beside) { m_Beside = beside; }

    int32_t get_Analysed() const { return m_Analysed; }  // samples with a window
    int32_t get_Valid() const { return m_Valid; }        // with a landscape
    int32_t get_Empty() const { return m_Analysed - m_Valid; }

private:
    std::unique_ptr<CSampleWorker> Acquire();
    void Release(std::unique_ptr<CSampleWorker> worker);
    void Advance();

    CEngine_SAMPLING& m_Engine;
    CStencil m_Stencil;  // each worker places a copy of its own
    TextFn m_Text;
    SampleLevels m_Levels;
    std::shared_ptr<IProgressReporter> m_Progress;
    std::mutex m_Lock;  // the free workers and the progress count
    std::vector<std::unique_ptr<CSampleWorker>> m_Free;
    int32_t m_WorkerLimit = INT32_MAX;
    CIdGridWrite* m_Beside = nullptr;
    int32_t m_Started = 0;
    int32_t m_Analysed = 0;
    int32_t m_Valid = 0;
};

// ---------------------------------------------------------------------------
// Helpers shared by the partitioners

// The stencil of the given kernel; an empty pointer when the kernel has no
// stencil (CStencil::CheckKernel).
std::shared_ptr<CStencil> MakeSamplingStencil(int32_t side_flag, int32_t shape, int32_t size, int32_t border);

// The window of the source under the placed stencil as a new layer named
// name (frame 1, store of the stencil's size); share receives the part of the
// window's inside cells that lie outside the landscape.
std::shared_ptr<ILayer_INT32> CutWindow(const std::shared_ptr<ILayer_INT32>& source, const CStencil& stencil,
                                        const std::wstring& name, double& share);

// share x 100 <= border percent (equality within rounding accepts).
inline bool PassesShareTest(double share, double border_percent) {
    return IsShareWithinAllowance(share, border_percent);
}

// The first "<folder of source_name>/<pattern % n>" (n = 1, 2, ...) such that
// nothing in the folder bears that name, bare or followed by an extension: the
// name a driver writes (its own extension added, side files beside it) is free
// as well. pattern holds one %05d.
std::wstring MakeIdGridPath(const std::wstring& source_name, const wchar_t* pattern);

// Writes the id grid layer (raw, -1 where no sample is) under path, or under
// path and the driver's extension, whichever the driver writes, through a
// hidden name renamed when whole; the log line names the file as written. -1
// is declared the band's no-data value where the format has one. True when
// saved, with the file as put out in |written| when given (a name taken
// meanwhile sends it on to the next free number). Inside a run the grid
// waits for the run's end (CPublishHold), its number there in |held|.
bool SaveIdGridLayer(const std::shared_ptr<ILayer_INT32>& layer, const std::wstring& path, const wchar_t* saved,
                     const wchar_t* failed, std::wstring* written = nullptr, size_t* held = nullptr);

// Every stored cell of the layer, frame included, set to value.
void FillLayer(ILayer_INT32& layer, int32_t value);

}  // namespace vlm
