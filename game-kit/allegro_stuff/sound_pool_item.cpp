// sound_pool_item.cpp: a pool slot's distance, positioning and update.
#include "sound_pool_item.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double pi = 3.141592653589793;

int clamp_to_int(long long v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The coordinate limited to the box's edges, centre - below .. centre + above
// (lower edge first), then to int's range.
int nearest(int coordinate, int centre, int below, int above) {
    long long lo = static_cast<long long>(centre) - below;
    long long hi = static_cast<long long>(centre) + above;
    long long c = coordinate;
    return clamp_to_int(c < lo ? lo : (c > hi ? hi : c));
}

// From the listener's coordinate to the box's nearest point. Whole numbers
// this size are exact in double.
double offset(int coordinate, int centre, int below, int above) {
    return static_cast<double>(static_cast<long long>(coordinate) - nearest(coordinate, centre, below, above));
}

// Bearing a of the sound from the listener, clockwise from +y, in radians, as
// atan of xd / yd, shifted by pi when yd > 0.
double bearing(double xd, double yd) {
    if (yd == 0) {
        if (xd > 0)
            return 4.71238898038469;
        if (xd < 0)
            return 1.5707963267948966;
        return 0;
    }
    if (yd > 0)
        return pi + std::atan(xd / yd);
    return std::atan(xd / yd);
}

// Where the sound is heard, for r = bearing - heading: side = d sin r (what
// the pan follows) and behind = cos r < 0. With the angle-difference identity
// both come from products, with one sin/cos of the heading per listener update
// (a pool update positions every slot with the same heading) and no division
// for a sound level with the listener. Near a right angle the direct formula
// through the bearing decides, as its rounding says which side of the listener
// the sound is on: at exactly 270 degrees the cosine is a hair below zero, so
// a sound straight to the left counts as behind and one straight to the right
// does not.
void relative_bearing(double xd, double yd, double d, bool level, double heading, double& side, bool& behind) {
    static double cached_heading = 0, sin_h = 0, cos_h = 1;
    if (heading != cached_heading) {
        sin_h = std::sin(heading * pi / 180);
        cos_h = std::cos(heading * pi / 180);
        cached_heading = heading;
    }
    // rho sin r and rho cos r, rho being the distance in the plane; side is
    // rho sin r times d / rho. Straight above or below, the bearing counts as 0.
    double rho2 = xd * xd + yd * yd;
    double rho_sin = -sin_h, rho_cos = cos_h, rho = 1, scale = d;
    if (rho2 != 0) {
        rho_sin = yd * sin_h - xd * cos_h;
        rho_cos = -(yd * cos_h + xd * sin_h);
        rho = level ? d : std::sqrt(rho2);
        scale = level ? 1 : d / rho;
    }
    if (!(std::fabs(rho_cos) >= 1e-9 * rho) || std::isinf(rho_cos)) {
        double r = (bearing(xd, yd) * 180 / pi - heading) * pi / 180;
        side = std::sin(r) * d;
        behind = std::cos(r) < 0;
        return;
    }
    side = rho_sin * scale;
    behind = rho_cos < 0;
}

} // namespace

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

// The hot path of a pool update: straight from the listener to the box's
// nearest point, as differences.
void sound_pool_item::update_listener_position(int listener_x, int listener_y, int listener_z, double listener_angle) {
    if (!s || !s->get_active() || stationary)
        return;
    double xd = offset(listener_x, x, left_range, right_range);
    double yd = offset(listener_y, y, backward_range, forward_range);
    if (is_3d)
        place(xd, yd, offset(listener_z, z, down_range, up_range), listener_angle, above_pitch);
    else
        place(xd, yd, 0, listener_angle, 0);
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
    double d = std::sqrt(xd * xd + yd * yd + zd * zd);
    double side;
    bool behind;
    relative_bearing(xd, yd, d, zd == 0, listener_angle, side, behind);
    double pan = start_pan + side * pan_step;
    double volume = start_volume - d * volume_step;
    double pitch = start_pitch;
    if (behind) {
        volume -= behind_volume_decrease;
        pitch -= behind_pitch_decrease;
    }
    if (zd != 0)
        pitch -= above * std::sin(2 * std::atan(zd / d));
    s->set_pan_gain_pitch(pan, volume, pitch);
}
