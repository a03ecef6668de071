// Kernel grids, kernel traits and the moving-window result set on its own:
// output folder naming, output file names, batch sizing and batch hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/model_stub.h"
#include "support/test_support.h"
#include "vlm_core/class.h"
#include "vlm_core/classdistro.h"
#include "vlm_core/engine_xmwa_counts.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/layer.h"
#include "vlm_core/layer_flt32mem.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/outputmwa.h"
#include "vlm_core/patch.h"
#include "vlm_core/patchscores.h"
#include "vlm_core/resultsetmwa.h"
#include "vlm_core/stencil.h"
#include "vlm_core/stenciltraits.h"
#include "vlm_core/sysmem.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/textconv.h"

namespace {

using vlm::CStencil;

std::vector<std::string> Rows(const CStencil& s) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < s.get_Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < s.get_Width(); ++x) row += static_cast<char>('0' + s.get_Kind(y, x));
        rows.push_back(row);
    }
    return rows;
}

TEST(Stencil, KernelGridsAreDrawnAsSpecifiedByShapeAndSize) {
    // Square radius 1: a 3 x 3 centre inside a frame that stays outside.
    EXPECT_EQ(Rows(CStencil(0, vlm::ksSquare, 1, 1)),
              (std::vector<std::string>{"22222", "20002", "20002", "20002", "22222"}));
    // Circle radius 1: a cross inside, the ring around it.
    EXPECT_EQ(Rows(CStencil(0, vlm::ksCircle, 1, 1)),
              (std::vector<std::string>{"22122", "21012", "10001", "21012", "22122"}));
    // Circle radius 2.
    EXPECT_EQ(Rows(CStencil(0, vlm::ksCircle, 2, 1)),
              (std::vector<std::string>{"2221222", "2210122", "2100012", "1000001", "2100012", "2210122",
                                        "2221222"}));
    // A square tile of side 4: the middle cell S / 2 = 3 is the lower-right one.
    EXPECT_EQ(Rows(CStencil(1, vlm::ksSquare, 4, 1)),
              (std::vector<std::string>{"222222", "200002", "200002", "200002", "200002", "222222"}));
}

TEST(Stencil, KindCountsOfCircles) {
    struct Case {
        int32_t radius, side, inside, ring;
    };
    for (const Case c : {Case{1, 5, 5, 8}, Case{2, 7, 13, 12}, Case{3, 9, 29, 20}}) {
        const CStencil s(0, vlm::ksCircle, c.radius, 1);
        EXPECT_EQ(s.get_Height(), c.side);
        EXPECT_EQ(s.get_Width(), c.side);
        EXPECT_EQ(s.CountKind(CStencil::STENCIL_INSIDE), c.inside) << c.radius;
        EXPECT_EQ(s.CountKind(CStencil::STENCIL_RING), c.ring) << c.radius;
        EXPECT_EQ(s.CountKind(CStencil::STENCIL_OUTSIDE), c.side * c.side - c.inside - c.ring) << c.radius;
    }
    const CStencil square(0, vlm::ksSquare, 1, 1);
    EXPECT_EQ(square.CountKind(CStencil::STENCIL_RING), 0);
    EXPECT_EQ(square.CountKind(CStencil::STENCIL_OUTSIDE), 16);
}

TEST(Stencil, KernelsWithoutAGridAreRefusedWithAMessage) {
    EXPECT_TRUE(CStencil::CheckKernel(0, vlm::ksSquare, 1, 1).empty());
    EXPECT_TRUE(CStencil::CheckKernel(0, vlm::ksCircle, 3, 1).empty());
    EXPECT_FALSE(CStencil::CheckKernel(0, vlm::ksSquare, 0, 1).empty());   // narrower than a cell
    EXPECT_FALSE(CStencil::CheckKernel(0, vlm::ksCircle, -4, 1).empty());
    EXPECT_FALSE(CStencil::CheckKernel(0, vlm::ksHexagon, 3, 1).empty());  // no hexagon grid
    EXPECT_FALSE(CStencil::CheckKernel(0, 7, 3, 1).empty());
    EXPECT_FALSE(CStencil::CheckKernel(0, vlm::ksSquare, 2000000000, 1).empty());  // not addressable
    EXPECT_THROW(CStencil(0, vlm::ksSquare, 0, 1), std::invalid_argument);
    EXPECT_THROW(CStencil(0, vlm::ksHexagon, 2, 1), std::invalid_argument);
}

