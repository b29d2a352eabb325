// speech_worker_windows.cpp: nothing to prepare: a write to a closed pipe or
// socket fails with an error there, and no signal ever reaches the thread.
#include "speech_worker_platform.h"

void prepare_speech_worker_thread() {}

void settle_failed_speech_call() {}
