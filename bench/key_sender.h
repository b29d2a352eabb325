// key_sender.h: presses keys in the game's window with xdotool and notes when
// each key-down arrived, as seen by an X client of our own that listens on
// the same window (the X server hands the event to the game and to us at
// once), on the steady clock.
#pragma once

#include "sink_recorder.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

class key_sender {
  public:
    ~key_sender() {
        if (display_)
            XCloseDisplay(display_);
    }

    // Waits (at most `seconds`) for the window titled `title`, focuses it and
    // listens for its key-downs.
    bool attach(const std::string& title, int seconds) {
        std::string cmd = "timeout " + std::to_string(seconds) + " xdotool search --sync --limit 1 --name '^" + title +
                          "$' 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return false;
        unsigned long id = 0;
        bool got = std::fscanf(p, "%lu", &id) == 1;
        pclose(p);
        if (!got)
            return false;
        window_ = id;
        if (!run("xdotool windowfocus --sync " + std::to_string(id) + " >/dev/null 2>&1"))
            return false;
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        XSelectInput(display_, window_, KeyPressMask);
        XSync(display_, False);
        return true;
    }

    // Presses `key`; the time its key-down reached the window, 0 if it did
    // not come within a second.
    double press(const char* key) {
        pid_t pid;
        const char* argv[] = {"xdotool", "key", key, nullptr};
        if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return 0;
        double at = wait_key_down(1.0);
        waitpid(pid, nullptr, 0);
        return at;
    }

    static bool run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

  private:
    Display* display_ = nullptr;
    unsigned long window_ = 0;

    double wait_key_down(double timeout) {
        double end = steady_seconds() + timeout;
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == KeyPress)
                    return steady_seconds();
            }
            double left = end - steady_seconds();
            if (left <= 0)
                return 0;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left * 1000) + 1);
        }
    }
};

// Taps Space (held 20 ms, then 5 ms up) from its start until stop(), as a
// player who skips a logo does from the moment the game starts: before the
// window is there, and on. One thread of this process through XTest, not an
// xdotool for every tap. There is no window manager: the keys go to the window
// under the pointer, which the engine's window covers once it is mapped.
class space_tapper {
  public:
    bool start() {
        // libXtst without its development files: the one call, looked up.
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!xtst_)
            return false;
        fake_key_ = reinterpret_cast<fake_key_fn>(dlsym(xtst_, "XTestFakeKeyEvent"));
        display_ = XOpenDisplay(nullptr);
        if (!fake_key_ || !display_)
            return false;
        keycode_ = XKeysymToKeycode(display_, XStringToKeysym("space"));
        on_ = true;
        thread_ = std::thread([this] {
            while (on_) {
                key(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                key(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return true;
    }

    void stop() {
        on_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    ~space_tapper() {
        stop();
        if (display_)
            XCloseDisplay(display_);
        if (xtst_)
            dlclose(xtst_);
    }

  private:
    using fake_key_fn = int (*)(Display*, unsigned int, int, unsigned long);
    void* xtst_ = nullptr;
    fake_key_fn fake_key_ = nullptr;
    Display* display_ = nullptr;
    unsigned int keycode_ = 0;
    std::atomic<bool> on_{false};
    std::thread thread_;

    void key(bool down) {
        fake_key_(display_, keycode_, down ? 1 : 0, 0);
        XFlush(display_);
    }
};
