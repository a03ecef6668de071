// Writes the models a sweep of memory limits runs (bench/memory_sweep.sh):
// generated maps with their tables and one model file per case, each a run
// whose memory is mostly of one kind (cells, patches, window rasters,
// result sets), so that the limit at which one thread runs can be set
// against the limit at which more do.
//
//     make_memory_cases <folder> [case...]
//
// prints "<case> <model file>" for every case written.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "gen_landscape.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

// Dominoes of two cells along the rows in the classes 1 to 4, no two of a
// class touching: a patch for every two cells.
vlmgen::Grid Dominoes(int32_t side) {
    vlmgen::Grid grid;
    grid.rows = grid.cols = side;
    grid.values.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) grid.at(r, c) = 1 + 2 * (r % 2) + (c / 2) % 2;
    grid.cell_size = 30.0;
    return grid;
}

void EveryLevel(vlm::IModel_CAT& m) {
    for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id) m.set_Option(id, true);
}

struct Case {
    const char* name;
    int32_t side;      // of the generated map
    bool dominoes;     // else the example's smoothed noise
    std::function<void(vlm::IModel_CAT&)> edit;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"dominoes800", 800, true,
         [](vlm::IModel_CAT& m) { m.set_Option(vlm::GENERATE_PATCH_ID_FILE, true); }},
        {"whole1000", 1000, false, [](vlm::IModel_CAT& m) { EveryLevel(m); }},
        {"square556", 556, false,
         [](vlm::IModel_CAT& m) {
             m.set_AnalysisType(vlm::atXMWA);
             EveryLevel(m);
             m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
             m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, 21 * 30);
         }},
        {"round556", 556, false,
         [](vlm::IModel_CAT& m) {
             m.set_AnalysisType(vlm::atXMWA);
             EveryLevel(m);
             m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksCircle);
             m.set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, 10 * 30);
         }},
        {"tiles1000", 1000, false,
         [](vlm::IModel_CAT& m) {
             m.set_AnalysisType(vlm::atXUNI);
             EveryLevel(m);
             m.set_NumericInt(vlm::TILE_SIZE_XUNI, 3000);
             m.set_Numeric(vlm::BORDER_PERCENT_XUNI, 99.0);
         }},
        {"points1000", 1000, false,
         [](vlm::IModel_CAT& m) {
             m.set_AnalysisType(vlm::atRNOV);
             EveryLevel(m);
             m.set_NumericInt(vlm::KERNEL_SHAPE_RNOV, vlm::ksSquare);
             m.set_NumericInt(vlm::KERNEL_SQUARE_SIDE_RNOV, 1500);
             m.set_Numeric(vlm::SAMPLE_COUNT_RNOV, 200);
             m.set_Numeric(vlm::BORDER_PERCENT_RNOV, 99.0);
         }},
    };
    return cases;
}

bool Write(const fs::path& folder, const Case& c) {
    vlmexample::ExampleSpec spec;
    spec.name = c.name;
    spec.rows = spec.cols = c.side;
    spec.feature = 10.0;
    spec.background_share = 0.02;
    spec.force = true;
    spec.output_base = folder / c.name / "res";
    vlmexample::ExampleFiles files;
    if (!vlmexample::MakeExample(folder / c.name, spec, &files)) return false;
    if (c.dominoes && !vlmgen::WriteGeoTiff(Dominoes(c.side), files.raster.u8string())) return false;
    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
    if (!model) return false;
    c.edit(*model);
    const fs::path path = folder / (std::string(c.name) + ".vmd");
    if (!vlmexample::SaveModel(model, path)) return false;
    std::printf("%s %s\n", c.name, path.u8string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [case...]\ncases:", argv[0]);
        for (const Case& c : Cases()) std::fprintf(stderr, " %s", c.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::ISession> session = vlm::create_Session(vlm::MakeConsoleUI());
    vlm::set_Session(session);
    const fs::path folder = vlm::ToPath(vlm::FromUtf8(argv[1]));
    bool ok = true;
    for (const Case& c : Cases()) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (wanted && !Write(folder, c)) {
            std::fprintf(stderr, "cannot write the case %s\n", c.name);
            ok = false;
        }
    }
    vlm::set_Session(nullptr);
    return ok ? 0 : 1;
}
