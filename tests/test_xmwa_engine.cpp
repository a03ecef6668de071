// The moving-window engine end to end through the session, the model and the
// ASCII raster driver: every window value of every output raster is checked
// against the reference metrics of the window cut out of the grid.
#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cmath>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/engine.h"
#include "vlm_core/engine_base.h"
#include "vlm_core/engine_xmwa.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/progress.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/sysmem.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"

namespace {

namespace fs = std::filesystem;

// Keeps every line; runs a hook once when a line starting with the trigger arrives.
class HookLog : public vlm::ILog {
public:
    void AddRange(uint32_t type, TextIterator first, TextIterator last) override {
        for (; first != last; ++first) Add(type, *first);
    }
    void AddList(uint32_t type, const std::vector<std::wstring>& texts) override {
        for (const auto& t : texts) Add(type, t);
    }
    void Add(uint32_t type, const std::wstring& text) override {
        entries.emplace_back(type, text);
        if (hook && text.compare(0, trigger.size(), trigger) == 0) {
            auto h = hook;
            hook = nullptr;
            h();
        }
    }
    std::vector<std::pair<uint32_t, std::wstring>> entries;
    std::wstring trigger;
    std::function<void()> hook;
};

using Raster = std::vector<std::vector<double>>;

Raster ReadAscii(const fs::path& path) {
    Raster r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::vector<double> row;
        double v;
        while (values >> v) row.push_back(v);
        if (!row.empty()) r.push_back(row);
    }
    return r;
}

