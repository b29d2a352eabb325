// avformat_bounded.h: the bounds decode_audio_file works within, and the same
// decoder with a smaller output cap (the fuzzer must stay under its memory
// limit) or at the file's own rate (the 2D sounds, whose mixer resamples).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>

// The largest sample block returned: one OpenAL buffer, whose byte size is an int.
constexpr std::size_t max_decoded_bytes = INT_MAX;

// The highest source rate resampled. Higher rates would make the resampler build
// filter banks of gigabytes.
constexpr int max_source_rate = 768000;

// The largest single allocation FFmpeg may make (av_max_alloc, process-wide:
// only this decoder uses FFmpeg). Headers announce chunk sizes FFmpeg trusts:
// a 72-byte WAV would otherwise have it allocate and clear a gigabyte. Sound
// files need far less (the biggest are cover pictures and resampler filters).
constexpr std::size_t max_ffmpeg_allocation = std::size_t(64) << 20;

// The longest any one open of a file or read from it may take. A sound file
// on a local disk opens in a fraction of a second and a read takes
// milliseconds; five seconds leave room for a slow machine under load or a
// disk spinning up. What waits longer is a format that waits by design (a live
// playlist sleeps until its next part is due, for as long as it declares) or
// a stalled file system, and all that while the player would hear nothing.
constexpr int max_wait_seconds = 5;

// decode_audio_file refusing (-1, with a message) output beyond max_bytes
// (itself at most max_decoded_bytes).
int decode_audio_file_bounded(const char* path, double** data, int* size, int* channels, std::size_t max_bytes);

// How a decode may differ from decode_audio_file's.
struct decode_request {
    std::size_t max_bytes = max_decoded_bytes; // limited to max_decoded_bytes
    int rate = 44100;   // frames per second out; 0: the file's own (a change mid-file is resampled to the first)
    bool quiet = false; // nothing on standard error, FFmpeg's own log included
};

struct decoded_audio {
    enum class failure {
        none,
        unreadable,   // no decoder, no audio stream, or FFmpeg itself missing
        too_long,     // beyond max_bytes, declared or decoded
        out_of_memory // the block could not grow
    };
    struct block_freer {
        void operator()(double* p) const { std::free(p); }
    };
    failure failed = failure::none;
    std::unique_ptr<double, block_freer> samples; // interleaved; null when nothing decoded
    int frames = 0;
    int channels = 0; // 1 or 2: more are mixed down to stereo
    int rate = 0;
};

decoded_audio decode_audio(const char* path, const decode_request& request);
