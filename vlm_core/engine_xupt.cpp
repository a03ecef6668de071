#include "engine_xupt.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "aoi_group.h"
#include "aoi_scanner.h"
#include "census.h"
#include "checkmap.h"
#include "grd_batch.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "layer_load.h"
#include "model_cat.h"
#include "options.h"
#include "progress.h"
#include "stencil.h"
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

bool CEngine_XUPT::TileLayerMatches(const ILayer_INT32& tiles, const ILayer_INT32& land, const std::wstring& spec) {
    return GridLiesOnLandscape(tiles, land, L"user tile layer", spec);
}

std::shared_ptr<ILayer_INT32> CEngine_XUPT::LoadTileLayer(const std::wstring& spec) {
    return LoadGridFromLine(spec, wfmt(L"Invalid tile grid specification: %s", spec),
                            L"Cannot load user tile layer: " + spec);
}

bool CEngine_XUPT::CheckDataset(const std::shared_ptr<ILayer_INT32>& layer) {
    if (!layer) return false;
    const std::wstring spec = m_Model->get_String(XUPT_GRID_INFO);
    const std::shared_ptr<ILayer_INT32> tiles = LoadTileLayer(spec);
    if (!tiles || !TileLayerMatches(*tiles, *layer, spec)) return false;
    // A grid of no-data alone marks no tile: the run would analyse nothing.
    if (const std::shared_ptr<ICensus> census = tiles->get_Census()) {
        bool any = false;
        for (int32_t i = census->idx_bgn(false); i < census->idx_end() && !any; ++i)
            any = census->get_Entry(i).cell_count > 0;
        if (!any) {
            LogAdd(lmtError, L"The user tile layer holds no tile: " + spec);
            return false;
        }
    }
    return true;
}

int32_t CEngine_XUPT::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer_lnd) {
    if (!layer_lnd) throw std::invalid_argument("layer_lnd");
    // Every tile is scanned on a copy of the whole landscape's store.
    RequirePatchStoreExtent(*layer_lnd);
    ILayer_INFO<int32_t>& info = layer_lnd->get_LayerInfo();
    const std::wstring external_name = info.get_NameExternal();
    const std::wstring spec = m_Model->get_String(XUPT_GRID_INFO);

    std::shared_ptr<ILayer_INT32> layer_aoi = LoadTileLayer(spec);
    if (!layer_aoi) return vlmFailure;
    if (!TileLayerMatches(*layer_aoi, *layer_lnd, spec)) return vlmFailure;

    std::shared_ptr<IAOI_Group> group = CreateAOIScanner()->Scan(layer_aoi);
    layer_aoi.reset();
    const AOIPatchMap& tiles = group->GetPatchMap();
    std::vector<std::pair<int32_t, const AOIPatchList*>> order;  // ascending tile id
    for (const auto& entry : tiles) order.emplace_back(entry.first, &entry.second);

    // Each worker masks a copy of its own: the landscape itself stays whole
    // and is read by all. The copy is made through a stencil of the whole
    // store (every cell inside), which also gives it the landscape's census.
    const int32_t store_rows = layer_lnd->get_StoreRowCount();
    const int32_t store_cols = layer_lnd->get_StoreColCount();
    const CStencil whole(store_rows, store_cols, CStencil::STENCIL_INSIDE);
    // The copies are as large as the landscape: no more of them than fit in 1 GiB (one at least).
    const double copy_bytes = 4.0 * store_rows * store_cols;
    const double fit = (1024.0 * 1024.0 * 1024.0) / copy_bytes;
    const int32_t copies = static_cast<int32_t>(std::max(1.0, std::min(1024.0, fit)));
    std::mutex zone_file;  // the zones read their cells from one buffer file
    const int32_t total = static_cast<int32_t>(order.size());
    CSampleRunner runner(*this, CStencil(1, 1), total,
                         [total](int32_t n) { return wfmt(L"Processing tile %d of %d.", n, total); });
    runner.set_WorkerLimit(copies);
    runner.Run(0, order.size(), [&](size_t index, CSampleWorker& worker) {
        std::shared_ptr<ILayer_INT32>& copy = worker.get_Landscape();
        std::unique_ptr<CCheckMap>& mask = worker.get_Mask();
        if (!copy) {
            std::shared_ptr<ILayer_INFO<int32_t>> copy_info(info.clone_INT32());
            copy = create_Layer_INT32MEM(copy_info);
            mask = std::make_unique<CCheckMap>(store_cols, store_rows);
        } else {
            mask->Clear();
        }
        copy->ApplyStencil(*layer_lnd, whole, true);
        {
            std::lock_guard<std::mutex> hold(zone_file);
            CAOI_Mask visitor(mask.get());
            for (const auto& zone : *order[index].second) zone->VisitCells(visitor);
        }
        copy->get_LayerInfo().set_NameExternal(MakeTileName(external_name, order[index].first));
        copy->ApplyMask(*mask, true);
        return copy;
    });
    const int32_t skipped = runner.get_Empty();
    if (skipped > 0)
        LogAdd(lmtError,
               wfmt(L"%d user provided tiles did not contain an identifiable landwscape and were skipped", skipped));
    // A layer of which no tile could be analysed gave no result: the run did not do what was asked.
    if (total == 0) {
        LogAdd(lmtError, L"The user tile layer holds no tile: " + spec);
        return vlmFailure;
    }
    return runner.get_Valid() > 0 ? vlmSuccess : vlmFailure;
}

}  // namespace vlm
