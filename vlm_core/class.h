// The class record: one class index of a landscape with its patches and
// the per-class accumulators.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "patchscores.h"

namespace vlm {

class CPatch;
class ILayer_INT32;
class IClassDISTRO;
class IClassDescriptor;

// Edge sides of a class's patches facing cells of another class, inside the
// landscape and outside it (in the border).
struct AdjacencyCount {
    int32_t inside = 0;
    int32_t outside = 0;
};

// Per-class accumulators; all 0 at construction. A is a patch's CellCount,
// P its PerimeterSurfaceCount, cs the cell size.
class CClassDATA {
public:
    CClassDATA() = default;
    CClassDATA(const CClassDATA&) = default;
    CClassDATA& operator=(const CClassDATA&) = default;
    virtual ~CClassDATA() = default;

    double m_sumPerimeterSurfaceCount = 0.0;  // P
    double m_sumPERIMxSqrtAREA = 0.0;         // P * sqrt(A)
    double m_PatchCount = 0.0;
    double m_sumCONNECT = 0.0;                // joined patch pairs
    double m_sumIntLikeAdj = 0.0, m_sumIntTrueAdj = 0.0, m_sumIntBackAdj = 0.0;
    double m_sumExtLikeAdj = 0.0, m_sumExtTrueAdj = 0.0, m_sumExtBackAdj = 0.0;
    double m_sumCONTIG = 0.0, m_ssqCONTIG = 0.0;
    double m_sumCIRCUM = 0.0, m_ssqCIRCUM = 0.0;
    double m_sumGYRATE = 0.0, m_ssqGYRATE = 0.0, m_amnGYRATE = 0.0;  // g = cs * RofG
    double m_sumSHAPE = 0.0, m_ssqSHAPE = 0.0, m_amnSHAPE = 0.0;
    double m_sumNCORE = 0.0;
    double m_sumAREA = 0.0, m_ssqAREA = 0.0;  // cells
    double m_sumFRAC = 0.0, m_ssqFRAC = 0.0, m_amnFRAC = 0.0;
    double m_sumPARA = 0.0, m_ssqPARA = 0.0, m_amnPARA = 0.0;
    double m_sumPROX = 0.0;
    double m_sumECON = 0.0;
    double m_sumCORE = 0.0;                   // cells
    double m_sumSIMI = 0.0;
    double m_sumECI = 0.0;                    // ECON / P * 100
    double m_sumCAI = 0.0;                    // CORE / A * 100
    double m_sumENN = 0.0;                    // cells, -1 included
    double m_sumAI = 0.0;                     // aggregation index in percent
    std::vector<AdjacencyCount> m_Adjacency;  // indexed by class index
    double m_CellAreaHA = 0.0;
    double m_minPERIM = 0.0;                  // cell sides
    double m_sumLnPERIM = 0.0, m_sumLnAREA = 0.0, m_ssqLnPERIM = 0.0, m_sumLnAREAxLnPERIM = 0.0;
};

class CClass {
public:
    CClass(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro);
    CClass(const CClass&) = delete;
    CClass& operator=(const CClass&) = delete;
    virtual ~CClass() = default;

    int32_t get_ClassIDX() const { return m_ClassIDX; }

    // Appends a patch (owned by the landscape); answers the number of patches.
    int32_t AddPatch(CPatch* patch);

    // Phase II: the class pass (sums over the patches, adjacency counts).
    // `parallel`: the per-patch parts on all cores (same results).
    void AnalyseClass(const std::shared_ptr<ILayer_INT32>& layer_lnd, bool parallel = false);
    // The adjacency counts of AnalyseClass on one thread for a small store
    // (a moving window's) through a slot table kept per landscape and thread;
    // false, counting nothing, when a cell value lies beyond the table.
    bool CountSmallStoreAdjacency(const int32_t* base, int32_t store_rows, int32_t store_cols);
    // CIRCUM of every patch of the class (ComputePatchCircum).
    void ComputeCircum(bool parallel = false);
    // Adds the joined patch pairs within `threshold` cells to m_sumCONNECT.
    void CountJoins(double threshold, bool parallel = false);
    // The pairs CountJoins adds to m_sumCONNECT.
    int64_t JoinedPairs(double threshold, bool parallel = false) const;

    // Median of a patch attribute (PatchMedianCode) over the class's patches.
    double get_PatchMedian(int32_t code);
    // Standard scores (CSD) and percentiles (CPS) within the class.
    void StandardiseClass(int32_t metric_id);
    void RankClass(int32_t metric_id);

    // Makes the record as new for another class and landscape, its lists
    // keeping their room (a record taken again from the thread's pool).
    void Renew(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro);

    // A readable listing of the record (class index, patch count, every
    // accumulator and the adjacency counts), for checking a run by hand.
    std::wstring Dump() const;

    CClassDATA m_Data;
    int32_t m_ClassIDX;
    std::vector<CPatch*> m_Patches;  // registration order; owned by the landscape
    bool m_IsLandscape;
    std::shared_ptr<IClassDescriptor> m_ClassDescriptor;
    int32_t m_PatchSizeMAX;
    std::shared_ptr<IClassDISTRO> m_ClassDistro;
    PatchMedianCache m_MedianCache;
};

// A new class record. Records let go of on a thread go to a small pool of
// that thread, and the next records made there are taken from it with their
// lists' room (a moving window makes a landscape, and so its class records,
// for every window).
std::shared_ptr<CClass> CreateClassRecord(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro);

// CIRCUM of one patch, from its edge cells.
void ComputePatchCircum(CPatch& patch);

}  // namespace vlm
