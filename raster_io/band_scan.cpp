// One reading of a band's cells for a check (see band_scan.h). Runs of equal
// cells, which a class map is mostly made of, are looked at once.

#include "band_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cpl_error.h>
#include <gdal_priv.h>

namespace vlm_io {

bool IsWideType(GDALDataType type) {
    return type == GDT_Float32 || type == GDT_Float64 || type == GDT_CFloat32 || type == GDT_CFloat64 ||
           type == GDT_UInt32 || type == GDT_CInt32 || GDALGetDataTypeSizeBytes(type) > 4;
}

bool HoldsSignedBytes(GDALRasterBandH band) {
    const char* pixel_type = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    return GDALGetRasterDataType(band) == GDT_Byte && pixel_type != nullptr && std::string(pixel_type) == "SIGNEDBYTE";
}

namespace {

bool SameReal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

int64_t AbsOf(int64_t v) { return v < 0 ? -v : v; }

// The first x from |x| on (below |w|) whose cell differs from the one
// before it, else |w|: 64 bytes of cells at a time against the run's value,
// the run of a class map being long.
template <typename Bits>
int RunEnd(const Bits* bits, int x, int w) {
    if (x >= w) return w;
    const Bits run = bits[x - 1];
#if defined(__SSE2__)
    if constexpr (sizeof(Bits) == 4 || sizeof(Bits) == 8) {
        constexpr int kLanes = 16 / static_cast<int>(sizeof(Bits));
        Bits lanes[kLanes];
        for (Bits& lane : lanes) lane = run;
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
        while (x + 4 * kLanes <= w) {
            const __m128i* at = reinterpret_cast<const __m128i*>(bits + x);
            const __m128i differ =
                _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(at), value),
                                          _mm_xor_si128(_mm_loadu_si128(at + 1), value)),
                             _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(at + 2), value),
                                          _mm_xor_si128(_mm_loadu_si128(at + 3), value)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF) break;
            x += 4 * kLanes;
        }
    }
#endif
    while (x < w && bits[x] == run) ++x;
    return x;
}

}  // namespace

BandScan::BandScan(GDALDatasetH ds, int band_no, BandQuestions questions, int64_t window)
    : m_Ds(ds), m_BandNo(band_no), m_Questions(std::move(questions)), m_Window(window) {
    if (!m_Ds || band_no < 1 || band_no > GDALGetRasterCount(m_Ds)) return;
    m_Band = GDALGetRasterBand(m_Ds, band_no);
    m_Type = GDALGetRasterDataType(m_Band);
    m_SignedBytes = HoldsSignedBytes(m_Band);
    m_Wide = IsWideType(m_Type);
    int has_nodata = 0;
    m_Declared = GDALGetRasterNoDataValue(m_Band, &has_nodata);
    m_DeclaredApart = has_nodata && m_Wide &&
                      (std::isnan(m_Declared) || !FitsInt32(std::trunc(m_Declared)) ||
                       std::trunc(m_Declared) != m_Declared);
    m_Counting = m_Questions.count.has_value();
    m_CountValue = m_Questions.count.value_or(0);
    // Without the question, every cell is no-data to a layer of 0 alike.
    m_NoData = m_Questions.layer_nodata.value_or(0);
    m_Twin = static_cast<int32_t>(0u - static_cast<uint32_t>(m_NoData));
    m_FindCount = std::min(m_Questions.find.size(), m_Finds.size());
    m_FindsOnly = !m_Counting && !m_Questions.layer_nodata && !m_Questions.held && !m_Questions.skip;
    for (size_t k = 0; k < m_FindCount; ++k) m_Finds[k] = m_Questions.find[k];
    if (m_Questions.held) m_Held = std::make_unique<HeldValues>(m_Window);
    if (m_Questions.held && m_Questions.every_band && GDALGetRasterCount(m_Ds) > 1)
        m_Others = std::make_unique<HeldValues>(m_Window);
}

BandScan::~BandScan() = default;

