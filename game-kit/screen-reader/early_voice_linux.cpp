// early_voice_linux.cpp: the daemon is the only other way to speak here.
#include "early_voice.h"

bool voice_opens_with_first_reader() { return true; }
