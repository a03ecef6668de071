// Result values and the standard result set against their plain twins: the
// number printer against printf itself, the values against the wide-format
// printing they replace, and the columnar set against the map-of-objects set
// under long random sequences of stores, replacements, lookups of missing
// entries and ready-made values: every answer and every written byte equal.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/resultset_plain.h"
#include "support/test_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/result.h"
#include "vlm_core/result_text.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/textconv.h"

using namespace vlm;

namespace {

// Reals that make printing hard: halfway cases at the 4th decimal (exact in
// binary and not), carries through all nines, both zeros, huge, tiny,
// subnormal and non-finite values.
std::vector<double> HardReals() {
    std::vector<double> v = {0.0,       -0.0,       0.09,          12345678.5,   0.00005,     0.00015,
                             0.03125,   -0.03125,   0.96875,       1.00005,      2.5,         -2.5,
                             9.99995,   99999.99995, -0.00004999,  0.000049999,  1e-300,      -1e-300,
                             5e-324,    DBL_MIN,    DBL_MAX,       -DBL_MAX,     1e15 + 0.5,  4503599627370495.5,
                             123.45675, 0.1 + 0.2,  1.0 / 3.0,     2.0 / 3.0,    -1e22,       1e23,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    for (int k = 0; k < 40; ++k) v.push_back((2 * k + 1) / 32768.0);  // exact ties at the 4th decimal and beyond
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 4000; ++i) {
        const double scale = std::pow(10.0, static_cast<int>(rng() % 30) - 12);
        v.push_back(unit(rng) * scale);
        // Decimal halfway points shifted by one unit in the last place either way.
        // Decimal halfway points of every magnitude up to 10^12, and their neighbours.
        const double tie = std::round(unit(rng) * std::pow(10.0, 1 + static_cast<int>(rng() % 16))) / 1e4 + 0.00005;
        for (double t = std::nextafter(tie, -1e300), k = 0; k < 3; ++k, t = std::nextafter(t, 1e300)) v.push_back(t);
    }
    return v;
}

const int32_t kWidths[] = {12, 0, 1, 5, 8, 13, 20, 32, 33, -2, -5, -12, -20};

// printf("%*.4f"), but a value that prints as zero without its minus sign:
// the sign of -0 and of negatives rounding to 0 says nothing to a reader.
std::string PrintfFixed4(double v, int32_t w) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    if (std::string(buf) == "-0.0000") v = 0.0;
    std::snprintf(buf, sizeof buf, "%*.4f", static_cast<int>(w), v);
    return buf;
}

TEST(ResultTextTwin, RealsPrintAsPrintfPrintsThem) {
    for (double v : HardReals()) {
        for (int32_t w : kWidths) {
            const std::string want = PrintfFixed4(v, w);
            std::string got;
            AppendFixed4(got, v, w);
            ASSERT_EQ(got, want) << "width " << w << " value " << want;
        }
    }
}

TEST(ResultTextTwin, TheIntegerPathAnswersOnlyWhatPrintfPrints) {
    // Products that land right next to a halfway point are where a careless
    // integer path goes wrong: the multiplication by 10^4 rounds them onto it.
    std::mt19937_64 rng(5);
    size_t answered = 0, total = 0;
    for (double v : HardReals()) {
        for (double t = std::nextafter(v, -1e300), k = 0; k < 3; ++k, t = std::nextafter(t, 1e300)) {
            char got[512];
            const std::string want = PrintfFixed4(t, 0);
            const size_t n = PrintFixed4Fast(got, sizeof got, t);
            ++total;
            if (n == 0) continue;
            ++answered;
            ASSERT_EQ(std::string(got, n), want);
        }
    }
    for (int i = 0; i < 200000; ++i) {
        // x.xxxx5 exactly representable or not, at random magnitudes.
        const double t = (static_cast<double>(rng() % 2000000000) + 0.5) / std::pow(10.0, 4 + static_cast<int>(rng() % 5));
        char want[512], got[512];
        std::snprintf(want, sizeof want, "%.4f", t);
        const size_t n = PrintFixed4Fast(got, sizeof got, t);
        if (n != 0) {
            ASSERT_EQ(std::string(got, n), want) << t;
        }
    }
    EXPECT_GT(answered, 0u);
    EXPECT_LE(answered, total);
    char buf[64];
    EXPECT_EQ(std::string(buf, PrintFixed4Fast(buf, sizeof buf, 0.09)), "0.0900");
    EXPECT_EQ(std::string(buf, PrintFixed4Fast(buf, sizeof buf, -0.0)), "0.0000");
    EXPECT_EQ(std::string(buf, PrintFixed4Fast(buf, sizeof buf, -0.00004)), "0.0000");
    EXPECT_EQ(std::string(buf, PrintFixed4Fast(buf, sizeof buf, -0.00006)), "-0.0001");
    EXPECT_EQ(PrintFixed4Fast(buf, sizeof buf, 2.5 / 10000.0 * 10000.0 / 10000.0), 0u);  // 0.00025 lands on a halfway point
}

