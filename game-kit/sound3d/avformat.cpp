// avformat.cpp: whole-file audio decoding with FFmpeg, for the 3D sounds and
// for the 2D sounds Allegro cannot read.
#include "avformat.h"
#include "avformat_bounded.h"

#include "../platform/file_reads.h"

#include "ffmpeg_api.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// FFmpeg, loaded by the first decode.
const ffmpeg_api* ff = nullptr;

using failure = decoded_audio::failure;

// A decode's messages: on standard error, or nowhere for a quiet one, whose
// caller tells the failure in its own words.
class reporter {
  public:
    explicit reporter(bool quiet) : quiet(quiet) {}
    void operator()(const std::string& message) const {
        if (!quiet)
            std::fputs(message.c_str(), stderr);
    }

  private:
    bool quiet;
};

// FFmpeg's own log silenced for a quiet decode, and restored after it.
class ffmpeg_log_level {
  public:
    explicit ffmpeg_log_level(bool quiet) : kept(ff->av_log_get_level()), changed(quiet) {
        if (changed)
            ff->av_log_set_level(AV_LOG_QUIET);
    }
    ffmpeg_log_level(const ffmpeg_log_level&) = delete;
    ffmpeg_log_level& operator=(const ffmpeg_log_level&) = delete;
    ~ffmpeg_log_level() {
        if (changed)
            ff->av_log_set_level(kept);
    }

  private:
    int kept;
    bool changed;
};

std::string too_long_text(const std::string& path, std::size_t max_bytes) {
    return "Audio of file '" + path + "' is too long: over " + std::to_string(max_bytes) + " bytes decoded\n";
}

// A context of our own (avio_alloc_context): its buffer, which FFmpeg may
// have replaced meanwhile, is ours to free too.
struct io_closer {
    void operator()(AVIOContext* p) const {
        ff->av_freep(&p->buffer);
        ff->avio_context_free(&p);
    }
};
struct format_closer {
    void operator()(AVFormatContext* p) const { ff->avformat_close_input(&p); }
};
struct codec_freer {
    void operator()(AVCodecContext* p) const { ff->avcodec_free_context(&p); }
};
struct resampler_freer {
    void operator()(SwrContext* p) const { ff->swr_free(&p); }
};
struct frame_freer {
    void operator()(AVFrame* p) const { ff->av_frame_free(&p); }
};
struct packet_freer {
    void operator()(AVPacket* p) const { ff->av_packet_free(&p); }
};
using io_ptr = std::unique_ptr<AVIOContext, io_closer>;
using format_ptr = std::unique_ptr<AVFormatContext, format_closer>;
using codec_ptr = std::unique_ptr<AVCodecContext, codec_freer>;
using resampler_ptr = std::unique_ptr<SwrContext, resampler_freer>;
using frame_ptr = std::unique_ptr<AVFrame, frame_freer>;
using packet_ptr = std::unique_ptr<AVPacket, packet_freer>;

// A channel layout owning its channel map, if it has one.
struct owned_layout {
    AVChannelLayout layout{};
    owned_layout() = default;
    owned_layout(const owned_layout&) = delete;
    owned_layout& operator=(const owned_layout&) = delete;
    ~owned_layout() { ff->av_channel_layout_uninit(&layout); }
    bool assign(const AVChannelLayout& from) {
        ff->av_channel_layout_uninit(&layout);
        return ff->av_channel_layout_copy(&layout, &from) == 0;
    }
};

// The file's bytes, read once: FFmpeg reads them through an I/O context of
// ours, never the file itself, which may change meanwhile.
class memory_input {
  public:
    memory_input(const unsigned char* bytes, std::size_t size) : bytes(bytes), size(size) {}

