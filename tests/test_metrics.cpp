// The metric catalogue.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/metrics.h"

using namespace vlm;

namespace {

// Runs f and returns the C string it throws, "<other exception>" for a throw of any other type, or
// "<nothing thrown>" when f returns normally; the catalogue reports an id or index outside its
// accepted span by throwing such a string ("Bad id or index").
template <class F>
std::string ThrownText(F f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (...) {
        return "<other exception>";
    }
    return "<nothing thrown>";
}

// The empty slots of the catalogue as index ranges.
bool IsEmptySlot(int32_t idx) {
    // Bounds are inclusive catalogue indices (id minus 10000): {34, 38} marks ids 10034 to 10038.
    // The eleven ranges hold 1+5+10+5+6+12+6+1+6+12+6 = 70 slots, the empty count checked below.
    const int32_t ranges[][2] = {{0, 0},     {34, 38},   {64, 73},   {89, 93},   {139, 144}, {180, 191},
                                 {210, 215}, {229, 229}, {271, 276}, {312, 323}, {342, 347}};
    for (const auto& r : ranges)
        if (idx >= r[0] && idx <= r[1]) return true;
    return false;
}

}  // namespace

// Walks every id from FirstID up to the exclusive EndID, 379 slots; 379 - 70 empty = 309 entries,
// which is also 78 patch + 111 class + 118 landscape + 2 cell metrics.
TEST(MetricCatalogue, CountsLevelsAndEmptySlots) {
    auto metrics = create_Metrics();
    EXPECT_EQ(metrics->get_FirstID(), 10000);
    EXPECT_EQ(metrics->get_EndID(), 10379);
    EXPECT_FALSE(metrics->get_Modified());

    std::map<int32_t, int> per_level;
    int empty = 0, identity = 0;
    std::vector<int32_t> ids;
    for (int32_t id = metrics->get_FirstID(); id < metrics->get_EndID(); ++id) {
        auto metric = metrics->get_Metric(id);
        const int32_t idx = id - 10000;
        // A slot is empty exactly when the range table says so, in both directions, so a metric
        // placed in a gap or a gap left in a used range both fail here.
        EXPECT_EQ(metric == nullptr, IsEmptySlot(idx)) << idx;
        if (!metric) {
            ++empty;
            EXPECT_FALSE(metrics->is_ValidID(id));
            continue;
        }
        EXPECT_EQ(metric->get_Index(), idx);
        EXPECT_TRUE(metrics->is_ValidID(id));
        ++per_level[metric->get_Level()];
        if (!metric->get_Flag()) ++identity;
        ids.push_back(id);
        // The level indexes the prefix letters: 1 gives 'x', 2 'p', 3 'c', 4 'l', so the prefixed
        // acronym is always that letter plus the bare acronym.
        const wchar_t prefix = L"?xpcl"[metric->get_Level()];
        EXPECT_EQ(metric->get_PrefixedAcronym(), std::wstring(1, prefix) + metric->get_Acronym());
    }
    EXPECT_EQ(empty, 70);
    EXPECT_EQ(per_level[mlPatch], 78);
    EXPECT_EQ(per_level[mlClass], 111);
    EXPECT_EQ(per_level[mlLandscape], 118);
    EXPECT_EQ(per_level[mlCell], 2);
    // The six entries with a false flag are the identity columns pLID, pPID, pTYPE, cLID, cTYPE
    // and lLID listed in the sample test.
    EXPECT_EQ(identity, 6);
    EXPECT_EQ(metrics->get_IDList(), ids);
    ASSERT_EQ(metrics->get_IDList().size(), 309u);
    EXPECT_EQ(metrics->get_IDList().front(), 10001);
    EXPECT_EQ(metrics->get_IDList().back(), 10378);
    // A fresh catalogue has nothing selected at any level, whether counting the first selection
    // source only (true) or either source (false).
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(metrics->get_SelectedCount(level, true), 0);
        EXPECT_EQ(metrics->get_SelectedCount(level, false), 0);
    }
}

