// jaws_windows.cpp: JAWS through its COM automation object, created once its
// window is seen and kept until the last reader goes.
#include "com_windows.h"
#include "speech_backend.h"

#include <ole2.h>

namespace {

// IJawsApi: IDispatch, then its own methods; SayString is the second.
const IID iid_jaws_api = {0x123DEDB4, 0x2CF6, 0x429C, {0xA2, 0xAB, 0xCC, 0x80, 0x9E, 0x55, 0x16, 0xCE}};
constexpr int say_string_index = 8;
constexpr DWORD any_server = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

com_ptr create_jaws_api() {
    const char prog_id[] = "freedomsci.jawsapi";
    wchar_t wide_id[sizeof prog_id];
    if (MultiByteToWideChar(CP_ACP, 0, prog_id, -1, wide_id, sizeof prog_id) == 0)
        return nullptr;
    CLSID jaws_class;
    if (FAILED(CLSIDFromProgID(wide_id, &jaws_class)))
        return nullptr;
    IUnknown* raw = nullptr;
    if (FAILED(CoCreateInstance(jaws_class, nullptr, any_server, IID_IUnknown, reinterpret_cast<void**>(&raw))) ||
        raw == nullptr)
        return nullptr;
    com_ptr unknown(raw);
    if (FAILED(OleRun(unknown.get())))
        return nullptr;
    IUnknown* api = nullptr;
    if (FAILED(unknown->QueryInterface(iid_jaws_api, reinterpret_cast<void**>(&api))) || api == nullptr)
        return nullptr;
    return com_ptr(api);
}

class jaws_backend final : public speech_backend {
  public:
    // Once made, the object is used even after JAWS's window has gone (also
    // when COM was found in another apartment): a dead one only fails to
    // speak, and the walk goes on.
    bool is_available() override {
        if (api)
            return true;
        com->ensure();
        if (FindWindowA("JFWUI2", nullptr) == nullptr)
            return false;
        api = create_jaws_api();
        return api != nullptr;
    }

    bool speak(const std::string& text) override { return say(text, VARIANT_FALSE); }
    bool speak_interrupt(const std::string& text) override { return say(text, VARIANT_TRUE); }

  private:
    bool say(const std::string& text, VARIANT_BOOL flush) {
        bstr_ptr words = make_bstr(text);
        if (!words)
            return false;
        VARIANT_BOOL spoken = VARIANT_FALSE;
        HRESULT r = com_call(api.get(), say_string_index, words.get(), flush, &spoken);
        return SUCCEEDED(r) && spoken != VARIANT_FALSE;
    }

    // Declared first: the apartment outlives the object made in it.
    std::shared_ptr<com_apartment> com = com_apartment::shared();
    com_ptr api;
};

} // namespace

std::unique_ptr<speech_backend> make_jaws_backend() { return std::make_unique<jaws_backend>(); }
