// test_lua_engine: the script engine driven directly: what reaches the log,
// standard error and the stack.
#include "game-kit/misc/log.h"
#include "lua_engine.h"
#include "native_check.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <lua.hpp>

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The log's text so far: flushed, read, and the file emptied for the next case.
std::string take_log(const std::string& path) {
    // The log has to be closed before it is opened again, as an open while another is active is
    // refused. Closing first also makes the text complete for the reading.
    log_close();
    std::string text = read_file(path);
    log_open(path);
    return text;
}
} // namespace

int main() {
    char dir_template[] = "/tmp/kiv-engine-test-XXXXXX";
    std::string dir = mkdtemp(dir_template);
    std::string log_path = dir + "/errors.log";
    std::string err_path = dir + "/stderr.txt";
    check(log_open(log_path) == 1, "the log opens");
    check(log_open(dir + "/other.log") == 0, "a second open is refused");

    {
        LuaEngine engine;
        lua_State* L = engine.L();
        int top = lua_gettop(L);

        std::fflush(stderr);
        int saved = dup(2);
        if (!std::freopen(err_path.c_str(), "w", stderr))
            return 1;
        engine.ExecuteString(nullptr);
        engine.ExecuteFile(nullptr);
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        check(read_file(err_path) == "ERR: null expression passed to script engine!\n",
              "a null expression is reported on standard error only", read_file(err_path));
        check(take_log(log_path).empty(), "and nothing is logged");
        check(lua_gettop(L) == top, "nor does the stack change");

        struct {
            const char* name;
            const char* code;
            const char* logged;
        } cases[] = {
            {"an empty text runs an empty chunk", "", ""},
            {"error(\"x\") gives one line ending in x", "error('x')", "ERR: [string \"error('x')\"]:1: x\n"},
            {"a table as error value still gives its line", "error({})", "ERR: \n"},
            {"a compile error gives one line", "local = 1",
             "ERR: [string \"local = 1\"]:1: '<name>' expected near '='\n"},
        };
        for (const auto& c : cases) {
            engine.ExecuteString(c.code);
            std::string got = take_log(log_path);
            check(got == c.logged, c.name, "got \"" + got + "\"");
            check(lua_gettop(L) == top, std::string(c.name) + ": the stack is as before");
        }

        engine.ExecuteString("return 1, 2");
        check(lua_gettop(L) == top + 2, "results stay on the stack");
        lua_settop(L, top);

        engine.ExecuteFile((dir + "/missing.lua").c_str());
        std::string got = take_log(log_path);
        check(got.rfind("ERR: cannot open ", 0) == 0 && got.find("missing.lua") != std::string::npos &&
                  got.back() == '\n',
              "a missing file logs the cannot-open message", got);

        std::ofstream(dir + "/ok.lua") << "shared = (shared or 0) + 1\n";
        engine.ExecuteFile((dir + "/ok.lua").c_str());
        engine.ExecuteString("assert(shared == 1)");
        check(take_log(log_path).empty(), "a file runs in the same state");
    }
    log_close();
    return finish_checks();
}
