// The patch computations that need the class layer again after labelling:
// contrast-weighted edge, bordering cells, core areas and radius of gyration.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <limits>
#include <new>
#include <vector>

#include "cellstack.h"
#include "checkmap.h"
#include "classdistro.h"
#include "layer.h"
#include "parallel.h"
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
    const int32_t& ref(int32_t r, int32_t c) const { return m_Base[static_cast<size_t>(r) * m_Cols + c]; }
    int32_t rows() const { return m_Rows; }
    int32_t cols() const { return m_Cols; }

private:
    int32_t m_Rows;
    int32_t m_Cols;
    const int32_t* m_Base;
};

void RequireLayer(const std::shared_ptr<ILayer_INT32>& layer) {
    if (!layer) throw vlm_exception(L"Unexpected error encountered: ", L"no class layer given to the patch computation");
}

int32_t Directions(int32_t neighbours) { return neighbours >= 8 ? 8 : 4; }

// For small helpers in the innermost loops that the compiler would rather call.
#if defined(__GNUC__)
#define VLM_ALWAYS_INLINE __attribute__((always_inline))
#else
#define VLM_ALWAYS_INLINE
#endif

// Cell states of the patch computations, one byte per cell of the bounding box.
constexpr uint8_t IN_PATCH = 1;  // a cell of the patch (still in the mask)
constexpr uint8_t QUEUED = 2;    // pushed by the fill
constexpr uint8_t PATCH = 4;     // a cell of the patch (for good)
constexpr uint8_t SEEN = 8;      // a cell looked at as a bordering cell

// The cells bordering a patch (row, column, index).
struct BorderCell {
    int32_t row, col, value;
};

// A run of cells of a patch in a row of its box (box coordinates).
struct RowRun {
    int32_t y, x0, x1;
};

// A row of a disk: offsets from its centre.
struct Span {
    int32_t dy, dx0, dx1;
};

// A disk as rows of cells, with how far it reaches from its centre.
struct DiskRows {
    double radius;
    std::vector<Span> spans;
    int32_t reach;
};

// The map of a patch's cells is its bounding box widened by this many cells
// on every side: one for the bordering cells, and room for the disks of up
// to two cells around them, which are then stamped without clipping.
constexpr int32_t kMargin = 3;

// Working memory of the patch computations, kept by each thread from patch
// to patch: most patches are small, and allocating their maps anew made the
// computations spend much of their time in the allocator and in page faults.
// Every computation sets up the parts it reads before reading them.
struct PatchScratch {
    std::vector<uint8_t> state;  // the mask, bounding-box sized
    std::vector<uint8_t> vert;   // GatherBorderCells' widened box
    std::vector<BorderCell> border, sorted;
    std::vector<uint32_t> offsets;
    std::vector<int32_t> perCol, perRow;
    std::vector<RowRun> runs;
    std::vector<std::pair<int32_t, int32_t>> seeds;
    std::vector<uint64_t> bitRows, bitLost;  // the core areas' bordering cells and lost cells, as bits
    CCellStack stack;
    // The disks made, by radius, with the map they are drawn on.
    CCheckMap disk;
    std::list<DiskRows> disks;  // a list: a disk stays in place while others are added, and none is made empty
    // Edge-contrast weights and background flags by absolute neighbour
    // index, valid where the stamp equals the current patch's mark.
    std::vector<uint32_t> weightStamp, backStamp;
    std::vector<double> weight;
    std::vector<uint8_t> background;
    uint32_t mark = 0;

    // Gives back what one very large patch made the buffers grow to, so that
    // a thread does not hold it for the rest of the program.
    void Trim() {
        constexpr size_t kKeepBytes = size_t(4) << 20;
        if (state.capacity() > kKeepBytes) std::vector<uint8_t>().swap(state);
        if (vert.capacity() > kKeepBytes) std::vector<uint8_t>().swap(vert);
        if (stack.get_Capacity() * sizeof(CCellStack::Pair) > kKeepBytes) stack.Free();
        if (runs.capacity() * sizeof(RowRun) > kKeepBytes) std::vector<RowRun>().swap(runs);
    }

