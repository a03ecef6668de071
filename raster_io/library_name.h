// How a layer's file reaches GDAL: its name is checked first, as GDAL reads
// some names as instructions (virtual file systems, network addresses, driver
// and subdataset prefixes); the file is then opened by the input road, and
// GDAL is handed a name of the program's own file system that gives that very
// file and the side files beside it (CLibraryFile). A name GDAL is to create
// is checked for the same prefixes.
#pragma once

#include <string>
#include <vector>

#include "library_folder.h"
#include "vlm_core/inputfile.h"

namespace vlm_io {

// How a name stands before GDAL; kPlainFile is the one that may be read.
enum class LibraryNameKind {
    kPlainFile,   // an existing regular file, not under a virtual file system
    kVirtual,     // begins with a virtual file-system prefix GDAL reports
    kNetwork,     // names no local file and is a network address ("scheme://")
    kPrefix,      // names no local file and begins with a driver or subdataset prefix
    kMissing,     // names no file (the system's reason)
    kNotRegular,  // names a folder, a named pipe, a device or a socket
};

struct LibraryNameCheck {
    LibraryNameKind kind = LibraryNameKind::kMissing;
    std::wstring reason;  // a clause, as FileNotReadText takes it; empty for kPlainFile
};

// Whether the layer's file may be read through GDAL, and why not: the file
// is opened by the input road (see vlm::CInputFile) and let go again.
LibraryNameCheck CheckLibraryName(const std::wstring& path);

// A layer's file opened by the input road for GDAL, which opens by name and
// reads side files beside it (a header, a world file, its metadata): GDAL is
// handed a name of the program's own file system (see CLibraryFolder) that
// gives the very file opened for the layer's name and takes side files from
// the folder the walk found, whatever is put on the way to it or under its
// names meanwhile.
class CLibraryFile {
public:
    CLibraryFile() = default;
    CLibraryFile(const CLibraryFile&) = delete;
    CLibraryFile& operator=(const CLibraryFile&) = delete;

    LibraryNameCheck Open(const std::wstring& path);
    // The name for GDAL, good while this object lives.
    const std::string& Name() const { return m_Folder.Name(); }
    // The name of the very file opened for a reader that opens files by a
    // name of the system itself (no side files are found by it).
    std::string NativeName() const;
    // The status of the very file opened (its size, as the check saw it).
    const struct stat& Status() const { return m_File.Status(); }
    // Why the map GDAL opened may not be read, as a clause: a side file GDAL
    // read with it that another user can have put there, or, while a run
    // runs, a grid or side files that are not the ones the check saw. Empty
    // when it may (a check notes what it saw).
    std::wstring Changed(const vlm::InputIdentity& grid) const;
    // Why GDAL could not open the file, as far as what stands beside it
    // tells, as a clause: a side file GDAL looked for was not given to it,
    // another user being able to have put it there, or its header stands
    // there only as the header of a twin of its name in another letter
    // case. Empty when neither. A map GDAL could not open is refused for it.
    std::wstring SideRefused() const { return m_Folder.WhyNotOpened(); }
    // Why the entry |leaf| beside the file, when one stands there, cannot be
    // read as GDAL would be given it (a link of another user, a named pipe),
    // as a clause, or twins of its name in other letter cases than the map's;
    // empty when nothing stands there or it can be read.
    std::wstring BesideProblem(const std::string& leaf) const;
    // The entries beside the file whose names are |names| in any letter
    // case, as GDAL finds a raw grid's header, in the order of |names|.
    std::vector<std::string> BesideNamed(const std::vector<std::string>& names) const;
    // The whole side file |leaf| that GDAL read (at most |max_bytes|), read
    // again through the folder; false when it cannot be, with |why| the
    // reason where it stands there but could not be read whole.
    bool ReadBeside(const std::string& leaf, size_t max_bytes, std::string& bytes,
                    std::wstring* why = nullptr) const {
        return m_Folder.ReadBeside(leaf, max_bytes, bytes, why);
    }
    // The side files GDAL read with the file so far, by name.
    std::map<std::string, vlm::FileStamp> SidesRead() const { return m_Folder.SidesRead(); }
    // The entry |leaf| beside the file, named for a message.
    std::wstring BesideShown(const std::string& leaf) const;
    // A text of GDAL's with the folder's name put back for the descriptor's.
    std::wstring Shown(const std::wstring& text) const;

private:
    std::wstring m_Path;
    vlm::CInputFile m_File;
    CLibraryFolder m_Folder;  // withdrawn before m_File closes the folder
};

// The reason clause of CheckLibraryName; empty when the file may be read.
std::wstring LibraryNameProblem(const std::wstring& path);

// Why GDAL may not create a file of this name: its absolute form begins with
// a virtual file-system prefix. Empty otherwise; the folder is not looked at.
std::wstring LibraryTargetProblem(const std::wstring& path);

// The name as it is handed to GDAL: absolute (joined to the working folder),
// so that no part of it can be read as a prefix, in GDAL's UTF-8.
std::string LibraryName(const std::wstring& path);

}  // namespace vlm_io
