// The fast patch labelling against its plain twin: on generated and random
// landscapes (both rules, background, no-data, cells outside the landscape,
// with and without a patch-id layer) both build the same patch records, in the
// same order, to the bit, the same class records and the same patch ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/model_stub.h"
#include "support/scanner_plain.h"
#include "vlm_core/class.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/layer_pidmem.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/stencil.h"
#include "vlm_core/table_classdescriptors.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSamePatch(const vlm::CPatch& a, const vlm::CPatch& b, const std::string& where) {
    EXPECT_EQ(a.PatchID, b.PatchID) << where;
    EXPECT_EQ(a.ClassIDX, b.ClassIDX) << where;
    EXPECT_EQ(a.StartCol, b.StartCol) << where;
    EXPECT_EQ(a.StartRow, b.StartRow) << where;
    EXPECT_EQ(a.MinX, b.MinX) << where;
    EXPECT_EQ(a.MaxX, b.MaxX) << where;
    EXPECT_EQ(a.MinY, b.MinY) << where;
    EXPECT_EQ(a.MaxY, b.MaxY) << where;
    EXPECT_EQ(a.EdgeCells, b.EdgeCells) << where;
    EXPECT_EQ(a.PerimeterSurfaceCount, b.PerimeterSurfaceCount) << where;
    const double fa[] = {a.CellCount,  a.CORE,       a.SHAPE,      a.FRAC,       a.PARA,       a.RofG,
                         a.ECON,       a.ENN,        a.PROX,       a.SIMI,       a.CONTIG,     a.CIRCUM,
                         a.intLikeAdj, a.intTrueAdj, a.intBackAdj, a.extLikeAdj, a.extTrueAdj, a.extBackAdj};
    const double fb[] = {b.CellCount,  b.CORE,       b.SHAPE,      b.FRAC,       b.PARA,       b.RofG,
                         b.ECON,       b.ENN,        b.PROX,       b.SIMI,       b.CONTIG,     b.CIRCUM,
                         b.intLikeAdj, b.intTrueAdj, b.intBackAdj, b.extLikeAdj, b.extTrueAdj, b.extBackAdj};
    for (size_t i = 0; i < sizeof fa / sizeof fa[0]; ++i) EXPECT_TRUE(SameBits(fa[i], fb[i])) << where << " field " << i;
}

// The same patches, classes and landscape sums, to the bit.
void ExpectSameLandscape(const vlm::CLandscape& fast_ls, const vlm::CLandscape& plain_ls, const std::string& where) {
    const vlm::CLandscape* fast = &fast_ls;
    const vlm::CLandscape* plain = &plain_ls;
    EXPECT_EQ(fast->m_Patches.size(), plain->m_Patches.size()) << where;
    if (fast->m_Patches.size() != plain->m_Patches.size() || fast->m_Classes.size() != plain->m_Classes.size()) return;
    for (size_t i = 0; i < fast->m_Patches.size(); ++i)
        ExpectSamePatch(*fast->m_Patches[i], *plain->m_Patches[i], where + " patch " + std::to_string(i));
    // Registration order is identifier order.
    ASSERT_EQ(fast->m_PatchRefs.size(), fast->m_Patches.size()) << where;
    for (size_t i = 0; i < fast->m_PatchRefs.size(); ++i)
        ASSERT_EQ(fast->m_PatchRefs[i]->PatchID, static_cast<int32_t>(i + 1)) << where;
    EXPECT_EQ(fast->m_Classes.size(), plain->m_Classes.size()) << where;
    for (size_t i = 0; i < fast->m_Classes.size(); ++i) {
        const vlm::CClass& a = *fast->m_Classes[i];
        const vlm::CClass& b = *plain->m_Classes[i];
        EXPECT_EQ(a.m_ClassIDX, b.m_ClassIDX) << where;
        EXPECT_EQ(a.m_IsLandscape, b.m_IsLandscape) << where;
        EXPECT_EQ(a.m_PatchSizeMAX, b.m_PatchSizeMAX) << where;
        EXPECT_EQ(a.m_Patches.size(), b.m_Patches.size()) << where;
        for (size_t k = 0; k < std::min(a.m_Patches.size(), b.m_Patches.size()); ++k)
            EXPECT_EQ(a.m_Patches[k]->PatchID, b.m_Patches[k]->PatchID) << where;
    }
    EXPECT_EQ(fast->get_LandscapeClassCount(), plain->get_LandscapeClassCount()) << where;
    EXPECT_TRUE(SameBits(fast->m_Data.m_BackBoundarySides, plain->m_Data.m_BackBoundarySides)) << where;
    EXPECT_TRUE(SameBits(fast->m_Data.m_BoundaryPatchSeeds, plain->m_Data.m_BoundaryPatchSeeds)) << where;
}

