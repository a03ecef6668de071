// One thread's tools of the moving window: its own view of the model, stencil,
// window layer, scanner, analyst and result sink, made once and reused for
// every window the thread analyses. Workers share only the landscape layer (read) and the
// result set (its output table read, each window writing its own cell).
#pragma once

#include <cstdint>
#include <memory>

#include "resultsetmwa_window.h"
#include "stencil.h"

namespace vlm {

class IModel_CAT;
class ILayer_INT32;
class IResultsetMWA;
class IScanner;
class IVLM_Analyst;
class CWindowCountsMWA;

struct WindowRunMWA {
    int32_t analysis_type = 0;    // the model's, read once on the run's thread
    double border_percent = 0.0;  // outside cells allowed in a kernel, in %
    bool class_level = false;
    bool lands_level = false;
};

class CWindowWorkerMWA {
public:
    CWindowWorkerMWA(const std::shared_ptr<IModel_CAT>& model, const ILayer_INT32& layer, const CStencil& stencil,
                     const IResultsetMWA& results, const WindowRunMWA& run);
    ~CWindowWorkerMWA();
    CWindowWorkerMWA(const CWindowWorkerMWA&) = delete;
    CWindowWorkerMWA& operator=(const CWindowWorkerMWA&) = delete;

    // Cuts the window whose stencil cell (0, 0) lies on the landscape store
    // cell (row, column), and when its kernel is accepted and holds a
    // landscape, labels and analyses it and writes its values to its centre.
    // True when the window's values were written.
    bool AnalyseWindow(const ILayer_INT32& layer, int32_t row, int32_t column);

private:
    std::shared_ptr<IModel_CAT> m_Model;
    CStencil m_Stencil;
    std::shared_ptr<ILayer_INT32> m_Window;
    std::shared_ptr<IScanner> m_Scanner;
    CWindowSinkMWA m_Sink;
    std::shared_ptr<IVLM_Analyst> m_Analyst;
    // The windows' landscapes from counts, when the selection needs no patches.
    std::unique_ptr<CWindowCountsMWA> m_Counts;
    WindowRunMWA m_Run;
    int32_t m_Half;  // origin to centre, S / 2
};

}  // namespace vlm
