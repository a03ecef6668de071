// The moving window through the console program: every centre on which the
// whole kernel fits carries the values of its window, at all four edges
// alike; a run that writes its rasters ends with 0 and leaves GeoTIFFs that
// declare their fill value as no-data; a landscape too small for the kernel
// ends with 5, one line saying why and no output folder; a run that cannot
// write a raster (a full disk) or is killed leaves no output folder.
#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "console/console_log.h"
#include "example_model.h"
#include "support/reference_metrics.h"
#include "support/test_support.h"
#include "vlm_core/metrics.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/numerics.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_defs.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

using vlmtest::Quote;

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

// The bytes of a headerless grid of the batch line type |type| (IDF_ASCII,
// IDF_8BIT, IDF_16BIT, IDF_32BIT) holding |cells|, |cols| to a row.
std::string HeaderlessGrid(const std::string& type, const std::vector<int32_t>& cells, int32_t cols) {
    std::string bytes;
    if (type == "IDF_ASCII") {
        for (size_t i = 0; i < cells.size(); ++i)
            bytes += std::to_string(cells[i]) + ((i + 1) % static_cast<size_t>(cols) == 0 ? "\n" : " ");
        return bytes;
    }
    const size_t width = type == "IDF_8BIT" ? 1 : type == "IDF_16BIT" ? 2 : 4;
    for (int32_t v : cells)
        for (size_t b = 0; b < width; ++b) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
    return bytes;
}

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

    // The example model as a moving window with a square kernel of the given
    // side (map units), then changed by `edit` when given.
    fs::path SaveModel(const std::string& name, int32_t side,
                       const std::function<void(vlm::IModel_CAT&)>& edit = nullptr) {
        std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(files);
        EXPECT_TRUE(model);
        model->set_AnalysisType(vlm::atXMWA);
        model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
        model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
        model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 0);
        model->set_NumericInt(vlm::KERNEL_SQUARE_SIDE_XMWA, side);
        if (edit) edit(*model);
        const fs::path path = dir / (name + ".vmd");
        EXPECT_TRUE(vlmexample::SaveModel(model, path));
        return path;
    }

    // `limit` runs the program under a file-size limit (in blocks of 1 KB)
    // that makes writes fail as on a full disk.
    // `batch` replaces the model's layers with the batch file's.
    Outcome Run(const fs::path& model, int limit_kb = 0, const fs::path& batch = fs::path()) {
        const fs::path out = dir / "stdout.txt";
        std::string cmd = Quote(VLM_CMD_PATH) + " -m " + Quote(model.u8string()) +
                          (batch.empty() ? std::string() : " -b " + Quote(batch.u8string())) + " >" +
                          Quote(out.u8string()) + " 2>&1 </dev/null";
        if (limit_kb > 0) cmd = "trap '' XFSZ; ulimit -f " + std::to_string(limit_kb) + "; exec " + cmd;
        Outcome o;
            const int status = std::system(("/bin/sh -c " + Quote(cmd)).c_str());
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
    // 25 cells of 30 m: a 25 x 25 kernel on 24 x 30 cells, one row short.
    const Outcome o = Run(SaveModel("wide", 25 * 30));
    EXPECT_EQ(o.code, 5) << o.out;
    EXPECT_NE(o.out.find("The landscape (24 rows, 30 columns) is too small for the moving window's kernel of 25 x 25 "
                         "cells: a window needs at least 25 rows and 25 columns: /"),
              std::string::npos)
        << o.out;
    // Refused by the check, before the run.
    EXPECT_TRUE(o.HasLine("Model cannot run in current configuration.")) << o.out;
    EXPECT_FALSE(o.HasLine("Analyzing file: " + files.raster.u8string())) << o.out;
    EXPECT_FALSE(fs::exists(files.raster.u8string() + "_mw1"));
}