std::string Lower(const std::wstring& text) {
    std::string s = vlm::ToUtf8(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int32_t MetricId(const std::wstring& name) {
    static const auto metrics = vlm::create_Metrics();
    return metrics->get_IDOf(name);
}

struct Selection {
    std::vector<std::wstring> class_metrics;  // plain acronyms
    std::vector<std::wstring> land_metrics;
};

const Selection kDefaultSelection{{L"PLAND", L"NP", L"CA"}, {L"TA", L"NP", L"SHDI", L"LPI"}};

class MovingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        session = vlm::create_Session(std::make_shared<vlmtest::NoUI>());
        previousSession = vlm::set_Session(session);
        log = std::make_shared<HookLog>();
        previousLog = vlm::set_Log(log);
        model = vlm::create_Model_CAT(1);
        session->get_ActiveModelService()->set_ActiveModel(model);
        model->set_AnalysisType(vlm::atXMWA);
        model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        Select(kDefaultSelection);
        SquareKernel(30);  // 15 / 10: radius 1
    }
    void TearDown() override {
        vlm::SetPhysicalMemoryOverride(nullptr);
        vlm::set_Log(previousLog);
        vlm::set_Session(previousSession);
    }

    void Select(const Selection& s) {
        selection = s;
        for (const auto& m : s.class_metrics) model->set_MetricSelected(MetricId(L"c" + m), true);
        for (const auto& m : s.land_metrics) model->set_MetricSelected(MetricId(L"l" + m), true);
    }
    void SquareKernel(int32_t side) {
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksSquare);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, side);
    }
    void CircleKernel(int32_t radius) {
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksCircle);
        model->set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, radius);
    }

    std::wstring AddAscii(const std::string& file, const vlmgen::Grid& grid) {
        const std::wstring path = dir.wpath(file);
        EXPECT_TRUE(vlmgen::WriteAsciiGrid(grid, vlm::ToUtf8(path)));
        const std::wstring line =
            vlm::wfmt(L"%s, %f, 999, %d, %d, 1, 9999, IDF_ASCII", path, grid.cell_size, grid.rows, grid.cols);
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        EXPECT_TRUE(record);
        if (record) model->get_InputBatch()->Add(record);
        return path;
    }

    // Runs an engine made through the session's factory; answers the output folder ("" when none).
    std::wstring Run() {
        engine = session->get_EngineFactory()->CreateEngine();
        EXPECT_TRUE(engine);
        if (!engine) return L"";
        const size_t first = log->entries.size();
        engine->RunGuarded();
        // The folder of this run (the log keeps the lines of earlier runs).
        const std::wstring prefix = L"Target folder for MWA output file: ";
        for (size_t i = first; i < log->entries.size(); ++i) {
            const std::wstring& text = log->entries[i].second;
            if (text.compare(0, prefix.size(), prefix) == 0) return text.substr(prefix.size());
        }
        return L"";
    }

    // Adds a GeoTIFF of the grid (cells of grid.cell_size, no-data 9999) to the batch.
    std::wstring AddTiff(const std::string& file, const vlmgen::Grid& grid) {
        const std::wstring path = dir.wpath(file);
        GDALDriverH driver = GDALGetDriverByName("GTiff");
        EXPECT_NE(driver, nullptr);
        if (!driver) return path;
        GDALDatasetH ds = GDALCreate(driver, vlm::ToUtf8(path).c_str(), grid.cols, grid.rows, 1, GDT_Int32, nullptr);
        EXPECT_NE(ds, nullptr);
        if (!ds) return path;
        double gt[6] = {500000.0, grid.cell_size, 0.0, 4000000.0, 0.0, -grid.cell_size};
        GDALSetGeoTransform(ds, gt);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        GDALSetRasterNoDataValue(band, grid.nodata_value);
        std::vector<int32_t> values = grid.values;
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, grid.cols, grid.rows, values.data(), grid.cols, grid.rows,
                               GDT_Int32, 0, 0),
                  CE_None);
        GDALClose(ds);
        const std::wstring line = path + L", x, 999, x, x, 1, x, IDF_GeoTIFF";
        auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        EXPECT_TRUE(record);
        if (record) model->get_InputBatch()->Add(record);
        return path;
    }

    bool Succeeded() const {
        auto* base = dynamic_cast<vlm::CEngine_BASE*>(engine.get());
        return base != nullptr && base->RunSucceeded();
    }

    bool Logged(const std::wstring& text, uint32_t type = 0) const {
        for (const auto& e : log->entries)
            if (e.second == text && (type == 0 || e.first == type)) return true;
        return false;
    }
    std::string Dump() const {
        std::string s;
        for (const auto& e : log->entries) s += std::to_string(e.first) + " " + vlm::ToUtf8(e.second) + "\n";
        return s;
    }

    // Every output raster against the reference of each window.
    void CheckOutputs(const std::wstring& folder, const vlmgen::Grid& grid, double border_percent) {
        const int32_t shape = model->get_NumericInt(vlm::KERNEL_SHAPE_XMWA);
        const double length = shape == vlm::ksSquare ? model->get_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA) / 2
                                                     : model->get_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA);
        const int32_t r = static_cast<int32_t>(length / grid.cell_size);
        const vlm::CStencil stencil(0, shape, r, 1);
        const int32_t side = stencil.get_Height();
        const int32_t half = side / 2;

        std::set<int32_t> classes;
        for (int32_t v : grid.values)
            if (v > 0 && v != grid.background_value && v != grid.nodata_value) classes.insert(v);

        std::map<std::string, Raster> rasters;
        auto load = [&](const std::string& file) -> Raster& {
            auto it = rasters.find(file);
            if (it != rasters.end()) return it->second;
            Raster ras = ReadAscii(vlm::ToPath(folder) / file);
            EXPECT_EQ(static_cast<int32_t>(ras.size()), grid.rows) << file;
            for (const auto& row : ras) EXPECT_EQ(static_cast<int32_t>(row.size()), grid.cols) << file;
            return rasters[file] = ras;
        };
        size_t expected_files = selection.land_metrics.size() + selection.class_metrics.size() * classes.size();
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(vlm::ToPath(folder)),
                                                    fs::directory_iterator())),
                  expected_files);

        int32_t analysed = 0;
        for (int32_t cr = 0; cr < grid.rows; ++cr) {
            for (int32_t cc = 0; cc < grid.cols; ++cc) {
                // The window cut out around (cr, cc), shaped by the stencil.
                const bool centred = cr >= r + 1 && cr <= grid.rows - r - 1 && cc >= r + 1 && cc <= grid.cols - r - 1;
                vlmgen::Grid w;
                w.rows = w.cols = side;
                w.cell_size = grid.cell_size;
                w.values.assign(static_cast<size_t>(side) * side, grid.nodata_value);
                int32_t inside = 0, outside = 0, foreground = 0;
                if (centred) {
                    for (int32_t y = 0; y < side; ++y) {
                        for (int32_t x = 0; x < side; ++x) {
                            const int32_t gr = cr - half + y, gc = cc - half + x;
                            const bool in_grid = gr >= 0 && gr < grid.rows && gc >= 0 && gc < grid.cols;
                            const int32_t v = in_grid ? grid.at(gr, gc) : grid.nodata_value;
                            const uint8_t kind = stencil.get_Kind(y, x);
                            if (kind == vlm::CStencil::STENCIL_INSIDE) {
                                ++inside;
                                if (v == grid.nodata_value || v < 0) ++outside;
                                else if (v != grid.background_value) ++foreground;
                                w.at(y, x) = v;
                            } else if (kind == vlm::CStencil::STENCIL_RING) {
                                w.at(y, x) = (v == grid.nodata_value || v < 0) ? v : -v;
                            }
                        }
                    }
                }
                const double share = inside ? static_cast<double>(outside) / inside : 1.0;
                // Compared in whole cells: outside / inside <= border / 100.
                const bool accepted = centred && outside * 100.0 <= border_percent * inside && share < 1.0 &&
                                      foreground > 0;
                vlmref::RefResult ref;
                if (accepted) {
                    vlmref::RefParams params;
                    params.rule = 8;
                    params.cell_size = grid.cell_size;
                    ref = vlmref::ComputeReference(w, params);
                    ++analysed;
                }
                auto expect = [&](const std::string& file, const vlmref::MetricRow* row, const std::wstring& m) {
                    const double got = load(file)[static_cast<size_t>(cr)][static_cast<size_t>(cc)];
                    vlmref::Expected want;
                    if (row) {
                        auto it = row->find(m);
                        if (it != row->end()) want = it->second;
                    }
                    if (!want) {
                        EXPECT_EQ(got, -999.0) << file << " at " << cr << "," << cc;
                    } else {
                        EXPECT_NEAR(got, *want, 1e-5 * std::max(1.0, std::fabs(*want)))
                            << file << " at " << cr << "," << cc;
                    }
                };
                for (const auto& m : selection.land_metrics)
                    expect(Lower(m) + ".asc", accepted ? &ref.landscape : nullptr, m);
                for (const auto& m : selection.class_metrics) {
                    for (int32_t c : classes) {
                        const vlmref::MetricRow* row = nullptr;
                        if (accepted) {
                            auto it = ref.classes.find(c);
                            if (it != ref.classes.end()) row = &it->second;
                        }
                        expect(Lower(m) + "_" + std::to_string(c) + ".asc", row, m);
                    }
                }
            }
        }
        EXPECT_GT(analysed, 0);
    }

    vlmtest::TempDir dir;
    std::shared_ptr<vlm::ISession> session, previousSession;
    std::shared_ptr<HookLog> log;
    std::shared_ptr<vlm::ILog> previousLog;
    std::shared_ptr<vlm::IModel_CAT> model;
    std::shared_ptr<vlm::IVLM_Engine> engine;
    Selection selection;
};

// Adds a raster of the grid in a GDAL format (cells of grid.cell_size,
// no-data 9999) to the batch. A format that cannot be created is made as a
// copy of an in-memory dataset.
std::wstring AddGdalRaster(const std::shared_ptr<vlm::ISession>& session, const std::shared_ptr<vlm::IModel_CAT>& model,
                           const std::wstring& path, const vlmgen::Grid& grid, const char* gdal_driver,
                           const wchar_t* type_code, int32_t background = 999) {
    GDALRegister_MEM();
    GDALDriverH driver = GDALGetDriverByName(gdal_driver);
    const bool creates = GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr) != nullptr;
    GDALDatasetH ds = GDALCreate(creates ? driver : GDALGetDriverByName("MEM"),
                                 creates ? vlm::ToUtf8(path).c_str() : "", grid.cols, grid.rows, 1, GDT_Int32, nullptr);
    EXPECT_NE(ds, nullptr) << gdal_driver;
    if (!ds) return path;
    double gt[6] = {500000.0, grid.cell_size, 0.0, 4000000.0, 0.0, -grid.cell_size};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, grid.nodata_value);
    std::vector<int32_t> values = grid.values;
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, grid.cols, grid.rows, values.data(), grid.cols, grid.rows, GDT_Int32,
                           0, 0),
              CE_None);
    if (!creates) {
        const char* options[] = {"PCRASTER_VALUESCALE=VS_NOMINAL", nullptr};
        GDALDatasetH file = GDALCreateCopy(driver, vlm::ToUtf8(path).c_str(), ds, TRUE, const_cast<char**>(options),
                                           nullptr, nullptr);
        EXPECT_NE(file, nullptr) << gdal_driver;
        if (file) GDALClose(file);
    }
    GDALClose(ds);
    const std::wstring line = path + vlm::wfmt(L", x, %d, x, x, 1, x, ", background) + type_code;
    auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
    EXPECT_TRUE(record) << gdal_driver;
    if (record) model->get_InputBatch()->Add(record);
    return path;
}

