// Patch labelling: an iterative flood fill over the class layer that labels
// every patch, measures it while filling it, and builds the landscape.
#include "scanner.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "cellstack.h"
#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "model_cat.h"
#include "patch.h"
#include "progress.h"
#include "table_classdescriptors.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

namespace {

constexpr int32_t kNeighborhoodRuleId = 30010;  // NEIGHBORHOOD_RULE
const wchar_t* const kDataError = L"Data error encountered: ";

// Kinds of a stored index, by the class distribution's predicates.
enum CellKind : unsigned char {
    ckOutsideBackground = 0,  // negative (or no-data) and background
    ckInsideBackground = 1,   // 2 or more and background
    ckOutsideClass = 2,       // negative, not background
    ckForeground = 3,         // 2 or more, not background
};

// One bit per store cell, addressed by the linear store position
// (row * store columns + column): the visited and queued marks of a scan.
class CStoreBits {
public:
    CStoreBits(int64_t rows, int64_t cols) : m_Words(static_cast<size_t>((rows * cols + 63) / 64), 0u) {}
    bool Test(int64_t pos) const { return Test(m_Words.data(), pos); }
    void Set(int64_t pos) { Set(m_Words.data(), pos); }
    uint64_t* data() { return m_Words.data(); }

    static bool Test(const uint64_t* words, int64_t pos) { return (words[pos >> 6] >> (pos & 63)) & 1u; }
    static void Set(uint64_t* words, int64_t pos) { words[pos >> 6] |= uint64_t(1) << (pos & 63); }

private:
    std::vector<uint64_t> m_Words;
};

// Patch records of one class are made in blocks, so that the records of a
// class lie side by side in memory: the later passes over the patches of a
// class (class sums, scores) then read memory in order. Every patch is
// handed out as a shared pointer that shares the ownership of its block; a
// block is freed with the last patch of it that anyone holds.
class CPatchBlock {
public:
    explicit CPatchBlock(size_t capacity)
        : m_Storage(new unsigned char[capacity * sizeof(CPatch) + alignof(CPatch)]), m_Capacity(capacity) {
        void* p = m_Storage.get();
        size_t space = capacity * sizeof(CPatch) + alignof(CPatch);
        m_First = static_cast<CPatch*>(std::align(alignof(CPatch), capacity * sizeof(CPatch), p, space));
    }
    CPatchBlock(const CPatchBlock&) = delete;
    CPatchBlock& operator=(const CPatchBlock&) = delete;
    ~CPatchBlock() {
        for (size_t i = 0; i < m_Used; ++i) m_First[i].~CPatch();
    }
    bool full() const { return m_Used == m_Capacity; }
    size_t capacity() const { return m_Capacity; }
    CPatch* Make(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        CPatch* p = new (m_First + m_Used) CPatch(class_idx, patch_id, row, col);
        ++m_Used;
        return p;
    }

private:
    std::unique_ptr<unsigned char[]> m_Storage;
    CPatch* m_First = nullptr;
    size_t m_Capacity;
    size_t m_Used = 0;
};

class CPatchArena {
public:
    void Reset(size_t class_slots) {
        m_Blocks.clear();
        m_Blocks.resize(class_slots);
    }
    std::shared_ptr<CPatch> Make(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        if (class_idx < 0 || static_cast<size_t>(class_idx) >= m_Blocks.size())
            return std::make_shared<CPatch>(class_idx, patch_id, row, col);
        std::shared_ptr<CPatchBlock>& block = m_Blocks[static_cast<size_t>(class_idx)];
        if (!block || block->full()) {
            // Blocks grow from 8 to 1024 records, so small landscapes stay small.
            const size_t next = block ? std::min<size_t>(block->capacity() * 2, 1024) : 8;
            block = std::make_shared<CPatchBlock>(next);
        }
        return std::shared_ptr<CPatch>(block, block->Make(class_idx, patch_id, row, col));
    }

private:
    std::vector<std::shared_ptr<CPatchBlock>> m_Blocks;  // current block per class index
};

// Smallest perimeter, in cell sides, of `a` cells.
double MinimumPerimeter(int64_t a) {
    int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(a)));
    while (m * m > a) --m;
    while ((m + 1) * (m + 1) <= a) ++m;
    if (a == m * m) return 4.0 * m;
    if (a <= m * (m + 1)) return 4.0 * m + 2.0;
    return 4.0 * (m + 1);
}

