#include "engine_xmwa.h"

#include <algorithm>

#include "landscape.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "model_cat.h"
#include "numerics.h"
#include "options.h"
#include "progress.h"
#include "resultsetmwa.h"
#include "scanner.h"
#include "stencil.h"
#include "stenciltraits.h"
#include "textconv.h"
#include "vlm_analyst.h"
#include "vlm_defs.h"
#include "vlm_services.h"

namespace vlm {

CEngine_XMWA::CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int32_t* run_counter)
    : CEngine_BASE(std::move(model), run_counter) {
    m_Progress = MakeProgressReporter(false);
}

CEngine_XMWA::~CEngine_XMWA() = default;

int32_t CEngine_XMWA::GetCellSwitchId() { return DO_XMWA_NO_LEVEL_STATS; }
int32_t CEngine_XMWA::GetPatchSwitchId() { return DO_XMWA_NO_LEVEL_STATS; }
int32_t CEngine_XMWA::GetClassSwitchId() { return DO_XMWA_CLASS_LEVEL_STATS; }
int32_t CEngine_XMWA::GetLandscapeSwitchId() { return DO_XMWA_LANDS_LEVEL_STATS; }

int32_t CEngine_XMWA::AnalyseDataset(std::shared_ptr<ILayer_INT32> layer) {
    dbg_Checkpoint(6130);
    // The kernel.
    const CStencilTraits traits(m_Model, layer->get_CellSize(), KERNEL_IDS_XMWA);
    const int32_t radius = traits.get_RadiusCells();
    const std::wstring refusal = CStencil::CheckKernel(0, traits.m_KernelShape, radius, 1);
    if (!refusal.empty()) {
        LogAdd(lmtError, refusal);
        return vlmFailure;
    }
    CStencil stencil(0, traits.m_KernelShape, radius, 1);
    const int32_t side = stencil.get_Height();  // 2r + 3
    const int32_t span = side - 2;              // the kernel proper, 2r + 1

    // Window origins: store cells of the landscape under the stencil's cell (0, 0).
    const int32_t row_first = layer->get_RowBgn();
    const int32_t row_stop = layer->get_RowEnd() - span;
    const int32_t col_first = layer->get_ColBgn();
    const int32_t col_stop = layer->get_ColEnd() - span;
    const int64_t origin_rows = std::max(0, row_stop - row_first);
    const int64_t origin_cols = std::max(0, col_stop - col_first);
    const int64_t window_count = origin_rows * origin_cols;

    // The window layer, S x S store cells; only needed when a window fits.
    std::shared_ptr<ILayer_INT32> window;
    if (window_count > 0) {
        std::shared_ptr<ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32());
        info->set_RowCount(span);
        info->set_ColCount(span);
        window = create_Layer_INT32MEM(info);
    }

    const bool class_level = IsClassLevelRequired();
    const bool lands_level = IsLandscapeLevelRequired();

    std::shared_ptr<IResultsetMWA> results = CreateResultsetMWA(m_Model);
    BatchSizing sizing;
    sizing.lnd_rows = layer->get_StoreRowCount();
    sizing.lnd_cols = layer->get_StoreColCount();
    sizing.wnd_rows = window ? window->get_StoreRowCount() : side;
    sizing.wnd_cols = window ? window->get_StoreColCount() : side;
    if (!results->PrepareOutputs(layer, sizing, class_level, lands_level)) return vlmFailure;
    LogAdd(lmtMessage, wfmt(L"Target folder for MWA output file: %s", results->GetOutputFolder()));

    const double border = m_Model->get_Numeric(BORDER_PERCENT_XMWA);
    const bool allow_outside = border > 0.0;

    std::shared_ptr<IScanner> scanner = CreateScanner(m_Model, MakeProgressReporter(false));
    std::shared_ptr<IVLM_Analyst> analyst = create_VLM_Analyst(
        std::wstring(), std::shared_ptr<ILayer_INT32>(), results, m_Model, std::shared_ptr<CLandscape>());

    const int32_t half = side / 2;
    while (results->NextBatch()) {
        m_Progress->SetRange(row_first, std::max(row_first, row_stop));
        m_Progress->SetText1(wfmt(L"Processing %d windows (pass %d of %d).", window_count, results->GetPass(),
                                  results->GetPassCount()));
        for (int32_t i = row_first; i < row_stop; ++i) {
            m_Progress->SetPosition(i);
            for (int32_t j = col_first; j < col_stop; ++j) {
                stencil.set_Origin(i, j);
                stencil.set_Centre(i + half, j + half);
                const double share = window->ApplyStencil(*layer, stencil, allow_outside);
                if (!IsShareWithinAllowance(share, border) || share * 100.0 >= 100.0) continue;
                results->SetWindowCell(i + half, j + half);
                std::shared_ptr<CLandscape> landscape = scanner->ScanLandscape(window, nullptr);
                if (!landscape) continue;
                landscape->AnalysePatchLevel(window);
                landscape->AnalyseClassAndLandscapeLevel(window);
                analyst->Reset(std::wstring(), window.get(), results.get(), m_Model.get(), landscape.get());
                analyst->Run(false, class_level, lands_level);
            }
        }
        results->SaveBatch();
    }
    return vlmSuccess;
}

}  // namespace vlm
