// Saving a run's result files and the patch-id rasters under faults: folders
// as base paths, things in the way, writes that fail, and earlier files that
// must come through untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/gen_landscape.h"
#include "console/console_log.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/outputfiles.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/resultstore.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

using namespace vlm;
namespace fs = std::filesystem;
using vlmtest::FileSizeLimit;
using vlmtest::ReadFileBytes;
using vlmtest::TempDir;
using vlmtest::WriteFileBytes;

namespace {

const wchar_t* const kWriteError = L"Error(s) encountered while trying to create output files.";

// Every name in the folder (hidden ones too) with its content; folders as "<dir>".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().u8string()] = e.is_directory() ? "<dir>" : ReadFileBytes(e.path());
    return files;
}

// A run of |rows| patch rows of class "forest" in layer |layer|, with class and landscape rows.
IResultsetSTDPtr MakeSet(int32_t run, const std::wstring& layer, int32_t rows) {
    IResultsetSTDPtr set = CreateResultsetSTD(run, layer);
    const int32_t lid = set->RegisterName(layer);
    const int32_t forest = set->RegisterName(L"forest");
    for (int32_t p = 1; p <= rows; ++p) {
        set->SetInt(1, p, mid::pLID, lid);
        set->SetInt2(1, p, mid::pPID, p);
        set->SetInt(1, p, mid::pTYPE, forest);
        set->SetDouble(1, p, mid::pAREA, 0.25 * p);
    }
    set->SetInt(1, -1, mid::cLID, lid);
    set->SetInt(1, -1, mid::cTYPE, forest);
    set->SetInt(-1, -1, mid::lLID, lid);
    return set;
}

// The two ways a run is saved: the automatic save (earlier files kept as
// backups) and the results page's save (the user chose to replace them).
struct Saver {
    const char* what;
    std::function<bool(IResultStore&, const std::wstring&)> save;
};

const Saver kSavers[] = {
    {"automatic save",
     [](IResultStore& store, const std::wstring& base) {
         return SaveRunResults(store, 1, base, false, true, true, true);
     }},
    {"save command",
     [](IResultStore& store, const std::wstring& base) {
         return WriteRunFiles(store, 1, make_OutputFiles(base), false, true, true, true, false);
     }},
};

class ResultSaving : public ::testing::Test {
protected:
    static void SetUpTestSuite() { create_Metrics(); }
    void SetUp() override { store.Add(MakeSet(1, L"layer", 300)); }
    CResultStore store;
    TempDir dir;
};

}  // namespace

TEST(ResultFolders, AFolderTakesTheModelFilesStem) {
    TempDir dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "run.patch");  // a folder whose name looks like a result file
    const std::wstring out = dir.wpath("out");
    const struct {
        std::wstring path, model, base;
    } cases[] = {
        {out + L"/", L"/models/land.vmd", out + L"/land"},
        {out + L"//", L"/models/land.vmd", out + L"/land"},
        {out, L"/models/land.vmd", out + L"/land"},
        {out, L"/models/my.land.v2.vmd", out + L"/my.land.v2"},  // the stem keeps its dots
        {out + L"/", L"", out + L"/results"},                     // a model without a file
        {dir.wpath("run.patch"), L"m.vmd", dir.wpath("run.patch") + L"/m"},
        {out + L"/run", L"/models/land.vmd", out + L"/run"},      // not a folder: a base path as ever
    };
    for (const auto& c : cases) {
        const OutputFileSet files = make_OutputFiles(c.path, ResultFolderStem(c.model));
        ASSERT_FALSE(files.HasErrors()) << ToUtf8(c.path);
        EXPECT_EQ(files.m_BasePath, c.base) << ToUtf8(c.path);
        EXPECT_EQ(files.get_FileName(rflPatch), c.base + L".patch") << ToUtf8(c.path);
        EXPECT_EQ(files.get_FileName(rflAdj), c.base + L".adj") << ToUtf8(c.path);
    }
    // A folder that is not there, named with a separator.
    const OutputFileSet missing = make_OutputFiles(dir.wpath("gone") + L"/", L"land");
    ASSERT_EQ(missing.m_Errors.size(), 1u);
    EXPECT_EQ(missing.m_Errors[0], L"'" + dir.wpath("gone") + L"' must be an existing folder.");
    for (const auto& e : missing.m_Entries) EXPECT_FALSE(e.m_HasName);
}

