#include "layer_int32mem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "census.h"
#include "parallel.h"
#include "session.h"
#include "stencil.h"
#include "textconv.h"
#include "vlm_exception.h"
#include "vlm_services.h"

namespace vlm {

const wchar_t* const SWAP_FILE_PATTERN = L"~vlm_tmp%dB";

// ---------------------------------------------------------------------------
// Shared geometry and text helpers of the in-memory layers.

namespace layer_detail {

void ComputeGeometry(int32_t row_count, int32_t col_count, int32_t frame_width, LayerGeometry& g) {
    if (frame_width < 0) frame_width = 0;
    const int64_t rows = row_count > 0 ? row_count : 0;
    const int64_t cols = col_count > 0 ? col_count : 0;
    const int64_t store_rows = rows + 2 * static_cast<int64_t>(frame_width);
    const int64_t store_cols = cols + 2 * static_cast<int64_t>(frame_width);
    if (store_rows > std::numeric_limits<int32_t>::max() || store_cols > std::numeric_limits<int32_t>::max())
        throw vlm_exception(L"Data error encountered: ",
                            wfmt(L"layer of %d rows by %d columns is too large to hold in memory", row_count,
                                 col_count));
    g.frame_width = frame_width;
    g.row_count = static_cast<int32_t>(rows);
    g.col_count = static_cast<int32_t>(cols);
    g.store_rows = static_cast<int32_t>(store_rows);
    g.store_cols = static_cast<int32_t>(store_cols);
    g.row_bgn = frame_width;
    g.row_end = frame_width + g.row_count;
    g.col_bgn = frame_width;
    g.col_end = frame_width + g.col_count;
    g.cell_count = static_cast<size_t>(store_rows) * static_cast<size_t>(store_cols);
}

void CheckRegion(const LayerGeometry& g, int32_t row_first, int32_t row_last, int32_t col_first, int32_t col_last) {
    if (row_first < 0 || row_first > row_last || row_last >= g.store_rows || col_first < 0 ||
        col_first > col_last || col_last >= g.store_cols)
        throw std::out_of_range("layer: region outside the store");
}

std::shared_ptr<std::wofstream> OpenDumpFile(const std::wstring& path) {
    auto stream = std::make_shared<std::wofstream>();
    stream->open(ToPath(path), std::ios::out | std::ios::trunc);
    if (!stream->is_open()) LogAdd(lmtError, wfmt(L"Cannot create file [%s].", path));
    return stream;
}

}  // namespace layer_detail

void RequirePatchStoreExtent(int64_t data_rows, int64_t data_cols, int32_t frame_width) {
    const int64_t w = frame_width > 0 ? frame_width : 0;
    const int64_t store_rows = (data_rows > 0 ? data_rows : 0) + 2 * w;
    const int64_t store_cols = (data_cols > 0 ? data_cols : 0) + 2 * w;
    if (store_rows > MAX_PATCH_STORE_EXTENT || store_cols > MAX_PATCH_STORE_EXTENT)
        throw vlm_exception(
            L"Data error encountered: ",
            wfmt(L"the layer of %d rows by %d columns is too large for patch analysis (at most %d rows and %d "
                 L"columns)",
                 static_cast<long long>(data_rows), static_cast<long long>(data_cols),
                 MAX_PATCH_STORE_EXTENT - 2 * static_cast<int32_t>(w),
                 MAX_PATCH_STORE_EXTENT - 2 * static_cast<int32_t>(w)));
}

void RequirePatchStoreExtent(const ILayer& layer) {
    const int32_t w = layer.get_FrameWidth();
    RequirePatchStoreExtent(static_cast<int64_t>(layer.get_StoreRowCount()) - 2 * w,
                            static_cast<int64_t>(layer.get_StoreColCount()) - 2 * w, w);
}

// ---------------------------------------------------------------------------

namespace {

// The session's unique-name rule, for a process that has installed no session.
std::wstring MakeUniqueNameLocal(const std::wstring& base, const std::wstring& pattern) {
    namespace fs = std::filesystem;
    fs::path folder = ToPath(base);
    if (!base.empty() && fs::exists(folder) && !fs::is_directory(folder)) folder = folder.parent_path();
    for (int32_t n = 1; n < std::numeric_limits<int32_t>::max(); ++n) {
        fs::path candidate = folder / ToPath(wfmt(pattern, n));
        if (!fs::exists(fs::symlink_status(candidate))) return FromPath(candidate);
    }
    throw std::runtime_error("no free temporary file name");
}

std::wstring MakeSwapFileName(const std::wstring& source_file) {
    namespace fs = std::filesystem;
    // The folder that holds the source file, whether or not the file itself
    // still exists; a layer without a source file swaps to the temporary folder.
    fs::path folder;
    if (source_file.empty()) {
        folder = fs::temp_directory_path();
    } else {
        const fs::path source = ToPath(source_file);
        folder = fs::is_directory(source) ? source : source.parent_path();
        if (folder.empty()) folder = fs::current_path();
    }
    const std::wstring base = FromPath(folder);
    if (auto session = get_Session()) {
        if (IIO_Services* io = session->get_IOServices()) return io->MakeUniqueFileName(base, SWAP_FILE_PATTERN);
    }
    return MakeUniqueNameLocal(base, SWAP_FILE_PATTERN);
}

std::wstring ErrnoText(int err) { return FromUtf8(std::generic_category().message(err)); }

constexpr size_t SWAP_CHUNK = size_t(1) << 20;  // cells per transfer

bool HostIsLittleEndian() {
    const uint32_t one = 1;
    unsigned char b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

uint32_t ByteSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Writes the cells as 32-bit little-endian values.
bool WriteCells(std::FILE* f, const int32_t* cells, size_t count) {
    if (HostIsLittleEndian()) {
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(SWAP_CHUNK, count - done);
            if (std::fwrite(cells + done, sizeof(int32_t), n, f) != n) return false;
            done += n;
        }
    } else {
        std::vector<uint32_t> buf(std::min(SWAP_CHUNK, count));
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(SWAP_CHUNK, count - done);
            for (size_t i = 0; i < n; ++i) buf[i] = ByteSwap32(static_cast<uint32_t>(cells[done + i]));
            if (std::fwrite(buf.data(), sizeof(uint32_t), n, f) != n) return false;
            done += n;
        }
    }
    return std::fflush(f) == 0;
}

bool ReadCells(std::FILE* f, int32_t* cells, size_t count) {
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(SWAP_CHUNK, count - done);
        if (std::fread(cells + done, sizeof(int32_t), n, f) != n) return false;
        if (!HostIsLittleEndian())
            for (size_t i = 0; i < n; ++i)
                cells[done + i] = static_cast<int32_t>(ByteSwap32(static_cast<uint32_t>(cells[done + i])));
        done += n;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

CLayer_INT32MEM::CLayer_INT32MEM(std::shared_ptr<ILayer_INFO<int32_t>> info, int32_t frame_width,
                                 uint64_t class_limit)
    : m_LayerInfo(std::move(info)), m_ClassLimit(class_limit) {
    dbg_Checkpoint(21);
    if (!m_LayerInfo) throw std::invalid_argument("integer layer: no layer information");
    m_Census = create_Census(class_limit, m_LayerInfo->get_NoDataValue(), m_LayerInfo->get_BackgroundValue());

    layer_detail::LayerGeometry g;
    layer_detail::ComputeGeometry(m_LayerInfo->get_RowCount(), m_LayerInfo->get_ColCount(), frame_width, g);
    m_CellSize = m_LayerInfo->get_CellSize();
    m_FrameWidth = g.frame_width;
    m_StoreRowCount = g.store_rows;
    m_StoreColCount = g.store_cols;
    m_RowBgn = g.row_bgn;
    m_RowEnd = g.row_end;
    m_ColBgn = g.col_bgn;
    m_ColEnd = g.col_end;
    m_RowCount = g.row_count;
    m_ColCount = g.col_count;
    m_NoDataValue = m_LayerInfo->get_NoDataValue();
    m_BackgroundValue = m_LayerInfo->get_BackgroundValue();

    // As AllocateStore, but a landscape-sized store is filled (its pages first
    // touched) on all threads: the loader waits for it.
    constexpr size_t kBlockCells = size_t{1} << 20;
    m_Cells = MakeLargeArray<int32_t>(g.cell_count);
    int32_t* cells = m_Cells.get();
    ParallelBlocks(g.cell_count, kBlockCells,
                   [cells](size_t bgn, size_t end) { std::fill(cells + bgn, cells + end, -CENSUS_IDX_BACKGROUND); });
    m_Rows.resize(static_cast<size_t>(g.store_rows));
    for (size_t r = 0; r < m_Rows.size(); ++r) m_Rows[r] = cells + r * static_cast<size_t>(g.store_cols);
}

CLayer_INT32MEM::~CLayer_INT32MEM() { swap_Close(); }

void CLayer_INT32MEM::CheckRow(int32_t row) const {
    if (row < 0 || row >= m_StoreRowCount) throw std::out_of_range("integer layer: row outside the store");
}

// A no-data cell is stored as the outside background by its census index:
// as minus the background value it would be the inside background 0 when
// the background value is 0, and count as landscape.
bool CLayer_INT32MEM::PutRow(int32_t row, const int32_t* values) {
    CheckRow(row);
    const int32_t n = CensusAbs(m_LayerInfo->get_NoDataValue());
    int32_t* out = m_Rows[static_cast<size_t>(row)] + m_ColBgn;
    ICensus& census = *m_Census;
    // No-data cells by sign: a negative no-data value's positive twin is a class the fold would take.
    NoDataCells folded;
    const auto fold = [&folded](int32_t x) { ++(x < 0 ? folded.outside : folded.inside); };
    if (auto* fast = dynamic_cast<CCensus*>(&census)) {
        for (int32_t i = 0; i < m_ColCount; ++i) {
            const int32_t x = values[i];
            if (CensusAbs(x) == n) {
                fold(x);
                out[i] = fast->Add(-CENSUS_IDX_BACKGROUND, true);
            } else {
                out[i] = fast->Add(x, false);
            }
        }
    } else {
        for (int32_t i = 0; i < m_ColCount; ++i) {
            const int32_t x = values[i];
            if (CensusAbs(x) == n) {
                fold(x);
                out[i] = census.Add(-CENSUS_IDX_BACKGROUND, true);
            } else {
                out[i] = census.Add(x, false);
            }
        }
    }
    if (folded.inside > 0 || folded.outside > 0) census.NoteNoDataCells(folded);
    return true;
}

void CLayer_INT32MEM::IndexRows(int32_t row_first, int32_t row_end) {
    if (row_end <= row_first) return;
    CheckRow(row_first);
    CheckRow(row_end - 1);
    auto* census = dynamic_cast<CCensus*>(m_Census.get());
    const size_t rows = static_cast<size_t>(row_end) - static_cast<size_t>(row_first);
    const size_t cols = m_ColCount > 0 ? static_cast<size_t>(m_ColCount) : 0;
    const int32_t threads = get_ThreadCount();
    // A class limit stops the census at the cell past it, which only the
    // row-by-row order finds.
    if (!census || m_ClassLimit > 0 || threads == 1 || rows < 2 || cols == 0) {
        for (int32_t r = row_first; r < row_end; ++r) PutRow(r, m_Rows[static_cast<size_t>(r)] + m_ColBgn);
        return;
    }
    const int32_t n = CensusAbs(m_LayerInfo->get_NoDataValue());

    // Runs of whole rows, a few per thread, each small enough for 32-bit counters.
    constexpr size_t kMaxRunCells = size_t{1} << 30;
    size_t runs = std::min(rows, static_cast<size_t>(threads) * 4);
    runs = std::max(runs, std::min(rows, (rows * cols + kMaxRunCells - 1) / kMaxRunCells));
    const auto run_bgn = [&](size_t k) { return static_cast<size_t>(row_first) + rows * k / runs; };
    struct Run {
        std::vector<std::pair<int32_t, int32_t>> firsts;  // (row, column) of each class the run meets first
        std::vector<uint32_t> inside;
        std::vector<uint32_t> outside;
        NoDataCells folded;
    };
    std::vector<Run> found(runs);

    // 1. Each run notes where it meets each class for the first time; no-data
    //    cells stay as they are, to become the outside background in 3.
    constexpr uint32_t kSmall = 1u << 16;
    ParallelBlocks(runs, 1, [&](size_t bgn, size_t end) {
        std::vector<uint8_t> seen(kSmall, 0);
        std::unordered_set<int32_t> seen_large;
        for (size_t k = bgn; k < end; ++k) {
            std::fill(seen.begin(), seen.end(), 0);
            seen_large.clear();
            for (size_t r = run_bgn(k); r < run_bgn(k + 1); ++r) {
                int32_t* out = m_Rows[r] + m_ColBgn;
                for (size_t i = 0; i < cols; ++i) {
                    const int32_t x = out[i];
                    if (CensusAbs(x) == n) continue;
                    const uint32_t a = static_cast<uint32_t>(CensusAbs(x));
                    const bool first = a < kSmall ? !seen[a] : seen_large.insert(static_cast<int32_t>(a)).second;
                    if (!first) continue;
                    if (a < kSmall) seen[a] = 1;
                    found[k].firsts.emplace_back(static_cast<int32_t>(r), static_cast<int32_t>(i));
                }
            }
        }
    });
    // 2. The classes enter the census in row order, each counting the cell
    //    where it appears first, as PutRow would add them.
    std::vector<std::vector<std::pair<int32_t, bool>>> counted(runs);  // (index, outside) of each
    for (size_t k = 0; k < runs; ++k)
        for (const auto& [r, i] : found[k].firsts) {
            const int32_t x = m_Rows[static_cast<size_t>(r)][m_ColBgn + i];
            if (census->get_IndexOf(x) != 0) continue;
            const int32_t index = census->Add(x, false);
            counted[k].emplace_back(CensusAbs(index), x < 0);
        }
    // 3. Every cell becomes its signed index, counted by its run, the cells
    //    counted in 2 left out; the census (now only read) takes the counts run by run.
    const size_t entries = static_cast<size_t>(census->idx_end());
    // The index of each small class value met, looked up once here.
    std::vector<int32_t> small(kSmall, 0);
    for (const Run& run : found)
        for (const auto& [r, i] : run.firsts) {
            const int32_t x = m_Rows[static_cast<size_t>(r)][m_ColBgn + i];
            const uint32_t a = static_cast<uint32_t>(CensusAbs(x));
            if (a < kSmall) small[a] = census->get_IndexOf(x);
        }
    ParallelBlocks(runs, 1, [&](size_t bgn, size_t end) {
        for (size_t k = bgn; k < end; ++k) {
            Run& run = found[k];
            run.inside.assign(entries, 0);
            run.outside.assign(entries, 0);
            for (size_t r = run_bgn(k); r < run_bgn(k + 1); ++r) {
                int32_t* out = m_Rows[r] + m_ColBgn;
                for (size_t i = 0; i < cols; ++i) {
                    const int32_t x = out[i];
                    const uint32_t a = static_cast<uint32_t>(CensusAbs(x));
                    if (static_cast<int32_t>(a) == n) {
                        ++(x < 0 ? run.folded.outside : run.folded.inside);
                        out[i] = -CENSUS_IDX_BACKGROUND;
                        ++run.outside[static_cast<size_t>(CENSUS_IDX_BACKGROUND)];
                        continue;
                    }
                    const int32_t index = a < kSmall ? small[a] : census->get_IndexOf(x);
                    if (x < 0) {
                        out[i] = -index;
                        ++run.outside[static_cast<size_t>(index)];
                    } else {
                        out[i] = index;
                        ++run.inside[static_cast<size_t>(index)];
                    }
                }
            }
            for (const auto& [index, outside] : counted[k])
                --(outside ? run.outside : run.inside)[static_cast<size_t>(index)];
        }
    });
    for (const Run& run : found) {
        census->MergeCounts(run.inside.data(), run.outside.data(), entries);
        census->NoteNoDataCells(run.folded);
    }
}

void CLayer_INT32MEM::GetRow(int32_t row, int32_t* values) const {
    CheckRow(row);
    const int32_t* in = m_Rows[static_cast<size_t>(row)] + m_ColBgn;
    if (m_Raw) {
        std::copy_n(in, m_ColCount, values);
        return;
    }
    for (int32_t i = 0; i < m_ColCount; ++i) values[i] = m_Census->get_ClassOf(in[i]);
}

namespace {

// One stencil row of a window over a source row: kernel cells take the
// source's value, ring cells its negated (outside) form, all others outside
// background; counts the kernel cells and those outside the landscape.
void CutRow(const int32_t* __restrict src, const uint8_t* __restrict kinds, int32_t* __restrict out, int32_t width,
            int64_t& inside, int64_t& outside) {
    int32_t in = 0;
    int32_t out_of = 0;
    for (int32_t j = 0; j < width; ++j) {
        const int32_t g = src[j];
        const uint8_t kind = kinds[j];
        const int32_t ring = g < 0 ? g : -g;
        const int32_t is_inside = kind == CStencil::STENCIL_INSIDE;
        out[j] = is_inside ? g : kind == CStencil::STENCIL_RING ? ring : -CENSUS_IDX_BACKGROUND;
        in += is_inside;
        out_of += is_inside & static_cast<int32_t>(g < 0);
    }
    inside = in;
    outside = out_of;
}

}  // namespace

double CLayer_INT32MEM::ApplyStencil(const ILayer_INT32& source, const CStencil& stencil, bool allow_outside) {
    dbg_Checkpoint(22);
    if (stencil.get_Height() != m_StoreRowCount || stencil.get_Width() != m_StoreColCount)
        throw std::invalid_argument("integer layer: stencil does not match the layer's store");
    // The window uses the source's indices: a copy of the source's census
    // with its counts cleared. The copy carries the census' lookup tables, so
    // a window layer that already holds such a copy of the same source (same
    // entries, and nobody else holding it) clears that one instead of copying
    // again for every window.
    const std::shared_ptr<ICensus> source_census = source.get_Census();
    const bool reuse = m_Census.use_count() == 1 && m_StencilCensusSource.lock() == source_census &&
                       m_Census->idx_end() == source_census->idx_end();
    if (!reuse) {
        m_Census = source_census->Clone();
        m_StencilCensusSource = source_census;
    }
    m_Census->ResetCounts();

    const int32_t top = stencil.get_RowOrigin();
    const int32_t left = stencil.get_ColOrigin();
    const int64_t source_rows = source.get_StoreRowCount();
    const int64_t source_cols = source.get_StoreColCount();
    int64_t inside = 0;
    int64_t outside = 0;
    for (int32_t i = 0; i < m_StoreRowCount; ++i) {
        int32_t* out = m_Rows[static_cast<size_t>(i)];
        const uint8_t* kinds = stencil.get_Row(i);
        const int64_t sr = static_cast<int64_t>(top) + i;
        // The source row, or none when the window reaches past the source store.
        const int32_t* src_row =
            (sr >= 0 && sr < source_rows && source_cols > 0) ? source.get_CellPtr(static_cast<int32_t>(sr), 0) : nullptr;
        // The row of source cells under the stencil row, where it lies wholly
        // on the source store (every window but those reaching past its edge).
        const int32_t* src =
            (src_row != nullptr && left >= 0 && static_cast<int64_t>(left) + m_StoreColCount <= source_cols)
                ? src_row + left
                : nullptr;
        if (src != nullptr) {
            // The row lies on the source: every cell by its kind without
            // jumps; a kernel cell outside the landscape refuses the window
            // (unless allowed) once the row is done.
            int64_t row_inside = 0;
            int64_t row_outside = 0;
            CutRow(src, kinds, out, m_StoreColCount, row_inside, row_outside);
            if (row_outside > 0 && !allow_outside) return 1.0;
            inside += row_inside;
            outside += row_outside;
            continue;
        }
        for (int32_t j = 0; j < m_StoreColCount; ++j) {
            const int64_t sc = static_cast<int64_t>(left) + j;
            // A window reaching past the source store sees outside background there.
            const int32_t g = (src_row != nullptr && sc >= 0 && sc < source_cols) ? src_row[sc] : -CENSUS_IDX_BACKGROUND;
            switch (kinds[j]) {
                case CStencil::STENCIL_INSIDE:
                    ++inside;
                    if (g < 0) {
                        if (!allow_outside) return 1.0;
                        ++outside;
                    }
                    out[j] = g;
                    break;
                case CStencil::STENCIL_RING:
                    out[j] = g < 0 ? g : -g;
                    break;
                default:
                    out[j] = -CENSUS_IDX_BACKGROUND;
                    break;
            }
        }
    }
    // The census of the data cells, in one call.
    ICensus& census = *m_Census;
    auto* fast = dynamic_cast<CCensus*>(&census);
    if (fast != nullptr) {
        if (m_RowEnd > m_RowBgn && m_ColEnd > m_ColBgn)
            fast->AddIndexRows(m_Rows[static_cast<size_t>(m_RowBgn)] + m_ColBgn, static_cast<size_t>(m_RowEnd - m_RowBgn),
                               static_cast<size_t>(m_ColEnd - m_ColBgn), m_StoreColCount);
    } else {
        for (int32_t r = m_RowBgn; r < m_RowEnd; ++r) {
            const int32_t* in = m_Rows[static_cast<size_t>(r)];
            for (int32_t c = m_ColBgn; c < m_ColEnd; ++c) census.Add(in[c], true);
        }
    }
    // A stencil without inside cells has nothing to analyse: treated as wholly outside.
    if (inside == 0) return 1.0;
    return static_cast<double>(outside) / static_cast<double>(inside);
}

void CLayer_INT32MEM::Transform(const ITransformerINT32& transformer) {
    // A transformer answers from the value alone, so a large store is
    // transformed in blocks on all threads (a landscape's background recode).
    constexpr size_t kBlockCells = size_t{1} << 18;
    int32_t* p = m_Cells.get();
    ParallelBlocks(StoreCellCount(), kBlockCells, [p, &transformer](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i) p[i] = transformer.Transform(p[i]);
    });
}

void CLayer_INT32MEM::ApplyMask(const CCheckMap& mask, bool clear_outside) {
    dbg_Checkpoint(23);
    m_Census->ResetCounts();
    const int32_t ro = mask.get_RowOrigin();
    const int32_t co = mask.get_ColOrigin();
    for (int32_t r = m_RowBgn; r < m_RowEnd; ++r) {
        int32_t* row = m_Rows[static_cast<size_t>(r)];
        const int64_t mr = static_cast<int64_t>(r) - ro;
        const bool row_in = mr >= 0 && mr < mask.get_Height();
        for (int32_t c = m_ColBgn; c < m_ColEnd; ++c) {
            const int64_t mc = static_cast<int64_t>(c) - co;
            const bool selected = row_in && mc >= 0 && mc < mask.get_Width() &&
                                  mask.Test(static_cast<int32_t>(mc), static_cast<int32_t>(mr));
            if (selected)
                m_Census->Add(row[c], true);
            else if (clear_outside)
                row[c] = -CENSUS_IDX_BACKGROUND;
        }
    }
}

bool CLayer_INT32MEM::OpenSwapFile() {
    // The name is probed first and the file then created exclusively, so a
    // file that appeared in between is never overwritten: ask for another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name;
        try {
            name = MakeSwapFileName(m_LayerInfo->get_NameExternal());
        } catch (const std::exception& e) {
            LogAdd(lmtError, wfmt(L"Cannot make a temporary file name beside [%s]: %s",
                                  m_LayerInfo->get_NameExternal(), FromUtf8(e.what())));
            return false;
        }
        errno = 0;
        std::FILE* f = std::fopen(NarrowString(name).c_str(), "w+bx");
        if (f != nullptr) {
            m_BufSTREAM = f;
            m_BufFileName = name;
            return true;
        }
        const int err = errno;
        if (err != EEXIST) {
            LogAdd(lmtError, wfmt(L"Cannot create temporary file [%s]: %s", name, ErrnoText(err)));
            return false;
        }
    }
    LogAdd(lmtError, wfmt(L"Cannot create temporary file beside [%s].", m_LayerInfo->get_NameExternal()));
    return false;
}