TEST(MetricCatalogue, SampleOfIdsLevelsAndAcronyms) {
    auto metrics = create_Metrics();
    struct Case {
        int32_t id;
        int32_t level;
        const wchar_t* name;
        bool flag;
    } cases[] = {
        {10001, 2, L"pLID", false},      {10002, 2, L"pPID", false},       {10003, 2, L"pTYPE", false},
        {10004, 2, L"pAREA", true},      {10005, 2, L"pAREA_CSD", true},   {10033, 2, L"pFRAC_LPS", true},
        {10039, 2, L"pCIRCLE", true},    {10063, 2, L"pCAI_LPS", true},    {10074, 2, L"pPROX", true},
        {10088, 2, L"pENN_LPS", true},   {10094, 2, L"pECON", true},       {10098, 2, L"pECON_LPS", true},
        {10099, 3, L"cLID", false},      {10100, 3, L"cTYPE", false},      {10101, 3, L"cCA", true},
        {10102, 3, L"cPLAND", true},     {10134, 3, L"cPARA_AM", true},    {10157, 3, L"cPAFRAC", true},
        {10192, 3, L"cPROX_MN", true},   {10216, 3, L"cCWED", true},       {10227, 3, L"cCONNECT", true},
        {10228, 3, L"cCOHESION", true},  {10230, 3, L"cDIVISION", true},   {10232, 3, L"cSPLIT", true},
        {10233, 4, L"lLID", false},      {10234, 4, L"lTA", true},         {10241, 4, L"lAREA_MN", true},
        {10291, 4, L"lCPLAND", true},    {10324, 4, L"lPROX_MN", true},    {10356, 4, L"lCONTAG", true},
        {10361, 4, L"lCONNECTEDNESS", true}, {10368, 4, L"lSHDI", true},   {10373, 4, L"lMSIEI", true},
        {10374, 3, L"cAI", true},        {10375, 4, L"lAI", true},         {10376, 3, L"cNLSI", true},
        {10377, 1, L"xCONNECTEDNESS", true}, {10378, 1, L"xSIMILARITY", true},
    };
    // Each sample is checked four ways: through its entry, through get_NameOf by full id and by
    // bare index, through the reverse lookup get_IDOf, and through the free get_MetricAcronym,
    // which drops the level letter.
    for (const auto& c : cases) {
        auto metric = metrics->get_Metric(c.id);
        ASSERT_TRUE(metric) << c.id;
        EXPECT_EQ(metric->get_Level(), c.level) << c.id;
        EXPECT_EQ(metric->get_PrefixedAcronym(), c.name) << c.id;
        EXPECT_EQ(metric->get_Flag(), c.flag) << c.id;
        EXPECT_EQ(metrics->get_NameOf(c.id), c.name);
        EXPECT_EQ(metrics->get_NameOf(c.id - 10000), c.name);
        EXPECT_EQ(metrics->get_IDOf(c.name), c.id);
        EXPECT_EQ(get_MetricAcronym(c.id), std::wstring(c.name).substr(1));
    }
    // Named constants agree with the catalogue.
    EXPECT_EQ(mid::pAREA, 10004);
    EXPECT_EQ(mid::cPLAND, 10102);
    EXPECT_EQ(mid::lSHDI, 10368);
    EXPECT_EQ(mid::xSIMILARITY, 10378);
}

TEST(MetricCatalogue, AcronymLookup) {
    auto metrics = create_Metrics();
    // The free lookup returns the bare acronym, so the same text comes back for different levels:
    // 10109 (class) and 10241 (landscape) both give AREA_MN.
    EXPECT_EQ(get_MetricAcronym(10102), L"PLAND");
    EXPECT_EQ(get_MetricAcronym(10109), L"AREA_MN");
    EXPECT_EQ(get_MetricAcronym(10241), L"AREA_MN");
    EXPECT_EQ(get_MetricAcronym(10001), L"LID");
    EXPECT_EQ(get_MetricAcronym(10233), L"LID");
    // Unlike get_NameOf, this lookup takes full ids only: the bare index 102 is rejected, and
    // empty slots, the end id and values far outside all return the marker text instead of
    // throwing.
    for (int32_t bad : {102, 10035, 10000, 10379, 0, -1, 20000})
        EXPECT_EQ(get_MetricAcronym(bad), L"BAD_ID_VALUE") << bad;
    const auto map = metrics->get_AcronymMap();
    // One pair per catalogue entry (309), identical to the free map and to the map of a second,
    // separately built catalogue.
    EXPECT_EQ(map.size(), 309u);
    EXPECT_EQ(map, get_MetricAcronymMap());
    // A second catalogue stores the same pairs again.
    auto other = create_Metrics();
    EXPECT_EQ(other->get_AcronymMap(), map);
}

