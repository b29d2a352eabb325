// shutdown.cpp: end_game. The log stays open until the process exits.
#include "shutdown.h"

#include "../soundplayer/soundplayer.h"
#include "window_close.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

int end_game(ALLEGRO_DISPLAY* d) {
    // Its queue reads the keyboard and the window, which go next.
    stop_watching_window_close();
    sound_cleanup();
    if (al_is_audio_installed())
        al_uninstall_audio();
    if (al_is_keyboard_installed())
        al_uninstall_keyboard();
    if (d)
        al_destroy_display(d);
    if (al_is_system_installed())
        al_uninstall_system();
    return 0;
}
