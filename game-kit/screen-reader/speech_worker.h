// speech_worker.h: talks to a speech daemon from one worker thread, so the
// caller only queues and never waits on the daemon. A daemon can stop
// answering for good (and then every call on its connection blocks); the
// worker notices a call that takes too long and reports the daemon unavailable
// so speech goes elsewhere.
#pragma once

#include <memory>
#include <string>
#include <thread>

// The daemon's side: blocking calls, made only on the worker thread.
class speech_link {
  public:
    virtual ~speech_link() = default;
    virtual bool open() = 0; // connects; true when connected
    virtual void close() = 0;
    virtual bool say(const std::string& utf8_text) = 0; // queues behind earlier text
    virtual bool cancel() = 0;                          // silences current and queued text
};

struct speech_request {
    bool interrupt = false; // cancel first
    std::string text;       // UTF-8, not blank; empty for a cancel alone
};

struct speech_worker_state;

class speech_worker {
  public:
    explicit speech_worker(std::unique_ptr<speech_link> link);
    // Sends what is queued and closes the link; a worker stuck in a daemon
    // call is left behind rather than waited for.
    ~speech_worker();
    speech_worker(const speech_worker&) = delete;
    speech_worker& operator=(const speech_worker&) = delete;

    // Connected and answering. The first test starts the worker and waits a
    // bounded time for its first connection; a lost connection is retried in
    // the background, at most once a second.
    bool is_available();
    // Queues one request; when the queue is full the oldest request goes (an
    // interrupting request drops them all: they would be cancelled anyway).
    void enqueue(speech_request request);

  private:
    std::shared_ptr<speech_worker_state> state;
    std::thread thread;
};