TEST_F(ResultSaving, IntoAFolderReportsWhereTheFilesAre) {
    vlmtest::LogCapture log;
    ASSERT_TRUE(SaveRunResults(store, 1, dir.wpath("") , false, true, true, true, L"/m/land.vmd"));
    EXPECT_TRUE(log.Contains(L"Results saved using base file name: " + dir.wpath("land") + L"."));
    EXPECT_EQ(Snapshot(dir.path()).size(), 3u);
    EXPECT_TRUE(fs::is_regular_file(dir / "land.patch"));
}

TEST_F(ResultSaving, AFolderInTheWayIsNeverMovedNorReplaced) {
    for (const Saver& saver : kSavers) {
        TempDir folder;
        fs::create_directories(folder / "run.class" / "inside");
        WriteFileBytes(folder / "run.patch", "earlier patch\n");
        const auto before = Snapshot(folder.path());
        vlmtest::LogCapture log;
        EXPECT_FALSE(saver.save(store, folder.wpath("run"))) << saver.what;
        EXPECT_TRUE(log.Contains(L"'" + folder.wpath("run.class") +
                                 L"' is a folder, not a result file; it is left as it is."))
            << saver.what;
        EXPECT_EQ(Snapshot(folder.path()), before) << saver.what;
        EXPECT_TRUE(fs::is_directory(folder / "run.class" / "inside"));
    }
}

TEST_F(ResultSaving, AWriteThatFailsLeavesTheEarlierFilesAsTheyWere) {
    for (const Saver& saver : kSavers) {
        TempDir folder;
        WriteFileBytes(folder / "run.patch", "earlier patch\n");
        WriteFileBytes(folder / "run.class", "earlier class\n");
        WriteFileBytes(folder / "run.land", "earlier land\n");
        const auto before = Snapshot(folder.path());
        vlmtest::LogCapture log;
        bool saved = true;
        {
            FileSizeLimit full(2000);  // the patch file of 300 rows needs more
            saved = saver.save(store, folder.wpath("run"));
        }
        EXPECT_FALSE(saved) << saver.what;
        // The file that failed and why, then the savers' line.
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Cannot write the result file '" + folder.wpath("run.patch") +
                                                              L"': File too large.",
                                                          kWriteError}))
            << saver.what;
        // No backup, no part of the new files, nothing left over.
        EXPECT_EQ(Snapshot(folder.path()), before) << saver.what;
        // With room again the same save goes through.
        EXPECT_TRUE(saver.save(store, folder.wpath("run"))) << saver.what;
        const std::string patch = ReadFileBytes(folder / "run.patch");
        EXPECT_EQ(std::count(patch.begin(), patch.end(), '\n'), 301) << saver.what;
    }
}

