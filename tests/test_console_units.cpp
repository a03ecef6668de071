// A map whose coordinates are not metres (degrees, US survey feet, or no
// coordinate system with numbers that look like degrees) meets every check of
// its layer's no-data value that the same cells in metres meet, in the same
// words, before it is told to reproject; the units advice, followed as
// printed, runs as the map in metres does. Through the built vlm_cmd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "support/advice_follow.h"
#include "support/example_suite.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/textconv.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const fs::path& p) { return p.u8string(); }

// Where the same 5 x 4 cells lie: a UTM zone in cells of 10 m, the map the
// others are measured against; degrees, US survey feet, and no coordinate
// system with numbers that look like degrees. The advice is followed to a
// projection in metres that maps the cells one to one (|code|, cells of
// |cell| m): cells of 0.0005 degrees to World Equidistant Cylindrical, of
// 100 US survey feet to the same zone in metres.
struct Place {
    const char* name;
    const char* srs;  // nullptr: none
    double gt[6];
    const char* code;
    double cell;
};

const double kDegreeCell = 0.0005 * 3.14159265358979323846 / 180.0 * 6378137.0;
const double kFeetCell = 100.0 * 1200.0 / 3937.0;

const Place kMetres = {"metres", "EPSG:32632", {500000.0, 10.0, 0.0, 6650040.0, 0.0, -10.0}, nullptr, 10.0};
const Place kNotMetres[] = {
    {"degrees", "EPSG:4326", {10.0, 0.0005, 0.0, 60.002, 0.0, -0.0005}, "EPSG:4087", kDegreeCell},
    {"feet", "EPSG:2227", {6000000.0, 100.0, 0.0, 2000400.0, 0.0, -100.0}, "EPSG:26943", kFeetCell},
    {"none", nullptr, {10.0, 0.0005, 0.0, 60.002, 0.0, -0.0005}, "EPSG:4087", kDegreeCell},
};

// A map of the table: a ring of |ring| around six inner cells, the band
// declaring |declared| where given (both as text, so that a 64-bit value
// stays exact), and the layer's background and no-data value (field 7, or
// the model's layer row). |refusal| is what the map in metres is refused
// with (nullptr: it runs), else a run reads |classes| over |class_cells| cells.
struct UnitsRow {
    std::string name;
    GDALDataType type = GDT_Byte;
    bool signed_bytes = false;
    std::string ring = "100";
    std::vector<int> inner = {1, 1, 2, 1, 2, 2};
    std::string declared;  // empty: none
    std::string background = "999";
    std::string field7 = "x";
    std::optional<int> model_nodata;
    const char* refusal = nullptr;
    std::set<int64_t> classes = {1, 2};
    int class_cells = 6;
    bool read_with_x = false;  // the copy is read with x as well as with the value the advice gives
};

bool IsUnsigned(const vlmtest::BandType& t) {
    return !t.signed_bytes &&
           (t.type == GDT_Byte || t.type == GDT_UInt16 || t.type == GDT_UInt32 || t.type == GDT_UInt64);
}

