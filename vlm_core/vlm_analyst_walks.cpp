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

// Σ CellCount / divisor * (factor * attribute) over the patches.
template <class PatchList>
double AreaWeightedSum(const PatchList& patches, double divisor, int32_t code, double factor) {
    double t = 0.0;
    for (const auto& p : patches) t += p->CellCount / divisor * (PatchAttribute(*p, code) * factor);
    return t;
}

// Σ (factor * attribute)² over the patches.
double SquaresSum(const std::vector<CPatch*>& patches, int32_t code, double factor) {
    double t = 0.0;
    for (const CPatch* p : patches) {
        const double x = PatchAttribute(*p, code) * factor;
        t += x * x;
    }
    return t;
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

void CVLM_Analyst::ComputeWalk(PatchWalk& w) const {
    const double cs = m_Layer->get_CellSize();
    if (w.cls != nullptr) {
        const CClass& cls = *w.cls;
        const std::vector<CPatch*>& patches = cls.m_Patches;
        const double A = cls.m_Data.m_sumAREA;
        switch (w.kind) {
        case wkSD: w.values[0] = PatchAttributeSD(patches, w.code, w.factor); break;
        case wkAreaMean: w.values[0] = AreaWeightedSum(patches, A, w.code, w.factor); break;
        case wkSquares: w.values[0] = SquaresSum(patches, w.code, w.factor); break;
        case wkEnnMean: {
            double t = 0.0;
            for (const CPatch* p : patches)
                if (p->ENN > 0.0) t += p->CellCount / A * p->ENN;
            w.values[0] = t;
            break;
        }
        case wkEnnSquares: {
            double S = 0.0;
            for (const CPatch* p : patches)
                if (p->ENN > 0.0) S += (cs * p->ENN) * (cs * p->ENN);
            w.values[0] = S;
            break;
        }
        case wkLogSums: {
            double sumLnPERIM = 0.0, sumLnAREA = 0.0, ssqLnPERIM = 0.0, sumLnAREAxLnPERIM = 0.0;
            for (const CPatch* p : patches) {
                const double lp = std::log(cs * static_cast<double>(p->PerimeterSurfaceCount));
                const double la = std::log(cs * cs * p->CellCount);
                sumLnPERIM += lp;
                sumLnAREA += la;
                ssqLnPERIM += lp * lp;
                sumLnAREAxLnPERIM += la * lp;
            }
            w.values[0] = sumLnPERIM;
            w.values[1] = sumLnAREA;
            w.values[2] = ssqLnPERIM;
            w.values[3] = sumLnAREAxLnPERIM;
            break;
        }
        case wkCoreAreas: ClassCoreAreaStats(cls, w.factor, w.code != 0, w.values); break;
        default: break;
        }
        return;
    }
    const CLandscape& land = *m_Landscape;
    switch (w.kind) {
    case wkSD: w.values[0] = PatchAttributeSD(land.m_Patches, w.code, w.factor); break;
    case wkAreaMean: {
        const double F = land.m_ClassDistro ? land.m_ClassDistro->get_ForegroundCellCount() : 0.0;
        w.values[0] = AreaWeightedSum(land.m_Patches, F, w.code, w.factor);
        break;
    }
    case wkCoreAreas: LandscapeCoreAreaStats(land, w.factor, w.code != 0, w.values); break;
    default: break;
    }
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
        if (sel(10208) || sel(10209)) add(wkEnnSquares, pmENN, 1.0);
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
    if (sel(10301) || sel(10302) || sel(10303) || sel(10304) || sel(10305))
        add(wkCoreAreas, (sel(10302) || sel(10303)) ? 1 : 0, ha);
}

void CVLM_Analyst::PrepareRowSums(bool class_level, bool landscape_level) {
    m_Medians.clear();
    m_Walks.clear();
    if (!WorthParallel() || !(class_level || landscape_level)) return;
    std::vector<const PatchMedianCache*> caches;
    if (landscape_level) caches.push_back(&m_Landscape->m_MedianCache);
    if (class_level)
        for (const auto& cls : m_Landscape->m_Classes)
            if (IsReportingClass(*cls)) caches.push_back(&cls->m_MedianCache);
    for (const PatchMedianCache* c : caches)
        for (int32_t code = pmCellCount; code <= pmCONTIG; ++code)
            m_Medians.push_back(PreparedMedian{c, code, false, 0.0, 0.0});
    if (landscape_level) PlanLandscapeWalks();
    if (class_level)
        for (const auto& cls : m_Landscape->m_Classes)
            if (IsReportingClass(*cls)) PlanClassWalks(*cls);

    // One task per median and per sum, each with its own result; the rows
    // then read them in their own order. A task that fails leaves its sum
    // to the row, which meets the same failure where it would have.
    const size_t medians = m_Medians.size();
    ParallelBlocks(medians + m_Walks.size(), 1, [this, medians](size_t bgn, size_t end) {
        for (size_t k = bgn; k < end; ++k) {
            if (k < medians) {
                // Each median on a cache of its own: the same values, so the
                // same median, minimum and maximum as the owner's cache would hold.
                PreparedMedian& m = m_Medians[k];
                PatchMedianCache own(m.cache->m_List);
                const double median = PatchMedian(own, m.code);
                m.found = own.m_Code == m.code;
                m.median = m.found ? median : 0.0;
                m.range = m.found ? own.m_MedianMAX - own.m_MedianMIN : 0.0;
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
}

}  // namespace vlm