// Three classes, background ('.') and no-data ('#') cells.
const vlmgen::Grid kGrid = vlmgen::GridFromText({"112233112", "1.2233#12", "331122331", "3311.2331", "222311122",
                                                 "2.3311#22", "113322113", "113322..3"},
                                                9999, 999, 10.0);

TEST_F(MovingWindow, SquareWindowValuesMatchTheCutOutWindows) {
    AddAscii("land.asc", kGrid);
    const std::wstring folder = Run();
    ASSERT_EQ(folder, dir.wpath("land.asc") + L"_mw1") << Dump();
    EXPECT_TRUE(Logged(L"Run 1 ended.")) << Dump();
    // Centres on 0-based data rows 2..6 and columns 2..7: 5 x 6 windows.
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 30 windows (pass 1 of 1).");
    CheckOutputs(folder, kGrid, 0.0);
}

TEST_F(MovingWindow, BorderAllowanceAdmitsWindowsWithFewOutsideCells) {
    model->set_Numeric(vlm::BORDER_PERCENT_XMWA, 20.0);  // one outside cell of nine: 11 %
    AddAscii("land.asc", kGrid);
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    CheckOutputs(folder, kGrid, 20.0);
}

// 7 of the 25 kernel cells are no-data: 28 %, which 7.0 / 25 * 100 computes as
// 28.000000000000004. An allowance of exactly 28 % must still admit the window.
TEST_F(MovingWindow, AnAllowanceEqualToTheOutsideShareAdmitsTheWindow) {
    SquareKernel(50);  // 25 / 10: radius 2, a 5 x 5 kernel
    model->set_Numeric(vlm::BORDER_PERCENT_XMWA, 28.0);
    const vlmgen::Grid grid = vlmgen::GridFromText(
        {"1111111", "1#####1", "1##1111", "1111111", "1111111", "1111111", "1111111"}, 9999, 999, 10.0);
    AddAscii("land.asc", grid);
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    // The window centred on data cell (3, 3) covers rows and columns 1..5: all seven
    // no-data cells, and 18 cells of class 1 in one patch (0.01 ha each).
    const Raster np = ReadAscii(vlm::ToPath(folder) / "np.asc");
    const Raster ta = ReadAscii(vlm::ToPath(folder) / "ta.asc");
    const Raster pland = ReadAscii(vlm::ToPath(folder) / "pland_1.asc");
    ASSERT_EQ(np.size(), 7u);
    ASSERT_EQ(ta.size(), 7u);
    ASSERT_EQ(pland.size(), 7u);
    EXPECT_EQ(np[3][3], 1.0);
    EXPECT_NEAR(ta[3][3], 0.18, 1e-9);
    EXPECT_NEAR(pland[3][3], 100.0, 1e-9);
    // The neighbouring window (3, 4) holds 5 no-data cells (20 %) either way.
    EXPECT_EQ(np[3][4], 1.0);
}

TEST_F(MovingWindow, CircleWindowValuesMatchTheCutOutWindows) {
    vlmgen::GenParams gen;
    gen.rows = 13;
    gen.cols = 15;
    gen.classes = 4;
    gen.seed = 77;
    gen.feature = 4.0;
    gen.background_share = 0.1;
    gen.cell_size = 10.0;
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(gen);
    CircleKernel(20);  // radius 2
    AddAscii("gen.asc", grid);
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 80 windows (pass 1 of 1).");
    CheckOutputs(folder, grid, 0.0);
}

TEST_F(MovingWindow, BandsAndBatchesGiveTheSameRastersAsOneBand) {
    AddAscii("land.asc", kGrid);
    const std::wstring single = Run();
    ASSERT_FALSE(single.empty()) << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 13"));  // 3 x 3 class outputs + 4 landscape outputs
    EXPECT_TRUE(Logged(L"Number of rows per band: 10")) << Dump();  // every store row

    // 1 KB available, rows of 44 bytes, 13 outputs: bands of one row, one pass.
    log->entries.clear();
    vlm::PhysicalMemory memory{64u << 10, 1u << 10};
    vlm::SetPhysicalMemoryOverride(&memory);
    const std::wstring banded = Run();
    ASSERT_EQ(banded, dir.wpath("land.asc") + L"_mw2") << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 13")) << Dump();
    EXPECT_TRUE(Logged(L"Number of rows per band: 1")) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 30 windows (pass 1 of 1).");

    // A BT grid is written column after column: whole rasters, 5 per pass, 3 passes.
    model->get_InputBatch()->Clear();
    log->entries.clear();
    vlm::PhysicalMemory small{64u << 10, 7u << 10};
    vlm::SetPhysicalMemoryOverride(&small);
    AddGdalRaster(session, model, dir.wpath("land.bt"), kGrid, "BT", L"IDF_BT");
    const std::wstring batched = Run();
    ASSERT_EQ(batched, dir.wpath("land.bt") + L"_mw1") << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 5")) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 30 windows (pass 3 of 3).");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(vlm::ToPath(single))) {
        ++files;
        EXPECT_EQ(vlmtest::ReadFileBytes(entry.path()),
                  vlmtest::ReadFileBytes(vlm::ToPath(banded) / entry.path().filename()))
            << entry.path();
    }
    EXPECT_EQ(files, 13u);
    EXPECT_TRUE(fs::is_regular_file(vlm::ToPath(batched) / "pland_3.bt"));
}

