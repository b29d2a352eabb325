// ffmpeg_api.h: the FFmpeg functions the decoder calls, loaded at its first
// use. Linked in, FFmpeg and the hundred libraries it pulls in would load with
// every start of the game, for a decoder that only 3D sounds need.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

// Each function with the library that holds it.
#define KIV_FFMPEG_FUNCTIONS(X)                                                                                        \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(avcodec, avcodec_find_decoder)                                                                                   \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_max_alloc)                                                                                            \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_strdup)                                                                                               \
    X(avutil, av_channel_layout_default)                                                                               \
    X(avutil, av_channel_layout_copy)                                                                                  \
    X(avutil, av_channel_layout_compare)                                                                               \
    X(avutil, av_channel_layout_uninit)                                                                                \
    X(avutil, av_log_get_level)                                                                                        \
    X(avutil, av_log_set_level)                                                                                        \
    X(swresample, swr_alloc_set_opts2)                                                                                 \
    X(swresample, swr_set_matrix)                                                                                      \
    X(swresample, swr_init)                                                                                            \
    X(swresample, swr_is_initialized)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                                 \
    X(swresample, swr_convert)                                                                                         \
    X(swresample, swr_free)

// Holds one typed pointer for each FFmpeg function in the list, so that calls go through a table
// filled at run time and not through the linker. The list names each function beside its library,
// and its users pass it a macro that turns an entry into code: here a member, in the loader a
// lookup by name. A pointer is null until the loader has filled it, and load_ffmpeg hands the
// table out only when no entry is missing, so a caller tests the returned pointer once and not
// each member.
struct ffmpeg_api {
// The type comes from FFmpeg's own declaration, so a signature that changes in the headers changes
// here too. For example, the entry av_frame_alloc becomes decltype(&::av_frame_alloc)
// av_frame_alloc = nullptr. The :: is needed because the member has the same name as the function
// and would otherwise hide it. decltype does not evaluate its operand, so no reference to the
// function is left for the linker. The library argument is not used here.
#define KIV_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    // Adding a function takes one new line in the list, which yields both the member and its
    // lookup. The first word of that line must be avformat, avcodec, avutil or swresample, as the
    // loader uses it as the name of a variable. The header that declares the function must be
    // included above.
    KIV_FFMPEG_FUNCTIONS(KIV_FFMPEG_MEMBER)
#undef KIV_FFMPEG_MEMBER
};

// The functions, loaded once, from the libraries of the major versions the
// decoder was built against. Null when a library or a function is missing;
// the first such call writes one message to standard error.
const ffmpeg_api* load_ffmpeg();
