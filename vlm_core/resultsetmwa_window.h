// One worker's result sink of the moving window: the values of the windows
// that one thread analyses go straight to the window's cell of the result
// set's current rasters. Sinks of several threads write at once: every window
// owns its centre cell, and the result set's output table is only read while
// a pass runs, so each raster ends the same whatever thread wrote which cell.
#pragma once

#include <cstdint>
#include <string>

#include "resultsink.h"

namespace vlm {

class IResultsetMWA;

class CWindowSinkMWA : public IResultSink {
public:
    // The result set must outlive the sink.
    explicit CWindowSinkMWA(const IResultsetMWA& results);

    // The landscape store cell that receives the following values.
    void SetWindowCell(int32_t row, int32_t column);

    // Only SetDouble stores (as the result set does); the rest is ignored.
    void SetNotAvailable(int32_t, int32_t, int32_t) override {}
    void SetInt(int32_t, int32_t, int32_t, int32_t) override {}
    void SetText(int32_t, int32_t, int32_t, const std::wstring&) override {}
    void SetDouble(int32_t class_key, int32_t patch_key, int32_t metric, double value) override;
    void SetInt2(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t RegisterName(const std::wstring&) override { return 0; }

private:
    const IResultsetMWA& m_Results;
    int32_t m_Row = 0;  // raster store cell
    int32_t m_Col = 0;
};

}  // namespace vlm
