// The patch computations that need the class layer again after labelling:
// contrast-weighted edge, bordering cells, core areas and radius of gyration.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cellstack.h"
#include "checkmap.h"
#include "classdistro.h"
#include "layer.h"
#include "patch.h"
#include "table_typed.h"
#include "textconv.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// Direct reads of the class layer's contiguous store.
class StoreReader {
public:
    explicit StoreReader(const ILayer_INT32& layer)
        : m_Rows(layer.get_StoreRowCount()), m_Cols(layer.get_StoreColCount()), m_Base(layer.get_CellPtr(0, 0)) {}
    bool inside(int32_t r, int32_t c) const { return r >= 0 && c >= 0 && r < m_Rows && c < m_Cols; }
    int32_t at(int32_t r, int32_t c) const { return m_Base[static_cast<size_t>(r) * m_Cols + c]; }

private:
    int32_t m_Rows;
    int32_t m_Cols;
    const int32_t* m_Base;
};

void RequireLayer(const std::shared_ptr<ILayer_INT32>& layer) {
    if (!layer) throw vlm_exception(L"Unexpected error encountered: ", L"no class layer given to the patch computation");
}

int32_t Directions(int32_t neighbours) { return neighbours >= 8 ? 8 : 4; }

// Fills the cells of the patch inside its bounding box (cells whose index is
// the patch's class, connected through the first k directions) from the
// seed; `done` receives every cell of the patch, `queued` every pushed cell.
// Answers false when a push fails; `stack_size` is then the stack's size.
template <typename Visit>
bool FillPatch(const CPatch& p, const StoreReader& rd, int32_t k, CCheckMap& done, CCheckMap& queued,
               CCellStack& stack, size_t& stack_size, Visit visit) {
    const int32_t w = p.MaxX - p.MinX + 1;
    const int32_t h = p.MaxY - p.MinY + 1;
    int32_t col = p.EdgeCells.front().second;
    int32_t row = p.EdgeCells.front().first;
    queued.Set(col - p.MinX, row - p.MinY);
    do {
        const int32_t x = col - p.MinX, y = row - p.MinY;
        if (!done.Test(x, y)) {
            done.Set(x, y);
            visit(x, y);
            for (int32_t d = 0; d < k; ++d) {
                const int32_t nx = x + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
                const int32_t ny = y + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                if (queued.Test(nx, ny)) continue;
                if (rd.at(ny + p.MinY, nx + p.MinX) != p.ClassIDX) continue;
                queued.Set(nx, ny);
                if (!stack.Push(nx + p.MinX, ny + p.MinY)) {
                    stack_size = stack.get_Size();
                    return false;
                }
            }
        }
    } while (stack.Pop(col, row));
    return true;
}

}  // namespace

double CPatch::ComputeEdgeContrast(const std::shared_ptr<ILayer_INT32>& layer, const ITable_SquareVLM* edge_contrast,
                                   double bgnd_share, const std::shared_ptr<IClassDISTRO>& distro) {
    RequireLayer(layer);
    if (!edge_contrast)
        throw vlm_exception(L"", L"The metric selection require the Edge Constrast table but the table is not loaded.");
    ECON = 0.0;
    double s = 0.0;
    const StoreReader rd(*layer);
    // Weights by absolute neighbour index, read from the table once each.
    std::vector<double> weight;
    std::vector<unsigned char> known;
    for (const auto& cell : EdgeCells) {
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t r = cell.first + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d];
            const int32_t c = cell.second + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
            if (!rd.inside(r, c)) {
                s += bgnd_share;
                ECON += 1.0;
                continue;
            }
            const int32_t n = rd.at(r, c);
            if (n == ClassIDX) continue;
            const size_t a = static_cast<size_t>(n < 0 ? -static_cast<int64_t>(n) : n);
            if (a >= known.size()) {
                known.resize(a + 1, 0);
                weight.resize(a + 1, 0.0);
            }
            if (!known[a]) {
                weight[a] = edge_contrast->get_Value(ClassIDX, n);
                known[a] = 1;
            }
            const double w = weight[a];
            ECON += w;
            if (n < 0 || distro->is_background(n)) s += w;
        }
    }
    return s;
}

bool CPatch::CollectBorderCells(const std::shared_ptr<ILayer_INT32>& layer, std::vector<CCell>& cells) {
    RequireLayer(layer);
    const StoreReader rd(*layer);
    // The bordering cells lie in the bounding box widened by one cell; a bit
    // map of that box notes each cell once.
    const int32_t top = MinY - 1, left = MinX - 1;
    const int32_t w = MaxX - MinX + 3, h = MaxY - MinY + 3;
    CCheckMap noted(w, h, top, left);
    int32_t min_value = std::numeric_limits<int32_t>::max(), max_value = std::numeric_limits<int32_t>::min();
    for (const auto& cell : EdgeCells) {
        for (int32_t d = 0; d < 8; ++d) {
            const int32_t r = cell.first + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d];
            const int32_t c = cell.second + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
            if (!rd.inside(r, c)) continue;
            const int32_t v = rd.at(r, c);
            if (v == ClassIDX || noted.Test(c - left, r - top)) continue;
            noted.Set(c - left, r - top);
            min_value = std::min(min_value, v);
            max_value = std::max(max_value, v);
        }
    }
    // Row by row, then by class index.
    const size_t first = cells.size();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (noted.Test(x, y)) cells.emplace_back(y + top, x + left, static_cast<float>(rd.at(y + top, x + left)));
    if (min_value != max_value)
        std::stable_sort(cells.begin() + static_cast<std::ptrdiff_t>(first), cells.end(),
                         [](const CCell& a, const CCell& b) { return a.Value < b.Value; });
    return !cells.empty();
}

