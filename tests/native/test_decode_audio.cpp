// test_decode_audio: decode_audio_file on files made here by the ffmpeg
// program, against that program's own decoding of them to 44100 Hz doubles
// (the same decoders and resampler defaults, so the samples must be identical
// to the bit), and for a short file of each format against the frames ffprobe
// counts; and the files it must refuse, each with its message.
#include "game-kit/sound3d/avformat.h"
#include "game-kit/sound3d/avformat_bounded.h"
#include "native_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path work_dir;

// Makes one shell word of any text. A single quote inside closes the string, adds an escaped quote
// and opens the string again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string in_work(const std::string& name) { return (work_dir / name).string(); }

// The first argument reaches the shell as it is, so callers quote the paths inside it themselves;
// only the output name is quoted here. True means that the program ended with status 0.
bool make_with_ffmpeg(const std::string& inputs_and_options, const std::string& file) {
    std::string command = "ffmpeg -nostdin -v error -y " + inputs_and_options + " " + quoted(in_work(file));
    return std::system(command.c_str()) == 0;
}

// The ffmpeg program's decoding: 44100 Hz interleaved doubles, `channels` channels.
std::vector<double> reference(const std::string& file, int channels) {
    std::string command = "ffmpeg -nostdin -v error -i " + quoted(in_work(file)) + " -f f64le -ac " +
                          std::to_string(channels) + " -ar 44100 -";
    std::vector<double> samples;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    std::vector<char> bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // The exit status is not looked at: a failed run shows as an empty or short block, which is
    // why the caller also demands that the reference is not empty.
    pclose(pipe);
    // The division drops a last, incomplete double. The bytes are gathered first because a read
    // may end in the middle of a sample.
    samples.resize(bytes.size() / sizeof(double));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(double));
    return samples;
}

// ffprobe's count of the frames the first audio stream decodes to (the
// decoder drained at the end), and the stream's rate; -1 when it cannot tell.
struct probed {
    long frames = -1;
    long rate = -1;
};

probed probe(const std::string& file) {
    std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate:frame=nb_samples "
                          "-of default=noprint_wrappers=1 " +
                          quoted(in_work(file));
    probed p;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return p;
    char line[256];
    long frames = 0;
    bool any = false;
    while (std::fgets(line, sizeof line, pipe)) {
        long value = 0;
        if (std::sscanf(line, "nb_samples=%ld", &value) == 1) {
            frames += value;
            any = true;
        } else if (std::sscanf(line, "sample_rate=%ld", &value) == 1) {
            p.rate = value;
        }
    }
    if (pclose(pipe) == 0 && any)
        p.frames = frames;
    return p;
}

// The starting values are ones that no check accepts, so a field the decoder fails to set shows
// up: -2 is neither success (0) nor refusal (-1).
struct decoded {
    int result = -2;
    std::vector<double> samples;
    int size = -1;
    int channels = -1;
    bool data_null = false;
    std::string errors; // what was written to standard error
};

// Through decode_audio_file, or with max_bytes through the bounded form.
decoded decode(const std::string& path, std::size_t max_bytes = 0) {
    decoded d;
    std::string errors_file = in_work("stderr.txt");
    // Descriptor 2 itself is redirected, so that messages from the libraries are caught along with
    // the decoder's own. Flushing before the switch keeps earlier text out of the file; flushing
    // again before the switch back keeps the decoder's text in it.
    std::fflush(stderr);
    int saved = dup(2);
    FILE* sink = std::fopen(errors_file.c_str(), "w");
    dup2(fileno(sink), 2);
    double* data = reinterpret_cast<double*>(&d); // anything not null: must be overwritten
    d.result = max_bytes ? decode_audio_file_bounded(path.c_str(), &data, &d.size, &d.channels, max_bytes)
                         : decode_audio_file(path.c_str(), &data, &d.size, &d.channels);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    std::ifstream in(errors_file);
    d.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The pointer's state and the samples are recorded before the block is freed, so the returned
    // value owns all it holds. After a refusal nothing is freed; data_null then tells whether the
    // pointer was cleared.
    d.data_null = data == nullptr;
    if (d.result == 0 && data && d.size > 0 && d.channels > 0)
        d.samples.assign(data, data + std::size_t(d.size) * std::size_t(d.channels));
    if (d.result == 0)
        std::free(data);
    return d;
}

