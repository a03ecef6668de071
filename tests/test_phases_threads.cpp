// Phases I to III on a landscape large enough to be computed on all cores,
// against the same phases on the calling thread alone (VLM_THREADS=1): every
// patch, class and landscape value equal to the bit, also with phase I's
// single-patch computations run during the scan. The calling-thread path is
// held against the plain references in test_phases_pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "test_phases_support.h"
#include "vlm_core/landscape_workahead.h"
#include "vlm_core/metrics.h"
#include "vlm_core/vlm_exception.h"

using phasetest::Bits;
using phasetest::Build;
using phasetest::PairTable;

namespace {

using vlmtest::ThreadCount;

vlmgen::Grid LargeGrid(int seed) {
    vlmgen::GenParams gp;
    gp.rows = 560;
    gp.cols = 600;  // above the 2^18 cells from which the phases use the pool
    gp.classes = 6;
    gp.seed = seed;
    gp.feature = 6.0;
    gp.background_share = 0.05;
    gp.nodata_share = 0.02;
    return vlmgen::GenerateLandscape(gp);
}

// Every phase quantity of the landscape, with every table set and radius r.
// The model of RunPhases: every table set, radius r.
void SelectAll(vlmtest::ModelStub& m, double radius) {
    using namespace vlm::mid;
    for (int32_t id : {pGYRATE, pCORE, pECON, pENN, pPROX, pSIMI, pCIRCLE, cCONNECT, lCONNECT, lCONTAG, lIJI, lSHDI,
                       lSIDI, cAI, lAI})
        m.Select(id);
    m.numerics[30000] = 50.0;
    m.numerics[30003] = radius;
    m.numerics[30006] = radius;
    auto depth = std::make_shared<PairTable>(2.0, 1.0);
    depth->Set(3, 4, 3.5);
    m.edge_depth = depth;
    auto contrast = std::make_shared<PairTable>(0.3, 0.05);
    contrast->Set(2, 4, 0.7);
    m.edge_contrast = contrast;
    auto sim = std::make_shared<PairTable>(0.25, 1.0);
    sim->Set(3, 5, 0.6);
    sim->Set(5, 3, 0.1);
    m.similarity = sim;
}

phasetest::Built RunPhases(const vlmgen::Grid& grid, int32_t rule, double radius, const char* threads,
                           bool work_ahead = false, int32_t band_rows = 0) {
    ThreadCount tc(threads);
    auto b = Build(grid, rule, [&](vlmtest::ModelStub& m) { SelectAll(m, radius); }, nullptr, work_ahead, band_rows);
    b.lnd->AnalysePatchLevel(b.layer);
    b.lnd->AnalyseClassAndLandscapeLevel(b.layer);
    return b;
}

TEST(PhasesOnAllCores, SameAsOnOneThread) {
    for (int32_t rule : {4, 8}) {
        for (double radius : {3.0, 12.5}) {
            const vlmgen::Grid grid = LargeGrid(rule * 10 + static_cast<int>(radius));
            const phasetest::Built one = RunPhases(grid, rule, radius, "1");
            for (bool ahead : {false, true}) {
                const phasetest::Built all = RunPhases(grid, rule, radius, "4", ahead);
                ASSERT_TRUE(one.lnd && all.lnd);
                const std::string what = "rule " + std::to_string(rule) + " radius " + std::to_string(radius) +
                                         (ahead ? ", patches computed during the scan" : "");
                const size_t n = one.lnd->m_Patches.size();
                ASSERT_EQ(all.lnd->m_Patches.size(), n);
                ASSERT_GT(n, 1000u);
                size_t with_core = 0, with_neighbour = 0;
                for (size_t i = 0; i < n; ++i) {
                    const vlm::CPatch& p = *one.lnd->m_Patches[i];
                    const vlm::CPatch& q = *all.lnd->m_Patches[i];
                    const double a[] = {p.RofG, p.CORE, p.ECON, p.ENN, p.PROX, p.SIMI, p.CIRCUM};
                    const double c[] = {q.RofG, q.CORE, q.ECON, q.ENN, q.PROX, q.SIMI, q.CIRCUM};
                    for (size_t k = 0; k < 7; ++k)
                        ASSERT_EQ(Bits(a[k]), Bits(c[k])) << what << " patch " << i << " value " << k;
                    ASSERT_EQ(p.CoreAreas, q.CoreAreas) << what << " patch " << i;
                    with_core += p.CORE > 0.0;
                    with_neighbour += p.PROX > 0.0;
                }
                EXPECT_GT(with_core, 10u) << what;
                EXPECT_GT(with_neighbour, 100u) << what;
                ASSERT_EQ(one.lnd->m_Classes.size(), all.lnd->m_Classes.size());
                for (size_t k = 0; k < one.lnd->m_Classes.size(); ++k)
                    EXPECT_EQ(one.lnd->m_Classes[k]->Dump(), all.lnd->m_Classes[k]->Dump()) << what;
                EXPECT_EQ(std::memcmp(&one.lnd->m_Data, &all.lnd->m_Data, sizeof(vlm::CLandscapeDATA)), 0) << what;
                EXPECT_EQ(Bits(one.lnd->m_TotalContrastBorder), Bits(all.lnd->m_TotalContrastBorder)) << what;
                EXPECT_GT(one.lnd->m_Data.m_CONNECT, 0.0) << what;
            }
        }
    }
}

// Labelled in narrow bands (most patches over a seam and filled again) with
// phase I's single-patch computations done during the scan: every patch
// computed once, every value as on one thread.
TEST(PhasesOnAllCores, NarrowBandsComputeEveryPatchOnceAsOnOneThread) {
    const vlmgen::Grid grid = LargeGrid(3);
    for (int32_t rule : {4, 8}) {
        const phasetest::Built one = RunPhases(grid, rule, 5.0, "1");
        ASSERT_TRUE(one.lnd);
        for (const char* threads : {"2", "5"}) {
            for (int32_t band_rows : {1, 6, 200}) {
                const std::string what = "rule " + std::to_string(rule) + ", " + threads + " threads, bands of " +
                                         std::to_string(band_rows);
                const phasetest::Built all = RunPhases(grid, rule, 5.0, threads, true, band_rows);
                ASSERT_TRUE(all.lnd) << what;
                const size_t n = one.lnd->m_Patches.size();
                ASSERT_EQ(all.lnd->m_Patches.size(), n) << what;
                for (size_t i = 0; i < n; ++i) {
                    const vlm::CPatch& p = *one.lnd->m_Patches[i];
                    const vlm::CPatch& q = *all.lnd->m_Patches[i];
                    ASSERT_EQ(p.PatchID, q.PatchID) << what << " patch " << i;
                    const double a[] = {p.RofG, p.CORE, p.ECON, p.ENN, p.PROX, p.CIRCUM};
                    const double c[] = {q.RofG, q.CORE, q.ECON, q.ENN, q.PROX, q.CIRCUM};
                    for (size_t k = 0; k < 6; ++k)
                        ASSERT_EQ(Bits(a[k]), Bits(c[k])) << what << " patch " << i << " value " << k;
                    ASSERT_EQ(p.CoreAreas, q.CoreAreas) << what << " patch " << i;
                }
                EXPECT_EQ(std::memcmp(&one.lnd->m_Data, &all.lnd->m_Data, sizeof(vlm::CLandscapeDATA)), 0) << what;
                EXPECT_EQ(Bits(one.lnd->m_TotalContrastBorder), Bits(all.lnd->m_TotalContrastBorder)) << what;
            }
        }
    }
}

// The work handed over keeps each patch's result or error by patch, and
// takes patches only in registration order: those after a gap are left to
// phase I.
TEST(PhasesOnAllCores, PatchWorkKeepsResultsAndErrorsByPatch) {
    ThreadCount tc("4");
    auto b = Build(LargeGrid(9), 8, [](vlmtest::ModelStub& m) { SelectAll(m, 5.0); });
    ASSERT_TRUE(b.lnd);
    const std::vector<vlm::CPatch*>& refs = b.lnd->m_PatchRefs;
    ASSERT_GT(refs.size(), 2000u);
    vlm::PatchWorkSetup setup;
    setup.layer = b.layer;
    setup.core = true;  // without its table: every patch fails
    vlm::CPatchWorkAhead work(setup);
    const size_t gap = 1500;
    for (size_t k = 0; k < refs.size(); ++k)
        if (k != gap) work.Add(refs[k], k);
    work.Close();
    work.WaitPatches();
    EXPECT_FALSE(work.complete());
    for (size_t k = 0; k < refs.size(); ++k) {
        double part = -1.0;
        std::exception_ptr error;
        const bool taken = work.Take(refs[k], k, part, error);
        // Batches of 256: the one the gap cut short went out as it stood.
        ASSERT_EQ(taken, k < gap) << k;
        if (!taken) continue;
        EXPECT_EQ(part, 0.0) << k;
        ASSERT_TRUE(error) << k;
        try {
            std::rethrow_exception(error);
        } catch (const vlm_exception& e) {
            EXPECT_EQ(e.get_Message(),
                      L"The metric selection require the Edge Depth table but the table is not loaded.");
        }
        EXPECT_FALSE(work.Take(refs[k], k + 1, part, error)) << k;  // another patch's place
    }
}

// Patches handed over already computed, a run of them at once as a banded
// scan hands them, keep the contrast part and error given for each; a run
// that starts inside an open batch or out of order is taken as single
// patches would be.
TEST(PhasesOnAllCores, PatchesHandedOverComputedInRunsKeepTheirResults) {
    ThreadCount tc("4");
    auto b = Build(LargeGrid(9), 8, [](vlmtest::ModelStub& m) { SelectAll(m, 5.0); });
    ASSERT_TRUE(b.lnd);
    const std::vector<vlm::CPatch*>& refs = b.lnd->m_PatchRefs;
    ASSERT_GT(refs.size(), 2000u);
    const size_t n = refs.size();
    std::vector<double> parts(n);
    std::vector<std::exception_ptr> errors(n);
    for (size_t k = 0; k < n; ++k) {
        parts[k] = 0.5 * static_cast<double>(k);
        if (k % 97 == 5) errors[k] = std::make_exception_ptr(std::runtime_error("patch " + std::to_string(k)));
    }
    struct Case {
        const char* what;
        std::vector<size_t> runs;  // lengths of the runs handed over in turn
        size_t taken;              // patches taken: the rest came out of order
    };
    const Case cases[] = {
        {"one run", {n}, n},
        {"whole batches, then the rest", {512, n - 512}, n},
        {"a run into an open batch", {300, 700, n - 1000}, n},
        {"single patches, then a run", {1, 1, 1, n - 3}, n},
    };
    for (const Case& c : cases) {
        vlm::PatchWorkSetup setup;
        setup.layer = b.layer;
        vlm::CPatchWorkAhead work(setup);
        std::vector<double> given = parts;
        std::vector<std::exception_ptr> thrown = errors;
        size_t at = 0;
        for (size_t len : c.runs) {
            work.AddDone(refs.data() + at, at, len, given.data() + at, thrown.data() + at);
            at += len;
        }
        work.Close();
        work.Wait();
        EXPECT_FALSE(work.complete()) << c.what;  // errors were handed over
        for (size_t k = 0; k < n; ++k) {
            double part = -1.0;
            std::exception_ptr error;
            ASSERT_EQ(work.Take(refs[k], k, part, error), k < c.taken) << c.what << " " << k;
            EXPECT_EQ(part, 0.5 * static_cast<double>(k)) << c.what << " " << k;
            ASSERT_EQ(static_cast<bool>(error), k % 97 == 5) << c.what << " " << k;
            if (!error) continue;
            try {
                std::rethrow_exception(error);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "patch " + std::to_string(k)) << c.what;
            }
        }
    }
    // A run that does not follow the patches before it is not taken.
    vlm::PatchWorkSetup setup;
    setup.layer = b.layer;
    vlm::CPatchWorkAhead work(setup);
    std::vector<double> given = parts;
    std::vector<std::exception_ptr> thrown(n);
    work.AddDone(refs.data(), 0, 256, given.data(), thrown.data());
    work.AddDone(refs.data() + 300, 300, 400, given.data() + 300, thrown.data() + 300);
    work.Close();
    work.Wait();
    EXPECT_FALSE(work.complete());
    double part = -1.0;
    std::exception_ptr error;
    EXPECT_TRUE(work.Take(refs[255], 255, part, error));
    EXPECT_EQ(part, 255 * 0.5);
    EXPECT_FALSE(work.Take(refs[300], 300, part, error));
}

