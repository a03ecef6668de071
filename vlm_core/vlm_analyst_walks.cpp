// The sums over the patches of a class or of the landscape that the class
// and landscape rows need: worked out one by one when a row asks, or all at
// once on the pool (with the medians) before the rows of a large landscape.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>

#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "parallel.h"
#include "patch.h"
#include "patchscores.h"
#include "vlm_analyst.h"

namespace vlm {

namespace {

constexpr int32_t kLevelClass = 3;
constexpr int32_t kLevelLandscape = 4;

// The patches a sum runs over, read from the patches themselves.
template <class PatchList>
class PatchSource {
public:
    explicit PatchSource(const PatchList& patches) : m_Patches(patches) {}
    size_t size() const { return m_Patches.size(); }
    double attribute(size_t i, int32_t code) const { return PatchAttribute(*m_Patches[i], code); }
    double cells(size_t i) const { return m_Patches[i]->CellCount; }
    double enn(size_t i) const { return m_Patches[i]->ENN; }
    double sides(size_t i) const { return static_cast<double>(m_Patches[i]->PerimeterSurfaceCount); }

private:
    const PatchList& m_Patches;
};

// The same from columns read before (see CVLM_Analyst::PatchColumns).
class ColumnSource {
public:
    explicit ColumnSource(const CVLM_Analyst::PatchColumns& columns) : m_Columns(columns) {}
    size_t size() const { return m_Columns.size; }
    double attribute(size_t i, int32_t code) const { return m_Columns.column[code][i]; }
    double cells(size_t i) const { return m_Columns.column[pmCellCount][i]; }
    double enn(size_t i) const { return m_Columns.column[pmENN][i]; }
    double sides(size_t i) const { return m_Columns.column[CVLM_Analyst::kSidesColumn][i]; }

private:
    const CVLM_Analyst::PatchColumns& m_Columns;
};

// Population standard deviation of factor * attribute about the first
// patch's value (as PatchAttributeSD).
template <class Source>
double AttributeSD(const Source& src, int32_t code, double factor) {
    const size_t n = src.size();
    if (n == 0) return 0.0;
    const double r = factor * src.attribute(0, code);
    double sum_d = 0.0, ssq_d = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = factor * src.attribute(i, code) - r;
        sum_d += d;
        ssq_d += d * d;
    }
    return ShiftedPopulationSD(sum_d, ssq_d, static_cast<double>(n));
}

// Population standard deviation of cs * ENN over the patches with a
// neighbour, about the first such patch's value as AttributeSD: equal
// distances give exactly 0, where the sum of squares less the squared sum
// would leave a rounding residue.
template <class Source>
double NeighbourDistanceSD(const Source& src, double cs) {
    bool first = true;
    double r = 0.0, sum_d = 0.0, ssq_d = 0.0, n = 0.0;
    for (size_t i = 0; i < src.size(); ++i) {
        if (!(src.enn(i) > 0.0)) continue;
        const double x = cs * src.enn(i);
        if (first) {
            r = x;
            first = false;
        }
        const double d = x - r;
        sum_d += d;
        ssq_d += d * d;
        n += 1.0;
    }
    return ShiftedPopulationSD(sum_d, ssq_d, n);
}

// Σ CellCount / divisor * (attribute * factor) over the patches.
template <class Source>
double AreaWeightedSum(const Source& src, double divisor, int32_t code, double factor) {
    double t = 0.0;
    for (size_t i = 0; i < src.size(); ++i) t += src.cells(i) / divisor * (src.attribute(i, code) * factor);
    return t;
}

// Σ (attribute * factor)² over the patches.
template <class Source>
double SquaresSum(const Source& src, int32_t code, double factor) {
    double t = 0.0;
    for (size_t i = 0; i < src.size(); ++i) {
        const double x = src.attribute(i, code) * factor;
        t += x * x;
    }
    return t;
}

// The sums of a class's patches over a source.
template <class Source>
void ClassSums(const Source& src, int32_t kind, int32_t code, double factor, double A, double cs, double* out) {
    switch (kind) {
    case CVLM_Analyst::wkSD: out[0] = AttributeSD(src, code, factor); break;
    case CVLM_Analyst::wkAreaMean: out[0] = AreaWeightedSum(src, A, code, factor); break;
    case CVLM_Analyst::wkSquares: out[0] = SquaresSum(src, code, factor); break;
    case CVLM_Analyst::wkEnnMean: {
        double t = 0.0;
        for (size_t i = 0; i < src.size(); ++i)
            if (src.enn(i) > 0.0) t += src.cells(i) / A * src.enn(i);
        out[0] = t;
        break;
    }
    case CVLM_Analyst::wkEnnSD: out[0] = NeighbourDistanceSD(src, factor); break;
    case CVLM_Analyst::wkLogSums: {
        double sumLnPERIM = 0.0, sumLnAREA = 0.0, ssqLnPERIM = 0.0, sumLnAREAxLnPERIM = 0.0;
        for (size_t i = 0; i < src.size(); ++i) {
            const double lp = std::log(cs * src.sides(i));
            const double la = std::log(cs * cs * src.cells(i));
            sumLnPERIM += lp;
            sumLnAREA += la;
            ssqLnPERIM += lp * lp;
            sumLnAREAxLnPERIM += la * lp;
        }
        out[0] = sumLnPERIM;
        out[1] = sumLnAREA;
        out[2] = ssqLnPERIM;
        out[3] = sumLnAREAxLnPERIM;
        break;
    }
    default: break;
    }
}

// The sums of all patches of the landscape over a source.
template <class Source>
void LandscapeSums(const Source& src, int32_t kind, int32_t code, double factor, double F, double* out) {
    switch (kind) {
    case CVLM_Analyst::wkSD: out[0] = AttributeSD(src, code, factor); break;
    case CVLM_Analyst::wkAreaMean: out[0] = AreaWeightedSum(src, F, code, factor); break;
    case CVLM_Analyst::wkEnnSD: out[0] = NeighbourDistanceSD(src, factor); break;
    default: break;
    }
}

// The statistics of the core areas of a class's patches, as put: area-weighted
// mean, median, range (hectares) and standard deviation. The values are
// sorted only when the median or range is asked for, which also decides the
// order in which the deviation is summed.
void ClassCoreAreaStats(const CClass& cls, double ha, bool sorted, double* out) {
    const CClassDATA& d = cls.m_Data;
    std::vector<double> v;
    for (const CPatch* p : cls.m_Patches) v.insert(v.end(), p->CoreAreas.begin(), p->CoreAreas.end());
    const double K = d.m_sumNCORE;
    const size_t k = std::min(v.size(), static_cast<size_t>(boost::numeric_cast<int32_t>(K)));
    const double C = d.m_sumCORE;
    double s = 0.0;
    for (size_t i = 0; i < k; ++i) s += v[i] * v[i] / C;
    out[0] = s * ha;
    if (!v.empty() && sorted) std::sort(v.begin(), v.end());
    double md = 0.0;
    if (k > 0) md = (k % 2 == 1) ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) * 0.5;
    out[1] = md * ha;
    out[2] = k > 0 ? (v[k - 1] - v[0]) * ha : 0.0;
    double sd = 0.0;
    if (K != 0.0) {
        double S = 0.0;
        for (double x : v) S += (ha * x) * (ha * x);
        const double q = (S - (C * ha) * (C * ha) / K) / K;
        sd = q > 0.0 ? std::sqrt(q) : 0.0;
    }
    out[3] = sd;
}

