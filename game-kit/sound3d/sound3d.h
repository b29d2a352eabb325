// sound3d.h: one sound source placed in space by OpenAL Soft, rendered through
// an HRTF when one is switched on. The device, the context and the cache of
// decoded files are shared: opened by the first object that owns a source
// (or device_hold), closed by the last. Diagnostics go to standard output, a
// line each; a file that does not load is named in the log too (load_failures.h).
#pragma once

#include "openal_handles.h"

#include <map>
#include <string>

class sound3d {
  public:
    sound3d();
    ~sound3d();
    sound3d(const sound3d&) = delete;
    sound3d& operator=(const sound3d&) = delete;

    // Attaches the file's buffer, decoded once per device lifetime and cached
    // under the name exactly as given. Only mono files are positioned.
    bool load(std::string file);

    // Inactive until a load succeeds: these then return false at once.
    bool play();
    bool stop();
    bool pause();
    bool get_playing() const;
    bool get_paused() const;
    bool is_active() const;
    // Non-finite values are refused: OpenAL would carry them into the mix.
    bool set_coords(float x, float y, float z);
    bool get_coords(float* x, float* y, float* z) const;
    bool set_velocity(float x, float y, float z);
    bool get_velocity(float* x, float* y, float* z) const;
    bool set_direction(float x, float y, float z);
    bool get_direction(float* x, float* y, float* z) const;
    bool set_loops(bool looping);
    bool get_loops() const;
    void set_loops_noreturn(bool looping);

    // The listener and the HRTF belong to the device: they act only while
    // some sound3d exists.
    static bool set_listener_coords(float x, float y, float z);
    static bool set_listener_ori(float x, float y, float z, float up_x, float up_y, float up_z);
    // hrtf_table < 0 lets OpenAL Soft pick the data set.
    static bool set_hrtf(bool hrtf, int hrtf_table);
    // The last data set whose name contains hrtf_table; "" as the index -1.
    static bool set_hrtf(bool hrtf, std::string hrtf_table);

    // The listener's gain, linear (0 silence .. 1): the player's effects
    // level. Kept for the whole process and given to every context made later.
    static void set_listener_gain(float linear);

    static void log(std::string message); // standard output, as given

    // Counted as a source owner while it lives, so the device and the decoded
    // files outlast the sounds that come and go (a 3D pool's slots).
    class device_hold {
      public:
        device_hold();
        ~device_hold();
        device_hold(const device_hold&) = delete;
        device_hold& operator=(const device_hold&) = delete;

      private:
        bool held;
    };

  private:
    source_ptr source;
    bool active;

    static int sounds; // live objects that own a source, and live device_holds
    static device_ptr device;
    static context_ptr context;
    static std::map<std::string, buffer_ptr> buffers;
    static float listener_gain;

    static bool open_device();
    static void let_go(); // sounds down by one; at 0 the device closes
    bool set_vector(ALenum param, float x, float y, float z);
    bool get_vector(ALenum param, float* x, float* y, float* z) const;
    bool attach(ALuint buffer);
    ALint state() const;
};
