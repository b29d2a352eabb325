// bench_latency: what a player hears after a key, end to end, and what the
// engine costs while its menu waits. It runs the engine as a player meets it
// (kiv-run with bench_latency.lua, a menu like the main menu: six items, move
// and select sounds, looping music), presses real keys in its window with
// xdotool and records the test sink.
//  1. key-down to the onset of the menu's move sound (goal: median <= 20 ms),
//     and to the item's speech request reaching the speech daemon;
//  2. processor of the whole engine and of each of its threads while the menu
//     waits with its music, 10 s (goal: <= 0.5 % of one core); and the same
//     from 8 s to 24 s after the menu's prompt when the logo before it was
//     skipped at once (Space tapped from the start), with the engine's output
//     streams at the sound server then (the effects' voice has rested: 1);
//  3. key-down to the onset of a one-shot sound_pool play;
//  4. key-down to the built-in voice's first audible sample (no daemon).
// Key-down is when the key event reached the window (an X client of ours
// listens on it). The sink's monitor is recorded without a break; the
// recorder's delay is calibrated in the same run (sink_recorder.h).
//
// usage: bench_latency [PRESSES]   (default 50; KIV_BENCH_PRESSES also sets it)
// Environment, for longer or different runs:
//   KIV_BENCH_ENGINE   the engine (default: kiv-run beside this folder). A program
//                      named "game" is started in its own folder with no script:
//                      its own main menu is then what is measured (set
//                      KIV_BENCH_TITLE to its window title).
//   KIV_BENCH_GLITCH   seconds: only play a continuous tone that long and count
//                      the gaps longer than 5 ms in the recording.
//   KIV_BENCH_BUFFER_SIZE   Allegro's [pulseaudio] buffer_size for the engine,
//                      through ~/.allegro5rc; only inside a test session,
//                      whose home is its own.
//   KIV_BENCH_PULSE_LATENCY_MSEC  PULSE_LATENCY_MSEC for the engine alone.
//   KIV_BENCH_ONLY     menu, skip, pool or voice: that part alone.
//   KIV_BENCH_SETTLE   seconds from the window to the first press (1.5), for
//                      a game that plays its logo before its menu.
// Run it under tests/harness/kivtest.py run (X, audio and speech servers).
#include "key_sender.h"
#include "sink_recorder.h"
#include "ssip_recorder.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const items[] = {
    "Single game play", "Linear play all games", "Survival mode", "Read instructions", "Credits", "exit"};

const char* const script = R"(-- bench_latency.lua: the engine's side of bench_latency.
local mode = kiv.arg[3]
kiv.game_window(kiv.arg[4], true)
if mode == "pool" then
  local pool = kiv.sound_pool(10)
  -- A game holds other sounds too; the last sound to go takes the output with it.
  local ambience = kiv.sound()
  ambience:load("music.wav", "")
  local kb = kiv.keyboard()
  kb.sticky = true -- xdotool's release follows its press within one poll
  while not kb:key_pressed(kiv.keys.KEY_ESCAPE) do
    if kb:key_pressed(kiv.keys.KEY_SPACE) then pool:play_stationary("move.wav", false) end
    kiv.rest(0.005)
  end
elseif mode == "tone" then
  local tone = kiv.sound()
  tone:load("tone.wav", "music")
  tone.loops = true
  tone:play()
  kiv.rest(tonumber(kiv.arg[5]))
else
  local voice = mode == "voice"
  if mode == "skip" then
    -- As the game starts: a logo that Space, Enter or Escape ends.
    local kb = kiv.keyboard()
    local logo = kiv.sound()
    logo:load("logo.wav", "")
    logo:play()
    while logo.playing do
      if kb:key_pressed(kiv.keys.KEY_ENTER) or kb:key_pressed(kiv.keys.KEY_ESCAPE) or
          kb:key_pressed(kiv.keys.KEY_SPACE) then
        logo:stop()
      end
      kiv.rest(0.005)
    end
  end
  local texts = voice and {"one", "two", "three", "four", "five", "six"}
    or {"Single game play", "Linear play all games", "Survival mode", "Read instructions", "Credits", "exit"}
  local m = kiv.create_menu(texts, {})
  local move, select, music = kiv.sound(), kiv.sound(), kiv.sound()
  move:load("move.wav", "")
  select:load("move.wav", "")
  music:load("music.wav", "music") -- as the game plays its menu music
  music.loops = true
  if not voice then
    m.move = move
    music:play()
  end
  m.select = select
  m:run_extended("", voice and "menu" or "Main menu", 1, true)
