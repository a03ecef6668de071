// What the built-in (ASCII and raw) drivers share: flags, data-type checks,
// validation of a record, file pickers, default records.
#pragma once

#include <fstream>

#include "iodrv.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/messagelist.h"

namespace vlm_io {

class CIODrv_BuiltIn : public IIODrv {
public:
    bool FileHasColumnCount() const override { return false; }
    bool FileHasRowCount() const override { return false; }
    bool FileHasBackground() const override { return false; }
    bool FileHasNoData() const override { return false; }
    bool FileHasCellSize() const override { return false; }
    bool HasBandSelection() const override { return false; }
    bool IsDataTypeValid(int32_t data_type) const override;
    bool CanLoadDataType(int32_t data_type) const override;
    bool CanSaveDataType(int32_t data_type) const override;
    spLayerInfoINT32 PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) override;
    std::wstring PickOutputFile(std::shared_ptr<vlm::IUI> ui) override;
    spLayerInfoINT32 CompleteLayerInfo(spLayerInfoINT32 info) override { return info; }
    // A headerless grid is written under the name given, whatever it ends with.
    std::wstring WrittenName(const std::wstring& name) const override { return name; }
    bool SaveLayerINT32ToInfoPath(spLayerINT32 layer, int32_t data_type) override;
    bool SaveLayerFLT32ToInfoPath(spLayerFLT32 layer, int32_t data_type) override;
    spLayerInfoINT32 NewLayerInfoINT32() override;
    spLayerInfoFLT32 MakeLayerInfoFLT32From(const LayerInfoINT32& info) override;
    spLayerInfoFLT32 MakeLayerInfoFLT32FromShared(spLayerInfoINT32 info) override;
    spLayerInfoFLT32 NewLayerInfoFLT32() override;

    // Why the record's file does not hold the grid the record states (fewer
    // cells than its rows and columns, a value that is no cell), in the words
    // the load refuses it with, naming the file; empty when the load would
    // read it. The consistency check asks it of every layer before a run.
    virtual std::wstring ContentRefusal(const LayerInfoINT32& info) const = 0;

    // Checks source file, rows, columns and cell size; messages are put at the
    // front of the list, so the log sees them in reverse order of the checks.
    static vlm::MessageList ValidateLayerInfo(const spLayerInfoINT32& info);
    // The same, asked of |file| opened here for the record's name (|opened|
    // and |reason| say how), which the caller then reads.
    static vlm::MessageList ValidateLayerInfo(const spLayerInfoINT32& info, vlm::CInputFile& file,
                                              vlm::InputRead& opened, std::wstring& reason);

    // The end of a size-mismatch refusal: the file, the grid its record
    // states, and (when the reading stopped at one) the text that is no value.
    static std::wstring GridShortfallText(const std::wstring& path, int64_t rows, int64_t cols, bool fewer,
                                          const std::wstring& stopped_at = std::wstring());

protected:
    // A new layer for the record from the session's input/output services, or
    // an in-memory layer when no session is given.
    static spLayerINT32 MakeLayer(const spLayerInfoINT32& info, const std::shared_ptr<vlm::ISession>& session);
    // Flushes and closes a written file; false when a write or the close failed.
    static bool FinishStream(std::ofstream& out);
    // Validates a record before a load; false (messages logged) when it is invalid.
    static bool CheckRecordForLoad(const spLayerInfoINT32& info);
    // The same, leaving the file it opened for the load to read.
    static bool CheckRecordForLoad(const spLayerInfoINT32& info, vlm::CInputFile& file, vlm::InputRead& opened,
                                   std::wstring& reason);

    // Texts of the file dialog.
    virtual std::wstring get_DialogTitle() const = 0;
    virtual std::wstring get_DialogFilter() const = 0;
    virtual std::wstring get_DialogCancelText() const = 0;
    // Called by PickInputFile before the messages of an invalid record are logged.
    virtual void OnInvalidPick(const std::shared_ptr<vlm::IUI>&) {}
};

}  // namespace vlm_io
