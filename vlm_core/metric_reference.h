// The metric reference: what each metric of the catalogue means (the words of
// its check box, its unit, range and a short definition), as data, so the help
// book and the plain reference file are written from one table.
#pragma once

#include <cstddef>
#include <string>

namespace vlm {

// One row per catalogue entry; texts are UTF-8.
struct MetricReference {
    const char* acronym;     // prefixed acronym, as the catalogue names it ("lCONTAG")
    const char* name;        // the words of its check box ("Contagion")
    const char* unit;
    const char* range;
    const char* definition;
};

// One row per suffix family of the acronyms (_MN ... _LPS).
struct MetricSuffix {
    const char* suffix;      // "_MN"
    const char* name;
    const char* meaning;
};

// The table, in catalogue order.
const MetricReference* get_MetricReferenceRows(size_t& count);
const MetricSuffix* get_MetricSuffixRows(size_t& count);
// The row of a prefixed acronym; null when the table has none.
const MetricReference* find_MetricReference(const std::wstring& prefixed_acronym);

}  // namespace vlm
