// Appending to a result file through a shared mapping (see result_mapped.h).
#include "result_mapped.h"

#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "parallel.h"
#include "textconv.h"

namespace vlm {

CMappedAppend::~CMappedAppend() { End(); }

bool CMappedAppend::Begin(std::ofstream& stream, const std::wstring& path) {
    End();
#if defined(__linux__)
    if (path.empty() || !stream.is_open() || !stream.good()) return false;
    stream.flush();
    const std::streamoff at = stream.tellp();
    if (!stream.good() || at < 0) return false;
    const int fd = ::open(ToPath(path).c_str(), O_RDWR | O_CLOEXEC);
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

bool CMappedAppend::Append(const std::vector<std::pair<const char*, size_t>>& parts) {
#if defined(__linux__)
    if (m_Fd < 0) return false;
    size_t total = 0;
    std::vector<size_t> at;
    at.reserve(parts.size());
    for (const auto& part : parts) {
        at.push_back(total);
        total += part.second;
    }
    if (total == 0) return true;
    // The room first: blocks reserved now cannot be missing when the mapped
    // pages are written.
    if (::fallocate(m_Fd, 0, static_cast<off_t>(m_End), static_cast<off_t>(total)) != 0) return false;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t first = m_End / page * page;
    const size_t length = static_cast<size_t>(m_End + total - first);
    void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, static_cast<off_t>(first));
    if (map == MAP_FAILED) return false;
    char* const to = static_cast<char*>(map) + (m_End - first);
    ParallelBlocks(parts.size(), 1, [&](size_t bgn, size_t end) {
        for (size_t k = bgn; k < end; ++k) {
            if (parts[k].second == 0) continue;
            // The pages of a part made ready in one call rather than met one
            // fault at a time by the copy (only advice: the copy faults in
            // whatever is left).
#if defined(MADV_POPULATE_WRITE)
            const uint64_t from = (m_End + at[k]) / page * page;
            char* const begin = static_cast<char*>(map) + (from - first);
            ::madvise(begin, static_cast<size_t>(m_End + at[k] + parts[k].second - from), MADV_POPULATE_WRITE);
#endif
            std::memcpy(to + at[k], parts[k].first, parts[k].second);
        }
    });
    ::munmap(map, length);
    m_End += total;
    return true;
#else
    (void)parts;
    return false;
#endif
}

void CMappedAppend::End() {
#if defined(__linux__)
    if (m_Fd < 0) return;
    ::close(m_Fd);
    m_Fd = -1;
    m_Stream->seekp(static_cast<std::streamoff>(m_End));
    m_Stream = nullptr;
#endif
}

}  // namespace vlm
