// Patch labelling: the scanner, the patch records it builds, the class
// distribution and the registration of classes and patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/census.h"
#include "vlm_core/class.h"
#include "vlm_core/classdistro.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/layer_pidmem.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/vlm_exception.h"

#include <gdal.h>

namespace {

using vlmgen::Grid;

// Bundles what one scan produces: the class layer, the model stub it was scanned with, and the
// resulting landscape, which is null when the scan finds no foreground cell. The census on the
// layer translates between raw class values and the class indices that patches store.
struct ScanResult {
    std::shared_ptr<vlm::ILayer_INT32> layer;
    std::shared_ptr<vlmtest::ModelStub> model;
    std::shared_ptr<vlm::CLandscape> land;

    // A patch keeps only its census index in ClassIDX, so the census turns it back into the raw
    // value drawn in the test grid.
    int32_t ClassValue(const vlm::CPatch& p) const { return layer->get_Census()->get_ClassOf(p.ClassIDX); }
    int32_t IndexOf(int32_t value) const { return layer->get_Census()->get_IndexOf(value); }
    // Searches linearly because m_Patches ends sorted by class rather than by identifier. It
    // returns nullptr when no patch carries the identifier, so callers assert before
    // dereferencing.
    const vlm::CPatch* ById(int32_t id) const {
        for (const auto& p : land->m_Patches)
            if (p->PatchID == id) return p.get();
        return nullptr;
    }
};

// Puts the neighbour rule into the stub's numerics under key 30010, where the scanner reads it. It
// also builds class descriptors from the layer's own census; a scan without descriptors throws
// (see the last scanner test). The background value given here must match the grid's background
// value.
std::shared_ptr<vlmtest::ModelStub> ModelFor(const std::shared_ptr<vlm::ILayer_INT32>& layer, int rule,
                                             int32_t background = 999) {
    auto model = std::make_shared<vlmtest::ModelStub>();
    model->numerics[30010] = rule;
    model->class_descriptors = vlm::CreateTable_ClassDescriptors(layer->get_Census(), background, L"");
    return model;
}

// The pid layer is optional. Passing nullptr scans without writing patch identifiers anywhere.
ScanResult ScanGrid(const Grid& grid, int rule, const std::shared_ptr<vlm::ILayer_INT32>& pid = nullptr) {
    ScanResult r;
    r.layer = vlmgen::MakeClassLayer(grid);
    r.model = ModelFor(r.layer, rule, grid.background_value);
    auto scanner = vlm::CreateScanner(r.model, vlm::MakeProgressReporter(true));
    r.land = scanner->ScanLandscape(r.layer, pid);
    return r;
}

// Passes 9999 and 999 as the grid's two special values, which are the no-data and background
// values that the generator test later counts. ScanGrid then hands the grid's background value to
// ModelFor.
ScanResult ScanText(const std::vector<std::string>& rows, int rule, double cell_size = 1.0) {
    return ScanGrid(vlmgen::GridFromText(rows, 9999, 999, cell_size), rule);
}

// ---------------------------------------------------------------------------
// Shape values of single patches, worked out by hand.

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;
    double cell_size;
    // Expected values for the single patch. The perimeter is an exact count, and the others are
    // compared with tolerances suited to how they are computed.
    double area, perim, shape, para, frac, contig, int_like;
};

class ScannerShape : public ::testing::TestWithParam<ShapeCase> {};

