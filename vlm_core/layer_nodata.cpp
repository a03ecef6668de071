// Asks a layer's file for its declared no-data value (see layer_nodata.h).

#include "layer_nodata.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "census.h"
#include "inputfile.h"
#include "layer.h"
#include "layer_info.h"
#include "raster_io/iodrv.h"
#include "raster_io/iodrv_gdal.h"
#include "raster_io/raster_format.h"
#include "session.h"
#include "textconv.h"
#include "vlm_services.h"

namespace vlm {

namespace {

// A new record for the file after the driver has read it, its no-data value
// starting from `start`: the driver writes one only where the file declares
// one, and the map's size only where it could read the file.
vlm_io::spLayerInfoINT32 ReadNewRecord(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record, int32_t start) {
    vlm_io::spLayerInfoINT32 probe = driver.NewLayerInfoINT32();
    if (!probe) return probe;
    probe->set_NameExternal(record.get_NameExternal());
    probe->set_FilePath(record.get_FilePath());
    probe->set_Band(record.get_Band());
    probe->set_RowCount(0);
    probe->set_CellSize(0.0);
    probe->set_NoDataValue(start);
    driver.CompleteLayerInfo(probe);
    return probe;
}

}  // namespace

FileNoData AskFileNoData(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record) {
    FileNoData said;
    if (!driver.FileHasNoData() || record.get_NameExternal().empty()) return said;
    LogLines unheard;
    const CLogCapture capture(unheard);
    const vlm_io::spLayerInfoINT32 from_zero = ReadNewRecord(driver, record, 0);
    if (!from_zero || from_zero->get_RowCount() <= 0) return said;
    said.read = true;
    if (from_zero->get_NoDataValue() != 0) {
        said.declared = from_zero->get_NoDataValue();
        return said;
    }
    // A file that declares the starting value itself leaves it alone as well:
    // a second start tells it from one that declares nothing.
    const vlm_io::spLayerInfoINT32 from_one = ReadNewRecord(driver, record, 1);
    if (from_one && from_one->get_NoDataValue() != 1) said.declared = from_one->get_NoDataValue();
    return said;
}

bool FileStatesNoCellSize(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record) {
    if (!driver.FileHasCellSize() || record.get_NameExternal().empty()) return false;
    LogLines unheard;
    const CLogCapture capture(unheard);
    const vlm_io::spLayerInfoINT32 probe = ReadNewRecord(driver, record, record.get_NoDataValue());
    return probe && probe->get_RowCount() > 0 && !(probe->get_CellSize() > 0.0);
}

int32_t FreeNoDataValue(const ICensus& census) {
    int32_t value = 1;
    while (value < INT32_MAX && census.has_Class(value)) ++value;
    return -value;
}

namespace {

// The copy a GDAL type's map is given, declaring a no-data value whose
// absolute value no cell holds, in a type that holds that value: GDAL clamps
// a value its cell type cannot hold (-3 becomes 0 in a Byte band), and a
// copy declaring a class's value would take the class. The command, and
// what it does, as the advice prints them (from the quoted |source| to the
// quoted |target|); empty when no such copy exists.
struct CopyAdvice {
    std::wstring command;  // from "gdalwarp" or "gdal_translate" on
    std::wstring does;     // what it writes, from "writes" or "declares"
    int32_t value = 0;
};

std::optional<CopyAdvice> AdviseCopy(const std::optional<vlm_io::CopyNoData>& copy, int32_t nodata,
                                     const vlm_io::BandCellType& cells, const std::wstring& source,
                                     const std::wstring& target) {
    if (!copy) return std::nullopt;
    const int32_t free = copy->value;
    // Every value a signed type holds is taken: a copy of a wider type, its
    // cells of the no-data value written as the free one.
    if (!copy->wider.empty() && cells.lowest < 0.0)
        return CopyAdvice{wfmt(L"gdalwarp -srcnodata %d -ot %s -dstnodata %d %s %s", nodata,
                               vlm::FromUtf8(copy->wider), free, source, target),
                          wfmt(L"makes a copy of %s cells, which hold every value of the map's %s cells and %d, "
                               L"writing its cells of %d as %d, declaring %d and changing nothing else",
                               vlm::FromUtf8(copy->wider), vlm::FromUtf8(cells.name), free, nodata, free, free),
                          free};
    // Every value an unsigned type holds is taken: a copy of a wider signed
    // type, in which no cell holds the negative no-data value.
    if (!copy->wider.empty())
        return CopyAdvice{wfmt(L"gdal_translate -ot %s -a_nodata %d %s %s", vlm::FromUtf8(copy->wider), free,
                               source, target),
                          wfmt(L"makes a copy of %s cells, which hold every value of the map's %s cells and %d, "
                               L"declaring %d and changing nothing else",
                               vlm::FromUtf8(copy->wider), vlm::FromUtf8(cells.name), free, free),
                          free};
    // A signed type that holds the free value: its cells of the no-data
    // value are written as it.
    if (free < 0)
        return CopyAdvice{wfmt(L"gdalwarp -srcnodata %d -dstnodata %d %s %s", nodata, free, source, target),
                          wfmt(L"writes its cells of %d as %d, declares %d and changes nothing else", nodata, free, free),
                          free};
    // An unsigned type holds no negative value, so none of its cells holds
    // the no-data value: the copy declares a positive one no cell holds.
    return CopyAdvice{wfmt(L"gdal_translate -a_nodata %d %s %s", free, source, target),
                      wfmt(L"declares %d and changes nothing else", free), free};
}

}  // namespace

namespace {

// The refusal of the no-data value |nodata| of the layer |info|, whose
// |inside| cells of its positive twin, a class, it would take, up to the
// advice: the same words for a layer read and for a map told of from its
// file. The advice gives the map a value no cell holds: |free| (negative,
// as the census finds it; below -128 where signed bytes hold none) and
// |copy|, the copy's value in the band's type.
std::wstring TakesClassStart(const ILayer_INFO<int32_t>& info, const vlm_io::IIODrv* driver, uint64_t inside,
                             int32_t nodata) {
    const bool library = driver && !vlm_io::GDALFormatOf(*driver).empty();
    const std::optional<int32_t> declared = library ? vlm_io::DeclaredNoDataValue(*driver, info) : std::nullopt;
    const std::wstring cells = inside == 1 ? std::wstring(L"the 1 cell")
                                           : wfmt(L"the %llu cells", static_cast<unsigned long long>(inside));
    return wfmt(L"The no-data value %d of the layer %s%s is taken by its absolute value, as no-data and background "
                L"values are: %s of class %d, inside the landscape, would be read as no-data and the class lost. ",
                nodata, EscapeControls(info.get_NameExternal()),
                declared == nodata ? L", which its band declares," : L"", cells, -nodata);
}

// The advice that follows for a map GDAL reads.
std::wstring LibraryTakesClassAdvice(const ILayer_INFO<int32_t>& info, const vlm_io::IIODrv& driver, int32_t nodata,
                                     int32_t free, const std::optional<vlm_io::CopyNoData>& chosen) {
    const std::wstring& path = info.get_NameExternal();
    // A band's own value cannot be given another in the layer: the copy
    // declares one that takes nothing, its cells of the old one rewritten.
    // GDAL's tools take signed bytes by their unsigned byte: the copy is
    // told in those and keeps the band's signed bytes.
    if (vlm_io::BandHoldsSignedBytes(driver, info)) {
        if (free < INT8_MIN)
            return L"No value of the map's signed bytes is free to be its no-data value: every one is a class of "
                   L"the map, and GDAL's tools take signed bytes by their unsigned byte, so that a copy of a wider "
                   L"type would change the classes.";
        return wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL, "
                    L"which takes the map's signed bytes by their unsigned byte (%d as %d, %d as %d): gdalwarp "
                    L"-srcnodata %d -dstnodata %d -co PIXELTYPE=SIGNEDBYTE %s %s writes its cells of %d as %d "
                    L"and changes nothing else, then gdal_translate -a_nodata %d %s %s declares %d; then read "
                    L"the copy as a GeoTIFF grid with x as its no-data value (field 7 of its batch line).",
                    free, nodata, nodata & 0xFF, free, free & 0xFF, nodata & 0xFF, free & 0xFF,
                    vlm_io::QuotedFile(path), vlm_io::CopyOf(path, L"_nodata_bytes"), nodata, free, free,
                    vlm_io::CopyOf(path, L"_nodata_bytes"), vlm_io::CopyOf(path, L"_nodata"), free);
    }
    const std::optional<vlm_io::BandCellType> type = vlm_io::BandCellTypeOf(driver, info);
    const std::wstring target = vlm_io::CopyOf(path, L"_nodata");
    const std::optional<CopyAdvice> copy =
        type ? AdviseCopy(chosen, nodata, *type, vlm_io::QuotedFile(path), target)
             : std::optional<CopyAdvice>(CopyAdvice{
                   wfmt(L"gdalwarp -srcnodata %d -dstnodata %d %s %s", nodata, free, vlm_io::QuotedFile(path),
                        target),
                   wfmt(L"writes its cells of %d as %d, declares %d and changes nothing else", nodata, free, free),
                   free});
    if (!copy)
        return wfmt(L"No value of the map's %s cells is free to be its no-data value: every one is a class of the "
                    L"map, and GDAL makes no copy of a wider signed type that holds them all.",
                    vlm::FromUtf8(type->name));
    return wfmt(L"Give the map a no-data value whose absolute value no cell holds, such as %d, with GDAL: %s %s; "
                L"then read the copy as a GeoTIFF grid with x as its no-data value (field 7 of its batch line).",
                copy->value, copy->command, copy->does);
}

}  // namespace

