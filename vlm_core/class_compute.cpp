// The class passes of phase II: the sums over a class's patches with the
// adjacency counts, the related circumscribing circle and the joins of the
// connectance.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cellstack.h"
#include "class.h"
#include "classdistro.h"
#include "layer.h"
#include "pairpass.h"
#include "parallel.h"
#include "patch.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

constexpr double CIRCUM_FACTOR = 1.273277096928219;
constexpr size_t SMALL_HULL_INPUT = 12;  // fewer edge cells: every pair is compared
constexpr size_t kSideRows = 8;          // counter rows of the adjacency counts: 2 sets x 4 directions
constexpr size_t kSmallStoreCells = size_t(1) << 16;  // stores whose slot table is kept per landscape

using Point = std::pair<int32_t, int32_t>;  // (row, column)

int64_t Cross(const Point& o, const Point& a, const Point& b) {
    return static_cast<int64_t>(a.second - o.second) * (b.first - o.first) -
           static_cast<int64_t>(a.first - o.first) * (b.second - o.second);
}

// Corners of the convex hull of points sorted by row, then column (collinear
// points left out).
std::vector<Point> HullCorners(const std::vector<Point>& pts) {
    if (pts.size() < 3) return pts;
    std::vector<Point> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// The first and the last edge cell of every row of the patch, in row order:
// only these can be corners of the hull of the edge cells.
std::vector<Point> RowEnds(const CPatch& p) {
    const int32_t h = p.MaxY - p.MinY + 1;
    std::vector<int32_t> first(static_cast<size_t>(h), std::numeric_limits<int32_t>::max());
    std::vector<int32_t> last(static_cast<size_t>(h), std::numeric_limits<int32_t>::min());
    for (const auto& e : p.EdgeCells) {
        const size_t y = static_cast<size_t>(e.first - p.MinY);
        first[y] = std::min(first[y], e.second);
        last[y] = std::max(last[y], e.second);
    }
    std::vector<Point> pts;
    pts.reserve(2 * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        if (first[static_cast<size_t>(y)] > last[static_cast<size_t>(y)]) continue;
        pts.emplace_back(y + p.MinY, first[static_cast<size_t>(y)]);
        if (last[static_cast<size_t>(y)] != first[static_cast<size_t>(y)])
            pts.emplace_back(y + p.MinY, last[static_cast<size_t>(y)]);
    }
    return pts;
}

// The slot table of a landscape's store (CountSmallStoreAdjacency).
struct SlotTable {
    std::weak_ptr<IClassDISTRO> distro;
    const int32_t* base = nullptr;
    int32_t rows = 0, cols = 0;
    size_t classes = 0;
    bool in_range = false;  // every cell value within +-span
    std::vector<uint32_t> table;
};

// Kept per thread, so that a window costs no allocation for them.
thread_local std::vector<uint32_t> t_SlotTable;
thread_local std::vector<int32_t> t_Sides;
thread_local SlotTable t_KnownSlots;
thread_local std::vector<int32_t> t_StoreSides;
const CThreadKeep kKeptTables([] {
    std::vector<uint32_t>().swap(t_SlotTable);
    std::vector<int32_t>().swap(t_Sides);
    t_KnownSlots = SlotTable();
    std::vector<int32_t>().swap(t_StoreSides);
});

}  // namespace

