// The standard result set: values held in columns per set, printed straight
// into the result files' bytes.
#include "resultsetstd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "adjmatrix.h"
#include "inputfile.h"
#include "metrics.h"
#include "outputfiles.h"
#include "parallel.h"
#include "result_append.h"
#include "result_text.h"
#include "textconv.h"
#include "vlm_defs.h"

namespace vlm {

const wchar_t* const RESULT_CELL_SEPARATOR = L" , ";

namespace {

const char kSeparator[] = " , ";

bool Writable(const std::ofstream& stream) { return stream.is_open() && stream.good(); }

bool FitsWhole(double v) { return v > -2147483649.0 && v < 2147483648.0; }  // false for NaN

// The file a row is printed to: 0 patches, 1 classes, 2 the landscape.
uint8_t FileOfRow(int32_t classKey, int32_t patchKey) { return patchKey != -1 ? 0 : (classKey == -1 ? 2 : 1); }

}  // namespace

// The bytes of one result file on their way into its stream, written through
// a raw pointer: a cell asks for room once and is then printed in place. The
// room is never cleared (every byte handed on was printed first) and grows
// with what is printed, up to a megabyte for a stream: a small set (a tile,
// a sample window) costs a small buffer, taken from the heap that the sets
// before it gave back, and no fresh pages.
class CFileBuffer {
public:
    explicit CFileBuffer(std::ofstream* stream) : m_Stream(stream) {}
    // A buffer of its own that only grows: the text of a block of rows
    // printed on a worker thread, appended to the file's buffer in row order.
    static CFileBuffer InMemory() {
        CFileBuffer buffer(nullptr);
        buffer.m_Grows = true;
        return buffer;
    }
    // Room for n more bytes; what is buffered goes to the stream first when full.
    char* Room(size_t n) {
        if (m_Used + n > m_Size) {
            if (!m_Grows && m_Size >= kStreamRoom) Flush();
            if (m_Used + n > m_Size) Grow(m_Used + n);
        }
        return m_Data.get() + m_Used;
    }
    const char* data() const { return m_Data.get(); }
    size_t size() const { return m_Used; }
    void Done(char* end) { m_Used = static_cast<size_t>(end - m_Data.get()); }
    void Put(const char* text, size_t n) {
        char* p = Room(n);
        std::memcpy(p, text, n);
        Done(p + n);
    }
    // Writes the buffered bytes into the stream (nothing once it has failed).
    void Flush() {
        if (m_Stream != nullptr && m_Used != 0 && m_Stream->is_open() && m_Stream->good())
            m_Stream->write(m_Data.get(), static_cast<std::streamsize>(m_Used));
        m_Used = 0;
    }
    bool open() const { return m_Stream != nullptr || m_Open; }
    // Whether an in-memory buffer stands for a file that is written.
    void set_Open(bool open) { m_Open = open; }
    // Room for n bytes in all, taken at once rather than by doubling.
    void Reserve(size_t n) {
        if (n > m_Size) Resize(n);
    }
    // Empties the buffer, keeping its room.
    void Clear() { m_Used = 0; }
    // The bytes of another buffer after these, written into the stream
    // straight from there when they fill the room left.
    void Write(const CFileBuffer& text) {
        if (m_Stream == nullptr || m_Used + text.size() <= std::max(m_Size, kStreamRoom)) {
            Put(text.data(), text.size());
            return;
        }
        Flush();
        if (m_Stream->is_open() && m_Stream->good())
            m_Stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    static constexpr size_t kStreamRoom = size_t(1) << 20;
    static constexpr size_t kFirstRoom = size_t(1) << 12;

    // At least `need` bytes of room, the bytes held kept: doubled, or up to
    // the stream's megabyte at once when that is more.
    void Grow(size_t need) {
        size_t size = std::max(kFirstRoom, m_Size * 2);
        while (size < need) size *= 2;
        if (!m_Grows && size > kStreamRoom) size = std::max(need, kStreamRoom);
        Resize(size);
    }
    void Resize(size_t size) {
        LargeArray<char> data = MakeLargeArray<char>(size);
        if (m_Used != 0) std::memcpy(data.get(), m_Data.get(), m_Used);
        m_Data = std::move(data);
        m_Size = size;
    }

    std::ofstream* m_Stream;
    LargeArray<char> m_Data;  // m_Size bytes, the first m_Used printed (a large text on large pages)
    size_t m_Size = 0;
    size_t m_Used = 0;
    bool m_Grows = false;
    bool m_Open = false;
};

std::wstring ResultStringDecoder::DecodeIndex(int32_t index) const {
    auto it = m_Names.find(index);
    return it == m_Names.end() ? std::wstring() : it->second;
}

std::wstring ResultStringDecoder::DecodeText(const std::wstring& /*text*/) const { return L"OOPS"; }

CResultsetSTD::CResultsetSTD(int32_t runNumber, const std::wstring& name)
    : m_Layouts(1), m_RunNumber(runNumber), m_Name(name) {}

IResultsetSTDPtr CreateResultsetSTD(int32_t runNumber, const std::wstring& name) {
    return std::make_shared<CResultsetSTD>(runNumber, name);
}

// ---- storage ----

CResultsetSTD::Row& CResultsetSTD::FindOrAddRow(int32_t classKey, int32_t patchKey) {
    if (m_HasLastRow && m_LastClassKey == classKey && m_LastClass->rows[m_LastRow].patchKey == patchKey)
        return m_LastClass->rows[m_LastRow];
    ClassRows& cls = (m_LastClass != nullptr && m_LastClassKey == classKey) ? *m_LastClass : m_Classes[classKey];
    RowList& rows = cls.rows;
    size_t index;
    if (rows.empty() || rows.back().patchKey < patchKey) {
        rows.push_back(Row{patchKey, 0, m_Values.size()});
        index = rows.size() - 1;
    } else {
        auto it = std::lower_bound(rows.begin(), rows.end(), patchKey,
                                   [](const Row& r, int32_t key) { return r.patchKey < key; });
        if (it == rows.end() || it->patchKey != patchKey) it = rows.insert(it, Row{patchKey, 0, m_Values.size()});
        index = static_cast<size_t>(it - rows.begin());
    }
    m_LastClassKey = classKey;
    m_LastClass = &cls;
    m_LastRow = index;
    m_HasLastRow = true;
    return rows[index];
}

const CResultsetSTD::Row* CResultsetSTD::FindRow(int32_t classKey, int32_t patchKey) const {
    auto c = m_Classes.find(classKey);
    if (c == m_Classes.end()) return nullptr;
    const RowList& rows = c->second.rows;
    auto it = std::lower_bound(rows.begin(), rows.end(), patchKey,
                               [](const Row& r, int32_t key) { return r.patchKey < key; });
    return (it == rows.end() || it->patchKey != patchKey) ? nullptr : &*it;
}

uint32_t CResultsetSTD::LayoutAfter(uint32_t layout, int32_t metricId) {
    {
        const Layout& from = m_Layouts[layout];
        if (from.stepTo != 0 && from.stepId == metricId) return from.stepTo;
    }
    const uint64_t key = (static_cast<uint64_t>(layout) << 32) | static_cast<uint32_t>(metricId);
    uint32_t to;
    auto found = m_Steps.find(key);
    if (found != m_Steps.end()) {
        to = found->second;
    } else {
        Layout next;
        next.parent = layout;
        next.lastId = metricId;
        next.size = m_Layouts[layout].size + 1;
        to = static_cast<uint32_t>(m_Layouts.size());
        m_Layouts.push_back(next);
        m_Steps.emplace(key, to);
    }
    m_Layouts[layout].stepId = metricId;
    m_Layouts[layout].stepTo = to;
    return to;
}

const CResultsetSTD::SortedLayout& CResultsetSTD::SortedOf(uint32_t layout) const {
    auto found = m_Sorted.find(layout);
    if (found != m_Sorted.end()) return found->second;
    std::vector<std::pair<int32_t, uint32_t>> pairs(m_Layouts[layout].size);
    for (uint32_t l = layout; m_Layouts[l].size != 0; l = m_Layouts[l].parent)
        pairs[m_Layouts[l].size - 1] = {m_Layouts[l].lastId, m_Layouts[l].size - 1};
    std::sort(pairs.begin(), pairs.end());
    SortedLayout& sorted = m_Sorted[layout];
    sorted.ids.reserve(pairs.size());
    sorted.slots.reserve(pairs.size());
    for (const auto& p : pairs) {
        sorted.ids.push_back(p.first);
        sorted.slots.push_back(p.second);
    }
    return sorted;
}

int64_t CResultsetSTD::FindSlot(uint32_t layout, int32_t metricId) const {
    auto found = m_Sorted.find(layout);
    if (found != m_Sorted.end()) {
        const SortedLayout& sorted = found->second;
        const auto at = std::lower_bound(sorted.ids.begin(), sorted.ids.end(), metricId);
        if (at == sorted.ids.end() || *at != metricId) return -1;
        return sorted.slots[static_cast<size_t>(at - sorted.ids.begin())];
    }
    // A layout still filling: its ids one by one, from the last.
    for (uint32_t l = layout; m_Layouts[l].size != 0; l = m_Layouts[l].parent)
        if (m_Layouts[l].lastId == metricId) return m_Layouts[l].size - 1;
    return -1;
}

uint64_t CResultsetSTD::SlotOf(Row& row, int32_t metricId) {
    const Layout& layout = m_Layouts[row.layout];
    // A remembered step leads only to metrics the row does not hold yet, and
    // so does any step taken before.
    if (!(layout.stepTo != 0 && layout.stepId == metricId) &&
        m_Steps.find((static_cast<uint64_t>(row.layout) << 32) | static_cast<uint32_t>(metricId)) == m_Steps.end()) {
        const int64_t slot = FindSlot(row.layout, metricId);
        if (slot >= 0) return row.offset + static_cast<uint64_t>(slot);
    }
    const size_t n = layout.size;
    if (row.offset + n != m_Values.size()) {
        // The row is not the last one in the arena: it moves to the end.
        if (m_Garbage > (uint64_t(1) << 16) && m_Garbage > m_Values.size() / 2) CompactArena();
        if (row.offset + n != m_Values.size()) {
            const uint64_t from = row.offset;
            m_Values.reserve(m_Values.size() + n + 1);
            m_Kinds.reserve(m_Kinds.size() + n + 1);
            row.offset = m_Values.size();
            for (uint64_t i = 0; i < n; ++i) {
                const double v = m_Values[from + i];
                const uint8_t k = m_Kinds[from + i];
                m_Values.push_back(v);
                m_Kinds.push_back(k);
            }
            m_Garbage += n;
        }
    }
    m_Values.push_back(0.0);
    m_Kinds.push_back(ckEmpty);
    row.layout = LayoutAfter(row.layout, metricId);
    return row.offset + n;
}

void CResultsetSTD::CompactArena() {
    ValueArena values;
    KindArena kinds;
    values.reserve(m_Values.size() - m_Garbage + 1);
    kinds.reserve(m_Values.size() - m_Garbage + 1);
    for (auto& c : m_Classes) {
        for (Row& r : c.second.rows) {
            const size_t n = m_Layouts[r.layout].size;
            const uint64_t offset = values.size();
            values.insert(values.end(), m_Values.begin() + static_cast<std::ptrdiff_t>(r.offset),
                          m_Values.begin() + static_cast<std::ptrdiff_t>(r.offset + n));
            kinds.insert(kinds.end(), m_Kinds.begin() + static_cast<std::ptrdiff_t>(r.offset),
                         m_Kinds.begin() + static_cast<std::ptrdiff_t>(r.offset + n));
            r.offset = offset;
        }
    }
    m_Values.swap(values);
    m_Kinds.swap(kinds);
    m_Garbage = 0;
}

void CResultsetSTD::StoreCell(int32_t classKey, int32_t patchKey, int32_t metricId, uint8_t kind, double value) {
    Row& row = FindOrAddRow(classKey, patchKey);
    const uint64_t slot = SlotOf(row, metricId);
    if (m_Kinds[slot] == ckObject) m_Objects[static_cast<size_t>(m_Values[slot])].reset();
    m_Values[slot] = value;
    m_Kinds[slot] = kind;
    if (classKey > 0 && patchKey > 0) m_HasPatchRows = true;
    if (classKey > 0 && patchKey < 0) m_HasClassRows = true;
    if (classKey < 0 && patchKey < 0) m_HasLandscapeRows = true;
}

void CResultsetSTD::StoreResult(int32_t classKey, int32_t patchKey, int32_t metricId, IResultPtr value) {
    if (!value) {
        StoreCell(classKey, patchKey, metricId, ckEmpty, 0.0);
        return;
    }
    m_Objects.push_back(std::move(value));
    StoreCell(classKey, patchKey, metricId, ckObject, static_cast<double>(m_Objects.size() - 1));
}

void CResultsetSTD::SetNotAvailable(int32_t classKey, int32_t patchKey, int32_t metricId) {
    StoreCell(classKey, patchKey, metricId, rkNotAvailable, 0.0);
}

void CResultsetSTD::SetInt(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t index) {
    StoreCell(classKey, patchKey, metricId, rkName, static_cast<double>(index));
}

void CResultsetSTD::SetText(int32_t classKey, int32_t patchKey, int32_t metricId, const std::wstring& /*text*/) {
    // No writer stores texts; the value refers to the first registered name.
    StoreCell(classKey, patchKey, metricId, rkName, 0.0);
}

void CResultsetSTD::SetDouble(int32_t classKey, int32_t patchKey, int32_t metricId, double value) {
    StoreCell(classKey, patchKey, metricId, rkReal, value);
}

void CResultsetSTD::SetInt2(int32_t classKey, int32_t patchKey, int32_t metricId, int32_t value) {
    StoreCell(classKey, patchKey, metricId, rkWhole, static_cast<double>(value));
}

void CResultsetSTD::SetRow(int32_t classKey, int32_t patchKey, const SinkValue* values, size_t count) {
    Row& row = FindOrAddRow(classKey, patchKey);
    bool known = count != 0 && row.layout == 0 && row.offset == m_Values.size() && m_RowLayout != 0 &&
                 m_RowIds.size() == count;
    for (size_t i = 0; known && i < count; ++i) known = m_RowIds[i] == values[i].metricId;
    if (known) {
        // A new row at the end of the arena with the ids of the last one:
        // the same steps lead to the same layout, so the values are appended.
        row.layout = m_RowLayout;
        const size_t at = m_Values.size();
        m_Values.resize(at + count);
        m_Kinds.resize(at + count);
        double* v = m_Values.data() + at;
        uint8_t* k = m_Kinds.data() + at;
        for (size_t i = 0; i < count; ++i) {
            v[i] = values[i].value;
            k[i] = values[i].kind;
        }
        if (classKey > 0 && patchKey > 0) m_HasPatchRows = true;
        if (classKey > 0 && patchKey < 0) m_HasClassRows = true;
        if (classKey < 0 && patchKey < 0) m_HasLandscapeRows = true;
        return;
    }
    const bool fresh = row.layout == 0 && row.offset == m_Values.size();
    for (size_t i = 0; i < count; ++i) StoreCell(classKey, patchKey, values[i].metricId, values[i].kind, values[i].value);
    // Remembered only when every id took a slot of its own in a row built from nothing.
    const Row* stored = fresh && count != 0 ? FindRow(classKey, patchKey) : nullptr;
    if (stored != nullptr && m_Layouts[stored->layout].size == count) {
        m_RowIds.resize(count);
        for (size_t i = 0; i < count; ++i) m_RowIds[i] = values[i].metricId;
        m_RowLayout = stored->layout;
    } else {
        m_RowLayout = 0;
    }
}

void CResultsetSTD::SetRows(size_t rows, const int32_t* classKeys, const int32_t* patchKeys, const SinkValue* values,
                            size_t count) {
    // Rows new at the end of the arena with the ids of the last whole row
    // take that row's layout at once: their room is given here in row order
    // and filled on all cores. Any other row is stored as SetRow stores it,
    // after the rows before it.
    m_Pending.clear();
    // Every row holds the ids of the first.
    const auto ids_known = [&]() {
        bool known = rows != 0 && count != 0 && m_RowLayout != 0 && m_RowIds.size() == count;
        for (size_t i = 0; known && i < count; ++i) known = m_RowIds[i] == values[i].metricId;
        return known;
    };
    bool known = ids_known();
    uint64_t end = m_Values.size();
    for (size_t r = 0; r < rows; ++r) {
        const SinkValue* row_values = values + r * count;
        if (known) {
            // FindOrAddRow gives a new row the arena's end, which the pending rows move on.
            Row& row = FindOrAddRow(classKeys[r], patchKeys[r]);
            if (row.layout == 0 && row.offset == m_Values.size()) {
                row.offset = end;
                row.layout = m_RowLayout;
                m_Pending.push_back(PendingRow{r, end});
                end += count;
                const int32_t ck = classKeys[r], pk = patchKeys[r];
                if (ck > 0 && pk > 0) m_HasPatchRows = true;
                if (ck > 0 && pk < 0) m_HasClassRows = true;
                if (ck < 0 && pk < 0) m_HasLandscapeRows = true;
                continue;
            }
        }
        StorePendingRows(values, count);
        SetRow(classKeys[r], patchKeys[r], row_values, count);
        end = m_Values.size();
        known = ids_known();
    }
    StorePendingRows(values, count);
}

void CResultsetSTD::StorePendingRows(const SinkValue* values, size_t count) {
    if (m_Pending.empty()) return;
    const size_t at = m_Values.size();
    const size_t total = m_Pending.size() * count;
    m_Values.resize(at + total);
    m_Kinds.resize(at + total);
    double* const v = m_Values.data();
    uint8_t* const k = m_Kinds.data();
    const auto copy = [&](size_t bgn, size_t end) {
        for (size_t p = bgn; p < end; ++p) {
            const SinkValue* from = values + m_Pending[p].source * count;
            double* to_v = v + m_Pending[p].offset;
            uint8_t* to_k = k + m_Pending[p].offset;
            for (size_t i = 0; i < count; ++i) {
                to_v[i] = from[i].value;
                to_k[i] = from[i].kind;
            }
        }
    };
    if (total >= (size_t(1) << 16) && get_ThreadCount() > 1)
        ParallelBlocks(m_Pending.size(), 256, copy);
    else
        copy(0, m_Pending.size());
    m_Pending.clear();
}

bool CResultsetSTD::PlaceRows(size_t rows, const int32_t* classKeys, const int32_t* patchKeys, const SinkValue* first,
                              size_t count, double*& values, uint8_t*& kinds, uint64_t& at) {
    // Only rows new after the last of their class, with the ids of the row
    // stored last, take the room: they then lie side by side at the end of
    // the arena with that row's layout, as SetRows would have put them.
    bool known = count != 0 && m_RowLayout != 0 && m_RowIds.size() == count;
    for (size_t i = 0; known && i < count; ++i) known = m_RowIds[i] == first[i].metricId;
    if (!known) return false;
    {
        int32_t classKey = 0;
        bool have = false;
        int32_t last = 0;      // the last patch key of the class so far
        bool any = false;      // whether the class holds a row so far
        std::map<int32_t, int32_t> seen;  // last keys of the classes left behind
        for (size_t r = 0; r < rows; ++r) {
            if (!have || classKeys[r] != classKey) {
                if (have) seen[classKey] = any ? last : INT32_MIN;
                classKey = classKeys[r];
                have = true;
                auto s = seen.find(classKey);
                auto c = m_Classes.find(classKey);
                any = false;
                if (s != seen.end()) {
                    any = s->second != INT32_MIN;
                    last = s->second;
                } else if (c != m_Classes.end() && !c->second.rows.empty()) {
                    any = true;
                    last = c->second.rows.back().patchKey;
                }
            }
            if (any && patchKeys[r] <= last) return false;
            last = patchKeys[r];
            any = true;
        }
    }
    const uint64_t start = m_Values.size();
    uint64_t end = start;
    for (size_t r = 0; r < rows; ++r) {
        if (r == 0 || classKeys[r] != classKeys[r - 1]) {
            // Room for the class's run of rows at once, and beside them for
            // the class's own row, which follows: filled to its last patch
            // row, the list would double at that row and keep twice its room
            // to the end of the run (4 MiB for 80 000 rows, where a list
            // grown row by row holds 2 MiB), which a later layer analysed
            // again on one thread after more ran out then lacks. Never more
            // than doubling would have given it.
            size_t run = 1;
            while (r + run < rows && classKeys[r + run] == classKeys[r]) ++run;
            RowList& held = m_Classes[classKeys[r]].rows;
            const size_t need = held.size() + run;
            if (need > held.capacity()) {
                size_t doubled = 1;
                while (doubled < need + 1) doubled *= 2;
                held.reserve(std::min(need + need / 8 + 64, doubled));
            }
        }
        Row& row = FindOrAddRow(classKeys[r], patchKeys[r]);
        row.offset = end;
        row.layout = m_RowLayout;
        end += count;
        const int32_t ck = classKeys[r], pk = patchKeys[r];
        if (ck > 0 && pk > 0) m_HasPatchRows = true;
        if (ck > 0 && pk < 0) m_HasClassRows = true;
        if (ck < 0 && pk < 0) m_HasLandscapeRows = true;
    }
    m_Values.resize(end);
    m_Kinds.resize(end);
    values = m_Values.data();
    kinds = m_Kinds.data();
    at = start;
    return true;
}

void CResultsetSTD::ReserveRowValues(size_t count) {
    // Room at once rather than by doubling: no copying of the arena and no
    // page touched twice while a whole landscape's patch rows come in. The
    // rows after them (class and landscape rows) fit in the slack, so the
    // full arena is never copied; room not written to costs no memory.
    const size_t room = count + count / 8 + (size_t(1) << 16);
    m_Values.reserve(m_Values.size() + room);
    m_Kinds.reserve(m_Kinds.size() + room);
}

std::wstring NameForResultFile(const std::wstring& name) {
    const bool control = std::any_of(name.begin(), name.end(), [](wchar_t c) {
        const auto v = static_cast<uint32_t>(c);
        return v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0);
    });
    return control ? EscapeControls(name) : name;
}

int32_t CResultsetSTD::RegisterName(const std::wstring& name) {
    const int32_t index = static_cast<int32_t>(m_Names.size());
    m_Names[index] = NameForResultFile(name);
    return index;
}

// ---- reading ----

std::vector<int32_t> CResultsetSTD::GetClassKeys() const {
    std::vector<int32_t> keys;
    for (const auto& c : m_Classes)
        if (c.first > 0) keys.push_back(c.first);
    return keys;
}

std::vector<int32_t> CResultsetSTD::GetRowKeys(int32_t classKey) const {
    std::vector<int32_t> keys;
    auto c = m_Classes.find(classKey);
    if (c == m_Classes.end()) return keys;
    keys.reserve(c->second.rows.size());
    for (const Row& r : c->second.rows) keys.push_back(r.patchKey);
    return keys;
}

std::vector<int32_t> CResultsetSTD::GetRecord(int32_t classKey, int32_t patchKey) const {
    const Row* row = FindRow(classKey, patchKey);
    if (row == nullptr) return {};
    return SortedOf(row->layout).ids;
}

IResultPtr CResultsetSTD::MakeResult(uint64_t slot) const {
    const uint8_t kind = m_Kinds[slot];
    const double v = m_Values[slot];
    switch (kind) {
    case ckEmpty: return IResultPtr();
    case ckObject: return m_Objects[static_cast<size_t>(v)];
    case rkName: return CreateResult(m_RunNumber, rkName, 0.0, static_cast<int32_t>(v));
    default: return CreateResult(m_RunNumber, kind, v);
    }
}

IResultPtr CResultsetSTD::GetResult(int32_t classKey, int32_t patchKey, int32_t metricId) const {
    const Row* row = FindRow(classKey, patchKey);
    if (row == nullptr) return IResultPtr();
    const int64_t slot = FindSlot(row->layout, metricId);
    if (slot < 0) return IResultPtr();
    return MakeResult(row->offset + static_cast<uint64_t>(slot));
}

std::wstring CResultsetSTD::FormatResult(int32_t classKey, int32_t patchKey, int32_t metricId) {
    try {
        Row& row = FindOrAddRow(classKey, patchKey);
        const uint64_t slot = SlotOf(row, metricId);  // a triple never stored becomes an empty entry
        const double v = m_Values[slot];
        switch (m_Kinds[slot]) {
        case ckEmpty: return L"R_ERR";
        case rkReal: return FormatFixed4(v, 12);
        case rkWhole: return FormatWhole(ResultWholeNumber(v), 12);
        case rkNotAvailable: return L"N/A";
        case rkName: return ResultStringDecoder(m_Names).DecodeIndex(static_cast<int32_t>(v));
        default: {
            const IResultPtr& value = m_Objects[static_cast<size_t>(v)];
            if (!value) return L"R_ERR";
            ResultStringDecoder decoder(m_Names);
            return value->Format(decoder, -1);
        }
        }
    } catch (...) {
        return L"ERR";
    }
}

bool CResultsetSTD::HasLevelRows(int32_t level) const {
    switch (level) {
    case mlPatch: return m_HasPatchRows;
    case mlClass: return m_HasClassRows;
    case mlLandscape: return m_HasLandscapeRows;
    default: return false;
    }
}

// ---- writing ----

std::vector<std::string> CResultsetSTD::NamesUtf8() const {
    // Indices are 0, 1, 2 ... in registration order.
    std::vector<std::string> names(m_Names.empty() ? 0 : static_cast<size_t>(m_Names.rbegin()->first) + 1);
    for (const auto& n : m_Names)
        if (n.first >= 0) names[static_cast<size_t>(n.first)] = ToUtf8(n.second);
    return names;
}

void CResultsetSTD::PutCell(CFileBuffer& out, uint64_t slot, const std::vector<std::string>& names) {
    const double v = m_Values[slot];
    switch (m_Kinds[slot]) {
    case ckEmpty: out.Put("R_ERR", 5); break;
    case rkReal: {
        char* p = out.Room(PutRoom(12));
        out.Done(PutFixed4(p, v, 12));
        break;
    }
    case rkWhole:
        if (FitsWhole(v)) {
            char* p = out.Room(PutRoom(12));
            out.Done(PutWhole(p, static_cast<int32_t>(v), 12));
        } else {
            out.Put("ERR", 3);
        }
        break;
    case rkNotAvailable: out.Put("N/A", 3); break;
    case rkName: {
        const int32_t index = static_cast<int32_t>(v);
        if (index >= 0 && static_cast<size_t>(index) < names.size()) {
            const std::string& name = names[static_cast<size_t>(index)];
            out.Put(name.data(), name.size());
        }
        break;
    }
    default: {
        const IResultPtr& value = m_Objects[static_cast<size_t>(v)];
        if (!value) {
            out.Put("R_ERR", 5);
            break;
        }
        std::string text;
        try {
            ResultStringDecoder decoder(m_Names);
            text = ToUtf8(value->Format(decoder, -1));
        } catch (...) {
            text = "ERR";
        }
        out.Put(text.data(), text.size());
    }
    }
}

void CResultsetSTD::WriteHeader(std::ofstream& stream, int32_t level) const {
    if (!Writable(stream)) return;
    for (const auto& c : m_Classes) {
        for (const Row& r : c.second.rows) {
            bool ofLevel = false;
            if (level == mlPatch) ofLevel = c.first != -1 && r.patchKey != -1;
            else if (level == mlClass) ofLevel = c.first != -1 && r.patchKey == -1;
            else if (level == mlLandscape) ofLevel = c.first == -1 && r.patchKey == -1;
            if (!ofLevel || m_Layouts[r.layout].size == 0) continue;
            std::wstring line;
            bool first = true;
            for (int32_t id : SortedOf(r.layout).ids) {
                if (!first) line += RESULT_CELL_SEPARATOR;
                first = false;
                line += get_MetricAcronym(id);
            }
            line += L"\n";
            WriteResultText(stream, line);
            return;
        }
    }
}

bool CResultsetSTD::WriteResultRows(std::ofstream& adjacency, std::ofstream& /*cell*/, std::ofstream& patch,
                                    std::ofstream& cls, std::ofstream& land) {
    return WriteRows(adjacency, patch, cls, land, std::wstring());
}

bool CResultsetSTD::WriteRows(std::ofstream& adjacency, std::ofstream& patch, std::ofstream& cls, std::ofstream& land,
                              const std::wstring& patchPath) {
    if (Writable(adjacency) && m_Adjacency) WriteResultText(adjacency, m_Adjacency->get_Text());

    std::ofstream* const patchOut = Writable(patch) ? &patch : nullptr;
    std::ofstream* const classOut = Writable(cls) ? &cls : nullptr;
    std::ofstream* const landOut = Writable(land) ? &land : nullptr;
    if (patchOut == nullptr && classOut == nullptr && landOut == nullptr) return true;

    const std::vector<std::string> names = NamesUtf8();
    CFileBuffer patchText(patchOut), classText(classOut), landText(landOut);
    CFileBuffer* const files[3] = {&patchText, &classText, &landText};
    const auto print = [&](CFileBuffer& text, const PrintItem& item) { PrintRow(text, item, names); };

    // Large sets (a whole landscape's patches) are printed on all cores in
    // blocks of rows, and each block is written as soon as it and every block
    // before it are printed: writing the patch file, which runs on one core,
    // starts with the first block and never waits for a wave of them. The
    // printers run at most a ring of two blocks a thread ahead of the writer,
    // enough to keep it busy, as printing outruns it. Values held as result
    // objects format themselves (and may keep their text), so a set holding
    // any is printed on this thread.
    const size_t threads = static_cast<size_t>(get_ThreadCount());
    const size_t row_count = RowCount();
    if (threads > 1 && m_Objects.empty() && row_count >= 4 * kBlockRows) {
        // The rows in file order are the classes' rows one class after the
        // other: a block is found from the classes' row counts alone, and
        // its printer walks the rows itself, so that no pass over every row
        // comes before the first block.
        struct Span {
            int32_t classKey;
            const RowList* rows;
            size_t first;  // the index of its first row among all rows
        };
        std::vector<Span> spans;
        {
            size_t first = 0;
            for (const auto& c : m_Classes) {
                spans.push_back(Span{c.first, &c.second.rows, first});
                first += c.second.rows.size();
            }
        }
        std::mutex sorted_lock;  // the sorted layouts are made on first use
        const auto print_rows = [&](size_t from, size_t to, std::array<CFileBuffer, 3>& text) {
            size_t s = 0;
            while (s + 1 < spans.size() && spans[s + 1].first <= from) ++s;
            uint32_t last_layout = 0;
            const std::vector<uint32_t>* slots = nullptr;
            for (size_t g = from; g < to;) {
                const Span& span = spans[s];
                const size_t i = g - span.first;
                if (i >= span.rows->size()) {
                    ++s;
                    continue;
                }
                const Row& r = (*span.rows)[i];
                ++g;
                // The rows CollectRows takes.
                const uint8_t file = FileOfRow(span.classKey, r.patchKey);
                if (!files[file]->open() || m_Layouts[r.layout].size == 0) continue;
                if (slots == nullptr || r.layout != last_layout) {
                    std::lock_guard<std::mutex> held(sorted_lock);
                    slots = &SortedOf(r.layout).slots;
                    last_layout = r.layout;
                }
                print(text[file], PrintItem{&r, slots, file});
            }
        };
        const size_t block_count = (row_count + kBlockRows - 1) / kBlockRows;
        const size_t ring = std::min(block_count, threads * 2);
        std::vector<std::array<CFileBuffer, 3>> blocks;
        blocks.reserve(ring);
        // A patch block's text is about 16 bytes a value: room for it at
        // once, on large pages, rather than grown through fresh pages.
        const size_t block_bytes = kBlockRows * (m_Values.size() / row_count + 1) * 16;
        for (size_t b = 0; b < ring; ++b) {
            blocks.push_back({CFileBuffer::InMemory(), CFileBuffer::InMemory(), CFileBuffer::InMemory()});
            if (patchOut != nullptr) blocks.back()[0].Reserve(block_bytes);
        }
        // printed[s]: the block held by slot s once printed (block_count while none).
        std::vector<size_t> printed(ring, block_count);
        std::mutex lock;
        std::condition_variable wake;
        size_t written = 0;  // blocks written
        bool stop = false;   // a printer or the writer failed: the others end
        std::atomic<size_t> next{0};
        const auto printer = [&](size_t, size_t) {
            for (;;) {
                const size_t b = next.fetch_add(1);
                if (b >= block_count) return;
                {
                    std::unique_lock<std::mutex> held(lock);
                    wake.wait(held, [&] { return b < written + ring || stop; });
                    if (stop) return;
                }
                std::array<CFileBuffer, 3>& text = blocks[b % ring];
                try {
                    for (CFileBuffer& t : text) t.Clear();
                    print_rows(b * kBlockRows, std::min(row_count, (b + 1) * kBlockRows), text);
                } catch (...) {
                    std::lock_guard<std::mutex> held(lock);
                    stop = true;
                    wake.notify_all();
                    throw;
                }
                std::lock_guard<std::mutex> held(lock);
                printed[b % ring] = b;
                wake.notify_all();
            }
        };
        // The printers run on the pool from a thread of their own; this
        // thread writes.
        std::exception_ptr print_failure;
        CSideThread printing([&] {
            try {
                ParallelBlocks(threads, 1, printer);
            } catch (...) {
                print_failure = std::current_exception();
            }
        });
        const auto halt = [&] {
            {
                std::lock_guard<std::mutex> held(lock);
                stop = true;
                wake.notify_all();
            }
            printing.join();
        };
        // The patch file, the large one, takes the printed blocks in
        // positional writes where it can; else (or from a block it cannot
        // take on) through its stream.
        CFileAppend appended;
        try {
            if (patchOut != nullptr) appended.Begin(*patchOut, patchPath);
            std::vector<std::pair<const char*, size_t>> parts;
            for (size_t b = 0; b < block_count;) {
                // Every block printed in order from b on, at least one.
                size_t end = b;
                {
                    std::unique_lock<std::mutex> held(lock);
                    wake.wait(held, [&] { return printed[b % ring] == b || stop; });
                    if (stop) break;
                    while (end < block_count && end < b + ring && printed[end % ring] == end) ++end;
                }
                int from_file = 0;
                if (appended.active()) {
                    parts.clear();
                    for (size_t k = b; k < end; ++k) parts.emplace_back(blocks[k % ring][0].data(), blocks[k % ring][0].size());
                    if (appended.Append(parts))
                        from_file = 1;
                    else
                        appended.End();
                }
                for (size_t k = b; k < end; ++k)
                    for (int f = from_file; f < 3; ++f)
                        if (blocks[k % ring][f].size() != 0) files[f]->Write(blocks[k % ring][f]);
                std::lock_guard<std::mutex> held(lock);
                for (size_t k = b; k < end; ++k) printed[k % ring] = block_count;
                written = end;
                wake.notify_all();
                b = end;
            }
        } catch (...) {
            halt();
            throw;
        }
        printing.join();
        if (print_failure) std::rethrow_exception(print_failure);  // a printer's failure
        appended.End();
    } else {
        for (const PrintItem& item : CollectRows(files)) print(*files[item.file], item);
    }
    patchText.Flush();
    classText.Flush();
    landText.Flush();
    return true;
}

std::vector<CResultsetSTD::PrintItem> CResultsetSTD::CollectRows(CFileBuffer* const files[3]) const {
    // The rows to print, in file order, each with its file; every sorted
    // layout is made here, so that printing only reads.
    std::vector<PrintItem> items;
    items.reserve(RowCount());
    uint32_t lastLayout = 0;
    const std::vector<uint32_t>* slots = nullptr;
    for (const auto& c : m_Classes) {
        for (const Row& r : c.second.rows) {
            const uint8_t file = FileOfRow(c.first, r.patchKey);
            if (!files[file]->open() || m_Layouts[r.layout].size == 0) continue;
            if (slots == nullptr || r.layout != lastLayout) {
                lastLayout = r.layout;
                slots = &SortedOf(r.layout).slots;
            }
            items.push_back(PrintItem{&r, slots, file});
        }
    }
    return items;
}

void CResultsetSTD::PrintRow(CFileBuffer& text, const PrintItem& item, const std::vector<std::string>& names) {
    // The separators are stored byte by byte: a call of a variable size for
    // every three bytes costs more than the cell printed after it.
    bool first = true;
    for (uint32_t slot : *item.slots) {
        if (!first) {
            char* p = text.Room(3);
            p[0] = kSeparator[0];
            p[1] = kSeparator[1];
            p[2] = kSeparator[2];
            text.Done(p + 3);
        }
        first = false;
        PutCell(text, item.row->offset + slot, names);
    }
    char* p = text.Room(1);
    *p = '\n';
    text.Done(p + 1);
}

size_t CResultsetSTD::RowCount() const {
    size_t rows = 0;
    for (const auto& c : m_Classes) rows += c.second.rows.size();
    return rows;
}

void CResultsetSTD::PrintRows(CFileBuffer* const texts[3]) {
    const std::vector<std::string> names = NamesUtf8();
    for (const PrintItem& item : CollectRows(texts)) PrintRow(*texts[item.file], item, names);
}

namespace {

// Writes the waves of printed sets of a run, in order, on a thread of its own
// while the next wave is printed: the writes into the files are no longer
// waited for between waves. Two waves are held at a time.
class CWaveWriter {
public:
    typedef std::vector<std::array<CFileBuffer, 3>> Wave;
    typedef std::function<void(const Wave&, size_t bgn, size_t end)> WriteFn;
    typedef std::function<std::array<bool, 3>()> StateFn;

