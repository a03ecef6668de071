// Patch scores (standard scores and percentiles within the class and the
// landscape), medians and the class adjacency text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/model_stub.h"
#include "vlm_core/adjmatrix.h"
#include "vlm_core/class.h"
#include "vlm_core/landscape.h"
#include "vlm_core/patch.h"
#include "vlm_core/patchscores.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/layer.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/vlm_defs.h"

namespace {

// Metric ids: AREA base 10004 (+1 CSD, +2 CPS, +3 LSD, +4 LPS).
constexpr int32_t kAREA = 10004, kSHAPE = 10024, kENN = 10084, kCAI = 10059, kECON = 10094, kNCORE = 10054;

// A landscape of hand-made patches: classes[i] lists the cell counts of
// class index 3 + i; every patch gets the values the test sets.
struct Fixture {
    vlm::CLandscape land{nullptr, nullptr, nullptr};
    std::vector<std::shared_ptr<vlm::CPatch>> patches;

    vlm::CPatch& Add(int32_t class_idx, double area) {
        land.FindOrAddClass(class_idx, true);
        auto p = std::make_shared<vlm::CPatch>(class_idx, static_cast<int32_t>(patches.size()) + 1, 1, 1);
        p->CellCount = area;
        p->PerimeterSurfaceCount = 4;
        land.AddPatch(p);
        patches.push_back(p);
        return *p;
    }
    vlm::CClass& Class(int32_t class_idx) {
        for (auto& c : land.m_Classes)
            if (c->m_ClassIDX == class_idx) return *c;
        throw std::runtime_error("no class");
    }
};

// Records taken from a slab start as zeros, stay each the patch's own, and
// outlive the slab's maker and one another in any order; a full slab leaves
// the patch a record of its own, and a made record is kept.
TEST(PatchScores, RecordsFromASlabAreEachPatchsOwn) {
    std::vector<std::unique_ptr<vlm::CPatch>> patches;
    for (int32_t i = 0; i < 4; ++i) patches.push_back(std::make_unique<vlm::CPatch>(3, i + 1, 1, 1));
    patches[3]->PATCH_DATA->CSD_AREA = 7.0;  // made before
    vlm::CPatchScoreSlab* slab = vlm::CPatchScoreSlab::Make(2);
    for (int32_t i = 0; i < 4; ++i) {
        vlm::PATCH_DATA& data = patches[i]->PATCH_DATA.MakeIn(*slab);
        EXPECT_EQ(data.LPS_ECON, 0.0) << i;
        EXPECT_EQ(i == 3 ? 7.0 : 0.0, data.CSD_AREA) << i;
        data.LPS_ECON = 10.0 + i;
    }
    slab->Release();
    patches[0].reset();
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(patches[i]->PATCH_DATA.made()) << i;
        EXPECT_EQ(patches[i]->PATCH_DATA->LPS_ECON, 10.0 + i) << i;
    }
    EXPECT_EQ(patches[3]->PATCH_DATA->CSD_AREA, 7.0);
}

// The literal percentile definition: sort, ordinals, first equal value.
std::vector<double> LiteralPercentiles(const std::vector<double>& x) {
    std::vector<double> v = x;
    std::sort(v.begin(), v.end());
    const std::vector<int32_t> r = vlm::PercentileOrdinals(v);
    std::vector<double> out;
    for (double xi : x) out.push_back(vlm::PercentileRank(xi, v, r));
    return out;
}

// A patch holds its scores only once one is written; until then they read
// as zeros. A pass of one class leaves the other classes' patches without.
TEST(PatchScores, ScoresAreMadeOnTheirFirstWrite) {
    Fixture f;
    for (double area : {1.0, 4.0, 9.0}) f.Add(3, area);
    vlm::CPatch& other = f.Add(5, 2.0);
    const vlm::CPatch& view = other;
    EXPECT_FALSE(view.PATCH_DATA.made());
    for (int32_t g = 0; g < 4; ++g)
        for (int32_t fam = 0; fam < vlm::pfCount; ++fam) EXPECT_EQ(view.PATCH_DATA->at(g, fam), 0.0);
    EXPECT_FALSE(view.PATCH_DATA.made());
    f.Class(3).StandardiseClass(kAREA + 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.patches[i]->PATCH_DATA.made()) << i;
    EXPECT_FALSE(view.PATCH_DATA.made());
    EXPECT_NE(f.patches[0]->PATCH_DATA->CSD_AREA, 0.0);
}

