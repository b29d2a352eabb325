// text_viewers.cpp: text read line by line with the arrow keys. The lines do
// not wrap round: past either end the viewer says where the player is.
#include "text_viewers.h"

#include "../audio/audio_wait.h"
#include "../screen-reader/braille_display.h"
#include "../screen-reader/screen_reader.h"
#include "allegro_system.h"
#include "file_checks.h"
#include "game_window.h"
#include "host_paths.h"
#include "key_queue.h"
#include "../settings/player_settings.h"
#include "window_close.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr std::size_t line_buffer = 32768;
// A held Up or Down moves again after this, then at repeat_every: Xvfb and
// some desktops send no repeats, so they come from key-down and key-up.
constexpr double repeat_after = 0.5;
constexpr double repeat_every = 0.125;
// No Allegro call is safe in a signal handler: a stop is seen within this.
constexpr double stop_check_seconds = 0.1;

const char* const top_cue = "Top.";
const char* const bottom_cue = "Bottom.";
// Said on F1 after the viewer's name.
const char* const viewer_keys =
    "Up and Down arrows or I and K read the previous and next line, Home and End the first and last line, Enter, "
    "Escape or Q go back. Control stops speech, F2 repeats, Page Up and Page Down set the music volume, with Shift "
    "the effects volume.";

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Every piece read keeps its line break; a longer line comes in pieces.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    if (!is_regular_file(path))
        return false;
    file_ptr file(std::fopen(path.c_str(), "r"));
    if (!file)
        return false;
    std::vector<char> buffer(line_buffer);
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.get()))
        lines.emplace_back(buffer.data());
    return true;
}

bool is_shift(int keycode) { return keycode == ALLEGRO_KEY_LSHIFT || keycode == ALLEGRO_KEY_RSHIFT; }

class line_viewer {
  public:
    line_viewer(const std::vector<std::string>& l, const std::string& name)
        : lines(l), help(name + ". " + viewer_keys) {}

    void run(const std::string& prompt) {
        if (lines.empty() || !window_takes_keys("menu"))
            return;
        key_queue_ptr queue = keyboard_queue();
        if (!queue)
            return;
        shift_down = shift_down_now();
        // Routing keys pressed before the viewer was there close nothing.
        while (braille_display::take_routing_key()) {
        }
        if (!prompt.empty())
            sr.speak_any_interrupt(prompt);
        say_line(false);
        while (!stop_or_close_requested()) {
            // A routing key over any cell leaves, as Enter does.
            if (braille_display::take_routing_key())
                return;
            double wait = std::min(stop_check_seconds, audio_wait_step());
            if (held_key) {
                double now = al_get_time();
                // A key-up lost (the window lost the focus) ends the hold all the same.
                if (!key_down_now(held_key)) {
                    held_key = 0;
                } else if (now >= next_repeat) {
                    next_repeat = now + repeat_every;
                    if (!step(held_key == ALLEGRO_KEY_UP ? -1 : 1))
                        held_key = 0;
                    continue;
                } else {
                    wait = std::min(wait, next_repeat - now);
                }
            }
            ALLEGRO_EVENT event;
            if (!al_wait_for_event_timed(queue.get(), &event, static_cast<float>(std::max(wait, 0.0))))
                continue;
            if (event.type == ALLEGRO_EVENT_KEY_UP) {
                if (is_shift(event.keyboard.keycode))
                    shift_down = false;
                if (event.keyboard.keycode == held_key)
                    held_key = 0;
                continue;
            }
            if (event.type == ALLEGRO_EVENT_KEY_DOWN && !on_key(event.keyboard.keycode))
                return;
        }
    }

  private:
    const std::vector<std::string>& lines;
    const std::string help;
    std::size_t current = 0;
    screen_reader sr;
    bool shift_down = false;
    int held_key = 0; // Up or Down while it repeats; 0 for none
    double next_repeat = 0;

    void say_line(bool interrupt) {
        const std::string& text = lines[current];
        if (interrupt)
            sr.speak_any_interrupt(text);
        else
            sr.speak_any(text);
        if (say_positions())
            sr.speak_aside(std::to_string(current + 1) + " of " + std::to_string(lines.size()), false);
    }

    // One line up (-1) or down (1); at an end the cue instead, and false.
    bool step(int direction) {
        if (direction < 0 ? current == 0 : current + 1 == lines.size()) {
            sr.speak_any_interrupt(direction < 0 ? top_cue : bottom_cue);
            return false;
        }
        current = direction < 0 ? current - 1 : current + 1;
        say_line(true);
        return true;
    }

    void jump(std::size_t line) {
        current = line;
        say_line(true);
    }

    void hold(int keycode, int direction) {
        held_key = step(direction) ? keycode : 0;
        next_repeat = al_get_time() + repeat_after;
    }

    // False when the key leaves the viewer.
    bool on_key(int keycode) {
        if (keycode != ALLEGRO_KEY_UP && keycode != ALLEGRO_KEY_DOWN && !is_shift(keycode))
            held_key = 0;
        switch (keycode) {
        case ALLEGRO_KEY_UP:
        case ALLEGRO_KEY_DOWN:
            hold(keycode, keycode == ALLEGRO_KEY_UP ? -1 : 1);
            break;
        case ALLEGRO_KEY_I:
        case ALLEGRO_KEY_K:
            step(keycode == ALLEGRO_KEY_I ? -1 : 1);
            break;
        case ALLEGRO_KEY_HOME:
            jump(0);
            break;
        case ALLEGRO_KEY_END:
            jump(lines.size() - 1);
            break;
        case ALLEGRO_KEY_LCTRL:
        case ALLEGRO_KEY_RCTRL:
            sr.stop();
            break;
        case ALLEGRO_KEY_LSHIFT:
        case ALLEGRO_KEY_RSHIFT:
            shift_down = true;
            break;
        case ALLEGRO_KEY_ENTER:
        case ALLEGRO_KEY_ESCAPE:
        case ALLEGRO_KEY_Q:
            return false;
        case ALLEGRO_KEY_F1:
            sr.speak_any_interrupt(help);
            break;
        case ALLEGRO_KEY_F2:
            sr.repeat_last();
            break;
        case ALLEGRO_KEY_PGUP:
        case ALLEGRO_KEY_PGDN:
            change_volume(shift_down ? "effects" : "music", keycode == ALLEGRO_KEY_PGUP ? 1 : -1, sr);
            break;
        default:
            break;
        }
        return true;
    }
};

void view_file(const std::string& file, const std::string& viewer, const std::string& prompt) {
    std::vector<std::string> lines;
    if (!read_lines(resources_path() + file, lines))
        return;
    line_viewer(lines, viewer).run(prompt);
}
} // namespace

void instructions() {
    view_file("manual.txt", "Manual",
              "Use your arrow keys to review the instructions, and enter to return to the main menu.");
}

void credits() {
    view_file("credits.txt", "Credits",
              "Use your arrow keys to review the credits, and enter to return to the main menu.");
}

// Nothing is drawn: the display only says which window the viewer belongs to.
void credits(ALLEGRO_DISPLAY*, std::string gameName) {
    std::vector<std::string> lines = {
        gameName + "! brought to you by VKT Solutions!",
        "Programming, design and sound: the VKT Solutions team, at v k t solutions dot example.",
        "Engine: the kiv audio game engine, by the VKT Solutions team, at v k t solutions dot example.",
        "Back to main menu",
    };
    line_viewer(lines, "Credits").run("");
}
