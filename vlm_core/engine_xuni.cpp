/*
 * Analyses a layer as square tiles. The side of a tile in cells comes from the model's tile size
 * divided by the cell size, and each tile is cut and analysed as one sample by the sampling
 * engine's runner, while a grid of tile ids is written beside the results. AnalyseFile, given the
 * raster's record, lays the tiles and starts that id grid before handing the record to the
 * sampling engine. AnalyseDataset adopts the early grid only when the layer's frame, its tiling
 * and its record match; otherwise the early grid is dropped. A run fails when no valid tile side
 * exists, when the layer cannot hold a tile, or when no tile is analysed.
 */
#include "engine_xuni.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "inputfile.h"
#include "layer.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

CEngine_XUNI::CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_SAMPLING(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

// Tie the four analysis levels to the tile engine's own option ids.
int32_t CEngine_XUNI::GetCellSwitchId() { return DO_XUNI_CELL_LEVEL_STATS; }
int32_t CEngine_XUNI::GetPatchSwitchId() { return DO_XUNI_PATCH_LEVEL_STATS; }
int32_t CEngine_XUNI::GetClassSwitchId() { return DO_XUNI_CLASS_LEVEL_STATS; }
int32_t CEngine_XUNI::GetLandscapeSwitchId() { return DO_XUNI_LANDS_LEVEL_STATS; }

// A cell size of zero or less gives no side. A side below one cell, or NaN, gives 0, which callers
// treat as "no tile". A side above 1e9 is clamped so that the cast fits in int32_t.
int32_t CEngine_XUNI::TileSideCells(double cell) const {
    const int32_t size = m_Model->get_NumericInt(TILE_SIZE_XUNI);
    const double side = cell > 0.0 ? TruncateToCells(static_cast<double>(size) / cell) : 0.0;
    if (!(side >= 1.0)) return 0;
    return side > 1e9 ? 1000000000 : static_cast<int32_t>(side);
}

namespace {

// The frame of a loaded landscape layer (create_Layer_INT32MEM).
constexpr int32_t kLoadedFrame = 1;

// Whether two records describe the same raster the same way, as far as
// anything written from them goes.
bool SameRecord(const ILayer_INFO<int32_t>& a, const ILayer_INFO<int32_t>& b) {
    // Compares every field that goes into written output: names, path and extension, driver,
    // extent, cell size, row and column counts, band, and the no-data and background values. A
    // change in any one of them rules out adopting the early grid.
    return a.get_NameExternal() == b.get_NameExternal() && a.get_NameInternal() == b.get_NameInternal() &&
           a.get_NameCPF() == b.get_NameCPF() && a.get_FilePath() == b.get_FilePath() &&
           a.get_FileExtension() == b.get_FileExtension() && a.get_IOInfo() == b.get_IOInfo() &&
           a.get_Description() == b.get_Description() && a.get_DriverLib() == b.get_DriverLib() &&
           a.get_DriverName() == b.get_DriverName() && a.get_DriverID() == b.get_DriverID() &&
           a.get_XLL() == b.get_XLL() && a.get_YLL() == b.get_YLL() && a.get_XUR() == b.get_XUR() &&
           a.get_YUR() == b.get_YUR() && a.get_CellSize() == b.get_CellSize() &&
           a.get_RowCount() == b.get_RowCount() && a.get_ColCount() == b.get_ColCount() &&
           a.get_Band() == b.get_Band() && a.get_BandCount() == b.get_BandCount() &&
           a.get_AllowClassZero() == b.get_AllowClassZero() && a.get_NoDataValue() == b.get_NoDataValue() &&
           a.get_BackgroundValue() == b.get_BackgroundValue();
}

// False when the lengths differ. Otherwise the tiles are compared pairwise, in order, by id, row,
// column and side.
bool SameTiles(const std::vector<TileRecord>& a, const std::vector<TileRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TileRecord& x, const TileRecord& y) {
        return x.m_Id == y.m_Id && x.m_Row == y.m_Row && x.m_Col == y.m_Col && x.m_Side == y.m_Side;
    });
}

}  // namespace

