/* nvda_standin.c: stands in for NVDA's controller client library in the
 * Windows speech tests. It exports the library's three functions and appends
 * a line for each call to the file named by STANDIN_LOG ("nvda speakText
 * TEXT" with the text in UTF-8). STANDIN_NVDA chooses how it answers:
 * "running" (the default), "stopped" (the test reports NVDA not running) or
 * "cancel-fails" (cancelSpeech reports an error). */
#include <windows.h>

#include <stdio.h>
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

__declspec(dllexport) unsigned long WINAPI nvdaController_testIfRunning(void) {
    note("testIfRunning", NULL);
    return mode_is("stopped") ? 1717 : 0; /* an RPC "unknown interface" error */
}

__declspec(dllexport) unsigned long WINAPI nvdaController_speakText(const wchar_t* text) {
    note("speakText", text);
    return 0;
}

__declspec(dllexport) unsigned long WINAPI nvdaController_cancelSpeech(void) {
    note("cancelSpeech", NULL);
    return mode_is("cancel-fails") ? 1717 : 0;
}
