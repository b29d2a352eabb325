// speech_worker.cpp: the worker thread, its bounded queue and the watch on
// daemon calls that never return.
#include "speech_worker.h"

#include "speech_worker_platform.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr size_t queue_capacity = 64;
// Covers starting a daemon on demand (about a quarter second) on a busy machine.
constexpr auto first_connect_wait = std::chrono::milliseconds(1500);
// A live daemon answers within tens of milliseconds, a busy one well within this.
constexpr auto stall_limit = std::chrono::seconds(2);
constexpr auto retry_interval = std::chrono::seconds(1);
constexpr auto shutdown_wait = std::chrono::seconds(5);

enum class link_status { connecting, connected, unreachable };

} // namespace

struct speech_worker_state {
    std::unique_ptr<speech_link> link;
    std::mutex mutex;
    std::condition_variable wake;    // to the worker
    std::condition_variable changed; // to the caller
    std::deque<speech_request> queue;
    link_status status = link_status::connecting;
    bool first_wait_done = false;
    bool retry = false;
    bool stopping = false;
    bool finished = false;
    bool in_call = false;
    clock_type::time_point call_started;
    clock_type::time_point last_retry;

    bool stalled(clock_type::time_point now) const { return in_call && now - call_started > stall_limit; }
};

namespace {

// Workers left inside a call that never returned. Never destroyed: the
// detached threads still use them until the process ends.
std::mutex abandoned_mutex;
std::vector<std::shared_ptr<speech_worker_state>>* abandoned = nullptr;

bool abandoned_worker_stuck() {
    std::lock_guard<std::mutex> lock(abandoned_mutex);
    if (abandoned == nullptr)
        return false;
    bool stuck = false;
    for (auto it = abandoned->begin(); it != abandoned->end();) {
        std::lock_guard<std::mutex> state_lock((*it)->mutex);
        if ((*it)->finished) {
            it = abandoned->erase(it);
        } else {
            stuck = true;
            ++it;
        }
    }
    return stuck;
}

void abandon(std::shared_ptr<speech_worker_state> state) {
    std::lock_guard<std::mutex> lock(abandoned_mutex);
    if (abandoned == nullptr)
        abandoned = new std::vector<std::shared_ptr<speech_worker_state>>();
    abandoned->push_back(std::move(state));
}

class worker_run {
  public:
    explicit worker_run(std::shared_ptr<speech_worker_state> state) : state(std::move(state)) {}

    void operator()() {
        prepare_speech_worker_thread();
        std::unique_lock<std::mutex> lock(state->mutex);
        connect(lock);
        for (;;) {
            state->wake.wait(lock, [this] { return state->stopping || state->retry || !state->queue.empty(); });
            if (!state->queue.empty()) {
                speech_request request = std::move(state->queue.front());
                state->queue.pop_front();
                deliver(lock, request);
            } else if (state->stopping) {
                break;
            } else {
                state->retry = false;
                if (state->status == link_status::unreachable)
                    connect(lock);
            }
        }
        call(lock, [this] {
            state->link->close();
            return true;
        });
        state->finished = true;
        state->changed.notify_all();
    }

  private:
    // Runs one blocking daemon call with the lock released, watched for stalls.
    template <class Fn> bool call(std::unique_lock<std::mutex>& lock, Fn fn) {
        state->in_call = true;
        state->call_started = clock_type::now();
        lock.unlock();
        bool ok = fn();
        if (!ok)
            settle_failed_speech_call();
        lock.lock();
        state->in_call = false;
        return ok;
    }

    void connect(std::unique_lock<std::mutex>& lock) {
        state->status = link_status::connecting;
        bool ok = call(lock, [this] { return state->link->open(); });
        state->status = ok ? link_status::connected : link_status::unreachable;
        state->changed.notify_all();
    }

    bool send(std::unique_lock<std::mutex>& lock, const speech_request& request) {
        return call(lock, [this, &request] {
            if (request.interrupt && !state->link->cancel())
                return false;
            return request.text.empty() || state->link->say(request.text);
        });
    }

    // A failed call is retried once on a new connection: the daemon may have
    // been restarted. When no new connection can be made, what is queued is
    // dropped and the daemon counts as unreachable.
    void deliver(std::unique_lock<std::mutex>& lock, const speech_request& request) {
        if (state->status == link_status::connected && send(lock, request))
            return;
        call(lock, [this] {
            state->link->close();
            return true;
        });
        connect(lock);
        if (state->status == link_status::connected)
            send(lock, request);
        else
            state->queue.clear();
    }

    std::shared_ptr<speech_worker_state> state;
};

} // namespace

speech_worker::speech_worker(std::unique_ptr<speech_link> link) : state(std::make_shared<speech_worker_state>()) {
    state->link = std::move(link);
}

speech_worker::~speech_worker() {
    if (!thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->stopping = true;
    state->wake.notify_one();
    // Waits while the worker makes progress: a slow daemon still gets what
    // was queued; a call that stalls ends the wait.
    auto deadline = clock_type::now() + shutdown_wait;
    while (!state->finished) {
        auto now = clock_type::now();
        if (state->stalled(now) || now >= deadline)
            break;
        state->changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    bool finished = state->finished;
    lock.unlock();
    if (finished) {
        thread.join();
    } else {
        thread.detach();
        abandon(state);
    }
}

bool speech_worker::is_available() {
    if (!thread.joinable()) {
        // A daemon that left an earlier worker hanging would hang this one too.
        if (abandoned_worker_stuck())
            return false;
        try {
            thread = std::thread(worker_run(state));
        } catch (const std::system_error&) {
            return false; // no thread to be had: speech goes elsewhere
        }
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->first_wait_done) {
        state->changed.wait_for(lock, first_connect_wait, [this] { return state->status != link_status::connecting; });
        state->first_wait_done = true;
        state->last_retry = clock_type::now();
    }
    auto now = clock_type::now();
    if (state->stalled(now))
        return false;
    if (state->status == link_status::unreachable) {
        if (now - state->last_retry >= retry_interval) {
            state->last_retry = now;
            state->retry = true;
            state->wake.notify_one();
        }
        return false;
    }
    return state->status == link_status::connected;
}

void speech_worker::enqueue(speech_request request) {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->queue.size() >= queue_capacity) {
            if (request.interrupt)
                state->queue.clear();
            else
                state->queue.pop_front();
        }
        state->queue.push_back(std::move(request));
    }
    // Outside the lock, so the woken worker does not block on it at once.
    state->wake.notify_one();
}