TEST(PatchScores, PercentilesFollowTheSortedOrderAndTies) {
    struct Case {
        std::vector<double> values, expected;
    };
    const Case cases[] = {
        {{5, 1, 3}, {100, 0, 50}},
        {{1.0, 1.00005, 2.0}, {0, 0, 100}},
        {{2, 2, 2}, {0, 0, 0}},
        {{7}, {0}},
        {{1, 2, 2, 3}, {0, 100.0 / 3.0, 100.0 / 3.0, 100}},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (double v : c.values) f.Add(3, 1).SHAPE = v;
        f.Class(3).RankClass(kSHAPE + 2);
        f.land.RankLandscape(kSHAPE + 4);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_NEAR(f.patches[i]->PATCH_DATA->CPS_SHAPE, c.expected[i], 1e-12) << i;
            EXPECT_NEAR(f.patches[i]->PATCH_DATA->LPS_SHAPE, c.expected[i], 1e-12) << i;
        }
    }
}

TEST(PatchScores, OneSortGivesTheLiteralPercentilesOnRandomValues) {
    std::mt19937 rng(42);
    for (int round = 0; round < 20; ++round) {
        Fixture f;
        std::uniform_int_distribution<int> steps(0, 40);
        std::vector<double> values;
        const int n = 2 + round * 13;
        for (int i = 0; i < n; ++i) {
            // Steps of 0.00004 make runs of near-ties (within 0.0001) and exact ties.
            const double v = steps(rng) * 0.00004 + (round % 3 == 0 ? steps(rng) : 0);
            values.push_back(v);
            f.Add(3 + i % 2, 1).PROX = v;
        }
        f.land.RankLandscape(10074 + 4);
        const std::vector<double> want = LiteralPercentiles(values);
        for (int i = 0; i < n; ++i) EXPECT_EQ(f.patches[i]->PATCH_DATA->LPS_PROX, want[i]) << round << ":" << i;
        for (int cls = 3; cls <= 4; ++cls) {
            f.Class(cls).RankClass(10074 + 2);
            std::vector<double> cv;
            std::vector<size_t> which;
            for (int i = 0; i < n; ++i)
                if (3 + i % 2 == cls) {
                    cv.push_back(values[i]);
                    which.push_back(i);
                }
            const std::vector<double> cw = LiteralPercentiles(cv);
            for (size_t k = 0; k < which.size(); ++k)
                EXPECT_EQ(f.patches[which[k]]->PATCH_DATA->CPS_PROX, cw[k]) << round;
        }
    }
}

TEST(PatchScores, PercentileRankEdgeCases) {
    EXPECT_EQ(vlm::PercentileRank(1.0, {}, {}), -1.0);
    EXPECT_EQ(vlm::PercentileRank(1.0, {3.0}, {0}), 0.0);
    EXPECT_EQ(vlm::PercentileRank(2.5, {1.0, 2.0, 3.0}, {0, 1, 2}), -1.0);
    EXPECT_EQ(vlm::PercentileRank(2.0, {1.0, 2.0, 3.0}, {0, 1, 2}), 50.0);
    EXPECT_EQ(vlm::PercentileOrdinals({1.0, 1.00005, 2.0}), (std::vector<int32_t>{0, 0, 2}));
}

TEST(PatchScores, StandardScoresWithinClassAndLandscape) {
    Fixture f;
    f.Add(3, 1);
    f.Add(3, 2);
    f.Add(3, 3);
    f.Add(4, 10);
    f.Class(3).StandardiseClass(kAREA + 1);
    // mean 2, variance (3 * 14 - 36) / 9 = 2/3
    const double sd = std::sqrt(2.0 / 3.0);
    EXPECT_NEAR(f.patches[0]->PATCH_DATA->CSD_AREA, -1.0 / sd, 1e-12);
    EXPECT_NEAR(f.patches[1]->PATCH_DATA->CSD_AREA, 0.0, 1e-12);
    EXPECT_NEAR(f.patches[2]->PATCH_DATA->CSD_AREA, 1.0 / sd, 1e-12);
    // Landscape: 1, 2, 3, 10: mean 4, variance (4 * 114 - 256) / 16 = 12.5
    f.land.StandardiseLandscape(kAREA + 3);
    const double lsd = std::sqrt(12.5);
    EXPECT_NEAR(f.patches[3]->PATCH_DATA->LSD_AREA, 6.0 / lsd, 1e-12);
    EXPECT_NEAR(f.patches[0]->PATCH_DATA->LSD_AREA, -3.0 / lsd, 1e-12);
    // An id of another group or of no family writes nothing.
    f.Class(4).StandardiseClass(kAREA + 3);
    f.Class(4).StandardiseClass(10034);  // no family
    EXPECT_EQ(f.patches[3]->PATCH_DATA->CSD_AREA, 0.0);
}

