/*
 * Converts one analysis type's kernel numerics, given in map units, into a kernel shape and a
 * radius in cells. The constructor picks one of the three size numerics by shape and divides it by
 * the cell size. get_RadiusCells then truncates that quotient to whole cells through
 * TruncateToCells.
 */
#include "stenciltraits.h"

#include <cmath>
#include <limits>

#include "model_cat.h"
#include "numerics.h"
#include "stencil.h"
#include "vlm_services.h"

namespace vlm {

const StencilKernelIds KERNEL_IDS_XMWA = {KERNEL_SHAPE_XMWA, KERNEL_SQUARE_SIDE_XMWA, KERNEL_CIRCLE_RADIUS_XMWA,
                                          KERNEL_HEXAGON_RADIUS_XMWA};
const StencilKernelIds KERNEL_IDS_PUPP = {KERNEL_SHAPE_PUPP, KERNEL_SQUARE_SIDE_PUPP, KERNEL_CIRCLE_RADIUS_PUPP,
                                          KERNEL_HEXAGON_RADIUS_PUPP};
const StencilKernelIds KERNEL_IDS_RWOV = {KERNEL_SHAPE_RWOV, KERNEL_SQUARE_SIDE_RWOV, KERNEL_CIRCLE_RADIUS_RWOV,
                                          KERNEL_HEXAGON_RADIUS_RWOV};
const StencilKernelIds KERNEL_IDS_RNOV = {KERNEL_SHAPE_RNOV, KERNEL_SQUARE_SIDE_RNOV, KERNEL_CIRCLE_RADIUS_RNOV,
                                          KERNEL_HEXAGON_RADIUS_RNOV};

// Dereferences model, so the pointer must not be empty.
CStencilTraits::CStencilTraits(const std::shared_ptr<IModel_CAT>& model, double cell_size,
                               const StencilKernelIds& ids)
    : CStencilTraits(*model, cell_size, ids) {}

CStencilTraits::CStencilTraits(IModel_CAT& model, double cell_size, const StencilKernelIds& ids) {
    dbg_Checkpoint(6111);
    m_KernelShape = model.get_NumericInt(ids.shape);
    int32_t length = 0;  // map units
    switch (m_KernelShape) {
        case ksSquare:
            length = model.get_NumericInt(ids.square_side) / 2;
            break;
        case ksCircle:
            length = model.get_NumericInt(ids.circle_radius);
            break;
        case ksHexagon:
            length = model.get_NumericInt(ids.hexagon_radius);
            break;
        default:
            m_Radius = 0.0;
            return;
    }
    // A NaN cell size also fails the test and gives 0. Example: a square side of 25 halves to 12
    // by integer division; over cells of 5 that is 2.4, and get_RadiusCells gives 2.
    m_Radius = cell_size > 0.0 ? static_cast<double>(length) / cell_size : 0.0;
}

int32_t CStencilTraits::get_RadiusCells() const {
    if (!(m_Radius > 0.0)) return 0;  // also NaN
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined in C++.
    if (m_Radius >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(TruncateToCells(m_Radius));
}

double TruncateToCells(double quotient) {
    if (!std::isfinite(quotient)) return std::trunc(quotient);
    const double whole = std::round(quotient);
    const double magnitude = std::fabs(whole) > 1.0 ? std::fabs(whole) : 1.0;
    // The tolerance grows with the value. For 33 over 1.1 the gap to 30 is about 3.6e-15, under 8
    // × 2.2e-16 × 30 ≈ 5.3e-14, so 30 is kept. For 2.5 the gap of 0.5 is far over the tolerance,
    // so trunc gives 2.
    if (std::fabs(whole - quotient) <= 8.0 * std::numeric_limits<double>::epsilon() * magnitude) return whole;
    return std::trunc(quotient);
}

}  // namespace vlm
