// Outside input files: what is not a regular file (a named pipe, a device, a
// socket) is refused before anything is read, and text files are read up to a
// stated size only, so no file content can make a load hang or grow without end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vlm {

// Largest text table, batch or point file read: far above any real one (a
// square table of 2000 classes in full takes some 60 MiB).
constexpr uint64_t kMaxTextFileBytes = uint64_t(256) << 20;

// Why a path cannot be read as a file, as a clause ("it is a named pipe, not
// a regular file"); empty when it names a regular file. A path that does not
// exist, or whose status cannot be read, gives the system's reason.
std::wstring RegularFileProblem(const std::wstring& path);

// The same, but only for special files (named pipes, devices, sockets): a
// missing path or a folder is no problem here, because readers of formats
// that live in folders or virtual paths tell those apart themselves.
std::wstring SpecialFileProblem(const std::wstring& path);

// Outcome of ReadInputFile: read; cannot be opened or read (missing, a folder,
// no access: the reason is the system's); refused (a special file, or larger
// than the bound).
enum class InputRead { Ok, CannotOpen, Refused };

// Reads a whole regular file of at most max_bytes into bytes; otherwise the
// reason, as a clause, and nothing read.
InputRead ReadInputFile(const std::wstring& path, uint64_t max_bytes, std::string& bytes, std::wstring& reason);

// Appends what is left to read of the open file |fd| to |bytes|, up to
// |max_bytes| in all; 0, EFBIG past the bound, or the system's errno (and
// |bytes| emptied either way).
int ReadRestOf(int fd, uint64_t max_bytes, std::string& bytes);

// What an entry of the file type in |mode| is, for a message: "a file", "a
// named pipe", "a socket", "a device", "a folder", "a link", "a special file".
std::wstring FileKindText(mode_t mode);

// Why an entry of the file type in |mode| is not read as a file, as a clause
// ("it is a named pipe, not a regular file"); empty for a regular file.
std::wstring TypeProblem(mode_t mode);

// Drops a UTF-8 byte-order mark from the start of a text, as many editors
// write one.
void SkipUtf8Bom(std::string& bytes);

// The log line for a file that was not read: "The file "<path>" was not read:
// <reason>." Control characters of the path are escaped.
std::wstring FileNotReadText(const std::wstring& path, const std::wstring& reason);

// Text from a file, fit to be shown: control characters become \n, \t, \r
// or \xNN, undecodable name bytes \xNN; everything else stays.
std::wstring EscapeControls(const std::wstring& text);

}  // namespace vlm
