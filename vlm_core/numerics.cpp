/*
 * Keeps the analysis's numeric parameters in a fixed table of 40 slots, indexed by id minus 30000,
 * which the constructor fills once from kNumerics; it also sorts ids by how a value read from a
 * model file must look. Each slot holds a CParameter_Numeric whose value changes only through
 * set_Value, which tells the change tracker about a real change before it stores. The
 * status-returning accessors look ids up through find, or find_ranged for range queries, and the
 * OrThrow forms wrap them. Whole-number reads go through to_int32. NumericValueProblem relies on
 * UseOf's three-way split and never on the stored ranges.
 */
#include "numerics.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include <boost/format.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include "options.h"
#include "vlm_services.h"

namespace vlm {

CParameter_Numeric::CParameter_Numeric(const std::wstring& name, double value, double minimum, double maximum)
    : m_Name(name), m_Value(value), m_Min(minimum), m_Max(maximum) {}

// The value is stored whether or not a notification went out. Equal values, and a NaN on either
// side, compare neither less nor greater, so the tracker hears nothing. The tracker is told before
// the store, so if NotifyChange throws, the old value stays.
void CParameter_Numeric::set_Value(double value) {
    if (value < m_Value || value > m_Value) {
        auto tracker = get_ChangeTracker();
        if (tracker) tracker->NotifyChange(true);
    }
    m_Value = value;
}

namespace {

// One row of kNumerics: the id picks the table slot, and the name, value, minimum and maximum go
// straight to the CParameter_Numeric constructor.
struct NumericDefinition {
    int32_t id;
    const wchar_t* name;
    double value;
    double minimum;
    double maximum;
};

// Creation order of the numerics with their defaults and ranges.
const NumericDefinition kNumerics[] = {
    {clBGND_PART_EDGE_VAL, L"clBGND_PART_EDGE_VAL", 0, 0, 100},
    {pclSEARCH_RADIUS, L"pclSEARCH_RADIUS", -1, 30, 3000},
    {pclEDGE_DEPTH_FIXED_VAL, L"pclEDGE_DEPTH_FIXED_VAL", -1, 30, 1000},
    {clTHRESHOLD_DISTANCE, L"clTHRESHOLD_DISTANCE", -1, 30, 1000},
    {lMAX_CLASS_NUMBER, L"lMAX_CLASS_NUMBER", -1, 1, 1000},
    {NEIGHBORHOOD_RULE, L"NEIGHBORHOOD_RULE", 8, 4, 8},
    {KERNEL_SHAPE, L"KERNEL_SHAPE", 0, 0, 2},
    {KERNEL_SQUARE_SIDE, L"KERNEL_SQUARE_SIDE", 100, 1, 1000},
    {KERNEL_CIRCLE_RADIUS, L"KERNEL_CIRCLE_RADIUS", 100, 1, 1000},
    {KERNEL_HEXAGON_RADIUS, L"KERNEL_HEXAGON_RADIUS", 100, 1, 1000},
    {ANALYSIS_TYPE, L"ANALYSIS_TYPE", 1, 1, 2},
    {KERNEL_SHAPE_XMWA, L"KERNEL_SHAPE_XMWA", 0, 0, 2},
    {KERNEL_SHAPE_RNOV, L"KERNEL_SHAPE_RNOV", 0, 0, 2},
    {KERNEL_SHAPE_RWOV, L"KERNEL_SHAPE_RWOV", 0, 0, 2},
    {TILE_SIZE_XUNI, L"TILE_SIZE_XUNI", 100, 1, 1000},
    {BORDER_PERCENT_XUNI, L"BORDER_PERCENT_XUNI", 0, 0, 99},
    {KERNEL_SQUARE_SIDE_XMWA, L"KERNEL_SQUARE_SIDE_XMWA", 100, 1, 1000},
    {KERNEL_CIRCLE_RADIUS_XMWA, L"KERNEL_CIRCLE_RADIUS_XMWA", 100, 1, 1000},
    {KERNEL_HEXAGON_RADIUS_XMWA, L"KERNEL_HEXAGON_RADIUS_XMWA", 100, 1, 1000},
    {KERNEL_SQUARE_SIDE_RNOV, L"KERNEL_SQUARE_SIDE_RNOV", 100, 1, 1000},
    {KERNEL_CIRCLE_RADIUS_RNOV, L"KERNEL_CIRCLE_RADIUS_RNOV", 100, 1, 1000},
    {KERNEL_HEXAGON_RADIUS_RNOV, L"KERNEL_HEXAGON_RADIUS_RNOV", 100, 1, 1000},
    {KERNEL_SQUARE_SIDE_RWOV, L"KERNEL_SQUARE_SIDE_RWOV", 100, 1, 1000},
    {KERNEL_CIRCLE_RADIUS_RWOV, L"KERNEL_CIRCLE_RADIUS_RWOV", 100, 1, 1000},
    {KERNEL_HEXAGON_RADIUS_RWOV, L"KERNEL_HEXAGON_RADIUS_RWOV", 100, 1, 1000},
    {SAMPLE_COUNT_RNOV, L"SAMPLE_COUNT_RNOV", 100, 0, 0},
    {SAMPLE_COUNT_RWOV, L"SAMPLE_COUNT_RWOV", 100, 0, 0},
    {KERNEL_CIRCLE_RADIUS_PUPP, L"KERNEL_CIRCLE_RADIUS_PUPP", 100, 1, 1000},
    {KERNEL_HEXAGON_RADIUS_PUPP, L"KERNEL_HEXAGON_RADIUS_PUPP", 100, 1, 1000},
    {KERNEL_SQUARE_SIDE_PUPP, L"KERNEL_SQUARE_SIDE_PUPP", 100, 1, 1000},
    {BORDER_PERCENT_PUPP, L"BORDER_PERCENT_PUPP", 0, 0, 99},
    {BORDER_PERCENT_XMWA, L"BORDER_PERCENT_XMWA", 0, 0, 99},
    {BORDER_PERCENT_RWOV, L"BORDER_PERCENT_RWOV", 0, 0, 99},
    {BORDER_PERCENT_RNOV, L"BORDER_PERCENT_RNOV", 0, 0, 99},
    {KERNEL_SHAPE_PUPP, L"KERNEL_SHAPE_PUPP", 0, 0, 2},
};

// Truncation toward zero with a range test: a value outside the 32-bit range
// (or not a number) raises boost::numeric::bad_numeric_cast.
int32_t to_int32(double value) {
    // NaN is refused up front with bad_numeric_cast. Infinities and other values outside the
    // 32-bit range are refused by numeric_cast's range test after trunc, which turns 2.9 into 2
    // and -2.9 into -2.
    if (std::isnan(value)) throw boost::numeric::bad_numeric_cast();
    return boost::numeric_cast<int32_t>(std::trunc(value));
}

}  // namespace

class CNumerics : public INumerics {
public:
    // Each row lands in slot id minus 30000, so 30012 goes to slot 12. Ids absent from kNumerics
    // leave their slot null, and find reports them as having no record. m_Ids keeps the row order,
    // not the id order.
    CNumerics() {
        dbg_Checkpoint(1050);
        for (const auto& def : kNumerics) {
            m_Table[static_cast<size_t>(def.id - NUMERIC_ID_BASE)] =
                std::make_shared<CParameter_Numeric>(def.name, def.value, def.minimum, def.maximum);
            m_Ids.push_back(def.id);
        }
    }