TEST(StencilTraits, RadiusInCellsFromTheModelsKernelSizes) {
    auto model = vlm::create_Model_CAT(1);
    struct Case {
        int32_t shape, square, circle, hexagon;
        double cell;
        int32_t radius;
    };
    const Case cases[] = {
        {vlm::ksSquare, 100, 1, 1, 30.0, 1},  // 50 / 30: a 3 x 3 kernel
        {vlm::ksSquare, 99, 1, 1, 30.0, 1},   // 49 / 30
        {vlm::ksSquare, 59, 1, 1, 30.0, 0},   // 29 / 30
        {vlm::ksCircle, 1, 100, 1, 30.0, 3},
        {vlm::ksHexagon, 1, 1, 70, 10.0, 7},
        {vlm::ksCircle, 1, 100, 1, 0.0, 0},  // no cell size: no kernel
        // 33 / 1.1 and 110 / 1.1 are whole numbers that binary division puts
        // a rounding step below: 30 and 100 cells, not 29 and 99.
        {vlm::ksCircle, 1, 33, 1, 1.1, 30},
        {vlm::ksSquare, 220, 1, 1, 1.1, 100},  // 110 / 1.1
        {vlm::ksCircle, 1, 34, 1, 1.1, 30},    // 30.9: still truncated
    };
    for (const Case& c : cases) {
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, c.shape);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, c.square);
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, c.circle);
        model->set_NumericInt(vlm::KERNEL_HEXAGON_RADIUS_XMWA, c.hexagon);
        const vlm::CStencilTraits traits(model, c.cell, vlm::KERNEL_IDS_XMWA);
        EXPECT_EQ(traits.m_KernelShape, c.shape);
        EXPECT_EQ(traits.get_RadiusCells(), c.radius) << c.shape << " " << c.square << " " << c.circle;
    }
    // The ids of another analysis type are read, not the moving window's.
    model->set_NumericInt(vlm::KERNEL_SHAPE_RNOV, vlm::ksCircle);
    model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_RNOV, 45);
    const vlm::CStencilTraits rnov(model, 10.0, vlm::KERNEL_IDS_RNOV);
    EXPECT_EQ(rnov.m_KernelShape, vlm::ksCircle);
    EXPECT_DOUBLE_EQ(rnov.m_Radius, 4.5);
    EXPECT_EQ(rnov.get_RadiusCells(), 4);
}

