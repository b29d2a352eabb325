// test_menu_callbacks: what only engine code reaches: item callbacks and their
// results, callbacks on slots beyond the callback vectors, the menu-wide
// callback, and the built-in credits screen. Real window, real keys, the
// speech server's transcript: the program re-runs itself inside a harness
// session when started outside one.
#include "bindings/window_adapters.h"
#include "desktop_session.h"
#include "game-kit/allegro_stuff/dynamic_menu.h"
#include "game-kit/menu_helper/menu_helper.h"
#include "game-kit/misc/game_window.h"
#include "game-kit/misc/text_viewers.h"
#include "native_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
const char* const title = "kiv menu callbacks test";
void check_eq(const std::string& name, int actual, int expected) {
    check(actual == expected, name, "expected " + std::to_string(expected) + ", got " + std::to_string(actual));
}

// The job runs in the background and the shell returns at once. The pause gives the caller time to
// enter the menu, which blocks until keys come, so call this immediately before running one.
void keys_later(const std::string& keys) {
    std::string cmd = "(sleep 0.4; xdotool key --delay 60 " + keys + ") >/dev/null 2>&1 &";
    if (std::system(cmd.c_str()) != 0)
        std::puts("could not start xdotool");
}

std::string speech_log() {
    const char* path = std::getenv("KIV_SPEECH_LOG");
    if (!path)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct call_record {
    dynamic_menu* menu = nullptr;
    int position = 0;
    void* arg = nullptr;
    int calls = 0;
};
call_record last_call;

// The result is a template argument, so each value makes a separate plain function that fits a
// callback slot, while all of them write to the same record.
template <int Result> int answer(dynamic_menu* menu, int position, void* arg) {
    last_call.menu = menu;
    last_call.position = position;
    last_call.arg = arg;
    ++last_call.calls;
    return Result;
}

int menu_wide_calls = 0;
int menu_wide(dynamic_menu*, std::string) {
    ++menu_wide_calls;
    return 1;
}

void item_callbacks() {
    int first_arg = 0, third_arg = 0;
    std::unique_ptr<dynamic_menu> menu(create_menu({"one", "two", "three", "four"}, {},
                                                   {&answer<1>, nullptr, &answer<0>, &answer<2>},
                                                   {&first_arg, nullptr, &third_arg}));
    menu->set_callback(&menu_wide, "ignored");
    struct {
        const char* keys;
        int result;
        int calls;
        int position;
        void* arg;
    } cases[] = {
        {"Return", 1, 1, 1, &first_arg},            // callback returns 1: the position
        {"Down Return", 2, 0, 0, nullptr},          // no callback: the position
        {"Down Down Return", -1, 1, 3, &third_arg}, // callback returns 0: -1
        {"Up Return", -1, 1, 4, nullptr},           // returns 2: -1; no argument given
    };
    for (const auto& c : cases) {
        last_call = call_record();
        keys_later(c.keys);
        int result = menu->run_extended("", "", 1, false);
        std::string name = std::string("keys ") + c.keys;
        check_eq(name + ": result", result, c.result);
        check_eq(name + ": callback calls", last_call.calls, c.calls);
        if (c.calls) {
            check(last_call.menu == menu.get(), name + ": the menu is passed");
            check_eq(name + ": the position is passed", last_call.position, c.position);
            check(last_call.arg == c.arg, name + ": the argument is passed");
        }
    }
    check_eq("the menu-wide callback is never run", menu_wide_calls, 0);
    keys_later("Escape");
    last_call = call_record();
    check_eq("Escape runs no callback", menu->run_extended("", "", 1, false), 0);
    check_eq("no call on Escape", last_call.calls, 0);
}

void callbacks_after_reset() {
    int arg = 0;
    dynamic_menu menu(1);
    check_eq("out of range", menu.add_item_text("x", 2, &answer<1>, &arg), -1);
    menu.reset(false, 3);
    check_eq("a slot beyond the callback vectors, without callback", menu.add_item_sound("", 2, nullptr, nullptr), 2);
    check_eq("a slot beyond the callback vectors, with one", menu.add_item_text("three", 3, &answer<0>, &arg), 3);
    menu.add_item_text("one", 1, nullptr, nullptr);
    last_call = call_record();
    keys_later("End Return");
    check_eq("the grown slot's callback decides", menu.run_extended("", "", 1, false), -1);
    check_eq("it was called once", last_call.calls, 1);
    check(last_call.arg == &arg, "with its argument");
    last_call = call_record();
    keys_later("Down Return");
    check_eq("slot 2 has none", menu.run_extended("", "", 1, false), 2);
    check_eq("nothing called", last_call.calls, 0);
    menu.add_item_text("three again", 3, nullptr, nullptr);
    keys_later("End Return");
    check_eq("a later call for the slot clears its callback", menu.run_extended("", "", 1, false), 3);
}

void built_in_credits() {
    const char* path = std::getenv("KIV_SPEECH_LOG");
    if (path)
        std::ofstream(path, std::ios::trunc).close();
    keys_later("End Return");
    credits(disp, "Test Game");
    al_rest(0.5);
    std::string said = speech_log();
    std::size_t title_at = said.find("speak\tTest Game! brought to you by VKT Solutions!\n");
    check(title_at != std::string::npos && said.find("speak\t") == title_at, "the title is spoken first", said);
    check(said.find("speak\tBack to main menu\n") != std::string::npos, "the last line is the way back", said);
}

int in_session() {
    std::string window;
    if (!open_focused_window(title, window)) {
        std::puts("no window");
        return 1;
    }
    if (window.empty())
        std::puts("could not focus the window");
    item_callbacks();
    callbacks_after_reset();
    built_in_credits();
    end_game_luabridge();
    return finish_checks();
}
} // namespace

int main() { return run_in_desktop_session(in_session, __FILE__); }
