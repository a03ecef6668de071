// A deterministic landscape generator for tests, benchmarks and examples:
// smoothed value noise cut into k equally frequent classes, with optional
// background and no-data regions. The same parameters always give the same
// grid, on every platform (the noise uses its own integer hash).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {
class ILayer_INT32;
}

namespace vlmgen {

struct GenParams {
    int32_t rows = 100;
    int32_t cols = 100;
    int32_t classes = 6;            // foreground classes, values first_class_value, +1, ...
    uint64_t seed = 1;
    double feature = 8.0;           // lattice spacing of the coarse noise, in cells
    double detail = 0.35;           // weight of the fine noise (lattice spacing feature / 4)
    double background_share = 0.0;  // share of cells given the background value
    double nodata_share = 0.0;      // share of cells given the no-data value (in blobs)
    int32_t first_class_value = 1;
    int32_t nodata_value = 9999;
    int32_t background_value = 999;
    double cell_size = 1.0;
};

// A grid of class values in row-major order (no frame).
struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<int32_t> values;
    double cell_size = 1.0;
    int32_t nodata_value = 9999;
    int32_t background_value = 999;

    int32_t& at(int32_t r, int32_t c) { return values[static_cast<size_t>(r) * cols + c]; }
    int32_t at(int32_t r, int32_t c) const { return values[static_cast<size_t>(r) * cols + c]; }
};

Grid GenerateLandscape(const GenParams& params);

// A grid from rows of text, one character per cell: '.' the background
// value, '#' the no-data value, a digit d the class value d, a letter
// (a-z) the class value 10 + its position (a = 10), an upper-case letter
// A to I the negative class value -1 to -9 (a cell outside the landscape).
Grid GridFromText(const std::vector<std::string>& rows, int32_t nodata_value = 9999,
                  int32_t background_value = 999, double cell_size = 1.0);

// Uniform random class values 1..classes (no smoothing); for property tests.
Grid RandomGrid(int32_t rows, int32_t cols, int32_t classes, uint64_t seed, double background_share = 0.0,
                double nodata_share = 0.0);

// An integer class layer of the grid (frame width 1), census filled.
std::shared_ptr<vlm::ILayer_INT32> MakeClassLayer(const Grid& grid);

// Headerless ASCII grid: one line of blank-separated values per row.
bool WriteAsciiGrid(const Grid& grid, const std::string& path);

// Single-band 32-bit integer GeoTIFF with the no-data value and a
// georeference of the cell size (upper left corner at 0, rows * cell size).
bool WriteGeoTiff(const Grid& grid, const std::string& path);

}  // namespace vlmgen
