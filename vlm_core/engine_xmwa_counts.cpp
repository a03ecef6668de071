// A moving window's landscape from the counts of its cells, counted cell by
// cell as the labelling scan counts them patch by patch: whole numbers, so the
// phases that follow give every value to the bit.
#include "engine_xmwa_counts.h"

#include <algorithm>
#include <array>

#include "census.h"
#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "metrics.h"
#include "model_cat.h"
#include "progress.h"
#include "stencil.h"
#include "table_classdescriptors.h"
#include "vlm_defs.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

// Kinds of a stored index, as the scanner tells them.
enum CountKind : unsigned char { kOutsideBackground, kInsideBackground, kOutsideClass, kForeground };
// Kinds of a patch cell's side, as the scanner tells them.
enum CountSide { sIntLike, sIntTrue, sIntBack, sExtLike, sExtTrue, sExtBack, sCount };

// The landscape metrics worked out from counts alone: every input they read
// (class cells, side kinds, class adjacency, background boundary sides)
// is a whole number the cell counts give exactly.
constexpr std::array<int32_t, 17> kServed = {
    mid::lTA,  mid::lTE,   mid::lED,   mid::lLSI,  mid::lCONTAG, mid::lPLADJ, mid::lIJI,   mid::lPR, mid::lPRD,
    mid::lRPR, mid::lSHDI, mid::lSIDI, mid::lMSIDI, mid::lSHEI,  mid::lSIEI,  mid::lMSIEI, mid::lAI};

const wchar_t* const kDataError = L"Data error encountered: ";

std::shared_ptr<ITable_ClassDescriptors> CheckedDescriptors(IModel_CAT& model, const std::shared_ptr<ICensus>& census) {
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = model.get_ClassDescriptors();
    if (!tbl_cd) throw vlm_exception(kDataError, L"the landscape layer has no class descriptors.");
    if (!census) throw vlm_exception(kDataError, L"the landscape layer has no class census.");
    if (tbl_cd->get_IdxEnd() < census->idx_end() || tbl_cd->get_IdxBegin() > census->idx_bgn(false))
        throw vlm_exception(kDataError, L"the class descriptors do not match the classes of the landscape layer.");
    return tbl_cd;
}

}  // namespace

CWindowCountsMWA::CWindowCountsMWA(std::shared_ptr<IModel_CAT> model)
    : m_Model(std::move(model)), m_Progress(MakeProgressReporter(true)) {}

CWindowCountsMWA::~CWindowCountsMWA() = default;

bool CWindowCountsMWA::Serves(IModel_CAT& model, bool class_level, bool lands_level) {
    if (class_level || !lands_level) return false;
    const std::shared_ptr<IMetrics> metrics = create_Metrics();
    bool any = false;
    for (int32_t id = metrics->get_FirstID(); id < metrics->get_EndID(); ++id) {
        if (!metrics->is_ValidID(id) || !model.get_MetricSelected(id, mlLandscape)) continue;
        if (std::find(kServed.begin(), kServed.end(), id) == kServed.end()) return false;
        any = true;
    }
    return any;
}

void CWindowCountsMWA::MakeTables(const std::vector<unsigned char>& background, int32_t idx_end) {
    if (m_IdxEnd == idx_end && m_KindsOf == background) return;
    m_IdxEnd = idx_end;
    m_Bias = idx_end - 1;
    m_KindCount = static_cast<uint32_t>(2 * idx_end - 1);
    m_KindsOf = background;
    const auto is_bg = [&background](int32_t a) {
        return a >= 0 && static_cast<size_t>(a) < background.size() && background[static_cast<size_t>(a)] != 0;
    };
    m_Kinds.assign(m_KindCount, kOutsideClass);
    for (int32_t v = -(idx_end - 1); v <= idx_end - 1; ++v) {
        const int32_t a = v < 0 ? -v : v;
        const bool outside = v < 0 || a == 1;
        m_Kinds[static_cast<size_t>(v + m_Bias)] = outside ? (is_bg(a) ? kOutsideBackground : kOutsideClass)
                                                           : (is_bg(a) ? kInsideBackground : kForeground);
    }
    // What a side of a patch cell of index d adds towards a cell of index n:
    // its kind (bits 0-2) and its adjacency slot (bits 3 on: 0 not counted,
    // 1 + 2a towards a inside, 2 + 2a outside), as the scanner and the class
    // pass tell them (sides towards the class itself and towards background
    // have no slot).
    const size_t classes = static_cast<size_t>(idx_end);
    m_Pairs.assign(classes * m_KindCount, 0);
    for (size_t d = 0; d < classes; ++d) {
        const int32_t dv = static_cast<int32_t>(d);
        for (uint32_t ki = 0; ki < m_KindCount; ++ki) {
            const int32_t n = static_cast<int32_t>(ki) - m_Bias;
            const unsigned char kind = m_Kinds[ki];
            const int other = kind == kOutsideBackground ? sExtBack
                              : n >= 0                  ? (kind == kInsideBackground ? sIntBack : sIntTrue)
                                                        : sExtTrue;
            const int side = n == dv ? sIntLike : (n == -dv && other != sExtBack) ? sExtLike : other;
            const int32_t a = n < 0 ? -n : n;
            const bool counted = a != dv && !(a >= 2 && is_bg(a));
            const uint32_t slot = counted ? static_cast<uint32_t>(n >= 0 ? 1 + 2 * a : 2 + 2 * a) : 0u;
            m_Pairs[d * m_KindCount + ki] = static_cast<uint32_t>(side) | slot << 3;
        }
    }
}