end
)";

struct figures {
    std::size_t n = 0;
    double median = 0, p90 = 0, worst = 0;
};

figures summarize(std::vector<double> v) {
    figures f;
    f.n = v.size();
    if (v.empty())
        return f;
    std::sort(v.begin(), v.end());
    f.median = v[v.size() / 2];
    f.p90 = v[v.size() * 9 / 10];
    f.worst = v.back();
    return f;
}

void print(const char* what, const figures& f, std::size_t pressed, const char* goal) {
    if (f.n == 0) {
        std::printf("%-44s no onset found (%zu presses)\n", what, pressed);
        return;
    }
    std::printf("%-44s median %6.1f ms  90th %6.1f ms  worst %6.1f ms  (%zu of %zu presses)%s\n", what, f.median, f.p90,
                f.worst, f.n, pressed, goal);
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string self_folder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    return folder_of(buf);
}

bool make_sounds() {
    return key_sender::run("sox -n -r 44100 -c 1 -b 16 move.wav synth 0.04 sine 4000 gain -6 2>/dev/null") &&
           key_sender::run("sox -n -r 44100 -c 1 -b 16 music.wav synth 1 sine 110 gain -10.5 2>/dev/null") &&
           key_sender::run("sox -n -r 44100 -c 1 -b 16 tone.wav synth 1 sine 440 gain -10.5 2>/dev/null") &&
           key_sender::run("sox -n -r 44100 -c 2 -b 16 logo.wav synth 5 sine 220 gain -12 2>/dev/null");
}

// The engine under test, in its own process.
class engine_run {
  public:
    bool start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& cwd) {
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            if (env.find(kv.substr(0, kv.find('='))) == env.end())
                envs.push_back(kv);
        }
        for (const auto& kv : env)
            envs.push_back(kv.first + "=" + kv.second);
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : envs)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string here = getcwd_string();
        if (chdir(cwd.c_str()) != 0)
            return false;
        int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
        if (chdir(here.c_str()) != 0)
            return false;
        return rc == 0;
    }

    // Waits for the engine to end; ends it after `seconds`.
    void finish(double seconds) {
        if (pid <= 0)
            return;
        for (int i = 0; i < seconds * 20; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    ~engine_run() { finish(5); }

    pid_t pid = -1;

  private:
    static std::string getcwd_string() {
        char buf[4096];
        return getcwd(buf, sizeof(buf)) ? buf : ".";
    }
};

// Run time of each of the process's threads so far, in seconds, by thread id.
std::map<int, std::pair<std::string, double>> thread_times(pid_t pid) {
    std::map<int, std::pair<std::string, double>> times;
    std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return times;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        int tid = std::atoi(e->d_name);
        std::ifstream sched(base + "/" + e->d_name + "/schedstat"), comm(base + "/" + e->d_name + "/comm");
        double ns = 0;
        std::string name;
        if (sched >> ns) {
            std::getline(comm, name);
            times[tid] = {name, ns / 1e9};
        }
    }
    closedir(dir);
    return times;
}

// The engine's output streams at the sound server, by the name Allegro's
// PulseAudio voices give them.
int engine_streams() {
    FILE* p = popen("pactl list sink-inputs 2>/dev/null", "r");
    if (!p)
        return -1;
    int n = 0;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (std::strstr(line, "media.name = \"Allegro Voice\""))
            ++n;
    pclose(p);
    return n;
}

