// Landscape phases I (patch level) and II (class level and landscape means).
#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "class.h"
#include "classdistro.h"
#include "landscape.h"
#include "landscape_workahead.h"
#include "layer.h"
#include "levelswitches.h"
#include "metrics.h"
#include "model_cat.h"
#include "numerics.h"
#include "pairpass.h"
#include "parallel.h"
#include "patch.h"
#include "progress.h"
#include "table_typed.h"
#include "vlm_exception.h"

namespace vlm {

// Phase III, the landscape-level sums (landscape_sums.cpp).
void AnalyseLandscapeSums(CLandscape& landscape, const std::shared_ptr<ILayer_INT32>& layer_lnd);

namespace {

// The phase captions, made once: every moving-window cut runs the phases.
const std::wstring kPhaseOneText = L"Processing landscape: phase I (patch level analysis).";
const std::wstring kPhaseTwoText = L"Processing landscape: phase II (class level analysis).";

// Landscapes of fewer cells (sample windows, the moving window's cuts) are
// computed on the calling thread: handing them to the pool costs more than
// it saves, and those engines already run their windows on all cores.
bool WorthParallel(const ILayer_INT32& layer) {
    const int64_t cells = static_cast<int64_t>(layer.get_StoreRowCount()) * layer.get_StoreColCount();
    return cells >= (int64_t(1) << 18) && get_ThreadCount() > 1;
}

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

int32_t ReadNeighbourRule(IModel_CAT& model) {
    const int32_t k = model.get_NumericInt(NEIGHBORHOOD_RULE);
    if (k != 4 && k != 8)
        throw vlm_exception(L"Data error encountered: ", L"the neighbourhood rule must be 4 or 8 cells");
    return k;
}

// Phase I's settings, read from the model; throws for a missing table.
struct PhaseOneSetup {
    PatchWorkSetup work;
    CLevelSwitches sw;
    std::shared_ptr<ITable_SquareVLM> similarity;
    PhaseOneSetup(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<ILayer_INT32>& layer_lnd,
                  const std::shared_ptr<IClassDISTRO>& distro)
        : sw(model) {
        IModel_CAT& m = *model;
        work.layer = layer_lnd;
        work.neighbours = ReadNeighbourRule(m);
        work.bgnd_share = m.get_Numeric(clBGND_PART_EDGE_VAL) * 0.01;
        work.contrast = m.get_EdgeContrastTable();
        similarity = m.get_SimilarityTable();
        work.depth = m.get_EdgeDepthTable();
        work.distro = distro;
        work.gyrate = sw.need_gyrate;
        work.core = sw.need_core;
        work.econ = sw.need_econ;
        for (const TableNeed& need : GetNeededTables(sw))
            if (!IsTableLoaded(m, need.table)) throw vlm_exception(L"", need.missing_text);
    }
};

// What phase II computes beside the class sums: the circumscribing circles
// and the joined pairs (with their threshold in cells).
struct PhaseTwoWants {
    bool circles = false, joins = false;
    double threshold = 0.0;
    PhaseTwoWants(IModel_CAT& model, double cell_size) {
        joins = model.get_MetricSelected(mid::cCONNECT, mlClass) || model.get_MetricSelected(mid::lCONNECT, mlLandscape);
        circles = CLevelSwitches(model).need_circle;
        threshold = joins ? model.get_Numeric(clTHRESHOLD_DISTANCE) / cell_size : 0.0;
    }
};

}  // namespace

void CLandscape::StartPatchWorkAhead(const std::shared_ptr<ILayer_INT32>& layer_lnd) {
    m_WorkAhead.reset();
    if (!layer_lnd || !WorthParallel(*layer_lnd) || !m_Patches.empty()) return;
    try {
        PhaseOneSetup setup(m_Model, layer_lnd, m_ClassDistro);
        const PhaseTwoWants wants(*m_Model, layer_lnd->get_CellSize());
        setup.work.circum = wants.circles;
        if (setup.work.any() || wants.joins) m_WorkAhead.reset(new CPatchWorkAhead(setup.work));
    } catch (const vlm_exception&) {
        // Phase I reports what is missing, in its place.
    }
}

void CLandscape::EndPatchRegistration() {
    if (!m_WorkAhead) return;
    m_WorkAhead->Close();
    const PhaseTwoWants wants(*m_Model, m_WorkAhead->setup().layer->get_CellSize());
    if (!wants.joins) return;
    std::vector<CClass*> classes;
    for (const auto& c : m_Classes)
        if (!c->m_Patches.empty()) classes.push_back(c.get());
    m_WorkAhead->CountJoins(classes, wants.threshold);
}

int32_t CLandscape::AnalysePatchLevel(const std::shared_ptr<ILayer_INT32>& layer_lnd) {
    assert(layer_lnd && "layer_lnd != NULL");
    if (!layer_lnd) throw vlm_exception(L"Unexpected error encountered: ", L"layer_lnd != NULL");

    IModel_CAT& model = *m_Model;
    // The patches computed during the scan (all of them, unless the scan
    // ended early) are not computed again.
    CPatchWorkAhead* const ahead = m_WorkAhead.get();
    if (ahead) {
        ahead->Close();
        ahead->WaitPatches();
    }
    const PhaseOneSetup setup(m_Model, layer_lnd, m_ClassDistro);
    const CLevelSwitches& sw = setup.sw;
    const std::shared_ptr<ITable_SquareVLM>& tbl_contrast = setup.work.contrast;
    const std::shared_ptr<ITable_SquareVLM>& tbl_similarity = setup.similarity;

    const double cell_size = layer_lnd->get_CellSize();
    const double radius = model.get_Numeric(pclSEARCH_RADIUS) / cell_size;

    m_TotalContrastBorder = 0.0;
    const int32_t n = boost::numeric_cast<int32_t>(m_Patches.size());
    m_Progress->SetRange(0, n);
    m_Progress->SetText1(kPhaseOneText);

    PairPassNeeds needs;
    needs.enn = sw.need_enn;
    needs.prox = sw.need_prox;
    needs.simi = sw.need_simi;
    std::unique_ptr<CPairPass> pairs;
    if (needs.any()) {
        PairPatchViews views;
        views.resize(m_Patches.size());
        auto make_views = [&](size_t bgn, size_t end) {
            for (size_t i = bgn; i < end; ++i) {
                CPatch& p = *m_Patches[i];
                PairPatchView& v = views[i];
                v.classIdx = p.ClassIDX;
                v.minX = p.MinX;
                v.maxX = p.MaxX;
                v.minY = p.MinY;
                v.maxY = p.MaxY;
                v.area = p.CellCount;
                v.edgeCells = p.EdgeCells.data();
                v.edgeCount = p.EdgeCells.size();
                v.enn = &p.ENN;
                v.prox = &p.PROX;
                v.simi = &p.SIMI;
            }
        };
        if (WorthParallel(*layer_lnd))
            ParallelBlocks(views.size(), 4096, make_views);
        else
            make_views(0, views.size());
        const ITable_SquareVLM* sim = tbl_similarity.get();
        SimilarityLookup lookup;
        if (needs.simi) lookup = [sim](int32_t row, int32_t col) { return sim->get_Value(row, col); };
        pairs.reset(new CPairPass(std::move(views), needs, radius, lookup, WorthParallel(*layer_lnd)));
    }

    // The computations of one patch: its fields, and the contrast part it
    // adds to m_TotalContrastBorder (from the scan's time when done then).
    auto patch_work = [&](CPatch& p) {
        double part = 0.0;
        std::exception_ptr error;
        if (ahead && ahead->Take(&p, static_cast<size_t>(p.PatchID) - 1, part, error)) {
            if (error) std::rethrow_exception(error);
            return part;
        }
        return setup.work.Run(p);
    };
    auto add_contrast = [&](double part) {
        if (!sw.need_econ) return;
        m_TotalContrastBorder += part;
        m_Data.m_BackBackContrast = tbl_contrast->get_Value(2, 2);
    };

    if (!WorthParallel(*layer_lnd)) {
        for (int32_t i = 0; i < n; ++i) {
            m_Progress->SetPosition(i + 1);
            CPatch& p = *m_Patches[static_cast<size_t>(i)];
            add_contrast(patch_work(p));
            if (pairs) pairs->ProcessPatch(static_cast<size_t>(i));
        }
        if (pairs) pairs->FinishNearest(false);
        return 1;
    }

    // On all cores: the patches of a chunk are computed at once (each patch
    // writes only its own fields, the pair search only reads), then their
    // sums are added patch by patch in patch-list order, as above, on this
    // thread while the pool computes the next chunk. A chunk holds fewer
    // patches when the patches have many pairs, to bound the pair lists.
    constexpr size_t kGrain = 32;
    constexpr size_t kMaxChunk = 32768;
    constexpr size_t kPairBudget = size_t(1) << 22;
    struct Chunk {
        size_t c0 = 0, len = 0, found = 0;
        std::vector<double> contrast;
        std::vector<std::exception_ptr> errors;
        std::vector<CPairPass::PairList> lists;
    };
    auto compute = [&](Chunk& ch) {
        ch.contrast.assign(ch.len, 0.0);
        ch.errors.assign(ch.len, nullptr);
        ch.lists.resize(std::max(ch.lists.size(), ch.len));
        for (size_t k = 0; k < ch.len; ++k) ch.lists[k].count = 0;
        const size_t c0 = ch.c0;
        ParallelBlocks(ch.len, kGrain, [&](size_t bgn, size_t end) {
            for (size_t k = bgn; k < end; ++k) {
                // The records of the next patches are scattered on the heap:
                // ask for them while this one is computed.
                if (k + 2 < end) Prefetch(m_Patches[c0 + k + 2].get());
                if (k + 1 < end) Prefetch(m_Patches[c0 + k + 1]->EdgeCells.data());
                try {
                    ch.contrast[k] = patch_work(*m_Patches[c0 + k]);
                } catch (...) {
                    ch.errors[k] = std::current_exception();
                }
            }
            if (pairs) pairs->FindPairs(c0 + bgn, c0 + end, ch.lists[bgn]);
        });
        ch.found = 0;
        for (size_t k = 0; k < ch.len; ++k)
            if (ch.lists[k].count > 0 && ch.lists[k].bgn == c0 + k) ch.found += ch.lists[k].pairs.size();
    };
    auto apply = [&](const Chunk& ch) {
        const CPairPass::PairList* list = nullptr;
        for (size_t k = 0; k < ch.len; ++k) {
            m_Progress->SetPosition(boost::numeric_cast<int32_t>(ch.c0 + k + 1));
            if (ch.errors[k]) std::rethrow_exception(ch.errors[k]);
            add_contrast(ch.contrast[k]);
            if (!pairs) continue;
            if (ch.lists[k].count > 0 && ch.lists[k].bgn == ch.c0 + k) list = &ch.lists[k];
            pairs->AddPairs(ch.c0 + k, *list);
        }
    };
    const size_t count = m_Patches.size();
    Chunk chunks[2];
    chunks[0].c0 = 0;
    chunks[0].len = std::min<size_t>(count, 1024);
    compute(chunks[0]);
    for (int cur = 0;; cur ^= 1) {
        const Chunk& done = chunks[cur];
        Chunk& next = chunks[cur ^ 1];
        next.c0 = done.c0 + done.len;
        next.len = std::min(count - next.c0,
                            std::min(kMaxChunk, std::max<size_t>(256, kPairBudget / (done.found / std::max<size_t>(done.len, 1) + 1))));
        std::exception_ptr failed;
        // On a thread beside the pool with a small stack of its own: the
        // system's default one would stay mapped after the thread ends.
        CSideThread worker;
        if (next.len > 0)
            worker = CSideThread([&] {
                try {
                    compute(next);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        try {
            apply(done);
        } catch (...) {
            if (worker.joinable()) worker.join();
            throw;
        }
        if (worker.joinable()) worker.join();
        if (failed) std::rethrow_exception(failed);
        if (next.len == 0) break;
    }
    if (pairs) pairs->FinishNearest(true);
    return 1;
}

void CLandscape::AnalyseClassAndLandscapeLevel(const std::shared_ptr<ILayer_INT32>& layer_lnd) {
    assert(layer_lnd && "layer_lnd");
    if (!layer_lnd) throw vlm_exception(L"Unexpected error encountered: ", L"layer_lnd");

    IModel_CAT& model = *m_Model;
    CLandscapeDATA& d = m_Data;
    d.Reset(false);

    const double cs = layer_lnd->get_CellSize();
    d.m_CellAreaHA = (cs * 0.01) * (cs * 0.01);
    d.m_PatchCount = boost::numeric_cast<int32_t>(m_Patches.size());
    d.m_mnAREA = d.m_CellAreaHA / d.m_PatchCount * m_ClassDistro->get_ForegroundCellCount();

    const PhaseTwoWants wants(model, cs);
    const bool joins_wanted = wants.joins;
    bool circles_wanted = wants.circles;

    m_Progress->SetRange(0, boost::numeric_cast<int32_t>(m_Classes.size()));
    m_Progress->SetText1(kPhaseTwoText);

    const double threshold = wants.threshold;
    // The circles and joined pairs made during and after the scan are taken
    // as they are; the work then goes.
    std::unique_ptr<CPatchWorkAhead> ahead = std::move(m_WorkAhead);
    if (ahead) {
        ahead->Wait();
        if (circles_wanted && ahead->setup().circum && ahead->complete()) circles_wanted = false;
    }
    auto count_joins = [&](CClass& c, bool par) {
        int64_t joined = 0;
        if (ahead && ahead->TakeJoins(&c, threshold, joined))
            c.m_Data.m_sumCONNECT += static_cast<double>(joined);
        else
            c.CountJoins(threshold, par);
    };
    // The class passes touch only their own class record and patches: on a
    // large landscape the classes run at once (each on all cores as well),
    // before the landscape sums below are added class by class.
    const bool parallel = WorthParallel(*layer_lnd);
    auto class_passes = [&](CClass& c) {
        if (circles_wanted) c.ComputeCircum(true);
        c.AnalyseClass(layer_lnd, true);
        if (joins_wanted && !c.m_Patches.empty()) count_joins(c, true);
    };
    if (parallel) {
        ParallelBlocks(m_Classes.size(), 1, [&](size_t bgn, size_t end) {
            for (size_t k = bgn; k < end; ++k) class_passes(*m_Classes[k]);
        });
    }
    int32_t i = 0;
    for (const std::shared_ptr<CClass>& sc : m_Classes) {
        CClass& c = *sc;
        if (!parallel) {
            if (circles_wanted) c.ComputeCircum();
            c.AnalyseClass(layer_lnd);
        }
        c.m_Data.m_CellAreaHA = d.m_CellAreaHA;
        for (const CPatch* p : c.m_Patches) {
            const double A = p->CellCount;
            const double dev = d.m_CellAreaHA * A - d.m_mnAREA;
            d.m_devAREA += dev * dev;
            if (A > d.m_maxAREA) d.m_maxAREA = A;
            d.m_amnCORE += A * p->CORE;
            d.m_amnPROX += A * p->PROX;
            d.m_amnSIMI += A * p->SIMI;
            if (p->ENN > 0.0) {
                d.m_cntENN += 1.0;
                d.m_mnENN += p->ENN;
                d.m_amnENN += A * p->ENN;
            }
            d.m_amnECI += (p->ECON / p->PerimeterSurfaceCount * 100.0) * A;
        }
        AddClassSums(c);
        if (!parallel && joins_wanted && !c.m_Patches.empty()) count_joins(c, false);
        m_Progress->SetPosition(++i);
    }

    d.m_mnGYRATE /= d.m_PatchCount;
    d.m_mnSHAPE /= d.m_PatchCount;
    d.m_mnFRAC /= d.m_PatchCount;
    d.m_mnPARA /= d.m_PatchCount;
    d.m_mnCORE = d.m_sumCORE / d.m_PatchCount * d.m_CellAreaHA;
    d.m_mnCAI /= d.m_PatchCount;
    d.m_mnPROX /= d.m_PatchCount;
    if (d.m_cntENN > 0.0) d.m_mnENN /= d.m_cntENN;
    d.m_mnENN *= cs;
    d.m_mnSIMI /= d.m_PatchCount;
    d.m_mnECI /= d.m_PatchCount;
    d.m_sumECON = (m_TotalContrastBorder + d.m_sumECON) * 0.5 + d.m_BackBackContrast * d.m_BackBoundarySides;

    AnalyseLandscapeSums(*this, layer_lnd);
}

}  // namespace vlm