int32_t NoDataAsRead(const ILayer_INFO<int32_t>& record, const vlm_io::IIODrv& driver) {
    const int32_t nodata = record.get_NoDataValue();
    if (nodata >= 0 || nodata == INT32_MIN || vlm_io::GDALFormatOf(driver).empty()) return nodata;
    const std::optional<int32_t> declared = vlm_io::DeclaredNoDataValue(driver, record);
    return declared && *declared == -nodata ? *declared : nodata;
}

std::wstring NoDataTakesClassRefusal(const ILayer_INT32& layer, const vlm_io::IIODrv* driver) {
    const ILayer_INFO<int32_t>& info = layer.get_LayerInfo();
    const int32_t nodata = info.get_NoDataValue();
    const NoDataCells cells = layer.get_Census()->get_NoDataCells();
    if (nodata >= 0 || nodata == INT32_MIN || cells.inside == 0) return std::wstring();
    const int32_t cls = -nodata;
    const bool library = driver && !vlm_io::GDALFormatOf(*driver).empty();
    // The cells of +N are the band's own no-data where it declares +N: no
    // class is lost, as a batch line's -N beside it reads them.
    if (library && NoDataAsRead(info, *driver) == cls) return std::wstring();
    // The cells of +N are no class where the grid's header states +N itself:
    // they are its no-data, as they are for a band that declares it.
    const std::optional<vlm_io::StatedNoData> stated =
        driver && !library ? vlm_io::HeaderNoData(*driver, info) : std::nullopt;
    if (stated && stated->value == static_cast<double>(cls)) return std::wstring();
    const ICensus& census = *layer.get_Census();
    const int32_t free = FreeNoDataValue(census);
    std::wstring text = TakesClassStart(info, driver, cells.inside, nodata);
    if (library) {
        const std::optional<vlm_io::BandCellType> type = vlm_io::BandCellTypeOf(*driver, info);
        const std::optional<vlm_io::CopyNoData> copy =
            type ? vlm_io::ChooseCopyNoData(
                       *type, [&census](int64_t a) { return a <= INT32_MAX && census.has_Class(static_cast<int32_t>(a)); })
                 : std::nullopt;
        return text + LibraryTakesClassAdvice(info, *driver, nodata, free, copy);
    }
    text += wfmt(L"Give the layer a no-data value whose absolute value no cell holds, such as %d (field 7 of its "
                 L"batch line, or the no-data value in the layer dialog)",
                 free);
    // A header that states the value would meet the new one in field 7 with a
    // refusal of its own: its statement changes with it.
    // So would the metadata file GDAL reads beside the grid: it is named,
    // with the edit that changes its value.
    if (stated && stated->value == static_cast<double>(nodata) && !stated->said.empty())
        text += wfmt(L", and state %d in the header in place of %s", free, stated->said);
    else if (stated && stated->value == static_cast<double>(nodata) && !stated->metadata_file.empty())
        text += wfmt(L", and write %d in place of %d in the NoDataValue element of the metadata file %s "
                     L"(<NoDataValue>%d</NoDataValue>), which GDAL reads beside the grid",
                     free, nodata, EscapeControls(stated->metadata_file), nodata);
    if (cells.outside == 0) return text + L".";
    return text + wfmt(L"; its %d cells of %d would then be cells of class %d outside the landscape, a border whose "
                       L"sides count against the class, not no-data: to keep them no-data, write %d into them as well.",
                       cells.outside, nodata, cls, free);
}

