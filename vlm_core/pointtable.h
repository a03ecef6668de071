// The point table of user-provided sample points and its file (".vpl").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

// One sample point: identifier and cell position in the landscape.
struct PointRecord {
    int32_t m_ID = 0;
    int32_t m_Row = 0;
    int32_t m_Col = 0;
    bool operator==(const PointRecord& other) const {
        return m_ID == other.m_ID && m_Row == other.m_Row && m_Col == other.m_Col;
    }
};

class IPointTable {
public:
    virtual int32_t get_IdxBegin() const = 0;
    virtual int32_t get_Count() const = 0;
    // 1 on success; 10 on failure (open failure and missing signature logged).
    virtual int32_t Load(const std::wstring& path) = 0;
    virtual int32_t Save(const std::wstring& path) = 0;
    virtual PointRecord get_Point(int32_t idx) const = 0;
    virtual ~IPointTable() = default;
};

class CPointTable : public IPointTable {
public:
    int32_t get_IdxBegin() const override { return 0; }
    int32_t get_Count() const override { return static_cast<int32_t>(m_Points.size()); }
    int32_t Load(const std::wstring& path) override;
    int32_t Save(const std::wstring& path) override;
    PointRecord get_Point(int32_t idx) const override;

private:
    std::vector<PointRecord> m_Points;
};

std::shared_ptr<IPointTable> CreatePointTable();

}  // namespace vlm
