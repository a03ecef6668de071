// One worker's result sink of the moving window.
#include "resultsetmwa_window.h"

#include "outputmwa.h"
#include "resultsetmwa.h"

namespace vlm {

CWindowSinkMWA::CWindowSinkMWA(const IResultsetMWA& results) : m_Results(results) {}

void CWindowSinkMWA::SetWindowCell(int32_t row, int32_t column) {
    // Adds the result set's shifts so the cell addresses the raster store, whose frame may differ
    // in width: with a row shift of 1, landscape row 5 becomes raster row 6.
    m_Row = row + m_Results.GetRowShift();
    m_Col = column + m_Results.GetColShift();
}

void CWindowSinkMWA::SetDouble(int32_t class_key, int32_t /*patch_key*/, int32_t metric, double value) {
    // Values for a metric and class the selection made no output for find nullptr and are dropped;
    // others are narrowed to float in the current raster.
    if (IOutputMWA* output = m_Results.FindOutput(metric, class_key))
        output->SetCell(m_Row, m_Col, static_cast<float>(value));
}

}  // namespace vlm