TEST(PhysicalMemory, TheSystemAnswersPlausibleFigures) {
    const vlm::PhysicalMemory m = vlm::QueryPhysicalMemory();
    EXPECT_GT(m.total_bytes, 0u);
    EXPECT_GT(m.available_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
}

// Installs memory figures for the duration of a test.
struct MemoryOverride {
    explicit MemoryOverride(uint64_t total_kb, uint64_t available_kb) {
        vlm::PhysicalMemory m{total_kb << 10, available_kb << 10};
        vlm::SetPhysicalMemoryOverride(&m);
    }
    ~MemoryOverride() { vlm::SetPhysicalMemoryOverride(nullptr); }
};

TEST(ResultsetMWA, OutputFolderTakesTheFirstFreeNumberAndKeepsTheUsersPath) {
    vlmtest::TempDir dir;
    std::filesystem::create_directories(dir / "Maps");
    const std::wstring source = dir.wpath("Maps/Cover.TIF");
    auto first = vlm::CreateResultsetMWA(nullptr);
    ASSERT_TRUE(first->MakeOutputFolder(source));
    EXPECT_EQ(first->GetOutputFolder(), source + L"_mw1");
    // The rasters go to a hidden folder first; the name waits until they are whole.
    EXPECT_EQ(first->GetWorkFolder(), dir.wpath("Maps/.Cover.TIF_mw1.~part"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Maps/.Cover.TIF_mw1.~part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Maps/Cover.TIF_mw1"));

    // A run still writing holds its number; a file under the next name counts as taken as well.
    vlmtest::WriteFileBytes(dir / "Maps/Cover.TIF_mw2", "x");
    auto third = vlm::CreateResultsetMWA(nullptr);
    ASSERT_TRUE(third->MakeOutputFolder(source));
    EXPECT_EQ(third->GetOutputFolder(), source + L"_mw3");

    // A whole run gets its name, holding only what the run wrote (none of its
    // own marks); an abandoned one leaves nothing.
    ASSERT_TRUE(first->PublishFolder());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Maps/Cover.TIF_mw1"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Maps/Cover.TIF_mw1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Maps/.Cover.TIF_mw1.~part"));
    vlmtest::WriteFileBytes(dir / "Maps/.Cover.TIF_mw3.~part/shdi.tif", "r");
    third->Abandon();
    EXPECT_FALSE(std::filesystem::exists(dir / "Maps/.Cover.TIF_mw3.~part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Maps/Cover.TIF_mw3"));

    // A name taken while the rasters were written: the next free one, logged.
    auto fourth = vlm::CreateResultsetMWA(nullptr);
    ASSERT_TRUE(fourth->MakeOutputFolder(source));
    EXPECT_EQ(fourth->GetOutputFolder(), source + L"_mw3");
    std::filesystem::create_directory(dir / "Maps/Cover.TIF_mw3");
    vlmtest::WriteFileBytes(dir / "Maps/Cover.TIF_mw3/other", "o");
    {
        vlmtest::LogCapture log;
        ASSERT_TRUE(fourth->PublishFolder());
        EXPECT_EQ(fourth->GetOutputFolder(), source + L"_mw4");
        EXPECT_TRUE(log.Contains(L"Target folder for MWA output file: " + source + L"_mw4"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Maps/Cover.TIF_mw4"));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "Maps/Cover.TIF_mw3/other"), "o");

    // A file the run did not write, found in its folder, keeps the folder
    // from being placed: somebody had a hand in it.
    {
        vlmtest::LogCapture log;
        auto fifth = vlm::CreateResultsetMWA(nullptr);
        ASSERT_TRUE(fifth->MakeOutputFolder(source));
        EXPECT_EQ(fifth->GetOutputFolder(), source + L"_mw5");
        vlmtest::WriteFileBytes(dir / "Maps/.Cover.TIF_mw5.~part/shdi.tif", "r");
        EXPECT_FALSE(fifth->PublishFolder());
        const std::vector<std::wstring> said = log.Texts();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::wstring& line) {
            return line.find(L"Cannot rename folder") == 0 &&
                   line.find(L"replaced by somebody else") != std::wstring::npos;
        }));
        EXPECT_FALSE(std::filesystem::exists(dir / "Maps/Cover.TIF_mw5"));
    }

    EXPECT_FALSE(vlm::CreateResultsetMWA(nullptr)->MakeOutputFolder(L""));
    // A parent folder that does not exist is the file system's error, said as such.
    {
        vlmtest::LogCapture log;
        EXPECT_FALSE(vlm::CreateResultsetMWA(nullptr)->MakeOutputFolder(dir.wpath("none/land.asc")));
        EXPECT_TRUE(log.Contains(L"Cannot create the output folder: No such file or directory."));
    }
}

TEST(ResultsetMWA, OutputRastersAreFilledAndNamedByMetricAndClass) {
    auto info = vlm::create_LayerInfo_FLT32(L"IDF_TEST", L"test", L"builtin");
    info->set_RowCount(3);
    info->set_ColCount(4);
    info->set_BackgroundValue(999.0f);
    info->set_FileExtension(L".TIF");
    const std::wstring folder = L"/data/Maps/Cover.tif_mw1";

    struct Case {
        std::shared_ptr<vlm::IClassDescriptor> descriptor;
        std::wstring name;
        std::wstring file;
    };
    const Case cases[] = {
        {vlm::CreateClassDescriptor(5, 3, L"Forest", false), L"PLAND", L"pland_5.tif"},
        {nullptr, L"SHDI", L"shdi.tif"},
        {vlm::CreateClassDescriptor(-1, 4, L"Minus", false), L"NP", L"np.tif"},  // landscape form
        {vlm::CreateClassDescriptor(5, 3, L"Forest", false), L"NP", L"np_5.tif"},
    };
    for (const Case& c : cases) {
        auto output = vlm::CreateOutputMWA(c.descriptor, 7, c.name);
        EXPECT_EQ(output->GetState(), 0);
        EXPECT_TRUE(output->GetPath().empty());
        auto raster = vlm::create_Layer_FLT32MEM(std::shared_ptr<vlm::ILayer_INFO<float>>(info->clone_FLT32()));
        raster->Fill(12.0f);
        output->SetCell(1, 1, 3.0f);  // no raster held yet: ignored
        output->Begin(raster, folder);
        EXPECT_EQ(output->GetPath(), folder + L"/" + c.file);
        for (int32_t r = 0; r < raster->get_StoreRowCount(); ++r)
            for (int32_t col = 0; col < raster->get_StoreColCount(); ++col)
                ASSERT_EQ(raster->get_Cell(r, col), -999.0f);
        output->SetCell(2, 3, 0.25f);
        EXPECT_EQ(raster->get_Cell(2, 3), 0.25f);
        EXPECT_EQ(output->ReleaseLayer(), raster);
        EXPECT_FALSE(output->GetLayer());
        EXPECT_THROW(output->ReleaseLayer(), std::logic_error);
    }
}

TEST(ResultsetMWA, BatchSizePlansForAtMostOneGigabyteAndHoldsTwoRastersBack) {
    vlmtest::LogCapture log;
    auto set = vlm::CreateResultsetMWA(nullptr);
    {
        MemoryOverride memory(8u << 20, 4u << 20);  // 8 GB, 4 GB available
        EXPECT_EQ(set->ComputeBatchSize({1002, 1002, 5, 5}, 1000), 265);
        EXPECT_EQ(set->ComputeBatchSize({5002, 5002, 5, 5}, 1000), 8);
        EXPECT_EQ(set->ComputeBatchSize({1002, 1002, 5, 5}, 14), 14);  // no more than requested
        // A raster under 1 KB counts as 1 KB.
        EXPECT_EQ(set->ComputeBatchSize({12, 12, 5, 5}, 100000), 100000);
    }
    EXPECT_TRUE(log.Contains(L"Physical memory: 8388608k, available: 4194304k"));
    // The map's and the kernel's own sizes, without the stores' frame of one cell.
    EXPECT_TRUE(log.Contains(L"Landscape size: 1000 rows, 1000 columns (3921k)"));
    EXPECT_TRUE(log.Contains(L"Window size: 3 rows, 3 columns (0k)"));
    EXPECT_TRUE(log.Contains(L"Number of outputs per batch: 265"));
    {
        // Less than three rasters' worth: one output per pass all the same.
        MemoryOverride memory(8000, 7000);
        EXPECT_EQ(set->ComputeBatchSize({1002, 1002, 5, 5}, 10), 1);
        // Memory beyond 2 TB is no error: only 1 GB is planned for.
        MemoryOverride huge(uint64_t(1) << 34, uint64_t(1) << 33);
        EXPECT_EQ(set->ComputeBatchSize({1002, 1002, 5, 5}, 1000), 265);
    }
}

// Rasters written in bands: the 1 GB plan over every output's rows, each
// counted three times (the band filled and two the savers may hold).
TEST(ResultsetMWA, BandRowsPlanForAtMostOneGigabyteOverEveryOutput) {
    vlmtest::LogCapture log;
    auto set = vlm::CreateResultsetMWA(nullptr);
    {
        MemoryOverride memory(8u << 20, 4u << 20);  // 4 GB available: 1 GB planned
        // 340 M cells, four outputs: 2^30 / (24676 x 4 bytes x 4 x 3).
        EXPECT_EQ(set->ComputeBandRows({13799, 24676, 23, 23}, 4), 906);
        EXPECT_EQ(set->ComputeBandRows({1002, 1002, 5, 5}, 1000), 89);
        EXPECT_EQ(set->ComputeBandRows({12, 12, 5, 5}, 1), 12);  // no more than the raster's rows
    }
    EXPECT_TRUE(log.Contains(L"Number of outputs per batch: 4"));
    EXPECT_TRUE(log.Contains(L"Number of rows per band: 906"));
    MemoryOverride memory(64, 7);
    EXPECT_EQ(set->ComputeBandRows({1002, 1002, 5, 5}, 10), 1);  // never less than a row
}

TEST(ResultsetMWA, MetricKeysAreIdsOrIndexes) {
    auto set = vlm::CreateResultsetMWA(nullptr);
    // No outputs: values are dropped, bad keys still refused.
    EXPECT_NO_THROW(set->SetDouble(-1, -1, 10234, 1.0));
    EXPECT_NO_THROW(set->SetDouble(-1, -1, 234, 1.0));
    EXPECT_NO_THROW(set->SetDouble(-1, -1, 19999, 1.0));
    EXPECT_THROW(set->SetDouble(-1, -1, -1, 1.0), const char*);
    EXPECT_THROW(set->SetDouble(-1, -1, 20000, 1.0), const char*);
    EXPECT_NO_THROW(set->SetNotAvailable(-1, -1, 20000));
    EXPECT_EQ(set->RegisterName(L"x"), 0);
}

// BT grids are written column after column: their rasters are held whole.
const wchar_t* const kDriverBT = L"2214AF15-F60D-4170-A311-D1C1F35170D7";

TEST(ResultsetMWA, OutputsFollowTheSelectionInIdOrderAndNoOutputLeavesNoFolder) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    auto model = vlm::create_Model_CAT(1);
    auto metrics = vlm::create_Metrics();
    // Selected out of id order; a patch metric never gets an output.
    for (const wchar_t* name : {L"lSHDI", L"lTA", L"pAREA", L"lNP"})
        model->set_MetricSelected(metrics->get_IDOf(name), true);
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"1122", "1122", "3344", "3344"}, 9999, 999, 10.0));
    layer->get_LayerInfo().set_NameExternal(dir.wpath("land.asc"));
    layer->get_LayerInfo().set_DriverID(kDriverBT);  // whole rasters

    auto none = vlm::CreateResultsetMWA(model);
    EXPECT_FALSE(none->PrepareOutputs(layer, {6, 6, 5, 5}, false, false));
    EXPECT_FALSE(std::filesystem::exists(dir / "land.asc_mw1"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".land.asc_mw1.~part"));
    EXPECT_TRUE(none->GetOutputs().empty());

    auto set = vlm::CreateResultsetMWA(model);
    ASSERT_TRUE(set->PrepareOutputs(layer, {6, 6, 5, 5}, false, true));
    EXPECT_EQ(set->GetOutputFolder(), dir.wpath("land.asc") + L"_mw1");
    EXPECT_TRUE(set->HasLandscapeOutputs());
    EXPECT_FALSE(set->HasClassOutputs());
    std::vector<std::wstring> names;
    for (const auto& output : set->GetOutputs()) {
        names.push_back(output->GetName());
        EXPECT_FALSE(output->GetClassDescriptor());
        EXPECT_TRUE(output->GetLayer());  // one batch holds them all
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"TA", L"NP", L"SHDI"}));
    EXPECT_EQ(set->GetPassCount(), 1);
    EXPECT_EQ(set->GetPass(), 0);

    // Values land at the window cell of their metric's raster; others are dropped.
    ASSERT_TRUE(set->NextBatch());
    EXPECT_EQ(set->GetPass(), 1);
    set->SetWindowCell(2, 3);
    set->SetDouble(-1, -1, metrics->get_IDOf(L"lNP"), 4.5);
    set->SetDouble(-1, -1, metrics->get_IDOf(L"lSHDI") - vlm::METRIC_ID_BASE, 0.75);
    set->SetDouble(-1, -1, metrics->get_IDOf(L"lPR"), 9.0);      // not selected
    set->SetDouble(2, -1, metrics->get_IDOf(L"lNP"), 8.0);       // no such class output
    const auto& outputs = set->GetOutputs();
    EXPECT_EQ(outputs[1]->GetLayer()->get_Cell(2, 3), 4.5f);
    EXPECT_EQ(outputs[2]->GetLayer()->get_Cell(2, 3), 0.75f);
    EXPECT_EQ(outputs[0]->GetLayer()->get_Cell(2, 3), -999.0f);
    EXPECT_FALSE(set->NextBatch());
    set->Abandon();
}

