// Shared helpers of the landscape phase tests: building a scanned landscape
// from a text grid or a generated grid, a small class-pair table, and the
// plain pair-by-pair computations used as the reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/model_stub.h"
#include "vlm_core/class.h"
#include "vlm_core/classdistro.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"

namespace phasetest {

// A class-pair table with one default value and explicit entries
// (by absolute class index, row first).
class PairTable : public vlm::ITable_SquareVLM {
public:
    // Keys are absolute class indices, so signs never matter. An entry set with Set wins, even on
    // the diagonal; otherwise equal absolute indices give the diagonal value and all others the
    // default. With PairTable(2.0, 1.0) and Set(3, 4, 3.5), (3, 4) and (-3, 4) give 3.5, (4, 3)
    // gives 2.0 because pairs are ordered, and (5, -5) gives 1.0.
    explicit PairTable(double default_value, double diagonal) : m_Default(default_value), m_Diagonal(diagonal) {}
    void Set(int32_t r, int32_t c, double v) { m_Values[{std::abs(r), std::abs(c)}] = v; }
    // Always reports success; a second value for the same pair replaces the first.
    bool set_Value(int32_t r, int32_t c, double v) override {
        Set(r, c, v);
        return true;
    }
    double get_Value(int32_t r, int32_t c) const override {
        auto it = m_Values.find({std::abs(r), std::abs(c)});
        if (it != m_Values.end()) return it->second;
        return std::abs(r) == std::abs(c) ? m_Diagonal : m_Default;
    }
    // The reported range is 2 to 1000, but Set and get_Value accept any index; the file and
    // reserved calls return 10 without touching a file, and GetModifiedShare leaves its outputs
    // alone and returns false.
    int32_t get_IdxBegin() const override { return 2; }
    int32_t get_IdxEnd() const override { return 1000; }
    int32_t Save(const std::wstring&, const vlm::ITable_ClassDescriptors&) override { return 10; }
    int32_t Load(const std::wstring&, const vlm::ITable_ClassDescriptors&) override { return 10; }
    int32_t ReservedA() override { return 10; }
    int32_t ReservedB() override { return 10; }
    std::wstring get_FilePath() const override { return std::wstring(); }
    void set_FilePath(const std::wstring&) override {}
    bool GetModifiedShare(double&, double&, bool) const override { return false; }

private:
    double m_Default;
    double m_Diagonal;
    std::map<std::pair<int32_t, int32_t>, double> m_Values;
};

// Holds every object the scan used, so the landscape and the tables it was built from stay alive
// together for as long as the test keeps the Built.
struct Built {
    std::shared_ptr<vlmtest::ModelStub> model;
    std::shared_ptr<vlm::ILayer_INT32> layer;
    std::shared_ptr<vlm::ITable_ClassDescriptors> descriptors;
    std::shared_ptr<vlm::CLandscape> lnd;

