// audio_output.h: every Allegro voice the engine opens goes through here, so
// that all of them answer a key as fast as the player needs. On PulseAudio a
// voice queues about 50 ms and mixes 1024 frames at a time unless told
// otherwise; both are set shorter here (see audio_output.cpp for the cost).
#pragma once

#include <allegro5/allegro_audio.h>

// Frames Allegro's PulseAudio driver mixes per write (its [pulseaudio]
// buffer_size), and the queue the server keeps ahead of the speaker.
constexpr int output_buffer_frames = 256;
constexpr int output_latency_ms = 30;

// al_create_voice with the settings above. A buffer size or a latency that
// the player has set (Allegro's configuration files, PULSE_LATENCY_MSEC) is
// left as it is.
ALLEGRO_VOICE* create_output_voice(unsigned int frequency, ALLEGRO_AUDIO_DEPTH depth, ALLEGRO_CHANNEL_CONF channels);
