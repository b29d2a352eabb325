// test_speech_convert: screen_reader::convert, the UTF-16 text of the
// back-ends that take wide text: UTF-8 decoded, characters beyond U+FFFF as
// surrogate pairs, text that is not UTF-8 read byte by byte, and the
// terminating NUL there.
#include "game-kit/screen-reader/screen_reader.h"
#include "native_check.h"

#include <cstdio>
#include <string>

namespace {
bool widened(const char* text, const std::wstring& expected) {
    auto wide = screen_reader::convert(text);
    return std::wstring(wide.get()) == expected && wide[expected.size()] == L'\0';
}
} // namespace

int main() {
    struct {
        const char* name;
        const char* text;
        std::wstring expected;
    } cases[] = {
        {"empty text", "", L""},
        {"plain text", "Start game", L"Start game"},
        {"text that is not UTF-8: each byte U+0080 to U+00FF", "caf\xE9 \x80\xFF", L"caf\u00E9 \u0080\u00FF"},
        {"UTF-8 is decoded: e acute", "caf\xC3\xA9", L"caf\u00E9"},
        {"u umlaut, an em dash", "\xC3\xBC \xE2\x80\x94", L"\u00FC \u2014"},
        {"an emoji: a surrogate pair", "\xF0\x9F\x98\x80!", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},
        {"the last character of Unicode", "\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
        {"a surrogate in UTF-8 form is no UTF-8", "\xED\xA0\x80", L"\u00ED\u00A0\u0080"},
        {"ends at the first NUL", "one\0two", L"one"},
    };
    for (const auto& c : cases)
        check(widened(c.text, c.expected), c.name);
    return finish_checks();
}
