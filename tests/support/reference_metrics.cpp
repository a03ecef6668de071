/*
 * Computes reference patch, class and landscape metrics from a class grid, filling name-keyed
 * MetricRow maps in a RefResult. Raster pads the grid with a one-cell frame and recodes nodata and
 * background values into sentinel indices, so neighbour lookups never leave the array. Components
 * labels cells with union-find, and ComputeReference works in fixed passes: a labelling pass
 * counts cell sides per patch, a pair pass adds nearest-neighbour, proximity, similarity and join
 * values, a class pass aggregates and also gathers landscape sums, and the landscape pass uses
 * those sums. A value that cannot be computed is stored as an empty Expected().
 */
#include "support/reference_metrics.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>

namespace vlmref {
namespace {

// Index of a cell outside the landscape that holds no class (frame, no data);
// other cells outside the landscape hold the negated class value.
constexpr int32_t kOutside = INT32_MIN;
// Index of a background cell inside the landscape; positive indices are classes inside it, and
// only cells above 0 form patches.
constexpr int32_t kBack = 0;

// The first four entries are the side neighbours and the last four the diagonals, so a loop
// bounded by a rule of 4 or 8 visits just the sides or all eight.
const int kDR[8] = {-1, 0, 1, 0, -1, 1, 1, -1};  // N, E, S, W, NE, SE, SW, NW
const int kDC[8] = {0, 1, 0, -1, 1, 1, -1, -1};

// Smallest perimeter, in cell sides, of a shape of a cells.
double MinPerimeter(double a) {
    // Worked numbers: a = 9 gives n = 3 and 12; a = 10 is at most 12, giving 14; a = 13 is above
    // 12, giving 16.
    const double n = std::floor(std::sqrt(a));
    if (a == n * n) return 4 * n;
    if (a <= n * (n + 1)) return 4 * n + 2;
    return 4 * n + 4;
}

// Takes a copy because it sorts; an even count averages the middle two, e.g. {1, 4, 2, 3} gives
// 2.5, and a negative result is returned as 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t k = v.size();
    const double m = (k % 2) ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) * 0.5;
    return m < 0 ? 0 : m;
}

// Difference between the largest and smallest value; 0 for an empty vector.
double Range(const std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mm = std::minmax_element(v.begin(), v.end());
    return *mm.second - *mm.first;
}

double Sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// Population standard deviation, 0 when the quantity under the root is not above 0.
double PopSD(const std::vector<double>& v) {
    if (v.empty()) return 0;
    const double n = static_cast<double>(v.size());
    const double mean = Sum(v) / n;
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    return ss > 0 ? std::sqrt(ss / n) : 0;
}

// Percentile place of every value: ties (closer than 0.0001 to the predecessor) share the lowest place.
std::vector<double> Percentiles(const std::vector<double>& values) {
    std::vector<double> out(values.size(), 0);
    const size_t n = values.size();
    if (n <= 1) return out;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::vector<size_t> place(n, 0);
    // A value within 0.0001 of its predecessor inherits the predecessor's place, so a run of
    // near-equal values shares the place of its first member.
    for (size_t i = 1; i < n; ++i) place[i] = (sorted[i] - sorted[i - 1] < 0.0001) ? place[i - 1] : i;
    for (size_t j = 0; j < n; ++j) {
        // std::find takes the first exact match in the sorted copy, i.e. the lowest index holding
        // that value.
        size_t first = std::find(sorted.begin(), sorted.end(), values[j]) - sorted.begin();
        out[j] = static_cast<double>(place[first]) / static_cast<double>(n - 1) * 100.0;
    }
    return out;
}

// Population standard deviation from the sum and the sum of squares. Example {1, 3}: s = 4, ss =
// 10, (2 * 10 - 16) / 4 = 1, scores {-1, 1}. An empty input returns an empty vector.
std::vector<double> ZScores(const std::vector<double>& values) {
    const double n = static_cast<double>(values.size());
    double s = 0, ss = 0;
    for (double x : values) {
        s += x;
        ss += x * x;
    }
    double sd = std::sqrt((n * ss - s * s) / (n * n));
    // All-equal values give 0, and an empty input gives NaN; both become 1, so equal values score
    // 0 instead of dividing by zero.
    if (!(sd > 0)) sd = 1;
    std::vector<double> out;
    for (double x : values) out.push_back((x - s / n) / sd);
    return out;
}

// Copy of the grid with a one-cell frame of kOutside on every side: grid cell (r, c) lives at (r +
// 1, c + 1), so the neighbours of an edge cell are always addressable.
class Raster {
public:
    Raster(const vlmgen::Grid& g) : m_Rows(g.rows + 2), m_Cols(g.cols + 2), m_K(m_Rows * m_Cols, kOutside) {
        for (int32_t r = 0; r < g.rows; ++r)
            for (int32_t c = 0; c < g.cols; ++c) {
                const int32_t v = g.at(r, c);
                int32_t k = v;
                // Nodata and the negated background value are tested first; the background value
                // becomes kBack, and every other value, positive or negative, is kept unchanged.
                if (v == g.nodata_value || v == -g.background_value) k = kOutside;
                else if (v == g.background_value) k = kBack;
                m_K[(r + 1) * m_Cols + c + 1] = k;
            }
    }
    int32_t rows() const { return m_Rows; }
    int32_t cols() const { return m_Cols; }
    bool inside(int32_t r, int32_t c) const { return r >= 0 && c >= 0 && r < m_Rows && c < m_Cols; }
    // Reads beyond the padded array also return kOutside, so a lookup two steps outside the grid
    // behaves like a frame cell.
    int32_t at(int32_t r, int32_t c) const { return inside(r, c) ? m_K[r * m_Cols + c] : kOutside; }

private:
    int32_t m_Rows, m_Cols;
    std::vector<int32_t> m_K;
};

