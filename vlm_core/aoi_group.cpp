/*
 * Gives each group a buffer file in a new folder of its own under the temporary folder. Every zone
 * made by AddPatch holds a reference to the group's one read/write stream. Zones are filed twice:
 * by creation index for GetPatch, and by tile id for GetPatchMap. Because zones keep a reference
 * into m_BufSTREAM, their cells can only be written or visited while the group lives; the
 * destructor closes the stream and deletes the file and folder.
 */
#include "aoi_group.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "textconv.h"
#include "vlm_exception.h"

namespace vlm {

namespace {

const wchar_t* const kBufferName = L"~vlm_tmp_1A";

// A fresh folder of our own under the temporary folder.
std::filesystem::path MakeBufferFolder() {
    // The shared counter makes each group in one process pick a different name; the process id
    // keeps processes apart.
    static std::atomic<uint32_t> serial{0};
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) throw vlm_exception(L"AOI", L"Cannot find the temporary folder for the zone buffer file.");
    // create_directory answers false for a name that already exists, so taken names are skipped;
    // after 1000 tries the group gives up.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path folder =
            base / ("vlm_aoi_" + std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(serial++));
        if (std::filesystem::create_directory(folder, ec) && !ec) return folder;
    }
    throw vlm_exception(L"AOI", wfmt(L"Cannot create a folder for the zone buffer file in %s", FromPath(base)));
}

}  // namespace

CAOI_Group::CAOI_Group() {
    m_BufFolder = MakeBufferFolder();
    m_BufPath = m_BufFolder / ToPath(kBufferName);
    // trunc together with in and out creates the file empty and opens it for both writing and
    // reading back.
    m_BufSTREAM.open(m_BufPath, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_BufSTREAM.is_open()) {
        std::error_code ec;
        // A failed open removes the folder just made before throwing.
        std::filesystem::remove(m_BufFolder, ec);
        throw vlm_exception(L"AOI", wfmt(L"Cannot create the zone buffer file %s", FromPath(m_BufPath)));
    }
}

CAOI_Group::~CAOI_Group() {
    // The group drops its zone references before closing the stream those zones point into.
    m_PatchMap.clear();
    m_Patches.clear();
    m_BufSTREAM.close();
    std::error_code ec;
    std::filesystem::remove(m_BufPath, ec);
    std::filesystem::remove(m_BufFolder, ec);
}

std::shared_ptr<IAOI_Patch> CAOI_Group::GetPatch(int32_t idx) const {
    // Each message states the bound that must hold.
    if (idx < idx_bgn()) throw std::out_of_range("idx >= idx_bgn()");
    if (idx >= idx_end()) throw std::out_of_range("idx < idx_end()");
    return m_Patches[static_cast<size_t>(idx)];
}

std::shared_ptr<CAOI_Patch> CAOI_Group::AddPatch(int32_t id) {
    auto patch = std::make_shared<CAOI_Patch>(id, m_BufSTREAM);
    m_Patches.push_back(patch);
    // The first zone of an id creates that id's list in the map.
    m_PatchMap[id].push_back(patch);
    return patch;
}

std::shared_ptr<IAOI_Group> CreateAOIGroup() { return std::make_shared<CAOI_Group>(); }

}  // namespace vlm