void CClass::AnalyseClass(const std::shared_ptr<ILayer_INT32>& layer_lnd, bool parallel) {
    assert(layer_lnd && "layer_lnd");
    if (!layer_lnd) throw vlm_exception(L"Unexpected error encountered: ", L"layer_lnd");

    CClassDATA& d = m_Data;
    d.m_sumLnPERIM = 0.0;
    d.m_sumLnAREA = 0.0;
    d.m_ssqLnPERIM = 0.0;
    d.m_sumLnAREAxLnPERIM = 0.0;
    const int32_t idx_end = m_ClassDistro->idx_end();
    d.m_Adjacency.resize(static_cast<size_t>(std::max(idx_end, 0)));

    const int32_t store_rows = layer_lnd->get_StoreRowCount();
    const int32_t store_cols = layer_lnd->get_StoreColCount();
    const int32_t* base = layer_lnd->get_CellPtr(0, 0);
    const double cs = layer_lnd->get_CellSize();
    for (CPatch* p : m_Patches) {
        const double A = p->CellCount;
        const double P = p->PerimeterSurfaceCount;
        d.m_sumPerimeterSurfaceCount += P;
        d.m_sumPERIMxSqrtAREA += P * std::sqrt(A);
        d.m_PatchCount += 1.0;
        d.m_sumIntLikeAdj += p->intLikeAdj;
        d.m_sumIntTrueAdj += p->intTrueAdj;
        d.m_sumIntBackAdj += p->intBackAdj;
        d.m_sumExtLikeAdj += p->extLikeAdj;
        d.m_sumExtTrueAdj += p->extTrueAdj;
        d.m_sumExtBackAdj += p->extBackAdj;
        d.m_sumCONTIG += p->CONTIG;
        d.m_ssqCONTIG += p->CONTIG * p->CONTIG;
        d.m_sumCIRCUM += p->CIRCUM;
        d.m_ssqCIRCUM += p->CIRCUM * p->CIRCUM;
        const double g = cs * p->RofG;
        d.m_sumGYRATE += g;
        d.m_ssqGYRATE += g * g;
        d.m_amnGYRATE += g * A;
        d.m_sumSHAPE += p->SHAPE;
        d.m_ssqSHAPE += p->SHAPE * p->SHAPE;
        d.m_amnSHAPE += A * p->SHAPE;
        d.m_sumNCORE += static_cast<double>(p->CoreAreas.size());
        d.m_sumAREA += A;
        d.m_ssqAREA += A * A;
        d.m_sumFRAC += p->FRAC;
        d.m_ssqFRAC += p->FRAC * p->FRAC;
        d.m_amnFRAC += A * p->FRAC;
        d.m_sumPARA += p->PARA;
        d.m_ssqPARA += p->PARA * p->PARA;
        d.m_amnPARA += A * p->PARA;
        d.m_sumPROX += p->PROX;
        d.m_sumECON += p->ECON;
        d.m_sumCORE += p->CORE;
        d.m_sumSIMI += p->SIMI;
        d.m_sumECI += p->ECON / P * 100.0;
        d.m_sumCAI += p->CORE / A * 100.0;
        d.m_sumENN += p->ENN;
    }

    // Without patches no side is counted (a class met only outside the landscape).
    if (m_Patches.empty()) return;
    const size_t classes = d.m_Adjacency.size();
    const int32_t span = static_cast<int32_t>(classes) + 1;
    const size_t slots = 2 * classes + 1;
    const size_t store_cells = static_cast<size_t>(store_rows) * static_cast<size_t>(store_cols);
    if (!parallel && store_cells <= kSmallStoreCells && CountSmallStoreAdjacency(base, store_rows, store_cols)) return;
    // slot_of[v] for a cell value v: the counter a side against that cell
    // goes to. 0 when the side is not counted (the class itself, background,
    // values beyond the classes; indices 0 and 1 are never background),
    // 1 + 2k for class index k inside the landscape, 2 + 2k outside. Values
    // are clamped to +-span, whose slots hold 0. Kept per thread, so a window
    // costs no allocation here; the pool's threads read the caller's table
    // through the pointer.
    std::vector<uint32_t>& slot_table = t_SlotTable;
    slot_table.assign(2 * static_cast<size_t>(span) + 1, 0);
    for (int32_t k = 0; k < idx_end; ++k) {
        if (k == m_ClassIDX || (k >= 2 && m_ClassDistro->is_background(k))) continue;
        slot_table[static_cast<size_t>(span + k)] = static_cast<uint32_t>(1 + 2 * k);
        if (k > 0) slot_table[static_cast<size_t>(span - k)] = static_cast<uint32_t>(2 + 2 * k);
    }
    const uint32_t* slot_of = slot_table.data() + span;

    // The adjacency counts are whole numbers: blocks of patches count on
    // their own and add their counts in any order. Each direction counts
    // into its own row of `sides` (4 x slots), so the four sides of a cell
    // add to different counters.
    auto count_sides = [&](size_t bgn, size_t end, int32_t* sides) {
        // Locals, not captures: the counters are ints, and stores through
        // them would otherwise make every captured int be read anew.
        const uint32_t* const table = slot_of;
        const int32_t top = span;
        const ptrdiff_t cols = store_cols;
        const auto slot = [table, top](int32_t v) { return table[std::clamp(v, -top, top)]; };
        int32_t* north = sides;
        int32_t* east = sides + slots;
        int32_t* south = sides + 2 * slots;
        int32_t* west = sides + 3 * slots;
        for (size_t i = bgn; i < end; ++i) {
            const CPatch& p = *m_Patches[i];
            if (p.MinY >= 1 && p.MaxY < store_rows - 1 && p.MinX >= 1 && p.MaxX < store_cols - 1) {
                // All four neighbours of every cell lie in the store.
                for (const auto& cell : p.EdgeCells) {
                    const int32_t* at = base + cell.first * cols + cell.second;
                    ++north[slot(at[-cols])];
                    ++east[slot(at[1])];
                    ++south[slot(at[cols])];
                    ++west[slot(at[-1])];
                }
                continue;
            }
            for (const auto& cell : p.EdgeCells) {
                for (int32_t dir = 0; dir < 4; ++dir) {
                    const int32_t r = cell.first + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][dir];
                    const int32_t c = cell.second + NEIGHBOR_OFFSETS[NEIGHBOR_COL][dir];
                    if (r < 0 || c < 0 || r >= store_rows || c >= store_cols) continue;
                    ++sides[static_cast<size_t>(dir) * slots + slot(base[static_cast<size_t>(r) * store_cols + c])];
                }
            }
        }
    };
    const auto add = [&d, slots](const int32_t* sides) {
        for (size_t k = 0; k < d.m_Adjacency.size(); ++k)
            for (size_t dir = 0; dir < 4; ++dir) {
                d.m_Adjacency[k].inside += sides[dir * slots + 1 + 2 * k];
                d.m_Adjacency[k].outside += sides[dir * slots + 2 + 2 * k];
            }
    };
    if (!parallel) {
        std::vector<int32_t>& sides = t_Sides;
        sides.assign(4 * slots, 0);
        count_sides(0, m_Patches.size(), sides.data());
        add(sides.data());
        return;
    }
    std::mutex merge;
    ParallelBlocks(m_Patches.size(), 512, [&](size_t bgn, size_t end) {
        std::vector<int32_t> sides(4 * slots, 0);
        count_sides(bgn, end, sides.data());
        std::lock_guard<std::mutex> lock(merge);
        add(sides.data());
    });
}

