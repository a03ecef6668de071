// A class-pair table of two values, one off the diagonal and one on it: the
// tables of analyst and metric tests that need no file.
#pragma once

#include <cmath>
#include <string>

#include "vlm_core/table_typed.h"

namespace vlmtest {

// A class-pair table: one value off the diagonal, one on it.
class FlatTable : public vlm::ITable_SquareVLM {
public:
    FlatTable(double off_diagonal, double diagonal) : m_Off(off_diagonal), m_Diag(diagonal) {}
    bool set_Value(int32_t, int32_t, double) override { return false; }
    double get_Value(int32_t r, int32_t c) const override { return std::abs(r) == std::abs(c) ? m_Diag : m_Off; }
    int32_t get_IdxBegin() const override { return 2; }
    int32_t get_IdxEnd() const override { return 1000; }
    int32_t Save(const std::wstring&, const vlm::ITable_ClassDescriptors&) override { return 10; }
    int32_t Load(const std::wstring&, const vlm::ITable_ClassDescriptors&) override { return 10; }
    int32_t ReservedA() override { return 10; }
    int32_t ReservedB() override { return 10; }
    std::wstring get_FilePath() const override { return std::wstring(); }
    void set_FilePath(const std::wstring&) override {}
    bool GetModifiedShare(double&, double&, bool) const override { return false; }

private:
    double m_Off;
    double m_Diag;
};

}  // namespace vlmtest