TEST(ResultTextTwin, WholeNumbersAndTextsPrintAsPrintfPrintsThem) {
    const int32_t wholes[] = {0, 7, -5, 10, -10, 99999, 123456789, 2147483647, INT_MIN, -1};
    for (int32_t v : wholes)
        for (int32_t w : kWidths) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%*d", static_cast<int>(w), v);
            std::string got;
            AppendWhole(got, v, w);
            EXPECT_EQ(got, buf) << w;
        }
    // Padding counts characters, not bytes.
    std::string name;
    AppendPadded(name, ToUtf8(L"Fl\u00e4che"), 8);
    EXPECT_EQ(name, "  " + ToUtf8(L"Fl\u00e4che"));
    name.clear();
    AppendPadded(name, "N/A", -5);
    EXPECT_EQ(name, "N/A  ");
}

// The general form of raster cells: printf's "%g" and a stream's default
// float output, over a table of hard cases (whole numbers at the edge of the
// exponent form, ties at the sixth digit exact in binary, carries through all
// nines, both zeros, no-data values, non-finite) and random float bit patterns.
TEST(ResultTextTwin, GeneralFormPrintsAsPrintfAndStreamsPrintIt) {
    std::vector<float> table = {0.0f,      -0.0f,     1.0f,       -1.0f,       9999.0f,    -9999.0f,    999999.0f,
                                1e6f,      -1e6f,     1000001.0f, 999999.5f,   0.5f,       2.5f,        -2.5f,
                                1.234565f, 12.34565f, 100000.5f,  0.0001f,     0.00001f,   0.000123456f, 9.999995f,
                                99999.95f, 0.1f,      1.0f / 3.0f, 2.0f / 3.0f, 16777216.0f, 16777217.0f, 3.4e38f,
                                -3.4e38f,  FLT_MIN,   1e-45f,     -1e-45f,     2147483648.0f, -2147483648.0f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    for (int k = 1; k < 64; k += 2) table.push_back(k / 64.0f * 100.0f);  // ties at the sixth digit, exact in binary
    std::mt19937 rng(31);
    for (int i = 0; i < 300000; ++i) {
        const uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        table.push_back(f);
        table.push_back(static_cast<float>(static_cast<int32_t>(rng() % 4000000) - 2000000) / 8.0f);
        // The fixed range 10^-4 .. 10^6 at every magnitude, and values
        // next to six-digit halfway points.
        const double magnitude = std::pow(10.0, static_cast<double>(rng() % 1100) / 100.0 - 4.5);
        const float f_mid = static_cast<float>(magnitude * (rng() % 2 ? 1 : -1));
        table.push_back(f_mid);
        table.push_back(std::nextafter(f_mid, 0.0f));
        const double tie = (std::floor(magnitude * 1e5 / std::pow(10.0, std::floor(std::log10(magnitude)))) + 0.5) *
                           std::pow(10.0, std::floor(std::log10(magnitude))) / 1e5;
        table.push_back(static_cast<float>(tie));
    }
    for (double d : {0.0001, 0.00010000001, 0.000099999, 999999.4, 999999.5, 999999.6, 99999.95, 9.999995, 0.12345650})
        table.push_back(static_cast<float>(d));
    for (float f : table) {
        char want[64], got[kGeneralRoom];
        std::snprintf(want, sizeof want, "%g", static_cast<double>(f));
        const std::string text(got, PutGeneral(got, f));
        ASSERT_EQ(text, want) << want;
        std::ostringstream stream;
        stream << f;
        ASSERT_EQ(text, stream.str());
    }
}

// A decoder with a few names, one of them empty.
class ListDecoder : public StringDecoder {
public:
    std::wstring DecodeIndex(int32_t index) const override {
        static const std::wstring names[] = {L"demo", L"forest", L"", L"\u68ee\u6797 7"};
        return index >= 0 && index < 4 ? names[index] : L"";
    }
};

TEST(ResultTextTwin, ValuesPrintAsTheWideFormatsPrintedThem) {
    ListDecoder decoder;
    std::vector<std::pair<int32_t, double>> values;  // kind, value
    for (double v : HardReals()) values.emplace_back(rkReal, v);
    for (double v : {0.0, 7.0, -5.0, 2147483647.0, -2147483648.0, 2.9, -2.9, 1e12, -1e12})
        values.emplace_back(rkWhole, v);
    values.emplace_back(rkWhole, std::numeric_limits<double>::quiet_NaN());
    for (int32_t k : {static_cast<int32_t>(rkName), static_cast<int32_t>(rkNotAvailable), 0, 9}) values.emplace_back(k, 0.0);
    for (const auto& kv : values) {
        for (int32_t w : {-1, 12, 0, 5, 8, 20, -7}) {
            for (int32_t name : {0, 1, 2, 3, 9}) {
                if (kv.first != rkName && name != 0) continue;
                CResult fast(1, kv.first, kv.second, name);
                auto plain = MakePlain(1, kv.first, kv.second, name);
                std::wstring a, b;
                bool fastThrew = false, plainThrew = false;
                try {
                    a = fast.Format(decoder, w);
                } catch (...) {
                    fastThrew = true;
                }
                try {
                    b = plain->Format(decoder, w);
                } catch (...) {
                    plainThrew = true;
                }
                ASSERT_EQ(fastThrew, plainThrew) << kv.first << " " << kv.second << " " << w;
                ASSERT_EQ(a, b) << kv.first << " " << kv.second << " width " << w;
                // The kept text: asked again with the default or its own length.
                if (!fastThrew) {
                    EXPECT_EQ(fast.Format(decoder, -1), plain->Format(decoder, -1));
                    EXPECT_EQ(fast.Format(decoder, static_cast<int32_t>(a.size())),
                              plain->Format(decoder, static_cast<int32_t>(b.size())));
                }
            }
        }
    }
}

// ------------------------------------------------------------------ sets

class ResultsetTwin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { create_Metrics(); }

    // Writes a set with headers into fresh files; answers the bytes of the
    // patch, class and landscape files, one after the other.
    std::string Written(IResultsetSTD& set, const std::string& name) {
        const std::wstring base = dir.wpath(name);
        OutputFileSet files = make_OutputFiles(base);
        OutputStreamSet streams = OpenOutputStreams(files, false, true, true, true, false);
        EXPECT_TRUE(streams.AllGood());
        set.WriteToStreams(streams, false, true);
        EXPECT_TRUE(streams.Close());
        std::string bytes;
        for (const char* suffix : {".patch", ".class", ".land"})
            bytes += std::string("[") + suffix + "]" + vlmtest::ReadFileBytes(ToPath(base + FromUtf8(suffix)));
        return bytes;
    }

    vlmtest::TempDir dir;
};

