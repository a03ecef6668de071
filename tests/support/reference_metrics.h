// A plain, slow reference computation of patch, class and landscape metrics
// of a class grid, written straight from the metric definitions. Tests use it
// to check the values that the engines write; it shares no code with the
// scanner, the landscape phases or the analyst.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"

namespace vlmref {

struct RefParams {
    int32_t rule = 8;              // 4 or 8 cell neighbourhood
    double cell_size = 1.0;        // metres
    double background_share = 0;   // share of background edges counted (0..1)
    double edge_depth = -1;        // fixed edge depth in metres (< 0: no core areas)
    double search_radius = -1;     // metres (< 0: no proximity)
    double threshold = -1;         // join distance in metres (< 0: no connectance)
    double max_classes = -1;       // maximum class number (< 0: no relative richness)
    // Edge contrast and similarity of two class values (the background by its
    // value); empty: no contrast, no similarity metrics.
    std::function<double(int32_t, int32_t)> contrast;
    std::function<double(int32_t, int32_t)> similarity;
};

// Expected value of one metric: empty when the metric is not available.
typedef std::optional<double> Expected;
typedef std::map<std::wstring, Expected> MetricRow;  // plain acronym -> value

struct RefPatch {
    int32_t id = 0;
    int32_t cls = 0;  // class value
    double area = 0;  // cells
    double int_like = 0, int_true = 0, int_back = 0, ext_like = 0, ext_true = 0, ext_back = 0;
    double perim = 0;  // edge sides
    double shape = 0, para = 0, frac = 0, contig = 0, gyrate = 0;  // gyrate in cells
    double core = 0;
    std::vector<double> core_areas;
    double enn = -1;  // cells
    double circum = 0;
    double prox = 0;
    double simi = 0;
    double econ = 0;    // contrast-weighted edge sides
    double border = 0;  // contrast of the sides facing background or cells outside the landscape
    std::vector<std::pair<int32_t, int32_t>> cells;       // (row, col), grid coordinates
    std::vector<std::pair<int32_t, int32_t>> edge_cells;  // (row, col)
};

// One row of the class adjacency table: sides of the class's patches facing
// each other class (inside the landscape or not), like sides, background sides.
struct RefAdjacencyRow {
    std::map<int32_t, double> other;
    double like = 0;
    double back = 0;
};

struct RefResult {
    std::map<int32_t, MetricRow> patches;       // patch id -> row
    std::map<int32_t, MetricRow> classes;       // class value -> row
    MetricRow landscape;
    std::vector<RefPatch> patch_records;        // by id - 1
    std::vector<int32_t> patch_id_grid;         // row-major, 0 outside patches
    std::map<int32_t, RefAdjacencyRow> adjacency;  // every foreground class of the class list
};

// Labels the grid (positive class values; background_value inside
// background; nodata_value outside the landscape; a negated class value a
// cell of that class outside the landscape) and computes every metric the tests
// compare. Rows hold the plain acronyms of their level.
RefResult ComputeReference(const vlmgen::Grid& grid, const RefParams& params);

}  // namespace vlmref
