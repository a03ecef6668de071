// Printing of result values without locale or format-string machinery: the
// exact text that printf's "%*.4f", "%*d", "%*s" and "%g" give, appended to a byte
// buffer (result files) or made as wide text (result grids).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlm {

// Widths: a width w >= 0 pads on the left to at least w characters (0: no
// padding), a width w < 0 pads on the right to at least -w characters, as
// printf does with the '-' flag.

// printf("%*.4f", width, value) in the C locale, non-finite values included,
// but a value that prints as zero has no minus sign ("0.0000", never "-0.0000").
void AppendFixed4(std::string& out, double value, int32_t width);
// The fast path of AppendFixed4 alone: the text of "%.4f" in buf, or 0 when
// the value is left to the exact printer (near a halfway point, large,
// non-finite). For the tests.
size_t PrintFixed4Fast(char* buf, size_t size, double value);
// printf("%*d", width, value).
void AppendWhole(std::string& out, int32_t value, int32_t width);
// printf("%*s", width, text), counting one character per code point of the
// UTF-8 text.
void AppendPadded(std::string& out, std::string_view text, int32_t width);

// The same written at `out`, which has room for PutRoom(width) bytes;
// answer the end of the text.
char* PutFixed4(char* out, double value, int32_t width);
char* PutWhole(char* out, int32_t value, int32_t width);
size_t PutRoom(int32_t width);

// printf("%g", value) in the C locale (six significant digits, the shorter
// of the fixed and the exponent form, trailing zeros dropped), written at
// `out`, which has room for kGeneralRoom bytes; answers the end of the text.
// The text a C++ stream gives for a float or double in its default format.
constexpr size_t kGeneralRoom = 32;
char* PutGeneral(char* out, double value);

// The same for wide text (one character per wchar_t).
std::wstring FormatFixed4(double value, int32_t width);
std::wstring FormatWhole(int32_t value, int32_t width);
std::wstring FormatPadded(const std::wstring& text, int32_t width);

}  // namespace vlm
