// Checks and bounded reads of outside input files (see inputfile.h).
#include "inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "fdchores.h"
#include "textconv.h"

namespace vlm {

namespace {

std::wstring SystemReason(int error) { return FromUtf8(std::generic_category().message(error)); }

}  // namespace

// Empty when Open succeeds; otherwise its reason, whether the file was refused or simply could not
// be opened.
std::wstring RegularFileProblem(const std::wstring& path) {
    CInputFile file;
    std::wstring reason;
    return file.Open(path, reason) == InputRead::Ok ? std::wstring() : reason;
}

// Unlike RegularFileProblem, this gives a reason only for a Refused outcome; a path that merely
// cannot be opened yields an empty string.
std::wstring SpecialFileProblem(const std::wstring& path) {
    CInputFile file;
    std::wstring reason;
    return file.Open(path, reason) == InputRead::Refused ? reason : std::wstring();
}

// Each call first drops any earlier handle, status and error, so a failed Open never leaves the
// object holding an old file.
InputRead CInputFile::Open(const std::wstring& path, std::wstring& reason) {
    m_File.Reset();
    m_Status = {};
    m_Error = 0;
    reason.clear();
    // Every failure goes through here, so the handle is closed and Error() and the reason always
    // agree with the returned outcome.
    const auto fail = [&](int err, InputRead outcome, const std::wstring& why) {
        m_File.Reset();
        m_Error = err;
        reason = why;
        return outcome;
    };
    if (path.empty()) return fail(ENOENT, InputRead::CannotOpen, L"no file name is given");
    const std::filesystem::path name = ToPath(path);
    // The system's bound on a whole name holds even where a walk, one
    // component at a time, would get further.
    if (name.native().size() >= PATH_MAX) return fail(ENAMETOOLONG, InputRead::CannotOpen, SystemReason(ENAMETOOLONG));
    std::wstring refusal;
    // WalkName reports failure through errno; only EPERM carries its own refusal text, and every
    // other code is a plain open failure.
    if (!WalkName(name, WalkFor::Load, m_Walked, refusal)) {
        const int err = errno;
        if (err == EPERM) return fail(err, InputRead::Refused, refusal);
        return fail(err, InputRead::CannotOpen, SystemReason(err));
    }
    // Never followed and never waited for: what stands there now is what is read.
    m_File.Reset(OpenRegularLeaf(m_Walked.FolderFd(), m_Walked.Leaf(), m_Status));
    if (!m_File.Valid()) {
        const int err = errno;
        // A nonzero mode means the leaf was found but is not a regular file: a folder counts as
        // CannotOpen, and any other kind as Refused.
        if (m_Status.st_mode != 0)
            return fail(err, S_ISDIR(m_Status.st_mode) ? InputRead::CannotOpen : InputRead::Refused,
                        TypeProblem(m_Status.st_mode));
        if (err == ELOOP)
            return fail(err, InputRead::Refused, L"a link was put under its name while it was opened");
        return fail(err, InputRead::CannotOpen, SystemReason(err));
    }
    // HoldToSeen gets the identity of the opened file; a nonempty answer refuses it under ESTALE.
    const std::wstring changed = HoldToSeen(path, IdentityOf(m_Status));
    if (!changed.empty()) return fail(ESTALE, InputRead::Refused, changed);
    return InputRead::Ok;
}

// True only for a recorded error outside the listed codes; 0 (no failure) and those codes give
// false.
bool OpenFailureIsPlain(const CInputFile& file) {
    const int err = file.Error();
    return err != 0 && err != EISDIR && err != ENAMETOOLONG && err != EPERM && err != ELOOP && err != EINVAL &&
           err != ESTALE;
}

InputRead ReadInputFile(const std::wstring& path, uint64_t max_bytes, std::string& bytes, std::wstring& reason) {
    bytes.clear();
    CInputFile file;
    const InputRead opened = file.Open(path, reason);
    if (opened != InputRead::Ok) return opened;
    const auto size = static_cast<uint64_t>(file.Status().st_size);
    // The size check uses the status taken at open, e.g. 5000 bytes against a limit of 4096 is
    // refused before any read.
    if (size > max_bytes) {
        reason = wfmt(L"it holds %d bytes, more than the %d bytes such a file may hold", size, max_bytes);
        return InputRead::Refused;
    }
    bytes.reserve(static_cast<size_t>(size));
    // The read is still bounded, because the file can grow after its status was taken.
    const int err = ReadRestOf(file.Fd(), max_bytes, bytes);
    if (err == EFBIG) {
        reason = wfmt(L"it holds more than the %d bytes such a file may hold", max_bytes);
        return InputRead::Refused;
    }
    if (err != 0) {
        reason = SystemReason(err);
        return InputRead::CannotOpen;
    }
    return InputRead::Ok;
}

int ReadRestOf(int fd, uint64_t max_bytes, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // An interrupted read is retried; any other error empties the bytes read so far and
            // returns errno.
            if (errno == EINTR) continue;
            const int err = errno;
            bytes.clear();
            return err;
        }
        if (got == 0) return 0;
        // The check comes before the append, so bytes never exceeds max_bytes; with a limit of
        // 100000, reads of 65536 and then 40000 give EFBIG and an empty string.
        if (bytes.size() + static_cast<uint64_t>(got) > max_bytes) {
            bytes.clear();
            return EFBIG;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// Only a mark at the very start is removed, and only once.
void SkipUtf8Bom(std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
}

std::wstring FileNotReadText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The file \"%s\" was not read: %s.", EscapeControls(path), reason);
}

// Makes a name printable on one line: tab becomes \t, 0x1B becomes \x1B, and C1 codes 0x80 to 0x9F
// are escaped too.
std::wstring EscapeControls(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto v = static_cast<uint32_t>(c);
        // A nonnegative result from EscapedNameByte takes precedence over every other rule and is
        // written as two hex digits.
        const int name_byte = EscapedNameByte(c);
        if (name_byte >= 0) {
            out += wfmt(L"\\x%02X", name_byte);
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\t') {
            out += L"\\t";
        } else if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0)) {
            out += wfmt(L"\\x%02X", v);
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring FileKindText(mode_t mode) {
    if (S_ISREG(mode)) return L"a file";
    if (S_ISFIFO(mode)) return L"a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return L"a device";
    if (S_ISSOCK(mode)) return L"a socket";
    if (S_ISDIR(mode)) return L"a folder";
    if (S_ISLNK(mode)) return L"a link";
    return L"a special file";
}

// An empty result means a regular file; folders get their own wording, and every other kind is
// named through FileKindText.
std::wstring TypeProblem(mode_t mode) {
    if (S_ISREG(mode)) return std::wstring();
    if (S_ISDIR(mode)) return L"it is a folder, not a file";
    return L"it is " + FileKindText(mode) + L", not a regular file";
}

}  // namespace vlm