TEST(PatchScores, OnePatchClassAndEqualValues) {
    Fixture f;
    vlm::CPatch& lone = f.Add(3, 5);
    lone.ENN = -1;
    const int32_t families[] = {kAREA, kSHAPE, kENN, kCAI};
    for (int32_t m : families) {
        f.Class(3).StandardiseClass(m + 1);
        f.Class(3).RankClass(m + 2);
    }
    EXPECT_EQ(lone.PATCH_DATA->CSD_AREA, 0.0);
    EXPECT_EQ(lone.PATCH_DATA->CSD_CAI, 0.0);
    EXPECT_EQ(lone.PATCH_DATA->CSD_ENN, vlm::SCORE_UNDEFINED);
    EXPECT_EQ(lone.PATCH_DATA->CPS_AREA, 0.0);
    EXPECT_EQ(lone.PATCH_DATA->CPS_ENN, -1.0);

    Fixture eq;
    for (int i = 0; i < 4; ++i) eq.Add(3, 7);
    eq.Class(3).StandardiseClass(kAREA + 1);
    eq.land.StandardiseLandscape(kAREA + 3);
    eq.land.RankLandscape(kAREA + 4);
    for (auto& p : eq.patches) {
        EXPECT_EQ(p->PATCH_DATA->CSD_AREA, 0.0);
        EXPECT_EQ(p->PATCH_DATA->LSD_AREA, 0.0);
        EXPECT_EQ(p->PATCH_DATA->LPS_AREA, 0.0);
    }
}

TEST(PatchScores, NearestNeighbourScoresWithoutAndWithNeighbours) {
    // No patch has a neighbour (distances not computed).
    Fixture none;
    none.Add(3, 1);
    none.Add(3, 2);
    none.Add(4, 3);
    none.land.StandardiseLandscape(kENN + 3);
    none.land.RankLandscape(kENN + 4);
    for (auto& p : none.patches) {
        EXPECT_EQ(p->PATCH_DATA->LSD_ENN, vlm::SCORE_UNDEFINED);
        EXPECT_EQ(p->PATCH_DATA->LPS_ENN, -1.0);
    }
    EXPECT_EQ(none.land.get_PatchMedian(vlm::pmENN), 0.0);

    // Class 3 has two patches at distances 2 and 4; class 4 a lone patch.
    Fixture f;
    f.Add(3, 1).ENN = 2;
    f.Add(3, 1).ENN = 4;
    f.Add(4, 1).ENN = -1;
    f.land.m_Data.m_cntENN = 2;
    f.land.StandardiseLandscape(kENN + 3);
    f.land.RankLandscape(kENN + 4);
    EXPECT_NEAR(f.patches[0]->PATCH_DATA->LSD_ENN, -1.0, 1e-12);
    EXPECT_NEAR(f.patches[1]->PATCH_DATA->LSD_ENN, 1.0, 1e-12);
    EXPECT_EQ(f.patches[2]->PATCH_DATA->LSD_ENN, vlm::SCORE_UNDEFINED);
    EXPECT_EQ(f.patches[0]->PATCH_DATA->LPS_ENN, 0.0);
    EXPECT_EQ(f.patches[1]->PATCH_DATA->LPS_ENN, 100.0);
    EXPECT_EQ(f.patches[2]->PATCH_DATA->LPS_ENN, -1.0);
    EXPECT_EQ(f.land.get_PatchMedian(vlm::pmENN), 3.0);
}

