// make_bench_model: writes the inputs and the model file of a benchmark run
// for the console program, so that a run is timed as a user starts it:
//
//     make_bench_model whole|fragmented|tiles|points <folder> [size [columns]]
//     /usr/bin/time -v vlm_cmd -m <the model printed>
//
// whole: the generated landscape of bench_wholerun (size x size, default
// 4000, or size rows of the given columns) with every metric under the
// 8-cell rule, results in <folder>/run.*.
// fragmented: the shipped example's model on a map of two-cell patches in
// four classes, no two of a class touching (size x size, default 1500: 1.1 M
// patches), whose memory is mostly its patches', results in
// <folder>/out/fragmented.*.
// tiles, points: the example landscape of bench_sampling (size x size cells
// of 10 m, default 4000) with the three levels; tiles of 100 x 100 cells, or
// a point every 100 cells with a window of 101 x 101 cells around it, results
// in <folder>/out/land.*.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console_log.h"
#include "example_model.h"
#include "gen_landscape.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"
#include "wholerun.h"

namespace {

std::string WholeRun(const std::filesystem::path& folder, int32_t rows, int32_t cols, std::string& error) {
    vlmgen::GenParams p;
    p.rows = rows;
    p.cols = cols;
    p.classes = 6;
    p.seed = 20261212;
    p.feature = 12.0;
    p.detail = 0.225;
    return vlmgen::WriteWholeRunModel(vlmgen::GenerateLandscape(p), vlmgen::WholeRunParams(), folder.string(), error);
}

// Dominoes of two cells along the rows, the classes 1 to 4 alternating so that
// no two of a class touch, not even by a corner.
vlmgen::Grid Dominoes(int32_t rows, int32_t cols) {
    vlmgen::Grid grid;
    grid.rows = rows;
    grid.cols = cols;
    grid.cell_size = 30.0;
    grid.values.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) grid.at(r, c) = 1 + 2 * (r % 2) + (c / 2) % 2;
    return grid;
}

// The example's whole-landscape model on a map of dominoes.
std::string Fragmented(const std::filesystem::path& folder, int32_t rows, int32_t cols, std::string& error) {
    vlmexample::ExampleSpec spec;
    spec.name = "fragmented";
    spec.rows = rows;
    spec.cols = cols;
    spec.force = true;
    spec.output_base = folder / "out" / "fragmented";
    vlmexample::ExampleFiles files;
    std::error_code ec;
    std::filesystem::create_directories(folder / "out", ec);
    if (!vlmexample::MakeExample(folder, spec, &files) ||
        !vlmgen::WriteGeoTiff(Dominoes(rows, cols), files.raster.string())) {
        error = "cannot write the example into " + folder.string();
        return {};
    }
    return files.model.string();
}

std::string Sampling(const std::filesystem::path& folder, int32_t size, bool tiles, std::string& error) {
    vlmexample::ExampleSpec spec;
    spec.name = "land";
    spec.rows = spec.cols = size;
    spec.cell_size = 10.0;
    spec.force = true;
    spec.output_base = folder / "out" / "land";
    vlmexample::ExampleFiles files;
    if (!vlmexample::MakeExample(folder, spec, &files)) {
        error = "cannot write the example into " + folder.string();
        return {};
    }
    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
    if (!model) {
        error = "cannot build the example model";
        return {};
    }
    model->set_AnalysisType(tiles ? vlm::atXUNI : vlm::atPUPP);
    for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
        model->set_Option(id, true);
    if (tiles) {
        model->set_NumericInt(vlm::TILE_SIZE_XUNI, 1000);  // 100 cells of 10 m
    } else {
        const std::filesystem::path points = folder / "points.vpl";
        std::ofstream table(points);
        table << "VPL_TABLE\n";
        int32_t id = 0;
        for (int32_t i = 0; 50 + 100 * i < size; ++i)
            for (int32_t j = 0; 50 + 100 * j < size; ++j)
                table << "[" << ++id << " : " << 50 + 100 * i << " : " << 50 + 100 * j << "] ";
        table << "\n";
        model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 1000);  // radius 50 cells
        model->set_Option(vlm::PUPP_USE_GRID, false);
        model->set_String(vlm::PUPP_TABLE_PATH, vlm::FromUtf8(points.string()));
    }
    const std::filesystem::path path = folder / (tiles ? "tiles.vmd" : "points.vmd");
    if (!vlmexample::SaveModel(model, path)) {
        error = "cannot write the model " + path.string();
        return {};
    }
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    const bool fragmented = argc >= 3 && std::strcmp(argv[1], "fragmented") == 0;
    if (argc < 3 || (std::strcmp(argv[1], "whole") != 0 && std::strcmp(argv[1], "tiles") != 0 &&
                     std::strcmp(argv[1], "points") != 0 && !fragmented)) {
        std::fprintf(stderr, "usage: %s whole|fragmented|tiles|points <folder> [size [columns]]\n", argv[0]);
        return 2;
    }
    const int32_t size = argc > 3 ? std::atoi(argv[3]) : fragmented ? 1500 : 4000;
    const int32_t cols = argc > 4 ? std::atoi(argv[4]) : size;
    if (size < 100 || cols < 100) {
        std::fprintf(stderr, "the size must be 100 cells or more\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(argv[2], ec);
    std::filesystem::create_directories(folder, ec);
    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::ISession> session = vlm::create_Session(vlm::MakeConsoleUI());
    vlm::set_Session(session);
    std::string error;
    const std::string model = fragmented ? Fragmented(folder, size, cols, error)
                              : std::strcmp(argv[1], "whole") == 0
                                  ? WholeRun(folder, size, cols, error)
                                  : Sampling(folder, size, std::strcmp(argv[1], "tiles") == 0, error);
    vlm::set_Session(nullptr);
    if (model.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", model.c_str());
    return 0;
}
