// Phase I's computations of single patches (radius of gyration, core areas,
// contrast-weighted edge) and phase II's related circumscribing circle,
// started on the pool while the scan is still labelling the patches after
// them: each needs the class layer and its own patch record alone, and the
// scan keeps one core busy for a long time. Once the scan has ended, the
// joined pairs of each class (phase II) are counted there too, beside phase I.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory_resource>
#include <memory>
#include <mutex>
#include <vector>

#include "parallel.h"

namespace vlm {

class CClass;
class CPatch;
class IClassDISTRO;
class ILayer_INT32;
class ITable_SquareVLM;

// RofG = ComputeGyration and ComputeCoreAreas of one patch, as asked, sharing
// the patch mask (patch_compute.cpp).
void ComputeGyrationAndCore(CPatch& p, const std::shared_ptr<ILayer_INT32>& layer, int32_t neighbours,
                            bool gyration, bool core, const ITable_SquareVLM* edge_depth);

// What phase I computes for each patch on its own, and with what.
struct PatchWorkSetup {
    std::shared_ptr<ILayer_INT32> layer;
    int32_t neighbours = 4;
    bool gyrate = false, core = false, econ = false;
    bool circum = false;  // phase II's CIRCUM, computed last
    double bgnd_share = 0.0;
    std::shared_ptr<ITable_SquareVLM> contrast, depth;
    std::shared_ptr<IClassDISTRO> distro;

    bool any() const { return gyrate || core || econ || circum; }
    // The computations of one patch: its fields, and answers the contrast
    // part it adds to the landscape's contrast-weighted border (0 without).
    // Throws as the computations do.
    double Run(CPatch& p) const;
};

// Patches handed over in registration order are computed in batches on the
// pool; phase I then takes each patch's result (or its error) in its own
// order. A patch's computations append to its lists: it is computed once,
// here or by phase I, never by both.
class CPatchWorkAhead {
public:
    explicit CPatchWorkAhead(PatchWorkSetup setup);
    CPatchWorkAhead(const CPatchWorkAhead&) = delete;
    CPatchWorkAhead& operator=(const CPatchWorkAhead&) = delete;
    // Batches not started are given up; the running ones are waited for.
    ~CPatchWorkAhead();

    const PatchWorkSetup& setup() const { return m_Setup; }
    // The next patch in registration order (index `registered`, from 0).
    void Add(CPatch* patch, size_t registered);
    // The next patch, its computations already done by the caller (who
    // labels on all cores and computes each patch as it is labelled): its
    // results are kept for phase I as though computed here. A landscape
    // takes its patches one way or the other, not both.
    void AddDone(CPatch* patch, size_t registered, double contrast, std::exception_ptr error);
    // The same for `n` patches in a row (their errors are taken).
    void AddDone(CPatch* const* patches, size_t registered, size_t n, const double* contrast,
                 std::exception_ptr* errors);
    // No more patches: the last batch goes to the pool.
    void Close();
    // Waits for every batch of patches handed to the pool.
    void WaitPatches();
    // Waits for everything handed to the pool (the joins too).
    void Wait();
    // After Wait: true with the patch's contrast part or error when it was
    // computed here (`registered` as given to Add).
    bool Take(const CPatch* patch, size_t registered, double& contrast, std::exception_ptr& error) const;
    // After Close and Wait: every patch registered was computed here, each
    // without an error.
    bool complete() const { return !m_Open && !m_Mismatch && !m_Failed; }
    // After Close: the joined pairs of each class within `threshold` cells
    // are counted on the pool (CClass::JoinedPairs).
    void CountJoins(const std::vector<CClass*>& classes, double threshold);
    // After Wait: true with the count of a class counted here.
    bool TakeJoins(const CClass* cls, double threshold, int64_t& joined) const;

private:
    static constexpr size_t kBatch = 256;
    // The batches' lists are cut from slabs large enough for the C library
    // to map each on its own, given back whole with the work-ahead: as
    // thousands of small blocks they would grow the heap beyond what a run
    // on one thread (which has no work-ahead) takes, and whatever the run
    // still holds above them would keep it there, short of the room a step
    // run again on one thread after more ran out needs. Filled on all
    // cores; a block is given back with its slab alone.
    class CSlabs : public std::pmr::memory_resource {
    public:
        ~CSlabs() override;

    private:
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void*, size_t, size_t) override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::mutex m_Mutex;
        std::vector<void*> m_Slabs;
        char* m_Next = nullptr;  // the free part of the last slab
        size_t m_Left = 0;
    };
    struct Batch {
        explicit Batch(std::pmr::memory_resource* slabs) : patches(slabs), contrast(slabs), errors(slabs) {}
        size_t first = 0;  // registration index of patches[0]
        std::pmr::vector<CPatch*> patches;
        std::pmr::vector<double> contrast;
        std::pmr::vector<std::exception_ptr> errors;
        bool done = false;  // computed by the caller (AddDone): nothing goes to the pool
    };
    // The open batch the patch registered at that index joins (a new one when
    // none is open), or null once the patches stop coming in order.
    Batch* BatchFor(size_t registered, bool done);
    void Submit();

    PatchWorkSetup m_Setup;
    CSlabs m_Slabs;
    std::pmr::deque<Batch> m_Batches{&m_Slabs};  // a batch stays in place while others are added
    bool m_Open = false;          // the last batch is still being filled
    bool m_Broken = false;        // no more patches taken (closed, or out of order)
    bool m_Mismatch = false;      // a patch came out of order: the rest go to phase I
    bool m_Failed = false;        // a computation failed (under m_Mutex)
    struct Joins {
        const CClass* cls = nullptr;
        int64_t joined = 0;
        bool counted = false;
    };
    std::vector<Joins> m_Joins;
    CTaskGroup m_Tasks;
    std::mutex m_Mutex;
    std::condition_variable m_Finished;
    size_t m_Pending = 0;         // batches and join counts handed to the pool, not ended
    size_t m_PendingPatches = 0;  // batches among them
    double m_JoinThreshold = 0.0;
    std::atomic<bool> m_Abandon{false};
};

}  // namespace vlm