bool CClass::CountSmallStoreAdjacency(const int32_t* base, int32_t store_rows, int32_t store_cols) {
    CClassDATA& d = m_Data;
    const size_t classes = d.m_Adjacency.size();
    const int32_t span = static_cast<int32_t>(classes) + 1;
    const size_t slots = 2 * classes + 1;
    const size_t store_cells = static_cast<size_t>(store_rows) * static_cast<size_t>(store_cols);
    // The slots of the cell values, as in AnalyseClass's table but with the
    // class's own index counted too (its counts are left out when added):
    // the same for every class of the landscape, so the table and whether
    // every cell of the store lies in its range are worked out once per
    // landscape and thread. A landscape is known by its class distribution
    // (each scan makes its own; the weak reference keeps the old one's place
    // from being taken by a new one) and its store.
    SlotTable& known = t_KnownSlots;
    const bool same_distro = !known.distro.owner_before(m_ClassDistro) && !m_ClassDistro.owner_before(known.distro) &&
                             !known.distro.expired();
    if (!same_distro || known.base != base || known.rows != store_rows || known.cols != store_cols ||
        known.classes != classes) {
        known.distro = m_ClassDistro;
        known.base = base;
        known.rows = store_rows;
        known.cols = store_cols;
        known.classes = classes;
        known.table.assign(2 * static_cast<size_t>(span) + 1, 0);
        const int32_t idx_end = static_cast<int32_t>(classes);
        for (int32_t k = 0; k < idx_end; ++k) {
            if (k >= 2 && m_ClassDistro->is_background(k)) continue;
            known.table[static_cast<size_t>(span + k)] = static_cast<uint32_t>(1 + 2 * k);
            if (k > 0) known.table[static_cast<size_t>(span - k)] = static_cast<uint32_t>(2 + 2 * k);
        }
        int32_t lowest = 0, highest = 0;
        for (size_t i = 0; i < store_cells; ++i) {
            lowest = std::min(lowest, base[i]);
            highest = std::max(highest, base[i]);
        }
        known.in_range = lowest >= -span && highest <= span;
    }
    const uint32_t* const slot_of = known.table.data() + span;
    if (!known.in_range) return false;  // the table of AnalyseClass, with its clamps

    // Each direction counts into its own row, and cells taken in turn into
    // two sets of rows: most sides of an edge cell go to one counter (its
    // own class's), and one set alone would make each cell wait for the last
    // one's increments.
    std::vector<int32_t>& sides = t_StoreSides;
    if (sides.size() != kSideRows * slots)
        sides.assign(kSideRows * slots, 0);
    else
        std::fill(sides.begin(), sides.end(), 0);
    int32_t* const north = sides.data();
    int32_t* const east = north + slots;
    int32_t* const south = north + 2 * slots;
    int32_t* const west = north + 3 * slots;
    int32_t* const north2 = north + 4 * slots;
    int32_t* const east2 = north + 5 * slots;
    int32_t* const south2 = north + 6 * slots;
    int32_t* const west2 = north + 7 * slots;
    const ptrdiff_t cols = store_cols;
    for (const CPatch* pp : m_Patches) {
        const CPatch& p = *pp;
        const std::pair<int32_t, int32_t>* cell = p.EdgeCells.data();
        const std::pair<int32_t, int32_t>* const cells_end = cell + p.EdgeCells.size();
        if (p.MinY >= 1 && p.MaxY < store_rows - 1 && p.MinX >= 1 && p.MaxX < store_cols - 1) {
            // All four neighbours of every cell lie in the store.
            for (; cells_end - cell >= 2; cell += 2) {
                const int32_t* at = base + cell[0].first * cols + cell[0].second;
                const int32_t* at2 = base + cell[1].first * cols + cell[1].second;
                ++north[slot_of[at[-cols]]];
                ++east[slot_of[at[1]]];
                ++south[slot_of[at[cols]]];
                ++west[slot_of[at[-1]]];
                ++north2[slot_of[at2[-cols]]];
                ++east2[slot_of[at2[1]]];
                ++south2[slot_of[at2[cols]]];
                ++west2[slot_of[at2[-1]]];
            }
            if (cell != cells_end) {
                const int32_t* at = base + cell->first * cols + cell->second;
                ++north[slot_of[at[-cols]]];
                ++east[slot_of[at[1]]];
                ++south[slot_of[at[cols]]];
                ++west[slot_of[at[-1]]];
            }
            continue;
        }
        for (; cell != cells_end; ++cell) {
            for (int32_t dir = 0; dir < 4; ++dir) {
                const int32_t r = cell->first + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][dir];
                const int32_t c = cell->second + NEIGHBOR_OFFSETS[NEIGHBOR_COL][dir];
                if (r < 0 || c < 0 || r >= store_rows || c >= store_cols) continue;
                ++sides[static_cast<size_t>(dir) * slots + slot_of[base[static_cast<size_t>(r) * store_cols + c]]];
            }
        }
    }
    // The rows added up into the first, slot by slot (whole numbers: in
    // any order), then into the class's counts.
    int32_t* __restrict const total = sides.data();
    for (size_t dir = 1; dir < kSideRows; ++dir) {
        const int32_t* __restrict const row = sides.data() + dir * slots;
        for (size_t i = 0; i < slots; ++i) total[i] += row[i];
    }
    for (size_t k = 0; k < classes; ++k) {
        if (static_cast<int32_t>(k) == m_ClassIDX) continue;  // the class's own sides
        d.m_Adjacency[k].inside += total[1 + 2 * k];
        d.m_Adjacency[k].outside += total[2 + 2 * k];
    }
    return true;
}

