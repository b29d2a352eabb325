// test_pool_geometry: the sound pool's geometry and the pan law as pure
// arithmetic, in tables: the bearing with its 270 degree case, the nearest
// point of a box, the fast relative bearing held to the positioning rule as
// written out step by step (sqrt, atan, sin and cos of the bearing), the
// worked example, the channel matrix of a pan, and the whole chain from a
// sound's place to the two levels Allegro's mixer plays it at.
#include "game-kit/allegro_stuff/pan_law.h"
#include "game-kit/allegro_stuff/pool_geometry.h"
#include "game-kit/allegro_stuff/sound.h"
#include "native_check.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double pi = 3.141592653589793;

struct settings {
    float start_pan = 0, start_volume = 0, start_pitch = 100;
    float pan_step = 1, volume_step = 1, behind_volume_decrease = 5, behind_pitch_decrease = 0.5f;
};

// The positioning rule step by step, from listener minus nearest point.
pool_geometry::placement rule(double xd, double yd, double zd, double heading, float above, const settings& s) {
    const double d = std::sqrt(xd * xd + yd * yd + zd * zd);
    double a;
    if (yd == 0)
        a = xd == 0 ? 0 : (xd > 0 ? 4.71238898038469 : 1.5707963267948966);
    else if (yd > 0)
        a = pi + std::atan(xd / yd);
    else
        a = std::atan(xd / yd);
    const double r = a * 180 / pi - heading;
    pool_geometry::placement p{s.start_pan + std::sin(r * pi / 180) * d * s.pan_step,
                               s.start_volume - d * s.volume_step, s.start_pitch};
    if (-std::cos(r * pi / 180) > 0) {
        p.volume -= s.behind_volume_decrease;
        p.pitch -= s.behind_pitch_decrease;
    }
    const double phi = zd == 0 ? 0 : std::atan(zd / d);
    p.pitch -= above * std::sin(2 * phi);
    return p;
}

bool near(double a, double b, double tolerance = 1e-9) { return std::fabs(a - b) <= tolerance * (1 + std::fabs(b)); }

std::string text(const pool_geometry::placement& p) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "pan %.12g, volume %.12g, pitch %.12g", p.pan, p.volume, p.pitch);
    return buffer;
}

} // namespace

