// window_close.h: the window's close button, a window manager's close (what
// Alt+F4 asks of most desktops) and Alt+F4 pressed in the window end the game
// as a stop request does: every wait returns, the script stops at its next
// step, and the normal shutdown follows.
#pragma once

struct ALLEGRO_DISPLAY;
struct ALLEGRO_EVENT_QUEUE;

// From the window's making until the shutdown takes it down.
void watch_window_close(ALLEGRO_DISPLAY* d);
void stop_watching_window_close();

// On the main thread, for every wait: turns a close that came since the last
// look into a stop request.
void take_close_requests();
// take_close_requests, then whether a stop is asked.
bool stop_or_close_requested();

// A wait blocked on its own queue wakes for the window's close as well.
void wake_on_window_close(ALLEGRO_EVENT_QUEUE* queue);

// While one lives, Alt+F4 is the running tool's own key (the power and
// direction bars cancel on it); the close button still ends the game.
class alt_f4_kept_local {
  public:
    alt_f4_kept_local();
    ~alt_f4_kept_local();
    alt_f4_kept_local(const alt_f4_kept_local&) = delete;
    alt_f4_kept_local& operator=(const alt_f4_kept_local&) = delete;
};