    // A stack holding `n` pairs without growing, empty.
    CCellStack& Stack(double n) {
        stack.Clear();
        if (static_cast<double>(stack.get_Capacity()) < n) {
            stack.Free();  // nothing to keep: no copy of the old pairs
            if (!stack.Reserve(static_cast<int64_t>(n))) throw std::bad_alloc();
        }
        return stack;
    }
};

PatchScratch& Scratch() {
    thread_local PatchScratch scratch;
    return scratch;
}

const CThreadKeep kKeptScratch([] { Scratch() = PatchScratch(); });

// The patch's cells, found again from the seed, as row runs in sc.runs
// (row by row, each row from the left; box coordinates) and in sc.state, a
// byte map of the bounding box widened by one cell on every side (origin
// MinY - 1, MinX - 1), where they are marked PATCH | IN_PATCH | QUEUED. The
// fill walks runs: it widens a cell to the run of its class in its row,
// then looks for runs of the class next to it in the rows above and below
// (widened by one column for the diagonals of the 8-cell rule). So it reads
// the patch's cells and their neighbours, not its whole box, and reaches
// the same cells as a fill cell by cell. Answers false when memory runs
// out; `waiting` is then the number of runs still to visit.
bool FindPatchRuns(const CPatch& p, const StoreReader& rd, int32_t k, PatchScratch& sc, size_t& waiting) {
    const int32_t w = p.MaxX - p.MinX + 1;
    const int32_t h = p.MaxY - p.MinY + 1;
    const int32_t WW = w + 2 * kMargin;
    const int32_t cls = p.ClassIDX;
    const int32_t e = k == 8 ? 1 : 0;
    std::vector<RowRun>& runs = sc.runs;
    std::vector<std::pair<int32_t, int32_t>>& seeds = sc.seeds;
    try {
        // Eight spare bytes at the end: ClearInPatch reads and writes whole words.
        sc.state.assign(static_cast<size_t>(WW) * (h + 2 * kMargin) + 8, 0);
        uint8_t* const base = sc.state.data() + kMargin * WW + kMargin;  // box cell (0, 0)
        runs.clear();
        seeds.clear();
        seeds.emplace_back(p.EdgeCells.front().first - p.MinY, p.EdgeCells.front().second - p.MinX);
        while (!seeds.empty()) {
            const int32_t y = seeds.back().first, x = seeds.back().second;
            seeds.pop_back();
            uint8_t* const mrow = base + static_cast<size_t>(y) * WW;
            if (mrow[x] & PATCH) continue;
            const int32_t* const lrow = &rd.ref(p.MinY + y, p.MinX);
            int32_t x0 = x, x1 = x;
            while (x0 > 0 && lrow[x0 - 1] == cls) --x0;
            while (x1 + 1 < w && lrow[x1 + 1] == cls) ++x1;
            std::memset(mrow + x0, PATCH | IN_PATCH | QUEUED, static_cast<size_t>(x1 - x0 + 1));
            runs.push_back(RowRun{y, x0, x1});
            const int32_t a = std::max(x0 - e, 0), b = std::min(x1 + e, w - 1);
            for (int32_t ny = y - 1; ny <= y + 1; ny += 2) {
                if (ny < 0 || ny >= h) continue;
                const int32_t* const nrow = &rd.ref(p.MinY + ny, p.MinX);
                const uint8_t* const nm = base + static_cast<size_t>(ny) * WW;
                for (int32_t nx = a; nx <= b;) {
                    if (nrow[nx] != cls) {
                        ++nx;
                        continue;
                    }
                    // A run of the class: painted whole, or not at all yet.
                    if (!(nm[nx] & PATCH)) seeds.emplace_back(ny, nx);
                    while (nx <= b && nrow[nx] == cls) ++nx;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        waiting = seeds.size();
        return false;
    }
    std::sort(runs.begin(), runs.end(),
              [](const RowRun& l, const RowRun& r) { return l.y != r.y ? l.y < r.y : l.x0 < r.x0; });
    return true;
}

// The cells bordering a patch (row, column, index), each once, row by row and
// within a row by column, then ordered by index: the cells of another index
// among the eight neighbours of the patch's cells (those of its edge cells).
// Calls f(row, column, index) for each cell bordering the patch whose cells
// are IN_PATCH in `state`, row by row and within a row by column.
template <typename F>
void ForEachBorderCell(const CPatch& p, const StoreReader& rd, const std::vector<uint8_t>& state,
                       PatchScratch& scratch, F f) {
    const int32_t w = p.MaxX - p.MinX + 1, h = p.MaxY - p.MinY + 1;
    const int32_t W = w + 2, H = h + 2;  // the box widened by one cell
    // Rows of the widened box touched by a patch cell in the row above, the
    // row itself or the row below (a row of W + 2 with one spare column on
    // each side, so that widening by a column needs no test at the ends).
    const int32_t VW = W + 2;
    std::vector<uint8_t>& vert = scratch.vert;
    vert.assign(static_cast<size_t>(VW) * H, 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* line = state.data() + static_cast<size_t>(y) * w;
        for (int32_t dy = 0; dy < 3; ++dy) {
            uint8_t* dst = vert.data() + static_cast<size_t>(y + dy) * VW + 2;
            for (int32_t x = 0; x < w; ++x) dst[x] |= line[x] & IN_PATCH;
        }
    }
    const int32_t top = p.MinY - 1, left = p.MinX - 1;
    const int32_t X0 = std::max(0, -left), X1 = std::min(W, rd.cols() - left);  // columns inside the store
    for (int32_t Y = 0; Y < H; ++Y) {
        const int32_t r = Y + top;
        if (r < 0 || r >= rd.rows()) continue;
        const uint8_t* v = vert.data() + static_cast<size_t>(Y) * VW;
        const int32_t* row = &rd.ref(r, 0);
        for (int32_t X = X0; X < X1; ++X) {
            if (!(v[X] | v[X + 1] | v[X + 2])) continue;
            const int32_t value = row[X + left];
            if (value == p.ClassIDX) continue;
            f(r, X + left, value);
        }
    }
}

void GatherBorderCells(const CPatch& p, const StoreReader& rd, const std::vector<uint8_t>& state,
                       std::vector<BorderCell>& out, PatchScratch& scratch) {
    int32_t min_value = std::numeric_limits<int32_t>::max(), max_value = std::numeric_limits<int32_t>::min();
    out.clear();
    ForEachBorderCell(p, rd, state, scratch, [&](int32_t r, int32_t c, int32_t value) {
        out.push_back(BorderCell{r, c, value});
        min_value = std::min(min_value, value);
        max_value = std::max(max_value, value);
    });
    if (out.empty() || min_value == max_value) return;
    // Counting sort by index; equal indices keep the row order.
    const size_t range = static_cast<size_t>(static_cast<int64_t>(max_value) - min_value) + 1;
    if (range <= 4 * out.size() + 64) {
        std::vector<uint32_t>& offsets = scratch.offsets;
        offsets.assign(range + 1, 0);
        for (const BorderCell& b : out) ++offsets[static_cast<size_t>(b.value - min_value) + 1];
        for (size_t k = 0; k < range; ++k) offsets[k + 1] += offsets[k];
        std::vector<BorderCell>& sorted = scratch.sorted;
        sorted.resize(out.size());
        for (const BorderCell& b : out) sorted[offsets[static_cast<size_t>(b.value - min_value)]++] = b;
        out.swap(sorted);
    } else {
        std::stable_sort(out.begin(), out.end(), [](const BorderCell& a, const BorderCell& b) { return a.value < b.value; });
    }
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
    // Weights (and whether the index is background) by absolute neighbour
    // index, each asked once per patch.
    PatchScratch& sc = Scratch();
    if (++sc.mark == 0) {  // the stamps wrapped: forget them all
        std::fill(sc.weightStamp.begin(), sc.weightStamp.end(), 0);
        std::fill(sc.backStamp.begin(), sc.backStamp.end(), 0);
        sc.mark = 1;
    }
    const uint32_t mark = sc.mark;
    // The weight of a neighbour index n, and whether it counts in the answer
    // (n negative, or background); the last index asked is kept, since the
    // sides of neighbouring edge cells mostly face the same class.
    int32_t last_n = ClassIDX;  // never asked: the sides along the patch add nothing
    double last_w = 0.0;
    bool last_s = false;
    auto side = [&](int32_t n) {
        if (n == ClassIDX) return;
        if (n != last_n) {
            const size_t a = static_cast<size_t>(n < 0 ? -static_cast<int64_t>(n) : n);
            if (a >= sc.weightStamp.size()) {
                sc.weightStamp.resize(a + 1, 0);
                sc.backStamp.resize(a + 1, 0);
                sc.weight.resize(a + 1, 0.0);
                sc.background.resize(a + 1, 0);
            }
            if (sc.weightStamp[a] != mark) {
                sc.weight[a] = edge_contrast->get_Value(ClassIDX, n);
                sc.weightStamp[a] = mark;
            }
            last_w = sc.weight[a];
            if (n < 0) {
                last_s = true;
            } else {
                if (sc.backStamp[a] != mark) {
                    sc.background[a] = distro->is_background(n) ? 1 : 0;
                    sc.backStamp[a] = mark;
                }
                last_s = sc.background[a] != 0;
            }
            last_n = n;
        }
        ECON += last_w;
        if (last_s) s += last_w;
    };
    const int32_t cols = rd.cols();
    if (MinY >= 1 && MinX >= 1 && MaxY + 1 < rd.rows() && MaxX + 1 < cols) {
        // Every neighbour lies in the store (the frame of a class layer sees
        // to that): N, E, S, W straight from the cell's place.
        for (const auto& cell : EdgeCells) {
            const int32_t* at = &rd.ref(cell.first, cell.second);
            side(at[-cols]);
            side(at[1]);
            side(at[cols]);
            side(at[-1]);
        }
        return s;
    }
    for (const auto& cell : EdgeCells) {
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t r = cell.first + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d];
            const int32_t c = cell.second + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
            if (!rd.inside(r, c)) {
                s += bgnd_share;
                ECON += 1.0;
                continue;
            }
            side(rd.at(r, c));
        }
    }
    return s;
}

bool CPatch::CollectBorderCells(const std::shared_ptr<ILayer_INT32>& layer, std::vector<CCell>& cells) {
    RequireLayer(layer);
    if (EdgeCells.empty()) return !cells.empty();
    // The neighbours of the inner cells add nothing to those of the edge
    // cells, so a map of the edge cells serves.
    PatchScratch& sc = Scratch();
    const int32_t w = MaxX - MinX + 1, h = MaxY - MinY + 1;
    std::vector<uint8_t>& state = sc.state;
    state.assign(static_cast<size_t>(w) * h, 0);
    for (const auto& cell : EdgeCells)
        state[static_cast<size_t>(cell.first - MinY) * w + (cell.second - MinX)] = IN_PATCH;
    std::vector<BorderCell>& found = sc.border;
    GatherBorderCells(*this, StoreReader(*layer), state, found, sc);
    cells.reserve(cells.size() + found.size());
    for (const BorderCell& b : found) cells.emplace_back(b.row, b.col, static_cast<float>(b.value));
    sc.Trim();
    return !cells.empty();
}

namespace {

// Radius of gyration of a patch of two or more cells from its runs. The
// cells are visited row by row and, within a row, from the left, as a scan
// of the box would visit them, so the sum is the same to the bit.
double GyrationFromRuns(const CPatch& p, PatchScratch& sc) {
    const double A = p.CellCount;
    const int32_t w = p.MaxX - p.MinX + 1;
    const int32_t h = p.MaxY - p.MinY + 1;
    // Cells per column and per row of the box.
    std::vector<int32_t>& per_col = sc.perCol;
    std::vector<int32_t>& per_row = sc.perRow;
    per_col.assign(static_cast<size_t>(w), 0);
    per_row.assign(static_cast<size_t>(h), 0);
    for (const RowRun& r : sc.runs) {
        per_row[static_cast<size_t>(r.y)] += r.x1 - r.x0 + 1;
        for (int32_t x = r.x0; x <= r.x1; ++x) ++per_col[static_cast<size_t>(x)];
    }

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
    for (const RowRun& r : sc.runs) {
        const double dy = r.y + 0.5 - mr;
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            const double dx = x + 0.5 - mc;
            const double d2 = dx * dx + dy * dy;
            if (d2 < 0.0001) continue;
            sum += std::sqrt(d2);
        }
    }
    return sum / A;
}

// The rows of the disk of radius r (in cells), as MakeCircle draws it; null
// when the disk cannot be made. A thread keeps the disks it made, by radius
// (most landscapes use one edge depth or a few).
const DiskRows* DiskFor(double r, PatchScratch& sc) {
    for (const DiskRows& d : sc.disks)
        if (d.radius == r) return &d;
    CCheckMap& disk = sc.disk;
    if (!disk.MakeCircle(r)) return nullptr;
    try {
        DiskRows made{r, {}, 0};
        if (disk.get_Width() > 0 && disk.get_Height() > 0) {
            const int32_t e = (disk.get_Height() - 1) / 2, f = (disk.get_Width() - 1) / 2;
            for (int32_t j = 0; j <= 2 * e; ++j) {
                // The cells of a disk's row are contiguous.
                int32_t lo = -1, hi = -1;
                for (int32_t l = 0; l <= 2 * f; ++l) {
                    if (!disk.Test(l, j)) continue;
                    if (lo < 0) lo = l;
                    hi = l;
                }
                if (lo < 0) continue;
                made.spans.push_back(Span{j - e, lo - f, hi - f});
                made.reach = std::max({made.reach, std::abs(j - e), std::abs(lo - f), std::abs(hi - f)});
            }
        }
        sc.disks.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &sc.disks.back();
}

// Clears IN_PATCH in the `len` (at least 1) bytes from `p`, eight at a time:
// the spans of a disk are short, and a byte loop costs more in set-up than
// in work. Reads and writes up to seven bytes past the span, unchanged.
inline void ClearInPatch(uint8_t* p, int32_t len) {
    constexpr uint64_t kLow = 0x0101010101010101ULL * IN_PATCH;
    uint64_t v;
    for (; len >= 8; len -= 8, p += 8) {
        std::memcpy(&v, p, 8);
        v &= ~kLow;
        std::memcpy(p, &v, 8);
    }
    if (len == 0) return;
    std::memcpy(&v, p, 8);
    v &= ~(kLow & ((uint64_t(1) << (8 * len)) - 1));
    std::memcpy(p, &v, 8);
}

// Core areas of a patch from its runs and widened map (which this consumes).
void CoreAreasFromRuns(CPatch& p, const StoreReader& rd, int32_t k, const ITable_SquareVLM* edge_depth,
                       double cell_size, PatchScratch& sc) {
    const int32_t w = p.MaxX - p.MinX + 1;
    const int32_t h = p.MaxY - p.MinY + 1;
    const int32_t WW = w + 2 * kMargin;
    const int32_t ClassIDX = p.ClassIDX;
    const int32_t MinX = p.MinX, MinY = p.MinY;
    std::vector<double>& CoreAreas = p.CoreAreas;
    double& CORE = p.CORE;
    const double CellCount = p.CellCount;
    uint8_t* const base = sc.state.data() + kMargin * WW + kMargin;  // box cell (0, 0)
    // Many edge depths: start again from the disks this patch makes (the
    // disks a patch uses stay in place until it is done).
    if (sc.disks.size() > 16) sc.disks.clear();

    // 2-4. Stamp a disk of the edge depth out of the mask around every cell
    // bordering the patch (a cell of another index among the eight
    // neighbours of a patch cell). The mask keeps what no disk covers,
    // whatever the order of the stamps, so the cells are taken as the runs
    // meet them; the disk of a neighbouring class is looked up when the
    // class changes.
    auto radius_of = [&](int32_t cls) {
        double r = edge_depth->get_Value(ClassIDX, cls) / cell_size;
        if (!(r >= 0.0)) r = 0.0;  // no depth (negative, or a cell size of 0)
        // A disk reaching across the whole box from any bordering cell clears
        // as much as any wider one.
        return std::min(r, static_cast<double>(w) + static_cast<double>(h) + 2.0);
    };
    size_t found = 0;
    int32_t last_class = 0;
    const DiskRows* spans = nullptr;
    // The disks of the classes met so far (a patch borders few classes).
    constexpr int kClassCache = 8;
    int32_t cached_class[kClassCache];
    const DiskRows* cached_spans[kClassCache];
    int cached = 0;
    const int32_t store_rows = rd.rows(), store_cols = rd.cols();
    // (by, bx): a neighbour of a patch cell met for the first time, in box
    // coordinates (-1 to h, -1 to w).
    // Bordering cells side by side in a row with the same disk are stamped
    // at once: the disks of cells a to b cover, in each of their rows, the
    // span from a's left end to b's right end.
    int32_t seg_y = 0, seg_x0 = 0, seg_x1 = 0;
    const DiskRows* seg_spans = nullptr;
    auto flush = [&] {
        if (!seg_spans) return;
        if (seg_spans->reach < kMargin) {
            // Within the map's margin: nothing to clip.
            const int32_t len = seg_x1 - seg_x0 + 1;
            for (const Span& sp : seg_spans->spans)
                ClearInPatch(base + static_cast<ptrdiff_t>(seg_y + sp.dy) * WW + (seg_x0 + sp.dx0),
                             len + sp.dx1 - sp.dx0);
            seg_spans = nullptr;
            return;
        }
        for (const Span& sp : seg_spans->spans) {
            const int32_t ty = seg_y + sp.dy;
            if (ty < 0 || ty >= h) continue;
            const int32_t x0 = std::max(seg_x0 + sp.dx0, 0), x1 = std::min(seg_x1 + sp.dx1, w - 1);
            if (x0 <= x1) ClearInPatch(base + static_cast<size_t>(ty) * WW + x0, x1 - x0 + 1);
        }
        seg_spans = nullptr;
    };
    // A map no wider than 64 cells keeps its bordering cells as bit rows,
    // one set per disk; a disk then covers, in each row, the bordering cells
    // of a few rows shifted by its spans, a few word operations per row
    // instead of a stamp per cell.
    const int32_t HH = h + 2 * kMargin;
    const bool narrow = WW <= 64;
    constexpr int kBitDisks = 4;
    constexpr int32_t kMaxBitReach = 8;
    const DiskRows* bit_disk[kBitDisks];
    int bit_disks = 0;
    std::vector<uint64_t>& bit_store = sc.bitRows;
    if (narrow) bit_store.resize(static_cast<size_t>(kBitDisks) * HH);
    uint64_t* bit_rows[kBitDisks];
    for (int k = 0; k < kBitDisks; ++k) bit_rows[k] = narrow ? bit_store.data() + static_cast<size_t>(k) * HH : nullptr;
    // A box whose widened frame lies in the store needs no test per cell.
    const bool framed = MinY >= 1 && MinX >= 1 && p.MaxY + 1 < store_rows && p.MaxX + 1 < store_cols;
    uint64_t* cur_bits = nullptr;  // the bit rows of the current disk, when it has them
    auto border = [&](int32_t by, int32_t bx) VLM_ALWAYS_INLINE {
        const int32_t row = MinY + by, col = MinX + bx;
        if (!framed && (row < 0 || col < 0 || row >= store_rows || col >= store_cols)) return;
        const int32_t value = rd.at(row, col);
        if (value == ClassIDX) return;
        if (found == 0 || value != last_class) {
            spans = nullptr;
            for (int q = 0; q < cached; ++q)
                if (cached_class[q] == value) spans = cached_spans[q];
            if (!spans) {
                spans = DiskFor(radius_of(value), sc);
                if (!spans) {
                    if (found == 0) throw vlm_exception(L"", L"Memory allocation error in CORE routine (C)");
                    throw vlm_exception(L"", L"Memory allocation error in CORE routine (D)");
                }
                if (cached == kClassCache) cached = 0;
                cached_class[cached] = value;
                cached_spans[cached] = spans;
                ++cached;
            }
            last_class = value;
            cur_bits = nullptr;
            if (narrow && spans->reach <= kMaxBitReach) {
                int k = 0;
                while (k < bit_disks && bit_disk[k] != spans) ++k;
                if (k < kBitDisks) {
                    if (k == bit_disks) {
                        bit_disk[k] = spans;
                        std::fill(bit_rows[k], bit_rows[k] + HH, uint64_t(0));
                        ++bit_disks;
                    }
                    cur_bits = bit_rows[k];
                }
            }
        }
        ++found;
        if (cur_bits) {
            // Noted in the bit rows of its disk, stamped below.
            cur_bits[by + kMargin] |= uint64_t(1) << (bx + kMargin);
            return;
        }
        if (seg_spans == spans && seg_y == by && seg_x1 + 1 == bx) {
            seg_x1 = bx;
            return;
        }
        flush();
        seg_spans = spans;
        seg_y = by;
        seg_x0 = seg_x1 = bx;
    };
    for (const RowRun& r : sc.runs) {
        for (int32_t by = r.y - 1; by <= r.y + 1; by += 2) {
            uint8_t* const line = base + static_cast<ptrdiff_t>(by) * WW;
            for (int32_t x = r.x0 - 1; x <= r.x1 + 1; ++x) {
                if (line[x] & (PATCH | SEEN)) continue;
                line[x] |= SEEN;
                border(by, x);
            }
        }
        uint8_t* const line = base + static_cast<ptrdiff_t>(r.y) * WW;
        for (int32_t x : {r.x0 - 1, r.x1 + 1}) {
            if (line[x] & (PATCH | SEEN)) continue;
            line[x] |= SEEN;
            border(r.y, x);
        }
    }
    flush();
    if (found == 0) throw vlm_exception(L"", L"Memory allocation error in CORE routine (B)");
    if (bit_disks > 0) {
        // The cells each box row loses, then cleared cell by cell along the runs.
        std::vector<uint64_t>& lost = sc.bitLost;
        lost.assign(static_cast<size_t>(h), 0);
        for (int k = 0; k < bit_disks; ++k) {
            const uint64_t* rows = bit_rows[k];
            for (int32_t y = 0; y < h; ++y) {
                uint64_t cut = 0;
                for (const Span& sp : bit_disk[k]->spans) {
                    const int32_t src = y + kMargin - sp.dy;
                    if (src < 0 || src >= HH) continue;
                    const uint64_t b = rows[src];
                    if (!b) continue;
                    for (int32_t dx = sp.dx0; dx <= sp.dx1; ++dx) cut |= dx >= 0 ? b << dx : b >> -dx;
                }
                lost[static_cast<size_t>(y)] |= cut;
            }
        }
        for (const RowRun& r : sc.runs) {
            uint64_t cut = lost[static_cast<size_t>(r.y)] >> (r.x0 + kMargin);
            if (!cut) continue;
            const int32_t len = r.x1 - r.x0 + 1;
            if (len < 64) cut &= (uint64_t(1) << len) - 1;
            uint8_t* const line = base + static_cast<size_t>(r.y) * WW + r.x0;
            while (cut) {
                line[__builtin_ctzll(cut)] &= static_cast<uint8_t>(~IN_PATCH);
                cut &= cut - 1;
            }
        }
    }

    // 5. The connected parts of what is left, in row order of their first
    // cell (the runs list the patch's cells in that order). A patch cell's
    // neighbours all lie in the widened map, so the fill needs no bounds.
    ptrdiff_t step[8];
    for (int32_t d = 0; d < 8; ++d)
        step[d] = static_cast<ptrdiff_t>(NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d]) * WW + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d];
    CCellStack* stack = nullptr;
    for (const RowRun& r : sc.runs) {
        uint8_t* const line = base + static_cast<size_t>(r.y) * WW;
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            if (!(line[x] & IN_PATCH)) continue;
            if (!stack) stack = &sc.Stack(CellCount);
            double count = 0.0;
            stack->Clear();
            line[x] &= static_cast<uint8_t>(~QUEUED);
            int32_t cx = x, cy = r.y;
            do {
                uint8_t* const cur = base + static_cast<ptrdiff_t>(cy) * WW + cx;
                if (!(*cur & IN_PATCH)) continue;
                *cur &= static_cast<uint8_t>(~IN_PATCH);
                count += 1.0;
                for (int32_t d = 0; d < k; ++d) {
                    uint8_t& ns = cur[step[d]];
                    if ((ns & (IN_PATCH | QUEUED)) != (IN_PATCH | QUEUED)) continue;
                    ns &= static_cast<uint8_t>(~QUEUED);
                    if (!stack->Push(cx + NEIGHBOR_OFFSETS[NEIGHBOR_COL][d], cy + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][d]))
                        throw vlm_exception(L"", L"Memory allocation error in CORE routine (E)");
                }
            } while (stack->Pop(cx, cy));
            CoreAreas.push_back(count);
            CORE += count;
            if (CORE > CellCount) throw vlm_exception(L"", L"Unexpected error in CORE routine");
        }
    }
}