// Every case is one orthogonally connected patch, so rule 4 and rule 8 must give identical
// results. Running both catches any dependence on the rule.
TEST_P(ScannerShape, MeasuresThePatchWhileFillingIt) {
    const ShapeCase& c = GetParam();
    for (int rule : {4, 8}) {
        ScanResult r = ScanText(c.rows, rule, c.cell_size);
        // The gtest parameter name is appended to each message so that a failure names the shape
        // instead of only an index.
        ASSERT_TRUE(r.land) << c.name;
        ASSERT_EQ(r.land->m_Patches.size(), 1u) << c.name;
        const vlm::CPatch& p = *r.land->m_Patches[0];
        EXPECT_EQ(p.PatchID, 1);
        EXPECT_DOUBLE_EQ(p.CellCount, c.area) << c.name;
        EXPECT_EQ(p.PerimeterSurfaceCount, c.perim) << c.name;
        EXPECT_DOUBLE_EQ(p.SHAPE, c.shape) << c.name;
        EXPECT_NEAR(p.PARA, c.para, 1e-9) << c.name;
        EXPECT_NEAR(p.FRAC, c.frac, 1e-12) << c.name;
        EXPECT_NEAR(p.CONTIG, c.contig, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(p.intLikeAdj, c.int_like) << c.name;
        // Surrounded by background inside the landscape.
        EXPECT_DOUBLE_EQ(p.intBackAdj, c.perim) << c.name;
        // -1 is expected for the nearest-neighbour distance because the landscape has no second
        // patch of the same class.
        EXPECT_EQ(p.ENN, -1.0);
    }
}

// FRAC = 2 ln(0.25 P s) / ln(s^2 A); CONTIG = (sum / A - 1) / 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerShape,
    ::testing::Values(
        ShapeCase{"single cell", {"...", ".1.", "..."}, 1.0, 1, 4, 1.0, 40000.0, 1.0, 0.0, 0},
        ShapeCase{"single cell, cell size 10", {"...", ".1.", "..."}, 10.0, 1, 4, 1.0, 4000.0, 1.0, 0.0, 0},
        // each cell: 2 orthogonal (2 each) + 1 diagonal + itself = 6
        ShapeCase{"2 x 2 block", {"....", ".11.", ".11.", "...."}, 1.0, 4, 8, 1.0, 20000.0,
                  2.0 * std::log(2.0) / std::log(4.0), (6.0 - 1.0) / 12.0, 8},
        ShapeCase{"domino", {"....", ".11.", "...."}, 1.0, 2, 6, 1.0, 30000.0,
                  2.0 * std::log(1.5) / std::log(2.0), (3.0 - 1.0) / 12.0, 2},
        ShapeCase{"three in a row", {".....", ".111.", "....."}, 1.0, 3, 8, 1.0, 80000.0 / 3.0,
                  2.0 * std::log(2.0) / std::log(3.0), (11.0 / 3.0 - 1.0) / 12.0, 4},
        // L: corner cell has 2 orthogonal like, the others 1 orth + 1 diag
        ShapeCase{"L of three", {"....", ".1..", ".11.", "...."}, 1.0, 3, 8, 1.0, 80000.0 / 3.0,
                  2.0 * std::log(2.0) / std::log(3.0), ((5.0 + 4.0 + 4.0) / 3.0 - 1.0) / 12.0, 4}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) {
        // gtest parameter names may contain only letters, digits and underscores. Spaces and
        // commas in names such as "single cell, cell size 10" become underscores.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The two cells touch only at a corner. This one layout separates the rules: two patches under
// rule 4, one patch under rule 8.
TEST(Scanner, CornerTouchingCellsAreTwoPatchesUnderFourAndOneUnderEight) {
    const std::vector<std::string> rows = {"....", ".1..", "..1.", "...."};
    ScanResult four = ScanText(rows, 4);
    ASSERT_EQ(four.land->m_Patches.size(), 2u);
    const vlm::CPatch* first = four.ById(1);
    const vlm::CPatch* second = four.ById(2);
    ASSERT_TRUE(first && second);
    // The store carries a one-cell frame around the data. Data row 1, column 1 is therefore store
    // (2, 2), and the same +1 offset appears wherever the pid layer is read.
    EXPECT_EQ(first->StartRow, 2);  // store row of data row 1
    EXPECT_EQ(first->StartCol, 2);
    EXPECT_EQ(second->StartRow, 3);
    // The diagonal cell of the other patch counts in the contiguity sum.
    EXPECT_NEAR(first->CONTIG, (2.0 - 1.0) / 12.0, 1e-12);

    // Under rule 8 the diagonal join adds no shared side. Each cell keeps its 4 sides, giving a
    // perimeter of 8, and no like side, giving intLikeAdj 0. The bounding box spans store rows and
    // columns 2 to 3.
    ScanResult eight = ScanText(rows, 8);
    ASSERT_EQ(eight.land->m_Patches.size(), 1u);
    const vlm::CPatch& p = *eight.land->m_Patches[0];
    EXPECT_DOUBLE_EQ(p.CellCount, 2);
    EXPECT_EQ(p.PerimeterSurfaceCount, 8);
    EXPECT_DOUBLE_EQ(p.intLikeAdj, 0);
    EXPECT_EQ(p.MinX, 2);
    EXPECT_EQ(p.MaxX, 3);
    EXPECT_EQ(p.MinY, 2);
    EXPECT_EQ(p.MaxY, 3);
    // Each cell sums itself (1) plus its diagonal neighbour (1), so 4 over 2 cells gives 2, and (2
    // - 1) / 12 is the same value as under rule 4.
    EXPECT_NEAR(p.CONTIG, (2.0 - 1.0) / 12.0, 1e-12);
}

// Eight cells around one background cell. A 4-connected scan has to walk around the hole and still
// produce a single patch.
TEST(Scanner, RingWithAHoleIsOnePatchWithInnerAndOuterEdges) {
    ScanResult r = ScanText({".....", ".111.", ".1.1.", ".111.", "....."}, 4);
    ASSERT_EQ(r.land->m_Patches.size(), 1u);
    const vlm::CPatch& p = *r.land->m_Patches[0];
    EXPECT_DOUBLE_EQ(p.CellCount, 8);
    EXPECT_EQ(p.PerimeterSurfaceCount, 16);  // 12 outside + 4 around the hole
    EXPECT_DOUBLE_EQ(p.intBackAdj, 16);
    EXPECT_DOUBLE_EQ(p.SHAPE, 16.0 / 12.0);  // A = 8: 4 * 2 + 4 = 12
    // The seed is the first cell the scan reaches, data (1, 1) or store (2, 2), and it is recorded
    // first among the edge cells.
    EXPECT_EQ(p.EdgeCells.size(), 8u);       // every cell touches background
    EXPECT_EQ(p.EdgeCells.front(), std::make_pair(2, 2));  // the seed first

    // A hole of another class is a patch of its own.
    ScanResult h = ScanText({".....", ".111.", ".121.", ".111.", "....."}, 4);
    ASSERT_EQ(h.land->m_Patches.size(), 2u);
    const vlm::CPatch* ring = h.ById(1);
    const vlm::CPatch* hole = h.ById(2);
    // The hole cell's 4 sides face the ring. Both patches therefore count 4 sides against a
    // different class inside the landscape, and the hole's whole perimeter is those 4 sides.
    EXPECT_DOUBLE_EQ(ring->intTrueAdj, 4);
    EXPECT_DOUBLE_EQ(hole->intTrueAdj, 4);
    EXPECT_EQ(hole->PerimeterSurfaceCount, 4);
}

TEST(Scanner, SidesAreSortedByTheKindOfTheirNeighbour) {
    // Row 0 faces the frame; 'A' is class 1 outside the landscape, 'B' class 2
    // outside, '#' no-data (outside background), '3' another class inside.
    ScanResult r = ScanText({"1A..", "1B..", "13..", "1#.."}, 4);
    ASSERT_TRUE(r.land);
    const vlm::CPatch* p = r.ById(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(r.ClassValue(*p), 1);
    EXPECT_DOUBLE_EQ(p->CellCount, 4);
    // Frame: north of (0,0), west of all four, south of (3,0) -> 6; no-data: 1
    EXPECT_DOUBLE_EQ(p->extBackAdj, 7);
    EXPECT_DOUBLE_EQ(p->extLikeAdj, 1);
    EXPECT_DOUBLE_EQ(p->extTrueAdj, 1);
    EXPECT_DOUBLE_EQ(p->intTrueAdj, 1);
    EXPECT_DOUBLE_EQ(p->intBackAdj, 0);
    EXPECT_DOUBLE_EQ(p->intLikeAdj, 6);
    EXPECT_EQ(p->PerimeterSurfaceCount, 10);
    // Classes: background first, class 1 (patch), class 1 and 2 seen outside
    // register nothing new for 1; class 2 outside, class 3 inside.
    std::vector<int32_t> values;
    for (const auto& c : r.land->m_Classes) values.push_back(r.layer->get_Census()->get_ClassOf(c->m_ClassIDX));
    // The records appear in order of first registration. Class 1 seen outside reuses the record of
    // the patch's class, and class 2 gets a record flagged as not part of the landscape.
    EXPECT_EQ(values, (std::vector<int32_t>{999, 1, 2, 3}));
    EXPECT_EQ(r.land->get_LandscapeClassCount(), 2);
    EXPECT_EQ(r.land->get_ClassCount(false), 3);
    // get_ClassCount(true) counts all four records including background, while false leaves one
    // out. Only class 2 counts as outside.
    EXPECT_EQ(r.land->get_ClassCount(true), 4);
    EXPECT_EQ(r.land->get_OutsideClassCount(), 1);
    EXPECT_FALSE(r.land->m_Classes[2]->m_IsLandscape);
    EXPECT_TRUE(r.land->m_Classes[3]->m_IsLandscape);
    for (const auto& c : r.land->m_Classes) {
        ASSERT_TRUE(c->m_ClassDescriptor);
        // Each class record's descriptor must be the one at the record's own class index, so
        // lookups through either side agree.
        EXPECT_EQ(c->m_ClassDescriptor->get_Idx(), c->m_ClassIDX);
    }
}

TEST(Scanner, IdentifiersFollowTheScanAndPatchesEndSortedByClass) {
    // Values 5, 3, 5, 4 met in scan order.
    ScanResult r = ScanText({"5.3.", "....", "5.4."}, 4);
    ASSERT_EQ(r.land->m_Patches.size(), 4u);
    std::vector<int32_t> ids, values;
    for (const auto& p : r.land->m_Patches) {
        ids.push_back(p->PatchID);
        values.push_back(r.ClassValue(*p));
    }
    // Census indices follow first appearance: 5 -> 3, 3 -> 4, 4 -> 5.
    EXPECT_EQ(values, (std::vector<int32_t>{5, 5, 3, 4}));
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 2, 4}));
    // Registration order of the patches is kept in m_PatchRefs.
    for (size_t i = 0; i < r.land->m_PatchRefs.size(); ++i) EXPECT_EQ(r.land->m_PatchRefs[i]->PatchID, int32_t(i + 1));
    // The class records hold their patches in registration order.
    const auto& cls5 = r.land->m_Classes[1];
    EXPECT_EQ(r.layer->get_Census()->get_ClassOf(cls5->m_ClassIDX), 5);
    ASSERT_EQ(cls5->m_Patches.size(), 2u);
    EXPECT_EQ(cls5->m_Patches[0]->PatchID, 1);
    EXPECT_EQ(cls5->m_Patches[1]->PatchID, 3);
    EXPECT_EQ(cls5->m_PatchSizeMAX, 1);
}

