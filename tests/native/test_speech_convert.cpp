// test_speech_convert: screen_reader::convert, which widens text for the
// back-ends that take wide text: each byte becomes the character of the same
// value, nothing is decoded, and the terminating NUL is there.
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
        {"Latin-1 bytes become U+0080 to U+00FF", "caf\xE9 \x80\xFF", L"caf\u00E9 \u0080\u00FF"},
        {"UTF-8 is not decoded", "\xC3\xA9", L"\u00C3\u00A9"},
        {"ends at the first NUL", "one\0two", L"one"},
    };
    for (const auto& c : cases)
        check(c.name, widened(c.text, c.expected));
    return finish_checks();
}
