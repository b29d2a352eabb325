// dynamic_menu.cpp: items, the start of a run, the key loop and the choice.
#include "dynamic_menu.h"

#include "../audio/audio_wait.h"
#include "../misc/allegro_system.h"
#include "../misc/file_checks.h"
#include "../misc/game_window.h"
#include "../misc/key_queue.h"
#include "../settings/player_settings.h"
#include "../misc/window_close.h"
#include "../screen-reader/braille_display.h"
#include "../soundplayer/soundplayer.h"

#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
constexpr double intro_poll = 0.05;
// No Allegro call is safe in a signal handler, so a stop from SIGTERM cannot
// wake the wait: it is seen within this slice of it.
constexpr double stop_check_seconds = 0.1;
// on_key's answer when the run goes on; results are -1 and up.
constexpr int keep_running = -2;
// A held arrow steps on by itself, at a rate players know from other games:
// neither the OS's repeat rate nor its repeats (none under some X servers).
constexpr double repeat_delay = 0.5;
constexpr double repeat_interval = 0.125;

// A script passing -1 asks for four billion slots; refuse it before allocating.
constexpr unsigned int max_items = 1000000;

unsigned int checked_item_count(unsigned int n) {
    if (n > max_items)
        throw std::length_error("a menu holds at most 1000000 items");
    return n;
}

bool skips_intro(int keycode) {
    return keycode == ALLEGRO_KEY_ENTER || keycode == ALLEGRO_KEY_SPACE || keycode == ALLEGRO_KEY_ESCAPE;
}

bool is_shift(int keycode) { return keycode == ALLEGRO_KEY_LSHIFT || keycode == ALLEGRO_KEY_RSHIFT; }

bool is_ctrl(int keycode) { return keycode == ALLEGRO_KEY_LCTRL || keycode == ALLEGRO_KEY_RCTRL; }

bool repeats(int keycode) { return keycode == ALLEGRO_KEY_UP || keycode == ALLEGRO_KEY_DOWN; }

// The letter an item is found by: its text's first character past spaces,
// in lower case; 0 for none.
char first_letter(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return 0;
}

} // namespace

const char* const dynamic_menu::default_help =
    "Up and Down arrows or I and K move, Home and End go to the first and last item, another letter goes to the next "
    "item starting with it, Enter selects, Escape or Q goes back. Control stops speech, F2 repeats, Page Up and Page "
    "Down set the music volume, with Shift the effects volume.";

dynamic_menu::dynamic_menu(unsigned int numberofitems)
    : wrap(false), allow_escape(false), select(nullptr), move(nullptr), playing(nullptr),
      number_of_items(checked_item_count(numberofitems)), textarray(number_of_items), soundarray(number_of_items),
      position(0), function(nullptr), display(nullptr), font_size(0), functions(number_of_items),
      functionargs(number_of_items), shift_down(false), held_key(0), next_repeat(0) {}

dynamic_menu::~dynamic_menu() = default;

// A slot beyond the callback vectors (after a reset to a larger count) grows
// them; a slot without callback and argument needs no entry.
void dynamic_menu::store_callback(unsigned int pos, item_callback funcptr, void* arg) {
    if (pos > functions.size()) {
        if (!funcptr && !arg)
            return;
        functions.resize(pos);
        functionargs.resize(pos);
    }
    functions[pos - 1] = funcptr;
    functionargs[pos - 1] = arg;
}

int dynamic_menu::add_item_text(std::string text, unsigned int pos, item_callback funcptr, void* arg) {
    if (pos == 0 || pos > number_of_items)
        return -1;
    textarray[pos - 1] = std::move(text);
    store_callback(pos, funcptr, arg);
    return static_cast<int>(pos);
}

int dynamic_menu::add_item_sound(std::string filename, unsigned int pos, item_callback funcptr, void* arg) {
    if (pos == 0 || pos > number_of_items)
        return -1;
    soundarray[pos - 1] = std::move(filename);
    store_callback(pos, funcptr, arg);
    return static_cast<int>(pos);
}

unsigned int dynamic_menu::get_item_count() const { return number_of_items; }
unsigned int dynamic_menu::get_position() const { return position; }

void dynamic_menu::reset(bool completely, int numberofitems) {
    number_of_items = numberofitems > 0 ? checked_item_count(static_cast<unsigned int>(numberofitems)) : 0;
    textarray.assign(number_of_items, std::string());
    soundarray.assign(number_of_items, std::string());
    position = 0;
    if (completely) {
        wrap = false;
        allow_escape = false;
        function = nullptr;
        font.reset();
        font_size = 0;
        display = nullptr;
    }
}

void dynamic_menu::set_callback(menu_callback functocall, std::string) { function = functocall; }