TEST(MetricCatalogue, LegacyAliases) {
    auto metrics = create_Metrics();
    struct Case {
        const wchar_t* alias;
        int32_t id;
    } cases[] = {
        {L"pSQUARE", 10039},      {L"pSQUARE_LPS", 10043},   {L"cAREA_AMN", 10110},   {L"cPARATIO_MN", 10133},
        {L"cPARATIO_AMN", 10134}, {L"cSQUARE_CV", 10150},    {L"cCONTIG_AMN", 10152}, {L"cSIMILAR_AMN", 10199},
        {L"cENN_AMN", 10205},     {L"cEDGECON_MN", 10218},   {L"cCONNECTANCE", 10227}, {L"lAREA_AMN", 10242},
        {L"lPARATIO_CV", 10270},  {L"lSQUARE_MN", 10277},    {L"lPROX_AMN", 10325},   {L"lSIMILAR_SD", 10334},
        {L"lEDGECON_CV", 10355},  {L"lCONNECTANCE", 10359},
    };
    // Each alias is both accepted as a valid name and resolved to the id of the metric it stands
    // for.
    for (const auto& c : cases) {
        EXPECT_TRUE(metrics->is_ValidName(c.alias)) << c.alias;
        EXPECT_EQ(metrics->get_IDOf(c.alias), c.id) << c.alias;
    }
    // Names resolve to the prefixed acronym, never to an alias.
    EXPECT_EQ(metrics->get_IDOf(L"pCIRCLE"), 10039);
    EXPECT_EQ(metrics->get_NameOf(10039), L"pCIRCLE");
    EXPECT_EQ(metrics->get_NameOf(10359), L"lCONNECT");

    // Not names: plain acronyms, other letter case, trailing blanks and the
    // patch-level forms of families that have no patch aliases.
    for (const wchar_t* bad : {L"CIRCLE", L"pcircle", L"AREA", L"pAREA ", L"pPARATIO", L"pSIMILAR", L"pEDGECON",
                               L"pPARATIO_CSD", L"cAREA_AM ", L"lCONNECTANCE_MN", L"cPLAND_AMN", L""}) {
        // The wide name is narrowed one character per wchar_t only to print it in the failure
        // message.
        EXPECT_FALSE(metrics->is_ValidName(bad)) << std::string(bad, bad + wcslen(bad));
        EXPECT_EQ(metrics->get_IDOf(bad), -1);
    }
}

// Every alias follows one rule: the family names CIRCLE, PARA, SIMI, ECON and
// CONNECT become SQUARE, PARATIO, SIMILAR, EDGECON and CONNECTANCE and the
// suffix _AM becomes _AMN; at patch level only the CIRCLE family has aliases.
TEST(MetricCatalogue, AliasesFollowTheLegacyScheme) {
    auto metrics = create_Metrics();
    const std::map<std::wstring, std::wstring> families = {{L"CIRCLE", L"SQUARE"},
                                                           {L"PARA", L"PARATIO"},
                                                           {L"SIMI", L"SIMILAR"},
                                                           {L"ECON", L"EDGECON"},
                                                           {L"CONNECT", L"CONNECTANCE"}};
    int aliases = 0;
    for (int32_t id : metrics->get_IDList()) {
        auto metric = metrics->get_Metric(id);
        const std::wstring acronym = metric->get_Acronym();
        // Splits at the first underscore, so the family is everything before it and the suffix
        // keeps its underscore (AREA_AM gives AREA and _AM).
        const size_t cut = acronym.find(L'_');
        std::wstring family = acronym.substr(0, cut);
        std::wstring suffix = cut == std::wstring::npos ? L"" : acronym.substr(cut);
        const std::wstring prefix = metric->get_PrefixedAcronym().substr(0, 1);
        const int32_t level = metric->get_Level();
        if (level == mlCell) continue;
        // Cell metrics have no aliases, and at patch level only CIRCLE is renamed, so pPARA and
        // the other patch families are skipped here, matching the rejected names above.
        if (level == mlPatch && family != L"CIRCLE") continue;
        bool differs = false;
        // Either rename alone makes an alias: cPARA_AM becomes cPARATIO_AMN (10134), cAREA_AM
        // becomes cAREA_AMN (10110), and lCONNECT becomes lCONNECTANCE (10359); metrics needing
        // neither change are not counted.
        if (families.count(family)) {
            family = families.at(family);
            differs = true;
        }
        if (suffix == L"_AM") {
            suffix = L"_AMN";
            differs = true;
        }
        if (!differs) continue;
        ++aliases;
        EXPECT_EQ(metrics->get_IDOf(prefix + family + suffix), id) << id;
    }
    EXPECT_EQ(aliases, 75);
}

