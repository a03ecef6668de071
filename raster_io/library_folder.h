// The program's own read-only GDAL file system: a folder the input road
// walked is lent to GDAL under a name of its own, which gives the very file
// opened for the map and reads the side files beside it by the link rule,
// noting each one read so that the run can hold them to what the check saw.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vlm_core/inputidentity.h"

namespace vlm_io {

class CLibraryFolder {
public:
    CLibraryFolder() = default;
    ~CLibraryFolder();
    CLibraryFolder(const CLibraryFolder&) = delete;
    CLibraryFolder& operator=(const CLibraryFolder&) = delete;

    // Lends the folder open as |folderFd| (shown as |shown|) to GDAL, with
    // |fileFd| the open file it is to be given for |leaf|; held open by the
    // caller for as long as it is lent.
    void Lend(int folderFd, const std::string& leaf, int fileFd, const std::filesystem::path& shown);
    // Takes it back: GDAL's names under it name nothing from then on.
    void Withdraw();
    bool Lent() const { return m_Folder >= 0; }

    // The map's name for GDAL, good while lent.
    const std::string& Name() const { return m_Name; }
    // GDAL's name of the folder ("<prefix><descriptor>"), as texts of GDAL show it.
    std::string FolderName() const;

    // The side files GDAL read since the folder was lent, by name, as they
    // stood when read.
    std::map<std::string, vlm::FileStamp> SidesRead() const;
    // Why the first side file GDAL was refused was not read, as a clause
    // naming it; empty when none was.
    std::wstring SideRefused() const;
    // Why GDAL could not open the map, as far as what stands beside it
    // tells, as a clause: a side file refused (see SideRefused), or a header
    // that stands there as a twin's own only, the map having none of its
    // own. Empty when nothing beside it tells.
    std::wstring WhyNotOpened() const;
    // The entry of the name |leaf| in any letter case, as GDAL finds a raw
    // grid's header in a folder it lists: the map's own letter case first;
    // empty when none is.
    std::string EntryFor(const std::string& leaf) const;
    // Why the side file |leaf| cannot be told from its twins: entries of its
    // name in two other letter cases and none in the map's own, as a clause;
    // empty when it can.
    std::wstring Twins(const std::string& leaf) const;
    // The whole side file |leaf| (at most |max_bytes|), read as GDAL reads
    // one, and noted as read; false when it cannot be read, with |why| the
    // reason as a clause where it stands there but could not be read whole.
    bool ReadBeside(const std::string& leaf, size_t max_bytes, std::string& bytes,
                    std::wstring* why = nullptr) const;

    // The entry |leaf| of the folder |folderFd| (shown |shown|) opened as a
    // side file: without waiting, a link followed by the input road's rule,
    // kept only when it is a regular file nobody but the user or root can
    // have made or replaced there. The descriptor and its status; else -1
    // and |why| the reason, as a clause.
    static int OpenBeside(int folderFd, const std::string& leaf, const std::filesystem::path& shown,
                          struct stat& st, std::wstring& why);

private:
    int m_Folder = -1;
    std::string m_Name;
};

}  // namespace vlm_io
