/*
 * Builds the typed class-pair tables of a model. Each matrix kind hands the shared square-table
 * template its own between-class default, diagonal default and value validator, and the factory
 * functions return the tables behind their interfaces. The fixed edge depth keeps one value for
 * every class pair and judges change against its initial value.
 */
#include "table_typed.h"

#include <cmath>

#include "vlm_exception.h"

namespace vlm {

// The refusal text is read once, when the validator is made; get_Message returns it by value.
CValidatorDBL64_Similarity::CValidatorDBL64_Similarity() : m_Message(GetMessageText(22)) {}

bool CValidatorDBL64_Similarity::IsValid(double value) const {
    // Both ends are included: 0.0 and 1.0 pass, 1.0001 does not.
    return !std::isnan(value) && value >= 0.0 && value <= 1.0;
}

std::wstring CValidatorDBL64_Similarity::get_Message() const { return m_Message; }

std::shared_ptr<IValidatorDBL64> CreateValidatorSimilarity() { return std::make_shared<CValidatorDBL64_Similarity>(); }

CTable_EdgeContrast::CTable_EdgeContrast(int32_t idx_bgn, int32_t idx_end)
    : CTable_SquareTyped<ITable_EdgeContrast>(idx_bgn, idx_end, 1.0f, 0.0f, CreateValidatorAny()) {}

CTable_EdgeDepthVARIABLE::CTable_EdgeDepthVARIABLE(int32_t idx_bgn, int32_t idx_end)
    : CTable_SquareTyped<ITable_EdgeDepth>(idx_bgn, idx_end, 1.0f, 0.0f, CreateValidatorAny()) {}

CTable_Resistance::CTable_Resistance(int32_t idx_bgn, int32_t idx_end)
    : CTable_SquareTyped<ITable_Resistance>(idx_bgn, idx_end, 1.0f, 1.0f, CreateValidatorAny()) {}

// The between-class default comes before the diagonal default, so similarity swaps the pair that
// edge contrast uses.
CTable_Similarity::CTable_Similarity(int32_t idx_bgn, int32_t idx_end)
    : CTable_SquareTyped<ITable_Similarity>(idx_bgn, idx_end, 0.0f, 1.0f, CreateValidatorSimilarity()) {}

CTable_EdgeDepthFIXED::CTable_EdgeDepthFIXED(int32_t idx_bgn, int32_t idx_end)
    : m_IdxBGN(idx_bgn), m_IdxEND(idx_end) {}

// A single cell whose share is all or nothing: 100 when the value differs from its initial value,
// else 0. The diagonal flag has no effect.
bool CTable_EdgeDepthFIXED::GetModifiedShare(double& share, double& cell_count, bool) const {
    cell_count = 1.0;
    if (m_Value != m_InitialValue) {
        share = 100.0;
        return true;
    }
    share = 0.0;
    return false;
}

std::shared_ptr<ITable_EdgeContrast> CreateTable_EdgeContrast(int32_t idx_bgn, int32_t idx_end) {
    return std::make_shared<CTable_EdgeContrast>(idx_bgn, idx_end);
}

std::shared_ptr<ITable_EdgeDepth> CreateTable_EdgeDepth(int32_t idx_bgn, int32_t idx_end, bool fixed) {
    if (fixed) return std::make_shared<CTable_EdgeDepthFIXED>(idx_bgn, idx_end);
    return std::make_shared<CTable_EdgeDepthVARIABLE>(idx_bgn, idx_end);
}

std::shared_ptr<ITable_Resistance> CreateTable_Resistance(int32_t idx_bgn, int32_t idx_end) {
    return std::make_shared<CTable_Resistance>(idx_bgn, idx_end);
}

std::shared_ptr<ITable_Similarity> CreateTable_Similarity(int32_t idx_bgn, int32_t idx_end) {
    return std::make_shared<CTable_Similarity>(idx_bgn, idx_end);
}

}  // namespace vlm
