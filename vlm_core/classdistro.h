// The class distribution of a dataset: the class census of the class layer
// joined with the class descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

class ICensus;
class ITable_ClassDescriptors;

// Questions about a stored (signed) census index. Descriptor questions use
// the index's absolute value.
class IClassDISTRO {
public:
    virtual int32_t get_ClassID(int32_t idx) const = 0;
    virtual std::wstring get_ClassName(int32_t idx) const = 0;
    virtual bool is_inside(int32_t idx) const = 0;
    virtual bool is_outside(int32_t idx) const = 0;
    virtual bool is_foreground(int32_t idx) const = 0;
    virtual bool is_nodata(int32_t idx) const = 0;
    virtual bool is_background(int32_t idx) const = 0;
    virtual double get_ClassCount() const = 0;
    virtual double get_ForegroundClassCount() const = 0;
    virtual double get_CellCount() const = 0;
    virtual double get_ForegroundCellCount() const = 0;
    virtual int32_t idx_bgn() const = 0;
    virtual int32_t idx_end() const = 0;
    virtual ~IClassDISTRO() = default;
};

class CClassDISTRO : public IClassDISTRO {
public:
    CClassDISTRO(const std::shared_ptr<ICensus>& census, const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd);

    int32_t get_ClassID(int32_t idx) const override;
    std::wstring get_ClassName(int32_t idx) const override;
    bool is_inside(int32_t idx) const override { return idx >= 2; }
    bool is_outside(int32_t idx) const override { return idx < 0 || idx == 1; }
    bool is_foreground(int32_t idx) const override;
    bool is_nodata(int32_t idx) const override { return idx == 1 || idx == -1; }
    bool is_background(int32_t idx) const override;
    double get_ClassCount() const override { return m_ClassCount; }
    double get_ForegroundClassCount() const override { return m_ForegroundClassCount; }
    double get_CellCount() const override { return m_CellCount; }
    double get_ForegroundCellCount() const override { return m_ForegroundCellCount; }
    int32_t idx_bgn() const override;
    int32_t idx_end() const override;

    // Background flag of every absolute index below idx_end (entries 0 and 1
    // false): a lookup table for the scanner's inner loop.
    const std::vector<unsigned char>& BackgroundFlags() const { return m_BackgroundFlags; }

private:
    std::shared_ptr<ICensus> m_Census;
    std::shared_ptr<ITable_ClassDescriptors> m_ClassDescriptors;
    double m_ClassCount = 0.0;
    double m_ForegroundClassCount = 0.0;
    double m_CellCount = 0.0;
    double m_ForegroundCellCount = 0.0;
    std::vector<unsigned char> m_BackgroundFlags;
};

// A new class distribution of the census and the class descriptors; both
// must be given.
std::shared_ptr<CClassDISTRO> CreateClassDistro(const std::shared_ptr<ICensus>& census,
                                                const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd);

}  // namespace vlm
