// Landscape phases I to III on small hand-worked fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "test_phases_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/vlm_exception.h"

using phasetest::Build;
using phasetest::BuildText;
using phasetest::PairTable;

namespace {

constexpr double CIRCUM_K = 1.273277096928219;

// ---- patch computations -------------------------------------------------

TEST(PatchGyration, OneCellBlockAndDomino) {
    struct Case {
        std::vector<std::string> rows;
        double expected;
    };
    const std::vector<Case> cases = {
        {{"...", ".1.", "..."}, 0.5},
        {{"....", ".11.", ".11.", "...."}, std::sqrt(0.5)},
        {{"....", ".11.", "...."}, 0.5},
        {{"...", ".1.", ".1.", "..."}, 0.5},
    };
    for (const Case& c : cases) {
        for (int rule : {4, 8}) {
            auto b = BuildText(c.rows, rule);
            ASSERT_TRUE(b.lnd);
            ASSERT_EQ(b.lnd->m_Patches.size(), 1u);
            EXPECT_NEAR(b.lnd->m_Patches[0]->ComputeGyration(b.layer, rule), c.expected, 1e-12);
        }
    }
}

TEST(PatchGyration, PhaseOneStoresItWhenSelected) {
    auto b = BuildText({"....", ".11.", ".11.", "...."}, 4, [](vlmtest::ModelStub& m) { m.Select(vlm::mid::pGYRATE); });
    b.lnd->AnalysePatchLevel(b.layer);
    EXPECT_NEAR(b.lnd->m_Patches[0]->RofG, std::sqrt(0.5), 1e-12);
}

const std::vector<std::string> kBlock3 = {
    "22222",
    "21112",
    "21112",
    "21112",
    "22222",
};

TEST(PatchCoreAreas, BlockWithAndWithoutDepth) {
    struct Case {
        double depth;
        double core;
    };
    for (const Case& c : {Case{1.0, 1.0}, Case{0.3, 9.0}, Case{2.0, 0.0}, Case{1e9, 0.0}, Case{-1.0, 9.0}}) {
        auto b = BuildText(kBlock3, 4);
        PairTable depth(c.depth, c.depth);
        vlm::CPatch& p = *b.patches(1).at(0);
        EXPECT_TRUE(p.ComputeCoreAreas(b.layer, 4, &depth));
        EXPECT_EQ(p.CORE, c.core) << "depth " << c.depth;
        if (c.core > 0) {
            ASSERT_EQ(p.CoreAreas.size(), 1u);
            EXPECT_EQ(p.CoreAreas[0], c.core);
        } else {
            EXPECT_TRUE(p.CoreAreas.empty());
        }
    }
}

TEST(PatchCoreAreas, DepthInMapUnitsIsDividedByCellSize) {
    // Cell size 10: a depth of 10 map units is one cell.
    auto b = BuildText(kBlock3, 4, nullptr, 10.0);
    PairTable depth(10.0, 10.0);
    vlm::CPatch& p = *b.patches(1).at(0);
    p.ComputeCoreAreas(b.layer, 4, &depth);
    EXPECT_EQ(p.CORE, 1.0);
}

TEST(PatchCoreAreas, TwoAreasSideBySideLeftReachingFurtherDown) {
    auto b = BuildText(
        {
            "2222222222",
            "2111111112",
            "2111111112",
            "2111121112",
            "2111121112",
            "2111122222",
            "2111122222",
            "2222222222",
        },
        4);
    PairTable depth(1.0, 1.0);
    vlm::CPatch& p = *b.patches(1).at(0);
    p.ComputeCoreAreas(b.layer, 4, &depth);
    ASSERT_EQ(p.CoreAreas.size(), 2u);
    EXPECT_EQ(p.CoreAreas[0], 9.0);
    EXPECT_EQ(p.CoreAreas[1], 3.0);
    EXPECT_EQ(p.CORE, 12.0);
}

TEST(PatchCoreAreas, DepthPerNeighbourClass) {
    // Depth 1 towards class 2 (left and top), 0 towards class 3 (right and bottom).
    auto b = BuildText(
        {
            "22222",
            "21113",
            "21113",
            "21113",
            "33333",
        },
        4);
    PairTable depth(0.0, 0.0);
    depth.Set(b.idx(1), b.idx(2), 1.0);
    vlm::CPatch& p = *b.patches(1).at(0);
    p.ComputeCoreAreas(b.layer, 4, &depth);
    // Removed: the top row and the left column of the block (5 cells); the
    // 2 x 2 cells towards class 3 remain.
    EXPECT_EQ(p.CORE, 4.0);
    EXPECT_EQ(p.CoreAreas.size(), 1u);
}

TEST(PatchEdgeContrast, AllBackgroundNeighbour) {
    auto b = BuildText({"...", ".1.", "..."}, 4);
    PairTable contrast(0.7, 0.0);
    vlm::CPatch& p = *b.patches(1).at(0);
    const double s = p.ComputeEdgeContrast(b.layer, &contrast, 0.25, b.lnd->m_ClassDistro);
    EXPECT_DOUBLE_EQ(p.ECON, 0.7 * p.PerimeterSurfaceCount);
    EXPECT_DOUBLE_EQ(s, 0.7 * 4);
}

TEST(PatchEdgeContrast, ForegroundSidesCountOnlyInEcon) {
    // Class 1 touches class 2 on its east side, the frame (background outside) on
    // north and south, and an outside cell of its own class (A = class 1 outside) on the west.
    auto b = BuildText({"A12"}, 4);
    PairTable contrast(0.0, 0.0);
    contrast.Set(b.idx(1), b.idx(2), 0.5);
    contrast.Set(b.idx(1), 2, 0.2);         // towards background
    contrast.Set(b.idx(1), b.idx(1), 0.1);  // towards its own class outside
    vlm::CPatch& p = *b.patches(1).at(0);
    const double s = p.ComputeEdgeContrast(b.layer, &contrast, 0.25, b.lnd->m_ClassDistro);
    EXPECT_DOUBLE_EQ(p.ECON, 0.5 + 2 * 0.2 + 0.1);
    EXPECT_DOUBLE_EQ(s, 2 * 0.2 + 0.1);
}

TEST(PatchBorderCells, SortedByClassEachCellOnce) {
    auto b = BuildText({"2223", "2113", "3333"}, 8);
    vlm::CPatch& p = *b.patches(1).at(0);
    std::vector<vlm::CCell> cells;
    ASSERT_TRUE(p.CollectBorderCells(b.layer, cells));
    // 10 distinct cells around the domino inside the store (the frame included).
    std::set<std::pair<int, int>> seen;
    for (const auto& c : cells) seen.insert({c.Row, c.Col});
    EXPECT_EQ(seen.size(), cells.size());
    EXPECT_EQ(cells.size(), 10u);
    for (size_t k = 1; k < cells.size(); ++k) EXPECT_LE(cells[k - 1].Value, cells[k].Value);
}

// ---- pair pass ------------------------------------------------------------

void SelectPairMetrics(vlmtest::ModelStub& m, double radius) {
    m.Select(vlm::mid::pENN);
    m.Select(vlm::mid::pPROX);
    m.Select(vlm::mid::pSIMI);
    m.numerics[30003] = radius;
}

TEST(PairPass, NearestNeighbourDistances) {
    struct Case {
        std::vector<std::string> rows;
        double enn;
    };
    const std::vector<Case> cases = {
        {{"1.", ".1"}, std::sqrt(2.0)},     // diagonal (two patches under the 4-cell rule)
        {{"1.1"}, 2.0},                     // two columns apart
        {{"11..1", "11..."}, 3.0},          // nearest edge cells of a block and a cell
        {{"1...", "....", "...1"}, std::sqrt(13.0)},
    };
    for (const Case& c : cases) {
        auto b = BuildText(c.rows, 4, [](vlmtest::ModelStub& m) { SelectPairMetrics(m, 0.5); });
        auto sim = std::make_shared<PairTable>(0.0, 1.0);
        b.model->similarity = sim;
        ASSERT_EQ(b.lnd->m_Patches.size(), 2u);
        b.lnd->AnalysePatchLevel(b.layer);
        for (auto& p : b.lnd->m_Patches) {
            EXPECT_DOUBLE_EQ(p->ENN, c.enn);
            EXPECT_EQ(p->PROX, 0.0);  // radius below one cell
            EXPECT_EQ(p->SIMI, 0.0);
        }
    }
}

TEST(PairPass, LonePatchKeepsDefaults) {
    auto b = BuildText({"1.2"}, 4, [](vlmtest::ModelStub& m) { SelectPairMetrics(m, 10); });
    b.model->similarity = std::make_shared<PairTable>(0.0, 1.0);
    b.lnd->AnalysePatchLevel(b.layer);
    for (auto& p : b.lnd->m_Patches) {
        EXPECT_EQ(p->ENN, -1.0);
        EXPECT_EQ(p->PROX, 0.0);
        EXPECT_EQ(p->SIMI, 0.0);  // different classes of similarity 0
    }
}

TEST(PairPass, ProximityAndSimilarityInsideAndOutsideTheRadius) {
    // Two patches of class 1 (areas 2 and 1) diagonal to each other: D = sqrt 2.
    const std::vector<std::string> rows = {"1..", "1..", ".1."};
    for (double radius : {1.5, 1.4}) {
        auto b = BuildText(rows, 4, [&](vlmtest::ModelStub& m) { SelectPairMetrics(m, radius); });
        b.model->similarity = std::make_shared<PairTable>(0.0, 0.8);
        b.lnd->AnalysePatchLevel(b.layer);
        auto ps = b.patches(1);
        ASSERT_EQ(ps.size(), 2u);
        const double weight = radius >= std::sqrt(2.0) ? 1.0 / 2.0000000000000004 : 0.0;
        for (vlm::CPatch* p : ps) {
            const double other = p->CellCount == 2 ? 1.0 : 2.0;
            EXPECT_DOUBLE_EQ(p->ENN, std::sqrt(2.0));
            EXPECT_DOUBLE_EQ(p->PROX, other * weight) << radius;
            EXPECT_DOUBLE_EQ(p->SIMI, other * 0.8 * weight) << radius;
        }
    }
}

TEST(PairPass, TouchingPatchesOfTwoClasses) {
    // D = 1; the similarity is read with the earlier patch's class as row.
    auto b = BuildText({"12"}, 4, [](vlmtest::ModelStub& m) { SelectPairMetrics(m, 1.0); });
    auto sim = std::make_shared<PairTable>(0.0, 1.0);
    sim->Set(b.idx(1), b.idx(2), 0.5);
    sim->Set(b.idx(2), b.idx(1), 0.25);
    b.model->similarity = sim;
    b.lnd->AnalysePatchLevel(b.layer);
    const vlm::CPatch* first = b.lnd->m_Patches[0].get();
    const double s = first->ClassIDX == b.idx(1) ? 0.5 : 0.25;
    for (auto& p : b.lnd->m_Patches) {
        EXPECT_EQ(p->PROX, 0.0);
        EXPECT_DOUBLE_EQ(p->SIMI, 1.0 * s);
        EXPECT_EQ(p->ENN, -1.0);
    }
}

TEST(Phases, ProgressTexts) {
    auto progress = vlm::MakeProgressReporter(false);
    auto b = Build(vlmgen::GridFromText({"1.1.2"}, 9999, 999, 1.0), 4, nullptr, progress);
    b.lnd->AnalysePatchLevel(b.layer);
    EXPECT_EQ(progress->GetText1(), L"Processing landscape: phase I (patch level analysis).");
    EXPECT_EQ(progress->GetPosition(), 100);  // percent of the range: 3 of 3 patches
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    EXPECT_EQ(progress->GetText1(), L"Processing landscape: phase III (landscape level analysis).");
    // One step per class inside the landscape: 2 of 3 class records (the
    // background record is skipped).
    EXPECT_EQ(progress->GetPosition(), 66);
}

TEST(PairPass, CancelStopsBetweenPatches) {
    auto progress = vlm::MakeProgressReporter(false);
    auto b = Build(vlmgen::GridFromText({"1.1.1"}, 9999, 999, 1.0), 4,
                   [](vlmtest::ModelStub& m) { m.Select(vlm::mid::pGYRATE); }, progress);
    progress->SetState(vlm::psCancelRequested);
    EXPECT_THROW(b.lnd->AnalysePatchLevel(b.layer), user_interruption);
}

// ---- class passes -----------------------------------------------------------

TEST(ClassCircum, CellDominoAndBlock) {
    struct Case {
        std::vector<std::string> rows;
        double expected;
    };
    const std::vector<Case> cases = {
        {{"1"}, 0.0},
        {{"11"}, 1.0 - CIRCUM_K / 5.0 * 2.0},
        {{"11", "11"}, 1.0 - CIRCUM_K / 8.0 * 4.0},
        {{"111", "1..", "1.."}, 1.0 - CIRCUM_K / 18.0 * 5.0},
    };
    for (const Case& c : cases) {
        auto b = BuildText(c.rows, 4);
        b.cls(1)->ComputeCircum();
        EXPECT_DOUBLE_EQ(b.patches(1).at(0)->CIRCUM, c.expected);
    }
}

TEST(ClassJoins, ExactlyAtTheThreshold) {
    // Two patches of class 1 whose nearest edge cells are 3 apart.
    for (double x : {3.0, 2.999, 10.0}) {
        auto b = BuildText({"1..1", "1..."}, 4);
        b.cls(1)->CountJoins(x);
        EXPECT_EQ(b.cls(1)->m_Data.m_sumCONNECT, x >= 3.0 ? 1.0 : 0.0) << x;
    }
    // Below sqrt 2 no pair of distinct patches can join.
    auto b = BuildText({"1.", ".1"}, 4);
    b.cls(1)->CountJoins(1.41);
    EXPECT_EQ(b.cls(1)->m_Data.m_sumCONNECT, 0.0);
    b.cls(1)->CountJoins(std::sqrt(2.0));
    EXPECT_EQ(b.cls(1)->m_Data.m_sumCONNECT, 1.0);
    // A negative threshold joins nothing (its square would be 2.25 here).
    auto n = BuildText({"1.", ".1"}, 4);
    n.cls(1)->CountJoins(-1.5);
    EXPECT_EQ(n.cls(1)->m_Data.m_sumCONNECT, 0.0);
}

TEST(ClassPass, AdjacencyCounts) {
    auto b = BuildText({"A12B"}, 4);  // A: class 1 outside, B: class 2 outside
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    const vlm::CClass& c1 = *b.cls(1);
    const vlm::CClass& c2 = *b.cls(2);
    ASSERT_EQ(c1.m_Data.m_Adjacency.size(), static_cast<size_t>(b.lnd->m_ClassDistro->idx_end()));
    EXPECT_EQ(c1.m_Data.m_Adjacency[b.idx(2)].inside, 1);
    EXPECT_EQ(c1.m_Data.m_Adjacency[b.idx(2)].outside, 0);
    EXPECT_EQ(c1.m_Data.m_Adjacency[b.idx(1)].outside, 0);  // own class never counted
    EXPECT_EQ(c2.m_Data.m_Adjacency[b.idx(1)].inside, 1);
    EXPECT_EQ(c2.m_Data.m_Adjacency[b.idx(2)].outside, 0);
    EXPECT_EQ(c1.m_Data.m_sumExtLikeAdj, 1.0);
    EXPECT_EQ(c2.m_Data.m_sumExtLikeAdj, 1.0);
}

// A small store's class pass on one thread (the slots of its cells worked
// out once per landscape) counts the same adjacencies as the pass on the
// pool (a table per class), and the same sums: on generated landscapes with
// background, no-data and classes outside the landscape, both rules, the
// classes of two landscapes taken in turn on one thread.
TEST(ClassPass, SmallStoresCountAsThePoolPass) {
    for (int32_t rule : {4, 8}) {
        for (uint64_t seed : {5u, 6u}) {
            vlmgen::GenParams gp;
            gp.rows = 60 + static_cast<int32_t>(seed);
            gp.cols = 70;
            gp.classes = 5;
            gp.seed = seed;
            gp.feature = 5.0;
            gp.background_share = 0.1;
            gp.nodata_share = 0.05;
            vlmgen::Grid grid = vlmgen::GenerateLandscape(gp);
            for (int32_t r = 0; r < grid.rows; ++r)
                for (int32_t c = 0; c < 6; ++c) {
                    int32_t& v = grid.at(r, c);
                    if (v != grid.nodata_value && v != grid.background_value) v = -v;
                }
            vlmgen::GenParams other = gp;
            other.seed = seed + 100;
            other.classes = 3;
            const vlmgen::Grid grid2 = vlmgen::GenerateLandscape(other);
            auto slot = Build(grid, rule), slot2 = Build(grid2, rule);
            auto pool = Build(grid, rule), pool2 = Build(grid2, rule);
            ASSERT_TRUE(slot.lnd && slot2.lnd && pool.lnd && pool2.lnd);
            const size_t n = std::max(slot.lnd->m_Classes.size(), slot2.lnd->m_Classes.size());
            for (size_t k = 0; k < n; ++k) {
                if (k < slot.lnd->m_Classes.size()) slot.lnd->m_Classes[k]->AnalyseClass(slot.layer, false);
                if (k < slot2.lnd->m_Classes.size()) slot2.lnd->m_Classes[k]->AnalyseClass(slot2.layer, false);
            }
            for (auto& c : pool.lnd->m_Classes) c->AnalyseClass(pool.layer, true);
            for (auto& c : pool2.lnd->m_Classes) c->AnalyseClass(pool2.layer, true);
            const std::string what = "rule " + std::to_string(rule) + " seed " + std::to_string(seed);
            for (const auto& [a, b] : {std::make_pair(&slot, &pool), std::make_pair(&slot2, &pool2)}) {
                ASSERT_EQ(a->lnd->m_Classes.size(), b->lnd->m_Classes.size()) << what;
                size_t counted = 0;
                for (size_t k = 0; k < a->lnd->m_Classes.size(); ++k) {
                    EXPECT_EQ(a->lnd->m_Classes[k]->Dump(), b->lnd->m_Classes[k]->Dump()) << what << " class " << k;
                    for (const auto& adj : a->lnd->m_Classes[k]->m_Data.m_Adjacency) counted += adj.inside + adj.outside;
                }
                EXPECT_GT(counted, 100u) << what;
            }
        }
    }
}

// A class record let go of goes back to its thread's pool; taken again for
// another class it is as a new record of that class, whatever it held.
TEST(ClassPass, ARecordTakenAgainIsAsNew) {
    auto b = BuildText({"A12B", "A21B"}, 4);
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    const std::shared_ptr<vlm::IClassDISTRO> distro = b.lnd->m_ClassDistro;
    const vlm::CClass* used = nullptr;
    {
        auto c = vlm::CreateClassRecord(b.idx(1), distro);
        used = c.get();
        const vlm::CClass& filled = *b.cls(1);
        c->m_Data = filled.m_Data;  // accumulators and adjacency counts of a real pass
        c->m_Patches = filled.m_Patches;
        c->m_IsLandscape = true;
        c->m_PatchSizeMAX = 7;
        c->m_ClassDescriptor = filled.m_ClassDescriptor;
        ASSERT_GT(c->get_PatchMedian(vlm::pmCellCount), 0.0);  // cached in the record
        ASSERT_NE(c->Dump(), vlm::CClass(b.idx(2), distro).Dump());
    }
    auto again = vlm::CreateClassRecord(b.idx(2), distro);
    EXPECT_EQ(again.get(), used);  // taken from the pool
    const vlm::CClass fresh(b.idx(2), distro);
    EXPECT_EQ(again->Dump(), fresh.Dump());
    EXPECT_EQ(again->get_ClassIDX(), b.idx(2));
    EXPECT_TRUE(again->m_Patches.empty());
    EXPECT_TRUE(again->m_Data.m_Adjacency.empty());
    EXPECT_FALSE(again->m_IsLandscape);
    EXPECT_EQ(again->m_PatchSizeMAX, 0);
    EXPECT_FALSE(again->m_ClassDescriptor);
    EXPECT_EQ(again->m_ClassDistro, distro);
    EXPECT_EQ(again->m_MedianCache.m_List, &again->m_Patches);
    EXPECT_EQ(again->m_MedianCache.m_Code, vlm::pmNone);
    EXPECT_EQ(again->m_MedianCache.m_MedianValue, 0.0);
}

// ---- landscape sums on one two-class fixture ---------------------------------
//
//   A 1 2 1 B      A = class 1 outside the landscape, B = class 2 outside
//   A 1 2 1 B      (4-cell rule, cell size 1)
//
// Patches: L (class 1, column 1), M (class 2), R (class 1, column 3), two cells each.
// Class 1: area 4, like 4, true 4 (inside), extLike 2, extTrue 2; adjacency to
// class 2: 4 inside, 2 outside. Class 2: area 2, like 2, true 4; adjacency to
// class 1: 4 inside. Foreground cells 6.

phasetest::Built BuildTwoClass(double threshold) {
    return BuildText({"A121B", "A121B"}, 4, [&](vlmtest::ModelStub& m) {
        for (int32_t id : {vlm::mid::lCONTAG, vlm::mid::lIJI, vlm::mid::lSHDI, vlm::mid::lSIDI, vlm::mid::cAI,
                           vlm::mid::lAI, vlm::mid::lCONNECT})
            m.Select(id);
        m.numerics[30006] = threshold;
    });
}

TEST(LandscapeSums, TwoClassFixture) {
    auto b = BuildTwoClass(2.0);
    ASSERT_EQ(b.lnd->m_Patches.size(), 3u);
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    const vlm::CLandscapeDATA& d = b.lnd->m_Data;

    const double third = 1.0 / 3.0;
    const double contag = 2 * third * std::log(third) + (1.0 / 9) * std::log(1.0 / 9) + (2.0 / 9) * std::log(2.0 / 9);
    EXPECT_NEAR(d.m_sumCONTAG, contag, 1e-12);
    EXPECT_NEAR(d.m_sumIJI, 0.0, 1e-12);  // one pair of classes: q = 1
    EXPECT_NEAR(d.m_sumSHDI, (2.0 / 3) * std::log(2.0 / 3) + third * std::log(third), 1e-12);
    EXPECT_NEAR(d.m_sumSIDI, 5.0 / 9, 1e-12);

    const vlm::CClass& c1 = *b.cls(1);
    const vlm::CClass& c2 = *b.cls(2);
    EXPECT_EQ(c1.m_Data.m_minPERIM, 8.0);
    EXPECT_EQ(c2.m_Data.m_minPERIM, 6.0);
    EXPECT_NEAR(c1.m_Data.m_sumAI, 50.0, 1e-12);   // 2 of at most 4 shared sides
    EXPECT_NEAR(c2.m_Data.m_sumAI, 100.0, 1e-12);  // 1 of at most 1
    EXPECT_NEAR(d.m_sumAI, 4.0 / 6 * 50 + 2.0 / 6 * 100, 1e-12);

    // L and R lie 2 cells apart: exactly at the threshold, one joined pair of one possible.
    EXPECT_EQ(c1.m_Data.m_sumCONNECT, 1.0);
    EXPECT_DOUBLE_EQ(d.m_CONNECT, 100.0);
    EXPECT_EQ(d.m_sumIntTrueAdj, 4.0);  // 8 sides seen from both classes, halved

    // Phase II means and counts.
    EXPECT_EQ(d.m_PatchCount, 3.0);
    EXPECT_DOUBLE_EQ(d.m_CellAreaHA, 1e-4);
    EXPECT_DOUBLE_EQ(d.m_mnAREA, 1e-4 / 3 * 6);
    EXPECT_EQ(d.m_maxAREA, 2.0);
}

TEST(LandscapeSums, ConnectanceBelowThreshold) {
    auto b = BuildTwoClass(1.9);
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    EXPECT_EQ(b.cls(1)->m_Data.m_sumCONNECT, 0.0);
    EXPECT_EQ(b.lnd->m_Data.m_CONNECT, 0.0);
}

TEST(LandscapeSums, InterspersionIndependentOfRegistrationOrder) {
    // C is a class met only in the border. On the left it is registered before
    // the landscape classes, on the right after them; both count the pair once.
    for (const char* row : {"C12", "12C"}) {
        auto b = BuildText({row, row}, 4, [](vlmtest::ModelStub& m) { m.Select(vlm::mid::lIJI); });
        b.lnd->AnalysePatchLevel(b.layer);
        b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
        // E = 4 (2 shared sides between 1 and 2, 2 sides towards C); two pairs of 2 sides each.
        EXPECT_NEAR(b.lnd->m_Data.m_sumIJI, 2 * 0.5 * std::log(0.5), 1e-12) << row;
    }
}

TEST(LandscapeSums, OneCellClassHasNoAggregationIndex) {
    auto b = BuildText({"1.22"}, 4, [](vlmtest::ModelStub& m) { m.Select(vlm::mid::cAI); });
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    EXPECT_EQ(b.cls(1)->m_Data.m_minPERIM, 4.0);
    EXPECT_EQ(b.cls(1)->m_Data.m_sumAI, 0.0);
    EXPECT_NEAR(b.cls(2)->m_Data.m_sumAI, 100.0, 1e-12);
}

TEST(LandscapeSums, DeviationsSkipPatchesWithoutNeighbour) {
    // Class 1: two cells 2 apart (ENN 2 each); class 2: one patch (ENN -1).
    auto b = BuildText({"1.1", "..2"}, 4, [](vlmtest::ModelStub& m) { m.Select(vlm::mid::pENN); });
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    const vlm::CLandscapeDATA& d = b.lnd->m_Data;
    EXPECT_EQ(d.m_cntENN, 2.0);
    EXPECT_DOUBLE_EQ(d.m_mnENN, 2.0);
    EXPECT_DOUBLE_EQ(d.m_devENN, 0.0);
    EXPECT_EQ(b.cls(2)->m_Data.m_sumENN, -1.0);
}

TEST(LandscapeSums, PerimeterAreaSums) {
    // One 2 x 2 block, cell size 10: P = 8 sides (80 map units), A = 4 cells (400).
    auto b = BuildText({"11", "11"}, 4, nullptr, 10.0);
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    const vlm::CLandscapeDATA& d = b.lnd->m_Data;
    EXPECT_NEAR(d.m_sumLnPERIM, std::log(80.0), 1e-12);
    EXPECT_NEAR(d.m_sumLnAREA, std::log(400.0), 1e-12);
    EXPECT_NEAR(d.m_sumLnAREAxLnPERIM, std::log(80.0) * std::log(400.0), 1e-12);
    EXPECT_NEAR(d.m_ssqLnPERIM, std::log(80.0) * std::log(80.0), 1e-12);
}

}  // namespace