TEST_F(MovingWindow, OnlyTheSuffixAndFileNamesAreLowerCased) {
    fs::create_directories(dir / "Maps");
    AddAscii("Maps/Cover.ASC", kGrid);
    const std::wstring folder = Run();
    ASSERT_EQ(folder, dir.wpath("Maps/Cover.ASC") + L"_mw1") << Dump();
    EXPECT_TRUE(fs::exists(vlm::ToPath(folder) / "pland_1.asc"));
    EXPECT_TRUE(fs::exists(vlm::ToPath(folder) / "shdi.asc"));
}

// No window fits: the layer fails with one line naming both sizes, and no
// folder of fill-value rasters is left behind as if it were a result.
TEST_F(MovingWindow, ALandscapeTooSmallForTheKernelFailsTheLayer) {
    struct Case {
        std::vector<std::string> rows;
        int32_t square_side;  // map units, cells of 10
        const wchar_t* line;
    };
    const Case cases[] = {
        {{"123", "231", "312"}, 30,
         L"The landscape (3 rows, 3 columns) is too small for the moving window's kernel of 3 x 3 cells: a window "
         L"needs at least 4 rows and 4 columns"},
        // Wide enough, one row short: a 5 x 5 kernel needs 6 rows.
        {{"1231231", "2312312", "3123123", "1231231", "2312312"}, 50,
         L"The landscape (5 rows, 7 columns) is too small for the moving window's kernel of 5 x 5 cells: a window "
         L"needs at least 6 rows and 6 columns"},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        log->entries.clear();
        SquareKernel(c.square_side);
        model->get_InputBatch()->Clear();
        const std::string file = "small" + std::to_string(++n) + ".asc";
        const std::wstring path = AddAscii(file, vlmgen::GridFromText(c.rows, 9999, 999, 10.0));
        const std::wstring folder = Run();
        EXPECT_TRUE(folder.empty()) << Dump();
        EXPECT_TRUE(Logged(c.line + (L": " + path), vlm::lmtError)) << Dump();
        EXPECT_TRUE(Logged(L"Analysis failed for file: " + path)) << Dump();
        EXPECT_FALSE(fs::exists(dir / (file + "_mw1")));
        EXPECT_FALSE(Succeeded());
    }
}

TEST_F(MovingWindow, KernelsWithoutAGridFailTheDatasetWithAMessage) {
    const std::wstring path = AddAscii("land.asc", kGrid);
    SquareKernel(10);  // 5 / 10: narrower than a cell
    Run();
    EXPECT_TRUE(Logged(L"Analysis failed for file: " + path)) << Dump();
    EXPECT_FALSE(fs::exists(dir / "land.asc_mw1"));

    log->entries.clear();
    model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, vlm::ksHexagon);
    Run();
    EXPECT_TRUE(Logged(L"Hexagon kernels are not supported by this analysis: please choose a square or a circle "
                       L"kernel.",
                       vlm::lmtError))
        << Dump();
    EXPECT_TRUE(Logged(L"Analysis failed for file: " + path));
    EXPECT_FALSE(fs::exists(dir / "land.asc_mw1"));
}

TEST_F(MovingWindow, CancellationStopsBeforeTheNextPass) {
    AddAscii("land.asc", kGrid);
    log->trigger = L"Target folder for MWA output file: ";
    log->hook = [this] { engine->GetProgressReporter()->SetState(vlm::psCancelRequested); };
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(Logged(L"Model execution cancelled by user.")) << Dump();
    EXPECT_FALSE(Logged(L"Run 1 ended."));
    // The pass's rasters were not written, and the empty folder went with them.
    EXPECT_FALSE(fs::exists(vlm::ToPath(folder))) << Dump();
}

using vlmtest::ThreadCount;

vlmgen::Grid MixedGrid(int32_t rows, int32_t cols, uint64_t seed) {
    vlmgen::GenParams gen;
    gen.rows = rows;
    gen.cols = cols;
    gen.classes = 5;
    gen.seed = seed;
    gen.feature = 5.0;
    gen.background_share = 0.08;
    gen.nodata_share = 0.04;
    gen.cell_size = 10.0;
    return vlmgen::GenerateLandscape(gen);
}

// Rows of windows go to the threads in any order; every raster must come out
// byte for byte the same on 1, 3 and 8 threads, also when outputs need
// several passes.
TEST_F(MovingWindow, RastersAreTheSameWhateverTheNumberOfThreads) {
    Select({{L"PLAND", L"AREA_CV", L"ED"}, {L"SHDI", L"CONTAG", L"AREA_SD", L"PARA_MN"}});
    CircleKernel(30);  // radius 3
    model->set_Numeric(vlm::BORDER_PERCENT_XMWA, 10.0);
    AddAscii("mixed.asc", MixedGrid(41, 47, 909));
    std::vector<std::wstring> folders;
    for (const int32_t threads : {1, 3, 8}) {
        ThreadCount count(threads);
        folders.push_back(Run());
        ASSERT_FALSE(folders.back().empty()) << Dump();
        EXPECT_TRUE(Succeeded()) << Dump();
    }
    {
        ThreadCount count(4);
        vlm::PhysicalMemory memory{64u << 20, 80u << 10};  // 32 outputs, rows of 196 bytes: bands of 4 rows
        vlm::SetPhysicalMemoryOverride(&memory);
        folders.push_back(Run());
        vlm::SetPhysicalMemoryOverride(nullptr);
        EXPECT_TRUE(Logged(L"Number of rows per band: 4")) << Dump();
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(vlm::ToPath(folders[0]))) {
        ++files;
        const std::string one = vlmtest::ReadFileBytes(entry.path());
        for (size_t k = 1; k < folders.size(); ++k)
            EXPECT_EQ(one, vlmtest::ReadFileBytes(vlm::ToPath(folders[k]) / entry.path().filename()))
                << entry.path() << " against run " << k;
    }
    EXPECT_EQ(files, 7u + 5u * 5u);  // with the fixture's selection
}

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct RasterSum {
    const char* file;
    size_t size;
    uint64_t fnv;
};