// Every read answer of both sets, the missing triples included.
void ExpectSameAnswers(IResultsetSTD& fast, IResultsetSTD& plain, std::mt19937_64& rng) {
    ASSERT_EQ(fast.GetClassKeys(), plain.GetClassKeys());
    for (int32_t level = 0; level <= 5; ++level) EXPECT_EQ(fast.HasLevelRows(level), plain.HasLevelRows(level));
    std::vector<int32_t> classes = plain.GetClassKeys();
    classes.insert(classes.end(), {-1, 0, -3, 99});
    for (int32_t c : classes) {
        ASSERT_EQ(fast.GetRowKeys(c), plain.GetRowKeys(c)) << c;
        for (int32_t p : plain.GetRowKeys(c)) {
            ASSERT_EQ(fast.GetRecord(c, p), plain.GetRecord(c, p)) << c << "," << p;
            for (int32_t m : plain.GetRecord(c, p))
                ASSERT_EQ(fast.FormatResult(c, p, m), plain.FormatResult(c, p, m)) << c << "," << p << "," << m;
            // A triple never stored becomes an empty entry of its row in both.
            if (rng() % 8 == 0) {
                const int32_t m = 10000 + static_cast<int32_t>(rng() % 400);
                ASSERT_EQ(fast.FormatResult(c, p, m), plain.FormatResult(c, p, m));
            }
        }
        EXPECT_EQ(fast.GetRecord(c, -77), plain.GetRecord(c, -77));
    }
}

