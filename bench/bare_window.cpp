// bare_window.cpp: the floor for the game's start, used by bench_startup.py.
// Installs what kiv.game_window installs (audio, the codecs, the keyboard),
// opens the same 640 x 480 window, and says "ready MS": the milliseconds from
// the moment given as its argument (seconds on the steady clock, taken by
// the caller just before it started this program) to the open window, by its
// own clock, so that no pipe or reader's wake-up is counted.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
struct display_deleter {
    void operator()(ALLEGRO_DISPLAY* d) const { al_destroy_display(d); }
};

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

int main(int argc, char** argv) {
    const double started = argc > 1 ? std::atof(argv[1]) : steady_seconds();
    if (!al_init() || !al_install_audio() || !al_init_acodec_addon() || !al_install_keyboard())
        return 1;
    al_set_new_display_option(ALLEGRO_RENDER_METHOD, 0, ALLEGRO_SUGGEST);
    std::unique_ptr<ALLEGRO_DISPLAY, display_deleter> display(al_create_display(640, 480));
    if (!display)
        return 1;
    al_set_window_title(display.get(), "bare window");
    std::printf("ready %.3f\n", (steady_seconds() - started) * 1000.0);
    std::fflush(stdout);
    return 0;
}
