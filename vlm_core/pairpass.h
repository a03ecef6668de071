// Spatial index for the patch pair computations of the landscape phases:
// nearest-neighbour distance (ENN), proximity (PROX) and similarity (SIMI)
// between patches, and the joins of the connectance.
//
// Every pair quantity is a distance between the centres of the nearest edge
// cells of two patches. Instead of comparing every patch with every later
// patch, the edge cells are kept in bucket grids (one per class, and one over
// all classes when similarity is needed), so that a patch meets only the edge
// cells near it. The results are the same, to the bit, as those of the plain
// pair-by-pair walk over the patch list: the same squared distances, the same
// square roots, the same minima, and the contributions to PROX and SIMI of a
// patch added in patch-list order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "largearray.h"

namespace vlm {

// What the pair computations read of one patch, and where they write.
struct PairPatchView {
    int32_t classIdx = 0;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // bounding box, store coordinates
    double area = 0.0;                               // CellCount
    const std::pair<int32_t, int32_t>* edgeCells = nullptr;  // (row, column)
    size_t edgeCount = 0;
    double* enn = nullptr;   // nearest-neighbour distance, negative until found
    double* prox = nullptr;
    double* simi = nullptr;
};

// The views of a landscape's patches: one list as long as the patch list,
// made on the large pages (made page by page, its first touch costs more
// than filling it).
using PairPatchViews = std::vector<PairPatchView, LargeAllocator<PairPatchView>>;

struct PairPassNeeds {
    bool enn = false;
    bool prox = false;
    bool simi = false;
    bool any() const { return enn || prox || simi; }
};

// The value of the similarity table for (row class index, column class index).
using SimilarityLookup = std::function<double(int32_t, int32_t)>;

// Whether pair passes made from now on take the widest vector forms the
// processor has (on by default; the narrower forms give the same values, and
// the tests run both). Returns the former setting.
bool SetPairPassWideForms(bool on);

// Largest integer squared distance H whose square root is at most `radius`
// (-1 when even 0 is out, or when the radius is not a number).
int64_t LargestSquareWithin(double radius);

// Edge cells of a set of patches sorted into square buckets; the cells of a
// bucket are ordered by patch index, and the runs of one patch's cells carry
// the index.
class CEdgeGrid {
public:
    struct Entry {
        int16_t row;
        int16_t col;
    };

    // `members` lists patch indices in ascending order. The bucket side is
    // 2^min_shift cells or larger, so that the bucket count stays in
    // proportion to the number of edge cells. On all cores when `parallel`
    // (the same grid).
    void Build(const PairPatchViews& patches, const std::vector<uint32_t>& members,
               int32_t max_row, int32_t max_col, int32_t min_shift, bool parallel = false);

    int32_t shift() const { return m_Shift; }
    int32_t side() const { return 1 << m_Shift; }
    int32_t bucketRows() const { return m_BucketRows; }
    int32_t bucketCols() const { return m_BucketCols; }
    size_t size() const { return m_Size; }
    // The cells of one patch in one bucket, with their box.
    struct Run {
        uint32_t patch;
        uint32_t first;  // index of the run's first entry
        uint32_t count;
        int16_t r0, r1, c0, c1;
    };

    const Entry* entries() const { return m_Entries.get(); }
    const Run* runsBegin(int32_t br, int32_t bc) const {
        return m_Runs.get() + m_RunStart[static_cast<size_t>(br) * m_BucketCols + bc];
    }
    const Run* runsEnd(int32_t br, int32_t bc) const {
        return m_Runs.get() + m_RunStart[static_cast<size_t>(br) * m_BucketCols + bc + 1];
    }
    // The first run of the bucket whose patch index exceeds `patch` (the runs
    // of a bucket are ordered by patch index).
    const Run* firstRunAfter(int32_t br, int32_t bc, uint32_t patch) const {
        return std::upper_bound(runsBegin(br, bc), runsEnd(br, bc), patch,
                                [](uint32_t v, const Run& r) { return v < r.patch; });
    }

private:
    int32_t m_Shift = 4;
    int32_t m_BucketRows = 0;
    int32_t m_BucketCols = 0;
    std::vector<uint32_t> m_RunStart;  // per bucket, into m_Runs
    size_t m_Size = 0;
    // Plain arrays: filled once, entry by entry, with no pass to zero them first.
    LargeArray<Entry> m_Entries;
    LargeArray<Run> m_Runs;
};

// The pair pass of phase I over the patch list. The search for the pairs of
// a patch only reads the index, so it runs for many patches at once
// (FindPairs, from several threads on disjoint ranges); the sums are then
// added patch by patch in patch-list order (AddPairs), which keeps every
// PROX and SIMI the same sum in the same order as the plain walk.
class CPairPass {
public:
    // A later patch within the search radius, with the squared distance
    // between the nearest edge cells.
    struct Pair {
        uint32_t patch;
        int32_t h;
    };
    // The pairs found for the patches [bgn, bgn + count): those of patch
    // bgn + k are pairs[offsets[k]] to pairs[offsets[k + 1]], by patch index.
    struct PairList {
        size_t bgn = 0;
        size_t count = 0;
        std::vector<uint32_t> offsets;
        std::vector<Pair> pairs;
    };

    // `radius` is the search radius in cells. The patches are those of the
    // landscape in patch-list order. `parallel`: the index is made on all
    // cores.
    CPairPass(PairPatchViews patches, const PairPassNeeds& needs, double radius,
              const SimilarityLookup& similarity, bool parallel = false);
    ~CPairPass();
    CPairPass(const CPairPass&) = delete;
    CPairPass& operator=(const CPairPass&) = delete;

    // The pairs of the patches [bgn, end) with every later patch. Safe to call
    // from several threads at once for disjoint ranges.
    void FindPairs(size_t bgn, size_t end, PairList& out) const;
    // The PROX and SIMI contributions of patch i's pairs (out of `list`, which
    // holds them) to both patches of each pair; sets PROX and SIMI of patch
    // i. Call for i = 0, 1, 2, ... in order, once each.
    void AddPairs(size_t i, const PairList& list);
    // Both of the above for patch i alone.
    void ProcessPatch(size_t i);
    // The nearest-neighbour distances (ENN), once every patch's pairs are
    // added; on all cores when `parallel`.
    void FinishNearest(bool parallel);

    size_t size() const { return m_Patches.size(); }

private:
    struct Impl;
    PairPatchViews m_Patches;
    std::unique_ptr<Impl> m_Impl;
    PairList m_Single;  // ProcessPatch's list
};

// Number of unordered pairs of the given patches (all of one class) with at
// least one pair of edge cells whose squared centre distance is at most
// threshold² (threshold in cells); 0 for a negative threshold. On all cores
// when `parallel`.
int64_t CountJoinedPairs(const PairPatchViews& patches, double threshold, bool parallel = false);

}  // namespace vlm
