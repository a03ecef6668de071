// The patch record: one connected group of cells of one class.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vlm {

class ILayer_INT32;
class ITable_SquareVLM;
class IClassDISTRO;

// Standard and percentile scores of a patch: four groups of 19 families
// (CSD, CPS, LSD, LPS; families in PatchScoreFamily order). All 0 at start.
struct PATCH_DATA {
    double CSD_AREA = 0.0, CSD_PERIM = 0.0, CSD_GYRATE = 0.0, CSD_PARA = 0.0, CSD_SHAPE = 0.0, CSD_FRAC = 0.0, CSD_LINEAR = 0.0, CSD_CIRCUM = 0.0, CSD_CONTIG = 0.0, CSD_CORE = 0.0;
    double CSD_NCORE = 0.0, CSD_CAI = 0.0, CSD_ADEPTH = 0.0, CSD_MDEPTH = 0.0, CSD_PROX = 0.0, CSD_SIMI = 0.0, CSD_ENN = 0.0, CSD_FNN = 0.0, CSD_ECON = 0.0;
    double CPS_AREA = 0.0, CPS_PERIM = 0.0, CPS_GYRATE = 0.0, CPS_PARA = 0.0, CPS_SHAPE = 0.0, CPS_FRAC = 0.0, CPS_LINEAR = 0.0, CPS_CIRCUM = 0.0, CPS_CONTIG = 0.0, CPS_CORE = 0.0;
    double CPS_NCORE = 0.0, CPS_CAI = 0.0, CPS_ADEPTH = 0.0, CPS_MDEPTH = 0.0, CPS_PROX = 0.0, CPS_SIMI = 0.0, CPS_ENN = 0.0, CPS_FNN = 0.0, CPS_ECON = 0.0;
    double LSD_AREA = 0.0, LSD_PERIM = 0.0, LSD_GYRATE = 0.0, LSD_PARA = 0.0, LSD_SHAPE = 0.0, LSD_FRAC = 0.0, LSD_LINEAR = 0.0, LSD_CIRCUM = 0.0, LSD_CONTIG = 0.0, LSD_CORE = 0.0;
    double LSD_NCORE = 0.0, LSD_CAI = 0.0, LSD_ADEPTH = 0.0, LSD_MDEPTH = 0.0, LSD_PROX = 0.0, LSD_SIMI = 0.0, LSD_ENN = 0.0, LSD_FNN = 0.0, LSD_ECON = 0.0;
    double LPS_AREA = 0.0, LPS_PERIM = 0.0, LPS_GYRATE = 0.0, LPS_PARA = 0.0, LPS_SHAPE = 0.0, LPS_FRAC = 0.0, LPS_LINEAR = 0.0, LPS_CIRCUM = 0.0, LPS_CONTIG = 0.0, LPS_CORE = 0.0;
    double LPS_NCORE = 0.0, LPS_CAI = 0.0, LPS_ADEPTH = 0.0, LPS_MDEPTH = 0.0, LPS_PROX = 0.0, LPS_SIMI = 0.0, LPS_ENN = 0.0, LPS_FNN = 0.0, LPS_ECON = 0.0;
    void Clear();
    // Entry of a group (PatchScoreGroup) and a family (PatchScoreFamily).
    double& at(int32_t group, int32_t family);
    double at(int32_t group, int32_t family) const;
};

// The entries of PATCH_DATA in group-major order (index group * 19 + family).
extern double PATCH_DATA::* const PATCH_DATA_FIELDS[76];

inline double& PATCH_DATA::at(int32_t group, int32_t family) {
    assert(group >= 0 && group < 4 && family >= 0 && family < 19);
    return this->*PATCH_DATA_FIELDS[group * 19 + family];
}

inline double PATCH_DATA::at(int32_t group, int32_t family) const {
    assert(group >= 0 && group < 4 && family >= 0 && family < 19);
    return this->*PATCH_DATA_FIELDS[group * 19 + family];
}

class CPatchScoreSlab;

// The scores of a patch with the slab they were taken from (none when made
// on their own).
struct PatchScoreRecord {
    CPatchScoreSlab* slab = nullptr;
    PATCH_DATA data;
};

// The scores of a patch, made on the first write. Most runs score no patch;
// a record without them is a quarter of the size, so that labelling a large
// landscape zeroes and pages in that much less memory. Until written, the
// scores read as a record of zeros. Writes come from one thread per patch.
class CPatchScores {
public:
    CPatchScores() = default;
    CPatchScores(const CPatchScores&) = delete;
    CPatchScores& operator=(const CPatchScores&) = delete;
    ~CPatchScores();

