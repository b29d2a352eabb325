// not_running_backend.h: the form of a back-end on a platform that lacks it.
#pragma once

#include "speech_backend.h"

class not_running_backend final : public speech_backend {
  public:
    bool is_available() override { return false; }
    bool speak(const std::string&) override { return false; }
    bool speak_interrupt(const std::string&) override { return false; }
};
