// Patch labelling: an iterative flood fill over the class layer that labels
// every patch, measures it while filling it, and builds the landscape.
#include "scanner.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "cellstack.h"
#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "landscape_workahead.h"
#include "largearray.h"
#include "largelist.h"
#include "layer.h"
#include "model_cat.h"
#include "parallel.h"
#include "patch.h"
#include "progress.h"
#include "stencil.h"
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
        for (size_t i = 0; i < m_Built; ++i) m_First[i].~CPatch();
    }
    bool full() const { return m_Used == m_Capacity; }
    size_t capacity() const { return m_Capacity; }
    // Hands the records out again from the first (only when nobody else
    // holds the block): each is made anew in its place, its lists keeping
    // their room.
    void Rewind() { m_Used = 0; }
    CPatch* Make(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        CPatch* p = m_First + m_Used;
        if (m_Used < m_Built) {
            std::vector<double> core_areas = std::move(p->CoreAreas);
            std::vector<std::pair<int32_t, int32_t>> edge_cells = std::move(p->EdgeCells);
            p->~CPatch();
            new (p) CPatch(class_idx, patch_id, row, col);
            core_areas.clear();
            edge_cells.clear();
            p->CoreAreas = std::move(core_areas);
            p->EdgeCells = std::move(edge_cells);
        } else {
            new (p) CPatch(class_idx, patch_id, row, col);
            ++m_Built;
        }
        ++m_Used;
        return p;
    }

private:
    std::unique_ptr<unsigned char[]> m_Storage;
    CPatch* m_First = nullptr;
    size_t m_Capacity;
    size_t m_Used = 0;   // records handed out in this scan
    size_t m_Built = 0;  // records alive in the block
};

// The blocks of every class index. After a scan whose patches are all gone
// again (a moving window's), the next scan takes the same blocks and records
// again; otherwise every scan starts with new blocks.
class CPatchArena {
public:
    // Before a scan: the blocks kept from the last scan are taken again
    // when nobody else holds any of them (its landscape is gone).
    void Reset(size_t class_slots) {
        if (!Reusable()) m_Blocks.clear();
        m_Blocks.resize(class_slots);
        m_Records = 0;
        for (auto& blocks : m_Blocks)
            for (auto& block : blocks) {
                block->Rewind();
                m_Records += block->capacity();
            }
        m_Current.assign(class_slots, 0);
    }
    // After a scan: a few blocks are kept for the next one; many go, and
    // the patches alone then own them.
    void Release() {
        if (m_Records > kKeptRecords) {
            m_Blocks.clear();
            m_Records = 0;
        }
        m_Current.clear();
    }
    std::shared_ptr<CPatch> Make(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        if (class_idx < 0 || static_cast<size_t>(class_idx) >= m_Blocks.size())
            return std::make_shared<CPatch>(class_idx, patch_id, row, col);
        std::vector<std::shared_ptr<CPatchBlock>>& blocks = m_Blocks[static_cast<size_t>(class_idx)];
        size_t& current = m_Current[static_cast<size_t>(class_idx)];
        while (current < blocks.size() && blocks[current]->full()) ++current;
        if (current == blocks.size()) {
            // Blocks grow from 8 to 1024 records, so small landscapes stay small.
            const size_t next = blocks.empty() ? 8 : std::min<size_t>(blocks.back()->capacity() * 2, 1024);
            blocks.push_back(std::make_shared<CPatchBlock>(next));
            m_Records += next;
        }
        const std::shared_ptr<CPatchBlock>& block = blocks[current];
        return std::shared_ptr<CPatch>(block, block->Make(class_idx, patch_id, row, col));
    }

private:
    bool Reusable() const {
        for (const auto& blocks : m_Blocks)
            for (const auto& block : blocks)
                if (block.use_count() != 1) return false;
        return true;
    }
    static constexpr size_t kKeptRecords = 4096;
    std::vector<std::vector<std::shared_ptr<CPatchBlock>>> m_Blocks;  // blocks per class index, in order
    std::vector<size_t> m_Current;  // the block in use per class index
    size_t m_Records = 0;           // records of all blocks
};

// Side kinds of an orthogonal neighbour, seen from a patch cell of value d:
// like, then (for another value) true, background inside the landscape, like,
// true, background outside it. A cell's four sides form one of 126 multisets.
enum SideKind { skIntLike, skIntTrue, skIntBack, skExtLike, skExtTrue, skExtBack, skCount };

constexpr uint16_t kFilled = 0x8000;

// The cell codes of a scan: bits 0-7 tell which of the neighbours N, E, S, W,
// NE, SE, SW, NW hold the cell's own value, bits 8-15 the multiset of the kinds
// of its four sides (below 128), bit 15 (kFilled) is set once the fill has
// reached the cell (queued and visited alike: every cell the fill queues is
// visited before it ends). The fill reads one code per cell instead of three
// rows of the class layer.
class CSideTable {
public:
    CSideTable() {
        int32_t next = 0;
        for (int a = 0; a < skCount; ++a)
            for (int b = 0; b < skCount; ++b)
                for (int c = 0; c < skCount; ++c)
                    for (int d = 0; d < skCount; ++d) {
                        int counts[skCount] = {};
                        ++counts[a];
                        ++counts[b];
                        ++counts[c];
                        ++counts[d];
                        uint64_t packed = 0;
                        for (int k = 0; k < skCount; ++k) packed |= static_cast<uint64_t>(counts[k]) << (kFieldBits * k);
                        int32_t id = -1;
                        for (int32_t i = 0; i < next; ++i)
                            if (m_Packed[i] == packed) id = i;
                        if (id < 0) {
                            id = next++;
                            m_Packed[id] = packed;
                        }
                        m_Id[((a * skCount + b) * skCount + c) * skCount + d] = static_cast<uint8_t>(id);
                    }
    }
    // The multiset id of the kinds of the sides N, E, S, W.
    uint8_t Id(int a, int b, int c, int d) const { return m_Id[((a * skCount + b) * skCount + c) * skCount + d]; }
    // The six counts of a multiset, packed in fields of kFieldBits bits.
    uint64_t Packed(uint8_t id) const { return m_Packed[id]; }

    static constexpr int kFieldBits = 10;  // a field takes 255 cells of 4 sides each
    static constexpr int kFlushCells = 255;

private:
    uint8_t m_Id[skCount * skCount * skCount * skCount] = {};
    uint64_t m_Packed[256] = {};
};

const CSideTable& SideTable() {
    static const CSideTable table;
    return table;
}

// The side counts of one fill, by kind: each cell's counts are added packed,
// and spilled into whole counts before a packed field can overflow.
struct CSideCounts {
    const CSideTable& table = SideTable();
    int64_t sides[skCount] = {0, 0, 0, 0, 0, 0};
    uint64_t packed = 0;
    int32_t cells = 0;

    // A cell by its code (the multiset of its sides' kinds in bits 8-14).
    void Add(unsigned code) {
        packed += table.Packed(static_cast<uint8_t>((code >> 8) & 0x7Fu));
        if (++cells == CSideTable::kFlushCells) Flush();
    }
    // Spills what is packed; called once more when the fill ends.
    void Flush() {
        constexpr uint64_t field = (uint64_t(1) << CSideTable::kFieldBits) - 1;
        for (int k = 0; k < skCount; ++k) sides[k] += static_cast<int64_t>((packed >> (CSideTable::kFieldBits * k)) & field);
        packed = 0;
        cells = 0;
    }
};

// Contiguity of a cell by its like-neighbour bits: 1 for the cell, 2 for each
// like orthogonal neighbour (bits 0-3), 1 for each like diagonal one (bits 4-7).
struct CContiguityTable {
    uint8_t value[256];
    constexpr CContiguityTable() : value() {
        for (int m = 0; m < 256; ++m) {
            int v = 1;
            for (int b = 0; b < 8; ++b)
                if (m & (1 << b)) v += b < 4 ? 2 : 1;
            value[m] = static_cast<uint8_t>(v);
        }
    }
    uint8_t operator[](unsigned m) const { return value[m]; }
};
constexpr CContiguityTable kContiguity;

// For each set of queued neighbours (bits N, E, S, W, NE, SE, SW, NW): the
// stack slot, above the top, of each neighbour's entry (the number of queued
// neighbours before it), and how many are queued.
struct CQueueSlots {
    uint8_t slot[256][8];
    uint8_t count[256];
    constexpr CQueueSlots() : slot(), count() {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int b = 0; b < 8; ++b) {
                slot[m][b] = static_cast<uint8_t>(n);
                if (m & (1 << b)) ++n;
            }
            count[m] = static_cast<uint8_t>(n);
        }
    }
};
constexpr CQueueSlots kQueueSlots;

// One step of a fill: the neighbours of the cell at `pos` (code `code`) that
// hold its value and are not reached yet are marked filled, and their entries
// (the cell's entry plus `step`) written to `top` on in the order N, E, S, W,
// then NE, SE, SW, NW. Answers the mask of the neighbours queued. Whether a
// neighbour is queued decides only where its entry goes, never a jump.
template <int K>
inline __attribute__((always_inline)) unsigned QueueNeighbours(uint16_t* codes, int64_t pos, int64_t stride,
                                                              unsigned code, uint64_t* top, uint64_t entry,
                                                              const uint64_t* step) {
    // The filled bits are gathered into the order of the like bits first,
    // then set for the neighbours queued.
    uint16_t* const n_at = codes + (pos - stride);
    uint16_t* const s_at = codes + (pos + stride);
    uint16_t* const w_at = codes + (pos - 1);
    uint16_t* const e_at = codes + (pos + 1);
    unsigned filled = (static_cast<unsigned>(*n_at) >> 15) | (static_cast<unsigned>(*e_at) >> 14 & 2u) |
                      (static_cast<unsigned>(*s_at) >> 13 & 4u) | (static_cast<unsigned>(*w_at) >> 12 & 8u);
    if (K == 8) {
        filled |= (static_cast<unsigned>(n_at[1]) >> 11 & 16u) | (static_cast<unsigned>(s_at[1]) >> 10 & 32u) |
                  (static_cast<unsigned>(s_at[-1]) >> 9 & 64u) | (static_cast<unsigned>(n_at[-1]) >> 8 & 128u);
    }
    const unsigned go = code & ~filled & (K == 8 ? 0xFFu : 0x0Fu);
    // A cell that queues nothing (most of a patch's inner cells, whose
    // neighbours were queued before them) skips the writes.
    if (go != 0) {
        *n_at = static_cast<uint16_t>(*n_at | (go & 1u) << 15);
        *e_at = static_cast<uint16_t>(*e_at | (go & 2u) << 14);
        *s_at = static_cast<uint16_t>(*s_at | (go & 4u) << 13);
        *w_at = static_cast<uint16_t>(*w_at | (go & 8u) << 12);
        if (K == 8) {
            n_at[1] = static_cast<uint16_t>(n_at[1] | (go & 16u) << 11);
            s_at[1] = static_cast<uint16_t>(s_at[1] | (go & 32u) << 10);
            s_at[-1] = static_cast<uint16_t>(s_at[-1] | (go & 64u) << 9);
            n_at[-1] = static_cast<uint16_t>(n_at[-1] | (go & 128u) << 8);
        }
        // Every neighbour's entry is written to the slot it takes when queued
        // (a neighbour not queued writes the slot of the next one queued, or
        // the free slot above the new top).
        const uint8_t* const slot = kQueueSlots.slot[go];
        top[slot[0]] = entry + step[0];
        top[slot[1]] = entry + step[1];
        top[slot[2]] = entry + step[2];
        top[slot[3]] = entry + step[3];
        if (K == 8) {
            top[slot[4]] = entry + step[4];
            top[slot[5]] = entry + step[5];
            top[slot[6]] = entry + step[6];
            top[slot[7]] = entry + step[7];
        }
    }
    return go;
}

