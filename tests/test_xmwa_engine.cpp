// The moving-window engine end to end through the session, the model and the
// ASCII raster driver: every window value of every output raster is checked
// against the reference metrics of the window cut out of the grid.
#include <gtest/gtest.h>

#include <cctype>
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

class NoUI : public vlm::IUI {
public:
    std::wstring SelectDirectory(const std::wstring&, const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring SelectFile(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                            const std::wstring&, int32_t) override {
        return {};
    }
    void ShowMessage(const std::wstring&, const std::wstring&, int32_t) override {}
};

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
        session = vlm::create_Session(std::make_shared<NoUI>());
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
        engine->RunGuarded();
        const std::wstring prefix = L"Target folder for MWA output file: ";
        for (const auto& e : log->entries)
            if (e.second.compare(0, prefix.size(), prefix) == 0) return e.second.substr(prefix.size());
        return L"";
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

TEST_F(MovingWindow, BatchesGiveTheSameRastersAsOnePass) {
    AddAscii("land.asc", kGrid);
    const std::wstring single = Run();
    ASSERT_FALSE(single.empty()) << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 13"));  // 3 x 3 class outputs + 4 landscape outputs

    // 7 KB available, rasters under 1 KB: 5 outputs per pass, 3 passes.
    log->entries.clear();
    vlm::PhysicalMemory memory{64u << 10, 7u << 10};
    vlm::SetPhysicalMemoryOverride(&memory);
    const std::wstring batched = Run();
    ASSERT_EQ(batched, dir.wpath("land.asc") + L"_mw2") << Dump();
    EXPECT_TRUE(Logged(L"Number of outputs per batch: 5")) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 30 windows (pass 3 of 3).");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(vlm::ToPath(single))) {
        ++files;
        EXPECT_EQ(vlmtest::ReadFileBytes(entry.path()),
                  vlmtest::ReadFileBytes(vlm::ToPath(batched) / entry.path().filename()))
            << entry.path();
    }
    EXPECT_EQ(files, 13u);
}

TEST_F(MovingWindow, OnlyTheSuffixAndFileNamesAreLowerCased) {
    fs::create_directories(dir / "Maps");
    AddAscii("Maps/Cover.ASC", kGrid);
    const std::wstring folder = Run();
    ASSERT_EQ(folder, dir.wpath("Maps/Cover.ASC") + L"_mw1") << Dump();
    EXPECT_TRUE(fs::exists(vlm::ToPath(folder) / "pland_1.asc"));
    EXPECT_TRUE(fs::exists(vlm::ToPath(folder) / "shdi.asc"));
}

TEST_F(MovingWindow, ALandscapeNarrowerThanTheKernelGivesRastersOfFillValues) {
    AddAscii("small.asc", vlmgen::GridFromText({"123", "231", "312"}, 9999, 999, 10.0));
    const std::wstring folder = Run();
    ASSERT_FALSE(folder.empty()) << Dump();
    EXPECT_EQ(engine->GetProgressReporter()->GetText1(), L"Processing 0 windows (pass 1 of 1).");
    const Raster shdi = ReadAscii(vlm::ToPath(folder) / "shdi.asc");
    ASSERT_EQ(shdi.size(), 3u);
    for (const auto& row : shdi)
        for (double v : row) EXPECT_EQ(v, -999.0);
    EXPECT_TRUE(Logged(L"Run 1 ended."));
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
    EXPECT_TRUE(fs::is_empty(vlm::ToPath(folder)));  // the pass's rasters were not written
}

}  // namespace
