// ffmpeg_api.cpp: FFmpeg's libraries opened at the decoder's first use.
#include "ffmpeg_api.h"

#include "../platform/shared_library.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {
// Opens four FFmpeg libraries at run time and fills one table of function pointers from them.
// load_ffmpeg runs load once; load opens the libraries, then looks up each listed function by
// name. A failure is kept too: later calls get the same null without another try.
struct ffmpeg_library {
    const char* base;
    int major;
    void* handle = nullptr;
};

ffmpeg_library avformat{"avformat", LIBAVFORMAT_VERSION_MAJOR};
ffmpeg_library avcodec{"avcodec", LIBAVCODEC_VERSION_MAJOR};
ffmpeg_library avutil{"avutil", LIBAVUTIL_VERSION_MAJOR};
ffmpeg_library swresample{"swresample", LIBSWRESAMPLE_VERSION_MAJOR};

bool open(ffmpeg_library& library) {
    std::string file = shared_library_file(library.base, library.major);
    library.handle = open_shared_library(file);
    if (!library.handle)
        std::fprintf(stderr, "Could not load the audio decoder library %s\n", file.c_str());
    return library.handle != nullptr;
}

template <typename function> bool find(function& out, ffmpeg_library& library, const char* name) {
    out = reinterpret_cast<function>(shared_library_function(library.handle, name));
    if (!out)
        std::fprintf(stderr, "The audio decoder library %s has no function %s\n",
                     shared_library_file(library.base, library.major).c_str(), name);
    return out != nullptr;
}

const ffmpeg_api* load() {
    static ffmpeg_api api;
    // Libraries come before those that need them: avcodec uses avutil, and avformat uses avcodec.
    if (!open(avutil) || !open(swresample) || !open(avcodec) || !open(avformat))
        return nullptr;
    bool found = true;
// find stands left of && so that it runs even after a miss, and each absent function gets its own
// message.
#define KIV_FFMPEG_FIND(library, name) found = find(api.name, library, #name) && found;
    KIV_FFMPEG_FUNCTIONS(KIV_FFMPEG_FIND)
#undef KIV_FFMPEG_FIND
    return found ? &api : nullptr;
}
} // namespace

const ffmpeg_api* load_ffmpeg() {
    static std::once_flag once;
    static const ffmpeg_api* api = nullptr;
    std::call_once(once, [] { api = load(); });
    return api;
}
