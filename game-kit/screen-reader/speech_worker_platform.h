// speech_worker_platform.h: what the speech worker's thread needs of its
// platform (speech_worker_<os>.cpp).
#pragma once

// Run first on the worker thread.
void prepare_speech_worker_thread();
// Run on the worker thread after a daemon call failed, before the next one.
void settle_failed_speech_call();