// The same step for fills that run beside others on one store (the bands of
// a scan on all cores, the patches filled again across their seams): only
// the neighbours in `like` are read or marked, so a fill never touches a cell
// of another fill. Inverted: a cell still to reach has its filled bit set
// (a patch filled once in pieces), and reaching it clears the bit.
template <int K, bool Inverted>
unsigned QueueNeighboursSafe(uint16_t* codes, int64_t pos, int64_t stride, unsigned like, uint64_t* top,
                             uint64_t entry, const uint64_t* step) {
    const int64_t offset[8] = {-stride, 1, stride, -1, 1 - stride, stride + 1, stride - 1, -stride - 1};
    unsigned go = 0;
    for (int k = 0; k < K; ++k) {
        if (!(like >> k & 1u)) continue;
        uint16_t& at = codes[pos + offset[k]];
        const bool reached = Inverted ? !(at & kFilled) : (at & kFilled) != 0;
        if (reached) continue;
        go |= 1u << k;
        at = static_cast<uint16_t>(Inverted ? at & ~kFilled : at | kFilled);
    }
    if (go != 0) {
        const uint8_t* const slot = kQueueSlots.slot[go];
        for (int k = 0; k < K; ++k) top[slot[k]] = entry + step[k];
    }
    return go;
}

// The eight neighbours N, E, S, W, NE, SE, SW, NW in a 3 x 3 block of
// bits: bit 3 * (row offset + 1) + (column offset + 1).
constexpr int kBlockBit[8] = {1, 5, 7, 3, 2, 8, 6, 0};

// From the filled bits of a 3 x 3 block around a cell to the filled bits of
// its neighbours in the order N, E, S, W, NE, SE, SW, NW, and back from
// neighbours to the block.
struct CBlockTables {
    uint8_t gather[512];
    uint8_t count[512];       // neighbours in a block (its centre left out)
    uint8_t contiguity[512];  // as kContiguity, by the block of like neighbours
    uint16_t scatter[256];
    constexpr CBlockTables() : gather(), count(), contiguity(), scatter() {
        for (int b = 0; b < 512; ++b) {
            int m = 0, n = 0, v = 1;
            for (int k = 0; k < 8; ++k)
                if (b & (1 << kBlockBit[k])) m |= 1 << k, ++n, v += k < 4 ? 2 : 1;
            gather[b] = static_cast<uint8_t>(m);
            count[b] = static_cast<uint8_t>(n);
            contiguity[b] = static_cast<uint8_t>(v);
        }
        for (int m = 0; m < 256; ++m) {
            int b = 0;
            for (int k = 0; k < 8; ++k)
                if (m & (1 << k)) b |= 1 << kBlockBit[k];
            scatter[m] = static_cast<uint16_t>(b);
        }
    }
};
constexpr CBlockTables kBlocks;
constexpr unsigned kOrthogonalBlock = 0xAAu;  // N, W, E, S in a block

// Smallest perimeter, in cell sides, of `a` cells.
double MinimumPerimeter(int64_t a) {
    int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(a)));
    while (m * m > a) --m;
    while ((m + 1) * (m + 1) <= a) ++m;
    if (a == m * m) return 4.0 * m;
    if (a <= m * (m + 1)) return 4.0 * m + 2.0;
    return 4.0 * (m + 1);
}

// Logarithms of a value that a scan works out again and again from a small
// whole number (a cell count, a perimeter) and the cell size: the same call
// gives the same bits, so each is worked out once per cell size.
class CLogCache {
public:
    void SetCellSize(double cell_size) {
        if (std::memcmp(&cell_size, &m_CellSize, sizeof cell_size) != 0) {
            m_CellSize = cell_size;
            std::fill(m_Known.begin(), m_Known.end(), 0);
        }
    }
    // std::log(value()), where value() depends only on n and the cell size.
    template <class Value>
    double Log(int64_t n, Value value) {
        if (n < 0 || n >= kSize) return std::log(value());
        const size_t i = static_cast<size_t>(n);
        if (m_Known.empty()) {
            m_Known.assign(kSize, 0);
            m_Logs.assign(kSize, 0.0);
        }
        if (!m_Known[i]) {
            m_Logs[i] = std::log(value());
            m_Known[i] = 1;
        }
        return m_Logs[i];
    }

private:
    static constexpr int64_t kSize = 4096;
    double m_CellSize = 0.0;
    std::vector<unsigned char> m_Known;
    std::vector<double> m_Logs;
};

// The like bits of a row of cells (see the cell codes below), in a loop of
// comparisons alone that the compiler runs several cells at a time.
void LikeBits(const int32_t* __restrict p, const int32_t* __restrict up, const int32_t* __restrict down,
              uint8_t* __restrict like, int32_t width) {
    for (int32_t c = 0; c < width; ++c) {
        const int32_t d = p[c];
        like[c] = static_cast<uint8_t>((up[c] == d) | (p[c + 1] == d) << 1 | (down[c] == d) << 2 | (p[c - 1] == d) << 3 |
                                       (up[c + 1] == d) << 4 | (down[c + 1] == d) << 5 | (down[c - 1] == d) << 6 |
                                       (up[c - 1] == d) << 7);
    }
}

// True when every value of a row, shifted by the bias, is below the count.
bool IndicesWithin(const int32_t* __restrict values, int32_t count, int32_t bias, uint32_t end) {
    unsigned outside = 0;
    for (int32_t c = 0; c < count; ++c) outside |= static_cast<unsigned>(static_cast<uint32_t>(values[c] + bias) >= end);
    return outside == 0;
}

class CScanner : public IScanner {
public:
    CScanner(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<IProgressReporter>& progress)
        : m_PatchCounter(1),
          m_NeighborCount(4),
          m_Model(model),
          m_Progress(progress ? progress : MakeProgressReporter(true)) {}

    std::shared_ptr<CLandscape> ScanLandscape(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                              const std::shared_ptr<ILayer_INT32>& layer_pid) override {
        return Scan(layer_lnd, layer_pid, nullptr, nullptr);
    }
    std::shared_ptr<CLandscape> ScanWindow(const std::shared_ptr<ILayer_INT32>& window, const ILayer_INT32& source,
                                           const CStencil& stencil) override {
        return Scan(window, nullptr, &source, &stencil);
    }
    void set_ReportProgress(bool on) override { m_ReportProgress = on; }
    void set_PatchWorkAhead(bool on) override { m_PatchWorkAhead = on; }
    void set_BandRows(int32_t rows) override { m_BandRows = rows; }
    void ReleaseScan() override {
        // A window's landscape that nobody else holds leaves the room of its
        // lists to the next window's (emptied here: its patches go back to
        // their blocks, its class records to their pool).
        if (m_Landscape && m_LastScanWasWindow && m_Landscape.use_count() == 1) {
            KeepRoom(m_Landscape->m_Patches, m_RoomPatches);
            KeepRoom(m_Landscape->m_PatchRefs, m_RoomPatchRefs);
            KeepRoom(m_Landscape->m_Classes, m_RoomClasses);
        }
        m_Landscape.reset();
        m_ClassDistro.reset();
        m_LayerLnd.reset();
        m_LayerPid.reset();
    }

private:
    template <class T>
    static void KeepRoom(std::vector<T>& list, std::vector<T>& room) {
        list.clear();
        room.clear();
        if (list.capacity() <= kKeptRoom) room.swap(list);
    }
    template <class T>
    static void LendRoom(std::vector<T>& room, std::vector<T>& list) {
        if (list.empty() && room.capacity() > list.capacity()) list.swap(room);
    }
    static constexpr size_t kKeptRoom = size_t(1) << 14;
    bool m_LastScanWasWindow = false;
    std::vector<std::shared_ptr<CPatch>> m_RoomPatches;
    std::vector<CPatch*> m_RoomPatchRefs;
    std::vector<std::shared_ptr<CClass>> m_RoomClasses;

    // Fills, labels and measures the patch whose first cell in scan order is
    // (row, col), marking its cells as filled in their codes.
    // Unchecked: the stack and the edge buffer hold a cell of the store
    // each (and the stack eight more), so no fill can outgrow them.
    template <int K, bool WriteIds, bool Unchecked = false>
    std::shared_ptr<CPatch> FloodFillPatch(int32_t row, int32_t col);
    // The same fill (same cells, same order, same edge cells in the same
    // order) for the small stores of a moving window's cuts: unchecked, no
    // identifiers, fewer values carried from cell to cell (the bounds come
    // from the edge cells afterwards), so that the fill keeps its registers
    // and its pace. Bits: the fill on bits (FloodFillBitsPatch), for stores
    // of up to 64 columns.
    template <int K, bool Bits>
    std::shared_ptr<CPatch> FloodFillWindowPatch(int32_t row, int32_t col);
    // The row-major scan of a window's data cells (as in Scan) with the
    // window fill.
    template <int K, bool Bits>
    void ScanWindowRows(int32_t row_bgn, int32_t row_end, int32_t col_bgn, int32_t col_end);
    // The window fill with its filled cells in m_FilledRows.
    template <int K>
    std::shared_ptr<CPatch> FloodFillBitsPatch(int32_t row, int32_t col);
    // Edge cells (the first m_WindowEdgeCount of m_WindowEdges), bounds and
    // shape values of a patch of a window fill.
    void FinishWindowPatch(CPatch& pt, int64_t count, int64_t contiguity,
                           const int64_t* sides);
    size_t m_WindowEdgeCount = 0;
    double m_WindowCellSize = 0.0;       // the window layer's, read once per scan
    std::vector<double> m_MinPerimeters;  // MinimumPerimeter(a) for a below kMinPerimeterTable
    static constexpr size_t kMinPerimeterTable = 4096;
    // Codes whose like bits lie in a 3 x 3 block (bit 3 * (row offset + 1) +
    // column offset + 1, the centre clear) and whose side multiset id fills
    // bits 9-15, for the window fill on bits; else as described above.
    bool m_BlockCodes = false;
    bool m_SourceBlockCodes = false;  // the layout of m_SourceCodes
    void ReserveStack(size_t n);
    void GrowStack();
    void GrowEdges();
    // Labelling on all cores: bands of rows are labelled at once, each fill
    // kept within its band; a patch that reaches over a seam is filled again
    // whole from its first cell, so that every patch, identifier and order
    // is that of one scan.
    int32_t m_BandRows = 0;
    static constexpr size_t kBandCells = size_t(1) << 18;  // smaller stores take one scan
    static constexpr int32_t kMinBandRows = 16;
    // Rows per band for a store of `rows` data rows and `cells` cells; 0: one scan.
    int32_t BandRowsFor(int32_t rows, size_t cells) const;
    // What one fill on all cores needs of its own.
    struct FillScratch {
        std::vector<uint64_t> stack;
        std::vector<std::pair<int32_t, int32_t>> edges;
        CLogCache log_perimeter, log_area;
    };
    struct PieceMeasures {
        int64_t count = 0, contiguity = 0;
        int64_t sides[skCount] = {0, 0, 0, 0, 0, 0};
        int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        size_t edge_count = 0;  // the first edge_count of the scratch's edges
    };
    // The fill of FloodFillPatch on a scratch of its own. In a band: the
    // neighbours beyond the rows cut_top and cut_bottom (-1: none) are left,
    // the cells of those rows get the label in top_labels or bottom_labels
    // (by column), and the answer tells whether a like neighbour was left
    // (the patch reaches over a seam). Refill: the whole patch again, its
    // cells all marked filled by the bands before.
    template <int K, bool Refill>
    bool FillPiece(int32_t row, int32_t col, int32_t cut_top, int32_t cut_bottom, int32_t label,
                   int32_t* top_labels, int32_t* bottom_labels, FillScratch& scratch, PieceMeasures& m);
    // Bounds, cell count, side counts and shape values of a filled patch
    // (its edge cells are the caller's).
    void FinishPatch(CPatch& pt, int32_t min_x, int32_t max_x, int32_t min_y, int32_t max_y, int64_t count,
                     int64_t contiguity, const int64_t* sides, CLogCache& log_perimeter, CLogCache& log_area) const;
    template <int K>
    void ScanBands(int32_t band_rows, int32_t row_bgn, int32_t row_end, int32_t col_bgn, int32_t col_end);
    std::shared_ptr<CPatch> NewPatch(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col) {
        return m_PatchArena.Make(class_idx, patch_id, row, col);
    }
    void CheckLayers(const ILayer_INT32& lnd, const ILayer_INT32* pid, int32_t neighbours) const;

