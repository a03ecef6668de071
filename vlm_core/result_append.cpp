// Appending to a result file with positional writes (see result_append.h).
#include "result_append.h"

#include <algorithm>
#include <cerrno>

#if defined(__linux__)
#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include "textconv.h"

namespace vlm {

// Ending on destruction puts the stream back at the appended end before it goes.
CFileAppend::~CFileAppend() { End(); }

bool CFileAppend::Begin(std::ofstream& stream, const std::wstring& path) {
    End();
#if defined(__linux__)
    if (path.empty() || !stream.is_open() || !stream.good()) return false;
    // The flush puts the stream's buffered bytes in the file first, so tellp is the real end where
    // the positional writes start.
    stream.flush();
    const std::streamoff at = stream.tellp();
    if (!stream.good() || at < 0) return false;
    const int fd = ::open(ToPath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    m_Stream = &stream;
    m_Fd = fd;
    m_End = static_cast<uint64_t>(at);
    return true;
#else
    (void)stream;
    (void)path;
    return false;
#endif
}

bool CFileAppend::Append(const std::vector<std::pair<const char*, size_t>>& parts) {
#if defined(__linux__)
    if (m_Fd < 0) return false;
    std::vector<iovec> todo;
    todo.reserve(parts.size());
    for (const auto& part : parts)
        if (part.second != 0) todo.push_back(iovec{const_cast<char*>(part.first), part.second});
    uint64_t at = m_End;
    size_t first = 0;
    while (first < todo.size()) {
        // A call takes at most IOV_MAX parts; the rest go in the next turn.
        const int count = static_cast<int>(std::min<size_t>(todo.size() - first, IOV_MAX));
        const ssize_t done = ::pwritev(m_Fd, todo.data() + first, count, static_cast<off_t>(at));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of nothing would loop forever, so it ends in failure.
        if (done == 0) return false;
        at += static_cast<uint64_t>(done);
        // Past the parts written whole, into the one written in part.
        size_t left = static_cast<size_t>(done);
        while (first < todo.size() && left >= todo[first].iov_len) left -= todo[first++].iov_len;
        if (left != 0) {
            todo[first].iov_base = static_cast<char*>(todo[first].iov_base) + left;
            todo[first].iov_len -= left;
        }
    }
    // The end moves only when every part was written.
    m_End = at;
    return true;
#else
    (void)parts;
    return false;
#endif
}

void CFileAppend::End() {
#if defined(__linux__)
    if (m_Fd < 0) return;
    ::close(m_Fd);
    m_Fd = -1;
    // The stream goes on right after the appended bytes.
    m_Stream->seekp(static_cast<std::streamoff>(m_End));
    m_Stream = nullptr;
#endif
}

}  // namespace vlm
