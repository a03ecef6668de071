// The class record: registration of patches. The class pass, the
// circumscribing circle and the joins live in class_compute.cpp, the scores
// and medians in patchscores.cpp.
#include "class.h"

#include <boost/numeric/conversion/cast.hpp>

#include "classdistro.h"
#include "patch.h"

namespace vlm {

CClass::CClass(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro)
    : m_ClassIDX(class_idx),
      m_IsLandscape(false),
      m_PatchSizeMAX(0),
      m_ClassDistro(distro),
      m_MedianCache(&m_Patches) {}

int32_t CClass::AddPatch(CPatch* patch) {
    m_Patches.push_back(patch);
    const int32_t cells = boost::numeric_cast<int32_t>(patch->CellCount);
    if (m_Patches.size() == 1 || cells > m_PatchSizeMAX) m_PatchSizeMAX = cells;
    return boost::numeric_cast<int32_t>(m_Patches.size());
}

std::shared_ptr<CClass> CreateClassRecord(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro) {
    return std::make_shared<CClass>(class_idx, distro);
}

}  // namespace vlm