// The same over all patches of the landscape (its own arithmetic).
void LandscapeCoreAreaStats(const CLandscape& land, double ha, bool sorted, double* out) {
    const CLandscapeDATA& d = land.m_Data;
    const double K = d.m_sumNCORE;
    const double C = d.m_sumCORE;
    std::vector<double> v;
    for (const auto& p : land.m_Patches) v.insert(v.end(), p->CoreAreas.begin(), p->CoreAreas.end());
    const size_t k = std::min(v.size(), static_cast<size_t>(boost::numeric_cast<uint64_t>(K)));
    double t = 0.0;
    for (size_t i = 0; i < k; ++i) t += v[i] / C * v[i];
    out[0] = t * ha;
    if (!v.empty() && sorted) std::sort(v.begin(), v.end());
    double md = 0.0;
    if (k > 0) md = (k % 2 == 1) ? v[k / 2] : (v[k / 2] + v[k / 2 - 1]) * 0.5;
    out[1] = md * ha;
    out[2] = k > 0 ? (v[k - 1] - v[0]) * ha : 0.0;
    double sd = 0.0;
    if (K != 0.0) {
        double S = 0.0;
        for (size_t i = 0; i < k; ++i) {
            const double dv = (v[i] - C / K) * ha;
            S += dv * dv;
        }
        sd = S == 0.0 ? 0.0 : std::sqrt(S / K);
    }
    out[3] = sd;
}

}  // namespace

