// The patch record (construction and score access). The patch computations
// that read the class layer again live in patch_compute.cpp.
#include "patch.h"

#include <cassert>

namespace vlm {

namespace {
double PATCH_DATA::* const kScoreFields[76] = {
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
}  // namespace

void PATCH_DATA::Clear() {
    for (auto f : kScoreFields) this->*f = 0.0;
}

double& PATCH_DATA::at(int32_t group, int32_t family) {
    assert(group >= 0 && group < 4 && family >= 0 && family < 19);
    return this->*kScoreFields[group * 19 + family];
}

double PATCH_DATA::at(int32_t group, int32_t family) const {
    assert(group >= 0 && group < 4 && family >= 0 && family < 19);
    return this->*kScoreFields[group * 19 + family];
}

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