    int32_t set_Value(int32_t id, double value) override {
        CParameter_Numeric* record = find(id);
        if (!record) return vlmFailure;
        // Any exception from the record's setter, such as one thrown by the change tracker's
        // notification, becomes vlmNumericSetterError instead of escaping.
        try {
            record->set_Value(value);
        } catch (...) {
            return vlmNumericSetterError;
        }
        return vlmSuccess;
    }

    int32_t set_ValueInt(int32_t id, int32_t value) override {
        // The neighbour rule knows only the 4-cell and the 8-cell neighbourhood.
        if (id == NEIGHBORHOOD_RULE && value != 4 && value != 8) return vlmFailure;
        // An int32 converts to double exactly, so the stored value is the integer given.
        return set_Value(id, static_cast<double>(value));
    }

    int32_t get_Value(int32_t id, double& value) const override {
        // The value is cleared first, so a caller that ignores the status reads 0 for an unknown
        // id.
        value = 0.0;
        const CParameter_Numeric* record = find(id);
        if (!record) return vlmFailure;
        value = record->get_Value();
        return vlmSuccess;
    }

    int32_t get_ValueInt(int32_t id, int32_t& value) const override {
        value = 0;
        double v = 0.0;
        const int32_t status = get_Value(id, v);
        if (status != vlmSuccess) return status;
        // This is not caught here: a stored value beyond the 32-bit range throws out of this call
        // instead of returning a status. The default -1 of pclSEARCH_RADIUS reads as -1.
        value = to_int32(v);
        return vlmSuccess;
    }

