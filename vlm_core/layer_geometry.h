// Whether an input layer's record describes a grid that can be analysed: the
// rule the layer dialog and the model's consistency check share, so that a
// layer the dialog lets through is one the check lets through.
#pragma once

#include <cstdint>

namespace vlm {

// The smallest cell side a run accepts (the run check refuses smaller ones).
constexpr double kSmallestCellSize = 0.001;

// At least one row and one column, and a cell side of at least kSmallestCellSize
// (a NaN is not).
bool IsValidLayerGeometry(int32_t rows, int32_t cols, double cell_size);

}  // namespace vlm