// A landscape dropped while its patches are still computed, or whose scan is
// cancelled, leaves nothing running on its records.
TEST(PhasesOnAllCores, PatchWorkDuringTheScanEndsWithItsLandscape) {
    ThreadCount tc("4");
    const vlmgen::Grid grid = LargeGrid(7);
    for (int round = 0; round < 3; ++round) {
        auto b = Build(grid, 4, [](vlmtest::ModelStub& m) { SelectAll(m, 5.0); }, nullptr, true);
        ASSERT_TRUE(b.lnd);
        b.lnd.reset();
    }
    // Cancelled half-way down the scan, with many patches handed over.
    struct CancelAtRow : vlm::CProgressReporter {
        bool SetPosition(int32_t value) override {
            if (value == 300) SetState(vlm::psCancelRequested);
            return vlm::CProgressReporter::SetPosition(value);
        }
    };
    auto progress = std::make_shared<CancelAtRow>();
    EXPECT_THROW(Build(grid, 8, [](vlmtest::ModelStub& m) { SelectAll(m, 5.0); }, progress, true), user_interruption);
}

TEST(PhasesOnAllCores, CancelStopsBetweenPatches) {
    ThreadCount tc("4");
    auto progress = vlm::MakeProgressReporter(false);
    auto b = Build(LargeGrid(5), 8, [](vlmtest::ModelStub& m) {
        m.Select(vlm::mid::pGYRATE);
        m.Select(vlm::mid::pPROX);
        m.numerics[30003] = 5.0;
    }, progress);
    ASSERT_TRUE(b.lnd);
    progress->SetState(vlm::psCancelRequested);
    EXPECT_THROW(b.lnd->AnalysePatchLevel(b.layer), user_interruption);
}

// A Cancel pressed as the run ends: taken while the run goes on, it stops the
// run; arriving once the run has ended, it stops nothing, and whoever waits
// for the end sees it.
TEST(PhasesOnAllCores, ACancelTakesOnlyWhileTheRunGoesOn) {
    struct Case {
        const char* what;
        int32_t before, asked, after;
    };
    const Case cases[] = {
        {"cancel while running", vlm::psRunning, vlm::psCancelRequested, vlm::psCancelRequested},
        {"cancel after the end", vlm::psFinished, vlm::psCancelRequested, vlm::psFinished},
        {"a cancelled run ends", vlm::psCancelRequested, vlm::psFinished, vlm::psFinished},
        {"a cancelled run goes on", vlm::psCancelRequested, vlm::psRunning, vlm::psCancelRequested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto progress = vlm::MakeProgressReporter(false);
        progress->SetState(c.before);
        progress->SetState(c.asked);
        EXPECT_EQ(progress->GetState(), c.after);
    }
}

}  // namespace
