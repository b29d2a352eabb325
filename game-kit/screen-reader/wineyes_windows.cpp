// wineyes_windows.cpp: Window-Eyes through its COM automation objects: the
// application object and the speech object it hands out.
#include "com_windows.h"
#include "speech_backend.h"

namespace {

// The class object and its interface share one identifier.
const GUID application_id = {0x76D4F4E6, 0x3E5D, 0x43E8, {0xB9, 0xD9, 0xFC, 0x58, 0x68, 0x4A, 0x6B, 0x8C}};
constexpr int speech_object_index = 44; // on _Application: out _Speech*
constexpr int silence_index = 15;       // on _Speech
constexpr int speak_index = 16;         // on _Speech: text, one optional argument

class wineyes_backend final : public speech_backend {
  public:
    ~wineyes_backend() override { drop(); }

    // When the application object came without a speech object, the
    // back-end stays unavailable until the readers are torn down.
    bool is_available() override {
        if (application || speech)
            return application && speech;
        com->ensure();
        if (FindWindowA("GWMExternalControl", "External Control") == nullptr)
            return false;
        IUnknown* raw = nullptr;
        if (FAILED(CoCreateInstance(application_id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, application_id,
                                    reinterpret_cast<void**>(&raw))) ||
            raw == nullptr)
            return false;
        application.reset(raw);
        IUnknown* speech_object = nullptr;
        if (SUCCEEDED(com_call(application.get(), speech_object_index, &speech_object)) && speech_object != nullptr)
            speech.reset(speech_object);
        return application && speech;
    }

    bool speak(const std::string& text) override {
        bstr_ptr words = make_bstr(text);
        if (!words)
            return false;
        VARIANT missing;
        VariantInit(&missing);
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        if (FAILED(com_call(speech.get(), speak_index, words.get(), missing))) {
            // Window-Eyes has probably gone: find its window afresh next time.
            drop();
            return false;
        }
        return true;
    }

    bool speak_interrupt(const std::string& text) override {
        if (FAILED(com_call(speech.get(), silence_index)))
            return false;
        return speak(text);
    }

  private:
    void drop() {
        speech.reset();
        application.reset();
    }

    // Declared first: the apartment outlives the objects made in it.
    std::shared_ptr<com_apartment> com = com_apartment::shared();
    com_ptr application;
    com_ptr speech;
};

} // namespace

std::unique_ptr<speech_backend> make_wineyes_backend() { return std::make_unique<wineyes_backend>(); }