    // A cell no fill has reached: a background cell counts its sides against
    // outside cells, an outside class is registered, and a foreground cell
    // inside the landscape (the seed of a new patch) counts as a boundary
    // seed when it touches an outside cell. Answers whether the cell seeds a
    // patch.
    bool SeedsPatch(const int32_t* p, CLandscapeDATA& data) {
        int32_t back_sides = 0;
        bool boundary = false;
        int32_t outside_cls = 0;
        const CellRole role = RoleOf(p, back_sides, boundary, outside_cls);
        if (back_sides != 0) data.m_BackBoundarySides += back_sides;
        if (role == crOutsideClass) {
            const int32_t cls = outside_cls;
            if (static_cast<size_t>(cls) >= m_OutsideRegistered.size() || !m_OutsideRegistered[cls]) {
                m_Landscape->FindOrAddClass(cls, false);
                if (static_cast<size_t>(cls) < m_OutsideRegistered.size()) m_OutsideRegistered[cls] = 1;
            }
            return false;
        }
        if (role != crSeed) return false;
        if (boundary) data.m_BoundaryPatchSeeds += 1.0;
        return true;
    }
    // What such a cell is, read from the layer alone (so that bands of rows
    // can ask at once): its sides against outside cells when it is a
    // background cell inside the landscape, its class when it is of a class
    // outside, and for a seed whether it touches an outside cell.
    enum CellRole { crNone, crOutsideClass, crSeed };
    CellRole RoleOf(const int32_t* p, int32_t& back_sides, bool& boundary, int32_t& outside_cls) const {
        const int32_t v = *p;
        const unsigned char kind = KindOf(v);
        if (kind == ckInsideBackground || kind == ckOutsideBackground) {
            if (v >= 0) {
                for (int i = 0; i < 4; ++i) {
                    if (p[m_Offsets[i]] < 0) ++back_sides;
                }
            }
            return crNone;
        }
        if (v < 0) {
            outside_cls = -v;
            return crOutsideClass;
        }
        for (int i = 0; i < 4; ++i) {
            if (p[m_Offsets[i]] < 0) {
                boundary = true;
                break;
            }
        }
        return crSeed;
    }
    // Kind of a stored index; indices outside the census count as classes
    // outside the landscape.
    unsigned char KindOf(int32_t v) const {
        const uint32_t k = static_cast<uint32_t>(v + m_KindBias);
        return k < m_KindCount ? m_Kinds[k] : static_cast<unsigned char>(ckOutsideClass);
    }