std::wstring NoDataTakesClassRefusalOfFile(const ILayer_INFO<int32_t>& info, vlm_io::IIODrv& driver,
                                          const vlm_io::LayerCells& cells) {
    const int32_t nodata = info.get_NoDataValue();
    if (nodata >= 0 || nodata == INT32_MIN || vlm_io::GDALFormatOf(driver).empty()) return std::wstring();
    // A band declaring +N itself has its no-data cells there, no class. The
    // check's one reading counted the others.
    if (NoDataAsRead(info, driver) != nodata || cells.twin == 0) return std::wstring();
    // The value the census would find: the smallest absolute value no cell
    // holds, nor the background, nor the no-data value.
    const std::optional<vlm_io::CopyNoData>& copy = cells.twin_copy;
    int32_t free = copy ? -std::abs(copy->value) : INT32_MIN;
    if (free == INT32_MIN && vlm_io::BandHoldsSignedBytes(driver, info)) free = INT8_MIN - 1;
    return TakesClassStart(info, &driver, cells.twin, nodata) + LibraryTakesClassAdvice(info, driver, nodata, free, copy);
}

namespace {

// The formats whose writers add a no-data value of their own to a copy,
// which no cell of it holds.
const char* const kWritersAddNoData[] = {"SAGA", "PCRaster", "BT"};

bool WriterAddsNoData(const vlm_io::IIODrv& driver) {
    const std::string format = vlm_io::GDALFormatOf(driver);
    return std::any_of(std::begin(kWritersAddNoData), std::end(kWritersAddNoData),
                       [&format](const char* name) { return format == name; });
}

}  // namespace

