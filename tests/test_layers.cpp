// Raster layer model: layer information records, class census, integer,
// float and patch-id layers, bit maps and the cell stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>

#include "support/test_support.h"
#include "vlm_core/cellstack.h"
#include "vlm_core/census.h"
#include "vlm_core/checkmap.h"
#include "vlm_core/layer_flt32mem.h"
#include "vlm_core/layer_info.h"
#include "vlm_core/layer_int32mem.h"
#include "vlm_core/layer_int32rows.h"
#include "vlm_core/layer_pidmem.h"
#include "vlm_core/session.h"
#include "vlm_core/stencil.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_exception.h"

using namespace vlm;
namespace fs = std::filesystem;

namespace {

// Builds the integer record every layer here is made from: cell size 30 and the given no-data and
// background, defaulting to 9999 and 999 as a fresh record does. The shared record is returned so
// a test can change it after a layer holds it, which NoDataReadAtTheTimeOfTheCall relies on.
LayerInfoINT32Ptr MakeInfo(int32_t rows, int32_t cols, int32_t nodata = 9999, int32_t background = 999) {
    auto info = create_LayerInfo_INT32(L"IDF_TEST", L"Test grid", L"built-in");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_CellSize(30.0);
    info->set_NoDataValue(nodata);
    info->set_BackgroundValue(background);
    return info;
}

// Reads the whole store row by row, frame included, so a 3 x 4 layer with frame width 1 yields 5 x
// 6 = 30 values; comparing two such vectors compares two stores cell for cell.
std::vector<int32_t> StoreOf(const ILayer_INT32& layer) {
    std::vector<int32_t> v;
    for (int32_t r = 0; r < layer.get_StoreRowCount(); ++r)
        for (int32_t c = 0; c < layer.get_StoreColCount(); ++c) v.push_back(layer.get_Cell(r, c));
    return v;
}

// Fills the data rows of a layer from a row-major table of class values.
void FillRows(ILayer_INT32& layer, const std::vector<std::vector<int32_t>>& rows) {
    // Table row 0 goes to the first data row, get_RowBgn, not to store row 0, which is frame.
    // PutRow reads through a raw pointer, so every table row must hold at least the layer's column
    // count.
    for (size_t i = 0; i < rows.size(); ++i) layer.PutRow(layer.get_RowBgn() + static_cast<int32_t>(i), rows[i].data());
}

using vlmtest::ThreadCount;

// Lists the folder's entries without descending into subfolders; the swap tests count them to see
// that no temporary file is left behind or added.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    return files;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layer information record

TEST(LayerInfo, DefaultsOfAFreshRecord) {
    // Geometry fields start at -1, meaning not yet set, while band and band count start at 1 and
    // no-data and background at 9999 and 999.
    CLayer_INFO<int32_t> rec(L"ID", L"Name", L"Lib");
    EXPECT_EQ(rec.get_DriverID(), L"ID");
    EXPECT_EQ(rec.get_DriverName(), L"Name");
    EXPECT_EQ(rec.get_DriverLib(), L"Lib");
    EXPECT_EQ(rec.get_XLL(), -1.0);
    EXPECT_EQ(rec.get_YLL(), -1.0);
    EXPECT_EQ(rec.get_XUR(), -1.0);
    EXPECT_EQ(rec.get_YUR(), -1.0);
    EXPECT_EQ(rec.get_CellSize(), -1.0);
    EXPECT_EQ(rec.get_RowCount(), -1);
    EXPECT_EQ(rec.get_ColCount(), -1);
    EXPECT_EQ(rec.get_Band(), 1);
    EXPECT_EQ(rec.get_BandCount(), 1);
    EXPECT_TRUE(rec.get_AllowClassZero());
    EXPECT_EQ(rec.get_NoDataValue(), 9999);
    EXPECT_EQ(rec.get_BackgroundValue(), 999);
    EXPECT_TRUE(rec.get_NameExternal().empty());
    // The float record starts with the same no-data and background, as floats.
    CLayer_INFO<float> frec(L"", L"", L"");
    EXPECT_EQ(frec.get_NoDataValue(), 9999.0f);
    EXPECT_EQ(frec.get_BackgroundValue(), 999.0f);
}

namespace {
// Every field gets a value unlike its default (band 2 of 3, class zero not allowed, negative
// no-data and background), so a copy or clone that drops a field fails a comparison.
LayerInfoINT32Ptr FullRecord() {
    auto rec = create_LayerInfo_INT32(L"IDF_X", L"X grid", L"GDAL");
    rec->set_NameExternal(L"/data/in.tif");
    rec->set_NameInternal(L"landcover");
    rec->set_NameCPF(L"/data/classes.vds");
    rec->set_FilePath(L"/data/picked.tif");
    rec->set_FileExtension(L"tif");
    rec->set_IOInfo(L"2");
    rec->set_Description(L"desc");
    rec->set_XLL(10.0);
    rec->set_YLL(20.0);
    rec->set_XUR(110.0);
    rec->set_YUR(220.0);
    rec->set_CellSize(25.0);
    rec->set_RowCount(8);
    rec->set_ColCount(4);
    rec->set_Band(2);
    rec->set_BandCount(3);
    rec->set_AllowClassZero(false);
    rec->set_NoDataValue(-9999);
    rec->set_BackgroundValue(-1);
    return rec;
}

// Compares the fields that every copy and clone below keeps; the external name, band count,
// no-data and background are checked per call, because CopyLayerInfo and the clones treat them
// differently.
template <typename A, typename B>
void ExpectSameFields1To19(const ILayer_INFO<A>& a, const ILayer_INFO<B>& b) {
    EXPECT_EQ(a.get_NameInternal(), b.get_NameInternal());
    EXPECT_EQ(a.get_NameCPF(), b.get_NameCPF());
    EXPECT_EQ(a.get_FilePath(), b.get_FilePath());
    EXPECT_EQ(a.get_FileExtension(), b.get_FileExtension());
    EXPECT_EQ(a.get_IOInfo(), b.get_IOInfo());
    EXPECT_EQ(a.get_Description(), b.get_Description());
    EXPECT_EQ(a.get_DriverLib(), b.get_DriverLib());
    EXPECT_EQ(a.get_DriverName(), b.get_DriverName());
    EXPECT_EQ(a.get_DriverID(), b.get_DriverID());
    EXPECT_EQ(a.get_XLL(), b.get_XLL());
    EXPECT_EQ(a.get_YLL(), b.get_YLL());
    EXPECT_EQ(a.get_XUR(), b.get_XUR());
    EXPECT_EQ(a.get_YUR(), b.get_YUR());
    EXPECT_EQ(a.get_CellSize(), b.get_CellSize());
    EXPECT_EQ(a.get_RowCount(), b.get_RowCount());
    EXPECT_EQ(a.get_ColCount(), b.get_ColCount());
    EXPECT_EQ(a.get_Band(), b.get_Band());
    EXPECT_EQ(a.get_AllowClassZero(), b.get_AllowClassZero());
}
}  // namespace

TEST(LayerInfo, CopyLayerInfo) {
    // With no source CopyLayerInfo makes a fresh record whose driver library is "built-in" and
    // whose driver id and name are empty; the second argument then has nothing to clear.
    auto fresh = CopyLayerInfo(nullptr, true);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->get_DriverLib(), L"built-in");
    EXPECT_TRUE(fresh->get_DriverID().empty());
    EXPECT_TRUE(fresh->get_DriverName().empty());
    EXPECT_EQ(fresh->get_RowCount(), -1);

    auto src = FullRecord();
    // false keeps the external name; the band count falls back to 1 while no-data and background
    // are copied.
    auto with_source = CopyLayerInfo(src, false);
    EXPECT_EQ(with_source->get_NameExternal(), L"/data/in.tif");
    ExpectSameFields1To19(*with_source, *src);
    EXPECT_EQ(with_source->get_BandCount(), 1);  // not carried over
    EXPECT_EQ(with_source->get_NoDataValue(), -9999);
    EXPECT_EQ(with_source->get_BackgroundValue(), -1);

    // true clears only the external name; other names such as the file path stay, and the result
    // is a new object, not the source.
    auto without = CopyLayerInfo(src, true);
    EXPECT_TRUE(without->get_NameExternal().empty());
    EXPECT_EQ(without->get_FilePath(), L"/data/picked.tif");
    EXPECT_NE(without.get(), src.get());
}

TEST(LayerInfo, ClonesAcrossKinds) {
    auto src = FullRecord();
    // Unlike CopyLayerInfo, both clones keep the band count (3 here) and always clear the external
    // name.
    std::shared_ptr<ILayer_INFO<float>> f = src->clone_FLT32();
    EXPECT_TRUE(f->get_NameExternal().empty());
    ExpectSameFields1To19(*f, *src);
    EXPECT_EQ(f->get_BandCount(), 3);
    EXPECT_EQ(f->get_NoDataValue(), -9999.0f);
    EXPECT_EQ(f->get_BackgroundValue(), -1.0f);

    std::shared_ptr<ILayer_INFO<int32_t>> i = src->clone_INT32();
    EXPECT_TRUE(i->get_NameExternal().empty());
    ExpectSameFields1To19(*i, *src);
    EXPECT_EQ(i->get_BandCount(), 3);

    // Float to integer truncates toward zero.
    CLayer_INFO<float> fr(L"a", L"b", L"c");
    fr.set_NameExternal(L"out.asc");
    // Worked: -9999.9 becomes -9999, 9999.7 becomes 9999 and -0.5 becomes 0, each cut toward zero
    // rather than rounded.
    fr.set_NoDataValue(-9999.9f);
    fr.set_BackgroundValue(9999.7f);
    auto ir = fr.clone_INT32();
    EXPECT_EQ(ir->get_NoDataValue(), -9999);
    EXPECT_EQ(ir->get_BackgroundValue(), 9999);
    EXPECT_TRUE(ir->get_NameExternal().empty());
    fr.set_BackgroundValue(-0.5f);
    EXPECT_EQ(fr.clone_INT32()->get_BackgroundValue(), 0);
}

