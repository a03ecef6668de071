/*
 * Keeps the analysis's boolean options in a fixed table indexed by id minus OPTION_ID_BASE, which
 * the constructor fills once from kOptions. It also supplies the id-or-index translation that the
 * numerics store uses for names. A CParameter_Option notifies the change tracker before it stores
 * a changed value. COptions reports lookups as status codes (vlmSuccess, vlmFailure,
 * vlmSetterError), and its OrThrow forms turn any other status into std::runtime_error. Slots
 * without a definition stay null and are treated as unknown ids.
 */
#include "options.h"

#include <array>
#include <stdexcept>
#include <string>

#include <boost/format.hpp>

#include "vlm_services.h"

namespace vlm {

const wchar_t* const BAD_ID_VALUE = L"BAD_ID_VALUE";
const char* const BAD_ID_OR_INDEX = "Bad id or index";

// The number is tried as an id first (base to base + 9999), then as a plain index from 0 to 9999;
// anything else throws the const char* BAD_ID_OR_INDEX. With base 30000, both 30005 and 5 give 5,
// and 45000 throws. The 64-bit subtraction keeps extreme ids from overflowing.
int32_t IdOrIndexToPlace(int32_t id_or_index, int32_t base) {
    const int64_t shifted = static_cast<int64_t>(id_or_index) - base;
    if (shifted >= 0 && shifted <= 9999) return static_cast<int32_t>(shifted);
    if (id_or_index >= 0 && id_or_index <= 9999) return id_or_index;
    throw BAD_ID_OR_INDEX;
}

CParameter_Option::CParameter_Option(const std::wstring& name, bool value) : m_Name(name), m_Value(value) {}

// Only a real change notifies the tracker, and it does so before the store, so a throwing
// notification leaves the old value in place.
void CParameter_Option::set_Value(bool value) {
    if (value != m_Value) {
        auto tracker = get_ChangeTracker();
        if (tracker) tracker->NotifyChange(true);
    }
    m_Value = value;
}

namespace {

struct OptionDefinition {
    int32_t id;
    const wchar_t* name;
};

// Creation order of the options; every default is false.
const OptionDefinition kOptions[] = {
    {clBGND_NO_EDGE, L"clBGND_NO_EDGE"},
    {clBGND_ALL_EDGE, L"clBGND_ALL_EDGE"},
    {clBGND_PART_EDGE, L"clBGND_PART_EDGE"},
    {pclEDGE_DEPTH_FIXED_USE, L"pclEDGE_DEPTH_FIXED_USE"},
    {DO_STD_CELL_LEVEL_STATS, L"DO_STD_CELL_LEVEL_STATS"},
    {DO_STD_PATCH_LEVEL_STATS, L"DO_STD_PATCH_LEVEL_STATS"},
    {DO_STD_CLASS_LEVEL_STATS, L"DO_STD_CLASS_LEVEL_STATS"},
    {DO_STD_LANDS_LEVEL_STATS, L"DO_STD_LANDS_LEVEL_STATS"},
    {DO_MWA_CELL_LEVEL_STATS, L"DO_MWA_CELL_LEVEL_STATS"},
    {DO_MWA_CLASS_LEVEL_STATS, L"DO_MWA_CLASS_LEVEL_STATS"},
    {DO_MWA_LANDS_LEVEL_STATS, L"DO_MWA_LANDS_LEVEL_STATS"},
    {AUTO_SAVE_RESULTS, L"AUTO_SAVE_RESULTS"},
    {GENERATE_PATCH_ID_FILE, L"GENERATE_PATCH_ID_FILE"},
    {DO_NSTD_CELL_LEVEL_STATS, L"DO_NSTD_CELL_LEVEL_STATS"},
    {DO_NSTD_PATCH_LEVEL_STATS, L"DO_NSTD_PATCH_LEVEL_STATS"},
    {DO_NSTD_CLASS_LEVEL_STATS, L"DO_NSTD_CLASS_LEVEL_STATS"},
    {DO_NSTD_LANDS_LEVEL_STATS, L"DO_NSTD_LANDS_LEVEL_STATS"},
    {DO_XUPT_CELL_LEVEL_STATS, L"DO_XUPT_CELL_LEVEL_STATS"},
    {DO_XUPT_PATCH_LEVEL_STATS, L"DO_XUPT_PATCH_LEVEL_STATS"},
    {DO_XUPT_CLASS_LEVEL_STATS, L"DO_XUPT_CLASS_LEVEL_STATS"},
    {DO_XUPT_LANDS_LEVEL_STATS, L"DO_XUPT_LANDS_LEVEL_STATS"},
    {DO_XUNI_CELL_LEVEL_STATS, L"DO_XUNI_CELL_LEVEL_STATS"},
    {DO_XUNI_PATCH_LEVEL_STATS, L"DO_XUNI_PATCH_LEVEL_STATS"},
    {DO_XUNI_CLASS_LEVEL_STATS, L"DO_XUNI_CLASS_LEVEL_STATS"},
    {DO_XUNI_LANDS_LEVEL_STATS, L"DO_XUNI_LANDS_LEVEL_STATS"},
    {DO_XMWA_CELL_LEVEL_STATS, L"DO_XMWA_CELL_LEVEL_STATS"},
    {DO_XMWA_CLASS_LEVEL_STATS, L"DO_XMWA_CLASS_LEVEL_STATS"},
    {DO_PUPP_CELL_LEVEL_STATS, L"DO_PUPP_CELL_LEVEL_STATS"},
    {DO_XMWA_LANDS_LEVEL_STATS, L"DO_XMWA_LANDS_LEVEL_STATS"},
    {DO_PUPP_PATCH_LEVEL_STATS, L"DO_PUPP_PATCH_LEVEL_STATS"},
    {DO_PUPP_CLASS_LEVEL_STATS, L"DO_PUPP_CLASS_LEVEL_STATS"},
    {DO_PUPP_LANDS_LEVEL_STATS, L"DO_PUPP_LANDS_LEVEL_STATS"},
    {DO_RNOV_CELL_LEVEL_STATS, L"DO_RNOV_CELL_LEVEL_STATS"},
    {DO_RNOV_PATCH_LEVEL_STATS, L"DO_RNOV_PATCH_LEVEL_STATS"},
    {DO_RNOV_CLASS_LEVEL_STATS, L"DO_RNOV_CLASS_LEVEL_STATS"},
    {DO_RNOV_LANDS_LEVEL_STATS, L"DO_RNOV_LANDS_LEVEL_STATS"},
    {DO_RWOV_CELL_LEVEL_STATS, L"DO_RWOV_CELL_LEVEL_STATS"},
    {DO_RWOV_PATCH_LEVEL_STATS, L"DO_RWOV_PATCH_LEVEL_STATS"},
    {DO_RWOV_CLASS_LEVEL_STATS, L"DO_RWOV_CLASS_LEVEL_STATS"},
    {DO_RWOV_LANDS_LEVEL_STATS, L"DO_RWOV_LANDS_LEVEL_STATS"},
    {PUPP_USE_GRID, L"PUPP_USE_GRID"},
};

}  // namespace

class COptions : public IOptions {
public:
    // Each row lands in slot id minus OPTION_ID_BASE; slots that no row names stay null and behave
    // as unknown ids. m_Ids keeps the row order.
    COptions() {
        dbg_Checkpoint(1040);
        for (const auto& def : kOptions) {
            m_Table[static_cast<size_t>(def.id - OPTION_ID_BASE)] = std::make_shared<CParameter_Option>(def.name);
            m_Ids.push_back(def.id);
        }
    }

