// The moving window through the console program: a run that writes its
// rasters ends with 0 and leaves GeoTIFFs that declare their fill value as
// no-data; a landscape too small for the kernel ends with 5, one line saying
// why and no output folder.
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_log.h"
#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int code = -1;
    std::string out;
    bool HasLine(const std::string& line) const {
        std::istringstream text(out);
        for (std::string l; std::getline(text, l);)
            if (l == line) return true;
        return false;
    }
};

class MovingWindowConsole : public ::testing::Test {
protected:
    void SetUp() override {
        previousLog = vlm::set_Log(nullptr);
        session = vlm::create_Session(vlm::MakeConsoleUI());
        previousSession = vlm::set_Session(session);
        spec.name = "cover";
        spec.rows = 24;
        spec.cols = 30;
        spec.feature = 5.0;
        ASSERT_TRUE(vlmexample::MakeExample(dir.path(), spec, &files));
    }
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    // The example model as a moving window with a square kernel of the given side (map units).
    fs::path SaveModel(const std::string& name, int32_t side) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        model->set_AnalysisType(vlm::atXMWA);
        model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, side);
        const fs::path path = dir / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    Outcome Run(const fs::path& model) {
        const fs::path out = dir / "stdout.txt";
        const std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote(model.u8string()) + " >" +
                                Quote(out.u8string()) + " 2>&1 </dev/null";
        Outcome o;
        const int status = std::system(cmd.c_str());
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = vlmtest::ReadFileBytes(out);
        return o;
    }

    vlmtest::TempDir dir;
    vlmexample::ExampleSpec spec;
    vlmexample::ExampleFiles files;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

TEST_F(MovingWindowConsole, ALandscapeTooSmallForTheKernelEndsWithFive) {
    // 31 cells of 30 m: a 31 x 31 kernel on 24 x 30 cells.
    const Outcome o = Run(SaveModel("wide", 31 * 30));
    EXPECT_EQ(o.code, 5) << o.out;
    EXPECT_TRUE(o.HasLine("The landscape (24 rows, 30 columns) is too small for the moving window's kernel of 31 x 31 "
                          "cells: a window needs at least 32 rows and 32 columns."))
        << o.out;
    EXPECT_TRUE(o.HasLine("Analysis failed for file: " + files.raster.u8string())) << o.out;
    EXPECT_FALSE(fs::exists(files.raster.u8string() + "_mw1"));
}

TEST_F(MovingWindowConsole, GeoTiffRastersDeclareTheirFillValueAndTheRunEndsWithZero) {
    const Outcome o = Run(SaveModel("small", 3 * 30));
    EXPECT_EQ(o.code, 0) << o.out;
    const fs::path folder = files.raster.u8string() + "_mw1";
    ASSERT_TRUE(fs::is_directory(folder)) << o.out;
    size_t rasters = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++rasters;
        EXPECT_EQ(entry.path().extension(), ".tif");
        GDALDatasetH ds = GDALOpen(entry.path().u8string().c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr) << entry.path();
        int has_nodata = 0;
        const double nodata = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has_nodata);
        EXPECT_TRUE(has_nodata) << entry.path();
        EXPECT_EQ(nodata, -999.0) << entry.path();
        // The first data row is never a window centre: it holds the fill value.
        float first = 0.0f;
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0),
                  CE_None);
        EXPECT_EQ(first, -999.0f) << entry.path();
        GDALClose(ds);
    }
    EXPECT_GT(rasters, 0u);
}

}  // namespace