TEST(LayerInfo, FloatToIntegerCloneRefusesUnrepresentableValues) {
    CLayer_INFO<float> fr(L"", L"", L"");
    // 3.0e9 exceeds the int32 maximum of 2147483647, so the boost numeric cast throws
    // positive_overflow.
    fr.set_NoDataValue(3.0e9f);
    EXPECT_THROW(fr.clone_INT32(), boost::numeric::positive_overflow);
    fr.set_NoDataValue(-2147483648.0f);
    EXPECT_THROW(fr.clone_INT32(), boost::numeric::negative_overflow);
    // The no-data value is set back to a representable one first, so that only the background can
    // make the next clone fail.
    fr.set_NoDataValue(9999.0f);
    fr.set_BackgroundValue(std::numeric_limits<float>::quiet_NaN());
    // NaN has no integer value; bad_numeric_cast is the base of both overflow exceptions, so this
    // expectation accepts any of them.
    EXPECT_THROW(fr.clone_INT32(), boost::numeric::bad_numeric_cast);
    fr.set_BackgroundValue(2147483520.0f);  // largest float below 2^31
    // That float is exactly an integer, so the clone keeps it unchanged.
    EXPECT_EQ(fr.clone_INT32()->get_BackgroundValue(), 2147483520);
}

// ---------------------------------------------------------------------------
// Class census

TEST(Census, FreshCensus) {
    // The arguments are the class limit (0 here; a limit of 2 is enforced below), no-data and
    // background. A fresh census holds entry 1 for no-data and entry 2 for background; classes get
    // indices from 3, and idx_end is one past the last entry.
    CCensus c(0, 9999, 999);
    EXPECT_EQ(c.idx_end(), 3);
    EXPECT_EQ(c.idx_bgn(true), 1);
    EXPECT_EQ(c.idx_bgn(false), 2);
    EXPECT_EQ(c.get_ClassCount(), 0u);
    // Lookup ignores the sign: -999 finds the background entry. A value with no entry gives index
    // 0, which no entry uses; has_Class likewise accepts either sign of no-data.
    EXPECT_EQ(c.get_IndexOf(-999), 2);
    EXPECT_EQ(c.get_IndexOf(9999), 1);
    EXPECT_EQ(c.get_IndexOf(5), 0);
    EXPECT_TRUE(c.has_Class(9999));
    EXPECT_TRUE(c.has_Class(-9999));
    EXPECT_FALSE(c.has_Class(5));
    EXPECT_EQ(c[1].class_id, 9999);
    EXPECT_EQ(c[2].class_id, 999);
    EXPECT_EQ(c[2].class_idx, 2);
    // get_Entry takes only indices 1 to idx_end - 1; 0 and idx_end both throw out_of_range.
    EXPECT_THROW(c.get_Entry(0), std::out_of_range);
    EXPECT_THROW(c.get_Entry(3), std::out_of_range);
}

TEST(Census, AddMapsValuesToSignedIndices) {
    CCensus c(0, 9999, 999);
    // Add(value, false) finds or creates the entry for the absolute value and returns its index
    // signed like the value: 5 gives 3 and -5 gives -3. Positive cells count in cell_count,
    // negative ones in outside_count.
    EXPECT_EQ(c.Add(5, false), 3);
    EXPECT_EQ(c.Add(-5, false), -3);
    EXPECT_EQ(c[3].cell_count, 1);
    EXPECT_EQ(c[3].outside_count, 1);
    // -999 is background met outside, so it lands on entry 2 with a negative index.
    EXPECT_EQ(c.Add(-999, false), -2);
    EXPECT_EQ(c.get_ClassOf(-3), -5);
    EXPECT_EQ(c.get_ClassOf(3), 5);
    // The class count counts entries from index 2 on that have at least one cell, inside or
    // outside; no-data, entry 1, is never part of it.
    EXPECT_EQ(c.get_ClassCount(), 2u);  // background and class 5
    EXPECT_EQ(c.Add(17, false), 4);     // order of first appearance
    EXPECT_EQ(c.Add(-17, false), -4);
    // Five adds so far, each counting one cell whatever its sign.
    EXPECT_EQ(c.get_CellCount(), 5u);

    // Identity adds count stored indices.
    EXPECT_EQ(c.Add(3, true), 3);
    EXPECT_EQ(c[3].cell_count, 2);
    EXPECT_EQ(c.Add(-2, true), -2);
    EXPECT_EQ(c[2].outside_count, 2);

    // The map keys class values to indices and includes the no-data entry; classes appear under
    // their absolute value only.
    const CensusMap map = c.get_Map();
    const CensusMap expected{{9999, 1}, {999, 2}, {5, 3}, {17, 4}};
    EXPECT_EQ(map, expected);
}

TEST(Census, ResetCloneAndMaxCount) {
    CCensus c(0, 9999, 999);
    // Ten outside cells of 7 create entry 3 with outside_count 10; 8 twice gives entry 4 with
    // cell_count 2; 999 gives background one inside cell.
    for (int i = 0; i < 10; ++i) c.Add(-7, false);  // outside only
    c.Add(8, false);
    c.Add(8, false);
    c.Add(999, false);
    EXPECT_EQ(c.get_MaxCount(), 2);  // outside cells of class 7 do not count

    // Clone makes a separate census; ResetCounts then zeroes counts and totals but keeps every
    // entry, so idx_end stays 5 and known classes keep their indices.
    auto copy = c.Clone();
    c.ResetCounts();
    EXPECT_EQ(c.get_ClassCount(), 0u);
    EXPECT_EQ(c.get_CellCount(), 0u);
    EXPECT_EQ(c.idx_end(), 5);
    EXPECT_EQ(c.get_MaxCount(), 0);
    // The clone is independent.
    EXPECT_EQ(copy->get_ClassCount(), 3u);
    // 13 = 10 outside cells of 7 + 2 cells of 8 + 1 background cell.
    EXPECT_EQ(copy->get_CellCount(), 13u);
    // A new class in the clone gets index 5 there and leaves the reset original at idx_end 5.
    copy->Add(42, false);
    EXPECT_EQ(c.idx_end(), 5);
    EXPECT_EQ(copy->idx_end(), 6);
}

TEST(Census, ExtremeValueKeepsItsOwnNumber) {
    CCensus c(0, 9999, 999);
    // The int32 minimum has no positive counterpart, yet Add gives it the next index, 3, as an
    // outside cell, and keeps the value itself as the entry's class id, so lookup and get_ClassOf
    // return it unchanged.
    const int32_t v = std::numeric_limits<int32_t>::min();
    const int32_t idx = c.Add(v, false);
    EXPECT_EQ(idx, -3);
    EXPECT_EQ(c[3].class_id, v);
    EXPECT_EQ(c[3].outside_count, 1);
    EXPECT_EQ(c.get_IndexOf(v), 3);
    EXPECT_EQ(c.get_ClassOf(-3), v);
    // Values past the direct lookup table are found as well.
    EXPECT_EQ(c.Add(1000000, false), 4);
    EXPECT_EQ(c.Add(-1000000, false), -4);
}

TEST(Census, RefusesNoDataEqualToBackground) {
    // Either sign of a background whose magnitude equals no-data is refused. Each attempt logs
    // exactly one entry at level 2 before throwing, and the exception text points to the log.
    for (int32_t bg : {-9999, 9999}) {
        vlmtest::LogCapture log;
        try {
            CCensus c(0, 9999, bg);
            FAIL() << "census accepted no-data equal to +/-background";
        } catch (const vlm_exception& e) {
            EXPECT_EQ(e.get_Message(),
                      L"Data error encountered: NO_DATA equals +/-BACKGROUND, see log for more details");
        }
        ASSERT_EQ(log.log().entries.size(), 1u);
        EXPECT_EQ(log.log().entries[0].first, 2u);
        EXPECT_EQ(log.log().entries[0].second,
                  L"Background value and NO_DATA cannot share the same value (+/-9999). Please fix the input "
                  L"dataset and re-run the analysis");
    }
}

TEST(Census, ClassLimitAndProgrammingErrors) {
    // Limit 2: background (999) and class 1 fill it. Class 2 would make the class count 3, more
    // than the limit, so Add throws too_many_classes_in_layer naming that count.
    CCensus c(2, 9999, 999);
    c.Add(999, false);
    c.Add(1, false);
    try {
        c.Add(2, false);
        FAIL() << "limit not enforced";
    } catch (const too_many_classes_in_layer& e) {
        EXPECT_EQ(e.get_Message(), L"Too many classes in layer: 3");
    }
    EXPECT_EQ(c.get_CellCount(), 3u);  // the cell stays counted

    vlmtest::LogCapture log;
    // Index 0 belongs to no entry, so an identity add of 0 throws logic_error after logging the
    // value and index.
    EXPECT_THROW(c.Add(0, true), std::logic_error);
    EXPECT_TRUE(log.Contains(L"Erroneous cell value: 0 [idx: 0, a: 1]"));
}

