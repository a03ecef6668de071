// The worker pool: one task arena sized by the threads that can be made, blocks scheduled by oneTBB; under a
// limit of the address space, threads of the program's own on stacks it maps itself.
//
// Under a limit (ulimit -v) a run on more threads must never need more than the same run on one: the
// threads are decided once the memory of the run's layers is known (none while the check reads the maps),
// and only those the limit has room for beside it are made. Every thread shares the one heap; large blocks
// are mappings of their own, small ones freed go back into the heap at once, and a block that finds no room
// is asked for again once the heap's free top is given back. Where a large block finds no room between a
// layer's steps, the threads are ended there (GiveBackIdleThreads); a layer that still runs out on more is
// analysed again on one (FallBackToOneThread), after the threads, their stacks, what each thread keeps and
// what the first attempt held are given back, the heap then growing by what is asked alone. A run holds
// 1 MiB from its start (CFallBackRoom) that only such a layer is given. The threads beside the analysis
// still place their blocks as their timing falls, so that within a few MB above the lowest limit at which
// one thread runs a model, a run on more threads may end out of memory where one thread completes; the
// windowed program's later runs in a session start from what earlier runs keep. Without a limit the pool
// is oneTBB's, and a thread keeps its tables from layer to layer.
#include "parallel.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/scalable_allocator.h>
#include <tbb/task_arena.h>

#include "sysmem.h"
#include "textconv.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// Address space a thread of the pool takes: its stack (the threading
// library's 4 MiB, the system's default size at most) with room for what the
// system adds to it.
constexpr size_t kThreadAddressSpace = size_t(9) << 20;

// The stack of a thread of the pool under a limit of the address space.
constexpr size_t kLimitedThreadStack = CSideThread::kSideThreadStack;

// Room the threading library takes when it starts (its scheduler, its own
// allocator's pools), beyond its threads: counted until it has started.
constexpr uint64_t kPoolStartRoom = uint64_t(32) << 20;

// Room kept beyond the run's own estimate for what the libraries take while
// it runs (the raster library's blocks, held to a share of the limit, its
// datasets, a driver loaded late): these abort the program where they find
// no memory, so they must not be the ones that meet the limit.
constexpr uint64_t kLibraryRoom = uint64_t(40) << 20;

// Room for the threads a run keeps beside the pool: savers and release
// threads on small stacks (CSideThread), four at once at most.
constexpr uint64_t kSideThreadRoom = 4 * (uint64_t(CSideThread::kSideThreadStack) + (uint64_t(64) << 10));

// Room the raster library takes to set itself up (its drivers' tables and
// the libraries they load late).
constexpr uint64_t kSetUpRoom = uint64_t(16) << 20;

// Blocks from this size on are mapped on their own under a limit (the C
// library's own first size, which it otherwise raises as large blocks are
// freed).
constexpr int kMapFrom = 128 << 10;

// The room the C library adds to the heap beyond a request when it grows it
// (its default), for the requests after it.
constexpr int kTopPad = 128 << 10;

// Room a run holds under a limit of the address space from its start, on any
// number of threads, and gives back only where memory keeps it to one thread
// of more asked for (a layer falls back from more threads to one, or the pool
// makes one alone), or at its end. The layer run again places its small blocks
// among those the run holds from before it, and the threads beside the
// analysis (the result waves' writer, the id raster's writeback, the next
// chunk of nearest pairs) place theirs as their timing falls, so that on a
// loaded machine it needed up to 0.4 MB more than the same layer run on one
// thread from the start. Held by a run on one thread as well, the room makes
// every limit at which one thread runs leave a layer run again that much more.
constexpr size_t kFallBackRoom = size_t(1) << 20;

std::mutex g_FallBackRoomLock;
void* g_FallBackRoom = nullptr;

void GiveBackFallBackRoom() {
    std::lock_guard<std::mutex> lock(g_FallBackRoomLock);
    if (!g_FallBackRoom) return;
    ::munmap(g_FallBackRoom, kFallBackRoom);
    g_FallBackRoom = nullptr;
}