TEST(ResultsetMWA, BatchesHandTheirRastersOnAndCountPasses) {
    vlmtest::TempDir dir;
    vlmtest::LogCapture log;
    auto model = vlm::create_Model_CAT(1);
    auto metrics = vlm::create_Metrics();
    for (const wchar_t* name : {L"cPLAND", L"cNP", L"cCA", L"lTA", L"lNP"})
        model->set_MetricSelected(metrics->get_IDOf(name), true);
    auto layer = vlmgen::MakeClassLayer(vlmgen::GridFromText({"1122", "1122", "3344", "3344"}, 9999, 999, 10.0));
    layer->get_LayerInfo().set_NameExternal(dir.wpath("land.asc"));
    layer->get_LayerInfo().set_DriverID(kDriverBT);  // whole rasters
    model->set_LandscapeLayer(layer, true);  // the class descriptors of the layer
    MemoryOverride memory(64, 7);            // 5 outputs per pass

    auto set = vlm::CreateResultsetMWA(model);
    ASSERT_TRUE(set->PrepareOutputs(layer, {6, 6, 5, 5}, true, true));
    const auto& outputs = set->GetOutputs();
    ASSERT_EQ(outputs.size(), 14u);  // 3 class metrics x 4 classes + 2 landscape metrics
    EXPECT_EQ(set->GetBatchSize(), 5);
    EXPECT_EQ(set->GetPassCount(), 3);
    std::vector<int32_t> sizes;
    std::set<vlm::ILayer_FLT32*> memory_blocks;
    while (set->NextBatch()) {
        int32_t held = 0;
        for (const auto& output : outputs) {
            if (!output->GetLayer()) continue;
            ++held;
            memory_blocks.insert(output->GetLayer().get());
        }
        sizes.push_back(held);
        set->SaveBatch();
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{5, 5, 4}));
    EXPECT_EQ(set->GetPass(), 3);
    EXPECT_EQ(memory_blocks.size(), 5u);  // allocated once, handed on
    for (const auto& output : outputs) EXPECT_EQ(output->GetState(), 1);
}

