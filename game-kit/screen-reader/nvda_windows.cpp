// nvda_windows.cpp: NVDA through its controller interface, spoken to over
// local RPC with our own stubs (nvda_controller.idl), so no client library of
// NVDA's is needed.
#include "game-kit/screen-reader/nvda_controller.h"
#include "speech_backend.h"
#include "speech_text.h"

#include <windows.h>

#include <csetjmp>
#include <cstdlib>
#include <string>

#ifndef __i386__
#error "the RPC guard below is 32-bit x86's"
#endif

// The stub's allocator, for what the server sends back.
void* __RPC_USER MIDL_user_allocate(size_t size) { return std::malloc(size); }
void __RPC_USER MIDL_user_free(void* p) { std::free(p); }

namespace {

// A call to a server that is not there raises an exception instead of
// returning. GCC has no __try on 32-bit Windows: the guard is an exception
// handler of our own on the thread's handler chain, which jumps back to the
// call's site; the C library's longjmp unwinds the RPC runtime's handlers
// registered since.
struct rpc_guard {
    EXCEPTION_REGISTRATION_RECORD record; // first: the handler is given its address
    DWORD code;
    std::jmp_buf resume;
};

EXCEPTION_DISPOSITION NTAPI on_rpc_exception(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    // Faults of the process itself (access violations and the like) are not
    // the RPC runtime's to report: they go on to the process's own handling.
    if (I_RpcExceptionFilter(exception->ExceptionCode) != EXCEPTION_EXECUTE_HANDLER)
        return ExceptionContinueSearch;
    auto* guard = reinterpret_cast<rpc_guard*>(frame);
    guard->code = exception->ExceptionCode;
    std::longjmp(guard->resume, 1);
}

// The head of the thread's handler chain, at fs:[0] on 32-bit x86.
EXCEPTION_REGISTRATION_RECORD* handler_chain() {
    EXCEPTION_REGISTRATION_RECORD* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void set_handler_chain(EXCEPTION_REGISTRATION_RECORD* head) {
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// The call's status, or the code of the exception it raised.
template <class Call> error_status_t guarded(Call call) {
    rpc_guard guard{};
    guard.record.Next = handler_chain();
    guard.record.Handler = on_rpc_exception;
    set_handler_chain(&guard.record);
    volatile error_status_t status;
    if (setjmp(guard.resume) == 0)
        status = call();
    else
        status = guard.code;
    set_handler_chain(guard.record.Next);
    return status;
}

// NVDA serves each session's desktops apart: ncalrpc:[NvdaCtlr.SESSION.DESKTOP].
std::wstring endpoint() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return L"";
    wchar_t desktop[256] = L"";
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop, sizeof desktop, &needed))
        return L"";
    return L"NvdaCtlr." + std::to_wstring(session) + L"." + desktop;
}

RPC_BINDING_HANDLE bind_to_nvda() {
    std::wstring where = endpoint();
    if (where.empty())
        return nullptr;
    wchar_t protocol[] = L"ncalrpc";
    RPC_WSTR binding_text = nullptr;
    if (RpcStringBindingComposeW(nullptr, reinterpret_cast<RPC_WSTR>(protocol), nullptr,
                                 reinterpret_cast<RPC_WSTR>(&where[0]), nullptr, &binding_text) != RPC_S_OK)
        return nullptr;
    RPC_BINDING_HANDLE binding = nullptr;
    if (RpcBindingFromStringBindingW(binding_text, &binding) != RPC_S_OK)
        binding = nullptr;
    RpcStringFreeW(&binding_text);
    return binding;
}

class nvda_backend final : public speech_backend {
  public:
    ~nvda_backend() override {
        if (binding)
            RpcBindingFree(&binding);
    }

    // Zero is NVDA's success; a binding connects only when called.
    bool is_available() override {
        return binding && guarded([this] { return nvda_rpc_testIfRunning(binding); }) == 0;
    }

    bool speak(const std::string& text) override {
        std::unique_ptr<wchar_t[]> wide = speech_utf16(text.c_str());
        return guarded([&] { return nvda_rpc_speakText(binding, wide.get()); }) == 0;
    }

    bool speak_interrupt(const std::string& text) override {
        return guarded([this] { return nvda_rpc_cancelSpeech(binding); }) == 0 && speak(text);
    }

    bool braille(const std::string& text) override {
        if (!binding)
            return false;
        std::unique_ptr<wchar_t[]> wide = speech_utf16(text.c_str());
        return guarded([&] { return nvda_rpc_brailleMessage(binding, wide.get()); }) == 0;
    }

  private:
    RPC_BINDING_HANDLE binding = bind_to_nvda();
};

} // namespace

std::unique_ptr<speech_backend> make_nvda_backend() { return std::make_unique<nvda_backend>(); }
