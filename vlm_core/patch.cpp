// The patch record (construction and score access). The patch computations
// that read the class layer again live in patch_compute.cpp.
#include "patch.h"

#include <cassert>
#include <new>

namespace vlm {

// The 76 member pointers, in group-major order so that `at` reads entry group * 19 + family: LSD
// (group 2) with PARA (family 3) is 2 * 19 + 3 = 41, the fourth LSD entry. Clear and `at` both
// depend on this order.
double PATCH_DATA::* const PATCH_DATA_FIELDS[76] = {
    &PATCH_DATA::CSD_AREA, &PATCH_DATA::CSD_PERIM, &PATCH_DATA::CSD_GYRATE, &PATCH_DATA::CSD_PARA, &PATCH_DATA::CSD_SHAPE,
    &PATCH_DATA::CSD_FRAC, &PATCH_DATA::CSD_LINEAR, &PATCH_DATA::CSD_CIRCUM, &PATCH_DATA::CSD_CONTIG, &PATCH_DATA::CSD_CORE,
    &PATCH_DATA::CSD_NCORE, &PATCH_DATA::CSD_CAI, &PATCH_DATA::CSD_ADEPTH, &PATCH_DATA::CSD_MDEPTH, &PATCH_DATA::CSD_PROX,
    &PATCH_DATA::CSD_SIMI, &PATCH_DATA::CSD_ENN, &PATCH_DATA::CSD_FNN, &PATCH_DATA::CSD_ECON,
    &PATCH_DATA::CPS_AREA, &PATCH_DATA::CPS_PERIM, &PATCH_DATA::CPS_GYRATE, &PATCH_DATA::CPS_PARA, &PATCH_DATA::CPS_SHAPE,
    &PATCH_DATA::CPS_FRAC, &PATCH_DATA::CPS_LINEAR, &PATCH_DATA::CPS_CIRCUM, &PATCH_DATA::CPS_CONTIG, &PATCH_DATA::CPS_CORE,
    &PATCH_DATA::CPS_NCORE, &PATCH_DATA::CPS_CAI, &PATCH_DATA::CPS_ADEPTH, &PATCH_DATA::CPS_MDEPTH, &PATCH_DATA::CPS_PROX,
    &PATCH_DATA::CPS_SIMI, &PATCH_DATA::CPS_ENN, &PATCH_DATA::CPS_FNN, &PATCH_DATA::CPS_ECON,
    &PATCH_DATA::LSD_AREA, &PATCH_DATA::LSD_PERIM, &PATCH_DATA::LSD_GYRATE, &PATCH_DATA::LSD_PARA, &PATCH_DATA::LSD_SHAPE,
    &PATCH_DATA::LSD_FRAC, &PATCH_DATA::LSD_LINEAR, &PATCH_DATA::LSD_CIRCUM, &PATCH_DATA::LSD_CONTIG, &PATCH_DATA::LSD_CORE,
    &PATCH_DATA::LSD_NCORE, &PATCH_DATA::LSD_CAI, &PATCH_DATA::LSD_ADEPTH, &PATCH_DATA::LSD_MDEPTH, &PATCH_DATA::LSD_PROX,
    &PATCH_DATA::LSD_SIMI, &PATCH_DATA::LSD_ENN, &PATCH_DATA::LSD_FNN, &PATCH_DATA::LSD_ECON,
    &PATCH_DATA::LPS_AREA, &PATCH_DATA::LPS_PERIM, &PATCH_DATA::LPS_GYRATE, &PATCH_DATA::LPS_PARA, &PATCH_DATA::LPS_SHAPE,
    &PATCH_DATA::LPS_FRAC, &PATCH_DATA::LPS_LINEAR, &PATCH_DATA::LPS_CIRCUM, &PATCH_DATA::LPS_CONTIG, &PATCH_DATA::LPS_CORE,
    &PATCH_DATA::LPS_NCORE, &PATCH_DATA::LPS_CAI, &PATCH_DATA::LPS_ADEPTH, &PATCH_DATA::LPS_MDEPTH, &PATCH_DATA::LPS_PROX,
    &PATCH_DATA::LPS_SIMI, &PATCH_DATA::LPS_ENN, &PATCH_DATA::LPS_FNN, &PATCH_DATA::LPS_ECON};

// Zeros each score through the table, so only the fields listed there are cleared.
void PATCH_DATA::Clear() {
    for (auto f : PATCH_DATA_FIELDS) this->*f = 0.0;
}

// One zero record, built on first use and shared by every patch whose scores were never written,
// so reading them allocates nothing.
const PATCH_DATA& CPatchScores::Zeros() {
    static const PATCH_DATA zeros;
    return zeros;
}

// A record taken from a slab drops its hold on that slab, which frees itself on the last hold. A
// record made alone by Writable is deleted.
CPatchScores::~CPatchScores() {
    if (!m_Record) return;
    if (m_Record->slab != nullptr)
        m_Record->slab->Release();
    else
        delete m_Record;
}

// Takes room from the slab only when the scores are not made yet. When the slab is full, Take
// answers null and Writable makes the record on the heap alone.
PATCH_DATA& CPatchScores::MakeIn(CPatchScoreSlab& slab) {
    if (!m_Record) m_Record = slab.Take();
    return Writable();
}

namespace {

// Where a slab's records start: past the slab, as aligned as a record.
constexpr size_t kSlabHead =
    (sizeof(CPatchScoreSlab) + alignof(PatchScoreRecord) - 1) / alignof(PatchScoreRecord) * alignof(PatchScoreRecord);

}  // namespace

// Refuses, with bad_alloc, any capacity whose size in bytes with the head would overflow size_t.
// The slab object sits at the start of one block, and its records follow at kSlabHead.
CPatchScoreSlab* CPatchScoreSlab::Make(size_t capacity) {
    if (capacity > (static_cast<size_t>(-1) - kSlabHead) / sizeof(PatchScoreRecord)) throw std::bad_alloc();
    void* memory = ::operator new(kSlabHead + capacity * sizeof(PatchScoreRecord));
    return new (memory) CPatchScoreSlab(capacity);
}

// Records are handed out in order from m_Used, and each adds a hold so the slab outlives them.
PatchScoreRecord* CPatchScoreSlab::Take() {
    if (m_Used == m_Capacity) return nullptr;
    void* at = reinterpret_cast<unsigned char*>(this) + kSlabHead + m_Used * sizeof(PatchScoreRecord);
    ++m_Used;
    m_Holds.fetch_add(1, std::memory_order_relaxed);
    PatchScoreRecord* record = new (at) PatchScoreRecord();
    record->slab = this;
    return record;
}

void CPatchScoreSlab::Release() noexcept {
    // Only the release that brings the holds from 1 to 0 goes on. With the maker and three
    // records, holds reach 4, and the fourth Release frees the slab.
    if (m_Holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Destroys the slab in place, then frees the block with the ::operator delete that matches
    // Make's ::operator new.
    this->~CPatchScoreSlab();
    ::operator delete(static_cast<void*>(this));
}

// The bounding box starts as the seed cell alone; AddCell widens it.
CPatch::CPatch(int32_t class_idx, int32_t patch_id, int32_t row, int32_t col)
    : PatchID(patch_id),
      ClassIDX(class_idx),
      StartCol(static_cast<int16_t>(col)),
      StartRow(static_cast<int16_t>(row)),
      MinX(StartCol), MaxX(StartCol), MinY(StartRow), MaxY(StartRow),
      CellCount(0.0),
      CORE(0.0),
      PerimeterSurfaceCount(0),
      SHAPE(0.0), FRAC(0.0), PARA(0.0),
      RofG(0.0),
      ECON(0.0),
      ENN(-1.0),
      PROX(0.0), SIMI(0.0),
      CONTIG(0.0),
      CIRCUM(0.0),
      intLikeAdj(0.0), intTrueAdj(0.0), intBackAdj(0.0), extLikeAdj(0.0), extTrueAdj(0.0), extBackAdj(0.0) {}

}  // namespace vlm
