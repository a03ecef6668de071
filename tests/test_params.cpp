// Options, numerics and strings stores.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/vlm_strings.h"

using namespace vlm;

namespace {

// Runs f and returns the text of the narrow-string exception it throws.
template <class F>
std::string ThrownText(F f) {
    // Two thrown forms are told apart: a raw C string comes back unchanged, while a standard
    // exception comes back prefixed with "std:", so each check also proves which form the call
    // used. Exceptions of any other type are not caught and propagate out of the helper.
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (const std::exception& e) {
        return std::string("std:") + e.what();
    }
    // Reached only when f returns normally, so an expected throw that never happens shows up as a
    // mismatch in the compared text rather than as a crash.
    return "<nothing thrown>";
}

// Both ends are inclusive, so Range(60001, 60009) yields nine ids; when last is below first the
// loop never runs and the vector is empty.
std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> ids;
    for (int32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

}  // namespace

// ---------------------------------------------------------------- options

TEST(Options, NewStoreListsItsIdsInCreationOrderAllFalse) {
    auto options = create_Options();
    // The expected list is 50003..50005 followed by 50009..50046, which is 3 + 38 = 41 ids; the
    // gap 50006..50008 holds no option.
    std::vector<int32_t> expected = {50003, 50004, 50005};
    for (int32_t id : Range(50009, 50046)) expected.push_back(id);
    EXPECT_EQ(options->get_Ids(), expected);
    // ASSERT stops the test here if the count differs, before the loop reads every id.
    ASSERT_EQ(options->get_Ids().size(), 41u);
    for (int32_t id : options->get_Ids()) {
        // Seeded true so that a getter that reports success without writing the out value would
        // fail the EXPECT_FALSE below.
        bool value = true;
        EXPECT_EQ(options->get_Value(id, value), vlmSuccess) << id;
        EXPECT_FALSE(value) << id;
    }
    // The throwing getter agrees with the status getter for this option: it also reads false in a
    // new store.
    EXPECT_FALSE(options->get_ValueOrThrow(GENERATE_PATCH_ID_FILE));
}

TEST(Options, NamesByIdAndIndex) {
    auto options = create_Options();
    struct Case {
        int32_t x;
        const wchar_t* name;
    } cases[] = {
        {50017, L"AUTO_SAVE_RESULTS"},        {17, L"AUTO_SAVE_RESULTS"},
        {50003, L"clBGND_NO_EDGE"},           {50009, L"pclEDGE_DEPTH_FIXED_USE"},
        {50031, L"DO_XMWA_CELL_LEVEL_STATS"}, {50033, L"DO_PUPP_CELL_LEVEL_STATS"},
        {50034, L"DO_XMWA_LANDS_LEVEL_STATS"}, {50046, L"PUPP_USE_GRID"},
        {50047, L"BAD_ID_VALUE"},             {47, L"BAD_ID_VALUE"},
        {59999, L"BAD_ID_VALUE"},             {9999, L"BAD_ID_VALUE"},
    };
    // get_NameOf accepts either the full id or its offset from 50000: 50017 and 17 give the same
    // name. Places past the last option (50047, 47) or inside the accepted spans without a record
    // (59999, 9999) answer BAD_ID_VALUE instead of throwing.
    for (const auto& c : cases) EXPECT_EQ(options->get_NameOf(c.x), c.name) << c.x;
    // Just outside the accepted spans the call throws a raw C string instead of answering
    // BAD_ID_VALUE. 10000 is one past the offset span 0..9999, and 49999 and 60000 sit on either
    // side of 50000..59999.
    for (int32_t bad : {10000, -1, 49999, 60000}) {
        EXPECT_EQ(ThrownText([&] { options->get_NameOf(bad); }), "Bad id or index") << bad;
    }
    // Places without an option never yield an option's name.
    for (int32_t empty : {50000, 50001, 50002, 50006, 50007, 50008, 0, 6})
        EXPECT_EQ(options->get_NameOf(empty), L"BAD_ID_VALUE") << empty;
}

TEST(Options, NoticeOnlyOnRealChange) {
    // The capture's count is read after each set to tell whether that set sent a change notice.
    vlmtest::TrackerCapture tracker;
    auto options = create_Options();
    EXPECT_EQ(options->set_Value(AUTO_SAVE_RESULTS, true), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    // Setting the value the option already holds is not a change, so the count stays at 1.
    EXPECT_EQ(options->set_Value(AUTO_SAVE_RESULTS, true), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_EQ(options->set_Value(AUTO_SAVE_RESULTS, false), vlmSuccess);
    EXPECT_EQ(tracker.count(), 2u);
    // The first recorded notice carries true.
    EXPECT_TRUE(tracker.tracker().notices[0]);
    // The throwing setter follows the same rule: PUPP_USE_GRID goes from false to true, a real
    // change, so a third notice is counted.
    options->set_ValueOrThrow(PUPP_USE_GRID, true);
    EXPECT_TRUE(options->get_ValueOrThrow(PUPP_USE_GRID));
    EXPECT_EQ(tracker.count(), 3u);
}

// A tracker that refuses notices: the value must stay as it was.
class ThrowingTracker : public IChangeTracker {
public:
    // Throws on every notice, so any setter that reaches the notification step fails there.
    void NotifyChange(bool) override { throw std::runtime_error("tracker down"); }
    void Disable() override {}
    void Enable() override {}
};

TEST(Options, SetterErrorAnswers4AndLeavesValue) {
    auto options = create_Options();
    // set_ChangeTracker returns the tracker it replaces, and that tracker is put back straight
    // after the two calls, before any check runs.
    auto previous = set_ChangeTracker(std::make_shared<ThrowingTracker>());
    // The tracker's exception does not escape set_Value; the setter answers with a status instead.
    const int32_t status = options->set_Value(AUTO_SAVE_RESULTS, true);
    // The throwing setter reports a standard exception whose text names the option id, not the
    // tracker's own message.
    const std::string thrown = ThrownText([&] { options->set_ValueOrThrow(AUTO_SAVE_RESULTS, true); });
    set_ChangeTracker(previous);
    EXPECT_EQ(status, vlmSetterError);
    EXPECT_EQ(thrown, "std:Bad option id: 50017");
    // The value was not kept when the notice failed, so the option still reads false.
    EXPECT_FALSE(options->get_ValueOrThrow(AUTO_SAVE_RESULTS));
}

TEST(Options, IdsWithoutOptionTouchNothing) {
    vlmtest::TrackerCapture tracker;
    auto options = create_Options();
    // Gaps inside the table, places just outside it, negative ids and zero are refused by every
    // id-taking accessor.
    for (int32_t id : {50000, 50002, 50006, 50008, 49999, 50048, -5, 0}) {
        bool value = true;
        EXPECT_NE(options->get_Value(id, value), vlmSuccess) << id;
        // The out value is cleared to false even though the call fails, since it was seeded true.
        EXPECT_FALSE(value);
        EXPECT_NE(options->set_Value(id, true), vlmSuccess) << id;
        // The throwing getter's text carries the refused id in decimal, including a negative sign
        // for -5.
        EXPECT_EQ(ThrownText([&] { options->get_ValueOrThrow(id); }), "std:Bad option id: " + std::to_string(id));
    }
    // None of the refused sets sent a notice.
    EXPECT_EQ(tracker.count(), 0u);
}

// Every listed option is turned on first, so the reads below show that OPTION_ID_END takes no
// value from any of them.
TEST(Options, MovingWindowSwitchOnePastTheTableReadsFalse) {
    auto options = create_Options();
    for (int32_t id : options->get_Ids()) options->set_Value(id, true);
    bool value = true;
    // OPTION_ID_END lies one past the table, yet reading it succeeds and gives false. The
    // level-switch tests use it as the moving window's cell and patch switch, which must read as
    // off.
    EXPECT_EQ(options->get_Value(OPTION_ID_END, value), vlmSuccess);
    EXPECT_FALSE(value);
    EXPECT_FALSE(options->get_ValueOrThrow(DO_XMWA_NO_LEVEL_STATS));
    // Writing it is refused, and the value still reads false afterwards.
    EXPECT_NE(options->set_Value(OPTION_ID_END, true), vlmSuccess);
    EXPECT_FALSE(options->get_ValueOrThrow(OPTION_ID_END));
}

// ---------------------------------------------------------------- numerics

TEST(Numerics, NewStoreIdsAndDefaults) {
    auto numerics = create_Numerics();
    // The expected list is 30000, 30003, 30005 and 30006 followed by 30009..30039, which is 4 + 31
    // = 35 ids.
    std::vector<int32_t> expected = {30000, 30003, 30005, 30006};
    for (int32_t id : Range(30009, 30039)) expected.push_back(id);
    EXPECT_EQ(numerics->get_Ids(), expected);
    ASSERT_EQ(expected.size(), 35u);

    // Each row gives the default value, then the minimum and maximum reported by get_Range.
    struct Case {
        int32_t id;
        const wchar_t* name;
        double value, minimum, maximum;
    } cases[] = {
        {30000, L"clBGND_PART_EDGE_VAL", 0, 0, 100},     {30003, L"pclSEARCH_RADIUS", -1, 30, 3000},
        {30005, L"pclEDGE_DEPTH_FIXED_VAL", -1, 30, 1000}, {30006, L"clTHRESHOLD_DISTANCE", -1, 30, 1000},
        {30009, L"lMAX_CLASS_NUMBER", -1, 1, 1000},       {30010, L"NEIGHBORHOOD_RULE", 8, 4, 8},
        {30011, L"KERNEL_SHAPE", 0, 0, 2},                {30014, L"KERNEL_HEXAGON_RADIUS", 100, 1, 1000},
        {30015, L"ANALYSIS_TYPE", 1, 1, 2},               {30019, L"TILE_SIZE_XUNI", 100, 1, 1000},
        {30020, L"BORDER_PERCENT_XUNI", 0, 0, 99},        {30023, L"KERNEL_HEXAGON_RADIUS_XMWA", 100, 1, 1000},
        {30030, L"SAMPLE_COUNT_RNOV", 100, 0, 0},         {30031, L"SAMPLE_COUNT_RWOV", 100, 0, 0},
        {30034, L"KERNEL_SQUARE_SIDE_PUPP", 100, 1, 1000}, {30036, L"BORDER_PERCENT_XMWA", 0, 0, 99},
        {30039, L"KERNEL_SHAPE_PUPP", 0, 0, 2},
    };
    // Defaults need not lie inside their own range: pclSEARCH_RADIUS starts at -1 against
    // 30..3000, and SAMPLE_COUNT_RNOV starts at 100 against 0..0.
    for (const auto& c : cases) {
        EXPECT_EQ(numerics->get_NameOf(c.id), c.name) << c.id;
        EXPECT_EQ(numerics->get_ValueOrThrow(c.id), c.value) << c.id;
        // The bounds are reset before each query so that one row's answer cannot pass for the
        // next.
        double lo = 0, hi = 0;
        if (c.id == 30000) continue;  // its range cannot be queried
        ASSERT_EQ(numerics->get_Range(c.id, lo, hi), vlmSuccess) << c.id;
        EXPECT_EQ(lo, c.minimum) << c.id;
        EXPECT_EQ(hi, c.maximum) << c.id;
    }
    // The integer getter returns the defaults in integer form.
    EXPECT_EQ(numerics->get_ValueIntOrThrow(NEIGHBORHOOD_RULE), 8);
    EXPECT_EQ(numerics->get_ValueIntOrThrow(ANALYSIS_TYPE), 1);
    // Offsets from 30000 are accepted: 15 names the same record as 30015. 40 and 30040 are past
    // the table and answer BAD_ID_VALUE, while -1 and 40000 throw a raw C string.
    EXPECT_EQ(numerics->get_NameOf(15), L"ANALYSIS_TYPE");
    EXPECT_EQ(numerics->get_NameOf(40), L"BAD_ID_VALUE");
    EXPECT_EQ(numerics->get_NameOf(30040), L"BAD_ID_VALUE");
    EXPECT_EQ(ThrownText([&] { numerics->get_NameOf(-1); }), "Bad id or index");
    EXPECT_EQ(ThrownText([&] { numerics->get_NameOf(40000); }), "Bad id or index");
}

// The integer read truncates toward zero: 45.9 gives 45 and -2.5 gives -2, while the double read
// returns the stored value unchanged.
TEST(Numerics, IntegerReadTruncatesTowardZero) {
    auto numerics = create_Numerics();
    EXPECT_EQ(numerics->set_Value(pclSEARCH_RADIUS, 45.9), vlmSuccess);
    int32_t i = 0;
    double d = 0;
    EXPECT_EQ(numerics->get_ValueInt(pclSEARCH_RADIUS, i), vlmSuccess);
    EXPECT_EQ(i, 45);
    EXPECT_EQ(numerics->get_Value(pclSEARCH_RADIUS, d), vlmSuccess);
    EXPECT_DOUBLE_EQ(d, 45.9);
    numerics->set_ValueOrThrow(pclSEARCH_RADIUS, -2.5);
    EXPECT_EQ(numerics->get_ValueIntOrThrow(pclSEARCH_RADIUS), -2);
    // An integer set stores the exact double, so 250 reads back as 250.0.
    numerics->set_ValueIntOrThrow(TILE_SIZE_XUNI, 250);
    EXPECT_EQ(numerics->get_ValueOrThrow(TILE_SIZE_XUNI), 250.0);
    // A value beyond the 32-bit range is refused rather than wrapped.
    numerics->set_Value(pclSEARCH_RADIUS, 1e12);
    // The refusal is a std::bad_cast thrown by get_ValueInt itself, not a status code.
    EXPECT_THROW(numerics->get_ValueInt(pclSEARCH_RADIUS, i), std::bad_cast);
}

// set_Value does not check the range: 5000 is stored and reads back even though is_InRange reports
// it outside 30..3000.
TEST(Numerics, SettingIgnoresTheRange) {
    auto numerics = create_Numerics();
    EXPECT_EQ(numerics->set_Value(pclSEARCH_RADIUS, 5000), vlmSuccess);
    bool inside = true;
    // inside starts true, so the false answer proves the call wrote it.
    EXPECT_EQ(numerics->is_InRange(pclSEARCH_RADIUS, 5000, inside), vlmSuccess);
    EXPECT_FALSE(inside);
    EXPECT_EQ(numerics->get_ValueOrThrow(pclSEARCH_RADIUS), 5000.0);
}

TEST(Numerics, RangeQueries) {
    auto numerics = create_Numerics();
    // Seeded with -7 so that values the query writes can be told apart from values it leaves
    // untouched.
    double lo = -7, hi = -7;
    EXPECT_EQ(numerics->get_Range(30003, lo, hi), vlmSuccess);
    EXPECT_EQ(lo, 30);
    EXPECT_EQ(hi, 3000);
    int32_t ilo = 0, ihi = 0;
    // The integer form returns the range of 30015 (ANALYSIS_TYPE) as 1..2.
    EXPECT_EQ(numerics->get_RangeInt(30015, ilo, ihi), vlmSuccess);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, 2);

    struct Case {
        int32_t id;
        double value;
        bool inside;
    } cases[] = {{30015, 3, false}, {30015, 2, true}, {30030, 100, false}, {30030, 0, true},
                 {30010, 4, true},  {30010, 8, true}, {30010, 9, false},   {30003, 29.99, false}};
    // Both bounds are inclusive. For 30010 (4..8), 4 and 8 are inside and 9 is not. The 0..0 range
    // of 30030 holds only 0, so its own default of 100 is outside, and 29.99 falls just below 30.
    for (const auto& c : cases) {
        // Seeded with the opposite of the expected answer, so a call that never writes it fails.
        bool inside = !c.inside;
        EXPECT_EQ(numerics->is_InRange(c.id, c.value, inside), vlmSuccess) << c.id;
        EXPECT_EQ(inside, c.inside) << c.id << " " << c.value;
    }
    bool inside = false;
    EXPECT_EQ(numerics->is_InRangeInt(30010, 4, inside), vlmSuccess);
    EXPECT_TRUE(inside);

    // Refused: 30000 itself, ids outside the table and ids without a record.
    for (int32_t id : {30000, 29999, 30040, 30001, 30002, 30004, 30007, 30008, -1}) {
        lo = hi = -7;
        EXPECT_EQ(numerics->get_Range(id, lo, hi), vlmFailure) << id;
        // On failure get_Range leaves its out values untouched, so lo is still -7.
        EXPECT_EQ(lo, -7);
        EXPECT_EQ(numerics->get_RangeInt(id, ilo, ihi), vlmFailure) << id;
        EXPECT_EQ(numerics->is_InRange(id, 1.0, inside), vlmFailure) << id;
        EXPECT_EQ(numerics->is_InRangeInt(id, 1, inside), vlmFailure) << id;
    }
}

TEST(Numerics, NoticeOnlyOnRealChange) {
    vlmtest::TrackerCapture tracker;
    auto numerics = create_Numerics();
    // Setting -1, the value it already holds, sends nothing. 120 then sends one notice, and the
    // integer setter with the same 120 compares equal and sends none.
    EXPECT_EQ(numerics->set_Value(clTHRESHOLD_DISTANCE, -1), vlmSuccess);
    EXPECT_EQ(tracker.count(), 0u);
    EXPECT_EQ(numerics->set_Value(clTHRESHOLD_DISTANCE, 120), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_EQ(numerics->set_ValueInt(clTHRESHOLD_DISTANCE, 120), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    // A NaN on either side counts as no change, but is stored.
    numerics->set_Value(clTHRESHOLD_DISTANCE, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_TRUE(std::isnan(numerics->get_ValueOrThrow(clTHRESHOLD_DISTANCE)));
    numerics->set_Value(clTHRESHOLD_DISTANCE, 5);
    // Moving from the stored NaN to 5 also sends nothing, so the count stays at 1 through both
    // steps.
    EXPECT_EQ(tracker.count(), 1u);
}

TEST(Numerics, NeighbourRuleTakesFourOrEightOnly) {
    vlmtest::TrackerCapture tracker;
    auto numerics = create_Numerics();
    // NEIGHBORHOOD_RULE takes 4 or 8 only. 6 is refused even though it lies inside 4..8, and the
    // value stays at 4.
    EXPECT_EQ(numerics->set_ValueInt(NEIGHBORHOOD_RULE, 4), vlmSuccess);
    EXPECT_NE(numerics->set_ValueInt(NEIGHBORHOOD_RULE, 6), vlmSuccess);
    EXPECT_EQ(numerics->get_ValueIntOrThrow(NEIGHBORHOOD_RULE), 4);
    // A refused value makes the throwing setter report the id as bad, the same text used for
    // unknown ids.
    EXPECT_EQ(ThrownText([&] { numerics->set_ValueIntOrThrow(NEIGHBORHOOD_RULE, 0); }),
              "std:Bad numeric property id: 30010");
    // Only the accepted 4 sent a notice; going from the default 8 to 4 is a real change.
    EXPECT_EQ(tracker.count(), 1u);
}

TEST(Numerics, UnknownIdsAndSetterErrors) {
    auto numerics = create_Numerics();
    // Gaps, ids past the table, ids before it and an option id (50017) all get the same text from
    // all four throwing accessors, so the numeric store does not accept option ids.
    for (int32_t id : {30001, 30004, 30040, 29999, 50017}) {
        const std::string text = "std:Bad numeric property id: " + std::to_string(id);
        EXPECT_EQ(ThrownText([&] { numerics->get_ValueOrThrow(id); }), text);
        EXPECT_EQ(ThrownText([&] { numerics->get_ValueIntOrThrow(id); }), text);
        EXPECT_EQ(ThrownText([&] { numerics->set_ValueOrThrow(id, 1.0); }), text);
        EXPECT_EQ(ThrownText([&] { numerics->set_ValueIntOrThrow(id, 1); }), text);
    }
    auto previous = set_ChangeTracker(std::make_shared<ThrowingTracker>());
    const int32_t status = numerics->set_Value(TILE_SIZE_XUNI, 7);
    set_ChangeTracker(previous);
    // The numeric store answers its own status, vlmNumericSetterError, when the tracker throws,
    // and TILE_SIZE_XUNI keeps its default of 100.
    EXPECT_EQ(status, vlmNumericSetterError);
    EXPECT_EQ(numerics->get_ValueOrThrow(TILE_SIZE_XUNI), 100.0);
}

// ---------------------------------------------------------------- strings

TEST(Strings, NewStoreIdsNamesAndEmptyValues) {
    auto strings = create_Strings();
    // Nine consecutive ids, 60001..60009, and each starts as an empty string.
    EXPECT_EQ(strings->get_Ids(), Range(60001, 60009));
    for (int32_t id : strings->get_Ids()) EXPECT_TRUE(strings->get_ValueOrThrow(id).empty());
    const wchar_t* names[] = {L"pclTABLE_PATH_EDGE_DEPTH",        L"pclTABLE_PATH_EDGE_CONTRAST",
                              L"pclTABLE_PATH_SIMILARITY",        L"pclTABLE_PATH_RESISTANCE",
                              L"pclTABLE_PATH_CLASS_DESCRIPTORS", L"OUTPUT_FOLDER_PATH",
                              L"PUPP_GRID_INFO",                  L"PUPP_TABLE_PATH",
                              L"XUPT_GRID_INFO"};
    // Each name is found by its full id and by its offset: 60001 and 1 both give the first name.
    // Offset 10 is past the nine and answers BAD_ID_VALUE, while 70000 throws.
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(strings->get_NameOf(60001 + k), names[k]);
        EXPECT_EQ(strings->get_NameOf(1 + k), names[k]);
    }
    EXPECT_EQ(strings->get_NameOf(10), L"BAD_ID_VALUE");
    EXPECT_EQ(ThrownText([&] { strings->get_NameOf(70000); }), "Bad id or index");
}

TEST(Strings, CaseSensitiveChangeNotices) {
    vlmtest::TrackerCapture tracker;
    auto strings = create_Strings();
    // Change detection compares case-sensitively: "/data/Out" differs from "/data/out" and sends a
    // notice, and replacing a value with the empty string also counts as a change.
    EXPECT_EQ(strings->set_Value(OUTPUT_FOLDER_PATH, L"/data/out"), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_EQ(strings->set_Value(OUTPUT_FOLDER_PATH, L"/data/out"), vlmSuccess);
    EXPECT_EQ(tracker.count(), 1u);
    EXPECT_EQ(strings->set_Value(OUTPUT_FOLDER_PATH, L"/data/Out"), vlmSuccess);
    EXPECT_EQ(tracker.count(), 2u);
    EXPECT_EQ(strings->get_ValueOrThrow(OUTPUT_FOLDER_PATH), L"/data/Out");
    strings->set_ValueOrThrow(OUTPUT_FOLDER_PATH, L"");
    EXPECT_EQ(tracker.count(), 3u);
}

TEST(Strings, UnknownIdsThrowTheirText) {
    vlmtest::TrackerCapture tracker;
    auto strings = create_Strings();
    // Offset 6 names a string through get_NameOf, yet the value accessors refuse it, as they
    // refuse 60000, 60010 and 59999.
    for (int32_t id : {60000, 60010, 59999, 6}) {
        const std::string text = "std:Bad string id: " + std::to_string(id);
        EXPECT_EQ(ThrownText([&] { strings->get_ValueOrThrow(id); }), text);
        EXPECT_EQ(ThrownText([&] { strings->set_ValueOrThrow(id, L"x"); }), text);
    }
    // No refused set sent a notice.
    EXPECT_EQ(tracker.count(), 0u);
    auto previous = set_ChangeTracker(std::make_shared<ThrowingTracker>());
    // With the throwing tracker the set answers vlmSetterError, and the value stays empty.
    const int32_t status = strings->set_Value(PUPP_TABLE_PATH, L"points.vpl");
    set_ChangeTracker(previous);
    EXPECT_EQ(status, vlmSetterError);
    EXPECT_TRUE(strings->get_ValueOrThrow(PUPP_TABLE_PATH).empty());
}
