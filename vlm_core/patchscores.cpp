// Standard scores, percentile ranks and medians of patch values, within a
// class and within the landscape.
#include "patchscores.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include <boost/numeric/conversion/cast.hpp>

#include "class.h"
#include "landscape.h"
#include "largearray.h"
#include "parallel.h"
#include "patch.h"
#include "vlm_defs.h"

namespace vlm {

namespace {

struct FamilyId {
    int32_t base;
    int32_t family;
};

// Base metric id of every scored family.
const FamilyId kFamilies[] = {
    {10004, pfAREA},   {10009, pfPERIM}, {10014, pfGYRATE}, {10019, pfPARA}, {10024, pfSHAPE},
    {10029, pfFRAC},   {10039, pfCIRCUM}, {10044, pfCONTIG}, {10049, pfCORE}, {10054, pfNCORE},
    {10059, pfCAI},    {10074, pfPROX},  {10079, pfSIMI},   {10084, pfENN},  {10094, pfECON},
};

// Ascending order with NaN last, so that the sort is always well defined.
bool LessNaNLast(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Values in order with their positions. Its lists, and the sort's own, are
// as long as the patch list and made once per family and level: they take
// the large pages, whose first touch costs a fault per large page.
using SortedValues = std::vector<std::pair<double, uint32_t>, LargeAllocator<std::pair<double, uint32_t>>>;

// Ascending sort of the values that are numbers, each with its position:
// a radix sort over order-preserving 64-bit keys.
void SortWithPositions(const double* values, size_t count, SortedValues& out) {
    struct Item {
        uint64_t key;
        uint32_t pos;
    };
    std::vector<Item, LargeAllocator<Item>> a;
    a.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isnan(v)) continue;
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        a.push_back(Item{bits, static_cast<uint32_t>(i)});
    }
    const size_t n = a.size();
    if (n > 1) {
        // Radix passes over the upper 32 bits of the keys (11, 11 and 10
        // bits; a digit that every key shares needs no pass), then each run
        // of equal upper halves is put in order by the whole key; such runs
        // are short or consist of equal values.
        constexpr int kDigits = 3;
        constexpr int kShift[kDigits] = {32, 43, 54};
        constexpr int kWidth[kDigits] = {11, 11, 10};
        std::vector<uint32_t> count(kDigits * 2048, 0u);
        for (const Item& it : a)
            for (int d = 0; d < kDigits; ++d)
                ++count[d * 2048 + ((it.key >> kShift[d]) & ((1u << kWidth[d]) - 1))];
        std::vector<Item, LargeAllocator<Item>> b(n);
        for (int d = 0; d < kDigits; ++d) {
            uint32_t* c = count.data() + d * 2048;
            const uint64_t mask = (1u << kWidth[d]) - 1;
            if (c[(a[0].key >> kShift[d]) & mask] == n) continue;
            uint32_t sum = 0;
            for (int k = 0; k < (1 << kWidth[d]); ++k) {
                const uint32_t t = c[k];
                c[k] = sum;
                sum += t;
            }
            for (const Item& it : a) b[c[(it.key >> kShift[d]) & mask]++] = it;
            a.swap(b);
        }
        const auto by_key = [](const Item& x, const Item& y) { return x.key < y.key; };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && (a[j].key >> 32) == (a[i].key >> 32)) ++j;
            if (j - i > 1 && !std::is_sorted(a.begin() + i, a.begin() + j, by_key))
                std::sort(a.begin() + i, a.begin() + j, by_key);
            i = j;
        }
    }
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = std::make_pair(values[a[i].pos], a[i].pos);
}