// Under a limit, a block the C library cannot find room for is asked for
// again once the heap has given back the free room at its top: the library
// gives it back only as a large block is freed next to it, so that where a
// step left small blocks freed last, the top stays mapped unused. Asked
// again only where the top came down, so that a request that cannot be met
// still fails.
void TrimHeapAndRetry() {
    if (!TrimHeapTop()) throw std::bad_alloc();
}

// Threads that allocate get heaps of their own up to this number, one for
// each thread of the pool; the threads beside it (savers, a release thread)
// allocate little and share them. Under a limit of the address space every
// thread shares the one heap: a heap of a thread's own reserves 64 MiB (128
// while it is made), far more than the thread, and counts against the limit
// unused. The C library fixes the number when a thread first allocates, so
// it is set before any thread is made, once.
void CapHeaps(int32_t threads) {
    static std::mutex lock;
    static int32_t capped = 0;
    std::lock_guard<std::mutex> guard(lock);
    const bool limited = AddressSpaceRoom() != UINT64_MAX;
    // Under a limit a large block is always a mapping of its own, given
    // back whole when freed: the C library otherwise raises the size from
    // which it maps blocks to that of each large block freed, and later
    // blocks of up to that size come from the heap, whose top stays
    // mapped under whatever is still held above them, so that a step run
    // again after more threads ran out would lack the room they held.
    // Small blocks freed go back into the heap at once, joined to their
    // free neighbours, instead of to the library's lists of small blocks
    // kept apart: kept there, a step's small blocks freed keep the top of
    // the heap mapped, which the library then gives back only when a
    // large block next to it is freed, so that the first attempt's room
    // would depend on the order in which its threads freed them.
    static bool fixed = false;
    if (limited && !fixed) {
        ::mallopt(M_MMAP_THRESHOLD, kMapFrom);
        ::mallopt(M_MXFAST, 0);
        std::set_new_handler(TrimHeapAndRetry);
        fixed = true;
    }
    const int32_t heaps = limited ? 1 : std::max(threads, 1);
    if (heaps == capped) return;
    ::mallopt(M_ARENA_MAX, heaps);
    capped = heaps;
}

// Gives back what the threading library's own allocator keeps for its
// threads, where the library loaded it (it does so by itself when it first
// makes threads): linked to the program, that allocator would take room at
// its start that a run under a limit needs before it can say so.
void CleanLibraryAllocator() {
    void* const library = ::dlopen("libtbbmalloc.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    using Command = int (*)(int, void*);
    if (const auto command = reinterpret_cast<Command>(::dlsym(library, "scalable_allocation_command")))
        command(TBBMALLOC_CLEAN_ALL_BUFFERS, nullptr);
    ::dlclose(library);
}

// Tasks waiting for a thread. A list: an empty one holds no block, so that
// none taken while a step ran stays high in the heap once it is over.
using TaskQueue = std::list<std::function<void()>>;

// Runs the first of |tasks|, letting go of |lock| (which guards them)
// meanwhile: what a task throws stays with it (tasks report to their owner),
// and what it holds is freed on this thread.
void RunFirst(std::unique_lock<std::mutex>& lock, TaskQueue& tasks) {
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    lock.unlock();
    try {
        task();
    } catch (...) {
    }
    task = nullptr;
    lock.lock();
}

// The pool's threads under a limit of the address space: the program's
// own, on stacks it maps itself and unmaps when they end (CSideThread). The
// threading library's threads take their stacks from the C library, which
// keeps those of ended threads mapped for later ones, and the library loads
// an allocator of its own that keeps pools for them: a step run again on one
// thread after more ran out would lack that room beside a fresh run's.
class COwnThreads {
public:
    // Threads of the pool, the calling thread not counted.
    int32_t Count() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<int32_t>(m_Threads.size());
    }

    // Makes threads up to |count|; throws std::system_error when one cannot
    // be made (those made stay).
    void Grow(int32_t count) {
        while (Count() < count) {
            CSideThread thread([this] { Work(); });
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Threads.push_back(std::move(thread));
        }
    }

    // Runs |copies| of the task on threads of the pool, or one here when
    // there is none.
    void Submit(const std::function<void()>& task, size_t copies = 1) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Threads.empty()) {
                m_Tasks.insert(m_Tasks.end(), copies, task);
                if (copies == 1)
                    m_Ready.notify_one();
                else
                    m_Ready.notify_all();
                return;
            }
        }
        task();
    }

    // Ends every thread once the tasks handed over have run, and gives back
    // their stacks.
    void EndAll() {
        std::vector<CSideThread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ending = true;
            m_Ready.notify_all();
            threads.swap(m_Threads);
        }
        threads.clear();  // joined, their stacks unmapped
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ending = false;
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Ready.wait(lock, [this] { return !m_Tasks.empty() || m_Ending; });
            if (m_Tasks.empty()) return;
            RunFirst(lock, m_Tasks);
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    TaskQueue m_Tasks;
    std::vector<CSideThread> m_Threads;
    bool m_Ending = false;
};

