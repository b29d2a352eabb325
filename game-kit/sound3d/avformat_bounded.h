// avformat_bounded.h: the bounds decode_audio_file works within, and the same
// decoder with a smaller output cap (the fuzzer must stay under its memory limit).
#pragma once

#include <climits>
#include <cstddef>

// The largest sample block returned: one OpenAL buffer, whose byte size is an int.
constexpr std::size_t max_decoded_bytes = INT_MAX;

// The highest source rate resampled. Higher rates would make the resampler build
// filter banks of gigabytes.
constexpr int max_source_rate = 768000;

// decode_audio_file refusing (-1, with a message) output beyond max_bytes
// (itself at most max_decoded_bytes).
int decode_audio_file_bounded(const char* path, double** data, int* size, int* channels, std::size_t max_bytes);