// Writes percentiles of `values` (value of patch i at values[i]) into
// `out[i]`, as PercentileRank over the sorted list would: one sort, then
// one pass in which every run of exactly equal values takes the ordinal of
// its first element.
void RankValues(const std::vector<double>& values, std::vector<double>& out) {
    const size_t n = values.size();
    out.assign(n, -1.0);
    if (n == 0) return;
    if (n == 1) {
        out[0] = std::isnan(values[0]) ? -1.0 : 0.0;
        return;
    }
    // (value, position) pairs in ascending value order; a NaN equals
    // nothing, so it keeps -1 and stays out of the sort.
    SortedValues sorted;
    SortWithPositions(values.data(), values.size(), sorted);
    // Ordinals: r[i] = i unless the value lies within 0.0001 of its
    // predecessor, when it takes the predecessor's ordinal. Exactly equal
    // values always share an ordinal, so each value's percentile is the
    // ordinal of its own position (that of the first equal value).
    const double denom = static_cast<double>(n - 1);
    int32_t rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && std::fabs(sorted[i].first - sorted[i - 1].first) >= 0.0001) rank = static_cast<int32_t>(i);
        out[sorted[i].second] = rank / denom * 100.0;
    }
}

}  // namespace

std::vector<int32_t> PercentileOrdinals(const std::vector<double>& v) {
    std::vector<int32_t> r(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (i == 0)
            r[i] = 0;
        else
            r[i] = std::fabs(v[i] - v[i - 1]) >= 0.0001 ? static_cast<int32_t>(i) : r[i - 1];
    }
    return r;
}

double PercentileRank(double x, const std::vector<double>& values, const std::vector<int32_t>& ranks) {
    assert(values.size() == ranks.size() && "value_array.size() == ranks_array.size()");
    if (values.empty() || ranks.empty()) return -1.0;
    if (values.size() == 1) return 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == x) return ranks[i] / static_cast<double>(values.size() - 1) * 100.0;
    }
    return -1.0;
}

bool ScoreFamilyOf(int32_t metric_id, int32_t& family, int32_t& group) {
    for (const auto& f : kFamilies) {
        const int32_t d = metric_id - f.base;
        if (d >= 1 && d <= 4) {
            family = f.family;
            group = d - 1;
            return true;
        }
    }
    return false;
}

double PatchScoreValue(const CPatch& p, int32_t family, bool for_percentile) {
    switch (family) {
        case pfAREA: return p.CellCount;
        case pfPERIM: return static_cast<double>(p.PerimeterSurfaceCount);
        case pfGYRATE: return p.RofG;
        case pfPARA: return p.PARA;
        case pfSHAPE: return p.SHAPE;
        case pfFRAC: return p.FRAC;
        case pfCIRCUM: return p.CIRCUM;
        case pfCONTIG: return p.CONTIG;
        case pfCORE: return p.CORE;
        case pfNCORE: return static_cast<double>(p.CoreAreas.size());
        case pfCAI: return for_percentile ? p.CORE / p.CellCount : p.CORE / p.CellCount * 100.0;
        case pfPROX: return p.PROX;
        case pfSIMI: return p.SIMI;
        case pfENN: return p.ENN;
        case pfECON: return p.ECON / static_cast<double>(p.PerimeterSurfaceCount);
        default: return 0.0;
    }
}

namespace {

double MedianAttribute(const CPatch& p, int32_t code) {
    switch (code) {
        case pmCellCount: return p.CellCount;
        case pmRofG: return p.RofG;
        case pmSHAPE: return p.SHAPE;
        case pmFRAC: return p.FRAC;
        case pmPARA: return p.PARA;
        case pmCORE: return p.CORE;
        case pmCAI: return p.CORE / p.CellCount;
        case pmPROX: return p.PROX;
        case pmENN: return p.ENN;
        case pmSIMI: return p.SIMI;
        case pmECON: return p.ECON / static_cast<double>(p.PerimeterSurfaceCount);
        case pmCIRCUM: return p.CIRCUM;
        case pmCONTIG: return p.CONTIG;
        default: return 0.0;
    }
}

}  // namespace

double PatchAttribute(const CPatch& patch, int32_t code) { return MedianAttribute(patch, code); }

