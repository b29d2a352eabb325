// speech_backend.h: one way of speaking, as the reader's walk sees it. Each
// platform's form of a back-end is its own source (NAME_linux.cpp,
// NAME_windows.cpp) behind the factories below.
#pragma once

#include <memory>
#include <string>

// The reader runs is_available() before every speak call and calls neither
// speak operation when it fails, so they may assume the back-end is there.
// speak() queues behind whatever is being said; speak_interrupt() silences
// current and queued speech first. Both return true when the text was taken.
class speech_backend {
  public:
    virtual ~speech_backend() = default;
    virtual bool is_available() = 0;
    virtual bool speak(const std::string& text) = 0;
    virtual bool speak_interrupt(const std::string& text) = 0;
    // Shows text on the reader's braille display, replacing what it showed;
    // true when a display took it. Readers without braille take nothing.
    virtual bool braille(const std::string& text) {
        (void)text;
        return false;
    }
};

// The screen readers and the system voice, in the reader's walk order.
std::unique_ptr<speech_backend> make_jaws_backend();
std::unique_ptr<speech_backend> make_nvda_backend();
std::unique_ptr<speech_backend> make_sa_backend();
std::unique_ptr<speech_backend> make_dolphin_backend();
std::unique_ptr<speech_backend> make_wineyes_backend();
std::unique_ptr<speech_backend> make_sapi_backend();
// The speech daemon, spoken to from a worker thread so callers never wait on it.
std::unique_ptr<speech_backend> make_sd_backend();
// The engine's own voice, played through the engine's audio output.
std::unique_ptr<speech_backend> make_builtin_voice();
