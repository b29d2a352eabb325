// sapi_windows.cpp: the SAPI 5 voice, speaking asynchronously.
#include "com_windows.h"
#include "speech_backend.h"

namespace {

const CLSID clsid_sp_voice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
const IID iid_isp_voice = {0x6C44DF74, 0x72B9, 0x4992, {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};
// ISpVoice: IUnknown, ISpNotifySource (7), ISpEventSource (3), then
// SetOutput ... GetVoice (7) before Speak(text, flags, stream number out).
constexpr int speak_index = 20;
constexpr DWORD spf_async = 1;
constexpr DWORD spf_purge_before_speak = 2;
constexpr DWORD any_server = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

class sapi_backend final : public speech_backend {
  public:
    // A voice that could not be made is tried again on the next test.
    bool is_available() override {
        com->ensure();
        if (voice)
            return true;
        IUnknown* raw = nullptr;
        if (FAILED(
                CoCreateInstance(clsid_sp_voice, nullptr, any_server, iid_isp_voice, reinterpret_cast<void**>(&raw))) ||
            raw == nullptr)
            return false;
        voice.reset(raw);
        return true;
    }

    bool speak(const std::string& text) override { return say(text, spf_async); }
    bool speak_interrupt(const std::string& text) override { return say(text, spf_async | spf_purge_before_speak); }

  private:
    bool say(const std::string& text, DWORD flags) {
        bstr_ptr words = make_bstr(text);
        if (!words)
            return false;
        return SUCCEEDED(com_call(voice.get(), speak_index, static_cast<const wchar_t*>(words.get()), flags,
                                  static_cast<ULONG*>(nullptr)));
    }

    // Declared first: the apartment outlives the objects made in it.
    std::shared_ptr<com_apartment> com = com_apartment::shared();
    com_ptr voice;
};

} // namespace

std::unique_ptr<speech_backend> make_sapi_backend() { return std::make_unique<sapi_backend>(); }
