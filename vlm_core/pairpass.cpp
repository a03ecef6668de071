#include "pairpass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VLM_PAIRPASS_AVX2 1
#endif

#include "parallel.h"

namespace vlm {

namespace {

constexpr int64_t H_NONE = std::numeric_limits<int64_t>::max();
constexpr int32_t MAX_SHIFT = 15;
constexpr int32_t MAX_WINDOW = 65535;

constexpr size_t kEntryPadding = 8;    // spare grid entries after the last
constexpr int32_t GROUP_SHIFT = 4;        // source cells are grouped in tiles of 16 x 16 cells
constexpr size_t SMALL_PATCH_EDGES = 64;  // up to this many edge cells: one group

// One edge cell of the patch being processed, with its tile.
struct SourceCell {
    int32_t tile;
    int32_t row;
    int32_t col;
};

// A group of edge cells of the patch being processed.
struct SourceGroup {
    int32_t r0, r1, c0, c1;  // bounding box of the cells
    size_t first, count;     // the group's cells in tile order (count without padding)
    size_t pfirst, pcount;   // range in the packed buffer (whole blocks of four)
};

// The edge cells of the patch being processed, in groups of nearby cells.
struct SourceBuffers {
    std::vector<SourceCell> cells, sorted;
    std::vector<uint32_t> offsets;
    std::vector<int32_t> packed;  // row << 16 | column, by group, each padded to whole blocks of four
    std::vector<SourceGroup> groups;
};

inline int32_t PackCell(int32_t r, int32_t c) {
    return static_cast<int32_t>((static_cast<uint32_t>(r) << 16) | static_cast<uint32_t>(c));
}

// Splits the edge cells of a patch into groups of nearby cells, packed as
// row << 16 | column (both below 2^15), the last cell of a group repeated up
// to a whole block of four.
void GroupSourceCells(const PairPatchView& p, SourceBuffers& sb) {
    std::vector<int32_t>& packed = sb.packed;
    std::vector<SourceGroup>& groups = sb.groups;
    groups.clear();
    if (p.edgeCount == 0) {
        packed.clear();
        return;
    }
    const bool one_tile = (p.minY >> GROUP_SHIFT) == (p.maxY >> GROUP_SHIFT) &&
                          (p.minX >> GROUP_SHIFT) == (p.maxX >> GROUP_SHIFT);
    if (p.edgeCount <= SMALL_PATCH_EDGES || one_tile) {
        const size_t n = p.edgeCount;
        const size_t padded = (n + 3) & ~size_t(3);
        packed.resize(padded);
        int32_t* out = packed.data();
        const std::pair<int32_t, int32_t>* cells = p.edgeCells;
        int32_t r0 = cells[0].first, r1 = r0, c0 = cells[0].second, c1 = c0;
        for (size_t k = 0; k < n; ++k) {
            const int32_t r = cells[k].first, c = cells[k].second;
            r0 = std::min(r0, r);
            r1 = std::max(r1, r);
            c0 = std::min(c0, c);
            c1 = std::max(c1, c);
            out[k] = PackCell(r, c);
        }
        for (size_t k = n; k < padded; ++k) out[k] = out[n - 1];
        groups.push_back(SourceGroup{r0, r1, c0, c1, 0, n, 0, padded});
        return;
    }
    std::vector<SourceCell>& buf = sb.cells;
    buf.clear();
    buf.reserve(p.edgeCount);
    const int32_t tile_cols = (p.maxX >> GROUP_SHIFT) - (p.minX >> GROUP_SHIFT) + 1;
    for (size_t k = 0; k < p.edgeCount; ++k) {
        const int32_t r = p.edgeCells[k].first;
        const int32_t c = p.edgeCells[k].second;
        const int32_t tile = ((r >> GROUP_SHIFT) - (p.minY >> GROUP_SHIFT)) * tile_cols +
                             ((c >> GROUP_SHIFT) - (p.minX >> GROUP_SHIFT));
        buf.push_back(SourceCell{tile, r, c});
    }
    // Counting sort by tile; the cells of a tile keep their list order.
    const size_t tiles = static_cast<size_t>(tile_cols) *
                         static_cast<size_t>((p.maxY >> GROUP_SHIFT) - (p.minY >> GROUP_SHIFT) + 1);
    std::vector<uint32_t>& offsets = sb.offsets;
    std::vector<SourceCell>& sorted = sb.sorted;
    offsets.assign(tiles + 1, 0);
    for (const SourceCell& sc : buf) ++offsets[static_cast<size_t>(sc.tile) + 1];
    for (size_t t = 0; t < tiles; ++t) offsets[t + 1] += offsets[t];
    sorted.resize(buf.size());
    for (const SourceCell& sc : buf) sorted[offsets[static_cast<size_t>(sc.tile)]++] = sc;
    buf.swap(sorted);
    packed.clear();
    size_t first = 0;
    for (size_t k = 0; k < buf.size(); ++k) {
        const SourceCell& sc = buf[k];
        if (k == 0 || sc.tile != buf[k - 1].tile) {
            groups.push_back(SourceGroup{sc.row, sc.row, sc.col, sc.col, first, 0, packed.size(), 0});
        }
        SourceGroup& g = groups.back();
        g.r0 = std::min(g.r0, sc.row);
        g.r1 = std::max(g.r1, sc.row);
        g.c0 = std::min(g.c0, sc.col);
        g.c1 = std::max(g.c1, sc.col);
        ++g.count;
        ++first;
        packed.push_back(PackCell(sc.row, sc.col));
        if (k + 1 == buf.size() || buf[k + 1].tile != sc.tile) {
            while ((packed.size() - g.pfirst) % 4 != 0) packed.push_back(packed.back());
            g.pcount = packed.size() - g.pfirst;
        }
    }
}

// Smallest squared distance from (er, ec) to the packed cells of a group:
// with 16-bit differences, dr² + dc² of a cell is one multiply-add, four
// cells at a time. Every difference lies within ±(2^15 - 1) and every sum
// below 2^31, so the result is the exact integer minimum.
inline int32_t MinSquarePacked(const int32_t* packed, size_t n, int32_t er, int32_t ec) {
#if defined(__SSE2__)
    const __m128i e = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(er) << 16) | static_cast<uint32_t>(ec)));
    __m128i best = _mm_set1_epi32(std::numeric_limits<int32_t>::max());
    for (size_t k = 0; k < n; k += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + k));
        const __m128i d = _mm_sub_epi16(e, c);
        const __m128i h = _mm_madd_epi16(d, d);
        const __m128i lt = _mm_cmplt_epi32(h, best);
        best = _mm_or_si128(_mm_and_si128(lt, h), _mm_andnot_si128(lt, best));
    }
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), best);
    return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#else
    int32_t best = std::numeric_limits<int32_t>::max();
    for (size_t k = 0; k < n; ++k) {
        const int32_t dr = er - (packed[k] >> 16);
        const int32_t dc = ec - (packed[k] & 0xFFFF);
        const int32_t h = dr * dr + dc * dc;
        best = h < best ? h : best;
    }
    return best;
