/* dolphin_standin.c: stands in for Dolphin's client library in the Windows
 * speech tests. It exports the library's three functions and appends a line
 * for each call to the file named by STANDIN_LOG ("dolphin Command TEXT
 * bytes=N command=C" with the text in UTF-8). STANDIN_DOLPHIN is the system
 * value GetSystem reports (1 by default), optionally followed by
 * ",action-fails" or ",command-fails". */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void note(const char* line) {
    char path[1024];
    FILE* f;
    DWORD n = GetEnvironmentVariableA("STANDIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    f = fopen(path, "ab");
    if (f == NULL)
        return;
    fprintf(f, "dolphin %s\n", line);
    fclose(f);
}

static const char* mode(void) {
    static char value[64];
    DWORD n = GetEnvironmentVariableA("STANDIN_DOLPHIN", value, sizeof value);
    if (n == 0 || n >= sizeof value)
        strcpy(value, "1");
    return value;
}

__declspec(dllexport) DWORD WINAPI DolAccess_GetSystem(void) {
    note("GetSystem");
    return (DWORD)atoi(mode());
}

__declspec(dllexport) DWORD WINAPI DolAccess_Command(const wchar_t* text, int bytes, int command) {
    char utf8[4096] = "?";
    char line[4200];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    snprintf(line, sizeof line, "Command %s bytes=%d command=%d", utf8, bytes, command);
    note(line);
    return strstr(mode(), "command-fails") ? 1 : 0;
}

__declspec(dllexport) DWORD WINAPI DolAccess_Action(int action) {
    char line[64];
    snprintf(line, sizeof line, "Action %d", action);
    note(line);
    return strstr(mode(), "action-fails") ? 1 : 0;
}
