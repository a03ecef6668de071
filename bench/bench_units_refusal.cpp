// The console program refusing maps in degrees, as a user meets it with a
// map of their own: the refusal's advice names a no-data value for the copy,
// which may need the map's cells read. Maps of few classes and of many ids
// (1 to N, a patch- or parcel-id raster), Byte, Int32 and Float32, declaring
// a no-data value and not, striped and tiled, square, each refused by every
// program given; the time and peak memory of each refusal are printed side
// by side (the target: no refusal slower than twice the previous release's).
//   --prev=<vlm_cmd>      another build of the console program, timed on the same maps (or VLM_PREV_CMD)
//   --sizes=4000,8000     the sides of the maps in cells (16000 and 40000 are the large cases)
//   --only=<text>         only the maps whose name holds the text ("byte_few_nodata", "int32_ids", "tiled")
//   --repeats=<n>         runs of which the best time is taken (default 1)
//   --maps=<folder>       where the maps (and the model and batch files) are written and kept, a map found
//                         there being taken as it is (default: a temporary folder, removed)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include "console/console_log.h"
#include "example_model.h"
#include "vlm_core/session.h"
#include "vlm_core/vlm_services.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_Programs{VLM_CMD_PATH};
std::vector<int> g_Sizes{4000, 8000};
std::string g_Only;
int g_Repeats = 1;
fs::path g_Maps;

struct MapKind {
    const char* name;
    GDALDataType type;
    bool ids;       // every 2 x 2 cells an id of their own, from 1 up; else 5 classes in bands
    bool declares;  // a no-data value, held by the first row's cells
    bool tiled;
    // The value declared where not the usual (0 in bytes, -9999), held by
    // the first row's cells only where the type holds it: GDAL's usual
    // value of Int32 bands, which the copy keeps, or one beyond the type,
    // for which the cells are read.
    std::optional<double> declared = std::nullopt;
    // The value of the last cell, where it is not the usual one (the twin of
    // the declared value, which the refusal counts), and the batch line's
    // fields 3 (background) and 7 (no-data value).
    std::optional<double> last = std::nullopt;
    const char* field3 = "999";
    const char* field7 = "x";
};

double DeclaredValue(const MapKind& kind) {
    return kind.declared ? *kind.declared : kind.type == GDT_Byte ? 0.0 : -9999.0;
}

// The value of a cell: ids count 2 x 2 squares row by row; classes run in
// diagonal bands of 37 cells.
double CellValue(const MapKind& kind, int side, int row, int col) {
    if (kind.last && row == side - 1 && col == side - 1) return *kind.last;
    if (kind.declares && row == 0 && DeclaredValue(kind) >= -2147483648.0 && DeclaredValue(kind) <= 2147483647.0)
        return DeclaredValue(kind);
    if (kind.ids) return 1.0 + static_cast<double>(row / 2) * ((side + 1) / 2) + col / 2;
    return 1.0 + ((row + col) / 37) % 5;
}

// The map, in degrees (EPSG:4326, cells of 1e-5 degree from 10 E 50 N), uncompressed.
bool WriteMapHere(const fs::path& path, const MapKind& kind, int side) {
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    char** options = nullptr;
    if (kind.tiled) options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), side, side, 1, kind.type, options);
    CSLDestroy(options);
    if (!ds) return false;
    double transform[6] = {10.0, 1e-5, 0.0, 50.0, 0.0, -1e-5};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReference degrees;
    degrees.importFromEPSG(4326);
    GDALSetSpatialRef(ds, OGRSpatialReference::ToHandle(&degrees));
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (kind.declares) GDALSetRasterNoDataValue(band, DeclaredValue(kind));
    constexpr int kRows = 256;
    std::vector<double> rows(static_cast<size_t>(side) * kRows);
    bool ok = true;
    for (int y = 0; ok && y < side; y += kRows) {
        const int h = std::min(kRows, side - y);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < side; ++c)
                rows[static_cast<size_t>(r) * side + c] = CellValue(kind, side, y + r, c);
        ok = GDALRasterIO(band, GF_Write, 0, y, side, h, rows.data(), side, h, GDT_Float64, 0, 0) == CE_None;
    }
    GDALClose(ds);
    return ok;
}

