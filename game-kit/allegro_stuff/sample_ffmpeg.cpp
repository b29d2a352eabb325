// sample_ffmpeg.cpp: the decoder's floats, the mixer's own depth, made into an
// Allegro sample as they are: decoded into a block from Allegro's allocator,
// which the sample then owns, with no second copy at any time.
#include "sample_ffmpeg.h"

#include "../sound3d/avformat_bounded.h"
#include "sample_length.h"

#include <allegro5/allegro.h>

namespace {
// Allegro frees a sample's buffer with al_free.
void* allegro_resize(void* block, std::size_t bytes) { return al_realloc(block, bytes); }
void allegro_release(void* block) { al_free(block); }
const block_allocator allegro_allocator{allegro_resize, allegro_release};
} // namespace

ALLEGRO_SAMPLE* load_sample_with_ffmpeg(const std::string& file, const unsigned char* bytes, std::size_t size,
                                        std::string& why) {
    decode_request request;
    request.max_bytes = max_sample_values * sizeof(float);
    request.rate = 0;
    request.quiet = true;
    request.floats = true;
    request.float_allocator = &allegro_allocator;
    decoded_audio decoded = decode_audio_bytes(file, bytes, size, request);
    if (decoded.failed != decoded_audio::failure::none) {
        why = decode_failure_text(decoded.failed);
        return nullptr;
    }
    if (decoded.frames <= 0 || !decoded.floats || decoded.rate <= 0) {
        why = "no sound in it";
        return nullptr;
    }
    ALLEGRO_SAMPLE* sample = al_create_sample(
        decoded.floats.get(), static_cast<unsigned int>(decoded.frames), static_cast<unsigned int>(decoded.rate),
        ALLEGRO_AUDIO_DEPTH_FLOAT32, decoded.channels == 1 ? ALLEGRO_CHANNEL_CONF_1 : ALLEGRO_CHANNEL_CONF_2, true);
    if (!sample) {
        why = "out of memory";
        return nullptr;
    }
    decoded.floats.release(); // the sample's now
    return sample;
}
