/*
 * Keeps each thread's save settings in thread_local variables. A CSaveOnThread sets them for its
 * lifetime and its destructor restores the previous values, so scopes nest and other threads are
 * unaffected.
 */
#include "iodrv_savethread.h"

namespace vlm_io {

namespace {

thread_local int32_t t_Threads = 1;
thread_local const std::atomic<bool>* t_Abandon = nullptr;

}  // namespace

CSaveOnThread::CSaveOnThread(int32_t threads, const std::atomic<bool>* abandon)
    : m_PreviousThreads(t_Threads), m_PreviousAbandon(t_Abandon) {
    // Counts below 2 become 1: 0 or −3 both mean a single thread.
    t_Threads = threads > 1 ? threads : 1;
    t_Abandon = abandon;
}

CSaveOnThread::~CSaveOnThread() {
    t_Threads = m_PreviousThreads;
    t_Abandon = m_PreviousAbandon;
}

int32_t CSaveOnThread::get_Threads() { return t_Threads; }

// A null flag never abandons a save.
bool CSaveOnThread::IsAbandoned() { return t_Abandon != nullptr && t_Abandon->load(); }

}  // namespace vlm_io
