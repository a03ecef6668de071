// The analyst's class rows: area and edge, distributions of patch values,
// fractal dimension, core areas, contrast and aggregation of one class.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>

#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "model_cat.h"
#include "patch.h"
#include "patchscores.h"
#include "resultsink.h"
#include "vlm_analyst.h"

namespace vlm {

namespace {

// Turns the totals a class has gathered (edge counts, sums and squares of patch attributes,
// adjacencies) into the class row's values in the sink. Every value is written only when the model
// selects its id at level 3. Values that are plain sums of the class are worked out here.
// Area-weighted means, deviations, medians and core-area statistics come from Walk and
// KnownMedian, which use PrepareRowSums' results when they exist and otherwise walk the patches
// now. Class level is 3 in the selection cache, so ids are looked up at index 3 × 512 + id −
// 10000.
constexpr int32_t kLevelClass = 3;

// Median of a patch attribute through a median cache owner, with the range
// of the same sorted values; both 0 when no patch gave a value.
template <typename Owner>
void MedianAndRange(Owner& owner, PatchMedianCache& cache, int32_t code, double& median, double& range) {
    // The median is asked first. The range is then read from the cache only when its m_Code equals
    // code after that call; otherwise both values are zeroed.
    median = owner.get_PatchMedian(code);
    if (cache.m_Code == code) {
        range = cache.m_MedianMAX - cache.m_MedianMIN;
    } else {
        median = 0.0;
        range = 0.0;
    }
}

}  // namespace

void CVLM_Analyst::WriteClassMetrics(const std::shared_ptr<CClass>& cls_ptr, int32_t lid, int32_t type) {
    CClass& cls = *cls_ptr;
    const CClassDATA& d = cls.m_Data;
    const int32_t ck = cls.m_ClassIDX;
    const int32_t pk = -1;

    m_Sink->SetInt(ck, pk, 10099, lid);   // cLID
    m_Sink->SetInt(ck, pk, 10100, type);  // cTYPE

    const double cs = m_Layer->get_CellSize();
    // A class whose own cell area is not positive borrows the landscape's cell area, so hectare
    // values stay defined.
    const double ha = d.m_CellAreaHA > 0.0 ? d.m_CellAreaHA : m_Landscape->m_Data.m_CellAreaHA;
    // A percentage from the model, turned into a fraction. It weights the background edge counts
    // IB and EB in the total edge below.
    const double P = m_Model->get_Numeric(30000) * 0.01;
    const auto& distro = m_Landscape->m_ClassDistro;
    // Without a class distribution L and F are 0, and the divisions by them give values that are
    // not finite; PutDouble stores those as not available.
    const double L = distro ? distro->get_CellCount() : 0.0;
    const double F = distro ? distro->get_ForegroundCellCount() : 0.0;
    const double n = d.m_PatchCount;
    const double A = d.m_sumAREA;
    const double IL = d.m_sumIntLikeAdj, IT = d.m_sumIntTrueAdj, IB = d.m_sumIntBackAdj;
    const double EL = d.m_sumExtLikeAdj, ET = d.m_sumExtTrueAdj, EB = d.m_sumExtBackAdj;
    const double minP = d.m_minPERIM;
    const std::vector<CPatch*>& patches = cls.m_Patches;

    auto sel = [&](int32_t id) { return Selected(id, kLevelClass); };
    auto put = [&](int32_t id, double v) { PutDouble(ck, pk, id, v); };
    auto na = [&](int32_t id) { PutNotAvailable(ck, pk, id); };

    // ---- area and edge
    if (sel(10101)) put(10101, A * ha);
    // A and L are both in cells, so this is the class's share of the landscape in percent.
    if (sel(10102)) put(10102, A / L * 100.0);
    // numeric_cast throws when the patch count does not fit in int32 rather than writing a wrapped
    // count.
    if (sel(10103)) put(10103, static_cast<double>(boost::numeric_cast<int32_t>(n)));
    // L × ha is the landscape area in hectares, so this is patches per 100 ha.
    if (sel(10104)) put(10104, 100.0 / L * n / ha);
    if (sel(10105)) put(10105, cls.m_PatchSizeMAX / L * 100.0);
    // Example: cs 30, IT 10, ET 6, IB 4, EB 0, P 0.5 gives 30 × (16 + 2) = 540 metres of edge.
    const double cTE = cs * (IT + ET + P * (IB + EB));
    if (sel(10106)) put(10106, cTE);
    // L × cs² is the landscape in square metres; dividing by it and multiplying by 10000 gives
    // edge per hectare.
    if (sel(10107)) put(10107, cTE * 10000.0 / (L * cs * cs));
    if (sel(10108)) put(10108, (IT + IB + ET + EL + EB) / minP);
    if (sel(10376)) {
        const double e = IT + IB + ET + EL + EB;
        const double s = A / L;
        const CLandscapeDATA& ld = m_Landscape->m_Data;
        const double B = ld.m_sumExtBackAdj + ld.m_sumExtLikeAdj + ld.m_sumExtTrueAdj + ld.m_BackBoundarySides;
        double maxE = 0.0;
        // The largest possible edge count is chosen by the class share s. Example: L 100, A 30
        // gives s 0.3 and maxE 120. With 10 boundary seeds the upper threshold is 0.55, so A 52
        // falls in the middle case: 300 − 104 = 196, and nothing is added because L is even.
        if (s <= 0.5) {
            maxE = 4.0 * A;
        } else if (s > (L + ld.m_BoundaryPatchSeeds) * 0.5 / L) {
            maxE = B + 4.0 * (L - A);
        } else {
            maxE = 3.0 * L - 2.0 * A;
            if (static_cast<int64_t>(L) % 2 != 0) maxE += 3.0;
        }
        // Equal maximum and minimum would divide by zero, so the row reports not available.
        if (maxE - minP == 0.0)
            na(10376);
        else
            put(10376, (e - minP) / (maxE - minP));
    }

    // ---- distributions of patch values
    // The six statistics _MN, _AM, _MD, _RA, _SD, _CV of a family are the
    // ids base to base + 5; each is asked for once.
    struct Six {
        bool mn, am, md, ra, sd, cv;
        bool any() const { return mn || am || md || ra || sd || cv; }
    };
    // Asks for each of the six ids once, so that family and the callers below test flags instead
    // of asking again.
    auto six = [&](int32_t base) {
        Six s;
        s.mn = sel(base);
        s.am = sel(base + 1);
        s.md = sel(base + 2);
        s.ra = sel(base + 3);
        s.sd = sel(base + 4);
        s.cv = sel(base + 5);
        return s;
    };
    // Writes a family: sum and ssq are Σx and Σx² in the family's unit.
    auto family = [&](int32_t base, const Six& s, int32_t code, double factor, double mn, double am, double sum,
                      double ssq, bool cv_zero_when_sum_zero, bool sd_zero_when_ssq_zero) {
        if (s.mn) put(base, mn);
        if (s.am) put(base + 1, am);
        // A prepared median is used when PrepareRowSums found one; otherwise the class's own
        // median cache works it out. Both are in cell units and scaled by factor.
        if (s.md || s.ra) {
            double md = 0.0, ra = 0.0;
            if (!KnownMedian(cls.m_MedianCache, code, md, ra)) MedianAndRange(cls, cls.m_MedianCache, code, md, ra);
            if (s.md) put(base + 2, md * factor);
            if (s.ra) put(base + 3, ra * factor);
        }
        if (s.sd || s.cv) {
            // About a patch's own value: equal values give exactly 0 (see PatchAttributeSD).
            const double sd = (sd_zero_when_ssq_zero && ssq == 0.0) ? 0.0 : Walk(&cls, wkSD, code, factor)[0];
            if (s.sd) put(base + 4, sd);
            // n × sd / sum is sd divided by the mean. The zero-sum rule turns an all-zero family
            // into 0 instead of a division by zero.
            if (s.cv) put(base + 5, (cv_zero_when_sum_zero && sum == 0.0) ? 0.0 : n * sd / sum * 100.0);
        }
    };
    // Sums over the class's patches of an attribute x times its unit
    // factor: Σ (a_p / A) x_p and Σ x_p².
    auto walk_am = [&](int32_t code, double factor) { return Walk(&cls, wkAreaMean, code, factor)[0]; };
    // Used only by families whose class data holds no sum of squares; the walk's result is already
    // in the family's unit.
    auto walk_ssq = [&](int32_t code, double factor) { return Walk(&cls, wkSquares, code, factor)[0]; };

    // AREA (hectares)
    {
        // The area-weighted mean is Σa² / A. Medians use the cell count scaled by ha.
        const Six s = six(10109);
        if (s.any())
            family(10109, s, pmCellCount, ha, A / n * ha, d.m_ssqAREA / A * ha, A * ha, ha * ha * d.m_ssqAREA, false,
                   false);
    }
    // GYRATE (metres), SHAPE, FRAC, PARA: sums of the class
    {
        const Six s = six(10115);
        if (s.any())
            family(10115, s, pmRofG, cs, d.m_sumGYRATE / n, d.m_amnGYRATE / A, d.m_sumGYRATE, d.m_ssqGYRATE, true, true);
    }
    {
        const Six s = six(10121);
        if (s.any())
            family(10121, s, pmSHAPE, 1.0, d.m_sumSHAPE / n, d.m_amnSHAPE / A, d.m_sumSHAPE, d.m_ssqSHAPE, false, false);
    }
    {
        const Six s = six(10127);
        if (s.any())
            family(10127, s, pmFRAC, 1.0, d.m_sumFRAC / n, d.m_amnFRAC / A, d.m_sumFRAC, d.m_ssqFRAC, false, false);
    }
    {
        const Six s = six(10133);
        if (s.any())
            family(10133, s, pmPARA, 1.0, d.m_sumPARA / n, d.m_amnPARA / A, d.m_sumPARA, d.m_ssqPARA, false, false);
    }
    // CIRCLE, CONTIG: area-weighted means by a walk
    {
        const Six s = six(10145);
        if (s.any()) {
            // Walks are made only for the statistics that need them; an unused mean stays 0 and is
            // never written.
            const double am = s.am ? walk_am(pmCIRCUM, 1.0) : 0.0;
            family(10145, s, pmCIRCUM, 1.0, d.m_sumCIRCUM / n, am, d.m_sumCIRCUM, d.m_ssqCIRCUM, true, false);
        }
    }
    {
        const Six s = six(10151);
        if (s.any()) {
            const double am = s.am ? walk_am(pmCONTIG, 1.0) : 0.0;
            family(10151, s, pmCONTIG, 1.0, d.m_sumCONTIG / n, am, d.m_sumCONTIG, d.m_ssqCONTIG, true, false);
        }
    }
    // CORE (hectares)
    {
        const Six s = six(10162);
        if (s.any()) {
            const double am = s.am ? walk_am(pmCORE, ha) : 0.0;
            const double ssq = (s.sd || s.cv) ? walk_ssq(pmCORE, ha) : 0.0;
            family(10162, s, pmCORE, ha, d.m_sumCORE / n * ha, am, d.m_sumCORE * ha, ssq, true, false);
        }
    }
    // CAI (percent)
    {
        const Six s = six(10174);
        if (s.any()) {
            const double ssq = (s.sd || s.cv) ? walk_ssq(pmCAI, 100.0) : 0.0;
            // For CAI the area-weighted mean reduces to total core over total area, in percent.
            family(10174, s, pmCAI, 100.0, d.m_sumCAI / n, d.m_sumCORE / A * 100.0, d.m_sumCAI, ssq, true, true);
        }
    }
    // PROX, SIMI
    {
        const Six s = six(10192);
        if (s.any()) {
            const double am = s.am ? walk_am(pmPROX, 1.0) : 0.0;
            const double ssq = (s.sd || s.cv) ? walk_ssq(pmPROX, 1.0) : 0.0;
            family(10192, s, pmPROX, 1.0, d.m_sumPROX / n, am, d.m_sumPROX, ssq, true, true);
        }
    }
    {
        const Six s = six(10198);
        if (s.any()) {
            const double am = s.am ? walk_am(pmSIMI, 1.0) : 0.0;
            const double ssq = (s.sd || s.cv) ? walk_ssq(pmSIMI, 1.0) : 0.0;
            family(10198, s, pmSIMI, 1.0, d.m_sumSIMI / n, am, d.m_sumSIMI, ssq, true, true);
        }
    }
    // ECON (percent of the perimeter)
    {
        const Six s = six(10218);
        if (s.any()) {
            const double am = s.am ? walk_am(pmECON, 100.0) : 0.0;
            const double ssq = (s.sd || s.cv) ? walk_ssq(pmECON, 100.0) : 0.0;
            family(10218, s, pmECON, 100.0, d.m_sumECI / n, am, d.m_sumECI, ssq, true, true);
        }
    }

    // ---- nearest neighbour (metres); a class of one patch has none
    {
        const Six s = six(10204);
        // With at most one patch there is no neighbour distance, so each selected statistic is
        // written as not available.
        if (s.any() && n <= 1.0) {
            const bool flags[6] = {s.mn, s.am, s.md, s.ra, s.sd, s.cv};
            for (int32_t i = 0; i < 6; ++i)
                if (flags[i]) na(10204 + i);
        } else if (s.any()) {
            // A negative ENN sum is clamped to 0 before the mean is taken.
            if (s.mn) put(10204, std::max(0.0, d.m_sumENN) / n * cs);
            if (s.am) put(10205, cs * Walk(&cls, wkEnnMean, pmENN, 1.0)[0]);
            if (s.md || s.ra) {
                double md = 0.0, ra = 0.0;
                if (!KnownMedian(cls.m_MedianCache, pmENN, md, ra))
                    MedianAndRange(cls, cls.m_MedianCache, pmENN, md, ra);
                if (s.md) put(10206, md * cs);
                if (s.ra) put(10207, ra * cs);
            }
            if (s.sd || s.cv) {
                // About a patch's own distance, as the other families: equal distances give exactly 0.
                const double sd = Walk(&cls, wkEnnSD, pmENN, cs)[0];
                if (s.sd) put(10208, sd);
                // The sum is in cells, so cs turns it into metres to match sd, which the walk
                // already scaled by cs.
                if (s.cv) put(10209, d.m_sumENN == 0.0 ? 0.0 : n * sd / (cs * d.m_sumENN) * 100.0);
            }
        }
    }

    // ---- perimeter-area fractal dimension
    if (sel(10157)) {
        const int32_t k = boost::numeric_cast<int32_t>(patches.size());
        // Fewer than ten patches give no regression, so the value is not available.
        if (k <= 9) {
            na(10157);
        } else {
            // The sums stay with the class.
            CClassDATA& w = cls.m_Data;
            const std::array<double, 4> sums = Walk(&cls, wkLogSums, 0, 1.0);
            w.m_sumLnPERIM = sums[0];
            w.m_sumLnAREA = sums[1];
            w.m_ssqLnPERIM = sums[2];
            w.m_sumLnAREAxLnPERIM = sums[3];
            // num / den is the slope of ln area on ln perimeter over the patches; the value is 2
            // divided by that slope. A zero or negative result is reported as not available.
            const double num = n * w.m_sumLnAREAxLnPERIM - w.m_sumLnPERIM * w.m_sumLnAREA;
            const double den = n * w.m_ssqLnPERIM - w.m_sumLnPERIM * w.m_sumLnPERIM;
            if (num == 0.0 || den == 0.0) {
                na(10157);
            } else {
                const double r = 2.0 / (num / den);
                if (r > 0.0)
                    put(10157, r);
                else
                    na(10157);
            }
        }
    }

    // ---- core areas
    if (sel(10158)) put(10158, d.m_sumCORE * ha);
    if (sel(10159)) put(10159, d.m_sumCORE / L * 100.0);
    if (sel(10160)) put(10160, d.m_sumNCORE);
    if (sel(10161)) put(10161, d.m_sumNCORE / L * (100.0 / cs) * (100.0 / cs) * 100.0);
    if (sel(10168)) put(10168, d.m_sumNCORE == 0.0 ? 0.0 : d.m_sumCORE / d.m_sumNCORE * ha);
    {
        const bool s_am = sel(10169), s_md = sel(10170), s_ra = sel(10171), s_sd = sel(10172), s_cv = sel(10173);
        if (s_am || s_md || s_ra || s_sd || s_cv) {
            // Code 1 asks the walk to sort the core areas first; that is only done when the median
            // or range is selected.
            const std::array<double, 4> core = Walk(&cls, wkCoreAreas, (s_md || s_ra) ? 1 : 0, ha);
            const double K = d.m_sumNCORE;
            if (s_am) put(10169, core[0]);
            if (s_md) put(10170, core[1]);
            if (s_ra) put(10171, core[2]);
            if (s_sd) put(10172, core[3]);
            // K × sd / total core is sd divided by the mean core area; a class with no core areas
            // gets 0.
            if (s_cv) put(10173, K == 0.0 ? 0.0 : K * core[3] / (d.m_sumCORE * ha) * 100.0);
        }
    }

    // ---- contrast
    if (sel(10216)) put(10216, d.m_sumECON * cs / (L * ha));
    if (sel(10217)) put(10217, d.m_sumECON / d.m_sumPerimeterSurfaceCount * 100.0);

    // ---- aggregation
    if (sel(10224)) {
        // Zero when the class fills the landscape, is one cell, or leaves one cell out, so none of
        // the divisions below can be by zero.
        const double s = A / L;
        if (s == 1.0 || A == 1.0 || L - A == 1.0) {
            na(10224);
        } else {
            const double G = IL / (IT + IL + ET + EL + IB + EB - minP);
            // Example: s 0.2 and G 0.6 give (0.6 − 0.2) / 0.8 = 0.5; G 0.1 gives (0.1 − 0.2) / 0.2
            // = −0.5. The result is clamped to −1..1.
            const double c = (G >= s || s >= 0.5) ? (G - s) / (1.0 - s) : (G - s) / s;
            put(10224, c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c));
        }
    }
    if (sel(10225)) {
        const double T = IT + IL + ET + EL + IB + EB;
        // A total of 4 or fewer edge sides is too small to report, so the row gets not available.
        if (T > 4.0)
            put(10225, (EL + IL) / T * 100.0);
        else
            na(10225);
    }
    if (sel(10226)) {
        const int32_t m = m_Landscape->get_ClassCount(false);
        // Needs at least three classes, since the value is normalised by ln(m − 1).
        if (d.m_Adjacency.empty() || m <= 2) {
            na(10226);
        } else {
            const double E = IT + ET;
            double sum = 0.0;
            if (E > 0.0) {
                for (const AdjacencyCount& a : d.m_Adjacency) {
                    const double e = static_cast<double>(a.inside) + static_cast<double>(a.outside);
                    // Σ p ln p over the classes adjacent to this one, with p each adjacency's
                    // share of the class's true edge; zero shares are skipped because ln 0 is
                    // undefined.
                    if (e != 0.0) sum += (e / E) * std::log(e / E);
                }
            }
            put(10226, sum / std::log(static_cast<double>(m) - 1.0) * -100.0);
        }
    }
    if (sel(10227)) {
        // n(n − 1)/2 patch pairs, e.g. 6 for four patches. A class of one patch has no pairs and
        // gets 0.
        const double dd = (n - 1.0) * n * 0.5;
        put(10227, dd == 0.0 ? 0.0 : d.m_sumCONNECT / dd * 100.0);
    }
    if (sel(10228)) {
        const double r = d.m_sumPerimeterSurfaceCount / d.m_sumPERIMxSqrtAREA;
        const double s = std::sqrt(F);
        // When F is 1 the divisor 1 − 1/√F is 0, so the value is 0.
        put(10228, s == 1.0 ? 0.0 : (1.0 - r) / (1.0 - 1.0 / s) * 100.0);
    }
    // Example: two patches of 50 cells in L 100 give 1 − 5000/10000 = 0.5 here, and 2 from 10374's
    // neighbour 10232.
    if (sel(10230)) put(10230, 1.0 - d.m_ssqAREA / (L * L));
    if (sel(10231)) put(10231, d.m_ssqAREA / L * ha);
    if (sel(10232)) put(10232, L * L / d.m_ssqAREA);
    if (sel(10374)) {
        // A zero sum is not available only for a class of a single patch; otherwise 0 is written.
        if (d.m_sumAI == 0.0 && patches.size() == 1)
            na(10374);
        else
            put(10374, d.m_sumAI);
    }
}

}  // namespace vlm
