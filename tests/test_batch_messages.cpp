// What the console program says of a batch file it cannot take, where the
// user meets it: a line of one field, a path split by its comma, a type code
// in other letters, a batch file that is not there. Each message names the
// cause, and the run does not start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "example_model.h"
#include "support/example_suite.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

class BatchMessages : public vlmtest::ExampleSuite<BatchMessages> {
protected:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("messages", 20, 20, 4.0, 0.01), fs::path("out") / "messages");
    }

    vlmtest::ProgramRun Run(const fs::path& batch) {
        return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(s_Files.model), "-b", U8(batch)}, s_Dir->path());
    }
};

TEST_F(BatchMessages, EachRefusedLineSaysItsCause) {
    // The example map under a folder whose name holds a comma.
    const fs::path comma_folder = s_Dir->path() / "north, 2026";
    fs::create_directories(comma_folder);
    fs::copy_file(s_Files.raster, comma_folder / "map.tif", fs::copy_options::overwrite_existing);
    const std::string map = U8(s_Files.raster);
    const std::string comma_map = U8(comma_folder / "map.tif");
    const std::string codes =
        "IDF_ASCII, IDF_8BIT, IDF_16BIT, IDF_32BIT, IDF_GeoTIFF, IDF_BT, IDF_EHDR, IDF_EIMG, IDF_PCRaster, IDF_SagaGIS";
    struct Case {
        const char* name;
        std::string text;  // the batch file
        std::string said;  // what the output holds
    };
    const Case cases[] = {
        {"one_field", "# one layer\n" + map + "\n",
         "Cannot read line 2 of the batch file: the line has 1 field, where a batch line has 6, 7 or 8: " + map},
        {"comma_path", comma_map + ", x, 999, x, x, 1, x, IDF_GeoTIFF\n",
         "Cannot read line 1 of the batch file: the line has 9 fields, where a batch line has 6, 7 or 8: the path \"" +
             comma_map +
             "\" contains a comma, which ends a field in a batch line; a batch file cannot list a file whose path "
             "holds a comma, so rename the file or its folder: "},
        {"lower_case", "# layers\n" + map + ", x, 999, x, x, 1, x, idf_geotiff\n",
         "Cannot read line 2 of the batch file: field 8 (type code) holds \"idf_geotiff\", which is the type code "
         "IDF_GeoTIFF in other letters; type codes are written with their own letter case: " + codes + ": " + map},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path batch = s_Dir->path() / (std::string(c.name) + ".vbl");
        vlmtest::WriteFileBytes(batch, c.text);
        const vlmtest::ProgramRun run = Run(batch);
        EXPECT_NE(run.code, 0) << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Analyzing file"), std::string::npos) << run.out;
    }
}

TEST_F(BatchMessages, AMissingBatchFileIsNamed) {
    const fs::path missing = s_Dir->path() / "no such folder" / "layers.vbl";
    const vlmtest::ProgramRun run = Run(missing);
    EXPECT_EQ(run.code, 3) << run.out;
    EXPECT_NE(run.out.find("Selected batch file could not be opened for reading."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The file \"" + U8(missing) + "\" was not read: "), std::string::npos) << run.out;
}

}  // namespace