// Connected components of a cell set under the 4 or 8 cell rule; the
// predicate tells membership, components are found in row-major order.
std::vector<std::vector<std::pair<int32_t, int32_t>>> Components(int32_t rows, int32_t cols, int32_t rule,
                                                                const std::function<bool(int32_t, int32_t)>& in,
                                                                const std::function<bool(int32_t, int32_t, int32_t, int32_t)>& same) {
    // Union-find over every padded cell index. Unions hang the larger root under the smaller, so
    // each root stays the smallest, i.e. the row-major first, index of its set; find shortens
    // paths by halving.
    std::vector<int32_t> parent(static_cast<size_t>(rows) * cols);
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int32_t(int32_t)> find = [&](int32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            if (!in(r, c)) continue;
            // Each neighbour pair is reached from both of its cells; one union per direction is
            // enough because union is symmetric.
            for (int d = 0; d < rule; ++d) {
                const int32_t r2 = r + kDR[d], c2 = c + kDC[d];
                // The same predicate lets the caller refuse a join between two member cells, as
                // the labelling does for cells of different classes.
                if (r2 < 0 || c2 < 0 || r2 >= rows || c2 >= cols || !in(r2, c2) || !same(r, c, r2, c2)) continue;
                const int32_t a = find(r * cols + c), b = find(r2 * cols + c2);
                if (a != b) parent[std::max(a, b)] = std::min(a, b);
            }
        }
    // Root to output position: components appear in order of their first cell, and cells in each
    // component stay in row-major order, so comp[0] is the top-left-most cell.
    std::map<int32_t, size_t> index;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            if (!in(r, c)) continue;
            const int32_t root = find(r * cols + c);
            auto it = index.find(root);
            if (it == index.end()) {
                it = index.emplace(root, out.size()).first;
                out.emplace_back();
            }
            out[it->second].emplace_back(r, c);
        }
    return out;
}

double Gyration(const RefPatch& p) {
    const double a = p.area;
    if (a < 1.9) return 0.5;
    int32_t minr = 1 << 30, maxr = -1, minc = 1 << 30, maxc = -1;
    for (auto& rc : p.cells) {
        minr = std::min(minr, rc.first);
        maxr = std::max(maxr, rc.first);
        minc = std::min(minc, rc.second);
        maxc = std::max(maxc, rc.second);
    }
    // Counts cover the patch's bounding box only, indexed relative to its smallest row and column.
    std::vector<double> colc(maxc - minc + 1, 0), rowc(maxr - minr + 1, 0);
    for (auto& rc : p.cells) {
        rowc[rc.first - minr] += 1;
        colc[rc.second - minc] += 1;
    }
    auto median = [&](const std::vector<double>& counts) {
        const double half = a / 2;
        double total = 0;
        for (size_t j = 0; j < counts.size(); ++j) {
            // The median falls inside the first row or column whose running count reaches half the
            // area, interpolated by the share of that cell count still needed.
            if (total + counts[j] >= half) return j + (half - total) / counts[j];
            total += counts[j];
        }
        return static_cast<double>(counts.size());
    };
    const double mc = median(colc), mr = median(rowc);
    double sum = 0;
    for (auto& rc : p.cells) {
        const double dx = rc.second - minc + 0.5 - mc, dy = rc.first - minr + 0.5 - mr;
        const double d2 = dx * dx + dy * dy;
        // Distances below 0.01 cells are not added, but the sum is still divided by the full area.
        if (d2 >= 0.0001) sum += std::sqrt(d2);
    }
    return sum / a;
}

void CoreAreas(RefPatch& p, const Raster& ras, int32_t rule, double radius_cells) {
    std::set<std::pair<int32_t, int32_t>> mask(p.cells.begin(), p.cells.end());
    // Cells bordering the patch: the 8 neighbours of edge cells of another index.
    std::set<std::pair<int32_t, int32_t>> border;
    for (auto& e : p.edge_cells)
        for (int d = 0; d < 8; ++d) {
            const int32_t r = e.first + kDR[d], c = e.second + kDC[d];
            if (ras.inside(r, c) && ras.at(r, c) != p.cls) border.insert({r, c});
        }
    if (radius_cells >= 0.4) {
        // Square window of half-width floor(radius) around each bordering cell; only cells inside
        // the disc are erased, and the 1e-9 slack keeps cells exactly on the radius. Example
        // radius 1.5: w = 1 and all nine cells pass 2 <= 2.25.
        const int32_t w = static_cast<int32_t>(std::floor(radius_cells));
        for (auto& b : border)
            for (int32_t dr = -w; dr <= w; ++dr)
                for (int32_t dc = -w; dc <= w; ++dc)
                    if (dr * dr + dc * dc <= radius_cells * radius_cells + 1e-9) mask.erase({b.first + dr, b.second + dc});
    }
    // Labels over the whole padded raster with the mask as membership; the join predicate always
    // says yes because all masked cells belong to one patch.
    auto comps = Components(ras.rows(), ras.cols(), rule,
                            [&](int32_t r, int32_t c) { return mask.count({r, c}) > 0; },
                            [](int32_t, int32_t, int32_t, int32_t) { return true; });
    for (auto& comp : comps) {
        p.core_areas.push_back(static_cast<double>(comp.size()));
        p.core += static_cast<double>(comp.size());
    }
}

}  // namespace

