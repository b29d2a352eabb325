// com_windows.h: what the COM back-ends (JAWS, Window-Eyes, SAPI) share: the
// main thread's apartment, owning interface pointers, BSTR text, calls by
// virtual-table index for the few interfaces the engine declares itself, and
// calls by name for methods whose place in the table is not documented.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

// COM on the calling thread for as long as one back-end holds it. The first
// ensure() initialises a single-threaded apartment; when the thread already
// belongs to another kind of apartment, COM is used as found and nothing is
// owed. The last holder's release uninitialises what was initialised.
class com_apartment {
  public:
    static std::shared_ptr<com_apartment> shared();
    ~com_apartment();
    com_apartment(const com_apartment&) = delete;
    com_apartment& operator=(const com_apartment&) = delete;

    void ensure();

  private:
    com_apartment() = default;
    bool initialized = false;
};

// One COM reference, released once.
struct com_releaser {
    void operator()(IUnknown* p) const { p->Release(); }
};
using com_ptr = std::unique_ptr<IUnknown, com_releaser>;

// The text as a BSTR, each byte widened to the character of the same value.
struct bstr_freer {
    void operator()(wchar_t* b) const { SysFreeString(b); }
};
using bstr_ptr = std::unique_ptr<wchar_t, bstr_freer>;
bstr_ptr make_bstr(const std::string& text);

// Calls the method at virtual-table index `index` (IUnknown's three entries
// and IDispatch's four count from 0) of an interface the engine knows only by
// its layout.
template <class... Args> HRESULT com_call(IUnknown* object, int index, Args... args) {
    using method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<method>(table[index])(object, args...);
}

// Late binding through IDispatch. The identifier of the method an automation
// object publishes as `name`; DISPID_UNKNOWN when it publishes none.
DISPID dispatch_id(IDispatch* object, const wchar_t* name);

// Calls the method `id` with one text argument; true when the call succeeded
// and its result reads as a true boolean.
bool dispatch_call_true(IDispatch* object, DISPID id, BSTR argument);