// Spreads of patch values are taken about a patch's own value, so equal
// values give exactly 0: the plain Σx² - (Σx)²/n of such values leaves
// residues (shown for each equal case), which the moving window used to write
// into SD and CV rasters (CV 1.18e-06 for five one-cell patches of 0.01 ha).
TEST(PatchSpread, EqualValuesHaveNoSpreadOthersThePopulationSD) {
    struct Case {
        std::vector<double> cells;
        double factor;
        double sd;        // worked out by hand
        bool plain_residue;  // the plain formula leaves a residue here
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, 0.01, 0.0, true},
        {{5, 5, 5, 5, 5}, 0.01, 0.0, true},
        {{3, 3, 3}, 0.01, 0.0, true},
        {{7}, 0.01, 0.0, false},
        {{1, 2, 3, 4}, 1.0, std::sqrt(1.25), false},  // mean 2.5, Σd² = 5
        {{2, 4, 4, 4, 5, 5, 7, 9}, 0.5, 1.0, false},  // x = 1 .. 4.5, mean 2.5, Σd² = 8
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<vlm::CPatch>> owned;
        std::vector<vlm::CPatch*> patches;
        double sum = 0.0, ssq = 0.0;
        for (double cells : c.cells) {
            owned.push_back(std::make_shared<vlm::CPatch>(2, static_cast<int32_t>(owned.size()) + 1, 1, 1));
            owned.back()->CellCount = cells;
            patches.push_back(owned.back().get());
            sum += c.factor * cells;
            ssq += c.factor * cells * (c.factor * cells);
        }
        const double n = static_cast<double>(c.cells.size());
        if (c.plain_residue) {
            EXPECT_NE((ssq - sum * sum / n) / n, 0.0) << c.cells.size() << " x " << c.cells[0];
        }
        const double sd = vlm::PatchAttributeSD(patches, vlm::pmCellCount, c.factor);
        if (c.sd == 0.0)
            EXPECT_EQ(sd, 0.0) << c.cells.size() << " x " << c.cells[0];
        else
            EXPECT_NEAR(sd, c.sd, 1e-12);
        EXPECT_EQ(vlm::PatchAttributeSD(owned, vlm::pmCellCount, c.factor), sd);  // shared pointers alike
    }
    EXPECT_EQ(vlm::PatchAttributeSD(std::vector<vlm::CPatch*>(), vlm::pmCellCount, 1.0), 0.0);
    EXPECT_EQ(vlm::ShiftedPopulationSD(0.0, 0.0, 0.0), 0.0);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The classes (same order, same side), the class counts and the landscape