void CWindowCountsMWA::FillClasses(CLandscape& landscape, const int64_t* cells) const {
    // Each class with cells in the landscape holds its counts as the sums
    // over its patches would.
    const size_t classes = static_cast<size_t>(m_IdxEnd);
    const size_t slots = 2 * classes + 1;
    for (const std::shared_ptr<CClass>& sc : landscape.m_Classes) {
        const int32_t idx = sc->get_ClassIDX();
        if (idx < 0 || idx >= m_IdxEnd || !sc->m_IsLandscape) continue;
        const size_t d = static_cast<size_t>(idx);
        CClassDATA& cd = sc->m_Data;
        cd.m_sumAREA = static_cast<double>(cells[d]);
        const int64_t* const sides = m_Sides.data() + d * sCount;
        cd.m_sumIntLikeAdj = static_cast<double>(sides[sIntLike]);
        cd.m_sumIntTrueAdj = static_cast<double>(sides[sIntTrue]);
        cd.m_sumIntBackAdj = static_cast<double>(sides[sIntBack]);
        cd.m_sumExtLikeAdj = static_cast<double>(sides[sExtLike]);
        cd.m_sumExtTrueAdj = static_cast<double>(sides[sExtTrue]);
        cd.m_sumExtBackAdj = static_cast<double>(sides[sExtBack]);
        cd.m_Adjacency.assign(classes, AdjacencyCount());
        const int64_t* const adjacency = m_Adjacency.data() + d * slots;
        for (size_t a = 0; a < classes; ++a) {
            cd.m_Adjacency[a].inside = static_cast<int32_t>(adjacency[1 + 2 * a]);
            cd.m_Adjacency[a].outside = static_cast<int32_t>(adjacency[2 + 2 * a]);
        }
    }
    landscape.m_Data.m_BackBoundarySides = static_cast<double>(m_BackBoundary);
}

