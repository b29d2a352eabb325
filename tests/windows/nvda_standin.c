/* nvda_standin.c: stands in for NVDA in the Windows speech tests: an RPC
 * server of NVDA's controller interface, from the same definition the game's
 * client is made from (game-kit/screen-reader/nvda_controller.idl), on the
 * endpoint NVDA serves, ncalrpc:[NvdaCtlr.SESSION.DESKTOP]. It prints
 * "ready" once it listens, and appends a line for each call to the file
 * named by STANDIN_LOG ("nvda speakText TEXT" with the text in UTF-8).
 * STANDIN_NVDA chooses how it answers: "running" (the default), "stopped"
 * (testIfRunning reports an error), "cancel-fails" or "braille-fails".
 * STANDIN_NVDA_DESKTOP, when set, is the desktop name in its endpoint
 * instead of the thread's own. It runs until it is ended. */
#include "nvda_controller.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void note(const char* what, const wchar_t* text) {
    char path[1024];
    char utf8[4096] = "";
    FILE* f;
    DWORD n = GetEnvironmentVariableA("STANDIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    if (text != NULL && WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) == 0)
        strcpy(utf8, "?");
    f = fopen(path, "ab");
    if (f == NULL)
        return;
    fprintf(f, text != NULL ? "nvda %s %s\n" : "nvda %s\n", what, utf8);
    fclose(f);
}

static int mode_is(const char* mode) {
    char value[64];
    DWORD n = GetEnvironmentVariableA("STANDIN_NVDA", value, sizeof value);
    if (n == 0 || n >= sizeof value)
        strcpy(value, "running");
    return strcmp(value, mode) == 0;
}

/* 1717 is RPC's "unknown interface", a failure NVDA's callers may see. */
error_status_t standin_testIfRunning(handle_t binding) {
    (void)binding;
    note("testIfRunning", NULL);
    return mode_is("stopped") ? 1717 : 0;
}

error_status_t standin_speakText(handle_t binding, const wchar_t* text) {
    (void)binding;
    note("speakText", text);
    return 0;
}

error_status_t standin_cancelSpeech(handle_t binding) {
    (void)binding;
    note("cancelSpeech", NULL);
    return mode_is("cancel-fails") ? 1717 : 0;
}

error_status_t standin_brailleMessage(handle_t binding, const wchar_t* message) {
    (void)binding;
    note("brailleMessage", message);
    return mode_is("braille-fails") ? 1717 : 0;
}

void* __RPC_USER MIDL_user_allocate(size_t size) { return malloc(size); }

void __RPC_USER MIDL_user_free(void* p) { free(p); }

int main(void) {
    DWORD session = 0;
    wchar_t desktop[256] = L"";
    wchar_t endpoint[300];
    DWORD needed = 0;
    RPC_STATUS status;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        printf("no session id\n");
        return 1;
    }
    if (GetEnvironmentVariableW(L"STANDIN_NVDA_DESKTOP", desktop, 256) == 0 &&
        !GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop, sizeof desktop,
                                   &needed)) {
        printf("no desktop name\n");
        return 1;
    }
    swprintf(endpoint, 300, L"NvdaCtlr.%lu.%ls", (unsigned long)session, desktop);
    status = RpcServerUseProtseqEpW((RPC_WSTR)L"ncalrpc", RPC_C_PROTSEQ_MAX_REQS_DEFAULT, (RPC_WSTR)endpoint, NULL);
    if (status == RPC_S_OK)
        status = RpcServerRegisterIf(standin_nvda_controller_v1_0_s_ifspec, NULL, NULL);
    if (status == RPC_S_OK)
        status = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
    if (status != RPC_S_OK) {
        printf("rpc status %ld\n", (long)status);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    RpcMgmtWaitServerListen();
    return 0;
}
