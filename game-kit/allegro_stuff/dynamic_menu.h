// dynamic_menu.h: the spoken, sounded menu. A run blocks until the player
// chooses (1-based item number), leaves (0) or the run fails (-1).
//
// Every key a run takes gets an answer: the arrows, I and K, Home and End
// move (on the first or last item, Home or End says it again), Up and Down
// held past half a second step on about 8 times a second, any other letter
// moves to the next item starting with it, Enter chooses, Escape and Q
// leave; Ctrl stops speech, F1 says the help, F2 says again the last line
// spoken anywhere, Page Up and Page Down set the music volume and, with
// Shift, the effects volume. An intro sound plays while the run listens:
// Enter, Space or Escape only end it, any other key ends it and then acts.
#pragma once

#include "../screen-reader/screen_reader.h"
#include "sound.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class dynamic_menu;

using item_callback = int (*)(dynamic_menu* menu, int position, void* arg);
using menu_callback = int (*)(dynamic_menu* menu, std::string data);

class dynamic_menu {
  public:
    bool wrap;
    bool allow_escape;
    sound* select;    // not owned
    sound* move;      // not owned
    std::string help; // said on F1; empty for the menus' own help

    // Engine-only, for a menu that plays what is chosen while it goes on
    // listening (the sound lesson): Enter on an item for which play_item
    // returns true keeps the run going; `playing` (not owned) is stopped on
    // every move, on Space and when the run ends.
    std::function<bool(unsigned int position)> play_item;
    sound* playing;
    // Engine-only: told the item reached on every move, before the move's
    // sounds play, so what it changes (a setting previewed) is heard with them.
    std::function<void(unsigned int position)> moved;

    static const char* const default_help;

    explicit dynamic_menu(unsigned int numberofitems);
    ~dynamic_menu();
    dynamic_menu(const dynamic_menu&) = delete;
    dynamic_menu& operator=(const dynamic_menu&) = delete;

    int add_item_text(std::string text, unsigned int pos, item_callback funcptr, void* arg);
    int add_item_sound(std::string filename, unsigned int pos, item_callback funcptr, void* arg);
    unsigned int get_item_count() const;
    unsigned int get_position() const;
    void reset(bool completely, int numberofitems);
    void set_callback(menu_callback functocall, std::string data);
    bool set_font(std::string f, int size);
    void set_display(ALLEGRO_DISPLAY* d);
    int run(std::string filename, std::string text);
    int run_extended(std::string filename, std::string text, unsigned int pos, bool speak);

  private:
    struct font_deleter {
        void operator()(ALLEGRO_FONT* f) const { al_destroy_font(f); }
    };

    unsigned int number_of_items;
    std::vector<std::string> textarray;
    std::vector<std::string> soundarray;
    unsigned int position;
    menu_callback function;
    sound s;
    std::unique_ptr<ALLEGRO_FONT, font_deleter> font;
    ALLEGRO_DISPLAY* display; // not owned
    int font_size;
    screen_reader sr;
    std::vector<item_callback> functions;
    std::vector<void*> functionargs;

    bool shift_down;    // while a run goes on, from its own key events
    int held_key;       // the arrow held down, 0 for none
    double next_repeat; // when it steps next, on Allegro's clock

    void store_callback(unsigned int pos, item_callback funcptr, void* arg);
    int start(ALLEGRO_EVENT_QUEUE* queue, const std::string& filename, const std::string& text, bool speak);
    void play_out_intro(ALLEGRO_EVENT_QUEUE* queue);
    void track_shift(const ALLEGRO_EVENT& event);
    void track_hold(const ALLEGRO_EVENT& event);
    void repeat_held(const std::string& intro);
    double key_wait() const;
    void move_to_letter(char letter, const std::string& intro);
    // The run's answer to a key: a result to return, or keep_running.
    int on_key(int keycode, const std::string& intro);
    void move_to(unsigned int new_position, const std::string& intro);
    void jump_to(unsigned int new_position, const std::string& intro);
    void say_item(bool interrupt);
    void stop_playing();
    int choose();
    // One drawing pass (dynamic_menu_draw.cpp): the intro line and the item
    // lines, the current item highlighted when asked; then the flip.
    void draw(const std::string& intro, bool highlight);
};
