// sd_linux.cpp: Speech Dispatcher through libspeechd. The daemon is found as
// libspeechd finds it (SPEECHD_ADDRESS, or its own socket, started on demand
// through SPEECHD_CMD or the installed daemon).
#include "speech_backend.h"
#include "speech_text.h"
#include "speech_worker.h"

#include <cstdlib>
#include <cstring>

#include <libspeechd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct spd_connection_closer {
    void operator()(SPDConnection* c) const { spd_close(c); }
};
using spd_connection_ptr = std::unique_ptr<SPDConnection, spd_connection_closer>;

struct spd_address_deleter {
    void operator()(SPDConnectionAddress* a) const { SPDConnectionAddress__free(a); }
};
using spd_address_ptr = std::unique_ptr<SPDConnectionAddress, spd_address_deleter>;

// A unix socket that takes no connection: no daemon is there.
bool nobody_listens(const SPDConnectionAddress& address) {
    if (address.method != SPD_METHOD_UNIX_SOCKET || address.unix_socket_name == nullptr)
        return false;
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    if (std::strlen(address.unix_socket_name) >= sizeof(target.sun_path))
        return false;
    std::strcpy(target.sun_path, address.unix_socket_name);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0;
    ::close(fd);
    return !connected;
}

// Whether libspeechd could start a daemon: SPEECHD_CMD, when set, names it.
bool spawn_possible() {
    const char* command = std::getenv("SPEECHD_CMD");
    return command == nullptr || *command == '\0' || access(command, X_OK) == 0;
}

// libspeechd loses a little memory on every open that fails; where no daemon
// listens only starting one could succeed, and that is tried once a process.
bool spawn_tried = false;

class speechd_link final : public speech_link {
  public:
    bool open() override {
        char* error = nullptr;
        spd_address_ptr address(spd_get_default_address(&error));
        std::free(error);
        if (!address)
            return false;
        if (nobody_listens(*address)) {
            if (spawn_tried || !spawn_possible())
                return false;
            spawn_tried = true;
        }
        error = nullptr;
        connection.reset(spd_open2("kiv", "main", nullptr, SPD_MODE_SINGLE, address.get(), 1, &error));
        std::free(error);
        return connection != nullptr;
    }
    void close() override { connection.reset(); }
    bool say(const std::string& utf8_text) override {
        return connection && spd_say(connection.get(), SPD_MESSAGE, utf8_text.c_str()) >= 0;
    }
    bool cancel() override { return connection && spd_cancel(connection.get()) == 0; }

  private:
    spd_connection_ptr connection;
};

class sd_backend final : public speech_backend {
  public:
    sd_backend() : worker(std::make_unique<speechd_link>()) {}

    bool is_available() override { return worker.is_available(); }

    bool speak(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        // Blank text is never sent: the daemon refuses it and may stop answering.
        if (!speech_blank(utf8))
            worker.enqueue({false, std::move(utf8)});
        return true;
    }

    bool speak_interrupt(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        if (speech_blank(utf8))
            utf8.clear();
        worker.enqueue({true, std::move(utf8)});
        return true;
    }

  private:
    speech_worker worker;
};

} // namespace

std::unique_ptr<speech_backend> make_sd_backend() { return std::make_unique<sd_backend>(); }