    static int read(void* self, std::uint8_t* out, int wanted) {
        auto& in = *static_cast<memory_input*>(self);
        if (wanted <= 0 || in.at >= in.size)
            return AVERROR_EOF;
        const std::size_t n = std::min(std::size_t(wanted), in.size - in.at);
        std::memcpy(out, in.bytes + in.at, n);
        in.at += n;
        return int(n);
    }
    static std::int64_t seek(void* self, std::int64_t offset, int whence) {
        auto& in = *static_cast<memory_input*>(self);
        if (whence & AVSEEK_SIZE)
            return std::int64_t(in.size);
        std::int64_t from = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            from = std::int64_t(in.at);
            break;
        case SEEK_END:
            from = std::int64_t(in.size);
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < -from || offset > std::int64_t(in.size) - from)
            return AVERROR(EINVAL);
        in.at = std::size_t(from + offset);
        return std::int64_t(in.at);
    }

  private:
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at = 0;
};

// FFmpeg's reads from memory_input go through a buffer of this size.
constexpr int io_buffer_bytes = 1 << 16;

io_ptr open_memory_io(memory_input& input) {
    auto* buffer = static_cast<unsigned char*>(ff->av_malloc(io_buffer_bytes));
    if (!buffer)
        return nullptr;
    AVIOContext* io =
        ff->avio_alloc_context(buffer, io_buffer_bytes, 0, &input, memory_input::read, nullptr, memory_input::seek);
    if (!io)
        ff->av_freep(&buffer);
    return io_ptr(io);
}

// A file is one stream of sound: playlists and the like, which would open
// further files or addresses named inside it, are refused.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The demuxers of sound files (FFmpeg's names). FFmpeg probes for two hundred
// formats, among them scripts that generate hours of sound from a line
// (sbg), playlists that wait for their next part (hls) and formats of
// devices and games that no sound file is; whatever the probe takes for one of
// those is refused before its header is read.
constexpr const char* sound_containers = "wav,w64,flac,ogg,mp3,aiff,au,aac,mov,matroska,caf,wv,asf,tta,voc";

// Ends FFmpeg's waiting: every read and every wait loop asks it.
class wait_bound {
  public:
    void restart() { end = std::chrono::steady_clock::now() + std::chrono::seconds(max_wait_seconds); }
    AVIOInterruptCB callback() { return AVIOInterruptCB{past, this}; }

  private:
    static int past(void* self) { return std::chrono::steady_clock::now() > static_cast<wait_bound*>(self)->end; }
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now();
};

// The output block: interleaved values (doubles or floats), reserved once
// from the stream's duration or grown geometrically. Reserving too much is
// cheap: the pages of a large block that are never written take address
// space, not memory.
class sample_block {
  public:
    sample_block(std::size_t value_bytes, const block_allocator& allocator)
        : value_bytes(value_bytes), allocator(allocator) {}
    sample_block(const sample_block&) = delete;
    sample_block& operator=(const sample_block&) = delete;
    ~sample_block() { allocator.release(samples); }

    // Room for `needed` frames in all; false when memory runs out.
    bool make_room(std::size_t needed, std::size_t channels, std::size_t max_frames) {
        if (needed <= capacity)
            return true;
        std::size_t wanted = std::min(std::max(needed, capacity + capacity / 2), max_frames);
        return resize(wanted, channels) || resize(needed, channels);
    }
    // The whole length known in advance: one allocation. Failing is harmless.
    void reserve(std::size_t frames, std::size_t channels) {
        if (frames > capacity)
            resize(frames, channels);
    }
    unsigned char* end(std::size_t channels) { return samples + frames * channels * value_bytes; }
    // Hands the block over; null when empty. A block well over its length is
    // cut to it; a little over (a duration's margin) stays, unwritten, as
    // cutting may copy the whole block.
    void* release(std::size_t channels) {
        if (frames == 0) {
            allocator.release(samples);
        } else if (frames < capacity - capacity / 8) {
            resize(frames, channels);
        }
        void* out = frames ? samples : nullptr;
        samples = nullptr;
        capacity = 0;
        return out;
    }

    std::size_t frames = 0;

  private:
    bool resize(std::size_t new_capacity, std::size_t channels) {
        void* grown = allocator.resize(samples, new_capacity * channels * value_bytes);
        if (!grown)
            return false;
        samples = static_cast<unsigned char*>(grown);
        capacity = new_capacity;
        return true;
    }

