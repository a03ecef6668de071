// Outside input files: each is opened by the road of a save (its name walked
// once, a link followed only where nobody but the user can have put it), only
// a regular file is read, without waiting, text files up to a stated size,
// and a run reads the very file its consistency check saw (see
// inputidentity.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "fdchores.h"
#include "inputidentity.h"
#include "pathwalk.h"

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

// An outside input file opened by the road of a save: its name walked once
// (WalkFor::Load), its last component opened through the folder found,
// never followed, without waiting, and kept only when it is a regular file;
// while a run runs, it must be the file the check saw.
class CInputFile {
public:
    // Ok, CannotOpen (missing, a folder, no access, a name too long: the
    // system's reason) or Refused (a link of another user, a special file,
    // a file changed since the check), with the reason as a clause.
    InputRead Open(const std::wstring& path, std::wstring& reason);
    int Fd() const { return m_File.Get(); }
    const struct stat& Status() const { return m_Status; }
    const CWalkedName& Walked() const { return m_Walked; }
    // The system's errno of the last failed Open (EPERM for a link refused).
    int Error() const { return m_Error; }

private:
    CWalkedName m_Walked;
    CFd m_File;
    struct stat m_Status {};
    int m_Error = 0;
};

// Whether the last Open of |file| failed for a plain reason the readers say
// as "Cannot open file" (missing, no access), not for one said as a clause
// naming the file (a folder, a name too long, a link or file refused).
bool OpenFailureIsPlain(const CInputFile& file);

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