namespace {

// What a check of a given no-data value asks of the band's cells (whether
// they hold the band's own value, the given one, its negation), answered by
// one reading made at the first question, none where none is asked.
class CellFinds {
public:
    // |copy|: an advice may need the value for a copy, worked out in the same reading.
    CellFinds(const vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record, int32_t given, bool copy)
        : m_Driver(driver), m_Record(record), m_Given(given), m_Copy(copy) {}
    std::optional<bool> HoldsDeclared() { return Read() ? m_Finds->declared : std::nullopt; }
    // A cell of the value or its negation (the layer reads both as no-data), or of the value itself alone.
    std::optional<bool> Holds(int32_t value, bool exact) {
        if (!Read()) return std::nullopt;
        const auto at = [this](double v) -> bool {
            for (size_t k = 0; k < m_Values.size(); ++k)
                if (m_Values[k] == v) return m_Finds->held[k];
            return false;
        };
        return at(value) || (!exact && at(-static_cast<double>(value)));
    }
    std::optional<vlm_io::CopyNoData> Copy() { return Read() ? m_Finds->copy : std::nullopt; }

private:
    bool Read() {
        if (!m_Tried) {
            m_Tried = true;
            m_Values = {static_cast<double>(m_Given), -static_cast<double>(m_Given)};
            m_Finds = vlm_io::BandFind(m_Driver, m_Record, m_Values, m_Copy);
        }
        return m_Finds.has_value();
    }
    const vlm_io::IIODrv& m_Driver;
    const ILayer_INFO<int32_t>& m_Record;
    int32_t m_Given;
    bool m_Copy;
    bool m_Tried = false;
    std::vector<double> m_Values;
    std::optional<vlm_io::BandFinds> m_Finds;
};

}  // namespace

