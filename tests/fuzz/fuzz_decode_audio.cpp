// fuzz_decode_audio: libFuzzer target for decode_audio_file. Each input is
// written to one regular file, which is decoded through the game's own open
// (FFmpeg's probe over every format, the list of sound containers, the file
// protocol alone, the wait bound); the result must keep the contract (a block
// of exactly size x channels doubles, 1 or 2 channels).
#include "game-kit/sound3d/avformat_bounded.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
// Small enough to stay far below the fuzzer's memory limit, large enough for
// every seed (a minute and a half of stereo).
constexpr std::size_t fuzz_max_bytes = std::size_t(64) << 20;

std::string input_path;

void remove_input() {
    std::error_code ec;
    std::filesystem::remove(input_path, ec);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET); // FFmpeg's complaints about broken input are expected
    std::random_device random;
    input_path = (std::filesystem::temp_directory_path() / ("fuzz_decode_audio." + std::to_string(random()))).string();
    std::atexit(remove_input);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    {
        std::ofstream out(input_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
        if (!out)
            std::abort();
    }
    double* data = nullptr;
    int size = -1, channels = -1;
    int result = decode_audio_file_bounded(input_path.c_str(), &data, &size, &channels, fuzz_max_bytes);
    if (result == 0) {
        if (size < 0 || (channels != 1 && channels != 2) || (size == 0) != (data == nullptr) ||
            std::size_t(size) * std::size_t(channels) * sizeof(double) > fuzz_max_bytes)
            std::abort();
        if (data) {
            // The block must reach its last sample (AddressSanitizer checks both ends).
            volatile double ends = data[0] + data[std::size_t(size) * std::size_t(channels) - 1];
            (void)ends;
        }
        std::free(data);
    } else if (result != -1 || data != nullptr) {
        std::abort();
    }
    return 0;
}
