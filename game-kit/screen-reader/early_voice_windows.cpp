// early_voice_windows.cpp: screen readers and SAPI may speak here, and their
// objects (COM among them) come only with their first test.
#include "early_voice.h"

bool voice_opens_with_first_reader() { return false; }