// The pid layer shares the class layer's geometry because its layer info is cloned from it.
// Foreground cells receive their patch identifier, and every other cell stays at -999.
TEST(Scanner, WritesPatchIdentifiersIntoThePatchIdLayer) {
    const Grid grid = vlmgen::GridFromText({"11.2", "1#.2", "..22", "3..."});
    auto layer = vlmgen::MakeClassLayer(grid);
    // clone_INT32 hands back unique ownership. Releasing it into a shared_ptr is what
    // CreatePidLayer takes.
    std::shared_ptr<vlm::ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32().release());
    auto pid = vlm::CreatePidLayer(info);
    auto model = ModelFor(layer, 4);
    auto land = vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, pid);
    ASSERT_TRUE(land);
    // Under rule 4 the four class-2 cells form one patch with identifier 2. Class 3 is met last in
    // scan order and gets identifier 3. The no-data cell '#' must read -999 like background.
    const std::vector<std::string> expect = {"11.2", "1..2", "..22", "3..."};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const char ch = expect[r][c];
            const int32_t want = ch == '1' ? 1 : ch == '2' ? 2 : ch == '3' ? 3 : -999;
            EXPECT_EQ(pid->get_Cell(r + 1, c + 1), want) << r << "," << c;
        }
    }
    // Store (0, 0) is a frame cell and keeps -999.
    EXPECT_EQ(pid->get_Cell(0, 0), -999);  // frame untouched
}

