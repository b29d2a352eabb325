// speech_text.h: the engine's text (bytes) in the forms speech services take.
#pragma once

#include <memory>
#include <string>

// UTF-8 for the speech services, which refuse anything else: text that is
// valid UTF-8 passes unchanged; otherwise every byte becomes the character of
// the same value (U+0000 to U+00FF). Ends at the first NUL byte, as a C
// string would.
std::string speech_utf8(const std::string& bytes);

// True when there is nothing to say: empty, or only spaces and line breaks.
// Daemons reject such text, and some then stop answering.
bool speech_blank(const std::string& text);

// UTF-16 for the back-ends that take wide text, NUL-terminated: the text as
// speech_utf8 reads it (valid UTF-8 decoded, else every byte the character of
// the same value), characters beyond U+FFFF as surrogate pairs.
std::unique_ptr<wchar_t[]> speech_utf16(const char* text);