TEST_F(ResultSaving, AFailureWhilePuttingFilesInPlaceBringsTheEarlierOnesBack) {
    WriteFileBytes(dir / "run.cell", "earlier cell\n");
    WriteFileBytes(dir / "run.patch", "earlier patch\n");
    WriteFileBytes(dir / "run.class", "earlier class\n");
    for (int n = 1; n <= 1000; ++n) WriteFileBytes(dir / ("run.land_bk" + std::to_string(n)), "");
    WriteFileBytes(dir / "run.land", "earlier land\n");
    const auto before = Snapshot(dir.path());
    vlmtest::LogCapture log;
    EXPECT_FALSE(SaveRunResults(store, 1, dir.wpath("run"), false, true, true, true));
    EXPECT_EQ(log.Texts(), std::vector<std::wstring>{L"Too many backups for file '" + dir.wpath("run.land") + L"'"});
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// The result folder is walked once, when the names are made: a folder on
// the path swapped meanwhile for a link to the user's private folder (as
// another user of a shared folder could do) changes nothing there. The
// files go to the folder that was walked, and the earlier file of a name
// that is written, a backup too, stays in that folder.
TEST_F(ResultSaving, AFolderSwappedForALinkAfterTheWalkIsNeverWrittenThrough) {
    const fs::path mine = dir.path() / "mine";
    fs::create_directories(mine);
    fs::permissions(mine, fs::perms::owner_all);
    WriteFileBytes(mine / "run.patch", "my own patch\n");
    WriteFileBytes(mine / "run.class", "my own class\n");
    const auto before = Snapshot(mine);
    for (const bool keepEarlier : {false, true}) {
        SCOPED_TRACE(keepEarlier ? "the earlier files kept" : "the earlier files replaced");
        const fs::path shared = dir.path() / (keepEarlier ? "shared1" : "shared0");
        fs::create_directories(shared / "res");
        WriteFileBytes(shared / "res" / "run.patch", "earlier patch\n");
        OutputFileSet files = make_OutputFiles(vlm::FromPath(shared / "res" / "run"));
        ASSERT_FALSE(files.HasErrors());
        fs::rename(shared / "res", shared / "moved");
        fs::create_directory_symlink(mine, shared / "res");
        vlmtest::LogCapture log;
        ASSERT_TRUE(keepEarlier ? [&] {
            // As a save of the results page does, with its backups.
            OutputStreamSet streams = OpenPendingStreams(files, false, true, true, true, false);
            store.WriteRun(streams, 1);
            return ClosePendingStreams(files, streams) && PlacePendingFiles(files, true, nullptr);
        }()
                                : WriteRunFiles(store, 1, files, false, true, true, true, false));
        EXPECT_EQ(Snapshot(mine), before);
        const auto walked = Snapshot(shared / "moved");
        EXPECT_EQ(walked.count("run.patch"), 1u);
        EXPECT_EQ(walked.count("run.land"), 1u);
        EXPECT_EQ(walked.count("run.patch_bk1"), keepEarlier ? 1u : 0u);
        if (keepEarlier) {
            EXPECT_EQ(walked.at("run.patch_bk1"), "earlier patch\n");
        }
        EXPECT_NE(walked.at("run.patch"), "earlier patch\n");
        // Nothing of the save's own is left behind.
        EXPECT_EQ(walked.size(), keepEarlier ? 4u : 3u);
    }
}

TEST_F(ResultSaving, TheSaveCommandReplacesOnlyTheFilesItWrites) {
    WriteFileBytes(dir / "run.cell", "earlier cell\n");
    WriteFileBytes(dir / "run.patch", "earlier patch\n");
    vlmtest::LogCapture log;
    ASSERT_TRUE(WriteRunFiles(store, 1, make_OutputFiles(dir.wpath("run")), false, true, false, false, false));
    const auto after = Snapshot(dir.path());
    EXPECT_EQ(after.size(), 2u);  // no backup, nothing left over
    EXPECT_EQ(after.at("run.cell"), "earlier cell\n");
    EXPECT_EQ(std::count(after.at("run.patch").begin(), after.at("run.patch").end(), '\n'), 301);
    EXPECT_TRUE(log.Texts().empty());
}

// While saves follow one another on one base path, a watcher looks at the
// result names without a pause: each always holds a whole file, the earlier
// or the new one, never nothing.
TEST_F(ResultSaving, ANameNeverStandsEmptyWhileTheFilesArePutInPlace) {
    const std::vector<fs::path> names = {dir / "run.patch", dir / "run.class", dir / "run.land"};
    for (const Saver& saver : kSavers) {
        ASSERT_TRUE(saver.save(store, dir.wpath("run"))) << saver.what;
        std::atomic<bool> stop{false};
        std::atomic<int64_t> looks{0}, empty{0};
        std::thread watcher([&] {
            while (!stop) {
                for (const fs::path& name : names) {
                    struct stat st;
                    if (::stat(name.c_str(), &st) != 0 || st.st_size == 0) ++empty;
                }
                ++looks;
            }
        });
        vlmtest::LogCapture log;
        for (int save = 0; save < 40; ++save) {
            EXPECT_TRUE(saver.save(store, dir.wpath("run"))) << saver.what;
            // The automatic save keeps the earlier files as backups: they go, so the numbers stay low.
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().u8string().find("_bk") != std::string::npos) fs::remove(e.path());
        }
        stop = true;
        watcher.join();
        EXPECT_GT(looks.load(), 40) << saver.what;
        EXPECT_EQ(empty.load(), 0) << saver.what;
    }
}

