// dolphin_windows.cpp: Dolphin's screen readers through their client library.
#include "client_library_windows.h"
#include "speech_backend.h"
#include "speech_text.h"

#include <cwchar>

namespace {

using system_fn = DWORD(WINAPI*)();
using command_fn = DWORD(WINAPI*)(const wchar_t*, int, int);
using action_fn = DWORD(WINAPI*)(int);

constexpr int speak_command = 1;
constexpr int silence_action = 141;

class dolphin_backend final : public speech_backend {
  public:
    // 0 is no Dolphin product, 2 one that does not speak for others.
    bool is_available() override {
        if (!get_system || !command || !action)
            return false;
        DWORD system = get_system();
        return system != 0 && system != 2;
    }

    // The length is in bytes, the terminating NUL included.
    bool speak(const std::string& text) override {
        std::unique_ptr<wchar_t[]> wide = speech_utf16(text.c_str());
        int bytes = static_cast<int>((std::wcslen(wide.get()) + 1) * 2);
        return command(wide.get(), bytes, speak_command) == 0;
    }

    bool speak_interrupt(const std::string& text) override { return action(silence_action) == 0 && speak(text); }

  private:
    client_library library{L"dolapi.dll"};
    system_fn get_system = library.find<system_fn>("DolAccess_GetSystem", 0);
    command_fn command = library.find<command_fn>("DolAccess_Command", 12);
    action_fn action = library.find<action_fn>("DolAccess_Action", 4);
};

} // namespace

std::unique_ptr<speech_backend> make_dolphin_backend() { return std::make_unique<dolphin_backend>(); }
