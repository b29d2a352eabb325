// avformat.h: whole-file audio decoding with FFmpeg, for the 3D sounds.
#pragma once

// Decodes the first audio stream of the regular file at path into one block of
// interleaved doubles at 44100 Hz. On success returns 0 with *data (from the
// malloc family, freed by the caller with free; null when nothing decoded),
// *size frames and *channels channels (1 or 2). On failure returns -1, writes
// one message to standard error and leaves *data owning nothing.
int decode_audio_file(const char* path, double** data, int* size, int* channels);