bool CPatch::ComputeCoreAreas(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours,
                              const ITable_SquareVLM* edge_depth) {
    RequireLayer(layer);
    if (!edge_depth)
        throw vlm_exception(L"", L"The metric selection require the Edge Depth table but the table is not loaded.");
    const int32_t k = Directions(neighbours);
    const int32_t w = MaxX - MinX + 1;
    const int32_t h = MaxY - MinY + 1;
    const StoreReader rd(*layer);
    if (EdgeCells.empty()) throw vlm_exception(L"", L"Memory allocation error in CORE routine (B)");

    // 1. The patch as a mask.
    CCheckMap mask(w, h, MinY, MinX);
    CCheckMap queued(w, h, MinY, MinX);
    CCellStack stack(static_cast<int64_t>(CellCount));
    size_t stack_size = 0;
    if (!FillPatch(*this, rd, k, mask, queued, stack, stack_size, [](int32_t, int32_t) {}))
        throw vlm_exception(L"", wfmt(L"Memory allocation error in CORE routine (A : %d)", static_cast<int>(stack_size)));

    // 2. The cells around it, by class.
    std::vector<CCell> border;
    if (!CollectBorderCells(layer, border)) throw vlm_exception(L"", L"Memory allocation error in CORE routine (B)");

    // 3, 4. Stamp a disk of the edge depth out of the mask around every bordering cell.
    const double cell_size = layer->get_CellSize();
    CCheckMap disk;
    int32_t c = static_cast<int32_t>(border.front().Value);
    if (!disk.MakeCircle(edge_depth->get_Value(ClassIDX, c) / cell_size))
        throw vlm_exception(L"", L"Memory allocation error in CORE routine (C)");
    for (const CCell& b : border) {
        const int32_t bc = static_cast<int32_t>(b.Value);
        if (bc != c) {
            c = bc;
            if (!disk.MakeCircle(edge_depth->get_Value(ClassIDX, c) / cell_size))
                throw vlm_exception(L"", L"Memory allocation error in CORE routine (D)");
        }
        mask.Exclude(disk, b.Col - MinX, b.Row - MinY);
    }

    // 5. The connected parts of what is left.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (!mask.Test(x, y)) continue;
            queued.Reset(x, y);
            double count = 0.0;
            stack.Clear();
            int32_t cx = x, cy = y;
            do {
                if (!mask.Test(cx, cy)) continue;
                mask.Reset(cx, cy);
                count += 1.0;
                for (int32_t d = 0; d < k; ++d) {
                    const int32_t nx = cx + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
                    const int32_t ny = cy + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if (!mask.Test(nx, ny) || !queued.Test(nx, ny)) continue;
                    queued.Reset(nx, ny);
                    if (!stack.Push(nx, ny)) throw vlm_exception(L"", L"Memory allocation error in CORE routine (E)");
                }
            } while (stack.Pop(cx, cy));
            CoreAreas.push_back(count);
            CORE += count;
            if (CORE > CellCount) throw vlm_exception(L"", L"Unexpected error in CORE routine");
        }
    }
    return true;
}

double CPatch::ComputeGyration(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours) {
    RequireLayer(layer);
    const double A = CellCount;
    if (A < 1.9) return 0.5;
    if (EdgeCells.empty()) return 0.5;
    const int32_t k = Directions(neighbours);
    const int32_t w = MaxX - MinX + 1;
    const int32_t h = MaxY - MinY + 1;
    const StoreReader rd(*layer);

    CCheckMap counted(w, h, MinY, MinX);
    CCheckMap queued(w, h, MinY, MinX);
    CCellStack stack(static_cast<int64_t>(A));
    std::vector<int32_t> per_col(static_cast<size_t>(w), 0), per_row(static_cast<size_t>(h), 0);
    size_t stack_size = 0;
    if (!FillPatch(*this, rd, k, counted, queued, stack, stack_size, [&](int32_t x, int32_t y) {
            ++per_col[static_cast<size_t>(x)];
            ++per_row[static_cast<size_t>(y)];
        }))
        throw vlm_exception(L"", L"Memory allocation error in GYRATE routine");

    const double half = A / 2.0;
    auto median = [half](const std::vector<int32_t>& counts) {
        double total = 0.0;
        for (size_t j = 0; j < counts.size(); ++j) {
            const double next = total + counts[j];
            if (next >= half && counts[j] > 0) return static_cast<double>(j) + (half - total) / counts[j];
            total = next;
        }
        return static_cast<double>(counts.size());
    };
    const double mc = median(per_col);
    const double mr = median(per_row);

    double sum = 0.0;
    for (int32_t y = 0; y < h; ++y) {
        const double dy = y + 0.5 - mr;
        for (int32_t x = 0; x < w; ++x) {
            if (!counted.Test(x, y)) continue;
            const double dx = x + 0.5 - mc;
            const double d2 = dx * dx + dy * dy;
            if (d2 < 0.0001) continue;
            sum += std::sqrt(d2);
        }
    }
    return sum / A;
}

}  // namespace vlm