// The blocks of one loop on the program's own threads: each thread (the
// caller too) takes the next block until none is left, or one threw. A
// thread that starts when the loop has ended touches nothing of the caller.
struct CBlockLoop {
    CBlockLoop(size_t count, size_t grain, const std::function<void(size_t, size_t)>& body)
        : count(count), grain(grain), blocks((count + grain - 1) / grain), body(body) {}

    void Run() {
        for (;;) {
            ++running;
            const size_t block = next.fetch_add(1);
            if (block >= blocks || stop.load()) {
                Leave();
                return;
            }
            try {
                body(block * grain, std::min(count, (block + 1) * grain));
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!error) error = std::current_exception();
                }
                stop = true;
            }
            Leave();
        }
    }

    // After the caller's own Run: waits for the blocks other threads took.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [this] { return running.load() == 0; });
    }

    void Leave() {
        if (--running != 0) return;
        std::lock_guard<std::mutex> lock(mutex);
        ended.notify_all();
    }

    const size_t count, grain, blocks;
    const std::function<void(size_t, size_t)>& body;
    std::atomic<size_t> next{0};
    std::atomic<int32_t> running{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::exception_ptr error;
};

// Hands the small blocks the calling thread's cache of freed blocks holds
// back to the heap: the C library keeps up to 7 freed blocks of each small
// size for the thread that freed them, counted as in use, so that those
// the first attempt of a step freed last, high in the heap, keep it from
// shrinking. They are taken here and freed by a thread that then ends:
// freed there they fill that thread's cache instead, which goes back to the
// heap when it ends. Blocks taken beyond the cache's are freed with them.
void EmptyThreadCache() {
    constexpr size_t kSizes = 64;   // the cached sizes: 24 bytes, then every 16 up to 1032
    constexpr size_t kPerSize = 7;  // blocks kept of each
    std::vector<void*> taken;
    try {
        taken.reserve(kSizes * kPerSize);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t k = 0; k < kSizes; ++k)
        for (size_t n = 0; n < kPerSize; ++n)
            if (void* block = std::malloc(24 + 16 * k)) taken.push_back(block);
    try {
        CSideThread([&taken] {
            for (void* block : taken) std::free(block);
            taken.clear();
        }).join();
    } catch (const std::exception&) {
    }
    // No thread: back to this thread's cache.
    for (void* block : taken) std::free(block);
}

// The modules' functions freeing what a thread keeps (CThreadKeep), set at
// start-up.
constexpr size_t kThreadKeeps = 32;
std::atomic<void (*)()> g_ThreadReleases[kThreadKeeps];
std::atomic<void (*)()> g_ThreadMakes[kThreadKeeps];
std::atomic<size_t> g_ThreadKeepCount{0};

void RunEach(const std::atomic<void (*)()> (&functions)[kThreadKeeps]) noexcept {
    const size_t count = std::min(g_ThreadKeepCount.load(), kThreadKeeps);
    for (size_t k = 0; k < count; ++k)
        if (void (*function)() = functions[k].load()) function();
}

std::atomic<uint64_t> g_RunNeed{0};

// Whether loops run on the program's own threads (the pool has made some).
std::atomic<bool> g_OwnThreads{false};

// Memory ran out on more threads in this run (a step fell back or gave its
// threads back): see RunningShortOfMemory.
std::atomic<bool> g_Short{false};

// Loops and tasks on the program's own threads not yet ended: the threads
// are not ended under them.
std::atomic<int64_t> g_WorkOut{0};

