// A folder of the process's own beside an output, for files that a library
// creates by name (and may truncate through a link): nobody else may enter
// it, so nothing another user plants there can redirect a write. Its files
// are renamed out to their real names once whole.
#pragma once

#include <filesystem>

namespace vlm {

class CPrivateFolder {
public:
    // Creates ".~<leaf of target>.XXXXXX" (mode 0700) in the folder of |target|.
    explicit CPrivateFolder(const std::filesystem::path& target);
    // Removes the folder with whatever is still in it.
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    bool IsMade() const { return !m_Path.empty(); }
    // Why the folder could not be made; 0 when it was.
    int Error() const { return m_Error; }
    const std::filesystem::path& Path() const { return m_Path; }
    // The target's leaf inside the folder: where the library writes.
    std::filesystem::path Inside() const { return m_Path / m_Leaf; }

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_Leaf;
    int m_Error = 0;
};

}  // namespace vlm