    bool m_PatchWorkAhead = false;
    int32_t m_PatchCounter;
    int32_t m_NeighborCount;
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<CLandscape> m_Landscape;
    std::shared_ptr<ILayer_INT32> m_LayerLnd;
    std::shared_ptr<ILayer_INT32> m_LayerPid;
    std::shared_ptr<IProgressReporter> m_Progress;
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
    CPatchArena m_PatchArena;
    CLogCache m_LogPerimeter;  // log(0.25 * P * s) by the perimeter P
    CLogCache m_LogArea;       // log(s * s * A) by the cell count A
    std::vector<int32_t> m_PatchClasses;  // class index of every patch, in registration order
    std::vector<size_t> m_ClassStart;     // the sort's first place of every class index
    std::vector<std::shared_ptr<CPatch>> m_SortedRoom;  // an empty list's room for a window's sort
    static constexpr size_t kKeptSortedRoom = size_t(1) << 14;
    // The scan in bands left the landscape's patches in class order.
    bool m_PatchesInClassOrder = false;
    LargeArray<uint16_t> m_Codes;  // cell codes of the store (data cells only)
    size_t m_CodeCapacity = 0;
    static constexpr size_t kKeptCodes = size_t(1) << 16;  // codes kept from scan to scan
    // The codes of the data cells [row_bgn, row_end) x [col_bgn, col_end)
    // of a store of cells; where a window copy is given, the codes of the
    // cells it names are copied from its source's codes instead.
    struct WindowCopy;
    // On one thread only when `serial` (a window source: every thread of the
    // moving window codes its own, at once).
    void MakeCellCodes(const int32_t* cells, uint16_t* codes, int64_t stride, int32_t row_bgn, int32_t row_end,
                       int32_t col_bgn, int32_t col_end, const WindowCopy* copy, bool serial = false);
    std::shared_ptr<CLandscape> Scan(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                     const std::shared_ptr<ILayer_INT32>& layer_pid, const ILayer_INT32* source,
                                     const CStencil* stencil);
    // Readies the codes of the window source and the copy runs of the
    // stencil at its placement; false when the window cannot use them.
    bool PrepareWindowCopy(const ILayer_INT32& window, const ILayer_INT32& source, const CStencil& stencil,
                           WindowCopy& copy);
    bool m_ReportProgress = true;
    // Window scans: the codes of the source's data cells (made with the kinds
    // kept beside them) and, per stencil row, the columns whose cell and
    // eight neighbours are all kernel cells (their codes are the source's).
    static constexpr int64_t kMaxSourceCells = int64_t(1) << 22;
    const ILayer_INT32* m_Source = nullptr;
    const int32_t* m_SourceCells = nullptr;
    std::vector<unsigned char> m_SourceKinds;
    // The side tables of the cell codes and the kinds they were made for.
    std::vector<unsigned char> m_TableKinds;
    std::vector<uint8_t> m_Other;
    std::vector<uint8_t> m_Pair;
    std::vector<uint16_t> m_SourceCodes;
    std::vector<uint8_t> m_StencilKinds;
    int32_t m_StencilWidth = 0;
    std::vector<std::pair<int32_t, int32_t>> m_StencilRuns;
    struct EdgeCell {
        int32_t row, col;
    };
    // The cells still to fill: the store position in the low half of an
    // entry, row * 65536 + column in the high half (both fit: a store has at
    // most 32767 rows and columns), so neighbours are found by adding
    // without multiplying or dividing: both halves stay in range, so one
    // 64-bit addition or subtraction moves both without carry or borrow
    // between them. Left uninitialised: only what a fill
    // pushes is ever touched.
    std::unique_ptr<uint64_t[]> m_Stack;
    size_t m_StackCapacity = 0;
    // The edge cells of the patch being filled, likewise uninitialised.
    std::unique_ptr<EdgeCell[]> m_Edges;
    size_t m_EdgeCapacity = 0;
    // The window fill's edge cells (row, column), one per cell of the store:
    // they go to their patch in one copy.
    std::vector<std::pair<int32_t, int32_t>> m_WindowEdges;
    // The window fill's filled cells, a word per store row, bit c for column c.
    std::vector<uint64_t> m_FilledRows;
    // The step of a stack entry to the last neighbour queued, by the 3 x 3
    // block of the neighbours queued, for stores of m_NextStepStride columns.
    uint64_t m_NextStep[512] = {};
    int64_t m_NextStepStride = -1;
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

struct CScanner::WindowCopy {
    const uint16_t* codes = nullptr;  // the source's codes at the window's store cell (0, 0)
    int64_t stride = 0;               // the source's store columns
    const std::pair<int32_t, int32_t>* runs = nullptr;  // per window store row
};

bool CScanner::PrepareWindowCopy(const ILayer_INT32& window, const ILayer_INT32& source, const CStencil& stencil,
                                 WindowCopy& copy) {
    const int32_t height = stencil.get_Height();
    const int32_t width = stencil.get_Width();
    if (height != window.get_StoreRowCount() || width != window.get_StoreColCount()) return false;
    const int32_t src_rows = source.get_StoreRowCount();
    const int32_t src_cols = source.get_StoreColCount();
    // The source needs a frame: its data cells' codes read their neighbours.
    if (source.get_RowBgn() < 1 || source.get_ColBgn() < 1 || source.get_RowEnd() > src_rows - 1 ||
        source.get_ColEnd() > src_cols - 1 || src_cols > 32767 || src_rows > 32767)
        return false;
    // Every thread's scanner keeps codes of its own: only for sources of up
    // to kMaxSourceCells cells (8 MB of codes), larger ones are coded window
    // by window.
    if (static_cast<int64_t>(src_rows) * src_cols > kMaxSourceCells) return false;
    // The source's codes, again when the source or the kinds are new.
    const int32_t* src_cells = source.get_CellPtr(0, 0);
    if (m_Source != &source || m_SourceCells != src_cells || m_SourceKinds != m_Kinds ||
        m_SourceBlockCodes != m_BlockCodes) {
        m_Source = nullptr;
        m_SourceBlockCodes = m_BlockCodes;
        m_SourceCodes.assign(static_cast<size_t>(src_rows) * static_cast<size_t>(src_cols), 0);
        MakeCellCodes(src_cells, m_SourceCodes.data(), src_cols, source.get_RowBgn(), source.get_RowEnd(),
                      source.get_ColBgn(), source.get_ColEnd(), nullptr, true);
        m_Source = &source;
        m_SourceCells = src_cells;
        m_SourceKinds = m_Kinds;
    }
    // The runs of the stencil, again when its grid is new.
    const size_t grid = static_cast<size_t>(height) * static_cast<size_t>(width);
    if (m_StencilWidth != width || m_StencilKinds.size() != grid ||
        (grid > 0 && std::memcmp(m_StencilKinds.data(), stencil.get_Row(0), grid) != 0)) {
        m_StencilKinds.assign(stencil.get_Row(0), stencil.get_Row(0) + grid);
        m_StencilWidth = width;
        m_StencilRuns.assign(static_cast<size_t>(height), {0, 0});
        const auto inside = [&](int32_t i, int32_t j) {
            return m_StencilKinds[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(j)] ==
                   CStencil::STENCIL_INSIDE;
        };
        for (int32_t i = 1; i + 1 < height; ++i) {
            // The longest run of cells whose 3 x 3 block is all inside.
            int32_t best_a = 0, best_b = 0;
            for (int32_t j = 1; j + 1 < width;) {
                const auto ok = [&](int32_t c) {
                    for (int32_t di = -1; di <= 1; ++di)
                        for (int32_t dj = -1; dj <= 1; ++dj)
                            if (!inside(i + di, c + dj)) return false;
                    return true;
                };
                if (!ok(j)) {
                    ++j;
                    continue;
                }
                int32_t k = j;
                while (k + 1 < width && ok(k)) ++k;
                if (k - j > best_b - best_a) best_a = j, best_b = k;
                j = k;
            }
            m_StencilRuns[static_cast<size_t>(i)] = {best_a, best_b};
        }
    }
    // Only where the whole window lies on the source's data cells.
    const int32_t top = stencil.get_RowOrigin();
    const int32_t left = stencil.get_ColOrigin();
    if (top < source.get_RowBgn() - 1 || left < source.get_ColBgn() - 1 ||
        static_cast<int64_t>(top) + height > source.get_RowEnd() + 1 ||
        static_cast<int64_t>(left) + width > source.get_ColEnd() + 1)
        return false;
    copy.codes = m_SourceCodes.data() + static_cast<int64_t>(top) * src_cols + left;
    copy.stride = src_cols;
    copy.runs = m_StencilRuns.data();
    return true;
}

std::shared_ptr<CLandscape> CScanner::Scan(const std::shared_ptr<ILayer_INT32>& layer_lnd,
                                           const std::shared_ptr<ILayer_INT32>& layer_pid, const ILayer_INT32* source,
                                           const CStencil* stencil) {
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
    m_PatchesInClassOrder = false;
    m_NeighborCount = neighbours;
    m_LayerLnd = layer_lnd;
    m_LayerPid = layer_pid;
    m_Landscape = CreateLandscape(m_Model, m_ClassDistro, m_Progress);
    m_LastScanWasWindow = source != nullptr;
    const size_t layer_cells =
        static_cast<size_t>(layer_lnd->get_StoreRowCount()) * static_cast<size_t>(layer_lnd->get_StoreColCount());
    const int32_t band_rows = write_ids || source != nullptr
                                  ? 0
                                  : BandRowsFor(layer_lnd->get_RowEnd() - layer_lnd->get_RowBgn(), layer_cells);
    // Labelled in bands, each patch's computations of phase I are done on
    // all cores once every patch is labelled.
    if (m_PatchWorkAhead && !m_LastScanWasWindow) m_Landscape->StartPatchWorkAhead(layer_lnd);
    if (m_LastScanWasWindow) {
        LendRoom(m_RoomPatches, m_Landscape->m_Patches);
        LendRoom(m_RoomPatchRefs, m_Landscape->m_PatchRefs);
        LendRoom(m_RoomClasses, m_Landscape->m_Classes);
    }

    // 4. No fill needs more stack than the largest class has cells.
    const int32_t max_count = census->get_MaxCount();
    if (m_StackCapacity < static_cast<size_t>(max_count) + 1) ReserveStack(static_cast<size_t>(max_count) + 1);
    // A small store: room for every cell of it, and fills without checks.
    const size_t store_cells =
        static_cast<size_t>(layer_lnd->get_StoreRowCount()) * static_cast<size_t>(layer_lnd->get_StoreColCount());
    if (store_cells <= kKeptCodes && (m_StackCapacity < store_cells + 8 || m_EdgeCapacity < store_cells))
        ReserveStack(store_cells);
    const bool unchecked = m_StackCapacity >= store_cells + 8 && m_EdgeCapacity >= store_cells;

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
        m_PatchClasses.clear();
        m_PatchArena.Reset(static_cast<size_t>(idx_end));
        // Once the scan ends, however it ends, the patches own their blocks
        // (the arena keeps a few small ones for the next scan).
        struct ArenaRelease {
            CPatchArena& arena;
            ~ArenaRelease() { arena.Release(); }
        } arena_release{m_PatchArena};
        m_OutsideRegistered.assign(static_cast<size_t>(idx_end), 0);

        const int32_t store_rows = layer_lnd->get_StoreRowCount();
        const int32_t store_cols = layer_lnd->get_StoreColCount();
        m_LogPerimeter.SetCellSize(layer_lnd->get_CellSize());
        m_WindowCellSize = layer_lnd->get_CellSize();
        m_LogArea.SetCellSize(layer_lnd->get_CellSize());
        m_Cells = layer_lnd->get_CellPtr(0, 0);
        m_PidCells = write_ids ? layer_pid->get_CellPtr(0, 0) : nullptr;
        m_Stride = store_cols;
        for (int i = 0; i < 8; ++i) {
            m_Offsets[i] = NEIGHBOR_OFFSETS[NEIGHBOR_ROW][i] * m_Stride + NEIGHBOR_OFFSETS[NEIGHBOR_COL][i];
        }

        // 5. The cell codes of the whole store (and four more: the fill reads
        // codes four at a time). A small buffer is kept for the next scan (the
        // windows of a moving window, one after another); a large one goes
        // when the scan ends, however it ends.
        const size_t code_count = static_cast<size_t>(store_rows) * static_cast<size_t>(store_cols) + 4;
        if (code_count > m_CodeCapacity) {
            m_Codes.reset();
            m_CodeCapacity = 0;
            m_Codes = MakeLargeArray<uint16_t>(code_count);
            m_CodeCapacity = code_count;
        }
        struct CodesRelease {
            CScanner& scanner;
            ~CodesRelease() {
                if (scanner.m_CodeCapacity > kKeptCodes) {
                    scanner.m_Codes.reset();
                    scanner.m_CodeCapacity = 0;
                }
            }
        } codes_release{*this};
        // A window's cells take the window's own scan and fill (on bits for
        // stores of up to 64 columns, with block codes).
        const bool window_fill = source != nullptr && !write_ids && unchecked && store_cells <= (size_t(1) << 19);
        const bool rows_as_bits = window_fill && store_cols <= 64;
        m_BlockCodes = rows_as_bits;
        WindowCopy copy;
        const bool copying = source != nullptr && stencil != nullptr &&
                             PrepareWindowCopy(*layer_lnd, *source, *stencil, copy);
        MakeCellCodes(m_Cells, m_Codes.get(), m_Stride, layer_lnd->get_RowBgn(), layer_lnd->get_RowEnd(),
                      layer_lnd->get_ColBgn(), layer_lnd->get_ColEnd(), copying ? &copy : nullptr);

        // 6. The background class is registered first.
        m_Landscape->FindOrAddClass(2, false);

        // 7.
        const int32_t row_bgn = layer_lnd->get_RowBgn();
        const int32_t row_end = layer_lnd->get_RowEnd();
        const int32_t col_bgn = layer_lnd->get_ColBgn();
        const int32_t col_end = layer_lnd->get_ColEnd();
        if (m_ReportProgress) {
            m_Progress->SetRange(row_bgn, row_end);
            m_Progress->SetText1(L"Scanning landscape for patches.");
        }

        // 8. Row-major scan. A window's cells take the window's own scan and fill.
        CLandscapeDATA& data = m_Landscape->m_Data;
        const uint16_t* const codes = m_Codes.get();
        if (window_fill) {
            if (m_WindowEdges.size() < store_cells) m_WindowEdges.resize(store_cells);
            // Stores of up to 64 columns keep their filled cells as a bit per column.
            if (rows_as_bits) m_FilledRows.assign(static_cast<size_t>(store_rows), 0);
            if (neighbours == 8)
                rows_as_bits ? ScanWindowRows<8, true>(row_bgn, row_end, col_bgn, col_end)
                             : ScanWindowRows<8, false>(row_bgn, row_end, col_bgn, col_end);
            else
                rows_as_bits ? ScanWindowRows<4, true>(row_bgn, row_end, col_bgn, col_end)
                             : ScanWindowRows<4, false>(row_bgn, row_end, col_bgn, col_end);
        }
        if (band_rows > 0 && !window_fill) {
            neighbours == 8 ? ScanBands<8>(band_rows, row_bgn, row_end, col_bgn, col_end)
                            : ScanBands<4>(band_rows, row_bgn, row_end, col_bgn, col_end);
        }
        for (int32_t r = window_fill || band_rows > 0 ? row_end : row_bgn; r < row_end; ++r) {
            if (m_ReportProgress) m_Progress->SetPosition(r);
            const int32_t* row_cells = m_Cells + r * m_Stride;
            const int64_t row_pos = r * m_Stride;
            const uint16_t* const row_codes = codes + row_pos;
            for (int32_t c = col_bgn; c < col_end; ++c) {
                // Cells already filled are passed over in a loop of their own.
                {
                    int32_t next = c;
                    while (next < col_end && (row_codes[next] & kFilled)) ++next;
                    c = next;
                }
                if (c >= col_end) break;
                if (!SeedsPatch(row_cells + c, data)) continue;
                std::shared_ptr<CPatch> patch;
                if (neighbours == 8 && !write_ids && unchecked)
                    patch = FloodFillPatch<8, false, true>(r, c);
                else if (neighbours == 8)
                    patch = write_ids ? FloodFillPatch<8, true>(r, c) : FloodFillPatch<8, false>(r, c);
                else
                    patch = write_ids ? FloodFillPatch<4, true>(r, c) : FloodFillPatch<4, false>(r, c);
                m_PatchClasses.push_back(patch->ClassIDX);
                m_Landscape->AddPatch(patch);
            }
        }

        m_Landscape->EndPatchRegistration();

        // 9. Patches by class (identifiers kept; scan order within a class).
        // Class indices are few and small: a stable distribution by index,
        // read from the scan's own list so that no patch record is touched.
        if (!m_PatchesInClassOrder) {
            std::vector<std::shared_ptr<CPatch>>& patches = m_Landscape->m_Patches;
            int32_t top = idx_end;
            for (int32_t c : m_PatchClasses) top = std::max(top, c + 1);  // indices are never negative
            std::vector<size_t>& start = m_ClassStart;
            start.assign(static_cast<size_t>(top) + 1, 0);
            for (int32_t c : m_PatchClasses) ++start[static_cast<size_t>(c) + 1];
            for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
            // The sorted list is made in the room of the last scan's list
            // when it has enough (the windows of a moving window).
            std::vector<std::shared_ptr<CPatch>> sorted;
            if (m_SortedRoom.capacity() >= patches.capacity() && m_SortedRoom.capacity() <= kKeptSortedRoom)
                sorted.swap(m_SortedRoom);
            sorted.clear();
            sorted.reserve(patches.capacity());  // the list keeps its room
            sorted.resize(patches.size());
            for (size_t i = 0; i < patches.size(); ++i)
                sorted[start[static_cast<size_t>(m_PatchClasses[i])]++] = std::move(patches[i]);
            patches.swap(sorted);
            // The unsorted list, emptied by the moves, is kept when small.
            if (source != nullptr && sorted.capacity() <= kKeptSortedRoom) {
                sorted.clear();
                m_SortedRoom.swap(sorted);
            }
            // A long list goes; a short one keeps its room for the next scan.
            if (m_PatchClasses.capacity() > (size_t(1) << 16))
                m_PatchClasses = std::vector<int32_t>();
            else
                m_PatchClasses.clear();
        }

        // 10.
        m_Landscape->AttachClassDescriptors(tbl_cd);
    } catch (const std::bad_alloc&) {
        LogAdd(lmtError, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return m_Landscape;
}

void CScanner::MakeCellCodes(const int32_t* cells, uint16_t* codes, int64_t stride, int32_t row_bgn, int32_t row_end,
                             int32_t col_bgn, int32_t col_end, const WindowCopy* copy, bool serial) {
    const CSideTable& table = SideTable();
    const unsigned char* const kinds = m_Kinds.data();
    const int32_t kind_bias = m_KindBias;
    const uint32_t kind_count = m_KindCount;
    // The kind of a side towards value n of another value, unless n is the
    // negated value of the cell (then like outside, but for outside background).
    const size_t rows = static_cast<size_t>(row_end > row_bgn ? row_end - row_bgn : 0);
    const size_t area = rows * static_cast<size_t>(col_end > col_bgn ? col_end - col_bgn : 0);
    // With few indices, the kind of every side by the indices of both cells
    // comes from one table (the kind times its place in the multiset index).
    const size_t kc = kind_count;
    const bool paired = kc <= 64 || (kc <= 1024 && kc * kc <= area);
    // Both tables depend on the kinds alone: kept from scan to scan (the
    // windows of a moving window share their kinds).
    if (m_TableKinds != m_Kinds || (paired && m_Pair.size() != kc * kc)) {
        m_TableKinds.clear();
        // The kind of a side towards value n of another value, unless n is the
        // negated value of the cell (then like outside, but for outside background).
        m_Other.assign(kind_count, 0);
        for (uint32_t ki = 0; ki < kind_count; ++ki) {
            const int32_t n = static_cast<int32_t>(ki) - kind_bias;
            const unsigned char kind = kinds[ki];
            m_Other[ki] = kind == ckOutsideBackground ? skExtBack
                          : n >= 0                    ? (kind == ckInsideBackground ? skIntBack : skIntTrue)
                                                      : skExtTrue;
        }
        m_Pair.assign(paired ? kc * kc : 0, 0);
        for (size_t kd = 0; paired && kd < kc; ++kd) {
            const int32_t d = static_cast<int32_t>(kd) - kind_bias;
            for (size_t kn = 0; kn < kc; ++kn) {
                const int32_t n = static_cast<int32_t>(kn) - kind_bias;
                const int other_kind = m_Other[kn];
                const int kind = (n == -d && other_kind != skExtBack) ? static_cast<int>(skExtLike) : other_kind;
                m_Pair[kd * kc + kn] = static_cast<uint8_t>(n == d ? static_cast<int>(skIntLike) : kind);
            }
        }
        m_TableKinds = m_Kinds;
    }
    const uint8_t* const other_of = m_Other.data();
    const uint8_t* const pair_of = m_Pair.data();
    // The side multiset of cell c of row p (rows up and down beside it): by
    // the pair table when every index of the five cells is in the census,
    // else side by side, indices outside the census being classes outside
    // the landscape.
    const auto side_id = [&](const int32_t* p, const int32_t* up, const int32_t* down, int32_t c) -> uint8_t {
        const int32_t d = p[c];
        const uint32_t kd = static_cast<uint32_t>(d + kind_bias);
        const uint32_t kN = static_cast<uint32_t>(up[c] + kind_bias);
        const uint32_t kE = static_cast<uint32_t>(p[c + 1] + kind_bias);
        const uint32_t kS = static_cast<uint32_t>(down[c] + kind_bias);
        const uint32_t kW = static_cast<uint32_t>(p[c - 1] + kind_bias);
        if (paired && (kd < kind_count) & (kN < kind_count) & (kE < kind_count) & (kS < kind_count) &
                          (kW < kind_count)) {
            const uint8_t* const sides = pair_of + kd * kc;
            return table.Id(sides[kN], sides[kE], sides[kS], sides[kW]);
        }
        // Without jumps: which kind a side is depends on the data alone.
        const auto side_of = [&](int32_t n) -> int {
            const uint32_t ki = static_cast<uint32_t>(n + kind_bias);
            const int outside = n >= 0 ? skIntTrue : skExtTrue;
            const int other_kind = ki < kind_count ? static_cast<int>(other_of[ki]) : outside;
            const int kind = (n == -d && other_kind != skExtBack) ? static_cast<int>(skExtLike) : other_kind;
            return n == d ? static_cast<int>(skIntLike) : kind;
        };
        return table.Id(side_of(up[c]), side_of(p[c + 1]), side_of(down[c]), side_of(p[c - 1]));
    };
    // The codes of the cells [c0, c1) of store row r (like bits first, then
    // side kinds), into a buffer of like bits of at least c1 - c0 cells.
    // Block codes (see m_BlockCodes): the like bits in a 3 x 3 block.
    const auto code_span = [&](auto block_codes, int64_t r, int32_t c0, int32_t c1, uint8_t* like) {
        constexpr bool block = decltype(block_codes)::value;
        const auto code_of = [&](int32_t c, uint8_t id) {
            if (block) return static_cast<uint16_t>(kBlocks.scatter[like[c]] | static_cast<unsigned>(id) << 9);
            return static_cast<uint16_t>(like[c] | static_cast<unsigned>(id) << 8);
        };
        if (c1 <= c0) return;
        const int32_t width = c1 - c0;
        const int32_t* const p = cells + r * stride + c0;
        const int32_t* const up = p - stride;
        const int32_t* const down = p + stride;
        uint16_t* const out = codes + r * stride + c0;
        if constexpr (block) {
            // A few cells (a window's cells beside its ring): one by one,
            // the like bits straight into their block.
            if (width <= 4) {
                for (int32_t c = 0; c < width; ++c) {
                    const int32_t d = p[c];
                    const unsigned like_block =
                        static_cast<unsigned>(up[c - 1] == d) | static_cast<unsigned>(up[c] == d) << 1 |
                        static_cast<unsigned>(up[c + 1] == d) << 2 | static_cast<unsigned>(p[c - 1] == d) << 3 |
                        static_cast<unsigned>(p[c + 1] == d) << 5 | static_cast<unsigned>(down[c - 1] == d) << 6 |
                        static_cast<unsigned>(down[c] == d) << 7 | static_cast<unsigned>(down[c + 1] == d) << 8;
                    const uint8_t id = side_id(p, up, down, c);
                    out[c] = static_cast<uint16_t>(like_block | static_cast<unsigned>(id) << 9);
                }
                return;
            }
        }
        LikeBits(p, up, down, like, width);
        // Every index of the three rows in the census (the usual case):
        // the kinds of all four sides by one table, without checks.
        if (paired && IndicesWithin(up - 1, width + 2, kind_bias, kind_count) &&
            IndicesWithin(p - 1, width + 2, kind_bias, kind_count) &&
            IndicesWithin(down - 1, width + 2, kind_bias, kind_count)) {
            for (int32_t c = 0; c < width; ++c) {
                const uint8_t* const sides = pair_of + static_cast<uint32_t>(p[c] + kind_bias) * kc;
                const uint8_t id = table.Id(sides[static_cast<uint32_t>(up[c] + kind_bias)],
                                            sides[static_cast<uint32_t>(p[c + 1] + kind_bias)],
                                            sides[static_cast<uint32_t>(down[c] + kind_bias)],
                                            sides[static_cast<uint32_t>(p[c - 1] + kind_bias)]);
                out[c] = code_of(c, id);
            }
            return;
        }
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t id = side_id(p, up, down, c);
            out[c] = code_of(c, id);
        }
    };
    const int32_t width = col_end > col_bgn ? col_end - col_bgn : 0;
    const bool block_codes = m_BlockCodes;
    const auto code_span_of = [&](int64_t r, int32_t c0, int32_t c1, uint8_t* like) {
        if (block_codes)
            code_span(std::true_type{}, r, c0, c1, like);
        else
            code_span(std::false_type{}, r, c0, c1, like);
    };
    const auto code_rows = [&](size_t bgn, size_t end) {
        // Like bits of a row: on the stack for a narrow store (a window).
        uint8_t narrow[256];
        std::vector<uint8_t> wide(width > 256 ? static_cast<size_t>(width) : 0);
        uint8_t* const like_row = width > 256 ? wide.data() : narrow;
        for (size_t i = bgn; i < end; ++i) {
            const int64_t r = row_bgn + static_cast<int64_t>(i);
            if (copy == nullptr) {
                code_span_of(r, col_bgn, col_end, like_row);
                continue;
            }
            // A window row: the cells that see only kernel cells take the
            // source's codes, the others are worked out.
            const std::pair<int32_t, int32_t> run = copy->runs[r];
            const int32_t a = std::max(col_bgn, std::min(run.first, col_end));
            const int32_t b = std::max(a, std::min(run.second, col_end));
            code_span_of(r, col_bgn, a, like_row);
            if (b > a)
                std::memcpy(codes + r * stride + a, copy->codes + r * copy->stride + a,
                            static_cast<size_t>(b - a) * sizeof(uint16_t));
            code_span_of(r, b, col_end, like_row);
        }
    };
    // Small layers (sample windows, the moving window's cuts) stay on the
    // calling thread: handing them to the pool costs more than it saves.
    if (serial || area < (size_t(1) << 18))
        code_rows(0, rows);
    else
        ParallelBlocks(rows, 64, code_rows);
}

void CScanner::ReserveStack(size_t n) {
    // The fill grows either buffer as it needs when this fails.
    std::unique_ptr<uint64_t[]> stack(new (std::nothrow) uint64_t[n + 8]);
    if (stack) {
        m_Stack = std::move(stack);
        m_StackCapacity = n + 8;
    }
    std::unique_ptr<EdgeCell[]> edges(new (std::nothrow) EdgeCell[n]);
    if (edges) {
        m_Edges = std::move(edges);
        m_EdgeCapacity = n;
    }
}

void CScanner::GrowEdges() {
    const size_t grown = m_EdgeCapacity < 1024 ? 1024 : m_EdgeCapacity + std::min<size_t>(m_EdgeCapacity, 10000000);
    std::unique_ptr<EdgeCell[]> edges(new EdgeCell[grown]);
    std::copy(m_Edges.get(), m_Edges.get() + m_EdgeCapacity, edges.get());
    m_Edges = std::move(edges);
    m_EdgeCapacity = grown;
}

void CScanner::GrowStack() {
    const size_t grown = m_StackCapacity < 1024 ? 1024 : m_StackCapacity + std::min<size_t>(m_StackCapacity, 10000000);
    std::unique_ptr<uint64_t[]> stack(new uint64_t[grown]);
    std::copy(m_Stack.get(), m_Stack.get() + m_StackCapacity, stack.get());
    m_Stack = std::move(stack);
    m_StackCapacity = grown;
}

template <int K, bool WriteIds, bool Unchecked>
std::shared_ptr<CPatch> CScanner::FloodFillPatch(int32_t row, int32_t col) {
    const int64_t seed_pos = row * m_Stride + col;
    const int32_t d = m_Cells[seed_pos];
    if (static_cast<size_t>(d) >= m_InsideRegistered.size() || !m_InsideRegistered[d]) {
        m_Landscape->FindOrAddClass(d, true);
        if (static_cast<size_t>(d) < m_InsideRegistered.size()) m_InsideRegistered[d] = 1;
    }
    const int32_t patch_id = m_PatchCounter++;
    std::shared_ptr<CPatch> patch = NewPatch(d, patch_id, row, col);
    m_Codes[static_cast<size_t>(seed_pos)] |= kFilled;

    int64_t contiguity = 0;
    int32_t min_x = col, max_x = col, min_y = row, max_y = row;
    int64_t count = 0;
    // Side counts by kind (SideKind order): packed per cell, added up in full
    // every kFlushCells cells before a packed field can overflow.
    CSideCounts sides;
    // Locals for the inner loop: nothing is reloaded through possible aliases.
    const uint16_t* const codes = m_Codes.get();
    uint16_t* const marks = m_Codes.get();  // the same codes: the fill sets their filled bit
    int32_t* const pid_cells = m_PidCells;
    // The neighbours lie one store row (stride) and one column away.
    const int64_t stride = m_Stride;
    const uint64_t row_step = (uint64_t(65536) << 32) + static_cast<uint64_t>(stride);
    const uint64_t col_step = (uint64_t(1) << 32) + 1;
    // Entry steps to the neighbours N, E, S, W, NE, SE, SW, NW (added modulo 2^64).
    const uint64_t step[8] = {0 - row_step, col_step, row_step, 0 - col_step,
                              0 - row_step + col_step, row_step + col_step, row_step - col_step,
                              0 - row_step - col_step};
    uint64_t* stack = m_Stack.get();
    size_t sp = 0;
    EdgeCell* edges = m_Edges.get();
    size_t edge_count = 0;

    // The fill has no data-dependent branches: whether a neighbour is queued
    // or a cell is an edge cell decides by how much a count moves, so the
    // ragged boundaries of patches cost no mispredicted jumps.
    uint64_t entry = (static_cast<uint64_t>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(col)) << 32) |
                     static_cast<uint32_t>(seed_pos);
    for (;;) {
        // Room for every neighbour of this cell and for the cell as an edge cell.
        if (!Unchecked && sp + 8 > m_StackCapacity) {
            GrowStack();
            stack = m_Stack.get();
        }
        if (!Unchecked && edge_count + 1 > m_EdgeCapacity) {
            GrowEdges();
            edges = m_Edges.get();
        }
        const uint32_t pos = static_cast<uint32_t>(entry);
        const uint32_t rc = static_cast<uint32_t>(entry >> 32);
        const int32_t cur_row = static_cast<int32_t>(rc >> 16);
        const int32_t cur_col = static_cast<int32_t>(rc & 0xFFFFu);
        assert(cur_row >= 1 && cur_col >= 1);
        const unsigned code = codes[pos];
        if (WriteIds) pid_cells[pos] = patch_id;

        // Contiguity: like neighbours in all eight directions, whatever the
        // rule (2 orthogonal, 1 diagonal, 1 for the cell itself).
        contiguity += kContiguity[code & 0xFFu];
        sides.Add(code);

        // Neighbours still to fill are pushed in the order N, E, S, W, then
        // NE, SE, SW, NW: those whose like bit is set and whose filled bit is
        // not.
        const unsigned go = QueueNeighbours<K>(marks, pos, stride, code, stack + sp, entry, step);
        const size_t top = sp + kQueueSlots.count[go];

        min_x = cur_col < min_x ? cur_col : min_x;
        max_x = cur_col > max_x ? cur_col : max_x;
        min_y = cur_row < min_y ? cur_row : min_y;
        max_y = cur_row > max_y ? cur_row : max_y;
        ++count;
        // The edge cells gather in a buffer kept from patch to patch and go
        // to the patch all at once when the fill ends.
        edges[edge_count] = EdgeCell{cur_row, cur_col};
        edge_count += static_cast<size_t>((code & 0xFu) != 0xFu);

        if (top == 0) break;
        // The next cell is the last one queued, found without waiting for
        // the stack: the fill's pace is the chain from one cell to the next.
        entry = go != 0 ? entry + step[31 - __builtin_clz(go)] : stack[sp - 1];
        sp = top - 1;
    }
    sides.Flush();

