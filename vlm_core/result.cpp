#include "result.h"

#include <boost/format.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <locale>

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

// Result files and grids always print with a decimal point, whatever locale
// the program runs under.
boost::wformat Formatter(const std::wstring& format) { return boost::wformat(format, std::locale::classic()); }

}  // namespace

std::wstring CResult::Format(const StringDecoder& decoder, int32_t width) {
    if (m_TextMade && (width == -1 || m_Text.size() == static_cast<size_t>(width))) return m_Text;

    std::wstring realFmt, wholeFmt, nameFmt;
    if (width == -1) {
        realFmt = (boost::wformat(L"%%%d.%df") % 12 % 4).str();
        wholeFmt = (boost::wformat(L"%%%dd") % 12).str();
        nameFmt = L"%s";
    } else {
        realFmt = (boost::wformat(L"%%%d.%df") % width % 4).str();
        wholeFmt = (boost::wformat(L"%%%dd") % width).str();
        nameFmt = (boost::wformat(L"%%%ds") % width).str();
    }

    std::wstring text;
    switch (m_Kind) {
    case rkReal:
        text = (Formatter(realFmt) % m_Value).str();
        break;
    case rkName:
        text = (Formatter(nameFmt) % decoder.DecodeIndex(m_NameIndex)).str();
        break;
    case rkWhole:
        text = (Formatter(wholeFmt) % ToWhole(m_Value)).str();
        break;
    case rkNotAvailable:
        text = (Formatter(nameFmt) % std::wstring(L"N/A")).str();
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
