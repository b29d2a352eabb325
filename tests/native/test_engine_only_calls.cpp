// test_engine_only_calls: what scripts never call, held to what they do call:
// the mouse's pair and group getters against its single getters, the 3D
// sound's getters against its setters, and the pool that sound_pool() makes
// against the one scripts get for no size. Real window, real pointer, real
// audio: the program re-runs itself inside a harness session when started
// outside one.
#include "bench/tone_file.h"
#include "bindings/window_adapters.h"
#include "desktop_session.h"
#include "game-kit/allegro_stuff/mouse.h"
#include "game-kit/allegro_stuff/sound_pool.h"
#include "game-kit/sound3d/sound3d.h"
#include "native_check.h"

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const char* const title = "kiv engine only calls test";

std::string text(int a, int b) { return std::to_string(a) + ", " + std::to_string(b); }

std::string text(int a, int b, int c, int d) { return text(a, b) + ", " + text(c, d); }

// One xdotool command; then the events have time to arrive.
void xdo(const std::string& args) {
    std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        std::printf("xdotool %s failed\n", args.c_str());
    al_rest(0.3);
}

void mouse_getters(const std::string& window) {
    const std::string move = "mousemove --window " + window + " ";
    mouse m;
    xdo(move + "100 120");
    int x = -1, y = -1, z = -1, w = -1;
    m.get_xy(x, y);
    check(x == 100 && y == 120 && x == m.get_x() && y == m.get_y(),
          "get_xy: the pointer's place, as get_x and get_y read it", text(x, y));
    m.get_zw(z, w);
    check(z == m.get_z() && w == m.get_w(), "get_zw: the wheels, as get_z and get_w read them", text(z, w));
    int ax = -1, ay = -1, az = -1, aw = -1;
    m.get_axes(ax, ay, az, aw);
    check(ax == x && ay == y && az == z && aw == w, "get_axes: all four", text(ax, ay, az, aw));

    int dx = 0, dy = 0, dz = 0, dw = 0;
    m.get_changes(dx, dy, dz, dw); // the way in, from wherever the pointer was
    check(m.get_dx() == 0 && m.get_dy() == 0 && m.get_dz() == 0 && m.get_dw() == 0,
          "after get_changes the single getters read no change");

    // Each motion read once by a pair or group getter: what it reads, then
    // that the single getters of the same fields read 0.
    struct {
        const char* name;
        const char* xdo_args; // after "mousemove --window W " when it starts with a digit
        char getter;          // 'm': get_dx_dy, 'w': get_dz_dw, 'a': get_changes
        int dx, dy;           // expected pointer change (the wheels: only that dz moved)
        bool wheel;
    } motions[] = {
        {"get_dx_dy: a move right and down", "130 160", 'm', 30, 40, false},
        {"get_dx_dy: a move back left and up", "100 120", 'm', -30, -40, false},
        {"get_dz_dw: a wheel step", "click 4", 'w', 0, 0, true},
        {"get_changes: a move right", "150 120", 'a', 50, 0, false},
        {"get_changes: a wheel step", "click 5", 'a', 0, 0, true},
    };
    for (const auto& c : motions) {
        std::string args = c.xdo_args;
        xdo(args[0] >= '0' && args[0] <= '9' ? move + args : args);
        int mdx = 0, mdy = 0, mdz = 0, mdw = 0;
        if (c.getter == 'm')
            m.get_dx_dy(mdx, mdy);
        else if (c.getter == 'w')
            m.get_dz_dw(mdz, mdw);
        else
            m.get_changes(mdx, mdy, mdz, mdw);
        bool ok = mdx == c.dx && mdy == c.dy && (c.wheel ? mdz != 0 : mdz == 0) && mdw == 0;
        check(ok, c.name, text(mdx, mdy, mdz, mdw));
        int rdx = m.get_dx(), rdy = m.get_dy(), rdz = m.get_dz(), rdw = m.get_dw();
        check(rdx == 0 && rdy == 0 && rdz == 0 && rdw == 0, std::string(c.name) + ": read once, then 0",
              text(rdx, rdy, rdz, rdw));
    }
}

void sound3d_getters() {
    if (!write_tone("tone3d.wav", 0.3)) {
        check(false, "the test tone is written");
        return;
    }
    sound3d s;
    float gx = 7, gy = 8, gz = 9;
    check(!s.get_coords(&gx, &gy, &gz), "get_coords before load: false");
    check(gx == 7 && gy == 8 && gz == 9, "and the outputs are left as they were");
    check(s.load("tone3d.wav"), "the tone loads");

    using setter = bool (sound3d::*)(float, float, float);
    using getter = bool (sound3d::*)(float*, float*, float*) const;
    struct {
        const char* name;
        setter set;
        getter get;
        float x, y, z;
    } vectors[] = {
        {"get_coords reads what set_coords set", &sound3d::set_coords, &sound3d::get_coords, 1.5f, -2, 3},
        {"get_velocity reads what set_velocity set", &sound3d::set_velocity, &sound3d::get_velocity, 0, 4, -0.25f},
        {"get_direction reads what set_direction set", &sound3d::set_direction, &sound3d::get_direction, -1, 0, 0},
    };
    for (const auto& v : vectors) {
        float x = 0, y = 0, z = 0;
        bool set = (s.*v.set)(v.x, v.y, v.z);
        bool got = (s.*v.get)(&x, &y, &z);
        check(set && got && x == v.x && y == v.y && z == v.z, v.name,
              std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z));
    }
    check(!s.get_coords(nullptr, &gy, &gz), "a null output: false");
}

// The slots a pool has: looping stationary sounds until none is free.
int slots_of(sound_pool& pool) {
    int n = 0;
    while (n <= 1000 && pool.play_stationary("tone.wav", true) >= 0)
        ++n;
    pool.destroy_all();
    return n;
}

void default_pool() {
    if (!write_tone("tone.wav", 0.3)) {
        check(false, "the test tone is written");
        return;
    }
    sound_pool named;
    sound_pool scripts(0);
    struct {
        const char* name;
        double named_value, scripts_value, expected;
    } settings[] = {
        {"max_distance", named.max_distance, scripts.max_distance, 0},
        {"pan_step", named.pan_step, scripts.pan_step, 1},
        {"volume_step", named.volume_step, scripts.volume_step, 1},
        {"behind_pitch_decrease", named.behind_pitch_decrease, scripts.behind_pitch_decrease, 0.5},
        {"behind_volume_decrease", named.behind_volume_decrease, scripts.behind_volume_decrease, 5},
        {"above_pitch", named.above_pitch, scripts.above_pitch, 5},
    };
    for (const auto& s : settings)
        check(s.named_value == s.expected && s.scripts_value == s.expected,
              std::string("sound_pool(): ") + s.name + " as sound_pool(0) has it",
              std::to_string(s.named_value) + " and " + std::to_string(s.scripts_value));
    int named_slots = slots_of(named), scripts_slots = slots_of(scripts);
    check(named_slots == 100 && scripts_slots == 100, "sound_pool(): 100 slots, as sound_pool(0)",
          std::to_string(named_slots) + " and " + std::to_string(scripts_slots));
}

int in_session() {
    std::string window;
    if (!open_focused_window(title, window)) {
        std::puts("no window");
        return 1;
    }
    check(!window.empty(), "the window is found");
    if (!window.empty())
        mouse_getters(window);
    sound3d_getters();
    default_pool();
    end_game_luabridge();
    return finish_checks();
}
} // namespace

int main() { return run_in_desktop_session(in_session, __FILE__); }