TEST(PatchScores, ValuesScoredPerFamily) {
    Fixture f;
    vlm::CPatch& a = f.Add(3, 4);
    a.CORE = 1;
    a.ECON = 2;
    a.CoreAreas = {1};
    vlm::CPatch& b = f.Add(3, 2);
    b.CORE = 1;
    b.ECON = 4;
    b.CoreAreas = {0.5, 0.5};
    // CAI: 25 and 50 percent; ECON per side: 0.5 and 1; NCORE 1 and 2.
    for (int32_t m : {kCAI, kECON, kNCORE}) {
        f.Class(3).StandardiseClass(m + 1);
        f.Class(3).RankClass(m + 2);
    }
    EXPECT_NEAR(a.PATCH_DATA->CSD_CAI, -1.0, 1e-12);
    EXPECT_NEAR(b.PATCH_DATA->CSD_ECON, 1.0, 1e-12);
    EXPECT_EQ(a.PATCH_DATA->CPS_NCORE, 0.0);
    EXPECT_EQ(b.PATCH_DATA->CPS_NCORE, 100.0);
    // Families without metrics stay 0.
    for (int g = 0; g < 4; ++g)
        for (int fam : {vlm::pfLINEAR, vlm::pfADEPTH, vlm::pfMDEPTH, vlm::pfFNN})
            EXPECT_EQ(a.PATCH_DATA->at(g, fam), 0.0);
}

// The score passes all at once give every patch the bits that the passes
// one by one give: classes of many, one and no scored patches, equal and
// close values, patches without a neighbour, and a class left out of the
// class passes (its class scores stay untouched).
TEST(PatchScores, AllPassesAtOnceMatchThePassesOneByOne) {
    const int32_t families[] = {10004, 10009, 10014, 10019, 10024, 10029, 10039, 10044,
                                10049, 10054, 10059, 10074, 10079, 10084, 10094};
    auto build = [&families](Fixture& f) {
        std::mt19937 rng(20261212);
        std::uniform_int_distribution<int> cells(1, 40), pick(0, 9);
        const int32_t sizes[][2] = {{3, 300}, {4, 1}, {5, 57}, {6, 2}, {7, 120}, {8, 1}};
        int32_t with_neighbour = 0;
        for (const auto& cs : sizes) {
            for (int32_t i = 0; i < cs[1]; ++i) {
                vlm::CPatch& p = f.Add(cs[0], cells(rng));
                p.PerimeterSurfaceCount = 4 + pick(rng) * 2;
                p.RofG = 0.5 * pick(rng);
                p.SHAPE = 1.0 + 0.00003 * pick(rng);  // ties closer than 0.0001
                p.FRAC = 1.0;                        // all equal
                p.PARA = p.PerimeterSurfaceCount / p.CellCount;
                p.CIRCUM = 0.1 * pick(rng);
                p.CONTIG = 0.01 * cells(rng);
                p.CORE = std::max(0.0, p.CellCount - 6.0);
                p.CoreAreas.assign(static_cast<size_t>(pick(rng) % 3), 1.0);
                p.PROX = pick(rng) == 9 ? std::nan("") : 3.0 * pick(rng);  // a value without order now and then
                p.SIMI = 0.7 * pick(rng);
                p.ENN = cs[1] > 1 && pick(rng) > 0 ? 1.5 * cells(rng) : -1.0;
                p.ECON = 0.25 * pick(rng);
                if (p.ENN > 0.0) ++with_neighbour;
                for (int32_t g = 0; g < 4; ++g)
                    for (int32_t fam = 0; fam < vlm::pfCount; ++fam) p.PATCH_DATA->at(g, fam) = 7.0;  // untouched
            }
        }
        f.land.m_Data.m_cntENN = with_neighbour;
        // Every pass except the class passes of class 5.
        std::vector<vlm::ScorePass> passes;
        for (auto& c : f.land.m_Classes)
            for (int32_t base : families)
                if (c->m_ClassIDX != 5)
                    for (int32_t k : {1, 2}) passes.push_back(vlm::ScorePass{c.get(), base + k});
        for (int32_t base : families)
            for (int32_t k : {3, 4}) passes.push_back(vlm::ScorePass{nullptr, base + k});
        // A class pass of a landscape id and a landscape pass of a class id store nothing.
        passes.push_back(vlm::ScorePass{f.land.m_Classes[0].get(), kAREA + 3});
        passes.push_back(vlm::ScorePass{nullptr, kAREA + 1});
        return passes;
    };
    Fixture one, all;
    const std::vector<vlm::ScorePass> passes = build(one);
    for (const vlm::ScorePass& sp : passes) {
        if (sp.cls != nullptr) {
            sp.cls->StandardiseClass(sp.metric_id);
            sp.cls->RankClass(sp.metric_id);
        } else {
            one.land.StandardiseLandscape(sp.metric_id);
            one.land.RankLandscape(sp.metric_id);
        }
    }
    std::vector<vlm::ScorePass> same = build(all);
    vlm::RunScorePasses(all.land, same);
    ASSERT_EQ(one.patches.size(), all.patches.size());
    size_t undefined = 0;
    for (size_t i = 0; i < one.patches.size(); ++i)
        for (int32_t g = 0; g < 4; ++g)
            for (int32_t fam = 0; fam < vlm::pfCount; ++fam) {
                const double a = one.patches[i]->PATCH_DATA->at(g, fam), b = all.patches[i]->PATCH_DATA->at(g, fam);
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "patch " << i << " group " << g << " family " << fam;
                if (a == vlm::SCORE_UNDEFINED) ++undefined;
            }
    EXPECT_GT(undefined, 0u);  // the lone patch's ENN scores
    EXPECT_EQ(all.Class(5).m_Patches[0]->PATCH_DATA->CSD_AREA, 7.0);
}

