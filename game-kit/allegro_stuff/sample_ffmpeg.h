// sample_ffmpeg.h: a sound file Allegro's readers refuse, decoded by the 3D
// sounds' FFmpeg decoder into an Allegro sample, at the file's own rate (the
// mixer resamples) with one or two channels (more are mixed down to stereo).
// FFmpeg is loaded by the first such file, not before.
#pragma once

#include <allegro5/allegro_audio.h>

#include <cstddef>
#include <string>

// The file's bytes, as read for Allegro's readers; file names it in nothing
// but FFmpeg's guess of the format by its extension. Null, with nothing
// allocated and `why` told in a few words, when FFmpeg reads no sound from
// them or it would hold more than max_sample_values.
ALLEGRO_SAMPLE* load_sample_with_ffmpeg(const std::string& file, const unsigned char* bytes, std::size_t size,
                                        std::string& why);
