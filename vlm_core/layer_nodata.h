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

// The value the record's file declares, as its driver reads it for a new
// record; none for a driver whose files never state one, or a file that
// states none or cannot be read. The driver's words on the file are not
// logged: the file is only asked, not used.
std::optional<int32_t> DeclaredNoData(vlm_io::IIODrv& driver, const ILayer_INFO<int32_t>& record);

}  // namespace vlm