#endif
}

// Squared gap between a cell and a box (0 inside it).
inline int32_t GapToBox(int32_t r, int32_t c, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    const int32_t dr = r < r0 ? r0 - r : (r > r1 ? r - r1 : 0);
    const int32_t dc = c < c0 ? c0 - c : (c > c1 ? c - c1 : 0);
    return dr * dr + dc * dc;
}

// The smallest squared distance between the cells `x` of a run and the
// packed cells of a group, when below `bound`; else `bound`. Cells of a run
// whose gap to the group's box reaches the bound are passed over. The
// minimum is kept per lane over the whole run and reduced once; 1 (two
// cells side by side) ends the search, since distinct cells lie at least 1
// apart. The result is the exact integer minimum, as MinSquarePacked's.
using MinSquareRunFn = int32_t (*)(const int32_t* packed, size_t n, const CEdgeGrid::Entry* x, size_t count,
                                   const SourceGroup& grp, int32_t bound);

int32_t MinSquareRunPlain(const int32_t* packed, size_t n, const CEdgeGrid::Entry* x, size_t count,
                          const SourceGroup& grp, int32_t bound) {
    int32_t best = bound;
    for (const CEdgeGrid::Entry* xe = x + count; x != xe; ++x) {
        if (GapToBox(x->row, x->col, grp.r0, grp.r1, grp.c0, grp.c1) >= bound) continue;
        const int32_t h = MinSquarePacked(packed, n, x->row, x->col);
        if (h < best) {
            best = h;
            if (best <= 1) break;
        }
    }
    return best;
}

#ifdef VLM_PAIRPASS_AVX2

// MinSquareRunPlain on eight cells at a time: the gaps of eight cells of the
// run to the group's box at once, then, for each cell that passes, the
// group's cells eight at a time (the groups are padded to whole blocks of
// four: a last block of four takes the narrow path). Reads up to seven
// entries past the run (the grid keeps spare entries at its end); their
// lanes are left out.
__attribute__((target("avx2"))) int32_t MinSquareRunAvx2(const int32_t* packed, size_t n,
                                                          const CEdgeGrid::Entry* x, size_t count,
                                                          const SourceGroup& grp, int32_t bound) {
    const size_t wide = n & ~size_t(7);
    const bool tail = (n & 4) != 0;
    __m256i best8 = _mm256_set1_epi32(bound);
    __m128i best4 = _mm_set1_epi32(bound);
    const __m256i two8 = _mm256_set1_epi32(2);
    const __m128i two4 = _mm_set1_epi32(2);
    // An entry in memory is (row, column) in two 16-bit lanes, row first.
    auto lanes = [](int32_t row, int32_t col) {
        return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(col)) << 16) |
                                    static_cast<uint32_t>(static_cast<uint16_t>(row)));
    };
    const __m256i lo = _mm256_set1_epi32(lanes(grp.r0, grp.c0));
    const __m256i hi = _mm256_set1_epi32(lanes(grp.r1, grp.c1));
    const __m256i bnd = _mm256_set1_epi32(bound);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane_no = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (size_t b = 0; b < count; b += 8) {
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + b));
        const __m256i d = _mm256_max_epi16(_mm256_max_epi16(_mm256_sub_epi16(lo, e), _mm256_sub_epi16(e, hi)), zero);
        const __m256i gap = _mm256_madd_epi16(d, d);
        const __m256i left = _mm256_set1_epi32(static_cast<int32_t>(std::min<size_t>(count - b, 8)));
        const __m256i pass = _mm256_and_si256(_mm256_cmpgt_epi32(bnd, gap), _mm256_cmpgt_epi32(left, lane_no));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
        while (mask != 0) {
            const CEdgeGrid::Entry* c = x + b + static_cast<size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            const int32_t packed_e = static_cast<int32_t>((static_cast<uint32_t>(c->row) << 16) |
                                                          static_cast<uint32_t>(static_cast<uint16_t>(c->col)));
            const __m256i e8 = _mm256_set1_epi32(packed_e);
            for (size_t k = 0; k < wide; k += 8) {
                const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packed + k));
                const __m256i dd = _mm256_sub_epi16(e8, s);
                best8 = _mm256_min_epi32(best8, _mm256_madd_epi16(dd, dd));
            }
            if (tail) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + wide));
                const __m128i dd = _mm_sub_epi16(_mm_set1_epi32(packed_e), s);
                best4 = _mm_min_epi32(best4, _mm_madd_epi16(dd, dd));
            }
            const int hit = _mm256_movemask_epi8(_mm256_cmpgt_epi32(two8, best8)) |
                            _mm_movemask_epi8(_mm_cmpgt_epi32(two4, best4));
            if (hit) return 1;
        }
    }
    __m128i m = _mm_min_epi32(best4, _mm_min_epi32(_mm256_castsi256_si128(best8), _mm256_extracti128_si256(best8, 1)));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(m);
}
#endif