TEST(Census, AddIndicesCountsAsAddOneByOne) {
    // Stored indices of a census with classes 5 and 17 (indices 3 and 4).
    struct Case {
        const char* label;
        std::vector<int32_t> values;
        uint64_t cells;    // total afterwards
        uint64_t classes;  // entries from index 2 on with a cell
        // Inside and outside counts of entry 3 (class 5) and entry 2 (background) after the run.
        int32_t inside3, outside3, inside2, outside2;
    };
    // Worked third case: -2 and 2 are background outside and inside, 1 and -1 no-data, 3 class 5
    // inside; five cells, and two entries from index 2 on have cells, background and class 5.
    const Case cases[] = {
        {"empty run", {}, 0, 0, 0, 0, 0, 0},
        {"inside and outside of one class", {3, -3, 3}, 3, 1, 2, 1, 0, 0},
        {"background, no-data and a class", {-2, 1, -1, 3, 2}, 5, 2, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        CCensus bulk(0, 9999, 999);
        CCensus one(0, 9999, 999);
        // Both censuses get entries 5 -> 3 and 17 -> 4 and then lose their counts, so 3 and 4 are
        // valid stored indices with nothing yet counted.
        for (CCensus* census : {&bulk, &one}) {
            census->Add(5, false);
            census->Add(17, false);
            census->ResetCounts();
        }
        // bulk takes all values in one call; one is the reference, each value passed through Add
        // with identity set.
        bulk.AddIndices(c.values.data(), c.values.size());
        for (int32_t v : c.values) one.Add(v, true);
        EXPECT_EQ(bulk.get_CellCount(), c.cells) << c.label;
        EXPECT_EQ(bulk.get_ClassCount(), c.classes) << c.label;
        EXPECT_EQ(bulk[3].cell_count, c.inside3) << c.label;
        EXPECT_EQ(bulk[3].outside_count, c.outside3) << c.label;
        EXPECT_EQ(bulk[2].cell_count, c.inside2) << c.label;
        EXPECT_EQ(bulk[2].outside_count, c.outside2) << c.label;
        // Every entry from no-data on must agree, not only the ones the case names.
        for (int32_t i = 1; i < bulk.idx_end(); ++i) {
            EXPECT_EQ(bulk[i].cell_count, one[i].cell_count) << c.label << " index " << i;
            EXPECT_EQ(bulk[i].outside_count, one[i].outside_count) << c.label << " index " << i;
        }
        EXPECT_EQ(bulk.get_CellCount(), one.get_CellCount()) << c.label;
        EXPECT_EQ(bulk.get_ClassCount(), one.get_ClassCount()) << c.label;
    }
    // A value that is no index is refused as by Add; the cells before it stay counted.
    CCensus c(0, 9999, 999);
    // 7 is past idx_end 3; the run stops there, so the two cells before it stay counted and the
    // final 2 is never reached.
    const int32_t bad[] = {2, -2, 7, 2};
    vlmtest::LogCapture log;
    EXPECT_THROW(c.AddIndices(bad, 4), std::logic_error);
    EXPECT_TRUE(log.Contains(L"Erroneous cell value: 7 [idx: 7, a: 1]"));
    EXPECT_EQ(c.get_CellCount(), 2u);
    EXPECT_EQ(c[2].cell_count, 1);
    EXPECT_EQ(c[2].outside_count, 1);
    // With a class limit the limit is checked cell by cell, as by Add.
    CCensus limited(1, 9999, 999);
    limited.Add(5, false);
    limited.ResetCounts();
    const int32_t two_classes[] = {2, 3, 2};
    EXPECT_THROW(limited.AddIndices(two_classes, 3), too_many_classes_in_layer);
    EXPECT_EQ(limited.get_CellCount(), 2u);
}

// ---------------------------------------------------------------------------
// Integer class layer

TEST(LayerINT32, GeometryAndInitialFrame) {
    // A frame one cell wide surrounds the data, so 3 x 4 data gives a 5 x 6 store; data rows run
    // from RowBgn 1 to RowEnd 4 exclusive, columns from 1 to 5. Before any row is put, every cell
    // holds -2, outside background.
    auto layer = create_Layer_INT32MEM(MakeInfo(3, 4));
    EXPECT_EQ(layer->get_Type(), 1);
    EXPECT_EQ(layer->get_CellSize(), 30.0);
    EXPECT_EQ(layer->get_FrameWidth(), 1);
    EXPECT_EQ(layer->get_StoreRowCount(), 5);
    EXPECT_EQ(layer->get_StoreColCount(), 6);
    EXPECT_EQ(layer->get_RowBgn(), 1);
    EXPECT_EQ(layer->get_RowEnd(), 4);
    EXPECT_EQ(layer->get_ColBgn(), 1);
    EXPECT_EQ(layer->get_ColEnd(), 5);
    EXPECT_EQ(StoreOf(*layer), std::vector<int32_t>(30, -2));
    // is_Inside checks the store bounds, frame included, not the data area.
    EXPECT_TRUE(layer->is_Inside(0, 0));
    EXPECT_TRUE(layer->is_Inside(4, 5));
    EXPECT_FALSE(layer->is_Inside(5, 0));
    EXPECT_FALSE(layer->is_Inside(0, -1));
    // The store is contiguous: one row down is one store width further.
    EXPECT_EQ(layer->get_CellPtr(2, 3), layer->get_CellPtr(1, 3) + layer->get_StoreColCount());

    // Filled: the frame keeps -2.
    FillRows(*layer, {{5, 6, 5, 6}, {7, 7, 7, 7}, {5, 5, 5, 5}});
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 6; ++c) {
            // Classes get indices from 3, so any stored data cell of a positive class is above 2.
            const bool frame = r == 0 || r == 4 || c == 0 || c == 5;
            if (frame) EXPECT_EQ(layer->get_Cell(r, c), -2) << r << "," << c;
            else EXPECT_GT(layer->get_Cell(r, c), 2) << r << "," << c;
        }
    // The check map covers the whole store, frame included, with no bit set.
    auto map = layer->CreateCheckMap();
    EXPECT_EQ(map->get_Width(), 6);
    EXPECT_EQ(map->get_Height(), 5);
    EXPECT_EQ(map->CountSet(), 0);
}

TEST(LayerINT32, PutRowAndGetRow) {
    // Worked: 5 becomes index 3 and -5 becomes -3; 999 is background, index 2; no-data 9999, its
    // negation and -999 are all stored as -2, outside background.
    auto layer = create_Layer_INT32MEM(MakeInfo(1, 6));
    const std::vector<int32_t> in{5, -5, 9999, -9999, 999, -999};
    EXPECT_TRUE(layer->PutRow(1, in.data()));
    std::vector<int32_t> stored(6);
    for (int32_t c = 0; c < 6; ++c) stored[c] = layer->get_Cell(1, c + 1);
    EXPECT_EQ(stored, (std::vector<int32_t>{3, -3, -2, -2, 2, -2}));

    std::vector<int32_t> out(6);
    // GetRow turns indices back into class values; every -2 comes back as -999, so no-data is not
    // restored.
    layer->GetRow(1, out.data());
    EXPECT_EQ(out, (std::vector<int32_t>{5, -5, -999, -999, 999, -999}));
    // In raw mode GetRow hands out the stored indices unchanged.
    layer->set_Raw(true);
    layer->GetRow(1, out.data());
    EXPECT_EQ(out, stored);

    // Background index 2 has one inside cell (999) and three outside (9999, -9999, -999); no-data
    // cells are counted as outside background, so entry 1 stays at zero.
    auto census = layer->get_Census();
    EXPECT_EQ(census->get_CellCount(), 6u);
    EXPECT_EQ((*census)[2].cell_count, 1);
    EXPECT_EQ((*census)[2].outside_count, 3);
    EXPECT_EQ((*census)[3].cell_count, 1);
    EXPECT_EQ((*census)[3].outside_count, 1);
    EXPECT_EQ((*census)[1].cell_count + (*census)[1].outside_count, 0);

    // The store has rows 0 to 2; row 3 and row -1 lie outside it, and both calls throw instead of
    // writing or reading.
    EXPECT_THROW(layer->PutRow(3, in.data()), std::out_of_range);
    EXPECT_THROW(layer->GetRow(-1, out.data()), std::out_of_range);
}