double ShiftedPopulationSD(double sum_d, double ssq_d, double n) {
    if (!(n >= 1.0)) return 0.0;
    const double q = (ssq_d - sum_d * sum_d / n) / n;
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

bool MedianOfValues(std::vector<double>& v, double& median, double& minimum, double& maximum) {
    const size_t n = v.size();
    if (n == 0) return false;
    // Only the middle, the smallest and the largest values of the sorted
    // list are read, so selecting them gives the values a full sort would
    // (equal values may trade places, which changes no value read).
    const size_t h = n / 2;
    const auto less = [](double a, double b) { return LessNaNLast(a, b); };  // inlined where a pointer is not
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end(), less);
    const double upper = v[h];
    const double lower =
        (n % 2 == 0) ? *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), less) : upper;
    const double middle = (n % 2 == 0) ? (upper + lower) / 2.0 : upper;
    minimum = *std::min_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h + 1), less);
    maximum = *std::max_element(v.begin() + static_cast<std::ptrdiff_t>(h), v.end(), less);
    median = std::max(0.0, middle);
    return true;
}

double PatchMedian(PatchMedianCache& cache, int32_t code) {
    if (cache.m_List == nullptr || cache.m_List->empty()) return 0.0;
    if (code == cache.m_Code) return cache.m_MedianValue;
    std::vector<double> v;
    if (code >= pmCellCount && code <= pmCONTIG) {
        v.reserve(cache.m_List->size());
        for (const CPatch* p : *cache.m_List) {
            if (code == pmENN && !(p->ENN > 0.0)) continue;
            v.push_back(MedianAttribute(*p, code));
        }
    }
    double median = 0.0, minimum = 0.0, maximum = 0.0;
    if (!MedianOfValues(v, median, minimum, maximum)) return 0.0;
    cache.m_Code = code;
    cache.m_MedianMIN = minimum;
    cache.m_MedianMAX = maximum;
    cache.m_MedianValue = median;
    return cache.m_MedianValue;
}

// ---------------------------------------------------------------------------
// The score passes walk long lists of patches scattered over the heap; they
// prefetch a few patches ahead so that the memory waits overlap.

namespace {

constexpr size_t kPrefetchAhead = 16;

inline void PrefetchRead(const CPatch* p, int32_t family) {
#if defined(__GNUC__)
    switch (family) {
        case pfAREA: __builtin_prefetch(&p->CellCount); break;
        case pfPERIM: __builtin_prefetch(&p->PerimeterSurfaceCount); break;
        case pfGYRATE: __builtin_prefetch(&p->RofG); break;
        case pfPARA: __builtin_prefetch(&p->PARA); break;
        case pfSHAPE: __builtin_prefetch(&p->SHAPE); break;
        case pfFRAC: __builtin_prefetch(&p->FRAC); break;
        case pfCIRCUM: __builtin_prefetch(&p->CIRCUM); break;
        case pfCONTIG: __builtin_prefetch(&p->CONTIG); break;
        case pfCORE: __builtin_prefetch(&p->CORE); break;
        case pfPROX: __builtin_prefetch(&p->PROX); break;
        case pfSIMI: __builtin_prefetch(&p->SIMI); break;
        case pfENN: __builtin_prefetch(&p->ENN); break;
        default:
            __builtin_prefetch(&p->CellCount);
            __builtin_prefetch(&p->PerimeterSurfaceCount);
            __builtin_prefetch(&p->ECON);
            break;
    }
#else
    (void)p;
    (void)family;
#endif
}

inline void PrefetchWrite(CPatch* p, int32_t group, int32_t family) {
#if defined(__GNUC__)
    __builtin_prefetch(&p->PATCH_DATA->at(group, family), 1);
#else
    (void)p;
    (void)group;
    (void)family;
#endif
}

template <typename Value>
void GatherWith(const std::vector<CPatch*>& list, int32_t family, std::vector<double>& out, Value value) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) PrefetchRead(list[i + kPrefetchAhead], family);
        out.push_back(value(*list[i]));
    }
}

