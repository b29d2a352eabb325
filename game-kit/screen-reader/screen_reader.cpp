// screen_reader.cpp: the live-reader count, the walk over the back-ends, the
// last line spoken (for repeat_last) and the teardown by the last reader.
#include "screen_reader.h"

#include "../platform/platform_constants.h"
#include "braille_display.h"
#include "espeak_synth.h"
#include "speech_backend.h"
#include "speech_text.h"
#include "voice_rate.h"

#include <algorithm>
#include <array>

namespace {

// Every back-end, made by the first availability test after a teardown.
struct backend_set {
    std::unique_ptr<speech_backend> jaws = make_jaws_backend();
    std::unique_ptr<speech_backend> nvda = make_nvda_backend();
    std::unique_ptr<speech_backend> sa = make_sa_backend();
    std::unique_ptr<speech_backend> dolphin = make_dolphin_backend();
    std::unique_ptr<speech_backend> wineyes = make_wineyes_backend();
    std::unique_ptr<speech_backend> sapi = make_sapi_backend();
    std::unique_ptr<speech_backend> sd = make_sd_backend();
    std::unique_ptr<speech_backend> builtin = make_builtin_voice();

    // The system voice goes first, then the screen readers' objects; the
    // daemon's worker and the engine's own voice after them.
    ~backend_set() {
        sapi.reset();
        wineyes.reset();
        jaws.reset();
        nvda.reset();
        sa.reset();
        dolphin.reset();
        sd.reset();
        builtin.reset();
    }
};

std::unique_ptr<backend_set> backends;

// What repeat_last says: the player's last line outlives the readers that
// spoke it. Blank text (a blank line of a viewer) is silence, not a line.
std::string last_spoken;

bool remembered(const std::string& text, bool spoken) {
    if (spoken && !speech_blank(text))
        last_spoken = text;
    return spoken;
}

backend_set& all() {
    if (!backends)
        backends = std::make_unique<backend_set>();
    return *backends;
}

// Interrupting lines spoken since the process began; wraps harmlessly, as
// only a change is looked at.
unsigned interrupted = 0;

bool speak_if_available(speech_backend& b, const std::string& text, bool interrupt) {
    if (!b.is_available())
        return false;
    if (!interrupt)
        return b.speak(text);
    const bool spoken = b.speak_interrupt(text);
    if (spoken)
        ++interrupted;
    return spoken;
}

// The screen readers, the system voice and the daemon, in the walk's order.
std::array<speech_backend*, 7> walk_order(backend_set& b) {
    return {b.jaws.get(), b.nvda.get(), b.sa.get(), b.dolphin.get(), b.wineyes.get(), b.sapi.get(), b.sd.get()};
}

// The "braille" setting, and whether a screen reader's display took the last text.
bool braille_on = true;
bool reader_braille = false;

// The display of the reader that speaks the text (the first available in the
// walk, or the one asked by name), else the platform's own: a second reader
// running beside it never gets the text.
bool shown(const std::string& text, speech_backend* speaker = nullptr) {
    if (!braille_on)
        return false;
    reader_braille = false;
    if (!speaker) {
        for (speech_backend* backend : walk_order(all()))
            if (backend->is_available()) {
                speaker = backend;
                break;
            }
    }
    if (speaker && speaker->braille(text))
        return reader_braille = true;
    braille_display::take();
    return braille_display::show(text);
}

// One back-end asked by name.
bool spoken_by(speech_backend& b, const std::string& text, bool interrupt) {
    shown(text, &b);
    return remembered(text, speak_if_available(b, text, interrupt));
}

// Every availability test runs on every call, even after a back-end spoke;
// only the first back-end that takes the text speaks it. The engine's own
// voice is the last resort.
bool said_by_first(const std::string& text, bool interrupt) {
    backend_set& b = all();
    bool result = false;
    for (speech_backend* backend : walk_order(b)) {
        if (backend->is_available() && !result)
            result = speak_if_available(*backend, text, interrupt);
    }
    if (!result)
        result = speak_if_available(*b.builtin, text, interrupt);
    return result;
}

bool walk(const std::string& text, bool interrupt) {
    shown(text);
    return said_by_first(text, interrupt);
}

// With no daemon to speak, the engine's own voice opens its output (some
// 25 ms) now, so that the first line is not late for it.
void open_builtin_if_no_daemon() {
    if (!platform::voice_opens_with_first_reader)
        return;
    backend_set& b = all();
    if (!b.sd->is_available())
        b.builtin->is_available();
}

} // namespace

