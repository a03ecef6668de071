// The metric reference the help book and metric_reference.md are written from:
// every metric of the catalogue has its words, unit, range and definition, and
// the units agree with the formulas and across a family.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "vlm_core/metric_reference.h"
#include "vlm_core/metrics.h"
#include "vlm_core/textconv.h"

namespace {

std::string Suffix(const std::string& acronym) {
    const size_t at = acronym.rfind('_');
    return at == std::string::npos ? std::string() : acronym.substr(at);
}

std::string Family(const std::string& acronym) {
    const size_t at = acronym.rfind('_');
    return at == std::string::npos ? acronym : acronym.substr(0, at);
}

const vlm::MetricReference& Row(const char* prefixed) {
    const vlm::MetricReference* row = vlm::find_MetricReference(vlm::FromUtf8(prefixed));
    if (!row) throw std::runtime_error(std::string("no reference row for ") + prefixed);
    return *row;
}

}  // namespace

TEST(MetricReference, EveryCatalogueMetricHasNameUnitRangeAndDefinition) {
    auto catalogue = vlm::create_Metrics();
    size_t count = 0;
    const vlm::MetricReference* rows = vlm::get_MetricReferenceRows(count);
    ASSERT_EQ(count, catalogue->get_IDList().size());
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(seen.insert(rows[i].acronym).second) << "twice: " << rows[i].acronym;
        EXPECT_GT(catalogue->get_IDOf(vlm::FromUtf8(rows[i].acronym)), 0) << "not in the catalogue: " << rows[i].acronym;
    }
    for (int32_t id : catalogue->get_IDList()) {
        const std::wstring prefixed = catalogue->get_Metric(id)->get_PrefixedAcronym();
        const vlm::MetricReference* row = vlm::find_MetricReference(prefixed);
        ASSERT_NE(row, nullptr) << vlm::ToUtf8(prefixed);
        for (const char* field : {row->name, row->unit, row->range, row->definition})
            EXPECT_TRUE(field && *field) << vlm::ToUtf8(prefixed);
        // A definition is a sentence of its own, not an acronym or a stub.
        EXPECT_GT(std::string(row->definition).size(), 30u) << vlm::ToUtf8(prefixed);
    }
}

// Units worked out from the formulas: area cells x (cs/100)² is hectares,
// sides x cs metres, counts x 100 / hectares per 100 ha.
TEST(MetricReference, UnitsAndNamesFollowTheFormulasAndTheCheckBoxes) {
    const struct {
        const char* acronym;
        const char* unit;
        const char* name;
    } cases[] = {
        {"pAREA", "ha", "Patch Area"},
        {"pPERIM", "m", "Patch Perimeter"},
        {"pPARA", "m/ha", "Perimeter-Area Ratio"},
        {"pENN", "m", "Euclidean Nearest-Neighbor Distance"},
        {"pCAI", "%", "Core Area Index"},
        {"cCA", "ha", "Total Area"},
        {"cPLAND", "%", "Percentage of Landscape"},
        {"cPD", "per 100 ha", "Patch Density"},
        {"cED", "m/ha", "Edge Density"},
        {"cDCAD", "per 100 ha", "Disjunct Core Area Density"},
        {"cCWED", "m/ha", "Contrast-Weighted Edge Density"},
        {"cMESH", "ha", "Effective Mesh Size"},
        {"lTA", "ha", "Total Area"},
        {"lPD", "per 100 ha", "Patch Density"},
        {"lED", "m/ha", "Edge Density"},
        {"lPRD", "per 100 ha", "Patch Richness Density"},
        {"lCONTAG", "%", "Contagion"},
        {"lSHDI", "none", "Shannon's Diversity Index"},
        {"cAREA_MN", "ha", "Patch Area, Mean"},
        {"lENN_AM", "m", "Euclidean Nearest Neighbor Distance, Area-Weighted Mean"},
        {"pSHAPE_LPS", "%", "Shape Index, Landscape Percentile"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(Row(c.acronym).unit), c.unit) << c.acronym;
        EXPECT_EQ(std::string(Row(c.acronym).name), c.name) << c.acronym;
    }
    // The help's search finds the nearest-neighbour metrics by those words.
    for (const char* acronym : {"pENN", "cENN_MN", "lENN_MD"})
        EXPECT_NE(std::string(Row(acronym).definition).find("nearest neighbour"), std::string::npos) << acronym;
}

// A statistic keeps the unit of the patch metric it sums up; a coefficient of
// variation and a percentile are percentages.
TEST(MetricReference, FamiliesKeepTheUnitOfTheirPatchMetric) {
    auto catalogue = vlm::create_Metrics();
    std::map<std::string, std::string> patch_unit;
    for (int32_t id : catalogue->get_IDList()) {
        auto metric = catalogue->get_Metric(id);
        if (metric->get_Level() == 2 && metric->get_Flag() && Suffix(vlm::ToUtf8(metric->get_Acronym())).empty())
            patch_unit[vlm::ToUtf8(metric->get_Acronym())] = Row(vlm::ToUtf8(metric->get_PrefixedAcronym()).c_str()).unit;
    }
    ASSERT_EQ(patch_unit.size(), 15u);
    const std::set<std::string> percent = {"_CV", "_CPS", "_LPS"};
    const std::set<std::string> same = {"_MN", "_AM", "_MD", "_RA", "_SD"};
    int checked = 0;
    for (int32_t id : catalogue->get_IDList()) {
        const std::string acronym = vlm::ToUtf8(catalogue->get_Metric(id)->get_Acronym());
        const std::string unit = Row(vlm::ToUtf8(catalogue->get_Metric(id)->get_PrefixedAcronym()).c_str()).unit;
        const std::string suffix = Suffix(acronym);
        if (percent.count(suffix)) {
            EXPECT_EQ(unit, "%") << acronym;
            ++checked;
        } else if (same.count(suffix) && patch_unit.count(Family(acronym))) {
            EXPECT_EQ(unit, patch_unit[Family(acronym)]) << acronym;
            ++checked;
        }
    }
    // 15 patch families x 2 percentiles, 14 families x 2 levels of _CV, and 13
    // families with a patch metric x 5 statistics x 2 levels.
    EXPECT_EQ(checked, 30 + 28 + 130);
}

// Every suffix the catalogue's acronyms use is explained, each once.
TEST(MetricReference, SuffixFamiliesAreExplainedOnce) {
    auto catalogue = vlm::create_Metrics();
    std::set<std::string> used;
    for (int32_t id : catalogue->get_IDList()) {
        const std::string suffix = Suffix(vlm::ToUtf8(catalogue->get_Metric(id)->get_Acronym()));
        if (!suffix.empty()) used.insert(suffix);
    }
    size_t count = 0;
    const vlm::MetricSuffix* rows = vlm::get_MetricSuffixRows(count);
    std::set<std::string> explained;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(explained.insert(rows[i].suffix).second) << "twice: " << rows[i].suffix;
        EXPECT_TRUE(*rows[i].name && *rows[i].meaning) << rows[i].suffix;
    }
    EXPECT_EQ(explained, used);
    EXPECT_EQ(used.size(), 10u);
}
