// window_close.cpp: the close watch, one queue on the window and the keyboard
// that the waits read on the main thread.
#include "window_close.h"

#include "stop_request.h"

#include <allegro5/allegro.h>

namespace {
ALLEGRO_EVENT_QUEUE* watch = nullptr;
ALLEGRO_DISPLAY* watched = nullptr;
// Followed from the events in their order: by the time they are read, a quick
// Alt+F4 has long been let go.
bool alt_down = false;
bool altgr_down = false;
int local_alt_f4 = 0;

void on_key(const ALLEGRO_EVENT& event) {
    const bool down = event.type == ALLEGRO_EVENT_KEY_DOWN;
    switch (event.keyboard.keycode) {
    case ALLEGRO_KEY_ALT:
        alt_down = down;
        break;
    case ALLEGRO_KEY_ALTGR:
        altgr_down = down;
        break;
    case ALLEGRO_KEY_F4:
        if (down && (alt_down || altgr_down) && local_alt_f4 == 0)
            request_stop();
        break;
    default:
        break;
    }
}
} // namespace

void watch_window_close(ALLEGRO_DISPLAY* d) {
    if (watch || !d)
        return;
    watch = al_create_event_queue();
    if (!watch)
        return;
    watched = d;
    al_register_event_source(watch, al_get_display_event_source(d));
    if (al_is_keyboard_installed())
        al_register_event_source(watch, al_get_keyboard_event_source());
}

void stop_watching_window_close() {
    if (watch)
        al_destroy_event_queue(watch);
    watch = nullptr;
    watched = nullptr;
    alt_down = altgr_down = false;
}

void take_close_requests() {
    if (!watch)
        return;
    ALLEGRO_EVENT event;
    while (al_get_next_event(watch, &event)) {
        if (event.type == ALLEGRO_EVENT_DISPLAY_CLOSE)
            request_stop();
        else if (event.type == ALLEGRO_EVENT_KEY_DOWN || event.type == ALLEGRO_EVENT_KEY_UP)
            on_key(event);
    }
}

bool stop_or_close_requested() {
    take_close_requests();
    return stop_requested();
}

void wake_on_window_close(ALLEGRO_EVENT_QUEUE* queue) {
    if (watched && queue)
        al_register_event_source(queue, al_get_display_event_source(watched));
}

// What came before the tool is the game's; what came while it ran, its own.
alt_f4_kept_local::alt_f4_kept_local() {
    take_close_requests();
    ++local_alt_f4;
}

alt_f4_kept_local::~alt_f4_kept_local() {
    take_close_requests();
    --local_alt_f4;
}