// The median by selection against the median of the fully sorted values
// (NaN after every number): odd and even counts, ties, NaNs, negatives.
TEST(PatchMedians, SelectionGivesTheValuesOfTheFullSort) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(-20, 20);
    for (size_t n : {1u, 2u, 3u, 4u, 7u, 10u, 31u, 64u, 1001u, 1002u}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<double> v(n);
            for (double& x : v) {
                const int k = pick(rng);
                x = k == 20 ? std::nan("") : k * 0.25;
            }
            std::vector<double> sorted = v;
            std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
                return std::isnan(a) ? false : std::isnan(b) ? true : a < b;
            });
            const size_t h = n / 2;
            const double middle = n % 2 == 0 ? (sorted[h] + sorted[h - 1]) / 2.0 : sorted[h];
            double median = 1.0, minimum = 1.0, maximum = 1.0;
            ASSERT_TRUE(vlm::MedianOfValues(v, median, minimum, maximum));
            const double want[3] = {std::max(0.0, middle), sorted.front(), sorted.back()};
            const double got[3] = {median, minimum, maximum};
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(std::memcmp(&want[i], &got[i], sizeof(double)) == 0 ||
                            (std::isnan(want[i]) && std::isnan(got[i])))
                    << "n " << n << " value " << i << ": " << want[i] << " vs " << got[i];
        }
    }
    std::vector<double> none;
    double m = 0.0, lo = 0.0, hi = 0.0;
    EXPECT_FALSE(vlm::MedianOfValues(none, m, lo, hi));
}

TEST(PatchMedians, MedianMinimumAndMaximumWithTheCache) {
    Fixture f;
    for (double v : {10.0, 1.0, 3.0, 2.0}) f.Add(3, v);
    vlm::CClass& c = f.Class(3);
    EXPECT_EQ(c.get_PatchMedian(vlm::pmCellCount), 2.5);
    EXPECT_EQ(c.m_MedianCache.m_MedianMIN, 1.0);
    EXPECT_EQ(c.m_MedianCache.m_MedianMAX, 10.0);
    // The same code answers the cached median without looking again.
    f.patches[0]->CellCount = 100;
    EXPECT_EQ(c.get_PatchMedian(vlm::pmCellCount), 2.5);
    // Odd count; another code replaces the cache.
    f.Add(4, 8);
    EXPECT_EQ(f.Class(4).get_PatchMedian(vlm::pmCellCount), 8.0);
    EXPECT_EQ(f.land.get_PatchMedian(vlm::pmCellCount), 3.0);  // 1, 2, 3, 8, 100
    EXPECT_EQ(f.land.m_MedianCache.m_MedianMAX, 100.0);
    // A code outside 1..13 answers 0 and leaves the cache.
    EXPECT_EQ(f.land.get_PatchMedian(99), 0.0);
    EXPECT_EQ(f.land.m_MedianCache.m_Code, vlm::pmCellCount);
    // An empty class answers 0.
    f.land.FindOrAddClass(5, false);
    EXPECT_EQ(f.Class(5).get_PatchMedian(vlm::pmSHAPE), 0.0);
}

