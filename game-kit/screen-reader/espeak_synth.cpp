// espeak_synth.cpp: libespeak-ng in synchronous mode, collecting its output.
//
// The library is initialised once per process and never terminated:
// espeak_Terminate after a second espeak_Initialize waits forever on the
// library's own thread (libespeak-ng 1.51), and a reader torn down and made
// again would need exactly that.
#include "espeak_synth.h"

#include "espeak_data.h"
#include "voice_rate.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <string>

namespace {

enum class library_state { untried, ready, failed };
library_state library = library_state::untried;
int library_rate = 0;
bool synth_open = false;
// The wanted rate (voice_rate.h) is handed to the library by the thread that
// synthesizes, between lines, so no line changes speed halfway.
int library_rate_setting = espeakRATE_NORMAL; // what the library was last given

int collect(short* samples, int count, espeak_EVENT* events) {
    auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
    if (samples != nullptr && count > 0)
        out->insert(out->end(), samples, samples + count);
    return 0;
}

bool load_library() {
    if (library == library_state::untried) {
        // Without DONT_EXIT the library ends the process when its data is missing.
        std::string folder = espeak_data_folder();
        library_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, folder.empty() ? nullptr : folder.c_str(),
                                         espeakINITIALIZE_DONT_EXIT);
        bool ok = library_rate > 0 && espeak_SetVoiceByName("en") == EE_OK;
        library = ok ? library_state::ready : library_state::failed;
        if (ok)
            espeak_SetSynthCallback(collect);
    }
    return library == library_state::ready;
}

} // namespace

std::unique_ptr<espeak_synth> espeak_synth::open() {
    if (synth_open || !load_library())
        return nullptr;
    synth_open = true;
    return std::unique_ptr<espeak_synth>(new espeak_synth(library_rate));
}

espeak_synth::~espeak_synth() { synth_open = false; }

std::vector<int16_t> espeak_synth::synthesize(const std::string& utf8_text) {
    const int rate = wanted_voice_rate.load();
    if (rate != library_rate_setting && espeak_SetParameter(espeakRATE, rate, 0) == EE_OK)
        library_rate_setting = rate;
    std::vector<int16_t> samples;
    espeak_ERROR result =
        espeak_Synth(utf8_text.c_str(), utf8_text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &samples);
    if (result != EE_OK)
        samples.clear();
    return samples;
}
