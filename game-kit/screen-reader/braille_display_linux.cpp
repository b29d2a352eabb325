// braille_display_linux.cpp: the display through brltty's BrlAPI. The text is
// kept whole and shown a window at a time; a thread of its own reads the
// display's keys, moves the window on the panning keys and counts routing keys
// for the menus. The display is taken on the root of the tty tree (under X,
// the library puts the desktop's tty first), so it works with no screen
// driver and beside a desktop reader on the same brltty.
#include "braille_display.h"

#include "../misc/log.h"
#include "speech_text.h"

#include <brlapi.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The longest a key wait lasts: how soon give_back finds the key thread done.
constexpr int key_wait_ms = 50;

// The library's own handler ends the process; a lost display is only lost.
void BRLAPI_STDCALL ignore_exception(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) {}

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};

// The text as the display takes it: UTF-8, control characters as blanks, and
// where each character (each cell) starts.
struct cell_text {
    std::string utf8;
    std::vector<std::size_t> starts;
};

cell_text cells_of(const std::string& text) {
    cell_text t;
    t.utf8 = speech_utf8(text);
    for (char& c : t.utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    for (std::size_t i = 0; i < t.utf8.size(); ++i)
        if ((static_cast<unsigned char>(t.utf8[i]) & 0xc0) != 0x80)
            t.starts.push_back(i);
    return t;
}

bool is_command(brlapi_keyCode_t code, brlapi_keyCode_t command) {
    return (code & BRLAPI_KEY_TYPE_MASK) == BRLAPI_KEY_TYPE_CMD && (code & BRLAPI_KEY_CODE_MASK) == command;
}

bool is_routing(brlapi_keyCode_t code) {
    return (code & BRLAPI_KEY_TYPE_MASK) == BRLAPI_KEY_TYPE_CMD &&
           (code & BRLAPI_KEY_CMD_BLK_MASK) == BRLAPI_KEY_CMD_ROUTE;
}

class display {
  public:
    ~display() { give_back(); }

    bool take() {
        std::lock_guard<std::mutex> life(life_lock);
        if (asked)
            return held();
        asked = true;
        storage.reset(std::malloc(brlapi_getHandleSize()));
        if (!storage)
            return false;
        // No settings: BRLAPI_HOST and BRLAPI_AUTH when set, else brltty's usual place.
        const int fd = brlapi__openConnection(handle(), nullptr, nullptr);
        if (fd < 0) {
            storage.reset();
            return false;
        }
        // Not handed on to what the game starts (xdg-open, a browser): there
        // the connection would outlive the game and hold the display.
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
        brlapi__setExceptionHandler(handle(), ignore_exception);
        unsigned int columns = 0, rows = 0;
        if (brlapi__getDisplaySize(handle(), &columns, &rows) < 0 || columns == 0 ||
            brlapi__enterTtyModeWithPath(handle(), nullptr, 0, nullptr) < 0) {
            log(std::string("A braille display answered but could not be taken: ") + brlapi_strerror(&brlapi_error) +
                ".\n");
            brlapi__closeConnection(handle());
            storage.reset();
            return false;
        }
        std::lock_guard<std::mutex> guard(lock);
        cells = columns * std::max(rows, 1u);
        lost = false;
        routes.store(0);
        keys = std::thread(&display::read_keys, this);
        return true;
    }

    bool held() {
        std::lock_guard<std::mutex> guard(lock);
        return storage && !lost;
    }

    bool show(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock);
        if (!storage || lost)
            return false;
        shown = cells_of(text);
        first = 0;
        return write_window();
    }

    bool take_routing_key() {
        unsigned int pending = routes.load();
        while (pending > 0)
            if (routes.compare_exchange_weak(pending, pending - 1))
                return true;
        return false;
    }

    void give_back() {
        std::lock_guard<std::mutex> life(life_lock);
        asked = false;
        if (!storage)
            return;
        leaving.store(true);
        if (keys.joinable())
            keys.join();
        leaving.store(false);
        std::lock_guard<std::mutex> guard(lock);
        if (!lost)
            step_aside();
        brlapi__leaveTtyMode(handle());
        brlapi__closeConnection(handle());
        storage.reset();
        shown = cell_text();
        first = 0;
    }

  private:
    brlapi_handle_t* handle() { return static_cast<brlapi_handle_t*>(storage.get()); }

    // brltty draws a client's window only when some client writes, not when
    // one leaves: without this the game's last text would stay on the
    // display over a desktop reader until that reader writes again. At the
    // lowest priority the game fills nothing, so one last (blank) write makes
    // brltty draw whoever is under it.
    void step_aside() {
        const brlapi_param_clientPriority_t none = BRLAPI_PARAM_CLIENT_PRIORITY_DISABLE;
        if (brlapi__setParameter(handle(), BRLAPI_PARAM_CLIENT_PRIORITY, 0, BRLAPI_PARAMF_LOCAL, &none, sizeof none) <
            0)
            return;
        shown = cell_text();
        first = 0;
        write_window();
    }

    // The window from `first`, blanks after the text; false (and the display
    // lost) when brltty no longer takes it.
    bool write_window() {
        const std::size_t count = shown.starts.size();
        const std::size_t last = std::min(count, first + cells);
        const std::size_t begin = first < count ? shown.starts[first] : shown.utf8.size();
        const std::size_t end = last < count ? shown.starts[last] : shown.utf8.size();
        brlapi_writeArguments_t w{};
        w.displayNumber = BRLAPI_DISPLAY_DEFAULT;
        w.regionBegin = 1;
        // A negative size pads the rest of the display with blanks.
        if (last > first) {
            w.regionSize = -static_cast<int>(last - first);
            w.text = shown.utf8.data() + begin;
            w.textSize = static_cast<int>(end - begin);
        } else {
            w.regionSize = -1;
            w.text = " ";
            w.textSize = 1;
        }
        w.cursor = BRLAPI_CURSOR_OFF;
        w.charset = "UTF-8";
        if (brlapi__write(handle(), &w) == 0)
            return true;
        lost = true;
        return false;
    }

    void on_key(brlapi_keyCode_t code) {
        std::lock_guard<std::mutex> guard(lock);
        const std::size_t count = shown.starts.size();
        std::size_t next = first;
        if (is_command(code, BRLAPI_KEY_CMD_FWINRT) || is_command(code, BRLAPI_KEY_CMD_FWINRTSKIP)) {
            if (first + cells < count)
                next = first + cells;
        } else if (is_command(code, BRLAPI_KEY_CMD_FWINLT) || is_command(code, BRLAPI_KEY_CMD_FWINLTSKIP)) {
            next = first > cells ? first - cells : 0;
        } else if (is_command(code, BRLAPI_KEY_CMD_TOP) || is_command(code, BRLAPI_KEY_CMD_TOP_LEFT) ||
                   is_command(code, BRLAPI_KEY_CMD_HOME)) {
            next = 0;
        } else if (is_routing(code)) {
            routes.fetch_add(1);
        }
        if (next != first) {
            first = next;
            write_window();
        }
    }

    void read_keys() {
        while (!leaving.load()) {
            brlapi_keyCode_t code = 0;
            const int read = brlapi__readKeyWithTimeout(handle(), key_wait_ms, &code);
            if (read > 0) {
                on_key(code);
            } else if (read < 0 && !(brlapi_errno == BRLAPI_ERROR_LIBCERR && brlapi_libcerrno == EINTR)) {
                std::lock_guard<std::mutex> guard(lock);
                lost = true;
                return;
            }
        }
    }

    std::mutex life_lock;                        // take and give_back, one at a time
    std::mutex lock;                             // everything below but the atomics
    std::unique_ptr<void, free_deleter> storage; // the connection's handle, while open
    bool asked = false;
    bool lost = false;
    unsigned int cells = 0;
    cell_text shown;
    std::size_t first = 0; // the first character in the window
    std::atomic<unsigned int> routes{0};
    std::atomic<bool> leaving{false};
    std::thread keys;
};

display& the_display() {
    static display d;
    return d;
}

} // namespace

namespace braille_display {

bool take() { return the_display().take(); }
bool held() { return the_display().held(); }
bool show(const std::string& text) { return the_display().show(text); }
bool take_routing_key() { return the_display().take_routing_key(); }
void give_back() { the_display().give_back(); }

} // namespace braille_display