std::shared_ptr<CLandscape> CWindowCountsMWA::Analyse(const std::shared_ptr<ILayer_INT32>& window, bool& handled) {
    handled = true;
    std::shared_ptr<ICensus> census = window->get_Census();
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = CheckedDescriptors(*m_Model, census);
    std::shared_ptr<CClassDISTRO> distro = CreateClassDistro(census, tbl_cd);
    if (distro->get_ForegroundCellCount() < 1.0) return std::shared_ptr<CLandscape>();
    const int32_t idx_end = distro->idx_end();
    if (idx_end < 3) {
        handled = false;  // no background index: the labelling scan's own rules
        return std::shared_ptr<CLandscape>();
    }
    MakeTables(distro->BackgroundFlags(), idx_end);
    const unsigned char* const kinds = m_Kinds.data();
    const uint32_t* const pairs = m_Pairs.data();
    const uint32_t kind_count = m_KindCount;
    const int32_t bias = m_Bias;
    const size_t classes = static_cast<size_t>(idx_end);
    const size_t slots = 2 * classes + 1;
    m_Cells.assign(classes, 0);
    m_Sides.assign(classes * sCount, 0);
    m_Adjacency.assign(classes * slots, 0);
    m_InsideSeen.assign(classes, 0);
    m_OutsideSeen.assign(classes, 0);
    m_BackBoundary = 0;

    std::shared_ptr<CLandscape> landscape = CreateLandscape(m_Model, distro, m_Progress);
    landscape->FindOrAddClass(2, false);  // the background class first, as the scan registers it
    const int64_t stride = window->get_StoreColCount();
    const int32_t* const base = window->get_CellPtr(0, 0);
    for (int32_t r = window->get_RowBgn(); r < window->get_RowEnd(); ++r) {
        const int32_t* const row = base + r * stride;
        for (int32_t c = window->get_ColBgn(); c < window->get_ColEnd(); ++c) {
            const int32_t* const p = row + c;
            const int32_t v = *p;
            const uint32_t k = static_cast<uint32_t>(v + bias);
            const int32_t around[4] = {p[-stride], p[1], p[stride], p[-1]};  // N, E, S, W
            // An index beyond the census, here or beside a patch cell: the
            // labelling scan's own rules.
            if (k >= kind_count) {
                handled = false;
                return std::shared_ptr<CLandscape>();
            }
            const unsigned char kind = kinds[k];
            if (kind == kOutsideBackground || kind == kInsideBackground) {
                if (v >= 0) m_BackBoundary += (around[0] < 0) + (around[1] < 0) + (around[2] < 0) + (around[3] < 0);
                continue;
            }
            if (v < 0) {
                if (!m_OutsideSeen[static_cast<size_t>(-v)]) {
                    landscape->FindOrAddClass(-v, false);
                    m_OutsideSeen[static_cast<size_t>(-v)] = 1;
                }
                continue;
            }
            // A patch cell of class v: its class registered at its first
            // cell in scan order (the first patch of the class starts there).
            const size_t d = static_cast<size_t>(v);
            if (!m_InsideSeen[d]) {
                landscape->FindOrAddClass(v, true);
                m_InsideSeen[d] = 1;
            }
            ++m_Cells[d];
            int64_t* const sides = m_Sides.data() + d * sCount;
            if (((around[0] ^ v) | (around[1] ^ v) | (around[2] ^ v) | (around[3] ^ v)) == 0) {
                sides[sIntLike] += 4;  // inside a patch: like on every side, no adjacency
                continue;
            }
            int64_t* const adjacency = m_Adjacency.data() + d * slots;
            const uint32_t* const of_d = pairs + d * kind_count;
            for (int i = 0; i < 4; ++i) {
                const uint32_t kn = static_cast<uint32_t>(around[i] + bias);
                if (kn >= kind_count) {
                    handled = false;
                    return std::shared_ptr<CLandscape>();
                }
                const uint32_t e = of_d[kn];
                ++sides[e & 7u];
                ++adjacency[e >> 3];
            }
        }
    }
    FillClasses(*landscape, m_Cells.data());
    landscape->AttachClassDescriptors(tbl_cd);
    landscape->AnalyseClassAndLandscapeLevel(window);
    return landscape;
}

bool CWindowCountsMWA::PrepareSource(const ILayer_INT32& source, const CStencil& stencil) {
    if (m_Source == &source && m_Census) return true;
    m_Source = nullptr;
    m_Census.reset();
    // Only a square kernel: every cell of the store's inner square inside,
    // the side cells of the frame all ring cells (the negated source cell)
    // or all outside ones (outside background).
    const int32_t side = stencil.get_Height();
    if (side < 4 || stencil.get_Width() != side) return false;  // a kernel of at least 2 x 2
    const uint8_t frame = stencil.get_Row(0)[1];
    if (frame != CStencil::STENCIL_RING && frame != CStencil::STENCIL_OUTSIDE) return false;
    for (int32_t i = 0; i < side; ++i) {
        const uint8_t* kinds = stencil.get_Row(i);
        for (int32_t j = 0; j < side; ++j) {
            const bool frame_row = i == 0 || i == side - 1;
            const bool frame_col = j == 0 || j == side - 1;
            if (frame_row && frame_col) continue;  // corners: no data cell's side
            const uint8_t want = (frame_row || frame_col) ? frame : static_cast<uint8_t>(CStencil::STENCIL_INSIDE);
            if (kinds[j] != want) return false;
        }
    }
    m_FrameIsRing = frame == CStencil::STENCIL_RING;
    std::shared_ptr<CCensus> census = std::dynamic_pointer_cast<CCensus>(source.get_Census() ? source.get_Census()->Clone() : nullptr);
    if (!census) return false;
    census->ResetCounts();
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = CheckedDescriptors(*m_Model, census);
    const int32_t idx_end = census->idx_end();
    if (idx_end < 3) return false;
    MakeTables(CreateClassDistro(census, tbl_cd)->BackgroundFlags(), idx_end);
    m_Census = census;
    m_Source = &source;
    m_Span = side - 2;
    m_Rows.assign(static_cast<size_t>(side), nullptr);
    m_Kept = false;
    return true;
}

