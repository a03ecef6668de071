// The class record: registration of patches. The class pass, the
// circumscribing circle and the joins live in class_compute.cpp, the scores
// and medians in patchscores.cpp.
#include "class.h"

#include <boost/numeric/conversion/cast.hpp>
#include <vector>

#include "classdistro.h"
#include "parallel.h"
#include "patch.h"
#include "patchscores.h"

namespace vlm {

CClass::CClass(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro)
    : m_ClassIDX(class_idx),
      m_IsLandscape(false),
      m_PatchSizeMAX(0),
      m_ClassDistro(distro),
      m_MedianCache(&m_Patches) {}

int32_t CClass::AddPatch(CPatch* patch) {
    m_Patches.push_back(patch);
    const int32_t cells = boost::numeric_cast<int32_t>(patch->CellCount);
    if (m_Patches.size() == 1 || cells > m_PatchSizeMAX) m_PatchSizeMAX = cells;
    return boost::numeric_cast<int32_t>(m_Patches.size());
}

void CClass::Renew(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro) {
    std::vector<AdjacencyCount> adjacency = std::move(m_Data.m_Adjacency);
    m_Data = CClassDATA();
    adjacency.clear();
    m_Data.m_Adjacency = std::move(adjacency);
    m_ClassIDX = class_idx;
    m_Patches.clear();
    m_IsLandscape = false;
    m_ClassDescriptor.reset();
    m_PatchSizeMAX = 0;
    m_ClassDistro = distro;
    m_MedianCache.m_List = &m_Patches;
    m_MedianCache.m_Code = pmNone;
    m_MedianCache.m_MedianMIN = 0.0;
    m_MedianCache.m_MedianMAX = 0.0;
    m_MedianCache.m_MedianValue = 0.0;
}

namespace {

constexpr size_t kPooledRecords = 64;   // idle records kept per thread
constexpr size_t kPooledRoom = 4096;    // records whose lists hold more room are freed

struct ClassRecordPool;

// The thread's pool once made (records are made on the thread), and whether
// it is gone again (records let go of later are freed). Plain values: they
// stay readable while the thread ends.
thread_local ClassRecordPool* t_Pool = nullptr;
thread_local bool t_PoolClosed = false;

struct ClassRecordPool {
    std::vector<CClass*> idle;
    ~ClassRecordPool() {
        t_PoolClosed = true;
        for (CClass* c : idle) delete c;
    }
};

ClassRecordPool& ThreadPool() {
    thread_local ClassRecordPool pool;
    t_Pool = &pool;
    return pool;
}

// The idle records are freed (records in use come back to the pool later).
const CThreadKeep kKeptRecords([] {
    if (t_Pool == nullptr || t_PoolClosed) return;
    for (CClass* c : t_Pool->idle) delete c;
    std::vector<CClass*>().swap(t_Pool->idle);
});

// The deleter of a record: back to the pool of the thread that lets go of
// it, without its references to the landscape's patches and tables.
struct ReturnClassRecord {
    void operator()(CClass* c) const noexcept {
        if (t_Pool != nullptr && !t_PoolClosed && c->m_Patches.capacity() <= kPooledRoom &&
            c->m_Data.m_Adjacency.capacity() <= kPooledRoom) {
            ClassRecordPool& pool = *t_Pool;
            if (pool.idle.size() < kPooledRecords) {
                c->m_Patches.clear();
                c->m_ClassDescriptor.reset();
                c->m_ClassDistro.reset();
                try {
                    pool.idle.push_back(c);
                    return;
                } catch (...) {
                }
            }
        }
        delete c;
    }
};

}  // namespace

std::shared_ptr<CClass> CreateClassRecord(int32_t class_idx, const std::shared_ptr<IClassDISTRO>& distro) {
    ClassRecordPool& pool = ThreadPool();
    CClass* c = nullptr;
    if (!pool.idle.empty()) {
        c = pool.idle.back();
        pool.idle.pop_back();
        c->Renew(class_idx, distro);
    } else {
        c = new CClass(class_idx, distro);
    }
    return std::shared_ptr<CClass>(c, ReturnClassRecord{});
}

}  // namespace vlm
