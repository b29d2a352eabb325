// key_queue.h: what the engine's own blocking key loops (the menus, the text
// viewers) read keys from: a queue of their own, and the keyboard's state.
#pragma once

#include <allegro5/allegro.h>

#include <memory>

struct key_queue_deleter {
    void operator()(ALLEGRO_EVENT_QUEUE* q) const { al_destroy_event_queue(q); }
};
using key_queue_ptr = std::unique_ptr<ALLEGRO_EVENT_QUEUE, key_queue_deleter>;

// Fed by the keyboard (installed here if no one has yet) and woken by the
// window's close; null when Allegro or the keyboard cannot be had.
key_queue_ptr keyboard_queue();
// Whether the key is down now, as the keyboard's state tells it: a key-up
// lost on the way still ends a held key's repeat.
bool key_down_now(int keycode);
// Either Shift: held when a loop starts, it comes as no event.
bool shift_down_now();
