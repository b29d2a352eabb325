// com_windows.cpp: the apartment shared by the COM back-ends, and BSTR text.
#include "com_windows.h"

#include "speech_text.h"

#include <objbase.h>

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