    // Edge cells, counts and shape values.
    CPatch& pt = *patch;
    pt.EdgeCells.resize(edge_count);
    for (size_t i = 0; i < edge_count; ++i) pt.EdgeCells[i] = {edges[i].row, edges[i].col};
    FinishPatch(pt, min_x, max_x, min_y, max_y, count, contiguity, sides.sides, m_LogPerimeter, m_LogArea);
    return patch;
}

void CScanner::FinishPatch(CPatch& pt, int32_t min_x, int32_t max_x, int32_t min_y, int32_t max_y, int64_t count,
                           int64_t contiguity, const int64_t* sides, CLogCache& log_perimeter,
                           CLogCache& log_area) const {
    const int32_t int_like = static_cast<int32_t>(sides[skIntLike]), int_true = static_cast<int32_t>(sides[skIntTrue]);
    const int32_t int_back = static_cast<int32_t>(sides[skIntBack]), ext_like = static_cast<int32_t>(sides[skExtLike]);
    const int32_t ext_true = static_cast<int32_t>(sides[skExtTrue]), ext_back = static_cast<int32_t>(sides[skExtBack]);
    pt.MinX = min_x;
    pt.MaxX = max_x;
    pt.MinY = min_y;
    pt.MaxY = max_y;
    pt.CellCount = static_cast<double>(count);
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
    pt.FRAC = (s * s * A == 1.0) ? 1.0
                                  : 2.0 * log_perimeter.Log(perimeter, [&] { return 0.25 * P * s; }) /
                                        log_area.Log(count, [&] { return s * s * A; });
    pt.CONTIG = (static_cast<double>(contiguity) / A - 1.0) / 12.0;
}

