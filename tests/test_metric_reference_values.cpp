// The metric reference against what the program computes: on small maps
// worked out by hand, every value written lies in the range its reference
// row states, and the contrast index divides by the edge sides its
// definition names.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/gen_landscape.h"
#include "support/flat_table.h"
#include "support/model_stub.h"
#include "vlm_core/landscape.h"
#include "vlm_core/layer.h"
#include "vlm_core/metric_reference.h"
#include "vlm_core/metrics.h"
#include "vlm_core/patch.h"
#include "vlm_core/progress.h"
#include "vlm_core/resultsetstd.h"
#include "vlm_core/scanner.h"
#include "vlm_core/table_classdescriptors.h"
#include "vlm_core/table_typed.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_analyst.h"

namespace {

namespace mid = vlm::mid;

using vlmtest::FlatTable;

struct Scene {
    std::shared_ptr<vlmtest::ModelStub> model;
    std::shared_ptr<vlm::ILayer_INT32> layer;
    std::shared_ptr<vlm::ITable_ClassDescriptors> descriptors;
    std::shared_ptr<vlm::CLandscape> lnd;
    std::shared_ptr<vlm::IResultsetSTD> set;

    int32_t idx(int32_t class_value) const { return descriptors->get_DescriptorByID(class_value)->get_Idx(); }
    // The value as the result files print it; NaN for N/A.
    double value(int32_t class_key, int32_t patch_key, int32_t id) const {
        const std::string text = vlm::ToUtf8(set->FormatResult(class_key, patch_key, id));
        return text.find("N/A") != std::string::npos ? std::nan("") : std::stod(text);
    }
};

// Every metric of the catalogue selected at every level, with contrast 0.5
// between classes, similarity 1, every cell core, search radius and
// threshold 2 cells, background share 50 % and at most 10 classes.
Scene Analyse(const vlmgen::Grid& grid) {
    Scene s;
    s.model = std::make_shared<vlmtest::ModelStub>();
    s.layer = vlmgen::MakeClassLayer(grid);
    s.descriptors = vlm::CreateTable_ClassDescriptors(s.layer->get_Census(), grid.background_value, L"");
    s.model->class_descriptors = s.descriptors;
    for (int32_t option : {50020, 50021, 50022}) s.model->options[option] = true;
    for (int32_t id = vlm::METRIC_ID_BASE + 1; id < vlm::METRIC_ID_END; ++id) {
        bool on = false;
        if (s.model->TryGetMetricSelected(id, on) == vlm::vlmSuccess) s.model->Select(id);
    }
    s.model->edge_depth = std::make_shared<FlatTable>(0.0, 0.0);
    s.model->edge_contrast = std::make_shared<FlatTable>(0.5, 0.0);
    s.model->similarity = std::make_shared<FlatTable>(1.0, 1.0);
    s.model->numerics[30003] = 2 * grid.cell_size;
    s.model->numerics[30006] = 2 * grid.cell_size;
    s.model->numerics[30000] = 50.0;
    s.model->numerics[30009] = 10.0;
    auto scanner = vlm::CreateScanner(s.model, vlm::MakeProgressReporter(true));
    s.lnd = scanner->ScanLandscape(s.layer, nullptr);
    if (!s.lnd) return s;
    s.lnd->AnalysePatchLevel(s.layer);
    s.lnd->AnalyseClassAndLandscapeLevel(s.layer);
    s.set = vlm::CreateResultsetSTD(1, L"scene");
    auto analyst = vlm::create_VLM_Analyst(L"scene", s.layer, s.set, s.model, s.lnd);
    EXPECT_EQ(analyst->Run(true, true, true), vlm::vlmSuccess);
    return s;
}

// Whether a value lies in a range as the reference writes it; true for the
// ranges that state no bounds ("any", "-", "about 1 to 2", "see definition").
bool InRange(const std::string& range, double v) {
    if (range == "> 0") return v > 0;
    if (range == "0 and up") return v >= 0;
    if (range == "1 and up") return v >= 1;
    if (range == "0 to 1") return v >= 0 && v <= 1;
    if (range == "0 to 100") return v >= 0 && v <= 100;
    if (range == "-1 to 1") return v >= -1 && v <= 1;
    return true;
}

// Small maps, cell size 10 m ('.' background, '#' no-data).
const struct {
    const char* label;
    std::vector<std::string> rows;
} kMaps[] = {
    {"classes, background and a lone cell", {"1123..", "11233.", "..2...", "1....."}},
    {"two classes of one patch each", {"1.2"}},
    {"a coast of no-data", {"1122#", "1122#", "112##", "33###"}},
    {"two patches of one class apart", {"1.1", "...", "2.."}},
};

}  // namespace

