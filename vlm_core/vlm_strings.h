// The strings store: the text parameters of an analysis (paths and grid lines).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

// "BAD_ID_VALUE" and "Bad id or index" (defined with the options store).
extern const wchar_t* const BAD_ID_VALUE;
extern const char* const BAD_ID_OR_INDEX;

// String ids. The table covers 60000 .. 60009; 60000 holds no string.
constexpr int32_t STRING_ID_BASE = 60000;
constexpr int32_t STRING_SLOT_COUNT = 10;
constexpr int32_t STRING_ID_END = STRING_ID_BASE + STRING_SLOT_COUNT;  // 60010

constexpr int32_t pclTABLE_PATH_EDGE_DEPTH = 60001;
constexpr int32_t pclTABLE_PATH_EDGE_CONTRAST = 60002;
constexpr int32_t pclTABLE_PATH_SIMILARITY = 60003;
constexpr int32_t pclTABLE_PATH_RESISTANCE = 60004;
constexpr int32_t pclTABLE_PATH_CLASS_DESCRIPTORS = 60005;
constexpr int32_t OUTPUT_FOLDER_PATH = 60006;
constexpr int32_t PUPP_GRID_INFO = 60007;
constexpr int32_t PUPP_TABLE_PATH = 60008;
constexpr int32_t XUPT_GRID_INFO = 60009;

// One text parameter.
class CParameter_String {
public:
    explicit CParameter_String(const std::wstring& name, const std::wstring& value = std::wstring());
    const std::wstring& get_Name() const { return m_Name; }
    std::wstring get_Value() const { return m_Value; }
    // Notifies the change tracker (true) first when the text really changes
    // (exact, case-sensitive comparison).
    void set_Value(const std::wstring& value);

private:
    std::wstring m_Name;
    std::wstring m_Value;
};

class IStrings {
public:
    // 1, or 4 when an error was raised; 10 for an id without record.
    virtual int32_t set_Value(int32_t id, const std::wstring& value) = 0;
    // 1, or 4 when an error was raised; 10 (empty text) for an id without record.
    virtual int32_t get_Value(int32_t id, std::wstring& value) const = 0;
    // Throw std::runtime_error("Bad string id: %d") for any status other than 1.
    virtual void set_ValueOrThrow(int32_t id, const std::wstring& value) = 0;
    virtual std::wstring get_ValueOrThrow(int32_t id) const = 0;
    // Name by id (60000 + place) or by index (place); "BAD_ID_VALUE" past the
    // table; throws BAD_ID_OR_INDEX (const char*) for other numbers.
    virtual std::wstring get_NameOf(int32_t id_or_index) const = 0;
    // Ids in creation order.
    virtual const std::vector<int32_t>& get_Ids() const = 0;
    virtual ~IStrings() = default;
};

std::shared_ptr<IStrings> create_Strings();

}  // namespace vlm
