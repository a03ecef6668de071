// Checks and bounded reads of outside input files (see inputfile.h).
#include "inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "fdchores.h"
#include "textconv.h"

namespace vlm {

namespace {

std::wstring SystemReason(int error) { return FromUtf8(std::generic_category().message(error)); }

}  // namespace

std::wstring RegularFileProblem(const std::wstring& path) {
    if (path.empty()) return L"no file name is given";
    struct stat st {};
    if (::stat(ToUtf8(path).c_str(), &st) != 0) return SystemReason(errno);
    return TypeProblem(st.st_mode);
}

std::wstring SpecialFileProblem(const std::wstring& path) {
    struct stat st {};
    if (path.empty() || ::stat(ToUtf8(path).c_str(), &st) != 0) return std::wstring();
    return S_ISDIR(st.st_mode) ? std::wstring() : TypeProblem(st.st_mode);
}

InputRead ReadInputFile(const std::wstring& path, uint64_t max_bytes, std::string& bytes, std::wstring& reason) {
    bytes.clear();
    reason = RegularFileProblem(path);
    if (!reason.empty()) return SpecialFileProblem(path).empty() ? InputRead::CannotOpen : InputRead::Refused;
    // Opened without waiting, then checked again: the name may have been
    // replaced by a pipe between the two looks.
    const CFd file(::open(ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid()) {
        reason = SystemReason(errno);
        return InputRead::CannotOpen;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) {
        reason = SystemReason(errno);
        return InputRead::CannotOpen;
    }
    reason = TypeProblem(st.st_mode);
    if (!reason.empty()) return S_ISDIR(st.st_mode) ? InputRead::CannotOpen : InputRead::Refused;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > max_bytes) {
        reason = wfmt(L"it holds %d bytes, more than the %d bytes such a file may hold", size, max_bytes);
        return InputRead::Refused;
    }
    bytes.reserve(static_cast<size_t>(size));
    const int err = ReadRestOf(file.Get(), max_bytes, bytes);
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
            if (errno == EINTR) continue;
            const int err = errno;
            bytes.clear();
            return err;
        }
        if (got == 0) return 0;
        if (bytes.size() + static_cast<uint64_t>(got) > max_bytes) {
            bytes.clear();
            return EFBIG;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

void SkipUtf8Bom(std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
}

std::wstring FileNotReadText(const std::wstring& path, const std::wstring& reason) {
    return wfmt(L"The file \"%s\" was not read: %s.", EscapeControls(path), reason);
}

std::wstring EscapeControls(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto v = static_cast<uint32_t>(c);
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

std::wstring TypeProblem(mode_t mode) {
    if (S_ISREG(mode)) return std::wstring();
    if (S_ISDIR(mode)) return L"it is a folder, not a file";
    return L"it is " + FileKindText(mode) + L", not a regular file";
}

}  // namespace vlm
