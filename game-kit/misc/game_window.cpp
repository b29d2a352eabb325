// game_window.cpp: game_window, and the window every part shares.
#include "game_window.h"

#include "log.h"
#include "window_close.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

ALLEGRO_DISPLAY* disp = nullptr;

namespace {
void set_code(int* errors, int code) {
    if (errors)
        *errors = code;
}
} // namespace

// Once the audio add-on is up, a failure later on leaves it (and the system
// under it) installed: Allegro's audio add-on crashes in al_uninstall_audio
// after it has been installed a second time, which the next call to this
// function or the shutdown would do.
ALLEGRO_DISPLAY* game_window(const std::string& gameTitle, bool show_window, int* errors) {
    set_code(errors, 0);
    log_open("errors.log");
    if (!al_is_system_installed() && !al_init()) {
        log("Could not initialize allegro.\n");
        set_code(errors, 1);
        return nullptr;
    }
    if (!al_is_audio_installed() && !al_install_audio()) {
        log("Could not install audio subsystem.\n");
        set_code(errors, 2);
        al_uninstall_system();
        return nullptr;
    }
    if (!al_is_acodec_addon_initialized() && !al_init_acodec_addon()) {
        log("Could not initialize codec routines.\n");
        set_code(errors, 3);
        return nullptr;
    }
    if (!show_window)
        return nullptr;
    if (!al_is_keyboard_installed() && !al_install_keyboard()) {
        log("Could not install keyboard hooks.\n");
        set_code(errors, 4);
        return nullptr;
    }
    al_set_new_display_option(ALLEGRO_RENDER_METHOD, 0, ALLEGRO_SUGGEST);
    ALLEGRO_DISPLAY* d = al_create_display(640, 480);
    if (!d) {
        log("Could not create display.\n");
        set_code(errors, 5);
        al_uninstall_keyboard();
        return nullptr;
    }
    al_set_window_title(d, gameTitle.c_str());
    watch_window_close(d);
    return d;
}

bool window_takes_keys(const char* what) {
    if (disp)
        return true;
    log(std::string(what) + ": there is no window to take keys from.\n");
    return false;
}