void idle_cpu(pid_t pid, double window, const char* what) {
    auto before = thread_times(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    auto after = thread_times(pid);
    double total = 0;
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& t : after) {
        auto b = before.find(t.first);
        double used = t.second.second - (b == before.end() ? 0 : b->second.second);
        total += used;
        std::string label = t.second.first;
        if (t.first == pid)
            label += " (main: the menu)";
        rows.emplace_back(used, "thread " + std::to_string(t.first) + " " + label);
    }
    std::sort(rows.rbegin(), rows.rend());
    std::printf("processor %s, %.0f s: whole process %.3f %% of one core (goal <= 0.5 %%)\n", what, window,
                total / window * 100);
    for (const auto& r : rows)
        if (r.first / window * 100 >= 0.0005)
            std::printf("    %7.3f %%  %s\n", r.first / window * 100, r.second.c_str());
}

std::vector<double> onsets(sink_recorder& rec, const std::vector<int16_t>& s, const std::vector<double>& presses,
                           double threshold, bool high_pass, double limit) {
    std::vector<double> lat;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        if (presses[i] <= 0)
            continue;
        double end = presses[i] + limit;
        if (i + 1 < presses.size() && presses[i + 1] > 0)
            end = std::min(end, presses[i + 1]);
        long at = sink_recorder::onset(s, rec.frame_at(presses[i]), rec.frame_at(end), threshold, high_pass);
        if (at > 0)
            lat.push_back((rec.heard_at(at) - presses[i]) * 1000);
        if (std::getenv("KIV_BENCH_DEBUG"))
            std::fprintf(stderr, "press %zu: %.1f ms\n", i, at > 0 ? (rec.heard_at(at) - presses[i]) * 1000 : -1.0);
    }
    return lat;
}

void pause_random(std::mt19937& rng, double lo, double hi) {
    std::uniform_real_distribution<double> d(lo, hi);
    std::this_thread::sleep_for(std::chrono::duration<double>(d(rng)));
}

} // namespace