namespace {

// The option of a GDAL command that gives a copy the no-data value |copy|.
std::wstring CopyOption(const vlm_io::CopyNoData& copy, const wchar_t* option) {
    return copy.wider.empty() ? wfmt(L"%s %d", option, copy.value)
                              : wfmt(L"-ot %s %s %d", FromUtf8(copy.wider), option, copy.value);
}

// Where |given| lies beyond what the band's cells hold and the band declares
// the value GDAL clamps it to, the copy was made with |given| and GDAL wrote
// the clamped value in its place, onto any class of that value: said so,
// with a value to make the copy again with. Empty otherwise.
std::wstring ClampedNoDataAdvice(const vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record,
                                 const std::wstring& given, int32_t given_value, CellFinds& finds) {
    const std::optional<vlm_io::BandCellType> type = vlm_io::BandCellTypeOf(driver, record);
    const std::optional<int32_t> declared = vlm_io::DeclaredNoDataValue(driver, record);
    if (!type || !declared) return std::wstring();
    const double value = given_value;
    if (!(value < type->lowest || value > type->highest)) return std::wstring();
    const double clamped = value < type->lowest ? type->lowest : type->highest;
    if (static_cast<double>(*declared) != clamped) return std::wstring();
    // Held by no cell, the band's value reads no cell as no-data, as the
    // given one would: the advice that follows says so.
    if (finds.HoldsDeclared() != true) return std::wstring();
    const std::optional<vlm_io::CopyNoData> copy = finds.Copy();
    std::wstring text = wfmt(L"; the band's %s cells hold no value beyond %.0f to %.0f, and GDAL writes %s into them as "
                             L"%d: a copy made with %s as its no-data value declares %d, and its cells of %d are the "
                             L"cells it added outside the map and any cells of %d the map held alike, all of them read "
                             L"as no-data",
                             FromUtf8(type->name), type->lowest, type->highest, given, *declared, given, *declared,
                             *declared, *declared);
    if (!copy) return text;
    return text + wfmt(L". Make the copy again with a no-data value its cells hold whose absolute value no cell of "
                       L"this map holds, such as %d (%s in place of %s), and give the layer %d as its no-data value",
                       copy->value, CopyOption(*copy, L"-dstnodata"), wfmt(L"-dstnodata %s", given), copy->value);
}

}  // namespace

