// nvda_windows.cpp: NVDA through its controller client library.
#include "client_library_windows.h"
#include "speech_backend.h"
#include "speech_text.h"

namespace {

using test_fn = unsigned long(WINAPI*)();
using speak_fn = unsigned long(WINAPI*)(const wchar_t*);
using cancel_fn = unsigned long(WINAPI*)();

class nvda_backend final : public speech_backend {
  public:
    // Zero is the library's success.
    bool is_available() override { return test_if_running && speak_text && cancel_speech && test_if_running() == 0; }

    bool speak(const std::string& text) override { return speak_text(speech_utf16(text.c_str()).get()) == 0; }

    bool speak_interrupt(const std::string& text) override { return cancel_speech() == 0 && speak(text); }

  private:
    client_library library{L"nvdaControllerClient32.dll"};
    test_fn test_if_running = library.find<test_fn>("nvdaController_testIfRunning", 0);
    speak_fn speak_text = library.find<speak_fn>("nvdaController_speakText", 4);
    cancel_fn cancel_speech = library.find<cancel_fn>("nvdaController_cancelSpeech", 0);
};

} // namespace

std::unique_ptr<speech_backend> make_nvda_backend() { return std::make_unique<nvda_backend>(); }
