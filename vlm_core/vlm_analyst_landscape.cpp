// The analyst's landscape row: area and edge, distributions over all
// patches, fractal dimension, core areas, contrast, aggregation and
// diversity of the whole landscape.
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

// Turns the landscape's totals (edge counts, patch attribute sums, adjacency and diversity sums)
// into the single landscape row, with class and patch keys both −1. Every value is written only
// when the model selects its id at level 4. Plain sums come from the landscape data. Area-weighted
// means over all patches, deviations, medians and core-area statistics come from Walk and
// KnownMedian, which reuse PrepareRowSums' results when present and otherwise walk the patches
// now. Area-weighted means are divided by the foreground cell count F, not by L.
constexpr int32_t kLevelLandscape = 4;

// The smallest perimeter, in cell sides, of a shape of L cells.
double MinPerimeterOf(double L) {
    // Example: L 9 gives k 3 and 12 sides; L 10 gives 14; L 13 exceeds 3 × 4 and gives 16.
    const double k = std::floor(std::sqrt(L));
    if (L == k * k) return 4.0 * k;
    if (L > k * (k + 1.0)) return 4.0 * (k + 1.0);
    return 4.0 * k + 2.0;
}

}  // namespace

void CVLM_Analyst::WriteLandscapeMetrics(int32_t lid) {
    const int32_t ck = -1;
    const int32_t pk = -1;
    m_Sink->SetInt(ck, pk, 10233, lid);  // lLID

    CLandscape& land = *m_Landscape;
    const CLandscapeDATA& d = land.m_Data;
    const double cs = m_Layer->get_CellSize();
    const double ha = d.m_CellAreaHA;
    const double P = m_Model->get_Numeric(30000) * 0.01;
    const auto& distro = land.m_ClassDistro;
    const double L = distro ? distro->get_CellCount() : 0.0;
    const double F = distro ? distro->get_ForegroundCellCount() : 0.0;
    const double N = d.m_PatchCount;
    const double TIL = d.m_sumIntLikeAdj, TIB = d.m_sumIntBackAdj, TEL = d.m_sumExtLikeAdj;
    const double TET = d.m_sumExtTrueAdj, TEB = d.m_sumExtBackAdj;
    const double TIT = d.m_sumIntTrueAdj;  // halved by the landscape's last phase
    const double BB = d.m_BackBoundarySides;
    // PR and m come from two different counts of the landscape; the diversity values use PR,
    // contagion and interspersion use m.
    const double PR = static_cast<double>(land.get_LandscapeClassCount());
    const double m = static_cast<double>(land.get_ClassCount(false));
    const std::vector<std::shared_ptr<CPatch>>& patches = land.m_Patches;

    auto sel = [&](int32_t id) { return Selected(id, kLevelLandscape); };
    auto put = [&](int32_t id, double v) { PutDouble(ck, pk, id, v); };
    auto na = [&](int32_t id) { PutNotAvailable(ck, pk, id); };

    // ---- area and edge
    if (sel(10234)) put(10234, L * ha);
    if (sel(10235)) put(10235, static_cast<double>(boost::numeric_cast<int32_t>(patches.size())));
    if (sel(10236)) put(10236, N * 100.0 / (L * ha));
    if (sel(10237)) put(10237, d.m_maxAREA / L * 100.0);
    // The background sides BB of the landscape boundary are weighted by P together with the other
    // background edge counts.
    const double lTE = cs * (P * (TEB + TIB + BB) + TIT + TET);
    if (sel(10238)) put(10238, lTE);
    if (sel(10239)) put(10239, lTE / (L * ha));
    // Every edge side counted is divided by the smallest perimeter a shape of L cells can have.
    if (sel(10240)) put(10240, (P * TIB + TIT + TET + TEB + TEL + BB) / MinPerimeterOf(L));

    // ---- distributions over all patches
    struct Six {
        bool mn, am, md, ra, sd, cv;
        bool any() const { return mn || am || md || ra || sd || cv; }
    };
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
    // How the CV treats the mean: always divide, give 0 on a zero mean, or give 0 on a mean that
    // is not positive.
    enum CvRule { cvPlain, cvZeroWhenMeanZero, cvZeroWhenMeanNotPositive };
    auto family = [&](int32_t base, const Six& s, int32_t code, double factor, double mn, double am, double sd,
                      CvRule rule) {
        if (s.mn) put(base, mn);
        if (s.am) put(base + 1, am);
        if (s.md || s.ra) {
            double md = 0.0, ra = 0.0;
            // The same median and range fallback as the class rows, done inline on the landscape's
            // cache.
            if (!KnownMedian(land.m_MedianCache, code, md, ra)) {
                md = land.get_PatchMedian(code);
                if (land.m_MedianCache.m_Code == code)
                    ra = land.m_MedianCache.m_MedianMAX - land.m_MedianCache.m_MedianMIN;
                else
                    md = 0.0;
            }
            if (s.md) put(base + 2, md * factor);
            if (s.ra) put(base + 3, ra * factor);
        }
        // Unlike the class rows, every family passes its deviation in already computed, so a walk
        // is made even when only _MN or _AM is selected.
        if (s.sd) put(base + 4, sd);
        if (s.cv) {
            double cv = 0.0;
            if (rule == cvPlain || (rule == cvZeroWhenMeanZero && mn != 0.0) ||
                (rule == cvZeroWhenMeanNotPositive && mn > 0.0))
                cv = sd / mn * 100.0;
            put(base + 5, cv);
        }
    };
    // Σ (a_p / F) x_p over all patches.
    auto walk_am = [&](int32_t code) { return Walk(nullptr, wkAreaMean, code, 1.0)[0]; };

    {
        const Six s = six(10241);
        if (s.any())
            family(10241, s, pmCellCount, ha, d.m_mnAREA, d.m_ssqAREA / F * ha, Walk(nullptr, wkSD, pmCellCount, ha)[0], cvPlain);
    }
    {
        const Six s = six(10247);
        if (s.any())
            family(10247, s, pmRofG, cs, d.m_mnGYRATE, d.m_amnGYRATE / F, Walk(nullptr, wkSD, pmRofG, cs)[0],
                   cvZeroWhenMeanZero);
    }
    {
        const Six s = six(10253);
        if (s.any())
            family(10253, s, pmSHAPE, 1.0, d.m_mnSHAPE, d.m_amnSHAPE / F, Walk(nullptr, wkSD, pmSHAPE, 1.0)[0], cvPlain);
    }
    {
        const Six s = six(10259);
        if (s.any()) family(10259, s, pmFRAC, 1.0, d.m_mnFRAC, d.m_amnFRAC / F, Walk(nullptr, wkSD, pmFRAC, 1.0)[0], cvPlain);
    }
    {
        const Six s = six(10265);
        if (s.any()) family(10265, s, pmPARA, 1.0, d.m_mnPARA, d.m_amnPARA / F, Walk(nullptr, wkSD, pmPARA, 1.0)[0], cvPlain);
    }
    {
        const Six s = six(10277);
        if (s.any()) {
            const double am = s.am ? walk_am(pmCIRCUM) : 0.0;
            const double sd = Walk(nullptr, wkSD, pmCIRCUM, 1.0)[0];
            family(10277, s, pmCIRCUM, 1.0, d.m_sumCIRCUM / N, am, sd, cvPlain);
        }
    }
    {
        const Six s = six(10283);
        if (s.any()) {
            const double am = s.am ? walk_am(pmCONTIG) : 0.0;
            const double sd = Walk(nullptr, wkSD, pmCONTIG, 1.0)[0];
            family(10283, s, pmCONTIG, 1.0, d.m_sumCONTIG / N, am, sd, cvPlain);
        }
    }
    {
        const Six s = six(10294);
        if (s.any())
            family(10294, s, pmCORE, ha, d.m_mnCORE, d.m_amnCORE / F * ha, Walk(nullptr, wkSD, pmCORE, ha)[0],
                   cvZeroWhenMeanNotPositive);
    }
    {
        const Six s = six(10306);
        if (s.any())
            family(10306, s, pmCAI, 100.0, d.m_mnCAI, d.m_sumCORE / F * 100.0, Walk(nullptr, wkSD, pmCAI, 100.0)[0],
                   cvZeroWhenMeanZero);
    }
    {
        const Six s = six(10324);
        if (s.any())
            family(10324, s, pmPROX, 1.0, d.m_mnPROX, d.m_amnPROX / F, Walk(nullptr, wkSD, pmPROX, 1.0)[0], cvZeroWhenMeanZero);
    }
    {
        const Six s = six(10330);
        if (s.any())
            family(10330, s, pmSIMI, 1.0, d.m_mnSIMI, d.m_amnSIMI / F, Walk(nullptr, wkSD, pmSIMI, 1.0)[0], cvZeroWhenMeanZero);
    }
    {
        const Six s = six(10350);
        if (s.any())
            family(10350, s, pmECON, 100.0, d.m_mnECI, d.m_amnECI / F, Walk(nullptr, wkSD, pmECON, 100.0)[0], cvZeroWhenMeanZero);
    }

    // ---- nearest neighbour: only patches with a neighbour of their class
    {
        const Six s = six(10336);
        if (s.any()) {
            // The test is written as a negation so that a count that is not a number also counts
            // as having no neighbours.
            const bool none = !(d.m_cntENN > 0.0);
            if (s.mn) put(10336, d.m_mnENN);
            if (s.am) put(10337, d.m_amnENN / F * cs);
            if (s.md || s.ra) {
                double md = 0.0, ra = 0.0;
                // Without any neighbour distances the median and range stay 0 and nothing is
                // asked.
                if (!none && !KnownMedian(land.m_MedianCache, pmENN, md, ra)) {
                    md = land.get_PatchMedian(pmENN);
                    if (land.m_MedianCache.m_Code == pmENN)
                        ra = land.m_MedianCache.m_MedianMAX - land.m_MedianCache.m_MedianMIN;
                    else
                        md = 0.0;
                }
                if (s.md) put(10338, md * cs);
                if (s.ra) put(10339, ra * cs);
            }
            // About a patch's own distance, as the other families: equal distances give exactly 0.
            const double sd = (s.sd || s.cv) && !none ? Walk(nullptr, wkEnnSD, pmENN, cs)[0] : 0.0;
            if (s.sd) put(10340, sd);
            if (s.cv) put(10341, d.m_mnENN == 0.0 ? 0.0 : sd / d.m_mnENN * 100.0);
        }
    }

    // ---- perimeter-area fractal dimension
    if (sel(10289)) {
        const double num = N * d.m_sumLnAREAxLnPERIM - d.m_sumLnPERIM * d.m_sumLnAREA;
        const double den = N * d.m_ssqLnPERIM - d.m_sumLnPERIM * d.m_sumLnPERIM;
        // Needs more than nine patches and a positive slope (num and den both positive); the value
        // is then 2 divided by the slope.
        if (N > 9.0 && num > 0.0 && den > 0.0)
            put(10289, 2.0 / (num / den));
        else
            na(10289);
    }

    // ---- core areas ("lCPLAND" 10291 is never written)
    const double K = d.m_sumNCORE;
    const double C = d.m_sumCORE;
    if (sel(10290)) put(10290, ha * C);
    if (sel(10292)) put(10292, K);
    if (sel(10293)) put(10293, K * 100.0 / (L * ha));
    if (sel(10300)) put(10300, K == 0.0 ? 0.0 : C / K * ha);
    {
        const bool s_am = sel(10301), s_md = sel(10302), s_ra = sel(10303), s_sd = sel(10304), s_cv = sel(10305);
        if (s_am || s_md || s_ra || s_sd || s_cv) {
            const std::array<double, 4> core = Walk(nullptr, wkCoreAreas, (s_md || s_ra) ? 1 : 0, ha);
            if (s_am) put(10301, core[0]);
            if (s_md) put(10302, core[1]);
            if (s_ra) put(10303, core[2]);
            if (s_sd) put(10304, core[3]);
            // C / K × ha is the mean core area, so this is the deviation in percent of it.
            if (s_cv) put(10305, K == 0.0 ? 0.0 : core[3] / (C / K * ha) * 100.0);
        }
    }

    // ---- contrast
    if (sel(10348)) put(10348, cs * d.m_sumECON / (L * ha));
    if (sel(10349)) put(10349, d.m_sumECON / (TIT + TIB + TET + TEB + TEL + BB) * 100.0);

    // ---- aggregation ("lCONNECTEDNESS" 10361 is never written)
    if (sel(10356)) put(10356, m <= 1.0 ? 0.0 : 100.0 + 50.0 / std::log(m) * d.m_sumCONTAG);
    if (sel(10357)) {
        // That is F > 1.
        if (4.0 * F > 4.0)
            put(10357, (TEL + TIL) / (4.0 * F) * 100.0);
        else
            na(10357);
    }
    if (sel(10358)) {
        if (m > 2.0) {
            // ln of the number of class pairs, e.g. ln 6 for four classes.
            const double iji = d.m_sumIJI / std::log(m * 0.5 * (m - 1.0)) * -100.0;
            // Above 100 only through rounding, or when adjacencies were
            // counted with a class outside the class list: then the sum is
            // not a valid interspersion and nothing is reported.
            if (iji > 100.0 + 1e-9)
                na(10358);
            else
                put(10358, std::min(iji, 100.0));
        } else {
            na(10358);
        }
    }
    if (sel(10359)) put(10359, d.m_CONNECT);
    // A single foreground cell would make the divisor 0, so 0 is written.
    if (sel(10360))
        put(10360, F == 1.0 ? 0.0
                            : (1.0 - d.m_sumPerimeterSurfaceCount / d.m_sumPERIMxSqrtAREA) / (1.0 - 1.0 / std::sqrt(F)) *
                                  100.0);
    if (sel(10362)) put(10362, 1.0 - d.m_ssqAREA / (L * L));
    if (sel(10363)) put(10363, d.m_ssqAREA / L * ha);
    if (sel(10364)) put(10364, L * L / d.m_ssqAREA);
    if (sel(10375)) {
        // A zero sum is not available only when the foreground cell count equals PR.
        if (d.m_sumAI == 0.0 && F == PR)
            na(10375);
        else
            put(10375, d.m_sumAI);
    }

    // ---- diversity
    if (sel(10365)) put(10365, PR);
    if (sel(10366)) put(10366, PR / (L * ha) * 100.0);
    if (sel(10367)) {
        // A divisor from the model; when it is 0 the value is 0 instead of a division by zero.
        const double x = m_Model->get_Numeric(30009);
        put(10367, x == 0.0 ? 0.0 : PR / x * 100.0);
    }
    // The stored sum is written with its sign reversed.
    if (sel(10368)) put(10368, -d.m_sumSHDI);
    if (sel(10369)) put(10369, 1.0 - d.m_sumSIDI);
    if (sel(10370)) put(10370, d.m_sumSIDI == 0.0 ? 0.0 : -std::log(d.m_sumSIDI));
    if (sel(10371)) put(10371, PR <= 1.0 ? 0.0 : -d.m_sumSHDI / std::log(PR));
    // Example: PR 2 with m_sumSIDI 0.5 gives 0.5 / 0.5 = 1. With one class or none each of these
    // normalised values is 0.
    if (sel(10372)) put(10372, PR <= 1.0 ? 0.0 : (1.0 - d.m_sumSIDI) / (1.0 - 1.0 / PR));
    if (sel(10373)) put(10373, (d.m_sumSIDI == 0.0 || PR <= 1.0) ? 0.0 : -std::log(d.m_sumSIDI) / std::log(PR));
}

}  // namespace vlm
