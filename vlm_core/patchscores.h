// Standard scores, percentile ranks and medians of patch values.
#pragma once

#include <cstdint>
#include <vector>

namespace vlm {

class CPatch;
class CClass;
class CLandscape;

// Attribute codes of the patch medians.
enum PatchMedianCode : int32_t {
    pmCellCount = 1,   // CellCount
    pmRofG = 2,        // RofG
    pmSHAPE = 3,       // SHAPE
    pmFRAC = 4,        // FRAC
    pmPARA = 5,        // PARA
    pmCORE = 6,        // CORE
    pmCAI = 7,         // CORE / CellCount
    pmPROX = 8,        // PROX
    pmENN = 9,         // ENN of the patches whose ENN is above 0
    pmSIMI = 10,       // SIMI
    pmECON = 11,       // ECON / PerimeterSurfaceCount
    pmCIRCUM = 12,     // CIRCUM
    pmCONTIG = 13,     // CONTIG
    pmNone = 14,       // nothing cached
};

// The attribute `code` of a patch (see PatchMedianCode), as the medians read it.
double PatchAttribute(const CPatch& patch, int32_t code);

// Population standard deviation of n values from their sums taken about a
// reference value r (sum_d = Σ(x - r), ssq_d = Σ(x - r)²), r being one of
// the values: values that are all equal give every x - r = 0 and so exactly
// 0, where the plain Σx² - (Σx)²/n leaves rounding residues. 0 when n < 1 or
// the variance is not above 0.
double ShiftedPopulationSD(double sum_d, double ssq_d, double n);

// Population standard deviation of factor * attribute `code` over the
// patches (pointers or shared pointers), about the first patch's value (see
// ShiftedPopulationSD).
template <class PatchList>
double PatchAttributeSD(const PatchList& patches, int32_t code, double factor) {
    if (patches.empty()) return 0.0;
    const double r = factor * PatchAttribute(*patches.front(), code);
    double sum_d = 0.0, ssq_d = 0.0;
    for (const auto& p : patches) {
        const double d = factor * PatchAttribute(*p, code) - r;
        sum_d += d;
        ssq_d += d * d;
    }
    return ShiftedPopulationSD(sum_d, ssq_d, static_cast<double>(patches.size()));
}

// One-entry cache of the median of a patch attribute over a list of
// patches; keeps the minimum and the maximum of the same attribute.
// The list belongs to the owner of the cache (a class record or the
// landscape) and must outlive it.
class PatchMedianCache {
public:
    explicit PatchMedianCache(const std::vector<CPatch*>* patches) : m_List(patches) {}
    PatchMedianCache(const PatchMedianCache&) = delete;
    PatchMedianCache& operator=(const PatchMedianCache&) = delete;

    const std::vector<CPatch*>* m_List;
    int32_t m_Code = pmNone;     // attribute last answered
    double m_MedianMIN = 0.0;    // minimum of that attribute
    double m_MedianMAX = 0.0;    // maximum of that attribute
    double m_MedianValue = 0.0;  // its median (never below 0)
};

// Median of attribute `code` over the cache's patches (see PatchMedianCode);
// fills the cache's minimum, maximum and median.
double PatchMedian(PatchMedianCache& cache, int32_t code);

// The median (never below 0), minimum and maximum of the values (NaN above
// every number), as PatchMedian takes them; reorders the values. False, and
// nothing set, when there are none.
bool MedianOfValues(std::vector<double>& values, double& median, double& minimum, double& maximum);

// Percentile of x among the ascending `values` whose tie ordinals are
// `ranks`; -1 when it cannot be computed.
double PercentileRank(double x, const std::vector<double>& values, const std::vector<int32_t>& ranks);

// Tie ordinals of ascending values: a value closer than 0.0001 to its
// predecessor shares the predecessor's ordinal.
std::vector<int32_t> PercentileOrdinals(const std::vector<double>& sorted_values);

// Score families of the patch metrics.
enum PatchScoreFamily : int32_t {
    pfAREA = 0, pfPERIM, pfGYRATE, pfPARA, pfSHAPE, pfFRAC, pfLINEAR, pfCIRCUM, pfCONTIG, pfCORE,
    pfNCORE, pfCAI, pfADEPTH, pfMDEPTH, pfPROX, pfSIMI, pfENN, pfFNN, pfECON,
    pfCount = 19,
};

// Groups of the score record.
enum PatchScoreGroup : int32_t {
    pgCSD = 0,  // standard score within the class
    pgCPS = 1,  // percentile within the class
    pgLSD = 2,  // standard score within the landscape
    pgLPS = 3,  // percentile within the landscape
};

// The family of a score metric id and its group (0 CSD .. 3 LPS), from the
// family's base metric id m: m + 1 CSD, m + 2 CPS, m + 3 LSD, m + 4 LPS.
// False when the id names no score metric of a family.
bool ScoreFamilyOf(int32_t metric_id, int32_t& family, int32_t& group);

// Value of a patch scored by the standard scores (for_percentile false) or
// by the percentiles (for_percentile true) of a family.
double PatchScoreValue(const CPatch& patch, int32_t family, bool for_percentile);

// One score pass: StandardiseClass, RankClass, StandardiseLandscape or
// RankLandscape of a score metric id, on a class or (cls null) the landscape.
struct ScorePass {
    CClass* cls;
    int32_t metric_id;
};

// Runs the passes on all cores, with the values and scores every pass would
// give and store on its own: the patches' values are read once into
// columns, every pass works on those, and each patch then receives all its
// scores at once. Passes of ids without a score of their kind store nothing.
void RunScorePasses(CLandscape& landscape, const std::vector<ScorePass>& passes);

}  // namespace vlm
