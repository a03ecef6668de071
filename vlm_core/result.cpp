// Result values: construction and printing of one stored metric value.
#include "result.h"

#include <boost/numeric/conversion/cast.hpp>

#include "result_text.h"

namespace vlm {

std::wstring StringDecoder::DecodeIndex(int32_t /*index*/) const { return L"OOPS"; }

std::wstring StringDecoder::DecodeText(const std::wstring& text) const { return text; }

CResult::CResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex)
    : m_RunNumber(runNumber), m_Kind(kind), m_Value(value), m_NameIndex(nameIndex) {}

namespace {

// A whole number held as a real, checked against the 32-bit range and
// truncated toward zero.
int32_t ToWhole(double value) {
    if (value <= -2147483649.0) throw boost::numeric::negative_overflow();
    if (value >= 2147483648.0) throw boost::numeric::positive_overflow();
    if (value != value) throw boost::numeric::bad_numeric_cast();  // NaN
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t ResultWholeNumber(double value) { return ToWhole(value); }

std::wstring CResult::Format(const StringDecoder& decoder, int32_t width) {
    if (m_TextMade && (width == -1 || m_Text.size() == static_cast<size_t>(width))) return m_Text;

    // Width -1: reals and whole numbers in 12 characters, names and "N/A" unpadded.
    const int32_t numberWidth = width == -1 ? 12 : width;
    const int32_t nameWidth = width == -1 ? 0 : width;
    std::wstring text;
    switch (m_Kind) {
    case rkReal:
        text = FormatFixed4(m_Value, numberWidth);
        break;
    case rkName:
        text = FormatPadded(decoder.DecodeIndex(m_NameIndex), nameWidth);
        break;
    case rkWhole:
        text = FormatWhole(ToWhole(m_Value), numberWidth);
        break;
    case rkNotAvailable:
        text = FormatPadded(L"N/A", nameWidth);
        break;
    default:
        text = L"Type error";
        break;
    }
    m_Text = text;
    m_TextMade = true;
    return m_Text;
}

IResultPtr CreateResult(int32_t runNumber, int32_t kind, double value) {
    return std::make_shared<CResult>(runNumber, kind, value, 0);
}

IResultPtr CreateResult(int32_t runNumber, int32_t kind, double value, int32_t nameIndex) {
    return std::make_shared<CResult>(runNumber, kind, value, nameIndex);
}

}  // namespace vlm
