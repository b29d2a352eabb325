// bench_speech.cpp: what speak_any and speak_any_interrupt cost their caller.
// Run inside a test session (kivtest.py run), whose SSIP server it steers
// through the control file beside its log. Goal: enqueueing for the daemon
// takes at most 50 us (median) and never waits on the daemon.
#include "game-kit/screen-reader/screen_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double micros(clock_type::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct figures {
    double median, p99, worst;
};

figures summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
}

void print(const char* what, const figures& f, size_t n) {
    std::printf("%-46s median %8.2f us   p99 %8.2f us   max %9.2f us   (%zu calls)\n", what, f.median, f.p99, f.worst,
                n);
}

// Sets the harness's speech server to a mode and waits until it is in force.
bool server_mode(const char* mode) {
    static int seq = 0;
    const char* log = std::getenv("KIV_SPEECH_LOG");
    if (log == nullptr)
        return false;
    std::string control = std::string(log) + ".mode";
    std::string tag = "bench-" + std::to_string(++seq);
    {
        std::ofstream f(control + ".tmp");
        f << tag << ' ' << mode << '\n';
    }
    std::rename((control + ".tmp").c_str(), control.c_str());
    for (int i = 0; i < 1000; ++i) {
        std::ifstream ack(control + ".ack");
        std::string got;
        if (ack >> got && got == tag)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

template <class Fn>
std::vector<double> time_calls(size_t n, Fn fn, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    std::vector<double> t;
    t.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto start = clock_type::now();
        fn(i);
        t.push_back(micros(clock_type::now() - start));
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    return t;
}

const char* items[] = {
    "Single game play", "Linear play all games", "Survival mode", "Read instructions", "Credits", "exit"};

} // namespace

int main() {
    if (std::getenv("KIV_SPEECH_LOG") == nullptr) {
        std::fprintf(stderr, "run me inside a test session: kivtest.py run %s\n", "bench_speech");
        return 2;
    }
    constexpr size_t n = 2000;
    screen_reader sr;

    auto first = clock_type::now();
    bool connected = sr.sd_is_available();
    std::printf("%-46s %8.2f us   (daemon reached: %s)\n", "first availability test (connects)",
                micros(clock_type::now() - first), connected ? "yes" : "no");

    // Paced like a player moving through a menu quickly, then back to back.
    auto paced = time_calls(
        200, [&](size_t i) { sr.speak_any(items[i % 6]); }, std::chrono::milliseconds(2));
    print("speak_any, daemon answering, paced 2 ms", summarize(paced), paced.size());
    auto paced_interrupt = time_calls(
        200, [&](size_t i) { sr.speak_any_interrupt(items[i % 6]); }, std::chrono::milliseconds(2));
    print("speak_any_interrupt, daemon answering, paced", summarize(paced_interrupt), paced_interrupt.size());
    auto any = time_calls(n, [&](size_t i) { sr.speak_any(items[i % 6]); });
    print("speak_any, daemon answering", summarize(any), any.size());
    auto interrupt = time_calls(n, [&](size_t i) { sr.speak_any_interrupt(items[i % 6]); });
    print("speak_any_interrupt, daemon answering", summarize(interrupt), interrupt.size());

    // A daemon that stops answering: calls still only queue, until the worker
    // gives the daemon up and the engine's own voice takes over.
    if (server_mode("silent")) {
        auto hung = time_calls(n, [&](size_t i) { sr.speak_any_interrupt(items[i % 6]); });
        print("speak_any_interrupt, daemon hung", summarize(hung), hung.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        auto voice = time_calls(100, [&](size_t i) { sr.speak_any_interrupt(items[i % 6]); });
        print("speak_any_interrupt, daemon given up (own voice)", summarize(voice), voice.size());
        server_mode("normal");
    }
    return 0;
}