std::atomic<bool> g_WideForms{true};

// The widest form the processor runs (unless the wide forms are off).
MinSquareRunFn ChooseMinSquareRun() {
#ifdef VLM_PAIRPASS_AVX2
    if (g_WideForms.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx2")) return MinSquareRunAvx2;
#endif
    return MinSquareRunPlain;
}

inline int64_t GapSquare(int32_t lo0, int32_t hi0, int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2, int32_t lo3,
                         int32_t hi3) {
    // Squared gap between the boxes [lo0, hi0] x [lo2, hi2] and [lo1, hi1] x [lo3, hi3].
    const int64_t d0 = std::max<int64_t>({0, static_cast<int64_t>(lo1) - hi0, static_cast<int64_t>(lo0) - hi1});
    const int64_t d1 = std::max<int64_t>({0, static_cast<int64_t>(lo3) - hi2, static_cast<int64_t>(lo2) - hi3});
    return d0 * d0 + d1 * d1;
}

void Extent(const PairPatchViews& patches, int32_t& max_row, int32_t& max_col) {
    max_row = 0;
    max_col = 0;
    for (const PairPatchView& p : patches) {
        max_row = std::max(max_row, p.maxY);
        max_col = std::max(max_col, p.maxX);
    }
}

int32_t ClampWindow(double v) {
    if (!(v >= 0.0)) return 0;
    if (v >= static_cast<double>(MAX_WINDOW)) return MAX_WINDOW;
    return static_cast<int32_t>(v);
}

}  // namespace

bool SetPairPassWideForms(bool on) { return g_WideForms.exchange(on); }

int64_t LargestSquareWithin(double radius) {
    if (!(radius >= 0.0)) return -1;
    if (radius >= 1.0e6) return int64_t(1) << 42;  // beyond every distance of a 16-bit store
    int64_t h = static_cast<int64_t>(std::floor(radius * radius));
    while (h > 0 && std::sqrt(static_cast<double>(h)) > radius) --h;
    while (std::sqrt(static_cast<double>(h + 1)) <= radius) ++h;
    return h;
}

