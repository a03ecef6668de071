// A landscape of 20000 x 20000 cells is made and filled row by row without
// a second copy of the raster: memory stays at about 4 bytes a cell.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"

using namespace vlm;

namespace {
// Peak resident memory of this process in bytes (0 when unknown).
int64_t PeakResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}
}  // namespace

TEST(LayerINT32Large, TwentyThousandSquareFilledRowByRow) {
    const int32_t n = 20000;
    auto info = create_LayerInfo_INT32(L"IDF_TEST", L"Test", L"built-in");
    info->set_RowCount(n);
    info->set_ColCount(n);
    const int64_t before = PeakResidentBytes();

    auto layer = create_Layer_INT32MEM(info);
    ASSERT_EQ(layer->get_StoreRowCount(), n + 2);
    ASSERT_EQ(layer->get_StoreColCount(), n + 2);
    std::vector<int32_t> row(n);
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) row[c] = (r / 100 + c / 100) % 5 + 1;  // classes 1..5 in blocks
        row[0] = 9999;                                                            // no-data
        ASSERT_TRUE(layer->PutRow(r + 1, row.data()));
    }
    const int64_t after = PeakResidentBytes();

    // Cells: block (0,0) is class 1 (the first new class: index 3).
    EXPECT_EQ(layer->get_Cell(1, 2), 3);
    EXPECT_EQ(layer->get_Cell(1, 1), -2);  // no-data
    EXPECT_EQ(layer->get_Cell(n, n), layer->get_Census()->get_IndexOf((199 + 199) % 5 + 1));
    EXPECT_EQ(layer->get_Cell(n + 1, n + 1), -2);  // frame
    auto census = layer->get_Census();
    EXPECT_EQ(census->get_CellCount(), static_cast<uint64_t>(n) * n);
    EXPECT_EQ(census->get_ClassCount(), 6u);  // background (no-data cells) and 5 classes
    EXPECT_EQ((*census)[2].outside_count, n);

    if (before > 0 && after > 0) {
        const int64_t store = int64_t(n + 2) * int64_t(n + 2) * 4;
        EXPECT_LT(after - before, store + store / 20) << "more than the layer itself was held";
    }
}
