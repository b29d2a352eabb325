// key_queue.cpp: the key loops' queue and the keyboard's state.
#include "key_queue.h"

#include "allegro_system.h"
#include "window_close.h"

key_queue_ptr keyboard_queue() {
    if (!ensure_allegro_system())
        return nullptr;
    if (!al_is_keyboard_installed() && !al_install_keyboard())
        return nullptr;
    ALLEGRO_EVENT_SOURCE* keys = al_get_keyboard_event_source();
    if (!keys)
        return nullptr;
    key_queue_ptr queue(al_create_event_queue());
    if (queue) {
        al_register_event_source(queue.get(), keys);
        wake_on_window_close(queue.get());
    }
    return queue;
}

bool key_down_now(int keycode) {
    ALLEGRO_KEYBOARD_STATE state;
    al_get_keyboard_state(&state);
    return al_key_down(&state, keycode);
}

bool shift_down_now() { return key_down_now(ALLEGRO_KEY_LSHIFT) || key_down_now(ALLEGRO_KEY_RSHIFT); }
