// bare_window.cpp: the floor for the game's start, used by bench_startup.py.
// Installs what kiv.game_window installs (audio, the codecs, the keyboard),
// opens the same 640 x 480 window, says "ready" and ends.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

#include <cstdio>
#include <memory>

namespace {
struct display_deleter {
    void operator()(ALLEGRO_DISPLAY* d) const { al_destroy_display(d); }
};
} // namespace

int main() {
    if (!al_init() || !al_install_audio() || !al_init_acodec_addon() || !al_install_keyboard())
        return 1;
    al_set_new_display_option(ALLEGRO_RENDER_METHOD, 0, ALLEGRO_SUGGEST);
    std::unique_ptr<ALLEGRO_DISPLAY, display_deleter> display(al_create_display(640, 480));
    if (!display)
        return 1;
    al_set_window_title(display.get(), "bare window");
    std::puts("ready");
    std::fflush(stdout);
    return 0;
}
