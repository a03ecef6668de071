// Phase I's single-patch computations, run on the pool during the scan.
#include "landscape_workahead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "class.h"
#include "parallel.h"
#include "patch.h"

namespace vlm {

double PatchWorkSetup::Run(CPatch& p) const {
    if (gyrate || core) ComputeGyrationAndCore(p, layer, neighbours, gyrate, core, depth.get());
    const double part = econ ? p.ComputeEdgeContrast(layer, contrast.get(), bgnd_share, distro) : 0.0;
    if (circum) ComputePatchCircum(p);
    return part;
}

namespace {

// A slab: above the size from which the C library maps a block on its own
// under a limit of the address space, and holding a few dozen batches.
constexpr size_t kSlab = size_t(256) << 10;

}  // namespace

CPatchWorkAhead::CSlabs::~CSlabs() {
    for (void* slab : m_Slabs) std::free(slab);
}

void* CPatchWorkAhead::CSlabs::do_allocate(size_t bytes, size_t alignment) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Slabs.reserve(m_Slabs.size() + 1);
    if (bytes > kSlab / 4 || alignment > alignof(std::max_align_t)) {
        // Far larger than a batch's list: a block of its own.
        const size_t align = std::max(alignment, alignof(std::max_align_t));
        void* block = std::aligned_alloc(align, (std::max<size_t>(bytes, 1) + align - 1) / align * align);
        if (!block) throw std::bad_alloc();
        m_Slabs.push_back(block);
        return block;
    }
    size_t skip = m_Next ? (alignment - reinterpret_cast<uintptr_t>(m_Next) % alignment) % alignment : 0;
    if (!m_Next || skip + bytes > m_Left) {
        void* slab = std::malloc(kSlab);
        if (!slab) throw std::bad_alloc();
        m_Slabs.push_back(slab);
        m_Next = static_cast<char*>(slab);
        m_Left = kSlab;
        skip = 0;
    }
    void* block = m_Next + skip;
    m_Next += skip + bytes;
    m_Left -= skip + bytes;
    return block;
}

// The pool's workers alone (the thread that hands the patches over is busy
// labelling the next ones), half as many as there are threads: measured on
// 8 virtual cores, a scan beside 7 workers took a quarter longer than beside
// 4, which kept up with it as well.
CPatchWorkAhead::CPatchWorkAhead(PatchWorkSetup setup)
    : m_Setup(std::move(setup)), m_Tasks(std::max(get_ThreadCount() / 2, 1)) {}

CPatchWorkAhead::~CPatchWorkAhead() {
    m_Abandon = true;
    Wait();
}

CPatchWorkAhead::Batch* CPatchWorkAhead::BatchFor(size_t registered, bool done) {
    if (m_Broken) return nullptr;
    const size_t expected = m_Batches.empty() ? 0 : m_Batches.back().first + m_Batches.back().patches.size();
    if (registered != expected || (m_Open && m_Batches.back().done != done)) {
        // Not the next patch, or not of the open batch's kind: what was
        // handed over stays valid, the rest is computed by phase I.
        if (m_Open) Submit();
        m_Broken = m_Mismatch = true;
        return nullptr;
    }
    if (!m_Open) {
        m_Batches.emplace_back(&m_Slabs);
        Batch& batch = m_Batches.back();
        batch.first = registered;
        batch.done = done;
        batch.patches.reserve(kBatch);
        if (done) {
            batch.contrast.reserve(kBatch);
            batch.errors.reserve(kBatch);
        }
        m_Open = true;
    }
    return &m_Batches.back();
}

void CPatchWorkAhead::Add(CPatch* patch, size_t registered) {
    Batch* batch = BatchFor(registered, false);
    if (!batch) return;
    batch->patches.push_back(patch);
    if (batch->patches.size() == kBatch) Submit();
}

void CPatchWorkAhead::AddDone(CPatch* patch, size_t registered, double contrast, std::exception_ptr error) {
    Batch* batch = BatchFor(registered, true);
    if (!batch) return;
    batch->patches.push_back(patch);
    batch->contrast.push_back(contrast);
    batch->errors.push_back(error);
    if (error) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Failed = true;
    }
    if (batch->patches.size() == kBatch) m_Open = false;
}

