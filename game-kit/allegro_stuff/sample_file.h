// sample_file.h: loading a sound file into an Allegro sample, safely. Only
// regular files are opened, and a WAV whose header claims more data than the
// file holds is loaded with the data it really has: Allegro would otherwise
// allocate the claimed size and play it, silence after the real data.
#pragma once

#include <allegro5/allegro_audio.h>

#include <string>

// Null, with nothing allocated, when the file is missing, not a regular file
// or not a sound Allegro's codecs read.
ALLEGRO_SAMPLE* load_sample_file(const std::string& file);