// Appends the family's value of every patch of the list to `out` (the same
// values as PatchScoreValue).
void GatherValues(const std::vector<CPatch*>& list, int32_t family, bool for_percentile, std::vector<double>& out) {
    switch (family) {
        case pfAREA: return GatherWith(list, family, out, [](const CPatch& p) { return p.CellCount; });
        case pfPERIM:
            return GatherWith(list, family, out,
                              [](const CPatch& p) { return static_cast<double>(p.PerimeterSurfaceCount); });
        case pfGYRATE: return GatherWith(list, family, out, [](const CPatch& p) { return p.RofG; });
        case pfPARA: return GatherWith(list, family, out, [](const CPatch& p) { return p.PARA; });
        case pfSHAPE: return GatherWith(list, family, out, [](const CPatch& p) { return p.SHAPE; });
        case pfFRAC: return GatherWith(list, family, out, [](const CPatch& p) { return p.FRAC; });
        case pfCIRCUM: return GatherWith(list, family, out, [](const CPatch& p) { return p.CIRCUM; });
        case pfCONTIG: return GatherWith(list, family, out, [](const CPatch& p) { return p.CONTIG; });
        case pfCORE: return GatherWith(list, family, out, [](const CPatch& p) { return p.CORE; });
        case pfPROX: return GatherWith(list, family, out, [](const CPatch& p) { return p.PROX; });
        case pfSIMI: return GatherWith(list, family, out, [](const CPatch& p) { return p.SIMI; });
        case pfENN: return GatherWith(list, family, out, [](const CPatch& p) { return p.ENN; });
        default:
            return GatherWith(list, family, out,
                              [=](const CPatch& p) { return PatchScoreValue(p, family, for_percentile); });
    }
}

// Writes scores[first + i] into the entry of list[i].
void WriteScores(const std::vector<CPatch*>& list, int32_t group, int32_t family, const double* scores) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) PrefetchWrite(list[i + kPrefetchAhead], group, family);
        list[i]->PATCH_DATA->at(group, family) = scores[i];
    }
}

void WriteConstant(const std::vector<CPatch*>& list, int32_t group, int32_t family, double value) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) PrefetchWrite(list[i + kPrefetchAhead], group, family);
        list[i]->PATCH_DATA->at(group, family) = value;
    }
}

// Standard scores of the n values x within their class, into out (which may be x).
void ClassZScores(const double* x, int32_t n, double* out) {
    double S = 0.0, Q = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        S += x[i];
        Q += x[i] * x[i];
    }
    const double variance = (n * Q - S * S) / (static_cast<double>(n) * n);
    const double sd = variance > 0.0 ? std::sqrt(variance) : 1.0;
    const double mean = S / n;
    for (int32_t i = 0; i < n; ++i) out[i] = (x[i] - mean) / sd;
}

}  // namespace

// ---------------------------------------------------------------------------
// Class scores

double CClass::get_PatchMedian(int32_t code) { return PatchMedian(m_MedianCache, code); }

void CClass::StandardiseClass(int32_t metric_id) {
    int32_t family = 0, group = 0;
    if (!ScoreFamilyOf(metric_id, family, group) || group != pgCSD) return;
    const int32_t n = boost::numeric_cast<int32_t>(m_Patches.size());
    if (n < 1) return;
    if (family == pfENN && n == 1) {
        WriteConstant(m_Patches, pgCSD, family, SCORE_UNDEFINED);
        return;
    }
    std::vector<double> x;
    x.reserve(m_Patches.size());
    GatherValues(m_Patches, family, false, x);
    ClassZScores(x.data(), n, x.data());
    WriteScores(m_Patches, pgCSD, family, x.data());
}

void CClass::RankClass(int32_t metric_id) {
    int32_t family = 0, group = 0;
    if (!ScoreFamilyOf(metric_id, family, group) || group != pgCPS) return;
    const int32_t n = boost::numeric_cast<int32_t>(m_Patches.size());
    if (n < 1) return;
    if (family == pfENN && n == 1) {
        WriteConstant(m_Patches, pgCPS, family, -1.0);
        return;
    }
    std::vector<double> values;
    values.reserve(m_Patches.size());
    GatherValues(m_Patches, family, true, values);
    std::vector<double> pct;
    RankValues(values, pct);
    WriteScores(m_Patches, pgCPS, family, pct.data());
}

// ---------------------------------------------------------------------------
// Landscape scores