// Background and no-data cells alone produce no landscape, and neither do cells that lie only
// outside it. In both cases ScanLandscape returns null rather than an empty landscape.
TEST(Scanner, NoForegroundCellGivesNoLandscape) {
    ScanResult bg = ScanText({"...", ".#.", "..."}, 8);
    EXPECT_FALSE(bg.land);
    // Classes outside the landscape only.
    ScanResult outside = ScanText({"AB", "C."}, 4);
    EXPECT_FALSE(outside.land);
}

// Flagging class 2 as background in the descriptors stops it from forming patches. Its cells then
// count as background sides for the class-1 patches, even though the census still records them as
// class 2.
TEST(Scanner, ClassesFlaggedBackgroundFormNoPatches) {
    Grid grid = vlmgen::GridFromText({"12", "21"});
    auto layer = vlmgen::MakeClassLayer(grid);
    auto model = ModelFor(layer, 4);
    const int32_t idx2 = layer->get_Census()->get_IndexOf(2);
    model->class_descriptors->get_Descriptor(idx2)->set_Background(true);
    auto land = vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, nullptr);
    ASSERT_TRUE(land);
    ASSERT_EQ(land->m_Patches.size(), 2u);
    for (const auto& p : land->m_Patches) {
        EXPECT_EQ(layer->get_Census()->get_ClassOf(p->ClassIDX), 1);
        // Each class-1 cell sits in a corner of the 2 x 2 grid. Its two inner sides face class-2
        // cells that are now background, and its two outer sides face the frame.
        EXPECT_DOUBLE_EQ(p->intBackAdj, 2);
        EXPECT_DOUBLE_EQ(p->extBackAdj, 2);
    }
}

TEST(Scanner, CountsTheBoundaryQuantitiesOfTheLandscape) {
    // Worked by hand: background cells inside the landscape count their
    // sides facing the frame or no-data cells; the class-1 patch's seed
    // faces the frame, the class-2 patch's seed does not.
    ScanResult r = ScanText({"..1.", "#.11", ".2..", "...#"}, 4);
    ASSERT_TRUE(r.land);
    EXPECT_DOUBLE_EQ(r.land->m_Data.m_BackBoundarySides, 16);
    EXPECT_DOUBLE_EQ(r.land->m_Data.m_BoundaryPatchSeeds, 1);
    const vlm::CPatch* p = r.ById(1);
    EXPECT_DOUBLE_EQ(p->intBackAdj, 6);
    EXPECT_DOUBLE_EQ(p->extBackAdj, 2);
    EXPECT_DOUBLE_EQ(p->intLikeAdj, 4);
    // A = 3 with a perimeter of 8 is already the smallest possible perimeter for three cells, so
    // SHAPE is 1.
    EXPECT_DOUBLE_EQ(p->SHAPE, 1.0);
    // The other counters of the landscape stay 0 after the scan.
    EXPECT_DOUBLE_EQ(r.land->m_Data.m_sumIntLikeAdj, 0);
    EXPECT_DOUBLE_EQ(r.land->m_Data.m_mnAREA, 0);
}