RefResult ComputeReference(const vlmgen::Grid& grid, const RefParams& prm) {
    RefResult res;
    const Raster ras(grid);
    // ha is the area of one cell as (cs / 100) squared, e.g. cs = 30 gives 0.09; P weighs
    // background sides in the edge totals.
    const double cs = prm.cell_size, ha = (cs * 0.01) * (cs * 0.01), P = prm.background_share;
    const int32_t rule = prm.rule;

    // ---- labelling and patch quantities
    auto comps = Components(ras.rows(), ras.cols(), rule, [&](int32_t r, int32_t c) { return ras.at(r, c) > 0; },
                            [&](int32_t r, int32_t c, int32_t r2, int32_t c2) { return ras.at(r, c) == ras.at(r2, c2); });
    // patch_records is filled once in the loop below; byClass later keeps pointers into it, so it
    // must not grow after that loop.
    std::vector<RefPatch>& patches = res.patch_records;
    // Unpadded grid of patch ids; 0 marks a cell in no patch.
    res.patch_id_grid.assign(static_cast<size_t>(grid.rows) * grid.cols, 0);
    // class -> other class -> sides facing inside (adj) and outside (adjOut) cells of that class
    std::map<int32_t, std::map<int32_t, double>> adj, adjOut;
    // Also takes the absolute class of outside cells that hold a negated class, so a class can be
    // listed without having a patch inside; 0 is erased later.
    std::set<int32_t> listed;  // classes of the class list other than the background
    double L = 0, F = 0, BB = 0, boundarySeeds = 0;
    // L counts landscape cells (background and classes), F counts class cells, and BB counts
    // background cell sides facing any negative index, the frame included.
    for (int32_t r = 1; r <= grid.rows; ++r)
        for (int32_t c = 1; c <= grid.cols; ++c) {
            const int32_t k = ras.at(r, c);
            if (k != kOutside) listed.insert(std::abs(k));
            if (k < 0) continue;
            L += 1;
            if (k > 0) F += 1;
            if (k == kBack)
                for (int d = 0; d < 4; ++d)
                    if (ras.at(r + kDR[d], c + kDC[d]) < 0) BB += 1;
        }
    for (auto& comp : comps) {
        RefPatch p;
        // Ids start at 1 and follow component order, which is the row-major order of each patch's
        // first cell.
        p.id = static_cast<int32_t>(patches.size()) + 1;
        p.cls = ras.at(comp[0].first, comp[0].second);
        p.cells = comp;
        p.area = static_cast<double>(comp.size());
        double contig = 0;
        // Per cell: side neighbours of its class add 2 and diagonal ones 1 to contig; each side
        // facing another value marks an edge cell and is sorted as frame or nodata (ext_back),
        // outside same class (ext_like), outside other class (ext_true), background (int_back) or
        // inside other class (int_true).
        for (auto& rc : comp) {
            // Removes the frame offset: padded cell (1, 1) maps to index 0.
            res.patch_id_grid[static_cast<size_t>(rc.first - 1) * grid.cols + rc.second - 1] = p.id;
            bool edge = false;
            for (int d = 0; d < 8; ++d) {
                const int32_t n = ras.at(rc.first + kDR[d], rc.second + kDC[d]);
                if (n == p.cls) contig += d < 4 ? 2 : 1;
                if (d >= 4) continue;
                if (n == p.cls) p.int_like += 1;
                else {
                    edge = true;
                    if (n == kOutside) p.ext_back += 1;
                    else if (n == -p.cls) p.ext_like += 1;
                    else if (n < 0) {
                        p.ext_true += 1;
                        adjOut[p.cls][-n] += 1;
                    } else if (n == kBack) p.int_back += 1;
                    else {
                        p.int_true += 1;
                        adj[p.cls][n] += 1;
                    }
                }
            }
            // Each cell adds 1 for itself; a lone cell totals 1 and a fully surrounded cell 13.
            contig += 1;
            if (edge) p.edge_cells.push_back(rc);
        }
        // Related circumscribing circle from the two edge cells farthest apart.
        double d2 = 0;
        // Extents on each axis count the cells spanned, difference plus 1, so edge cells (1, 1)
        // and (1, 3) give 3 and 1 and d2 = 10. d2 stays 0 only with fewer than two edge cells, and
        // then circum is 0.
        for (size_t i = 0; i < p.edge_cells.size(); ++i)
            for (size_t j = i + 1; j < p.edge_cells.size(); ++j) {
                const double dc = std::abs(p.edge_cells[i].second - p.edge_cells[j].second) + 1.0;
                const double dr = std::abs(p.edge_cells[i].first - p.edge_cells[j].first) + 1.0;
                d2 = std::max(d2, dc * dc + dr * dr);
            }
        p.circum = d2 == 0 ? 0 : 1 - 1.273277096928219 / d2 * p.area;
        // Counts patches whose first cell has a side facing a negative index; the total enters the
        // NLSI maximum edge.
        for (int d = 0; d < 4; ++d)
            if (ras.at(comp[0].first + kDR[d], comp[0].second + kDC[d]) < 0) {
                boundarySeeds += 1;
                break;
            }
        // Every side facing a different value is perimeter, including background, frame and nodata
        // sides.
        p.perim = p.int_true + p.int_back + p.ext_back + p.ext_like + p.ext_true;
        // Contrast weights apply to every side facing another value; frame and background
        // neighbours are looked up as the background value, outside cells as their class. border
        // holds the weight of sides facing outside or background cells, used by the landscape
        // edge-contrast sums.
        if (prm.contrast)
            for (auto& e : p.edge_cells)
                for (int d = 0; d < 4; ++d) {
                    const int32_t n = ras.at(e.first + kDR[d], e.second + kDC[d]);
                    if (n == p.cls) continue;
                    const int32_t other = (n == kOutside || n == kBack) ? grid.background_value : std::abs(n);
                    const double w = prm.contrast(p.cls, other);
                    p.econ += w;
                    if (n < 0 || n == kBack) p.border += w;
                }
        // A patch with the least possible perimeter for its area scores 1, e.g. 10 cells with 14
        // sides.
        p.shape = p.perim / MinPerimeter(p.area);
        p.para = p.perim * 10000 / (cs * p.area);
        // A single unit-area cell gets 1, since the log of its area, 0, would be the denominator.
        p.frac = (cs * cs * p.area == 1) ? 1 : 2 * std::log(0.25 * p.perim * cs) / std::log(cs * cs * p.area);
        // The per-cell average weight minus 1 over 12 runs from 0 for lone cells to 1 when every
        // neighbour is of the class.
        p.contig = (contig / p.area - 1) / 12;
        p.gyrate = Gyration(p);
        // A negative edge depth turns core areas off; the depth is converted from ground units to
        // cells.
        if (prm.edge_depth >= 0) CoreAreas(p, ras, rule, prm.edge_depth / cs);
        patches.push_back(p);
    }
    // nearest neighbour, proximity and joins
    const double radius = prm.search_radius / cs, threshold = prm.threshold / cs;
    std::map<int32_t, double> joins;
    // Each unordered patch pair is seen once; distances run between edge cell positions in cells.
    // Distinct patches never share a cell, so best is at least 1 and the divisions by it or by d
    // squared are by at least 1.
    for (size_t i = 0; i < patches.size(); ++i)
        for (size_t j = i + 1; j < patches.size(); ++j) {
            // Similarity counts every pair within the radius whatever the classes, weighted by the
            // other patch's area over the squared distance.
            if (prm.similarity && prm.search_radius >= 0) {
                double best = 1e300;
                for (auto& e : patches[i].edge_cells)
                    for (auto& f : patches[j].edge_cells) {
                        const double dr = e.first - f.first, dc = e.second - f.second;
                        best = std::min(best, dr * dr + dc * dc);
                    }
                if (std::sqrt(best) <= radius) {
                    const double sim = prm.similarity(patches[i].cls, patches[j].cls);
                    patches[i].simi += patches[j].area * sim / best;
                    patches[j].simi += patches[i].area * sim / best;
                }
            }
            // Nearest neighbour, joins and proximity below use same-class pairs only.
            if (patches[i].cls != patches[j].cls) continue;
            double best = 1e300;
            for (auto& e : patches[i].edge_cells)
                for (auto& f : patches[j].edge_cells) {
                    const double dr = e.first - f.first, dc = e.second - f.second;
                    best = std::min(best, dr * dr + dc * dc);
                }
            const double d = std::sqrt(best);
            for (RefPatch* q : {&patches[i], &patches[j]})
                if (q->enn < 0 || q->enn > d) q->enn = d;
            // Compared in squares to avoid a root; joins counts same-class pairs closer than the
            // threshold, per class.
            if (prm.threshold >= 0 && best <= threshold * threshold) joins[patches[i].cls] += 1;
            if (prm.search_radius >= 0 && d <= radius) {
                patches[i].prox += patches[j].area / (d * d);
                patches[j].prox += patches[i].area / (d * d);
            }
        }

    // ---- class groups
    std::map<int32_t, std::vector<const RefPatch*>> byClass;
    // Pointers into patches, grouped by class in ascending class order.
    for (auto& p : patches) byClass[p.cls].push_back(&p);
    const double N = static_cast<double>(patches.size());
    listed.erase(0);
    // Every listed class gets an entry for every other listed class, zero when they never touch,
    // counting inside and outside sides.
    for (int32_t cls : listed) {
        RefAdjacencyRow& row = res.adjacency[cls];
        for (int32_t k : listed)
            if (k != cls) row.other[k] = adj[cls][k] + adjOut[cls][k];
    }
    for (auto& p : patches) {
        res.adjacency[p.cls].like += p.int_like + p.ext_like;
        res.adjacency[p.cls].back += p.int_back + p.ext_back;
    }
    // Background was erased above, so m counts only class values.
    const double m = static_cast<double>(listed.size());  // non-background classes of the class list
    // Each family of optional metrics is written only when its parameter is set; similarity also
    // needs a search radius.
    const bool withCore = prm.edge_depth >= 0, withProx = prm.search_radius >= 0;
    const bool withEcon = static_cast<bool>(prm.contrast), withSimi = prm.similarity && withProx;

    // patch rows
    std::map<int32_t, std::vector<double>> classZ;  // patch id -> AREA z-score in its class
    std::map<int32_t, double> areaZ, shapeCps, coreZ, ennZ, ennCps;
    for (auto& kv : byClass) {
        std::vector<double> areas, shapes, cores, enns;
        for (auto* p : kv.second) {
            areas.push_back(p->area);
            shapes.push_back(p->shape);
            cores.push_back(p->core);
            enns.push_back(p->enn);
        }
        // Within-class scores. In a class of two or more patches every patch has a same-class
        // partner, so the enn values here are set; single-patch classes get unavailable ENN_CSD
        // and ENN_CPS below.
        auto z = ZScores(areas);
        auto pc = Percentiles(shapes);
        auto zc = ZScores(cores);
        auto ze = ZScores(enns);
        auto pe = Percentiles(enns);
        for (size_t i = 0; i < kv.second.size(); ++i) {
            areaZ[kv.second[i]->id] = z[i];
            shapeCps[kv.second[i]->id] = pc[i];
            coreZ[kv.second[i]->id] = zc[i];
            ennZ[kv.second[i]->id] = ze[i];
            ennCps[kv.second[i]->id] = pe[i];
        }
    }
    std::vector<double> perims, allAreas, allGyr;
    for (auto& p : patches) {
        perims.push_back(p.perim);
        allAreas.push_back(p.area);
        allGyr.push_back(p.gyrate);
    }
    // Landscape-wide scores, aligned with patches by index rather than by id.
    auto perimLps = Percentiles(perims);
    auto areaLps = Percentiles(allAreas);
    auto gyrLsd = ZScores(allGyr);
    // Nearest-neighbour scores in the landscape: only patches that have a neighbour take part.
    std::vector<double> ennPos;
    for (auto& p : patches)
        if (p.enn > 0) ennPos.push_back(p.enn);
    auto ennLsdValues = ZScores(ennPos);
    auto ennLpsValues = Percentiles(ennPos);
    std::map<int32_t, double> ennLsd, ennLps;
    // k walks ennPos in the same order in which it was filled, so each score goes back to its own
    // patch.
    for (size_t i = 0, k = 0; i < patches.size(); ++i)
        if (patches[i].enn > 0) {
            ennLsd[patches[i].id] = ennLsdValues[k];
            ennLps[patches[i].id] = ennLpsValues[k];
            ++k;
        }
    for (size_t i = 0; i < patches.size(); ++i) {
        const RefPatch& p = patches[i];
        MetricRow& row = res.patches[p.id];
        row[L"AREA"] = p.area * ha;
        row[L"PERIM"] = cs * p.perim;
        row[L"GYRATE"] = cs * p.gyrate;
        row[L"PARA"] = p.para;
        row[L"SHAPE"] = p.shape;
        row[L"FRAC"] = p.frac;
        row[L"CONTIG"] = p.contig;
        if (withCore) {
            row[L"CORE"] = p.core * ha;
            row[L"NCORE"] = static_cast<double>(p.core_areas.size());
            row[L"CAI"] = p.core / p.area * 100;
        }
        if (withProx) row[L"PROX"] = p.prox;
        // Stored in ground units; unavailable when the patch has no same-class neighbour.
        row[L"ENN"] = p.enn < 0 ? Expected() : Expected(cs * p.enn);
        row[L"AREA_CSD"] = areaZ[p.id];
        row[L"SHAPE_CPS"] = shapeCps[p.id];
        row[L"PERIM_LPS"] = perimLps[i];
        row[L"AREA_LPS"] = areaLps[i];
        row[L"GYRATE_LSD"] = gyrLsd[i];
        row[L"CIRCLE"] = p.circum;
        // Edge contrast as a percentage of the patch's perimeter sides.
        if (withEcon) row[L"ECON"] = p.econ / p.perim * 100;
        if (withSimi) row[L"SIMI"] = p.simi;
        if (withCore) row[L"CORE_CSD"] = coreZ[p.id];
        row[L"ENN_CSD"] = byClass[p.cls].size() > 1 ? Expected(ennZ[p.id]) : Expected();
        row[L"ENN_CPS"] = byClass[p.cls].size() > 1 ? Expected(ennCps[p.id]) : Expected();
        row[L"ENN_LSD"] = p.enn > 0 ? Expected(ennLsd[p.id]) : Expected();
        row[L"ENN_LPS"] = p.enn > 0 ? Expected(ennLps[p.id]) : Expected();
    }

    // class rows
    double sumSHDI = 0, sumSIDI = 0, sumCONTAG = 0, landAI = 0, sumIJI = 0;
    double totIT = 0, totET = 0;
    for (auto& p : patches) {
        totIT += p.int_true;
        totET += p.ext_true;
    }
    // Inside true sides are counted from both touching patches, so they are halved; outside true
    // sides are seen only from the landscape side and count once.
    const double E_land = totIT / 2 + totET;
    // Total sides on the landscape boundary: background sides in BB plus every patch side facing a
    // negative index.
    double landJoins = 0, landPairs = 0, landBoundary = BB;
    for (auto& p : patches) landBoundary += p.ext_back + p.ext_like + p.ext_true;
    // Entries of a class's adjacency array: inside plus outside sides per other class.
    auto entries = [&](int32_t cls) {
        std::map<int32_t, double> e = adj[cls];
        for (auto& o : adjOut[cls]) e[o.first] += o.second;
        return e;
    };
    for (auto& kv : byClass) {
        const int32_t cls = kv.first;
        const auto& ps = kv.second;
        const double n = static_cast<double>(ps.size());
        double A = 0, IL = 0, IT = 0, IB = 0, EB = 0, ET = 0, EL = 0, maxA = 0, sumP = 0, sumPsqrtA = 0, ssqA = 0, amnG = 0, amnF = 0,
               amnShape = 0, sumCore = 0, sumNcore = 0, sumENN = 0, ssqENN = 0;
        std::vector<double> areas, gyr, shapes, paras, contigs, fracs, cais, proxs, coresHa, circles, ennsPos, dcore;
        double amnCore = 0, amnPara = 0, amnProx = 0, amnEnn = 0, amnCircle = 0;
        for (auto* p : ps) {
            coresHa.push_back(p->core * ha);
            circles.push_back(p->circum);
            if (p->enn > 0) {
                ennsPos.push_back(p->enn * cs);
                amnEnn += p->area / 1.0 * p->enn;
            }
            for (double v : p->core_areas) dcore.push_back(v);
            amnCore += p->area * p->core * ha;
            amnPara += p->area * p->para;
            amnProx += p->area * p->prox;
            amnCircle += p->area * p->circum;
            A += p->area;
            IL += p->int_like;
            IT += p->int_true;
            IB += p->int_back;
            EB += p->ext_back;
            ET += p->ext_true;
            EL += p->ext_like;
            maxA = std::max(maxA, p->area);
            sumP += p->perim;
            sumPsqrtA += p->perim * std::sqrt(p->area);
            ssqA += p->area * p->area;
            amnG += p->area * p->gyrate * cs;
            amnF += p->area * p->frac;
            amnShape += p->area * p->shape;
            sumCore += p->core;
            sumNcore += static_cast<double>(p->core_areas.size());
            sumENN += p->enn;
            if (p->enn > 0) ssqENN += (cs * p->enn) * (cs * p->enn);
            areas.push_back(p->area * ha);
            gyr.push_back(p->gyrate * cs);
            shapes.push_back(p->shape);
            paras.push_back(p->para);
            contigs.push_back(p->contig);
            fracs.push_back(p->frac);
            cais.push_back(p->core / p->area * 100);
            proxs.push_back(p->prox);
        }
        // Least possible perimeter of all the class's cells taken as one shape.
        const double minP = MinPerimeter(A);
        MetricRow& row = res.classes[cls];
        row[L"CA"] = A * ha;
        row[L"PLAND"] = A / L * 100;
        row[L"NP"] = n;
        row[L"PD"] = 100 / L * n / ha;
        row[L"LPI"] = maxA / L * 100;
        // True edges count fully and background or frame sides at weight P.
        const double te = cs * (IT + ET + P * (IB + EB));
        row[L"TE"] = te;
        row[L"ED"] = te * 10000 / (L * cs * cs);
        row[L"LSI"] = (IT + IB + ET + EL + EB) / minP;
        row[L"AREA_MN"] = A / n * ha;
        row[L"AREA_AM"] = ssqA / A * ha;
        row[L"AREA_MD"] = Median(areas);
        row[L"AREA_RA"] = Range(areas);
        row[L"AREA_SD"] = PopSD(areas);
        row[L"AREA_CV"] = PopSD(areas) / (A / n * ha) * 100;
        row[L"GYRATE_MN"] = Sum(gyr) / n;
        row[L"GYRATE_AM"] = amnG / A;
        row[L"SHAPE_MN"] = Sum(shapes) / n;
        row[L"SHAPE_SD"] = PopSD(shapes);
        row[L"FRAC_AM"] = amnF / A;
        row[L"PARA_MN"] = Sum(paras) / n;
        row[L"CONTIG_MN"] = Sum(contigs) / n;
        {
            double am = 0;
            for (auto* p : ps) am += p->area / A * p->contig;
            row[L"CONTIG_AM"] = am;
        }
        // Needs at least ten patches. num / den is the regression slope of ln area on ln perimeter
        // and the value is 2 over it; a zero term or a non-positive result is unavailable.
        if (n <= 9) {
            row[L"PAFRAC"] = Expected();
        } else {
            double sLnP = 0, sLnA = 0, ssLnP = 0, sLnALnP = 0;
            for (auto* p : ps) {
                const double lp = std::log(cs * p->perim), la = std::log(cs * cs * p->area);
                sLnP += lp;
                sLnA += la;
                ssLnP += lp * lp;
                sLnALnP += la * lp;
            }
            const double num = n * sLnALnP - sLnP * sLnA, den = n * ssLnP - sLnP * sLnP;
            const double v = (num == 0 || den == 0) ? -1 : 2 / (num / den);
            row[L"PAFRAC"] = v > 0 ? Expected(v) : Expected();
        }
        if (withCore) {
            row[L"TCA"] = sumCore * ha;
            row[L"CPLAND"] = sumCore / L * 100;
            row[L"NDCA"] = sumNcore;
            // The count per hectare times 100, since (100 / cs) squared equals 1 / ha.
            row[L"DCAD"] = sumNcore / L * (100 / cs) * (100 / cs) * 100;
            row[L"CORE_MN"] = sumCore / n * ha;
            row[L"DCORE_MN"] = sumNcore == 0 ? 0 : sumCore / sumNcore * ha;
            row[L"CAI_MN"] = Sum(cais) / n;
        }
        if (withProx) {
            row[L"PROX_MN"] = Sum(proxs) / n;
            row[L"PROX_AM"] = amnProx / A;
        }
        if (withCore) {
            row[L"CORE_AM"] = amnCore / A;
            row[L"CORE_SD"] = PopSD(coresHa);
            row[L"CORE_CV"] = sumCore == 0 ? 0 : PopSD(coresHa) / (sumCore / n * ha) * 100;
            row[L"CAI_AM"] = sumCore / A * 100;
            row[L"CAI_SD"] = PopSD(cais);
            // K is the number of disjunct cores over the class; am weights each core by its share
            // of the class core, and the deviation comes from the sum of squares minus the squared
            // sum over K, with non-positive variance giving 0.
            const double K = static_cast<double>(dcore.size());
            double am = 0, s2 = 0;
            for (double v : dcore) {
                am += v * v / sumCore;
                s2 += (ha * v) * (ha * v);
            }
            row[L"DCORE_AM"] = am * ha;
            row[L"DCORE_MD"] = Median(dcore) * ha;
            row[L"DCORE_RA"] = Range(dcore) * ha;
            double sd = 0;
            if (K > 0) {
                const double q = (s2 - (sumCore * ha) * (sumCore * ha) / K) / K;
                sd = q > 0 ? std::sqrt(q) : 0;
            }
            row[L"DCORE_SD"] = sd;
            row[L"DCORE_CV"] = K == 0 ? 0 : K * sd / (sumCore * ha) * 100;
        }
        row[L"GYRATE_MD"] = Median(gyr);
        row[L"GYRATE_RA"] = Range(gyr);
        row[L"SHAPE_CV"] = PopSD(shapes) / (Sum(shapes) / n) * 100;
        row[L"PARA_AM"] = amnPara / A;
        row[L"FRAC_MN"] = Sum(fracs) / n;
        row[L"FRAC_SD"] = PopSD(fracs);
        row[L"CONTIG_SD"] = PopSD(contigs);
        row[L"CIRCLE_MN"] = Sum(circles) / n;
        row[L"CIRCLE_AM"] = amnCircle / A;
        row[L"CIRCLE_SD"] = PopSD(circles);
        if (withEcon) {
            double sumEcon = 0, sumEci = 0, amnEci = 0;
            for (auto* p : ps) {
                sumEcon += p->econ;
                sumEci += p->econ / p->perim * 100;
                amnEci += p->area / A * (p->econ / p->perim * 100);
            }
            row[L"CWED"] = sumEcon * cs / (L * ha);
            row[L"TECI"] = sumEcon / sumP * 100;
            row[L"ECON_MN"] = sumEci / n;
            row[L"ECON_AM"] = amnEci;
        }
        if (withSimi) {
            double sumSimi = 0;
            for (auto* p : ps) sumSimi += p->simi;
            row[L"SIMI_MN"] = sumSimi / n;
        }
        if (prm.threshold >= 0) {
            // d is the number of same-class patch pairs, n(n - 1) / 2; one patch gives 0 and
            // CONNECT 0. Joins and pairs also add to the landscape CONNECT.
            const double d = (n - 1) * n * 0.5;
            row[L"CONNECT"] = d == 0 ? 0 : joins[cls] / d * 100;
            landJoins += joins[cls];
            landPairs += d;
        }
        {
            // The maximum edge depends on the class share s: up to one half it is 4A; above (L +
            // boundarySeeds) / 2L it is the boundary plus 4(L - A); otherwise 3L - 2A, plus 3 when
            // L is odd. Example L = 100, A = 30: maxE = 120.
            const double e = IT + IB + ET + EL + EB, s = A / L;
            double maxE;
            if (s <= 0.5) maxE = 4 * A;
            else if (s > (L + boundarySeeds) * 0.5 / L) maxE = landBoundary + 4 * (L - A);
            else maxE = 3 * L - 2 * A + ((static_cast<int64_t>(L) % 2) ? 3 : 0);
            row[L"NLSI"] = maxE - minP == 0 ? Expected() : Expected((e - minP) / (maxE - minP));
        }
        // The class statistics need at least two patches; then every patch has an enn, so sumENN
        // is above 0.
        if (n <= 1) {
            for (const wchar_t* a : {L"ENN_MN", L"ENN_AM", L"ENN_MD", L"ENN_RA", L"ENN_SD", L"ENN_CV"})
                row[a] = Expected();
        } else {
            row[L"ENN_AM"] = cs * amnEnn / A;
            row[L"ENN_MD"] = Median(ennsPos);
            row[L"ENN_RA"] = Range(ennsPos);
            row[L"ENN_MN"] = std::max(0.0, sumENN) / n * cs;
            double sd = 0;
            if (ssqENN != 0) {
                const double q = (ssqENN - cs * cs * sumENN * sumENN / n) / n;
                sd = q > 0 ? std::sqrt(q) : 0;
            }
            row[L"ENN_SD"] = sd;
            row[L"ENN_CV"] = sumENN == 0 ? 0 : n * sd / (cs * sumENN) * 100;
        }
        // aggregation
        double ai = 0;
        // maxLike is the largest like-side count for A cells packed as a square plus a remainder,
        // e.g. A = 10: nn = 3, mm = 1, 12 + 1 = 13. IL counts each like side from both cells,
        // hence 50 rather than 100. A = 1 leaves ai 0.
        if (A != 1) {
            const double nn = std::floor(std::sqrt(A)), mm = A - nn * nn;
            double maxLike = 2 * nn * (nn - 1);
            if (mm > 0 && mm <= nn) maxLike += 2 * mm - 1;
            else if (mm > nn) maxLike += 2 * mm - 2;
            ai = 50 * IL / maxLike;
        }
        // Unavailable only for a single patch whose ai is 0.
        row[L"AI"] = (ai == 0 && n == 1) ? Expected() : Expected(ai);
        {
            const double s = A / L;
            // Unavailable when the class fills the landscape, has one cell, or leaves one cell;
            // the formula is chosen by comparing the like share G with the class share s, and the
            // result is clamped to [-1, 1].
            if (s == 1 || A == 1 || L - A == 1) {
                row[L"CLUMPY"] = Expected();
            } else {
                const double G = IL / (IT + IL + ET + EL + IB + EB - minP);
                double c = (G >= s || s >= 0.5) ? (G - s) / (1 - s) : (G - s) / s;
                row[L"CLUMPY"] = std::max(-1.0, std::min(1.0, c));
            }
        }
        const double T = IT + IL + ET + EL + IB + EB;
        // Needs more than four sides, i.e. more than one cell's worth.
        row[L"PLADJ"] = T > 4 ? Expected((EL + IL) / T * 100) : Expected();
        {
            // Uses the class's true edges only; entries of zero are skipped because log 0 is
            // undefined.
            const double E = IT + ET;
            double s = 0;
            if (E > 0)
                for (auto& a : entries(cls))
                    if (a.second != 0) s += (a.second / E) * std::log(a.second / E);
            // The adjacency array holds an entry for every class of the list, so only the class count
            // makes the value unavailable; a class touching no other class gets 0.
            row[L"IJI"] = m <= 2 ? Expected() : Expected(s / std::log(m - 1) * (-100));
        }
        {
            // r is the perimeter sum over the perimeter sum weighted by root area; F = 1 would
            // divide by zero and gives 0.
            const double r = sumP / sumPsqrtA, s = std::sqrt(F);
            row[L"COHESION"] = s == 1 ? 0 : (1 - r) / (1 - 1 / s) * 100;
        }
        row[L"DIVISION"] = 1 - ssqA / (L * L);
        row[L"MESH"] = ssqA / L * ha;
        row[L"SPLIT"] = L * L / ssqA;

        // landscape sums
        const double Pi = A / F;
        sumSHDI += Pi * std::log(Pi);
        sumSIDI += Pi * Pi;
        landAI += ai * A / F;
        const double Ti = IL + IT + ET + EL;
        if (Ti > 0) {
            // Zero or negative terms are skipped so the log stays defined.
            auto add = [&](double q) {
                if (q > 0) sumCONTAG += q * std::log(q);
            };
            add((EL + IL) / Ti * Pi);
            for (auto& a : entries(cls)) add(a.second / Ti * Pi);
        }
        // Each unordered pair of classes once (every class of these grids has a patch).
        for (int32_t k : listed) {
            if (k <= cls) continue;
            // Inside sides are taken only from cls, because adj[k][cls] counts the same sides from
            // the other class; outside sides are added from both directions, matching E_land.
            const double e = adj[cls][k] + adjOut[cls][k] + adjOut[k][cls];
            if (e > 0) sumIJI += (e / E_land) * std::log(e / E_land);
        }
    }

    // landscape row
    MetricRow& row = res.landscape;
    // Landscape accumulators over all patches in patch order.
    double maxA = 0, ssqA = 0, TIB = 0, TEB = 0, TIL = 0, TET = 0, TEL = 0, sumP = 0, sumPsqrtA = 0, amnF = 0, sumCore = 0,
           sumNcore = 0, ennSum = 0, ennCount = 0;
    std::vector<double> areas, gyr, shapes, contigs, cais, proxs, coresHa, circles, ennsPos, dcore;
    double amnG = 0, amnCore = 0, amnEnn = 0, amnCircle = 0;
    for (auto& p : patches) {
        amnG += p.area * p.gyrate * cs;
        amnCore += p.area * p.core;
        amnCircle += p.area * p.circum;
        coresHa.push_back(p.core * ha);
        circles.push_back(p.circum);
        for (double v : p.core_areas) dcore.push_back(v);
        if (p.enn > 0) {
            ennsPos.push_back(p.enn * cs);
            amnEnn += p.area * p.enn;
        }
        maxA = std::max(maxA, p.area);
        ssqA += p.area * p.area;
        TIB += p.int_back;
        TEB += p.ext_back;
        TIL += p.int_like;
        TET += p.ext_true;
        TEL += p.ext_like;
        sumP += p.perim;
        sumPsqrtA += p.perim * std::sqrt(p.area);
        amnF += p.area * p.frac;
        sumCore += p.core;
        sumNcore += static_cast<double>(p.core_areas.size());
        if (p.enn > 0) {
            ennSum += p.enn;
            ennCount += 1;
        }
        areas.push_back(p.area * ha);
        gyr.push_back(p.gyrate * cs);
        shapes.push_back(p.shape);
        contigs.push_back(p.contig);
        cais.push_back(p.core / p.area * 100);
        proxs.push_back(p.prox);
    }
    // Inside true sides halved as in E_land.
    const double TIT = totIT / 2;
    row[L"TA"] = L * ha;
    row[L"NP"] = N;
    row[L"PD"] = N * 100 / (L * ha);
    row[L"LPI"] = maxA / L * 100;
    // Background, frame and landscape-boundary background sides count at weight P; true edges
    // count fully.
    const double te = cs * (P * (TEB + TIB + BB) + TIT + TET);
    row[L"TE"] = te;
    row[L"ED"] = te / (L * ha);
    // Measured against the least perimeter of the whole landscape area.
    row[L"LSI"] = (P * TIB + TIT + TET + TEB + TEL + BB) / MinPerimeter(L);
    row[L"AREA_MN"] = F * ha / N;
    row[L"AREA_AM"] = ssqA / F * ha;
    row[L"AREA_MD"] = Median(areas);
    row[L"AREA_RA"] = Range(areas);
    row[L"AREA_SD"] = PopSD(areas);
    row[L"AREA_CV"] = PopSD(areas) / (F * ha / N) * 100;
    row[L"GYRATE_MN"] = Sum(gyr) / N;
    row[L"SHAPE_MN"] = Sum(shapes) / N;
    row[L"SHAPE_SD"] = PopSD(shapes);
    row[L"FRAC_AM"] = amnF / F;
    row[L"CONTIG_MN"] = Sum(contigs) / N;
    if (N <= 9) {
        row[L"PAFRAC"] = Expected();
    } else {
        double sLnP = 0, sLnA = 0, ssLnP = 0, sLnALnP = 0;
        for (auto& p : patches) {
            const double lp = std::log(cs * p.perim), la = std::log(cs * cs * p.area);
            sLnP += lp;
            sLnA += la;
            ssLnP += lp * lp;
            sLnALnP += la * lp;
        }
        const double num = N * sLnALnP - sLnP * sLnA, den = N * ssLnP - sLnP * sLnP;
        // Unlike the class rows, needs both the numerator and the denominator to be positive.
        row[L"PAFRAC"] = (num > 0 && den > 0) ? Expected(2 / (num / den)) : Expected();
    }
    if (withCore) {
        row[L"TCA"] = ha * sumCore;
        row[L"NDCA"] = sumNcore;
        row[L"CORE_MN"] = sumCore / N * ha;
        row[L"DCORE_MN"] = sumNcore == 0 ? 0 : sumCore / sumNcore * ha;
        row[L"CAI_MN"] = Sum(cais) / N;
    }
    if (withProx) row[L"PROX_MN"] = Sum(proxs) / N;
    if (withCore) {
        row[L"CORE_AM"] = amnCore / F * ha;
        row[L"CORE_SD"] = PopSD(coresHa);
        row[L"CAI_AM"] = sumCore / F * 100;
        const double K = static_cast<double>(dcore.size());
        double am = 0, s2 = 0;
        for (double v : dcore) {
            am += v / sumCore * v;
            // Deviations from the mean core size sumCore / K, scaled to hectares.
            s2 += ((v - sumCore / K) * ha) * ((v - sumCore / K) * ha);
        }
        row[L"DCORE_AM"] = am * ha;
        row[L"DCORE_MD"] = Median(dcore) * ha;
        row[L"DCORE_RA"] = Range(dcore) * ha;
        const double sd = (K == 0 || s2 == 0) ? 0 : std::sqrt(s2 / K);
        row[L"DCORE_SD"] = sd;
        row[L"DCORE_CV"] = K == 0 ? 0 : sd / (sumCore / K * ha) * 100;
    }
    row[L"GYRATE_AM"] = amnG / F;
    row[L"GYRATE_MD"] = Median(gyr);
    row[L"CIRCLE_MN"] = Sum(circles) / N;
    row[L"CIRCLE_AM"] = amnCircle / F;
    row[L"CIRCLE_SD"] = PopSD(circles);
    if (withEcon) {
        double sumEcon = 0, sumBorder = 0, sumEci = 0, amnEci = 0;
        for (auto& p : patches) {
            sumEcon += p.econ;
            sumBorder += p.border;
            sumEci += p.econ / p.perim * 100;
            amnEci += p.area * (p.econ / p.perim * 100);
        }
        // Edge weights seen from both sides are halved; background sides on the landscape boundary
        // add the background-to-background weight.
        const double total = (sumEcon + sumBorder) * 0.5 +
                             prm.contrast(grid.background_value, grid.background_value) * BB;
        row[L"CWED"] = cs * total / (L * ha);
        row[L"TECI"] = total / (TIT + TIB + TET + TEB + TEL + BB) * 100;
        row[L"ECON_MN"] = sumEci / N;
        row[L"ECON_AM"] = amnEci / F;
    }
    if (withSimi) {
        double sumSimi = 0, amnSimi = 0;
        for (auto& p : patches) {
            sumSimi += p.simi;
            amnSimi += p.area * p.simi;
        }
        row[L"SIMI_MN"] = sumSimi / N;
        row[L"SIMI_AM"] = amnSimi / F;
    }
    if (prm.threshold >= 0) row[L"CONNECT"] = landPairs == 0 ? 0 : landJoins / landPairs * 100;
    const double ennMean = ennCount > 0 ? ennSum / ennCount * cs : 0;
    row[L"ENN_MN"] = ennMean;
    row[L"ENN_AM"] = amnEnn / F * cs;
    row[L"ENN_MD"] = Median(ennsPos);
    row[L"ENN_RA"] = Range(ennsPos);
    row[L"ENN_SD"] = PopSD(ennsPos);
    row[L"ENN_CV"] = ennMean == 0 ? 0 : PopSD(ennsPos) / ennMean * 100;
    // With at most one class the value is 0; sumCONTAG came from the class loop.
    row[L"CONTAG"] = m <= 1 ? 0 : 100 + 50 / std::log(m) * sumCONTAG;
    row[L"PLADJ"] = 4 * F > 4 ? Expected((TEL + TIL) / (4 * F) * 100) : Expected();
    // Normalised by the log of the number of class pairs, m(m - 1) / 2.
    row[L"IJI"] = m > 2 ? Expected(sumIJI / std::log(m * 0.5 * (m - 1)) * (-100)) : Expected();
    row[L"COHESION"] = F == 1 ? 0 : (1 - sumP / sumPsqrtA) / (1 - 1 / std::sqrt(F)) * 100;
    row[L"DIVISION"] = 1 - ssqA / (L * L);
    row[L"MESH"] = ssqA / L * ha;
    row[L"SPLIT"] = L * L / ssqA;
    const double PR = static_cast<double>(byClass.size());
    row[L"PR"] = PR;
    row[L"PRD"] = PR / (L * ha) * 100;
    // Written only when a class maximum is given; a maximum of 0 gives 0.
    if (prm.max_classes >= 0) row[L"RPR"] = prm.max_classes == 0 ? 0 : PR / prm.max_classes * 100;
    // sumSIDI is the sum of squared class shares of F, so these indices all derive from the same
    // sums.
    row[L"MSIEI"] = (sumSIDI == 0 || PR <= 1) ? 0 : -std::log(sumSIDI) / std::log(PR);
    row[L"SHDI"] = -sumSHDI;
    row[L"SIDI"] = 1 - sumSIDI;
    row[L"MSIDI"] = sumSIDI == 0 ? 0 : -std::log(sumSIDI);
    row[L"SHEI"] = PR <= 1 ? 0 : -sumSHDI / std::log(PR);
    row[L"SIEI"] = PR <= 1 ? 0 : (1 - sumSIDI) / (1 - 1 / PR);
    // F == PR means every class present covers exactly one cell; then an aggregation sum of 0 is
    // unavailable.
    row[L"AI"] = (landAI == 0 && F == PR) ? Expected() : Expected(landAI);
    return res;
}

}  // namespace vlmref
