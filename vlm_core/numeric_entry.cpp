// The run's limits on the numerics the value dialogs change (see numeric_entry.h).

#include "numeric_entry.h"

#include <cmath>
#include <cwchar>
#include <limits>

#include "decimaltext.h"
#include "numerics.h"
#include "textconv.h"

namespace vlm {

namespace {

struct EntryRow {
    int32_t id;
    NumericEntryLimits limits;
};

constexpr double kInt32Max = static_cast<double>(std::numeric_limits<int32_t>::max());
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// Window and tile sizes in metres: no map in a projected system is wider
// (a quarter meridian is 10 000 km), and the run cuts nothing larger.
constexpr double kLargestSize = 10000000.0;
// The random draws stop after 50 times the requested count.
constexpr double kSampleMax = static_cast<double>(std::numeric_limits<int32_t>::max() / 50);

// Sizes are used in whole metres and a kernel needs a centre cell; a border
// allowance and the background edge share are shares; distances and depths
// of less than 0 and a class count below 1 have no meaning (-1 stands for a
// value not set, said apart by the check).
const EntryRow kRows[] = {
    {clBGND_PART_EDGE_VAL, {false, 0, 100}},
    {pclSEARCH_RADIUS, {false, 0, kNoLimit}},
    {pclEDGE_DEPTH_FIXED_VAL, {false, 0, kNoLimit}},
    {clTHRESHOLD_DISTANCE, {false, 0, kNoLimit}},
    {lMAX_CLASS_NUMBER, {true, 1, kInt32Max}},
    {TILE_SIZE_XUNI, {true, 1, kLargestSize}},
    {KERNEL_SQUARE_SIDE_XMWA, {true, 1, kLargestSize}},
    {KERNEL_CIRCLE_RADIUS_XMWA, {true, 1, kLargestSize}},
    {KERNEL_HEXAGON_RADIUS_XMWA, {true, 1, kLargestSize}},
    {KERNEL_SQUARE_SIDE_PUPP, {true, 1, kLargestSize}},
    {KERNEL_CIRCLE_RADIUS_PUPP, {true, 1, kLargestSize}},
    {KERNEL_HEXAGON_RADIUS_PUPP, {true, 1, kLargestSize}},
    {KERNEL_SQUARE_SIDE_RNOV, {true, 1, kLargestSize}},
    {KERNEL_CIRCLE_RADIUS_RNOV, {true, 1, kLargestSize}},
    {KERNEL_HEXAGON_RADIUS_RNOV, {true, 1, kLargestSize}},
    {KERNEL_SQUARE_SIDE_RWOV, {true, 1, kLargestSize}},
    {KERNEL_CIRCLE_RADIUS_RWOV, {true, 1, kLargestSize}},
    {KERNEL_HEXAGON_RADIUS_RWOV, {true, 1, kLargestSize}},
    {SAMPLE_COUNT_RNOV, {true, 1, kSampleMax}},
    {SAMPLE_COUNT_RWOV, {true, 1, kSampleMax}},
    {BORDER_PERCENT_XUNI, {false, 0, 100}},
    {BORDER_PERCENT_XMWA, {false, 0, 100}},
    {BORDER_PERCENT_PUPP, {false, 0, 100}},
    {BORDER_PERCENT_RNOV, {false, 0, 100}},
    {BORDER_PERCENT_RWOV, {false, 0, 100}},
};

}  // namespace

bool NumericEntryLimitsOf(int32_t id, NumericEntryLimits& limits) {
    for (const EntryRow& row : kRows) {
        if (row.id != id) continue;
        limits = row.limits;
        return true;
    }
    return false;
}

bool NumericEntryIsWhole(int32_t id) {
    NumericEntryLimits limits{};
    if (NumericEntryLimitsOf(id, limits)) return limits.whole;
    // What a model file may hold only as a whole number.
    return !NumericValueProblem(id, 0.5).empty();
}

namespace {

// What the value must be, after "must", or empty when it is that.
std::wstring LimitsMissed(const NumericEntryLimits& limits, double value) {
    const std::wstring low = ExactDecimalText(limits.minimum, 0);
    const bool fits = std::isfinite(value) && value >= limits.minimum && value <= limits.maximum;
    if (std::isinf(limits.maximum)) return fits ? std::wstring() : L"be " + low + L" or more";
    const std::wstring high = ExactDecimalText(limits.maximum, 0);
    if (limits.whole && (!fits || value != std::trunc(value)))
        return wfmt(L"be a whole number from %s to %s", low, high);
    if (!fits) return wfmt(L"lie between %s and %s", low, high);
    return std::wstring();
}

}  // namespace

std::wstring NumericEntryProblem(int32_t id, double value) {
    NumericEntryLimits limits{};
    if (!NumericEntryLimitsOf(id, limits)) {
        const std::wstring problem = NumericValueProblem(id, value);
        return problem.empty() ? problem : L"The value " + ExactDecimalText(value, 0) + L" is refused, " + problem + L".";
    }
    const std::wstring missed = LimitsMissed(limits, value);
    return missed.empty() ? missed : L"The value must " + missed + L".";
}

namespace {

// A refused value as the user gave it: %g's short form unless that reads
// back as another value (100.0001 shown as "100" beside a limit of 100).
std::wstring RefusedValueText(double value) {
    const std::wstring shown = wfmt(L"%g", value);
    if (std::isnan(value)) return L"nan";
    if (std::isinf(value)) return shown;  // "inf", "-inf"
    return std::wcstod(shown.c_str(), nullptr) == value ? shown : ExactDecimalText(value, 0);
}

}  // namespace

std::wstring NumericOutsideLimits(int32_t id, double value, const std::wstring& words) {
    NumericEntryLimits limits{};
    if (!NumericEntryLimitsOf(id, limits)) return std::wstring();
    const std::wstring missed = LimitsMissed(limits, value);
    return missed.empty() ? missed : wfmt(L"The %s must %s, not %s.", words, missed, RefusedValueText(value));
}

}  // namespace vlm
