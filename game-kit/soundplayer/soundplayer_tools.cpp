// soundplayer_tools.cpp: the tools the player works by ear: the power bar
// (pitch), the direction bar (pan) and the sound-learning menu.
#include "soundplayer.h"

#include "../allegro_stuff/keyboard.h"
#include "../allegro_stuff/sound.h"
#include "../menu_helper/menu_helper.h"
#include "../misc/log.h"
#include "../settings/player_settings.h"
#include "../misc/rest.h"
#include "../screen-reader/screen_reader.h"

#include "../misc/game_window.h"
#include "../misc/window_close.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int cancelled = -100;
constexpr int backed_out = -101;
// One step of a bar longer than this would leave the player in silence.
constexpr double longest_step_seconds = 1;
// An automatic run is heard for at most this many steps, then goes straight to
// its end: a target at the end of the int range would take days.
constexpr std::int64_t most_heard_steps = 1000;

double step_wait(float wait) {
    return std::isnan(wait) ? 0.0 : std::clamp(static_cast<double>(wait), 0.0, longest_step_seconds);
}

// What differs between the two bars: the value swept, the messages and F1's text.
struct bar {
    double (sound::*get)() const;
    bool (sound::*set)(double);
    const char* load_failed;
    const char* play_failed;
    const char* name;
    const char* help;
};

const bar power = {&sound::get_pitch,
                   &sound::set_pitch,
                   "Could not load power bar sound.\n",
                   "Could not play power bar sound.\n",
                   "power bar",
                   "Power bar. The tone rises and falls; Space sets the power where it is, Escape cancels, "
                   "Backspace goes back."};
const bar direction = {&sound::get_pan,
                       &sound::set_pan,
                       "Could not load direction bar sound.\n",
                       "Could not play direction bar sound.\n",
                       "direction bar",
                       "Direction bar. The tone moves from side to side; Space sets the direction where it is, "
                       "Escape cancels, Backspace goes back."};
// After either bar's own keys in F1's text: the keys every menu answers too.
constexpr const char* shared_keys_help =
    " Control stops speech, F2 repeats, Page Up and Page Down set the music volume, with Shift the effects volume.";

// The keys a menu answers besides its own, answered between two steps without
// ending or holding up the sweep. The reader is made at the first of them: a
// bar nobody asks about starts no speech.
class bar_keys {
  public:
    explicit bar_keys(const char* bar_help) : help(std::string(bar_help) + shared_keys_help) {}

    void answer(keyboard& kb) {
        if (kb.key_pressed(ALLEGRO_KEY_F1))
            reader().speak_any_interrupt(help);
        if (kb.key_pressed(ALLEGRO_KEY_F2))
            reader().repeat_last();
        if (kb.key_pressed(ALLEGRO_KEY_LCTRL) || kb.key_pressed(ALLEGRO_KEY_RCTRL))
            reader().stop();
        const int steps = (kb.key_pressed(ALLEGRO_KEY_PGUP) ? 1 : 0) - (kb.key_pressed(ALLEGRO_KEY_PGDN) ? 1 : 0);
        if (steps != 0) {
            const bool shift = kb.key_down(ALLEGRO_KEY_LSHIFT) || kb.key_down(ALLEGRO_KEY_RSHIFT);
            change_volume(shift ? "effects" : "music", steps, reader());
        }
    }

  private:
    screen_reader& reader() {
        if (!sr)
            sr = std::make_unique<screen_reader>();
        return *sr;
    }

    std::string help;
    std::unique_ptr<screen_reader> sr;
};

// Sweeps between min and max, one unit per wait, until Space (the value
// reached), Escape or Alt+F4 (cancelled) or Backspace (backed out); F1, F2,
// Ctrl and Page Up and Down are answered as in a menu. Without the window no
// key can end it, so it does not start.
int interactive_sweep(const bar& b, sound& s, int min, int max, float wait) {
    if (!window_takes_keys(b.name))
        return cancelled;
    keyboard kb;
    alt_f4_kept_local alt_f4_cancels;
    bar_keys keys(b.help);
    int step = 1;
    while (!kb.key_pressed(ALLEGRO_KEY_SPACE)) {
        if (stop_or_close_requested() || kb.key_pressed(ALLEGRO_KEY_ESCAPE) ||
            ((kb.key_down(ALLEGRO_KEY_ALT) || kb.key_down(ALLEGRO_KEY_ALTGR)) && kb.key_pressed(ALLEGRO_KEY_F4)))
            return cancelled;
        if (kb.key_pressed(ALLEGRO_KEY_BACKSPACE))
            return backed_out;
        keys.answer(kb);
        rest_for(step_wait(wait));
        (s.*b.set)((s.*b.get)() + step);
        const double value = (s.*b.get)();
        if (value >= max)
            step = -1;
        else if (value <= min)
            step = 1;
    }
    s.stop();
    return static_cast<int>((s.*b.get)());
}

