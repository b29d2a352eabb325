// keyboard.cpp: the keyboard class.
#include "keyboard.h"

#include "../misc/allegro_system.h"
#include "../misc/game_window.h"
#include "../misc/rest.h"
#include "../misc/window_close.h"

namespace {
constexpr int key_count = ALLEGRO_KEY_MAX; // codes 0 .. 226
constexpr double drain_sleep = 0.005;

bool valid_key(int key) { return key >= 0 && key < key_count; }
} // namespace

keyboard::keyboard()
    : sticky(false), keys_down(std::make_unique<bool[]>(key_count)), keys_pressed(std::make_unique<bool[]>(key_count)),
      getting_chars(false) {
    // Made before the game window: bring up what a keyboard needs first.
    if (ensure_allegro_system() && !al_is_keyboard_installed())
        al_install_keyboard();
    queue.reset(al_create_event_queue());
    // Without a keyboard the queue stays empty, so poll() returns false and the queries answer
    // from flags that make_unique has set to false.
    if (queue && al_is_keyboard_installed())
        al_register_event_source(queue.get(), al_get_keyboard_event_source());
}

keyboard::~keyboard() = default;

// True means an event was taken, even one that changes no state here, and it is left in event for
// the caller: get_chars() looks there for its finish and quit keys.
bool keyboard::poll(ALLEGRO_EVENT& event) {
    if (!queue || !al_get_next_event(queue.get(), &event))
        return false;
    switch (event.type) {
    case ALLEGRO_EVENT_KEY_DOWN:
        if (valid_key(event.keyboard.keycode)) {
            keys_down[event.keyboard.keycode] = true;
            keys_pressed[event.keyboard.keycode] = true;
        }
        break;
    case ALLEGRO_EVENT_KEY_CHAR:
        if (!getting_chars)
            break;
        // Backspace deletes before the repeat test, so holding it keeps deleting.
        if (event.keyboard.keycode == ALLEGRO_KEY_BACKSPACE) {
            if (chars.empty())
                break;
            chars.pop_back();
        }
        if (event.keyboard.repeat)
            break;
        // Printable ASCII only. A backspace's control code 8 falls below 32, so nothing is
        // appended after the deletion above.
        if (event.keyboard.unichar >= 32 && event.keyboard.unichar <= 126)
            chars += static_cast<char>(event.keyboard.unichar);
        break;
    case ALLEGRO_EVENT_KEY_UP:
        // With sticky set, a key that has gone up still counts as down; clear() and clear_key()
        // reset it regardless.
        if (!sticky && valid_key(event.keyboard.keycode)) {
            keys_down[event.keyboard.keycode] = false;
            keys_pressed[event.keyboard.keycode] = false;
        }
        break;
    default:
        break;
    }
    return true;
}

// A script's own key loop reads keys here: a close of the window ends it too.
void keyboard::drain() {
    take_close_requests();
    ALLEGRO_EVENT event;
    while (poll(event))
        al_rest(drain_sleep);
}

bool keyboard::key_down(int key) {
    if (!valid_key(key))
        return false;
    drain();
    return keys_down[key];
}

bool keyboard::key_pressed(int key) {
    if (!valid_key(key))
        return false;
    drain();
    // Reading uses up the press but leaves keys_down alone, so a held key still answers true to
    // key_down().
    bool was = keys_pressed[key];
    keys_pressed[key] = false;
    return was;
}

std::string keyboard::get_chars(const int* finish, int flength, const int* quit, int qlength) {
    chars.clear();
    if (!queue || !window_takes_keys("get_chars"))
        return chars; // no keyboard to wait for
    getting_chars = true;
    for (;;) {
        if (stop_or_close_requested()) {
            getting_chars = false;
            return chars;
        }
        // The engine's rest: fades and deferred loads go on while the player types.
        rest_for(drain_sleep);
        ALLEGRO_EVENT event;
        if (!poll(event) || event.type != ALLEGRO_EVENT_KEY_DOWN)
            continue;
        for (int k = 0; k < flength; ++k) {
            if (event.keyboard.keycode == finish[k]) {
                getting_chars = false;
                return chars;
            }
        }
        for (int k = 0; k < qlength; ++k) {
            if (event.keyboard.keycode == quit[k]) {
                getting_chars = false;
                return std::string();
            }
        }
    }
}

void keyboard::clear() {
    for (int k = 0; k < key_count; ++k) {
        keys_down[k] = false;
        keys_pressed[k] = false;
    }
}

void keyboard::clear_key(int key) {
    if (!valid_key(key))
        return;
    keys_down[key] = false;
    keys_pressed[key] = false;
}
