// audio_output.cpp: the engine's output voices, tuned for a short key-to-sound
// path. Measured on the test sink (bench_latency), key-down to a menu's move
// sound, and the whole process while a menu waits with music:
//   Allegro's own (1024 frames, 50 ms queued)  45 ms   1.6 % of one core
//   256 frames, 30 ms                           22 ms   2.6 %
//   256 frames, 20 ms                           18 ms   3.0 %
//   256 frames, 10 ms                           10 ms   6.4 %
// Under a build on every core, 20 ms dropped out eight times as often as
// Allegro's own setting, 30 ms twice as often: 30 ms it is.
#include "audio_output.h"

#include "platform/process_env.h"

#include <allegro5/allegro.h>

#include <string>

ALLEGRO_VOICE* create_output_voice(unsigned int frequency, ALLEGRO_AUDIO_DEPTH depth, ALLEGRO_CHANNEL_CONF channels) {
    // The driver reads its buffer size when it opens a voice.
    ALLEGRO_CONFIG* config = al_get_system_config();
    if (config && !al_get_config_value(config, "pulseaudio", "buffer_size"))
        al_set_config_value(config, "pulseaudio", "buffer_size", std::to_string(output_buffer_frames).c_str());
    // Allegro asks the server for 50 ms, fixed; only libpulse's own variable,
    // read while the stream connects, asks for less. Set for this call alone,
    // so that no other stream of the process (OpenAL's) is changed by it.
    scoped_env_default latency("PULSE_LATENCY_MSEC", std::to_string(output_latency_ms));
    return al_create_voice(frequency, depth, channels);
}