int main() {
    using pool_geometry::bearing;

    // The bearing, clockwise from +y, of the sound seen from the listener
    // (xd, yd = listener - sound).
    struct {
        const char* name;
        double xd, yd, expected;
    } bearings[] = {
        {"same place: 0", 0, 0, 0},
        {"sound straight ahead (+y): 0", 0, -3, 0},
        {"sound to the right (+x): pi / 2", -2, 0, pi / 2},
        {"sound to the left: 3 pi / 2, the design's 270 degree case", 2, 0, 3 * pi / 2},
        {"sound behind: pi", 0, 4, pi},
        {"sound ahead and to the right: atan of xd / yd", -3, -4, std::atan(0.75)},
    };
    for (const auto& b : bearings)
        check(near(bearing(b.xd, b.yd), b.expected), "bearing, " + std::string(b.name));

    // The nearest point of a box centre - below .. centre + above.
    struct {
        const char* name;
        int coordinate, centre, below, above, expected;
    } nearest[] = {
        {"inside the box: the coordinate itself", 3, 2, 1, 2, 3},
        {"below the box: its lower edge", -5, 2, 1, 2, 1},
        {"above the box: its upper edge", 9, 2, 1, 2, 4},
        {"no range: the centre", 9, 2, 0, 0, 2},
        {"an edge beyond int's range is held at its end", INT_MAX, INT_MAX, 0, 5, INT_MAX},
    };
    for (const auto& n : nearest)
        check(pool_geometry::nearest(n.coordinate, n.centre, n.below, n.above) == n.expected,
              "nearest point, " + std::string(n.name));
    check(9.0 - pool_geometry::nearest(9, 2, 1, 2) == 5.0, "offset: listener minus the nearest point");

    // The fast form against the rule, over every heading a game uses and a grid
    // of places, level and above.
    settings s;
    const double headings[] = {0, 1, 30, 45, 89.5, 90, 135, 180, 225, 270, 315, 359.5, -90, 720, 1e6};
    int compared = 0, differing = 0;
    std::string first;
    for (double heading : headings)
        for (int zd : {0, 2, -3})
            for (int xd = -5; xd <= 5; ++xd)
                for (int yd = -5; yd <= 5; ++yd) {
                    const float above = zd == 0 ? 0.0f : 5.0f;
                    const auto fast = pool_geometry::place_sound(xd, yd, zd, heading, above, s);
                    const auto slow = rule(xd, yd, zd, heading, above, s);
                    ++compared;
                    if (!(near(fast.pan, slow.pan, 1e-7) && fast.volume == slow.volume &&
                          near(fast.pitch, slow.pitch))) {
                        if (differing++ == 0)
                            first = "heading " + std::to_string(heading) + " at (" + std::to_string(xd) + ", " +
                                    std::to_string(yd) + ", " + std::to_string(zd) + "): fast " + text(fast) +
                                    ", rule " + text(slow);
                    }
                }
    check(differing == 0,
          "the fast relative bearing gives the rule's pan, gain and pitch at " + std::to_string(compared) + " places",
          std::to_string(differing) + " differ; the first: " + first);

    // The design's worked example: listener at (0, 0), sound at (3, 4).
    const auto ahead = pool_geometry::place_sound(-3, -4, 0, 0, 0, s);
    check(near(ahead.pan, 3) && near(ahead.volume, -5) && ahead.pitch == 100,
          "worked example, heading 0: pan 3, -5 dB, pitch 100", text(ahead));
    const auto turned = pool_geometry::place_sound(-3, -4, 0, 180, 0, s);
    check(near(turned.pan, -3) && near(turned.volume, -10) && near(turned.pitch, 99.5),
          "worked example, heading 180: pan -3, behind: -10 dB, pitch 99.5", text(turned));
    const auto left = pool_geometry::place_sound(2, 0, 0, 0, 0, s);
    const auto right = pool_geometry::place_sound(-2, 0, 0, 0, 0, s);
    check(near(left.volume, -7) && near(right.volume, -2),
          "270 degrees: a sound straight to the left counts as behind, one to the right does not",
          text(left) + "; " + text(right));
    const auto overhead = pool_geometry::place_sound(0, 0, -2, 0, 5, s);
    check(near(overhead.pitch, 105), "straight above: pitch up by above_pitch", text(overhead));

    // The pan law: power kept, a mono sample at 1/sqrt(2) each side in the middle.
    struct {
        const char* name;
        float pan, gain;
        bool mono;
        float m0, m1, m3;
    } pans[] = {
        {"mono, centre", 0, 1, true, 0.5f, 0.5f, 0},
        {"mono, full right", 1, 1, true, 0, static_cast<float>(1 / std::sqrt(2.0)), 0},
        {"mono, full left, half gain", -1, 0.5f, true, static_cast<float>(0.5 / std::sqrt(2.0)), 0, 0},
        {"stereo, centre: each side at 1/sqrt(2)", 0, 1, false, static_cast<float>(1 / std::sqrt(2.0)), 0,
         static_cast<float>(1 / std::sqrt(2.0))},
        {"stereo, full left", -1, 1, false, 1, 0, 0},
    };
    for (const auto& p : pans) {
        float m[4] = {-1, -1, -1, -1};
        pan_law_matrix(p.pan, p.gain, p.mono, m);
        bool ok = near(m[0], p.m0, 1e-6) && near(m[1], p.m1, 1e-6);
        if (!p.mono)
            ok = ok && m[1] == 0 && m[2] == 0 && near(m[3], p.m3, 1e-6);
        check(ok, "pan law, " + std::string(p.name),
              std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[3]));
    }
    bool power_kept = true;
    for (int i = -100; i <= 100; ++i) {
        float m[4];
        pan_law_matrix(i / 100.0f, 1, false, m);
        power_kept = power_kept && near(m[0] * m[0] + m[3] * m[3], 1, 1e-6);
    }
    check(power_kept, "pan law: left squared plus right squared is 1 at every pan");

    // From a place to what is heard: the pool's pan and gain, the engine's pan
    // law (Allegro pan sign(p) (1 - 10^(-|p|/20)), p held to -100 .. 100) and
    // 10^(dB/20), then the matrix Allegro 5.2's mixer builds for a sample
    // instance on a stereo mixer (kcm_mixer.c): a mono sample at 1/sqrt(2) each
    // side, times sqrt((1 - pan) / 2) left and sqrt((1 + pan) / 2) right,
    // times the gain. The last four columns are worked out from those rules.
    struct {
        const char* name;
        double xd, yd, heading; // listener minus sound, the listener's heading
        float pan_step, volume_step;
        double pan, gain_db, allegro_pan, linear;
        double mono_left, mono_right, stereo_left, stereo_right;
    } chain[] = {
        {"the worked example, heading 0", -3, -4, 0, 1, 1, 3, -5, 0.292054216, 0.562341325, 0.236575629, 0.319602651,
         0.334568464, 0.451986404},
        {"the worked example, heading 180: left and behind", -3, -4, 180, 1, 1, -3, -10, -0.292054216, 0.316227766,
         0.179725778, 0.133036253, 0.254170633, 0.188141673},
        {"the listener's own place: centre, full level", 0, 0, 0, 1, 1, 0, 0, 0, 1, 0.5, 0.5, 0.707106781, 0.707106781},
        {"straight right, pan step 10: full right", -10, 0, 0, 10, 0, 100, 0, 0.99999, 1, 0.00158113883, 0.707105013,
         0.00223606798, 0.9999975},
        {"straight left, pan step 10: full left, behind", 10, 0, 0, 10, 0, -100, -5, -0.99999, 0.562341325, 0.39763437,
         0.000889139705, 0.562339919, 0.00125743343},
        {"20 to the right: pan 20, -20 dB", -20, 0, 0, 1, 1, 20, -20, 0.9, 0.1, 0.0158113883, 0.0689202438,
         0.0223606798, 0.0974679434},
        {"ahead and to the left, steps 10 and 2", 3, -4, 0, 10, 2, -30, -10, -0.968377223, 0.316227766, 0.221831987,
         0.0281170663, 0.313717805, 0.0397635364},
        {"pan 150 is held at full right", -15, 0, 0, 10, 0, 150, 0, 0.99999, 1, 0.00158113883, 0.707105013,
         0.00223606798, 0.9999975},
    };
    sound engine; // its pan law and dB2lin: what every setter hands Allegro
    // The engine's values are floats, as Allegro takes them: 1 - pan loses
    // up to 6e-8 near full right, which the square root makes 1e-5 at a level
    // of 0.002. The faults these rows catch move a level by 0.01 and more.
    const double level_tolerance = 1e-5;
    auto close = [level_tolerance](double got, double want) {
        return std::fabs(got - want) <= level_tolerance + 1e-6 * std::fabs(want);
    };
    for (const auto& c : chain) {
        settings row;
        row.pan_step = c.pan_step;
        row.volume_step = c.volume_step;
        const auto placed = pool_geometry::place_sound(c.xd, c.yd, 0, c.heading, 0, row);
        const double allegro_pan = engine.pan(placed.pan);
        const double linear = engine.dB2lin(placed.volume);
        float mono[4] = {-1, -1, -1, -1}, stereo[4] = {-1, -1, -1, -1};
        pan_law_matrix(static_cast<float>(allegro_pan), static_cast<float>(linear), true, mono);
        pan_law_matrix(static_cast<float>(allegro_pan), static_cast<float>(linear), false, stereo);
        char detail[256];
        std::snprintf(detail, sizeof detail,
                      "pan %.9g, %.9g dB; Allegro pan %.9g, gain %.9g; mono %.9g %.9g; stereo %.9g %.9g", placed.pan,
                      placed.volume, allegro_pan, linear, mono[0], mono[1], stereo[0], stereo[3]);
        check(near(placed.pan, c.pan, 1e-9) && near(placed.volume, c.gain_db, 1e-9) &&
                  close(allegro_pan, c.allegro_pan) && close(linear, c.linear) && close(mono[0], c.mono_left) &&
                  close(mono[1], c.mono_right) && close(stereo[0], c.stereo_left) && close(stereo[3], c.stereo_right),
              "place to levels, " + std::string(c.name), detail);
    }
    return finish_checks();
}
