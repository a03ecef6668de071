// The input batch: the model's ordered list of layer records, and its batch file (".vbl").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

template <typename T>
class ILayer_INFO;

// The fields a batch line may write as "x", leaving them to the raster file.
enum BatchXField : uint32_t {
    bxCellSize = 1u << 0,
    bxRows = 1u << 1,
    bxCols = 1u << 2,
    bxNoData = 1u << 3,
};

// What "x" gives each field in `fields`: the value a record holds before its
// driver reads the file, and keeps where the file states none (a map that
// declares no no-data value takes 0 as its no-data value, one without a
// geotransform has no cell size). Every route that makes a record for a new
// file starts from it, so that a layer reads the same whichever way it came.
void SetFieldsGivenAsX(ILayer_INFO<int32_t>& info, uint32_t fields);

// One batch line, parsed at construction:
//   path, cell size, background, rows, columns[, band[, no-data]], type code
class CBatchEntry {
public:
    // Fields are separated by commas; with split_at_blanks, blanks and tabs separate them too.
    explicit CBatchEntry(const std::wstring& line, bool split_at_blanks = false);
    virtual ~CBatchEntry() = default;

    bool get_Parsed() const { return m_Parsed; }
    double get_CellSize() const { return m_CellSize; }       // 0.0 when written as x
    int32_t get_ColCount() const { return m_ColCount; }      // 0 when written as x
    int32_t get_RowCount() const { return m_RowCount; }      // 0 when written as x
    int32_t get_Background() const { return m_Background; }  // absolute value
    int32_t get_Band() const { return m_Band; }              // 1 unless given
    int32_t get_NoData() const { return m_NoData; }          // as written; 0 when x or absent
    int32_t get_FieldCount() const { return m_FieldCount; }  // 6, 7 or 8 for a parsed line
    uint32_t get_XFields() const { return m_XFields; }       // the BatchXField written as x
    const std::wstring& get_TypeCode() const { return m_TypeCode; }
    const std::wstring& get_Path() const { return m_Path; }
    // Why the line was not parsed: the field's number and name and the
    // reason ("field 3 (background value) holds ..."); empty once parsed.
    const std::wstring& get_Problem() const { return m_Problem; }
    // The no-data field's text when it holds a whole number beyond the 32-bit
    // range, as UInt32 and real bands declare theirs, or -2147483648, which
    // Int32 bands declare and a layer's absolute no-data cannot hold; empty
    // otherwise. The line is then not parsed (no-data reads 0, the other
    // fields are read): only a reader that finds the band declaring such a
    // value takes it.
    const std::wstring& get_WideNoData() const { return m_WideNoData; }

    bool m_Parsed = false;
    double m_CellSize = 0.0;
    int32_t m_ColCount = 0;
    int32_t m_RowCount = 0;
    int32_t m_Background = 0;
    int32_t m_Band = 1;
    int32_t m_NoData = 0;
    int32_t m_FieldCount = 0;
    uint32_t m_XFields = 0;
    std::wstring m_TypeCode;
    std::wstring m_Path;
    std::wstring m_Problem;
    std::wstring m_WideNoData;
    std::wstring m_NoDataField;  // field 7 as written; empty when x or absent
};

class IGrd_Batch {
public:
    using spLayerInfo = std::shared_ptr<ILayer_INFO<int32_t>>;
    virtual void Add(spLayerInfo info) = 0;
    virtual void Remove(int32_t layer_idx) = 0;
    virtual void Replace(int32_t layer_idx, spLayerInfo new_layer) = 0;
    virtual spLayerInfo get_Layer(int32_t layer_idx) const = 0;
    virtual int32_t get_IdxBegin() const = 0;
    virtual int32_t get_IdxEnd() const = 0;
    // Writes the batch file; 1 on success, 10 on failure (logged).
    virtual int32_t Save(const std::wstring& path) = 0;
    // Reads a batch file and appends its layers or replaces the list; 1, or 10
    // when the file cannot be opened.
    virtual int32_t Load(const std::wstring& path, bool append) = 0;
    virtual void Clear() = 0;
    // Replaces the list with the batch file's layers only when every line of
    // it names one and it names at least one; otherwise (each reason logged)
    // the list stays as it was and 10 is returned.
    virtual int32_t LoadWhole(const std::wstring& path) = 0;
    // Lines of the batch files loaded into the list that named no layer (not
    // readable, or a type code no driver has): a Load that replaces the list
    // sets it, one that appends adds to it, Clear sets it to 0.
    virtual int32_t get_UnreadLineCount() const = 0;
    virtual ~IGrd_Batch() = default;
};

class CGrd_Batch : public IGrd_Batch {
public:
    void Add(spLayerInfo info) override;
    void Remove(int32_t layer_idx) override;
    void Replace(int32_t layer_idx, spLayerInfo new_layer) override;
    spLayerInfo get_Layer(int32_t layer_idx) const override;
    int32_t get_IdxBegin() const override { return 0; }
    int32_t get_IdxEnd() const override { return static_cast<int32_t>(m_Layers.size()); }
    int32_t Save(const std::wstring& path) override;
    int32_t Load(const std::wstring& path, bool append) override;
    void Clear() override {
        m_Layers.clear();
        m_UnreadLines = 0;
    }
    int32_t get_UnreadLineCount() const override { return m_UnreadLines; }
    int32_t LoadWhole(const std::wstring& path) override;

private:
    // The layers of the batch file's lines, and how many lines named none;
    // 10 when the file cannot be read (logged).
    int32_t ReadLayers(const std::wstring& path, std::vector<spLayerInfo>& layers, int32_t& unread) const;
    // Throws std::out_of_range, with the violated condition as its text, for
    // an index outside the batch.
    void CheckIndex(int32_t layer_idx) const;

    std::vector<spLayerInfo> m_Layers;
    int32_t m_UnreadLines = 0;
};

std::shared_ptr<IGrd_Batch> CreateGrdBatch();

}  // namespace vlm
