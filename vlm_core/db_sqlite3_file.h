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

// Outcome of opening or reading a model file: done; nothing stands at the
// name; locked by a program writing into it; a model in write-ahead-log mode
// that another program has open; refused (not a regular file, or it cannot
// be opened or read: |reason| says why); not an SQLite database (its header
// says so: nothing past it was read).
enum class ModelBytes { Read, Missing, Locked, OpenElsewhere, Refused, NotADatabase };

// Opens the regular file |leaf| of the folder |folder_fd| into |file|,
// without following a link or waiting on a named pipe, and takes SQLite's
// shared lock through it (a file a writer holds, waited for a second, is
// locked). With |expected|, the file opened must be that one (device and
// inode), or it is refused: it was swapped after it was looked at. A save
// (|for_save|) opens it for writing too, to hold the reserved lock and, in
// write-ahead-log mode, the whole shared range: while |file| stays open no
// other program can begin a change of it or open it in that mode. The
// locks go with the descriptor.
ModelBytes OpenModelFile(int folder_fd, const std::string& leaf, const struct stat* expected, bool for_save,
                         CFd& file, std::wstring& reason);

// Reads the model of the file OpenModelFile opened: its header first (a file
// that is no SQLite database is answered at once), then no more than its
// pages (page size times page count, or its size), into one buffer, however
// the file grows meanwhile. An empty file is an empty database.
ModelBytes ReadOpenModel(int fd, std::string& bytes, std::wstring& reason);

// True when another program holds the model open as |fd| (named |leaf| in
// the folder |folder_fd|) for a change of its own (SQLite's reserved lock or
// more, or the writer's byte of the log's index): whatever stands beside it
// then is that change under way, not an interrupted one. Only asked, never
// taken; a file system without such locks answers false.
bool HeldForChangeByOther(int fd, int folder_fd, const std::string& leaf);

// True when the model open as |fd| is in write-ahead-log mode and another
// program has it open: what its log holds is that program's, not an
// interrupted edit.
bool OpenInLogModeElsewhere(int fd);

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