// IndexRows on all threads against its plain twin, PutRow row after row:
// the same store to the bit and the same census (entries in the same order,
// counts, totals).
TEST(LayerINT32, IndexRowsMatchesPutRowRowByRow) {
    struct Case {
        const char* label;
        int32_t rows, cols;
        std::vector<int32_t> palette;  // the values drawn from, a skewed draw so classes first appear late
        int32_t nodata_after;          // the record's no-data value at the call (0: unchanged)
    };
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    std::vector<int32_t> many;  // more classes than the census counts apart
    // Even v gives 7v, odd v gives -3v, an outside cell of class 3v.
    for (int32_t v = 0; v < 300; ++v) many.push_back(v % 2 ? -3 * v : 7 * v);
    const Case cases[] = {
        {"few classes, no-data and background both signs", 97, 61, {5, -5, 9999, -9999, 999, -999, 0, 12}, 0},
        {"large and extreme values", 64, 33, {70000, -70000, lo, hi, 65535, 65536, 3}, 0},
        {"hundreds of classes", 150, 40, many, 0},
        {"one row", 1, 500, {1, 2, -3, 9999}, 0},
        {"no-data changed after the layer was made", 40, 40, {1, 9999, -1, 4}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fixed seed makes each case draw the same table on every run; the step is an unsigned
        // linear congruential update wrapping modulo 2^32, and the shift drops its low bits before
        // a palette entry is picked.
        uint32_t seed = 12345;
        std::vector<std::vector<int32_t>> table(static_cast<size_t>(c.rows), std::vector<int32_t>(c.cols));
        for (size_t r = 0; r < table.size(); ++r)
            for (int32_t& v : table[r]) {
                seed = seed * 1664525u + 1013904223u;
                // Row r draws from the first r * 4 + 1 values at most: new classes keep appearing down the rows.
                const size_t reach = std::min(c.palette.size(), r * 4 + 1);
                v = c.palette[(seed >> 8) % reach];
            }
        // Two records, so each layer has its own and a change of no-data reaches both the same
        // way.
        auto info_plain = MakeInfo(c.rows, c.cols);
        auto info_fast = MakeInfo(c.rows, c.cols);
        auto plain = create_Layer_INT32MEM(info_plain);
        auto fast_layer = create_Layer_INT32MEM(info_fast);
        // No-data changes after the layers exist; both must use the new value when they index, as
        // NoDataReadAtTheTimeOfTheCall shows for PutRow.
        if (c.nodata_after != 0) {
            info_plain->set_NoDataValue(c.nodata_after);
            info_fast->set_NoDataValue(c.nodata_after);
        }
        FillRows(*plain, table);
        // IndexRows is reached through the concrete class. The raw table values are copied
        // straight into the data area, and IndexRows then replaces them in place with signed
        // indices and fills the census.
        auto* fast = dynamic_cast<CLayer_INT32MEM*>(fast_layer.get());
        ASSERT_NE(fast, nullptr);
        for (size_t r = 0; r < table.size(); ++r) {
            int32_t* row = fast->get_CellPtr(fast->get_RowBgn() + static_cast<int32_t>(r), fast->get_ColBgn());
            std::copy(table[r].begin(), table[r].end(), row);
        }
        {
            // The thread setting of 8 holds only inside this block, around the IndexRows call.
            ThreadCount threads("8");
            fast->IndexRows(fast->get_RowBgn(), fast->get_RowEnd());
        }
        EXPECT_EQ(StoreOf(*fast), StoreOf(*plain));
        const ICensus& a = *fast->get_Census();
        const ICensus& b = *plain->get_Census();
        // Entries must come in the same order, since the stored indices name them; another
        // first-appearance order would renumber classes even with equal counts.
        ASSERT_EQ(a.idx_end(), b.idx_end());
        for (int32_t i = 1; i < a.idx_end(); ++i) {
            EXPECT_EQ(a[i].class_id, b[i].class_id) << "index " << i;
            EXPECT_EQ(a[i].cell_count, b[i].cell_count) << "index " << i;
            EXPECT_EQ(a[i].outside_count, b[i].outside_count) << "index " << i;
        }
        EXPECT_EQ(a.get_CellCount(), b.get_CellCount());
        EXPECT_EQ(a.get_ClassCount(), b.get_ClassCount());
    }
}

// A row layer answers its rows from the row function (frame rows and frame
// columns the frame value) and refuses whatever would store a cell.
TEST(LayerINT32ROWS, RowsWorkedOutWhenAsked) {
    // The 5 x 6 store shows the 1 is the frame width; -1 is what frame cells read as. The row
    // function receives the store row and fills the data columns, so store column c holds values[c
    // - 1].
    auto layer = std::make_shared<CLayer_INT32ROWS>(MakeInfo(3, 4), 1, -1, [](int32_t row, int32_t* values) {
        for (int32_t c = 0; c < 4; ++c) values[c] = row * 10 + c;
    });
    EXPECT_EQ(layer->get_StoreRowCount(), 5);
    EXPECT_EQ(layer->get_StoreColCount(), 6);
    std::vector<int32_t> row(4);
    layer->GetRow(2, row.data());
    EXPECT_EQ(row, (std::vector<int32_t>{20, 21, 22, 23}));
    layer->GetRow(0, row.data());
    EXPECT_EQ(row, (std::vector<int32_t>{-1, -1, -1, -1}));
    // Worked: store (3, 4) is data column 3 of store row 3, so 3 * 10 + 3 = 33.
    EXPECT_EQ(layer->get_Cell(3, 4), 33);
    EXPECT_EQ(layer->get_Cell(3, 0), -1);
    EXPECT_EQ(layer->get_Cell(4, 2), -1);
    EXPECT_THROW(layer->GetRow(5, row.data()), std::out_of_range);
    // Column 6 is past the store's columns 0 to 5.
    EXPECT_THROW(layer->get_Cell(1, 6), std::out_of_range);
    // The layer keeps no store and no census, so writes, cell pointers and census requests all
    // throw logic_error.
    EXPECT_THROW(layer->set_Cell(1, 1, 5), std::logic_error);
    EXPECT_THROW(layer->PutRow(1, row.data()), std::logic_error);
    EXPECT_THROW(layer->get_CellPtr(1, 1), std::logic_error);
    EXPECT_THROW(layer->get_Census(), std::logic_error);
}

TEST(LayerINT32, NoDataReadAtTheTimeOfTheCall) {
    // The record is changed after the layer is made; PutRow uses the value the record holds at the
    // call.
    auto info = MakeInfo(1, 3);
    auto layer = create_Layer_INT32MEM(info);
    info->set_NoDataValue(-1);
    const std::vector<int32_t> in{1, 9999, -1};
    layer->PutRow(1, in.data());
    EXPECT_EQ(layer->get_Cell(1, 1), -2);  // 1 is no-data now
    EXPECT_EQ(layer->get_Cell(1, 2), 1);   // 9999 keeps its census entry (index 1), inside
    EXPECT_EQ(layer->get_Cell(1, 3), -2);
}

TEST(LayerINT32, RefusedCensusRefusesTheLayer) {
    vlmtest::LogCapture log;
    // No-data 5 and background -5 have equal magnitude, so the layer's census refuses them and
    // creation throws, logging the same text as the census does.
    EXPECT_THROW(create_Layer_INT32MEM(MakeInfo(2, 2, 5, -5)), vlm_exception);
    EXPECT_TRUE(log.Contains(L"Background value and NO_DATA cannot share the same value (+/-5). Please fix the "
                             L"input dataset and re-run the analysis"));
}

TEST(LayerINT32, TransformWithReclassBackground) {
    auto layer = create_Layer_INT32MEM(MakeInfo(1, 5));
    const std::vector<int32_t> in{10, 11, -11, 12, 10};  // 10 -> 3, 11 -> 4, 12 -> 5
    layer->PutRow(1, in.data());
    // The census is cloned before the transform so its totals can be compared afterwards.
    const auto before = layer->get_Census()->Clone();
    // Index 4 (class 11) goes to 2, background; the sign is kept, so -4 becomes -2, while indices
    // 3 and 5 and the frame's -2 stay.
    auto reclass = create_ReclassBackground({4}, 2);
    layer->Transform(*reclass);
    std::vector<int32_t> raw;
    for (int32_t c = 0; c < 7; ++c) raw.push_back(layer->get_Cell(1, c));
    EXPECT_EQ(raw, (std::vector<int32_t>{-2, 3, 2, -2, 5, 3, -2}));
    EXPECT_EQ(layer->get_Cell(0, 0), -2);
    // The census keeps the counts of before.
    EXPECT_EQ((*layer->get_Census())[4].cell_count, 1);
    EXPECT_EQ((*layer->get_Census())[4].outside_count, 1);
    EXPECT_EQ(layer->get_Census()->get_CellCount(), before->get_CellCount());

    // A store large enough to be transformed in blocks on several threads:
    // every cell, frame included, as the transformer gives it one by one.
    auto large = create_Layer_INT32MEM(MakeInfo(731, 509));
    std::vector<int32_t> row(509);
    for (int32_t r = 0; r < 731; ++r) {
        for (int32_t c = 0; c < 509; ++c) row[c] = (r * 7 + c * 3) % 11 - 5;
        large->PutRow(large->get_RowBgn() + r, row.data());
    }
    std::vector<int32_t> expected = StoreOf(*large);
    auto many = create_ReclassBackground({3, 5, 6}, 2);
    for (int32_t& v : expected) v = many->Transform(v);
    {
        ThreadCount threads("8");
        large->Transform(*many);
    }
    EXPECT_EQ(StoreOf(*large), expected);

    // An empty set changes nothing; zero is a usable entry in the set, replaced here by 7.
    CReclassBackground none({}, 2);
    EXPECT_EQ(none.Transform(-4), -4);
    CReclassBackground zero({0}, 7);
    EXPECT_EQ(zero.Transform(0), 7);
}

// The id rasters of the sampling engines: the whole store, frame included,
// filled with one value; the raw flag then hands the values out unchanged.
TEST(LayerINT32, TransformWithFillAndRawRows) {
    auto layer = create_Layer_INT32MEM(MakeInfo(2, 3));
    FillRows(*layer, {{10, 11, 12}, {-10, 9999, 11}});
    // t_fill replaces every stored cell with -1, frame included: 4 x 5 = 20 values. The census
    // keeps the six data cells counted by FillRows.
    layer->Transform(t_fill(-1));
    EXPECT_EQ(StoreOf(*layer), std::vector<int32_t>(20, -1));
    EXPECT_EQ(layer->get_Census()->get_CellCount(), 6u);  // the census is not touched
    // Raw mode returns the row as stored, including the 7 set after the fill.
    layer->set_Raw(true);
    layer->set_Cell(2, 2, 7);
    std::vector<int32_t> row(3);
    layer->GetRow(2, row.data());
    EXPECT_EQ(row, (std::vector<int32_t>{-1, 7, -1}));
}

namespace {
// A 4 x 4 source with classes 1..4 (indices 3..6); some cells outside.
std::shared_ptr<ILayer_INT32> StencilSource() {
    // Row 0 meets 1, 2, 3, 4 in that order, so they get indices 3 to 6; the negatives mark cells
    // outside their class.
    auto src = create_Layer_INT32MEM(MakeInfo(4, 4));
    FillRows(*src, {{1, 2, 3, 4}, {1, -2, 3, 4}, {1, 2, -3, 4}, {1, 2, 3, -4}});
    return src;
}
}  // namespace

TEST(LayerINT32, ApplyStencilCutsAWindow) {
    auto src = StencilSource();
    // A window layer of one data cell: a 3 x 3 store and stencil.
    auto win = create_Layer_INT32MEM(MakeInfo(1, 1));
    // The stencil matches the window's 3 x 3 store, defaults to outside kind, marks the centre
    // inside and the cells north and west of it ring.
    CStencil st(3, 3, CStencil::STENCIL_OUTSIDE);
    st.set_Kind(1, 1, CStencil::STENCIL_INSIDE);
    st.set_Kind(0, 1, CStencil::STENCIL_RING);
    st.set_Kind(1, 0, CStencil::STENCIL_RING);
    st.set_Origin(1, 1);  // local (1,1) over source (2,2), which is -2 (class 2 outside)
    // The result is the share of inside stencil cells that are outside in the source; the lone
    // inside cell reads -4 (class 2 outside), so both modes give 1.0 here.
    EXPECT_EQ(win->ApplyStencil(*src, st, false), 1.0);
    EXPECT_DOUBLE_EQ(win->ApplyStencil(*src, st, true), 1.0);
    EXPECT_EQ(win->get_Cell(1, 1), src->get_Cell(2, 2));
    EXPECT_EQ(win->get_Cell(0, 1), -src->get_Cell(1, 2));  // ring cell forced outside
    EXPECT_EQ(win->get_Cell(1, 0), -src->get_Cell(2, 1));
    // A cell of outside kind gets -2, outside background, whatever the source holds under it.
    EXPECT_EQ(win->get_Cell(0, 0), -2);

    st.set_Origin(0, 0);  // centre over source (1,1): class 1 inside
    // With false the result here is 0.0 because no inside cell is outside; the ten-cell case below
    // shows false giving 1.0 when only some are.
    EXPECT_EQ(win->ApplyStencil(*src, st, false), 0.0);
    EXPECT_EQ(win->get_Cell(1, 1), 3);
    auto census = win->get_Census();
    // The window gets its own census, numbered like the source's so stored indices mean the same
    // classes, and counting only inside stencil cells.
    EXPECT_NE(census, src->get_Census());
    EXPECT_EQ(census->idx_end(), src->get_Census()->idx_end());  // the source's indices
    EXPECT_EQ(census->get_CellCount(), 1u);                      // data cells only
    EXPECT_EQ((*census)[3].cell_count, 1);
    // The source census is untouched.
    EXPECT_EQ(src->get_Census()->get_CellCount(), 16u);
}

TEST(LayerINT32, ApplyStencilShareOfOutsideCells) {
    // A 1 x 10 source: 3 of 10 cells outside.
    auto src = create_Layer_INT32MEM(MakeInfo(1, 10));
    // Worked: -1, -3 and -2 are the three outside cells, so the share is 3 / 10.
    const std::vector<int32_t> vals{1, -1, 2, 2, -3, 3, 1, 1, -2, 3};
    src->PutRow(1, vals.data());
    auto win = create_Layer_INT32MEM(MakeInfo(1, 10));
    // 3 x 12 matches the window store of 1 x 10 data plus frame; row 1, columns 1 to 10, are the
    // data cells.
    CStencil st(3, 12, CStencil::STENCIL_OUTSIDE);
    for (int32_t j = 1; j <= 10; ++j) st.set_Kind(1, j, CStencil::STENCIL_INSIDE);
    st.set_Origin(0, 0);
    EXPECT_DOUBLE_EQ(win->ApplyStencil(*src, st, true), 0.3);
    // All ten inside stencil cells are counted, the outside ones included.
    EXPECT_EQ(win->get_Census()->get_CellCount(), 10u);
    EXPECT_EQ(win->ApplyStencil(*src, st, false), 1.0);
    // A stencil without inside cells is treated as wholly outside.
    CStencil empty(3, 12, CStencil::STENCIL_OUTSIDE);
    EXPECT_EQ(win->ApplyStencil(*src, empty, true), 1.0);
    // A mismatching stencil is refused.
    CStencil wrong(3, 3);
    // A 3 x 3 stencil does not match the 3 x 12 store.
    EXPECT_THROW(win->ApplyStencil(*src, wrong, true), std::invalid_argument);
    // A window reaching past the source store reads outside background there.
    st.set_Origin(-1, 2);
    win->ApplyStencil(*src, st, true);
    EXPECT_EQ(win->get_Cell(1, 1), -2);
}

// Moving windows: each window's census counts that window only, whether the
// window layer reuses its census between windows or must make a new one
// because somebody still holds the previous window's census.
TEST(LayerINT32, ApplyStencilWindowAfterWindow) {
    auto src = StencilSource();
    auto win = create_Layer_INT32MEM(MakeInfo(2, 2));
    // The stencil matches the 4 x 4 window store: the 2 x 2 data area inside, the frame ring.
    CStencil st(4, 4, CStencil::STENCIL_RING);
    for (int32_t i = 1; i <= 2; ++i)
        for (int32_t j = 1; j <= 2; ++j) st.set_Kind(i, j, CStencil::STENCIL_INSIDE);
    // {origin row, origin col, cells of class index 3 (value 1), of index 4 (value 2), outside share}
    struct Case {
        int32_t row, col;
        int32_t idx3, idx4;
        double share;
    };
    // The share counts outside cells among the four inside ones: one of four in the first two
    // windows, none in the third, two in the fourth.
    const Case cases[] = {
        {0, 0, 2, 2, 0.25},  // source (1..2, 1..2): 1, 2 / 1, -2
        {0, 1, 0, 2, 0.25},  // source (1..2, 2..3): 2, 3 / -2, 3
        {2, 0, 2, 2, 0.0},   // source (3..4, 1..2): 1, 2 / 1, 2
        {1, 1, 0, 2, 0.5},   // source (2..3, 2..3): -2, 3 / 2, -3
    };
    const CCensus* previous = nullptr;
    for (const Case& k : cases) {
        st.set_Origin(k.row, k.col);
        EXPECT_DOUBLE_EQ(win->ApplyStencil(*src, st, true), k.share) << k.row << "," << k.col;
        // census is declared in the loop body, so it is released before the next window; only then
        // may the layer reuse the same census object.
        const auto census = win->get_Census();
        EXPECT_EQ(census->get_CellCount(), 4u);
        // Class counts add inside and outside cells, so a -2 counts toward index 4.
        EXPECT_EQ((*census)[3].cell_count + (*census)[3].outside_count, k.idx3) << k.row << "," << k.col;
        EXPECT_EQ((*census)[4].cell_count + (*census)[4].outside_count, k.idx4) << k.row << "," << k.col;
        EXPECT_EQ(census->idx_end(), src->get_Census()->idx_end());
        // Nobody keeps the census between windows: the window layer keeps using one.
        if (previous != nullptr) {
            EXPECT_EQ(census.get(), previous);
        }
        // Kept as a raw pointer only, so it does not keep the census alive.
        previous = dynamic_cast<const CCensus*>(census.get());
    }
    // A census held by a caller keeps the counts of its own window.
    st.set_Origin(0, 0);
    win->ApplyStencil(*src, st, true);
    // Holding this pointer makes the next ApplyStencil build a new census rather than overwrite
    // this one, so held keeps window (0, 0)'s counts: two cells of class 1.
    const auto held = win->get_Census();
    st.set_Origin(0, 1);
    win->ApplyStencil(*src, st, true);
    EXPECT_NE(win->get_Census(), held);
    EXPECT_EQ((*held)[3].cell_count, 2);
    // Window (0, 1) holds no cell of class 1.
    EXPECT_EQ((*win->get_Census())[3].cell_count, 0);
    EXPECT_EQ(src->get_Census()->get_CellCount(), 16u);
}

TEST(LayerINT32, ApplyMask) {
    auto layer = create_Layer_INT32MEM(MakeInfo(2, 3));
    FillRows(*layer, {{1, 2, 1}, {2, -1, 2}});
    const auto before = StoreOf(*layer);
    // Arguments are width, height, row origin and column origin; bit (x, y) stands for store row
    // origin + y, column origin + x.
    CCheckMap mask(2, 2, 1, 2);  // covers store rows 1-2, columns 2-3
    mask.Set(0, 0);              // store (1, 2): class 2
    mask.Set(1, 1);              // store (2, 3): class 2
    mask.Set(0, 1);              // store (2, 2): class -1
    // With false the store stays as it is and the census counts just the three selected cells:
    // class 2 twice and class 1 once outside; class 1's inside cells at (1, 1) and (1, 3) are not
    // counted.
    layer->ApplyMask(mask, false);
    EXPECT_EQ(StoreOf(*layer), before);
    auto census = layer->get_Census();
    EXPECT_EQ(census->get_CellCount(), 3u);
    EXPECT_EQ((*census)[4].cell_count, 2);   // class 2
    EXPECT_EQ((*census)[3].cell_count, 0);   // class 1 inside
    EXPECT_EQ((*census)[3].outside_count, 1);

    // With true every unselected data cell also becomes -2; the frame already holds -2.
    layer->ApplyMask(mask, true);
    std::vector<int32_t> expected(before);
    const int32_t cols = layer->get_StoreColCount();
    for (int32_t r = 1; r <= 2; ++r)
        for (int32_t c = 1; c <= 3; ++c) {
            const bool sel = (r == 1 && c == 2) || (r == 2 && c == 3) || (r == 2 && c == 2);
            if (!sel) expected[r * cols + c] = -2;
        }
    EXPECT_EQ(StoreOf(*layer), expected);
}

TEST(LayerINT32, SwapRoundTripRemovesTheFile) {
    // The swap file goes into the folder of the external name, so that folder must exist.
    vlmtest::TempDir dir;
    auto info = MakeInfo(3, 4);
    info->set_NameExternal(dir.wpath("landscape.asc"));
    vlmtest::WriteFileBytes(dir / "landscape.asc", "x");
    auto layer = create_Layer_INT32MEM(info);
    // Nothing has been swapped out yet, so swap_In fails; swap_Close with no file open still
    // succeeds.
    EXPECT_FALSE(layer->swap_In());  // no snapshot yet
    EXPECT_TRUE(layer->swap_Close());
    FillRows(*layer, {{1, 2, 3, 4}, {-1, 2, 9999, 4}, {4, 3, 2, 1}});
    const auto original = StoreOf(*layer);

    ASSERT_TRUE(layer->swap_Out());
    // The first free name in the source's folder is used, here with the number 1.
    const fs::path tmp = dir / "~vlm_tmp1B";
    ASSERT_TRUE(fs::exists(tmp));
    // All 30 store cells, frame included, at 4 bytes each.
    EXPECT_EQ(fs::file_size(tmp), 30u * 4u);
    // Little-endian 32-bit values in store order.
    const std::string bytes = vlmtest::ReadFileBytes(tmp);
    // Store index 7 is row 1, column 1, the first data cell.
    const int32_t first_data = original[7];
    EXPECT_EQ(static_cast<uint8_t>(bytes[7 * 4]), static_cast<uint8_t>(first_data & 0xFF));
    // 0xFE at byte 0 and 0xFF at byte 3 are the lowest and highest bytes of -2 in two's
    // complement, little-endian.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFE);  // -2
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0xFF);

    // Overwrites the whole store, so swap_In must restore every cell from the file.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 6; ++c) layer->set_Cell(r, c, 77);
    ASSERT_TRUE(layer->swap_In());
    EXPECT_EQ(StoreOf(*layer), original);
    // A second swap_Out overwrites the same file.
    layer->set_Cell(2, 2, 5);
    const auto changed = StoreOf(*layer);
    ASSERT_TRUE(layer->swap_Out());
    layer->set_Cell(2, 2, 6);
    ASSERT_TRUE(layer->swap_In());
    EXPECT_EQ(StoreOf(*layer), changed);
    // The source file and one swap file; the second swap_Out made no new file.
    EXPECT_EQ(FilesIn(dir.path()).size(), 2u);

    EXPECT_TRUE(layer->swap_Close());
    // Closing deletes the file, and with it gone swap_In fails again.
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(layer->swap_In());
}