// Whether |bytes| more would find their address space under a limit on it
// (ulimit -v). The room is reserved and given back at once.
bool RoomForBytes(uint64_t bytes) {
    if (AddressSpaceRoom() == UINT64_MAX) return true;
    // What the heap holds free is room too: the limit counts it as mapped,
    // and the run's small blocks take it first. A layer run again after
    // more threads ran out finds the first attempt's blocks there, where a
    // run on one thread from the start would grow the heap for them.
    const uint64_t heap_free = static_cast<uint64_t>(::mallinfo2().fordblks);
    if (bytes <= heap_free) return true;
    bytes -= heap_free;
    if (bytes > std::numeric_limits<size_t>::max() / 2) return false;
    void* room = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, static_cast<size_t>(bytes));
    return true;
}

// Whether |count| more threads and |need| bytes of the run's own would find
// their address space: a thread the library cannot make ends the whole
// process when one of its own threads asks for it, so the pool asks only
// for threads that have room.
bool RoomFor(int32_t count, uint64_t need) {
    return RoomForBytes(static_cast<uint64_t>(std::max(count, 0)) * kThreadAddressSpace + need + kLibraryRoom +
                        kSideThreadRoom);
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
        const uint64_t need = g_RunNeed.load();
        if (m_Failed || m_OneThread) return 1;
        // Under a limit no thread is made before a run has said what its
        // layers take (the consistency check loads them first): threads
        // made then would hold the room that the run's own memory is later
        // refused for, on any number of threads.
        if (need == 0 && m_Made <= 1 && AddressSpaceRoom() != UINT64_MAX) {
            CapHeaps(1);
            return 1;
        }
        if (requested == m_Requested && need == m_Need) return m_Usable;
        // The run's own memory is counted first: a run that fits on fewer
        // threads runs on them. Threads made for an earlier run are there
        // already and cost nothing more.
        int32_t usable = requested;
        const uint64_t start = m_Made > 1 ? 0 : kPoolStartRoom;
        while (usable > m_Made && !RoomFor(usable - m_Made, need + start)) --usable;
        // Under a limit the threads are the program's own; whose they are is
        // settled while there are none.
        if (m_Made <= 1) m_Own = AddressSpaceRoom() != UINT64_MAX;
        // Room for the calling thread alone: the threading library is left
        // unstarted (its set-up takes address space too), so that the run
        // needs what it needs on one thread asked for.
        if (!m_Own && (usable > 1 || m_Made > 1)) {
            // Every arena together gets no more workers than were made here.
            m_Limit.reset();
            m_Limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<size_t>(usable));
            usable = std::min<int32_t>(usable, static_cast<int32_t>(tbb::global_control::active_value(
                                                   tbb::global_control::max_allowed_parallelism)));
        }
        CapHeaps(usable);
        // Under a limit the threads get small stacks, as the threads beside
        // the pool do: the system keeps a stack's address space after its
        // thread is idle or gone, so a step run again on one thread after
        // more ran out has only what the stacks leave of the room. Only
        // where threads are made: the threading library's set-up takes
        // address space that a run on one thread must keep.
        if (!m_Own && usable > m_Made && AddressSpaceRoom() != UINT64_MAX && !m_Stacks)
            m_Stacks = std::make_unique<tbb::global_control>(tbb::global_control::thread_stack_size,
                                                             kLimitedThreadStack);
        try {
            if (usable > m_Made && m_Own) {
                m_Maker = std::this_thread::get_id();
                m_Threads.Grow(usable - 1);
                m_Made = usable;
            } else if (usable > m_Made) {
                if (!m_Handle) m_Handle = tbb::task_scheduler_handle(tbb::attach{});
                m_Made = MakeThreads(usable);
            }
        } catch (const std::exception&) {
            // A thread was refused all the same: the library is asked for
            // none again, and every loop runs on the calling thread.
            if (m_Own) m_Threads.EndAll();
            m_Failed = true;
            m_Made = usable = 1;
        }
        usable = std::min(usable, m_Made);
        if (usable < requested) {
            LogAdd(lmtWarning, wfmt(L"Memory allows %d of the %d threads asked for; the run goes on with %d.", usable,
                                    requested, usable));
            // A run that memory keeps to one thread differs from a run asked
            // for on one in what the pool did first: it is given the room
            // held for a fall-back, which it cannot have. On more, the room
            // stays for a layer that still runs out.
            if (usable <= 1) GiveBackFallBackRoom();
        }
        m_Requested = requested;
        m_Need = need;
        m_Usable = usable;
        g_OwnThreads = m_Own && m_Made > 1;
        return usable;
    }

    // Runs the task on one of the program's own threads.
    void SubmitOwn(const std::function<void()>& task, size_t copies = 1) { m_Threads.Submit(task, copies); }

    int32_t InUse() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A step that gave its threads back ran on them up to there.
        if (m_StepGaveBack) return m_Usable;
        return m_Failed || m_OneThread ? 1 : m_Usable;
    }

    bool FallBack() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A step that gave its threads back and still ran short holds what
        // its part on them took: run again from its start it has a fresh
        // run's room, as after any other step that ran out on more.
        const bool gave_back = m_StepGaveBack;
        m_StepGaveBack = false;
        if (m_Failed || (m_OneThread && !gave_back) || m_Usable <= 1) return false;
        m_OneThread = true;
        // The step is run again with the room a run on one thread has: the
        // pool's threads are ended (the step that ran out has unwound, so
        // none of them has work) and what the threading library kept for
        // them goes back to the system with what the first attempt freed.
        // The program's own threads give back their stacks; the library's
        // stay mapped in the C library's cache (it keeps up to 40 MiB of
        // them for later threads).
        m_Limit.reset();
        m_Stacks.reset();
        if (m_Own) {
            m_Threads.EndAll();
            m_Made = 1;
            g_OwnThreads = false;
        } else if (m_Handle && tbb::finalize(m_Handle, std::nothrow)) {
            m_Made = 1;
        }
        // The library's allocator is not loaded where the threads were the
        // program's own: asking for it would leave a block of its own.
        if (!m_Own) CleanLibraryAllocator();
        ReleaseThreadKeeps();
        EmptyThreadCache();
        ReleaseFreeMemory();
        GiveBackFallBackRoom();
        // The heap of a step run again holds blocks of the run from before
        // the step among its small ones, which a run on one thread from the
        // start places elsewhere: it grows by what is asked alone, without
        // the room the C library adds each time, so that it needs no more
        // than a run on one thread from the start.
        if (AddressSpaceRoom() != UINT64_MAX) {
            ::mallopt(M_TOP_PAD, 0);
            m_Padless = true;
        }
        g_Short = true;
        return true;
    }

    // Ends the program's own threads between loops, for the rest of the
    // run; see GiveBackIdleThreads.
    bool GiveBack() {
        int32_t asked = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Own || m_Made <= 1 || m_Failed || m_OneThread) return false;
            if (std::this_thread::get_id() != m_Maker || g_WorkOut.load() != 0) return false;
            m_OneThread = true;
            m_StepGaveBack = true;
            g_Short = true;
            m_Threads.EndAll();
            m_Made = 1;
            g_OwnThreads = false;
            asked = m_Requested;
        }
        // The room held for a fall-back stays: a layer that still runs out
        // on the thread left is analysed again with it.
        ReleaseFreeMemory();
        LogAdd(lmtWarning,
               wfmt(L"Memory allows %d of the %d threads asked for; the run goes on with %d.", 1, asked, 1));
        return true;
    }

    void BeginStep() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StepGaveBack = false;
        // The windowed program runs each run on a thread of its own: this
        // one gives back the threads an earlier run's thread made.
        m_Maker = std::this_thread::get_id();
    }

    void EndFallBack() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StepGaveBack = false;
        if (m_Padless) {
            ::mallopt(M_TOP_PAD, kTopPad);
            m_Padless = false;
        }
        if (!m_OneThread) return;
        m_OneThread = false;
        g_Short = false;
        m_Requested = 0;  // the next loop sizes the pool again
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
    std::unique_ptr<tbb::global_control> m_Stacks;  // the stack size of threads made under a limit
    tbb::task_scheduler_handle m_Handle;            // lets a fall-back end the threads made
    int32_t m_Made = 1;  // the calling thread
    int32_t m_Requested = 0;
    uint64_t m_Need = 0;
    int32_t m_Usable = 1;
    bool m_Own = false;        // the threads are the program's own (COwnThreads), not the library's
    COwnThreads m_Threads;
    std::thread::id m_Maker;   // the thread that runs the loops: that made them, or began the step
    bool m_Failed = false;     // a thread was refused: one thread from now on
    bool m_OneThread = false;  // a step ran out of memory: one thread to the end of the run
    bool m_StepGaveBack = false;  // the step under way gave its threads back (GiveBack)
    bool m_Padless = false;       // the heap grows without the C library's room, since a fall-back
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
    if (requested != 1) return Pool().Usable(requested);
    CapHeaps(1);
    return 1;
}

