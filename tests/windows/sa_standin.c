/* sa_standin.c: stands in for System Access's client library in the Windows
 * speech tests. It exports the library's four functions and appends a line
 * for each call to the file named by STANDIN_LOG (the text as the bytes it
 * was given). STANDIN_SA chooses how it answers: "running" (the default),
 * "stopped", "stop-fails", "say-fails" or "braille-fails". */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static void note(const char* what, const char* text) {
    char path[1024];
    FILE* f;
    DWORD n = GetEnvironmentVariableA("STANDIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    f = fopen(path, "ab");
    if (f == NULL)
        return;
    fprintf(f, text != NULL ? "sa %s %s\n" : "sa %s\n", what, text);
    fclose(f);
}

static int mode_is(const char* mode) {
    char value[64];
    DWORD n = GetEnvironmentVariableA("STANDIN_SA", value, sizeof value);
    if (n == 0 || n >= sizeof value)
        strcpy(value, "running");
    return strcmp(value, mode) == 0;
}

__declspec(dllexport) BOOL WINAPI SA_IsRunning(void) {
    note("IsRunning", NULL);
    return !mode_is("stopped");
}

__declspec(dllexport) BOOL WINAPI SA_SayA(const char* text) {
    note("SayA", text);
    return !mode_is("say-fails");
}

__declspec(dllexport) BOOL WINAPI SA_StopAudio(void) {
    note("StopAudio", NULL);
    return !mode_is("stop-fails");
}

__declspec(dllexport) BOOL WINAPI SA_BrlShowTextA(const char* text) {
    note("BrlShowTextA", text);
    return !mode_is("braille-fails");
}