TEST(LayerINT32, SwapNeverTouchesAnExistingFileAndDestructorRemovesItsOwn) {
    vlmtest::TempDir dir;
    // A file already holds the number 1, so the layer takes number 2 and must leave the other
    // untouched.
    vlmtest::WriteFileBytes(dir / "~vlm_tmp1B", "keep me");
    auto info = MakeInfo(2, 2);
    info->set_NameExternal(dir.wpath("map.asc"));
    {
        auto layer = create_Layer_INT32MEM(info);
        ASSERT_TRUE(layer->swap_Out());
        EXPECT_TRUE(fs::exists(dir / "~vlm_tmp2B"));
        auto* mem = dynamic_cast<CLayer_INT32MEM*>(layer.get());
        ASSERT_NE(mem, nullptr);
        // Only the file name part of the swap path is compared.
        EXPECT_EQ(fs::path(ToPath(mem->get_SwapFileName())).filename(), "~vlm_tmp2B");
    }
    // The layer was destroyed at the closing brace without swap_Close, and its own file is gone
    // with it.
    EXPECT_FALSE(fs::exists(dir / "~vlm_tmp2B"));
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "~vlm_tmp1B"), "keep me");
}

namespace {
// A session whose input/output services answer the temporary-file name;
// everything else is unused here.
class NamingSession : public ISession, public IIO_Services {
public:
    // Holds the answer given to every temporary-file request; an empty answer makes the request
    // throw runtime_error.
    explicit NamingSession(std::wstring answer) : m_Answer(std::move(answer)) {}
    // Records path and pattern of every call, so a test can check how often and with what the
    // layer asked.
    std::wstring MakeUniqueFileName(const std::wstring& path, const std::wstring& pattern) override {
        calls.emplace_back(path, pattern);
        if (m_Answer.empty()) throw std::runtime_error("probe failed");
        return m_Answer;
    }
    std::shared_ptr<ILayer_INT32> LoadLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>>) override { return nullptr; }
    int32_t SaveLayerINT32(std::shared_ptr<ILayer_INT32>, const std::wstring&) override { return 10; }
    int32_t SaveLayerFLT32(std::shared_ptr<ILayer_FLT32>, const std::wstring&) override { return 10; }
    std::shared_ptr<ILayer_INT32> CreateLayerINT32(std::shared_ptr<ILayer_INFO<int32_t>>) override { return nullptr; }
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32(std::shared_ptr<ILayer_INFO<float>>) override { return nullptr; }
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32From(const ILayer_INFO<int32_t>&) override { return nullptr; }
    std::shared_ptr<ILayer_FLT32> CreateLayerFLT32FromShared(std::shared_ptr<ILayer_INFO<int32_t>>) override {
        return nullptr;
    }
    vlm_io::spIODrv get_DriverOfType(const std::wstring&) const override { return nullptr; }
    std::shared_ptr<vlm_io::IInputPallette_INT32> get_InputPaletteINT32() override { return nullptr; }
    std::shared_ptr<vlm_io::IInputPallette_FLT32> get_InputPaletteFLT32() override { return nullptr; }

