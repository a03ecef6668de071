// The whole-landscape run end to end, as a user starts it: a generated
// landscape written as a GeoTIFF, every metric selected (edge depth, search
// radius, threshold distance and the class-pair tables set), the engine run
// and the automatic save of the result files. Shared by the whole-run
// benchmark and the tests that hold the result files byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gen_landscape.h"

namespace vlmgen {

struct WholeRunParams {
    int32_t rule = 8;          // neighbour rule, 4 or 8
    bool patch_level = true;   // patch rows (and the .patch file)
    bool class_level = true;
    bool landscape_level = true;
    std::function<void()> on_start;  // called once the input files are written, just before the run
};

struct WholeRunResult {
    bool ok = false;
    std::string error;   // what failed when !ok
    std::string base;    // base path of the result files (".patch", ".class", ".land", ".adj" appended)
    double seconds = 0;  // run and save, the input file already written
};

// The stages of the same run timed one by one (seconds): loading the input
// raster, labelling, phases I to III, the analyst storing the values into a
// result set, and saving the result files.
struct WholeRunStages {
    bool ok = false;
    std::string error;
    double load = 0, label = 0, phases = 0, store = 0, write = 0;
    double phase1 = 0;  // of `phases`: phase I (patch level) alone
};

// Writes the grid and its class-pair tables into `folder`, runs the
// whole-landscape analysis on it and saves the result files under
// `folder`/run. Installs (and afterwards restores) its own session and a
// quiet log.
WholeRunResult RunWholeLandscape(const Grid& grid, const WholeRunParams& params, const std::string& folder);

// Writes the grid, its class-pair tables and the model of the same run
// (results under `folder`/run) into `folder` as land.tif and wholerun.vmd,
// for the console program; the model's path, empty on failure (error says why).
std::string WriteWholeRunModel(const Grid& grid, const WholeRunParams& params, const std::string& folder,
                               std::string& error);

// The same run stage by stage, through the engine's own calls (results saved under `folder`/stages).
WholeRunStages TimeWholeRunStages(const Grid& grid, const WholeRunParams& params, const std::string& folder);

}  // namespace vlmgen