double CVLM_Analyst::ClassCellAreaHA(const CClass& cls) const {
    const double own = cls.m_Data.m_CellAreaHA;
    return own > 0.0 ? own : m_Landscape->m_Data.m_CellAreaHA;
}

const CVLM_Analyst::PatchColumns* CVLM_Analyst::ColumnsOf(const void* list) const {
    for (const PatchColumns& c : m_Columns)
        if (c.list == list || (c.alias != nullptr && c.alias == list)) return &c;
    return nullptr;
}

void CVLM_Analyst::ComputeWalk(PatchWalk& w) const {
    const double cs = m_Layer->get_CellSize();
    if (w.cls != nullptr) {
        const CClass& cls = *w.cls;
        if (w.kind == wkCoreAreas) {
            ClassCoreAreaStats(cls, w.factor, w.code != 0, w.values);
            return;
        }
        const double A = cls.m_Data.m_sumAREA;
        if (const PatchColumns* c = ColumnsOf(&cls.m_Patches))
            ClassSums(ColumnSource(*c), w.kind, w.code, w.factor, A, cs, w.values);
        else
            ClassSums(PatchSource<std::vector<CPatch*>>(cls.m_Patches), w.kind, w.code, w.factor, A, cs, w.values);
        return;
    }
    const CLandscape& land = *m_Landscape;
    if (w.kind == wkCoreAreas) {
        LandscapeCoreAreaStats(land, w.factor, w.code != 0, w.values);
        return;
    }
    const double F = land.m_ClassDistro ? land.m_ClassDistro->get_ForegroundCellCount() : 0.0;
    if (const PatchColumns* c = ColumnsOf(&land.m_Patches))
        LandscapeSums(ColumnSource(*c), w.kind, w.code, w.factor, F, w.values);
    else
        LandscapeSums(PatchSource<std::vector<std::shared_ptr<CPatch>>>(land.m_Patches), w.kind, w.code, w.factor, F,
                      w.values);
}

std::array<double, 4> CVLM_Analyst::Walk(const CClass* cls, int32_t kind, int32_t code, double factor) const {
    PatchWalk w{cls, kind, code, factor, false, {0.0, 0.0, 0.0, 0.0}};
    const PatchWalk* known = nullptr;
    for (const PatchWalk& p : m_Walks)
        if (p.found && p.cls == cls && p.kind == kind && p.code == code && p.factor == factor) known = &p;
    if (known == nullptr) {
        ComputeWalk(w);
        known = &w;
    }
    return {known->values[0], known->values[1], known->values[2], known->values[3]};
}

void CVLM_Analyst::PlanClassWalks(const CClass& cls) {
    const double cs = m_Layer->get_CellSize();
    const double ha = ClassCellAreaHA(cls);
    auto sel = [&](int32_t id) { return Selected(id, kLevelClass); };
    auto add = [&](int32_t kind, int32_t code, double factor) {
        m_Walks.push_back(PatchWalk{&cls, kind, code, factor, false, {0.0, 0.0, 0.0, 0.0}});
    };
    auto any_of_six = [&](int32_t base) {
        for (int32_t i = 0; i < 6; ++i)
            if (sel(base + i)) return true;
        return false;
    };
    // Families by first id: attribute, unit factor, and which walks the row
    // makes beside the standard deviation.
    struct Family {
        int32_t base, code;
        double factor;
        bool mean, squares;
    };
    const Family families[] = {
        {10109, pmCellCount, ha, false, false}, {10115, pmRofG, cs, false, false},
        {10121, pmSHAPE, 1.0, false, false},    {10127, pmFRAC, 1.0, false, false},
        {10133, pmPARA, 1.0, false, false},     {10145, pmCIRCUM, 1.0, true, false},
        {10151, pmCONTIG, 1.0, true, false},    {10162, pmCORE, ha, true, true},
        {10174, pmCAI, 100.0, false, true},     {10192, pmPROX, 1.0, true, true},
        {10198, pmSIMI, 1.0, true, true},       {10218, pmECON, 100.0, true, true},
    };
    for (const Family& f : families) {
        if (!any_of_six(f.base)) continue;
        const bool sd = sel(f.base + 4) || sel(f.base + 5);
        if (f.mean && sel(f.base + 1)) add(wkAreaMean, f.code, f.factor);
        if (f.squares && sd) add(wkSquares, f.code, f.factor);
        if (sd) add(wkSD, f.code, f.factor);
    }
    if (any_of_six(10204) && cls.m_Data.m_PatchCount > 1.0) {
        if (sel(10205)) add(wkEnnMean, pmENN, 1.0);
        if (sel(10208) || sel(10209)) add(wkEnnSD, pmENN, cs);
    }
    if (sel(10157) && cls.m_Patches.size() > 9) add(wkLogSums, 0, 1.0);
    if (sel(10169) || sel(10170) || sel(10171) || sel(10172) || sel(10173))
        add(wkCoreAreas, (sel(10170) || sel(10171)) ? 1 : 0, ha);
}