// A run of |n| cells that GDAL gives as |given|, the layer reads as |whole|
// (|real| being the value it checks, |apart| where the loader sets them
// apart as no-data); |fractional| for a real with a fraction. Called for
// every run: kept small and inline.
[[gnu::always_inline]] inline void BandScan::Cells(double given, double real, int32_t whole, bool apart,
                                                   bool fractional, uint64_t n) {
    for (size_t k = 0; k < m_FindCount; ++k) m_Found[k] = m_Found[k] || given == m_Finds[k];
    // A NaN is found by a NaN.
    if (given != given)
        for (size_t k = 0; k < m_FindCount; ++k) m_Found[k] = m_Found[k] || m_Finds[k] != m_Finds[k];
    bool skipped = false;
    if (m_Questions.skip) {
        skipped = SameReal(real, *m_Questions.skip);
        m_SkipHeld = m_SkipHeld || skipped;
    }
    if (apart) return;
    if (m_Counting && whole == m_CountValue) m_Counted += n;
    // A negative cell is a border cell, outside the landscape as no-data is.
    m_Inside = m_Inside || (whole >= 0 && whole != m_NoData && whole != m_Twin);
    if (!m_Held || skipped) return;
    m_Held->Mark(AbsOf(whole));
    if (fractional) {
        m_Held->Mark(AbsOf(static_cast<int64_t>(std::trunc(real))));
        m_Held->Mark(AbsOf(static_cast<int64_t>(std::round(real))));
    }
}

// Whole numbers compared as they are, a run of equal cells at once.
template <typename T>
void BandScan::WholeRow(const uint8_t* bytes, int w) {
    const T* row = reinterpret_cast<const T*>(bytes);
    if (m_FindsOnly && sizeof(T) <= 4) {
        // Values looked for alone: each compared in the cells' own type (which
        // a double holds exactly), a loop the compiler vectorises.
        for (size_t k = 0; k < m_FindCount; ++k) {
            const double wanted = m_Finds[k];
            if (m_Found[k] || !(wanted >= static_cast<double>(std::numeric_limits<T>::lowest())) ||
                !(wanted <= static_cast<double>(std::numeric_limits<T>::max())) || wanted != std::trunc(wanted))
                continue;
            const T cell = static_cast<T>(wanted);
            if (static_cast<double>(cell) != wanted) continue;
            bool any = false;
            for (int x = 0; x < w; ++x) any |= row[x] == cell;
            m_Found[k] = any;
        }
        return;
    }
    const auto emit = [this](T v, uint64_t n) {
        const double real = static_cast<double>(v);
        bool apart = false;
        if (m_Wide)
            apart = !FitsInt32(real) || (m_DeclaredApart && real == m_Declared) ||
                    (m_DeclaredApart && m_NoData == std::numeric_limits<int32_t>::min() && real == -2147483648.0);
        Cells(real, real, apart ? 0 : static_cast<int32_t>(v), apart, false, n);
    };
    using Bits = std::make_unsigned_t<T>;
    const Bits* bits = reinterpret_cast<const Bits*>(bytes);
    for (int start = 0; start < w;) {
        const int end = RunEnd(bits, start + 1, w);
        emit(row[start], static_cast<uint64_t>(end - start));
        start = end;
    }
}

// Reals: a run of cells of the same bits at once; only a real with a
// fraction needs GDAL's rounding, which converts its row once.
template <typename T, typename Bits>
void BandScan::RealRow(const uint8_t* bytes, int w) {
    static_assert(sizeof(T) == sizeof(Bits), "a real's bits");
    const Bits* bits = reinterpret_cast<const Bits*>(bytes);
    m_Converted = false;
    const auto emit = [&](int x, uint64_t n) {
        T cell;
        std::memcpy(&cell, bytes + static_cast<size_t>(x) * sizeof(T), sizeof(T));
        const double real = static_cast<double>(cell);
        const bool apart = (m_DeclaredApart && SameReal(real, m_Declared)) || !std::isfinite(real) ||
                           !FitsInt32(real) ||
                           (m_DeclaredApart && m_NoData == std::numeric_limits<int32_t>::min() &&
                            std::lround(real) == m_NoData);
        const bool fractional = !apart && real != std::trunc(real);
        int32_t whole = 0;
        if (fractional) {
            if (!m_Converted) {
                m_Wholes.resize(static_cast<size_t>(w));
                GDALCopyWords(bytes, m_Type, sizeof(T), m_Wholes.data(), GDT_Int32, sizeof(int32_t), w);
                m_Converted = true;
            }
            whole = m_Wholes[static_cast<size_t>(x)];
        } else if (!apart) {
            whole = static_cast<int32_t>(real);
        }
        Cells(real, real, whole, apart, fractional, n);
    };
    for (int start = 0; start < w;) {
        const int end = RunEnd(bits, start + 1, w);
        emit(start, static_cast<uint64_t>(end - start));
        start = end;
    }
}