    const std::size_t value_bytes;
    const block_allocator allocator;
    unsigned char* samples = nullptr;
    std::size_t capacity = 0;
};

enum class step { go_on, stop, fail };

// One decode: the chosen stream's frames through the resampler into the block.
// The resampler is made for the stream's parameters and made anew, after
// draining, when the frames bring others (a rate or layout change mid-file).
class decode_run {
  public:
    // rate 0: the first source rate met. format: AV_SAMPLE_FMT_DBL or
    // AV_SAMPLE_FMT_FLT, its block from allocator.
    decode_run(const std::string& path, std::size_t max_bytes, std::size_t estimated_frames, int rate,
               AVSampleFormat format, const block_allocator& allocator, const reporter& say)
        : path(path), max_bytes(max_bytes), estimated_frames(estimated_frames), output_rate(rate),
          output_format(format), value_bytes(format == AV_SAMPLE_FMT_FLT ? sizeof(float) : sizeof(double)), say(say),
          block(value_bytes, allocator) {}

    // The resampler for the decoder's announced parameters, when it has them.
    bool prepare(const AVCodecContext& codec) {
        if (codec.ch_layout.nb_channels <= 0 || codec.sample_rate <= 0 || codec.sample_fmt == AV_SAMPLE_FMT_NONE)
            return true; // the first frame tells
        if (!start_resampler(codec.ch_layout, codec.sample_rate, codec.sample_fmt)) {
            say("Resampler has not been properly initialized\n");
            return false;
        }
        return true;
    }

    step take(const AVFrame& frame) {
        if (frame.nb_samples <= 0)
            return step::go_on;
        if (!resampler || source_rate != frame.sample_rate || source_format != frame.format ||
            ff->av_channel_layout_compare(&source_layout.layout, &frame.ch_layout) != 0) {
            step s = drain();
            if (s != step::go_on)
                return s;
            if (!start_resampler(frame.ch_layout, frame.sample_rate, frame.format)) {
                if (converted_any)
                    return step::stop; // like a conversion error: what came before stays
                say("Resampler has not been properly initialized\n");
                failed = failure::unreadable;
                return step::fail;
            }
        }
        converted_any = true;
        return convert(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    }

    // What the resampler still holds, after the last frame.
    step drain() {
        if (!resampler)
            return step::go_on;
        for (;;) {
            std::size_t before = block.frames;
            step s = convert(nullptr, 0);
            if (s != step::go_on || block.frames == before)
                return s;
        }
    }

    int channels() const { return output_channels ? output_channels : 1; }
    int rate() const { return output_rate; }
    std::size_t frames() const { return block.frames; }
    void* release() { return block.release(std::size_t(channels())); }

    failure failed = failure::none; // why the last step::fail

  private:
    // Up to two channels are kept as they are; more are mixed down to stereo.
    bool choose_output(const AVChannelLayout& source) {
        if (source.nb_channels > 2) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (!output_layout.assign(stereo))
                return false;
        } else if (!output_layout.assign(source)) {
            return false;
        }
        output_channels = output_layout.layout.nb_channels;
        max_frames = max_bytes / (value_bytes * std::size_t(output_channels));
        block.reserve(std::min(estimated_frames, max_frames), std::size_t(output_channels));
        return true;
    }