void CEngine_XUNI::AnalyseFile(std::shared_ptr<ILayer_INFO<int32_t>> record) {
    // The early grid, record and tiles are cleared when this function returns or throws, so they
    // never outlive the run of this one file.
    struct GiveUp {
        CEngine_XUNI& engine;
        ~GiveUp() {
            engine.m_EarlyGrid.reset();
            engine.m_EarlyRecord.reset();
            engine.m_EarlyTiles.clear();
        }
    } give_up{*this};
    // A null record gives zeros, so no early grid is started, and the null record still goes to
    // the sampling engine.
    const int32_t rows = record ? record->get_RowCount() : 0;
    const int32_t cols = record ? record->get_ColCount() : 0;
    const int32_t side = record ? TileSideCells(record->get_CellSize()) : 0;
    // Only where AnalyseDataset would go on to the tiles.
    if (side >= 1 && CStencil::CheckKernel(1, ksSquare, side, 1).empty() && rows >= side && cols >= side) {
        m_EarlyRecord = record->clone_INT32();
        m_EarlyRecord->set_NameExternal(record->get_NameExternal());  // a clone starts without it
        m_EarlyTiles = CLayerPartitioner_XUNI::LayTiles(kLoadedFrame, kLoadedFrame + rows, kLoadedFrame,
                                                        kLoadedFrame + cols, side);
        m_EarlyGrid = CLayerPartitioner_XUNI::BeginIdGridFor(*m_EarlyRecord, kLoadedFrame, m_EarlyTiles);
    }
    CEngine_SAMPLING::AnalyseFile(std::move(record));
}

// Each refusal is logged and returns 0, so CheckDataset and AnalyseDataset need only test for a
// side below 1.
int32_t CEngine_XUNI::TileSideFor(const ILayer_INT32& layer) {
    const int32_t size = m_Model->get_NumericInt(TILE_SIZE_XUNI);
    const double cell = layer.get_CellSize();
    const int32_t side_cells = TileSideCells(cell);
    if (side_cells < 1) {
        LogAdd(lmtError, wfmt(L"The tile size (%d) is smaller than one cell of %f; please correct the tile size.",
                              size, cell));
        return 0;
    }
    const std::wstring why = CStencil::CheckKernel(1, ksSquare, side_cells, 1, L"tile",
                                                   EscapeControls(layer.get_LayerInfo().get_NameExternal()));
    if (!why.empty()) {
        LogAdd(lmtError, why);
        return 0;
    }
    if (!LandscapeHoldsWindow(layer, side_cells, L"tile")) return 0;
    return side_cells;
}

// A null layer is refused without logging.
bool CEngine_XUNI::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    return layer && TileSideFor(*layer) >= 1;
}

int32_t CEngine_XUNI::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    const int32_t side_cells = TileSideFor(*layer_lnd);
    if (side_cells < 1) return vlmFailure;
    const double border_percent = m_Model->get_Numeric(BORDER_PERCENT_XUNI);
    std::shared_ptr<CLayerPartitioner_XUNI> partitioner =
        CreatePartitioner_XUNI(layer_lnd, side_cells, border_percent);
    const int32_t total = partitioner->GetCount();
    {
        // Moving the grid out empties m_EarlyGrid either way. A grid that is not adopted is
        // destroyed at the closing brace, before BeginIdGrid runs.
        std::unique_ptr<CIdGridWrite> early = std::move(m_EarlyGrid);
        // All three must match, because the early grid's ids were laid for the frame, tiles and
        // record seen in AnalyseFile.
        if (early && layer_lnd->get_FrameWidth() == kLoadedFrame &&
            SameTiles(m_EarlyTiles, partitioner->get_Tiles()) && SameRecord(*m_EarlyRecord, layer_lnd->get_LayerInfo()))
            partitioner->AdoptIdGrid(std::move(early));
        // A grid of another tiling is given up (and removed) before its name is chosen again.
    }
    partitioner->BeginIdGrid();
    CSampleRunner runner(*this, partitioner->get_Stencil(), total,
                         [total](int32_t n) { return wfmt(L"Processing tile %d of %d.", n, total); });
    // The id grid is written beside the tile results as the runner goes.
    runner.set_Beside(partitioner->get_IdGridWrite());
    // Each tile index is cut by the partitioner into that worker's window; the runner counts the
    // tiles accepted.
    runner.Run(0, static_cast<size_t>(total), [&partitioner](size_t index, CSampleWorker& worker) {
        return partitioner->CutTile(index, worker);
    });
    const int32_t valid = runner.get_Valid();
    LogAdd(lmtMessage, wfmt(L"SUMMARY: %d total number of tiles, %d valid tiles processed, and %d skipped.", total,
                            valid, total - valid));
    // A failure to save the id grid is noted but does not fail the run.
    if (!partitioner->EndIdGrid()) NoteRasterNotSaved();
    // A layer of which no tile could be analysed gave no result: the run did not do what was asked.
    if (valid == 0) {
        LogAdd(lmtError, wfmt(L"None of the %d tiles was analysed: every tile holds more border or no-data cells than "
                              L"the border allowance of %g%% or no landscape.",
                              total, border_percent));
        return vlmFailure;
    }
    return vlmSuccess;
}

}  // namespace vlm
