// The consistency check of the console program on layers whose record does
// not describe a grid: a GeoTIFF given the raw 32-bit type keeps rows,
// columns and cell size of -1, and the run is refused before it starts,
// naming the layer, instead of failing inside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <sys/wait.h>

#include "console/console_log.h"
#include "support/test_support.h"
#include "vlm_core/db_sqlite3.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/options.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;

namespace {

void WriteTinyGeoTIFF(const fs::path& path)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), 4, 3, 1, GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    std::vector<int32_t> cells = {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 2};
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 4, 3, cells.data(), 4, 3, GDT_Int32, 0, 0),
              CE_None);
    GDALClose(ds);
}

// A whole-landscape model of one layer, given by its batch line, saved as
// model.vmd in the folder.
fs::path SaveModel(const vlmtest::TempDir& dir, const std::wstring& batch_line)
{
    auto session = vlm::create_Session(vlm::MakeConsoleUI());
    auto previous = vlm::set_Session(session);
    auto model = vlm::create_Model_CAT(1);
    auto record = session->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(batch_line, false));
    EXPECT_TRUE(record);
    if (record)
        model->get_InputBatch()->Add(record);
    model->set_Option(vlm::DO_NSTD_LANDS_LEVEL_STATS, true);
    model->set_MetricSelected(10234, true);  // landscape TA
    const fs::path path = dir / "model.vmd";
    EXPECT_EQ(vlm::create_DB_SQLite3()->Create(model, vlm::FromPath(path)), 1);
    vlm::set_Session(previous);
    return path;
}

std::vector<std::string> RunConsole(const vlmtest::TempDir& dir, const fs::path& model)
{
    const fs::path out = dir / "out.txt";
    const std::string command = "'" + std::string(VLM_CMD_PATH) + "' -m '" + model.string() + "' -o '" +
                                (dir / "results").string() + "' > '" + out.string() + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    std::vector<std::string> lines;
    std::istringstream text(vlmtest::ReadFileBytes(out));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

}  // namespace

TEST(ConsoleLayerChecks, ALayerWithoutAGridIsRefusedBeforeTheRun)
{
    struct Case
    {
        const char* rows;
        const char* cols;
        const char* cell;
        bool refused;
    };
    const Case cases[] = {
        {"-1", "-1", "-1", true},      // a GeoTIFF taken as a raw grid
        {"0", "4", "30", true},        // no row
        {"3", "-2", "30", true},       // no column
        {"3", "4", "0.0005", true},    // a cell below the smallest a run takes
        {"3", "4", "0.001", false},    // the smallest cell: the grid would do, the format is refused
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rows) + " x " + c.cols + " cells of " + c.cell);
        vlmtest::TempDir dir;
        const fs::path tiff = dir / "lc_2000.tif";
        WriteTinyGeoTIFF(tiff);
        const std::wstring line = vlm::FromPath(tiff) + L", " + vlm::FromUtf8(c.cell) + L", 999, " +
                                  vlm::FromUtf8(c.rows) + L", " + vlm::FromUtf8(c.cols) + L", 1, 9999, IDF_32BIT";
        const std::vector<std::string> out = RunConsole(dir, SaveModel(dir, line));
        std::string text;
        for (const std::string& l : out)
            text += l + "\n";
        EXPECT_EQ(Has(out, "Invalid row count, column count or cell size for layer " + tiff.string()), c.refused)
            << text;
        // A GeoTIFF taken as a raw grid is read by no run: the check says so where the grid would do.
        EXPECT_EQ(Has(out, "The file " + tiff.string() + " is in the GeoTIFF format (GTiff)"), !c.refused) << text;
        EXPECT_FALSE(Has(out, "Model consistency check: OK")) << text;
        EXPECT_FALSE(Has(out, "Analyzing file:")) << text;
    }
}
