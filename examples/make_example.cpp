// make_example: writes the shipped example into a folder.
//
//     make_example <examples folder> [--force]
//     make_example --help
//
// Writes, when missing (all of them with --force), a generated land-cover
// GeoTIFF (1000 x 1000 cells of 30 m, six named classes and a little
// background), its class descriptor file, an edge-contrast table, a batch file
// naming the raster and a whole-landscape model file that selects common
// patch, class and landscape metrics. The results of a run of the model go to
// "<examples folder>/out/example" unless vlm_cmd is given -o.
#include <cstdio>
#include <memory>
#include <string>

#include "console/console_log.h"
#include "example_model.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

namespace {
const char* const USAGE = "Usage: make_example <examples folder> [--force]\n";
}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    vlmexample::ExampleSpec spec;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_end && arg == "--force") {
            spec.force = true;
        } else if (!options_end && arg == "--") {
            options_end = true;  // a folder whose name begins with '-' follows
        } else if (!options_end && (arg == "--help" || arg == "-h")) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (!options_end && !arg.empty() && arg[0] == '-') {
            // An option mistyped must never become a folder full of files.
            std::fprintf(stderr, "make_example: unknown option %s\n", arg.c_str());
            std::fputs(USAGE, stderr);
            return 1;
        } else if (folder.empty()) {
            folder = arg;
        } else {
            std::fputs(USAGE, stderr);  // more than one folder
            return 1;
        }
    }
    if (folder.empty()) {
        std::fputs(USAGE, stderr);
        return 1;
    }

    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::ISession> session = vlm::create_Session(vlm::MakeConsoleUI());
    vlm::set_Session(session);

    vlmexample::ExampleFiles files;
    const bool ok = vlmexample::MakeExample(vlm::ToPath(vlm::FromUtf8(folder)), spec, &files);
    if (ok) vlm::LogAdd(vlm::lmtMessage, L"Example model: " + vlm::FromPath(files.model));
    else vlm::LogAdd(vlm::lmtError, L"The example could not be written.");
    vlm::set_Session(nullptr);
    return ok ? 0 : 1;
}
