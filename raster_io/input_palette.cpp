// Input palettes: one entry per driver, with the record the input dialog edits.
#include "input_palette.h"

#include "vlm_core/grd_batch.h"
#include "vlm_core/layer_info.h"

namespace vlm_io {

namespace {

// The null pointer's type alone picks the overload, so the palette template gets the default
// integer or real record of its driver.
spLayerInfoINT32 DefaultRecord(IIODrv& driver, const InputPallette_ItemINT32*) { return driver.NewLayerInfoINT32(); }
spLayerInfoFLT32 DefaultRecord(IIODrv& driver, const InputPallette_ItemFLT32*) { return driver.NewLayerInfoFLT32(); }

}  // namespace

// One implementation for both palettes.
template <typename Interface, typename ItemT>
class CInputPallette : public Interface {
public:
    using spItem = std::shared_ptr<ItemT>;

    void set_Selection(int32_t index) override { m_Selection = index; }
    int32_t get_Selection() const override { return m_Selection; }
    void AddDriver(spIODrv driver) override {
        auto item = std::make_shared<ItemT>();
        item->m_Driver = driver;
        item->m_LayerInfo = DefaultRecord(*driver, static_cast<const ItemT*>(nullptr));
        // The running count is the next key, so entries hold the keys 0 up to the count less one,
        // matching get_IdxBegin of 0.
        m_Items[m_Count] = item;
        ++m_Count;
    }
    int32_t get_IdxBegin() const override { return 0; }
    int64_t get_Count() const override { return static_cast<int64_t>(m_Count); }
    // An index with no entry, the unselected -1 among them, gives an empty pointer.
    spItem get_Item(int32_t index) const override {
        auto it = m_Items.find(index);
        return it == m_Items.end() ? spItem() : it->second;
    }
    spItem get_SelectedItem() const override { return get_Item(m_Selection); }

private:
    int32_t m_Selection = -1;
    int32_t m_Count = 0;
    std::map<int32_t, spItem> m_Items;
};

spLayerInfoINT32 RecordForNewFile(const InputPallette_ItemINT32& entry) {
    // With no driver to make a fresh record, the entry's own record comes back, the same shared
    // object rather than a copy.
    if (!entry.m_Driver) return entry.m_LayerInfo;
    IIODrv& driver = *entry.m_Driver;
    spLayerInfoINT32 record = driver.NewLayerInfoINT32();
    if (const LayerInfoINT32* given = entry.m_LayerInfo.get()) {
        // One row per field: whether the file states it, the bit a batch
        // line writes as "x" for it, and how the user's value is kept.
        struct Field {
            bool from_file;
            uint32_t x_bit;
            // Copies one field of the user's record into the fresh one.
            void (*keep)(LayerInfoINT32& to, const LayerInfoINT32& from);
        };
        const Field fields[] = {
            {driver.FileHasCellSize(), vlm::bxCellSize,
             [](LayerInfoINT32& to, const LayerInfoINT32& from) { to.set_CellSize(from.get_CellSize()); }},
            {driver.FileHasRowCount(), vlm::bxRows,
             [](LayerInfoINT32& to, const LayerInfoINT32& from) { to.set_RowCount(from.get_RowCount()); }},
            {driver.FileHasColumnCount(), vlm::bxCols,
             [](LayerInfoINT32& to, const LayerInfoINT32& from) { to.set_ColCount(from.get_ColCount()); }},
            {driver.FileHasNoData(), vlm::bxNoData,
             [](LayerInfoINT32& to, const LayerInfoINT32& from) { to.set_NoDataValue(from.get_NoDataValue()); }},
            {driver.FileHasBackground(), 0u,
             [](LayerInfoINT32& to, const LayerInfoINT32& from) {
                 // Background carries no "x" bit, so a file that states it adds nothing to the
                 // mask, and a user's background is copied only when the driver does not read it
                 // from the file.
                 to.set_BackgroundValue(from.get_BackgroundValue());
             }},
        };
        uint32_t as_x = 0;
        for (const Field& field : fields) {
            // Each field goes one of two ways: the file states it and its bit joins the mask, or
            // the user's value is kept. For example, a driver that reads only cell size and
            // no-data marks those two as "x" and copies rows, columns and background from the
            // user's record.
            if (field.from_file)
                as_x |= field.x_bit;
            else
                field.keep(*record, *given);
        }
        // The mask names the fields left to what a batch line's "x" gives them.
        vlm::SetFieldsGivenAsX(*record, as_x);
    }
    return record;
}

std::shared_ptr<IInputPallette_INT32> CreateInputPalletteINT32() {
    // Each call makes a new, empty palette with nothing selected (-1).
    return std::make_shared<CInputPallette<IInputPallette_INT32, InputPallette_ItemINT32>>();
}

std::shared_ptr<IInputPallette_FLT32> CreateInputPalletteFLT32() {
    return std::make_shared<CInputPallette<IInputPallette_FLT32, InputPallette_ItemFLT32>>();
}

}  // namespace vlm_io
