// sample_ffmpeg.cpp: the decoder's doubles made into an Allegro sample of
// floats, the mixer's own depth.
#include "sample_ffmpeg.h"

#include "../sound3d/avformat_bounded.h"
#include "sample_length.h"

#include <allegro5/allegro.h>

#include <cstddef>
#include <memory>

namespace {
struct allegro_freer {
    void operator()(float* p) const { al_free(p); }
};

const char* failure_text(decoded_audio::failure failed) {
    switch (failed) {
    case decoded_audio::failure::too_long:
        return "too long to hold";
    case decoded_audio::failure::out_of_memory:
        return "out of memory";
    default:
        return "no decoder reads it";
    }
}
} // namespace

ALLEGRO_SAMPLE* load_sample_with_ffmpeg(const std::string& file, std::string& why) {
    decode_request request;
    request.max_bytes = max_sample_values * sizeof(double);
    request.rate = 0;
    request.quiet = true;
    decoded_audio decoded = decode_audio(file.c_str(), request);
    if (decoded.failed != decoded_audio::failure::none) {
        why = failure_text(decoded.failed);
        return nullptr;
    }
    if (decoded.frames <= 0 || !decoded.samples || decoded.rate <= 0) {
        why = "no sound in it";
        return nullptr;
    }
    const std::size_t values = std::size_t(decoded.frames) * std::size_t(decoded.channels);
    // Allegro frees the buffer with the sample (al_free), so al_malloc makes it.
    std::unique_ptr<float, allegro_freer> buffer(static_cast<float*>(al_malloc(values * sizeof(float))));
    if (!buffer) {
        why = "out of memory";
        return nullptr;
    }
    const double* from = decoded.samples.get();
    float* to = buffer.get();
    for (std::size_t i = 0; i < values; ++i)
        to[i] = static_cast<float>(from[i]);
    decoded.samples.reset();
    ALLEGRO_SAMPLE* sample = al_create_sample(
        buffer.get(), static_cast<unsigned int>(decoded.frames), static_cast<unsigned int>(decoded.rate),
        ALLEGRO_AUDIO_DEPTH_FLOAT32, decoded.channels == 1 ? ALLEGRO_CHANNEL_CONF_1 : ALLEGRO_CHANNEL_CONF_2, true);
    if (!sample) {
        why = "out of memory";
        return nullptr;
    }
    buffer.release(); // the sample's now
    return sample;
}