// The patch file of sets large enough to be printed on all cores, written a
// wave of blocks at a time: every row in its place whatever the number of
// rows against the sizes of the blocks and waves (2048 rows a block, two
// blocks a thread a wave), with several sets one after the other in a file.
namespace {

// The patch file of MakeSet's sets one after the other, as printf prints it.
std::string ExpectedPatchFile(const std::vector<int32_t>& sets) {
    std::string text = "LID , PID , TYPE , AREA\n";
    char line[128];
    for (int32_t rows : sets)
        for (int32_t p = 1; p <= rows; ++p) {
            std::snprintf(line, sizeof line, "layer , %12d , forest , %12.4f\n", p, 0.25 * p);
            text += line;
        }
    return text;
}

}  // namespace

TEST(LargeResultSaving, EveryRowStandsInItsPlaceAcrossBlocksWavesAndSets) {
    const struct {
        int threads;
        std::vector<int32_t> sets;
    } cases[] = {
        {4, {8191}},          // one row short of a large set: printed on this thread
        {4, {8192}},          // the smallest large set
        {4, {16384}},         // one whole wave
        {4, {16385}},         // and one row
        {3, {12288, 24577}},  // waves of 12288 rows; two large sets in one file
        {8, {40000, 3, 9000}},
    };
    create_Metrics();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.sets.size()) + " sets, " +
                     std::to_string(c.sets[0]) + " rows first");
        const vlmtest::ThreadCount count(c.threads);
        TempDir dir;
        CResultStore store;
        for (int32_t rows : c.sets) store.Add(MakeSet(1, L"layer", rows));
        ASSERT_TRUE(WriteRunFiles(store, 1, make_OutputFiles(dir.wpath("run")), false, true, true, true, false));
        EXPECT_TRUE(ReadFileBytes(dir / "run.patch") == ExpectedPatchFile(c.sets));
    }
}

// A limit met in the middle of the waves fails the save as a limit met by the
// stream does, and leaves the earlier files as they were.
TEST(LargeResultSaving, AWriteThatFailsPartWayFailsAlikeAtAnyThreadCount) {
    create_Metrics();
    const std::vector<int32_t> rows = {40000};  // 1.8 MB of patch file, waves of some 740 KB at 4 threads
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const vlmtest::ThreadCount count(threads);
        TempDir folder;
        WriteFileBytes(folder / "run.patch", "earlier patch\n");
        WriteFileBytes(folder / "run.class", "earlier class\n");
        const auto before = Snapshot(folder.path());
        CResultStore store;
        store.Add(MakeSet(1, L"layer", rows[0]));
        vlmtest::LogCapture log;
        bool saved = true;
        {
            FileSizeLimit full(1000000);
            saved = SaveRunResults(store, 1, folder.wpath("run"), false, true, true, true);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(log.Texts(), (std::vector<std::wstring>{L"Cannot write the result file '" + folder.wpath("run.patch") +
                                                              L"': File too large.",
                                                          kWriteError}));
        EXPECT_EQ(Snapshot(folder.path()), before);
        // With room again the same save goes through.
        EXPECT_TRUE(SaveRunResults(store, 1, folder.wpath("run"), false, true, true, true));
        EXPECT_TRUE(ReadFileBytes(folder / "run.patch") == ExpectedPatchFile(rows));
    }
}

// ---------------------------------------------------------------- patch-id rasters

namespace {

std::string Dump(const vlmtest::LogCapture& log) {
    std::string text;
    for (const auto& t : log.Texts()) text += ToUtf8(t) + "\n";
    return text;
}

class PatchIdSaving : public ::testing::Test {
protected:
    void SetUp() override {
        session = create_Session(MakeConsoleUI());
        previous = set_Session(session);
        model = create_Model_CAT(1);
        session->get_ActiveModelService()->set_ActiveModel(model);
        for (int32_t id : {DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS})
            model->set_Option(id, true);
        for (int32_t id : {10004, 10103, 10234}) model->set_MetricSelected(id, true);  // pAREA cNP lTA
        model->set_Option(GENERATE_PATCH_ID_FILE, true);
        model->set_NumericInt(NEIGHBORHOOD_RULE, 8);
    }
    void TearDown() override { set_Session(previous); }

