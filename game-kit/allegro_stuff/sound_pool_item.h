// sound_pool_item.h: one slot of a sound_pool: a sound, where it stands (a box
// around a point, in whole game units) and how it is heard from the listener.
#pragma once

#include "sound.h"

#include <memory>
#include <string>

class sound_pool_item {
  public:
    sound_pool_item();
    ~sound_pool_item();
    sound_pool_item(const sound_pool_item&) = delete;
    sound_pool_item& operator=(const sound_pool_item&) = delete;

    // Destroys the sound and empties the slot; behind_volume_decrease and
    // above_pitch are left as they are (every positioned play sets them).
    void reset();
    // Unloads a looping sound the listener has left, reloads it when the
    // listener is back within max_distance (> 0), and positions the sound.
    void update(int listener_x, int listener_y, int listener_z, double listener_angle, int max_distance);
    void update_listener_position(int listener_x, int listener_y, int listener_z, double listener_angle);
    // City-block distance from the listener to the nearest point of the box.
    int get_total_distance(int listener_x, int listener_y, int listener_z);
    void position_sound_2d(int listener_x, int listener_y, double listener_angle, int sound_x, int sound_y);
    void position_sound_3d(int listener_x, int listener_y, int listener_z, double listener_angle, int sound_x,
                           int sound_y, int sound_z);

    std::unique_ptr<sound> s;
    std::string filename;
    int x, y, z;
    bool looping;
    float pan_step, volume_step, behind_pitch_decrease, behind_volume_decrease, above_pitch;
    float start_pan, start_volume, start_pitch;
    int left_range, right_range, forward_range, backward_range, up_range, down_range;
    bool is_2d, is_3d, paused, stationary, persistent;

  private:
    // A looping sound's instance as the listener leaves or comes back within
    // max_distance; false when nothing more is to be done this update.
    bool follow_earshot(int listener_x, int listener_y, int listener_z, double listener_angle, int max_distance);
    void nearest_point(int listener_x, int listener_y, int listener_z, int& px, int& py, int& pz) const;
    void place(double xd, double yd, double zd, double listener_angle, float above);
};

// Whole game units: toward zero, with values beyond int's range held at its ends.
int truncate_units(double v);
