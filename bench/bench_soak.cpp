// bench_soak: the engine's resident memory around long runs of what a mini-game
// does all the time: 100,000 sound-pool plays, 10,000 sounds made and
// collected, and 10,000 speech calls. Goal: growth <= 1 MB for each. Runs the
// real engine on a script of its own; needs an audio and a speech server (run
// it under tests/harness/kivtest.py run).
#include "engine_host.h"

#include "tone_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
// Its folder comes as the script's argument: kiv.arg = {program, script, folder}.
const char* const soak_script = R"lua(
local dir = kiv.arg[3]
local function rss_kb()
  local f = io.open("/proc/self/status", "r")
  local kb = tonumber(f:read("*a"):match("VmRSS:%s*(%d+)"))
  f:close()
  return kb
end
local function phase(name, count, warm_up, body)
  body(1, warm_up) -- caches and allocator pools reach their steady size first
  collectgarbage()
  collectgarbage()
  local before = rss_kb()
  body(1, count)
  collectgarbage()
  collectgarbage()
  local after = rss_kb()
  print(string.format("%-28s resident %7d kB -> %7d kB, growth %+6d kB (goal <= 1024 kB)",
    name, before, after, after - before))
end

kiv.game_window("soak", false)
local tone = dir .. "/tick.wav"
local pool = kiv.sound_pool(100)
phase("100000 pool plays", 100000, 2000, function(from, to)
  for i = from, to do
    pool:play_stationary(tone, false)
    if i % 100 == 0 then kiv.rest(0.001) end
  end
  pool:destroy_all()
end)
phase("10000 sounds made, collected", 10000, 1000, function(from, to)
  for i = from, to do
    local s = kiv.sound()
    s:load(tone, "default")
    s.pitch = 100 + i % 50
  end
end)
local sr = kiv.screen_reader()
phase("10000 speech calls", 10000, 1000, function(from, to)
  for i = from, to do
    sr:speak_any_interrupt("item " .. i)
    if i % 100 == 0 then kiv.rest(0.001) end
  end
end)
)lua";

} // namespace

int main(int argc, char** argv) {
    const char* base = std::getenv("KIV_TEST_DIR");
    const std::string dir = base ? base : ".";
    const std::string script = dir + "/soak.lua";
    if (!write_tone((dir + "/tick.wav").c_str(), 0.01, 1000)) {
        std::fprintf(stderr, "bench_soak: cannot write into %s\n", dir.c_str());
        return 1;
    }
    {
        std::ofstream f(script);
        f << soak_script;
    }
    std::string folder = dir;
    char* args[] = {argv[0], const_cast<char*>(script.c_str()), folder.data(), nullptr};
    (void)argc;
    return run_engine(3, args, args[1]);
}