// The rasters of a square and a round kernel (landscape and class metrics,
// the round one with a border allowance) on one and on four threads, held
// byte for byte: the size and FNV-1a checksum of every file as the engine
// wrote it before its window labelling and class pass were rebuilt for speed.
TEST_F(MovingWindow, RastersKeepTheirChecksums) {
    Select({{L"PLAND", L"NP", L"ED", L"LPI", L"SHAPE_MN"}, {L"NP", L"SHDI", L"LPI", L"CONTAG", L"FRAC_AM", L"CONTIG_MN"}});
    AddAscii("sums.asc", MixedGrid(38, 44, 5151));
    struct KernelCase {
        bool square;
        int32_t length;  // side or radius in map units (cells of 10)
        double border;
        std::vector<RasterSum> want;
    };
    const std::vector<KernelCase> cases = {
        {true, 70, 0.0, {
            {"ca_1.asc", 8372u, 9911992800097318347ull},
            {"ca_2.asc", 8345u, 9963081179632988340ull},
            {"ca_3.asc", 8333u, 5336156803904051723ull},
            {"ca_4.asc", 8312u, 11059053515743429281ull},
            {"ca_5.asc", 8332u, 9999271228759518415ull},
            {"contag.asc", 10838u, 10883408503884246970ull},
            {"contig_mn.asc", 11656u, 10455357640447702134ull},
            {"ed_1.asc", 9995u, 14829814272235189332ull},
            {"ed_2.asc", 10534u, 3046114286167502102ull},
            {"ed_3.asc", 10761u, 14984433779586335887ull},
            {"ed_4.asc", 10787u, 2401071640899605373ull},
            {"ed_5.asc", 10621u, 17353582795373358753ull},
            {"frac_am.asc", 10836u, 17531546308273107997ull},
            {"lpi.asc", 10891u, 2008634839894378747ull},
            {"lpi_1.asc", 10027u, 8113093534112360622ull},
            {"lpi_2.asc", 10598u, 7384525295305924389ull},
            {"lpi_3.asc", 10811u, 14353692413093807030ull},
            {"lpi_4.asc", 10848u, 13671749408720168140ull},
            {"lpi_5.asc", 10645u, 9933791594307383948ull},
            {"np.asc", 6161u, 5837939513518825326ull},
            {"np_1.asc", 6745u, 12642788307265595134ull},
            {"np_2.asc", 6178u, 16942733361996897678ull},
            {"np_3.asc", 5935u, 10993673298890124677ull},
            {"np_4.asc", 5899u, 15653109683386820472ull},
            {"np_5.asc", 6115u, 13373641327982452870ull},
            {"pland_1.asc", 10024u, 14884670608025109642ull},
            {"pland_2.asc", 10558u, 14598746049107162995ull},
            {"pland_3.asc", 10803u, 9097468206367985260ull},
            {"pland_4.asc", 10822u, 1507039089771112859ull},
            {"pland_5.asc", 10639u, 8234428088985474629ull},
            {"shape_mn_1.asc", 8007u, 15165240087229755869ull},
            {"shape_mn_2.asc", 8600u, 9107715954234002153ull},
            {"shape_mn_3.asc", 9088u, 9112229037455528878ull},
            {"shape_mn_4.asc", 9003u, 13158288229974039095ull},
            {"shape_mn_5.asc", 8365u, 1780552400744658280ull},
            {"shdi.asc", 10958u, 4279579887505410835ull},
            {"ta.asc", 8398u, 11836914568773916799ull},
        }},
        {false, 30, 10.0, {
            {"ca_1.asc", 8381u, 5321059008270735007ull},
            {"ca_2.asc", 8344u, 17624569539364074764ull},
            {"ca_3.asc", 8351u, 6717698714265547977ull},
            {"ca_4.asc", 8356u, 5901614828549901993ull},
            {"ca_5.asc", 8362u, 2235249043895469313ull},
            {"contag.asc", 11236u, 6065828042931580847ull},
            {"contig_mn.asc", 12122u, 7119395822658570885ull},
            {"ed_1.asc", 10038u, 13328911850293112290ull},
            {"ed_2.asc", 10629u, 718014112701844432ull},
            {"ed_3.asc", 11021u, 13458318077476317721ull},
            {"ed_4.asc", 10995u, 6689270672339838538ull},
            {"ed_5.asc", 10605u, 12390209840657127402ull},
            {"frac_am.asc", 11177u, 4041272561937125148ull},
            {"lpi.asc", 11186u, 14636513861566817876ull},
            {"lpi_1.asc", 10060u, 16066882859983199581ull},
            {"lpi_2.asc", 10715u, 18232642095076925017ull},
            {"lpi_3.asc", 11088u, 16656372681285465861ull},
            {"lpi_4.asc", 11061u, 6754923388959570378ull},
            {"lpi_5.asc", 10622u, 9696635654298531492ull},
            {"np.asc", 5481u, 844408023023697334ull},
            {"np_1.asc", 6691u, 16913315184049908156ull},
            {"np_2.asc", 6034u, 6886660598925409153ull},
            {"np_3.asc", 5650u, 12972738200697747247ull},
            {"np_4.asc", 5686u, 4066261740091357966ull},
            {"np_5.asc", 6115u, 9770397025872419064ull},
            {"pland_1.asc", 10058u, 16217378834253654915ull},
            {"pland_2.asc", 10706u, 1343651460344117891ull},
            {"pland_3.asc", 11066u, 8394323402522335418ull},
            {"pland_4.asc", 11036u, 16539219719570097432ull},
            {"pland_5.asc", 10622u, 17898336213366946543ull},
            {"shape_mn_1.asc", 8036u, 12024235805945506786ull},
            {"shape_mn_2.asc", 8328u, 13755255056517294308ull},
            {"shape_mn_3.asc", 8384u, 8848724236114352203ull},
            {"shape_mn_4.asc", 8339u, 7890385776463876346ull},
            {"shape_mn_5.asc", 7973u, 18123200510628139923ull},
            {"shdi.asc", 11432u, 11183793746538269078ull},
            {"ta.asc", 8398u, 9961610778360816425ull},
        }},
    };
    for (const KernelCase& k : cases) {
        if (k.square)
            SquareKernel(k.length);
        else
            CircleKernel(k.length);
        model->set_Numeric(vlm::BORDER_PERCENT_XMWA, k.border);
        for (const int32_t threads : {1, 4}) {
            ThreadCount count(threads);
            const std::wstring folder = Run();
            ASSERT_FALSE(folder.empty()) << Dump();
            std::map<std::string, std::string> files;
            for (const auto& entry : fs::directory_iterator(vlm::ToPath(folder)))
                files[entry.path().filename().string()] = vlmtest::ReadFileBytes(entry.path());
            std::string listing;
            for (const auto& [name, bytes] : files)
                listing += "{\"" + name + "\", " + std::to_string(bytes.size()) + "u, " +
                           std::to_string(Fnv1a(bytes)) + "ull},\n";
            const std::string what = std::string(k.square ? "square" : "round") + " on " + std::to_string(threads);
            EXPECT_EQ(files.size(), k.want.size()) << what << "\n" << listing;
            for (const RasterSum& w : k.want) {
                const auto found = files.find(w.file);
                ASSERT_NE(found, files.end()) << what << " " << w.file << "\n" << listing;
                EXPECT_EQ(found->second.size(), w.size) << what << " " << w.file;
                EXPECT_EQ(Fnv1a(found->second), w.fnv) << what << " " << w.file;
            }
        }
    }
}