void CEdgeGrid::Build(const PairPatchViews& patches, const std::vector<uint32_t>& members,
                      int32_t max_row, int32_t max_col, int32_t min_shift, bool parallel) {
    size_t count = 0;
    for (uint32_t m : members) count += patches[m].edgeCount;
    const int64_t limit = std::max<int64_t>(4096, 2 * static_cast<int64_t>(count));
    int32_t s = std::max<int32_t>(0, min_shift);
    while (s < MAX_SHIFT &&
           (static_cast<int64_t>(max_row >> s) + 1) * (static_cast<int64_t>(max_col >> s) + 1) > limit)
        ++s;
    m_Shift = s;
    m_BucketRows = (std::max(max_row, 0) >> s) + 1;
    m_BucketCols = (std::max(max_col, 0) >> s) + 1;
    const size_t nb = static_cast<size_t>(m_BucketRows) * m_BucketCols;

    // The grid is made in bands of bucket rows, each on its own: a band
    // walks the members in order and takes the edge cells of the patches
    // that reach into it, so the cells of a bucket stay in member order.
    // Narrow bands also keep the buckets being written few enough to stay
    // in the cache (on one thread too).
    const int32_t rows_per_band = std::min<int32_t>(m_BucketRows, 8);
    const size_t bands = (static_cast<size_t>(m_BucketRows) + rows_per_band - 1) / rows_per_band;
    auto for_each_band = [&](const std::function<void(size_t)>& work) {
        if (bands == 1 || !parallel) {
            for (size_t k = 0; k < bands; ++k) work(k);
            return;
        }
        ParallelBlocks(bands, 1, [&](size_t bgn, size_t end) {
            for (size_t k = bgn; k < end; ++k) work(k);
        });
    };
    // The members reaching into each band, in member order.
    std::vector<std::vector<uint32_t>> band_members(bands > 1 ? bands : 0);
    for (uint32_t m : members) {
        if (bands == 1) break;
        const PairPatchView& p = patches[m];
        const size_t k0 = static_cast<size_t>((std::max(p.minY, 0) >> s) / rows_per_band);
        const size_t k1 = std::min(bands - 1, static_cast<size_t>((std::max(p.maxY, 0) >> s) / rows_per_band));
        for (size_t k = k0; k <= k1; ++k) band_members[k].push_back(m);
    }
    // Calls cell(r, c, patch) for the edge cells of band k, in member order.
    auto band_cells = [&](size_t k, auto&& cell) {
        const int32_t r0 = static_cast<int32_t>(k) * rows_per_band;
        const int32_t r1 = std::min(r0 + rows_per_band, m_BucketRows) - 1;
        for (uint32_t m : bands > 1 ? band_members[k] : members) {
            const PairPatchView& p = patches[m];
            for (size_t e = 0; e < p.edgeCount; ++e) {
                const int32_t r = p.edgeCells[e].first;
                if (bands > 1 && ((r >> s) < r0 || (r >> s) > r1)) continue;
                cell(r, p.edgeCells[e].second, m);
            }
        }
    };

    // First pass: the entries and the runs of every bucket. A bucket lies in
    // one band, so the bands count into disjoint slots.
    std::vector<uint32_t> start(nb + 1, 0);
    m_RunStart.assign(nb + 1, 0);
    {
        std::vector<uint32_t> last(nb, UINT32_MAX);  // per bucket: the patch of its last entry
        for_each_band([&](size_t k) {
            band_cells(k, [&](int32_t r, int32_t c, uint32_t m) {
                const size_t b = static_cast<size_t>(r >> s) * m_BucketCols + (c >> s);
                ++start[b + 1];
                if (last[b] != m) {
                    last[b] = m;
                    ++m_RunStart[b + 1];
                }
            });
        });
    }
    for (size_t b = 0; b < nb; ++b) {
        start[b + 1] += start[b];
        m_RunStart[b + 1] += m_RunStart[b];
    }
    // Second pass: the entries and the runs themselves, straight into place
    // (written before they are read, so the arrays start uninitialised).
    m_Size = count;
    // Spare entries at the end, for reads of whole blocks of eight.
    m_Entries = MakeLargeArray<Entry>(count + kEntryPadding);
    std::fill(m_Entries.get() + count, m_Entries.get() + count + kEntryPadding, Entry{0, 0});
    m_Runs = MakeLargeArray<Run>(m_RunStart[nb]);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> run_fill(m_RunStart.begin(), m_RunStart.end() - 1);
    for_each_band([&](size_t k) {
        band_cells(k, [&](int32_t r, int32_t c, uint32_t m) {
            const size_t b = static_cast<size_t>(r >> s) * m_BucketCols + (c >> s);
            const uint32_t e = fill[b]++;
            const int16_t row = static_cast<int16_t>(r), col = static_cast<int16_t>(c);
            m_Entries[e] = Entry{row, col};
            const uint32_t rb = m_RunStart[b];
            uint32_t& rf = run_fill[b];
            if (rf == rb || m_Runs[rf - 1].patch != m) {
                m_Runs[rf++] = Run{m, e, 1, row, row, col, col};
                return;
            }
            Run& run = m_Runs[rf - 1];
            ++run.count;
            run.r0 = std::min(run.r0, row);
            run.r1 = std::max(run.r1, row);
            run.c0 = std::min(run.c0, col);
            run.c1 = std::max(run.c1, col);
        });
    });
}

namespace {

// What one thread needs while it searches the pairs of a patch.
struct PairScratch {
    std::vector<uint32_t> stamp;  // per patch: the mark of the source that met it last
    std::vector<int32_t> pairH;   // per patch: the smallest squared distance so far
    std::vector<uint32_t> touched;
    SourceBuffers src;
};

// Scratch space handed to the threads, one object per thread at a time.
class ScratchPool {
public:
    explicit ScratchPool(size_t patches) : m_Patches(patches) {}
    std::unique_ptr<PairScratch> Take() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Free.empty()) {
                std::unique_ptr<PairScratch> s = std::move(m_Free.back());
                m_Free.pop_back();
                return s;
            }
        }
        std::unique_ptr<PairScratch> s(new PairScratch);
        s->stamp.assign(m_Patches, 0);
        s->pairH.assign(m_Patches, 0);
        return s;
    }
    void Give(std::unique_ptr<PairScratch> s) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free.push_back(std::move(s));
    }

private:
    size_t m_Patches;
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<PairScratch>> m_Free;
};

// Takes a scratch object from the pool and gives it back at the end of the scope.
class ScratchLease {
public:
    explicit ScratchLease(ScratchPool& pool) : m_Pool(pool), m_Scratch(pool.Take()) {}
    ~ScratchLease() { m_Pool.Give(std::move(m_Scratch)); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    PairScratch& operator*() { return *m_Scratch; }

private:
    ScratchPool& m_Pool;
    std::unique_ptr<PairScratch> m_Scratch;
};

}  // namespace

struct CPairPass::Impl {
    explicit Impl(size_t n) : scratch(n) {}

    PairPassNeeds needs;
    double radius = 0.0;
    int64_t hmax = -1;   // largest squared distance within the radius
    int32_t window = 0;  // integer part of the radius
    bool windowPass = false;