    // Census index of a class value.
    int32_t idx(int32_t class_value) const { return descriptors->get_DescriptorByID(class_value)->get_Idx(); }
    // The patches of a class value, in patch-list order.
    std::vector<vlm::CPatch*> patches(int32_t class_value) const {
        // Looks the census index up again for each patch; the class value must have a descriptor,
        // since get_DescriptorByID's result is dereferenced without a check.
        std::vector<vlm::CPatch*> out;
        for (auto& p : lnd->m_Patches)
            if (p->ClassIDX == idx(class_value)) out.push_back(p.get());
        return out;
    }
    // Returns the first class whose index matches, or nullptr when the landscape holds no class
    // for that value.
    vlm::CClass* cls(int32_t class_value) const {
        for (auto& c : lnd->m_Classes)
            if (c->get_ClassIDX() == idx(class_value)) return c.get();
        return nullptr;
    }
};

// Scans the grid with a model whose whole-landscape analysis computes the
// patch, class and landscape levels; `configure` adjusts the model first.
// `band_rows` above 0: labelled in bands of that many rows.
inline Built Build(const vlmgen::Grid& grid, int32_t rule,
                   const std::function<void(vlmtest::ModelStub&)>& configure = nullptr,
                   std::shared_ptr<vlm::IProgressReporter> progress = nullptr, bool work_ahead = false,
                   int32_t band_rows = 0) {
    Built b;
    b.model = std::make_shared<vlmtest::ModelStub>();
    b.layer = vlmgen::MakeClassLayer(grid);
    b.descriptors = vlm::CreateTable_ClassDescriptors(b.layer->get_Census(), grid.background_value, L"");
    b.model->class_descriptors = b.descriptors;
    // The rule and the three options are written before configure runs, so a test's configure can
    // override any of them.
    b.model->numerics[30010] = rule;
    b.model->options[50020] = true;
    b.model->options[50021] = true;
    b.model->options[50022] = true;
    if (configure) configure(*b.model);
    if (!progress) progress = vlm::MakeProgressReporter(true);
    auto scanner = vlm::CreateScanner(b.model, progress);
    scanner->set_PatchWorkAhead(work_ahead);
    // Zero or a negative count leaves the scanner's own band setting in place.
    if (band_rows > 0) scanner->set_BandRows(band_rows);
    b.lnd = scanner->ScanLandscape(b.layer, nullptr);
    return b;
}

// GridFromText gets the fixed values 9999 and 999; no progress reporter, work-ahead or banding can
// be chosen through this helper.
inline Built BuildText(const std::vector<std::string>& rows, int32_t rule,
                       const std::function<void(vlmtest::ModelStub&)>& configure = nullptr,
                       double cell_size = 1.0) {
    return Build(vlmgen::GridFromText(rows, 9999, 999, cell_size), rule, configure);
}

// Copies the double's raw bits so tests compare results exactly: 0.0 and -0.0 then differ, and two
// NaNs with the same bits compare equal, which == on doubles would not give.
inline uint64_t Bits(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The pair pass exactly as the patch list is walked pair by pair.
struct PairReference {
    // One value per patch, in m_Patches order; enn starts at -1 for no same-class patch found yet,
    // prox and simi at 0.
    std::vector<double> enn, prox, simi;
};

inline PairReference LiteralPairPass(const vlm::CLandscape& lnd, bool need_enn, bool need_prox, bool need_simi,
                                     double radius, const vlm::ITable_SquareVLM* sim) {
    const size_t n = lnd.m_Patches.size();
    PairReference r{std::vector<double>(n, -1.0), std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    // Search box margin is the radius truncated plus one: radius 12.5 gives w = 13, so a patch
    // with MinX 20 and MaxX 30 looks at columns 7 to 43.
    const int32_t w = static_cast<int32_t>(radius) + 1;
    for (size_t i = 0; i < n; ++i) {
        const vlm::CPatch& p = *lnd.m_Patches[i];
        const int32_t left = p.MinX - w, right = p.MaxX + w, top = p.MinY - w, bottom = p.MaxY + w;
        for (size_t j = i + 1; j < n; ++j) {
            const vlm::CPatch& q = *lnd.m_Patches[j];
            // Same-class pairs need their distance for ENN however far apart they are, so only
            // they skip the box test; other pairs whose boxes do not meet are dropped here.
            const bool nnPair = need_enn && q.ClassIDX == p.ClassIDX;
            const bool proxPair = need_prox && q.ClassIDX == p.ClassIDX;
            const bool disjoint = q.MaxX < left || q.MinX > right || q.MaxY < top || q.MinY > bottom;
            if (!nnPair && disjoint) continue;
            // C holds the smallest squared edge-cell distance; if no cell of q falls in the box it
            // keeps this start value and D becomes about 46341, far beyond the radii these tests
            // use.
            int64_t C = 2147483646;
            bool stop = false;
            for (const auto& e : q.EdgeCells) {
                // Edge cells are (row, column) pairs: first is checked against top and bottom,
                // second against left and right.
                const bool in_box = e.second >= left && e.second <= right && e.first >= top && e.first <= bottom;
                if (!nnPair && !in_box) continue;
                for (const auto& f : p.EdgeCells) {
                    const int64_t H = int64_t(e.first - f.first) * (e.first - f.first) +
                                      int64_t(e.second - f.second) * (e.second - f.second);
                    // A squared distance of 1 between neighbouring cells ends the search early
                    // with D set to exactly 1.0; the H < C test keeps the search going when 0 was
                    // already found.
                    if (H < C && H == 1) {
                        stop = true;
                        break;
                    }
                    C = std::min(C, H);
                }
                if (stop) break;
            }
            const double D = stop ? 1.0 : std::sqrt(static_cast<double>(C));
            if (nnPair) {
                // Each pair is visited once, so both patches take the smaller distance here; -1
                // marks no value yet.
                for (size_t x : {i, j}) {
                    if (r.enn[x] < 0) r.enn[x] = D;
                    if (r.enn[x] > D) r.enn[x] = D;
                }
            }
            // Inverse-square weighting: edge cells 3 rows and 4 columns apart give D = 5 and
            // weight 0.04, so with radius 12.5 a same-class q of 50 cells adds 2.0 to prox[i].
            if (D <= radius) {
                const double weight = 1.0 / (D * D);
                if (proxPair) {
                    r.prox[i] += q.CellCount * weight;
                    r.prox[j] += p.CellCount * weight;
                }
                if (need_simi) {
                    // The same table value, looked up with the earlier patch's class first, goes
                    // to both patches; sim must be non-null whenever need_simi is set.
                    const double s = sim->get_Value(p.ClassIDX, q.ClassIDX);
                    r.simi[i] += q.CellCount * s * weight;
                    r.simi[j] += p.CellCount * s * weight;
                }
            }
        }
    }
    return r;
}

// The joins of one class, pair by pair.
inline double LiteralJoins(const vlm::CClass& c, double x) {
    double joined = 0.0;
    const auto& ps = c.m_Patches;
    for (size_t a = 0; a < ps.size(); ++a) {
        const vlm::CPatch& s = *ps[a];
        const int32_t left = static_cast<int32_t>(s.MinX - x), right = static_cast<int32_t>(s.MaxX + x);
        const int32_t top = static_cast<int32_t>(s.MinY - x), bottom = static_cast<int32_t>(s.MaxY + x);
        for (size_t b = a + 1; b < ps.size(); ++b) {
            const vlm::CPatch& t = *ps[b];
            if (t.MaxX < left || t.MinX > right || t.MaxY < top || t.MinY > bottom) continue;
            bool hit = false;
            for (const auto& e : s.EdgeCells) {
                for (const auto& f : t.EdgeCells) {
                    const double dc = e.second - f.second, dr = e.first - f.first;
                    if (dc * dc + dr * dr <= x * x) {
                        hit = true;
                        break;
                    }
                }
                if (hit) break;
            }
            if (hit) joined += 1.0;
        }
    }
    return joined;
}

}  // namespace phasetest