bool CLayer_INT32MEM::swap_Out() {
    dbg_Checkpoint(24);
    if (m_BufSTREAM == nullptr && !OpenSwapFile()) return false;
    std::rewind(m_BufSTREAM);
    if (!WriteCells(m_BufSTREAM, m_Cells.get(), StoreCellCount())) {
        const int err = errno;
        LogAdd(lmtError, wfmt(L"Cannot write temporary file [%s]: %s", m_BufFileName, ErrnoText(err)));
        // A partial snapshot is worthless: drop it so that swap_In cannot restore it.
        swap_Close();
        return false;
    }
    m_SnapshotValid = true;
    return true;
}

bool CLayer_INT32MEM::swap_In() {
    dbg_Checkpoint(25);
    if (m_BufSTREAM == nullptr || !m_SnapshotValid) return false;
    std::rewind(m_BufSTREAM);
    if (!ReadCells(m_BufSTREAM, m_Cells.get(), StoreCellCount())) {
        LogAdd(lmtError, wfmt(L"Cannot read temporary file [%s].", m_BufFileName));
        return false;
    }
    return true;
}

bool CLayer_INT32MEM::swap_Close() {
    if (m_BufSTREAM == nullptr) return true;
    std::fclose(m_BufSTREAM);
    m_BufSTREAM = nullptr;
    m_SnapshotValid = false;
    std::error_code ec;
    const bool removed = std::filesystem::remove(ToPath(m_BufFileName), ec);
    return removed && !ec;
}