// ---------------------------------------------------------------------------
// Adjacency text

struct AdjFixture {
    vlm::CLandscape land{nullptr, nullptr, nullptr};
    vlm::CClass& Add(int32_t idx, int32_t value, bool background) {
        land.FindOrAddClass(idx, !background);
        vlm::CClass& c = *land.m_Classes.back();
        c.m_ClassDescriptor = vlm::CreateClassDescriptor(value, idx, L"c", background);
        c.m_Data.m_Adjacency.resize(6);
        return c;
    }
};

TEST(AdjacencyText, OnlyBackgroundGivesAnEmptyText) {
    AdjFixture f;
    f.Add(2, 999, true);
    auto m = f.land.BuildAdjacencyText(L"land.asc", 7);
    EXPECT_EQ(m->get_ID(), 7);
    EXPECT_EQ(m->get_Text(), L"");
}

TEST(AdjacencyText, OneClassBesideBackground) {
    AdjFixture f;
    f.Add(2, 999, true);
    vlm::CClass& c = f.Add(3, 5, false);
    c.m_Data.m_sumIntLikeAdj = 10;
    c.m_Data.m_sumExtLikeAdj = 2;
    c.m_Data.m_sumIntBackAdj = 2;
    c.m_Data.m_sumExtBackAdj = 1;
    EXPECT_EQ(f.land.BuildAdjacencyText(L"land.asc", 1)->get_Text(),
              L"land.asc \nClass ID / ID, 5, background\n, 5,     12,      3\n");
}

TEST(AdjacencyText, TwoClassesMeetingOnFourSidesAndABorderClass) {
    AdjFixture f;
    f.Add(2, 999, true);
    vlm::CClass& a = f.Add(3, 3, false);
    vlm::CClass& b = f.Add(4, 7, false);
    vlm::CClass& border = f.Add(5, 12, false);
    border.m_IsLandscape = false;
    a.m_Data.m_Adjacency[4].inside = 4;
    b.m_Data.m_Adjacency[3].inside = 4;
    a.m_Data.m_Adjacency[5].outside = 2;
    a.m_Data.m_sumIntLikeAdj = 1234567;
    EXPECT_EQ(f.land.BuildAdjacencyText(L"x", 3)->get_Text(),
              L"x \nClass ID / ID, 3, 7, 12, background\n"
              L", 3, 1234567, 4, 2,      0\n"
              L", 7, 4,      0, 0,      0\n"
              L", 12, 0, 0,      0,      0\n");
}

TEST(AdjacencyText, ScannedLandscapeOfTwoClassesMeetingOnFourSides) {
    // Class 3 and class 7, 2 x 4 cells each, share four sides; every other
    // side faces the frame (background outside the landscape). 'A' puts a
    // cell of class 1 in the border beside class 3.
    for (int rule : {4, 8}) {
        auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"3377", "3377", "3377", "3377", "A..."}));
        auto model = std::make_shared<vlmtest::ModelStub>();
        model->numerics[30010] = rule;
        model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), 999, L"");
        auto land = vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, nullptr);
        ASSERT_TRUE(land);
        land->AnalysePatchLevel(layer);
        land->AnalyseClassAndLandscapeLevel(layer);
        // Like sides: 4 horizontal and 6 vertical shared sides, each counted
        // from both cells. Background: class 3 has 4 + 2 frame sides and one
        // background side below (its other bottom side faces class 1 in the
        // border); class 7 has 4 + 2 frame sides and two background sides below.
        EXPECT_EQ(land->BuildAdjacencyText(L"grid.asc", 4)->get_Text(),
                  L"grid.asc \nClass ID / ID, 3, 7, 1, background\n"
                  L", 3,     20, 4, 1,      7\n"
                  L", 7, 4,     20, 0,      8\n"
                  L", 1, 0, 0,      0,      0\n");
    }
}

TEST(AdjacencyText, TextStopsAtAnEmbeddedNull) {
    auto m = vlm::CreateAdjMatrix(2, std::wstring(L"ab\0cd", 5));
    EXPECT_EQ(m->get_Text(), L"ab");
}

}  // namespace
