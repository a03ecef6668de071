// The worker pool: one task arena sized by the threads that can be made, blocks scheduled by oneTBB.
#include "parallel.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "textconv.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// Address space a thread of the pool takes: its stack (the system's default
// size at most) with room for what the system adds to it, and the heap of
// its own the C library reserves for a thread's allocations (64 MiB).
constexpr size_t kThreadAddressSpace = (size_t(9) + 64) << 20;

// Whether |count| more threads would find their address space: under a limit
// on it (ulimit -v) a thread the library cannot make ends the whole process
// when one of its own threads asks for it, so the pool asks only for threads
// that have room. The room is reserved and given back at once.
bool RoomForThreads(int32_t count) {
    if (count <= 0) return true;
    const size_t bytes = static_cast<size_t>(count) * kThreadAddressSpace;
    void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

// The pool's threads, made once they are first needed and kept: the library
// then never makes a thread in the middle of a run, where a thread it cannot
// make would end the program instead of failing the run.
class CPool {
public:
    // The threads a loop of |requested| threads runs on: |requested| where
    // they can be made, else as many as can be.
    int32_t Usable(int32_t requested) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (requested == m_Requested || m_Failed) return m_Failed ? 1 : m_Usable;
        int32_t usable = requested;
        while (usable > m_Made && !RoomForThreads(usable - m_Made)) --usable;
        // Every arena together gets no more workers than were made here.
        m_Limit.reset();
        m_Limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                        static_cast<size_t>(usable));
        usable = std::min<int32_t>(
            usable, static_cast<int32_t>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
        try {
            if (usable > m_Made) m_Made = MakeThreads(usable);
        } catch (const std::exception&) {
            // A thread was refused all the same: the library is asked for
            // none again, and every loop runs on the calling thread.
            m_Failed = true;
            m_Made = usable = 1;
        }
        usable = std::min(usable, m_Made);
        if (usable < requested && requested != m_Reported) {
            LogAdd(lmtWarning, wfmt(L"Memory allows %d of the %d threads asked for; the run goes on with %d.", usable,
                                    requested, usable));
            m_Reported = requested;
        }
        m_Requested = requested;
        m_Usable = usable;
        return usable;
    }

private:
    // Lets the library make the threads of an arena of |count| now, while
    // nothing else takes memory: each block waits until all have started.
    static int32_t MakeThreads(int32_t count) {
        if (count <= 1) return 1;
        std::atomic<int32_t> started{0};
        tbb::task_arena arena(count);
        arena.execute([&] {
            tbb::parallel_for(
                tbb::blocked_range<int32_t>(0, count, 1),
                [&](const tbb::blocked_range<int32_t>&) {
                    ++started;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    while (started.load() < count && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                },
                tbb::simple_partitioner());
        });
        return count;
    }

    std::mutex m_Mutex;
    std::unique_ptr<tbb::global_control> m_Limit;
    int32_t m_Made = 1;  // the calling thread
    int32_t m_Requested = 0;
    int32_t m_Usable = 1;
    int32_t m_Reported = 0;
    bool m_Failed = false;
};

CPool& Pool() {
    // Kept to the end of the process: the library's threads outlive every run.
    static CPool* const pool = new CPool();
    return *pool;
}

// VLM_THREADS when it holds a whole number from 1 to 4096, else the hardware's concurrency.
int32_t RequestedThreads() {
    if (const char* text = std::getenv("VLM_THREADS")) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (errno == 0 && end != text && *end == '\0' && value >= 1 && value <= 4096)
            return static_cast<int32_t>(value);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : static_cast<int32_t>(hardware);
}

}  // namespace

int32_t get_ThreadCount() {
    const int32_t requested = RequestedThreads();
    return requested == 1 ? 1 : Pool().Usable(requested);
}

bool IsResourceShortage(const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory;
}

void ParallelBlocks(size_t count, size_t grain, const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    if (grain == 0) grain = 1;
    const int32_t threads = count <= grain ? 1 : get_ThreadCount();
    if (threads == 1) {
        for (size_t bgn = 0; bgn < count; bgn += grain) body(bgn, std::min(count, bgn + grain));
        return;
    }
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, count, grain),
                          [&](const tbb::blocked_range<size_t>& range) { body(range.begin(), range.end()); },
                          tbb::simple_partitioner());
    });
}

}  // namespace vlm
