// sink_recorder.h: records the test sink's monitor without a break and maps
// each recorded frame to the moment it is heard, on the steady clock.
//
// The recorder's own delay is calibrated in the same run: a reference stream
// of ours writes clicks; just before each click is written, the server tells
// how long a frame written now takes to be played (pa_simple_get_latency, the
// queue plus the sink's own latency). Where the click lands in the recording
// then fixes the offset between frame numbers and time. The null sink plays on
// the system clock, so one offset holds for the whole recording; the spread
// over the clicks says how well it is known. The reference stream asks for a
// long latency (2 s), and the recorder takes long fragments (200 ms): the
// server runs the sink at the shortest latency any of its streams asks for,
// so shorter ones would make the engine's own streams wake more often than
// they do for a player.
#pragma once

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class sink_recorder {
  public:
    static constexpr int rate = 44100;

    ~sink_recorder() { stop(); }

    bool start() {
        const char* sink = std::getenv("KIV_SINK");
        std::string monitor = std::string(sink ? sink : "kiv_sink") + ".monitor";
        pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
        pa_buffer_attr rec{};
        rec.maxlength = static_cast<uint32_t>(-1);
        rec.fragsize = pa_usec_to_bytes(200000, &spec);
        record_ = pa_simple_new(nullptr, "kiv bench", PA_STREAM_RECORD, monitor.c_str(), "bench record", &spec, nullptr,
                                &rec, nullptr);
        pa_buffer_attr play{};
        play.maxlength = static_cast<uint32_t>(-1);
        play.tlength = pa_usec_to_bytes(2000000, &spec);
        play.prebuf = static_cast<uint32_t>(-1);
        play.minreq = pa_usec_to_bytes(10000, &spec);
        play.fragsize = static_cast<uint32_t>(-1);
        reference_ = pa_simple_new(nullptr, "kiv bench", PA_STREAM_PLAYBACK, sink, "bench reference", &spec, nullptr,
                                   &play, nullptr);
        if (!record_ || !reference_)
            return false;
        running_ = true;
        reader_ = std::thread([this] { read_loop(); });
        writer_ = std::thread([this] { write_loop(); });
        // The sink runs once a stream plays; clicks count from then on.
        for (int i = 0; i < 500 && recorded_seconds() < 1.0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return recorded_seconds() >= 1.0;
    }

    double recorded_seconds() {
        std::lock_guard<std::mutex> lock(m_);
        return static_cast<double>(samples_.size() / 2) / rate;
    }

    void stop() {
        running_ = false;
        if (reader_.joinable())
            reader_.join();
        if (writer_.joinable())
            writer_.join();
        if (record_)
            pa_simple_free(record_);
        if (reference_)
            pa_simple_free(reference_);
        record_ = reference_ = nullptr;
    }

    // Asks for a reference click; its heard time is noted when it is written.
    void click() { clicks_wanted_++; }

    // Frames recorded so far (left and right interleaved).
    std::vector<int16_t> frames() {
        std::lock_guard<std::mutex> lock(m_);
        return samples_;
    }

    // First frame in [from, to) whose high-passed level passes `threshold`
    // (a 4 kHz burst passes it, a low music tone does not); -1 if none.
    static long onset(const std::vector<int16_t>& s, long from, long to, double threshold, bool high_pass) {
        from = std::max(from, 1L);
        to = std::min(to, static_cast<long>(s.size() / 2));
        for (long i = from; i < to; ++i) {
            for (int c = 0; c < 2; ++c) {
                double v = s[static_cast<std::size_t>(2 * i + c)] / 32768.0;
                double p = s[static_cast<std::size_t>(2 * (i - 1) + c)] / 32768.0;
                if (std::fabs(high_pass ? v - p : v) > threshold)
                    return i;
            }
        }
        return -1;
    }

    // Fixes the offset from the clicks; false when too few were found.
    // spread_ms: the largest distance of a click from the fitted line.
    bool calibrate(double& spread_ms, int& found) {
        std::vector<int16_t> s = frames();
        std::vector<std::pair<double, double>> heard;
        {
            std::lock_guard<std::mutex> lock(m_);
            heard = clicks_heard_;
        }
        std::vector<double> offsets;
        std::vector<long> frames_found;
        for (const auto& c : heard) {
            // The first click is the first burst near where the reads' own
            // timing places it (they come a fragment late: nothing plays
            // before it). Each later one is where the time since the click
            // before puts it, so that a neighbour is never taken for it.
            long guess, from, to;
            if (frames_found.empty()) {
                guess = static_cast<long>((c.first - rough_start_) * rate);
                from = guess - rate / 2;
                to = guess + rate / 2;
            } else {
                // offset = heard - frame / rate, so the last click found was heard at:
                double last_heard = offsets.back() + static_cast<double>(frames_found.back()) / rate;
                guess = frames_found.back() + static_cast<long>((c.first - last_heard) * rate);
                from = guess - rate / 10;
                to = guess + rate / 10;
            }
            long at = onset(s, from, to, 0.05, true);
            if (at > 0) {
                offsets.push_back(c.first - static_cast<double>(at) / rate);
                frames_found.push_back(at);
            }
            if (std::getenv("KIV_BENCH_DEBUG"))
                std::fprintf(stderr, "click heard %.4f written %.4f guess %ld at %ld offset %.4f\n", c.first, c.second,
                             guess, at, at > 0 ? c.first - static_cast<double>(at) / rate : 0.0);
        }
        found = static_cast<int>(offsets.size());
        if (offsets.size() < 2)
            return false;
        // offset = a + b * frame: the least-squares line through the clicks,
        // so that a slow drift between the two clocks does not count.
        double n = static_cast<double>(offsets.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            double x = static_cast<double>(frames_found[i]) / rate, y = offsets[i] - offsets[0];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        double den = n * sxx - sx * sx;
        slope_ = den != 0 ? (n * sxy - sx * sy) / den : 0;
        offset_ = offsets[0] + (sy - slope_ * sx) / n;
        spread_ms = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            double fit = offset_ + slope_ * static_cast<double>(frames_found[i]) / rate;
            spread_ms = std::max(spread_ms, std::fabs(offsets[i] - fit) * 1000);
        }
        return true;
    }

    // When frame `frame` is heard, after calibrate().
    double heard_at(long frame) const {
        double t = static_cast<double>(frame) / rate;
        return offset_ + slope_ * t + t;
    }
    // The frame heard at time t, after calibrate() (or roughly, before it).
    long frame_at(double t) const {
        if (offset_ == 0)
            return static_cast<long>((t - rough_start_) * rate);
        return static_cast<long>((t - offset_) / (1 + slope_) * rate);
    }

  private:
    pa_simple* record_ = nullptr;
    pa_simple* reference_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<int> clicks_wanted_{0};
    std::thread reader_, writer_;
    std::mutex m_;
    std::vector<int16_t> samples_;
    std::vector<std::pair<double, double>> clicks_heard_; // (heard at, written at)
    double rough_start_ = 0;
    double offset_ = 0, slope_ = 0;

    void read_loop() {
        std::vector<int16_t> chunk(2 * rate / 200);
        bool first = true;
        while (running_) {
            if (pa_simple_read(record_, chunk.data(), chunk.size() * 2, nullptr) < 0)
                return;
            double now = steady_seconds();
            std::lock_guard<std::mutex> lock(m_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            if (first) {
                // The chunk just read ended about now.
                rough_start_ = now - static_cast<double>(samples_.size() / 2) / rate;
                first = false;
            }
        }
    }

    void write_loop() {
        const std::size_t frames_per_write = rate / 100;
        std::vector<int16_t> silence(2 * frames_per_write, 0);
        std::vector<int16_t> burst(2 * frames_per_write);
        for (std::size_t i = 0; i < frames_per_write; ++i)
            burst[2 * i] = burst[2 * i + 1] =
                static_cast<int16_t>(16000 * std::sin(2 * 3.141592653589793 * 4000.0 * i / rate));
        while (running_) {
            bool clicking = clicks_wanted_ > 0;
            if (clicking) {
                clicks_wanted_--;
                pa_usec_t latency = pa_simple_get_latency(reference_, nullptr);
                double now = steady_seconds();
                std::lock_guard<std::mutex> lock(m_);
                clicks_heard_.emplace_back(now + static_cast<double>(latency) / 1e6, now);
            }
            const auto& data = clicking ? burst : silence;
            if (pa_simple_write(reference_, data.data(), data.size() * 2, nullptr) < 0)
                return;
        }
    }
};
