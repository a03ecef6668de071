// How the raster saves made on one thread may run: on how many threads a
// driver may compress their blocks, and when a save nobody waits for any
// more is given up.
#pragma once

#include <atomic>
#include <cstdint>

namespace vlm_io {

// While one lives, the saves made on the calling thread compress their
// blocks on `threads` threads where the format allows it (the file is the
// same, byte for byte), and stop early, failing, once *abandon turns true
// (may be null). Nests: the previous settings come back at its end.
class CSaveOnThread {
public:
    CSaveOnThread(int32_t threads, const std::atomic<bool>* abandon);
    ~CSaveOnThread();
    CSaveOnThread(const CSaveOnThread&) = delete;
    CSaveOnThread& operator=(const CSaveOnThread&) = delete;

    // The settings of the calling thread: 1 thread and no flag when none lives.
    static int32_t get_Threads();
    static bool IsAbandoned();

private:
    int32_t m_PreviousThreads;
    const std::atomic<bool>* m_PreviousAbandon;
};

}  // namespace vlm_io
