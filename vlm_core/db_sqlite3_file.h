// The model file's bytes reached through a folder's descriptor: what a load
// reads, and what a save takes of the file it replaces. Nothing here opens a
// name again once its folder is open, and nothing follows a link.
#pragma once

#include <sys/stat.h>

#include <string>

#include "fdchores.h"

namespace vlm {

// The names beside a model at which SQLite keeps the unfinished change of a
// database ("<model>-journal", "-wal", "-shm") and plays back or reads
// whatever it finds there.
extern const char* const kModelSideEndings[3];

// What SQLite would do with the file of an ending, as a clause.
const wchar_t* SideFileUse(const std::string& ending);

// Why an entry of the mode |mode| is not taken as a file, as a clause ("it
// is a socket, not a regular file").
std::wstring TypeProblem(mode_t mode);

// What an entry is, as a noun with its article ("a link", "a folder", "a
// file", "a special file").
std::wstring EntryKind(const struct stat& st);

// Outcome of ReadModelBytes: read; nothing stands at the name; locked by a
// program writing into it; refused (not a regular file, or it cannot be
// opened or read: |reason| says why); not an SQLite database (its header
// says so: nothing past it was read).
enum class ModelBytes { Read, Missing, Locked, Refused, NotADatabase };

// Reads the regular file |leaf| of the folder |folder_fd| through one
// descriptor opened without following a link (and without waiting on a
// named pipe). With |expected|, the file opened must be that one (device and
// inode), or it counts as refused: it was swapped after it was looked at.
// The database header is read first: a file that is no SQLite database is
// answered at once, and of one that is, no more is read than its pages
// (page size times page count, or the size it had when opened), into one
// buffer, however the file grows meanwhile. An empty file is an empty
// database. The read holds SQLite's shared lock on the file, through that
// descriptor, so that no SQLite writer changes it meanwhile; a file a writer
// holds (waited for a second) is answered as locked. With |hold| (a save),
// a file another program holds open for a change (SQLite's reserved lock or
// more) is answered as locked as well, and the descriptor stays in |hold|
// with the locks (released when it is closed), so that none can begin one
// until the save is done.
ModelBytes ReadModelBytes(int folder_fd, const std::string& leaf, const struct stat* expected, std::string& bytes,
                          std::wstring& reason, CFd* hold = nullptr);

// True when another program holds the regular file |leaf| of the folder
// |folder_fd| open for a change of its own (SQLite's reserved lock or more):
// whatever stands beside it then is that change under way, not an
// interrupted one. Only asked, never taken; a file system without such locks
// answers false.
bool HeldForChangeByOther(int folder_fd, const std::string& leaf);

// A side file (at |name|, status |st|, of the ending |ending|) that holds a
// change SQLite could still finish or undo: a journal whose header is not
// zeroed, a write-ahead log with frames. An empty or zeroed journal, a log
// without frames and an index ("-shm") are leftovers of changes finished.
bool SideFileHoldsChange(int folder_fd, const std::string& name, const std::string& ending, const struct stat& st);

// Removes the leftovers of saves of earlier releases killed part-way: the
// user's own regular files "<leaf>.~tmp<n>" in the folder |folder_fd| and
// their journals. Nothing else is touched, and no link is followed.
void RemoveLeftoverCopies(int folder_fd, const std::string& leaf);

}  // namespace vlm
