// Layer information record: everything known about one raster layer apart
// from its cells (origin, driver, georeference, size, band, no-data and
// background values). Two kinds: integer (class and patch-id layers) and
// float (float layers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm {

template <typename T>
class ILayer_INFO;

using ILayer_INFO_INT32 = ILayer_INFO<int32_t>;
using ILayer_INFO_FLT32 = ILayer_INFO<float>;
using LayerInfoINT32Ptr = std::shared_ptr<ILayer_INFO<int32_t>>;
using LayerInfoFLT32Ptr = std::shared_ptr<ILayer_INFO<float>>;

// Default values of a fresh record.
constexpr double LAYER_INFO_UNSET_DOUBLE = -1.0;
constexpr int32_t LAYER_INFO_UNSET_INT = -1;
constexpr int32_t LAYER_INFO_DEFAULT_NODATA = 9999;
constexpr int32_t LAYER_INFO_DEFAULT_BACKGROUND = 999;

// The driver library text of the built-in drivers' records.
extern const wchar_t* const LAYER_INFO_LIB_BUILTIN;  // "built-in"

// The record. A plain value holder: every setter stores what it is given.
// Text getters answer the record's own text, valid until the field is set
// again or the record goes.
template <typename T>
class ILayer_INFO {
public:
    using value_type = T;

    // Getters, fields 0 to 21.
    virtual const std::wstring& get_NameExternal() const = 0;  // source file
    virtual const std::wstring& get_NameInternal() const = 0;  // display name
    virtual const std::wstring& get_NameCPF() const = 0;       // class descriptor file
    virtual const std::wstring& get_FilePath() const = 0;
    virtual const std::wstring& get_FileExtension() const = 0;
    virtual const std::wstring& get_IOInfo() const = 0;
    virtual const std::wstring& get_Description() const = 0;
    virtual const std::wstring& get_DriverLib() const = 0;
    virtual const std::wstring& get_DriverName() const = 0;
    virtual const std::wstring& get_DriverID() const = 0;
    virtual double get_XLL() const = 0;
    virtual double get_YLL() const = 0;
    virtual double get_XUR() const = 0;
    virtual double get_YUR() const = 0;
    virtual double get_CellSize() const = 0;
    virtual int32_t get_RowCount() const = 0;
    virtual int32_t get_ColCount() const = 0;
    virtual int32_t get_Band() const = 0;
    virtual int32_t get_BandCount() const = 0;
    virtual bool get_AllowClassZero() const = 0;
    virtual T get_NoDataValue() const = 0;
    virtual T get_BackgroundValue() const = 0;

    // Setters, same order.
    virtual void set_NameExternal(const std::wstring& value) = 0;
    virtual void set_NameInternal(const std::wstring& value) = 0;
    virtual void set_NameCPF(const std::wstring& value) = 0;
    virtual void set_FilePath(const std::wstring& value) = 0;
    virtual void set_FileExtension(const std::wstring& value) = 0;
    virtual void set_IOInfo(const std::wstring& value) = 0;
    virtual void set_Description(const std::wstring& value) = 0;
    virtual void set_DriverLib(const std::wstring& value) = 0;
    virtual void set_DriverName(const std::wstring& value) = 0;
    virtual void set_DriverID(const std::wstring& value) = 0;
    virtual void set_XLL(double value) = 0;
    virtual void set_YLL(double value) = 0;
    virtual void set_XUR(double value) = 0;
    virtual void set_YUR(double value) = 0;
    virtual void set_CellSize(double value) = 0;
    virtual void set_RowCount(int32_t value) = 0;
    virtual void set_ColCount(int32_t value) = 0;
    virtual void set_Band(int32_t value) = 0;
    virtual void set_BandCount(int32_t value) = 0;
    virtual void set_AllowClassZero(bool value) = 0;
    virtual void set_NoDataValue(T value) = 0;
    virtual void set_BackgroundValue(T value) = 0;

    // A new record of the integer (float) kind with this record's content,
    // source file excepted (it starts empty). The float-to-integer clone
    // truncates no-data and background toward zero and throws
    // boost::numeric::negative_overflow / positive_overflow (or
    // bad_numeric_cast for a value that is not a number) when a value
    // cannot be represented. The caller owns the result.
    virtual std::unique_ptr<ILayer_INFO<int32_t>> clone_INT32() const = 0;
    virtual std::unique_ptr<ILayer_INFO<float>> clone_FLT32() const = 0;

    virtual ~ILayer_INFO() = default;
};

// The one implementation of both kinds.
template <typename T>
class CLayer_INFO final : public ILayer_INFO<T> {
public:
    CLayer_INFO(const std::wstring& driver_id, const std::wstring& driver_name, const std::wstring& driver_lib)
        : m_DriverLib(driver_lib), m_DriverName(driver_name), m_DriverID(driver_id) {}

    const std::wstring& get_NameExternal() const override { return m_NameExternal; }
    const std::wstring& get_NameInternal() const override { return m_NameInternal; }
    const std::wstring& get_NameCPF() const override { return m_NameCPF; }
    const std::wstring& get_FilePath() const override { return m_FilePath; }
    const std::wstring& get_FileExtension() const override { return m_FileExtension; }
    const std::wstring& get_IOInfo() const override { return m_IOInfo; }
    const std::wstring& get_Description() const override { return m_Description; }
    const std::wstring& get_DriverLib() const override { return m_DriverLib; }
    const std::wstring& get_DriverName() const override { return m_DriverName; }
    const std::wstring& get_DriverID() const override { return m_DriverID; }
    double get_XLL() const override { return m_XLL; }
    double get_YLL() const override { return m_YLL; }
    double get_XUR() const override { return m_XUR; }
    double get_YUR() const override { return m_YUR; }
    double get_CellSize() const override { return m_CellSize; }
    int32_t get_RowCount() const override { return m_RowCount; }
    int32_t get_ColCount() const override { return m_ColCount; }
    int32_t get_Band() const override { return m_Band; }
    int32_t get_BandCount() const override { return m_BandCount; }
    bool get_AllowClassZero() const override { return m_AllowClassZero; }
    T get_NoDataValue() const override { return m_NoDataValue; }
    T get_BackgroundValue() const override { return m_BackgroundValue; }