// Every file of a folder in name order: its name, size and bytes.
std::string FolderBytes(const std::wstring& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(vlm::ToPath(folder)))
        files[entry.path().filename().string()] = vlmtest::ReadFileBytes(entry.path());
    std::string all;
    for (const auto& [name, bytes] : files) all += name + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    return all;
}

// The rasters of each format, written in bands of a few rows (a small memory
// plan) on four threads, are the files a run holding whole rasters writes on
// one thread, byte for byte, and the files the engine wrote before its
// rasters were written in bands (the size and FNV-1a checksum of every
// file of the folder, in name order).
TEST_F(MovingWindow, RastersOfEveryFormatKeepTheirBytesWhenWrittenInBands) {
    Select({{L"PLAND", L"ED"}, {L"SHDI", L"CONTAG", L"NP"}});
    SquareKernel(50);
    const vlmgen::Grid grid = MixedGrid(150, 120, 7070);
    struct FormatCase {
        const char* file;
        const char* gdal_driver;  // nullptr: an ASCII grid
        const wchar_t* type_code;
        int32_t background;       // -99 fits a GeoTIFF's directory entry, -999 does not
        size_t folder_bytes;
        uint64_t fnv;
    };
    const FormatCase cases[] = {
        {"land.tif", "GTiff", L"IDF_GeoTIFF", 999, 389798u, 15274006469142216326ull},
        {"land99.tif", "GTiff", L"IDF_GeoTIFF", 99, 407154u, 17820576840521734453ull},
        {"land.asc", nullptr, L"IDF_ASCII", 999, 1918601u, 6920874155075595308ull},
        {"land.bil", "EHdr", L"IDF_EHDR", 999, 1811136u, 2844734716372362464ull},
        {"land_hfa.img", "HFA", L"IDF_EIMG", 999, 1250559u, 17910921649288392294ull},
        {"land_saga.sdat", "SAGA", L"IDF_SagaGIS", 999, 1808061u, 15750693851756760525ull},
        {"land.bt", "BT", L"IDF_BT", 999, 1812736u, 2819585268932051419ull},
    };
    std::string listing;
    for (const FormatCase& f : cases) {
        model->get_InputBatch()->Clear();
        if (f.gdal_driver)
            AddGdalRaster(session, model, dir.wpath(f.file), grid, f.gdal_driver, f.type_code, f.background);
        else
            AddAscii(f.file, grid);
        std::wstring whole, banded;
        {
            ThreadCount count(1);
            whole = Run();
            ASSERT_FALSE(whole.empty()) << f.file << "\n" << Dump();
            EXPECT_TRUE(Succeeded()) << f.file << "\n" << Dump();
        }
        {
            ThreadCount count(4);
            vlm::PhysicalMemory memory{64u << 20, 4u << 10};
            vlm::SetPhysicalMemoryOverride(&memory);
            banded = Run();
            vlm::SetPhysicalMemoryOverride(nullptr);
            ASSERT_FALSE(banded.empty()) << f.file << "\n" << Dump();
            EXPECT_TRUE(Succeeded()) << f.file << "\n" << Dump();
        }
        const std::string bytes = FolderBytes(whole);
        EXPECT_EQ(bytes, FolderBytes(banded)) << f.file;
        listing += std::string("{\"") + f.file + "\", " + std::to_string(bytes.size()) + "u, " +
                   std::to_string(Fnv1a(bytes)) + "ull},\n";
        EXPECT_EQ(bytes.size(), f.folder_bytes) << f.file << "\n" << listing;
        EXPECT_EQ(Fnv1a(bytes), f.fnv) << f.file << "\n" << listing;
    }
}

// Two rows of windows cannot keep eight threads busy: the rows are cut into
// parts. Every window is still analysed once, as on one thread.
TEST_F(MovingWindow, ALongNarrowLandscapeIsSharedOutWithinRows) {
    CircleKernel(30);  // radius 3: rows of 9 hold 2 rows of window centres
    const vlmgen::Grid grid = MixedGrid(9, 83, 31);
    AddAscii("narrow.asc", grid);
    std::wstring one, eight;
    {
        ThreadCount count(1);
        one = Run();
    }
    {
        ThreadCount count(8);
        eight = Run();
    }
    ASSERT_FALSE(one.empty()) << Dump();
    ASSERT_FALSE(eight.empty()) << Dump();
    CheckOutputs(eight, grid, 0.0);
    for (const auto& entry : fs::directory_iterator(vlm::ToPath(one)))
        EXPECT_EQ(vlmtest::ReadFileBytes(entry.path()),
                  vlmtest::ReadFileBytes(vlm::ToPath(eight) / entry.path().filename()))
            << entry.path();
}

