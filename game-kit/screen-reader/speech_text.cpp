// speech_text.cpp: byte text to UTF-8 and UTF-16 for the speech back-ends.
#include "speech_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
size_t utf8_sequence(const unsigned char* s, size_t n, size_t i) {
    unsigned char c = s[i];
    if (c < 0x80)
        return 1;
    size_t len;
    // Bounds for the second byte: E0 needs A0 or more, since less would be overlong; ED stops at
    // 9F, as ED A0 80 would be the surrogate U+D800; F4 stops at 8F, the end of Unicode.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Tested before any later byte is read, so a sequence cut off by the end of the text gives 0.
    if (i + len > n)
        return 0;
    // Only the second byte has a narrowed range.
    if (s[i + 1] < lo || s[i + 1] > hi)
        return 0;
    for (size_t k = 2; k < len; ++k)
        if (s[i + k] < 0x80 || s[i + k] > 0xBF)
            return 0;
    return len;
}

bool valid_utf8(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        size_t len = utf8_sequence(s, n, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace

std::string speech_utf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.c_str());
    size_t n = std::strlen(bytes.c_str());
    if (valid_utf8(s, n))
        return std::string(bytes.c_str(), n);
    // One bad sequence converts the whole text, valid sequences included: each byte from 0x80 up
    // becomes two, so E9 gives C3 (C0 | 03) and A9 (80 | 29).
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool speech_blank(const std::string& text) {
    for (char c : text) {
        // A NUL ends the text here as it does in speech_utf8, so blanks followed by a NUL count as
        // blank.
        if (c == '\0')
            return true;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
    }
    return true;
}

std::unique_ptr<wchar_t[]> speech_utf16(const char* text) {
    const std::string utf8 = speech_utf8(text);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    // Never more code units than bytes: a surrogate pair comes from four.
    auto wide = std::make_unique<wchar_t[]>(n + 1);
    size_t out = 0;
    for (size_t i = 0; i < n;) {
        const size_t len = std::max<size_t>(1, utf8_sequence(s, n, i)); // always valid here
        unsigned long c = len == 1 ? s[i] : s[i] & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            wide[out++] = static_cast<wchar_t>(0xD800 + (c >> 10));
            wide[out++] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            wide[out++] = static_cast<wchar_t>(c);
        }
    }
    wide[out] = L'\0';
    return wide;
}