template <int Sign>
bool CWindowCountsMWA::AddColumn(int32_t x) {
    // Kernel column x: its cells in the census, and their north and south
    // sides (the frame above the first and below the last).
    const int32_t span = m_Span;
    const int32_t bias = m_Bias;
    const uint32_t kind_count = m_KindCount;
    const unsigned char* const kinds = m_Kinds.data();
    const size_t classes = static_cast<size_t>(m_IdxEnd);
    const size_t slots = 2 * classes + 1;
    for (int32_t t = 1; t <= span; ++t) {
        const int32_t v = m_Rows[static_cast<size_t>(t)][x];
        const int32_t a = v < 0 ? -v : v;
        // Indices 0 and 1 and those beyond the census: the cut's own rules.
        if (a < 2 || a >= m_IdxEnd) return false;
        (v < 0 ? m_OutsideCount : m_InsideCount)[static_cast<size_t>(a)] += static_cast<uint32_t>(Sign);
        const unsigned char kind = kinds[static_cast<size_t>(v + bias)];
        const int32_t above = m_Rows[static_cast<size_t>(t - 1)][x];
        const int32_t below = m_Rows[static_cast<size_t>(t + 1)][x];
        const int32_t north = t == 1 ? Frame(above) : above;
        const int32_t south = t == span ? Frame(below) : below;
        if (kind == kOutsideBackground || kind == kInsideBackground) {
            if (v >= 0) m_BackBoundary += Sign * ((north < 0) + (south < 0));
            continue;
        }
        if (v < 0) continue;
        const size_t d = static_cast<size_t>(v);
        m_Cells[d] += Sign;
        const uint32_t kn = static_cast<uint32_t>(north + bias);
        const uint32_t ks = static_cast<uint32_t>(south + bias);
        if (kn >= kind_count || ks >= kind_count) return false;
        const uint32_t* const of_d = m_Pairs.data() + d * kind_count;
        int64_t* const sides = m_Sides.data() + d * sCount;
        int64_t* const adjacency = m_Adjacency.data() + d * slots;
        const uint32_t en = of_d[kn];
        const uint32_t es = of_d[ks];
        sides[en & 7u] += Sign;
        adjacency[en >> 3] += Sign;
        sides[es & 7u] += Sign;
        adjacency[es >> 3] += Sign;
    }
    return true;
}

template <int Sign>
bool CWindowCountsMWA::AddSides(int32_t x, int32_t dx, bool ring) {
    // The east (dx 1) or west (dx -1) sides of kernel column x, towards a
    // kernel column or towards the frame.
    const int32_t span = m_Span;
    const int32_t bias = m_Bias;
    const uint32_t kind_count = m_KindCount;
    const unsigned char* const kinds = m_Kinds.data();
    const size_t classes = static_cast<size_t>(m_IdxEnd);
    const size_t slots = 2 * classes + 1;
    for (int32_t t = 1; t <= span; ++t) {
        const int32_t* const row = m_Rows[static_cast<size_t>(t)];
        const int32_t v = row[x];
        const int32_t a = v < 0 ? -v : v;
        if (a < 2 || a >= m_IdxEnd) return false;
        const int32_t n = ring ? Frame(row[x + dx]) : row[x + dx];
        const unsigned char kind = kinds[static_cast<size_t>(v + bias)];
        if (kind == kOutsideBackground || kind == kInsideBackground) {
            if (v >= 0 && n < 0) m_BackBoundary += Sign;
            continue;
        }
        if (v < 0) continue;
        const uint32_t kn = static_cast<uint32_t>(n + bias);
        if (kn >= kind_count) return false;
        const size_t d = static_cast<size_t>(v);
        const uint32_t e = m_Pairs[d * kind_count + kn];
        m_Sides[d * sCount + (e & 7u)] += Sign;
        m_Adjacency[d * slots + (e >> 3)] += Sign;
    }
    return true;
}

