// Text at the boundaries: the core works in wide text; file names, GDAL,
// SQLite, text files and the console take UTF-8. Every conversion goes
// through these helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <boost/format.hpp>

namespace vlm {

// Wide text to UTF-8. A lone UTF-16 surrogate pair is joined; a code point
// that cannot be encoded (a lone surrogate, a value past U+10FFFF) becomes
// U+FFFD, so no character is ever dropped. The escapes U+DC80..U+DCFF that
// FromUtf8Name makes for undecodable bytes of a file name become those bytes
// again, so a name survives the round trip byte for byte.
std::string ToUtf8(const std::wstring& text);

// UTF-8 to wide text. A byte that does not start a valid UTF-8 sequence is
// taken as a single-byte (Latin-1) character, so older single-byte files
// read without loss of any character.
std::wstring FromUtf8(const std::string& text);

// UTF-8 file name (or a text that holds one) to wide text. File names are
// bytes: a byte that does not start a valid UTF-8 sequence becomes the escape
// U+DC00 + byte (always U+DC80..U+DCFF), which ToUtf8 turns back into the
// same byte, so every name opens again.
std::wstring FromUtf8Name(const std::string& text);

// The escape of an undecodable name byte, or -1 for any other character.
inline int EscapedNameByte(wchar_t c) {
    const auto v = static_cast<uint32_t>(c);
    return v >= 0xDC80 && v <= 0xDCFF ? static_cast<int>(v - 0xDC00) : -1;
}

// Wide path text to a file-system path and back.
std::filesystem::path ToPath(const std::wstring& text);
std::wstring FromPath(const std::filesystem::path& path);

// The narrow form of a file name handed to libraries (UTF-8).
inline std::string NarrowString(const std::wstring& text) { return ToUtf8(text); }

// printf-style formatting of wide message texts ("%s", "%d", "%12.4f" ...).
// A mismatch between the format and the arguments never throws.
namespace detail {
inline void feed(boost::wformat&) {}
template <typename T, typename... Rest>
void feed(boost::wformat& f, const T& value, const Rest&... rest) {
    f % value;
    feed(f, rest...);
}
}  // namespace detail

template <typename... Args>
std::wstring wfmt(const std::wstring& format, const Args&... args) {
    boost::wformat f(format);
    f.exceptions(boost::io::no_error_bits);
    detail::feed(f, args...);
    return f.str();
}

}  // namespace vlm
