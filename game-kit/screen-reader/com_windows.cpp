// com_windows.cpp: the apartment shared by the COM back-ends, BSTR text and
// calls by name.
#include "com_windows.h"

#include "speech_text.h"

#include <objbase.h>
#include <oleauto.h>

#include <string>

namespace {
std::weak_ptr<com_apartment> current;
} // namespace

std::shared_ptr<com_apartment> com_apartment::shared() {
    std::shared_ptr<com_apartment> apartment = current.lock();
    if (!apartment) {
        apartment.reset(new com_apartment());
        current = apartment;
    }
    return apartment;
}

com_apartment::~com_apartment() {
    if (initialized)
        CoUninitialize();
}

void com_apartment::ensure() {
    if (initialized)
        return;
    // S_FALSE: already initialised on this thread, which still owes one
    // CoUninitialize. RPC_E_CHANGED_MODE: another kind of apartment, used as is.
    HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    initialized = r == S_OK || r == S_FALSE;
}

bstr_ptr make_bstr(const std::string& text) {
    std::unique_ptr<wchar_t[]> wide = speech_utf16(text.c_str());
    return bstr_ptr(SysAllocString(wide.get()));
}

DISPID dispatch_id(IDispatch* object, const wchar_t* name) {
    // GetIDsOfNames takes the names as writable text.
    std::wstring copy(name);
    LPOLESTR names[] = {&copy[0]};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(GUID{}, names, 1, LOCALE_USER_DEFAULT, &id)))
        return DISPID_UNKNOWN;
    return id;
}

bool dispatch_call_true(IDispatch* object, DISPID id, BSTR argument) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = argument; // still the caller's: never cleared here
    DISPPARAMS arguments = {&text, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT r = object->Invoke(id, GUID{}, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arguments, &result, nullptr, nullptr);
    bool yes =
        SUCCEEDED(r) && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BOOL)) && result.boolVal != VARIANT_FALSE;
    VariantClear(&result);
    return yes;
}
