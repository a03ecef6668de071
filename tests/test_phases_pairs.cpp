// The indexed pair computations against the plain pair-by-pair walk on
// random landscapes: every value equal to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "test_phases_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/pairpass.h"

using phasetest::Bits;
using phasetest::Build;
using phasetest::PairTable;

namespace {

// One test map: the name only labels failure messages, and the grid is what every test builds its
// landscape from.
struct Landscape {
    const char* name;
    vlmgen::Grid grid;
};

// The same GenParams is reused, so each later map keeps the settings not reset before it. The
// second map is still 45 by 60 with background share 0.1, and its no-data share of 0.05 lasts
// until the fourth map sets it back to zero.
std::vector<Landscape> RandomLandscapes() {
    std::vector<Landscape> out;
    vlmgen::GenParams gp;
    gp.rows = 45;
    gp.cols = 60;
    gp.classes = 4;
    gp.seed = 7;
    gp.feature = 3.0;
    gp.background_share = 0.1;
    out.push_back({"clustered", vlmgen::GenerateLandscape(gp)});
    gp.seed = 11;
    gp.classes = 6;
    gp.feature = 5.0;
    gp.nodata_share = 0.05;
    out.push_back({"clustered with no-data", vlmgen::GenerateLandscape(gp)});
    out.push_back({"uniform noise", vlmgen::RandomGrid(28, 31, 3, 5, 0.15)});
    gp.rows = 70;
    gp.cols = 90;
    gp.classes = 3;
    gp.seed = 3;
    gp.feature = 14.0;
    gp.nodata_share = 0.0;
    gp.background_share = 0.05;
    out.push_back({"large patches", vlmgen::GenerateLandscape(gp)});
    return out;
}

// Fills class pairs 2 to 11 in both positions, 100 entries, from an mt19937 with the given seed,
// so equal seeds give equal tables.
std::shared_ptr<PairTable> RandomSimilarity(int seed) {
    auto t = std::make_shared<PairTable>(0.0, 1.0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int r = 2; r < 12; ++r)
        for (int c = 2; c < 12; ++c) t->Set(r, c, u(rng));
    return t;
}

// Picks which of the three pair metrics the model selects, so each one is checked both alone and
// together with the others.
struct Needs {
    bool enn, prox, simi;
};

// Each case builds the landscape, computes the reference from the built patches, runs
// AnalysePatchLevel, and then compares ENN, PROX and SIMI for every patch.
TEST(PairPassIndex, SameAsPairByPairWalk) {
    const Needs needs_list[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, true},
                                {false, true, true}};
    int compared = 0;
    size_t largest_edge = 0;
    // The widest vector forms of this processor, then the narrow ones.
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide forms" : "narrow forms");
        // SetPairPassWideForms returns the setting it replaces, which `before` keeps. The
        // destructor puts it back even when a failing ASSERT leaves the test early, so later tests
        // see the original setting.
        struct Restore {
            bool before;
            ~Restore() { vlm::SetPairPassWideForms(before); }
        } restore{vlm::SetPairPassWideForms(wide)};
        for (const Landscape& l : RandomLandscapes()) {
            for (int rule : {4, 8}) {
                for (double radius : {0.5, 1.0, 1.5, 2.3, 5.0, 10.0, 40.0}) {
                    for (const Needs& nd : needs_list) {
                        // The seed is rule times 100 plus the truncated radius: rule 8 with radius
                        // 2.3 gives 802. Radii 1.0 and 1.5 share a seed, and so do all landscapes
                        // and need sets for the same rule and radius.
                        auto sim = RandomSimilarity(rule * 100 + static_cast<int>(radius));
                        auto b = Build(l.grid, rule, [&](vlmtest::ModelStub& m) {
                            if (nd.enn) m.Select(vlm::mid::pENN);
                            if (nd.prox) m.Select(vlm::mid::pPROX);
                            if (nd.simi) m.Select(vlm::mid::pSIMI);
                            // The radius goes into the model under key 30003 and is also handed to
                            // the reference walk below, so both use the same value.
                            m.numerics[30003] = radius;
                        });
                        b.model->similarity = sim;
                        ASSERT_TRUE(b.lnd);
                        const size_t n = b.lnd->m_Patches.size();
                        // Fewer than 31 patches would leave too few pairs for the comparison to
                        // mean much, so such a map fails the test.
                        ASSERT_GT(n, 30u) << l.name;
                        // This tracks the longest edge list over all builds, for the check after
                        // the loops.
                        for (auto& p : b.lnd->m_Patches) largest_edge = std::max(largest_edge, p->EdgeCells.size());
                        const auto ref = phasetest::LiteralPairPass(*b.lnd, nd.enn, nd.prox, nd.simi, radius, sim.get());
                        b.lnd->AnalysePatchLevel(b.layer);
                        for (size_t i = 0; i < n; ++i) {
                            const vlm::CPatch& p = *b.lnd->m_Patches[i];
                            // Each value must match bit for bit, not just within a tolerance, and
                            // the message names the map, rule, radius and patch.
                            ASSERT_EQ(Bits(p.ENN), Bits(ref.enn[i]))
                                << l.name << " rule " << rule << " radius " << radius << " patch " << i;
                            ASSERT_EQ(Bits(p.PROX), Bits(ref.prox[i]))
                                << l.name << " rule " << rule << " radius " << radius << " patch " << i;
                            ASSERT_EQ(Bits(p.SIMI), Bits(ref.simi[i]))
                                << l.name << " rule " << rule << " radius " << radius << " patch " << i;
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    // Two vector forms, 4 maps, 2 rules, 7 radii and 5 need sets give 560 cases.
    EXPECT_EQ(compared, 2 * 4 * 2 * 7 * 5);
    EXPECT_GT(largest_edge, 300u);  // patches spread over many buckets are among them
}

TEST(PairPassIndex, RadiusInMapUnits) {
    // Cell size 30: a radius of 100 map units is 3.33 cells.
    vlmgen::Grid g = vlmgen::RandomGrid(30, 30, 3, 9, 0.2);
    g.cell_size = 30.0;
    auto sim = RandomSimilarity(3);
    auto b = Build(g, 8, [&](vlmtest::ModelStub& m) {
        m.Select(vlm::mid::pENN);
        m.Select(vlm::mid::pPROX);
        m.Select(vlm::mid::pSIMI);
        m.numerics[30003] = 100.0;
    });
    b.model->similarity = sim;
    // The reference gets the radius already turned into cells, while the model gets map units, so
    // this only passes if the indexed pass divides by the cell size.
    const auto ref = phasetest::LiteralPairPass(*b.lnd, true, true, true, 100.0 / 30.0, sim.get());
    b.lnd->AnalysePatchLevel(b.layer);
    for (size_t i = 0; i < b.lnd->m_Patches.size(); ++i) {
        const vlm::CPatch& p = *b.lnd->m_Patches[i];
        ASSERT_EQ(Bits(p.ENN), Bits(ref.enn[i]));
        ASSERT_EQ(Bits(p.PROX), Bits(ref.prox[i]));
        ASSERT_EQ(Bits(p.SIMI), Bits(ref.simi[i]));
    }
}

// For every class that has patches, CountJoins must leave in m_sumCONNECT exactly what the literal
// walk gives. A negative distance must give 0.0 without any walk.
TEST(JoinsIndex, SameAsPairByPairWalk) {
    for (const Landscape& l : RandomLandscapes()) {
        for (int rule : {4, 8}) {
            // The values include the double nearest the square root of two, the same edge case
            // LargestSquareWithin is checked on below.
            for (double x : {-3.0, 0.0, 1.0, 1.4142135623730951, 2.0, 3.7, 10.0, 100.0}) {
                auto b = Build(l.grid, rule);
                for (auto& c : b.lnd->m_Classes) {
                    if (c->m_Patches.empty()) continue;
                    const double expected = x < 0 ? 0.0 : phasetest::LiteralJoins(*c, x);
                    c->CountJoins(x);
                    ASSERT_EQ(c->m_Data.m_sumCONNECT, expected) << l.name << " rule " << rule << " x " << x;
                }
            }
        }
    }
}

// For each patch, the reference takes the largest sum of squared spans over all pairs of edge
// cells. Each span counts both end cells: cells 3 columns and 4 rows apart give 4²+5² = 41.
TEST(CircumIndex, SameAsEveryPairOfEdgeCells) {
    for (const Landscape& l : RandomLandscapes()) {
        auto b = Build(l.grid, 8);
        for (auto& c : b.lnd->m_Classes) {
            c->ComputeCircum();
            for (vlm::CPatch* p : c->m_Patches) {
                int64_t d2 = 0;
                const auto& e = p->EdgeCells;
                for (size_t a = 0; a < e.size(); ++a)
                    for (size_t k = a + 1; k < e.size(); ++k) {
                        const int64_t dc = std::abs(e[a].second - e[k].second) + 1;
                        const int64_t dr = std::abs(e[a].first - e[k].first) + 1;
                        d2 = std::max(d2, dc * dc + dr * dr);
                    }
                // A patch with one edge cell has no pairs, so d2 stays 0 and the expected value is
                // 0.0 instead of a division by zero.
                const double expected = d2 == 0 ? 0.0 : 1.0 - 1.273277096928219 / static_cast<double>(d2) * p->CellCount;
                ASSERT_EQ(Bits(p->CIRCUM), Bits(expected)) << l.name;
            }
        }
    }
}

// ---- patch fills against a plain reference ------------------------------------

using Cell = std::pair<int32_t, int32_t>;  // (row, column)

// Breadth-first fill from the first edge cell, so EdgeCells must not be empty. The first four
// offsets are the orthogonal steps and the last four are the diagonals, so k of 4 or 8 picks the
// neighbour rule.
std::set<Cell> ReferencePatchCells(const vlm::CPatch& p, const vlm::ILayer_INT32& layer, int k) {
    static const int dr[8] = {-1, 0, 1, 0, -1, 1, 1, -1}, dc[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    std::set<Cell> cells{p.EdgeCells.front()};
    std::queue<Cell> todo;
    todo.push(p.EdgeCells.front());
    while (!todo.empty()) {
        const Cell c = todo.front();
        todo.pop();
        for (int d = 0; d < k; ++d) {
            const Cell n{c.first + dr[d], c.second + dc[d]};
            // The search stays inside the patch's bounding box and only takes cells of the patch's
            // class value.
            if (n.first < p.MinY || n.first > p.MaxY || n.second < p.MinX || n.second > p.MaxX) continue;
            if (layer.get_Cell(n.first, n.second) != p.ClassIDX || cells.count(n)) continue;
            cells.insert(n);
            todo.push(n);
        }
    }
    return cells;
}

// Starts from the patch's cells and gathers each distinct non-class cell among the 8 neighbours of
// any edge cell inside the map. From each one it erases every cell within the edge depth for that
// class pair, turned into cells. The cells left are split into k-connected groups, and their sizes
// are returned.
std::vector<double> ReferenceCoreAreas(const vlm::CPatch& p, const vlm::ILayer_INT32& layer, int k,
                                       const vlm::ITable_SquareVLM& depth) {
    static const int dr[8] = {-1, 0, 1, 0, -1, 1, 1, -1}, dc[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    std::set<Cell> cells = ReferencePatchCells(p, layer, k);
    std::set<std::pair<Cell, int32_t>> border;
    for (const Cell& e : p.EdgeCells)
        for (int d = 0; d < 8; ++d) {
            const Cell n{e.first + dr[d], e.second + dc[d]};
            if (!layer.is_Inside(n.first, n.second)) continue;
            const int32_t v = layer.get_Cell(n.first, n.second);
            if (v != p.ClassIDX) border.insert({n, v});
        }
    for (const auto& b : border) {
        const double r = depth.get_Value(p.ClassIDX, b.second) / layer.get_CellSize();
        // Depths under 0.4 cells erase nothing. With r 1.5, n is 1 and the whole 3 by 3 block
        // goes, since the corners lie at 1.414 ≤ 1.5. With r 1.0, only the plus shape goes.
        if (r < 0.4) continue;
        const int n = static_cast<int>(r);
        for (int y = -n; y <= n; ++y)
            for (int x = -n; x <= n; ++x)
                if (std::sqrt(double(x * x + y * y)) <= r) cells.erase({b.first.first + y, b.first.second + x});
    }
    std::vector<double> areas;
    // Each group starts at the smallest cell left, ordered by row and then column, so the area
    // list has a fixed order to compare against.
    while (!cells.empty()) {
        std::queue<Cell> todo;
        todo.push(*cells.begin());
        cells.erase(cells.begin());
        double count = 0;
        while (!todo.empty()) {
            const Cell c = todo.front();
            todo.pop();
            ++count;
            for (int d = 0; d < k; ++d) {
                auto it = cells.find({c.first + dr[d], c.second + dc[d]});
                if (it == cells.end()) continue;
                todo.push(*it);
                cells.erase(it);
            }
        }
        areas.push_back(count);
    }
    return areas;
}

// A patch of one cell gives 0.5. Otherwise the result is the mean distance of the cell centres
// from the interpolated median column and median row.
double ReferenceGyration(const vlm::CPatch& p, const vlm::ILayer_INT32& layer, int k) {
    if (p.CellCount < 1.9) return 0.5;
    const std::set<Cell> cells = ReferencePatchCells(p, layer, k);
    std::vector<double> cols(p.MaxX - p.MinX + 1, 0), rows(p.MaxY - p.MinY + 1, 0);
    for (const Cell& c : cells) {
        ++rows[c.first - p.MinY];
        ++cols[c.second - p.MinX];
    }
    auto median = [&](const std::vector<double>& counts) {
        const double half = p.CellCount / 2;
        double total = 0;
        for (size_t j = 0; j < counts.size(); ++j) {
            // The median lies inside the first slot whose running total reaches half. With counts
            // {2, 4} and 6 cells, half is 3, the first slot only reaches 2, and the result is 1 +
            // (3 − 2)/4 = 1.25.
            if (total + counts[j] >= half) return j + (half - total) / counts[j];
            total += counts[j];
        }
        // This is reached only if the counts never add up to half the cell count.
        return double(counts.size());
    };
    const double mc = median(cols), mr = median(rows);
    double sum = 0;
    for (const Cell& c : cells) {  // row by row, column by column
        const double dx = c.second - p.MinX + 0.5 - mc, dy = c.first - p.MinY + 0.5 - mr;
        // Distances under 0.01 are left out of the sum.
        if (dx * dx + dy * dy >= 0.0001) sum += std::sqrt(dx * dx + dy * dy);
    }
    return sum / p.CellCount;
}

TEST(PatchFills, CoreAreasAndGyrationSameAsPlainReference) {
    for (const Landscape& l : RandomLandscapes()) {
        for (int rule : {4, 8}) {
            auto depth = std::make_shared<PairTable>(1.0, 0.0);
            // Depths are drawn from a generator seeded by the rule, so both rules get different
            // but repeatable tables.
            std::mt19937 rng(rule);
            // Up to two cells the disks are stamped unclipped into the map's
            // margin; 3.5 takes the clipped way.
            const double depths[] = {0.0, 0.3, 1.0, 1.5, 2.0, 2.5, 3.5};
            for (int r = 2; r < 12; ++r)
                for (int c = 2; c < 12; ++c) depth->Set(r, c, depths[rng() % 7]);
            auto b = Build(l.grid, rule, [](vlmtest::ModelStub& m) {
                m.Select(vlm::mid::pCORE);
                m.Select(vlm::mid::pGYRATE);
            });
            b.model->edge_depth = depth;
            b.lnd->AnalysePatchLevel(b.layer);
            for (auto& p : b.lnd->m_Patches) {
                const std::vector<double> ref = ReferenceCoreAreas(*p, *b.layer, rule, *depth);
                // Core areas must match the reference exactly, both in their values and in their
                // order.
                ASSERT_EQ(p->CoreAreas, ref) << l.name << " rule " << rule << " patch " << p->PatchID;
                double total = 0;
                for (double a : ref) total += a;
                // CORE must be the plain sum of the group sizes, in cells.
                ASSERT_EQ(p->CORE, total);
                // Gyration only has to agree within 1e-9 here. The method's own result below must
                // match the shared-pass value bit for bit.
                ASSERT_NEAR(p->RofG, ReferenceGyration(*p, *b.layer, rule), 1e-9) << l.name;
                // The method on its own gives the same as phase I's shared pass.
                EXPECT_EQ(Bits(p->ComputeGyration(b.layer, rule)), Bits(p->RofG));
            }
        }
    }
}

// The reference set holds each neighbouring non-class cell once, even when several edge cells
// touch it, sorted by value as a float, then row, then column. CollectBorderCells must return true
// just when the set is not empty and fill the cells in that same order.
TEST(PatchFills, BorderCellsSameAsPlainReference) {
    static const int dr[8] = {-1, 0, 1, 0, -1, 1, 1, -1}, dc[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    for (const Landscape& l : RandomLandscapes()) {
        auto b = Build(l.grid, 8);
        for (auto& p : b.lnd->m_Patches) {
            std::set<std::pair<float, Cell>> ref;  // by value, then row, then column
            for (const Cell& e : p->EdgeCells)
                for (int d = 0; d < 8; ++d) {
                    const Cell n{e.first + dr[d], e.second + dc[d]};
                    if (!b.layer->is_Inside(n.first, n.second)) continue;
                    const int32_t v = b.layer->get_Cell(n.first, n.second);
                    if (v != p->ClassIDX) ref.insert({static_cast<float>(v), n});
                }
            std::vector<vlm::CCell> cells;
            EXPECT_EQ(p->CollectBorderCells(b.layer, cells), !ref.empty());
            ASSERT_EQ(cells.size(), ref.size());
            size_t k = 0;
            for (const auto& r : ref) {
                EXPECT_EQ(cells[k].Value, r.first);
                EXPECT_EQ(cells[k].Row, r.second.first);
                EXPECT_EQ(cells[k].Col, r.second.second);
                ++k;
            }
        }
    }
}

TEST(PatchFills, EdgeContrastSameAsPlainWalk) {
    // Every side of every edge cell, in list order (N, E, S, W), as written
    // out plainly; weights differ per class pair, so a side counted twice,
    // missed or added in another order shows in the bits.
    static const int dr[4] = {-1, 0, 1, 0}, dc[4] = {0, 1, 0, -1};
    for (const Landscape& l : RandomLandscapes()) {
        for (int rule : {4, 8}) {
            auto b = Build(l.grid, rule);
            auto contrast = RandomSimilarity(rule + 40);
            for (auto& p : b.lnd->m_Patches) {
                double econ = 0.0, s = 0.0;
                for (const Cell& e : p->EdgeCells)
                    for (int d = 0; d < 4; ++d) {
                        const int32_t r = e.first + dr[d], c = e.second + dc[d];
                        if (!b.layer->is_Inside(r, c)) {
                            s += 0.3;
                            econ += 1.0;
                            continue;
                        }
                        const int32_t n = b.layer->get_Cell(r, c);
                        if (n == p->ClassIDX) continue;
                        const double w = contrast->get_Value(p->ClassIDX, n);
                        econ += w;
                        // Because of short-circuit evaluation, a negative class value never
                        // reaches is_background.
                        if (n < 0 || b.lnd->m_ClassDistro->is_background(n)) s += w;
                    }
                const double answer = p->ComputeEdgeContrast(b.layer, contrast.get(), 0.3, b.lnd->m_ClassDistro);
                ASSERT_EQ(Bits(p->ECON), Bits(econ)) << l.name << " rule " << rule << " patch " << p->PatchID;
                ASSERT_EQ(Bits(answer), Bits(s)) << l.name << " rule " << rule << " patch " << p->PatchID;
            }
        }
    }
}

// The expected values give the largest whole number whose square root does not exceed the
// argument: 1.41 gives 1 because the root of 2 is above 1.41, while the exact double root of two
// gives 2. Negative and NaN inputs give −1.
TEST(PairPassIndex, LargestSquareWithin) {
    EXPECT_EQ(vlm::LargestSquareWithin(-1.0), -1);
    EXPECT_EQ(vlm::LargestSquareWithin(0.5), 0);
    EXPECT_EQ(vlm::LargestSquareWithin(1.0), 1);
    EXPECT_EQ(vlm::LargestSquareWithin(std::sqrt(2.0)), 2);
    EXPECT_EQ(vlm::LargestSquareWithin(1.41), 1);
    EXPECT_EQ(vlm::LargestSquareWithin(10.0), 100);
    EXPECT_EQ(vlm::LargestSquareWithin(std::nan("")), -1);
}

}  // namespace
