// Cutting moving windows out of a class layer through a stencil: the cost of
// one window for a small and a larger kernel, as the moving-window engine
// pays it once per window centre; and reading a class layer back row by row.
#include <benchmark/benchmark.h>

#include <vector>

#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/stencil.h"

using namespace vlm;

namespace {
LayerInfoINT32Ptr Info(int32_t rows, int32_t cols) {
    auto info = create_LayerInfo_INT32(L"IDF_BENCH", L"Bench", L"built-in");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    return info;  // default no-data 9999, background 999
}
}  // namespace

// Windows per second: a side x side square kernel moved along a 500 x 500 landscape.
static void BM_ApplyStencil(benchmark::State& state) {
    const int32_t n = 500;
    const int32_t side = static_cast<int32_t>(state.range(0));
    auto src = create_Layer_INT32MEM(Info(n, n));
    std::vector<int32_t> row(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) row[static_cast<size_t>(c)] = ((c / 7 + r / 5) % 6) + 1;
        src->PutRow(r + 1, row.data());
    }
    auto win = create_Layer_INT32MEM(Info(side, side));
    CStencil st(side + 2, side + 2, CStencil::STENCIL_RING);
    for (int32_t i = 1; i <= side; ++i)
        for (int32_t j = 1; j <= side; ++j) st.set_Kind(i, j, CStencil::STENCIL_INSIDE);
    int32_t k = 0;
    for (auto _ : state) {
        st.set_Origin(k % (n - side), (k / (n - side)) % (n - side));
        benchmark::DoNotOptimize(win->ApplyStencil(*src, st, true));
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyStencil)->Arg(3)->Arg(15)->Arg(67);

// Cells per second of GetRow turning stored indices back into class values,
// as a driver does when it writes a class layer.
static void BM_GetRowClassValues(benchmark::State& state) {
    const int32_t n = 2000;
    auto layer = create_Layer_INT32MEM(Info(n, n));
    std::vector<int32_t> row(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) row[static_cast<size_t>(c)] = ((c / 7 + r / 5) % 6) + 1;
        layer->PutRow(r + 1, row.data());
    }
    for (auto _ : state) {
        for (int32_t r = 1; r <= n; ++r) layer->GetRow(r, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_GetRowClassValues)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
