// The numerics store: the numeric parameters of an analysis, each with a range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

// "BAD_ID_VALUE" and "Bad id or index" (defined with the options store).
extern const wchar_t* const BAD_ID_VALUE;
extern const char* const BAD_ID_OR_INDEX;

// Numeric ids. The table covers 30000 .. 30039; 30001, 30002, 30004, 30007
// and 30008 hold no numeric.
constexpr int32_t NUMERIC_ID_BASE = 30000;
constexpr int32_t NUMERIC_SLOT_COUNT = 40;
constexpr int32_t NUMERIC_ID_END = NUMERIC_ID_BASE + NUMERIC_SLOT_COUNT;  // 30040

constexpr int32_t clBGND_PART_EDGE_VAL = 30000;
constexpr int32_t pclSEARCH_RADIUS = 30003;
constexpr int32_t pclEDGE_DEPTH_FIXED_VAL = 30005;
constexpr int32_t clTHRESHOLD_DISTANCE = 30006;
constexpr int32_t lMAX_CLASS_NUMBER = 30009;
constexpr int32_t NEIGHBORHOOD_RULE = 30010;
constexpr int32_t KERNEL_SHAPE = 30011;
constexpr int32_t KERNEL_SQUARE_SIDE = 30012;
constexpr int32_t KERNEL_CIRCLE_RADIUS = 30013;
constexpr int32_t KERNEL_HEXAGON_RADIUS = 30014;
constexpr int32_t ANALYSIS_TYPE = 30015;
constexpr int32_t KERNEL_SHAPE_XMWA = 30016;
constexpr int32_t KERNEL_SHAPE_RNOV = 30017;
constexpr int32_t KERNEL_SHAPE_RWOV = 30018;
constexpr int32_t TILE_SIZE_XUNI = 30019;
constexpr int32_t BORDER_PERCENT_XUNI = 30020;
constexpr int32_t KERNEL_SQUARE_SIDE_XMWA = 30021;
constexpr int32_t KERNEL_CIRCLE_RADIUS_XMWA = 30022;
constexpr int32_t KERNEL_HEXAGON_RADIUS_XMWA = 30023;
constexpr int32_t KERNEL_SQUARE_SIDE_RNOV = 30024;
constexpr int32_t KERNEL_CIRCLE_RADIUS_RNOV = 30025;
constexpr int32_t KERNEL_HEXAGON_RADIUS_RNOV = 30026;
constexpr int32_t KERNEL_SQUARE_SIDE_RWOV = 30027;
constexpr int32_t KERNEL_CIRCLE_RADIUS_RWOV = 30028;
constexpr int32_t KERNEL_HEXAGON_RADIUS_RWOV = 30029;
constexpr int32_t SAMPLE_COUNT_RNOV = 30030;
constexpr int32_t SAMPLE_COUNT_RWOV = 30031;
constexpr int32_t KERNEL_CIRCLE_RADIUS_PUPP = 30032;
constexpr int32_t KERNEL_HEXAGON_RADIUS_PUPP = 30033;
constexpr int32_t KERNEL_SQUARE_SIDE_PUPP = 30034;
constexpr int32_t BORDER_PERCENT_PUPP = 30035;
constexpr int32_t BORDER_PERCENT_XMWA = 30036;
constexpr int32_t BORDER_PERCENT_RWOV = 30037;
constexpr int32_t BORDER_PERCENT_RNOV = 30038;
constexpr int32_t KERNEL_SHAPE_PUPP = 30039;

// One numeric: a value and a range fixed at creation. The range is not
// consulted when the value is set.
class CParameter_Numeric {
public:
    CParameter_Numeric(const std::wstring& name, double value, double minimum, double maximum);
    const std::wstring& get_Name() const { return m_Name; }
    double get_Value() const { return m_Value; }
    double get_Min() const { return m_Min; }
    double get_Max() const { return m_Max; }
    // Notifies the change tracker (true) first when the value is less or
    // greater than the stored one (a NaN on either side is no change).
    void set_Value(double value);

private:
    std::wstring m_Name;
    double m_Value;
    double m_Min;
    double m_Max;
};

class INumerics {
public:
    // 1, or 5 when the record's setter raised an error; 10 for an id without record.
    virtual int32_t set_Value(int32_t id, double value) = 0;
    // As set_Value; NEIGHBORHOOD_RULE takes 4 or 8 only (10 otherwise, unchanged).
    virtual int32_t set_ValueInt(int32_t id, int32_t value) = 0;
    // 1; 10 (value 0) for an id without record.
    virtual int32_t get_Value(int32_t id, double& value) const = 0;
    // The value truncated toward zero; 1; 10 (value 0) for an id without record.
    // A value outside the 32-bit range raises boost::numeric::bad_numeric_cast.
    virtual int32_t get_ValueInt(int32_t id, int32_t& value) const = 0;
    // Throw std::runtime_error("Bad numeric property id: %d") for any status other than 1.
    virtual void set_ValueIntOrThrow(int32_t id, int32_t value) = 0;
    virtual void set_ValueOrThrow(int32_t id, double value) = 0;
    virtual int32_t get_ValueIntOrThrow(int32_t id) const = 0;
    virtual double get_ValueOrThrow(int32_t id) const = 0;
    // Range operations: 10 for 30000 itself, for ids outside 30001 .. 30039 and
    // for ids without record.
    virtual int32_t get_Range(int32_t id, double& minimum, double& maximum) const = 0;
    // Ends converted by a range-tested conversion (boost::numeric::bad_numeric_cast on overflow).
    virtual int32_t get_RangeInt(int32_t id, int32_t& minimum, int32_t& maximum) const = 0;
    virtual int32_t is_InRange(int32_t id, double value, bool& result) const = 0;
    virtual int32_t is_InRangeInt(int32_t id, int32_t value, bool& result) const = 0;
    // Name by id (30000 + place) or by index (place); "BAD_ID_VALUE" past the
    // table; throws BAD_ID_OR_INDEX (const char*) for other numbers.
    virtual std::wstring get_NameOf(int32_t id_or_index) const = 0;
    // Ids in creation order.
    virtual const std::vector<int32_t>& get_Ids() const = 0;
    virtual ~INumerics() = default;
};

std::shared_ptr<INumerics> create_Numerics();

// Why a value read from a model file cannot be given to the numeric id, as a
// clause ("which is not a finite number"), or empty when it can. Ids the
// program uses as whole numbers (analysis type, neighbour rule, kernel
// shapes, counts) take only whole numbers within the 32-bit range; the ids
// read as whole numbers by truncation (kernel sizes, tile size, percentages)
// take finite values within that range; every other id any finite value.
// The advisory ranges of the store are not applied.
std::wstring NumericValueProblem(int32_t id, double value);

// True for the ids whose value chooses what a run is (the analysis type, the
// neighbour rule, the kernel shapes): no default may stand in for a value of theirs that
// NumericValueProblem refuses, as a run of another kind would end well.
bool NumericChoosesTheRun(int32_t id);

}  // namespace vlm