// The first scan has to run normally and set the progress text. After the state is switched to
// psCancelRequested, the next scan must throw user_interruption instead of returning.
TEST(Scanner, CancelRequestStopsTheScan) {
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"12", "21"}));
    auto model = ModelFor(layer, 4);
    auto progress = vlm::MakeProgressReporter(false);
    auto scanner = vlm::CreateScanner(model, progress);
    ASSERT_TRUE(scanner->ScanLandscape(layer, nullptr));
    EXPECT_EQ(progress->GetText1(), L"Scanning landscape for patches.");
    progress->SetState(vlm::psCancelRequested);
    EXPECT_THROW(scanner->ScanLandscape(layer, nullptr), user_interruption);
}

TEST(Scanner, RefusesBadNeighbourRulesAndOversizedStores) {
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"12", "21"}));
    // Every rule other than 4 or 8 has to be refused with a vlm_exception. The message must begin
    // with the data-error prefix and name the allowed values.
    for (int rule : {0, 6, 9}) {
        auto model = ModelFor(layer, rule);
        try {
            vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, nullptr);
            ADD_FAILURE() << "rule " << rule << " accepted";
        } catch (const vlm_exception& e) {
            EXPECT_EQ(e.get_Message().rfind(L"Data error encountered: ", 0), 0u);
            EXPECT_NE(e.get_Message().find(L"4 or 8"), std::wstring::npos);
        }
    }
    Grid wide;
    wide.rows = 1;
    // The one-cell frame on both sides turns 32766 data columns into a store of 32768 columns,
    // which goes past the 32767 named in the message.
    wide.cols = 32766;  // store of 32768 columns
    wide.values.assign(static_cast<size_t>(wide.cols), 1);
    auto big = vlmgen::MakeClassLayer(wide);
    auto model = ModelFor(big, 4);
    try {
        vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(big, nullptr);
        ADD_FAILURE() << "oversized store accepted";
    } catch (const vlm_exception& e) {
        EXPECT_EQ(e.get_Message().rfind(L"Data error encountered: ", 0), 0u);
        EXPECT_NE(e.get_Message().find(L"32767"), std::wstring::npos);
    }
    // The largest store patch coordinates can hold is scanned.
    wide.cols = 32765;
    wide.values.assign(static_cast<size_t>(wide.cols), 1);
    auto edge = vlmgen::MakeClassLayer(wide);
    auto land = vlm::CreateScanner(ModelFor(edge, 4), vlm::MakeProgressReporter(true))->ScanLandscape(edge, nullptr);
    ASSERT_TRUE(land);
    EXPECT_EQ(land->m_Patches[0]->MaxX, 32765);
}

// One scanner serves two layers in turn. Before the second scan the model needs descriptors built
// from the second layer's census, and identifiers start again at 1.
TEST(Scanner, ScansEveryLayerAfresh) {
    auto a = vlmgen::MakeClassLayer(vlmgen::GridFromText({"1.1"}));
    auto b = vlmgen::MakeClassLayer(vlmgen::GridFromText({"2"}));
    auto model = ModelFor(a, 4);
    auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
    auto first = scanner->ScanLandscape(a, nullptr);
    ASSERT_EQ(first->m_Patches.size(), 2u);
    model->class_descriptors = vlm::CreateTable_ClassDescriptors(b->get_Census(), 999, L"");
    auto second = scanner->ScanLandscape(b, nullptr);
    ASSERT_EQ(second->m_Patches.size(), 1u);
    EXPECT_EQ(second->m_Patches[0]->PatchID, 1);
    // The first landscape still holds its two patches after the second scan, so the scanner does
    // not reuse its result object.
    EXPECT_EQ(first->m_Patches.size(), 2u);  // the first landscape is its own
}

// ---------------------------------------------------------------------------
// Random landscapes against an independent union-find labelling.

