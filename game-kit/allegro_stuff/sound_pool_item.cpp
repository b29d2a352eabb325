// sound_pool_item.cpp: a pool slot's distance, positioning and update.
#include "sound_pool_item.h"

#include "pool_geometry.h"

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace pool_geometry;

int truncate_units(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

sound_pool_item::sound_pool_item() : behind_volume_decrease(0), above_pitch(0) { reset(); }

sound_pool_item::~sound_pool_item() = default;

void sound_pool_item::reset() {
    s.reset();
    filename.clear();
    x = y = z = 0;
    looping = false;
    pan_step = volume_step = behind_pitch_decrease = 0;
    start_pan = start_volume = 0;
    start_pitch = 100;
    left_range = right_range = forward_range = backward_range = up_range = down_range = 0;
    is_2d = is_3d = paused = stationary = persistent = false;
}

void sound_pool_item::nearest_point(int listener_x, int listener_y, int listener_z, int& px, int& py, int& pz) const {
    px = nearest(listener_x, x, left_range, right_range);
    py = nearest(listener_y, y, backward_range, forward_range);
    pz = nearest(listener_z, z, down_range, up_range);
}

int sound_pool_item::get_total_distance(int listener_x, int listener_y, int listener_z) {
    if (stationary || (!is_2d && !is_3d))
        return 0;
    int px, py, pz;
    nearest_point(listener_x, listener_y, listener_z, px, py, pz);
    long long d =
        std::llabs(static_cast<long long>(listener_x) - px) + std::llabs(static_cast<long long>(listener_y) - py);
    if (is_3d)
        d += std::llabs(static_cast<long long>(listener_z) - pz);
    return clamp_to_int(d);
}

void sound_pool_item::update(int listener_x, int listener_y, int listener_z, double listener_angle, int max_distance) {
    if (!s)
        return;
    if (max_distance > 0 && looping &&
        !follow_earshot(listener_x, listener_y, listener_z, listener_angle, max_distance))
        return;
    update_listener_position(listener_x, listener_y, listener_z, listener_angle);
}

// Apart from update, so that its every-frame path stays small.
bool sound_pool_item::follow_earshot(int listener_x, int listener_y, int listener_z, double listener_angle,
                                     int max_distance) {
    int d = get_total_distance(listener_x, listener_y, listener_z);
    bool sounding = s->is_playing() || s->get_paused();
    if (d > max_distance && sounding) {
        // Out of earshot a looping sound keeps no instance.
        s = std::make_unique<sound>();
        return false;
    }
    if (d <= max_distance && !sounding) {
        // A file that failed stays failed in the sample cache until it
        // changes: each update in range then looks at the file, no more.
        if (!s->load(filename, "default"))
            return false;
        update_listener_position(listener_x, listener_y, listener_z, listener_angle);
        if (!paused) {
            s->set_loop(true);
            s->play();
        }
        return false;
    }
    return true;
}

// The hot path of a pool update: the rule from the listener to the box's
// nearest point.
void sound_pool_item::update_listener_position(int listener_x, int listener_y, int listener_z, double listener_angle) {
    if (!s || !s->get_active() || stationary)
        return;
    int px = nearest(listener_x, x, left_range, right_range);
    int py = nearest(listener_y, y, backward_range, forward_range);
    if (is_3d)
        position_sound_3d(listener_x, listener_y, listener_z, listener_angle, px, py,
                          nearest(listener_z, z, down_range, up_range));
    else
        position_sound_2d(listener_x, listener_y, listener_angle, px, py);
}

void sound_pool_item::position_sound_2d(int listener_x, int listener_y, double listener_angle, int sound_x,
                                        int sound_y) {
    place(static_cast<double>(listener_x) - sound_x, static_cast<double>(listener_y) - sound_y, 0, listener_angle, 0);
}

void sound_pool_item::position_sound_3d(int listener_x, int listener_y, int listener_z, double listener_angle,
                                        int sound_x, int sound_y, int sound_z) {
    place(static_cast<double>(listener_x) - sound_x, static_cast<double>(listener_y) - sound_y,
          static_cast<double>(listener_z) - sound_z, listener_angle, above_pitch);
}

// xd, yd, zd: listener minus sound.
void sound_pool_item::place(double xd, double yd, double zd, double listener_angle, float above) {
    if (!s)
        return;
    const placement p = place_sound(xd, yd, zd, listener_angle, above, *this);
    s->set_pan_gain_pitch(p.pan, p.volume, p.pitch);
}