// One random sequence of writes into both sets.
struct Script {
    int32_t classes, patches, metrics, steps;
    bool metricMajor;  // every metric for all rows, then the next: rows keep moving in the arena
    uint64_t seed;
};

void Play(const Script& s, IResultsetSTD& fast, CResultsetSTD& fastSet, IResultsetSTD& plain,
          PlainResultset& plainSet) {
    std::mt19937_64 rng(s.seed);
    const std::vector<double> reals = HardReals();
    const std::wstring names[] = {L"demo", L"forest", L"", L"Fl\u00e4che", L"\u68ee\u6797", L"water body",
                                  L"C:\\maps\nrun 2\\land.tif", L"tab\tand bell\a"};
    for (const auto& n : names) ASSERT_EQ(fast.RegisterName(n), plain.RegisterName(n));
    auto key = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint64_t>(n)); };
    auto classKey = [&] {
        const int32_t k = key(s.classes + 3);
        return k == 0 ? -1 : k == 1 ? 0 : k == 2 ? -3 : k - 2;
    };
    auto patchKey = [&] {
        const int32_t k = key(s.patches + 2);
        return k == 0 ? -1 : k == 1 ? 0 : k - 1;
    };
    auto metric = [&] { return 10001 + 7 * key(s.metrics); };
    auto store = [&](int32_t c, int32_t p, int32_t m) {
        switch (rng() % 12) {
        case 0: fast.SetNotAvailable(c, p, m); plain.SetNotAvailable(c, p, m); break;
        case 1: {
            const int32_t i = key(9) - 1;  // unregistered indices too
            fast.SetInt(c, p, m, i);
            plain.SetInt(c, p, m, i);
            break;
        }
        case 2: fast.SetText(c, p, m, L"x"); plain.SetText(c, p, m, L"x"); break;
        case 3: {
            const int32_t v = static_cast<int32_t>(rng());
            fast.SetInt2(c, p, m, v);
            plain.SetInt2(c, p, m, v);
            break;
        }
        case 4: {
            // Ready-made values: a whole number beyond 32 bits ("ERR"), an odd kind, none at all.
            const int which = key(4);
            const int32_t kind = which == 0 ? rkWhole : which == 1 ? 9 : rkReal;
            const double v = which == 0 ? 1e12 : reals[static_cast<size_t>(key(static_cast<int32_t>(reals.size())))];
            fastSet.StoreResult(c, p, m, which == 3 ? IResultPtr() : MakePlain(5, kind, v, 0));
            plainSet.StoreResult(c, p, m, which == 3 ? IResultPtr() : MakePlain(5, kind, v, 0));
            break;
        }
        default: {
            const double v = reals[static_cast<size_t>(key(static_cast<int32_t>(reals.size())))];
            fast.SetDouble(c, p, m, v);
            plain.SetDouble(c, p, m, v);
        }
        }
    };
    if (s.metricMajor) {
        for (int32_t m = 0; m < s.metrics; ++m)
            for (int32_t p = 1; p <= s.patches; ++p) store(1 + p % s.classes, p, 10001 + 3 * m);
    }
    for (int32_t i = 0; i < s.steps; ++i) {
        const int32_t c = classKey(), p = patchKey(), m = metric();
        if (rng() % 16 == 0) {
            ASSERT_EQ(fast.FormatResult(c, p, m), plain.FormatResult(c, p, m)) << c << "," << p << "," << m;
        } else {
            store(c, p, m);
        }
    }
}

