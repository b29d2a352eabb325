// espeak_synth.h: text to 16-bit mono samples with libespeak-ng, in memory.
// The library has one global state: at most one synthesizer exists at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class espeak_synth {
  public:
    // Null when the library or its voice data cannot be loaded.
    static std::unique_ptr<espeak_synth> open();
    ~espeak_synth();
    espeak_synth(const espeak_synth&) = delete;
    espeak_synth& operator=(const espeak_synth&) = delete;

    int sample_rate() const { return samples_per_second; }
    // Every sample of the spoken text; empty when nothing could be made.
    std::vector<int16_t> synthesize(const std::string& utf8_text);

  private:
    explicit espeak_synth(int sample_rate) : samples_per_second(sample_rate) {}
    int samples_per_second;
};
