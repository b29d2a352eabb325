// dynamic_menu_draw.cpp: the menu's lines in the window, centred, one font
// pitch apart, the current item in yellow and everything else in grey.
#include "dynamic_menu.h"

// The back buffer holds nothing reliable after a flip, so every pass clears
// it and draws the whole menu, the intro line included.
void dynamic_menu::draw(const std::string& intro, bool highlight) {
    if (display && font) {
        const ALLEGRO_COLOR regular = al_map_rgb(128, 128, 128);
        const ALLEGRO_COLOR current = al_map_rgb(255, 255, 0);
        const float centre = static_cast<float>(al_get_display_width(display) / 2);
        const int pitch = font_size;
        int y = 0;
        al_set_target_backbuffer(display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        if (!intro.empty()) {
            y += pitch;
            al_draw_text(font.get(), regular, centre, static_cast<float>(y), ALLEGRO_ALIGN_CENTRE, intro.c_str());
        }
        for (unsigned int slot = 1; slot <= number_of_items; ++slot) {
            const std::string& line = textarray[slot - 1];
            if (line.empty())
                continue;
            y += pitch;
            const ALLEGRO_COLOR& colour = (highlight && slot == position) ? current : regular;
            al_draw_text(font.get(), colour, centre, static_cast<float>(y), ALLEGRO_ALIGN_CENTRE, line.c_str());
        }
    }
    // Flipping reads the thread's current display, which exists only once
    // the system is up.
    if (al_is_system_installed())
        al_flip_display();
}
