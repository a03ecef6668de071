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
    // The kind of a side of a patch cell of value d towards a cell of value n.
    const auto side_of = [&](int32_t d, int32_t n) -> int {
        if (n == d) return sIntLike;
        const uint32_t ki = static_cast<uint32_t>(n + bias);
        int other = n >= 0 ? sIntTrue : sExtTrue;
        if (ki < kind_count) {
            const unsigned char kind = kinds[ki];
            other = kind == kOutsideBackground ? sExtBack : n >= 0 ? (kind == kInsideBackground ? sIntBack : sIntTrue) : sExtTrue;
        }
        return (n == -d && other != sExtBack) ? static_cast<int>(sExtLike) : other;
    };

    const size_t classes = static_cast<size_t>(idx_end);
    m_Cells.assign(classes, 0);
    m_Sides.assign(classes * sCount, 0);
    m_AdjInside.assign(classes * classes, 0);
    m_AdjOutside.assign(classes * classes, 0);
    m_InsideSeen.assign(classes, 0);
    m_OutsideSeen.assign(classes, 0);

    std::shared_ptr<CLandscape> landscape = CreateLandscape(m_Model, distro, m_Progress);
    landscape->FindOrAddClass(2, false);  // the background class first, as the scan registers it
    double back_boundary = 0.0;
    const int64_t stride = window->get_StoreColCount();
    const int32_t* const base = window->get_CellPtr(0, 0);
    const int64_t offsets[4] = {-stride, 1, stride, -1};  // N, E, S, W
    for (int32_t r = window->get_RowBgn(); r < window->get_RowEnd(); ++r) {
        const int32_t* const row = base + r * stride;
        for (int32_t c = window->get_ColBgn(); c < window->get_ColEnd(); ++c) {
            const int32_t* const p = row + c;
            const int32_t v = *p;
            const uint32_t k = static_cast<uint32_t>(v + bias);
            if (k >= kind_count) {
                handled = false;  // an index beyond the census: the labelling scan's own rules
                return std::shared_ptr<CLandscape>();
            }
            const unsigned char kind = kinds[k];
            if (kind == kOutsideBackground || kind == kInsideBackground) {
                if (v >= 0)
                    for (int i = 0; i < 4; ++i) back_boundary += p[offsets[i]] < 0 ? 1.0 : 0.0;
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
            int64_t* const adj_in = m_AdjInside.data() + d * classes;
            int64_t* const adj_out = m_AdjOutside.data() + d * classes;
            for (int i = 0; i < 4; ++i) {
                const int32_t n = p[offsets[i]];
                ++sides[side_of(v, n)];
                // Sides towards other classes, background left out.
                const int32_t a = n < 0 ? -n : n;
                if (a >= idx_end || a == v || is_bg(a)) continue;
                ++(n >= 0 ? adj_in : adj_out)[a];
            }
        }
    }
    landscape->m_Data.m_BackBoundarySides = back_boundary;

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
        for (size_t a = 0; a < classes; ++a) {
            cd.m_Adjacency[a].inside = static_cast<int32_t>(m_AdjInside[d * classes + a]);
            cd.m_Adjacency[a].outside = static_cast<int32_t>(m_AdjOutside[d * classes + a]);
        }
    }
    landscape->AttachClassDescriptors(tbl_cd);
    landscape->AnalyseClassAndLandscapeLevel(window);
    return landscape;
}

}  // namespace vlm