template <int K, bool Bits>
void CScanner::ScanWindowRows(int32_t row_bgn, int32_t row_end, int32_t col_bgn, int32_t col_end) {
    CLandscapeDATA& data = m_Landscape->m_Data;
    const uint16_t* const codes = m_Codes.get();
    const uint64_t* const filled_rows = m_FilledRows.data();
    for (int32_t r = row_bgn; r < row_end; ++r) {
        if (m_ReportProgress) m_Progress->SetPosition(r);
        const int32_t* row_cells = m_Cells + r * m_Stride;
        const uint16_t* const row_codes = codes + r * m_Stride;
        for (int32_t c = col_bgn; c < col_end; ++c) {
            // Cells already filled are passed over.
            if (Bits) {
                const uint64_t open = ~filled_rows[r] & (~uint64_t(0) << c);
                c = open != 0 ? __builtin_ctzll(open) : col_end;
            } else {
                while (c < col_end && (row_codes[c] & kFilled)) ++c;
            }
            if (c >= col_end) break;
            if (!SeedsPatch(row_cells + c, data)) continue;
            std::shared_ptr<CPatch> patch = FloodFillWindowPatch<K, Bits>(r, c);
            m_PatchClasses.push_back(patch->ClassIDX);
            m_Landscape->AddPatch(std::move(patch));
        }
    }
}

template <int K, bool Bits>
std::shared_ptr<CPatch> CScanner::FloodFillWindowPatch(int32_t row, int32_t col) {
    if constexpr (Bits) return FloodFillBitsPatch<K>(row, col);
    const int64_t seed_pos = row * m_Stride + col;
    const int32_t d = m_Cells[seed_pos];
    if (static_cast<size_t>(d) >= m_InsideRegistered.size() || !m_InsideRegistered[d]) {
        m_Landscape->FindOrAddClass(d, true);
        if (static_cast<size_t>(d) < m_InsideRegistered.size()) m_InsideRegistered[d] = 1;
    }
    const int32_t patch_id = m_PatchCounter++;
    std::shared_ptr<CPatch> patch = NewPatch(d, patch_id, row, col);
    m_Codes[static_cast<size_t>(seed_pos)] |= kFilled;

    int64_t contiguity = 0;
    int64_t count = 0;
    CSideCounts sides;
    uint16_t* const codes = m_Codes.get();
    const int64_t stride = m_Stride;
    const uint64_t row_step = (uint64_t(65536) << 32) + static_cast<uint64_t>(stride);
    const uint64_t col_step = (uint64_t(1) << 32) + 1;
    const uint64_t step[8] = {0 - row_step, col_step, row_step, 0 - col_step,
                              0 - row_step + col_step, row_step + col_step, row_step - col_step,
                              0 - row_step - col_step};
    uint64_t* const stack = m_Stack.get();
    size_t sp = 0;
    std::pair<int32_t, int32_t>* const edges = m_WindowEdges.data();
    size_t edge_count = 0;

    uint64_t entry = (static_cast<uint64_t>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(col)) << 32) |
                     static_cast<uint32_t>(seed_pos);
    for (;;) {
        const uint32_t pos = static_cast<uint32_t>(entry);
        const unsigned code = codes[pos];
        contiguity += kContiguity[code & 0xFFu];
        sides.Add(code);

        const unsigned go = QueueNeighbours<K>(codes, pos, stride, code, stack + sp, entry, step);
        const size_t top = sp + kQueueSlots.count[go];
        ++count;
        const uint32_t rc = static_cast<uint32_t>(entry >> 32);
        edges[edge_count] = {static_cast<int32_t>(rc >> 16), static_cast<int32_t>(rc & 0xFFFFu)};
        edge_count += static_cast<size_t>((code & 0xFu) != 0xFu);

        if (top == 0) break;
        // The next cell is the last one queued, found without waiting for
        // the stack: the fill's pace is the chain from one cell to the next.
        entry = go != 0 ? entry + step[31 - __builtin_clz(go)] : stack[sp - 1];
        sp = top - 1;
    }
    sides.Flush();
    m_WindowEdgeCount = edge_count;
    FinishWindowPatch(*patch, count, contiguity, sides.sides);
    return patch;
}

void CScanner::FinishWindowPatch(CPatch& pt, int64_t count, int64_t contiguity,
                                 const int64_t* sides) {
    const std::pair<int32_t, int32_t>* const edges = m_WindowEdges.data();
    const size_t edge_count = m_WindowEdgeCount;
    // The bounds: the cells of a patch farthest in any direction have no
    // like neighbour on that side, so they are edge cells (the seed is one).
    int32_t min_y = edges[0].first, max_y = min_y, min_x = edges[0].second, max_x = min_x;
    for (size_t i = 1; i < edge_count; ++i) {
        min_y = std::min(min_y, edges[i].first);
        max_y = std::max(max_y, edges[i].first);
        min_x = std::min(min_x, edges[i].second);
        max_x = std::max(max_x, edges[i].second);
    }
    pt.EdgeCells.assign(edges, edges + edge_count);
    const int32_t int_like = static_cast<int32_t>(sides[skIntLike]), int_true = static_cast<int32_t>(sides[skIntTrue]);
    const int32_t int_back = static_cast<int32_t>(sides[skIntBack]), ext_like = static_cast<int32_t>(sides[skExtLike]);
    const int32_t ext_true = static_cast<int32_t>(sides[skExtTrue]), ext_back = static_cast<int32_t>(sides[skExtBack]);
    pt.MinX = min_x;
    pt.MaxX = max_x;
    pt.MinY = min_y;
    pt.MaxY = max_y;
    pt.CellCount = static_cast<double>(count);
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
    const double s = m_WindowCellSize;
    // The least perimeter of a small patch from a table (worked out once).
    if (m_MinPerimeters.empty()) {
        m_MinPerimeters.resize(kMinPerimeterTable);
        for (size_t a = 0; a < kMinPerimeterTable; ++a) m_MinPerimeters[a] = MinimumPerimeter(static_cast<int64_t>(a));
    }
    const size_t cells = static_cast<size_t>(count);
    pt.SHAPE = P / (cells < kMinPerimeterTable ? m_MinPerimeters[cells] : MinimumPerimeter(count));
    pt.PARA = P * 10000.0 / (s * A);
    pt.FRAC = (s * s * A == 1.0) ? 1.0
                                  : 2.0 * m_LogPerimeter.Log(perimeter, [&] { return 0.25 * P * s; }) /
                                        m_LogArea.Log(count, [&] { return s * s * A; });
    pt.CONTIG = (static_cast<double>(contiguity) / A - 1.0) / 12.0;
}

// Side counts of a window fill: the six kinds in two words of three fields
// of 21 bits, which take the four sides of 2^19 cells without overflowing.
struct CWideSideTable {
    uint64_t low[128];   // kinds 0-2
    uint64_t high[128];  // kinds 3-5
    CWideSideTable() : low(), high() {
        const CSideTable& table = SideTable();
        constexpr uint64_t field = (uint64_t(1) << CSideTable::kFieldBits) - 1;
        for (int id = 0; id < 128; ++id) {
            const uint64_t packed = table.Packed(static_cast<uint8_t>(id));
            for (int k = 0; k < skCount; ++k) {
                const uint64_t n = (packed >> (CSideTable::kFieldBits * k)) & field;
                (k < 3 ? low : high)[id] |= n << (kWideBits * (k % 3));
            }
        }
    }
    static constexpr int kWideBits = 21;
};