// Each place the layer's no-data value comes from, on the band type |t|:
// the band's own (a ring of 100 it declares), x on a band declaring none (a
// ring of 0), and those the map in metres is refused for: x beside a
// background of 0, field 7 equal to the background, field 7 negative on an
// unsigned band whose ring holds its absolute value, field 7 and the model's
// layer row unlike the band's own; and those it runs: field 7 and the model's
// layer row negating the band's own.
std::vector<UnitsRow> BandTypeRows(const vlmtest::BandType& t) {
    const auto row = [&t](const std::string& variant) {
        UnitsRow r;
        r.name = std::string(t.name) + "_" + variant;
        r.type = t.type;
        r.signed_bytes = t.signed_bytes;
        return r;
    };
    std::vector<UnitsRow> rows;
    UnitsRow declared = row("declared");
    declared.declared = "100";
    rows.push_back(declared);
    UnitsRow x = row("x");
    x.ring = "0";
    rows.push_back(x);
    UnitsRow x_background = row("x_background0");
    x_background.ring = "0";
    x_background.background = "0";
    x_background.refusal = "declares no no-data value, so 0 was taken as its no-data value, and the background value "
                           "0 cannot share it";
    rows.push_back(x_background);
    UnitsRow shared = row("field7_background");
    shared.background = "100";
    shared.field7 = "100";
    shared.refusal = "Background value and NO_DATA cannot share the same value (+/-100)";
    rows.push_back(shared);
    // Only an unsigned band: its cells hold no negative value, so a negative
    // field 7 reads its cells of the absolute value; on a signed band it
    // would name cells of its own sign, the band's plain no-data.
    if (IsUnsigned(t)) {
        UnitsRow negative = row("field7_negative");
        negative.field7 = "-100";
        negative.refusal = "The no-data value -100 of the layer <map> is taken by its absolute value";
        rows.push_back(negative);
    }
    // Refused as the batch line is read, before the map's units are asked.
    UnitsRow unlike = row("field7_unlike");
    unlike.declared = "100";
    unlike.field7 = "7";
    unlike.refusal = "field 7 (no-data value) holds \"7\", but the band declares the no-data value 100";
    rows.push_back(unlike);
    // -100 beside a band declaring 100, from the model's layer row or field
    // 7: the ring is the band's own no-data, never a class the layer loses,
    // whichever route gives the value.
    UnitsRow model_twin = row("model_twin");
    model_twin.declared = "100";
    model_twin.model_nodata = -100;
    rows.push_back(model_twin);
    UnitsRow field7_twin = row("field7_twin");
    field7_twin.declared = "100";
    field7_twin.field7 = "-100";
    rows.push_back(field7_twin);
    UnitsRow model = row("model_unlike");
    model.declared = "100";
    model.model_nodata = 0;
    model.refusal = "The no-data value of the layer <map> holds \"0\", but the band declares the no-data value 100";
    rows.push_back(model);
    return rows;
}

// A band declaring a 64-bit value beyond what gdalwarp takes exactly as its
// -dstnodata (2^64-1 read as 0, -2^63 as -9): a ring of it around classes
// 0, 1 and 2 (two cells each), all three read with x, which takes the band's
// own, and with the value the advice gives.
const std::map<std::string, UnitsRow> kWideRows = [] {
    std::map<std::string, UnitsRow> rows;
    const std::pair<const char*, std::pair<GDALDataType, const char*>> wide[] = {
        {"uint64_highest", {GDT_UInt64, "18446744073709551615"}},
        {"int64_lowest", {GDT_Int64, "-9223372036854775808"}},
        {"int64_highest", {GDT_Int64, "9223372036854775807"}},
        // The first whole numbers a double does not hold: read back through
        // one they pass for 2^53 and -2^53, which gdalwarp would write.
        {"uint64_past_2p53", {GDT_UInt64, "9007199254740993"}},
        {"int64_past_minus_2p53", {GDT_Int64, "-9007199254740993"}},
    };
    for (const auto& [name, kind] : wide) {
        UnitsRow r;
        r.name = name;
        r.type = kind.first;
        r.ring = kind.second;
        r.declared = kind.second;
        r.inner = {1, 0, 2, 1, 2, 0};
        r.classes = {0, 1, 2};
        r.read_with_x = true;
        rows[name] = r;
    }
    return rows;
}();