// Every centre on which the whole kernel fits, the first row and column as
// the last ones, holds the values of the window cut out around it (worked
// out by the plain reference computation); every other cell the fill value.
// A map of the kernel's own size has its one window.
TEST_F(MovingWindowConsole, EveryCentreOnWhichTheWholeKernelFitsIsAnalysed) {
    struct Case {
        const char* what;
        int32_t rows, cols;
        bool square;
        int32_t radius;  // cells of 30 m; the kernel spans 2 radius + 1
        int32_t windows;
    };
    const Case cases[] = {
        {"21 x 21 square on 50 x 50", 50, 50, true, 10, 30 * 30},
        {"21 x 21 square on 21 x 21", 21, 21, true, 10, 1},
        {"round of radius 3 on 16 x 11", 16, 11, false, 3, 10 * 5},
        {"round of radius 3 on 7 x 7", 7, 7, false, 3, 1},
    };
    const std::vector<std::wstring> land = {L"TA", L"NP", L"SHDI", L"LPI"};
    const std::vector<std::wstring> cls = {L"PLAND", L"NP", L"CA"};
    int32_t k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlmgen::GenParams gen;
        gen.rows = c.rows;
        gen.cols = c.cols;
        gen.classes = 5;
        gen.seed = 61 + static_cast<uint64_t>(k);
        gen.feature = 4.0;
        gen.background_share = 0.05;
        gen.cell_size = 30.0;
        const vlmgen::Grid grid = vlmgen::GenerateLandscape(gen);
        const fs::path raster = dir / ("map" + std::to_string(++k) + ".tif");
        ASSERT_TRUE(vlmgen::WriteGeoTiff(grid, raster.u8string()));
        const fs::path batch = dir / ("map" + std::to_string(k) + ".vbl");
        vlmtest::WriteFileBytes(batch, raster.u8string() + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n");
        const fs::path model = SaveModel("fits" + std::to_string(k), (2 * c.radius + 1) * 30, [&](vlm::IModel_CAT& m) {
            if (!c.square) {
                m.set_NumericInt(vlm::KERNEL_SHAPE_XMWA, 1);
                m.set_NumericInt(vlm::KERNEL_CIRCLE_RADIUS_XMWA, c.radius * 30);
            }
            const auto metrics = vlm::create_Metrics();
            for (int32_t id = metrics->get_FirstID(); id < metrics->get_EndID(); ++id)
                if (metrics->is_ValidID(id)) m.set_MetricSelected(id, false);
            for (const auto& a : land) m.set_MetricSelected(metrics->get_IDOf(L"l" + a), true);
            for (const auto& a : cls) m.set_MetricSelected(metrics->get_IDOf(L"c" + a), true);
        });
        const Outcome o = Run(model, 0, batch);
        ASSERT_EQ(o.code, 0) << o.out;
        const fs::path folder = raster.u8string() + "_mw1";
        ASSERT_TRUE(fs::is_directory(folder)) << o.out;

        // The window around (row, column): kernel cells as the map holds
        // them; around a round kernel, its outer edge neighbours as cells
        // outside the landscape.
        const int32_t r = c.radius;
        const int32_t side = 2 * r + 3;
        const auto in_kernel = [&](int32_t dy, int32_t dx) {
            if (std::abs(dy) > r || std::abs(dx) > r) return false;
            return c.square || dy * dy + dx * dx <= r * r;
        };
        const auto window = [&](int32_t row, int32_t col) {
            vlmgen::Grid w;
            w.rows = w.cols = side;
            w.cell_size = grid.cell_size;
            w.values.assign(static_cast<size_t>(side) * side, grid.nodata_value);
            for (int32_t dy = -r - 1; dy <= r + 1; ++dy)
                for (int32_t dx = -r - 1; dx <= r + 1; ++dx) {
                    const int32_t y = row + dy, x = col + dx;
                    const bool on_map = y >= 0 && y < grid.rows && x >= 0 && x < grid.cols;
                    int32_t& cell = w.at(dy + r + 1, dx + r + 1);
                    if (in_kernel(dy, dx)) {
                        cell = grid.at(y, x);
                    } else if (!c.square && on_map &&
                               (in_kernel(dy - 1, dx) || in_kernel(dy + 1, dx) || in_kernel(dy, dx - 1) ||
                                in_kernel(dy, dx + 1))) {
                        cell = -grid.at(y, x);
                    }
                }
            return w;
        };
        std::set<int32_t> classes;
        for (int32_t v : grid.values)
            if (v != grid.background_value) classes.insert(v);
        const auto file_of = [](const std::wstring& metric, const std::string& suffix) {
            std::string file = vlm::ToUtf8(metric) + suffix + ".tif";
            for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return file;
        };
        std::map<std::string, std::vector<float>> rasters;
        const auto cell_of = [&](const std::string& file, int32_t row, int32_t col) {
            std::vector<float>& cells = rasters[file];
            if (cells.empty()) {
                cells.assign(static_cast<size_t>(grid.rows) * grid.cols, 0.0f);
                GDALDatasetH ds = GDALOpen((folder / file).u8string().c_str(), GA_ReadOnly);
                EXPECT_NE(ds, nullptr) << file;
                if (ds) {
                    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, grid.cols, grid.rows, cells.data(),
                                           grid.cols, grid.rows, GDT_Float32, 0, 0),
                              CE_None);
                    GDALClose(ds);
                }
            }
            return cells[static_cast<size_t>(row) * grid.cols + col];
        };
        const auto expect = [&](const std::string& file, int32_t row, int32_t col, const vlmref::MetricRow* values,
                                const std::wstring& metric) {
            const float got = cell_of(file, row, col);
            vlmref::Expected want;
            if (values) {
                const auto it = values->find(metric);
                if (it != values->end()) want = it->second;
            }
            if (!want)
                EXPECT_EQ(got, -999.0f) << file << " at " << row << ", " << col;
            else
                EXPECT_NEAR(got, *want, 1e-5 * std::max(1.0, std::fabs(*want))) << file << " at " << row << ", " << col;
        };
        int32_t analysed = 0;
        for (int32_t row = 0; row < grid.rows; ++row)
            for (int32_t col = 0; col < grid.cols; ++col) {
                const bool fits = row >= r && row + r < grid.rows && col >= r && col + r < grid.cols;
                vlmref::RefResult ref;
                if (fits) {
                    vlmref::RefParams params;
                    params.rule = 8;
                    params.cell_size = grid.cell_size;
                    ref = vlmref::ComputeReference(window(row, col), params);
                    analysed += ref.landscape.count(L"TA") != 0;
                }
                for (const auto& m : land)
                    expect(file_of(m, ""), row, col, fits ? &ref.landscape : nullptr, m);
                for (const auto& m : cls)
                    for (int32_t v : classes) {
                        const auto it = ref.classes.find(v);
                        expect(file_of(m, "_" + std::to_string(v)), row, col,
                               fits && it != ref.classes.end() ? &it->second : nullptr, m);
                    }
            }
        EXPECT_EQ(analysed, c.windows);
        int32_t written = 0;
        for (float v : rasters["ta.tif"]) written += v != -999.0f;
        EXPECT_EQ(written, c.windows);
    }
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
        // No kernel fits around the corner cell: it holds the fill value.
        float first = 0.0f;
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0),
                  CE_None);
        EXPECT_EQ(first, -999.0f) << entry.path();
        GDALClose(ds);
    }
    EXPECT_GT(rasters, 0u);
}