const CWideSideTable& WideSideTable() {
    static const CWideSideTable table;
    return table;
}

template <int K>
std::shared_ptr<CPatch> CScanner::FloodFillBitsPatch(int32_t row, int32_t col) {
    const int64_t seed_pos = row * m_Stride + col;
    const int32_t d = m_Cells[seed_pos];
    if (static_cast<size_t>(d) >= m_InsideRegistered.size() || !m_InsideRegistered[d]) {
        m_Landscape->FindOrAddClass(d, true);
        if (static_cast<size_t>(d) < m_InsideRegistered.size()) m_InsideRegistered[d] = 1;
    }
    const int32_t patch_id = m_PatchCounter++;
    std::shared_ptr<CPatch> patch = NewPatch(d, patch_id, row, col);
    uint64_t* const filled_rows = m_FilledRows.data();
    filled_rows[row] |= uint64_t(1) << col;

    const CWideSideTable& wide = WideSideTable();
    const uint16_t* const codes = m_Codes.get();
    const int64_t stride = m_Stride;
    // Entry steps: a row (and its store row) and a column (and its cell).
    const uint64_t row_step = (uint64_t(65536) << 32) + static_cast<uint64_t>(stride);
    const uint64_t col_step = (uint64_t(1) << 32) + 1;
    if (m_NextStepStride != stride) {
        // The step to the last neighbour queued, by the block of those queued.
        const uint64_t step[8] = {0 - row_step, col_step, row_step, 0 - col_step,
                                  0 - row_step + col_step, row_step + col_step, row_step - col_step,
                                  0 - row_step - col_step};
        for (unsigned b = 0; b < 512; ++b) {
            const unsigned m = kBlocks.gather[b];
            m_NextStep[b] = m != 0 ? step[31 - __builtin_clz(m)] : 0;
        }
        m_NextStepStride = stride;
    }
    const uint64_t* const next_step = m_NextStep;
    uint64_t* const stack = m_Stack.get();
    size_t sp = 0;
    std::pair<int32_t, int32_t>* const edges = m_WindowEdges.data();
    size_t edge_count = 0;
    int64_t contiguity = 0;
    uint64_t sides_low = 0, sides_high = 0;

    uint64_t entry = (static_cast<uint64_t>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(col)) << 32) |
                     static_cast<uint32_t>(seed_pos);
    for (;;) {
        const unsigned code = codes[static_cast<uint32_t>(entry)];  // block codes
        contiguity += kBlocks.contiguity[code & 0x1FFu];
        const unsigned id = code >> 9;
        sides_low += wide.low[id];
        sides_high += wide.high[id];
        // Everything in 3 x 3 blocks of bits: the like neighbours (the
        // block code's low bits), the filled ones (from three row words) and
        // so the neighbours to queue, whose block also marks them and names
        // the next cell's step, without a detour through the order N, E, S,
        // W, NE, SE, SW, NW on the way from one cell to the next.
        const uint32_t rc = static_cast<uint32_t>(entry >> 32);
        uint64_t* const at_row = filled_rows + (rc >> 16);
        const unsigned shift = (rc & 0xFFFFu) - 1u;
        const unsigned like = code & (K == 8 ? 0x1FFu : kOrthogonalBlock);
        const unsigned filled = static_cast<unsigned>(at_row[-1] >> shift & 7u) |
                                static_cast<unsigned>(at_row[0] >> shift & 7u) << 3 |
                                static_cast<unsigned>(at_row[1] >> shift & 7u) << 6;
        const unsigned go_block = like & ~filled;
        if (go_block != 0) {
            at_row[-1] |= static_cast<uint64_t>(go_block & 7u) << shift;
            at_row[0] |= static_cast<uint64_t>(go_block >> 3 & 7u) << shift;
            at_row[1] |= static_cast<uint64_t>(go_block >> 6) << shift;
            // Every neighbour's entry goes to the slot it takes when queued
            // (one not queued to the slot of the next one queued, or above
            // the new top), in the order N, E, S, W, NE, SE, SW, NW.
            const uint8_t* const slot = kQueueSlots.slot[kBlocks.gather[go_block]];
            const uint64_t north = entry - row_step, south = entry + row_step;
            uint64_t* const base = stack + sp;
            base[slot[0]] = north;
            base[slot[1]] = entry + col_step;
            base[slot[2]] = south;
            base[slot[3]] = entry - col_step;
            if (K == 8) {
                base[slot[4]] = north + col_step;
                base[slot[5]] = south + col_step;
                base[slot[6]] = south - col_step;
                base[slot[7]] = north - col_step;
            }
        }
        const size_t top = sp + kBlocks.count[go_block];
        edges[edge_count] = {static_cast<int32_t>(rc >> 16), static_cast<int32_t>(rc & 0xFFFFu)};
        edge_count += static_cast<size_t>((code & kOrthogonalBlock) != kOrthogonalBlock);
        if (top == 0) break;
        // The next cell is the last one queued, found without waiting for
        // the stack: the fill's pace is the chain from one cell to the next.
        entry = go_block != 0 ? entry + next_step[go_block] : stack[sp - 1];
        sp = top - 1;
    }
    constexpr uint64_t field = (uint64_t(1) << CWideSideTable::kWideBits) - 1;
    int64_t sides[skCount];
    for (int k = 0; k < skCount; ++k)
        sides[k] = static_cast<int64_t>(((k < 3 ? sides_low : sides_high) >> (CWideSideTable::kWideBits * (k % 3))) & field);
    // Every cell has four sides.
    const int64_t count = (sides[0] + sides[1] + sides[2] + sides[3] + sides[4] + sides[5]) / 4;
    m_WindowEdgeCount = edge_count;
    FinishWindowPatch(*patch, count, contiguity, sides);
    return patch;
}

int32_t CScanner::BandRowsFor(int32_t rows, size_t cells) const {
    if (m_BandRows < 0 || rows < 1) return 0;
    if (m_BandRows > 0) return m_BandRows;
    const int32_t threads = get_ThreadCount();
    if (threads < 2 || cells < kBandCells) return 0;
    // A few bands per thread, so that bands of many small patches and bands
    // of few large ones even out across the threads.
    const int32_t bands = threads * 3;
    const int32_t band_rows = std::max(kMinBandRows, (rows + bands - 1) / bands);
    return band_rows < rows ? band_rows : 0;
}

template <int K, bool Refill>
bool CScanner::FillPiece(int32_t row, int32_t col, int32_t cut_top, int32_t cut_bottom, int32_t label,
                         int32_t* top_labels, int32_t* bottom_labels, FillScratch& scratch, PieceMeasures& m) {
    // Neighbours N, NE, NW and S, SE, SW by their like bits.
    constexpr unsigned kNorth = 0x91u, kSouth = 0x64u;
    constexpr unsigned kLike = K == 8 ? 0xFFu : 0x0Fu;
    const int64_t stride = m_Stride;
    const int64_t seed_pos = row * stride + col;
    uint16_t* const codes = m_Codes.get();
    codes[seed_pos] = static_cast<uint16_t>(Refill ? codes[seed_pos] & ~kFilled : codes[seed_pos] | kFilled);

    CSideCounts sides;
    const uint64_t row_step = (uint64_t(65536) << 32) + static_cast<uint64_t>(stride);
    const uint64_t col_step = (uint64_t(1) << 32) + 1;
    const uint64_t step[8] = {0 - row_step, col_step, row_step, 0 - col_step,
                              0 - row_step + col_step, row_step + col_step, row_step - col_step,
                              0 - row_step - col_step};
    if (scratch.stack.size() < 1024) scratch.stack.resize(1024);
    if (scratch.edges.size() < 1024) scratch.edges.resize(1024);
    uint64_t* stack = scratch.stack.data();
    std::pair<int32_t, int32_t>* edges = scratch.edges.data();
    size_t sp = 0, edge_count = 0;
    int64_t contiguity = 0, count = 0;
    int32_t min_x = col, max_x = col, min_y = row, max_y = row;
    bool crossing = false;

    uint64_t entry = (static_cast<uint64_t>(static_cast<uint32_t>(row) * 65536u + static_cast<uint32_t>(col)) << 32) |
                     static_cast<uint32_t>(seed_pos);
    for (;;) {
        if (sp + 8 > scratch.stack.size()) {
            scratch.stack.resize(scratch.stack.size() * 2);
            stack = scratch.stack.data();
        }
        if (edge_count + 1 > scratch.edges.size()) {
            scratch.edges.resize(scratch.edges.size() * 2);
            edges = scratch.edges.data();
        }
        const uint32_t pos = static_cast<uint32_t>(entry);
        const uint32_t rc = static_cast<uint32_t>(entry >> 32);
        const int32_t cur_row = static_cast<int32_t>(rc >> 16);
        const int32_t cur_col = static_cast<int32_t>(rc & 0xFFFFu);
        const unsigned code = codes[pos];
        contiguity += kContiguity[code & 0xFFu];
        sides.Add(code);

        unsigned go;
        if (Refill) {
            go = QueueNeighboursSafe<K, true>(codes, pos, stride, code & kLike, stack + sp, entry, step);
        } else if (cur_row == cut_top || cur_row == cut_bottom) {
            unsigned cut = 0;
            if (cur_row == cut_top) {
                cut |= kNorth;
                top_labels[cur_col] = label;
            }
            if (cur_row == cut_bottom) {
                cut |= kSouth;
                bottom_labels[cur_col] = label;
            }
            crossing |= (code & kLike & cut) != 0;
            go = QueueNeighboursSafe<K, false>(codes, pos, stride, code & kLike & ~cut, stack + sp, entry, step);
        } else {
            go = QueueNeighbours<K>(codes, pos, stride, code, stack + sp, entry, step);
        }
        const size_t top = sp + kQueueSlots.count[go];

        min_x = cur_col < min_x ? cur_col : min_x;
        max_x = cur_col > max_x ? cur_col : max_x;
        min_y = cur_row < min_y ? cur_row : min_y;
        max_y = cur_row > max_y ? cur_row : max_y;
        ++count;
        edges[edge_count] = {cur_row, cur_col};
        edge_count += static_cast<size_t>((code & 0xFu) != 0xFu);

        if (top == 0) break;
        entry = go != 0 ? entry + step[31 - __builtin_clz(go)] : stack[sp - 1];
        sp = top - 1;
    }
    sides.Flush();
    m.count = count;
    m.contiguity = contiguity;
    for (int k = 0; k < skCount; ++k) m.sides[k] = sides.sides[k];
    m.min_x = min_x;
    m.max_x = max_x;
    m.min_y = min_y;
    m.max_y = max_y;
    m.edge_count = edge_count;
    return crossing;
}