struct UnionFind {
    // parent[x] == x marks a root. The constructor makes every cell its own component.
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Path halving: each step points x at its grandparent before moving there, which shortens
    // later searches.
    int Find(int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    // Links the root of a under the root of b. There is no rank, which is acceptable for grids of
    // a few thousand cells.
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

TEST(Scanner, PatchesMatchAnIndependentUnionFindOnRandomLandscapes) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        for (int rule : {4, 8}) {
            // Odd seeds use RandomGrid, and even seeds use GenerateLandscape with clustered
            // classes of feature size 3. Both generators feed the same comparison.
            const Grid grid = seed % 2 ? vlmgen::RandomGrid(37, 53, 4, seed, 0.15, 0.05)
                                       : [&] {
                                             vlmgen::GenParams p;
                                             p.rows = 61;
                                             p.cols = 47;
                                             p.classes = 5;
                                             p.seed = seed;
                                             p.feature = 3.0;
                                             p.background_share = 0.2;
                                             p.nodata_share = 0.1;
                                             return vlmgen::GenerateLandscape(p);
                                         }();
            const int R = grid.rows, C = grid.cols;
            // Background and no-data values are excluded from the foreground, and so is any value
            // of 0 or below. Negative values are cells outside the landscape.
            auto fg = [&](int r, int c) {
                const int32_t v = grid.at(r, c);
                return v != grid.background_value && v != grid.nodata_value && v > 0;
            };
            UnionFind uf(R * C);
            // Only forward neighbours are used: right and down, plus the two lower diagonals under
            // rule 8. Each pair of cells is therefore joined once, and the row check needs no
            // lower bound because dr is never negative.
            const int dr[] = {0, 1, 1, 1}, dc[] = {1, 0, 1, -1};
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < C; ++c) {
                    if (!fg(r, c)) continue;
                    for (int k = 0; k < (rule == 8 ? 4 : 2); ++k) {
                        const int nr = r + dr[k], nc = c + dc[k];
                        if (nr < R && nc >= 0 && nc < C && fg(nr, nc) && grid.at(nr, nc) == grid.at(r, c))
                            uf.Join(r * C + c, nr * C + nc);
                    }
                }
            // Components: cells, class, perimeter (orthogonal sides whose
            // neighbour is not the same class inside the landscape).
            std::map<int, int> comp_cells, comp_perim;
            std::map<int, int32_t> comp_class;
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < C; ++c) {
                    if (!fg(r, c)) continue;
                    const int root = uf.Find(r * C + c);
                    ++comp_cells[root];
                    comp_class[root] = grid.at(r, c);
                    const int orth_r[] = {-1, 0, 1, 0}, orth_c[] = {0, 1, 0, -1};
                    for (int k = 0; k < 4; ++k) {
                        const int nr = r + orth_r[k], nc = c + orth_c[k];
                        const bool same = nr >= 0 && nr < R && nc >= 0 && nc < C && fg(nr, nc) &&
                                          grid.at(nr, nc) == grid.at(r, c);
                        if (!same) ++comp_perim[root];
                    }
                }
            std::map<int32_t, int> expect_per_class;
            // One expected patch per component, tallied by class value, to be compared with the
            // scanner's patches tallied the same way.
            for (const auto& kv : comp_class) ++expect_per_class[kv.second];

            auto layer = vlmgen::MakeClassLayer(grid);
            std::shared_ptr<vlm::ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32().release());
            auto pid = vlm::CreatePidLayer(info);
            auto land = vlm::CreateScanner(ModelFor(layer, rule), vlm::MakeProgressReporter(true))
                            ->ScanLandscape(layer, pid);
            ASSERT_TRUE(land);
            std::map<int32_t, int> got_per_class;
            for (const auto& p : land->m_Patches) ++got_per_class[layer->get_Census()->get_ClassOf(p->ClassIDX)];
            EXPECT_EQ(got_per_class, expect_per_class) << "seed " << seed << " rule " << rule;

            // Every component carries one identifier, and its patch has the
            // component's area and perimeter.
            std::map<int, int32_t> comp_id;
            bool consistent = true;
            for (int r = 0; r < R && consistent; ++r)
                for (int c = 0; c < C; ++c) {
                    // The pid layer is read at +1 in both row and column because of the store's
                    // frame.
                    const int32_t id = pid->get_Cell(r + 1, c + 1);
                    if (!fg(r, c)) {
                        consistent = consistent && id == -999;
                        continue;
                    }
                    const int root = uf.Find(r * C + c);
                    auto it = comp_id.find(root);
                    // The first cell of a component fixes the identifier, and every later cell of
                    // the same component must carry that same identifier.
                    if (it == comp_id.end())
                        comp_id[root] = id;
                    else
                        consistent = consistent && it->second == id;
                }
            EXPECT_TRUE(consistent);
            std::map<int32_t, const vlm::CPatch*> by_id;
            for (const auto& p : land->m_Patches) by_id[p->PatchID] = p.get();
            // Equal sizes together with the lookups below pair each component with exactly one
            // patch.
            ASSERT_EQ(by_id.size(), comp_id.size());
            for (const auto& kv : comp_id) {
                const vlm::CPatch* p = by_id[kv.second];
                ASSERT_TRUE(p);
                EXPECT_DOUBLE_EQ(p->CellCount, comp_cells[kv.first]);
                EXPECT_EQ(p->PerimeterSurfaceCount, comp_perim[kv.first]);
            }
            // Identifiers are 1..n in scan order of the seeds.
            int32_t expected_id = 1;
            std::set<int> seen;
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < C; ++c)
                    if (fg(r, c) && seen.insert(uf.Find(r * C + c)).second) {
                        EXPECT_EQ(comp_id[uf.Find(r * C + c)], expected_id);
                        ++expected_id;
                    }
            // Sorted by class index.
            for (size_t i = 1; i < land->m_Patches.size(); ++i)
                EXPECT_LE(land->m_Patches[i - 1]->ClassIDX, land->m_Patches[i]->ClassIDX);
        }
    }
}

