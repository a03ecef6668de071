// Writes a generated landscape as an ASCII grid (.asc) or a GeoTIFF (.tif).
//   gen_landscape <out.asc|out.tif> [rows cols classes seed [feature detail background_share nodata_share]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gen_landscape.h"

// Exits 2 on bad arguments, 1 when the file cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <out.asc|out.tif> [rows cols classes seed [feature detail background_share "
                     "nodata_share]]\n",
                     argv[0]);
        return 2;
    }
    vlmgen::GenParams p;
    p.rows = 4000;
    p.cols = 4000;
    p.classes = 6;
    p.seed = 20261212;
    p.feature = 12.0;
    p.detail = 0.225;
    // The four size and seed arguments are taken only as a group, as are the four shape arguments
    // after them; a partial group is ignored.
    if (argc >= 6) {
        p.rows = std::atoi(argv[2]);
        p.cols = std::atoi(argv[3]);
        p.classes = std::atoi(argv[4]);
        // atoi gives 0 on non-numeric text, which the positive check below then rejects.
        p.seed = std::strtoull(argv[5], nullptr, 10);
    }
    if (argc >= 10) {
        p.feature = std::atof(argv[6]);
        p.detail = std::atof(argv[7]);
        p.background_share = std::atof(argv[8]);
        p.nodata_share = std::atof(argv[9]);
    }
    if (p.rows < 1 || p.cols < 1 || p.classes < 1) {
        std::fprintf(stderr, "rows, columns and classes must be positive\n");
        return 2;
    }
    const std::string out = argv[1];
    const vlmgen::Grid grid = vlmgen::GenerateLandscape(p);
    // The size test keeps both substr calls in range; the match is case-sensitive, and any other
    // name is written as an ASCII grid.
    const bool tif = out.size() > 4 && (out.substr(out.size() - 4) == ".tif" || out.substr(out.size() - 5) == ".tiff");
    const bool ok = tif ? vlmgen::WriteGeoTiff(grid, out) : vlmgen::WriteAsciiGrid(grid, out);
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d rows, %d columns, %d classes, cell size %g, no-data %d, background %d\n", out.c_str(),
                grid.rows, grid.cols, p.classes, grid.cell_size, grid.nodata_value, grid.background_value);
    return 0;
}