int screen_reader::classes = 0;

screen_reader::screen_reader() {
    if (classes++ == 0)
        open_builtin_if_no_daemon();
    // The display is held from the first reader to the end of the process,
    // not from reader to reader: between menus it would flash back to brltty.
    if (braille_on)
        braille_display::take();
}

screen_reader::~screen_reader() {
    if (--classes == 0)
        backends.reset();
}

bool screen_reader::speak_any(std::string text) { return remembered(text, walk(text, false)); }
bool screen_reader::speak_any_interrupt(std::string text) { return remembered(text, walk(text, true)); }

bool screen_reader::repeat_last() {
    if (last_spoken.empty())
        return false;
    return walk(last_spoken, true);
}

// An interruption with nothing to say: the daemon gets its cancel alone, the
// engine's own voice stops its sound. The display keeps the last line.
bool screen_reader::stop() { return said_by_first("", true); }

std::string screen_reader::last_text() const { return last_spoken; }

unsigned screen_reader::interrupts() const { return interrupted; }

bool screen_reader::speak_aside(std::string text, bool interrupt) { return walk(text, interrupt); }

bool screen_reader::braille(std::string text) {
    all();
    return shown(text);
}

bool screen_reader::has_braille() const { return braille_on && (reader_braille || braille_display::held()); }

void screen_reader::set_braille(bool on) {
    braille_on = on;
    if (!on) {
        reader_braille = false;
        braille_display::give_back();
    }
}

void screen_reader::set_voice_rate(int words_per_minute) {
    wanted_voice_rate.store(std::clamp(words_per_minute, min_voice_rate, max_voice_rate));
}

bool screen_reader::nvda_is_available() { return all().nvda->is_available(); }
bool screen_reader::speak_nvda(std::string text) { return spoken_by(*all().nvda, text, false); }
bool screen_reader::speak_nvda_interrupt(std::string text) { return spoken_by(*all().nvda, text, true); }
bool screen_reader::jaws_is_available() { return all().jaws->is_available(); }
bool screen_reader::speak_jaws(std::string text) { return spoken_by(*all().jaws, text, false); }
bool screen_reader::speak_jaws_interrupt(std::string text) { return spoken_by(*all().jaws, text, true); }
bool screen_reader::wineyes_is_available() { return all().wineyes->is_available(); }
bool screen_reader::speak_wineyes(std::string text) { return spoken_by(*all().wineyes, text, false); }
bool screen_reader::speak_wineyes_interrupt(std::string text) { return spoken_by(*all().wineyes, text, true); }
bool screen_reader::sa_is_available() { return all().sa->is_available(); }
bool screen_reader::speak_sa(std::string text) { return spoken_by(*all().sa, text, false); }
bool screen_reader::speak_sa_interrupt(std::string text) { return spoken_by(*all().sa, text, true); }
bool screen_reader::sapi_is_available() { return all().sapi->is_available(); }
bool screen_reader::speak_sapi(std::string text) { return spoken_by(*all().sapi, text, false); }
bool screen_reader::speak_sapi_interrupt(std::string text) { return spoken_by(*all().sapi, text, true); }
bool screen_reader::dolphin_is_available() { return all().dolphin->is_available(); }
bool screen_reader::speak_dolphin(std::string text) { return spoken_by(*all().dolphin, text, false); }
bool screen_reader::speak_dolphin_interrupt(std::string text) { return spoken_by(*all().dolphin, text, true); }

// No such service on this platform.
bool screen_reader::vo_is_available() { return false; }
bool screen_reader::speak_vo(std::string) { return false; }
bool screen_reader::speak_vo_interrupt(std::string) { return false; }

bool screen_reader::sd_is_available() { return all().sd->is_available(); }
bool screen_reader::speak_sd(std::string text) { return spoken_by(*all().sd, text, false); }
bool screen_reader::speak_sd_interrupt(std::string text) { return spoken_by(*all().sd, text, true); }

std::unique_ptr<wchar_t[]> screen_reader::convert(const char* text) { return speech_utf16(text); }
