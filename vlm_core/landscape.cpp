// The landscape record: registration of classes and patches, class sums
// and connectance. The phases live in landscape_phases.cpp and
// landscape_sums.cpp, the scores and medians in patchscores.cpp, the
// adjacency text in adjmatrix.cpp.
#include "landscape.h"

#include <algorithm>
#include <stdexcept>

#include <boost/numeric/conversion/cast.hpp>

#include "class.h"
#include "classdistro.h"
#include "landscape_workahead.h"
#include "parallel.h"
#include "patch.h"
#include "table_classdescriptors.h"

namespace vlm {

void CLandscapeDATA::Reset(bool all) {
    m_sumNCORE = 0.0; m_mnAREA = 0.0; m_ssqAREA = 0.0; m_devAREA = 0.0;
    m_mnGYRATE = 0.0; m_amnGYRATE = 0.0; m_mnSHAPE = 0.0; m_amnSHAPE = 0.0;
    m_mnFRAC = 0.0; m_amnFRAC = 0.0; m_mnPARA = 0.0; m_amnPARA = 0.0;
    m_sumCORE = 0.0; m_amnCORE = 0.0; m_mnCAI = 0.0; m_mnPROX = 0.0;
    m_amnPROX = 0.0; m_mnENN = 0.0; m_amnENN = 0.0; m_cntENN = 0.0;
    m_mnSIMI = 0.0; m_amnSIMI = 0.0; m_sumECON = 0.0; m_mnECI = 0.0;
    m_amnECI = 0.0; m_sumCONTAG = 0.0; m_sumIJI = 0.0; m_sumPerimeterSurfaceCount = 0.0;
    m_sumPERIMxSqrtAREA = 0.0; m_sumSHDI = 0.0; m_sumSIDI = 0.0; m_CellAreaHA = 0.0;
    m_PatchCount = 0.0; m_maxAREA = 0.0; m_mnCORE = 0.0; m_devGYRATE = 0.0;
    m_devSHAPE = 0.0; m_devFRAC = 0.0; m_devPARA = 0.0; m_devCORE = 0.0;
    m_devCAI = 0.0; m_devPROX = 0.0; m_devENN = 0.0; m_devSIMI = 0.0;
    m_devECI = 0.0; m_sumLnAREAxLnPERIM = 0.0; m_sumLnPERIM = 0.0; m_sumLnAREA = 0.0;
    m_ssqLnPERIM = 0.0; m_sumAI = 0.0; m_CONNECT = 0.0; m_sumCIRCUM = 0.0;
    m_sumCONTIG = 0.0; m_ssqCIRCUM = 0.0; m_ssqCONTIG = 0.0; m_sumIntLikeAdj = 0.0;
    m_sumIntTrueAdj = 0.0; m_sumIntBackAdj = 0.0; m_sumExtLikeAdj = 0.0; m_sumExtTrueAdj = 0.0;
    m_sumExtBackAdj = 0.0;
    if (all) {
        m_BackBoundarySides = 0.0; m_BackBackContrast = 0.0; m_BoundaryPatchSeeds = 0.0;
    }
}

// The median cache is handed the address of m_PatchRefs, which is declared before it and so is
// already constructed here; the cache reads the patches in registration order through it.
CLandscape::CLandscape(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<IClassDISTRO>& distro,
                       const std::shared_ptr<IProgressReporter>& progress)
    : m_TotalContrastBorder(0.0),
      m_Model(model),
      m_MedianCache(&m_PatchRefs),
      m_ClassDistro(distro),
      m_Progress(progress),
      m_LandscapeClassCount(0) {}

// Ends the work ahead in the body, before any member is destroyed, so computations still running
// on patches finish while the patches and classes still exist.
CLandscape::~CLandscape() { m_WorkAhead.reset(); }

// Searches the records linearly by class index, so a repeated index adds no second record.
// m_LandscapeClassCount counts a class once, when it is first seen inside: (3, false) then (3,
// true) gives one record and a count of 1.
void CLandscape::FindOrAddClass(int32_t class_idx, bool inside) {
    for (auto& c : m_Classes) {
        if (c->m_ClassIDX == class_idx) {
            if (inside && !c->m_IsLandscape) {
                c->m_IsLandscape = true;
                ++m_LandscapeClassCount;
            }
            return;
        }
    }
    if (inside) ++m_LandscapeClassCount;
    auto c = CreateClassRecord(class_idx, m_ClassDistro);
    c->m_IsLandscape = inside;
    m_Classes.push_back(c);
}

// Copies the pointer and passes the copy on, so the caller keeps its own reference.
int32_t CLandscape::AddPatch(const std::shared_ptr<CPatch>& patch) { return AddPatch(std::shared_ptr<CPatch>(patch)); }

int32_t CLandscape::AddPatch(std::shared_ptr<CPatch>&& patch) {
    CPatch* const added = patch.get();
    const int32_t count = RegisterPatch(std::move(patch));
    // The index handed on is the patch's place in registration order, since RegisterPatch has just
    // appended it to m_PatchRefs.
    if (m_WorkAhead) m_WorkAhead->Add(added, m_PatchRefs.size() - 1);
    return count;
}

int32_t CLandscape::RegisterPatch(std::shared_ptr<CPatch>&& patch) {
    CPatch* const added = patch.get();
    if (m_Patches.size() == m_Patches.capacity()) {
        const size_t size = m_Patches.size();
        // Doubling keeps registration linear in the number of patches (a
        // fixed step of 1000 places would copy the list once per 1000
        // patches).
        const size_t want = std::max(2 * size, size + 1000);
        // With 1500 patches at capacity, want is max(3000, 2500) = 3000. m_PatchRefs is reserved
        // to match, since both lists grow by one each call.
        if (want > m_Patches.capacity()) m_Patches.reserve(want);
        if (want > m_PatchRefs.capacity()) m_PatchRefs.reserve(want);
    }
    m_Patches.push_back(std::move(patch));
    m_PatchRefs.push_back(added);
    // Only the first record with the patch's class index takes it; a patch whose class has no
    // record stays in the landscape's lists only.
    for (auto& c : m_Classes) {
        if (c->m_ClassIDX == added->ClassIDX) {
            c->AddPatch(added);
            break;
        }
    }
    // The count after this patch; numeric_cast throws rather than wrap if it passes the int32
    // range.
    return boost::numeric_cast<int32_t>(m_Patches.size());
}

int32_t CLandscape::AddComputedPatch(std::shared_ptr<CPatch>&& patch, double contrast, std::exception_ptr error) {
    CPatch* const added = patch.get();
    const int32_t count = RegisterPatch(std::move(patch));
    // Without work ahead the given contrast and error are dropped.
    if (m_WorkAhead) m_WorkAhead->AddDone(added, m_PatchRefs.size() - 1, contrast, std::move(error));
    return count;
}

void CLandscape::AddPatchesInClassOrder(std::shared_ptr<CPatch>* patches, const int32_t* classes, size_t n,
                                        const double* contrasts, std::exception_ptr* errors) {
    // The class-order layout below fills both lists from position 0, so any patch already
    // registered would be overwritten.
    if (!m_Patches.empty() || !m_PatchRefs.empty())
        throw std::logic_error("patches in class order go to a landscape without patches");
    if (n == 0) return;
    // Class indices are never negative, and few.
    int32_t top = 0;
    // The slot count covers every index of a record or a patch: indices 0, 2 and 5 give top 6.
    for (const auto& c : m_Classes) top = std::max(top, c->m_ClassIDX + 1);
    for (size_t i = 0; i < n; ++i) top = std::max(top, classes[i] + 1);
    const size_t slots = static_cast<size_t>(top);
    // The record of each class index (the first, as RegisterPatch finds it).
    std::vector<CClass*> record(slots, nullptr);
    // Walking backwards lets earlier records overwrite later ones, so a duplicated index maps to
    // its first record; records with negative indices get no slot.
    for (auto it = m_Classes.rbegin(); it != m_Classes.rend(); ++it)
        if ((*it)->m_ClassIDX >= 0) record[static_cast<size_t>((*it)->m_ClassIDX)] = it->get();

    // Blocks of patches count their patches of each class and the largest
    // one; each block then writes its patches into its own stretch of its
    // classes' parts of the lists, after the blocks before it.
    constexpr size_t kBlock = 8192;
    // 20000 patches make (20000 + 8191) / 8192 = 3 blocks.
    const size_t blocks = (n + kBlock - 1) / kBlock;
    std::vector<size_t> counts(blocks * slots, 0);
    std::vector<int32_t> largest(blocks * slots, 0);
    ParallelBlocks(blocks, 1, [&](size_t bgn, size_t end) {
        for (size_t b = bgn; b < end; ++b) {
            size_t* count = counts.data() + b * slots;
            int32_t* most = largest.data() + b * slots;
            for (size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
                const size_t k = static_cast<size_t>(classes[i]);
                const int32_t cells = boost::numeric_cast<int32_t>(patches[i]->CellCount);
                // A block's first patch of a class sets its largest size outright; later ones only
                // raise it.
                if (count[k]++ == 0 || cells > most[k]) most[k] = cells;
            }
        }
    });
    // From here on counts[b * slots + k]: where block b's first patch of
    // class index k goes in m_Patches.
    std::vector<size_t> class_start(slots + 1, 0);
    // Turns the counts into starting positions, class by class and block by block within each
    // class. With class 0 having 3 patches in block 0 and 2 in block 1, and class 1 having 4 in
    // block 0: class 0 starts at 0 and 3, class_start[1] = 5, and class 1 starts at 5.
    for (size_t k = 0; k < slots; ++k) {
        size_t at = class_start[k];
        CClass* const c = record[k];
        for (size_t b = 0; b < blocks; ++b) {
            const size_t count = counts[b * slots + k];
            if (c != nullptr && count > 0) {
                const int32_t most = largest[b * slots + k];
                // at still equals class_start[k] only in the first block holding patches of this
                // class, so that block replaces the record's maximum and later blocks only raise
                // it.
                if (at == class_start[k] || most > c->m_PatchSizeMAX) c->m_PatchSizeMAX = most;
            }
            counts[b * slots + k] = at;
            at += count;
        }
        class_start[k + 1] = at;
        // A class record's list holds just its own patches, placed at pos - class_start[k].
        if (c != nullptr) c->m_Patches.resize(at - class_start[k]);
    }
    // m_Patches ends in class order and m_PatchRefs in registration order i.
    m_Patches.resize(n);
    m_PatchRefs.resize(n);
    // Each block writes only positions reserved for it above, so the blocks run in parallel
    // without locks.
    ParallelBlocks(blocks, 1, [&](size_t bgn, size_t end) {
        for (size_t b = bgn; b < end; ++b) {
            size_t* at = counts.data() + b * slots;
            for (size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
                CPatch* const added = patches[i].get();
                const size_t k = static_cast<size_t>(classes[i]);
                const size_t pos = at[k]++;
                if (record[k] != nullptr) record[k]->m_Patches[pos - class_start[k]] = added;
                m_PatchRefs[i] = added;
                m_Patches[pos] = std::move(patches[i]);
            }
        }
    });
    if (!m_WorkAhead) return;
    // Bulk results go over in one call starting at registration index 0; otherwise each patch is
    // queued with its registration index.
    if (contrasts != nullptr && errors != nullptr)
        m_WorkAhead->AddDone(m_PatchRefs.data(), 0, n, contrasts, errors);
    else
        for (size_t i = 0; i < n; ++i) m_WorkAhead->Add(m_PatchRefs[i], i);
}

const PatchWorkSetup* CLandscape::get_PatchWorkSetup() const { return m_WorkAhead ? &m_WorkAhead->setup() : nullptr; }

void CLandscape::AttachClassDescriptors(const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd) {
    // A null table leaves the records' descriptors as they are.
    if (!tbl_cd) return;
    for (auto& c : m_Classes) c->m_ClassDescriptor = tbl_cd->get_Descriptor(c->m_ClassIDX);
}

int32_t CLandscape::get_ClassCount(bool include_background) const {
    const int32_t n = boost::numeric_cast<int32_t>(m_Classes.size());
    // Without background one record fewer is counted.
    return include_background ? n : n - 1;
}

// Several landscape mn fields take the classes' sum fields, so after every class is added they
// hold totals, not means.
void CLandscape::AddClassSums(const CClass& cls) {
    const CClassDATA& c = cls.m_Data;
    CLandscapeDATA& d = m_Data;
    d.m_ssqAREA += c.m_ssqAREA;
    d.m_sumPerimeterSurfaceCount += c.m_sumPerimeterSurfaceCount;
    d.m_sumPERIMxSqrtAREA += c.m_sumPERIMxSqrtAREA;
    d.m_mnFRAC += c.m_sumFRAC;
    d.m_amnFRAC += c.m_amnFRAC;
    d.m_sumCORE += c.m_sumCORE;
    d.m_sumNCORE += c.m_sumNCORE;
    d.m_mnCAI += c.m_sumCAI;
    d.m_mnPROX += c.m_sumPROX;
    d.m_mnSIMI += c.m_sumSIMI;
    d.m_sumECON += c.m_sumECON;
    d.m_mnECI += c.m_sumECI;
    d.m_mnSHAPE += c.m_sumSHAPE;
    d.m_amnSHAPE += c.m_amnSHAPE;
    d.m_mnGYRATE += c.m_sumGYRATE;
    d.m_amnGYRATE += c.m_amnGYRATE;
    d.m_mnPARA += c.m_sumPARA;
    d.m_amnPARA += c.m_amnPARA;
    d.m_sumCIRCUM += c.m_sumCIRCUM;
    d.m_ssqCIRCUM += c.m_ssqCIRCUM;
    d.m_sumCONTIG += c.m_sumCONTIG;
    d.m_ssqCONTIG += c.m_ssqCONTIG;
    d.m_sumIntLikeAdj += c.m_sumIntLikeAdj;
    d.m_sumIntTrueAdj += c.m_sumIntTrueAdj;
    d.m_sumIntBackAdj += c.m_sumIntBackAdj;
    d.m_sumExtLikeAdj += c.m_sumExtLikeAdj;
    d.m_sumExtTrueAdj += c.m_sumExtTrueAdj;
    d.m_sumExtBackAdj += c.m_sumExtBackAdj;
}

// Joins within classes over all possible pairs within classes, as a percentage: classes of 3 and 2
// patches give 3 + 1 = 4 pairs, so 2 joins give 50.
void CLandscape::ComputeConnectance() {
    double joins = 0.0, pairs = 0.0;
    for (const auto& c : m_Classes) {
        joins += c->m_Data.m_sumCONNECT;
        const double n = c->m_Data.m_PatchCount;
        pairs += n * (n - 1.0) / 2.0;
    }
    // When no class has two patches there are no pairs and the result is 0, not a division by
    // zero.
    m_Data.m_CONNECT = pairs == 0.0 ? 0.0 : joins / pairs * 100.0;
}

std::shared_ptr<CLandscape> CreateLandscape(const std::shared_ptr<IModel_CAT>& model,
                                            const std::shared_ptr<IClassDISTRO>& distro,
                                            const std::shared_ptr<IProgressReporter>& progress) {
    return std::make_shared<CLandscape>(model, distro, progress);
}

}  // namespace vlm
