#include "iodrv.h"

#include <cwchar>
#include <locale>

namespace vlm_io {

std::wstring WidenString(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = facet.widen(text[i]);
        // A byte the locale cannot widen keeps its own code.
        if (c == static_cast<wchar_t>(WEOF)) c = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        out[i] = c;
    }
    return out;
}

}  // namespace vlm_io
