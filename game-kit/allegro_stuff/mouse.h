// mouse.h: pointer, wheels and buttons built from Allegro mouse events, with
// an optional catch that puts a pointer leaving the window back at a point.
#pragma once

#include <allegro5/allegro.h>

#include <memory>

class mouse {
  public:
    mouse();
    ~mouse();
    mouse(const mouse&) = delete;
    mouse& operator=(const mouse&) = delete;

    bool poll(ALLEGRO_EVENT& event);       // takes at most one event
    bool button_down(unsigned int button); // buttons count from 1
    bool button_pressed(unsigned int button);
    void catch_mouse(ALLEGRO_DISPLAY* disp, int mx, int my);
    void uncatch_mouse();

    int get_x();
    int get_y();
    int get_z();
    int get_w();
    // Each returns the change since its last read and resets it.
    int get_dx();
    int get_dy();
    int get_dz();
    int get_dw();
    void get_xy(int& mx, int& my);
    void get_zw(int& mz, int& mw);
    void get_axes(int& mx, int& my, int& mz, int& mw);
    void get_dx_dy(int& mdx, int& mdy);
    void get_dz_dw(int& mdz, int& mdw);
    void get_changes(int& mdx, int& mdy, int& mdz, int& mdw);

  private:
    struct queue_deleter {
        void operator()(ALLEGRO_EVENT_QUEUE* q) const { al_destroy_event_queue(q); }
    };

    void drain();
    bool valid_button(unsigned int button) const { return button >= 1 && button <= button_count; }

    unsigned int button_count;
    std::unique_ptr<bool[]> buttons_pressed;
    std::unique_ptr<bool[]> buttons_down;
    int x, y, z, w;
    int dx, dy, dz, dw;
    ALLEGRO_DISPLAY* display; // not owned; set while the pointer is caught
    int mousex, mousey;
    std::unique_ptr<ALLEGRO_EVENT_QUEUE, queue_deleter> queue;
};
