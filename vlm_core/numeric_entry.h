// What a value dialog takes for a numeric: the limits within which the run
// uses the value as typed, so that a value taken at entry is never refused at Run.
#pragma once

#include <cstdint>
#include <string>

namespace vlm {

// The limits the run puts on a numeric the user types: whether only whole
// numbers are used as given (the others would be truncated) and the range.
struct NumericEntryLimits {
    bool whole;
    double minimum;
    double maximum;
};

// The limits of the id, or false for an id the run puts no limit on beyond
// what a model file may hold (NumericValueProblem).
bool NumericEntryLimitsOf(int32_t id, NumericEntryLimits& limits);

// Why a typed value cannot be given to the id, as a sentence for the user, or
// empty when it can.
std::wstring NumericEntryProblem(int32_t id, double value);

// The check's sentence for a value of the id outside its limits, naming the
// value by |words| (the dialog's name of it), or empty when it lies within
// them or the id has no limits of its own.
std::wstring NumericOutsideLimits(int32_t id, double value, const std::wstring& words);

// Whether the id is used as a whole number: its value is offered without decimals.
bool NumericEntryIsWhole(int32_t id);

}  // namespace vlm
