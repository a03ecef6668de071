// The four result files of whole-landscape runs, held byte for byte: runs on
// generated landscapes (both neighbour rules, background, no-data, cells
// outside the landscape, every metric selected) against the size and FNV-1a
// checksum of each file (the folder in the dataset's name replaced) as the program wrote it before its result storage and
// number printing were rebuilt for speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/wholerun.h"
#include "support/test_support.h"

namespace {

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct FileSum {
    size_t size;
    uint64_t fnv;
};

struct WholeRunCase {
    const char* label;
    int32_t rows, cols, classes;
    uint64_t seed;
    double background, nodata, cell_size;
    bool outside;  // negate the cells of a few strips: classes outside the landscape
    int32_t rule;
    FileSum patch, cls, land, adj;
};

void PrintTo(const WholeRunCase& c, std::ostream* os) { *os << c.label; }

vlmgen::Grid MakeGrid(const WholeRunCase& c) {
    vlmgen::GenParams g;
    g.rows = c.rows;
    g.cols = c.cols;
    g.classes = c.classes;
    g.seed = c.seed;
    g.feature = 6.0;
    g.background_share = c.background;
    g.nodata_share = c.nodata;
    g.cell_size = c.cell_size;
    vlmgen::Grid grid = vlmgen::GenerateLandscape(g);
    if (c.outside)
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t col = 0; col < grid.cols; ++col) {
                int32_t& v = grid.at(r, col);
                const bool strip = col < 3 || (r >= 10 && r < 13) || (col >= grid.cols - 6 && col < grid.cols - 4);
                if (strip && v != grid.nodata_value && v != grid.background_value) v = -v;
            }
    return grid;
}

class WholeRunFiles : public ::testing::TestWithParam<WholeRunCase> {};

TEST_P(WholeRunFiles, AreByteIdenticalToTheFormerOutput) {
    const WholeRunCase& c = GetParam();
    vlmtest::TempDir dir;
    vlmgen::WholeRunParams params;
    params.rule = c.rule;
    const vlmgen::WholeRunResult run = vlmgen::RunWholeLandscape(MakeGrid(c), params, dir.path().string());
    ASSERT_TRUE(run.ok) << run.error;
    const struct {
        const char* suffix;
        FileSum want;
    } files[] = {{".patch", c.patch}, {".class", c.cls}, {".land", c.land}, {".adj", c.adj}};
    const bool print = std::getenv("VLM_PRINT_FILE_SUMS") != nullptr;
    for (const auto& f : files) {
        // The dataset's name is the input's path: the folder differs from run to run.
        std::string bytes = vlmtest::ReadFileBytes(run.base + f.suffix);
        const std::string folder = dir.path().string();
        for (size_t at; (at = bytes.find(folder)) != std::string::npos;) bytes.replace(at, folder.size(), "<dir>");
        if (const char* keep = std::getenv("VLM_KEEP_RESULT_FILES"))  // a folder for comparing by hand
            std::filesystem::copy_file(run.base + f.suffix, std::string(keep) + "/" + c.label + f.suffix,
                                       std::filesystem::copy_options::overwrite_existing);
        if (print) std::printf("%s %s {%zu, 0x%016llxull}\n", c.label, f.suffix, bytes.size(),
                               static_cast<unsigned long long>(Fnv1a(bytes)));
        EXPECT_EQ(bytes.size(), f.want.size) << f.suffix;
        EXPECT_EQ(Fnv1a(bytes), f.want.fnv) << f.suffix;
    }
}

// label, rows, cols, classes, seed, background, no-data, cell size, outside, rule, sums of .patch .class .land .adj
const WholeRunCase kCases[] = {
    {"plain8", 60, 70, 5, 11, 0.0, 0.0, 1.0, false, 8,
     {335761, 0x637868aa06a51d41ull}, {9356, 0xf07d70391151b3bbull}, {2836, 0x6b70ba86ad3b91dcull}, {243, 0x240cdab0642682d9ull}},
    {"plain4", 60, 70, 5, 11, 0.0, 0.0, 1.0, false, 4,
     {683498, 0x547ab3bfedd99fe7ull}, {9356, 0xfb0b28e07d0427a4ull}, {2836, 0x94678f14af70645bull}, {243, 0x240cdab0642682d9ull}},
    {"background8", 80, 64, 4, 23, 0.2, 0.0, 10.0, false, 8,
     {208994, 0x57014c9d440a4d34ull}, {7698, 0x9397ee5934b19dbbull}, {2836, 0xfa88903d9a950e5dull}, {186, 0x3c51956b6d66ae9dull}},
    {"background_nodata4", 72, 90, 6, 37, 0.15, 0.1, 30.0, false, 4,
     {1277791, 0xdc4d1a446d0ffdb9ull}, {11014, 0x4755250423467eb8ull}, {2836, 0xf5588e6157dcd6e7ull}, {312, 0x1c8664175905120bull}},
    {"outside_nodata8", 66, 66, 3, 41, 0.1, 0.08, 2.5, true, 8,
     {118280, 0x910855d9db31eb16ull}, {6040, 0x47cef3196804f09full}, {2836, 0x809a839d72f8af28ull}, {139, 0x3458dc2a90882385ull}},
    {"outside4", 50, 75, 7, 53, 0.0, 0.0, 0.5, true, 4,
     {1033561, 0x14e5f4d8b620833bull}, {12672, 0x0684f07d917f9da8ull}, {2836, 0x4ae89dedd43bfd95ull}, {379, 0xe18433fe42faac49ull}},
};

INSTANTIATE_TEST_SUITE_P(Landscapes, WholeRunFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WholeRunCase>& i) { return std::string(i.param.label); });

}  // namespace