// A cancel request in the middle of a run on several threads stops it long
// before its end; the progress only rose until then, and the working folder
// is removed with the rasters begun in it.
TEST_F(MovingWindow, CancelDuringAParallelRunStopsItAndLeavesNoFolder) {
    ThreadCount count(4);
    SquareKernel(70);  // 7 x 7
    AddAscii("big.asc", MixedGrid(320, 320, 5));
    engine = session->get_EngineFactory()->CreateEngine();
    ASSERT_TRUE(engine);
    std::shared_ptr<vlm::IProgressReporter> progress = engine->GetProgressReporter();
    std::atomic<bool> running{true};
    std::vector<int32_t> seen;
    // Watches the pass's progress and asks for a cancel once 5 % are done.
    std::thread canceller([&] {
        while (running.load()) {
            const int32_t position = progress->GetPosition();
            if (progress->GetText1().rfind(L"Processing", 0) == 0) {
                seen.push_back(position);
                if (position >= 5) {
                    progress->SetState(vlm::psCancelRequested);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    engine->RunGuarded();
    running.store(false);
    canceller.join();
    EXPECT_TRUE(Logged(L"Model execution cancelled by user.")) << Dump();
    EXPECT_FALSE(Logged(L"Run 1 ended."));
    EXPECT_FALSE(Succeeded());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(progress->GetPosition(), 90);  // stopped long before the last row
    EXPECT_FALSE(fs::exists(dir / "big.asc_mw1"));
    EXPECT_FALSE(fs::exists(dir / ".big.asc_mw1.~part"));
    // The savers stopped with the run: what they said about files cut short on purpose is not logged.
    for (const auto& e : log->entries) EXPECT_NE(e.first, static_cast<uint32_t>(vlm::lmtError)) << Dump();
}

// A raster that cannot be written (a folder stands where its file should go
// in the hidden working folder) fails the layer: the driver's line naming the
// file, "Analysis failed for file", no success, and neither the output folder
// nor the working folder is left; the run after it writes its rasters whole.
TEST_F(MovingWindow, AnOutputRasterThatCannotBeWrittenFailsTheLayerAndLeavesNoFolder) {
    for (const std::string ext : {".asc", ".tif"}) {
        log->entries.clear();
        model->get_InputBatch()->Clear();
        const std::wstring path = ext == ".asc" ? AddAscii("land" + ext, kGrid) : AddTiff("land" + ext, kGrid);
        const fs::path work = dir / ("." + ("land" + ext) + "_mw1.~part");
        const fs::path blocked = work / ("shdi" + ext);
        // Said once the working folder stands and before the savers make their files.
        log->trigger = L"Number of rows per band: ";
        log->hook = [blocked] { fs::create_directories(blocked); };
        const std::wstring folder = Run();
        ASSERT_EQ(folder, path + L"_mw1") << Dump();
        // The driver's own error names the file (the GeoTIFF driver passes on the library's words).
        bool named = false;
        for (const auto& e : log->entries)
            named = named || (e.first == vlm::lmtError && e.second.find(vlm::FromPath(blocked)) != std::wstring::npos);
        EXPECT_TRUE(named) << Dump();
        EXPECT_TRUE(Logged(L"Analysis failed for file: " + path)) << Dump();
        EXPECT_FALSE(Succeeded()) << ext;
        EXPECT_FALSE(fs::exists(vlm::ToPath(folder))) << ext;
        EXPECT_FALSE(fs::exists(work)) << ext;

        log->hook = nullptr;
        log->entries.clear();
        EXPECT_EQ(Run(), path + L"_mw1") << Dump();
        EXPECT_TRUE(Succeeded()) << Dump();
        EXPECT_TRUE(fs::is_regular_file(vlm::ToPath(path + L"_mw1") / ("shdi" + ext))) << ext;
        EXPECT_FALSE(fs::exists(work)) << ext;
    }
}

// GeoTIFF outputs declare the fill value -999 as their no-data value; the
// cells are those the ASCII outputs of the same grid hold.
TEST_F(MovingWindow, GeoTiffRastersDeclareTheFillValueAsNoData) {
    AddAscii("land.asc", kGrid);
    const std::wstring ascii = Run();
    ASSERT_FALSE(ascii.empty()) << Dump();
    model->get_InputBatch()->Clear();
    AddTiff("land.tif", kGrid);
    log->entries.clear();
    const std::wstring tiff = Run();
    ASSERT_EQ(tiff, dir.wpath("land.tif") + L"_mw1") << Dump();
    EXPECT_TRUE(Succeeded()) << Dump();
    for (const char* name : {"shdi", "np", "pland_2"}) {
        const Raster want = ReadAscii(vlm::ToPath(ascii) / (std::string(name) + ".asc"));
        GDALDatasetH ds = GDALOpen((vlm::ToUtf8(tiff) + "/" + name + ".tif").c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr) << name;
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        int has_nodata = 0;
        const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
        EXPECT_TRUE(has_nodata) << name;
        EXPECT_EQ(nodata, -999.0) << name;
        EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
        ASSERT_EQ(GDALGetRasterYSize(ds), kGrid.rows);
        ASSERT_EQ(GDALGetRasterXSize(ds), kGrid.cols);
        std::vector<float> cells(static_cast<size_t>(kGrid.rows) * kGrid.cols);
        ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, kGrid.cols, kGrid.rows, cells.data(), kGrid.cols, kGrid.rows,
                               GDT_Float32, 0, 0),
                  CE_None);
        GDALClose(ds);
        int32_t fill = 0;
        for (int32_t r = 0; r < kGrid.rows; ++r)
            for (int32_t c = 0; c < kGrid.cols; ++c) {
                const float got = cells[static_cast<size_t>(r) * kGrid.cols + c];
                if (got == -999.0f) ++fill;
                // The ASCII text holds the float's shortest form (6 digits).
                EXPECT_NEAR(got, want[static_cast<size_t>(r)][static_cast<size_t>(c)],
                            1e-5 * std::max(1.0, std::fabs(static_cast<double>(got))))
                    << name << " at " << r << "," << c;
            }
        EXPECT_GT(fill, 0) << name;
    }
}

// The landscape metrics worked out from counts (no patch labelling; square
// kernels slide their counts along a row) write the same bytes as the
// labelled windows of today's path, which an unserved metric (NP) beside
// them still takes: square and round kernels, outside cells and classes
// admitted by an allowance or not, classes entering and leaving, rows of
// windows split between threads.
const Selection kCountedSelection{{}, {L"TA", L"TE", L"ED", L"LSI", L"CONTAG", L"PLADJ", L"IJI", L"PR", L"PRD",
                                       L"RPR", L"SHDI", L"SIDI", L"MSIDI", L"SHEI", L"SIEI", L"MSIEI", L"AI"}};

// Classes 1-3 and 5 in bands that come and go along the rows, background
// ('.'), no-data ('#') and cells of classes outside the landscape (A, B).
const vlmgen::Grid kComingAndGoing = vlmgen::GridFromText(
    {"1111222233331111", "11.1222A33331#11", "1111225233B31111", "5555222255553333", "5.55222#55553333",
     "1111AA2233335555", "1111222233.35555", "33331111222B5555", "3333111#22225555", "1111222233331111"},
    9999, 999, 10.0);

TEST_F(MovingWindow, CountedWindowsWriteTheBytesOfLabelledWindows) {
    model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, false);
    for (const auto& m : selection.land_metrics) model->set_MetricSelected(MetricId(L"l" + m), false);
    for (const auto& m : selection.class_metrics) model->set_MetricSelected(MetricId(L"c" + m), false);
    model->set_Numeric(vlm::lMAX_CLASS_NUMBER, 7.0);  // for RPR
    struct Case {
        const char* what;
        vlmgen::Grid grid;
        bool square;
        int32_t length;  // side or radius in map units (cells of 10)
        double border;
    };
    const std::vector<Case> cases = {
        {"3 x 3 square, mixed", MixedGrid(23, 29, 4242), true, 30, 0.0},
        {"7 x 7 square, mixed, 10 %", MixedGrid(23, 29, 4242), true, 70, 10.0},
        {"5 x 5 square, classes coming and going, 30 %", kComingAndGoing, true, 50, 30.0},
        {"3 x 3 square, classes coming and going, 40 %", kComingAndGoing, true, 30, 40.0},
        {"round r2, classes coming and going, 30 %", kComingAndGoing, false, 20, 30.0},
        {"round r3, mixed, 10 %", MixedGrid(23, 29, 4242), false, 30, 10.0},
        {"5 x 5 square, long and narrow", MixedGrid(6, 83, 31), true, 50, 10.0},
    };
    int32_t k = 0;
    for (const Case& c : cases) {
        if (c.square)
            SquareKernel(c.length);
        else
            CircleKernel(c.length);
        model->set_Numeric(vlm::BORDER_PERCENT_XMWA, c.border);
        model->get_InputBatch()->Clear();
        AddAscii("case" + std::to_string(k++) + ".asc", c.grid);
        for (const int32_t threads : {1, 4}) {
            ThreadCount count(threads);
            const std::string what = std::string(c.what) + " on " + std::to_string(threads);
            for (const auto& m : kCountedSelection.land_metrics) model->set_MetricSelected(MetricId(L"l" + m), true);
            model->set_MetricSelected(MetricId(L"lNP"), false);
            const std::wstring counted = Run();
            ASSERT_FALSE(counted.empty()) << what << "\n" << Dump();
            model->set_MetricSelected(MetricId(L"lNP"), true);
            const std::wstring labelled = Run();
            ASSERT_FALSE(labelled.empty()) << what << "\n" << Dump();
            int32_t values = 0;
            for (const auto& m : kCountedSelection.land_metrics) {
                const fs::path file = fs::path(Lower(m) + ".asc");
                const std::string bytes = vlmtest::ReadFileBytes(vlm::ToPath(counted) / file);
                EXPECT_EQ(bytes, vlmtest::ReadFileBytes(vlm::ToPath(labelled) / file)) << what << " " << file;
                for (const auto& row : ReadAscii(vlm::ToPath(counted) / file))
                    for (double v : row) values += v != -999.0;
            }
            EXPECT_GT(values, 0) << what;
        }
    }
}

// The counted metrics against the reference computation of every window cut
// out of the grid. RPR, CONTAG and IJI aside: the reference has no maximum
// of classes, and it takes every class to have a patch, which a window with
// a class in its ring alone does not; the labelled windows above hold them.
TEST_F(MovingWindow, CountedWindowValuesMatchTheCutOutWindows) {
    model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, false);
    for (const auto& m : selection.land_metrics) model->set_MetricSelected(MetricId(L"l" + m), false);
    for (const auto& m : selection.class_metrics) model->set_MetricSelected(MetricId(L"c" + m), false);
    Selection counted = kCountedSelection;
    for (const wchar_t* aside : {L"RPR", L"CONTAG", L"IJI"})
        counted.land_metrics.erase(std::find(counted.land_metrics.begin(), counted.land_metrics.end(), aside));
    Select(counted);
    const vlmgen::Grid mixed = MixedGrid(19, 23, 77);
    AddAscii("mixed.asc", mixed);
    SquareKernel(50);
    std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    CheckOutputs(folder, mixed, 0.0);
    CircleKernel(20);
    folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    CheckOutputs(folder, mixed, 0.0);
}

// Windows whose patches are all of one size: every SD and CV of patch area
// is exactly 0 (no rounding residue), for the classes and the landscape.
TEST_F(MovingWindow, EqualPatchesGiveSpreadsOfExactlyZero) {
    Select({{L"AREA_SD", L"AREA_CV"}, {L"AREA_SD", L"AREA_CV"}});
    // Columns of one cell: in a 3 x 3 window, three patches of 3 cells.
    AddAscii("stripes.asc", vlmgen::GridFromText({"1212121", "1212121", "1212121", "1212121", "1212121"}, 9999,
                                                 999, 10.0));
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    for (const char* file : {"area_sd.asc", "area_cv.asc", "area_sd_1.asc", "area_cv_1.asc", "area_sd_2.asc",
                             "area_cv_2.asc"}) {
        const Raster r = ReadAscii(vlm::ToPath(folder) / file);
        ASSERT_EQ(r.size(), 5u) << file;
        int32_t zeros = 0;
        for (const auto& row : r)
            for (double v : row) {
                EXPECT_TRUE(v == 0.0 || v == -999.0) << file << ": " << v;
                zeros += v == 0.0;
            }
        EXPECT_EQ(zeros, 2 * 4) << file;  // centres on data rows 2..3, columns 2..5
    }
}

}  // namespace
