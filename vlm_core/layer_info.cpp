/*
 * Converts and copies layer records between the integer and float kinds, and phrases the checks on
 * background and no-data values. CloneRecord converts no-data and background through ConvertValue
 * before building anything, then copies the shared fields with CopyNameToBand. Both clone methods
 * of each instantiation route through it. CopyLayerInfo uses the same field copy for integer
 * records, but it leaves band count at its default and can skip the source file.
 */
#include "layer_info.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/numeric/conversion/cast.hpp>

#include "census.h"
#include "textconv.h"
#include "vlm_services.h"

namespace vlm {

const wchar_t* const LAYER_INFO_LIB_BUILTIN = L"built-in";

int32_t LayerValueToINT32(float value) {
    // Checked first, because every comparison with NaN is false, so NaN would slip past both
    // bounds below.
    if (std::isnan(value)) throw boost::numeric::bad_numeric_cast();
    // 2147483648 is 2^31 and exact in float, so the bounds are exact; -3.9 gives -3, and
    // 2147483520.0f, the largest float below 2^31, passes.
    if (value <= -2147483648.0f) throw boost::numeric::negative_overflow();
    if (value >= 2147483648.0f) throw boost::numeric::positive_overflow();
    return static_cast<int32_t>(value);  // truncation toward zero
}

// -5 gives 5, while 7 and 0 stay as they are; INT32_MIN stays itself because its negation
// overflows int32.
int32_t BackgroundValueKept(int32_t given) { return given < 0 && given != INT32_MIN ? -given : given; }

std::wstring BackgroundValueProblem(int32_t given) {
    return given == INT32_MIN ? L"has no absolute value in the 32-bit integer range" : std::wstring();
}

std::wstring DeclaredNoDataConflict(const std::wstring& given, int32_t given_value, int32_t declared) {
    // Agreement is judged on CensusAbs of both values, not on the values themselves.
    if (CensusAbs(given_value) == CensusAbs(declared)) return std::wstring();
    return wfmt(L"holds \"%s\", but the band declares %s", given,
                declared == std::numeric_limits<int32_t>::min() ? std::wstring(L"a no-data value that is no 32-bit integer")
                                                                 : wfmt(L"the no-data value %d", declared));
}

std::wstring BackgroundZeroAdvice() {
    return L"If 0 marks the cells outside the map, keep 0 as the no-data value (x in field 7 of its batch line) and "
           L"choose a background value whose absolute value no cell holds (field 3, or the background value in the "
           L"layer dialog); if 0 is a class, give the layer a no-data value whose absolute value no cell holds (field "
           L"7, or the no-data value in the layer dialog).";
}

namespace {

// Only declared, so a To/From pair without a specialization below fails at link time.
template <typename To, typename From>
To ConvertValue(From value);

template <>
int32_t ConvertValue<int32_t, int32_t>(int32_t value) { return value; }
template <>
float ConvertValue<float, float>(float value) { return value; }
// Integers beyond 2^24 may round, for example 16777217 becomes 16777216.
template <>
float ConvertValue<float, int32_t>(int32_t value) { return static_cast<float>(value); }
// The only conversion here that can throw.
template <>
int32_t ConvertValue<int32_t, float>(float value) { return LayerValueToINT32(value); }

// Fields 1 to 17 (name to band, the driver texts included), which copies and
// clones of either kind carry over alike.
template <typename To, typename From>
void CopyNameToBand(const ILayer_INFO<From>& src, ILayer_INFO<To>& dst) {
    // Driver texts are copied as well, replacing those given to the destination's constructor.
    dst.set_NameInternal(src.get_NameInternal());
    dst.set_NameCPF(src.get_NameCPF());
    dst.set_FilePath(src.get_FilePath());
    dst.set_FileExtension(src.get_FileExtension());
    dst.set_IOInfo(src.get_IOInfo());
    dst.set_Description(src.get_Description());
    dst.set_DriverLib(src.get_DriverLib());
    dst.set_DriverName(src.get_DriverName());
    dst.set_DriverID(src.get_DriverID());
    dst.set_XLL(src.get_XLL());
    dst.set_YLL(src.get_YLL());
    dst.set_XUR(src.get_XUR());
    dst.set_YUR(src.get_YUR());
    dst.set_CellSize(src.get_CellSize());
    dst.set_RowCount(src.get_RowCount());
    dst.set_ColCount(src.get_ColCount());
    dst.set_Band(src.get_Band());
}

// Fields 1 to 21 from source into a fresh record of kind To; the source
// file stays empty.
template <typename To, typename From>
std::unique_ptr<ILayer_INFO<To>> CloneRecord(const ILayer_INFO<From>& src) {
    // Convert first, so that a value that cannot be converted leaves nothing behind.
    const To nodata = ConvertValue<To, From>(src.get_NoDataValue());
    const To background = ConvertValue<To, From>(src.get_BackgroundValue());
    // CopyNameToBand overwrites the built-in driver texts set here with the source's.
    auto dst = std::make_unique<CLayer_INFO<To>>(L"", L"", LAYER_INFO_LIB_BUILTIN);
    CopyNameToBand(src, *dst);
    dst->set_BandCount(src.get_BandCount());
    dst->set_AllowClassZero(src.get_AllowClassZero());
    dst->set_NoDataValue(nodata);
    dst->set_BackgroundValue(background);
    return dst;
}

}  // namespace

template <typename T>
std::unique_ptr<ILayer_INFO<int32_t>> CLayer_INFO<T>::clone_INT32() const {
    // T is this record's kind; an integer record clones to integer with no conversion.
    return CloneRecord<int32_t, T>(*this);
}

template <typename T>
std::unique_ptr<ILayer_INFO<float>> CLayer_INFO<T>::clone_FLT32() const {
    return CloneRecord<float, T>(*this);
}

// Explicit instantiations that match the header's extern template declarations, so this file's
// member definitions serve every user.
template class CLayer_INFO<int32_t>;
template class CLayer_INFO<float>;

LayerInfoINT32Ptr create_LayerInfo_INT32(const std::wstring& driver_id, const std::wstring& driver_name,
                                         const std::wstring& driver_lib) {
    return std::make_shared<CLayer_INFO<int32_t>>(driver_id, driver_name, driver_lib);
}

LayerInfoFLT32Ptr create_LayerInfo_FLT32(const std::wstring& driver_id, const std::wstring& driver_name,
                                         const std::wstring& driver_lib) {
    return std::make_shared<CLayer_INFO<float>>(driver_id, driver_name, driver_lib);
}

LayerInfoINT32Ptr CopyLayerInfo(const LayerInfoINT32Ptr& source, bool exclude_source) {
    dbg_Checkpoint(11);
    auto dst = std::make_shared<CLayer_INFO<int32_t>>(L"", L"", LAYER_INFO_LIB_BUILTIN);
    // A null source yields the fresh built-in record unchanged.
    if (!source) return dst;
    const ILayer_INFO<int32_t>& src = *source;
    // exclude_source affects only the source file name; band count is never copied and keeps its
    // default of 1.
    if (!exclude_source) dst->set_NameExternal(src.get_NameExternal());
    CopyNameToBand(src, *dst);
    dst->set_AllowClassZero(src.get_AllowClassZero());
    dst->set_NoDataValue(src.get_NoDataValue());
    dst->set_BackgroundValue(src.get_BackgroundValue());
    return dst;
}

}  // namespace vlm
