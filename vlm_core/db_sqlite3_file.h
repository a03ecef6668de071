// The model file's bytes reached through a folder's descriptor: what a load
// reads, and what a save takes of the file it replaces. Nothing here opens a
// name again once its folder is open, and nothing follows a link.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vlm {

// The names beside a model at which SQLite keeps the unfinished change of a
// database ("<model>-journal", "-wal", "-shm") and plays back or reads
// whatever it finds there.
extern const char* const kModelSideEndings[3];

// What SQLite would do with the file of an ending, as a clause.
const wchar_t* SideFileUse(const std::string& ending);

// What an entry is, as a noun with its article ("a link", "a folder", "a
// file", "a special file").
std::wstring EntryKind(const struct stat& st);

// The first side file that stands beside |leaf| in the folder |folder_fd|:
// true with its ending and status (not following a link).
bool FindSideFileAt(int folder_fd, const std::string& leaf, std::string& ending, struct stat& st);

// Outcome of ReadModelBytes: read; nothing stands at the name; locked by a
// program writing into it; refused (not a regular file, or it cannot be
// opened or read: |reason| says why).
enum class ModelBytes { Read, Missing, Locked, Refused };

// Reads the whole regular file |leaf| of the folder |folder_fd| through one
// descriptor opened without following a link (and without waiting on a
// named pipe). With |expected|, the file opened must be that one (device and
// inode), or it counts as refused: it was swapped after it was looked at.
// The read holds SQLite's shared lock on the file, through that descriptor,
// so that no SQLite writer changes it meanwhile; a file a writer holds
// (waited for a second) is answered as locked.
ModelBytes ReadModelBytes(int folder_fd, const std::string& leaf, const struct stat* expected, std::string& bytes,
                          std::wstring& reason);

// Removes the leftovers of saves of earlier releases killed part-way: the
// user's own regular files "<leaf>.~tmp<n>" in the folder |folder_fd| and
// their journals. Nothing else is touched, and no link is followed.
void RemoveLeftoverCopies(int folder_fd, const std::string& leaf);

}  // namespace vlm
