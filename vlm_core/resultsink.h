// The receiver of metric values: the analyst writes every value it computes
// into a result sink. Keys: the census index of the class (not its class
// value), the patch id and the metric id (10000 + catalogue index). A class
// row uses patch key -1; the landscape row uses class key -1 and patch key -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlm {

// One value of a row handed over whole: metric id, result kind (1 real,
// 2 name index, 3 whole number, 4 not available) and the value.
struct SinkValue {
    int32_t metricId;
    uint8_t kind;
    double value;
};

class IResultSink {
public:
    // Marks the value of (class, patch, metric) as not available ("N/A").
    virtual void SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) = 0;
    // Stores a name: index is one that RegisterName returned.
    virtual void SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) = 0;
    // Stores a text value (no writer of the core uses it).
    virtual void SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& text) = 0;
    // Stores a real value.
    virtual void SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) = 0;
    // Stores a whole number.
    virtual void SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) = 0;
    // Adds a name to the sink's name table; answers its index (0, 1, 2 ... in
    // call order; the same name registered twice gets two indices).
    virtual int32_t RegisterName(const std::wstring& name) = 0;
    // Stores the values of one row in order, as the setters one by one
    // would; a sink that holds rows side by side takes them in one step.
    virtual void SetRow(int32_t classKey, int32_t patchKey, const SinkValue* values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const SinkValue& v = values[i];
            switch (v.kind) {
            case 1: SetDouble(classKey, patchKey, v.metricId, v.value); break;
            case 2: SetInt(classKey, patchKey, v.metricId, static_cast<int32_t>(v.value)); break;
            case 3: SetInt2(classKey, patchKey, v.metricId, static_cast<int32_t>(v.value)); break;
            default: SetNotAvailable(classKey, patchKey, v.metricId); break;
            }
        }
    }
    // Stores `rows` rows of `count` values each, as SetRow row by row: row r
    // has the keys classKeys[r], patchKeys[r] and the values
    // values[r * count] to values[r * count + count - 1]. Every row holds the
    // same metric ids in the same order.
    virtual void SetRows(size_t rows, const int32_t* classKeys, const int32_t* patchKeys, const SinkValue* values,
                         size_t count) {
        for (size_t r = 0; r < rows; ++r) SetRow(classKeys[r], patchKeys[r], values + r * count, count);
    }
    // A hint: about count more values are coming as whole rows.
    virtual void ReserveRowValues(size_t /*count*/) {}
    // Room for `rows` new rows holding the ids of `first` (count values, the
    // ids of the row stored last), for the caller to write in place, on any
    // thread: value i of row r goes to values[at + r * count + i] and its
    // kind to kinds[at + r * count + i]. The room holds anything until then
    // and stays valid until the sink is next called. False, with nothing
    // stored, when the sink cannot give such room (rows it holds already, a
    // sink without room of its own): the caller then stores the rows through
    // SetRows.
    virtual bool PlaceRows(size_t /*rows*/, const int32_t* /*classKeys*/, const int32_t* /*patchKeys*/,
                           const SinkValue* /*first*/, size_t /*count*/, double*& /*values*/, uint8_t*& /*kinds*/,
                           uint64_t& /*at*/) {
        return false;
    }
    virtual ~IResultSink() = default;
};

}  // namespace vlm
