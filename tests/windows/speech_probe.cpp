// speech_probe.cpp: the engine's screen-reader code on its own, driven from
// the command line, for the Windows speech tests under Wine. Each argument
// is one step; "\xHH" in a text stands for that byte. Every step prints one
// line with its result:
//   new | drop              make a reader / destroy the newest one
//   any TEXT | cut TEXT     speak_any / speak_any_interrupt
//   test NAME               NAME_is_available (jaws nvda sa dolphin wineyes sapi sd vo)
//   say NAME TEXT           speak_NAME
//   hush NAME TEXT          speak_NAME_interrupt
//   braille NAME TEXT       a new NAME back-end's braille (jaws nvda sa dolphin
//                           wineyes sapi)
//   has_braille             the newest reader's has_braille
//   com                     how COM stands on this thread: none, sta or other
//   mta                     joins the thread to the multithreaded apartment
// The engine's own voice (Allegro-bound, not built here) is replaced by one
// that notes what it was asked in the file named by STANDIN_LOG.
#include "game-kit/screen-reader/screen_reader.h"
#include "game-kit/screen-reader/speech_backend.h"
#include "tests/windows/probe_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

void note(const std::string& line) {
    const char* path = std::getenv("STANDIN_LOG");
    if (path == nullptr)
        return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class noting_voice final : public speech_backend {
  public:
    bool is_available() override { return true; }
    bool speak(const std::string& text) override {
        note("builtin speak " + text);
        return true;
    }
    bool speak_interrupt(const std::string& text) override {
        note("builtin interrupt " + text);
        return true;
    }
};

const char* yes(bool b) { return b ? "true" : "false"; }

struct backend_calls {
    bool (screen_reader::*test)();
    bool (screen_reader::*say)(std::string);
    bool (screen_reader::*hush)(std::string);
};

const std::map<std::string, backend_calls> backends = {
    {"jaws", {&screen_reader::jaws_is_available, &screen_reader::speak_jaws, &screen_reader::speak_jaws_interrupt}},
    {"nvda", {&screen_reader::nvda_is_available, &screen_reader::speak_nvda, &screen_reader::speak_nvda_interrupt}},
    {"sa", {&screen_reader::sa_is_available, &screen_reader::speak_sa, &screen_reader::speak_sa_interrupt}},
    {"dolphin",
     {&screen_reader::dolphin_is_available, &screen_reader::speak_dolphin, &screen_reader::speak_dolphin_interrupt}},
    {"wineyes",
     {&screen_reader::wineyes_is_available, &screen_reader::speak_wineyes, &screen_reader::speak_wineyes_interrupt}},
    {"sapi", {&screen_reader::sapi_is_available, &screen_reader::speak_sapi, &screen_reader::speak_sapi_interrupt}},
    {"sd", {&screen_reader::sd_is_available, &screen_reader::speak_sd, &screen_reader::speak_sd_interrupt}},
    {"vo", {&screen_reader::vo_is_available, &screen_reader::speak_vo, &screen_reader::speak_vo_interrupt}},
};

const std::map<std::string, std::unique_ptr<speech_backend> (*)()> factories = {
    {"jaws", make_jaws_backend},       {"nvda", make_nvda_backend},       {"sa", make_sa_backend},
    {"dolphin", make_dolphin_backend}, {"wineyes", make_wineyes_backend}, {"sapi", make_sapi_backend},
};

const char* com_state() {
    HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (r == S_OK || r == S_FALSE)
        CoUninitialize();
    return r == S_OK ? "none" : r == S_FALSE ? "sta" : "other";
}

} // namespace

std::unique_ptr<speech_backend> make_builtin_voice() { return std::make_unique<noting_voice>(); }

int main(int argc, char** argv) {
    std::vector<std::unique_ptr<screen_reader>> readers;
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        auto next = [&]() { return i + 1 < argc ? probe_text(argv[++i]) : std::string(); };
        if (step == "new") {
            readers.push_back(std::make_unique<screen_reader>());
            std::printf("new: %zu\n", readers.size());
        } else if (step == "drop") {
            if (!readers.empty())
                readers.pop_back();
            std::printf("drop: %zu\n", readers.size());
        } else if (step == "com") {
            std::printf("com: %s\n", com_state());
        } else if (step == "mta") {
            std::printf("mta: %s\n", SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ? "true" : "false");
        } else if (step == "braille") {
            std::string name = i + 1 < argc ? argv[++i] : "";
            std::string text = next();
            auto found = factories.find(name);
            if (found == factories.end())
                std::printf("braille %s: unknown\n", name.c_str());
            else
                std::printf("braille %s %s: %s\n", name.c_str(), text.c_str(), yes(found->second()->braille(text)));
        } else if (readers.empty()) {
            std::printf("%s: no reader\n", step.c_str());
        } else if (step == "has_braille") {
            std::printf("has_braille: %s\n", yes(readers.back()->has_braille()));
        } else if (step == "any" || step == "cut") {
            std::string text = next();
            screen_reader& r = *readers.back();
            bool ok = step == "any" ? r.speak_any(text) : r.speak_any_interrupt(text);
            std::printf("%s %s: %s\n", step.c_str(), text.c_str(), yes(ok));
        } else if (step == "test" || step == "say" || step == "hush") {
            std::string name = i + 1 < argc ? argv[++i] : "";
            auto found = backends.find(name);
            if (found == backends.end()) {
                std::printf("%s %s: unknown\n", step.c_str(), name.c_str());
                continue;
            }
            screen_reader& r = *readers.back();
            const backend_calls& calls = found->second;
            if (step == "test") {
                std::printf("test %s: %s\n", name.c_str(), yes((r.*calls.test)()));
            } else {
                std::string text = next();
                bool ok = step == "say" ? (r.*calls.say)(text) : (r.*calls.hush)(text);
                std::printf("%s %s %s: %s\n", step.c_str(), name.c_str(), text.c_str(), yes(ok));
            }
        } else {
            std::printf("%s: unknown\n", step.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