std::shared_ptr<std::wofstream> CLayer_INT32MEM::DumpRegion(const std::wstring& path, int32_t row_first,
                                                            int32_t row_last, int32_t col_first,
                                                            int32_t col_last) const {
    const int32_t end = m_Census->idx_end();
    return layer_detail::DumpRegionText(
        m_StoreRowCount, m_StoreColCount, path, row_first, row_last, col_first, col_last,
        [&](std::wofstream& out, int32_t r, int32_t c) {
            const int32_t v = get_Cell(r, c);
            const int32_t a = CensusAbs(v);
            // A value that is no census index (only set_Cell can store one) is written as it is.
            out << ((a > 0 && a < end) ? m_Census->get_ClassOf(v) : v);
        });
}

std::shared_ptr<CCheckMap> CLayer_INT32MEM::CreateCheckMap() const {
    auto map = std::make_shared<CCheckMap>();
    map->Create(m_StoreColCount, m_StoreRowCount);
    return map;
}

std::shared_ptr<ILayer_INT32> create_Layer_INT32MEM(std::shared_ptr<ILayer_INFO<int32_t>> info) {
    return std::make_shared<CLayer_INT32MEM>(std::move(info), 1, 0);
}

// ---------------------------------------------------------------------------

CReclassBackground::CReclassBackground(std::vector<int32_t> indices, int32_t replacement)
    : m_Indices(std::move(indices)), m_Replacement(replacement) {
    for (auto& v : m_Indices) v = CensusAbs(v);
    std::sort(m_Indices.begin(), m_Indices.end());
    m_Indices.erase(std::unique(m_Indices.begin(), m_Indices.end()), m_Indices.end());
}

int32_t CReclassBackground::Transform(int32_t value) const {
    if (m_Indices.empty()) return value;
    if (!std::binary_search(m_Indices.begin(), m_Indices.end(), CensusAbs(value))) return value;
    return value < 0 ? -m_Replacement : m_Replacement;
}

std::shared_ptr<ITransformerINT32> create_ReclassBackground(const std::vector<int32_t>& indices,
                                                           int32_t replacement) {
    return std::make_shared<CReclassBackground>(indices, replacement);
}

}  // namespace vlm