// Complex cells: their real part, as GDAL gives it and rounds it.
void BandScan::OtherRow(const uint8_t* row, int w, GDALDataType type) {
    const int size = GDALGetDataTypeSizeBytes(type);
    m_Reals.resize(static_cast<size_t>(w));
    m_Wholes.resize(static_cast<size_t>(w));
    GDALCopyWords(row, type, size, m_Reals.data(), GDT_Float64, sizeof(double), w);
    GDALCopyWords(row, type, size, m_Wholes.data(), GDT_Int32, sizeof(int32_t), w);
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
        const double real = m_Reals[x];
        const bool apart = m_Wide && ((m_DeclaredApart && SameReal(real, m_Declared)) || !std::isfinite(real) ||
                                      !FitsInt32(real));
        Cells(real, real, m_Wholes[x], apart, !apart && real != std::trunc(real), 1);
    }
}

// Another band's cells, for the values held alone.
void BandScan::MarkOther(const uint8_t* row, int w, GDALRasterBandH band) {
    const GDALDataType type = GDALGetRasterDataType(band);
    m_Reals.resize(static_cast<size_t>(w));
    if (HoldsSignedBytes(band)) {
        for (int x = 0; x < w; ++x) m_Reals[static_cast<size_t>(x)] = static_cast<int8_t>(row[x]);
    } else {
        GDALCopyWords(row, type, GDALGetDataTypeSizeBytes(type), m_Reals.data(), GDT_Float64, sizeof(double), w);
    }
    const std::optional<double>& skip = m_Questions.skip;
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
        const double v = m_Reals[x];
        if (x > 0 && v == m_Reals[x - 1]) continue;
        if ((skip && SameReal(v, *skip)) || !std::isfinite(v) || !FitsInt32(v)) continue;
        const double part = std::trunc(v);
        m_Others->Mark(AbsOf(static_cast<int64_t>(part)));
        if (part != v) m_Others->Mark(AbsOf(static_cast<int64_t>(std::round(v))));
    }
}

// Bytes and 16-bit cells were counted by value: each value is looked at once.
void BandScan::Finish() {
    for (size_t raw = 0; raw < m_Histogram.size(); ++raw) {
        const uint64_t n = m_Histogram[raw];
        if (n == 0) continue;
        double given = static_cast<double>(raw);
        int32_t whole = static_cast<int32_t>(raw);
        if (m_Type == GDT_Int16) whole = static_cast<int16_t>(static_cast<uint16_t>(raw));
        if (m_SignedBytes) whole = static_cast<int8_t>(static_cast<uint8_t>(raw));
        if (m_Type == GDT_Int16) given = whole;
        // GDAL gives signed bytes by their unsigned byte; the layer reads them by their sign.
        Cells(given, whole, whole, false, false, n);
    }
    m_Histogram.clear();
}

