// bench_decode: decode_audio_file on a 10-minute stereo Opus file, made here
// by the ffmpeg program, against that program decoding the same file to
// 44100 Hz doubles, in the same run (goal: wall ratio <= 1.0); and the peak
// memory the decode adds against the size of its output block (goal <= 1.1x).
// KIV_BENCH_DECODE_SECONDS shortens the file (default 600).
#include "game-kit/sound3d/avformat.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Peak resident size of this process so far, in bytes.
double peak_rss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// User and system time used so far by this process or by its finished children.
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int run(const std::string& command) { return std::system(command.c_str()); }

const int rounds = 3;
} // namespace

int main() {
    int seconds = 600;
    if (const char* s = std::getenv("KIV_BENCH_DECODE_SECONDS"))
        seconds = std::clamp(std::atoi(s), 1, 3600);
    std::random_device random;
    fs::path dir = fs::temp_directory_path() / ("bench_decode." + std::to_string(random()));
    fs::create_directories(dir);
    const std::string file = (dir / "long.opus").string();
    // A tone on the left, pink noise on the right: both channels busy.
    const std::string d = std::to_string(seconds);
    if (run("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=48000:d=" + d +
            " -f lavfi -i anoisesrc=c=pink:r=48000:a=0.2:d=" + d +
            " -filter_complex '[0][1]amerge=inputs=2' -c:a libopus -b:a 96k -compression_level 0 '" + file + "'") !=
        0) {
        std::puts("bench_decode: the ffmpeg program could not make the file");
        return 1;
    }
    const std::string cli = "ffmpeg -nostdin -v error -i '" + file + "' -f f64le -ac 2 -ar 44100 - > /dev/null";

    double best_cli = 1e9, best_ours = 1e9, cpu_cli = 1e9, cpu_ours = 1e9, memory_added = 0, block_bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        double cpu = cpu_seconds(RUSAGE_CHILDREN);
        auto start = clock_type::now();
        if (run(cli) != 0) {
            std::puts("bench_decode: the ffmpeg program could not decode the file");
            return 1;
        }
        best_cli = std::min(best_cli, seconds_since(start));
        cpu_cli = std::min(cpu_cli, cpu_seconds(RUSAGE_CHILDREN) - cpu);

        double before = peak_rss();
        double* data = nullptr;
        int size = 0, channels = 0;
        cpu = cpu_seconds(RUSAGE_SELF);
        start = clock_type::now();
        int result = decode_audio_file(file.c_str(), &data, &size, &channels);
        best_ours = std::min(best_ours, seconds_since(start));
        cpu_ours = std::min(cpu_ours, cpu_seconds(RUSAGE_SELF) - cpu);
        if (result != 0) {
            std::puts("bench_decode: decode_audio_file failed");
            return 1;
        }
        if (r == 0) { // later rounds stay under the first one's peak
            memory_added = peak_rss() - before;
            block_bytes = double(size) * channels * sizeof(double);
        }
        std::free(data);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    const double mb = 1024.0 * 1024.0;
    std::printf("decode %d s of stereo Opus: decode_audio_file %.3f s, ffmpeg program %.3f s, ratio %.2f (goal <= "
                "1.0)\n",
                seconds, best_ours, best_cli, best_ours / best_cli);
    // Steadier than wall time on a busy machine.
    std::printf("processor time (user + system): decode_audio_file %.3f s, ffmpeg program %.3f s, ratio %.2f\n",
                cpu_ours, cpu_cli, cpu_ours / cpu_cli);
    std::printf("peak memory added %.1f MB for a %.1f MB block: %.3fx (goal <= 1.1)\n", memory_added / mb,
                block_bytes / mb, memory_added / block_bytes);
    return 0;
}
