// screen_reader.h: speech for the player. speak_any walks the back-ends in a
// fixed order and the first that accepts the text speaks it; when none does,
// the engine's own voice speaks it. All state is class-wide and shared by
// every reader, made on first use; the last reader tears it down. Where the
// daemon is the only other way to speak (platform_constants.h), the first reader
// tests it, and when it does not answer opens the engine's own voice at once.
//
// The speech daemon back-end (sd) talks to its daemon from one worker thread,
// so these calls only queue for it; only the first test after a teardown
// (on Linux the first reader makes it) waits a bounded time for the first
// connection. The engine's own voice renders text on a thread of its own.
// Readers are for one thread at a time.
#pragma once

#include <memory>
#include <string>

class screen_reader {
  public:
    screen_reader();
    ~screen_reader();
    screen_reader(const screen_reader&) = delete;
    screen_reader& operator=(const screen_reader&) = delete;

    bool speak_any(std::string text);
    bool speak_any_interrupt(std::string text);
    // Says again, interrupting, the last text any reader of this process
    // spoke, whatever came after it; false and silent while there is none.
    bool repeat_last();
    // Silences what is being said and what waits to be said (the player's
    // Ctrl); nothing is spoken or shown instead. True when a back-end took it.
    bool stop();
    // What repeat_last would say; "" while there is none.
    std::string last_text() const;
    // How many times a reader of this process has cut speech off to speak (a
    // menu's too): a script holding its text back sees that it was cut off.
    unsigned interrupts() const;
    // Passing news (a volume level, an item's place) that repeat_last passes
    // over: the player asks again for what the news interrupted.
    bool speak_aside(std::string text, bool interrupt);
    // The engine's own voice's speed in words a minute, limited to
    // min_voice_rate .. max_voice_rate; it holds from the next line on.
    static void set_voice_rate(int words_per_minute);
    static constexpr int min_voice_rate = 80;
    static constexpr int max_voice_rate = 450;
    static constexpr int default_voice_rate = 175;

    // Braille: every text a reader speaks is shown as well, replacing the
    // last one, on the running screen reader's display or, where the platform
    // has one of its own, on that (braille_display.h). braille shows without
    // speaking; true when a display took it.
    bool braille(std::string text);
    // True while a display shows what the readers say (the "braille" setting
    // on, and a display taken or the last text taken by a screen reader's).
    bool has_braille() const;
    // The "braille" setting: off gives the display back, on takes it again.
    static void set_braille(bool on);

    bool nvda_is_available();
    bool speak_nvda(std::string text);
    bool speak_nvda_interrupt(std::string text);
    bool jaws_is_available();
    bool speak_jaws(std::string text);
    bool speak_jaws_interrupt(std::string text);
    bool wineyes_is_available();
    bool speak_wineyes(std::string text);
    bool speak_wineyes_interrupt(std::string text);
    bool sa_is_available();
    bool speak_sa(std::string text);
    bool speak_sa_interrupt(std::string text);
    bool sapi_is_available();
    bool speak_sapi(std::string text);
    bool speak_sapi_interrupt(std::string text);
    bool dolphin_is_available();
    bool speak_dolphin(std::string text);
    bool speak_dolphin_interrupt(std::string text);
    bool vo_is_available();
    bool speak_vo(std::string text);
    bool speak_vo_interrupt(std::string text);
    bool sd_is_available();
    bool speak_sd(std::string text);
    bool speak_sd_interrupt(std::string text);

    // The text in UTF-16, NUL-terminated, for back-ends that take wide text
    // (speech_utf16).
    static std::unique_ptr<wchar_t[]> convert(const char* text);

  private:
    static int classes; // live readers
};