std::string describe(const decoded& d) {
    return "result " + std::to_string(d.result) + ", " + std::to_string(d.size) + " frames, " +
           std::to_string(d.channels) + " channels, stderr: " + d.errors;
}

// The first frame at which two blocks differ, or "equal".
std::string first_difference(const std::vector<double>& got, const std::vector<double>& want, int channels) {
    // The comparison is by bits, as in the checks, so 0.0 and -0.0 differ. The index counts
    // samples, and dividing by the channels gives the frame: sample 7 of a stereo block lies in
    // frame 3. A difference in length is told only when the common part agrees.
    std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0)
            return "first difference at frame " + std::to_string(i / std::size_t(channels)) + ": " +
                   std::to_string(got[i]) + " against " + std::to_string(want[i]);
    if (got.size() != want.size())
        return std::to_string(got.size()) + " samples against " + std::to_string(want.size());
    return "equal";
}

const std::string tone = "-f lavfi -i aevalsrc='0.5*sin(440*2*PI*t)|0.4*sin(660*2*PI*t)";
const std::string six = "-f lavfi -i aevalsrc='0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|"
                        "0.3*sin(600*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t):c=5.1";
const std::string picture = "-f lavfi -i color=c=red:s=16x16";

// The ffmpeg arguments for a file: inputs before the sound, the sound at
// `rate` for `seconds`, then the output's options.
std::string making(const std::string& inputs, const std::string& sound, int rate, const char* seconds,
                   const std::string& options) {
    return inputs + sound + ":s=" + std::to_string(rate) + ":d=" + seconds + "' " + options;
}

// swresample's output for n input frames, once flushed, is n x 44100 / rate
// rounded: its fractional position is carried from call to call, so the whole
// stays within a frame of the exact ratio. A drain left out loses the filter's
// delay, 16 frames from 48 kHz and more from lower rates (88 from 8 kHz).
constexpr double resampled_tolerance = 1;

