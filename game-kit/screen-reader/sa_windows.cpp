// sa_windows.cpp: System Access through its client library, which takes the
// engine's bytes unchanged.
#include "client_library_windows.h"
#include "speech_backend.h"

namespace {

using running_fn = BOOL(WINAPI*)();
using say_fn = BOOL(WINAPI*)(const char*);
using stop_fn = BOOL(WINAPI*)();

class sa_backend final : public speech_backend {
  public:
    // Non-zero is the library's success.
    bool is_available() override { return running_ && say_ && stop_ && running_() != 0; }

    bool speak(const std::string& text) override { return say_(text.c_str()) != 0; }

    bool speak_interrupt(const std::string& text) override { return stop_() != 0 && speak(text); }

  private:
    client_library library_{L"SAAPI32.dll"};
    running_fn running_ = library_.find<running_fn>("SA_IsRunning", 0);
    say_fn say_ = library_.find<say_fn>("SA_SayA", 4);
    stop_fn stop_ = library_.find<stop_fn>("SA_StopAudio", 0);
};

} // namespace

std::unique_ptr<speech_backend> make_sa_backend() { return std::make_unique<sa_backend>(); }