    std::shared_ptr<IUI> get_UI() override { return nullptr; }
    void set_RunCounter(int32_t) override {}
    IActiveModel* get_ActiveModelService() override { return nullptr; }
    // The session is its own input/output service, which is how a layer asking the session for a
    // file name reaches MakeUniqueFileName.
    IIO_Services* get_IOServices() override { return this; }
    IBatchLiner* get_BatchLiner() override { return nullptr; }
    IEngineFactory* get_EngineFactory() override { return nullptr; }
    void set_Text(int32_t, const std::wstring&) override {}
    std::wstring get_Text(int32_t) override { return std::wstring(); }
    void AcceptText(int32_t, const std::wstring&) override {}

    std::vector<std::pair<std::wstring, std::wstring>> calls;

private:
    std::wstring m_Answer;
};

// Installs a session for its own lifetime.
class SessionScope {
public:
    // set_Session installs the new session and returns the previous one, which the destructor puts
    // back, so a test's session does not outlive its scope.
    explicit SessionScope(std::shared_ptr<ISession> s) : m_Previous(set_Session(std::move(s))) {}
    ~SessionScope() { set_Session(m_Previous); }

private:
    std::shared_ptr<ISession> m_Previous;
};
}  // namespace

TEST(LayerINT32, SwapFileNamedByTheSession) {
    vlmtest::TempDir dir;
    auto session = std::make_shared<NamingSession>(dir.wpath("chosen.bin"));
    // Declared after the folder and before the layer, so the layer is destroyed while this session
    // is still installed, and the folder last.
    SessionScope scope(session);
    auto info = MakeInfo(2, 2);
    info->set_NameExternal(dir.wpath("map.asc"));
    auto layer = create_Layer_INT32MEM(info);
    ASSERT_TRUE(layer->swap_Out());
    ASSERT_EQ(session->calls.size(), 1u);
    // The layer asks for a name in the folder of its external file with the pattern shown, then
    // uses the answer as given.
    EXPECT_EQ(ToPath(session->calls[0].first), dir.path());  // the source file's folder
    EXPECT_EQ(session->calls[0].second, L"~vlm_tmp%dB");
    EXPECT_TRUE(fs::exists(dir / "chosen.bin"));
    ASSERT_TRUE(layer->swap_Out());  // the open file is reused
    EXPECT_EQ(session->calls.size(), 1u);
    EXPECT_TRUE(layer->swap_Close());
    EXPECT_FALSE(fs::exists(dir / "chosen.bin"));
}

TEST(LayerINT32, SwapNeverOverwritesAFileThatAppearsUnderTheGivenName) {
    vlmtest::TempDir dir;
    vlmtest::WriteFileBytes(dir / "taken.bin", "precious");
    // The session answers a name that already exists.
    SessionScope scope(std::make_shared<NamingSession>(dir.wpath("taken.bin")));
    auto info = MakeInfo(2, 2);
    info->set_NameExternal(dir.wpath("map.asc"));
    auto layer = create_Layer_INT32MEM(info);
    vlmtest::LogCapture log;
    // The layer will not take an existing file as swap file: it logs and returns false.
    EXPECT_FALSE(layer->swap_Out());
    EXPECT_FALSE(log.Texts().empty());
    // Destroying the layer must not remove a file it did not create.
    layer.reset();
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "taken.bin"), "precious");
}