int main(int argc, char** argv) {
    int presses = std::atoi(env_or("KIV_BENCH_PRESSES", argc > 1 ? argv[1] : "50").c_str());
    presses = std::clamp(presses, 2, 100000);
    const std::string dir = env_or("KIV_TEST_DIR", "/tmp");
    const std::string engine = env_or("KIV_BENCH_ENGINE", self_folder() + "/../kiv-run");
    const bool whole_game = engine.size() >= 5 && engine.substr(engine.size() - 5) == "/game";
    const std::string title = env_or("KIV_BENCH_TITLE", "kiv latency bench");
    const double glitch_seconds = std::atof(env_or("KIV_BENCH_GLITCH", "0").c_str());
    const std::string only = env_or("KIV_BENCH_ONLY", ""); // menu, pool or voice
    const double settle = std::clamp(std::atof(env_or("KIV_BENCH_SETTLE", "1.5").c_str()), 0.0, 600.0);
    if (access(engine.c_str(), X_OK) != 0) {
        std::printf("bench_latency: no engine at %s\n", engine.c_str());
        return 0;
    }
    if (!make_sounds()) {
        std::puts("bench_latency: sox could not make the sounds");
        return 0;
    }
    {
        std::ofstream f("bench_latency.lua");
        f << script;
    }
    std::map<std::string, std::string> env;
    if (const char* b = std::getenv("KIV_BENCH_BUFFER_SIZE")) {
        // Allegro reads ~/.allegro5rc; only a test session's home is ours to write.
        if (!std::getenv("KIV_TEST_DIR")) {
            std::puts("bench_latency: KIV_BENCH_BUFFER_SIZE only inside a test session (kivtest.py run)");
            return 0;
        }
        std::ofstream cfg(env_or("HOME", ".") + "/.allegro5rc");
        cfg << "[pulseaudio]\nbuffer_size = " << b << "\n";
    }
    if (const char* l = std::getenv("KIV_BENCH_PULSE_LATENCY_MSEC"))
        env["PULSE_LATENCY_MSEC"] = l;
    const std::string cwd = whole_game ? folder_of(engine) : ".";
    auto args = [&](const char* mode, const std::string& extra = "") {
        std::vector<std::string> a{engine};
        if (!whole_game) {
            a.push_back("bench_latency.lua");
            a.push_back(mode);
            a.push_back(title);
            if (!extra.empty())
                a.push_back(extra);
        }
        return a;
    };

    sink_recorder rec;
    if (!rec.start()) {
        std::puts("bench_latency: cannot record the sink (no audio server?)");
        return 0;
    }
    ssip_recorder speech;
    const std::string speech_socket = dir + "/bench-latency-ssip.sock";
    if (!speech.start(speech_socket, steady_seconds)) {
        std::puts("bench_latency: cannot open a speech socket");
        return 0;
    }
    std::mt19937 rng(11);
    // Clicks only once the reference stream's 2 s queue is full, so that it
    // plays, and its timing settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (int i = 0; i < 4; ++i) {
        rec.click();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // ... and heard before the engine starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

    std::vector<double> menu_keys, pool_keys, voice_keys;
    std::vector<std::string> menu_texts;
    pid_t menu_pid = -1;
    bool speech_heard = false;
    double tone_from = 0, tone_to = 0; // the tone's run, between the clicks before and after it
    if (glitch_seconds > 0) {
        engine_run tone;
        env["SPEECHD_ADDRESS"] = "unix_socket:" + speech_socket;
        tone_from = steady_seconds();
        if (!tone.start(args("tone", std::to_string(glitch_seconds)), env, cwd))
            return 0;
        tone.finish(glitch_seconds + 30);
        tone_to = steady_seconds();
    } else {
        if (only.empty() || only == "menu") {
            engine_run menu;
            env["SPEECHD_ADDRESS"] = "unix_socket:" + speech_socket;
            key_sender keys;
            if (!menu.start(args("menu"), env, cwd) || !keys.attach(title, 30)) {
                std::puts("bench_latency: the engine's window did not come");
                return 0;
            }
            menu_pid = menu.pid;
            std::this_thread::sleep_for(std::chrono::duration<double>(settle));
            for (int i = 0; i < presses; ++i) {
                pause_random(rng, 0.15, 0.25);
                menu_keys.push_back(keys.press("Down"));
                menu_texts.push_back(items[(i + 1) % 6]);
            }
            // The effects' voice rests 5 s after the last sound; the menu then
            // waits as it does for a player who is thinking.
            std::this_thread::sleep_for(std::chrono::milliseconds(6000));
            idle_cpu(menu_pid, 10.0, "while the menu waits with its music");
            keys.press("Escape");
            menu.finish(10);
        }
        if (only.empty() || only == "skip") {
            // The logo skipped at once: Space tapped from the engine's start
            // until the menu's prompt arrives.
            engine_run skip;
            env["SPEECHD_ADDRESS"] = "unix_socket:" + speech_socket;
            space_tapper tapper;
            const std::string prompt =
                whole_game ? "Creepstead. Main menu. Select an option from the menu by pressing enter." : "Main menu";
            const double started = steady_seconds();
            if (!tapper.start() || !skip.start(args("skip"), env, cwd)) {
                std::puts("bench_latency: could not start the engine, or tap keys");
                return 0;
            }
            double prompt_at = 0;
            while (prompt_at <= 0 && steady_seconds() < started + 60) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                prompt_at = speech.arrival_after(prompt, started);
            }
            tapper.stop();
            if (prompt_at <= 0) {
                std::puts("bench_latency: the menu's prompt did not come after a quick skip");
            } else {
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(prompt_at + 8))));
                idle_cpu(skip.pid, 16.0, "from 8 s to 24 s after the prompt, the logo skipped at once");
                std::printf("    the engine's output streams at the sound server then: %d (goal: 1, the music's)\n",
                            engine_streams());
                key_sender keys;
                if (keys.attach(title, 10))
                    keys.press("Escape");
            }
            skip.finish(10);
        }
        if (!whole_game && (only.empty() || only == "pool")) {
            engine_run pool;
            key_sender keys;
            if (pool.start(args("pool"), env, cwd) && keys.attach(title, 30)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                for (int i = 0; i < presses; ++i) {
                    pause_random(rng, 0.15, 0.25);
                    pool_keys.push_back(keys.press("space"));
                }
                keys.press("Escape");
            }
            pool.finish(10);
        }
        if (!whole_game && (only.empty() || only == "voice")) {
            // No daemon listens there, and none can be started: the built-in voice speaks.
            env["SPEECHD_ADDRESS"] = "unix_socket:" + dir + "/no-daemon.sock";
            env["SPEECHD_CMD"] = dir + "/no-speech-dispatcher";
            engine_run voice;
            key_sender keys;
            if (voice.start(args("voice"), env, cwd) && keys.attach(title, 30)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                for (int i = 0; i < std::max(10, presses * 2 / 5); ++i) {
                    pause_random(rng, 0.65, 0.85);
                    voice_keys.push_back(keys.press("Down"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                keys.press("Escape");
            }
            voice.finish(10);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 4; ++i) {
        rec.click();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The reference queue is long (sink_recorder.h): the last click plays
    // that much later.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    double spread = 0;
    int found = 0;
    bool calibrated = rec.calibrate(spread, found);
    speech.stop();
    std::vector<int16_t> s = rec.frames();
    rec.stop();
    if (!calibrated) {
        std::printf("bench_latency: the reference clicks were not found (%d of 8)\n", found);
        return 0;
    }
    std::printf("recorder calibrated by %d reference clicks: each within %.2f ms of the fitted line\n", found, spread);

    if (glitch_seconds > 0) {
        // Gaps: runs of silence longer than 5 ms inside the tone, whose run
        // excludes the reference clicks before and after it.
        long end = std::min(rec.frame_at(tone_to), static_cast<long>(s.size() / 2));
        long first = sink_recorder::onset(s, std::max(1L, rec.frame_at(tone_from)), end, 0.05, false);
        long last = -1;
        for (long i = end - 1; i > first && last < 0; --i)
            if (std::abs(s[2 * i]) > 1600 || std::abs(s[2 * i + 1]) > 1600)
                last = i;
        long run = 0, gaps = 0, longest = 0;
        for (long i = first; i >= 0 && i < last; ++i) {
            bool quiet = std::abs(s[2 * i]) < 300 && std::abs(s[2 * i + 1]) < 300;
            run = quiet ? run + 1 : 0;
            longest = std::max(longest, run);
            if (run == sink_recorder::rate / 200)
                ++gaps;
        }
        std::printf("continuous tone, %.1f s recorded: %ld gaps longer than 5 ms (longest silence %.2f ms)\n",
                    first >= 0 && last > first ? double(last - first) / sink_recorder::rate : 0.0, gaps,
                    longest * 1000.0 / sink_recorder::rate);
        return 0;
    }

    if (!menu_keys.empty())
        print("key-down to the menu's move sound", summarize(onsets(rec, s, menu_keys, 0.05, true, 0.5)),
              menu_keys.size(), "  (goal: median <= 20 ms)");
    std::vector<double> requests;
    for (std::size_t i = 0; i < menu_keys.size(); ++i) {
        // The engine can read the key and speak before this process wakes to
        // its own copy of the event, so the request is looked for from the
        // press before (which spoke another item) and counts as 0 ms then.
        double since = i > 0 && menu_keys[i - 1] > 0 ? menu_keys[i - 1] : menu_keys[i] - 0.1;
        double at = speech.arrival_after(menu_texts[i], since);
        if (menu_keys[i] > 0 && at > 0)
            requests.push_back(std::max(0.0, at - menu_keys[i]) * 1000);
        if (std::getenv("KIV_BENCH_DEBUG"))
            std::fprintf(stderr, "press %zu %s: request after %.1f ms\n", i, menu_texts[i].c_str(),
                         (at - menu_keys[i]) * 1000);
    }
    speech_heard = !requests.empty();
    if (speech_heard)
        print("key-down to the speech request at the daemon", summarize(requests), menu_keys.size(), "");
    if (!pool_keys.empty())
        print("key-down to a one-shot sound_pool play", summarize(onsets(rec, s, pool_keys, 0.05, true, 0.5)),
              pool_keys.size(), "");
    if (!voice_keys.empty())
        print("key-down to the built-in voice's first sample", summarize(onsets(rec, s, voice_keys, 0.01, false, 0.6)),
              voice_keys.size(), "");
    return 0;
}