struct TwinCase {
    const char* label;
    bool random;  // uniform random values in place of smoothed noise
    int32_t rows, cols, classes;
    uint64_t seed;
    double background, nodata;
    bool outside;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.label; }

vlmgen::Grid MakeGrid(const TwinCase& c) {
    vlmgen::Grid grid;
    if (c.random) {
        grid = vlmgen::RandomGrid(c.rows, c.cols, c.classes, c.seed, c.background, c.nodata);
    } else {
        vlmgen::GenParams g;
        g.rows = c.rows;
        g.cols = c.cols;
        g.classes = c.classes;
        g.seed = c.seed;
        g.feature = 7.0;
        g.background_share = c.background;
        g.nodata_share = c.nodata;
        grid = vlmgen::GenerateLandscape(g);
    }
    if (c.outside)
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t col = 0; col < grid.cols; ++col) {
                int32_t& v = grid.at(r, col);
                const bool strip = col < 4 || (r >= 9 && r < 12) || (col >= grid.cols - 7 && col < grid.cols - 5);
                if (strip && v != grid.nodata_value && v != grid.background_value) v = -v;
            }
    return grid;
}

class ScannerTwin : public ::testing::TestWithParam<TwinCase> {};

TEST_P(ScannerTwin, BuildsTheSameRecordsAsThePlainFill) {
    const TwinCase& c = GetParam();
    const vlmgen::Grid grid = MakeGrid(c);
    for (int rule : {4, 8}) {
        for (bool ids : {false, true}) {
            const std::string where = std::string(c.label) + " rule " + std::to_string(rule) + (ids ? " ids" : "");
            auto layer = vlmgen::MakeClassLayer(grid);
            auto model = std::make_shared<vlmtest::ModelStub>();
            model->numerics[30010] = rule;
            model->class_descriptors =
                vlm::CreateTable_ClassDescriptors(layer->get_Census(), grid.background_value, L"");
            auto pid_for = [&]() -> std::shared_ptr<vlm::ILayer_INT32> {
                if (!ids) return nullptr;
                std::shared_ptr<vlm::ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32().release());
                return vlm::CreatePidLayer(info);
            };
            auto pid_fast = pid_for(), pid_plain = pid_for();
            auto fast = vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, pid_fast);
            auto plain =
                vlm::CreatePlainScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, pid_plain);
            ASSERT_TRUE(fast && plain) << where;

            ExpectSameLandscape(*fast, *plain, where);
            if (ids) {
                for (int32_t r = 0; r < pid_fast->get_StoreRowCount(); ++r)
                    for (int32_t col = 0; col < pid_fast->get_StoreColCount(); ++col)
                        ASSERT_EQ(pid_fast->get_Cell(r, col), pid_plain->get_Cell(r, col)) << where << " " << r
                                                                                          << "," << col;
            }
        }
    }
}

// label, random, rows, cols, classes, seed, background, no-data, outside
const TwinCase kTwinCases[] = {
    {"smooth", false, 90, 130, 5, 3, 0.0, 0.0, false},
    {"smooth_background_nodata", false, 120, 70, 6, 8, 0.2, 0.1, false},
    {"smooth_outside", false, 80, 100, 4, 15, 0.1, 0.05, true},
    {"random", true, 64, 65, 3, 21, 0.0, 0.0, false},
    {"random_background", true, 50, 129, 4, 34, 0.25, 0.1, true},
    {"one_class", false, 40, 70, 1, 5, 0.0, 0.0, false},
    {"wide_row", true, 3, 300, 2, 9, 0.1, 0.0, false},
};

INSTANTIATE_TEST_SUITE_P(Landscapes, ScannerTwin, ::testing::ValuesIn(kTwinCases),
                         [](const ::testing::TestParamInfo<TwinCase>& i) { return std::string(i.param.label); });

// Labelled in bands of rows on all cores (bands of one row up, so that
// patches cross many seams), a landscape gets the records of the plain
// fill: the same patches, identifiers, edge cells in fill order, classes in
// the order met, and sums.
void ExpectBandsLikePlain(const vlmgen::Grid& grid, const std::string& label) {
    auto layer = vlmgen::MakeClassLayer(grid);
    for (int rule : {4, 8}) {
        auto model = std::make_shared<vlmtest::ModelStub>();
        model->numerics[30010] = rule;
        model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), grid.background_value, L"");
        auto plain = vlm::CreatePlainScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, nullptr);
        ASSERT_TRUE(plain) << label;
        for (int32_t band_rows : {1, 2, 3, 7}) {
            const std::string where = label + " rule " + std::to_string(rule) + " bands of " + std::to_string(band_rows);
            auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
            scanner->set_BandRows(band_rows);
            auto banded = scanner->ScanLandscape(layer, nullptr);
            ASSERT_TRUE(banded) << where;
            ExpectSameLandscape(*banded, *plain, where);
        }
    }
}

