// Result value printing. std::to_chars prints the shortest-free fixed form
// correctly rounded from the exact binary value, which is what printf does,
// so the texts are identical; non-finite values (never stored by the
// analyst) go through snprintf itself.
#include "result_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vlm {

namespace {

// Pads the text written at out[start..] to the width.
void PadFrom(std::string& out, size_t start, size_t chars, int32_t width) {
    if (width >= 0) {
        if (chars < static_cast<size_t>(width)) out.insert(start, static_cast<size_t>(width) - chars, ' ');
    } else {
        const size_t w = static_cast<size_t>(-static_cast<int64_t>(width));
        if (chars < w) out.append(w - chars, ' ');
    }
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

void AppendFixed4(std::string& out, double value, int32_t width) {
    const size_t start = out.size();
    if (!std::isfinite(value)) {
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "%.4f", value);
        out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
    } else {
        // 309 digits before the point at most, a sign, the point and 4 decimals.
        char buf[330];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
        out.append(buf, r.ptr);
    }
    PadFrom(out, start, out.size() - start, width);
}

void AppendWhole(std::string& out, int32_t value, int32_t width) {
    const size_t start = out.size();
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
    PadFrom(out, start, out.size() - start, width);
}

void AppendPadded(std::string& out, std::string_view text, int32_t width) {
    const size_t start = out.size();
    out.append(text.data(), text.size());
    if (width == 0) return;
    size_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;  // continuation bytes do not count
    PadFrom(out, start, chars, width);
}

std::wstring FormatFixed4(double value, int32_t width) {
    std::string s;
    AppendFixed4(s, value, width);
    return Widen(s);
}

std::wstring FormatWhole(int32_t value, int32_t width) {
    std::string s;
    AppendWhole(s, value, width);
    return Widen(s);
}

std::wstring FormatPadded(const std::wstring& text, int32_t width) {
    std::wstring s = text;
    if (width >= 0) {
        if (s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), L' ');
    } else {
        const size_t w = static_cast<size_t>(-static_cast<int64_t>(width));
        if (s.size() < w) s.append(w - s.size(), L' ');
    }
    return s;
}

}  // namespace vlm
