// A moving window's landscape from the counts of its cells: class order,
// class cells, side kinds, class adjacency and background boundary sides,
// counted cell by cell as the labelling scan and the class pass count them
// patch by patch. Whole numbers, so the class and landscape phases that
// follow give every value to the bit.
#include "engine_xmwa_counts.h"

#include <algorithm>
#include <array>

#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "metrics.h"
#include "model_cat.h"
#include "progress.h"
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
    mid::lTA,   mid::lTE,    mid::lED,  mid::lLSI,  mid::lCONTAG, mid::lPLADJ, mid::lIJI, mid::lPR, mid::lPRD,
    mid::lRPR,  mid::lSHDI,  mid::lSIDI, mid::lMSIDI, mid::lSHEI,  mid::lSIEI,  mid::lMSIEI, mid::lAI};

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

std::shared_ptr<CLandscape> CWindowCountsMWA::Analyse(const std::shared_ptr<ILayer_INT32>& window, bool& handled) {
    handled = true;
    // The class distribution, refused as the scanner refuses it.
    std::shared_ptr<ITable_ClassDescriptors> tbl_cd = m_Model->get_ClassDescriptors();
    std::shared_ptr<ICensus> census = window->get_Census();
    if (!tbl_cd) throw vlm_exception(L"Data error encountered: ", L"the landscape layer has no class descriptors.");
    if (!census) throw vlm_exception(L"Data error encountered: ", L"the landscape layer has no class census.");
    if (tbl_cd->get_IdxEnd() < census->idx_end() || tbl_cd->get_IdxBegin() > census->idx_bgn(false))
        throw vlm_exception(L"Data error encountered: ",
                            L"the class descriptors do not match the classes of the landscape layer.");
    std::shared_ptr<CClassDISTRO> distro = CreateClassDistro(census, tbl_cd);
    if (distro->get_ForegroundCellCount() < 1.0) return std::shared_ptr<CLandscape>();

    const int32_t idx_end = distro->idx_end();
    if (idx_end < 3) {
        handled = false;  // no background index: the labelling scan's own rules
        return std::shared_ptr<CLandscape>();
    }
    const std::vector<unsigned char>& bg = distro->BackgroundFlags();
    const auto is_bg = [&bg](int32_t a) { return a >= 2 && static_cast<size_t>(a) < bg.size() && bg[static_cast<size_t>(a)] != 0; };
    const int32_t bias = idx_end - 1;
    const uint32_t kind_count = static_cast<uint32_t>(2 * idx_end - 1);
    if (m_Kinds.size() != kind_count || m_KindsOf != bg) {
        m_Kinds.assign(kind_count, kOutsideClass);
        for (int32_t v = -(idx_end - 1); v <= idx_end - 1; ++v) {
            const int32_t a = v < 0 ? -v : v;
            const bool background = static_cast<size_t>(a) < bg.size() && bg[static_cast<size_t>(a)] != 0;
            const bool outside = v < 0 || a == 1;
            m_Kinds[static_cast<size_t>(v + bias)] = outside ? (background ? kOutsideBackground : kOutsideClass)
                                                              : (background ? kInsideBackground : kForeground);
        }
        m_KindsOf = bg;
    }
    const unsigned char* const kinds = m_Kinds.data();
    const size_t classes = static_cast<size_t>(idx_end);
    const size_t slots = 2 * classes + 1;  // 0: not counted; 1 + 2a inside, 2 + 2a outside
    // What a side of a patch cell of index d adds towards a cell of index n:
    // its kind (bits 0-2) and its adjacency slot (bits 3 on), for every d
    // below idx_end and every n of the census, as the scanner and the class
    // pass tell them (sides towards the class itself and towards background
    // have no slot).
    if (m_PairKinds != m_Kinds) {
        m_Pairs.assign(classes * kind_count, 0);
        for (size_t d = 0; d < classes; ++d) {
            const int32_t dv = static_cast<int32_t>(d);
            for (uint32_t ki = 0; ki < kind_count; ++ki) {
                const int32_t n = static_cast<int32_t>(ki) - bias;
                const unsigned char kind = kinds[ki];
                const int other = kind == kOutsideBackground ? sExtBack
                                  : n >= 0                  ? (kind == kInsideBackground ? sIntBack : sIntTrue)
                                                            : sExtTrue;
                const int side = n == dv ? sIntLike : (n == -dv && other != sExtBack) ? sExtLike : other;
                const int32_t a = n < 0 ? -n : n;
                const bool counted = a != dv && !is_bg(a);
                const uint32_t slot = counted ? static_cast<uint32_t>(n >= 0 ? 1 + 2 * a : 2 + 2 * a) : 0u;
                m_Pairs[d * kind_count + ki] = static_cast<uint32_t>(side) | slot << 3;
            }
        }
        m_PairKinds = m_Kinds;
    }
    const uint32_t* const pairs = m_Pairs.data();

    m_Cells.assign(classes, 0);
    m_Sides.assign(classes * sCount, 0);
    m_Adjacency.assign(classes * slots, 0);
    m_InsideSeen.assign(classes, 0);
    m_OutsideSeen.assign(classes, 0);

    std::shared_ptr<CLandscape> landscape = CreateLandscape(m_Model, distro, m_Progress);
    landscape->FindOrAddClass(2, false);  // the background class first, as the scan registers it
    int64_t back_boundary = 0;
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
                if (v >= 0)
                    back_boundary += (around[0] < 0) + (around[1] < 0) + (around[2] < 0) + (around[3] < 0);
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
    landscape->m_Data.m_BackBoundarySides = static_cast<double>(back_boundary);

    // Each class with cells in the landscape holds its counts as the sums
    // over its patches would.
    for (const std::shared_ptr<CClass>& sc : landscape->m_Classes) {
        const int32_t idx = sc->get_ClassIDX();
        if (idx < 0 || idx >= idx_end || !m_InsideSeen[static_cast<size_t>(idx)]) continue;
        const size_t d = static_cast<size_t>(idx);
        CClassDATA& cd = sc->m_Data;
        cd.m_sumAREA = static_cast<double>(m_Cells[d]);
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
    landscape->AttachClassDescriptors(tbl_cd);
    landscape->AnalyseClassAndLandscapeLevel(window);
    return landscape;
}

}  // namespace vlm