TEST_F(ResultsetTwin, RandomWritesGiveTheSameAnswersAndBytes) {
    const Script scripts[] = {
        {4, 30, 12, 3000, false, 1},
        {2, 200, 40, 20000, false, 2},
        {6, 3000, 30, 2000, true, 3},  // enough moving rows to compact the arena
        {1, 1, 3, 50, false, 4},
        {3, 60, 90, 6000, false, 5},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.seed);
        auto fastSet = std::make_shared<CResultsetSTD>(5, L"set");
        PlainResultset plainSet(5, L"set");
        Play(s, *fastSet, *fastSet, plainSet, plainSet);
        std::mt19937_64 rng(s.seed * 31);
        ExpectSameAnswers(*fastSet, plainSet, rng);
        EXPECT_EQ(Written(*fastSet, "fast" + std::to_string(s.seed)), Written(plainSet, "plain" + std::to_string(s.seed)));
        // Values asked for as objects are what the set would have stored.
        for (int32_t c : plainSet.GetClassKeys())
            for (int32_t p : plainSet.GetRowKeys(c))
                for (int32_t m : plainSet.GetRecord(c, p)) {
                    IResultPtr v = fastSet->GetResult(c, p, m);
                    const std::wstring text = plainSet.FormatResult(c, p, m);
                    if (!v) {
                        EXPECT_EQ(text, L"R_ERR");
                        continue;
                    }
                    EXPECT_EQ(v->GetRunNumber(), 5);
                    if (v->GetType() == rkName) continue;  // printed through the set's names
                    try {
                        EXPECT_EQ(v->Format(StringDecoder(), -1), text);
                    } catch (...) {
                        EXPECT_EQ(text, L"ERR");
                    }
                }
    }
}

// Whole rows handed over in batches (as the analyst hands over patch rows)
// against the same values stored one by one: batches large enough to be
// stored on the pool, keys ascending, descending and repeated within a
// batch, rows that already hold values, and single stores in between.
TEST_F(ResultsetTwin, RowsInBatchesGiveTheSameAnswersAndBytes) {
    std::mt19937_64 rng(2026);
    const std::vector<double> reals = HardReals();
    auto fastSet = std::make_shared<CResultsetSTD>(5, L"set");
    PlainResultset plainSet(5, L"set");
    for (const wchar_t* n : {L"demo", L"forest"}) ASSERT_EQ(fastSet->RegisterName(n), plainSet.RegisterName(n));
    fastSet->SetDouble(2, 40, 10004, 1.5);  // a row that holds a value before its batch
    plainSet.SetDouble(2, 40, 10004, 1.5);
    const size_t count = 60;
    std::vector<SinkValue> row(count);
    for (size_t i = 0; i < count; ++i) row[i].metricId = 10001 + static_cast<int32_t>(i < 3 ? i : 3 + 2 * i);
    for (int32_t batch = 0; batch < 4; ++batch) {
        const size_t rows = batch == 3 ? 5 : 1500;
        std::vector<int32_t> classKeys(rows), patchKeys(rows);
        std::vector<SinkValue> values;
        for (size_t r = 0; r < rows; ++r) {
            classKeys[r] = 1 + static_cast<int32_t>(r * 3 / rows);
            const int32_t p = static_cast<int32_t>(r) + 1 + batch * 2000;
            patchKeys[r] = batch == 1 ? 5000 - p : (batch == 2 && r % 100 == 7) ? patchKeys[r - 1] : p;
            if (batch == 0 && r == 700) classKeys[r] = 2, patchKeys[r] = 40;
            for (size_t i = 0; i < count; ++i) {
                row[i].kind = static_cast<uint8_t>(i == 0 || i == 2 ? int(rkName) : i == 1 ? int(rkWhole) : int(1 + rng() % 4));
                row[i].value = row[i].kind == rkReal ? reals[rng() % reals.size()]
                                                     : static_cast<double>(static_cast<int32_t>(rng() % 3));
            }
            values.insert(values.end(), row.begin(), row.end());
        }
        fastSet->SetRows(rows, classKeys.data(), patchKeys.data(), values.data(), count);
        plainSet.SetRows(rows, classKeys.data(), patchKeys.data(), values.data(), count);
        // A single store into a row of the batch moves it in the arena.
        fastSet->SetDouble(classKeys[rows / 2], patchKeys[rows / 2], 10400, 2.25);
        plainSet.SetDouble(classKeys[rows / 2], patchKeys[rows / 2], 10400, 2.25);
    }
    ExpectSameAnswers(*fastSet, plainSet, rng);
    EXPECT_EQ(Written(*fastSet, "fast_rows"), Written(plainSet, "plain_rows"));
}

