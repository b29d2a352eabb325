// output_latency.h: how long a queue the next audio voice asks the sound
// server for. Sound effects want a short one, heard soon after the key; music
// wants a long one, which wakes the process rarely and rides out a busy
// machine. One source per platform (output_latency_<os>.cpp).
#pragma once

// Holds for the voices made while it lives, on the main thread. A queue
// length the player chose for the whole process is left in force.
class output_latency_hint {
  public:
    explicit output_latency_hint(int milliseconds);
    ~output_latency_hint();
    output_latency_hint(const output_latency_hint&) = delete;
    output_latency_hint& operator=(const output_latency_hint&) = delete;

  private:
    bool applied = false;
};