TEST(MetricCatalogue, IdOrIndexConversion) {
    auto metrics = create_Metrics();
    // Full ids 10000 to 19999 map to id - 10000, and values 0 to 9999 are taken as indices
    // already, so 19999 and 9999 both give 9999; anything outside 0 to 19999 throws.
    EXPECT_EQ(get_MetricIndex(10004), 4);
    EXPECT_EQ(get_MetricIndex(4), 4);
    EXPECT_EQ(get_MetricIndex(19999), 9999);
    EXPECT_EQ(get_MetricIndex(9999), 9999);
    EXPECT_EQ(ThrownText([] { get_MetricIndex(20000); }), "Bad id or index");
    EXPECT_EQ(ThrownText([] { get_MetricIndex(-1); }), "Bad id or index");

    EXPECT_EQ(metrics->get_NameOf(10004), L"pAREA");
    EXPECT_EQ(metrics->get_NameOf(4), L"pAREA");
    // Inside the accepted span, an empty slot or a value past the last entry yields the marker
    // text; only values outside 0 to 19999 throw.
    EXPECT_EQ(metrics->get_NameOf(10379), L"BAD_ID_VALUE");
    EXPECT_EQ(metrics->get_NameOf(9999), L"BAD_ID_VALUE");
    EXPECT_EQ(metrics->get_NameOf(10035), L"BAD_ID_VALUE");
    EXPECT_EQ(ThrownText([&] { metrics->get_NameOf(20000); }), "Bad id or index");
    EXPECT_EQ(ThrownText([&] { metrics->get_NameOf(-1); }), "Bad id or index");

    // is_ValidID accepts only full ids of filled slots: the bare index 4 is false even though
    // get_Metric(4) resolves to an entry.
    EXPECT_FALSE(metrics->is_ValidID(10034));
    EXPECT_FALSE(metrics->is_ValidID(4));
    EXPECT_TRUE(metrics->is_ValidID(10374));

    // get_Metric answers null for an empty slot or a full id past the end, and accepts a bare
    // index, as m5 shows.
    EXPECT_FALSE(metrics->get_Metric(10035));
    EXPECT_FALSE(metrics->get_Metric(10400));
    auto m5 = metrics->get_Metric(5);
    ASSERT_TRUE(m5);
    EXPECT_EQ(m5->get_PrefixedAcronym(), L"pAREA_CSD");
    EXPECT_EQ(m5->get_Index(), 5);
    EXPECT_EQ(m5->get_Level(), 2);

    // Bad values raise before anything changes.
    vlmtest::TrackerCapture tracker;
    bool selected = true;
    EXPECT_EQ(ThrownText([&] { metrics->set_Selected(-3, true); }), "Bad id or index");
    EXPECT_EQ(ThrownText([&] { metrics->get_Selected(25000, selected); }), "Bad id or index");
    EXPECT_EQ(ThrownText([&] { metrics->get_Metric(-1); }), "Bad id or index");
    EXPECT_FALSE(metrics->get_Modified());
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(MetricCatalogue, SelectionNoticesAndModifiedFlag) {
    vlmtest::TrackerCapture tracker;
    auto metrics = create_Metrics();
    // A notice is sent only when the selection changes: the repeated true and the repeated false
    // below add nothing, while the modified flag stays set after the change back.
    EXPECT_EQ(metrics->set_Selected(10004, true), vlmSuccess);
    EXPECT_EQ(metrics->set_Selected(10004, true), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    bool selected = false;
    EXPECT_EQ(metrics->get_Selected(10004, selected), vlmSuccess);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(metrics->is_Selected(4));
    EXPECT_TRUE(metrics->is_SelectedFirst(10004));
    EXPECT_EQ(metrics->set_Selected(10004, false), vlmSuccess);
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_EQ(metrics->set_Selected(10004, false), vlmSuccess);
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_TRUE(metrics->get_Modified());
    EXPECT_EQ(metrics->get_Selected(10004, selected), vlmSuccess);
    EXPECT_FALSE(selected);
}

TEST(MetricCatalogue, EmptySlotsAnswerStatus3) {
    vlmtest::TrackerCapture tracker;
    auto metrics = create_Metrics();
    bool selected = true;
    // Empty slots, a full id past the end and the bare indices 0 (empty) and 500 (past the end)
    // all return the bad-id status instead of throwing, clear the out value, and change nothing.
    for (int32_t id : {10000, 10035, 10229, 10400, 0, 500}) {
        EXPECT_EQ(metrics->set_Selected(id, true), vlmBadMetricId) << id;
        EXPECT_EQ(metrics->get_Selected(id, selected), vlmBadMetricId) << id;
        EXPECT_FALSE(selected);
    }
    EXPECT_FALSE(metrics->get_Modified());
    EXPECT_EQ(tracker.count(), 0u);
}

TEST(MetricCatalogue, CountsFollowTheEntryLevel) {
    auto metrics = create_Metrics();
    metrics->set_Selected(metrics->get_IDOf(L"pAREA"), true);
    metrics->set_Selected(metrics->get_IDOf(L"pPERIM"), true);
    // Both counts are 2 because selecting through the catalogue sets the first source; the
    // selections further down at other levels leave the patch count untouched.
    EXPECT_EQ(metrics->get_SelectedCount(mlPatch, true), 2);
    EXPECT_EQ(metrics->get_SelectedCount(mlPatch, false), 2);
    for (int level : {1, 3, 4}) EXPECT_EQ(metrics->get_SelectedCount(level, true), 0);
    metrics->set_Selected(10374, true);  // cAI
    metrics->set_Selected(10375, true);  // lAI
    metrics->set_Selected(10378, true);  // xSIMILARITY
    EXPECT_EQ(metrics->get_SelectedCount(mlClass, true), 1);
    EXPECT_EQ(metrics->get_SelectedCount(mlLandscape, true), 1);
    EXPECT_EQ(metrics->get_SelectedCount(mlCell, true), 1);
    EXPECT_EQ(metrics->get_SelectedCount(mlPatch, true), 2);
}

TEST(MetricCatalogue, TwoSourcesOfSelection) {
    vlmtest::TrackerCapture tracker;
    auto metrics = create_Metrics();
    auto entry = metrics->get_Metric(mid::cPLAND);
    ASSERT_TRUE(entry);
    // The second argument chooses the source: false sets the second source, true the first. The
    // catalogue's get_Selected and the first-source count report only the first source, so cPLAND
    // reads as unselected there while the any-source count sees it.
    entry->set_Selected(true, false);  // second source only
    EXPECT_TRUE(entry->is_SelectedAny());
    EXPECT_FALSE(entry->is_SelectedFirst());
    EXPECT_EQ(metrics->get_SelectedCount(mlClass, true), 0);
    EXPECT_EQ(metrics->get_SelectedCount(mlClass, false), 1);
    bool selected = true;
    metrics->get_Selected(mid::cPLAND, selected);
    EXPECT_FALSE(selected);
    EXPECT_EQ(tracker.count(), 1u);

    entry->set_Selected(true, true);  // both sources; already selected: no notice
    EXPECT_EQ(tracker.count(), 1u);
    // Clearing the first source sends a notice even though the second source keeps the entry
    // selected; only clearing both makes is_Selected false.
    entry->set_Selected(false, true);  // the second source still holds it
    EXPECT_TRUE(entry->is_Selected());
    EXPECT_FALSE(entry->is_SelectedFirst());
    EXPECT_EQ(tracker.count(), 2u);
    entry->set_Selected(false, false);
    EXPECT_FALSE(entry->is_Selected());
    EXPECT_EQ(tracker.count(), 3u);
    bool any = true, first = true;
    entry->get_Selection(any, first);
    EXPECT_FALSE(any);
    EXPECT_FALSE(first);
}

TEST(MetricCatalogue, CataloguesAreIndependent) {
    auto a = create_Metrics();
    auto b = create_Metrics();
    // Selection lives in each catalogue: selecting in one leaves the other unselected and
    // unmodified, while both keep the same acronym pairs.
    a->set_Selected(mid::lSHDI, true);
    bool selected = true;
    b->get_Selected(mid::lSHDI, selected);
    EXPECT_FALSE(selected);
    EXPECT_FALSE(b->get_Modified());
    EXPECT_EQ(a->get_AcronymMap(), b->get_AcronymMap());
}