    int32_t set_Value(int32_t id, bool value) override {
        CParameter_Option* record = find(id);
        if (!record) return vlmFailure;
        // An exception from the record's setter, such as one from the change tracker, becomes
        // vlmSetterError.
        try {
            record->set_Value(value);
        } catch (...) {
            return vlmSetterError;
        }
        return vlmSuccess;
    }

    int32_t get_Value(int32_t id, bool& value) const override {
        value = false;
        const CParameter_Option* record = find(id);
        // value is already false here. An id without a record fails, except OPTION_ID_END itself,
        // which succeeds and reads false.
        if (!record) return id == OPTION_ID_END ? vlmSuccess : vlmFailure;
        value = record->get_Value();
        return vlmSuccess;
    }

    void set_ValueOrThrow(int32_t id, bool value) override {
        // Any non-success status, including vlmSetterError, turns into the same bad-id message.
        if (set_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
    }

    bool get_ValueOrThrow(int32_t id) const override {
        bool value = false;
        if (get_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
        return value;
    }

    std::wstring get_NameOf(int32_t x) const override {
        // This is the same lookup as in the numerics store: a place past OPTION_SLOT_COUNT or an
        // empty slot gives BAD_ID_VALUE, and IdOrIndexToPlace may throw.
        const int32_t place = IdOrIndexToPlace(x, OPTION_ID_BASE);
        if (place >= OPTION_SLOT_COUNT) return BAD_ID_VALUE;
        const auto& record = m_Table[static_cast<size_t>(place)];
        return record ? record->get_Name() : std::wstring(BAD_ID_VALUE);
    }

    const std::vector<int32_t>& get_Ids() const override { return m_Ids; }

private:
    static std::string bad_id(int32_t id) { return (boost::format("Bad option id: %d") % id).str(); }

    CParameter_Option* find(int32_t id) const {
        // The 64-bit subtraction keeps id minus base from overflowing; anything outside the table
        // counts as having no record.
        const int64_t place = static_cast<int64_t>(id) - OPTION_ID_BASE;
        if (place < 0 || place >= OPTION_SLOT_COUNT) return nullptr;
        return m_Table[static_cast<size_t>(place)].get();
    }

    // Slot i holds id OPTION_ID_BASE + i.
    std::array<std::shared_ptr<CParameter_Option>, OPTION_SLOT_COUNT> m_Table;
    std::vector<int32_t> m_Ids;
};

std::shared_ptr<IOptions> create_Options() { return std::make_shared<COptions>(); }

}  // namespace vlm