double CLandscape::get_PatchMedian(int32_t code) { return PatchMedian(m_MedianCache, code); }

namespace {

// The first index of every class's values in the landscape's class order,
// and the end after the last class.
std::vector<size_t> ClassStarts(const CLandscape& land) {
    std::vector<size_t> first(land.m_Classes.size() + 1, 0);
    for (size_t ci = 0; ci < land.m_Classes.size(); ++ci) first[ci + 1] = first[ci] + land.m_Classes[ci]->m_Patches.size();
    return first;
}

// Standard scores within the landscape of the values x of every class (class
// ci at first[ci] to first[ci + 1]), in place; n values take part. For the
// ENN family the lone patch of a class takes no part and gets no score.
void LandscapeZScores(double* x, const std::vector<size_t>& first, bool enn, int32_t n) {
    const size_t classes = first.size() - 1;
    double S = 0.0, Q = 0.0;
    for (size_t ci = 0; ci < classes; ++ci) {
        if (enn && first[ci + 1] - first[ci] <= 1) continue;
        for (size_t i = first[ci]; i < first[ci + 1]; ++i) {
            S += x[i];
            Q += x[i] * x[i];
        }
    }
    double sd = std::sqrt((n * Q - S * S) / (static_cast<double>(n) * n));
    if (sd == 0.0 || std::isnan(sd)) sd = 1.0;
    const double mean = S / n;
    for (size_t ci = 0; ci < classes; ++ci) {
        const bool undefined = enn && first[ci + 1] - first[ci] == 1;
        for (size_t i = first[ci]; i < first[ci + 1]; ++i) x[i] = undefined ? SCORE_UNDEFINED : (x[i] - mean) / sd;
    }
}

// Percentiles within the landscape of the values x laid out as for
// LandscapeZScores, into out; for the ENN family only the patches of classes
// with more than one patch are ranked, the others read -1.
void LandscapeRanks(const double* x, const std::vector<size_t>& first, bool enn, double* out) {
    const size_t classes = first.size() - 1;
    std::vector<double> values;
    values.reserve(first.back());
    for (size_t ci = 0; ci < classes; ++ci) {
        if (enn && first[ci + 1] - first[ci] <= 1) continue;
        values.insert(values.end(), x + first[ci], x + first[ci + 1]);
    }
    std::vector<double> pct;
    RankValues(values, pct);
    size_t k = 0;
    for (size_t ci = 0; ci < classes; ++ci) {
        const size_t size = first[ci + 1] - first[ci];
        if (enn && size <= 1) {
            std::fill(out + first[ci], out + first[ci + 1], -1.0);
            continue;
        }
        std::copy(pct.begin() + static_cast<std::ptrdiff_t>(k), pct.begin() + static_cast<std::ptrdiff_t>(k + size),
                  out + first[ci]);
        k += size;
    }
}

// The number of values a landscape pass of the family scores.
int32_t LandscapeScoreCount(const CLandscape& land, bool enn) {
    return enn ? boost::numeric_cast<int32_t>(land.m_Data.m_cntENN) : boost::numeric_cast<int32_t>(land.m_Patches.size());
}

}  // namespace

void CLandscape::StandardiseLandscape(int32_t metric_id) {
    int32_t family = 0, group = 0;
    if (!ScoreFamilyOf(metric_id, family, group) || group != pgLSD) return;
    const bool enn = family == pfENN;
    const int32_t n = LandscapeScoreCount(*this, enn);
    if (n < 1) {
        for (auto& c : m_Classes) WriteConstant(c->m_Patches, pgLSD, family, SCORE_UNDEFINED);
        return;
    }
    // Values of every class's patches, in class order.
    const std::vector<size_t> first = ClassStarts(*this);
    std::vector<double> x;
    x.reserve(first.back());
    for (auto& c : m_Classes) GatherValues(c->m_Patches, family, false, x);
    LandscapeZScores(x.data(), first, enn, n);
    for (size_t ci = 0; ci < m_Classes.size(); ++ci)
        WriteScores(m_Classes[ci]->m_Patches, pgLSD, family, x.data() + first[ci]);
}