// The patch's runs and map in sc; throws the routine's allocation error when
// memory runs out.
void RunsOrThrow(const CPatch& p, const StoreReader& rd, int32_t k, PatchScratch& sc, bool core) {
    size_t waiting = 0;
    if (FindPatchRuns(p, rd, k, sc, waiting)) return;
    if (core)
        throw vlm_exception(L"", wfmt(L"Memory allocation error in CORE routine (A : %d)", static_cast<int>(waiting)));
    throw vlm_exception(L"", L"Memory allocation error in GYRATE routine");
}

}  // namespace

bool CPatch::ComputeCoreAreas(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours,
                              const ITable_SquareVLM* edge_depth) {
    RequireLayer(layer);
    if (!edge_depth)
        throw vlm_exception(L"", L"The metric selection require the Edge Depth table but the table is not loaded.");
    if (EdgeCells.empty()) throw vlm_exception(L"", L"Memory allocation error in CORE routine (B)");
    const StoreReader rd(*layer);
    PatchScratch& sc = Scratch();
    RunsOrThrow(*this, rd, Directions(neighbours), sc, true);
    CoreAreasFromRuns(*this, rd, Directions(neighbours), edge_depth, layer->get_CellSize(), sc);
    sc.Trim();
    return true;
}

double CPatch::ComputeGyration(const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours) {
    RequireLayer(layer);
    if (CellCount < 1.9 || EdgeCells.empty()) return 0.5;
    const StoreReader rd(*layer);
    PatchScratch& sc = Scratch();
    RunsOrThrow(*this, rd, Directions(neighbours), sc, false);
    const double rofg = GyrationFromRuns(*this, sc);
    sc.Trim();
    return rofg;
}

// Gyration and core areas of one patch with one mask, as phase I runs them:
// RofG = ComputeGyration, then ComputeCoreAreas.
void ComputeGyrationAndCore(CPatch& p, const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours,
                            bool gyration, bool core, const ITable_SquareVLM* edge_depth) {
    RequireLayer(layer);
    if (gyration && !core) {
        p.RofG = p.ComputeGyration(layer, neighbours);
        return;
    }
    if (core && (!gyration || p.CellCount < 1.9 || p.EdgeCells.empty())) {
        if (gyration) p.RofG = p.ComputeGyration(layer, neighbours);
        p.ComputeCoreAreas(layer, neighbours, edge_depth);
        return;
    }
    if (!gyration) return;
    if (!edge_depth)
        throw vlm_exception(L"", L"The metric selection require the Edge Depth table but the table is not loaded.");
    const StoreReader rd(*layer);
    PatchScratch& sc = Scratch();
    RunsOrThrow(p, rd, Directions(neighbours), sc, false);
    p.RofG = GyrationFromRuns(p, sc);
    CoreAreasFromRuns(p, rd, Directions(neighbours), edge_depth, layer->get_CellSize(), sc);
    sc.Trim();
}

}  // namespace vlm
