// bench_menu: a 100-item menu driven by real keys.
// 1. From a key-down event's timestamp to the speech request of the new item,
//    as a speech server in this process receives it. Goal: <= 1 ms median.
// 2. Processor time while the menu waits for keys, 10 s. Goal: <= 0.5 % of one core.
// Needs an X display and xdotool (run it under tests/harness/kivtest.py run).
#include "bindings/window_adapters.h"
#include "game-kit/allegro_stuff/dynamic_menu.h"

#include "ssip_recorder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const char* const title = "kiv menu bench";
constexpr int item_count = 100;
// Stays below item_count - 1, so the walk down from item 1 ends at item 61 and never runs past the
// last item.
constexpr int moves = 60;

struct queue_deleter {
    void operator()(ALLEGRO_EVENT_QUEUE* q) const { al_destroy_event_queue(q); }
};

std::string item_text(int position) { return "item number " + std::to_string(position); }

// Works for a thread's or the whole process's processor clock. The reading is a running total, so
// callers subtract two of them.
double thread_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// run_extended holds this thread until Escape, so a background shell types the keys. Their
// timestamps wait in the queue and are matched with the recorded speech only after the menu has
// closed.
void key_speech_latency(dynamic_menu& menu, ssip_recorder& recorder) {
    // A queue of our own sees the same key events, with the same timestamps.
    std::unique_ptr<ALLEGRO_EVENT_QUEUE, queue_deleter> keys(al_create_event_queue());
    al_register_event_source(keys.get(), al_get_keyboard_event_source());
    std::string downs;
    for (int i = 0; i < moves; ++i)
        downs += " Down";
    // The trailing & lets system() return at once. The first sleep leaves time for the menu to
    // start before the first Down arrives.
    std::string cmd = "(sleep 0.8; xdotool key --delay 40" + downs + "; sleep 0.3; xdotool key Escape) &";
    if (std::system(cmd.c_str()) != 0)
        std::puts("could not start xdotool");
    menu.run_extended("", "", 1, false);
    al_rest(0.3); // the last request may still be on its way

    std::vector<double> down_times;
    ALLEGRO_EVENT event;
    // Key-ups, repeated characters and the final Escape are in the queue too. Keeping only Down
    // presses makes index i the i-th move.
    while (al_get_next_event(keys.get(), &event)) {
        if (event.type == ALLEGRO_EVENT_KEY_DOWN && event.keyboard.keycode == ALLEGRO_KEY_DOWN)
            down_times.push_back(event.any.timestamp);
    }
    std::vector<double> latencies;
    for (std::size_t i = 0; i < down_times.size(); ++i) {
        // The menu starts on item 1, so press 0 should speak "item number 2" and press 59 "item
        // number 61". A press with no arrival is left out of the figures, but still counts in the
        // printed total.
        double at = recorder.arrival_after(item_text(static_cast<int>(i % item_count) + 2), down_times[i]);
        if (at > 0)
            latencies.push_back((at - down_times[i]) * 1000.0);
    }
    if (latencies.empty()) {
        std::printf("key-down to speech request: no speech arrived (%zu key-downs seen)\n", down_times.size());
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    // With all 60 latencies, the median is sorted element 30 and the 90th percentile element 54.
    std::printf("key-down to speech request, %zu of %zu moves in a %d-item menu: median %.3f ms, "
                "90th percentile %.3f ms, worst %.3f ms (goal: median <= 1 ms)\n",
                latencies.size(), down_times.size(), item_count, latencies[latencies.size() / 2],
                latencies[latencies.size() * 9 / 10], latencies.back());
}

void idle_cpu(dynamic_menu& menu) {
    constexpr double window = 10.0;
    clockid_t main_clock;
    // Taken here because the menu runs on this thread; pthread_self() inside the watcher would
    // give the watcher's own clock.
    pthread_getcpuclockid(pthread_self(), &main_clock);
    std::atomic<double> main_used{0}, process_used{0};
    std::thread watcher([&] {
        al_rest(1.0); // the start steps are done
        double main0 = thread_seconds(main_clock), proc0 = thread_seconds(CLOCK_PROCESS_CPUTIME_ID);
        al_rest(window);
        main_used = thread_seconds(main_clock) - main0;
        process_used = thread_seconds(CLOCK_PROCESS_CPUTIME_ID) - proc0;
        // Escape is what makes run_extended below return. Both figures are stored before it is
        // sent.
        if (std::system("xdotool key Escape") != 0)
            std::puts("could not send Escape");
    });
    menu.run_extended("", "", 1, false);
    watcher.join();
    // Processor seconds over wall seconds: 0.05 s used in the 10 s window prints as 0.500 %.
    std::printf("processor while the menu waits %.0f s: menu thread %.3f %%, whole process %.3f %% of one core "
                "(goal <= 0.5 %%; the process figure includes the audio mixer and the X event threads)\n",
                window, main_used / window * 100.0, process_used / window * 100.0);
}
} // namespace

int main() {
    std::string dir = std::getenv("KIV_TEST_DIR") ? std::getenv("KIV_TEST_DIR") : "/tmp";
    std::string socket_path = dir + "/bench-menu-ssip.sock";
    ssip_recorder recorder;
    // al_get_time is also the clock of Allegro's event timestamps, so arrivals and key-downs can
    // be subtracted directly.
    if (!recorder.start(socket_path, al_get_time)) {
        std::puts("bench_menu: could not open a speech socket");
        return 0;
    }
    // Set before the window and menu exist, so that speech goes to this socket; the 1 replaces a
    // value already in the environment.
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_path).c_str(), 1);
    if (!game_window_luabridge(title, true)) {
        std::puts("bench_menu: no window (no display?)");
        recorder.stop();
        return 0;
    }
    // xdotool key types into whichever window has the focus, so the bench window must have it
    // before any keys are sent.
    std::string focus =
        std::string("xdotool search --sync --limit 1 --name '^") + title + "$' windowfocus --sync >/dev/null 2>&1";
    if (std::system(focus.c_str()) != 0)
        std::puts("bench_menu: could not focus the window");
    {
        // The inner block destroys the menu before end_game_luabridge runs.
        dynamic_menu menu(item_count);
        for (int i = 1; i <= item_count; ++i)
            menu.add_item_text(item_text(i), static_cast<unsigned int>(i), nullptr, nullptr);
        key_speech_latency(menu, recorder);
        idle_cpu(menu);
    }
    end_game_luabridge();
    recorder.stop();
    return 0;
}