// Each format the rasters are written in holds, on a cell no window was
// analysed for (the corner, where no 3 x 3 kernel fits), what the README
// says: the fill value -999 (background 999) declared by the file itself, by
// the .aux.xml beside a BT grid alone, by nothing in a headerless grid; and
// in a PCRaster map the format's own missing value (all bits of a REAL4 cell
// set), which GDAL reads as -3.4028235e+38.
TEST_F(MovingWindowConsole, EachFormatHoldsWhatTheReadmeSaysWhereNoWindowWasAnalysed) {
    GDALAllRegister();
    const std::string rows = std::to_string(spec.rows), cols = std::to_string(spec.cols);
    // The example's cells, to copy into each format.
    std::vector<int32_t> cells(static_cast<size_t>(spec.rows) * static_cast<size_t>(spec.cols));
    GDALDatasetH source = GDALOpen(files.raster.u8string().c_str(), GA_ReadOnly);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(source, 1), GF_Read, 0, 0, spec.cols, spec.rows, cells.data(), spec.cols,
                           spec.rows, GDT_Int32, 0, 0),
              CE_None);
    constexpr float kNoDeclaration = 0.0f;
    const float missing = -3.4028234663852886e+38f;
    const struct Case {
        const char* gdal;  // the GDAL driver that writes the input; empty: written here
        const char* extension;
        const char* type;   // the batch line's type code
        bool stated;         // the batch line states the size and no-data (headerless grids)
        const char* output;  // the extension of the rasters written
        float cell;          // at the corner, as GDAL reads it (or the bytes, for headerless grids)
        float declared;      // the no-data value the file declares itself; kNoDeclaration: none
        bool aux;            // the fill is declared only in the .aux.xml beside the raster
    } cases[] = {
        {"GTiff", ".tif", "IDF_GeoTIFF", false, ".tif", -999.0f, -999.0f, false},
        {"EHdr", ".bil", "IDF_EHDR", false, ".bil", -999.0f, -999.0f, false},
        {"SAGA", ".sdat", "IDF_SagaGIS", false, ".sdat", -999.0f, -999.0f, false},
        {"HFA", ".img", "IDF_EIMG", false, ".img", -999.0f, -999.0f, false},
        {"BT", ".bt", "IDF_BT", false, ".bt", -999.0f, -32768.0f, true},
        {"PCRaster", ".map", "IDF_PCRaster", false, ".map", missing, missing, false},
        {"", ".txt", "IDF_ASCII", true, ".asc", -999.0f, kNoDeclaration, false},
        {"", ".r16", "IDF_16BIT", true, ".raw", -999.0f, kNoDeclaration, false},
        {"", ".r32", "IDF_32BIT", true, ".raw", -999.0f, kNoDeclaration, false},
    };
    // The total area alone: one raster a run.
    const fs::path model = SaveModel("formats", 3 * 30, [](vlm::IModel_CAT& m) {
        for (int32_t id = 10000; id < 10400; ++id) m.TrySetMetricSelected(id, false);
        m.set_MetricSelected(vlm::mid::lTA, true);
        m.set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, false);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A name of its own: a header beside another copy would be taken for this one's.
        const fs::path input = dir / (std::string(c.type) + c.extension);
        if (*c.gdal) {
            GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(c.gdal), input.u8string().c_str(), source, TRUE,
                                               nullptr, nullptr, nullptr);
            ASSERT_NE(copy, nullptr);
            GDALClose(copy);
        } else {
            vlmtest::WriteFileBytes(input, HeaderlessGrid(c.type, cells, spec.cols));
        }
        const std::string fields = c.stated ? "30, 999, " + rows + ", " + cols + ", 1, -9999, " : "x, 999, x, x, 1, x, ";
        const fs::path batch = dir / "formats.vbl";
        vlmtest::WriteFileBytes(batch, input.u8string() + ", " + fields + c.type + "\n");
        const Outcome o = Run(model, 0, batch);
        ASSERT_EQ(o.code, 0) << o.out;
        const fs::path raster = fs::path(input.u8string() + "_mw1") / (std::string("ta") + c.output);
        ASSERT_TRUE(fs::is_regular_file(raster)) << o.out;
        if (!*c.gdal) {
            const std::string bytes = vlmtest::ReadFileBytes(raster);
            if (c.type == std::string("IDF_ASCII")) {
                EXPECT_EQ(bytes.substr(0, bytes.find(' ')), "-999");
                continue;
            }
            ASSERT_EQ(bytes.size(), cells.size() * 4);  // 32-bit floats whatever the input's width
            float first = 0.0f;
            std::memcpy(&first, bytes.data(), 4);
            EXPECT_EQ(first, c.cell);
            continue;
        }
        if (c.gdal == std::string("PCRaster")) {
            // The 256 bytes of the map's header, then its first cell.
            const std::string bytes = vlmtest::ReadFileBytes(raster);
            ASSERT_GT(bytes.size(), 260u);
            EXPECT_EQ(bytes.substr(256, 4), std::string(4, '\xFF'));
        }
        // What the file declares itself: GDAL reads it without the .aux.xml.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        GDALDatasetH out = GDALOpen(raster.u8string().c_str(), GA_ReadOnly);
        CPLSetConfigOption("GDAL_PAM_ENABLED", nullptr);
        ASSERT_NE(out, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(out, 1);
        float first = 0.0f;
        EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0), CE_None);
        EXPECT_EQ(first, c.cell);
        int has_nodata = 0;
        const double declared = GDALGetRasterNoDataValue(band, &has_nodata);
        EXPECT_TRUE(has_nodata);
        EXPECT_EQ(static_cast<float>(declared), c.declared);
        GDALClose(out);
        if (c.aux) {
            // Beside it, GDAL takes the fill from the .aux.xml.
            out = GDALOpen(raster.u8string().c_str(), GA_ReadOnly);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(GDALGetRasterNoDataValue(GDALGetRasterBand(out, 1), &has_nodata), -999.0);
            GDALClose(out);
        }
    }
    GDALClose(source);
}