int32_t get_ThreadsAsked() { return RequestedThreads(); }

int32_t get_ThreadsInUse() { return RequestedThreads() == 1 ? 1 : Pool().InUse(); }

bool FallBackToOneThread() { return RequestedThreads() != 1 && Pool().FallBack(); }

bool GiveBackIdleThreads() { return g_OwnThreads.load() && Pool().GiveBack(); }

bool RunningShortOfMemory() { return g_Short.load(); }

void EndThreadFallBack() {
    if (RequestedThreads() != 1) Pool().EndFallBack();
}

CFallBackRoom::CFallBackRoom() {
    if (AddressSpaceRoom() == UINT64_MAX) return;
    std::lock_guard<std::mutex> lock(g_FallBackRoomLock);
    if (g_FallBackRoom) return;
    // Where the limit leaves no room for it, the run goes on without: it
    // would not run on one thread either.
    void* const room =
        ::mmap(nullptr, kFallBackRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) g_FallBackRoom = room;
}

CFallBackRoom::~CFallBackRoom() { GiveBackFallBackRoom(); }

void BeginThreadStep() {
    if (RequestedThreads() == 1) return;
    Pool().BeginStep();
    // Where the heap stands matters only to a step run again under a limit
    // of the address space, which must find the room a run on one thread
    // has: without one, the thread keeps its tables from step to step, as a
    // run on one thread does.
    if (!AddressSpaceLimited()) return;
    // Made here, low in the heap, what the thread keeps is there to be freed
    // at a fall-back without a block of the C library's own (it notes each
    // thread-local object the first time it is used) made above the step's.
    ReleaseThreadKeeps();
    RunEach(g_ThreadMakes);
}