// Rows made straight into the room a set gives them (as the analyst makes
// patch rows) against the same rows stored one by one: room is given only to
// rows new after the last of their class with the ids of the row stored
// last; any other hand-over is refused with nothing stored, and the rows
// then go through SetRows.
TEST_F(ResultsetTwin, RowsPlacedInTheirRoomGiveTheSameAnswersAndBytes) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> keys;  // class, patch
        bool other_ids;
        bool placed;
    };
    const Case cases[] = {
        {"fresh rows over three classes", {{1, 3}, {1, 9}, {2, 1}, {2, 2}, {3, 7}}, false, true},
        {"after the last rows of their classes", {{1, 10}, {3, 8}}, false, true},
        {"a class met again later", {{2, 5}, {4, 1}, {2, 6}}, false, true},
        {"a patch key below the last of its class", {{1, 11}, {1, 4}}, false, false},
        {"a key repeated", {{4, 2}, {4, 2}}, false, false},
        {"a row the set holds", {{3, 8}}, false, false},
        {"the class met again below its key", {{5, 4}, {6, 1}, {5, 3}}, false, false},
        {"ids other than the last row's", {{7, 1}, {7, 2}}, true, false},
    };
    std::mt19937_64 rng(99);
    const std::vector<double> reals = HardReals();
    auto fastSet = std::make_shared<CResultsetSTD>(5, L"set");
    PlainResultset plainSet(5, L"set");
    for (const wchar_t* n : {L"demo", L"forest"}) ASSERT_EQ(fastSet->RegisterName(n), plainSet.RegisterName(n));
    const size_t count = 20;
    const auto make_row = [&](bool other_ids) {
        std::vector<SinkValue> row(count);
        for (size_t i = 0; i < count; ++i) {
            row[i].metricId = 10001 + static_cast<int32_t>(i < 3 ? i : (other_ids ? 4 : 3) + 2 * i);
            row[i].kind = static_cast<uint8_t>(i == 0 || i == 2 ? int(rkName) : i == 1 ? int(rkWhole) : int(1 + rng() % 4));
            row[i].value = row[i].kind == rkReal ? reals[rng() % reals.size()]
                                                 : static_cast<double>(static_cast<int32_t>(rng() % 2));
        }
        return row;
    };
    // The row stored last: the ids the rooms are given for.
    const std::vector<SinkValue> first = make_row(false);
    fastSet->SetRow(1, 1, first.data(), count);
    plainSet.SetRow(1, 1, first.data(), count);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> classKeys, patchKeys;
        std::vector<SinkValue> values;
        for (const auto& k : c.keys) {
            classKeys.push_back(k.first);
            patchKeys.push_back(k.second);
            const std::vector<SinkValue> row = make_row(c.other_ids);
            values.insert(values.end(), row.begin(), row.end());
        }
        const size_t rows = c.keys.size();
        const std::vector<SinkValue> ids = c.other_ids ? make_row(true) : first;
        double* room = nullptr;
        uint8_t* kinds = nullptr;
        uint64_t at = 0;
        const std::string before = Written(*fastSet, "before");
        const bool placed =
            fastSet->PlaceRows(rows, classKeys.data(), patchKeys.data(), ids.data(), count, room, kinds, at);
        ASSERT_EQ(placed, c.placed);
        if (placed) {
            for (size_t r = 0; r < rows; ++r)
                for (size_t i = 0; i < count; ++i) {
                    room[at + r * count + i] = values[r * count + i].value;
                    kinds[at + r * count + i] = values[r * count + i].kind;
                }
        } else {
            EXPECT_EQ(Written(*fastSet, "refused"), before);
            fastSet->SetRows(rows, classKeys.data(), patchKeys.data(), values.data(), count);
        }
        plainSet.SetRows(rows, classKeys.data(), patchKeys.data(), values.data(), count);
    }
    ExpectSameAnswers(*fastSet, plainSet, rng);
    EXPECT_EQ(Written(*fastSet, "fast_placed"), Written(plainSet, "plain_placed"));
}

