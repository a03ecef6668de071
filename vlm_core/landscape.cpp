// The landscape record: registration of classes and patches, class sums
// and connectance. The phases live in landscape_phases.cpp and
// landscape_sums.cpp, the scores and medians in patchscores.cpp, the
// adjacency text in adjmatrix.cpp.
#include "landscape.h"

#include <algorithm>

#include <boost/numeric/conversion/cast.hpp>

#include "class.h"
#include "classdistro.h"
#include "landscape_workahead.h"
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

CLandscape::CLandscape(const std::shared_ptr<IModel_CAT>& model, const std::shared_ptr<IClassDISTRO>& distro,
                       const std::shared_ptr<IProgressReporter>& progress)
    : m_TotalContrastBorder(0.0),
      m_Model(model),
      m_MedianCache(&m_PatchRefs),
      m_ClassDistro(distro),
      m_Progress(progress),
      m_LandscapeClassCount(0) {}

CLandscape::~CLandscape() { m_WorkAhead.reset(); }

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

int32_t CLandscape::AddPatch(const std::shared_ptr<CPatch>& patch) { return AddPatch(std::shared_ptr<CPatch>(patch)); }

int32_t CLandscape::AddPatch(std::shared_ptr<CPatch>&& patch) {
    CPatch* const added = patch.get();
    const int32_t count = RegisterPatch(std::move(patch));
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
        if (want > m_Patches.capacity()) m_Patches.reserve(want);
        if (want > m_PatchRefs.capacity()) m_PatchRefs.reserve(want);
    }
    m_Patches.push_back(std::move(patch));
    m_PatchRefs.push_back(added);
    for (auto& c : m_Classes) {
        if (c->m_ClassIDX == added->ClassIDX) {
            c->AddPatch(added);
            break;
        }
    }
    return boost::numeric_cast<int32_t>(m_Patches.size());
}

int32_t CLandscape::AddComputedPatch(std::shared_ptr<CPatch>&& patch, double contrast, std::exception_ptr error) {
    CPatch* const added = patch.get();
    const int32_t count = RegisterPatch(std::move(patch));
    if (m_WorkAhead) m_WorkAhead->AddDone(added, m_PatchRefs.size() - 1, contrast, std::move(error));
    return count;
}

const PatchWorkSetup* CLandscape::get_PatchWorkSetup() const { return m_WorkAhead ? &m_WorkAhead->setup() : nullptr; }

void CLandscape::AttachClassDescriptors(const std::shared_ptr<ITable_ClassDescriptors>& tbl_cd) {
    if (!tbl_cd) return;
    for (auto& c : m_Classes) c->m_ClassDescriptor = tbl_cd->get_Descriptor(c->m_ClassIDX);
}

int32_t CLandscape::get_ClassCount(bool include_background) const {
    const int32_t n = boost::numeric_cast<int32_t>(m_Classes.size());
    return include_background ? n : n - 1;
}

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

void CLandscape::ComputeConnectance() {
    double joins = 0.0, pairs = 0.0;
    for (const auto& c : m_Classes) {
        joins += c->m_Data.m_sumCONNECT;
        const double n = c->m_Data.m_PatchCount;
        pairs += n * (n - 1.0) / 2.0;
    }
    m_Data.m_CONNECT = pairs == 0.0 ? 0.0 : joins / pairs * 100.0;
}

std::shared_ptr<CLandscape> CreateLandscape(const std::shared_ptr<IModel_CAT>& model,
                                            const std::shared_ptr<IClassDISTRO>& distro,
                                            const std::shared_ptr<IProgressReporter>& progress) {
    return std::make_shared<CLandscape>(model, distro, progress);
}

}  // namespace vlm