    std::vector<int32_t> classSlot;  // class index -> grid slot, -1 when none
    std::vector<int32_t> patchClass; // class index of every patch
    std::vector<CEdgeGrid> classGrids;
    std::vector<unsigned char> classGridBuilt;
    std::vector<std::vector<uint32_t>> classMembers;
    int32_t maxRow = 0, maxCol = 0;
    void BuildClassGrid(const PairPatchViews& patches, int32_t slot, bool parallel) {
        if (!classGridBuilt[slot]) {
            classGrids[slot].Build(patches, classMembers[slot], maxRow, maxCol, 4, parallel);
            classGridBuilt[slot] = 1;
        }
    }
    std::vector<uint32_t> classPatchCount;
    CEdgeGrid allGrid;
    bool useAll = false;

    int32_t classDim = 0;
    std::vector<double> similarity;  // classDim x classDim, row = earlier patch's class

    // Per-patch lists, filled on all cores where the pass is made (fresh
    // pages are dear to touch on one core).
    LargeArray<int64_t> bestH;  // upper bounds of the squared nearest-neighbour distances
    LargeArray<int64_t> ennHint;  // per patch: a same-class pair distance met beyond the radius
    // PROX and SIMI of every patch while the pass runs (each patch's own
    // field receives its value once no later pair can add to it).
    // Together per patch, with what the sums read of it, so that adding a
    // pair touches one place for each of its patches.
    struct Sums {
        double prox, simi, area;
        int32_t classIdx;
    };
    LargeArray<Sums> sums;
    // 1 / D² and whether D lies within the radius, by squared distance H,
    // for the H that pairs can have (D = √H, 1 for H = 1).
    std::vector<double> weightOf;
    std::vector<unsigned char> withinOf;

    mutable ScratchPool scratch;
    MinSquareRunFn minSquareRun = ChooseMinSquareRun();

    void FindPairsOf(const PairPatchViews& patches, uint32_t i, PairScratch& sc,
                     std::vector<CPairPass::Pair>& out);
    int64_t NearestOther(const PairPatchViews& patches, uint32_t self, int64_t bound,
                         SourceBuffers& src) const;
};

CPairPass::CPairPass(PairPatchViews patches, const PairPassNeeds& needs, double radius,
                     const SimilarityLookup& similarity, bool parallel)
    : m_Patches(std::move(patches)), m_Impl(new Impl(m_Patches.size())) {
    Impl& m = *m_Impl;
    m.needs = needs;
    m.radius = radius;
    m.hmax = LargestSquareWithin(radius);
    m.window = ClampWindow(radius);
    m.windowPass = (needs.prox || needs.simi) && m.hmax >= 1;
    m.useAll = needs.simi;

    const size_t n = m_Patches.size();
    int32_t max_class = 0;
    for (const PairPatchView& p : m_Patches) max_class = std::max(max_class, p.classIdx);
    m.classDim = max_class + 1;
    m.classSlot.assign(static_cast<size_t>(m.classDim), -1);
    m.classPatchCount.assign(static_cast<size_t>(m.classDim), 0);
    m.patchClass.resize(n);
    for (size_t i = 0; i < n; ++i) m.patchClass[i] = m_Patches[i].classIdx;
    std::vector<std::vector<uint32_t>> members;
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = m_Patches[i].classIdx;
        if (c < 0) continue;
        if (m.classSlot[c] < 0) {
            m.classSlot[c] = static_cast<int32_t>(members.size());
            members.emplace_back();
        }
        members[m.classSlot[c]].push_back(static_cast<uint32_t>(i));
        ++m.classPatchCount[c];
    }

    int32_t max_row = 0, max_col = 0;
    Extent(m_Patches, max_row, max_col);
    // The class grids serve the proximity pass without similarity and the
    // nearest-neighbour search beyond the radius when there is no grid over
    // all classes (built when first needed).
    m.classGrids.resize(members.size());
    m.classGridBuilt.assign(members.size(), 0);
    m.classMembers = std::move(members);
    m.maxRow = max_row;
    m.maxCol = max_col;
    if (m.windowPass && !m.useAll)
        for (size_t k = 0; k < m.classGrids.size(); ++k) m.BuildClassGrid(m_Patches, static_cast<int32_t>(k), parallel);
    if (m.windowPass && m.useAll) {
        std::vector<uint32_t> all(n);
        for (size_t i = 0; i < n; ++i) all[i] = static_cast<uint32_t>(i);
        m.allGrid.Build(m_Patches, all, max_row, max_col, 4, parallel);
    }

    if (needs.simi && similarity) {
        m.similarity.assign(static_cast<size_t>(m.classDim) * m.classDim, 0.0);
        for (int32_t a = 0; a < m.classDim; ++a) {
            if (m.classSlot[a] < 0) continue;
            for (int32_t b = 0; b < m.classDim; ++b) {
                if (m.classSlot[b] < 0) continue;
                m.similarity[static_cast<size_t>(a) * m.classDim + b] = similarity(a, b);
            }
        }
    }

    if (needs.enn) {
        m.bestH = MakeLargeArray<int64_t>(n);
        m.ennHint = MakeLargeArray<int64_t>(n);
    }
    m.sums = MakeLargeArray<Impl::Sums>(n);
    if (m.windowPass && m.hmax >= 0) {
        const size_t table = static_cast<size_t>(std::min<int64_t>(m.hmax, int64_t(1) << 16)) + 1;
        m.weightOf.resize(table);
        m.withinOf.resize(table);
        for (size_t h = 0; h < table; ++h) {
            const double D = h == 1 ? 1.0 : std::sqrt(static_cast<double>(h));
            m.withinOf[h] = D <= m.radius ? 1 : 0;
            m.weightOf[h] = 1.0 / (D * D);
        }
    }
    auto start_values = [&](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i) {
            if (needs.enn) m.bestH[i] = m.ennHint[i] = H_NONE;
            Impl::Sums& su = m.sums[i];
            su.prox = needs.prox ? *m_Patches[i].prox : 0.0;
            su.simi = needs.simi ? *m_Patches[i].simi : 0.0;
            su.area = m_Patches[i].area;
            su.classIdx = m_Patches[i].classIdx;
        }
    };
    if (parallel)
        ParallelBlocks(n, 4096, start_values);
    else
        start_values(0, n);
}