// The map written by a child process: a child's peak memory counts that of
// its parent when it was forked, which GDAL's cache of the map's blocks
// would fill.
bool WriteMap(const fs::path& path, const MapKind& kind, int side) {
    const pid_t pid = fork();
    if (pid == 0) _exit(WriteMapHere(path, kind, side) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Refusal {
    int exit_code = -1;
    double seconds = 0.0;
    double cpu = 0.0;  // user and system time
    long peak_kb = 0;
};

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The floor: one read of the map's band, block by block with GDALReadBlock
// into one buffer, in a child of its own (its time and memory its own).
Refusal ReadFloor(const fs::path& map) {
    Refusal floor;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        GDALAllRegister();
        GDALDatasetH ds = GDALOpen(map.c_str(), GA_ReadOnly);
        if (!ds) _exit(1);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        int bx = 0, by = 0;
        GDALGetBlockSize(band, &bx, &by);
        std::vector<uint8_t> block(static_cast<size_t>(bx) * by *
                                   GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)));
        const int across = (GDALGetRasterXSize(ds) + bx - 1) / bx;
        const int down = (GDALGetRasterYSize(ds) + by - 1) / by;
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x)
                if (GDALReadBlock(band, x, y, block.data()) != CE_None) _exit(2);
        GDALClose(ds);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return floor;
    floor.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    floor.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    floor.cpu = CpuSeconds(usage);
    floor.peak_kb = usage.ru_maxrss;
    return floor;
}

// One run of |program| on the batch, its output dropped; the time and the
// peak resident memory of the program (at least the benchmark's own, which
// stays small).
Refusal RunOnce(const std::string& program, const fs::path& model, const fs::path& batch, const fs::path& out) {
    Refusal refusal;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), "-m", model.c_str(), "-b", batch.c_str(), "-o", out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return refusal;
    refusal.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    refusal.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    refusal.cpu = CpuSeconds(usage);
    refusal.peak_kb = usage.ru_maxrss;
    return refusal;
}

Refusal Best(const std::string& program, const fs::path& model, const fs::path& batch, const fs::path& out) {
    Refusal best;
    for (int i = 0; i < g_Repeats; ++i) {
        fs::remove_all(out.parent_path());
        fs::create_directories(out.parent_path());
        const Refusal run = RunOnce(program, model, batch, out);
        if (i == 0 || run.cpu < best.cpu) best = run;
    }
    return best;
}