    bool start_resampler(const AVChannelLayout& source, int rate, int format) {
        resampler.reset();
        if (source.nb_channels <= 0 || rate <= 0 || rate > max_source_rate || format < 0 || format >= AV_SAMPLE_FMT_NB)
            return false;
        // An unlabelled layout is taken as the usual one for its channel count.
        owned_layout labelled;
        if (source.order == AV_CHANNEL_ORDER_UNSPEC)
            ff->av_channel_layout_default(&labelled.layout, source.nb_channels);
        else if (!labelled.assign(source))
            return false;
        if (!output_channels && !choose_output(labelled.layout))
            return false;
        if (!output_rate)
            output_rate = rate;
        // A layout the resampler has no mix for (one without names, or with
        // channels it does not place) is mixed with every channel alike.
        const bool mixed = labelled.layout.nb_channels > output_channels;
        const bool unnamed = labelled.layout.order != AV_CHANNEL_ORDER_NATIVE;
        resampler_ptr made = make_resampler(labelled.layout, rate, AVSampleFormat(format), mixed && unnamed);
        if (!made && mixed && !unnamed)
            made = make_resampler(labelled.layout, rate, AVSampleFormat(format), true);
        if (!made)
            return false;
        if (!source_layout.assign(source))
            return false;
        source_rate = rate;
        source_format = format;
        resampler = std::move(made);
        return true;
    }

    resampler_ptr make_resampler(AVChannelLayout& source, int rate, AVSampleFormat format, bool even_mix) {
        SwrContext* raw = nullptr;
        if (ff->swr_alloc_set_opts2(&raw, &output_layout.layout, output_format, output_rate, &source, format, rate, 0,
                                    nullptr) < 0)
            return nullptr;
        resampler_ptr made(raw);
        if (even_mix) {
            // The mean of the channels, which cannot clip. The resampler
            // mixes at most SWR_CH_MAX channels, which its public headers
            // do not name.
            constexpr int most_channels = 64;
            const int in = source.nb_channels, out = output_channels;
            if (in > most_channels || out > most_channels)
                return nullptr;
            std::vector<double> matrix(std::size_t(in) * std::size_t(out), 1.0 / in);
            if (ff->swr_set_matrix(made.get(), matrix.data(), in) < 0)
                return nullptr;
        }
        if (ff->swr_init(made.get()) < 0 || !ff->swr_is_initialized(made.get()))
            return nullptr;
        return made;
    }

    // Converts `count` input frames (none: drains) straight into the block,
    // sized first for the most the resampler can give back.
    step convert(const std::uint8_t** in, int count) {
        int most = ff->swr_get_out_samples(resampler.get(), count);
        if (most < 0)
            return step::stop;
        if (most == 0)
            return step::go_on; // nothing held, nothing given
        if (block.frames + std::size_t(most) > max_frames) {
            say(too_long_text(path, max_bytes));
            failed = failure::too_long;
            return step::fail;
        }
        const std::size_t ch = std::size_t(output_channels);
        if (!block.make_room(block.frames + std::size_t(most), ch, max_frames)) {
            say("Out of memory decoding file '" + path + "'\n");
            failed = failure::out_of_memory;
            return step::fail;
        }
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(block.end(ch));
        int got = ff->swr_convert(resampler.get(), &out, most, in, count);
        if (got < 0)
            return step::stop;
        block.frames += std::size_t(got);
        return step::go_on;
    }

    const std::string& path;
    const std::size_t max_bytes;
    const std::size_t estimated_frames;
    int output_rate;
    const AVSampleFormat output_format;
    const std::size_t value_bytes;
    const reporter& say;
    std::size_t max_frames = 0;
    int output_channels = 0;
    owned_layout output_layout;
    owned_layout source_layout; // as the frames give it, before labelling
    int source_rate = 0;
    int source_format = AV_SAMPLE_FMT_NONE;
    resampler_ptr resampler;
    bool converted_any = false;
    sample_block block;
};