void CPatchWorkAhead::AddDone(CPatch* const* patches, size_t registered, size_t n, const double* contrast,
                              std::exception_ptr* errors) {
    if (n == 0) return;
    const size_t expected = m_Batches.empty() ? 0 : m_Batches.back().first + m_Batches.back().patches.size();
    if (m_Broken || m_Open || registered != expected) {
        // Joining an open batch, or out of order: one by one.
        for (size_t k = 0; k < n; ++k) AddDone(patches[k], registered + k, contrast[k], std::move(errors[k]));
        return;
    }
    // Whole batches, as AddDone would close them, and the last one left open
    // when it is not full; filled on all cores.
    const size_t first_batch = m_Batches.size();
    const size_t count = (n + kBatch - 1) / kBatch;
    // Their lists are cut from the slabs here, on one thread: filled on all
    // cores, each would wait for the slabs' lock.
    for (size_t b = 0; b < count; ++b) {
        m_Batches.emplace_back(&m_Slabs);
        Batch& batch = m_Batches.back();
        batch.first = registered + b * kBatch;
        batch.done = true;
        batch.patches.reserve(kBatch);
        batch.contrast.reserve(kBatch);
        batch.errors.reserve(kBatch);
    }
    std::atomic<bool> failed{false};
    ParallelBlocks(count, 16, [&](size_t bgn, size_t end) {
        for (size_t b = bgn; b < end; ++b) {
            Batch& batch = m_Batches[first_batch + b];
            const size_t k0 = b * kBatch, k1 = std::min(n, k0 + kBatch);
            batch.patches.assign(patches + k0, patches + k1);
            batch.contrast.assign(contrast + k0, contrast + k1);
            batch.errors.resize(k1 - k0);
            for (size_t k = k0; k < k1; ++k) {
                if (errors[k]) failed = true;
                batch.errors[k - k0] = std::move(errors[k]);
            }
        }
    });
    if (failed) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Failed = true;
    }
    m_Open = m_Batches.back().patches.size() < kBatch;
}

void CPatchWorkAhead::Close() {
    if (m_Open) Submit();
    m_Broken = true;
}

void CPatchWorkAhead::Submit() {
    m_Open = false;
    Batch* batch = &m_Batches.back();
    if (batch->done) return;
    batch->contrast.assign(batch->patches.size(), 0.0);
    batch->errors.assign(batch->patches.size(), nullptr);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Pending;
        ++m_PendingPatches;
    }
    m_Tasks.Enqueue([this, batch] {
        // Given up patch by patch: a cancel waits for one patch at most.
        bool failed = false;
        for (size_t k = 0; k < batch->patches.size(); ++k) {
            if (m_Abandon) {
                failed = true;
                break;
            }
            try {
                batch->contrast[k] = m_Setup.Run(*batch->patches[k]);
            } catch (...) {
                batch->errors[k] = std::current_exception();
                failed = true;
            }
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (failed) m_Failed = true;
        --m_PendingPatches;
        --m_Pending;
        m_Finished.notify_all();
    });
}

void CPatchWorkAhead::CountJoins(const std::vector<CClass*>& classes, double threshold) {
    Wait();  // a second call: the first one's counts are done with
    m_JoinThreshold = threshold;
    m_Joins.assign(classes.size(), Joins());
    for (size_t k = 0; k < classes.size(); ++k) {
        m_Joins[k].cls = classes[k];
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_Pending;
        }
        Joins* joins = &m_Joins[k];
        m_Tasks.Enqueue([this, joins, threshold] {
            if (!m_Abandon) {
                try {
                    joins->joined = joins->cls->JoinedPairs(threshold, true);
                    joins->counted = true;
                } catch (...) {
                    // Counted again by phase II, which reports the failure.
                }
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_Pending;
            m_Finished.notify_all();
        });
    }
}

bool CPatchWorkAhead::TakeJoins(const CClass* cls, double threshold, int64_t& joined) const {
    if (threshold != m_JoinThreshold) return false;
    for (const Joins& j : m_Joins)
        if (j.cls == cls && j.counted) {
            joined = j.joined;
            return true;
        }
    return false;
}

void CPatchWorkAhead::WaitPatches() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Finished.wait(lock, [this] { return m_PendingPatches == 0; });
}

void CPatchWorkAhead::Wait() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Finished.wait(lock, [this] { return m_Pending == 0; });
}

bool CPatchWorkAhead::Take(const CPatch* patch, size_t registered, double& contrast,
                           std::exception_ptr& error) const {
    const size_t b = registered / kBatch;
    if (b >= m_Batches.size() || (m_Open && b + 1 == m_Batches.size())) return false;
    const Batch& batch = m_Batches[b];
    const size_t k = registered - batch.first;
    if (registered < batch.first || k >= batch.patches.size() || batch.patches[k] != patch) return false;
    contrast = batch.contrast[k];
    error = batch.errors[k];
    return true;
}

}  // namespace vlm
