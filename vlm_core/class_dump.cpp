// The class record's dump: a plain listing of its accumulators and adjacency
// counts, one "name: value" line each, so a run can be checked by hand.

#include "class.h"

#include <string>

#include "textconv.h"

namespace vlm {

namespace {

struct DumpField {
    const wchar_t* name;
    double CClassDATA::*field;
};

// In the order of the record, so a listing reads like the declaration.
const DumpField kDumpFields[] = {
    {L"m_sumPerimeterSurfaceCount", &CClassDATA::m_sumPerimeterSurfaceCount},
    {L"m_sumPERIMxSqrtAREA", &CClassDATA::m_sumPERIMxSqrtAREA},
    {L"m_PatchCount", &CClassDATA::m_PatchCount},
    {L"m_sumCONNECT", &CClassDATA::m_sumCONNECT},
    {L"m_sumIntLikeAdj", &CClassDATA::m_sumIntLikeAdj},
    {L"m_sumIntTrueAdj", &CClassDATA::m_sumIntTrueAdj},
    {L"m_sumIntBackAdj", &CClassDATA::m_sumIntBackAdj},
    {L"m_sumExtLikeAdj", &CClassDATA::m_sumExtLikeAdj},
    {L"m_sumExtTrueAdj", &CClassDATA::m_sumExtTrueAdj},
    {L"m_sumExtBackAdj", &CClassDATA::m_sumExtBackAdj},
    {L"m_sumCONTIG", &CClassDATA::m_sumCONTIG},
    {L"m_ssqCONTIG", &CClassDATA::m_ssqCONTIG},
    {L"m_sumCIRCUM", &CClassDATA::m_sumCIRCUM},
    {L"m_ssqCIRCUM", &CClassDATA::m_ssqCIRCUM},
    {L"m_sumGYRATE", &CClassDATA::m_sumGYRATE},
    {L"m_ssqGYRATE", &CClassDATA::m_ssqGYRATE},
    {L"m_amnGYRATE", &CClassDATA::m_amnGYRATE},
    {L"m_sumSHAPE", &CClassDATA::m_sumSHAPE},
    {L"m_ssqSHAPE", &CClassDATA::m_ssqSHAPE},
    {L"m_amnSHAPE", &CClassDATA::m_amnSHAPE},
    {L"m_sumNCORE", &CClassDATA::m_sumNCORE},
    {L"m_sumAREA", &CClassDATA::m_sumAREA},
    {L"m_ssqAREA", &CClassDATA::m_ssqAREA},
    {L"m_sumFRAC", &CClassDATA::m_sumFRAC},
    {L"m_ssqFRAC", &CClassDATA::m_ssqFRAC},
    {L"m_amnFRAC", &CClassDATA::m_amnFRAC},
    {L"m_sumPARA", &CClassDATA::m_sumPARA},
    {L"m_ssqPARA", &CClassDATA::m_ssqPARA},
    {L"m_amnPARA", &CClassDATA::m_amnPARA},
    {L"m_sumPROX", &CClassDATA::m_sumPROX},
    {L"m_sumECON", &CClassDATA::m_sumECON},
    {L"m_sumCORE", &CClassDATA::m_sumCORE},
    {L"m_sumSIMI", &CClassDATA::m_sumSIMI},
    {L"m_sumECI", &CClassDATA::m_sumECI},
    {L"m_sumCAI", &CClassDATA::m_sumCAI},
    {L"m_sumENN", &CClassDATA::m_sumENN},
    {L"m_sumAI", &CClassDATA::m_sumAI},
    {L"m_CellAreaHA", &CClassDATA::m_CellAreaHA},
    {L"m_minPERIM", &CClassDATA::m_minPERIM},
    {L"m_sumLnPERIM", &CClassDATA::m_sumLnPERIM},
    {L"m_sumLnAREA", &CClassDATA::m_sumLnAREA},
    {L"m_ssqLnPERIM", &CClassDATA::m_ssqLnPERIM},
    {L"m_sumLnAREAxLnPERIM", &CClassDATA::m_sumLnAREAxLnPERIM},
};

}  // namespace

std::wstring CClass::Dump() const {
    std::wstring text = wfmt(L"Class index: %d\n", m_ClassIDX);
    text += wfmt(L"Patches: %d\n", static_cast<int64_t>(m_Patches.size()));
    text += wfmt(L"Largest patch: %d\n", m_PatchSizeMAX);
    text += std::wstring(L"In landscape: ") + (m_IsLandscape ? L"yes" : L"no") + L"\n";
    // %.17g prints every double so that it reads back to the same value.
    for (const DumpField& f : kDumpFields) text += wfmt(L"%s: %.17g\n", f.name, m_Data.*(f.field));
    // One entry per class index: inside and outside edge sides.
    text += L"Adjacency array: ";
    for (size_t i = 0; i < m_Data.m_Adjacency.size(); ++i) {
        if (i) text += L", ";
        text += wfmt(L"%d:%d/%d", static_cast<int64_t>(i), m_Data.m_Adjacency[i].inside,
                     m_Data.m_Adjacency[i].outside);
    }
    text += L"\n";
    return text;
}

}  // namespace vlm
