/*
 * Implements the strings store as a fixed array indexed by id minus STRING_ID_BASE. The
 * constructor fills it once from kStrings, each record starting with empty text. Lookups by id go
 * through find, which gives null outside the table and for slots without a record. set_Value and
 * get_Value turn a missing record into vlmFailure and any exception into vlmSetterError. The
 * OrThrow forms raise std::runtime_error for any other status.
 */
#include "vlm_strings.h"

#include <array>
#include <stdexcept>
#include <string>

#include <boost/format.hpp>

#include "options.h"
#include "vlm_services.h"

namespace vlm {

CParameter_String::CParameter_String(const std::wstring& name, const std::wstring& value)
    : m_Name(name), m_Value(value) {}

void CParameter_String::set_Value(const std::wstring& value) {
    // The same text leaves the tracker unnotified, but the assignment below still runs.
    if (value != m_Value) {
        auto tracker = get_ChangeTracker();
        if (tracker) tracker->NotifyChange(true);
    }
    m_Value = value;
}

namespace {

struct StringDefinition {
    int32_t id;
    const wchar_t* name;
};

// Creation order of the strings; every default is the empty text.
const StringDefinition kStrings[] = {
    {pclTABLE_PATH_EDGE_DEPTH, L"pclTABLE_PATH_EDGE_DEPTH"},
    {pclTABLE_PATH_EDGE_CONTRAST, L"pclTABLE_PATH_EDGE_CONTRAST"},
    {pclTABLE_PATH_SIMILARITY, L"pclTABLE_PATH_SIMILARITY"},
    {pclTABLE_PATH_RESISTANCE, L"pclTABLE_PATH_RESISTANCE"},
    {pclTABLE_PATH_CLASS_DESCRIPTORS, L"pclTABLE_PATH_CLASS_DESCRIPTORS"},
    {OUTPUT_FOLDER_PATH, L"OUTPUT_FOLDER_PATH"},
    {PUPP_GRID_INFO, L"PUPP_GRID_INFO"},
    {PUPP_TABLE_PATH, L"PUPP_TABLE_PATH"},
    {XUPT_GRID_INFO, L"XUPT_GRID_INFO"},
};

}  // namespace

class CStrings : public IStrings {
public:
    CStrings() {
        dbg_Checkpoint(1060);
        for (const auto& def : kStrings) {
            // For example, pclTABLE_PATH_EDGE_DEPTH (60001) lands in slot 1; slot 0 is never
            // filled, so find(60000) gives null.
            m_Table[static_cast<size_t>(def.id - STRING_ID_BASE)] = std::make_shared<CParameter_String>(def.name);
            // m_Ids keeps the order of kStrings, which get_Ids hands back.
            m_Ids.push_back(def.id);
        }
    }

    int32_t set_Value(int32_t id, const std::wstring& value) override {
        CParameter_String* record = find(id);
        if (!record) return vlmFailure;
        try {
            record->set_Value(value);
        } catch (...) {
            return vlmSetterError;
        }
        return vlmSuccess;
    }

    int32_t get_Value(int32_t id, std::wstring& value) const override {
        const CParameter_String* record = find(id);
        try {
            if (!record) {
                // The output is cleared so a caller never keeps stale text after a failure.
                value.clear();
                return vlmFailure;
            }
            value = record->get_Value();
        } catch (...) {
            return vlmSetterError;
        }
        return vlmSuccess;
    }

    void set_ValueOrThrow(int32_t id, const std::wstring& value) override {
        if (set_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
    }

    std::wstring get_ValueOrThrow(int32_t id) const override {
        std::wstring value;
        if (get_Value(id, value) != vlmSuccess) throw std::runtime_error(bad_id(id));
        return value;
    }

    std::wstring get_NameOf(int32_t x) const override {
        const int32_t place = IdOrIndexToPlace(x, STRING_ID_BASE);
        // A place at or past the table end yields BAD_ID_VALUE. An empty slot such as place 0
        // yields it too, below.
        if (place >= STRING_SLOT_COUNT) return BAD_ID_VALUE;
        const auto& record = m_Table[static_cast<size_t>(place)];
        return record ? record->get_Name() : std::wstring(BAD_ID_VALUE);
    }

    const std::vector<int32_t>& get_Ids() const override { return m_Ids; }

private:
    // The message is a narrow string because std::runtime_error takes one.
    static std::string bad_id(int32_t id) { return (boost::format("Bad string id: %d") % id).str(); }

    CParameter_String* find(int32_t id) const {
        // Widening first keeps the subtraction from overflowing for ids near the int32 minimum.
        // For example, id 60010 gives place 10, which is rejected, and id 59999 gives -1.
        const int64_t place = static_cast<int64_t>(id) - STRING_ID_BASE;
        if (place < 0 || place >= STRING_SLOT_COUNT) return nullptr;
        return m_Table[static_cast<size_t>(place)].get();
    }

    std::array<std::shared_ptr<CParameter_String>, STRING_SLOT_COUNT> m_Table;
    std::vector<int32_t> m_Ids;
};

std::shared_ptr<IStrings> create_Strings() { return std::make_shared<CStrings>(); }

}  // namespace vlm