template <int K>
void CScanner::ScanBands(int32_t band_rows, int32_t row_bgn, int32_t row_end, int32_t col_bgn, int32_t col_end) {
    // A piece: a patch labelled whole in its band, or (without a record) a
    // part of one that reaches over a seam, by its first cell.
    struct Piece {
        int64_t seed = 0;
        std::shared_ptr<CPatch> patch;
        int32_t cls = 0;        // the value of its cells
        bool boundary = false;  // the first cell touches an outside cell
    };
    struct Band {
        std::vector<Piece> pieces;
        // The piece of each cell of the first and the last row (by column; -1: none).
        std::vector<int32_t> top_labels, bottom_labels;
        std::vector<std::pair<int64_t, int32_t>> outside;  // the first cell of each outside class
        int64_t back_sides = 0;
    };
    const size_t band_count = static_cast<size_t>((row_end - row_bgn + band_rows - 1) / band_rows);
    std::vector<Band> bands(band_count);
    const size_t class_slots = m_InsideRegistered.size();
    const int64_t stride = m_Stride;
    // Phase I's work on single patches, done once every patch is made.
    const PatchWorkSetup* const work = m_Landscape->get_PatchWorkSetup();
    const auto compute = [work](CPatch& patch, double& contrast, std::exception_ptr& error) {
        if (work == nullptr || !work->any()) return;
        try {
            contrast = work->Run(patch);
        } catch (...) {
            error = std::current_exception();
        }
    };

    // The rows done are reported, in order, by the scan's own thread as it
    // takes part (so that a cancel request is met there, as in one scan); a
    // cancel stops every band at its next row.
    const std::thread::id scan_thread = std::this_thread::get_id();
    std::atomic<int32_t> rows_done{0};
    std::atomic<bool> stop{false};
    int32_t reported = row_bgn;
    const auto report = [&] {
        if (!m_ReportProgress) return;
        try {
            for (const int32_t done = row_bgn + rows_done.load(); reported < done; ++reported)
                m_Progress->SetPosition(reported);
        } catch (...) {
            stop = true;
            throw;
        }
    };
    ParallelBlocks(band_count, 1, [&](size_t bgn, size_t end) {
        FillScratch scratch;
        CPatchArena arena;
        arena.Reset(class_slots);
        std::vector<unsigned char> seen(class_slots, 0);
        for (size_t b = bgn; b < end; ++b) {
            Band& band = bands[b];
            const int32_t rb = row_bgn + static_cast<int32_t>(b) * band_rows;
            const int32_t re = std::min(row_end, rb + band_rows);
            const int32_t cut_top = b > 0 ? rb : -1;
            const int32_t cut_bottom = b + 1 < band_count ? re - 1 : -1;
            band.top_labels.assign(static_cast<size_t>(stride), -1);
            band.bottom_labels.assign(static_cast<size_t>(stride), -1);
            std::fill(seen.begin(), seen.end(), 0);
            for (int32_t r = rb; r < re; ++r) {
                if (stop) return;
                if (r > rb) {
                    ++rows_done;
                    if (std::this_thread::get_id() == scan_thread) report();
                }
                const int32_t* const row_cells = m_Cells + r * stride;
                const uint16_t* const row_codes = m_Codes.get() + r * stride;
                for (int32_t c = col_bgn; c < col_end; ++c) {
                    while (c < col_end && (row_codes[c] & kFilled)) ++c;
                    if (c >= col_end) break;
                    int32_t back_sides = 0;
                    bool boundary = false;
                    int32_t cls = 0;
                    const CellRole role = RoleOf(row_cells + c, back_sides, boundary, cls);
                    band.back_sides += back_sides;
                    const int64_t pos = r * stride + c;
                    if (role == crOutsideClass) {
                        const bool slot = static_cast<size_t>(cls) < seen.size();
                        if (slot ? !seen[static_cast<size_t>(cls)]
                                 : std::none_of(band.outside.begin(), band.outside.end(),
                                                [cls](const std::pair<int64_t, int32_t>& o) { return o.second == cls; })) {
                            if (slot) seen[static_cast<size_t>(cls)] = 1;
                            band.outside.emplace_back(pos, cls);
                        }
                        continue;
                    }
                    if (role != crSeed) continue;
                    PieceMeasures m;
                    const int32_t label = static_cast<int32_t>(band.pieces.size());
                    Piece piece;
                    piece.seed = pos;
                    piece.cls = row_cells[c];
                    piece.boundary = boundary;
                    if (!FillPiece<K, false>(r, c, cut_top, cut_bottom, label, band.top_labels.data(),
                                             band.bottom_labels.data(), scratch, m)) {
                        piece.patch = arena.Make(row_cells[c], 0, r, c);
                        piece.patch->EdgeCells.assign(scratch.edges.data(), scratch.edges.data() + m.edge_count);
                        FinishPatch(*piece.patch, m.min_x, m.max_x, m.min_y, m.max_y, m.count, m.contiguity, m.sides,
                                    scratch.log_perimeter, scratch.log_area);
                    }
                    band.pieces.push_back(std::move(piece));
                }
            }
            ++rows_done;
        }
    });
    report();

    // The pieces joined over each seam; the first in row order stands for
    // the patch (union by the smaller index: the roots are the first pieces).
    std::vector<size_t> first(band_count + 1, 0);
    for (size_t b = 0; b < band_count; ++b) first[b + 1] = first[b] + bands[b].pieces.size();
    std::vector<size_t> parent(first[band_count]);
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    const auto find = [&parent](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    const auto unite = [&](size_t a, size_t b) {
        a = find(a);
        b = find(b);
        if (a < b) parent[b] = a;
        else if (b < a) parent[a] = b;
    };
    for (size_t b = 0; b + 1 < band_count; ++b) {
        const Band& up = bands[b];
        const Band& down = bands[b + 1];
        const int32_t r = std::min(row_end, row_bgn + static_cast<int32_t>(b + 1) * band_rows) - 1;
        const uint16_t* const row_codes = m_Codes.get() + r * stride;
        for (int32_t c = col_bgn; c < col_end; ++c) {
            const int32_t label = up.bottom_labels[static_cast<size_t>(c)];
            if (label < 0) continue;
            const unsigned like = row_codes[c];
            const auto join = [&](int32_t below) {
                const int32_t other = down.top_labels[static_cast<size_t>(below)];
                if (other >= 0) unite(first[b] + static_cast<size_t>(label), first[b + 1] + static_cast<size_t>(other));
            };
            if (like & 4u) join(c);
            if (K == 8 && (like & 32u)) join(c + 1);
            if (K == 8 && (like & 64u)) join(c - 1);
        }
    }

    // Every patch in row order of its first cell; those over a seam are
    // filled again whole, on all cores (their cells are their own). A piece
    // stands for its patch when whole in its band or first of its patch (a
    // root: its own parent). Each band counts what it hands on, then puts it
    // in its place, on all cores, in lists made on all cores (on a large
    // landscape, the first touch of fresh pages costs more than the rest of
    // this part).
    const auto stands = [&](size_t b, size_t i) {
        return bands[b].pieces[i].patch != nullptr || parent[first[b] + i] == first[b] + i;
    };
    std::vector<size_t> at(band_count + 1, 0);
    ParallelBlocks(band_count, 1, [&](size_t bgn, size_t end) {
        for (size_t b = bgn; b < end; ++b)
            for (size_t i = 0; i < bands[b].pieces.size(); ++i) at[b + 1] += stands(b, i) ? 1 : 0;
    });
    int64_t boundary_seeds = 0, back_sides = 0;
    for (size_t b = 0; b < band_count; ++b) {
        back_sides += bands[b].back_sides;
        at[b + 1] += at[b];
    }
    const size_t total = at[band_count];
    LargeList<std::shared_ptr<CPatch>> patches(total);
    LargeList<int64_t> seeds(total);
    LargeList<int32_t> classes(total);
    LargeList<double> contrasts(work != nullptr ? total : 0);
    LargeList<std::exception_ptr> errors(work != nullptr ? total : 0);
    std::vector<int64_t> band_boundary(band_count, 0);
    ParallelBlocks(band_count, 1, [&](size_t bgn, size_t end) {
        for (size_t b = bgn; b < end; ++b) {
            size_t k = at[b];
            for (size_t i = 0; i < bands[b].pieces.size(); ++i) {
                if (!stands(b, i)) continue;
                Piece& piece = bands[b].pieces[i];
                if (piece.boundary) ++band_boundary[b];
                seeds[k] = piece.seed;
                classes[k] = piece.cls;
                patches[k++] = std::move(piece.patch);
            }
        }
    });
    for (int64_t seeds_of_band : band_boundary) boundary_seeds += seeds_of_band;
    // Identifiers in row order of the first cells, as one scan gives them.
    const int32_t first_id = m_PatchCounter;
    m_PatchCounter += static_cast<int32_t>(total);
    // Then each patch's computations of phase I, in small blocks so that
    // the few large patches even out across the threads (the bands label
    // alone: a band of a few large patches would hold up the rest).
    ParallelBlocks(total, 16, [&](size_t bgn, size_t end) {
        FillScratch scratch;
        for (size_t i = bgn; i < end; ++i) {
            if (!patches[i]) {
                const int32_t r = static_cast<int32_t>(seeds[i] / stride);
                const int32_t c = static_cast<int32_t>(seeds[i] % stride);
                PieceMeasures m;
                FillPiece<K, true>(r, c, -1, -1, 0, nullptr, nullptr, scratch, m);
                std::shared_ptr<CPatch> patch = std::make_shared<CPatch>(m_Cells[seeds[i]], 0, r, c);
                patch->EdgeCells.assign(scratch.edges.data(), scratch.edges.data() + m.edge_count);
                FinishPatch(*patch, m.min_x, m.max_x, m.min_y, m.max_y, m.count, m.contiguity, m.sides,
                            scratch.log_perimeter, scratch.log_area);
                patches[i] = std::move(patch);
            }
            patches[i]->PatchID = first_id + static_cast<int32_t>(i);
            if (work != nullptr) compute(*patches[i], contrasts[i], errors[i]);
        }
    });

    // The classes in the order one scan meets them: a class inside at its
    // first patch, a class outside at its first cell.
    struct Meeting {
        int64_t pos;
        int32_t cls;
        bool inside;
    };
    std::vector<Meeting> meetings;
    {
        std::vector<unsigned char> seen(class_slots, 0);
        std::vector<int32_t> seen_beyond;
        const auto first_time = [&](int32_t cls) {
            if (static_cast<size_t>(cls) < seen.size()) {
                if (seen[static_cast<size_t>(cls)]) return false;
                seen[static_cast<size_t>(cls)] = 1;
                return true;
            }
            if (std::find(seen_beyond.begin(), seen_beyond.end(), cls) != seen_beyond.end()) return false;
            seen_beyond.push_back(cls);
            return true;
        };
        for (size_t i = 0; i < classes.size(); ++i)
            if (first_time(classes[i])) meetings.push_back({seeds[i], classes[i], true});
        std::fill(seen.begin(), seen.end(), 0);
        seen_beyond.clear();
        for (const Band& band : bands)
            for (const auto& o : band.outside)
                if (first_time(o.second)) meetings.push_back({o.first, o.second, false});
    }
    std::sort(meetings.begin(), meetings.end(), [](const Meeting& a, const Meeting& b) { return a.pos < b.pos; });
    for (const Meeting& meeting : meetings) {
        std::vector<unsigned char>& registered = meeting.inside ? m_InsideRegistered : m_OutsideRegistered;
        m_Landscape->FindOrAddClass(meeting.cls, meeting.inside);
        if (static_cast<size_t>(meeting.cls) < registered.size()) registered[static_cast<size_t>(meeting.cls)] = 1;
    }

    CLandscapeDATA& data = m_Landscape->m_Data;
    data.m_BackBoundarySides += static_cast<double>(back_sides);
    data.m_BoundaryPatchSeeds += static_cast<double>(boundary_seeds);
    m_Landscape->AddPatchesInClassOrder(patches.data(), classes.data(), total,
                                        work != nullptr ? contrasts.data() : nullptr,
                                        work != nullptr ? errors.data() : nullptr);
    m_PatchesInClassOrder = true;
}

}  // namespace

std::shared_ptr<IScanner> CreateScanner(const std::shared_ptr<IModel_CAT>& model,
                                        const std::shared_ptr<IProgressReporter>& progress) {
    return std::make_shared<CScanner>(model, progress);
}

}  // namespace vlm
