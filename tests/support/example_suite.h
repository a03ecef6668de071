// The fixture of a suite of console tests over one made example: a session
// without a window, a folder of its own and the example's files, made once
// for the suite and removed after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console/console_log.h"
#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_strings.h"
#include "vlm_core/vlm_services.h"

namespace vlmtest {

// A small example: |rows| x |cols| cells of 30 m, patches about |feature|
// cells apart.
inline vlmexample::ExampleSpec SmallExample(const std::string& name, int32_t rows, int32_t cols, double feature,
                                            double background_share) {
    vlmexample::ExampleSpec spec;
    spec.name = name;
    spec.rows = rows;
    spec.cols = cols;
    spec.feature = feature;
    spec.background_share = background_share;
    return spec;
}

// The example model of |files|, its results under |folder|/|name|/res,
// edited by |change| and saved as |folder|/|name|.vmd.
inline std::filesystem::path SaveExampleVariant(const vlmexample::ExampleFiles& files,
                                                const std::filesystem::path& folder, const std::string& name,
                                                const std::function<void(vlm::IModel_CAT&)>& change) {
    std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
    EXPECT_TRUE(model);
    std::filesystem::create_directories(folder / name);
    model->set_String(vlm::OUTPUT_FOLDER_PATH, vlm::FromPath(folder / name / "res"));
    change(*model);
    const std::filesystem::path path = folder / (name + ".vmd");
    EXPECT_TRUE(vlmexample::SaveModel(model, path));
    return path;
}

// |Suite| is the deriving fixture, so that every suite has statics of its own.
template <typename Suite>
class ExampleSuite : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite: makes the example of |spec| in
    // a new folder, its results stored under |output| in that folder.
    static void MakeSuiteExample(const vlmexample::ExampleSpec& spec, const std::filesystem::path& output) {
        // The generator's messages stay out of the test output.
        s_Log = vlm::set_Log(nullptr);
        s_Session = vlm::create_Session(vlm::MakeConsoleUI());
        vlm::set_Session(s_Session);
        s_Dir = std::make_unique<TempDir>();
        s_Spec = spec;
        s_Spec.output_base = s_Dir->path() / output;
        ASSERT_TRUE(vlmexample::MakeExample(s_Dir->path(), s_Spec, &s_Files));
    }
    static void TearDownTestSuite() {
        s_Dir.reset();
        vlm::set_Session(nullptr);
        s_Session.reset();
    }

    static inline std::shared_ptr<vlm::ILog> s_Log;
    static inline std::shared_ptr<vlm::ISession> s_Session;
    static inline std::unique_ptr<TempDir> s_Dir;
    static inline vlmexample::ExampleSpec s_Spec;
    static inline vlmexample::ExampleFiles s_Files;
};

}  // namespace vlmtest
