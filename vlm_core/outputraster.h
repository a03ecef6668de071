// Rasters a run writes beside its inputs (patch, tile and sample ids): the
// driver writes them into a private folder beside their name, and they take
// their real name only when whole, so a failed or killed write never leaves a
// cut raster under a real name nor takes an earlier one away, and no link
// planted beside the inputs is ever written through.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vlm {

struct RasterSaveResult {
    bool saved = false;
    std::wstring written;              // the raster as it stands on disk, with the extension the driver added
    std::wstring backup;               // where the earlier raster under that name is kept; empty when none
    std::wstring target;               // the name last meant for the raster, as its driver writes it
    std::vector<std::wstring> errors;  // ready-made log messages of a failure
    std::vector<std::wstring> notes;   // ready-made log messages of a name taken meanwhile
    // Written whole and held until the run ends well (CPublishHold): the
    // fields above are known, and reported, only once it is placed.
    bool waiting = false;
    size_t held = 0;  // its number in the run's hold
};

// Lets |write| write the raster under its own leaf in a private folder made
// beside |path| (so a driver adds the same extension and names its side files
// as it would beside the inputs), then gives every file written its real
// name, the raster itself last. With |keepEarlier| a file already under a
// real name stays there until the new one replaces it in one step, and is
// kept under its first free "<name>_bk<n>"; otherwise a name somebody took
// meanwhile is never replaced: |nextName|, when given, names another path
// (without extension, in the same folder) for the files, and the save goes
// on under it. On failure the private folder goes and every real name holds
// what it held. The raster is named as the driver of the layer type
// |layerType| writes it (IIODrv::WrittenName; as |path| names it without
// one) in the private folder's mark, before |write| runs, and in the
// messages of a save that wrote nothing. Inside a
// run (CPublishHold::Active) the written raster takes its names only when
// the run ends well and the layer that wrote it was finished: a halted run
// leaves nothing, a stopped one nothing of the layer it stopped. |report| is
// told how the save went when the raster is placed (or could not be written).
// Why SaveRasterWhole could not save under |path| (the walk, the private
// folder beside it, the backup name of an earlier raster with |keepEarlier|),
// as the save would say it, or empty; nothing is left behind. Asked before a
// run, so that a raster beside the inputs cannot fail after the analysis.
std::wstring RasterSaveRefusal(const std::wstring& path, bool keepEarlier,
                               const std::wstring& layerType = std::wstring());

RasterSaveResult SaveRasterWhole(const std::wstring& path, bool keepEarlier,
                                 const std::function<bool(const std::wstring&)>& write,
                                 const std::function<std::wstring()>& nextName = nullptr,
                                 const std::wstring& layerType = std::wstring(),
                                 const std::function<void(const RasterSaveResult&)>& report = nullptr);

}  // namespace vlm
