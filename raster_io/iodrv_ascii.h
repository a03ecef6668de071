// Headerless ASCII grid: integer class values separated by white space, row after row.
#pragma once

#include "iodrv_builtin.h"

namespace vlm_io {

// A built-in driver: the base class feeds its extension and identity strings into new records and
// its dialog texts into the file picker, while loading, saving and the content check are declared
// here.
class CIODrv_ASCII : public CIODrv_BuiltIn {
public:
    CIODrv_ASCII();
    // NewLayerInfoINT32 and NewLayerInfoFLT32 put this identity string into every record they
    // create, together with the caption.
    std::wstring get_ID() const override { return L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2"; }
    std::wstring get_Caption() const override { return L"Raw ASCII grid"; }
    // NewLayerInfoINT32 and NewLayerInfoFLT32 set this as each new record's file extension.
    std::wstring get_Extension() const override { return L".asc"; }
    std::wstring get_IDF() const override { return L"IDF_ASCII"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as ASCII files (text)"; }
    bool CanLoadDataType(int32_t data_type) const override;
    spLayerInfoINT32 PickInputFile(std::shared_ptr<vlm::IUI> ui, spLayerInfoINT32 info) override;
    bool SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t data_type) override;
    bool SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t data_type) override;
    spLayerINT32 LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) override;
    std::wstring ContentRefusal(const LayerInfoINT32& info) const override;

protected:
    std::wstring get_DialogTitle() const override { return L"Pick an ASCII file"; }
    // Caption and pattern pairs separated by '|', handed unchanged to the UI's SelectFile by the
    // base PickOutputFile.
    std::wstring get_DialogFilter() const override { return L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"ASCII file selection cancelled."; }
    void OnInvalidPick(const std::shared_ptr<vlm::IUI>& ui) override;
};

}  // namespace vlm_io