// Writes the map of |row| at |place| as a GeoTIFF.
void WriteMap(const fs::path& path, const UnitsRow& row, const Place& place) {
    GDALAllRegister();
    const char* signed_bytes[] = {"PIXELTYPE=SIGNEDBYTE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), U8(path).c_str(), 5, 4, 1, row.type,
                                 row.signed_bytes ? const_cast<char**>(signed_bytes) : nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6];
    std::copy(place.gt, place.gt + 6, gt);
    GDALSetGeoTransform(ds, gt);
    if (place.srs) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        EXPECT_EQ(OSRSetFromUserInput(srs, place.srs), OGRERR_NONE);
        GDALSetSpatialRef(ds, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const auto inner_at = [](int i) { return i / 5 >= 1 && i / 5 <= 2 && i % 5 >= 1 && i % 5 <= 3; };
    const auto inner_of = [&row](int i) { return row.inner[static_cast<size_t>((i / 5 - 1) * 3 + i % 5 - 1)]; };
    // 64-bit values pass as themselves: through a double they would round.
    if (row.type == GDT_UInt64) {
        if (!row.declared.empty()) {
            EXPECT_EQ(GDALSetRasterNoDataValueAsUInt64(band, std::stoull(row.declared)), CE_None);
        }
        std::vector<uint64_t> cells(20, std::stoull(row.ring));
        for (int i = 0; i < 20; ++i)
            if (inner_at(i)) cells[static_cast<size_t>(i)] = static_cast<uint64_t>(inner_of(i));
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_UInt64, 0, 0), CE_None);
    } else if (row.type == GDT_Int64) {
        if (!row.declared.empty()) {
            EXPECT_EQ(GDALSetRasterNoDataValueAsInt64(band, std::stoll(row.declared)), CE_None);
        }
        std::vector<int64_t> cells(20, std::stoll(row.ring));
        for (int i = 0; i < 20; ++i)
            if (inner_at(i)) cells[static_cast<size_t>(i)] = inner_of(i);
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_Int64, 0, 0), CE_None);
    } else {
        if (!row.declared.empty()) {
            EXPECT_EQ(GDALSetRasterNoDataValue(band, std::stod(row.declared)), CE_None);
        }
        std::vector<double> cells(20, std::stod(row.ring));
        for (int i = 0; i < 20; ++i)
            if (inner_at(i)) cells[static_cast<size_t>(i)] = inner_of(i);
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 5, 4, cells.data(), 5, 4, GDT_Float64, 0, 0), CE_None);
    }
    GDALClose(ds);
}

// The classes a layer reads in a copy, worked out from its cells apart from
// the program: a cell is of a class where it holds a whole number from 0 to
// the largest 32-bit one (negative cells lie outside the landscape) that is
// neither the value the band declares nor, by its absolute value, the layer's
// no-data value |given| (none for x). No cell holds the background, 999.
struct CopyClasses {
    std::set<int64_t> classes;
    int cells = 0;
};

CopyClasses ReadCopyClasses(const fs::path& copy, std::optional<int64_t> given) {
    CopyClasses found;
    GDALDatasetH ds = GDALOpen(U8(copy).c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << U8(copy);
    if (!ds) return found;
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int x = GDALGetRasterXSize(ds), y = GDALGetRasterYSize(ds);
    const char* pixel = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    const bool signed_bytes = pixel && std::string(pixel) == "SIGNEDBYTE";
    int has_declared = 0;
    const double declared = GDALGetRasterNoDataValue(band, &has_declared);
    std::vector<double> cells(static_cast<size_t>(x) * y);
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, x, y, cells.data(), x, y, GDT_Float64, 0, 0), CE_None);
    GDALClose(ds);
    for (double v : cells) {
        if (signed_bytes && v > 127.0) v -= 256.0;
        if (v != std::trunc(v) || v < 0.0 || v > 2147483647.0) continue;
        if (has_declared && v == declared) continue;
        if (given && std::fabs(v) == std::fabs(static_cast<double>(*given))) continue;
        found.classes.insert(static_cast<int64_t>(v));
        ++found.cells;
    }
    return found;
}

// The class names of a run's class file (its TYPE column), in its order.
std::vector<std::string> ClassNames(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> names;
    if (!std::getline(in, line)) return names;
    const auto fields = [](const std::string& text) {
        std::vector<std::string> out;
        std::stringstream s(text);
        std::string f;
        while (std::getline(s, f, ',')) {
            f.erase(0, f.find_first_not_of(' '));
            f.erase(f.find_last_not_of(' ') + 1);
            out.push_back(f);
        }
        return out;
    };
    const std::vector<std::string> head = fields(line);
    const size_t at = std::find(head.begin(), head.end(), "TYPE") - head.begin();
    EXPECT_LT(at, head.size()) << line;
    while (std::getline(in, line)) {
        const std::vector<std::string> row = fields(line);
        if (at < row.size()) names.push_back(row[at]);
    }
    return names;
}

