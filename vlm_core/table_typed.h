// The typed class-pair tables of a model: edge contrast, edge depth (variable
// per class pair, or one fixed depth), similarity and resistance. Each matrix
// table is a square table with its kind's defaults and value check, plus the
// path of the file it was last loaded from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "table_square.h"

namespace vlm {

class ITable_ClassDescriptors;

class ITable_SquareVLM {
public:
    // Class indices may be signed; |index| must lie in [get_IdxBegin(), get_IdxEnd()).
    virtual bool set_Value(int32_t cls_row_idx, int32_t cls_col_idx, double value) = 0;
    virtual double get_Value(int32_t cls_row_idx, int32_t cls_col_idx) const = 0;
    virtual int32_t get_IdxBegin() const = 0;
    virtual int32_t get_IdxEnd() const = 0;
    // Writes the table file; the file path is not changed. 1 success, 10 failure.
    virtual int32_t Save(const std::wstring& path, const ITable_ClassDescriptors& class_descriptors) = 0;
    // Imports a table file; on success the path becomes the file path. 1 success, 10 failure.
    virtual int32_t Load(const std::wstring& path, const ITable_ClassDescriptors& class_descriptors) = 0;
    virtual int32_t ReservedA() = 0;
    virtual int32_t ReservedB() = 0;
    virtual std::wstring get_FilePath() const = 0;
    virtual void set_FilePath(const std::wstring& path) = 0;
    // Percentage of cells that differ from their default; false when none does.
    virtual bool GetModifiedShare(double& share, double& cell_count, bool diagonal) const = 0;
    virtual ~ITable_SquareVLM() = default;
};

class ITable_EdgeContrast : public ITable_SquareVLM {};
class ITable_Similarity : public ITable_SquareVLM {};
class ITable_Resistance : public ITable_SquareVLM {};

class ITable_EdgeDepth : public ITable_SquareVLM {
public:
    virtual bool IsFixed() const = 0;
};

// Accepts values in [0, 1]; refuses anything else (not-a-number included).
class CValidatorDBL64_Similarity : public IValidatorDBL64 {
public:
    CValidatorDBL64_Similarity();
    bool IsValid(double value) const override;
    std::wstring get_Message() const override;

private:
    std::wstring m_Message;
};

std::shared_ptr<IValidatorDBL64> CreateValidatorSimilarity();

// The four matrix tables share one implementation over their square table.
template <class Interface>
class CTable_SquareTyped : public Interface {
public:
    CTable_SquareTyped(int32_t idx_bgn, int32_t idx_end, float default_value, float diagonal_default,
                       std::shared_ptr<IValidatorDBL64> validator)
        : m_Table(idx_bgn, idx_end, default_value, diagonal_default, std::move(validator)) {}

    bool set_Value(int32_t r, int32_t c, double value) override { return m_Table.set_Value(r, c, value); }
    double get_Value(int32_t r, int32_t c) const override { return m_Table.get_Value(r, c); }
    int32_t get_IdxBegin() const override { return m_Table.get_IdxBegin(); }
    int32_t get_IdxEnd() const override { return m_Table.get_IdxEnd(); }
    int32_t Save(const std::wstring& path, const ITable_ClassDescriptors& class_descriptors) override {
        return m_Table.Save(path, class_descriptors);
    }
    int32_t Load(const std::wstring& path, const ITable_ClassDescriptors& class_descriptors) override {
        const int32_t status = m_Table.Load(path, class_descriptors);
        if (status == 1) set_FilePath(path);
        return status;
    }
    int32_t ReservedA() override { return 10; }
    int32_t ReservedB() override { return 10; }
    std::wstring get_FilePath() const override { return m_FilePath; }
    void set_FilePath(const std::wstring& path) override { m_FilePath = path; }
    bool GetModifiedShare(double& share, double& cell_count, bool diagonal) const override {
        return m_Table.GetModifiedShare(share, cell_count, diagonal);
    }

    const CTable_Square& get_Square() const { return m_Table; }

protected:
    std::wstring m_FilePath;
    CTable_Square m_Table;
};

// Defaults: 1.0 between two classes, 0.0 on the diagonal; any value.
class CTable_EdgeContrast : public CTable_SquareTyped<ITable_EdgeContrast> {
public:
    CTable_EdgeContrast(int32_t idx_bgn, int32_t idx_end);
};

// Defaults as edge contrast; any value.
class CTable_EdgeDepthVARIABLE : public CTable_SquareTyped<ITable_EdgeDepth> {
public:
    CTable_EdgeDepthVARIABLE(int32_t idx_bgn, int32_t idx_end);
    bool IsFixed() const override { return false; }
};

// Defaults: 1.0 everywhere (0.0 between the background and another class); any value.
class CTable_Resistance : public CTable_SquareTyped<ITable_Resistance> {
public:
    CTable_Resistance(int32_t idx_bgn, int32_t idx_end);
};

// Defaults: 0.0 between two classes, 1.0 on the diagonal; values in [0, 1].
class CTable_Similarity : public CTable_SquareTyped<ITable_Similarity> {
public:
    CTable_Similarity(int32_t idx_bgn, int32_t idx_end);
};

// One edge depth for every class pair; no file, no change notices.
class CTable_EdgeDepthFIXED : public ITable_EdgeDepth {
public:
    CTable_EdgeDepthFIXED(int32_t idx_bgn, int32_t idx_end);

    bool set_Value(int32_t, int32_t, double value) override {
        m_Value = value;
        return true;
    }
    double get_Value(int32_t, int32_t) const override { return m_Value; }
    int32_t get_IdxBegin() const override { return m_IdxBGN; }
    int32_t get_IdxEnd() const override { return m_IdxEND; }
    int32_t Save(const std::wstring&, const ITable_ClassDescriptors&) override { return 10; }
    int32_t Load(const std::wstring&, const ITable_ClassDescriptors&) override { return 10; }
    int32_t ReservedA() override { return 10; }
    int32_t ReservedB() override { return 10; }
    std::wstring get_FilePath() const override { return m_FilePath; }
    void set_FilePath(const std::wstring& path) override { m_FilePath = path; }
    bool GetModifiedShare(double& share, double& cell_count, bool diagonal) const override;
    bool IsFixed() const override { return true; }

private:
    std::wstring m_FilePath;
    double m_Value = 0.0;
    double m_InitialValue = 0.0;
    int32_t m_IdxBGN;
    int32_t m_IdxEND;
};

std::shared_ptr<ITable_EdgeContrast> CreateTable_EdgeContrast(int32_t idx_bgn, int32_t idx_end);
// fixed: a CTable_EdgeDepthFIXED, else a CTable_EdgeDepthVARIABLE.
std::shared_ptr<ITable_EdgeDepth> CreateTable_EdgeDepth(int32_t idx_bgn, int32_t idx_end, bool fixed);
std::shared_ptr<ITable_Resistance> CreateTable_Resistance(int32_t idx_bgn, int32_t idx_end);
std::shared_ptr<ITable_Similarity> CreateTable_Similarity(int32_t idx_bgn, int32_t idx_end);

}  // namespace vlm
