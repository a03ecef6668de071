// Headerless raw grids of signed 8-, 16- or 32-bit integers, least significant byte first.
#pragma once

#include "iodrv_builtin.h"

namespace vlm_io {

// The steps shared by the three raw drivers; w is the element width in bytes.
class CIODrv_Raw : public CIODrv_BuiltIn {
public:
    // Saves with the subclass's element width; the data_type argument is not used.
    bool SaveLayerINT32(spLayerINT32 layer, const std::wstring& path, int32_t data_type) override;
    // Writes float layers as four-byte bit patterns whatever the driver's width.
    bool SaveLayerFLT32(spLayerFLT32 layer, const std::wstring& path, int32_t data_type) override;
    // Needs a record giving the grid's row and column counts. Files with fewer whole elements than
    // rows × cols are refused, and bytes beyond that many are ignored.
    spLayerINT32 LoadLayerINT32(spLayerInfoINT32 info, std::shared_ptr<vlm::ISession> session) override;
    // Checks the path's size and header before any load. Returns empty when the path is not a
    // regular file or its size cannot be read.
    std::wstring ContentRefusal(const LayerInfoINT32& info) const override;
    // Bytes per element: 1, 2 or 4 in the three subclasses.
    int get_Width() const { return m_Width; }

protected:
    // Protected, so only a subclass chooses the width, and each passes a fixed one.
    explicit CIODrv_Raw(int width) : m_Width(width) {}
    // The refusal of a file of |whole_elements| cells for the record's grid;
    // empty when it holds them all.
    std::wstring ShortfallRefusal(const LayerInfoINT32& info, int64_t whole_elements) const;
    // Writes one row of class values as elements of the driver's width; throws
    // boost::numeric::bad_numeric_cast for a value that does not fit.
    virtual void EncodeRow(const int32_t* values, int64_t count, std::string& out) const = 0;
    // Sign-extends count elements to class values.
    virtual void DecodeRow(const char* bytes, int64_t count, int32_t* values) const = 0;

    // Constant for the driver's life. Every byte count in the load is elements × this, and every
    // size divided by it gives whole elements.
    const int m_Width;
};

class CIODrv_Raw08BIT : public CIODrv_Raw {
public:
    // Width 1: elements range from −128 to 127.
    CIODrv_Raw08BIT() : CIODrv_Raw(1) {}
    // The registry files the driver under this string and Find matches it exactly. A second driver
    // with the same string would replace this one in lookups.
    std::wstring get_ID() const override { return L"55A839EB-189A-49ee-BC95-71B8AF2AE677"; }
    std::wstring get_Caption() const override { return L"Raw 8-bit integer grid"; }
    // All three raw drivers share this extension, so the file name alone does not tell the width;
    // the chosen driver does.
    std::wstring get_Extension() const override { return L".raw"; }
    std::wstring get_IDF() const override { return L"IDF_8BIT"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as raw 8-bit files (binary)"; }
    // Default record with no-data 127 and background 99.
    spLayerInfoINT32 NewLayerInfoINT32() override;

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a Raw 8-bit file"; }
    // Label and pattern pairs separated by '|': the raw files first, then all files.
    std::wstring get_DialogFilter() const override { return L"Raw 8-bit files (*.raw)|*.raw|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"Raw 8-bit file selection cancelled."; }
    void EncodeRow(const int32_t* values, int64_t count, std::string& out) const override;
    void DecodeRow(const char* bytes, int64_t count, int32_t* values) const override;
};

class CIODrv_Raw16BIT : public CIODrv_Raw {
public:
    // Width 2: elements range from −32768 to 32767.
    CIODrv_Raw16BIT() : CIODrv_Raw(2) {}
    std::wstring get_ID() const override { return L"564E0049-69F4-45ac-964F-BC78C263EEA0"; }
    std::wstring get_Caption() const override { return L"Raw 16-bit integer grid"; }
    std::wstring get_Extension() const override { return L".raw"; }
    std::wstring get_IDF() const override { return L"IDF_16BIT"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as raw 16-bit files (binary)"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a Raw 16-bit file"; }
    std::wstring get_DialogFilter() const override { return L"Raw 16-bit files (*.raw)|*.raw|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"Raw 16-bit file selection cancelled."; }
    void EncodeRow(const int32_t* values, int64_t count, std::string& out) const override;
    void DecodeRow(const char* bytes, int64_t count, int32_t* values) const override;
};

class CIODrv_Raw32BIT : public CIODrv_Raw {
public:
    // Width 4: every int32_t is written unchanged, so this driver's EncodeRow never throws.
    CIODrv_Raw32BIT() : CIODrv_Raw(4) {}
    std::wstring get_ID() const override { return L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2"; }
    std::wstring get_Caption() const override { return L"Raw 32-bit integer grid"; }
    std::wstring get_Extension() const override { return L".raw"; }
    std::wstring get_IDF() const override { return L"IDF_32BIT"; }
    std::wstring get_Description() const override { return L"Loads and saves datasets as raw 32-bit files (binary)"; }

protected:
    std::wstring get_DialogTitle() const override { return L"Pick a Raw 32-bit file"; }
    std::wstring get_DialogFilter() const override { return L"Raw 32-bit files (*.raw)|*.raw|All files (*.*)|*.*"; }
    std::wstring get_DialogCancelText() const override { return L"Raw 32-bit file selection cancelled."; }
    void EncodeRow(const int32_t* values, int64_t count, std::string& out) const override;
    void DecodeRow(const char* bytes, int64_t count, int32_t* values) const override;
};

}  // namespace vlm_io
