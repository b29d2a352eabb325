// pool_geometry.h: where a pool's sound is heard from the listener, as pure
// arithmetic: the nearest point of a sound's box, the bearing (the design's
// rule, with its 270 degree case), the fast form of the relative bearing that
// a pool update runs for every slot, and the pan, gain and pitch that follow.
// Inline: this is a pool update's hot path. The native tests hold the fast
// forms to the design's rule.
#pragma once

#include <climits>
#include <cmath>

namespace pool_geometry {

constexpr double pi = 3.141592653589793;

inline int clamp_to_int(long long v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The coordinate limited to the box's edges, centre - below .. centre + above
// (lower edge first), then to int's range.
inline int nearest(int coordinate, int centre, int below, int above) {
    long long lo = static_cast<long long>(centre) - below;
    long long hi = static_cast<long long>(centre) + above;
    long long c = coordinate;
    return clamp_to_int(c < lo ? lo : (c > hi ? hi : c));
}

// Bearing a of the sound from the listener, clockwise from +y, in radians, as
// atan of xd / yd, shifted by pi when yd > 0.
inline double bearing(double xd, double yd) {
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
inline void relative_bearing(double xd, double yd, double d, bool level, double heading, double& side, bool& behind) {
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

// A sound's pan (pan units), gain (dB) and pitch (percent) before the sound's
// own limits.
struct placement {
    double pan, volume, pitch;
};

// The positioning rule for a sound at (xd, yd, zd) = listener - nearest point,
// heard by a listener facing heading degrees; slot holds the settings copied
// into a pool slot (start values, steps, the behind decreases), above the
// largest pitch change straight above or below (0 in 2D).
template <class Slot>
inline placement place_sound(double xd, double yd, double zd, double heading, float above, const Slot& slot) {
    double d = std::sqrt(xd * xd + yd * yd + zd * zd);
    double side;
    bool behind;
    relative_bearing(xd, yd, d, zd == 0, heading, side, behind);
    placement p{slot.start_pan + side * slot.pan_step, slot.start_volume - d * slot.volume_step, slot.start_pitch};
    if (behind) {
        p.volume -= slot.behind_volume_decrease;
        p.pitch -= slot.behind_pitch_decrease;
    }
    if (zd != 0)
        p.pitch -= above * std::sin(2 * std::atan(zd / d));
    return p;
}

} // namespace pool_geometry
