// What a run holds every input to: the check notes each file as it saw it
// (and a map read through the raster library with its grid and the side
// files read with it), and the run refuses one that differs, saying what.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace vlm {

// One file as it stood when it was opened: which file, and whether its
// contents or its entry changed since (the change time catches a rewrite
// that put the modification time back).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_s = 0;
    int64_t modified_ns = 0;
    int64_t changed_s = 0;
    int64_t changed_ns = 0;
};

// The stamp of an open file, from its status.
FileStamp StampOf(const struct stat& st);

// What a run holds an input file to: the file the check opened, and for a map
// read through the raster library also its grid as the library states it and
// every file the library read beside it (by name in its folder).
struct InputIdentity {
    FileStamp file;
    bool grid = false;
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t cell_type = 0;
    bool has_nodata = false;
    double nodata = 0.0;
    std::map<std::string, FileStamp> sides;
};

// The file part of an identity, from the status of the open file.
InputIdentity IdentityOf(const struct stat& st);

// While one lives, every input file opened is noted as the check saw it,
// the notes of an earlier check dropped first.
class CInputCheckScope {
public:
    CInputCheckScope();
    ~CInputCheckScope();
    CInputCheckScope(const CInputCheckScope&) = delete;
    CInputCheckScope& operator=(const CInputCheckScope&) = delete;
};

// While one lives, every input file opened must be the one the check saw
// under its name (a file the check did not open is taken as it is).
class CInputRunScope {
public:
    CInputRunScope();
    ~CInputRunScope();
    CInputRunScope(const CInputRunScope&) = delete;
    CInputRunScope& operator=(const CInputRunScope&) = delete;
};

// The check or run under way, a number of its own for each one begun
// (nested ones share the outer one's); 0 while none is.
uint64_t InputScopeSerial();

// Notes |now| for |path| while a check runs; while a run runs, the reason
// (a clause) when it differs from what the check saw, else empty.
std::wstring HoldToSeen(const std::wstring& path, const InputIdentity& now);

}  // namespace vlm