class CScanner : public IScanner {
public:
    CScanner(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<IProgressReporter>& progress)
        : m_PatchCounter(1),
          m_NeighborCount(4),
          m_Model(model),
          m_Progress(progress ? progress : MakeProgressReporter(true)),
          m_CellStack(1024) {}

    std::shared_ptr<CLandscape> ScanLandscape(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                              const std::shared_ptr<ILayer_INT32>& layer_pid) override;
    void ReleaseScan() override {
        m_Landscape.reset();
        m_ClassDistro.reset();
        m_LayerLnd.reset();
        m_LayerPid.reset();
    }

private:
    std::shared_ptr<CPatch> FloodFillPatch(int32_t row, int32_t col, CStoreBits& visited, CStoreBits& queued,
                                           int32_t neighbours, bool write_ids);
    std::shared_ptr<CPatch> NewPatch(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        return m_PatchArena.Make(class_idx, patch_id, row, col);
    }
    void CheckLayers(const ILayer_INT32& lnd, const ILayer_INT32* pid, int32_t neighbours) const;

    // Kind of a stored index; indices outside the census count as classes
    // outside the landscape.
    unsigned char KindOf(int32_t v) const {
        const uint32_t k = static_cast<uint32_t>(v + m_KindBias);
        return k < m_KindCount ? m_Kinds[k] : static_cast<unsigned char>(ckOutsideClass);
    }

    int32_t m_PatchCounter;
    int32_t m_NeighborCount;
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<CLandscape> m_Landscape;
    std::shared_ptr<ILayer_INT32> m_LayerLnd;
    std::shared_ptr<ILayer_INT32> m_LayerPid;
    std::shared_ptr<IProgressReporter> m_Progress;
    CCellStack m_CellStack;
    std::shared_ptr<CClassDISTRO> m_ClassDistro;

    // Scan state: the store of both layers, the kind table of the indices
    // and the classes already registered from inside the landscape.
    const int32_t* m_Cells = nullptr;
    int32_t* m_PidCells = nullptr;
    int64_t m_Stride = 0;
    int64_t m_Offsets[8] = {};
    std::vector<unsigned char> m_Kinds;
    int32_t m_KindBias = 0;
    uint32_t m_KindCount = 0;
    std::vector<unsigned char> m_InsideRegistered;
    std::vector<unsigned char> m_OutsideRegistered;
    std::vector<std::pair<int32_t, int32_t>> m_EdgeBuffer;
    CPatchArena m_PatchArena;
};

void CScanner::CheckLayers(const ILayer_INT32& lnd, const ILayer_INT32* pid, int32_t neighbours) const {
    if (neighbours != 4 && neighbours != 8) {
        throw vlm_exception(kDataError,
                            wfmt(L"the neighbour rule (NEIGHBORHOOD_RULE) is %d; it must be 4 or 8.", neighbours));
    }
    const int32_t rows = lnd.get_StoreRowCount();
    const int32_t cols = lnd.get_StoreColCount();
    if (rows > 32767 || cols > 32767) {
        throw vlm_exception(kDataError,
                            wfmt(L"the layer's store has %d rows and %d columns; patch analysis takes at most "
                                 L"32767 of each.",
                                 rows, cols));
    }
    if (lnd.get_RowBgn() < 1 || lnd.get_ColBgn() < 1 || lnd.get_RowEnd() > rows - 1 ||
        lnd.get_ColEnd() > cols - 1) {
        throw vlm_exception(kDataError, L"the class layer has no frame around its data cells.");
    }
    if (pid != nullptr && (pid->get_StoreRowCount() != rows || pid->get_StoreColCount() != cols)) {
        throw vlm_exception(kDataError,
                            wfmt(L"the patch-id layer's store (%d x %d) differs from the class layer's (%d x %d).",
                                 pid->get_StoreRowCount(), pid->get_StoreColCount(), rows, cols));
    }
}