void ComputePatchCircum(CPatch& patch) {
    CPatch* const p = &patch;
    int64_t d2 = 0;
    if (p->EdgeCells.size() >= 2) {
        // The farthest pair of edge cells under this measure lies on the
        // corners of their convex hull: the measure is convex in the offset.
        std::vector<Point> corners;
        if (p->EdgeCells.size() > SMALL_HULL_INPUT) {
            corners = RowEnds(*p);
            if (corners.size() > SMALL_HULL_INPUT) corners = HullCorners(corners);
        }
        const std::vector<Point>& hull = p->EdgeCells.size() > SMALL_HULL_INPUT ? corners : p->EdgeCells;
        for (size_t a = 0; a < hull.size(); ++a) {
            for (size_t b = a + 1; b < hull.size(); ++b) {
                const int64_t dc = std::llabs(static_cast<int64_t>(hull[a].second) - hull[b].second) + 1;
                const int64_t dr = std::llabs(static_cast<int64_t>(hull[a].first) - hull[b].first) + 1;
                d2 = std::max(d2, dc * dc + dr * dr);
            }
        }
    }
    p->CIRCUM = d2 == 0 ? 0.0 : 1.0 - CIRCUM_FACTOR / static_cast<double>(d2) * p->CellCount;
}

void CClass::ComputeCircum(bool parallel) {
    auto circum = [this](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i) ComputePatchCircum(*m_Patches[i]);
    };
    if (parallel)
        ParallelBlocks(m_Patches.size(), 256, circum);
    else
        circum(0, m_Patches.size());
}

void CClass::CountJoins(double threshold, bool parallel) {
    m_Data.m_sumCONNECT += static_cast<double>(JoinedPairs(threshold, parallel));
}

int64_t CClass::JoinedPairs(double threshold, bool parallel) const {
    PairPatchViews views;
    views.reserve(m_Patches.size());
    for (CPatch* p : m_Patches) {
        PairPatchView v;
        v.classIdx = p->ClassIDX;
        v.minX = p->MinX;
        v.maxX = p->MaxX;
        v.minY = p->MinY;
        v.maxY = p->MaxY;
        v.area = p->CellCount;
        v.edgeCells = p->EdgeCells.data();
        v.edgeCount = p->EdgeCells.size();
        views.push_back(v);
    }
    return CountJoinedPairs(views, threshold, parallel);
}

}  // namespace vlm