// A run of two large sets and a small one written into one set of files:
// the large patch rows are printed on the pool and extended into the file
// through a mapping, each set after the one before, the header once.
TEST_F(ResultsetTwin, LargeSetsOfOneRunWrittenOneAfterTheOther) {
    auto fill = [](IResultsetSTD& set, int32_t rows, int32_t seed) {
        const int32_t lid = set.RegisterName(L"layer" + std::to_wstring(seed));
        const int32_t type = set.RegisterName(L"forest");
        std::mt19937_64 rng(static_cast<uint64_t>(seed));
        for (int32_t r = 1; r <= rows; ++r) {
            const int32_t cls = 1 + r * 3 / (rows + 1);
            set.SetInt(cls, r, 10001, lid);
            set.SetInt2(cls, r, 10002, r);
            set.SetInt(cls, r, 10003, type);
            set.SetDouble(cls, r, 10004, static_cast<double>(rng() % 100000) / 7.0);
            if (r % 11 == 0)
                set.SetNotAvailable(cls, r, 10009);
            else
                set.SetDouble(cls, r, 10009, static_cast<double>(rng() % 1000) * 0.25);
        }
        for (int32_t cls = 1; cls <= 3; ++cls) {
            set.SetInt(cls, -1, 10099, lid);
            set.SetDouble(cls, -1, 10101, cls * 1.5);
        }
        set.SetInt(-1, -1, 10233, lid);
    };
    auto written = [&](IResultStore& store, const std::string& name) {
        const std::wstring base = dir.wpath(name);
        OutputFileSet files = make_OutputFiles(base);
        OutputStreamSet streams = OpenOutputStreams(files, false, true, true, true, false);
        EXPECT_TRUE(streams.AllGood());
        EXPECT_FALSE(streams.m_PatchPath.empty());
        store.WriteRun(streams, 4);
        EXPECT_TRUE(streams.Close());
        std::string bytes;
        for (const char* suffix : {".patch", ".class", ".land"})
            bytes += std::string("[") + suffix + "]" + vlmtest::ReadFileBytes(ToPath(base + FromUtf8(suffix)));
        return bytes;
    };
    auto fast = create_ResultStore();
    auto plain = create_ResultStore();
    const int32_t sizes[] = {20000, 9000, 40};
    for (int32_t k = 0; k < 3; ++k) {
        auto f = std::make_shared<CResultsetSTD>(4, L"set");
        auto p = std::make_shared<PlainResultset>(4, L"set");
        fill(*f, sizes[k], k + 1);
        fill(*p, sizes[k], k + 1);
        fast->Add(f);
        plain->Add(p);
    }
    const std::string a = written(*fast, "fast_run"), b = written(*plain, "plain_run");
    EXPECT_GT(a.size(), 1000000u);
    EXPECT_TRUE(a == b);
}

TEST_F(ResultsetTwin, AnEmptySetWritesNothingInBoth) {
    CResultsetSTD fast(1, L"e");
    PlainResultset plain(1, L"e");
    EXPECT_EQ(Written(fast, "fast"), Written(plain, "plain"));
    EXPECT_EQ(Written(fast, "fast2"), "[.patch][.class][.land]");
}

}  // namespace
