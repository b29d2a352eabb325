/* window_standin.c: a top-level window of the class and title given on the
 * command line, as a screen reader keeps one for others to find. Prints
 * "ready" once the window exists and then runs until it is ended. */
#include <windows.h>

#include <stdio.h>

static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

int main(int argc, char** argv) {
    WNDCLASSA kind = {0};
    MSG message;
    if (argc < 2) {
        fprintf(stderr, "usage: window_standin CLASS [TITLE]\n");
        return 2;
    }
    kind.lpfnWndProc = on_message;
    kind.hInstance = GetModuleHandleA(NULL);
    kind.lpszClassName = argv[1];
    if (!RegisterClassA(&kind) ||
        !CreateWindowA(argv[1], argc > 2 ? argv[2] : "", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, kind.hInstance, NULL)) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