bool start_bar(const bar& b, sound& s, const std::string& soundstring, int min) {
    if (!s.load(soundstring, "default")) {
        log(b.load_failed);
        return false;
    }
    (s.*b.set)(min);
    s.set_loop(true);
    if (!s.play()) {
        log(b.play_failed);
        return false;
    }
    return true;
}

// "door-open.opus" is shown as "door open"; a name without a dot whole.
std::string display_name(const std::string& file) {
    std::string name = file;
    for (char& c : name) {
        if (c == '-')
            c = ' ';
    }
    return name.substr(0, name.find('.'));
}

bool listed(const std::string& file) {
    return file.find("-music") == std::string::npos && file.find("-.") == std::string::npos;
}
} // namespace

int power_bar(std::string soundstring, int p, int min, int max, float wait) {
    sound s;
    if (!start_bar(power, s, soundstring, min))
        return cancelled;
    if (p < min)
        return interactive_sweep(power, s, min, max, wait);
    // Once the pitch is at its top, further steps would change nothing.
    const std::int64_t steps = static_cast<std::int64_t>(p) - min + 1;
    for (std::int64_t x = 0; x < std::min(steps, most_heard_steps) && !stop_or_close_requested(); ++x) {
        rest_for(step_wait(wait));
        const double before = s.get_pitch();
        s.set_pitch(before + 1);
        if (s.get_pitch() == before)
            break;
    }
    if (steps > most_heard_steps)
        s.set_pitch(s.get_pitch() + static_cast<double>(steps - most_heard_steps));
    s.stop();
    return static_cast<int>(s.get_pitch());
}

int direction_bar(std::string soundstring, int d, int min, int max, float wait) {
    sound s;
    if (!start_bar(direction, s, soundstring, min))
        return cancelled;
    if (d < min || d > max)
        return interactive_sweep(direction, s, min, max, wait);
    // The pan cannot pass either side: steps beyond them would only hold it.
    const std::int64_t last = std::min(d, 100);
    for (std::int64_t x = std::max(min, -100); x <= last && !stop_or_close_requested(); ++x) {
        rest_for(step_wait(wait));
        s.set_pan(static_cast<double>(x));
    }
    s.stop();
    return static_cast<int>(s.get_pan());
}

void learn_sounds(std::string dir) {
    if (dir.empty())
        dir = "sounds";
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (const std::string& file : get_dir_children(dir, 1)) {
        if (!listed(file))
            continue;
        files.push_back(file);
        names.push_back(display_name(file));
    }
    names.push_back("back to main menu");
    const int back = static_cast<int>(names.size());

    // The lesson's sound plays while the menu listens: a move, Space or
    // leaving stops it, and Enter on another item plays that one instead.
    // A file that does not load plays nothing.
    sound lesson;
    std::unique_ptr<dynamic_menu> menu(create_menu(names, {}, {}, {}));
    menu->help =
        "Sound lesson. Up and Down arrows or I and K move through the sounds, a letter goes to the next sound "
        "starting with it, Enter plays the sound, Space stops it, Escape or Q goes back. Control stops speech, "
        "F2 repeats, Page Up and Page Down set the music volume, with Shift the effects volume.";
    menu->playing = &lesson;
    menu->play_item = [&](unsigned int position) {
        if (static_cast<int>(position) == back)
            return false;
        lesson.stop();
        if (lesson.load(dir + "/" + files[position - 1], "default"))
            lesson.play();
        return true;
    };
    menu->run_extended("",
                       "Use your arrow keys to navigate the menu, and enter to play the sound. Pressing "
                       "space while the sound is playing will stop it.",
                       1, true);
}
