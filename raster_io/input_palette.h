// Input palettes: the drivers offered to the user when an input layer is chosen,
// one entry per driver with the record the input dialog edits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "iodrv.h"

namespace vlm_io {

struct InputPallette_ItemINT32 {
    std::wstring m_Prompt;          // text shown when the entry is selected
    spIODrv m_Driver;               // the entry's driver
    spLayerInfoINT32 m_LayerInfo;   // the record edited by the dialog
};

struct InputPallette_ItemFLT32 {
    std::wstring m_Prompt;
    spIODrv m_Driver;
    spLayerInfoFLT32 m_LayerInfo;
};

using spInputPallette_ItemINT32 = std::shared_ptr<InputPallette_ItemINT32>;
using spInputPallette_ItemFLT32 = std::shared_ptr<InputPallette_ItemFLT32>;

// The operations shared by both palettes.
template <typename ItemT>
class IInputPallette {
public:
    using Item = ItemT;
    using spItem = std::shared_ptr<ItemT>;
    // Stores the index without any check; -1 means nothing selected.
    virtual void set_Selection(int32_t index) = 0;
    virtual int32_t get_Selection() const = 0;
    // Appends an entry holding the driver and its default record.
    virtual void AddDriver(spIODrv driver) = 0;
    virtual int32_t get_IdxBegin() const = 0;
    virtual int64_t get_Count() const = 0;
    // The entry with that index, or empty.
    virtual spItem get_Item(int32_t index) const = 0;
    virtual spItem get_SelectedItem() const = 0;
    virtual ~IInputPallette() = default;
};

class IInputPallette_INT32 : public IInputPallette<InputPallette_ItemINT32> {};

// The record an entry starts from when a new file is picked for it: the
// values the user gives (background, and every field the entry's driver does
// not read from the file) are kept; a field the file states starts from what
// a batch line's "x" gives it, and nothing of the file picked before (its
// cell size, no-data value, extent, bands) stays. The layer then reads as the
// batch line naming the same file reads.
spLayerInfoINT32 RecordForNewFile(const InputPallette_ItemINT32& entry);
class IInputPallette_FLT32 : public IInputPallette<InputPallette_ItemFLT32> {};

std::shared_ptr<IInputPallette_INT32> CreateInputPalletteINT32();
std::shared_ptr<IInputPallette_FLT32> CreateInputPalletteFLT32();

}  // namespace vlm_io
