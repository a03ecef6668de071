// The size rule of an input layer's record (see layer_geometry.h).

#include "layer_geometry.h"

namespace vlm {

bool IsValidLayerGeometry(int32_t rows, int32_t cols, double cell_size) {
    // Written so that a NaN cell size fails the comparison.
    return rows >= 1 && cols >= 1 && cell_size >= kSmallestCellSize;
}

}  // namespace vlm
