// The no-data value a layer's file declares, asked through the layer's own
// driver: what "x" in a batch line stands for, and whether the user must give one.
#pragma once

#include <cstdint>
#include <optional>

namespace vlm_io {
class IIODrv;
}

namespace vlm {

template <typename T>
class ILayer_INFO;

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

}  // namespace vlm