TEST(LayerINT32, SwapFailsCleanlyWhenNoNameCanBeMade) {
    vlmtest::TempDir dir;
    // An empty answer makes MakeUniqueFileName throw; swap_Out does not pass the exception on but
    // logs one entry and returns false.
    SessionScope scope(std::make_shared<NamingSession>(std::wstring()));
    auto info = MakeInfo(2, 2);
    info->set_NameExternal(dir.wpath("map.asc"));
    auto layer = create_Layer_INT32MEM(info);
    vlmtest::LogCapture log;
    EXPECT_FALSE(layer->swap_Out());
    EXPECT_EQ(log.log().entries.size(), 1u);
    EXPECT_FALSE(layer->swap_In());
    // No file is created when no name could be made.
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(LayerINT32, SwapIntoAFolderThatCannotBeWritten) {
    vlmtest::TempDir dir;
    auto info = MakeInfo(2, 2);
    // The folder named in the external path does not exist, so no file can be created there.
    info->set_NameExternal(dir.wpath("missing_folder/map.asc"));
    auto layer = create_Layer_INT32MEM(info);
    vlmtest::LogCapture log;
    EXPECT_FALSE(layer->swap_Out());
    ASSERT_EQ(log.log().entries.size(), 1u);
    EXPECT_EQ(log.log().entries[0].first, 2u);
    // One entry at level 2 naming the failure to create the temporary file.
    EXPECT_NE(log.Texts()[0].find(L"Cannot create temporary file"), std::wstring::npos);
    EXPECT_FALSE(layer->swap_In());
    // With nothing open, closing still succeeds.
    EXPECT_TRUE(layer->swap_Close());
}

TEST(LayerINT32, DumpRegionWritesClassValues) {
    vlmtest::TempDir dir;
    auto layer = create_Layer_INT32MEM(MakeInfo(2, 3));
    // 9999 is no-data, stored as -2 and written back as -999; 999 is background.
    FillRows(*layer, {{10, -20, 9999}, {999, 10, 10}});
    {
        // Arguments are the first and last store row and the first and last store column, both
        // ends included; rows 0 to 2 and columns 1 to 3 give three lines of three values.
        auto s = layer->DumpRegion(dir.wpath("dump.txt"), 0, 2, 1, 3);
        ASSERT_TRUE(s && s->is_open());
        *s << L"tail";
    }
    // Values are separated by ", ", each row ends in a newline and one more newline follows; the
    // stream stays open, so text written afterwards lands after the dump.
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "dump.txt"), "-999, -999, -999\n10, -20, -999\n999, 10, 10\n\ntail");
    // Row 4 lies past the store's last row, 3; a first row after the last row is refused too.
    EXPECT_THROW(layer->DumpRegion(dir.wpath("x.txt"), 0, 4, 0, 0), std::out_of_range);
    EXPECT_THROW(layer->DumpRegion(dir.wpath("x.txt"), 2, 1, 0, 0), std::out_of_range);
    vlmtest::LogCapture log;
    // An unopenable path gives a stream that is not open, not a null pointer, and one log entry.
    auto bad = layer->DumpRegion(dir.wpath("no/such/dir.txt"), 0, 0, 0, 0);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->is_open());
    EXPECT_EQ(log.log().entries.size(), 1u);
}

TEST(LayerINT32, StoreCoordinateLimitOfPatchAnalysis) {
    // 32765 is accepted and 32766 refused with a vlm_exception whose message names patch analysis.
    EXPECT_NO_THROW(RequirePatchStoreExtent(32765, 32765, 1));
    try {
        RequirePatchStoreExtent(32766, 10, 1);
        FAIL();
    } catch (const vlm_exception& e) {
        EXPECT_NE(e.get_Message().find(L"too large for patch analysis"), std::wstring::npos);
    }
    auto layer = create_Layer_INT32MEM(MakeInfo(3, 4));
    // The layer overload checks the layer's own extent; 3 x 4 is far below the limit.
    EXPECT_NO_THROW(RequirePatchStoreExtent(*layer));
    // CreatePidLayer refuses a record with 40000 columns with a vlm_exception.
    EXPECT_THROW(CreatePidLayer(MakeInfo(10, 40000)), vlm_exception);
}

// ---------------------------------------------------------------------------
// Float layer

namespace {
// Only size and background are set; cell size stays -1 and no-data keeps its default.
LayerInfoFLT32Ptr MakeFloatInfo(int32_t rows, int32_t cols, float background = 999.0f) {
    auto info = create_LayerInfo_FLT32(L"", L"", L"built-in");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_BackgroundValue(background);
    return info;
}
}  // namespace

TEST(LayerFLT32, GeometryFillAndRows) {
    auto info = MakeFloatInfo(2, 3);
    auto layer = create_Layer_FLT32MEM(info);
    // Type 2, against 1 for the integer and patch-id layers.
    EXPECT_EQ(layer->get_Type(), 2);
    EXPECT_EQ(layer->get_StoreRowCount(), 4);
    EXPECT_EQ(layer->get_StoreColCount(), 5);
    // A new float store holds the negative background, -999, in every cell.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(layer->get_Cell(r, c), -999.0f);

    const std::vector<float> in{1.5f, -1.5f, 7.0f};
    // PutRow truncates each value toward zero: 1.5 becomes 1 and -1.5 becomes -1; GetRow returns
    // what is stored.
    EXPECT_TRUE(layer->PutRow(1, in.data()));
    std::vector<float> out(3);
    layer->GetRow(1, out.data());
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 7.0f}));
    // 2.9 and -2.9 become 2 and -2; NaN passes through unchanged.
    const std::vector<float> in2{2.9f, -2.9f, std::numeric_limits<float>::quiet_NaN()};
    layer->PutRow(2, in2.data());
    layer->GetRow(2, out.data());
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_TRUE(std::isnan(out[2]));

    // set_Cell and the cell pointer store values untouched, frame cells included.
    layer->set_Cell(0, 0, 3.25f);
    EXPECT_EQ(layer->get_Cell(0, 0), 3.25f);  // stored unchanged
    *layer->get_CellPtr(3, 4) = 8.5f;
    EXPECT_EQ(layer->get_Cell(3, 4), 8.5f);

    // Fill writes every store cell, frame included.
    layer->Fill(0.0f);
    EXPECT_EQ(layer->get_Cell(0, 0), 0.0f);
    EXPECT_EQ(layer->get_Cell(3, 4), 0.0f);
    // FillOutside reads the background when called, so changing the record first gives -5 across
    // the whole store.
    info->set_BackgroundValue(5.0f);
    layer->FillOutside();
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(layer->get_Cell(r, c), -5.0f);
    // The layer holds the caller's record, not a copy.
    EXPECT_EQ(&layer->get_LayerInfo(), info.get());
}

TEST(LayerFLT32, DumpRegionTruncates) {
    vlmtest::TempDir dir;
    auto layer = create_Layer_FLT32MEM(MakeFloatInfo(1, 2));
    const std::vector<float> in{0.0f, 0.0f};
    layer->PutRow(1, in.data());
    // set_Cell bypasses the truncation PutRow applies, so 12.75 and -0.5 are stored as given.
    layer->set_Cell(1, 1, 12.75f);
    layer->set_Cell(1, 2, -0.5f);
    // Row 1, columns 0 to 2: the frame cell -999 and the two data cells, written truncated, 12.75
    // as 12 and -0.5 as 0.
    layer->DumpRegion(dir.wpath("f.txt"), 1, 1, 0, 2);
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "f.txt"), "-999, 12, 0\n\n");
}

// ---------------------------------------------------------------------------
// Patch-id layer

TEST(LayerPID, ValuesAndUnsupportedOperations) {
    auto layer = CreatePidLayer(MakeInfo(3, 4));
    EXPECT_EQ(layer->get_Type(), 1);
    EXPECT_EQ(layer->get_StoreRowCount(), 5);
    EXPECT_EQ(layer->get_StoreColCount(), 6);
    // Same 5 x 6 store and type 1 as the integer layer, but every cell, frame included, starts at
    // -999.
    EXPECT_EQ(StoreOf(*layer), std::vector<int32_t>(30, -999));

    // set_Cell stores 0 as 9999; other ids are stored as given.
    layer->set_Cell(1, 1, 0);
    EXPECT_EQ(layer->get_Cell(1, 1), 9999);
    layer->set_Cell(1, 1, 7);
    EXPECT_EQ(layer->get_Cell(1, 1), 7);
    layer->set_Cell(1, 4, 12);
    std::vector<int32_t> row(4);
    // GetRow hands out stored values untranslated, -999 included.
    layer->GetRow(1, row.data());
    EXPECT_EQ(row, (std::vector<int32_t>{7, -999, -999, 12}));

    // A transformer that adds one to every value, showing which cells Transform visits.
    struct AddOne : ITransformerINT32 {
        int32_t Transform(int32_t v) const override { return v + 1; }
    };
    // Transform visits every store cell, frame too: -999 becomes -998 and 7 becomes 8.
    layer->Transform(AddOne());
    EXPECT_EQ(layer->get_Cell(0, 0), -998);
    EXPECT_EQ(layer->get_Cell(1, 1), 8);
    layer->set_Raw(true);

    // Operations on class values, census, swapping, masks and stencils all throw logic_error on
    // this layer.
    const std::vector<int32_t> vals(4, 1);
    EXPECT_THROW(layer->PutRow(1, vals.data()), std::logic_error);
    EXPECT_THROW(layer->get_Census(), std::logic_error);
    EXPECT_THROW(layer->swap_Out(), std::logic_error);
    EXPECT_THROW(layer->swap_In(), std::logic_error);
    EXPECT_THROW(layer->swap_Close(), std::logic_error);
    CCheckMap mask(6, 5);
    EXPECT_THROW(layer->ApplyMask(mask, true), std::logic_error);
    CStencil st(5, 6);
    EXPECT_THROW(layer->ApplyStencil(*layer, st, true), std::logic_error);

    vlmtest::TempDir dir;
    // The dump writes stored values as they are: 8 and 13 for the ids, -998 for untouched cells.
    layer->DumpRegion(dir.wpath("p.txt"), 1, 1, 1, 4);
    EXPECT_EQ(vlmtest::ReadFileBytes(dir / "p.txt"), "8, -998, -998, 13\n\n");
}

