// One reading of a band's cells that answers every question a check has of
// them (a value's cells as the layer reads them, whether a cell is left
// inside the landscape, values held, a free value), at the cost of one read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdal.h>

#include "held_values.h"

namespace vlm_io {

// Whether a real, once GDAL has rounded it to a whole number, still fits a
// 32-bit integer.
inline bool FitsInt32(double value) { return value > -2147483648.5 && value < 2147483647.5; }

// Whether the loader reads a band of |type| as reals as well, setting apart
// the cells that no 32-bit integer holds.
bool IsWideType(GDALDataType type);

// The cells of signed bytes, which GDAL hands out as their unsigned byte.
bool HoldsSignedBytes(GDALRasterBandH band);

// What a check asks of a band's cells; only what is asked is worked out.
struct BandQuestions {
    static constexpr size_t kFinds = 4;
    // The value whose cells are counted as the layer reads them: signed
    // bytes by their sign, a real by the whole number GDAL rounds it to, a
    // wide band's cells the loader reads as no-data (no number, none of 32
    // bits, its own declared value beyond whole 32-bit numbers) left out.
    std::optional<int32_t> count;
    // The layer's no-data value, for whether a cell is left inside the
    // landscape (one the layer reads as a class or as background).
    std::optional<int32_t> layer_nodata;
    // Values looked for as GDAL gives the cells as reals (a NaN finds NaN).
    std::vector<double> find;
    // The absolute values the cells hold, as the layer reads them (a real by
    // its whole part and by the whole number it rounds to), gathered for a
    // free value; the cells of |skip| left out; of every band where
    // |every_band| (bands of one block size read together).
    bool held = false;
    std::optional<double> skip;
    bool every_band = false;
};

// Reads the band |band_no| of |ds| once from its start, block by block into
// one buffer of its own past GDAL's cache (the blocks GDAL caches of
// interleaved bands dropped as it goes), so that its memory grows neither
// with the map's size nor with its width; each cell converted at most once.
// A caller that reaches the PCRaster library holds its lock around Read().
class BandScan {
public:
    BandScan(GDALDatasetH ds, int band_no, BandQuestions questions, int64_t window = 1);
    ~BandScan();
    BandScan(const BandScan&) = delete;
    BandScan& operator=(const BandScan&) = delete;

    // False when a block cannot be read: nothing then is known of the cells.
    bool Read();
    // The first row of the block that could not be read (-1: none), and GDAL's words.
    int32_t FailedRow() const { return m_FailedRow; }
    const std::string& FailureText() const { return m_FailureText; }

    uint64_t Counted() const { return m_Counted; }
    bool Found(size_t k) const { return k < m_Found.size() && m_Found[k]; }
    bool Inside() const { return m_Inside; }
    // Whether a cell of the band held the value |skip|.
    bool SkipHeld() const { return m_SkipHeld; }
    // The smallest absolute value from 1 up that no cell of the band (of
    // every band where |every_band|) holds, nor any of |also|, and that the
    // cell type of the band a copy keeps (the first, for every band) holds
    // exactly; where every one from 1 to 2^20 is held, the next one above
    // them all, the map being read a second time for a window of values
    // fewer cells hold than it has values only where the largest held is the
    // largest of 32 bits. None when no value is free or a read fails.
    std::optional<int64_t> FreeValue(const std::vector<int64_t>& also, bool every_band);

private:
    void Cells(double given, double real, int32_t whole, bool apart, bool fractional, uint64_t n);
    template <typename T>
    void WholeRow(const uint8_t* row, int w);
    template <typename T, typename Bits>
    void RealRow(const uint8_t* row, int w);
    void OtherRow(const uint8_t* row, int w, GDALDataType type);
    void MarkOther(const uint8_t* row, int w, GDALRasterBandH band);
    void Finish();

    GDALDatasetH m_Ds;
    int m_BandNo;
    BandQuestions m_Questions;
    int64_t m_Window;
    GDALRasterBandH m_Band = nullptr;
    GDALDataType m_Type = GDT_Unknown;
    bool m_SignedBytes = false;
    bool m_Wide = false;
    bool m_DeclaredApart = false;
    double m_Declared = 0.0;
    int32_t m_NoData = 0;
    int32_t m_Twin = 0;
    int32_t m_CountValue = 0;
    bool m_Counting = false;
    bool m_FindsOnly = false;  // nothing asked but values looked for
    std::array<double, BandQuestions::kFinds> m_Finds{};
    size_t m_FindCount = 0;
    std::array<bool, BandQuestions::kFinds> m_Found{};

    int32_t m_FailedRow = -1;
    std::string m_FailureText;
    uint64_t m_Counted = 0;
    bool m_Inside = false;
    bool m_SkipHeld = false;
    std::unique_ptr<HeldValues> m_Held;    // the band's
    std::unique_ptr<HeldValues> m_Others;  // the other bands'
    std::vector<uint64_t> m_Histogram;     // a band of bytes or 16-bit cells, by raw value
    std::vector<int32_t> m_Wholes;         // a row of reals as GDAL rounds them
    std::vector<double> m_Reals;
    bool m_Converted = false;
};

}  // namespace vlm_io
