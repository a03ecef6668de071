// Result value printing. std::to_chars prints the fixed form correctly
// rounded from the exact binary value, which is what printf does, so the
// texts are identical but for a zero, which never carries a minus sign; most
// values take a faster integer path that rounds the same way; non-finite
// values (never stored by the analyst) go through snprintf itself.
#include "result_text.h"

#include <algorithm>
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
// The digits are written backwards, ending at `end` (room for 17 bytes
// before it); answers their length, 0 for no answer.
size_t FastFixed4Before(char* end, double value) {
    const double a = std::fabs(value);
    if (!(a < 1e11)) return 0;
    const double x = a * 10000.0;
    const double whole = std::floor(x);
    const double frac = x - whole;                  // exact
    const double err = x * 1.1102230246251565e-16;  // half an ulp of x at most (2^-53 * x)
    if (std::fabs(frac - 0.5) <= 2.0 * err + 1e-300) return 0;
    const uint64_t q = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1u : 0u);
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
    // A value that prints as zero prints without a sign, whatever side of
    // zero it lies on (printf would keep the sign of -0 and of negatives that
    // round to 0): equal values give a difference of -0.
    if (std::signbit(value) && q != 0) *--p = '-';
    return static_cast<size_t>(end - p);
}

size_t FastFixed4(char* buf, size_t size, double value) {
    char digits[32];
    const size_t len = FastFixed4Before(digits + sizeof digits, value);
    if (len == 0 || len > size) return 0;
    std::memcpy(buf, digits + sizeof digits - len, len);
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
    // A result file's cell (a narrow width, a value of the integer path):
    // the digits go right-aligned after a run of spaces, and the padded text
    // is the last max(width, length) bytes of that run, copied with two
    // stores of a fixed size rather than calls of a variable one. What the
    // copy puts past the text lies inside the room asked for and is not part
    // of the answer.
    constexpr int32_t kRun = 32;
    if (width >= 0 && width <= kRun) {
        char run[2 * kRun];
        std::memset(run, ' ', sizeof run);
        const size_t len = FastFixed4Before(run + kRun, value);
        if (len != 0) {
            const size_t n = std::max(len, static_cast<size_t>(width));
            std::memcpy(out, run + kRun - n, kRun);
            return out + n;
        }
    }
    // 309 digits before the point at most, a sign, the point and 4 decimals.
    char buf[330];
    size_t len;
    if (!std::isfinite(value)) {
        const int n = std::snprintf(buf, sizeof buf, "%.4f", value);
        len = n > 0 ? static_cast<size_t>(n) : 0;
    } else if ((len = FastFixed4(buf, sizeof buf, value)) == 0) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
        len = static_cast<size_t>(r.ptr - buf);
        // A negative value just short of a halfway point may round to zero here too.
        if (len == 7 && std::memcmp(buf, "-0.0000", 7) == 0) {
            std::memmove(buf, buf + 1, 6);
            len = 6;
        }
    }
    return PutWithPad(out, buf, len, width);
}

char* PutWhole(char* out, int32_t value, int32_t width) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return PutWithPad(out, buf, static_cast<size_t>(r.ptr - buf), width);
}

namespace {

// The fixed form of "%g" for 10^-4 <= |value| < 10^6 from integer
// arithmetic: the value is m * 2^e with a short m (every float is), so
// value * 10^(5 - X) is the exact fraction N / 2^s, rounded to six digits
// half to even as printf rounds the exact value. Answers nullptr for values
// outside that range, with a long mantissa, or whose rounding carries into
// a seventh digit; the caller then asks std::to_chars.
char* FastGeneral(char* out, double value) {
    static const double kPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    static const uint64_t kScales[] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
    const double a = std::fabs(value);
    if (!(a >= 1e-4 && a < 1e6)) return nullptr;
    // X: the decimal exponent, 10^X <= a < 10^(X+1); an estimate off by one
    // (the powers below 1 are not exact) shows in the digit count below.
    int32_t x = -4;
    while (x < 5 && a >= kPowers[x + 5]) ++x;
    int exp2 = 0;
    const double mant = std::frexp(a, &exp2);
    uint64_t m = static_cast<uint64_t>(std::ldexp(mant, 53));
    int32_t e = exp2 - 53;
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    if (m >= (uint64_t(1) << 34)) return nullptr;
    const uint64_t n = m * kScales[5 - x];  // below 2^34 * 10^9 < 2^64
    uint64_t q;
    if (e >= 0) {
        q = n << e;  // a whole number below 10^6 times 10^(5 - X)
    } else {
        const int32_t s = -e;
        if (s >= 63) return nullptr;
        q = n >> s;
        const uint64_t r = n & ((uint64_t(1) << s) - 1);
        const uint64_t half = uint64_t(1) << (s - 1);
        if (r > half || (r == half && (q & 1) != 0)) ++q;
    }
    if (q < 100000 || q >= 1000000) return nullptr;
    char digits[6];
    for (int i = 5; i >= 0; --i, q /= 10) digits[i] = static_cast<char>('0' + q % 10);
    if (value < 0) *out++ = '-';
    int32_t last = 5;  // the last digit kept: trailing zeros after the point go
    const int32_t whole = x >= 0 ? x + 1 : 0;
    while (last >= whole && digits[last] == '0') --last;
    if (x >= 0) {
        for (int32_t i = 0; i < whole; ++i) *out++ = digits[i];
        if (last >= whole) {
            *out++ = '.';
            for (int32_t i = whole; i <= last; ++i) *out++ = digits[i];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int32_t i = 0; i < -x - 1; ++i) *out++ = '0';
        for (int32_t i = 0; i <= last; ++i) *out++ = digits[i];
    }
    return out;
}

}  // namespace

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
    if (char* const end = FastGeneral(out, value)) return end;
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
