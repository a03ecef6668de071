#include "engine_xupt.h"

#include <cmath>
#include <stdexcept>

#include "aoi_group.h"
#include "aoi_scanner.h"
#include "checkmap.h"
#include "grd_batch.h"
#include "layer.h"
#include "layer_info.h"
#include "model_cat.h"
#include "options.h"
#include "progress.h"
#include "scanner.h"
#include "session.h"
#include "textconv.h"
#include "vlm_defs.h"
#include "vlm_services.h"
#include "vlm_strings.h"

namespace vlm {

CEngine_XUPT::CEngine_XUPT(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_SAMPLING(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

int32_t CEngine_XUPT::GetCellSwitchId() { return DO_XUPT_CELL_LEVEL_STATS; }
int32_t CEngine_XUPT::GetPatchSwitchId() { return DO_XUPT_PATCH_LEVEL_STATS; }
int32_t CEngine_XUPT::GetClassSwitchId() { return DO_XUPT_CLASS_LEVEL_STATS; }
int32_t CEngine_XUPT::GetLandscapeSwitchId() { return DO_XUPT_LANDS_LEVEL_STATS; }

std::wstring CEngine_XUPT::MakeTileName(const std::wstring& external_name, int32_t id) {
    // The backslash is part of the name, not a path separator: nothing is written under it.
    return wfmt(L"%s\\%04d", external_name, id);
}

namespace {

// Two coordinates of one raster grid agree to a small part of a cell.
bool SameCoordinate(double a, double b, double cell) {
    return std::fabs(a - b) <= 1e-6 * (cell > 0.0 ? cell : 1.0);
}

}  // namespace

bool CEngine_XUPT::TileLayerMatches(const ILayer_INT32& tiles, const ILayer_INT32& land, const std::wstring& spec) {
    // A tile cell marks the landscape cell of the same row and column: only a
    // tile raster of the landscape's very grid says which cells a tile holds.
    const int32_t tile_rows = tiles.get_RowEnd() - tiles.get_RowBgn();
    const int32_t tile_cols = tiles.get_ColEnd() - tiles.get_ColBgn();
    const int32_t land_rows = land.get_RowEnd() - land.get_RowBgn();
    const int32_t land_cols = land.get_ColEnd() - land.get_ColBgn();
    if (tile_rows != land_rows || tile_cols != land_cols || tiles.get_RowBgn() != land.get_RowBgn() ||
        tiles.get_ColBgn() != land.get_ColBgn()) {
        LogAdd(lmtError, wfmt(L"The user tile layer (%d rows, %d columns) does not match the landscape (%d rows, %d "
                              L"columns): %s",
                              tile_rows, tile_cols, land_rows, land_cols, spec));
        return false;
    }
    const ILayer_INFO<int32_t>& a = tiles.get_LayerInfo();
    const ILayer_INFO<int32_t>& b = land.get_LayerInfo();
    const double cell = b.get_CellSize();
    if (!SameCoordinate(a.get_CellSize(), cell, cell) || !SameCoordinate(a.get_XLL(), b.get_XLL(), cell) ||
        !SameCoordinate(a.get_YLL(), b.get_YLL(), cell)) {
        LogAdd(lmtError,
               wfmt(L"The user tile layer (%d rows, %d columns of %g, lower left corner %g, %g) does not lie on the "
                    L"landscape (%d rows, %d columns of %g, lower left corner %g, %g): %s",
                    tile_rows, tile_cols, a.get_CellSize(), a.get_XLL(), a.get_YLL(), land_rows, land_cols, cell,
                    b.get_XLL(), b.get_YLL(), spec));
        return false;
    }
    return true;
}

int32_t CEngine_XUPT::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    ILayer_INFO<int32_t>& info = layer_lnd->get_LayerInfo();
    const std::wstring external_name = info.get_NameExternal();
    const std::wstring spec = m_Model->get_String(XUPT_GRID_INFO);

    std::shared_ptr<ISession> session = get_Session();
    std::shared_ptr<ILayer_INFO<int32_t>> tile_info;
    if (session) tile_info = session->get_BatchLiner()->LayerInfoFromBatchLine(CBatchEntry(spec, false));
    if (!tile_info) {
        LogAdd(lmtError, wfmt(L"Invalid tile grid specification: %s", spec));
        return vlmFailure;
    }
    std::shared_ptr<ILayer_INT32> layer_aoi = session->get_IOServices()->LoadLayerINT32(tile_info);
    if (!layer_aoi) {
        LogAdd(lmtError, L"Cannot load user tile layer: " + spec);
        return vlmFailure;
    }
    if (!TileLayerMatches(*layer_aoi, *layer_lnd, spec)) return vlmFailure;

    CCheckMap mask(layer_lnd->get_StoreColCount(), layer_lnd->get_StoreRowCount());
    CAOI_Mask visitor(&mask);
    if (!layer_lnd->swap_Out()) {
        LogAdd(lmtError, L"Data buffering failure (level 1).");
        return vlmFailure;
    }
    std::shared_ptr<IAOI_Group> group = CreateAOIScanner()->Scan(layer_aoi);
    layer_aoi.reset();
    std::shared_ptr<IScanner> scanner = CreateScanner(m_Model, MakeProgressReporter(true));

    int32_t skipped = 0;
    bool first = true;
    for (const auto& entry : group->GetPatchMap()) {
        const AOIPatchList zones = entry.second;
        if (!first) {
            mask.Clear();
            if (!layer_lnd->swap_In()) {
                LogAdd(lmtError, L"Data buffering failure (level 2).");
                return vlmFailure;
            }
        }
        first = false;
        for (const auto& zone : zones) zone->VisitCells(visitor);
        info.set_NameExternal(MakeTileName(external_name, entry.first));
        layer_lnd->ApplyMask(mask, true);
        if (AnalyseSample(*this, layer_lnd, scanner) != vlmSuccess) ++skipped;
    }
    if (skipped > 0)
        LogAdd(lmtError,
               wfmt(L"%d user provided tiles did not contain an identifiable landwscape and were skipped", skipped));
    return vlmSuccess;
}

}  // namespace vlm
