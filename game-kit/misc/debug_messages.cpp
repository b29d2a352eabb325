// debug_messages.cpp: the one switch, read on the main thread.
#include "debug_messages.h"

namespace {
bool on_now = false;
}

void set_debug_messages(bool on) { on_now = on; }

bool debug_messages() { return on_now; }
