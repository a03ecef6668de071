// The private folder beside an output (see privatefolder.h).
#include "privatefolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace vlm {

namespace {
// Bytes of the target's leaf kept in the folder's name: a long leaf must
// not make the name too long for the file system.
const size_t MAX_LEAF_BYTES = 64;
}  // namespace

CPrivateFolder::CPrivateFolder(const std::filesystem::path& target) : m_Leaf(target.filename()) {
    std::string leaf = m_Leaf.native();
    if (leaf.size() > MAX_LEAF_BYTES) leaf.resize(MAX_LEAF_BYTES);
    const std::filesystem::path parent = target.parent_path();
    const std::string folder = (parent.empty() ? std::filesystem::path(".") : parent).native();
    const std::string pattern = folder + "/.~" + leaf + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder exclusively, readable and writable by this user alone.
    if (::mkdtemp(name.data()) == nullptr) {
        m_Error = errno;
        return;
    }
    m_Path = std::filesystem::path(std::string(name.data()));
}

CPrivateFolder::~CPrivateFolder() {
    if (m_Path.empty()) return;
    // Links inside are removed, never followed.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

}  // namespace vlm
