// The indexed pair computations against the plain pair-by-pair walk on
// random landscapes: every value equal to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "test_phases_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/pairpass.h"

using phasetest::Bits;
using phasetest::Build;
using phasetest::PairTable;

namespace {

struct Landscape {
    const char* name;
    vlmgen::Grid grid;
};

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
    return out;
}

std::shared_ptr<PairTable> RandomSimilarity(int seed) {
    auto t = std::make_shared<PairTable>(0.0, 1.0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int r = 2; r < 12; ++r)
        for (int c = 2; c < 12; ++c) t->Set(r, c, u(rng));
    return t;
}

struct Needs {
    bool enn, prox, simi;
};

TEST(PairPassIndex, SameAsPairByPairWalk) {
    const Needs needs_list[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, true},
                                {false, true, true}};
    int compared = 0;
    for (const Landscape& l : RandomLandscapes()) {
        for (int rule : {4, 8}) {
            for (double radius : {0.5, 1.0, 1.5, 2.3, 5.0, 10.0, 40.0}) {
                for (const Needs& nd : needs_list) {
                    auto sim = RandomSimilarity(rule * 100 + static_cast<int>(radius));
                    auto b = Build(l.grid, rule, [&](vlmtest::ModelStub& m) {
                        if (nd.enn) m.Select(vlm::mid::pENN);
                        if (nd.prox) m.Select(vlm::mid::pPROX);
                        if (nd.simi) m.Select(vlm::mid::pSIMI);
                        m.numerics[30003] = radius;
                    });
                    b.model->similarity = sim;
                    ASSERT_TRUE(b.lnd);
                    const size_t n = b.lnd->m_Patches.size();
                    ASSERT_GT(n, 100u) << l.name;
                    const auto ref = phasetest::LiteralPairPass(*b.lnd, nd.enn, nd.prox, nd.simi, radius, sim.get());
                    b.lnd->AnalysePatchLevel(b.layer);
                    for (size_t i = 0; i < n; ++i) {
                        const vlm::CPatch& p = *b.lnd->m_Patches[i];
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
    EXPECT_EQ(compared, 3 * 2 * 7 * 5);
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
    const auto ref = phasetest::LiteralPairPass(*b.lnd, true, true, true, 100.0 / 30.0, sim.get());
    b.lnd->AnalysePatchLevel(b.layer);
    for (size_t i = 0; i < b.lnd->m_Patches.size(); ++i) {
        const vlm::CPatch& p = *b.lnd->m_Patches[i];
        ASSERT_EQ(Bits(p.ENN), Bits(ref.enn[i]));
        ASSERT_EQ(Bits(p.PROX), Bits(ref.prox[i]));
        ASSERT_EQ(Bits(p.SIMI), Bits(ref.simi[i]));
    }
}

TEST(JoinsIndex, SameAsPairByPairWalk) {
    for (const Landscape& l : RandomLandscapes()) {
        for (int rule : {4, 8}) {
            for (double x : {-3.0, 0.0, 1.0, 1.4142135623730951, 2.0, 3.7, 10.0, 100.0}) {
                auto b = Build(l.grid, rule);
                for (auto& c : b.lnd->m_Classes) {
                    if (c->m_Patches.empty()) continue;
                    const double expected = phasetest::LiteralJoins(*c, x);
                    c->CountJoins(x);
                    ASSERT_EQ(c->m_Data.m_sumCONNECT, expected) << l.name << " rule " << rule << " x " << x;
                }
            }
        }
    }
}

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
                const double expected = d2 == 0 ? 0.0 : 1.0 - 1.273277096928219 / static_cast<double>(d2) * p->CellCount;
                ASSERT_EQ(Bits(p->CIRCUM), Bits(expected)) << l.name;
            }
        }
    }
}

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