    void set_ValueIntOrThrow(int32_t id, int32_t value) override {
        // Each OrThrow form maps any non-success status, including vlmNumericSetterError, to the
        // same bad-id message. get_ValueIntOrThrow can also pass on bad_numeric_cast from
        // get_ValueInt.
        if (set_ValueInt(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
    }
    void set_ValueOrThrow(int32_t id, double value) override {
        if (set_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
    }
    int32_t get_ValueIntOrThrow(int32_t id) const override {
        int32_t value = 0;
        if (get_ValueInt(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
        return value;
    }
    double get_ValueOrThrow(int32_t id) const override {
        double value = 0.0;
        if (get_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
        return value;
    }

    int32_t get_Range(int32_t id, double& minimum, double& maximum) const override {
        // find_ranged refuses clBGND_PART_EDGE_VAL (30000) even though it has a record, so its
        // range cannot be read here.
        const CParameter_Numeric* record = find_ranged(id);
        if (!record) return vlmFailure;
        minimum = record->get_Min();
        maximum = record->get_Max();
        return vlmSuccess;
    }

    int32_t get_RangeInt(int32_t id, int32_t& minimum, int32_t& maximum) const override {
        const CParameter_Numeric* record = find_ranged(id);
        if (!record) return vlmFailure;
        // Every range end in kNumerics is a whole number within 32 bits, so each converts
        // unchanged; the SAMPLE_COUNT rows give 0 and 0.
        minimum = to_int32(record->get_Min());
        maximum = to_int32(record->get_Max());
        return vlmSuccess;
    }

    int32_t is_InRange(int32_t id, double value, bool& result) const override {
        const CParameter_Numeric* record = find_ranged(id);
        if (!record) return vlmFailure;
        // Both ends count as inside: KERNEL_SQUARE_SIDE with 1000 gives true and with 1000.5 gives
        // false. A NaN value gives false because both comparisons fail.
        result = record->get_Min() <= value && value <= record->get_Max();
        return vlmSuccess;
    }

    int32_t is_InRangeInt(int32_t id, int32_t value, bool& result) const override {
        return is_InRange(id, static_cast<double>(value), result);
    }

    std::wstring get_NameOf(int32_t x) const override {
        // This may throw BAD_ID_OR_INDEX for a number that is neither an id nor an index. Both
        // 30012 and 12 reach place 12. 30050 reaches place 50 and gives BAD_ID_VALUE, as does
        // 30001, whose slot is empty.
        const int32_t place = IdOrIndexToPlace(x, NUMERIC_ID_BASE);
        if (place >= NUMERIC_SLOT_COUNT) return BAD_ID_VALUE;
        const auto& record = m_Table[static_cast<size_t>(place)];
        return record ? record->get_Name() : std::wstring(BAD_ID_VALUE);
    }

    const std::vector<int32_t>& get_Ids() const override { return m_Ids; }

private:
    static std::string bad_id(int32_t id) { return (boost::format("Bad numeric property id: %d") % id).str(); }

    CParameter_Numeric* find(int32_t id) const {
        // Subtracting in 64 bits keeps an id near the int32 minimum from overflowing before the
        // range test.
        const int64_t place = static_cast<int64_t>(id) - NUMERIC_ID_BASE;
        if (place < 0 || place >= NUMERIC_SLOT_COUNT) return nullptr;
        return m_Table[static_cast<size_t>(place)].get();
    }

    // The range operations refuse the id 30000 itself as well; an id without
    // a record is refused too rather than read.
    CParameter_Numeric* find_ranged(int32_t id) const {
        if (id <= NUMERIC_ID_BASE || id >= NUMERIC_ID_END) return nullptr;
        return find(id);
    }

    // Slot i holds id 30000 + i; the empty slots stay null for the object's life.
    std::array<std::shared_ptr<CParameter_Numeric>, NUMERIC_SLOT_COUNT> m_Table;
    // Only the constructor fills this; get_Ids hands out a reference to it.
    std::vector<int32_t> m_Ids;
};

std::shared_ptr<INumerics> create_Numerics() { return std::make_shared<CNumerics>(); }

namespace {
// How the program uses a numeric: data, not branches.
enum class NumericUse { Real, Truncated, Whole };

// Linear scan: kWhole is checked before kReal, and any id in neither list, such as the tile size,
// kernel sizes or border percentages, falls to Truncated.
NumericUse UseOf(int32_t id) {
    // Sizes in metres (tile side, window sizes) are held as stored, and the
    // check refuses one that is not a whole number; the neighbour rule is held as stored so
    // that the check refuses a value other than 4 or 8 rather than the run
    // quietly keeping the default.
    static const int32_t kWhole[] = {ANALYSIS_TYPE,     KERNEL_SHAPE,      KERNEL_SHAPE_XMWA, KERNEL_SHAPE_RNOV,
                                     KERNEL_SHAPE_RWOV, KERNEL_SHAPE_PUPP, SAMPLE_COUNT_RNOV, SAMPLE_COUNT_RWOV,
                                     lMAX_CLASS_NUMBER};
    static const int32_t kReal[] = {pclSEARCH_RADIUS, pclEDGE_DEPTH_FIXED_VAL, clTHRESHOLD_DISTANCE};
    for (int32_t w : kWhole)
        if (w == id) return NumericUse::Whole;
    for (int32_t r : kReal)
        if (r == id) return NumericUse::Real;
    return NumericUse::Truncated;
}
}  // namespace

bool NumericChoosesTheRun(int32_t id) {
    static const int32_t kChoosing[] = {ANALYSIS_TYPE,     NEIGHBORHOOD_RULE, KERNEL_SHAPE_XMWA,
                                        KERNEL_SHAPE_RNOV, KERNEL_SHAPE_RWOV, KERNEL_SHAPE_PUPP};
    for (int32_t c : kChoosing)
        if (c == id) return true;
    return false;
}

std::wstring NumericValueProblem(int32_t id, double value) {
    // This is checked first for every use, so Real ids also refuse infinity and NaN.
    if (!std::isfinite(value)) return L"which is not a finite number";
    const NumericUse use = UseOf(id);
    if (use == NumericUse::Real) return std::wstring();
    // The range test runs on the truncated value: 2147483647.9 passes because it truncates to
    // 2147483647, while 2147483648.0 is refused.
    const double whole = std::trunc(value);
    if (whole < -2147483648.0 || whole > 2147483647.0) return L"which lies outside the 32-bit whole-number range";
    // Only Whole ids refuse a fraction: 2.5 fails for ANALYSIS_TYPE but is accepted for
    // TILE_SIZE_XUNI, which reads it as 2.
    if (use == NumericUse::Whole && whole != value) return L"which is not a whole number";
    return std::wstring();
}

}  // namespace vlm
