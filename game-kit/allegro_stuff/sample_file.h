// sample_file.h: loading a sound file into an Allegro sample, safely. Only
// regular files are opened; a file whose headers make Allegro's reader
// allocate or decode more than max_sample_values (sample_length.h) is refused
// before any of it is decoded, with a line in the log; and a WAV whose header
// claims more data than the file holds is loaded with the data it really has:
// Allegro would otherwise allocate the claimed size and play it, silence after
// the real data. A file no reader of Allegro's takes (24-bit WAV, MP3, AIFF,
// AAC ...) is decoded by FFmpeg instead (sample_ffmpeg.h).
#pragma once

#include <allegro5/allegro_audio.h>

#include <string>

// Null, with nothing allocated, when the file is missing, not a regular file,
// not a sound Allegro's codecs or FFmpeg read, or refused for its length. Then
// `why` tells it in a few words ("missing", "not a regular file", "no decoder
// reads it"), or is empty when a line of the log has told it already.
ALLEGRO_SAMPLE* load_sample_file(const std::string& file, std::string& why);