    CWaveWriter(WriteFn write, StateFn state) : m_Write(std::move(write)), m_State(std::move(state)) {
        m_Open = m_State();
        try {
            m_Thread = CSideThread([this] { Loop(); });
        } catch (const std::system_error&) {
            m_Inline = true;  // no thread to be had: each wave is written as it is handed
        }
    }
    ~CWaveWriter() { Stop(); }
    CWaveWriter(const CWaveWriter&) = delete;
    CWaveWriter& operator=(const CWaveWriter&) = delete;

    // The buffers of the next wave, once the writer is done with them, and
    // the files still written as last seen by the writer.
    Wave& NextBuffers(std::array<bool, 3>& open) {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Wake.wait(lock, [this] { return m_Written + 2 > m_Handed || m_Error; });
        Rethrow();
        open = m_Open;
        return m_Waves[m_Handed % 2];
    }
    // Hands the buffers NextBuffers gave, holding sets [bgn, end), to the writer.
    void Hand(size_t bgn, size_t end) {
        if (m_Inline) {
            m_Write(m_Waves[m_Handed % 2], bgn, end);
            m_Open = m_State();
            ++m_Handed;
            ++m_Written;
            return;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Ranges[m_Handed % 2] = {bgn, end};
        ++m_Handed;
        m_Wake.notify_all();
    }
    // Waits for every wave handed to be written.
    void Finish() {
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Wake.wait(lock, [this] { return m_Written == m_Handed || m_Error; });
        }
        Stop();
        Rethrow();
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_Written < m_Handed || m_Stop; });
            if (m_Written == m_Handed) return;
            const size_t slot = m_Written % 2;
            lock.unlock();
            std::array<bool, 3> open{};
            try {
                m_Write(m_Waves[slot], m_Ranges[slot].first, m_Ranges[slot].second);
                open = m_State();
            } catch (...) {
                lock.lock();
                m_Error = std::current_exception();
                m_Wake.notify_all();
                return;
            }
            lock.lock();
            m_Open = open;
            ++m_Written;
            m_Wake.notify_all();
        }
    }
    void Stop() {
        if (!m_Thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Stop = true;
            m_Wake.notify_all();
        }
        m_Thread.join();
    }
    void Rethrow() {
        if (m_Error) std::rethrow_exception(m_Error);
    }

    WriteFn m_Write;
    StateFn m_State;
    Wave m_Waves[2];
    std::pair<size_t, size_t> m_Ranges[2];
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    size_t m_Handed = 0;
    size_t m_Written = 0;
    std::array<bool, 3> m_Open{};
    bool m_Stop = false;
    bool m_Inline = false;
    std::exception_ptr m_Error;
    CSideThread m_Thread;
};

}  // namespace