bool dynamic_menu::set_font(std::string f, int size) {
    if (!is_regular_file(f) || !ensure_allegro_system())
        return false;
    if (!al_is_font_addon_initialized() && !al_init_font_addon())
        return false;
    if (!al_is_ttf_addon_initialized() && !al_init_ttf_addon())
        return false;
    ALLEGRO_FONT* loaded = al_load_font(f.c_str(), size, 0);
    if (!loaded)
        return false;
    font.reset(loaded);
    font_size = size;
    return true;
}

void dynamic_menu::set_display(ALLEGRO_DISPLAY* d) { display = d; }

int dynamic_menu::run(std::string filename, std::string text) { return run_extended(filename, text, 0, false); }

// The steps before the first key: the intro sound, the starting item's
// sound, the intro text, the first drawing pass, the starting item's text.
int dynamic_menu::start(ALLEGRO_EVENT_QUEUE* queue, const std::string& filename, const std::string& text, bool speak) {
    if (!filename.empty()) {
        if (!s.load(filename, "default") || !s.play())
            return -1;
        play_out_intro(queue);
    }
    const std::string& item_sound = soundarray[position - 1];
    if (!item_sound.empty() && (!s.load(item_sound, "default") || !s.play()))
        return -1;
    if (!text.empty())
        sr.speak_any_interrupt(text);
    draw(text, false);
    if (speak)
        say_item(false);
    return 0;
}

// The intro plays to its end unless a key comes: Enter, Space and Escape only
// end it; any other key ends it and stays queued, to act in the menu.
void dynamic_menu::play_out_intro(ALLEGRO_EVENT_QUEUE* queue) {
    while (s.is_playing() && !stop_or_close_requested()) {
        ALLEGRO_EVENT event;
        if (!al_peek_next_event(queue, &event)) {
            al_wait_for_event_timed(queue, nullptr, std::min(intro_poll, audio_wait_step()));
            continue;
        }
        if (event.type == ALLEGRO_EVENT_KEY_DOWN) {
            s.stop();
            if (skips_intro(event.keyboard.keycode))
                al_drop_next_event(queue);
            return;
        }
        track_shift(event);
        al_drop_next_event(queue);
    }
}

void dynamic_menu::track_shift(const ALLEGRO_EVENT& event) {
    if ((event.type == ALLEGRO_EVENT_KEY_DOWN || event.type == ALLEGRO_EVENT_KEY_UP) &&
        is_shift(event.keyboard.keycode))
        shift_down = event.type == ALLEGRO_EVENT_KEY_DOWN;
}

// The current item's text, and its place when the player asked for places.
// The place is news that repeat_last passes over: F2 says the item again.
void dynamic_menu::say_item(bool interrupt) {
    const std::string& item_text = textarray[position - 1];
    if (item_text.empty())
        return;
    if (interrupt)
        sr.speak_any_interrupt(item_text);
    else
        sr.speak_any(item_text);
    if (say_positions())
        sr.speak_aside(std::to_string(position) + " of " + std::to_string(number_of_items), false);
}

void dynamic_menu::stop_playing() {
    if (playing)
        playing->stop();
}

void dynamic_menu::move_to(unsigned int new_position, const std::string& intro) {
    stop_playing();
    position = new_position;
    if (moved)
        moved(position);
    if (move) {
        move->stop();
        move->play();
    }
    const std::string& item_sound = soundarray[position - 1];
    if (!item_sound.empty()) {
        s.stop();
        if (s.load(item_sound, "default"))
            s.play();
    }
    say_item(true);
    draw(intro, true);
}

// A key held past repeat_delay acts again every repeat_interval. Any other
// key but a modifier ends the hold, as the OS's repeat would.
void dynamic_menu::track_hold(const ALLEGRO_EVENT& event) {
    const int keycode = event.keyboard.keycode;
    if (event.type == ALLEGRO_EVENT_KEY_DOWN) {
        if (repeats(keycode)) {
            held_key = keycode;
            next_repeat = al_get_time() + repeat_delay;
        } else if (!is_shift(keycode) && !is_ctrl(keycode)) {
            held_key = 0;
        }
    } else if (event.type == ALLEGRO_EVENT_KEY_UP && keycode == held_key) {
        held_key = 0;
    }
}

// One step of a hold that is due. The keyboard's state ends a hold whose
// key-up never came (the window lost the keys); a slow step is not caught up
// with a burst: the next comes a whole interval later.
void dynamic_menu::repeat_held(const std::string& intro) {
    if (held_key == 0 || al_get_time() < next_repeat)
        return;
    if (!key_down_now(held_key)) {
        held_key = 0;
        return;
    }
    on_key(held_key, intro);
    next_repeat = al_get_time() + repeat_interval;
}

// How long the run may wait for a key: until the next check for a stop, the
// sounds' next step or the hold's next step, whichever comes first.
double dynamic_menu::key_wait() const {
    double wait = std::min(stop_check_seconds, audio_wait_step());
    if (held_key != 0)
        wait = std::min(wait, std::max(0.0, next_repeat - al_get_time()));
    return wait;
}

