/*
 * Converts between wide text and UTF-8 while keeping file names byte-exact. FromUtf8Name turns
 * each undecodable byte into an escape in U+DC80..U+DCFF, and ToUtf8 writes such an escape back as
 * its raw byte before any other encoding. Both decoders share one strict UTF-8 reader and differ
 * only in the character they emit for a byte it refuses. Paths pass through the same conversions
 * via u8path and u8string.
 */
#include "textconv.h"

namespace vlm {

namespace {
// Encodes one code point as 1 to 4 bytes, after replacing surrogates and values past U+10FFFF with
// U+FFFD. Example: U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
}  // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]);
        // The escape test comes first, so an escaped name byte is written as that byte and is not
        // replaced by U+FFFD as a lone surrogate.
        const int name_byte = EscapedNameByte(text[i]);
        if (name_byte >= 0) {
            out.push_back(static_cast<char>(name_byte));
            continue;
        }
        // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            uint32_t lo = static_cast<uint32_t>(text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

namespace {
// Decodes UTF-8; an undecodable byte goes through fallback(byte).
template <typename Fallback>
std::wstring DecodeUtf8(const std::string& text, Fallback fallback) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        // len stays 0 for a stray continuation byte or a lead byte of 0xF8 or above; a sequence
        // cut off by the end of the text also fails here.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = s[i + static_cast<size_t>(k)];
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) {
            // Refuse overlong forms, surrogates and values past U+10FFFF.
            static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            // kMin is indexed by sequence length. Example: 0xC0 0x80 decodes to 0, which is below
            // 0x80, so it is refused as overlong.
            if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += static_cast<size_t>(len);
        } else {
            // Only the lead byte goes to the fallback; the following bytes are read afresh, so one
            // bad byte costs one character.
            out.push_back(fallback(c));
            ++i;
        }
    }
    return out;
}
}  // namespace

std::wstring FromUtf8(const std::string& text) {
    // Single-byte (Latin-1) fallback: old text files keep every character.
    return DecodeUtf8(text, [](unsigned char c) { return static_cast<wchar_t>(c); });
}

std::wstring FromUtf8Name(const std::string& text) {
    // Bytes below 0x80 never reach the fallback, so every escape lies in U+DC80..U+DCFF, the range
    // EscapedNameByte recognises.
    return DecodeUtf8(text, [](unsigned char c) { return static_cast<wchar_t>(0xDC00 + c); });
}

std::filesystem::path ToPath(const std::wstring& text) { return std::filesystem::u8path(ToUtf8(text)); }

std::wstring FromPath(const std::filesystem::path& path) { return FromUtf8Name(path.u8string()); }

}  // namespace vlm
