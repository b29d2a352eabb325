// dynamic_menu.h: the spoken, sounded menu. A run blocks until the player
// chooses (1-based item number), leaves (0) or the run fails (-1).
#pragma once

#include "../screen-reader/screen_reader.h"
#include "sound.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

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
    sound* select; // not owned
    sound* move;   // not owned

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

    void store_callback(unsigned int pos, item_callback funcptr, void* arg);
    int start(const std::string& filename, const std::string& text, bool speak);
    void move_to(unsigned int new_position, const std::string& intro);
    int choose();
    // One drawing pass (dynamic_menu_draw.cpp): the intro line and the item
    // lines, the current item highlighted when asked; then the flip.
    void draw(const std::string& intro, bool highlight);
};

// Script adapters for dynamic_menu.
void menu_add_item_sound_luabridge(dynamic_menu* m, std::string filename, int pos);
void menu_add_item_text_luabridge(dynamic_menu* m, std::string text, int pos);
void menu_set_display_luabridge(dynamic_menu* m); // does nothing without a window