void CVLM_Analyst::PlanLandscapeWalks() {
    const double cs = m_Layer->get_CellSize();
    const double ha = m_Landscape->m_Data.m_CellAreaHA;
    auto sel = [&](int32_t id) { return Selected(id, kLevelLandscape); };
    auto add = [&](int32_t kind, int32_t code, double factor) {
        m_Walks.push_back(PatchWalk{nullptr, kind, code, factor, false, {0.0, 0.0, 0.0, 0.0}});
    };
    struct Family {
        int32_t base, code;
        double factor;
        bool mean;
    };
    const Family families[] = {
        {10241, pmCellCount, ha, false}, {10247, pmRofG, cs, false},   {10253, pmSHAPE, 1.0, false},
        {10259, pmFRAC, 1.0, false},     {10265, pmPARA, 1.0, false},  {10277, pmCIRCUM, 1.0, true},
        {10283, pmCONTIG, 1.0, true},    {10294, pmCORE, ha, false},   {10306, pmCAI, 100.0, false},
        {10324, pmPROX, 1.0, false},     {10330, pmSIMI, 1.0, false},  {10350, pmECON, 100.0, false},
    };
    for (const Family& f : families) {
        bool any = false;
        for (int32_t i = 0; i < 6; ++i) any = any || sel(f.base + i);
        if (!any) continue;
        if (f.mean && sel(f.base + 1)) add(wkAreaMean, f.code, f.factor);
        add(wkSD, f.code, f.factor);  // the row works it out whenever the family is asked for
    }
    if (sel(10340) || sel(10341)) add(wkEnnSD, pmENN, cs);
    if (sel(10301) || sel(10302) || sel(10303) || sel(10304) || sel(10305))
        add(wkCoreAreas, (sel(10302) || sel(10303)) ? 1 : 0, ha);
}

