// sound_pool.h: many sounds placed around one listener on a line, in a plane
// or in space. Plays return a slot number (from 0), -1 when no slot is free or
// the file does not load, -2 for a one-shot sound beyond max_distance. Slot
// operations on a slot out of range or empty return false and do nothing.
#pragma once

#include "sound_pool_item.h"

#include <string>
#include <vector>

class sound_pool {
  public:
    sound_pool();      // 100 slots
    sound_pool(int n); // n slots, 100 when n <= 0
    ~sound_pool();
    sound_pool(const sound_pool&) = delete;
    sound_pool& operator=(const sound_pool&) = delete;

    int play_stationary(std::string filename, bool looping);
    int play_stationary_extended(std::string filename, bool looping, double start_pan, double start_volume,
                                 double start_pitch, bool persistent);
    int play_1d(std::string filename, double listener_x, double sound_x, bool looping);
    int play_extended_1d(std::string filename, double listener_x, double sound_x, double left_range, double right_range,
                         bool looping, double start_pan, double start_volume, double start_pitch, bool persistent);
    int play_2d(std::string filename, double listener_x, double listener_y, double listener_angle, double sound_x,
                double sound_y, bool looping);
    int play_extended_2d(std::string filename, double listener_x, double listener_y, double listener_angle,
                         double sound_x, double sound_y, double left_range, double right_range, double backward_range,
                         double forward_range, bool looping, float start_pan, float start_volume, float start_pitch,
                         bool persistent);
    int play_3d(std::string filename, double listener_x, double listener_y, double listener_z, double listener_angle,
                double sound_x, double sound_y, double sound_z, bool looping);
    int play_extended_3d(std::string filename, double listener_x, double listener_y, double listener_z,
                         double listener_angle, double sound_x, double sound_y, double sound_z, double left_range,
                         double right_range, double backward_range, double forward_range, double up_range,
                         double down_range, bool looping, float start_pan, float start_volume, float start_pitch,
                         bool persistent);

    bool sound_is_active(int slot);  // looping, or its sound is playing
    bool sound_is_playing(int slot); // active and playing
    bool pause_sound(int slot);
    bool resume_sound(int slot);
    void pause_all();
    void resume_all();
    bool destroy_sound(int slot);
    void destroy_all(); // persistent and looping slots too

    void update_listener_1d(double listener_x);
    void update_listener_2d(double listener_x, double listener_y, double listener_angle);
    void update_listener_3d(double listener_x, double listener_y, double listener_z, double listener_angle);
    bool update_sound_1d(int slot, double x);
    bool update_sound_2d(int slot, double x, double y);
    bool update_sound_3d(int slot, double x, double y, double z);
    bool update_sound_range_1d(int slot, double left_range, double right_range);
    bool update_sound_range_2d(int slot, double left_range, double right_range, double backward_range,
                               double forward_range);
    bool update_sound_range_3d(int slot, double left_range, double right_range, double backward_range,
                               double forward_range, double up_range, double down_range);
    bool update_sound_start_values(int slot, float start_pan, float start_volume, float start_pitch);

    // Settings copied into a slot when its sound starts; max_distance is also
    // read at every update (0 or less: no limit).
    double max_distance;
    float pan_step;
    float volume_step;
    float behind_pitch_decrease;
    float behind_volume_decrease;
    float above_pitch;

  private:
    enum class form { one_d, two_d, three_d };
    struct placement {
        form dims;
        double listener_x, listener_y, listener_z, listener_angle;
        double sound_x, sound_y, sound_z;
        double left_range, right_range, backward_range, forward_range, up_range, down_range;
        bool looping;
        float start_pan, start_volume, start_pitch;
        bool persistent;
    };

    bool verify_slot(int slot);
    void clean_unused();
    int reserve_slot();
    int play_positioned(const std::string& filename, const placement& p);
    void record_listener(const placement& p);
    void update_slot(sound_pool_item& item);

    double last_listener_x;
    double last_listener_y;
    double last_listener_z;
    double last_listener_angle;
    int numberofitems;
    std::vector<sound_pool_item> items;
};