void CLandscape::RankLandscape(int32_t metric_id) {
    int32_t family = 0, group = 0;
    if (!ScoreFamilyOf(metric_id, family, group) || group != pgLPS) return;
    const bool enn = family == pfENN;
    const int32_t n = LandscapeScoreCount(*this, enn);
    if (n < 1) {
        for (auto& c : m_Classes) WriteConstant(c->m_Patches, pgLPS, family, -1.0);
        return;
    }
    const std::vector<size_t> first = ClassStarts(*this);
    std::vector<double> x;
    x.reserve(first.back());
    for (auto& c : m_Classes) GatherValues(c->m_Patches, family, true, x);
    std::vector<double> pct(first.back());
    LandscapeRanks(x.data(), first, enn, pct.data());
    for (size_t ci = 0; ci < m_Classes.size(); ++ci)
        WriteScores(m_Classes[ci]->m_Patches, pgLPS, family, pct.data() + first[ci]);
}

// ---------------------------------------------------------------------------
// All passes at once

void RunScorePasses(CLandscape& land, const std::vector<ScorePass>& passes) {
    const std::vector<size_t> first = ClassStarts(land);
    const size_t classes = land.m_Classes.size();
    const size_t count = first.back();
    std::vector<CPatch*> all;
    all.reserve(count);
    for (auto& c : land.m_Classes) all.insert(all.end(), c->m_Patches.begin(), c->m_Patches.end());

    // What each pass is: its class (or classes for the landscape), group and family.
    struct Task {
        size_t cls;  // class index; classes for a landscape pass
        int32_t group, family;
    };
    std::vector<Task> tasks;
    for (const ScorePass& p : passes) {
        int32_t family = 0, group = 0;
        if (!ScoreFamilyOf(p.metric_id, family, group)) continue;
        const bool class_pass = p.cls != nullptr;
        if (class_pass != (group == pgCSD || group == pgCPS)) continue;  // the pass stores nothing
        size_t ci = classes;
        if (class_pass) {
            for (size_t k = 0; k < classes; ++k)
                if (land.m_Classes[k].get() == p.cls) ci = k;
            if (ci == classes) continue;  // not a class of the landscape: scored on its own below
        }
        bool twice = false;  // a pass asked for again stores the same
        for (const Task& t : tasks) twice = twice || (t.cls == ci && t.group == group && t.family == family);
        if (!twice) tasks.push_back(Task{ci, group, family});
    }
    // Classes outside the landscape's list (not expected) are scored one by one.
    for (const ScorePass& p : passes) {
        if (p.cls == nullptr) continue;
        bool listed = false;
        for (const auto& c : land.m_Classes) listed = listed || c.get() == p.cls;
        if (listed) continue;
        p.cls->StandardiseClass(p.metric_id);
        p.cls->RankClass(p.metric_id);
    }
    if (tasks.empty()) return;

    // Columns of values (one per family and purpose: standard scores or
    // percentiles) and of scores (one per group and family). They lie in
    // one block, written first where they are filled, on the pool, and
    // given back to the system as a whole.
    std::vector<double*> values(pfCount * 2, nullptr), scores(4 * pfCount, nullptr);
    std::vector<int32_t> columns;  // family * 2 + percentile
    std::vector<int32_t> score_columns;
    for (const Task& t : tasks) {
        const int32_t col = t.family * 2 + ((t.group == pgCPS || t.group == pgLPS) ? 1 : 0);
        if (std::find(columns.begin(), columns.end(), col) == columns.end()) columns.push_back(col);
        const int32_t at = t.group * pfCount + t.family;
        if (std::find(score_columns.begin(), score_columns.end(), at) == score_columns.end())
            score_columns.push_back(at);
    }
    const size_t height = count + 1;
    LargeArray<double> block = MakeLargeArray<double>((columns.size() + score_columns.size()) * height);
    double* next = block.get();
    for (int32_t col : columns) values[col] = next, next += height;
    for (int32_t at : score_columns) scores[at] = next, next += height;
    ParallelBlocks(count, 4096, [&](size_t bgn, size_t end) {
        for (size_t i = bgn; i < end; ++i)
            for (int32_t col : columns) values[col][i] = PatchScoreValue(*all[i], col / 2, (col % 2) != 0);
    });

    // A class pass fills its class's part of a score column and marks it
    // done, a landscape pass fills all.
    std::vector<uint8_t> done(classes * 4 * pfCount, 0);
    // Percentiles: one job per family sorts the family's values once. A
    // class's values in ascending order are the landscape's order with the
    // other classes left out, so the percentiles within every class and
    // within the landscape follow from one walk along it.
    struct RankJob {
        std::vector<uint8_t> in_class;  // class passes by class index
        bool landscape = false;
    };
    std::vector<RankJob> jobs(pfCount);
    std::vector<int32_t> ranked;  // families with a job
    std::vector<size_t> standard;  // the standard score tasks
    for (size_t k = 0; k < tasks.size(); ++k) {
        const Task& t = tasks[k];
        if (t.group != pgCPS && t.group != pgLPS) {
            standard.push_back(k);
            continue;
        }
        RankJob& job = jobs[t.family];
        if (job.in_class.empty()) {
            job.in_class.assign(classes, 0);
            ranked.push_back(t.family);
        }
        if (t.cls < classes)
            job.in_class[t.cls] = 1;
        else
            job.landscape = true;
    }
    std::vector<uint32_t> class_of;
    if (!ranked.empty()) {
        class_of.resize(count);
        for (size_t ci = 0; ci < classes; ++ci)
            std::fill(class_of.begin() + static_cast<std::ptrdiff_t>(first[ci]),
                      class_of.begin() + static_cast<std::ptrdiff_t>(first[ci + 1]), static_cast<uint32_t>(ci));
    }
    const auto mark = [&](size_t ci, int32_t group, int32_t family) {
        done[(ci * 4 + static_cast<size_t>(group)) * pfCount + static_cast<size_t>(family)] = 1;
    };
    const auto rank_family = [&](int32_t family) {
        const RankJob& job = jobs[family];
        const bool enn = family == pfENN;
        const double* x = values[family * 2 + 1];
        double* const in_class = scores[pgCPS * pfCount + family];
        double* const in_land = scores[pgLPS * pfCount + family];
        // What RankClass stores without ranking, and which classes are ranked.
        std::vector<uint8_t> walk_class(classes, 0);
        for (size_t ci = 0; ci < classes; ++ci) {
            if (!job.in_class[ci]) continue;
            const size_t from = first[ci], size = first[ci + 1] - from;
            const int32_t n = boost::numeric_cast<int32_t>(size);
            if (n < 1) continue;
            mark(ci, pgCPS, family);
            if (enn && n == 1) {
                in_class[from] = -1.0;
            } else if (n == 1) {
                in_class[from] = std::isnan(x[from]) ? -1.0 : 0.0;
            } else {
                std::fill(in_class + from, in_class + from + size, -1.0);  // a NaN stays unranked
                walk_class[ci] = 1;
            }
        }
        // The same for RankLandscape: the ranked values are those of every
        // class, for the ENN family of classes with more than one patch.
        std::vector<uint8_t> walk_land(classes, 0);
        size_t ranked_values = 0;
        if (job.landscape) {
            for (size_t ci = 0; ci < classes; ++ci) mark(ci, pgLPS, family);
            std::fill(in_land, in_land + count, -1.0);
            if (LandscapeScoreCount(land, enn) >= 1) {
                for (size_t ci = 0; ci < classes; ++ci) {
                    const size_t size = first[ci + 1] - first[ci];
                    if (enn && size <= 1) continue;
                    walk_land[ci] = 1;
                    ranked_values += size;
                }
                if (ranked_values == 1) {
                    for (size_t ci = 0; ci < classes; ++ci)
                        if (walk_land[ci] && first[ci + 1] > first[ci])
                            in_land[first[ci]] = std::isnan(x[first[ci]]) ? -1.0 : 0.0;
                    std::fill(walk_land.begin(), walk_land.end(), 0);
                }
            }
        }
        bool any = false;
        for (size_t ci = 0; ci < classes; ++ci) any = any || walk_class[ci] || walk_land[ci];
        if (!any) return;
        SortedValues sorted;
        SortWithPositions(x, count, sorted);
        // Per class and for the landscape: place in the ranked sequence,
        // ordinal of the tie group, previous value, and n - 1.
        struct Walk {
            int32_t index = 0, rank = 0;
            double previous = 0.0, denom = 0.0;
        };
        std::vector<Walk> walks(classes);
        for (size_t ci = 0; ci < classes; ++ci) walks[ci].denom = static_cast<double>(first[ci + 1] - first[ci] - 1);
        Walk whole;
        whole.denom = static_cast<double>(ranked_values - 1);
        const auto step = [](Walk& w, double v) {
            const int32_t i = w.index++;
            if (i > 0 && std::fabs(v - w.previous) >= 0.0001) w.rank = i;
            w.previous = v;
            return w.rank / w.denom * 100.0;
        };
        for (const auto& item : sorted) {
            const uint32_t pos = item.second;
            const uint32_t ci = class_of[pos];
            if (walk_class[ci]) in_class[pos] = step(walks[ci], item.first);
            if (walk_land[ci]) in_land[pos] = step(whole, item.first);
        }
    };

    ParallelBlocks(ranked.size() + standard.size(), 1, [&](size_t bgn, size_t end) {
        for (size_t k = bgn; k < end; ++k) {
            if (k < ranked.size()) {
                rank_family(ranked[k]);
                continue;
            }
            const Task& t = tasks[standard[k - ranked.size()]];
            const int32_t at = t.group * pfCount + t.family;
            const bool enn = t.family == pfENN;
            const double* x = values[t.family * 2];
            double* out = scores[at];
            if (t.cls < classes) {
                const size_t from = first[t.cls], size = first[t.cls + 1] - from;
                const int32_t n = boost::numeric_cast<int32_t>(size);
                if (n < 1) continue;
                if (enn && n == 1)
                    out[from] = SCORE_UNDEFINED;
                else
                    ClassZScores(x + from, n, out + from);
                mark(t.cls, t.group, t.family);
                continue;
            }
            const int32_t n = LandscapeScoreCount(land, enn);
            if (n < 1) {
                std::fill(out, out + count, SCORE_UNDEFINED);
            } else {
                std::copy(x, x + count, out);
                LandscapeZScores(out, first, enn, n);
            }
            for (size_t ci = 0; ci < classes; ++ci) mark(ci, t.group, t.family);
        }
    });

    // Every patch receives its scores at once.
    std::vector<int32_t> filled;
    for (int32_t at = 0; at < 4 * pfCount; ++at)
        if (scores[at]) filled.push_back(at);
    ParallelBlocks(count, 4096, [&](size_t bgn, size_t end) {
        size_t ci = static_cast<size_t>(std::upper_bound(first.begin(), first.end(), bgn) - first.begin()) - 1;
        // The records this block makes come from one slab: hundreds of
        // thousands of small pieces grew the heaps of all threads a page at
        // a time, each growth taking the address space from the others.
        size_t fresh = 0;
        for (size_t i = bgn; i < end; ++i) fresh += all[i]->PATCH_DATA.made() ? 0 : 1;
        struct Hold {
            CPatchScoreSlab* slab;
            ~Hold() {
                if (slab) slab->Release();
            }
        } hold{fresh > 0 ? CPatchScoreSlab::Make(fresh) : nullptr};
        for (size_t i = bgn; i < end; ++i) {
            while (i >= first[ci + 1]) ++ci;
            PATCH_DATA& data = hold.slab ? all[i]->PATCH_DATA.MakeIn(*hold.slab) : *all[i]->PATCH_DATA;
            for (int32_t at : filled)
                if (done[ci * 4 * pfCount + static_cast<size_t>(at)]) data.at(at / pfCount, at % pfCount) = scores[at][i];
        }
    });
}

}  // namespace vlm
