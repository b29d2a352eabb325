// sound_pool3d.h: many 3D sounds placed by handle. A play takes the lowest
// free slot and returns its number (from 0), or -1 when the pool is full or
// the file does not load. Finished sounds keep their slot until stopped.
#pragma once

#include "sound3d.h"

#include <memory>
#include <string>
#include <vector>

class sound_pool3d {
  public:
    // At most 100000 slots (std::length_error beyond); 0 or fewer: none.
    explicit sound_pool3d(int number_of_items);
    ~sound_pool3d();
    sound_pool3d(const sound_pool3d&) = delete;
    sound_pool3d& operator=(const sound_pool3d&) = delete;

    int play_sound(std::string path, int x, int y, int z);
    bool stop_sound(int handle);
    bool set_sound_position(int handle, int x, int y, int z); // true for any occupied slot
    void stop_all();

    bool set_listener_position(int x, int y, int z);
    bool set_listener_ori(int x, int y, int z, int w, int a, int b); // facing, then up
    bool set_hrtf(bool on, std::string name);                        // "" only switches

  private:
    sound3d::device_hold device;                  // the decoded files stay while the slots empty
    std::vector<std::unique_ptr<sound3d>> sounds; // null: free
    int number_of_sounds;

    sound3d* occupied(int handle);
};
