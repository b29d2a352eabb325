// sd_linux.cpp: Speech Dispatcher through libspeechd. The daemon is found as
// libspeechd finds it (SPEECHD_ADDRESS, or its own socket, started on demand
// through SPEECHD_CMD or the installed daemon).
#include "speech_backend.h"
#include "speech_text.h"
#include "speech_worker.h"

#include <cstdlib>

#include <libspeechd.h>

namespace {

struct spd_connection_closer {
    void operator()(SPDConnection* c) const { spd_close(c); }
};
using spd_connection_ptr = std::unique_ptr<SPDConnection, spd_connection_closer>;

class speechd_link final : public speech_link {
  public:
    bool open() override {
        char* error = nullptr;
        connection_.reset(spd_open2("kiv", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error));
        std::free(error);
        return connection_ != nullptr;
    }
    void close() override { connection_.reset(); }
    bool say(const std::string& utf8_text) override {
        return connection_ && spd_say(connection_.get(), SPD_MESSAGE, utf8_text.c_str()) >= 0;
    }
    bool cancel() override { return connection_ && spd_cancel(connection_.get()) == 0; }

  private:
    spd_connection_ptr connection_;
};

class sd_backend final : public speech_backend {
  public:
    sd_backend() : worker_(std::make_unique<speechd_link>()) {}

    bool is_available() override { return worker_.is_available(); }

    bool speak(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        // Blank text is never sent: the daemon refuses it and may stop answering.
        if (!speech_blank(utf8))
            worker_.enqueue({false, std::move(utf8)});
        return true;
    }

    bool speak_interrupt(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        if (speech_blank(utf8))
            utf8.clear();
        worker_.enqueue({true, std::move(utf8)});
        return true;
    }

  private:
    speech_worker worker_;
};

} // namespace

std::unique_ptr<speech_backend> make_sd_backend() { return std::make_unique<sd_backend>(); }