void check_against_ffmpeg() {
    make_with_ffmpeg(picture + " -frames:v 1", "cover.jpg");
    const std::string cover = "-i " + quoted(in_work("cover.jpg")) + " ";
    struct {
        const char* name;
        const char* file;
        std::string inputs; // before the sound
        const std::string& sound;
        int rate;
        const char* seconds;
        std::string options;
        int channels; // the decoder's, and what the ffmpeg program is asked for
    } cases[] = {
        {"mono 44.1 kHz WAV", "mono.wav", "", tone, 44100, "0.5", "-ac 1 -c:a pcm_s16le -bitexact", 1},
        {"mono 8 kHz WAV (rate raised a lot)", "low.wav", "", tone, 8000, "0.3", "-ac 1 -c:a pcm_s16le", 1},
        {"stereo 48 kHz FLAC", "stereo.flac", "", tone, 48000, "0.5", "-c:a flac", 2},
        {"22.05 kHz Vorbis", "low.ogg", "", tone, 22050, "0.5", "-c:a libvorbis", 2},
        {"Opus", "tone.opus", "", tone, 48000, "0.5", "-c:a libopus -b:a 64k", 2},
        {"MP3", "tone.mp3", "", tone, 32000, "0.5", "-c:a libmp3lame", 2},
        {"MP3 with a cover picture", "cover.mp3", cover, tone, 44100, "0.5",
         "-map 0:v -map 1:a -c:v copy -disposition:v:0 attached_pic -c:a libmp3lame", 2},
        {"a video stream before the audio", "video.mkv", "-f lavfi -i testsrc=s=32x32:r=10:d=0.5 ", tone, 48000, "0.5",
         "-map 0:v -map 1:a -c:v mjpeg -c:a aac", 2},
        {"6 channels mixed down to stereo", "six.wav", "", six, 48000, "0.5", "-c:a pcm_s16le", 6},
        // One file of each other container the decoder opens.
        {"Wave64", "tone.w64", "", tone, 44100, "0.3", "-c:a pcm_s16le", 2},
        {"AIFF", "tone.aiff", "", tone, 22050, "0.3", "-c:a pcm_s16be", 2},
        {"Sun AU", "tone.au", "", tone, 16000, "0.3", "-ac 1 -c:a pcm_s16be", 1},
        {"raw ADTS AAC", "tone.aac", "", tone, 44100, "0.3", "-c:a aac", 2},
        {"AAC in M4A", "tone.m4a", "", tone, 24000, "0.3", "-c:a aac", 2},
        {"Matroska audio", "tone.mka", "", tone, 48000, "0.3", "-c:a flac", 2},
        {"Core Audio Format", "tone.caf", "", tone, 44100, "0.3", "-c:a pcm_s16le", 2},
        {"WavPack", "tone.wv", "", tone, 44100, "0.3", "-c:a wavpack", 2},
        {"WMA in ASF", "tone.wma", "", tone, 44100, "0.3", "-c:a wmav2", 2},
        {"True Audio", "tone.tta", "", tone, 44100, "0.3", "-c:a tta", 2},
        {"Creative Voice", "tone.voc", "", tone, 22050, "0.3", "-ac 1 -c:a pcm_u8", 1},
    };
    for (const auto& c : cases) {
        std::string name = std::string("decodes ") + c.name;
        int out_channels = c.channels > 2 ? 2 : c.channels;
        if (!make_with_ffmpeg(making(c.inputs, c.sound, c.rate, c.seconds, c.options), c.file)) {
            check(false, name, "ffmpeg could not make the file");
        } else {
            std::vector<double> want = reference(c.file, out_channels);
            decoded got = decode(in_work(c.file));
            bool ok = got.result == 0 && got.channels == out_channels && !want.empty() &&
                      std::size_t(got.size) * std::size_t(out_channels) == want.size() &&
                      got.samples.size() == want.size() &&
                      std::memcmp(got.samples.data(), want.data(), want.size() * sizeof(double)) == 0;
            check(ok, name,
                  describe(got) + "; ffmpeg gives " + std::to_string(want.size() / std::size_t(out_channels)) +
                      " frames; " + first_difference(got.samples, want, out_channels));
        }

        // A twentieth of a second, where the frames held back to the end are
        // a large part, at a rate the resampler changes, so that it holds
        // some too.
        std::string short_name = name + ": a short file has the frames ffprobe decodes, at 44100 Hz";
        std::string short_file = std::string("short.") + c.file;
        int short_rate = c.rate == 44100 ? 48000 : c.rate;
        if (!make_with_ffmpeg(making(c.inputs, c.sound, short_rate, "0.05", c.options), short_file)) {
            check(false, short_name, "ffmpeg could not make the file");
            continue;
        }
        probed source = probe(short_file);
        decoded got = decode(in_work(short_file));
        double expected = double(source.frames) * 44100 / double(source.rate);
        check(got.result == 0 && source.frames > 0 && source.rate > 0 && source.rate != 44100 &&
                  std::fabs(got.size - expected) <= resampled_tolerance,
              short_name,
              describe(got) + "; ffprobe decodes " + std::to_string(source.frames) + " frames at " +
                  std::to_string(source.rate) + " Hz: " + std::to_string(expected) + " at 44100 Hz");
    }
}

void write_text(const std::string& file, const std::string& text) {
    std::ofstream out(in_work(file), std::ios::binary);
    out << text;
}

void copy_prefix(const std::string& from, const std::string& to, std::size_t bytes) {
    std::ifstream in(in_work(from), std::ios::binary);
    std::vector<char> buffer(bytes);
    in.read(buffer.data(), std::streamsize(bytes));
    std::ofstream out(in_work(to), std::ios::binary);
    // Only the bytes really read are written, so a source shorter than the wanted length is copied
    // whole, without padding.
    out.write(buffer.data(), in.gcount());
}