// Clearing the stub's descriptors has to make the scan throw a vlm_exception rather than return a
// landscape.
TEST(Scanner, RefusesALayerWithoutClassDescriptors) {
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"12"}));
    auto model = ModelFor(layer, 4);
    model->class_descriptors.reset();
    EXPECT_THROW(vlm::CreateScanner(model, vlm::MakeProgressReporter(true))->ScanLandscape(layer, nullptr),
                 vlm_exception);
}

// ---------------------------------------------------------------------------
// The landscape generator.

TEST(LandscapeGenerator, IsDeterministicAndWritesAsciiAndGeoTiff) {
    vlmgen::GenParams p;
    p.rows = 40;
    p.cols = 30;
    p.classes = 4;
    p.seed = 7;
    p.background_share = 0.1;
    p.nodata_share = 0.1;
    const Grid a = vlmgen::GenerateLandscape(p);
    // The same parameters must reproduce the grid exactly, while a different seed has to change
    // it.
    EXPECT_EQ(a.values, vlmgen::GenerateLandscape(p).values);
    p.seed = 8;
    EXPECT_NE(a.values, vlmgen::GenerateLandscape(p).values);
    std::map<int32_t, int> counts;
    for (int32_t v : a.values) ++counts[v];
    // Six distinct values: four classes, background 999 and no-data 9999. Both special values must
    // actually occur.
    EXPECT_EQ(counts.size(), 6u);  // four classes, background, no-data
    EXPECT_GT(counts[999], 0);
    EXPECT_GT(counts[9999], 0);

    vlmtest::TempDir dir;
    const auto asc = dir / "land.asc";
    ASSERT_TRUE(vlmgen::WriteAsciiGrid(a, asc.string()));
    const std::string text = vlmtest::ReadFileBytes(asc);
    std::vector<int32_t> read;
    size_t pos = 0;
    // The parse reads only integers separated by spaces and newlines, and std::stoi would throw on
    // any header text. With 40 newlines, the file is one line per grid row.
    while (pos < text.size()) {
        size_t used = 0;
        read.push_back(std::stoi(text.substr(pos), &used));
        pos += used;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
    }
    EXPECT_EQ(read, a.values);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);

    const auto tif = dir / "land.tif";
    ASSERT_TRUE(vlmgen::WriteGeoTiff(a, tif.string()));
    // GDAL reads the GeoTIFF back as 30 columns by 40 rows of Int32 in row order. The band must
    // match the grid values exactly and declare 9999 as its no-data value.
    GDALDatasetH ds = GDALOpen(tif.string().c_str(), GA_ReadOnly);
    ASSERT_TRUE(ds);
    EXPECT_EQ(GDALGetRasterXSize(ds), 30);
    EXPECT_EQ(GDALGetRasterYSize(ds), 40);
    std::vector<int32_t> band(a.values.size());
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 30, 40, band.data(), 30, 40, GDT_Int32, 0, 0),
              CE_None);
    int has_nodata = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has_nodata), 9999.0);
    GDALClose(ds);
    EXPECT_EQ(band, a.values);
}

// ---------------------------------------------------------------------------
// Class distribution and registration.

