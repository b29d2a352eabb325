// text_display.cpp: show_line.
#include "text_display.h"

#include "deployment.h"
#include "file_checks.h"
#include "game_window.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

#include <memory>

namespace {
constexpr int text_size = 36;
constexpr float margin = 20;

struct font_deleter {
    void operator()(ALLEGRO_FONT* f) const { al_destroy_font(f); }
};

bool count_line(int, const char*, int, void* extra) {
    ++*static_cast<int*>(extra);
    return true;
}
} // namespace

// The font is loaded for each line and released at once: a line changes only
// on a key press, and nothing then outlives Allegro's shutdown.
bool show_line(const std::string& text) {
    if (!disp || !is_regular_file(window_font))
        return false;
    if ((!al_is_font_addon_initialized() && !al_init_font_addon()) ||
        (!al_is_ttf_addon_initialized() && !al_init_ttf_addon()))
        return false;
    std::unique_ptr<ALLEGRO_FONT, font_deleter> font(al_load_ttf_font(window_font, text_size, 0));
    if (!font)
        return false;
    const float width = static_cast<float>(al_get_display_width(disp)) - 2 * margin;
    const float line_height = static_cast<float>(al_get_font_line_height(font.get()));
    int lines = 0;
    al_do_multiline_text(font.get(), width, text.c_str(), &count_line, &lines);
    const float top = (static_cast<float>(al_get_display_height(disp)) - lines * line_height) / 2;
    al_set_target_backbuffer(disp);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_multiline_text(font.get(), al_map_rgb(255, 255, 255), static_cast<float>(al_get_display_width(disp)) / 2,
                           top > 0 ? top : 0, width, line_height, ALLEGRO_ALIGN_CENTRE, text.c_str());
    al_flip_display();
    return true;
}