// A headerless grid of every type, its layer given by the model or by a batch
// line, square kernel or round: the rasters are written as the headerless
// driver writes them (under the name alone where the layer's record names no
// extension, a model's own layer, and with the batch line's ".asc" or ".raw"),
// named so in the working folder's mark, and the folder is placed whole,
// holding them and nothing else. A mark that named them otherwise once took
// the folder for somebody else's: the run ended 5 and its rasters were lost.
TEST_F(MovingWindowConsole, EveryHeaderlessGridPlacesItsRastersFromAModelAndFromABatchLine) {
    // Classes 1 to 3 on 6 x 6 cells, described as such.
    std::vector<int32_t> cells(36);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<int32_t>(1 + (i / 2 + i / 12) % 3);
    const struct Type {
        const char* type;
        const char* extension;  // the driver's, which a batch line's record carries
    } types[] = {{"IDF_ASCII", ".asc"}, {"IDF_8BIT", ".raw"}, {"IDF_16BIT", ".raw"}, {"IDF_32BIT", ".raw"}};
    for (const Type& t : types) {
        const fs::path grid = dir / (std::string("land_") + t.type + t.extension);
        vlmtest::WriteFileBytes(grid, HeaderlessGrid(t.type, cells, 6));
        vlmexample::ExampleFiles batch = files;
        batch.descriptors = dir / "land.vds";
        vlmtest::WriteFileBytes(batch.descriptors, "ID, Name, Enabled, IsBackground\n1, forest, true, false\n"
                                                   "2, grassland, true, false\n3, cropland, true, false\n"
                                                   "99, background, true, true\n");
        batch.batch = dir / (std::string("land_") + t.type + ".vbl");
        vlmtest::WriteFileBytes(batch.batch, grid.u8string() + ", 30, 99, 6, 6, 1, 127, " + t.type + "\n");
        for (const bool round : {false, true}) {
            std::shared_ptr<vlm::IModel_CAT> model = vlmexample::BuildExampleModel(batch);
            ASSERT_TRUE(model);
            model->set_AnalysisType(vlm::atXMWA);
            model->set_Option(vlm::DO_XMWA_CLASS_LEVEL_STATS, true);
            model->set_Option(vlm::DO_XMWA_LANDS_LEVEL_STATS, true);
            // A window of 5 x 5 cells.
            model->set_NumericInt(vlm::KERNEL_SHAPE_XMWA, round ? 1 : 0);
            model->set_NumericInt(round ? vlm::KERNEL_CIRCLE_RADIUS_XMWA : vlm::KERNEL_SQUARE_SIDE_XMWA,
                                  round ? 2 * 30 : 5 * 30);
            for (int32_t id = 10000; id < 10400; ++id) model->TrySetMetricSelected(id, false);
            model->set_MetricSelected(vlm::mid::cCA, true);
            model->set_MetricSelected(vlm::mid::lTA, true);
            const fs::path saved = dir / (std::string("land_") + t.type + ".vmd");
            ASSERT_TRUE(vlmexample::SaveModel(model, saved));
            for (const bool from_batch : {false, true}) {
                SCOPED_TRACE(std::string(t.type) + (round ? ", round" : ", square") +
                             (from_batch ? ", batch line" : ", model"));
                const Outcome o = Run(saved, 0, from_batch ? batch.batch : fs::path());
                ASSERT_EQ(o.code, 0) << o.out;
                const fs::path folder = grid.u8string() + "_mw1";
                const std::string ext = from_batch ? t.extension : "";
                std::set<std::string> held;
                for (const auto& entry : fs::directory_iterator(folder)) held.insert(entry.path().filename().string());
                EXPECT_EQ(held, (std::set<std::string>{"ca_1" + ext, "ca_2" + ext, "ca_3" + ext, "ta" + ext}))
                    << o.out;
                EXPECT_FALSE(fs::exists(dir / ("." + grid.filename().u8string() + "_mw1.~part"))) << o.out;
                fs::remove_all(folder);
            }
        }
    }
}

