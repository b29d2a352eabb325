// espeak_synth.cpp: libespeak-ng in synchronous mode, collecting its output.
#include "espeak_synth.h"

#include <espeak-ng/speak_lib.h>

namespace {

bool library_open = false;

int collect(short* samples, int count, espeak_EVENT* events) {
    auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
    if (samples != nullptr && count > 0)
        out->insert(out->end(), samples, samples + count);
    return 0;
}

} // namespace

std::unique_ptr<espeak_synth> espeak_synth::open() {
    if (library_open)
        return nullptr;
    // Without DONT_EXIT the library ends the process when its data is missing.
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        return nullptr;
    library_open = true;
    std::unique_ptr<espeak_synth> synth(new espeak_synth(rate));
    espeak_SetSynthCallback(collect);
    if (espeak_SetVoiceByName("en") != EE_OK)
        return nullptr;
    return synth;
}

espeak_synth::~espeak_synth() {
    espeak_Terminate();
    library_open = false;
}

std::vector<int16_t> espeak_synth::synthesize(const std::string& utf8_text) {
    std::vector<int16_t> samples;
    espeak_ERROR result = espeak_Synth(utf8_text.c_str(), utf8_text.size() + 1, 0, POS_CHARACTER, 0,
                                       espeakCHARS_UTF8, nullptr, &samples);
    if (result != EE_OK)
        samples.clear();
    return samples;
}