void ReleaseFreeMemory() { ::malloc_trim(0); }

bool TrimHeapTop() {
    const void* const before = ::sbrk(0);
    ::malloc_trim(0);
    return ::sbrk(0) < before;
}

void ReleaseCachedAndFreeMemory() {
    EmptyThreadCache();
    ReleaseFreeMemory();
}

CThreadKeep::CThreadKeep(void (*release)(), void (*make)()) noexcept {
    const size_t k = g_ThreadKeepCount.load();
    if (k >= kThreadKeeps) std::abort();  // a new module's keep: make room for it above
    // Set before they are counted: registered at start-up, on one thread.
    g_ThreadReleases[k].store(release);
    g_ThreadMakes[k].store(make);
    g_ThreadKeepCount.store(k + 1);
}

void ReleaseThreadKeeps() noexcept { RunEach(g_ThreadReleases); }

void SetRunMemoryNeed(uint64_t bytes) { g_RunNeed.store(bytes); }

bool RoomForRunMemory() { return RoomFor(0, g_RunNeed.load()); }

bool RoomForLibrarySetUp() { return RoomForBytes(kSetUpRoom); }

namespace {

void* RunSideThread(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    // Nothing leaves a thread: the body catches what it can report.
    try {
        (*body)();
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "pthread_t held in an unsigned long");

namespace {

// A side thread's stack is mapped here, with a guard page below it, and
// unmapped once the thread is joined: the C library keeps the stacks it
// maps itself for later threads (up to 40 MiB), which a limit of the
// address space would count to the end of the process.
constexpr size_t kGuardPage = size_t(4) << 10;

void* MapStack() {
    void* map = ::mmap(nullptr, kGuardPage + CSideThread::kSideThreadStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    ::mprotect(map, kGuardPage, PROT_NONE);
    return map;
}

void UnmapStack(void* map) {
    if (map) ::munmap(map, kGuardPage + CSideThread::kSideThreadStack);
}

}  // namespace

CSideThread::CSideThread(std::function<void()> body) {
    auto task = std::make_unique<std::function<void()>>(std::move(body));
    void* const stack = MapStack();
    if (!stack) throw std::system_error(ENOMEM, std::generic_category(), "cannot make a thread");
    pthread_attr_t attr;
    int error = ::pthread_attr_init(&attr);
    if (error == 0) {
        error = ::pthread_attr_setstack(&attr, static_cast<char*>(stack) + kGuardPage, kSideThreadStack);
        pthread_t thread;
        if (error == 0) error = ::pthread_create(&thread, &attr, RunSideThread, task.get());
        ::pthread_attr_destroy(&attr);
        if (error == 0) {
            task.release();
            m_Thread = static_cast<unsigned long>(thread);
            m_Stack = stack;
            m_Joinable = true;
            return;
        }
    }
    UnmapStack(stack);
    throw std::system_error(error, std::generic_category(), "cannot make a thread");
}

CSideThread::CSideThread(CSideThread&& other) noexcept
    : m_Thread(other.m_Thread), m_Stack(other.m_Stack), m_Joinable(other.m_Joinable) {
    other.m_Joinable = false;
    other.m_Stack = nullptr;
}

CSideThread& CSideThread::operator=(CSideThread&& other) noexcept {
    if (this != &other) {
        join();
        m_Thread = other.m_Thread;
        m_Stack = other.m_Stack;
        m_Joinable = other.m_Joinable;
        other.m_Joinable = false;
        other.m_Stack = nullptr;
    }
    return *this;
}

CSideThread::~CSideThread() { join(); }

void CSideThread::join() {
    if (!m_Joinable) return;
    ::pthread_join(static_cast<pthread_t>(m_Thread), nullptr);
    m_Joinable = false;
    UnmapStack(m_Stack);
    m_Stack = nullptr;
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
    if (g_OwnThreads.load()) {
        ++g_WorkOut;
        struct Out {
            ~Out() { --g_WorkOut; }
        } out;
        const auto loop = std::make_shared<CBlockLoop>(count, grain, body);
        const size_t helpers = std::min(static_cast<size_t>(threads - 1), loop->blocks - 1);
        if (helpers > 0) Pool().SubmitOwn([loop] { loop->Run(); }, helpers);
        loop->Run();
        loop->Wait();
        if (loop->error) std::rethrow_exception(loop->error);
        return;
    }
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, count, grain),
                          [&](const tbb::blocked_range<size_t>& range) { body(range.begin(), range.end()); },
                          tbb::simple_partitioner());
    });
}

