// One zone of a tile raster: a connected piece of cells of one tile id whose
// cells are kept as records in the group's buffer file, and the visitors that
// receive them.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

namespace vlm {

class CCheckMap;

// Receiver of cells (store row and column).
class CCell_Visitor {
public:
    virtual void Visit(int32_t row, int32_t col) = 0;

protected:
    ~CCell_Visitor() = default;
};

class IAOI_Patch {
public:
    virtual int32_t GetId() const = 0;
    // Hands the visitor every cell of the zone, in the order they were written.
    virtual void VisitCells(CCell_Visitor& visitor) = 0;
    virtual ~IAOI_Patch() = default;
};

class CAOI_Patch : public IAOI_Patch {
public:
    // The zone's records start at the stream's current put position.
    CAOI_Patch(int32_t id, std::fstream& buf_file);
    int32_t GetId() const override { return m_Id; }
    void VisitCells(CCell_Visitor& visitor) override;
    // Appends one record (row, column) for a cell of the zone.
    void WriteCell(int32_t row, int32_t col);
    int32_t get_CellCount() const { return m_CellCount; }

private:
    int32_t m_Id;
    int32_t m_CellCount = 0;
    std::fstream& m_BufFILE;
    std::streampos m_Start;
};

}  // namespace vlm

// Marks the visited cells in a bit map (cells outside the map are ignored).
class CAOI_Mask : public vlm::CCell_Visitor {
public:
    explicit CAOI_Mask(vlm::CCheckMap* map) : m_Map(map) {}
    void Visit(int32_t row, int32_t col) override;

private:
    vlm::CCheckMap* m_Map;
};
