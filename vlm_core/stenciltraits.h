// The kernel of one windowed analysis type in cells: its shape and radius,
// read from the model's kernel numerics (sizes in map units) and the cell
// size of the analysed layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

class IModel_CAT;

// The four kernel numerics of one analysis type.
struct StencilKernelIds {
    int32_t shape;
    int32_t square_side;
    int32_t circle_radius;
    int32_t hexagon_radius;
};

// Moving window, user-provided points, random points with / without overlap.
extern const StencilKernelIds KERNEL_IDS_XMWA;
extern const StencilKernelIds KERNEL_IDS_PUPP;
extern const StencilKernelIds KERNEL_IDS_RWOV;
extern const StencilKernelIds KERNEL_IDS_RNOV;

class CStencilTraits {
public:
    CStencilTraits() = default;
    // shape = the shape numeric; radius (cells) =
    //   square:  (side / 2, integer division) / cell size
    //   circle:  circle radius / cell size
    //   hexagon: hexagon radius / cell size
    // A shape other than these three, or a cell size that is not positive,
    // gives a radius of 0 (a kernel that CStencil::CheckKernel refuses).
    CStencilTraits(const std::shared_ptr<IModel_CAT>& model, double cell_size, const StencilKernelIds& ids);
    CStencilTraits(IModel_CAT& model, double cell_size, const StencilKernelIds& ids);

    // The radius truncated toward zero: the stencil's size. Radii beyond the
    // 32-bit range (and non-finite ones) are clamped to INT32_MAX, non-positive
    // ones give 0.
    int32_t get_RadiusCells() const;

    int32_t m_KernelShape = 0;
    double m_Radius = 0.0;  // kernel radius in cells
};

// A length in map units divided by the cell size, truncated toward zero to
// whole cells. A quotient a rounding step short of a whole number counts as
// that number: 33 m over cells of 1.1 m is 29.999999999999996 in binary and
// gives 30 cells, not 29.
double TruncateToCells(double quotient);

}  // namespace vlm
