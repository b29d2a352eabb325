// mouse.cpp: the mouse class.
#include "mouse.h"

#include "../misc/allegro_system.h"

namespace {
constexpr double drain_sleep = 0.005;
}

mouse::mouse()
    : button_count(0), x(0), y(0), z(0), w(0), dx(0), dy(0), dz(0), dw(0), display(nullptr), mousex(0), mousey(0) {
    // Made before the game window: bring up what a mouse needs first.
    if (ensure_allegro_system() && !al_is_mouse_installed())
        al_install_mouse();
    if (al_is_mouse_installed())
        button_count = al_get_mouse_num_buttons();
    // Button n uses slot n - 1, so three buttons use slots 0 to 2 of four. With no mouse installed
    // button_count stays 0 and valid_button() refuses every number.
    buttons_pressed = std::make_unique<bool[]>(button_count + 1);
    buttons_down = std::make_unique<bool[]>(button_count + 1);
    queue.reset(al_create_event_queue());
    if (queue && al_is_mouse_installed())
        al_register_event_source(queue.get(), al_get_mouse_event_source());
}

mouse::~mouse() = default;

bool mouse::poll(ALLEGRO_EVENT& event) {
    if (!queue || !al_get_next_event(queue.get(), &event))
        return false;
    switch (event.type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
        x = event.mouse.x;
        y = event.mouse.y;
        z = event.mouse.z;
        w = event.mouse.w;
        // Changes add up until a getter takes them, while positions are overwritten: moves of 3
        // and -1 leave dx at 2.
        dx += event.mouse.dx;
        dy += event.mouse.dy;
        dz += event.mouse.dz;
        dw += event.mouse.dw;
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        if (valid_button(event.mouse.button)) {
            buttons_pressed[event.mouse.button - 1] = true;
            buttons_down[event.mouse.button - 1] = true;
        }
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
        if (valid_button(event.mouse.button)) {
            buttons_pressed[event.mouse.button - 1] = false;
            buttons_down[event.mouse.button - 1] = false;
        }
        break;
    // Works only while an event is being taken: a caught pointer that leaves stays out until the
    // next poll() or getter. The jump back arrives as its own warped event, handled below.
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
        if (display)
            al_set_mouse_xy(display, mousex, mousey);
        break;
    case ALLEGRO_EVENT_MOUSE_WARPED:
        // Putting a caught pointer back is not movement.
        x = event.mouse.x;
        y = event.mouse.y;
        z = event.mouse.z;
        w = event.mouse.w;
        break;
    default:
        break;
    }
    return true;
}

// Empties the queue so that the getters answer from current state, resting 5 ms after each event:
// four moves cost about 20 ms.
void mouse::drain() {
    ALLEGRO_EVENT event;
    while (poll(event))
        al_rest(drain_sleep);
}

bool mouse::button_down(unsigned int button) {
    if (!valid_button(button))
        return false;
    drain();
    return buttons_down[button - 1];
}

bool mouse::button_pressed(unsigned int button) {
    if (!valid_button(button))
        return false;
    drain();
    // The press is reported once, but buttons_down keeps its value, so button_down() stays true
    // while the button is held.
    bool was = buttons_pressed[button - 1];
    buttons_pressed[button - 1] = false;
    return was;
}

// Only remembers where to put the pointer; nothing moves until it leaves a window. d is kept as a
// bare pointer, so it must stay valid until uncatch_mouse() or another catch replaces it.
void mouse::catch_mouse(ALLEGRO_DISPLAY* d, int mx, int my) {
    display = d;
    mousex = mx;
    mousey = my;
}

void mouse::uncatch_mouse() {
    display = nullptr;
    mousex = 0;
    mousey = 0;
}

namespace {
int take(int& field) {
    int v = field;
    field = 0;
    return v;
}
} // namespace

int mouse::get_x() {
    drain();
    return x;
}
int mouse::get_y() {
    drain();
    return y;
}
int mouse::get_z() {
    drain();
    return z;
}
int mouse::get_w() {
    drain();
    return w;
}
int mouse::get_dx() {
    drain();
    // The running change is shared with get_dx_dy() and get_changes(): whichever reads first gets
    // it, and the next read starts from 0.
    return take(dx);
}
int mouse::get_dy() {
    drain();
    return take(dy);
}
int mouse::get_dz() {
    drain();
    return take(dz);
}
int mouse::get_dw() {
    drain();
    return take(dw);
}

// One drain serves both values, so they belong to the same moment; get_x() followed by get_y()
// could take a new event in between.
void mouse::get_xy(int& mx, int& my) {
    drain();
    mx = x;
    my = y;
}

void mouse::get_zw(int& mz, int& mw) {
    drain();
    mz = z;
    mw = w;
}

void mouse::get_axes(int& mx, int& my, int& mz, int& mw) {
    drain();
    mx = x;
    my = y;
    mz = z;
    mw = w;
}

// dz and dw are not taken and keep adding up for their own readers.
void mouse::get_dx_dy(int& mdx, int& mdy) {
    drain();
    mdx = take(dx);
    mdy = take(dy);
}

void mouse::get_dz_dw(int& mdz, int& mdw) {
    drain();
    mdz = take(dz);
    mdw = take(dw);
}

void mouse::get_changes(int& mdx, int& mdy, int& mdz, int& mdw) {
    drain();
    mdx = take(dx);
    mdy = take(dy);
    mdz = take(dz);
    mdw = take(dw);
}
