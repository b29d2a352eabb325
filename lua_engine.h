// lua_engine.h: the one script state of the process, run in protected mode.
#pragma once

struct lua_State;

class LuaEngine {
  public:
    LuaEngine();
    ~LuaEngine();
    LuaEngine(const LuaEngine&) = delete;
    LuaEngine& operator=(const LuaEngine&) = delete;

    lua_State* L() const { return m_L; }

    // Each logs an escaping error as one "ERR: " line and returns normally.
    void ExecuteString(const char* expression);
    // An escaping error also goes to standard error with its traceback, for
    // the author running the file. False when the file did not run to its end.
    bool ExecuteFile(const char* file);

  private:
    void report_errors(int state);

    lua_State* m_L;
};