std::shared_ptr<CLandscape> CScanner::ScanLandscape(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                                    const std::shared_ptr<ILayer_INT32>& layer_pid) {
    assert(layer_lnd && "layer_lnd");
    if (!layer_lnd) throw vlm_exception(kDataError, L"no class layer to scan.");

    // 1. Class distribution of the layer's census and the class descriptors.
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = m_Model->get_ClassDescriptors();
    std::shared_ptr<ICensus> census = layer_lnd->get_Census();
    if (!tbl_cd) throw vlm_exception(kDataError, L"the landscape layer has no class descriptors.");
    if (!census) throw vlm_exception(kDataError, L"the landscape layer has no class census.");
    if (tbl_cd->get_IdxEnd() < census->idx_end() || tbl_cd->get_IdxBegin() > census->idx_bgn(false)) {
        throw vlm_exception(kDataError, L"the class descriptors do not match the classes of the landscape layer.");
    }
    m_ClassDistro = CreateClassDistro(census, tbl_cd);

    // 2. No foreground cell: no landscape.
    if (m_ClassDistro->get_ForegroundCellCount() < 1.0) return std::shared_ptr<CLandscape>();

    // 3. Scan settings; refuse what patch coordinates cannot hold.
    const int32_t neighbours = m_Model->get_NumericInt(kNeighborhoodRuleId);
    CheckLayers(*layer_lnd, layer_pid.get(), neighbours);
    const bool write_ids = static_cast<bool>(layer_pid);
    m_PatchCounter = 1;
    m_NeighborCount = neighbours;
    m_LayerLnd = layer_lnd;
    m_LayerPid = layer_pid;
    m_Landscape = CreateLandscape(m_Model, m_ClassDistro, m_Progress);

    // 4. No fill needs more stack than the largest class has cells.
    const int32_t max_count = census->get_MaxCount();
    if (static_cast<int64_t>(m_CellStack.get_Capacity()) < max_count) m_CellStack.Reserve(max_count);

    try {
        // Index kinds and the store of both layers.
        const int32_t idx_end = m_ClassDistro->idx_end();
        const auto& bg = m_ClassDistro->BackgroundFlags();
        m_KindBias = idx_end - 1;
        m_KindCount = static_cast<uint32_t>(2 * idx_end - 1);
        m_Kinds.assign(m_KindCount, ckOutsideClass);
        for (int32_t v = -(idx_end - 1); v <= idx_end - 1; ++v) {
            const int32_t a = v < 0 ? -v : v;
            const bool background = static_cast<size_t>(a) < bg.size() && bg[static_cast<size_t>(a)] != 0;
            const bool outside = v < 0 || a == 1;
            unsigned char kind;
            if (outside)
                kind = background ? ckOutsideBackground : ckOutsideClass;
            else
                kind = background ? ckInsideBackground : ckForeground;
            m_Kinds[static_cast<size_t>(v + m_KindBias)] = kind;
        }
        m_InsideRegistered.assign(static_cast<size_t>(idx_end), 0);
        m_PatchArena.Reset(static_cast<size_t>(idx_end));
        // The patches alone own their blocks once the scan ends, however it ends.
        struct ArenaRelease {
            CPatchArena& arena;
            ~ArenaRelease() { arena.Reset(0); }
        } arena_release{m_PatchArena};
        m_OutsideRegistered.assign(static_cast<size_t>(idx_end), 0);

        const int32_t store_rows = layer_lnd->get_StoreRowCount();
        const int32_t store_cols = layer_lnd->get_StoreColCount();
        m_Cells = layer_lnd->get_CellPtr(0, 0);
        m_PidCells = write_ids ? layer_pid->get_CellPtr(0, 0) : nullptr;
        m_Stride = store_cols;
        for (int i = 0; i < 8; ++i) {
            m_Offsets[i] = NEIGHBOR_OFFSETS[NEIGHBOR_ROW][i] * m_Stride + NEIGHBOR_OFFSETS[NEIGHBOR_COL][i];
        }

        // 5. Visited and queued maps of the whole store.
        CStoreBits visited(store_rows, store_cols);
        CStoreBits queued(store_rows, store_cols);

        // 6. The background class is registered first.
        m_Landscape->FindOrAddClass(2, false);

        // 7.
        const int32_t row_bgn = layer_lnd->get_RowBgn();
        const int32_t row_end = layer_lnd->get_RowEnd();
        const int32_t col_bgn = layer_lnd->get_ColBgn();
        const int32_t col_end = layer_lnd->get_ColEnd();
        m_Progress->SetRange(row_bgn, row_end);
        m_Progress->SetText1(L"Scanning landscape for patches.");

        // 8. Row-major scan.
        CLandscapeDATA& data = m_Landscape->m_Data;
        for (int32_t r = row_bgn; r < row_end; ++r) {
            m_Progress->SetPosition(r);
            const int32_t* row_cells = m_Cells + r * m_Stride;
            for (int32_t c = col_bgn; c < col_end; ++c) {
                if (visited.Test(r * m_Stride + c)) continue;
                const int32_t v = row_cells[c];
                const unsigned char kind = KindOf(v);
                const int32_t* p = row_cells + c;
                if (kind == ckInsideBackground || kind == ckOutsideBackground) {
                    if (v >= 0) {
                        for (int i = 0; i < 4; ++i) {
                            if (p[m_Offsets[i]] < 0) data.m_BackBoundarySides += 1.0;
                        }
                    }
                } else if (v < 0) {
                    const int32_t cls = -v;
                    if (static_cast<size_t>(cls) >= m_OutsideRegistered.size() || !m_OutsideRegistered[cls]) {
                        m_Landscape->FindOrAddClass(cls, false);
                        if (static_cast<size_t>(cls) < m_OutsideRegistered.size()) m_OutsideRegistered[cls] = 1;
                    }
                } else {
                    for (int i = 0; i < 4; ++i) {
                        if (p[m_Offsets[i]] < 0) {
                            data.m_BoundaryPatchSeeds += 1.0;
                            break;
                        }
                    }
                    std::shared_ptr<CPatch> patch = FloodFillPatch(r, c, visited, queued, neighbours, write_ids);
                    if (patch) m_Landscape->AddPatch(patch);
                }
            }
        }

        // 9. Patches by class (identifiers kept; scan order within a class).
        std::stable_sort(m_Landscape->m_Patches.begin(), m_Landscape->m_Patches.end(),
                         [](const std::shared_ptr<CPatch>& a, const std::shared_ptr<CPatch>& b) {
                             return a->ClassIDX < b->ClassIDX;
                         });

        // 10.
        m_Landscape->AttachClassDescriptors(tbl_cd);
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return m_Landscape;
}

std::shared_ptr<CPatch> CScanner::FloodFillPatch(int32_t row, int32_t col, CStoreBits& visited, CStoreBits& queued,
                                                 int32_t neighbours, bool write_ids) {
    m_CellStack.Clear();
    if (visited.Test(row * m_Stride + col)) return std::shared_ptr<CPatch>();

    const int32_t d = m_Cells[row * m_Stride + col];
    if (static_cast<size_t>(d) >= m_InsideRegistered.size() || !m_InsideRegistered[d]) {
        m_Landscape->FindOrAddClass(d, true);
        if (static_cast<size_t>(d) < m_InsideRegistered.size()) m_InsideRegistered[d] = 1;
    }
    const int32_t patch_id = m_PatchCounter++;
    std::shared_ptr<CPatch> patch = NewPatch(d, patch_id, row, col);
    queued.Set(row * m_Stride + col);

    m_EdgeBuffer.clear();
    int64_t contiguity = 0;
    int32_t int_like = 0, int_true = 0, int_back = 0, ext_like = 0, ext_true = 0, ext_back = 0;
    // Locals for the inner loop (no member reloads through possible aliases).
    const int32_t k = neighbours;
    const int32_t* const cells = m_Cells;
    int32_t* const pid_cells = m_PidCells;
    uint64_t* const vis = visited.data();
    uint64_t* const que = queued.data();
    const int64_t stride = m_Stride;
    const int64_t o0 = m_Offsets[0], o1 = m_Offsets[1], o2 = m_Offsets[2], o3 = m_Offsets[3];
    const int64_t o4 = m_Offsets[4], o5 = m_Offsets[5], o6 = m_Offsets[6], o7 = m_Offsets[7];
    const int64_t offsets[8] = {o0, o1, o2, o3, o4, o5, o6, o7};
    const unsigned char* const kinds = m_Kinds.data();
    const int32_t kind_bias = m_KindBias;
    const uint32_t kind_count = m_KindCount;
    const auto kind_of = [=](int32_t v) {
        const uint32_t i = static_cast<uint32_t>(v + kind_bias);
        return i < kind_count ? kinds[i] : static_cast<unsigned char>(ckOutsideClass);
    };

    int32_t cur_col = col, cur_row = row;
    for (;;) {
        const int64_t pos = cur_row * stride + cur_col;
        const int32_t* p = cells + pos;
        if (*p == d && !CStoreBits::Test(vis, pos)) {
            assert(cur_row >= 1 && cur_col >= 1);
            CStoreBits::Set(vis, pos);
            if (write_ids) pid_cells[pos] = patch_id;

            // Contiguity: like neighbours in all eight directions, whatever
            // the rule (2 orthogonal, 1 diagonal, 1 for the cell itself).
            const int32_t nN = p[o0], nE = p[o1], nS = p[o2], nW = p[o3];
            contiguity += 1 + 2 * ((nN == d) + (nE == d) + (nS == d) + (nW == d)) +
                          ((p[o4] == d) + (p[o5] == d) + (p[o6] == d) + (p[o7] == d));

            // Sides and the neighbours still to fill.
            bool edge = false;
            for (int i = 0; i < k; ++i) {
                const int32_t n = i == 0 ? nN : i == 1 ? nE : i == 2 ? nS : i == 3 ? nW : p[offsets[i]];
                const bool orthogonal = i < 4;
                if (n == d) {
                    if (orthogonal) ++int_like;
                    const int64_t npos = pos + offsets[i];
                    if (!CStoreBits::Test(que, npos) && !CStoreBits::Test(vis, npos)) {
                        CStoreBits::Set(que, npos);
                        if (!m_CellStack.Push(cur_col + NEIGHBOR_OFFSETS[NEIGHBOR_COL][i],
                                              cur_row + NEIGHBOR_OFFSETS[NEIGHBOR_ROW][i]))
                            throw std::bad_alloc();
                    }
                    continue;
                }
                if (!orthogonal) continue;
                edge = true;
                const unsigned char kind = kind_of(n);
                if (kind == ckOutsideBackground)
                    ++ext_back;
                else if (n >= 0)
                    (kind == ckInsideBackground) ? ++int_back : ++int_true;
                else if (-n == d)
                    ++ext_like;
                else
                    ++ext_true;
            }
            // The edge cells gather in a buffer kept from patch to patch and
            // go to the patch all at once when the fill ends.
            patch->AddCell(static_cast<int16_t>(cur_row), static_cast<int16_t>(cur_col), false);
            if (edge) m_EdgeBuffer.emplace_back(cur_row, cur_col);
        }
        if (!m_CellStack.Pop(cur_col, cur_row)) break;
    }

    // Edge cells, counts and shape values.
    CPatch& pt = *patch;
    pt.EdgeCells.assign(m_EdgeBuffer.begin(), m_EdgeBuffer.end());
    pt.intLikeAdj = int_like;
    pt.intTrueAdj = int_true;
    pt.intBackAdj = int_back;
    pt.extLikeAdj = ext_like;
    pt.extTrueAdj = ext_true;
    pt.extBackAdj = ext_back;
    const int32_t perimeter = int_true + int_back + ext_like + ext_true + ext_back;
    pt.PerimeterSurfaceCount = perimeter;
    const double A = pt.CellCount;
    const double P = perimeter;
    const double s = m_LayerLnd->get_CellSize();
    pt.SHAPE = P / MinimumPerimeter(static_cast<int64_t>(A));
    pt.PARA = P * 10000.0 / (s * A);
    pt.FRAC = (s * s * A == 1.0) ? 1.0 : 2.0 * std::log(0.25 * P * s) / std::log(s * s * A);
    pt.CONTIG = (static_cast<double>(contiguity) / A - 1.0) / 12.0;
    return patch;
}

}  // namespace

std::shared_ptr<IScanner> CreateScanner(const std::shared_ptr<IModel_CAT>& model,
                                        const std::shared_ptr<IProgressReporter>& progress) {
    return std::make_shared<CScanner>(model, progress);
}

}  // namespace vlm