CPairPass::~CPairPass() = default;

int64_t CPairPass::Impl::NearestOther(const PairPatchViews& patches, uint32_t self, int64_t bound,
                                      SourceBuffers& src) const {
    const PairPatchView& p = patches[self];
    // The grid over all classes serves when there is one (its cells of other
    // classes are passed over); else the class's own grid.
    const bool all = windowPass && useAll;
    const CEdgeGrid& g = all ? allGrid : classGrids[classSlot[p.classIdx]];
    const int32_t s = g.shift();
    const int32_t side = g.side();
    const int32_t nbr = g.bucketRows();
    const int32_t nbc = g.bucketCols();
    GroupSourceCells(p, src);
    int64_t best = bound;

    auto visit = [&](const SourceGroup& grp, int32_t rr, int32_t cc) {
        const int32_t top = rr << s, left = cc << s;
        if (GapSquare(grp.r0, grp.r1, top, top + side - 1, grp.c0, grp.c1, left, left + side - 1) >= best) return;
        const int32_t* fp = src.packed.data() + grp.pfirst;
        const CEdgeGrid::Entry* entries = g.entries();
        for (const CEdgeGrid::Run* run = g.runsBegin(rr, cc); run != g.runsEnd(rr, cc); ++run) {
            if (run->patch == self || (all && patchClass[run->patch] != p.classIdx)) continue;
            if (GapSquare(grp.r0, grp.r1, run->r0, run->r1, grp.c0, grp.c1, run->c0, run->c1) >= best) continue;
            for (const CEdgeGrid::Entry* x = entries + run->first; x != entries + run->first + run->count; ++x) {
                const int32_t er = x->row, ec = x->col;
                if (GapToBox(er, ec, grp.r0, grp.r1, grp.c0, grp.c1) >= best) continue;
                const int64_t h = MinSquarePacked(fp, grp.pcount, er, ec);
                if (h < best) best = h;
                if (best <= 1) return;  // nothing is closer
            }
        }
    };

    for (const SourceGroup& grp : src.groups) {
        if (best <= 1) break;
        const int32_t gr0 = grp.r0 >> s, gr1 = grp.r1 >> s, gc0 = grp.c0 >> s, gc1 = grp.c1 >> s;
        for (int32_t k = 0;; ++k) {
            if (k > 0) {
                const int64_t gap = static_cast<int64_t>(k - 1) * side + 1;
                if (gap * gap >= best) break;
            }
            const int32_t rlo = gr0 - k, rhi = gr1 + k, clo = gc0 - k, chi = gc1 + k;
            if (rlo < 0 && rhi >= nbr && clo < 0 && chi >= nbc) break;
            const int32_t c0 = std::max(clo, 0), c1 = std::min(chi, nbc - 1);
            if (k == 0) {
                for (int32_t rr = std::max(rlo, 0); rr <= std::min(rhi, nbr - 1); ++rr)
                    for (int32_t cc = c0; cc <= c1; ++cc) visit(grp, rr, cc);
                continue;
            }
            if (rlo >= 0)
                for (int32_t cc = c0; cc <= c1; ++cc) visit(grp, rlo, cc);
            if (rhi < nbr)
                for (int32_t cc = c0; cc <= c1; ++cc) visit(grp, rhi, cc);
            const int32_t r0 = std::max(rlo + 1, 0), r1 = std::min(rhi - 1, nbr - 1);
            if (clo >= 0)
                for (int32_t rr = r0; rr <= r1; ++rr) visit(grp, rr, clo);
            if (chi < nbc)
                for (int32_t rr = r0; rr <= r1; ++rr) visit(grp, rr, chi);
            if (best <= 1) break;
        }
    }
    return best;
}

