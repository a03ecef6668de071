// The no-data value a layer's file declares, asked through the layer's own
// driver: what "x" in a batch line stands for, and whether the user must give one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vlm_io {
class IIODrv;
struct LayerCells;
}

namespace vlm {

template <typename T>
class ILayer_INFO;
class ICensus;
class ILayer_INT32;

// What the record's file says of its no-data value, as its driver reads it
// for a new record: whether the file could be read, and the value it
// declares, if any. A driver whose files never state one reads nothing. The
// driver's words on the file are not logged: the file is only asked, not used.
struct FileNoData {
    bool read = false;
    std::optional<int32_t> declared;
};
FileNoData AskFileNoData(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record);

// Whether the record's file, read by its driver, states no cell size although
// the driver takes the cell size from its files (a map without a
// geotransform): the layer's own cell size is then the only one there is.
// False when the file cannot be read.
bool FileStatesNoCellSize(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record);

// The smallest value whose absolute value is no class of the census, nor
// its no-data or background value, negated: a no-data value that takes
// nothing from the map, and that fits every signed cell type its classes fit.
int32_t FreeNoDataValue(const ICensus& census);

// The no-data value the layer reads the record's map with, as a batch line
// takes it: its own, but -N beside a band that declares +N is the band's +N
// (the cells of N are the band's no-data, never a class the layer loses).
int32_t NoDataAsRead(const ILayer_INFO<int32_t>& record, const vlm_io::IIODrv& driver);

// Why the loaded layer's no-data value cannot be taken: a negative value -N
// is taken by its absolute value, so the layer's cells of +N, a class inside
// the landscape, would be read as no-data. Names the value, the class, its
// cells and a value that works, said as the layer's type (`driver`, which
// may be null) lets it be given. Empty when no cell is taken so.
std::wstring NoDataTakesClassRefusal(const ILayer_INT32& layer, const vlm_io::IIODrv* driver);

// The same refusal told from the record's file, before the layer is read,
// for a map GDAL reads: its band's cells of +N, counted by the check's one
// reading of them (|cells|) as the layer would count them inside the landscape.
std::wstring NoDataTakesClassRefusalOfFile(const ILayer_INFO<int32_t>& info, vlm_io::IIODrv& driver,
                                          const vlm_io::LayerCells& cells);

// What follows a refusal of the no-data value `given` (as written; its
// value `given_value`) where the record's band declares another: `otherwise`
// (take the band's own), after the words that no cell holds either where
// none does; but where no cell of the band holds its value, as a writer that
// adds one of its own leaves it, and cells hold `given`, taking the band's
// would make the cells of `given`, the map's outside, a class, and the way to
// have `given` read as no-data is said instead.
std::wstring DeclaredNoDataAdvice(const ILayer_INFO<int32_t>& record, const std::wstring& given, int32_t given_value,
                                  const std::wstring& otherwise);

// Whether neither the band's own no-data value nor |given| (either sign) is
// held by any cell of the record's band, in a format whose writers add a
// no-data value of their own (SAGA, PCRaster, BT): the layer then reads the
// same cells, none as no-data, whichever of the two it takes, as it reads a
// GeoTIFF that declares none.
bool NothingIsNoDataEitherWay(const ILayer_INFO<int32_t>& record, int32_t given);

// What a refusal of a layer is about: its background value (one its no-data
// value shares), its no-data value, its map's units, a map whose cells
// cannot be read, or one that holds no landscape (every cell no-data).
enum class LayerRefusalTopic { background, nodata, units, reading, landscape };

// Why the layer is refused where its map is not in metres (in degrees, in
// feet, or without a coordinate system with numbers that look like degrees):
// first whatever the same cells in metres would be refused for on account of
// the layer's no-data value (a value unlike the band's own, one the
// background shares, a negative one whose positive twin is a class), in the
// very words; else the units refusal, whose advice keeps the layer's own
// no-data value and background. Empty for a map in metres, or one its type
// reads no coordinate system of. |about|, where given, is told what the
// refusal is about, for a caption that is true of it.
std::wstring LayerUnitsRefusal(const std::shared_ptr<ILayer_INFO<int32_t>>& layer,
                               LayerRefusalTopic* about = nullptr);

}  // namespace vlm