// A 16-bit mono WAV at `rate` holding `frames` frames of a square wave.
std::string wav(std::uint32_t rate, std::uint32_t frames) {
    std::string out;
    // Appends the low bytes of v, least significant first, as WAV stores numbers: put(44100, 4)
    // gives 44 AC 00 00 in hexadecimal.
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    out += "RIFF";
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of format chunk and 8
    // of data chunk header make 36, then 2 bytes for each frame.
    put(36 + frames * 2, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    // Bytes per second; then come the 2 bytes of a frame and the 16 bits of a sample, all of which
    // must agree with mono 16-bit samples.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(i % 64 < 32 ? 8000 : 0x10000 - 8000, 2);
    return out;
}

// A 72-byte WAV whose header announces a text chunk of a gigabyte.
std::string wav_with_huge_chunk() {
    // The first 36 bytes are the RIFF header and the format chunk; the empty data chunk is cut
    // away. The pieces added below take 4 + 4 + 8 + 4 + 16 = 36 bytes more.
    std::string out = wav(32000, 0).substr(0, 36);
    out += "LIST";
    out += std::string("\xf0\xff\xff\x7f", 4);
    out += "INFOISFT";
    // This is 0x40000000, a gigabyte, though only 16 bytes follow. The explicit length is needed
    // because a plain C string would end at the first zero byte.
    out += std::string("\x00\x00\x00\x40", 4);
    out += std::string(16, 'x');
    return out;
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes, and it is a high-water mark that never falls: the difference
    // of two readings is the growth beyond the earlier peak.
    return usage.ru_maxrss;
}

void check_refusals() {
    write_text("notes.ogg", "These are not sounds, only words in a file named like one.\n");
    copy_prefix("stereo.flac", "cut.flac", 30);
    fs::create_directory(work_dir / "folder.wav");
    // A playlist would make the decoder open the file it names.
    write_text("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nmono.wav\n#EXT-X-ENDLIST\n");
    make_with_ffmpeg("-i " + quoted(in_work("cover.jpg")), "picture.png");
    make_with_ffmpeg("-i " + quoted(in_work("cover.jpg")) + " -c:v mjpeg", "picture.mkv");
    // Formats FFmpeg reads that no sound file is in: a script generating ten
    // hours of beats, and a live playlist (named like a sound file) that would
    // wait its declared target duration for a part at an address that never answers.
    write_text("beats.sbg", "-SE\na: 300/0.5\nb: 200/-0.5\nNOW a\n+10:00:00 b\n");
    write_text("live.opus", "#EXTM3U\n#EXT-X-TARGETDURATION:100000\n#EXTINF:100000,\nhttp://127.0.0.1:9/next.ts\n");
    // For this rate the resampler would spend seconds and a gigabyte on its filter.
    write_text("fast.wav", wav(200000000, 20000));

    struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"a missing file", in_work("missing.wav"), "Could not open file '" + in_work("missing.wav") + "'\n"},
        {"a text file named .ogg", in_work("notes.ogg"), "Could not open file '" + in_work("notes.ogg") + "'\n"},
        {"a file cut inside its header", in_work("cut.flac"), "Could not open file '" + in_work("cut.flac") + "'\n"},
        {"a folder", in_work("folder.wav"), "Could not open file '" + in_work("folder.wav") + "'\n"},
        {"a device", "/dev/zero", "Could not open file '/dev/zero'\n"},
        {"an empty name", "", "Could not open file ''\n"},
        {"a playlist naming another file", in_work("list.m3u8"),
         "Could not open file '" + in_work("list.m3u8") + "'\n"},
        {"a picture", in_work("picture.png"), "Could not open file '" + in_work("picture.png") + "'\n"},
        {"a sound container holding only a picture", in_work("picture.mkv"),
         "Could not retrieve audio stream from file '" + in_work("picture.mkv") + "'\n"},
        {"a sound generator script", in_work("beats.sbg"), "Could not open file '" + in_work("beats.sbg") + "'\n"},
        {"a live playlist named .opus", in_work("live.opus"), "Could not open file '" + in_work("live.opus") + "'\n"},
        {"a rate of 200 MHz", in_work("fast.wav"), "Resampler has not been properly initialized\n"},
    };
    for (const auto& c : cases) {
        decoded got = decode(c.path);
        check(got.result == -1 && got.data_null && got.errors.find(c.message) != std::string::npos,
              std::string("refuses ") + c.name + " with its message", describe(got));
    }

    write_text("chunk.wav", wav_with_huge_chunk());
    long before = peak_rss_kb();
    decoded chunk = decode(in_work("chunk.wav"));
    long added_mb = (peak_rss_kb() - before) / 1024;
    check(chunk.result == -1 && added_mb < 256 &&
              chunk.errors.find("Could not open file '" + in_work("chunk.wav") + "'\n") != std::string::npos,
          "a header announcing a gigabyte is refused without taking one",
          describe(chunk) + "; peak memory grew by " + std::to_string(added_mb) + " MB");

    // Two hours of silence at 8 kHz in 32768-sample blocks: 28 KB of FLAC
    // that decode to 2.5 GB at 44.1 kHz, as its header says.
    make_with_ffmpeg("-f lavfi -i anullsrc=r=8000:cl=mono -t 7000 -c:a flac -frame_size 32768", "hours.flac");
    before = peak_rss_kb();
    decoded hours = decode(in_work("hours.flac"));
    added_mb = (peak_rss_kb() - before) / 1024;
    std::string hours_too_long = "Audio of file '" + in_work("hours.flac") + "' is too long: over " +
                                 std::to_string(max_decoded_bytes) + " bytes decoded\n";
    check(hours.result == -1 && hours.data_null && added_mb < 256 &&
              hours.errors.find(hours_too_long) != std::string::npos,
          "a file declaring more than the cap is refused before decoding",
          describe(hours) + "; peak memory grew by " + std::to_string(added_mb) + " MB");

    // 22050 frames of doubles are 176400 bytes.
    decoded capped = decode(in_work("mono.wav"), 100000);
    std::string too_long = "Audio of file '" + in_work("mono.wav") + "' is too long: over 100000 bytes decoded\n";
    check(capped.result == -1 && capped.data_null && capped.errors.find(too_long) != std::string::npos,
          "refuses output beyond its cap", describe(capped));
}