// sums the counted metrics read, to the bit.
void ExpectSameCounts(const vlm::CLandscape& got, const vlm::CLandscape& want, const std::string& where) {
    EXPECT_EQ(got.m_LandscapeClassCount, want.m_LandscapeClassCount) << where;
    ASSERT_EQ(got.m_Classes.size(), want.m_Classes.size()) << where;
    for (size_t i = 0; i < got.m_Classes.size(); ++i) {
        const vlm::CClass& a = *got.m_Classes[i];
        const vlm::CClass& b = *want.m_Classes[i];
        const std::string at = where + " class " + std::to_string(i);
        EXPECT_EQ(a.get_ClassIDX(), b.get_ClassIDX()) << at;
        EXPECT_EQ(a.m_IsLandscape, b.m_IsLandscape) << at;
        EXPECT_TRUE(SameBits(a.m_Data.m_sumAREA, b.m_Data.m_sumAREA)) << at;
        EXPECT_TRUE(SameBits(a.m_Data.m_sumAI, b.m_Data.m_sumAI)) << at;
        ASSERT_EQ(a.m_Data.m_Adjacency.size(), b.m_Data.m_Adjacency.size()) << at;
        for (size_t k = 0; k < a.m_Data.m_Adjacency.size(); ++k) {
            EXPECT_EQ(a.m_Data.m_Adjacency[k].inside, b.m_Data.m_Adjacency[k].inside) << at << " towards " << k;
            EXPECT_EQ(a.m_Data.m_Adjacency[k].outside, b.m_Data.m_Adjacency[k].outside) << at << " towards " << k;
        }
    }
    const vlm::CLandscapeDATA& a = got.m_Data;
    const vlm::CLandscapeDATA& b = want.m_Data;
    const double fa[] = {a.m_sumSHDI,      a.m_sumSIDI,      a.m_sumCONTAG,     a.m_sumIJI,        a.m_sumAI,
                         a.m_sumIntLikeAdj, a.m_sumIntTrueAdj, a.m_sumIntBackAdj, a.m_sumExtLikeAdj, a.m_sumExtTrueAdj,
                         a.m_sumExtBackAdj, a.m_BackBoundarySides, a.m_CellAreaHA};
    const double fb[] = {b.m_sumSHDI,      b.m_sumSIDI,      b.m_sumCONTAG,     b.m_sumIJI,        b.m_sumAI,
                         b.m_sumIntLikeAdj, b.m_sumIntTrueAdj, b.m_sumIntBackAdj, b.m_sumExtLikeAdj, b.m_sumExtTrueAdj,
                         b.m_sumExtBackAdj, b.m_BackBoundarySides, b.m_CellAreaHA};
    for (size_t i = 0; i < sizeof fa / sizeof fa[0]; ++i) EXPECT_TRUE(SameBits(fa[i], fb[i])) << where << " sum " << i;
    EXPECT_TRUE(SameBits(got.m_ClassDistro->get_CellCount(), want.m_ClassDistro->get_CellCount())) << where;
    EXPECT_TRUE(SameBits(got.m_ClassDistro->get_ForegroundCellCount(), want.m_ClassDistro->get_ForegroundCellCount()))
        << where;
}