bool CWindowCountsMWA::MoveTo(const ILayer_INT32& source, const CStencil& stencil) {
    if (!PrepareSource(source, stencil)) return false;
    const int32_t top = stencil.get_RowOrigin();
    const int32_t left = stencil.get_ColOrigin();
    const int32_t side = m_Span + 2;
    // Only a window whose stencil lies wholly on the source's store.
    if (top < 0 || left < 0 || static_cast<int64_t>(top) + side > source.get_StoreRowCount() ||
        static_cast<int64_t>(left) + side > source.get_StoreColCount()) {
        m_Kept = false;
        return false;
    }
    const int32_t span = m_Span;
    const int32_t x0 = left + 1;  // the first kernel column
    if (m_Kept && top == m_Top && left == m_Left + 1) {
        // One column right: the old first column leaves, the new last one
        // enters, and the sides that turn from kernel to ring (or back) change.
        const int32_t old0 = x0 - 1;
        const bool ok = AddColumn<-1>(old0) && AddSides<-1>(old0, -1, true) && AddSides<-1>(old0, 1, false) &&
                        AddSides<-1>(old0 + 1, -1, false) && AddSides<-1>(old0 + span - 1, 1, true) &&
                        AddSides<1>(x0, -1, true) && AddSides<1>(x0 + span - 2, 1, false) &&
                        AddSides<1>(x0 + span - 1, -1, false) && AddColumn<1>(x0 + span - 1) &&
                        AddSides<1>(x0 + span - 1, 1, true);
        m_Left = left;
        m_Kept = ok;
        return ok;
    }
    for (int32_t i = 0; i < side; ++i) m_Rows[static_cast<size_t>(i)] = source.get_CellPtr(top + i, 0);
    const size_t classes = static_cast<size_t>(m_IdxEnd);
    m_Cells.assign(classes, 0);
    m_Sides.assign(classes * sCount, 0);
    m_Adjacency.assign(classes * (2 * classes + 1), 0);
    m_InsideCount.assign(classes, 0);
    m_OutsideCount.assign(classes, 0);
    m_BackBoundary = 0;
    bool ok = true;
    for (int32_t x = x0; ok && x < x0 + span; ++x)
        ok = AddColumn<1>(x) && AddSides<1>(x, -1, x == x0) && AddSides<1>(x, 1, x == x0 + span - 1);
    m_Top = top;
    m_Left = left;
    m_Kept = ok;
    return ok;
}

double CWindowCountsMWA::KeptShare(bool allow_outside) const {
    int64_t outside = 0;
    for (uint32_t n : m_OutsideCount) outside += n;
    if (outside > 0 && !allow_outside) return 1.0;
    const int64_t inside = static_cast<int64_t>(m_Span) * m_Span;
    return static_cast<double>(outside) / static_cast<double>(inside);
}

std::shared_ptr<CLandscape> CWindowCountsMWA::AnalyseKept(const std::shared_ptr<ILayer_INT32>& window) {
    // The census of the kept window's cells, as the cut counts them.
    m_Census->ResetCounts();
    m_Census->MergeCounts(m_InsideCount.data(), m_OutsideCount.data(), m_InsideCount.size());
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = CheckedDescriptors(*m_Model, m_Census);
    std::shared_ptr<CClassDISTRO> distro = CreateClassDistro(m_Census, tbl_cd);
    if (distro->get_ForegroundCellCount() < 1.0) return std::shared_ptr<CLandscape>();

    // Classes in the order the scan meets them: the first cell of each class
    // present (inside as a patch class, or outside), row by row.
    const unsigned char* const kinds = m_Kinds.data();
    const size_t classes = static_cast<size_t>(m_IdxEnd);
    m_InsideSeen.assign(classes, 0);  // here: the class is still to be met
    size_t wanted = 0;
    for (size_t a = 2; a < classes; ++a) {
        const int32_t v = static_cast<int32_t>(a);
        const bool patch_class = m_InsideCount[a] > 0 && kinds[static_cast<size_t>(v + m_Bias)] != kInsideBackground;
        const bool outside_class = m_OutsideCount[a] > 0 && kinds[static_cast<size_t>(-v + m_Bias)] == kOutsideClass;
        if (patch_class || outside_class) {
            m_InsideSeen[a] = 1;
            ++wanted;
        }
    }
    std::shared_ptr<CLandscape> landscape = CreateLandscape(m_Model, distro, m_Progress);
    landscape->FindOrAddClass(2, false);  // the background class first, as the scan registers it
    const int32_t x0 = m_Left + 1;
    for (int32_t t = 1; wanted > 0 && t <= m_Span; ++t) {
        const int32_t* const row = m_Rows[static_cast<size_t>(t)];
        for (int32_t x = x0; x < x0 + m_Span; ++x) {
            const int32_t v = row[x];
            const size_t a = static_cast<size_t>(v < 0 ? -v : v);
            if (!m_InsideSeen[a]) continue;
            m_InsideSeen[a] = 0;
            landscape->FindOrAddClass(static_cast<int32_t>(a), m_InsideCount[a] > 0);
            if (--wanted == 0) break;
        }
    }
    FillClasses(*landscape, m_Cells.data());
    landscape->AttachClassDescriptors(tbl_cd);
    landscape->AnalyseClassAndLandscapeLevel(window);
    return landscape;
}

}  // namespace vlm
