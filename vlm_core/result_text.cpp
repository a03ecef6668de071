// Result value printing. std::to_chars prints the fixed form correctly
// rounded from the exact binary value, which is what printf does, so the
// texts are identical; most values take a faster integer path that rounds
// the same way; non-finite values (never stored by the analyst) go through
// snprintf itself.
#include "result_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vlm {

namespace {

// Appends the text of `len` characters at `text`, padded to the width.
void AppendWithPad(std::string& out, const char* text, size_t len, size_t chars, int32_t width) {
    if (width >= 0) {
        if (chars < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - chars, ' ');
        out.append(text, len);
    } else {
        out.append(text, len);
        const size_t w = static_cast<size_t>(-static_cast<int64_t>(width));
        if (chars < w) out.append(w - chars, ' ');
    }
}

// Most values print from integer arithmetic: value * 10^4 rounded to a whole
// number gives every digit. The product is rounded once, by at most half a
// unit in its last place; unless it lies that close to a halfway point the
// rounding goes the same way as for the exact product, which is what printf
// rounds. Near a halfway point (and for large values) the caller falls back
// to std::to_chars. Answers the length written into buf, 0 for no answer.
size_t FastFixed4(char* buf, size_t size, double value) {
    const double a = std::fabs(value);
    if (!(a < 1e11)) return 0;
    const double x = a * 10000.0;
    const double whole = std::floor(x);
    const double frac = x - whole;                  // exact
    const double err = x * 1.1102230246251565e-16;  // half an ulp of x at most (2^-53 * x)
    if (std::fabs(frac - 0.5) <= 2.0 * err + 1e-300) return 0;
    const uint64_t q = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1u : 0u);
    char digits[32];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t f = q % 10000, w = q / 10000;
    for (int i = 0; i < 4; ++i) {
        *--p = static_cast<char>('0' + f % 10);
        f /= 10;
    }
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    if (std::signbit(value)) *--p = '-';  // printf keeps the sign of -0 and of negatives that round to 0
    const size_t len = static_cast<size_t>(end - p);
    if (len > size) return 0;
    std::memcpy(buf, p, len);
    return len;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

// The integer path alone, for the tests.
size_t PrintFixed4Fast(char* buf, size_t size, double value) { return FastFixed4(buf, size, value); }

namespace {

// Copies the text to out, padded to the width; answers the end.
char* PutWithPad(char* out, const char* text, size_t len, int32_t width) {
    if (width >= 0) {
        if (len < static_cast<size_t>(width)) {
            const size_t pad = static_cast<size_t>(width) - len;
            std::memset(out, ' ', pad);
            out += pad;
        }
        std::memcpy(out, text, len);
        return out + len;
    }
    std::memcpy(out, text, len);
    out += len;
    const size_t w = static_cast<size_t>(-static_cast<int64_t>(width));
    if (len < w) {
        std::memset(out, ' ', w - len);
        out += w - len;
    }
    return out;
}

}  // namespace

char* PutFixed4(char* out, double value, int32_t width) {
    // 309 digits before the point at most, a sign, the point and 4 decimals.
    char buf[330];
    size_t len;
    if (!std::isfinite(value)) {
        const int n = std::snprintf(buf, sizeof buf, "%.4f", value);
        len = n > 0 ? static_cast<size_t>(n) : 0;
    } else if ((len = FastFixed4(buf, sizeof buf, value)) == 0) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
        len = static_cast<size_t>(r.ptr - buf);
    }
    return PutWithPad(out, buf, len, width);
}

char* PutWhole(char* out, int32_t value, int32_t width) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return PutWithPad(out, buf, static_cast<size_t>(r.ptr - buf), width);
}

char* PutGeneral(char* out, double value) {
    // Whole numbers below 10^6 print as the integer itself (no point, no
    // exponent); they are most cells of a count raster. Minus zero keeps its
    // sign, as printf prints it.
    if (value > -1e6 && value < 1e6 && value == static_cast<double>(static_cast<int32_t>(value)) &&
        !(value == 0.0 && std::signbit(value)))
        return std::to_chars(out, out + kGeneralRoom, static_cast<int32_t>(value)).ptr;
    if (!std::isfinite(value)) {
        const int n = std::snprintf(out, kGeneralRoom, "%g", value);
        return out + (n > 0 ? n : 0);
    }
    // The general form with a precision is defined as printf's, rounded from
    // the exact binary value.
    return std::to_chars(out, out + kGeneralRoom, value, std::chars_format::general, 6).ptr;
}

size_t PutRoom(int32_t width) {
    const size_t w = width < 0 ? static_cast<size_t>(-static_cast<int64_t>(width)) : static_cast<size_t>(width);
    return w > 330 ? w : 330;
}

void AppendFixed4(std::string& out, double value, int32_t width) {
    const size_t start = out.size();
    out.resize(start + PutRoom(width));
    char* const end = PutFixed4(&out[start], value, width);
    out.resize(static_cast<size_t>(end - out.data()));
}

void AppendWhole(std::string& out, int32_t value, int32_t width) {
    const size_t start = out.size();
    out.resize(start + PutRoom(width));
    char* const end = PutWhole(&out[start], value, width);
    out.resize(static_cast<size_t>(end - out.data()));
}

void AppendPadded(std::string& out, std::string_view text, int32_t width) {
    size_t chars = 0;
    if (width != 0)
        for (unsigned char c : text) chars += (c & 0xC0) != 0x80;  // continuation bytes do not count
    AppendWithPad(out, text.data(), text.size(), chars, width);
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
