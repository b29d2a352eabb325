// sa_windows.cpp: System Access through its client library, which takes the
// engine's bytes unchanged.
#include "client_library_windows.h"
#include "speech_backend.h"

namespace {

using running_fn = BOOL(WINAPI*)();
using say_fn = BOOL(WINAPI*)(const char*);
using stop_fn = BOOL(WINAPI*)();
using braille_fn = BOOL(WINAPI*)(const char*);

class sa_backend final : public speech_backend {
  public:
    // Non-zero is the library's success.
    bool is_available() override { return is_running && say && stop_audio && is_running() != 0; }

    bool speak(const std::string& text) override { return say(text.c_str()) != 0; }

    bool speak_interrupt(const std::string& text) override { return stop_audio() != 0 && speak(text); }

    bool braille(const std::string& text) override {
        return is_available() && show_braille && show_braille(text.c_str()) != 0;
    }

  private:
    client_library library{L"SAAPI32.dll"};
    running_fn is_running = library.find<running_fn>("SA_IsRunning", 0);
    say_fn say = library.find<say_fn>("SA_SayA", 4);
    stop_fn stop_audio = library.find<stop_fn>("SA_StopAudio", 0);
    braille_fn show_braille = library.find<braille_fn>("SA_BrlShowTextA", 4);
};

} // namespace

std::unique_ptr<speech_backend> make_sa_backend() { return std::make_unique<sa_backend>(); }
