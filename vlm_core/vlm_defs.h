// Shared constants and small enumerations of the computing core.
#pragma once

#include <cstdint>

namespace vlm {

// Status codes of core operations.
enum : int32_t {
    vlmSuccess = 1,
    vlmBadMetricId = 3,
    vlmSetterError = 4,
    vlmNumericSetterError = 5,
    vlmFailure = 10,
};

// Message types of the process-wide log.
enum LogMessageType : uint32_t {
    lmtFatal = 1,
    lmtError = 2,
    lmtWarning = 3,
    lmtMessage = 4,
    lmtVerbose = 5,
    lmtStatus = 6,
    lmtSysError = 7,
    lmtDebug = 8,
};

// States of a progress reporter (2 is not used).
enum ProgressState : int32_t {
    psNotStarted = 0,
    psRunning = 1,
    psCancelRequested = 3,
    psFinished = 4,
};

// Metric levels.
enum MetricLevel : int32_t {
    mlCell = 1,
    mlPatch = 2,
    mlClass = 3,
    mlLandscape = 4,
};

// Analysis types, the values of the numeric ANALYSIS_TYPE.
enum AnalysisType : int32_t {
    atNSTD = 1,  // whole landscape
    atXMWA = 2,  // moving window
    atXUPT = 3,  // user-provided tiles
    atXUNI = 4,  // uniform tiles
    atPUPP = 5,  // user-provided points
    atRWOV = 6,  // random points with overlap
    atRNOV = 7,  // random points without overlap
};

// A standard score that cannot be computed.
constexpr double SCORE_UNDEFINED = -1000000.0;

// Texts shared by the table files and the model database.
extern const wchar_t* const VTB_TABLE_SIGNATURE;      // "VTB_TABLE"
extern const wchar_t* const CLASS_LIST_LITERAL;       // "CLASS_LIST_LITERAL"
extern const wchar_t* const CLASS_LIST_NUMERIC;       // "CLASS_LIST_NUMERIC"
extern const wchar_t* const MODEL_VERSION_401;        // "4.01"
extern const wchar_t* const MODEL_VERSION_42;         // "4.2"
extern const wchar_t* const MODEL_VERSION_CURRENT;    // equal to "4.2"

}  // namespace vlm
