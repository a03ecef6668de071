// One thread's tools of the moving window and the analysis of one window.
#include "engine_xmwa_worker.h"

#include "engine_xmwa_counts.h"
#include "engine_xmwa_model.h"
#include "landscape.h"
#include "layer.h"
#include "layer_info.h"
#include "layer_int32mem.h"
#include "model_cat.h"
#include "progress.h"
#include "scanner.h"
#include "vlm_analyst.h"

namespace vlm {

CWindowWorkerMWA::CWindowWorkerMWA(const std::shared_ptr<IModel_CAT>& model, const ILayer_INT32& layer,
                                   const CStencil& stencil, const IResultsetMWA& results, const WindowRunMWA& run)
    : m_Model(std::make_shared<CModelViewMWA>(model, run.analysis_type)), m_Stencil(stencil), m_Sink(results), m_Run(run), m_Half(stencil.get_Height() / 2) {
    // The window layer: the kernel proper (S - 2 rows and columns) in a frame of one.
    std::shared_ptr<ILayer_INFO<int32_t>> info(layer.get_LayerInfo().clone_INT32());
    info->set_RowCount(stencil.get_Height() - 2);
    info->set_ColCount(stencil.get_Width() - 2);
    m_Window = create_Layer_INT32MEM(info);
    // The scanner (and so each window's landscape and its phases) reports to
    // a reporter that ignores every report: nobody reads it, and nobody asks
    // it to cancel (the engine's own reporter does).
    m_Scanner = CreateScanner(m_Model, MakeProgressReporter(true));
    m_Scanner->set_ReportProgress(false);
    m_Analyst = create_VLM_Analyst(std::wstring(), std::shared_ptr<ILayer_INT32>(), std::shared_ptr<IResultSink>(),
                                   m_Model, std::shared_ptr<CLandscape>());
    m_Analyst->set_SelectionFixed(true);  // the view answers the same for the whole run
    if (CWindowCountsMWA::Serves(*m_Model, run.class_level, run.lands_level))
        m_Counts = std::make_unique<CWindowCountsMWA>(m_Model);
}

CWindowWorkerMWA::~CWindowWorkerMWA() = default;

bool CWindowWorkerMWA::AnalyseWindow(const ILayer_INT32& layer, int32_t row, int32_t column) {
    m_Stencil.set_Origin(row, column);
    m_Stencil.set_Centre(row + m_Half, column + m_Half);
    static const std::wstring no_name;
    // A square kernel's counts slide along the row instead of a cut per window.
    if (m_Counts && m_Counts->MoveTo(layer, m_Stencil)) {
        const double kept_share = m_Counts->KeptShare(m_Run.border_percent > 0.0);
        if (!IsShareWithinAllowance(kept_share, m_Run.border_percent) || kept_share * 100.0 >= 100.0) return false;
        m_Sink.SetWindowCell(row + m_Half, column + m_Half);
        std::shared_ptr<CLandscape> landscape = m_Counts->AnalyseKept(m_Window);
        if (!landscape) return false;
        m_Analyst->Reset(no_name, m_Window.get(), &m_Sink, m_Model.get(), landscape.get());
        m_Analyst->Run(false, m_Run.class_level, m_Run.lands_level);
        return true;
    }
    const double share = m_Window->ApplyStencil(layer, m_Stencil, m_Run.border_percent > 0.0);
    if (!IsShareWithinAllowance(share, m_Run.border_percent) || share * 100.0 >= 100.0) return false;
    m_Sink.SetWindowCell(row + m_Half, column + m_Half);
    if (m_Counts) {
        bool handled = false;
        std::shared_ptr<CLandscape> landscape = m_Counts->Analyse(m_Window, handled);
        if (handled) {
            if (!landscape) return false;
            m_Analyst->Reset(no_name, m_Window.get(), &m_Sink, m_Model.get(), landscape.get());
            m_Analyst->Run(false, m_Run.class_level, m_Run.lands_level);
            return true;
        }
    }
    std::shared_ptr<CLandscape> landscape = m_Scanner->ScanWindow(m_Window, layer, m_Stencil);
    if (!landscape) {
        m_Scanner->ReleaseScan();
        return false;
    }
    landscape->AnalysePatchLevel(m_Window);
    landscape->AnalyseClassAndLandscapeLevel(m_Window);
    m_Analyst->Reset(no_name, m_Window.get(), &m_Sink, m_Model.get(), landscape.get());
    m_Analyst->Run(false, m_Run.class_level, m_Run.lands_level);
    // With the landscape gone, the window layer holds its census alone and
    // the next cut refills it instead of copying the landscape's census again.
    landscape.reset();
    m_Scanner->ReleaseScan();
    return true;
}

}  // namespace vlm
