// The zones of one tile raster, grouped by tile id, with the buffer file that
// holds their cells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "aoi_patch.h"

namespace vlm {

using AOIPatchList = std::vector<std::shared_ptr<IAOI_Patch>>;
using AOIPatchMap = std::map<int32_t, AOIPatchList>;

class IAOI_Group {
public:
    virtual int32_t idx_bgn() const = 0;
    virtual int32_t idx_end() const = 0;
    virtual std::shared_ptr<IAOI_Patch> GetPatch(int32_t idx) const = 0;
    // A new, empty zone of this id, filed in the list and under its id.
    virtual std::shared_ptr<CAOI_Patch> AddPatch(int32_t id) = 0;
    // Zones of each tile id, ids ascending, zones in creation order.
    virtual const AOIPatchMap& GetPatchMap() const = 0;
    virtual ~IAOI_Group() = default;
};

// The buffer file "~vlm_tmp_1A" lies in a folder of the group's own under the
// system's temporary folder (so that neither an unwritable working folder nor
// a second process gets in the way) and is removed with the group.
class CAOI_Group : public IAOI_Group {
public:
    CAOI_Group();
    ~CAOI_Group() override;
    CAOI_Group(const CAOI_Group&) = delete;
    CAOI_Group& operator=(const CAOI_Group&) = delete;

    int32_t idx_bgn() const override { return 0; }
    int32_t idx_end() const override { return static_cast<int32_t>(m_Patches.size()); }
    std::shared_ptr<IAOI_Patch> GetPatch(int32_t idx) const override;
    std::shared_ptr<CAOI_Patch> AddPatch(int32_t id) override;
    const AOIPatchMap& GetPatchMap() const override { return m_PatchMap; }
    const std::filesystem::path& get_BufferPath() const { return m_BufPath; }

private:
    std::fstream m_BufSTREAM;
    AOIPatchList m_Patches;
    AOIPatchMap m_PatchMap;
    std::filesystem::path m_BufFolder;
    std::filesystem::path m_BufPath;
};

// Throws vlm_exception when the buffer file cannot be created.
std::shared_ptr<IAOI_Group> CreateAOIGroup();

}  // namespace vlm