void CVLM_Analyst::PrepareRowSums(bool class_level, bool landscape_level) {
    m_Medians.clear();
    m_Walks.clear();
    m_Columns.clear();
    m_ColumnBlock.reset();
    if (!WorthParallel() || !(class_level || landscape_level)) return;
    CLandscape& land = *m_Landscape;
    std::vector<const PatchMedianCache*> caches;
    if (landscape_level) caches.push_back(&land.m_MedianCache);
    if (class_level)
        for (const auto& cls : land.m_Classes)
            if (IsReportingClass(*cls)) caches.push_back(&cls->m_MedianCache);
    for (const PatchMedianCache* c : caches)
        for (int32_t code = pmCellCount; code <= pmCONTIG; ++code)
            m_Medians.push_back(PreparedMedian{c, code, false, 0.0, 0.0});
    if (landscape_level) PlanLandscapeWalks();
    if (class_level)
        for (const auto& cls : land.m_Classes)
            if (IsReportingClass(*cls)) PlanClassWalks(*cls);

    // Every list of patches is read once, into columns: the landscape's
    // patches (also those of its median cache when it lists the same
    // patches in the same order) and each reporting class's patches. The
    // landscape's columns and the classes' are held one after the other,
    // each with the medians and sums that read them; the core areas, read
    // from the patches, go with the first.
    std::vector<CPatch*> land_patches;
    const auto run_phase = [&](bool landscape_phase, bool first_phase) {
        m_Columns.clear();
        m_ColumnBlock.reset();
        std::vector<const std::vector<CPatch*>*> lists;
        if (landscape_phase) {
            land_patches.reserve(land.m_Patches.size());
            for (const auto& p : land.m_Patches) land_patches.push_back(p.get());
            m_Columns.emplace_back();
            m_Columns.back().list = &land.m_Patches;
            if (land.m_PatchRefs == land_patches) m_Columns.back().alias = &land.m_PatchRefs;
            lists.push_back(&land_patches);
        } else {
            for (const auto& cls : land.m_Classes) {
                if (!IsReportingClass(*cls)) continue;
                m_Columns.emplace_back();
                m_Columns.back().list = &cls->m_Patches;
                lists.push_back(&cls->m_Patches);
            }
        }
        constexpr size_t kBlock = 4096;
        std::vector<std::pair<size_t, size_t>> blocks;  // (list, first patch)
        size_t room = 0;
        for (const auto* list : lists) room += (list->size() + 1) * kSidesColumn;
        m_ColumnBlock = MakeLargeArray<double>(room);
        double* next = m_ColumnBlock.get();
        for (size_t l = 0; l < lists.size(); ++l) {
            PatchColumns& c = m_Columns[l];
            c.size = lists[l]->size();
            for (int32_t k = pmCellCount; k <= kSidesColumn; ++k) c.column[k] = next, next += c.size + 1;
            for (size_t i = 0; i < c.size; i += kBlock) blocks.emplace_back(l, i);
        }
        ParallelBlocks(blocks.size(), 1, [&](size_t bgn, size_t end) {
            for (size_t b = bgn; b < end; ++b) {
                const std::vector<CPatch*>& list = *lists[blocks[b].first];
                PatchColumns& c = m_Columns[blocks[b].first];
                const size_t last = std::min(list.size(), blocks[b].second + kBlock);
                for (size_t i = blocks[b].second; i < last; ++i) {
                    const CPatch& p = *list[i];
                    for (int32_t k = pmCellCount; k <= pmCONTIG; ++k) c.column[k][i] = PatchAttribute(p, k);
                    c.column[kSidesColumn][i] = static_cast<double>(p.PerimeterSurfaceCount);
                }
            }
        });

        // One task per median and per sum, each with its own result; the
        // rows then read them in their own order. A task that fails leaves
        // its sum to the row, which meets the same failure where it would
        // have. The core areas are gathered from every patch and sorted,
        // the longest tasks: they start first.
        const size_t medians = m_Medians.size();
        std::vector<size_t> order;
        if (first_phase)
            for (size_t k = 0; k < m_Walks.size(); ++k)
                if (m_Walks[k].kind == wkCoreAreas) order.push_back(medians + k);
        for (size_t k = 0; k < medians; ++k)
            if ((m_Medians[k].cache == &land.m_MedianCache) == landscape_phase) order.push_back(k);
        for (size_t k = 0; k < m_Walks.size(); ++k)
            if (m_Walks[k].kind != wkCoreAreas && (m_Walks[k].cls == nullptr) == landscape_phase)
                order.push_back(medians + k);
        ParallelBlocks(order.size(), 1, [this, medians, &order](size_t bgn, size_t end) {
            for (size_t t = bgn; t < end; ++t) {
                const size_t k = order[t];
                if (k < medians) {
                    // The same values as the owner's cache takes, so the same
                    // median, minimum and maximum as it would hold.
                    PreparedMedian& m = m_Medians[k];
                    double median = 0.0, minimum = 0.0, maximum = 0.0;
                    if (const PatchColumns* c = ColumnsOf(m.cache->m_List)) {
                        const double* x = c->column[m.code];
                        std::vector<double> v;
                        if (m.code == pmENN) {
                            for (size_t i = 0; i < c->size; ++i)
                                if (x[i] > 0.0) v.push_back(x[i]);
                        } else {
                            v.assign(x, x + c->size);
                        }
                        m.found = MedianOfValues(v, median, minimum, maximum);
                    } else {
                        PatchMedianCache own(m.cache->m_List);
                        median = PatchMedian(own, m.code);
                        m.found = own.m_Code == m.code;
                        minimum = own.m_MedianMIN;
                        maximum = own.m_MedianMAX;
                    }
                    m.median = m.found ? median : 0.0;
                    m.range = m.found ? maximum - minimum : 0.0;
                    continue;
                }
                PatchWalk& w = m_Walks[k - medians];
                try {
                    ComputeWalk(w);
                    w.found = true;
                } catch (const std::exception&) {
                    w.found = false;
                }
            }
        });
    };
    if (landscape_level) run_phase(true, true);
    if (class_level) run_phase(false, !landscape_level);
    m_Columns.clear();
    m_ColumnBlock.reset();
}

}  // namespace vlm