void CPairPass::Impl::FindPairsOf(const PairPatchViews& patches, uint32_t i, PairScratch& sc,
                                  std::vector<CPairPass::Pair>& out) {
    const PairPatchView& p = patches[i];
    if (!windowPass || p.classIdx < 0 || p.edgeCount == 0) return;
    const CEdgeGrid& g = useAll ? allGrid : classGrids[classSlot[p.classIdx]];
    const int32_t s = g.shift();
    const int32_t R = window;
    const int32_t hm = static_cast<int32_t>(std::min<int64_t>(hmax, std::numeric_limits<int32_t>::max()));
    const int32_t hm1 = hm < std::numeric_limits<int32_t>::max() ? hm + 1 : hm;
    GroupSourceCells(p, sc.src);
    const uint32_t mark = i + 1;
    sc.touched.clear();
    const bool ennSeeds = needs.enn;
    int64_t hint = H_NONE;
    for (const SourceGroup& grp : sc.src.groups) {
        const int32_t top = grp.r0 - R, bottom = grp.r1 + R, left = grp.c0 - R, right = grp.c1 + R;
        const int32_t br0 = std::max(top, 0) >> s, br1 = std::min(bottom >> s, g.bucketRows() - 1);
        const int32_t bc0 = std::max(left, 0) >> s, bc1 = std::min(right >> s, g.bucketCols() - 1);
        const int32_t* fp = sc.src.packed.data() + grp.pfirst;
        const int32_t side = g.side();
        const CEdgeGrid::Entry* entries = g.entries();
        for (int32_t rr = br0; rr <= br1; ++rr) {
            for (int32_t cc = bc0; cc <= bc1; ++cc) {
                if (GapSquare(grp.r0, grp.r1, rr << s, (rr << s) + side - 1, grp.c0, grp.c1, cc << s,
                              (cc << s) + side - 1) > hm)
                    continue;
                const CEdgeGrid::Run* rend = g.runsEnd(rr, cc);
                for (const CEdgeGrid::Run* run = g.firstRunAfter(rr, cc, i); run != rend; ++run) {
                    const int32_t run_gap =
                        static_cast<int32_t>(GapSquare(grp.r0, grp.r1, run->r0, run->r1, grp.c0, grp.c1, run->c0, run->c1));
                    if (run_gap > hm) continue;
                    const uint32_t j = run->patch;
                    const bool seen = sc.stamp[j] == mark;
                    // Cells of two patches are distinct, so 1 is the smallest
                    // distance there is: once found, nothing is closer.
                    if (seen && (run_gap >= sc.pairH[j] || sc.pairH[j] <= 1)) continue;
                    const bool same_class = ennSeeds && patchClass[j] == p.classIdx;
                    // A pair of another class counts only within the radius;
                    // one of the same class also seeds the nearest-neighbour
                    // search beyond it, and only when closer than the seeds
                    // so far (a distance at the bound changes neither).
                    const int32_t bound =
                        seen ? sc.pairH[j]
                             : same_class ? std::max(hm1, static_cast<int32_t>(std::min<int64_t>(
                                                              hint, std::numeric_limits<int32_t>::max())))
                                          : hm1;
                    const int32_t best = minSquareRun(fp, grp.pcount, entries + run->first, run->count, grp, bound);
                    if (best == std::numeric_limits<int32_t>::max()) continue;
                    if (same_class && best < hint) hint = best;
                    if (best > hm) continue;
                    if (!seen) {
                        sc.stamp[j] = mark;
                        sc.touched.push_back(j);
                    }
                    sc.pairH[j] = best;
                }
            }
        }
    }
    if (ennSeeds) ennHint[i] = hint;
    std::sort(sc.touched.begin(), sc.touched.end());
    for (uint32_t j : sc.touched) out.push_back(CPairPass::Pair{j, sc.pairH[j]});
}

void CPairPass::FindPairs(size_t bgn, size_t end, PairList& out) const {
    Impl& m = *m_Impl;
    out.bgn = bgn;
    out.count = end - bgn;
    out.offsets.clear();
    out.pairs.clear();
    out.offsets.reserve(out.count + 1);
    ScratchLease lease(m.scratch);
    for (size_t i = bgn; i < end; ++i) {
        out.offsets.push_back(static_cast<uint32_t>(out.pairs.size()));
        m.FindPairsOf(m_Patches, static_cast<uint32_t>(i), *lease, out.pairs);
    }
    out.offsets.push_back(static_cast<uint32_t>(out.pairs.size()));
}

void CPairPass::AddPairs(size_t index, const PairList& list) {
    Impl& m = *m_Impl;
    const uint32_t i = static_cast<uint32_t>(index);
    const PairPatchView& p = m_Patches[i];
    if (p.classIdx >= 0 && p.edgeCount > 0 && m.windowPass) {
        const size_t k = index - list.bgn;
        const Pair* first = list.pairs.data() + list.offsets[k];
        const Pair* last = list.pairs.data() + list.offsets[k + 1];
        Impl::Sums& si = m.sums[i];
        const double* sim_row =
            m.similarity.empty() ? nullptr : m.similarity.data() + static_cast<size_t>(p.classIdx) * m.classDim;
        for (const Pair* pr = first; pr != last; ++pr) {
            const uint32_t j = pr->patch;
            const int32_t h = pr->h;
            Impl::Sums& sj = m.sums[j];
            if (m.needs.enn && sj.classIdx == p.classIdx) {
                if (h < m.bestH[i]) m.bestH[i] = h;
                if (h < m.bestH[j]) m.bestH[j] = h;
            }
            double weight;
            if (static_cast<size_t>(h) < m.weightOf.size()) {
                if (!m.withinOf[static_cast<size_t>(h)]) continue;
                weight = m.weightOf[static_cast<size_t>(h)];
            } else {
                const double D = h == 1 ? 1.0 : std::sqrt(static_cast<double>(h));
                if (!(D <= m.radius)) continue;
                weight = 1.0 / (D * D);
            }
            if (m.needs.prox && sj.classIdx == p.classIdx) {
                si.prox += sj.area * weight;
                sj.prox += p.area * weight;
            }
            if (m.needs.simi) {
                const double sv = sim_row ? sim_row[sj.classIdx] : 0.0;
                si.simi += sj.area * sv * weight;
                sj.simi += p.area * sv * weight;
            }
        }
    }
    if (m.needs.prox) *p.prox = m.sums[i].prox;
    if (m.needs.simi) *p.simi = m.sums[i].simi;
}