TEST(MetricReferenceValues, EveryWrittenValueLiesInItsStatedRange) {
    auto catalogue = vlm::create_Metrics();
    std::vector<std::pair<std::string, vlmgen::Grid>> grids;
    for (const auto& map : kMaps) grids.emplace_back(map.label, vlmgen::GridFromText(map.rows, 9999, 999, 10.0));
    // Larger maps with background and no-data, smooth and salt-and-pepper.
    vlmgen::GenParams smooth;
    smooth.rows = 60;
    smooth.cols = 50;
    smooth.classes = 5;
    smooth.seed = 11;
    smooth.background_share = 0.1;
    smooth.nodata_share = 0.1;
    smooth.cell_size = 10.0;
    grids.emplace_back("generated", vlmgen::GenerateLandscape(smooth));
    grids.emplace_back("random", vlmgen::RandomGrid(30, 30, 4, 5, 0.1, 0.05));
    grids.back().second.cell_size = 10.0;
    for (const auto& [label, grid] : grids) {
        Scene s = Analyse(grid);
        ASSERT_TRUE(s.set) << label;
        std::vector<std::pair<int32_t, int32_t>> keys = {{-1, -1}};
        for (int32_t value = 1; value <= 6; ++value)
            if (s.descriptors->get_DescriptorByID(value)) keys.push_back({s.idx(value), -1});
        for (const auto& patch : s.lnd->m_Patches) keys.push_back({patch->ClassIDX, patch->PatchID});
        for (const auto& key : keys) {
            for (int32_t id : s.set->GetRecord(key.first, key.second)) {
                auto metric = catalogue->get_Metric(id);
                const vlm::MetricReference* row = vlm::find_MetricReference(metric->get_PrefixedAcronym());
                ASSERT_NE(row, nullptr) << id;
                const std::string unit = row->unit;
                if (unit == "text" || unit == "whole number") continue;
                const double v = s.value(key.first, key.second, id);
                if (std::isnan(v)) continue;
                EXPECT_TRUE(InRange(row->range, v))
                    << label << ": " << row->acronym << " = " << v << ", stated range " << row->range;
            }
        }
    }
}

// A range of 0 to 100 is a percentage, whatever the formula divides.
TEST(MetricReferenceValues, ARangeOfZeroToHundredIsAPercentage) {
    size_t count = 0;
    const vlm::MetricReference* rows = vlm::get_MetricReferenceRows(count);
    for (size_t i = 0; i < count; ++i)
        if (std::string(rows[i].range).rfind("0 to 100", 0) == 0) {
            EXPECT_EQ(std::string(rows[i].unit), "%") << rows[i].acronym;
        }
}

// The coast of no-data, with contrast 0.5 between classes:
//
//     1 1 2 2 #     edge sides between two classes: 3 (1|2) + 2 (1|3) = 5
//     1 1 2 2 #     sides against no-data: 6, on the landscape boundary: 10
//     1 1 2 # #     class perimeters in sides: 1: 10, 2: 10, 3: 6
//     3 3 # # #
//
// The contrast index divides the contrast-weighted edge by every edge side:
// the landscape's 5 + 6 + 10 = 21, a class's own perimeter. Total edge
// (TE) counts the sides against no-data and the boundary at the background
// share only, so a definition over "total edge length" gives another value.
TEST(MetricReferenceValues, ContrastIndexDividesByEveryEdgeSide) {
    Scene s = Analyse(vlmgen::GridFromText(kMaps[2].rows, 9999, 999, 10.0));
    ASSERT_TRUE(s.set);
    const double cs = 10.0, ha = 0.01, L = 13.0;
    // Contrast-weighted edge in cell sides, from CWED (m per ha of landscape).
    const double land_weighted = s.value(-1, -1, mid::lCWED) * L * ha / cs;
    ASSERT_GT(land_weighted, 0.0);
    EXPECT_NEAR(s.value(-1, -1, mid::lTECI), land_weighted / 21.0 * 100.0, 1e-3);
    const double land_edge_sides = s.value(-1, -1, mid::lTE) / cs;
    EXPECT_GT(std::abs(land_weighted / land_edge_sides * 100.0 - s.value(-1, -1, mid::lTECI)), 1.0);
    const struct {
        int32_t value;
        double perimeter;
    } classes[] = {{1, 10.0}, {2, 10.0}, {3, 6.0}};
    for (const auto& c : classes) {
        const double weighted = s.value(s.idx(c.value), -1, mid::cCWED) * L * ha / cs;
        EXPECT_NEAR(s.value(s.idx(c.value), -1, mid::cTECI), weighted / c.perimeter * 100.0, 1e-3) << c.value;
    }
    // The words of the definitions name those sides.
    for (const char* acronym : {"cTECI", "lTECI"}) {
        const std::string definition = vlm::find_MetricReference(vlm::FromUtf8(acronym))->definition;
        for (const char* words : {"no-data", "landscape boundary", "background"})
            EXPECT_NE(definition.find(words), std::string::npos) << acronym << ": " << words;
        EXPECT_EQ(definition.find("total edge length"), std::string::npos) << acronym;
    }
}