void BM_UnitsRefusal(benchmark::State& state) {
    const fs::path root =
        g_Maps.empty() ? fs::temp_directory_path() / ("vlm_bench_refusal_" + std::to_string(::getpid())) : g_Maps;
    fs::create_directories(root);
    GDALAllRegister();
    vlm::set_Log(vlm::MakeConsoleLog());
    vlm::set_Session(vlm::create_Session(vlm::MakeConsoleUI()));
    vlmexample::ExampleSpec spec;
    spec.rows = 40;
    spec.cols = 50;
    spec.force = true;
    vlmexample::ExampleFiles files;
    if (!vlmexample::MakeExample(root / "example", spec, &files)) {
        state.SkipWithError("the example could not be written");
        return;
    }
    const MapKind kinds[] = {
        {"byte_few", GDT_Byte, false, false, false},
        {"byte_few_nodata", GDT_Byte, false, true, false},
        {"byte_few_tiled", GDT_Byte, false, false, true},
        {"byte_few_nodata_tiled", GDT_Byte, false, true, true},
        {"int32_few", GDT_Int32, false, false, false},
        {"int32_few_nodata", GDT_Int32, false, true, false},
        {"int32_ids", GDT_Int32, true, false, false},
        {"int32_ids_nodata", GDT_Int32, true, true, false},
        {"int32_ids_tiled", GDT_Int32, true, false, true},
        {"int32_ids_nodata_tiled", GDT_Int32, true, true, true},
        {"int32_ids_lowest", GDT_Int32, true, true, false, -2147483648.0},
        {"int32_ids_beyond", GDT_Int32, true, true, false, 1e10},
        {"int32_ids_beyond_tiled", GDT_Int32, true, true, true, 1e10},
        {"float32_few", GDT_Float32, false, false, false},
        {"float32_few_nodata", GDT_Float32, false, true, false},
        {"float32_few_tiled", GDT_Float32, false, false, true},
        {"float32_ids", GDT_Float32, true, false, false},
        {"float32_ids_nodata_tiled", GDT_Float32, true, true, true},
        // One cell of the twin of the declared value, last: counted, and the
        // value the advice proposes found, in one reading.
        {"int32_last", GDT_Int32, false, true, false, std::nullopt, 9999.0},
        {"float32_last", GDT_Float32, false, true, false, std::nullopt, 9999.0},
        {"float64_last", GDT_Float64, false, true, false, std::nullopt, 9999.0},
        {"float32_last_tiled", GDT_Float32, false, true, true, std::nullopt, 9999.0},
        // Field 7 unlike the band's value, one no 32-bit integer is.
        {"int32_beyond_field7", GDT_Int32, true, true, false, 1e10, std::nullopt, "998", "999"},
    };
    std::printf("%-26s %6s | floor %7s %7s", "map", "side", "cpu s", "MB");
    for (size_t p = 0; p < g_Programs.size(); ++p)
        std::printf(" | %-4s %7s %7s %7s %6s %6s", p ? "prev" : "this", "s", "cpu s", "MB", "/floor", "-start");
    std::printf("%s\n", g_Programs.size() > 1 ? " | ratio" : "");
    double worst = 0.0;
    for (auto _ : state) {
        for (int side : g_Sizes)
            for (const MapKind& kind : kinds) {
                const std::string name = std::string(kind.name) + "_" + std::to_string(side);
                if (!g_Only.empty() && name.find(g_Only) == std::string::npos) continue;
                const fs::path map = root / (name + ".tif");
                if (!(fs::exists(map) && !g_Maps.empty()) && !WriteMap(map, kind, side)) {
                    std::printf("%-26s %6d  the map could not be written\n", kind.name, side);
                    continue;
                }
                const fs::path batch = root / (name + ".vbl");
                std::ofstream(batch) << map.string() << ", x, " << kind.field3 << ", x, x, 1, " << kind.field7
                                     << ", IDF_GeoTIFF\n";
                std::printf("%-26s %6d", kind.name, side);
                Refusal floor;
                for (int i = 0; i < g_Repeats; ++i) {
                    const Refusal once = ReadFloor(map);
                    if (i == 0 || once.cpu < floor.cpu) floor = once;
                }
                std::printf(" | %5d %7.2f %7.1f", floor.exit_code, floor.cpu, floor.peak_kb / 1024.0);
                // The program's own start (the model, the coordinate systems),
                // which the floor does not pay: its refusal of the same map at
                // 16 x 16 cells.
                const fs::path tiny = root / (std::string(kind.name) + "_16.tif");
                const fs::path tiny_batch = root / (std::string(kind.name) + "_16.vbl");
                if (!fs::exists(tiny)) WriteMap(tiny, kind, 16);
                std::ofstream(tiny_batch) << tiny.string() << ", x, " << kind.field3 << ", x, x, 1, " << kind.field7
                                          << ", IDF_GeoTIFF\n";
                std::vector<double> seconds;
                for (const std::string& program : g_Programs) {
                    const Refusal r = Best(program, files.model, batch, root / "out" / "run");
                    const Refusal start = Best(program, files.model, tiny_batch, root / "out" / "run");
                    std::printf(" | %4d %7.2f %7.2f %7.1f %6.2f %6.2f", r.exit_code, r.seconds, r.cpu,
                                r.peak_kb / 1024.0, floor.cpu > 0.0 ? r.cpu / floor.cpu : 0.0,
                                floor.cpu > 0.0 ? (r.cpu - start.cpu) / floor.cpu : 0.0);
                    seconds.push_back(r.cpu);
                }
                if (seconds.size() > 1) {
                    std::printf(" | %5.2f", seconds[0] / seconds[1]);
                    worst = std::max(worst, seconds[0] / seconds[1]);
                }
                std::printf("\n");
                std::fflush(stdout);
                if (g_Maps.empty()) fs::remove(map);
            }
    }
    if (g_Programs.size() > 1) {
        state.counters["worst_ratio"] = worst;
        std::printf("worst ratio to the previous release %.2f (target <= 2)\n", worst);
    }
    std::error_code ec;
    if (g_Maps.empty()) fs::remove_all(root, ec);
}

}  // namespace

BENCHMARK(BM_UnitsRefusal)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    if (const char* prev = std::getenv("VLM_PREV_CMD")) g_Programs.emplace_back(prev);
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--prev=", 0) == 0) {
            g_Programs.resize(1);
            g_Programs.push_back(arg.substr(7));
        } else if (arg.rfind("--sizes=", 0) == 0) {
            g_Sizes.clear();
            for (size_t at = 8; at < arg.size();) {
                const size_t comma = std::min(arg.find(',', at), arg.size());
                g_Sizes.push_back(std::atoi(arg.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        } else if (arg.rfind("--only=", 0) == 0) {
            g_Only = arg.substr(7);
        } else if (arg.rfind("--maps=", 0) == 0) {
            g_Maps = arg.substr(7);
            fs::create_directories(g_Maps);
        } else if (arg.rfind("--repeats=", 0) == 0) {
            g_Repeats = std::max(1, std::atoi(arg.c_str() + 10));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