    void AddLine(const std::wstring& line) {
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(CBatchEntry(line, false));
        ASSERT_TRUE(record) << ToUtf8(line);
        model->get_InputBatch()->Add(record);
    }
    std::wstring AddGeoTiff(const std::string& file) {
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteGeoTiff(kGrid, ToUtf8(path)));
        AddLine(path + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
        return path;
    }
    std::wstring AddAscii(const std::string& file) {
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(kGrid, ToUtf8(path)));
        AddLine(wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, kGrid.cell_size, kGrid.rows, kGrid.cols));
        return path;
    }
    std::vector<IResultsetSTDPtr> Run() { return session->get_EngineFactory()->CreateEngine()->RunGuarded(); }

    const vlmgen::Grid kGrid = vlmgen::GridFromText({"1122.", "1.223", "33.22", "3..21"}, 9999, 999, 10.0);
    TempDir dir;
    std::shared_ptr<ISession> session, previous;
    std::shared_ptr<IModel_CAT> model;
};

}  // namespace

TEST_F(PatchIdSaving, AnInputOfTheBatchIsNeverWrittenOver) {
    // a_id8.tif is listed as it is, by another spelling, and through a link.
    const struct {
        const char* what;
        std::string folder, listed;
        bool link;
    } cases[] = {
        {"same path", "same", "same/a_id8.tif", false},
        {"other spelling", "dots", "dots/./sub/../a_id8.tif", false},
        {"link", "link", "link/alias.tif", true},
    };
    for (const auto& c : cases) {
        model->get_InputBatch()->Clear();
        fs::create_directories(dir / c.folder / "sub");
        const std::wstring a = AddGeoTiff(c.folder + "/a.tif");
        const fs::path target = dir / c.folder / "a_id8.tif";
        ASSERT_TRUE(vlmgen::WriteGeoTiff(kGrid, target.u8string()));
        if (c.link) fs::create_symlink(target, dir / c.listed);
        AddLine(dir.wpath(c.listed) + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
        const std::string bytes = ReadFileBytes(target);
        vlmtest::LogCapture log;
        const auto sets = Run();
        EXPECT_EQ(ReadFileBytes(target), bytes) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.what;
        EXPECT_FALSE(fs::exists(dir / c.folder / "a_id8.tif_bk1")) << c.what;
        EXPECT_TRUE(log.Contains(L"Patch ID file would replace an input file of the batch: " +
                                 dir.wpath(c.folder + "/a_id8.tif")))
            << c.what << "\n" << Dump(log);
        EXPECT_TRUE(log.Contains(L"Analysis failed for file: " + a)) << c.what;
        // The other layer is analysed, and its own patch ids written.
        ASSERT_EQ(sets.size(), 1u) << c.what << "\n" << Dump(log);
        EXPECT_EQ(sets[0]->GetName(), dir.wpath(c.listed)) << c.what;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "same" / "a_id8_id8.tif"));
}

TEST_F(PatchIdSaving, AnEarlierFileIsMovedAsideAndComesBackWhenTheRasterFails) {
    AddAscii("land.asc");
    WriteFileBytes(dir / "land_id8.asc", "earlier ids\n");
    {
        vlmtest::LogCapture log;
        FileSizeLimit full(20);  // the raster cannot be written
        ASSERT_EQ(Run().size(), 1u);
        EXPECT_TRUE(log.Contains(L"Failed to save Patch ID file as: " + dir.wpath("land_id8.asc")));
    }
    EXPECT_EQ(ReadFileBytes(dir / "land_id8.asc"), "earlier ids\n");
    EXPECT_FALSE(fs::exists(dir / "land_id8.asc_bk1"));

    vlmtest::LogCapture log;
    ASSERT_EQ(Run().size(), 1u);
    EXPECT_TRUE(log.Contains(L"Patch ID file saved as: " + dir.wpath("land_id8.asc")));
    EXPECT_TRUE(log.Contains(L"Earlier file moved to: " + dir.wpath("land_id8.asc_bk1")));
    EXPECT_EQ(ReadFileBytes(dir / "land_id8.asc_bk1"), "earlier ids\n");
    // The new raster: ids of the 8-cell patches in scan order, no-data and background as in the input.
    const std::string ids = ReadFileBytes(dir / "land_id8.asc");
    EXPECT_NE(ids.find("1 1 2 2 "), std::string::npos) << ids;
}