// Window by window along every row, the landscape counted from the cut and
// the one whose counts slid from the window before (square kernels) hold
// what the labelling scan and its phases give: background, no-data, classes
// outside the landscape, classes entering and leaving the window.
TEST(WindowCounts, CountedAndSlidWindowsHoldTheLabelledCounts) {
    vlmgen::GenParams gen;
    gen.rows = 17;
    gen.cols = 31;
    gen.classes = 5;
    gen.seed = 4711;
    gen.feature = 3.0;
    gen.background_share = 0.1;
    gen.nodata_share = 0.05;
    gen.cell_size = 10.0;
    const struct {
        const char* label;
        vlmgen::Grid grid;
    } grids[] = {
        {"generated", vlmgen::GenerateLandscape(gen)},
        {"outside classes", vlmgen::GridFromText({"1111222233331111", "11.1222A33331#11", "1111225233B31111",
                                                  "5555222255553333", "5.55222#55553333", "1111AA2233335555",
                                                  "1111222233.35555", "33331111222B5555", "3333111#22225555"},
                                                 9999, 999, 10.0)},
    };
    for (const auto& g : grids) {
        auto layer = vlmgen::MakeClassLayer(g.grid);
        auto model = std::make_shared<vlmtest::ModelStub>();
        model->numerics[30010] = 8;
        for (int32_t id : {vlm::mid::lSHDI, vlm::mid::lSIDI, vlm::mid::lCONTAG, vlm::mid::lIJI, vlm::mid::lAI})
            model->selected.insert(id);
        model->class_descriptors =
            vlm::CreateTable_ClassDescriptors(layer->get_Census(), g.grid.background_value, L"");
        for (const auto& [shape, radius] : {std::pair<int32_t, int32_t>{vlm::ksSquare, 1}, {vlm::ksSquare, 3},
                                            {vlm::ksCircle, 2}}) {
            vlm::CStencil stencil(0, shape, radius, 1);
            const int32_t side = stencil.get_Height();
            std::shared_ptr<vlm::ILayer_INFO<int32_t>> info(layer->get_LayerInfo().clone_INT32().release());
            info->set_RowCount(side - 2);
            info->set_ColCount(side - 2);
            auto window = vlm::create_Layer_INT32MEM(info);
            auto scanner = vlm::CreateScanner(model, vlm::MakeProgressReporter(true));
            scanner->set_ReportProgress(false);
            vlm::CWindowCountsMWA counts(model);
            int32_t compared = 0;
            for (int32_t row = 0; row + side <= layer->get_StoreRowCount(); ++row) {
                for (int32_t col = 0; col + side <= layer->get_StoreColCount(); ++col) {
                    const std::string where = std::string(g.label) + " shape " + std::to_string(shape) + " radius " +
                                              std::to_string(radius) + " at " + std::to_string(row) + "," +
                                              std::to_string(col);
                    stencil.set_Origin(row, col);
                    const bool kept = counts.MoveTo(*layer, stencil);
                    EXPECT_EQ(kept, shape == vlm::ksSquare) << where;
                    const double share = window->ApplyStencil(*layer, stencil, true);
                    if (kept) {
                        EXPECT_TRUE(SameBits(counts.KeptShare(true), share)) << where;
                    }
                    if (share >= 1.0) continue;
                    auto labelled = scanner->ScanWindow(window, *layer, stencil);
                    bool handled = false;
                    auto counted = counts.Analyse(window, handled);
                    EXPECT_TRUE(handled) << where;
                    auto slid = kept ? counts.AnalyseKept(window) : nullptr;
                    ASSERT_EQ(static_cast<bool>(counted), static_cast<bool>(labelled)) << where;
                    if (kept) {
                        ASSERT_EQ(static_cast<bool>(slid), static_cast<bool>(labelled)) << where;
                    }
                    if (!labelled) {
                        scanner->ReleaseScan();
                        continue;
                    }
                    labelled->AnalysePatchLevel(window);
                    labelled->AnalyseClassAndLandscapeLevel(window);
                    ExpectSameCounts(*counted, *labelled, where + " (cut)");
                    if (slid) ExpectSameCounts(*slid, *labelled, where + " (slid)");
                    ++compared;
                    labelled.reset();
                    scanner->ReleaseScan();
                }
            }
            EXPECT_GT(compared, 0) << g.label;
        }
    }
}


}  // namespace