void check_partial_and_empty() {
    // Cut in the middle of its samples (after its 44-byte header): everything
    // before the cut is kept.
    decoded whole = decode(in_work("mono.wav"));
    copy_prefix("mono.wav", "half.wav", 44 + 2 * 11025);
    decoded half = decode(in_work("half.wav"));
    bool prefix = half.result == 0 && half.size == 11025 && whole.samples.size() >= half.samples.size() &&
                  std::memcmp(half.samples.data(), whole.samples.data(), half.samples.size() * sizeof(double)) == 0;
    check(prefix, "a file cut among its samples decodes up to the cut", describe(half));

    write_text("empty.wav", wav(44100, 0));
    decoded empty = decode(in_work("empty.wav"));
    check(empty.result == 0 && empty.data_null && empty.size == 0 && empty.channels == 1,
          "a stream without samples gives success and no block", describe(empty));

    // Stereo at 48 kHz, then mono at 32 kHz, in one stream: the resampler is
    // drained and made anew where the frames change.
    const std::string bare = " -c:a libmp3lame -write_xing 0 -id3v2_version 0";
    make_with_ffmpeg(tone + ":s=48000:d=0.5'" + bare, "stereo48.mp3");
    make_with_ffmpeg(tone + ":s=32000:d=0.5' -ac 1" + bare, "mono32.mp3");
    {
        std::ofstream out(in_work("changing.mp3"), std::ios::binary);
        for (const char* part : {"stereo48.mp3", "mono32.mp3"}) {
            std::ifstream in(in_work(part), std::ios::binary);
            out << in.rdbuf();
        }
    }
    decoded first = decode(in_work("stereo48.mp3")), second = decode(in_work("mono32.mp3"));
    decoded changing = decode(in_work("changing.mp3"));
    long parts = long(first.size) + second.size, one_mp3_frame = 1152 * 44100 / 32000;
    check(changing.result == 0 && changing.channels == 2 && first.size > 0 && second.size > 0 &&
              std::labs(changing.size - parts) < one_mp3_frame,
          "a stream changing rate and channels keeps both parts",
          describe(changing) + "; the parts alone give " + std::to_string(parts) + " frames");

    // Names are file names, never addresses: this one would read mono.wav
    // through FFmpeg's cache protocol.
    fs::copy_file(work_dir / "low.wav", work_dir / "cache:mono.wav");
    fs::path here = fs::current_path();
    fs::current_path(work_dir);
    decoded named = decode("cache:mono.wav");
    fs::current_path(here);
    check(named.result == 0 && named.size < whole.size, "a name with a colon is the file of that name",
          describe(named));
}
} // namespace

int main() {
    std::random_device random;
    work_dir = fs::temp_directory_path() / ("test_decode_audio." + std::to_string(random()));
    fs::create_directories(work_dir);
    check_against_ffmpeg();
    check_refusals();
    check_partial_and_empty();
    // With an error code a failed clean-up does not throw, so it cannot hide the result of the
    // checks.
    std::error_code ec;
    fs::remove_all(work_dir, ec);
    return finish_checks();
}
