// Throughput of the layer model: filling a class layer row by row through
// its census, walking its cells, the temporary-file snapshot, and the cell
// stack and bit map every flood fill uses.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "vlm_core/cellstack.h"
#include "vlm_core/checkmap.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/textconv.h"

using namespace vlm;

namespace {
LayerInfoINT32Ptr Info(int32_t rows, int32_t cols) {
    auto info = create_LayerInfo_INT32(L"IDF_BENCH", L"Bench", L"built-in");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    return info;
}
// Rows of class values in blocks, with a few classes and some no-data.
std::vector<int32_t> ClassRow(int32_t cols, int32_t r, int32_t classes) {
    std::vector<int32_t> row(static_cast<size_t>(cols));
    // Past 65536 the values are looked up in the census' hashed map.
    const int32_t base = classes > 65536 ? 1000000 : 1;
    for (int32_t c = 0; c < cols; ++c) row[c] = ((c / 7 + r / 5) % classes) + base;
    for (int32_t c = 0; c < cols; c += 97) row[c] = 9999;
    return row;
}
}  // namespace

// Cells per second of PutRow (one census lookup per cell).
static void BM_PutRow(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t classes = static_cast<int32_t>(state.range(1));
    auto layer = create_Layer_INT32MEM(Info(n, n));
    std::vector<std::vector<int32_t>> rows;
    for (int32_t r = 0; r < 16; ++r) rows.push_back(ClassRow(n, r, classes));
    for (auto _ : state) {
        for (int32_t r = 0; r < n; ++r) layer->PutRow(r + 1, rows[static_cast<size_t>(r & 15)].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_PutRow)->Args({2000, 8})->Args({2000, 200})->Args({2000, 100000})->Unit(benchmark::kMillisecond);

// Four-neighbour walk over the store through the row pointers.
static void BM_WalkCellPtr(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    auto layer = create_Layer_INT32MEM(Info(n, n));
    for (int32_t r = 0; r < n; ++r) layer->PutRow(r + 1, ClassRow(n, r, 8).data());
    const int32_t stride = layer->get_StoreColCount();
    for (auto _ : state) {
        int64_t same = 0;
        for (int32_t r = layer->get_RowBgn(); r < layer->get_RowEnd(); ++r) {
            const int32_t* p = layer->get_CellPtr(r, 0);
            for (int32_t c = layer->get_ColBgn(); c < layer->get_ColEnd(); ++c) {
                const int32_t v = p[c];
                same += (p[c - stride] == v) + (p[c + 1] == v) + (p[c + stride] == v) + (p[c - 1] == v);
            }
        }
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_WalkCellPtr)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same walk through the virtual get_Cell.
static void BM_WalkGetCell(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    auto layer = create_Layer_INT32MEM(Info(n, n));
    for (int32_t r = 0; r < n; ++r) layer->PutRow(r + 1, ClassRow(n, r, 8).data());
    const ILayer_INT32& l = *layer;
    for (auto _ : state) {
        int64_t same = 0;
        for (int32_t r = l.get_RowBgn(); r < l.get_RowEnd(); ++r)
            for (int32_t c = l.get_ColBgn(); c < l.get_ColEnd(); ++c) {
                const int32_t v = l.get_Cell(r, c);
                same += (l.get_Cell(r - 1, c) == v) + (l.get_Cell(r, c + 1) == v) + (l.get_Cell(r + 1, c) == v) +
                        (l.get_Cell(r, c - 1) == v);
            }
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_WalkGetCell)->Arg(2000)->Unit(benchmark::kMillisecond);

// swap_Out followed by swap_In of a whole store.
static void BM_SwapRoundTrip(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    auto info = Info(n, n);
    info->set_NameExternal(FromPath(std::filesystem::temp_directory_path() / "bench_layer.asc"));
    auto layer = create_Layer_INT32MEM(info);
    for (auto _ : state) {
        layer->swap_Out();
        layer->swap_In();
    }
    layer->swap_Close();
    state.SetBytesProcessed(state.iterations() * 2 * int64_t(n + 2) * (n + 2) * 4);
}
BENCHMARK(BM_SwapRoundTrip)->Arg(2000)->Unit(benchmark::kMillisecond);

// A flood fill's stack traffic: push and pop of pairs with a reserved stack.
static void BM_CellStackPushPop(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    CCellStack stack(n);
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) stack.Push(i, i + 1);
        int32_t c = 0, r = 0;
        int64_t sum = 0;
        while (stack.Pop(c, r)) sum += c + r;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CellStackPushPop)->Arg(1 << 20);

// Visited marks: test-and-set over a whole map.
static void BM_CheckMapTestSet(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    CCheckMap map(n, n);
    for (auto _ : state) {
        map.Clear();
        int64_t hits = 0;
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                if (!map.Test(c, r)) map.Set(c, r);
                else ++hits;
            }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_CheckMapTestSet)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
