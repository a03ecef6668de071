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
                const bool centred = cr >= r && cr <= grid.rows - r - 1 && cc >= r && cc <= grid.cols - r - 1;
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
    // Centres on 0-based data rows 1..6 and columns 1..7: 6 x 7 windows.
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 42 windows (pass 1 of 1).");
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
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 99 windows (pass 1 of 1).");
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
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 42 windows (pass 1 of 1).");

    // A BT grid is written column after column: whole rasters, 5 per pass, 3 passes.
    model->get_InputBatch()->Clear();
    log->entries.clear();
    vlm::PhysicalMemory small{64u << 10, 7u << 10};
    vlm::SetPhysicalMemoryOverride(&small);
    AddGdalRaster(session, model, dir.wpath("land.bt"), kGrid, "BT", L"IDF_BT");
    const std::wstring batched = Run();
    ASSERT_EQ(batched, dir.wpath("land.bt") + L"_mw1") << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 5")) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 42 windows (pass 3 of 3).");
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
        {{"12", "23"}, 30,
         L"The landscape (2 rows, 2 columns) is too small for the moving window's kernel of 3 x 3 cells: a window "
         L"needs at least 3 rows and 3 columns"},
        // Wide enough, one row short: a 5 x 5 kernel needs 5 rows.
        {{"1231231", "2312312", "3123123", "1231231"}, 50,
         L"The landscape (4 rows, 7 columns) is too small for the moving window's kernel of 5 x 5 cells: a window "
         L"needs at least 5 rows and 5 columns"},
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
// wrote it before its window labelling and class pass were rebuilt for speed,
// and since with the first row and column of centres analysed as well.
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
            {"ca_1.asc", 8367u, 17669724211652573000ull},
            {"ca_2.asc", 8338u, 9105793723145182212ull},
            {"ca_3.asc", 8326u, 4704702518933516025ull},
            {"ca_4.asc", 8304u, 10969748170838740959ull},
            {"ca_5.asc", 8330u, 1654459677162970955ull},
            {"contag.asc", 10999u, 14710375199306460010ull},
            {"contig_mn.asc", 11890u, 5086641794771557760ull},
            {"ed_1.asc", 10129u, 18394568080074967886ull},
            {"ed_2.asc", 10691u, 2294915276926685908ull},
            {"ed_3.asc", 10924u, 3513203821713430030ull},
            {"ed_4.asc", 10942u, 7139885000808519090ull},
            {"ed_5.asc", 10737u, 6633321732177318036ull},
            {"frac_am.asc", 10998u, 5904058845201626285ull},
            {"lpi.asc", 11059u, 11278798098258147117ull},
            {"lpi_1.asc", 10162u, 16239078120642974759ull},
            {"lpi_2.asc", 10762u, 6488927396682873239ull},
            {"lpi_3.asc", 10977u, 4112613210393400411ull},
            {"lpi_4.asc", 11007u, 16974412634897591257ull},
            {"lpi_5.asc", 10770u, 17961536831389701168ull},
            {"np.asc", 6010u, 15717392787531168821ull},
            {"np_1.asc", 6607u, 13548293157967184277ull},
            {"np_2.asc", 6013u, 9941778291278403374ull},
            {"np_3.asc", 5767u, 14223948070769565146ull},
            {"np_4.asc", 5740u, 99067139988321494ull},
            {"np_5.asc", 5980u, 16623153025782758586ull},
            {"pland_1.asc", 10159u, 11554854914880313965ull},
            {"pland_2.asc", 10720u, 16944397039135910072ull},
            {"pland_3.asc", 10964u, 828565351947340127ull},
            {"pland_4.asc", 10976u, 577931395827499150ull},
            {"pland_5.asc", 10764u, 13097041316975301749ull},
            {"shape_mn_1.asc", 8033u, 8688558782399555901ull},
            {"shape_mn_2.asc", 8668u, 2272799114626999828ull},
            {"shape_mn_3.asc", 9165u, 8992557747689984807ull},
            {"shape_mn_4.asc", 8997u, 18292519963250779438ull},
            {"shape_mn_5.asc", 8313u, 412286371823305650ull},
            {"shdi.asc", 11130u, 14168804789258015686ull},
            {"ta.asc", 8398u, 13716842611280521671ull},
        }},
        {false, 30, 10.0, {
            {"ca_1.asc", 8380u, 16357596656743828464ull},
            {"ca_2.asc", 8338u, 11038725142249248079ull},
            {"ca_3.asc", 8346u, 14399733523880516000ull},
            {"ca_4.asc", 8355u, 10936486452587359505ull},
            {"ca_5.asc", 8361u, 1277491795630824544ull},
            {"contag.asc", 11402u, 1391660989426202326ull},
            {"contig_mn.asc", 12361u, 3794740828377826667ull},
            {"ed_1.asc", 10163u, 11510946211751664852ull},
            {"ed_2.asc", 10786u, 11860738612905275306ull},
            {"ed_3.asc", 11193u, 13249994800161567343ull},
            {"ed_4.asc", 11138u, 4128416866306854851ull},
            {"ed_5.asc", 10714u, 16953180269671942581ull},
            {"frac_am.asc", 11357u, 3786070063018804097ull},
            {"lpi.asc", 11357u, 2874035975653401228ull},
            {"lpi_1.asc", 10187u, 2969634729057786208ull},
            {"lpi_2.asc", 10874u, 3008750928859658557ull},
            {"lpi_3.asc", 11260u, 2272172143428207106ull},
            {"lpi_4.asc", 11208u, 3479589674949461487ull},
            {"lpi_5.asc", 10725u, 14717339969047270937ull},
            {"np.asc", 5298u, 5752307609221818144ull},
            {"np_1.asc", 6562u, 16758682725568123342ull},
            {"np_2.asc", 5872u, 6853388804121453811ull},
            {"np_3.asc", 5476u, 14636293479374000749ull},
            {"np_4.asc", 5539u, 11100513873143256598ull},
            {"np_5.asc", 6004u, 15971761274771283243ull},
            {"pland_1.asc", 10185u, 13632023281004942520ull},
            {"pland_2.asc", 10864u, 14412563385587763756ull},
            {"pland_3.asc", 11236u, 11824445943992695200ull},
            {"pland_4.asc", 11183u, 131634239204083558ull},
            {"pland_5.asc", 10725u, 3901228258356233525ull},
            {"shape_mn_1.asc", 8044u, 13451977494785751415ull},
            {"shape_mn_2.asc", 8360u, 13427489931392546787ull},
            {"shape_mn_3.asc", 8402u, 6836727436730093473ull},
            {"shape_mn_4.asc", 8307u, 5088902408952341296ull},
            {"shape_mn_5.asc", 7949u, 3133509019483913697ull},
            {"shdi.asc", 11617u, 14583250156737107794ull},
            {"ta.asc", 8398u, 11451147399280295716ull},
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
// rasters were written in bands, with the first row and column of centres
// since analysed as well (the size and FNV-1a checksum of every file of the
// folder, in name order).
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
        {"land.tif", "GTiff", L"IDF_GeoTIFF", 999, 393525u, 8699424826634033688ull},
        {"land99.tif", "GTiff", L"IDF_GeoTIFF", 99, 411104u, 8654493962376209964ull},
        {"land.asc", nullptr, L"IDF_ASCII", 999, 1913021u, 15007715263706189143ull},
        {"land.bil", "EHdr", L"IDF_EHDR", 999, 1811136u, 15863201939932799696ull},
        {"land_hfa.img", "HFA", L"IDF_EIMG", 999, 1267349u, 6595255134036719613ull},
        {"land_saga.sdat", "SAGA", L"IDF_SagaGIS", 999, 1808061u, 4670537944311011071ull},
        {"land.bt", "BT", L"IDF_BT", 999, 1812736u, 7918986900715865443ull},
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

// Three rows of windows cannot keep eight threads busy: the rows are cut into
// parts. Every window is still analysed once, as on one thread.
TEST_F(MovingWindow, ALongNarrowLandscapeIsSharedOutWithinRows) {
    CircleKernel(30);  // radius 3: rows of 9 hold 3 rows of window centres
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
        EXPECT_EQ(zeros, 3 * 5) << file;  // centres on data rows 1..3, columns 1..5
    }
}

}  // namespace
