// The options store: the boolean switches of an analysis.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vlm_defs.h"

namespace vlm {

// Option ids. The table covers 50000 .. 50046; the places of 50000 .. 50002 and
// 50006 .. 50008 hold no option.
constexpr int32_t OPTION_ID_BASE = 50000;
constexpr int32_t OPTION_SLOT_COUNT = 47;
// One past the table. The moving window names it as its cell-level and
// patch-level switch; it holds no record and always reads as false.
constexpr int32_t OPTION_ID_END = OPTION_ID_BASE + OPTION_SLOT_COUNT;  // 50047

constexpr int32_t clBGND_NO_EDGE = 50003;
constexpr int32_t clBGND_ALL_EDGE = 50004;
constexpr int32_t clBGND_PART_EDGE = 50005;
constexpr int32_t pclEDGE_DEPTH_FIXED_USE = 50009;
constexpr int32_t DO_STD_CELL_LEVEL_STATS = 50010;
constexpr int32_t DO_STD_PATCH_LEVEL_STATS = 50011;
constexpr int32_t DO_STD_CLASS_LEVEL_STATS = 50012;
constexpr int32_t DO_STD_LANDS_LEVEL_STATS = 50013;
constexpr int32_t DO_MWA_CELL_LEVEL_STATS = 50014;
constexpr int32_t DO_MWA_CLASS_LEVEL_STATS = 50015;
constexpr int32_t DO_MWA_LANDS_LEVEL_STATS = 50016;
constexpr int32_t AUTO_SAVE_RESULTS = 50017;
constexpr int32_t GENERATE_PATCH_ID_FILE = 50018;
constexpr int32_t DO_NSTD_CELL_LEVEL_STATS = 50019;
constexpr int32_t DO_NSTD_PATCH_LEVEL_STATS = 50020;
constexpr int32_t DO_NSTD_CLASS_LEVEL_STATS = 50021;
constexpr int32_t DO_NSTD_LANDS_LEVEL_STATS = 50022;
constexpr int32_t DO_XUPT_CELL_LEVEL_STATS = 50023;
constexpr int32_t DO_XUPT_PATCH_LEVEL_STATS = 50024;
constexpr int32_t DO_XUPT_CLASS_LEVEL_STATS = 50025;
constexpr int32_t DO_XUPT_LANDS_LEVEL_STATS = 50026;
constexpr int32_t DO_XUNI_CELL_LEVEL_STATS = 50027;
constexpr int32_t DO_XUNI_PATCH_LEVEL_STATS = 50028;
constexpr int32_t DO_XUNI_CLASS_LEVEL_STATS = 50029;
constexpr int32_t DO_XUNI_LANDS_LEVEL_STATS = 50030;
constexpr int32_t DO_XMWA_CELL_LEVEL_STATS = 50031;
constexpr int32_t DO_XMWA_CLASS_LEVEL_STATS = 50032;
constexpr int32_t DO_PUPP_CELL_LEVEL_STATS = 50033;
constexpr int32_t DO_XMWA_LANDS_LEVEL_STATS = 50034;
constexpr int32_t DO_PUPP_PATCH_LEVEL_STATS = 50035;
constexpr int32_t DO_PUPP_CLASS_LEVEL_STATS = 50036;
constexpr int32_t DO_PUPP_LANDS_LEVEL_STATS = 50037;
constexpr int32_t DO_RNOV_CELL_LEVEL_STATS = 50038;
constexpr int32_t DO_RNOV_PATCH_LEVEL_STATS = 50039;
constexpr int32_t DO_RNOV_CLASS_LEVEL_STATS = 50040;
constexpr int32_t DO_RNOV_LANDS_LEVEL_STATS = 50041;
constexpr int32_t DO_RWOV_CELL_LEVEL_STATS = 50042;
constexpr int32_t DO_RWOV_PATCH_LEVEL_STATS = 50043;
constexpr int32_t DO_RWOV_CLASS_LEVEL_STATS = 50044;
constexpr int32_t DO_RWOV_LANDS_LEVEL_STATS = 50045;
constexpr int32_t PUPP_USE_GRID = 50046;
// The moving window's cell-level and patch-level switches (always off).
constexpr int32_t DO_XMWA_NO_LEVEL_STATS = OPTION_ID_END;

// Text answered by the name lookups of every store for a place past the table.
extern const wchar_t* const BAD_ID_VALUE;  // "BAD_ID_VALUE"
// Exception object (a plain narrow string) of a number that is neither an id
// of the store's range nor an index.
extern const char* const BAD_ID_OR_INDEX;  // "Bad id or index"

// The place of a parameter or metric given by id or by index: id - base when
// that lies in 0..9999, else the number itself when it lies in 0..9999;
// throws BAD_ID_OR_INDEX (the plain narrow text) for any other number.
int32_t IdOrIndexToPlace(int32_t id_or_index, int32_t base);

// One option.
class CParameter_Option {
public:
    explicit CParameter_Option(const std::wstring& name, bool value = false);
    const std::wstring& get_Name() const { return m_Name; }
    bool get_Value() const { return m_Value; }
    // Notifies the change tracker (true) first when the value really changes.
    void set_Value(bool value);

private:
    std::wstring m_Name;
    bool m_Value;
};

class IOptions {
public:
    // 1, or 4 when the record's setter raised an error; 10 for an id without record.
    virtual int32_t set_Value(int32_t id, bool value) = 0;
    // 1; for an id without record the value is false and the status 10, except
    // OPTION_ID_END which answers false with status 1.
    virtual int32_t get_Value(int32_t id, bool& value) const = 0;
    // Throw std::runtime_error("Bad option id: %d") for any status other than 1.
    virtual void set_ValueOrThrow(int32_t id, bool value) = 0;
    virtual bool get_ValueOrThrow(int32_t id) const = 0;
    // Name by id (50000 + place) or by index (place); "BAD_ID_VALUE" past the
    // table; throws BAD_ID_OR_INDEX (const char*) for other numbers.
    virtual std::wstring get_NameOf(int32_t id_or_index) const = 0;
    // Ids in creation order.
    virtual const std::vector<int32_t>& get_Ids() const = 0;
    virtual ~IOptions() = default;
};

std::shared_ptr<IOptions> create_Options();

}  // namespace vlm