// The next item after the current one, wrapping, whose text starts with the
// letter; on the only such item, it is said again. No such item: silence.
void dynamic_menu::move_to_letter(char letter, const std::string& intro) {
    for (unsigned int step = 1; step <= number_of_items; ++step) {
        const unsigned int candidate = (position - 1 + step) % number_of_items + 1;
        if (first_letter(textarray[candidate - 1]) == letter) {
            jump_to(candidate, intro);
            return;
        }
    }
}

// Home and End: already there, the item is said again, so the key gets an answer.
void dynamic_menu::jump_to(unsigned int new_position, const std::string& intro) {
    if (position != new_position) {
        move_to(new_position, intro);
        return;
    }
    stop_playing();
    say_item(true);
}

int dynamic_menu::on_key(int keycode, const std::string& intro) {
    switch (keycode) {
    case ALLEGRO_KEY_UP:
    case ALLEGRO_KEY_I:
        move_to(position <= 1 ? number_of_items : position - 1, intro);
        break;
    case ALLEGRO_KEY_DOWN:
    case ALLEGRO_KEY_K:
        move_to(position >= number_of_items ? 1 : position + 1, intro);
        break;
    case ALLEGRO_KEY_HOME:
        jump_to(1, intro);
        break;
    case ALLEGRO_KEY_END:
        jump_to(number_of_items, intro);
        break;
    case ALLEGRO_KEY_SPACE:
        stop_playing();
        break;
    case ALLEGRO_KEY_ESCAPE:
    case ALLEGRO_KEY_Q:
        stop_playing();
        s.stop();
        return 0;
    case ALLEGRO_KEY_ENTER:
        if (play_item && play_item(position))
            break;
        stop_playing();
        return choose();
    case ALLEGRO_KEY_F1:
        sr.speak_any_interrupt(help.empty() ? default_help : help);
        break;
    case ALLEGRO_KEY_F2:
        sr.repeat_last();
        break;
    case ALLEGRO_KEY_PGUP:
    case ALLEGRO_KEY_PGDN:
        change_volume(shift_down ? "effects" : "music", keycode == ALLEGRO_KEY_PGUP ? 1 : -1, sr);
        break;
    case ALLEGRO_KEY_LCTRL:
    case ALLEGRO_KEY_RCTRL:
        sr.stop();
        break;
    default:
        // The letters not taken above find items.
        if (keycode >= ALLEGRO_KEY_A && keycode <= ALLEGRO_KEY_Z)
            move_to_letter(static_cast<char>('a' + (keycode - ALLEGRO_KEY_A)), intro);
        break;
    }
    return keep_running;
}

int dynamic_menu::choose() {
    if (select) {
        select->stop();
        play_sound_wait(select);
    }
    s.stop();
    if (position > functions.size() || !functions[position - 1])
        return static_cast<int>(position);
    int result = functions[position - 1](this, static_cast<int>(position), functionargs[position - 1]);
    return result == 1 ? static_cast<int>(position) : -1;
}

// A menu without items has nothing to start on: it fails before anything is
// played, spoken or read.
int dynamic_menu::run_extended(std::string filename, std::string text, unsigned int pos, bool speak) {
    if (number_of_items == 0 || !window_takes_keys("menu"))
        return -1;
    position = (pos == 0 || pos > number_of_items) ? 1 : pos;
    // Listening starts before the intro: a player who answers the prompt while
    // the first lines are still being drawn loses no key.
    key_queue_ptr queue = keyboard_queue();
    if (!queue)
        return -1;
    shift_down = shift_down_now();
    held_key = 0;
    // Routing keys pressed before this menu was there choose nothing in it.
    while (braille_display::take_routing_key()) {
    }
    if (start(queue.get(), filename, text, speak) != 0) {
        stop_playing();
        return -1;
    }
    for (;;) {
        // Looked at before every wait, not only when one times out: keys that
        // keep coming (a key held, repeating) must not hide a stop.
        if (stop_or_close_requested()) {
            stop_playing();
            return -1;
        }
        // A routing key over any cell of the braille display selects, as Enter does.
        if (braille_display::take_routing_key()) {
            int result = on_key(ALLEGRO_KEY_ENTER, text);
            if (result != keep_running)
                return result;
        }
        repeat_held(text);
        ALLEGRO_EVENT event;
        // Whatever keys come, the sounds' fades move on and their output may rest.
        if (!al_wait_for_event_timed(queue.get(), &event, key_wait()))
            continue;
        track_shift(event);
        track_hold(event);
        if (event.type != ALLEGRO_EVENT_KEY_DOWN)
            continue;
        int result = on_key(event.keyboard.keycode, text);
        if (result != keep_running)
            return result;
    }
}
