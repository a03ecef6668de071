// The deterministic landscape generator.
#include "gen_landscape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <gdal.h>
#include <cpl_conv.h>
#include <cpl_error.h>

#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"

namespace vlmgen {

namespace {

// Mixes a 64-bit value into a well-spread hash using unsigned arithmetic only, which wraps by
// definition, so a given input always gives the same bits.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform value in [0, 1) of a lattice point.
double Lattice(uint64_t seed, int64_t ix, int64_t iy) {
    // Hashes the row index, folds the result into the scaled column index, then into the seed, so
    // neighbouring lattice points get unrelated values; negative indices wrap to large unsigned
    // values and still hash.
    const uint64_t h = SplitMix(seed ^ SplitMix(static_cast<uint64_t>(ix) * 0x100000001B3ull ^
                                                SplitMix(static_cast<uint64_t>(iy))));
    // The shift leaves 53 bits, and scaling them keeps the result strictly below 1.
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Smooth step: 0 at 0, 1 at 1 and flat at both ends, so the noise shows no creases along lattice
// lines; t = 0.5 gives 0.25 * 2 = 0.5.
double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise: bilinear interpolation of lattice values with a smooth step.
double Noise(uint64_t seed, double x, double y) {
    // Floor rather than truncation, so negative coordinates still pick the lattice cell below
    // them.
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double a = Lattice(seed, ix, iy), b = Lattice(seed, ix + 1, iy);
    const double c = Lattice(seed, ix, iy + 1), d = Lattice(seed, ix + 1, iy + 1);
    // Blends along x on the lower and upper lattice rows, then between those rows along y; being a
    // blend of values in [0, 1), the result stays in that range.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Cut points splitting `field` into equal shares (by sorting a sample).
std::vector<double> Quantiles(const std::vector<double>& field, int32_t parts) {
    std::vector<double> sample;
    // Keeps about 200000 samples at most: a 1000 x 1000 field gives step 5, and fields under
    // 400000 values give step 1, so every value is used.
    const size_t step = std::max<size_t>(1, field.size() / 200000);
    for (size_t i = 0; i < field.size(); i += step) sample.push_back(field[i]);
    std::sort(sample.begin(), sample.end());
    std::vector<double> cuts;
    // Returns parts - 1 cuts; with 6 parts and 200000 samples they sit at sorted indices 33333,
    // 66666, 100000, 133333 and 166666, and one part gives no cuts, so every cell lands in one
    // class.
    for (int32_t k = 1; k < parts; ++k) cuts.push_back(sample[sample.size() * k / parts]);
    return cuts;
}

}  // namespace

Grid GenerateLandscape(const GenParams& p) {
    Grid g;
    g.rows = p.rows;
    g.cols = p.cols;
    g.cell_size = p.cell_size;
    g.nodata_value = p.nodata_value;
    g.background_value = p.background_value;
    const size_t n = static_cast<size_t>(p.rows) * static_cast<size_t>(p.cols);
    std::vector<double> field(n);
    // The spacing is held at one cell or more, which also keeps the divisions below away from
    // zero.
    const double f = std::max(1.0, p.feature);
    // Three seeds from consecutive values: the coarse field, the fine field and the background and
    // no-data mask.
    const uint64_t s1 = SplitMix(p.seed), s2 = SplitMix(p.seed + 1), s3 = SplitMix(p.seed + 2);
    for (int32_t r = 0; r < p.rows; ++r) {
        for (int32_t c = 0; c < p.cols; ++c) {
            // The sum can exceed 1; only its order matters, since the classes come from quantiles.
            field[static_cast<size_t>(r) * p.cols + c] =
                Noise(s1, c / f, r / f) + p.detail * Noise(s2, c * 4.0 / f, r * 4.0 / f);
        }
    }
    const int32_t classes = std::max(1, p.classes);
    const std::vector<double> cuts = Quantiles(field, classes);
    g.values.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Counts the cuts not above the value, giving 0 to classes - 1; a value equal to a cut
        // goes to the higher class.
        const int32_t k = static_cast<int32_t>(std::upper_bound(cuts.begin(), cuts.end(), field[i]) - cuts.begin());
        // With first_class_value 1 and 6 classes the values run from 1 to 6.
        g.values[i] = p.first_class_value + k;
    }
    // Background and no-data come from fields of their own, so that they
    // form regions across the classes.
    if (p.background_share > 0.0 || p.nodata_share > 0.0) {
        std::vector<double> other(n);
        for (int32_t r = 0; r < p.rows; ++r)
            for (int32_t c = 0; c < p.cols; ++c)
                other[static_cast<size_t>(r) * p.cols + c] = Noise(s3, c / (2.0 * f), r / (2.0 * f));
        std::vector<double> sorted = other;
        std::sort(sorted.begin(), sorted.end());
        const auto cut_at = [&](double share) {
            // share * size reaches size when the share is 1, so the index is held at the last
            // element.
            const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(share * sorted.size()));
            return sorted[i];
        };
        // -1 and 2 lie outside the noise range, so a zero share marks no cell.
        const double bg_cut = p.background_share > 0.0 ? cut_at(p.background_share) : -1.0;
        // No-data comes from the top of the mask field and background from the bottom; if the
        // shares overlap, the no-data test runs second and wins.
        const double nd_cut = p.nodata_share > 0.0 ? cut_at(1.0 - p.nodata_share) : 2.0;
        for (size_t i = 0; i < n; ++i) {
            if (other[i] < bg_cut) g.values[i] = p.background_value;
            if (other[i] > nd_cut) g.values[i] = p.nodata_value;
        }
    }
    return g;
}

Grid GridFromText(const std::vector<std::string>& rows, int32_t nodata_value, int32_t background_value,
                  double cell_size) {
    Grid g;
    g.rows = static_cast<int32_t>(rows.size());
    // Columns come from the first row; shorter later rows leave their tail as background and
    // longer ones are cut.
    g.cols = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    g.cell_size = cell_size;
    g.nodata_value = nodata_value;
    g.background_value = background_value;
    g.values.assign(static_cast<size_t>(g.rows) * g.cols, background_value);
    for (int32_t r = 0; r < g.rows; ++r) {
        for (int32_t c = 0; c < g.cols && c < static_cast<int32_t>(rows[r].size()); ++c) {
            const char ch = rows[r][c];
            // Any other character, such as '.' or an upper-case letter past 'I', stays background.
            int32_t v = background_value;
            if (ch == '#')
                v = nodata_value;
            else if (ch >= '0' && ch <= '9')
                v = ch - '0';
            else if (ch >= 'a' && ch <= 'z')
                v = 10 + (ch - 'a');
            else if (ch >= 'A' && ch <= 'I')
                v = -(1 + (ch - 'A'));
            g.at(r, c) = v;
        }
    }
    return g;
}

Grid RandomGrid(int32_t rows, int32_t cols, int32_t classes, uint64_t seed, double background_share,
                double nodata_share) {
    Grid g;
    g.rows = rows;
    g.cols = cols;
    g.values.resize(static_cast<size_t>(rows) * cols);
    // One hash step per cell decides background, no-data or a class; the class takes a second hash
    // of that state, and classes must be at least 1 as the divisor.
    uint64_t state = SplitMix(seed);
    for (auto& v : g.values) {
        state = SplitMix(state);
        const double u = static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
        if (u < background_share)
            v = g.background_value;
        else if (u < background_share + nodata_share)
            v = g.nodata_value;
        else
            v = 1 + static_cast<int32_t>(SplitMix(state ^ 0x5555) % static_cast<uint64_t>(classes));
    }
    return g;
}

std::shared_ptr<vlm::ILayer_INT32> MakeClassLayer(const Grid& grid) {
    auto info = std::make_shared<vlm::CLayer_INFO<int32_t>>(L"", L"", vlm::LAYER_INFO_LIB_BUILTIN);
    info->set_RowCount(grid.rows);
    info->set_ColCount(grid.cols);
    info->set_CellSize(grid.cell_size);
    info->set_NoDataValue(grid.nodata_value);
    info->set_BackgroundValue(grid.background_value);
    std::shared_ptr<vlm::ILayer_INT32> layer = vlm::create_Layer_INT32MEM(info);
    // Rows are put from the layer's first row number, so grid row 0 lands on the first row
    // whatever frame the layer has.
    const int32_t row0 = layer->get_RowBgn();
    for (int32_t r = 0; r < grid.rows; ++r) layer->PutRow(row0 + r, grid.values.data() + static_cast<size_t>(r) * grid.cols);
    return layer;
}

bool WriteAsciiGrid(const Grid& grid, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (int32_t r = 0; r < grid.rows && ok; ++r) {
        for (int32_t c = 0; c < grid.cols; ++c) {
            // A negative return from fprintf stops this row, and ok then stops the remaining rows.
            if (std::fprintf(f, c == 0 ? "%d" : " %d", grid.at(r, c)) < 0) {
                ok = false;
                break;
            }
        }
        if (ok && std::fputc('\n', f) == EOF) ok = false;
    }
    // A failed close also counts as failure, since buffered output may only be written there.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool WriteGeoTiff(const Grid& grid, const std::string& path) {
    GDALAllRegister();
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    if (!drv) return false;
    CPLErrorReset();
    GDALDatasetH ds = GDALCreate(drv, path.c_str(), grid.cols, grid.rows, 1, GDT_Int32, nullptr);
    if (!ds) return false;
    // Origin x at 0, cell width, top edge at rows * cell size, and a negative height so rows run
    // downward.
    double gt[6] = {0.0, grid.cell_size, 0.0, grid.rows * grid.cell_size, 0.0, -grid.cell_size};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, grid.nodata_value);
    // Writes the whole grid in one call; GF_Write only reads the buffer, the cast just fits the
    // non-const parameter.
    const CPLErr err = GDALRasterIO(band, GF_Write, 0, 0, grid.cols, grid.rows,
                                    const_cast<int32_t*>(grid.values.data()), grid.cols, grid.rows, GDT_Int32, 0, 0);
    // The strips reach the disk only on the flush and the close: a full disk
    // shows there alone, and a file cut short must not count as written.
    GDALFlushCache(ds);
    bool written = err == CE_None && CPLGetLastErrorType() < CE_Failure;
    GDALClose(ds);
    // Checked again after the close, since errors raised while closing show only there.
    return written && CPLGetLastErrorType() < CE_Failure;
}

}  // namespace vlmgen