    void set_NameExternal(const std::wstring& value) override { m_NameExternal = value; }
    void set_NameInternal(const std::wstring& value) override { m_NameInternal = value; }
    void set_NameCPF(const std::wstring& value) override { m_NameCPF = value; }
    void set_FilePath(const std::wstring& value) override { m_FilePath = value; }
    void set_FileExtension(const std::wstring& value) override { m_FileExtension = value; }
    void set_IOInfo(const std::wstring& value) override { m_IOInfo = value; }
    void set_Description(const std::wstring& value) override { m_Description = value; }
    void set_DriverLib(const std::wstring& value) override { m_DriverLib = value; }
    void set_DriverName(const std::wstring& value) override { m_DriverName = value; }
    void set_DriverID(const std::wstring& value) override { m_DriverID = value; }
    void set_XLL(double value) override { m_XLL = value; }
    void set_YLL(double value) override { m_YLL = value; }
    void set_XUR(double value) override { m_XUR = value; }
    void set_YUR(double value) override { m_YUR = value; }
    void set_CellSize(double value) override { m_CellSize = value; }
    void set_RowCount(int32_t value) override { m_RowCount = value; }
    void set_ColCount(int32_t value) override { m_ColCount = value; }
    void set_Band(int32_t value) override { m_Band = value; }
    void set_BandCount(int32_t value) override { m_BandCount = value; }
    void set_AllowClassZero(bool value) override { m_AllowClassZero = value; }
    void set_NoDataValue(T value) override { m_NoDataValue = value; }
    void set_BackgroundValue(T value) override { m_BackgroundValue = value; }

    std::unique_ptr<ILayer_INFO<int32_t>> clone_INT32() const override;
    std::unique_ptr<ILayer_INFO<float>> clone_FLT32() const override;

private:
    std::wstring m_NameExternal;
    std::wstring m_NameInternal;
    std::wstring m_NameCPF;
    std::wstring m_FilePath;
    std::wstring m_FileExtension;
    std::wstring m_IOInfo;
    std::wstring m_Description;
    std::wstring m_DriverLib;
    std::wstring m_DriverName;
    std::wstring m_DriverID;
    double m_XLL = LAYER_INFO_UNSET_DOUBLE;
    double m_YLL = LAYER_INFO_UNSET_DOUBLE;
    double m_XUR = LAYER_INFO_UNSET_DOUBLE;
    double m_YUR = LAYER_INFO_UNSET_DOUBLE;
    double m_CellSize = LAYER_INFO_UNSET_DOUBLE;
    int32_t m_RowCount = LAYER_INFO_UNSET_INT;
    int32_t m_ColCount = LAYER_INFO_UNSET_INT;
    int32_t m_Band = 1;
    int32_t m_BandCount = 1;
    bool m_AllowClassZero = true;
    T m_NoDataValue = static_cast<T>(LAYER_INFO_DEFAULT_NODATA);
    T m_BackgroundValue = static_cast<T>(LAYER_INFO_DEFAULT_BACKGROUND);
};

using CLayer_INFO_INT32 = CLayer_INFO<int32_t>;
using CLayer_INFO_FLT32 = CLayer_INFO<float>;

// New records (driver identifier, driver name, driver library).
LayerInfoINT32Ptr create_LayerInfo_INT32(const std::wstring& driver_id, const std::wstring& driver_name,
                                         const std::wstring& driver_lib);
LayerInfoFLT32Ptr create_LayerInfo_FLT32(const std::wstring& driver_id, const std::wstring& driver_name,
                                         const std::wstring& driver_lib);

// A new integer record copied from source: the source file only when
// exclude_source is false; fields 1 to 17 (driver texts included) and
// allow class zero, no-data, background; band count stays 1. An empty
// source gives a fresh record with empty driver id and name and driver
// library "built-in".
LayerInfoINT32Ptr CopyLayerInfo(const LayerInfoINT32Ptr& source, bool exclude_source);

// Converts a float no-data or background value to the integer kind:
// truncation toward zero; throws the conversion library's overflow errors
// for values at or beyond +/-2147483648 and bad_numeric_cast for NaN.
int32_t LayerValueToINT32(float value);

// The background value a layer record keeps for the value the user or the
// model file gives: its absolute value, as the census reads it. Kept as -5,
// the moving window's fill and declared no-data became +5, and every window
// whose value truly is 5 was taken for no window at all. -2147483648 has no
// absolute value in 32 bits and stays itself.
int32_t BackgroundValueKept(int32_t given);

// Why a background value cannot be taken, to follow "which" (-2147483648,
// whose absolute value the census would read, has none), or empty.
std::wstring BackgroundValueProblem(int32_t given);

// What to do where the background value 0 meets the no-data value 0: the
// two readings of 0 a map can have, and where each is given.
std::wstring BackgroundZeroAdvice();

// Why a layer cannot take the no-data value the user gave (|given|, as
// written) for a band that declares its own (|declared|; -2147483648 for one
// that is no 32-bit integer): the band's cells of its value would be read as a
// class, or a class would be dropped. Empty when the two agree.
std::wstring DeclaredNoDataConflict(const std::wstring& given, int32_t given_value, int32_t declared);

extern template class CLayer_INFO<int32_t>;
extern template class CLayer_INFO<float>;

}  // namespace vlm
