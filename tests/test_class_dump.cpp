// The class record's dump: every accumulator on its own line, and the
// adjacency counts after their label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vlm_core/class.h"

using namespace vlm;

namespace {

// The line of the dump that starts with the label, without the line break.
std::wstring Line(const std::wstring& dump, const std::wstring& label) {
    const size_t at = dump.find(L"\n" + label);
    if (at == std::wstring::npos) return L"(missing)";
    const size_t end = dump.find(L'\n', at + 1);
    return dump.substr(at + 1, end - at - 1);
}

}  // namespace

TEST(ClassDump, ListsTheRecordAndItsAdjacencyArray) {
    auto record = CreateClassRecord(4, nullptr);
    record->m_Data.m_PatchCount = 2;
    record->m_Data.m_sumAREA = 7;
    record->m_Data.m_sumENN = -1;
    record->m_Data.m_sumCIRCUM = 0.1;  // printed so that it reads back exactly
    record->m_Data.m_minPERIM = 12;
    record->m_Data.m_Adjacency = {{0, 0}, {0, 0}, {0, 3}, {5, 1}, {0, 0}};
    record->m_PatchSizeMAX = 4;
    record->m_IsLandscape = true;
    const std::wstring dump = L"\n" + record->Dump();

    struct Case {
        const wchar_t* label;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"Class index: ", L"Class index: 4"},
        {L"Patches: ", L"Patches: 0"},
        {L"Largest patch: ", L"Largest patch: 4"},
        {L"In landscape: ", L"In landscape: yes"},
        {L"m_PatchCount: ", L"m_PatchCount: 2"},
        {L"m_sumAREA: ", L"m_sumAREA: 7"},
        {L"m_sumENN: ", L"m_sumENN: -1"},
        {L"m_sumCIRCUM: ", L"m_sumCIRCUM: 0.10000000000000001"},
        {L"m_minPERIM: ", L"m_minPERIM: 12"},
        {L"m_sumSHAPE: ", L"m_sumSHAPE: 0"},
        {L"m_sumLnAREAxLnPERIM: ", L"m_sumLnAREAxLnPERIM: 0"},
        {L"Adjacency array: ", L"Adjacency array: 0:0/0, 1:0/0, 2:0/3, 3:5/1, 4:0/0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(dump, c.label), c.line) << c.label;
    // 4 lines about the record, 43 accumulators, the adjacency array.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), L'\n'), 1 + 4 + 43 + 1);

    auto empty = CreateClassRecord(2, nullptr);
    EXPECT_EQ(Line(L"\n" + empty->Dump(), L"Adjacency array: "), L"Adjacency array: ");
}
