// avformat_bounded.h: the bounds decode_audio_file works within, and the same
// decoder with a smaller output cap (the fuzzer must stay under its memory
// limit), at the file's own rate or into floats (the 2D sounds, whose mixer
// resamples and mixes floats), or from bytes already read.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

// The largest sample block returned: one OpenAL buffer, whose byte size is an int.
constexpr std::size_t max_decoded_bytes = INT_MAX;

// The largest sound file read. A file is read into memory whole before it is
// decoded (file_reads.h); the biggest that decodes within the bounds are
// uncompressed: the 2D sounds' most sample values (max_sample_values,
// sample_length.h) in 32-bit samples are 1 GiB, and the 3D decoder's 2 GB of
// doubles at 44.1 kHz come from 0.9 GB of 24-bit samples at 48 kHz. Beyond
// this a file is refused, not read.
constexpr std::size_t max_sound_file_bytes = std::size_t(1) << 30;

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

// Where a block of floats is kept: realloc's and free's contracts.
struct block_allocator {
    void* (*resize)(void* block, std::size_t bytes);
    void (*release)(void* block);
};
inline void* c_runtime_resize(void* block, std::size_t bytes) { return std::realloc(block, bytes); }
inline void c_runtime_release(void* block) { std::free(block); }

// How a decode may differ from decode_audio_file's.
struct decode_request {
    std::size_t max_bytes = max_decoded_bytes; // of output, limited to max_decoded_bytes
    int rate = 44100;   // frames per second out; 0: the file's own (a change mid-file is resampled to the first)
    bool quiet = false; // nothing on standard error, FFmpeg's own log included
    // Into decoded_audio::floats instead of samples, from float_allocator (the
    // C runtime's when null), so that the caller keeps the block as it is.
    bool floats = false;
    const block_allocator* float_allocator = nullptr;
};

struct float_block_freer {
    void (*release)(void*) = c_runtime_release;
    void operator()(float* p) const { release(p); }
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
    std::unique_ptr<double, block_freer> samples;     // interleaved; null when nothing decoded
    std::unique_ptr<float, float_block_freer> floats; // the same, for a request of floats
    int frames = 0;
    int channels = 0; // 1 or 2: more are mixed down to stereo
    int rate = 0;
};

// Why a decode failed, as a load failure's log line words it for 2D and 3D sounds alike.
inline const char* decode_failure_text(decoded_audio::failure failed) {
    switch (failed) {
    case decoded_audio::failure::too_long:
        return "too long to hold";
    case decoded_audio::failure::out_of_memory:
        return "out of memory";
    default:
        return "no decoder reads it";
    }
}

// The regular file at path, read whole (at most max_sound_file_bytes) first.
decoded_audio decode_audio(const char* path, const decode_request& request);
// A file's bytes read already; name names it in messages and hints at its
// format by its extension, and is never opened.
decoded_audio decode_audio_bytes(const std::string& name, const unsigned char* bytes, std::size_t size,
                                 const decode_request& request);