// The first sentence of the refusal (the last line that names the map), the
// map's name put aside as <map>.
std::string FirstSentence(const std::string& out, const fs::path& map) {
    const std::string name = U8(map);
    const size_t at = out.rfind(name);
    if (at == std::string::npos) return std::string();
    const size_t bgn = out.rfind('\n', at);
    const size_t from = bgn == std::string::npos ? 0 : bgn + 1;
    std::string line = out.substr(from, out.find('\n', at) - from);
    for (size_t p = line.find(name); p != std::string::npos; p = line.find(name, p)) line.replace(p, name.size(), "<map>");
    const size_t end = line.find(". ");
    return end == std::string::npos ? line : line.substr(0, end + 1);
}

class ConsoleUnits : public vlmtest::ExampleSuite<ConsoleUnits>, public ::testing::WithParamInterface<std::string> {
public:
    static void SetUpTestSuite() {
        MakeSuiteExample(vlmtest::SmallExample("small", 20, 20, 6.0, 0.0), fs::path("res") / "small");
    }

protected:
    // Runs the example model on one batch line, its results in res_<name>.
    vlmtest::ProgramRun RunLine(const std::string& name, const std::string& line) {
        vlmtest::WriteFileBytes(m_Dir.path() / (name + ".vbl"), line + "\n");
        fs::create_directories(m_Dir.path() / ("res_" + name));
        return vlmtest::RunProgram(VLM_CMD_PATH,
                                   {"-m", U8(s_Files.model), "-b", U8(m_Dir.path() / (name + ".vbl")), "-o",
                                    U8(m_Dir.path() / ("res_" + name) / "out")},
                                   m_Dir.path(), m_Dir.path());
    }