TEST_P(ScannerTwin, BandScansBuildTheSameRecordsAsThePlainFill) {
    ExpectBandsLikePlain(MakeGrid(GetParam()), GetParam().label);
}

// Shapes that cross seams in the ways a join can miss: a U whose arms meet
// only below (and an upside-down one), a spiral, a column through every
// band, patches joined only diagonally over a seam (one patch under the
// 8-cell rule, two under the 4-cell rule), no-data, background and cells
// outside the landscape on the seams, classes met first in a later band.
TEST(ScannerBands, PatchesAcrossSeamsMatchThePlainFill) {
    const std::vector<std::vector<std::string>> shapes = {
        {"1.....1", "1.222.1", "1.2.2.1", "1.2.2.1", "1111111"},
        {"3333333", "3.....3", "3.444.3", "3.4.4.3", "3.4.4.3"},
        {"1111111", "1.....1", "1.111.1", "1.1.1.1", "1.1...1", "1.11111", "1......", "1111111"},
        {"5.2.3", "5.2.3", "5#2#3", "5.2.3", "5.2.3", "5.2.3", "5.2.3"},
        {"1.1.1.", ".1.1.1", "1.1.1.", ".2.2.2", "2.2.2.", "#.#.#."},
        {"12#1A", "21.A1", "#1B12", "1..2.", "A2.21", "aa.aa"},
        {"......", "......", "..6...", ".66#..", "......", "...7.."},
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectBandsLikePlain(vlmgen::GridFromText(shapes[i]), "shape " + std::to_string(i));
    }
}

// Windows cut window after window (square and round kernels, every
// placement on the store, the frame and cells outside the landscape
// included) and labelled by one scanner through ScanWindow build the same
// records as the plain fill of each window; a window's landscape kept
// while the next is scanned stays as it was.
TEST_P(ScannerTwin, WindowScansBuildTheSameRecordsAsThePlainFill) {
    const TwinCase& c = GetParam();
    if (c.rows < 12 || c.cols < 12) return;  // room for the kernels below
    const vlmgen::Grid grid = MakeGrid(c);
    auto layer = vlmgen::MakeClassLayer(grid);
    for (int rule : {4, 8}) {
        auto model = std::make_shared<vlmtest::ModelStub>();
        model->numerics[30010] = rule;
        model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), grid.background_value, L"");
        // Kernels of 7 and of 65 cells a side (a store wider than 64 columns
        // keeps its filled cells otherwise).
        for (const auto& [shape, radius] : {std::pair<int32_t, int32_t>{vlm::ksSquare, 3}, {vlm::ksCircle, 3},
                                            {vlm::ksSquare, 32}, {vlm::ksCircle, 32}}) {
            if (2 * radius + 3 > c.rows || 2 * radius + 3 > c.cols) continue;
            const vlm::CStencil stencil_grid(0, shape, radius, 1);
            vlm::CStencil stencil = stencil_grid;
            const int32_t side = stencil.get_Height();
            std::shared_ptr<vlm::ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32().release());
            info->set_RowCount(side - 2);
            info->set_ColCount(side - 2);
            auto window = vlm::create_Layer_INT32MEM(info);
            auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(false));
            scanner->set_ReportProgress(false);
            auto plain_scanner = vlm::CreatePlainScanner(model, vlm::MakeProgressReporter(false));
            std::shared_ptr<vlm::CLandscape> kept, kept_plain;
            int32_t scanned = 0;
            for (int32_t row = 0; row + side <= layer->get_StoreRowCount(); row += 2) {
                for (int32_t col = 0; col + side <= layer->get_StoreColCount(); col += 3) {
                    const std::string where = std::string(c.label) + " rule " + std::to_string(rule) + " shape " +
                                              std::to_string(shape) + " radius " + std::to_string(radius) +
                                              " at " + std::to_string(row) + "," +
                                              std::to_string(col);
                    stencil.set_Origin(row, col);
                    if (window->ApplyStencil(*layer, stencil, true) >= 1.0) continue;
                    auto plain = plain_scanner->ScanLandscape(window, nullptr);
                    auto fast = scanner->ScanWindow(window, *layer, stencil);
                    ASSERT_EQ(static_cast<bool>(fast), static_cast<bool>(plain)) << where;
                    if (!fast) continue;
                    ExpectSameLandscape(*fast, *plain, where);
                    ++scanned;
                    // Every seventh window's landscape is kept over the next scan.
                    if (kept) ExpectSameLandscape(*kept, *kept_plain, where + " (kept)");
                    kept.reset();
                    kept_plain.reset();
                    if (scanned % 7 == 0) {
                        kept = fast;
                        kept_plain = plain;
                    }
                    fast.reset();
                    plain.reset();
                    scanner->ReleaseScan();
                    plain_scanner->ReleaseScan();
                }
            }
            EXPECT_GT(scanned, 0) << c.label;
        }
    }
}

}  // namespace