std::wstring DeclaredNoDataAdvice(const ILayer_INFO<int32_t>& record, const std::wstring& given, int32_t given_value,
                                  const std::wstring& otherwise) {
    const vlm_io::spIODrv driver = DriverOfLayerType(record.get_DriverID());
    if (!driver) return otherwise;
    // The copy's value is needed where the given value is beyond what the
    // cells hold, and where a negative one, held by a cell, would take its
    // positive twin: never for a positive value within the cells' range.
    const std::optional<vlm_io::BandCellType> type = vlm_io::BandCellTypeOf(*driver, record);
    const bool beyond = type && (given_value < type->lowest || given_value > type->highest);
    CellFinds finds(*driver, record, given_value, given_value < 0 || beyond);
    const std::wstring clamped = ClampedNoDataAdvice(*driver, record, given, given_value, finds);
    if (!clamped.empty()) return clamped;
    if (finds.HoldsDeclared() != false) return otherwise;
    if (finds.Holds(given_value, false) == false)
        return L"; no cell holds either value, so either reads no cell as no-data" + otherwise;
    // Only these formats' writers add a value of their own; another format's
    // band declares the value it was given.
    const std::wstring whose =
        WriterAddsNoData(*driver) ? L", which the writer of a PCRaster, SAGA or BT copy adds of its own" : L"";
    // The background value cannot be the no-data value too, whichever declares
    // it; the band's own, held by no cell, leaves its cells the background.
    if (CensusAbs(given_value) == CensusAbs(record.get_BackgroundValue()))
        return wfmt(L"; no cell holds the band's value%s, and %s is the background value of field 3, which the "
                    L"no-data value cannot share: write x there to have the cells of %s read as background",
                    whose, given, given);
    // A negative value held by no cell would still take its positive twin,
    // a class: the band's own value, held by no cell, keeps every class.
    if (given_value < 0 && given_value != INT32_MIN && finds.Holds(given_value, true) == false)
        return wfmt(L"; no cell holds the band's value%s, nor %s, and %s, taken by its absolute value, would read the "
                    L"cells of class %d as no-data: write x there to read every cell as a class, as GDAL reads the map",
                    whose, given, given, -given_value);
    // The band's own value, held by no cell, reads every cell as a class,
    // as GDAL reads the map: that is what is so, and x keeps it. Whether the
    // cells of the given value are the map's outside only the user knows;
    // to read them as no-data, a copy declares the value the cells hold.
    const bool exact = given_value == INT32_MIN || finds.Holds(given_value, true) != false;
    const int32_t held = exact ? given_value : -given_value;
    const std::wstring& path = record.get_NameExternal();
    const std::wstring source = vlm_io::QuotedFile(path);
    const std::wstring target = vlm_io::CopyOf(path, L"_nodata");
    const std::wstring said = wfmt(L"; no cell holds the band's value%s, so x reads every cell as a class, as GDAL "
                                   L"reads the map, where %s reads its cells of %d as no-data: write x there to read "
                                   L"the map as GDAL does; where the cells of %d mark the map's outside, ",
                                   whose, given, held, held);
    const std::wstring then = L" and read the copy as a GeoTIFF grid with x as its no-data value";
    // Declared by a copy, a negative value whose positive twin a cell holds
    // would take that class with it: the copy writes another value, which no
    // cell holds, into the cells of the outside instead.
    if (held < 0 && held != INT32_MIN && finds.Holds(-held, true) == true) {
        const std::optional<vlm_io::CopyNoData> copy = finds.Copy();
        if (copy)
            return said + wfmt(L"write a no-data value into them whose absolute value no cell holds, such as %d, with "
                               L"GDAL (gdalwarp -srcnodata %d %s %s %s writes its cells of %d as %d, declares %d and "
                               L"changes nothing else; %d, taken by its absolute value, would take the cells of class "
                               L"%d with them)",
                               copy->value, held, CopyOption(*copy, L"-dstnodata"), source, target, held, copy->value,
                               copy->value, held, -held) +
                   then;
    }
    return said + wfmt(L"make %d the band's no-data value with GDAL (gdal_translate -a_nodata %d %s %s)", held, held,
                       source, target) +
           then;
}

bool NothingIsNoDataEitherWay(const ILayer_INFO<int32_t>& record, int32_t given) {
    const vlm_io::spIODrv driver = DriverOfLayerType(record.get_DriverID());
    if (!driver || !WriterAddsNoData(*driver)) return false;
    const std::optional<vlm_io::BandFinds> finds =
        vlm_io::BandFind(*driver, record, {static_cast<double>(given), -static_cast<double>(given)});
    return finds && finds->declared == false && !finds->held[0] && !finds->held[1];
}

}  // namespace vlm
