// The run's limits on the numerics the value dialogs change (see numeric_entry.h).

#include "numeric_entry.h"

#include <cmath>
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
// The random draws stop after 50 times the requested count.
constexpr double kSampleMax = static_cast<double>(std::numeric_limits<int32_t>::max() / 50);

// Sizes are used in whole metres and a kernel needs a centre cell; a border
// allowance is a share of a window's cells.
const EntryRow kRows[] = {
    {TILE_SIZE_XUNI, {true, 1, kInt32Max}},
    {KERNEL_SQUARE_SIDE_XMWA, {true, 1, kInt32Max}},
    {KERNEL_CIRCLE_RADIUS_XMWA, {true, 1, kInt32Max}},
    {KERNEL_HEXAGON_RADIUS_XMWA, {true, 1, kInt32Max}},
    {KERNEL_SQUARE_SIDE_PUPP, {true, 1, kInt32Max}},
    {KERNEL_CIRCLE_RADIUS_PUPP, {true, 1, kInt32Max}},
    {KERNEL_HEXAGON_RADIUS_PUPP, {true, 1, kInt32Max}},
    {KERNEL_SQUARE_SIDE_RNOV, {true, 1, kInt32Max}},
    {KERNEL_CIRCLE_RADIUS_RNOV, {true, 1, kInt32Max}},
    {KERNEL_HEXAGON_RADIUS_RNOV, {true, 1, kInt32Max}},
    {KERNEL_SQUARE_SIDE_RWOV, {true, 1, kInt32Max}},
    {KERNEL_CIRCLE_RADIUS_RWOV, {true, 1, kInt32Max}},
    {KERNEL_HEXAGON_RADIUS_RWOV, {true, 1, kInt32Max}},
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

std::wstring NumericEntryProblem(int32_t id, double value) {
    NumericEntryLimits limits{};
    if (!NumericEntryLimitsOf(id, limits)) {
        const std::wstring problem = NumericValueProblem(id, value);
        return problem.empty() ? problem : L"The value " + ExactDecimalText(value, 0) + L" is refused, " + problem + L".";
    }
    const std::wstring low = ExactDecimalText(limits.minimum, 0);
    const std::wstring high = ExactDecimalText(limits.maximum, 0);
    const bool fits = std::isfinite(value) && value >= limits.minimum && value <= limits.maximum;
    if (limits.whole && (!fits || value != std::trunc(value)))
        return wfmt(L"The value must be a whole number from %s to %s.", low, high);
    if (!fits) return wfmt(L"The value must lie between %s and %s.", low, high);
    return std::wstring();
}

}  // namespace vlm
