// keyboard.h: key state built from Allegro keyboard events. Every query first
// drains the object's own queue, so several keyboards each see every key.
#pragma once

#include <allegro5/allegro.h>

#include <memory>
#include <string>

// The finish and quit keys of a script's get_chars.
inline constexpr int defaultf[] = {ALLEGRO_KEY_ENTER, ALLEGRO_KEY_PAD_ENTER};
inline constexpr int defaultq[] = {ALLEGRO_KEY_ESCAPE};

class keyboard {
  public:
    bool sticky; // while true, releases are ignored until read or cleared

    keyboard();
    ~keyboard();
    keyboard(const keyboard&) = delete;
    keyboard& operator=(const keyboard&) = delete;

    bool poll(ALLEGRO_EVENT& event); // takes at most one event
    bool key_down(int key);
    bool key_pressed(int key); // reports a press once
    // Blocks until a finish key (returns the typed text) or a quit key ("").
    std::string get_chars(const int* finish, int flength, const int* quit, int qlength);
    void clear();
    void clear_key(int key);

  private:
    struct queue_deleter {
        void operator()(ALLEGRO_EVENT_QUEUE* q) const { al_destroy_event_queue(q); }
    };

    void drain();

    std::unique_ptr<bool[]> keys_down;
    std::unique_ptr<bool[]> keys_pressed;
    std::unique_ptr<ALLEGRO_EVENT_QUEUE, queue_deleter> queue;
    bool getting_chars;
    std::string chars;
};