TEST(ClassDistro, JoinsTheCensusWithTheDescriptors) {
    // Background 40 cells, class 3 60 cells, class 4 only outside.
    auto census = vlm::create_Census(0, 9999, 999);
    // 40 background cells, 60 cells of class 3, and 5 cells of class 4, which are added as -4
    // because that class lies outside.
    for (int i = 0; i < 40; ++i) census->Add(999, false);
    for (int i = 0; i < 60; ++i) census->Add(3, false);
    for (int i = 0; i < 5; ++i) census->Add(-4, false);
    auto table = vlm::CreateTable_ClassDescriptors(census, 999, L"");
    auto d = vlm::CreateClassDistro(census, table);
    EXPECT_DOUBLE_EQ(d->get_ClassCount(), 3);
    EXPECT_DOUBLE_EQ(d->get_ForegroundClassCount(), 2);
    // The cell count is the 100 cells inside the landscape, 40 + 60; the outside cells of class 4
    // are not included. Only the 60 class-3 cells are foreground.
    EXPECT_DOUBLE_EQ(d->get_CellCount(), 100);
    EXPECT_DOUBLE_EQ(d->get_ForegroundCellCount(), 60);
    // The assertions fix the index layout. Index 1 is no-data and outside, index 2 is background
    // inside, a negative index is the outside form of its class, and idx_bgn to idx_end covers
    // indices 2, 3 and 4.
    EXPECT_TRUE(d->is_outside(-2));
    EXPECT_TRUE(d->is_background(-2));
    EXPECT_TRUE(d->is_inside(2));
    EXPECT_FALSE(d->is_foreground(2));
    EXPECT_TRUE(d->is_foreground(-4));
    EXPECT_TRUE(d->is_nodata(1));
    EXPECT_TRUE(d->is_outside(1));
    EXPECT_FALSE(d->is_outside(3));
    EXPECT_EQ(d->get_ClassID(-3), 3);
    EXPECT_EQ(d->idx_bgn(), 2);
    EXPECT_EQ(d->idx_end(), 5);

    // A class flagged background in the descriptors counts as a class with
    // cells but not as foreground.
    table->get_Descriptor(3)->set_Background(true);
    auto d2 = vlm::CreateClassDistro(census, table);
    EXPECT_DOUBLE_EQ(d2->get_CellCount(), 100);
    EXPECT_DOUBLE_EQ(d2->get_ForegroundCellCount(), 0);
    EXPECT_TRUE(d2->is_background(3));
}

TEST(Landscape, RegistersClassesAndComputesConnectance) {
    vlm::CLandscape land(nullptr, nullptr, nullptr);
    // The second argument marks a class as seen inside the landscape. Class 4 is registered
    // outside first and then upgraded by the later true call rather than being added twice, and
    // the repeated 3 adds nothing, leaving three records.
    land.FindOrAddClass(2, false);
    land.FindOrAddClass(4, false);  // seen in the border first
    land.FindOrAddClass(3, true);
    land.FindOrAddClass(4, true);
    land.FindOrAddClass(3, true);
    EXPECT_EQ(land.get_LandscapeClassCount(), 2);
    ASSERT_EQ(land.m_Classes.size(), 3u);
    EXPECT_EQ(land.m_Classes[1]->m_ClassIDX, 4);
    EXPECT_TRUE(land.m_Classes[1]->m_IsLandscape);
    EXPECT_EQ(land.get_ClassCount(false), 2);
    EXPECT_EQ(land.get_ClassCount(true), 3);

    // A class with fewer than two patches has no pairs, so connectance stays 0.
    land.ComputeConnectance();  // no class with two patches
    EXPECT_DOUBLE_EQ(land.m_Data.m_CONNECT, 0.0);
    // 3 patches (3 pairs) with 1 join, and 2 patches (1 pair) with 1 join.
    land.m_Classes[1]->m_Data.m_PatchCount = 3;
    land.m_Classes[1]->m_Data.m_sumCONNECT = 1;
    land.m_Classes[2]->m_Data.m_PatchCount = 2;
    land.m_Classes[2]->m_Data.m_sumCONNECT = 1;
    land.ComputeConnectance();
    // Pairs are n(n-1)/2: 3 for three patches and 1 for two. That gives (1 + 1) joins over (3 + 1)
    // pairs, times 100, which is 50.
    EXPECT_DOUBLE_EQ(land.m_Data.m_CONNECT, 2.0 / 4.0 * 100.0);

    // Patches go to the record of their class; the largest is remembered.
    auto a = std::make_shared<vlm::CPatch>(3, 1, 1, 1);
    a->CellCount = 5;
    auto b = std::make_shared<vlm::CPatch>(3, 2, 1, 1);
    b->CellCount = 9;
    EXPECT_EQ(land.AddPatch(a), 1);
    EXPECT_EQ(land.AddPatch(b), 2);
    EXPECT_EQ(land.m_Classes[2]->m_Patches.size(), 2u);
    EXPECT_EQ(land.m_Classes[2]->m_PatchSizeMAX, 9);

    land.m_Data.m_BackBoundarySides = 7;
    land.m_Data.m_mnAREA = 3;
    // Reset(false) clears the statistics such as m_mnAREA but keeps the boundary count that the
    // scan produced. Reset(true) clears that count as well.
    land.m_Data.Reset(false);
    EXPECT_DOUBLE_EQ(land.m_Data.m_mnAREA, 0);
    EXPECT_DOUBLE_EQ(land.m_Data.m_BackBoundarySides, 7);
    land.m_Data.Reset(true);
    EXPECT_DOUBLE_EQ(land.m_Data.m_BackBoundarySides, 0);
}

}  // namespace