// The rasters of a larger map are written into the hidden working folder: a
// write that fails for a full disk fails the run (exit 5) and removes that
// folder, and a run killed before it names that folder leaves no output
// folder either.
TEST_F(MovingWindowConsole, AFullDiskOrAKillLeavesNoOutputFolder) {
    spec.rows = 300;
    spec.cols = 300;
    ASSERT_TRUE(vlmexample::MakeExample(dir / "big", spec, &files));
    const fs::path model = SaveModel("big", 9 * 30);
    const fs::path folder = files.raster.u8string() + "_mw1";
    const fs::path work = files.raster.parent_path() / ("." + files.raster.filename().u8string() + "_mw1.~part");

    const Outcome full = Run(model, 64);
    EXPECT_EQ(full.code, 5) << full.out;
    EXPECT_FALSE(fs::exists(folder)) << full.out;
    EXPECT_FALSE(fs::exists(work)) << full.out;

    // Killed with every raster written, just before the working folder takes
    // its name: the pausing library holds the run where the run's mark is
    // taken out of the folder to be named (the check's own folder, made and
    // taken away before the run, lets its mark go first).
    const fs::path handshake = dir / "handshake";
    fs::create_directories(handshake);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        ::setenv("LD_PRELOAD", PAUSE_AT_CALL_PATH, 1);
        ::setenv("VLM_PAUSE_CALLS", "unlinkat", 1);
        ::setenv("VLM_PAUSE_MATCH", ".~vlm.mark", 1);
        ::setenv("VLM_PAUSE_WHEN", "before", 1);
        ::setenv("VLM_PAUSE_SKIP", "1", 1);
        ::setenv("VLM_PAUSE_DIR", handshake.c_str(), 1);
        ::execl(VLM_CMD_PATH, VLM_CMD_PATH, "-m", model.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Bounded by the child's end: a run that never reaches the rename ends.
    bool reached = false;
    int status = 0;
    pid_t ended = 0;
    while (!reached && ended == 0) {
        reached = fs::exists(handshake / "reached");
        if (!reached) {
            ended = ::waitpid(child, &status, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(reached) << "the run ended before naming its folder";
    std::error_code ec;
    EXPECT_TRUE(fs::is_directory(work, ec) && !fs::is_empty(work, ec));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(fs::exists(folder));
    // A copy of the killed run's folder, mark and all, into which the user
    // put a file named as one of its rasters with another extension: nothing
    // the run wrote, so the folder stays whole, named in the log.
    const fs::path copy = files.raster.parent_path() / ("." + files.raster.filename().u8string() + "_mw9.~part");
    fs::copy(work, copy);
    fs::permissions(copy, fs::perms::owner_all);
    fs::path users;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().extension() == ".tif") users = copy / entry.path().filename().replace_extension(".docx");
    ASSERT_FALSE(users.empty());
    vlmtest::WriteFileBytes(users, "the user's notes");

    // The next run takes away what the killed one left, and names its own
    // folder, under the number now free, when whole.
    const Outcome next = Run(model);
    EXPECT_EQ(next.code, 0) << next.out;
    EXPECT_FALSE(fs::exists(work)) << next.out;
    EXPECT_TRUE(fs::exists(users)) << next.out;
    EXPECT_NE(next.out.find(copy.u8string() + "' was left by a run stopped before it cleared up"), std::string::npos)
        << next.out;
    EXPECT_TRUE(fs::is_directory(folder)) << next.out;
    EXPECT_FALSE(fs::exists(files.raster.u8string() + "_mw2")) << next.out;
}

// With background 0, no-data was stored as 0, the inside background: windows
// over no-data were analysed as landscape, and the rasters' fill and declared
// no-data were -0, equal to every true 0 a window gives. The windows over
// no-data are skipped, and the fill is -999, as for the background 999.
TEST_F(MovingWindowConsole, BackgroundZeroSkipsNoDataWindowsAndKeepsZerosAsValues) {
    // 6 rows x 8 columns of 30 m: columns 0-2 no-data (9999), columns 3-7 all class 1.
    const fs::path raster = dir / "half.tif";
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), raster.u8string().c_str(), 8, 6, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, 30.0, 0.0, 180.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    std::vector<int32_t> cells(48);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = i % 8 < 3 ? 9999 : 1;
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 8, 6, cells.data(), 8, 6, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
    const fs::path batch = dir / "half.vbl";
    vlmtest::WriteFileBytes(batch, raster.u8string() + ", x, 0, x, x, 1, 9999, IDF_GeoTIFF\n");

    const Outcome o = Run(SaveModel("half", 3 * 30), 0, batch);
    EXPECT_EQ(o.code, 0) << o.out;
    const fs::path folder = raster.u8string() + "_mw1";
    ASSERT_TRUE(fs::is_directory(folder)) << o.out;
    // The window centred on (row, column): its SHDI (one class: 0) and ED (no edge: 0).
    struct Cell {
        int row, column;
        float value;  // -999: no window analysed
    };
    const Cell expected[] = {
        {2, 1, -999.0f},  // a window of no-data alone
        {2, 5, 0.0f},     // a window of class 1 alone
        {3, 6, 0.0f},
    };
    for (const char* name : {"shdi.tif", "ed.tif"}) {
        SCOPED_TRACE(name);
        GDALDatasetH out = GDALOpen((folder / name).u8string().c_str(), GA_ReadOnly);
        ASSERT_NE(out, nullptr) << o.out;
        GDALRasterBandH band = GDALGetRasterBand(out, 1);
        int has_nodata = 0;
        EXPECT_EQ(GDALGetRasterNoDataValue(band, &has_nodata), -999.0);
        EXPECT_TRUE(has_nodata);
        for (const Cell& c : expected) {
            float value = 1.0f;
            EXPECT_EQ(GDALRasterIO(band, GF_Read, c.column, c.row, 1, 1, &value, 1, 1, GDT_Float32, 0, 0), CE_None);
            EXPECT_EQ(value, c.value) << c.row << ", " << c.column;
            EXPECT_FALSE(std::signbit(value) && value == 0.0f) << c.row << ", " << c.column;
        }
        GDALClose(out);
    }
}

}  // namespace