void WriteResultsets(const std::vector<IResultsetSTDPtr>& sets, OutputStreamSet& streams, bool writeAdjacency) {
    // Small sets (the tiles or sample windows of a run) are printed on all
    // cores, a wave of sets at a time, each into buffers of its own, and
    // written in set order while the next wave is printed. A large set
    // prints its own rows on all cores, and a set holding result objects
    // (which format themselves) is printed on this thread, both in their turn.
    const size_t threads = static_cast<size_t>(get_ThreadCount());
    const auto alone = [&](const IResultsetSTDPtr& set) {
        const auto* std_set = dynamic_cast<const CResultsetSTD*>(set.get());
        return threads <= 1 || std_set == nullptr || !std_set->m_Objects.empty() ||
               std_set->RowCount() >= 4 * CResultsetSTD::kBlockRows;
    };
    const size_t wave = threads * 4;
    std::ofstream* const out[3] = {streams.m_Patch.get(), streams.m_Class.get(), streams.m_Land.get()};
    // A file that is closed or has failed gets nothing, as in WriteRows.
    const auto writable = [&out] {
        return std::array<bool, 3>{Writable(*out[0]), Writable(*out[1]), Writable(*out[2])};
    };
    const auto write_wave = [&](const CWaveWriter::Wave& texts, size_t bgn, size_t end) {
        for (size_t k = 0; k < end - bgn; ++k) {
            const auto* set = static_cast<const CResultsetSTD*>(sets[bgn + k].get());
            if (writeAdjacency && set->m_Adjacency && Writable(*streams.m_Adjacency))
                WriteResultText(*streams.m_Adjacency, set->m_Adjacency->get_Text());
            for (int f = 0; f < 3; ++f)
                if (texts[k][f].size() != 0 && Writable(*out[f]))
                    out[f]->write(texts[k][f].data(), static_cast<std::streamsize>(texts[k][f].size()));
        }
    };
    bool first = true;
    for (size_t i = 0; i < sets.size();) {
        if (alone(sets[i])) {
            sets[i]->WriteToStreams(streams, writeAdjacency, first);
            first = false;
            ++i;
            continue;
        }
        size_t group_end = i + 1;
        while (group_end < sets.size() && !alone(sets[group_end])) ++group_end;
        if (first) {
            auto* set = static_cast<CResultsetSTD*>(sets[i].get());
            set->WriteHeader(*streams.m_Patch, mlPatch);
            set->WriteHeader(*streams.m_Class, mlClass);
            set->WriteHeader(*streams.m_Land, mlLandscape);
            first = false;
        }
        // The files are the writer's alone until it has finished.
        CWaveWriter writer(write_wave, writable);
        for (; i < group_end; i = std::min(group_end, i + wave)) {
            const size_t end = std::min(group_end, i + wave);
            std::array<bool, 3> open;
            CWaveWriter::Wave& texts = writer.NextBuffers(open);
            while (texts.size() < end - i)
                texts.push_back({CFileBuffer::InMemory(), CFileBuffer::InMemory(), CFileBuffer::InMemory()});
            ParallelBlocks(end - i, 1, [&](size_t bgn, size_t stop) {
                for (size_t k = bgn; k < stop; ++k) {
                    std::array<CFileBuffer, 3>& text = texts[k];
                    CFileBuffer* files[3];
                    for (int f = 0; f < 3; ++f) {
                        text[f].Clear();
                        text[f].set_Open(open[f]);
                        files[f] = &text[f];
                    }
                    static_cast<CResultsetSTD*>(sets[i + k].get())->PrintRows(files);
                }
            });
            writer.Hand(i, end);
        }
        writer.Finish();
    }
}

bool CResultsetSTD::WriteToStreams(OutputStreamSet& streams, bool writeAdjacency, bool writeHeaders) {
    if (writeHeaders) {
        WriteHeader(*streams.m_Patch, mlPatch);
        WriteHeader(*streams.m_Class, mlClass);
        WriteHeader(*streams.m_Land, mlLandscape);
    }
    std::ofstream closed;
    std::ofstream& adjacency = (writeAdjacency && m_Adjacency) ? *streams.m_Adjacency : closed;
    return WriteRows(adjacency, *streams.m_Patch, *streams.m_Class, *streams.m_Land, streams.m_PatchPath);
}

}  // namespace vlm
