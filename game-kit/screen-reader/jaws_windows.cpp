// jaws_windows.cpp: JAWS through its COM automation object, created once its
// window is seen and kept until the last reader goes. Speech goes through the
// raw SayString entry; braille through the script function BrailleString,
// run by name, as the interface has no braille entry of a known place.
#include "com_windows.h"
#include "speech_backend.h"
#include "speech_text.h"

#include <ole2.h>

#include <string>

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

// UTF-16 units of a text JAWS's display is given; a display shows a line of
// 40 to 80, the player pans through the rest.
constexpr size_t braille_limit = 2000;

// The text made safe inside a JAWS script string: it can neither close the
// string nor escape from it, so the script call stays the one built here.
// Quotes become apostrophes, backslashes slashes, line breaks and tabs spaces;
// other control characters are left out; a surrogate pair that does not fit
// under the limit is left out whole.
std::wstring script_string(const wchar_t* text) {
    std::wstring safe;
    for (const wchar_t* p = text; *p != 0 && safe.size() < braille_limit; ++p) {
        wchar_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            if (safe.size() + 2 > braille_limit)
                break;
            safe += c;
            safe += *++p;
            continue;
        }
        if (c == L'"')
            c = L'\'';
        else if (c == L'\\')
            c = L'/';
        else if (c == L'\n' || c == L'\r' || c == L'\t')
            c = L' ';
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000))
            continue;
        safe += c;
    }
    return safe;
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
        if (api)
            find_run_function();
        return api != nullptr;
    }

    bool speak(const std::string& text) override { return say(text, VARIANT_FALSE); }
    bool speak_interrupt(const std::string& text) override { return say(text, VARIANT_TRUE); }

    // An object without RunFunction, or whose RunFunction fails, shows no
    // braille and still speaks.
    bool braille(const std::string& text) override {
        if (!is_available() || run_function == DISPID_UNKNOWN)
            return false;
        std::wstring call = L"BrailleString(\"" + script_string(speech_utf16(text.c_str()).get()) + L"\")";
        bstr_ptr script(SysAllocStringLen(call.data(), static_cast<UINT>(call.size())));
        return script && dispatch_call_true(dispatch.get(), run_function, script.get());
    }

  private:
    bool say(const std::string& text, VARIANT_BOOL flush) {
        bstr_ptr words = make_bstr(text);
        if (!words)
            return false;
        VARIANT_BOOL spoken = VARIANT_FALSE;
        HRESULT r = com_call(api.get(), say_string_index, words.get(), flush, &spoken);
        return SUCCEEDED(r) && spoken != VARIANT_FALSE;
    }

    // Looked up once per object: a JAWS without the name has none later.
    void find_run_function() {
        IDispatch* raw = nullptr;
        if (FAILED(api->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&raw))) || raw == nullptr)
            return;
        dispatch.reset(raw);
        run_function = dispatch_id(raw, L"RunFunction");
    }

    // Declared first: the apartment outlives the object made in it.
    std::shared_ptr<com_apartment> com = com_apartment::shared();
    com_ptr api;
    std::unique_ptr<IDispatch, com_releaser> dispatch; // the same object, for RunFunction
    DISPID run_function = DISPID_UNKNOWN;
};

} // namespace

std::unique_ptr<speech_backend> make_jaws_backend() { return std::make_unique<jaws_backend>(); }
