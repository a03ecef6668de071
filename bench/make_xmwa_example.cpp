// Writes a moving-window example for timing the console program end to end:
// a generated land-cover GeoTIFF of the given size (30 m cells, six classes)
// with its tables, and "<folder>/xmwa.vmd", a moving-window model with a
// 21 x 21 square kernel and the landscape metrics SHDI, PR, ED and CONTAG.
//
//     make_xmwa_example <folder> <rows> <columns>
//     /usr/bin/time -v vlm_cmd -m <folder>/xmwa.vmd
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/console_log.h"
#include "example_model.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[2]) < 22 || std::atoi(argv[3]) < 22) {
        std::fprintf(stderr, "usage: %s <folder> <rows> <columns>  (at least 22 of each)\n", argv[0]);
        return 2;
    }
    vlm::set_Log(vlm::MakeConsoleLog());
    std::shared_ptr<vlm::ISession> session = vlm::create_Session(vlm::MakeConsoleUI());
    vlm::set_Session(session);
    vlmexample::ExampleSpec spec;
    spec.rows = std::atoi(argv[2]);
    spec.cols = std::atoi(argv[3]);
    spec.force = true;
    vlmexample::ExampleFiles files;
    const std::filesystem::path folder = vlm::ToPath(vlm::FromUtf8(argv[1]));
    bool ok = vlmexample::MakeExample(folder, spec, &files);
    if (ok) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        model->set_AnalysisType(vlm::atXMWA);
        model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, false);
        model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, static_cast<int32_t>(21 * spec.cell_size));
        const auto metrics = vlm::create_Metrics();
        for (int32_t id = metrics->get_FirstID(); id < metrics->get_EndID(); ++id)
            if (metrics->is_ValidID(id)) model->set_MetricSelected(id, false);
        for (const wchar_t* name : {L"lSHDI", L"lPR", L"lED", L"lCONTAG"})
            model->set_MetricSelected(metrics->get_IDOf(name), true);
        ok = vlmexample::SaveModel(model, folder / "xmwa.vmd");
    }
    if (ok) vlm::LogAdd(vlm::lmtMessage, L"Moving-window model: " + vlm::FromPath(folder / "xmwa.vmd"));
    else vlm::LogAdd(vlm::lmtError, L"The example could not be written.");
    vlm::set_Session(nullptr);
    return ok ? 0 : 1;
}
