// player_settings.cpp: the player's settings, what each one acts on, and the
// text of the settings file.
#include "player_settings.h"

#include "../audio/audio_output.h"
#include "../screen-reader/screen_reader.h"
#include "../sound3d/sound3d.h"
#include "../misc/file_checks.h"
#include "../misc/log.h"
#include "player_settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {
constexpr std::size_t most_file_bytes = 4096;
constexpr int volume_step = 10;
constexpr double step_db = 3;

// 100 % is the level as recorded, each step 3 dB below it, 0 % silence.
float level_of(int percent) {
    if (percent <= 0)
        return 0.0f;
    const double db = -(100 - percent) / static_cast<double>(volume_step) * step_db;
    return static_cast<float>(std::pow(10.0, db / 20));
}

void apply_music(int percent) { audio_output::set_music_level(level_of(percent)); }

void apply_effects(int percent) {
    const float level = level_of(percent);
    audio_output::set_effects_level(level);
    sound3d::set_listener_gain(level);
}

void apply_voice_rate(int words_per_minute) { screen_reader::set_voice_rate(words_per_minute); }

void apply_braille(int on) { screen_reader::set_braille(on != 0); }

void apply_nothing(int) {}

struct setting {
    const char* name;
    int low, high, step, initial;
    void (*apply)(int);
    int value;
};

std::array<setting, 5> settings = {{
    {"music_volume", 0, 100, volume_step, 100, apply_music, 100},
    {"effects_volume", 0, 100, volume_step, 100, apply_effects, 100},
    {"voice_rate", screen_reader::min_voice_rate, screen_reader::max_voice_rate, 1, screen_reader::default_voice_rate,
     apply_voice_rate, screen_reader::default_voice_rate},
    {"say_positions", 0, 1, 1, 0, apply_nothing, 0},
    {"braille", 0, 1, 1, 1, apply_braille, 1},
}};

std::string saved_to; // empty until a settings file is named

setting* find(const std::string& name) {
    for (setting& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

// The value the setting takes for `value`, or false when it has none.
bool stepped(const setting& s, double value, int& out) {
    if (std::isnan(value) || value < s.low || value > s.high)
        return false;
    out = static_cast<int>(std::lround(value / s.step)) * s.step;
    out = std::clamp(out, s.low, s.high);
    return true;
}

void take(setting& s, int value) {
    s.value = value;
    s.apply(value);
}

std::string file_text() {
    std::string text;
    for (const setting& s : settings)
        text += std::string(s.name) + "=" + std::to_string(s.value) + "\n";
    return text;
}

void save() {
    if (!saved_to.empty())
        replace_settings_file(saved_to, file_text());
}

std::string trimmed(const std::string& text) {
    const char* blank = " \t\r";
    std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// Every known name's value from the file's lines, or false for one that is no
// whole number within its range.
bool parse(const std::string& text, std::array<int, settings.size()>& values) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        setting* s = find(trimmed(line.substr(0, equals)));
        if (!s)
            continue;
        const std::string number = trimmed(line.substr(equals + 1));
        int read = 0;
        const char* last = number.data() + number.size();
        auto result = std::from_chars(number.data(), last, read);
        if (number.empty() || result.ec != std::errc() || result.ptr != last)
            return false;
        if (!stepped(*s, read, values[static_cast<std::size_t>(s - settings.data())]))
            return false;
    }
    return true;
}
} // namespace

bool load_settings(std::string path) {
    if (path.empty() || has_nul(path)) {
        log("No settings file: its name is empty or holds a NUL byte; the defaults are in use.\n");
        path.clear();
    }
    std::array<int, settings.size()> values;
    for (std::size_t i = 0; i < settings.size(); ++i)
        values[i] = settings[i].initial;
    const settings_file_text file = read_settings_file(path, most_file_bytes);
    bool read = file.state == settings_file_state::read && parse(file.text, values);
    if (!read) {
        for (std::size_t i = 0; i < settings.size(); ++i)
            values[i] = settings[i].initial;
    }
    for (std::size_t i = 0; i < settings.size(); ++i)
        take(settings[i], values[i]);
    saved_to = path;
    if (file.state != settings_file_state::missing && !read && !path.empty()) {
        log("The settings file " + log_quoted(path) + " could not be read; the defaults replace it.\n");
        save();
    }
    return read;
}

double get_setting(std::string name) {
    const setting* s = find(name);
    return s ? s->value : 0;
}

bool set_setting(std::string name, double value) {
    setting* s = find(name);
    int stepped_value = 0;
    if (!s || !stepped(*s, value, stepped_value))
        return false;
    if (stepped_value != s->value) {
        take(*s, stepped_value);
        save();
    }
    return true;
}

bool change_volume(const std::string& which, int steps, screen_reader& sr) {
    setting* s = which == "music" ? find("music_volume") : which == "effects" ? find("effects_volume") : nullptr;
    if (!s)
        return false;
    const int before = s->value;
    const int after = std::clamp(before + std::clamp(steps, -10, 10) * volume_step, s->low, s->high);
    if (after != before) {
        take(*s, after);
        save();
    }
    sr.speak_aside((which == "music" ? "Music " : "Effects ") + std::to_string(after) + " percent", true);
    return after != before;
}

bool say_positions() { return find("say_positions")->value != 0; }