// ---------------------------------------------------------------------------
// Check map

TEST(CheckMap, SizesAndBits) {
    // 3 x 3 holds nine bits in two bytes; bit (x, y) is number y * width + x, lowest bit first in
    // each byte.
    CCheckMap m(3, 3);
    EXPECT_EQ(m.get_ByteCount(), 2);
    EXPECT_EQ(m.get_BitCount(), 9);
    // Arguments are width, height, row origin and column origin; eight bits also take two bytes
    // here.
    CCheckMap eight(8, 1, 4, 5);
    EXPECT_EQ(eight.get_ByteCount(), 2);
    EXPECT_EQ(eight.get_RowOrigin(), 4);
    EXPECT_EQ(eight.get_ColOrigin(), 5);

    // A zero width is refused and the map keeps its previous size.
    EXPECT_FALSE(m.Create(0, 5));
    EXPECT_EQ(m.get_Width(), 3);
    EXPECT_EQ(m.get_Height(), 3);

    m.Set(2, 1);  // bit 5 of byte 0
    EXPECT_TRUE(m.Test(2, 1));
    EXPECT_FALSE(m.Test(1, 2));
    EXPECT_EQ(m.get_Bits()[0], 0x20);
    m.Set(2, 2);  // bit 8: byte 1, bit 0
    EXPECT_EQ(m.get_Bits()[1], 0x01);
    m.Reset(2, 1);
    EXPECT_FALSE(m.Test(2, 1));
    // Clear drops every bit but keeps the size.
    m.Clear();
    EXPECT_EQ(m.CountSet(), 0);
    EXPECT_EQ(m.get_Width(), 3);
}

namespace {
// Independent disk: every cell within the radius of the centre.
std::vector<std::pair<int, int>> DiskCells(double r) {
    std::vector<std::pair<int, int>> cells;
    // n = floor(r) sets a square of side 2n + 1 centred at (n, n); a cell belongs when its squared
    // distance from the centre is at most r squared. Cells are listed row by row, the order
    // SetCells uses, so the vectors compare directly.
    const int n = static_cast<int>(r);
    for (int y = 0; y <= 2 * n; ++y)
        for (int x = 0; x <= 2 * n; ++x)
            if ((x - n) * (x - n) + (y - n) * (y - n) <= r * r) cells.emplace_back(x, y);
    return cells;
}
std::vector<std::pair<int, int>> SetCells(const CCheckMap& m) {
    // Lists set bits row by row, y outer and x inner.
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < m.get_Height(); ++y)
        for (int x = 0; x < m.get_Width(); ++x)
            if (m.Test(x, y)) cells.emplace_back(x, y);
    return cells;
}
}  // namespace

TEST(CheckMap, MakeCircle) {
    CCheckMap k;
    // Radius 0.5 gives a one-cell map with its bit set.
    ASSERT_TRUE(k.MakeCircle(0.5));
    EXPECT_EQ(k.get_Width(), 1);
    EXPECT_EQ(SetCells(k), (std::vector<std::pair<int, int>>{{0, 0}}));
    // Radius 1 gives width 3 and a cross of five cells; the corners lie at distance about 1.41.
    ASSERT_TRUE(k.MakeCircle(1.0));
    EXPECT_EQ(k.get_Width(), 3);
    EXPECT_EQ(SetCells(k), (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}));
    // Radius 1.5 reaches the corners, filling all nine cells.
    ASSERT_TRUE(k.MakeCircle(1.5));
    EXPECT_EQ(k.CountSet(), 9);
    // Width 2 * 2 + 1 = 5; 13 cells lie within distance 2.
    ASSERT_TRUE(k.MakeCircle(2.0));
    EXPECT_EQ(k.get_Width(), 5);
    EXPECT_EQ(k.CountSet(), 13);
    // Larger radii must match the independent disk cell for cell.
    for (double r : {2.5, 3.7, 6.0, 10.3}) {
        ASSERT_TRUE(k.MakeCircle(r));
        EXPECT_EQ(SetCells(k), DiskCells(r)) << r;
    }

    CCheckMap small(5, 5);
    small.Set(2, 2);
    // A radius of 0.39 on a map already made keeps its 5 x 5 size but clears it and sets no bit.
    ASSERT_TRUE(small.MakeCircle(0.39));
    EXPECT_EQ(small.get_Width(), 5);
    EXPECT_EQ(small.CountSet(), 0);
}

TEST(CheckMap, Exclude) {
    CCheckMap target(4, 4);
    // Starts from a fully set 4 x 4 map, 16 bits.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) target.Set(x, y);
    CCheckMap empty_kernel(5, 5);
    empty_kernel.MakeCircle(0.39);
    // Excluding an empty kernel clears nothing.
    target.Exclude(empty_kernel, 1, 1);
    EXPECT_EQ(target.CountSet(), 16);

    CCheckMap square;
    square.MakeCircle(1.5);  // full 3 x 3
    target.Exclude(square, 0, 0);  // corner: only 4 targets inside the map
    // The kernel is centred on (0, 0); of its nine cells only (0, 0), (1, 0), (0, 1) and (1, 1)
    // fall inside the map, and those four bits are cleared.
    EXPECT_EQ(target.CountSet(), 12);
    EXPECT_FALSE(target.Test(0, 0));
    EXPECT_FALSE(target.Test(1, 1));
    EXPECT_TRUE(target.Test(2, 0));

    CCheckMap cross;
    cross.MakeCircle(1.0);
    // The cross centred at (3, 3) clears (3, 3), (2, 3) and (3, 2); its other arms fall outside
    // the map.
    target.Exclude(cross, 3, 3);
    EXPECT_FALSE(target.Test(3, 3));
    EXPECT_FALSE(target.Test(2, 3));
    EXPECT_FALSE(target.Test(3, 2));
    EXPECT_TRUE(target.Test(2, 2));  // diagonal not in the cross
    // 12 - 3 = 9.
    EXPECT_EQ(target.CountSet(), 9);

    CCheckMap none;  // never created: nothing happens
    target.Exclude(none, 2, 2);
    EXPECT_EQ(target.CountSet(), 9);
}

// ---------------------------------------------------------------------------
// Cell stack and neighbour order

TEST(CellStack, NeighbourOrder) {
    const int16_t rows[8] = {-1, 0, 1, 0, -1, 1, 1, -1};  // N E S W NE SE SW NW
    const int16_t cols[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    // Both tables are int16_t offsets: the four edge neighbours first, then the diagonals.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(NEIGHBOR_OFFSETS[NEIGHBOR_ROW][i], rows[i]) << i;
        EXPECT_EQ(NEIGHBOR_OFFSETS[NEIGHBOR_COL][i], cols[i]) << i;
    }
    EXPECT_EQ(NEIGHBOR_COL, 0);  // column offsets stored first
}

TEST(CellStack, PushPopAndGrowth) {
    CCellStack s(0);
    EXPECT_EQ(s.get_Capacity(), 0u);
    // c and r are preset so a failed Pop can be seen to leave them alone.
    int32_t c = 11, r = 22;
    EXPECT_FALSE(s.Pop(c, r));
    EXPECT_EQ(c, 11);
    EXPECT_EQ(r, 22);
    // The first push allocates room for one pair; later pushes double it, 1 to 2 to 4, and the
    // fifth pair needs 8.
    EXPECT_TRUE(s.Push(1, 2));
    EXPECT_EQ(s.get_Size(), 1u);
    EXPECT_EQ(s.get_Capacity(), 1u);
    for (int i = 1; i < 4; ++i) s.Push(i * 10 + 1, i * 10 + 2);
    EXPECT_EQ(s.get_Capacity(), 4u);
    s.Push(41, 42);
    EXPECT_EQ(s.get_Capacity(), 8u);
    // Pairs come back last in, first out, column then row.
    for (int i = 4; i >= 0; --i) {
        ASSERT_TRUE(s.Pop(c, r));
        EXPECT_EQ(c, i == 0 ? 1 : i * 10 + 1);
        EXPECT_EQ(r, i == 0 ? 2 : i * 10 + 2);
    }
    EXPECT_FALSE(s.Pop(c, r));
    s.Push(5, 6);
    // Clear empties the stack and keeps its capacity; Free releases the storage.
    s.Clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.get_Capacity(), 8u);
    s.Free();
    EXPECT_EQ(s.get_Capacity(), 0u);

    // A negative initial capacity throws length_error.
    EXPECT_THROW(CCellStack(-1), std::length_error);
    CCellStack reserved(100);
    EXPECT_EQ(reserved.get_Capacity(), 100u);
    // Reserving less than the capacity succeeds and keeps it.
    EXPECT_TRUE(reserved.Reserve(50));
    EXPECT_EQ(reserved.get_Capacity(), 100u);
}

TEST(CellStack, GrowthIsCappedAtTenMillionPairs) {
    // After the loop the stack is full at its reserved capacity.
    CCellStack s(20000000);
    for (int32_t i = 0; i < 20000000; ++i) s.Push(i, -i);
    EXPECT_EQ(s.get_Capacity(), 20000000u);
    // Doubling would give 40 million; growth is capped at ten million pairs, so capacity becomes
    // 30 million.
    EXPECT_TRUE(s.Push(-1, -1));
    EXPECT_EQ(s.get_Capacity(), 30000000u);
    int32_t c = 0, r = 0;
    s.Pop(c, r);
    // The first pop returns the last pair, (-1, -1); the second the last pair of the loop.
    s.Pop(c, r);
    EXPECT_EQ(c, 19999999);
    EXPECT_EQ(r, -19999999);
}
