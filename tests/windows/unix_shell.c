/* unix_shell.c: the command interpreter (ComSpec) of the test Wine prefixes.
 *
 * system() and _popen() hand "COMSPEC /c COMMAND" to it. It runs COMMAND with
 * the Unix shell, so the Lua tests' shell commands (parec, xdotool, sleep...)
 * work as on Linux. Wine starts a Unix program but cannot wait for it nor
 * give it a Windows pipe, so the command goes through files in
 * $KIV_COMSPEC_DIR: unix_shell-run.sh (beside this program) runs NAME.sh with
 * its output in NAME.out and NAME.err, then writes the status to NAME.status;
 * this program waits for that, passes the output on, and exits with it. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void windows_name(char* out, size_t size, const char* unix_path) {
    size_t n = 0;
    out[n++] = 'Z';
    out[n++] = ':';
    for (; *unix_path && n + 1 < size; unix_path++)
        out[n++] = *unix_path == '/' ? '\\' : *unix_path;
    out[n] = 0;
}

static void pass_on(const char* path, FILE* to) {
    FILE* f = fopen(path, "rb");
    if (!f)
        return;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        fwrite(buf, 1, got, to);
    fclose(f);
    fflush(to);
}

int main(void) {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        line = strchr(line + 1, '"');
        line = line ? line + 1 : "";
    } else {
        while (*line && *line != ' ')
            line++;
    }
    while (*line == ' ')
        line++;
    if ((line[0] != '/' && line[0] != '-') || (line[1] != 'c' && line[1] != 'C')) {
        fprintf(stderr, "unix_shell: only /c COMMAND is understood\n");
        return 1;
    }
    line += 2;
    while (*line == ' ')
        line++;

    const char* dir = getenv("KIV_COMSPEC_DIR");
    if (!dir || !*dir) {
        fprintf(stderr, "unix_shell: KIV_COMSPEC_DIR is not set\n");
        return 1;
    }
    static char base[MAX_PATH], name[MAX_PATH], file[MAX_PATH + 16], runner[MAX_PATH], command[3 * MAX_PATH];
    snprintf(base, sizeof base, "%s/cmd-%lu-%lu", dir, (unsigned long)GetCurrentProcessId(),
             (unsigned long)GetTickCount());
    windows_name(name, sizeof name, base);

    snprintf(file, sizeof file, "%s.sh", name);
    FILE* script = fopen(file, "wb");
    if (!script)
        return 1;
    fputs(line, script);
    fputc('\n', script);
    fclose(script);

    GetModuleFileNameA(NULL, runner, sizeof runner);
    char* slash = strrchr(runner, '\\');
    if (!slash)
        return 1;
    strcpy(slash + 1, "unix_shell-run.sh");
    snprintf(command, sizeof command, "\"%s\" %s", runner, base);
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        fprintf(stderr, "unix_shell: cannot start %s\n", runner);
        return 1;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    snprintf(file, sizeof file, "%s.status", name);
    while (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES)
        Sleep(2);
    int status = 1;
    FILE* f = fopen(file, "rb");
    if (f) {
        if (fscanf(f, "%d", &status) != 1)
            status = 1;
        fclose(f);
    }
    /* The bytes as the command wrote them: the reader's text mode undoes nothing. */
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    snprintf(file, sizeof file, "%s.out", name);
    pass_on(file, stdout);
    DeleteFileA(file);
    snprintf(file, sizeof file, "%s.err", name);
    pass_on(file, stderr);
    DeleteFileA(file);
    snprintf(file, sizeof file, "%s.status", name);
    DeleteFileA(file);
    snprintf(file, sizeof file, "%s.sh", name);
    DeleteFileA(file);
    return status;
}