// The output's length at `output_rate` from the stream's duration, with a
// margin (for many formats the duration is an estimate); 0 when unknown.
std::size_t estimate_frames(const AVFormatContext& format, const AVStream& stream, int output_rate) {
    double seconds = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        seconds = double(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        seconds = double(format.duration) / AV_TIME_BASE;
    if (!(seconds > 0) || seconds > 1e7 || output_rate <= 0)
        return 0;
    return std::size_t(seconds * output_rate * 1.01) + 4096;
}

// The output's length as the file declares it (a header's sample count or
// the last packet's time) at `output_rate`, 0 when it declares none: a
// duration worked out from the bit rate is a guess.
std::size_t declared_frames(const AVFormatContext& format, const AVStream& stream, int output_rate) {
    if (format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || stream.duration == AV_NOPTS_VALUE ||
        stream.duration <= 0 || output_rate <= 0)
        return 0;
    double frames = double(stream.duration) * av_q2d(stream.time_base) * output_rate;
    return frames < double(SIZE_MAX / 2) ? std::size_t(frames) : SIZE_MAX / 2;
}

// Every frame the decoder has ready.
step receive_frames(AVCodecContext* codec, AVFrame* frame, decode_run& run) {
    for (;;) {
        int r = ff->avcodec_receive_frame(codec, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return step::go_on;
        if (r < 0)
            return step::stop;
        step s = run.take(*frame);
        ff->av_frame_unref(frame);
        if (s != step::go_on)
            return s;
    }
}
} // namespace

decoded_audio decode_audio(const char* path_text, const decode_request& request) {
    const std::string path = path_text ? path_text : "";
    file_bytes bytes;
    const file_read read = read_regular_file(path, max_sound_file_bytes, bytes);
    if (read != file_read::done) {
        const reporter say(request.quiet);
        if (read == file_read::too_large)
            say("File '" + path + "' is larger than " + std::to_string(max_sound_file_bytes) + " bytes\n");
        else
            say("Could not open file '" + path + "'\n");
        decoded_audio out;
        out.failed = failure::unreadable;
        return out;
    }
    return decode_audio_bytes(path, bytes.data.get(), bytes.size, request);
}

decoded_audio decode_audio_bytes(const std::string& path, const unsigned char* bytes, std::size_t size,
                                 const decode_request& request) {
    decoded_audio out;
    out.failed = failure::unreadable;
    const std::size_t max_bytes = std::min(request.max_bytes, max_decoded_bytes);
    const reporter say(request.quiet);
    ff = load_ffmpeg();
    if (!ff) {
        say("Could not load the audio decoder for file '" + path + "'\n");
        return out;
    }
    ff->av_max_alloc(max_ffmpeg_allocation);
    ffmpeg_log_level log_level(request.quiet);

    // Read from the bytes alone: the name is never opened, nor taken for an
    // address or a device. The bound covers the open with its probing, then
    // each read on its own (a demuxer may wait by design): a long file takes
    // as long as it takes.
    wait_bound wait;
    wait.restart();
    AVIOInterruptCB interrupt = wait.callback();
    memory_input input(bytes, size);
    io_ptr io = open_memory_io(input);
    format_ptr format;
    if (io) {
        AVFormatContext* raw = ff->avformat_alloc_context();
        if (raw) {
            raw->io_open = refuse_nested_open;
            raw->interrupt_callback = interrupt;
            // Both freed with the context, also when the open fails.
            raw->format_whitelist = ff->av_strdup(sound_containers);
            raw->protocol_whitelist = ff->av_strdup("file");
            if (!raw->format_whitelist || !raw->protocol_whitelist) {
                ff->avformat_close_input(&raw); // before it has the file, which io owns
            } else {
                raw->pb = io.get();
                if (ff->avformat_open_input(&raw, path.c_str(), nullptr, nullptr) >= 0) // frees raw on failure
                    format.reset(raw);
            }
        }
    }
    if (!format) {
        say("Could not open file '" + path + "'\n");
        return out;
    }
    if (ff->avformat_find_stream_info(format.get(), nullptr) < 0) {
        say("Could not retrieve stream info from file '" + path + "'\n");
        return out;
    }

    AVStream* stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* s = format->streams[i];
        if (!stream && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = s;
        else
            s->discard = AVDISCARD_ALL; // the demuxer may then skip them
    }
    if (!stream) {
        say("Could not retrieve audio stream from file '" + path + "'\n");
        return out;
    }

    const AVCodec* decoder = ff->avcodec_find_decoder(stream->codecpar->codec_id);
    codec_ptr codec(decoder ? ff->avcodec_alloc_context3(decoder) : nullptr);
    bool opened = codec && ff->avcodec_parameters_to_context(codec.get(), stream->codecpar) >= 0;
    if (opened) {
        codec->pkt_timebase = stream->time_base;
        opened = ff->avcodec_open2(codec.get(), decoder, nullptr) >= 0;
    }
    if (!opened) {
        say("Failed to open decoder for stream #" + std::to_string(unsigned(stream->index)) + " in file '" + path +
            "'\n");
        return out;
    }

    // A length declared beyond the cap is refused before anything is spent on
    // it: a few kilobytes of silent FLAC at a low rate declare hours.
    // At the file's own rate the length is counted at the rate announced.
    const int rate = request.rate > 0 ? request.rate : stream->codecpar->sample_rate;
    const std::size_t declared = declared_frames(*format, *stream, rate);
    const int declared_channels = std::min(std::max(stream->codecpar->ch_layout.nb_channels, 1), 2);
    const std::size_t value_bytes = request.floats ? sizeof(float) : sizeof(double);
    if (declared > max_bytes / (value_bytes * std::size_t(declared_channels))) {
        say(too_long_text(path, max_bytes));
        out.failed = failure::too_long;
        return out;
    }

    const block_allocator c_runtime{c_runtime_resize, c_runtime_release};
    const block_allocator& allocator = request.floats && request.float_allocator ? *request.float_allocator : c_runtime;
    decode_run run(path, max_bytes, estimate_frames(*format, *stream, rate), std::max(request.rate, 0),
                   request.floats ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_DBL, allocator, say);
    if (!run.prepare(*codec))
        return out;

    frame_ptr frame(ff->av_frame_alloc());
    packet_ptr packet(ff->av_packet_alloc());
    if (!frame || !packet) {
        say("Error allocating the frame\n");
        out.failed = failure::out_of_memory;
        return out;
    }

    // A read error ends the file like its end; a decode error ends it too,
    // keeping what came before.
    step s = step::go_on;
    bool decoder_failed = false;
    auto read_packet = [&] {
        wait.restart();
        return ff->av_read_frame(format.get(), packet.get()) >= 0;
    };
    while (s == step::go_on && read_packet()) {
        // An empty packet would tell the decoder the stream has ended.
        if (packet->stream_index != stream->index || packet->size == 0) {
            ff->av_packet_unref(packet.get());
            continue;
        }
        int sent = ff->avcodec_send_packet(codec.get(), packet.get());
        ff->av_packet_unref(packet.get());
        if (sent < 0) {
            decoder_failed = true;
            break;
        }
        s = receive_frames(codec.get(), frame.get(), run);
    }
    if (s == step::go_on && !decoder_failed && ff->avcodec_send_packet(codec.get(), nullptr) >= 0)
        s = receive_frames(codec.get(), frame.get(), run); // the frames the decoder holds back
    if (s != step::fail)
        s = run.drain();
    if (s == step::fail) {
        out.failed = run.failed == failure::none ? failure::unreadable : run.failed;
        return out;
    }

    out.failed = failure::none;
    out.frames = int(run.frames());
    out.channels = run.channels();
    out.rate = run.rate() ? run.rate() : std::max(rate, 0);
    if (request.floats) {
        out.floats = std::unique_ptr<float, float_block_freer>(static_cast<float*>(run.release()),
                                                               float_block_freer{allocator.release});
    } else {
        out.samples.reset(static_cast<double*>(run.release()));
    }
    return out;
}

int decode_audio_file_bounded(const char* path, double** data, int* size, int* channels, std::size_t max_bytes) {
    decode_request request;
    request.max_bytes = max_bytes;
    decoded_audio decoded = decode_audio(path, request);
    *size = decoded.frames;
    *data = decoded.samples.release();
    if (decoded.failed != failure::none)
        return -1;
    *channels = decoded.channels;
    return 0;
}

int decode_audio_file(const char* path, double** data, int* size, int* channels) {
    return decode_audio_file_bounded(path, data, size, channels, max_decoded_bytes);
}
