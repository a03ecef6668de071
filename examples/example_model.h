// The shipped example: a generated land-cover raster with its class
// descriptors, edge-contrast table, batch file and model file.
//
// Everything is made by our own code and is deterministic: the same
// parameters give the same files on every machine. The console tests use the
// same functions to build their small models.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vlm {
class IModel_CAT;
template <typename T>
class ILayer_INFO;
}

namespace vlmexample {

struct ExampleSpec {
    std::string name = "example";  // stem of every file
    int32_t rows = 1000;
    int32_t cols = 1000;
    double cell_size = 30.0;  // metres
    uint64_t seed = 20260412;
    double feature = 40.0;           // typical patch spacing, in cells
    double background_share = 0.01;  // share of background cells (value 999)
    // Result base path stored in the model; empty: "<folder>/out/<name>".
    std::filesystem::path output_base;
    // Rewrite files that already exist.
    bool force = false;
};

// The files of one example set, all in one folder.
struct ExampleFiles {
    std::filesystem::path raster;       // <name>.tif
    std::filesystem::path descriptors;  // <name>.vds
    std::filesystem::path contrast;     // <name>_contrast.vtb
    std::filesystem::path batch;        // <name>.vbl
    std::filesystem::path model;        // <name>.vmd
    std::filesystem::path output_base;  // base path of the result files
};

ExampleFiles ExamplePaths(const std::filesystem::path& folder, const ExampleSpec& spec);

// The six land-cover classes of the example, by class value 1..6.
const std::vector<std::wstring>& ExampleClassNames();

// Background value of the example raster.
constexpr int32_t EXAMPLE_BACKGROUND = 999;

// Writes the raster, the class descriptor file and the edge-contrast table
// (those missing, or all with spec.force). Messages go to the process log.
// |raster_written|, when given, gets the status of the raster if it was
// written (left zeroed otherwise).
bool WriteExampleInputs(const ExampleFiles& files, const ExampleSpec& spec, struct stat* raster_written = nullptr);

// Writes the batch file naming the raster, read through one descriptor.
// Needs an installed session (the batch line of a layer is made by the
// session's drivers).
bool WriteExampleBatch(const ExampleFiles& files);
// Writes the batch file of the one layer line |line|.
bool WriteExampleBatch(const ExampleFiles& files, const std::wstring& line);

// A whole-landscape model on the example inputs: the batch loaded, the table
// paths and the result base path set, automatic saving on, and a common
// choice of patch, class and landscape metrics selected.
std::shared_ptr<vlm::IModel_CAT> BuildExampleModel(const ExampleFiles& files);
// The same model with |layer| as its one input layer.
std::shared_ptr<vlm::IModel_CAT> BuildExampleModel(const ExampleFiles& files,
                                                   const std::shared_ptr<vlm::ILayer_INFO<int32_t>>& layer);

// Creates (or replaces) the model file; true on success.
bool SaveModel(const std::shared_ptr<vlm::IModel_CAT>& model, const std::filesystem::path& path);

// The whole example set: inputs, batch and model (missing files only unless
// spec.force). Needs an installed session. Returns the paths through |out|.
bool MakeExample(const std::filesystem::path& folder, const ExampleSpec& spec, ExampleFiles* out = nullptr);

}  // namespace vlmexample
