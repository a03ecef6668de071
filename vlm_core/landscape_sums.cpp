// Landscape phase III: the landscape-level sums that need the phase II means
// or combine classes.
#include <boost/numeric/conversion/cast.hpp>

#include <cassert>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "layer.h"
#include "metrics.h"
#include "model_cat.h"
#include "parallel.h"
#include "patch.h"
#include "progress.h"

namespace vlm {

void AnalyseLandscapeSums(CLandscape& landscape, const std::shared_ptr<ILayer_INT32>& layer_lnd);

namespace {

// The caption, made once: every moving-window cut runs the phase.
const std::wstring kPhaseThreeText = L"Processing landscape: phase III (landscape level analysis).";

inline double sq(double v) { return v * v; }

// log(factor * n) for whole counts n, kept per thread: the patches of a
// window have few distinct areas and perimeters, and each log is worked out
// once for a factor (the same expression, so the same value to the bit).
class CLogOfCount {
public:
    void Free() { std::vector<double>().swap(m_Values); }

    double operator()(double factor, double n) {
        if (!(n >= 0.0 && n < static_cast<double>(kKept)) || n != std::floor(n)) return std::log(factor * n);
        if (factor != m_Factor || m_Values.empty()) {
            m_Factor = factor;
            m_Values.assign(kKept, std::numeric_limits<double>::quiet_NaN());
        }
        double& kept = m_Values[static_cast<size_t>(n)];
        if (std::isnan(kept)) kept = std::log(factor * n);
        return kept;
    }

private:
    static constexpr size_t kKept = 4096;
    double m_Factor = 0.0;
    std::vector<double> m_Values;
};

thread_local CLogOfCount t_LogOfPerimeter;
thread_local CLogOfCount t_LogOfArea;
const CThreadKeep kKeptLogs([] {
    t_LogOfPerimeter.Free();
    t_LogOfArea.Free();
});

// Edges between the classes a (inside the landscape) and b: the sides of a's
// patches facing b, inside and in the border, and the sides of b's patches
// facing a's cells in the border.
double SharedEdges(const CClass& a, const CClass& b) {
    double e = 0.0;
    const int32_t ib = b.get_ClassIDX();
    const int32_t ia = a.get_ClassIDX();
    if (ib >= 0 && static_cast<size_t>(ib) < a.m_Data.m_Adjacency.size()) {
        const AdjacencyCount& ab = a.m_Data.m_Adjacency[static_cast<size_t>(ib)];
        e += static_cast<double>(ab.inside) + static_cast<double>(ab.outside);
    }
    if (ia >= 0 && static_cast<size_t>(ia) < b.m_Data.m_Adjacency.size())
        e += static_cast<double>(b.m_Data.m_Adjacency[static_cast<size_t>(ia)].outside);
    return e;
}

}  // namespace

void AnalyseLandscapeSums(CLandscape& landscape, const std::shared_ptr<ILayer_INT32>& layer_lnd) {
    CLandscapeDATA& d = landscape.m_Data;
    IModel_CAT& model = *landscape.m_Model;
    const double cs = layer_lnd->get_CellSize();
    const double fg = landscape.m_ClassDistro->get_ForegroundCellCount();

    const bool want_contag = model.get_MetricSelected(mid::lCONTAG, mlLandscape);
    const bool want_iji = model.get_MetricSelected(mid::lIJI, mlLandscape);
    const bool want_shdi = model.get_MetricSelected(mid::lSHDI, mlLandscape) ||
                           model.get_MetricSelected(mid::lSHEI, mlLandscape);
    const bool want_sidi = model.get_MetricSelected(mid::lSIDI, mlLandscape) ||
                           model.get_MetricSelected(mid::lSIEI, mlLandscape) ||
                           model.get_MetricSelected(mid::lMSIDI, mlLandscape) ||
                           model.get_MetricSelected(mid::lMSIEI, mlLandscape);
    const bool want_ai = model.get_MetricSelected(mid::cAI, mlClass) || model.get_MetricSelected(mid::lAI, mlLandscape) ||
                         model.get_MetricSelected(mid::cCLUMPY, mlClass) ||
                         model.get_MetricSelected(mid::cLSI, mlClass) || model.get_MetricSelected(mid::cNLSI, mlClass);

    // 1. Progress.
    int32_t k = 0;
    const std::vector<std::shared_ptr<CClass>>& classes = landscape.m_Classes;
    landscape.m_Progress->SetRange(0, boost::numeric_cast<int32_t>(classes.size()));
    landscape.m_Progress->SetText1(kPhaseThreeText);

    // Edges between two different foreground classes, before the halving below.
    const double E = d.m_sumIntTrueAdj * 0.5 + d.m_sumExtTrueAdj;

    CLogOfCount& log_of_perimeter = t_LogOfPerimeter;
    CLogOfCount& log_of_area = t_LogOfArea;
    for (size_t ci = 0; ci < classes.size(); ++ci) {
        CClass& c = *classes[ci];
        if (!c.m_IsLandscape) continue;
        const CClassDATA& cd = c.m_Data;

        // 2.1 Deviations and perimeter-area sums.
        for (const CPatch* p : c.m_Patches) {
            const double A = p->CellCount;
            const double P = p->PerimeterSurfaceCount;
            const double lnP = log_of_perimeter(cs, P);
            const double lnA = log_of_area(cs * cs, A);
            d.m_sumLnPERIM += lnP;
            d.m_sumLnAREA += lnA;
            d.m_sumLnAREAxLnPERIM += lnA * lnP;
            d.m_ssqLnPERIM += lnP * lnP;

            d.m_devGYRATE += sq(cs * p->RofG - d.m_mnGYRATE);
            d.m_devSHAPE += sq(p->SHAPE - d.m_mnSHAPE);
            d.m_devFRAC += sq(p->FRAC - d.m_mnFRAC);
            d.m_devPARA += sq(p->PARA - d.m_mnPARA);
            d.m_devCORE += sq(p->CORE * d.m_CellAreaHA - d.m_mnCORE);
            d.m_devCAI += sq(p->CORE / A * 100.0 - d.m_mnCAI);
            d.m_devPROX += sq(p->PROX - d.m_mnPROX);
            if (p->ENN >= 0.0) d.m_devENN += sq(cs * p->ENN - d.m_mnENN);
            d.m_devSIMI += sq(p->SIMI - d.m_mnSIMI);
            d.m_devECI += sq(p->ECON / P * 100.0 - d.m_mnECI);
        }

        // 2.2 Contagion.
        if (want_contag && !cd.m_Adjacency.empty()) {
            const double T = cd.m_sumIntLikeAdj + cd.m_sumIntTrueAdj + cd.m_sumExtTrueAdj + cd.m_sumExtLikeAdj;
            if (T != 0.0) {
                const double Pi = cd.m_sumAREA / fg;
                double q = (cd.m_sumExtLikeAdj + cd.m_sumIntLikeAdj) / T * Pi;
                if (q > 0.0) d.m_sumCONTAG += q * std::log(q);
                for (const AdjacencyCount& a : cd.m_Adjacency) {
                    const double n = static_cast<double>(a.inside) + static_cast<double>(a.outside);
                    if (n == 0.0) continue;
                    q = n / T * Pi;
                    if (q > 0.0) d.m_sumCONTAG += q * std::log(q);
                }
            }
        }

        // 2.3 Interspersion and juxtaposition: every unordered pair of classes
        // of which at least one lies inside the landscape counts once, at the
        // inside class met first in the class list (or at the inside class
        // when its partner occurs only in the border).
        if (want_iji && !cd.m_Adjacency.empty() && E > 0.0) {
            for (size_t di = 0; di < classes.size(); ++di) {
                if (di == ci) continue;
                const CClass& other = *classes[di];
                if (di < ci && other.m_IsLandscape) continue;  // counted at that class
                assert(other.get_ClassIDX() != c.get_ClassIDX() && "inner_class_idx != class_iter->get_ClassIDX()");
                if (other.get_ClassIDX() == c.get_ClassIDX()) continue;
                const double e = SharedEdges(c, other);
                if (e > 0.0) {
                    const double q = e / E;
                    d.m_sumIJI += q * std::log(q);
                }
            }
        }

        // 2.4 Diversity.
        const double Pi = cd.m_sumAREA / fg;
        if (want_shdi && Pi > 0.0) d.m_sumSHDI += Pi * std::log(Pi);
        if (want_sidi) d.m_sumSIDI += Pi * Pi;

        // 2.5 Aggregation.
        if (want_ai) {
            const double A = cd.m_sumAREA;
            const double n = std::floor(std::sqrt(A));
            const double m = A - n * n;
            if (m == 0.0)
                c.m_Data.m_minPERIM = 4.0 * n;
            else if (A <= n * (n + 1.0))
                c.m_Data.m_minPERIM = 4.0 * n + 2.0;
            else
                c.m_Data.m_minPERIM = 4.0 * n + 4.0;
            if (A == 1.0) continue;  // no aggregation index, no progress step
            double maxG;
            if (m == 0.0)
                maxG = 2.0 * n * (n - 1.0);
            else if (m <= n)
                maxG = 2.0 * n * (n - 1.0) + 2.0 * m - 1.0;
            else
                maxG = 2.0 * n * (n - 1.0) + 2.0 * m - 2.0;
            c.m_Data.m_sumAI += 50.0 / maxG * cd.m_sumIntLikeAdj;
            d.m_sumAI += A / fg * c.m_Data.m_sumAI;
        }

        // 2.6 Progress.
        landscape.m_Progress->SetPosition(++k);
    }

    // 3. Each shared edge inside the landscape once.
    d.m_sumIntTrueAdj *= 0.5;

    // 4. Connectance.
    if (model.get_MetricSelected(mid::lCONNECT, mlLandscape)) landscape.ComputeConnectance();
}

}  // namespace vlm
