// The result files of uniform-tile and user-point runs held byte for byte:
// many small result sets written one after the other into the same files,
// enough of them to pass the writers' buffer sizes, at one thread and at
// several. The checksums were taken from the files as the writer made them
// before it stopped clearing and reallocating its buffers per set.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "example_model.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_services.h"
#include "vlm_core/vlm_strings.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: a checksum that is the same on every machine.
uint64_t Checksum(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

struct FileSums {
    size_t patch_size, class_size, land_size;
    uint64_t patch, cls, land;
};

class SamplingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previousLog = vlm::set_Log(std::make_shared<vlmtest::MemoryLog>());
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        previousSession = vlm::set_Session(session);
        vlmexample::ExampleSpec spec;
        spec.name = "land";
        spec.rows = 400;
        spec.cols = 360;
        spec.cell_size = 10.0;
        spec.feature = 6.0;
        spec.output_base = dir.path() / "out" / "land";
        ASSERT_TRUE(vlmexample::MakeExample(dir.path() / "in", spec, &files));
    }
    void TearDown() override {
        vlm::set_Session(previousSession);
        vlm::set_Log(previousLog);
    }

    // Runs the model of the analysis type with the three levels and saves
    // the result files under a base of their own.
    FileSums Run(int32_t type, int threads, const std::string& base) {
        const vlmtest::ThreadCount count(threads);
        const vlm::IResultStorePtr store = RunStore(type);
        const fs::path out = dir.path() / "out" / base;
        EXPECT_TRUE(vlm::SaveRunResults(*store, store->idx_end() > 0 ? store->At(0)->GetRunNumber() : 1,
                                        vlm::FromUtf8(out.string()), false, true, true, true));
        const std::string patch = vlmtest::ReadFileBytes(out.string() + ".patch");
        const std::string cls = vlmtest::ReadFileBytes(out.string() + ".class");
        const std::string land = vlmtest::ReadFileBytes(out.string() + ".land");
        return FileSums{patch.size(), cls.size(), land.size(), Checksum(patch), Checksum(cls), Checksum(land)};
    }

    // The result sets of a run of the model of the analysis type with the three levels.
    vlm::IResultStorePtr RunStore(int32_t type) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        if (!model) return {};
        session->get_ActiveModelService()->set_ActiveModel(model);
        model->set_AnalysisType(type);
        for (int32_t id = vlm::DO_XUPT_CELL_LEVEL_STATS; id <= vlm::DO_RWOV_LANDS_LEVEL_STATS; ++id)
            model->set_Option(id, true);
        if (type == vlm::atXUNI) {
            model->set_NumericInt(vlm::TILE_SIZE_XUNI, 100);  // 10 cells: 40 x 36 tiles
        } else {
            // A point every 10 cells, each the centre of a window of 11 x 11 cells.
            const fs::path points = dir.path() / "points.vpl";
            std::ofstream table(points);
            table << "VPL_TABLE\n";
            int32_t id = 0;
            for (int32_t row = 5; row < 400; row += 10)
                for (int32_t col = 5; col < 360; col += 10) table << "[" << ++id << " : " << row << " : " << col << "] ";
            table << "\n";
            table.close();
            model->set_NumericInt(vlm::KERNEL_SHAPE_PUPP, vlm::ksSquare);
            model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_PUPP, 110);  // radius 5 cells
            model->set_Option(vlm::PUPP_USE_GRID, false);
            model->set_String(vlm::PUPP_TABLE_PATH, vlm::FromUtf8(points.string()));
        }
        auto engine = session->get_EngineFactory()->CreateEngine();
        auto store = vlm::create_ResultStore();
        store->AddAll(engine->RunGuarded());
        EXPECT_GT(store->idx_end(), 1000);
        return store;
    }

    vlmtest::TempDir dir;
    vlmexample::ExampleFiles files;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<vlm::ILog> previousLog;
};

void ExpectSums(const FileSums& got, const FileSums& want) {
    EXPECT_EQ(got.patch_size, want.patch_size);
    EXPECT_EQ(got.class_size, want.class_size);
    EXPECT_EQ(got.land_size, want.land_size);
    EXPECT_EQ(got.patch, want.patch);
    EXPECT_EQ(got.cls, want.cls);
    EXPECT_EQ(got.land, want.land);
}

TEST_F(SamplingFiles, TileAndPointResultFilesAreTheSameAsBeforeAtAnyThreadCount) {
    struct Case {
        const char* name;
        int32_t type;
        FileSums want;
    };
    const Case cases[] = {
        {"tiles", vlm::atXUNI,
         {4927836, 2030826, 360111, 0xe94eb75a7cd56de6ull, 0xe9ce1da60a65b7b7ull, 0xa3f419d83c70e33cull}},
        {"points", vlm::atPUPP,
         {5427000, 1957545, 342726, 0x845e4327a5bd2990ull, 0x55fd5f5936d43756ull, 0x214c093fcdd7885cull}},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const FileSums got = Run(c.type, threads, c.name + std::to_string(threads));
            ExpectSums(got, c.want);
        }
    }
}

// A disk that fills while the many small sets are written: the same files
// fail with the same messages at one thread and at several (where the sets
// are written while the next ones are printed), and nothing is left behind.
TEST_F(SamplingFiles, ASaveThatFailsPartWayFailsAlikeAtAnyThreadCount) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const vlmtest::ThreadCount count(threads);
        const vlm::IResultStorePtr store = RunStore(vlm::atXUNI);
        const fs::path folder = dir.path() / ("full" + std::to_string(threads));
        fs::create_directories(folder);
        const std::wstring base = vlm::FromUtf8((folder / "land").string());
        auto log = std::make_shared<vlmtest::MemoryLog>();
        const auto previous = vlm::set_Log(log);
        bool saved = true;
        {
            // The patch (4.9 MB) and class (2.0 MB) files pass the limit, the landscape file does not.
            vlmtest::FileSizeLimit full(1000000);
            saved = vlm::SaveRunResults(*store, store->At(0)->GetRunNumber(), base, false, true, true, true);
        }
        vlm::set_Log(previous);
        EXPECT_FALSE(saved);
        EXPECT_EQ(log->Texts(), (std::vector<std::wstring>{
                             L"Cannot write the result file '" + base + L".patch': File too large.",
                             L"Cannot write the result file '" + base + L".class': File too large.",
                             L"Error(s) encountered while trying to create output files."}));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

}  // namespace