// The library's arena, or a queue drained by at most |limit| tasks on the
// program's own threads.
struct CTaskGroup::State {
    explicit State(int32_t concurrency) : own(g_OwnThreads.load()), limit(std::max(concurrency, 1)) {
        if (!own) arena = std::make_unique<tbb::task_arena>(limit, 0);
    }

    // Runs queued tasks until none is left; one of at most |limit|.
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!tasks.empty()) {
            RunFirst(lock, tasks);
            --g_WorkOut;
        }
        --draining;
    }

    const bool own;
    const int32_t limit;
    std::unique_ptr<tbb::task_arena> arena;
    std::mutex mutex;
    TaskQueue tasks;
    int32_t draining = 0;
};

CTaskGroup::CTaskGroup(int32_t concurrency) : m_State(std::make_shared<State>(concurrency)) {}

CTaskGroup::~CTaskGroup() = default;

void CTaskGroup::Enqueue(std::function<void()> task) {
    State& state = *m_State;
    if (!state.own) {
        state.arena->enqueue(std::move(task));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++g_WorkOut;
        state.tasks.push_back(std::move(task));
        if (state.draining >= state.limit) return;
        ++state.draining;
    }
    std::shared_ptr<State> keep = m_State;
    Pool().SubmitOwn([keep] { keep->Drain(); });
}

}  // namespace vlm
