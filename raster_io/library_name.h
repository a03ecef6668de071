// What a layer's file name may be handed to GDAL as: GDAL reads some names as
// instructions (virtual file systems, network addresses, driver and
// subdataset prefixes), so a name reaches it only in its absolute form, and
// only when that form is a plain local file GDAL does not read specially.
#pragma once

#include <string>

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

// Whether the layer's file may be read through GDAL, and why not.
LibraryNameCheck CheckLibraryName(const std::wstring& path);

// The reason clause of CheckLibraryName; empty when the file may be read.
std::wstring LibraryNameProblem(const std::wstring& path);

// Why GDAL may not create a file of this name: its absolute form begins with
// a virtual file-system prefix. Empty otherwise; the folder is not looked at.
std::wstring LibraryTargetProblem(const std::wstring& path);

// The name as it is handed to GDAL: absolute (joined to the working folder),
// so that no part of it can be read as a prefix, in GDAL's UTF-8.
std::string LibraryName(const std::wstring& path);

}  // namespace vlm_io