    const PATCH_DATA* operator->() const { return m_Record ? &m_Record->data : &Zeros(); }
    const PATCH_DATA& operator*() const { return *operator->(); }
    PATCH_DATA* operator->() { return &Writable(); }
    PATCH_DATA& operator*() { return Writable(); }
    bool made() const { return m_Record != nullptr; }
    // The scores, made in room of the slab when not made yet: scoring every
    // patch of a large landscape takes its records a slab at a time, not
    // one small piece of the heap each.
    PATCH_DATA& MakeIn(CPatchScoreSlab& slab);

private:
    PATCH_DATA& Writable() {
        if (!m_Record) m_Record = new PatchScoreRecord();
        return m_Record->data;
    }
    static const PATCH_DATA& Zeros();
    PatchScoreRecord* m_Record = nullptr;
};

// Room for the score records of many patches in one piece, taken by one
// thread. Held by its maker and by every record taken from it; given back
// when the last goes (records are dropped on any thread).
class CPatchScoreSlab {
public:
    // Room for `capacity` records; std::bad_alloc when there is none.
    static CPatchScoreSlab* Make(size_t capacity);
    // A record of zeros, or null when the slab is full.
    PatchScoreRecord* Take();
    // Drops one hold (the maker's or a record's).
    void Release() noexcept;

private:
    explicit CPatchScoreSlab(size_t capacity) : m_Capacity(capacity) {}
    std::atomic<size_t> m_Holds{1};
    size_t m_Used = 0;
    size_t m_Capacity;
};

// A cell reference: row, column (store coordinates, 16 bits each) and a value.
class CCell {
public:
    CCell(int32_t row, int32_t col, float value)
        : Row(static_cast<int16_t>(row)), Col(static_cast<int16_t>(col)), Value(value) {}
    CCell(const CCell&) = default;
    CCell& operator=(const CCell&) = default;
    virtual ~CCell() = default;

    int16_t Row;
    int16_t Col;
    float Value;  // in the border-cell list: the class index of the cell
};

class IPatch {
public:
    virtual ~IPatch() = default;
};

// A patch. Made by the scanner only, owned by the landscape through shared
// pointers, never copied. Coordinates are store coordinates of the class
// layer (X columns, Y rows).
class CPatch : public IPatch {
public:
    CPatch(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col);
    CPatch(const CPatch&) = delete;
    CPatch& operator=(const CPatch&) = delete;
    ~CPatch() override = default;

    // Widens the bounding box, counts the cell and records an edge cell.
    void AddCell(int16_t a_row, int16_t a_col, bool edge_cell) {
        assert(a_row > 0);
        assert(a_col > 0);
        if (a_col < MinX) MinX = a_col;
        if (a_col > MaxX) MaxX = a_col;
        if (a_row < MinY) MinY = a_row;
        if (a_row > MaxY) MaxY = a_row;
        CellCount += 1.0;
        if (edge_cell) EdgeCells.emplace_back(a_row, a_col);
    }

    // Contrast-weighted edge: sets ECON, answers the part of it along
    // background and outside cells weighted with the background share.
    double ComputeEdgeContrast(const std::shared_ptr<ILayer_INT32>& layer, const ITable_SquareVLM* edge_contrast,
                               double bgnd_share, const std::shared_ptr<IClassDISTRO>& distro);
    // Core areas: appends to CoreAreas, adds to CORE; throws vlm_exception.
    bool ComputeCoreAreas(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours,
                          const ITable_SquareVLM* edge_depth);
    // Radius of gyration in cells (the caller stores it in RofG).
    double ComputeGyration(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours);
    // The cells bordering the patch, sorted by class index; true when any.
    bool CollectBorderCells(const std::shared_ptr<ILayer_INT32>& layer, std::vector<CCell>& cells);

    int32_t PatchID;
    int32_t ClassIDX;
    int32_t StartCol, StartRow;
    int32_t MinX, MaxX, MinY, MaxY;
    double CellCount;
    double CORE;
    std::vector<double> CoreAreas;
    std::vector<std::pair<int32_t, int32_t>> EdgeCells;  // (row, column), seed first
    int32_t PerimeterSurfaceCount;
    double SHAPE, FRAC, PARA;
    double RofG;
    double ECON;
    double ENN;  // -1 until a neighbour is found
    double PROX, SIMI;
    double CONTIG;
    double CIRCUM;
    double intLikeAdj, intTrueAdj, intBackAdj, extLikeAdj, extTrueAdj, extBackAdj;
    CPatchScores PATCH_DATA;
};

}  // namespace vlm
