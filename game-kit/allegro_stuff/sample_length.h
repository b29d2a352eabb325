// sample_length.h: how much Allegro's sample readers will allocate and decode
// for a sound file, told from its headers before any of it is decoded. Each
// reader sizes its buffer from a length field (FLAC's STREAMINFO, the Ogg
// granule positions, a WAV or VOC data size) and trusts it: a 3.7 MB FLAC of
// silence declares 100 hours, and the reader allocates tens of gigabytes, or
// fails to and writes through a null pointer.
#pragma once

#include "../sound3d/avformat_bounded.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of one open file, read at any offset.
class byte_source {
  public:
    virtual ~byte_source() = default;
    virtual std::uint64_t size() const = 0;
    // Up to n bytes from offset into out; fewer only at the end of the file
    // or on a read error.
    virtual std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t n) = 0;
};

// The most sample values (frames × channels) one sound may hold: as many as
// the 3D decoder's largest block of doubles, so that at 44100 Hz a file loads
// as a 2D sound exactly when it loads as a 3D one. Allegro keeps 1 to 4 bytes
// a value, so this is at most half the 3D decoder's bytes.
constexpr std::uint64_t max_sample_values = max_decoded_bytes / sizeof(double);

struct sample_length {
    enum class verdict {
        fits,
        too_long,       // beyond max_sample_values
        length_unknown, // the reader would decode without a length it can be held to
        misread,        // the reader would read its own buffer past the end
        unreadable,     // the reader refuses this file too (or hangs on it)
    };
    verdict result = verdict::unreadable;
    std::uint64_t frames = 0;  // the most frames the reader allocates or decodes
    unsigned int channels = 0; // as the reader counts them
    unsigned int rate = 0;     // frames per second, 0 when unknown
    // A WAV whose data chunk claims more than the file holds: the claim is to
    // be cut to wav_held bytes, which follow its size field at wav_claim_at.
    bool wav_claims_more = false;
    std::uint64_t wav_claim_at = 0;
    std::uint64_t wav_held = 0;
    // Allegro reads a WAV with these, defaults included.
    unsigned int wav_bits = 0;
};

// format: the name Allegro chose the reader by (".wav", ".voc", ".flac",
// ".ogg" or ".opus", in any case). Any other is unreadable: Allegro has no
// sample reader for it here.
sample_length measure_sample(const std::string& format, byte_source& file);
