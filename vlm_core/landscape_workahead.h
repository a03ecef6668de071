// Phase I's computations of single patches (radius of gyration, core areas,
// contrast-weighted edge), started on the pool while the scan is still
// labelling the patches after them: each needs the class layer and its own
// patch record alone, and the scan keeps one core busy for a long time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <tbb/task_arena.h>

namespace vlm {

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
    double bgnd_share = 0.0;
    std::shared_ptr<ITable_SquareVLM> contrast, depth;
    std::shared_ptr<IClassDISTRO> distro;

    bool any() const { return gyrate || core || econ; }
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
    // No more patches: the last batch goes to the pool.
    void Close();
    // Waits for every batch handed to the pool.
    void Wait();
    // After Wait: true with the patch's contrast part or error when it was
    // computed here (`registered` as given to Add).
    bool Take(const CPatch* patch, size_t registered, double& contrast, std::exception_ptr& error) const;

private:
    static constexpr size_t kBatch = 256;
    struct Batch {
        size_t first = 0;  // registration index of patches[0]
        std::vector<CPatch*> patches;
        std::vector<double> contrast;
        std::vector<std::exception_ptr> errors;
    };
    void Submit();

    PatchWorkSetup m_Setup;
    std::deque<Batch> m_Batches;  // a batch stays in place while others are added
    bool m_Open = false;          // the last batch is still being filled
    bool m_Broken = false;        // a patch came out of order: the rest go to phase I
    tbb::task_arena m_Arena;
    std::mutex m_Mutex;
    std::condition_variable m_Finished;
    size_t m_Pending = 0;
    bool m_Abandon = false;
};

}  // namespace vlm