void CPairPass::ProcessPatch(size_t i) {
    FindPairs(i, i + 1, m_Single);
    AddPairs(i, m_Single);
}

void CPairPass::FinishNearest(bool parallel) {
    Impl& m = *m_Impl;
    if (!m.needs.enn) return;
    const size_t n = m_Patches.size();
    // Within the radius the pairs have given the nearest neighbour already;
    // beyond it the class grid is searched.
    auto wanted = [&](size_t i) {
        const PairPatchView& p = m_Patches[i];
        return p.classIdx >= 0 && p.edgeCount > 0 && m.classPatchCount[p.classIdx] >= 2;
    };
    auto found = [&](size_t i) { return m.windowPass && m.bestH[i] <= m.hmax; };
    if (!(m.windowPass && m.useAll))
        for (size_t i = 0; i < n; ++i)
            if (wanted(i) && !found(i)) m.BuildClassGrid(m_Patches, m.classSlot[m_Patches[i].classIdx], parallel);
    auto body = [&](size_t bgn, size_t end) {
        SourceBuffers src;
        for (size_t i = bgn; i < end; ++i) {
            if (!wanted(i)) continue;
            const int64_t c = found(i) ? m.bestH[i]
                                       : m.NearestOther(m_Patches, static_cast<uint32_t>(i),
                                                        std::min(m.bestH[i], m.ennHint[i]), src);
            if (c == H_NONE) continue;
            const double D = c == 1 ? 1.0 : std::sqrt(static_cast<double>(c));
            double& enn = *m_Patches[i].enn;
            if (enn < 0.0 || enn > D) enn = D;
        }
    };
    if (parallel)
        ParallelBlocks(n, 256, body);
    else
        body(0, n);
}

int64_t CountJoinedPairs(const PairPatchViews& patches, double threshold, bool parallel) {
    // A negative (or undefined) threshold joins nothing; squaring it would
    // join patches as if it were positive.
    if (patches.size() < 2 || !(threshold >= 0.0)) return 0;
    const double x2 = threshold * threshold;
    const int32_t X = std::min(ClampWindow(threshold) + 1, MAX_WINDOW);
    if (x2 < 1.0) return 0;  // distinct cells lie at least 1 apart

    const size_t n = patches.size();
    std::vector<uint32_t> all(n);
    for (size_t i = 0; i < n; ++i) all[i] = static_cast<uint32_t>(i);
    int32_t max_row = 0, max_col = 0;
    Extent(patches, max_row, max_col);
    CEdgeGrid g;
    g.Build(patches, all, max_row, max_col, 4, parallel);
    const int32_t s = g.shift();

    // Each pair is counted at its earlier patch; the count is a whole
    // number, so the blocks may add theirs in any order.
    ScratchPool pool(n);
    std::atomic<int64_t> total(0);
    auto body = [&](size_t bgn, size_t end) {
        ScratchLease lease(pool);
        std::vector<uint32_t>& stamp = (*lease).stamp;
        SourceBuffers& sb = (*lease).src;
        int64_t joined = 0;
        for (size_t idx = bgn; idx < end; ++idx) {
            const uint32_t i = static_cast<uint32_t>(idx);
            const uint32_t mark = i + 1;
            GroupSourceCells(patches[i], sb);
            for (const SourceGroup& grp : sb.groups) {
                const int32_t top = grp.r0 - X, bottom = grp.r1 + X, left = grp.c0 - X, right = grp.c1 + X;
                const int32_t br0 = std::max(top, 0) >> s, br1 = std::min(bottom >> s, g.bucketRows() - 1);
                const int32_t bc0 = std::max(left, 0) >> s, bc1 = std::min(right >> s, g.bucketCols() - 1);
                const int32_t* fp = sb.packed.data() + grp.pfirst;
                for (int32_t rr = br0; rr <= br1; ++rr) {
                    for (int32_t cc = bc0; cc <= bc1; ++cc) {
                        const CEdgeGrid::Run* rend = g.runsEnd(rr, cc);
                        for (const CEdgeGrid::Run* run = g.firstRunAfter(rr, cc, i); run != rend; ++run) {
                            if (stamp[run->patch] == mark) continue;
                            if (static_cast<double>(GapSquare(grp.r0, grp.r1, run->r0, run->r1, grp.c0, grp.c1,
                                                              run->c0, run->c1)) > x2)
                                continue;
                            const CEdgeGrid::Entry* x = g.entries() + run->first;
                            const CEdgeGrid::Entry* xe = x + run->count;
                            for (; x != xe; ++x) {
                                const int32_t h = MinSquarePacked(fp, grp.pcount, x->row, x->col);
                                if (static_cast<double>(h) <= x2) {
                                    stamp[run->patch] = mark;
                                    ++joined;
                                    break;
                                }
                            }
                        }
                    }
                }
            }
        }
        total += joined;
    };
    if (parallel)
        ParallelBlocks(n, 256, body);
    else
        body(0, n);
    return total.load();
}

}  // namespace vlm
