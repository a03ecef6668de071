// The worker pool every engine shares: its size (the hardware, or VLM_THREADS)
// (the threads that can be made of it), a parallel loop over fixed blocks of an index range and tasks run
// beside the caller, on oneTBB; under a limit of the address space, on threads of the program's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace vlm {

// Number of threads the engines use: VLM_THREADS when it holds a whole number
// from 1 to 4096, else the hardware's concurrency (at least 1); fewer when the
// address space (ulimit -v) has room for fewer threads beside the run's own
// memory (SetRunMemoryNeed), and no more than the
// threading library can run. The first call with a number makes its threads.
int32_t get_ThreadCount();

// The threads asked for: VLM_THREADS, or the hardware's.
int32_t get_ThreadsAsked();

// The threads the last loop was given, without making any: 1 before the
// first loop and on one thread; those the step ran on where it gave them
// back (GiveBackIdleThreads), until it falls back or the next one begins.
int32_t get_ThreadsInUse();

// Runs every later loop on the calling thread alone, for a step that ran out
// of memory on more to be run again; what the first attempt freed goes back
// to the system first. False when the step ran on one thread alone: from
// its start, or since a fall-back of its own (threads that an earlier step
// gave back do not count; those the step gave back itself do).
bool FallBackToOneThread();

// Where memory runs out between the pool's loops under a limit of the
// address space: ends the pool's threads, whose stacks are room, so that the
// step goes on on the calling thread alone, as the rest of the run does;
// says so in the log. True when threads were ended: the caller asks for its
// memory again. Does nothing on a thread other than the one that runs the
// loops, or while a loop or a task handed to the pool is under way.
bool GiveBackIdleThreads();

// Whether memory ran out on more threads in this run (a step fell back to
// one thread or gave its threads back), until the next run: what the run
// then asks for is what a run on one thread needs, with nothing asked only
// for speed.
bool RunningShortOfMemory();

// A new run is given the threads again after a fall-back of the last.
void EndThreadFallBack();

// Held for a run: under a limit of the address space it holds room (1 MiB)
// that a layer falling back from more threads to one is given on top of what
// a run on one thread from the start has, given back at the fall-back,
// where memory keeps the run to one thread of more asked for, or when the
// object goes. A limit at which one thread runs then leaves a layer
// run again on one thread the room it needs more, placed among the run's
// blocks from before it.
class CFallBackRoom {
public:
    CFallBackRoom();
    CFallBackRoom(const CFallBackRoom&) = delete;
    CFallBackRoom& operator=(const CFallBackRoom&) = delete;
    ~CFallBackRoom();
};

// A step that a fall-back may run again (a layer) starts on the calling
// thread, which runs its loops; under a limit of the address space, what the
// thread keeps from an earlier step is freed (ReleaseThreadKeeps) and made
// again at once. Without a limit the thread keeps it.
void BeginThreadStep();

// What a thread keeps from call to call (scratch tables, pools of records,
// what a library makes for it the first time), made where the heap stands
// when first asked for. A module registers, at start-up, a function freeing
// the calling thread's, and may register one making at once what it would
// otherwise make, and keep, the first time a step needs it. Under a limit of
// the address space a step starts by freeing the one and making the other
// (BeginThreadStep), low in the heap; a fall-back frees it before the step is
// run again: blocks kept from the first attempt would hold the heap above
// them.
struct CThreadKeep {
    explicit CThreadKeep(void (*release)(), void (*make)() = nullptr) noexcept;
};

// Frees what every registered module keeps for the calling thread.
void ReleaseThreadKeeps() noexcept;

// Gives back to the system what the heap holds free (a layer's memory once
// it is analysed, or the first attempt's before a step is run again), so
// that a limit of the address space leaves the next step that room.
void ReleaseFreeMemory();

// What ReleaseFreeMemory does; true where the heap's top came down (what a
// request refused for want of room may then find).
bool TrimHeapTop();

// What ReleaseFreeMemory does, once the blocks that the calling thread's
// cache of freed blocks holds are back in the heap (the C library keeps a few
// of each small size for the thread that freed them, counted as in use).
void ReleaseCachedAndFreeMemory();

// The address space the run about to start will take of its own (its
// layers, patches and outputs), in bytes: get_ThreadCount gives threads only
// the room that leaves under a limit (ulimit -v), so that a run that fits on
// fewer threads runs on them. 0 until an engine says.
void SetRunMemoryNeed(uint64_t bytes);

// Whether the address space has room for the run's own need (with what the
// libraries take beside it) on the threads already made. A run without it is
// refused before the raster library is asked for anything: that library ends
// the program where it finds no memory.
bool RoomForRunMemory();

// Whether the address space has room for the raster library to set itself
// up: under a limit without it the library ends the program, so the program
// ends first with its memory message.
bool RoomForLibrarySetUp();

// Whether the error is the system's "no resources" (a thread that could not
// be made, memory refused): the memory message, not an unexpected error.
bool IsResourceShortage(const std::system_error& e);

// Calls body(bgn, end) for consecutive blocks [bgn, end) of [0, count), each at
// most `grain` long, on get_ThreadCount() threads. Blocks run in any order and
// concurrently; the caller puts results back in index order. The first
// exception thrown by a body is rethrown here once every started block ended.
void ParallelBlocks(size_t count, size_t grain, const std::function<void(size_t bgn, size_t end)>& body);

// A thread beside the pool for a task that mostly waits (a saver fed band by
// band): it gets a stack of kSideThreadStack bytes instead of the system's
// default (8 MiB a thread, which a limit of the address space counts even
// unused), given back when the thread is joined. The constructor throws std::system_error when the thread cannot be
// made; a thread still running is joined when the object goes.
class CSideThread {
public:
    static constexpr size_t kSideThreadStack = size_t(1) << 20;

    CSideThread() = default;
    explicit CSideThread(std::function<void()> body);
    CSideThread(CSideThread&& other) noexcept;
    CSideThread& operator=(CSideThread&& other) noexcept;
    CSideThread(const CSideThread&) = delete;
    CSideThread& operator=(const CSideThread&) = delete;
    ~CSideThread();

    bool joinable() const { return m_Joinable; }
    void join();

private:
    unsigned long m_Thread = 0;  // the pthread_t
    void* m_Stack = nullptr;     // the mapping its stack lies in, given back when joined
    bool m_Joinable = false;
};

// Tasks run on the pool's threads while the caller goes on, at most
// `concurrency` at once, none on the calling thread (on it at once when the
// pool has no threads). A task that throws loses what it threw: tasks report
// to their owner, who waits for every task it handed over before the group
// goes.
class CTaskGroup {
public:
    explicit CTaskGroup(int32_t concurrency);
    CTaskGroup(const CTaskGroup&) = delete;
    CTaskGroup& operator=(const CTaskGroup&) = delete;
    ~CTaskGroup();

    void Enqueue(std::function<void()> task);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

// Empties items, dropping its references on the pool: where thousands of
// records (a sampling run's result sets) hold their last reference here, they
// are freed on every thread instead of one after the other. Never throws.
template <typename T>
void ReleaseInParallel(std::vector<std::shared_ptr<T>>& items) noexcept {
    try {
        ParallelBlocks(items.size(), 16, [&items](size_t bgn, size_t end) {
            for (size_t i = bgn; i < end; ++i) items[i].reset();
        });
    } catch (...) {
    }
    items.clear();
}

}  // namespace vlm
