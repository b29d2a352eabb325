// dynamic_menu.cpp: items, the start of a run, the key loop and the choice.
#include "dynamic_menu.h"

#include "../allegro_system.h"
#include "../file_checks.h"
#include "../game_window.h"
#include "../soundplayer.h"

#include <allegro5/allegro_ttf.h>

#include <stdexcept>

namespace {
constexpr double intro_poll = 0.05;
// A menu waiting for its player looks this often whether its sounds' output
// may rest.
constexpr double output_check_seconds = 0.25;

struct queue_deleter {
    void operator()(ALLEGRO_EVENT_QUEUE* q) const { al_destroy_event_queue(q); }
};
using queue_ptr = std::unique_ptr<ALLEGRO_EVENT_QUEUE, queue_deleter>;

// The run's own queue, fed by the keyboard (installed here if no one has yet).
queue_ptr keyboard_queue() {
    if (!ensure_allegro_system())
        return nullptr;
    if (!al_is_keyboard_installed() && !al_install_keyboard())
        return nullptr;
    ALLEGRO_EVENT_SOURCE* keys = al_get_keyboard_event_source();
    if (!keys)
        return nullptr;
    queue_ptr queue(al_create_event_queue());
    if (queue)
        al_register_event_source(queue.get(), keys);
    return queue;
}

// A script passing -1 asks for four billion slots; refuse it before allocating.
constexpr unsigned int max_items = 1000000;

unsigned int checked_item_count(unsigned int n) {
    if (n > max_items)
        throw std::length_error("a menu holds at most 1000000 items");
    return n;
}
} // namespace

dynamic_menu::dynamic_menu(unsigned int numberofitems)
    : wrap(false), allow_escape(false), select(nullptr), move(nullptr),
      number_of_items(checked_item_count(numberofitems)), textarray(number_of_items), soundarray(number_of_items),
      position(0), function(nullptr), display(nullptr), font_size(0), functions(number_of_items),
      functionargs(number_of_items) {}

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

// The steps before the first key: intro sound to its end, the starting item's
// sound, the intro text, the first drawing pass, the starting item's text.
int dynamic_menu::start(const std::string& filename, const std::string& text, bool speak) {
    if (!filename.empty()) {
        if (!s.load(filename, "default") || !s.play())
            return -1;
        while (s.is_playing())
            al_rest(intro_poll);
    }
    const std::string& item_sound = soundarray[position - 1];
    if (!item_sound.empty() && (!s.load(item_sound, "default") || !s.play()))
        return -1;
    if (!text.empty())
        sr.speak_any_interrupt(text);
    draw(text, false);
    const std::string& item_text = textarray[position - 1];
    if (speak && !item_text.empty())
        sr.speak_any(item_text);
    return 0;
}

void dynamic_menu::move_to(unsigned int new_position, const std::string& intro) {
    position = new_position;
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
    const std::string& item_text = textarray[position - 1];
    if (!item_text.empty())
        sr.speak_any_interrupt(item_text);
    draw(intro, true);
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
    queue_ptr queue = keyboard_queue();
    if (!queue)
        return -1;
    if (start(filename, text, speak) != 0)
        return -1;
    for (;;) {
        ALLEGRO_EVENT event;
        if (!al_wait_for_event_timed(queue.get(), &event, output_check_seconds)) {
            sound::rest_output();
            continue;
        }
        if (event.type != ALLEGRO_EVENT_KEY_DOWN)
            continue;
        switch (event.keyboard.keycode) {
        case ALLEGRO_KEY_UP:
        case ALLEGRO_KEY_I:
            move_to(position <= 1 ? number_of_items : position - 1, text);
            break;
        case ALLEGRO_KEY_DOWN:
        case ALLEGRO_KEY_K:
            move_to(position >= number_of_items ? 1 : position + 1, text);
            break;
        case ALLEGRO_KEY_HOME:
            if (position != 1)
                move_to(1, text);
            break;
        case ALLEGRO_KEY_END:
            if (position != number_of_items)
                move_to(number_of_items, text);
            break;
        case ALLEGRO_KEY_ESCAPE:
        case ALLEGRO_KEY_Q:
            s.stop();
            return 0;
        case ALLEGRO_KEY_ENTER:
            return choose();
        default:
            break;
        }
    }
}

void menu_add_item_sound_luabridge(dynamic_menu* m, std::string filename, int pos) {
    m->add_item_sound(filename, static_cast<unsigned int>(pos), nullptr, nullptr);
}
void menu_add_item_text_luabridge(dynamic_menu* m, std::string text, int pos) {
    m->add_item_text(text, static_cast<unsigned int>(pos), nullptr, nullptr);
}
void menu_set_display_luabridge(dynamic_menu* m) {
    if (disp)
        m->set_display(disp);
}