    // The map of |row| at |place| and the run of its layer, from a batch line
    // or from a model whose layer row holds the row's no-data value; its
    // results in res_<name>.
    vlmtest::ProgramRun RunMap(const UnitsRow& row, const Place& place, const fs::path& map) {
        WriteMap(map, row, place);
        const std::string name = row.name + "_" + place.name;
        const std::string line = U8(map) + ", x, " + row.background + ", x, x, 1, " + row.field7 + ", IDF_GeoTIFF";
        if (!row.model_nodata) return RunLine(name, line);
        const fs::path model = vlmtest::SaveExampleVariant(s_Files, m_Dir.path(), name, [&](vlm::IModel_CAT& m) {
            auto info =
                vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(vlm::FromUtf8(line)));
            ASSERT_TRUE(info);
            info->set_NoDataValue(*row.model_nodata);
            m.get_InputBatch()->Clear();
            m.get_InputBatch()->Add(info);
        });
        fs::create_directories(m_Dir.path() / ("res_" + name));
        return vlmtest::RunProgram(VLM_CMD_PATH, {"-m", U8(model), "-o", U8(m_Dir.path() / ("res_" + name) / "out")},
                                   m_Dir.path(), m_Dir.path());
    }

    // The copy's run with field 7 |field7|: the classes of the run in metres
    // (PR, and the names in the class file), over the copy's class cells.
    void ExpectTheMetresClasses(const std::string& name, const fs::path& copy, const UnitsRow& row,
                                const std::string& field7, std::optional<int64_t> given, const Place& place,
                                const std::string& metres_pr, const std::vector<std::string>& metres_names) {
        SCOPED_TRACE("field 7: " + field7);
        const vlmtest::ProgramRun run =
            RunLine(name, U8(copy) + ", x, " + row.background + ", x, x, 1, " + field7 + ", IDF_GeoTIFF");
        ASSERT_EQ(run.code, 0) << run.out;
        const fs::path res = m_Dir.path() / ("res_" + name);
        auto land = vlmtest::LandValues(res / "out.land");
        EXPECT_EQ(land["PR"], metres_pr) << run.out;
        EXPECT_EQ(ClassNames(res / "out.class"), metres_names) << run.out;
        const CopyClasses cells = ReadCopyClasses(copy, given);
        EXPECT_EQ(cells.classes, row.classes);
        EXPECT_EQ(cells.cells, row.class_cells);
        EXPECT_EQ(land["TA"], CPLSPrintf("%.4f", cells.cells * place.cell * place.cell / 10000.0)) << run.out;
    }

    void Check(const UnitsRow& row) {
        SCOPED_TRACE(row.name);
        const fs::path metres_map = m_Dir.path() / (row.name + "_metres.tif");
        const vlmtest::ProgramRun metres = RunMap(row, kMetres, metres_map);
        const std::string metres_first = FirstSentence(metres.out, metres_map);
        std::string metres_pr;
        std::vector<std::string> metres_names;
        if (row.refusal) {
            EXPECT_NE(metres.code, 0) << metres.out;
            EXPECT_NE(metres_first.find(row.refusal), std::string::npos) << metres.out;
        } else {
            ASSERT_EQ(metres.code, 0) << metres.out;
            const fs::path res = m_Dir.path() / ("res_" + row.name + "_metres");
            auto land = vlmtest::LandValues(res / "out.land");
            metres_pr = land["PR"];
            EXPECT_EQ(metres_pr, CPLSPrintf("%.4f", static_cast<double>(row.classes.size()))) << metres.out;
            EXPECT_EQ(land["TA"], CPLSPrintf("%.4f", row.class_cells * 100.0 / 10000.0)) << metres.out;
            metres_names = ClassNames(res / "out.class");
            EXPECT_EQ(metres_names.size(), row.classes.size()) << metres.out;
        }
        for (const Place& place : kNotMetres) {
            SCOPED_TRACE(place.name);
            const std::string name = row.name + "_" + place.name;
            const fs::path map = m_Dir.path() / (name + ".tif");
            const vlmtest::ProgramRun r = RunMap(row, place, map);
            if (row.refusal) {
                // Refused as in metres, in the same words, and not told to reproject.
                EXPECT_EQ(r.code, metres.code) << r.out;
                EXPECT_EQ(FirstSentence(r.out, map), metres_first) << r.out;
                EXPECT_FALSE(r.Has("not in metres") || r.Has("look like degrees")) << r.out;
                continue;
            }
            EXPECT_EQ(r.code, 5) << r.out;
            const fs::path mine = m_Dir.path() / ("mine_" + name);
            const fs::path copy = vlmtest::FollowUnitsAdvice(r.out, place.srs == nullptr, mine, place.code, place.cell);
            ASSERT_EQ(copy, mine / (name + "_metres.tif")) << r.out;
            std::smatch given;
            const bool gives = std::regex_search(r.out, given, std::regex("give (-?[0-9]+) as the layer's no-data value"));
            EXPECT_TRUE(gives || row.read_with_x) << r.out;
            if (gives)
                ExpectTheMetresClasses(name + "_copy", copy, row, given[1].str(), std::stoll(given[1].str()), place,
                                       metres_pr, metres_names);
            if (row.read_with_x)
                ExpectTheMetresClasses(name + "_copy_x", copy, row, "x", std::nullopt, place, metres_pr, metres_names);
        }
    }

    vlmtest::TempDir m_Dir;
};

std::vector<std::string> UnitsCases() {
    std::vector<std::string> names;
    for (const vlmtest::BandType& t : vlmtest::kBandTypes) names.push_back(t.name);
    for (const auto& [name, row] : kWideRows) names.push_back(name);
    return names;
}

}  // namespace

// Every band type GDAL writes, each source of the layer's no-data value, in
// degrees, in feet and without a coordinate system, against the same cells in
// metres: refused as they are, or advised to a copy that runs as they do.
// One case per band type, so that the cases run side by side.
TEST_P(ConsoleUnits, AMapNotInMetresIsRefusedOrRunsAsTheSameCellsInMetres) {
    std::vector<UnitsRow> rows;
    for (const vlmtest::BandType& t : vlmtest::kBandTypes)
        if (GetParam() == t.name) rows = BandTypeRows(t);
    if (const auto wide = kWideRows.find(GetParam()); wide != kWideRows.end()) rows.push_back(wide->second);
    ASSERT_FALSE(rows.empty());
    for (const UnitsRow& row : rows) Check(row);
}

INSTANTIATE_TEST_SUITE_P(EveryBandType, ConsoleUnits, ::testing::ValuesIn(UnitsCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