bool BandScan::Read() {
    if (!m_Band) return false;
    const int bands = GDALGetRasterCount(m_Ds);
    const int cols = GDALGetRasterXSize(m_Ds);
    const int rows = GDALGetRasterYSize(m_Ds);
    const bool by_value = m_Type == GDT_Byte || m_Type == GDT_UInt16 || m_Type == GDT_Int16;
    if (by_value) m_Histogram.assign(m_Type == GDT_Byte ? 256 : 65536, 0);
    const auto block_size = [this](int b) {
        int bc = 0, br = 0;
        GDALGetBlockSize(GDALGetRasterBand(m_Ds, b), &bc, &br);
        return std::pair<int, int>(std::max(bc, 1), std::max(br, 1));
    };
    // The band's own block size first, with every other band of that size
    // (interleaved bands come in one read); the others after, where asked.
    std::vector<std::pair<int, int>> sizes{block_size(m_BandNo)};
    if (m_Others)
        for (int b = 1; b <= bands; ++b)
            if (std::find(sizes.begin(), sizes.end(), block_size(b)) == sizes.end()) sizes.push_back(block_size(b));
    std::vector<uint8_t> block;
    for (const std::pair<int, int>& size : sizes) {
        std::vector<int> group;
        for (int b = 1; b <= bands; ++b)
            if ((b == m_BandNo || m_Others) && block_size(b) == size) group.push_back(b);
        const int across = (cols + size.first - 1) / size.first;
        const int down = (rows + size.second - 1) / size.second;
        for (int by = 0; by < down; ++by)
            for (int bx = 0; bx < across; ++bx) {
                for (const int b : group) {
                    GDALRasterBandH band = GDALGetRasterBand(m_Ds, b);
                    const GDALDataType type = GDALGetRasterDataType(band);
                    const int cell = GDALGetDataTypeSizeBytes(type);
                    int w = 0, h = 0;
                    block.resize(static_cast<size_t>(size.first) * static_cast<size_t>(size.second) *
                                 static_cast<size_t>(cell));
                    CPLErrorReset();
                    if (GDALGetActualBlockSize(band, bx, by, &w, &h) != CE_None ||
                        GDALReadBlock(band, bx, by, block.data()) != CE_None) {
                        m_FailedRow = static_cast<int32_t>(
                            std::min<int64_t>(static_cast<int64_t>(by) * size.second, rows - 1));
                        const char* text = CPLGetLastErrorMsg();
                        m_FailureText = text ? text : "";
                        m_Histogram.clear();
                        return false;
                    }
                    // Once a cell inside the landscape is met and nothing else
                    // is asked, the rest is read only for whether it can be.
                    if (b == m_BandNo && !by_value && m_Inside && !m_Counting && !m_Held && m_FindCount == 0)
                        continue;
                    for (int y = 0; y < h; ++y) {
                        const uint8_t* row = block.data() + static_cast<size_t>(y) * size.first * cell;
                        if (b != m_BandNo) {
                            MarkOther(row, w, band);
                            continue;
                        }
                        switch (m_Type) {
                            case GDT_Byte:
                                for (int x = 0; x < w; ++x) ++m_Histogram[row[x]];
                                break;
                            case GDT_UInt16:
                            case GDT_Int16: {
                                const uint16_t* cells = reinterpret_cast<const uint16_t*>(row);
                                for (int x = 0; x < w; ++x) ++m_Histogram[cells[x]];
                                break;
                            }
                            case GDT_Int32: WholeRow<int32_t>(row, w); break;
                            case GDT_UInt32: WholeRow<uint32_t>(row, w); break;
                            case GDT_Int64: WholeRow<int64_t>(row, w); break;
                            case GDT_UInt64: WholeRow<uint64_t>(row, w); break;
                            case GDT_Float32: RealRow<float, uint32_t>(row, w); break;
                            case GDT_Float64: RealRow<double, uint64_t>(row, w); break;
                            default: OtherRow(row, w, m_Type); break;
                        }
                    }
                }
                // The blocks of interleaved bands GDAL cached with these.
                if (bands > 1)
                    for (int b = 1; b <= bands; ++b)
                        if (block_size(b) == size)
                            GDALRasterBand::FromHandle(GDALGetRasterBand(m_Ds, b))->FlushBlock(bx, by, FALSE);
            }
    }
    if (by_value) Finish();
    return true;
}

std::optional<int64_t> BandScan::FreeValue(const std::vector<int64_t>& also, bool every_band) {
    if (!m_Held) return std::nullopt;
    GDALRasterBandH copied = every_band ? GDALGetRasterBand(m_Ds, 1) : m_Band;
    const GDALDataType type = GDALGetRasterDataType(copied);
    const bool singles = type == GDT_Float32 || type == GDT_CFloat32;
    const auto exact = [singles](int64_t a) {
        return !singles || static_cast<double>(static_cast<float>(a)) == static_cast<double>(a);
    };
    HeldValues held = *m_Held;
    if (every_band && m_Others) held.Merge(*m_Others);
    for (const int64_t a : also) held.Mark(a);
    if (const std::optional<int64_t> free = held.FirstFree(exact)) return free;
    int64_t above = held.Largest() + 1;
    if (singles) {
        float single = static_cast<float>(above);
        if (static_cast<double>(single) < static_cast<double>(above))
            single = std::nextafter(single, std::numeric_limits<float>::infinity());
        above = static_cast<int64_t>(single);
    }
    if (above <= INT32_MAX) return above;
    // Every whole number a Float32 cell holds above 2^24 is not in every span.
    const std::optional<int64_t> span =
        held.SpanWithFree(HeldValues::kValues, singles ? int64_t{1} << 24 : int64_t{INT32_MAX} + 1);
    if (!span) return std::nullopt;
    BandQuestions again_asked;
    again_asked.held = true;
    again_asked.skip = m_Questions.skip;
    again_asked.every_band = every_band;
    BandScan again(m_Ds, m_BandNo, again_asked, *span);
    if (!again.Read()) return std::nullopt;
    HeldValues window = *again.m_Held;
    if (again.m_Others) window.Merge(*again.m_Others);
    for (const int64_t a : also) window.Mark(a);
    return window.FirstFree(exact);
}

}  // namespace vlm_io
